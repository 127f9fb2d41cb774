// Salvage, rebuild and pack: a damaged chain or repeated keys come back as a sound
// table; pack shrinks the files and keeps every row and blob; cancelling changes nothing.
#include <fstream>
#include <map>

#include "platform/paradox/format/format_errors.h"
#include "platform/paradox/format/header.h"
#include "platform/paradox/format/utility.h"
#include "platform/paradox/storage/errors.h"
#include "platform/paradox/tests/table_fixture.h"

using namespace paradox;
using paradox_test::TableTest;

namespace {

TableDef Notes() {
  TableDef d;
  d.fields = {{"Cod", FieldType::Long, 4}, {"Nome", FieldType::Alpha, 50}, {"Texto", FieldType::Memo, 10}};
  d.keyFields = 1;
  d.blockSize = 2048;
  return d;
}

void Fill(const std::string& p, int n) {
  Table::Create(p, Notes());
  auto t = Table::Open(p, OpenMode::Exclusive);
  IndexDef byName;
  byName.fields = {1};
  t->addIndex(byName);
  for (int i = 0; i < n; ++i) {
    Record r = t->newRecord();
    r.setInt(0, i);
    r.setString(1, "nome " + std::to_string(n - i));
    if (i % 3 == 0) r.setString(2, std::string(100 + i, 'a' + char(i % 26)));
    t->insert(r);
  }
}

void Patch(const std::string& p, size_t off, const std::vector<uint8_t>& bytes) {
  std::fstream f(p, std::ios::binary | std::ios::in | std::ios::out);
  f.seekp(long(off));
  f.write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
}

}  // namespace

TEST_F(TableTest, BrokenChainIsReportedAndRebuiltFromEveryBlock) {
  std::string p = path("NOTAS.DB");
  Fill(p, 300);
  auto bytes = fileBytes(p);
  const uint16_t hs = codec::Le16(&bytes[2]);
  Patch(p, hs + 0, {0xEE, 0x7F});  // block 1 points at a block that does not exist
  auto t = Table::Open(p, OpenMode::Exclusive);
  auto problems = t->verify();
  ASSERT_FALSE(problems.empty());
  EXPECT_EQ(problems[0].code, 21);
  RebuildResult r = RebuildTable(*t);
  EXPECT_EQ(r.kept, 300u);
  EXPECT_TRUE(t->verify().empty());
  // without a usable index the broken chain stops every read
  Patch(p, hs + 0, {0xEE, 0x7F});
  std::filesystem::remove(path("NOTAS.PX"));
  t.reset();
  t = Table::Open(p, OpenMode::Exclusive);
  EXPECT_THROW(t->recordCount(), ECorruptTable);
  r = RebuildTable(*t);
  EXPECT_EQ(r.kept, 300u);
  EXPECT_EQ(r.keyViolations, 0u);
  EXPECT_TRUE(t->verify().empty());
  ASSERT_EQ(t->recordCount(), 300u);
  for (uint32_t i = 0; i < 300; i += 37) {
    Record rec = t->readRow(0, i);
    EXPECT_EQ(rec.getInt(0), int64_t(i));
    EXPECT_EQ(rec.getString(2), i % 3 == 0 ? std::string(100 + i, 'a' + char(i % 26)) : "");
  }
  EXPECT_EQ(t->readRow(1, 0).getString(1), "nome 1");  // secondary order rebuilt too
}

TEST_F(TableTest, RebuildMovesRepeatedKeysToTheKeyViolationTable) {
  std::string p = path("NOTAS.DB");
  Fill(p, 100);
  auto bytes = fileBytes(p);
  const uint16_t hs = codec::Le16(&bytes[2]), rs = codec::Le16(&bytes[0]);
  // the second record of block 1 becomes a copy of the first
  std::vector<uint8_t> first(bytes.begin() + hs + 6, bytes.begin() + hs + 6 + rs);
  Patch(p, size_t(hs) + 6 + rs, first);
  auto t = Table::Open(p, OpenMode::Exclusive);
  std::vector<int> codes;
  for (auto& pr : t->verify()) codes.push_back(pr.code);
  EXPECT_NE(std::find(codes.begin(), codes.end(), 31), codes.end());
  RebuildResult r = RebuildTable(*t, path("KEYVIOL.DB"));
  EXPECT_EQ(r.kept, 99u);
  EXPECT_EQ(r.keyViolations, 1u);
  EXPECT_TRUE(t->verify().empty());
  auto kv = Table::Open(path("KEYVIOL.DB"));
  ASSERT_EQ(kv->recordCount(), 1u);
  EXPECT_EQ(kv->readRow(0, 0).getInt(0), 0);
}

TEST_F(TableTest, PackShrinksTheFilesAndKeepsRowsAndBlobs) {
  std::string p = path("NOTAS.DB");
  Fill(p, 600);
  {
    auto t = Table::Open(p);
    for (uint32_t i = 0; i < 400; ++i) t->remove(t->readRow(0, (i * 7) % t->recordCount()));
  }
  auto before = std::filesystem::file_size(p);
  auto t = Table::Open(p, OpenMode::Exclusive);
  std::vector<std::string> want;
  for (uint32_t i = 0; i < t->recordCount(); ++i) {
    Record r = t->readRow(0, i);
    want.push_back(r.getString(1) + "|" + r.getString(2));
  }
  // cancelled half-way: nothing changes
  EXPECT_THROW(PackTable(*t, [](uint64_t done, uint64_t) { return done == 0; }), EParadox);
  EXPECT_EQ(std::filesystem::file_size(p), before);
  EXPECT_TRUE(t->verify().empty());
  PackTable(*t);
  EXPECT_LT(std::filesystem::file_size(p), before);
  EXPECT_TRUE(t->verify().empty());
  ASSERT_EQ(t->recordCount(), want.size());
  for (uint32_t i = 0; i < t->recordCount(); ++i) {
    Record r = t->readRow(0, i);
    EXPECT_EQ(r.getString(1) + "|" + r.getString(2), want[i]);
  }
  t.reset();
  auto shared = Table::Open(p);
  EXPECT_THROW(PackTable(*shared), EParadox);  // needs exclusive use
}

// A load or pack leaves room in every block: inserts between the keys split no block, so neither
// the data file nor its indexes grow, and the indexes (one level, or several over many blocks)
// stay exactly as a rebuild would make them.
TEST_F(TableTest, ALoadedTableTakesInsertsBetweenItsKeysWithoutSplitting) {
  auto Nome = [](int i, const char* mais) {
    char b[24];
    std::snprintf(b, sizeof b, "nome %06d", i);
    return b + std::string(mais);
  };
  struct Case {
    int blockSize;
    int rows;  // loaded with the even keys below 2 * rows
  };
  for (Case c : {Case{2048, 300}, Case{1024, 3000}}) {
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    const std::string p = path("LINHAS.DB"), px = path("LINHAS.PX");
    TableDef d;
    d.fields = {{"Cod", FieldType::Long, 4}, {"Nome", FieldType::Alpha, 50}};
    d.keyFields = 1;
    d.blockSize = c.blockSize;
    Table::Create(p, d);
    auto t = Table::Open(p, OpenMode::Exclusive);
    IndexDef byName;
    byName.fields = {1};
    t->addIndex(byName);
    std::vector<Record> rows;
    for (int i = 0; i < c.rows; ++i) {
      Record r = t->newRecord();
      r.setInt(0, 2 * i);
      r.setString(1, Nome(i, ""));
      rows.push_back(std::move(r));
    }
    ReplaceRows(*t, std::move(rows));
    std::map<std::string, uintmax_t> sizes;
    for (const auto& e : std::filesystem::directory_iterator(dir_)) sizes[e.path().string()] = e.file_size();
    const int perBlock = (c.blockSize - 6) / 54;
    std::vector<int> added;
    for (int k = 1; k < 2 * c.rows; k += 2 * perBlock) {  // one key into every block
      Record r = t->newRecord();
      r.setInt(0, k);
      r.setString(1, Nome(k / 2, "+"));  // between the names too
      t->insert(r);
      added.push_back(k);
    }
    for (const auto& e : std::filesystem::directory_iterator(dir_)) {
      if (e.path().extension() != ".vozlock") {
        EXPECT_EQ(e.file_size(), sizes[e.path().string()]) << e.path();
      }
    }
    EXPECT_TRUE(t->verify().empty()) << c.blockSize;
    t.reset();
    auto again = Table::Open(p);  // its blocks as the index lists them
    EXPECT_EQ(again->recordCount(), uint32_t(c.rows) + added.size());
    for (int k : added) {
      Record key = again->newRecord();
      key.setInt(0, k);
      Record r;
      ASSERT_GE(again->seekRecord(0, key, 1, SeekMode::Exact, &r), 0) << k;
      EXPECT_EQ(r.getString(1), Nome(k / 2, "+"));
    }
  }
}

TEST_F(TableTest, ShortBlobsShareBlocksAndLongOnesGetTheirOwn) {
  std::string p = path("NOTAS.DB");
  Table::Create(p, Notes());
  auto t = Table::Open(p);
  for (int i = 0; i < 120; ++i) {
    Record r = t->newRecord();
    r.setInt(0, i);
    r.setString(2, std::string(size_t(20 + i), char('A' + i % 26)) + (i == 7 ? std::string(9000, 'L') : ""));
    t->insert(r);
  }
  // 120 values of 20..139 bytes fit in a handful of shared 4 KiB blocks (+ one long value)
  EXPECT_LT(std::filesystem::file_size(path("NOTAS.MB")), 12u * 4096);
  for (uint32_t i = 0; i < 120; ++i) {
    std::string want = std::string(size_t(20 + i), char('A' + i % 26)) + (i == 7 ? std::string(9000, 'L') : "");
    EXPECT_EQ(t->readRow(0, i).getString(2), want) << i;
  }
  Record r = t->readRow(0, 5);
  Record c = r;
  c.setString(2, "trocado");
  t->update(r, c);  // the old value's entry is freed, the new one is stored
  t->remove(t->readRow(0, 6));
  EXPECT_TRUE(t->verify().empty());
  EXPECT_EQ(t->readRow(0, 5).getString(2), "trocado");
  EXPECT_EQ(t->readRow(0, 6).getString(2), std::string(27, 'H') + std::string(9000, 'L'));  // key 7
}
