// The item cancel: the line the operator chose, by its number, cancelled on
// the coupon by the item's own number there; numbers never move.
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <functional>
#include <optional>

#include "pdv/core/inicio.h"
#include "pdv/core/sessao.h"
#include "pdv/core/winpdv.h"
#include "pdv/sale/dialogs/UniF2.h"
#include "pdv/sale/recording/reservas.h"
#include "pdv/sale/recording/tests/sempre_sim.h"
#include "pdv/sale/screen/fiscal.h"
#include "pdv/sale/tests/venda_fixture.h"
#include "platform/paradox/tests/crashtest.h"
#include "platform/vcl/mask_edit.h"
#include "platform/vcl/password_edit.h"
#include "platform/vcl/testing/scripted_dialogs.h"
#include "platform/vcl/testing/window_system.h"

namespace {

using vcl::ModalResult;
using vcl::testing::ScriptedDialogs;

const std::string kInvalido = "Número inválido!";

std::string Confirma(const std::string& n) {
  const char* nomes[] = {"", "ARROZ TIPO 1", "FEIJAO PRETO", "SABAO EM PO"};
  return "Confirma cancelar item [" + n + "] " + nomes[std::stoi(n)] + " ?";
}

// A printer that takes every item and answers the item cancel as told.
class ImpressoraCancela : public venda::ImpressoraFiscal {
 public:
  bool Carregada() const override { return true; }
  bool InicializaECF(bool) override { return true; }
  bool AbreCupomECF() override { return true; }
  int NumeroCupomECF() override { return 12; }  // an opened coupon has its number
  bool VendeItemECF(const venda::ItemFiscal&) override {
    ++core::WinPdv->Ecf.ItensCupom;
    return true;
  }
  bool CancelaItemECF(const std::string& numero, const std::string&, const std::string&, const std::string&, int,
                      double) override {
    cancelados.push_back(numero);
    return aceita;
  }
  // A cancel not taken is refused for a cause, never lost.
  bool RecusouPasso() override { return !aceita; }
  bool EmiteReducaoZ() override { return false; }
  std::vector<std::string> cancelados;
  bool aceita = true;
};

class Cancela : public venda_test::Venda {
 protected:
  void SetUp() override {
    Venda::SetUp();
    CriaOperadores();
  }
  // Three items rung up in the mode.
  void TresItens(int modo) {
    // Without the value fields an item goes in as it is found.
    Prepara(std::string(modo == 3 ? "modo=pedido" : "modo=venda") + "\r\nCampos_Valor=sim\r\n", modo);
    core::OperadorLogado.Nome = "CAIXA";
    if (antesDosItens) antesDosItens();
    AbreVenda();
    ScriptedDialogs dlg;
    for (const char* c : {"000001", "000002", "000003"}) Item(c);
    ASSERT_EQ(form->LinhasItens(), 3);
    form->LMDListBox1Enter();
    ASSERT_EQ(w().CodigoDialogo, core::dlgListaItens);
  }
  // Three items on the coupon of `ecf`, in use and active.
  void TresItensNaImpressora(ImpressoraCancela& ecf) {
    venda::GanchosVenda.Impressora = &ecf;
    antesDosItens = [this] {
      w().Ecf.EmUso = true;
      w().Ecf.Ativa = true;
    };
    TresItens(2);
  }
  // Delete in the list, F2 first when the list has not the keyboard: the
  // dialog, driven by `acao` once shown.
  void Delete(const std::function<void(venda::TForF2&)>& acao) {
    if (w().CodigoDialogo != core::dlgListaItens) {
      EXPECT_EQ(form->TrataTeclaFuncao(Qt::Key_F2, false), 0);
    }
    ASSERT_EQ(w().CodigoDialogo, core::dlgListaItens);
    core::Ganchos.ExecutaModal = [&](QDialog& d) {
      auto& f = dynamic_cast<venda::TForF2&>(d);
      f.show();
      QApplication::setActiveWindow(&f);
      acao(f);
      if (f.isVisible()) f.close();
    };
    EXPECT_EQ(form->TrataTeclaFuncao(Qt::Key_Delete, false), 0);
  }
  std::function<void()> antesDosItens;
  static void Senha(venda::TForF2& f, const char* senha = "123") { f.Ed_Senha->setText(senha); }
  // Lines `numeros` cancelled in turn, each confirmed.
  void CancelaLinhas(std::initializer_list<const char*> numeros) {
    for (const char* n : numeros) {
      ScriptedDialogs dlg;
      dlg.expect(Confirma(n), ModalResult::Yes);
      Delete([&](venda::TForF2& f) {
        Senha(f);
        f.Ed_Numero->setText(n);
        f.BtOk->click();
      });
    }
  }
  std::vector<std::string> Numeros() {
    std::vector<std::string> r;
    for (int i = 0; i < form->LinhasItens(); ++i)
      r.push_back(form->LMDListBox1->topLevelItem(i)->text(0).toStdString());
    return r;
  }
  std::vector<std::string> Status() {
    std::vector<std::string> r;
    for (const auto& l : LinhasTmp({"STA_TMP"})) r.push_back(l[0]);
    return r;
  }
};

TEST_F(Cancela, TheChosenLineGoesAndTheNumbersStay) {
  TresItens(3);
  const double total1 =
      TbTmpPdv.Locate("ITE_TMP", bde::Variant(std::string("000001"))) ? TbTmpPdv.FieldByName("VTO_TMP")->AsFloat() : 0;
  // The first line reserved one unit of its item.
  TbTmpPdv.Edit();
  TbTmpPdv.FieldByName(venda::kCampoReserva)->SetAsFloat(1);
  TbTmpPdv.Post();
  TbSit.Locate("ite_sit", bde::Variant(std::string("000001")));
  TbSit.Edit();
  TbSit.FieldByName("sre_sit")->SetAsFloat(5);
  TbSit.Post();
  {
    ScriptedDialogs dlg;
    dlg.expect("Confirma cancelar item [1] ARROZ TIPO 1 ?", vcl::DlgType::Confirmation, vcl::DlgButtons::YesNo,
               ModalResult::Yes);
    Delete([](venda::TForF2& f) {
      EXPECT_EQ(f.Ed_Numero->text().toStdString(), "1");
      EXPECT_EQ(f.pnItem->text().toStdString(), "ARROZ TIPO 1");
      EXPECT_EQ(QApplication::focusWidget(), f.Ed_Senha);
      Senha(f);
      QTest::keyClick(f.Ed_Senha, Qt::Key_Return);
      QTest::keyClick(f.Ed_Numero, Qt::Key_Return);  // Enter on the number clicks OK
    });
  }
  EXPECT_EQ(Status(), (std::vector<std::string>{"6", "5", "5"}));
  EXPECT_EQ(Numeros(), (std::vector<std::string>{"2", "3"}));
  EXPECT_DOUBLE_EQ(w().Venda.ItensCancelados, total1);
  EXPECT_DOUBLE_EQ(Reservado("000001"), 4);
  EXPECT_EQ(w().CodigoDialogo, core::dlgNenhum);
  EXPECT_EQ(form->focusWidget(), form->Ed_Codigo);
  {
    // A number typed over the proposed one moves the selection to its line.
    ScriptedDialogs dlg;
    dlg.expect("Confirma cancelar item [3] SABAO EM PO ?", ModalResult::Yes);
    Delete([](venda::TForF2& f) {
      EXPECT_EQ(f.Ed_Numero->text().toStdString(), "2");
      Senha(f);
      f.Ed_Numero->clear();
      QTest::keyClicks(f.Ed_Numero, "3");
      EXPECT_EQ(f.pnItem->text().toStdString(), "SABAO EM PO");
      f.BtOk->click();
    });
  }
  EXPECT_EQ(Status(), (std::vector<std::string>{"6", "5", "6"}));
  EXPECT_EQ(Numeros(), (std::vector<std::string>{"2"}));
  EXPECT_EQ(form->Ed_PainelInferior->text().toStdString(), "FEIJAO PRETO");
  // A fourth item takes the next number, never one shown before.
  {
    ScriptedDialogs dlg;
    Item("000004");
  }
  EXPECT_EQ(Numeros(), (std::vector<std::string>{"2", "4"}));
}

// However the dialog ends, the code field has the keyboard after it and the
// next bar code typed goes in as an item.
TEST_F(Cancela, AfterTheDialogTheCodeFieldTakesTheNextBarCode) {
  TresItens(3);
  struct Caso {
    const char* fim;
    const char* numero;
    std::optional<ModalResult> confirma;  // the answer to "Confirma cancelar item"
    bool esc = false;
    const char* aviso;  // the message line after it
  } casos[] = {
      {"the line cancelled", "1", ModalResult::Yes, false, "FEIJAO PRETO"},
      {"No to the confirmation", "2", ModalResult::No, false, ""},
      {"Esc", "2", std::nullopt, true, ""},
  };
  int linhas = form->LinhasItens();
  // The sale screen's window active again, as when the dialog closes.
  const auto volta = [this] {
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.fim);
    volta();
    ScriptedDialogs dlg;
    if (c.confirma) dlg.expect(Confirma(c.numero), *c.confirma);
    Delete([&](venda::TForF2& f) {
      Senha(f);
      f.Ed_Numero->setText(c.numero);
      if (c.esc)
        QTest::keyClick(f.Ed_Numero, Qt::Key_Escape);
      else
        f.BtOk->click();
      EXPECT_FALSE(f.isVisible());
    });
    if (c.confirma == ModalResult::Yes) --linhas;
    EXPECT_EQ(form->LinhasItens(), linhas);
    EXPECT_EQ(w().CodigoDialogo, core::dlgNenhum);
    EXPECT_EQ(form->Ed_PainelInferior->text().toStdString(), c.aviso);
    volta();
    ASSERT_EQ(QApplication::focusWidget(), form->Ed_Codigo);
    QTest::keyClicks(form->Ed_Codigo, "7891000400401");
    QTest::keyClick(form->Ed_Codigo, Qt::Key_Return);
    ASSERT_EQ(form->LinhasItens(), ++linhas);
    EXPECT_EQ(form->LMDListBox1->topLevelItem(linhas - 1)->text(1).toStdString(), "MACARRAO");
  }
}

// What the cancelled lines come to is a sum of cents, as the sale's header
// keeps it: 0,10 and 0,20 cancelled are 0,30.
TEST_F(Cancela, TheCancelledLinesAddUpInCents) {
  TresItens(3);
  for (auto [item, total] : {std::pair{"000001", 0.1}, std::pair{"000002", 0.2}}) {
    ASSERT_TRUE(TbTmpPdv.Locate("ITE_TMP", bde::Variant(std::string(item))));
    TbTmpPdv.Edit();
    TbTmpPdv.FieldByName("VTO_TMP")->SetAsFloat(total);
    TbTmpPdv.Post();
  }
  CancelaLinhas({"1", "2"});
  EXPECT_EQ(Status(), (std::vector<std::string>{"6", "6", "5"}));
  EXPECT_EQ(w().Venda.ItensCancelados, 0.3);
}

// The window system unmapping the dialog and mapping it again (minimised,
// another desktop) is no new opening: the operator who authorises, the line
// typed and the buttons stay as the operator left them.
TEST_F(Cancela, TheDialogSurvivesTheWindowBeingMappedAgain) {
  TresItens(3);
  ScriptedDialogs dlg;
  dlg.expect("Confirma cancelar item [3] SABAO EM PO ?", ModalResult::Yes);
  Delete([](venda::TForF2& f) {
    f.Ed_Operador->setText("GERENTE");
    f.Ed_Numero->clear();
    QTest::keyClicks(f.Ed_Numero, "3");
    f.btDados->click();
    vcl::testing::UnmapAndMapAgain(f);
    EXPECT_EQ(f.Ed_Operador->text().toStdString(), "GERENTE");
    EXPECT_EQ(f.Ed_Numero->text().toStdString(), "3");
    EXPECT_FALSE(f.btCancelar->isEnabled());
    Senha(f, "999");
    f.BtOk->click();
  });
  EXPECT_EQ(Status(), (std::vector<std::string>{"5", "5", "6"}));
}

TEST_F(Cancela, BadNumbersWrongPasswordsAndNoChangeNothing) {
  TresItens(3);
  // A status-1 row at position 4 and a cancelled line at 1.
  Linhas(TbTmpPdv, {{"sta_tmp=1"}});
  TbTmpPdv.First();
  TbTmpPdv.Edit();
  TbTmpPdv.FieldByName("STA_TMP")->SetAsInteger(6);
  TbTmpPdv.Post();
  const auto antes = LinhasTmp();
  for (const char* numero : {"0", "ABC", "1", "4", "5"}) {
    SCOPED_TRACE(numero);
    ScriptedDialogs dlg;
    dlg.expect(kInvalido, vcl::DlgType::Information, vcl::DlgButtons::OK, ModalResult::OK);
    Delete([&](venda::TForF2& f) {
      Senha(f);
      f.Ed_Numero->setText(numero);
      f.BtOk->click();
      EXPECT_TRUE(f.isVisible());
      EXPECT_EQ(QApplication::focusWidget(), f.Ed_Numero);
    });
  }
  {
    ScriptedDialogs dlg;
    dlg.expect("Operador não encontrado!", vcl::DlgType::Information, vcl::DlgButtons::OK, ModalResult::OK);
    dlg.expect("Confirma cancelar item [2] FEIJAO PRETO ?", ModalResult::No);
    Delete([&](venda::TForF2& f) {
      Senha(f, "321");
      f.Ed_Numero->setText("2");
      f.BtOk->click();
      EXPECT_TRUE(f.isVisible());
      Senha(f);
      f.BtOk->click();
      EXPECT_FALSE(f.isVisible());
    });
  }
  {
    // "Nova Seleção" disables "Cancelar"; Esc still closes.
    ScriptedDialogs dlg;
    Delete([&](venda::TForF2& f) {
      f.btDados->click();
      EXPECT_FALSE(f.btCancelar->isEnabled());
      EXPECT_EQ(QApplication::focusWidget(), f.Ed_Data);
      QTest::keyClick(f.Ed_Data, Qt::Key_Escape);
      EXPECT_FALSE(f.isVisible());
    });
  }
  EXPECT_EQ(LinhasTmp(), antes);
  EXPECT_EQ(form->LinhasItens(), 3);
  EXPECT_DOUBLE_EQ(w().Venda.ItensCancelados, 0);
}

TEST_F(Cancela, TheOnlyLiveLineGoneClearsTheCodeAndTheMessageLine) {
  TresItens(3);
  for (const char* n : {"1", "2", "3"}) {
    ScriptedDialogs dlg;
    dlg.expect(Confirma(n), ModalResult::Yes);
    form->Ed_Codigo->setText("X");
    Delete([&](venda::TForF2& f) {
      Senha(f);
      f.Ed_Numero->setText(n);
      f.BtOk->click();
    });
  }
  EXPECT_EQ(form->LinhasItens(), 0);
  EXPECT_EQ(form->Ed_Codigo->text().toStdString(), "");
  EXPECT_EQ(form->Ed_PainelInferior->text().toStdString(), "");
  EXPECT_EQ(w().CodigoDialogo, core::dlgNenhum);
}

TEST_F(Cancela, OnTheCouponByTheItemsOwnNumberAndARefusalChangesNothing) {
  ImpressoraCancela ecf;
  TresItensNaImpressora(ecf);
  EXPECT_EQ(LinhasTmp({"NIC_TMP"}), (std::vector<std::vector<std::string>>{{"1"}, {"2"}, {"3"}}));
  const auto antes = LinhasTmp();
  ecf.aceita = false;
  {
    ScriptedDialogs dlg;
    dlg.expect("Confirma cancelar item [1] ARROZ TIPO 1 ?", ModalResult::Yes);
    Delete([](venda::TForF2& f) {
      Senha(f);
      f.BtOk->click();
      EXPECT_TRUE(f.isVisible());
    });
  }
  EXPECT_EQ(LinhasTmp(), antes);
  EXPECT_EQ(form->LinhasItens(), 3);
  ecf.aceita = true;
  CancelaLinhas({"1", "3"});
  EXPECT_EQ(ecf.cancelados, (std::vector<std::string>{"1", "1", "3"}));
  EXPECT_EQ(Status(), (std::vector<std::string>{"6", "5", "6"}));
}

// The printer took the cancel and the row's write failed: the line stays, and
// the retry, in a dialog opened again, writes only the row; the printer is
// asked once.
TEST_F(Cancela, ARetryAfterAFailedWriteSendsNoSecondCancelToThePrinter) {
  ImpressoraCancela ecf;
  TresItensNaImpressora(ecf);
  const auto cancela2 = [](venda::TForF2& f) {
    Senha(f);
    f.Ed_Numero->setText("2");
    f.BtOk->click();
  };
  {
    venda_test::SempreSim dlg;  // the confirmation, then the write's failure
    paradox::crashtest::failAtOwnWrite(1);
    Delete(cancela2);
    paradox::crashtest::failAtOwnWrite(0);
  }
  ASSERT_EQ(Status(), (std::vector<std::string>{"5", "5", "5"}));
  ASSERT_EQ(form->LinhasItens(), 3);
  {
    ScriptedDialogs dlg;
    dlg.expect(Confirma("2"), ModalResult::Yes);
    Delete(cancela2);
  }
  EXPECT_EQ(ecf.cancelados, std::vector<std::string>{"2"});
  EXPECT_EQ(Status(), (std::vector<std::string>{"5", "6", "5"}));
  EXPECT_EQ(Numeros(), (std::vector<std::string>{"1", "3"}));
}

}  // namespace
