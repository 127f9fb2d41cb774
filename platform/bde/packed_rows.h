#pragma once
// The rows of a query's answer, packed value after value: a kind byte, then 8
// bytes for a number, or a length and the bytes for a text. An answer that
// grows past a few megabytes goes on into a temporary file, as the engine has
// always kept big answers on disk, so a listing of a million rows costs little
// memory; those rows are read back through a window of the file.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/bde/field.h"

namespace bde {

class PackedRows {
 public:
  // `spillBytes`: the packed bytes kept in memory before they go to the file.
  explicit PackedRows(size_t spillBytes = size_t(4) << 20) : spillBytes_(spillBytes) {}
  ~PackedRows();
  PackedRows(const PackedRows&) = delete;
  PackedRows& operator=(const PackedRows&) = delete;

  // Drops every row (and the file); rows to come have `columns` values.
  void clear(size_t columns);
  size_t rows() const { return rows_; }

  // A row: beginRow, then one value per column. EDatabaseError when the file fails.
  void beginRow();
  void addNull() {
    room(1);
    tail_.push_back(kNull);
  }
  void addInteger(int64_t v) { addNumber(kInteger, v); }
  void addFloat(double v) { addNumber(kFloat, v); }
  void addText(const char* text, size_t n);

  // Row k's values; `widen` per column: 1 reads whole numbers as floats, 2 as booleans.
  void read(size_t k, const std::vector<uint8_t>& widen, std::vector<Variant>& out);

  // The bytes the answer holds in memory.
  size_t memoryBytes() const { return tail_.capacity(); }

 private:
  static constexpr char kNull = 0, kInteger = 1, kFloat = 2, kText = 3;
  static constexpr size_t kGroup = 64;  // rows between two kept offsets

  template <class T>
  void addNumber(char kind, T v) {
    char b[1 + sizeof v];
    b[0] = kind;
    std::memcpy(b + 1, &v, sizeof v);
    room(sizeof b);
    tail_.insert(tail_.end(), b, b + sizeof b);
  }
  // Room for `n` more bytes of the row under way within the memory reserved:
  // the rows before it go to the file first (a vector that doubled would hold
  // twice the limit, and copy it).
  void room(size_t n) {
    if (tail_.size() + n > tail_.capacity() && rowStart_ > 0) spill(rowStart_);
  }
  // The first `bytes` of the memory (whole rows) to the file.
  void spill(size_t bytes);
  // `n` bytes at `offset` of the packed answer; valid until the next call.
  const char* at(uint64_t offset, size_t n);

  size_t spillBytes_;
  size_t columns_ = 0, rows_ = 0;
  std::vector<char> tail_;  // the bytes from flushed_ on
  size_t rowStart_ = 0;     // where the row under way begins in tail_
  uint64_t flushed_ = 0;    // bytes already in the file
  int fd_ = -1;
  std::vector<uint64_t> groupAt_;  // offset of rows 0, kGroup, 2 kGroup...
  std::vector<char> window_;       // file bytes from windowAt_
  uint64_t windowAt_ = 0;
  size_t lastRow_ = SIZE_MAX;  // the row read last, and where the next one starts
  uint64_t nextAt_ = 0;
};

}  // namespace bde
