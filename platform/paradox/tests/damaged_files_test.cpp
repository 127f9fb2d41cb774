// Every byte of a small table's files damaged in turn: opening, reading every row and verifying
// either work or fail with the engine's own error, never a crash, a foreign exception or an
// allocation beyond the file's size (the sanitizer build of scripts/test --sanitize checks that).
#include <filesystem>
#include <fstream>
#include <new>

#include "platform/paradox/storage/errors.h"
#include "platform/paradox/tests/table_fixture.h"

using namespace paradox;
using paradox_test::TableTest;
namespace fs = std::filesystem;

namespace {

void Write(const std::string& p, const std::vector<uint8_t>& b) {
  std::ofstream o(p, std::ios::binary | std::ios::trunc);
  o.write(reinterpret_cast<const char*>(b.data()), long(b.size()));
}

// Opens, reads every row in both orders and verifies; what is read is not checked, only that
// nothing but the engine's error comes out. The number of rows read back.
size_t ReadAll(const std::string& p) {
  size_t rows = 0;
  try {
    auto t = Table::Open(p, OpenMode::ReadOnly);
    const int orders = 1 + int(t->indexes().size());
    for (int o = 0; o < orders && o < 2; ++o)
      for (uint32_t i = 0; i < t->recordCount(); ++i) {
        Record r = t->readRow(o, i);
        for (int f = 0; f < r.fieldCount(); ++f) (void)r.getString(f);
        if (o == 0) ++rows;
      }
    (void)t->verify();
  } catch (const EParadox&) {
  }
  return rows;
}

}  // namespace

TEST_F(TableTest, ByteFlipSweepOverEveryFileOfATable) {
  const std::string p = path("Flip.db");
  TableDef d;
  d.fields = {{"Cod", FieldType::Long, 4},
              {"Nome", FieldType::Alpha, 20},
              {"Obs", FieldType::Memo, 10},
              {"Valor", FieldType::Money, 8},
              {"Data", FieldType::Date, 4}};
  d.keyFields = 1;
  d.blockSize = 1024;
  Table::Create(p, d);
  {
    auto t = Table::Open(p, OpenMode::Exclusive);
    IndexDef byName;
    byName.fields = {1};
    t->addIndex(byName);
    for (int i = 1; i <= 60; ++i) {
      Record r = t->newRecord();
      r.setInt(0, i);
      r.setString(1, "nome " + std::to_string(i % 7));
      if (i % 3 == 0) r.setString(2, std::string(size_t(40 * i), char('a' + i % 26)));
      r.setDouble(3, i * 1.25);
      r.setDate(4, DaysFromCivil(2025, 1, 1) + i);
      t->insert(r);
    }
  }
  ASSERT_EQ(ReadAll(p), 60u);
  std::vector<std::string> files;
  for (auto& e : fs::directory_iterator(dir_))
    if (e.path().extension() != ".vozlock") files.push_back(e.path().string());
  ASSERT_GE(files.size(), 5u);  // .db, .px, .mb and the secondary index's two files
  size_t trials = 0;
  for (const std::string& f : files) {
    const auto good = fileBytes(f);
    // every byte of the first 0x180 (the headers' fields), then every 13th byte
    for (size_t at = 0; at < good.size(); at += at < 0x180 ? 1 : 13) {
      auto b = good;
      b[at] ^= 0xA5;
      Write(f, b);
      SCOPED_TRACE(f + " @" + std::to_string(at));
      EXPECT_NO_THROW(ReadAll(p));
      ++trials;
    }
    Write(f, good);
  }
  EXPECT_EQ(ReadAll(p), 60u);
  EXPECT_GT(trials, 1000u);
}
