#include "pdv/core/modelo_ecf.h"

namespace core {

namespace {
struct Modelo {
  const char* enumerador;
  const char* biblioteca;
};
constexpr Modelo kModelos[] = {
    {"tiNCR_I", "NCR_I"},
    {"tiNCR_II", "NCR_II"},
    {"tiBematech_I", "BEMATECH_I"},
    {"tiBematech_II", "BEMATECH_II"},
    {"tiBematech_II3", "BEMATECH_II3"},
    {"tiBematech_IIM", "BEMATECH_IIM"},
    {"tiSweda", "SWEDA"},
    {"tiSchalter_24", "SCHALTER_2.4"},
    {"tiSchalter_30", "SCHALTER_3.0"},
    {"tiElgin", "ELGIN"},
    {"tiYanco", "YANCO"},
    {"tiCorisco", "CORISCO"},
    {"tiUrano", "URANO"},
    {"tiSigtron", "SIGTRON"},
    {"tiZanthus_2e", "ZANTHUS_2e"},
    {"tiZanthus_IZ_10", "ZANTHUS_IZ-10"},
    {"tiZanthus_IZ_20", "ZANTHUS_IZ-20"},
    {"tiZanthus_IZ_11", "ZANTHUS_IZ-11"},
    {"tiZanthus_IZ_21", "ZANTHUS_IZ-21"},
    {"tiZanthus_IZ_41", "ZANTHUS_IZ-41"},
    {"tiZanthus_QZ_1000", "ZANTHUS_QZ1000"},
};
}  // namespace

TTipoImpressora TextoParaModeloECF(const std::string& texto) {
  for (size_t i = 0; i < std::size(kModelos); ++i)
    if (texto == kModelos[i].enumerador) return static_cast<TTipoImpressora>(i);
  return tiNenhuma;
}

std::string ModeloECFParaTexto(TTipoImpressora modelo) {
  if (modelo < std::size(kModelos)) return kModelos[modelo].enumerador;
  return "tiNenhuma";
}

std::string NomeModeloECF(TTipoImpressora modelo) {
  if (modelo < std::size(kModelos)) return kModelos[modelo].biblioteca;
  return "";
}

}  // namespace core
