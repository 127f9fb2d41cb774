/*
 * Tests FormPositionSaver and RestoreFormPosition against an ini file in a temporary folder. Form
 * builds a widget that starts at 300x200 at (40,30) and attaches a saver. Per these tests, the
 * saver writes the form's geometry to the section named by its objectName when the form closes,
 * and restores it when the form shows. Write replaces the whole file, so each case starts from
 * exactly the text given. Sections match whatever their case, and other sections and keys outlive
 * a save.
 */
#include "platform/vcl/form_position.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>

#include "platform/ini/inifile.h"

namespace vcl {
namespace {

class FormPositionTest : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  // Members are initialised in the order they are declared, so dir exists before ini is built from
  // its path.
  std::string ini = (dir.path() + "/Programa.ini").toStdString();

  // A form with its saver, as a program builds it.
  std::unique_ptr<QWidget> Form(const char* name = "ForTeste") {
    auto w = std::make_unique<QWidget>();
    w->setObjectName(name);
    w->resize(300, 200);
    w->move(40, 30);
    // The saver is not kept here; tests reach it only through the form's show and close.
    new FormPositionSaver(w.get(), ini);
    return w;
  }
  void Write(const std::string& text) {
    QFile f(QString::fromStdString(ini));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text.data(), static_cast<qint64>(text.size()));
  }
  static QRect Available() { return QGuiApplication::primaryScreen()->availableGeometry(); }
};

TEST_F(FormPositionTest, AClosedFormOpensAgainWhereItWasAndOthersKeepTheirPlace) {
  auto a = Form();
  a->show();
  a->move(120, 90);
  a->resize(410, 230);
  const QPoint pos = a->pos();
  a->close();
  // a is destroyed before b is made, so b can only read what a wrote to the file.
  a.reset();

  auto b = Form();
  b->show();
  EXPECT_EQ(b->size(), QSize(410, 230));
  EXPECT_EQ(b->pos(), pos);
  b->close();

  auto other = Form("ForOutro");
  other->show();
  // Another name reads another section, which holds nothing yet, so the form keeps its starting
  // size.
  EXPECT_EQ(other->size(), QSize(300, 200));
}

TEST_F(FormPositionTest, AMaximizedFormSavesItsNormalGeometry) {
  auto a = Form();
  a->show();
  a->resize(350, 250);
  // Closed while maximised, the form must still write its normal 350x250.
  a->showMaximized();
  a->close();
  const ini::TIniFile f(ini);
  EXPECT_EQ(f.ReadInteger("ForTeste", "Width", 0), 350);
  EXPECT_EQ(f.ReadInteger("ForTeste", "Height", 0), 250);
}

TEST_F(FormPositionTest, SavingKeepsTheRestOfTheFile) {
  Write(
      "; settings\r\n[BD]\r\nLOCAL=/dados\r\n[ForOutro]\r\nLeft=5\r\nTop=6\r\nWidth=70\r\nHeight=80\r\n"
      "[fortESTE]\r\nLeft=1\r\nCor=azul\r\n");
  auto a = Form();
  a->show();
  a->close();
  const ini::TIniFile f(ini);
  EXPECT_EQ(f.ReadString("BD", "LOCAL", ""), "/dados");
  EXPECT_EQ(f.ReadString("ForOutro", "Left", ""), "5");
  EXPECT_EQ(f.ReadString("ForOutro", "Height", ""), "80");
  EXPECT_EQ(f.ReadString("ForTeste", "Cor", ""), "azul");  // a key of its own section stays too
  EXPECT_EQ(f.ReadInteger("ForTeste", "Width", 0), 300);
  QFile raw(QString::fromStdString(ini));
  ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
  // The comment line that opens the file must still come first after the save.
  EXPECT_TRUE(raw.readAll().startsWith("; settings"));
}

TEST_F(FormPositionTest, MissingOrGarbageValuesKeepTheFormsOwnGeometry) {
  struct Case {
    const char* section;
    QSize size;
    QPoint pos;
  };
  // A size is applied only when both width and height read as positive numbers, so Width=0 with
  // Height=150 keeps 300x200. Hex in the 0x and $ forms is read: 0x100 is 256 and $C8 is 200.
  // Left=60 with Top=70 moves the form.
  const Case cases[] = {
      {"", QSize(300, 200), QPoint(40, 30)},
      {"Left=abc\r\nTop=\r\nWidth=12x\r\nHeight=-\r\n", QSize(300, 200), QPoint(40, 30)},
      {"Width=0\r\nHeight=150\r\nLeft=60\r\nTop=70\r\n", QSize(300, 200), QPoint(60, 70)},
      {"Width=-400\r\nHeight=-300\r\n", QSize(300, 200), QPoint(40, 30)},
      {"Width=350\r\nHeight=180\r\nLeft=1,5\r\n", QSize(350, 180), QPoint(40, 30)},
      {"Width=0x100\r\nHeight=$C8\r\n", QSize(256, 200), QPoint(40, 30)},
  };
  for (const Case& c : cases) {
    Write(std::string("[ForTeste]\r\n") + c.section);
    auto w = Form();
    RestoreFormPosition(*w, ini);
    EXPECT_EQ(w->size(), c.size) << c.section;
    EXPECT_EQ(w->pos(), c.pos) << c.section;
  }
}

TEST_F(FormPositionTest, APositionOffEveryScreenComesBackOntoThePrimaryScreen) {
  const QRect a = Available();
  struct Case {
    int left, top, width, height;
  };
  // Each rectangle leaves at most a sliver on the available area; -299 with a width of 300 leaves
  // a single pixel column. The restored rectangle must lie wholly inside that area.
  const Case cases[] = {
      {-5000, -5000, 300, 200},          {a.right() + 10, 40, 300, 200},
      {40, a.bottom() + 5000, 300, 200}, {-299, 40, 300, 200},  // a sliver of one pixel is no way to reach it
      {-100000, 0, 100000, 100000},
  };
  for (const Case& c : cases) {
    Write("[ForTeste]\r\nLeft=" + std::to_string(c.left) + "\r\nTop=" + std::to_string(c.top) +
          "\r\nWidth=" + std::to_string(c.width) + "\r\nHeight=" + std::to_string(c.height) + "\r\n");
    auto w = Form();
    RestoreFormPosition(*w, ini);
    const QRect r(w->pos(), w->size());
    EXPECT_TRUE(a.contains(r)) << c.left << "," << c.top << " gave " << r.x() << "," << r.y() << " " << r.width() << "x"
                               << r.height();
  }
  // Partly off the screen but reachable: left as the operator put it.
  Write("[ForTeste]\r\nLeft=-100\r\nTop=20\r\nWidth=300\r\nHeight=200\r\n");
  auto w = Form();
  RestoreFormPosition(*w, ini);
  EXPECT_EQ(w->pos(), QPoint(-100, 20));
}

TEST_F(FormPositionTest, AFileThatCannotBeWrittenIsSkipped) {
  // The folder does not exist, so the save cannot create the file; closing must still finish
  // without throwing.
  ini = (dir.path() + "/sem-pasta/Programa.ini").toStdString();
  auto w = Form();
  w->show();
  w->resize(333, 222);
  EXPECT_NO_THROW(w->close());
  EXPECT_FALSE(w->isVisible());
  EXPECT_FALSE(QFile::exists(QString::fromStdString(ini)));
}

TEST_F(FormPositionTest, ADialogSavesWhenItIsAnsweredAndRestoresOnEveryShow) {
  QDialog d;
  d.setObjectName("ForSelec");
  new FormPositionSaver(&d, ini);
  // Runs inside exec's loop, so the resize and the accept happen while the dialog is shown; an
  // accepted dialog is saved.
  QTimer::singleShot(0, &d, [&] {
    d.resize(444, 255);
    d.accept();
  });
  d.exec();
  EXPECT_EQ(ini::TIniFile(ini).ReadInteger("ForSelec", "Width", 0), 444);
  d.resize(100, 100);
  QTimer::singleShot(0, &d, [&] { d.reject(); });
  QSize shown;
  // The size is read while the dialog is shown again, so the 100x100 set before exec must have
  // given way to the saved 444x255.
  QTimer::singleShot(0, &d, [&] { shown = d.size(); });
  d.exec();
  EXPECT_EQ(shown, QSize(444, 255));
}

TEST(ProgramIniPathTest, IsTheProgramsNameWithIniInItsFolder) {
  // The test executable here is vozvcl_tests, so its ini is vozvcl_tests.ini beside it.
  EXPECT_EQ(QString::fromStdString(ProgramIniPath()), QCoreApplication::applicationDirPath() + "/vozvcl_tests.ini");
}

}  // namespace
}  // namespace vcl
