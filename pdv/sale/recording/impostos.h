#pragma once
// Taxes of the lines of a sale, computed before the lines are copied into the
// item table: each line's share of the sale, ICMS (base, reduction, exempt
// and other values), ICMS substitution, ISS for services, PIS and COFINS.
// Plain data in, plain data out; the caller reads and writes the tables.
#include <optional>
#include <string>
#include <vector>

#include "pdv/sale/recording/Arredondamento.h"
#include "platform/rtl/currency.h"

namespace recording {

using rtl::Currency;

// The tax model's row for the destination state (TbMted). Rates in percent.
struct ModeloTributario {
  double IND_MTE = 0;  // substitution index: percent of the line value that is the ST base
  std::string sit_mte;
  std::string IIC_MTE;  // "S": ICMS exempt
  std::string OUT_MTE;  // "S": value outside the reduced base is "other"
  std::string dvp_mte;  // "S": ICMS/ISS deducted from the PIS base
  std::string dvc_mte;  // "S": ICMS/ISS deducted from the COFINS base
  double RED_MTE = 0;
  double ICM_MTE = 0;
  double SUB_MTE = 0;
  double ISS_MTE = 0;
  double IPI_MTE = 0;
  double DIF_MTE = 0;
  double FCP_MTE = 0;
  std::string SPI_MTE;
  std::string SCO_MTE;
  double PIS_MTE = 0;
  double COF_MTE = 0;
};

// What one line of the temporary sale table receives.
struct ImpostosLinha {
  std::string SIT_TMP;
  double PIP_TMP = 0;
  double PIC_TMP = 0;
  double RED_TMP = 0;
  Currency BIP_TMP, IPI_TMP, VII_TMP, VOI_TMP;
  Currency BIC_TMP, ICM_TMP, VIC_TMP, VOC_TMP;
  Currency BST_TMP, VST_TMP;
  double PIS_TMP = 0;  // substitution rate
  double DIF_TMP = 0;
  double AFC_TMP = 0;
  std::string SPI_TMP;
  Currency BPIS_TMP;
  double PPIS_TMP = 0;
  Currency VPIS_TMP;
  std::string SCO_TMP;
  Currency BCOF_TMP;
  double PCOF_TMP = 0;
  Currency VCOF_TMP;
};

// One line of the temporary sale table as the computation sees it.
struct LinhaVenda {
  int STA_TMP = 0;  // 6: cancelled line, left alone
  double QTD_TMP = 0;
  double VUN_TMP = 0;
  double VDE_TMP = 0;
  int MTE_TMP = 0;
  bool Servico = false;  // tip_ite "3"
  // The tax model row for the state, when the model has one.
  std::optional<ModeloTributario> Modelo;
  // Results: unset leaves the line's fields as they were.
  std::optional<Currency> PRO_TMP;
  std::optional<ImpostosLinha> Impostos;
  // The line's part of the sale's discount and surcharge.
  Currency Desconto, Acrescimo;
};

inline constexpr int kLinhaCancelada = 6;

// What a line charges: quantity x unit price rounded to the cent (the line
// total of the coupon and of the sale's total), less the discount when there
// is one. A weighed line is taxed on it, not on the unrounded product.
Currency ValorLinha(double quantidade, double unitario, double desconto);

// A sale's discount and surcharge shared over its lines in proportion to
// their values (`valores`; a line of nothing, or cancelled, given as 0 takes
// none): each share within a cent of its exact proportion (cut to the cent,
// the cents left over one each to the largest remainders). A discount takes
// no line below nothing; one above the goods is first netted against the
// surcharge (CompensaDesconto), so the shares add up to what the sale charges.
struct Rateio {
  Currency Desconto, Acrescimo;
};
std::vector<Rateio> RateiaDescontoAcrescimo(const std::vector<Currency>& valores, Currency desconto,
                                            Currency acrescimo);

// A discount above the goods (`bens`), allowed because a surcharge offsets
// it, takes its excess from the surcharge: the goods are given whole and the
// surcharge is what is left of it. Otherwise both as given.
struct DescontoAcrescimo {
  Currency Desconto, Acrescimo;
};
DescontoAcrescimo CompensaDesconto(Currency bens, Currency desconto, Currency acrescimo);

// base x rate / 100, rounded once to `casas` decimals (0-4).
Currency Percentual(Currency base, Currency taxa, int casas = 4);

// The taxes of one line of value `valor`.
ImpostosLinha CalculaImpostosLinha(Currency valor, bool servico, const ModeloTributario& m,
                                   const TArredondamento& arredondamento);

// Shares and taxes of every line that is not cancelled, on its value less its
// part of the sale's `desconto` plus its part of `acrescimo`. A sale whose
// lines add up to 0 gets neither. A tax value money cannot hold (a base above
// 100 % of a line near the limit) throws rtl::EOverflow.
void CalculaImpostosItens(std::vector<LinhaVenda>& linhas, const TArredondamento& arredondamento,
                          Currency desconto = Currency(), Currency acrescimo = Currency());

// CFOP of an item row. With the per-item switch off, or an item without its
// own nature, the sale's CFOP; else "7." for a client abroad, "5." inside the
// company's state, "6." across states, followed by the item's nature.
struct DestinoItem {
  bool CfopPorItem = false;  // character 45 of cfg_emp is "S"
  std::string PaisCliente;   // pai_cli ("" when the client is not found)
  std::string UfCliente;     // uf_cli
  std::string UfEmpresa;     // uf_emp
};
std::string NaturezaItem(const DestinoItem& destino, const std::string& naf_ite, const std::string& cfopVenda);

}  // namespace recording
