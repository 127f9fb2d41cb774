/*
 * Checks the header and numbering routines against real tables built from the dictionary in a
 * scratch installation. The transfer flag and the company settings are checked without tables. The
 * rest checks GravaCabecalhoVenda filling a TbVenPDV row and replacing a taken order number, and
 * ProximoNumeroPedido drawing from PEN_EMP inside transactions and across two processes. It also
 * checks the invoice series read from NotaFiscal.ini and invoice numbers taken and given back on
 * NM2_EMP.
 */
#include "pdv/sale/recording/cabecalho.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <fstream>
#include <set>

#include "pdv/core/tests/tabelas_fixture.h"
#include "pdv/sale/recording/gravacao_tabelas.h"
#include "platform/bde/dataset.h"
#include "platform/bde/field.h"
#include "platform/bde/session.h"
#include "platform/bde/table.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/tests/child_process.h"

namespace {

// Builds the table from the dictionary in `pasta` and opens it.
void AbreDoDicionario(bde::TTable& tb, const std::string& pasta, const std::string& estrutura) {
  // The folder must exist before the table is built in it.
  rtl::ForceDirectories(pasta);
  core_test::CriaDoDicionario(estrutura, pasta, "", false);
  tb.TableName = pasta + "/" + estrutura + ".db";
  tb.Open();
}

TEST(FlagTransferencia, ByTablesModeAndPrinter) {
  struct {
    bool locais;
    int modo;
    bool ecf;
    int esperado;
  } casos[] = {{false, 2, true, 1}, {false, 3, false, 1}, {true, 2, true, 3},
               {true, 2, false, 2}, {true, 3, true, 2},   {true, 1, true, 2}};
  // Without local tables the flag is 1 whatever the mode; with them it is 3 only for mode 2 with a
  // fiscal printer, and 2 otherwise.
  for (const auto& c : casos)
    EXPECT_EQ(recording::FlagTransferencia(c.locais, c.modo, c.ecf), c.esperado)
        << c.locais << " " << c.modo << " " << c.ecf;
}

// A setting is the n-th character of the company's row, not its n-th byte.
TEST(DadosEmpresa, FlagIsTheCharacterAtItsPosition) {
  struct {
    const char* cfg;
    int n;
    bool esperado;
  } casos[] = {{"NNS", 3, true},       {"NNS", 2, false}, {"NS", 3, false},       {"", 1, false},
               {"SN", 0, true},        {"SN", -4, true},  {"\u00e9SN", 3, false}, {"\u00f1S", 2, true},
               {"NN\u00e9S", 4, true}, {"NNs", 3, false}};
  // Positions count characters from 1 and only an upper-case S reads true. In "éSN" the é takes
  // two bytes in UTF-8, so byte 3 is S but character 3 is N. Positions 0 and -4 read the first
  // character, and an empty row or a position past the end gives false.
  for (const auto& c : casos) {
    recording::DadosEmpresa d;
    d.cfg_emp = c.cfg;
    EXPECT_EQ(d.Flag(c.n), c.esperado) << c.cfg << " " << c.n;
    EXPECT_EQ(d.Flag(c.n), d.Caractere(c.n) == "S") << c.cfg << " " << c.n;
  }
}

class Cabecalho : public ::testing::Test {
 protected:
  // Every sale field gets a distinct value so each header column can be matched to where it came
  // from.
  void SetUp() override {
    AbreDoDicionario(tb, inst.pdv() + "Tabelas/001", "TbVenPDV");
    w.Venda.Pedido = 10;
    w.Venda.Documento = 4321;
    w.Venda.Cliente = 7;
    w.Venda.Condicao = 3;
    w.Venda.Vendedor = 5;
    w.Venda.Transportadora = 2;
    w.Venda.Desconto = 1.5;
    w.Venda.Total = 98.5;
    w.Venda.Troco = rtl::Currency::FromDouble(1.5);
    w.Venda.ItensCancelados = 12.25;
    w.Venda.Cfop = "5.102";
    w.Venda.Serie = "1";
    w.Venda.SubSerie = "01";
    w.Ecf.NumeroImpressora = 3;
    w.Ecf.NumeroSerie = "BE0123456789";
  }
  std::string S(const char* campo) { return tb.FieldByName(campo)->AsString(); }
  int64_t I(const char* campo) { return tb.FieldByName(campo)->AsInteger(); }
  double F(const char* campo) { return tb.FieldByName(campo)->AsFloat(); }

  core_test::InstalacaoTabelas inst;
  bde::TTable tb;
  core::TWinPdv w;
  const rtl::TDateTime agora = rtl::EncodeDate(2025, 3, 10) + rtl::EncodeTime(14, 30, 5, 0);
};

TEST_F(Cabecalho, RowCarriesTheSale) {
  struct {
    const char* status;
    int ecfEmUso;
    int64_t nnf, cpf;
  } casos[] = {{"L", 0, 0, 0}, {"C", 0, 4321, 0}, {"L", 1, 0, 4321}, {"C", 1, 4321, 4321}};
  int pedido = 10;
  w.Terminal = "004";
  // In these cases the document number goes to NNF_MSA on a C header and to CPF_MSA when the
  // printer is in use, and terminal 004 lands in NRM_MSA as 4 only when there is a coupon.
  for (const auto& c : casos) {
    SCOPED_TRACE(std::string(c.status) + " printer " + std::to_string(c.ecfEmUso));
    w.Venda.Pedido = pedido;
    w.Ecf.EmUso = c.ecfEmUso;
    ASSERT_TRUE(recording::GravaCabecalhoVenda(tb, w, {c.status, agora, 17, 2}, [] { return -1; }));
    ASSERT_TRUE(tb.Locate("PED_MSA", bde::Variant(int64_t{pedido})));
    EXPECT_EQ(I("NNF_MSA"), c.nnf);
    EXPECT_EQ(I("CPF_MSA"), c.cpf);
    EXPECT_EQ(S("STA_MSA"), c.status);
    EXPECT_EQ(S("FFT_MSA"), "N");
    EXPECT_EQ(S("NAT_MSA"), "5.102");
    EXPECT_EQ(S("ENF_MSA"), "65");
    EXPECT_EQ(S("MOD_MSA"), "65");
    EXPECT_EQ(S("SNF_MSA"), "1");
    EXPECT_EQ(S("SSN_MSA"), "01");
    // The dates keep only the day; the times keep the whole moment and are compared to within 1e-8
    // of a day, under a millisecond.
    EXPECT_EQ(tb.FieldByName("DAT_MSA")->AsDateTime(), rtl::EncodeDate(2025, 3, 10));
    EXPECT_EQ(tb.FieldByName("DEN_MSA")->AsDateTime(), rtl::EncodeDate(2025, 3, 10));
    EXPECT_NEAR(tb.FieldByName("HOR_MSA")->AsDateTime(), agora, 1e-8);
    EXPECT_NEAR(tb.FieldByName("HSA_MSA")->AsDateTime(), agora, 1e-8);
    EXPECT_EQ(I("CLI_MSA"), 7);
    EXPECT_EQ(I("CON_MSA"), 3);
    EXPECT_EQ(I("VEN_MSA"), 5);
    EXPECT_EQ(I("TRA_MSA"), 2);
    EXPECT_DOUBLE_EQ(F("DES_MSA"), 1.5);
    EXPECT_DOUBLE_EQ(F("TOT_MSA"), 98.5);
    EXPECT_DOUBLE_EQ(F("TRC_MSA"), 1.5);
    EXPECT_DOUBLE_EQ(F("VCC_MSA"), 12.25);
    EXPECT_EQ(I("NEQ_MSA"), 3);
    EXPECT_EQ(S("NSF_MSA"), "BE0123456789");
    // A fiscal coupon's header names its station for good.
    EXPECT_EQ(I("NRM_MSA"), c.cpf ? 4 : 0);
    EXPECT_EQ(I("NOP_MSA"), 17);
    EXPECT_EQ(I("FLG_MSA"), 2);
    ++pedido;
  }
}

TEST_F(Cabecalho, TakenNumberIsReplacedAndTheSaleKeepsTheNewOne) {
  ASSERT_TRUE(recording::GravaCabecalhoVenda(tb, w, {"L", agora, 1, 1}, [] { return -1; }));
  std::vector<int> dados{10, 11};  // the allocator gives 10 again, then 11
  size_t i = 0;
  w.Venda.Pedido = 10;
  // Order 10 is already written, so the allocator is asked: it answers 10, still taken, then 11,
  // which is written and given to the sale; an i of 2 counts the two asks.
  ASSERT_TRUE(recording::GravaCabecalhoVenda(tb, w, {"L", agora, 1, 1}, [&] { return dados[i++]; }));
  EXPECT_EQ(w.Venda.Pedido, 11);
  EXPECT_EQ(i, 2u);
  EXPECT_EQ(tb.RecordCount(), 2);
}

TEST_F(Cabecalho, NoFreeNumberWritesNothing) {
  ASSERT_TRUE(recording::GravaCabecalhoVenda(tb, w, {"L", agora, 1, 1}, [] { return -1; }));
  // With the number taken and the allocator answering -1, the write is refused: no row is added,
  // the sale keeps order 10 and no insert is left pending.
  EXPECT_FALSE(recording::GravaCabecalhoVenda(tb, w, {"L", agora, 1, 1}, [] { return -1; }));
  EXPECT_EQ(tb.RecordCount(), 1);
  EXPECT_EQ(w.Venda.Pedido, 10);
  EXPECT_EQ(tb.State(), bde::TDataSetState::dsBrowse);
}

class NumeroPedido : public ::testing::Test {
 protected:
  void SetUp() override {
    AbreDoDicionario(tb, inst.pdv() + "Tabelas", "TbEmp");
    // Two companies with counters 41 and 900, so a draw for one must leave the other alone.
    for (auto [cod, pen] : {std::pair{1, 41}, std::pair{2, 900}}) {
      tb.Append();
      tb.FieldByName("COD_EMP")->SetAsInteger(cod);
      tb.FieldByName("PEN_EMP")->SetAsInteger(pen);
      tb.Post();
    }
  }
  int64_t Pen(int empresa) {
    EXPECT_TRUE(tb.Locate("COD_EMP", bde::Variant(int64_t{empresa})));
    return tb.FieldByName("PEN_EMP")->AsInteger();
  }

  core_test::InstalacaoTabelas inst;
  bde::TTable tb;
};

TEST_F(NumeroPedido, CompanyCounterAdvancesInsideTheTransaction) {
  bde::Session().StartTransaction();
  // Each draw is the company's PEN_EMP plus one, written back: 41 gives 42, then 43, which is
  // stored at the commit.
  EXPECT_EQ(recording::ProximoNumeroPedido(tb, 1), 42);
  EXPECT_EQ(recording::ProximoNumeroPedido(tb, 1), 43);
  bde::Session().Commit();
  EXPECT_EQ(Pen(1), 43);
  EXPECT_EQ(Pen(2), 900);  // the counter of its own company, not the table's highest

  // A recording that fails gives its number back with the rest of the rows.
  bde::Session().StartTransaction();
  EXPECT_EQ(recording::ProximoNumeroPedido(tb, 2), 901);
  // The rollback undoes the counter's write, so after the refresh PEN_EMP of company 2 reads 900
  // again.
  bde::Session().Rollback();
  tb.Refresh();
  EXPECT_EQ(Pen(2), 900);
}

TEST_F(NumeroPedido, MissingCompanyGivesMinusOneAndFreesTheLock) {
  std::string erro;
  // Company 3 has no row, so the draw answers -1 and names the code in its error.
  EXPECT_EQ(recording::ProximoNumeroPedido(tb, 3, &erro), -1);
  EXPECT_NE(erro.find("3"), std::string::npos);
  EXPECT_EQ(tb.State(), bde::TDataSetState::dsBrowse);
  // Outside a transaction the lock went with the failed allocation.
  bde::TTable outra;
  // A second cursor on the same file then draws 42 for company 1, outside any transaction.
  outra.TableName = tb.TableName;
  outra.Open();
  EXPECT_EQ(recording::ProximoNumeroPedido(outra, 1), 42);
}

// Two processes draw order numbers at once, each in its own transactions:
// every number is drawn once and the counter ends at the number of draws.
TEST_F(NumeroPedido, TwoProcessesNeverDrawTheSameNumber) {
  // The parent closes its own table; each process opens the file through a session of its own.
  tb.Close();
  const std::string tabela = tb.TableName;
  const std::string pasta = inst.dir.path() + "/";
  auto trabalho = [&](const std::string& nome) {
    return [=] {
      rtl::ForceDirectories(pasta + nome);
      bde::TSession sessao;
      sessao.SetPrivateDir(pasta + nome);
      sessao.Open();
      bde::TTable t(&sessao);
      t.TableName = tabela;
      t.Open();
      std::ofstream saida(pasta + nome + ".txt");
      for (int i = 0; i < 60; ++i) {
        // Each draw is committed before its number is written to the process's file, so only
        // committed numbers are counted.
        sessao.StartTransaction();
        std::string erro;
        const int n = recording::ProximoNumeroPedido(t, 1, &erro);
        if (n < 0) {
          std::fprintf(stderr, "%s: %s\n", nome.c_str(), erro.c_str());
          return false;
        }
        sessao.Commit();
        saida << n << "\n";
      }
      return true;
    };
  };
  const pid_t a = fork();
  if (a == 0) {
    bool ok = false;
    try {
      ok = trabalho("a")();
    } catch (...) {
    }
    // _exit ends the forked copy without running the parent's exit handlers; its status says
    // whether all 60 draws succeeded.
    _exit(ok ? 0 : 1);
  }
  const int rc = rtl_test::RunInChild(trabalho("b"));
  int status = 0;
  waitpid(a, &status, 0);
  EXPECT_EQ(rc, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);

  std::multiset<int> numeros;
  for (const char* nome : {"a.txt", "b.txt"}) {
    std::ifstream entrada(pasta + nome);
    for (int n; entrada >> n;) numeros.insert(n);
  }
  // 120 numbers, all distinct, and the counter at 41 + 120 = 161: no draw was lost or repeated.
  EXPECT_EQ(numeros.size(), 120u);
  EXPECT_EQ(std::set<int>(numeros.begin(), numeros.end()).size(), numeros.size());
  tb.Open();
  EXPECT_EQ(Pen(1), 41 + 120);
}

}  // namespace

#include "platform/ini/inifile.h"

namespace {

TEST_F(NumeroPedido, InvoiceSeriesFromTheModelFile) {
  const std::string arquivo = inst.dir.path() + "/NotaFiscal.ini";
  // No file gives series 1; a NUMERO_MODELO of 2 or 3 gives that series, while 0, 4 or a file
  // without the key gives 0.
  EXPECT_EQ(recording::SerieNotaFiscal(arquivo), 1);  // no file: series 1
  for (auto [valor, serie] :
       {std::pair{"2", 2}, std::pair{"3", 3}, std::pair{"0", 0}, std::pair{"4", 0}, std::pair{"", 0}}) {
    inst.dir.write("NotaFiscal.ini",
                   std::string("[PROPRIEDADES]\r\n") + (*valor ? "NUMERO_MODELO=" : "") + valor + "\r\n");
    EXPECT_EQ(recording::SerieNotaFiscal(arquivo), serie) << valor;
  }
}

// An invoice number goes back only while it is the last one taken: two
// failed printings in a row use one number, a later number taken by
// another station leaves a gap.
TEST_F(NumeroPedido, InvoiceNumberGivenBackOnlyWhileItIsTheLast) {
  auto nm2 = [&] {
    tb.Refresh();
    EXPECT_TRUE(tb.Locate("COD_EMP", bde::Variant(int64_t{1})));
    return tb.FieldByName("NM2_EMP")->AsInteger();
  };
  auto toma = [&] {
    bde::Session().StartTransaction();
    const int n = recording::ProximoNumeroNota(tb, 1, 2);
    bde::Session().Commit();
    return n;
  };
  auto devolve = [&](int n) {
    bde::Session().StartTransaction();
    std::string erro;
    const bool ok = recording::DevolveNumeroNota(tb, 1, 2, n, &erro);
    bde::Session().Commit();
    return ok;
  };
  // Company 1, model 2: the first number is 1, and given back while it is the last it is handed
  // out again. Once 2 is taken, 1 can no longer go back and NM2_EMP stays at 2; model 4 answers
  // -1.
  EXPECT_EQ(toma(), 1);
  EXPECT_TRUE(devolve(1));
  EXPECT_EQ(toma(), 1);  // the same number again
  EXPECT_EQ(toma(), 2);  // another station's
  EXPECT_FALSE(devolve(1));
  EXPECT_EQ(nm2(), 2);
  EXPECT_EQ(recording::ProximoNumeroNota(tb, 1, 4), -1);
}

}  // namespace
