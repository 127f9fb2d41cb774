// The fiscal coupon of the sale: its opening with the VOZ.INI note, and its
// payment before the recording.
#include <QLineEdit>
#include <QTreeWidget>
#include <functional>
#include <vector>

#include "pdv/core/programa.h"
#include "pdv/core/winpdv.h"
#include "pdv/sale/Unipri.h"
#include "pdv/sale/fiscal.h"
#include "pdv/sale/formato.h"
#include "pdv/sale/operacoes.h"
#include "pdv/sale/reservas.h"
#include "pdv/sale/tabelas_venda.h"
#include "platform/bde/table.h"
#include "platform/ini/inifile.h"
#include "platform/rtl/strings.h"
#include "platform/vcl/dialogs.h"

namespace venda {

namespace {

constexpr const char* kSecao = "salvo";
constexpr const char* kNumero = "cupom_ecf";
constexpr const char* kEstado = "estado_ecf";
constexpr const char* kContador = "contador_ecf";

// Models whose item command drops the line's discount: the coupon takes it
// in the subtotal discount.
bool DescontoNoSubtotal(core::TTipoImpressora m) {
  switch (m) {
    case core::tiBematech_I:
    case core::tiBematech_II:
    case core::tiBematech_II3:
    case core::tiBematech_IIM:
    case core::tiSchalter_30:
    case core::tiElgin:
    case core::tiUrano:
      return true;
    default:
      return false;
  }
}

int64_t Centavos(rtl::Currency v) { return v.Round(2).Scaled() / (rtl::Currency::kScale / 100); }

bool LinhaViva(bde::TTable& t) {
  const int s = t.FieldByName("STA_TMP")->AsInteger();
  return s == 5 || s == 8;
}

}  // namespace

bool TForPri::AnotaCupom(const std::string& estado, int contador, std::string* erro) {
  // Number, state and counter in one replace of the file: a stop never
  // leaves one without the others. All empty: no note.
  const bool nota = !estado.empty();
  try {
    ini::TIniFile(core::ArquivoVozIni())
        .WriteStrings({{kSecao, kNumero, nota && NumeroCupom > 0 ? std::to_string(NumeroCupom) : std::string()},
                       {kSecao, kEstado, estado},
                       {kSecao, kContador, nota ? std::to_string(contador) : std::string()}});
  } catch (const std::exception& e) {
    if (erro) *erro = e.what();
    return false;
  }
  return true;
}

std::string TForPri::EstadoCupomAnotado() {
  ini::TIniFile ini(core::ArquivoVozIni());
  return ini.ReadString(kSecao, kEstado, "");
}

int TForPri::NumeroCupomAnotado() {
  ini::TIniFile ini(core::ArquivoVozIni());
  return ini.ReadInteger(kSecao, kNumero, 0);
}

int TForPri::ContadorCupomAnotado() {
  ini::TIniFile ini(core::ArquivoVozIni());
  return ini.ReadInteger(kSecao, kContador, 0);
}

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
  // A cancelled coupon's note gives way to this one's only once its header
  // is written.
  if (!GravaCancelamentoPendente()) return false;
  // A close still owed to the previous coupon goes first: the printer opens
  // no coupon while another is open.
  const std::string anterior = EstadoCupomAnotado();
  const int numeroAnterior = NumeroCupomAnotado(), contadorAnterior = ContadorCupomAnotado();
  if (anterior == "F") Fiscal().FechaCupomECF(false);
  CupomPago = {};
  CupomIncerto = false;
  // A failed opening leaves the note as it found it.
  auto desfazNota = [&] {
    NumeroCupom = numeroAnterior;
    AnotaCupom(anterior, contadorAnterior);
    NumeroCupom = 0;
  };
  // Noted before the printer is sent the opening, with its coupon counter:
  // a stop right after the opening leaves a note the next start compares
  // with the printer.
  NumeroCupom = 0;
  const int contador = Fiscal().NumeroCupomECF();
  std::string erro;
  if (!AnotaCupom("P", contador, &erro)) {
    vcl::MessageDlg(erro, vcl::DlgType::Error, vcl::DlgButtons::OK);
    return false;
  }
  Fiscal().DefineConsumidorECF(ConsumidorCupom());
  const bool aberto = Fiscal().AbreCupomECF() || AberturaTomada(contador);
  // A printer that took the typed document took it, opened or not.
  if (Fiscal().DocumentoNaAbertura()) DocumentoConsumidor.clear();
  if (!aberto) {
    desfazNota();
    diaFiscal_.ReducaoAposRecusa(W().DataPdv);
    return false;
  }
  NumeroCupom = Fiscal().NumeroCupomECF();
  if (NumeroCupom > 0 && AnotaCupom("A", contador, &erro)) return true;
  // A coupon without its number, or without its note, could be neither
  // recorded nor settled: it is aborted and the sale stays open.
  vcl::MessageDlg(NumeroCupom > 0 ? erro : "Não foi possível ler o número do cupom fiscal na impressora.",
                  vcl::DlgType::Error, vcl::DlgButtons::OK);
  // Not aborted: the "P" note stays for the next start to settle.
  if (!Fiscal().AbortaCupomECF()) return false;
  // The aborted coupon is still the printer's last: its number, asked again.
  if (NumeroCupom <= 0 && (NumeroCupom = Fiscal().NumeroCupomECF()) <= contador) NumeroCupom = 0;
  if (NumeroCupom > 0 && !GravaCancelamentoCupom(NumeroCupom, 0)) {
    // Its header is owed: kept with the "P" note, and written before the
    // next coupon's note, or by the next start's settlement.
    cancelamentoPendente_ = CancelamentoPendente{NumeroCupom, 0, W().Venda};
    NumeroCupom = 0;
    return false;
  }
  desfazNota();
  return false;
}

bool TForPri::AberturaTomada(int contador) {
  if (Fiscal().RecusouPasso()) return false;
  const EstadoCupomECF e = Fiscal().EstadoCupom();
  if (e.Lido) return e.Aberto && e.Coo == contador + 1;
  // A family that does not tell its open coupon: its counter moved by the
  // opening alone, nothing else was printed since the note.
  return Fiscal().NumeroCupomECF() == contador + 1;
}

namespace {

constexpr const char* kAbandone = "\r\nA venda deve ser abandonada.";

}  // namespace

bool TForPri::RecusaCupomIncerto() {
  if (!CupomIncerto) return false;
  vcl::MessageDlg(std::string("A impressora fiscal não informou se executou o último comando deste cupom.") + kAbandone,
                  vcl::DlgType::Information, vcl::DlgButtons::OK);
  return true;
}

bool TForPri::PassoTomadoPeloCupom(const std::function<int(const EstadoCupomECF&)>& tomado, const char* incerto) {
  const bool recusado = Fiscal().RecusouPasso();
  const EstadoCupomECF e = Fiscal().EstadoCupom();
  if (e.Lido && e.Aberto && e.Coo == NumeroCupom && e.Andamento) {
    const int r = tomado(e);
    if (r >= 0) return r == 1;
  } else if (recusado) {
    return false;
  }
  CupomIncerto = true;
  vcl::MessageDlg(std::string(incerto) + kAbandone, vcl::DlgType::Information, vcl::DlgButtons::OK);
  return false;
}

bool TForPri::ItemTomadoPeloCupom() {
  core::TWinPdv& w = W();
  return PassoTomadoPeloCupom(
      [&](const EstadoCupomECF& e) {
        if (e.Itens == w.Ecf.ItensCupom + 1) {
          ++w.Ecf.ItensCupom;
          return 1;
        }
        return e.Itens == w.Ecf.ItensCupom ? 0 : -1;
      },
      "A impressora fiscal não informa se registrou o item.");
}

bool TForPri::CancelamentoTomadoPeloCupom(double valor) {
  core::TWinPdv& w = W();
  // The live lines still hold the item: the printer's subtotal has it or not.
  const int64_t vivo = Centavos(rtl::Currency::FromDouble(TotalVenda()));
  return PassoTomadoPeloCupom(
      [&](const EstadoCupomECF& e) {
        if (e.Subtotal == vivo - Centavos(rtl::Currency::FromDouble(valor))) {
          ++w.Ecf.ItensCancelados;
          return 1;
        }
        return e.Subtotal == vivo ? 0 : -1;
      },
      "A impressora fiscal não informa se cancelou o item.");
}

bool TForPri::CupomDaVendaAberto() {
  const EstadoCupomECF e = Fiscal().EstadoCupom();
  if (e.Lido) return e.Aberto && e.Coo == NumeroCupom;
  return vcl::MessageDlg("O cupom fiscal " + std::to_string(NumeroCupom) + " ainda está aberto na impressora?",
                         vcl::DlgType::Confirmation, vcl::DlgButtons::YesNo) == vcl::ModalResult::Yes;
}

void TForPri::RegistraCupomCancelado(double total) {
  core::TWinPdv& w = W();
  // The header takes the sale's data; the sale itself stays as it was.
  const core::recVenda venda = w.Venda;
  const CancelamentoPendente cancelado{NumeroCupom, total, venda};
  if (GravaCancelamentoCupom(cancelado.cupom, cancelado.total))
    AnotaCupom("");
  else
    cancelamentoPendente_ = cancelado;
  w.Venda = venda;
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
  FechamentoAceito& aceito = CupomPago;
  if (RecusaCupomIncerto()) return false;
  if (!aceito.Desconto && !aceito.Totalizado && !CupomConfereVenda()) {
    vcl::MessageDlg("O cupom da impressora fiscal não confere com a venda.\r\nA venda deve ser abandonada.",
                    vcl::DlgType::Information, vcl::DlgButtons::OK);
    return false;
  }
  Currency desconto = Currency::FromDouble(w.Venda.Desconto);
  // A printer may take each line's discount with its item.
  if (DescontoNoSubtotal(w.Ecf.Modelo) && !Fiscal().DescontoComItem()) {
    bde::TTable& t = *Tabelas().TbTmpPdv;
    for (t.First(); !t.Eof(); t.Next())
      if (LinhaViva(t) && t.FieldByName("NIC_TMP")->AsInteger() > 0)
        desconto = desconto + Currency::FromDouble(t.FieldByName("VDE_TMP")->AsFloat());
  }
  // The subtotal takes a discount or a surcharge, not both: what it takes is
  // the discount less the surcharge, so the coupon charges what the sale
  // records.
  desconto = desconto.Round(2) - Currency::FromDouble(w.Venda.Acrescimo).Round(2);
  const Currency total = Currency::FromDouble(w.Venda.Total).Round(2);
  // The printer keeps what it took of the subtotal: it cannot change now.
  if ((aceito.Desconto && desconto != aceito.ValorDesconto) || (aceito.Totalizado && total != aceito.Total)) {
    const Currency dado = aceito.ValorDesconto;
    const std::string feito = aceito.Totalizado   ? "totalizou o cupom em " + FormataTotal(aceito.Total.ToDouble())
                              : dado < Currency() ? "recebeu o acréscimo de " + FormataTotal((-dado).ToDouble())
                                                  : "recebeu o desconto de " + FormataTotal(dado.ToDouble());
    vcl::MessageDlg("A impressora fiscal já " + feito +
                        ".\r\nO desconto e o acréscimo não podem mais mudar: feche a venda com os mesmos valores ou "
                        "abandone-a.",
                    vcl::DlgType::Information, vcl::DlgButtons::OK);
    return false;
  }
  // What each means is to have paid; what they leave unpaid is received
  // later: "CONVENIO".
  Currency pagos[kPagamentosECF] = {
      Currency::FromDouble(w.Venda.RecebidoDinheiro), Currency::FromDouble(w.Venda.RecebidoCheque),
      Currency::FromDouble(w.Venda.RecebidoCartao), Currency::FromDouble(w.Venda.RecebidoConvenio),
      Currency::FromDouble(w.Venda.RecebidoPIX)};
  Currency falta = total;
  for (Currency& v : pagos) falta = falta - (v = v.Round(2));
  if (falta > Currency()) pagos[3] = pagos[3] + falta;
  static const char* const kMeios[kPagamentosECF] = {"Dinheiro", "Cheque", "Cartão", "Convênio", "PIX"};
  // The means that give no change go first and the cash last, so the
  // printer takes what the last payment passes the total by as the change.
  // The total is reached by the last one, never by an earlier one with later
  // means sent to a coupon already paid.
  static constexpr int kOrdem[kPagamentosECF] = {1, 2, 3, 4, 0};
  Currency antes;
  for (const int i : kOrdem) {
    if (pagos[i] > Currency() && antes > Currency() && antes >= total) {
      vcl::MessageDlg(std::string("As formas de pagamento antes de ") + kMeios[i] +
                          " já cobrem o total da venda.\r\nRetire o valor em " + kMeios[i] +
                          " ou reduza o das anteriores.",
                      vcl::DlgType::Information, vcl::DlgButtons::OK);
      return false;
    }
    antes = antes + pagos[i];
  }
  for (int i = 0; i < kPagamentosECF; ++i)
    if (pagos[i] < aceito.Pago[i]) {
      vcl::MessageDlg("A impressora fiscal já recebeu " + FormataTotal(aceito.Pago[i].ToDouble()) + " em " + kMeios[i] +
                          " neste cupom.\r\nInforme ao menos esse valor nessa forma de pagamento.",
                      vcl::DlgType::Information, vcl::DlgButtons::OK);
      return false;
    }
  // What the printer holds of this coupon, when its family tells.
  auto andamento = [&](EstadoCupomECF& e) {
    e = Fiscal().EstadoCupom();
    return e.Lido && e.Aberto && e.Coo == NumeroCupom && e.Andamento;
  };
  // Not confirmed and not told: a step refused for a cause was not carried
  // out; any other may have been.
  auto incerto = [&](bool recusado) {
    if (recusado) return false;
    CupomIncerto = true;
    RecusaCupomIncerto();
    return false;
  };
  const int64_t centavos = Centavos(total);
  // A subtotal adjustment the printer did not confirm: its subtotal tells
  // whether it took it, with the total where the two go together.
  auto ajusteTomado = [&](bool& tomado) {
    const bool recusado = Fiscal().RecusouPasso();
    EstadoCupomECF e;
    if (!andamento(e)) return incerto(recusado);
    tomado = e.Subtotal == centavos;
    if (!tomado && e.Subtotal != centavos + Centavos(desconto)) return incerto(false);
    return true;
  };
  // Only what the printer lacks is sent: nothing is paid twice.
  if (!aceito.Desconto && desconto != Currency()) {
    if (!(desconto > Currency() ? Fiscal().DescontoSubtotalECF(desconto.ToDouble())
                                : Fiscal().AcrescimoSubtotalECF((-desconto).ToDouble()))) {
      bool tomado = false;
      if (!ajusteTomado(tomado) || !tomado) return false;
    }
    aceito.Desconto = true;
    aceito.ValorDesconto = desconto;
  }
  if (!aceito.Totalizado) {
    if (!Fiscal().TotalizaCupomECF(total.ToDouble())) {
      // Sent again, a total alone does no harm; one carrying the adjustment
      // would apply it twice.
      bool tomado = false;
      if (!Fiscal().AjusteComTotal() || desconto == Currency() || !ajusteTomado(tomado) || !tomado) return false;
    }
    aceito.Totalizado = true;
    aceito.Total = total;
    aceito.Desconto = true;
    aceito.ValorDesconto = desconto;
  }
  Currency pago;
  for (const Currency& v : aceito.Pago) pago = pago + v;
  // No payment goes to a coupon that charges other than the sale.
  if (pago < total) {
    EstadoCupomECF e;
    if (andamento(e) && e.Subtotal != centavos) {
      vcl::MessageDlg("O subtotal do cupom na impressora fiscal (" + FormataTotal(e.Subtotal / 100.0) +
                          ") difere do total da venda (" + FormataTotal(total.ToDouble()) +
                          ").\r\nA venda não pode ser fechada: abandone-a.",
                      vcl::DlgType::Information, vcl::DlgButtons::OK);
      return false;
    }
  }
  for (const int i : kOrdem) {
    const Currency resto = pagos[i] - aceito.Pago[i];
    if (resto <= Currency()) continue;
    if (!Fiscal().PagamentoCupomECF(static_cast<PagamentoECF>(i + 1), resto.ToDouble())) {
      // Its answer lost, it may have been taken: what the printer was paid
      // tells, and a payment is never sent twice.
      const bool recusado = Fiscal().RecusouPasso();
      EstadoCupomECF e;
      if (!andamento(e)) return incerto(recusado);
      if (e.Pago == Centavos(pago)) return false;
      if (e.Pago != Centavos(pago + resto)) return incerto(false);
    }
    aceito.Pago[i] = pagos[i];
    pago = pago + resto;
  }
  return pago >= total;
}

void TForPri::CupomDaVendaRestaurada() {
  core::TWinPdv& w = W();
  const TabelasVenda& tb = Tabelas();
  if (!w.Ecf.EmUso || !w.Ecf.Ativa || !w.Venda.Aberta || !tb.TbTmpPdv) return;
  if (w.Modo != core::modoVenda && !(w.Modo == core::modoCaixa && EhPedidoRecuperado())) return;
  if (!AbreCupomVenda()) return;
  CupomAberto = true;
  bde::TTable& t = *tb.TbTmpPdv;
  std::vector<int64_t> vivas;
  for (t.First(); !t.Eof(); t.Next())
    if (LinhaViva(t)) vivas.push_back(t.FieldByName("SEQ_TMP")->AsInteger());
  // The live lines again, in their order; each takes its new number.
  for (int64_t seq : vivas) {
    if (!t.Locate("SEQ_TMP", bde::Variant(seq))) continue;
    ItemFiscal f = ItemFiscalDaLinha(t);
    if (CupomIncerto) break;
    if (Fiscal().VendeItemECF(f) || ItemTomadoPeloCupom()) {
      t.Edit();
      t.FieldByName("NIC_TMP")->SetAsInteger(w.Ecf.ItensCupom);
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
