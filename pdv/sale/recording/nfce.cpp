#include "pdv/sale/recording/nfce.h"

#include <functional>
#include <stdexcept>

#include "pdv/sale/recording/gravacao_tabelas.h"
#include "platform/bde/field.h"
#include "platform/bde/session.h"
#include "platform/bde/table.h"

namespace recording {

namespace {

bde::Variant Inteiro(int64_t v) { return bde::Variant(v); }

void Reserva(bde::TTable& tb, int pedido) {
  tb.FieldByName("PED_NFCE")->SetAsInteger(pedido);
  tb.FieldByName("COS_NFCE")->SetAsInteger(1);
  tb.FieldByName("STA_NFCE")->SetAsString(kNFCeAguardando);
  tb.Post();
}

// The first number from `candidato` up without a row. Numbers are unique, so
// the row k places after the candidate's holds candidato + k exactly when no
// number is missing in between: a binary search over positions.
int PrimeiroLivre(bde::TTable& tb, int candidato) {
  tb.SetIndexFieldNames("NUM_NFCE");
  tb.FindNearest({Inteiro(candidato)});
  if (tb.Eof() || tb.FieldByName("NUM_NFCE")->AsInteger() != candidato) return candidato;
  const int inicio = tb.RecNo();
  const int total = tb.RecordCount();
  int lo = 0, hi = total - inicio;  // row inicio + lo holds candidato + lo
  while (lo < hi) {
    const int meio = lo + (hi - lo + 1) / 2;
    tb.SetRecNo(inicio + meio);
    if (tb.FieldByName("NUM_NFCE")->AsInteger() == candidato + meio)
      lo = meio;
    else
      hi = meio - 1;
  }
  return candidato + lo + 1;
}

}  // namespace

// Runs `passo` in a short transaction of its own; false, rolled back and the
// table out of edit, when it raises. A table or row another station is
// writing for a moment is waited for, as the recording waits for it.
bool TransacaoCurta(bde::TTable& tb, std::string* erro, const std::function<void()>& passo) {
  std::exception_ptr falha;
  if (TransacaoRepetida(tb.Session(), falha, passo, [&] {
        try {
          if (tb.State() == bde::TDataSetState::dsEdit || tb.State() == bde::TDataSetState::dsInsert) tb.Cancel();
        } catch (...) {
        }
      }))
    return true;
  try {
    std::rethrow_exception(falha);
  } catch (const std::exception& e) {
    if (erro) *erro = e.what();
  } catch (...) {
    if (erro) *erro = "erro desconhecido";
  }
  return false;
}

int ReservaNumeroNFCe(bde::TTable& tb, int proposto, int pedido, std::string* erro) {
  int numero = 0;
  const bool ok = TransacaoCurta(tb, erro, [&] {
    // The allocation lock orders the stations; it is held to the commit.
    const int64_t codigo = tb.NextNumber("COD_NFCE");
    tb.Refresh();
    tb.SetIndexFieldNames("STA_NFCE;NUM_NFCE");
    tb.SetRange({bde::Variant(std::string(kNFCeDisponivel))}, {bde::Variant(std::string(kNFCeDisponivel))});
    tb.First();
    const bool livre = !tb.Eof();
    if (livre) {
      numero = static_cast<int>(tb.FieldByName("NUM_NFCE")->AsInteger());
      tb.Edit();
      if (tb.FieldByName("STA_NFCE")->AsString() != kNFCeDisponivel)
        throw std::runtime_error("NFC-e " + std::to_string(numero) + " não está disponível");
      Reserva(tb, pedido);
    }
    tb.CancelRange();
    if (livre) return;
    numero = PrimeiroLivre(tb, proposto < 1 ? 1 : proposto);
    tb.Append();
    tb.FieldByName("COD_NFCE")->SetAsInteger(codigo);
    tb.FieldByName("NUM_NFCE")->SetAsInteger(numero);
    Reserva(tb, pedido);
  });
  try {
    tb.CancelRange();
  } catch (...) {
  }
  return ok ? numero : 0;
}

bool DevolveNumeroNFCe(bde::TTable& tb, int numero, int pedido, std::string* erro) {
  bool devolvido = false;
  const bool ok = TransacaoCurta(tb, erro, [&] {
    tb.NextNumber("COD_NFCE");  // only for its lock
    tb.Refresh();
    tb.SetIndexFieldNames("NUM_NFCE");
    if (!tb.FindKey({Inteiro(numero)})) return;
    tb.Edit();
    if (tb.FieldByName("STA_NFCE")->AsString() != kNFCeAguardando ||
        tb.FieldByName("PED_NFCE")->AsInteger() != pedido) {
      tb.Cancel();
      return;
    }
    tb.FieldByName("STA_NFCE")->SetAsString(kNFCeDisponivel);
    tb.FieldByName("PED_NFCE")->SetAsInteger(0);
    tb.FieldByName("COS_NFCE")->SetAsInteger(0);
    tb.Post();
    devolvido = true;
  });
  if (!ok) return false;
  if (!devolvido && erro)
    *erro = "NFC-e " + std::to_string(numero) + " não está mais reservada para o pedido " + std::to_string(pedido);
  return devolvido;
}

}  // namespace recording
