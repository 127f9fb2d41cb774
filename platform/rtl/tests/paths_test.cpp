/*
 * Tests path handling: NativePath turns backslash paths into slash paths and refuses drive letters
 * and UNC names, and ResolvePath and ResolveForCreate match each path component against the disk
 * ignoring case. It also covers FileExists, DirectoryExists, ForceDirectories, the plain file-name
 * check and the helpers that split a name into its parts.
 */
#include "platform/rtl/paths.h"

#include <gtest/gtest.h>

#include "platform/rtl/tests/temp_dir.h"

namespace {

using rtl_test::TempDir;

TEST(Paths, NativePathFromWindowsStyle) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"Tabelas\\001\\TbVenPdv.db", "Tabelas/001/TbVenPdv.db"},
      {"Tabelas\\\\001\\", "Tabelas/001/"},
      {"/srv/voz/Tabelas", "/srv/voz/Tabelas"},
      {"VOZ.INI", "VOZ.INI"},
      {"", ""},
  };
  // Doubled separators collapse into one, a trailing separator is kept, and the empty path stays
  // empty.
  for (const auto& c : cases) EXPECT_EQ(rtl::NativePath(c.in), c.out) << c.in;
}

TEST(Paths, RefusesDriveLettersAndUnc) {
  // Drive letters in either slash form, and UNC names in either slash form, all throw EPath.
  for (const char* bad : {"C:\\VOZ\\Tabelas", "d:", "c:/voz", "\\\\server\\share\\x", "//server/share"})
    EXPECT_THROW(rtl::NativePath(bad), rtl::EPath) << bad;
}

TEST(Paths, ResolvesEveryComponentIgnoringCase) {
  TempDir t;
  t.write("Tabelas/001/TbVenPdv.db", "x");
  const std::string root = t.path() + "/";
  struct Case {
    std::string in;
    std::string out;
  } cases[] = {
      {root + rtl::NativePath("TABELAS\\001\\TBVENPDV.DB"), root + "Tabelas/001/TbVenPdv.db"},
      {root + "tabelas/001/tbvenpdv.db", root + "Tabelas/001/TbVenPdv.db"},
      {root + "TABELAS/001/", root + "Tabelas/001/"},
      // the tail from the first missing component stays as given
      {root + "TABELAS/002/NOVO.DB", root + "Tabelas/002/NOVO.DB"},
      {root + "tabelas/001/TbVenPdv.PX", root + "Tabelas/001/TbVenPdv.PX"},
  };
  // Directories that exist take their on-disk case even when the file itself is missing, as with
  // TbVenPdv.PX.
  for (const auto& c : cases) EXPECT_EQ(rtl::ResolvePath(c.in), c.out) << c.in;
  EXPECT_TRUE(rtl::FileExists(root + "TABELAS/001/TBVENPDV.DB"));
  // FileExists is false for a directory.
  EXPECT_FALSE(rtl::FileExists(root + "TABELAS/001"));
  EXPECT_TRUE(rtl::DirectoryExists(root + "tabelas/001"));
  EXPECT_FALSE(rtl::DirectoryExists(root + "tabelas/002"));
}

TEST(Paths, ExactMatchWinsOverOtherVariants) {
  TempDir t;
  t.write("voz.ini", "a");
  t.write("VOZ.INI", "b");
  EXPECT_EQ(rtl::ResolvePath(t / "VOZ.INI"), t / "VOZ.INI");
  EXPECT_EQ(rtl::ResolvePath(t / "voz.ini"), t / "voz.ini");
  // With no exact match, the first matching variant in byte order wins, and upper-case ASCII sorts
  // before lower-case.
  EXPECT_EQ(rtl::ResolvePath(t / "Voz.Ini"), t / "VOZ.INI");  // first in byte order
}

TEST(Paths, CreationReusesAnExistingVariant) {
  TempDir t;
  t.write("Dados/Clientes.DB", "");
  // For a new name, only the existing folders take their disk case, as in Dados/Novo.db.
  EXPECT_EQ(rtl::ResolveForCreate(t / "DADOS/CLIENTES.db"), t / "Dados/Clientes.DB");
  EXPECT_EQ(rtl::ResolveForCreate(t / "dados/Novo.db"), t / "Dados/Novo.db");
  ASSERT_TRUE(rtl::ForceDirectories(t / "DADOS/Relat/2024"));
  EXPECT_TRUE(std::filesystem::is_directory(t / "Dados/Relat/2024"));
  // ForceDirectories reused Dados instead of creating a separate DADOS.
  EXPECT_FALSE(std::filesystem::exists(t / "DADOS"));
  // A path that passes through a file cannot be created.
  EXPECT_FALSE(rtl::ForceDirectories(t / "Dados/Clientes.DB/x"));
}

TEST(Paths, PlainFileNames) {
  struct Case {
    std::string name;
    bool plain;
  } cases[] = {
      {"TbVenPdv.db", true}, {"relatorio 01.txt", true},
      {"", false},           {"..", false},
      {".", false},          {"../x.db", false},
      {"a/b.db", false},     {"a\\b.db", false},
      {"x..db", false},      {std::string("a\0b", 3), false},
  };
  // Plain names refuse empty names, dot names, separators of either kind, any .. inside, and an
  // embedded NUL.
  for (const auto& c : cases) EXPECT_EQ(rtl::IsPlainFileName(c.name), c.plain) << c.name;
}

TEST(Paths, FileNameParts) {
  EXPECT_EQ(rtl::IncluiBarra("/srv/voz"), "/srv/voz/");
  EXPECT_EQ(rtl::IncluiBarra("/srv/voz/"), "/srv/voz/");
  EXPECT_EQ(rtl::ExcluiBarra("/srv/voz/"), "/srv/voz");
  // The root keeps its only slash.
  EXPECT_EQ(rtl::ExcluiBarra("/"), "/");
  // Backslashes also count as separators, and the trailing separator is kept.
  EXPECT_EQ(rtl::ExtractFilePath("Tabelas\\001\\TbVenPdv.db"), "Tabelas\\001\\");
  EXPECT_EQ(rtl::ExtractFilePath("/a/b/c.db"), "/a/b/");
  EXPECT_EQ(rtl::ExtractFileName("/a/b/c.db"), "c.db");
  EXPECT_EQ(rtl::ExtractFileName("c.db"), "c.db");
  // Only the last component is searched for a dot, so the dot in a.b does not count.
  EXPECT_EQ(rtl::ExtractFileExt("/a.b/c.DB"), ".DB");
  EXPECT_EQ(rtl::ExtractFileExt("/a.b/c"), "");
  EXPECT_EQ(rtl::ChangeFileExt("/a.b/TbVenPdv.db", ".PX"), "/a.b/TbVenPdv.PX");
  EXPECT_EQ(rtl::ChangeFileExt("/a.b/TbVenPdv", ".PX"), "/a.b/TbVenPdv.PX");
}

}  // namespace
