#pragma once
// One field value as a row source hands it to the report: what a dataset
// field holds, kept with its type so display formats apply as they should.
#include <cstdint>
#include <string>
#include <variant>

#include "platform/rtl/currency.h"
#include "platform/rtl/datetime.h"

namespace reports {

struct DateTimeValue {
  rtl::TDateTime dt = 0;
  bool operator==(const DateTimeValue&) const = default;
};
// Bytes of a graphic or blob field (the company logo).
struct BlobValue {
  std::string bytes;
  bool operator==(const BlobValue&) const = default;
};

class Value {
 public:
  enum class Type { Null, Text, Integer, Float, Money, DateTime, Boolean, Blob };

  Value() = default;
  Value(const char* s) : v_(std::string(s)) {}
  Value(std::string s) : v_(std::move(s)) {}
  Value(int i) : v_(int64_t{i}) {}
  Value(int64_t i) : v_(i) {}
  Value(double d) : v_(d) {}
  Value(rtl::Currency c) : v_(c) {}
  Value(bool b) : v_(b) {}
  Value(BlobValue b) : v_(std::move(b)) {}
  static Value Date(rtl::TDateTime dt) {
    Value v;
    v.v_ = DateTimeValue{dt};
    return v;
  }

  Type type() const { return static_cast<Type>(v_.index()); }
  bool isNull() const { return v_.index() == 0; }
  bool isNumber() const;

  // Plain text: numbers with the decimal comma, dates in the short date
  // format (with the time when there is one), booleans "True"/"False".
  std::string asString() const;
  // Text through a display format: pictures for numbers, date formats for
  // dates; text and an empty format give asString().
  std::string format(const std::string& displayFormat) const;
  double asFloat() const;  // 0 for null and text that is no number
  rtl::Currency asMoney() const;
  rtl::TDateTime asDateTime() const;
  bool asBoolean() const;
  const std::string& blob() const;  // bytes of a blob, text of a text, else empty

  bool operator==(const Value& o) const { return v_ == o.v_; }

 private:
  std::variant<std::monostate, std::string, int64_t, double, rtl::Currency, DateTimeValue, bool, BlobValue> v_;
};

}  // namespace reports
