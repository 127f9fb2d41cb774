#pragma once
// TForIte, "Cadastro de Produtos": browses the products of the central
// company, includes new ones with a generated internal code and alters them,
// with their stock and price row, suppliers and kit. Deletes nothing.
#include <QDialog>
#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/currency.h"
#include "platform/rtl/datetime.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTabBar;
class QTableWidget;
class QVBoxLayout;
class QWidget;

namespace bde {
class TTable;
}
namespace roredez {
class TDB3DGrid;
}
namespace vcl {
class KeyRouter;
class TMaskEdit;
}  // namespace vcl

namespace produtos {

// The tables of the form. By default the components of the data modules;
// tests point them at their own (open) fixtures (GanchosProduto.Tabelas).
struct TabelasProduto {
  bde::TTable *TbTit = nullptr, *TbIte = nullptr, *TbSit = nullptr, *TbCustos = nullptr, *TbCla = nullptr,
              *TbRif = nullptr, *TbFor = nullptr, *TbGru = nullptr, *TbCit = nullptr, *TbMte = nullptr,
              *TbMod = nullptr, *TbDRS = nullptr, *TbRent = nullptr, *TbNat = nullptr;
  // Folders without a trailing separator: company, central company, standard tables.
  std::string PastaEmpresa, PastaCentral, PastaPadroes;
};
TabelasProduto TabelasDosModulos();

// A supplier row's entry (grid row k + 1 belongs to entry k).
struct TFor {
  int Codigo = 0;
  rtl::Currency Custo;
  rtl::TDateTime Data = 0;
  bool SemData = false;  // dat_rif was empty: written back empty
  bool Excluir = false;
  bool Encontrado = true;  // false: the supplier is gone from TbFor; kept as stored
  int Numero = 0;          // num_rif of the stored row; 0 for a row typed here
  // The stored row as shown: an alteration writes back only what differs.
  int CodigoLido = 0;
  std::string CifLido, DifLido;
};
// A kit row's entry.
struct TFilho {
  std::string Codigo;
  bool Excluir = false;
  int Numero = 0;          // num_cit of the stored row; 0 for a row typed here
  std::string Mostrada;    // the quantity as shown when the row was loaded
  std::string CodigoLido;  // the component as loaded
};

enum class TModo { Consulta, Inclusao, Alteracao };

class TForIte : public QDialog {
 public:
  explicit TForIte(QWidget* parent = nullptr);
  ~TForIte() override;

  // ---- buttons, pages, browse grid, footer ----
  QPushButton *BtIte1, *BtIte2, *BtIte6, *BtIte5, *BtIte7;
  QTabBar* Pagina;
  QStackedWidget* Paginas;
  QWidget *Tabela, *Ficha, *Composicao, *DescricaoLonga;
  roredez::TDB3DGrid* DBGrid1;
  QMenu* Idx_Menu;
  QLabel *L_Grupo, *L_Aplic, *L_Ho, *L_Ve;
  QLabel* Lb_TPreco[5];
  QLabel* L_Preco[5];
  QLabel *Lb_SaldoDisponivel, *Lb_SFisicoTab, *Lb_SaldoFisico, *Lb_SReservadoTab, *Lb_SaldoReservado, *Lb_SaldoPendente;
  // ---- Ficha ----
  QWidget *Panel_Codigos, *Panel6, *Panel7, *Pn_Vlc;
  QLineEdit *Ed_Grupo, *Ed_Sub, *Ed_Codigo, *Ed_Barra, *Ed_Nome, *Ed_Aplic, *Ed_Marca, *Ed_Modelo, *Ed_Cor, *Ed_Unidade,
      *Ed_PesoLiq, *Ed_PesoBru, *Ed_Horiz, *Ed_Vert, *Ed_Mte, *Ed_Mtc, *Ed_Clas, *Ed_NCM, *Ed_Desc, *Ed_Com, *Ed_Lote,
      *Ed_EstAtual, *Ed_EstReserv, *Ed_EstDisp, *Ed_EstPend, *Ed_EstMin, *Ed_EstMax, *Ed_Custo, *Ed_Vlc, *Ed_UVC;
  QLineEdit* Ed_Preco[5];
  vcl::TMaskEdit *Ed_Validade, *Ed_Cfop, *Ed_CfopNFCe;
  QLabel *Lb_Grupo, *Lb_Sub, *Lb_Vlc, *Lb_NCM, *Lb_EstAtual, *Lb_EstReserv;
  QLabel* Lb_Preco[5];
  QTableWidget* GradeFor;
  QCheckBox* Cb_Kit;
  // ---- Composição, Descrição Longa ----
  QWidget* Panel4;
  QLineEdit *Ed_CompIte, *Ed_CompApl;
  QTableWidget* GradeComp;
  QGroupBox* Gb_DescrLonga;
  QPlainTextEdit* MDescrLonga;

  // ---- state ----
  TModo Modo = TModo::Consulta;
  std::string Grupo, GrupoSubgrupo, CodigoInterno, TipoProduto;
  int CodigoModeloNF = 0, CodigoModeloCupom = 0, CodigoClassificacao = 0;
  bool SaidaPorEnter = false;
  QChar UltimaTecla;
  bool FechamentoPermitido = false;
  std::vector<std::unique_ptr<TFor>> Fornecedores;
  std::vector<std::unique_ptr<TFilho>> Componentes;

  // ---- commands (the form's own handlers) ----
  void FormActivate();
  void BtIte1Click();  // include
  void BtIte2Click();  // alter
  void BtIte5Click();  // Ok
  void BtIte6Click();  // locate
  void BtIte7Click();  // Sair
  void MostraProduto();
  bool LocalizaProdutoAtual();
  void AlternaEdicao();
  void LimpaCampos(bool completo);
  void MostraPagina(QWidget* pagina);
  void DBGrid1TitleClick(int coluna);
  void OrdenaPorMenu(const std::string& legenda);
  bool PaginaChanging();
  void PaginaChange();
  void AtivaPagina(QWidget* pagina);  // the page change an operator asks for
  QWidget* PaginaAtiva() const;

  // ---- validation and save ----
  bool ValidaFicha();
  bool ValidaComposicao();
  void GravaProduto();

  // ---- grids ----
  void TrataEnterFornecedor(int coluna);
  bool LinhaSemFornecedor(int linha) const;
  int PosicaoFornecedor(int codigo) const;
  void NovaLinhaFornecedor();
  void TrataEnterComposicao(int coluna);
  void CarregaFornecedores();
  void CarregaComposicao();
  void ReiniciaGrade(QTableWidget* grade);
  std::string Celula(QTableWidget* grade, int linha, int coluna) const;
  void PoeCelula(QTableWidget* grade, int linha, int coluna, const std::string& texto);

  // The last exit rule's outcome: false when it kept the focus.
  bool SaiDoCampo(QWidget* campo);
  // Enter in a field: its exit rule, then the next control.
  void Avanca(QWidget* campo);
  void Recua(QWidget* campo);

  const TabelasProduto& Tabelas() const { return t_; }

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void done(int r) override;

 private:
  // Layout: one builder per panel, called in the order the form shows them.
  void Constroi();
  QWidget* ConstroiBotoes();
  void ConstroiPaginas();
  void ConstroiTabela();
  QWidget* ConstroiRodape();
  void ConstroiFicha();
  void ConstroiCodigos();
  void ConstroiDescricao();
  void ConstroiEstoque();
  void ConstroiComposicao();
  void ConstroiDescricaoLonga();
  void ConstroiGrades();
  void LigaCampos();
  void LigaDBGrid1();
  void FormCreate();
  void AbreTabelas();
  void AplicaTitulos();
  void AplicaFlag14();
  void AplicaFlag6();
  void MarcaTitulos();
  void MostraRodape();
  void MostraFicha();
  void Foco(QWidget* w);
  void SairFormulario();  // the close's own clean-up: signature, shared state, tables
  bool Flag(int posicao);
  int CasasValor() const;
  int CasasQuantidade() const;
  std::string FormataValor(double v, bool milhar, int casas) const;
  // Field rules.
  bool GrupoTemSubgrupo();  // TbGru holds a subgroup of Grupo
  bool Ed_GrupoExit();
  bool Ed_SubExit();
  bool Ed_CodigoExit();
  bool Ed_BarraExit();
  bool ModeloExit(QLineEdit* campo, int& codigo, bool porEnter);
  bool Ed_ClasExit();
  bool NumeroExit(QLineEdit* campo);
  bool CfopEnter(vcl::TMaskEdit* campo);
  bool ValidadeEnter();
  void Cb_KitEnter();
  bool TeclaNumerica(QLineEdit* campo, QKeyEvent* e);
  int CasasDoCampo(QLineEdit* campo) const;
  void Reposiciona();  // TbIte back on CodigoInterno in alter mode, or Sair
  // On `tabela` when given (a cursor of its own), else on the form's second cursor.
  bool ProdutoPorCodigo(const std::string& campo, const std::string& valor, std::string& cdi,
                        bde::TTable* tabela = nullptr);
  // The bar code typed is written by this save (an include, or an alteration
  // that changed it) and another product holds it; on `tabela` as above.
  bool BarraDeOutro(bde::TTable* tabela = nullptr);
  // The reduced code typed is another product's bar code (item entry reads
  // both fields for one code).
  bool ReduzidoEmBarraDeOutro(bde::TTable* tabela = nullptr);
  // Save.
  bool LeValores();
  bool GravaInclusao();
  bool GravaAlteracao();
  void EscreveProduto(bde::TTable& ite);
  void EscreveEstoque(const std::string& codigo, bool novo);
  void GravaFornecedores(const std::string& codigo);
  void AtualizaFornecedores(const std::string& codigo);
  void GravaComposicao(const std::string& codigo);
  void AtualizaComposicao(const std::string& codigo);
  bool AssinaParaAlterar();
  void LimpaAssinaturaPropria();
  // Grids.
  bool TeclaGradeFor(QKeyEvent* e);
  bool TeclaGradeComp(QKeyEvent* e);
  void MarcaExclusao(QTableWidget* grade);
  void DescricaoLongaComPaineis();
  void FiltroVenda();

  TabelasProduto t_;
  std::vector<bde::TTable*> abertasAqui_;
  // TbIte's state at creation, given back at close.
  std::string indiceNome_, indiceCampos_, filtro_, ordemNumerica_;
  bool filtrado_ = false;
  bool fechado_ = false;
  bool ativado_ = false;
  bool emRegra_ = false;  // an exit rule runs: no second one from a focus change
  bool emSair_ = false;
  QWidget* ultimoCampo_ = nullptr;
  std::vector<QWidget*> ordem_;  // tab order of the Ficha page's record controls
  // The controls' keys, a row per control: while editing, and while consulting.
  vcl::KeyRouter* teclasEdicao_ = nullptr;
  vcl::KeyRouter* teclasConsulta_ = nullptr;
  void LigaTeclas();
  bool EnterNoCampo(QWidget* campo);
  bool DigitaNoCampo(QWidget* campo, QKeyEvent* e);
  std::vector<QAction*> itensMenu_;
  struct Valores;
  std::unique_ptr<Valores> v_;
  std::vector<rtl::Currency> quantidades_;
};

}  // namespace produtos
