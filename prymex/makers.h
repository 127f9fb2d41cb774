#pragma once
// The maker libraries' entry points, resolved by name from the library the
// selected model names. Types come from the makers' declarations so both sides
// agree on every signature.
#include "platform/ecf/include/ecf_makers.h"

namespace prymex {

// Address of a name in an open library; null without a library or without the name.
void* Simbolo(void* library, const char* name);

// A family lists the maker functions it calls, X(member, symbol) one a line,
// and declares them in its folder with PRYMEX_MAKERS(list): its struct Makers
// holds a pointer a function, null until Resolve finds it in the model's
// library (a null library clears them), and Fn() is where the family keeps
// them, defined in its folder. Only the functions some operation calls are
// listed; names resolved but never called have no use here.
#define PRYMEX_MAKER_MEMBER(name, sym) decltype(&::name) name = nullptr;
#define PRYMEX_MAKER_RESOLVE(name, sym) name = reinterpret_cast<decltype(name)>(::prymex::Simbolo(library, sym));
#define PRYMEX_MAKERS(LIST)                                    \
  struct Makers {                                              \
    LIST(PRYMEX_MAKER_MEMBER)                                  \
    void Resolve(void* library) { LIST(PRYMEX_MAKER_RESOLVE) } \
  };                                                           \
  Makers& Fn();

}  // namespace prymex
