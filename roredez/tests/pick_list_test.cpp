// The pick list behind the exports: over a table, a query and a client
// dataset; one row or several; Esc; columns; the sort by title.
#include <gtest/gtest.h>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "fixture.h"
#include "platform/bde/client_dataset.h"
#include "platform/bde/errors.h"
#include "platform/bde/query.h"
#include "platform/rtl/stringlist.h"
#include "platform/vcl/testing/screenshot.h"
#include "platform/vcl/testing/scripted_dialogs.h"
#include "platform/vcl/testing/window_system.h"
#include "roredez/forms/UniLocaliza.h"
#include "roredez/forms/UniSelec.h"
#include "roredez/roredez.h"

namespace roredez {
namespace {

using testing::Child;
using testing::OnNextModal;

class PickListTest : public testing::SellersTest {
 protected:
  // Shows the pick list over the table; `act` runs inside it.
  void Pick(std::function<void(TForSelec&)> act, bool varias = false,
            std::vector<std::string> names = {"COD_VEN", "NOM_VEN"},
            std::vector<std::string> titles = {"Código", "Nome"}) {
    OnNextModal([act](QWidget* w) {
      auto* form = qobject_cast<TForSelec*>(w);
      ASSERT_NE(form, nullptr);
      act(*form);
      if (form->isVisible()) form->reject();  // a failed expectation must not hang the test
    });
    rtl::TStringList* p = &list;
    Roredez_Table("Vendedores", &t, names.data(), static_cast<int>(names.size()) - 1, titles.data(),
                  static_cast<int>(titles.size()) - 1, varias, p, t.FieldByName("COD_VEN"));
  }
  static void Key(TForSelec& f, Qt::Key key, QWidget* to = nullptr) { QTest::keyClick(to ? to : f.Grade, key); }
  static void Keys(TForSelec& f, std::initializer_list<Qt::Key> keys) {
    for (Qt::Key k : keys) Key(f, k);
  }

  rtl::TStringList list;
};

TEST_F(PickListTest, OneRowChosenByEnterGoesToTheList) {
  list.Add("antigo");  // the list is cleared first
  Pick([](TForSelec& f) {
    EXPECT_EQ(f.windowTitle(), "Vendedores");
    EXPECT_EQ(f.BtSelec1->text(), "&Transfere");
    EXPECT_FALSE(f.BtSelec3->isVisible());
    EXPECT_FALSE(f.BtLocPorFornec->isVisible());  // not TbIte
    EXPECT_EQ(f.Grade->Columns()->columnCount(), 2);
    EXPECT_EQ(f.Grade->Columns()->headerData(1, Qt::Horizontal).toString(), "Nome");
    Key(f, Qt::Key_Down);
    QTest::keyClick(f.Grade, Qt::Key_Delete, Qt::ControlModifier);  // a pick list deletes nothing
    Key(f, Qt::Key_Delete);
    Key(f, Qt::Key_Down);
    vcl::testing::saveScreenshotAs(&f, "roredez-pick-list");
    Key(f, Qt::Key_Return);
  });
  EXPECT_EQ(list.Text(), "3\r\n");
  EXPECT_EQ(t.RecordCount(), 4);
}

TEST_F(PickListTest, SpaceInOneRowModeKeepsOnlyTheLastMark) {
  Pick([](TForSelec& f) {
    Key(f, Qt::Key_Space);
    Key(f, Qt::Key_Down);
    Key(f, Qt::Key_Space);
    EXPECT_EQ(f.Grade->SelectedRows.Count(), 1);
    f.BtSelec1->click();
  });
  EXPECT_EQ(list.Text(), "2\r\n");
}

TEST_F(PickListTest, SeveralRowsInMarkingOrderAndSelectAll) {
  Pick(
      [](TForSelec& f) {
        EXPECT_EQ(f.BtSelec1->text(), "&Ok");
        EXPECT_TRUE(f.BtSelec3->isVisible());
        for (int i = 0; i < 3; ++i) Key(f, Qt::Key_Down);
        Key(f, Qt::Key_Space);
        for (int i = 0; i < 3; ++i) Key(f, Qt::Key_Up);
        Key(f, Qt::Key_Space);
        Key(f, Qt::Key_Down);
        Key(f, Qt::Key_Space);
        Key(f, Qt::Key_Space);  // unmarks again
        vcl::testing::saveScreenshotAs(&f, "roredez-pick-list-several");
        f.BtSelec1->click();
      },
      true);
  EXPECT_EQ(list.Text(), "12\r\n1\r\n");
  Pick([](TForSelec& f) { f.BtSelec4->click(), f.BtSelec1->click(); }, true);
  EXPECT_EQ(list.Count(), 4);
  EXPECT_EQ(t.RecNo(), 4);  // the last chosen row
  Pick([](TForSelec& f) { f.BtSelec4->click(), f.BtSelec3->click(), f.BtSelec1->click(); }, true);
  EXPECT_EQ(list.Count(), 0);
}

// The window system unmapping the pick list and mapping it again (minimised,
// another desktop) is no new opening: the marked rows stay and are chosen.
TEST_F(PickListTest, MarksSurviveTheWindowBeingMappedAgain) {
  Pick(
      [](TForSelec& f) {
        Key(f, Qt::Key_Space);
        Key(f, Qt::Key_Down);
        Key(f, Qt::Key_Down);
        Key(f, Qt::Key_Space);
        ASSERT_EQ(f.Grade->SelectedRows.Count(), 2);
        vcl::testing::UnmapAndMapAgain(f);
        EXPECT_EQ(f.Grade->SelectedRows.Count(), 2);
        f.BtSelec1->click();
      },
      true);
  EXPECT_EQ(list.Count(), 2);
}

// Pixels of a cell close to a colour.
int PixelsLike(const QImage& img, const QRect& r, const QColor& c) {
  int n = 0;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) {
      const QColor p(img.pixel(x, y));
      n += std::abs(p.red() - c.red()) + std::abs(p.green() - c.green()) + std::abs(p.blue() - c.blue()) < 60;
    }
  return n;
}

TEST_F(PickListTest, MarkedRowsOnWhiteAndTheCurrentCellInCaptionColoursWithoutFocus) {
  Pick(
      [](TForSelec& f) {
        vcl::testing::ScreenshotOnFailure shot(&f, "colours");
        TDB3DGrid* g = f.Grade;
        const QPalette pal = g->palette();
        auto cell = [g](int row, int column) { return g->visualRect(g->Columns()->index(row, column)); };
        auto back = [&](const QImage& img, int row, int column) {
          return QColor(img.pixel(cell(row, column).bottomRight() - QPoint(6, 3)));
        };
        auto text = [&](const QImage& img, int row, int column, const QColor& c) {
          return PixelsLike(img, cell(row, column).adjusted(2, 2, -8, -4), c);
        };
        Key(f, Qt::Key_Down);
        Key(f, Qt::Key_Right);  // the name column
        Key(f, Qt::Key_Space);  // ANA, the second row, marked and current
        ASSERT_TRUE(g->hasFocus());
        QImage img = g->viewport()->grab().toImage();
        EXPECT_EQ(back(img, 1, 1), QColor(Qt::white));
        EXPECT_EQ(back(img, 1, 0), QColor(Qt::white));
        EXPECT_GT(text(img, 1, 1, pal.color(QPalette::WindowText)), 5);
        EXPECT_EQ(back(img, 0, 1), pal.color(QPalette::Button));

        // The grid loses the focus: its current cell keeps showing, in the
        // caption's text on the highlight, marked or not.
        f.BtLocaliza->setFocus();
        img = g->viewport()->grab().toImage();
        EXPECT_EQ(back(img, 1, 1), pal.color(QPalette::Highlight));
        EXPECT_GT(text(img, 1, 1, pal.color(QPalette::HighlightedText)), 5);
        EXPECT_EQ(back(img, 1, 0), QColor(Qt::white));
        g->DataSet()->Next();
        img = g->viewport()->grab().toImage();
        EXPECT_EQ(back(img, 2, 1), pal.color(QPalette::Highlight));
        EXPECT_GT(text(img, 2, 1, pal.color(QPalette::HighlightedText)), 5);
        EXPECT_EQ(back(img, 1, 1), QColor(Qt::white));
        f.BtSelec1->click();
      },
      true);
  EXPECT_EQ(list.Text(), "2\r\n");
}

TEST_F(PickListTest, ChosenByMouse) {
  auto cell = [](TForSelec& f, int row) { return f.Grade->visualRect(f.Grade->Columns()->index(row, 1)).center(); };
  // A double click on a row takes it (QTest's double click alone is no
  // press: the press and release come first, as from a mouse).
  Pick([&](TForSelec& f) {
    QTest::mouseClick(f.Grade->viewport(), Qt::LeftButton, {}, cell(f, 2));
    QTest::mouseDClick(f.Grade->viewport(), Qt::LeftButton, {}, cell(f, 2));
    EXPECT_FALSE(f.isVisible());
  });
  EXPECT_EQ(list.Text(), "3\r\n");
  // A click marks the clicked row alone; Ctrl+click adds or takes away a row.
  Pick(
      [&](TForSelec& f) {
        QWidget* v = f.Grade->viewport();
        QTest::mouseClick(v, Qt::LeftButton, {}, cell(f, 0));
        QTest::mouseClick(v, Qt::LeftButton, {}, cell(f, 3));
        QTest::mouseClick(v, Qt::LeftButton, Qt::ControlModifier, cell(f, 1));
        QTest::mouseClick(v, Qt::LeftButton, Qt::ControlModifier, cell(f, 2));
        QTest::mouseClick(v, Qt::LeftButton, Qt::ControlModifier, cell(f, 1));
        f.BtSelec1->click();
      },
      true);
  EXPECT_EQ(list.Text(), "12\r\n3\r\n");
}

// The list holds what the operator chose last: in one-row mode Enter takes
// the row it is pressed on, whatever was marked before; Space unmarks the
// row the cursor stands on, the last one too; the window's close box
// chooses nothing.
TEST_F(PickListTest, TheListHoldsTheOperatorsLastChoice) {
  auto click = [](TForSelec& f, int row) {
    QTest::mouseClick(f.Grade->viewport(), Qt::LeftButton, {},
                      f.Grade->visualRect(f.Grade->Columns()->index(row, 1)).center());
  };
  struct Case {
    const char* what;
    bool varias;
    std::function<void(TForSelec&)> act;
    const char* chosen;
  } cases[] = {
      {"click, arrows, Enter", false,
       [&](TForSelec& f) {
         click(f, 0);
         Keys(f, {Qt::Key_Down, Qt::Key_Down, Qt::Key_Return});
       },
       "3\r\n"},
      {"Space, find, Enter", false,
       [](TForSelec& f) {
         Keys(f, {Qt::Key_Space, Qt::Key_Right});
         f.OnFindDialog = [](QDialog& d) {
           auto& find = static_cast<TForLocaliza&>(d);
           find.FormActivate();
           find.Ed_Campo->setText("CAR");
         };
         f.BtLocaliza->click();
         Key(f, Qt::Key_Return);
       },
       "3\r\n"},
      {"one row marked, close box", false,
       [](TForSelec& f) {
         Keys(f, {Qt::Key_Down, Qt::Key_Space}), f.close();
       },
       ""},
      {"rows marked, close box", true,
       [](TForSelec& f) {
         Keys(f, {Qt::Key_Space, Qt::Key_Down, Qt::Key_Space}), f.close();
       },
       ""},
      {"last row unmarked after Down at the end", true,
       [](TForSelec& f) {
         Keys(f, {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Space, Qt::Key_Down, Qt::Key_Space});
         f.BtSelec1->click();
       },
       ""},
  };
  for (const Case& c : cases) {
    list.Clear();
    t.SetIndexFieldNames("");
    t.First();
    Pick(c.act, c.varias);
    EXPECT_EQ(list.Text(), c.chosen) << c.what;
  }
}

TEST_F(PickListTest, KeyFieldMissingFromTheDataSetRaisesAfterTheDialog) {
  bde::TClientDataSet other;
  other.FieldDefs.Add("COD_OUT", bde::TFieldType::ftInteger);
  other.CreateDataSet();
  rtl::TStringList* p = &list;
  OnNextModal([](QWidget* w) { QTest::keyClick(qobject_cast<TForSelec*>(w)->Grade, Qt::Key_Return); });
  EXPECT_THROW(Roredez_Table("x", &t, nullptr, -1, nullptr, -1, false, p, other.Fields(0)), bde::EFieldNotFound);
  // Nothing chosen: nothing is read, nothing raised; and the next pick opens a new form.
  Pick([](TForSelec& f) { Key(f, Qt::Key_Escape); });
  EXPECT_EQ(list.Count(), 0);
}

TEST_F(PickListTest, EscAnywhereAndSairLeaveTheListEmpty) {
  for (int where = 0; where < 3; ++where) {
    list.Add("antigo");
    Pick([where](TForSelec& f) {
      Key(f, Qt::Key_Down);
      Key(f, Qt::Key_Space);
      if (where == 0) Key(f, Qt::Key_Escape);
      if (where == 1) Key(f, Qt::Key_Escape, f.BtSelec4);
      if (where == 2) f.BtSelec2->click();
      EXPECT_FALSE(f.isVisible());
    });
    EXPECT_EQ(list.Count(), 0) << where;
    EXPECT_EQ(t.RecNo(), 1) << where;  // Sair goes back to the first row
  }
}

TEST_F(PickListTest, TabActsAsEnterAndEnterOnAnEmptyDataSetClosesEmpty) {
  Pick([](TForSelec& f) { Key(f, Qt::Key_Tab); });
  EXPECT_EQ(list.Text(), "1\r\n");
  t.Close();
  t.Exclusive = true;
  t.Open();
  t.EmptyTable();
  Pick([](TForSelec& f) { Key(f, Qt::Key_Return); });
  EXPECT_EQ(list.Count(), 0);
}

// A pick list only reads: Enter or a click on a logical column's box neither
// edits the row (a record lock while the dialog waits) nor writes it when
// the dialog closes, chosen or cancelled.
TEST_F(PickListTest, CheckBoxesOfAPickListChangeNoRow) {
  std::vector<std::string> names{"COD_VEN", "NOM_VEN", "ATI_VEN"}, titles{"Código", "Nome", "Ativo"};
  auto box = [](TForSelec& f, int row) { return f.Grade->visualRect(f.Grade->Columns()->index(row, 2)).center(); };
  struct Case {
    const char* what;
    std::function<void(TForSelec&)> act;
    const char* chosen;
  } cases[] = {
      {"Enter on the box",
       [](TForSelec& f) {
         Keys(f, {Qt::Key_Right, Qt::Key_Right, Qt::Key_Return});
       },
       "1\r\n"},
      {"click on the current box, Esc",
       [&](TForSelec& f) {
         f.Grade->SetSelectedIndex(2);
         QTest::mouseClick(f.Grade->viewport(), Qt::LeftButton, {}, box(f, 0));
         EXPECT_EQ(t.State(), bde::TDataSetState::dsBrowse);
         Key(f, Qt::Key_Escape);
       },
       ""},
      {"two clicks on another box, Transfere",
       [&](TForSelec& f) {
         QTest::mouseClick(f.Grade->viewport(), Qt::LeftButton, {}, box(f, 2));
         QTest::mouseClick(f.Grade->viewport(), Qt::LeftButton, {}, box(f, 2));
         EXPECT_EQ(t.State(), bde::TDataSetState::dsBrowse);
         f.BtSelec1->click();
       },
       "3\r\n"},
  };
  for (const Case& c : cases) {
    t.First();
    Pick(c.act, false, names, titles);
    EXPECT_EQ(list.Text(), c.chosen) << c.what;
    EXPECT_EQ(t.State(), bde::TDataSetState::dsBrowse) << c.what;
    bde::TTable other;  // what another station reads
    other.DatabaseName = dir.path();
    other.TableName = "TbVen";
    other.Open();
    std::string active;
    for (other.First(); !other.Eof(); other.Next()) active += other.FieldByName("ATI_VEN")->AsBoolean() ? "S" : "N";
    EXPECT_EQ(active, "NSSN") << c.what;  // codes 1, 2, 3, 12
  }
}

TEST_F(PickListTest, ColumnsOnlyWhenBothArraysMatch) {
  int columns = 0;
  Pick([&](TForSelec& f) { columns = f.Grade->Columns()->columnCount(); }, false, {"COD_VEN", "NOM_VEN"},
       {"a", "b", "c"});
  EXPECT_EQ(columns, 4);  // every field
  Pick([&](TForSelec& f) { columns = f.Grade->Columns()->columnCount(); }, false, {}, {});
  EXPECT_EQ(columns, 4);
  std::vector<std::string> names{"NADA"}, titles{"x"};
  rtl::TStringList* p = &list;
  EXPECT_THROW(Roredez_Table("x", &t, names.data(), 0, titles.data(), 0, false, p, t.FieldByName("COD_VEN")),
               bde::EFieldNotFound);  // before any dialog is shown
}

TEST_F(PickListTest, NoListGivesTheMessageAndNoDialog) {
  vcl::testing::ScriptedDialogs dlg;
  dlg.expect("Seleção indisponível.\r\nNão foi criada a lista para a seleção!", vcl::ModalResult::OK);
  rtl::TStringList* none = nullptr;
  Roredez_Table("x", &t, nullptr, -1, nullptr, -1, false, none, t.FieldByName("COD_VEN"));
  // Without a dataset or a key field there is nothing to show or return.
  list.Add("antigo");
  rtl::TStringList* p = &list;
  Roredez_Table("x", &t, nullptr, -1, nullptr, -1, false, p, nullptr);
  Roredez_DataSet("x", nullptr, nullptr, -1, nullptr, -1, false, p, t.FieldByName("COD_VEN"));
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(PickListTest, TitleClickSortsOnlyByAnIndexedColumn) {
  std::vector<std::string> names{"COD_VEN", "NOM_VEN", "ADM_VEN"}, titles{"Código", "Nome", "Admissão"};
  Pick(
      [&](TForSelec& f) {
        DataSetModel* m = f.Grade->Columns();
        f.GradeTitleClick(1);
        EXPECT_EQ(t.IndexFieldNames(), "NOM_VEN");
        EXPECT_TRUE(m->titleBold(1));
        EXPECT_EQ(m->data(m->index(0, 1)).toString(), "ANA");
        f.GradeTitleClick(2);  // no index on the date
        EXPECT_EQ(t.IndexFieldNames(), "NOM_VEN");
        EXPECT_TRUE(m->titleBold(1));
        EXPECT_FALSE(m->titleBold(2));
        QTest::mouseClick(f.Grade->horizontalHeader()->viewport(), Qt::LeftButton, {},
                          QPoint(f.Grade->horizontalHeader()->sectionViewportPosition(0) + 5, 5));
        EXPECT_EQ(t.IndexFieldNames(), "COD_VEN");
        EXPECT_TRUE(m->titleBold(0));
        EXPECT_FALSE(m->titleBold(1));
        Key(f, Qt::Key_Return);
      },
      false, names, titles);
  EXPECT_EQ(list.Text(), "1\r\n");
}

// Another order would drop the range the caller narrowed its table with.
TEST_F(PickListTest, TitleClickKeepsTheCallersRange) {
  t.SetIndexFieldNames("COD_VEN");
  t.SetRange({int64_t{1}}, {int64_t{2}});  // BEATRIZ and ANA
  Pick([&](TForSelec& f) {
    DataSetModel* m = f.Grade->Columns();
    f.GradeTitleClick(1);
    EXPECT_EQ(t.IndexFieldNames(), "COD_VEN");
    EXPECT_FALSE(m->titleBold(1));
    EXPECT_EQ(t.RecordCount(), 2);
    Keys(f, {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Return});  // down to its last row
  });
  EXPECT_EQ(list.Text(), "2\r\n");
}

TEST_F(PickListTest, FindBySupplierButtonOnlyForTbIteByExactName) {
  testing::MakeTable(dir / "TbIte.db", {{"CDI_ITE", testing::FieldType::Alpha, 13}}, 1);
  for (const char* name : {"TbIte", "tbite", "TbIte.db"}) {
    bde::TTable ite;
    ite.DatabaseName = dir.path();
    ite.TableName = name;
    ite.Open();
    bool shown = false;
    OnNextModal([&](QWidget* w) {
      auto* f = qobject_cast<TForSelec*>(w);
      shown = f->BtLocPorFornec->isVisible();
      f->reject();
    });
    rtl::TStringList* p = &list;
    Roredez_Table("Produtos", &ite, nullptr, -1, nullptr, -1, false, p, ite.Fields(0));
    EXPECT_EQ(shown, std::string(name) == "TbIte") << name;
  }
}

TEST_F(PickListTest, QueryPickAndNoSortByTitle) {
  bde::TQuery q;
  q.DatabaseName = dir.path();
  q.SQL.Add("SELECT COD_VEN, NOM_VEN FROM TbVen ORDER BY NOM_VEN");
  q.Open();
  std::vector<std::string> names{"COD_VEN", "NOM_VEN"}, titles{"Código", "Nome"};
  OnNextModal([](QWidget* w) {
    auto* f = qobject_cast<TForSelec*>(w);
    EXPECT_EQ(f->TipoDataSet, tdQuery);
    EXPECT_TRUE(f->BtLocPorFornec->isVisible());
    f->GradeTitleClick(0);  // a query keeps its order
    EXPECT_FALSE(f->Grade->Columns()->titleBold(0));
    QTest::keyClick(f->Grade, Qt::Key_Down);
    QTest::keyClick(f->Grade, Qt::Key_Return);
  });
  rtl::TStringList* p = &list;
  Roredez_Query("Vendedores", &q, names.data(), 1, titles.data(), 1, false, p, q.FieldByName("COD_VEN"));
  EXPECT_EQ(list.Text(), "1\r\n");  // ANA, BEATRIZ...
}

TEST_F(PickListTest, ClientDataSetSortsByAnyColumn) {
  bde::TClientDataSet c;
  c.CopyFrom(t);
  std::vector<std::string> names{"COD_VEN", "ADM_VEN"}, titles{"Código", "Admissão"};
  OnNextModal([](QWidget* w) {
    auto* f = qobject_cast<TForSelec*>(w);
    f->GradeTitleClick(1);
    EXPECT_TRUE(f->Grade->Columns()->titleBold(1));
    f->Grade->DataSet()->First();
    QTest::keyClick(f->Grade, Qt::Key_Return);
  });
  rtl::TStringList* p = &list;
  Roredez_ClientDataSet("Vendedores", &c, names.data(), 1, titles.data(), 1, false, p, c.FieldByName("COD_VEN"));
  EXPECT_EQ(c.IndexFieldNames(), "ADM_VEN");
  EXPECT_EQ(list.Text(), "12\r\n");  // the earliest admission
}

}  // namespace
}  // namespace roredez
