// Translation cases run against plain SQLite tables that have the column types
// the virtual tables declare, so the rows prove the translation, not the engine.
#include "platform/bde/sql_translate.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <strings.h>

#include <map>
#include <string>
#include <variant>
#include <vector>

#include "platform/bde/errors.h"
#include "platform/bde/sql_functions.h"

namespace {

using bde::sql::ColType;

// Schema and seed rows for one table the resolver can hand out; the column types feed both the
// plain table's declared types and the TableRef given to Translate.
struct FixtureTable {
  std::vector<bde::sql::Column> columns;
  // Each entry is pasted after VALUES as written, so it must be valid SQLite; dates are ISO text
  // and NULL marks a missing value.
  std::vector<std::string> rows;  // VALUES tuples
};

const std::map<std::string, FixtureTable>& Tables() {
  // Keyed by the upper-case bare table name the resolver produces; built once on first call and
  // shared by every test.
  static const std::map<std::string, FixtureTable> kTables = {
      {"TBCLI",
       {{{"COD_CLI", ColType::Integer},
         {"NOM_CLI", ColType::Text},
         {"CID_CLI", ColType::Text},
         {"UF_CLI", ColType::Text},
         {"VEN_CLI", ColType::Integer},
         {"ANI_CLI", ColType::Date},
         {"LCM_CLI", ColType::Money},
         {"SIT_CLI", ColType::Text}},
        {"(1,'Bola Ltda','Campinas','SP',3,'1980-05-17',1000.0,'ATIVO')",
         "(2,'Água Viva','NOM_CLI','RJ',5,'1975-12-01',2000.0,'ATIVO')",
         "(3,'Abacate','Campinas','SP',3,'1990-05-03',500.0,'INATIVO')",
         "(4,'água doce','Santos','SP',NULL,NULL,1500.0,'ATIVO')"}}},
      {"TBCLI2", {{{"COD_CLI", ColType::Integer}, {"OBS_CLI", ColType::Text}}, {"(1,'vip')", "(3,'novo')"}}},
      {"TBVEN", {{{"COD_VEN", ColType::Integer}, {"NOM_VEN", ColType::Text}}, {"(3,'Carlos')", "(5,'Ana')"}}},
      {"TBITE",
       {{{"CDI_ITE", ColType::Text},
         {"CDR_ITE", ColType::Integer},
         {"NOM_ITE", ColType::Text},
         {"TIP_ITE", ColType::Text},
         {"CUS_ITE", ColType::Money}},
        {"('001.000100001',10,'Parafuso','1',2.5)", "('001.000100002',11,'Arruela','1',1.0)",
         "('002.000100001',20,'Instalação','2',50.0)"}}},
      {"TBPCLI",
       {{{"CLI_PCLI", ColType::Integer}, {"PRO_PCLI", ColType::Text}, {"DAT_PCLI", ColType::Date}},
        {"(1,'001.000100001','2024-01-10')", "(1,'002.000100001','2024-02-01')", "(3,'001.000100002','2024-03-05')"}}},
      {"TBCOMP",
       {{{"PED_MEN", ColType::Integer},
         {"DAT_MEN", ColType::Date},
         {"NNF_MEN", ColType::Integer},
         {"FAT_MEN", ColType::Text}},
        {"(100,'2024-01-05',123,'N')", "(101,'2024-02-10',0,'S')", "(102,'2024-03-01',0,'N')",
         "(103,'2099-01-01',55,'N')"}}},
      {"TBMEP",
       {{{"PED_MEP", ColType::Integer},
         {"COD_MEP", ColType::Text},
         {"QTD_MEP", ColType::Real},
         {"BSU_MEP", ColType::Money},
         {"ISU_MEP", ColType::Money},
         {"VIC_MEP", ColType::Money}},
        {"(100,'001.000100001',10,20.0,3.0,2.0)", "(101,'001.000100001',4,12.0,2.0,1.2)",
         "(102,'001.000100001',2,8.0,1.0,1.0)", "(103,'001.000100001',1,9.0,9.0,9.0)"}}},
  };
  return kTables;
}

using Param = std::variant<long long, double, std::string>;

// Each test gets a fresh in-memory database with one plain_<NAME> table per fixture entry, so
// state such as seen_ never carries over between tests.
class SqlTranslate : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(sqlite3_open(":memory:", &db_), SQLITE_OK);
    bde::sql::PrepareConnection(db_);
    for (const auto& [name, t] : Tables()) {
      // For TBVEN this builds CREATE TABLE plain_TBVEN(COD_VEN ..., NOM_VEN ...) with each
      // column's DeclType text as its declared type.
      std::string ddl = "CREATE TABLE plain_" + name + "(";
      for (size_t i = 0; i < t.columns.size(); ++i)
        ddl += (i ? "," : "") + t.columns[i].name + " " + bde::sql::DeclType(t.columns[i].type);
      exec(ddl + ")");
      for (const auto& row : t.rows) exec("INSERT INTO plain_" + name + " VALUES " + row);
    }
  }
  void TearDown() override { sqlite3_close(db_); }

  // A fatal ASSERT here only leaves exec, so SetUp goes on after a failed statement; the SQL and
  // SQLite's message are attached to the failure.
  void exec(const std::string& sql) {
    char* err = nullptr;
    ASSERT_EQ(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "") << sql;
  }

  bde::sql::Resolver resolver() {
    // Records every reference as written, then keeps what follows the last slash or backslash,
    // drops a trailing .db in any case and upper-cases. Example: /dados/Tabelas/001\TBCOMP.DB
    // gives TBCOMP.DB, then TBCOMP, which maps to plain_TBCOMP with its columns.
    return [this](const std::string& written, bool) {
      seen_.push_back(written);
      std::string name =
          written.substr(written.find_last_of("\\/") == std::string::npos ? 0 : written.find_last_of("\\/") + 1);
      if (name.size() > 3 && strcasecmp(name.c_str() + name.size() - 3, ".db") == 0) name.resize(name.size() - 3);
      for (auto& c : name) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
      auto it = Tables().find(name);
      // Unknown names throw; Translate is expected to report this as ESqlError, as the error test
      // checks.
      if (it == Tables().end()) throw bde::EDatabaseError("Tabela não encontrada: " + written);
      return bde::sql::TableRef{"plain_" + name, it->second.columns};
    };
  }

  // Rows as "a|b;c|d" (NULL for null).
  std::string run(const std::string& local, const std::map<std::string, Param>& params = {}) {
    // Translates, prepares, binds and steps one statement. The i-th name in t.params binds to
    // index i+1, matching the ?N placeholders Translate writes. Names match ignoring case, so
    // data1 in the map serves :Data1 in the text.
    bde::sql::Translation t = bde::sql::Translate(local, resolver());
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, t.sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
      std::string e = sqlite3_errmsg(db_);
      ADD_FAILURE() << e << "\n" << t.sql;
      return "error: " + e;
    }
    for (size_t i = 0; i < t.params.size(); ++i) {
      auto it = params.end();
      for (auto p = params.begin(); p != params.end(); ++p)
        if (strcasecmp(p->first.c_str(), t.params[i].c_str()) == 0) it = p;
      // A name the map lacks is reported and left unbound rather than ending the run.
      if (it == params.end()) {
        ADD_FAILURE() << "parameter " << t.params[i] << " not set";
        continue;
      }
      int idx = static_cast<int>(i + 1);
      // The variant's held type picks the binding: integer, double or text copied by SQLite.
      if (auto* v = std::get_if<long long>(&it->second))
        sqlite3_bind_int64(st, idx, *v);
      else if (auto* d = std::get_if<double>(&it->second))
        sqlite3_bind_double(st, idx, *d);
      else
        sqlite3_bind_text(st, idx, std::get<std::string>(it->second).c_str(), -1, SQLITE_TRANSIENT);
    }
    std::string rows;
    int rc;
    // Columns are read as text, so a REAL 10 prints as 10.0 and a SQL NULL as NULL; a query with
    // no rows gives the empty string.
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
      if (!rows.empty()) rows += ";";
      for (int c = 0; c < sqlite3_column_count(st); ++c) {
        if (c) rows += "|";
        auto* v = sqlite3_column_text(st, c);
        rows += v ? reinterpret_cast<const char*>(v) : "NULL";
      }
    }
    // A step that ends with anything but SQLITE_DONE is a failure, yet the rows read so far are
    // still returned.
    if (rc != SQLITE_DONE) ADD_FAILURE() << sqlite3_errmsg(db_) << "\n" << t.sql;
    sqlite3_finalize(st);
    return rows;
  }

  sqlite3* db_ = nullptr;
  // Every table reference passed to the resolver, in call order.
  std::vector<std::string> seen_;
};

// what labels failures; params keys may differ in case from the query's parameter names; rows uses
// run's format.
struct Case {
  const char* what;
  std::string sql;
  std::map<std::string, Param> params;
  std::string rows;
};

// The price-base query of the company data module, line by line as the system builds it.
std::string BuscaBase(const std::string& empresa, const std::string& central, const std::string& item) {
  // Folder and file are joined with a backslash inside double quotes, and the item code is a
  // double-quoted literal; :Data1 is the only parameter.
  return "SELECT CAST(\"E\" AS CHAR(1)) AS TIPO,\n"
         "       DAT_MEN AS DATA,\n"
         "       CAST(\"N\" AS CHAR(1)) AS BALANCO,\n"
         "       MEP.COD_MEP  AS REDUZIDO,\n"
         "       ITE.NOM_ITE  AS DESCRICAO,\n"
         "       MEP.QTD_MEP  AS QUANTIDADE,\n"
         "       (MEP.BSU_MEP / MEP.QTD_MEP )  AS VALOR_BASE_SUBST,\n"
         "       (MEP.ISU_MEP / MEP.QTD_MEP )  AS VALOR_ICMS_SUBST,\n"
         "       (MEP.VIC_MEP / MEP.QTD_MEP )  AS VALOR_ICMS,\n"
         "       ITE.CUS_ITE  AS CUSTO\n"
         "FROM ((\"" +
         empresa +
         "\\TBCOMP.DB\" COMPRAS left join\n"
         "       \"" +
         empresa +
         "\\TBMEP.DB\" MEP ON MEP.PED_MEP = COMPRAS.PED_MEN) left join\n"
         "       \"" +
         central +
         "\\TBITE.DB\" ITE ON MEP.COD_MEP = ITE.CDI_ITE)\n"
         "WHERE (COMPRAS.DAT_MEN <= :Data1 )\n"
         "AND ( (COMPRAS.NNF_MEN > 0) OR (COMPRAS.FAT_MEN = 'S'))\n"
         "AND ( ITE.CDI_ITE = \"" +
         item +
         "\")\n"
         "ORDER BY DATA,REDUZIDO";
}

// Ends after the WHERE line so cases append AND and ORDER BY lines; SELECT * yields the eight
// customer columns, then two from TBCLI2 and two from TBVEN.
const char* kPlainShape =
    "SELECT *\n"
    "FROM (TBCLI  CLIENTES LEFT JOIN\n"
    "      TBCLI2 CLIENTES2 ON (CLIENTES.COD_CLI = CLIENTES2.COD_CLI)) LEFT JOIN \n"
    "      TBVEN VENDEDOR ON (CLIENTES.VEN_CLI = VENDEDOR.COD_VEN) \n"
    "WHERE CLIENTES.COD_CLI IS NOT NULL\n";

TEST_F(SqlTranslate, CasesGiveTheExpectedRows) {
  // In the first case orders 102 (no invoice number, not billed) and 103 (after the date) drop
  // out; order 100 gives 20/10 = 2.0, 3/10 = 0.3, 2/10 = 0.2, and order 101 gives 12/4 = 3.0, 2/4
  // = 0.5, 1.2/4 = 0.3. The second case still resolves its x and y paths because the resolver
  // keeps only the file name.
  const std::vector<Case> cases = {
      {"price-base query (17 lines), absolute quoted paths, aliases, date parameter",
       BuscaBase("/dados/Tabelas/001", "/dados/Tabelas/000", "001.000100001"),
       {{"data1", std::string("2024-06-30")}},
       "E|2024-01-05|N|001.000100001|Parafuso|10.0|2.0|0.3|0.2|2.5;"
       "E|2024-02-10|N|001.000100001|Parafuso|4.0|3.0|0.5|0.3|2.5"},
      {"price-base query for an item never bought",
       BuscaBase("x", "y", "002.000100001"),
       {{"DATA1", std::string("2024-06-30")}},
       ""},
      {"customer plain shape with filter lines; ambiguous COD_CLI qualified by the first table",
       std::string(kPlainShape) +
           "AND SIT_CLI IN ('ATIVO','INATIVO')\nAND (CID_CLI = \"Campinas\")\nAND (UF_CLI = \"SP\")\n"
           "AND (LCM_CLI <= 1500)\nAND COD_CLI IN (1, 3, 4)\nORDER BY NOM_CLI",
       {},
       "3|Abacate|Campinas|SP|3|1990-05-03|500.0|INATIVO|3|novo|3|Carlos;"
       "1|Bola Ltda|Campinas|SP|3|1980-05-17|1000.0|ATIVO|1|vip|3|Carlos"},
      {"customer plain shape, birthday month and order by an ambiguous column",
       std::string(kPlainShape) + "and extract(month from Ani_cli)=:Mes1 \nORDER BY COD_CLI DESC",
       {{"mes1", 5LL}},
       "3|Abacate|Campinas|SP|3|1990-05-03|500.0|INATIVO|3|novo|3|Carlos;"
       "1|Bola Ltda|Campinas|SP|3|1980-05-17|1000.0|ATIVO|1|vip|3|Carlos"},
      {"date parameter against a date column, parameter name in another case",
       "SELECT COD_CLI FROM TBCLI WHERE (Ani_cli =:Data1) ",
       {{"data1", std::string("1980-05-17")}},
       "1"},
      {"both-lists shape: quoted relative files, DISTINCT(col)",
       "SELECT DISTINCT(COD_CLI), NOM_CLI, CID_CLI\n"
       "FROM \"TBPCLI.DB\" PCLI LEFT JOIN \"TBCLI.DB\" CLI ON PCLI.CLI_PCLI = CLI.COD_CLI\n"
       "WHERE COD_CLI IS NOT NULL\nORDER BY NOM_CLI",
       {},
       "3|Abacate|Campinas;1|Bola Ltda|Campinas"},
      {"product selection: unquoted dotted item keys against a text column",
       "SELECT COD_CLI, NOM_CLI\nFROM TBPCLI LEFT JOIN TBCLI ON TBPCLI.CLI_PCLI = TBCLI.COD_CLI\n"
       "WHERE ( PRO_PCLI IN (001.000100001,002.000100001))\nAND (COD_CLI IS NOT NULL)\nORDER BY DAT_PCLI",
       {},
       "1|Bola Ltda;1|Bola Ltda"},
      {"dotted key with two dots stays a text", "SELECT COUNT(*) FROM TBITE WHERE CDI_ITE = 001.000.001", {}, "0"},
      {"detail query with a master parameter and glued AND",
       "SELECT TBITE.CDR_ITE, TBITE.NOM_ITE, TBPCLI.DAT_PCLI,TBITE.TIP_ITE\n"
       "FROM TBPCLI LEFT JOIN TBITE ON TBPCLI.PRO_PCLI = TBITE.CDI_ITE\n"
       "WHERE (TBPCLI.CLI_PCLI = :COD_CLI)AND(TBITE.TIP_ITE = \"1\")\nORDER BY NOM_ITE",
       {{"cod_cli", 1LL}},
       "10|Parafuso|2024-01-10|1"},
      {"double-quoted literal equal to a column name",
       "SELECT COD_CLI FROM TBCLI WHERE CID_CLI = \"NOM_CLI\"",
       {},
       "2"},
      {"last item code of a group: SUBSTRING FROM FOR, bare lower-case name",
       "select max(cdi_ite) as ultimo from tbite where Substring( cdi_ite from 1 for 8) = \"001.0001\"",
       {},
       "001.000100002"},
      {"string + is concatenation",
       "SELECT SUBSTRING(CDI_ITE FROM 1 FOR 3) + \".0000\" FROM TBITE WHERE CDR_ITE = 20",
       {},
       "002.0000"},
      {"numeric + stays addition",
       "SELECT CDR_ITE + 1, CAST(TIP_ITE AS INTEGER) + 1 FROM TBITE WHERE CDR_ITE = 20",
       {},
       "21|3"},
      {"unary + is no concatenation",
       "SELECT COUNT(*) FROM TBITE WHERE +CDI_ITE = '001.000100001' AND -1 < +2",
       {},
       "1"},
      {"CAST AS CHAR(n) cuts", "SELECT CAST(NOM_ITE AS CHAR(5)) FROM TBITE WHERE CDR_ITE = 20", {}, "Insta"},
      {"mm/dd/yyyy literals in BETWEEN on a date column",
       "SELECT PED_MEN FROM TBCOMP WHERE DAT_MEN BETWEEN \"01/01/2024\" AND \"2/28/2024\" ORDER BY PED_MEN",
       {},
       "100;101"},
      {"BETWEEN parameters",
       "SELECT PED_MEN FROM TBCOMP WHERE DAT_MEN BETWEEN :DATA1 AND :DATA2 ORDER BY 1",
       {{"data1", std::string("2024-02-01")}, {"data2", std::string("2024-12-31")}},
       "101;102"},
      {"EXTRACT gives numbers",
       "SELECT EXTRACT(YEAR FROM DAT_MEN), EXTRACT(DAY FROM DAT_MEN) FROM TBCOMP WHERE PED_MEN = 101",
       {},
       "2024|10"},
      {"Portuguese ORDER BY: Água after Abacate, before Bola; case ignored",
       "SELECT NOM_CLI FROM TBCLI ORDER BY NOM_CLI",
       {},
       "Abacate;água doce;Água Viva;Bola Ltda"},
      {"ORDER BY position, descending",
       "SELECT NOM_CLI, COD_CLI FROM TBCLI ORDER BY 1 DESCENDING",
       {},
       "Bola Ltda|1;Água Viva|2;água doce|4;Abacate|3"},
      {"text comparison stays binary (by Portuguese rules both Água would be before B)",
       "SELECT COD_CLI FROM TBCLI WHERE NOM_CLI = \"Bola Ltda\" OR NOM_CLI > 'B' ORDER BY 1",
       {},
       "1;2;4"},
      {"text equality is exact", "SELECT COD_CLI FROM TBCLI WHERE NOM_CLI = 'água doce'", {}, "4"},
      {"<> and OR IS NULL",
       "SELECT COD_CLI FROM TBCLI WHERE (VEN_CLI <> 3) OR (VEN_CLI IS NULL) ORDER BY COD_CLI",
       {},
       "2;4"},
      {"inner join, several ORDER BY terms",
       "SELECT NOM_CLI, NOM_VEN FROM TBCLI C INNER JOIN TBVEN V ON C.VEN_CLI = V.COD_VEN ORDER BY NOM_VEN, NOM_CLI",
       {},
       "Água Viva|Ana;Abacate|Carlos;Bola Ltda|Carlos"},
  };
  // SCOPED_TRACE labels each failure with its case, and EXPECT lets later cases run after one
  // fails.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(run(c.sql, c.params), c.rows);
  }
}

TEST_F(SqlTranslate, TableReferencesReachTheResolverAsWritten) {
  // Only the resolver calls matter here: references arrive in FROM order with quotes removed and
  // the mixed slashes kept.
  run(BuscaBase("/dados/Tabelas/001", "/dados/Tabelas/000", "x"), {{"data1", std::string("2024-01-01")}});
  EXPECT_EQ(seen_, (std::vector<std::string>{"/dados/Tabelas/001\\TBCOMP.DB", "/dados/Tabelas/001\\TBMEP.DB",
                                             "/dados/Tabelas/000\\TBITE.DB"}));
}

TEST_F(SqlTranslate, ParametersAreNumberedByNameIgnoringCase) {
  auto t = bde::sql::Translate("SELECT * FROM TBCOMP WHERE DAT_MEN >= :Data1 AND DAT_MEN <= :DATA2 OR DAT_MEN = :data1",
                               resolver());
  // Repeated names share one number: :Data1 and :data1 both become ?1, :DATA2 becomes ?2, and
  // names are listed lower-cased in first-seen order.
  EXPECT_EQ(t.params, (std::vector<std::string>{"data1", "data2"}));
  EXPECT_NE(t.sql.find(">= ?1"), std::string::npos) << t.sql;
  EXPECT_NE(t.sql.find("= ?1"), std::string::npos) << t.sql;
  EXPECT_TRUE(t.select);
}

TEST_F(SqlTranslate, QuotesInsideLiteralsCannotChangeTheCommand) {
  // Each text is expected to stay one literal, whether its apostrophes sit inside double quotes or
  // are doubled, so no customer matches.
  EXPECT_EQ(run("SELECT COD_CLI FROM TBCLI WHERE NOM_CLI = \"x' OR '1'='1\""), "");
  EXPECT_EQ(run("SELECT COD_CLI FROM TBCLI WHERE NOM_CLI = 'x'' OR ''1''=''1'"), "");
}

TEST_F(SqlTranslate, ErrorsKeepTheOriginalText) {
  const std::string bad = "SELECT * FROM TBNADA";
  try {
    // The resolver's failure for TBNADA must surface as ESqlError holding the untouched text; an
    // unclosed literal and an unbalanced parenthesis fail the same way.
    bde::sql::Translate(bad, resolver());
    FAIL() << "no error";
  } catch (const bde::ESqlError& e) {
    EXPECT_EQ(e.sql, bad);
    EXPECT_NE(std::string(e.what()).find("TBNADA"), std::string::npos);
  }
  EXPECT_THROW(bde::sql::Translate("SELECT * FROM TBCLI WHERE NOM_CLI = \"sem fim", resolver()), bde::ESqlError);
  EXPECT_THROW(bde::sql::Translate("SELECT (COD_CLI FROM TBCLI", resolver()), bde::ESqlError);
}

TEST_F(SqlTranslate, DoubleQuotedIdentifiersFailLoudlyOnTheConnection) {
  // A double-quoted text that reached SQLite untranslated must not silently become a string.
  sqlite3_stmt* st = nullptr;
  // nada is no column of plain_TBCLI, so the prepare is expected to fail.
  EXPECT_NE(sqlite3_prepare_v2(db_, "SELECT \"nada\" FROM plain_TBCLI", -1, &st, nullptr), SQLITE_OK);
  sqlite3_finalize(st);
}

// Accepts month/day/year with one or two digits and a four-digit year, padding to ISO; 2/9/2024
// gives 2024-02-09.
TEST(UsDateToIso, ConvertsOnlyRealDates) {
  EXPECT_EQ(bde::sql::UsDateToIso("12/31/2024"), "2024-12-31");
  EXPECT_EQ(bde::sql::UsDateToIso("2/9/2024"), "2024-02-09");
  EXPECT_EQ(bde::sql::UsDateToIso("2/29/2024"), "2024-02-29");
  // February 29 outside a leap year, month 13 or 31 (day-first input), a two-digit year, ISO
  // input, trailing text and empty input all give the empty string.
  for (const char* bad : {"2/29/2023", "13/01/2024", "31/12/2024", "1/1/24", "2024-01-01", "01/01/2024x", ""})
    EXPECT_EQ(bde::sql::UsDateToIso(bad), "") << bad;
}

}  // namespace
