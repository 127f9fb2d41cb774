// Creation and restructuring through the C exports, on tables with rows.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "interfaces/pdox.h"
#include "platform/outside/pdox/dictionary.h"
#include "platform/outside/pdox/swap.h"
#include "platform/paradox/storage/errors.h"
#include "platform/paradox/tests/crashtest.h"
#include "platform/paradox/tests/kill_sweep.h"
#include "platform/rtl/tests/child_process.h"
#include "platform/rtl/tests/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using paradox::OpenMode;
using paradox::Table;

// Reads the whole file. A missing file gives an empty string, which is why Log works before any
// log exists.
std::string Le(const fs::path& p) {
  std::ifstream f(p);
  return std::string((std::istreambuf_iterator<char>(f)), {});
}

// A table of the test: `campos` are the field lines of TbT (key cod_t).
std::string Tabela(const std::string& campos, const std::string& indices = "index nom_t\n") {
  // cod_t is always the first field and the sole key. The only thing that varies is the remaining
  // field lines and the index lines.
  return "table TbT folder=standard title=\"Teste\"\nfield cod_t I \"Código\" required\n" + campos + "key cod_t\n" +
         indices + "end\n";
}

// Five fields after cod_t, so a table built from kV1 has six fields. This is the fieldCount of 6
// that later tests use to spot the old structure.
const char* kV1 =
    "field nom_t A20 \"Nome\"\nfield qtd_t S \"Quantidade\"\nfield obs_t A30 \"Obs\"\n"
    "field txt_t M20 \"Texto\"\nfield val_t $ \"Valor\"\n";

class Pdox : public ::testing::Test {
 protected:
  paradox::crashtest::SkipSyncScope skipSync_;  // the page cache outlives a killed process: kills, not power loss
  // Each test starts with an empty data folder that its tables are created in.
  void SetUp() override { fs::create_directories(dir_ / "dados"); }

  // A root whose Tabelas holds a dictionary with the shipped dictionary tables and `tabela`.
  std::string Raiz(const std::string& nome, const std::string& tabela) {
    // Each root gets its own Tabelas folder and dictionary. Pointing ReestruturaTabela at one root
    // or another is how a test chooses the target structure.
    const fs::path raiz = dir_ / nome;
    fs::create_directories(raiz / "Tabelas");
    const std::string base = Le(std::string(VOZ_SOURCE_DIR) + "/data/dictionary/01-dictionary.txt");
    pdox::GravaDicionario((raiz / "Tabelas").string(), pdox::ParseFonte({{"01", base}, {"02", tabela}}));
    return raiz.string();
  }

  std::string Dados() const { return (dir_ / "dados").string(); }
  // The table file a structure named TbT gets when the name argument is "".
  std::string Db() const { return (dir_ / "dados" / "TbT.DB").string(); }

  // Five rows, each value set, in a table made from the root.
  void Preenche() {
    auto t = Table::Open(Db(), OpenMode::Shared);
    // Every field of kV1 gets a value, so a restructure that drops or mangles data is caught.
    // nom_t has non-ASCII letters, qtd_t goes up to 5000, and txt_t has 31 to 35 characters.
    for (int i = 1; i <= 5; ++i) {
      auto r = t->newRecord();
      r.setInt(0, i);
      r.setString(t->fieldIndex("nom_t"), "NOME NUMERO " + std::to_string(i) + " ÇÃO");
      r.setInt(t->fieldIndex("qtd_t"), i * 1000);
      r.setString(t->fieldIndex("obs_t"), "obs " + std::to_string(i));
      r.setString(t->fieldIndex("txt_t"), std::string(30 + i, 'm'));
      r.setDouble(t->fieldIndex("val_t"), i * 1.25);
      t->insert(r);
    }
  }

  // The log that the C exports write beside the root's dictionary; tests print it when a call
  // fails.
  std::string Log(const std::string& raiz) { return Le(fs::path(raiz) / "Tabelas" / "Pdox.log"); }

  rtl_test::TempDir tmp_;
  // Declared after tmp_, and members are initialised in declaration order, so tmp_ already exists
  // when its path is taken.
  const fs::path dir_ = tmp_.path();
};

TEST_F(Pdox, CreatesTableWithPrimaryAndSecondaryIndexesAndTwin) {
  // A second secondary index, named NomQtd and unique, is added so that a named order can be
  // found.
  const std::string raiz = Raiz("r", Tabela(kV1, "index nom_t\nindex nom_t;qtd_t name=NomQtd unique\n"));
  ASSERT_TRUE(CriaTabela("TbT", Dados().c_str(), raiz.c_str(), "", false)) << Log(raiz);
  {
    auto t = Table::Open(Db(), OpenMode::Shared);
    EXPECT_EQ(t->fieldCount(), 6);
    EXPECT_EQ(t->keyFieldCount(), 1);
    EXPECT_EQ(t->field(1).type, paradox::FieldType::Alpha);
    EXPECT_EQ(t->field(1).size, 20);
    // Both the nom_t order and the named order must exist, and verify() must report no damage.
    EXPECT_GT(t->findOrder({t->fieldIndex("nom_t")}), 0);
    EXPECT_GT(t->findOrderByName("NomQtd"), 0);
    EXPECT_TRUE(t->verify().empty());
  }
  // the twin has the base table's structure under its own file; the table name may differ
  ASSERT_TRUE(CriaTabela("TbT", Dados().c_str(), raiz.c_str(), "Outra", true)) << Log(raiz);
  auto x = Table::Open((dir_ / "dados" / "Outra_X.DB").string(), OpenMode::Shared);
  EXPECT_EQ(x->fieldCount(), 6);
  EXPECT_GT(x->findOrderByName("NomQtd"), 0);
  // no work files are left beside the tables
  for (const auto& e : fs::directory_iterator(dir_ / "dados"))
    EXPECT_EQ(e.path().filename().string().find('$'), std::string::npos) << e.path();
}

TEST_F(Pdox, RefusesUnknownStructuresAndNamesThatLeaveTheFolder) {
  const std::string raiz = Raiz("r", Tabela(kV1));
  // Three refusals follow: a structure the dictionary lacks, a name that climbs out of the data
  // folder, and a root with no dictionary. After them, nothing may exist outside or under the
  // unknown name.
  EXPECT_FALSE(CriaTabela("TbNada", Dados().c_str(), raiz.c_str(), "", false));
  EXPECT_FALSE(CriaTabela("TbT", Dados().c_str(), raiz.c_str(), "../fora", false));
  EXPECT_FALSE(CriaTabela("TbT", Dados().c_str(), (dir_ / "semdic").c_str(), "", false));
  EXPECT_FALSE(fs::exists(dir_ / "fora.DB"));
  EXPECT_FALSE(Table::Exists(Dados() + "/TbNada"));
  // The refusal is logged under the structure's name.
  EXPECT_NE(Log(raiz).find("TbNada"), std::string::npos);
}

struct Caso {
  const char* nome;
  const char* campos;
  // checks the rows after a successful restructure
  std::function<void(Table&, int row)> confere;
  // The log text is searched with find, so "" matches any log.
  const char* noLog;  // a text the log must hold ("" = none required)
};

TEST_F(Pdox, RestructureKeepsEveryRowByFieldName) {
  // Each case's field lines replace kV1 in the target structure; only the key and the nom_t index
  // stay the same.
  const std::vector<Caso> casos = {
      {"campo novo, campo removido, alfa alargado, curto para longo",
       "field nom_t A40 \"Nome\"\nfield novo_t N \"Novo\"\nfield qtd_t I \"Quantidade\"\n"
       "field txt_t M20 \"Texto\"\nfield val_t $ \"Valor\"\n",
       [](Table& t, int i) {
         auto r = t.readRow(0, uint32_t(i - 1));
         EXPECT_EQ(t.fieldIndex("obs_t"), -1);
         EXPECT_EQ(t.field(t.fieldIndex("qtd_t")).type, paradox::FieldType::Long);
         EXPECT_EQ(r.getString(t.fieldIndex("nom_t")), "NOME NUMERO " + std::to_string(i) + " ÇÃO");
         EXPECT_TRUE(r.isNull(t.fieldIndex("novo_t")));
         EXPECT_EQ(r.getInt(t.fieldIndex("qtd_t")), i * 1000);
         EXPECT_EQ(r.getString(t.fieldIndex("txt_t")), std::string(30 + i, 'm'));
         EXPECT_DOUBLE_EQ(r.getDouble(t.fieldIndex("val_t")), i * 1.25);
       },
       "convertido"},
      {"alfa estreitado, campos reordenados",
       "field val_t $ \"Valor\"\nfield nom_t A7 \"Nome\"\nfield qtd_t N \"Quantidade\"\n",
       [](Table& t, int i) {
         // Field order follows the new source: cod_t, val_t, nom_t, so nom_t is at 2. A7 keeps the
         // first seven characters, so "NOME NUMERO 1 ÇÃO" becomes "NOME NU", and the log must say
         // "truncado".
         auto r = t.readRow(0, uint32_t(i - 1));
         EXPECT_EQ(t.fieldIndex("nom_t"), 2);
         EXPECT_EQ(r.getString(t.fieldIndex("nom_t")), "NOME NU");
         EXPECT_DOUBLE_EQ(r.getDouble(t.fieldIndex("qtd_t")), i * 1000.0);
         EXPECT_DOUBLE_EQ(r.getDouble(t.fieldIndex("val_t")), i * 1.25);
       },
       "truncado"},
      {"números para alfa", "field nom_t A20 \"Nome\"\nfield qtd_t A10 \"Quantidade\"\nfield val_t A10 \"Valor\"\n",
       [](Table& t, int i) {
         // The numbers are written as text, so qtd_t 3000 becomes "3000". val_t 3.75 must parse
         // back to the same double.
         auto r = t.readRow(0, uint32_t(i - 1));
         EXPECT_EQ(r.getString(t.fieldIndex("qtd_t")), std::to_string(i * 1000));
         EXPECT_EQ(std::stod(r.getString(t.fieldIndex("val_t"))), i * 1.25);
       },
       "convertido"},
  };
  // Each case needs its own v2 root, since Raiz writes into the folder named by its first
  // argument.
  int n = 0;
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    // The previous case's table goes, so CriaTabela builds a fresh v1 table.
    fs::remove_all(dir_ / "dados");
    const std::string r1 = Raiz("v1", Tabela(kV1)), r2 = Raiz("v2-" + std::to_string(++n), Tabela(c.campos));
    ASSERT_TRUE(CriaTabela("TbT", Dados().c_str(), r1.c_str(), "", false));
    Preenche();
    ASSERT_TRUE(ReestruturaTabela("TbT", Dados().c_str(), r2.c_str(), "", false)) << Log(r2);
    auto t = Table::Open(Db(), OpenMode::Shared);
    // No row may be lost in any case.
    ASSERT_EQ(t->recordCount(), 5u);
    for (int i = 1; i <= 5; ++i) c.confere(*t, i);
    EXPECT_TRUE(t->verify().empty());
    EXPECT_GT(t->findOrder({t->fieldIndex("nom_t")}), 0);
    EXPECT_NE(Log(r2).find(c.noLog), std::string::npos) << Log(r2);
    // at the dictionary's structure already: nothing to do, still true
    t.reset();
    EXPECT_TRUE(ReestruturaTabela("TbT", Dados().c_str(), r2.c_str(), "", false));
    // v1 is removed so that the next case writes its dictionary afresh.
    fs::remove_all(dir_ / "v1");
  }
}

TEST_F(Pdox, ARowThatCannotBeCarriedLeavesTheOldTable) {
  // v1 with a long quantity and a wide alpha key; then 40000 in a short, and a key cut to
  // three characters that makes two rows one
  const std::string r1 = Raiz("v1",
                              "table TbT folder=standard title=\"Teste\"\nfield cod_t A10 \"Código\"\n"
                              "field nom_t A20 \"Nome\"\nfield qtd_t I \"Q\"\nkey cod_t\nend\n");
  const std::string curto = Raiz("curto",
                                 "table TbT folder=standard title=\"Teste\"\nfield cod_t A10 \"Código\"\n"
                                 "field nom_t A20 \"Nome\"\nfield qtd_t S \"Q\"\nkey cod_t\nend\n");
  const std::string chave = Raiz("chave",
                                 "table TbT folder=standard title=\"Teste\"\nfield cod_t A3 \"Código\"\n"
                                 "field nom_t A20 \"Nome\"\nfield qtd_t I \"Q\"\nkey cod_t\nend\n");
  for (const std::string& raiz : {curto, chave}) {
    SCOPED_TRACE(raiz);
    fs::remove_all(dir_ / "dados");
    // Both target roots start from the same v1 table, rebuilt on each pass.
    ASSERT_TRUE(CriaTabela("TbT", Dados().c_str(), r1.c_str(), "", false));
    {
      auto t = Table::Open(Db(), OpenMode::Shared);
      for (const auto& [cod, q] : std::vector<std::pair<std::string, int>>{{"ABC1", 7}, {"ABC2", 40000}}) {
        auto r = t->newRecord();
        r.setString(0, cod);
        r.setInt(2, q);
        t->insert(r);
      }
    }
    // The refused restructure must leave the old structure, both rows and the value 40000
    // untouched. It must log "falhou" and leave no '$' work file.
    EXPECT_FALSE(ReestruturaTabela("TbT", Dados().c_str(), raiz.c_str(), "", false));
    auto t = Table::Open(Db(), OpenMode::Shared);
    EXPECT_EQ(t->field(0).size, 10);
    EXPECT_EQ(t->field(2).type, paradox::FieldType::Long);
    ASSERT_EQ(t->recordCount(), 2u);
    EXPECT_EQ(t->readRow(0, 1).getInt(2), 40000);
    EXPECT_NE(Log(raiz).find("falhou"), std::string::npos);
    for (const auto& e : fs::directory_iterator(dir_ / "dados"))
      EXPECT_EQ(e.path().filename().string().find('$'), std::string::npos) << e.path();
  }
}

// seq_t is an auto-increment (+) field and the key. The test checks that both the stored values
// and the next value carry over into the restructured table.
TEST_F(Pdox, AutoIncrementValuesAndCounterSurviveARestructure) {
  const std::string v1 =
      "table TbT folder=standard title=\"Teste\"\nfield seq_t + \"Seq\"\n"
      "field nom_t A10 \"Nome\"\nkey seq_t\nend\n";
  const std::string r1 = Raiz("v1", v1);
  const std::string r2 = Raiz("v2",
                              "table TbT folder=standard title=\"Teste\"\nfield seq_t + \"Seq\"\n"
                              "field nom_t A10 \"Nome\"\nfield novo_t S \"Novo\"\nkey seq_t\nend\n");
  ASSERT_TRUE(CriaTabela("TbT", Dados().c_str(), r1.c_str(), "", false));
  {
    auto t = Table::Open(Db(), OpenMode::Shared);
    // Only nom_t is set; seq_t takes 1, 2 and 3 from the counter.
    for (const char* n : {"A", "B", "C"}) {
      auto r = t->newRecord();
      r.setString(1, n);
      t->insert(r);
    }
    t->remove(t->readRow(0, 2));  // the counter stays at 3 with the highest row gone
  }
  ASSERT_TRUE(ReestruturaTabela("TbT", Dados().c_str(), r2.c_str(), "", false)) << Log(r2);
  auto t = Table::Open(Db(), OpenMode::Shared);
  ASSERT_EQ(t->recordCount(), 2u);
  // Row 1 in key order is B, which keeps seq 2 after the restructure.
  EXPECT_EQ(t->readRow(0, 1).getInt(0), 2);
  EXPECT_EQ(t->readRow(0, 1).getString(1), "B");
  auto r = t->newRecord();
  r.setString(1, "D");
  t->insert(r);
  // D gets 4, not 3, so the counter kept its place past the removed row.
  EXPECT_EQ(t->readRow(0, 2).getInt(0), 4);
}

// Another station has the table open: a structure that must change is refused and the table
// left as it was; one already at the dictionary's structure needs no work and is no failure.
TEST_F(Pdox, ATableAnotherStationHoldsIsRefusedOnlyWhenItMustChange) {
  // r2 narrows the table to cod_t and nom_t, which does need a change; r1 matches the existing
  // table exactly.
  const std::string r1 = Raiz("v1", Tabela(kV1)), r2 = Raiz("v2", Tabela("field nom_t A40 \"Nome\"\n"));
  ASSERT_TRUE(CriaTabela("TbT", Dados().c_str(), r1.c_str(), "", false));
  Preenche();
  const std::string db = Db();
  // The child keeps the table open for as long as it lives. The handle is static so it outlives
  // the lambda, whose true result reports five rows read.
  rtl_test::HeldByChild outra([&] {
    static std::unique_ptr<Table> t;
    t = Table::Open(db, OpenMode::Shared);
    return t->recordCount() == 5u;
  });
  ASSERT_TRUE(outra.ready());
  // With the table held by the child, r2 must be refused and r1 accepted, by both exports.
  for (const auto& [raiz, aceita] : {std::pair{r2, false}, std::pair{r1, true}}) {
    SCOPED_TRACE(raiz);
    EXPECT_EQ(ReestruturaTabela("TbT", Dados().c_str(), raiz.c_str(), "", false), aceita) << Log(raiz);
    EXPECT_EQ(CriaTabela("TbT", Dados().c_str(), raiz.c_str(), "", false), aceita) << Log(raiz);
    auto t = Table::Open(Db(), OpenMode::Shared);
    // In both cases the table keeps its six fields and five rows.
    EXPECT_EQ(t->fieldCount(), 6);
    EXPECT_EQ(t->recordCount(), 5u);
  }
}

// Killed before each of its writes (the steps of the swap included), a restructure leaves,
// once the next call has finished or undone it, the old table or the new one, whole.
TEST_F(Pdox, RestructureKilledAtEveryWriteLeavesOldOrNewTableWhole) {
  const std::string r1 = Raiz("v1", Tabela(kV1));
  // The target has five fields and three orders: the primary, nom_t and QtdNom. The old table has
  // six fields and two orders. The check tells the two apart by these counts.
  const std::string r2 = Raiz("v2", Tabela("field nom_t A40 \"Nome\"\nfield qtd_t I \"Quantidade\"\n"
                                           "field txt_t M20 \"Texto\"\nfield novo_t D \"Novo\"\n",
                                           "index nom_t\nindex qtd_t;nom_t name=QtdNom\n"));
  ASSERT_TRUE(CriaTabela("TbT", Dados().c_str(), r1.c_str(), "", false));
  Preenche();
  const fs::path pristine = dir_ / "pristine";
  // Each kill starts from a copy of the filled v1 data folder.
  fs::copy(dir_ / "dados", pristine);
  int velhas = 0, novas = 0;
  const long fim = kill_sweep::Run({
      .prepare =
          [&] {
            fs::remove_all(dir_ / "dados");
            fs::copy(pristine, dir_ / "dados");
          },
      .op =
          [&] {
            // Throwing marks the run as failed, so any refusal is told apart from a kill.
            if (!ReestruturaTabela("TbT", Dados().c_str(), r2.c_str(), "", false))
              throw std::runtime_error("restructure failed");
          },
      .check =
          [&](long n, bool) {
            SCOPED_TRACE("morto na escrita " + std::to_string(n));
            // Recupera on the table's names runs first, so it can finish or undo whatever the
            // killed call left.
            pdox::NomesTabela nomes{Dados(), "TbT"};
            pdox::Recupera(*paradox::Env::Default(), nomes);
            auto t = Table::Open(Db(), OpenMode::Shared);
            ASSERT_TRUE(t->verify().empty());
            ASSERT_EQ(t->recordCount(), 5u);
            // Five fields means the new table; six means the old one. Either way the rows must
            // keep their key, qtd_t and memo text.
            const bool nova = t->fieldCount() == 5;
            (nova ? novas : velhas)++;
            ASSERT_EQ(t->fieldCount(), nova ? 5 : 6);
            EXPECT_EQ(t->orderCount(), nova ? 3 : 2);
            for (int i = 1; i <= 5; ++i) {
              auto r = t->readRow(0, uint32_t(i - 1));
              EXPECT_EQ(r.getInt(0), i);
              EXPECT_EQ(r.getInt(t->fieldIndex("qtd_t")), i * 1000);
              EXPECT_EQ(r.getString(t->fieldIndex("txt_t")), std::string(30 + i, 'm'));
            }
            for (const auto& e : fs::directory_iterator(dir_ / "dados")) {
              // No '$' work file and no .vozjrn journal may remain once recovery has run.
              EXPECT_EQ(e.path().filename().string().find('$'), std::string::npos) << e.path();
              // (a super-journal whose transaction died before its first journal stays behind: the
              // engine's to clear)
              EXPECT_NE(e.path().extension(), ".vozjrn") << e.path();
            }
            // Released before the next call, which must bring the table to five fields whatever
            // state it found.
            t.reset();
            // and the next check brings it to the dictionary's structure
            ASSERT_TRUE(ReestruturaTabela("TbT", Dados().c_str(), r2.c_str(), "", false)) << Log(r2);
            EXPECT_EQ(Table::Open(Db(), OpenMode::Shared)->fieldCount(), 5);
          },
      .maxWrites = 2000,
  });
  // fim is what Run returns; it must be above zero, and the assertion's message says it means the
  // sweep did not end before the restructure could finish.
  EXPECT_GT(fim, 0) << "the sweep ended before the restructure could finish";
  EXPECT_GT(velhas, 0);
  EXPECT_GT(novas, 1);  // killed after the marker: the swap is finished by the next call
}

}  // namespace
