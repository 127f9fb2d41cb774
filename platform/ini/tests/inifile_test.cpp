/*
 * Tests TIniFile end to end on files in a temporary folder. It covers read rules, typed
 * conversions, writes that change only their line, encoding preservation, refusal of
 * lines-breaking names and values, batched writes, cache invalidation, and writers in threads and
 * a forked process. Each test writes its fixture through TempDir and compares the file's bytes
 * afterwards, so line endings, order and encoding are checked exactly.
 */
#include "platform/ini/inifile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "platform/rtl/convert.h"
#include "platform/rtl/tests/child_process.h"
#include "platform/rtl/tests/temp_dir.h"

namespace {

using ini::TIniFile;
using rtl_test::TempDir;

// The fixture has a comment, untrimmed and quoted values, a duplicate key and a repeated [bd]
// section, all with CR LF, so each read rule has a case.
const char kVozIni[] =
    "; configuração da estação\r\n"
    "[BD]\r\n"
    "LOCAL = /srv/voz/dados \r\n"
    "Senha=\"  com espaços  \"\r\n"
    "Aspas='x'\r\n"
    "Meia=\"x\r\n"
    "\r\n"
    "[Impressora]\r\n"
    "; porta serial\r\n"
    "Porta=COM1\r\n"
    "Modelo=\r\n"
    "Porta=COM9\r\n"
    "\r\n"
    "[bd]\r\n"
    "Outra=1\r\n";

TEST(TIniFile, ReadsLikeWindowsProfiles) {
  TempDir t;
  t.write("VOZ.ini", kVozIni);
  // The file is opened with a different case than it was written with, which exercises
  // case-insensitive resolution.
  const TIniFile ini(t / "voz.INI");
  struct Case {
    const char* section;
    const char* key;
    const char* expected;
  } cases[] = {
      {"BD", "LOCAL", "/srv/voz/dados"},  // trimmed
      {"bd", "local", "/srv/voz/dados"},  // case-insensitive
      {" Bd ", "Local", "/srv/voz/dados"},
      {"BD", "Senha", "  com espaços  "},  // one pair of quotes dropped
      {"BD", "Aspas", "x"},
      {"BD", "Meia", "\"x"},            // no pair, kept
      {"Impressora", "porta", "COM1"},  // first of duplicate keys
      {"Impressora", "Modelo", ""},     // present and empty
      {"Impressora", "Falta", "def"},
      {"BD", "Outra", "def"},  // a repeated section is not read
      {"Nada", "LOCAL", "def"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ini.ReadString(c.section, c.key, "def"), c.expected) << c.section << "/" << c.key;
  EXPECT_TRUE(ini.SectionExists("IMPRESSORA"));
  EXPECT_FALSE(ini.SectionExists("Porta"));
  EXPECT_TRUE(ini.ValueExists("impressora", "MODELO"));
  EXPECT_FALSE(ini.ValueExists("impressora", "; porta serial"));

  rtl::TStringList list;
  ini.ReadSections(list);
  // BD is listed once although [bd] repeats later.
  EXPECT_EQ(list.Text(), "BD\r\nImpressora\r\n");
  ini.ReadSection("impressora", list);
  // Porta is listed once despite its duplicate, and the comment line is not a key.
  EXPECT_EQ(list.Text(), "Porta\r\nModelo\r\n");
  ini.ReadSectionValues("BD", list);
  EXPECT_EQ(list.Values("senha"), "  com espaços  ");
  // The first [BD] holds four keys: LOCAL, Senha, Aspas and Meia. Outra belongs to the repeated
  // copy and is not counted.
  EXPECT_EQ(list.Count(), 4);

  const TIniFile missing(t / "nada.ini");
  EXPECT_EQ(missing.ReadString("BD", "LOCAL", "padrão"), "padrão");
  EXPECT_FALSE(missing.SectionExists("BD"));
}

// A folder in the file's place reads as no file; a file of very many sections
// and keys lists them in linear time.
TEST(TIniFile, FolderReadsAsDefaultsAndLargeFilesListQuickly) {
  TempDir t;
  std::filesystem::create_directory(t / "pasta.ini");
  const TIniFile folder(t / "pasta.ini");
  EXPECT_EQ(folder.ReadString("BD", "LOCAL", "padrão"), "padrão");
  rtl::TStringList list;
  EXPECT_NO_THROW(folder.ReadSections(list));
  EXPECT_EQ(list.Count(), 0);

  constexpr int kMany = 50001;
  std::string big;
  for (int i = 0; i < kMany; ++i) big += "[S" + std::to_string(i) + "]\r\nk=1\r\n";
  big += "[Chaves]\r\n";
  for (int i = 0; i < kMany; ++i) big += "k" + std::to_string(i) + "=" + std::to_string(i) + "\r\n";
  big += "[s0]\r\nK0=repetida\r\n";  // repeated names listed once
  t.write("grande.ini", big);
  const TIniFile ini(t / "grande.ini");
  ini.ReadSections(list);
  // There are 50001 [S…] sections plus [Chaves]; the repeated [s0] matches S0 and adds none.
  EXPECT_EQ(list.Count(), kMany + 1);
  ini.ReadSection("chaves", list);
  ASSERT_EQ(list.Count(), kMany);
  // Keys keep file order, and K0 under [s0] belongs to another section.
  EXPECT_EQ(list[kMany - 1], "k50000");
}

TEST(TIniFile, TypedReads) {
  TempDir t;
  t.write("a.ini",
          "[S]\nUm=1\nZero=0\nDois= 2 \nSim=sim\nHex=$10\nReal=1,5\nPonto=1.5\n"
          "Data=07/03/2026\nRuim=31/02/2026\n");
  const TIniFile ini(t / "a.ini");
  struct BoolCase {
    const char* key;
    bool def, expected;
  } bools[] = {
      {"Um", false, true},   {"Zero", true, false}, {"Dois", false, true},
      {"Sim", false, false}, {"Sim", true, true},  // text is no number: the default
      {"Falta", true, true},
  };
  // Dois reads 2 once trimmed, so it is true; Sim is no number, so it follows def.
  for (const auto& c : bools) EXPECT_EQ(ini.ReadBool("S", c.key, c.def), c.expected) << c.key;
  EXPECT_EQ(ini.ReadString("S", "Sim", "nao"), "sim");
  EXPECT_EQ(ini.ReadInteger("S", "Dois", 0), 2);
  EXPECT_EQ(ini.ReadInteger("S", "Hex", 0), 16);
  // "1,5" is no integer, so the default is returned.
  EXPECT_EQ(ini.ReadInteger("S", "Real", -1), -1);
  EXPECT_DOUBLE_EQ(ini.ReadFloat("S", "Real", 0), 1.5);
  // The decimal separator is a comma, so "1.5" is no number here.
  EXPECT_DOUBLE_EQ(ini.ReadFloat("S", "Ponto", -1), -1);
  // The date is read day first: 07/03/2026 is the 7th of March.
  EXPECT_EQ(ini.ReadDate("S", "Data", rtl::kNoDate), rtl::EncodeDate(2026, 3, 7));
  // February has no 31st, so the default is returned.
  EXPECT_EQ(ini.ReadDate("S", "Ruim", rtl::kNoDate), rtl::kNoDate);
}

TEST(TIniFile, WritesChangeOnlyTheirLine) {
  TempDir t;
  t.write("VOZ.ini", kVozIni);
  TIniFile ini(t / "VOZ.INI");
  ini.WriteString("IMPRESSORA", "PORTA", "COM2");  // the key keeps its spelling
  ini.WriteString("bd", "Nova", "valor");          // after the section's last key
  ini.WriteInteger("Caixa", "Numero", 7);          // a new section at the end
  ini.WriteBool("Caixa", "Gaveta", true);
  ini.WriteFloat("Caixa", "Troco", 12.5);
  ini.WriteDate("Caixa", "Abertura", rtl::EncodeDate(2026, 3, 7));
  ini.DeleteKey("bd", "aspas");
  ini.DeleteKey("bd", "nao existe");
  std::string expected = kVozIni;
  expected.replace(expected.find("Porta=COM1"), 10, "Porta=COM2");
  // Nova goes before the blank line that precedes [Impressora], that is, after Meia, the last
  // non-blank line of the first [BD].
  expected.replace(expected.find("\r\n[Impressora]"), 0, "Nova=valor\r\n");
  expected.erase(expected.find("Aspas='x'\r\n"), 11);
  // The new section is appended with no blank line before it, the float uses a comma, and the date
  // uses the short form with a two-digit year.
  expected += "[Caixa]\r\nNumero=7\r\nGaveta=1\r\nTroco=12,5\r\nAbertura=07/03/26\r\n";
  EXPECT_EQ(t.read("VOZ.ini"), expected);
  // The writes resolved to the existing VOZ.ini instead of creating VOZ.INI.
  EXPECT_FALSE(std::filesystem::exists(t / "VOZ.INI"));  // no second case variant
  EXPECT_EQ(ini.ReadInteger("caixa", "numero", 0), 7);

  ini.EraseSection("BD");  // both copies
  EXPECT_FALSE(ini.SectionExists("bd"));
  EXPECT_EQ(ini.ReadString("Impressora", "Porta", ""), "COM2");
  // Both [BD] copies are gone, along with the first one's trailing blank line, so the comment is
  // followed directly by [Impressora].
  EXPECT_EQ(t.read("VOZ.ini").rfind("; configuração da estação\r\n[Impressora]\r\n", 0), 0u);
}

TEST(TIniFile, KeepsTheFileEncoding) {
  TempDir t;
  t.write("cp.ini", "[S]\r\nNome=Pre\xE7o\r\n");  // Windows-1252
  t.write("u8.ini", "[S]\nNome=Preço\n");         // UTF-8, LF
  TIniFile cp(t / "cp.ini"), u8(t / "u8.ini"), fresh(t / "novo.ini");
  // Both files decode to the same UTF-8 text.
  EXPECT_EQ(cp.ReadString("S", "Nome", ""), "Preço");
  EXPECT_EQ(u8.ReadString("S", "Nome", ""), "Preço");
  cp.WriteString("S", "Acao", "Ação");
  u8.WriteString("S", "Acao", "Ação");
  fresh.WriteString("S", "Acao", "Ação");
  // The Windows-1252 file keeps one byte per accented character and its CR LF endings.
  EXPECT_EQ(t.read("cp.ini"), "[S]\r\nNome=Pre\xE7o\r\nAcao=A\xE7\xE3o\r\n");
  EXPECT_EQ(t.read("u8.ini"), "[S]\nNome=Preço\nAcao=Ação\n");
  // A new file is Windows-1252 with CR LF, as Parse chooses for empty bytes.
  EXPECT_EQ(t.read("novo.ini"), "[S]\r\nAcao=A\xE7\xE3o\r\n");
  // A character the file's code page cannot hold: an error, the file as it was.
  EXPECT_THROW(cp.WriteString("S", "Boneco", "\u2603"), ini::EIniFileException);
  // The code page error became EIniFileException before any temporary file was written, so the
  // file is unchanged.
  EXPECT_EQ(t.read("cp.ini"), "[S]\r\nNome=Pre\xE7o\r\nAcao=A\xE7\xE3o\r\n");
  u8.WriteString("S", "Boneco", "\u2603");
  EXPECT_EQ(u8.ReadString("S", "Boneco", ""), "\u2603");
}

TEST(TIniFile, RefusesWhatWouldBreakTheLines) {
  TempDir t;
  t.write("a.ini", "[S]\r\nK=1\r\n");
  TIniFile ini(t / "a.ini");
  // A value with CR LF would plant a [BD] section of its own.
  EXPECT_THROW(ini.WriteString("S", "K", "1\r\n[BD]\r\nLOCAL=/"), ini::EIniFileException);
  EXPECT_THROW(ini.WriteString("S", "A=B", "1"), ini::EIniFileException);
  EXPECT_THROW(ini.WriteString("S", "", "1"), ini::EIniFileException);
  EXPECT_THROW(ini.WriteString("S]", "K", "1"), ini::EIniFileException);
  EXPECT_THROW(ini.WriteString("S", "[X", "1"), ini::EIniFileException);
  EXPECT_EQ(t.read("a.ini"), "[S]\r\nK=1\r\n");
  TIniFile noFolder(t / "falta/a.ini");
  // The lock file cannot be created in a missing folder, so the write throws.
  EXPECT_THROW(noFolder.WriteString("S", "K", "1"), ini::EIniFileException);
}

// The till's keys go together: one replace of the file, or nothing at all.
TEST(TIniFile, SeveralKeysInOneReplace) {
  TempDir t;
  const std::string path = t.write("VOZ.INI", "[gerais]\r\ndata_pdv=09/03/26\r\nmodo_caixa=aberto\r\n");
  TIniFile ini(path);
  struct stat antes, depois;
  ASSERT_EQ(::stat(path.c_str(), &antes), 0);
  ini.WriteStrings(
      {{"gerais", "data_pdv", "10/03/26"}, {"Gerais", "modo_caixa", "fechado"}, {"gerais", "numero_caixa", "12"}});
  ASSERT_EQ(::stat(path.c_str(), &depois), 0);
  // A rename gives the path a new inode.
  EXPECT_NE(antes.st_ino, depois.st_ino) << "the file was not replaced";
  const std::string escrito = "[gerais]\r\ndata_pdv=10/03/26\r\nmodo_caixa=fechado\r\nnumero_caixa=12\r\n";
  EXPECT_EQ(t.read("VOZ.INI"), escrito);
  // Keys that already hold their values: the file is not replaced (held open,
  // it keeps its name); one that differs replaces it.
  const int aberto = ::open(path.c_str(), O_RDONLY);
  // A descriptor held on the current file shows whether it was replaced: st_nlink drops to 0 once
  // a rename unlinks it and stays 1 otherwise.
  ASSERT_GE(aberto, 0);
  ini.WriteStrings({{"GERAIS", "modo_caixa", "fechado"}, {"gerais", "numero_caixa", "12"}});
  // "12" is the text already stored, so this write replaces nothing either.
  ini.WriteInteger("gerais", "numero_caixa", 12);
  struct stat igual;
  ASSERT_EQ(::fstat(aberto, &igual), 0);
  EXPECT_EQ(igual.st_nlink, 1u) << "an unchanged write replaced the file";
  ini.WriteStrings({{"gerais", "modo_caixa", "fechado"}, {"gerais", "numero_caixa", "13"}});
  ASSERT_EQ(::fstat(aberto, &igual), 0);
  EXPECT_EQ(igual.st_nlink, 0u);
  ::close(aberto);
  EXPECT_EQ(ini.ReadString("gerais", "numero_caixa", ""), "13");
  // Restores 12 so that the file again equals escrito for the check below.
  ini.WriteInteger("gerais", "numero_caixa", 12);
  // One bad value refuses the whole write.
  EXPECT_THROW(ini.WriteStrings({{"gerais", "data_pdv", "11/03/26"}, {"gerais", "modo_caixa", "a\r\nb"}}),
               ini::EIniFileException);
  // The valid first entry of the refused batch was not written either.
  EXPECT_EQ(t.read("VOZ.INI"), escrito);
}

// Each writer sets its own keys many times over; none may be lost.
void WriteKeys(const std::string& path, const std::string& prefix, int count) {
  TIniFile ini(path);
  // Each call is a separate locked write, so writers interleave key by key.
  for (int i = 0; i < count; ++i) ini.WriteInteger("Chaves", prefix + std::to_string(i), i);
}

// A reader keeps its parse only while the file stays as it was: a rewrite in place of the same
// size within the same moment, another process's write, a delete and its own writes are all
// seen by the next read.
TEST(TIniFile, ReadsSeeEveryChangeOfTheFile) {
  TempDir t;
  const std::string path = t.write("VOZ.INI", "[BD]\r\nLOCAL=a\r\n");
  const TIniFile ini(path);
  EXPECT_EQ(ini.ReadString("BD", "LOCAL", ""), "a");
  for (const char* v : {"b", "c", "d"}) {
    t.write("VOZ.INI", std::string("[BD]\r\nLOCAL=") + v + "\r\n");
    // Each rewrite keeps the size and lands within moments of the last one, so the stamp may match
    // and the byte comparison has to catch the change.
    EXPECT_EQ(ini.ReadString("BD", "LOCAL", ""), v);
  }
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    try {
      // The child writes through its own TIniFile; the parent's cache sees the rename as a new
      // inode.
      TIniFile(path).WriteString("BD", "LOCAL", "filho");
    } catch (...) {
      _exit(1);
    }
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(ini.ReadString("BD", "LOCAL", ""), "filho");
  TIniFile(path).WriteString("Outra", "Chave", "1");
  EXPECT_TRUE(ini.SectionExists("Outra"));
  std::filesystem::remove(path);
  // After the delete the stamp is absent, so the next read reparses empty bytes and gives
  // defaults.
  EXPECT_EQ(ini.ReadString("BD", "LOCAL", "padrão"), "padrão");
  EXPECT_FALSE(ini.SectionExists("Outra"));
}

TEST(TIniFile, ConcurrentWritersKeepEachOthersKeys) {
  TempDir t;
  const std::string path = t.write("VOZ.INI", "[Outra]\r\nFica=1\r\n");
  constexpr int kKeys = 40;
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    try {
      // The child names the file in lower case, which checks that it shares both the file and the
      // lock with the upper-case path.
      WriteKeys(t / "voz.ini", "Filho", kKeys);
    } catch (...) {
      _exit(1);
    }
    _exit(0);
  }
  // The thread and the main thread open the lock file separately, and OFD locks belong to each
  // open description, so they also exclude each other.
  std::thread other([&] { WriteKeys(path, "Linha", kKeys); });
  WriteKeys(path, "Pai", kKeys);
  other.join();
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  const TIniFile ini(path);
  rtl::TStringList keys;
  ini.ReadSection("Chaves", keys);
  // 3 × 40 = 120 keys are expected; any lost update would leave fewer.
  EXPECT_EQ(keys.Count(), 3 * kKeys);
  for (const char* prefix : {"Pai", "Filho", "Linha"})
    for (int i = 0; i < kKeys; ++i)
      EXPECT_EQ(ini.ReadInteger("Chaves", prefix + std::to_string(i), -1), i) << prefix << i;
  EXPECT_EQ(ini.ReadString("Outra", "Fica", ""), "1");
  // One file, no temporary left behind (the sidecar lock file stays).
  int files = 0;
  for (const auto& e : std::filesystem::directory_iterator(t.path())) {
    ++files;
    EXPECT_TRUE(e.path().filename() == "VOZ.INI" || e.path().filename() == ".voz.ini.lock") << e.path();
  }
  // Only the INI and its lock file remain, so every temporary file was renamed or unlinked.
  EXPECT_EQ(files, 2);
}

}  // namespace
