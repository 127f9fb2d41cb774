// The pick list's "Selec. Tudo" over 100 000 generated rows whose bookmarks
// are as long as a product row's, against the same over 1 000, per row
// (goal: < 4; marking row after row must not grow with the rows marked).
#include <stdlib.h>

#include <QApplication>

#include <string>

#include "bench/bench_setup.h"
#include "bench/ratio_reporter.h"
#include "platform/bde/dataset.h"
#include "roredez/forms/UniSelec.h"

namespace {

// Rows made on demand; a bookmark is a row's number padded to 200 bytes.
class Rows : public bde::TDataSet {
 public:
  explicit Rows(int64_t n) : n_(n) {}

 protected:
  void InternalOpen() override { AddField("N", bde::TFieldType::ftInteger); }
  void InternalClose() override {}
  int64_t InternalRecordCount() override { return n_; }
  void InternalReadRow(int64_t pos, bde::Row& out) override { out = {bde::Variant{pos + 1}}; }
  bde::TBookmark InternalBookmark(int64_t pos, const bde::Row&) override {
    std::string b = std::to_string(pos);
    b.resize(200, ' ');
    return b;
  }
  int64_t InternalFindBookmark(const bde::TBookmark& b) override { return std::stoll(b); }
  int64_t InternalInsert(bde::Row&) override { return 0; }
  int64_t InternalUpdate(int64_t pos, const bde::Row&, bde::Row&) override { return pos; }
  void InternalDelete(int64_t, const bde::Row&) override {}

 private:
  int64_t n_;
};

// One "Selec. Tudo" and "Limpa" over `ds`, per row.
double PorLinha(roredez::TForSelec& form, int64_t linhas) {
  voz_bench::Stopwatch w;
  form.BtSelec3Click();
  form.BtSelec4Click();
  return w.ns(int(linhas));
}

}  // namespace

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  const int64_t longa = voz_bench::BenchRows(100000), curta = 1000;
  Rows dsLonga(longa), dsCurta(curta);
  dsLonga.Open();
  dsCurta.Open();
  roredez::TForSelec formLonga, formCurta;
  for (auto [form, ds] : {std::pair{&formLonga, &dsLonga}, std::pair{&formCurta, &dsCurta}}) {
    form->VariasLinhas = true;
    form->Grade->SetDataSet(ds);
  }
  voz_bench::Row(
      "select-all in the pick list, per row: " + std::to_string(longa) + " rows / " + std::to_string(curta) + " rows",
      voz_bench::Alternate(
          voz_bench::Rounds(5), [&] { return PorLinha(formLonga, longa); }, [&] { return PorLinha(formCurta, curta); }),
      "< 4");
  return 0;
}
