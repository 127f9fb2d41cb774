#include "tests/sim/loja.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <tuple>
#include <utility>

#include "pdv/core/UniF6.h"
#include "pdv/core/Uniliberar.h"
#include "pdv/core/ganchos.h"
#include "pdv/core/programa.h"
#include "pdv/core/tests/fixture.h"
#include "pdv/core/winpdv.h"
#include "pdv/fiscal/ecf.h"
#include "pdv/sale/dialogs/UniF2.h"
#include "pdv/sale/dialogs/UniF5.h"
#include "pdv/sale/dialogs/UniPagto.h"
#include "pdv/sale/screen/Unipri.h"
#include "pdv/sale/screen/ganchos_venda.h"
#include "pdv/sale/screen/operacoes.h"
#include "pdv/sale/screen/sale_entry.h"
#include "pdv/sale/tests/pagamento_teste.h"
#include "platform/bde/field.h"
#include "platform/bde/table.h"
#include "platform/ecf/sim/sim_test_api.h"
#include "platform/ini/inifile.h"
#include "platform/paradox/tests/crashtest.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/files.h"
#include "platform/rtl/formatdatetime.h"
#include "platform/rtl/paths.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/password_edit.h"
#include "tests/caixa_teste.h"
#include "tests/roda_programa.h"

namespace loja {

namespace fs = std::filesystem;

const char* NomeFalha(int f) {
  static const char* const nomes[] = {"impressora recusa",    "resposta perdida", "resposta truncada",
                                      "impressora desligada", "sem papel",        "reinício",
                                      "morte numa escrita",   "disco cheio"};
  return f >= 0 && f < NumFalhas ? nomes[f] : "?";
}

namespace {

// splitmix64: the same draws on every machine.
class Sorte {
 public:
  explicit Sorte(uint64_t s) : s_(s) {}
  uint64_t Proximo() {
    uint64_t z = (s_ += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
  }
  // From 0 to n - 1.
  int Ate(int n) { return n <= 0 ? 0 : static_cast<int>(Proximo() % static_cast<uint64_t>(n)); }
  // True `porcento` times in a hundred.
  bool Chance(int porcento) { return Ate(100) < porcento; }

 private:
  uint64_t s_;
};

// An item the shop sells: its bar code and whether it is weighed.
struct Produto {
  std::string codigo, barras;
  bool pesado = false;
};

struct Mundo {
  std::string base, inst, modelo;
  std::vector<Produto> produtos;
  std::string local;              // the back office's company folder
  std::string retaguarda;         // the back office's folder
  std::vector<std::string> pdvs;  // each station's point of sale folder, from station 1
};
Mundo mundo;

std::string ProgramaDa(int estacao) {
  return estacao == 1 ? mundo.inst + "/prog" : mundo.inst + "/est" + std::to_string(estacao) + "/prog";
}

// The printer families the simulator speaks and the program sells on: the
// model VOZ.INI names (empty: the direct path, Termica "SIM") and the
// simulated printer behind it.
struct Familia {
  const char* modelo;
  const char* simulador;
};
constexpr Familia kFamilias[] = {
    {"tiBematech_II", "MP20FI32"}, {"", "BEMAFI32"},     {"tiNCR_II", "ECFDLL32"}, {"tiSweda", "SERSWEDA"},
    {"tiSchalter_30", "DLL32PHI"}, {"tiYanco", "Y8000"}, {"tiUrano", "DLLLOG32"},  {"tiZanthus_IZ_10", "ZAPIF"},
};

std::string Dinheiro(int64_t centavos) {
  char b[32];
  std::snprintf(b, sizeof b, "%s%lld,%02lld", centavos < 0 ? "-" : "",
                static_cast<long long>(std::llabs(centavos) / 100), static_cast<long long>(std::llabs(centavos) % 100));
  return b;
}

int64_t Centavos(double v) { return std::llround(v * 100); }

int64_t CentavosDoTexto(const std::string& t) {
  std::string d;
  bool negativo = false;
  for (char c : t) {
    if (c == '-') negativo = true;
    if (c >= '0' && c <= '9') d += c;
  }
  if (d.empty()) return 0;
  const int64_t v = std::stoll(d);
  return negativo ? -v : v;
}

// ---------------------------------------------------------------------------
// The station: a child process running VOZ, told what to do a line at a time.

// The station's simulated printer (in the child).
std::string impressoraDaEstacao;
rtl::TDateTime relogioBase = 0;

// A printer fault the seed put at one step of a sale: armed on the
// simulated printer just before the step, the printer put right after it
// (off and out of paper last one step).
struct FalhaArmada {
  int tipo = -1;   // Falha, -1 none
  int antes = -1;  // the item before which it is armed; the item count: the close
  bool Arma(int passo) {
    if (tipo < 0 || passo != antes) return false;
    const std::string& i = impressoraDaEstacao;
    switch (tipo) {
      case ImpressoraRecusa:
        ecfsim::test::FailNext(i, 1, ecfsim::Err::NoPaper);
        break;
      case RespostaPerdida:
        ecfsim::test::LoseAnswers(i, 1);
        break;
      case RespostaTruncada:
        ecfsim::test::CorruptReplies(i, 1);
        break;
      case ImpressoraDesligada:
        ecfsim::test::SetOffline(i, true);
        break;
      case SemPapel:
        ecfsim::test::SetPaper(i, ecfsim::Paper::Out);
        break;
      case Reinicio:
        raise(SIGKILL);  // the station stopped between two keys
        return false;
      default:
        return false;
    }
    return true;
  }
  void Conserta() {
    const std::string& i = impressoraDaEstacao;
    if (tipo == ImpressoraDesligada) ecfsim::test::SetOffline(i, false);
    if (tipo == SemPapel) ecfsim::test::SetPaper(i, ecfsim::Paper::Ok);
    if (tipo == ImpressoraRecusa) ecfsim::test::FailNext(i, 0, ecfsim::Err::NoPaper);
    if (tipo == RespostaPerdida) ecfsim::test::LoseAnswers(i, 0);
    if (tipo == RespostaTruncada) ecfsim::test::CorruptReplies(i, 0);
  }
};
std::chrono::steady_clock::time_point relogioPartida;

// The mode F6 chooses ("venda", "pedido", "caixa"), and the cash movement F5
// records: its kind (0 supply, 1 withdrawal) and amount in cents.
std::string modoPedido;
struct {
  int tipo = 0;
  int64_t valor = 0;
  bool feito = false;
} movimentoPedido;
std::string senhaDaEstacao;
bool aceitaZNoInicio = true;  // the cashier's answer to a Z offered at the start

// The cashier's answers: Yes to every question but leaving VOZ; the Z as
// the seed says.
class Caixa : public vcl::DialogService {
 public:
  Caixa() : anterior_(vcl::setDialogs(this)) {}
  ~Caixa() override { vcl::setDialogs(anterior_); }
  vcl::ModalResult show(const vcl::DialogCall& c) override {
    textos.push_back(c.text);
    if (std::getenv("VOZ_SIM_DIALOGOS")) std::fprintf(stderr, "[%d] %s\n", static_cast<int>(getpid()), c.text.c_str());
    if (c.text.rfind("Deseja realmente abandonar o VOZ?", 0) == 0) return vcl::ModalResult::No;
    // Whether a coupon is still open: the cashier looks at the printer.
    const size_t aberto = c.text.find(" ainda está aberto na impressora?");
    const size_t cupom = c.text.rfind("O cupom fiscal ", aberto);
    if (aberto != std::string::npos && cupom != std::string::npos) {
      const int coo = std::atoi(c.text.c_str() + cupom + 15);
      const ecfsim::State s = ecfsim::test::ReadState(impressoraDaEstacao);
      return s.doc == ecfsim::Doc::Coupon && s.coupon.coo == coo ? vcl::ModalResult::Yes : vcl::ModalResult::No;
    }
    // The Z offered: for a day owed, or confirmed where the direct path asks.
    if (c.text.find("Deseja emití-la?") != std::string::npos ||
        c.text.find("Confirma a emissão da \"Redução Z\"") != std::string::npos) {
      ++ofertasZ;
      return aceitaZ ? vcl::ModalResult::Yes : vcl::ModalResult::No;
    }
    return vcl::offers(c.buttons, vcl::ModalResult::Yes) ? vcl::ModalResult::Yes : vcl::ModalResult::OK;
  }
  std::vector<std::string> textos;
  bool aceitaZ = true;
  int ofertasZ = 0;

 private:
  vcl::DialogService* anterior_;
};

using venda_test::Digita;
using venda_test::Enter;

// A line typed into the payment dialog's field for the row and means of
// `coluna`, then OK back to the grid.
void NaColuna(venda::TForPagto& p, int coluna, QLineEdit* e, const std::string& valor) {
  p.sgParcelas->setCurrentCell(0, coluna);
  QTest::keyClick(p.sgParcelas, Qt::Key_Return);
  e->setText(QString::fromStdString(valor));
  QTest::keyClick(e, Qt::Key_Return);
  if (p.ntPagamentos->currentIndex() != venda::TForPagto::pInicial) p.btOkClick();
}

// How the customer pays what is due.
struct Pagamento {
  int64_t desconto = 0, acrescimo = 0, dinheiro = 0, pix = 0;
};

// What a sale did, as the cashier saw it.
struct Venda {
  std::string fim = "nenhuma";  // fechada, abandonada, aberta
  int64_t devido = 0, dinheiro = 0, pix = 0, troco = 0, aPrazo = 0;
  int linhas = 0, cancelados = 0, condicao = 1, falha = -1;
  int64_t pedido = 0;  // the order recorded
  std::string painel;  // the payment dialog's total, received and change
};

class Estacao {
 public:
  Estacao(venda::TForPri& t, Caixa& c) : tela(t), caixa(c) {}

  std::string Executa(const std::string& linha) {
    std::istringstream in(linha);
    std::string op;
    in >> op;
    if (op == "retoma") return FechaRestaurada();
    if (op == "venda") {
      uint64_t s = 0;
      FalhaArmada f;
      in >> s >> caixa.aceitaZ >> f.tipo >> f.antes;
      return Vende(s, f);
    }
    if (op == "pedido") {
      uint64_t s = 0;
      in >> s;
      return TomaPedido(s);
    }
    if (op == "recebe") {
      int pedido = 0;
      uint64_t s = 0;
      FalhaArmada f;
      in >> pedido >> s >> caixa.aceitaZ >> f.tipo >> f.antes;
      return Recebe(pedido, s, f);
    }
    if (op == "retem") {
      int pedido = 0;
      in >> pedido >> caixa.aceitaZ;
      venda_test::RecuperaPedido(tela, pedido);
      return core::WinPdv->Venda.Aberta ? "retido" : "recusado";
    }
    if (op == "paga") {
      uint64_t s = 0;
      FalhaArmada f;
      in >> s >> caixa.aceitaZ >> f.tipo >> f.antes;
      return PagaRetido(s, f);
    }
    if (op == "modo") {
      in >> modoPedido;
      tela.TrataTeclaFuncao(Qt::Key_F6, false);
      return "modo " + std::to_string(core::WinPdv->Modo);
    }
    if (op == "caixa") {
      in >> caixa.aceitaZ;
      tela.TrataTeclaFuncao(Qt::Key_F9, false);
      return "caixa " + std::to_string(core::WinPdv->CaixaAberto ? 1 : 0) + " " +
             std::to_string(core::WinPdv->NumeroCaixa);
    }
    if (op == "movimento") {
      in >> movimentoPedido.tipo >> movimentoPedido.valor;
      movimentoPedido.feito = false;
      tela.TrataTeclaFuncao(Qt::Key_F5, false);
      return std::string("movimento ") + (movimentoPedido.feito ? "1" : "0");
    }
    return "?";
  }

  // The sale's total: as its table holds it, or as the screen shows it when
  // the table cannot be read (a full disk).
  int64_t Total() {
    try {
      return Centavos(venda::TotalVenda());
    } catch (const std::exception&) {
      return CentavosDoTexto(tela.Ed_Total->text().toStdString());
    }
  }

  // A sale the start restored, closed as it stands in cash.
  std::string FechaRestaurada() {
    if (!core::WinPdv->Venda.Aberta) return "nenhuma";
    Venda v;
    Fecha(v, Pagamento{}, Total(), true);
    return Resposta(v);
  }

 private:
  // The payment a try of the open sale took, with the total it paid.
  std::optional<std::pair<Pagamento, int64_t>> pago_;

  // The header and the items of a sale or an order, as the seed draws them.
  int Itens(Sorte& r, Venda& v, FalhaArmada& falha) {
    const int faixa = r.Ate(100);
    const int itens = faixa < 60 ? 1 + r.Ate(5) : faixa < 92 ? 6 + r.Ate(15) : 21 + r.Ate(40);
    v.condicao = r.Chance(80) ? 1 : 3;
    Digita(tela.Ed_Vend, "1");
    Digita(tela.Ed_Cond, std::to_string(v.condicao));
    Digita(tela.Ed_Cli, "4");
    falha.antes = std::min(falha.antes, itens);
    if (falha.tipo >= 0) v.falha = falha.tipo;
    for (int i = 0; i < itens; ++i) {
      const Produto& p = mundo.produtos[static_cast<size_t>(r.Ate(static_cast<int>(mundo.produtos.size())))];
      std::string qtd =
          p.pesado ? "0," + std::to_string(100 + r.Ate(900)) : std::to_string(1 + (r.Chance(20) ? r.Ate(3) : 0));
      const bool armada = falha.Arma(i);
      venda_test::VendeItem(tela, r.Chance(50) ? p.barras : p.codigo, qtd);
      if (armada) falha.Conserta();
    }
    v.linhas = tela.LinhasItens();
    return itens;
  }

  // An order taken in mode "pedido": its items, then its close, which
  // records it for the till; its number and total.
  std::string TomaPedido(uint64_t semente) {
    Sorte r(semente);
    Venda v;
    FalhaArmada nenhuma;
    Itens(r, v, nenhuma);
    Digita(tela.Ed_Codigo, "");
    const int64_t total = Total();
    {
      venda_test::NoPagamento pagamento(venda_test::PressionaOk);
      Digita(tela.Ed_Recebido, "");
    }
    if (core::WinPdv->Venda.Aberta) {
      Abandona(v, false);
      return "pedido 0 0";
    }
    return "pedido " + std::to_string(core::WinPdv->Venda.Pedido) + " " + std::to_string(total);
  }

  // An order recalled at the till in mode "caixa" and paid as the seed
  // draws: its coupon, the cash book, the receivables.
  std::string Recebe(int pedido, uint64_t semente, FalhaArmada falha) {
    venda_test::RecuperaPedido(tela, pedido);
    if (!core::WinPdv->Venda.Aberta) {
      Venda v;
      v.fim = "recusado";
      return Resposta(v);
    }
    return PagaRetido(semente, falha);
  }

  // The order this till recalled (and holds) paid as the seed draws.
  std::string PagaRetido(uint64_t semente, FalhaArmada falha) {
    Sorte r(semente);
    Venda v;
    if (!core::WinPdv->Venda.Aberta) return Resposta(v);
    v.condicao = core::WinPdv->Venda.Condicao;
    v.linhas = tela.LinhasItens();
    if (falha.tipo >= 0) v.falha = falha.tipo, falha.antes = 0;
    Paga(r, v, falha, 0);
    return Resposta(v);
  }

  std::string Vende(uint64_t semente, FalhaArmada falha) {
    Sorte r(semente);
    Venda v;
    const int itens = Itens(r, v, falha);
    // Lines cancelled at the desk.
    if (v.linhas > 1 && r.Chance(15)) {
      const int linha = 1 + r.Ate(v.linhas);
      const auto modal = core::Ganchos.ExecutaModal;
      core::Ganchos.ExecutaModal = [&](QDialog& d) {
        auto* f = dynamic_cast<venda::TForF2*>(&d);
        if (!f) return modal(d);
        f->show();
        f->Ed_Senha->setText(QString::fromStdString(senhaDaEstacao));
        f->Ed_Numero->setText(QString::number(linha));
        f->BtOk->click();
        if (f->isVisible()) f->close();
      };
      tela.LMDListBox1Enter();
      tela.TrataTeclaFuncao(Qt::Key_Delete, false);
      core::Ganchos.ExecutaModal = modal;
      tela.LMDListBox1Exit();
      ++v.cancelados;
    }
    if (r.Chance(4)) {
      Abandona(v);
      return Resposta(v);
    }
    Paga(r, v, falha, itens);
    return Resposta(v);
  }

  // The payment as the seed draws it: discount or surcharge, cash with or
  // without change, PIX, their mix, or part on account; the fault armed
  // before the close.
  void Paga(Sorte& r, Venda& v, FalhaArmada& falha, int passo) {
    Digita(tela.Ed_Codigo, "");
    const int64_t total = Total();
    Pagamento pg;
    if (total > 100 && r.Chance(10))
      pg.desconto = 1 + r.Ate(static_cast<int>(total / 20));
    else if (r.Chance(5))
      pg.acrescimo = 1 + r.Ate(500);
    const int64_t devido = total - pg.desconto + pg.acrescimo;
    if (v.condicao == 1) {
      const int modo = r.Ate(100);
      if (modo < 55) {
        pg.dinheiro = devido + (r.Chance(60) ? r.Ate(5000) : 0);
      } else if (modo < 75) {
        pg.pix = devido;
      } else if (modo < 90 && devido > 1) {
        pg.pix = 1 + r.Ate(static_cast<int>(devido - 1));
        pg.dinheiro = devido - pg.pix + r.Ate(2000);
      } else if (devido > 1) {
        pg.dinheiro = 1 + r.Ate(static_cast<int>(devido - 1));  // the rest on account
      } else {
        pg.dinheiro = devido;
      }
    }
    const bool armada = falha.Arma(passo);
    Fecha(v, pg, total, false, armada ? &falha : nullptr);
  }

  // The close with `pg`; refused, the printer put right and tried again in
  // cash as the sale stands; still open, abandoned.
  void Fecha(Venda& v, Pagamento pg, int64_t total, bool restaurada, FalhaArmada* falha = nullptr) {
    const bool podeVender = !restaurada;
    std::string painel;
    for (int tentativa = 0; tentativa < 3 && core::WinPdv->Venda.Aberta; ++tentativa) {
      if (tentativa > 0) {
        if (falha) falha->Conserta();
        Digita(tela.Ed_Codigo, "");
        total = Total();
        pg = Pagamento{0, 0, v.condicao == 1 ? total : 0, 0};  // as it stands, in cash
      }
      if (restaurada) pg.dinheiro = total;
      venda_test::NoPagamento pagamento([&](venda::TForPagto& p) {
        if (pg.desconto || pg.acrescimo) {
          p.sgParcelas->setCurrentCell(0, venda::TForPagto::cVencimento);
          QTest::keyClick(p.sgParcelas, Qt::Key_Return);
          QLineEdit* e = pg.desconto ? p.edValorDesconto : p.edValorAcrescimo;
          e->setText(QString::fromStdString(Dinheiro(pg.desconto ? pg.desconto : pg.acrescimo)));
          QTest::keyClick(e, Qt::Key_Return);
          p.btOkClick();
        }
        if (pg.pix) NaColuna(p, venda::TForPagto::cPIX, p.edValorRecPIX, Dinheiro(pg.pix));
        if (pg.dinheiro) NaColuna(p, venda::TForPagto::cDinheiro, p.edValorRecDinh, Dinheiro(pg.dinheiro));
        painel = p.pnTotal->text().toStdString() + "/" + p.pnRecebido->text().toStdString() + "/" +
                 p.pnTroco->text().toStdString();
        p.btOkClick();
        if (p.isVisible()) p.reject();
      });
      // A recalled order whose document is out is paid as an earlier try
      // took it: the close only retries its writes.
      const bool jaPago = tela.PedidoImpresso && tela.PagamentoTomado && pago_;
      Digita(tela.Ed_Recebido, "");
      if (jaPago) std::tie(pg, total) = *pago_;
      pago_.reset();
      if (core::WinPdv->Venda.Aberta && tela.PagamentoTomado) pago_ = std::pair(pg, total);
      if (!core::WinPdv->Venda.Aberta) {
        v.devido = total - pg.desconto + pg.acrescimo;
        v.dinheiro = pg.dinheiro;
        v.pix = pg.pix;
        const int64_t pago = pg.dinheiro + pg.pix;
        v.troco = std::max<int64_t>(0, pago - v.devido);
        v.aPrazo = std::max<int64_t>(0, v.devido - pago);
        v.fim = "fechada";
        v.painel = painel;
        return;
      }
    }
    if (falha) falha->Conserta();
    Abandona(v, podeVender);
  }

  // Esc, Yes; a coupon the printer holds open with no item cannot be
  // cancelled: the cashier sells one item and closes the sale in cash.
  void Abandona(Venda& v, bool tentaVender = true) {
    QTest::keyClick(tela.Ed_Codigo, Qt::Key_Escape);
    if (!core::WinPdv->Venda.Aberta) pago_.reset();
    if (core::WinPdv->Venda.Aberta && tentaVender && core::WinPdv->Modo != core::modoCaixa) {
      for (const Produto& p : mundo.produtos) {
        if (p.pesado) continue;
        venda_test::VendeItem(tela, p.barras, "1");
        break;
      }
      Digita(tela.Ed_Codigo, "");
      Fecha(v, Pagamento{}, Total(), true);
      return;
    }
    v.fim = core::WinPdv->Venda.Aberta ? "aberta" : "abandonada";
  }

  std::string Resposta(const Venda& v) {
    std::ostringstream o;
    o << v.fim << ' ' << v.devido << ' ' << v.dinheiro << ' ' << v.pix << ' ' << v.troco << ' ' << v.aPrazo << ' '
      << v.linhas << ' ' << v.cancelados << ' ' << v.condicao << ' ' << v.falha << ' '
      << (v.fim == "fechada" ? core::WinPdv->Venda.Pedido : 0) << ' ' << (v.painel.empty() ? "-" : v.painel);
    std::string s = o.str();
    for (char& c : s)
      if (c == '\n' || c == ' ') c = c == '\n' ? '_' : c;
    return s;
  }

  venda::TForPri& tela;
  Caixa& caixa;
};

// A counter works cut off from the back office (LOCAL mode): its orders
// stay on the station until its till receives them.
bool SemRetaguarda(const std::string& pasta) {
  return rtl::DirectoryExists(pasta) && rtl::IncluiBarra(pasta).rfind(mundo.retaguarda, 0) != 0;
}

// The station's run: VOZ started on its program folder, then each line of
// `entrada` an operation, its answer a line on `saida`, until "sair".
[[noreturn]] void RodaEstacao(int estacao, const std::string& impressora, int entrada, int saida) {
  impressoraDaEstacao = impressora;
  // The parent's failures before the fork are not this run's.
  const bool falhouAntes = ::testing::Test::HasFailure();
  setenv("TMPDIR", (mundo.base + "/tmp").c_str(), 1);
  FILE* in = fdopen(entrada, "r");
  FILE* out = fdopen(saida, "w");
  relogioPartida = std::chrono::steady_clock::now();
  rtl::SetClock([] {
    return relogioBase +
           std::chrono::duration<double>(std::chrono::steady_clock::now() - relogioPartida).count() / 86400;
  });
  auto leLinha = [&]() -> std::string {
    char b[4096];
    if (!fgets(b, sizeof b, in)) return "sair";
    std::string l(b);
    while (!l.empty() && (l.back() == '\n' || l.back() == '\r')) l.pop_back();
    return l;
  };
  // The first line: the clock, and whether the back office is out of reach.
  {
    std::istringstream h(leLinha());
    int local = 0, aceitaZ = 1;
    h >> relogioBase >> local >> aceitaZ;
    aceitaZNoInicio = aceitaZ != 0;
    if (local) core::Ganchos.SondaGravavel = SemRetaguarda;
  }
  venda::GanchosVenda.Impressora = &fiscal::Impressora();
  core::Ganchos.ExecutaModal = [](QDialog& d) {
    if (venda_test::EntraNaSessao(d)) return;
    if (auto* f6 = dynamic_cast<core::TForF6*>(&d)) {
      f6->show();
      (modoPedido == "caixa" ? f6->rbCaixa : modoPedido == "pedido" ? f6->rbPedido : f6->rbVendaDireta)->click();
      if (f6->btAplicar->isEnabled()) f6->btAplicar->click();
      if (f6->isVisible() && f6->btOk->isEnabled()) f6->btOk->click();
      if (f6->isVisible()) f6->reject();
      return;
    }
    if (auto* f5 = dynamic_cast<venda::TForF5*>(&d)) {
      f5->show();
      (movimentoPedido.tipo == 0 ? f5->rbSuprimento : f5->rbSangria)->click();
      f5->Ed_Senha->setText(QString::fromStdString(senhaDaEstacao));
      f5->ED_Valor->setText(QString::fromStdString(Dinheiro(movimentoPedido.valor)));
      f5->Ed_Historico->setText("SIM");
      f5->btOk->click();
      movimentoPedido.feito = f5->result() == QDialog::Accepted && !f5->isVisible();
      if (f5->isVisible()) f5->reject();
      return;
    }
    venda_test::SenhaNoCaixa(d, senhaDaEstacao);
  };
  Caixa caixa;
  caixa.aceitaZ = aceitaZNoInicio;
  core_test::Instalacao inicio;
  core::DefinePastaPrograma(ProgramaDa(estacao));
  int ofertas = 0;
  struct {
    int tipo = -1;  // Falha, -1 none
    long escrita = 0;
  } golpe;
  // Each station's operator: one operator is logged in at one station only.
  static const char* const operadores[][2] = {{"ADMIN", "1234"}, {"GERENTE", "2222"}, {"CAIXA", "3333"}};
  const auto& operador = operadores[(estacao - 1) % 3];
  senhaDaEstacao = operador[1];
  venda_test::RodaPrograma(operador[0], operador[1], [&](venda::TForPri& tela) {
    Estacao e(tela, caixa);
    std::fprintf(out, "pronta %zu %d %d %d\n", caixa.textos.size(), caixa.ofertasZ,
                 static_cast<int>(core::WinPdv->Modo), core::WinPdv->CaixaAberto ? 1 : 0);
    std::fflush(out);
    for (;;) {
      const std::string l = leLinha();
      if (l == "sair") break;
      std::istringstream h(l);
      h >> relogioBase;
      relogioPartida = std::chrono::steady_clock::now();
      std::string resto;
      std::getline(h, resto);
      caixa.textos.clear();
      // A file write struck in the next operation: "disco <Falha> <write>".
      std::istringstream d(resto);
      std::string nome;
      if (d >> nome && nome == "disco") {
        d >> golpe.tipo >> golpe.escrita;
        std::fprintf(out, "disco\n");
        std::fflush(out);
        continue;
      }
      bool cheio = false;
      if (golpe.tipo >= 0) {
        // Every change to the shop's files counts, the printer's spared
        // (another device's), and only the cashier's thread: the seed's
        // write is the same however late a background checkpoint runs.
        paradox::crashtest::countEveryFileUnder(fs::weakly_canonical(mundo.inst).string(),
                                                fs::weakly_canonical(ProgramaDa(estacao) + "/ECF").string());
        paradox::crashtest::countOnlyThisThread(true);
        if (golpe.tipo == MorteNaEscrita)
          // not a sweep: the one write the seed drew for this operation
          paradox::crashtest::killAtWrite(golpe.escrita);
        else
          paradox::crashtest::diskFullAtWrite(golpe.escrita);
      }
      std::string r;
      try {
        r = e.Executa(resto);
      } catch (const std::exception& x) {
        r = std::string("excecao ") + x.what();
      }
      if (golpe.tipo >= 0) {
        cheio = paradox::crashtest::diskFullStruck();
        paradox::crashtest::killAtWrite(0);
        paradox::crashtest::diskFullAtWrite(0);
        paradox::crashtest::countOnlyThisThread(false);
        paradox::crashtest::countEveryFileUnder("");
        golpe.tipo = -1;
      }
      std::string ditos;
      for (const std::string& t : caixa.textos) {
        std::string u = t;
        for (char& c : u)
          if (c == '\n' || c == '\r' || c == '|') c = ' ';
        ditos += "|" + u;
      }
      std::fprintf(out, "%s%s%s\n", r.c_str(), ditos.c_str(), cheio ? "|#disco cheio" : "");
      std::fflush(out);
    }
    ofertas = caixa.ofertasZ;
  });
  (void)ofertas;
  std::fflush(out);
  _exit(!falhouAntes && ::testing::Test::HasFailure() ? 1 : 0);
}

// The parent's side of a station.
struct Processo {
  pid_t pid = -1;
  FILE* para = nullptr;
  int de = -1;
  std::string sobra;

  bool Vivo() const { return pid > 0; }
  // The next line of the station, or nullopt when it died or said nothing
  // within `segundos`.
  std::optional<std::string> Linha(int segundos) {
    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(segundos);
    for (;;) {
      const size_t fim = sobra.find('\n');
      if (fim != std::string::npos) {
        std::string l = sobra.substr(0, fim);
        sobra.erase(0, fim + 1);
        return l;
      }
      const auto falta =
          std::chrono::duration_cast<std::chrono::milliseconds>(limite - std::chrono::steady_clock::now());
      if (falta.count() <= 0) return std::nullopt;
      pollfd p{de, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(falta.count())) <= 0) continue;
      char b[4096];
      const ssize_t n = read(de, b, sizeof b);
      if (n <= 0) return std::nullopt;
      sobra.append(b, static_cast<size_t>(n));
    }
  }
  void Envia(const std::string& l) {
    std::fprintf(para, "%s\n", l.c_str());
    std::fflush(para);
  }
  // Ends the run: "sair", then its exit; killed when it does not go.
  int Termina() {
    if (!Vivo()) return -1;
    Envia("sair");
    int estado = 0;
    for (int i = 0; i < 600; ++i) {
      if (waitpid(pid, &estado, WNOHANG) == pid) break;
      if (i == 599) {
        kill(pid, SIGKILL);
        waitpid(pid, &estado, 0);
      }
      usleep(50000);
    }
    Fecha();
    return WIFEXITED(estado) ? WEXITSTATUS(estado) : -1;
  }
  // Stopped (SIGKILL) where the seed put the stop: waited for.
  bool Morreu() {
    int estado = 0;
    for (int i = 0; i < 100 && waitpid(pid, &estado, WNOHANG) != pid; ++i) usleep(20000);
    if (!WIFSIGNALED(estado) || WTERMSIG(estado) != SIGKILL) return false;
    Fecha();
    return true;
  }
  void Mata() {
    if (!Vivo()) return;
    kill(pid, SIGKILL);
    int estado = 0;
    waitpid(pid, &estado, 0);
    Fecha();
  }
  void Fecha() {
    if (para) fclose(para);
    if (de >= 0) close(de);
    para = nullptr;
    de = -1;
    pid = -1;
    sobra.clear();
  }
};

Processo Inicia(int estacao, const std::string& impressora, rtl::TDateTime agora, bool local, bool aceitaZ) {
  int ida[2], volta[2];
  if (pipe(ida) != 0 || pipe(volta) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    close(ida[1]);
    close(volta[0]);
    RodaEstacao(estacao, impressora, ida[0], volta[1]);
  }
  close(ida[0]);
  close(volta[1]);
  Processo p;
  p.pid = pid;
  p.para = fdopen(ida[1], "w");
  p.de = volta[0];
  char b[64];
  std::snprintf(b, sizeof b, "%.10f %d %d", agora, local ? 1 : 0, aceitaZ ? 1 : 0);
  p.Envia(b);
  return p;
}

// ---------------------------------------------------------------------------
// The books, read from the tables and the printer.

// The folders where a station's sales live: its point of sale tables and,
// once transferred, the back office's.
struct Pasta {
  std::string caminho, sufixo;  // "PDV" for the point of sale's tables
};
std::vector<Pasta> PastasDeVenda() {
  std::vector<Pasta> r;
  for (const std::string& p : mundo.pdvs) r.push_back({p, "PDV"});
  r.push_back({mundo.local, ""});
  return r;
}

void ParaCada(const std::string& pasta, const std::string& tabela, const std::function<void(bde::TTable&)>& f) {
  bde::TTable t;
  t.DatabaseName = pasta;
  t.TableName = tabela;
  t.Open();
  for (t.First(); !t.Eof(); t.Next()) f(t);
}

// An order: its folder and number (each folder numbers its own).
using Chave = std::pair<std::string, int64_t>;

struct Cabecalho {
  int64_t pedido = 0, total = 0, troco = 0, cupom = 0, terminal = 0;
  std::string status, serie, pasta;
  Chave chave() const { return {pasta, pedido}; }
  // Recorded on the coupon of the printer `serie` of station `numero`: by
  // its serial, or by its terminal where the family gives none.
  bool DaImpressora(const std::string& s, int numero) const {
    return serie == s || (serie.empty() && terminal == numero);
  }
};

struct Livros {
  std::vector<Cabecalho> vendas;
  std::map<Chave, int64_t> aPrazo;                  // order -> owed (debits less credits)
  std::map<int64_t, std::map<int, int64_t>> caixa;  // order -> means -> cash-book amount
  std::map<int, int64_t> caixaPorMeio;
  std::map<std::string, int64_t> vendido;  // item -> thousandths sold on recorded orders
  std::map<std::string, int64_t> estoque;  // item -> thousandths on hand
};

// `locais`: the point of sale folders of stations cut off from the back
// office, whose sales take no stock until the back office processes them.
Livros LeLivros(const std::set<std::string>& locais) {
  Livros l;
  std::set<Chave> lancados;
  for (const Pasta& p : PastasDeVenda()) {
    ParaCada(p.caminho, p.sufixo.empty() ? "TbVenda" : "TbVenPDV", [&](bde::TTable& t) {
      Cabecalho c;
      c.pedido = t.FieldByName("PED_MSA")->AsInteger();
      c.total = Centavos(t.FieldByName("TOT_MSA")->AsFloat());
      c.troco = Centavos(t.FieldByName("TRC_MSA")->AsFloat());
      c.cupom = t.FieldByName("CPF_MSA")->AsInteger();
      c.status = t.FieldByName("STA_MSA")->AsString();
      c.serie = t.FieldByName("NSF_MSA")->AsString();
      c.terminal = t.FieldByName("NRM_MSA")->AsInteger();
      c.pasta = p.caminho;
      if (c.status == "L") lancados.insert(c.chave());
      l.vendas.push_back(c);
    });
  }
  for (const Pasta& p : PastasDeVenda()) {
    ParaCada(p.caminho, "TbMsp" + p.sufixo, [&](bde::TTable& t) {
      if (lancados.count({p.caminho, t.FieldByName("PED_MSP")->AsInteger()}) && !locais.count(p.caminho))
        l.vendido[t.FieldByName("COD_MSP")->AsString()] += std::llround(t.FieldByName("QTD_MSP")->AsFloat() * 1000);
    });
    ParaCada(p.caminho, "TbLanRec" + p.sufixo, [&](bde::TTable& t) {
      const int64_t v = Centavos(t.FieldByName("VAL_LAN")->AsFloat());
      l.aPrazo[{p.caminho, t.FieldByName("PED_LAN")->AsInteger()}] +=
          t.FieldByName("D_C_LAN")->AsString() == "C" ? -v : v;
    });
  }
  for (const std::string& pdv : mundo.pdvs)
    ParaCada(pdv, "TbLcp", [&](bde::TTable& t) {
      const int64_t v =
          Centavos(t.FieldByName("VLR_LCP")->AsFloat()) * (t.FieldByName("D_C_LCP")->AsString() == "D" ? -1 : 1);
      l.caixa[t.FieldByName("PED_LCP")->AsInteger()][static_cast<int>(t.FieldByName("FPG_LCP")->AsInteger())] += v;
      l.caixaPorMeio[static_cast<int>(t.FieldByName("FPG_LCP")->AsInteger())] += v;
    });
  ParaCada(mundo.local, "TbSit", [&](bde::TTable& t) {
    l.estoque[t.FieldByName("ITE_SIT")->AsString()] = std::llround(t.FieldByName("SFI_SIT")->AsFloat() * 1000);
  });
  return l;
}

// Item -> thousandths on the recorded orders of a point of sale folder.
std::map<std::string, int64_t> VendidoNaPasta(const std::string& pdv) {
  std::set<int64_t> lancados;
  ParaCada(pdv, "TbVenPDV", [&](bde::TTable& t) {
    if (t.FieldByName("STA_MSA")->AsString() == "L") lancados.insert(t.FieldByName("PED_MSA")->AsInteger());
  });
  std::map<std::string, int64_t> r;
  ParaCada(pdv, "TbMspPDV", [&](bde::TTable& t) {
    if (lancados.count(t.FieldByName("PED_MSP")->AsInteger()))
      r[t.FieldByName("COD_MSP")->AsString()] += std::llround(t.FieldByName("QTD_MSP")->AsFloat() * 1000);
  });
  return r;
}

// The coupons a printer closed, by number: their totals; and those cancelled after.
struct Rolo {
  std::map<int, int64_t> fechados;
  std::set<int> cancelados;
};
Rolo LeRolo(const std::string& pastaEcf, const std::string& simulador) {
  Rolo r;
  std::ifstream f(pastaEcf + "/" + simulador + ".roll");
  int coo = 0;
  for (std::string l; std::getline(f, l);) {
    if (l.rfind("CUPOM FISCAL  COO:", 0) == 0) {
      coo = std::stoi(l.substr(18));
    } else if (l.rfind("TOTAL ", 0) == 0 && coo > 0) {
      r.fechados[coo] = CentavosDoTexto(l.substr(6));
      coo = 0;
    } else if (l.rfind("CANCELAMENTO DO CUPOM COO:", 0) == 0) {
      r.cancelados.insert(std::stoi(l.substr(26)));
    } else if (l.rfind("CUPOM CANCELADO", 0) == 0 || l.rfind("COMPROVANTE", 0) == 0 || l.rfind("REDUCAO", 0) == 0) {
      coo = 0;
    }
  }
  return r;
}

// ---------------------------------------------------------------------------
// The day.

const char* NomeModo(int modo) {
  return modo == core::modoCaixa ? "caixa" : modo == core::modoPedido ? "pedido" : "venda";
}

struct EstacaoDoDia {
  int numero = 1;
  Familia familia;
  std::string pastaEcf, serie;
  // The counter: orders taken in mode "pedido", then the till opened in
  // mode "caixa", the orders received, cash supplied and withdrawn, and the
  // till closed, which moves the day to the back office.
  bool balcao = false, local = false;  // local: cut off from the back office
  std::string modo = "venda";
  bool caixaAberto = false;
  std::string pasta;  // its point of sale tables, maybe another station's
  Processo processo;
  int64_t totalGeralAntes = 0;
  size_t reducoesAntes = 0;
};

// The printer's date of a moment: yyyymmdd.
int DataDaImpressora(rtl::TDateTime t) { return std::stoi(rtl::FormatDateTime("yyyymmdd", t)); }

const std::string& PastaDa(const EstacaoDoDia& e) { return e.pasta; }

class DiaDeLoja {
 public:
  DiaDeLoja(uint64_t semente, const Opcoes& o) : semente_(semente), o_(o), sorte_(semente) {}

  Resumo Roda() {
    Monta();
    agora_ = std::floor(rtl::Date()) + 8.0 / 24;
    for (const auto& e : estacoes_)
      if (e.balcao) locais_.insert(PastaDa(e));
    antes_ = LeLivros(locais_);
    for (auto& e : estacoes_) {
      if (!Inicia(e)) return resumo_;
    }
    const int vendas = o_.vendas / 2 + sorte_.Ate(o_.vendas);
    for (int i = 0; i < vendas && !resumo_.quebra; ++i) {
      if (o_.operacoes >= 0 && resumo_.operacoes >= o_.operacoes) break;
      if (i == vendas / 2 && sorte_.Chance(o_.noites)) {
        // The shop closes and opens on the next morning, after a day
        // skipped or a weekend: every station started again.
        const int dias = 1 + sorte_.Ate(3);
        agora_ = std::floor(agora_) + dias + 8.0 / 24;
        if (o_.registro) o_.registro("o relógio anda " + std::to_string(dias) + " dia(s)");
        bool ok = true;
        for (auto& x : estacoes_) ok = ok && Reinicia(x, false);
        if (!ok) break;
      }
      EstacaoDoDia& e = estacoes_[static_cast<size_t>(sorte_.Ate(static_cast<int>(estacoes_.size())))];
      agora_ += (1 + sorte_.Ate(4)) / 1440.0;
      if (o_.falhasImpressora && sorte_.Chance(3)) {
        if (!Reinicia(e, false)) break;
        continue;
      }
      std::string falha = " -1 -1";
      if (o_.falhasImpressora && sorte_.Chance(25))
        falha = " " + std::to_string(sorte_.Ate(Reinicio + 1)) + " " +
                std::to_string(sorte_.Chance(40) ? 1000 : sorte_.Ate(6));
      const std::string z = sorte_.Chance(70) ? "1" : "0";
      golpe_.reset();
      if (o_.falhasDisco > 0 && sorte_.Chance(o_.falhasDisco))
        golpe_ = Golpe{e.numero, sorte_.Chance(50) ? MorteNaEscrita : DiscoCheio, 1 + sorte_.Ate(120)};
      if (!e.balcao) {
        Operacao(e, "venda " + std::to_string(sorte_.Proximo()) + " " + z + falha);
      } else if (e.modo == "pedido") {
        // Orders are taken cut off from the back office, which would take
        // them away from the till at once.
        if (e.caixaAberto && (o_.fechamentos >= 100 || !e.local)) {
          Operacao(e, "caixa " + z);
        } else if (!e.local) {
          // On a folder shared with a till still open, the orders wait for
          // it to close.
          if (TillAbertoNaPasta(e)) continue;
          if (!MudaLocal(e, true)) break;
        } else if (static_cast<int>(Pendentes(e).size()) < 1 + sorte_.Ate(4)) {
          Operacao(e, "pedido " + std::to_string(sorte_.Proximo()));
        } else {
          Operacao(e, "modo caixa");
        }
      } else if (!e.caixaAberto) {
        Operacao(e, Pendentes(e).empty() ? "modo pedido" : "caixa " + z);
      } else if (Pendentes(e).empty() && e.local) {
        // The till closes with the back office in reach: the day moves
        // there. Or it stays open while the counter takes more orders.
        if (o_.fechamentos < 100 && !sorte_.Chance(o_.fechamentos)) {
          Operacao(e, "modo pedido");
        } else if (!MudaLocal(e, false)) {
          break;
        }
      } else if (sorte_.Chance(15)) {
        // Supplied, or withdrawn from what the drawer holds.
        const int64_t naGaveta = gaveta_[1];
        const bool sangria = naGaveta > 100 && sorte_.Chance(50);
        const int64_t valor = 1 + sorte_.Ate(static_cast<int>(sangria ? std::min<int64_t>(naGaveta, 50000) : 20000));
        Operacao(e, "movimento " + std::string(sangria ? "1 " : "0 ") + std::to_string(valor));
      } else if (EstacaoDoDia* outra = OutroCaixa(e); outra && !Pendentes(e).empty() && sorte_.Chance(40)) {
        Disputa(e, *outra, Pendentes(e).front(), z, falha);
      } else if (!Pendentes(e).empty()) {
        Operacao(e, "recebe " + std::to_string(Pendentes(e).front()) + " " + std::to_string(sorte_.Proximo()) + " " +
                        z + falha);
      } else {
        Operacao(e, "caixa " + z);
      }
    }
    for (auto& e : estacoes_) {
      const int saida = e.processo.Termina();
      if (saida != 0 && !resumo_.quebra)
        Anota(-1, "estação " + std::to_string(e.numero) + " terminou",
              "a estação termina com código " + std::to_string(saida));
    }
    if (!resumo_.quebra) ConfereComPxlib();
    if (std::getenv("VOZ_SIM_ROLO"))
      for (auto& e : estacoes_) {
        ecfsim::test::UseFolder(e.pastaEcf);
        std::fprintf(stderr, "%s\n", ecfsim::test::ReadRoll(e.familia.simulador).c_str());
      }
    return resumo_;
  }

 private:
  // The day's tables of sales, items, receivables and stock read by pxlib
  // with the rows the engine counts.
  void ConfereComPxlib() {
    std::vector<std::pair<std::string, std::string>> tabelas;
    for (const Pasta& p : PastasDeVenda())
      for (const char* t : {"TbVen", "TbMsp", "TbLanRec"})
        tabelas.emplace_back(p.caminho,
                             std::string(t) + (p.sufixo.empty() ? (std::string(t) == "TbVen" ? "da" : "") : p.sufixo));
    tabelas.emplace_back(mundo.local, "TbSit");
    int lidas = 0;
    for (const auto& [pasta, nome] : tabelas) {
      std::string arquivo;
      for (const auto& f : fs::directory_iterator(pasta)) {
        std::string n = f.path().filename().string();
        for (char& c : n) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        std::string q = nome + ".db";
        for (char& c : q) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (n == q) arquivo = f.path().string();
      }
      if (arquivo.empty()) continue;
      bde::TTable t;
      t.DatabaseName = pasta;
      t.TableName = nome;
      t.Open();
      const int n = t.RecordCount();
      t.Close();
      FILE* p = ::popen((std::string(PXPEER_PATH) + " --csv '" + arquivo + "' 2>&1").c_str(), "r");
      std::string saida;
      char b[4096];
      for (size_t k; p && (k = std::fread(b, 1, sizeof b, p)) > 0;) saida.append(b, k);
      const int codigo = p ? ::pclose(p) : -1;
      if (codigo != 0 || saida.rfind("#records=" + std::to_string(n) + " ", 0) != 0)
        return Anota(
            resumo_.operacoes, "fim do dia",
            "pxlib não lê " + arquivo + " com as " + std::to_string(n) + " linhas do motor: " + saida.substr(0, 200));
      ++lidas;
    }
    if (o_.registro) o_.registro("pxlib leu " + std::to_string(lidas) + " tabelas");
  }

  void Monta() {
    fs::remove_all(mundo.inst);
    fs::copy(mundo.modelo, mundo.inst, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    // Stations beside the first, on its back office, each with its own
    // printer: installed once, kept in the model.
    if (static_cast<int>(mundo.pdvs.size()) < o_.estacoes) {
      while (static_cast<int>(mundo.pdvs.size()) < o_.estacoes) {
        const int n = static_cast<int>(mundo.pdvs.size()) + 1;
        const demo::Resumo r =
            venda_test::InstalaDemoComImpressora(ProgramaDa(n), VOZ_PASTA_BIBLIOTECAS, n, ProgramaDa(1));
        mundo.pdvs.push_back(r.pathPdv + "Tabelas/001");
      }
      fs::remove_all(mundo.modelo);
      fs::copy(mundo.inst, mundo.modelo, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    }
    // Two stations or more: as many as the seed says, up to the most asked.
    const int estacoes = o_.estacoes > 2 ? 2 + sorte_.Ate(o_.estacoes - 1) : o_.estacoes;
    const bool partilha = estacoes >= 2 && o_.partilhas > 0 && sorte_.Chance(o_.partilhas);
    for (int n = 1; n <= estacoes; ++n) {
      EstacaoDoDia e;
      e.numero = n;
      e.pasta = mundo.pdvs[static_cast<size_t>(partilha && n == 2 ? 0 : n - 1)];
      e.familia = kFamilias[sorte_.Ate(static_cast<int>(std::size(kFamilias)))];
      e.pastaEcf = ProgramaDa(n) + "/ECF";
      ini::TIniFile ini(ProgramaDa(n) + "/VOZ.INI");
      if (*e.familia.modelo) {
        ini.WriteString("funcionamento", "modelo_ecf", e.familia.modelo);
      } else {
        ini.WriteString("funcionamento", "Termica", "SIM");
      }
      // The cash movements open the drawer through the NFC-e library.
      fs::create_directories(ProgramaDa(n) + "/Reports");
      std::ofstream(ProgramaDa(n) + "/Reports/ConfigNFe001.ini") << "[NFCE]\r\nPastaSaida=NFCe\r\n[SIMULACAO]\r\n";
      if (!fs::exists(ProgramaDa(n) + "/libnfe.so"))
        fs::create_symlink(std::string(VOZ_PASTA_BIBLIOTECAS) + "/libnfe.so", ProgramaDa(n) + "/libnfe.so");
      e.balcao = sorte_.Chance(o_.balcoes) || (partilha && n <= 2);
      // The second station keeps its point of sale tables in the first's
      // folder: the shop's counters on one order folder.
      if (partilha && n == 2)
        ini.WriteString("funcionamento", "path_pdv",
                        ini::TIniFile(ProgramaDa(1) + "/VOZ.INI").ReadString("funcionamento", "path_pdv", ""));
      if (e.balcao) {
        e.local = true;
        ini.WriteString("funcionamento", "modo", "pedido");
        ini.WriteString("gerais", "modo_caixa", "fechado");
      }
      ecfsim::test::UseFolder(e.pastaEcf);
      e.totalGeralAntes = ecfsim::test::ReadState(e.familia.simulador).grand_total;
      e.reducoesAntes = ecfsim::test::ReadState(e.familia.simulador).reductions.size();
      estacoes_.push_back(e);
    }
    if (o_.registro) {
      std::string s = "semente " + std::to_string(semente_);
      for (const auto& e : estacoes_)
        s += ", estação " + std::to_string(e.numero) + " " + e.familia.simulador + (e.balcao ? " balcão" : " venda") +
             (e.pasta != mundo.pdvs[static_cast<size_t>(e.numero - 1)] ? " na pasta da estação 1" : "");
      o_.registro(s);
    }
  }

  void Relogios(EstacaoDoDia& e) {
    ecfsim::test::UseFolder(e.pastaEcf);
    ecfsim::test::SetClock(e.familia.simulador, rtl::FormatDateTime("yyyy-mm-dd hh:nn:ss", agora_));
  }

  bool Inicia(EstacaoDoDia& e) {
    Relogios(e);
    // A Z the printer owes (an earlier day with movement left open) is
    // offered at every start until it is issued.
    const ecfsim::State s = ecfsim::test::ReadState(e.familia.simulador);
    const bool devida = ZDevida(e);
    e.processo = loja::Inicia(e.numero, e.familia.simulador, agora_, e.local, sorte_.Chance(60));
    const auto l = e.processo.Linha(60);
    if (!l || l->rfind("pronta", 0) != 0) {
      Anota(resumo_.operacoes, "início da estação " + std::to_string(e.numero),
            "nenhuma estação parada: VOZ não chegou à tela de venda");
      e.processo.Mata();
      return false;
    }
    if (o_.registro) o_.registro("estação " + std::to_string(e.numero) + " " + *l);
    {
      std::istringstream in(*l);
      std::string pronta;
      int textos = 0, ofertas = 0, modo = 0;
      in >> pronta >> textos >> ofertas >> modo >> e.caixaAberto;
      e.modo = NomeModo(modo);
      if (devida && ofertas == 0)
        Anota(resumo_.operacoes, "início da estação " + std::to_string(e.numero) + " " + *l,
              "a redução Z devida do dia " + std::to_string(s.day_date) + " não foi oferecida");
    }
    // A sale the start restored is closed before anything else.
    Operacao(e, "retoma");
    return !resumo_.quebra;
  }

  // The station ended and started again: by its operator, or after it was
  // stopped.
  bool Reinicia(EstacaoDoDia& e, bool parada) {
    ++resumo_.reinicios;
    if (!parada) {
      const int saida = e.processo.Termina();
      if (saida != 0) {
        Anota(resumo_.operacoes, "estação " + std::to_string(e.numero) + " saiu",
              "a estação termina com código " + std::to_string(saida));
        return false;
      }
    }
    return Inicia(e);
  }

  // An operation, struck at a file write when the seed put one there: the
  // station killed at it (restarted as after any stop), or the disk full
  // from it on; then, the disk freed, the sale left open is closed as it
  // stands and the station started again.
  void Operacao(EstacaoDoDia& e, const std::string& op) {
    if (!golpe_ || golpe_->estacao != e.numero) return Opera(e, op);
    const Golpe g = *golpe_;
    golpe_.reset();
    char agora[32];
    std::snprintf(agora, sizeof agora, "%.10f", agora_);
    e.processo.Envia(std::string(agora) + " disco " + std::to_string(g.tipo) + " " + std::to_string(g.escrita));
    if (e.processo.Linha(60) != "disco")
      return Anota(resumo_.operacoes, "estação " + std::to_string(e.numero) + ": disco",
                   "nenhuma estação parada: a estação não respondeu");
    if (o_.registro) o_.registro("  " + std::string(NomeFalha(g.tipo)) + " na escrita " + std::to_string(g.escrita));
    golpeado_ = g.tipo;
    // On a full disk the books are judged once the station started again.
    adia_ = g.tipo == DiscoCheio;
    const long n = resumo_.operacoes;
    Opera(e, op);
    golpeado_ = -1;
    const bool cheio = resposta_.find("|#disco cheio") != std::string::npos;
    if (adia_ && cheio && !resumo_.quebra) {
      ++resumo_.falhas[DiscoCheio];
      Opera(e, "retoma");
      adia_ = false;
      Reinicia(e, false);
    } else if (adia_ && resposta_.rfind("aberta", 0) == 0) {
      Anota(n, "estação " + std::to_string(e.numero) + ": " + op + " " + resposta_,
            "nenhuma estação parada: a venda não fechou nem foi abandonada");
    }
    adia_ = false;
    if (!adiado_ || resumo_.quebra) return adiado_.reset();
    const Adiado a = *adiado_;
    adiado_.reset();
    Confere(a.n, a.descricao, a.venda ? &*a.venda : nullptr, &e);
  }

  void Opera(EstacaoDoDia& e, const std::string& op) {
    const long n = resumo_.operacoes++;
    Relogios(e);
    char b[64];
    std::snprintf(b, sizeof b, "%.10f ", agora_);
    const std::string descricao = "estação " + std::to_string(e.numero) + ": " + op;
    e.processo.Envia(b + op);
    const auto l = e.processo.Linha(60);
    resposta_ = l ? *l : "";
    if (o_.registro) o_.registro(std::to_string(n) + " " + descricao + " -> " + (l ? *l : "(nada)"));
    if (!l) {
      if (e.processo.Morreu()) {
        ++resumo_.falhas[golpeado_ == MorteNaEscrita ? MorteNaEscrita : Reinicio];
        if (o_.registro) o_.registro("  parada; reinício");
        Reinicia(e, true);
        return;
      }
      e.processo.Mata();
      return Anota(n, descricao, "nenhuma estação parada: a estação não respondeu");
    }
    std::istringstream in(*l);
    std::string tipo;
    in >> tipo;
    if (tipo == "pedido") {
      int64_t pedido = 0;
      in >> pedido;
      if (pedido > 0) Pendentes(e).push_back(pedido), vistos_.insert({PastaDa(e), pedido});
      return Confere(n, descricao + " " + *l, nullptr);
    }
    if (tipo == "excecao")
      return Anota(n, descricao + " " + *l, "nenhuma estação parada: a operação terminou numa exceção");
    if (tipo == "modo") {
      int modo = 0;
      in >> modo;
      e.modo = NomeModo(modo);
      return Confere(n, descricao + " " + *l, nullptr);
    }
    if (tipo == "caixa") {
      in >> e.caixaAberto;
      return Confere(n, descricao + " " + *l, nullptr);
    }
    if (tipo == "movimento") {
      bool feito = false;
      in >> feito;
      std::istringstream pedida(op);
      std::string nome;
      int sangria = 0;
      int64_t valor = 0;
      pedida >> nome >> sangria >> valor;
      if (feito) gaveta_[1] += sangria ? -valor : valor;
      return Confere(n, descricao + " " + *l, nullptr);
    }
    Venda v;
    v.fim = tipo;
    in >> v.devido >> v.dinheiro >> v.pix >> v.troco >> v.aPrazo >> v.linhas >> v.cancelados >> v.condicao >> v.falha >>
        v.pedido;
    if (v.falha >= 0 && v.falha != Reinicio) ++resumo_.falhas[v.falha];
    if (v.fim == "aberta" && golpeado_ != DiscoCheio)
      return Anota(n, descricao + " " + *l, "nenhuma estação parada: a venda não fechou nem foi abandonada");
    if (v.fim == "fechada") {
      ++resumo_.vendas;
      // Mode "caixa" keeps the cash book: cash net of the change, PIX.
      if (e.modo == "caixa") {
        gaveta_[1] += v.dinheiro - v.troco;
        gaveta_[12] += v.pix;
      }
      aPrazo_ += v.aPrazo;
      // Every order is received once.
      if (v.pedido > 0 && (op.rfind("recebe ", 0) == 0 || op.rfind("paga ", 0) == 0) &&
          recebidos_.count({PastaDa(e), v.pedido}))
        Anota(n, descricao + " " + *l, "o pedido " + std::to_string(v.pedido) + " foi recebido duas vezes");
      auto& p = Pendentes(e);
      const bool recebido = std::find(p.begin(), p.end(), v.pedido) != p.end();
      p.erase(std::remove(p.begin(), p.end(), v.pedido), p.end());
      if (recebido) recebidos_.insert({PastaDa(e), v.pedido});
      if (!recebido) v.pedido = 0;
    }
    Confere(n, descricao + " " + *l, v.fim == "fechada" ? &v : nullptr, &e);
    // A sale on a day whose Z the printer owes has it offered, however often
    // it was declined before; accepted, the Z is no longer owed.
    std::istringstream pedida(op);
    std::string nome;
    uint64_t semente = 0;
    int aceitaZ = 0;
    pedida >> nome >> semente >> aceitaZ;
    if (nome == "venda" && aceitaZ && v.falha < 0 && golpeado_ < 0 && (v.fim == "fechada" || v.fim == "abandonada") &&
        ZDevida(e))
      Anota(n, descricao + " " + *l, "a redução Z devida não foi emitida com a venda que a aceitava");
  }

  // The orders taken at a point of sale folder and not yet received.
  std::vector<int64_t>& Pendentes(const EstacaoDoDia& e) { return pendentes_[PastaDa(e)]; }

  // Another till open on `e`'s folder, in mode "caixa".
  EstacaoDoDia* OutroCaixa(const EstacaoDoDia& e) {
    for (EstacaoDoDia& f : estacoes_)
      if (f.numero != e.numero && PastaDa(f) == PastaDa(e) && f.modo == "caixa" && f.caixaAberto) return &f;
    return nullptr;
  }
  bool TillAbertoNaPasta(const EstacaoDoDia& e) { return OutroCaixa(e) != nullptr; }

  // The stations on `e`'s folder cut off from the back office, or back in
  // its reach, together: each started again.
  bool MudaLocal(EstacaoDoDia& e, bool local) {
    for (EstacaoDoDia& f : estacoes_) {
      if (PastaDa(f) != PastaDa(e) || f.local == local) continue;
      f.local = local;
      if (!Reinicia(f, false)) return false;
    }
    return true;
  }

  // Two tills on one order folder recall the same order: while the first
  // holds it the second is refused, and once the first received it too.
  void Disputa(EstacaoDoDia& e, EstacaoDoDia& f, int64_t pedido, const std::string& z, const std::string& falha) {
    const std::string numero = std::to_string(pedido);
    Operacao(e, "retem " + numero + " " + z);
    if (resumo_.quebra || resposta_.rfind("retido", 0) != 0) return;
    char retido[16];
    std::snprintf(retido, sizeof retido, "%03d", e.numero);
    Recusa(f, pedido, "está em uso no terminal " + std::string(retido));
    if (resumo_.quebra) return;
    Operacao(e, "paga " + std::to_string(sorte_.Proximo()) + " " + z + falha);
    if (!resumo_.quebra && recebidos_.count({PastaDa(e), pedido})) Recusa(f, pedido, "");
  }

  // `f` recalls `pedido` and must be refused, saying `motivo` where given.
  void Recusa(EstacaoDoDia& f, int64_t pedido, const std::string& motivo) {
    const std::string numero = std::to_string(pedido);
    const long n = resumo_.operacoes;
    Operacao(f, "recebe " + numero + " " + std::to_string(sorte_.Proximo()) + " 1 -1 -1");
    if (resposta_.empty()) return;
    if (resposta_.rfind("recusado", 0) != 0 ||
        (!motivo.empty() && resposta_.find("Pedido " + numero + " " + motivo) == std::string::npos))
      Anota(n, "estação " + std::to_string(f.numero) + ": recebe " + numero + " -> " + resposta_,
            "o pedido " + numero + (motivo.empty() ? " já recebido" : " retido em outra estação") +
                " não foi recusado" + (motivo.empty() ? "" : " com \"Pedido " + numero + " " + motivo + ".\""));
  }

  bool ZDevida(EstacaoDoDia& e) {
    ecfsim::test::UseFolder(e.pastaEcf);
    const ecfsim::State s = ecfsim::test::ReadState(e.familia.simulador);
    return s.day == ecfsim::DayState::Open && s.day_date < DataDaImpressora(agora_) && s.today.Moved();
  }

  void Anota(long n, const std::string& descricao, const std::string& invariante) {
    if (resumo_.quebra) return;
    resumo_.quebra = loja::Quebra{semente_, n, descricao, invariante};
  }

  // Every invariant, after operation `n`.
  void Confere(long n, const std::string& descricao, const Venda* venda, const EstacaoDoDia* estacao = nullptr) {
    if (adia_) {
      if (!adiado_ || venda) adiado_ = Adiado{n, descricao, venda ? std::optional<Venda>(*venda) : std::nullopt};
      return;
    }
    // What a counter sold while cut off took no stock; what of it a transfer
    // (at a start in reach of the back office, or at the till's close) moved
    // there takes none either.
    std::set<std::string> lidas;
    for (const EstacaoDoDia& e : estacoes_) {
      if (!e.balcao || !lidas.insert(PastaDa(e)).second) continue;
      const std::map<std::string, int64_t> agora = VendidoNaPasta(PastaDa(e));
      std::map<std::string, int64_t>& antes = vendidoNoBalcao_[PastaDa(e)];
      if (!e.local)
        for (const auto& [item, q] : antes) {
          const int64_t resta = agora.count(item) ? agora.at(item) : 0;
          if (resta < q) semEstoque_[item] += q - resta;
        }
      antes = agora;
    }
    const Livros l = LeLivros(locais_);
    auto quebra = [&](const std::string& s) { Anota(n, descricao, s); };
    std::set<Chave> pedidosAntes;
    for (const Cabecalho& c : antes_.vendas) pedidosAntes.insert(c.chave());
    // Every coupon a printer closed is one recorded sale with its total, and
    // no recorded fiscal sale lacks its coupon; the grand total is the sum
    // of the coupons and never goes down.
    for (EstacaoDoDia& e : estacoes_) {
      ecfsim::test::UseFolder(e.pastaEcf);
      const ecfsim::State s = ecfsim::test::ReadState(e.familia.simulador);
      if (e.serie.empty()) e.serie = s.serial;
      const Rolo r = LeRolo(e.pastaEcf, e.familia.simulador);
      int64_t soma = 0;
      for (const auto& [coo, total] : r.fechados) {
        soma += total;
        if (r.cancelados.count(coo)) continue;
        int achados = 0;
        for (const Cabecalho& c : l.vendas)
          if (c.status == "L" && c.DaImpressora(s.serial, e.numero) && c.cupom == coo) {
            ++achados;
            if (c.total != total)
              quebra("o cupom " + std::to_string(coo) + " de " + s.serial + " totaliza " + Dinheiro(total) +
                     " e a venda gravada " + Dinheiro(c.total));
          }
        std::string gravadas;
        for (const Cabecalho& c : l.vendas)
          if (c.cupom == coo)
            gravadas += " " + std::to_string(c.pedido) + c.status + ":" + c.serie + "#" + std::to_string(c.cupom);
        if (achados != 1)
          quebra("(" + gravadas + ") " + "o cupom " + std::to_string(coo) + " de " + s.serial + " fechado está em " +
                 std::to_string(achados) + " vendas gravadas");
      }
      for (const Cabecalho& c : l.vendas)
        if (c.status == "L" && c.DaImpressora(s.serial, e.numero) && c.cupom > 0 && !pedidosAntes.count(c.chave()) &&
            !r.fechados.count(static_cast<int>(c.cupom)))
          quebra("a venda " + std::to_string(c.pedido) + " gravada com o cupom " + std::to_string(c.cupom) + " de " +
                 s.serial + " que a impressora não fechou");
      if (s.grand_total - e.totalGeralAntes != soma)
        quebra("o totalizador geral de " + s.serial + " andou " + Dinheiro(s.grand_total - e.totalGeralAntes) +
               " e os cupons somam " + Dinheiro(soma));
      if (s.grand_total < ultimoTotalGeral_[e.numero]) quebra("o totalizador geral de " + s.serial + " diminuiu");
      ultimoTotalGeral_[e.numero] = s.grand_total;
      std::map<int, int> zs;
      for (const ecfsim::ZRecord& z : s.reductions)
        if (++zs[z.date] > 1) quebra("duas reduções Z do dia " + std::to_string(z.date) + " em " + s.serial);
      // None when none was owed: each Z of the run closes an earlier day
      // that had movement.
      for (size_t k = e.reducoesAntes; k < s.reductions.size(); ++k)
        if (!s.reductions[k].totals.Moved() || s.reductions[k].date >= DataDaImpressora(agora_))
          quebra("a redução Z do dia " + std::to_string(s.reductions[k].date) + " em " + s.serial + " não era devida");
    }
    // No recorded sale of the day that is not in the point of sale's
    // fiscal story: each sale recorded now has its coupon (above); the
    // last sale's money balances.
    if (venda) {
      const Cabecalho* nova = nullptr;
      for (const Cabecalho& c : l.vendas)
        if (c.status == "L" && !pedidosAntes.count(c.chave()) &&
            (venda->pedido > 0 ? c.chave() == Chave{PastaDa(*estacao), venda->pedido} : !vistos_.count(c.chave())))
          nova = &c;
      if (!nova) return quebra("a venda fechada não foi gravada");
      vistos_.insert(nova->chave());
      const int64_t recebido = venda->dinheiro + venda->pix;
      const int64_t deve = l.aPrazo.count(nova->chave()) ? l.aPrazo.at(nova->chave()) : 0;
      if (nova->total != venda->devido)
        quebra("a venda " + std::to_string(nova->pedido) + " gravada com " + Dinheiro(nova->total) +
               " e a tela cobrou " + Dinheiro(venda->devido));
      if (recebido - nova->troco != nova->total - deve)
        quebra("recebido - troco = devido - a prazo: " + Dinheiro(recebido) + " - " + Dinheiro(nova->troco) + " != " +
               Dinheiro(nova->total) + " - " + Dinheiro(deve) + " (pedido " + std::to_string(nova->pedido) + ")");
      if (deve != venda->aPrazo)
        quebra("o a receber do pedido " + std::to_string(nova->pedido) + " é " + Dinheiro(deve) +
               " e o cliente ficou devendo " + Dinheiro(venda->aPrazo));
    }
    // The cash book of each means is what the drawer took.
    for (int meio : {1, 12}) {
      const int64_t livro = (l.caixaPorMeio.count(meio) ? l.caixaPorMeio.at(meio) : 0) -
                            (antes_.caixaPorMeio.count(meio) ? antes_.caixaPorMeio.at(meio) : 0);
      if (livro != gaveta_[meio])
        quebra("o caixa da forma " + std::to_string(meio) + " registra " + Dinheiro(livro) + " e a gaveta tomou " +
               Dinheiro(gaveta_[meio]));
    }
    // Receivables are what is owed.
    int64_t devido = 0;
    for (const auto& [chave, v] : l.aPrazo)
      if (!antes_.aPrazo.count(chave)) devido += v;
    if (devido != aPrazo_)
      quebra("o contas a receber soma " + Dinheiro(devido) + " e os clientes devem " + Dinheiro(aPrazo_));
    // Stock is the start less what was sold.
    for (const auto& [item, q] : l.estoque) {
      const int64_t inicio = antes_.estoque.count(item) ? antes_.estoque.at(item) : 0;
      const int64_t vendido = (l.vendido.count(item) ? l.vendido.at(item) : 0) -
                              (antes_.vendido.count(item) ? antes_.vendido.at(item) : 0) -
                              (semEstoque_.count(item) ? semEstoque_.at(item) : 0);
      if (q != inicio - vendido)
        quebra("o estoque de " + item + " é " + std::to_string(q) + " e devia ser " + std::to_string(inicio) + " - " +
               std::to_string(vendido));
    }
  }

  uint64_t semente_;
  Opcoes o_;
  Sorte sorte_;
  Resumo resumo_;
  rtl::TDateTime agora_ = 0;
  std::vector<EstacaoDoDia> estacoes_;
  Livros antes_;
  std::map<int, int64_t> gaveta_, ultimoTotalGeral_;
  int64_t aPrazo_ = 0;
  std::set<Chave> vistos_;
  std::set<Chave> recebidos_;                              // orders received at a till
  std::map<std::string, std::vector<int64_t>> pendentes_;  // folder -> orders taken, not received
  struct Golpe {
    int estacao = 0, tipo = -1;
    long escrita = 0;
  };
  std::optional<Golpe> golpe_;  // the next operation's file write struck
  int golpeado_ = -1;           // the fault of the operation running
  // The books' check put off while the disk is full: after which
  // operation, and the sale it closed.
  struct Adiado {
    long n = 0;
    std::string descricao;
    std::optional<Venda> venda;
  };
  bool adia_ = false;
  std::optional<Adiado> adiado_;
  std::string resposta_;  // the last operation's answer ("": none)
  std::set<std::string> locais_;
  std::map<std::string, int64_t> semEstoque_;  // item -> thousandths moved from counters cut off
  std::map<std::string, std::map<std::string, int64_t>> vendidoNoBalcao_;  // folder -> item -> thousandths
};

}  // namespace

void Prepara(const std::string& base) {
  const paradox::crashtest::SkipSyncScope semSync;  // the model is copied for each day, never killed
  mundo.base = base;
  mundo.inst = base + "/inst";
  mundo.modelo = base + "/modelo";
  fs::create_directories(base + "/tmp");
  const demo::Resumo r = venda_test::InstalaDemoComImpressora(mundo.inst + "/prog", VOZ_PASTA_BIBLIOTECAS);
  mundo.local = r.local + "Tabelas/001";
  mundo.retaguarda = rtl::IncluiBarra(r.local);
  mundo.pdvs = {r.pathPdv + "Tabelas/001"};
  ParaCada(mundo.local, "TbIte", [&](bde::TTable& t) {
    const std::string barras = t.FieldByName("CDB_ITE")->AsString();
    if (barras.empty()) return;
    mundo.produtos.push_back(
        {t.FieldByName("CDR_ITE")->AsString(), barras, t.FieldByName("UNI_ITE")->AsString() == "KG"});
  });
  fs::remove_all(mundo.modelo);
  fs::copy(mundo.inst, mundo.modelo, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
  core::Ganchos.CarregaECF = fiscal::CarregaECF;
  venda::LigaAoLogin();
}

Resumo Dia(uint64_t semente, const Opcoes& o) {
  const paradox::crashtest::SkipSyncScope semSync;  // the page cache survives a killed station
  return DiaDeLoja(semente, o).Roda();
}

Quebra Encolhe(uint64_t semente, const Opcoes& o, const Quebra& q) {
  Quebra melhor = q;
  if (q.operacao < 0) return melhor;
  Opcoes p = o;
  p.registro = nullptr;
  // Halving between a prefix that holds and one that breaks: a day's end
  // (its tables read by pxlib) comes after each prefix, so a break seen
  // there may show after fewer operations.
  long cabe = 0, quebra = q.operacao + 1;
  p.operacoes = quebra;
  if (const Resumo r = Dia(semente, p); r.quebra) melhor = *r.quebra;
  while (quebra - cabe > 1) {
    p.operacoes = (cabe + quebra) / 2;
    const Resumo r = Dia(semente, p);
    if (r.quebra) {
      quebra = p.operacoes;
      melhor = *r.quebra;
    } else {
      cabe = p.operacoes;
    }
  }
  return melhor;
}

}  // namespace loja
