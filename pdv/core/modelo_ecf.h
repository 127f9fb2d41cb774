#pragma once
// The fiscal printer model kept in the session and in VOZ.INI `modelo_ecf`,
// and what each model tells of itself (its profile): the one place the
// program tells the models apart. Everything else asks the profile.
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

// How a model's status text (the fiscal library's lerStatus) reads.
enum class TStatusECF : uint8_t {
  // Words joined by " | ".
  Palavras,
  // The printer's own reply, five digits: paper, drawer, cover, document
  // (1 a coupon), day (3 an earlier day's Z owed).
  Digitos,
};

// What the program relies on of each model.
struct TPerfilECF {
  TStatusECF Status = TStatusECF::Palavras;
  // The status tells whether an earlier day's Z is owed.
  bool DizReducaoPendente = false;
  // The status tells whether a coupon is open (and the coupon counter is
  // then read as the open coupon's).
  bool DizCupomAberto = false;
  // The open coupon's items, subtotal and payment are read from the
  // library's variables.
  bool AndamentoEmVariaveis = false;
  // The fiscal day is opened by a command of its own.
  bool DiaComComando = true;
  // The rate listing gives every rate as ICMS.
  bool AliquotasSemTipo = false;
  // The rate listing shows an unused position as 0000.
  bool AliquotaLivreZerada = false;
  // No service (ISS) rate can be programmed.
  bool SemAliquotaISS = false;
  // The item command drops the line's discount: the coupon takes it in the
  // subtotal discount.
  bool DescontoNoSubtotal = false;
  // A coupon with no item can be cancelled.
  bool CancelaCupomVazio = false;
  // The fiscal library sends no coupon of this model (no item, payment or
  // close reaches the printer): nothing can be sold on it.
  bool SemCupom = false;
};

// Exact, case-sensitive enumerator name; anything else gives tiNenhuma.
TTipoImpressora TextoParaModeloECF(const std::string& texto);
// The enumerator name; a value outside the models gives "tiNenhuma".
std::string ModeloECFParaTexto(TTipoImpressora modelo);
// The fiscal library's model name; empty for tiNenhuma.
std::string NomeModeloECF(TTipoImpressora modelo);
// The model's profile; tiNenhuma (or a value outside the models) tells
// nothing.
const TPerfilECF& PerfilECF(TTipoImpressora modelo);

}  // namespace core
