// CheckTable called as VOZ calls it, headless, with the window's answers
// scripted: each damage ends with the table reopened, every row present and
// pxlib reading the same rows.
#include <sys/wait.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>

#include <QApplication>
#include <QTest>

#include "platform/paradox/format/header.h"
#include "platform/paradox/storage/errors.h"
#include "platform/paradox/storage/lockfile.h"
#include "platform/paradox/tests/fault_sweep.h"
#include "platform/paradox/tests/forwarding_env.h"
#include "platform/paradox/tests/kill_sweep.h"
#include "platform/rtl/tests/child_process.h"
#include "platform/vcl/testing/scripted_dialogs.h"
#include "tabmend/callbacks.h"
#include "tabmend/mainform.h"
#include "tabmend/tests/fixture.h"

namespace fs = std::filesystem;
using namespace tabmend_test;
using vcl::ModalResult;

namespace {

tabmend::TmainForm* Window() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* f = qobject_cast<tabmend::TmainForm*>(w); f && f->isVisible()) return f;
  return nullptr;
}

class CheckTableTest : public TabmendTest {
 protected:
  // TbCli whose second row repeats the first one's key, a copy of its files kept in the folder returned.
  std::string RepeatedKeyCopy();
  // The table as that copy has it, with no run's archive nor log, before a check whose writes under
  // `scope` are swept (each one failing in turn); the check's answer goes to repaired.
  fault_sweep::DiskSweep CheckWithFailingWrites(const std::string& damaged, const std::string& scope, bool& repaired);
};

// Another station with the tables open, as their headers allow, until it is released.
std::unique_ptr<rtl_test::HeldByChild> StationHolding(const std::vector<std::string>& tables) {
  return std::make_unique<rtl_test::HeldByChild>([&] {
    for (const std::string& t : tables) {
      auto locks = paradox::TableLockFile::Open(*paradox::Env::Default(), rtl::ResolvePath(t));
      locks->openShared(paradox::NewLockOwner());
      new std::shared_ptr<paradox::TableLockFile>(locks);  // held until the station ends
    }
    return true;
  });
}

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
  EXPECT_EQ(Count(l, "Tabela"), 2u) << l;            // nothing else reported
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

TEST_F(CheckTableTest, StaleValStampIsCorrectedEvenWhenClean) {
  MakeClientes("TbCli.db", 10);
  uint8_t stamp = FileBytes(tab("TbCli.db"))[0x2E];
  { std::ofstream(tab("TbCli.VAL"), std::ios::binary) << char(stamp + 1) << "resto"; }
  EXPECT_TRUE(check("TbCli"));
  auto val = FileBytes(tab("TbCli.VAL"));
  EXPECT_EQ(val[0], stamp);
  EXPECT_EQ(std::string(val.begin() + 1, val.end()), "resto");
  std::string l = log();
  EXPECT_LT(l.find("Arquivo .VAL dasatualizado"), l.find("Arquivo .VAL corrigido")) << l;
}

TEST_F(CheckTableTest, BrokenBlockChainIsRebuiltFromEveryBlock) {
  MakeClientes("TbCli.db", 400);
  auto want = Rows("TbCli.db");
  std::string peer = Peer("TbCli.db");
  Patch(tab("TbCli.db"), 0x800, {0xEE, 0x7F});  // block 1 points at a block that does not exist
  EXPECT_TRUE(check("TbCli"));
  EXPECT_TRUE(Sound("TbCli.db"));
  EXPECT_EQ(Rows("TbCli.db"), want);
  EXPECT_EQ(Peer("TbCli.db"), peer);
  std::string l = log();
  EXPECT_NE(l.find("Cadeia de blocos de dados danificada"), std::string::npos) << l;
  EXPECT_NE(l.find("Erros corrigidos"), std::string::npos) << l;
  // the original as it was found is kept beside the log
  bool kept = false;
  for (auto& e : fs::recursive_directory_iterator(dir_ + "/IntDb")) kept = kept || e.path().filename() == "BACKUP.DB";
  EXPECT_TRUE(kept);
}

namespace {

// The second record of the table made a copy of the first, key and all: a rebuild sets it aside.
void RepeatFirstKey(const std::string& db) {
  auto bytes = FileBytes(db);
  const uint16_t rs = uint16_t(bytes[0] | (bytes[1] << 8));
  std::vector<uint8_t> first(bytes.begin() + 0x800 + 6, bytes.begin() + 0x800 + 6 + rs);
  Patch(db, 0x800 + 6 + rs, first);
}

// The rows of every KEYVIOL.DB kept under the folder.
size_t KeptKeyViolations(const std::string& folder) {
  size_t n = 0;
  std::error_code ec;
  for (auto& e : fs::recursive_directory_iterator(folder, ec))
    if (e.path().filename() == "KEYVIOL.DB")
      n += paradox::Table::Open(e.path().string(), paradox::OpenMode::ReadOnly)->recordCount();
  return n;
}

}  // namespace

TEST_F(CheckTableTest, RepeatedKeyGoesToKeptKeyViolationTable) {
  MakeClientes("TbCli.db", 100);
  RepeatFirstKey(tab("TbCli.db"));
  EXPECT_TRUE(check("TbCli"));
  EXPECT_TRUE(Sound("TbCli.db"));
  EXPECT_EQ(Rows("TbCli.db").size(), 99u);
  std::string kv;
  for (auto& e : fs::recursive_directory_iterator(dir_ + "/IntDb"))
    if (e.path().filename() == "KEYVIOL.DB") kv = e.path().string();
  ASSERT_FALSE(kv.empty());
  EXPECT_EQ(paradox::Table::Open(kv, paradox::OpenMode::ReadOnly)->recordCount(), 1u);
  EXPECT_NE(log().find("KEYVIOL.DB: 1 registros"), std::string::npos) << log();
}

TEST_F(CheckTableTest, DamagedSecondaryIndexIsRebuilt) {
  const std::vector<std::pair<std::string, std::function<void(const std::string&)>>> damages = {
      {"TbCli",
       [&](const std::string& name) {
         Patch(tab(name + ".Y02"), 0x800 + 6, std::vector<uint8_t>(40, 0x5A));
         Patch(tab(name + ".X02"), 0x800 + 6, std::vector<uint8_t>(40, 0x5A));
       }},
      {"TbSemY", [&](const std::string& name) { fs::remove(rtl::ResolvePath(tab(name + ".Y02"))); }},
  };
  for (const auto& [name, damage] : damages) {
    SCOPED_TRACE(name);
    MakeClientes(name + ".db", 300);
    auto want = Rows(name + ".db");
    damage(name);
    EXPECT_TRUE(check(name));
    EXPECT_TRUE(Sound(name + ".db"));
    EXPECT_EQ(Rows(name + ".db"), want);
    auto t = paradox::Table::Open(tab(name + ".db"), paradox::OpenMode::ReadOnly);
    EXPECT_EQ(t->readRow(1, 0).getString(1), "Cliente 1000");
    EXPECT_TRUE(rtl::FileExists(tab(name + ".Y02")));
  }
}

namespace {

// A table of 30 rows numbered by an auto-increment field, the key when `indexed`.
void MakeNumbered(const std::string& path, bool indexed) {
  paradox::TableDef d;
  d.fields = {{"Cod", FieldType::Alpha, 4}, {"Id", FieldType::AutoInc, 4}};
  if (indexed) d.fields = {{"Id", FieldType::AutoInc, 4}, {"Cod", FieldType::Alpha, 4}};
  d.keyFields = 1;
  paradox::Table::Create(path, d);
  auto t = paradox::Table::Open(path);
  for (int i = 0; i < 30; ++i) {
    paradox::Record r = t->newRecord();
    r.setString(indexed ? 1 : 0, "c" + std::to_string(100 + i));
    t->insert(r);
  }
}

}  // namespace

TEST_F(CheckTableTest, AutoIncCounterBelowMaximumIsRaised) {
  for (bool indexed : {true, false}) {
    SCOPED_TRACE(indexed);
    std::string name = indexed ? "TbSeq.db" : "TbSeu.db";
    MakeNumbered(tab(name), indexed);
    auto before = FileBytes(tab(name));
    Patch(tab(name), 0x49, {5, 0, 0, 0});
    EXPECT_TRUE(CheckTable(tab(name), dir_ + "/", "VOZ"));
    auto after = FileBytes(tab(name));
    EXPECT_EQ(after[0x49], 30);
    // only the counter differs from the table as it was (and the engine's write time)
    ASSERT_EQ(before.size(), after.size());
    for (size_t i = 0; i < before.size(); ++i)
      if (before[i] != after[i] && !(i >= 0x60 && i < 0x64)) ADD_FAILURE() << "byte " << i << " changed";
    EXPECT_NE(log().find("Gerador de auto-incremento corrigido"), std::string::npos);
  }
}

TEST_F(CheckTableTest, FreeBlocksOnlyArePackedTwice) {
  MakeClientes("TbCli.db", 600);
  {
    auto t = paradox::Table::Open(tab("TbCli.db"));
    for (int i = 0; i < 450; ++i) t->remove(t->readRow(0, 0));
  }
  auto want = Rows("TbCli.db");
  auto size = fs::file_size(rtl::ResolvePath(tab("TbCli.db")));
  EXPECT_TRUE(check("TbCli"));
  EXPECT_LT(fs::file_size(rtl::ResolvePath(tab("TbCli.db"))), size);
  EXPECT_EQ(Rows("TbCli.db"), want);
  std::string l = log();
  EXPECT_NE(l.find("Blocos livres na tabela"), std::string::npos) << l;
  EXPECT_EQ(l.find("BACKUP.DB"), std::string::npos) << l;  // no rebuild
}

TEST_F(CheckTableTest, OldParadoxVersionIsRefusedWithAbort) {
  // A version 4 table header: one field, 79-byte name area.
  std::vector<uint8_t> h(2048, 0);
  h[0] = 4;
  h[2] = 0x00, h[3] = 0x08;
  h[4] = 2;
  h[5] = 2;
  h[0x21] = 1;
  h[0x39] = 4;
  size_t pos = 88;
  h[pos] = 4, h[pos + 1] = 4;  // field info
  pos += 2 + 4 + 4 + 79;
  std::memcpy(&h[pos], "Cod", 4);
  pos += 4;
  h[0x51] = uint8_t(pos), h[0x52] = uint8_t(pos >> 8);
  { std::ofstream(tab("TbVelha.db"), std::ios::binary).write(reinterpret_cast<char*>(h.data()), long(h.size())); }
  EXPECT_THROW(check("TbVelha"), tabmend::EAbort);
  std::string l = log();
  size_t a = l.find("Tabela não pode ser verificada: Versão do Paradox não suportada (" + tab("TbVelha.db") + ")");
  size_t b = l.find("Processo interrompido pelo usuário");
  size_t c = l.find("Final do processo de verificação da tabela: ");
  EXPECT_NE(a, std::string::npos) << l;
  EXPECT_LT(a, b);
  EXPECT_LT(b, c);
}

TEST_F(CheckTableTest, TwinTableIsNeverTouched) {
  MakeClientes("TbCli.db", 200);
  MakeClientes("TbCli_X.db", 50);
  // Its writes synced now, so no later checkpoint of our own changes its lock file.
  paradox::Table::Open(tab("TbCli_X.db"))->flush();
  std::map<std::string, std::vector<uint8_t>> twin;
  for (auto& e : fs::directory_iterator(dir_ + "/Tabelas"))
    if (e.path().filename().string().rfind("TbCli_X", 0) == 0) twin[e.path().string()] = FileBytes(e.path().string());
  Patch(tab("TbCli.PX"), 0x800 + 6, std::vector<uint8_t>(64, 0xAB));
  {
    auto t = paradox::Table::Open(tab("TbCli.db"));
    for (int i = 0; i < 10; ++i) t->remove(t->readRow(0, 0));
  }
  EXPECT_TRUE(check("TbCli"));
  EXPECT_TRUE(Sound("TbCli.db"));
  ASSERT_GE(twin.size(), 3u);
  for (auto& [p, bytes] : twin) EXPECT_EQ(FileBytes(p), bytes) << p;
}

namespace {

// A backup copy of the table family in its own folder.
std::string CopyFamily(const std::string& from, const std::string& to, const std::string& base) {
  fs::create_directories(to);
  for (auto& e : fs::directory_iterator(from)) {
    std::string n = e.path().filename().string();
    if (n.rfind(base + ".", 0) == 0) fs::copy_file(e.path(), fs::path(to) / n);
  }
  return to;
}

std::string HeaderQuestion(const std::string& pathNoExt, const std::string& error) {
  return "Cabeçalho de tabela corrompido encontrado no arquivo " + pathNoExt + " (erro \"\"" + error +
         "\"\") Deseja utilizar cabeçalho da tabela de backup? (Você deve indicar a tabela de backup se escolher SIM.)";
}

}  // namespace

TEST_F(CheckTableTest, DamagedTableHeaderIsRestoredFromBackupFolder) {
  MakeClientes("TbCli.db", 120);
  auto want = Rows("TbCli.db");
  std::string backup = CopyFamily(dir_ + "/Tabelas", dir_ + "/Copia", "TbCli");
  Patch(tab("TbCli.db"), 0x21, {0, 0});  // field count 0
  vcl::testing::ScriptedDialogs dlg;
  dlg.expect(HeaderQuestion(tab("TbCli"), "Cabeçalho da tabela corrompido"), ModalResult::Yes);
  int asked = 0;
  tabmend::SetFolderBrowser([&](const std::string& title, const std::string&, const std::string&, std::string& f) {
    EXPECT_EQ(title, "Selecione o diretório da base de dados");
    ++asked;
    f = backup;
    return true;
  });
  EXPECT_TRUE(check("TbCli"));
  tabmend::SetFolderBrowser(nullptr);
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(Sound("TbCli.db"));
  EXPECT_EQ(Rows("TbCli.db"), want);
  std::string l = log();
  EXPECT_NE(l.find("Cabeçalho da tabela substituído com sucesso"), std::string::npos) << l;
  // the damaged bytes were kept
  bool kept = false;
  for (auto& e : fs::recursive_directory_iterator(dir_ + "/IntDb")) kept = kept || e.path().extension() == ".hdr";
  EXPECT_TRUE(kept);
}

TEST_F(CheckTableTest, DamagedTableHeaderDeclinedOrAborted) {
  MakeClientes("TbCli.db", 20);
  Patch(tab("TbCli.db"), 0x21, {0, 0});
  {
    vcl::testing::ScriptedDialogs dlg;
    dlg.expect(ModalResult::No);
    EXPECT_FALSE(check("TbCli"));  // still not sound: no success reported
    EXPECT_NE(log().find("Tabela não pode ser reparada: "), std::string::npos) << log();
  }
  {
    vcl::testing::ScriptedDialogs dlg;
    dlg.expect(ModalResult::Abort);
    EXPECT_THROW(check("TbCli"), tabmend::EAbort);
    EXPECT_NE(log().find("Processo interrompido pelo usuário"), std::string::npos);
  }
}

TEST_F(CheckTableTest, BackupCopyThatDoesNotMatchIsRefused) {
  MakeClientes("TbCli.db", 20);
  std::string backup = CopyFamily(dir_ + "/Tabelas", dir_ + "/Copia", "TbCli");
  auto original = FileBytes(tab("TbCli.db"));
  struct Case {
    const char* what;
    size_t off;
    std::vector<uint8_t> bytes;
    std::string message;
  } cases[] = {
      {"version 4", 0x39, {4}, "Versão do Paradox não suportada (" + backup + "/TbCli.db)"},
      {"header 4096", 0x02, {0x00, 0x10}, "Tamanho de cabeçalho inválido (" + backup + "/TbCli.db)"},
      {"file type 1", 0x04, {1}, "Arquivo " + backup + "/TbCli.db não é uma tabela Paradox"},
      {"other record size", 0x00, {0x7F}, "A tabela de backup " + backup + "/TbCli.db não tem a estrutura da tabela"},
  };
  paradox::SetLockWait(std::chrono::milliseconds(300));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::copy_file(rtl::ResolvePath(tab("TbCli.db")), backup + "/TbCli.db", fs::copy_options::overwrite_existing);
    Patch(backup + "/TbCli.db", c.off, c.bytes);
    Patch(tab("TbCli.db"), 0x21, {0, 0});
    auto damaged = FileBytes(tab("TbCli.db"));
    DialogsWithStation dlg;
    dlg.expect(ModalResult::Yes);
    dlg.expect(c.message, ModalResult::OK);
    // while a message waits for the operator, another station opens the table
    int opened = 0;
    dlg.station = [&] {
      auto locks = paradox::TableLockFile::Open(*paradox::Env::Default(), rtl::ResolvePath(tab("TbCli.db")));
      const paradox::LockOwner owner = paradox::NewLockOwner();
      try {
        locks->openShared(owner);
        ++opened;
      } catch (const paradox::ETableLocked&) {
      }
      locks->releaseAll(owner);
    };
    tabmend::SetFolderBrowser([&](auto&, auto&, auto&, std::string& f) {
      f = backup;
      return true;
    });
    EXPECT_FALSE(check("TbCli"));
    EXPECT_EQ(opened, 2);
    EXPECT_EQ(FileBytes(tab("TbCli.db")), damaged);  // nothing written
    Patch(tab("TbCli.db"), 0, original);
  }
  paradox::SetLockWait(paradox::kDefaultLockWait);
  {  // the table's own folder under another spelling
    Patch(tab("TbCli.db"), 0x21, {0, 0});
    vcl::testing::ScriptedDialogs dlg;
    dlg.expect(ModalResult::Yes);
    dlg.expect("Você deve entrar com uma base de dados válida", ModalResult::OK);
    tabmend::SetFolderBrowser([&](auto&, auto&, auto&, std::string& f) {
      f = dir_ + "/Copia/../Tabelas";
      return true;
    });
    EXPECT_FALSE(check("TbCli"));
  }
  tabmend::SetFolderBrowser(nullptr);
}

TEST_F(CheckTableTest, DamagedIndexHeaderIsRestoredOnceThenIrreparable) {
  MakeClientes("TbCli.db", 150);
  auto want = Rows("TbCli.db");
  std::string backup = CopyFamily(dir_ + "/Tabelas", dir_ + "/Copia", "TbCli");
  Patch(tab("TbCli.X02"), 0x21, {0, 0});
  {
    vcl::testing::ScriptedDialogs dlg;
    dlg.expect(ModalResult::Yes);
    tabmend::SetFolderBrowser([&](auto&, auto&, auto&, std::string& f) {
      f = backup;
      return true;
    });
    EXPECT_TRUE(check("TbCli"));
    EXPECT_TRUE(Sound("TbCli.db"));
    EXPECT_EQ(Rows("TbCli.db"), want);
  }
  // the backup's index header is damaged as well: irreparable
  Patch(tab("TbCli.X02"), 0x21, {0, 0});
  Patch(backup + "/TbCli.x02", 0x04, {1});
  {
    vcl::testing::ScriptedDialogs dlg;
    dlg.expect(ModalResult::Yes);
    dlg.expect(ModalResult::OK);  // the refusal of the copy
    EXPECT_THROW(check("TbCli"), tabmend::EAbort);
    EXPECT_NE(log().find("Erros irreparáveis encontrados. Recupere do backup"), std::string::npos);
  }
  tabmend::SetFolderBrowser(nullptr);
}

namespace {

std::set<int> Codes(const std::string& path) {
  std::set<int> s;
  auto t = paradox::Table::Open(path, paradox::OpenMode::ReadOnly);
  for (auto& p : t->verify()) s.insert(p.code);
  return s;
}

// Presses "&Parar" (a real click, taken while the engine is busy) at the
// first event processing after the window showed `armText`.
struct StopWhen {
  explicit StopWhen(std::string armText) : arm(std::move(armText)) {
    tabmend::SetProcessHook([this] {
      if (clicked) return;
      if (armed) {
        if (auto* f = Window()) {
          QTest::mouseClick(f->BtParar, Qt::LeftButton);
          clicked = true;
        }
      } else if (tabmend::WindowStatusText() == arm) {
        armed = true;
      }
    });
  }
  ~StopWhen() { tabmend::SetProcessHook(nullptr); }
  std::string arm;
  bool armed = false, clicked = false;
};

}  // namespace

TEST_F(CheckTableTest, StopButtonInEachPhaseLeavesATableAtLeastAsSound) {
  struct Case {
    const char* phase;
    std::string arm;
    bool freeBlocks;
    std::string logged;  // the engine operation ended by the stop
  } cases[] = {
      {"verification", "Dados da Tabela", false, "Tabela não pode ser verificada: Operação interrompida"},
      {"rebuild", "Reconstruindo...", false, "Tabela não pode ser reparada: Operação interrompida"},
      {"pack as repair", "Reconstruindo...", true, "Tabela não pode ser reparada: Operação interrompida"},
      {"final pack", "concatenando registros", false, "Não foi possível compactar tabela: Operação interrompida"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.phase);
    const std::string name = std::string("TbP") + char('a' + (&c - cases)) + ".db";
    MakeClientes(name, 3000);
    if (c.freeBlocks) {
      auto t = paradox::Table::Open(tab(name));
      for (int i = 0; i < 1500; ++i) t->remove(t->readRow(0, 0));
    } else {
      Patch(tab(name.substr(0, name.size() - 3) + ".PX"), 0x800 + 6, std::vector<uint8_t>(64, 0xAB));
    }
    const std::set<int> before = Codes(tab(name));
    const uint32_t count = paradox::Table::Open(tab(name), paradox::OpenMode::ReadOnly)->recordCount();
    StopWhen stop(c.arm);
    EXPECT_THROW(CheckTable(tab(name), dir_ + "/", "VOZ"), tabmend::EAbort);
    EXPECT_TRUE(stop.clicked);
    EXPECT_TRUE(tabmend::StopRequested());
    std::set<int> after = Codes(tab(name));
    for (int code : after) EXPECT_TRUE(before.count(code)) << code;
    EXPECT_EQ(paradox::Table::Open(tab(name), paradox::OpenMode::ReadOnly)->recordCount(), count);
    std::string l = log();
    size_t at = l.rfind("Início do processo");
    EXPECT_LT(l.find(c.logged, at), l.find("Processo interrompido pelo usuário", at)) << l.substr(at);
    // the work tables are gone from the private folder
    for (const char* w : {"VERIFY.DB", "BACKUP.DB", "KEYVIOL.DB", "REBUILD.DB"})
      EXPECT_FALSE(rtl::FileExists(tabmend::PrivateFolder() + "/" + w)) << w;
  }
}

TEST_F(CheckTableTest, IrreparableTableEndsWithAbort) {
  MakeClientes("TbCli.db", 10);
  Patch(tab("TbCli.db"), 0x25, {0x55, 0x66, 0x77, 0x88});  // encrypted: never rebuilt in clear
  EXPECT_THROW(check("TbCli"), tabmend::EAbort);
  std::string l = log();
  EXPECT_NE(l.find("Tabela criptografada"), std::string::npos) << l;
  EXPECT_LT(l.find("Erros irreparáveis encontrados. Recupere do backup"), l.find("Processo interrompido pelo usuário"));
}

TEST_F(CheckTableTest, TableInUseIsNeitherTouchedNorReportedSound) {
  MakeClientes("TbCli.db", 10);
  Patch(tab("TbCli.PX"), 0x800 + 6, std::vector<uint8_t>(64, 0xAB));
  uint8_t stamp = FileBytes(tab("TbCli.db"))[0x2E];
  { std::ofstream(tab("TbCli.VAL"), std::ios::binary) << char(stamp + 1); }
  auto px = FileBytes(tab("TbCli.PX"));
  {
    auto held = paradox::Table::Open(tab("TbCli.db"), paradox::OpenMode::Exclusive);  // another user
    EXPECT_FALSE(check("TbCli"));
  }
  EXPECT_EQ(FileBytes(tab("TbCli.PX")), px);
  EXPECT_EQ(FileBytes(tab("TbCli.VAL"))[0], uint8_t(stamp + 1));
  std::string l = log();
  EXPECT_NE(l.find("Arquivo .VAL não corrigido"), std::string::npos) << l;
  EXPECT_NE(l.find("Tabela não pode ser verificada: Tabela em uso por outro usuário"), std::string::npos) << l;
}

TEST_F(CheckTableTest, LogNameAndWindow) {
  MakeClientes("TbCli.db", 10);
  std::string caption, button;
  tabmend::SetProcessHook([&] {
    if (auto* f = Window()) caption = f->windowTitle().toStdString(), button = f->BtParar->text().toStdString();
  });
  EXPECT_TRUE(CheckTable(tab("TbCli.DB"), dir_ + "/", "X"));
  tabmend::SetProcessHook(nullptr);
  EXPECT_TRUE(fs::exists(dir_ + "/XIntDb.Log"));
  EXPECT_EQ(caption, "Aguarde Verificação de Integridade");
  EXPECT_EQ(button, "&Parar");
  EXPECT_EQ(Window(), nullptr);  // hidden and freed at the end
}

TEST_F(CheckTableTest, UnreadableFormattedMemoRefusesTheRebuild) {
  auto make = [&](const std::string& name) {
    paradox::TableDef d;
    d.fields = {{"Cod", FieldType::Long, 4}, {"Texto", FieldType::FmtMemo, 10}};
    d.keyFields = 1;
    paradox::Table::Create(tab(name + ".db"), d);
    {
      auto t = paradox::Table::Open(tab(name + ".db"));
      for (int i = 1; i <= 5; ++i) {
        paradox::Record r = t->newRecord();
        r.setInt(0, i);
        r.setString(1, std::string(5000, char('a' + i)));
        t->insert(r);
      }
    }
    fs::resize_file(rtl::ResolvePath(tab(name + ".MB")), 4096);
  };
  // alone: nothing to rebuild
  make("TbFmt");
  EXPECT_TRUE(check("TbFmt"));
  EXPECT_EQ(log().find("Reconstruindo"), std::string::npos);
  EXPECT_EQ(log().find("BACKUP.DB"), std::string::npos);
  // with another finding: the rebuild is refused and the table is not called sound
  make("TbFm2");
  Patch(tab("TbFm2.PX"), 0x800 + 6, std::vector<uint8_t>(16, 0xAB));
  EXPECT_FALSE(check("TbFm2"));
  std::string l = log();
  EXPECT_NE(l.find("Tabela não pode ser reparada: Não foi possível reconstruir campo do tipo memo formatado"),
            std::string::npos)
      << l;
}

TEST_F(CheckTableTest, ArchiveKeepsTheTenMostRecentRuns) {
  MakeClientes("TbCli.db", 5);
  uint8_t stamp = FileBytes(tab("TbCli.db"))[0x2E];
  for (int run = 0; run < 12; ++run) {
    { std::ofstream(tab("TbCli.VAL"), std::ios::binary) << char(stamp + 1) << char(run); }
    EXPECT_TRUE(check("TbCli"));
  }
  std::vector<std::string> runs;
  for (auto& e : fs::directory_iterator(dir_ + "/IntDb/TbCli")) runs.push_back(e.path().string());
  std::sort(runs.begin(), runs.end());
  ASSERT_EQ(runs.size(), 10u);
  // the .VAL as each run found it: the oldest kept is run 2, the newest run 11
  EXPECT_EQ(FileBytes(runs.front() + "/TbCli.VAL")[1], 2);
  EXPECT_EQ(FileBytes(runs.back() + "/TbCli.VAL")[1], 11);
}

// A damaged block-size byte must not make a repair keep a fraction of the rows: the blocks are
// read at the size the file shows, every row is kept, and the backup's log line counts them all.
TEST_F(CheckTableTest, ADamagedBlockSizeByteLosesNoRow) {
  for (uint8_t damaged : {1, 3, 4, 8, 16, 32}) {
    SCOPED_TRACE(int(damaged));
    const std::string name = "TbBs" + std::to_string(damaged);
    MakeClientes(name + ".db", 600);
    auto want = Rows(name + ".db");
    Patch(tab(name + ".db"), 0x05, {damaged});
    check(name);
    EXPECT_EQ(Rows(name + ".db"), want);
    EXPECT_TRUE(Sound(name + ".db"));
    EXPECT_NE(log().find("BACKUP.DB: 600 registros guardados"), std::string::npos) << log();
  }
}

// A table cut short (a copy that stopped, a disk that lost its end) is rebuilt from the rows its
// blocks still hold: the log says how many rows the header counted and how many were kept, and the
// backup, a byte copy that no longer reads as a table, is counted in bytes.
TEST_F(CheckTableTest, ATruncatedTableSaysHowManyRowsTheHeaderCountedAndHowManyWereKept) {
  MakeClientes("TbCli.db", 600);
  paradox::Table::Open(tab("TbCli.db"))->flush();
  const auto whole = FileBytes(tab("TbCli.db"));
  const size_t cut = whole.size() * 3 / 4 + 100;
  fs::resize_file(tab("TbCli.db"), cut);
  check("TbCli");
  const size_t kept = Rows("TbCli.db").size();
  EXPECT_GT(kept, 0u);
  EXPECT_LT(kept, 600u);
  EXPECT_TRUE(Sound("TbCli.db"));
  const std::string l = log();
  EXPECT_NE(l.find("Erros corrigidos"), std::string::npos) << l;
  EXPECT_NE(l.find("TbCli.db: 600 registros no cabeçalho, " + std::to_string(kept) + " mantidos"), std::string::npos)
      << l;
  EXPECT_NE(l.find("BACKUP.DB: " + std::to_string(cut) + " bytes guardados"), std::string::npos) << l;
}

// The header's code-page word naming no code page tables are written in: every text would read in
// some other one. The verification reports it, the repair puts back this system's code page with
// every row and text as it was; while another station has the table open it cannot, and says so.
TEST_F(CheckTableTest, AnUnknownCodePageIsAHeaderFaultTheRepairPutsBack) {
  MakeClientes("TbCli.db", 50);
  {
    auto t = paradox::Table::Open(tab("TbCli.db"), paradox::OpenMode::Exclusive);
    paradox::Record r = t->newRecord();
    r.setInt(0, 900);
    r.setString(1, "Ação São João");
    t->insert(r);
  }
  const auto want = Rows("TbCli.db");
  for (uint16_t damaged : {uint16_t(0), uint16_t(0x14E4), uint16_t(0xFB1B), uint16_t(65001)}) {
    SCOPED_TRACE(damaged);
    Patch(tab("TbCli.db"), paradox::hdr::CodePage, {uint8_t(damaged), uint8_t(damaged >> 8)});
    fs::remove(logPath());
    check("TbCli");
    const std::string l = log();
    EXPECT_NE(l.find("Página de código desconhecida no cabeçalho da tabela"), std::string::npos) << l;
    EXPECT_NE(l.find("Erros corrigidos"), std::string::npos) << l;
    EXPECT_EQ(paradox::ReadTableHeader(*paradox::Env::Default(), tab("TbCli.db")).codePage, 1252);
    EXPECT_EQ(Rows("TbCli.db"), want);
  }
  // A known code page is no fault.
  fs::remove(logPath());
  EXPECT_TRUE(check("TbCli"));
  EXPECT_EQ(log().find("Página de código"), std::string::npos) << log();
  // Held by another station: reported, not put back.
  Patch(tab("TbCli.db"), paradox::hdr::CodePage, {0xE4, 0x14});
  const auto held = FileBytes(tab("TbCli.db"));
  auto station = StationHolding({tab("TbCli.db")});
  ASSERT_TRUE(station->ready());
  fs::remove(logPath());
  EXPECT_FALSE(check("TbCli"));
  const std::string l = log();
  EXPECT_NE(l.find("Página de código desconhecida no cabeçalho da tabela"), std::string::npos) << l;
  EXPECT_NE(l.find("Tabela não pode ser reparada: "), std::string::npos) << l;
  EXPECT_EQ(FileBytes(tab("TbCli.db")), held);
  station->release();
}

// The slots of a data block whose own header is damaged are rows the rebuild cannot place: they
// go to the problem table as they stand, and the log counts them.
TEST_F(CheckTableTest, RowsOfAnUnreadableBlockAreKeptInTheProblemTable) {
  MakeClientes("TbCli.db", 300);
  const auto before = Rows("TbCli.db");
  // the third data block's count of bytes in use: not a multiple of the record size
  const size_t block3 = 0x800 + 2 * 2048;
  Patch(tab("TbCli.db"), block3 + 4, {0x05, 0x00});
  check("TbCli");
  const auto after = Rows("TbCli.db");
  EXPECT_LT(after.size(), before.size());
  const std::string l = log();
  const size_t at = l.find("PROBLEM.DB: ");
  ASSERT_NE(at, std::string::npos) << l;
  const int problems = std::atoi(l.c_str() + at + 12);
  EXPECT_EQ(size_t(problems), before.size() - after.size()) << l;
}

// The header is replaced from the backup only while no other station has the table open, so
// nobody writes between the check of the damaged header and its replacement.
TEST_F(CheckTableTest, AHeaderIsNotReplacedWhileAnotherStationHasTheTable) {
  MakeClientes("TbCli.db", 40);
  std::string backup = CopyFamily(dir_ + "/Tabelas", dir_ + "/Copia", "TbCli");
  Patch(tab("TbCli.db"), 0x21, {0, 0});
  const auto damaged = FileBytes(tab("TbCli.db"));
  auto station = StationHolding({tab("TbCli.db")});
  ASSERT_TRUE(station->ready());
  {
    vcl::testing::ScriptedDialogs dlg;
    dlg.expect(ModalResult::Yes);
    dlg.expect("Tabela em uso por outra estação: " + tab("TbCli.db"), ModalResult::OK);
    tabmend::SetFolderBrowser([&](auto&, auto&, auto&, std::string& f) {
      f = backup;
      return true;
    });
    EXPECT_FALSE(check("TbCli"));
    tabmend::SetFolderBrowser(nullptr);
  }
  EXPECT_EQ(FileBytes(tab("TbCli.db")), damaged);
}

// Two programs started from one folder verify at once (two stations after a
// power cut): each works in tables of its own, so both verify every time.
TEST_F(CheckTableTest, TwoProgramsFromOneFolderVerifyAtTheSameTime) {
  MakeClientes("TbCliA.db", 300);
  MakeClientes("TbCliB.db", 300);
  pid_t filhos[2];
  for (int i = 0; i < 2; ++i) {
    filhos[i] = ::fork();
    if (filhos[i] == 0) {
      if (!TabmendInicializa()) ::_exit(3);
      for (int n = 0; n < 15; ++n)
        if (!check(i == 0 ? "TbCliA" : "TbCliB")) ::_exit(4);
      ::_exit(0);
    }
  }
  for (pid_t f : filhos) {
    int status = 0;
    ASSERT_EQ(::waitpid(f, &status, 0), f);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
}

// A shop's program folder may be read-only: the binaries are linked into the
// installation, and the library works under the installation's Temp folder,
// where VOZ writes, never beside the binary the link points to.
TEST_F(CheckTableTest, TheWorkFolderIsInTheInstallationTheProgramStartedFrom) {
  if (const char* inst = std::getenv("TABMEND_TESTE_INSTALACAO")) {  // the child started through the link
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    const std::string proprio = std::string(host) + "-" + std::to_string(::getpid());
    ASSERT_TRUE(TabmendInicializa());
    EXPECT_TRUE(fs::is_directory(std::string(inst) + "/Temp/tabmend/" + proprio));
    EXPECT_FALSE(fs::exists(fs::read_symlink("/proc/self/exe").parent_path() / "Temp/tabmend" / proprio));
    return;
  }
  const std::string inst = dir_ + "/loja";
  fs::create_directories(inst);
  fs::create_symlink(fs::read_symlink("/proc/self/exe"), inst + "/tabmend_tests");
  const pid_t filho = ::fork();
  if (filho == 0) {
    ::setenv("TABMEND_TESTE_INSTALACAO", inst.c_str(), 1);
    const std::string programa = inst + "/tabmend_tests";
    ::execl(programa.c_str(), programa.c_str(),
            "--gtest_filter=CheckTableTest.TheWorkFolderIsInTheInstallationTheProgramStartedFrom", nullptr);
    ::_exit(127);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(filho, &status, 0), filho);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// Another station with the table open (as every running station has the
// dictionary) is no fault of the table: it is verified and reported sound.
// Only a counter to correct needs the table to itself; until then the table
// is not sound and is left as it was.
TEST_F(CheckTableTest, ATableAnotherStationHasOpenIsVerifiedButNotCorrected) {
  MakeNumbered(tab("TbSeq.db"), true);
  MakeNumbered(tab("TbSeu.db"), true);
  Patch(tab("TbSeu.db"), 0x49, {5, 0, 0, 0});
  const auto low = FileBytes(tab("TbSeu.db"));
  auto station = StationHolding({tab("TbSeq.db"), tab("TbSeu.db")});
  ASSERT_TRUE(station->ready());
  EXPECT_TRUE(check("TbSeq"));
  EXPECT_EQ(log().find("Não foi possível abrir tabela"), std::string::npos) << log();
  EXPECT_FALSE(check("TbSeu"));
  EXPECT_EQ(FileBytes(tab("TbSeu.db")), low);
  EXPECT_NE(log().find("Gerador de auto-incremento não corrigido"), std::string::npos) << log();
  station->release();
  EXPECT_TRUE(check("TbSeu"));
  EXPECT_EQ(FileBytes(tab("TbSeu.db"))[0x49], 30);
}

// Free blocks (rows deleted at another station) are no damage: while another station has the table
// open, the pack that would reclaim them fails and the table stays as it was, so the check goes on
// and answers that the table may be opened. A damaged table that cannot be rebuilt then is not.
TEST_F(CheckTableTest, FreeBlocksInATableAnotherStationHasOpenLeaveItAsItWas) {
  struct Case {
    const char* name;
    bool damagedIndex;
  } cases[] = {{"TbLiv.db", false}, {"TbDan.db", true}};
  for (const Case& c : cases) {
    MakeClientes(c.name, 600);
    auto t = paradox::Table::Open(tab(c.name));
    for (int i = 0; i < 450; ++i) t->remove(t->readRow(0, 0));
  }
  Patch(tab("TbDan.PX"), 0x800 + 6, std::vector<uint8_t>(64, 0xAB));
  auto station = StationHolding({tab("TbLiv.db"), tab("TbDan.db")});
  ASSERT_TRUE(station->ready());
  const auto want = Rows("TbLiv.db");
  const auto size = fs::file_size(rtl::ResolvePath(tab("TbLiv.db")));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto before = FileBytes(tab(c.name));
    const size_t from = log().size();
    EXPECT_EQ(check(c.name), !c.damagedIndex);
    EXPECT_EQ(FileBytes(tab(c.name)), before);
    const std::string l = log().substr(from);
    EXPECT_NE(l.find("Blocos livres na tabela"), std::string::npos) << l;
    EXPECT_EQ(Count(l, "Tabela não pode ser reparada: "), 1u) << l;
    if (!c.damagedIndex) {
      EXPECT_NE(l.find("Tabela não pode ser reparada: Tabela em uso por outro usuário"), std::string::npos) << l;
      EXPECT_EQ(l.find("Não foi possível compactar tabela"), std::string::npos) << l;  // not tried twice
    }
  }
  EXPECT_EQ(Rows("TbLiv.db"), want);
  station->release();
  EXPECT_TRUE(check("TbLiv"));
  EXPECT_LT(fs::file_size(rtl::ResolvePath(tab("TbLiv.db"))), size);
  EXPECT_EQ(Rows("TbLiv.db"), want);
}

// A repair killed at any of its writes leaves its journal beside the table: the next check (a
// station started again after the power cut) reads the table as the journal puts it back, never
// the half-written files, and repairs it with every row. Sampled writes; every one in the long run.
TEST_F(CheckTableTest, ARepairKilledAtSampledWritesIsRepairedByTheNextCheck) {
  MakeClientes("TbCli.db", 200);
  paradox::Table::Open(tab("TbCli.db"))->flush();
  const auto want = Rows("TbCli.db");
  Patch(tab("TbCli.db"), 0x03, {0x18});  // header size 0x1800: the rebuild rewrites the whole file
  const std::string damaged = CopyFamily(dir_ + "/Tabelas", dir_ + "/Danificada", "TbCli");
  fs::remove(damaged + "/TbCli.vozlock");
  auto prepare = [&] {
    for (auto& e : fs::directory_iterator(dir_ + "/Tabelas")) fs::remove(e.path());
    CopyFamily(damaged, dir_ + "/Tabelas", "TbCli");
  };
  // In a process of its own, as the killed one: a check is repaired to sound or it fails.
  auto repair = [&] {
    if (!check("TbCli") || ::testing::Test::HasFailure()) throw std::runtime_error("not repaired");
  };
  paradox::crashtest::countEveryFileUnder(dir_ + "/Tabelas");
  const long last = kill_sweep::Run({
      .prepare = prepare,
      .op = repair,
      .check =
          [&](long, bool killed) {
            if (!killed) return;
            fs::remove(logPath());
            try {
              EXPECT_FALSE(kill_sweep::KilledAt(0, repair));
            } catch (const std::exception& e) {
              ADD_FAILURE() << e.what() << "\n" << log();
              return;
            }
            EXPECT_EQ(Rows("TbCli.db"), want);
          },
      .maxWrites = 400,
      .every = 3,
  });
  paradox::crashtest::countEveryFileUnder("");
  EXPECT_GT(last, 0);
}

std::string CheckTableTest::RepeatedKeyCopy() {
  MakeClientes("TbCli.db", 100);
  paradox::Table::Open(tab("TbCli.db"))->flush();
  RepeatFirstKey(tab("TbCli.db"));
  const std::string damaged = CopyFamily(dir_ + "/Tabelas", dir_ + "/Danificada", "TbCli");
  fs::remove(damaged + "/TbCli.vozlock");
  return damaged;
}

// A row a rebuild sets aside leaves the table only once it lies beside the log: the work folder
// goes with the process, and a dead process's with the next start (killed at every third write,
// each in the long run). When that place cannot be
// made, the table stays as it was and the check says why.
TEST_F(CheckTableTest, ARowSetAsideAtSampledKillsIsKeptBesideTheLogBeforeTheTableLosesIt) {
  const std::string damaged = RepeatedKeyCopy();
  auto prepare = [&] {
    for (auto& e : fs::directory_iterator(dir_ + "/Tabelas")) fs::remove(e.path());
    CopyFamily(damaged, dir_ + "/Tabelas", "TbCli");
    fs::remove_all(dir_ + "/IntDb");
    fs::create_directories(tabmend::PrivateFolder());
  };
  paradox::crashtest::countEveryFileUnder(dir_);
  const long last = kill_sweep::Run({
      .prepare = prepare,
      .op = [&] { check("TbCli"); },
      .check =
          [&](long, bool killed) {
            fs::remove_all(tabmend::PrivateFolder());  // as the next start does
            const size_t rows = Rows("TbCli.db").size();
            if (rows == 100) return;  // the table not changed yet
            EXPECT_EQ(rows, 99u);
            EXPECT_EQ(KeptKeyViolations(dir_ + "/IntDb"), 1u) << killed;
          },
      .maxWrites = 400,
      .every = 3,
  });
  paradox::crashtest::countEveryFileUnder("");
  EXPECT_GT(last, 0);

  prepare();
  const auto db = FileBytes(tab("TbCli.db")), px = FileBytes(tab("TbCli.PX"));
  { std::ofstream(dir_ + "/IntDb") << "not a folder"; }
  EXPECT_FALSE(check("TbCli"));
  EXPECT_EQ(FileBytes(tab("TbCli.db")), db);
  EXPECT_EQ(FileBytes(tab("TbCli.PX")), px);
  EXPECT_NE(log().find("Tabela não pode ser reparada: Não foi possível criar a pasta " + dir_ + "/IntDb"),
            std::string::npos)
      << log();
}

fault_sweep::DiskSweep CheckTableTest::CheckWithFailingWrites(const std::string& damaged, const std::string& scope,
                                                              bool& repaired) {
  return {
      .prepare =
          [this, damaged, &repaired] {
            for (auto& e : fs::directory_iterator(dir_ + "/Tabelas")) fs::remove(e.path());
            CopyFamily(damaged, dir_ + "/Tabelas", "TbCli");
            fs::remove_all(dir_ + "/IntDb");
            fs::remove(logPath());
            fs::create_directories(dir_ + "/IntDb");  // the scope must exist to be counted
            fs::create_directories(tabmend::PrivateFolder());
            repaired = false;
          },
      .body = [this, &repaired] { repaired = check("TbCli"); },
      .check = {},
      .under = scope,
  };
}

// A write that fails once the rebuilt table stands (in the run's archive, in the work folder)
// leaves the rebuilt table as it is, with its own index files: it is sound and holds every row;
// the log says the write failed. Before that point a failure leaves the table as it was found.
TEST_F(CheckTableTest, AWriteFailingAfterTheRebuildLeavesTheTableRebuilt) {
  const std::string damaged = RepeatedKeyCopy();
  const std::string told = "Tabela reconstruída, mas uma gravação após a reconstrução falhou";
  int toldRebuilt = 0;
  for (const std::string& scope : {dir_ + "/IntDb", tabmend::PrivateFolder()}) {
    bool repaired = false;
    fault_sweep::DiskSweep sweep = CheckWithFailingWrites(damaged, scope, repaired);
    sweep.check = [&](const fault_sweep::Trial& trial) {
      const std::string at = scope + " " + std::to_string(trial.at) + "\n" + log();
      if (Rows("TbCli.db").size() == 100) {
        EXPECT_FALSE(repaired) << at;  // the table not changed yet
      } else {
        EXPECT_EQ(Rows("TbCli.db").size(), 99u) << at;
        EXPECT_EQ(KeptKeyViolations(dir_ + "/IntDb"), 1u) << at;
        EXPECT_TRUE(Sound("TbCli.db")) << at;
        EXPECT_TRUE(repaired) << at;
        if (log().find(told) != std::string::npos) ++toldRebuilt;
      }
    };
    EXPECT_GT(fault_sweep::Run(sweep).trials, 1) << scope;
  }
  EXPECT_GT(toldRebuilt, 0);
}

// A change to the table's folder that fails once the rebuilt table stands (the field numbers
// written back onto its header, the last pack) leaves the table rebuilt and repaired: the log says
// what was not done, never that the table could not be repaired, and the check answers that the
// table may be opened.
TEST_F(CheckTableTest, AFailedWriteAfterTheRebuildInTheTablesFolderLeavesTheTableRepaired) {
  const std::string damaged = RepeatedKeyCopy();
  std::map<std::string, int> told = {{"Tabela reconstruída, mas os números de campo não foram regravados", 0},
                                     {"Não foi possível compactar tabela: ", 0}};
  bool repaired = false;
  fault_sweep::DiskSweep sweep = CheckWithFailingWrites(damaged, dir_ + "/Tabelas", repaired);
  sweep.check = [&](const fault_sweep::Trial& trial) {
    const std::string at = std::to_string(trial.at) + "\n" + log();
    if (Rows("TbCli.db").size() == 99) {
      EXPECT_TRUE(Sound("TbCli.db")) << at;
      EXPECT_TRUE(repaired) << at;
      EXPECT_EQ(log().find("Tabela não pode ser reparada"), std::string::npos) << at;
    }
    for (auto& [text, times] : told)
      if (log().find(text) != std::string::npos) {
        ++times;
        EXPECT_TRUE(repaired) << at;
        EXPECT_EQ(Rows("TbCli.db").size(), 99u) << at;
      }
  };
  EXPECT_GT(fault_sweep::Run(sweep).trials, 1);
  for (auto& [text, times] : told) EXPECT_GT(times, 0) << text;
}

// A write that fails in the work folder (where the check keeps its findings) during a check of a
// sound table leaves nothing held: the next check in the same process verifies the table again.
// (The failure may reach the caller; what matters is the next check.)
TEST_F(CheckTableTest, AFailedWriteInTheWorkFolderLeavesNothingHeld) {
  MakeClientes("TbCli.db", 50);
  const fault_sweep::Tally tally = fault_sweep::Run(fault_sweep::DiskSweep{
      .body = [&] { check("TbCli"); },
      .check =
          [&](const fault_sweep::Trial& trial) {
            fs::remove(logPath());
            EXPECT_TRUE(check("TbCli")) << trial.at << "\n" << log();
            EXPECT_EQ(log().find("Tabela não pode ser verificada"), std::string::npos) << trial.at << "\n" << log();
          },
      .maxWrites = 200,
      .under = tabmend::PrivateFolder()});
  EXPECT_GT(tally.trials, 1);
}

namespace {

// The real disk, with the account of what a power cut would leave of it: the folder entries made
// durable (their folder synced once they were there) and the files whose data was synced after
// their last change. Lives as long as the process, as a file layer that tables were opened on.
class PowerCutEnv : public paradox::ForwardingEnv {
 public:
  std::unique_ptr<paradox::File> open(const std::string& p, bool create, bool readOnly) override {
    return std::make_unique<Tracked>(base_.open(p, create, readOnly), paradox::NormalizePath(resolve(p)), *this);
  }
  void syncDir(const std::string& d) override {
    base_.syncDir(d);
    const std::string dir = paradox::NormalizePath(resolve(d));
    std::lock_guard<std::mutex> lock(mu_);
    for (const std::string& n : base_.listDir(d)) durable_.insert(paradox::JoinPath(dir, n));
  }
  bool fileStamp(const std::string&, paradox::FileStamp&) override { return false; }
  void Forget() {
    std::lock_guard<std::mutex> lock(mu_);
    durable_.clear();
    dirty_.clear();
  }
  // Whether the file stands after a power cut now: every entry from root down to it durable and,
  // with data, what was written to it synced.
  std::string Lost(const std::string& root, const std::string& file, bool data) {
    std::lock_guard<std::mutex> lock(mu_);
    const std::string top = paradox::NormalizePath(root), path = paradox::NormalizePath(file);
    if (data && (!dirty_.count(path) || dirty_.at(path))) return "the data of " + path;
    for (std::string p = path; p != top && p.size() > top.size(); p = paradox::DirName(p))
      if (!durable_.count(p)) return "the entry of " + p;
    return "";
  }

 private:
  class Tracked : public paradox::File {
   public:
    Tracked(std::unique_ptr<paradox::File> f, std::string path, PowerCutEnv& env) : f_(std::move(f)), env_(env) {
      path_ = std::move(path);
    }
    size_t read(uint64_t off, void* buf, size_t n) override { return f_->read(off, buf, n); }
    void write(uint64_t off, const void* buf, size_t n) override {
      f_->write(off, buf, n);
      env_.Changed(path_, true);
    }
    uint64_t size() override { return f_->size(); }
    void truncate(uint64_t n) override {
      f_->truncate(n);
      env_.Changed(path_, true);
    }
    void sync() override {
      f_->sync();
      env_.Changed(path_, false);
    }
    bool tryLock(uint64_t off, uint64_t len, bool exclusive) override { return f_->tryLock(off, len, exclusive); }
    void unlock(uint64_t off, uint64_t len) override { f_->unlock(off, len); }
    bool lockFree(uint64_t off, uint64_t len, bool exclusive) override { return f_->lockFree(off, len, exclusive); }
    bool lockWait(uint64_t off, uint64_t len, bool exclusive, std::chrono::milliseconds timeout) override {
      return f_->lockWait(off, len, exclusive, timeout);
    }
    const volatile uint8_t* mapHead(size_t len) override { return f_->mapHead(len); }

   private:
    std::unique_ptr<paradox::File> f_;
    PowerCutEnv& env_;
  };
  void Changed(const std::string& path, bool dirty) {
    std::lock_guard<std::mutex> lock(mu_);
    dirty_[path] = dirty;
  }
  std::mutex mu_;
  std::set<std::string> durable_;
  std::map<std::string, bool> dirty_;  // by file: written since its last sync
};

PowerCutEnv& PowerCut() {
  static PowerCutEnv* env = new PowerCutEnv;
  return *env;
}

}  // namespace

// What a repair keeps beside the log (the rows a rebuild set aside and the table as it was, the
// .VAL and the header as they were) stands after a power cut once the repair is done: its folders'
// entries and its data are durable, never only in the system's cache. So do the bytes it mended in
// place: a power cut must not bring back a damage the log calls repaired.
TEST_F(CheckTableTest, WhatARepairKeepsBesideTheLogStandsAfterAPowerCut) {
  struct Kept {
    std::string name;
    bool data;  // a copy made here, not a table the engine wrote
  };
  struct Case {
    const char* what;
    std::function<void()> damage;
    std::vector<Kept> kept;
    std::string mended;  // the table's file the repair wrote in place
    bool asked = false;  // whether to take the header of a backup copy
  } cases[] = {
      {"rows set aside", [&] { RepeatFirstKey(tab("TbCli.db")); }, {{"KEYVIOL.DB", false}, {"BACKUP.DB", true}}, ""},
      {".VAL",
       [&] {
         const uint8_t stamp = FileBytes(tab("TbCli.db"))[0x2E];
         std::ofstream(tab("TbCli.VAL"), std::ios::binary) << char(stamp + 1) << "resto";
       },
       {{"TbCli.VAL", true}},
       "TbCli.VAL"},
      {"header",
       [&] {
         CopyFamily(dir_ + "/Tabelas", dir_ + "/Copia", "TbCli");
         Patch(tab("TbCli.db"), 0x21, {0, 0});
         tabmend::SetFolderBrowser([&](auto&, auto&, auto&, std::string& f) {
           f = dir_ + "/Copia";
           return true;
         });
       },
       {{"TbCli.db.hdr", true}},
       "TbCli.db",
       true},
  };
  ASSERT_TRUE(tabmend::StartLibrary(dir_ + "/VOZ.INI", dir_ + "/Temp/tabmend", PowerCut()));
  struct Restore {
    std::string dir;
    ~Restore() {
      tabmend::SetFolderBrowser(nullptr);
      tabmend::StartLibrary(dir + "/VOZ.INI", dir + "/Temp/tabmend");
    }
  } restore{dir_};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char* d : {"/Tabelas", "/IntDb", "/Copia"}) fs::remove_all(dir_ + d);
    fs::create_directories(dir_ + "/Tabelas");
    MakeClientes("TbCli.db", 60);
    paradox::Table::Open(tab("TbCli.db"))->flush();
    c.damage();
    PowerCut().Forget();
    // The table's own entries were durable before the repair.
    for (const char* d : {"", "/Tabelas"}) PowerCut().syncDir(dir_ + d);
    {
      vcl::testing::ScriptedDialogs dlg;
      if (c.asked) dlg.expect(ModalResult::Yes);
      EXPECT_TRUE(check("TbCli")) << log();
    }
    std::vector<fs::path> runs;
    for (auto& e : fs::directory_iterator(dir_ + "/IntDb/TbCli")) runs.push_back(e.path());
    ASSERT_EQ(runs.size(), 1u);
    for (const Kept& k : c.kept) {
      const std::string path = (runs[0] / k.name).string();
      ASSERT_TRUE(fs::exists(path)) << path;
      EXPECT_EQ(PowerCut().Lost(dir_, path, k.data), "") << path;
    }
    if (!c.mended.empty()) {
      EXPECT_EQ(PowerCut().Lost(dir_, tab(c.mended), true), "");
    }
  }
}
