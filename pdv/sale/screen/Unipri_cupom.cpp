// The fiscal coupon of the sale: its opening with the VOZ.INI note, and its
// payment before the recording.
#include <QLineEdit>
#include <QTreeWidget>
#include <functional>
#include <vector>

#include "pdv/core/programa.h"
#include "pdv/core/winpdv.h"
#include "pdv/sale/recording/Arredondamento.h"
#include "pdv/sale/recording/razao_venda.h"
#include "pdv/sale/recording/reservas.h"
#include "pdv/sale/screen/Unipri.h"
#include "pdv/sale/screen/fiscal.h"
#include "pdv/sale/screen/formato.h"
#include "pdv/sale/screen/operacoes.h"
#include "pdv/sale/screen/tabelas_venda.h"
#include "platform/bde/table.h"
#include "platform/ini/inifile.h"
#include "platform/rtl/strings.h"
#include "platform/vcl/dialogs.h"

namespace venda {

namespace {

bool LinhaViva(bde::TTable& t) {
  const int s = t.FieldByName("STA_TMP")->AsInteger();
  return s == 5 || s == 8;
}

}  // namespace

ConsumidorECF TForPri::ConsumidorCupom() {
  ConsumidorECF c;
  c.Documento = DocumentoConsumidor;
  bde::TTable* cli = Tabelas().TbCli;
  if (cli && cli->Active() && cli->Locate("COD_CLI", bde::Variant(int64_t{W().Venda.Cliente}))) {
    auto campo = [cli](const char* nome) { return cli->FieldByName(nome)->AsString(); };
    c.Nome = campo("NOM_CLI");
    c.Endereco = campo("END_CLI");
    c.Numero = campo("NUM_CLI");
    c.Cidade = campo("CID_CLI");
    c.UF = campo("UF_CLI");
    c.CGC = campo("CGC_CLI");
    c.CPF = campo("CPF_CLI");
  }
  return c;
}

bool TForPri::AbreCupomVenda() {
  const bool aberto = cupom_.Abre(ConsumidorCupom());
  // A printer that took the typed document took it, opened or not.
  if (Fiscal().DocumentoNaAbertura()) DocumentoConsumidor.clear();
  return aberto;
}

bool TForPri::RegistraCupomCancelado(int cupom, double total) {
  core::TWinPdv& w = W();
  // The header takes the sale's data; the sale itself stays as it was.
  const core::recVenda venda = w.Venda;
  const bool gravou = GravaCancelamentoCupom(cupom, total);
  w.Venda = venda;
  return gravou;
}

bool TForPri::CupomConfereVenda() {
  core::TWinPdv& w = W();
  bde::TTable* t = Tabelas().TbTmpPdv;
  if (!t) return false;
  int vivas = 0;
  bool semNumero = false;
  for (t->First(); !t->Eof(); t->Next()) {
    if (!LinhaViva(*t)) continue;
    ++vivas;
    if (t->FieldByName("NIC_TMP")->AsInteger() == 0) semNumero = true;
  }
  return !semNumero && vivas == w.Ecf.ItensCupom - w.Ecf.ItensCancelados;
}

bool TForPri::PagaCupom() {
  using rtl::Currency;
  core::TWinPdv& w = W();
  fiscal::TCupomFiscal::Fechamento f;
  f.ConfereVenda = CupomConfereVenda();
  // What the sale charges, as the ledger writes it in the header.
  const recording::CobrancaRazao cobranca =
      recording::CobrancaDaVenda(w.Venda.Total, w.Venda.Desconto, w.Venda.Acrescimo);
  Currency desconto = cobranca.Desconto;
  // A printer may take each line's discount with its item.
  if (core::PerfilECF(w.Ecf.Modelo).DescontoNoSubtotal && !Fiscal().DescontoComItem()) {
    bde::TTable& t = *Tabelas().TbTmpPdv;
    for (t.First(); !t.Eof(); t.Next())
      if (LinhaViva(t) && t.FieldByName("NIC_TMP")->AsInteger() > 0)
        desconto = desconto + Currency::FromDouble(t.FieldByName("VDE_TMP")->AsFloat());
  }
  // The subtotal takes a discount or a surcharge, not both: what it takes is
  // the discount less the surcharge, so the coupon charges what the sale
  // records.
  f.Desconto = recording::TArredondamento::Arredonda(2, desconto) - cobranca.Acrescimo;
  f.Total = cobranca.Total;
  const Currency recebidos[kPagamentosECF] = {w.Venda.RecebidoDinheiro, w.Venda.RecebidoCheque, w.Venda.RecebidoCartao,
                                              w.Venda.RecebidoConvenio, w.Venda.RecebidoPIX};
  for (int i = 0; i < kPagamentosECF; ++i) f.Pagos[i] = recebidos[i];
  return cupom_.Paga(f);
}

void TForPri::CupomDaVendaRestaurada() {
  core::TWinPdv& w = W();
  const TabelasVenda& tb = Tabelas();
  if (!w.Ecf.EmUso || !w.Ecf.Ativa || !w.Venda.Aberta || !tb.TbTmpPdv) return;
  if (w.Modo != core::modoVenda && !(w.Modo == core::modoCaixa && EhPedidoRecuperado())) return;
  if (!AbreCupomVenda()) return;
  bde::TTable& t = *tb.TbTmpPdv;
  std::vector<int64_t> vivas;
  for (t.First(); !t.Eof(); t.Next())
    if (LinhaViva(t)) vivas.push_back(t.FieldByName("SEQ_TMP")->AsInteger());
  // The live lines again, in their order; each takes its new number.
  for (int64_t seq : vivas) {
    if (!t.Locate("SEQ_TMP", bde::Variant(seq))) continue;
    ItemFiscal f = ItemFiscalDaLinha(t);
    if (cupom_.Situacao() == fiscal::TCupomFiscal::Estado::Incerto) break;
    int numero = 0;
    if (cupom_.VendeItem(f, numero)) {
      t.Edit();
      t.FieldByName("NIC_TMP")->SetAsInteger(numero);
      t.FieldByName("TTR_TMP")->SetAsString(f.Tributacao);
      t.Post();
      t.FlushBuffers();
      continue;
    }
    // Refused now (its error was shown): the line is cancelled from the sale.
    if (!CancelaLinhaVenda(t, tb.TbSit, seq)) continue;
    w.Venda.Total = SomaValores(w.Venda.Total, -f.Total);
    w.Venda.ItensCancelados = SomaValores(w.Venda.ItensCancelados, f.Total);
    for (int i = 0; i < LinhasItens(); ++i)
      if (SequenciaLinha(i) == seq) delete LMDListBox1->takeTopLevelItem(i);
  }
  Ed_Total->setText(QString::fromStdString(FormataTotal(w.Venda.Total)));
}

ItemFiscal TForPri::ItemFiscalDaLinha(bde::TTable& t) {
  core::TWinPdv& w = W();
  bde::TTable* ite = Tabelas().TbIte;
  const std::string codigo = t.FieldByName("ITE_TMP")->AsString();
  const bool achou = ite && ite->Locate("CDI_ITE", bde::Variant(codigo));
  std::string tributacao = rtl::Trim(t.FieldByName("TTR_TMP")->AsString());
  if (tributacao.empty() && achou) {
    w.Venda.ModeloTributario = static_cast<int>(t.FieldByName("MTE_TMP")->AsInteger());
    tributacao = CodigoTributacaoItem().substr(0, 5);
  }
  return {achou ? ite->FieldByName("CDI_ITE")->AsString() : codigo,
          achou ? ite->FieldByName("NOM_ITE")->AsString() : std::string(),
          tributacao,
          achou ? ite->FieldByName("UNI_ITE")->AsString() : std::string(),
          t.FieldByName("QTD_TMP")->AsFloat(),
          t.FieldByName("VUN_TMP")->AsFloat(),
          t.FieldByName("VTO_TMP")->AsFloat(),
          t.FieldByName("VDE_TMP")->AsFloat()};
}

}  // namespace venda
