// The dialogs the sale screen's keys open. Each runs with its dialog code set
// and gives the keyboard back to the screen when it ends. Dialogs not built
// yet say so and end as cancelled.
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "pdv/core/UniF6.h"
#include "pdv/core/inicio.h"
#include "pdv/core/programa.h"
#include "pdv/core/tela_venda.h"
#include "pdv/core/winpdv.h"
#include "pdv/products/UniIte.h"
#include "pdv/sale/UniAutoriza.h"
#include "pdv/sale/UniCPF_CNPJ.h"
#include "pdv/sale/UniF1.h"
#include "pdv/sale/UniF2.h"
#include "pdv/sale/UniF5.h"
#include "pdv/sale/UniF7.h"
#include "pdv/sale/UniF9.h"
#include "pdv/sale/Unipri.h"
#include "pdv/sale/documento.h"
#include "pdv/sale/fiscal.h"
#include "pdv/sale/tabelas_venda.h"
#include "pdv/sale/mensagens.h"
#include "pdv/sale/recording/grupos_tabelas.h"
#include "platform/vcl/application.h"
#include "platform/vcl/dialogs.h"

namespace venda {

namespace {

// Runs a dialog that does not exist yet under its code: the message, then the
// code a cancelled dialog leaves.
int DialogoAusente(core::TWinPdv& w, int codigo) {
  w.CodigoDialogo = codigo;
  vcl::MessageDlg(kNaoDisponivel, vcl::DlgType::Information, vcl::DlgButtons::OK);
  w.CodigoDialogo = -1;
  const int deixado = w.CodigoDialogo;
  w.CodigoDialogo = 0;
  vcl::ProcessMessages();
  return deixado;
}

}  // namespace

// TForAutoriza for a purpose, under dialog code 8: its modal result.
vcl::ModalResult TForPri::Autoriza(int finalidade) {
  core::TWinPdv& w = W();
  w.CodigoDialogo = 8;
  vcl::ModalResult r;
  {
    TForAutoriza f(w, QApplication::activeWindow());
    f.Finalidade = finalidade;
    core::ExecutaModal(f);
    r = f.Resultado();
  }
  w.CodigoDialogo = 0;
  vcl::ProcessMessages();
  repaint();
  return r;
}

void TForPri::MostraAjuda() {
  core::TWinPdv& w = W();
  w.CodigoDialogo = 1;
  {
    TForF1 f(QApplication::activeWindow());
    core::ExecutaModal(f);
  }
  w.CodigoDialogo = 0;
  vcl::ProcessMessages();
  repaint();
}

void TForPri::AbreTEFAdministrativo() { Autoriza(2); }
void TForPri::AbreDocumentosNaoFiscais() {
  core::TWinPdv& w = W();
  w.CodigoDialogo = 5;
  {
    TForF5 f(w, QApplication::activeWindow());
    core::ExecutaModal(f);
  }
  w.CodigoDialogo = 0;
  vcl::ProcessMessages();
  repaint();
}

void TForPri::AbreAjustesImpressora() {
  core::TWinPdv& w = W();
  w.CodigoDialogo = 7;
  {
    TForF7 f(QApplication::activeWindow());
    core::ExecutaModal(f);
  }
  w.CodigoDialogo = 0;
  vcl::ProcessMessages();
  repaint();
}
void TForPri::AbreAjustesGerais() {
  if (Autoriza(0) != vcl::ModalResult::Yes) return;
  DialogoAusente(W(), 8);
  repaint();
}

void TForPri::AbreRepoNFCe() { Autoriza(1); }

void TForPri::AbreCancelamentoItem() {
  // The list keeps the keyboard (code 2) around the item cancel dialog.
  core::TWinPdv& w = W();
  {
    TForF2 f(*this, QApplication::activeWindow());
    core::ExecutaModal(f);
  }
  w.CodigoDialogo = 2;
  vcl::ProcessMessages();
  repaint();
  // The last line gone: the list has nothing left to hold the keyboard for.
  if (LinhasItens() == 0) {
    w.CodigoDialogo = 0;
    Foca(Ed_Codigo);
  }
}

std::string TForPri::AbreDocumentoConsumidor() {
  std::string doc;
  {
    TForCPF_CNPJ f(QApplication::activeWindow());
    core::ExecutaModal(f);
    doc = f.Texto();
  }
  repaint();
  vcl::ProcessMessages();
  return doc;
}

std::string TForPri::IncluiCPFNFe() { return venda::IncluiCPFNFe(Tabelas().TbEmp, W()); }

void TForPri::AbreCadastroProdutos() {
  core::TWinPdv& w = W();
  w.CodigoDialogo = 12;
  {
    produtos::TForIte ite(QApplication::activeWindow());
    if (core::ExecutaModal)
      core::ExecutaModal(ite);
    else
      ite.exec();
  }
  w.CodigoDialogo = 0;
  vcl::ProcessMessages();
  repaint();
}

void TForPri::AbreModoOperacao() {
  core::TWinPdv& w = W();
  w.CodigoDialogo = 6;
  bool aplicado = false;
  {
    core::AmbienteModo amb;
    amb.AbreGrupos = [](int modo) {
      recording::AbreGrupoEstoque(modo);
      if (modo == 1) return;
      recording::AbreGrupoPdv(modo);
      recording::AbreGrupoRegistros(modo);
    };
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
    core::ExecutaModal(f);
    aplicado = f.ModoAplicado();
  }
  w.CodigoDialogo = 0;
  vcl::ProcessMessages();
  repaint();
  // The screen starts over in the new mode, as after the login.
  if (aplicado && !core::FimSolicitado()) FormActivate();
}

bool TForPri::AbreFechaCaixa(int codigo) {
  core::TWinPdv& w = W();
  if (w.GravacaoLocal != 0 && w.CaixaAberto == 1) {
    vcl::MessageDlg("Caixa não pode ser fechado, pois o sistema de arquivos\r\n está em modo LOCAL",
                    vcl::DlgType::Confirmation, vcl::DlgButtons::OK);
    return false;
  }
  w.CodigoDialogo = codigo;
  bool feito = false;
  {
    TForF9 f(w, this);
    f.AtivaECF = [this] { AtivaECF(); };
    core::ExecutaModal(f);
    feito = f.Concluido();
  }
  w.CodigoDialogo = 0;
  vcl::ProcessMessages();
  repaint();
  return feito;
}

}  // namespace venda
