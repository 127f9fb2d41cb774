// A sale and an order closed on the sale screen of a demo installation, then
// what the back office holds after the transfer the closing ran: a "venda" on 30/60/90 days
// (document printing by a test double) and a "pedido" with the amount
// received and the change.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "pdv/core/Uniapr.h"
#include "pdv/core/ganchos.h"
#include "pdv/core/inicio.h"
#include "pdv/core/tests/entra_no_login.h"
#include "pdv/core/tests/fixture.h"
#include "pdv/core/winpdv.h"
#include "pdv/sale/recording/ganchos_gravacao.h"
#include "pdv/sale/recording/impressao_documento.h"
#include "pdv/sale/recording/transferencia.h"
#include "pdv/sale/screen/Unipri.h"
#include "pdv/sale/screen/sale_entry.h"
#include "pdv/sale/tests/pagamento_teste.h"
#include "platform/bde/field.h"
#include "platform/bde/table.h"
#include "platform/ini/inifile.h"
#include "platform/paradox/storage/env.h"
#include "platform/paradox/tests/crashtest.h"
#include "platform/rtl/datetime.h"
#include "platform/vcl/testing/scripted_dialogs.h"
#include "tests/roda_programa.h"
#include "tools/voz-demo/installer.h"

namespace {

using venda_test::Digita;

using vcl::ModalResult;
using vcl::testing::ScriptedDialogs;

using venda_test::ImpressaoFeita;

// Rows of a table as "FIELD=value" texts of the fields asked.
std::vector<std::string> Linhas(const std::string& pasta, const char* tabela, std::vector<const char*> campos) {
  std::vector<std::string> r;
  venda_test::ParaCadaLinha(pasta, tabela, [&](bde::TTable& t) {
    std::string s;
    for (const char* c : campos) s += std::string(c) + "=" + t.FieldByName(c)->AsString() + ";";
    r.push_back(s);
  });
  return r;
}

struct Venda {
  const char* modo;  // VOZ.INI modo
  const char* condicao;
  const char* recebido;  // typed in the amount received; null: left as it is
};

class PontaAPontaRetaguarda : public ::testing::Test {
 protected:
  paradox::crashtest::SkipSyncScope skipSync_;  // content is checked, not durability
  void SetUp() override {
    resumo = venda_test::InstalaDemo(inst, {}, "");
    ASSERT_TRUE(resumo.falhas.empty());
    recording::GanchosGravacao.Impressao = &impressao;
  }
  std::string Empresa() const { return resumo.local + "Tabelas/001"; }

  // Logs in, rings up two demo items on seller 1, customer 4 and the
  // condition, closes the sale (answering `respostas`), and transfers.
  void Fecha(const Venda& v, const std::vector<std::string>& respostas) {
    {
      ini::TIniFile ini(resumo.ini);
      ini.WriteString("funcionamento", "modo", v.modo);
    }
    ScriptedDialogs dlg;
    for (const auto& r : respostas) dlg.expect(r, ModalResult::Yes);
    venda_test::RodaPrograma("ADMIN", "1234", [&](venda::TForPri& f) {
      venda::TForPri* tela = &f;
      Digita(tela->Ed_Vend, "1");
      Digita(tela->Ed_Cond, v.condicao);
      Digita(tela->Ed_Cli, "4");
      for (const char* cdb : {"7890011000013", "7890559000025"}) {
        venda_test::VendeItem(*tela, cdb, "2");
      }
      Digita(tela->Ed_Codigo, "");
      total = core::TextoParaValor(tela->Ed_Total->text().toStdString()).ToDouble();
      pedido = 0;
      if (v.recebido) {
        tela->Ed_Recebido->clear();
        QTest::keyClicks(tela->Ed_Recebido, QString::fromUtf8(v.recebido));
      }
      troco = tela->Ed_Troco->text().toStdString();
      venda_test::NoPagamento pagamento(venda_test::PressionaOk);
      QTest::keyClick(tela->Ed_Recebido, Qt::Key_Return);
      QCoreApplication::processEvents();
      pedido = core::WinPdv->Venda.Pedido;
      aberta = core::WinPdv->Venda.Aberta;
      // The closing transferred the sale; a second transfer finds nothing
      // left to move and doubles nothing.
      vendasAposFechar = static_cast<int>(Linhas(Empresa(), "TbVenda", {}).size());
      transferiu = recording::TransfereRetaguarda(*core::WinPdv);
    });
    EXPECT_EQ(dlg.texts(), respostas);
  }

  core_test::Instalacao inst;
  demo::Resumo resumo;
  core::TGuardaGanchos ganchos;
  recording::TGuardaGanchosGravacao ganchosGravacao;
  ImpressaoFeita impressao;
  double total = 0;
  std::string troco;
  int pedido = 0, aberta = -1, vendasAposFechar = -1;
  bool transferiu = false;
};

TEST_F(PontaAPontaRetaguarda, SaleOn306090DaysReachesTheBackOfficeOnce) {
  Fecha({"venda", "3", nullptr}, {"Confirma fechar a venda?", "Pronto para imprimir a Nota Fiscal?"});
  ASSERT_GT(pedido, 0);
  EXPECT_EQ(aberta, 0);
  EXPECT_EQ(vendasAposFechar, 1);
  EXPECT_TRUE(transferiu);
  EXPECT_EQ(impressao.vezes, 1);
  const std::string p = std::to_string(pedido);
  EXPECT_EQ(Linhas(Empresa(), "TbVenda", {"PED_MSA", "STA_MSA", "CLI_MSA", "CON_MSA", "VEN_MSA", "FLG_MSA"}),
            (std::vector<std::string>{"PED_MSA=" + p + ";STA_MSA=L;CLI_MSA=4;CON_MSA=3;VEN_MSA=1;FLG_MSA=0;"}));
  EXPECT_EQ(Linhas(Empresa(), "TbMsp", {"PED_MSP", "COD_MSP", "QTD_MSP"}),
            (std::vector<std::string>{"PED_MSP=" + p + ";COD_MSP=001.000100001;QTD_MSP=2;",
                                      "PED_MSP=" + p + ";COD_MSP=001.000100002;QTD_MSP=2;"}));
  // Three receivables, 30, 60 and 90 days from today, adding up to the total.
  bde::TTable lan;
  lan.DatabaseName = Empresa();
  lan.TableName = "TbLanRec";
  lan.Open();
  ASSERT_EQ(lan.RecordCount(), 3);
  const double hoje = std::floor(rtl::Now());
  double soma = 0;
  int i = 0;
  for (lan.First(); !lan.Eof(); lan.Next(), ++i) {
    EXPECT_EQ(lan.FieldByName("PED_LAN")->AsInteger(), pedido);
    EXPECT_EQ(lan.FieldByName("COR_LAN")->AsInteger(), pedido);
    EXPECT_EQ(lan.FieldByName("ORL_LAN")->AsString(), "CMP");
    EXPECT_EQ(lan.FieldByName("CCF_LAN")->AsInteger(), 4);
    EXPECT_EQ(lan.FieldByName("ASS_OPR")->AsInteger(), 0);
    EXPECT_DOUBLE_EQ(lan.FieldByName("VEN_LAN")->AsDateTime(), hoje + 30 * (i + 1));
    soma += lan.FieldByName("VAL_LAN")->AsFloat();
  }
  EXPECT_NEAR(soma, total, 0.005);
  // The credit was charged at the recording and not again by the transfer.
  bde::TTable cli;
  cli.DatabaseName = Empresa();
  cli.TableName = "TbCli";
  cli.Open();
  ASSERT_TRUE(cli.Locate("COD_CLI", bde::Variant(int64_t{4})));
  EXPECT_NEAR(cli.FieldByName("LCU_CLI")->AsFloat(), total, 0.005);
  for (const char* t : {"TbVenPDV", "TbMspPDV", "TbLanRecPDV"})
    EXPECT_TRUE(Linhas(resumo.pathPdv + "Tabelas/001", t, {}).empty()) << t;
}

TEST_F(PontaAPontaRetaguarda, OrderWithAmountReceivedAndChangeNothingDoubled) {
  Fecha({"pedido", "1", "200,00"}, {"Confirma fechar a venda?"});
  ASSERT_GT(pedido, 0);
  EXPECT_EQ(vendasAposFechar, 1);
  EXPECT_TRUE(transferiu);
  EXPECT_EQ(impressao.vezes, 0);
  const std::string p = std::to_string(pedido);
  const auto venda = Linhas(Empresa(), "TbVenda", {"PED_MSA", "TOT_MSA", "TRC_MSA"});
  ASSERT_EQ(venda.size(), 1u);
  EXPECT_EQ(venda[0].rfind("PED_MSA=" + p + ";", 0), 0u);
  bde::TTable ven;
  ven.DatabaseName = Empresa();
  ven.TableName = "TbVenda";
  ven.Open();
  EXPECT_NEAR(ven.FieldByName("TOT_MSA")->AsFloat(), total, 0.005);
  EXPECT_NEAR(ven.FieldByName("TRC_MSA")->AsFloat(), 200 - total, 0.005);
  EXPECT_EQ(core::TextoParaValor(troco).ToDouble(), rtl::RoundTo2(200 - total));
  EXPECT_EQ(Linhas(Empresa(), "TbMsp", {"PED_MSP"}).size(), 2u);
  EXPECT_TRUE(Linhas(Empresa(), "TbLanRec", {}).empty());
  for (const char* t : {"TbVenPDV", "TbMspPDV"})
    EXPECT_TRUE(Linhas(resumo.pathPdv + "Tabelas/001", t, {}).empty()) << t;
}

}  // namespace
