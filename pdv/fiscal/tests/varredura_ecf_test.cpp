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
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include "pdv/core/parametros.h"
#include "pdv/core/programa.h"
#include "pdv/core/winpdv.h"
#include "pdv/fiscal/cupom.h"
#include "pdv/fiscal/dia_fiscal.h"
#include "pdv/fiscal/ecf.h"
#include "pdv/fiscal/tests/ecf_simulada.h"
#include "pdv/fiscal/tests/varredura_ecf.h"
#include "platform/ecf/sim/sim_test_api.h"
#include "platform/rtl/currency.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/tests/temp_dir.h"
#include "platform/vcl/dialogs.h"

namespace {

using varredura_ecf::Familia;

// The loop strikes the printer, not the disk: its folders live in memory where the machine has
// it, so the VOZ.INI notes' syncs (a few per coupon) do not make a case wait on a busy disk.
const bool kPastasNaMemoria = [] {
  std::error_code ec;
  if (!getenv("TMPDIR") && std::filesystem::is_directory("/dev/shm", ec)) setenv("TMPDIR", "/dev/shm", 0);
  return true;
}();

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

// The operator presses Enter ("Sim" unless the question says "Não" is its default), and asked
// whether a coupon is still open, looks at the printer.
struct Operador : fiscal::Operador {
  std::string simulador;
  bool Pergunta(const std::string& texto, bool padraoNao) override {
    if (texto.find("aberto na impressora?") != std::string::npos || texto.find("Ele está aberto?") != std::string::npos)
      return ecfsim::test::ReadState(simulador).doc == ecfsim::Doc::Coupon;
    return !padraoNao;
  }
  void Avisa(const std::string&) override {}
};

// The books: each sale recorded with its coupon and total in cents, and the "C" headers of the
// coupons cancelled. The total of the sale under way is noted beside them, as the sale's table
// keeps it: a restart that finds its coupon closed records it.
struct Livro {
  std::string pasta;
  std::string Arquivo() const { return pasta + "/livro.txt"; }
  std::string Cancelados() const { return pasta + "/cancelados.txt"; }
  std::string Nota() const { return pasta + "/nota.txt"; }
  void Anota(int64_t total) const { std::ofstream(Nota()) << total << "\n"; }
  int64_t Noted() const {
    std::ifstream f(Nota());
    int64_t total = 0;
    return f >> total ? total : 0;
  }
  void Esquece() const { std::remove(Nota().c_str()); }
  void Grava(int coo, int64_t total) const {
    std::ofstream(Arquivo(), std::ios::app) << coo << " " << total << "\n";
    Esquece();
  }
  void Cancela(int coo) const { std::ofstream(Cancelados(), std::ios::app) << coo << "\n"; }
  std::vector<std::pair<int, int64_t>> Vendas() const {
    std::vector<std::pair<int, int64_t>> r;
    std::ifstream f(Arquivo());
    int coo = 0;
    int64_t total = 0;
    while (f >> coo >> total) r.push_back({coo, total});
    return r;
  }
  std::vector<int> CuponsCancelados() const {
    std::vector<int> r;
    std::ifstream f(Cancelados());
    for (int coo = 0; f >> coo;) r.push_back(coo);
    return r;
  }
  bool TemVenda(int coo) const {
    for (const auto& [c, t] : Vendas())
      if (c == coo) return true;
    return false;
  }
};

// The coupons the printer closed and did not cancel, each with its total in cents, as its roll
// shows them.
std::map<int, int64_t> CuponsDoRolo(const std::string& simulador) {
  std::istringstream rolo(ecfsim::test::ReadRoll(simulador));
  std::map<int, int64_t> r;
  int coo = 0;
  auto numero = [](const std::string& l, size_t de) { return std::atoi(l.c_str() + de); };
  auto centavos = [](const std::string& v) {
    int64_t c = 0;
    for (char ch : v)
      if (ch >= '0' && ch <= '9') c = c * 10 + (ch - '0');
    return c;
  };
  for (std::string l; std::getline(rolo, l);) {
    if (l.rfind("CUPOM FISCAL  COO:", 0) == 0) {
      coo = numero(l, 18);
    } else if (l.rfind("TOTAL ", 0) == 0 && coo > 0) {
      r[coo] = centavos(l.substr(6));
      coo = 0;
    } else if (l.rfind("CANCELAMENTO DO CUPOM COO:", 0) == 0) {
      r.erase(numero(l, 26));
    } else if (l.rfind("CUPOM CANCELADO", 0) == 0) {
      coo = 0;
    }
  }
  return r;
}

struct Item {
  const char* codigo;
  double quantidade, unitario;
};

// The station's fiscal day (the program's printer calls) and its sales, each on the coupon model
// as the sale screen drives it.
class Dia {
 public:
  Dia(const Livro& livro, core::TWinPdv& w) : livro_(livro), w_(w) { Novo(); }

  // A fresh program (a restart): its coupon model knows nothing of what the last one did.
  void Novo() {
    cupom_ = std::make_unique<fiscal::TCupomFiscal>(ecf_, operador_);
    cupom_->GravaCancelado = [this](int coo, double) {
      livro_.Cancela(coo);
      return true;
    };
    cupom_->AposRecusa = [this] { dia_.ReducaoAposRecusa(rtl::Date()); };
  }

  // The day's start as the sale screen's activation runs it.
  void Abre() {
    w_.Ecf.Ativa = true;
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

  // A sale on its coupon: opened, its items, its discount and payment, closed, and recorded in
  // the books (a close the printer refused stays owed, as the program leaves it). A step that
  // fails is tried once more with the printer back, as the operator does; failing again, the
  // sale is abandoned. False when it was not recorded.
  bool Vende(const std::vector<Item>& itens, int64_t descontoCentavos) {
    int64_t bruto = 0;
    for (const Item& i : itens) bruto += std::llround(i.quantidade * i.unitario * 100);
    const int64_t total = bruto - descontoCentavos;
    if (!AbreVenda(total)) return false;
    int numero = 0;
    for (const Item& i : itens) {
      const venda::ItemFiscal f{i.codigo, "ITEM", "FF", "UN", i.quantidade, i.unitario, i.quantidade * i.unitario, 0};
      if (!Insiste([&] { return cupom_->VendeItem(f, numero); })) return Abandona(total), false;
    }
    fiscal::TCupomFiscal::Fechamento f;
    f.Desconto = rtl::Currency::FromScaled(descontoCentavos * (rtl::Currency::kScale / 100));
    f.Total = f.Pagos[0] = rtl::Currency::FromScaled(total * (rtl::Currency::kScale / 100));
    if (!Insiste([&] { return cupom_->Paga(f); })) return Abandona(total), false;
    const int coo = cupom_->Numero();
    cupom_->Fecha();
    livro_.Grava(coo, total);
    cupom_->Termina();
    w_.Venda.Aberta = false;
    return true;
  }

  // A sale abandoned after its first item.
  void Abandono() {
    if (!AbreVenda(300)) return;
    int numero = 0;
    Insiste([&] { return cupom_->VendeItem({"000009", "ITEM", "FF", "UN", 1, 3, 3, 0}, numero); });
    Abandona(300);
  }

  // What a restart settles of the coupon the last program noted: one the printer holds open is
  // closed when its close was owed (and its sale recorded), else aborted with its "C" header;
  // one the printer closed is recorded. Where the family does not tell, the operator looks at
  // the printer (here its state).
  void Acerta() {
    using fiscal::TCupomFiscal;
    const std::string estado = TCupomFiscal::EstadoAnotado();
    const int anotado = estado == "A" || estado == "F" ? TCupomFiscal::NumeroAnotado() : 0;
    const int64_t total = livro_.Noted();
    const ecfsim::State s = ecfsim::test::ReadState(operador_.simulador);
    bool acertado = true;
    if (s.doc == ecfsim::Doc::Coupon) {
      if (estado == "F" && s.coupon.coo == anotado) {
        acertado = ecf_.FechaCupomECF(false);
        if (acertado && !livro_.TemVenda(anotado)) livro_.Grava(anotado, total);
      } else if ((acertado = ecf_.AbortaCupomECF())) {
        livro_.Cancela(s.coupon.coo);
      }
    } else if (estado == "F" && s.last_coupon.coo == anotado && s.last_coupon.closed && !livro_.TemVenda(anotado)) {
      livro_.Grava(anotado, total);
    }
    if (acertado) {
      TCupomFiscal::Anota("", 0, 0);
      livro_.Esquece();
    }
    Novo();
  }

  fiscal::TDiaFiscal& Modelo() { return dia_; }
  // The family's printers: the first holds the coupons.
  void Simuladores(const std::vector<std::string>& s) {
    simuladores_ = s;
    operador_.simulador = s.front();
  }

 private:
  // The operator puts the paper back and the printer on line, and tries again.
  template <class F>
  bool Insiste(F passo) {
    if (passo()) return true;
    for (const std::string& s : simuladores_)
      ecfsim::test::Modify(s, [](ecfsim::State& st) {
        st.faults.offline = false;
        st.faults.paper = ecfsim::Paper::Ok;
      });
    return passo();
  }
  bool AbreVenda(int64_t total) {
    w_.Venda.Aberta = true;
    livro_.Anota(total);
    if (Insiste([&] { return cupom_->Abre({}); })) return true;
    w_.Venda.Aberta = false;
    return false;
  }
  void Abandona(int64_t centavos) {
    Insiste([&] { return cupom_->Cancela(static_cast<double>(centavos) / 100); });
    w_.Venda.Aberta = false;
  }

  const Livro& livro_;
  core::TWinPdv& w_;
  venda::ImpressoraFiscal& ecf_ = fiscal::Impressora();
  Operador operador_;
  fiscal::TDiaFiscal dia_{ecf_, operador_};
  std::unique_ptr<fiscal::TCupomFiscal> cupom_;
  std::vector<std::string> simuladores_;
};

class VarreduraEcf : public fiscal_test::EcfSimulada {
 protected:
  // The family's printers fresh, on the day's date, with the rate the items take; the books
  // empty, no coupon noted, and the program fresh.
  void Prepara(const Familia& f) {
    core::Termica = f.direta;
    w_.Ecf.Modelo = f.modelo;
    w_.Venda.Aberta = false;
    dia_.Simuladores(f.simuladores);
    for (const std::string& s : f.simuladores) {
      ecfsim::test::Reset(s);
      ecfsim::test::SetClock(s, kHoje);
      ecfsim::test::PreloadRates(s, {{'T', 1700}});
      // Coupons of earlier days: a counter read as 0 is a reading that failed.
      ecfsim::test::Modify(s, [](ecfsim::State& st) { st.coo = 40; });
    }
    for (const char* a : {"livro.txt", "nota.txt", "cancelados.txt", "VOZ.INI"})
      std::remove((pasta_ + "/" + a).c_str());
    dia_.Novo();
    inicio_ = ecfsim::test::ReadState(f.simuladores.front());
  }

  // After a restart's settlement, the books against the printer: each coupon it closed is one
  // sale with its total, no sale lacks its coupon, no cancelled coupon is a sale, and the grand
  // total moved by the books' total. Then the next day's sale.
  void Verifica(const varredura_ecf::Caso& caso) {
    Caixas caixas;
    const std::string s = caso.familia->simuladores.front();
    w_.Venda.Aberta = false;
    dia_.Acerta();
    ecfsim::State fim = ecfsim::test::ReadState(s);
    const auto vendas = livro_.Vendas();
    std::map<int, int64_t> livro;
    int64_t soma = 0;
    for (const auto& [coo, total] : vendas) {
      EXPECT_TRUE(livro.emplace(coo, total).second) << "coupon " << coo << " recorded twice";
      soma += total;
    }
    EXPECT_EQ(livro, CuponsDoRolo(s)) << "the books' sales (coupon, total) against the printer's closed coupons";
    for (int coo : livro_.CuponsCancelados())
      EXPECT_EQ(livro.count(coo), 0u) << "coupon " << coo << " sold and cancelled";
    EXPECT_EQ(fim.grand_total - inicio_.grand_total, soma) << "the printer and the books differ";
    EXPECT_EQ(fim.doc, ecfsim::Doc::None) << "a document left open after the restart";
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
    const bool vendeu = dia_.Vende({{"000004", 1, 7}}, 0);
    EXPECT_TRUE(vendeu) << ::testing::PrintToString(caixas.textos);
    EXPECT_EQ(livro_.Vendas().size(), antes + (vendeu ? 1 : 0));
    fim = ecfsim::test::ReadState(s);
    EXPECT_EQ(fim.doc, ecfsim::Doc::None) << "a document left open";
    EXPECT_EQ(CuponsDoRolo(s).size(), livro_.Vendas().size());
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
        {"abandono", [this] { dia_.Abandono(); }},
        {"fechamento", [this] { dia_.Fecha(); }},
        {"reducao", [this] { dia_.ReducaoZ(); }},
    };
    // A restart starts the day again; its settlement runs before the check.
    v.retoma = [this](const varredura_ecf::Caso&) {
      Caixas caixas;
      dia_.Novo();
      dia_.Abre();
    };
    v.verifica = [this](const varredura_ecf::Caso& c) { Verifica(c); };
    return v;
  }

  static constexpr const char* kHoje = "2026-03-10 10:00:00";
  static constexpr const char* kAmanha = "2026-03-11 08:00:00";
  Livro livro_{pasta_};
  Dia dia_{livro_, w_};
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
    // No day to follow: the library prints no coupon of two families (their sales are
    // refused), and reads no coupon counter of the third.
    if (s == "FS345_32" || s == "ECF32M" || s == "ECFCOM32") continue;
    (s == "Y8000" ? comando : diretas).push_back(f);
  }
  varredura_ecf::Contagem total;
  for (const auto& [familias, cada] : {std::pair{diretas, 7L}, std::pair{comando, 41L}}) {
    const auto inicio = std::chrono::steady_clock::now();
    varredura_ecf::Varredura v = Historia();
    v.familias = familias;
    v.every = cada;
    const varredura_ecf::Contagem c = varredura_ecf::Run(v);
    total.casos += c.casos;
    total.chamadas += c.chamadas;
    if (HasFailure()) return;
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - inicio).count();
    std::printf("%zu families: %ld cases over %ld printer calls in %lld ms\n", familias.size(), c.casos, c.chamadas,
                static_cast<long long>(ms));
  }
  EXPECT_GT(total.chamadas, 0);
}

}  // namespace
