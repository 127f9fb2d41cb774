/*
 * Builds the date, time, operator and password rows an authorising dialog shows, checks the typed
 * operator and password with core::AutenticaOperador against the till's operator table, and writes
 * the event line of an authorisation.
 */
#include "pdv/sale/dialogs/campos_autorizacao.h"

#include <QFormLayout>
#include <QLineEdit>

#include "pdv/core/autorizacao.h"
#include "pdv/core/eventos.h"
#include "pdv/core/sessao.h"
#include "pdv/sale/dialogs/UniF9.h"
#include "pdv/sale/screen/ganchos_venda.h"
#include "pdv/sale/screen/maiusculas.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/mask_edit.h"
#include "platform/vcl/password_edit.h"

namespace venda {

// The edits are children of form; the layout is created without a parent and is owned by the
// widget it is later set on.
CamposAutorizacao CriaCamposAutorizacao(QWidget* form, const char* mascaraData, const char* mascaraHora) {
  CamposAutorizacao c;
  c.Ed_Data = new vcl::TMaskEdit(form);
  c.Ed_Data->setObjectName("Ed_Data");
  c.Ed_Data->SetEditMask(mascaraData);
  c.Ed_Hora = new vcl::TMaskEdit(form);
  c.Ed_Hora->setObjectName("Ed_Hora");
  c.Ed_Hora->SetEditMask(mascaraHora);
  c.Ed_Operador = new QLineEdit(form);
  c.Ed_Operador->setObjectName("Ed_Operador");
  c.Ed_Senha = new vcl::TPasswordEdit(form);
  c.Ed_Senha->setObjectName("Ed_Senha");
  Maiusculas(c.Ed_Operador);
  Maiusculas(c.Ed_Senha);
  c.Layout = new QFormLayout;
  c.Layout->addRow("Data:", c.Ed_Data);
  c.Layout->addRow("Hora:", c.Ed_Hora);
  c.Layout->addRow("Operador:", c.Ed_Operador);
  c.Layout->addRow("Senha:", c.Ed_Senha);
  return c;
}

bool ConfereOperador(const QLineEdit* operador, const QLineEdit* senha) {
  // With no operator table the check fails and the same not-found message is shown.
  bde::TTable* opr = GanchosVenda.TabelasDoCaixa().TbOpr;
  if (opr && core::AutenticaOperador(*opr, operador->text().toStdString(), senha->text().toStdString())) return true;
  vcl::MessageDlg("Operador não encontrado!", vcl::DlgType::Information, vcl::DlgButtons::OK);
  return false;
}

void RegistraAutorizacao(const std::string& oque, const QLineEdit* operador) {
  // The name logged is the one typed, not one read back from the operator table.
  core::RegistraEvento(oque + " - autorizado por " + operador->text().toStdString() + " - operador " +
                       core::OperadorLogado.Nome);
}

}  // namespace venda
