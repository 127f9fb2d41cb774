// The payment dialog on its own: a sale's plan from a condition table, the
// receipts typed in its pages, the checks of OK.
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include "pdv/core/selecao.h"
#include "pdv/core/tests/tabelas_fixture.h"
#include "pdv/core/winpdv.h"
#include "pdv/sale/dialogs/UniPagto.h"
#include "pdv/sale/recording/caixa.h"
#include "pdv/sale/recording/lancamentos.h"
#include "pdv/sale/screen/ganchos_venda.h"
#include "pdv/sale/screen/pagamento_salvo.h"
#include "pdv/sale/screen/tabelas_venda.h"
#include "pdv/sale/tests/pagamento_teste.h"
#include "platform/bde/field.h"
#include "platform/bde/table.h"
#include "platform/rtl/convert.h"
#include "platform/rtl/files.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/stringlist.h"
#include "platform/vcl/testing/scripted_dialogs.h"

namespace {

using rtl::Currency;
using vcl::ModalResult;
using vcl::testing::ScriptedDialogs;
using venda::TForPagto;

// Builds the dialog's money type from a double, so that the expectations can read as plain amounts
// such as C(150).
Currency C(double v) { return Currency::FromDouble(v); }

// Creates the eight tables from the dictionary under the installation's Tabelas/001 folder and
// fills the look-up ones. It publishes them through venda::GanchosVenda.Tabelas and replaces the
// selection hook, so that the dialog finds its plans and codes with no other window involved.
class Pagto : public ::testing::Test {
 public:
  void SetUp() override {
    pasta = inst.pdv() + "Tabelas/001";
    rtl::ForceDirectories(pasta);
    // Each table is created empty from its dictionary entry and opened by file name. TbLanRecPdv
    // and TbLcp are not published to the dialog. Only the recording calls in
    // OkHandsOverABalancedPlan write them.
    for (auto [t, nome] : {std::pair{&TbCond, "TbCond"},
                           {&TbCli, "TbCli"},
                           {&TbBan, "TbBan"},
                           {&TbHis, "TbHis"},
                           {&TbRed, "TbRed"},
                           {&TbCen, "TbCen"},
                           {&TbLanRecPdv, "TbLanRecPDV"},
                           {&TbLcp, "TbLcp"}}) {
      core_test::CriaDoDicionario(nome, pasta, "", false);
      t->TableName = pasta + "/" + nome + ".db";
      t->Open();
    }
    // Condition 3 splits into three installments and condition 7 into an entry plus two. Condition
    // 1 is the plan the tests treat as settled at the sale. Condition 9's amo_con shares pass 100
    // %, which ShownOncePerCloseWhateverActivatesIt expects to be refused.
    core_test::AcrescentaLinhas(
        TbCond, {{"cod_con=1", "nom_con=A VISTA", "par_con=1", "amo_con=0", "int_con=000", "pag_con=S"},
                 {"cod_con=3", "nom_con=30/60/90", "par_con=3", "amo_con=0", "int_con=030030030", "pag_con=NNN"},
                 {"cod_con=7", "nom_con=ENTRADA + 30/60", "par_con=3", "amo_con=0", "int_con=000030030", "pag_con=SNN"},
                 {"cod_con=9", "nom_con=DEMAIS", "par_con=2", "amo_con= 60 50", "int_con=030030", "pag_con=NN"}});
    // Client 4 has 50,00 of available credit, as quoted by the message in OkChecksCreditAndTotals.
    // Sales for client 5 pass OK with no credit refusal.
    core_test::AcrescentaLinhas(TbCli, {{"cod_cli=4", "nom_cli=FULANO", "lcm_cli=100", "lcu_cli=50"},
                                        {"cod_cli=5", "nom_cli=SEM LIMITE", "lcm_cli=0", "lcu_cli=0"}});
    core_test::AcrescentaLinhas(TbBan, {{"cod_ban=1", "nom_ban=BANCO UM"}, {"cod_ban=2", "nom_ban=BANCO DOIS"}});
    core_test::AcrescentaLinhas(TbHis, {{"cod_his=1", "nom_his=VENDAS"}, {"cod_his=2", "nom_his=SERVICOS"}});
    core_test::AcrescentaLinhas(TbRed, {{"cod_red=2", "nom_red=RECEITA"}});
    core_test::AcrescentaLinhas(TbCen, {{"cod_cen=3", "nom_cen=LOJA"}});
    tabelas.TbCond = &TbCond;
    tabelas.TbCli = &TbCli;
    tabelas.TbBan = &TbBan;
    tabelas.TbHis = &TbHis;
    tabelas.TbRed = &TbRed;
    tabelas.TbCen = &TbCen;
    venda::GanchosVenda.Tabelas = tabelas;
    // Records the title of each selection window that is asked for. When escolha is set, it adds
    // that code to the list as the row chosen. When escolha is empty, nothing is chosen, so the
    // look-up ends with no code.
    core::Ganchos.Selecao = [this](const std::string& titulo, bde::TDataSet*, std::vector<std::string>,
                                   std::vector<std::string>, bool, rtl::TStringList*& lista, bde::TField*) {
      titulos.push_back(titulo);
      if (!escolha.empty()) lista->Add(escolha);
    };
  }

  // A dialog on the plan of `condicao` for a sale of `total`.
  std::unique_ptr<TForPagto> Dialogo(int condicao, double total = 100, int cliente = 0,
                                     Currency recebidoNaTela = Currency()) {
    // Resets the whole sale so that no amount or means of payment from an earlier case carries
    // over. CodigoDialogo is set so that KeysAndCancel can see Esc change it to dlgCancelado.
    w.Venda = {};
    w.Venda.Condicao = condicao;
    w.Venda.Total = total;
    w.Venda.Cliente = cliente;
    w.CodigoDialogo = core::dlgParcelas;
    auto f = std::make_unique<TForPagto>(w);
    f->RecebidoNaTela = recebidoNaTela;
    // FormActivate builds the grid from the plan and takes RecebidoNaTela onto the first row's
    // cash. Every caller here expects it to succeed.
    EXPECT_TRUE(f->FormActivate());
    return f;
  }
  static void Enter(QWidget* e) { QTest::keyClick(e, Qt::Key_Return); }
  static void Tecla(QWidget* e, Qt::Key k) { QTest::keyClick(e, k); }
  // Opens a grid cell with Enter.
  static void Abre(TForPagto& f, int linha, int coluna) {
    f.sgParcelas->setCurrentCell(linha, coluna);
    Enter(f.sgParcelas);
  }
  // Types an amount in a field and presses Enter.
  static void Digita(QLineEdit* e, const char* texto) {
    // Enter runs the field's own handler, which checks the value and takes it. A setText with no
    // Enter leaves the text for OK or Cancelar to deal with.
    e->setText(QString::fromUtf8(texto));
    Enter(e);
  }
  // A cheque of `valor` on the row, bank by code.
  static void Cheque(TForPagto& f, int linha, const char* valor, const char* banco) {
    // Fills the cheque page in the order its Enter handlers move through it: amount, document,
    // bank, number, due date. Enter on the due date completes the cheque, which then appears in
    // w.Cheques.
    Abre(f, linha, TForPagto::cCheque);
    Digita(f.edValorRecCheque, valor);
    f.edCnpjCpf->setText("123.456.789-01");
    Digita(f.edBanco, banco);
    f.edNumeroChq->setText("4711");
    Digita(f.edVencChq, "15/01/2031");
  }
  // Reads the text of the cell's item, so the cell must already hold one.
  std::string Celula(TForPagto& f, int r, int c) { return f.sgParcelas->item(r, c)->text().toStdString(); }

  core_test::InstalacaoTabelas inst;
  venda::TGuardaGanchosVenda ganchosVenda;
  std::string pasta;
  bde::TTable TbCond, TbCli, TbBan, TbHis, TbRed, TbCen, TbLanRecPdv, TbLcp;
  venda::TabelasVenda tabelas;
  core::TWinPdv w;
  // Titles the selection hook was called with, in call order. Tests clear this before the step
  // they check.
  std::vector<std::string> titulos;
  // Code that the selection hook hands back as chosen. Empty means nothing is chosen.
  std::string escolha;
};

TEST_F(Pagto, ActivationFillsTheGridFromThePlan) {
  auto f = Dialogo(3);
  ASSERT_EQ(f->sgParcelas->rowCount(), 3);
  EXPECT_EQ(f->sgParcelas->columnCount(), 9);
  EXPECT_EQ(f->sgParcelas->horizontalHeaderItem(7)->text().toStdString(), "Cartão");
  // 33,33 + 33,33 + 33,34 is the sale's 100,00.
  EXPECT_EQ(Celula(*f, 0, 0), "1/3");
  // 100,00 over three rows is 33,33 each for the first two, and the last row takes what is left:
  // 100,00 − 66,66 = 33,34.
  EXPECT_EQ(Celula(*f, 0, 2), "33,33");
  EXPECT_EQ(Celula(*f, 2, 2), "33,34");
  EXPECT_EQ(Celula(*f, 1, 3), "0,00");
  EXPECT_EQ(Celula(*f, 1, 8), "N");
  EXPECT_EQ(f->pnTotal->text().toStdString(), "100,00");
  // A freshly activated plan shows the grid page.
  EXPECT_EQ(f->ntPagamentos->currentIndex(), TForPagto::pInicial);
  // Closes with nothing received: nothing is settled at the sale.
  f->btOkClick();
  EXPECT_EQ(f->result(), QDialog::Accepted);
  EXPECT_EQ(w.Venda.RecebidoDinheiro, Currency());
}

// Only cash gives change: PIX is no money in the drawer.
TEST_F(Pagto, CashGivesChangeOtherMeansAreRefusedAboveWhatIsLacking) {
  struct Caso {
    int coluna;
    double troco;
  } casos[] = {{TForPagto::cDinheiro, 50},
               {TForPagto::cPIX, 0},
               {TForPagto::cCheque, 0},
               {TForPagto::cConvenio, 0},
               {TForPagto::cCartao, 0}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.coluna);
    auto f = Dialogo(1);
    ScriptedDialogs dlg;
    // Only cash keeps the 150,00 typed. Every other means first refuses it as more than what is
    // lacking, then takes 100,00.
    const bool avista = c.coluna == TForPagto::cDinheiro;
    if (!avista) dlg.expect("Valor informado maior que valor a receber", ModalResult::OK);
    // Each case ends by opening the paid row's cash cell again (see below), which reports that the
    // total is reached.
    dlg.expect("Valor informado já atingiu o valor total do pedido!", ModalResult::OK);
    Abre(*f, 0, c.coluna);
    // The page opened for a means of payment sits two below its column index.
    EXPECT_EQ(f->ntPagamentos->currentIndex(), c.coluna - 2);
    switch (c.coluna) {
      case TForPagto::cDinheiro:
        Digita(f->edValorRecDinh, "150,00");
        break;
      case TForPagto::cPIX:
        Digita(f->edValorRecPIX, "150,00");
        Digita(f->edValorRecPIX, "100,00");
        break;
      case TForPagto::cCheque:
        // The cheque's 150,00 is refused at the amount, before any other cheque field is asked
        // for.
        Digita(f->edValorRecCheque, "150,00");  // no change for a cheque
        Cheque(*f, 0, "100,00", "1");
        break;
      case TForPagto::cConvenio:
        Digita(f->edValorRecConvenio, "150,00");
        Digita(f->edValorRecConvenio, "100,00");
        Digita(f->edCodigoConveniado, "77");
        break;
      default:
        Digita(f->edValorRecCCredito, "150,00");
        Digita(f->edValorRecCCredito, "100,00");
        // The card page is confirmed with OK after its amount.
        f->btOkClick();
        break;
    }
    // Cash keeps all 150,00, giving 50,00 of change. The other means keep only the 100,00 the sale
    // lacked, so nothing is left to receive in any case.
    EXPECT_EQ(f->Recebido(0, c.coluna), avista ? C(150) : C(100));
    EXPECT_EQ(f->ValorAReceber, Currency());
    // The change as typed now; the sale's own fields wait for OK.
    EXPECT_EQ(f->Troco(), C(c.troco));
    EXPECT_EQ(w.Venda.Troco, Currency());
    EXPECT_EQ(f->pnTroco->text().toStdString(), c.troco ? "50,00" : "0,00");
    // Exactly one means record per case. The refused amount left none behind.
    EXPECT_EQ(w.MeiosPagamento->size(), 1u);
    // The row is paid: its cash cell says so, its due date still opens the data.
    f->btCancelarClick();
    Abre(*f, 0, TForPagto::cDinheiro);
    EXPECT_EQ(f->ntPagamentos->currentIndex(), TForPagto::pInicial);
    Abre(*f, 0, TForPagto::cVencimento);
    EXPECT_EQ(f->ntPagamentos->currentIndex(), TForPagto::pGets);
    EXPECT_EQ(dlg.texts().back(), "Valor informado já atingiu o valor total do pedido!");
  }
}

// Whatever was typed, in whatever order: after OK, received less change is
// what the sale charges less what stays owed; the receivables hold each
// amount once, under an installment it settles; the cash book holds the
// cash that stays in the till.
TEST_F(Pagto, OkHandsOverABalancedPlan) {
  using Passo = std::function<void(TForPagto&)>;
  struct Mensagem {
    const char* texto;
    ModalResult resposta;
  };
  struct Caso {
    const char* nome;
    int condicao;
    std::vector<Mensagem> mensagens;
    Passo passos;
    bool aceito;
    // Sorted BAI;VAL;D_C rows of TbLanRecPdv after recording. A settled amount gives a C and D
    // pair, and an amount still owed gives a single N;…;D row.
    std::vector<std::string> receber;  // BAI;VAL;D_C
    // FPG;VLR_LCP rows of TbLcp in the order written. In these cases 1 is the cash row and 12 the
    // PIX row.
    std::vector<std::string> caixa;    // FPG;VLR_LCP
    const char* troco;
  };
  // Each step opens its page, types the amount with Enter and leaves with Cancelar. The amount is
  // taken by Enter alone, and the next step starts from the grid.
  auto dinheiro = [](int linha, const char* valor) {
    return [=](TForPagto& f) {
      Abre(f, linha, TForPagto::cDinheiro);
      Digita(f.edValorRecDinh, valor);
      f.btCancelarClick();
    };
  };
  // The discount lives on the page opened from row 0's due date.
  auto desconto = [](const char* valor) {
    return [=](TForPagto& f) {
      Abre(f, 0, TForPagto::cVencimento);
      Digita(f.edValorDesconto, valor);
      f.btCancelarClick();
    };
  };
  // A field of page "Gets" typed and left with OK.
  auto dadoOk = [](QLineEdit* TForPagto::*campo, const char* valor) {
    return [=](TForPagto& f) {
      Abre(f, 0, TForPagto::cVencimento);
      (f.*campo)->setText(QString::fromUtf8(valor));
      f.btOkClick();
      EXPECT_EQ(f.ntPagamentos->currentIndex(), TForPagto::pInicial);
    };
  };
  // Runs the steps in order on the same dialog, so later steps see what earlier ones received.
  auto seguidos = [](std::vector<Passo> passos) {
    return [=](TForPagto& f) {
      for (const Passo& p : passos) p(f);
    };
  };
  auto pix = [](int linha, const char* valor) {
    return [=](TForPagto& f) {
      Abre(f, linha, TForPagto::cPIX);
      Digita(f.edValorRecPIX, valor);
      f.btCancelarClick();
    };
  };
  // Asked at OK when the installments do not meet the total. Yes keeps what stays owed as owed, No
  // keeps the dialog open.
  const char* naoFecha = "Valor das parcelas não fecha com o valor Total?\r\nContinuar assim mesmo?";
  const char* acima = "Valor informado maior que valor a receber";
  // Worked cases: 20,00 cash on the first 33,33 settles 20 and leaves 13,33 owed. 20,005 is taken
  // as 20,01, leaving 13,32. 20,00499 goes straight to cents as 20,00 and is not rounded first to
  // 20,005. A 4,005 discount is 4,01, so 100,00 of cash against a 95,99 charge gives 4,01 change.
  const Caso casos[] = {
      // PIX is no drawer money: a row of its own kind (12), never change.
      {"the whole sale in PIX", 1, {}, pix(0, "100,00"), true, {"S;100;C", "S;100;D"}, {"12;100"}, "0,00"},
      {"PIX and cash",
       1,
       {},
       seguidos({pix(0, "60,00"), dinheiro(0, "40,00")}),
       true,
       {"S;40;C", "S;40;D", "S;60;C", "S;60;D"},
       {"1;40", "12;60"},
       "0,00"},
      {"PIX above the sale is refused; the change comes out of the cash",
       1,
       {{acima, ModalResult::OK}},
       seguidos({pix(0, "150,00"), pix(0, "90,00"), dinheiro(0, "50,00")}),
       true,
       {"S;10;C", "S;10;D", "S;90;C", "S;90;D"},
       {"1;10", "12;90"},
       "40,00"},
      {"a discount after PIX leaves PIX above the sale: refused at OK",
       1,
       {{acima, ModalResult::OK}},
       seguidos({pix(0, "100,00"), desconto("10,00")}),
       false,
       {},
       {},
       "0,00"},
      {"the first installment paid in cash is settled",
       3,
       {},
       dinheiro(0, "33,33"),
       true,
       {"N;33,33;D", "N;33,34;D", "S;33,33;C", "S;33,33;D"},
       {"1;33,33"},
       "0,00"},
      {"part of an installment: settled part and owed remainder",
       3,
       {},
       dinheiro(0, "20,00"),
       true,
       {"N;13,33;D", "N;33,33;D", "N;33,34;D", "S;20;C", "S;20;D"},
       {"1;20"},
       "0,00"},
      {"the whole sale on the first row settles every installment",
       3,
       {{"Valor informado já atingiu o valor total do pedido!", ModalResult::OK}},
       seguidos({dinheiro(0, "100,00"),
                 [](TForPagto& f) {
                   // Row 0's 100,00 already covers all three installments, so row 1's cash cell
                   // opens no page and reports the total reached.
                   Abre(f, 1, TForPagto::cDinheiro);
                   EXPECT_EQ(f.ntPagamentos->currentIndex(), TForPagto::pInicial);
                 }}),
       true,
       {"S;100;C", "S;100;D"},
       {"1;100"},
       "0,00"},
      {"cash above the sale is change, once",
       3,
       {},
       seguidos({dinheiro(0, "60,00"), dinheiro(1, "90,00")}),
       true,
       {"S;100;C", "S;100;D"},
       {"1;100"},
       "50,00"},
      {"a discount taken back takes its change back",
       1,
       {},
       seguidos({dinheiro(0, "100,00"), desconto("10,00"), desconto("0")}),
       true,
       {"S;100;C", "S;100;D"},
       {"1;100"},
       "0,00"},
      {"a discount refused takes its change back",
       1,
       {{"Valor do desconto não pode ser maior que o valor total do pedido!", ModalResult::OK}},
       seguidos({dinheiro(0, "100,00"), desconto("10,00"), desconto("150,00")}),
       true,
       {"S;100;C", "S;100;D"},
       {"1;100"},
       "0,00"},
      {"a discount kept: the change stays out of the till",
       1,
       {},
       seguidos({dinheiro(0, "100,00"), desconto("10,00")}),
       true,
       {"S;90;C", "S;90;D"},
       {"1;90"},
       "10,00"},
      {"an installment value abandoned moves nothing",
       1,
       {},
       seguidos({[](TForPagto& f) {
                   // A value typed on the installment page and abandoned with Cancelar leaves the
                   // plan's own 100,00 in the row.
                   Abre(f, 0, TForPagto::cValor);
                   Digita(f.edValorParcela, "50,00");
                   f.btCancelarClick();
                 },
                 dinheiro(0, "100,00")}),
       true,
       {"S;100;C", "S;100;D"},
       {"1;100"},
       "0,00"},
      {"a plan paid at the sale and paid in part: the rest owed on Yes",
       1,
       {{naoFecha, ModalResult::Yes}},
       dinheiro(0, "50,00"),
       true,
       {"N;50;D", "S;50;C", "S;50;D"},
       {"1;50"},
       "0,00"},
      {"a plan paid at the sale and paid in part: No stays",
       1,
       {{naoFecha, ModalResult::No}},
       dinheiro(0, "50,00"),
       false,
       {},
       {},
       "0,00"},
      {"an impossible due date is refused when typed and at OK",
       3,
       {{"Vencimento inválido", ModalResult::OK}, {"Vencimento inválido", ModalResult::OK}},
       [](TForPagto& f) {
         // 31/02 does not exist. Enter refuses it and stays on pGets, and OK refuses it a second
         // time. Cancelar then leaves the plan's dates, so the receivables are just the three plan
         // values.
         Abre(f, 0, TForPagto::cVencimento);
         Digita(f.meVencimento, "31/02/2031");
         EXPECT_EQ(f.ntPagamentos->currentIndex(), TForPagto::pGets);
         f.btOkClick();
         EXPECT_EQ(f.ntPagamentos->currentIndex(), TForPagto::pGets);
         f.btCancelarClick();
       },
       true,
       {"N;33,33;D", "N;33,33;D", "N;33,34;D"},
       {},
       "0,00"},
      {"entry paid, the rest owed",
       7,
       {},
       dinheiro(0, "33,33"),
       true,
       {"N;33,33;D", "N;33,34;D", "S;33,33;C", "S;33,33;D"},
       {"1;33,33"},
       "0,00"},
      {"an amount typed with more places is taken in cents",
       3,
       {},
       dinheiro(0, "20,005"),
       true,
       {"N;13,32;D", "N;33,33;D", "N;33,34;D", "S;20,01;C", "S;20,01;D"},
       {"1;20,01"},
       "0,00"},
      {"an amount typed with more places is rounded once",
       3,
       {},
       dinheiro(0, "20,00499"),
       true,
       {"N;13,33;D", "N;33,33;D", "N;33,34;D", "S;20;C", "S;20;D"},
       {"1;20"},
       "0,00"},
      {"a discount typed with more places is taken in cents",
       1,
       {},
       seguidos({dinheiro(0, "100,00"), desconto("4,005")}),
       true,
       {"S;95,99;C", "S;95,99;D"},
       {"1;95,99"},
       "4,01"},
      {"a discount left with OK is taken",
       1,
       {},
       seguidos({dinheiro(0, "100,00"), dadoOk(&TForPagto::edValorDesconto, "10,00")}),
       true,
       {"S;90;C", "S;90;D"},
       {"1;90"},
       "10,00"},
      {"a surcharge left with OK is taken",
       1,
       {},
       seguidos({dadoOk(&TForPagto::edValorAcrescimo, "5,00"), dinheiro(0, "105,00")}),
       true,
       {"S;105;C", "S;105;D"},
       {"1;105"},
       "0,00"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    // A fresh dialog on a sale of 100,00 for each case. The plan's due dates are taken before any
    // step, to check that OK only reuses them.
    auto f = Dialogo(c.condicao, 100);
    const std::vector<std::string> vencimentos = [&] {
      std::vector<std::string> v;
      for (const auto& p : *w.Parcelas) v.push_back(p->Vencimento);
      return v;
    }();
    ScriptedDialogs dlg;
    // The messages are scripted in the order the case expects them.
    for (const Mensagem& m : c.mensagens) dlg.expect(m.texto, m.resposta);
    c.passos(*f);
    f->btOkClick();
    // texts() holds each message shown, so its size matches only if nothing beyond the list
    // appeared.
    EXPECT_EQ(dlg.texts().size(), c.mensagens.size());
    EXPECT_EQ(f->pnTroco->text().toStdString(), c.troco);
    ASSERT_EQ(f->result() == QDialog::Accepted, c.aceito);
    // A refused dialog hands nothing to the sale, so the balance and recording checks would have
    // nothing to read.
    if (!c.aceito) continue;
    // The balance.
    const core::recVenda& v = w.Venda;
    Currency devido;
    for (const auto& p : *w.Parcelas) {
      if (p->Baixa != "S") devido += p->Valor;
      EXPECT_NE(std::find(vencimentos.begin(), vencimentos.end(), p->Vencimento), vencimentos.end());
    }
    // Example for "a discount kept": 100 received less 10 change is 90, and 100 − 10 discount + 0
    // surcharge − 0 owed is also 90.
    const Currency recebido =
        v.RecebidoDinheiro + v.RecebidoPIX + v.RecebidoCheque + v.RecebidoConvenio + v.RecebidoCartao - v.Troco;
    // Change only out of the cash handed over.
    EXPECT_LE(v.Troco, v.RecebidoDinheiro);
    // Total is converted with C, like the other amounts. Every installment whose Baixa is not S
    // counts as owed.
    EXPECT_EQ(recebido, C(v.Total) - f->Desconto + f->Acrescimo - devido);
    // What the close writes from it.
    recording::TabelasVenda t;
    t.TbLanRecPdv = &TbLanRecPdv;
    recording::ContextoGravacao ctx;
    ctx.agora = rtl::Now();
    // Writes the receivables and the cash book the way the sale close does, from the sale and
    // installments the dialog just handed over.
    recording::GravaLancamentosLocais(t, w, ctx, *w.Parcelas, 0);
    recording::EscreveMovimentoCaixa(TbLcp, w);
    std::vector<std::string> receber, caixa;
    for (TbLanRecPdv.First(); !TbLanRecPdv.Eof(); TbLanRecPdv.Next())
      receber.push_back(TbLanRecPdv.FieldByName("BAI_LAN")->AsString() + ";" +
                        TbLanRecPdv.FieldByName("VAL_LAN")->AsString() + ";" +
                        TbLanRecPdv.FieldByName("D_C_LAN")->AsString());
    for (TbLcp.First(); !TbLcp.Eof(); TbLcp.Next())
      caixa.push_back(TbLcp.FieldByName("FPG_LCP")->AsString() + ";" + TbLcp.FieldByName("VLR_LCP")->AsString());
    // The receivables are sorted because the cases check their content, not their write order. The
    // cash book is compared in written order.
    std::sort(receber.begin(), receber.end());
    EXPECT_EQ(receber, c.receber);
    EXPECT_EQ(caixa, c.caixa);
    // Both tables are emptied so that the next case reads only its own rows.
    while (!TbLanRecPdv.IsEmpty()) {
      TbLanRecPdv.First();
      TbLanRecPdv.Delete();
    }
    while (!TbLcp.IsEmpty()) {
      TbLcp.First();
      TbLcp.Delete();
    }
  }
}

TEST_F(Pagto, TheAmountTypedOnTheSaleScreenOpensTheCashRow) {
  w.Venda = {};
  w.Venda.Condicao = 3;
  w.Venda.Total = 100;
  // Built and activated by hand so that RecebidoNaTela is set before FormActivate reads it.
  TForPagto f(w);
  f.RecebidoNaTela = C(150);
  ASSERT_TRUE(f.FormActivate());
  EXPECT_EQ(f.Recebido(0, TForPagto::cDinheiro), C(150));
  EXPECT_EQ(Celula(f, 0, TForPagto::cDinheiro), "150,00");
  // 150,00 typed on the sale screen against a 100,00 sale gives 50,00 of change as soon as the
  // grid appears.
  EXPECT_EQ(f.pnTroco->text().toStdString(), "50,00");
  ASSERT_EQ(w.MeiosPagamento->size(), 1u);
  EXPECT_EQ((*w.MeiosPagamento)[0]->Forma, 0);
  f.btOkClick();
  EXPECT_EQ(f.result(), QDialog::Accepted);
  EXPECT_EQ(w.Venda.RecebidoDinheiro, C(150));
  EXPECT_EQ(w.Venda.Troco, C(50));
  // 150,00 covers all three installments of plan 3, so OK settles each of them.
  for (const auto& p : *w.Parcelas) EXPECT_EQ(p->Baixa, "S");
}

// A condition of no installments gives an empty plan: there is no row to
// take the amount typed on the sale screen, and OK never closes it, so no
// sale goes out with money nobody accounts for.
TEST_F(Pagto, AnEmptyPlanTakesNothingAndNeverCloses) {
  // par_con of 0 gives a plan with no installments. pag_con is left empty.
  core_test::AcrescentaLinhas(TbCond, {{"cod_con=2", "nom_con=NENHUMA", "par_con=0", "amo_con=0", "int_con=000"}});
  auto f = Dialogo(2, 100, 0, C(150));
  EXPECT_EQ(f->sgParcelas->rowCount(), 0);
  EXPECT_TRUE(w.MeiosPagamento->empty());
  // No keeps the dialog open. Yes goes on to the missing financial data message, which refuses
  // too. Neither answer closes the dialog.
  for (ModalResult resposta : {ModalResult::No, ModalResult::Yes}) {
    ScriptedDialogs dlg;
    dlg.expect("Valor das parcelas não fecha com o valor Total?\r\nContinuar assim mesmo?", resposta);
    if (resposta == ModalResult::Yes) dlg.expect("Dados financeiros não foram informados.", ModalResult::OK);
    f->btOkClick();
    EXPECT_NE(f->result(), QDialog::Accepted);
  }
  EXPECT_EQ(w.Venda.RecebidoDinheiro, Currency());
  EXPECT_EQ(w.Venda.Troco, Currency());
}

// What a cashier sees at 1024 x 768: every column of the grid and every
// text of the panels and pages whole; the amount taken shows on its row.
TEST_F(Pagto, EveryColumnAndTextShowsWhole) {
  // A seven-digit total makes the widest amounts the grid must show.
  auto f = Dialogo(3, 1234567.89);
  f->show();
  // Widths are read only after the window is exposed, once the layout has sized the columns.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(f.get()));
  EXPECT_LE(f->width(), 1024);
  EXPECT_LE(f->height(), 768);
  QTableWidget& g = *f->sgParcelas;
  const QFontMetrics titulo = g.horizontalHeader()->fontMetrics();
  int soma = 0;
  for (int c = 0; c < g.columnCount(); ++c) {
    SCOPED_TRACE(c);
    // A header needs its text plus 8 pixels and a cell its text plus 4, the margins this test
    // allows.
    EXPECT_GE(g.columnWidth(c), titulo.horizontalAdvance(g.horizontalHeaderItem(c)->text()) + 8);
    for (int r = 0; r < g.rowCount(); ++r)
      EXPECT_GE(g.columnWidth(c), g.fontMetrics().horizontalAdvance(g.item(r, c)->text()) + 4);
    soma += g.columnWidth(c);
  }
  // The columns together fit the viewport, so no horizontal scroll bar appears.
  EXPECT_LE(soma, g.viewport()->width());
  EXPECT_FALSE(g.horizontalScrollBar()->isVisible());
  // Walks every page index from pInicial to pGets, so the page constants must be consecutive.
  for (int pagina = TForPagto::pInicial; pagina <= TForPagto::pGets; ++pagina) {
    SCOPED_TRACE(pagina);
    f->MostraPagina(pagina);
    QApplication::processEvents();
    for (QLabel* l : f->findChildren<QLabel*>()) {
      if (!l->isVisible() || l->text().isEmpty()) continue;
      EXPECT_GE(l->width(), l->fontMetrics().horizontalAdvance(l->text())) << l->text().toStdString();
      // The right edge of each visible label, mapped into the dialog, must fall within the
      // dialog's width.
      EXPECT_GE(l->mapTo(f.get(), QPoint(l->width(), 0)).x(), 0);
      EXPECT_LE(l->mapTo(f.get(), QPoint(l->width(), 0)).x(), f->width()) << l->text().toStdString();
    }
  }
  // Enter on the cash amount: the row shows what it took at once.
  f->MostraPagina(TForPagto::pInicial);
  Abre(*f, 0, TForPagto::cDinheiro);
  // Page pInicial is shown again first, so the cash page is opened from the grid as a cashier
  // would open it.
  Digita(f->edValorRecDinh, "20,00");
  EXPECT_TRUE(g.isVisible());
  EXPECT_EQ(Celula(*f, 0, TForPagto::cDinheiro), "20,00");
  EXPECT_EQ(f->pnRecebido->text().toStdString(), "20,00");
}

TEST_F(Pagto, TabMovesBetweenTheGridAndTheButtonsAndTheFocusShows) {
  auto f = Dialogo(3);
  f->show();
  f->activateWindow();
  // Tab moves focus only in the active window, so the test waits for the window to become active.
  ASSERT_TRUE(QTest::qWaitForWindowActive(f.get()));
  f->sgParcelas->setFocus();
  // Grabbed while OK does not have focus, to compare with the grab taken once Down has moved focus
  // there.
  const QImage semFoco = f->btOk->grab().toImage();
  // Tab order is grid, OK, Dados; Shift+Tab walks the same order back.
  const std::pair<Qt::KeyboardModifiers, QWidget*> passos[] = {{Qt::NoModifier, f->btOk},
                                                               {Qt::NoModifier, f->btDados},
                                                               {Qt::ShiftModifier, f->btOk},
                                                               {Qt::ShiftModifier, f->sgParcelas}};
  for (const auto& [mod, destino] : passos) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, mod);
    EXPECT_EQ(QApplication::focusWidget(), destino);
  }
  EXPECT_EQ(f->ntPagamentos->currentIndex(), TForPagto::pInicial);
  // Down from the last row reaches OK, and OK shows it has the focus.
  f->sgParcelas->setCurrentCell(2, 0);
  QTest::keyClick(f->sgParcelas, Qt::Key_Down);
  ASSERT_TRUE(f->btOk->hasFocus());
  EXPECT_NE(f->btOk->grab().toImage(), semFoco);
}

TEST_F(Pagto, AmountsRefused) {
  auto f = Dialogo(1);
  ScriptedDialogs dlg;
  // Five refusals: three typed on cash and two on the cheque.
  for (int i = 0; i < 5; ++i) dlg.expect("Valor informado inválido", ModalResult::OK);
  Abre(*f, 0, TForPagto::cDinheiro);
  Digita(f->edValorRecDinh, "12,3x");
  // A negative amount is refused like text.
  Digita(f->edValorRecDinh, "-5");
  // Dots that separate no thousands: no amount, not 1,00.
  Digita(f->edValorRecDinh, "1,000.50");
  // Nothing typed so far has been taken, and the cash page stays open for another try.
  EXPECT_EQ(f->ValorRecebido, Currency());
  EXPECT_EQ(f->ntPagamentos->currentIndex(), TForPagto::pDinheiro);
  // An empty amount goes back to the grid.
  Digita(f->edValorRecDinh, "");
  EXPECT_EQ(f->ntPagamentos->currentIndex(), TForPagto::pInicial);
  Abre(*f, 0, TForPagto::cCheque);
  Digita(f->edValorRecCheque, "abc");
  // A comma after a dot that groups the wrong number of digits is refused too.
  Digita(f->edValorRecCheque, "1.00,5");
  EXPECT_EQ(f->ValorRecebido, Currency());
  EXPECT_EQ(dlg.texts(), std::vector<std::string>(5, "Valor informado inválido"));
}

TEST_F(Pagto, ClearingTakesBackOnlyThatCell) {
  // Plan 7 with a cheque on row 0 and one on row 1, each with its own bank.
  auto f = Dialogo(7, 100);
  {
    ScriptedDialogs dlg;
    Cheque(*f, 0, "30,00", "1");
    Cheque(*f, 1, "20,00", "2");
  }
  ASSERT_EQ(w.Cheques->size(), 2u);
  f->MostraPagina(TForPagto::pInicial);
  f->sgParcelas->setCurrentCell(1, TForPagto::cCheque);
  {
    ScriptedDialogs dlg;
    dlg.expect("Confirma limpar o valor recebido de cheque até o momento ?", ModalResult::Yes);
    // Delete on row 1's cheque cell asks first, and then removes only that row's cheque and its
    // means record. Row 0's 30,00 from bank 1 stays.
    Tecla(f->sgParcelas, Qt::Key_Delete);
  }
  ASSERT_EQ(w.Cheques->size(), 1u);
  EXPECT_EQ((*w.Cheques)[0]->Valor, C(30));
  EXPECT_EQ((*w.Cheques)[0]->Banco, 1);
  ASSERT_EQ(w.MeiosPagamento->size(), 1u);
  EXPECT_EQ((*w.MeiosPagamento)[0]->Valor, C(30));
  EXPECT_EQ(f->ValorRecebido, C(30));
  // Only the cleared cell goes back to 0,00.
  EXPECT_EQ(Celula(*f, 1, TForPagto::cCheque), "0,00");

  // Cash with change: the three amounts as before it.
  auto g = Dialogo(1, 100);
  ScriptedDialogs dlg;
  Abre(*g, 0, TForPagto::cDinheiro);
  Digita(g->edValorRecDinh, "40,00");
  // After 40,00 of cash, 60,00 is still lacking on the 100,00 sale.
  const Currency aReceber = g->ValorAReceber;
  // Amounts typed on the same cell add up: 40 + 80 = 120 received, 20 of change.
  Digita(g->edValorRecDinh, "80,00");
  EXPECT_EQ(g->Troco(), C(20));
  g->btCancelarClick();
  g->sgParcelas->setCurrentCell(0, TForPagto::cDinheiro);
  // The first Delete is answered No and keeps all 120,00. The second is answered Yes and clears
  // the cell.
  dlg.expect("Confirma limpar o valor recebido de dinheiro até o momento ?", ModalResult::No);
  dlg.expect("Confirma limpar o valor recebido de dinheiro até o momento ?", ModalResult::Yes);
  Tecla(g->sgParcelas, Qt::Key_Delete);
  EXPECT_EQ(g->ValorRecebido, C(120));
  Tecla(g->sgParcelas, Qt::Key_Delete);
  EXPECT_EQ(g->ValorRecebido, Currency());
  EXPECT_EQ(g->Troco(), Currency());
  // Clearing gives back the 40,00 the first amount had taken: 60,00 + 40,00 = 100,00, the whole
  // sale again.
  EXPECT_EQ(g->ValorAReceber, aReceber + C(40));
  EXPECT_TRUE(w.MeiosPagamento->empty());
}

TEST_F(Pagto, DiscountAndInstallmentValue) {
  auto f = Dialogo(3, 100);
  ScriptedDialogs dlg;
  dlg.expect("Valor do desconto não pode ser maior que o valor total do pedido!", ModalResult::OK);
  Abre(*f, 0, TForPagto::cVencimento);
  // A discount above the 100,00 sale is refused and leaves none in force.
  Digita(f->edValorDesconto, "150,00");
  EXPECT_EQ(f->Desconto, Currency());
  EXPECT_EQ(f->TotalPagar, C(100));
  Digita(f->edValorDesconto, "10,00");
  // Each discount typed replaces the last one, so 10,00 and then 4,00 leaves 4,00.
  Digita(f->edValorDesconto, "4,00");
  EXPECT_EQ(f->Desconto, C(4));
  EXPECT_EQ(f->TotalPagar, C(96));
  EXPECT_EQ(f->pnTotal->text().toStdString(), "96,00");
  Digita(f->edValorAcrescimo, "2,50");
  EXPECT_EQ(f->Acrescimo, C(2.5));
  f->btOkClick();  // saves the installment's data, back to the grid
  EXPECT_EQ(f->ntPagamentos->currentIndex(), TForPagto::pInicial);
  EXPECT_EQ(dlg.texts(), std::vector<std::string>{"Valor do desconto não pode ser maior que o valor total do pedido!"});

  // The receivables would exceed what the sale charges: asked until an
  // installment is lowered by the discount.
  ScriptedDialogs perguntas;
  // The installments still add up to 100,00 while the sale now charges 98,50, so OK asks. No keeps
  // the dialog open. Yes is followed by the missing financial data message, and the dialog is
  // still not accepted.
  const char* pergunta = "Valor das parcelas não fecha com o valor Total?\r\nContinuar assim mesmo?";
  perguntas.expect(pergunta, ModalResult::No);
  perguntas.expect(pergunta, ModalResult::Yes);
  perguntas.expect("Dados financeiros não foram informados.", ModalResult::OK);
  f->btOkClick();
  f->btOkClick();
  EXPECT_NE(f->result(), QDialog::Accepted);
  Abre(*f, 2, TForPagto::cValor);
  // The value cell of row 2 opens its page with the installment value enabled.
  ASSERT_TRUE(f->edValorParcela->isEnabled());
  perguntas.expect("Valor inválido", ModalResult::OK);
  Digita(f->edValorParcela, "0");  // refused
  // 100,00 less 4,00 of discount plus 2,50 of surcharge.
  EXPECT_EQ(f->TotalPagar, C(98.5));
  // 33,33 + 33,33 + 31,84 = 98,50, so the plan meets the charge. The first OK saves the page and
  // the second accepts.
  Digita(f->edValorParcela, "31,84");
  f->btOkClick();
  EXPECT_EQ(Celula(*f, 2, TForPagto::cValor), "31,84");
  f->btOkClick();
  EXPECT_EQ(f->result(), QDialog::Accepted);
}

// An installment value that is no amount, left with OK, is refused: the page
// stays with the focus on the value, and the installment keeps its data.
TEST_F(Pagto, ABadInstallmentValueLeftWithOkIsRefused) {
  auto f = Dialogo(3, 100);
  // The dialog is shown and active so that the focus check after the refusal means something.
  f->show();
  f->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(f.get()));
  // Text, an amount with junk, empty, zero, negative and misgrouped values are each refused by the
  // same message.
  for (const char* digitado : {"abc", "12,3x", "", "0", "-5", "1,000.50"}) {
    SCOPED_TRACE(digitado);
    Abre(*f, 1, TForPagto::cVencimento);
    ASSERT_EQ(f->ntPagamentos->currentIndex(), TForPagto::pGets);
    const core::TParcelas antes = *(*w.Parcelas)[1];
    // The other fields are filled with new data, to show that none of the page is taken when its
    // value is refused.
    f->meVencimento->setText("01/01/2031");
    f->cbBaixa->setCurrentIndex(1);
    f->edValorParcela->setText(digitado);
    ScriptedDialogs dlg;
    dlg.expect("Valor informado inválido", ModalResult::OK);
    f->btOkClick();
    EXPECT_EQ(dlg.texts(), std::vector<std::string>{"Valor informado inválido"});
    EXPECT_EQ(f->ntPagamentos->currentIndex(), TForPagto::pGets);
    // Focus goes back to the value so the cashier can type it again.
    EXPECT_EQ(QApplication::focusWidget(), f->edValorParcela);
    const core::TParcelas& p = *(*w.Parcelas)[1];
    EXPECT_EQ(p.Valor, antes.Valor);
    EXPECT_EQ(p.Vencimento, antes.Vencimento);
    EXPECT_EQ(p.Baixa, antes.Baixa);
    // The grid still shows the plan's 33,33 for row 1.
    EXPECT_EQ(Celula(*f, 1, TForPagto::cValor), "33,33");
    f->btCancelarClick();
  }
}

// Page "Gets" shows the discount and surcharge in force, and OK there takes
// what its fields hold, as Enter does.
TEST_F(Pagto, TheDataPageShowsAndTakesTheDiscountAndSurcharge) {
  auto f = Dialogo(1, 100);
  ScriptedDialogs dlg;
  auto mostrados = [&] {
    Abre(*f, 0, TForPagto::cVencimento);
    return f->edValorDesconto->text().toStdString() + "/" + f->edValorAcrescimo->text().toStdString();
  };
  EXPECT_EQ(mostrados(), "0,00/0,00");
  Digita(f->edValorDesconto, "10,00");
  Digita(f->edValorAcrescimo, "2,00");
  f->btCancelarClick();
  // A page left with Cancelar after the Enter on each field still shows the amounts those Enters
  // took.
  EXPECT_EQ(mostrados(), "10,00/2,00");
  // Typed and abandoned with Cancelar: not taken, and not shown as taken.
  f->edValorDesconto->setText("4,00");
  f->edValorAcrescimo->setText("9,00");
  // Cancelar leaves the fields' new text untaken. The next visit refills them from the amounts in
  // force.
  f->btCancelarClick();
  EXPECT_EQ(f->Desconto, C(10));
  EXPECT_EQ(f->Acrescimo, C(2));
  EXPECT_EQ(mostrados(), "10,00/2,00");
  // A refused amount left with OK keeps the page and takes nothing.
  dlg.expect("Valor do desconto não pode ser maior que o valor total do pedido!", ModalResult::OK);
  dlg.expect("Valor informado inválido", ModalResult::OK);
  f->edValorDesconto->setText("150,00");
  // The discount of 150,00 is refused, so the amounts stay 10,00 and 2,00, and the total stays 100
  // − 10 + 2 = 92.
  f->btOkClick();
  EXPECT_EQ(f->ntPagamentos->currentIndex(), TForPagto::pGets);
  EXPECT_EQ(f->Desconto, C(10));
  EXPECT_EQ(f->pnTotal->text().toStdString(), "92,00");
  f->edValorDesconto->setText("1,00");
  f->edValorAcrescimo->setText("-3");
  // Here it is the −3 surcharge that is refused. The 1,00 discount typed beside it is not taken
  // either, and the page stays open.
  f->btOkClick();
  EXPECT_EQ(f->ntPagamentos->currentIndex(), TForPagto::pGets);
  EXPECT_EQ(f->Acrescimo, C(2));
  f->edValorAcrescimo->setText("3,00");
  f->btOkClick();
  EXPECT_EQ(f->ntPagamentos->currentIndex(), TForPagto::pInicial);
  // Both fields taken at once: 100 − 1 + 3 = 102.
  EXPECT_EQ(f->pnTotal->text().toStdString(), "102,00");
  EXPECT_EQ(dlg.texts().size(), 2u);
}

// OK on page "Gets" checks every field before it takes any: a page refused
// for one field leaves the discount, the surcharge and the installment as
// they were, and Cancelar after it moves nothing.
TEST_F(Pagto, ARefusedDataPageTakesNothing) {
  const char* demais = "Valor do desconto não pode ser maior que o valor total do pedido!";
  struct Caso {
    const char* nome;
    const char* desconto;
    const char* acrescimo;
    const char* vencimento;
    const char* valor;
    const char* mensagem;
  } casos[] = {
      {"an impossible due date", "10,00", "0,00", "31/02/2031", "33,33", "Vencimento inválido"},
      {"an installment value that is no amount", "10,00", "2,00", "01/01/2031", "abc", "Valor informado inválido"},
      {"a discount above the sale beside a surcharge", "150,00", "5,00", "01/01/2031", "33,33", demais},
      {"a surcharge that is no amount beside a discount", "10,00", "x", "01/01/2031", "33,33",
       "Valor informado inválido"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    auto f = Dialogo(3, 100);
    ScriptedDialogs dlg;
    // Row 0 is paid with 100,00 of cash first. Any discount taken would then show as change, so
    // pnTroco at 0,00 proves none was taken.
    Abre(*f, 0, TForPagto::cDinheiro);
    Digita(f->edValorRecDinh, "100,00");
    const core::TParcelas antes = *(*w.Parcelas)[1];
    Abre(*f, 1, TForPagto::cVencimento);
    ASSERT_TRUE(f->edValorParcela->isEnabled());
    f->edValorDesconto->setText(c.desconto);
    f->edValorAcrescimo->setText(c.acrescimo);
    f->meVencimento->setText(c.vencimento);
    f->edValorParcela->setText(c.valor);
    // Index 1 of the settle box is the one APageWritesToTheRowItWasOpenedFor reads back as Baixa
    // S.
    f->cbBaixa->setCurrentIndex(1);
    dlg.expect(c.mensagem, ModalResult::OK);
    f->btOkClick();
    EXPECT_EQ(f->ntPagamentos->currentIndex(), TForPagto::pGets);
    f->btCancelarClick();
    EXPECT_EQ(dlg.texts(), std::vector<std::string>{c.mensagem});
    EXPECT_EQ(f->Desconto, Currency());
    EXPECT_EQ(f->Acrescimo, Currency());
    EXPECT_EQ(f->pnTotal->text().toStdString(), "100,00");
    EXPECT_EQ(f->pnTroco->text().toStdString(), "0,00");
    const core::TParcelas& p = *(*w.Parcelas)[1];
    EXPECT_EQ(p.Vencimento, antes.Vencimento);
    EXPECT_EQ(p.Valor, antes.Valor);
    EXPECT_EQ(p.Baixa, antes.Baixa);
    // The dialog still closes normally after the refused page, with no change.
    f->btOkClick();
    EXPECT_EQ(f->result(), QDialog::Accepted);
    EXPECT_EQ(w.Venda.Troco, Currency());
  }
}

// Column "Baixado" says what the close would settle of each row: a row paid
// in part is not shown settled.
TEST_F(Pagto, TheSettledColumnSaysWhatIsPaid) {
  auto baixados = [&](TForPagto& f) {
    std::string s;
    for (int r = 0; r < f.sgParcelas->rowCount(); ++r) s += (r ? "/" : "") + Celula(f, r, TForPagto::cBaixado);
    return s;
  };
  ScriptedDialogs dlg;
  // A single installment of 28,29.
  auto f = Dialogo(1, 28.29);
  EXPECT_EQ(baixados(*f), "N");
  Abre(*f, 0, TForPagto::cDinheiro);
  // 10,00 covers part of it. The next 20,00 adds up to 30,00, which covers it all.
  Digita(f->edValorRecDinh, "10,00");
  EXPECT_EQ(baixados(*f), "Parcial");
  Digita(f->edValorRecDinh, "20,00");
  EXPECT_EQ(baixados(*f), "S");
  auto g = Dialogo(3, 100);
  EXPECT_EQ(baixados(*g), "N/N/N");
  Abre(*g, 0, TForPagto::cPIX);
  // 50,00 of PIX on plan 3 settles row 0's 33,33 and pays 16,67 of row 1.
  Digita(g->edValorRecPIX, "50,00");
  EXPECT_EQ(baixados(*g), "S/Parcial/N");
  // A discount moves no money: the rows settle as before.
  Abre(*g, 0, TForPagto::cVencimento);
  Digita(g->edValorDesconto, "50,00");
  g->btCancelarClick();
  EXPECT_EQ(baixados(*g), "S/Parcial/N");
  g->sgParcelas->setCurrentCell(0, TForPagto::cPIX);
  dlg.expect("Confirma limpar o valor recebido de PIX até o momento ?", ModalResult::Yes);
  // Clearing the PIX takes back what it settled on both rows.
  Tecla(g->sgParcelas, Qt::Key_Delete);
  EXPECT_EQ(baixados(*g), "N/N/N");
}

// A surcharge taken back meets the discount in force: the amount to pay
// never falls below nothing, whether the surcharge is left with Enter or with
// OK beside a discount that is refused or lowered with it.
TEST_F(Pagto, ASurchargeTakenBackNeverLeavesTheAmountToPayBelowNothing) {
  const char* demais = "Valor do desconto não pode ser maior que o valor total do pedido!";
  struct Caso {
    const char* nome;
    // The amounts the case expects for desconto_ and acrescimo follow below.
    const char* desconto;  // typed beside the surcharge of 0; nullptr: left with Enter
    std::vector<std::string> mensagens;
    bool aceito;
    Currency desconto_, acrescimo;
    const char* total;
  } casos[] = {
      {"Enter", nullptr, {demais}, false, C(150), C(50), "0,00"},
      {"OK beside a discount that is no amount", "abc", {demais}, false, C(150), C(50), "0,00"},
      {"OK beside a discount lowered with it", "80,00", {}, true, C(80), Currency(), "20,00"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    auto f = Dialogo(1, 100);
    ScriptedDialogs dlg;
    for (const std::string& m : c.mensagens) dlg.expect(m, ModalResult::OK);
    Abre(*f, 0, TForPagto::cVencimento);
    Digita(f->edValorAcrescimo, "50,00");
    Digita(f->edValorDesconto, "150,00");
    // 100 + 50 − 150 is exactly 0,00. Dropping the surcharge alone would make it 100 − 150 = −50.
    ASSERT_EQ(f->pnTotal->text().toStdString(), "0,00");
    f->edValorAcrescimo->setText("0");
    if (c.desconto) {
      f->edValorDesconto->setText(c.desconto);
      // OK checks the discount beside the surcharge. A discount that is no amount is refused with
      // the same message as with Enter, since the 150,00 still in force is above the sale.
      f->btOkClick();
    } else {
      Enter(f->edValorAcrescimo);
    }
    // Only the lowered discount is accepted: 100 − 80 + 0 = 20,00.
    EXPECT_EQ(f->ntPagamentos->currentIndex() == TForPagto::pInicial, c.aceito);
    EXPECT_EQ(f->Desconto, c.desconto_);
    EXPECT_EQ(f->Acrescimo, c.acrescimo);
    EXPECT_EQ(f->pnTotal->text().toStdString(), c.total);
    EXPECT_EQ(dlg.texts(), c.mensagens);
  }
}

// An amount to pay that money cannot hold is refused where it is typed; the
// rest of the dialog goes on as before.
TEST_F(Pagto, ASurchargeBeyondWhatMoneyHoldsIsRefused) {
  for (const bool comOk : {false, true}) {
    SCOPED_TRACE(comOk);
    auto f = Dialogo(1, 100);
    ScriptedDialogs dlg;
    dlg.expect("Valor informado inválido", ModalResult::OK);
    Abre(*f, 0, TForPagto::cVencimento);
    // Too large for the money type once added to the sale.
    f->edValorAcrescimo->setText("922.337.203.685.477,00");
    // OK and Enter give the same single refusal.
    if (comOk)
      f->btOkClick();
    else
      Enter(f->edValorAcrescimo);
    EXPECT_EQ(f->ntPagamentos->currentIndex(), TForPagto::pGets);
    EXPECT_EQ(f->Acrescimo, Currency());
    EXPECT_EQ(f->pnTotal->text().toStdString(), "100,00");
    f->btCancelarClick();
    Abre(*f, 0, TForPagto::cDinheiro);
    Digita(f->edValorRecDinh, "100,00");
    // The first OK leaves the cash page for the grid, and the second accepts the dialog.
    f->btOkClick();
    f->btOkClick();
    EXPECT_EQ(f->result(), QDialog::Accepted);
    EXPECT_EQ(w.Venda.RecebidoDinheiro, C(100));
    EXPECT_EQ(dlg.texts(), std::vector<std::string>{"Valor informado inválido"});
  }
}

// Amounts received that money cannot hold together are refused where the
// second is typed; what was received stays as it was.
TEST_F(Pagto, AnAmountReceivedBeyondWhatMoneyHoldsIsRefused) {
  for (const int coluna : {TForPagto::cDinheiro, TForPagto::cPIX}) {
    SCOPED_TRACE(coluna);
    auto f = Dialogo(1, 100);
    QLineEdit* campo = coluna == TForPagto::cDinheiro ? f->edValorRecDinh : f->edValorRecPIX;
    ScriptedDialogs dlg;
    dlg.expect("Valor informado inválido", ModalResult::OK);
    Abre(*f, 0, coluna);
    Digita(campo, "50,00");
    Abre(*f, 0, coluna);
    // The second amount, added to the 50,00 already received, cannot be held, so the page stays
    // open.
    Digita(campo, "922.337.203.685.470,00");
    EXPECT_EQ(f->ntPagamentos->currentIndex(), coluna == TForPagto::cDinheiro ? TForPagto::pDinheiro : TForPagto::pPIX);
    EXPECT_EQ(Celula(*f, 0, coluna), "50,00");
    EXPECT_EQ(f->pnRecebido->text().toStdString(), "50,00");
    // Cash goes to 110,00 with 10,00 of change. PIX goes to exactly 100,00, with no change.
    Digita(campo, coluna == TForPagto::cDinheiro ? "60,00" : "50,00");
    EXPECT_EQ(f->pnTroco->text().toStdString(), coluna == TForPagto::cDinheiro ? "10,00" : "0,00");
    f->btOkClick();
    f->btOkClick();
    EXPECT_EQ(f->result(), QDialog::Accepted);
    EXPECT_EQ(dlg.texts(), std::vector<std::string>{"Valor informado inválido"});
  }
}

TEST_F(Pagto, OkChecksCreditAndTotals) {
  // Credit limit: 100,00 unsettled against 50,00 available.
  auto f = Dialogo(3, 100, 4);
  {
    ScriptedDialogs dlg;
    dlg.expect(
        "Valor das parcelas não baixadas excede o limite de crédito disponível do cliente.\r\n"
        "Limite de crédito disponível: 50,00\r\nValor das parcelas não baixadas: 100,00",
        ModalResult::OK);
    // None of plan 3 is settled, so all 100,00 counts against client 4's 50,00 of available
    // credit.
    f->btOkClick();
  }
  EXPECT_NE(f->result(), QDialog::Accepted);
  // Settled at the sale and nothing received.
  auto g = Dialogo(1, 100, 5);
  {
    ScriptedDialogs dlg;
    dlg.expect("Dados financeiros não foram informados.", ModalResult::OK);
    g->btOkClick();
  }
  EXPECT_NE(g->result(), QDialog::Accepted);
  // Entry + 30/60 paid with cash, PIX, a cheque and a card on row 1: each
  // means apart.
  auto h = Dialogo(7, 90, 5);
  ScriptedDialogs dlg;
  Abre(*h, 0, TForPagto::cDinheiro);
  Digita(h->edValorRecDinh, "10,00");
  // OK on a means page takes the page and returns to the grid, so the next cell can be opened.
  h->btOkClick();
  Abre(*h, 0, TForPagto::cPIX);
  Digita(h->edValorRecPIX, "5,00");
  Cheque(*h, 0, "10,00", "2");
  h->btOkClick();
  Abre(*h, 0, TForPagto::cCartao);
  h->rbCredito->setChecked(true);
  h->Cb_BandeiraCart->setCurrentIndex(1);
  // The blanks around the code are dropped when it is kept.
  h->Ed_CodAutorizacao->setText(" AUT99 ");
  Digita(h->edValorRecCCredito, "5,00");
  h->btOkClick();
  EXPECT_EQ(h->ntPagamentos->currentIndex(), TForPagto::pInicial);
  h->btOkClick();
  EXPECT_EQ(h->result(), QDialog::Accepted);
  EXPECT_EQ(w.Venda.RecebidoDinheiro, C(10));
  EXPECT_EQ(w.Venda.RecebidoPIX, C(5));
  EXPECT_EQ(w.Venda.RecebidoCheque, C(10));
  EXPECT_EQ(w.Venda.RecebidoCartao, C(5));
  ASSERT_EQ(w.MeiosPagamento->size(), 4u);
  // Means are kept in the order typed: cash, PIX, cheque, card. PIX is 12 and the credit card 2.
  EXPECT_EQ((*w.MeiosPagamento)[1]->Forma, 12);
  EXPECT_EQ((*w.MeiosPagamento)[3]->Forma, 2);
  EXPECT_EQ((*w.MeiosPagamento)[3]->Bandeira, 1);
  EXPECT_EQ((*w.MeiosPagamento)[3]->CodigoAutorizacao, "AUT99");
  ASSERT_EQ(w.Cheques->size(), 1u);
  EXPECT_EQ((*w.Cheques)[0]->Numero, 4711);
  EXPECT_EQ((*w.Cheques)[0]->CnpjCpf, "123.456.789-01");
  EXPECT_TRUE(dlg.texts().empty());
  // The installment's flags are as the plan made them.
  EXPECT_EQ((*w.Parcelas)[0]->Baixa, "S");
  EXPECT_EQ((*w.Parcelas)[1]->Baixa, "N");
}

// The grid stays in sight over the pages: a cell clicked there while a page
// is open does not move what the page writes to another row.
TEST_F(Pagto, APageWritesToTheRowItWasOpenedFor) {
  struct Caso {
    const char* nome;
    int coluna;
    std::function<void(TForPagto&)> digita;
  } casos[] = {
      {"financial data", TForPagto::cVencimento,
       [](TForPagto& f) {
         f.meVencimento->setText("01/01/2031");
         f.cbBaixa->setCurrentIndex(1);
         f.edDuplicata->setText("DUP-1");
       }},
      {"a code looked up", TForPagto::cParcela, [](TForPagto& f) { Digita(f.edContaHistorico, "2"); }},
      {"cash", TForPagto::cDinheiro, [](TForPagto& f) { f.edValorRecDinh->setText("10,00"); }},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    auto f = Dialogo(3);
    ScriptedDialogs dlg;
    std::vector<core::TParcelas> antes;
    for (const auto& p : *w.Parcelas) antes.push_back(*p);
    Abre(*f, 0, c.coluna);
    // The grid stays clickable while the page is open. Moving its current cell must not retarget
    // the page.
    f->sgParcelas->setCurrentCell(1, c.coluna);  // a click on the next row
    c.digita(*f);
    // OK takes the page for row 0, the row it was opened for.
    f->btOkClick();
    EXPECT_EQ(f->ntPagamentos->currentIndex(), TForPagto::pInicial);
    const core::TParcelas& p0 = *(*w.Parcelas)[0];
    const core::TParcelas& p1 = *(*w.Parcelas)[1];
    if (c.coluna == TForPagto::cVencimento) {
      EXPECT_EQ(p0.Vencimento, "01/01/2031");
      EXPECT_EQ(p0.Baixa, "S");
      EXPECT_EQ(p0.Duplicata, "DUP-1");
    }
    if (c.coluna == TForPagto::cParcela) {
      EXPECT_EQ(p0.Conta, 2);
    }
    EXPECT_EQ(f->Recebido(0, TForPagto::cDinheiro), c.coluna == TForPagto::cDinheiro ? C(10) : Currency());
    // The clicked row is as it was.
    EXPECT_EQ(p1.Vencimento, antes[1].Vencimento);
    EXPECT_EQ(p1.Baixa, antes[1].Baixa);
    EXPECT_EQ(p1.Duplicata, antes[1].Duplicata);
    EXPECT_EQ(p1.Conta, antes[1].Conta);
    EXPECT_EQ(f->Recebido(1, TForPagto::cDinheiro), Currency());
  }
}

TEST_F(Pagto, ChequeBankKeptWithinOneVisit) {
  auto f = Dialogo(1, 100);
  ScriptedDialogs dlg;
  // The bank can be typed by name. BANCO DOIS resolves to code 2.
  Cheque(*f, 0, "10,00", "BANCO DOIS");
  // Second cheque of the same visit, no bank typed.
  Digita(f->edValorRecCheque, "10,00");
  Digita(f->edVencChq, "15/02/2031");
  f->btCancelarClick();
  // Reopening the cheque page after Cancelar starts with no bank, so the third cheque has bank 0.
  Abre(*f, 0, TForPagto::cCheque);
  Digita(f->edValorRecCheque, "10,00");
  Digita(f->edVencChq, "15/03/2031");
  ASSERT_EQ(w.Cheques->size(), 3u);
  EXPECT_EQ((*w.Cheques)[0]->Banco, 2);
  EXPECT_EQ((*w.Cheques)[1]->Banco, 2);
  EXPECT_EQ((*w.Cheques)[2]->Banco, 0);
}

TEST_F(Pagto, FinancialCodeLookUps) {
  struct Caso {
    QLineEdit* TForPagto::*campo;
    const char* texto;
    const char* escolha;
    const char* mostrado;
    int codigo;
    const char* titulo;
  } casos[] = {
      {&TForPagto::edContaHistorico, "2", "", "SERVICOS", 2, nullptr},
      {&TForPagto::edContaHistorico, "VENDAS", "", "VENDAS", 1, nullptr},
      {&TForPagto::edContaHistorico, "XX", "2", "SERVICOS", 2, "Seleção de Histórico Padrão"},
      {&TForPagto::edContaHistorico, "99", "", "", 0, "Seleção de Histórico Padrão"},
      {&TForPagto::edReceita, "2", "", "RECEITA", 2, nullptr},
      {&TForPagto::edContaBancaria, "ZZ", "1", "BANCO UM", 1, "Seleção de Contas Bancárias"},
      {&TForPagto::edCentroCusto, "LOJA", "", "LOJA", 3, nullptr},
      {&TForPagto::edCentroCusto, "", "", "", 0, nullptr},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.texto);
    auto f = Dialogo(3);
    // The installment column of row 1 opens the page holding these look-ups.
    Abre(*f, 1, TForPagto::cParcela);
    titulos.clear();
    escolha = c.escolha;
    Digita((*f).*c.campo, c.texto);
    EXPECT_EQ(((*f).*c.campo)->text().toStdString(), c.mostrado);
    const core::TParcelas& p = *(*w.Parcelas)[1];
    // Reads back the installment field that the edited look-up fills. The cost centre is kept as
    // text.
    const int guardado = c.campo == &TForPagto::edContaHistorico  ? p.Conta
                         : c.campo == &TForPagto::edReceita       ? p.Reduzido
                         : c.campo == &TForPagto::edContaBancaria ? p.ContaBancaria
                                                                  : rtl::StrToIntDef(p.CentroCusto, 0);
    EXPECT_EQ(guardado, c.codigo);
    EXPECT_EQ(titulos, c.titulo ? std::vector<std::string>{c.titulo} : std::vector<std::string>{});
    // Esc in a look-up field goes back to the grid.
    Tecla((*f).*c.campo, Qt::Key_Escape);
    EXPECT_EQ(f->ntPagamentos->currentIndex(), TForPagto::pInicial);
  }
}

TEST_F(Pagto, KeysAndCancel) {
  auto f = Dialogo(3);
  // Enter on the grid opens the cell; Esc on a page goes back; Up in the
  // cheque amount stays; Up on a button goes to the grid's last row.
  Abre(*f, 0, TForPagto::cCheque);
  EXPECT_EQ(f->ntPagamentos->currentIndex(), TForPagto::pCheque);
  Tecla(f->edValorRecCheque, Qt::Key_Up);
  EXPECT_EQ(f->ntPagamentos->currentIndex(), TForPagto::pCheque);
  // Esc in a later cheque field does not leave the page.
  Tecla(f->edBanco, Qt::Key_Escape);  // the bank ignores Esc
  EXPECT_EQ(f->ntPagamentos->currentIndex(), TForPagto::pCheque);
  Tecla(f->edValorRecCheque, Qt::Key_Escape);
  EXPECT_EQ(f->ntPagamentos->currentIndex(), TForPagto::pInicial);
  // Up on a button goes back to the grid at its last row, row 2 of plan 3.
  Tecla(f->btOk, Qt::Key_Up);
  EXPECT_EQ(f->sgParcelas->currentRow(), 2);
  // Cancel on another page goes back to the grid; on the grid it cancels.
  Abre(*f, 0, TForPagto::cDinheiro);
  // Cancelar on a page only returns to the grid. The dialog code is still dlgParcelas.
  Enter(f->btCancelar);
  EXPECT_EQ(f->ntPagamentos->currentIndex(), TForPagto::pInicial);
  EXPECT_EQ(w.CodigoDialogo, core::dlgParcelas);
  Tecla(f->sgParcelas, Qt::Key_Escape);
  // Esc on the grid cancels the whole dialog and marks the sale's dialog code as cancelled.
  EXPECT_EQ(w.CodigoDialogo, core::dlgCancelado);
  EXPECT_EQ(f->result(), QDialog::Rejected);
}

// The window coming back to an amount field (a message box closed, another
// window left) is no entering of it: what was typed stays, and Enter takes it.
TEST_F(Pagto, TypedAmountsSurviveTheWindowComingBack) {
  struct Caso {
    int coluna;
    QLineEdit* TForPagto::*campo;
  } casos[] = {{TForPagto::cDinheiro, &TForPagto::edValorRecDinh},
               {TForPagto::cPIX, &TForPagto::edValorRecPIX},
               {TForPagto::cCheque, &TForPagto::edValorRecCheque}};
  for (const Caso& c : casos)
    for (Qt::FocusReason volta : {Qt::ActiveWindowFocusReason, Qt::PopupFocusReason}) {
      SCOPED_TRACE(std::to_string(c.coluna) + " " + std::to_string(volta));
      auto f = Dialogo(1, 100);
      ScriptedDialogs nenhum;
      Abre(*f, 0, c.coluna);
      QLineEdit* campo = (*f).*c.campo;
      campo->setText("40,00");
      // A focus-in with a reason that means the window is coming back, sent straight to the field.
      QFocusEvent ev(QEvent::FocusIn, volta);
      QCoreApplication::sendEvent(campo, &ev);
      EXPECT_EQ(campo->text().toStdString(), "40,00");
      // For the cheque only the kept text is checked. Its Enter goes on to ask for the rest of the
      // cheque.
      if (c.coluna == TForPagto::cCheque) continue;  // the cheque asks its data next
      Enter(campo);
      EXPECT_EQ(Celula(*f, 0, c.coluna), "40,00");
    }
}

// The same for a code field holding the code chosen before: the window
// coming back does not put that code back over the one typed.
TEST_F(Pagto, TypedCodesSurviveTheWindowComingBack) {
  struct Caso {
    int coluna;
    QLineEdit* TForPagto::*campo;
    const char* escolhido;
    const char* digitado;
    const char* mostrado;
  } casos[] = {{TForPagto::cParcela, &TForPagto::edContaHistorico, "2", "VENDAS", "VENDAS"},
               {TForPagto::cCheque, &TForPagto::edBanco, "1", "2", "BANCO DOIS"}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.digitado);
    auto f = Dialogo(3);
    ScriptedDialogs nenhum;
    Abre(*f, 1, c.coluna);
    if (c.coluna == TForPagto::cCheque) Digita(f->edValorRecCheque, "10,00");
    QLineEdit* campo = (*f).*c.campo;
    // A code is chosen first, so the field holds that code's name before different text is typed
    // over it.
    Digita(campo, c.escolhido);
    campo->setText(c.digitado);
    QFocusEvent ev(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
    QCoreApplication::sendEvent(campo, &ev);
    EXPECT_EQ(campo->text().toStdString(), c.digitado);
    Enter(campo);
    // Enter resolves what was typed, not the earlier choice. For the bank, code 2 shows as BANCO
    // DOIS.
    EXPECT_EQ(campo->text().toStdString(), c.mostrado);
  }
}

TEST_F(Pagto, ShownOncePerCloseWhateverActivatesIt) {
  // A refused condition shows its message and no dialog.
  {
    w.Venda = {};
    w.Venda.Condicao = 9;
    w.Venda.Total = 100;
    TForPagto f(w);
    // The dialog is rejected at once if it ever shows, and vezes counts whether it did.
    venda_test::NoPagamento visto([](TForPagto& d) { d.reject(); });
    ScriptedDialogs dlg;
    dlg.expect("A soma dos percentuais das parcelas ultrapassa 100%!", ModalResult::OK);
    EXPECT_FALSE(f.Executa());
    // 30 ms is several ticks of NoPagamento's 5 ms timer, time enough for a dialog shown to be
    // noticed.
    QTest::qWait(30);
    EXPECT_EQ(visto.vezes, 0);
  }
  // A window activation in the middle keeps what was received.
  w.Venda = {};
  w.Venda.Condicao = 1;
  w.Venda.Total = 100;
  TForPagto f(w);
  std::string depois;
  // Runs inside Executa's modal loop, once the dialog is showing.
  venda_test::NoPagamento pagamento([&](TForPagto& d) {
    Abre(d, 0, TForPagto::cDinheiro);
    Digita(d.edValorRecDinh, "100,00");
    // OK leaves the cash page for the grid before the activation event arrives.
    d.btOkClick();
    QEvent ativa(QEvent::WindowActivate);
    // A window activation in the middle of the close, to show that it does not rebuild the grid
    // and lose the 100,00 received.
    QApplication::sendEvent(&d, &ativa);
    QApplication::processEvents();
    depois = d.sgParcelas->item(0, TForPagto::cDinheiro)->text().toStdString();
    // Closes the dialog with OK so that Executa returns.
    venda_test::PressionaOk(d);
  });
  EXPECT_TRUE(f.Executa());
  EXPECT_EQ(depois, "100,00");
  EXPECT_EQ(w.Venda.RecebidoDinheiro, C(100));
}

// The payment kept with a printed order's note keeps PIX apart from cash.
TEST_F(Pagto, ThePaymentKeptWithThePrintedNoteKeepsPIX) {
  const std::string antes = core::PastaPrograma();
  // Points the program folder at the test installation, where the payment is kept.
  core::DefinePastaPrograma(inst.pdv());
  core::TWinPdv v;
  v.Venda.Total = 100;
  v.Venda.RecebidoDinheiro = C(50);
  v.Venda.RecebidoPIX = C(60);
  v.Venda.Troco = C(10);
  const bool guardado = venda::GuardaPagamentoVenda(v);
  core::TWinPdv r;
  const bool restaurado = venda::RestauraPagamentoVenda(r);
  venda::EsquecePagamentoVenda();
  // The folder is put back before any ASSERT. A failed ASSERT returns from the test and would skip
  // this line.
  core::DefinePastaPrograma(antes);
  ASSERT_TRUE(guardado);
  ASSERT_TRUE(restaurado);
  EXPECT_EQ(r.Venda.RecebidoDinheiro, C(50));
  EXPECT_EQ(r.Venda.RecebidoPIX, C(60));
  EXPECT_EQ(r.Venda.Troco, C(10));
}

}  // namespace
