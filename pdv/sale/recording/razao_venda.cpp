/*
 * Reads the terminal's sale lines and a header's money fields, rounding every stored double to the
 * cent, and builds the sale's ledger from them. MontaRazao zeroes cancelled lines, sums the rest
 * into Bens, nets the discount against the surcharge for the totals and shares both over the
 * lines. FechaPagamento then closes the plan against that ledger's Total, and EscreveCobranca
 * writes the three header fields back.
 */
#include "pdv/sale/recording/razao_venda.h"

#include "pdv/sale/recording/impostos.h"
#include "platform/bde/dataset.h"
#include "platform/bde/field.h"
#include "platform/bde/table.h"

namespace recording {

Currency ValorEmCentavos(double v) { return TArredondamento::Arredonda(2, Currency::FromDouble(v)); }

RazaoVenda MontaRazao(std::vector<LinhaRazao> linhas, Currency desconto, Currency acrescimo) {
  RazaoVenda r;
  r.Linhas = std::move(linhas);
  desconto = TArredondamento::Arredonda(2, desconto);
  acrescimo = TArredondamento::Arredonda(2, acrescimo);
  std::vector<Currency> valores(r.Linhas.size());
  for (size_t i = 0; i < r.Linhas.size(); ++i) {
    LinhaRazao& l = r.Linhas[i];
    // A cancelled line adds nothing to Bens and enters the sharing with a zero value.
    if (l.Cancelada) l.Valor = Currency();
    // Shares are cleared first, so no share passed in with `linhas` survives.
    l.Desconto = l.Acrescimo = Currency();
    valores[i] = l.Valor;
    r.Bens += l.Valor;
  }
  const DescontoAcrescimo liquido = CompensaDesconto(r.Bens, desconto, acrescimo);
  r.Desconto = liquido.Desconto;
  r.Acrescimo = liquido.Acrescimo;
  // One share per line, in line order, from the rounded discount and surcharge as given.
  const std::vector<Rateio> partes = RateiaDescontoAcrescimo(valores, desconto, acrescimo);
  for (size_t i = 0; i < r.Linhas.size(); ++i) {
    r.Linhas[i].Desconto = partes[i].Desconto;
    r.Linhas[i].Acrescimo = partes[i].Acrescimo;
  }
  return r;
}

void FechaPagamento(RazaoVenda& razao, const core::TListaPagamentos<core::TParcelas>& plano,
                    const std::vector<RecebidoPorMeio>& recebido) {
  // The plan is closed against Total(), so MontaRazao must have built the ledger first.
  razao.Pagamento = FechaPlano(plano, recebido, razao.Total());
}

std::vector<LinhaRazao> LeLinhasRazao(bde::TTable& tmp) {
  std::vector<LinhaRazao> linhas;
  bde::TField* sta = tmp.FieldByName("STA_TMP");
  bde::TField* vto = tmp.FieldByName("VTO_TMP");
  bde::TField* seq = tmp.FieldByName("SEQ_TMP");
  // The refresh makes the loop read rows other stations have posted.
  tmp.Refresh();
  for (tmp.First(); !tmp.Eof(); tmp.Next()) {
    LinhaRazao l;
    l.Seq = seq->AsInteger();
    l.Cancelada = sta->AsInteger() == kLinhaCancelada;
    if (!l.Cancelada) l.Valor = ValorEmCentavos(vto->AsFloat());
    linhas.push_back(l);
  }
  return linhas;
}

CobrancaRazao LeCobranca(bde::TDataSet& ven) {
  return {ValorEmCentavos(ven.FieldByName("TOT_MSA")->AsFloat()),
          ValorEmCentavos(ven.FieldByName("DES_MSA")->AsFloat()),
          ValorEmCentavos(ven.FieldByName("VOD_MSA")->AsFloat())};
}

CobrancaRazao CobrancaDaVenda(double total, double desconto, double acrescimo) {
  const Currency t = ValorEmCentavos(total), d = ValorEmCentavos(desconto), a = ValorEmCentavos(acrescimo);
  // Goods come back from the total: a total of 90.00 with a discount of 15.00 and a surcharge of
  // 5.00 gives 100.00 to net against.
  const DescontoAcrescimo liquido = CompensaDesconto(t + d - a, d, a);
  return {t, liquido.Desconto, liquido.Acrescimo};
}

void EscreveCobranca(bde::TDataSet& ven, const CobrancaRazao& c) {
  ven.FieldByName("TOT_MSA")->SetAsFloat(c.Total.ToDouble());
  ven.FieldByName("DES_MSA")->SetAsFloat(c.Desconto.ToDouble());
  ven.FieldByName("VOD_MSA")->SetAsFloat(c.Acrescimo.ToDouble());
}

}  // namespace recording
