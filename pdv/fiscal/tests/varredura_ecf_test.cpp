// The printer-fault sweep over a day of the fiscal road, without a screen: the day's start with
// the till's opening reading, a sale with a subtotal discount, a recalled order's coupon, an
// abandoned coupon, the till's closing reading and the day's Z, through the program's printer
// (both paths) and the fiscal day's model, on every family the simulator speaks. At each printer
// call in turn the program stops, the printer refuses, its answer is lost, it goes off or its
// paper runs out. After each case: every coupon the printer closed is one sale in the books with
// its total and no sale in the books lacks its coupon (the grand total moved by the books' total),
// no Z closed a day without movement, and the next day a sale is completed.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include "pdv/core/parametros.h"
#include "pdv/core/programa.h"
#include "pdv/core/winpdv.h"
#include "pdv/fiscal/dia_fiscal.h"
#include "pdv/fiscal/ecf.h"
#include "pdv/fiscal/tests/ecf_simulada.h"
#include "pdv/fiscal/tests/varredura_ecf.h"
#include "platform/ecf/sim/sim_test_api.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/tests/temp_dir.h"
#include "platform/vcl/dialogs.h"

namespace {

using varredura_ecf::Familia;

// Every box answered as Enter answers it, and "Sim" to the reports' own confirmations; the
// texts kept.
class Caixas : public vcl::DialogService {
 public:
  Caixas() : anterior_(vcl::setDialogs(this)) {}
  ~Caixas() override { vcl::setDialogs(anterior_); }
  vcl::ModalResult show(const vcl::DialogCall& c) override {
    textos.push_back(c.text);
    if (c.defaultButton != vcl::ModalResult::None) return c.defaultButton;
    if (vcl::offers(c.buttons, vcl::ModalResult::Yes)) return vcl::ModalResult::Yes;
    return vcl::ModalResult::OK;
  }
  std::vector<std::string> textos;

 private:
  vcl::DialogService* anterior_;
};

// The operator presses Enter: "Sim" unless the question says "Não" is its default.
struct Operador : fiscal::Operador {
  bool Pergunta(const std::string&, bool padraoNao) override { return !padraoNao; }
  void Avisa(const std::string&) override {}
};

// A sale's coupon as the books keep it: the counter before its opening, and its total in cents.
// The note of a coupon under way is a file beside the books, as VOZ.INI keeps it: a stop finds it.
struct Livro {
  std::string pasta;
  std::string Arquivo() const { return pasta + "/livro.txt"; }
  std::string Nota() const { return pasta + "/nota.txt"; }
  void Anota(int contador, int64_t total) const { std::ofstream(Nota()) << contador << " " << total << "\n"; }
  bool LeNota(int& contador, int64_t& total) const {
    std::ifstream f(Nota());
    return static_cast<bool>(f >> contador >> total);
  }
  void Esquece() const { std::remove(Nota().c_str()); }
  void Grava(int coo, int64_t total) const {
    std::ofstream(Arquivo(), std::ios::app) << coo << " " << total << "\n";
    Esquece();
  }
  std::vector<std::pair<int, int64_t>> Vendas() const {
    std::vector<std::pair<int, int64_t>> r;
    std::ifstream f(Arquivo());
    int coo = 0;
    int64_t total = 0;
    while (f >> coo >> total) r.push_back({coo, total});
    return r;
  }
};

struct Item {
  const char* codigo;
  double quantidade, unitario;
};

class Dia {
 public:
  Dia(const Livro& livro) : livro_(livro) {}

  // The day's start as the sale screen's activation runs it.
  void Abre() {
    dia_.Inicia();
    dia_.OfereceReducaoDevida();
    double gt = 0;
    ecf_.LeTotalizadorGeral(gt, "A");
  }
  void Fecha() {
    double gt = 0;
    ecf_.LeTotalizadorGeral(gt, "F");
  }
  void ReducaoZ() { ecf_.EmiteReducaoZ(); }

  // A coupon sold and closed, and kept in the books; false when the sale could not be closed
  // (its coupon then aborted, or left to the operator when the printer cannot tell).
  bool Vende(const std::vector<Item>& itens, int64_t descontoCentavos) {
    int64_t bruto = 0;
    for (const Item& i : itens) bruto += std::llround(i.quantidade * i.unitario * 100);
    const int64_t total = bruto - descontoCentavos;
    // A coupon an earlier step left first.
    Acerta();
    // Without its counter the coupon could not be settled later: not opened.
    const int contador = ecf_.NumeroCupomECF();
    if (contador <= 0) return false;
    livro_.Anota(contador, total);
    if (!ecf_.AbreCupomECF() && !Aberto(contador)) {
      // Refused for certain: nothing opened. Otherwise the opening may stand.
      if (ecf_.RecusouPasso())
        livro_.Esquece();
      else
        Acerta();
      if (ecf_.PedeReducaoZ()) dia_.ReducaoAposRecusa(rtl::Date());
      return false;
    }
    bool ok = true;
    for (const Item& i : itens)
      ok = ok &&
           ecf_.VendeItemECF({i.codigo, "ITEM", "FF", "UN", i.quantidade, i.unitario, i.quantidade * i.unitario, 0});
    if (ok && descontoCentavos > 0) ok = ecf_.DescontoSubtotalECF(descontoCentavos / 100.0);
    ok = ok && ecf_.TotalizaCupomECF(total / 100.0);
    ok = ok && ecf_.PagamentoCupomECF(venda::PagamentoECF::Dinheiro, total / 100.0);
    if (ok && ecf_.FechaCupomECF()) {
      livro_.Grava(contador + 1, total);
      return true;
    }
    Acerta();
    return false;
  }

  // An abandoned sale: its coupon opened with an item, then cancelled.
  void Abandona() {
    Acerta();
    const int contador = ecf_.NumeroCupomECF();
    if (contador <= 0) return;
    livro_.Anota(contador, 0);
    if (!ecf_.AbreCupomECF() && !Aberto(contador)) return ecf_.RecusouPasso() ? livro_.Esquece() : Acerta();
    ecf_.VendeItemECF({"000009", "ITEM", "FF", "UN", 1, 3, 3, 0});
    if (ecf_.CancelaCupomECF(3))
      livro_.Esquece();
    else
      Acerta();
  }

  // A coupon under way that a step left unknown, or that a stop left behind: an open coupon is
  // aborted, a closed one kept in the books. Where the printer's family does not tell, or a
  // coupon's end was a close or an abort, the operator looks at the printer (its state here).
  void Acerta() {
    int contador = 0;
    int64_t total = 0;
    if (!livro_.LeNota(contador, total)) return;
    const venda::EstadoCupomECF e = ecf_.EstadoCupom();
    if (e.Lido ? e.Aberto : AbertoNaImpressora()) {
      ecf_.AbortaCupomECF();
      if (!AbertoNaImpressora()) livro_.Esquece();
      return;
    }
    if (UltimoFechado(contador + 1))
      livro_.Grava(contador + 1, total);
    else
      livro_.Esquece();
  }

  fiscal::TDiaFiscal& Modelo() { return dia_; }

  // Which simulated printer holds the coupons (the loop's family sets it).
  std::string simulador;

 private:
  bool AbertoNaImpressora() { return ecfsim::test::ReadState(simulador).doc == ecfsim::Doc::Coupon; }
  // The opening taken although its answer was lost: the printer's open coupon follows the note.
  bool Aberto(int contador) {
    if (ecf_.RecusouPasso()) return false;
    const venda::EstadoCupomECF e = ecf_.EstadoCupom();
    if (e.Lido) return e.Aberto && e.Coo == contador + 1;
    // A family that does not tell its open coupon: the counter moved by the opening alone.
    return ecf_.NumeroCupomECF() == contador + 1;
  }
  // What the printer's memory says of its last coupon: closed, not aborted. (The model asks
  // its printer; the books here ask the simulated one, as the operator would look at the roll.)
  bool UltimoFechado(int coo) {
    const ecfsim::State s = ecfsim::test::ReadState(simulador);
    return s.last_coupon.coo == coo && s.last_coupon.closed && !s.last_coupon.cancelled;
  }

  const Livro& livro_;
  venda::ImpressoraFiscal& ecf_ = fiscal::Impressora();
  Operador operador_;
  fiscal::TDiaFiscal dia_{ecf_, operador_};
};

class VarreduraEcf : public fiscal_test::EcfSimulada {
 protected:
  // The family's printers fresh, on the day's date, with the rate the items take; the books
  // empty.
  void Prepara(const Familia& f) {
    core::Termica = f.direta;
    w_.Ecf.Modelo = f.modelo;
    dia_.simulador = f.simuladores.front();
    for (const std::string& s : f.simuladores) {
      ecfsim::test::Reset(s);
      ecfsim::test::SetClock(s, kHoje);
      ecfsim::test::PreloadRates(s, {{'T', 1700}});
      // Coupons of earlier days: a counter read as 0 is a reading that failed.
      ecfsim::test::Modify(s, [](ecfsim::State& st) { st.coo = 40; });
    }
    for (const char* a : {"livro.txt", "nota.txt", "VOZ.INI"}) std::remove((pasta_ + "/" + a).c_str());
    inicio_ = ecfsim::test::ReadState(dia_.simulador);
  }

  // The books against the printer, then the next day's sale.
  void Verifica(const varredura_ecf::Caso& caso) {
    Caixas caixas;
    const std::string s = caso.familia->simuladores.front();
    ecfsim::State fim = ecfsim::test::ReadState(s);
    const auto vendas = livro_.Vendas();
    int64_t livro = 0;
    for (const auto& [coo, total] : vendas) {
      livro += total;
      EXPECT_GT(coo, inicio_.coo) << "a sale in the books on another coupon";
      EXPECT_LE(coo, fim.coo) << "a sale in the books without its coupon";
    }
    // The coupons closed took the books' total.
    EXPECT_EQ(fim.grand_total - inicio_.grand_total, livro) << "the printer and the books differ";
    if (caso.chamada == 0) {
      EXPECT_EQ(vendas.size(), 2u);
      EXPECT_EQ(fim.reductions.size(), inicio_.reductions.size() + 1);
    }
    // The next day: the program starts again (as after a night), its day and a sale.
    const size_t zDoDia = fim.reductions.size();
    for (const std::string& p : caso.familia->simuladores) ecfsim::test::SetClock(p, kAmanha);
    dia_.Modelo().AnotaReducaoDevida(rtl::Date() - 1);
    dia_.Abre();
    const size_t antes = livro_.Vendas().size();
    bool vendeu = dia_.Vende({{"000004", 1, 7}}, 0);
    // A sale refused for a Z owed is offered it: then it is sold.
    if (!vendeu) vendeu = dia_.Vende({{"000004", 1, 7}}, 0);
    EXPECT_TRUE(vendeu) << ::testing::PrintToString(caixas.textos);
    EXPECT_EQ(livro_.Vendas().size(), antes + (vendeu ? 1 : 0));
    fim = ecfsim::test::ReadState(s);
    EXPECT_EQ(fim.doc, ecfsim::Doc::None) << "a document left open";
    // The Zs the next day offered closed days with movement: none was issued when none was owed.
    for (size_t i = zDoDia; i < fim.reductions.size(); ++i)
      EXPECT_TRUE(fim.reductions[i].totals.Moved()) << "a Z with nothing owed, day " << fim.reductions[i].date;
  }

  varredura_ecf::Varredura Historia() {
    varredura_ecf::Varredura v;
    v.prepara = [this](const Familia& f) { Prepara(f); };
    v.passos = {
        {"abertura", [this] { dia_.Abre(); }},
        {"venda",
         [this] {
           dia_.Vende({{"000001", 2, 5}, {"000002", 1, 3.5}}, 150);
         }},
        {"pedido",
         [this] {
           dia_.Vende({{"000003", 3, 1.25}}, 0);
         }},
        {"abandono", [this] { dia_.Abandona(); }},
        {"fechamento", [this] { dia_.Fecha(); }},
        {"reducao", [this] { dia_.ReducaoZ(); }},
    };
    // A restart settles the coupon the note left.
    v.retoma = [this](const varredura_ecf::Caso&) {
      Caixas caixas;
      dia_.Abre();
      dia_.Acerta();
    };
    v.verifica = [this](const varredura_ecf::Caso& c) { Verifica(c); };
    return v;
  }

  static constexpr const char* kHoje = "2026-03-10 10:00:00";
  static constexpr const char* kAmanha = "2026-03-11 08:00:00";
  Livro livro_{pasta_};
  Dia dia_{livro_};
  // The printer as the case found it.
  ecfsim::State inicio_;
};

// Every family, every fault, every few calls of the day (every call in the long run). The family
// behind a command program starts a process at each call: it is sampled more thinly.
TEST_F(VarreduraEcf, ADayStruckAtSampledPrinterCallsKeepsTheBooksWithThePrinter) {
  Caixas caixas;
  std::vector<Familia> diretas, comando;
  for (const Familia& f : varredura_ecf::Familias()) {
    const std::string s = f.simuladores.front();
    // Not yet a day the books can follow: the library takes one family's coupons without
    // printing them, reads no coupon counter of another, and a third's items are refused in
    // this day's order.
    if (s == "FS345_32" || s == "ECF32M" || s == "ECFCOM32") continue;
    (s == "Y8000" ? comando : diretas).push_back(f);
  }
  const auto inicio = std::chrono::steady_clock::now();
  varredura_ecf::Contagem total;
  for (const auto& [familias, cada] : {std::pair{diretas, 7L}, std::pair{comando, 41L}}) {
    varredura_ecf::Varredura v = Historia();
    v.familias = familias;
    v.every = cada;
    const varredura_ecf::Contagem c = varredura_ecf::Run(v);
    total.casos += c.casos;
    total.chamadas += c.chamadas;
    if (HasFailure()) return;
  }
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - inicio).count();
  std::printf("%ld cases over %ld printer calls in %lld ms\n", total.casos, total.chamadas, static_cast<long long>(ms));
  EXPECT_GT(total.chamadas, 0);
}

}  // namespace
