// Closing a sale on the sale screen of a demo installation without the
// printing libraries: a failed printing and the document answered No leave
// no row anywhere and the sale open;
// then, with printing by a test double, the same sale of three items on
// 30/60/90 days is recorded and reaches the back office once.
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

#include "pdv/core/tests/entra_no_login.h"
#include "pdv/core/Uniapr.h"
#include "pdv/core/inicio.h"
#include "pdv/core/tests/fixture.h"
#include "pdv/core/winpdv.h"
#include "pdv/sale/Unipri.h"
#include "pdv/sale/mensagens.h"
#include "pdv/sale/tests/pagamento_teste.h"
#include "pdv/sale/recording/impressao_documento.h"
#include "pdv/sale/sale_entry.h"
#include "platform/bde/field.h"
#include "platform/bde/table.h"
#include "platform/ini/inifile.h"
#include "platform/paradox/env.h"
#include "platform/rtl/datetime.h"
#include "platform/vcl/testing/scripted_dialogs.h"
#include "tools/voz-demo/installer.h"

namespace {

using vcl::ModalResult;
using vcl::testing::ScriptedDialogs;

class ImpressaoFeita : public recording::ImpressaoDocumento {
 public:
  bool ImprimeNotaFiscal(core::TWinPdv&, recording::TabelasGravacao&) override {
    ++vezes;
    return true;
  }
  int vezes = 0;
};

int Conta(const std::string& pasta, const char* tabela) {
  bde::TTable t;
  t.DatabaseName = pasta;
  t.TableName = tabela;
  t.Open();
  return t.RecordCount();
}

double Campo(const std::string& pasta, const char* tabela, const char* chave, const bde::Variant& valor,
             const char* campo) {
  bde::TTable t;
  t.DatabaseName = pasta;
  t.TableName = tabela;
  t.Open();
  if (!t.Locate(chave, valor)) return -1;
  return t.FieldByName(campo)->AsFloat();
}

// What a try to close left behind.
struct Rastro {
  int pdv = 0, retaguarda = 0;  // rows of the sale in either place
  double credito = 0;
  double estoque1 = 0;
  int aberta = 0;
};

TEST(FechamentoPontaAPonta, UnprintedDocumentLeavesNothingThenThePrintedSaleStands) {
  paradox::crashtest::setSkipSync(true);  // content is checked, not durability
  core_test::Instalacao inst;
  inst.dir.write("bin/VOZ", "");
  inst.dir.write("bin/libpdox.so", "");
  demo::Opcoes o;
  o.pasta = inst.dir.path() + "/prog";
  o.programas = inst.dir.path() + "/bin";
  o.dados = std::string(VOZ_SOURCE_DIR) + "/data";
  const demo::Resumo resumo = demo::Instala(o);
  ASSERT_TRUE(resumo.falhas.empty());
  {
    ini::TIniFile ini(resumo.ini);
    ini.WriteString("funcionamento", "modo", "venda");
  }
  const std::string empresa = resumo.local + "Tabelas/001";
  const std::string pdv = resumo.pathPdv + "Tabelas/001";
  auto rastro = [&] {
    Rastro r;
    for (const char* t : {"TbVenPDV", "TbMspPDV", "TbLanRecPDV"}) r.pdv += Conta(pdv, t);
    for (const char* t : {"TbVenda", "TbMsp", "TbLanRec"}) r.retaguarda += Conta(empresa, t);
    r.credito = Campo(empresa, "TbCli", "COD_CLI", bde::Variant(int64_t{4}), "LCU_CLI");
    r.estoque1 = Campo(empresa, "TbSit", "ITE_SIT", bde::Variant(std::string("001.000100001")), "SFI_SIT");
    r.aberta = core::WinPdv ? core::WinPdv->Venda.Aberta : -1;
    return r;
  };
  const Rastro antes = rastro();

  std::vector<Rastro> tentativas;
  std::vector<std::vector<std::string>> dialogos;
  double total = 0;
  ImpressaoFeita impressao;
  QPointer<venda::TForPri> tela;
  core::PartesPrograma partes;
  partes.CriaTelaVenda = [&tela]() -> QWidget* {
    QWidget* w = venda::CriaTelaVenda();
    tela = qobject_cast<venda::TForPri*>(w);
    return w;
  };
  core::TForApr::MostraTelaVenda = [&] {
    venda::MostraTelaVenda();
    if (!tela) {
      ADD_FAILURE() << "no sale screen after the login";
      core::SolicitaFim();
      return;
    }
    auto enter = [](QLineEdit* e) {
      QTest::keyClick(e, Qt::Key_Return);
      QCoreApplication::processEvents();
    };
    auto digita = [&](QLineEdit* e, const char* t) {
      e->clear();
      QTest::keyClicks(e, QString::fromUtf8(t));
      enter(e);
    };
    // Seller 1, condition 3 (30/60/90 days), customer 4 (credit limit 2 500).
    digita(tela->Ed_Vend, "1");
    digita(tela->Ed_Cond, "3");
    digita(tela->Ed_Cli, "4");
    for (const char* cdb : {"7890011000013", "7890559000025", "7890148000030"}) {
      digita(tela->Ed_Codigo, cdb);
      for (QLineEdit* e : {tela->Ed_Unit, tela->Ed_Desconto, tela->Ed_Quant}) {
        if (!e->isEnabled()) continue;
        if (e == tela->Ed_Quant)
          digita(e, "1");
        else
          enter(e);
      }
    }
    // Three tries at closing: the program's own printing, No, the double.
    struct Tentativa {
      std::vector<std::string> textos;
      std::vector<ModalResult> respostas;
      bool dupla;
    } tries[] = {
        {{"Confirma fechar a venda?", "Pronto para imprimir a Nota Fiscal?", "Erro na carga da DLL ZERIR.DLL",
          venda::kVendaNaoGravada},
         {ModalResult::Yes, ModalResult::Yes, ModalResult::OK, ModalResult::OK},
         false},
        {{"Confirma fechar a venda?", "Pronto para imprimir a Nota Fiscal?", venda::kVendaNaoGravada},
         {ModalResult::Yes, ModalResult::No, ModalResult::OK},
         false},
        {{"Confirma fechar a venda?", "Pronto para imprimir a Nota Fiscal?"}, {ModalResult::Yes, ModalResult::Yes}, true},
    };
    for (const Tentativa& t : tries) {
      if (t.dupla) recording::DefineImpressao(&impressao);
      digita(tela->Ed_Codigo, "");  // the total, and the focus on the amount received
      total = core::TextoParaValor(tela->Ed_Total->text().toStdString()).ToDouble();
      ScriptedDialogs dlg;
      for (size_t i = 0; i < t.textos.size(); ++i) dlg.expect(t.textos[i], t.respostas[i]);
      venda_test::NoPagamento pagamento(venda_test::PressionaOk);
      enter(tela->Ed_Recebido);
      EXPECT_EQ(pagamento.vezes, 1);
      dialogos.push_back(dlg.texts());
      tentativas.push_back(rastro());
      recording::DefineImpressao(nullptr);
    }
    core::SolicitaFim();
  };
  QTimer digitacao;
  core_test::EntraQuandoPronto(digitacao, "ADMIN", "1234");
  static std::string nome = "VOZ";
  char* argv[] = {nome.data()};
  EXPECT_EQ(core::SequenciaPrincipal(1, argv, partes), 0);
  core::TForApr::MostraTelaVenda = nullptr;
  paradox::crashtest::setSkipSync(false);

  ASSERT_EQ(tentativas.size(), 3u);
  EXPECT_EQ(antes.pdv + antes.retaguarda, 0);
  // Printing failed, and No: not a row anywhere, the credit and the
  // stock as they were, the sale still open.
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(tentativas[i].pdv, 0);
    EXPECT_EQ(tentativas[i].retaguarda, 0);
    EXPECT_DOUBLE_EQ(tentativas[i].credito, antes.credito);
    EXPECT_DOUBLE_EQ(tentativas[i].estoque1, antes.estoque1);
    EXPECT_EQ(tentativas[i].aberta, 1);
  }
  // Printed: header, three items and three receivables in the back office
  // (the transfer ran after the recording), credit charged once, stock
  // written off, the sale closed.
  EXPECT_EQ(impressao.vezes, 1);
  EXPECT_EQ(tentativas[2].pdv, 0);
  EXPECT_EQ(tentativas[2].retaguarda, 1 + 3 + 3);
  EXPECT_NEAR(tentativas[2].credito, antes.credito + total, 0.005);
  EXPECT_DOUBLE_EQ(tentativas[2].estoque1, antes.estoque1 - 1);
  EXPECT_EQ(tentativas[2].aberta, 0);

  // The items' taxes (model 6 in RS: ICMS 7, PIS 0,65, COFINS 3) and CFOP.
  bde::TTable msp;
  msp.DatabaseName = empresa;
  msp.TableName = "TbMsp";
  msp.Open();
  ASSERT_EQ(msp.RecordCount(), 3);
  for (msp.First(); !msp.Eof(); msp.Next()) {
    const double valor = msp.FieldByName("QTD_MSP")->AsFloat() * msp.FieldByName("VLR_MSP")->AsFloat();
    EXPECT_DOUBLE_EQ(msp.FieldByName("ICM_MSP")->AsFloat(), 7);
    EXPECT_NEAR(msp.FieldByName("BIC_MSP")->AsFloat(), valor, 0.005);
    EXPECT_NEAR(msp.FieldByName("VIC_MSP")->AsFloat(), valor * 0.07, 0.00005);
    EXPECT_NEAR(msp.FieldByName("VPIS_MSP")->AsFloat(), std::round(valor * 0.65) / 100, 0.00005);
    EXPECT_NEAR(msp.FieldByName("VCOF_MSP")->AsFloat(), std::round(valor * 3) / 100, 0.00005);
    EXPECT_EQ(msp.FieldByName("NAT_MSP")->AsString(), "5.102");
  }
  // Three receivables 30, 60 and 90 days from today adding up to the total.
  bde::TTable lan;
  lan.DatabaseName = empresa;
  lan.TableName = "TbLanRec";
  lan.Open();
  lan.SetIndexFieldNames("NUM_LAN");
  ASSERT_EQ(lan.RecordCount(), 3);
  const double hoje = std::floor(rtl::Now());
  double soma = 0;
  int i = 1;
  for (lan.First(); !lan.Eof(); lan.Next(), ++i) {
    EXPECT_DOUBLE_EQ(lan.FieldByName("VEN_LAN")->AsDateTime(), hoje + 30 * i);
    soma += lan.FieldByName("VAL_LAN")->AsFloat();
  }
  EXPECT_NEAR(soma, total, 0.005);
}

}  // namespace
