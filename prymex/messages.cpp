/*
 * Turns error codes into the texts the last error shows. The common messages sit at the positions
 * of Mensagem, so a Mensagem value cast to int indexes both kCommonMessages and a family's
 * native-code row. NativeRow gives a model's row of native codes, or the shared row when its
 * family's Driver has none, and NativeCode and RateMissingCode read one cell of that row.
 * MensagemUrano picks one of four tables by the range a code falls in, and builds the text or
 * leaves it empty for the codes between them.
 */
#include "prymex/messages.h"

#include "prymex/driver.h"

namespace prymex {

// The order must follow Mensagem exactly: entry 11 is read as AliquotaInvalida and entry 0 by
// ErroNaoDocumentado, so inserting or moving a text shifts every message after it.
const char* const kCommonMessages[kCommonCount] = {
    "Erro não documentado",
    "Fim do Papel",
    "Inicialização incompleta",
    "A função recebeu valores inválidos para os campos requeridos",
    "Função não permitida sem inicio de operação Fiscal",
    "Valor da venda maior que o permitido",
    "Time-out na Comunicação com a Impressora",
    "Memória Fiscal Esgotada",
    "Não há reduções no intervalo pedido",
    "Sem papel na Autenticação",
    "Data menor que a da Memória Fiscal",
    "Caracter inválido ou não encontrado na tabela de Tributações Reservada",
    "Função não permitida após o Início do Dia",
    "Não é permitido o Reinicio do Dia após Redução Z",
    "Pagamento excedeu o total da venda",
    "Sem erro",
    "Função não permitida após totalização",
    "Desconto sem venda ou não permitido nesta condição",
    "Cancelamento sem venda ou não permitido nesta condição",
    "Valor do cancelamento diferente do valor apurado",
    "Mais de um desconto aplicado. Venda não pode ser cancelada",
    "Cancelamento de desconto sem desconto aplicado",
    "Total da operação igual a zero",
    "Valor do desconto em subtotal maior ou igual ao valor da venda",
    "Venda de produto com valor igual a zero",
    "Valor total informado diferente do valor apurado",
    "Função não permitida sem início de operação Fiscal ou Não Fiscal",
    "Não há cupom para autenticar",
    "Função não permitida sem totalização",
    "Memória fiscal não disponível ou violada",
    "Campo numérico inválido",
    "Função não permitida sem início do Dia",
    "Função não permitida durante operação Fiscal ou Não Fiscal",
    "Necessita Redução Z",
    "Impressora não responde",
    "Função não permitida no presente estado do Módulo Fiscal",
};

namespace {
// The row of the library's own codes, for the families whose table has none.
constexpr CodigosNativos kShared = Codigos({{Mensagem::AliquotaInvalida, kRateMissing}});
}  // namespace

// The model index is not checked here, so it must lie within kModels. A family with no row of its
// own gets kShared, where AliquotaInvalida holds kRateMissing and every other cell holds kNone, as
// Codigos fills them.
const int16_t* NativeRow(int model) {
  const int16_t* row = kModels[model].driver->codigos;
  return row ? row : kShared.linha;
}

// For example, a model whose family has no row gets kRateMissing (32766) from the shared row,
// while a family row that leaves this message out gives kNone.
int16_t RateMissingCode(int model) { return NativeCode(model, Mensagem::AliquotaInvalida); }
// The row has kCommonCount cells and each Mensagem value is below that count, so the cast always
// lands inside the row.
int16_t NativeCode(int model, Mensagem m) { return NativeRow(model)[static_cast<int>(m)]; }

// Codes are read against fixed ranges: 0-29, 34-92, 93-104, 105-121 and 200-220. Codes 30-33,
// 122-199 and 221-255 have no text and give an empty string.
std::string MensagemUrano(int code) {
  static const char* const kLow[30] = {
      "Sem erro",
      "DLL já inicializada.",
      "DLL não inicializada.",
      "Falha no acesso a porta serial.",
      "Falha na configuração da porta serial.",
      "Porta serial não inicializada",
      "Falha na transmissão: outra transmissão em andamento.",
      "Tamanho do comando muito grande para a DLL",
      "Impressora fora de linha, desligada ou desconectada.",
      "Falha geral na transmissão do comando.",
      "Timeout na recepção da resposta da impressora.",
      "Falha geral na recepção da resposta.",
      "Falha no acesso aos buffers internos da porta serial.",
      "Erro de frame na comunicação",
      "Erro de overrun na comunicação",
      "Break detectado na comunicação",
      "Erro de acesso a porta serial durante a recepção",
      "Tamanho do buffer de recepção da porta serial insuficiente para recepção dos dados.",
      "Erro de paridade na comunicação",
      "Tamanho do buffer de transmissão da porta serial insuficiente para comunicação.",
      "Falha no acesso ao arquivo referenciado como parâmetro",
      "Banco inexistente",
      "Coordenada(s) do campo Valor inválida(s).",
      "Coordenada(s) do campo Extenso inválida(s).",
      "Coordenada(s) do campo Favorecido inválida(s).",
      "Coordenada(s) do campo Cidade inválida(s).",
      "Coordenada(s) do campo Mensagem inválida(s).",
      "Coordenada(s) do campo Data inválida(s).",
      "Valor do campo Espaçamento inválido.",
      "Erro interno na comunicação com a impressora.",
  };
  // Code c reads entry c - 34, so code 34 reads the first entry and code 92 reads the 59th.
  static const char* const kMid[] = {
      // 34..92
      "Cancelamento invalido",
      "Abertura do dia invalida",
      "Aliquota nao carregada",
      "Erro na gravacao da memoria fiscal",
      "Numero Maximo de Troca de Estabelecimento alcancado",
      "Impressora em intervencao tecnica",
      "Memoria Fiscal desconectada",
      "Indice da Aliquota invalido",
      "Nao houve desconto anterior",
      "Desconto invalido",
      "Retorno desconhecido 44",
      "Perda da memoria RAM",
      "Comando aceito apenas em intervencao tecnica",
      "Retorno desconhecido 47",
      "Fechamento nao realizado",
      "Fechamento ja realizado",
      "Comando fora de sequencia",
      "Comando inexistente",
      "Impressora retornou timeout RX",
      "Retorno desconhecido 53",
      "Valor de desconto invalido",
      "Aliquota indisponivel",
      "Troca de proprietario apenas apos fechamento",
      "Memoria Fiscal cheia",
      "Troca de aliquota apenas apos fechamento",
      "Codigo de mercadoria invalida",
      "Cabecalho ja impresso",
      "Acerto de horario de verao somente apos fechamento",
      "Data nao pode ser menor que a data da ultima reducao gravada na MF",
      "Falta papel para autenticacao",
      "Memoria fiscal nao apagada",
      "Desconto no subtotal invalido",
      "Indice invalido",
      "Forma de pagamento indisponivel",
      "Troca de forma de pagamento apenas apos fechamento",
      "Limite de autenticacao alcancado",
      "Finalizadora nao habilitada",
      "Papel perto do fim",
      "Campo do cheque invalido",
      "Insc Estadual ou CGC invalido",
      "Montante da operacao igual a zero",
      "Falta Memoria RAM",
      "Sem cartucho instalado",
      "Sem resposta",
      "Dados do cliche somente devem ser carregados apos CGC",
      "CPF/CGC invalido",
      "Cartucho inexistente ou invalido",
      "Cartucho apenas para leitura",
      "Mecanismo nao selecionado",
      "Sequencia pagamento invalida",
      "Pagamento incompleto",
      "Troca de dados cadastrais apenas apos fechamento",
      "Troca CGC apenas apos fechamento",
      "Cupom Totalizado em Zero",
      "Retorno desconhecido 88",
      "Nao vinculado indisponivel",
      "Troca de doc nao vinculado apenas apos o fechamento",
      "Erro na gravacao da E2PROM",
      "Nao vinculado invalido: somente entrada ou somente saida",
  };
  // Code c reads entry c - 105, so code 121 reads the 17th and last entry.
  static const char* const kHigh[] = {
      // 105..121
      "Valor do relogio invalido",
      "Acerto horario de verao apenas uma vez ao dia",
      "Data invalida",
      "Cartucho logger cheio",
      "Impressora nao esta pronta p/ imprimir (tampa aberta)",
      "Descricao invalida",
      "Sem papel",
      "Quantidade invalida",
      "Valor do item invalido",
      "Problema relogio",
      "Cheque nao posicionado",
      "Caracter invalido",
      "Numero de operacoes excedidas",
      "Retorno desconhecido 118",
      "Necessita troca de usuário",
      "Erro desconhecido ",
      "Impressora retornou caracter desconhecido ",
  };
  // Code c reads entry c - 200, so code 220 reads the 21st entry.
  static const char* const kState[] = {
      // 200..220
      "Em período de venda",
      "Em venda de item",
      "Intervenção técnica",
      "Em pagamento",
      "Em comercial",
      "Dia fechado",
      "Em acréscimo/desconto subtotal",
      "Fechamento não realizado",
      "Perda da memória RAM",
      "Papel perto do fim",
      "Memória Fiscal desconectada",
      "Sem Cartucho",
      "Cartucho apenas para leitura",
      "Mecanismo não configurado",
      "Cartucho Virgem",
      "Fim papel",
      "Em Não Vinculado Entrada",
      "Em Não Vinculado Saída",
      "Em Relatório Gerencial",
      "Relógio inconsistente",
      "Overflow COO",
  };
  // These counts match the widths of the ranges (92 - 34 + 1 = 59, 121 - 105 + 1 = 17, 220 - 200 +
  // 1 = 21), so the subtractions below never index past an array. Adding or removing a text
  // without moving its range fails to compile.
  static_assert(sizeof kMid / sizeof *kMid == 59);
  static_assert(sizeof kHigh / sizeof *kHigh == 17);
  static_assert(sizeof kState / sizeof *kState == 21);
  // Only the table's own codes have a text: a wider code cut to its low byte would read as another
  // message (256 as "Sem erro").
  if (code < 0 || code > 0xFF) return "";
  const int c = code;
  // This is reached only with a code of 0-255, and codes 0-29 index kLow directly because its
  // first entry is code 0.
  if (c <= 29) return kLow[c];
  if (c >= 34 && c <= 92) return kMid[c - 34];
  // No table holds codes 93-104, so the text carries the number itself: 95 gives "Retorno
  // desconhecido 95".
  if (c >= 93 && c <= 104) return "Retorno desconhecido " + std::to_string(c);
  if (c >= 105 && c <= 121) return kHigh[c - 105];
  if (c >= 200 && c <= 220) return kState[c - 200];
  return "";
}

// This is position 0 of the common messages, the same text for every family.
std::string ErroNaoDocumentado() { return kCommonMessages[static_cast<int>(Mensagem::NaoDocumentado)]; }

}  // namespace prymex
