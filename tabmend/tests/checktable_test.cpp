// CheckTable called as VOZ calls it, headless, with the window's answers
// scripted: each damage ends with the table reopened, every row present and
// pxlib reading the same rows.
#include <filesystem>

#include "platform/paradox/header.h"
#include "platform/vcl/testing/scripted_dialogs.h"
#include "tabmend/callbacks.h"
#include "tabmend/tests/fixture.h"

namespace fs = std::filesystem;
using namespace tabmend_test;
using vcl::ModalResult;

namespace {

class CheckTableTest : public TabmendTest {};

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

}  // namespace

TEST_F(CheckTableTest, MissingTableIsTrueWithoutLog) {
  EXPECT_TRUE(check("TbNada"));
  EXPECT_FALSE(fs::exists(logPath()));
}

TEST_F(CheckTableTest, CleanTableLogsOnlyBeginAndEnd) {
  MakeClientes("TbCli.db", 50);
  EXPECT_TRUE(check("TbCli"));
  std::string l = log();
  EXPECT_EQ(Count(l, "Início do processo de verificação da tabela: " + tab("TbCli")), 1u) << l;
  EXPECT_EQ(Count(l, "Final do processo de verificação da tabela: "), 1u);
  EXPECT_EQ(Count(l, "Data: "), 2u);
  EXPECT_EQ(Count(l, "Tabela"), 2u) << l;  // nothing else reported
  EXPECT_NE(l.find("\r\n\r\n"), std::string::npos);  // the entry is one line ending in CR LF
}

TEST_F(CheckTableTest, DamagedPrimaryIndexIsRebuilt) {
  MakeClientes("TbCli.db", 300);
  auto want = Rows("TbCli.db");
  std::string peer = Peer("TbCli.db");
  auto px = FileBytes(tab("TbCli.PX"));
  Patch(tab("TbCli.PX"), 0x800 + 6, std::vector<uint8_t>(64, 0xAB));
  EXPECT_TRUE(check("TbCli"));
  EXPECT_TRUE(Sound("TbCli.db"));
  EXPECT_EQ(Rows("TbCli.db"), want);
  EXPECT_EQ(Peer("TbCli.db"), peer);
  std::string l = log();
  EXPECT_NE(l.find("Erros corrigidos"), std::string::npos) << l;
  EXPECT_NE(l.find("BACKUP.DB: "), std::string::npos) << l;
}
