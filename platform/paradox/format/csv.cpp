/*
 * Turns a table into CSV text. WriteCsv prints a count line and then reads the rows in batches of
 * 1000. It joins each row's fields with commas. CsvValue picks each field's text by type, and
 * CsvQuote wraps text that would otherwise break the row or column structure.
 */
#include "platform/paradox/format/csv.h"

#include <vector>

#include "platform/paradox/format/table.h"

namespace paradox {

std::string CsvQuote(const std::string& s) {
  if (s.find_first_of(",\"\r\n") == std::string::npos) return s;
  std::string q = "\"";
  for (char c : s) {
    // Each quote inside is doubled, so a"b becomes "a""b".
    if (c == '"') q += '"';
    q += c;
  }
  return q + "\"";
}

std::string CsvValue(const Record& r, int i) {
  const FieldDesc& f = r.schema().fields[size_t(i)];
  if (r.isNull(i)) return "";
  switch (f.type) {
    case FieldType::Alpha:
    case FieldType::Memo:
    case FieldType::FmtMemo:
      return CsvQuote(r.getString(i));
    case FieldType::Logical:
      return r.getBool(i) ? "1" : "0";
    case FieldType::Bytes:
    case FieldType::Blob:
    case FieldType::Graphic:
    case FieldType::OLE:
      return "";
    default:
      return r.getString(i);  // numbers with a dot, dates and times as ISO text
  }
}

void WriteCsv(Table& t, std::ostream& out) {
  uint32_t n = t.recordCount();
  out << "#records=" << n << " fields=" << t.fieldCount() << " keyfields=" << t.keyFieldCount() << "\n";
  std::vector<Record> rows;
  // Rows are requested 1000 at a time from index `from`. The last batch may be shorter when n is
  // not a multiple of 1000.
  for (uint32_t from = 0; from < n; from += 1000) {
    t.readRows(0, from, 1000, rows);
    for (const Record& r : rows) {
      std::string line;
      for (int i = 0; i < r.fieldCount(); ++i) {
        if (i) line += ',';
        line += CsvValue(r, i);
      }
      out << line << "\n";
    }
  }
}

}  // namespace paradox
