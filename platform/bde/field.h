#pragma once
// Field objects of a dataset: typed access to one column of the current row.
// Names compare case-insensitively. A blank value reads as 0, "" or false and
// IsNull tells it apart. Numbers become text with the program's decimal comma.
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "platform/rtl/currency.h"
#include "platform/rtl/datetime.h"

namespace bde {

class TDataSet;

enum class TFieldType {
  ftUnknown,
  ftString,  // alpha: Size characters
  ftSmallint,
  ftInteger,
  ftAutoInc,
  ftFloat,
  ftCurrency,  // a double holding money
  ftBCD,
  ftBoolean,
  ftDate,
  ftTime,
  ftDateTime,
  ftMemo,
  ftFmtMemo,
  ftBlob,
  ftGraphic,
  ftBytes,
};

// A stored value: blank, logical, integer, number (also dates and times as
// TDateTime), or text/bytes.
using Variant = std::variant<std::monostate, bool, int64_t, double, std::string>;

bool IsNumericType(TFieldType t);  // integers, floats, money, BCD
bool IsTextType(TFieldType t);     // string and memo kinds
bool IsBlobType(TFieldType t);     // memo, blob, graphic
bool IsDateTimeType(TFieldType t);

enum class TAlignment { taLeftJustify, taRightJustify, taCenter };

// Where a field's value comes from: the stored row, a row of another dataset
// found by key (read-only), or the dataset's OnCalcFields event.
enum class TFieldKind { fkData, fkLookup, fkCalculated };

class TField {
 public:
  TField(TDataSet* dataSet, int index, std::string name, TFieldType type, int size, bool required);

  const std::string& FieldName() const { return name_; }
  TFieldType DataType() const { return type_; }
  int Size() const { return size_; }
  int Index() const { return index_; }
  TDataSet* DataSet() const { return dataSet_; }
  TFieldKind FieldKind() const { return kind_; }

  // Settings the data modules and grids use.
  bool Required = false;
  std::string DisplayFormat;  // FormatFloat / FormatDateTime picture
  std::string DisplayLabel;   // the name when empty
  int DisplayWidth = 0;
  bool Visible = true;
  TAlignment Alignment = TAlignment::taLeftJustify;  // numbers to the right by default

  // Look-up fields: the values of KeyFields ("a;b") in this row are searched in
  // LookupDataSet's LookupKeyFields; the value is that row's LookupResultField,
  // blank when no row matches or LookupDataSet is closed.
  TDataSet* LookupDataSet = nullptr;
  std::string LookupKeyFields;
  std::string LookupResultField;
  std::string KeyFields;
  std::string Origin;  // where the value comes from, as text (kept, not interpreted)

  // Current row (or the key buffer while the dataset is in SetKey state).
  const Variant& Value() const;
  bool IsNull() const;
  std::string AsString() const;
  int64_t AsInteger() const;
  double AsFloat() const;
  rtl::Currency AsCurrency() const;
  rtl::TDateTime AsDateTime() const;
  bool AsBoolean() const;
  // Formatted with DisplayFormat (the text a grid shows).
  std::string DisplayText() const;

  // Writing needs the dataset in edit, insert or SetKey state (EDatabaseError
  // otherwise). Text longer than an alpha field is cut to its size; empty text
  // clears the field; text that is no value of the type throws rtl::EConvertError.
  void SetAsString(std::string_view v);
  void SetAsInteger(int64_t v);
  void SetAsFloat(double v);
  void SetAsCurrency(rtl::Currency v);
  void SetAsDateTime(rtl::TDateTime v);
  void SetAsBoolean(bool v);
  void SetValue(const Variant& v);  // converted to the field's type
  void Clear();

  // Conversions of any value of this field's type (rows read without moving
  // the cursor, locate and filter values).
  std::string TextOf(const Variant& v) const;
  std::string DisplayTextOf(const Variant& v) const;
  // A value converted to this field's type; throws rtl::EConvertError.
  Variant Convert(const Variant& v) const;

 private:
  friend class TDataSet;
  void store(Variant v);

  TDataSet* dataSet_;
  TFieldKind kind_ = TFieldKind::fkData;
  int index_;
  std::string name_;
  TFieldType type_;
  int size_;
};

// Order of two values of one field type (blank first); texts by bytes.
int CompareValues(const Variant& a, const Variant& b);

}  // namespace bde
