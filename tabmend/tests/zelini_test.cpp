// The library's INI reader: untrimmed keys, empty values, header lines,
// repeated sections, and one parsed copy per file.
#include <filesystem>
#include <fstream>

#include "tabmend/tests/fixture.h"
#include "tabmend/zelini.h"

using namespace tabmend_test;
using tabmend::TZelIniFile;

namespace {
class ZelIniTest : public TabmendTest {};
}  // namespace

TEST_F(ZelIniTest, ReadingRules) {
  std::ofstream(dir_ + "/Regras.ini", std::ios::binary)
      << "Chave=cabecalho\r\n\r\n[Sec]\r\nKEY =com espaco\r\nVazia=\r\nNome=a=b\r\n\r\n[Outra] \r\nX=dentro\r\n"
      << "[sec]\r\nMais=depois\r\n";
  TZelIniFile ini(dir_ + "/Regras.ini");
  struct Case {
    const char* section;
    const char* key;
    const char* want;
  } cases[] = {
      {"Sec", "KEY", "def"},                                         // the blank before "=" belongs to the key
      {"Sec", "KEY ", "com espaco"}, {"sec", "key ", "com espaco"},  // case-insensitive
      {"Sec", "Vazia", "def"},                                       // an empty value gives the default
      {"Sec", "Nome", "a=b"},                                        // the first "=" splits
      {"", "Chave", "def"},                                          // header lines never answer
      {"Outra", "X", "def"},                                         // "[Outra] " is no section header...
      {"Sec", "[Outra] ", "def"},    {"Sec", "X", "dentro"},         // ...so its lines stay in [Sec]
      {"Sec", "Mais", "depois"},                                     // a repeated section continues the first
  };
  for (const Case& c : cases) EXPECT_EQ(ini.ReadString(c.section, c.key, "def"), c.want) << c.section << "/" << c.key;
}

TEST_F(ZelIniTest, TwoSpellingsShareOneCopy) {
  std::filesystem::create_directories(dir_ + "/Pasta");
  std::ofstream(dir_ + "/Pasta/OCHECK.INI") << "[A]\nB=1\n";
  const int before = TZelIniFile::SharedCopies();
  {
    TZelIniFile a(dir_ + "/Pasta/OCHECK.INI");
    TZelIniFile b(dir_ + "/pasta/ocheck.ini");
    TZelIniFile c(dir_ + "/Pasta/../Pasta/OCHECK.INI");
    EXPECT_EQ(TZelIniFile::SharedCopies(), before + 1);
    EXPECT_EQ(a.FileName(), b.FileName());
    EXPECT_EQ(c.ReadString("a", "b", ""), "1");
  }
  EXPECT_EQ(TZelIniFile::SharedCopies(), before);
  TZelIniFile missing(dir_ + "/Pasta/NADA.INI");  // a missing file reads as empty
  EXPECT_EQ(missing.ReadString("A", "B", "x"), "x");
}
