/*
 * Applies a recorded sale to the wedding-gift tables, reading each line of the temporary sale
 * table into a Linha. GravaListaNoivos shares the sale's discount and surcharge over the lines
 * through MontaRazao, credits each couple's bonus, adds off-list gifts to the couple's list, and
 * raises the sold quantity of listed ones. GravaEntregasNoivos records gifts delivered at once.
 * Every step runs inside Passo, so a std::exception reaches the top as an ErroPresentes with that
 * step's message. GravaPresentesVenda takes three semaphores, runs both writers in one
 * transaction, undoes everything on failure, and frees the semaphores before showing the message.
 */
#include "pdv/sale/recording/lista_presentes.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "pdv/core/semaforo.h"
#include "pdv/core/tavro_calls.h"
#include "pdv/sale/recording/impostos.h"
#include "pdv/sale/recording/razao_venda.h"
#include "platform/bde/field.h"
#include "platform/bde/session.h"
#include "platform/bde/table.h"
#include "platform/rtl/currency.h"

namespace recording {

namespace {

using rtl::Currency;

// The STA_TMP value that marks a line as cancelled; such lines count for no bonus, list or
// delivery.
constexpr int kCancelada = 6;

// A failure of one step, carrying the step's message.
struct ErroPresentes : std::runtime_error {
  // what() keeps the cause's text; `mensagem` is the step's text shown to the operator.
  ErroPresentes(std::string mensagem, const std::exception& causa)
      : std::runtime_error(causa.what()), mensagem(std::move(mensagem)) {}
  std::string mensagem;
};

template <class F>
void Passo(const char* mensagem, F&& f) {
  try {
    f();
  } catch (const ErroPresentes&) {
    // An ErroPresentes from an inner Passo passes through unchanged, so the innermost step's
    // message is the one reported.
    throw;
  } catch (const std::exception& e) {
    throw ErroPresentes(mensagem, e);
  }
}

bde::Variant Inteiro(int64_t v) { return bde::Variant(v); }

// One line of the temporary sale table, as the gift list reads it.
struct Linha {
  int64_t noivos = 0;
  bool cancelada = false, foraDaLista = false, atualizaQuantidade = false, entregue = false;
  std::string item;
  double quantidade = 0;
  Currency total;
};

std::vector<Linha> Linhas(bde::TTable& tmp) {
  std::vector<Linha> r;
  // Refreshed and scanned from the first row, so each call sees the table as it stands now.
  tmp.Refresh();
  for (tmp.First(); !tmp.Eof(); tmp.Next()) {
    Linha l;
    l.noivos = tmp.FieldByName("NOI_TMP")->AsInteger();
    l.cancelada = tmp.FieldByName("STA_TMP")->AsInteger() == kCancelada;
    l.foraDaLista = tmp.FieldByName("SIN_TMP")->AsString() == "S";
    l.atualizaQuantidade = tmp.FieldByName("ATQ_TMP")->AsString() == "S";
    l.entregue = tmp.FieldByName("ENT_TMP")->AsString() == "S";
    l.item = tmp.FieldByName("ITE_TMP")->AsString();
    // Quantity is rounded with 0 places, so it is a whole number of units.
    l.quantidade = TArredondamento::Arredonda(0, tmp.FieldByName("QTD_TMP")->AsFloat());
    l.total = Currency::FromDouble(tmp.FieldByName("VTO_TMP")->AsFloat());
    r.push_back(l);
  }
  return r;
}

// The couple's list code, 0 when it has none.
int64_t ListaDoCasal(bde::TTable& lnv, int64_t noivos) {
  lnv.SetIndexFieldNames("NOI_LNC");
  // Callers take 0 as "no list".
  return lnv.Locate("NOI_LNC", Inteiro(noivos)) ? lnv.FieldByName("COD_LNC")->AsInteger() : 0;
}

}  // namespace

bool TNoivosTratados::NoivoJaTratado(const std::string& codigo, bool linhaCancelada) {
  // A code already handled answers true. Codes of cancelled lines are not noted, so a later line
  // of the same couple that stands is still handled.
  if (std::find(tratados_.begin(), tratados_.end(), codigo) != tratados_.end()) return true;
  if (!linhaCancelada) tratados_.push_back(codigo);
  return false;
}

void GravaListaNoivos(const TabelasPresentes& t, Currency desconto, Currency acrescimo) {
  std::vector<Linha> linhas = Linhas(*t.TbTmpPdv);
  // What each line charges, with its part of the sale's discount and surcharge.
  std::vector<LinhaRazao> doLivro(linhas.size());
  // Each line enters the ledger with its cancelled flag and its gross total.
  for (size_t i = 0; i < linhas.size(); ++i) doLivro[i] = {0, linhas[i].cancelada, linhas[i].total, {}, {}};
  const RazaoVenda razao = MontaRazao(std::move(doLivro), desconto, acrescimo);
  // From here on each total is the line's net value after its share of the discount and surcharge.
  for (size_t i = 0; i < linhas.size(); ++i) linhas[i].total = razao.Linhas[i].Liquido();
  // The bonus, once per couple, on all its lines that stand.
  Passo("Erro no Calculo do Bônus", [&] {
    // PBO_EMP is a percentage of the net. Example: rate 5 on lines of 100,00 and 50,00 gives 5,00
    // + 2,50 = 7,50.
    const Currency taxa = Currency::FromDouble(t.TbEmp->FieldByName("PBO_EMP")->AsFloat());
    bde::TTable& noi = *t.TbNoivos;
    noi.SetIndexFieldNames("COD_NOI");
    TNoivosTratados tratados;
    for (const Linha& l : linhas) {
      // Lines without a couple, cancelled lines, and lines whose couple is not in TbNoivos are
      // skipped. Locate also leaves `noi` on the couple's row for the Edit below.
      if (l.noivos <= 0 || l.cancelada || !noi.Locate("COD_NOI", Inteiro(l.noivos))) continue;
      if (tratados.NoivoJaTratado(std::to_string(l.noivos), l.cancelada)) continue;
      Currency soma;
      for (const Linha& o : linhas)
        if (o.noivos == l.noivos && !o.cancelada) soma += o.total * taxa / 100;
      // Rounded to cents once, after summing.
      const double bonus = TArredondamento::Arredonda(2, soma).ToDouble();
      noi.Edit();
      noi.FieldByName("BTO_NOI")->SetAsFloat(
          (Currency::FromDouble(noi.FieldByName("BTO_NOI")->AsFloat()) + Currency::FromDouble(bonus)).ToDouble());
      noi.Post();
    }
  });
  bde::TTable& lnv = *t.TbLnv;
  bde::TTable& lnvd = *t.TbLnvD;
  // Gifts outside the couple's list join it.
  for (const Linha& l : linhas) {
    // Only standing off-list lines that have a couple are added.
    if (l.noivos <= 0 || l.cancelada || !l.foraDaLista) continue;
    int64_t lista = 0;
    Passo("Erro ao incluir noivos na tabela de presentes !", [&] {
      lista = ListaDoCasal(lnv, l.noivos);
      // An existing list is reused; otherwise a new one is numbered with NextNumber and tied to
      // the couple.
      if (lista) return;
      lnv.Append();
      lista = lnv.NextNumber("COD_LNC");
      lnv.FieldByName("COD_LNC")->SetAsInteger(lista);
      lnv.FieldByName("NOI_LNC")->SetAsInteger(l.noivos);
      lnv.Post();
    });
    Passo("Erro ao gravar inclusão de presentes não relacionados!", [&] {
      lnvd.Append();
      lnvd.FieldByName("NUM_LNV")->SetAsInteger(lnvd.NextNumber("NUM_LNV"));
      lnvd.FieldByName("CON_LNV")->SetAsInteger(lista);
      lnvd.FieldByName("ITE_LNV")->SetAsString(l.item);
      lnvd.FieldByName("QTV_LNV")->SetAsFloat(l.quantidade);
      // The sold quantity is always recorded. The wanted quantity follows it only when ATQ_TMP is
      // "S", otherwise it is 0.
      lnvd.FieldByName("QTD_LNV")->SetAsFloat(l.atualizaQuantidade ? l.quantidade : 0);
      lnvd.Post();
    });
  }
  // Gifts on the list: the quantity sold grows. A line without a couple, or
  // whose couple has no list, is passed over.
  Passo("Erro ao atualizar saldo das quantidades vendidas!", [&] {
    for (const Linha& l : linhas) {
      if (l.noivos <= 0 || l.cancelada || l.foraDaLista) continue;
      const int64_t lista = ListaDoCasal(lnv, l.noivos);
      if (!lista) continue;
      // The first row of the item on the list, as the screen's check reads it.
      lnvd.SetIndexFieldNames("CON_LNV;ITE_LNV");
      // An item that is not on the couple's list is passed over.
      if (!lnvd.Locate("CON_LNV;ITE_LNV", {Inteiro(lista), bde::Variant(l.item)})) continue;
      lnvd.Edit();
      const double vendida = lnvd.FieldByName("QTV_LNV")->AsFloat() + l.quantidade;
      lnvd.FieldByName("QTV_LNV")->SetAsFloat(vendida);
      // With ATQ_TMP "S" the wanted quantity is kept equal to what was sold.
      if (l.atualizaQuantidade) lnvd.FieldByName("QTD_LNV")->SetAsFloat(vendida);
      lnvd.Post();
    }
  });
}

void GravaEntregasNoivos(const TabelasPresentes& t, rtl::TDateTime hoje) {
  bde::TTable& ent = *t.TbEnt;
  bde::TTable& entd = *t.TbEntD;
  // Lines are read again here, unadjusted; only couple, flags, item and quantity are used.
  for (const Linha& l : Linhas(*t.TbTmpPdv)) {
    if (l.noivos <= 0 || l.cancelada || !l.entregue) continue;
    int64_t entrega = 0;
    Passo("Erro ao incluir noivos para tabela de entrega!", [&] {
      ent.SetIndexFieldNames("NOI_ENT");
      // Each couple has one delivery header, reused by all its delivered items.
      if (ent.Locate("NOI_ENT", Inteiro(l.noivos))) {
        entrega = ent.FieldByName("COD_ENT")->AsInteger();
        return;
      }
      ent.Append();
      entrega = ent.NextNumber("COD_ENT");
      ent.FieldByName("COD_ENT")->SetAsInteger(entrega);
      ent.FieldByName("NOI_ENT")->SetAsInteger(l.noivos);
      ent.Post();
    });
    Passo("Erro ao incluir baixa de entrega!", [&] {
      entd.Append();
      entd.FieldByName("COD_END")->SetAsInteger(entd.NextNumber("COD_END"));
      entd.FieldByName("COC_END")->SetAsInteger(entrega);
      entd.FieldByName("ITE_END")->SetAsString(l.item);
      entd.FieldByName("QTD_END")->SetAsFloat(l.quantidade);
      // Delivery date without its time part.
      entd.FieldByName("DAT_END")->SetAsDateTime(std::floor(hoje));
      entd.Post();
    });
  }
}

bool GravaPresentesVenda(const TabelasPresentes& t, rtl::TDateTime hoje, Currency desconto, Currency acrescimo) {
  // With any table missing, nothing is written and the result is true.
  if (!t.TbTmpPdv || !t.TbEmp || !t.TbNoivos || !t.TbLnv || !t.TbLnvD || !t.TbEnt || !t.TbEntD) return true;
  bool algum = false;
  for (const Linha& l : Linhas(*t.TbTmpPdv)) algum = algum || (l.noivos > 0 && !l.cancelada);
  // Without at least one standing line that has a couple, no semaphore is taken.
  if (!algum) return true;
  const std::vector<std::string> semaforos = {"TbNoivos", "TbLnv", "TbEnt"};
  // When the semaphores are refused, false is returned with nothing written and no message from
  // here.
  if (!core::TravaTabelas(semaforos)) return false;
  // TbNoivos's session is the one begun, committed and rolled back for all five tables.
  bde::TSession& s = t.TbNoivos->Session();
  std::exception_ptr erro;
  std::string mensagem;
  try {
    s.StartTransaction();
    GravaListaNoivos(t, desconto, acrescimo);
    GravaEntregasNoivos(t, hoje);
    s.Commit();
  } catch (const std::exception& e) {
    erro = std::current_exception();
    const auto* passo = dynamic_cast<const ErroPresentes*>(&e);
    // A failure that did not come through Passo falls back to the bonus message.
    mensagem = passo ? passo->mensagem : "Erro no Calculo do Bônus";
    for (bde::TTable* x : {t.TbNoivos, t.TbLnv, t.TbLnvD, t.TbEnt, t.TbEntD}) {
      try {
        // Each table still in insert or edit is cancelled. Errors are swallowed so the rollback
        // below still runs.
        if (x->State() != bde::TDataSetState::dsBrowse) x->Cancel();
      } catch (...) {
      }
    }
    try {
      if (s.InTransaction()) s.Rollback();
      // Refreshed so the tables show the rolled-back data.
      for (bde::TTable* x : {t.TbNoivos, t.TbLnv, t.TbLnvD, t.TbEnt, t.TbEntD}) x->Refresh();
    } catch (...) {
    }
  }
  // Let go before the message: no other station waits on the operator.
  core::DestravaTabelas(semaforos);
  if (!erro) return true;
  // The original exception travels with the step's message.
  core::TrataErro(mensagem, erro);
  return false;
}

}  // namespace recording
