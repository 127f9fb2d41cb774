#pragma once
// TQuery: a local SQL text run on SQLite over the Paradox tables. The text is
// translated (see sql_translate.h); relative table names are found in
// DatabaseName (a folder). The result is read whole at Open, so it scrolls both
// ways; with RowsOnDemand it is read as its rows are reached (and kept, so it
// still scrolls both ways).
// Errors are ESqlError carrying the original text for the SQL error log.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/bde/dataset.h"
#include "platform/bde/packed_rows.h"
#include "platform/rtl/stringlist.h"

namespace bde {

class TSession;

class TParam {
 public:
  explicit TParam(std::string name) : Name(std::move(name)) {}
  std::string Name;  // as first written in the text
  TFieldType DataType = TFieldType::ftUnknown;
  Variant Value;
  bool Bound = false;  // a value was assigned (Clear included)

  void SetAsString(std::string_view v) { set(std::string(v), TFieldType::ftString); }
  void SetAsInteger(int64_t v) { set(v, TFieldType::ftInteger); }
  void SetAsFloat(double v) { set(v, TFieldType::ftFloat); }
  void SetAsCurrency(rtl::Currency v) { set(v.ToDouble(), TFieldType::ftCurrency); }
  void SetAsDate(rtl::TDateTime v) { set(v, TFieldType::ftDate); }
  void SetAsDateTime(rtl::TDateTime v) { set(v, TFieldType::ftDateTime); }
  void SetAsTime(rtl::TDateTime v) { set(v, TFieldType::ftTime); }
  void SetAsBoolean(bool v) { set(v, TFieldType::ftBoolean); }
  void Clear() { set(std::monostate{}, DataType); }
  bool IsNull() const { return std::holds_alternative<std::monostate>(Value); }

 private:
  void set(Variant v, TFieldType t) {
    Value = std::move(v);
    DataType = t;
    Bound = true;
  }
};

class TQuery : public TDataSet {
 public:
  explicit TQuery(TSession* session = nullptr);
  ~TQuery() override;

  std::string DatabaseName;  // folder of relative table names
  rtl::TStringList SQL;      // the text, line by line
  // Open reads the first rows only and each move forward reads on as far as it goes (the
  // count, Last or a filter read the rest): a long answer shows its first rows at once. The
  // tables are read under their read lock batch by batch, never between two reads of the
  // caller, so a row another process changes meanwhile is read as it then stands. The types
  // of columns no table declares, and the width of texts, are those of the first rows.
  bool RowsOnDemand = false;

  std::string Text() const;  // the lines joined with line breaks
  // Parameters of the text, names matched case-insensitively (EDatabaseError when absent).
  TParam* ParamByName(std::string_view name);
  int ParamCount();
  TParam* Params(int i);
  // Master dataset: parameters never assigned take the value of its field of the
  // same name in its current row, and the query runs again when it moves.
  void SetDataSource(TDataSet* master);
  TDataSet* DataSource() const { return master_; }

  void ExecSQL();  // a statement that returns no rows
  // Keeps the connection, its tables and the prepared text across Close, so
  // an Open of the same text in the same folder only binds the parameters
  // again (each run still reads the tables as they are then). Until
  // UnPrepare the tables stay open, as an open TTable holds them.
  void Prepare() { prepared_ = true; }
  void UnPrepare();
  bool Prepared() const { return prepared_; }
  const std::string& TranslatedSQL() const { return translated_; }
  // SQLite's plan for the open query's text (one line per step), for diagnostics.
  std::string QueryPlan();
  bool CanModify() const override { return false; }

 protected:
  void InternalOpen() override;
  void InternalClose() override;
  int64_t InternalRecordCount() override;
  bool InternalHasRow(int64_t pos) override;
  void InternalReadRow(int64_t pos, Row& out) override;
  TBookmark InternalBookmark(int64_t pos, const Row& row) override;
  int64_t InternalFindBookmark(const TBookmark& b) override;
  int64_t InternalInsert(Row& row) override;
  int64_t InternalUpdate(int64_t pos, const Row& oldRow, Row& newRow) override;
  void InternalDelete(int64_t pos, const Row& row) override;

 private:
  struct Engine;
  void syncParams();
  void run(bool wantRows);
  // Steps the open statement until `rows` rows are kept or it ends.
  void readUpTo(size_t rows);
  void endStatement();
  void prepare(const std::string& original);  // a new connection with the text translated and prepared

  TSession* session_;
  std::unique_ptr<Engine> engine_;
  std::vector<TParam> params_;
  std::string parsedText_;
  std::string translated_;
  PackedRows rows_;       // the answer
  bool pending_ = false;  // the statement may have rows not read yet
  // What the rows read so far showed of each column, for the types of the fields.
  std::vector<bool> dates_, sawReal_, sawText_, sawBlob_;
  std::vector<int> maxLen_;
  // Per column: whole numbers read as floats (1) or as booleans (2).
  std::vector<uint8_t> widen_;
  TDataSet* master_ = nullptr;
  int masterObserver_ = 0;
  std::weak_ptr<const void> masterLifetime_;
  bool keepEngine_ = false;  // a master's move re-runs the kept statement
  bool prepared_ = false;
};

}  // namespace bde
