// The customer listing through its own form, query, report and two passes to
// a PDF file, against drawing the same texts at the same places straight onto
// a QPdfWriter (texts formatted beforehand, WritePdf's resolution and heap
// settings), in alternate rounds of the same run (VOZ_BENCH_ROUNDS, default
// three), the median of the per-round ratios in scripts/bench's table:
//   model "Normal", plain shape, 100 000 customers          goal: within 2.5x
//   the same model listing each customer's products and services (10 000
//   customers, one of each), against the plain shape          goal: within 3x
//   model "Ficha", 100 000 customers, to PDF against the direct drawing of
//   its texts (recorded once to a file, drawn from there)     goal: within 1.5x
//   its max RSS at 1 000 000 customers (VOZ_BENCH_BIG_ROWS) against that at
//   100 000                                                   goal: within 1.2x
//   and at either size                                        goal: under 300 MB
// VOZ_BENCH_ROWS changes the larger count of the Normal and the smaller of
// the Ficha. The Ficha's customer tables are made once and kept in
// VOZ_BENCH_CACHE, keyed by size.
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
#include <string>
#include <vector>

#include "bench/bench_setup.h"
#include "bench/desenho_pdf.h"
#include "bench/ratio_reporter.h"
#include "platform/paradox/table.h"
#include "platform/paradox/utility.h"
#include "platform/reports/document.h"
#include "platform/rtl/datetime.h"
#include "tools/listing-host/testing/fixture.h"
#include "zuduzaver/UniDeclara.h"
#include "zuduzaver/UniTabPadroes.h"
#include "zuduzaver/Unicfcli.h"

extern "C" host::TListagemCli fListagem_Cli;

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
// `textos`, its pages go there afterwards.
double Ficha(const std::string& clientes, const std::string& pdf, voz_bench::DesenhoEmArquivo* textos = nullptr) {
  Loja loja(0, false, clientes);
  zz::TForCfCli* f = Abre(loja);
  f->Rd_Tipo->SetItemIndex(2);
  const double ns = Ns([&] { Roda(f, pdf); });
  const bool ok = std::filesystem::exists(pdf) && std::filesystem::file_size(pdf) > 0;
  if (ok && textos) textos->grava(*f->PaginasDoRelatorio());
  Fecha();
  return ok ? ns : -1;
}

// The Ficha at `n` customers, against the direct drawing of its texts (each
// side in children of its own, so each max RSS is its own), and at `grande`
// customers: its max RSS against the smaller one's, and both under 300 MB.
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
  voz_bench::NoFilhoMedido([&] { return Ficha(clientes, pdf, &desenho); });
  std::vector<double> rss;
  const voz_bench::Pair p = voz_bench::Alternate(
      rounds,
      [&] {
        const Medida m = voz_bench::NoFilhoMedido([&] { return Ficha(clientes, pdf); });
        rss.push_back(m.rssMb);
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
  voz_bench::Row(nome + std::to_string(n) + " customers, to PDF / direct drawing", TempoMemoria(p.project_ns, mb),
                 voz_bench::Duration(p.anchor_ns), p.ratio, "< 1.5");
  std::filesystem::remove(direto);
  const Medida g = voz_bench::NoFilhoMedido([&] { return Ficha(maiores, pdf); });
  std::filesystem::remove(pdf);
  voz_bench::Row("max RSS of the " + nome + std::to_string(grande) + " / " + std::to_string(n) + " customers",
                 TempoMemoria(g.ns, g.rssMb), TempoMemoria(p.project_ns, mb), g.ns > 0 && mb > 0 ? g.rssMb / mb : -1,
                 "< 1.2");
  for (auto [quantos, medida] : {std::pair{n, mb}, std::pair{grande, g.ns > 0 ? g.rssMb : -1.0}}) {
    char b[32];
    std::snprintf(b, sizeof b, "%.0f MB", medida);
    voz_bench::Row("max RSS of the " + nome + std::to_string(quantos) + " customers / 300 MB", b, "300 MB",
                   medida > 0 ? medida / 300 : -1, "< 1");
  }
}

}  // namespace

using voz_bench::Desenho;

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const uint32_t n = voz_bench::BenchRows(100000);
  const int rounds = voz_bench::Rounds(3);
  // First, while this process is small: its children share its pages.
  const char* grande = std::getenv("VOZ_BENCH_BIG_ROWS");
  Fichas(n, grande ? uint32_t(std::strtoul(grande, nullptr, 10)) : 1000000, rounds);
  {
    Loja loja(n, false);
    zz::TForCfCli* f = Abre(loja);
    const std::string pdf = loja.inst.base + "clientes.pdf", direto = loja.inst.base + "direto.pdf";
    Roda(f, pdf);  // the pages the direct drawing draws
    const Desenho d(f->LastDocument());
    const voz_bench::Pair p = voz_bench::Alternate(
        rounds, [&] { return Ns([&] { Roda(f, pdf); }); }, [&] { return Ns([&] { d.escreve(direto); }); });
    std::printf(
        "customer listing, Normal, %u customers, %zu pages: form %.2f s (%.0f customers/s), "
        "direct drawing %.2f s\n",
        n, d.paginas.size(), p.project_ns / 1e9, n / (p.project_ns / 1e9), p.anchor_ns / 1e9);
    voz_bench::Row("customer listing Normal, " + std::to_string(n) + " customers, to PDF / direct drawing", p, "< 2.5");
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
