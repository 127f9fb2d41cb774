#pragma once
// The two routines of Pdox the structure check calls, reached through one
// table of pointers (Ganchos.Pdox) so tests can stand in for the library.
#include <string>

namespace core {

// Bound to the Pdox library linked with the program (Ganchos.Pdox); a test
// stands in for it there.
struct TPdox {
  bool (*CriaTabela)(const char* estrutura, const char* pasta, const char* raiz, const char* tabela, bool gemea);
  bool (*ReestruturaTabela)(const char* estrutura, const char* pasta, const char* raiz, const char* tabela, bool gemea);
};

}  // namespace core
