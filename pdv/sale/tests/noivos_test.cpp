// The wedding-gift list on the sale screen: switched on by the marker
// library in the base folder, the couple and delivered flag of each item, and
// the questions about the couple's list, answered on the item's own row.
#include <QFocusEvent>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>

#include "pdv/core/sessao.h"
#include "pdv/core/tabempresa.h"
#include "pdv/core/tabpadroes.h"
#include "pdv/core/tests/tabelas_fixture.h"
#include "pdv/core/winpdv.h"
#include "pdv/sale/recording/lista_presentes.h"
#include "pdv/sale/tests/venda_fixture.h"
#include "platform/bde/field.h"
#include "platform/rtl/datetime.h"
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
    venda::GanchosVenda.Tabelas = tabelas;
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
            (std::vector<std::vector<std::string>>{
                {"000002", "1", "S", "S", ""}, {"000001", "1", "", "", "S"}, {"000002", "1", "N", "S", ""}}));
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
  EXPECT_EQ(LinhasTmp({"ITE_TMP", "NOI_TMP", "SIN_TMP"}), (std::vector<std::vector<std::string>>{{"000003", "", ""}}));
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

// The window coming back to the couple's field (a message box closed,
// another window left) is no entering of it: the couple typed stays, and is
// the one Enter takes.
TEST_F(Noivos, TheCoupleTypedSurvivesTheWindowComingBack) {
  ComMarcador();
  Prepara("modo=venda\r\n");
  AbreVenda();
  Ativa();
  ScriptedDialogs dlg;
  struct Caso {
    Qt::FocusReason volta;
    const char* casal;
    int codigo;
    bool foraDaLista;
  } casos[] = {{Qt::ActiveWindowFocusReason, "BEATRIZ", 2, false}, {Qt::PopupFocusReason, "ANA MARIA", 1, true}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.casal);
    AteNoivos("22");
    QTRY_COMPARE(Foco(), static_cast<QWidget*>(form->Ed_Noivos));
    Digita(form->Ed_Noivos, c.casal);
    QFocusEvent ev(QEvent::FocusIn, c.volta);
    QCoreApplication::sendEvent(form->Ed_Noivos, &ev);
    EXPECT_EQ(form->Ed_Noivos->text().toStdString(), c.casal);
    if (c.foraDaLista) dlg.expect(kForaDaLista, ModalResult::Yes);
    QTest::keyClick(form->Ed_Noivos, Qt::Key_Return);
    EXPECT_EQ(form->CodigoNoivos, c.codigo);
    Quantidade("1");
  }
  EXPECT_EQ(LinhasTmp({"ITE_TMP", "NOI_TMP"}),
            (std::vector<std::vector<std::string>>{{"000002", "2"}, {"000002", "1"}}));
}

}  // namespace

namespace {

// The gift list of a recorded sale, from the rows of the temporary table.
class GravaNoivos : public Noivos {
 protected:
  void SetUp() override {
    Noivos::SetUp();
    for (auto [t, nome] : {std::pair{&TbEnt, "TbEnt"}, {&TbEntD, "TbEntD"}}) {
      core_test::CriaDoDicionario(nome, pasta, "", false);
      t->TableName = pasta + "/" + nome + ".db";
      t->Open();
    }
    Linhas((*empresa)["TbNoivos"], {{"cod_noi=3", "noa_noi=CARLA", "noo_noi=PAULO"}});
    // Item 000001 listed twice for couple 1: the first row counts.
    Linhas(TbLnvD, {{"num_lnv=3", "con_lnv=10", "ite_lnv=000001", "qtd_lnv=9", "qtv_lnv=0"}});
    TbEmp.First();
    TbEmp.Edit();
    TbEmp.FieldByName("pbo_emp")->SetAsFloat(5);
    TbEmp.Post();
    ComMarcador();
    Prepara("modo=venda\r\n");
    tabelas.TbLnv = &TbLnv;
    tabelas.TbLnvD = &TbLnvD;
    tabelas.TbEnt = &TbEnt;
    tabelas.TbEntD = &TbEntD;
    venda::GanchosVenda.Tabelas = tabelas;
  }
  // Temporary rows: couple, item, status, quantity, total, not on the list,
  // list quantity follows, delivered.
  void Tmp(const std::vector<std::vector<std::string>>& linhas) {
    std::vector<std::vector<std::string>> r;
    int seq = 1;
    for (const auto& l : linhas)
      r.push_back({"seq_tmp=" + std::to_string(seq++), "noi_tmp=" + l[0], "ite_tmp=" + l[1], "sta_tmp=" + l[2],
                   "qtd_tmp=" + l[3], "vto_tmp=" + l[4], "sin_tmp=" + l[5], "atq_tmp=" + l[6], "ent_tmp=" + l[7]});
    while (!TbTmpPdv.IsEmpty()) {
      TbTmpPdv.First();
      TbTmpPdv.Delete();
    }
    Linhas(TbTmpPdv, r);
  }
  double Bonus(int noivos) {
    bde::TTable& n = (*empresa)["TbNoivos"];
    n.Refresh();
    EXPECT_TRUE(n.Locate("cod_noi", bde::Variant(int64_t{noivos})));
    return n.FieldByName("bto_noi")->AsFloat();
  }
  std::vector<std::string> Tabela(bde::TTable& t, const std::vector<std::string>& campos) {
    std::vector<std::string> r;
    t.Refresh();
    for (t.First(); !t.Eof(); t.Next()) {
      std::string l;
      for (const auto& c : campos) l += (l.empty() ? "" : ";") + t.FieldByName(c)->AsString();
      r.push_back(l);
    }
    std::sort(r.begin(), r.end());  // whatever order the table was left in
    return r;
  }
  bde::TTable TbEnt, TbEntD;
};

TEST_F(GravaNoivos, BonusListsAndDeliveriesOfOneSale) {
  Tmp({{"0", "000003", "1", "1", "10", "", "", "N"},      // no couple: passed over
       {"1", "000001", "1", "2,0", "100", "", "S", "S"},  // on the list, delivered
       {"1", "000002", "1", "1", "50", "S", "", "N"},     // outside the list
       {"1", "000001", "6", "1", "30", "", "", "S"},      // cancelled
       {"3", "000004", "1", "1", "20", "S", "", "N"},     // couple without a list
       {"2", "000002", "1", "1", "10", "", "", "N"}});
  {
    ScriptedDialogs dlg;
    form->GravaPresentes();
  }
  EXPECT_DOUBLE_EQ(Bonus(1), 7.5);
  EXPECT_DOUBLE_EQ(Bonus(2), 0.5);
  EXPECT_DOUBLE_EQ(Bonus(3), 1);
  EXPECT_EQ(Tabela(TbLnv, {"cod_lnc", "noi_lnc"}), (std::vector<std::string>{"10;1", "20;2", "21;3"}));
  EXPECT_EQ(Tabela(TbLnvD, {"num_lnv", "con_lnv", "ite_lnv", "qtv_lnv", "qtd_lnv"}),
            (std::vector<std::string>{"1;10;000001;4;4", "2;20;000002;1;5", "3;10;000001;0;9", "4;10;000002;1;0",
                                      "5;21;000004;1;0"}));
  EXPECT_EQ(Tabela(TbEnt, {"cod_ent", "noi_ent"}), std::vector<std::string>{"1;1"});
  EXPECT_EQ(Tabela(TbEntD, {"cod_end", "coc_end", "ite_end", "qtd_end"}), std::vector<std::string>{"1;1;000001;2"});
  TbEntD.First();
  EXPECT_DOUBLE_EQ(TbEntD.FieldByName("dat_end")->AsDateTime(), std::floor(rtl::Date()));

  // The next sale adds only its own lines; 5 % of 20,10 is 1,005, a cent up.
  Tmp({{"2", "000002", "1", "1", "20", "", "", "N"}, {"3", "000004", "1", "1", "20,10", "", "", "N"}});
  {
    ScriptedDialogs dlg;
    form->GravaPresentes();
  }
  EXPECT_DOUBLE_EQ(Bonus(1), 7.5);
  EXPECT_DOUBLE_EQ(Bonus(2), 1.5);
  EXPECT_DOUBLE_EQ(Bonus(3), 2.01);
}

TEST_F(GravaNoivos, AFailureLeavesNoneOfTheSalesRows) {
  Tmp({{"1", "000002", "1", "1", "50", "S", "", "S"}});
  TbEntD.Close();  // the delivery cannot be written
  {
    ScriptedDialogs dlg;
    dlg.expect(ModalResult::OK);
    form->GravaPresentes();
    ASSERT_EQ(dlg.calls().size(), 1u);
    EXPECT_EQ(dlg.calls()[0].text.rfind("Erro ao incluir baixa de entrega!", 0), 0u) << dlg.calls()[0].text;
  }
  TbEntD.Open();
  EXPECT_DOUBLE_EQ(Bonus(1), 0);
  EXPECT_EQ(Tabela(TbLnvD, {"num_lnv"}), (std::vector<std::string>{"1", "2", "3"}));
  EXPECT_TRUE(Tabela(TbEnt, {"cod_ent"}).empty());
  EXPECT_TRUE(Tabela(TbEntD, {"cod_end"}).empty());
}

TEST(NoivosTratados, ACancelledLineDoesNotCount) {
  recording::TNoivosTratados t;
  EXPECT_FALSE(t.NoivoJaTratado("1", true));  // a cancelled line does not count
  EXPECT_FALSE(t.NoivoJaTratado("1", false));
  EXPECT_TRUE(t.NoivoJaTratado("1", false));
}

TEST_F(Noivos, FieldsOnlyInModesThatTakeGifts) {
  ComMarcador();
  for (int modo : {1, 2, 3, 4}) {
    SCOPED_TRACE(modo);
    Prepara("modo=venda\r\n", modo);
    EXPECT_EQ(form->Ed_Noivos->isVisible(), modo == 2 || modo == 3);
    EXPECT_EQ(form->Ed_Entrega->isVisible(), modo == 2 || modo == 3);
  }
}

}  // namespace
