// How the library reaches each maker: the frames and the four exchange routines.
#include <vector>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <mutex>
#include <thread>

#include "prymex/core.h"
#include "prymex/prymex_host.h"

namespace prymex {

std::optional<int> Ncr(const std::string& command, std::string* reply) {
  char buf[kBuf] = {};
  auto r = Call(St().fn.IF_SendCmd, command.c_str(), buf, kBuf);
  if (reply) *reply = std::string(buf, strnlen(buf, kBuf));
  return r;
}

std::string BemaFrame(const std::string& code, const std::vector<std::string>& fields) {
  std::string f(1, ESC);
  f += "|" + code;
  for (const auto& x : fields) f += "|" + x;
  f += "|";
  f += ESC;
  return f;
}

std::optional<int> Bema(const std::string& code, const std::vector<std::string>& fields) {
  return Call(St().fn.FormataTX, BemaFrame(code, fields).c_str());
}

namespace {
std::string SwedaReply(const std::string& frame) {
  unsigned char reply[256] = {};
  if (!CallV(St().fn.EnviaComando, frame.c_str(), reply)) return {};
  return std::string(reinterpret_cast<const char*>(reply + 1), reply[0]);
}
}  // namespace

std::string EnviaSwedaDireto(const std::string& body) {
  std::string frame(1, ESC);
  frame += "." + body + "}";
  return SwedaReply(frame);
}

int comandoSweda(const std::string& codigo, const std::string& parametros) {
  if (!St().fn.EnviaComando) return kFunctionMissing;
  std::string frame(1, ESC);
  frame += "." + codigo + parametros + "}";
  AppendLine("sweda.log", frame);
  const std::string reply = SwedaReply(frame);
  AppendLine("sweda.log", reply);
  if (reply.size() >= 2 && reply[1] == '+') {
    St().lastReply = "Sem erro";
    return 0;
  }
  if (reply.size() >= 3 && reply[2] == 'P') {
    St().lastReply = Cp("Erro na impressora. Verifique status");
    return 1;
  }
  St().lastReply = reply.size() > 7 ? reply.substr(6, reply.size() - 7) : std::string();
  return 2;
}

int comandoCorisco(const std::string& codigo, const std::string& parametros) {
  auto& fn = St().fn;
  if (!fn.eLimpafEtx || !fn.eEnviaString || !fn.efQtdRxBuf || !fn.eRecebeString) return kFunctionMissing;
  fn.eLimpafEtx();
  // The maker takes the platform's counted string: reference count, length,
  // characters, zero.
  const std::string text = std::string(1, ESC) + codigo + parametros;
  std::vector<char> block(8 + text.size() + 1, 0);
  const int32_t refs = -1, len = static_cast<int32_t>(text.size());
  memcpy(block.data(), &refs, 4);
  memcpy(block.data() + 4, &len, 4);
  memcpy(block.data() + 8, text.data(), text.size());
  const char* chars = block.data() + 8;
  const int result = fn.eEnviaString(&chars);
  // Polled a bounded number of times; while nothing has arrived each poll
  // pauses a millisecond, so a silent printer costs about a second, not a spin.
  for (int i = 0; i < 1001; ++i) {
    const int waiting = fn.efQtdRxBuf();
    if (waiting >= 2) break;
    if (waiting == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  char buf[512] = {};
  short count = 0;
  fn.eRecebeString(buf, &count);
  const size_t n = static_cast<size_t>(std::clamp<int>(count, 0, 255));
  St().lastReply = std::string(buf, n);
  return result;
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
  int result = static_cast<int>(numeroDe(lines[0]));
  if (codigo != "2EC" && codigo != "2EI") {
    data = lines[1];
    if (result == 0) result = ehNumero(data) ? static_cast<int>(numeroDe(data)) : 0;
  } else {
    data = lines.back();  // the number asked for, not an error code
  }
  return result;
}

int comandoYanco(const std::string& codigo, const std::string& parametros) {
  // The command and status files are shared: one command at a time.
  static std::mutex running;
  const std::lock_guard<std::mutex> lock(running);
  auto& s = St();
  s.yancoData.clear();
  // A reply left by an earlier command must never be read as this one's.
  unlink(WorkPath("Y8000.STS").c_str());
  WriteFile("Y8000.CMD", Pic(static_cast<uint16_t>(s.yancoSeq), 4) + "\r\n" + codigo.substr(0, 2) + "\r\n" +
                             parametros + "\r\n");
  s.yancoSeq = static_cast<int16_t>(s.yancoSeq + 1);
  if (!RunCommandProgram(YancoProgram(), std::to_string(s.port), YancoLimit(codigo))) {
    unlink(WorkPath("Y8000.STS").c_str());
    return 3;
  }
  std::ifstream in(WorkPath("Y8000.STS"), std::ios::binary);
  if (!in) return 3;
  int result = ParseYancoReply(std::string(std::istreambuf_iterator<char>(in), {}), codigo, s.yancoData);
  if (s.yancoData.size() > 255) s.yancoData.resize(255);
  if (result == 53) result = 54;
  return result;
}

std::string ZParams(const std::vector<std::string>& fields) {
  std::string p = "\\";
  for (const auto& f : fields) p += f + "\\";
  return p;
}

RespostaZanthus comandoZanthus(int funcao, const std::string& parametros, int valor) {
  RespostaZanthus r;
  char reply[1024] = {}, error[1024] = {}, extra[1024] = {};
  auto res = Call(St().fn.ZAPIF, funcao, parametros.c_str(), reply, valor, error, extra);
  if (!res) return r;
  r.result = *res;
  r.text = std::string(reply, strnlen(reply, 255));
  const std::string e(error, strnlen(error, sizeof error));
  if (!e.empty()) {
    long long n = 0;
    SetError(ToInt(Copy(e, 2, 5), n) ? static_cast<int>(n) : -1);
  } else {
    SetError(-r.result);
  }
  return r;
}

}  // namespace prymex
