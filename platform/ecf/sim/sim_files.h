#pragma once
// Where the simulator and the stand-ins keep their files, and the call
// journal. The fiscal work folder is, in order: the VOZ_ECF_DIR environment
// variable; the "dir=" line of "vozecf.ini" in the program folder (beside
// this library); the process's current folder. Exchange files keep their
// names (mp20fi.ret, status.ret, cif.ini, memory.fis, Y8000.CMD/.STS).
#include <string>
#include <vector>

namespace ecfsim {

std::string WorkFolder();
// True for a plain file name: no separator, not "." or "..".
bool PlainName(const std::string& name);
// A plain file name inside the work folder (throws for any other name).
std::string InWork(const std::string& name);
// "<printer><suffix>" in the work folder: ".state", ".journal", ".roll".
std::string PrinterFile(const std::string& printer, const char* suffix);

bool ReadFile(const std::string& path, std::string* out);
void WriteFileAtomic(const std::string& path, const std::string& data);
void WriteFile(const std::string& path, const std::string& data);
void AppendFile(const std::string& path, const std::string& data);
void RemoveFile(const std::string& path);

struct JournalEntry {
  std::string function;
  std::vector<std::string> args;  // raw bytes as passed
  std::string result;
};

// Appends one call to the printer's journal (a text file: one line per call,
// tab-separated, control bytes and '%' written as %HH).
void Journal(const std::string& printer, const std::string& function, const std::vector<std::string>& args,
             const std::string& result);
std::vector<JournalEntry> ReadJournal(const std::string& printer);

}  // namespace ecfsim
