/*
 * Tests TStringList: name=value lookup ignoring case, sorted lists with each duplicate mode and
 * Find, line and comma-delimited text with quoting, and files loaded and saved in Windows-1252 or
 * UTF-8 while keeping the file's case variant.
 */
#include "platform/rtl/stringlist.h"

#include <gtest/gtest.h>

#include "platform/rtl/tests/temp_dir.h"

namespace {

using rtl::TStringList;

// Copies the items into a vector so that a whole list can be compared at once.
std::vector<std::string> Items(const TStringList& l) { return {l.begin(), l.end()}; }

TEST(TStringList, NamesAndValuesIgnoreCase) {
  TStringList l;
  l.Add("Porta=COM1");
  // The name ends at the first '=', and the value keeps any later '='.
  l.Add("Modelo=Bematech=MP20");
  l.Add("sem igual");
  EXPECT_EQ(l.Values("PORTA"), "COM1");
  EXPECT_EQ(l.Values("modelo"), "Bematech=MP20");
  // An item without '=' has no name, so looking up its text gives an empty value.
  EXPECT_EQ(l.Values("sem igual"), "");
  EXPECT_EQ(l.Names(2), "");
  EXPECT_EQ(l.IndexOf("SEM IGUAL"), 2);
  EXPECT_EQ(l.IndexOfName("MODELO"), 1);
  // SetValue rewrites the whole item, so the name takes the case that was passed.
  l.SetValue("porta", "COM2");
  EXPECT_EQ(l[0], "porta=COM2");
  l.SetValue("Novo", "1");
  EXPECT_EQ(l.Count(), 4);
  l.SetValue("NOVO", "");  // an empty value removes the item
  EXPECT_EQ(l.IndexOfName("Novo"), -1);
  l.SetCaseSensitive(true);
  EXPECT_EQ(l.IndexOf("SEM IGUAL"), -1);
  // An index out of range throws instead of reading past the end.
  EXPECT_THROW(l[9], rtl::EStringListError);
}

TEST(TStringList, SortedWithDuplicates) {
  struct Case {
    rtl::Duplicates mode;
    std::vector<std::string> result;
    bool throws;
  } cases[] = {
      {rtl::Duplicates::Ignore, {"ação", "b", "C"}, false},
      {rtl::Duplicates::Accept, {"AÇÃO", "ação", "b", "C"}, false},  // before its equal
      {rtl::Duplicates::Error, {"ação", "b", "C"}, true},
  };
  // Ignore drops the new duplicate, and Error throws while leaving the list as it was.
  for (const auto& c : cases) {
    TStringList l;
    l.SetSorted(true);
    l.SetDuplicates(c.mode);
    // The items go in out of order, so the result shows that the list keeps itself sorted,
    // ignoring case.
    for (const char* s : {"C", "ação", "b"}) l.Add(s);
    if (c.throws)
      EXPECT_THROW(l.Add("AÇÃO"), rtl::EStringListError);
    else
      l.Add("AÇÃO");
    EXPECT_EQ(Items(l), c.result);
    int at;
    EXPECT_TRUE(l.Find("B", at));
    EXPECT_EQ(l[at], "b");
    EXPECT_FALSE(l.Find("bb", at));
    // A failed Find sets at to the insertion position, here the end of the list.
    EXPECT_EQ(at, static_cast<int>(c.result.size()) - 1);
    // A sorted list refuses an insert at a chosen position.
    EXPECT_THROW(l.Insert(0, "x"), rtl::EStringListError);
  }
}

TEST(TStringList, TextAndDelimitedForms) {
  TStringList l;
  // A lone CR, a LF and a CRLF each end a line, so "\r\r\n" ends "sem fim" and then an empty line;
  // a final break adds no extra item.
  l.SetText("um\r\ndois\nsem fim\r\r\n");
  EXPECT_EQ(Items(l), (std::vector<std::string>{"um", "dois", "sem fim", ""}));
  // Text writes CRLF after every item, the last one included.
  EXPECT_EQ(l.Text(), "um\r\ndois\r\nsem fim\r\n\r\n");
  EXPECT_EQ(l.CommaText(), "um,dois,\"sem fim\",");  // an empty last item reads back from "a,"

  struct Case {
    const char* text;
    std::vector<std::string> items;
  } cases[] = {
      {"a,b,c", {"a", "b", "c"}},
      {"a b, c", {"a", "b", "c"}},  // blanks split too
      {"\"a b\",\"say \"\"hi\"\"\"", {"a b", "say \"hi\""}},
      {"a,,b", {"a", "", "b"}},
      {"a,", {"a", ""}},
      {"", {}},
  };
  // Each list written by CommaText must parse back into the same items.
  for (const auto& c : cases) {
    l.SetCommaText(c.text);
    EXPECT_EQ(Items(l), c.items) << c.text;
    TStringList back;
    back.SetCommaText(l.CommaText());
    EXPECT_EQ(Items(back), c.items) << l.CommaText();
  }
  l.Delimiter = ';';
  l.StrictDelimiter = true;
  l.SetDelimitedText("a b;c");
  EXPECT_EQ(Items(l), (std::vector<std::string>{"a b", "c"}));
  // StrictDelimiter makes only the ; split items, but an item containing a blank is still quoted
  // on output.
  EXPECT_EQ(l.DelimitedText(), "\"a b\";c");
}

TEST(TStringList, FilesKeepTheirEncoding) {
  rtl_test::TempDir t;
  t.write("Latin.TXT", "Pre\xE7o\r\nA\xE7\xE3o\r\n");  // Windows-1252
  TStringList l;
  // The file is found through its case variant, and its 1252 bytes become UTF-8 in memory.
  ASSERT_TRUE(l.LoadFromFile(t / "latin.txt"));
  EXPECT_EQ(Items(l), (std::vector<std::string>{"Preço", "Ação"}));
  l.Add("€ 5");
  ASSERT_TRUE(l.SaveToFile(t / "LATIN.txt"));  // reuses the existing name
  EXPECT_EQ(t.read("Latin.TXT"), "Pre\xE7o\r\nA\xE7\xE3o\r\n\x80 5\r\n");
  l.Add("\u2603");  // no 1252 byte: the file is written as UTF-8
  ASSERT_TRUE(l.SaveToFile(t / "u.txt"));
  TStringList back;
  ASSERT_TRUE(back.LoadFromFile(t / "u.txt"));
  EXPECT_EQ(Items(back), Items(l));
  // A missing file makes LoadFromFile return false.
  EXPECT_FALSE(back.LoadFromFile(t / "nada.txt"));
}

}  // namespace
