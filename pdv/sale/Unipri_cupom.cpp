// The fiscal coupon of the sale: its opening with the VOZ.INI note, and its
// payment before the recording.
#include <QLineEdit>
#include <QTreeWidget>
#include <functional>
#include <vector>

#include "pdv/core/parametros.h"
#include "pdv/core/programa.h"
#include "pdv/core/winpdv.h"
#include "pdv/sale/Unipri.h"
#include "pdv/sale/fiscal.h"
#include "pdv/sale/formato.h"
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

bool LinhaViva(bde::TTable& t) {
  const int s = t.FieldByName("STA_TMP")->AsInteger();
  return s == 5 || s == 8;
}

}  // namespace

void TForPri::AnotaCupom(const std::string& estado) {
  // Number and state in one replace of the file: a stop never leaves one
  // without the other. Both empty: no note.
  ini::TIniFile(core::ArquivoVozIni())
      .WriteStrings({{kSecao, kNumero, estado.empty() ? std::string() : std::to_string(NumeroCupom)},
                     {kSecao, kEstado, estado}});
}

std::string TForPri::EstadoCupomAnotado() {
  ini::TIniFile ini(core::ArquivoVozIni());
  return ini.ReadString(kSecao, kEstado, "");
}

int TForPri::NumeroCupomAnotado() {
  ini::TIniFile ini(core::ArquivoVozIni());
  return ini.ReadInteger(kSecao, kNumero, 0);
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
  // A close still owed to the previous coupon goes first: the printer opens
  // no coupon while another is open.
  const bool pendente = EstadoCupomAnotado() == "F";
  if (pendente) Fiscal().FechaCupomECF(false);
  PassosCupom = 0;
  NumeroCupom = 0;
  Fiscal().DefineConsumidorECF(ConsumidorCupom());
  const bool aberto = Fiscal().AbreCupomECF();
  // The direct printer took the typed document, opened or not.
  if (core::Termica) DocumentoConsumidor.clear();
  if (!aberto) return false;
  NumeroCupom = Fiscal().NumeroCupomECF();
  AnotaCupom("A");
  return true;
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
  core::TWinPdv& w = W();
  if (PassosCupom == 0 && !CupomConfereVenda()) {
    vcl::MessageDlg("O cupom da impressora fiscal não confere com a venda.\r\nA venda deve ser abandonada.",
                    vcl::DlgType::Information, vcl::DlgButtons::OK);
    return false;
  }
  double desconto = w.Venda.Desconto;
  if (DescontoNoSubtotal(w.Ecf.Modelo)) {
    bde::TTable& t = *Tabelas().TbTmpPdv;
    for (t.First(); !t.Eof(); t.Next())
      if (LinhaViva(t) && t.FieldByName("NIC_TMP")->AsInteger() > 0) desconto += t.FieldByName("VDE_TMP")->AsFloat();
  }
  // The steps in order; those the printer already accepted are not sent
  // again, so nothing is paid twice.
  std::vector<std::function<bool()>> passos;
  if (desconto > 0.004) passos.push_back([&] { return Fiscal().DescontoSubtotalECF(desconto); });
  passos.push_back([&] { return Fiscal().TotalizaCupomECF(w.Venda.Total); });
  const double pagos[] = {w.Venda.RecebidoDinheiro, w.Venda.RecebidoCheque, w.Venda.RecebidoCartao,
                          w.Venda.RecebidoConvenio};
  // What the means above leave unpaid is received later: "CONVENIO".
  double falta = w.Venda.Total;
  for (double v : pagos) falta -= v;
  for (int i = 0; i < 4; ++i) {
    double v = pagos[i];
    if (i == 3 && falta > 0.004) v += falta;
    if (v > 0.004)
      passos.push_back([&, i, v] { return Fiscal().PagamentoCupomECF(static_cast<PagamentoECF>(i + 1), v); });
  }
  for (size_t i = static_cast<size_t>(PassosCupom); i < passos.size(); ++i) {
    if (!passos[i]()) return false;
    PassosCupom = static_cast<int>(i) + 1;
  }
  return true;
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
    if (Fiscal().VendeItemECF(f)) {
      t.Edit();
      t.FieldByName("NIC_TMP")->SetAsInteger(w.Ecf.ItensCupom);
      t.FieldByName("TTR_TMP")->SetAsString(f.Tributacao);
      t.Post();
      t.FlushBuffers();
      continue;
    }
    // Refused now (its error was shown): the line is cancelled from the sale.
    if (!CancelaLinhaVenda(t, tb.TbSit, seq)) continue;
    w.Venda.Total -= f.Total;
    w.Venda.ItensCancelados += f.Total;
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
