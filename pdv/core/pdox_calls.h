#pragma once
// The two routines of Pdox the structure check calls, reached through one
// table of pointers so tests can stand in for the library.
#include <string>

namespace core {

struct TPdox {
  bool (*CriaTabela)(const char* estrutura, const char* pasta, const char* raiz, const char* tabela, bool gemea);
  bool (*ReestruturaTabela)(const char* estrutura, const char* pasta, const char* raiz, const char* tabela, bool gemea);
};
// Bound to libpdox.so when it is built with the program; otherwise both
// answer false.
extern TPdox Pdox;

}  // namespace core
