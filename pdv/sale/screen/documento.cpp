/*
 * Issues the fiscal document for a finished sale: an NFC-e through a library loaded on demand when
 * the company is set for it, otherwise a printed invoice through TCvort. Both paths take a number
 * first, log it in the event log, and hand it back when generation or printing fails or throws,
 * rethrowing afterwards. The printed path marks the number on the pending header (NNF_MSA) in a
 * short transaction before printing, and clears that mark when the number is handed back.
 * ImprimeNotaFiscal is the entry point and picks the path; it empties the status line and drops
 * the receivables filter on every exit.
 */
#include "pdv/sale/screen/documento.h"

#include <exception>
#include <stdexcept>

#include "interfaces/nfe.h"
#include "pdv/core/dados_util.h"
#include "pdv/core/eventos.h"
#include "pdv/core/nfe.h"
#include "pdv/core/parametros.h"
#include "pdv/core/sessao.h"
#include "pdv/core/tabpadroes.h"
#include "pdv/core/tela_venda.h"
#include "pdv/sale/recording/cabecalho.h"
#include "pdv/sale/recording/nfce.h"
#include "platform/bde/field.h"
#include "platform/bde/table.h"
#include "platform/rtl/convert.h"
#include "platform/rtl/currency.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/strings.h"
#include "platform/vcl/dialogs.h"

namespace venda {

namespace {

bde::Variant Inteiro(int64_t v) { return bde::Variant(v); }

void Informa(const std::string& texto) { vcl::MessageDlg(texto, vcl::DlgType::Information, vcl::DlgButtons::OK); }

// Progress callback handed to the library: a null text is shown as an empty message, and the
// context pointer is not used.
void Progresso(const char* texto, void*) { core::MostraMensagemNFe(std::string(texto ? texto : "")); }

// The company row of `empresa`, read anew; false when it is missing.
bool PosicionaEmpresa(bde::TTable& emp, int empresa) {
  emp.Refresh();
  return emp.Locate("COD_EMP", Inteiro(empresa));
}

// Label used in every NFC-e log entry; number 15 of order 200 gives "NFC-e 15 do pedido 200".
std::string Nfce(int numero, int pedido) {
  return "NFC-e " + std::to_string(numero) + " do pedido " + std::to_string(pedido);
}

// The pending header of `pedido`, in edit; a try the lock made run again
// may have left it in edit.
bde::TTable& EditaCabecalho(bde::TTable& ven, int pedido) {
  // Cancelling first drops an edit left open by an earlier failed try, so Refresh and Locate start
  // from browse state.
  if (ven.State() != bde::TDataSetState::dsBrowse) ven.Cancel();
  ven.Refresh();
  if (!ven.Locate("PED_MSA", Inteiro(pedido)))
    throw std::runtime_error("Pedido " + std::to_string(pedido) + " não encontrado");
  ven.Edit();
  return ven;
}

// Gives the number back; the event log says what became of it.
void Devolve(bde::TTable& nfce, int numero, int pedido) {
  std::string erro;
  // The result says whether the number went back; when it did not, erro holds the reason that is
  // logged.
  if (recording::DevolveNumeroNFCe(nfce, numero, pedido, &erro))
    core::RegistraEvento(Nfce(numero, pedido) + " devolvida: não gerada");
  else
    core::RegistraEvento(Nfce(numero, pedido) + " não gerada e não devolvida: " + erro);
}

// The number and its mark on the pending header, in one short transaction:
// a kill after it leaves an order whose clean-up knows its invoice.
int PesquisaNumeroNota(recording::TabelasVenda& t, int empresa, int serie, int pedido) {
  core::MostraMensagemNFe(std::string("Pesquisando número de Documento"));
  int numero = -1;
  std::string erro;
  // Both tables must exist, otherwise ok is false and the transaction never runs.
  const bool ok = t.TbEmp && t.TbVenPdv && recording::TransacaoCurta(*t.TbEmp, &erro, [&] {
                    numero = recording::ProximoNumeroNota(*t.TbEmp, empresa, serie, &erro);
                    // A negative number throws with ProximoNumeroNota's reason, so the header is
                    // never marked with it.
                    if (numero < 0) throw std::runtime_error(erro);
                    bde::TTable& ven = EditaCabecalho(*t.TbVenPdv, pedido);
                    ven.FieldByName("NNF_MSA")->SetAsInteger(numero);
                    ven.Post();
                  });
  // Shown whether or not a number was found.
  core::MostraMensagemNFe(std::string("Aguarde imprimindo nota fiscal"));
  if (ok) return numero;
  // A failure can leave the header in edit; cancelling returns it to browse before the error
  // dialog.
  if (t.TbVenPdv && t.TbVenPdv->State() != bde::TDataSetState::dsBrowse) t.TbVenPdv->Cancel();
  vcl::MessageDlg("Erro : " + erro, vcl::DlgType::Error, vcl::DlgButtons::OK);
  return -1;
}

// Gives the invoice number back while nobody took a later one, and takes
// its mark off the pending header; the event log says which.
void DevolveNota(recording::TabelasVenda& t, int empresa, int serie, int numero, int pedido, const std::string& nota) {
  std::string motivo;
  bool devolvida = false;
  // Only reached after PesquisaNumeroNota returned a number, which needs both TbEmp and TbVenPdv
  // to be non-null, so they are dereferenced here without a check.
  const bool ok = recording::TransacaoCurta(*t.TbEmp, &motivo, [&] {
    devolvida = recording::DevolveNumeroNota(*t.TbEmp, empresa, serie, numero, &motivo);
    bde::TTable& ven = *t.TbVenPdv;
    if (ven.State() != bde::TDataSetState::dsBrowse) ven.Cancel();
    ven.Refresh();
    if (ven.Locate("PED_MSA", Inteiro(pedido))) {
      ven.Edit();
      // Zero clears the mark, so the order no longer refers to this invoice.
      ven.FieldByName("NNF_MSA")->SetAsInteger(0);
      ven.Post();
    }
  });
  if (!ok && t.TbVenPdv->State() != bde::TDataSetState::dsBrowse) t.TbVenPdv->Cancel();
  // "devolvida" is logged only when both the transaction and the hand-back succeeded; any other
  // outcome is logged as a numbering gap with its reason.
  if (ok && devolvida)
    core::RegistraEvento(nota + " não impressa: devolvida");
  else
    core::RegistraEvento(nota + " não impressa e não devolvida, lacuna na numeração: " + motivo);
}

}  // namespace

bool GeraNFCe(recording::TabelasVenda& t, core::TWinPdv& w, const std::string& consumidor) {
  const int empresa = rtl::StrToIntDef(w.Empresa, 0);
  // Without the company's NFe configuration file, nothing is reserved.
  if (!rtl::FileExists(core::ArquivoConfigNFe(empresa))) {
    Informa("Arquivo de Configuraçoes da NFe nao encontrado");
    return false;
  }
  // When TestaBackup reports true, emission stops with no message.
  if (core::TestaBackup()) return false;
  if (!t.TbEmp || !t.TbVenPdv || !t.TbNFCE) return false;
  bde::TTable& emp = *t.TbEmp;
  if (!PosicionaEmpresa(emp, empresa)) return false;
  int32_t codigo = static_cast<int32_t>(emp.FieldByName("COD_EMP")->AsInteger());
  // NM4_EMP goes to ReservaNumeroNFCe as the proposed number.
  const int proposto = static_cast<int>(emp.FieldByName("NM4_EMP")->AsInteger());
  // The order and the total as recorded (the total after the condition's
  // discount, what the customer pays).
  bde::TTable& ven = *t.TbVenPdv;
  ven.Refresh();
  if (!ven.Locate("PED_MSA", Inteiro(w.Venda.Pedido))) return false;
  int32_t pedido = static_cast<int32_t>(ven.FieldByName("PED_MSA")->AsInteger());
  const rtl::Currency total = rtl::Currency::FromDouble(ven.FieldByName("TOT_MSA")->AsFloat());

  std::string erro;
  // From here on, every failing path hands this reserved number back through Devolve.
  const int numero = recording::ReservaNumeroNFCe(*t.TbNFCE, proposto, pedido, &erro);
  if (numero <= 0) {
    vcl::MessageDlg("Erro : " + erro, vcl::DlgType::Error, vcl::DlgButtons::OK);
    return false;
  }
  core::RegistraEvento(Nfce(numero, pedido) + " reservada");

  bool gerada = false;
  try {
    if (!core::CarregaNFE()) {
      Devolve(*t.TbNFCE, numero, pedido);
      return false;
    }
    auto gera = reinterpret_cast<TfGeraXMLNFCE>(core::FuncaoNFE("fGeraXMLNFCE"));
    if (!gera) {
      Informa("Erro na carga da função fGeraXMLNFCE");
      Devolve(*t.TbNFCE, numero, pedido);
      return false;
    }
    const std::string pastaVoz = core::PastaTabelasVOZ(w.Empresa);
    // codigo and pedido are passed by pointer, and the total in its scaled integer form.
    gerada = gera(&codigo, &pedido, numero, total.Scaled(), &Progresso, nullptr, consumidor.c_str(),
                  core::DiretorioEmpresa.c_str(), pastaVoz.c_str(), core::DiretorioCentral.c_str(),
                  core::CaminhoBase.c_str());
    core::LiberaNFE();
  } catch (...) {
    // The library is released and the number handed back before the exception goes on to the
    // caller.
    core::LiberaNFE();
    Devolve(*t.TbNFCE, numero, pedido);
    throw;
  }
  if (!gerada) {
    Devolve(*t.TbNFCE, numero, pedido);
    return false;
  }
  core::RegistraEvento(Nfce(numero, pedido) + " emitida");
  return true;
}

// Returns the text the library writes into a 64-byte buffer, or an empty string on a load failure,
// a missing function or any exception. When the company row is missing, the code parsed from
// w.Empresa is used instead.
std::string IncluiCPFNFe(bde::TTable* tbEmp, const core::TWinPdv& w) {
  try {
    const int empresa = rtl::StrToIntDef(w.Empresa, 0);
    int32_t codigo = empresa;
    if (tbEmp && PosicionaEmpresa(*tbEmp, empresa))
      codigo = static_cast<int32_t>(tbEmp->FieldByName("COD_EMP")->AsInteger());
    if (!core::CarregaNFE()) return "";
    auto inclui = reinterpret_cast<TfTEFIncluiCPF>(core::FuncaoNFE("fTEFIncluiCPF"));
    if (!inclui) {
      Informa("Erro na carga da função fTEFIncluiCPF");
      return "";
    }
    char documento[64] = {0};
    const std::string pastaVoz = core::PastaTabelasVOZ(w.Empresa);
    inclui(documento, sizeof documento, &codigo, core::DiretorioEmpresa.c_str(), pastaVoz.c_str(),
           core::DiretorioCentral.c_str(), core::CaminhoBase.c_str(), core::VersaoPrograma.c_str());
    core::LiberaNFE();
    return documento;
  } catch (...) {
    return "";
  }
}

bool TImpressaoNotaFiscal::ImprimeNotaFiscal(core::TWinPdv& w, recording::TabelasVenda& t) {
  // Reset first, so any run that is not a successful NFC-e leaves nfce_ false.
  nfce_ = false;
  core::MostraMensagemNFe(std::string("Aguarde imprimindo nota fiscal"));
  // Whatever happens, the bottom line is emptied and the receivables lose
  // the filter the printing may have set.
  struct Limpa {
    bde::TTable* lan;
    // Exceptions are swallowed because this destructor also runs while an exception is unwinding.
    ~Limpa() {
      try {
        core::MostraMensagemNFe(std::string());
        if (lan && lan->Active()) {
          lan->SetFilter("");
          lan->SetFiltered(false);
        }
      } catch (...) {
      }
    }
  } limpa{t.TbLanRecPdv};

  recording::DadosEmpresa dados;
  if (t.TbEmp) recording::LeEmpresa(*t.TbEmp, rtl::StrToIntDef(w.Empresa, 0), dados);
  // Byte 96 of the company data set to "S", with the NFE library file present, selects NFC-e;
  // anything else takes the printed invoice path.
  if (dados.Caractere(96) == "S" && rtl::FileExists(core::ArquivoNFE())) {
    nfce_ = GeraNFCe(t, w, consumidor_);
    // Refreshed whatever GeraNFCe returned.
    if (t.TbVenPdv) t.TbVenPdv->Refresh();
    return nfce_;
  }
  fiscal::TCvort cvort;
  cvort.StatusImpressora = false;
  cvort.SetTbCabecalhoName("TbVenPdv.db");
  cvort.SetTbDetalhesName("TbMspPdv.db");
  cvort.TbLan = t.TbLanRecPdv;
  cvort.TbSt = t.TbSt;
  // Optional hook that lets the caller adjust the printer object before its settings are
  // completed.
  if (preparaCvort_) preparaCvort_(cvort);
  return ImprimeNotaVenda(t, w, cvort);
}

bool ImprimeNotaVenda(recording::TabelasVenda& t, core::TWinPdv& w, fiscal::TCvort& cvort) {
  const std::string& modelo = w.Venda.ModeloNota;
  // A blank model name passes; a non-blank one must be a plain file name.
  if (!rtl::Trim(modelo).empty() && !rtl::IsPlainFileName(modelo)) {
    vcl::MessageDlg("Nome inválido de arquivo de modelo de nota fiscal: " + modelo, vcl::DlgType::Error,
                    vcl::DlgButtons::OK);
    return false;
  }
  const std::string local = rtl::IncluiBarra(core::ParamGerais.LOCAL);
  // Refuses a missing file (also the folder itself, for a condition without one).
  cvort.SetArquivoINI(local + "Reports/" + modelo);
  // Zero means the INI gave no valid NUMERO_MODELO, so no number is taken.
  const int serie = recording::SerieNotaFiscal(cvort.ArquivoINI());
  if (serie == 0) {
    vcl::MessageDlg("NUMERO_MODELO inválido no arquivo " + modelo, vcl::DlgType::Error, vcl::DlgButtons::OK);
    return false;
  }
  cvort.SetDiretorioEmpresa(rtl::IncluiBarra(core::ParamGerais.path_pdv) + "Tabelas/" + w.Empresa);
  const int itens = rtl::StrToIntDef(w.EmpresaItens, 0);
  // An EmpresaItens of 1 or more names the central tables' folder; "0" or a non-numeric value
  // falls back to w.Empresa.
  cvort.SetDiretorioEmpresaCentral(local + "Tabelas/" + (itens >= 1 ? w.EmpresaItens : w.Empresa));
  cvort.SetNumeroDocumentoOrigem(w.Venda.Pedido);
  if (t.TbVenPdv) cvort.SetTbCabecalhoName(rtl::ExtractFileName(t.TbVenPdv->TableName));
  if (t.TbMspPdv) cvort.SetTbDetalhesName(rtl::ExtractFileName(t.TbMspPdv->TableName));

  const int empresa = rtl::StrToIntDef(w.Empresa, 0);
  const int pedido = w.Venda.Pedido;
  // The number is taken and marked on the header before printing; a result of 0 or -1 stops here
  // with nothing to hand back.
  const int numero = PesquisaNumeroNota(t, empresa, serie, pedido);
  if (numero <= 0) return false;
  const std::string nota = "Nota fiscal " + std::to_string(numero) + " série " + std::to_string(serie) + " do pedido " +
                           std::to_string(pedido);
  core::RegistraEvento(nota + " tomada");
  bool impressa = false;
  try {
    cvort.SetProximoNumero(numero);
    impressa = cvort.Imprimir();
  } catch (...) {
    DevolveNota(t, empresa, serie, numero, pedido, nota);
    // Documento is cleared before rethrowing, so the sale does not keep a number that was handed
    // back or left as a gap.
    w.Venda.Documento = 0;
    throw;
  }
  if (!impressa) {
    DevolveNota(t, empresa, serie, numero, pedido, nota);
    w.Venda.Documento = 0;
    return false;
  }
  // Set only once printing succeeded.
  w.Venda.Documento = numero;
  core::RegistraEvento(nota + " impressa");
  return true;
}

}  // namespace venda
