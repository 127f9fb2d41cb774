// The item list (F2, arrows, Enter and Esc), the change shown while the
// amount received is typed, and the code looked up again on re-entering the
// unit price.
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>
#include <algorithm>

#include "pdv/core/winpdv.h"
#include "pdv/sale/tests/venda_fixture.h"
#include "platform/vcl/testing/scripted_dialogs.h"

namespace {

using vcl::ModalResult;
using vcl::testing::ScriptedDialogs;

class Lista : public venda_test::Venda {
 protected:
  std::string Texto(QLineEdit* e) { return e->text().toStdString(); }
  QWidget* Foco() { return QApplication::focusWidget(); }
  // The fields showing a line: code, unit, discount, quantity, total, status line.
  std::vector<std::string> Campos() {
    return {Texto(form->Ed_Codigo), Texto(form->Ed_Unit), Texto(form->Ed_Desconto),
            Texto(form->Ed_Quant),  Texto(form->Ed_Tot),  Texto(form->Ed_PainelInferior)};
  }
  std::string ItemSobCursor() { return TbTmpPdv.FieldByName("ITE_TMP")->AsString(); }
};

TEST_F(Lista, ArrowsShowEachLineAndMoveTheTableRow) {
  // A second product under the same name as the first: the line shows its own code.
  Linhas(TbIte,
         {{"cdi_ite=000008", "cdb_ite=7891000800808", "cdr_ite=88", "nom_ite=ARROZ TIPO 1", "tip_ite=1", "mtc_ite=1"}});
  Linhas(TbSit, {{"ite_sit=000008", "vl1_sit=7", "sfi_sit=10"}});
  Prepara("modo=venda\r\n");
  AbreVenda();
  Ativa();
  ScriptedDialogs dlg;
  Item("7891000800808");  // value editing: price kept, quantity with three decimals
  form->Ed_UnitKeyPress(form->Ed_Unit);
  Digita(form->Ed_Desconto, "1");
  form->Ed_UnitKeyPress(form->Ed_Desconto);
  Digita(form->Ed_Quant, "2,125");
  form->Ed_UnitKeyPress(form->Ed_Quant);
  for (const char* codigo : {"000003", "11"}) {
    Item(codigo);
    form->Ed_UnitKeyPress(form->Ed_Unit);
    form->Ed_UnitKeyPress(form->Ed_Desconto);
    Digita(form->Ed_Quant, "1");
    form->Ed_UnitKeyPress(form->Ed_Quant);
  }
  ASSERT_EQ(form->LinhasItens(), 3);

  EXPECT_EQ(form->TrataTeclaFuncao(Qt::Key_F2, false), 0);
  QTRY_COMPARE(Foco(), static_cast<QWidget*>(form->LMDListBox1));
  EXPECT_EQ(w().CodigoDialogo, core::dlgListaItens);
  struct Passo {
    int tecla;
    std::vector<std::string> campos;
    std::string item;
  };
  const Passo passos[] = {
      {0, {"7891000800808", "7,00", "1,00", "2,13", "13,88", "ARROZ TIPO 1"}, "000008"},
      {Qt::Key_Down, {"33", "5,50", "0,00", "1,00", "5,50", "SABAO EM PO"}, "000003"},  // no bar code: reduced code
      {Qt::Key_Down, {"7891000100103", "5,50", "0,00", "1,00", "5,50", "ARROZ TIPO 1"}, "000001"},
      {Qt::Key_Down, {"7891000100103", "5,50", "0,00", "1,00", "5,50", "ARROZ TIPO 1"}, "000001"},  // last line
      {Qt::Key_Up, {"33", "5,50", "0,00", "1,00", "5,50", "SABAO EM PO"}, "000003"},
  };
  for (const Passo& p : passos) {
    if (p.tecla) QTest::keyClick(form->LMDListBox1, static_cast<Qt::Key>(p.tecla));
    EXPECT_EQ(Campos(), p.campos) << p.item;
    EXPECT_EQ(ItemSobCursor(), p.item);
    EXPECT_EQ(w().CodigoDialogo, core::dlgListaItens);
  }
  EXPECT_DOUBLE_EQ(form->Item.Quantidade, 1);
  QTest::keyClick(form->LMDListBox1, Qt::Key_Up);
  EXPECT_DOUBLE_EQ(form->Item.Quantidade, 2.125);  // the row's own quantity, not the rounded text

  // Enter and Esc both leave the list with the fields cleared.
  for (Qt::Key saida : {Qt::Key_Return, Qt::Key_Escape}) {
    QTest::keyClick(form->LMDListBox1, saida);
    QTRY_COMPARE(Foco(), static_cast<QWidget*>(form->Ed_Codigo));
    EXPECT_EQ(w().CodigoDialogo, core::dlgNenhum);
    EXPECT_EQ(Campos(), (std::vector<std::string>{"", "0,00", "0,00", "0,00", "0,00", ""}));
    EXPECT_TRUE(form->LMDListBox1->selectedItems().isEmpty());
    form->TrataTeclaFuncao(Qt::Key_F2, false);
    QTRY_COMPARE(Foco(), static_cast<QWidget*>(form->LMDListBox1));
    EXPECT_EQ(Campos()[0], "7891000800808");  // entering again starts at the first line
  }
  EXPECT_TRUE(dlg.calls().empty());
}

// The number columns fit their widest text or title, as lines come, change
// and go; the product's name takes the rest.
TEST_F(Lista, NumberColumnsFitTheirWidestTextAsLinesComeAndGo) {
  Prepara("modo=venda\r\n");
  AbreVenda();
  Ativa();
  QTreeWidget& lista = *form->LMDListBox1;
  QHeaderView& h = *lista.header();
  auto confere = [&](const char* passo) {
    for (int c = 0; c < lista.columnCount(); ++c) {
      if (c == 1) continue;
      int largura = std::max(h.sectionSizeHint(c), h.minimumSectionSize());
      for (int r = 0; r < lista.topLevelItemCount(); ++r)
        largura = std::max(largura, lista.sizeHintForIndex(lista.model()->index(r, c)).width());
      EXPECT_EQ(lista.columnWidth(c), std::min(largura, h.maximumSectionSize())) << passo << " column " << c;
    }
  };
  confere("empty");
  auto* larga = new QTreeWidgetItem(QStringList{"1", "ARROZ", "1.234.567,89", "0,00", "1.000,000", "1.234.567,89"});
  lista.addTopLevelItem(larga);
  confere("a wide line");
  new QTreeWidgetItem(&lista, QStringList{"2", "FEIJAO", "1,00", "0,00", "1,000", "1,00"});
  confere("a narrow line after it");
  larga->setText(2, "9,99");
  larga->setText(5, "9,99");
  confere("the wide line changed");
  delete lista.takeTopLevelItem(0);
  confere("the wide line gone");
  new QTreeWidgetItem(&lista, QStringList{"3", "ARROZ", "1.234.567,89", "0,00", "1,000", "1.234.567,89"});
  confere("the wide texts again");
  QFont f = lista.font();
  f.setPointSize(f.pointSize() + 4);
  lista.setFont(f);
  new QTreeWidgetItem(&lista, QStringList{"4", "FEIJAO", "1,00", "0,00", "1,000", "1,00"});
  confere("a bigger font, then texts seen before");
  lista.clear();
  confere("cleared");
}

TEST_F(Lista, EmptyListGivesTheKeyboardBack) {
  Prepara("modo=venda\r\n");
  AbreVenda();
  Ativa();
  EXPECT_EQ(form->TrataTeclaFuncao(Qt::Key_F2, false), 0);
  QTRY_COMPARE(Foco(), static_cast<QWidget*>(form->Ed_Codigo));
  EXPECT_EQ(w().CodigoDialogo, core::dlgNenhum);
}

TEST_F(Lista, ChangeFollowsTheAmountReceived) {
  Prepara("modo=venda\r\nCampos_Valor=sim\r\n");
  AbreVenda();
  ScriptedDialogs dlg;
  for (int i = 0; i < 5; ++i) Item("7891000100103");
  Item("");  // the total, and on to the amount received
  ASSERT_EQ(Texto(form->Ed_Total), "27,50");
  struct Caso {
    std::string recebido, troco;
  };
  for (const Caso& c : {Caso{"", "0,00"}, Caso{"10", "0,00"}, Caso{"27,50", "0,00"}, Caso{"27,51", "0,01"},
                        Caso{"30", "2,50"}, Caso{"1.000,00", "972,50"}, Caso{"abc", "0,00"}, Caso{"-5", "0,00"}}) {
    Digita(form->Ed_Recebido, c.recebido);
    EXPECT_EQ(Texto(form->Ed_Troco), c.troco) << c.recebido;
  }
  // Up goes back to the code without repeating it.
  Ativa();
  form->Ed_Recebido->setFocus();
  QTest::keyClick(form->Ed_Recebido, Qt::Key_Up);
  QTRY_COMPARE(Foco(), static_cast<QWidget*>(form->Ed_Codigo));
  EXPECT_FALSE(form->RepeteCodigo);
  EXPECT_TRUE(dlg.calls().empty());
}

TEST_F(Lista, ReenteringTheUnitPriceLooksTheCodeUpAgain) {
  Prepara("modo=venda\r\n");
  AbreVenda();
  Ativa();
  ScriptedDialogs dlg;
  Item("22");
  QTRY_COMPARE(Foco(), static_cast<QWidget*>(form->Ed_Unit));
  Digita(form->Ed_Unit, "9");
  form->Ed_UnitKeyPress(form->Ed_Unit);
  QTRY_COMPARE(Foco(), static_cast<QWidget*>(form->Ed_Desconto));
  EXPECT_TRUE(form->RepeteCodigo);
  // Up clears the repeat: the typed price stays.
  QTest::keyClick(form->Ed_Desconto, Qt::Key_Up);
  QTRY_COMPARE(Foco(), static_cast<QWidget*>(form->Ed_Unit));
  QTest::qWait(20);
  EXPECT_EQ(Texto(form->Ed_Unit), "9,00");
  EXPECT_FALSE(form->RepeteCodigo);
  // Coming back by other means looks the code up again: the registry's price.
  form->Ed_UnitKeyPress(form->Ed_Unit);
  QTRY_COMPARE(Foco(), static_cast<QWidget*>(form->Ed_Desconto));
  form->Ed_Unit->setFocus(Qt::MouseFocusReason);
  QTRY_COMPARE(Texto(form->Ed_Unit), std::string("5,50"));
  EXPECT_EQ(Foco(), static_cast<QWidget*>(form->Ed_Unit));
  EXPECT_EQ(w().CodigoDialogo, core::dlgValoresItem);
  EXPECT_EQ(Texto(form->Ed_Codigo), "7891000200207");
  EXPECT_FALSE(form->RepeteCodigo);
  EXPECT_TRUE(dlg.calls().empty());
  EXPECT_EQ(form->LinhasItens(), 0);
}

TEST_F(Lista, EnquiryModeClearsTheListOnAnEmptyCode) {
  Prepara("modo=consulta\r\n", 1);
  ScriptedDialogs dlg;
  Item("7891000100103");  // shown, nothing added
  EXPECT_EQ(Texto(form->Ed_PainelInferior), "ARROZ TIPO 1");
  EXPECT_EQ(form->LinhasItens(), 0);
  new QTreeWidgetItem(form->LMDListBox1, QStringList{"1", "ARROZ TIPO 1"});
  form->Ed_PainelInferior->show();
  form->PainelInferior->hide();
  Item("");
  EXPECT_EQ(form->LinhasItens(), 0);
  EXPECT_TRUE(form->PainelInferior->isVisible());
  EXPECT_FALSE(form->Ed_PainelInferior->isVisible());
  EXPECT_TRUE(dlg.calls().empty());
}

}  // namespace
