#pragma once
// Reads back the text of the PDF files Qt writes, for tests (no pdftotext on
// the build machine): inflates the content streams, maps glyph codes to text
// through each font's ToUnicode table, and joins each page's strings.
#include <string>
#include <vector>

namespace reports::testing {

struct PdfText {
  std::vector<std::string> pages;  // each page's text runs, separated by "\n"
};

// Fails the running test (and returns what it has) when the file is not a
// PDF it can follow.
PdfText ReadPdfText(const std::string& path);

}  // namespace reports::testing
