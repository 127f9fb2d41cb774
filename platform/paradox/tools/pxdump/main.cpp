// pxdump: prints a Paradox table's header, fields and rows.
//   pxdump FILE         header, fields and rows for people
//   pxdump --csv FILE   "#records=N fields=M keyfields=K" then one CSV line per record
#include <cstdio>
#include <iostream>
#include <string>

#include "platform/paradox/format/csv.h"
#include "platform/paradox/format/header.h"
#include "platform/paradox/format/table.h"

using namespace paradox;

namespace {

// Opens the table read-only. With csv, everything printed comes from WriteCsv. Otherwise it prints
// the header, the fields, the indexes after entry 0, and then each row as comma-joined CsvValue
// fields. Failures throw out to main.
int Dump(const std::string& path, bool csv) {
  auto t = Table::Open(path, OpenMode::ReadOnly);
  if (csv) {
    WriteCsv(*t, std::cout);
    return 0;
  }
  // The count is read once and serves both the "records" line and the bound of the row loop.
  uint32_t n = t->recordCount();
  {
    const TableHeader& h = HeaderOf(*t);
    // Each hex value is followed by std::dec, so the numbers after it print in decimal again.
    std::cout << "table       " << t->path() << "\n"
              << "file type   " << int(h.fileType) << "\n"
              << "version     0x" << std::hex << int(h.fileVersion) << std::dec << "\n"
              << "header      " << h.headerSize << " bytes\n"
              << "block       " << h.blockSize << " bytes\n"
              << "record      " << h.recordSize << " bytes\n"
              << "records     " << n << "\n"
              << "key fields  " << t->keyFieldCount() << "\n"
              << "code page   " << h.codePage << "\n"
              << "sort order  0x" << std::hex << int(h.sortOrder) << std::dec << " " << h.sortOrderName << "\n"
              << "auto-inc    " << h.u32(hdr::AutoInc) << "\n"
              << "fields\n";
    // Fields are numbered from 1, so the second field prints as "2 Nome A 30".
    for (int i = 0; i < t->fieldCount(); ++i)
      std::cout << "  " << i + 1 << " " << t->field(i).name << " " << TypeLetter(t->field(i).type) << " "
                << t->field(i).size << "\n";
    // Starts at 1: entry 0 of indexes() is skipped, and only the orders after it are listed by
    // name and file.
    for (size_t o = 1; o < t->indexes().size(); ++o)
      std::cout << "index " << t->order(int(o)).name << " " << t->order(int(o)).fileName << "\n";
    std::cout << "rows\n";
  }
  std::vector<Record> rows;
  // Rows are read in order 0, in batches of 1000 starting at `from`, so a large table is never
  // read in one call.
  for (uint32_t from = 0; from < n; from += 1000) {
    t->readRows(0, from, 1000, rows);
    for (const Record& r : rows) {
      std::string line;
      for (int i = 0; i < r.fieldCount(); ++i) {
        if (i) line += ',';
        line += CsvValue(r, i);
      }
      std::cout << line << "\n";
    }
  }
  return 0;
}

}  // namespace

// Any argument other than --csv is taken as the path, and the last one wins. Exit codes are 2 when
// there is no path, 1 for any std::exception from Dump (printed after "pxdump:"), and otherwise
// Dump's 0.
int main(int argc, char** argv) {
  bool csv = false;
  std::string path;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--csv")
      csv = true;
    else
      path = a;
  }
  if (path.empty()) {
    std::cerr << "usage: pxdump [--csv] TABLE.DB\n";
    return 2;
  }
  try {
    return Dump(path, csv);
  } catch (const std::exception& e) {
    std::cerr << "pxdump: " << e.what() << "\n";
    return 1;
  }
}
