#include "pdv/sale/recording/cabecalho.h"

#include <cmath>

#include "pdv/sale/recording/gravacao_tabelas.h"
#include "pdv/sale/recording/impostos.h"
#include "pdv/sale/recording/razao_venda.h"
#include "platform/bde/dataset.h"
#include "platform/bde/field.h"
#include "platform/bde/table.h"
#include "platform/ini/inifile.h"
#include "platform/rtl/convert.h"
#include "platform/rtl/paths.h"

namespace recording {

int FlagTransferencia(bool tabelasLocais, int modo, bool ecfAtiva) {
  if (!tabelasLocais) return 1;
  return (modo == core::modoVenda && ecfAtiva) ? 3 : 2;
}

void PreencheCabecalhoVenda(bde::TDataSet& tb, const core::TWinPdv& w, const DadosCabecalho& d) {
  const core::recVenda& v = w.Venda;
  const rtl::TDateTime hoje = std::floor(d.agora);
  auto texto = [&](const char* campo, const std::string& valor) { tb.FieldByName(campo)->SetAsString(valor); };
  auto inteiro = [&](const char* campo, int64_t valor) { tb.FieldByName(campo)->SetAsInteger(valor); };
  auto numero = [&](const char* campo, double valor) { tb.FieldByName(campo)->SetAsFloat(valor); };
  auto data = [&](const char* campo, rtl::TDateTime valor) { tb.FieldByName(campo)->SetAsDateTime(valor); };

  inteiro("PED_MSA", v.Pedido);
  inteiro("NNF_MSA", d.status == "C" ? v.Documento : 0);
  // While the recording is unfinished the header names its terminal, so that
  // only that terminal (or anyone once it has stopped) cleans it up; a
  // header of a fiscal coupon names it for good, so that the station finds
  // its own coupon's order and never another's with the same numbers.
  const bool cupom = w.Ecf.EmUso && v.Documento != 0;
  inteiro("NRM_MSA", d.status == "G" || cupom ? rtl::StrToIntDef(w.Terminal, 0) : 0);
  texto("FFT_MSA", "N");
  texto("STA_MSA", d.status);
  texto("NAT_MSA", v.Cfop);
  texto("ENF_MSA", "65");
  texto("SNF_MSA", v.Serie);
  data("DAT_MSA", hoje);
  data("DEM_MSA", hoje);
  data("HOR_MSA", d.agora);
  inteiro("CLI_MSA", v.Cliente);
  inteiro("CON_MSA", v.Condicao);
  inteiro("VEN_MSA", v.Vendedor);
  inteiro("TRA_MSA", v.Transportadora);
  texto("FRE_MSA", "");
  numero("VOL_MSA", 0);
  texto("ESP_MSA", "");
  texto("MAR_MSA", "");
  texto("NUM_MSA", "");
  for (const char* campo : {"BRU_MSA", "LIQ_MSA", "VFR_MSA", "VSE_MSA"}) numero(campo, 0);
  texto("END_MSA", "");
  texto("OBS_MSA", "");
  // The sale's surcharge is in TOT_MSA as its other charges. A discount above
  // the goods was netted against the surcharge over the rows: the header
  // says the same, so the rows and VOD_MSA add up to TOT_MSA.
  EscreveCobranca(tb, CobrancaDaVenda(v.Total, v.Desconto, v.Acrescimo));
  numero("TRC_MSA", v.Troco.ToDouble());
  data("DSA_MSA", hoje);
  data("HSA_MSA", d.agora);
  numero("SOC_MSA", 0);
  data("DEN_MSA", hoje);
  numero("VIF_MSA", 0);
  numero("IFT_MSA", 0);
  texto("PLV_MSA", "");
  texto("UFV_MSA", "");
  numero("IRF_MSA", 0);
  texto("MOD_MSA", "65");
  inteiro("NEQ_MSA", w.Ecf.NumeroImpressora);
  texto("NSF_MSA", w.Ecf.NumeroSerie);
  inteiro("CPF_MSA", w.Ecf.EmUso ? v.Documento : 0);
  numero("VCC_MSA", v.ItensCancelados);
  numero("VIR_MSA", 0);
  numero("VSO_MSA", 0);
  texto("SSN_MSA", v.SubSerie);
  inteiro("NOP_MSA", d.periodo);
  inteiro("FLG_MSA", d.flag);
}

bool GravaCabecalhoVenda(bde::TTable& tbVenPdv, core::TWinPdv& w, const DadosCabecalho& d,
                         const std::function<int()>& proximoPedido) {
  int pedido = w.Venda.Pedido;
  for (;;) {
    tbVenPdv.Refresh();
    if (!tbVenPdv.Locate("PED_MSA", bde::Variant(static_cast<int64_t>(pedido)))) break;
    pedido = proximoPedido();
    if (pedido < 0) return false;
  }
  w.Venda.Pedido = pedido;
  tbVenPdv.Append();
  try {
    PreencheCabecalhoVenda(tbVenPdv, w, d);
    tbVenPdv.Post();
  } catch (...) {
    tbVenPdv.Cancel();
    throw;
  }
  return true;
}

}  // namespace recording

namespace recording {
namespace {

// Gives up the allocation lock of an allocation outside a transaction (the
// engine drops it with the abandoned row; inside one it stays to the end).
void AbandonaAlocacao(bde::TTable& t) noexcept {
  try {
    if (t.State() == bde::TDataSetState::dsBrowse) t.Append();
    t.Cancel();
  } catch (...) {
  }
}

}  // namespace

namespace {

// The company counter `campo` + 1, posted, under the company table's
// allocation lock (held to the end of the caller's transaction).
int ProximoNumeroCampo(bde::TTable& tbEmp, int empresa, const char* campo, std::string* erro) {
  try {
    // Only for its lock: the counter is the company row's, not a maximum.
    tbEmp.NextNumber("PEN_EMP");
    tbEmp.Refresh();
    if (!tbEmp.Locate("COD_EMP", bde::Variant(static_cast<int64_t>(empresa)))) {
      if (erro) *erro = "Empresa " + std::to_string(empresa) + " não encontrada";
      AbandonaAlocacao(tbEmp);
      return -1;
    }
    tbEmp.Edit();
    const int64_t numero = tbEmp.FieldByName(campo)->AsInteger() + 1;
    tbEmp.FieldByName(campo)->SetAsInteger(numero);
    tbEmp.Post();
    return static_cast<int>(numero);
  } catch (const std::exception& e) {
    if (tbEmp.State() != bde::TDataSetState::dsInactive) AbandonaAlocacao(tbEmp);
    // Held by another station for a moment: the caller's step waits for it.
    if (ErroDeTrava(e)) throw;
    if (erro) *erro = e.what();
    return -1;
  }
}

std::string CampoSerie(int serie) { return "NM" + std::to_string(serie) + "_EMP"; }

}  // namespace

int ProximoNumeroPedido(bde::TTable& tbEmp, int empresa, std::string* erro) {
  return ProximoNumeroCampo(tbEmp, empresa, "PEN_EMP", erro);
}

int SerieNotaFiscal(const std::string& arquivoModelo) {
  if (!rtl::FileExists(arquivoModelo)) return 1;
  const int serie = ini::TIniFile(arquivoModelo).ReadInteger("PROPRIEDADES", "NUMERO_MODELO", 0);
  return serie >= 1 && serie <= 3 ? serie : 0;
}

int ProximoNumeroNota(bde::TTable& tbEmp, int empresa, int serie, std::string* erro) {
  if (serie < 1 || serie > 3) {
    if (erro) *erro = "Série de nota fiscal inválida: " + std::to_string(serie);
    return -1;
  }
  return ProximoNumeroCampo(tbEmp, empresa, CampoSerie(serie).c_str(), erro);
}

bool DevolveNumeroNota(bde::TTable& tbEmp, int empresa, int serie, int numero, std::string* erro) {
  tbEmp.NextNumber("PEN_EMP");  // only for its lock
  tbEmp.Refresh();
  if (!tbEmp.Locate("COD_EMP", bde::Variant(static_cast<int64_t>(empresa)))) {
    if (erro) *erro = "Empresa " + std::to_string(empresa) + " não encontrada";
    return false;
  }
  const std::string campo = CampoSerie(serie);
  if (tbEmp.FieldByName(campo)->AsInteger() != numero) {
    if (erro) *erro = "outro número já foi tomado depois dele";
    return false;
  }
  tbEmp.Edit();
  tbEmp.FieldByName(campo)->SetAsInteger(numero - 1);
  tbEmp.Post();
  return true;
}

}  // namespace recording
