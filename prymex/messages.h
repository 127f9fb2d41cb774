#pragma once
// Last-error texts: the 36 common messages, the native-code map and the Urano table.
#include <cstdint>
#include <initializer_list>
#include <string>

#include "prymex/models.h"

namespace prymex {

constexpr int16_t kNone = 32767;
// The library's own code for common message 11 (AliquotaInvalida): an item rate missing from the
// printer's table, found by the library before anything is sent.
constexpr int16_t kRateMissing = 32766;
// Library codes of this platform (never a maker's code): a maker function the
// loaded library does not export.
constexpr int16_t kFunctionMissing = 32765;
// An argument the library refuses (a name slot out of range, a number that is not one).
constexpr int16_t kInvalidArgument = 32764;
// A reply of the printer that cannot be read where a number or text was asked for.
constexpr int16_t kUnreadableReply = 32761;
// A coupon step (opening, item, discount, payment, close, cancel) the model's family cannot send:
// nothing reached the printer, so the step must not pass for done.
constexpr int16_t kCouponStepMissing = 32760;

constexpr int kCommonCount = 36;
extern const char* const kCommonMessages[kCommonCount];  // UTF-8

// The common messages by name, in their positions.
enum class Mensagem : int {
  NaoDocumentado,                // "Erro não documentado"
  FimDoPapel,                    // "Fim do Papel"
  InicializacaoIncompleta,       // "Inicialização incompleta"
  ValoresInvalidos,              // "A função recebeu valores inválidos para os campos requeridos"
  SemOperacaoFiscal,             // "Função não permitida sem inicio de operação Fiscal"
  VendaAcimaDoPermitido,         // "Valor da venda maior que o permitido"
  TimeOut,                       // "Time-out na Comunicação com a Impressora"
  MemoriaFiscalEsgotada,         // "Memória Fiscal Esgotada"
  SemReducoesNoIntervalo,        // "Não há reduções no intervalo pedido"
  SemPapelNaAutenticacao,        // "Sem papel na Autenticação"
  DataAnteriorAMemoria,          // "Data menor que a da Memória Fiscal"
  AliquotaInvalida,              // "Caracter inválido ou não encontrado na tabela de Tributações Reservada"
  AposInicioDoDia,               // "Função não permitida após o Início do Dia"
  ReinicioAposReducaoZ,          // "Não é permitido o Reinicio do Dia após Redução Z"
  PagamentoExcedeTotal,          // "Pagamento excedeu o total da venda"
  SemErro,                       // "Sem erro"
  AposTotalizacao,               // "Função não permitida após totalização"
  DescontoNaoPermitido,          // "Desconto sem venda ou não permitido nesta condição"
  CancelamentoNaoPermitido,      // "Cancelamento sem venda ou não permitido nesta condição"
  CancelamentoDiferente,         // "Valor do cancelamento diferente do valor apurado"
  MaisDeUmDesconto,              // "Mais de um desconto aplicado. Venda não pode ser cancelada"
  CancelamentoSemDesconto,       // "Cancelamento de desconto sem desconto aplicado"
  TotalZero,                     // "Total da operação igual a zero"
  DescontoMaiorQueVenda,         // "Valor do desconto em subtotal maior ou igual ao valor da venda"
  ItemDeValorZero,               // "Venda de produto com valor igual a zero"
  TotalDiferente,                // "Valor total informado diferente do valor apurado"
  SemOperacaoFiscalOuNaoFiscal,  // "Função não permitida sem início de operação Fiscal ou Não Fiscal"
  SemCupomParaAutenticar,        // "Não há cupom para autenticar"
  SemTotalizacao,                // "Função não permitida sem totalização"
  MemoriaFiscalViolada,          // "Memória fiscal não disponível ou violada"
  CampoNumericoInvalido,         // "Campo numérico inválido"
  SemInicioDoDia,                // "Função não permitida sem início do Dia"
  DuranteOperacao,               // "Função não permitida durante operação Fiscal ou Não Fiscal"
  NecessitaReducaoZ,             // "Necessita Redução Z"
  NaoResponde,                   // "Impressora não responde"
  EstadoNaoPermite,              // "Função não permitida no presente estado do Módulo Fiscal"
};

// A family's native code for each common message it has; kNone for the others.
struct CodigosNativos {
  int16_t linha[kCommonCount];
};
struct CodigoNativo {
  Mensagem mensagem;
  int16_t codigo;
};
constexpr CodigosNativos Codigos(std::initializer_list<CodigoNativo> codigos) {
  CodigosNativos r{};
  for (auto& c : r.linha) c = kNone;
  for (const CodigoNativo& c : codigos) r.linha[static_cast<int>(c.mensagem)] = c.codigo;
  return r;
}

// The native-code row of a model (index into the model table).
const int16_t* NativeRow(int model);
// A model's native code for common message 11 (AliquotaInvalida), which the library sets when it
// refuses an item rate itself.
int16_t RateMissingCode(int model);
// Native code of a common message for a model (kNone when it has none).
int16_t NativeCode(int model, Mensagem mensagem);

// Urano text of a code, "" when the table has none. UTF-8.
std::string MensagemUrano(int code);

// A code the family's documents leave out: common message 0 (UTF-8). The caller shows the code
// beside it, and the host reads the cause from the printer's status.
std::string ErroNaoDocumentado();

}  // namespace prymex
