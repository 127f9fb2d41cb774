/*
 * Answers every question about a printer model from one table whose rows follow the enumerator's
 * order, so a model's value is its row index. Text becomes a model by scanning the enumerator
 * names. A model becomes its texts or profile by indexing, and tiNenhuma, which equals the row
 * count, falls to the fallbacks along with any larger value.
 */
#include "pdv/core/modelo_ecf.h"

#include <iterator>

namespace core {

namespace {

using S = TStatusECF;

// One row a model, in the enumerator's order: its names, then its profile
// in TPerfilECF's order (status; Z owed told; open coupon told; progress in
// variables; day by command; rates without kind; unused rate as 0000; no
// ISS; line discount on the subtotal; empty coupon cancelled; no coupon
// through the library).
struct Modelo {
  // The text stored in VOZ.INI and matched exactly by TextoParaModeloECF.
  const char* enumerador;
  // The model name given to the fiscal library, returned by NomeModeloECF.
  const char* biblioteca;
  // Filled by position. A row with ten values leaves SemCupom false; only the tiCorisco and
  // tiSigtron rows give an eleventh value, true.
  TPerfilECF perfil;
};
// clang-format off
constexpr Modelo kModelos[] = {
    {"tiNCR_I", "NCR_I", {S::Digitos, true, false, false, true, false, false, true, false, false}},
    {"tiNCR_II", "NCR_II", {S::Digitos, true, false, false, true, false, false, false, false, false}},
    {"tiBematech_I", "BEMATECH_I", {S::Digitos, true, true, true, false, false, false, false, true, false}},
    {"tiBematech_II", "BEMATECH_II", {S::Digitos, true, true, true, false, false, false, false, true, false}},
    {"tiBematech_II3", "BEMATECH_II3", {S::Digitos, true, true, true, false, false, false, false, true, false}},
    {"tiBematech_IIM", "BEMATECH_IIM", {S::Digitos, true, true, true, false, false, false, false, true, false}},
    {"tiSweda", "SWEDA", {S::Palavras, true, false, false, false, false, false, false, false, false}},
    {"tiSchalter_24", "SCHALTER_2.4", {S::Palavras, true, true, false, false, true, false, false, false, false}},
    {"tiSchalter_30", "SCHALTER_3.0", {S::Palavras, true, true, false, false, false, false, false, true, false}},
    {"tiElgin", "ELGIN", {S::Palavras, true, false, false, false, true, true, false, true, false}},
    {"tiYanco", "YANCO", {S::Palavras, false, false, false, false, false, false, false, false, false}},
    {"tiCorisco", "CORISCO", {S::Palavras, false, false, false, true, false, false, false, false, false, true}},
    {"tiUrano", "URANO", {S::Palavras, false, false, false, false, true, false, false, true, false}},
    {"tiSigtron", "SIGTRON", {S::Palavras, false, false, false, false, false, false, false, false, false, true}},
    {"tiZanthus_2e", "ZANTHUS_2e", {S::Palavras, true, false, false, false, false, false, false, false, true}},
    {"tiZanthus_IZ_10", "ZANTHUS_IZ-10", {S::Palavras, true, false, false, false, false, false, false, false, true}},
    {"tiZanthus_IZ_20", "ZANTHUS_IZ-20", {S::Palavras, true, false, false, false, false, false, false, false, true}},
    {"tiZanthus_IZ_11", "ZANTHUS_IZ-11", {S::Palavras, true, false, false, false, false, false, false, false, true}},
    {"tiZanthus_IZ_21", "ZANTHUS_IZ-21", {S::Palavras, true, false, false, false, false, false, false, false, true}},
    {"tiZanthus_IZ_41", "ZANTHUS_IZ-41", {S::Palavras, true, false, false, false, false, false, false, false, true}},
    {"tiZanthus_QZ_1000", "ZANTHUS_QZ1000", {S::Palavras, true, false, false, false, false, false, false, false, true}},
};
// clang-format on
static_assert(std::size(kModelos) == tiNenhuma, "one row a model");

// The profile of tiNenhuma: all flags false, including DiaComComando, whose default in TPerfilECF
// is true.
constexpr TPerfilECF kSemModelo{S::Palavras, false, false, false, false, false, false, false, false, false};

}  // namespace

// For example "tiSweda" stops at row 6 and returns tiSweda, while "TISWEDA" or an empty text runs
// off the table and gives tiNenhuma.
TTipoImpressora TextoParaModeloECF(const std::string& texto) {
  for (size_t i = 0; i < std::size(kModelos); ++i)
    if (texto == kModelos[i].enumerador) return static_cast<TTipoImpressora>(i);
  return tiNenhuma;
}

std::string ModeloECFParaTexto(TTipoImpressora modelo) {
  // A value of tiNenhuma or above falls through to the text that TextoParaModeloECF reads back as
  // tiNenhuma.
  if (modelo < std::size(kModelos)) return kModelos[modelo].enumerador;
  return "tiNenhuma";
}

std::string NomeModeloECF(TTipoImpressora modelo) {
  if (modelo < std::size(kModelos)) return kModelos[modelo].biblioteca;
  return "";
}

const TPerfilECF& PerfilECF(TTipoImpressora modelo) {
  // A reference into static storage, so it stays valid for the program's life.
  if (modelo < std::size(kModelos)) return kModelos[modelo].perfil;
  return kSemModelo;
}

}  // namespace core
