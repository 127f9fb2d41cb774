/*
 * Implements the row sources: case-insensitive name matching, a parameter map for master-detail, a
 * source over rows held in memory, a source fed by caller callbacks, and a reader that parses
 * delimited text into a memory source. A caller sets parameters first, then calls open(), then
 * walks with first/next/eof and reads value(i) or field(name). Each open() recomputes the rows, so
 * a MemorySource filter or a recordCount callback sees the parameters set before that call.
 */
#include "platform/reports/row_source.h"

#include <fstream>
#include <sstream>

#include "platform/reports/errors.h"
#include "platform/rtl/codepage.h"

namespace reports {

namespace {
// ASCII only: bytes outside A-Z, including the bytes of UTF-8 letters, compare unchanged.
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }
std::string LowerName(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = Lower(c);
  return r;
}
int FindName(const std::vector<std::string>& names, std::string_view name) {
  for (size_t i = 0; i < names.size(); ++i)
    if (SameName(names[i], name)) return int(i);
  return -1;
}
}  // namespace

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

// The key is stored lowered, so "COD_CLI" and "cod_cli" reach the same entry, and setting a name
// again overwrites its value.
void RowSource::setParameter(std::string_view name, Value v) { params_[LowerName(name)] = std::move(v); }

const Value* RowSource::parameter(std::string_view name) const {
  auto it = params_.find(LowerName(name));
  return it == params_.end() ? nullptr : &it->second;
}

Value RowSource::field(std::string_view name) const {
  int i = fieldIndex(name);
  // An unknown name or a source past its end yields a null Value instead of an error.
  if (i < 0 || eof()) return {};
  return value(i);
}

// ---- MemorySource

MemorySource::MemorySource(std::vector<std::string> fieldNames, std::vector<Row> rows)
    : names_(std::move(fieldNames)), rows_(std::move(rows)) {}

void MemorySource::addRow(Row row) { rows_.push_back(std::move(row)); }

void MemorySource::open() {
  visible_.clear();
  for (size_t i = 0; i < rows_.size(); ++i)
    if (!filter_ || filter_(rows_[i], *this)) visible_.push_back(i);
  pos_ = 0;
  opened_ = true;
}

int MemorySource::fieldIndex(std::string_view name) const { return FindName(names_, name); }

Value MemorySource::value(int index) const {
  if (pos_ >= visible_.size() || index < 0) return {};
  const Row& r = rows_[visible_[pos_]];
  // A row shorter than the field list gives null for the missing fields.
  return size_t(index) < r.size() ? r[size_t(index)] : Value{};
}

// ---- CallbackSource

CallbackSource::CallbackSource(std::vector<std::string> fieldNames, Callbacks cb)
    : names_(std::move(fieldNames)), cb_(std::move(cb)) {}

void CallbackSource::open() {
  // A negative count is clamped to 0, and a missing recordCount callback leaves the source empty.
  count_ = cb_.recordCount ? std::max<int64_t>(0, cb_.recordCount(*this)) : 0;
  row_ = 0;
}

int CallbackSource::fieldIndex(std::string_view name) const { return FindName(names_, name); }

Value CallbackSource::value(int index) const {
  if (row_ >= count_ || index < 0 || index >= int(names_.size()) || !cb_.value) return {};
  return cb_.value(row_, index);
}

// ---- delimited text

namespace {
std::vector<std::string> SplitOn(const std::string& line, const std::string& delim) {
  std::vector<std::string> out;
  size_t start = 0;
  for (;;) {
    // Adjacent delimiters give empty fields, so "a;;b" split on ";" gives "a", "", "b". A trailing
    // delimiter gives a final empty field.
    size_t p = line.find(delim, start);
    if (p == std::string::npos) {
      out.push_back(line.substr(start));
      return out;
    }
    out.push_back(line.substr(start, p - start));
    start = p + delim.size();
  }
}
}  // namespace

std::unique_ptr<MemorySource> ParseDelimitedText(const std::string& rawText, const std::string& delimiter,
                                                 std::vector<std::string> fieldNames) {
  if (delimiter.empty()) throw EReportError("Delimitador vazio para o arquivo texto do relatório");
  // The delimiter is converted the same way as the text, so a Windows-1252 delimiter still matches
  // the converted text.
  std::string text = rtl::IsValidUtf8(rawText) ? rawText : rtl::Cp1252ToUtf8(rawText);
  std::string d = rtl::IsValidUtf8(delimiter) ? delimiter : rtl::Cp1252ToUtf8(delimiter);
  std::vector<std::vector<std::string>> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    // Removes the CR of a CR LF ending. Blank lines are skipped, so a leading blank line does not
    // become the header.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    lines.push_back(SplitOn(line, d));
  }
  size_t firstRow = 0;
  if (fieldNames.empty()) {
    if (lines.empty()) return std::make_unique<MemorySource>(std::vector<std::string>{});
    fieldNames = lines[0];
    firstRow = 1;
  }
  auto src = std::make_unique<MemorySource>(fieldNames);
  for (size_t i = firstRow; i < lines.size(); ++i) {
    MemorySource::Row row;
    // Every row gets exactly one value per field name: extra columns are dropped and short lines
    // are padded with nulls.
    for (size_t f = 0; f < fieldNames.size(); ++f) row.push_back(f < lines[i].size() ? Value(lines[i][f]) : Value{});
    src->addRow(std::move(row));
  }
  return src;
}

std::unique_ptr<MemorySource> ReadDelimitedText(const std::string& path, const std::string& delimiter,
                                                std::vector<std::string> fieldNames) {
  // Opened in binary mode so CR bytes reach the parser unchanged, where they are stripped.
  std::ifstream f(path, std::ios::binary);
  if (!f) throw EReportError("Não foi possível ler o arquivo " + path);
  std::ostringstream ss;
  ss << f.rdbuf();
  return ParseDelimitedText(ss.str(), delimiter, std::move(fieldNames));
}

}  // namespace reports
