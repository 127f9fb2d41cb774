// Sigtron: the DAR functions; the library reaches only the port, the rates and the X reading.
#include <cstring>

#include "prymex/driver.h"

namespace prymex {

namespace {
void LeituraX() { CallE(St().fn.DAR_LeituraX, 0); }

// The reading goes to sigtron.log only; the library's table keeps nothing of it.
std::string LerTributos() {
  auto& fn = St().fn;
  auto r = CallE(fn.DAR_LeAliquotas, 0);
  if (r && *r == 0 && fn.DAR_Resposta) {
    char buf[kBuf] = {};
    fn.DAR_Resposta(buf, kBuf);
    WriteFile("sigtron.log", std::string(buf, strnlen(buf, kBuf)));
  }
  return {};
}
}  // namespace

const Driver kDriverSigtron = {
    .aliquotaZero = false,
    .recadastraAliquota = false,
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
};

}  // namespace prymex
