#include "pdv/sale/recording/Arredondamento.h"

#include <cmath>
#include <cstdint>

#include "platform/rtl/errors.h"

namespace recording {

double TArredondamento::Arredonda(int casas, double valor) {
  if (!std::isfinite(valor)) return valor;
  const double potencia = std::pow(10.0, casas);
  // The scaled value is taken by its 15 significant digits, so the noise of
  // the binary product does not decide a tie.
  const double inteiro = rtl::RoundDecimal(valor * potencia, 0);
  // A value that rounds to nothing is nothing, never a negative zero that
  // shows as "-0,00".
  return inteiro / potencia + 0.0;
}

rtl::Currency TArredondamento::Arredonda(int casas, rtl::Currency valor) {
  if (casas >= 4) return valor;
  // Far beyond the range of the type every value rounds to zero.
  if (casas < -24) return rtl::Currency();
  __int128 unidade = 1;
  for (int i = casas; i < 4; ++i) unidade *= 10;
  const __int128 v = valor.Scaled();
  __int128 q = v / unidade;
  const __int128 r = v % unidade;
  if (2 * (r < 0 ? -r : r) >= unidade) q += v < 0 ? -1 : 1;
  const __int128 resultado = q * unidade;
  if (resultado > INT64_MAX || resultado < INT64_MIN) throw rtl::EOverflow("Valor monetário fora do limite");
  return rtl::Currency::FromScaled(static_cast<int64_t>(resultado));
}

}  // namespace recording
