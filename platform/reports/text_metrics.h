#pragma once
// Text measured in millimetres, the same on every device: fonts are measured
// at a fixed high resolution, independent of the screen. Needs a
// QGuiApplication (the font database).
#include <string>
#include <vector>

#include "platform/reports/document.h"

namespace reports {

class TextMetrics {
 public:
  TextMetrics();
  ~TextMetrics();
  TextMetrics(const TextMetrics&) = delete;
  TextMetrics& operator=(const TextMetrics&) = delete;

  double lineHeight(const FontSpec& f);
  double width(const FontSpec& f, const std::string& text);
  // True when the text surely fits `width` (cheap test before measuring).
  bool fits(const FontSpec& f, const std::string& text, double width);
  // The lines of a text: breaks at "\n" / "\r\n"; with wrap, also at blanks
  // (a word longer than the width is cut).
  std::vector<std::string> lines(const FontSpec& f, const std::string& text, double width, bool wrap);
  // The longest start of `text` ending on a whole character that fits `width`.
  std::string cut(const FontSpec& f, const std::string& text, double width);

 private:
  struct Impl;
  Impl* impl_;
};

}  // namespace reports
