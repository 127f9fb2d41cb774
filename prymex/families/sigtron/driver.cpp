// Sigtron: the DAR functions; the library reaches only the port, the rates and the X reading.
#include <cstring>

#include "prymex/driver.h"

namespace prymex {

namespace sigtron {
// The maker's functions the family calls: X(member, symbol).
#define PRYMEX_SIGTRON_FUNCTIONS(X)     \
  X(DAR_AbreSerial, "DAR_AbreSerial")   \
  X(DAR_FechaSerial, "DAR_FechaSerial") \
  X(DAR_Resposta, "DAR_Resposta")       \
  X(DAR_LeAliquotas, "DAR_LeAliquotas") \
  X(DAR_LeituraX, "DAR_LeituraX")
PRYMEX_MAKERS(PRYMEX_SIGTRON_FUNCTIONS)
Makers& Fn() {
  static Makers m;
  return m;
}
}  // namespace sigtron

namespace {
void LeituraX() { CallE(sigtron::Fn().DAR_LeituraX, 0); }

// The reading goes to sigtron.log only; the library's table keeps nothing of it.
std::string LerTributos() {
  auto& fn = sigtron::Fn();
  auto r = CallE(fn.DAR_LeAliquotas, 0);
  if (r && *r == 0 && fn.DAR_Resposta) {
    char buf[kBuf] = {};
    fn.DAR_Resposta(buf, kBuf);
    WriteFile("sigtron.log", std::string(buf, strnlen(buf, kBuf)));
  }
  return {};
}

// The port line, then the line with the maker's answer, in sigtron.log.
void DefinePorta(uint8_t porta) {
  std::string line = "COM" + std::to_string(porta) + ":9600,n,8,1";
  if (line.size() > 33) line.resize(33);
  WriteFile("sigtron.log", line);
  if (auto r = CallE(sigtron::Fn().DAR_AbreSerial, line.c_str())) WriteFile("sigtron.log", line + std::to_string(*r));
}

void FechaPorta() { CallE(sigtron::Fn().DAR_FechaSerial); }
}  // namespace

extern const Driver kDriverSigtron = {
    .delimitador = 0,
    .codigos = nullptr,
    .aliquotaZero = false,
    .recadastraAliquota = false,
    .reiniciaEstado = nullptr,
    .resolveFuncoes = [](void* library) { sigtron::Fn().Resolve(library); },
    .aoSelecionar = nullptr,
    .definePorta = DefinePorta,
    .fechaPorta = FechaPorta,
    .textoDoErro = nullptr,
    .abreCupom = nullptr,
    .insereItem = nullptr,
    .descontoOuAcrescimo = nullptr,
    .defineCondicao = nullptr,
    .totaliza = nullptr,
    .cancela = nullptr,
    .cancelaItem = nullptr,
    .cancelaDeterminado = nullptr,
    .fechaCupom = nullptr,
    .iniciaDia = nullptr,
    .reducaoZ = nullptr,
    .leituraX = LeituraX,
    .leituraXSerial = nullptr,
    .leituraMemoria = nullptr,
    .leituraImpressa = nullptr,
    .fechaRelatorio = nullptr,
    .truncamento = nullptr,
    .avancaLinha = nullptr,
    .abreGaveta = nullptr,
    .imprimeCheque = nullptr,
    .lerTributos = LerTributos,
    .parseTributos = nullptr,
    .cadastraTributo = nullptr,
    .atualizaTipoCNF = nullptr,
    .atualizaCondicaoPagamento = nullptr,
    .imprimeTexto = nullptr,
    .emiteCNF = nullptr,
    .emiteVinculado = nullptr,
    .abreVinculado = nullptr,
    .linhaVinculado = nullptr,
    .fechaVinculado = nullptr,
    .numeroCupom = nullptr,
    .numeroImpressora = nullptr,
    .numeroSerie = nullptr,
    .leVariavel = nullptr,
    .lerStatus = nullptr,
};

}  // namespace prymex
