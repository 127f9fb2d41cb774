#pragma once
// The frame every listing form follows: a configuration page ("Pg_Config")
// with the order choice and the buttons Visualizar (Tag 1), Imprimir (Tag 2)
// and Sair (Tag 3); a preview page ("Pg_Visualizacao") whose panel Pn_Parent
// takes the docked previewer; and the run ImprimeRelatorio, which builds the
// query, opens it, and prints the report to the screen or the printer.
// A member supplies its query lines, database name, error variant, messages
// and report.
#include <QGroupBox>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/bde/query.h"
#include "platform/reports/definition.h"
#include "platform/reports/document.h"
#include "platform/reports/pages.h"
#include "zuduzaver/dataset_source.h"
#include "zuduzaver/host_api.h"

class QButtonGroup;
class QFrame;
class QLabel;
class QPrinter;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QVBoxLayout;

namespace reports {
class TFPreview;
}

namespace zz {

// The platform's radio group: items, ItemIndex, columns.
class TRadioGroup : public QGroupBox {
  Q_OBJECT
 public:
  TRadioGroup(const QString& caption, const std::vector<std::string>& items, int columns, QWidget* parent);
  int ItemIndex() const;
  void SetItemIndex(int index);  // -1: none chosen
  QRadioButton* Item(int i) const { return buttons_.at(static_cast<size_t>(i)); }
  int Count() const { return static_cast<int>(buttons_.size()); }

 private:
  std::vector<QRadioButton*> buttons_;
  QButtonGroup* group_;
};

enum class TDeviceType { Screen, Printer };

// How a failed open of the listing's query is met.
enum class TOpenVariant {
  MessageThenLog,     // ProcTrataErro(message), then ProcGravaErroSQL(query, form)
  LogThenMessage,     // ProcGravaErroSQL(query, form), then ProcTrataErro(message)
  MessageOnly,        // ProcTrataErro(message) only
  Unguarded,          // no guard: the application's error box shows the error's own text
  MessageThenOwnLog,  // ProcTrataErro(message), then the form's own ErrosSQL.txt
};

// When the run calls ProcAntesConsulta.
enum class TAntesConsulta { Inicio, AposLinhas, Nunca };

// How an empty result is met: a plain message, a warning box, or not at all
// (the report prints without rows).
enum class TVazio { Mensagem, Aviso, Nenhum };

// One report column: its caption in the page header and its field in the
// detail.
struct TColuna {
  double x, w;
  const char* caption;
  const char* field;
  bool right = false;            // codes are right-aligned, caption too
  const char* format = nullptr;  // display format of the field
};

// Where the printer device prints; tests route it to a PDF file. Answers
// false to cancel (the print dialog's Cancel). Unset: the print dialog.
using PrinterChooser = std::function<bool(QPrinter&)>;
void SetPrinterChooser(PrinterChooser chooser);

// The panel the next previewer docks into (set by a screen run).
QWidget*& PainelPreview();

class TListingForm : public QWidget {
  Q_OBJECT
 public:
  // shortName "Emp" names the buttons BtCfEmp1..3 and the query QueryEmp.
  TListingForm(const std::string& className, const std::string& shortName, const std::string& caption,
               bool salvaPosicao = true);
  ~TListingForm() override;

  // ---- controls ----
  QStackedWidget* Paginas;
  QWidget* Pg_Config;
  QWidget* Pg_Visualizacao;
  TRadioGroup* Rg_Ordem = nullptr;  // made by members with orders
  QPushButton* Bt1;
  QPushButton* Bt2;
  QPushButton* Bt3;
  QFrame* Pn_Parent;
  QLabel* Barra_Msg;

  // Clears the unit variable of the form (FormDestroy).
  std::function<void()> ClearUnitVar;

  TDeviceType DeviceType = TDeviceType::Screen;
  bde::TQuery Query;
  DataSetSource Pipeline{&Query};
  reports::Report Report;
  reports::Label* RbLb_Empresa = nullptr;
  reports::Label* RbLb_Periodo = nullptr;
  reports::Image* ppLogo = nullptr;

  virtual void ImprimeRelatorio();
  // The button handlers (Tag 1 screen, 2 printer, 3 close).
  void BtClick(int tag);
  std::string CurrentPage() const;  // "Pg_Config" or "Pg_Visualizacao"
  // The pages of the last report run: its preview's when it holds them all,
  // else laid out anew (tests and checks read them; a long report takes its
  // memory). Empty before any run.
  reports::Document LastDocument();
  // The last run's pages, laid out again whenever they are asked for: the
  // form holds no page. Only after a run; the form must outlive it.
  std::unique_ptr<reports::PageSource> PaginasDoRelatorio();

  // Position and size are kept by the form-position saver in the running
  // program's INI file ("<program>.ini" beside it), section = the form's name.
  static std::string PositionsIni();

  // The host's activation routines, the icon, the member's lists and
  // defaults: at the program's showing of the form and at each later
  // activation of its window.
  virtual void FormActivate();
  bool FormKeyDown(int key);
  void Pn_ParentEnter();
  // The focus to the next (or previous) control, as Tab (or Shift+Tab) moves it.
  void MudaControle(bool adiante) { focusNextPrevChild(adiante); }

 protected:
  // ---- what a member supplies ----
  virtual std::string QueryDatabaseName() = 0;
  // SELECT, FROM and WHERE lines (and the parameters they bind).
  virtual void MontaSQL(bde::TQuery& q) = 0;
  // The ORDER BY line of an order index; "" adds none.
  virtual std::string LinhaOrdem(int index) = 0;
  virtual TOpenVariant Variante() const = 0;
  virtual std::string MensagemErro() const { return {}; }
  virtual std::string MensagemVazio() const { return "Não foram encontrados dados para o relatório !"; }
  // Pressed state of the report buttons: reset before or after the run.
  virtual bool ResetBotoesAntes() const { return false; }
  virtual bool ResetBotoesDepois() const { return false; }
  // The member's checks of its options before anything runs; false stops.
  virtual bool PodeExecutar() { return true; }
  virtual TAntesConsulta MomentoAntesConsulta() const { return TAntesConsulta::Inicio; }
  virtual TVazio TipoVazio() const { return TVazio::Mensagem; }
  virtual bool FechaQuandoVazio() const { return true; }
  virtual bool UsaAmpulheta() const { return true; }
  virtual bool MostraVisualizando() const { return true; }
  // Members that print a host's table or data source build no query.
  virtual bool UsaConsulta() const { return true; }
  // The emptiness test; members over host data test the host's dataset.
  virtual bool SemLinhas() { return !Query.Active() || Query.IsEmpty(); }
  // Last step before printing: the member's data source, index, formats.
  virtual void PreparaImpressao() {}
  // Folder of the form's own ErrosSQL.txt (variant L).
  virtual std::string PastaErrosSQL() { return {}; }
  // The frame's activation (ProcAtivacao and the icon) or FuncAtivacao only.
  virtual bool AtivacaoCompleta() const { return true; }
  // What the member refills at every activation.
  virtual void AposAtivacao() {}

  // The common header: logo, company label, title, period, date, page,
  // rules. Members add their column captions below `top`.
  // Without `comEmpresa` the company label is never filled.
  void MontaCabecalho(const std::string& title, double headerHeight, bool comEmpresa = true) {
    reports::Label* empresa = MontaCabecalho(Report, title, headerHeight);
    RbLb_Empresa = comEmpresa ? empresa : nullptr;
  }
  // The same into another report of the form; answers its company label.
  reports::Label* MontaCabecalho(reports::Report& r, const std::string& title, double headerHeight);
  // The columns: captions in the page header (one caption row per detail
  // row, from `topo` mm), or in `legendas`, and fields in the detail.
  using Coluna = TColuna;
  void MontaColunas(const std::vector<std::vector<Coluna>>& linhas, double topo = 18) {
    MontaColunas(Report, linhas, topo);
  }
  void MontaColunas(reports::Report& r, const std::vector<std::vector<Coluna>>& linhas, double topo = 18,
                    reports::Band* legendas = nullptr);
  // The detail's text of a field (its format set at the run).
  reports::DBText* CampoDetalhe(const std::string& field);
  // Own names of the three buttons (BtVisualizar...), Tags kept.
  void NomeiaBotoes(const char* b1, const char* b2, const char* b3);
  // The order choice, with its first choice `inicial`.
  void CriaOrdem(const std::vector<std::string>& itens, int inicial, const char* caption = "Ordem", int colunas = 2);
  // The summary: a rule and the row count after `label`.
  void MontaTotal(const std::string& label = "Total:") { MontaTotal(Report, label); }
  void MontaTotal(reports::Report& r, const std::string& label);
  // The header's BeforePrint: ProcAntesConsulta, then TbEmp on the company.
  void CabecalhoBeforePrint();
  void MakeButtonsSticky();
  // The form's table requests: ProcAbreTabelasForm opens them, then
  // ProcLiberaListaTabelas frees them (the form does when there is none).
  void PedeTabelas(TabelaList lista);

  // ---- hooks of members with several queries or reports ----
  // False: nothing is run (after the lines are made), nothing said.
  virtual bool Executa() const { return true; }
  // Opens the run's queries (the frame's Query first).
  virtual void AbreConsultas() { Query.Open(); }
  // False after AbreConsultas: a further query failed and was dealt with;
  // the run stops there.
  virtual bool ConsultasProntas() const { return true; }
  // After the failed open's ProcGravaErroSQL(Query): other queries to log.
  virtual void GravaErrosExtras() {}
  // The company name (initial capitals) into the header labels.
  virtual void PoeEmpresa(const std::string& nome);
  virtual reports::Report& RelatorioAtual() { return Report; }
  // The screen preview docks in the form, else it opens in its own window.
  virtual bool Encaixa() const { return true; }
  // The rows of the report (the query's by default).
  virtual reports::RowSource* Fonte() { return &Pipeline; }
  // Lays out the run's report and shows it docked or prints it.
  void Imprime();
  // The preview page, maximized, its panel named for the next previewer.
  void MostraVisualizacao();

  bool event(QEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

  std::string shortName_;
  QVBoxLayout* configLayout_;  // members put their selections here

 private:
  void ResetBotoes();
  bool AbreConsulta();
  void GravaErrosSQL();
  void CarregaIcone();
  bool destroying_ = false;
  bool abrindo_ = false;  // shown; the activation that ends the opening is still to come
  QButtonGroup* sticky_ = nullptr;
  reports::Report* lastReport_ = nullptr;
  QPointer<reports::TFPreview> preview_;
};

// A new form's window: with its title bar and caption, as large as its
// contents ask within the screen it opens on, centred over the host's
// window (the active one), unless the form keeps a place of its own.
void PoeSobreHost(QWidget* form);

// Room the window system's frame takes around a window (title bar, borders).
inline constexpr int kMolduraTopo = 32, kMolduraLado = 4;
// Where a window of `desejado` size (never under `minimo`) goes on a screen
// of `disponivel` room, centred on `centro`: the size bounded by the room its
// frame leaves, the place moved inside the screen.
QRect LugarNaTela(QSize desejado, QSize minimo, QPoint centro, QRect disponivel);

// Creates the form of a unit variable when there is none and shows it, or
// brings the open one to the front.
template <class F>
F* MostraForm(F*& unitVar) {
  if (!unitVar) {
    unitVar = new F();
    unitVar->ClearUnitVar = [&unitVar] { unitVar = nullptr; };
    PoeSobreHost(unitVar);
  }
  unitVar->show();
  unitVar->raise();
  unitVar->activateWindow();
  return unitVar;
}

// Runs a handler's work; what escapes it is shown as the application shows
// what escapes a handler, and goes no further into the toolkit.
void ExecutaProtegido(const std::function<void()>& work);

// Frees every open listing form (library unload): destroyed, not closed.
void LiberaForms();

}  // namespace zz
