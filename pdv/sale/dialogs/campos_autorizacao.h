#pragma once
// What every authorising dialog of the cash desk shares: the date, time,
// operator and password rows, the name-and-password check against the
// operator table, and the event-log line of an accepted authorisation.
#include <string>

class QFormLayout;
class QLineEdit;
class QWidget;

namespace vcl {
class TMaskEdit;
class TPasswordEdit;
}  // namespace vcl

namespace venda {

struct CamposAutorizacao {
  vcl::TMaskEdit* Ed_Data = nullptr;
  vcl::TMaskEdit* Ed_Hora = nullptr;
  QLineEdit* Ed_Operador = nullptr;        // upper case
  vcl::TPasswordEdit* Ed_Senha = nullptr;  // upper case, "*"
  QFormLayout* Layout = nullptr;           // the four rows; a dialog adds its own
};
CamposAutorizacao CriaCamposAutorizacao(QWidget* form, const char* mascaraData, const char* mascaraHora);

// The typed name and password against the operator table (left on the
// operator's row); "Operador não encontrado!" when they match no operator.
bool ConfereOperador(const QLineEdit* operador, const QLineEdit* senha);

// "<oque> - autorizado por <name typed> - operador <logged operator>".
void RegistraAutorizacao(const std::string& oque, const QLineEdit* operador);

}  // namespace venda
