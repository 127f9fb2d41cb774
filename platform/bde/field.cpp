/*
 * Reads and writes one column of a dataset's current row, with typed access. Every read goes
 * through Value, which takes the dataset's key buffer in SetKey state (unless fields are being
 * calculated) and its row buffer otherwise. The stored Variant is then converted by its
 * alternative and the field's type. Every write first passes through Convert, which turns the
 * input into the alternative the field's type stores. It then reaches the dataset's WriteField
 * through store. TextOf and DisplayTextOf turn any value of the type into text, and CompareValues
 * orders two stored values.
 */
#include "platform/bde/field.h"

#include <cmath>
#include <cstdio>

#include "platform/bde/dataset.h"
#include "platform/bde/errors.h"
#include "platform/rtl/convert.h"
#include "platform/rtl/errors.h"
#include "platform/rtl/formatdatetime.h"
#include "platform/rtl/formatfloat.h"
#include "platform/rtl/strings.h"

namespace bde {

bool IsNumericType(TFieldType t) {
  switch (t) {
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftAutoInc:
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency:
    case TFieldType::ftBCD:
      return true;
    default:
      return false;
  }
}

bool IsTextType(TFieldType t) {
  return t == TFieldType::ftString || t == TFieldType::ftMemo || t == TFieldType::ftFmtMemo;
}

bool IsBlobType(TFieldType t) {
  return t == TFieldType::ftMemo || t == TFieldType::ftFmtMemo || t == TFieldType::ftBlob || t == TFieldType::ftGraphic;
}

bool IsDateTimeType(TFieldType t) {
  return t == TFieldType::ftDate || t == TFieldType::ftTime || t == TFieldType::ftDateTime;
}

namespace {

// The integer kinds are stored as int64_t, and Convert rounds numbers to them.
bool IsIntegerType(TFieldType t) {
  return t == TFieldType::ftSmallint || t == TFieldType::ftInteger || t == TFieldType::ftAutoInc;
}

// Gives the numeric reading of a value: integers are widened and true counts as 1. Blank and text
// both give 0, so callers handle text before they call it.
double NumberOf(const Variant& v) {
  if (auto* i = std::get_if<int64_t>(&v)) return static_cast<double>(*i);
  if (auto* d = std::get_if<double>(&v)) return *d;
  if (auto* b = std::get_if<bool>(&v)) return *b ? 1 : 0;
  return 0;
}

// ISO forms come from SQL results ("2024-01-31", "2024-01-31 10:00:00", "10:00:00").
bool TryIsoDateTime(std::string_view s, rtl::TDateTime& out) {
  // Hour, minute and second default to 0, so a date alone such as "2024-01-31" (sscanf returns 3)
  // encodes as midnight. The check t[4]=='-' rejects text whose year is not four digits wide.
  int y, mo, d, h = 0, mi = 0, se = 0;
  std::string t(s);
  if (std::sscanf(t.c_str(), "%4d-%2d-%2d %2d:%2d:%2d", &y, &mo, &d, &h, &mi, &se) >= 3 && t.size() >= 10 &&
      t[4] == '-') {
    rtl::TDateTime date, time = 0;
    if (!rtl::TryEncodeDate(y, mo, d, date) || !rtl::TryEncodeTime(h, mi, se, 0, time)) return false;
    out = date + time;
    return true;
  }
  // Time alone needs three numbers and a colon at position 2, e.g. "10:00:00"; the date part stays
  // 0.
  if (std::sscanf(t.c_str(), "%2d:%2d:%2d", &h, &mi, &se) == 3 && t.size() >= 8 && t[2] == ':')
    return rtl::TryEncodeTime(h, mi, se, 0, out);
  return false;
}

rtl::TDateTime DateTimeOfText(std::string_view s, TFieldType type) {
  rtl::TDateTime out;
  // The ISO forms are tried first, then the rtl parsers for date and time and for time alone. The
  // error message names the kind of value the field expects.
  if (TryIsoDateTime(s, out) || rtl::TryStrToDateTime(s, out) || rtl::TryStrToTime(s, out)) return out;
  const char* what = type == TFieldType::ftDate   ? "uma data"
                     : type == TFieldType::ftTime ? "uma hora"
                                                  : "uma data e hora";
  throw rtl::EConvertError("'" + std::string(s) + "' não é " + what + " válida");
}

}  // namespace

TField::TField(TDataSet* dataSet, int index, std::string name, TFieldType type, int size, bool required)
    : Required(required),
      Alignment(IsNumericType(type) ? TAlignment::taRightJustify : TAlignment::taLeftJustify),
      dataSet_(dataSet),
      index_(index),
      name_(std::move(name)),
      type_(type),
      size_(size) {}

// In SetKey state the field reads the key buffer, so key values can be set and read back; while
// fields are calculated it reads the row buffer instead. A row shorter than the index yields a
// static blank.
const Variant& TField::Value() const {
  if (dataSet_->state_ == TDataSetState::dsSetKey && !dataSet_->calculating_) return dataSet_->key_[index_];
  static const Variant kBlank;
  const Row& r = dataSet_->buf_;
  return index_ < static_cast<int>(r.size()) ? r[index_] : kBlank;
}

bool TField::IsNull() const { return std::holds_alternative<std::monostate>(Value()); }

// Turns a value into text as this field's type. Blank gives "" and booleans give "True" or
// "False". Integers in a date field are TDateTime day numbers. Doubles are formatted by type, and
// integer types round, e.g. 2.5 gives "2" under the default round-to-even mode.
std::string TField::TextOf(const Variant& v) const {
  if (std::holds_alternative<std::monostate>(v)) return "";
  if (auto* s = std::get_if<std::string>(&v)) return *s;
  if (auto* b = std::get_if<bool>(&v)) return *b ? "True" : "False";
  if (auto* i = std::get_if<int64_t>(&v)) {
    if (type_ == TFieldType::ftDate) return rtl::DateToStr(static_cast<double>(*i));
    return rtl::IntToStr(*i);
  }
  // Once blank, text, bool and int64_t are ruled out, double is the only alternative left.
  double d = std::get<double>(v);
  switch (type_) {
    case TFieldType::ftDate:
      return rtl::DateToStr(d);
    case TFieldType::ftTime:
      return rtl::TimeToStr(d);
    case TFieldType::ftDateTime:
      return rtl::DateTimeToStr(d);
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftAutoInc:
      return rtl::IntToStr(static_cast<long long>(std::nearbyint(d)));
    default:
      return rtl::FloatToStr(d);
  }
}

// DisplayFormat applies only to dates and numbers. Money goes through the Currency formatter and
// other numbers through FormatFloat; blanks and other types fall back to TextOf.
std::string TField::DisplayTextOf(const Variant& v) const {
  if (DisplayFormat.empty() || std::holds_alternative<std::monostate>(v)) return TextOf(v);
  if (IsDateTimeType(type_)) return rtl::FormatDateTime(DisplayFormat, NumberOf(v));
  if (IsNumericType(type_)) {
    if (type_ == TFieldType::ftCurrency) return rtl::FormatCurr(DisplayFormat, rtl::Currency::FromDouble(NumberOf(v)));
    return rtl::FormatFloat(DisplayFormat, NumberOf(v));
  }
  return TextOf(v);
}

std::string TField::AsString() const { return TextOf(Value()); }
std::string TField::DisplayText() const { return DisplayTextOf(Value()); }

// Empty text reads as 0, other text is parsed by StrToInt64, and doubles round to the nearest
// integer.
int64_t TField::AsInteger() const {
  const Variant& v = Value();
  if (auto* s = std::get_if<std::string>(&v)) return s->empty() ? 0 : rtl::StrToInt64(*s);
  if (auto* i = std::get_if<int64_t>(&v)) return *i;
  return static_cast<int64_t>(std::nearbyint(NumberOf(v)));
}

double TField::AsFloat() const {
  const Variant& v = Value();
  if (auto* s = std::get_if<std::string>(&v)) return s->empty() ? 0 : rtl::StrToFloat(*s);
  return NumberOf(v);
}

rtl::Currency TField::AsCurrency() const {
  const Variant& v = Value();
  if (auto* s = std::get_if<std::string>(&v)) return s->empty() ? rtl::Currency() : rtl::StrToCurr(*s);
  if (auto* i = std::get_if<int64_t>(&v)) return rtl::Currency::FromInt(*i);
  return rtl::Currency::FromDouble(NumberOf(v));
}

rtl::TDateTime TField::AsDateTime() const {
  const Variant& v = Value();
  // Empty text reads as 0; other text is parsed by DateTimeOfText, which throws EConvertError when
  // no form fits.
  if (auto* s = std::get_if<std::string>(&v)) return s->empty() ? 0 : DateTimeOfText(*s, type_);
  return NumberOf(v);
}

// Text is matched case-insensitively against yes/no words and digits, and anything else throws
// EConvertError. Non-text values are true when nonzero.
bool TField::AsBoolean() const {
  const Variant& v = Value();
  if (auto* s = std::get_if<std::string>(&v)) {
    if (s->empty()) return false;
    std::string u = rtl::UpperCase(*s);
    if (u == "TRUE" || u == "T" || u == "Y" || u == "S" || u == "SIM" || u == "1") return true;
    if (u == "FALSE" || u == "F" || u == "N" || u == "NAO" || u == "0") return false;
    throw rtl::EConvertError("'" + *s + "' não é um valor lógico válido");
  }
  return NumberOf(v) != 0;
}

// Turns a value into the alternative this field's type stores. Text types keep strings, where
// empty text becomes blank and alpha fields are cut to Size. Other types parse text, and booleans
// accept the same words as AsBoolean. Non-text values map by their number, e.g. 3.7 put into an
// integer field becomes 4.
Variant TField::Convert(const Variant& v) const {
  if (std::holds_alternative<std::monostate>(v)) return v;
  if (auto* s = std::get_if<std::string>(&v)) {
    if (IsTextType(type_) || IsBlobType(type_) || type_ == TFieldType::ftBytes || type_ == TFieldType::ftUnknown) {
      if (s->empty()) return std::monostate{};  // a blank field, as the tables keep it
      // Alpha fields are cut to Size, e.g. with Size 3 the text "abcde" is stored as "abc".
      if (type_ == TFieldType::ftString && size_ > 0 && rtl::Length(*s) > size_) return rtl::Copy(*s, 1, size_);
      return *s;
    }
    if (s->empty()) return std::monostate{};
    // Integer text is trimmed before parsing; float text is passed as it is.
    if (IsIntegerType(type_)) return static_cast<int64_t>(rtl::StrToInt64(rtl::Trim(*s)));
    if (IsNumericType(type_)) return rtl::StrToFloat(*s);
    if (type_ == TFieldType::ftBoolean) {
      std::string u = rtl::UpperCase(rtl::Trim(*s));
      if (u == "TRUE" || u == "T" || u == "S" || u == "SIM" || u == "Y" || u == "1") return true;
      if (u == "FALSE" || u == "F" || u == "N" || u == "NAO" || u == "0") return false;
      throw rtl::EConvertError("'" + *s + "' não é um valor lógico válido");
    }
    // A date field keeps only the date part of the parsed value.
    if (type_ == TFieldType::ftDate) return rtl::DateOf(DateTimeOfText(*s, type_));
    return DateTimeOfText(*s, type_);
  }
  // A non-text value put into a text field becomes its TextOf text, e.g. the integer 42 becomes
  // "42".
  if (IsTextType(type_)) return TextOf(v);
  if (IsIntegerType(type_)) {
    if (auto* i = std::get_if<int64_t>(&v)) return *i;
    return static_cast<int64_t>(std::nearbyint(NumberOf(v)));
  }
  if (type_ == TFieldType::ftBoolean) return NumberOf(v) != 0;
  if (type_ == TFieldType::ftDate) return rtl::DateOf(NumberOf(v));
  return NumberOf(v);
}

void TField::SetValue(const Variant& v) { store(Convert(v)); }
void TField::SetAsString(std::string_view v) { store(Convert(std::string(v))); }
void TField::SetAsInteger(int64_t v) { store(Convert(v)); }
void TField::SetAsFloat(double v) { store(Convert(v)); }
// An integer field gets the amount rounded to whole units. A text field gets the currency's own
// text rather than the text of a double.
void TField::SetAsCurrency(rtl::Currency v) {
  if (IsIntegerType(type_))
    store(Convert(v.Round(0).ToDouble()));
  else if (IsTextType(type_))
    store(Convert(rtl::CurrToStr(v)));
  else
    store(Convert(v.ToDouble()));
}
// A text field stores the date-and-time text; every other type converts the TDateTime number.
void TField::SetAsDateTime(rtl::TDateTime v) {
  if (IsTextType(type_))
    store(Convert(type_ == TFieldType::ftDate ? rtl::DateToStr(v) : rtl::DateTimeToStr(v)));
  else
    store(Convert(v));
}
void TField::SetAsBoolean(bool v) { store(Convert(v)); }
// Stores a blank directly, without calling Convert.
void TField::Clear() { store(std::monostate{}); }

// Every write ends in the dataset's WriteField, which checks the dataset's state as the header
// describes.
void TField::store(Variant v) { dataSet_->WriteField(index_, std::move(v)); }

// Blank sorts first, and two blanks are equal. Text sorts after any non-text value. Two integers
// compare exactly, and any other pair compares as doubles, so true against 1 gives 0.
int CompareValues(const Variant& a, const Variant& b) {
  bool na = std::holds_alternative<std::monostate>(a), nb = std::holds_alternative<std::monostate>(b);
  if (na || nb) return na == nb ? 0 : na ? -1 : 1;
  auto* sa = std::get_if<std::string>(&a);
  auto* sb = std::get_if<std::string>(&b);
  if (sa && sb) {
    int c = sa->compare(*sb);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
  }
  if (sa || sb) return sa ? 1 : -1;
  auto* ia = std::get_if<int64_t>(&a);
  auto* ib = std::get_if<int64_t>(&b);
  if (ia && ib) return *ia < *ib ? -1 : *ia > *ib ? 1 : 0;
  double x = NumberOf(a), y = NumberOf(b);
  return x < y ? -1 : x > y ? 1 : 0;
}

}  // namespace bde
