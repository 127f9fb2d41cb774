// Cash-register rows and cash-book rows by case.
#include "pdv/sale/recording/caixa.h"

#include <gtest/gtest.h>

#include <functional>

#include "interfaces/tavro.h"
#include "pdv/core/sessao.h"
#include "pdv/core/tests/dialogos_semaforo.h"
#include "pdv/core/tests/tabelas_fixture.h"
#include "platform/bde/field.h"
#include "platform/bde/table.h"
#include "platform/paradox/tests/crashtest.h"
#include "platform/rtl/files.h"
#include "platform/rtl/paths.h"
#include "platform/vcl/testing/scripted_dialogs.h"

namespace {

using rtl::Currency;
using vcl::testing::ScriptedDialogs;

class Caixa : public ::testing::Test {
 protected:
  void SetUp() override {
    tavro::SetSaltFolder(inst.dados() + "Tabelas");
    const std::string pdv = inst.pdv() + "Tabelas/001";
    rtl::ForceDirectories(pdv);
    for (const char* e : {"TbCxp", "TbLcp"}) core_test::CriaDoDicionario(e, pdv, "", false);
    if (!rtl::FileExists(inst.dados() + "Tabelas/TbOpr.db"))
      core_test::CriaDoDicionario("TbOpr", inst.dados() + "Tabelas", "", false);
    Abre(opr, inst.dados() + "Tabelas", "TbOpr");
    Abre(cxp, pdv, "TbCxp");
    Abre(lcp, pdv, "TbLcp");
    opr.Append();
    opr.FieldByName("COD_OPR")->SetAsInteger(4);
    opr.FieldByName("NOM_OPR")->SetAsString("MARIA");
    opr.FieldByName("SEN_OPR")->SetAsString(tavro::Converte("segredo", 8));
    opr.Post();
    t = {&opr, &cxp, &lcp};
    w.NumeroCaixa = 12;
    w.Ecf.NumeroSerie = "BE0001";
    w.Venda.Cliente = 7;
    w.Venda.Condicao = 3;
    w.Venda.Pedido = 501;
    w.Venda.Documento = 88;
    w.Venda.Historico = 2;
    w.Cheques = std::make_unique<core::TListaPagamentos<core::TCheque>>();
    w.Cartoes = std::make_unique<core::TListaPagamentos<core::TCartao>>();
  }
  static void Abre(bde::TTable& tb, const std::string& pasta, const char* nome) {
    tb.DatabaseName = pasta;
    tb.TableName = nome;
    tb.Open();
  }
  std::vector<std::string> Linhas(bde::TTable& tb) {
    tb.Refresh();
    std::vector<std::string> r;
    for (tb.First(); !tb.Eof(); tb.Next()) {
      std::string s;
      for (int i = 0; i < tb.FieldCount(); ++i)
        if (!tb.Fields(i)->IsNull()) s += tb.Fields(i)->AsString() + "|";
      r.push_back(s);
    }
    return r;
  }

  core_test::InstalacaoTabelas inst;
  bde::TTable opr, cxp, lcp;
  recording::TabelasCaixa t;
  core::TWinPdv w;
};

TEST_F(Caixa, RegisterRowsNumberedFromOneWithTheOperatorAndThePrintersValues) {
  // DadosCaixa starts with 4, the operator code of the row made in SetUp, and that 4 appears after
  // the kind letter in both expected rows; the cupom and total left out come out as 0.
  recording::DadosCaixa dados{4, rtl::EncodeDate(2025, 3, 10), rtl::EncodeTime(23, 59, 0, 0)};
  int periodo = 0;
  ScriptedDialogs dlg;
  // periodo is passed by reference and advanced by each write: 0 becomes 1 here and 2 after the
  // "F" row, and each row's first column carries that number.
  ASSERT_TRUE(recording::GravaCaixa(t, w, dados, "A", periodo));
  EXPECT_EQ(periodo, 1);
  dados.cupom = 321;
  dados.totalGeral = 15432.5;
  ASSERT_TRUE(recording::GravaCaixa(t, w, dados, "F", periodo));
  EXPECT_EQ(periodo, 2);
  // Linhas shows dates as dd/mm/yy and the total 15432.5 with a comma, as "15432,5".
  EXPECT_EQ(Linhas(cxp), (std::vector<std::string>{"1|10/03/25|23:59:00|BE0001|0|0|A|4|N|",
                                                   "2|10/03/25|23:59:00|BE0001|321|15432,5|F|4|N|"}));
}

// Each case empties TbLcp, sets only cash, change and agreement, and records; the cheque and card
// lists stay empty from SetUp.
TEST_F(Caixa, SaleRowsPerKindOfPayment) {
  struct Caso {
    const char* nome;
    double dinheiro, troco, convenio;
    std::vector<std::string> linhas;  // ORD|FPG|VLR|BCO|TIP|CLI|CPG|NOP|PED|NCC|[VCT|]NNF|CHI|D_C
  } casos[] = {
      {"cash less the change", 50, 20, 0, {"1|1|30|0|9|7|3|12|501|0|88|2|C|"}},
      {"all change", 20, 20, 0, {}},
      {"nothing received", 0, 0, 0, {}},
      {"agreement", 0, 0, 15, {"1|3|15|0|9|7|3|12|501|0|88|2|C|"}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    // EmptyTable runs on an exclusive open; the table is then reopened shared on the same object,
    // so the pointer held in t still reaches it.
    lcp.Close();
    lcp.Exclusive = true;
    lcp.Open();
    lcp.EmptyTable();
    lcp.Close();
    lcp.Exclusive = false;
    lcp.Open();
    // Cash 50 less change 20 gives one row of 30 with FPG 1; 20 less 20 or nothing received gives
    // no row; agreement 15 gives FPG 3.
    w.Venda.RecebidoDinheiro = rtl::Currency::FromDouble(c.dinheiro);
    w.Venda.Troco = rtl::Currency::FromDouble(c.troco);
    w.Venda.RecebidoConvenio = rtl::Currency::FromDouble(c.convenio);
    ScriptedDialogs dlg;
    EXPECT_TRUE(recording::GravaMovimentoCaixa(t, w));
    EXPECT_EQ(Linhas(lcp), c.linhas);
  }
}

// One cheque of 40 and two cards of 25 (received 40 and 50) give three rows: FPG 2 for the cheque
// with bank 237, number 123456 and its due date, and FPG 4 for each card.
TEST_F(Caixa, ChequeAndCardRowsKeepOnlyTheCardsLastDigits) {
  auto cheque = core::CriaCheque();
  cheque->Valor = Currency::FromInt(40);
  cheque->Banco = 237;
  cheque->Numero = 123456;
  cheque->Vencimento = rtl::EncodeDate(2025, 4, 10);
  w.Cheques->push_back(std::move(cheque));
  // The card number "4111111111111111" is kept in NCC as 1111, its last four digits, and the text
  // "sem número" as 0; on card rows CHI holds the card code 12, not the history 2.
  for (const char* numero : {"4111111111111111", "sem número"}) {
    auto cartao = core::CriaCartao();
    cartao->Valor = Currency::FromInt(25);
    cartao->CodigoCartao = "12";
    cartao->NumeroCartao = numero;
    cartao->Validade = rtl::EncodeDate(2027, 12, 1);
    w.Cartoes->push_back(std::move(cartao));
  }
  w.Venda.RecebidoCheque = rtl::Currency::FromDouble(40);
  w.Venda.RecebidoCartao = rtl::Currency::FromDouble(50);
  ScriptedDialogs dlg;
  ASSERT_TRUE(recording::GravaMovimentoCaixa(t, w));
  EXPECT_EQ(Linhas(lcp), (std::vector<std::string>{"1|2|40|237|9|7|3|12|501|123456|10/04/25|88|2|C|",
                                                   "2|4|25|0|9|7|3|12|501|1111|01/12/27|88|12|C|",
                                                   "3|4|25|0|9|7|3|12|501|0|01/12/27|88|12|C|"}));
}

// Sangria, suprimento and pagamentos give TIP 5, 6 and 8; NOP is the register number 3; the empty
// history leaves that column null, so Linhas skips it in the second row.
TEST_F(Caixa, LooseRowsOfSupplyWithdrawalAndPayment) {
  w.NumeroCaixa = 3;
  ScriptedDialogs dlg;
  ASSERT_TRUE(recording::GravaLancamentoAvulso(t, w, recording::kSangria, "TROCO DO DIA", "D", Currency::FromInt(50)));
  ASSERT_TRUE(recording::GravaLancamentoAvulso(t, w, recording::kSuprimento, "", "C", Currency::FromInt(100)));
  // FromScaled(123450) is shown as 12,345, four decimal places on the scaled integer.
  ASSERT_TRUE(recording::GravaLancamentoAvulso(t, w, recording::kPagamentos, "LUZ", "D", Currency::FromScaled(123450)));
  EXPECT_EQ(Linhas(lcp),
            (std::vector<std::string>{"1|1|50|0|5|0|0|3|0|0|0|0|TROCO DO DIA|D|", "2|1|100|0|6|0|0|3|0|0|0|0|C|",
                                      "3|1|12,345|0|8|0|0|3|0|0|0|0|LUZ|D|"}));
}

// A loose row taken back goes only while its number still holds it: the
// number given again to the next row leaves that row alone.
TEST_F(Caixa, ALooseRowIsTakenBackOnlyAsItWasWritten) {
  w.NumeroCaixa = 3;
  ScriptedDialogs dlg;
  // numero starts at 0 and is filled through the pointer on the next write, so the delete below
  // knows which row to take.
  recording::LancamentoAvulso sangria{0, recording::kSangria, "TROCO", "D", Currency::FromInt(50), 3};
  ASSERT_TRUE(recording::GravaLancamentoAvulso(t, w, sangria.tipo, sangria.historico, sangria.dc, sangria.valor,
                                               &sangria.numero));
  ASSERT_TRUE(recording::ApagaLancamentoAvulso(t, sangria));
  EXPECT_TRUE(Linhas(lcp).empty());
  int64_t outro = 0;
  ASSERT_TRUE(recording::GravaLancamentoAvulso(t, w, sangria.tipo, "TROCO", "D", Currency::FromInt(60), &outro));
  // The new row of 60 gets the number the deleted row had, so the second delete, still holding the
  // first row's values, must leave it in place.
  ASSERT_EQ(outro, sangria.numero);
  ASSERT_TRUE(recording::ApagaLancamentoAvulso(t, sangria));
  EXPECT_EQ(Linhas(lcp), std::vector<std::string>{"1|1|60|0|5|0|0|3|0|0|0|0|TROCO|D|"});
}

// A write that fails is told after its semaphore is let go: another station
// never waits on the operator's answer.
TEST_F(Caixa, AFailedWriteIsToldWithItsSemaphoreFree) {
  // The locking flag, company, data folder and logged operator are globals; the flag is turned
  // back off at the end so later tests run without locking.
  core::TravamentoAtivo = true;
  core::EmpresaAtual = 1;
  core::DiretorioDados = inst.dados();
  rtl::ForceDirectories(inst.dados() + "Tabelas/001");
  core::OperadorLogado.Codigo = 4;
  w.Venda.RecebidoDinheiro = rtl::Currency::FromDouble(30);
  recording::LancamentoAvulso sangria{0, recording::kSangria, "TROCO", "D", Currency::FromInt(50), 12};
  {
    ScriptedDialogs dlg;
    // One loose row is written first, with plain dialogs, so the "taken back" case has a row to
    // try to delete.
    ASSERT_TRUE(recording::GravaLancamentoAvulso(t, w, sangria.tipo, sangria.historico, sangria.dc, sangria.valor,
                                                 &sangria.numero));
  }
  struct Caso {
    const char* nome;
    const char* semaforo;
    std::function<bool()> grava;
  } casos[] = {
      {"register row", "TBCXP",
       [&] {
         int periodo = 0;
         return recording::GravaCaixa(t, w, {4, rtl::EncodeDate(2025, 3, 10), 0}, "A", periodo);
       }},
      {"sale rows", "TBLCP", [&] { return recording::GravaMovimentoCaixa(t, w); }},
      {"loose row", "TBLCP",
       [&] { return recording::GravaLancamentoAvulso(t, w, recording::kSuprimento, "", "C", Currency::FromInt(9)); }},
      {"loose row taken back", "TBLCP", [&] { return recording::ApagaLancamentoAvulso(t, sangria); }},
  };
  // For each case the tables are read before the write, the dialog double is given the semaphore
  // of the table that case writes (TBCXP or TBLCP), and the first write is made to fail.
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    const std::vector<std::string> antesCxp = Linhas(cxp), antesLcp = Linhas(lcp);
    core_test::DialogosComSemaforo dlg(c.semaforo);
    paradox::crashtest::failAtOwnWrite(1);
    EXPECT_FALSE(c.grava());
    // The failure is switched off again before the checks, so the reads here and the next case are
    // not hit by it.
    paradox::crashtest::failAtOwnWrite(0);
    // Exactly one message is expected, and both tables must match their earlier rows.
    EXPECT_EQ(dlg.vistos, std::vector<std::string>{"Não foi possível gravar registro! 0"});
    EXPECT_EQ(Linhas(cxp), antesCxp) << "nothing written";
    EXPECT_EQ(Linhas(lcp), antesLcp);
  }
  core::TravamentoAtivo = false;
}

}  // namespace
