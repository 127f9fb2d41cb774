#pragma once
// The table as CSV text (`pxdump --csv`): a first line "#records=N fields=M keyfields=K",
// then one line per record in stored order. Alpha and memo fields as UTF-8 (quoted with
// doubled quotes when they hold a comma, quote or line break), numbers with a dot and at
// most 4 decimals, dates YYYY-MM-DD, times HH:MM:SS, timestamps "YYYY-MM-DD HH:MM:SS",
// logical 0/1; bytes, binary, graphic, OLE and blank fields print as nothing.
#include <ostream>
#include <string>

#include "platform/paradox/format/record.h"

namespace paradox {

class Table;

std::string CsvQuote(const std::string& s);
std::string CsvValue(const Record& r, int field);
void WriteCsv(Table& t, std::ostream& out);

}  // namespace paradox
