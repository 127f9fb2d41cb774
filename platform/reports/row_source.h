#pragma once
// Where a report's rows come from. The engine walks a source from its first
// row to its end and reads fields by name; a dataset, a delimited text file or
// the caller's callbacks stand behind it. A sub-report's source gets the
// master row's value as a named parameter and is re-opened for each master row.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/reports/value.h"

namespace reports {

class RowSource {
 public:
  virtual ~RowSource() = default;

  // (Re)reads the rows, with the parameters set so far; positions on the first.
  virtual void open() = 0;
  virtual void first() = 0;
  virtual void next() = 0;
  virtual bool eof() const = 0;
  // -1 when the source has no such field (names compare case-insensitively).
  virtual int fieldIndex(std::string_view name) const = 0;
  virtual int fieldCount() const = 0;
  virtual Value value(int index) const = 0;

  // Master-detail: a named parameter for the next open(). Names compare
  // case-insensitively.
  void setParameter(std::string_view name, Value v);
  const Value* parameter(std::string_view name) const;  // nullptr when unset

  // Null when the field is absent: a field the query did not return prints empty.
  Value field(std::string_view name) const;

 private:
  std::map<std::string, Value> params_;
};

bool SameName(std::string_view a, std::string_view b);  // ASCII case-insensitive

// Rows held in memory: fixtures, small lists, the rows a callback produced.
class MemorySource : public RowSource {
 public:
  using Row = std::vector<Value>;
  explicit MemorySource(std::vector<std::string> fieldNames, std::vector<Row> rows = {});

  void addRow(Row row);
  // Chooses the rows open() shows from the parameters (the detail query's
  // WHERE); without it every row shows.
  void setFilter(std::function<bool(const Row&, const MemorySource&)> keep) { filter_ = std::move(keep); }

  void open() override;
  void first() override { pos_ = 0; }
  void next() override {
    if (pos_ < visible_.size()) ++pos_;
  }
  bool eof() const override { return pos_ >= visible_.size(); }
  int fieldIndex(std::string_view name) const override;
  int fieldCount() const override { return int(names_.size()); }
  Value value(int index) const override;

 private:
  std::vector<std::string> names_;
  std::vector<Row> rows_;
  std::vector<size_t> visible_;
  size_t pos_ = 0;
  bool opened_ = false;
  std::function<bool(const Row&, const MemorySource&)> filter_;
};

// Rows produced on demand by the caller: a row count and a value per row and
// field, asked again at every open() (the "just in time" source).
class CallbackSource : public RowSource {
 public:
  struct Callbacks {
    std::function<int64_t(const CallbackSource&)> recordCount;
    std::function<Value(int64_t row, int field)> value;
  };
  CallbackSource(std::vector<std::string> fieldNames, Callbacks cb);

  void open() override;
  void first() override { row_ = 0; }
  void next() override {
    if (row_ < count_) ++row_;
  }
  bool eof() const override { return row_ >= count_; }
  int fieldIndex(std::string_view name) const override;
  int fieldCount() const override { return int(names_.size()); }
  Value value(int index) const override;
  int64_t recNo() const { return row_; }

 private:
  std::vector<std::string> names_;
  Callbacks cb_;
  int64_t count_ = 0;
  int64_t row_ = 0;
};

// A delimited text file read whole: the first line names the fields unless
// names are given; every value is text. Lines end in LF or CR LF. A file that
// is not valid UTF-8 is read as Windows-1252 (the system's text files).
// Throws EReportError when the file cannot be read.
std::unique_ptr<MemorySource> ReadDelimitedText(const std::string& path, const std::string& delimiter,
                                                std::vector<std::string> fieldNames = {});
std::unique_ptr<MemorySource> ParseDelimitedText(const std::string& text, const std::string& delimiter,
                                                 std::vector<std::string> fieldNames = {});

}  // namespace reports
