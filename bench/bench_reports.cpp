// Report engine against drawing the same texts straight onto a QPdfWriter,
// both reading the rows from a TQuery over a Paradox table as a listing does
// and both under the allocator settings the report engine writes with; each
// side runs in a process of its own (alternate rounds), so its max RSS is
// its own:
//   100 000-row listing: definition -> layout -> PDF, each page written as it is
//   laid out / direct drawing (goal: < 1.5)
//   max RSS of the listing at VOZ_BENCH_BIG_ROWS rows (default 1 000 000) /
//   at 100 000 rows (goal: < 1.2)
// VOZ_BENCH_ROWS changes the row count; the tables are kept in
// VOZ_BENCH_CACHE keyed by size.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QFont>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include "bench/bench_setup.h"
#include "bench/ratio_reporter.h"
#include "bench/tabela_paradox.h"
#include "platform/bde/query.h"
#include "platform/paradox/format/fields.h"
#include "platform/reports/layout.h"
#include "platform/reports/render.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/formatdatetime.h"
#include "platform/rtl/formatfloat.h"
#include "zuduzaver/dataset_source.h"

namespace {

using namespace reports;

constexpr double kRowHeight = 4;      // mm
constexpr double kHeaderHeight = 20;  // mm
const double kLefts[] = {0, 20, 90, 140, 170};
const double kWidths[] = {15, 65, 45, 25, 25};

// The clients' table of `rows` rows, made once per size.
std::string Tabela(int rows) {
  const std::string dir = voz_bench::CacheDir("reports", uint64_t(rows));
  voz_bench::CriaTabela(dir + "/CLIENTES.DB",
                        {{"COD", paradox::FieldType::Long, 4},
                         {"NOME", paradox::FieldType::Alpha, 40},
                         {"CIDADE", paradox::FieldType::Alpha, 20},
                         {"VALOR", paradox::FieldType::Money, 8},
                         {"DATA", paradox::FieldType::Date, 4}},
                        uint32_t(rows), [](paradox::Record& r, uint32_t i) {
                          r.setInt(0, i + 1);
                          r.setString(1, "Cliente número " + std::to_string(i + 1) + " da Silva");
                          r.setString(2, i % 3 ? "São Paulo" : "Florianópolis");
                          r.setDouble(3, double(int64_t(i) * 1234567 % 1000000000) / 10000);
                          r.setDate(4, paradox::DaysFromCivil(2020, 1, 1) + int32_t(i % 2000));
                        });
  return dir;
}

// The listing's query over the table, opened by the caller.
void Consulta(bde::TQuery& q, const std::string& dir) {
  q.DatabaseName = dir;
  q.SQL.Add("SELECT COD, NOME, CIDADE, VALOR, DATA FROM CLIENTES ORDER BY COD");
}

// The report engine's settings while it writes (see the renderer), given
// to the direct drawing too.
struct MesmoAlocador {
  MesmoAlocador() {
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_TOP_PAD, 128 << 20);
  }
  ~MesmoAlocador() {
    mallopt(M_TOP_PAD, 128 << 10);
    mallopt(M_TRIM_THRESHOLD, 128 << 10);
    malloc_trim(0);
  }
  MesmoAlocador(const MesmoAlocador&) = delete;
  MesmoAlocador& operator=(const MesmoAlocador&) = delete;
};

void Define(Report& r, RowSource* src) {
  r.documentName = "Report_Cli";
  r.source = src;
  r.printDate = rtl::EncodeDate(2026, 3, 9);
  r.pageHeader.height = kHeaderHeight;
  auto& title = r.pageHeader.add<Label>(Box{0, 0, 197, 6}, "Listagem de Clientes");
  title.font.bold = true;
  title.font.size = 10;
  title.align = Align::Center;
  r.pageHeader.add<Label>(Box{0, 7, 15, 4}, "Data:");
  r.pageHeader.add<SysVar>(Box{15, 7, 30, 4}, SysVarKind::PrintDate);
  r.pageHeader.add<SysVar>(Box{150, 7, 47, 4}, SysVarKind::PageNoDesc).align = Align::Right;
  const char* captions[] = {"Código", "Nome", "Cidade", "Valor", "Cadastro"};
  for (int c = 0; c < 5; ++c) r.pageHeader.add<Label>(Box{kLefts[c], 13, kWidths[c], 4}, captions[c]).font.bold = true;
  r.pageHeader.add<Line>(Box{0, 18, 197, 0});
  const char* fields[] = {"COD", "NOME", "CIDADE", "VALOR", "DATA"};
  r.detail.height = kRowHeight;
  for (int c = 0; c < 5; ++c) {
    auto& t = r.detail.add<DBText>(Box{kLefts[c], 0, kWidths[c], kRowHeight}, fields[c]);
    if (c == 0 || c == 3) t.align = Align::Right;
    if (c == 3) t.displayFormat = "###,##0.00";
    if (c == 4) t.displayFormat = "dd/mm/yyyy";
  }
  r.summary.height = 5;
  r.summary.add<Label>(Box{0, 1, 20, 4}, "Total:");
  r.summary.add<Calc>(Box{20, 1, 20, 4}, CalcKind::Count);
}

bool ReportToPdf(const std::string& dir, int rows) {
  bde::TQuery q;
  Consulta(q, dir);
  zz::DataSetSource src(&q);
  Report r;
  Define(r, &src);
  WriteReportPdf(r, dir + "/report.pdf");
  return q.RecordCount() == rows;
}

// The same texts at the same places, straight onto the PDF writer.
bool DirectPdf(const std::string& dir, int rows) {
  MesmoAlocador alocador;
  bde::TQuery q;
  Consulta(q, dir);
  q.Open();
  const double margin = 6.35;
  const int perPage = int((297 - 2 * margin - kHeaderHeight) / kRowHeight);
  QPdfWriter w(QString::fromStdString(dir + "/direct.pdf"));
  w.setResolution(300);
  w.setPageLayout(
      QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
  QPainter p(&w);
  const double k = w.resolution() / 25.4;
  QFont f("Times New Roman");
  f.setPointSizeF(8);
  p.setFont(f);
  int i = 0;
  for (q.First(); !q.Eof(); q.Next(), ++i) {
    const int row = i % perPage;
    if (row == 0 && i > 0) w.newPage();
    const double y = margin + kHeaderHeight + row * kRowHeight;
    const std::string texts[5] = {q.Fields(0)->AsString(), q.Fields(1)->AsString(), q.Fields(2)->AsString(),
                                  rtl::FormatCurr("###,##0.00", q.Fields(3)->AsCurrency()),
                                  rtl::FormatDateTime("dd/mm/yyyy", q.Fields(4)->AsDateTime())};
    for (int c = 0; c < 5; ++c) {
      QRectF rect((margin + kLefts[c]) * k, y * k, kWidths[c] * k, kRowHeight * k);
      const int align = (c == 0 || c == 3) ? Qt::AlignRight : Qt::AlignLeft;
      p.drawText(rect, align | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip, QString::fromStdString(texts[c]));
    }
  }
  p.end();
  return i == rows;
}

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QGuiApplication app(argc, argv);
  const int rows = int(voz_bench::BenchRows(100000));
  const int big = std::getenv("VOZ_BENCH_BIG_ROWS") ? std::atoi(std::getenv("VOZ_BENCH_BIG_ROWS")) : 1000000;
  // The tables are built here, before any child: the children only read them.
  const std::string dir = Tabela(rows), dirBig = Tabela(big);
  const int rounds = voz_bench::Rounds(5);
  std::printf("rows: %d, rounds: %d\n", rows, rounds);
  // Each round: the report and the direct drawing in children of their own.
  using voz_bench::Medida;
  using voz_bench::NoFilho;
  using voz_bench::TempoMemoria;
  std::vector<double> rssReport, rssDirect;
  const voz_bench::Pair p = voz_bench::Alternate(
      rounds,
      [&] {
        const Medida m = NoFilho([&] { return ReportToPdf(dir, rows); });
        rssReport.push_back(m.rssMb);
        return m.ns;
      },
      [&] {
        const Medida m = NoFilho([&] { return DirectPdf(dir, rows); });
        rssDirect.push_back(m.rssMb);
        return m.ns;
      });
  voz_bench::Row(std::to_string(rows) + "-row listing to PDF / direct drawing",
                 TempoMemoria(p.project_ns, voz_bench::Median(rssReport)),
                 TempoMemoria(p.anchor_ns, voz_bench::Median(rssDirect)), p.ratio, "< 1.5");
  const Medida m = NoFilho([&] { return ReportToPdf(dirBig, big); });
  const double rss = voz_bench::Median(rssReport);
  voz_bench::Row("max RSS of the listing, " + std::to_string(big) + " / " + std::to_string(rows) + " rows",
                 TempoMemoria(m.ns, m.rssMb), TempoMemoria(p.project_ns, rss), m.ns > 0 && rss > 0 ? m.rssMb / rss : -1,
                 "< 1.2");
  return 0;
}
