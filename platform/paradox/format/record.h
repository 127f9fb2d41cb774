#pragma once
// One row of a table: the stored bytes plus typed access. Text is UTF-8 here and
// code-page bytes in the record; blob values are read lazily from the table's
// .MB through the source the table attaches.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/paradox/format/fields.h"

namespace paradox {

// The field list of a table with the offsets of the fields inside a record.
struct Schema {
  std::vector<FieldDesc> fields;
  std::vector<int> offsets;
  int recordSize = 0;
  int keyFields = 0;  // leading fields that form the primary key (0 = unkeyed)
  uint16_t codePage = 1252;

  // Builds offsets/recordSize from the fields.
  static std::shared_ptr<Schema> Make(std::vector<FieldDesc> fields, int keyFields, uint16_t codePage = 1252);
  int fieldIndex(std::string_view name) const;  // case-insensitive, -1 when absent
  int keySize() const;                          // bytes of the key fields
};

// Reads the value of a blob field held in the .MB file (set by the table).
class BlobSource {
 public:
  virtual ~BlobSource() = default;
  virtual std::string readBlob(const uint8_t* fieldBytes, const FieldDesc& f) = 0;
};

class Record {
 public:
  Record() = default;
  explicit Record(std::shared_ptr<const Schema> schema);

  const Schema& schema() const { return *schema_; }
  std::shared_ptr<const Schema> schemaPtr() const { return schema_; }
  bool hasSchema(const Schema* s) const { return schema_.get() == s; }
  int fieldCount() const { return int(schema_->fields.size()); }
  int fieldIndex(std::string_view name) const;  // throws EParadox when absent

  bool isNull(int i) const;
  void clear(int i);  // blank
  void clearAll();

  // Typed getters: a blank field gives 0 / "" / false. Each throws EParadox when
  // the field's type does not support the conversion.
  std::string getString(int i) const;  // A, M, F (UTF-8); #; other types formatted
  // The same into `out`, reusing its storage: a scan reads a field's text row after
  // row without allocating.
  void getString(int i, std::string& out) const;
  int64_t getInt(int i) const;        // S, I, +, L, D (day number), T (ms)
  double getDouble(int i) const;      // N, $, S, I, +, #, @ (ms)
  bool getBool(int i) const;          // L
  int32_t getDate(int i) const;       // D: day number, 1 Jan 0001 = 1
  int32_t getTime(int i) const;       // T: ms since midnight
  double getTimestamp(int i) const;   // @: ms counted from the day origin of D
  std::string getBytes(int i) const;  // Y raw bytes; blobs: the whole value
  std::string getBcd(int i) const;    // #: decimal text with a dot

  // Setters. Alpha text longer than the field (in code-page bytes) or with a
  // character the code page cannot hold throws EParadox; nothing is truncated.
  void setString(int i, std::string_view utf8);  // A, M, F; numbers parse the text
  void setInt(int i, int64_t v);                 // S, I, +, D, T; range-checked
  void setDouble(int i, double v);               // N, $, @
  void setBool(int i, bool v);
  void setDate(int i, int32_t dayNumber);
  void setTime(int i, int32_t ms);
  void setTimestamp(int i, double ms);
  void setBytes(int i, std::string_view bytes);  // Y, B, G, O
  void setBcd(int i, std::string_view decimal);

  // Blob values written by the next insert/update (memo text in UTF-8 is set
  // through setString, which stores the code-page form here).
  const std::map<int, std::string>& pendingBlobs() const { return pendingBlobs_; }
  void clearPendingBlobs() { pendingBlobs_.clear(); }

  // Raw stored form.
  const uint8_t* fieldData(int i) const { return data_.data() + schema_->offsets[i]; }
  uint8_t* mutableFieldData(int i) { return data_.data() + schema_->offsets[i]; }
  const std::vector<uint8_t>& data() const { return data_; }
  std::vector<uint8_t>& mutableData() { return data_; }
  std::string keyBytes() const;  // the primary key's stored bytes

  // Position the record was read from: record number in physical order (0-based);
  // -1 for a new record.
  int64_t recNo() const { return recNo_; }
  void setRecNo(int64_t n) { recNo_ = n; }
  void setBlobSource(std::shared_ptr<BlobSource> s) { blobSource_ = std::move(s); }
  bool hasBlobSource(const BlobSource* s) const { return blobSource_.get() == s; }

 private:
  const FieldDesc& fd(int i) const {
    if (!schema_ || i < 0 || size_t(i) >= schema_->fields.size()) BadField(i);
    return schema_->fields[size_t(i)];
  }
  [[noreturn]] static void BadField(int i);
  std::string blobValue(int i) const;  // code-page / raw bytes of a blob field
  void setBlobRaw(int i, std::string raw);
  std::string Encode(const FieldDesc& f, std::string_view utf8) const;  // to the code page

  std::shared_ptr<const Schema> schema_;
  std::vector<uint8_t> data_;
  std::map<int, std::string> pendingBlobs_;
  std::shared_ptr<BlobSource> blobSource_;
  int64_t recNo_ = -1;
};

}  // namespace paradox
