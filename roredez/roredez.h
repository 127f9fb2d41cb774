#pragma once
// The exports of libroredez.so. Both sides are built together (one
// toolchain, one Qt), so the caller's dataset, field and string list cross
// as objects. Each open array is a pointer to its first element and its
// highest index (-1 when empty).
#include <string>

class QTableWidget;

namespace bde {
class TClientDataSet;
class TDataSet;
class TField;
class TQuery;
class TTable;
}  // namespace bde

namespace rtl {
class TStringList;
}

extern "C" {

void Roredez_ClientDataSet(const std::string& Caption, bde::TClientDataSet* DataSet, const std::string* FieldNames,
                           int FieldNamesHigh, const std::string* Titles, int TitlesHigh, bool VariasLinhas,
                           rtl::TStringList*& List, bde::TField* KeyField);
void Roredez_Table(const std::string& Caption, bde::TTable* DataSet, const std::string* FieldNames, int FieldNamesHigh,
                   const std::string* Titles, int TitlesHigh, bool VariasLinhas, rtl::TStringList*& List,
                   bde::TField* KeyField);
void Roredez_Query(const std::string& Caption, bde::TQuery* DataSet, const std::string* FieldNames, int FieldNamesHigh,
                   const std::string* Titles, int TitlesHigh, bool VariasLinhas, rtl::TStringList*& List,
                   bde::TField* KeyField);
void Roredez_DataSet(const std::string& Caption, bde::TDataSet* DataSet, const std::string* FieldNames,
                     int FieldNamesHigh, const std::string* Titles, int TitlesHigh, bool VariasLinhas,
                     rtl::TStringList*& List, bde::TField* KeyField);
// Finds a row of a string grid in its current column, from StartRow; true
// when found, and then that row is the grid's current row.
bool LocateString(QTableWidget*& Grid, int StartRow, bool PrefixMatch);

}  // extern "C"

namespace roredez {
// The shape of the four pick-list exports, as a caller looks them up.
template <class DS>
using RoredezExport = void (*)(const std::string&, DS*, const std::string*, int, const std::string*, int, bool,
                               rtl::TStringList*&, bde::TField*);
}  // namespace roredez
