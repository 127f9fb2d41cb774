#include "zuduzaver/listing_form.h"

#include <QButtonGroup>

#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>

#include <QApplication>
#include <QCoreApplication>
#include <QScreen>

#include <fstream>

#include "platform/bde/field.h"
#include "platform/bde/kept_buffers.h"
#include "platform/reports/layout.h"
#include "platform/reports/preview.h"
#include "platform/rtl/paths.h"
#include "platform/vcl/application.h"
#include "platform/vcl/cursors.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/form_position.h"
#include "zuduzaver/UniDeclara.h"
#include "zuduzaver/UniTabPadroes.h"

namespace zz {

namespace {

PrinterChooser& Chooser() {
  static PrinterChooser chooser;
  return chooser;
}

std::vector<QPointer<TListingForm>>& OpenForms() {
  static std::vector<QPointer<TListingForm>> forms;
  return forms;
}

}  // namespace

void SetPrinterChooser(PrinterChooser chooser) { Chooser() = std::move(chooser); }

QWidget*& PainelPreview() {
  static QWidget* panel = nullptr;
  return panel;
}

// ---- TRadioGroup ----

TRadioGroup::TRadioGroup(const QString& caption, const std::vector<std::string>& items, int columns, QWidget* parent)
    : QGroupBox(caption, parent), group_(new QButtonGroup(this)) {
  auto* grid = new QGridLayout(this);
  const int cols = columns < 1 ? 1 : columns;
  const int rows = (static_cast<int>(items.size()) + cols - 1) / cols;
  for (size_t i = 0; i < items.size(); ++i) {
    auto* b = new QRadioButton(QString::fromStdString(items[i]), this);
    b->setObjectName(QStringLiteral("Rg_Item%1").arg(i));
    group_->addButton(b, static_cast<int>(i));
    // Fills a column down, then the next one.
    grid->addWidget(b, static_cast<int>(i) % rows, static_cast<int>(i) / rows);
    buttons_.push_back(b);
  }
}

int TRadioGroup::ItemIndex() const { return group_->checkedId(); }

void TRadioGroup::SetItemIndex(int index) {
  if (index >= 0 && index < Count()) {
    buttons_[static_cast<size_t>(index)]->setChecked(true);
    return;
  }
  group_->setExclusive(false);
  for (auto* b : buttons_) b->setChecked(false);
  group_->setExclusive(true);
}

// ---- the options' scroll area ----

namespace {

// As tall as its options when the screen has room, never wider than them:
// only a low screen scrolls them.
class OpcoesRolaveis : public QScrollArea {
 public:
  explicit OpcoesRolaveis(QWidget* parent) : QScrollArea(parent) {
    setObjectName("Rolagem");
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  }
  QSize sizeHint() const override {
    return widget() ? widget()->sizeHint() + QSize(verticalScrollBar()->sizeHint().width(), 0)
                    : QScrollArea::sizeHint();
  }
  QSize minimumSizeHint() const override {
    if (!widget()) return QScrollArea::minimumSizeHint();
    const int w = widget()->minimumSizeHint().width() + verticalScrollBar()->sizeHint().width();
    return {w, std::min(widget()->minimumSizeHint().height(), kAlturaMinima)};
  }

 private:
  static constexpr int kAlturaMinima = 120;
};

}  // namespace

// ---- TListingForm ----

TListingForm::TListingForm(const std::string& className, const std::string& shortName, const std::string& caption,
                           bool salvaPosicao)
    : QWidget(nullptr), shortName_(shortName) {
  setObjectName(QString::fromStdString("For" + className.substr(className.find("For") + 3)));
  setWindowTitle(QString::fromStdString(caption));
  setAttribute(Qt::WA_DeleteOnClose);
  Query.Name = "Query" + shortName;
  // A long listing shows its first page once its first rows are read.
  Query.RowsOnDemand = true;
  Report.documentName = "Report_" + shortName;

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  Paginas = new QStackedWidget(this);
  Paginas->setObjectName("Paginas");
  outer->addWidget(Paginas);

  Pg_Config = new QWidget;
  Pg_Config->setObjectName("Pg_Config");
  // The options scroll when the screen is too low for them; the buttons
  // stay whole below them.
  auto* config = new QVBoxLayout(Pg_Config);
  config->setContentsMargins(0, 0, 0, 0);
  auto* rolagem = new OpcoesRolaveis(Pg_Config);
  auto* opcoes = new QWidget;
  opcoes->setObjectName("Opcoes");
  configLayout_ = new QVBoxLayout(opcoes);
  rolagem->setWidget(opcoes);
  config->addWidget(rolagem, 1);
  auto* buttons = new QHBoxLayout;
  buttons->setContentsMargins(9, 0, 9, 9);
  const QString sn = QString::fromStdString(shortName);
  Bt1 = new QPushButton("&Visualizar", Pg_Config);
  Bt2 = new QPushButton("&Impressora", Pg_Config);
  Bt3 = new QPushButton("&Sair", Pg_Config);
  int tag = 1;
  for (QPushButton* b : {Bt1, Bt2, Bt3}) {
    b->setObjectName(QStringLiteral("BtCf%1%2").arg(sn).arg(tag));
    b->setProperty("Tag", tag);
    connect(b, &QPushButton::clicked, this, [this, tag] { BtClick(tag); });
    buttons->addWidget(b);
    ++tag;
  }
  configLayout_->addStretch();
  config->addLayout(buttons);
  Paginas->addWidget(Pg_Config);

  Pg_Visualizacao = new QWidget;
  Pg_Visualizacao->setObjectName("Pg_Visualizacao");
  auto* vl = new QVBoxLayout(Pg_Visualizacao);
  vl->setContentsMargins(0, 0, 0, 0);
  Pn_Parent = new QFrame(Pg_Visualizacao);
  Pn_Parent->setObjectName("Pn_Parent");
  Pn_Parent->setFrameShadow(QFrame::Sunken);
  Pn_Parent->setFrameShape(QFrame::Panel);
  Pn_Parent->installEventFilter(this);
  vl->addWidget(Pn_Parent, 1);
  Barra_Msg = new QLabel(Pg_Visualizacao);
  Barra_Msg->setObjectName("Barra_Msg");
  Barra_Msg->setFrameShadow(QFrame::Sunken);
  Barra_Msg->setFrameShape(QFrame::Panel);
  vl->addWidget(Barra_Msg);
  Paginas->addWidget(Pg_Visualizacao);

  resize(640, 420);
  if (salvaPosicao) new vcl::FormPositionSaver(this, PositionsIni());
  // FormCreate
  Paginas->setCurrentWidget(Pg_Config);
  OpenForms().push_back(this);
}

TListingForm::~TListingForm() {
  destroying_ = true;
  // The preview goes first, while the form is whole: it lays out the form's report.
  if (auto* pv = reports::TFPreview::dockedIn(Pn_Parent)) {
    pv->disconnect(this);
    delete pv;
  }
  if (preview_) {
    preview_->disconnect(this);
    delete preview_.data();
  }
  if (PainelPreview() == Pn_Parent) PainelPreview() = nullptr;
  if (ClearUnitVar) ClearUnitVar();
  auto& forms = OpenForms();
  std::erase_if(forms, [this](const QPointer<TListingForm>& f) { return f.isNull() || f == this; });
}

QRect LugarNaTela(QSize desejado, QSize minimo, QPoint centro, QRect disponivel) {
  // The room inside the screen once the window system's frame is drawn.
  const QRect dentro = disponivel.adjusted(kMolduraLado, kMolduraTopo, -kMolduraLado, -kMolduraLado);
  const QSize tamanho = desejado.expandedTo(minimo).boundedTo(dentro.size()).expandedTo(minimo);
  QRect r(QPoint(0, 0), tamanho);
  r.moveCenter(centro);
  // Within the screen: a corner off it only when the window is larger still.
  r.moveLeft(std::max(dentro.left(), std::min(r.left(), dentro.right() + 1 - r.width())));
  r.moveTop(std::max(dentro.top(), std::min(r.top(), dentro.bottom() + 1 - r.height())));
  return r;
}

void PoeSobreHost(QWidget* form) {
  form->setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                       Qt::WindowCloseButtonHint);
  QWidget* host = QApplication::activeWindow();
  if (host == form || qobject_cast<TListingForm*>(host)) host = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (!host && w != form && w->isVisible() && !qobject_cast<TListingForm*>(w) &&
        !qobject_cast<reports::TFPreview*>(w))
      host = w;
  const QScreen* tela = host && host->screen() ? host->screen() : QGuiApplication::primaryScreen();
  if (!tela) return;
  // As large as its options ask, within the screen it opens on, over the host.
  const QRect disponivel = tela->availableGeometry();
  const QPoint centro = host ? host->frameGeometry().center() : disponivel.center();
  form->setGeometry(LugarNaTela(form->sizeHint(), form->minimumSizeHint(), centro, disponivel));
}

void LiberaForms() {
  auto forms = OpenForms();
  for (auto& f : forms) delete f.data();
  OpenForms().clear();
}

std::string TListingForm::CurrentPage() const { return Paginas->currentWidget()->objectName().toStdString(); }

void TListingForm::MakeButtonsSticky() {
  sticky_ = new QButtonGroup(this);
  for (QPushButton* b : {Bt1, Bt2, Bt3}) {
    b->setCheckable(true);
    sticky_->addButton(b);
  }
}

void TListingForm::ResetBotoes() {
  if (!sticky_) return;
  sticky_->setExclusive(false);
  for (QPushButton* b : {Bt1, Bt2, Bt3}) b->setChecked(false);
  sticky_->setExclusive(true);
}

void TListingForm::BtClick(int tag) {
  if (tag != 1 && tag != 2) {
    close();
    return;
  }
  DeviceType = tag == 1 ? TDeviceType::Screen : TDeviceType::Printer;
  ExecutaProtegido([this] { ImprimeRelatorio(); });
}

void ExecutaProtegido(const std::function<void()>& work) {
  try {
    work();
  } catch (const std::exception& e) {
    if (auto* app = dynamic_cast<vcl::Application*>(QCoreApplication::instance()))
      app->ShowException(e);
    else
      vcl::MessageDlg(e.what(), vcl::DlgType::Error, vcl::DlgButtons::OK);
  }
}

void TListingForm::ImprimeRelatorio() {
  TPool& P = Pool();
  // A preview of this form still laying out its report goes on to its end
  // first: the run below reopens the rows and lays the report out anew.
  for (reports::TFPreview* pv : {reports::TFPreview::dockedIn(Pn_Parent), preview_.data()})
    if (pv && !pv->allLaidOut()) pv->layOutWhole();
  if (ResetBotoesAntes()) ResetBotoes();
  // The cursor is normal again on every way out, an unguarded error included.
  struct Fim {
    TListingForm* form;
    ~Fim() {
      vcl::restoreNormalCursor();
      if (form->ResetBotoesDepois()) form->ResetBotoes();
    }
  } fim{this};

  if (!PodeExecutar()) return;
  if (MomentoAntesConsulta() == TAntesConsulta::Inicio && P.ProcAntesConsulta) P.ProcAntesConsulta();
  if (UsaConsulta() && !AbreConsulta()) return;
  if (TipoVazio() != TVazio::Nenhum && SemLinhas()) {
    if (TipoVazio() == TVazio::Aviso)
      vcl::MessageDlg(MensagemVazio(), vcl::DlgType::Warning, vcl::DlgButtons::OK);
    else
      vcl::ShowMessage(MensagemVazio());
    if (UsaConsulta() && FechaQuandoVazio()) Query.Close();
    return;
  }
  if (MomentoAntesConsulta() == TAntesConsulta::AposLinhas && P.ProcAntesConsulta) P.ProcAntesConsulta();

  std::string empresa;
  if (P.EmpresaAtual && P.EmpresaAtual->Active())
    if (bde::TField* f = P.EmpresaAtual->FindField("NOM_EMP")) empresa = f->AsString();
  std::string nome = empresa;
  if (P.ProcPrimeiraLetraMaiuscula) P.ProcPrimeiraLetraMaiuscula(nome, empresa);
  PoeEmpresa(nome);
  PreparaImpressao();
  // The pages may take minutes: what the engine keeps for a next query (an
  // inner table read whole) is not held meanwhile.
  bde::ReleaseKeptBuffers();

  if (DeviceType == TDeviceType::Screen && Encaixa()) MostraVisualizacao();
  Imprime();
}

void TListingForm::MostraVisualizacao() {
  // The panel keeps the focus a closed preview gave it back; the page switch
  // would hand it the focus again and leave the preview at once.
  Pn_Parent->clearFocus();
  if (MostraVisualizando()) MostraMensagem(Barra_Msg, "Visualizando...");
  // The screen's room first: a window system that maximises late (or not at
  // all) still shows the whole preview.
  if (const QScreen* tela = screen(); tela && !isMaximized()) {
    const QRect disponivel = tela->availableGeometry();
    setGeometry(LugarNaTela(disponivel.size(), minimumSizeHint(), disponivel.center(), disponivel));
  }
  setWindowState(windowState() | Qt::WindowMaximized);
  Paginas->setCurrentWidget(Pg_Visualizacao);
  PainelPreview() = Pn_Parent;
}

// The query's lines and its open, in the member's
// variant. False when the run stops.
bool TListingForm::AbreConsulta() {
  TPool& P = Pool();
  Query.Close();
  Query.DatabaseName = QueryDatabaseName();
  Query.SQL.Clear();
  MontaSQL(Query);
  const std::string ordem = LinhaOrdem(Rg_Ordem ? Rg_Ordem->ItemIndex() : -1);
  if (!ordem.empty()) Query.SQL.Add(ordem);
  if (!Executa()) return false;

  if (UsaAmpulheta()) vcl::pushHourglass();
  if (Variante() == TOpenVariant::Unguarded) {
    AbreConsultas();
    return ConsultasProntas();
  }
  try {
    AbreConsultas();
    return ConsultasProntas();
  } catch (const std::exception& e) {
    Query.Close();
    const std::string form = objectName().toStdString();
    const bool grava = (Variante() == TOpenVariant::MessageThenLog || Variante() == TOpenVariant::LogThenMessage) &&
                       P.ProcGravaErroSQL;
    if (grava && Variante() == TOpenVariant::LogThenMessage) {
      P.ProcGravaErroSQL(Query, form);
      GravaErrosExtras();
    }
    if (P.ProcTrataErro) P.ProcTrataErro(MensagemErro(), e);
    if (grava && Variante() == TOpenVariant::MessageThenLog) {
      P.ProcGravaErroSQL(Query, form);
      GravaErrosExtras();
    }
    if (Variante() == TOpenVariant::MessageThenOwnLog) GravaErrosSQL();
  }
  return false;
}

void TListingForm::GravaErrosSQL() {
  // Rewritten at every failure; a file that cannot be written is passed over.
  std::ofstream out(rtl::IncluiBarra(PastaErrosSQL()) + "ErrosSQL.txt", std::ios::binary | std::ios::trunc);
  if (!out) return;
  out << Query.Name << "\r\n";
  for (int i = 0; i < Query.SQL.Count(); ++i) out << Query.SQL[i] << "\r\n";
  out << "\r\n";
}

void TListingForm::Imprime() {
  reports::Report& relatorio = RelatorioAtual();
  relatorio.source = Fonte();
  lastReport_ = &relatorio;
  if (DeviceType == TDeviceType::Screen) {
    if (auto* old = reports::TFPreview::dockedIn(Pn_Parent)) {
      old->disconnect(this);
      delete old;
    }
    // A preview of an earlier run would lay out this run's report.
    if (preview_) {
      preview_->disconnect(this);
      delete preview_.data();
    }
    QWidget* panel = PainelPreview();
    // The previewer took the panel; no later preview of another form can
    // dock here by mistake.
    PainelPreview() = nullptr;
    reports::TFPreview* pv = nullptr;
    try {
      pv = new reports::TFPreview(PaginasDoRelatorio(), panel);
    } catch (...) {
      // The pages could not be laid out: no preview came, so the form is
      // back on its options rather than on an empty preview page.
      if (panel == Pn_Parent) Pn_ParentEnter();
      throw;
    }
    pv->setObjectName("FPreview");
    preview_ = pv;
    connect(pv, &QObject::destroyed, this, [this] {
      if (!destroying_) Pn_ParentEnter();
    });
  } else {
    reports::PrintWithDialog(*PaginasDoRelatorio(), 0, this, Chooser());
  }
}

std::unique_ptr<reports::PageSource> TListingForm::PaginasDoRelatorio() {
  reports::Report& relatorio = *lastReport_;
  reports::RowSource* fonte = relatorio.source;
  return std::make_unique<reports::ReportPages>(relatorio, [&relatorio, fonte] {
    if (TTabPadroes* tp = TabPadroes())
      if (!tp->TbEmp.Active() && !tp->TbEmp.DatabaseName.empty()) tp->PipeEmp.open();
    relatorio.source = fonte;
  });
}

reports::Document TListingForm::LastDocument() {
  if (!lastReport_) return {};
  if (preview_) return preview_->document();
  return reports::WholeDocument(*PaginasDoRelatorio());
}

void TListingForm::PoeEmpresa(const std::string& nome) {
  if (RbLb_Empresa) RbLb_Empresa->caption = nome;
}

reports::Label* TListingForm::MontaCabecalho(reports::Report& r, const std::string& title, double headerHeight) {
  using namespace reports;
  const double w = r.bodyWidth();
  Band& h = r.pageHeader;
  h.name = "ppCabecalho";
  h.height = headerHeight;
  h.add<Line>(Box{0, 0, w, 0});
  auto& logo = h.add<Image>(Box{0, 1, 23, 13});
  logo.name = "ppDBImage1";
  logo.field = "IMAG_EMP";
  if (TTabPadroes* tp = TabPadroes()) logo.source = &tp->PipeEmp;
  if (&r == &Report) ppLogo = &logo;
  auto* empresa = &h.add<Label>(Box{25, 1, w - 25 - 50, 5}, "");
  empresa->name = "RbLb_Empresa";
  empresa->font.size = 10;
  empresa->font.bold = true;
  auto& titulo = h.add<Label>(Box{25, 6.5, w - 50, 5}, title);
  titulo.font.size = 10;
  titulo.font.bold = true;
  titulo.align = Align::Center;
  RbLb_Periodo = &h.add<Label>(Box{25, 11, w - 50, 5}, "");
  RbLb_Periodo->name = "RbLb_Periodo";
  RbLb_Periodo->font.size = 10;
  RbLb_Periodo->font.bold = true;
  RbLb_Periodo->align = Align::Center;
  h.add<Label>(Box{w - 45, 1, 10, 4}, "Data:");
  h.add<SysVar>(Box{w - 35, 1, 35, 4}, SysVarKind::PrintDate).displayFormat = "dd/mm/yyyy";
  h.add<SysVar>(Box{w - 45, 6, 45, 4}, SysVarKind::PageNoDesc);
  h.add<Line>(Box{0, headerHeight - 0.5, w, 0});
  h.beforePrint = [this] { CabecalhoBeforePrint(); };
  return empresa;
}

void TListingForm::CabecalhoBeforePrint() {
  TPool& P = Pool();
  if (P.ProcAntesConsulta) P.ProcAntesConsulta();
  TTabPadroes* tp = TabPadroes();
  if (!tp || !tp->TbEmp.Active() || !P.EmpresaAtual || !P.EmpresaAtual->Active()) return;
  if (bde::TField* f = P.EmpresaAtual->FindField("cod_emp"))
    tp->TbEmp.Locate("cod_emp", bde::Variant(static_cast<int64_t>(f->AsInteger())));
}

void TListingForm::FormActivate() {
  TPool& P = Pool();
  intptr_t valor = P.FuncAtivacao ? P.FuncAtivacao() : 0;
  if (AtivacaoCompleta()) {
    if (P.ProcAtivacao) P.ProcAtivacao(valor);
    CarregaIcone();
  }
  AposAtivacao();
}

void TListingForm::CarregaIcone() {
  TPool& P = Pool();
  if (!P.OperadorAtual || !P.OperadorAtual->Active() || !P.ProcIconeForm) return;
  bde::TField* cit = P.OperadorAtual->FindField("cit_opr");
  if (!cit || cit->AsString() != "S") return;
  const std::string nome = objectName().toStdString();
  std::string arquivo;
  P.ProcIconeForm(nome, arquivo);
  if (arquivo.empty()) return;
  arquivo.clear();
  P.ProcIconeForm(nome, arquivo);
  QIcon icon(QString::fromStdString(arquivo));
  if (!icon.isNull()) setWindowIcon(icon);
}

bool TListingForm::FormKeyDown(int key) {
  if (key != Qt::Key_Escape) return false;
  if (CurrentPage() == "Pg_Config") {
    close();
  } else if (auto* pv = reports::TFPreview::dockedIn(Pn_Parent)) {
    // This form's own preview, never another form's.
    pv->close();
  } else {
    close();
  }
  return true;
}

void TListingForm::Pn_ParentEnter() {
  Paginas->setCurrentWidget(Pg_Config);
  setWindowState(windowState() & ~(Qt::WindowMaximized | Qt::WindowMinimized));
}

bool TListingForm::event(QEvent* e) {
  // Every activation tells the host, but the one that ends an opening: the
  // opening has just done it.
  if (e->type() == QEvent::WindowActivate) {
    if (abrindo_)
      abrindo_ = false;
    else
      FormActivate();
  }
  return QWidget::event(e);
}

void TListingForm::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // The program's showing sets the form up, so a form the window system
  // never activates (a busy display, another window keeping the focus) has
  // it too; the window system mapping it again is no opening.
  if (e->spontaneous()) return;
  FormActivate();
  abrindo_ = true;
}

std::string TListingForm::PositionsIni() { return vcl::ProgramIniPath(); }

void TListingForm::closeEvent(QCloseEvent* e) {
  e->accept();
  if (TProcFechamento fim = Pool().ProcFechamento) fim();
}

void TListingForm::keyPressEvent(QKeyEvent* e) {
  if (FormKeyDown(e->key()))
    e->accept();
  else
    QWidget::keyPressEvent(e);
}

bool TListingForm::eventFilter(QObject* watched, QEvent* e) {
  if (watched == Pn_Parent && e->type() == QEvent::FocusIn) Pn_ParentEnter();
  return QWidget::eventFilter(watched, e);
}

}  // namespace zz

namespace zz {

void TListingForm::MontaColunas(reports::Report& r, const std::vector<std::vector<Coluna>>& linhas, double topo,
                                reports::Band* legendas) {
  using namespace reports;
  Band& faixa = legendas ? *legendas : r.pageHeader;
  for (size_t l = 0; l < linhas.size(); ++l)
    for (size_t k = 0; k < linhas[l].size(); ++k) {
      const Coluna& c = linhas[l][k];
      // A caption heads the columns without one that follow it ("Fornecedor"
      // over the code and the name), and starts where they start.
      size_t fim = k;
      while (*c.caption && fim + 1 < linhas[l].size() && !*linhas[l][fim + 1].caption) ++fim;
      const double largura = linhas[l][fim].x + linhas[l][fim].w - c.x;
      auto& cap = faixa.add<Label>(Box{c.x, topo + 4.0 * double(l), largura, 4}, c.caption);
      cap.font.bold = true;
      auto& f = r.detail.add<DBText>(Box{c.x, 0.5 + 4.0 * double(l), c.w, 4}, c.field);
      if (c.right) f.align = Align::Right;
      if (c.right && fim == k) cap.align = Align::Right;
      if (c.format) f.displayFormat = c.format;
    }
}

void TListingForm::MontaTotal(reports::Report& r, const std::string& label) {
  using namespace reports;
  r.summary.height = 6;
  r.summary.add<Line>(Box{0, 0.5, r.bodyWidth(), 0});
  // Room for the label's characters at about 2 mm each.
  const double w = std::max(15.0, 2.0 * double(QString::fromStdString(label).size()));
  r.summary.add<Label>(Box{0, 1.5, w, 4}, label).font.bold = true;
  r.summary.add<Calc>(Box{w + 2, 1.5, 20, 4}, CalcKind::Count).font.bold = true;
}

}  // namespace zz

namespace zz {

reports::DBText* TListingForm::CampoDetalhe(const std::string& field) {
  for (auto& e : Report.detail.items)
    if (auto* t = dynamic_cast<reports::DBText*>(e.get()); t && t->field == field) return t;
  return nullptr;
}

void TListingForm::PedeTabelas(TabelaList lista) {
  TPool& P = Pool();
  if (P.ProcAbreTabelasForm) P.ProcAbreTabelasForm(objectName().toStdString(), lista);
  if (P.ProcLiberaListaTabelas)
    P.ProcLiberaListaTabelas(lista);
  else
    for (TTabela* t : lista) delete t;
}

void TListingForm::NomeiaBotoes(const char* b1, const char* b2, const char* b3) {
  Bt1->setObjectName(b1);
  Bt2->setObjectName(b2);
  Bt3->setObjectName(b3);
}

void TListingForm::CriaOrdem(const std::vector<std::string>& itens, int inicial, const char* caption, int colunas) {
  Rg_Ordem = new TRadioGroup(caption, itens, colunas, Pg_Config);
  Rg_Ordem->setObjectName("Rg_Ordem");
  Rg_Ordem->SetItemIndex(inicial);
  configLayout_->insertWidget(0, Rg_Ordem);
}

}  // namespace zz
