// Sigtron: the DAR functions; the library reaches only the port, the rates and the X reading.
#include "prymex/driver.h"

namespace prymex {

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
};

}  // namespace prymex
