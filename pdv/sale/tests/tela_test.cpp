// The sale screen: the key dispatcher, the header, the start of a sale and the
// item entry, driven through its handlers and keys, offscreen.
#include <QApplication>
#include <QDialog>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <QTreeWidget>
#include <functional>
#include <map>
#include <utility>

#include "pdv/core/inicio.h"
#include "pdv/core/parametros.h"
#include "pdv/core/winpdv.h"
#include "pdv/sale/recording/itens_venda.h"
#include "pdv/sale/recording/razao_venda.h"
#include "pdv/sale/recording/reservas.h"
#include "pdv/sale/recording/tests/sempre_sim.h"
#include "pdv/sale/screen/operacoes.h"
#include "pdv/sale/tests/pagamento_teste.h"
#include "pdv/sale/tests/venda_fixture.h"
#include "platform/bde/session.h"
#include "platform/paradox/storage/env.h"
#include "platform/paradox/tests/crashtest.h"
#include "platform/paradox/tests/fault_sweep.h"
#include "platform/rtl/tests/child_process.h"
#include "platform/vcl/mask_edit.h"
#include "platform/vcl/testing/screenshot.h"
#include "platform/vcl/testing/scripted_dialogs.h"

namespace {

using vcl::ModalResult;
using vcl::testing::ScriptedDialogs;
using venda_test::SempreSim;  // answers Yes (or OK) to everything

class Tela : public venda_test::Venda {};

// The dispatcher: each key in each dialog code, mode and sale state.
TEST_F(Tela, KeyDispatcherTable) {
  Prepara("modo=venda\r\n");
  ASSERT_TRUE(w().CaixaAberto);
  const std::string M = "Não disponivel neste modo de operação !!!";
  const std::string NA = "Não há Venda/Pedido aberto(a) !!!";
  const std::string EA = "Existe Venda/Pedido em aberto !!!";
  const std::string UV = "Uma venda está em andamento!";
  const std::string SAIR = "Deseja realmente abandonar o VOZ?";
  const std::string ABANDONA = "Abandonar rotina de venda que está em andamento ?";
  const std::string RET = "returned";
  const int teclas[] = {Qt::Key_Escape, Qt::Key_F1,  Qt::Key_F2,  Qt::Key_F3,     Qt::Key_F4,
                        Qt::Key_F5,     Qt::Key_F6,  Qt::Key_F7,  Qt::Key_F8,     Qt::Key_F9,
                        Qt::Key_F10,    Qt::Key_F11, Qt::Key_F12, Qt::Key_Delete, Qt::Key_A};
  // Expected message (or "" none) and whether the key comes back, for code 0.
  auto comCodigo0 = [&](int k, int modo, bool aberta) -> std::pair<std::string, bool> {
    const bool m13 = modo == 1 || modo == 3;
    switch (k) {
      case Qt::Key_Escape:
        return {aberta ? ABANDONA : SAIR, false};
      case Qt::Key_F1:
        return {"", false};  // the help, driven below
      case Qt::Key_F2:
        return {(modo == 1 || modo == 4) ? M : aberta ? "" : NA, false};
      case Qt::Key_F7:
        return {aberta ? EA : "", false};  // the printer's settings, driven below
      case Qt::Key_F3:
      case Qt::Key_F8:
      case Qt::Key_F11:
        return {aberta ? EA : "", false};  // the authorisation, driven below
      case Qt::Key_F6:
        return {aberta ? EA : "", false};  // the mode dialog, driven below
      case Qt::Key_F4:
        return {modo == 1 ? M : "", modo == 1};
      case Qt::Key_F5:
        return {m13 ? M : aberta ? UV : "", m13 || aberta};  // the documents dialog, driven below
      case Qt::Key_F9:
        // The fixture's till is open: F9 closes it in every mode.
        return {aberta ? EA : "", false};  // the till dialog, driven below
      case Qt::Key_F12:
        return {"", false};  // the product form, driven below
      default:
        return {"", true};
    }
  };
  auto comOutroCodigo = [&](int k, int codigo, int modo, bool aberta) -> std::pair<std::string, bool> {
    switch (k) {
      case Qt::Key_F4:
        return {modo == 1 ? M : "", modo == 1};
      case Qt::Key_Delete:
        if (codigo != 2) return {"", true};
        if (modo == 1 || modo == 4) return {M, true};
        return {aberta ? "" : NA, !aberta};  // the item cancel, driven below
      case Qt::Key_Escape:
        return {"", false};
      default:
        return {"", true};
    }
  };
  // The dialogs the keys opened, by name, each with the code it ran under.
  std::map<std::string, int> abertos, esperados;
  core::Ganchos.ExecutaModal = [&](QDialog& d) {
    const std::string nome = d.objectName().toStdString();
    const std::map<std::string, int> codigos = {{"ForF1", 1}, {"ForF2", 2}, {"ForF5", 5}, {"ForAutoriza", 8},
                                                {"ForF6", 6}, {"ForF7", 7}, {"ForF9", 9}, {"ForIte", 12}};
    EXPECT_TRUE(codigos.count(nome)) << nome;
    if (codigos.count(nome)) {
      EXPECT_EQ(w().CodigoDialogo, codigos.at(nome)) << nome;
    }
    ++abertos[nome];
  };
  for (int codigo : {0, 2, 14})
    for (int modo = 1; modo <= 4; ++modo)
      for (int aberta = 0; aberta < 2; ++aberta)
        for (int k : teclas) {
          SCOPED_TRACE("key " + QKeySequence(k).toString().toStdString() + " code " + std::to_string(codigo) +
                       " mode " + std::to_string(modo) + (aberta ? " open" : " closed"));
          w().Modo = static_cast<core::TModoOperacao>(modo);
          w().Venda.Aberta = aberta;
          w().CodigoDialogo = static_cast<core::TCodigoDialogo>(codigo);
          const auto [msg, volta] = codigo == 0 ? comCodigo0(k, modo, aberta) : comOutroCodigo(k, codigo, modo, aberta);
          ScriptedDialogs dlg;
          if (!msg.empty()) dlg.expect(msg, (msg == SAIR || msg == ABANDONA) ? ModalResult::No : ModalResult::OK);
          if (codigo == 2 && k == Qt::Key_Delete && modo != 1 && modo != 4 && aberta) ++esperados["ForF2"];
          if (codigo == 0) {
            if (k == Qt::Key_F12) ++esperados["ForIte"];
            if (k == Qt::Key_F1) ++esperados["ForF1"];
            if (k == Qt::Key_F5 && (modo == 2 || modo == 4) && !aberta) ++esperados["ForF5"];
            if ((k == Qt::Key_F3 || k == Qt::Key_F8 || k == Qt::Key_F11) && !aberta) ++esperados["ForAutoriza"];
            if (k == Qt::Key_F6 && !aberta) ++esperados["ForF6"];
            if (k == Qt::Key_F7 && !aberta) ++esperados["ForF7"];
            if (k == Qt::Key_F9 && !aberta) ++esperados["ForF9"];
          }
          EXPECT_EQ(form->TrataTeclaFuncao(k, false), volta ? k : 0);
          // Launchers give the keyboard back; so does the list while it is empty.
          if (codigo == 0 || k == Qt::Key_Escape) {
            EXPECT_EQ(w().CodigoDialogo, core::dlgNenhum);
          }
          if (k == Qt::Key_F4 && !volta) {
            EXPECT_TRUE(form->Ed_Quant->isEnabled() && form->Ed_Desconto->isEnabled());
          }
        }
  EXPECT_EQ(abertos, esperados);
  core::Ganchos.ExecutaModal = [](QDialog& d) { d.exec(); };
  EXPECT_TRUE(form->isVisible());
}

TEST_F(Tela, KeyHookDispatchesOnlyForTheScreenWithCodeZero) {
  Prepara("modo=venda\r\n");
  form->InstalaGanchoTeclado();
  QApplication::setActiveWindow(form.get());
  form->Ed_Vend->setFocus();
  int ajudas = 0;
  core::Ganchos.ExecutaModal = [&](QDialog& d) { ajudas += d.objectName() == "ForF1"; };
  {
    ScriptedDialogs dlg;
    QTest::keyClick(form->Ed_Vend, Qt::Key_F1);
    EXPECT_EQ(ajudas, 1);
  }
  {
    // A code other than 0: the hook leaves the key alone.
    w().CodigoDialogo = core::dlgAutorizacao;
    ScriptedDialogs dlg;
    QTest::keyClick(form->Ed_Vend, Qt::Key_F1);
    w().CodigoDialogo = core::dlgNenhum;
    EXPECT_EQ(ajudas, 1);
  }
  {
    // Ed_Codigo dispatches by itself: a refused F5 shows its message once.
    w().Venda.Aberta = true;
    ScriptedDialogs dlg;
    dlg.expect("Uma venda está em andamento!", ModalResult::OK);
    QTest::keyClick(form->Ed_Codigo, Qt::Key_F5);
  }
  // Esc asks before the program ends; No keeps it.
  w().Venda.Aberta = false;
  ScriptedDialogs dlg;
  dlg.expect("Deseja realmente abandonar o VOZ?", vcl::DlgType::Confirmation, vcl::DlgButtons::YesNo, ModalResult::No);
  QTest::keyClick(form->Ed_Vend, Qt::Key_Escape);
  EXPECT_TRUE(form->isVisible());
}

// The header fields' rows: Up goes back from the condition and the customer, not from the
// seller; keys with no case of their own reach the edit.
TEST_F(Tela, EachHeaderFieldsKeysGoWhereItsRowSendsThem) {
  Prepara("modo=venda\r\n");
  Ativa();
  struct Caso {
    const char* oque;
    QLineEdit* campo;
    Qt::Key key;
    QLineEdit* foco;
    const char* texto;
  };
  const Caso casos[] = {
      {"Up from the condition", form->Ed_Cond, Qt::Key_Up, form->Ed_Vend, ""},
      {"Up from the customer", form->Ed_Cli, Qt::Key_Up, form->Ed_Cond, ""},
      {"Up in the seller", form->Ed_Vend, Qt::Key_Up, form->Ed_Vend, ""},
      {"a digit in the seller", form->Ed_Vend, Qt::Key_7, form->Ed_Vend, "7"},
      {"a digit in the customer", form->Ed_Cli, Qt::Key_3, form->Ed_Cli, "3"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.oque);
    ScriptedDialogs dlg;
    c.campo->clear();
    c.campo->setFocus();
    QTest::keyClick(c.campo, c.key);  // with its text, as a keyboard sends it
    dlg.verify();
    EXPECT_EQ(QApplication::focusWidget(), c.foco);
    EXPECT_EQ(c.campo->text().toStdString(), c.texto);
  }
}

TEST_F(Tela, HeaderByCodeAndByNameStartsTheSale) {
  Prepara("modo=venda\r\n");
  ScriptedDialogs dlg;
  Digita(form->Ed_Vend, "JOAO SILVA");
  form->Ed_VendKeyPress(Qt::Key_Return);
  Digita(form->Ed_Cond, "2");
  form->Ed_CondKeyPress(Qt::Key_Return);
  Digita(form->Ed_Cli, "LOJA PAULISTA");  // has a CNPJ: no question
  form->Ed_CliKeyPress(Qt::Key_Return);
  EXPECT_EQ(form->CodigoVendedor, 5);
  EXPECT_EQ(form->Ed_Vend->text().toStdString(), "JOAO SILVA");
  EXPECT_EQ(form->Ed_Cond->text().toStdString(), "PRAZO");
  EXPECT_EQ(w().Venda.Aberta, 1);
  EXPECT_EQ(w().Venda.Vendedor, 5);
  EXPECT_EQ(w().Venda.Condicao, 2);
  EXPECT_EQ(w().Venda.Cliente, 2);
  EXPECT_EQ(w().Venda.ColunaPreco, "2");
  EXPECT_EQ(w().Venda.Cfop, "6.102");
  EXPECT_EQ(w().Venda.ModeloDocumento, "55");
  EXPECT_FALSE(form->Ed_Vend->isEnabled() || form->Ed_Cond->isEnabled() || form->Ed_Cli->isEnabled());
  EXPECT_EQ(form->Ed_Total->text().toStdString(), "0,00");
  // The condition's group saved the sale's header into VOZ.INI.
  const std::string ini = inst->leProg("VOZ.INI");
  EXPECT_NE(ini.find("vendedor=5"), std::string::npos);
  EXPECT_NE(ini.find("condicao=2"), std::string::npos);
  EXPECT_TRUE(dlg.calls().empty());
}

// A header edit entered shows its chosen code; the window coming back (a
// dialog closed) keeps the name. Either way it is selected: what the operator
// types replaces it.
TEST_F(Tela, TypedHeaderCodeReplacesTheShownOne) {
  Prepara("modo=venda\r\n");
  ScriptedDialogs dlg;
  struct Caso {
    Qt::FocusReason razao;
    const char* mostrado;
  };
  for (const Caso& c : {Caso{Qt::TabFocusReason, "5"}, Caso{Qt::MouseFocusReason, "5"}, Caso{Qt::OtherFocusReason, "5"},
                        Caso{Qt::ActiveWindowFocusReason, "JOAO SILVA"}, Caso{Qt::PopupFocusReason, "JOAO SILVA"}}) {
    Digita(form->Ed_Vend, "5");
    form->Ed_VendKeyPress(Qt::Key_Return);
    ASSERT_EQ(form->Ed_Vend->text().toStdString(), "JOAO SILVA");
    QFocusEvent volta(QEvent::FocusIn, c.razao);
    QCoreApplication::sendEvent(form->Ed_Vend, &volta);
    EXPECT_EQ(form->Ed_Vend->text().toStdString(), c.mostrado) << c.razao;
    QTest::keyClicks(form->Ed_Vend, "2");
    EXPECT_EQ(form->Ed_Vend->text().toStdString(), "2") << c.razao;
  }
}

// The consumer's document typed in its dialog: the sale starts with the
// client's name on screen, though the window came back to the client field
// between the question and the dialog.
TEST_F(Tela, TheClientsNameStaysAfterTheConsumerDocument) {
  Prepara("modo=venda\r\n");
  ScriptedDialogs dlg;
  dlg.expect("O Cliente não possui CPF e/ou CNPJ cadastrado. \r\nDeseja incluir estes dados manualmente e continuar?",
             ModalResult::Yes);
  dlg.expect("Relatório não disponível!", ModalResult::OK);
  core::Ganchos.ExecutaModal = [&](QDialog& d) {
    QFocusEvent volta(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
    QCoreApplication::sendEvent(form->Ed_Cli, &volta);
    auto* doc = d.findChild<vcl::TMaskEdit*>("Ed_CPF_CNPJ");
    ASSERT_NE(doc, nullptr);
    doc->SetText("123456789-01");
    d.accept();
  };
  DigitaCabecalho("5", "1", "1");
  ASSERT_EQ(w().Venda.Aberta, 1);
  EXPECT_EQ(form->DocumentoConsumidor, "123456789-01");
  EXPECT_EQ(form->Ed_Cli->text().toStdString(), "CONSUMIDOR");
}

TEST_F(Tela, MissingHeaderFieldsAreReportedInOrder) {
  Prepara("modo=pedido\r\n", 3);
  struct Caso {
    int vend, cond, cli;
    std::string mensagem;
  };
  for (const Caso& c : {Caso{0, 1, 7, "Informe o Vendedor!"}, Caso{0, 0, 0, "Informe o Vendedor!"},
                        Caso{5, 1, 0, "Informe o Cliente!"}, Caso{5, 0, 7, "Informe a Condição de Pagamento!"}}) {
    form->CodigoVendedor = c.vend;
    form->CodigoCondicao = c.cond;
    form->CodigoCliente = c.cli;
    ScriptedDialogs dlg;
    dlg.expect(c.mensagem, ModalResult::OK);
    EXPECT_FALSE(form->IniciaVenda());
    EXPECT_EQ(w().Venda.Aberta, 0);
    EXPECT_EQ(w().CodigoDialogo, core::dlgNenhum);
  }
}

TEST_F(Tela, CfopAndDocumentModelFromClientState) {
  Prepara("modo=venda\r\n");
  struct Caso {
    int cliente;
    std::string cfop;
  };
  for (const Caso& c : {Caso{7, "5.102"}, Caso{2, "6.102"}, Caso{4, "7.102"}, Caso{0, "5.102"}}) {
    w().Venda.Cliente = c.cliente;
    w().Venda.Condicao = 1;
    form->CarregaCondicaoVenda();
    EXPECT_EQ(w().Venda.Cfop, c.cfop) << c.cliente;
    EXPECT_EQ(w().Venda.ModeloDocumento, "65");
  }
}

TEST_F(Tela, ClientWithoutDocumentsIsAskedForTheConsumerDocument) {
  Prepara("modo=consulta\r\n", 1);
  form->Ed_Cli->setEnabled(true);
  ScriptedDialogs dlg;
  dlg.expect("O Cliente não possui CPF e/ou CNPJ cadastrado. \r\nDeseja incluir estes dados manualmente e continuar?",
             vcl::DlgType::Warning, vcl::DlgButtons::YesNo, ModalResult::Yes);
  // The NFC-e library is asked first; it is not in the program folder.
  dlg.expect("Relatório não disponível!", ModalResult::OK);
  // The document dialog, left by Cancel: no document.
  int documentos = 0;
  core::Ganchos.ExecutaModal = [&](QDialog& d) {
    ++documentos;
    EXPECT_EQ(d.windowTitle().toStdString(), "Incluir CNPJ e/ou CPF");
    d.reject();
  };
  Digita(form->Ed_Cli, "CONSUMIDOR");
  form->Ed_CliKeyPress(Qt::Key_Return);
  EXPECT_EQ(documentos, 1);
  EXPECT_EQ(form->CodigoCliente, 1);
  EXPECT_EQ(form->DocumentoConsumidor, "");
  EXPECT_EQ(w().Venda.Aberta, 0);  // mode 1 only confirms the client
  EXPECT_EQ(w().Venda.Historico, 0);
}

// The sale's total is kept between items, each line the screen adds counted
// into it; any other write to the sale's table is read again, one inside a
// transaction as well.
TEST_F(Tela, TheKeptTotalFollowsEveryWriteToTheSalesTable) {
  Prepara("modo=venda\r\nCampos_Valor=sim\r\n");
  AbreVenda();
  ScriptedDialogs dlg;
  bde::TTable& t = TbTmpPdv;
  auto vai = [&t](int linha) {
    t.Refresh();
    t.First();
    t.MoveBy(linha);
  };
  auto acrescenta = [&t](double valor) {
    t.Append();
    t.FieldByName("STA_TMP")->SetAsInteger(5);
    t.FieldByName("ITE_TMP")->SetAsString("000001");
    t.FieldByName("VTO_TMP")->SetAsFloat(valor);
    t.Post();
  };
  const std::pair<const char*, std::function<void()>> casos[] = {
      {"a value changed",
       [&] {
         vai(0);
         t.Edit();
         t.FieldByName("VTO_TMP")->SetAsFloat(1.25);
         t.Post();
       }},
      {"a line cancelled",
       [&] {
         vai(1);
         t.Edit();
         t.FieldByName("STA_TMP")->SetAsInteger(6);
         t.Post();
       }},
      {"a line appended", [&] { acrescenta(2); }},
      {"a line deleted",
       [&] {
         vai(0);
         t.Delete();
       }},
      {"a line appended in a transaction",
       [&] {
         t.Session().StartTransaction();
         acrescenta(0.35);
         EXPECT_EQ(venda::TotalVenda(), recording::LeRazao(t).Bens.ToDouble()) << "before the commit";
         t.Session().Commit();
       }},
  };
  double esperado = 0;
  for (const auto& [nome, escreve] : casos) {
    SCOPED_TRACE(nome);
    Item("7891000100103");
    esperado += 5.5;
    EXPECT_EQ(venda::TotalVenda(), esperado) << "the screen's line counted";
    escreve();
    esperado = recording::LeRazao(t).Bens.ToDouble();
    EXPECT_EQ(venda::TotalVenda(), esperado);
  }
  EXPECT_EQ(form->LinhasItens(), 5);
  EXPECT_TRUE(dlg.calls().empty());
}

TEST_F(Tela, RingsUpItemsByEachLookUpIntoListAndTable) {
  Prepara("modo=venda\r\nCampos_Valor=sim\r\n");
  AbreVenda();
  respostas = {"000004"};
  ScriptedDialogs dlg;
  for (const char* codigo : {"7891000100103", "22", "000003", "OLEO DE SOJA", "MAC"}) Item(codigo);
  EXPECT_EQ(titulosPedidos, std::vector<std::string>{"Seleciona Produto"});
  ASSERT_EQ(form->LinhasItens(), 5);
  EXPECT_EQ(form->LinhaItem(0), "1;ARROZ TIPO 1;5,50;0,00;1,00;5,50");
  EXPECT_EQ(form->LinhaItem(4), "5;MACARRAO;5,50;0,00;1,00;5,50");
  const auto rows = LinhasTmp();
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[1], (std::vector<std::string>{"5", "0", "000002", "5,5", "1", "0", "5,5", "1"}));
  // Enter on an empty code shows the total and moves on to the amount received.
  Item("");
  EXPECT_EQ(form->Ed_Total->text().toStdString(), "27,50");
  EXPECT_TRUE(dlg.calls().empty());
  vcl::testing::saveScreenshotAs(form.get(), "venda_aberta");
}

TEST_F(Tela, PriceComesFromTheConditionColumn) {
  Prepara("modo=venda\r\n");
  struct Caso {
    std::string cond;
    std::string unit;
  };
  for (const Caso& c : {Caso{"1", "5,50"}, Caso{"2", "6,00"}, Caso{"3", "3,10"}, Caso{"4", "0,00"}}) {
    w().Venda.Condicao = std::stoi(c.cond);
    form->CarregaCondicaoVenda();
    Digita(form->Ed_Codigo, "11");
    ScriptedDialogs dlg;
    ASSERT_TRUE(form->LocalizaItem());
    EXPECT_EQ(form->Ed_Unit->text().toStdString(), c.unit) << c.cond;
    EXPECT_EQ(form->Ed_Codigo->text().toStdString(), "7891000100103");
  }
}

TEST_F(Tela, ItemLookUpFailures) {
  Prepara("modo=venda\r\n");
  AbreVenda();
  struct Caso {
    std::string codigo;
    std::vector<std::string> mensagens;
  };
  const Caso casos[] = {
      {"NADA", {"Produto não foi selecionado", "Item não encontrado : NADA"}},
      {"7891000600605", {"Item (7891000600605) \r\nSEM ESTOQUE\r\n não tem dados de estoque."}},
      {"7891000700702", {"Modelo tributário do item não localizado"}},
  };
  for (const Caso& c : casos) {
    respostas = {""};
    ScriptedDialogs dlg;
    for (const auto& m : c.mensagens) dlg.expect(m, ModalResult::OK);
    Item(c.codigo);
    EXPECT_EQ(form->LinhasItens(), 0);
    EXPECT_EQ(w().Venda.ModeloTributario, c.codigo == "7891000700702" ? 0 : w().Venda.ModeloTributario);
  }
  EXPECT_TRUE(LinhasTmp().empty());
}

TEST_F(Tela, ValueEditingWithF4AndBadInput) {
  Prepara("modo=venda\r\nCampos_Valor=sim\r\n");
  EXPECT_FALSE(form->Ed_Unit->isEnabled() || form->Ed_Quant->isEnabled() || form->Ed_Desconto->isEnabled());
  AbreVenda();
  EXPECT_EQ(form->TrataTeclaFuncao(Qt::Key_F4, true), 0);
  EXPECT_TRUE(form->Ed_Quant->isEnabled() && form->Ed_Desconto->isEnabled());
  EXPECT_FALSE(form->Ed_Unit->isEnabled());
  ScriptedDialogs dlg;
  Item("7891000100103");
  EXPECT_EQ(w().CodigoDialogo, core::dlgValoresItem);
  struct Caso {
    QLineEdit* campo;
    std::string texto, mensagem;
  };
  const Caso ruins[] = {
      {form->Ed_Desconto, "-1", "Percentual de desconto inválido"},
      {form->Ed_Desconto, "abc", "Percentual de desconto inválido"},
      {form->Ed_Desconto, "5,51", "Percentual de desconto inválido"},  // more than the line
      {form->Ed_Quant, "0", "Quantidade não deve ser ZERO"},
      {form->Ed_Quant, "", "Quantidade não deve ser ZERO"},
      {form->Ed_Quant, "-2", "Quantidade não deve ser ZERO"},
      {form->Ed_Quant, "0,0004", "Quantidade não deve ser ZERO"},  // no thousandth
      {form->Ed_Unit, "0", "Valor Unitário deve ser maior que 0(Zero)"},
      {form->Ed_Unit, "-1", "Valor Unitário deve ser maior que 0(Zero)"},
      {form->Ed_Unit, "0,004", "Valor Unitário deve ser maior que 0(Zero)"},  // no cent
      {form->Ed_Quant, "x", "Quantidade não deve ser ZERO"},                  // a word reads as zero
      {form->Ed_Unit, "abc", "Valor Unitário deve ser maior que 0(Zero)"},
      // A dot that separates no thousands makes no number, not a smaller one.
      {form->Ed_Quant, "1,000.50", "Quantidade não deve ser ZERO"},
      {form->Ed_Unit, "5.5", "Valor Unitário deve ser maior que 0(Zero)"},
      {form->Ed_Desconto, "1,000.50", "Percentual de desconto inválido"},
      // More than money holds is no zero.
      {form->Ed_Quant, "1000000000000000", "Valor informado inválido"},
      {form->Ed_Unit, "99999999999999999999", "Valor informado inválido"},
  };
  for (const Caso& c : ruins) {
    dlg.expect(c.mensagem, ModalResult::OK);
    Digita(c.campo, c.texto);
    form->Ed_UnitKeyPress(c.campo);
    EXPECT_EQ(form->LinhasItens(), 0) << c.texto;
    EXPECT_EQ(form->Ed_Unit->text().toStdString(), "5,50") << c.texto;
  }
  Digita(form->Ed_Desconto, "1,5");
  form->Ed_UnitKeyPress(form->Ed_Desconto);
  Digita(form->Ed_Quant, "2,125");
  form->Ed_UnitKeyPress(form->Ed_Quant);
  ASSERT_EQ(form->LinhasItens(), 1);
  EXPECT_EQ(form->LinhaItem(0), "1;ARROZ TIPO 1;5,50;1,50;2,13;10,19");
  const auto rows = LinhasTmp();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][4], "2,125");  // quantities keep three decimals
  EXPECT_EQ(rows[0][6], "10,19");
  EXPECT_DOUBLE_EQ(w().Venda.DescontoItens, 1.5);
  // The value fields close again, as Campos_Valor says.
  EXPECT_FALSE(form->Ed_Quant->isEnabled());
}

// A discount as large as the line's price times a weighed quantity takes the
// whole line: 4,50 x 0,300 is 1,35 in cents, whatever the binary product.
TEST_F(Tela, ADiscountEqualToTheLineIsTakenInCents) {
  Prepara("modo=venda\r\n");
  AbreVenda();
  struct Caso {
    std::string unit, desconto, quant, linha;
  };
  const Caso casos[] = {
      {"4,50", "1,35", "0,3", "1;ARROZ TIPO 1;4,50;1,35;0,30;0,00"},
      {"0,40", "0,14", "0,35", "2;ARROZ TIPO 1;0,40;0,14;0,35;0,00"},
      {"24,90", "17,43", "0,7", "3;ARROZ TIPO 1;24,90;17,43;0,70;0,00"},
  };
  ScriptedDialogs dlg;
  for (const Caso& c : casos) {
    Item("11");
    ASSERT_EQ(w().CodigoDialogo, core::dlgValoresItem);
    Digita(form->Ed_Unit, c.unit);
    form->Ed_UnitKeyPress(form->Ed_Unit);
    Digita(form->Ed_Desconto, c.desconto);
    form->Ed_UnitKeyPress(form->Ed_Desconto);
    Digita(form->Ed_Quant, c.quant);
    form->Ed_UnitKeyPress(form->Ed_Quant);
    const int n = form->LinhasItens();
    ASSERT_GE(n, 1) << c.quant;
    EXPECT_EQ(form->LinhaItem(n - 1), c.linha);
  }
  EXPECT_EQ(form->LinhasItens(), 3);
  // A cent above the line is still refused.
  Item("11");
  Digita(form->Ed_Unit, "4,50");
  form->Ed_UnitKeyPress(form->Ed_Unit);
  Digita(form->Ed_Desconto, "1,36");
  form->Ed_UnitKeyPress(form->Ed_Desconto);
  dlg.expect("Percentual de desconto inválido", ModalResult::OK);
  Digita(form->Ed_Quant, "0,3");
  form->Ed_UnitKeyPress(form->Ed_Quant);
  EXPECT_EQ(form->LinhasItens(), 3);
}

// A line, or a sale with it, that money cannot hold is refused where it is
// typed, the item as it was: the close could not charge it.
TEST_F(Tela, ValuesMoneyCannotHoldAreRefusedWhereTyped) {
  Prepara("modo=venda\r\n");
  AbreVenda();
  ScriptedDialogs dlg;
  Item("11");
  ASSERT_EQ(w().CodigoDialogo, core::dlgValoresItem);
  // 550.000.000.000.000,00, within money.
  Digita(form->Ed_Quant, "100000000000000");
  form->Ed_UnitKeyPress(form->Ed_Quant);
  ASSERT_EQ(form->LinhasItens(), 1);
  Item("11");
  struct Caso {
    std::string preco, quantidade;
  };
  const Caso casos[] = {
      {"5,50", "200000000000000"},  // the line itself
      {"5,50", "100000000000000"},  // the sale with the line
      {"400000000000000", "1"},     // the sale with the price
  };
  for (const Caso& c : casos) {
    Digita(form->Ed_Unit, c.preco);
    form->Ed_UnitKeyPress(form->Ed_Unit);
    dlg.expect("Valor informado inválido", ModalResult::OK);
    Digita(form->Ed_Quant, c.quantidade);
    form->Ed_UnitKeyPress(form->Ed_Quant);
    EXPECT_EQ(form->LinhasItens(), 1) << c.quantidade;
    EXPECT_EQ(LinhasTmp().size(), 1u) << c.quantidade;
    EXPECT_EQ(form->Ed_Quant->text().toStdString(), "0,00") << c.quantidade;
    EXPECT_EQ(w().CodigoDialogo, core::dlgValoresItem) << c.quantidade;
  }
  Digita(form->Ed_Unit, "5,50");
  form->Ed_UnitKeyPress(form->Ed_Unit);
  Digita(form->Ed_Quant, "2");
  form->Ed_UnitKeyPress(form->Ed_Quant);
  EXPECT_EQ(form->LinhasItens(), 2);
  EXPECT_EQ(LinhasTmp().size(), 2u);
}

// Without the value fields the item's one unit is refused the same way
// when the sale cannot hold it.
TEST_F(Tela, AnItemTheSaleTotalCannotHoldIsRefused) {
  Prepara("modo=venda\r\nCampos_Valor=sim\r\n");
  AbreVenda();
  ScriptedDialogs dlg;
  form->TrataTeclaFuncao(Qt::Key_F4, true);
  Item("11");
  // 922.337.203.685.474,50: just within money.
  Digita(form->Ed_Quant, "167697673397359");
  form->Ed_UnitKeyPress(form->Ed_Quant);
  ASSERT_EQ(form->LinhasItens(), 1);
  ASSERT_FALSE(form->Ed_Quant->isEnabled());
  dlg.expect("Valor informado inválido", ModalResult::OK);
  Item("11");
  EXPECT_EQ(form->LinhasItens(), 1);
  EXPECT_EQ(LinhasTmp().size(), 1u);
  EXPECT_EQ(form->Ed_Codigo->text().toStdString(), "");
  EXPECT_EQ(form->Ed_Tot->text().toStdString(), "0,00");
}

TEST_F(Tela, EscapeDuringValueEditingDropsTheItem) {
  Prepara("modo=venda\r\n");
  AbreVenda();
  ScriptedDialogs dlg;
  Item("22");
  EXPECT_EQ(w().CodigoDialogo, core::dlgValoresItem);
  EXPECT_EQ(form->TrataTeclaFuncao(Qt::Key_Escape, false), 0);
  EXPECT_EQ(w().CodigoDialogo, core::dlgNenhum);
  EXPECT_EQ(w().Venda.ItemAtual, "");
  EXPECT_EQ(form->Ed_Unit->text().toStdString(), "0,00");
  EXPECT_EQ(form->Ed_PainelInferior->text().toStdString(), "");
  EXPECT_EQ(form->LinhasItens(), 0);
}

TEST_F(Tela, StockControlRefusesOrAsksToReserve) {
  Prepara("modo=venda\r\nCampos_Valor=sim\r\n");
  AbreVenda();
  std::string cfg(100, 'N');
  cfg[14] = 'S';  // stock control
  CfgEmpresa(cfg);
  auto reservado = [&] {
    TbSit.Locate("ite_sit", bde::Variant(std::string("000001")));
    return TbSit.FieldByName("sre_sit")->AsFloat();
  };
  form->TrataTeclaFuncao(Qt::Key_F4, true);
  auto vende = [&](const std::string& quant) {
    Item("11");
    Digita(form->Ed_Quant, quant);
    form->Ed_UnitKeyPress(form->Ed_Quant);
    form->TrataTeclaFuncao(Qt::Key_F4, true);
  };
  {
    ScriptedDialogs dlg;
    dlg.expect("Saldo disponível menor que saldo solicitado", ModalResult::OK);
    vende("11");
    EXPECT_EQ(form->LinhasItens(), 0);
    vende("10");  // the whole stock
    EXPECT_EQ(form->LinhasItens(), 1);
    EXPECT_DOUBLE_EQ(reservado(), 0);
  }
  cfg[36] = 'S';  // negative stock allowed on request
  CfgEmpresa(cfg);
  const std::string pergunta =
      "Saldo disponível é menor que saldo solicitado na venda \r\nDeseja deixar o saldo negativo no estoque e "
      "continuar?";
  ScriptedDialogs dlg;
  dlg.expect(pergunta, vcl::DlgType::Warning, vcl::DlgButtons::YesNo, ModalResult::No);
  vende("12");
  EXPECT_EQ(form->LinhasItens(), 1);
  dlg.expect(pergunta, ModalResult::Yes);
  vende("12");
  EXPECT_EQ(form->LinhasItens(), 2);
  EXPECT_DOUBLE_EQ(reservado(), 12);
}

// What an item line costs the disk, counted: its row (and the reservation of
// short stock, in the row's transaction) is one durable commit, whether the
// stock is checked or not. The run's first commit over two tables also names
// the transaction log in both tables' journals: counted from the second on.
TEST_F(Tela, AnItemLineIsOneSync) {
  Prepara("modo=venda\r\nCampos_Valor=sim\r\n");
  AbreVenda();
  struct Caso {
    const char* nome;
    bool controle;    // stock control
    std::string qtd;  // of the 10 in stock
    double reserva;   // SRE_SIT after the line
    bool conta;       // syncs counted
  };
  const Caso casos[] = {
      {"without stock control", false, "4", 0, true},
      {"stock covers it", true, "4", 0, true},
      {"short stock, first two-table commit", true, "12", 12, false},
      {"short stock, negative balance accepted", true, "12", 24, true},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    std::string cfg(100, 'N');
    cfg[14] = c.controle ? 'S' : 'N';
    cfg[36] = 'S';  // negative stock allowed on request
    CfgEmpresa(cfg);
    form->TrataTeclaFuncao(Qt::Key_F4, true);
    Item("11");
    Digita(form->Ed_Quant, c.qtd);
    const int linhas = form->LinhasItens();
    ScriptedDialogs dlg;
    if (c.reserva > 0)
      dlg.expect(
          "Saldo disponível é menor que saldo solicitado na venda \r\nDeseja deixar o saldo negativo no estoque e "
          "continuar?",
          ModalResult::Yes);
    const long antes = paradox::crashtest::ownSyncsSoFar();
    form->Ed_UnitKeyPress(form->Ed_Quant);
    if (c.conta) {
      EXPECT_EQ(paradox::crashtest::ownSyncsSoFar() - antes, 1);
    }
    EXPECT_EQ(form->LinhasItens(), linhas + 1);
    EXPECT_DOUBLE_EQ(Reservado("000001"), c.reserva);
    TbSit.Refresh();
    ASSERT_TRUE(TbSit.Locate("ite_sit", bde::Variant(std::string("000001"))));
    EXPECT_DOUBLE_EQ(TbSit.FieldByName("sfi_sit")->AsFloat(), 10);
  }
}

// At the stock question another station writes 3 of the item off; then
// answers Yes. What that station's write-off reported is kept.
class BaixaDuranteAPergunta : public vcl::DialogService {
 public:
  // The item and stock tables by their paths.
  BaixaDuranteAPergunta(std::string central, std::string empresa)
      : central_(std::move(central)), empresa_(std::move(empresa)), anterior_(vcl::setDialogs(this)) {}
  ~BaixaDuranteAPergunta() override { vcl::setDialogs(anterior_); }
  vcl::ModalResult show(const vcl::DialogCall& c) override {
    textos.push_back(c.text);
    outra = rtl_test::RunInChild([&] {
      bde::TTable ite, sit;
      ite.TableName = central_;
      sit.TableName = empresa_;
      ite.Open();
      sit.Open();
      recording::TabelasVenda t;
      t.TbIte = &ite;
      t.TbSit = &sit;
      recording::DadosEmpresa empresa;
      empresa.cfg_emp = std::string(14, 'N') + "S";
      std::string baixa = "S", reserva = "N";
      recording::BaixaEstoqueItem(t, empresa, "000001", baixa, reserva, 3, 0);
      return baixa == "S";
    });
    return vcl::ModalResult::Yes;
  }
  std::vector<std::string> textos;
  int outra = -1;

 private:
  std::string central_, empresa_;
  vcl::DialogService* anterior_;
};

// A sale open, without value fields, in a company that controls its stock and
// lets the operator leave it negative.
void VendaComEstoqueNegativo(venda_test::Venda& v) {
  v.Prepara("modo=venda\r\nCampos_Valor=sim\r\n");
  v.AbreVenda();
  std::string cfg(100, 'N');
  cfg[14] = 'S';  // stock control
  cfg[36] = 'S';  // negative stock allowed on request
  v.CfgEmpresa(cfg);
}

TEST_F(Tela, NoStockLockIsHeldWhileTheStockQuestionIsOnScreen) {
  VendaComEstoqueNegativo(*this);
  form->TrataTeclaFuncao(Qt::Key_F4, true);
  BaixaDuranteAPergunta dlg(TbIte.TableName, TbSit.TableName);
  Item("11");
  Digita(form->Ed_Quant, "12");
  form->Ed_UnitKeyPress(form->Ed_Quant);
  ASSERT_EQ(dlg.textos.size(), 1u);
  EXPECT_EQ(dlg.outra, 0) << "the other station's write-off was refused";
  EXPECT_EQ(form->LinhasItens(), 1);
  // Re-read after the answer: the other station's write-off stands, and the
  // line reserved its 12.
  TbSit.Refresh();
  ASSERT_TRUE(TbSit.Locate("ite_sit", bde::Variant(std::string("000001"))));
  EXPECT_DOUBLE_EQ(TbSit.FieldByName("sfi_sit")->AsFloat(), 7);
  EXPECT_DOUBLE_EQ(TbSit.FieldByName("sre_sit")->AsFloat(), 12);
}

// Each message takes the activation to a window of its own and leaves it
// there, as a message box does on a screen without a window manager.
class MensagemRoubaAtivacao : public vcl::DialogService {
 public:
  MensagemRoubaAtivacao() : anterior_(vcl::setDialogs(this)) { outra.resize(200, 100); }
  ~MensagemRoubaAtivacao() override { vcl::setDialogs(anterior_); }
  vcl::ModalResult show(const vcl::DialogCall& c) override {
    textos.push_back(c.text);
    outra.show();
    QApplication::setActiveWindow(&outra);
    QCoreApplication::processEvents();
    outra.hide();
    return vcl::ModalResult::OK;
  }
  std::vector<std::string> textos;
  QWidget outra;

 private:
  vcl::DialogService* anterior_;
};

TEST_F(Tela, ItemEntryFollowsTheProgramsStepsWithTheWindowNeverReactivated) {
  Prepara("modo=venda\r\n");
  AbreVenda();
  Ativa();
  // Keys go where the program put the focus; after the first message the
  // window is never activated again.
  auto digita = [&](const std::string& texto) {
    QWidget* alvo = form->focusWidget();
    ASSERT_NE(alvo, nullptr);
    if (!texto.empty()) QTest::keyClicks(alvo, QString::fromStdString(texto));
    QTest::keyClick(form->focusWidget(), Qt::Key_Return);
    QCoreApplication::processEvents();
  };
  auto vende = [&](const std::string& codigo, const std::string& quantidade) {
    digita(codigo);
    EXPECT_EQ(form->focusWidget(), form->Ed_Unit) << codigo;
    digita("");  // the price as shown
    digita("");  // no discount
    digita(quantidade);
  };
  MensagemRoubaAtivacao dlg;
  vende("7891000100103", "2");
  // A code nobody knows: the pick list finds nothing, then the message.
  respostas = {""};
  digita("NADA");
  vende("7891000200207", "3");
  // A message box inside an item: a quantity refused, then given.
  vende("7891000400401", "0");
  digita("4");
  vende("7891000100103", "1");
  EXPECT_EQ(dlg.textos, (std::vector<std::string>{"Produto não foi selecionado", "Item não encontrado : NADA",
                                                  "Quantidade não deve ser ZERO"}));
  EXPECT_EQ(LinhasTmp({"ITE_TMP", "QTD_TMP", "VUN_TMP"}),
            (std::vector<std::vector<std::string>>{
                {"000001", "2", "5,5"}, {"000002", "3", "5,5"}, {"000004", "4", "5,5"}, {"000001", "1", "5,5"}}));
}

TEST_F(Tela, ASaleLeftBehindGivesBackItsReservationsWhenTheNextStarts) {
  // The program ended during a sale: two rows of it still reserve 4 and 1.
  Linhas(TbTmpPdv, {{"sta_tmp=5", "ite_tmp=000001", "qtd_tmp=4", "res_tmp=4"},
                    {"sta_tmp=6", "ite_tmp=000002", "qtd_tmp=1", "res_tmp=1"},
                    {"sta_tmp=5", "ite_tmp=000002", "qtd_tmp=2", "res_tmp=0"}});
  for (auto [item, sre] : {std::pair{"000001", "6"}, {"000002", "1"}}) {
    ASSERT_TRUE(TbSit.Locate("ITE_SIT", bde::Variant(std::string(item))));
    TbSit.Edit();
    TbSit.FieldByName("SRE_SIT")->SetAsString(sre);
    TbSit.Post();
  }
  Prepara("modo=venda\r\n");
  AbreVenda();
  EXPECT_TRUE(LinhasTmp().empty());
  EXPECT_DOUBLE_EQ(Reservado("000001"), 2);  // another sale's 2 stay
  EXPECT_DOUBLE_EQ(Reservado("000002"), 0);
}

// While another station holds the stock row, what the sale left behind
// cannot be given back: the next sale does not start over those rows, and
// starts once the row is free.
TEST_F(Tela, ASaleDoesNotStartOverRowsItCouldNotGiveBack) {
  Linhas(TbTmpPdv, {{"sta_tmp=5", "ite_tmp=000001", "qtd_tmp=4", "vun_tmp=5", "vto_tmp=20", "res_tmp=4"}});
  ASSERT_TRUE(TbSit.Locate("ITE_SIT", bde::Variant(std::string("000001"))));
  TbSit.Edit();
  TbSit.FieldByName("SRE_SIT")->SetAsString("6");
  TbSit.Post();
  Prepara("modo=venda\r\n");
  {
    rtl_test::HeldByChild outra([&] {
      static bde::TTable sit;  // open, with its lock, until the child is released
      sit.TableName = TbSit.TableName;
      sit.Open();
      if (!sit.Locate("ITE_SIT", bde::Variant(std::string("000001")))) return false;
      sit.Edit();  // its lock on the row, kept until released
      return true;
    });
    ASSERT_TRUE(outra.ready());
    SempreSim dlg;
    try {
      DigitaCabecalho();
    } catch (const std::exception&) {
      // the lock, as the frame would show it
    }
    EXPECT_FALSE(w().Venda.Aberta);
    EXPECT_FALSE(dlg.textos.empty());
    EXPECT_EQ(LinhasTmp({"ITE_TMP", venda::kCampoReserva}), (std::vector<std::vector<std::string>>{{"000001", "4"}}));
    EXPECT_DOUBLE_EQ(Reservado("000001"), 6);
  }
  AbreVenda();
  EXPECT_TRUE(LinhasTmp().empty());
  EXPECT_DOUBLE_EQ(Reservado("000001"), 2);
}

TEST_F(Tela, ALineAndItsReservationAreWrittenTogetherOrNotAtAll) {
  VendaComEstoqueNegativo(*this);
  const paradox::crashtest::SkipSyncScope skipSync;
  auto vende = [&] {
    form->TrataTeclaFuncao(Qt::Key_F4, true);
    Item("11");
    Digita(form->Ed_Quant, "12");
    try {
      form->Ed_UnitKeyPress(form->Ed_Quant);
    } catch (const std::exception&) {
      // the write fault, as the frame would show it
    }
  };
  // What the lines hold against what the stock row says they reserve.
  auto coerente = [&] {
    double linhas = 0;
    for (const auto& l : LinhasTmp({venda::kCampoReserva})) linhas += std::stod(l[0]);
    EXPECT_DOUBLE_EQ(Reservado("000001"), linhas);
    return linhas;
  };
  SempreSim dlg;
  vende();
  EXPECT_DOUBLE_EQ(coerente(), 12);
  int sem = 0;
  fault_sweep::Run(fault_sweep::DiskSweep{
      .prepare =
          [&] {
            form->GravaItemTemporario(0);  // the next sale: what is left is given back
            ASSERT_DOUBLE_EQ(Reservado("000001"), 0);
          },
      .body = vende,
      .check = [&](const fault_sweep::Trial&) { sem += coerente() == 0; },
  });
  EXPECT_GT(sem, 0) << "no fault ever stopped the line";
}

TEST_F(Tela, TypedValuesRoundInDecimalHalfAwayFromZero) {
  Prepara("modo=venda\r\n");
  struct Caso {
    double unitario, quantidade, desconto;
    double unitario2, quantidade3, desconto2, total;
  } casos[] = {
      {1.005, 1, 0, 1.01, 1, 0, 1.01},
      {10.075, 2, 0, 10.08, 2, 0, 20.16},
      {2, 0.0005, 0, 2, 0.001, 0, 0},
      {3, 1, 2.675, 3, 1, 2.68, 0.32},
      {1.125, 1.0005, 0.015, 1.13, 1.001, 0.02, 1.11},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.unitario);
    form->Item = {};
    form->Item.Unitario = c.unitario;
    form->Item.Quantidade = c.quantidade;
    form->Item.Desconto = c.desconto;
    form->AtualizaTotalItem(true);
    EXPECT_DOUBLE_EQ(form->Item.Unitario, c.unitario2);
    EXPECT_DOUBLE_EQ(form->Item.Quantidade, c.quantidade3);
    EXPECT_DOUBLE_EQ(form->Item.Desconto, c.desconto2);
    EXPECT_DOUBLE_EQ(form->Item.Total, c.total);
  }
}

// A value typed with more places than it keeps rounds once, from what was
// typed: 1,23449 is 1,234, never 1,2345 rounded again (nor 10,00499 is 10,01).
TEST_F(Tela, TypedValuesRoundOnceFromWhatWasTyped) {
  Prepara("modo=venda\r\nCampos_Valor=sim\r\n");
  AbreVenda();
  form->TrataTeclaFuncao(Qt::Key_F4, true);
  ScriptedDialogs dlg;
  Item("7891000100103");
  Digita(form->Ed_Unit, "10,00499");
  form->Ed_UnitKeyPress(form->Ed_Unit);
  Digita(form->Ed_Desconto, "1,00499");
  form->Ed_UnitKeyPress(form->Ed_Desconto);
  Digita(form->Ed_Quant, "1,23449");
  form->Ed_UnitKeyPress(form->Ed_Quant);
  EXPECT_EQ(LinhasTmp({"VUN_TMP", "VDE_TMP", "QTD_TMP", "VTO_TMP"}),
            (std::vector<std::vector<std::string>>{{"10", "1", "1,234", "11,34"}}));
}

TEST_F(Tela, WithoutValueFieldsAnItemWithNoPriceIsRefused) {
  Prepara("modo=venda\r\nCampos_Valor=sim\r\n");
  AbreVenda();
  for (const char* preco : {"0", "-1"}) {
    SCOPED_TRACE(preco);
    ASSERT_TRUE(TbSit.Locate("ITE_SIT", bde::Variant(std::string("000002"))));
    TbSit.Edit();
    TbSit.FieldByName("VL1_SIT")->SetAsString(preco);
    TbSit.Post();
    {
      ScriptedDialogs dlg;
      dlg.expect("Valor Unitário deve ser maior que 0(Zero)", ModalResult::OK);
      Item("7891000200207");
    }
    EXPECT_EQ(form->LinhasItens(), 0);
    EXPECT_TRUE(LinhasTmp().empty());
    EXPECT_DOUBLE_EQ(Reservado("000002"), 0);
    EXPECT_TRUE(form->Ed_Codigo->text().isEmpty());
  }
  // A priced item still goes in at once.
  Item("7891000100103");
  EXPECT_EQ(form->LinhasItens(), 1);
}

// Answers No and keeps what the amount received showed at each question.
class RecebidoNaPergunta : public vcl::DialogService {
 public:
  explicit RecebidoNaPergunta(QLineEdit* e) : e_(e), anterior_(vcl::setDialogs(this)) {}
  ~RecebidoNaPergunta() override { vcl::setDialogs(anterior_); }
  vcl::ModalResult show(const vcl::DialogCall&) override {
    mostrado.push_back(e_->text().toStdString());
    return vcl::ModalResult::No;
  }
  std::vector<std::string> mostrado;

 private:
  QLineEdit* e_;
  vcl::DialogService* anterior_;
};

TEST_F(Tela, TheAmountReceivedShowsAsMoney) {
  Prepara("modo=venda\r\nCampos_Valor=sim\r\nTela_financeiro=sim\r\n");
  AbreVenda();
  Item("7891000100103");
  ASSERT_EQ(form->LinhasItens(), 1);
  // More places are rounded once, from every digit typed.
  for (auto [digitado, mostrado] : {std::pair{"100", "100,00"},
                                    {"7,5", "7,50"},
                                    {"1.234,5", "1234,50"},
                                    {"7,005", "7,01"},
                                    {"100,00499", "100,00"}}) {
    RecebidoNaPergunta dlg(form->Ed_Recebido);
    Digita(form->Ed_Recebido, digitado);
    form->Ed_RecebidoKeyPress(Qt::Key_Return);
    EXPECT_EQ(dlg.mostrado, std::vector<std::string>{mostrado});
  }
}

// An amount received that is no amount is refused where it is typed: the
// close would take it as nothing received.
TEST_F(Tela, AnAmountReceivedThatIsNoAmountIsRefused) {
  Prepara("modo=venda\r\nCampos_Valor=sim\r\nTela_financeiro=sim\r\n");
  AbreVenda();
  Item("7891000100103");
  ASSERT_EQ(form->LinhasItens(), 1);
  for (const char* digitado : {"1,000.50", "1.5", "abc"}) {
    SCOPED_TRACE(digitado);
    ScriptedDialogs dlg;
    dlg.expect("Valor informado inválido", ModalResult::OK);
    Digita(form->Ed_Recebido, digitado);
    form->Ed_RecebidoKeyPress(Qt::Key_Return);
    EXPECT_EQ(dlg.texts(), std::vector<std::string>{"Valor informado inválido"});
    EXPECT_EQ(form->Ed_Recebido->text().toStdString(), digitado);
    EXPECT_EQ(w().Venda.Aberta, 1);
    EXPECT_EQ(w().Venda.RecebidoDinheiro, rtl::Currency());
    EXPECT_EQ(form->LinhasItens(), 1);
  }
}

// Closes the sale on the typed amounts and declines whatever follows: the
// payment is taken, the recording does not happen.
class FechaSemGravar : public vcl::DialogService {
 public:
  FechaSemGravar() : anterior_(vcl::setDialogs(this)) {}
  ~FechaSemGravar() override { vcl::setDialogs(anterior_); }
  vcl::ModalResult show(const vcl::DialogCall& c) override {
    return c.text == "Confirma fechar a venda?" ? vcl::ModalResult::Yes : vcl::escapeResult(c.buttons);
  }

 private:
  vcl::DialogService* anterior_;
};

// Taken as typed, the change is what the amount received exceeds the sale
// by, whether or not the screen showed the sale's total when it was typed.
TEST_F(Tela, TypedAmountsChangeIsWhatExceedsTheSale) {
  for (bool totalNaTela : {true, false}) {
    SCOPED_TRACE(totalNaTela);
    Prepara("modo=venda\r\nCampos_Valor=sim\r\nTela_financeiro=sim\r\n");
    AbreVenda();
    Item("7891000100103");
    ASSERT_EQ(form->LinhasItens(), 1);
    if (totalNaTela) Item("");
    EXPECT_EQ(form->Ed_Total->text().toStdString(), totalNaTela ? "5,50" : "0,00");
    Digita(form->Ed_Recebido, "10");
    FechaSemGravar dlg;
    form->Ed_RecebidoKeyPress(Qt::Key_Return);
    EXPECT_EQ(w().Venda.RecebidoDinheiro, rtl::Currency::FromDouble(10));
    EXPECT_EQ(w().Venda.Troco, rtl::Currency::FromDouble(4.5));
  }
}

// A condition that gives no plan says why at the close, and the sale stays
// as it was: the payment dialog never shows.
TEST_F(Tela, ACloseWithoutAPlanSaysWhy) {
  Prepara("modo=venda\r\nCampos_Valor=sim\r\n");
  w().Parcelas = std::make_unique<core::TListaPagamentos<core::TParcelas>>();
  AbreVenda();
  Item("7891000100103");
  ASSERT_EQ(form->LinhasItens(), 1);
  auto condicao = [&](int parcelas, const char* intervalos, const char* fixo) {
    ASSERT_TRUE(TbCond.Locate("COD_CON", bde::Variant(int64_t{1})));
    TbCond.Edit();
    TbCond.FieldByName("PAR_CON")->SetAsInteger(parcelas);
    TbCond.FieldByName("AMO_CON")->SetAsString("0");
    TbCond.FieldByName("INT_CON")->SetAsString(intervalos);
    TbCond.FieldByName("IFX_CON")->SetAsString(fixo);
    TbCond.Post();
  };
  struct Caso {
    std::function<void()> prepara;
    const char* mensagem;
    bool comErro = false;  // the error's own text follows the message
  };
  const Caso casos[] = {
      {[&] { condicao(2, "030", "N"); }, "Vencimento inválido\r\nParcela 2/2"},
      {[&] { condicao(3, "000030abc", "N"); }, "Vencimento inválido\r\nParcela 3/3"},
      {[&] { condicao(1, "", "N"); }, "Vencimento inválido\r\nParcela 1/1"},
      {[&] { condicao(256, "030", "S"); }, "O número de parcelas ultrapassa 255!"},
      // Taken away in the back office while the sale was open.
      {[&] {
         ASSERT_TRUE(TbCond.Locate("COD_CON", bde::Variant(int64_t{1})));
         TbCond.Delete();
       },
       "Condição não localizada"},
      // The table lost while the sale was open, or not open at all.
      {[&] { TbCond.Close(); }, "Não foi possível ler a condição de pagamento\r\n", true},
      {[&] { venda::GanchosVenda.Tabelas->TbCond = nullptr; }, "Tabelas de venda não disponíveis"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.mensagem);
    c.prepara();
    venda_test::NoPagamento pagamento([](venda::TForPagto& p) { p.reject(); });
    ScriptedDialogs dlg;
    dlg.expect("Confirma fechar a venda?", ModalResult::Yes);
    dlg.expect(ScriptedDialogs::Expectation{c.comErro ? std::nullopt : std::optional<std::string>(c.mensagem),
                                            std::nullopt, std::nullopt, ModalResult::OK});
    Item("");
    form->Ed_RecebidoKeyPress(Qt::Key_Return);
    dlg.verify();
    ASSERT_EQ(dlg.texts().size(), 2u);
    if (c.comErro) {
      EXPECT_GT(dlg.texts()[1].size(), std::string(c.mensagem).size());
    }
    EXPECT_EQ(dlg.texts()[1].rfind(c.mensagem, 0), 0u) << dlg.texts()[1];
    EXPECT_EQ(pagamento.vezes, 0);
    EXPECT_EQ(w().Venda.Aberta, 1);
    EXPECT_EQ(form->LinhasItens(), 1);
    EXPECT_EQ(LinhasTmp().size(), 1u);
  }
}

TEST_F(Tela, TemporaryTableStatuses) {
  Prepara("modo=caixa\r\n", 4);
  w().Venda.ItemAtual = "";
  form->GravaItemTemporario(5);  // no current item: nothing written
  EXPECT_TRUE(LinhasTmp().empty());
  w().Venda.ItemAtual = "000001";
  w().Venda.ModeloTributario = 1;
  form->Item = {2, 3, 0, 6, 0, "", ""};
  form->GravaItemTemporario(5);
  form->GravaItemTemporario(1);
  auto rows = LinhasTmp();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], (std::vector<std::string>{"5", "1", "000001", "2", "3", "0", "6", "1"}));
  EXPECT_EQ(rows[1][0], "1");
  EXPECT_EQ(rows[1][2], "");  // a status-1 row carries no item values
  TbTmpPdv.First();
  form->GravaItemTemporario(6);  // cancelled: the row stays, marked
  rows = LinhasTmp();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0][0], "6");
  form->GravaItemTemporario(0);
  EXPECT_TRUE(LinhasTmp().empty());
}

TEST_F(Tela, PrinterTaxCode) {
  Prepara("modo=venda\r\n");
  TbMted.Append();
  TbMted.FieldByName("cod_mte")->SetAsInteger(2);
  TbMted.FieldByName("uf_mte")->SetAsString("RS");
  TbMted.FieldByName("iss_mte")->SetAsFloat(5);
  TbMted.Post();
  struct Caso {
    int modelo;
    std::string tipo;
    int cliente;
    std::string codigo;
  };
  for (const Caso& c : {Caso{1, "1", 0, "17,00"}, Caso{1, "1", 2, "12,00"}, Caso{1, "1", 4, "NN"},
                        Caso{0, "1", 0, "NN"}, Caso{9, "1", 0, "NN"}}) {
    w().Venda.ModeloTributario = c.modelo;
    w().Venda.Cliente = c.cliente;
    EXPECT_EQ(form->CodigoTributacaoItem(), c.codigo) << c.modelo << " " << c.cliente;
  }
}

}  // namespace

namespace {

TEST_F(Tela, ValueFieldsWithoutAnItemGiveTheFocusBack) {
  Prepara("modo=venda\r\n");
  AbreVenda();
  QApplication::setActiveWindow(form.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  form->Ed_Unit->setFocus();
  QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(form->Ed_Codigo));
  // While an item is being edited the field keeps it.
  ScriptedDialogs dlg;
  Item("22");
  ASSERT_EQ(w().CodigoDialogo, core::dlgValoresItem);
  form->Ed_Quant->setFocus();
  QTest::qWait(20);
  EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(form->Ed_Quant));
}

// The bottom line says whether the till is open and the printer started.
TEST_F(Tela, TheBottomLineShowsTheTillAndThePrinter) {
  Prepara("modo=venda\r\n");
  struct Caso {
    bool aberto;
    const char* usar;
    bool emUso, ativa;
    const char* linha;
  };
  for (const Caso& c : {Caso{true, "sim", true, true, "Caixa aberto - ECF ativa"},
                        Caso{true, "sim", true, false, "Caixa aberto - ECF não está ativa"},
                        Caso{false, "sim", false, false, "Caixa fechado - ECF não está ativa"},
                        Caso{false, "nao", false, false, "Caixa fechado - Sem impressora fiscal"}}) {
    w().CaixaAberto = c.aberto;
    core::ParamGerais.usar_ecf = c.usar;
    w().Ecf.EmUso = c.emUso;
    w().Ecf.Ativa = c.ativa;
    form->ReiniciaTela();
    EXPECT_EQ(form->LbEstado->text().toStdString(), c.linha);
  }
}

// Mode "caixa" starts a sale from an order's number: the code field, captioned
// "Pedido", has the keyboard, not the header.
TEST_F(Tela, InModeCaixaTheOrderNumberFieldHasTheKeyboard) {
  Prepara("modo=caixa\r\n", 4);
  QApplication::setActiveWindow(form.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  EXPECT_EQ(form->LbCodigo->text().toStdString(), "Pedido");
  form->ReiniciaTela();
  QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(form->Ed_Codigo));
}

}  // namespace
