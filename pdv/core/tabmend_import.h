#pragma once
// What VOZ imports from the table verification library (libtabmend.so).
#include <string>

// Verifies and repairs the table file `tablePath` (with or without ".db"),
// appending to logFolder + the first two characters of prefix + "IntDb.Log".
// True at once when the file does not exist. Raises when stopped by the
// operator or on any failure.
bool CheckTable(const std::string& tablePath, const std::string& logFolder, const std::string& prefix);

// The library's load-time checks, called once the application object exists
// and before the first CheckTable. False: the library showed its message and
// the program must end.
bool TabmendInicializa();
