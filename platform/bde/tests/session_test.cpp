/*
 * Exercises TSession against real folders and against an injected file layer. The first test keeps
 * a session open in another copy through HeldByChild and checks that its lock files in the shared
 * private folder resist deletion and block a second Open until that copy ends. The second checks
 * per-session folders, that folder changes and user name length are policed, and that closing a
 * session closes its tables while another session stays active. The third routes a table and a
 * transaction through a FaultEnv given to SetEnv and checks that only that session sees the files.
 */
#include "platform/bde/session.h"

#include <gtest/gtest.h>

#include "platform/bde/errors.h"
#include "platform/bde/field.h"
#include "platform/bde/table.h"
#include "platform/paradox/format/table.h"
#include "platform/paradox/tests/env_fault.h"
#include "platform/rtl/files.h"
#include "platform/rtl/paths.h"
#include "table_fixture.h"

namespace bde {
namespace {

TEST(Session, LockFilesCannotBeDeletedByAnotherCopyWhileActive) {
  rtl_test::TempDir dir;
  const std::string priv = dir.path();
  {
    rtl_test::HeldByChild other([&] {
      auto* s = new TSession;  // kept until the child exits
      s->SetPrivateDir(priv);
      s->Open();
      return s->Active();
    });
    ASSERT_TRUE(other.ready());
    EXPECT_TRUE(rtl::FileExists(dir / "Paradox.lck"));
    // Both lock files are expected to stay undeletable while the other session is open.
    EXPECT_FALSE(rtl::DeleteFile(dir / "Paradox.lck"));
    EXPECT_FALSE(rtl::DeleteFile(dir / "PDOXUSRS.LCK"));
    TSession mine;
    mine.SetPrivateDir(priv);
    // A second session on the same private folder is refused while the other copy holds it.
    EXPECT_THROW(mine.Open(), EDatabaseError);
  }
  EXPECT_TRUE(rtl::DeleteFile(dir / "Paradox.lck"));  // the other copy ended
}

TEST(Session, SeveralSessionsFoldersAndClosing) {
  rtl_test::TempDir a, b;
  TSession one, two;
  one.SetPrivateDir(a.path());
  two.SetPrivateDir(b.path());
  one.SetNetFileDir(a.path());
  one.Open();
  two.Open();
  EXPECT_THROW(one.SetPrivateDir(b.path()), EDatabaseError);  // only while inactive
  EXPECT_FALSE(one.NetUserName().empty());
  one.SetNetUserName(std::string(80, 'u'));
  // An 80-character name is expected to be cut to 64 characters.
  EXPECT_EQ(one.NetUserName().size(), 64u);

  testing::MakeCustomers(a.path());
  TTable t(&one);
  t.DatabaseName = a.path();
  t.TableName = "TbCli";
  t.Open();
  one.Close();  // closes its tables
  EXPECT_FALSE(t.Active());
  EXPECT_TRUE(two.Active());

  TSession bad;
  bad.SetPrivateDir(a / "nao-existe");
  EXPECT_THROW(bad.Open(), EDatabaseError);
  EXPECT_FALSE(bad.Active());
}

// A session's tables and transactions go through the file layer it names, and only that one.
TEST(Session, TablesGoThroughTheSessionsFileLayer) {
  paradox::FaultEnv mem;
  paradox::TableDef def;
  def.fields = {{"COD", paradox::FieldType::Long, 4}};
  def.keyFields = 1;
  paradox::Table::Create("/dados/TbMem.db", def, &mem);
  TSession s;
  s.SetEnv(&mem);
  TTable t(&s);
  // Folder and table name differ from the created path only in case, and Exists is still expected
  // to find the file.
  t.DatabaseName = "/DADOS";
  t.TableName = "tbmem";
  EXPECT_TRUE(t.Exists());
  t.Open();
  EXPECT_THROW(s.SetEnv(nullptr), EDatabaseError);  // not under an open table
  s.StartTransaction();
  t.Append();
  t.FieldByName("COD")->SetAsInteger(7);
  t.Post();
  s.Commit();
  t.Close();
  EXPECT_NE(mem.contents("/dados/TbMem.db").size(), 0u);
  auto back = paradox::Table::Open("/dados/TbMem.db", paradox::OpenMode::ReadOnly, &mem);
  EXPECT_EQ(back->recordCount(), 1u);
  // The default session does not see it.
  TTable other;
  other.DatabaseName = "/dados";
  other.TableName = "TbMem";
  EXPECT_FALSE(other.Exists());
  // With the table closed the layer can be dropped; the session then uses the default layer, where
  // this file is absent.
  s.SetEnv(nullptr);
  EXPECT_FALSE(t.Exists());
}

}  // namespace
}  // namespace bde
