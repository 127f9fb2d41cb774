#pragma once
// What the table verification library exports to the point-of-sale program.
#include <stdexcept>
#include <string>

#include "platform/paradox/storage/env.h"

// Verifies and repairs the table file `tablePath` (with or without ".db"),
// appending to logFolder + the first two characters of prefix + "IntDb.Log".
// True at once when the file does not exist; true when the table is sound at
// the end of the run; false when it is still not sound (the window and the log
// said why). Raises tabmend::EAbort when stopped (operator, irreparable table,
// unsupported version, Abort answer), any other failure as its own exception.
bool CheckTable(const std::string& tablePath, const std::string& logFolder, const std::string& prefix);

// The library's load-time checks, called once the application object exists
// and before the first CheckTable: the library's session (private folder
// <program folder>/Temp/tabmend) and the engine and utility versions (section
// EQUALS of the program's own INI file). False: the library showed its message
// and the program must end.
bool TabmendInicializa();

namespace tabmend {

// The run time's abort: a stop that is no error of its own.
class EAbort : public std::runtime_error {
 public:
  EAbort() : std::runtime_error("Operation aborted") {}
};

// The same checks with the host's INI file and the private folder given; the library's tables
// are then reached through env.
bool StartLibrary(const std::string& hostIni, const std::string& privateFolder,
                  paradox::Env& env = *paradox::Env::Default());
const std::string& PrivateFolder();
int ExitStatus();

}  // namespace tabmend
