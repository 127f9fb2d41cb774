#pragma once
// VOZ's one door to the selection library: loads libroredez.so from the
// program folder on first use, keeps it for the rest of the process, and
// calls the export that suits the dataset's class. The caller creates the
// list, reads its first entry, and takes an empty list as a cancelled pick.
#include <string>
#include <vector>

namespace bde {
class TDataSet;
class TField;
}  // namespace bde

namespace rtl {
class TStringList;
}

void ChamaRoredez(const std::string& Caption, bde::TDataSet* DataSet, std::vector<std::string> FieldNames,
                  std::vector<std::string> Titles, bool VariasLinhas, rtl::TStringList*& List, bde::TField* KeyField);

namespace roredez::binding {

// Where the library is looked for: the program's own folder unless set.
void SetLibraryFolder(std::string folder);
std::string LibraryPath();
// Times the library was loaded in this process (1 after the first pick).
int LoadCount();
// Forgets the loaded library (it stays mapped), so a test can load another.
void ForgetLibraryForTests();

}  // namespace roredez::binding
