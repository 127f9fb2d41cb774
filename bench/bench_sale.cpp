// The sale as the program makes it: VOZ run through its real start-up on the
// demo installation (its table definitions and rows), its products grown to a
// shop's 100 000 with stock enough for every sale (stock control on, as the
// demo has it), the operator's keys on the sale screen; against one fdatasync
// of a small file on the same disk, in alternate rounds of one run:
//   item line: a bar code typed, Enter through the value fields and the
//   quantity, to the item's line (goal: one sync, under 1 ms of CPU);
//   recording of a 50-item sale, from "Aguarde atualizando arquivos" to the
//   recording's return (goal: < 40);
//   a whole 50-item sale: the header, the 50 items, the close with its
//   payment dialog, the recording and the transfer to the back office (its
//   syncs said, the engine's and VOZ.INI's);
//   of it, the close after the recording returned: the screen made ready for
//   the next sale and the transfer, status line shown (goal: under 5 ms of
//   CPU).
// The syncs are the whole process's: the engine's and VOZ.INI's.
// The sale's document goes to a double (its stand-ins print nothing anyway).
// VOZ_BENCH_ROWS changes the product count.
#include <fcntl.h>
#include <unistd.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QLineEdit>
#include <QTest>

#include <chrono>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bench/bench_setup.h"
#include "bench/ratio_reporter.h"
#include "pdv/core/Uniapr.h"
#include "pdv/core/ganchos.h"
#include "pdv/core/tests/fixture.h"
#include "pdv/core/winpdv.h"
#include "pdv/sale/recording/ganchos_gravacao.h"
#include "pdv/sale/tests/pagamento_teste.h"
#include "platform/paradox/format/table.h"
#include "platform/paradox/format/utility.h"
#include "platform/vcl/application.h"
#include "tests/roda_programa.h"

namespace {

constexpr int kItens = 50;

// An EAN-13 of the shop's own range (200...), spread over it, with its check
// digit: never one of the demo's.
std::string CodigoBarras(uint32_t i) {
  char b[16];
  std::snprintf(b, sizeof b, "200%09u", (i * 2654435761u) % 1000000000u);
  int soma = 0;
  for (int k = 0; k < 12; ++k) soma += (b[k] - '0') * (k % 2 ? 3 : 1);
  b[12] = char('0' + (10 - soma % 10) % 10);
  b[13] = 0;
  return b;
}

// The table's rows and `n` more, each a copy of the row `modelo` picks with
// what `muda` gives it, in one bulk load.
void Acrescenta(const std::string& caminho, uint32_t n, const std::function<bool(const paradox::Record&)>& modelo,
                const std::function<void(paradox::Record&, uint32_t)>& muda) {
  auto t = paradox::Table::Open(caminho, paradox::OpenMode::Exclusive);
  std::vector<paradox::Record> linhas;
  t->readRows(0, 0, t->recordCount(), linhas);
  const paradox::Record* m = nullptr;
  for (const paradox::Record& r : linhas)
    if (modelo(r)) m = &r;
  if (!m) throw std::runtime_error("no model row in " + caminho);
  const paradox::Record copia = *m;
  linhas.reserve(linhas.size() + n);
  for (uint32_t i = 0; i < n; ++i) {
    linhas.push_back(copia);
    muda(linhas.back(), i);
  }
  paradox::ReplaceRows(*t, std::move(linhas));
}

std::string CodigoInterno(uint32_t i) {
  char b[16];
  std::snprintf(b, sizeof b, "001.9%08u", i);
  return b;
}

struct Loja {
  core_test::Instalacao inst;
  demo::Resumo resumo;
  uint32_t produtos;
  int fd = -1;

  explicit Loja(uint32_t n) : produtos(n) {
    std::optional<paradox::crashtest::SkipSyncScope> skipSync(std::in_place);  // the installation is not measured
    resumo = venda_test::InstalaDemo(inst, {}, "venda");
    const std::string empresa = resumo.local + "Tabelas/001/";
    // Copies of the demo's first product, each with its own codes.
    Acrescenta(
        empresa + "TbIte.db", n,
        [](const paradox::Record& r) { return r.getString(r.fieldIndex("CDB_ITE")) == "7890011000013"; },
        [](paradox::Record& r, uint32_t i) {
          r.setString(r.fieldIndex("CDI_ITE"), CodigoInterno(i));
          r.setString(r.fieldIndex("CDR_ITE"), std::to_string(100000 + i));
          r.setString(r.fieldIndex("CDB_ITE"), CodigoBarras(i));
          r.setString(r.fieldIndex("NOM_ITE"), "PRODUTO " + std::to_string(i));
        });
    Acrescenta(
        empresa + "TbSit.db", n,
        [](const paradox::Record& r) { return r.getString(r.fieldIndex("ITE_SIT")) == "001.000100001"; },
        [](paradox::Record& r, uint32_t i) {
          r.setString(r.fieldIndex("ITE_SIT"), CodigoInterno(i));
          r.setDouble(r.fieldIndex("SFI_SIT"), 1e9);
          r.setDouble(r.fieldIndex("SRE_SIT"), 0);
        });
    skipSync.reset();
    fd = ::open((inst.dir.path() + "/yardstick").c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
  }
  ~Loja() {
    if (fd >= 0) ::close(fd);
  }
};

// The operator at the sale screen.
class Caixa : public QObject {
 public:
  Caixa(venda::TForPri& tela, uint32_t produtos) : tela_(tela), produtos_(produtos) {
    // The recording's window: the screen says it writes, and when the
    // recording returns the status line gives way to the advertising again.
    QObject::connect(tela_.Ed_PainelInferior, &QLineEdit::textChanged, [this](const QString& t) {
      if (t == "Aguarde atualizando arquivos" && !gravando_) {
        inicio_ = voz_bench::Mark();
        fim_.reset();
        gravando_ = true;
        if (mede_) relogio_.emplace();
      }
    });
    tela_.Ed_PainelInferior->installEventFilter(this);
  }

  bool eventFilter(QObject* o, QEvent* e) override {
    if (o == tela_.Ed_PainelInferior && e->type() == QEvent::Hide && gravando_) {
      fim_.emplace();
      gravando_ = false;
    }
    return false;
  }

  // Seller, condition (paid at the sale) and customer.
  bool AbreVenda() {
    venda_test::Digita(tela_.Ed_Vend, "1");
    venda_test::Digita(tela_.Ed_Cond, "1");
    venda_test::Digita(tela_.Ed_Cli, "4");
    return core::WinPdv->Venda.Aberta == 1;
  }
  // One product's bar code and a quantity of 1; false unless its line came.
  bool Item() {
    proximo_ = (proximo_ + 7919) % produtos_;
    const int antes = tela_.LinhasItens();
    venda_test::VendeItem(tela_, CodigoBarras(proximo_), "1");
    return tela_.LinhasItens() == antes + 1;
  }
  bool Itens(int n) {
    bool ok = true;
    for (int i = 0; i < n; ++i) ok = Item() && ok;
    return ok;
  }
  // Enter on the empty code, the total typed as the amount received and
  // Enter, OK in the payment dialog (the cash received); false when the sale
  // stayed open. With `medeGravacao` the recording is timed (a Stopwatch of
  // its own) and Gravacao() says its time.
  bool Fecha(bool medeGravacao = false) {
    mede_ = medeGravacao;
    gravacaoNs_ = -1;
    gravando_ = false;
    fim_.reset();
    relogio_.reset();
    venda_test::Digita(tela_.Ed_Codigo, "");
    tela_.Ed_Recebido->clear();
    QTest::keyClicks(tela_.Ed_Recebido, tela_.Ed_Total->text());
    venda_test::NoPagamento pagamento(venda_test::PressionaOk);
    venda_test::Enter(tela_.Ed_Recebido);
    // What the close left for the event loop (the cleared screen's and the
    // status line's paints) is part of it.
    QCoreApplication::processEvents();
    fechado_ = voz_bench::Mark();
    if (relogio_ && fim_) gravacaoNs_ = relogio_->until(*fim_);
    relogio_.reset();
    mede_ = false;
    return core::WinPdv->Venda.Aberta == 0 && fim_;
  }
  double Gravacao() const { return gravacaoNs_; }
  // What the last close's recording cost, from the status line's "Aguarde"
  // to its return.
  voz_bench::Cost CustoGravacao() const { return fim_ ? fim_->cost - inicio_.cost : voz_bench::Cost{}; }
  // What the last close cost after its recording returned: the screen made
  // ready for the next sale and the transfer to the back office, as the
  // program runs them.
  voz_bench::Cost CustoDepoisGravacao() const { return fim_ ? fechado_.cost - fim_->cost : voz_bench::Cost{}; }
  double TempoDepoisGravacao() const {
    return fim_ ? std::chrono::duration<double, std::nano>(fechado_.t - fim_->t).count() : -1;
  }

 private:
  venda::TForPri& tela_;
  uint32_t produtos_;
  uint32_t proximo_ = 0;
  bool mede_ = false, gravando_ = false;
  std::optional<voz_bench::Stopwatch> relogio_;
  voz_bench::Mark inicio_, fechado_;
  std::optional<voz_bench::Mark> fim_;
  double gravacaoNs_ = -1;
};

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  vcl::Application app(argc, argv);
  Loja loja(voz_bench::BenchRows(100000));
  const std::string n = std::to_string(loja.produtos);
  const int rounds = voz_bench::Rounds(11), roundsVenda = std::max(3, voz_bench::Rounds(11) / 2);
  auto sync = [&loja] { return voz_bench::SyncNs(loja.fd, 5); };
  std::printf("products: %s, rounds: %d\n", n.c_str(), rounds);
  venda_test::ImpressaoFeita impressao;
  recording::GanchosGravacao.Impressao = &impressao;
  struct Diz : venda_test::SempreSim {
    vcl::ModalResult show(const vcl::DialogCall& c) override { return SempreSim::show(c); }
  } respostas;
  venda_test::RodaPrograma("ADMIN", "1234", [&](venda::TForPri& tela) {
    // The operator works here inside the login's click: the program has closed
    // the login form by now, and its status texts go to the sale screen.
    if (core::ForApr) core::ForApr->hide();
    auto* const statusLogin = std::exchange(core::Ganchos.MostraStatusLogin, nullptr);
    struct Devolve {
      decltype(statusLogin) gancho;
      ~Devolve() { core::Ganchos.MostraStatusLogin = gancho; }
    } devolve{statusLogin};
    Caixa caixa(tela, loja.produtos);
    voz_bench::Cost itens, fechamento, gravacao, depois;
    long fundo = 0;
    std::vector<double> depoisNs;
    if (!caixa.AbreVenda()) {
      std::fprintf(stderr, "the sale did not open\n");
      return;
    }
    // Judged by its syncs and its CPU: a ratio to a fast disk's sync would ask
    // the screen to paint in a fraction of a millisecond.
    voz_bench::RowCpu("item line by bar code through the sale screen, " + n + " products / fdatasync",
                      voz_bench::Alternate(
                          rounds,
                          [&] {
                            voz_bench::Stopwatch w;
                            const bool ok = caixa.Itens(10);
                            const double ns = w.ns(10);
                            return ok ? ns : -1;
                          },
                          sync),
                      1, 1);
    if (!caixa.Fecha()) std::fprintf(stderr, "the sale of the item lines did not close\n");
    voz_bench::Row(
        "recording of a " + std::to_string(kItens) + "-item sale, " + n + " products / fdatasync",
        voz_bench::Alternate(
            rounds,
            [&] { return caixa.AbreVenda() && caixa.Itens(kItens) && caixa.Fecha(true) ? caixa.Gravacao() : -1; },
            sync),
        "< 40");
    const voz_bench::Pair venda = voz_bench::Alternate(
        roundsVenda,
        [&] {
          voz_bench::Stopwatch w;
          const voz_bench::Mark inicio;
          const long proprias = paradox::crashtest::ownSyncsSoFar();
          bool ok = caixa.AbreVenda() && caixa.Itens(kItens);
          const voz_bench::Mark meio;
          ok = caixa.Fecha() && ok;
          const double ns = w.ns();
          const voz_bench::Mark fim;
          itens += meio.cost - inicio.cost;
          fechamento += fim.cost - meio.cost;
          gravacao += caixa.CustoGravacao();
          depois += caixa.CustoDepoisGravacao();
          depoisNs.push_back(caixa.TempoDepoisGravacao());
          fundo += (fim.cost.engineSyncs - inicio.cost.engineSyncs) - (paradox::crashtest::ownSyncsSoFar() - proprias);
          return ok ? ns : -1;
        },
        sync);
    // The engine's 54 and VOZ.INI's: the sale saved as it goes, the coupon's
    // notes and the finished sale.
    voz_bench::Row(
        "whole " + std::to_string(kItens) + "-item sale: items, recording, transfer, " + n + " products / fdatasync",
        venda, "", 58);
    // The transfer as the program runs it: after the recording, on the sale
    // screen, its status line shown. Its syncs: the transfer's commit and
    // VOZ.INI's save of the finished sale (the file's and its folder's).
    voz_bench::Pair transferencia = venda;
    transferencia.project_ns = voz_bench::Median(depoisNs);
    transferencia.ratio = transferencia.project_ns / venda.anchor_ns;
    transferencia.syncs = double(depois.syncs) / roundsVenda;
    transferencia.engine_syncs = double(depois.engineSyncs) / roundsVenda;
    transferencia.background_syncs = double(depois.engineSyncs - depois.ownSyncs) / roundsVenda;
    transferencia.bytes = double(depois.bytes) / roundsVenda;
    transferencia.cpu_ns = depois.cpuNs / roundsVenda;
    voz_bench::RowCpu("close after the recording of a " + std::to_string(kItens) +
                          "-item sale: screen made ready, transfer through the sale screen, " + n +
                          " products / fdatasync",
                      transferencia, 5, 3);
    const double r = roundsVenda;
    std::printf(
        "whole sale, each: header and items %.2f syncs (%.2f of the engine), close %.2f (%.2f), of it the recording "
        "%.2f (%.2f) and after it %.2f (%.2f); the background checkpoints' %.2f; CPU: items %s, recording %s, "
        "after it %s\n",
        itens.syncs / r, itens.engineSyncs / r, fechamento.syncs / r, fechamento.engineSyncs / r, gravacao.syncs / r,
        gravacao.engineSyncs / r, depois.syncs / r, depois.engineSyncs / r, fundo / r,
        voz_bench::Duration(itens.cpuNs / r).c_str(), voz_bench::Duration(gravacao.cpuNs / r).c_str(),
        voz_bench::Duration(depois.cpuNs / r).c_str());
  });
  recording::GanchosGravacao.Impressao = nullptr;
  std::map<std::string, int> perguntas;
  for (const std::string& t : respostas.textos) ++perguntas[t];
  for (const auto& [t, vezes] : perguntas) std::printf("asked %d times: %s\n", vezes, t.c_str());
  return 0;
}
