#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

#include "prymex/core.h"
#include "prymex/families/yanco/yanco.h"
#include "prymex/prymex_host.h"

namespace prymex {

namespace yanco {
Estado& Est() {
  static Estado e;
  return e;
}
}  // namespace yanco

std::chrono::milliseconds YancoLimit(const std::string& codigo) {
  // Z, X and the printed memory reading may run for minutes.
  const std::string c = codigo.substr(0, 2);
  return CommandLimit(c == "22" || c == "24" || c == "28");
}

namespace {
// Runs the command program by absolute path with an argument list, in the
// work folder, waiting at most `limit`; past it the program is killed.
// Returns false when it could not be started or did not end in time.
bool RunCommandProgram(const std::string& program, const std::string& arg, std::chrono::milliseconds limit) {
  const std::string folder = WorkFolder();
  std::vector<char*> argv{const_cast<char*>(program.c_str()), const_cast<char*>(arg.c_str()), nullptr};
  const pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    if (!folder.empty() && chdir(folder.c_str()) != 0) _exit(127);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  const auto deadline = std::chrono::steady_clock::now() + limit;
  int status = 0;
  for (;;) {
    const pid_t w = waitpid(pid, &status, WNOHANG);
    if (w == pid) break;
    if (w < 0) return false;
    if (std::chrono::steady_clock::now() >= deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return WIFEXITED(status) && WEXITSTATUS(status) != 127;
}

std::string YancoProgram() {
  const std::string folder = ProgramFolder();
  for (const char* name : {"Y8000WIN", "y8000win"}) {
    const std::string p = folder + "/" + name;
    if (access(p.c_str(), X_OK) == 0) return p;
  }
  return folder + "/Y8000WIN";
}
}  // namespace

int ParseYancoReply(const std::string& text, const std::string& codigo, std::string& data) {
  // A whole answer is a numeric status line and at least one data line, each ended by a line
  // break: anything less (empty, garbled, cut off by a dropped link) is no answer, never success.
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1) {
    std::string l = text.substr(start, nl - start);
    if (!l.empty() && l.back() == '\r') l.pop_back();
    lines.push_back(std::move(l));
  }
  data.clear();
  if (start != text.size() || lines.size() < 2 || !ehNumero(lines[0])) return 3;
  // The code is 16-bit: a status past it is garbled, and cut down to 16 bits it could read as 0.
  const double status = numeroDe(lines[0]);
  if (status < INT16_MIN || status > INT16_MAX) return 3;
  // A status with decimals is no code of the program: taken as its whole part, "0,5" would read as success.
  if (status != std::trunc(status)) return kUnreadableReply;
  int result = static_cast<int>(status);
  if (codigo != "2EC" && codigo != "2EI") {
    data = lines[1];
    // A code is a whole 16-bit number; any other number is data (0 when it is not a number).
    const double n = numeroDe(data);
    if (result == 0 && n >= INT16_MIN && n <= INT16_MAX && n == std::trunc(n)) result = static_cast<int>(n);
  } else {
    data = lines.back();  // the number asked for, not an error code
  }
  return result;
}

int comandoYanco(const std::string& codigo, const std::string& parametros) {
  // The command and status files are shared: one command at a time.
  static std::mutex running;
  const std::lock_guard<std::mutex> lock(running);
  auto& y = yanco::Est();
  y.dados.clear();
  // A reply left by an earlier command must never be read as this one's.
  unlink(WorkPath("Y8000.STS").c_str());
  WriteFile("Y8000.CMD",
            Pic(static_cast<uint16_t>(y.sequencia), 4) + "\r\n" + codigo.substr(0, 2) + "\r\n" + parametros + "\r\n");
  y.sequencia = static_cast<int16_t>(y.sequencia + 1);
  if (!RunCommandProgram(YancoProgram(), std::to_string(St().port), YancoLimit(codigo))) {
    unlink(WorkPath("Y8000.STS").c_str());
    return 3;
  }
  std::ifstream in(WorkPath("Y8000.STS"), std::ios::binary);
  if (!in) return 3;
  int result = ParseYancoReply(std::string(std::istreambuf_iterator<char>(in), {}), codigo, y.dados);
  if (y.dados.size() > 255) y.dados.resize(255);
  if (result == 53) result = 54;
  return result;
}

}  // namespace prymex
