#pragma once
// The Yanco command program's work: one command of Y8000.CMD answered into
// Y8000.STS, both in the current folder.
#include <string>

namespace ecfmaker {

// Runs the command in `cmd_text` (the contents of Y8000.CMD) and returns the
// contents of Y8000.STS; false when the printer gives no answer (no file).
bool YancoCommand(const std::string& cmd_text, int port, std::string* sts_text);

}  // namespace ecfmaker
