// An order taken while the back office cannot be written (LOCAL mode: the
// station works on its local copy of the registries), recalled in mode
// "Caixa" still offline, paid in the payment dialog with a cheque, a card and
// cash, its document printed by a test double; then, with the back office
// back, the transfer carries it once.
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "pdv/core/ganchos.h"
#include "pdv/core/tabpadroes.h"
#include "pdv/core/winpdv.h"
#include "pdv/sale/dialogs/UniPedido.h"
#include "pdv/sale/recording/ganchos_gravacao.h"
#include "pdv/sale/recording/impressao_documento.h"
#include "pdv/sale/recording/transferencia.h"
#include "pdv/sale/screen/Unipri.h"
#include "pdv/sale/screen/formato.h"
#include "pdv/sale/tests/pagamento_teste.h"
#include "platform/bde/field.h"
#include "platform/bde/table.h"
#include "platform/ini/inifile.h"
#include "platform/paradox/storage/env.h"
#include "platform/paradox/tests/crashtest.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/formatdatetime.h"
#include "platform/rtl/paths.h"
#include "platform/vcl/dialogs.h"
#include "tests/caixa_teste.h"
#include "tests/roda_programa.h"

namespace {

using vcl::ModalResult;

using venda_test::ImpressaoFeita;
using Respostas = venda_test::SempreSim;

// The back office's folder cannot be written; everything else can.
std::string gRetaguarda;
bool Gravavel(const std::string& pasta) {
  return rtl::DirectoryExists(pasta) && rtl::IncluiBarra(pasta).rfind(gRetaguarda, 0) != 0;
}

using venda_test::Digita;
using venda_test::Enter;

using venda_test::LinhasTabela;

class PedidoPontaAPonta : public ::testing::Test {
 protected:
  paradox::crashtest::SkipSyncScope skipSync_;  // content is checked, not durability
  void SetUp() override {
    resumo = venda_test::InstalaDemo(inst, {}, "pedido");
    empresa = resumo.local + "Tabelas/001";
    pdv = resumo.pathPdv + "Tabelas/001";
    gRetaguarda = rtl::IncluiBarra(resumo.local);
    core::Ganchos.SondaGravavel = Gravavel;
    recording::GanchosGravacao.Impressao = &impressao;
  }
  // The till open today, for mode "Caixa".
  void AbreCaixa() { venda_test::CaixaAbertoHoje(pdv, resumo.ini); }

  core_test::Instalacao inst;
  demo::Resumo resumo;
  std::string empresa, pdv;
  core::TGuardaGanchos ganchos;
  recording::TGuardaGanchosGravacao ganchosGravacao;
  ImpressaoFeita impressao;
};

TEST_F(PedidoPontaAPonta, AnOrderTakenOfflineIsReceivedAtTheCashDeskOnceAndTransferredOnce) {
  // 1. Mode "Pedido", offline: an order of two items, condition 1, customer 4.
  int pedido = 0, local = -1;
  std::string painelPedido;
  Respostas pedidoFeito;
  venda_test::RodaPrograma("ADMIN", "1234", [&](venda::TForPri& tela) {
    local = core::WinPdv->GravacaoLocal;
    Digita(tela.Ed_Vend, "1");
    Digita(tela.Ed_Cond, "1");
    Digita(tela.Ed_Cli, "4");
    for (const char* cdb : {"7890011000013", "7890559000025"}) {
      venda_test::VendeItem(tela, cdb, "3");
    }
    Digita(tela.Ed_Codigo, "");
    Enter(tela.Ed_Recebido);
    pedido = !core::WinPdv->Venda.Aberta ? core::WinPdv->Venda.Pedido : 0;
    // The number the customer brings to the till, shown once it is recorded.
    if (tela.Ed_PainelInferior->isVisibleTo(&tela)) painelPedido = tela.Ed_PainelInferior->text().toStdString();
  });
  ASSERT_EQ(local, 1) << "not in LOCAL mode";
  ASSERT_GT(pedido, 0) << ::testing::PrintToString(pedidoFeito.textos);
  EXPECT_TRUE(pedidoFeito.Disse("Processo de transferência dos dados do VOZ para o Vuzavudov"));
  const std::string n = std::to_string(pedido);
  EXPECT_EQ(LinhasTabela(pdv, "TbVenPDV", {"PED_MSA", "STA_MSA", "FLG_MSA"}), std::vector<std::string>{n + ";L;2"});

  // 2-6. Mode "Caixa", still offline: recalled, paid and printed. The gift
  // list on, its fields stay hidden in this mode.
  AbreCaixa();
  inst.dir.write("prog/dados/libnuptora.so", "");
  double total = 0;
  std::vector<std::vector<std::string>> tmp;
  std::string linha, painel, cliente;
  bool gravou = false, recusado = false, noivosOcultos = false;
  std::string salvo;
  Respostas caixa;
  venda_test::RodaPrograma("ADMIN", "1234", [&](venda::TForPri& tela) {
    noivosOcultos = tela.Ed_Noivos && tela.Ed_Noivos->isHidden() && tela.Ed_Entrega->isHidden();
    venda_test::RecuperaPedido(tela, pedido);
    if (!core::WinPdv->Venda.Aberta) return;
    painel = tela.Ed_PainelInferior->text().toStdString();
    cliente = tela.slCliente->text().toStdString();
    linha = tela.LinhaItem(0);
    EXPECT_FALSE(tela.Ed_Vend->isEnabled());
    total = core::WinPdv->Venda.Total;
    Digita(tela.Ed_Codigo, "");
    venda_test::NoPagamento pagamento([&](venda::TForPagto& p) {
      auto abre = [&](int coluna) {
        p.sgParcelas->setCurrentCell(0, coluna);
        Enter(p.sgParcelas);
      };
      auto valor = [&](QLineEdit* e, const std::string& t) {
        e->setText(QString::fromStdString(t));
        Enter(e);
      };
      abre(venda::TForPagto::cCheque);
      valor(p.edValorRecCheque, "30,00");
      valor(p.edBanco, "1");
      p.edNumeroChq->setText("850123");
      valor(p.edVencChq, "10/01/2031");
      Enter(p.btOk);
      abre(venda::TForPagto::cCartao);
      p.rbDebito->setChecked(true);
      p.Cb_BandeiraCart->setCurrentIndex(1);  // "02 - Mastercard"
      valor(p.edValorRecCCredito, "20,00");
      p.Ed_CodAutorizacao->setText("A1B2");
      Enter(p.btOk);
      abre(venda::TForPagto::cDinheiro);
      valor(p.edValorRecDinh, venda::FormataValor(total - 40));
      Enter(p.btOk);
      Enter(p.btOk);  // the grid
    });
    Enter(tela.Ed_Recebido);
    gravou = !core::WinPdv->Venda.Aberta;
    {
      ini::TIniFile ini(resumo.ini);
      salvo = ini.ReadString("salvo", "venda", "") + ";" + ini.ReadString("salvo", "pedido", "") + ";" +
              ini.ReadString("salvo", "impresso", "");
    }
    // 7. Received: the number typed again is refused.
    Respostas deNovo;
    venda_test::RecuperaPedido(tela, pedido);
    recusado = deNovo.Disse("Pedido " + n + " já foi recebido.");
  });
  ASSERT_TRUE(gravou) << ::testing::PrintToString(caixa.textos);
  EXPECT_TRUE(recusado);
  EXPECT_TRUE(noivosOcultos);
  // The received sale is no longer saved to be restored.
  EXPECT_EQ(salvo, "-1;0;");
  EXPECT_EQ(painel, "Pedido : " + n + " Total : " + venda::FormataValor(total));
  EXPECT_EQ(painelPedido, painel);
  EXPECT_EQ(cliente.rfind("Cliente : ", 0), 0u);
  EXPECT_EQ(impressao.vezes, 1);
  // Still the one header; the cash book: cash net of the change, the cheque
  // and the card, all of the order.
  EXPECT_EQ(LinhasTabela(pdv, "TbVenPDV", {"PED_MSA", "STA_MSA"}), std::vector<std::string>{n + ";L"});
  // Each row a credit of type 9 of the order, its customer 4, condition 1
  // and the till's period 1.
  const std::vector<std::string> lcp = LinhasTabela(
      pdv, "TbLcp", {"FPG_LCP", "VLR_LCP", "TIP_LCP", "D_C_LCP", "PED_LCP", "CLI_LCP", "CPG_LCP", "NOP_LCP"});
  ASSERT_EQ(lcp.size(), 3u) << ::testing::PrintToString(lcp);
  const std::string campos = ";9;C;" + n + ";4;1;1";
  EXPECT_EQ(lcp[0], "1;" + venda::FormataValor(total - 50) + campos);
  EXPECT_EQ(lcp[1], "2;30" + campos);
  EXPECT_EQ(lcp[2], "4;20" + campos);
  // Three pairs of receivables, one cheque.
  EXPECT_EQ(LinhasTabela(pdv, "TbLanRecPDV", {"VAL_LAN"}, "PED_LAN", n).size(), 6u);
  EXPECT_EQ(LinhasTabela(pdv, "TbChqRecPDV", {"NUM_CHQ", "VAL_CHQ", "BAN_CHQ"}),
            std::vector<std::string>{"850123;30;1"});

  // 8. The back office writable again: the transfer carries the order once.
  core::Ganchos.SondaGravavel = nullptr;  // the real probe
  bool transferiu = false;
  venda_test::RodaPrograma("ADMIN", "1234", [&](venda::TForPri&) {
    Respostas r;
    transferiu = recording::TransfereRetaguarda(*core::WinPdv);
  });
  EXPECT_TRUE(transferiu);
  EXPECT_TRUE(LinhasTabela(pdv, "TbVenPDV", {"PED_MSA"}).empty());
  EXPECT_TRUE(LinhasTabela(pdv, "TbMspPDV", {"PED_MSP"}).empty());
  EXPECT_TRUE(LinhasTabela(pdv, "TbLanRecPDV", {"PED_LAN"}).empty());
  const std::vector<std::string> vendas = LinhasTabela(empresa, "TbVenda", {"PED_MSA"});
  ASSERT_EQ(vendas.size(), 1u);
  EXPECT_EQ(LinhasTabela(empresa, "TbMsp", {"COD_MSP"}, "PED_MSP", vendas[0]).size(), 2u);
  EXPECT_EQ(LinhasTabela(empresa, "TbLanRec", {"VAL_LAN"}, "PED_LAN", vendas[0]).size(), 6u);
  EXPECT_EQ(LinhasTabela(empresa, "TbChqRec", {"NUM_CHQ"}), std::vector<std::string>{"850123"});
}

}  // namespace
