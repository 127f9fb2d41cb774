#pragma once
// Pictures of windows for failing GUI tests, saved as PNG beside the CTest log
// (<build>/Testing/Temporary/screenshots), or in $VOZ_SCREENSHOT_DIR.
#include <string>
#include <vector>

class QWidget;

namespace vcl::testing {

std::string screenshotFolder();

// Saves the widget as "<Suite>.<Test>-<tag>.png"; the path, or "" when it
// could not be written.
std::string saveScreenshot(QWidget* widget, const std::string& tag);

// Saves it as "<stem>.png" in the folder above.
std::string saveScreenshotAs(QWidget* widget, const std::string& stem);

// Every visible top-level window, named after the test; the GUI test main
// calls this at the first failure of a test (where the running test cannot be
// asked of GoogleTest, which holds its lock while it reports).
std::vector<std::string> saveScreenshotsOfVisibleWindows(const std::string& testName);

// Saves the widget when the test has failed by the time the guard goes.
class ScreenshotOnFailure {
 public:
  ScreenshotOnFailure(QWidget* widget, std::string tag) : widget_(widget), tag_(std::move(tag)) {}
  ~ScreenshotOnFailure();
  ScreenshotOnFailure(const ScreenshotOnFailure&) = delete;
  ScreenshotOnFailure& operator=(const ScreenshotOnFailure&) = delete;

 private:
  QWidget* widget_;
  std::string tag_;
};

}  // namespace vcl::testing
