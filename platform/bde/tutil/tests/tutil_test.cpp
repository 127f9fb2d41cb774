// The table utility's catalogue: one damage per finding code, the result
// codes the driver relies on, and the family of a table.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "platform/bde/tutil/codes.h"
#include "platform/bde/tutil/tutil.h"
#include "platform/paradox/format/table.h"
#include "platform/paradox/format/utility.h"
#include "platform/paradox/storage/env.h"
#include "platform/paradox/tests/crashtest.h"
#include "platform/paradox/tests/fault_sweep.h"
#include "platform/paradox/tests/kill_sweep.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/tests/temp_dir.h"

namespace fs = std::filesystem;
using paradox::FieldType;

namespace {

// Each test gets a live utility session in h_. Make builds a keyed two-field table with a
// secondary index on Nome, Patch overwrites raw bytes in a file of the temp directory, and
// Findings runs a verify on T.db and reads back what it wrote to VERIFY.DB.
class TUtilTest : public ::testing::Test {
 protected:
  paradox::crashtest::SkipSyncScope skipSync_;
  void SetUp() override { ASSERT_EQ(tutil::TUInit(&h_), 0); }
  void TearDown() override { tutil::TUExit(h_); }
  std::string p(const std::string& n) const { return dir_ + "/" + n; }
  // Names run downward as the key rises ("Nome 4999" for key 1), so the secondary index order is
  // the reverse of the key order.
  void Make(const std::string& name, int n) {
    paradox::TableDef d;
    d.fields = {{"Cod", FieldType::Long, 4}, {"Nome", FieldType::Alpha, 30}};
    d.keyFields = 1;
    paradox::Table::Create(p(name), d);
    auto t = paradox::Table::Open(p(name), paradox::OpenMode::Exclusive);
    paradox::IndexDef byName;
    // An index on field 1 (Nome) adds the .X02 and .Y02 files that the family test counts.
    byName.fields = {1};
    t->addIndex(byName);
    for (int i = 1; i <= n; ++i) {
      paradox::Record r = t->newRecord();
      r.setInt(0, i);
      r.setString(1, "Nome " + std::to_string(5000 - i));
      t->insert(r);
    }
  }
  void Patch(const std::string& name, size_t off, const std::vector<uint8_t>& bytes) {
    // Opened for both reading and writing, so the file is not truncated; only the given bytes
    // change.
    std::fstream f(rtl::ResolvePath(p(name)), std::ios::binary | std::ios::in | std::ios::out);
    f.seekp(long(off));
    f.write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
    ASSERT_TRUE(f.good()) << name;
  }
  // (extension, code) of every finding
  std::vector<std::pair<std::string, int>> Findings(int* rc) {
    // status is the findings count: it is checked below against the number of rows in VERIFY.DB.
    int status = -1;
    *rc = tutil::TUVerifyTable(h_, p("T.db"), "PARADOX", p("VERIFY.DB"), nullptr, 0, &status);
    std::vector<std::pair<std::string, int>> out;
    // When the verify fails, the result is an empty list and the caller checks rc.
    if (*rc != 0) return out;
    auto v = paradox::Table::Open(p("VERIFY.DB"), paradox::OpenMode::ReadOnly);
    EXPECT_EQ(int(v->recordCount()), status);
    for (uint32_t i = 0; i < v->recordCount(); ++i) {
      paradox::Record r = v->readRow(0, i);
      // Column names come from the utility's string table by id. The extension is upper-cased so
      // the test can compare it with literals such as ".PX" in any case.
      std::string ext = r.getString(v->fieldIndex(tutil::TUGetString(515)));
      for (char& c : ext) c = char(std::toupper(static_cast<unsigned char>(c)));
      out.push_back({ext, int(r.getInt(v->fieldIndex(tutil::TUGetString(516))))});
    }
    return out;
  }
  rtl_test::TempDir tmp_;
  const std::string dir_ = tmp_.path();
  tutil::hTUses h_ = 0;
};

}  // namespace

TEST_F(TUtilTest, EachDamageHasItsFinding) {
  using F = std::pair<std::string, int>;
  struct Case {
    const char* what;
    std::function<void()> damage;
    std::vector<F> want;
  } cases[] = {
      {"sound", [] {}, {}},
      {"primary index", [&] { Patch("T.PX", 0x800 + 6, std::vector<uint8_t>(64, 0xAB)); }, {{".PX", 15}}},
      {"secondary index", [&] { Patch("T.Y02", 0x800 + 6, std::vector<uint8_t>(40, 0x5A)); }, {{".X02", 16}}},
      {"secondary header",
       [&] {
         // The same two zero bytes at 0x21 give finding 2 in an index file and finding 21 in T.db
         // (the "header" case).
         Patch("T.X02", 0x21, {0, 0});
       },
       {{".X02", 2}}},
      {"index file name", [&] { std::ofstream(p("T.X0Z")) << "x"; }, {{".X0Z", 17}}},
      {"block chain",
       [&] {
         Patch("T.db", 0x800, {0xEE, 0x7F});
       },
       {{".DB", 33}}},
      {"free blocks",
       [&] {
         auto t = paradox::Table::Open(p("T.db"));
         // Removes 400 of the 500 rows without packing, which leaves free blocks (28) and no other
         // finding.
         for (int i = 0; i < 400; ++i) t->remove(t->readRow(0, 0));
       },
       {{".DB", 28}}},
      {"file type", [&] { Patch("T.db", 0x04, {1}); }, {{".DB", 1}}},
      {"block size", [&] { Patch("T.db", 0x05, {0}); }, {{".DB", 14}}},
      {"header",
       [&] {
         Patch("T.db", 0x21, {0, 0});
       },
       {{".DB", 21}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Empties the directory so each case starts from a new 500-row table.
    for (auto& e : fs::directory_iterator(dir_)) fs::remove(e.path());
    Make("T.db", 500);
    c.damage();
    int rc = -1;
    auto found = Findings(&rc);
    EXPECT_EQ(rc, 0);
    // The whole list is compared, order included; the sound table must give no findings.
    EXPECT_EQ(found, c.want);
  }
}

TEST_F(TUtilTest, ResultCodesTheDriverRelyOn) {
  Make("T.db", 20);
  int status = 0;
  // Handle 999 was never given out by TUInit.
  EXPECT_EQ(tutil::TUVerifyTable(999, p("T.db"), "PARADOX", p("VERIFY.DB"), nullptr, 0, &status),
            tutil::kErrInvalidHandle);
  EXPECT_EQ(tutil::TUVerifyTable(h_, p("NADA.db"), "PARADOX", p("VERIFY.DB"), nullptr, 0, &status),
            tutil::kErrNotFound);
  {
    // While this exclusive open is in scope, both verify and rebuild report the table in use. It
    // is released at the closing brace, before the calls below.
    auto held = paradox::Table::Open(p("T.db"), paradox::OpenMode::Exclusive);
    EXPECT_EQ(tutil::TUVerifyTable(h_, p("T.db"), "PARADOX", p("VERIFY.DB"), nullptr, 0, &status),
              tutil::kErrTableInUse);
    EXPECT_EQ(tutil::TURebuildTable(h_, p("T.db"), "PARADOX", p("B.DB"), p("K.DB"), p("P.DB"), nullptr),
              tutil::kErrTableInUse);
  }
  uint16_t f = 0, i = 0, s = 0, v = 0, ri = 0, o = 0, ol = 0;
  EXPECT_EQ(tutil::TUGetCRTblDescCount(h_, p("T.db"), &f, &i, &s, &v, &ri, &o, &ol), 0);
  EXPECT_EQ(f, 2);
  EXPECT_EQ(i, 2);  // primary + one secondary
  tutil::CRTblDesc desc;
  EXPECT_EQ(tutil::TUFillCRTblDesc(h_, &desc, p("T.db"), nullptr), 0);
  EXPECT_EQ(desc.indexes.size(), 2u);
  // Dropping the last field makes the descriptor disagree with the table, and the rebuild refuses
  // it with kErrNoStructure.
  desc.fields.pop_back();
  EXPECT_EQ(tutil::TURebuildTable(h_, p("T.db"), "PARADOX", p("B.DB"), p("K.DB"), p("P.DB"), &desc),
            tutil::kErrNoStructure);
  // After this header patch, reading the counts and rebuilding both stop with kErrInvalidHeader.
  Patch("T.db", 0x21, {0, 0});
  EXPECT_EQ(tutil::TUGetCRTblDescCount(h_, p("T.db"), &f, &i, &s, &v, &ri, &o, &ol), tutil::kErrInvalidHeader);
  EXPECT_EQ(tutil::TURebuildTable(h_, p("T.db"), "PARADOX", p("B.DB"), p("K.DB"), p("P.DB"), nullptr),
            tutil::kErrInvalidHeader);
  for (int code : {tutil::kErrInvalidHeader, tutil::kErrNoStructure, tutil::kErrTableInUse, tutil::kErrCancelled})
    EXPECT_FALSE(tutil::ErrorText(code).empty()) << code;
  for (int id = 512; id <= 520; ++id) EXPECT_FALSE(tutil::TUGetString(id).empty()) << id;
}

TEST_F(TUtilTest, FamilyIsTheExactBaseName) {
  Make("TbFoo.db", 3);
  Make("TbFoo_X.db", 3);
  std::ofstream(p("TbFoo.VAL")) << "v";
  std::ofstream(p("TbFoo.txt")) << "not a table file";
  std::vector<std::string> names;
  // The family is looked up with the name in another letter case. It leaves out TbFoo_X files,
  // which only share a prefix, and TbFoo.txt.
  for (const auto& f : tutil::TableFamily(p("TBFOO.DB"))) names.push_back(rtl::ExtractFileName(f));
  // rfind with position 0 tests that the name starts with "TbFoo.".
  for (const auto& n : names) EXPECT_EQ(n.rfind("TbFoo.", 0), 0u) << n;
  EXPECT_EQ(names.size(), 5u);  // .db .px .x02 .y02 .VAL
}

TEST_F(TUtilTest, UnreadableFormattedMemoIsItsOwnFinding) {
  paradox::TableDef d;
  d.fields = {{"Cod", FieldType::Long, 4}, {"Texto", FieldType::FmtMemo, 10}};
  d.keyFields = 1;
  paradox::Table::Create(p("T.db"), d);
  {
    auto t = paradox::Table::Open(p("T.db"));
    for (int i = 1; i <= 5; ++i) {
      paradox::Record r = t->newRecord();
      r.setInt(0, i);
      // Values of 5000 characters go to T.MB, which is cut to 4096 bytes below.
      r.setString(1, std::string(5000, char('a' + i)));
      t->insert(r);
    }
  }
  std::string mb = rtl::ResolvePath(p("T.MB"));
  ASSERT_TRUE(fs::exists(mb));
  fs::resize_file(mb, 4096);  // the values' blocks are gone
  int rc = -1;
  auto found = Findings(&rc);
  EXPECT_EQ(rc, 0);
  ASSERT_FALSE(found.empty());
  // Only the first finding is checked: the unreadable formatted memo in the .DB, code 96.
  EXPECT_EQ(found[0], (std::pair<std::string, int>{".DB", 96}));
}

namespace {
// The callback has only a pointer to the buffer as context, so the test's handler is kept in this
// global. AtProgress forwards to it and always tells the utility to continue.
std::function<void(const uint8_t* buffer)> gAtProgress;
int32_t AtProgress(int32_t, uint32_t, void* info) {
  gAtProgress(static_cast<const uint8_t*>(info));
  return tutil::kCbContinue;
}
}  // namespace

// Another station writes while the check runs, here when the check reports its progress on the
// index, between its first reads of the table and its last: each part of the check reads one state
// of the table, so a sound table is never reported damaged for the other station's write.
TEST_F(TUtilTest, AnotherStationsWriteDuringTheCheckIsNoDamage) {
  struct Case {
    const char* what;
    std::function<void()> before;
    std::function<void()> write;
  } cases[] = {
      {"rows added", [] {},
       [&] {
         auto t = paradox::Table::Open(p("T.db"));
         for (int i = 1; i <= 200; ++i) {
           paradox::Record r = t->newRecord();
           r.setInt(0, 1000 + i);
           r.setString(1, "Novo " + std::to_string(i));
           t->insert(r);
         }
       }},
      {"rows removed and packed", [] {},
       [&] {
         auto t = paradox::Table::Open(p("T.db"), paradox::OpenMode::Exclusive);
         for (int i = 0; i < 400; ++i) t->remove(t->readRow(0, 0));
         paradox::PackTable(*t);
         t->flush();
       }},
  };
  uint8_t buffer[tutil::cbbuf::kUtilitySize] = {};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (auto& e : fs::directory_iterator(dir_)) fs::remove(e.path());
    Make("T.db", 500);
    c.before();
    bool written = false;
    gAtProgress = [&](const uint8_t* b) {
      // Writes exactly once, at the first progress report whose object kind is the index.
      if (written || b[tutil::cbbuf::kObjectKind] != tutil::cbbuf::kObjectIndex) return;
      written = true;
      c.write();
    };
    ASSERT_EQ(tutil::TURegisterCallback(tutil::kCbGenProgress, 0, buffer, sizeof buffer, AtProgress), 0);
    int rc = -1;
    auto found = Findings(&rc);
    // Unregisters by passing nullptr, so no later verify calls into a lambda that refers to this
    // loop's case.
    tutil::TURegisterCallback(tutil::kCbGenProgress, 0, buffer, sizeof buffer, nullptr);
    EXPECT_TRUE(written);
    EXPECT_EQ(rc, 0);
    // Neither write may cause any finding on the sound table.
    EXPECT_EQ(found, (std::vector<std::pair<std::string, int>>{}));
  }
}

// The power goes at any change of a rebuild (unsynced writes lost): once the rebuilt table stands,
// the copy of the table as it was and the row set aside for a repeated key stand too.
TEST_F(TUtilTest, ARebuiltTableNeverStandsWithoutWhatItSetAsideAfterAPowerCut) {
  Make("T.db", 100);
  // Flushes so the rows are on disk before the files are read into memory.
  paradox::Table::Open(p("T.db"))->flush();
  std::map<std::string, std::string> disk = fault_sweep::ReadTree(dir_);
  // Lock files are dropped from the snapshot that each trial loads.
  std::erase_if(disk, [](const auto& f) { return f.first.ends_with(".vozlock"); });
  const std::string db = rtl::ResolvePath(p("T.db"));
  ASSERT_EQ(disk.count(db), 1u);
  // the second row repeats the first one's key
  const size_t rs = uint8_t(disk[db][0]) | (uint8_t(disk[db][1]) << 8);
  disk[db].replace(0x800 + 6 + rs, rs, disk[db].substr(0x800 + 6, rs));
  const std::string original = disk[db];
  // From here on the files exist only in the snapshot, which prepare loads into each trial's
  // FaultEnv.
  for (auto& e : fs::directory_iterator(dir_)) fs::remove_all(e.path());  // the files live in memory only
  int rebuilt = 0;
  fault_sweep::Run({
      .prepare = [&](paradox::FaultEnv& e) { fault_sweep::Load(e, disk); },
      .body =
          [&](paradox::FaultEnv& e) {
            tutil::hTUses h = 0;
            if (tutil::TUInit(&h, e) != 0) throw std::runtime_error("TUInit");
            const int rc =
                tutil::TURebuildTable(h, db, "PARADOX", p("BACKUP.DB"), p("KEYVIOL.DB"), p("PROBLEM.DB"), nullptr);
            tutil::TUExit(h);
            if (rc != 0) throw std::runtime_error(tutil::ErrorText(rc));
          },
      .check =
          [&](paradox::FaultEnv& e, const fault_sweep::Trial& trial) {
            const uint32_t rows = paradox::Table::Open(db, paradox::OpenMode::ReadOnly, &e)->recordCount();
            // 100 rows means the rebuilt table did not stand; that is only allowed when the trial
            // did not finish.
            if (rows == 100) {
              EXPECT_FALSE(trial.completed());  // the table as it was
              return;
            }
            ++rebuilt;
            // A standing rebuild keeps 99 rows, and the repeated key's row sits in KEYVIOL.DB. The
            // backup must be byte for byte the table as it was, repeated key included.
            EXPECT_EQ(rows, 99u);
            ASSERT_TRUE(e.exists(p("BACKUP.DB")));
            EXPECT_TRUE(e.contents(p("BACKUP.DB")) == original) << "the backup is not the table as it was";
            ASSERT_TRUE(paradox::Table::Exists(p("KEYVIOL.DB"), &e));
            EXPECT_EQ(paradox::Table::Open(p("KEYVIOL.DB"), paradox::OpenMode::ReadOnly, &e)->recordCount(), 1u);
          },
      .faults = {fault_sweep::Fault::PowerLoss},
  });
  // At least one trial must reach the rebuilt state, or the checks above proved nothing.
  EXPECT_GT(rebuilt, 0);
}

// Another station's rebuild dies at any of its writes, leaving its journal beside the table: the
// table's structure, as a rebuild reads it, is the table's as the journal puts it back, never the
// half-written header, so the rebuild runs.
TEST_F(TUtilTest, ARebuildThatDiedMidwayIsNoDamageOfTheStructure) {
  Make("T.db", 300);
  paradox::Table::Open(p("T.db"))->flush();
  Patch("T.db", 0x03, {0x18});  // header size 0x1800: the rebuild rewrites the whole file
  const std::string kept = p("Copia");
  fs::create_directories(kept);
  for (auto& e : fs::directory_iterator(dir_))
    if (e.is_regular_file() && e.path().extension() != ".vozlock") fs::copy_file(e.path(), kept / e.path().filename());
  auto rebuild = [&](tutil::hTUses h) {
    return tutil::TURebuildTable(h, p("T.db"), "PARADOX", p("B/BACKUP.DB"), p("B/KEYVIOL.DB"), p("B/PROBLEM.DB"),
                                 nullptr);
  };
  paradox::crashtest::countEveryFileUnder(dir_);
  const long last = kill_sweep::Run({
      .prepare =
          [&] {
            // Each run starts from the kept files and an empty B directory for the rebuild's
            // outputs.
            for (auto& e : fs::directory_iterator(dir_))
              if (e.is_regular_file()) fs::remove(e.path());
            for (auto& e : fs::directory_iterator(kept)) fs::copy_file(e.path(), p(e.path().filename().string()));
            fs::remove_all(p("B"));
            fs::create_directories(p("B"));
          },
      .op =
          [&] {
            tutil::hTUses h = 0;
            // The run uses its own session, not the fixture's h_.
            if (tutil::TUInit(&h) != 0 || rebuild(h) != 0) throw std::runtime_error("not rebuilt");
          },
      .check =
          [&](long, bool killed) {
            // A run that was not killed is not checked.
            if (!killed) return;
            uint16_t fields = 0, indexes = 0, security = 0, validity = 0, refInt = 0, opt = 0, optLen = 0;
            // After a kill, the fixture's session must still read two fields. A new rebuild must
            // then succeed and keep all 300 rows.
            EXPECT_EQ(tutil::TUGetCRTblDescCount(h_, p("T.db"), &fields, &indexes, &security, &validity, &refInt, &opt,
                                                 &optLen),
                      0);
            EXPECT_EQ(fields, 2);
            tutil::CRTblDesc desc;
            EXPECT_EQ(tutil::TUFillCRTblDesc(h_, &desc, p("T.db"), nullptr), 0);
            EXPECT_EQ(desc.fields.size(), 2u);
            EXPECT_EQ(rebuild(h_), 0);
            EXPECT_EQ(paradox::Table::Open(p("T.db"), paradox::OpenMode::ReadOnly)->recordCount(), 300u);
          },
      .maxWrites = 400,
  });
  paradox::crashtest::countEveryFileUnder("");
  // At least one write must have been reached during the sweep.
  EXPECT_GT(last, 0);
}
