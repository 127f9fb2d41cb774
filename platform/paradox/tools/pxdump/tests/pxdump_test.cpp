// pxdump prints what the engine reads: the CSV form of a table and a readable dump.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/paradox/format/csv.h"
#include "platform/paradox/format/header.h"
#include "platform/paradox/format/table.h"
#include "platform/paradox/storage/env.h"
#include "platform/paradox/tests/crashtest.h"
#include "platform/rtl/tests/temp_dir.h"

using namespace paradox;

namespace {

// Runs cmd through the shell and returns everything it wrote to stdout. *rc gets pclose's status
// word, which the tests compare directly or decode with WIFEXITED and WEXITSTATUS. Callers add
// "2>&1" when they need stderr as well.
std::string RunCommand(const std::string& cmd, int* rc) {
  std::string out;
  FILE* p = ::popen(cmd.c_str(), "r");
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  *rc = ::pclose(p);
  return out;
}

// Holds a crash-test SkipSyncScope and a fresh temporary directory for each test. dir_ is declared
// after tmp_, and members are initialised in declaration order, so tmp_ exists when dir_ reads its
// path.
class PxdumpTest : public ::testing::Test {
 protected:
  paradox::crashtest::SkipSyncScope skipSync_;
  rtl_test::TempDir tmp_;
  const std::string dir_ = tmp_.path();
};

}  // namespace

// Rows are inserted with keys 3, 2 and 1, and the CSV lists them as 1, 2, 3. The comma and quotes
// in one name force quoting, with the inner quotes doubled, and the CR LF stays inside its quotes.
// Money values come from i*1000.5-0.25: -0.25, 1000.25 and 2000.75. Logical fields print as 1 or
// 0, and an empty memo prints as nothing.
TEST_F(PxdumpTest, CsvIsWhatTheEngineReadsAndTheDumpNamesFieldsAndRows) {
  std::string p = dir_ + "/Clientes.db";
  TableDef d;
  d.fields = {{"Cod", FieldType::Short, 2},
              {"Nome", FieldType::Alpha, 30},
              {"Limite", FieldType::Money, 8},
              {"Ativo", FieldType::Logical, 1},
              {"Nota", FieldType::Memo, 5}};
  d.keyFields = 1;
  Table::Create(p, d);
  {
    auto t = Table::Open(p);
    const char* names[] = {"José, o \"Zé\"", "Ana", "Conceição\r\nSegunda linha"};
    for (int i = 0; i < 3; ++i) {
      Record r = t->newRecord();
      r.setInt(0, 3 - i);
      r.setString(1, names[i]);
      r.setDouble(2, i * 1000.5 - 0.25);
      r.setBool(3, i != 1);
      if (i == 2) r.setString(4, "observação longa");
      t->insert(r);
    }
  }
  int rc = 0;
  // PXDUMP_PATH names the tool's binary and is supplied by the build.
  std::string csv = RunCommand(std::string(PXDUMP_PATH) + " --csv " + p, &rc);
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(csv,
            "#records=3 fields=5 keyfields=1\n"
            "1,\"Conceição\r\nSegunda linha\",2000.75,1,observação longa\n"
            "2,Ana,1000.25,0,\n"
            "3,\"José, o \"\"Zé\"\"\",-0.25,1,\n");
  // The same table written by WriteCsv in this process must match the tool's output byte for byte.
  auto t = Table::Open(p, OpenMode::ReadOnly);
  std::ostringstream direct;
  WriteCsv(*t, direct);
  EXPECT_EQ(csv, direct.str());
  std::string dump = RunCommand(std::string(PXDUMP_PATH) + " " + p, &rc);
  EXPECT_EQ(rc, 0);
  // These strings carry the column padding that main prints, so the spacing has to match.
  EXPECT_NE(dump.find("records     3"), std::string::npos);
  EXPECT_NE(dump.find("2 Nome A 30"), std::string::npos);
  EXPECT_NE(dump.find("sort order  0x4c DBWINUS0"), std::string::npos);
}

TEST_F(PxdumpTest, MissingTableFailsWithAMessage) {
  int rc = 0;
  // Opening the missing table throws; main catches it, prints it after "pxdump:" and exits with 1.
  std::string out = RunCommand(std::string(PXDUMP_PATH) + " --csv " + dir_ + "/NADA.DB 2>&1", &rc);
  EXPECT_NE(rc, 0);
  EXPECT_NE(out.find("pxdump:"), std::string::npos);
}

// Damaged files end in a message and an exit code, never a crash.
TEST_F(PxdumpTest, DamagedFilesFailWithAMessage) {
  std::string p = dir_ + "/Notas.db";
  TableDef d;
  d.fields = {{"Cod", FieldType::Long, 4}, {"Nota", FieldType::Memo, 10}};
  d.keyFields = 1;
  Table::Create(p, d);
  {
    auto t = Table::Open(p, OpenMode::Exclusive);
    Record r = t->newRecord();
    r.setInt(0, 1);
    r.setString(1, std::string(6000, 'n'));
    t->insert(r);
  }
  // The header is read from the intact file, and the damage offsets below are computed from it.
  const TableHeader h = HeaderOf(*Table::Open(p, OpenMode::Exclusive));
  std::vector<uint8_t> good;
  {
    std::ifstream in(p, std::ios::binary);
    good.assign(std::istreambuf_iterator<char>(in), {});
  }
  // what names the case for messages, off is the byte offset in the file, and bytes overwrite the
  // intact copy starting there.
  struct Case {
    const char* what;
    size_t off;
    std::vector<uint8_t> bytes;
  } cases[] = {
      // the memo's length in the row: 3,9 GB
      {"memo length", size_t(h.headerSize) + 6 + 4 + size_t(h.fields[1].size) - 10 + 4, {0, 0, 0, 0xE8}},
      {"key fields past the field count", 0x23, {9, 0}},
      {"header size", 0x02, {0x00, 0x30}},
  };
  // Each case starts from the intact bytes, so only one piece of damage is present per run, and
  // the file is rewritten before pxdump runs.
  for (const Case& c : cases) {
    auto b = good;
    std::copy(c.bytes.begin(), c.bytes.end(), b.begin() + long(c.off));
    {
      std::ofstream o(p, std::ios::binary | std::ios::trunc);
      o.write(reinterpret_cast<const char*>(b.data()), long(b.size()));
    }
    int rc = 0;
    std::string out = RunCommand(std::string(PXDUMP_PATH) + " --csv " + p + " 2>&1", &rc);
    // WIFEXITED is true only when the process called exit rather than being killed by a signal,
    // which shows that it did not crash.
    EXPECT_TRUE(WIFEXITED(rc)) << c.what;
    EXPECT_NE(WEXITSTATUS(rc), 0) << c.what << ": " << out;
    EXPECT_NE(out.find("pxdump:"), std::string::npos) << c.what << ": " << out;
  }
}
