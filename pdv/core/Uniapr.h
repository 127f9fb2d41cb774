#pragma once
// TForApr: the login. A borderless splash with a status bar; behind it the
// password bar with the operator list and the password field.
#include <QWidget>
#include <string>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace core {

class TForApr : public QWidget {
  Q_OBJECT
 public:
  explicit TForApr(QWidget* parent = nullptr);
  ~TForApr() override;

  QLabel* Barra;         // status text
  QWidget* Barra_Senha;  // hidden until the standard tables are ready
  QComboBox* Ed_Nome;
  QLineEdit* Ed_Senha;
  QPushButton* BtSen1;  // "&Ok"
  QPushButton* BtSen2;  // "&Cancela"
  QLabel* Lb_Versao;

  // Before the login is shown: the password bar and the operator list, the row
  // whose name equals the network user (ignoring case, last match) selected.
  void PreparaLogin(const std::string& usuarioRede);

  void FormActivate();
  void BtSen1Click();
  void BtSen2Click();
  void BarraClick();
  int Tentativas() const { return tentativas_; }

 protected:
  bool eventFilter(QObject* alvo, QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void showEvent(QShowEvent* e) override;

 private:
  // The steps of the login, in their order.
  enum class AberturaEmpresa { Aberta, Indisponivel, Falhou, Encerrar };
  bool BackupGeralEmAndamento();  // the standard tables' backup: the program ends
  bool LocalizaOperador(const std::string& nome, const std::string& senha);
  void SenhaIncorreta();
  bool EmpresaPermitida(int empresa, int nivel, bool& achou);
  bool ReservaOperador(int codigo);  // the operator log's row, locked for the session
  AberturaEmpresa AbreEmpresa(int empresa, bool achou);
  void DevolveLogin(int codigo, bool tiraEmpresaDoOperador);
  bool ConcluiVerificacao();  // false: the program ends
  void Fecha();
  int tentativas_ = 1;
  bool ativado_ = false;
};

// The login form while it exists.
extern TForApr* ForApr;

}  // namespace core
