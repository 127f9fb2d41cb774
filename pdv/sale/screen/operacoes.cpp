#include "pdv/sale/screen/operacoes.h"

#include <optional>
#include <string>

#include "pdv/core/winpdv.h"
#include "pdv/sale/recording/razao_venda.h"
#include "pdv/sale/screen/tabelas_venda.h"
#include "platform/bde/session.h"
#include "platform/bde/table.h"
#include "platform/paradox/format/table.h"
#include "platform/rtl/currency.h"
#include "platform/vcl/dialogs.h"

namespace venda {

namespace {
bool Recusa(const std::string& texto) {
  vcl::ShowMessage(texto);
  return false;
}
}  // namespace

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
  CabeEmDinheiro([&] { soma = (rtl::Currency::FromDouble(a) + rtl::Currency::FromDouble(b)).ToDouble(); });
  return soma;
}

namespace {

// The total as last read, and the table and its change count then: while the
// count stays, no row changed; an item line adds its own row to it.
struct TotalLido {
  const paradox::Table* tabela = nullptr;
  std::string caminho;
  uint64_t alteracao = 0;
  rtl::Currency bens;
} lido;

// The table's change count, when it tells every change: not inside a
// transaction, whose writes are read before they count.
std::optional<uint64_t> Alteracao(bde::TTable& t) {
  if (!t.Active() || !t.EngineTable() || t.Session().InTransaction()) return std::nullopt;
  return t.EngineTable()->changeSequence();
}

bool Vale(bde::TTable& t, uint64_t alteracao) {
  return lido.tabela == t.EngineTable() && lido.alteracao == alteracao && lido.caminho == t.DatabaseName + t.TableName;
}

}  // namespace

double TotalVenda() {
  bde::TTable* t = Tabelas().TbTmpPdv;
  if (!t || !t->Active()) return 0;
  const std::optional<uint64_t> alteracao = Alteracao(*t);
  if (alteracao && Vale(*t, *alteracao)) return lido.bens.ToDouble();
  lido.tabela = nullptr;
  const rtl::Currency bens = recording::LeRazao(*t).Bens;
  if (alteracao && alteracao == Alteracao(*t)) {
    lido.tabela = t->EngineTable();
    lido.caminho = t->DatabaseName + t->TableName;
    lido.alteracao = *alteracao;
    lido.bens = bens;
  }
  return bens.ToDouble();
}

std::optional<uint64_t> MarcaTotalVenda() {
  bde::TTable* t = Tabelas().TbTmpPdv;
  if (!t) return std::nullopt;
  const std::optional<uint64_t> alteracao = Alteracao(*t);
  return alteracao && Vale(*t, *alteracao) ? alteracao : std::nullopt;
}

void SomaLinhaTotalVenda(std::optional<uint64_t> marca, double valor) noexcept {
  try {
    bde::TTable* t = Tabelas().TbTmpPdv;
    const std::optional<uint64_t> agora = t ? Alteracao(*t) : std::nullopt;
    const bool vale = marca && agora && Vale(*t, *marca);
    lido.tabela = nullptr;
    if (!vale) return;
    const rtl::Currency bens = lido.bens + recording::ValorEmCentavos(valor);
    lido.bens = bens;
    lido.alteracao = *agora;
    lido.tabela = t->EngineTable();
  } catch (...) {
    lido.tabela = nullptr;  // read again at the next call
  }
}

}  // namespace venda
