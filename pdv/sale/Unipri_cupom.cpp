// The fiscal coupon of the sale: its opening with the VOZ.INI note, and its
// payment before the recording.
#include <QLineEdit>
#include <functional>
#include <vector>

#include "pdv/core/parametros.h"
#include "pdv/core/programa.h"
#include "pdv/core/winpdv.h"
#include "pdv/sale/Unipri.h"
#include "pdv/sale/fiscal.h"
#include "pdv/sale/tabelas_venda.h"
#include "platform/bde/table.h"
#include "platform/ini/inifile.h"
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
  ini::TIniFile ini(core::ArquivoVozIni());
  if (estado.empty()) {
    ini.DeleteKey(kSecao, kEstado);
    ini.DeleteKey(kSecao, kNumero);
    return;
  }
  ini.WriteInteger(kSecao, kNumero, NumeroCupom);
  ini.WriteString(kSecao, kEstado, estado);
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

}  // namespace venda
