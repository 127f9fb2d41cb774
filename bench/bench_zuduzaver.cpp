// The customer listing through its own form, query, report and two passes to
// a PDF file, against drawing the same texts at the same places straight onto
// a QPdfWriter (texts formatted beforehand, WritePdf's resolution and heap
// settings), in alternate rounds of the same run (VOZ_BENCH_ROUNDS, default
// three), the median of the per-round ratios in scripts/bench's table:
//   model "Normal", plain shape, 100 000 customers          goal: within 2.5x
//   the same model listing each customer's products and services (10 000
//   customers, one of each), against the plain shape          goal: within 3x
// VOZ_BENCH_ROWS changes the larger count.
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
#include "zuduzaver/UniDeclara.h"
#include "zuduzaver/UniTabPadroes.h"
#include "zuduzaver/Unicfcli.h"
#include "zuduzaver/tests/fixture.h"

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

// A shop of `n` customers under 20 sellers; with items, one product and one
// service bought by each.
struct Loja {
  zz::testing::Instalacao inst;
  std::string pasta;
  Loja(uint32_t n, bool itens) {
    inst.Popula();
    inst.Cria("001", {"TbCli", "TbCli2", "TbVen", "TbTit", "TbSitua", "TbPCli", "TbIte"});
    pasta = inst.tabelas + "/001/";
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
    Preenche(pasta + "TbVen.db", 20, [](paradox::Record& r, uint32_t i) {
      r.setInt(0, i + 1);
      r.setString(1, "VENDEDOR " + std::to_string(i + 1));
    });
    if (!itens) return;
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

}  // namespace

using voz_bench::Desenho;

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const uint32_t n = voz_bench::BenchRows(100000);
  const int rounds = voz_bench::Rounds(3);
  {
    Loja loja(n, false);
    zz::TForCfCli* f = Abre(loja);
    const std::string pdf = loja.inst.base + "clientes.pdf", direto = loja.inst.base + "direto.pdf";
    Roda(f, pdf);  // the pages the direct drawing draws
    const Desenho d(f->LastDocument());
    const voz_bench::Pair p = voz_bench::Alternate(
        rounds, [&] { return Ns([&] { Roda(f, pdf); }); }, [&] { return Ns([&] { d.escreve(direto); }); });
    std::printf("customer listing, Normal, %u customers, %zu pages: form %.2f s (%.0f customers/s), "
                "direct drawing %.2f s\n",
                n, d.paginas.size(), p.project_ns / 1e9, n / (p.project_ns / 1e9), p.anchor_ns / 1e9);
    voz_bench::Row("customer listing Normal, " + std::to_string(n) + " customers, to PDF / direct drawing", p,
                   "< 2.5");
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
    const voz_bench::Pair p = voz_bench::Alternate(rounds, [&] { return roda(true); }, [&] { return roda(false); });
    std::printf("customer listing, Normal with products and services, %u customers: %.2f s (%.0f customers/s), "
                "plain %.2f s\n",
                m, p.project_ns / 1e9, m / (p.project_ns / 1e9), p.anchor_ns / 1e9);
    voz_bench::Row("customer listing with products and services, " + std::to_string(m) +
                       " customers / the plain listing",
                   p, "< 3");
    Fecha();
  }
  return 0;
}
