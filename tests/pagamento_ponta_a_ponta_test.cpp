// A sale on "ENTRADA + 30/60" closed on the sale screen of a demo
// installation: the entry paid in the payment dialog with cash, PIX, a cheque
// and a card, the document printed by a test double, the transfer run.
// The entry is paid whole: an entry paid in part leaves the rest owed.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "pdv/core/Uniapr.h"
#include "pdv/core/inicio.h"
#include "pdv/core/tests/fixture.h"
#include "pdv/core/winpdv.h"
#include "pdv/sale/recording/ganchos_gravacao.h"
#include "pdv/sale/recording/impressao_documento.h"
#include "pdv/sale/screen/Unipri.h"
#include "pdv/sale/screen/formato.h"
#include "pdv/sale/screen/sale_entry.h"
#include "pdv/sale/tests/pagamento_teste.h"
#include "platform/bde/field.h"
#include "platform/bde/table.h"
#include "platform/ini/inifile.h"
#include "platform/paradox/storage/env.h"
#include "platform/paradox/tests/crashtest.h"
#include "platform/vcl/testing/scripted_dialogs.h"
#include "tests/roda_programa.h"
#include "tools/voz-demo/installer.h"

namespace {

using venda_test::Digita;
using venda_test::Enter;

using vcl::ModalResult;
using vcl::testing::ScriptedDialogs;

using venda_test::ImpressaoFeita;

using venda_test::LinhasTabela;

double Credito(const std::string& pasta) {
  bde::TTable t;
  t.DatabaseName = pasta;
  t.TableName = "TbCli";
  t.Open();
  t.Locate("COD_CLI", bde::Variant(int64_t{4}));
  return t.FieldByName("LCU_CLI")->AsFloat();
}

TEST(PagamentoPontaAPonta, EntryPaidWithFourMeansReachesTheBackOfficeOnce) {
  const paradox::crashtest::SkipSyncScope skipSync;  // content is checked, not durability
  core_test::Instalacao inst;
  const demo::Resumo resumo = venda_test::InstalaDemo(inst);
  ASSERT_TRUE(resumo.falhas.empty());
  const std::string empresa = resumo.local + "Tabelas/001";
  const std::string pdv = resumo.pathPdv + "Tabelas/001";
  const double creditoAntes = Credito(empresa);

  double total = 0;
  std::vector<double> parcelas;
  ImpressaoFeita impressao;
  venda_test::RodaPrograma("ADMIN", "1234", [&](venda::TForPri& t) {
    venda::TForPri* tela = &t;
    Digita(tela->Ed_Vend, "1");
    Digita(tela->Ed_Cond, "7");
    Digita(tela->Ed_Cli, "4");
    for (const char* cdb : {"7890011000013", "7890559000025"}) {
      venda_test::VendeItem(*tela, cdb, "2");
    }
    Digita(tela->Ed_Codigo, "");
    total = core::TextoParaValor(tela->Ed_Total->text().toStdString()).ToDouble();
    recording::GanchosGravacao.Impressao = &impressao;
    ScriptedDialogs dlg;
    dlg.expect("Confirma fechar a venda?", ModalResult::Yes);
    dlg.expect("Pronto para imprimir a Nota Fiscal?", ModalResult::Yes);
    venda_test::NoPagamento pagamento([&](venda::TForPagto& p) {
      for (const auto& parcela : *core::WinPdv->Parcelas) parcelas.push_back(parcela->Valor.ToDouble());
      auto abre = [&](int coluna) {
        p.sgParcelas->setCurrentCell(0, coluna);
        Enter(p.sgParcelas);
      };
      auto valor = [&](QLineEdit* e, const char* t) {
        e->setText(QString::fromUtf8(t));
        Enter(e);
      };
      abre(venda::TForPagto::cDinheiro);
      valor(p.edValorRecDinh, venda::FormataValor(parcelas[0] - 20).c_str());
      Enter(p.btOk);
      abre(venda::TForPagto::cPIX);
      valor(p.edValorRecPIX, "5,00");
      Enter(p.btOk);
      abre(venda::TForPagto::cCheque);
      valor(p.edValorRecCheque, "10,00");
      valor(p.edBanco, "1");
      p.edNumeroChq->setText("850123");
      valor(p.edVencChq, "10/01/2031");
      Enter(p.btOk);
      abre(venda::TForPagto::cCartao);
      valor(p.edValorRecCCredito, "5,00");
      p.Ed_CodAutorizacao->setText("A1B2");
      Enter(p.btOk);
      Enter(p.btOk);  // the grid: the plan against the sale
    });
    Enter(tela->Ed_Recebido);
    EXPECT_EQ(pagamento.vezes, 1);
    EXPECT_EQ(core::WinPdv->Venda.Aberta, 0);
    recording::GanchosGravacao.Impressao = nullptr;
  });

  ASSERT_EQ(parcelas.size(), 3u);
  // In the back office: the four amounts paid at the sale as pairs (PIX
  // apart from cash), the two installments to receive, one cheque; the
  // customer's credit charged once by the two installments; no cash-book row.
  EXPECT_EQ(LinhasTabela(empresa, "TbLanRec", {"VAL_LAN", "D_C_LAN", "BAI_LAN"}).size(), 10u);
  {
    bde::TTable t;
    t.DatabaseName = empresa;
    t.TableName = "TbLanRec";
    t.Open();
    double aReceber = 0;
    std::vector<std::pair<double, std::string>> pagos;
    for (t.First(); !t.Eof(); t.Next()) {
      const double v = t.FieldByName("VAL_LAN")->AsFloat();
      if (t.FieldByName("BAI_LAN")->AsString() == "N")
        aReceber += v;
      else
        pagos.emplace_back(std::round(v * 100) / 100, t.FieldByName("D_C_LAN")->AsString());
    }
    std::sort(pagos.begin(), pagos.end());
    const double avista = std::round((parcelas[0] - 20) * 100) / 100;
    std::vector<std::pair<double, std::string>> esperados = {{5, "C"},  {5, "D"},  {5, "C"},      {5, "D"},
                                                             {10, "C"}, {10, "D"}, {avista, "C"}, {avista, "D"}};
    std::sort(esperados.begin(), esperados.end());
    EXPECT_EQ(pagos, esperados);
    EXPECT_NEAR(aReceber, parcelas[1] + parcelas[2], 0.005);
  }
  EXPECT_EQ(LinhasTabela(empresa, "TbChqRec", {"NUM_CHQ", "VAL_CHQ", "BAN_CHQ"}),
            std::vector<std::string>{"850123;10;1"});
  EXPECT_NEAR(Credito(empresa), creditoAntes + parcelas[1] + parcelas[2], 0.005);
  EXPECT_TRUE(LinhasTabela(pdv, "TbLcp", {"VLR_LCP"}).empty());
  EXPECT_TRUE(LinhasTabela(pdv, "TbLanRecPDV", {"VAL_LAN"}).empty());
  EXPECT_GT(total, 0);
}

// Condition 3 (30/60/90) with 10,00 typed as received on the sale screen:
// the dialog's first row opens with it; OK records the first installment
// paid in part. After the transfer the back office holds the 10,00 paid and
// the rest owed, once, and the customer's credit charged with what is owed.
TEST(PagamentoPontaAPonta, PartOfTheFirstInstallmentPaidInCashIsOwedOnlyOnce) {
  const paradox::crashtest::SkipSyncScope skipSync;  // content is checked, not durability
  core_test::Instalacao inst;
  const demo::Resumo resumo = venda_test::InstalaDemo(inst);
  ASSERT_TRUE(resumo.falhas.empty());
  const std::string empresa = resumo.local + "Tabelas/001";
  const std::string pdv = resumo.pathPdv + "Tabelas/001";
  const double creditoAntes = Credito(empresa);

  double total = 0;
  std::string naGrade;
  ImpressaoFeita impressao;
  venda_test::RodaPrograma("ADMIN", "1234", [&](venda::TForPri& t) {
    venda::TForPri* tela = &t;
    Digita(tela->Ed_Vend, "1");
    Digita(tela->Ed_Cond, "3");
    Digita(tela->Ed_Cli, "4");
    venda_test::VendeItem(*tela, "7890011000013", "2");
    Digita(tela->Ed_Codigo, "");
    total = core::TextoParaValor(tela->Ed_Total->text().toStdString()).ToDouble();
    recording::GanchosGravacao.Impressao = &impressao;
    ScriptedDialogs dlg;
    dlg.expect("Confirma fechar a venda?", ModalResult::Yes);
    dlg.expect("Pronto para imprimir a Nota Fiscal?", ModalResult::Yes);
    venda_test::NoPagamento pagamento([&](venda::TForPagto& p) {
      naGrade = p.sgParcelas->item(0, venda::TForPagto::cDinheiro)->text().toStdString();
      Enter(p.btOk);
    });
    Digita(tela->Ed_Recebido, "10,00");
    EXPECT_EQ(pagamento.vezes, 1);
    EXPECT_EQ(core::WinPdv->Venda.Aberta, 0);
    EXPECT_EQ(dlg.texts().size(), 2u);
    recording::GanchosGravacao.Impressao = nullptr;
  });

  ASSERT_GT(total, 10);
  EXPECT_EQ(naGrade, "10,00");
  // Paid: one pair of 10,00. Owed: the three installments less the 10,00.
  std::vector<std::string> pagos;
  double aReceber = 0;
  int devidas = 0;
  {
    bde::TTable t;
    t.DatabaseName = empresa;
    t.TableName = "TbLanRec";
    t.Open();
    for (t.First(); !t.Eof(); t.Next()) {
      if (t.FieldByName("BAI_LAN")->AsString() == "S") {
        pagos.push_back(t.FieldByName("VAL_LAN")->AsString() + ";" + t.FieldByName("D_C_LAN")->AsString());
      } else {
        aReceber += t.FieldByName("VAL_LAN")->AsFloat();
        ++devidas;
      }
    }
  }
  std::sort(pagos.begin(), pagos.end());
  EXPECT_EQ(pagos, (std::vector<std::string>{"10;C", "10;D"}));
  EXPECT_EQ(devidas, 3);
  EXPECT_NEAR(aReceber, total - 10, 0.005);
  EXPECT_NEAR(Credito(empresa), creditoAntes + total - 10, 0.005);
  EXPECT_TRUE(LinhasTabela(pdv, "TbLanRecPDV", {"VAL_LAN"}).empty());
}

}  // namespace
