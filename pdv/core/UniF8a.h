#pragma once
// TForF8a: the general settings of the sale screen (appearance, working
// switches, the header's defaults). "Aplicar" stores the controls into the
// settings, writes their group of VOZ.INI, reads the settings back and puts
// the defaults on the sale screen.
#include <QDialog>
#include <functional>
#include <map>
#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QWidget;

namespace vcl {
class KeyRouter;
class TMaskEdit;
}  // namespace vcl

namespace core {

class TWinPdv;
class TFundoTela;

// The registries of the header, by `qual`: "cliente", "condicao", "vendedor".
struct AmbienteAjustes {
  // The name of the row with the code; false when there is none.
  std::function<bool(const std::string& qual, int codigo, std::string& nome)> NomePorCodigo;
  // The code of the row whose name is exactly the text; false when none.
  std::function<bool(const std::string& qual, const std::string& nome, int& codigo)> CodigoPorNome;
  // The operator's look-up (by name or code, the pick list when allowed):
  // found gives the row's name and code.
  std::function<bool(const std::string& qual, const std::string& texto, bool selecao, std::string& nome, int& codigo)>
      Localiza;
  // The defaults put on the sale screen's header.
  std::function<void()> AplicaPadroesVenda;
  std::function<void()> Repinta;
};

// A bitmap file name: ".bmp" in any letter case.
bool NomeBitmap(const std::string& nome);

class TForF8a : public QDialog {
 public:
  TForF8a(TWinPdv& w, AmbienteAjustes ambiente, QWidget* parent = nullptr);
  ~TForF8a() override;

  QTabWidget* Page_Ajuste;
  QWidget *Page_Aparencia, *Page_Funcionamento, *PagePadrao;
  QPushButton *LMDBTF8Aplicar, *LMDBTF8OK, *btNovaRoredez, *LMDBTF8Cancelar;
  // Aparência
  QComboBox* Cor_Letra;
  QLineEdit* Propaganda;
  QCheckBox *CheckBox1, *Mostrar_Img_Produtos, *Logo_Tranparente;
  QLineEdit* LMDFileOpenEdit1;
  QLabel* LMDImage1;
  QRadioButton *Nenhum_Fundo, *Cor_Solida_Fundo, *Degrade_Fundo, *Imagem_Fundo;
  QTabWidget* Page_Fundo;
  QWidget *Tela_Cor_Solida, *Tela_Degrade, *Tela_Imagem;
  QComboBox *Cor_Solida, *Cor_Inicio_Degrade, *Cor_Fim_Degrade, *Estilo_Degrade, *ComboBox2;
  QLineEdit* Arquivo_Imagem;
  // Funcionamento
  QCheckBox *CheckBox3, *CheckBox4, *CheckBox8, *CheckBox2, *CheckBox5, *CheckBox6, *CheckBox7, *CheckBox9;
  QLineEdit* Texto_Final;
  // Padrao
  QLineEdit *Ed_Vendedor, *Ed_Condicao, *Ed_Cliente, *Ed_CodAutInstPag;
  vcl::TMaskEdit* Ed_CNPJInstPag;
  QLabel *Lb_Vendedor, *Lb_Condicao, *Lb_Cliente;

  void FormActivate();
  void CarregaAjustes();
  void GravaAjustes();
  void LMDBTF8AplicarClick();
  void LMDBTF8OKClick();
  void LMDBTF8CancelarClick();
  void btNovaRoredezClick();
  void Cor_LetraClick();

  TFundoTela *FundoSolido, *FundoDegrade, *FundoImagem;

 protected:
  void showEvent(QShowEvent* e) override;
  bool eventFilter(QObject* obj, QEvent* ev) override;

 private:
  // Layout: one builder per page and group, in the order the form shows them.
  void CaixaCor(QComboBox*& cb, const char* nome, QWidget* pai);
  void Caixa(QCheckBox*& c, const char* nome, const char* texto, QWidget* pai);
  void Edit(QLineEdit*& e, const char* nome, QWidget* pai);
  QWidget* Arquivo(QLineEdit*& e, const char* nome, QWidget* pai);
  void ConstroiAparencia();
  QWidget* ConstroiLogo();
  QWidget* ConstroiFundo();
  void ConstroiPaginasFundo();
  QWidget* ConstroiFundoSolido();
  QWidget* ConstroiFundoDegrade();
  QWidget* ConstroiFundoImagem();
  void ConstroiFuncionamento();
  void ConstroiPadrao();
  void ConstroiBotoes();
  void LigaPrevias();
  void LigaTeclas();
  void SaiPadrao();
  void EntraCondicao();
  void PintaSolido();
  void PintaDegrade();
  void PintaImagem();
  void CarregaLogo();
  void HabilitaPadroes();
  void MarcaFundo(QRadioButton* rb);
  void TrocaPagina(int passo);
  void TrocaFundo(int passo);
  bool EnterPadrao(QLineEdit* e, const std::string& qual, QWidget* seguinte);
  TWinPdv& w_;
  AmbienteAjustes ambiente_;
  vcl::KeyRouter* teclas_;
  bool carregando_ = false;
  int pagina_ = 0;
  // The row each default field shows (loaded, or chosen by Enter): names
  // need not be unique, so a name left as it was keeps its row's code.
  struct Escolha {
    std::string nome;
    int codigo = 0;
  };
  std::map<const QLineEdit*, Escolha> escolhidos_;
};

}  // namespace core
