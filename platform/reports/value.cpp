/*
 * Reads a typed Value as text, numbers, money, dates and booleans. Each accessor switches on the
 * stored alternative: asMoney, asDateTime and asBoolean fall back on asFloat for types they don't
 * handle themselves, and text is parsed by the rtl converters under the current format settings,
 * giving 0 when it doesn't parse.
 */
#include "platform/reports/value.h"

#include <cmath>

#include "platform/rtl/convert.h"
#include "platform/rtl/formatdatetime.h"
#include "platform/rtl/formatfloat.h"

namespace reports {

namespace {
// A static empty string, so blob() can return a reference for every other type.
const std::string kEmpty;
}

bool Value::isNumber() const {
  Type t = type();
  return t == Type::Integer || t == Type::Float || t == Type::Money;
}

std::string Value::asString() const {
  switch (type()) {
    case Type::Null:
      return {};
    case Type::Text:
      return std::get<std::string>(v_);
    case Type::Integer:
      return rtl::IntToStr(std::get<int64_t>(v_));
    case Type::Float:
      return rtl::FloatToStr(std::get<double>(v_));
    case Type::Money:
      return rtl::CurrToStr(std::get<rtl::Currency>(v_));
    case Type::DateTime: {
      rtl::TDateTime dt = std::get<DateTimeValue>(v_).dt;
      return rtl::TimeOf(dt) == 0 ? rtl::DateToStr(dt) : rtl::DateTimeToStr(dt);
    }
    case Type::Boolean:
      return std::get<bool>(v_) ? "True" : "False";
    case Type::Blob:
      return {};
  }
  return {};
}

std::string Value::format(const std::string& displayFormat) const {
  if (displayFormat.empty()) return asString();
  switch (type()) {
    case Type::Integer:
      // Integers go through the float picture formatter as doubles.
      return rtl::FormatFloat(displayFormat, double(std::get<int64_t>(v_)));
    case Type::Float:
      return rtl::FormatFloat(displayFormat, std::get<double>(v_));
    case Type::Money:
      return rtl::FormatCurr(displayFormat, std::get<rtl::Currency>(v_));
    case Type::DateTime:
      return rtl::FormatDateTime(displayFormat, std::get<DateTimeValue>(v_).dt);
    default:
      return asString();
  }
}

double Value::asFloat() const {
  switch (type()) {
    case Type::Integer:
      return double(std::get<int64_t>(v_));
    case Type::Float:
      return std::get<double>(v_);
    case Type::Money:
      return std::get<rtl::Currency>(v_).ToDouble();
    case Type::DateTime:
      // Dates return the TDateTime number itself.
      return std::get<DateTimeValue>(v_).dt;
    case Type::Boolean:
      return std::get<bool>(v_) ? 1 : 0;
    case Type::Text:
      return rtl::StrToFloatDef(std::get<std::string>(v_), 0);
    default:
      return 0;
  }
}

rtl::Currency Value::asMoney() const {
  if (type() == Type::Money) return std::get<rtl::Currency>(v_);
  // Integers convert exactly, without passing through a double.
  if (type() == Type::Integer) return rtl::Currency::FromInt(std::get<int64_t>(v_));
  double d = asFloat();
  // NaN or infinity gives a default-constructed Currency.
  return std::isfinite(d) ? rtl::Currency::FromDouble(d) : rtl::Currency{};
}

rtl::TDateTime Value::asDateTime() const {
  if (type() == Type::DateTime) return std::get<DateTimeValue>(v_).dt;
  // The text must be a date alone: TryStrToDate accepts only trailing blanks after it, so a text
  // with a time gives 0.
  if (type() == Type::Text) return rtl::StrToDateDef(std::get<std::string>(v_), 0);
  return asFloat();
}

bool Value::asBoolean() const {
  if (type() == Type::Boolean) return std::get<bool>(v_);
  if (type() == Type::Text) {
    const std::string& s = std::get<std::string>(v_);
    // Only these five spellings are true; "N", "false" or "yes" are false.
    return s == "S" || s == "s" || s == "True" || s == "true" || s == "1";
  }
  // Null and blob read as 0 and so false; any nonzero number is true.
  return asFloat() != 0;
}

const std::string& Value::blob() const {
  if (type() == Type::Blob) return std::get<BlobValue>(v_).bytes;
  if (type() == Type::Text) return std::get<std::string>(v_);
  return kEmpty;
}

}  // namespace reports
