#include "pdv/sale/recording/impostos.h"

#include <algorithm>

#include "pdv/sale/recording/razao_venda.h"
#include "platform/rtl/errors.h"
#include "platform/rtl/strings.h"

namespace recording {
namespace {

constexpr int64_t kCentavo = Currency::kScale / 100;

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
  // Quantity x price rounded once to the cent from the exact product, as the
  // line's total is counted at its entry.
  const __int128 produto = static_cast<__int128>(Moeda(quantidade).Scaled()) * Moeda(unitario).Scaled();
  Currency valor = Escalado(DivideArredondando(produto, static_cast<__int128>(Currency::kScale) * kCentavo) * kCentavo);
  if (desconto > 0) valor -= Moeda(desconto);
  return valor;
}

namespace {

// `quanto` over `valores` in proportion (a value of nothing takes none): each
// share the exact proportion cut to the cent, then the cents left over one
// each to the largest remainders (the earlier line on a tie), so every share
// is within a cent of its proportion. A share never passes `teto` (when
// given): its cent goes to the next remainder.
std::vector<Currency> Proporcional(const std::vector<Currency>& valores, Currency total, Currency quanto,
                                   const std::vector<Currency>* teto) {
  std::vector<Currency> partes(valores.size());
  if (quanto <= Currency() || total <= Currency()) return partes;
  std::vector<std::pair<__int128, size_t>> restos;
  Currency dado;
  for (size_t i = 0; i < valores.size(); ++i) {
    if (valores[i] <= Currency()) continue;
    const __int128 exato = static_cast<__int128>(quanto.Scaled()) * valores[i].Scaled();
    const __int128 unidade = static_cast<__int128>(total.Scaled()) * kCentavo;
    partes[i] = Escalado(exato / unidade * kCentavo);
    if (teto && partes[i] > (*teto)[i]) partes[i] = (*teto)[i];
    dado += partes[i];
    restos.emplace_back(exato % unidade, i);
  }
  std::stable_sort(restos.begin(), restos.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  const Currency centavo = Currency::FromScaled(kCentavo);
  for (bool deu = true; dado < quanto && deu;) {
    deu = false;
    for (const auto& [resto, i] : restos) {
      if (dado >= quanto) break;
      const Currency mais = std::min(centavo, quanto - dado);
      if (teto && partes[i] + mais > (*teto)[i]) continue;
      partes[i] += mais;
      dado += mais;
      deu = true;
    }
  }
  return partes;
}

}  // namespace

DescontoAcrescimo CompensaDesconto(Currency bens, Currency desconto, Currency acrescimo) {
  if (bens < Currency()) bens = Currency();
  if (desconto <= bens) return {desconto, acrescimo};
  // Beyond the goods the discount is taken from the surcharge it was allowed against.
  const Currency excesso = std::min(desconto - bens, acrescimo);
  return {desconto - excesso, acrescimo - excesso};
}

std::vector<Rateio> RateiaDescontoAcrescimo(const std::vector<Currency>& valores, Currency desconto,
                                            Currency acrescimo) {
  std::vector<Rateio> r(valores.size());
  Currency total;
  for (const Currency& v : valores)
    if (v > Currency()) total += v;
  if (total == Currency()) return r;
  const DescontoAcrescimo liquido = CompensaDesconto(total, desconto, acrescimo);
  std::vector<Currency> teto(valores.size());
  for (size_t i = 0; i < valores.size(); ++i) teto[i] = std::max(valores[i], Currency());
  const std::vector<Currency> d = Proporcional(valores, total, std::min(liquido.Desconto, total), &teto);
  const std::vector<Currency> a = Proporcional(valores, total, liquido.Acrescimo, nullptr);
  for (size_t i = 0; i < valores.size(); ++i) r[i] = {d[i], a[i]};
  return r;
}

Currency Percentual(Currency base, Currency taxa, int casas) {
  __int128 unidade = 1;
  for (int i = casas < 0 ? 0 : casas; i < 4; ++i) unidade *= 10;
  const __int128 produto = static_cast<__int128>(base.Scaled()) * taxa.Scaled();
  return Escalado(DivideArredondando(produto, static_cast<__int128>(Currency::kScale) * 100 * unidade) * unidade);
}

ImpostosLinha CalculaImpostosLinha(Currency valor, bool servico, const ModeloTributario& m,
                                   const TArredondamento& arredondamento) {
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
    r.VIC_TMP = TArredondamento::Arredonda(2, isento);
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

void CalculaImpostosItens(std::vector<LinhaVenda>& linhas, const TArredondamento& arredondamento, Currency desconto,
                          Currency acrescimo) {
  // Each line's value is converted from its doubles once, for the ledger
  // that shares the sale's discount and surcharge; the taxes take what each
  // line then charges.
  std::vector<LinhaRazao> doLivro(linhas.size());
  for (size_t i = 0; i < linhas.size(); ++i) {
    const LinhaVenda& l = linhas[i];
    doLivro[i].Cancelada = l.STA_TMP == kLinhaCancelada;
    if (!doLivro[i].Cancelada) doLivro[i].Valor = ValorLinha(l.QTD_TMP, l.VUN_TMP, l.VDE_TMP);
  }
  const RazaoVenda razao = MontaRazao(std::move(doLivro), desconto, acrescimo);
  std::vector<Currency> valores(linhas.size());
  for (size_t i = 0; i < linhas.size(); ++i) {
    if (linhas[i].STA_TMP == kLinhaCancelada) continue;
    linhas[i].Desconto = razao.Linhas[i].Desconto;
    linhas[i].Acrescimo = razao.Linhas[i].Acrescimo;
    valores[i] = razao.Linhas[i].Liquido();
  }
  const Currency total = razao.Total();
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
