/*
 * Adapts a dataset-layer dataset to the report pipeline's row source. Cursor calls reach the
 * dataset only while it is non-null and active. value() hands the current field to ReportValue,
 * which maps the field's type to a report value. A null or inactive dataset reads as an empty
 * source: eof() is true, fieldCount() is 0 and fieldIndex() is -1.
 */
#include "zuduzaver/dataset_source.h"

#include "platform/bde/field.h"

namespace zz {

void DataSetSource::open() {
  if (!ds_) return;
  if (!ds_->Active()) ds_->Open();
  // First() runs whether or not Open() was needed, so a non-null dataset always starts at its
  // first row, even when it was already open on another row.
  ds_->First();
}

void DataSetSource::first() {
  if (ds_ && ds_->Active()) ds_->First();
}

void DataSetSource::next() {
  if (ds_ && ds_->Active()) ds_->Next();
}

bool DataSetSource::eof() const { return !ds_ || !ds_->Active() || ds_->Eof(); }

int DataSetSource::fieldIndex(std::string_view name) const {
  if (!ds_ || !ds_->Active()) return -1;
  // A text may select one column twice: the first one answers.
  for (int i = 0; i < ds_->FieldCount(); ++i)
    if (reports::SameName(ds_->Fields(i)->FieldName(), name)) return i;
  return -1;
}

int DataSetSource::fieldCount() const { return ds_ && ds_->Active() ? ds_->FieldCount() : 0; }

reports::Value DataSetSource::value(int index) const {
  if (!ds_ || !ds_->Active() || index < 0 || index >= ds_->FieldCount()) return {};
  return ReportValue(*ds_->Fields(index));
}

reports::Value ReportValue(const bde::TField& f) {
  // Null fields give an empty Value, and so do blob fields whose variant does not hold a string.
  if (f.IsNull()) return {};
  using bde::TFieldType;
  switch (f.DataType()) {
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftAutoInc:
      return reports::Value(static_cast<int64_t>(f.AsInteger()));
    case TFieldType::ftFloat:
    case TFieldType::ftBCD:
      return reports::Value(f.AsFloat());
    case TFieldType::ftCurrency:
      return reports::Value(f.AsCurrency());
    case TFieldType::ftBoolean:
      return reports::Value(f.AsBoolean());
    case TFieldType::ftDate:
    case TFieldType::ftTime:
    case TFieldType::ftDateTime:
      return reports::Value::Date(f.AsDateTime());
    case TFieldType::ftBlob:
    case TFieldType::ftGraphic:
    case TFieldType::ftBytes: {
      const bde::Variant& v = f.Value();
      if (auto* s = std::get_if<std::string>(&v)) return reports::Value(reports::BlobValue{*s});
      return {};
    }
    default:
      return reports::Value(f.AsString());
  }
}

}  // namespace zz
