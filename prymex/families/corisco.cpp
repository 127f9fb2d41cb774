// Corisco: ESC code parameters sent as the platform's counted strings; the
// library sells nothing through it, the printer keeps its own coupon.
#include "prymex/driver.h"

namespace prymex {

namespace {
// A command whose result becomes the last error.
void Envia(const std::string& codigo, const std::string& parametros) { SetError(comandoCorisco(codigo, parametros)); }

void AbreCupom() { Envia("0V", ""); }

void Cancela(bool ultimo, double) { Envia("0C", ultimo ? "D" : "C"); }

// Nothing to send: the item was never sold through the library.
void CancelaDeterminado(const ItemCancelado&) { SetError(0); }
}  // namespace

const Driver kDriverCorisco = {
    .abreCupom = AbreCupom,
    .insereItem = nullptr,
    .descontoOuAcrescimo = nullptr,
    .defineCondicao = nullptr,
    .totaliza = nullptr,
    .cancela = Cancela,
    .cancelaItem = nullptr,
    .cancelaDeterminado = CancelaDeterminado,
    .fechaCupom = nullptr,
};

}  // namespace prymex
