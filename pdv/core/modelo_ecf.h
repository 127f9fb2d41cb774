#pragma once
// The fiscal printer model kept in the session and in VOZ.INI `modelo_ecf`.
#include <cstdint>
#include <string>

namespace core {

enum TTipoImpressora : uint8_t {
  tiNCR_I,
  tiNCR_II,
  tiBematech_I,
  tiBematech_II,
  tiBematech_II3,
  tiBematech_IIM,
  tiSweda,
  tiSchalter_24,
  tiSchalter_30,
  tiElgin,
  tiYanco,
  tiCorisco,
  tiUrano,
  tiSigtron,
  tiZanthus_2e,
  tiZanthus_IZ_10,
  tiZanthus_IZ_20,
  tiZanthus_IZ_11,
  tiZanthus_IZ_21,
  tiZanthus_IZ_41,
  tiZanthus_QZ_1000,
  tiNenhuma
};

// Exact, case-sensitive enumerator name; anything else gives tiNenhuma.
TTipoImpressora TextoParaModeloECF(const std::string& texto);
// The enumerator name; a value outside the models gives "tiNenhuma".
std::string ModeloECFParaTexto(TTipoImpressora modelo);
// The fiscal library's model name; empty for tiNenhuma.
std::string NomeModeloECF(TTipoImpressora modelo);

}  // namespace core
