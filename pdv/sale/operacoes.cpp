/*
 * Decides whether a command code may run in the current mode and with or without an open sale,
 * showing a message through Recusa on each listed refusal, and adds money through rtl::Currency,
 * falling back to the plain double sum when the amounts overflow it.
 */
#include "pdv/sale/operacoes.h"

#include "pdv/core/winpdv.h"
#include "pdv/sale/recording/razao_venda.h"
#include "pdv/sale/tabelas_venda.h"
#include "platform/bde/table.h"
#include "platform/rtl/currency.h"
#include "platform/vcl/dialogs.h"

namespace venda {

namespace {
bool Recusa(const std::string& texto) {
  vcl::ShowMessage(texto);
  return false;
}
}  // namespace

// Codes 0, 1 and 13 always pass; a code not listed is refused without any message.
bool PermiteOperacao(const core::TWinPdv& w, int codigo) {
  const int m = w.Modo;
  const bool aberta = w.Venda.Aberta;
  const char* kModo = "Não disponivel neste modo de operação !!!";
  switch (codigo) {
    case 0:
    case 1:
    case 13:
      return true;
    case 2:
      if (m == core::modoConsulta || m == core::modoCaixa) return Recusa(kModo);
      return aberta ? true : Recusa("Não há Venda/Pedido aberto(a) !!!");
    case 3:
      return (m == core::modoVenda || m == core::modoCaixa) ? true : Recusa(kModo);
    case 4:
      return m == core::modoConsulta ? Recusa(kModo) : true;
    case 5:
      if (m == core::modoConsulta || m == core::modoPedido) return Recusa(kModo);
      return aberta ? Recusa("Uma venda está em andamento!") : true;
    case 6:
    case 7:
    case 8:
      return aberta ? Recusa("Existe Venda/Pedido em aberto !!!") : true;
    case 9:
      // A till left open in these modes (LOCAL mode allows any mode with it
      // open) is closed here too, or no mode could ever close it.
      if ((m == core::modoConsulta || m == core::modoPedido) && !w.CaixaAberto) return Recusa(kModo);
      return aberta ? Recusa("Existe Venda/Pedido em aberto !!!") : true;
    case 10:
      if (m == core::modoConsulta || m == core::modoPedido) return Recusa(kModo);
      return aberta ? Recusa("Existe Venda em aberto !!!") : true;
    default:
      return false;
  }
}

double SomaValores(double a, double b) {
  double soma = a + b;
  // soma starts as the double sum and is replaced only when the Currency addition does not raise
  // EOverflow: 0.1 + 0.2 gives 0.3, not 0.30000000000000004.
  CabeEmDinheiro([&] { soma = (rtl::Currency::FromDouble(a) + rtl::Currency::FromDouble(b)).ToDouble(); });
  return soma;
}

double TotalVenda() {
  bde::TTable* t = Tabelas().TbTmpPdv;
  // No table, or a closed one, totals 0.
  if (!t || !t->Active()) return 0;
  return recording::LeRazao(*t).Bens.ToDouble();
}

}  // namespace venda
