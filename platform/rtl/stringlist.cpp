/*
 * Implements the string list. Items live in one vector, and every search, sort and binary search
 * goes through Compare, so the case-sensitivity flag decides equality everywhere. A sorted list
 * places each new item with Find and refuses Put and Insert; turning Sorted on, or changing case
 * sensitivity while sorted, re-sorts the items. The line and delimited parsers feed items through
 * Add, so a sorted list stays ordered and applies its Duplicates mode to parsed text too. Loading
 * and saving convert between Windows-1252 or UTF-8 bytes on disk and UTF-8 items.
 */
#include "platform/rtl/stringlist.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "platform/rtl/codepage.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/strings.h"

namespace rtl {

const std::string& TStringList::operator[](int i) const {
  // This is the bounds check that Put, Delete, Names and ValueFromIndex rely on; negative and
  // past-the-end indices both throw.
  if (i < 0 || i >= Count()) throw EStringListError("Índice da lista fora dos limites (" + std::to_string(i) + ")");
  return items_[i];
}

int TStringList::Compare(std::string_view a, std::string_view b) const {
  // Case-sensitive order is plain byte order, folded to -1/0/1; otherwise CompareText compares
  // Windows-1252 upper-cased forms, so "ação" and "AÇÃO" are equal.
  if (caseSensitive_) return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
  return CompareText(a, b);
}

void TStringList::Put(int i, std::string s) {
  if (sorted_) throw EStringListError("Operação não permitida em lista ordenada");
  (void)(*this)[i];
  // The discarded index read just above throws on a bad index before anything is replaced.
  items_[i] = std::move(s);
}

int TStringList::Add(std::string s) {
  if (!sorted_) {
    items_.push_back(std::move(s));
    return Count() - 1;
  }
  int at;
  // Find leaves `at` at the first equal item or at the insertion point, so with Duplicates::Accept
  // a duplicate goes in before its equals.
  if (Find(s, at)) {
    if (duplicates_ == Duplicates::Ignore) return at;
    if (duplicates_ == Duplicates::Error) throw EStringListError("Lista não permite duplicatas");
  }
  items_.insert(items_.begin() + at, std::move(s));
  return at;
}

void TStringList::Insert(int i, std::string s) {
  if (sorted_) throw EStringListError("Operação não permitida em lista ordenada");
  // Unlike indexing, i == Count() is accepted and appends.
  if (i < 0 || i > Count()) throw EStringListError("Índice da lista fora dos limites (" + std::to_string(i) + ")");
  items_.insert(items_.begin() + i, std::move(s));
}

void TStringList::Delete(int i) {
  (void)(*this)[i];
  items_.erase(items_.begin() + i);
}

void TStringList::AddStrings(const TStringList& other) {
  // Each item goes through Add, so a sorted target places it and applies its own duplicates rule.
  for (const auto& s : other.items_) Add(s);
}

int TStringList::IndexOf(std::string_view s) const {
  // A sorted list uses the binary search; an unsorted one scans from the start, so the first match
  // wins.
  if (sorted_) {
    int at;
    return Find(s, at) ? at : -1;
  }
  for (int i = 0; i < Count(); ++i)
    if (Compare(items_[i], s) == 0) return i;
  return -1;
}

bool TStringList::Find(std::string_view s, int& index) const {
  // First of equal items, like the platform with duplicates accepted.
  int lo = 0, hi = Count();
  // Lower-bound search: for ["a","b","b","c"] and "b", hi drops to 2, then 1, then lo rises to 1,
  // giving the first "b".
  while (lo < hi) {
    const int mid = (lo + hi) / 2;
    if (Compare(items_[mid], s) < 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  index = lo;
  // lo equals Count() when s sorts after every item, and the check keeps the read in range.
  return lo < Count() && Compare(items_[lo], s) == 0;
}

void TStringList::Sort() {
  // stable_sort keeps items that compare equal, such as texts differing only in case, in their
  // previous order.
  std::stable_sort(items_.begin(), items_.end(),
                   [this](const std::string& a, const std::string& b) { return Compare(a, b) < 0; });
}

void TStringList::SetSorted(bool sorted) {
  // Only the switch from unsorted to sorted sorts; switching off leaves the order as it is.
  if (sorted && !sorted_) Sort();
  sorted_ = sorted;
}

void TStringList::SetCaseSensitive(bool cs) {
  caseSensitive_ = cs;
  // A new case rule changes what counts as ordered, so a sorted list is re-sorted.
  if (sorted_) Sort();
}

std::string TStringList::Names(int i) const {
  const std::string& s = (*this)[i];
  // Only the first '=' splits, so "a=b=c" has the name "a" and the value "b=c".
  const size_t eq = s.find('=');
  return eq == std::string::npos ? std::string() : s.substr(0, eq);
}

std::string TStringList::ValueFromIndex(int i) const {
  const std::string& s = (*this)[i];
  const size_t eq = s.find('=');
  return eq == std::string::npos ? std::string() : s.substr(eq + 1);
}

int TStringList::IndexOfName(std::string_view name) const {
  for (int i = 0; i < Count(); ++i) {
    const size_t eq = items_[i].find('=');
    // Items without '=' are skipped; names compare with the list's case rule.
    if (eq != std::string::npos && Compare(std::string_view(items_[i]).substr(0, eq), name) == 0) return i;
  }
  return -1;
}

std::string TStringList::Values(std::string_view name) const {
  const int i = IndexOfName(name);
  return i < 0 ? std::string() : ValueFromIndex(i);
}

void TStringList::SetValue(std::string_view name, std::string_view value) {
  const int i = IndexOfName(name);
  // An empty value removes the item, or does nothing when it is absent, rather than storing
  // "name=".
  if (value.empty()) {
    if (i >= 0) Delete(i);
    return;
  }
  std::string item = std::string(name) + "=" + std::string(value);
  if (i < 0) {
    Add(std::move(item));
  } else if (sorted_) {
    Delete(i);
    Add(std::move(item));
  } else {
    // The item keeps its position, and its name takes the spelling passed by the caller.
    items_[i] = std::move(item);
  }
}

std::string TStringList::Text() const {
  std::string out;
  // Every item, the last included, ends with CRLF: an empty list gives "" and one empty item gives
  // "\r\n".
  for (const auto& s : items_) out += s + "\r\n";
  return out;
}

void TStringList::SetText(std::string_view text) {
  Clear();
  size_t i = 0;
  while (i < text.size()) {
    // A line ends at the first CR or LF; a CRLF pair then counts as one break, while a trailing
    // break adds no empty item, so SetText(Text()) restores items that hold no line breaks.
    size_t end = text.find_first_of("\r\n", i);
    if (end == std::string_view::npos) end = text.size();
    Add(std::string(text.substr(i, end - i)));
    i = end;
    if (i < text.size() && text[i] == '\r') ++i;
    if (i < text.size() && text[i] == '\n') ++i;
  }
}

std::string TStringList::Delimited(char delimiter, char quote) const {
  // Otherwise a lone empty item would give "", the same as an empty list, so it is written as two
  // quote characters.
  if (Count() == 1 && items_[0].empty()) return std::string(2, quote);
  std::string out;
  for (int i = 0; i < Count(); ++i) {
    const std::string& s = items_[i];
    bool needsQuote = false;
    for (char c : s)
      if (static_cast<unsigned char>(c) <= ' ' || c == delimiter || c == quote) needsQuote = true;
    if (i > 0) out += delimiter;
    if (needsQuote) {
      out += quote;
      for (char c : s) {
        out += c;
        // Quote characters inside are doubled: a"b is written as "a""b".
        if (c == quote) out += quote;
      }
      out += quote;
    } else {
      out += s;
    }
  }
  return out;
}

void TStringList::SetDelimited(std::string_view text, char delimiter, char quote, bool strict) {
  Clear();
  // NUL is not treated as a blank, so it stays inside an unquoted item.
  auto blank = [&](char c) { return c != '\0' && static_cast<unsigned char>(c) <= ' '; };
  size_t p = 0;
  while (p < text.size() && blank(text[p]) && !strict) ++p;
  while (p < text.size()) {
    std::string item;
    // A quoted item runs to the next lone quote; a doubled quote yields one quote, and an unclosed
    // quote takes the rest of the text.
    if (text[p] == quote) {
      ++p;
      while (p < text.size()) {
        if (text[p] == quote) {
          if (p + 1 < text.size() && text[p + 1] == quote) {
            item += quote;
            p += 2;
            continue;
          }
          ++p;
          break;
        }
        item += text[p++];
      }
    } else {
      while (p < text.size() && text[p] != delimiter && (strict || !blank(text[p]))) item += text[p++];
    }
    // Empty items are kept too: "a,,b" reads as "a", "" and "b".
    Add(std::move(item));
    // Outside strict mode a blank ends an unquoted item and the next non-blank starts another, so
    // "a b" reads as two items.
    if (!strict)
      while (p < text.size() && blank(text[p])) ++p;
    if (p < text.size() && text[p] == delimiter) {
      ++p;
      // A delimiter at the very end stands for one more empty item: "a," reads as "a" and "".
      if (p == text.size()) Add(std::string());
      if (!strict)
        while (p < text.size() && blank(text[p])) ++p;
    }
  }
}

// DelimitedText follows the public Delimiter, QuoteChar and StrictDelimiter fields; CommaText
// always uses comma, double quote and non-strict splitting.
std::string TStringList::DelimitedText() const { return Delimited(Delimiter, QuoteChar); }
void TStringList::SetDelimitedText(std::string_view text) { SetDelimited(text, Delimiter, QuoteChar, StrictDelimiter); }
std::string TStringList::CommaText() const { return Delimited(',', '"'); }
void TStringList::SetCommaText(std::string_view text) { SetDelimited(text, ',', '"', false); }

bool TStringList::LoadFromFile(const std::string& path) {
  // When the open fails, false is returned and the list is left unchanged, since Clear only runs
  // inside SetText.
  std::ifstream in(ResolvePath(path), std::ios::binary);
  if (!in) return false;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return false;
  // A UTF-8 byte-order mark is dropped; the rest is taken as UTF-8 when it is valid UTF-8, else
  // converted from Windows-1252.
  if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) bytes.erase(0, 3);
  SetText(IsValidUtf8(bytes) ? bytes : Cp1252ToUtf8(bytes));
  return true;
}

bool TStringList::SaveToFile(const std::string& path) const {
  const std::string text = Text();
  // ResolveForCreate reuses a file whose name differs only in case, and trunc replaces its
  // contents.
  std::ofstream out(ResolveForCreate(path), std::ios::binary | std::ios::trunc);
  if (!out) return false;
  // No byte-order mark is written in either encoding.
  out << (FitsCp1252(text) ? Utf8ToCp1252(text) : text);
  out.flush();
  // The stream state after the flush reports any write failure as false.
  return static_cast<bool>(out);
}

}  // namespace rtl
