#pragma once
// What the units of the product form share and nobody else needs.
#include <string>

#include "pdv/products/UniIte.h"
#include "platform/bde/table.h"
#include "platform/rtl/currency.h"

namespace produtos {

struct TForIte::Valores {
  bde::TTable consulta;  // a second cursor on the product file
  // The numbers of the record controls, read once per save.
  rtl::Currency pesoLiq, pesoBru, custo, desc, com, estMin, estMax, vlc, uvc;
  rtl::Currency preco[5];
};

// The value of a CFOP field: characters 3 to 7 without blanks around, and a
// trailing "." removed ("X.102. " is "102", "X.102.1" is "102.1").
std::string ValorCfop(const std::string& texto);

}  // namespace produtos
