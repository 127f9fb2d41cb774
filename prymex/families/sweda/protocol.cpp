/*
 * Builds Sweda frames as ESC, '.', body and '}', sends them through the resolved EnviaComando and
 * reads the length-prefixed reply. comandoSweda logs frame and reply to sweda.log and maps the
 * reply to 0, 1 or 2 with a matching last-reply text; EnviaSwedaDireto skips both.
 */
#include "prymex/core.h"
#include "prymex/families/sweda/sweda.h"

namespace prymex {

namespace sweda {
Makers& Fn() {
  static Makers m;
  return m;
}

Estado& Est() {
  static Estado e;
  return e;
}
}  // namespace sweda

namespace {
std::string SwedaReply(const std::string& frame) {
  unsigned char reply[256] = {};
  if (!CallV(sweda::Fn().EnviaComando, frame.c_str(), reply)) return {};
  // The first byte counts the reply bytes after it; at most 255, so the copy stays inside the
  // 256-byte buffer.
  return std::string(reinterpret_cast<const char*>(reply + 1), reply[0]);
}
}  // namespace

std::string EnviaSwedaDireto(const std::string& body) {
  std::string frame(1, ESC);
  frame += "." + body + "}";
  return SwedaReply(frame);
}

int comandoSweda(const std::string& codigo, const std::string& parametros) {
  if (!sweda::Fn().EnviaComando) return kFunctionMissing;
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

}  // namespace prymex
