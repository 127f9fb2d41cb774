#include "pdv/sale/recording/impostos.h"

#include <algorithm>

#include "platform/rtl/errors.h"
#include "platform/rtl/strings.h"

namespace recording {
namespace {

Currency Moeda(double v) { return Currency::FromDouble(v); }

__int128 DivideArredondando(__int128 n, __int128 d) {
  __int128 q = n / d;
  const __int128 r = n % d;
  if (2 * (r < 0 ? -r : r) >= d) q += n < 0 ? -1 : 1;
  return q;
}

Currency Escalado(__int128 v) {
  if (v > INT64_MAX || v < INT64_MIN) throw rtl::EOverflow("Valor monetário fora do limite");
  return Currency::FromScaled(static_cast<int64_t>(v));
}

bool Sim(const std::string& s) { return s == "S"; }

// valor x 100 / total in one step: the line's percent of a sale as large as
// money holds fits, while the line's value times 100 may not.
Currency Participacao(Currency valor, Currency total) {
  __int128 n = static_cast<__int128>(valor.Scaled()) * 100 * Currency::kScale;
  __int128 d = total.Scaled();
  if (d < 0) {
    n = -n;
    d = -d;
  }
  return Escalado(DivideArredondando(n, d));
}

}  // namespace

Currency ValorLinha(double quantidade, double unitario, double desconto) {
  Currency valor = Moeda(quantidade) * Moeda(unitario);
  if (desconto > 0) valor -= Moeda(desconto);
  return valor;
}

std::vector<Rateio> RateiaDescontoAcrescimo(const std::vector<Currency>& valores, Currency desconto,
                                            Currency acrescimo) {
  std::vector<Rateio> r(valores.size());
  Currency total;
  size_t ultima = valores.size();
  for (size_t i = 0; i < valores.size(); ++i)
    if (valores[i] > Currency()) {
      total += valores[i];
      ultima = i;
    }
  if (ultima == valores.size()) return r;
  constexpr int64_t kCentavo = Currency::kScale / 100;
  // valor x parte / total, cut to the cent.
  auto parte = [&](Currency valor, Currency quanto) {
    const __int128 n = static_cast<__int128>(quanto.Scaled()) * valor.Scaled() / total.Scaled();
    return Escalado(n / kCentavo * kCentavo);
  };
  Currency resto = desconto, restoAcrescimo = acrescimo;
  for (size_t i = 0; i < valores.size(); ++i) {
    if (valores[i] <= Currency() || i == ultima) continue;
    r[i].Desconto = parte(valores[i], desconto);
    r[i].Acrescimo = parte(valores[i], acrescimo);
    resto -= r[i].Desconto;
    restoAcrescimo -= r[i].Acrescimo;
  }
  r[ultima].Acrescimo = restoAcrescimo;
  // The cents left over, from the last line back, each line up to its value.
  for (size_t i = ultima + 1; i-- > 0 && resto > Currency();) {
    if (valores[i] <= Currency()) continue;
    const Currency mais = std::min(resto, valores[i] - r[i].Desconto);
    r[i].Desconto += mais;
    resto -= mais;
  }
  return r;
}

Currency Percentual(Currency base, Currency taxa, int casas) {
  __int128 unidade = 1;
  for (int i = casas < 0 ? 0 : casas; i < 4; ++i) unidade *= 10;
  const __int128 produto = static_cast<__int128>(base.Scaled()) * taxa.Scaled();
  return Escalado(DivideArredondando(produto, static_cast<__int128>(Currency::kScale) * 100 * unidade) * unidade);
}

ImpostosLinha CalculaImpostosLinha(Currency valor, bool servico, const ModeloTributario& m,
                                   const fiscal::TArredondamento& arredondamento) {
  const Currency zero;
  const Currency V = valor;
  Currency B = V;
  Currency BST = V;
  Currency icms, isento, outras, substituicao;

  ImpostosLinha r;
  if (!servico) {
    if (Sim(m.IIC_MTE)) {
      isento = V;
    } else {
      if (m.RED_MTE > 0) B = B - Percentual(B, Moeda(m.RED_MTE));
      if (B < zero) B = zero;
      if (m.ICM_MTE > 0) icms = Percentual(B, Moeda(m.ICM_MTE));
      if (m.IND_MTE > 0) BST = Percentual(V, Moeda(m.IND_MTE));
      if (m.SUB_MTE > 0) substituicao = Percentual(BST, Moeda(m.SUB_MTE)) - icms;
      if (Sim(m.OUT_MTE) && m.RED_MTE > 0) {
        outras = V - B;
        if (outras < zero) outras = zero;
      }
    }
    r.PIP_TMP = m.IPI_MTE;
    r.PIC_TMP = m.ICM_MTE;
    r.RED_TMP = m.RED_MTE;
    r.BIC_TMP = Sim(m.IIC_MTE) ? zero : B;
    r.ICM_TMP = icms;
    r.VIC_TMP = isento.Round(2);
    r.VOC_TMP = outras;
    r.BST_TMP = BST;
    r.VST_TMP = substituicao;
    r.PIS_TMP = m.SUB_MTE;
    r.DIF_TMP = m.DIF_MTE;
    r.AFC_TMP = m.FCP_MTE;
  } else {
    // ISS takes the place the ICMS value has for goods.
    if (m.ISS_MTE > 0) icms = Percentual(V, Moeda(m.ISS_MTE));
    r.PIC_TMP = m.ISS_MTE;
    r.ICM_TMP = icms;
  }
  r.SIT_TMP = m.sit_mte;

  // The reduced base for taxed goods, the line value otherwise.
  const Currency basePisCofins = (!servico && !Sim(m.IIC_MTE)) ? B : V;
  auto contribuicao = [&](const std::string& deduz, double aliquota, Currency& base, double& taxa,
                          Currency& valorImposto) {
    base = basePisCofins;
    if (Sim(deduz)) base -= icms;
    taxa = arredondamento.Arredonda(2, aliquota);
    // Once, on the exact product: a value first kept to four places would be
    // rounded twice.
    valorImposto = Percentual(base, Moeda(taxa), 2);
  };
  r.SPI_TMP = m.SPI_MTE;
  contribuicao(m.dvp_mte, m.PIS_MTE, r.BPIS_TMP, r.PPIS_TMP, r.VPIS_TMP);
  r.SCO_TMP = m.SCO_MTE;
  contribuicao(m.dvc_mte, m.COF_MTE, r.BCOF_TMP, r.PCOF_TMP, r.VCOF_TMP);
  return r;
}

void CalculaImpostosItens(std::vector<LinhaVenda>& linhas, const fiscal::TArredondamento& arredondamento,
                          Currency desconto, Currency acrescimo) {
  // Each line's value is converted from its doubles once, for the total, its share and its taxes.
  std::vector<Currency> valores(linhas.size());
  for (size_t i = 0; i < linhas.size(); ++i) {
    const LinhaVenda& l = linhas[i];
    if (l.STA_TMP != kLinhaCancelada) valores[i] = ValorLinha(l.QTD_TMP, l.VUN_TMP, l.VDE_TMP);
  }
  // The sale's discount and surcharge, shared over the lines, are in their values.
  const std::vector<Rateio> rateio = RateiaDescontoAcrescimo(valores, desconto, acrescimo);
  Currency total;
  for (size_t i = 0; i < linhas.size(); ++i) {
    if (linhas[i].STA_TMP == kLinhaCancelada) continue;
    linhas[i].Desconto = rateio[i].Desconto;
    linhas[i].Acrescimo = rateio[i].Acrescimo;
    valores[i] = valores[i] - rateio[i].Desconto + rateio[i].Acrescimo;
    total += valores[i];
  }
  if (total == Currency()) return;

  for (size_t i = 0; i < linhas.size(); ++i)
    if (linhas[i].STA_TMP != kLinhaCancelada) linhas[i].PRO_TMP = Participacao(valores[i], total);

  for (size_t i = 0; i < linhas.size(); ++i) {
    LinhaVenda& l = linhas[i];
    if (l.STA_TMP == kLinhaCancelada || l.MTE_TMP == 0 || !l.Modelo) continue;
    l.Impostos = CalculaImpostosLinha(valores[i], l.Servico, *l.Modelo, arredondamento);
  }
}

std::string NaturezaItem(const DestinoItem& destino, const std::string& naf_ite, const std::string& cfopVenda) {
  const std::string natureza = rtl::Trim(naf_ite);
  if (!destino.CfopPorItem || natureza.empty() || natureza == ".") return cfopVenda;
  const std::string uf = destino.UfCliente.empty() ? destino.UfEmpresa : destino.UfCliente;
  std::string prefixo;
  if (!destino.PaisCliente.empty() && destino.PaisCliente != "BRASIL")
    prefixo = "7.";
  else if (destino.UfEmpresa == uf)
    prefixo = "5.";
  else
    prefixo = "6.";
  return prefixo + naf_ite;
}

}  // namespace recording
