// The wedding-gift list on the sale screen: switched on by the marker
// library in the base folder, the couple and delivered flag of each item, and
// the questions about the couple's list, answered on the item's own row.
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>

#include <fstream>
#include <memory>

#include "pdv/core/sessao.h"
#include "pdv/core/tabempresa.h"
#include "pdv/core/tabpadroes.h"
#include "pdv/core/winpdv.h"
#include "pdv/sale/tests/venda_fixture.h"
#include "platform/vcl/testing/screenshot.h"
#include "platform/vcl/testing/scripted_dialogs.h"

namespace {

using vcl::ModalResult;
using vcl::testing::ScriptedDialogs;

const std::string kForaDaLista =
    "Não foram encontrados presentes relacionados a estes noivos.\r\nDeseja continuar e adicionar a lista de "
    "presentes este item? ";
const std::string kQuantidade =
    "A quantidade informada no pedido é maior que o solicitado na lista de presentes\r\nDeseja atualizar  na lista "
    "a quantidade? ";

class Noivos : public venda_test::Venda {
 protected:
  void SetUp() override {
    Venda::SetUp();
    core::CaminhoBase = inst->dados();
    // The couple is looked up by the standard tables module on the company
    // module's TbNoivos, which the screen then reads.
    padroes = std::make_unique<core::TTabPadroes>();
    empresa = std::make_unique<core::TTabEmpresa>();
    bde::TTable& noivos = (*empresa)["TbNoivos"];
    TbNoivos.Close();
    noivos.TableName = TbNoivos.TableName;
    noivos.Open();
    tabelas.TbNoivos = &noivos;
    venda::DefineTabelas(&tabelas);
    Linhas(noivos, {{"cod_noi=1", "noa_noi=ANA MARIA", "noo_noi=JOSE CARLOS"},
                    {"cod_noi=2", "noa_noi=BEATRIZ", "noo_noi=PEDRO"}});
    Linhas(TbLnv, {{"cod_lnc=10", "noi_lnc=1"}, {"cod_lnc=20", "noi_lnc=2"}});
    // Couple 1 asked for 2 of item 000001 and was given both already.
    Linhas(TbLnvD, {{"num_lnv=1", "con_lnv=10", "ite_lnv=000001", "qtd_lnv=2", "qtv_lnv=2"},
                    {"num_lnv=2", "con_lnv=20", "ite_lnv=000002", "qtd_lnv=5", "qtv_lnv=0"}});
  }
  void TearDown() override {
    Venda::TearDown();
    empresa.reset();
    padroes.reset();
    core::CaminhoBase.clear();
  }
  std::unique_ptr<core::TTabPadroes> padroes;
  std::unique_ptr<core::TTabEmpresa> empresa;
  void ComMarcador() { std::ofstream(inst->dados() + "libnuptora.so") << ""; }
  std::vector<std::string> Cabecalho() {
    std::vector<std::string> r;
    const QTreeWidgetItem* h = form->LMDListBox1->headerItem();
    for (int c = 0; c < h->columnCount(); ++c) r.push_back(h->text(c).toStdString());
    return r;
  }
  // Code, then Enter through the value fields to the couple.
  void AteNoivos(const std::string& codigo) {
    Item(codigo);
    form->Ed_UnitKeyPress(form->Ed_Unit);
    form->Ed_UnitKeyPress(form->Ed_Desconto);
  }
  void Noivo(const std::string& texto) {
    Digita(form->Ed_Noivos, texto);
    QTest::keyClick(form->Ed_Noivos, Qt::Key_Return);
  }
  void Quantidade(const std::string& q) {
    Digita(form->Ed_Quant, q);
    form->Ed_UnitKeyPress(form->Ed_Quant);
  }
  QWidget* Foco() { return QApplication::focusWidget(); }
};

TEST_F(Noivos, ControlsOnlyWithTheLibraryInTheBaseFolder) {
  Prepara("modo=venda\r\n");
  EXPECT_FALSE(form->ListaPresentes);
  EXPECT_EQ(form->Ed_Noivos, nullptr);
  EXPECT_EQ(form->Ed_Entrega, nullptr);
  EXPECT_EQ(Cabecalho(), (std::vector<std::string>{"Nro", "Produto", "Unitário", "Desconto", "Quantidade", "Total"}));
  ComMarcador();
  Prepara("modo=venda\r\n");
  EXPECT_TRUE(form->ListaPresentes);
  ASSERT_NE(form->Ed_Noivos, nullptr);
  ASSERT_NE(form->Ed_Entrega, nullptr);
  EXPECT_TRUE(form->Ed_Noivos->isVisible() && form->Ed_Entrega->isVisible());
  EXPECT_EQ(form->Ed_Entrega->text().toStdString(), "N");
  EXPECT_EQ(Cabecalho(),
            (std::vector<std::string>{"Nro", "Produto", "Unitário", "Desc", "Ent", "Noivos", "Quant", "Total"}));
}

TEST_F(Noivos, CoupleAndAnswersGoWithTheItemsOwnRow) {
  ComMarcador();
  Prepara("modo=venda\r\n");
  AbreVenda();
  Ativa();
  ScriptedDialogs dlg;
  // An item outside the couple's list, kept on it; delivered now.
  AteNoivos("22");
  QTRY_COMPARE(Foco(), static_cast<QWidget*>(form->Ed_Noivos));
  dlg.expect(kForaDaLista, vcl::DlgType::Information, vcl::DlgButtons::YesNo, ModalResult::Yes);
  Noivo("ANA MARIA");
  EXPECT_EQ(form->Ed_Noivos->text().toStdString(), "ANA e JOSE");
  EXPECT_EQ(form->CodigoNoivos, 1);
  QTRY_COMPARE(Foco(), static_cast<QWidget*>(form->Ed_Entrega));
  form->Ed_Entrega->clear();
  QTest::keyClicks(form->Ed_Entrega, "xs");  // only S and N are taken
  EXPECT_EQ(form->Ed_Entrega->text().toStdString(), "S");
  QTest::keyClick(form->Ed_Entrega, Qt::Key_Return);
  QTRY_COMPARE(Foco(), static_cast<QWidget*>(form->Ed_Quant));
  Quantidade("1");
  // An item of the list already given in full: the quantity question.
  AteNoivos("11");
  Noivo("1");  // by code
  form->Ed_Entrega->clear();
  dlg.expect(kQuantidade, vcl::DlgType::Information, vcl::DlgButtons::YesNo, ModalResult::Yes);
  Quantidade("1");
  // The same item again for the same couple: no second question about the list.
  AteNoivos("22");
  Noivo("ANA MARIA");
  Quantidade("1");
  EXPECT_EQ(LinhasTmp({"ITE_TMP", "NOI_TMP", "ENT_TMP", "SIN_TMP", "ATQ_TMP"}),
            (std::vector<std::vector<std::string>>{{"000002", "1", "S", "S", ""},
                                                   {"000001", "1", "", "", "S"},
                                                   {"000002", "1", "N", "S", ""}}));
  ASSERT_EQ(form->LinhasItens(), 3);
  EXPECT_EQ(form->LinhaItem(0), "1;FEIJAO PRETO;5,50;0,00;S;ANA e JOSE;1,00;5,50");
  vcl::testing::saveScreenshotAs(form.get(), "lista_presentes");
  // Showing a list line empties the couple's fields.
  form->TrataTeclaFuncao(Qt::Key_F2, false);
  QTRY_COMPARE(Foco(), static_cast<QWidget*>(form->LMDListBox1));
  EXPECT_EQ(form->Ed_Quant->text().toStdString(), "1,00");
  EXPECT_EQ(form->Ed_Noivos->text().toStdString(), "");
  EXPECT_EQ(form->Ed_Entrega->text().toStdString(), "");
}

TEST_F(Noivos, NoToAnItemOutsideTheListDropsTheCouple) {
  ComMarcador();
  Prepara("modo=venda\r\n");
  AbreVenda();
  Ativa();
  ScriptedDialogs dlg;
  AteNoivos("000003");
  dlg.expect(kForaDaLista, ModalResult::No);
  Noivo("ANA MARIA");
  EXPECT_EQ(form->CodigoNoivos, 0);
  EXPECT_EQ(form->Ed_Noivos->text().toStdString(), "");
  QTRY_COMPARE(Foco(), static_cast<QWidget*>(form->Ed_Noivos));
  // A couple nobody knows is reported and not chosen.
  respostas = {""};
  dlg.expect("Noivos não encontrados", ModalResult::OK);
  Noivo("ZULEICA");
  EXPECT_EQ(titulosPedidos, std::vector<std::string>{"Pesquisa de Cadastro de Noivos"});
  EXPECT_EQ(form->CodigoNoivos, 0);
  Quantidade("1");
  EXPECT_EQ(LinhasTmp({"ITE_TMP", "NOI_TMP", "SIN_TMP"}),
            (std::vector<std::vector<std::string>>{{"000003", "", ""}}));
  // Esc in the delivered flag offers to abandon the sale; No keeps it and
  // clears the couple.
  AteNoivos("22");
  Noivo("BEATRIZ");  // on her list: no question
  QTRY_COMPARE(Foco(), static_cast<QWidget*>(form->Ed_Entrega));
  dlg.expect("Abandonar rotina de venda que está em andamento ?", ModalResult::No);
  QTest::keyClick(form->Ed_Entrega, Qt::Key_Escape);
  EXPECT_EQ(w().Venda.Aberta, 1);
  EXPECT_EQ(form->CodigoNoivos, 0);
  EXPECT_EQ(form->Ed_Entrega->text().toStdString(), "N");
  EXPECT_EQ(form->LinhasItens(), 1);
}

}  // namespace
