// One demo installation (the password hash is slow by design) checked from
// every side: the dataset layer, pxlib, VOZ.INI, a second station, a refusal.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>

#include "interfaces/tavro.h"
#include "platform/bde/table.h"
#include "platform/ini/inifile.h"
#include "platform/paradox/storage/env.h"
#include "platform/paradox/tests/crashtest.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/formatdatetime.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/tests/temp_dir.h"
#include "tools/voz-demo/demo_text.h"
#include "tools/voz-demo/installer.h"

namespace {

namespace fs = std::filesystem;

class VozDemo : public ::testing::Test {
 protected:
  // Builds one installation for the whole suite; options left at their defaults mean station 1,
  // new data and no fiscal printer. The tests read it, and the last one also installs est2 beside
  // it.
  static void SetUpTestSuite() {
    // the page cache outlives this process; what is checked here is content, not durability
    skipSync_.emplace();
    tmp_.emplace();
    raiz_ = tmp_->path();
    fs::create_directories(raiz_ / "bin");
    // Empty files named as the program and its library, enough for the installer to link them into
    // est1.
    for (const char* n : {"VOZ", "libpdox.so"}) std::fclose(std::fopen((raiz_ / "bin" / n).c_str(), "w"));
    demo::Opcoes o;
    o.pasta = (raiz_ / "est1").string();
    o.programas = (raiz_ / "bin").string();
    o.dados = VOZ_DATA_DIR;
    resumo_ = new demo::Resumo(demo::Instala(o));
  }
  // Tears down in reverse order: the temporary folder goes before the sync scope it was made
  // under.
  static void TearDownTestSuite() {
    delete resumo_;
    tmp_.reset();
    skipSync_.reset();
  }

  static std::optional<paradox::crashtest::SkipSyncScope> skipSync_;
  static std::optional<rtl_test::TempDir> tmp_;
  static fs::path raiz_;
  static demo::Resumo* resumo_;
};

std::optional<paradox::crashtest::SkipSyncScope> VozDemo::skipSync_;
std::optional<rtl_test::TempDir> VozDemo::tmp_;
fs::path VozDemo::raiz_;
demo::Resumo* VozDemo::resumo_ = nullptr;

// A value as the demo text writes it, from the field of the current row.
std::string Texto(bde::TField& f) {
  // Gives the same shapes Normal gives the expected values: a null is "", numbers have 4 decimals
  // (2.5 gives "2.5000"), dates are yyyy-mm-dd and times go to the second, with milliseconds
  // dropped.
  if (f.IsNull()) return "";
  char buf[64];
  int y, m, d, hh, mi, ss, ms;
  switch (f.DataType()) {
    case bde::TFieldType::ftSmallint:
    case bde::TFieldType::ftInteger:
    case bde::TFieldType::ftAutoInc:
      return std::to_string(f.AsInteger());
    case bde::TFieldType::ftFloat:
    case bde::TFieldType::ftCurrency:
      std::snprintf(buf, sizeof buf, "%.4f", f.AsFloat());
      return buf;
    case bde::TFieldType::ftDate:
      rtl::DecodeDate(f.AsDateTime(), y, m, d);
      std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, d);
      return buf;
    case bde::TFieldType::ftTime:
      rtl::DecodeTime(f.AsDateTime(), hh, mi, ss, ms);
      std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", hh, mi, ss);
      return buf;
    default:
      return f.AsString();
  }
}

// "hoje-2" and "ano+1" count from the install day (today, in the test).
bool Relativo(const std::string& v, const std::string& base, int* n) {
  // A prefix test: "hoje-2" with base "hoje" gives -2, "hoje+1" gives 1 because stoi takes the
  // sign, and plain "hoje" gives 0; a value without the prefix returns false.
  if (v.rfind(base, 0) != 0) return false;
  *n = v.size() == base.size() ? 0 : std::stoi(v.substr(base.size()));
  return true;
}

// Turns a value of the demo text into what Texto reads back from the field. "hoje-2" in a date
// field becomes the day two days before today, "ano+1" in an integer field becomes next year's
// number, and "3.5" in a float or currency field becomes "3.5000"; an empty value or anything else
// is compared as written.
std::string Normal(bde::TField& f, const std::string& v) {
  if (v.empty()) return v;
  int n = 0;
  if (f.DataType() == bde::TFieldType::ftDate && Relativo(v, "hoje", &n))
    return rtl::FormatDateTime("yyyy-mm-dd", rtl::Date() + n);
  if (f.DataType() == bde::TFieldType::ftInteger && Relativo(v, "ano", &n)) {
    int ano = 0, mes = 0, dia = 0;
    rtl::DecodeDate(rtl::Date(), ano, mes, dia);
    return std::to_string(ano + n);
  }
  if (f.DataType() == bde::TFieldType::ftFloat || f.DataType() == bde::TFieldType::ftCurrency) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.4f", std::stod(v));
    return buf;
  }
  if (f.DataType() == bde::TFieldType::ftDateTime) return v;
  return v;
}

// The empty name is the shared tables and "001" gives "Tabelas/001", the same layout in the demo
// sources and under LOCAL.
std::string Folder(const std::string& rel) { return rel.empty() ? "Tabelas" : "Tabelas/" + rel; }

TEST_F(VozDemo, EveryTableOpensThroughTheDataSetLayerAndHoldsTheDemoRows) {
  // First every table the installer lists must open; then each demo text file of the shared tables
  // and of companies 001 and 002 is compared with its table.
  ASSERT_GT(resumo_->tabelas.size(), 80u);
  for (const auto& path : resumo_->tabelas) {
    bde::TTable t;
    t.DatabaseName = fs::path(path).parent_path().string();
    t.TableName = fs::path(path).filename().string();
    ASSERT_NO_THROW(t.Open()) << path;
    t.Close();
  }
  int arquivos = 0;
  for (const std::string rel : {"", "001", "002"}) {
    for (const auto& e : fs::directory_iterator(fs::path(VOZ_DATA_DIR) / "demo" / Folder(rel))) {
      if (e.path().extension() != ".txt") continue;
      SCOPED_TRACE(e.path().string());
      ++arquivos;
      const demo::Arquivo a = demo::LeArquivoDe(e.path().string());
      bde::TTable t;
      t.DatabaseName = resumo_->local + Folder(rel);
      t.TableName = e.path().stem().string();
      t.Open();
      // Row counts must match before contents are compared; each row is then joined as "v1|v2|…"
      // on both sides.
      ASSERT_EQ(t.RecordCount(), int(a.linhas.size()));
      const bool opr = e.path().stem() == "TbOpr";
      std::vector<std::string> esperadas, lidas;
      for (const auto& l : a.linhas) {
        std::string s;
        for (size_t i = 0; i < l.size(); ++i) {
          // The stored password is a hash the demo text can't match, so it is left out here and
          // checked by its own test.
          if (opr && a.campos[i] == "sen_opr") continue;
          auto* f = t.FieldByName(a.campos[i]);
          // Date-time fields are left out on both sides of the comparison.
          if (f->DataType() == bde::TFieldType::ftDateTime) continue;
          s += Normal(*f, l[i]) + "|";
        }
        esperadas.push_back(s);
      }
      for (t.First(); !t.Eof(); t.Next()) {
        std::string s;
        for (const auto& c : a.campos) {
          if (opr && c == "sen_opr") continue;
          auto* f = t.FieldByName(c);
          if (f->DataType() == bde::TFieldType::ftDateTime) continue;
          s += Texto(*f) + "|";
        }
        lidas.push_back(s);
      }
      // Both lists are sorted because the table's row order need not follow the text's; duplicate
      // rows still have to match in number.
      std::sort(esperadas.begin(), esperadas.end());
      std::sort(lidas.begin(), lidas.end());
      EXPECT_EQ(lidas, esperadas);
    }
  }
  EXPECT_GT(arquivos, 20);
}

TEST_F(VozDemo, EveryTableOfTheDictionaryIsCreated) {
  // Passes when nothing failed. Otherwise, for each failure, the reason is the Pdox.log line that
  // starts "Criação de NAME ", or the failed path when the log has none, and all of them go into
  // one failure.
  if (resumo_->falhas.empty()) return;
  std::ifstream f(resumo_->local + "Tabelas/Pdox.log");
  const std::string log((std::istreambuf_iterator<char>(f)), {});
  std::string motivos;
  for (const auto& falha : resumo_->falhas) {
    const std::string nome = fs::path(falha).stem().string();
    const size_t p = log.find("Criação de " + nome + " ");
    motivos += (p == std::string::npos ? falha : log.substr(p, log.find('\n', p) - p)) + "\n";
  }
  FAIL() << motivos;
}

TEST_F(VozDemo, OperatorsPasswordsAreStoredOnlyAsTheInstallationsHash) {
  bde::TTable t;
  t.DatabaseName = resumo_->local + "Tabelas";
  t.TableName = "TbOpr";
  t.Open();
  ASSERT_TRUE(t.Locate("nom_opr", bde::Variant(std::string("ADMIN"))));
  const std::string guardada = t.FieldByName("sen_opr")->AsString();
  // Only the hash is kept: the stored value has the hash's fixed length, and once the
  // installation's salt folder is set, the demo password 1234 hashes to it.
  EXPECT_EQ(guardada.size(), size_t(tavro::kConverteLength));
  tavro::SetSaltFolder(resumo_->local + "Tabelas");
  EXPECT_EQ(guardada, tavro::Converte("1234", 8));
  EXPECT_TRUE(fs::exists(fs::path(resumo_->local) / "Tabelas" / tavro::kSaltFileName));
}

TEST_F(VozDemo, PxlibReadsTheTables) {
#ifndef PXPEER_PATH
  GTEST_SKIP() << "pxpeer not built";
#else
  int lidas = 0;
  for (const auto& path : resumo_->tabelas) {
    bde::TTable t;
    t.DatabaseName = fs::path(path).parent_path().string();
    t.TableName = fs::path(path).filename().string();
    t.Open();
    const int n = t.RecordCount();
    t.Close();
    // The external reader gets each path in single quotes. It must exit 0, and its output must
    // start with "#records=N ", where N is the count the dataset layer read.
    const std::string cmd = std::string(PXPEER_PATH) + " --csv '" + path + "' 2>&1";
    FILE* p = ::popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char buf[4096];
    size_t k;
    while ((k = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, k);
    EXPECT_EQ(::pclose(p), 0) << path << "\n" << out.substr(0, 500);
    EXPECT_EQ(out.rfind("#records=" + std::to_string(n) + " ", 0), 0u) << path << "\n" << out.substr(0, 200);
    // Company 001's items hold an accented description, which must come out exactly as written in
    // this source.
    if (path.find("001/TbIte") != std::string::npos) {
      EXPECT_NE(out.find("ARROZ BRANCO TIPO 1 TERRA GAÚCHA 1KG"), std::string::npos);
    }
    ++lidas;
  }
  EXPECT_EQ(lidas, int(resumo_->tabelas.size()));
#endif
}

TEST_F(VozDemo, IniNamesFoldersOfTheInstallationAndEveryTableIsRecorded) {
  ini::TIniFile ini(resumo_->ini);
  const std::string local = ini.ReadString("BD", "LOCAL", "");
  const std::string pdv = ini.ReadString("funcionamento", "path_pdv", "");
  // Both folders must lie under est1, since no shared folder was given.
  EXPECT_EQ(local.rfind((raiz_ / "est1").string(), 0), 0u) << local;
  EXPECT_EQ(pdv.rfind((raiz_ / "est1").string(), 0), 0u) << pdv;
  EXPECT_TRUE(fs::exists(fs::path(local) / "Tabelas" / "TbStr.db"));
  // No fiscal printer was asked for, so the ECF is off, yet its keys must still be written.
  EXPECT_EQ(ini.ReadString("funcionamento", "usar_ecf", ""), "nao");
  EXPECT_EQ(ini.ReadString("gerais", "terminal", ""), "1");
  for (const char* k : {"porta_ecf", "modelo_ecf", "vendedor_padrao", "modo", "pega_vendedor"})
    EXPECT_TRUE(ini.ValueExists("funcionamento", k)) << k;
  EXPECT_TRUE(fs::is_symlink(raiz_ / "est1" / "VOZ"));
  EXPECT_TRUE(fs::exists(raiz_ / "est1" / "Reports" / "ConfigNFe001.ini"));
  EXPECT_TRUE(fs::exists(fs::path(local) / "Reports" / "NotaFiscal.ini"));  // the invoice model
  EXPECT_TRUE(rtl::FileExists(pdv + "Tabelas/001/TbTmp001.db"));
  bde::TTable v;
  v.DatabaseName = local + "Tabelas";
  v.TableName = "TbVerEstru";
  v.Open();
  // TbVerEstru must hold one row per table made, keyed by the table's full path in upper case with
  // the .DB extension.
  EXPECT_EQ(v.RecordCount(), int(resumo_->tabelas.size()));
  std::string chave = resumo_->local + "Tabelas/001/TbIte.DB";
  std::transform(chave.begin(), chave.end(), chave.begin(), ::toupper);
  ASSERT_TRUE(v.Locate("tab_est", bde::Variant(chave))) << chave;
  EXPECT_GE(v.FieldByName("ver_est")->AsInteger(), 1);
}

TEST_F(VozDemo, RunningTwiceRefusesAndASecondStationSharesTheData) {
  demo::Opcoes o;
  o.pasta = (raiz_ / "est1").string();
  o.dados = VOZ_DATA_DIR;
  // The INI's time is taken before the refused run, to show nothing was rewritten.
  const auto antes = fs::last_write_time(resumo_->ini);
  try {
    demo::Instala(o);
    ADD_FAILURE() << "a second run on the same folder was accepted";
  } catch (const demo::EInstalacao& e) {
    EXPECT_NE(std::string(e.what()).find("Já existe uma instalação"), std::string::npos) << e.what();
  }
  EXPECT_EQ(fs::last_write_time(resumo_->ini), antes);

  o.pasta = (raiz_ / "est2").string();
  o.estacao = 2;
  o.partilha = (raiz_ / "est1").string();
  // est2 shares est1: the same LOCAL but its own point-of-sale folder, whose temporary table is
  // named after station 2 (TbTmp002).
  const demo::Resumo r2 = demo::Instala(o);
  EXPECT_EQ(r2.local, resumo_->local);
  EXPECT_NE(r2.pathPdv, resumo_->pathPdv);
  EXPECT_TRUE(rtl::FileExists(r2.pathPdv + "Tabelas/001/TbTmp002.db"));
  ini::TIniFile ini(r2.ini);
  EXPECT_EQ(ini.ReadString("gerais", "terminal", ""), "2");
  EXPECT_EQ(ini.ReadString("BD", "LOCAL", ""), resumo_->local);

  o.pasta = (raiz_ / "est3").string();
  // A shared folder with no installation in it is refused.
  o.partilha = (raiz_ / "nada").string();
  EXPECT_THROW(demo::Instala(o), demo::EInstalacao);
}

}  // namespace
