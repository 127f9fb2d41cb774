// The order recall: the order typed, whatever rows the tables stand on, into
// the open sale of mode "caixa"; refused numbers; a printer that refuses an
// item part-way; the number of the sale just recorded.
#include <sys/wait.h>
#include <unistd.h>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <QApplication>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <functional>
#include "pdv/core/parametros.h"
#include "pdv/core/tavro_calls.h"
#include "pdv/fiscal/cupom.h"
#include "pdv/sale/dialogs/UniPedido.h"
#include "pdv/sale/recording/ganchos_gravacao.h"
#include "pdv/sale/recording/gravacao.h"
#include "pdv/sale/recording/impressao_documento.h"
#include "pdv/sale/recording/recebimento_pedido.h"
#include "pdv/sale/screen/fiscal.h"
#include "pdv/sale/tests/pagamento_teste.h"
#include "pdv/sale/tests/venda_fixture.h"
#include "platform/bde/field.h"
#include "platform/rtl/currency.h"
#include "platform/vcl/testing/scripted_dialogs.h"
#include "platform/vcl/testing/window_system.h"

namespace {

using vcl::ModalResult;
using vcl::testing::ScriptedDialogs;
using venda::TForPedido;

// Opens coupons unless told, and takes items until the one numbered
// `recusa` (from 1), refused for a cause it names. The answer to item
// `perde` is lost, the item taken when `tomaPerdido`; the open coupon's
// item count is read when `contaItens`.
class ImpressoraTeste : public venda::SemImpressora {
 public:
  bool AbreCupomECF() override {
    if (!abre) return false;
    ++aberturas;
    naImpressora = 0;
    core::WinPdv->Ecf.ItensCupom = 0;
    return true;
  }
  bool AbortaCupomECF() override { return ++abortos > 0; }
  int NumeroCupomECF() override { return aberturas; }  // each opening's own number
  bool VendeItemECF(const venda::ItemFiscal& item) override {
    recusou = ++chamadas == recusa;
    if (recusou) return false;
    if (chamadas == perde && !tomaPerdido) return false;
    itens.push_back(item);
    ++naImpressora;
    if (chamadas == perde) return false;
    ++core::WinPdv->Ecf.ItensCupom;
    return true;
  }
  bool RecusouPasso() override { return recusou; }
  venda::EstadoCupomECF EstadoCupom() override {
    if (!contaItens) return {};
    venda::EstadoCupomECF e;
    e.Lido = e.Aberto = e.Andamento = true;
    e.Coo = aberturas;
    e.Itens = naImpressora;
    return e;
  }
  bool abre = true, recusou = false, tomaPerdido = false, contaItens = false;
  int aberturas = 0, abortos = 0, naImpressora = 0;
  int recusa = 0, perde = 0, chamadas = 0;
  std::vector<venda::ItemFiscal> itens;
};

class Pedido : public venda_test::Venda {
 protected:
  void SetUp() override {
    Venda::SetUp();
    for (auto [t, nome] : {std::pair{&TbMspPdv, "TbMspPDV"}, {&TbLanRecPdv, "TbLanRecPDV"}, {&TbLcp, "TbLcp"}}) {
      core_test::CriaDoDicionario(nome, pasta, "", false);
      t->TableName = pasta + "/" + nome + ".db";
      t->Open();
    }
    Linhas(TbVenPdv, {{"ped_msa=10", "sta_msa=L", "ven_msa=5", "con_msa=1", "cli_msa=7", "nnf_msa=0"},
                      {"ped_msa=11", "sta_msa=L", "ven_msa=6", "con_msa=2", "cli_msa=4"},
                      {"ped_msa=12", "sta_msa=G", "ven_msa=5", "con_msa=1"},
                      {"ped_msa=13", "sta_msa=C", "ven_msa=5", "con_msa=1"},
                      {"ped_msa=14", "sta_msa=L", "ven_msa=5", "con_msa=1"},
                      {"ped_msa=15", "sta_msa=L", "ven_msa=5", "con_msa=1", "cli_msa=7"}});
    Linhas(TbMspPdv, {{"num_msp=1", "ped_msp=10", "cod_msp=000001", "vlr_msp=20", "qtd_msp=3", "des_msp=10"},
                      {"num_msp=2", "ped_msp=10", "cod_msp=000002", "vlr_msp=5,5", "qtd_msp=1", "des_msp=0"},
                      {"num_msp=3", "ped_msp=11", "cod_msp=000004", "vlr_msp=7", "qtd_msp=1", "des_msp=0"},
                      {"num_msp=4", "ped_msp=15", "cod_msp=000001", "vlr_msp=1", "qtd_msp=1", "des_msp=0"},
                      {"num_msp=5", "ped_msp=15", "cod_msp=000002", "vlr_msp=2", "qtd_msp=1", "des_msp=0"},
                      {"num_msp=6", "ped_msp=15", "cod_msp=000004", "vlr_msp=3", "qtd_msp=1", "des_msp=0"}});
    Linhas(TbLanRecPdv, {{"num_lan=1", "ped_lan=14", "val_lan=10"}});
    tabelas.TbMspPdv = &TbMspPdv;
    tabelas.TbLanRecPdv = &TbLanRecPdv;
    tabelas.TbLcp = &TbLcp;
    venda::GanchosVenda.Tabelas = tabelas;
    Prepara("modo=caixa\r\n", 4);
    // Both cursors on the other order.
    TbVenPdv.Locate("PED_MSA", bde::Variant(int64_t{11}));
    TbMspPdv.Locate("PED_MSP", bde::Variant(int64_t{11}));
    w().CodigoDialogo = core::dlgRecuperaPedido;
    f = std::make_unique<TForPedido>(*form);
  }
  void TearDown() override {
    f.reset();
    Venda::TearDown();
  }
  // As the code field hands it over: typed, then OK.
  bool Recupera(const std::string& numero) {
    form->Ed_Codigo->setText(QString::fromStdString(numero));
    f->setResult(0);
    f->show();  // its activation takes the code field
    f->btOkClick();
    f->hide();
    return f->result() == QDialog::Accepted;
  }
  bde::TTable TbMspPdv, TbLanRecPdv, TbLcp;
  std::unique_ptr<TForPedido> f;
};

TEST_F(Pedido, TheTypedOrderBecomesTheSale) {
  ImpressoraTeste ecf;
  venda::GanchosVenda.Impressora = &ecf;
  w().Ecf.Ativa = w().Ecf.EmUso = true;
  ASSERT_TRUE(Recupera("10"));
  EXPECT_EQ(ecf.aberturas, 1);  // the sale's coupon, before the first item
  EXPECT_EQ(form->Ed_Codigo->text().toStdString(), "");
  EXPECT_EQ(LinhasTmp({"STA_TMP", "FLG_TMP", "ITE_TMP", "VUN_TMP", "QTD_TMP", "VDE_TMP", "VTO_TMP", "NIC_TMP"}),
            (std::vector<std::vector<std::string>>{{"8", "1", "000001", "20", "3", "6", "54", "1"},
                                                   {"8", "1", "000002", "5,5", "1", "0", "5,5", "2"}}));
  ASSERT_EQ(ecf.itens.size(), 2u);
  EXPECT_DOUBLE_EQ(ecf.itens[0].Total, 54);
  EXPECT_DOUBLE_EQ(ecf.itens[0].Desconto, 6);
  EXPECT_EQ(ecf.itens[0].Nome, "ARROZ TIPO 1");
  EXPECT_EQ(w().Venda.Pedido, 10);
  EXPECT_EQ(w().Venda.Vendedor, 5);
  EXPECT_EQ(w().Venda.Cliente, 7);
  EXPECT_DOUBLE_EQ(w().Venda.Total, 59.5);
  EXPECT_DOUBLE_EQ(w().Venda.DescontoItens, 6);
  EXPECT_EQ(w().Venda.Cfop.substr(0, 1), "5");
  ASSERT_EQ(form->LinhasItens(), 2);
  EXPECT_EQ(form->LinhaItem(0), "1;ARROZ TIPO 1;20,00;6,00;3,00;54,00");
  EXPECT_EQ(form->slCliente->text().toStdString(), "Cliente : GAUCHO");
  EXPECT_EQ(form->LMDSimpleLabel12->text().toStdString(), "Vendedor : JOAO SILVA");
  EXPECT_EQ(form->Ed_PainelInferior->text().toStdString(), "Pedido : 10 Total : 59,50");
}

// The window system unmapping the dialog and mapping it again (minimised,
// another desktop) is no new opening: the number taken from the code field
// stays, and is the order recovered.
TEST_F(Pedido, TheNumberSurvivesTheWindowBeingMappedAgain) {
  ImpressoraTeste ecf;
  venda::GanchosVenda.Impressora = &ecf;
  w().Ecf.Ativa = w().Ecf.EmUso = true;
  form->Ed_Codigo->setText("10");
  ScriptedDialogs dlg;
  f->show();
  ASSERT_EQ(f->edPedido->text().toStdString(), "10");
  vcl::testing::UnmapAndMapAgain(*f);
  ASSERT_EQ(f->edPedido->text().toStdString(), "10");
  f->btOkClick();
  f->hide();
  EXPECT_EQ(f->result(), QDialog::Accepted);
  EXPECT_EQ(w().Venda.Pedido, 10);
}

TEST_F(Pedido, ALineIsItsGrossLessItsRoundedDiscount) {
  // 5 % of 9,90 is 0,495: the discount rounds to 0,50, so the line is 9,40
  // (rounding the net apart gave 9,41, a cent off what the printer counts).
  Linhas(TbVenPdv, {{"ped_msa=16", "sta_msa=L", "ven_msa=5", "con_msa=1"}});
  Linhas(TbMspPdv, {{"num_msp=7", "ped_msp=16", "cod_msp=000002", "vlr_msp=9,9", "qtd_msp=1", "des_msp=5"}});
  ImpressoraTeste ecf;
  venda::GanchosVenda.Impressora = &ecf;
  w().Ecf.Ativa = w().Ecf.EmUso = true;
  ASSERT_TRUE(Recupera("16"));
  EXPECT_EQ(LinhasTmp({"VUN_TMP", "VDE_TMP", "VTO_TMP"}),
            (std::vector<std::vector<std::string>>{{"9,9", "0,5", "9,4"}}));
  ASSERT_EQ(ecf.itens.size(), 1u);
  EXPECT_DOUBLE_EQ(ecf.itens[0].Total + ecf.itens[0].Desconto, 9.90);
  EXPECT_DOUBLE_EQ(w().Venda.Total, 9.40);
}

TEST_F(Pedido, NumbersRefused) {
  struct Caso {
    const char* digitado;
    std::string mensagem;
  } casos[] = {{"0", "Número do pedido inválido"},  {"abc", "Número do pedido inválido"},
               {"99", "Número do pedido inválido"}, {"12", "Número do pedido inválido"},
               {"13", "Número do pedido inválido"}, {"14", "Pedido 14 já foi recebido."},
               {"17", "Pedido 17 já foi recebido."}};
  // Received on a coupon at another till: its header names the coupon.
  Linhas(TbVenPdv, {{"ped_msa=17", "sta_msa=L", "ven_msa=5", "con_msa=1", "cpf_msa=77"}});
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.digitado);
    ScriptedDialogs dlg;
    dlg.expect(c.mensagem, ModalResult::OK);
    EXPECT_FALSE(Recupera(c.digitado));
    EXPECT_TRUE(LinhasTmp().empty());
  }
  // A cash-book row of this period for the order: received as well.
  Linhas(TbLcp, {{"ord_lcp=1", "ped_lcp=10", "nop_lcp=" + std::to_string(w().NumeroCaixa)}});
  ScriptedDialogs dlg;
  dlg.expect("Pedido 10 já foi recebido.", ModalResult::OK);
  EXPECT_FALSE(Recupera("10"));
}

TEST_F(Pedido, APrinterRefusalPartWayLeavesNothing) {
  ImpressoraTeste ecf;
  ecf.recusa = 3;
  venda::GanchosVenda.Impressora = &ecf;
  w().Ecf.Ativa = w().Ecf.EmUso = true;
  core::EmpresaAtual = 1;  // the cancelled coupon's header takes its number
  EXPECT_FALSE(Recupera("15"));
  EXPECT_TRUE(LinhasTmp().empty());
  EXPECT_EQ(form->LinhasItens(), 0);
  EXPECT_DOUBLE_EQ(w().Venda.Total, 0);
  // The coupon holding the first two is aborted, with its "C" header as
  // every cancelled coupon; a coupon that does not open ends the recall with
  // nothing sent.
  EXPECT_EQ(ecf.abortos, 1);
  int cancelados = 0;
  TbVenPdv.Refresh();
  for (TbVenPdv.First(); !TbVenPdv.Eof(); TbVenPdv.Next())
    if (TbVenPdv.FieldByName("STA_MSA")->AsString() == "C" && TbVenPdv.FieldByName("CPF_MSA")->AsInteger() == 1)
      ++cancelados;
  EXPECT_EQ(cancelados, 1);
  core::EmpresaAtual = 0;
  ecf.abre = false;
  ecf.recusa = 0;
  ecf.itens.clear();
  EXPECT_FALSE(Recupera("15"));
  EXPECT_TRUE(ecf.itens.empty());
  EXPECT_TRUE(LinhasTmp().empty());
  ecf.abre = true;
  EXPECT_TRUE(Recupera("15"));
  EXPECT_EQ(ecf.aberturas, 2);
  EXPECT_EQ(LinhasTmp().size(), 3u);
  EXPECT_EQ(form->LinhasItens(), 3);
  EXPECT_DOUBLE_EQ(w().Venda.Total, 6);
}

// An item whose answer was lost is judged by the printer, as on item
// entry: taken, the recall goes on with the printer's numbering; not taken,
// or not told, the recall stops and its coupon is aborted.
struct ItemPerdido {
  const char* nome;
  bool tomaPerdido, contaItens, recupera;
  const char* aviso;
};
class ItemPerdidoNoPedido : public Pedido, public ::testing::WithParamInterface<ItemPerdido> {};

TEST_P(ItemPerdidoNoPedido, TheRecallAsksThePrinter) {
  const ItemPerdido& c = GetParam();
  ImpressoraTeste ecf;
  ecf.perde = 2;
  ecf.tomaPerdido = c.tomaPerdido;
  ecf.contaItens = c.contaItens;
  venda::GanchosVenda.Impressora = &ecf;
  w().Ecf.Ativa = w().Ecf.EmUso = true;
  core::EmpresaAtual = 1;  // an aborted coupon's header takes its number
  ScriptedDialogs dlg;
  if (c.aviso) dlg.expect(c.aviso, ModalResult::OK);
  EXPECT_EQ(Recupera("15"), c.recupera);
  core::EmpresaAtual = 0;
  if (c.recupera) {
    EXPECT_EQ(ecf.abortos, 0);
    EXPECT_EQ(LinhasTmp({"ITE_TMP", "NIC_TMP"}),
              (std::vector<std::vector<std::string>>{{"000001", "1"}, {"000002", "2"}, {"000004", "3"}}));
    EXPECT_EQ(ecf.itens.size(), 3u);
    EXPECT_EQ(form->Cupom().Situacao(), fiscal::TCupomFiscal::Estado::Aberto);
    EXPECT_EQ(form->Cupom().Numero(), 1);
    return;
  }
  EXPECT_EQ(ecf.abortos, 1);
  EXPECT_TRUE(LinhasTmp().empty());
  EXPECT_EQ(form->LinhasItens(), 0);
  EXPECT_FALSE(form->Cupom().Aberto());
}

INSTANTIATE_TEST_SUITE_P(
    Casos, ItemPerdidoNoPedido,
    ::testing::Values(ItemPerdido{"Taken", true, true, true, nullptr},
                      ItemPerdido{"NotTaken", false, true, false, nullptr},
                      ItemPerdido{"NotTold", true, false, false,
                                  "A impressora fiscal não informa se registrou o item.\r\nO passo será conferido "
                                  "quando a impressora responder; sem resposta, a venda deve ser abandonada."}),
    [](const ::testing::TestParamInfo<ItemPerdido>& i) { return std::string(i.param.nome); });

TEST_F(Pedido, CancelLeavesNoSale) {
  form->Ed_Codigo->setText("10");
  f->show();
  QTest::keyClick(f->edPedido, Qt::Key_Escape);
  EXPECT_EQ(w().CodigoDialogo, core::dlgCancelado);
  EXPECT_EQ(f->result(), QDialog::Rejected);
  EXPECT_TRUE(LinhasTmp().empty());
}

TEST_F(Pedido, NumberOfTheSaleJustRecorded) {
  struct Caso {
    core::TModoOperacao modo;
    int ecf;
    const char* titulo;
    const char* numero;
  } casos[] = {{core::modoPedido, 0, "Pedido", "10"},
               {core::modoVenda, 1, "Número do Cupom Fiscal", "77"},
               {core::modoVenda, 0, "Número da Nota", "77"}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.titulo);
    w().Modo = c.modo;
    w().Ecf.Ativa = w().Ecf.EmUso = c.ecf;
    w().Venda.Pedido = 10;
    w().Venda.Documento = 77;
    w().CodigoDialogo = core::dlgNumeroVenda;
    TForPedido d(*form);
    d.FormActivate();
    EXPECT_EQ(d.windowTitle().toStdString(), c.titulo);
    EXPECT_EQ(d.edPedido->text().toStdString(), c.numero);
    EXPECT_FALSE(d.edPedido->isEnabled());
    d.btOkClick();
    EXPECT_EQ(d.result(), QDialog::Accepted);
  }
}

// Prints after `falhas` failures; each try notes the total of the header it
// prints from.
class ImpressaoFeita : public recording::ImpressaoDocumento {
 public:
  bool ImprimeNotaFiscal(core::TWinPdv& w, recording::TabelasVenda& t) override {
    t.TbVenPdv->Refresh();
    if (t.TbVenPdv->Locate("PED_MSA", bde::Variant(int64_t{w.Venda.Pedido})))
      totais.push_back(t.TbVenPdv->FieldByName("TOT_MSA")->AsFloat());
    if (aoImprimir) aoImprimir();
    return ++vezes > falhas;
  }
  int vezes = 0, falhas = 0;
  std::vector<double> totais;
  std::function<void()> aoImprimir;  // what happens elsewhere while it prints
};

// The order's number typed in "Pedido", Enter, and OK in the dialog.
class RecebeCaixa : public Pedido {
 protected:
  void SetUp() override {
    Pedido::SetUp();
    core_test::CriaDoDicionario("TbChqRecPDV", pasta, "", false);
    TbChqRecPdv.TableName = pasta + "/TbChqRecPDV.db";
    TbChqRecPdv.Open();
    gravacao.TbEmp = &TbEmp;
    gravacao.TbMted = &TbMted;
    gravacao.TbTmpPdv = &TbTmpPdv;
    gravacao.TbVenPdv = &TbVenPdv;
    gravacao.TbMspPdv = &TbMspPdv;
    gravacao.TbLanRecPdv = &TbLanRecPdv;
    gravacao.TbChqRecPdv = &TbChqRecPdv;
    gravacao.TbLcp = &TbLcp;
    gravacao.TbIte = &TbIte;
    gravacao.TbCli = &TbCli;
    gravacao.TbSit = &TbSit;
    recording::GanchosGravacao.Tabelas = &gravacao;
    recording::GanchosGravacao.Impressao = &impressao;
    w().NumeroCaixa = 3;
    // Condition 1 settled at the sale, one installment.
    TbCond.Locate("COD_CON", bde::Variant(int64_t{1}));
    TbCond.Edit();
    TbCond.FieldByName("PAR_CON")->SetAsInteger(1);
    TbCond.FieldByName("AMO_CON")->SetAsString("0");
    TbCond.FieldByName("INT_CON")->SetAsString("000");
    TbCond.FieldByName("PAG_CON")->SetAsString("S");
    TbCond.Post();
    w().Parcelas = std::make_unique<core::TListaPagamentos<core::TParcelas>>();
    w().Cheques = std::make_unique<core::TListaPagamentos<core::TCheque>>();
    w().Cartoes = std::make_unique<core::TListaPagamentos<core::TCartao>>();
    w().MeiosPagamento = std::make_unique<core::TListaPagamentos<core::TMeioPagamentoTEF>>();
  }
  void Recupera(const char* numero) {
    QTimer ok;
    ok.setInterval(5);
    QObject::connect(&ok, &QTimer::timeout, [&] {
      if (auto* d = dynamic_cast<TForPedido*>(QApplication::activeModalWidget())) {
        ok.stop();
        QTest::keyClick(d->edPedido, Qt::Key_Return);
        if (d->isVisible()) QTest::keyClick(d->edPedido, Qt::Key_Escape);
      }
    });
    ok.start();
    Item(numero);
  }
  // Enter on the empty code, Enter in the amount received, Yes, cash in the
  // dialog (after the discount `desconto` on the installment, if any), OK;
  // then the document.
  void Fecha(ScriptedDialogs& dlg, const char* desconto = nullptr, const char* acrescimo = nullptr) {
    (void)dlg;  // scripted by the caller, "Confirma fechar a venda?" first
    Item("");
    venda_test::NoPagamento pagamento([desconto, acrescimo](venda::TForPagto& p) {
      if (desconto || acrescimo) {
        p.sgParcelas->setCurrentCell(0, venda::TForPagto::cVencimento);
        QTest::keyClick(p.sgParcelas, Qt::Key_Return);
        p.edValorDesconto->setText(desconto ? desconto : "0,00");
        QTest::keyClick(p.edValorDesconto, Qt::Key_Return);
        if (acrescimo) p.edValorAcrescimo->setText(acrescimo);
        p.btOkClick();
      }
      p.sgParcelas->setCurrentCell(0, venda::TForPagto::cDinheiro);
      QTest::keyClick(p.sgParcelas, Qt::Key_Return);
      p.edValorRecDinh->setText("70,00");
      QTest::keyClick(p.edValorRecDinh, Qt::Key_Return);
      p.btOkClick();
      p.btOkClick();
    });
    form->Ed_RecebidoKeyPress(Qt::Key_Return);
  }
  // Closed on its invoice, printed at the first try; the dialogs' texts.
  std::vector<std::string> FechaNaNota(const char* desconto = nullptr, const char* acrescimo = nullptr) {
    ScriptedDialogs dlg;
    dlg.expect("Confirma fechar a venda?", ModalResult::Yes);
    dlg.expect("Pronto para imprimir a Nota Fiscal?", ModalResult::Yes);
    dlg.expect(ModalResult::OK);  // the transfer finds no back office here
    Fecha(dlg, desconto, acrescimo);
    return dlg.texts();
  }
  // Another station takes the order away while its document prints: the
  // close fails with the document out. The dialogs' texts.
  std::vector<std::string> ImprimeSemGravar() {
    impressao.aoImprimir = [&] {
      TbVenPdv.Locate("PED_MSA", bde::Variant(int64_t{10}));
      TbVenPdv.Delete();
      impressao.aoImprimir = nullptr;
    };
    ScriptedDialogs dlg;
    dlg.expect("Confirma fechar a venda?", ModalResult::Yes);
    dlg.expect("Pronto para imprimir a Nota Fiscal?", ModalResult::Yes);
    dlg.expect(ModalResult::OK);  // the write's failure
    dlg.expect("A venda não foi gravada e continua aberta.", ModalResult::OK);
    Fecha(dlg);
    return dlg.texts();
  }
  bde::TTable TbChqRecPdv;
  recording::TabelasVenda gravacao;
  ImpressaoFeita impressao;
};

TEST_F(RecebeCaixa, ARecalledOrderIsReceivedOnceAndKeepsItsNumber) {
  Recupera("10");
  ASSERT_EQ(w().Venda.Aberta, 1);
  EXPECT_FALSE(form->Ed_Vend->isEnabled());
  {
    // No to the document: nothing written, the sale open, and said so.
    ScriptedDialogs dlg;
    dlg.expect("Confirma fechar a venda?", ModalResult::Yes);
    dlg.expect("Pronto para imprimir a Nota Fiscal?", ModalResult::No);
    dlg.expect("A venda não foi gravada e continua aberta.", ModalResult::OK);
    Fecha(dlg);
    EXPECT_EQ(dlg.texts().back(), "A venda não foi gravada e continua aberta.");
    EXPECT_EQ(w().Venda.Aberta, 1);
    TbLcp.Refresh();
    EXPECT_EQ(TbLcp.RecordCount(), 0);
  }
  {
    ScriptedDialogs dlg;
    dlg.expect("Confirma fechar a venda?", ModalResult::Yes);
    dlg.expect("Pronto para imprimir a Nota Fiscal?", ModalResult::Yes);
    dlg.expect(ModalResult::OK);  // the transfer finds no back office here
    Fecha(dlg);
  }
  EXPECT_EQ(w().Venda.Aberta, 0);
  EXPECT_EQ(impressao.vezes, 1);
  TbVenPdv.Refresh();
  EXPECT_EQ(TbVenPdv.RecordCount(), 6);  // no new header
  // Its header says the change the till gave, as an ordinary sale's does.
  ASSERT_TRUE(TbVenPdv.Locate("PED_MSA", bde::Variant(int64_t{10})));
  EXPECT_DOUBLE_EQ(TbVenPdv.FieldByName("TRC_MSA")->AsFloat(), 10.5);
  // Cash net of the change (70,00 for 59,50) in the cash book and as a pair.
  TbLcp.Refresh();
  ASSERT_EQ(TbLcp.RecordCount(), 1);
  TbLcp.First();
  EXPECT_DOUBLE_EQ(TbLcp.FieldByName("VLR_LCP")->AsFloat(), 59.5);
  EXPECT_EQ(TbLcp.FieldByName("PED_LCP")->AsInteger(), 10);
  TbLanRecPdv.Refresh();
  EXPECT_EQ(TbLanRecPdv.RecordCount(), 1 + 2);
  // Received: a second recall is refused.
  ScriptedDialogs dlg;
  dlg.expect("Pedido 10 já foi recebido.", ModalResult::OK);
  Recupera("10");
  EXPECT_EQ(w().Venda.Aberta, 0);
}

// The document of a recalled order prints before the order is received, from
// its header and item rows: a discount given at the till is in both while it
// prints, and a printing that fails leaves them as the order had them.
TEST_F(RecebeCaixa, TheDocumentCarriesWhatTheTillCharges) {
  auto cabecalho = [&] {
    TbVenPdv.Refresh();
    EXPECT_TRUE(TbVenPdv.Locate("PED_MSA", bde::Variant(int64_t{10})));
    return std::pair{TbVenPdv.FieldByName("TOT_MSA")->AsFloat(), TbVenPdv.FieldByName("DES_MSA")->AsFloat()};
  };
  // As the order was taken: its lines' total.
  TbVenPdv.Locate("PED_MSA", bde::Variant(int64_t{10}));
  TbVenPdv.Edit();
  TbVenPdv.FieldByName("TOT_MSA")->SetAsFloat(59.5);
  TbVenPdv.FieldByName("DES_MSA")->SetAsFloat(0);
  TbVenPdv.Post();
  // The order's rows: their discount and ICMS base.
  auto linhas = [&] {
    std::vector<std::string> r;
    TbMspPdv.Refresh();
    for (TbMspPdv.First(); !TbMspPdv.Eof(); TbMspPdv.Next())
      if (TbMspPdv.FieldByName("PED_MSP")->AsInteger() == 10)
        r.push_back(TbMspPdv.FieldByName("DES_MSP")->AsString() + ";" + TbMspPdv.FieldByName("BIC_MSP")->AsString());
    return r;
  };
  const std::vector<std::string> doPedido = linhas();
  std::vector<std::vector<std::string>> naImpressao;
  impressao.aoImprimir = [&] { naImpressao.push_back(linhas()); };
  impressao.falhas = 1;
  Recupera("10");
  ASSERT_EQ(w().Venda.Aberta, 1);
  {
    ScriptedDialogs dlg;
    dlg.expect("Confirma fechar a venda?", ModalResult::Yes);
    dlg.expect("Pronto para imprimir a Nota Fiscal?", ModalResult::Yes);
    dlg.expect("A venda não foi gravada e continua aberta.", ModalResult::OK);
    Fecha(dlg, "9,50");
  }
  EXPECT_EQ(w().Venda.Aberta, 1);
  EXPECT_EQ(cabecalho(), std::pair(59.5, 0.0));
  EXPECT_EQ(linhas(), doPedido);
  ASSERT_EQ(naImpressao.size(), 1u);
  EXPECT_NE(naImpressao[0], doPedido) << "the document read the rows without the till's discount";
  {
    ScriptedDialogs dlg;
    dlg.expect("Confirma fechar a venda?", ModalResult::Yes);
    dlg.expect("Pronto para imprimir a Nota Fiscal?", ModalResult::Yes);
    dlg.expect(ModalResult::OK);  // the transfer finds no back office here
    Fecha(dlg, "9,50");
  }
  EXPECT_EQ(w().Venda.Aberta, 0);
  EXPECT_EQ(impressao.totais, (std::vector<double>{50, 50}));
  EXPECT_EQ(cabecalho(), std::pair(50.0, 9.5));
  ASSERT_EQ(naImpressao.size(), 2u);
  EXPECT_EQ(naImpressao[1], naImpressao[0]);
  EXPECT_EQ(linhas(), naImpressao[1]);
  TbLcp.Refresh();
  ASSERT_EQ(TbLcp.RecordCount(), 1);
  TbLcp.First();
  EXPECT_DOUBLE_EQ(TbLcp.FieldByName("VLR_LCP")->AsFloat(), 50);
}

// A discount or surcharge given at the till on a recalled order is in its
// rows, as the close of a sale puts it: each row's discount holds its part of
// the till's, the surcharge is named in VOD_MSA, the rows and VOD_MSA add up
// to TOT_MSA, and the ICMS bases (model 1, 17 %) are on what the rows charge.
// Order 10: 3 x 20,00 at 10 % and 5,50, 59,50.
struct DaCaixa {
  const char* desconto;
  const char* acrescimo;
  double total, des, vod;
};

void PrintTo(const DaCaixa& c, std::ostream* os) {
  *os << (c.desconto ? c.desconto : "-") << " off, " << (c.acrescimo ? c.acrescimo : "-") << " on";
}

class DescontoDaCaixa : public RecebeCaixa, public ::testing::WithParamInterface<DaCaixa> {};

TEST_P(DescontoDaCaixa, TheTillsDiscountAndSurchargeAreInTheOrdersRows) {
  const DaCaixa& c = GetParam();
  using rtl::Currency;
  auto C = [](double v) { return Currency::FromDouble(v).Round(2); };
  // The header and the rows as the document reads them (while it prints)
  // and as they are left.
  auto confere = [&] {
    TbVenPdv.Refresh();
    ASSERT_TRUE(TbVenPdv.Locate("PED_MSA", bde::Variant(int64_t{10})));
    const Currency total = C(TbVenPdv.FieldByName("TOT_MSA")->AsFloat());
    const Currency vod = C(TbVenPdv.FieldByName("VOD_MSA")->AsFloat());
    EXPECT_EQ(total, C(c.total));
    EXPECT_EQ(C(TbVenPdv.FieldByName("DES_MSA")->AsFloat()), C(c.des));
    EXPECT_EQ(vod, C(c.vod));
    Currency linhas, bases;
    TbMspPdv.Refresh();
    for (TbMspPdv.First(); !TbMspPdv.Eof(); TbMspPdv.Next()) {
      if (TbMspPdv.FieldByName("PED_MSP")->AsInteger() != 10) continue;
      const double bruto = TbMspPdv.FieldByName("QTD_MSP")->AsFloat() * TbMspPdv.FieldByName("VLR_MSP")->AsFloat();
      linhas += C(bruto) - C(bruto * TbMspPdv.FieldByName("DES_MSP")->AsFloat() / 100);
      bases += C(TbMspPdv.FieldByName("BIC_MSP")->AsFloat());
    }
    EXPECT_EQ(linhas + vod, total);
    EXPECT_EQ(bases, total);
  };
  Recupera("10");
  ASSERT_EQ(w().Venda.Aberta, 1);
  int impressos = 0;
  impressao.aoImprimir = [&] {
    SCOPED_TRACE("while the document prints");
    ++impressos;
    confere();
  };
  FechaNaNota(c.desconto, c.acrescimo);
  ASSERT_EQ(w().Venda.Aberta, 0);
  EXPECT_EQ(impressos, 1);
  confere();
}

INSTANTIATE_TEST_SUITE_P(Casos, DescontoDaCaixa,
                         ::testing::Values(DaCaixa{"9,50", nullptr, 50, 9.5, 0}, DaCaixa{nullptr, "5,00", 64.5, 0, 5},
                                           DaCaixa{"9,50", "5,00", 55, 9.5, 5}));

// Between the recall and the close another station's transfer took the
// order away, or another till received it: the close is refused before its
// document goes out, and the sale can still be dropped.
TEST_F(RecebeCaixa, AnOrderGoneOrReceivedMeanwhileIsRefusedBeforeItsDocument) {
  struct Caso {
    const char* nome;
    std::function<void()> meanwhile;
    const char* mensagem;
  } casos[] = {{"transferred",
                [&] {
                  TbVenPdv.Locate("PED_MSA", bde::Variant(int64_t{10}));
                  TbVenPdv.Delete();
                },
                "Pedido 10 não encontrado"},
               {"received on a coupon",
                [&] {
                  TbVenPdv.Locate("PED_MSA", bde::Variant(int64_t{10}));
                  TbVenPdv.Edit();
                  TbVenPdv.FieldByName("CPF_MSA")->SetAsInteger(77);
                  TbVenPdv.Post();
                },
                "Pedido 10 já foi recebido."}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    Recupera("10");
    ASSERT_EQ(w().Venda.Aberta, 1);
    c.meanwhile();
    {
      ScriptedDialogs dlg;
      dlg.expect("Confirma fechar a venda?", ModalResult::Yes);
      dlg.expect("Pronto para imprimir a Nota Fiscal?", ModalResult::Yes);
      dlg.expect(c.mensagem, ModalResult::OK);
      dlg.expect("A venda não foi gravada e continua aberta.", ModalResult::OK);
      Fecha(dlg);
    }
    EXPECT_EQ(impressao.vezes, 0);
    EXPECT_EQ(w().Venda.Aberta, 1);
    {
      ScriptedDialogs dlg;
      dlg.expect("Abandonar rotina de venda que está em andamento ?", ModalResult::Yes);
      EXPECT_EQ(form->TrataTeclaFuncao(Qt::Key_Escape, false), 0);
    }
    EXPECT_EQ(w().Venda.Aberta, 0);
    TbLcp.Refresh();
    EXPECT_EQ(TbLcp.RecordCount(), 0);
    // The order as it was, for the next case.
    if (TbVenPdv.Locate("PED_MSA", bde::Variant(int64_t{10}))) TbVenPdv.Delete();
    Linhas(TbVenPdv, {{"ped_msa=10", "sta_msa=L", "ven_msa=5", "con_msa=1", "cli_msa=7"}});
  }
}

TEST_F(RecebeCaixa, AHeaderGoneWhileItPrintsFailsTheCloseAndThePrintedSaleRetriesWithoutAsking) {
  Recupera("10");
  ASSERT_EQ(w().Venda.Aberta, 1);
  {
    const std::vector<std::string> textos = ImprimeSemGravar();
    ASSERT_EQ(textos.size(), 4u);
    EXPECT_NE(textos[2].find("Pedido 10 não encontrado"), std::string::npos) << textos[2];
    EXPECT_EQ(textos[3], "A venda não foi gravada e continua aberta.");
  }
  EXPECT_EQ(w().Venda.Aberta, 1);
  TbLcp.Refresh();
  EXPECT_EQ(TbLcp.RecordCount(), 0);
  {
    // Its document is out: it cannot be dropped (and recalled and printed
    // again) while its writes fail.
    ScriptedDialogs dlg;
    dlg.expect(ModalResult::OK);
    EXPECT_EQ(form->TrataTeclaFuncao(Qt::Key_Escape, false), 0);
    ASSERT_EQ(dlg.calls().size(), 1u);
    EXPECT_EQ(dlg.calls()[0].text.rfind("O documento deste pedido já foi emitido", 0), 0u) << dlg.calls()[0].text;
  }
  EXPECT_EQ(w().Venda.Aberta, 1);
  // Back again: the next Enter writes, with no question and no second print.
  Linhas(TbVenPdv, {{"ped_msa=10", "sta_msa=L", "ven_msa=5", "con_msa=1", "cli_msa=7"}});
  {
    ScriptedDialogs dlg;
    dlg.expect(ModalResult::OK);  // the transfer finds no back office here
    form->Ed_RecebidoKeyPress(Qt::Key_Return);
    ASSERT_EQ(dlg.calls().size(), 1u);
    EXPECT_EQ(dlg.calls()[0].text.find("Pronto"), std::string::npos);
  }
  EXPECT_EQ(w().Venda.Aberta, 0);
  EXPECT_EQ(impressao.vezes, 1);
  TbLcp.Refresh();
  EXPECT_EQ(TbLcp.RecordCount(), 1);
}

// The receipt of a printed sale stood, but what followed it failed (VOZ.INI
// on a full disk) and the sale is open again: the next Enter finds the order
// received by this sale (its hold, with the document out, lets no other till
// receive it) and ends the sale, neither refused nor written twice.
TEST_F(RecebeCaixa, APrintedSaleWhoseReceiptStoodEndsAtTheNextEnter) {
  Recupera("10");
  ASSERT_EQ(w().Venda.Aberta, 1);
  ImprimeSemGravar();
  ASSERT_EQ(w().Venda.Aberta, 1);
  // The header back, the sale's receipt stands, the screen not told.
  Linhas(TbVenPdv, {{"ped_msa=10", "sta_msa=L", "ven_msa=5", "con_msa=1", "cli_msa=7"}});
  recording::ContextoGravacao ctx;
  ctx.periodo = w().NumeroCaixa;
  ASSERT_TRUE(recording::RecebePedido(gravacao, w(), ctx, 0));
  {
    ScriptedDialogs dlg;
    dlg.expect(ModalResult::OK);  // the transfer finds no back office here
    form->Ed_RecebidoKeyPress(Qt::Key_Return);
    for (const auto& c : dlg.calls()) EXPECT_EQ(c.text.find("já foi recebido"), std::string::npos) << c.text;
  }
  EXPECT_EQ(w().Venda.Aberta, 0);
  EXPECT_EQ(impressao.vezes, 1);
  TbLcp.Refresh();
  EXPECT_EQ(TbLcp.RecordCount(), 1);
}

TEST_F(RecebeCaixa, TheCloseWaitsForAHeaderAnotherStationHolds) {
  Recupera("10");
  ASSERT_EQ(w().Venda.Aberta, 1);
  // Another station (a transfer) holds the order's header for a moment.
  int sinal[2];
  ASSERT_EQ(pipe(sinal), 0);
  const std::string arquivo = TbVenPdv.TableName;
  const pid_t outra = fork();
  if (outra == 0) {
    close(sinal[0]);
    bde::TTable ven;
    ven.TableName = arquivo;
    ven.Open();
    ven.Locate("PED_MSA", bde::Variant(int64_t{10}));
    ven.Edit();
    char c = 'T';
    if (write(sinal[1], &c, 1) != 1) _exit(2);
    usleep(700 * 1000);
    _exit(0);  // the lock goes with the process
  }
  close(sinal[1]);
  char c = 0;
  ASSERT_EQ(read(sinal[0], &c, 1), 1);
  close(sinal[0]);
  core::Ganchos.Espera = [](int ms) { usleep(ms * 1000); };
  {
    ScriptedDialogs dlg;
    dlg.expect("Confirma fechar a venda?", ModalResult::Yes);
    dlg.expect("Pronto para imprimir a Nota Fiscal?", ModalResult::Yes);
    dlg.expect(ModalResult::OK);  // the transfer finds no back office here
    Fecha(dlg);
    // The two questions and the transfer's word; no failure of the close.
    EXPECT_EQ(dlg.texts().size(), 3u) << ::testing::PrintToString(dlg.texts());
  }
  core::Ganchos.Espera = nullptr;
  int st = 0;
  waitpid(outra, &st, 0);
  EXPECT_EQ(w().Venda.Aberta, 0);
  EXPECT_EQ(impressao.vezes, 1);
  TbLcp.Refresh();
  EXPECT_EQ(TbLcp.RecordCount(), 1);
}

// Terminal 000 and another till: the order 000 recalled is refused to the
// other while 000's sale holds it and while its document prints; 000
// closes it.
TEST_F(RecebeCaixa, TerminalZeroHoldsTheOrderItRecalledAgainstAnotherTill) {
  w().Terminal = "000";
  // Terminal 000 runs: its table is held exclusively.
  core_test::CriaDoDicionario("TbTmpPDV", pasta, "TbTmp000", false);
  bde::TTable zero;
  zero.TableName = pasta + "/TbTmp000.db";
  zero.Exclusive = true;
  zero.Open();
  Recupera("10");
  ASSERT_EQ(w().Venda.Aberta, 1);
  // The other till (terminal 002), with its own cursor on the shared folder.
  bde::TTable ven;
  ven.DatabaseName = pasta;
  ven.TableName = "TbVenPDV";
  ven.Open();
  recording::TabelasVenda outra = gravacao;
  outra.TbVenPdv = &ven;
  const std::string retido = "Pedido 10 está em uso no terminal 000.";
  EXPECT_EQ(recording::RetemPedido(outra, 10, 2, 3), retido);
  std::string naImpressao;
  impressao.aoImprimir = [&] { naImpressao = recording::RetemPedido(outra, 10, 2, 3); };
  const std::vector<std::string> textos = FechaNaNota();
  EXPECT_EQ(textos.size(), 3u) << ::testing::PrintToString(textos);
  EXPECT_EQ(naImpressao, retido);
  EXPECT_EQ(w().Venda.Aberta, 0);
  TbLcp.Refresh();
  EXPECT_EQ(TbLcp.RecordCount(), 1);
  EXPECT_EQ(recording::RetemPedido(outra, 10, 2, 3), "Pedido 10 já foi recebido.");
}

// Abandoning a recalled sale leaves the order as it was: not received, its
// header and rows untouched, and it can be recalled again.
TEST_F(RecebeCaixa, AnAbandonedRecallLeavesTheOrderRecallable) {
  auto linhasPedido = [&] {
    std::vector<std::string> r;
    TbVenPdv.Refresh();
    TbVenPdv.Locate("PED_MSA", bde::Variant(int64_t{10}));
    r.push_back(TbVenPdv.FieldByName("STA_MSA")->AsString());
    TbMspPdv.Refresh();
    for (TbMspPdv.First(); !TbMspPdv.Eof(); TbMspPdv.Next())
      if (TbMspPdv.FieldByName("PED_MSP")->AsInteger() == 10)
        r.push_back(TbMspPdv.FieldByName("COD_MSP")->AsString() + "|" + TbMspPdv.FieldByName("BAI_MSP")->AsString());
    return r;
  };
  const std::vector<std::string> antes = linhasPedido();
  Recupera("10");
  ASSERT_EQ(w().Venda.Aberta, 1);
  {
    ScriptedDialogs dlg;
    dlg.expect("Abandonar rotina de venda que está em andamento ?", ModalResult::Yes);
    EXPECT_EQ(form->TrataTeclaFuncao(Qt::Key_Escape, false), 0);
  }
  EXPECT_EQ(w().Venda.Aberta, 0);
  EXPECT_EQ(linhasPedido(), antes);
  TbLanRecPdv.Refresh();
  EXPECT_EQ(TbLanRecPdv.RecordCount(), 1);  // order 14's only
  TbLcp.Refresh();
  EXPECT_EQ(TbLcp.RecordCount(), 0);
  // Recalled again, and received this time.
  Recupera("10");
  ASSERT_EQ(w().Venda.Aberta, 1);
  EXPECT_EQ(LinhasTmp({"STA_TMP", "ITE_TMP"}),
            (std::vector<std::vector<std::string>>{{"8", "000001"}, {"8", "000002"}}));
  {
    ScriptedDialogs dlg;
    dlg.expect("Confirma fechar a venda?", ModalResult::Yes);
    dlg.expect("Pronto para imprimir a Nota Fiscal?", ModalResult::Yes);
    dlg.expect(ModalResult::OK);  // the transfer finds no back office here
    Fecha(dlg);
  }
  EXPECT_EQ(w().Venda.Aberta, 0);
  TbLcp.Refresh();
  EXPECT_EQ(TbLcp.RecordCount(), 1);
}

// With the payment dialog off, the amount typed on the screen is cash and
// what it leaves unpaid is on account ("convênio", form 3 in the cash book),
// as the coupon pays it: nothing of the sale is lost. Order 10 charges 59,50.
struct RecebidoNaTela {
  const char* digitado;
  std::vector<std::pair<int, double>> caixa;  // FPG_LCP, VLR_LCP
  double troco;                               // TRC_MSA
};

void PrintTo(const RecebidoNaTela& c, std::ostream* os) { *os << '"' << c.digitado << '"'; }

class ContaFinanceiroDesligado : public RecebeCaixa, public ::testing::WithParamInterface<RecebidoNaTela> {};

TEST_P(ContaFinanceiroDesligado, WhatTheCashLeavesUnpaidIsOnAccount) {
  const RecebidoNaTela& c = GetParam();
  core::ParamGerais.Tela_financeiro = "sim";
  Recupera("10");
  ASSERT_EQ(w().Venda.Aberta, 1);
  Item("");
  Digita(form->Ed_Recebido, c.digitado);
  ScriptedDialogs dlg;
  dlg.expect("Confirma fechar a venda?", ModalResult::Yes);
  dlg.expect("Pronto para imprimir a Nota Fiscal?", ModalResult::Yes);
  dlg.expect(ModalResult::OK);  // the transfer finds no back office here
  venda_test::NoPagamento pagamento([](venda::TForPagto& p) { p.reject(); });
  form->Ed_RecebidoKeyPress(Qt::Key_Return);
  dlg.verify();
  EXPECT_EQ(pagamento.vezes, 0);
  EXPECT_EQ(w().Venda.Aberta, 0);
  std::vector<std::pair<int, double>> caixa;
  TbLcp.Refresh();
  for (TbLcp.First(); !TbLcp.Eof(); TbLcp.Next())
    caixa.emplace_back(TbLcp.FieldByName("FPG_LCP")->AsInteger(), TbLcp.FieldByName("VLR_LCP")->AsFloat());
  EXPECT_EQ(caixa, c.caixa);
  // No plan: nothing goes to the receivables.
  TbLanRecPdv.Refresh();
  EXPECT_EQ(TbLanRecPdv.RecordCount(), 1);  // order 14's only
  TbVenPdv.Refresh();
  ASSERT_TRUE(TbVenPdv.Locate("PED_MSA", bde::Variant(int64_t{10})));
  EXPECT_DOUBLE_EQ(TbVenPdv.FieldByName("TRC_MSA")->AsFloat(), c.troco);
}

INSTANTIATE_TEST_SUITE_P(Casos, ContaFinanceiroDesligado,
                         ::testing::Values(RecebidoNaTela{"", {{3, 59.5}}, 0}, RecebidoNaTela{"0,00", {{3, 59.5}}, 0},
                                           RecebidoNaTela{"59,50", {{1, 59.5}}, 0},
                                           RecebidoNaTela{"70,00", {{1, 59.5}}, 10.5},
                                           RecebidoNaTela{"50,00", {{1, 50}, {3, 9.5}}, 0},
                                           RecebidoNaTela{"59,49", {{1, 59.49}, {3, 0.01}}, 0}));

}  // namespace
