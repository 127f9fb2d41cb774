// The C exports of libpdox.so: no exception crosses them.
#include "interfaces/pdox.h"

#include <exception>

#include "platform/outside/pdox/restructure.h"

namespace {

// Runs one request and reports success as a bool. Any exception from Aplica becomes a log line
// naming the action, structure and folder. The log is written on success too, so notes about
// converted values reach it.
bool Executa(const char* acao, const char* estrutura, const char* pasta, const char* raiz, const char* tabela,
             bool gemea) {
  pdox::Pedido p;
  // A null argument becomes an empty string, so the messages built below never take a null
  // pointer.
  p.estrutura = estrutura ? estrutura : "";
  p.pasta = pasta ? pasta : "";
  p.raiz = raiz ? raiz : "";
  p.tabela = tabela ? tabela : "";
  p.gemea = gemea;
  pdox::Ocorrencias oc;
  bool ok = false;
  try {
    pdox::Aplica(p, oc);
    ok = true;
  } catch (const std::exception& e) {
    oc.linhas.push_back(std::string(acao) + " de " + p.estrutura + " em " + p.pasta + " falhou: " + e.what());
  } catch (...) {
    oc.linhas.push_back(std::string(acao) + " de " + p.estrutura + " em " + p.pasta + " falhou");
  }
  // A failure to write the log is swallowed so that no exception leaves the C export; the result
  // reflects only Aplica.
  try {
    pdox::RegistraLog(p.raiz, oc.linhas);
  } catch (...) {
  }
  return ok;
}

}  // namespace

extern "C" bool CriaTabela(const char* estrutura, const char* pasta, const char* raiz, const char* tabela, bool gemea) {
  return Executa("Criação", estrutura, pasta, raiz, tabela, gemea);
}

extern "C" bool ReestruturaTabela(const char* estrutura, const char* pasta, const char* raiz, const char* tabela,
                                  bool gemea) {
  return Executa("Reestruturação", estrutura, pasta, raiz, tabela, gemea);
}
