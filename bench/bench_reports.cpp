// Report engine against drawing the same text straight onto a QPdfWriter, in
// the same run, printed as a ratio with rows per second:
//   100 000-row listing: definition -> layout -> PDF / the rows' texts drawn directly (goal: <= 2)
// The direct drawing gets its texts formatted beforehand: it is the yardstick
// of the PDF writer alone. VOZ_BENCH_ROWS changes the row count.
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

#include "platform/reports/layout.h"
#include "platform/reports/render.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/formatdatetime.h"
#include "platform/rtl/formatfloat.h"

namespace {

using namespace reports;

constexpr double kRowHeight = 4;     // mm
constexpr double kHeaderHeight = 20;  // mm
const double kLefts[] = {0, 20, 90, 140, 170};
const double kWidths[] = {15, 65, 45, 25, 25};

struct Data {
  int rows = 100000;
  std::unique_ptr<MemorySource> src;
  std::vector<std::array<std::string, 5>> texts;  // what each row prints
  std::string dir;

  Data() {
    if (const char* n = std::getenv("VOZ_BENCH_ROWS")) rows = std::max(1, std::atoi(n));
    src = std::make_unique<MemorySource>(std::vector<std::string>{"COD", "NOME", "CIDADE", "VALOR", "DATA"});
    for (int i = 0; i < rows; ++i) {
      rtl::Currency v = rtl::Currency::FromScaled(int64_t(i) * 1234567 % 1000000000);
      rtl::TDateTime d = rtl::EncodeDate(2020, 1, 1) + i % 2000;
      std::string nome = "Cliente número " + std::to_string(i + 1) + " da Silva";
      std::string cidade = i % 3 ? "São Paulo" : "Florianópolis";
      src->addRow({i + 1, nome, cidade, v, Value::Date(d)});
      texts.push_back({std::to_string(i + 1), nome, cidade, rtl::FormatCurr("###,##0.00", v),
                       rtl::FormatDateTime("dd/mm/yyyy", d)});
    }
    dir = std::filesystem::temp_directory_path() / ("voz-bench-reports-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
  }
  ~Data() {
    if (!std::getenv("VOZ_BENCH_KEEP")) std::filesystem::remove_all(dir);
  }
};

Data& D() {
  static Data d;
  return d;
}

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

void BM_ReportToPdf(benchmark::State& state) {
  Data& d = D();
  std::string path = d.dir + "/report.pdf";
  size_t pages = 0;
  for (auto _ : state) {
    Report r;
    Define(r, d.src.get());
    Document doc = LayoutReport(r);
    WritePdf(doc, path);
    pages = doc.pages.size();
  }
  state.counters["rows/s"] = benchmark::Counter(double(d.rows) * double(state.iterations()),
                                                benchmark::Counter::kIsRate);
  state.counters["pages"] = double(pages);
}

void BM_LayoutOnly(benchmark::State& state) {
  Data& d = D();
  for (auto _ : state) {
    Report r;
    Define(r, d.src.get());
    benchmark::DoNotOptimize(LayoutReport(r));
  }
  state.counters["rows/s"] = benchmark::Counter(double(d.rows) * double(state.iterations()),
                                                benchmark::Counter::kIsRate);
}

// The same texts at the same places, straight onto the PDF writer.
void BM_DirectPdf(benchmark::State& state) {
  Data& d = D();
  std::string path = d.dir + "/direct.pdf";
  const double margin = 6.35;
  int perPage = int((297 - 2 * margin - kHeaderHeight) / kRowHeight);
  for (auto _ : state) {
    QPdfWriter w(QString::fromStdString(path));
    w.setResolution(300);
    w.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                                QPageLayout::Millimeter));
    QPainter p(&w);
    double k = w.resolution() / 25.4;
    QFont f("Times New Roman");
    f.setPointSizeF(8);
    p.setFont(f);
    for (int i = 0; i < d.rows; ++i) {
      int row = i % perPage;
      if (row == 0 && i > 0) w.newPage();
      double y = margin + kHeaderHeight + row * kRowHeight;
      for (int c = 0; c < 5; ++c) {
        QRectF rect((margin + kLefts[c]) * k, y * k, kWidths[c] * k, kRowHeight * k);
        int align = (c == 0 || c == 3) ? Qt::AlignRight : Qt::AlignLeft;
        p.drawText(rect, align | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip,
                   QString::fromStdString(d.texts[size_t(i)][size_t(c)]));
      }
    }
    p.end();
  }
  state.counters["rows/s"] = benchmark::Counter(double(d.rows) * double(state.iterations()),
                                                benchmark::Counter::kIsRate);
}

BENCHMARK(BM_ReportToPdf)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_DirectPdf)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_LayoutOnly)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> ms, rowsPerSec;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (!r.error_occurred && r.run_type == Run::RT_Iteration) {
        std::string name = r.benchmark_name().substr(0, r.benchmark_name().find('/'));
        ms[name] = r.GetAdjustedRealTime();
        auto it = r.counters.find("rows/s");
        if (it != r.counters.end()) rowsPerSec[name] = it->second;
      }
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  D();  // the rows are built outside the measured runs
  RatioReporter rep;
  benchmark::RunSpecifiedBenchmarks(&rep);
  auto ratio = [&](const char* a, const char* b) {
    double x = rep.ms[a], y = rep.ms[b];
    return x > 0 && y > 0 ? x / y : -1.0;
  };
  std::printf("\nrows: %d\n", D().rows);
  std::printf("report to PDF:  %.0f rows/s\n", rep.rowsPerSec["BM_ReportToPdf"]);
  std::printf("direct drawing: %.0f rows/s\n", rep.rowsPerSec["BM_DirectPdf"]);
  std::printf("report / direct = %.2f  (goal <= 2)\n", ratio("BM_ReportToPdf", "BM_DirectPdf"));
  return 0;
}
