#pragma once
// A report's rows from a dataset of the dataset layer (a query, a table):
// the report pipeline of the listings. open() opens the dataset when it is
// closed and goes to its first row; fields keep their types, so dates and
// money take the report's display formats, and graphic fields give the bytes
// of their picture.
#include "platform/bde/dataset.h"
#include "platform/reports/row_source.h"

namespace zz {

class DataSetSource : public reports::RowSource {
 public:
  explicit DataSetSource(bde::TDataSet* ds = nullptr) : ds_(ds) {}
  void setDataSet(bde::TDataSet* ds) { ds_ = ds; }
  bde::TDataSet* dataSet() const { return ds_; }

  void open() override;
  void first() override;
  void next() override;
  bool eof() const override;
  int fieldIndex(std::string_view name) const override;  // first of equal names
  int fieldCount() const override;
  reports::Value value(int index) const override;

 private:
  bde::TDataSet* ds_;
};

// A field's current value as the report sees it.
reports::Value ReportValue(const bde::TField& f);

}  // namespace zz
