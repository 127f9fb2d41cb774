/*
 * Keeps SRE_SIT of the stock table and RES_TMP of the temporary sale lines in step. ReservaEstoque
 * adds to SRE_SIT, and each give-back reads a line's RES_TMP, takes it from SRE_SIT (never below
 * 0) and zeroes RES_TMP. NaTransacao lets a one-line or whole-sale give-back run inside a caller's
 * transaction or open its own, so CancelaLinhaVenda can put the give-back and the status change
 * under one commit.
 */
#include "pdv/sale/recording/reservas.h"

#include <algorithm>

#include "pdv/core/tavro_calls.h"
#include "platform/bde/field.h"
#include "platform/bde/session.h"
#include "platform/bde/table.h"

namespace venda {

namespace {

// Runs `passo` in the caller's transaction, or in one of its own that
// commits when it answers true (the commit makes the rows durable).
template <class F>
bool NaTransacao(F&& passo) {
  bde::TSession& s = bde::Session();
  // Inside an open transaction the step's answer is only passed on: committing or rolling back,
  // even after false, is left to whoever opened that transaction.
  if (s.InTransaction()) return passo();
  s.StartTransaction();
  try {
    const bool ok = passo();
    if (ok)
      s.Commit();
    else
      s.Rollback();
    return ok;
  } catch (...) {
    s.Rollback();
    throw;
  }
}

// Gives back what the current row reserved and zeroes its column.
bool EstornaLinha(bde::TTable& tmp, bde::TTable& sit) {
  const double reservado = ReservaDaLinha(tmp);
  if (reservado <= 0) return true;
  // A missing stock row leaves RES_TMP as it was, so the same figure can still be given back
  // later.
  if (!DevolveReserva(sit, tmp.FieldByName("ITE_TMP")->AsString(), reservado)) return false;
  tmp.Edit();
  tmp.FieldByName(kCampoReserva)->SetAsFloat(0);
  tmp.Post();
  return true;
}

}  // namespace

double ReservaDaLinha(bde::TDataSet& tmp) {
  const bde::TField* f = tmp.FindField(kCampoReserva);
  if (!f || f->IsNull()) return 0;
  return std::max(0.0, f->AsFloat());
}

bool DevolveReserva(bde::TTable& sit, const std::string& item, double quantidade) {
  if (quantidade <= 0) return true;
  sit.SetIndexFieldNames("ITE_SIT");
  if (!sit.Locate("ITE_SIT", bde::Variant(item))) return false;
  sit.Edit();
  const double reservado = sit.FieldByName("SRE_SIT")->AsFloat();
  // Clamped at zero: with SRE_SIT at 3, giving back 5 stores 0, not -2.
  sit.FieldByName("SRE_SIT")->SetAsFloat(std::max(0.0, reservado - quantidade));
  sit.Post();
  return true;
}

bool ReservaEstoque(bde::TTable& sit, const std::string& item, double quantidade) {
  if (quantidade <= 0) return true;
  sit.SetIndexFieldNames("ITE_SIT");
  sit.Refresh();
  if (!sit.Locate("ITE_SIT", bde::Variant(item))) return false;
  sit.Edit();
  sit.FieldByName("SRE_SIT")->SetAsFloat(sit.FieldByName("SRE_SIT")->AsFloat() + quantidade);
  sit.Post();
  return true;
}

bool EstornaReservaItem(bde::TTable& tmp, bde::TTable& sit) {
  if (tmp.IsEmpty()) return true;
  // The current row is remembered before the transaction and found again inside it, so the row
  // given back is the one that was current at the call.
  const bde::TBookmark linha = tmp.GetBookmark();
  return NaTransacao([&] {
    tmp.GotoBookmark(linha);
    return EstornaLinha(tmp, sit);
  });
}

bool EstornaReservasVenda(bde::TTable& tmp, bde::TTable& sit) {
  // A line whose stock row is gone keeps its figure; the others are given
  // back all the same.
  bool todas = true;
  NaTransacao([&] {
    for (tmp.First(); !tmp.Eof(); tmp.Next())
      if (!EstornaLinha(tmp, sit)) todas = false;
    // Always true, so a transaction of its own commits the lines that were given back; the result
    // reports the ones that were not.
    return true;
  });
  return todas;
}

bool CancelaLinhaVenda(bde::TTable& tmp, bde::TTable* sit, int64_t seq) {
  if (!tmp.Locate("SEQ_TMP", bde::Variant(seq))) return false;
  bde::TSession& s = bde::Session();
  try {
    s.StartTransaction();
    if (sit) EstornaReservaItem(tmp, *sit);
    tmp.Locate("SEQ_TMP", bde::Variant(seq));
    tmp.Edit();
    tmp.FieldByName("STA_TMP")->SetAsInteger(6);
    tmp.Post();
    s.Commit();
  } catch (const std::exception& e) {
    try {
      // The cleanup drops a pending edit, undoes what was written and rereads the rows; its own
      // errors are swallowed so the message below is still shown.
      if (tmp.State() != bde::TDataSetState::dsBrowse) tmp.Cancel();
      if (s.InTransaction()) s.Rollback();
      tmp.Refresh();
    } catch (...) {
    }
    core::TrataErro("Não foi possível cancelar o item!", e);
    return false;
  }
  tmp.FlushBuffers();
  return true;
}

}  // namespace venda
