/*
 * Saves PNG pictures of widgets for GUI tests: saveScreenshotAs does the writing, saveScreenshot
 * names the file after the running test, and saveScreenshotsOfVisibleWindows uses the name its
 * caller gives. Each returns an empty string or list instead of failing when there is no widget,
 * no QApplication, or the folder or file cannot be written.
 */
#include "platform/vcl/testing/screenshot.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QWidget>

#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace vcl::testing {
namespace {

std::string SafeName(std::string s) {
  for (char& c : s)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_')) c = '_';
  return s;
}

std::string TestName() {
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  // Outside a running test the name is "no-test".
  if (!info) return "no-test";
  return std::string(info->test_suite_name()) + "." + info->name();
}

}  // namespace

std::string screenshotFolder() {
  // A variable that is set but empty falls back to the default folder.
  if (const char* dir = std::getenv("VOZ_SCREENSHOT_DIR"); dir && *dir) return dir;
  return std::string(VOZ_TEST_LOG_DIR) + "/screenshots";
}

std::string saveScreenshotAs(QWidget* widget, const std::string& stem) {
  // Without a QApplication no widget can be grabbed, so the call gives up with an empty path.
  if (!widget || !qobject_cast<QApplication*>(QCoreApplication::instance())) return {};
  const QString folder = QString::fromStdString(screenshotFolder());
  if (!QDir().mkpath(folder)) return {};
  const std::string path = folder.toStdString() + "/" + SafeName(stem) + ".png";
  if (!widget->grab().save(QString::fromStdString(path), "PNG")) return {};
  return path;
}

std::string saveScreenshot(QWidget* widget, const std::string& tag) {
  return saveScreenshotAs(widget, TestName() + "-" + tag);
}

std::vector<std::string> saveScreenshotsOfVisibleWindows(const std::string& testName) {
  std::vector<std::string> paths;
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return paths;
  int n = 0;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (!w->isVisible()) continue;
    // Only visible windows are counted, in the order topLevelWidgets gives, so the numbers keep
    // names unique when object names are empty or repeat.
    std::string tag = std::to_string(++n);
    if (!w->objectName().isEmpty()) tag += "-" + w->objectName().toStdString();
    std::string path = saveScreenshotAs(w, testName + "-" + tag);
    if (!path.empty()) paths.push_back(path);
  }
  return paths;
}

ScreenshotOnFailure::~ScreenshotOnFailure() {
  // HasFailure covers every failure of the current test so far, fatal or not.
  if (::testing::Test::HasFailure()) {
    const std::string path = saveScreenshot(widget_, tag_);
    if (!path.empty()) std::fprintf(stderr, "screenshot: %s\n", path.c_str());
  }
}

}  // namespace vcl::testing
