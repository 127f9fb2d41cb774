// The sale's coupon model on the simulated printers of every family VOZ
// sells on, both paths.
#include "pdv/fiscal/cupom.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "pdv/core/parametros.h"
#include "pdv/core/programa.h"
#include "pdv/core/winpdv.h"
#include "pdv/fiscal/ecf.h"
#include "pdv/fiscal/tests/ecf_simulada.h"
#include "platform/ecf/sim/sim_test_api.h"
#include "platform/rtl/currency.h"
#include "platform/rtl/tests/temp_dir.h"
#include "platform/vcl/testing/scripted_dialogs.h"

namespace {

using fiscal::TCupomFiscal;
using rtl::Currency;
using vcl::testing::ScriptedDialogs;
using Estado = TCupomFiscal::Estado;

struct OperadorTeste : fiscal::Operador {
  std::deque<bool> respostas;
  std::vector<std::string> perguntas, avisos;
  bool Pergunta(const std::string& texto, bool) override {
    perguntas.push_back(texto);
    if (respostas.empty()) return ADD_FAILURE() << "unexpected question: " << texto, false;
    const bool r = respostas.front();
    respostas.pop_front();
    return r;
  }
  void Avisa(const std::string& texto) override { avisos.push_back(texto); }
};

// The printer's own error boxes of a fault, each answered OK and kept.
class ErrosAceitos : public vcl::DialogService {
 public:
  ErrosAceitos() : anterior_(vcl::setDialogs(this)) {}
  ~ErrosAceitos() override { vcl::setDialogs(anterior_); }
  vcl::ModalResult show(const vcl::DialogCall& call) override {
    textos.push_back(call.text);
    return vcl::ModalResult::OK;
  }
  std::vector<std::string> textos;

 private:
  vcl::DialogService* anterior_;
};

// The printer in force, with a step of the test run right after a call.
class ImpressoraComPasso : public venda::ImpressoraRepassada {
 public:
  explicit ImpressoraComPasso(venda::ImpressoraFiscal& alvo) : alvo_(alvo) {}
  std::function<void()> antesDaAbertura, depoisDaAbertura, antesDoItem, depoisDoItem;
  bool AbreCupomECF() override {
    if (antesDaAbertura) std::exchange(antesDaAbertura, nullptr)();
    const bool r = Alvo().AbreCupomECF();
    if (depoisDaAbertura) std::exchange(depoisDaAbertura, nullptr)();
    return r;
  }
  bool VendeItemECF(const venda::ItemFiscal& item) override {
    if (antesDoItem) std::exchange(antesDoItem, nullptr)();
    const bool r = Alvo().VendeItemECF(item);
    if (depoisDoItem) std::exchange(depoisDoItem, nullptr)();
    return r;
  }

 protected:
  venda::ImpressoraFiscal& Alvo() const override { return alvo_; }

 private:
  venda::ImpressoraFiscal& alvo_;
};

// A family as VOZ.INI names it (tiNenhuma: the direct path, Termica "SIM"),
// the simulated printer behind it, and whether the library reads its coupon
// number (without it no coupon can be the sale's).
struct Familia {
  core::TTipoImpressora modelo;
  const char* simulador;
  bool numera = true;
  // Its number reading names the next coupon while none is open: the
  // number of a coupon aborted unread is not known.
  bool numeraProximo = false;
  // The library reads the open coupon's item count.
  bool contaItens = false;
};
constexpr Familia kFamilias[] = {
    {core::tiNCR_II, "ECFDLL32"},
    {core::tiBematech_II, "MP20FI32", true, false, true},
    {core::tiSweda, "SERSWEDA"},
    {core::tiSchalter_30, "DLL32PHI", true, true},
    {core::tiElgin, "ECF32M", false},
    {core::tiYanco, "Y8000"},
    {core::tiCorisco, "ECFCOM32", false},
    {core::tiUrano, "DLLLOG32"},
    {core::tiSigtron, "FS345_32", false},
    {core::tiZanthus_IZ_10, "ZAPIF"},
    {core::tiNenhuma, "BEMAFI32", true, false, true},
};
constexpr const char* kSemNumero = "Não foi possível ler o número do cupom fiscal na impressora.";

const venda::ItemFiscal kItens[] = {{"000001", "ARROZ", "17,00", "UN", 1, 10, 10, 0},
                                    {"000002", "FEIJAO", "17,00", "UN", 2, 4.5, 9, 0}};

class CupomFiscal : public fiscal_test::EcfSimulada {
 protected:
  // The family's printer, fresh, its day started today, no coupon noted.
  void Liga(const Familia& f) {
    EcfSimulada::Liga(f.modelo, f.simulador);
    ecfsim::test::PreloadRates(f.simulador, {{'T', 1700}});
    ScriptedDialogs dlg;
    ASSERT_TRUE(ecf_.InicializaECF(true)) << ::testing::PrintToString(dlg.texts());
    TCupomFiscal::Anota("", 0, 0);
  }
  // Each family in turn (those that number their coupons when `numerados`),
  // fresh, with a model over it and its error boxes answered.
  void Abertura(bool desliga);
  void ParaCadaFamilia(bool numerados, const std::function<void(const Familia&, TCupomFiscal&, ErrosAceitos&)>& caso) {
    for (const Familia& f : kFamilias) {
      if (numerados && !f.numera) continue;
      SCOPED_TRACE(f.simulador);
      Liga(f);
      op_ = {};
      cancelados_.clear();
      ErrosAceitos dlg;
      TCupomFiscal c = Modelo();
      caso(f, c, dlg);
    }
  }
  // A model over the printer with the "C" headers it asks for kept.
  TCupomFiscal Modelo() {
    TCupomFiscal c(impressora_, op_);
    c.GravaCancelado = [this](int cupom, double total) {
      cancelados_.push_back({cupom, total});
      return true;
    };
    return c;
  }
  // The sale of both items, paid in cash and closed; the printer's coupon
  // is then the sale's, item for item and paid in full.
  void CompletaVenda(TCupomFiscal& c, const Familia& f, int itensAntes = 0) {
    int numero = 0;
    for (const venda::ItemFiscal& i : kItens) {
      ASSERT_TRUE(c.VendeItem(i, numero)) << ::testing::PrintToString(op_.avisos);
      EXPECT_EQ(numero, ++itensAntes);
    }
    TCupomFiscal::Fechamento pago;
    pago.Total = Currency::FromInt(19);
    pago.Pagos[0] = Currency::FromInt(20);
    ASSERT_TRUE(c.Paga(pago)) << ::testing::PrintToString(op_.avisos);
    EXPECT_EQ(c.Situacao(), Estado::Pagando);
    EXPECT_EQ(TCupomFiscal::EstadoAnotado(), "A");
    const int numeroCupom = c.Numero();
    ASSERT_TRUE(c.Fecha());
    c.Termina();
    EXPECT_EQ(c.Situacao(), Estado::Nenhum);
    EXPECT_EQ(TCupomFiscal::EstadoAnotado(), "");
    const ecfsim::State s = ecfsim::test::ReadState(f.simulador);
    EXPECT_EQ(s.doc, ecfsim::Doc::None);
    EXPECT_EQ(s.last_coupon.coo, numeroCupom);
    EXPECT_TRUE(s.last_coupon.closed);
    EXPECT_EQ(s.last_coupon.Net(), 1900);
    EXPECT_EQ(s.last_coupon.Paid(), 2000);
  }

  // The sale's total paid in cash, exactly.
  static TCupomFiscal::Fechamento EmDinheiro(int total) {
    TCupomFiscal::Fechamento f;
    f.Total = f.Pagos[0] = Currency::FromInt(total);
    return f;
  }

  ImpressoraComPasso impressora_{ecf_};
  OperadorTeste op_;
  std::vector<std::pair<int, double>> cancelados_;
};

// A whole sale: the "A" note names the coupon the printer holds open, the
// items take the printer's numbers, and the closed coupon is the sale's.
TEST_F(CupomFiscal, AWholeSaleOnEveryFamily) {
  ParaCadaFamilia(false, [&](const Familia& f, TCupomFiscal& c, ErrosAceitos& dlg) {
    if (!f.numera) {
      // A coupon that could never be recorded is not opened (unnumbered, no
      // header could name it); where the library prints no coupon, the
      // operator is told that.
      EXPECT_FALSE(c.Abre({}));
      const std::string semCupom = ecf_.SemCupomFiscal();
      EXPECT_EQ(op_.avisos, std::vector<std::string>{semCupom.empty() ? kSemNumero : semCupom});
      EXPECT_EQ(semCupom.empty(), f.modelo == core::tiElgin);
      EXPECT_EQ(ecfsim::test::ReadState(f.simulador).doc, ecfsim::Doc::None);
      EXPECT_EQ(c.Situacao(), Estado::Nenhum);
      EXPECT_EQ(TCupomFiscal::EstadoAnotado(), "");
      return;
    }
    ASSERT_TRUE(c.Abre({})) << ::testing::PrintToString(dlg.textos) << ::testing::PrintToString(op_.avisos);
    EXPECT_EQ(c.Situacao(), Estado::Aberto);
    const ecfsim::State s = ecfsim::test::ReadState(f.simulador);
    EXPECT_EQ(s.doc, ecfsim::Doc::Coupon);
    EXPECT_EQ(c.Numero(), s.coupon.coo);
    EXPECT_EQ(TCupomFiscal::EstadoAnotado(), "A");
    EXPECT_EQ(TCupomFiscal::NumeroAnotado(), s.coupon.coo);
    CompletaVenda(c, f);
    EXPECT_TRUE(cancelados_.empty());
    EXPECT_TRUE(dlg.textos.empty()) << ::testing::PrintToString(dlg.textos);
  });
}

// An opening carried out whose answer was lost: the printer is asked, and the
// coupon open under the noted counter plus one is the sale's; none is left
// open unknown, and the sale is completed on it. With the printer off from
// then on, the opening stays unknown under its "P" note until it answers.
TEST_F(CupomFiscal, AnOpeningWhoseAnswerWasLostIsTakenFromThePrinter) { Abertura(false); }

TEST_F(CupomFiscal, AnOpeningLostAsThePrinterWentOffIsSettledWhenItAnswers) { Abertura(true); }

void CupomFiscal::Abertura(bool desliga) {
  ParaCadaFamilia(false, [&](const Familia& f, TCupomFiscal& c, ErrosAceitos& dlg) {
    impressora_.antesDaAbertura = [&] { ecfsim::test::LoseAnswers(f.simulador, 1); };
    if (desliga) impressora_.depoisDaAbertura = [&] { ecfsim::test::SetOffline(f.simulador, true); };
    const int contador = ecfsim::test::ReadState(f.simulador).coo;
    bool aberto = c.Abre({});
    if (desliga) {
      EXPECT_FALSE(aberto);
      if (f.numera) {
        EXPECT_EQ(c.Situacao(), Estado::Abrindo);
        EXPECT_EQ(TCupomFiscal::EstadoAnotado(), "P");
      }
      ecfsim::test::SetOffline(f.simulador, false);
      aberto = c.Abre({});
    }
    const ecfsim::State s = ecfsim::test::ReadState(f.simulador);
    if (!f.numera) {
      // No coupon can be the sale's: none is left open.
      EXPECT_FALSE(aberto);
      EXPECT_EQ(s.doc, ecfsim::Doc::None);
      return;
    }
    if (aberto) {
      // Taken as the sale's, or aborted (with its header) and a new one
      // opened: the sale's coupon is the one open.
      EXPECT_EQ(c.Situacao(), Estado::Aberto);
      EXPECT_EQ(s.doc, ecfsim::Doc::Coupon);
      EXPECT_EQ(s.coupon.coo, c.Numero());
      if (c.Numero() != contador + 1) {
        EXPECT_TRUE(s.last_coupon.cancelled);
        EXPECT_EQ(s.last_coupon.coo, contador + 1);
      }
    } else {
      // Not taken: aborted, and a new one opens.
      EXPECT_EQ(s.doc, ecfsim::Doc::None);
      EXPECT_TRUE(s.last_coupon.cancelled);
      if (!c.Abre({})) {
        ADD_FAILURE() << ::testing::PrintToString(dlg.textos);
        return;
      }
    }
    // An aborted coupon's header names it.
    if (!f.numeraProximo && s.last_coupon.cancelled) {
      EXPECT_EQ(cancelados_, (std::vector<std::pair<int, double>>{{s.last_coupon.coo, 0}}));
    }
    CompletaVenda(c, f);
  });
}

// The printer off for a moment while an item was sent, its answer lost: the
// coupon is uncertain only until the printer answers again. A family that
// reads its item count then lets the sale go on (the item it took while the
// sale refused it is cancelled on it); one that cannot read it keeps
// refusing, and the sale can still be abandoned.
TEST_F(CupomFiscal, AnItemSentWhileThePrinterWentOffIsJudgedWhenItAnswersAgain) {
  ParaCadaFamilia(true, [&](const Familia& f, TCupomFiscal& c, ErrosAceitos&) {
    ASSERT_TRUE(c.Abre({}));
    int numero = 0;
    ASSERT_TRUE(c.VendeItem(kItens[0], numero));
    impressora_.antesDoItem = [&] { ecfsim::test::LoseAnswers(f.simulador, 1); };
    impressora_.depoisDoItem = [&] { ecfsim::test::SetOffline(f.simulador, true); };
    if (c.VendeItem(kItens[1], numero)) {
      // The family's library answered after all: nothing uncertain.
      ecfsim::test::SetOffline(f.simulador, false);
      EXPECT_EQ(c.Situacao(), Estado::Aberto);
      return;
    }
    EXPECT_EQ(c.Situacao(), Estado::Incerto);
    // Still off: refused, nothing sent.
    const size_t registrados = ecfsim::test::ReadState(f.simulador).coupon.items.size();
    EXPECT_FALSE(c.VendeItem(kItens[1], numero));
    ecfsim::test::SetOffline(f.simulador, false);
    EXPECT_EQ(ecfsim::test::ReadState(f.simulador).coupon.items.size(), registrados);
    if (!f.contaItens) {
      EXPECT_FALSE(c.VendeItem(kItens[1], numero));
      op_.respostas = {true};                 // asked where the family does not tell
      w_.Ecf.Ativa = w_.Venda.Aberta = true;  // the abandon of an open sale
      EXPECT_TRUE(c.Cancela(19));
      w_.Ecf.Ativa = w_.Venda.Aberta = false;
      op_.respostas.clear();
      EXPECT_EQ(ecfsim::test::ReadState(f.simulador).doc, ecfsim::Doc::None);
      return;
    }
    ASSERT_TRUE(c.VendeItem(kItens[1], numero)) << ::testing::PrintToString(op_.avisos);
    EXPECT_EQ(numero, 3);
    ASSERT_TRUE(c.Paga(EmDinheiro(19))) << ::testing::PrintToString(op_.avisos);
    ASSERT_TRUE(c.Fecha());
    const ecfsim::State s = ecfsim::test::ReadState(f.simulador);
    EXPECT_TRUE(s.last_coupon.closed);
    EXPECT_EQ(s.last_coupon.Net(), 1900);
    EXPECT_EQ(s.last_coupon.items.size(), 3u);
  });
}

// The close keeps the coupon the sale's until the sale stands: its number
// names it in the order's header. The note goes with a close the printer
// took, and stays "F" with one it refused, sent again before the next
// coupon. A recalled order's coupon closed before a restart is taken back
// the same way.
TEST_F(CupomFiscal, AClosedCouponIsTheSalesUntilTheSaleStands) {
  struct Caso {
    const char* nome;
    bool recusa, retomado;
  };
  constexpr Caso kCasos[] = {{"closed", false, false},
                             {"close refused", true, false},
                             {"closed before a restart", false, true},
                             {"close owed before a restart", true, true}};
  for (const Caso& k : kCasos) {
    SCOPED_TRACE(k.nome);
    ParaCadaFamilia(true, [&](const Familia& f, TCupomFiscal& venda, ErrosAceitos& dlg) {
      ASSERT_TRUE(venda.Abre({})) << ::testing::PrintToString(dlg.textos);
      int numero = 0;
      for (const venda::ItemFiscal& i : kItens) ASSERT_TRUE(venda.VendeItem(i, numero));
      ASSERT_TRUE(venda.Paga(EmDinheiro(19))) << ::testing::PrintToString(op_.avisos);
      const int coo = venda.Numero();
      if (k.recusa) ecfsim::test::SetPaper(f.simulador, ecfsim::Paper::Out);
      EXPECT_EQ(venda.Fecha(), !k.recusa);
      if (k.recusa) ecfsim::test::SetPaper(f.simulador, ecfsim::Paper::Ok);
      const Estado fechado = k.recusa ? Estado::Fechando : Estado::Fechado;
      TCupomFiscal retomado = Modelo();
      if (k.retomado) retomado.Retoma(coo, !k.recusa);
      TCupomFiscal& c = k.retomado ? retomado : venda;
      EXPECT_EQ(c.Situacao(), fechado);
      EXPECT_EQ(c.Numero(), coo);
      EXPECT_TRUE(c.Aberto());
      EXPECT_EQ(TCupomFiscal::EstadoAnotado(), "F");
      EXPECT_EQ(TCupomFiscal::NumeroAnotado(), coo);
      c.Termina();
      EXPECT_EQ(c.Situacao(), Estado::Nenhum);
      EXPECT_EQ(c.Numero(), 0);
      EXPECT_EQ(TCupomFiscal::EstadoAnotado(), k.recusa ? "F" : "");
      // The next coupon's opening sends a close still owed first.
      ASSERT_TRUE(c.Abre({})) << ::testing::PrintToString(dlg.textos) << ::testing::PrintToString(op_.avisos);
      const ecfsim::State s = ecfsim::test::ReadState(f.simulador);
      EXPECT_EQ(s.last_coupon.coo, coo);
      EXPECT_TRUE(s.last_coupon.closed);
      EXPECT_EQ(c.Numero(), s.coupon.coo);
    });
  }
}

// An abandoned coupon whose "C" header could not be written keeps its note
// "A": the header is owed, with the abandoned sale, and written before the
// next opening while the note names it; no coupon opens until it is. Settled
// meanwhile (the note gone), nothing is owed.
TEST_F(CupomFiscal, AHeaderThatCouldNotBeWrittenIsOwedBeforeTheNextOpening) {
  struct Caso {
    const char* nome;
    bool gravaDepois, notaAcertada;
  };
  constexpr Caso kCasos[] = {{"written at the next opening", true, false},
                             {"still not written", false, false},
                             {"settled meanwhile", false, true}};
  for (const Caso& k : kCasos) {
    SCOPED_TRACE(k.nome);
    ParaCadaFamilia(true, [&](const Familia& f, TCupomFiscal& c, ErrosAceitos& dlg) {
      bool grava = false;
      std::vector<std::pair<int, int>> tentativas;  // coupon, the sale's customer
      c.GravaCancelado = [&](int cupom, double) {
        tentativas.push_back({cupom, w_.Venda.Cliente});
        return grava;
      };
      w_.Venda.Cliente = 7;
      ASSERT_TRUE(c.Abre({})) << ::testing::PrintToString(dlg.textos);
      int numero = 0;
      ASSERT_TRUE(c.VendeItem(kItens[0], numero));
      const int coo = c.Numero();
      op_.respostas = {true, true};           // asked where the family does not tell
      w_.Ecf.Ativa = w_.Venda.Aberta = true;  // the abandon of an open sale
      EXPECT_TRUE(c.Cancela(10));
      w_.Ecf.Ativa = w_.Venda.Aberta = false;
      op_.respostas.clear();
      const ecfsim::State cancelado = ecfsim::test::ReadState(f.simulador);
      EXPECT_EQ(cancelado.doc, ecfsim::Doc::None);
      EXPECT_EQ(TCupomFiscal::EstadoAnotado(), "A");
      EXPECT_EQ(TCupomFiscal::NumeroAnotado(), coo);
      if (k.notaAcertada) TCupomFiscal::Anota("", 0, 0);
      // The next sale, another customer on the screen.
      w_.Venda.Cliente = 9;
      grava = k.gravaDepois;
      const bool aberto = c.Abre({});
      EXPECT_EQ(w_.Venda.Cliente, 9);
      const std::vector<std::pair<int, int>> esperadas = k.notaAcertada
                                                             ? std::vector<std::pair<int, int>>{{coo, 7}}
                                                             : std::vector<std::pair<int, int>>{{coo, 7}, {coo, 7}};
      EXPECT_EQ(tentativas, esperadas);
      const ecfsim::State s = ecfsim::test::ReadState(f.simulador);
      if (!k.gravaDepois && !k.notaAcertada) {
        EXPECT_FALSE(aberto);
        EXPECT_EQ(s.doc, ecfsim::Doc::None);
        EXPECT_EQ(s.coo, cancelado.coo);
        EXPECT_EQ(TCupomFiscal::EstadoAnotado(), "A");
        return;
      }
      ASSERT_TRUE(aberto) << ::testing::PrintToString(op_.avisos);
      EXPECT_EQ(s.doc, ecfsim::Doc::Coupon);
      EXPECT_EQ(c.Numero(), s.coupon.coo);
      EXPECT_EQ(TCupomFiscal::NumeroAnotado(), s.coupon.coo);
    });
  }
}

// The settlement at the start, on the families that read their open coupon:
// a coupon the printer holds open is closed when an order owns it or its
// close was asked (a recalled order's is the restored sale's again), and
// aborted with its "C" header otherwise; the noted coupon the printer no
// longer holds ends its sale when an order owns it, and gets its header
// when none does. The note goes once all is settled.
TEST_F(CupomFiscal, TheSettlementAtTheStartDecidesByThePrinterAndTheOrders) {
  struct Caso {
    const char* nome;
    std::string nota;  // the note the stop left: "A" open, "F" its close asked
    bool fechaAntes;   // the printer closed it before the stop
    bool dono;         // an order of this station names it
    bool pedidoSalvo;  // a recalled order's sale is saved
    Estado depois;     // the model's coupon after the settlement
    bool concluida;    // its sale ended before the stop
    bool cancelado;    // aborted on the printer
    int cabecalhos;    // "C" headers written
    bool aviso;        // the operator told the sale was not recorded
  };
  const Caso kCasos[] = {
      {"open, no order", "A", false, false, false, Estado::Nenhum, false, true, 1, true},
      {"open, its order recorded", "A", false, true, false, Estado::Nenhum, true, false, 0, false},
      {"close asked, a recalled order saved", "F", false, false, true, Estado::Fechado, false, false, 0, false},
      {"close asked, its order recorded", "F", false, true, false, Estado::Nenhum, true, false, 0, false},
      {"closed, its order recorded", "A", true, true, false, Estado::Nenhum, true, false, 0, false},
      {"closed, a recalled order saved", "F", true, false, true, Estado::Fechado, false, false, 0, false},
      {"cancelled before its header", "A", true, false, false, Estado::Nenhum, false, false, 1, false},
  };
  for (const Caso& k : kCasos) {
    SCOPED_TRACE(k.nome);
    ParaCadaFamilia(true, [&](const Familia& f, TCupomFiscal& venda, ErrosAceitos& dlg) {
      if (!f.contaItens) return;
      ASSERT_TRUE(venda.Abre({})) << ::testing::PrintToString(dlg.textos);
      int numero = 0;
      for (const venda::ItemFiscal& i : kItens) ASSERT_TRUE(venda.VendeItem(i, numero));
      const int coo = venda.Numero();
      // Abandoned before the stop (its header lost with it) when no order
      // owns it and its close was never asked; paid when recorded or its
      // close asked, and closed when the printer closed it.
      if (k.fechaAntes && k.nota == "A" && !k.dono) {
        w_.Ecf.Ativa = w_.Venda.Aberta = true;  // the abandon of an open sale
        ASSERT_TRUE(venda.Cancela(19));
        w_.Ecf.Ativa = w_.Venda.Aberta = false;
        cancelados_.clear();
      } else if (k.nota == "F" || k.fechaAntes || k.dono) {
        ASSERT_TRUE(venda.Paga(EmDinheiro(19))) << ::testing::PrintToString(op_.avisos);
        if (k.fechaAntes) {
          ASSERT_TRUE(venda.Fecha());
        }
      }
      TCupomFiscal::Anota(k.nota, coo, coo - 1);
      // The restart: a model of its own, the orders as the case says.
      TCupomFiscal c = Modelo();
      std::vector<int> donos, concluidos;
      TCupomFiscal::Pedidos p;
      p.Dono = [&](int cupom) {
        donos.push_back(cupom);
        TCupomFiscal::DonoCupom d;
        d.achou = k.dono && cupom == coo;
        d.status = d.achou ? "L" : "";
        return d;
      };
      p.Conclui = [&](const TCupomFiscal::DonoCupom&) { concluidos.push_back(1); };
      p.TotalVenda = [] { return 19.0; };
      p.PedidoRecuperadoSalvo = [&] { return k.pedidoSalvo; };
      c.AcertaAnotado(p);
      const ecfsim::State s = ecfsim::test::ReadState(f.simulador);
      EXPECT_EQ(s.doc, ecfsim::Doc::None);
      EXPECT_EQ(c.Situacao(), k.depois);
      EXPECT_EQ(c.Fechou(), k.depois == Estado::Fechado);
      if (k.depois == Estado::Fechado) {
        EXPECT_EQ(c.Numero(), coo);
      }
      EXPECT_EQ(c.VendaConcluida(), k.concluida);
      if (!k.fechaAntes || k.dono) {
        EXPECT_EQ(s.last_coupon.coo, coo);
        EXPECT_EQ(s.last_coupon.cancelled, k.cancelado);
        EXPECT_EQ(s.last_coupon.closed, !k.cancelado);
      }
      EXPECT_EQ(static_cast<int>(cancelados_.size()), k.cabecalhos);
      if (k.cabecalhos > 0) {
        EXPECT_EQ(cancelados_[0].first, coo);
      }
      EXPECT_EQ(op_.avisos, k.aviso ? std::vector<std::string>{"A venda interrompida não foi gravada e seu cupom "
                                                               "fiscal foi cancelado."}
                                    : std::vector<std::string>{});
      EXPECT_EQ(TCupomFiscal::EstadoAnotado(), "");
      // The sale it ended, or let go, is forgotten with the coupon.
      c.Termina();
      EXPECT_FALSE(c.VendaConcluida());
    });
  }
}

}  // namespace
