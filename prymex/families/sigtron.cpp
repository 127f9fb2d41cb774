// Sigtron: the DAR functions; the library reaches only the port, the rates and the X reading.
#include "prymex/driver.h"

namespace prymex {

namespace {
void LeituraX() { CallE(St().fn.DAR_LeituraX, 0); }
}  // namespace

const Driver kDriverSigtron = {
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
};

}  // namespace prymex
