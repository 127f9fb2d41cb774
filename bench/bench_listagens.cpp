// The product listings through their own forms, queries and reports to a PDF
// file, against drawing the same texts at the same places straight onto a
// QPdfWriter (texts formatted beforehand, WritePdf's resolution and heap
// settings), in the same run, in alternate rounds, median of three (of five
// in the long mode):
//   the short product listing, 100 000 products           goal: within 2.5x
//   the product listing's "Normal" model, 20 000 products, each with one kit
//   row and one input                                      goal: within 3x
// VOZ_BENCH_ROWS changes the larger count (the other is a fifth of it).
#include <QApplication>
#include <QCheckBox>
#include <QPrinter>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_setup.h"
#include "bench/desenho_pdf.h"
#include "bench/ratio_reporter.h"
#include "bench/tabela_paradox.h"
#include "tools/listing-host/testing/fixture.h"
#include "zuduzaver/UniDeclara.h"
#include "zuduzaver/UniTabPadroes.h"
#include "zuduzaver/exports.h"
#include "zuduzaver/forms/UniCfIteLF.h"
#include "zuduzaver/forms/UniCfItem.h"

namespace {

// The rows of a table of the installation, in one bulk load.
void Preenche(const std::string& path, uint32_t n, const std::function<void(paradox::Record&, uint32_t)>& fill) {
  voz_bench::CarregaLinhas(*paradox::Table::Open(path, paradox::OpenMode::Exclusive), n, fill);
}

std::string Codigo(uint32_t i) {
  char b[16];
  std::snprintf(b, sizeof b, "%03u.%04u%05u", 1 + i / 50000 % 900, 1 + i / 1000 % 50, i % 100000);
  return b;
}

// A shop of `n` products in 20 groups of 50 subgroups, with their stock and
// prices; with kits, each product's kit row names the next product and its
// input the one after.
struct Loja {
  zz::testing::Instalacao inst;
  Loja(uint32_t n, bool kits) {
    inst.Popula();
    inst.Cria("001", {"TbIte", "TbGru", "TbSit", "TbCit", "TbCla", "TbTit"});
    inst.Cria("", {"TbMte"});
    const std::string pasta = inst.tabelas + "/001/";
    Preenche(pasta + "TbIte.db", n, [](paradox::Record& r, uint32_t i) {
      r.setString(0, Codigo(i));
      r.setString(1, std::to_string(100000 + i));
      r.setString(2, voz_bench::BarCode(i));
      r.setString(3, "PRODUTO " + std::to_string(i * 7919u % 1000003u) + " EMBALAGEM 1KG");
      r.setString(4, "MERCEARIA");
      r.setString(5, "MARCA " + std::to_string(i % 40));
      r.setString(8, "UN");
      r.setDouble(11, 2.5 + i % 100);
      r.setInt(12, 1 + i % 10);
      r.setString(15, "1");
      r.setInt(16, 1 + i % 3);
    });
    Preenche(pasta + "TbGru.db", 20 * 51, [](paradox::Record& r, uint32_t i) {
      char b[16];
      std::snprintf(b, sizeof b, "%03u.%04u", 1 + i / 51, i % 51);
      r.setString(0, b);
      r.setString(1, "GRUPO " + std::string(b));
    });
    Preenche(pasta + "TbCla.db", 10, [](paradox::Record& r, uint32_t i) {
      r.setInt(0, i + 1);
      r.setString(1, "1006.30." + std::to_string(10 + i));
    });
    Preenche(pasta + "TbTit.db", 1, [](paradox::Record& r, uint32_t) {
      r.setInt(0, 1);
      r.setString(1, "VAREJO");
      r.setString(2, "ATACADO");
    });
    Preenche(inst.tabelas + "/TbMte.db", 3, [](paradox::Record& r, uint32_t i) {
      r.setInt(0, i + 1);
      r.setString(1, "MODELO " + std::to_string(i + 1));
    });
    if (!kits) return;
    Preenche(pasta + "TbSit.db", n, [](paradox::Record& r, uint32_t i) {
      r.setString(0, Codigo(i));
      r.setDouble(3, i % 250);
      r.setDouble(4, i % 3);
      r.setDouble(6, 4.99 + i % 50);
      r.setDouble(7, 4.49 + i % 50);
    });
    Preenche(pasta + "TbCit.db", 2 * n, [n](paradox::Record& r, uint32_t i) {
      r.setInt(0, i + 1);
      r.setString(1, Codigo(i / 2));
      r.setString(2, Codigo((i / 2 + 1 + i % 2) % n));
      r.setDouble(3, 1 + i % 2);
      r.setString(4, i % 2 ? "S" : "N");
    });
  }
};

void ParaPdf(const std::string& pdf) {
  zz::SetPrinterChooser([pdf](QPrinter& p) {
    p.setOutputFormat(QPrinter::PdfFormat);
    p.setOutputFileName(QString::fromStdString(pdf));
    p.setResolution(300);
    return true;
  });
}

double Ns(const std::function<void()>& f) {
  const auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
}

void Fecha() {
  zz::LiberaForms();
  zz::LiberaTabPadroes();
  zz::Pool() = zz::TPool{};
}

// The form's print to a PDF, in alternate rounds with the direct drawing of
// the pages its first run laid out.
void Mede(const char* medida, uint32_t produtos, const char* meta, zz::TListingForm* f, const std::string& pasta) {
  const std::string pdf = pasta + "listagem.pdf", direto = pasta + "direto.pdf";
  ParaPdf(pdf);
  f->BtClick(2);
  const voz_bench::Desenho d(f->LastDocument());
  const voz_bench::Pair par = voz_bench::Alternate(
      voz_bench::SlowRounds(5, 3), [&] { return Ns([&] { f->BtClick(2); }); },
      [&] { return Ns([&] { d.escreve(direto); }); });
  std::printf("%s, %u products, %zu pages: form %.2f s (%.0f products/s), direct drawing %.2f s\n", medida, produtos,
              d.paginas.size(), par.project_ns / 1e9, produtos / (par.project_ns / 1e9), par.anchor_ns / 1e9);
  voz_bench::Row(medida, par, meta);
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const uint32_t n = voz_bench::BenchRows(100000);
  {
    Loja loja(n, false);
    loja.inst.AbreHost();
    host::ChamaListagemPropria(reinterpret_cast<void*>(&fListagem_Produtos), "fListagem_Produtos", loja.inst.host);
    Mede("short product listing to PDF", n, "< 2.5", zz::ForCfIteLF, loja.inst.base);
    Fecha();
  }
  {
    const uint32_t m = std::max<uint32_t>(1, n / 5);
    Loja loja(m, true);
    loja.inst.AbreHost();
    host::ChamaListagemPropria(reinterpret_cast<void*>(&fListagem_Produtos_CM), "fListagem_Produtos_CM",
                               loja.inst.host);
    zz::TForCfItem* f = zz::ForCfItem;
    f->Cb_Insumos->setChecked(true);
    Mede("product listing Normal, kit and input, to PDF", m, "< 3", f, loja.inst.base);
    Fecha();
  }
  return 0;
}
