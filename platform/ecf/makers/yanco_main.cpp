// Y8000WIN <port>: answers the command of Y8000.CMD (current folder) in
// Y8000.STS. No answer from the printer leaves no status file.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "platform/ecf/makers/yanco.h"
#include "platform/ecf/sim/sim_files.h"

int main(int argc, char** argv) {
  try {
    if (argc != 2) {
      std::fprintf(stderr, "uso: Y8000WIN <porta>\n");
      return 2;
    }
    std::string cmd;
    ecfsim::RemoveFile("Y8000.STS");
    if (!ecfsim::ReadFile("Y8000.CMD", &cmd)) {
      std::fprintf(stderr, "Y8000.CMD ausente\n");
      return 1;
    }
    std::string sts;
    if (ecfmaker::YancoCommand(cmd, std::atoi(argv[1]), &sts)) ecfsim::WriteFileAtomic("Y8000.STS", sts);
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "Y8000WIN: %s\n", e.what());
    return 1;
  }
}
