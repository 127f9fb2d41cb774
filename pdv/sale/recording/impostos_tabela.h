#pragma once
// The per-line tax computation over the terminal's temporary sale table:
// reads its lines, computes, writes each line's share and taxes back.
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "pdv/sale/recording/impostos.h"

namespace bde {
class TDataSet;
class TTable;
}  // namespace bde

namespace recording {

// The tax model row the table is positioned on (TbMteD).
ModeloTributario LeModeloTributario(bde::TDataSet& tbMted);

// The row of a model for the sale's state, when it has one.
using LocalizaModelo = std::function<std::optional<ModeloTributario>(int modelo)>;
// True when the item is a service (tip_ite "3").
using ItemEhServico = std::function<bool(const std::string& item)>;

// CalculaImpostosItens over TbTmpPdv, with the sale's discount and surcharge.
// A line that cannot be put in edit keeps its fields (the edit routine
// reports it) and the walk goes on. Gives each line's part of the discount
// and surcharge by its SEQ_TMP (the table has no field for them).
std::map<int64_t, Rateio> CalculaImpostosItens(bde::TTable& tbTmpPdv, const ItemEhServico& servico,
                                               const LocalizaModelo& modelo, const TArredondamento& arredondamento,
                                               Currency desconto = Currency(), Currency acrescimo = Currency());

}  // namespace recording
