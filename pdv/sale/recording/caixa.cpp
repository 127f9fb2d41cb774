/*
 * Writes cash-register rows: a period row in TbCxp and movement rows in TbLcp for a sale's
 * payments or for entries made by hand. Every write goes through SobSemaforo, which takes the
 * table's semaphore, runs the writes in one transaction, commits, and on failure rolls back,
 * releases the semaphore and only then shows the error. Each row gets its number from the table's
 * allocation lock through NextNumber after Append, and a failed row is cancelled before the error
 * goes up to the transaction.
 */
#include "pdv/sale/recording/caixa.h"

#include <cmath>
#include <exception>
#include <functional>
#include <string>
#include <variant>

#include "interfaces/tavro.h"
#include "pdv/core/semaforo.h"
#include "pdv/core/status.h"
#include "pdv/core/tabempresa.h"
#include "pdv/core/tabpadroes.h"
#include "pdv/core/tavro_calls.h"
#include "platform/bde/field.h"
#include "platform/bde/session.h"
#include "platform/bde/table.h"
#include "platform/rtl/convert.h"
#include "platform/vcl/dialogs.h"

namespace recording {

namespace {

using rtl::Currency;

// Empty text is not digits; only ASCII 0 to 9 count.
bool SoDigitos(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// At most 18 digits always fit in int64_t, so stoll cannot overflow: "12345" gives 12345, while
// "12a", "" or 19 digits give 0.
int64_t NumeroDe(const std::string& texto) { return SoDigitos(texto) && texto.size() <= 18 ? std::stoll(texto) : 0; }

// One numbered row of TbLcp: the number from the allocation lock, the fields
// by `preenche`, posted.
int64_t NovaLinha(bde::TTable& lcp, const std::function<void(bde::TTable&)>& preenche) {
  // The row is appended first so NextNumber numbers it; Cancel drops the half-filled row and the
  // rethrow lets SobSemaforo roll back.
  lcp.Append();
  try {
    const int64_t numero = lcp.NextNumber("ORD_LCP");
    lcp.FieldByName("ORD_LCP")->SetAsInteger(numero);
    preenche(lcp);
    lcp.Post();
    return numero;
  } catch (...) {
    lcp.Cancel();
    throw;
  }
}

// A row of the current sale.
void LinhaVenda(bde::TTable& lcp, const core::TWinPdv& w, int forma, Currency valor, int banco,
                const std::string& numero, rtl::TDateTime vencimento, int64_t historico) {
  NovaLinha(lcp, [&](bde::TTable& t) {
    t.FieldByName("FPG_LCP")->SetAsInteger(forma);
    t.FieldByName("VLR_LCP")->SetAsCurrency(valor);
    t.FieldByName("BCO_LCP")->SetAsInteger(banco);
    t.FieldByName("TIP_LCP")->SetAsInteger(9);
    t.FieldByName("CLI_LCP")->SetAsInteger(w.Venda.Cliente);
    t.FieldByName("CPG_LCP")->SetAsInteger(w.Venda.Condicao);
    t.FieldByName("NOP_LCP")->SetAsInteger(w.NumeroCaixa);
    t.FieldByName("PED_LCP")->SetAsInteger(w.Venda.Pedido);
    t.FieldByName("NCC_LCP")->SetAsString(numero);
    // A zero date means none: VCT_LCP is then left as Append left it.
    if (vencimento != 0) t.FieldByName("VCT_LCP")->SetAsDateTime(vencimento);
    t.FieldByName("NNF_LCP")->SetAsInteger(w.Venda.Documento);
    t.FieldByName("CHI_LCP")->SetAsInteger(historico);
    t.FieldByName("HIS_LCP")->SetAsString("");
    t.FieldByName("D_C_LCP")->SetAsString("C");
  });
}

void EscreveLancamento(bde::TTable& lcp, const core::TWinPdv& w, int tipo, Currency valor) {
  // A plain entry: no bank, number "0", no due date, the sale's history.
  LinhaVenda(lcp, w, tipo, valor, 0, "0", 0, w.Venda.Historico);
}

void EscreveCheques(bde::TTable& lcp, const core::TWinPdv& w, const core::TListaPagamentos<core::TCheque>& l) {
  for (const auto& c : l)
    LinhaVenda(lcp, w, kFormaCheque, c->Valor, c->Banco, std::to_string(c->Numero), c->Vencimento, w.Venda.Historico);
}

void EscreveCartoes(bde::TTable& lcp, const core::TWinPdv& w, const core::TListaPagamentos<core::TCartao>& l) {
  for (const auto& c : l)
    LinhaVenda(lcp, w, kFormaCartao, c->Valor, 0, NumeroCartaoGuardado(c->NumeroCartao), c->Validade,
               NumeroDe(c->CodigoCartao));
}

// Under the table's semaphore, in a transaction: `escreve`, commit (the rows
// are on disk). A failure rolls back, is shown, and gives false.
bool SobSemaforo(bde::TTable& tabela, const char* semaforo, const std::function<void()>& escreve) {
  if (!core::TravaTabelas({semaforo})) return false;
  bde::TSession& s = tabela.Session();
  std::exception_ptr erro;
  try {
    s.StartTransaction();
    escreve();
    s.Commit();
  } catch (const std::exception&) {
    erro = std::current_exception();
    try {
      // The pending row is cancelled and the transaction undone before Refresh reloads what is on
      // disk; cleanup errors are swallowed so the first error is the one reported.
      if (tabela.State() != bde::TDataSetState::dsBrowse) tabela.Cancel();
      if (s.InTransaction()) s.Rollback();
      tabela.Refresh();
    } catch (...) {
    }
  }
  // Let go before the message: no other station waits on the operator.
  core::DestravaTabelas({semaforo});
  if (!erro) return true;
  core::TrataErro("Não foi possível gravar registro!", erro);
  return false;
}

}  // namespace

std::string NumeroCartaoGuardado(const std::string& numero) {
  // Empty or non-digit numbers give "0"; "1234567890123456" gives "3456", while "123" stays "123".
  if (!SoDigitos(numero)) return "0";
  return numero.size() > 4 ? numero.substr(numero.size() - 4) : numero;
}

TabelasCaixa TabelasCaixaDosModulos() {
  // A pointer stays null when its module is not loaded.
  TabelasCaixa t;
  if (core::TabPadroes) t.TbOpr = &core::TabPadroes->TbOpr;
  if (core::TabEmpresa) {
    t.TbCxp = core::TabEmpresa->Tabela("TbCxp");
    t.TbLcp = core::TabEmpresa->Tabela("TbLcp");
  }
  return t;
}

bool GravaCaixa(const TabelasCaixa& t, const core::TWinPdv& w, const DadosCaixa& d, const std::string& flag,
                int& periodo) {
  bde::TTable& cxp = *t.TbCxp;
  int numero = 0;
  const bool ok = SobSemaforo(cxp, "TbCxp", [&] {
    cxp.Append();
    try {
      numero = static_cast<int>(cxp.NextNumber("NOP_CXP"));
      cxp.FieldByName("NOP_CXP")->SetAsInteger(numero);
      // TDateTime counts days with a time fraction: the date keeps the whole days and the time
      // only the fraction, so 45000.75 gives 45000 and 0.75, that is 18:00.
      cxp.FieldByName("DTA_CXP")->SetAsDateTime(std::floor(d.data));
      cxp.FieldByName("TIM_CXP")->SetAsDateTime(d.hora - std::floor(d.hora));
      cxp.FieldByName("MAQ_CXP")->SetAsString(w.Ecf.NumeroSerie);
      cxp.FieldByName("NCU_CXP")->SetAsInteger(d.cupom);
      cxp.FieldByName("VGT_CXP")->SetAsFloat(d.totalGeral);
      cxp.FieldByName("FLG_CXP")->SetAsString(flag);
      cxp.FieldByName("OPE_CXP")->SetAsInteger(d.operador);
      cxp.FieldByName("STA_CXP")->SetAsString("N");
      cxp.Post();
    } catch (...) {
      cxp.Cancel();
      throw;
    }
  });
  // periodo is written only after a commit, so a failure leaves the caller's value.
  if (ok) periodo = numero;
  return ok;
}

void EscreveMovimentoCaixa(bde::TTable& lcp, const core::TWinPdv& w) {
  const core::recVenda& v = w.Venda;
  // Rows come in this order: cash net of change, PIX, cheques, agreement, cards; each form only
  // when its amount is above zero, and cheques and cards only when their list exists.
  if (DinheiroNoCaixa(w) > Currency()) EscreveLancamento(lcp, w, kFormaDinheiro, DinheiroNoCaixa(w));
  if (v.RecebidoPIX > Currency()) EscreveLancamento(lcp, w, kFormaPIX, v.RecebidoPIX);
  if (v.RecebidoCheque > Currency() && w.Cheques) EscreveCheques(lcp, w, *w.Cheques);
  if (v.RecebidoConvenio > Currency()) EscreveLancamento(lcp, w, kFormaConvenio, v.RecebidoConvenio);
  if (v.RecebidoCartao > Currency() && w.Cartoes) EscreveCartoes(lcp, w, *w.Cartoes);
}

bool GravaMovimentoCaixa(const TabelasCaixa& t, const core::TWinPdv& w) {
  core::MostraStatus("Gravando Caixa...");
  const core::recVenda& v = w.Venda;
  bool ok = true;
  // With nothing received there is nothing to write: true, without taking the semaphore.
  if (DinheiroNoCaixa(w) > Currency() || v.RecebidoPIX > Currency() || v.RecebidoCheque > Currency() ||
      v.RecebidoConvenio > Currency() || v.RecebidoCartao > Currency())
    ok = SobSemaforo(*t.TbLcp, "TbLcp", [&] { EscreveMovimentoCaixa(*t.TbLcp, w); });
  core::MostraStatus("");
  return ok;
}

bool GravaLancamentoCaixa(const TabelasCaixa& t, const core::TWinPdv& w, int tipo, Currency valor) {
  return SobSemaforo(*t.TbLcp, "TbLcp", [&] { EscreveLancamento(*t.TbLcp, w, tipo, valor); });
}

bool GravaChequesCaixa(const TabelasCaixa& t, const core::TWinPdv& w,
                       const core::TListaPagamentos<core::TCheque>& cheques) {
  // An empty list writes nothing and takes no semaphore.
  if (cheques.empty()) return true;
  return SobSemaforo(*t.TbLcp, "TbLcp", [&] { EscreveCheques(*t.TbLcp, w, cheques); });
}

bool GravaCartoesCaixa(const TabelasCaixa& t, const core::TWinPdv& w,
                       const core::TListaPagamentos<core::TCartao>& cartoes) {
  if (cartoes.empty()) return true;
  return SobSemaforo(*t.TbLcp, "TbLcp", [&] { EscreveCartoes(*t.TbLcp, w, cartoes); });
}

bool GravaLancamentoAvulso(const TabelasCaixa& t, const core::TWinPdv& w, int tipo, const std::string& historico,
                           const std::string& dc, Currency valor, int64_t* numero) {
  bde::TTable& lcp = *t.TbLcp;
  return SobSemaforo(lcp, "TbLcp", [&] {
    const int64_t n = NovaLinha(lcp, [&](bde::TTable& r) {
      r.FieldByName("FPG_LCP")->SetAsInteger(1);
      r.FieldByName("VLR_LCP")->SetAsCurrency(valor);
      r.FieldByName("BCO_LCP")->SetAsInteger(0);
      r.FieldByName("TIP_LCP")->SetAsInteger(tipo);
      r.FieldByName("CLI_LCP")->SetAsInteger(0);
      r.FieldByName("CPG_LCP")->SetAsInteger(0);
      r.FieldByName("NOP_LCP")->SetAsInteger(w.NumeroCaixa);
      r.FieldByName("PED_LCP")->SetAsInteger(0);
      r.FieldByName("NCC_LCP")->SetAsString("0");
      r.FieldByName("NNF_LCP")->SetAsInteger(0);
      r.FieldByName("CHI_LCP")->SetAsInteger(0);
      r.FieldByName("HIS_LCP")->SetAsString(historico);
      r.FieldByName("D_C_LCP")->SetAsString(dc);
    });
    // numero is set once the row is posted, before the commit; it names the row
    // ApagaLancamentoAvulso later looks for.
    if (numero) *numero = n;
  });
}

bool ApagaLancamentoAvulso(const TabelasCaixa& t, const LancamentoAvulso& l) {
  bde::TTable& lcp = *t.TbLcp;
  return SobSemaforo(lcp, "TbLcp", [&] {
    lcp.Refresh();
    // A number no longer in the table deletes nothing, and the call still commits and returns
    // true.
    if (!lcp.Locate("ORD_LCP", bde::Variant(l.numero))) return;
    // The number of a row taken back is given to the next row written.
    const auto campo = [&](const char* nome) { return lcp.FieldByName(nome); };
    // The history as the column keeps it: a long one was cut when written.
    const bde::Variant historico = campo("HIS_LCP")->Convert(bde::Variant(l.historico));
    const std::string* guardado = std::get_if<std::string>(&historico);
    // Every kept field must still match, so a row written later under a freed number is not
    // deleted in its place.
    if (campo("TIP_LCP")->AsInteger() == l.tipo && campo("HIS_LCP")->AsString() == (guardado ? *guardado : "") &&
        campo("D_C_LCP")->AsString() == l.dc && campo("VLR_LCP")->AsCurrency() == l.valor &&
        campo("NOP_LCP")->AsInteger() == l.periodo)
      lcp.Delete();
  });
}

Currency DinheiroNoCaixa(const core::TWinPdv& w) {
  // Received 50,00 with 12,30 change leaves 37,70 in the till; change above what was received
  // counts as 0.
  const Currency d = w.Venda.RecebidoDinheiro - w.Venda.Troco;
  return d > Currency() ? d : Currency();
}

}  // namespace recording
