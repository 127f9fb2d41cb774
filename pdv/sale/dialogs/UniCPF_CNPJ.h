#pragma once
// TForCPF_CNPJ: the consumer's CPF or CNPJ typed by hand when the customer
// has neither on record. The caller reads Ed_CPF_CNPJ after it closed.
#include <QDialog>
#include <string>

class QGroupBox;
class QPushButton;

namespace vcl {
class TMaskEdit;
class TRadioGroupTavro;
}  // namespace vcl

namespace venda {

inline constexpr const char* kMascaraCPF = "999999999-99";
inline constexpr const char* kMascaraCNPJ = "99.999.999/9999-99";
inline constexpr const char* kCPFVazio = "         -  ";
inline constexpr const char* kCNPJVazio = "  .   .   /    -  ";

class TForCPF_CNPJ : public QDialog {
 public:
  explicit TForCPF_CNPJ(QWidget* parent = nullptr);

  vcl::TRadioGroupTavro* Rg_CPF_CNPJ;
  QGroupBox* Gb_Campo;
  vcl::TMaskEdit* Ed_CPF_CNPJ;
  QPushButton *btOk, *btCancelar;

  void Rg_CPF_CNPJClick();
  void btOkClick();
  void btCancelarClick();
  // The text of the field (empty after Cancel or an untouched field).
  std::string Texto() const;

 protected:
  void showEvent(QShowEvent* e) override;
};

}  // namespace venda
