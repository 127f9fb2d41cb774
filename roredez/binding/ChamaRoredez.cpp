#include "roredez/binding/ChamaRoredez.h"

#include <dlfcn.h>

#include <filesystem>

#include "platform/bde/client_dataset.h"
#include "platform/bde/query.h"
#include "platform/bde/table.h"
#include "platform/rtl/version.h"
#include "platform/vcl/dialogs.h"
#include "roredez/roredez.h"

namespace roredez::binding {
namespace {

void* g_library = nullptr;  // never freed: the pick lists live as long as the program
int g_loads = 0;
std::string g_folder;

// The folder the program was started from (a station folder of links keeps its own).
std::string ProgramFolder() { return std::filesystem::path(rtl::ProgramFile()).parent_path().string(); }

template <class DS>
void Call(const char* name, const std::string& caption, DS* ds, const std::vector<std::string>& names,
          const std::vector<std::string>& titles, bool variasLinhas, rtl::TStringList*& list, bde::TField* key) {
  // Looked up at each call; a missing export does nothing.
  auto fn = reinterpret_cast<RoredezExport<DS>>(dlsym(g_library, name));
  if (!fn) return;
  fn(caption, ds, names.data(), static_cast<int>(names.size()) - 1, titles.data(), static_cast<int>(titles.size()) - 1,
     variasLinhas, list, key);
}

}  // namespace

void SetLibraryFolder(std::string folder) { g_folder = std::move(folder); }

std::string LibraryPath() {
  return (std::filesystem::path(g_folder.empty() ? ProgramFolder() : g_folder) / "libroredez.so").string();
}

int LoadCount() { return g_loads; }

void ForgetLibraryForTests() { g_library = nullptr; }

}  // namespace roredez::binding

void ChamaRoredez(const std::string& Caption, bde::TDataSet* DataSet, std::vector<std::string> FieldNames,
                  std::vector<std::string> Titles, bool VariasLinhas, rtl::TStringList*& List, bde::TField* KeyField) {
  using namespace roredez::binding;
  if (!g_library) {
    // By absolute path only: never a library found through the search path.
    g_library = dlopen(LibraryPath().c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!g_library) {
      vcl::ShowMessage("Erro na carga da biblioteca de seleção!");
      return;
    }
    ++g_loads;
  }
  if (auto* table = dynamic_cast<bde::TTable*>(DataSet))
    Call("Roredez_Table", Caption, table, FieldNames, Titles, VariasLinhas, List, KeyField);
  else if (auto* cds = dynamic_cast<bde::TClientDataSet*>(DataSet))
    Call("Roredez_ClientDataSet", Caption, cds, FieldNames, Titles, VariasLinhas, List, KeyField);
  else if (auto* query = dynamic_cast<bde::TQuery*>(DataSet))
    Call("Roredez_Query", Caption, query, FieldNames, Titles, VariasLinhas, List, KeyField);
  else
    Call("Roredez_DataSet", Caption, DataSet, FieldNames, Titles, VariasLinhas, List, KeyField);
}
