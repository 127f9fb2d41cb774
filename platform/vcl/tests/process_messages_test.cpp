/*
 * Tests that ProcessMessages, while a command is busy, still runs paints and timers but hands
 * keys, clicks and spontaneous close requests only to widgets marked with
 * setAcceptsInputWhileBusy. Each test queues its input on a zero-delay timer through WhileBusy, so
 * the input is dispatched from inside ProcessMessages while Application::instance()->busy() is
 * true. It then checks what each Recorder or button counted. A modal dialog opened from that input
 * runs its own loop and still takes keys.
 */
#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QSpontaneKeyEvent>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <functional>

#include "platform/vcl/application.h"

namespace vcl {
namespace {

// Records what actually reaches the widget (typed text, closes and paints), so a test can tell
// which events the busy filter let through.
class Recorder : public QWidget {
 public:
  QString keys;
  int closes = 0;
  int paints = 0;

 protected:
  void keyPressEvent(QKeyEvent* e) override { keys += e->text(); }
  // Every close that arrives is accepted and counted, so a zero count means the close never
  // reached the widget.
  void closeEvent(QCloseEvent* e) override {
    ++closes;
    e->accept();
  }
  void paintEvent(QPaintEvent*) override { ++paints; }
};

// Runs `input` from a timer while a command is busy in ProcessMessages, the
// way the window system hands input over while a command waits.
void WhileBusy(const std::function<void()>& input) {
  // ctx owns the timer connection, so the lambda, which captures locals by reference, is dropped
  // when WhileBusy returns even if it never fired.
  QObject ctx;
  bool ran = false;
  // The timer can only fire from the loop below, which pumps through ProcessMessages alone, so the
  // input always runs inside a busy command.
  QTimer::singleShot(0, &ctx, [&] {
    // A failed ASSERT here only leaves the lambda; ran stays false and the check after the loop
    // reports it.
    ASSERT_TRUE(Application::instance()->busy());
    input();
    ran = true;
  });
  // The loop stops after 2000 ms, so a filter that swallows timers fails the test instead of
  // hanging it.
  QElapsedTimer clock;
  clock.start();
  while (!ran && clock.elapsed() < 2000) ProcessMessages();
  ASSERT_TRUE(ran) << "the timer did not fire inside ProcessMessages";
}

class ProcessMessagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    normal.setObjectName("normal");
    marked.setObjectName("marked");
    // Only marked is flagged; normal keeps the default and must lose input while busy.
    setAcceptsInputWhileBusy(&marked);
    normal.show();
    marked.show();
    // Waiting for exposure ensures the native windows exist, so the clicks through windowHandle
    // have a target.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&normal));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&marked));
  }
  Recorder normal, marked;
};

TEST_F(ProcessMessagesTest, KeysReachOnlyTheWindowMarkedAsTakingInputWhileBusy) {
  WhileBusy([&] {
    // Each window gets one key sent straight to the widget and one through its native window, so
    // the filter has to stop both routes.
    QTest::keyClick(&normal, Qt::Key_A);                // straight to the widget
    QTest::keyClick(normal.windowHandle(), Qt::Key_B);  // through its native window
    QTest::keyClick(&marked, Qt::Key_C);
    QTest::keyClick(marked.windowHandle(), Qt::Key_D);
  });
  EXPECT_EQ(normal.keys, "");
  EXPECT_EQ(marked.keys, "cd");

  // Once the command is over the same window takes keys again.
  QTest::keyClick(&normal, Qt::Key_E);
  // WhileBusy has returned and the command is no longer busy, so the same unmarked window takes
  // the key.
  EXPECT_EQ(normal.keys, "e");
}

TEST_F(ProcessMessagesTest, ClicksReachOnlyAMarkedButton) {
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  auto* plain = new QPushButton("Gravar");
  auto* stop = new QPushButton("Parar");
  layout->addWidget(plain);
  layout->addWidget(stop);
  setAcceptsInputWhileBusy(stop);  // only the stop button, not its window
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  int plainClicks = 0, stopClicks = 0;
  QObject::connect(plain, &QPushButton::clicked, [&] { ++plainClicks; });
  QObject::connect(stop, &QPushButton::clicked, [&] { ++stopClicks; });

  WhileBusy([&] {
    // plain sits in the same window as the marked stop button, so marking one child must not open
    // its siblings or its window to clicks.
    QTest::mouseClick(plain, Qt::LeftButton);
    QTest::mouseClick(stop, Qt::LeftButton);
  });
  EXPECT_EQ(plainClicks, 0);
  EXPECT_EQ(stopClicks, 1);
}

TEST_F(ProcessMessagesTest, TheCloseBoxOfABusyProgramIsRefused) {
  QCloseEvent toNormal, toMarked;
  // Both closes are flagged spontaneous, as a close from the window system is, so the busy filter
  // treats them as the close box.
  QSpontaneKeyEvent::setSpontaneous(&toNormal);
  QSpontaneKeyEvent::setSpontaneous(&toMarked);
  WhileBusy([&] {
    QCoreApplication::instance()->notify(&normal, &toNormal);
    QCoreApplication::instance()->notify(&marked, &toMarked);
  });
  EXPECT_EQ(normal.closes, 0);
  // The refused close is left not accepted, so the busy window stays open.
  EXPECT_FALSE(toNormal.isAccepted());
  EXPECT_EQ(marked.closes, 1);
}

TEST_F(ProcessMessagesTest, PaintsAndTimersAreHandled) {
  const int before = normal.paints;
  normal.update();
  bool timer = false;
  QTimer::singleShot(0, &normal, [&] { timer = true; });
  // Pumps until the timer has run and a new paint has arrived, for up to 2000 ms, showing that
  // both pass the filter.
  QElapsedTimer clock;
  clock.start();
  while ((!timer || normal.paints == before) && clock.elapsed() < 2000) ProcessMessages();
  EXPECT_TRUE(timer);
  EXPECT_GT(normal.paints, before);
}

// A question asked from the stop button has its own loop and takes input.
TEST_F(ProcessMessagesTest, AModalWindowOpenedWhileBusyTakesInput) {
  QString typed;
  WhileBusy([&] {
    QDialog question;
    auto* edit = new QLineEdit(&question);
    // Parented to the dialog, this timer fires from exec's own loop, nested inside the busy
    // ProcessMessages.
    QTimer::singleShot(0, &question, [&] {
      QTest::keyClicks(edit, "sim");
      typed = edit->text();
      question.accept();
    });
    // exec blocks in its loop until the timer types into the edit and accepts the dialog.
    question.exec();
  });
  EXPECT_EQ(typed, "sim");
}

}  // namespace
}  // namespace vcl
