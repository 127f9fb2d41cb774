// TQuery over Paradox tables made by the engine: the system's query shapes,
// scrolling, parameters, master-detail, and index use by the virtual tables.
#include "platform/bde/query.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "platform/bde/collation.h"
#include "platform/bde/errors.h"
#include "platform/bde/paradox_vtab.h"
#include "platform/bde/table.h"
#include "platform/paradox/format/utility.h"
#include "platform/rtl/datetime.h"
#include "table_fixture.h"

namespace bde {
namespace {

using paradox::FieldType;

// Opens a TTable and keeps it open until the unique_ptr is destroyed. That matters wherever a test
// later needs an exclusive open.
std::unique_ptr<TTable> Table(const std::string& folder, const std::string& name) {
  auto t = std::make_unique<TTable>();
  t->DatabaseName = folder;
  t->TableName = name;
  t->Open();
  return t;
}

rtl::TDateTime D(int y, int m, int d) { return rtl::EncodeDate(y, m, d); }

class QueryTest : public ::testing::Test {
 protected:
  // empresa receives TbComp and TbMep, and central receives TBITE. Each lives in its own temporary
  // folder, which is removed with the fixture.
  void SetUp() override {
    empresa = dirEmpresa.path();
    central = dirCentral.path();
    // The fourth argument is the number of key fields. The fifth lists the secondary indexes, here
    // one on the second field.
    testing::MakeTable(empresa + "/TbComp.db",
                       {{"PED_MEN", FieldType::Long, 4},
                        {"DAT_MEN", FieldType::Date, 4},
                        {"NNF_MEN", FieldType::Long, 4},
                        {"FAT_MEN", FieldType::Alpha, 1}},
                       1, {{{1}, ""}});
    // TbMep is keyed on its first two fields and has no secondary index.
    testing::MakeTable(empresa + "/TbMep.db",
                       {{"PED_MEP", FieldType::Long, 4},
                        {"COD_MEP", FieldType::Alpha, 13},
                        {"QTD_MEP", FieldType::Number, 8},
                        {"BSU_MEP", FieldType::Money, 8},
                        {"ISU_MEP", FieldType::Money, 8},
                        {"VIC_MEP", FieldType::Money, 8}},
                       2);
    testing::MakeTable(central + "/TBITE.DB",
                       {{"CDI_ITE", FieldType::Alpha, 13},
                        {"NOM_ITE", FieldType::Alpha, 30},
                        {"CUS_ITE", FieldType::Money, 8},
                        {"TIP_ITE", FieldType::Alpha, 1}},
                       1, {{{1}, ""}});
    // All three tables stay open while the rows below are appended, and they close when SetUp
    // returns.
    auto comp = Table(empresa, "TbComp"), mep = Table(empresa, "TbMep"), ite = Table(central, "TbIte");
    auto buy = [&](int ped, rtl::TDateTime date, int nnf, const char* fat) {
      comp->Append();
      comp->FieldByName("PED_MEN")->SetAsInteger(ped);
      comp->FieldByName("DAT_MEN")->SetAsDateTime(date);
      comp->FieldByName("NNF_MEN")->SetAsInteger(nnf);
      comp->FieldByName("FAT_MEN")->SetAsString(fat);
      comp->Post();
    };
    // Only 100 (with a note number) and 101 (FAT 'S') pass the price-base test on NNF_MEN and
    // FAT_MEN. 102 has neither, and 103 is dated after any parameter the tests use.
    buy(100, D(2024, 1, 5), 123, "N");
    buy(101, D(2024, 2, 10), 0, "S");
    buy(102, D(2024, 3, 1), 0, "N");
    buy(103, D(2099, 1, 1), 55, "N");
    auto item = [&](int ped, const char* code, double q, double bsu, double isu, double vic) {
      mep->Append();
      mep->FieldByName("PED_MEP")->SetAsInteger(ped);
      mep->FieldByName("COD_MEP")->SetAsString(code);
      mep->FieldByName("QTD_MEP")->SetAsFloat(q);
      mep->FieldByName("BSU_MEP")->SetAsFloat(bsu);
      mep->FieldByName("ISU_MEP")->SetAsFloat(isu);
      mep->FieldByName("VIC_MEP")->SetAsFloat(vic);
      mep->Post();
    };
    // One line per purchase, all of the same item. BSU divided by QTD gives 20/10 = 2 for purchase
    // 100 and 12/4 = 3 for 101.
    item(100, "001.000100001", 10, 20, 3, 2);
    item(101, "001.000100001", 4, 12, 2, 1.2);
    item(102, "001.000100001", 2, 8, 1, 1);
    item(103, "001.000100001", 1, 9, 9, 9);
    // Three items. Only 001.000100001 appears in TbMep; 002.000100001 has no purchase lines.
    for (auto [code, name, cost] : std::vector<std::tuple<const char*, const char*, double>>{
             {"001.000100001", "Parafuso", 2.5}, {"001.000100002", "Arruela", 1}, {"002.000100001", "Água", 50}}) {
      ite->Append();
      ite->FieldByName("CDI_ITE")->SetAsString(code);
      ite->FieldByName("NOM_ITE")->SetAsString(name);
      ite->FieldByName("CUS_ITE")->SetAsFloat(cost);
      ite->Post();
    }
  }

  // The price-base query of the company data module, as the system builds it.
  void BuscaBase(TQuery& q, const std::string& item) {
    // Clearing first makes a second call replace the text instead of appending to it.
    q.SQL.Clear();
    // The tables are named by quoted paths with backslashes, and the cut-off date is bound through
    // :Data1.
    for (const std::string& line : std::vector<std::string>{
             "SELECT CAST(\"E\" AS CHAR(1)) AS TIPO,", "       DAT_MEN AS DATA,",
             "       CAST(\"N\" AS CHAR(1)) AS BALANCO,", "       MEP.COD_MEP  AS REDUZIDO,",
             "       ITE.NOM_ITE  AS DESCRICAO,", "       MEP.QTD_MEP  AS QUANTIDADE,",
             "       (MEP.BSU_MEP / MEP.QTD_MEP )  AS VALOR_BASE_SUBST,",
             "       (MEP.ISU_MEP / MEP.QTD_MEP )  AS VALOR_ICMS_SUBST,",
             "       (MEP.VIC_MEP / MEP.QTD_MEP )  AS VALOR_ICMS,", "       ITE.CUS_ITE  AS CUSTO",
             "FROM ((\"" + empresa + "\\TBCOMP.DB\" COMPRAS left join",
             "       \"" + empresa + "\\TBMEP.DB\" MEP ON MEP.PED_MEP = COMPRAS.PED_MEN) left join",
             "       \"" + central + "\\TBITE.DB\" ITE ON MEP.COD_MEP = ITE.CDI_ITE)",
             "WHERE (COMPRAS.DAT_MEN <= :Data1 )", "AND ( (COMPRAS.NNF_MEN > 0) OR (COMPRAS.FAT_MEN = 'S'))",
             "AND ( ITE.CDI_ITE = \"" + item + "\")", "ORDER BY DATA,REDUZIDO"})
      q.SQL.Add(line);
  }

  // Every row of a query on the company folder, "~" for a null; with `plan`, SQLite's plan.
  std::string Rows(const std::string& sql, std::string* plan = nullptr) {
    // DatabaseName lets bare table names resolve in the empresa folder.
    TQuery q;
    q.DatabaseName = empresa;
    q.SQL.Add(sql);
    q.Open();
    if (plan) *plan = q.QueryPlan();
    std::string out;
    for (; !q.Eof(); q.Next()) {
      // A null is written as "~". Each field is followed by "," and each row by ";", the same
      // shape KeysInPortugueseOrder builds for one column.
      for (int c = 0; c < q.FieldCount(); ++c) out += (q.Fields(c)->IsNull() ? "~" : q.Fields(c)->AsString()) + ",";
      out += ";";
    }
    return out;
  }

  rtl_test::TempDir dirEmpresa, dirCentral;
  std::string empresa, central;
};

// Customers whose names test the Portuguese order: accents, letter case, expanding letters,
// digits and symbols, equal names (told apart by their keys), empty and missing names.
// Written out of key order, so the keys' order is no accident of the insertions.
const std::vector<std::pair<int, const char*>> kNomes = {
    {7, "Água Viva"}, {3, "agua viva"}, {12, "ÁGUA"},  {1, "Abacate"},    {15, "abacate"}, {9, "Ábaco"},
    {4, ""},          {21, nullptr},    {6, "Zé"},     {2, "ze"},         {11, "Éder"},    {8, "Edson"},
    {5, "Maria"},     {19, "Maria"},    {13, "Maria"}, {10, "Straße"},    {14, "strasse"}, {16, "Œuvre"},
    {17, "€uro"},     {18, "2º andar"}, {20, "a b"},   {22, "Conceição"}, {23, "Concha"},  {24, "MARIA"},
    {25, ""},         {26, "Ærø"},      {27, "aé"},    {28, "áe"}};

// The keys of kNomes in the order a sort of the names gives: missing and empty names
// first (SQL's NULL), equal names by key (`porChave`), else as written.
std::string KeysInPortugueseOrder(bool porChave) {
  // Copies kNomes so the sort leaves the shared list in written order.
  std::vector<std::pair<int, const char*>> v = kNomes;
  // stable_sort keeps kNomes' order among equal names when porChave is false, matching an unkeyed
  // table that returns rows as inserted.
  std::stable_sort(v.begin(), v.end(), [&](const auto& a, const auto& b) {
    // Null and empty count as one class and sort before every name.
    const bool na = !a.second || !*a.second, nb = !b.second || !*b.second;
    if (na != nb) return na;
    // ComparePortuguese decides whenever it sees a difference; only on a tie does the key come in.
    if (!na)
      if (int c = ComparePortuguese(a.second, b.second)) return c < 0;
    // With porChave false this answers false, so the stable sort leaves tied names as written.
    return porChave && a.first < b.first;
  });
  std::string out;
  // One column per row in the Rows format, for example "21,;".
  for (const auto& [code, name] : v) out += std::to_string(code) + ",;";
  return out;
}

TEST_F(QueryTest, TextOrderReadFromTheTableGivesTheRowsOfAWholeSort) {
  // With an index on the name (read alone), without one (the rows read), and unkeyed.
  struct Tabela {
    // nome is the table's file name.
    const char* nome;
    // keyFields is the number of key fields; 0 makes the table unkeyed.
    int keyFields;
    // indexes holds the secondary indexes passed to MakeTable.
    std::vector<testing::Secondary> indexes;
  };
  // ComIndice has a secondary index on NOM_CLI, SemIndice is keyed without one, and SemChave has
  // no key.
  const std::vector<Tabela> tabelas = {{"ComIndice", 1, {{{1}, ""}}}, {"SemIndice", 1, {}}, {"SemChave", 0, {}}};
  // TbVen is used only by the LEFT JOIN case.
  testing::MakeTable(empresa + "/TbVen.db", {{"COD_VEN", FieldType::Long, 4}, {"NOM_VEN", FieldType::Alpha, 20}}, 1);
  {
    auto v = Table(empresa, "TbVen");
    // VEN_CLI below is code % 3 + 1, giving 1 to 3. There is no seller 3, so those customers get a
    // null NOM_VEN.
    for (int k : {1, 2}) {  // seller 3 is missing: its customers join no row
      v->Append();
      v->FieldByName("COD_VEN")->SetAsInteger(k);
      v->FieldByName("NOM_VEN")->SetAsString(k == 1 ? "Ana" : "Bia");
      v->Post();
    }
  }
  // The same rows go into each layout, so only the read path differs.
  for (const auto& tb : tabelas) {
    SCOPED_TRACE(tb.nome);
    testing::MakeTable(
        empresa + "/" + tb.nome + ".db",
        {{"COD_CLI", FieldType::Long, 4}, {"NOM_CLI", FieldType::Alpha, 30}, {"VEN_CLI", FieldType::Long, 4}},
        tb.keyFields, tb.indexes);
    {
      auto t = Table(empresa, tb.nome);
      for (const auto& [code, name] : kNomes) {
        t->Append();
        t->FieldByName("COD_CLI")->SetAsInteger(code);
        if (name) t->FieldByName("NOM_CLI")->SetAsString(name);
        // For example, code 7 gets 7 % 3 + 1 = 2.
        t->FieldByName("VEN_CLI")->SetAsInteger(code % 3 + 1);
        t->Post();
      }
    }
    // The alias C lets the second case qualify the column.
    const std::string from = std::string(" FROM ") + tb.nome + " C ";
    // Each ordered by the column (read in order) and by an expression of it (a sort of every row).
    const struct {
      std::string lido, ordenado;
    } casos[] = {
        {"SELECT COD_CLI" + from + "ORDER BY NOM_CLI", "SELECT COD_CLI" + from + "ORDER BY +NOM_CLI"},
        {"SELECT COD_CLI" + from + "ORDER BY C.NOM_CLI", "SELECT COD_CLI" + from + "ORDER BY +C.NOM_CLI"},
        {"SELECT COD_CLI, NOM_CLI" + from + "WHERE VEN_CLI <> 2 ORDER BY NOM_CLI",
         "SELECT COD_CLI, NOM_CLI" + from + "WHERE VEN_CLI <> 2 ORDER BY +NOM_CLI"},
        {"SELECT COD_CLI, NOM_VEN" + from + "LEFT JOIN TBVEN V ON C.VEN_CLI = V.COD_VEN ORDER BY NOM_CLI",
         "SELECT COD_CLI, NOM_VEN" + from + "LEFT JOIN TBVEN V ON C.VEN_CLI = V.COD_VEN ORDER BY +NOM_CLI"},
        {"SELECT COD_CLI" + from + "ORDER BY NOM_CLI DESC", "SELECT COD_CLI" + from + "ORDER BY +NOM_CLI DESC"},
    };
    for (const auto& c : casos) {
      SCOPED_TRACE(c.lido);
      std::string plano, planoOrdenado;
      // Both forms have to agree even on tied and empty names, so the table's order must match a
      // full sort exactly.
      const std::string lidas = Rows(c.lido, &plano);
      EXPECT_EQ(lidas, Rows(c.ordenado, &planoOrdenado));
      // The expression form always shows a sort step in its plan.
      EXPECT_NE(planoOrdenado.find("ORDER BY"), std::string::npos) << planoOrdenado;
      // Only the ascending forms are checked for a sort-free plan.
      if (c.lido.find("DESC") == std::string::npos) {
        // Its plan must carry the virtual table's "INDEX -3:" choice.
        EXPECT_EQ(plano.find("ORDER BY"), std::string::npos) << plano;  // no sort: the table's own order
        EXPECT_NE(plano.find("INDEX -3:"), std::string::npos) << plano;
      }
    }
    // Keyed tables break ties by key, while SemChave gives tied names in insertion order, which is
    // kNomes' order.
    EXPECT_EQ(Rows("SELECT COD_CLI" + from + "ORDER BY NOM_CLI"), KeysInPortugueseOrder(tb.keyFields > 0));
  }
}

TEST_F(QueryTest, AnAnswerReadAsNeededGivesTheWholeAnswerAndHoldsNoLockBetweenReads) {
  testing::MakeTable(
      empresa + "/Muitos.db",
      {{"COD_CLI", FieldType::Long, 4}, {"NOM_CLI", FieldType::Alpha, 30}, {"VEN_CLI", FieldType::Long, 4}}, 1,
      {{{1}, ""}});
  // Enough rows that reading on demand cannot finish at Open.
  const int n = 700;  // more than an Open on demand reads
  {
    auto t = Table(empresa, "Muitos");
    for (int k = 0; k < n; ++k) {
      // 379 shares no factor with 700, so codes 1 to 700 each occur once: k=1 gives 380, and k=2
      // gives 758 % 700 + 1 = 60.
      const int code = (k * 379) % n + 1;  // out of key order
      // Names cycle through kNomes, including its nulls.
      const char* name = kNomes[size_t(k) % kNomes.size()].second;
      t->Append();
      t->FieldByName("COD_CLI")->SetAsInteger(code);
      // Every third row gets a suffix from " 0" to " 4", so equal names are spread out.
      if (name) t->FieldByName("NOM_CLI")->SetAsString(std::string(name) + (k % 3 ? "" : " " + std::to_string(k % 5)));
      // VEN_CLI runs from 0 to 3; in the self-join, 0 matches no COD_CLI.
      t->FieldByName("VEN_CLI")->SetAsInteger(code % 4);
      t->Post();
    }
  }
  auto rows = [&](TQuery& q) {
    std::string out;
    for (; !q.Eof(); q.Next()) out += q.Fields(0)->AsString() + "|" + q.Fields(1)->AsString() + ";";
    return out;
  };
  // The texts are: a sort by name, no order, a filtered descending order, a self-join, and an
  // empty answer.
  const std::vector<std::string> textos = {
      "SELECT COD_CLI, NOM_CLI FROM Muitos ORDER BY NOM_CLI",
      "SELECT COD_CLI, NOM_CLI FROM Muitos",
      "SELECT COD_CLI, NOM_CLI FROM Muitos WHERE VEN_CLI <> 1 ORDER BY COD_CLI DESC",
      "SELECT M.COD_CLI, N.NOM_CLI FROM Muitos M LEFT JOIN Muitos N ON N.COD_CLI = M.VEN_CLI ORDER BY M.NOM_CLI",
      "SELECT COD_CLI, NOM_CLI FROM Muitos WHERE COD_CLI > 9999",
  };
  for (const std::string& texto : textos) {
    SCOPED_TRACE(texto);
    TQuery inteira, sobDemanda;
    for (TQuery* q : {&inteira, &sobDemanda}) {
      q->DatabaseName = empresa;
      q->SQL.Add(texto);
    }
    // Only sobDemanda reads rows as it needs them; inteira is the reference.
    sobDemanda.RowsOnDemand = true;
    inteira.Open();
    sobDemanda.Open();
    // IsEmpty must agree before any row is walked, including for the empty last text.
    EXPECT_EQ(sobDemanda.IsEmpty(), inteira.IsEmpty());
    const std::string todas = rows(inteira);
    EXPECT_EQ(rows(sobDemanda), todas);
    EXPECT_TRUE(sobDemanda.Eof());
    // Read again both ways, counted, from the end.
    EXPECT_EQ(sobDemanda.RecordCount(), inteira.RecordCount());
    sobDemanda.Close();
    sobDemanda.Open();
    EXPECT_EQ(sobDemanda.RecordCount(), inteira.RecordCount());
    // Last and Prior on the on-demand answer must yield the same backward order.
    sobDemanda.Last();
    inteira.Last();
    std::string deTras, deTrasInteira;
    for (; !sobDemanda.Bof(); sobDemanda.Prior()) deTras += sobDemanda.Fields(0)->AsString() + ";";
    for (; !inteira.Bof(); inteira.Prior()) deTrasInteira += inteira.Fields(0)->AsString() + ";";
    EXPECT_EQ(deTras, deTrasInteira);
  }

  // Partly read, the answer holds no lock: another process writes the table meanwhile, and
  // the rows not yet read are read as they then stand (a row gone is passed over).
  TQuery q;
  q.DatabaseName = empresa;
  q.RowsOnDemand = true;
  // Opened on demand, this query has read only its first rows when the other process writes.
  q.SQL.Add("SELECT COD_CLI, VEN_CLI FROM Muitos ORDER BY NOM_CLI");
  q.Open();
  // fim reads the whole answer to learn the last two rows in name order before the change.
  TQuery fim;  // the last two rows, as they stand before the change
  fim.DatabaseName = empresa;
  fim.SQL.Add("SELECT COD_CLI FROM Muitos ORDER BY NOM_CLI");
  fim.Open();
  fim.Last();
  const int64_t ultima = fim.Fields(0)->AsInteger();
  fim.Prior();
  const int64_t penultima = fim.Fields(0)->AsInteger();
  fim.Close();
  // The child process deletes the last row and sets VEN_CLI 99 on the one before. The lambda
  // answers false if either key is missing.
  rtl_test::HeldByChild escritor([&] {
    auto t = Table(empresa, "Muitos");
    if (!t->FindKey({Variant(int64_t(ultima))})) return false;
    t->Delete();
    if (!t->FindKey({Variant(int64_t(penultima))})) return false;
    t->Edit();
    t->FieldByName("VEN_CLI")->SetAsInteger(99);
    t->Post();
    return true;
  });
  ASSERT_TRUE(escritor.ready());
  escritor.release();
  // The remaining rows are read after the writes. The deleted row is passed over and the one
  // before it ends the walk with VEN_CLI 99, so 699 rows are read.
  int lidas = 0;
  int64_t ultimaLida = -1, vendedor = -1;
  for (; !q.Eof(); q.Next()) {
    ++lidas;
    ultimaLida = q.Fields(0)->AsInteger();
    vendedor = q.Fields(1)->AsInteger();
  }
  EXPECT_EQ(lidas, n - 1);
  EXPECT_EQ(ultimaLida, penultima);
  EXPECT_EQ(vendedor, 99);
}

TEST_F(QueryTest, PriceBaseQueryWalkedBackwards) {
  TQuery q;
  // With cut-off 2024-06-30, purchases 100 (5 Jan) and 101 (10 Feb) pass. 102 fails the NNF/FAT
  // test, and 103 is dated after the cut-off.
  BuscaBase(q, "001.000100001");
  // The parameter name is matched regardless of case (:Data1).
  q.ParamByName("data1")->SetAsDate(D(2024, 6, 30));
  q.Open();
  ASSERT_EQ(q.RecordCount(), 2);
  EXPECT_EQ(q.FieldByName("TIPO")->AsString(), "E");
  // DAT_MEN is a date column, so the alias DATA keeps ftDate.
  EXPECT_EQ(q.FieldByName("DATA")->DataType(), TFieldType::ftDate);
  EXPECT_EQ(q.FieldByName("DATA")->AsDateTime(), D(2024, 1, 5));
  // Walking back from the last row gives 101 first (12/4 = 3), then 100 (20/10 = 2).
  q.Last();
  std::vector<double> bases;
  while (!q.Bof()) {
    bases.push_back(q.FieldByName("VALOR_BASE_SUBST")->AsFloat());
    q.Prior();
  }
  EXPECT_EQ(bases, (std::vector<double>{3.0, 2.0}));
  q.Last();
  // Purchase 101's VIC 1.2 divided by 4 is 0.3, which is 3000 at four decimals.
  EXPECT_EQ(q.FieldByName("valor_icms")->AsCurrency(), rtl::Currency::FromScaled(3000));
  // The money cost 2.5 shows with the comma.
  EXPECT_EQ(q.FieldByName("CUSTO")->AsString(), "2,5");

  q.Close();
  // 002.000100001 has no purchase lines, so the answer is empty, with Eof and Bof both true.
  BuscaBase(q, "002.000100001");
  q.ParamByName("DATA1")->SetAsDate(D(2024, 6, 30));
  q.Open();
  EXPECT_TRUE(q.IsEmpty());
  EXPECT_TRUE(q.Eof() && q.Bof());
}

TEST_F(QueryTest, BareNamesInTheDatabaseFolderLocateAndDuplicateNames) {
  TQuery q;
  q.DatabaseName = central;
  // The first 8 characters "001.0001" match both 001.000100001 and 001.000100002, so max gives the
  // latter.
  q.SQL.Add("select max(cdi_ite) as ultimo from tbite where Substring( cdi_ite from 1 for 8) = \"001.0001\"");
  q.Open();
  EXPECT_EQ(q.FieldByName("ULTIMO")->AsString(), "001.000100002");
  q.Close();
  q.SQL.Clear();
  // NOM_ITE is selected twice. FieldCount counts both, and FieldByName below still resolves the
  // name.
  q.SQL.Add("SELECT CDI_ITE, NOM_ITE, CUS_ITE, NOM_ITE FROM TBITE ORDER BY NOM_ITE");
  q.Open();
  EXPECT_EQ(q.FieldCount(), 4);
  std::vector<std::string> names;
  for (q.First(); !q.Eof(); q.Next()) names.push_back(q.FieldByName("nom_ite")->AsString());
  // The Portuguese order puts Água before Arruela, with the accent ignored at the first level.
  EXPECT_EQ(names, (std::vector<std::string>{"Água", "Arruela", "Parafuso"}));
  EXPECT_TRUE(q.Locate("NOM_ITE", std::string("Arruela")));
  // Arruela is the second row.
  EXPECT_EQ(q.RecNo(), 2);
  EXPECT_EQ(q.FieldByName("CDI_ITE")->AsString(), "001.000100002");
  // A query's answer is read-only, so Edit raises.
  EXPECT_THROW(q.Edit(), EDatabaseError);
}

TEST_F(QueryTest, ErrorsKeepTheOriginalText) {
  TQuery q;
  q.DatabaseName = central;
  q.SQL.Add("SELECT NADA FROM TBITE");
  try {
    // An unknown column fails at Open, and the error carries the SQL text as given.
    q.Open();
    FAIL();
  } catch (const ESqlError& e) {
    EXPECT_EQ(e.sql, "SELECT NADA FROM TBITE");
  }
  // A failed Open leaves the query closed.
  EXPECT_FALSE(q.Active());
  q.SQL.Clear();
  q.SQL.Add("SELECT * FROM TBNAOEXISTE");
  EXPECT_THROW(q.Open(), ESqlError);
  // A text without parameters has none to find, so ParamByName raises.
  EXPECT_THROW(q.ParamByName("x"), EDatabaseError);
  q.SQL.Clear();
  q.SQL.Add("SELECT * FROM \"C:\\DADOS\\TBITE.DB\"");
  // An absolute path with a drive letter is refused at Open.
  EXPECT_THROW(q.Open(), ESqlError);  // drive letters are refused
}

// A value larger than any listing needs is refused with a clear error before it takes the
// station's memory; one within the limit comes back whole.
TEST_F(QueryTest, AValueLargerThanAListingNeedsIsRefused) {
  TQuery q;
  q.DatabaseName = central;
  // 400,000,000 bytes is over the 32 MB limit named in the message; the 4,000,000 below is under
  // it.
  q.SQL.Add("SELECT LENGTH(RANDOMBLOB(400000000)) AS N FROM TBITE");
  try {
    q.Open();
    FAIL();
  } catch (const ESqlError& e) {
    // Only part of the message is checked, so other wording around it may change.
    EXPECT_NE(std::string(e.what()).find("valor maior que o limite de 32 MB"), std::string::npos) << e.what();
    EXPECT_EQ(e.sql, "SELECT LENGTH(RANDOMBLOB(400000000)) AS N FROM TBITE");
  }
  EXPECT_FALSE(q.Active());
  q.SQL.Clear();
  q.SQL.Add("SELECT LENGTH(RANDOMBLOB(4000000)) AS N FROM TBITE");
  q.Open();
  EXPECT_EQ(q.FieldByName("N")->AsInteger(), 4000000);
}

// One statement of the dialect runs; engine commands and a second statement are
// refused before anything runs, and ExecSQL works on a closed query.
TEST_F(QueryTest, OnlyOneStatementOfTheDialectRuns) {
  // This is where an ATTACH would create a file. Its absence at the end shows that no refused text
  // ran.
  const std::string planted = central + "/planted.db";
  for (const std::string& text :
       {"ATTACH DATABASE '" + planted + "' AS x", "SELECT * FROM TBITE; ATTACH DATABASE '" + planted + "' AS x",
        std::string("PRAGMA writable_schema = 1"), std::string("SELECT * FROM TBITE; SELECT * FROM TBITE"),
        std::string("DETACH DATABASE main")}) {
    TQuery q;
    q.DatabaseName = central;
    q.SQL.Add(text);
    EXPECT_THROW(q.Open(), ESqlError) << text;
    // ExecSQL applies the same refusal as Open.
    EXPECT_THROW(q.ExecSQL(), ESqlError) << text;
    EXPECT_FALSE(q.Active());
  }
  EXPECT_FALSE(std::filesystem::exists(planted));

  TQuery q;
  q.DatabaseName = central;
  // A trailing semicolon followed by a comment still counts as one statement.
  q.SQL.Add("SELECT COUNT(*) AS N FROM TBITE; -- end");
  q.Open();
  EXPECT_EQ(q.FieldByName("N")->AsInteger(), 3);
  q.Close();
  // Allowed on a closed query.
  EXPECT_NO_THROW(q.ExecSQL());
}

TEST_F(QueryTest, MasterDetailParameterFollowsTheMaster) {
  auto comp = Table(empresa, "TbComp");
  TQuery detail;
  detail.DatabaseName = empresa;
  // The parameter has the same name as the master's field, so SetDataSource binds it to TbComp's
  // current PED_MEN.
  detail.SQL.Add("SELECT QTD_MEP FROM TBMEP WHERE PED_MEP = :PED_MEN");
  detail.SetDataSource(comp.get());
  // The master is on purchase 100, whose line has QTD 10.
  comp->First();
  detail.Open();
  EXPECT_EQ(detail.FieldByName("QTD_MEP")->AsFloat(), 10);
  // Moving the master to 101 refreshes the detail without a reopen, giving 4.
  comp->Next();
  EXPECT_EQ(detail.FieldByName("QTD_MEP")->AsFloat(), 4);
  // A value set by hand (103, QTD 1) wins even though the master is still on 101.
  detail.ParamByName("ped_men")->SetAsInteger(103);  // an assigned value wins over the master
  detail.Close();
  detail.Open();
  EXPECT_EQ(detail.FieldByName("QTD_MEP")->AsFloat(), 1);
}

TEST_F(QueryTest, MasterMovesRunTheKeptTextAgainAndSeeWritesMadeBetween) {
  auto comp = Table(empresa, "TbComp");
  TQuery detail;
  detail.DatabaseName = empresa;
  // TBITE is reached by a path into the central folder, while TBMEP resolves in empresa.
  detail.SQL.Add("SELECT M.QTD_MEP, I.NOM_ITE FROM TBMEP M LEFT JOIN \"" + central +
                 "/TBITE.DB\" I ON M.COD_MEP = I.CDI_ITE WHERE M.PED_MEP = :PED_MEN ORDER BY M.QTD_MEP");
  detail.SetDataSource(comp.get());
  comp->First();
  detail.Open();
  auto quantidades = [&] {
    std::vector<double> q;
    for (detail.First(); !detail.Eof(); detail.Next()) q.push_back(detail.FieldByName("QTD_MEP")->AsFloat());
    return q;
  };
  EXPECT_EQ(quantidades(), std::vector<double>{10});
  // A row written while the detail is open shows at the master's next move.
  auto mep = Table(empresa, "TbMep");
  // A second line for 101 is written and its table closed while the detail stays open.
  mep->Append();
  mep->FieldByName("PED_MEP")->SetAsInteger(101);
  mep->FieldByName("COD_MEP")->SetAsString("001.000100002");
  mep->FieldByName("QTD_MEP")->SetAsFloat(7);
  mep->Post();
  mep->Close();
  // The master's move reruns the kept text, which now finds both lines, ordered by QTD_MEP.
  comp->Next();
  EXPECT_EQ(quantidades(), (std::vector<double>{4, 7}));
  detail.First();
  // The QTD 4 line is item 001.000100001, Parafuso.
  EXPECT_EQ(detail.FieldByName("NOM_ITE")->AsString(), "Parafuso");
  // Fifty round trips each rerun the text, and the result must not drift.
  for (int k = 0; k < 50; ++k) comp->Next(), comp->Prior();
  EXPECT_EQ(quantidades(), (std::vector<double>{4, 7}));
  // Purchase 103 has one line, QTD 1.
  comp->Last();
  EXPECT_EQ(quantidades(), std::vector<double>{1});

  // A new text is translated again; a close releases the tables.
  detail.Close();
  detail.SQL.Clear();
  // The new text must be translated afresh, keeping the master binding; the master is still on
  // 103.
  detail.SQL.Add("SELECT COUNT(*) AS N FROM TBMEP WHERE PED_MEP = :PED_MEN");
  detail.Open();
  EXPECT_EQ(detail.FieldByName("N")->AsInteger(), 1);
  // First then Next reaches 101, which has two lines.
  comp->First();
  comp->Next();
  EXPECT_EQ(detail.FieldByName("N")->AsInteger(), 2);
  // With the detail closed and the master destroyed, nothing holds TbMep, so the exclusive open
  // below succeeds.
  detail.Close();
  TTable exclusiva;
  exclusiva.DatabaseName = empresa;
  exclusiva.TableName = "TbMep";
  exclusiva.Exclusive = true;
  comp.reset();
  EXPECT_NO_THROW(exclusiva.Open());
}

TEST_F(QueryTest, IndexedConstraintsGiveTheSameRowsAsAScan) {
  auto mep = Table(empresa, "TbMep");
  // Purchases 200 to 399 are added. Codes divisible by 3 get 'B', the rest 'A'.
  for (int ped = 200; ped < 400; ++ped) {
    mep->Append();
    mep->FieldByName("PED_MEP")->SetAsInteger(ped);
    mep->FieldByName("COD_MEP")->SetAsString(ped % 3 ? "A" : "B");
    mep->FieldByName("QTD_MEP")->SetAsFloat(ped % 7);
    mep->Post();
  }
  // Each condition, then the same with '+' on the column, which hides it from the index.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"PED_MEP = 250", "+PED_MEP = 250"},
      {"PED_MEP > 250 AND PED_MEP <= 260", "+PED_MEP > 250 AND +PED_MEP <= 260"},
      {"PED_MEP >= 390", "+PED_MEP >= 390"},
      {"PED_MEP < 102", "+PED_MEP < 102"},
      {"PED_MEP = 250 AND COD_MEP = 'B'", "+PED_MEP = 250 AND COD_MEP = 'B'"},
      {"PED_MEP IN (101, 250, 399, 999)", "+PED_MEP IN (101, 250, 399, 999)"},
      {"PED_MEP = 250.5", "+PED_MEP = 250.5"},
      {"PED_MEP = '250'", "+PED_MEP = 250"},  // the column's affinity makes the text a number
      {"PED_MEP = NULL", "+PED_MEP = NULL"},
  };
  // ORDER BY 1, 2 makes both forms comparable whatever order each reads in.
  auto rows = [&](const std::string& where, std::string* plan) {
    TQuery q;
    q.DatabaseName = empresa;
    q.SQL.Add("SELECT PED_MEP, COD_MEP FROM TBMEP WHERE " + where + " ORDER BY 1, 2");
    q.Open();
    if (plan) *plan = q.QueryPlan();
    std::string out;
    for (; !q.Eof(); q.Next()) out += q.Fields(0)->AsString() + q.Fields(1)->AsString() + ";";
    return out;
  };
  // The cases cover: 250.5 matches no integer, '250' becomes a number by affinity, = NULL matches
  // nothing, 999 in the IN list is absent, and < 102 keeps 100 and 101.
  for (const auto& [indexed, scan] : cases) {
    std::string plan;
    EXPECT_EQ(rows(indexed, &plan), rows(scan, nullptr)) << indexed << "\n" << plan;
  }
  std::string plan;
  // 250 % 3 is 1, so its COD_MEP is "A".
  EXPECT_EQ(rows("PED_MEP = 250", &plan), "250A;");
  // The key lookup shows as "INDEX 0:E0", and the '+' form must lose it.
  EXPECT_NE(plan.find("INDEX 0:E0"), std::string::npos) << plan;
  rows("+PED_MEP = 250", &plan);
  EXPECT_EQ(plan.find("INDEX 0:E0"), std::string::npos) << plan;

  // A join looks the inner table up by its key.
  TQuery j;
  // No DatabaseName is set, so both tables are named by full path. CROSS JOIN keeps M as the outer
  // table.
  j.SQL.Add("SELECT COUNT(*) FROM \"" + empresa + "/TbMep\" M CROSS JOIN \"" + central +
            "/TbIte\" I ON I.CDI_ITE = M.COD_MEP");
  j.Open();
  // Only the four original lines hold a code present in TbIte; 'A' and 'B' match none.
  EXPECT_EQ(j.Fields(0)->AsInteger(), 4);
  EXPECT_NE(j.QueryPlan().find("INDEX 0:E0"), std::string::npos) << j.QueryPlan();

  // Many look-ups of one inner table (read once for the statement) against the same join by scans.
  auto join = [&](const std::string& on) {
    TQuery q;
    q.DatabaseName = empresa;
    // Both sides are TbMep, so N is the inner table looked up for each M row.
    q.SQL.Add("SELECT COUNT(*), SUM(N.QTD_MEP) FROM TBMEP M JOIN TBMEP N ON " + on + " WHERE M.PED_MEP >= 100");
    q.Open();
    return q.Fields(0)->AsString() + "/" + q.Fields(1)->AsString();
  };
  EXPECT_EQ(join("N.PED_MEP = M.PED_MEP AND N.COD_MEP = M.COD_MEP"),
            join("+N.PED_MEP = M.PED_MEP AND +N.COD_MEP = M.COD_MEP"));
  EXPECT_EQ(join("N.PED_MEP = M.PED_MEP + 1"), join("+N.PED_MEP = M.PED_MEP + 1"));
  EXPECT_EQ(join("N.PED_MEP > M.PED_MEP + 150 AND N.PED_MEP <= M.PED_MEP + 153"),
            join("+N.PED_MEP > M.PED_MEP + 150 AND +N.PED_MEP <= M.PED_MEP + 153"));
  // The M rows are 100 to 103 and 200 to 399. Rows 100 to 102 each find one next row (3), rows 200
  // to 398 find one each (199), and 103 and 399 find none, for 202 in total.
  EXPECT_EQ(join("N.PED_MEP = M.PED_MEP + 1").substr(0, 4), "202/");  // 100..103 and 200..399 in runs
}

TEST_F(QueryTest, AJoinWhoseInnerTableIsTooBigToHoldFindsItsRowsThroughTheIndex) {
  // Wide rows, so that the inner table passes the bytes a join may hold: its
  // look-ups go to the engine's index, with keys that miss and keys of many rows.
  std::vector<paradox::FieldDef> campos = {
      {"COD", FieldType::Long, 4}, {"GRUPO", FieldType::Long, 4}, {"NOME", FieldType::Alpha, 20}};
  for (int k = 0; k < 8; ++k) campos.push_back({"RESTO" + std::to_string(k), FieldType::Alpha, 250});
  testing::MakeTable(empresa + "/Grande.db", campos, 1, {{{1}, ""}});
  testing::MakeTable(empresa + "/Fora.db",
                     {{"COD", FieldType::Long, 4}, {"REF", FieldType::Long, 4}, {"GRP", FieldType::Long, 4}}, 1);
  uint32_t n = 0;
  {
    auto t = paradox::Table::Open(empresa + "/Grande.db", paradox::OpenMode::Exclusive);
    // These are the rows that fit kBulkLookupBytes; 300 more push the table past it, so it cannot
    // be read whole.
    n = uint32_t(sql::kBulkLookupBytes / uint64_t(t->schema()->recordSize)) + 300;
    std::vector<paradox::Record> recs;
    for (uint32_t i = 0; i < n; ++i) {
      recs.push_back(t->newRecord());
      // Only multiples of 3 exist, so a REF that is not divisible by 3 misses.
      recs.back().setInt(0, 3 * i);  // only multiples of 3
      // GRUPO runs from 0 to 96.
      recs.back().setInt(1, i % 97);
      recs.back().setString(2, "Nome " + std::to_string(i));
      // Each row fills one of the eight wide fields with 200 characters.
      recs.back().setString(3 + i % 8, std::string(200, char('a' + i % 26)));
    }
    paradox::ReplaceRows(*t, std::move(recs));
  }
  const int fora = 400;  // more look-ups than the ones before a join reads its inner table whole
  {
    auto t = paradox::Table::Open(empresa + "/Fora.db", paradox::OpenMode::Exclusive);
    std::vector<paradox::Record> recs;
    for (int i = 0; i < fora; ++i) {
      recs.push_back(t->newRecord());
      recs.back().setInt(0, i);
      // Multiplying by 7919 modulo 3n+50 scatters the REF values; any above 3(n-1) or not
      // divisible by 3 finds no row.
      recs.back().setInt(1, int64_t(i) * 7919 % (3 * int64_t(n) + 50));  // in no order; some past the last
      // GRP is i % 120, so groups 97 to 119 have no rows.
      recs.back().setInt(2, i % 120);                                    // groups 97..119 have no rows
    }
    paradox::ReplaceRows(*t, std::move(recs));
  }
  std::string porCodigo, porGrupo, seguidos;
  for (int i = 0; i < fora; ++i) {
    const int64_t ref = int64_t(i) * 7919 % (3 * int64_t(n) + 50);
    // The check is the same one the join makes: i=0 gives REF 0, a match on code 0 named "Nome 0".
    const bool ha = ref % 3 == 0 && ref / 3 < n;
    porCodigo +=
        std::to_string(i) + "," + (ha ? std::to_string(ref) + ",Nome " + std::to_string(ref / 3) : "~,~") + ",;";
    int quantos = 0, menor = -1, maior = -1;
    // The rows of group g are j = g, g+97, g+194 and so on. Their codes 3j give the count, min and
    // max, and groups from 97 up skip the loop.
    for (uint32_t j = i % 120; i % 120 < 97 && j < n; j += 97) {
      if (!quantos) menor = int(3 * j);
      maior = int(3 * j);
      ++quantos;
    }
    porGrupo += std::to_string(i) + "," + std::to_string(quantos) + "," +
                (quantos ? std::to_string(menor) + "," + std::to_string(maior) : "~,~") + ",;";
  }
  int64_t soma = 0;
  // Every row but the last finds the next code. That gives COUNT(*) n, COUNT(B.COD) n-1, and the
  // sum of 3i for i from 1 to n-1.
  for (uint32_t i = 1; i < n; ++i) soma += 3 * int64_t(i);
  seguidos = std::to_string(n) + "," + std::to_string(n - 1) + "," + std::to_string(soma) + ",;";
  // Each query, the rows it must give and the inner table's plan.
  const std::vector<std::tuple<std::string, std::string, std::string>> casos = {
      {"SELECT F.COD, G.COD, G.NOME FROM FORA F LEFT JOIN GRANDE G ON G.COD = F.REF ORDER BY 1", porCodigo,
       "G VIRTUAL TABLE INDEX 0:E0"},
      {"SELECT F.COD, COUNT(G.COD), MIN(G.COD), MAX(G.COD) FROM FORA F LEFT JOIN GRANDE G ON G.GRUPO = F.GRP "
       "GROUP BY F.COD ORDER BY 1",
       porGrupo, "G VIRTUAL TABLE INDEX 1:E0"},
      // Every row of the big table looks up the next one, in the order of the key.
      {"SELECT COUNT(*), COUNT(B.COD), SUM(B.COD) FROM GRANDE A LEFT JOIN GRANDE B ON B.COD = A.COD + 3", seguidos,
       "B VIRTUAL TABLE INDEX 0:E0"},
  };
  for (const auto& [sql, esperado, indice] : casos) {
    std::string plan;
    EXPECT_EQ(Rows(sql, &plan), esperado) << sql;
    // Each inner alias must use an index even though its table is too big to hold.
    EXPECT_NE(plan.find(indice), std::string::npos) << sql << "\n" << plan;
  }
}

TEST_F(QueryTest, EqualityOnFieldsWithoutAnIndexGivesTheSameRowsAsAScan) {
  testing::MakeTable(empresa + "/Chaves.db",
                     {{"COD", FieldType::Long, 4},
                      {"NOME", FieldType::Alpha, 12},
                      {"CURTO", FieldType::Short, 2},
                      {"QTD", FieldType::Number, 8},
                      {"DIA", FieldType::Date, 4},
                      {"ATIVO", FieldType::Logical, 1},
                      {"PAI", FieldType::Alpha, 12}},
                     1);
  // The rows include repeats, nulls, a lower-case variant, and names with ç and ã.
  auto t = Table(empresa, "Chaves");
  // More rows than the look-ups before an order is read whole; repeated values, blanks, the code page's letters.
  for (int i = 0; i < 300; ++i) {
    t->Append();
    t->FieldByName("COD")->SetAsInteger(i);
    // Every fourth row gets "Ação k" and the others "Item k". Rows with i % 5 == 1 take a
    // lower-case "item" instead.
    const std::string nome = i % 4 == 0 ? "Ação " + std::to_string(i % 20) : "Item " + std::to_string(i % 30);
    // Every eleventh row leaves NOME null.
    if (i % 11) t->FieldByName("NOME")->SetAsString(i % 5 == 1 ? "item " + std::to_string(i % 30) : nome);
    // Every thirteenth row leaves PAI null.
    if (i % 13)
      t->FieldByName("PAI")->SetAsString(i % 3 ? "Item " + std::to_string(i % 7) : "Ação " + std::to_string(i % 20));
    if (i % 7) {
      t->FieldByName("CURTO")->SetAsInteger(i % 9 - 4);
      // Multiples of 12 store -0.0 and other multiples of 6 store 0.0, so QTD = 0 must find both.
      t->FieldByName("QTD")->SetAsFloat(i % 12 == 0 ? -0.0 : i % 6 == 0 ? 0.0 : (i % 6) * -0.5);
      t->FieldByName("DIA")->SetAsDateTime(D(2024, 1, 1) + i % 10);
      t->FieldByName("ATIVO")->SetAsBoolean(i % 2 == 0);
    }
    t->Post();
  }
  // Closed before the queries run.
  t->Close();
  // Each query, then the same with '+' on the looked-up columns, which leaves them to SQLite's own comparison.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"SELECT COD FROM CHAVES WHERE NOME = 'Item 3'", "SELECT COD FROM CHAVES WHERE +NOME = 'Item 3'"},
      {"SELECT COD FROM CHAVES WHERE NOME = 'Ação 4'", "SELECT COD FROM CHAVES WHERE +NOME = 'Ação 4'"},
      {"SELECT COD FROM CHAVES WHERE NOME = 'ITEM 3'", "SELECT COD FROM CHAVES WHERE +NOME = 'ITEM 3'"},
      {"SELECT COD FROM CHAVES WHERE NOME = ''", "SELECT COD FROM CHAVES WHERE +NOME = ''"},
      {"SELECT COD FROM CHAVES WHERE NOME = NULL", "SELECT COD FROM CHAVES WHERE +NOME = NULL"},
      {"SELECT COD FROM CHAVES WHERE CURTO = -2", "SELECT COD FROM CHAVES WHERE +CURTO = -2"},
      {"SELECT COD FROM CHAVES WHERE CURTO = 3.0", "SELECT COD FROM CHAVES WHERE +CURTO = 3.0"},
      {"SELECT COD FROM CHAVES WHERE CURTO = '3'", "SELECT COD FROM CHAVES WHERE +CURTO = 3"},
      {"SELECT COD FROM CHAVES WHERE QTD = 0", "SELECT COD FROM CHAVES WHERE +QTD = 0"},
      {"SELECT COD FROM CHAVES WHERE QTD = -1.5", "SELECT COD FROM CHAVES WHERE +QTD = -1.5"},
      {"SELECT COD FROM CHAVES WHERE DIA = '2024-01-05'", "SELECT COD FROM CHAVES WHERE +DIA = '2024-01-05'"},
      {"SELECT COD FROM CHAVES WHERE ATIVO = 1 AND NOME = 'Item 2'",
       "SELECT COD FROM CHAVES WHERE +ATIVO = 1 AND +NOME = 'Item 2'"},
      {"SELECT COD FROM CHAVES WHERE NOME IN ('Item 1', 'Ação 8', 'nada')",
       "SELECT COD FROM CHAVES WHERE +NOME IN ('Item 1', 'Ação 8', 'nada')"},
      // Many look-ups of the inner table: the first scans, the rest go through the hash.
      {"SELECT A.COD, B.COD FROM CHAVES A LEFT JOIN CHAVES B ON B.NOME = A.PAI ORDER BY 1, 2",
       "SELECT A.COD, B.COD FROM CHAVES A LEFT JOIN CHAVES B ON +B.NOME = +A.PAI ORDER BY 1, 2"},
      {"SELECT A.COD, B.COD, B.DIA FROM CHAVES A LEFT JOIN CHAVES B ON B.NOME = A.PAI WHERE B.ATIVO = 1 ORDER BY 1, 2",
       "SELECT A.COD, B.COD, B.DIA FROM CHAVES A LEFT JOIN CHAVES B ON +B.NOME = +A.PAI WHERE +B.ATIVO = 1 "
       "ORDER BY 1, 2"},
      {"SELECT A.COD, B.COD FROM CHAVES A LEFT JOIN CHAVES B ON B.CURTO = A.COD - 150 AND B.NOME = A.PAI ORDER BY 1, 2",
       "SELECT A.COD, B.COD FROM CHAVES A LEFT JOIN CHAVES B ON +B.CURTO = +A.COD - 150 AND +B.NOME = +A.PAI "
       "ORDER BY 1, 2"},
      {"SELECT A.COD, (SELECT COUNT(*) FROM CHAVES B WHERE B.QTD = A.QTD) FROM CHAVES A",
       "SELECT A.COD, (SELECT COUNT(*) FROM CHAVES B WHERE +B.QTD = A.QTD) FROM CHAVES A"},
  };
  // The keyed form must show the ":H" lookup in its plan, and the '+' form must not.
  for (const auto& [keyed, scan] : cases) {
    std::string plan, scanPlan;
    const std::string got = Rows(keyed, &plan);
    EXPECT_EQ(got, Rows(scan, &scanPlan)) << keyed << "\n" << plan;
    EXPECT_NE(plan.find(":H"), std::string::npos) << keyed << "\n" << plan;
    EXPECT_EQ(scanPlan.find(":H"), std::string::npos) << scan << "\n" << scanPlan;
  }
  // The rows with i ≡ 4 mod 20 run from 4 to 284, which is 15 rows. 44 and 264 are multiples of 11
  // with null NOME, leaving 13.
  EXPECT_EQ(Rows("SELECT COUNT(*) FROM CHAVES WHERE NOME = 'Ação 4'"), "13,;");
  // The comma join with '+' must count the same as the hashed JOIN.
  EXPECT_EQ(Rows("SELECT COUNT(*) FROM CHAVES A JOIN CHAVES B ON B.NOME = A.PAI"),
            Rows("SELECT COUNT(*) FROM CHAVES A, CHAVES B WHERE +B.NOME = +A.PAI"));
}

TEST_F(QueryTest, EveryKindOfFieldComesBackAsTheTableHoldsIt) {
  // More rows than a scan reads at once and than the look-ups before a join reads its inner table whole.
  testing::MakeTable(empresa + "/Tipos.db",
                     {{"COD", FieldType::Long, 4},
                      {"NOME", FieldType::Alpha, 20},
                      {"CURTO", FieldType::Short, 2},
                      {"QTD", FieldType::Number, 8},
                      {"PRECO", FieldType::Money, 8},
                      {"DIA", FieldType::Date, 4},
                      {"HORA", FieldType::Time, 4},
                      {"QUANDO", FieldType::Timestamp, 8},
                      {"ATIVO", FieldType::Logical, 1},
                      {"OBS", FieldType::Memo, 11}},
                     1);
  // More rows than a scan reads at once, with every seventh row blank apart from its key.
  auto t = Table(empresa, "Tipos");
  const int rows = 300;
  for (int i = 0; i < rows; ++i) {
    t->Append();
    t->FieldByName("COD")->SetAsInteger(i);
    if (i % 5) t->FieldByName("NOME")->SetAsString(i % 3 ? "Item " + std::to_string(i) : "Ação " + std::to_string(i));
    if (i % 7) {  // every seventh row blank but for its key
      t->FieldByName("CURTO")->SetAsInteger(i % 2 ? -i : i);
      t->FieldByName("QTD")->SetAsFloat(i * -0.25);
      t->FieldByName("PRECO")->SetAsFloat(i * 1.5);
      t->FieldByName("DIA")->SetAsDateTime(D(2024, 1, 1) + i);
      t->FieldByName("HORA")->SetAsDateTime(rtl::EncodeTime(i % 24, i % 60, 0, 0));
      t->FieldByName("QUANDO")->SetAsDateTime(D(2023, 5, 1) + i + rtl::EncodeTime(10, 30, 15, 0));
      t->FieldByName("ATIVO")->SetAsBoolean(i % 2 == 0);
      t->FieldByName("OBS")->SetAsString(i % 2 ? std::string(40, 'x') + "ç" : "curta");
    }
    t->Post();
  }
  const char* names[] = {"COD", "NOME", "CURTO", "QTD", "PRECO", "DIA", "HORA", "QUANDO", "ATIVO", "OBS"};
  // Compares each query row with the table row in key order, both on IsNull and on AsString, so
  // blanks and formats must agree.
  auto same = [&](TQuery& q, const std::string& what) {
    ASSERT_EQ(q.RecordCount(), rows) << what;
    // Rewinds t, which was left on its last append.
    t->First();
    for (q.First(); !q.Eof(); q.Next(), t->Next()) {
      for (const char* n : names) {
        ASSERT_EQ(q.FieldByName(n)->IsNull(), t->FieldByName(n)->IsNull()) << what << " " << n << " " << q.RecNo();
        ASSERT_EQ(q.FieldByName(n)->AsString(), t->FieldByName(n)->AsString()) << what << " " << n << " " << q.RecNo();
      }
    }
  };
  TQuery scan;
  scan.DatabaseName = empresa;
  scan.SQL.Add("SELECT * FROM TIPOS ORDER BY COD");
  scan.Open();
  same(scan, "scan");
  TQuery join;  // every column from the inner table of a join, looked up by its key
  join.DatabaseName = empresa;
  // Every column of B comes through the key lookup.
  join.SQL.Add("SELECT B.* FROM TIPOS A JOIN TIPOS B ON B.COD = A.COD ORDER BY A.COD");
  join.Open();
  EXPECT_NE(join.QueryPlan().find("INDEX 0:E0"), std::string::npos) << join.QueryPlan();
  same(join, "join");
}

TEST_F(QueryTest, PreparedQueryRunsAgainWithNewValuesAndSeesWritesMadeBetween) {
  TQuery q;
  q.DatabaseName = empresa;
  q.SQL.Add("SELECT QTD_MEP FROM TBMEP WHERE PED_MEP = :ped ORDER BY QTD_MEP");
  // Prepared once; each Close and Open below reuses the translation with new parameter values.
  q.Prepare();
  auto quantidades = [&](int ped) {
    q.Close();
    q.ParamByName("ped")->SetAsInteger(ped);
    q.Open();
    std::vector<double> r;
    for (q.First(); !q.Eof(); q.Next()) r.push_back(q.FieldByName("QTD_MEP")->AsFloat());
    return r;
  };
  EXPECT_EQ(quantidades(100), std::vector<double>{10});
  EXPECT_EQ(quantidades(101), std::vector<double>{4});
  auto mep = Table(empresa, "TbMep");
  mep->Append();
  mep->FieldByName("PED_MEP")->SetAsInteger(101);
  mep->FieldByName("COD_MEP")->SetAsString("001.000100002");
  mep->FieldByName("QTD_MEP")->SetAsFloat(7);
  mep->Post();
  mep->Close();
  // The reused translation still reads the line written in between.
  EXPECT_EQ(quantidades(101), (std::vector<double>{4, 7}));
  // Another text or folder is translated again.
  q.Close();
  q.SQL.Clear();
  // The new text is translated again; the parameter is set before Open.
  q.SQL.Add("SELECT COUNT(*) AS N FROM TBMEP WHERE PED_MEP = :ped");
  q.ParamByName("ped")->SetAsInteger(101);
  q.Open();
  EXPECT_EQ(q.FieldByName("N")->AsInteger(), 2);
  q.Close();
  q.DatabaseName = central;
  // central has no TBMEP, so the Open raises.
  EXPECT_THROW(q.Open(), EDatabaseError);
  // Prepared, the tables stay open as a TTable holds them; UnPrepare lets them go.
  q.DatabaseName = empresa;
  q.SQL.Clear();
  q.SQL.Add("SELECT QTD_MEP FROM TBMEP WHERE PED_MEP = :ped ORDER BY QTD_MEP");
  // Preparing again on the first text still sees both lines for 101.
  EXPECT_EQ(quantidades(101), (std::vector<double>{4, 7}));
  q.Close();
  TTable exclusiva;
  exclusiva.DatabaseName = empresa;
  exclusiva.TableName = "TbMep";
  exclusiva.Exclusive = true;
  // A prepared query holds TbMep open as a TTable would, so the exclusive open is refused.
  EXPECT_THROW(exclusiva.Open(), ETableLocked);
  q.UnPrepare();
  EXPECT_FALSE(q.Prepared());
  // After UnPrepare, nothing holds the table.
  EXPECT_NO_THROW(exclusiva.Open());
}

}  // namespace
}  // namespace bde
