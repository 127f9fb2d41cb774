// Orphan records by the rules of OCHECK.INI, through CheckTable.
#include <chrono>
#include <filesystem>

#include "platform/paradox/storage/errors.h"
#include "platform/paradox/storage/lockfile.h"
#include "platform/vcl/testing/scripted_dialogs.h"
#include "tabmend/tests/fixture.h"

namespace fs = std::filesystem;
using namespace tabmend_test;
using vcl::ModalResult;

namespace {

// Builds a master TbVen keyed on both fields and holding orders 1 to 3 of company 001, and a
// detail TbMsp whose seven rows point at orders 1 to 6 or at none, so rows 4, 5 and 6 are the
// orphans every rule below should find.
class OrphansTest : public TabmendTest {
 protected:
  void SetUp() override {
    TabmendTest::SetUp();
    paradox::TableDef m;
    m.fields = {{"emp_ven", FieldType::Alpha, 3}, {"ped_ven", FieldType::Long, 4}};
    m.keyFields = 2;
    paradox::Table::Create(tab("TbVen.db"), m);
    auto v = paradox::Table::Open(tab("TbVen.db"));
    for (int p : {1, 2, 3}) {
      paradox::Record r = v->newRecord();
      r.setString(0, "001");
      r.setInt(1, p);
      v->insert(r);
    }
    paradox::TableDef d;
    d.fields = {{"num_msp", FieldType::Long, 4}, {"emp_msp", FieldType::Alpha, 3}, {"ped_msp", FieldType::Long, 4}};
    d.keyFields = 1;
    paradox::Table::Create(tab("TbMsp.db"), d);
    auto t = paradox::Table::Open(tab("TbMsp.db"));
    // rows 1..6 point at orders 1..6 (4, 5, 6 are missing); row 7 names no order
    for (int i = 1; i <= 7; ++i) {
      paradox::Record r = t->newRecord();
      r.setInt(0, i);
      // Row 7 leaves emp_msp and ped_msp blank; the tests count it among the rows kept, so a
      // detail with no values in its fields is not an orphan.
      if (i < 7) {
        r.setString(1, "001");
        r.setInt(2, i);
      }
      t->insert(r);
    }
  }
  // The section name is the detail's path without its extension, and lines end in CRLF; body
  // supplies the numbered MASTER, MFIELDS and DFIELDS keys.
  void Rules(const std::string& body) {
    std::ofstream(tab("OCHECK.INI"), std::ios::binary) << "; regras\r\n[" << tab("TbMsp") << "]\r\n" << body;
  }
  // The exact text the scripted dialogs expect; any other question fails the test.
  std::string question() const {
    return "Encontrados registros órfãos na tabela " + tab("TbMsp") + ". Remover todos os registros órfãos?";
  }
  uint32_t count(const std::string& name) {
    return paradox::Table::Open(tab(name), paradox::OpenMode::ReadOnly)->recordCount();
  }
};

}  // namespace

// Three orphans out of seven leave four rows, and the copy found anywhere under IntDb holds the
// three removed, the first with ped_msp 4.
TEST_F(OrphansTest, YesRemovesOrphansAfterCopyingThem) {
  Rules("MASTER1=TbVen.db\r\nMFIELDS1=emp_ven;ped_ven\r\nDFIELDS1=emp_msp;ped_msp\r\n");
  vcl::testing::ScriptedDialogs dlg;
  dlg.expect(question(), ModalResult::Yes);
  EXPECT_TRUE(check("TbMsp"));
  EXPECT_EQ(count("TbMsp.db"), 4u);  // 1, 2, 3 and the row without an order
  std::string l = log();
  EXPECT_NE(l.find("Tabela contém registros órfãos (total 3)"), std::string::npos) << l;
  EXPECT_NE(l.find("Registros órfãos removidos com sucesso"), std::string::npos) << l;
  std::string copy;
  for (auto& e : fs::recursive_directory_iterator(dir_ + "/IntDb"))
    if (e.path().filename() == "TbMsp_ORF.DB") copy = e.path().string();
  ASSERT_FALSE(copy.empty());
  auto c = paradox::Table::Open(copy, paradox::OpenMode::ReadOnly);
  ASSERT_EQ(c->recordCount(), 3u);
  EXPECT_EQ(c->readRow(0, 0).getInt(2), 4);
}

TEST_F(OrphansTest, NoKeepsEveryRowAndSaysSo) {
  // The same rule twice still gives a total of 3, so a row that breaks two rules is counted once.
  Rules(
      "MASTER1=TbVen\r\nMFIELDS1=emp_ven;ped_ven\r\nDFIELDS1=emp_msp;ped_msp\r\n"
      "MASTER2=TbVen\r\nMFIELDS2=emp_ven;ped_ven\r\nDFIELDS2=emp_msp;ped_msp\r\n");  // two rules, one record each
  vcl::testing::ScriptedDialogs dlg;
  dlg.expect(question(), ModalResult::No);
  EXPECT_TRUE(check("TbMsp"));
  EXPECT_EQ(count("TbMsp.db"), 7u);
  std::string l = log();
  EXPECT_NE(l.find("Tabela contém registros órfãos (total 3)"), std::string::npos) << l;
  EXPECT_NE(l.find("Não se consegue remover registros órfãos"), std::string::npos) << l;
}

// Each body is rejected: one detail field against two master fields, a space after the separator,
// and a master table that does not exist. The message names the master with an upper-case .DB and
// separates its lines with a bare CR.
TEST_F(OrphansTest, InvalidRulesReachTheCaller) {
  struct Case {
    const char* body;
    std::string message;
  } cases[] = {
      {"MASTER1=TbVen.db\r\nMFIELDS1=emp_ven;ped_ven\r\nDFIELDS1=ped_msp\r\n",
       "Invalid file OCHECK.INI for detail " + tab("TbMsp") +
           ": \rMaster=TbVen.DB\rMaster fields=emp_ven;ped_ven\rDetail fields=ped_msp"},
      {"MASTER1=TbVen.db\r\nMFIELDS1=emp_ven; ped_ven\r\nDFIELDS1=emp_msp;ped_msp\r\n",
       "Invalid file OCHECK.INI for detail " + tab("TbMsp") +
           ": \rMaster=TbVen.DB\rMaster fields=emp_ven; ped_ven\rDetail fields=emp_msp;ped_msp"},
      {"MASTER1=TbNada\r\nMFIELDS1=a\r\nDFIELDS1=emp_msp\r\n",
       "Invalid file OCHECK.INI for detail " + tab("TbMsp") +
           ": \rMaster=TbNada.DB\rMaster fields=a\rDetail fields=emp_msp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    Rules(c.body);
    try {
      check("TbMsp");
      ADD_FAILURE() << "no exception";
    } catch (const tabmend::EAbort&) {
      ADD_FAILURE() << "abort";
    } catch (const std::exception& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
    EXPECT_EQ(count("TbMsp.db"), 7u);
  }
  // After the rejected rules the library reports an exit status of -1.
  EXPECT_EQ(tabmend::ExitStatus(), -1);
}

TEST_F(OrphansTest, SelfReferenceRemovesTheWholeBranch) {
  paradox::TableDef d;
  d.fields = {{"cod_cla", FieldType::Long, 4}, {"pai_cla", FieldType::Long, 4}};
  d.keyFields = 1;
  paradox::Table::Create(tab("TbCla.db"), d);
  {
    auto t = paradox::Table::Open(tab("TbCla.db"));
    // 5 -> 4 -> 3 -> 9 (missing); 2 -> 1; 1 has no parent
    for (auto [c, p] : std::vector<std::pair<int, int>>{{1, 0}, {2, 1}, {3, 9}, {4, 3}, {5, 4}}) {
      paradox::Record r = t->newRecord();
      r.setInt(0, c);
      if (p) r.setInt(1, p);
      t->insert(r);
    }
  }
  std::ofstream(tab("OCHECK.INI"), std::ios::binary)
      << "[" << tab("TbCla") << "]\r\nMASTER1=TbCla.db\r\nMFIELDS1=cod_cla\r\nDFIELDS1=pai_cla\r\n";
  vcl::testing::ScriptedDialogs dlg;
  // Expected without a text, so whatever question comes is answered Yes.
  dlg.expect(ModalResult::Yes);
  EXPECT_TRUE(check("TbCla"));
  EXPECT_EQ(count("TbCla.db"), 2u);
  EXPECT_NE(log().find("Tabela contém registros órfãos (total 3)"), std::string::npos) << log();
}

TEST_F(OrphansTest, EmptyMaster1MeansNoOrphanPhase) {
  Rules("MASTER1=\r\nMFIELDS1=emp_ven\r\nDFIELDS1=emp_msp\r\n");
  // This dialog service expects nothing, so any question asked would fail the test.
  vcl::testing::ScriptedDialogs dlg;  // no question
  EXPECT_TRUE(check("TbMsp"));
  EXPECT_EQ(count("TbMsp.db"), 7u);
}

// The question waits for the operator with the tables free: another station opens and writes them
// meanwhile, and a Yes removes only the rows that are still orphans once the table is held again.
TEST_F(OrphansTest, TheQuestionWaitsWithTheTablesFree) {
  Rules("MASTER1=TbVen.db\r\nMFIELDS1=emp_ven;ped_ven\r\nDFIELDS1=emp_msp;ped_msp\r\n");
  // A short lock wait makes an open that meets a held table fail quickly, and opened then stays
  // false.
  paradox::SetLockWait(std::chrono::milliseconds(300));
  struct Case {
    ModalResult answer;
    bool orderFourArrives;  // the station records the missing order 4 meanwhile
    uint32_t rows;
    std::string found;
  } cases[] = {
      {ModalResult::No, false, 7, "Tabela contém registros órfãos (total 3)"},
      {ModalResult::Yes, true, 5, "Tabela contém registros órfãos (total 2)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.answer));
    DialogsWithStation dlg;
    dlg.expect(question(), c.answer);
    bool opened = false;
    // Runs just before each dialog is shown, and opens both tables for writing; it can do so only
    // if the check has released them.
    dlg.station = [&] {
      try {
        auto detail = paradox::Table::Open(tab("TbMsp.db"));
        auto master = paradox::Table::Open(tab("TbVen.db"));
        opened = true;
        if (c.orderFourArrives) {
          paradox::Record r = master->newRecord();
          r.setString(0, "001");
          r.setInt(1, 4);
          master->insert(r);
        }
      } catch (const paradox::ETableLocked&) {
      }
    };
    EXPECT_TRUE(check("TbMsp"));
    EXPECT_TRUE(opened);
    EXPECT_EQ(count("TbMsp.db"), c.rows);
    EXPECT_NE(log().find(c.found), std::string::npos) << log();
  }
  // The default wait is restored so later tests are not run with the short one.
  paradox::SetLockWait(paradox::kDefaultLockWait);
}

// A check that keeps nothing leaves no run in the archive, so the runs that keep rows (here the
// copy of the orphans removed) are not pushed out by the checks after them.
TEST_F(OrphansTest, ChecksThatKeepNothingPushNoKeptRowsOut) {
  Rules("MASTER1=TbVen.db\r\nMFIELDS1=emp_ven;ped_ven\r\nDFIELDS1=emp_msp;ped_msp\r\n");
  {
    vcl::testing::ScriptedDialogs dlg;
    dlg.expect(question(), ModalResult::Yes);
    EXPECT_TRUE(check("TbMsp"));
  }
  // These twelve checks find no orphans and ask nothing, so each must keep nothing in the archive.
  for (int i = 0; i < 12; ++i) EXPECT_TRUE(check("TbMsp"));  // nothing found, nothing asked
  size_t runs = 0, copies = 0;
  for (auto& e : fs::recursive_directory_iterator(dir_ + "/IntDb")) {
    // A run is a folder whose parent is named after the table; exactly one run and one copy must
    // remain, both from the first check.
    runs += e.is_directory() && e.path().parent_path().filename() == "TbMsp";
    copies += e.path().filename() == "TbMsp_ORF.DB";
  }
  EXPECT_EQ(runs, 1u);
  EXPECT_EQ(copies, 1u);
}
