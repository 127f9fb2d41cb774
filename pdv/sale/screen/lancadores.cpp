// The dialogs the sale screen's keys open. Each runs with its dialog code set
// and gives the keyboard back to the screen when it ends.
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <exception>

#include "pdv/core/UniF6.h"
#include "pdv/core/UniF8a.h"
#include "pdv/core/ganchos.h"
#include "pdv/core/inicio.h"
#include "pdv/core/parametros.h"
#include "pdv/core/programa.h"
#include "pdv/core/registro_tabelas.h"
#include "pdv/core/tavro_calls.h"
#include "pdv/core/tela_venda.h"
#include "pdv/core/winpdv.h"
#include "pdv/products/UniIte.h"
#include "pdv/sale/dialogs/UniAutoriza.h"
#include "pdv/sale/dialogs/UniCPF_CNPJ.h"
#include "pdv/sale/dialogs/UniF1.h"
#include "pdv/sale/dialogs/UniF2.h"
#include "pdv/sale/dialogs/UniF5.h"
#include "pdv/sale/dialogs/UniF7.h"
#include "pdv/sale/dialogs/UniF9.h"
#include "pdv/sale/recording/grupos_tabelas.h"
#include "pdv/sale/screen/Unipri.h"
#include "pdv/sale/screen/documento.h"
#include "pdv/sale/screen/fiscal.h"
#include "pdv/sale/screen/ganchos_venda.h"
#include "pdv/sale/screen/localiza.h"
#include "pdv/sale/screen/mensagens.h"
#include "pdv/sale/screen/tabelas_venda.h"
#include "platform/bde/table.h"
#include "platform/vcl/application.h"
#include "platform/vcl/dialogs.h"

namespace venda {

namespace {
// The till dialog's own tables, when the mode keeps none of them open.
const char* const kFormCaixa = "ForF9";
}  // namespace

// TForAutoriza for a purpose, under dialog code 8: its modal result.
vcl::ModalResult TForPri::Autoriza(int finalidade) {
  // The dialog code is set before the dialog is built and set back to none only after its block
  // has destroyed it.
  core::TWinPdv& w = W();
  w.CodigoDialogo = core::dlgAutorizacao;
  vcl::ModalResult r;
  {
    TForAutoriza f(w, QApplication::activeWindow());
    f.Finalidade = finalidade;
    core::Ganchos.ExecutaModal(f);
    // The result is read inside the block, while the dialog still exists.
    r = f.Resultado();
  }
  w.CodigoDialogo = core::dlgNenhum;
  // Pending events are handled before the repaint, so the screen redraws over the closed dialog.
  vcl::ProcessMessages();
  repaint();
  return r;
}

void TForPri::MostraAjuda() {
  core::TWinPdv& w = W();
  w.CodigoDialogo = core::dlgAjuda;
  {
    TForF1 f(QApplication::activeWindow());
    core::Ganchos.ExecutaModal(f);
  }
  w.CodigoDialogo = core::dlgNenhum;
  vcl::ProcessMessages();
  repaint();
}

// TEF administration is the authorization dialog with purpose 2; its answer is not used.
void TForPri::AbreTEFAdministrativo() { Autoriza(2); }
void TForPri::AbreDocumentosNaoFiscais() {
  core::TWinPdv& w = W();
  w.CodigoDialogo = core::dlgDocumentos;
  std::string gravado;
  {
    TForF5 f(w, QApplication::activeWindow());
    core::Ganchos.ExecutaModal(f);
    // Only an accepted dialog's text is kept; otherwise `gravado` stays empty and MostraAviso is
    // handed the empty text.
    if (f.result() == QDialog::Accepted) gravado = f.Resultado();
  }
  w.CodigoDialogo = core::dlgNenhum;
  vcl::ProcessMessages();
  repaint();
  // The message line says what was recorded, as after a sale.
  MostraAviso(gravado);
}

void TForPri::AbreAjustesImpressora() {
  core::TWinPdv& w = W();
  w.CodigoDialogo = core::dlgConfigImpressora;
  {
    TForF7 f(QApplication::activeWindow());
    core::Ganchos.ExecutaModal(f);
  }
  w.CodigoDialogo = core::dlgNenhum;
  vcl::ProcessMessages();
  repaint();
}
namespace {

// The registry of a header default: its table and its code and name fields.
struct Registro {
  bde::TTable* tabela;
  const char* codigo;
  const char* nome;
};

// Any name other than "cliente" or "condicao" gives the sellers' table. The table may be null, and
// every caller checks it.
Registro RegistroPadrao(const std::string& qual) {
  const TabelasVenda& tb = Tabelas();
  if (qual == "cliente") return {tb.TbCli, "COD_CLI", "NOM_CLI"};
  if (qual == "condicao") return {tb.TbCond, "COD_CON", "NOM_CON"};
  return {tb.TbVen, "COD_VEN", "NOM_VEN"};
}

}  // namespace

void TForPri::AbreAjustesGerais() {
  // Anything but Yes from the authorization (purpose 0) leaves without opening the settings; the
  // code stays dlgAutorizacao while they run.
  if (Autoriza(0) != vcl::ModalResult::Yes) return;
  core::TWinPdv& w = W();
  w.CodigoDialogo = core::dlgAutorizacao;
  {
    core::AmbienteAjustes amb;
    amb.NomePorCodigo = [](const std::string& qual, int codigo, std::string& nome) {
      const Registro r = RegistroPadrao(qual);
      // False when the table is missing or no row has the code; on success the name is read from
      // the row Locate moved to.
      if (!r.tabela || !r.tabela->Locate(r.codigo, bde::Variant(int64_t{codigo}))) return false;
      nome = r.tabela->FieldByName(r.nome)->AsString();
      return true;
    };
    amb.CodigoPorNome = [](const std::string& qual, const std::string& nome, int& codigo) {
      const Registro r = RegistroPadrao(qual);
      if (!r.tabela || !r.tabela->Locate(r.nome, bde::Variant(nome))) return false;
      // The code field is narrowed to int.
      codigo = static_cast<int>(r.tabela->FieldByName(r.codigo)->AsInteger());
      return true;
    };
    amb.Localiza = [](const std::string& qual, const std::string& texto, bool selecao, std::string& nome, int& codigo) {
      // The search runs first and picks its own table; the name and code are then read from the
      // current row of the table RegistroPadrao gives for the same name.
      const bool achou = qual == "cliente"    ? LocalizaCliente(texto, selecao)
                         : qual == "condicao" ? LocalizaCondicao(texto, selecao)
                                              : LocalizaVendedor(texto, selecao);
      const Registro r = RegistroPadrao(qual);
      if (!achou || !r.tabela) return false;
      nome = r.tabela->FieldByName(r.nome)->AsString();
      codigo = static_cast<int>(r.tabela->FieldByName(r.codigo)->AsInteger());
      return true;
    };
    amb.AplicaPadroesVenda = [this] {
      // Seller, condition and customer fields are enabled and emptied, and their codes zeroed,
      // before the header defaults fill them in again.
      for (QLineEdit* e : {Ed_Vend, Ed_Cond, Ed_Cli}) {
        e->setEnabled(true);
        e->clear();
      }
      CodigoVendedor = CodigoCondicao = CodigoCliente = 0;
      // The unit price, discount and quantity fields stay editable unless Campos_Valor is exactly
      // "sim".
      CamposValorAtivos = core::ParamGerais.Campos_Valor != "sim";
      for (QLineEdit* e : {Ed_Unit, Ed_Desconto, Ed_Quant}) e->setEnabled(CamposValorAtivos);
      AplicaPadroesCabecalho();
    };
    amb.Repinta = [this] { repaint(); };
    core::TForF8a f(w, amb, this);
    core::Ganchos.ExecutaModal(f);
  }
  w.CodigoDialogo = core::dlgNenhum;
  vcl::ProcessMessages();
  repaint();
}

// NFC-e reprint is the authorization dialog with purpose 1; its answer is not used.
void TForPri::AbreRepoNFCe() { Autoriza(1); }

void TForPri::AbreCancelamentoItem() {
  core::TWinPdv& w = W();
  bool cancelado = false;
  {
    // No dialog code is set while this dialog runs; the code is set to none only after it closes.
    TForF2 f(*this, QApplication::activeWindow());
    core::Ganchos.ExecutaModal(f);
    cancelado = f.result() == QDialog::Accepted;
  }
  vcl::ProcessMessages();
  repaint();
  // However the dialog ended, the next bar code goes to the code field, as
  // after every dialog; the message line keeps the item a cancel showed (the
  // list's leaving finds nothing of its own to undo).
  const QString aviso = cancelado ? Ed_PainelInferior->text() : QString();
  listaPreparada_ = false;
  LMDListBox1->clearSelection();
  w.CodigoDialogo = core::dlgNenhum;
  AtualizaTotalItem(false);
  Foca(Ed_Codigo);
  Ed_PainelInferior->setText(aviso);
}

std::string TForPri::AbreDocumentoConsumidor() {
  std::string doc;
  {
    TForCPF_CNPJ f(QApplication::activeWindow());
    core::Ganchos.ExecutaModal(f);
    // The typed text is returned however the dialog ended.
    doc = f.Texto();
  }
  repaint();
  vcl::ProcessMessages();
  return doc;
}

// The library lookup with the sale screen's company table.
std::string TForPri::IncluiCPFNFe() { return venda::IncluiCPFNFe(Tabelas().TbEmp, W()); }

void TForPri::AbreCadastroProdutos() {
  core::TWinPdv& w = W();
  w.CodigoDialogo = core::dlgCadastroProdutos;
  {
    produtos::TForIte ite(QApplication::activeWindow());
    // Unlike the other dialogs, this one falls back to exec() when no modal hook is bound.
    if (core::Ganchos.ExecutaModal)
      core::Ganchos.ExecutaModal(ite);
    else
      ite.exec();
  }
  w.CodigoDialogo = core::dlgNenhum;
  vcl::ProcessMessages();
  repaint();
}

void TForPri::AbreModoOperacao() {
  core::TWinPdv& w = W();
  w.CodigoDialogo = core::dlgModoOperacao;
  bool aplicado = false;
  {
    core::AmbienteModo amb;
    // The stock group is always opened; in consulta mode the PDV and registry groups are not.
    amb.AbreGrupos = [](int modo) {
      recording::AbreGrupoEstoque(modo);
      if (modo == core::modoConsulta) return;
      recording::AbreGrupoPdv(modo);
      recording::AbreGrupoRegistros(modo);
    };
    // Frees the printer in force at the moment the dialog calls this.
    amb.LiberaECF = [] { Fiscal().LiberaECF(); };
    amb.AdaptaTela = [this] {
      AtualizaTotalItem(false);
      Ed_PainelInferior->clear();
      Ed_Codigo->clear();
      LMDSimpleLabel12->setText("Vendedor : ");
      AjustaTelaModo();
      LbModo->setText(core::CaptionModo(W().Modo));
    };
    core::TForF6 f(w, amb, this);
    core::Ganchos.ExecutaModal(f);
    // Read inside the block; only an applied mode restarts the screen below.
    aplicado = f.ModoAplicado();
  }
  w.CodigoDialogo = core::dlgNenhum;
  vcl::ProcessMessages();
  repaint();
  // The screen starts over in the new mode, as after the login.
  if (aplicado && !core::FimSolicitado()) FormActivate();
}

bool TForPri::AbreFechaCaixa(core::TCodigoDialogo codigo) {
  core::TWinPdv& w = W();
  // Refused only when recording locally with the till open; a closed till passes, so it can still
  // be opened here.
  if (w.GravacaoLocal && w.CaixaAberto) {
    vcl::MessageDlg("Caixa não pode ser fechado, pois o sistema de arquivos\r\n está em modo LOCAL",
                    vcl::DlgType::Confirmation, vcl::DlgButtons::OK);
    return false;
  }
  // Price enquiry keeps only the stock open; closing a till left open there
  // writes the till's and the terminal's tables, opened for the dialog alone.
  bde::TTable* cxp = GanchosVenda.TabelasDoCaixa().TbCxp;
  // The dialog opens its own group only for an open till whose TbCxp is null or inactive. Example:
  // price enquiry with the till left open, TbCxp inactive, so the PDV group is opened under ForF9
  // and closed after the dialog.
  const bool grupoProprio = w.CaixaAberto && (!cxp || !cxp->Active());
  if (grupoProprio) {
    bool aberto = false;
    // An exception is reported and leaves `aberto` false, so the form's tables are closed before
    // returning false.
    try {
      aberto = recording::AbreGrupoPdv(std::string(kFormCaixa));
    } catch (const std::exception& e) {
      core::TrataErro("Erro na abertura das tabelas", e);
    }
    if (!aberto) {
      core::FechaTabelasForm(kFormCaixa);
      return false;
    }
  }
  w.CodigoDialogo = codigo;
  bool feito = false;
  {
    TForF9 f(w, this);
    // The dialog reaches the screen's printer activation through this callback.
    f.AtivaECF = [this] { AtivaECF(); };
    core::Ganchos.ExecutaModal(f);
    feito = f.Concluido();
    // The dialog's message is shown only when the dialog reports it finished.
    if (feito) MostraAviso(f.Resultado());
  }
  // Closed after the dialog's block has destroyed it, and only when this call opened the group.
  if (grupoProprio) core::FechaTabelasForm(kFormCaixa);
  w.CodigoDialogo = core::dlgNenhum;
  // The till state is shown again whatever the dialog did.
  MostraEstadoCaixa();
  vcl::ProcessMessages();
  repaint();
  return feito;
}

}  // namespace venda
