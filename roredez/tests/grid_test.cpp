// TDB3DGrid over a table: record-command keys, the dataset following the
// grid, type-ahead, check boxes and marked rows.
#include "roredez/grid/DBGrid3D.h"

#include <gtest/gtest.h>
#include <QHeaderView>
#include <QImage>
#include <QTest>

#include "fixture.h"
#include "platform/vcl/testing/screenshot.h"
#include "roredez/grid/grid3d_delegate.h"

namespace roredez {
namespace {

class GridTest : public testing::SellersTest {
 protected:
  void SetUp() override {
    SellersTest::SetUp();
    grid.resize(420, 200);
    grid.SetDataSet(&t);
    grid.show();
    grid.setFocus();
    QApplication::processEvents();
  }
  void Type(const char* text) { QTest::keyClicks(&grid, text); }
  int Code() { return static_cast<int>(t.FieldByName("COD_VEN")->AsInteger()); }
  int Column(const char* name) {
    const auto& cols = grid.Columns()->columns();
    for (int i = 0; i < static_cast<int>(cols.size()); ++i)
      if (cols[i].FieldName == name) return i;
    return -1;
  }

  TDB3DGrid grid;
};

TEST_F(GridTest, KeysRaiseTheRecordCommands) {
  struct Case {
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    const char* raised;  // "" = none; the key then reaches the form's key-down handler
  } taken[] = {
      {Qt::Key_Return, Qt::NoModifier, "Alterar"},    {Qt::Key_Enter, Qt::KeypadModifier, "Alterar"},
      {Qt::Key_Escape, Qt::NoModifier, "Sair"},       {Qt::Key_Insert, Qt::NoModifier, "Incluir"},
      {Qt::Key_Plus, Qt::KeypadModifier, "Incluir"},  {Qt::Key_Delete, Qt::NoModifier, "Excluir"},
      {Qt::Key_Minus, Qt::KeypadModifier, "Excluir"}, {Qt::Key_Space, Qt::NoModifier, ""},  // taken, raises nothing
      {Qt::Key_F2, Qt::AltModifier, "Localizar"},     {Qt::Key_F, Qt::ControlModifier, "Filtrar"},
  };
  std::vector<Case> cases(std::begin(taken), std::end(taken));
  // With Shift as well, none of them is a command: the key goes on as in any grid.
  for (const Case& c : taken) cases.push_back({c.key, c.mods | Qt::ShiftModifier, ""});
  for (Case c : std::initializer_list<Case>{{Qt::Key_Delete, Qt::ControlModifier, ""},
                                            {Qt::Key_F2, Qt::NoModifier, ""},
                                            {Qt::Key_F, Qt::AltModifier, ""},
                                            {Qt::Key_Plus, Qt::NoModifier, ""}})  // main keyboard plus: a character
    cases.push_back(c);
  std::string raised;
  bool keyDown = false;
  for (auto [event, name] :
       {std::pair{&grid.Incluir, "Incluir"}, std::pair{&grid.Alterar, "Alterar"}, std::pair{&grid.Excluir, "Excluir"},
        std::pair{&grid.Filtrar, "Filtrar"}, std::pair{&grid.Localizar, "Localizar"}, std::pair{&grid.Sair, "Sair"}})
    *event = [&raised, name = std::string(name)](QObject* sender) {
      EXPECT_NE(sender, nullptr);
      raised += name;
    };
  Qt::Key pressed{};
  grid.OnKeyDown = [&](int& key, Qt::KeyboardModifiers) { keyDown = keyDown || key == pressed; };
  for (const Case& c : cases) {
    pressed = c.key;
    raised.clear();
    keyDown = false;
    QTest::keyClick(&grid, c.key, c.mods);
    const bool spaceTaken = c.key == Qt::Key_Space && c.mods == Qt::NoModifier;
    EXPECT_EQ(raised, c.raised) << "key " << c.key << " mods " << c.mods;
    EXPECT_EQ(keyDown, !*c.raised && !spaceTaken) << "key " << c.key << " mods " << c.mods;
  }
  // Unassigned, Enter is still taken and does nothing.
  grid.Alterar = nullptr;
  keyDown = false;
  pressed = Qt::Key_Return;
  QTest::keyClick(&grid, Qt::Key_Return);
  EXPECT_FALSE(keyDown);
}

TEST_F(GridTest, CurrentRowAndDataSetFollowEachOther) {
  ASSERT_TRUE(t.Locate("COD_VEN", bde::Variant{int64_t{12}}));
  EXPECT_EQ(grid.currentIndex().row(), t.RecNo() - 1);
  QTest::keyClick(&grid, Qt::Key_Up);
  EXPECT_EQ(Code(), 3);
  EXPECT_EQ(grid.currentIndex().row(), 2);
  std::vector<int> cellClicks, titleClicks;
  int changes = 0;
  grid.OnCellClick = [&](int column) { cellClicks.push_back(column); };
  grid.OnTitleClick = [&](int column) { titleClicks.push_back(column); };
  grid.Alterar = [&](QObject*) { ++changes; };
  const QRect cell = grid.visualRect(grid.Columns()->index(0, 1));
  QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cell.center());
  EXPECT_EQ(Code(), 1);
  EXPECT_EQ(grid.SelectedIndex(), 1);
  QHeaderView* titles = grid.horizontalHeader();
  QTest::mouseClick(titles->viewport(), Qt::LeftButton, {}, QPoint(titles->sectionViewportPosition(2) + 5, 5));
  QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, cell.center());
  EXPECT_EQ(titleClicks, std::vector<int>{2});
  EXPECT_EQ(changes, 1);  // the double click is the change command
  EXPECT_FALSE(cellClicks.empty());
  EXPECT_EQ(cellClicks.front(), 1);
  // A new order re-reads the rows; the current record stays current.
  t.SetIndexFieldNames("NOM_VEN");
  EXPECT_EQ(grid.currentIndex().row(), t.RecNo() - 1);
  EXPECT_EQ(grid.Columns()->data(grid.currentIndex()).toString(), "BEATRIZ");
}

TEST_F(GridTest, TypeAheadLocatesInTextIntegerAndDateColumns) {
  t.SetIndexFieldNames("NOM_VEN");
  grid.MDODataSet = &t;
  grid.SetSelectedIndex(Column("NOM_VEN"));
  Type("b");
  EXPECT_EQ(t.FieldByName("NOM_VEN")->AsString(), "BEATRIZ");
  Type("r");
  EXPECT_EQ(grid.TypeAheadText(), "BR");
  EXPECT_EQ(t.FieldByName("NOM_VEN")->AsString(), "BRUNO");
  Type("x");  // nothing starts with BRX: the row stays
  EXPECT_EQ(t.FieldByName("NOM_VEN")->AsString(), "BRUNO");
  QTest::keyClick(&grid, Qt::Key_Backspace);  // clears the whole text
  EXPECT_EQ(grid.TypeAheadText(), "");
  Type("c");
  EXPECT_EQ(t.FieldByName("NOM_VEN")->AsString(), "CARLOS");

  // The text lives five ticks after the last character; the sixth clears it.
  EXPECT_TRUE(grid.TypeAheadTimerEnabled());
  for (int i = 0; i < 5; ++i) grid.TypeAheadTimerTick();
  EXPECT_EQ(grid.TypeAheadText(), "C");
  grid.TypeAheadTimerTick();
  EXPECT_EQ(grid.TypeAheadText(), "");
  EXPECT_FALSE(grid.TypeAheadTimerEnabled());
  Type("a");
  EXPECT_EQ(t.FieldByName("NOM_VEN")->AsString(), "ANA");

  grid.SetSelectedIndex(Column("COD_VEN"));
  QTest::keyClick(&grid, Qt::Key_Backspace);
  Type("0");  // zero alone is no code
  EXPECT_EQ(t.FieldByName("NOM_VEN")->AsString(), "ANA");
  QTest::keyClick(&grid, Qt::Key_Backspace);
  Type("12");
  EXPECT_EQ(Code(), 12);

  grid.SetSelectedIndex(Column("ADM_VEN"));
  QTest::keyClick(&grid, Qt::Key_Backspace);
  Type("25/12/2005");  // the slashes are ignored: ddmmyyyy
  EXPECT_EQ(Code(), 3);
  QTest::keyClick(&grid, Qt::Key_Backspace);
  Type("31022005");  // no such date: nothing is searched
  EXPECT_EQ(Code(), 3);

  grid.MDODataSet = nullptr;  // type-ahead off
  QTest::keyClick(&grid, Qt::Key_Backspace);
  grid.SetSelectedIndex(Column("NOM_VEN"));
  Type("b");
  EXPECT_EQ(Code(), 3);
}

TEST_F(GridTest, CheckBoxTogglesByEnterAndBySecondClick) {
  const int ati = Column("ATI_VEN");
  grid.SetSelectedIndex(ati);
  t.First();  // code 1, not active
  ASSERT_FALSE(t.FieldByName("ATI_VEN")->AsBoolean());
  QTest::keyClick(&grid, Qt::Key_Return);
  EXPECT_EQ(t.State(), bde::TDataSetState::dsEdit);
  EXPECT_TRUE(t.FieldByName("ATI_VEN")->AsBoolean());
  t.Cancel();

  // A click on another row's box only moves there; a second click toggles it.
  const QPoint third = grid.visualRect(grid.Columns()->index(2, ati)).center();
  QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, third);
  EXPECT_EQ(Code(), 3);
  EXPECT_EQ(t.State(), bde::TDataSetState::dsBrowse);
  QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, third);
  EXPECT_EQ(t.State(), bde::TDataSetState::dsEdit);
  EXPECT_FALSE(t.FieldByName("ATI_VEN")->AsBoolean());
  t.Cancel();

  // Without the 3D look there are no check boxes.
  grid.SetGrid3D(false);
  EXPECT_FALSE(grid.BoolAsCheck());
  grid.SetBoolAsCheck(true);
  EXPECT_FALSE(grid.BoolAsCheck());
  QTest::keyClick(&grid, Qt::Key_Return);
  EXPECT_EQ(t.State(), bde::TDataSetState::dsBrowse);
  grid.SetGrid3D(true);
  EXPECT_TRUE(grid.BoolAsCheck());
}

int DarkPixels(const QImage& img, const QRect& r) {
  int n = 0;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) n += qGray(img.pixel(x, y)) < 60;
  return n;
}

TEST_F(GridTest, MarkedRowsAndCheckBoxesArePainted) {
  vcl::testing::ScreenshotOnFailure shot(&grid, "grid");
  t.SetRecNo(2);
  grid.SelectedRows.SetCurrentRowSelected(true);
  t.SetRecNo(4);
  QApplication::processEvents();
  const QImage img = grid.viewport()->grab().toImage();
  const int nom = Column("NOM_VEN");
  const QPoint marked = grid.visualRect(grid.Columns()->index(1, nom)).bottomRight() - QPoint(6, 3);
  const QPoint plain = grid.visualRect(grid.Columns()->index(2, nom)).bottomRight() - QPoint(6, 3);
  EXPECT_EQ(QColor(img.pixel(marked)), grid.palette().color(QPalette::Highlight));
  EXPECT_EQ(QColor(img.pixel(plain)), grid.palette().color(QPalette::Button));
  // The focused cell has its dotted frame; a cell beside it has none.
  auto frameDots = [&](int row, int column) {
    const QRect f = Grid3DDelegate::FocusRect(grid.visualRect(grid.Columns()->index(row, column)));
    int n = 0;
    for (int x = f.left() + 1; x < f.right(); ++x) n += QColor(img.pixel(x, f.top())) == QColor(Qt::black);
    return n;
  };
  ASSERT_TRUE(grid.hasFocus());
  EXPECT_GT(frameDots(3, grid.SelectedIndex()), 4);
  EXPECT_EQ(frameDots(2, grid.SelectedIndex()), 0);

  // Row 3 (code 3) is active: its box holds the tick; row 1 (code 1) is not.
  const int ati = Column("ATI_VEN");
  auto box = [&](int row) {
    return Grid3DDelegate::CheckBoxRect(grid.visualRect(grid.Columns()->index(row, ati)), grid.font())
        .adjusted(3, 3, -3, -3);
  };
  EXPECT_GT(DarkPixels(img, box(2)), DarkPixels(img, box(0)) + 3);
  EXPECT_EQ(DarkPixels(img, box(0)), 0);

  // The indicator column points at the current row only; in edit it shows the "I".
  QHeaderView* ind = grid.verticalHeader();
  auto indicator = [&](int row) {
    const QImage h = ind->viewport()->grab().toImage();
    const QRect r(0, ind->sectionViewportPosition(row), ind->width(), ind->sectionSize(row));
    int n = 0;  // pixels of the symbol, drawn in black over the button face
    for (int y = r.top() + 2; y < r.bottom() - 1; ++y)
      for (int x = r.left() + 2; x < r.right() - 1; ++x) n += qGray(h.pixel(x, y)) < 128;
    return n;
  };
  const int arrow = indicator(3);
  EXPECT_GT(arrow, 4);
  EXPECT_EQ(indicator(2), 0);
  t.Edit();
  QApplication::processEvents();
  EXPECT_GT(indicator(3), 0);
  EXPECT_NE(indicator(3), arrow);
  t.Cancel();

  // Titles are fixed cells with a raised frame: light on the top and left, shadow below.
  const QImage titles = grid.horizontalHeader()->viewport()->grab().toImage();
  const int x0 = grid.horizontalHeader()->sectionViewportPosition(nom);
  const int mid = x0 + grid.horizontalHeader()->sectionSize(nom) / 2;
  const QPalette& pal = grid.palette();
  EXPECT_EQ(titles.pixel(mid, 1), pal.color(QPalette::Light).rgb());
  EXPECT_EQ(titles.pixel(x0 + 1, titles.height() / 2), pal.color(QPalette::Light).rgb());
  EXPECT_EQ(titles.pixel(mid, titles.height() - 2), pal.color(QPalette::Dark).rgb());

  // The marks follow their rows through a change of order.
  t.SetIndexFieldNames("NOM_VEN");  // ANA, BEATRIZ, BRUNO, CARLOS; code 2 (ANA) is marked
  EXPECT_TRUE(grid.IsRowMarked(0));
  EXPECT_FALSE(grid.IsRowMarked(1));
}

}  // namespace
}  // namespace roredez

namespace roredez {
namespace {

// 100 000 generated rows that count how many are read.
class CountingDataSet : public bde::TDataSet {
 public:
  int64_t reads = 0;

 protected:
  void InternalOpen() override { AddField("N", bde::TFieldType::ftInteger); }
  void InternalClose() override {}
  int64_t InternalRecordCount() override { return 100000; }
  void InternalReadRow(int64_t pos, bde::Row& out) override {
    ++reads;
    out = {bde::Variant{pos + 1}};
  }
  bde::TBookmark InternalBookmark(int64_t pos, const bde::Row&) override { return std::to_string(pos); }
  int64_t InternalFindBookmark(const bde::TBookmark& b) override { return std::stoll(b); }
  int64_t InternalInsert(bde::Row&) override { return 0; }
  int64_t InternalUpdate(int64_t pos, const bde::Row&, bde::Row&) override { return pos; }
  void InternalDelete(int64_t, const bde::Row&) override {}
};

TEST(GridRows, PaintsOnlyTheRowsOnScreen) {
  CountingDataSet ds;
  ds.Open();
  TDB3DGrid grid;
  grid.resize(300, 200);
  grid.SetDataSet(&ds);
  grid.show();
  QApplication::processEvents();
  ds.Last();  // the grid follows to the last row
  grid.viewport()->repaint();
  QApplication::processEvents();
  EXPECT_EQ(grid.currentIndex().row(), 99999);
  EXPECT_EQ(grid.Columns()->data(grid.currentIndex()).toString(), "100000");
  EXPECT_LT(ds.reads, 2000);
}

}  // namespace
}  // namespace roredez
