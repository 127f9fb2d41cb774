/*
 * Asks an operator's name and password before a protected action and, for some purposes, carries
 * that action out through functions looked up by name in the NFe library. Each show started by the
 * program refills date, time and the logged operator and puts focus on the password. OK checks the
 * operator, the backup and the company, then branches on Finalidade, which the caller sets before
 * showing. Purpose 0 authorises at once; 1 and 2 load the library, call one function and release
 * it; any other value only loads and releases it. Every success goes through Autorizado, the only
 * place Resultado becomes Yes.
 */
#include "pdv/sale/dialogs/UniAutoriza.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>
#include <cctype>
#include <string>

#include "interfaces/nfe.h"
#include "pdv/core/dados_util.h"
#include "pdv/core/nfe.h"
#include "pdv/core/sessao.h"
#include "pdv/core/tabpadroes.h"
#include "pdv/core/winpdv.h"
#include "pdv/sale/dialogs/UniF9.h"
#include "pdv/sale/dialogs/campos_autorizacao.h"
#include "pdv/sale/screen/tabelas_venda.h"
#include "platform/bde/field.h"
#include "platform/bde/table.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/formatdatetime.h"
#include "platform/rtl/formatsettings.h"
#include "platform/vcl/key_router.h"
#include "platform/vcl/mask_edit.h"
#include "platform/vcl/password_edit.h"

namespace venda {

namespace {

// The date field's mask takes the short date as the settings write it.
std::string MascaraDataCurta() {
  // Each letter of the format becomes a digit slot and every other character stays, so
  // "dd/mm/yyyy" gives "!99/99/9999;1;_".
  std::string m = "!";
  for (char ch : rtl::Settings().ShortDateFormat) m += std::isalpha(static_cast<unsigned char>(ch)) ? '9' : ch;
  return m + ";1;_";
}

}  // namespace

TForAutoriza::TForAutoriza(core::TWinPdv& w, QWidget* parent) : QDialog(parent), w_(w) {
  setObjectName("ForAutoriza");
  setWindowTitle("Autorização");
  // A small dialog of fixed size: no handle to resize it.
  setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
  const CamposAutorizacao c = CriaCamposAutorizacao(this, MascaraDataCurta().c_str(), "!99:99:99;1;_");
  Ed_Data = c.Ed_Data;
  Ed_Hora = c.Ed_Hora;
  Ed_Operador = c.Ed_Operador;
  Ed_Senha = c.Ed_Senha;
  btOk = new QPushButton("OK", this);
  btOk->setObjectName("btOk");
  btCancelar = new QPushButton("Cancelar", this);
  btCancelar->setObjectName("btCancelar");
  // With no auto-default button, Enter is left to the key router's cases instead of pressing the
  // button that has focus.
  for (QPushButton* b : {btOk, btCancelar}) b->setAutoDefault(false);
  QFormLayout* campos = c.Layout;
  auto* botoes = new QHBoxLayout;
  botoes->addWidget(btOk);
  botoes->addWidget(btCancelar);
  auto* raiz = new QVBoxLayout(this);
  raiz->addLayout(campos);
  raiz->addLayout(botoes);
  connect(btOk, &QPushButton::clicked, this, &TForAutoriza::btOkClick);
  connect(btCancelar, &QPushButton::clicked, this, &TForAutoriza::btCancelarClick);
  auto* teclas = new vcl::KeyRouter(this);
  teclas->Cancela([this] { btCancelarClick(); });
  teclas->Caso("ED_SENHA", Qt::Key_Return, [this] {
    btOk->click();
    return true;
  });
}

void TForAutoriza::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // A window the window system maps again (restored, back from another
  // desktop) keeps the operator who is authorising.
  if (e->spontaneous()) return;
  // Refilled on every show started by the program, so a reused dialog carries the current time and
  // the operator logged in now.
  FormActivate();
  Ed_Senha->setFocus();
}

void TForAutoriza::FormActivate() {
  // The date comes from the station's working day, the time from the clock.
  Ed_Data->SetText(rtl::DateToStr(w_.DataHoje));
  Ed_Hora->SetText(rtl::FormatDateTime("hh:nn:ss", rtl::Now()));
  Ed_Operador->setText(QString::fromStdString(core::OperadorLogado.Nome));
}

void TForAutoriza::btCancelarClick() { QDialog::reject(); }

void TForAutoriza::Autorizado(const char* oque) {
  RegistraAutorizacao(std::string("Autorização: ") + oque, Ed_Operador);
  resultado_ = vcl::ModalResult::Yes;
  done(QDialog::Accepted);
}

void TForAutoriza::btOkClick() {
  if (!ConfereOperador(Ed_Operador, Ed_Senha)) return;
  // A true from TestaBackup stops here with the dialog still open, as a false from ConfereOperador
  // does.
  if (core::TestaBackup()) return;
  if (Tabelas().ReposicionaEmpresa) Tabelas().ReposicionaEmpresa();
  if (Finalidade == 0) {
    Autorizado("Ajustes Gerais");
    return;
  }
  if (!core::CarregaNFE()) return;
  // Copied into locals because the library functions take the company by pointer.
  int32_t empresa = core::EmpresaAtual;
  const std::string base = core::CaminhoBase;
  if (Finalidade == 1) {
    auto f = reinterpret_cast<TfRepoNFCE>(core::FuncaoNFE("fRepoNFCE"));
    if (!f) {
      vcl::MessageDlg("Erro na carga da função fRepoNFCE", vcl::DlgType::Information, vcl::DlgButtons::OK);
      return;
    }
    f(&empresa, core::DiretorioEmpresa.c_str(), core::DiretorioCentral.c_str(), base.c_str());
    core::LiberaNFE();
    Autorizado("Configurações NFC-e");
    return;
  }
  if (Finalidade == 2) {
    auto f = reinterpret_cast<TfTEFAdministrativo>(core::FuncaoNFE("fTEFAdministrativo"));
    if (!f) {
      vcl::MessageDlg("Erro na carga da função fTEFAdministrativo", vcl::DlgType::Information, vcl::DlgButtons::OK);
      return;
    }
    const std::string voz = core::PastaTabelasVOZ(w_.Empresa);
    // The TEF call gets the company code from the company table's cod_emp, or 0 when that table is
    // absent.
    int32_t codigo = Tabelas().TbEmp ? static_cast<int32_t>(Tabelas().TbEmp->FieldByName("cod_emp")->AsInteger()) : 0;
    f(&codigo, core::DiretorioEmpresa.c_str(), voz.c_str(), core::DiretorioCentral.c_str(), base.c_str(),
      core::VersaoPrograma.c_str());
    core::LiberaNFE();
    Autorizado("Configurações TEF");
    return;
  }
  core::LiberaNFE();
  Autorizado("NFE");
}

}  // namespace venda
