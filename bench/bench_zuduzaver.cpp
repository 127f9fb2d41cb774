// The customer listing through its own form, query, report and two passes to
// a PDF file, against drawing the same texts at the same places straight onto
// a QPdfWriter (texts formatted beforehand, WritePdf's resolution and heap
// settings), in alternate rounds of the same run (VOZ_BENCH_ROUNDS, default
// three), the median of the per-round ratios in scripts/bench's table. Every
// listing row counts the pages printed against the anchor's: a listing that
// printed fewer pages fails its row.
//   model "Normal", plain shape, 100 000 customers          goal: within 2.5x
//   the same model listing each customer's products and services (10 000
//   customers, one of each), against the plain shape          goal: within 3x
//   model "Ficha", one card a page, to PDF against the direct drawing of its
//   texts (recorded once to a file, drawn from there)         goal: within 1.5x
//   its max RSS at four times as many customers against that at the smaller
//   size, the whole listing printed                            goal: within 1.2x
//   and at either size                                        goal: under 300 MB
//   its time per page at the larger size against the smaller  goal: within 1.2x
//   the preview of the "Normal": the first page shown (its page, apart from
//   the window around it), the last page once the rest is laid out between
//   events, and a page after the one behind it, each against laying out one
//   page of the same run (the whole layout's time over its pages)
//                                                             goal: within 2x
//   the window around the first page (toolbar, scroll area: the same at any
//   size) against that window over a page laid out before    goal: within 1.5x
//   and its max RSS                                           goal: under 300 MB
//   the first page shown after the click on "Visualizar" (query, order and
//   preview, as the user waits), at 1 000 000 customers       goal: within 1 s
// The default run keeps the table within minutes: the Ficha times 5 000
// cards and its memory grows from 5 000 to 20 000; the preview at 100 000
// customers. The long mode (VOZ_BENCH_LONG=1) times the Ficha at 100 000
// cards, sets its memory at 1 000 000 against 100 000 (an hour) and previews
// 1 000 000 customers too. The first page after "Visualizar" is timed at
// ten times the preview's count. VOZ_BENCH_ROWS changes the count of the
// Normal and its preview. The customer tables of the Ficha and the previews
// are made once and kept in VOZ_BENCH_CACHE, keyed by size.
#include <malloc.h>

#include <QApplication>
#include <QCheckBox>
#include <QFont>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_setup.h"
#include "bench/desenho_pdf.h"
#include "bench/ratio_reporter.h"
#include "platform/paradox/format/table.h"
#include "platform/paradox/format/utility.h"
#include "platform/reports/document.h"
#include "platform/reports/preview.h"
#include "platform/rtl/datetime.h"
#include "tools/listing-host/testing/fixture.h"
#include "zuduzaver/UniDeclara.h"
#include "zuduzaver/UniTabPadroes.h"
#include "zuduzaver/exports.h"
#include "zuduzaver/forms/UniCfCli.h"

namespace {

void Preenche(const std::string& path, uint32_t n, const std::function<void(paradox::Record&, uint32_t)>& fill) {
  auto t = paradox::Table::Open(path, paradox::OpenMode::Exclusive);
  std::vector<paradox::Record> recs;
  recs.reserve(n);
  for (uint32_t i = 0; i < n; ++i) {
    recs.push_back(t->newRecord());
    fill(recs.back(), i);
  }
  paradox::ReplaceRows(*t, std::move(recs));
}

// The customers and their complements, `n` of each, into tables of `pasta`.
void PreencheClientes(const std::string& pasta, uint32_t n) {
  const int32_t dia = int32_t(rtl::EncodeDate(1980, 1, 1)) + 693594;  // days from 0001-01-01
  Preenche(pasta + "TbCli.db", n, [&](paradox::Record& r, uint32_t i) {
    r.setInt(0, i + 1);
    r.setString(1, std::to_string(10000 + i));
    r.setString(2, "CLIENTE " + std::to_string(n - i) + " DA SILVA");
    r.setString(4, "RUA DAS FLORES");
    r.setString(5, std::to_string(i % 900));
    r.setString(7, "CENTRO");
    r.setString(8, i % 3 ? "PORTO ALEGRE" : "CANOAS");
    r.setString(9, "RS");
    r.setString(11, "90000-000");
    r.setString(12, "(51) 3333-4444");
    r.setString(15, "cliente@exemplo.com.br");
    r.setString(23, "123.456.789-09");
    r.setDouble(25, 1500);
    r.setDate(28, dia + int32_t(i % 9000));
    r.setDate(29, dia + 15000);
    r.setString(31, "NORMAL");
    r.setString(32, "ROTA 1");
    r.setInt(33, 1 + i % 20);
  });
  Preenche(pasta + "TbCli2.db", n, [](paradox::Record& r, uint32_t i) {
    r.setInt(0, i + 1);
    r.setString(1, "COMERCIANTE");
  });
}

// A shop of `n` customers under 20 sellers; with items, one product and one
// service bought by each. With `clientes`, a folder of customer tables made
// before, those tables stand in its company folder instead.
struct Loja {
  zz::testing::Instalacao inst;
  std::string pasta;
  Loja(uint32_t n, bool itens, const std::string& clientes = {}) {
    inst.Popula();
    inst.Cria("001", {"TbVen", "TbTit", "TbSitua", "TbPCli", "TbIte"});
    pasta = inst.tabelas + "/001/";
    if (clientes.empty()) {
      inst.Cria("001", {"TbCli", "TbCli2"});
      PreencheClientes(pasta, n);
    } else {
      for (const auto& e : std::filesystem::directory_iterator(clientes))
        std::filesystem::create_symlink(e.path(), pasta + e.path().filename().string());
    }
    Preenche(pasta + "TbVen.db", 20, [](paradox::Record& r, uint32_t i) {
      r.setInt(0, i + 1);
      r.setString(1, "VENDEDOR " + std::to_string(i + 1));
    });
    if (!itens) return;
    const int32_t dia = int32_t(rtl::EncodeDate(1980, 1, 1)) + 693594;
    Preenche(pasta + "TbIte.db", 2, [](paradox::Record& r, uint32_t i) {
      r.setString(0, i ? "001.000900001" : "001.000100001");
      r.setString(1, i ? "900001" : "100001");
      r.setString(3, i ? "INSTALACAO" : "ARROZ");
      r.setString(15, i ? "3" : "1");
    });
    Preenche(pasta + "TbPCli.db", 2 * n, [&](paradox::Record& r, uint32_t i) {
      r.setInt(0, i + 1);
      r.setInt(1, i / 2 + 1);
      r.setString(2, i % 2 ? "001.000900001" : "001.000100001");
      r.setDate(3, dia + 16000);
    });
  }
};

// The customer tables of `n` customers, made once (in a child, so that this
// process stays small) and kept in VOZ_BENCH_CACHE.
std::string Clientes(uint32_t n) {
  const std::string dir = voz_bench::CacheDir("clientes", n);
  const std::string pronto = dir + "/.pronto";
  if (std::filesystem::exists(pronto)) return dir;
  const voz_bench::Medida m = voz_bench::NoFilho([&] {
    zz::testing::Instalacao inst;
    inst.Cria("001", {"TbCli", "TbCli2"});
    const std::string pasta = inst.tabelas + "/001/";
    PreencheClientes(pasta, n);
    for (const auto& e : std::filesystem::directory_iterator(pasta))
      std::filesystem::copy_file(e.path(), dir + "/" + e.path().filename().string(),
                                 std::filesystem::copy_options::overwrite_existing);
    std::ofstream(pronto) << n;
    return true;
  });
  return m.ns > 0 ? dir : std::string();
}

// A page source that counts the pages it hands over.
struct Contadas : reports::PageSource {
  reports::PageSource& fonte;
  int n = 0;
  explicit Contadas(reports::PageSource& f) : fonte(f) {}
  std::string name() const override { return fonte.name(); }
  int pages(const std::function<bool(reports::Page&)>& page) override {
    return fonte.pages([&](reports::Page& p) {
      ++n;
      return page(p);
    });
  }
};

// The pages of a PDF file written by Qt: its page objects.
int PaginasDoPdf(const std::string& pdf) {
  std::ifstream in(pdf, std::ios::binary);
  const std::string marca = "/Type /Page";
  const size_t k = marca.size() + 1;  // the mark and the character after it ("/Pages" is no page)
  std::string t, bloco(1 << 20, '\0');
  int n = 0;
  while (in.read(bloco.data(), std::streamsize(bloco.size())) || in.gcount() > 0) {
    t.append(bloco, 0, size_t(in.gcount()));
    for (size_t at = t.find(marca); at != std::string::npos && at + k <= t.size(); at = t.find(marca, at + 1))
      if (t[at + marca.size()] != 's') ++n;
    // A mark that may begin in the last characters is read with the next block.
    t.erase(0, t.size() >= k ? t.size() - k + 1 : 0);
  }
  return n;
}

double Ns(const std::function<void()>& f) {
  const auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
}

// The form's run to a PDF through the printer.
void Roda(zz::TForCfCli* f, const std::string& pdf) {
  zz::SetPrinterChooser([pdf](QPrinter& p) {
    p.setOutputFormat(QPrinter::PdfFormat);
    p.setOutputFileName(QString::fromStdString(pdf));
    p.setResolution(300);
    return true;
  });
  f->BtClick(2);
}

zz::TForCfCli* Abre(Loja& l) {
  l.inst.AbreHost();
  host::ChamaListagemCli(fListagem_Cli, l.inst.host);
  return zz::ForCfCli;
}

void Fecha() {
  zz::LiberaForms();
  zz::LiberaTabPadroes();
  zz::Pool() = zz::TPool{};
}

// The customer listing's model "Ficha" of the customers in `clientes` through
// its form to `pdf`: the time of the form's run (ns, -1 when it failed); with
// `textos`, its pages go there afterwards and their count to `paginas`.
double Ficha(const std::string& clientes, const std::string& pdf, voz_bench::DesenhoEmArquivo* textos = nullptr,
             int* paginas = nullptr) {
  Loja loja(0, false, clientes);
  zz::TForCfCli* f = Abre(loja);
  f->Rd_Tipo->SetItemIndex(2);
  const double ns = Ns([&] { Roda(f, pdf); });
  const bool ok = std::filesystem::exists(pdf) && std::filesystem::file_size(pdf) > 0;
  if (ok && textos) {
    auto fonte = f->PaginasDoRelatorio();
    Contadas contadas(*fonte);
    textos->grava(contadas);
    if (paginas) *paginas = contadas.n;
  }
  Fecha();
  return ok ? ns : -1;
}

// The heap Qt's PDF writer holds for each page until its file ends: in use
// after `poucas` pages of one text and after `muitas`, per page between them
// (bytes; returned as the child's figure).
double PdfGuardaPorPagina(int poucas, int muitas, const std::string& pdf) {
  auto emUso = [] {
    const struct mallinfo2 m = mallinfo2();
    return double(m.uordblks + m.hblkhd);
  };
  QPdfWriter w(QString::fromStdString(pdf));
  QPainter p(&w);
  double antes = 0;
  for (int k = 1; k <= muitas; ++k) {
    p.drawText(100, 100, QString::number(k));
    if (k == poucas) antes = emUso();
    if (k < muitas) w.newPage();
  }
  const double depois = emUso();
  p.end();
  return (depois - antes) / (muitas - poucas);
}

// The Ficha at `n` customers, against the direct drawing of its texts (each
// side in children of its own, so each max RSS is its own), the pages the
// form printed counted against the drawing's; at `grande` customers its max
// RSS against the smaller one's, and both under 300 MB.
void Fichas(uint32_t n, uint32_t grande, int rounds) {
  using voz_bench::Medida;
  using voz_bench::NoFilho;
  using voz_bench::TempoMemoria;
  const std::string clientes = Clientes(n), maiores = Clientes(grande);
  if (clientes.empty() || maiores.empty()) {
    std::printf("customer tables for the Ficha could not be made\n");
    return;
  }
  const std::string pasta = voz_bench::CacheDir("ficha", n);
  const std::string pdf = pasta + "/ficha.pdf", direto = pasta + "/direto.pdf";
  voz_bench::DesenhoEmArquivo desenho(pasta + "/textos.bin");
  const std::string contagem = pasta + "/paginas";
  voz_bench::NoFilhoMedido([&] {
    int paginas = 0;
    const double ns = Ficha(clientes, pdf, &desenho, &paginas);
    std::ofstream(contagem) << paginas;
    return ns;
  });
  int ancora = 0;
  std::ifstream(contagem) >> ancora;
  std::vector<double> rss;
  int impressas = 0;
  const voz_bench::Pair p = voz_bench::Alternate(
      rounds,
      [&] {
        const Medida m = voz_bench::NoFilhoMedido([&] { return Ficha(clientes, pdf); });
        rss.push_back(m.rssMb);
        impressas = PaginasDoPdf(pdf);
        return m.ns;
      },
      [&] {
        return NoFilho([&] {
                 desenho.escreve(direto);
                 return true;
               })
            .ns;
      });
  const double mb = voz_bench::Median(rss);
  const std::string nome = "customer listing Ficha, ";
  std::printf("customer listing, Ficha, %u customers: the form printed %d pages, the direct drawing %d\n", n, impressas,
              ancora);
  voz_bench::Row(nome + std::to_string(n) + " customers, " + std::to_string(impressas) + " of " +
                     std::to_string(ancora) + " pages, to PDF / direct drawing",
                 TempoMemoria(p.project_ns, mb), voz_bench::Duration(p.anchor_ns),
                 impressas == ancora && ancora > 0 ? p.ratio : -1, "< 1.5");
  std::filesystem::remove(direto);
  const Medida g = voz_bench::NoFilhoMedido([&] { return Ficha(maiores, pdf); });
  const int grandes = PaginasDoPdf(pdf);
  std::filesystem::remove(pdf);
  // What grows with the pages while they print: Qt's PDF writer keeps some of each page until the file ends.
  const double porPaginaPdf =
      grandes > impressas ? voz_bench::NoFilhoMedido([&] { return PdfGuardaPorPagina(impressas, grandes, pdf); }).ns
                          : -1;
  std::filesystem::remove(pdf);
  std::printf(
      "customer listing, Ficha, %u customers: the form printed %d pages; Qt's PDF writer keeps %.0f bytes of each "
      "page until its file ends (the offsets of the page's objects, the page list), measured on its own over as "
      "many pages\n",
      grande, grandes, porPaginaPdf);
  char guardado[48];
  std::snprintf(guardado, sizeof guardado, ", the PDF writer's %.0f B a page", porPaginaPdf);
  voz_bench::Row(
      "max RSS of the " + nome + std::to_string(grande) + " (" + std::to_string(grandes) + " pages) / " +
          std::to_string(n) + " customers",
      TempoMemoria(g.ns, g.rssMb) + guardado, TempoMemoria(p.project_ns, mb),
      g.ns > 0 && mb > 0 && impressas > 0 && grandes * double(n) == impressas * double(grande) ? g.rssMb / mb : -1,
      "< 1.2");
  // A card costs the same whatever the count: the larger run's time per page against the smaller's.
  const double porPagina = impressas > 0 ? p.project_ns / impressas : -1,
               porPaginaGrande = grandes > 0 ? g.ns / grandes : -1;
  voz_bench::Row("time per page of the " + nome + std::to_string(grande) + " / " + std::to_string(n) + " customers",
                 voz_bench::Duration(porPaginaGrande), voz_bench::Duration(porPagina),
                 g.ns > 0 && porPagina > 0 && porPaginaGrande > 0 ? porPaginaGrande / porPagina : -1, "< 1.2");
  for (auto [quantos, medida] : {std::pair{n, mb}, std::pair{grande, g.ns > 0 ? g.rssMb : -1.0}}) {
    char b[32];
    std::snprintf(b, sizeof b, "%.0f MB", medida);
    voz_bench::Row("max RSS of the " + nome + std::to_string(quantos) + " customers / 300 MB", b, "300 MB",
                   medida > 0 ? medida / 300 : -1, "< 1");
  }
}

// The preview of the "Normal" of `n` customers, in a child of its own: the
// first page shown (a preview of the form's report, its rows already read:
// the run of the form adds the query, printed apart), the rest laid out
// between events, then the last page and a page after the one behind it
// (Page Up from the end, a hundred times), each against laying out one page
// of that run (the whole layout's time over its pages). The first page
// shown is timed apart from the window around it: the page (the preview's
// page window laying out the report's first page) against one page laid
// out, and the window (what the preview takes beyond its page: toolbar,
// scroll area, shown) against the same window over a page laid out before,
// which costs the same at any size. Each of the three in alternate rounds,
// their medians; the first preview of the run (its caches cold after the
// query) is said apart.
void Navegacao(uint32_t n) {
  struct Tempos {
    double execucao = -1, primeira = -1, resto = -1, ultima = -1, volta = -1;
    double mostrada = -1, sua = -1, janela = -1;  // medians: first page shown, its page, the window over a page
    int paginas = 0;
  } t;
  const std::string arquivo = voz_bench::CacheDir("navegacao", n) + "/tempos";
  // The customer tables are made apart (and kept): the max RSS is the preview's, not theirs.
  const std::string clientes = Clientes(n);
  if (clientes.empty()) {
    std::printf("customer tables for the preview could not be made\n");
    return;
  }
  const voz_bench::Medida m = voz_bench::NoFilhoMedido([&] {
    Loja loja(0, false, clientes);
    zz::TForCfCli* f = Abre(loja);
    Tempos r;
    r.execucao = Ns([&] { f->BtClick(1); });
    delete reports::TFPreview::dockedIn(f->Pn_Parent);
    reports::TFPreview* pv = nullptr;
    r.primeira = Ns([&] { pv = new reports::TFPreview(f->PaginasDoRelatorio(), f->Pn_Parent); });
    r.resto = Ns([&] {
      while (!pv->allLaidOut()) QCoreApplication::processEvents();
    });
    r.paginas = pv->state().pageCount();
    r.ultima = Ns([&] { pv->BtLastClick(); });
    const int voltas = std::min(100, std::max(1, r.paginas - 1));
    r.volta = Ns([&] {
                for (int k = 0; k < voltas; ++k) pv->BtPriorClick();
              }) /
              voltas;
    pv->BtFirstClick();
    reports::Document primeiraPagina;
    primeiraPagina.pages.push_back(*pv->shownPage());
    delete pv;
    std::vector<double> mostrada, sua, janela;
    for (int k = 0; k < 9; ++k) {
      mostrada.push_back(Ns([&] { pv = new reports::TFPreview(f->PaginasDoRelatorio(), f->Pn_Parent); }));
      delete pv;
      auto fonte = f->PaginasDoRelatorio();
      std::unique_ptr<reports::PageWindow> w;
      sua.push_back(Ns([&] {
        w = std::make_unique<reports::PageWindow>(*fonte);
        w->page(0);
      }));
      w.reset();
      janela.push_back(Ns([&] { pv = new reports::TFPreview(reports::Document(primeiraPagina), f->Pn_Parent); }));
      delete pv;
    }
    r.mostrada = voz_bench::Median(mostrada);
    r.sua = voz_bench::Median(sua);
    r.janela = voz_bench::Median(janela);
    std::ofstream(arquivo, std::ios::binary).write(reinterpret_cast<const char*>(&r), sizeof r);
    Fecha();
    return r.primeira;
  });
  std::ifstream(arquivo, std::ios::binary).read(reinterpret_cast<char*>(&t), sizeof t);
  if (m.ns < 0 || t.paginas <= 0) {
    std::printf("the preview of %u customers could not be timed\n", n);
    return;
  }
  const double pagina = (t.primeira + t.resto) / t.paginas;  // laying out one page, in this run
  const double suaJanela = t.mostrada - t.sua;               // the first page shown, less its page
  std::printf(
      "customer listing preview, Normal, %u customers, %d pages: the form's run (query and first page) %.2f s, "
      "first page %.3f ms (the run's first preview), %.3f ms (median): its page %.3f ms, the window around it "
      "%.3f ms (over a page laid out before %.3f ms); the rest laid out between events %.2f s, last page %.3f ms, "
      "a page back %.3f ms, one page laid out %.3f ms\n",
      n, t.paginas, t.execucao / 1e9, t.primeira / 1e6, t.mostrada / 1e6, t.sua / 1e6, suaJanela / 1e6, t.janela / 1e6,
      t.resto / 1e9, t.ultima / 1e6, t.volta / 1e6, pagina / 1e6);
  const std::string nome = "customer listing preview, " + std::to_string(n) + " customers, ";
  voz_bench::Row(nome + "first page shown, its page (the page window) / one page laid out", voz_bench::Duration(t.sua),
                 voz_bench::Duration(pagina), t.sua / pagina, "< 2");
  // The window's own cost does not grow with the listing: it is held to the same window over one page.
  voz_bench::Row(nome + "first page shown, the window around it (fixed) / that window over a page laid out before",
                 voz_bench::Duration(suaJanela), voz_bench::Duration(t.janela),
                 suaJanela > 0 && t.janela > 0 ? suaJanela / t.janela : -1, "< 1.5");
  voz_bench::Row(nome + "last page, all laid out / one page laid out", voz_bench::Duration(t.ultima),
                 voz_bench::Duration(pagina), t.ultima / pagina, "< 2");
  voz_bench::Row(nome + "a page after the one behind it / one page laid out", voz_bench::Duration(t.volta),
                 voz_bench::Duration(pagina), t.volta / pagina, "< 2");
  char b[32];
  std::snprintf(b, sizeof b, "%.0f MB", m.rssMb);
  voz_bench::Row("max RSS of the " + nome + "paged through / 300 MB", b, "300 MB", m.rssMb / 300, "< 1");
}

// What the user waits for: the preview of the "Normal" of `n` customers,
// from the click on "Visualizar" (the query, its order, the preview) to the
// first page painted, in a child of its own on tables made before, against
// the second the user is promised.
void PrimeiraPaginaAposVisualizar(uint32_t n) {
  const std::string clientes = Clientes(n);
  if (clientes.empty()) {
    std::printf("customer tables for the first page could not be made\n");
    return;
  }
  const voz_bench::Medida m = voz_bench::NoFilhoMedido([&] {
    Loja loja(0, false, clientes);
    zz::TForCfCli* f = Abre(loja);
    double ns = Ns([&] {
      f->BtClick(1);
      QCoreApplication::sendPostedEvents();  // the page painted
    });
    if (!reports::TFPreview::dockedIn(f->Pn_Parent)) ns = -1;
    Fecha();
    return ns;
  });
  std::printf("customer listing preview, Normal, %u customers: first page shown %.2f s after \"Visualizar\"\n", n,
              m.ns / 1e9);
  voz_bench::Row("customer listing preview, " + std::to_string(n) +
                     " customers, first page shown after "
                     "\"Visualizar\" / 1 s",
                 voz_bench::Duration(m.ns), "1 s", m.ns > 0 ? m.ns / 1e9 : -1, "< 1");
}

}  // namespace

using voz_bench::Desenho;

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const uint32_t n = voz_bench::BenchRows(100000);
  const int rounds = voz_bench::Rounds(3);
  const bool longo = voz_bench::LongMode();
  // First, while this process is small: its children share its pages.
  const uint32_t ficha = longo ? 100000 : 5000;
  const char* grande = std::getenv("VOZ_BENCH_BIG_ROWS");
  Fichas(ficha, grande ? uint32_t(std::strtoul(grande, nullptr, 10)) : longo ? 1000000 : 4 * ficha, longo ? rounds : 1);
  Navegacao(n);
  if (longo) Navegacao(1000000);
  PrimeiraPaginaAposVisualizar(10 * n);
  {
    Loja loja(n, false);
    zz::TForCfCli* f = Abre(loja);
    const std::string pdf = loja.inst.base + "clientes.pdf", direto = loja.inst.base + "direto.pdf";
    Roda(f, pdf);  // the pages the direct drawing draws
    const Desenho d(f->LastDocument());
    int impressas = 0;
    voz_bench::Pair p = voz_bench::Alternate(
        rounds,
        [&] {
          const double ns = Ns([&] { Roda(f, pdf); });
          impressas = PaginasDoPdf(pdf);
          return ns;
        },
        [&] { return Ns([&] { d.escreve(direto); }); });
    std::printf(
        "customer listing, Normal, %u customers, %d of %zu pages: form %.2f s (%.0f customers/s), "
        "direct drawing %.2f s\n",
        n, impressas, d.paginas.size(), p.project_ns / 1e9, n / (p.project_ns / 1e9), p.anchor_ns / 1e9);
    if (size_t(impressas) != d.paginas.size()) p.ratio = -1;
    voz_bench::Row("customer listing Normal, " + std::to_string(n) + " customers, " + std::to_string(impressas) +
                       " of " + std::to_string(d.paginas.size()) + " pages, to PDF / direct drawing",
                   p, "< 2.5");
    Fecha();
  }
  {
    const uint32_t m = std::min<uint32_t>(n, 10000);
    Loja loja(m, true);
    zz::TForCfCli* f = Abre(loja);
    const std::string pdf = loja.inst.base + "itens.pdf";
    auto roda = [&](bool itens) {
      f->CbListaProd->setChecked(itens);
      f->CbListaServ->setChecked(itens);
      return Ns([&] { Roda(f, pdf); });
    };
    const voz_bench::Pair p = voz_bench::Alternate(
        rounds, [&] { return roda(true); }, [&] { return roda(false); });
    std::printf(
        "customer listing, Normal with products and services, %u customers: %.2f s (%.0f customers/s), "
        "plain %.2f s\n",
        m, p.project_ns / 1e9, m / (p.project_ns / 1e9), p.anchor_ns / 1e9);
    voz_bench::Row(
        "customer listing with products and services, " + std::to_string(m) + " customers / the plain listing", p,
        "< 3");
    Fecha();
  }
  return 0;
}
