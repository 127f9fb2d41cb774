/*
 * Tests Delay with a fake clock, where fifty one-second waits run at once while pending events are
 * still handled. It also tests the steady clock, where a 60 ms wait lasts at least that long while
 * timers fire and synthetic key presses never reach the window.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include "interfaces/tavro.h"

namespace tavro {
namespace {

// Sleeping only advances now, so Delay's loop ends as soon as the slept time covers the request.
class FakeClock : public DelayClock {
 public:
  int64_t now = 1000;
  int64_t slept = 0;
  int64_t NowUs() override { return now; }
  void SleepUs(int64_t us) override {
    EXPECT_GT(us, 0);
    now += us;
    slept += us;
  }
};

class ScopedClock {
 public:
  // SetDelayClock returns null when the steady clock was in place. Passing that null back restores
  // the steady clock.
  explicit ScopedClock(DelayClock* c) : previous_(SetDelayClock(c)) {}
  ~ScopedClock() { SetDelayClock(previous_); }

 private:
  DelayClock* previous_;
};

TEST(DelayTest, FiftyTriesOfASecondRunAtOnceOnAFakeClock) {
  FakeClock clock;
  ScopedClock scoped(&clock);
  int handled = 0;
  QObject ctx;
  QElapsedTimer wall;
  wall.start();
  for (int attempt = 0; attempt < 50; ++attempt) {
    // Posted before each wait; it is handled only if Delay processes messages.
    QTimer::singleShot(0, &ctx, [&] { ++handled; });
    Delay(1000);
  }
  // 50 waits of 1,000,000 µs each. At 10,000 µs per slice, each wait sleeps 100 times.
  EXPECT_EQ(clock.slept, 50 * 1000 * 1000);
  EXPECT_EQ(handled, 50) << "pending events were not processed during the waits";
  EXPECT_LT(wall.elapsed(), 5000);
  // With zero time, the first check finds nothing left, so Delay returns without sleeping.
  Delay(0);
  EXPECT_EQ(clock.slept, 50 * 1000 * 1000);
}

class Keys : public QWidget {
 public:
  QString typed;

 protected:
  void keyPressEvent(QKeyEvent* e) override { typed += e->text(); }
};

// On the real clock: the full time passes, timers run, keys stay out.
TEST(DelayTest, WaitsTheTimeWithTimersRunningAndKeysKeptOut) {
  Keys window;
  window.show();
  int ticks = 0;
  QTimer ticker;
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    ++ticks;
    // Each tick sends a key to the window; the test expects none of them to reach keyPressEvent
    // during the wait.
    QTest::keyClick(&window, Qt::Key_X);
  });
  // An interval of 0 fires on every pass of the event loop, so ticks counts the passes Delay made.
  ticker.start(0);
  QElapsedTimer wall;
  wall.start();
  Delay(60);
  const qint64 took = wall.elapsed();
  ticker.stop();
  EXPECT_GE(took, 60);
  EXPECT_LT(took, 2000);
  EXPECT_GT(ticks, 0);
  EXPECT_EQ(window.typed, "");
}

}  // namespace
}  // namespace tavro
