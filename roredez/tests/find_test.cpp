// The find dialogs: as-you-type over the pick list's column, over a string
// grid (LocateString), and by a supplier's item code.
#include <gtest/gtest.h>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <functional>
#include <memory>

#include "fixture.h"
#include "platform/rtl/stringlist.h"
#include "platform/vcl/testing/screenshot.h"
#include "platform/vcl/testing/scripted_dialogs.h"
#include "roredez/forms/UniLocFor.h"
#include "roredez/forms/UniLocaliza.h"
#include "roredez/forms/UniSelec.h"
#include "roredez/roredez.h"

namespace roredez {
namespace {

using testing::OnNextModal;

class FindTest : public testing::SellersTest {
 protected:
  void SetUp() override {
    SellersTest::SetUp();
    grid.SetDataSet(&t);
    grid.AddColumn("COD_VEN", "Código");
    grid.AddColumn("NOM_VEN", "Nome do vendedor");
    grid.AddColumn({"ADM_VEN", "Admissão", 93, bde::TAlignment::taCenter});
  }
  std::string Name() { return t.FieldByName("NOM_VEN")->AsString(); }

  TDB3DGrid grid;
};

TEST_F(FindTest, TypingNarrowsThePositionAtEveryKey) {
  grid.SetSelectedIndex(1);
  TForLocaliza d;
  d.Grade = &grid;
  d.FormActivate();
  EXPECT_EQ(d.Lb_Campo->text(), "Nome do vendedor");
  EXPECT_EQ(d.Campo, "NOM_VEN");
  EXPECT_EQ(grid.columnWidth(2), 93);
  EXPECT_EQ(grid.Columns()->data(grid.Columns()->index(0, 2), Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
  struct Step {
    const char* typed;
    const char* at;
  } steps[] = {{"B", "BEATRIZ"}, {"BR", "BRUNO"}, {"C", "CARLOS"}, {"A", "ANA"}, {"X", "ANA"}};
  for (const Step& s : steps) {
    d.Ed_Campo->setText(s.typed);
    EXPECT_EQ(Name(), s.at) << s.typed;
  }
  EXPECT_EQ(t.IndexFieldNames(), "NOM_VEN");  // the search follows the field's index

  // No index on the date: the order stays and the search still runs;
  // a text that is no value of the field leaves the dataset on its last row.
  grid.SetSelectedIndex(2);
  d.FormActivate();
  d.Ed_Campo->setText("09/07/2010");
  EXPECT_EQ(Name(), "ANA");
  d.Ed_Campo->setText("NADA");
  EXPECT_TRUE(t.RecNo() == t.RecordCount());
}

TEST_F(FindTest, IntegerColumnByItsValue) {
  grid.SetSelectedIndex(0);
  TForLocaliza d;
  d.Grade = &grid;
  d.FormActivate();
  struct Step {
    const char* typed;
    const char* at;
  } steps[] = {{"1", "BEATRIZ"}, {"12", "BRUNO"}, {"3", "CARLOS"}, {"99", "CARLOS"}};
  for (const Step& s : steps) {
    d.Ed_Campo->setText(s.typed);
    EXPECT_EQ(Name(), s.at) << s.typed;
  }
  d.Ed_Campo->setText("A");  // no number: the search fails and the pick list goes to its last row
  EXPECT_EQ(t.RecNo(), t.RecordCount());
}

// A small letter is put in capitals by a second change of the text: the
// table is searched once per key all the same.
TEST_F(FindTest, OneSearchPerKey) {
  grid.SetSelectedIndex(1);
  TForLocaliza d;
  d.Grade = &grid;
  d.show();
  int moves = 0;
  t.AfterScroll = [&moves](bde::TDataSet&) { ++moves; };
  QTest::keyClicks(d.Ed_Campo, "bR");
  EXPECT_EQ(Name(), "BRUNO");
  EXPECT_EQ(moves, 2);
  d.hide();
}

// A caller that shows part of its table through a range gets it back as it
// was, and the search finds no row outside it.
TEST_F(FindTest, SearchKeepsTheCallersRange) {
  struct Case {
    const char* index;  // the caller's order and range
    bde::Variant from, to;
    const char* typed;
    const char* at;
  } cases[] = {{"COD_VEN", int64_t{1}, int64_t{3}, "BR", "BEATRIZ"},  // BRUNO is outside
               {"COD_VEN", int64_t{1}, int64_t{3}, "CA", "CARLOS"},
               {"NOM_VEN", std::string("A"), std::string("BZ"), "C", "ANA"}};  // CARLOS is outside
  grid.SetSelectedIndex(1);
  for (const Case& c : cases) {
    t.SetIndexFieldNames(c.index);
    t.SetRange({c.from}, {c.to});
    TForLocaliza d;
    d.Grade = &grid;
    d.FormActivate();
    d.Ed_Campo->setText(c.typed);
    EXPECT_EQ(Name(), c.at) << c.typed;
    EXPECT_EQ(t.RecordCount(), 3) << c.typed;
    EXPECT_EQ(t.IndexFieldNames(), c.index) << c.typed;
    t.CancelRange();
  }
}

// Orders whose seller's name is a look-up column and whose reference is
// calculated from the number.
class FindVirtualTest : public FindTest {
 protected:
  void SetUp() override {
    FindTest::SetUp();
    testing::MakeTable(dir / "TbPed.db",
                       {{"NUM_PED", testing::FieldType::Long, 4}, {"VEN_PED", testing::FieldType::Long, 4}}, 1);
    orders.DatabaseName = dir.path();
    orders.TableName = "TbPed";
    orders.Open();
    for (auto [num, seller] : {std::pair{10, 2}, std::pair{11, 3}, std::pair{12, 12}, std::pair{13, 3}}) {
      orders.Append();
      orders.FieldByName("NUM_PED")->SetAsInteger(num);
      orders.FieldByName("VEN_PED")->SetAsInteger(seller);
      orders.Post();
    }
    orders.AddLookupField("VENDEDOR", "VEN_PED", &t, "COD_VEN", "NOM_VEN");
    orders.AddCalculatedField("REF", bde::TFieldType::ftString, 10)->Origin = "NUM_PED";
    orders.AddCalculatedField("OBS", bde::TFieldType::ftString, 10);  // no origin
    orders.OnCalcFields = [](bde::TDataSet& ds) {
      ds.FieldByName("REF")->SetAsString("P-" + ds.FieldByName("NUM_PED")->AsString());
      ds.FieldByName("OBS")->SetAsString("-");
    };
    pedidos.SetDataSet(&orders);
    pedidos.AddColumn("NUM_PED", "Pedido");
    pedidos.AddColumn("VENDEDOR", "Vendedor");
    pedidos.AddColumn("REF", "Ref.");
    pedidos.AddColumn("OBS", "Obs.");
  }
  int Order() { return static_cast<int>(orders.FieldByName("NUM_PED")->AsInteger()); }

  bde::TTable orders;
  TDB3DGrid pedidos;
};

TEST_F(FindVirtualTest, LookupColumnFindsTheTextThenTheRowByKey) {
  orders.First();
  pedidos.SetSelectedIndex(1);
  TForLocaliza d;
  d.Grade = &pedidos;
  d.FormActivate();
  EXPECT_EQ(d.Lb_Campo->text(), "Vendedor");
  struct Step {
    const char* typed;
    int order;              // where the pick list stands after the key
  } steps[] = {{"B", 10},   // BEATRIZ comes first among the sellers and has no order
               {"C", 11},   // CARLOS, code 3: the first order of seller 3
               {"BR", 12},  // BRUNO, code 12
               {"BE", 12},  // BEATRIZ has no order: the pick list stays
               {"Z", 12},   // no such seller
               {"br", 12},  // the search is case-sensitive
               {"A", 10}};  // ANA, code 2
  for (const Step& s : steps) {
    d.Ed_Campo->setText(s.typed);
    EXPECT_EQ(Order(), s.order) << s.typed;
  }
  EXPECT_EQ(orders.IndexFieldNames(), "");  // the order of the pick list is not touched
}

TEST_F(FindVirtualTest, CalculatedColumnSearchesTheFieldOfItsOrigin) {
  pedidos.SetSelectedIndex(2);
  TForLocaliza d;
  d.Grade = &pedidos;
  d.FormActivate();
  d.Ed_Campo->setText("12");
  EXPECT_EQ(Order(), 12);
  d.Ed_Campo->setText("P-13");  // not a value of the origin field: the pick list stays
  EXPECT_EQ(Order(), 12);
  // Without an origin nothing is searched, and nothing moves.
  pedidos.SetSelectedIndex(3);
  d.FormActivate();
  d.Ed_Campo->setText("-");
  EXPECT_EQ(Order(), 12);
}

TEST_F(FindTest, TypedLettersBecomeCapitalsAndEnterCloses) {
  t.SetIndexFieldNames("NOM_VEN");
  std::vector<std::string> names{"COD_VEN", "NOM_VEN"}, titles{"Código", "Nome"};
  rtl::TStringList list;
  OnNextModal([&](QWidget* pick) {
    auto* f = qobject_cast<TForSelec*>(pick);
    QTest::keyClick(f->Grade, Qt::Key_Right);  // the name column
    // Esc in the find dialog closes it alone: the pick list's own hook comes back.
    OnNextModal([](QWidget* w) { QTest::keyClick(w->focusWidget(), Qt::Key_Escape); }, pick);
    f->BtLocaliza->click();
    EXPECT_TRUE(f->isVisible());
    OnNextModal(
        [&](QWidget* w) {
          auto* d = qobject_cast<TForLocaliza*>(w);
          ASSERT_NE(d, nullptr);
          QTest::keyClicks(d->Ed_Campo, "br");
          EXPECT_EQ(d->Ed_Campo->text(), "BR");
          vcl::testing::saveScreenshotAs(d, "roredez-find");
          QTest::keyClick(d->Ed_Campo, Qt::Key_Return);
          EXPECT_FALSE(d->isVisible());
        },
        pick);
    QTest::keyClick(f->Grade, Qt::Key_F2, Qt::AltModifier);  // the grid's find key
    EXPECT_EQ(Name(), "BRUNO");
    QTest::keyClick(f->Grade, Qt::Key_Return);
  });
  rtl::TStringList* p = &list;
  Roredez_Table("Vendedores", &t, names.data(), 1, titles.data(), 1, false, p, t.FieldByName("COD_VEN"));
  EXPECT_EQ(list.Text(), "12\r\n");
}

TEST_F(FindTest, StringGridByPrefixOrWholeCell) {
  QTableWidget sg(5, 2);
  const char* cells[] = {"Titulo", "joão", "JOAQUIM", "maria", "Jo"};
  for (int r = 0; r < 5; ++r) sg.setItem(r, 1, new QTableWidgetItem(QString::fromUtf8(cells[r])));
  sg.setCurrentCell(0, 1);
  struct Case {
    const char* typed;
    int start;
    bool prefix;
    int row;  // -1: not found
  } cases[] = {{"JO", 1, true, 1},    {"joa", 1, true, 2},    {"JO", 1, false, 4}, {"JOÃO", 0, false, 1},
               {"MAR", 1, false, -1}, {"maria", 4, true, -1}, {"JO", 9, true, -1}};
  for (const Case& c : cases) {
    sg.setCurrentCell(0, 1);
    TForLocaliza d;
    d.Modo = 2;
    d.StringGrid = &sg;
    d.LinhaInicial = c.start;
    d.Prefixo = c.prefix;
    d.Ed_Campo->setText(QString::fromUtf8(c.typed));
    EXPECT_EQ(d.Achou, c.row >= 0) << c.typed;
    EXPECT_EQ(sg.currentRow(), c.row >= 0 ? c.row : 0) << c.typed;
  }
  // Through the export, typed by the operator.
  sg.setCurrentCell(0, 1);
  OnNextModal([](QWidget* w) {
    auto* d = qobject_cast<TForLocaliza*>(w);
    QTest::keyClicks(d->Ed_Campo, "mar");
    QTest::keyClick(d->Ed_Campo, Qt::Key_Tab);  // Tab acts as Enter
  });
  QTableWidget* p = &sg;
  EXPECT_TRUE(LocateString(p, 1, true));
  EXPECT_EQ(sg.currentRow(), 3);
}

TEST(FindDialogs, OpenWhereTheyWereLeft) {
  std::function<std::unique_ptr<QDialog>()> makers[] = {[] { return std::make_unique<TForLocaliza>(); },
                                                        [] { return std::make_unique<TForLocaliza_Por_Fornecedor>(); },
                                                        [] { return std::make_unique<TForSelec>(); }};
  int shift = 0;
  for (auto& make : makers) {
    const QPoint place(140 + shift, 90 + shift);
    shift += 10;
    {
      auto d = make();
      d->show();
      d->move(place);
      QApplication::processEvents();
      d->hide();
    }
    auto d = make();
    d->show();
    QApplication::processEvents();
    EXPECT_EQ(d->pos(), place) << d->objectName().toStdString();
    d->hide();
  }
}

// The supplier references and the products they lead to, open in `rif` and `ite`.
class SupplierTest : public FindTest {
 protected:
  struct Ref {
    int supplier;
    const char* code;     // the supplier's code for the item
    const char* product;  // its cdi_ite
  };
  // Each reference's product goes into TbIte too.
  void Make(std::initializer_list<Ref> refs) {
    testing::MakeTable(dir / "TbRif.db",
                       {{"FOR_RIF", testing::FieldType::Long, 4},
                        {"CIF_RIF", testing::FieldType::Alpha, 20},
                        {"ITE_RIF", testing::FieldType::Alpha, 13}},
                       2);
    testing::MakeTable(dir / "TbIte.db",
                       {{"CDI_ITE", testing::FieldType::Alpha, 13}, {"NOM_ITE", testing::FieldType::Alpha, 30}}, 1);
    for (auto [table, name] : {std::pair{&rif, "TbRif"}, std::pair{&ite, "TbIte"}}) {
      table->DatabaseName = dir.path();
      table->TableName = name;
      table->Open();
    }
    for (const Ref& r : refs) {
      AddRef(r);
      ite.Append();
      ite.FieldByName("CDI_ITE")->SetAsString(r.product);
      ite.Post();
    }
  }
  void AddRef(const Ref& r) {
    rif.Append();
    rif.FieldByName("FOR_RIF")->SetAsInteger(r.supplier);
    rif.FieldByName("CIF_RIF")->SetAsString(r.code);
    rif.FieldByName("ITE_RIF")->SetAsString(r.product);
    rif.Post();
  }
  bde::TTable rif, ite;
};

TEST_F(SupplierTest, BySupplierItemCode) {
  Make({{7, "X-1", "001.0001.001"}, {7, "X-2", "001.0001.002"}, {8, "X-1", "002.0001.001"}});
  // A reference to a product the pick list does not hold (gone, or left out).
  AddRef({9, "X-9", "009.0001.001"});
  ite.First();

  vcl::testing::ScriptedDialogs dlg;
  TForLocaliza_Por_Fornecedor d;
  d.DataSet = &ite;
  OnNextModal([&](QWidget* w) {
    ASSERT_EQ(w, &d);
    dlg.expect("Digite o código do fornecedor!", vcl::ModalResult::OK);
    QTest::keyClick(d.Ed_For, Qt::Key_Return);
    dlg.expect("Digite o código do fornecedor!", vcl::ModalResult::OK);
    QTest::keyClick(d.Ed_ite, Qt::Key_Return);
    EXPECT_TRUE(d.Ed_For->hasFocus());
    QTest::keyClicks(d.Ed_For, "8");
    QTest::keyClick(d.Ed_For, Qt::Key_Tab);
    EXPECT_TRUE(d.Ed_ite->hasFocus());
    QTest::keyClick(d.Ed_ite, Qt::Key_Up);
    EXPECT_TRUE(d.Ed_For->hasFocus());
    dlg.expect("Digite o código do Item!", vcl::ModalResult::OK);
    QTest::keyClick(d.Ed_ite, Qt::Key_Return);
    QTest::keyClicks(d.Ed_ite, "X-2");
    dlg.expect("Fornecedor e Código do Item não localizado!", vcl::ModalResult::OK);
    QTest::keyClick(d.Ed_ite, Qt::Key_Tab);  // Tab acts as Enter and searches
    EXPECT_TRUE(d.isVisible());
    d.Ed_For->setText("9");
    d.Ed_ite->setText("X-9");
    dlg.expect("Fornecedor e Código do Item não localizado!", vcl::ModalResult::OK);
    QTest::keyClick(d.Ed_ite, Qt::Key_Return);
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(ite.FieldByName("CDI_ITE")->AsString(), "001.0001.001");  // where the pick list stood
    d.Ed_For->setText("7");
    d.Ed_ite->setText("X-2");
    QTest::keyClick(d.Ed_ite, Qt::Key_Return);
    if (d.isVisible()) d.reject();
  });
  EXPECT_EQ(d.exec(), QDialog::Accepted);
  EXPECT_EQ(ite.FieldByName("CDI_ITE")->AsString(), "001.0001.002");
  EXPECT_EQ(d.PastaDoDataSet(), dir.path() + "/");
}

// The product form keeps a supplier's code as it was typed, blanks and all;
// blanks around the codes are no part of them, typed or stored.
TEST_F(SupplierTest, CodesWithoutTheirBlanks) {
  Make({{7, "A-1", "001"}, {7, "A-2 ", "002"}, {7, " A-3", "003"}});
  struct Case {
    const char* supplier;
    const char* item;
    const char* at;  // "": not found
  } cases[] = {{"7", "A-1 ", "001"}, {" 7 ", " A-1", "001"}, {"7", "A-2", "002"},
               {"7", "A-2 ", "002"}, {"7", "A-3", "003"},    {"7", " A-3", "003"},
               {"7", "A-4", ""},     {"8", "A-1", ""},       {"X", "A-1", ""}};
  vcl::testing::ScriptedDialogs dlg;
  for (const Case& c : cases) {
    ite.First();
    TForLocaliza_Por_Fornecedor d;
    d.DataSet = &ite;
    d.Ed_For->setText(c.supplier);
    d.Ed_ite->setText(c.item);
    if (!*c.at) dlg.expect("Fornecedor e Código do Item não localizado!", vcl::ModalResult::OK);
    d.Ed_iteEnter();
    EXPECT_EQ(d.result(), *c.at ? QDialog::Accepted : QDialog::Rejected) << c.supplier << "/" << c.item;
    EXPECT_EQ(ite.FieldByName("CDI_ITE")->AsString(), *c.at ? c.at : "001") << c.supplier << "/" << c.item;
  }
}

}  // namespace
}  // namespace roredez
