// main() of the GUI tests: the program's own application object (offscreen
// unless a platform is named), and pictures of the open windows at a test's
// first failure.
#include <gtest/gtest.h>
#include <pthread.h>

#include <QThread>
#include <QThreadPool>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/vcl/application.h"
#include "platform/vcl/testing/screenshot.h"

namespace {

class ScreenshotListener : public ::testing::EmptyTestEventListener {
 public:
  void OnTestStart(const ::testing::TestInfo& info) override {
    taken_ = false;
    name_ = std::string(info.test_suite_name()) + "." + info.name();
  }
  void OnTestPartResult(const ::testing::TestPartResult& result) override {
    if (!result.failed() || taken_) return;
    taken_ = true;
    for (const std::string& path : vcl::testing::saveScreenshotsOfVisibleWindows(name_))
      std::fprintf(stderr, "screenshot: %s\n", path.c_str());
  }

 private:
  bool taken_ = false;
  std::string name_;
};

// Qt's raster engine hands tall fills to the global thread pool and waits for them. A forked
// child has none of its parent's threads, yet the pool would still count on its idle ones: the
// child's first such fill waits forever. The tests fork (kill sweeps, other stations), so before
// each fork the pool lets its threads go and a child starts its own.
void EmptyThreadPoolBeforeFork() {
  QThreadPool* pool = QThreadPool::globalInstance();
  if (pool && !pool->contains(QThread::currentThread())) pool->waitForDone();
}

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  ::testing::InitGoogleTest(&argc, argv);
  vcl::Application app(argc, argv);
  ::pthread_atfork(EmptyThreadPoolBeforeFork, nullptr, nullptr);
  ::testing::UnitTest::GetInstance()->listeners().Append(new ScreenshotListener);
  return RUN_ALL_TESTS();
}
