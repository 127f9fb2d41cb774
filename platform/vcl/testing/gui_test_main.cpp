// main() of the GUI tests: the program's own application object (offscreen
// unless a platform is named), and pictures of the open windows at a test's
// first failure.
#include <gtest/gtest.h>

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

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  ::testing::InitGoogleTest(&argc, argv);
  vcl::Application app(argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new ScreenshotListener);
  return RUN_ALL_TESTS();
}
