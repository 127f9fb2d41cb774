#include "pdv/sale/recording/fechamento.h"

#include <algorithm>

#include "pdv/sale/recording/Arredondamento.h"

namespace recording {

Currency RecebidoComTroco(const RecebidoPorMeio& m) { return m[mrDinheiro]; }

Currency TrocoDe(Currency recebido, Currency comTroco, Currency devido) {
  return std::clamp(recebido - devido, Currency(), std::max(Currency(), comTroco));
}

FechamentoPlano FechaPlano(const core::TListaPagamentos<core::TParcelas>& plano,
                           const std::vector<RecebidoPorMeio>& recebido, Currency devido) {
  FechamentoPlano r;
  const size_t n = std::min(plano.size(), recebido.size());
  std::vector<Currency> proprio(n), valor(n);
  for (size_t i = 0; i < n; ++i) {
    valor[i] = TArredondamento::Arredonda(2, plano[i]->Valor);
    for (int m = 0; m < kMeiosRecebidos; ++m) {
      r.PorMeio[m] += recebido[i][m];
      proprio[i] += recebido[i][m];
    }
    r.Recebido += proprio[i];
  }
  const Currency comTroco = RecebidoComTroco(r.PorMeio);
  r.Troco = TrocoDe(r.Recebido, comTroco, devido);
  const Currency liquido = r.Recebido - r.Troco;

  // The change comes out of the cash, from the last rows.
  Currency resto = r.Troco;
  for (size_t i = n; i-- > 0 && resto > Currency();) {
    const Currency tira = std::min(resto, RecebidoComTroco(recebido[i]));
    proprio[i] -= tira;
    resto -= tira;
  }
  // Each row settles first with its own receipts; what exceeds a row settles
  // the rows still owed, in order.
  r.Quitado.assign(n, Currency());
  Currency sobra, totalPlano;
  for (size_t i = 0; i < n; ++i) {
    totalPlano += valor[i];
    r.Quitado[i] = std::min(proprio[i], valor[i]);
    sobra += proprio[i] - r.Quitado[i];
  }
  for (size_t i = 0; i < n && sobra > Currency(); ++i) {
    const Currency mais = std::min(sobra, valor[i] - r.Quitado[i]);
    r.Quitado[i] += mais;
    sobra -= mais;
  }
  if (r.Recebido - devido > comTroco) {
    r.situacao = FechamentoPlano::AcimaDoDevido;
    return r;
  }
  bool algumaBaixada = false, baixadaEmAberto = false;
  for (size_t i = 0; i < n; ++i)
    if (plano[i]->Baixa == "S") {
      algumaBaixada = true;
      if (r.Quitado[i] < valor[i]) baixadaEmAberto = true;
    }
  const bool fecha = totalPlano == devido;
  if (fecha && r.Recebido == Currency() && algumaBaixada) {
    r.situacao = FechamentoPlano::SemDados;
    return r;
  }
  // Something stays owed where the plan does not match the amount to pay,
  // or an installment meant to be paid now was not.
  if (liquido < devido && (!fecha || baixadaEmAberto)) r.situacao = FechamentoPlano::NaoFecha;

  auto& novo = r.Plano;
  auto parte = [&](const core::TParcelas& p, Currency v, const char* baixa) {
    auto c = core::CriaParcela();
    *c = p;
    c->Valor = v;
    c->Baixa = baixa;
    novo.push_back(std::move(c));
  };
  for (size_t i = 0; i < n; ++i) {
    if (r.Quitado[i] > Currency()) parte(*plano[i], r.Quitado[i], "S");
    if (valor[i] > r.Quitado[i]) parte(*plano[i], valor[i] - r.Quitado[i], "N");
  }
  // What stays owed is what the sale charges less what it received: the last
  // owed parts give way where the plan differs from the amount to pay.
  Currency devidoPlano, quitadoPlano;
  for (const auto& p : novo) (p->Baixa == "S" ? quitadoPlano : devidoPlano) += p->Valor;
  Currency diferenca = (devido - liquido) - devidoPlano;
  for (size_t i = novo.size(); i-- > 0 && diferenca != Currency();) {
    if (novo[i]->Baixa != "N") continue;
    const Currency ajuste = std::max(diferenca, -novo[i]->Valor);
    novo[i]->Valor += ajuste;
    diferenca -= ajuste;
    if (novo[i]->Valor == Currency()) novo.erase(novo.begin() + static_cast<long>(i));
  }
  if (diferenca > Currency() && n > 0) parte(*plano[n - 1], diferenca, "N");
  // Received beyond the plan's values: on the last settled part.
  const Currency alem = liquido - quitadoPlano;
  if (alem > Currency()) {
    auto it = std::find_if(novo.rbegin(), novo.rend(), [](const auto& p) { return p->Baixa == "S"; });
    if (it != novo.rend())
      (*it)->Valor += alem;
    else if (n > 0)
      parte(*plano[n - 1], alem, "S");
  }
  for (const auto& p : novo)
    if (p->Baixa != "S") r.EmAberto += p->Valor;
  return r;
}

}  // namespace recording
