// Test stand-in of libroredez.so: each export puts its own name in the list.
#include "platform/rtl/stringlist.h"
#include "roredez/roredez.h"

// A null list is left alone; otherwise the export adds its own name, then "fh/th" with the first
// field name when fh is 0 or more, e.g. "1/1:COD_VEN".
#define FAKE(name, DS)                                                                                 \
  void name(const std::string&, DS*, const std::string* f, int fh, const std::string*, int th, bool,   \
            rtl::TStringList*& list, bde::TField*) {                                                   \
    if (!list) return;                                                                                 \
    list->Add(#name);                                                                                  \
    list->Add(std::to_string(fh) + "/" + std::to_string(th) + (fh >= 0 ? ":" + f[0] : std::string())); \
  }

extern "C" {
// Defined inside extern "C" so the symbols carry the plain export names that the binding looks up.
FAKE(Roredez_ClientDataSet, bde::TClientDataSet)
FAKE(Roredez_Table, bde::TTable)
FAKE(Roredez_Query, bde::TQuery)
FAKE(Roredez_DataSet, bde::TDataSet)
}
