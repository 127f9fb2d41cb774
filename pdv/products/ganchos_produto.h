#pragma once
// Where the product form takes its tables from: the data modules, unless a
// test points it at its own fixtures. One object, like the other layers' hooks
// (TGuardaGanchosProduto, RestauraGanchosProduto).
#include "pdv/core/ganchos.h"

namespace produtos {

struct TabelasProduto;

struct TGanchosProduto {
  // The set the next form takes; null: the data modules'.
  const TabelasProduto* Tabelas = nullptr;
};

extern TGanchosProduto GanchosProduto;

// Every hook back to what the program starts with.
void RestauraGanchosProduto();

using TGuardaGanchosProduto = core::TGuarda<TGanchosProduto, GanchosProduto>;

}  // namespace produtos
