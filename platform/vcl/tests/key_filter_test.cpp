#include "platform/vcl/key_filter.h"

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <string>

namespace vcl {
namespace {

class KeyFilterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    KeyFilter::remove();
    edit = new QLineEdit(&window);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(edit);
    window.show();
  }
  void TearDown() override { KeyFilter::remove(); }

  // A hook that logs the key presses it sees and consumes the ones in `eat`.
  KeyFilter::Handler Hook(std::string* log, QString eat) {
    return [log, eat](QObject*, QKeyEvent* e) {
      if (e->type() != QEvent::KeyPress) return false;
      *log += e->text().toStdString();
      return eat.contains(e->text());
    };
  }

  QWidget window;
  QLineEdit* edit = nullptr;
};

TEST_F(KeyFilterTest, AFormTakesTheKeyboardAndHandsItBack) {
  std::string saleLog, findLog;
  KeyFilter::install(Hook(&saleLog, "x"));
  QTest::keyClicks(edit, "ax");
  EXPECT_EQ(saleLog, "ax");
  EXPECT_EQ(edit->text(), "a") << "a consumed key reached the widget";

  const KeyFilter::Saved saved = KeyFilter::save();  // the find dialog opens
  KeyFilter::install(Hook(&findLog, ""));
  QTest::keyClicks(edit, "bx");
  EXPECT_EQ(findLog, "bx");
  EXPECT_EQ(saleLog, "ax") << "the saved hook still ran";
  EXPECT_EQ(edit->text(), "abx");

  KeyFilter::restore(saved);  // the find dialog closes
  QTest::keyClicks(edit, "cx");
  EXPECT_EQ(saleLog, "axcx");
  EXPECT_EQ(findLog, "bx");
  EXPECT_EQ(edit->text(), "abxc");

  KeyFilter::remove();
  EXPECT_FALSE(KeyFilter::installed());
  QTest::keyClicks(edit, "x");
  EXPECT_EQ(saleLog, "axcx");
  EXPECT_EQ(edit->text(), "abxcx");
}

TEST_F(KeyFilterTest, RestoringASaveTakenWithoutAHookLeavesNone) {
  const KeyFilter::Saved none = KeyFilter::save();
  std::string log;
  KeyFilter::install(Hook(&log, ""));
  KeyFilter::restore(none);
  EXPECT_FALSE(KeyFilter::installed());
}

// A key the focused widget ignores travels up to its parents; the hook sees
// the press once.
TEST_F(KeyFilterTest, TheHookSeesEachPressOnceWhileItTravelsToTheParents) {
  QWidget plain(&window);  // ignores keys
  std::string log;
  KeyFilter::install(Hook(&log, ""));
  QTest::keyClick(&plain, Qt::Key_F2);
  QTest::keyClick(&plain, Qt::Key_Q);
  EXPECT_EQ(log, "q");  // F2 has no text; one press each
  int presses = 0;
  KeyFilter::install([&](QObject*, QKeyEvent* e) {
    presses += e->type() == QEvent::KeyPress;
    return false;
  });
  QTest::keyClick(&plain, Qt::Key_F2);
  EXPECT_EQ(presses, 1);
}

}  // namespace
}  // namespace vcl
