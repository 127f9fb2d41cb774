#pragma once
// TStringList as the platform had it: a list of texts with "name=value"
// lookups, case-insensitive unless told otherwise, optionally kept sorted.
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace rtl {

enum class Duplicates { Ignore, Accept, Error };

class EStringListError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TStringList {
 public:
  TStringList() = default;

  int Count() const { return static_cast<int>(items_.size()); }
  const std::string& operator[](int i) const;
  const std::string& Strings(int i) const { return (*this)[i]; }
  void Put(int i, std::string s);  // refused on a sorted list

  // Returns the index of the new item (its sorted place when Sorted). With
  // Duplicates::Ignore an existing equal item is not added again and its index
  // is returned; with Duplicates::Error that throws EStringListError.
  int Add(std::string s);
  void Insert(int i, std::string s);  // refused on a sorted list
  void Delete(int i);
  void Clear() { items_.clear(); }
  void AddStrings(const TStringList& other);
  int IndexOf(std::string_view s) const;
  // Binary search of a sorted list: true and the index when found, else the
  // index where it would go.
  bool Find(std::string_view s, int& index) const;
  void Sort();

  // "name=value" items.
  std::string Names(int i) const;           // "" when the item has no "="
  std::string ValueFromIndex(int i) const;  // text after the first "="
  int IndexOfName(std::string_view name) const;
  std::string Values(std::string_view name) const;  // "" when absent
  // Sets the value of `name`, adding "name=value" when absent; an empty value
  // removes the item, as on the platform.
  void SetValue(std::string_view name, std::string_view value);

  bool Sorted() const { return sorted_; }
  void SetSorted(bool sorted);
  bool CaseSensitive() const { return caseSensitive_; }
  void SetCaseSensitive(bool cs);
  Duplicates DuplicatesMode() const { return duplicates_; }
  void SetDuplicates(Duplicates d) { duplicates_ = d; }

  // Items joined with "\r\n" after each one; setting splits at "\r\n", "\n"
  // or "\r".
  std::string Text() const;
  void SetText(std::string_view text);
  // Items separated by the delimiter, quoted with the quote character when
  // they hold blanks, the delimiter or the quote (doubled inside). Reading
  // splits at the delimiter and, unless StrictDelimiter, at blanks outside
  // quotes too, as on the platform.
  std::string DelimitedText() const;
  void SetDelimitedText(std::string_view text);
  std::string CommaText() const;  // with ',' and '"'
  void SetCommaText(std::string_view text);
  char Delimiter = ',';
  char QuoteChar = '"';
  bool StrictDelimiter = false;

  // Read as Windows-1252 unless the file is valid UTF-8; written as
  // Windows-1252 when every character fits, otherwise as UTF-8. False when
  // the file cannot be read or written. The path is resolved case-insensitively.
  bool LoadFromFile(const std::string& path);
  bool SaveToFile(const std::string& path) const;

  std::vector<std::string>::const_iterator begin() const { return items_.begin(); }
  std::vector<std::string>::const_iterator end() const { return items_.end(); }

 private:
  int Compare(std::string_view a, std::string_view b) const;
  std::string Delimited(char delimiter, char quote) const;
  void SetDelimited(std::string_view text, char delimiter, char quote, bool strict);

  std::vector<std::string> items_;
  bool sorted_ = false;
  bool caseSensitive_ = false;
  Duplicates duplicates_ = Duplicates::Ignore;
};

}  // namespace rtl
