// Row sources: delimited text, parameters of detail sources, callbacks.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "platform/reports/errors.h"
#include "platform/reports/row_source.h"

namespace reports {
namespace {

// Each call starts with open, which the parameter tests rely on to choose their rows again.
std::vector<std::vector<std::string>> Dump(RowSource& s) {
  std::vector<std::vector<std::string>> out;
  for (s.open(); !s.eof(); s.next()) {
    std::vector<std::string> row;
    for (int i = 0; i < s.fieldCount(); ++i) row.push_back(s.value(i).asString());
    out.push_back(row);
  }
  return out;
}

TEST(DelimitedText, HeaderLineWindows1252AndShortLines) {
  // "¿" as the delimiter, as the system's text exports write it (Windows-1252).
  std::string text =
      "COD\xBFNOME\xBF"
      "CIDADE\r\n1\xBFJo\xE3o\xBFS\xE3o Paulo\r\n\r\n2\xBF"
      "Ana\r\n";
  auto src = ParseDelimitedText(text, "\xBF");
  // Without given names the first line is the header, and names match regardless of case.
  EXPECT_EQ(src->fieldIndex("nome"), 1);
  // The Windows-1252 bytes come back as UTF-8, the empty line is skipped and the short last line
  // is padded with an empty field.
  EXPECT_EQ(Dump(*src), (std::vector<std::vector<std::string>>{{"1", "João", "São Paulo"}, {"2", "Ana", ""}}));
  EXPECT_TRUE(src->field("CIDADE").isNull());  // at the end: nothing
}

TEST(DelimitedText, GivenNamesAndAFileOnDisk) {
  std::string path = ::testing::TempDir() + "rows.txt";
  {
    std::ofstream f(path, std::ios::binary);
    f << "a;b\nc;d\n";
  }
  // With names given, the first line is read as data too.
  auto src = ReadDelimitedText(path, ";", {"X", "Y"});
  EXPECT_EQ(Dump(*src), (std::vector<std::vector<std::string>>{{"a", "b"}, {"c", "d"}}));
  std::remove(path.c_str());
  // The file is gone by now, so reading it throws.
  EXPECT_THROW(ReadDelimitedText(path, ";"), EReportError);
  // An empty delimiter is refused.
  EXPECT_THROW(ParseDelimitedText("a", ""), EReportError);
}

TEST(MemorySource, ParametersChooseTheRowsAtEachOpen) {
  MemorySource src({"CLI", "ITEM"}, {{1, "a"}, {2, "b"}, {1, "c"}});
  src.setFilter([](const MemorySource::Row& r, const MemorySource& s) {
    const Value* p = s.parameter("cod_cli");
    return p && r[0] == *p;
  });
  // Parameter names ignore case: the filter asks for "cod_cli", and each set below replaces that
  // same parameter.
  src.setParameter("COD_CLI", 1);
  EXPECT_EQ(Dump(src).size(), 2u);
  src.setParameter("Cod_Cli", 2);
  EXPECT_EQ(Dump(src), (std::vector<std::vector<std::string>>{{"2", "b"}}));
  src.setParameter("COD_CLI", 9);
  EXPECT_TRUE(Dump(src).empty());
  EXPECT_TRUE(src.field("NOPE").isNull());
}

TEST(CallbackSource, AsksTheCountAtOpenAndValuesPerRow) {
  int opens = 0;
  CallbackSource src({"N", "QUAD"}, {[&](const CallbackSource& s) {
                                       ++opens;
                                       const Value* p = s.parameter("ATE");
                                       // The parameter is truncated to a row count; without it
                                       // there are no rows.
                                       return p ? int64_t(p->asFloat()) : 0;
                                     },
                                     [](int64_t row, int field) {
                                       // row counts from 0, so the rows read 1 to 3 with their
                                       // squares.
                                       return field == 0 ? Value(row + 1) : Value((row + 1) * (row + 1));
                                     }});
  src.setParameter("ATE", 3);
  EXPECT_EQ(Dump(src), (std::vector<std::vector<std::string>>{{"1", "1"}, {"2", "4"}, {"3", "9"}}));
  // The count callback runs once per open, not once per row.
  EXPECT_EQ(opens, 1);
  // A field index past fieldCount reads as null.
  EXPECT_TRUE(src.value(5).isNull());
}

}  // namespace
}  // namespace reports
