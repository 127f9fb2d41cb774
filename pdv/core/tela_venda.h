#pragma once
// What the core services do on the sale screen: apply the appearance of
// VOZ.INI, run the mode's layout after a read of it, and show status and
// NFC-e progress texts. The sale screen registers its controls once.
#include <QObject>
#include <QPointer>
#include <functional>
#include <string>

class QBoxLayout;
class QLabel;
class QLineEdit;
class QStatusBar;
class QTreeWidget;
class QWidget;

namespace core {

class TRelogio;
class TTextoRolante;
class TFundoTela;
struct recParametrosLocais;

struct ControlesTelaVenda {
  QWidget* Tela = nullptr;               // the form: background, caption labels
  QTreeWidget* ListaItens = nullptr;     // the item list
  QLabel* PainelInferior = nullptr;      // the bottom scrolling text
  QLineEdit* LinhaMensagem = nullptr;    // the bottom message line
  QStatusBar* Barra = nullptr;           // status texts go to its second panel
  QLabel* LbModo = nullptr;              // the mode caption
  QBoxLayout* Layout = nullptr;          // gets the band of logo, picture and clock on top
  std::function<void()> AjustaTelaModo;  // the screen's own mode layout
};

// The controls the core adds and keeps for the screen; a child of the form.
class TTelaVenda : public QObject {
 public:
  explicit TTelaVenda(const ControlesTelaVenda& c);
  ~TTelaVenda() override;

  ControlesTelaVenda Controles;
  QWidget* Faixa;
  QLabel* Logotipo;
  QLabel* ImagemProduto;
  TRelogio* Relogio;
  TTextoRolante* Propaganda;
  TFundoTela* Fundo;
  QLabel* Painel1;
  QLabel* Painel2;
};

// Registers the sale screen (its controls live as long as the form).
TTelaVenda* RegistraTelaVenda(const ControlesTelaVenda& c);
// The screen registered now; null when none.
TTelaVenda* TelaVenda();

// The appearance settings and the mode caption on the registered screen.
void AplicaAparencia(int modo);
void AplicaAparencia(TTelaVenda& tela, const recParametrosLocais& p, int modo);
// The screen's layout for the mode, when a screen is registered.
void AjustaTelaModo();
// The caption of a mode: "Consulta Produtos", "Venda", "Pedido" or "Caixa".
const char* CaptionModo(int modo);

// Empties the bottom message line of the registered screen, if any.
void LimpaLinhaMensagem();

// Progress callback of the NFC-e library: the text on the bottom message line,
// shown at once.
void MostraMensagemNFe(const wchar_t* texto);
// The same for a UTF-8 text (the NFC-e library's progress).
void MostraMensagemNFe(const std::string& texto);

}  // namespace core
