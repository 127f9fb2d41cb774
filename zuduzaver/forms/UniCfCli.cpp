/*
 * Builds the customer listing form: a configuration page with model, order, filters, a date range,
 * item and selection choices and a situation checklist, plus the layouts of six reports. Keys and
 * focus on the filter and date fields pass through eventFilter, which checks the date range as
 * fields are left. A run snapshots the widgets with Opcoes; MontaSQL hands that snapshot to
 * MontaConsultaCli and keeps the result in consulta_, which AbreConsultas, GravaErrosExtras and
 * PoeEmpresa then read, so MontaSQL must come first. The reports are built once in the
 * constructor, and their beforePrint handlers adapt them to the current ticks and model and
 * retarget every code field in codigos_.
 */
#include "zuduzaver/forms/UniCfCli.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCollator>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStackedWidget>

#include <cstdio>
#include <tuple>

#include "platform/bde/errors.h"
#include "platform/bde/field.h"
#include "platform/vcl/dialogs.h"
#include "zuduzaver/UniDeclara.h"
#include "zuduzaver/UniTabPadroes.h"
#include "zuduzaver/teclas_campos.h"

namespace zz {

// Null here; nothing in this file assigns it.
TForCfCli* ForCfCli = nullptr;

namespace {

using namespace reports;

// Captions of the model radio group. A caption's position in this array is the ItemIndex tested
// everywhere else: 1, 3 and 5 are the date-filtered lists, 7 groups by vendor, and 0 is the
// default.
const char* const kModelos[] = {"Normal",      "Lista Aniversariantes", "Ficha",        "Lista Compradores",
                                "Complemento", "Lista Cadastrados",     "Simplificada", "Clientes por Vendedor",
                                "Email"};

// User edits are upper-cased in place. setText does not emit textEdited, so the handler does not
// call itself. The cursor is put back because setText moves it to the end. A maxLen of 0 leaves
// QLineEdit's default limit.
QLineEdit* Edit(QWidget* parent, const char* name, int maxLen = 0, bool upper = true) {
  auto* ed = new QLineEdit(parent);
  ed->setObjectName(name);
  if (maxLen) ed->setMaxLength(maxLen);
  if (upper)
    QObject::connect(ed, &QLineEdit::textEdited, ed, [ed](const QString& t) {
      const QString u = t.toUpper();
      if (u == t) return;
      const int pos = ed->cursorPosition();
      ed->setText(u);
      ed->setCursorPosition(pos);
    });
  return ed;
}

QCheckBox* Check(QWidget* parent, const char* name, const char* caption) {
  auto* cb = new QCheckBox(QString::fromUtf8(caption), parent);
  cb->setObjectName(name);
  return cb;
}

QGroupBox* Grupo(QWidget* parent, const char* name, const char* caption) {
  auto* g = new QGroupBox(QString::fromUtf8(caption), parent);
  g->setObjectName(name);
  return g;
}

// The next (or previous) control that takes the focus by Tab.
QWidget* Vizinho(QWidget* form, QWidget* w, bool frente) {
  QWidget* n = w;
  // The walk takes at most 500 steps and ends on returning to w, so a focus chain that loops
  // elsewhere still stops. A candidate must take Tab focus, be enabled, be visible within form and
  // lie inside it.
  for (int i = 0; i < 500; ++i) {
    n = frente ? n->nextInFocusChain() : n->previousInFocusChain();
    if (!n || n == w) return nullptr;
    if ((n->focusPolicy() & Qt::TabFocus) && n->isEnabled() && n->isVisibleTo(form) && form->isAncestorOf(n)) return n;
  }
  return nullptr;
}

// Valor reads the trimmed text, and non-numeric or empty text gives 0. Vazio looks at the
// untrimmed text, so a lone space is not empty yet reads as 0.
int Valor(const QLineEdit* ed) { return ed->text().trimmed().toInt(); }
bool Vazio(const QLineEdit* ed) { return ed->text().isEmpty(); }

// True whenever there is no value to read: no dataset, a closed one, no such field or a null
// field.
bool Nulo(bde::TDataSet* ds, const std::string& name) {
  if (!ds || !ds->Active()) return true;
  const bde::TField* f = ds->FindField(name);
  return !f || f->IsNull();
}

// "c03_tit", "C10_CLI": a field name with its two-digit number.
std::string Numerado(const char* fmt, int n) {
  // %02d pads 1 to 9 with a zero and leaves 10 as two digits; snprintf cuts the result to 15
  // characters and always terminates the buffer.
  char buf[16];
  std::snprintf(buf, sizeof buf, fmt, n);
  return buf;
}

}  // namespace

// The order matters. The widgets exist before their signals are wired, and FormCreate runs last
// because it calls Rd_TipoClick, which touches widgets from every builder.
TForCfCli::TForCfCli() : TListingForm("TForCfCli", "Cli", "Listagem de Clientes") {
  Query.Name = "QueryCli";
  QProdutos.Name = "QProdutos";
  QServicos.Name = "QServicos";
  Qcampos.Name = "Qcampos";
  // The item queries follow the current customer.
  QProdutos.SetDataSource(&Query);
  QServicos.SetDataSource(&Query);

  auto* pagina = new QVBoxLayout;
  Rd_Tipo = new TRadioGroup("Modelo", {std::begin(kModelos), std::end(kModelos)}, 3, Pg_Config);
  Rd_Tipo->setObjectName("Rd_Tipo");
  pagina->addWidget(Rd_Tipo);
  Rg_Ordem = new TRadioGroup("Ordem", {"Alfabética", "Códigos", "Municípios", "CEP"}, 4, Pg_Config);
  Rg_Ordem->setObjectName("Rg_Ordem");
  pagina->addWidget(Rg_Ordem);
  pagina->addWidget(ConstroiFiltros());
  pagina->addWidget(ConstroiProdutos());
  pagina->addLayout(ConstroiOpcoes());
  // Index 0 puts this page above anything configLayout_ already holds.
  configLayout_->insertLayout(0, pagina);
  // The buttons come last in the tab order.
  QWidget::setTabOrder(ClbSituacao, Bt1);
  QWidget::setTabOrder(Bt1, Bt2);
  QWidget::setTabOrder(Bt2, Bt3);

  // idToggled fires for the button turned off and for the one turned on; acting only on the second
  // runs Rd_TipoClick once per change.
  connect(Rd_Tipo->Item(0)->group(), &QButtonGroup::idToggled, this, [this](int, bool on) {
    if (on) Rd_TipoClick();
  });
  connect(CbListaProd, &QCheckBox::toggled, this, [this] { CbListaProdClick(); });
  connect(CbListaServ, &QCheckBox::toggled, this, [this] { CbListaServClick(); });
  // Ticking a selection box opens its picker; unticking opens nothing and leaves the earlier picks
  // in place. Seleciona can throw, so it runs inside ExecutaProtegido.
  for (QCheckBox* cb : {CbSelecProd, CbSelecServ, Cb_SelCli, Cb_SelVen})
    connect(cb, &QCheckBox::toggled, this, [this, cb](bool on) {
      if (on) ExecutaProtegido([this, cb] { Seleciona(cb); });
    });
  MakeButtonsSticky();
  MontaRelatorios();
  FormCreate();
}

// ---- layout: one builder per group box -----------------------------------

QGroupBox* TForCfCli::ConstroiFiltros() {
  // rotulo puts a label at col and its buddy at col + 1, giving two label–field pairs per row over
  // four grid columns; the date line spans all four columns in row 3.
  auto* filtros = Grupo(Pg_Config, "GB_Filtros", "Filtros");
  auto* fl = new QGridLayout(filtros);
  auto rotulo = [&](const char* text, QWidget* buddy, int row, int col) {
    auto* l = new QLabel(QString::fromUtf8(text), filtros);
    l->setBuddy(buddy);
    fl->addWidget(l, row, col);
    fl->addWidget(buddy, row, col + 1);
    return l;
  };
  // Only the town field has a length limit, 20; the other filters take any length.
  Ed_Muni = Edit(filtros, "Ed_Muni", 20);
  Ed_Bairro = Edit(filtros, "Ed_Bairro");
  Ed_Rota = Edit(filtros, "Ed_Rota");
  Ed_estado = Edit(filtros, "Ed_estado");
  Ed_LimiteCredito = Edit(filtros, "Ed_LimiteCredito");
  Ed_LimiteCredito->setAlignment(Qt::AlignRight);
  rotulo("Município:", Ed_Muni, 0, 0);
  rotulo("Bairro:", Ed_Bairro, 0, 2);
  rotulo("Rota:", Ed_Rota, 1, 0);
  rotulo("Estado", Ed_estado, 1, 2);
  rotulo("Limite de Crédito:", Ed_LimiteCredito, 2, 0);
  fl->addLayout(ConstroiDatas(filtros), 3, 0, 1, 4);

  Ed_Filtro1 = Edit(filtros, "Ed_Filtro1");
  Ed_Filtro2 = Edit(filtros, "Ed_Filtro2");
  // The filter labels start empty; FormActivate names them after the title fields they read.
  Lb_Filtro1 = rotulo("", Ed_Filtro1, 4, 0);
  Lb_Filtro1->setObjectName("Lb_Filtro1");
  Lb_Filtro2 = rotulo("", Ed_Filtro2, 4, 2);
  Lb_Filtro2->setObjectName("Lb_Filtro2");
  // These fields get Enter and Up navigation from eventFilter; Ed_estado is not among them.
  for (QLineEdit* ed : {Ed_Muni, Ed_Bairro, Ed_Rota, Ed_LimiteCredito, Ed_Filtro1, Ed_Filtro2})
    ed->installEventFilter(this);
  return filtros;
}

// The date line: day / month / year a day / month / year.
QHBoxLayout* TForCfCli::ConstroiDatas(QGroupBox* filtros) {
  auto* datas = new QHBoxLayout;
  Label8 = new QLabel(filtros);
  Label8->setObjectName("Label8");
  datas->addWidget(Label8);
  auto separa = [&](int k) {
    auto* l = new QLabel("/", filtros);
    // The names run Lb_Separa1 to Lb_Separa4 so that FormCreate and Rd_TipoClick find the
    // separators by the pattern ^Lb_Separa.
    l->setObjectName(QStringLiteral("Lb_Separa%1").arg(k));
    datas->addWidget(l);
  };
  // Date fields are not upper-cased and register with the event filter, which tells them from the
  // other fields by pointer; years get width 48, days and months 30.
  auto data = [&](const char* name, int len, const char* hint) {
    QLineEdit* ed = Edit(filtros, name, len, false);
    ed->setToolTip(QString::fromUtf8(hint));
    ed->setMaximumWidth(len == 4 ? 48 : 30);
    ed->installEventFilter(this);
    datas->addWidget(ed);
    return ed;
  };
  Ed_Dia1 = data("Ed_Dia1", 2, "Informe o dia inicial ");
  separa(1);
  Ed_Mes1 = data("Ed_Mes1", 2, "Informe o mês inicial ");
  separa(2);
  Ed_Ano1 = data("Ed_Ano1", 4, "Informe o ano inicial");
  Lb_a = new QLabel("a", filtros);
  Lb_a->setObjectName("Lb_a");
  datas->addWidget(Lb_a);
  Ed_Dia2 = data("Ed_Dia2", 2, "Informe o dia final");
  separa(3);
  Ed_Mes2 = data("Ed_Mes2", 2, "Informe o mês final");
  separa(4);
  Ed_Ano2 = data("Ed_Ano2", 4, "Informe o ano final");
  datas->addStretch();
  return datas;
}

QGroupBox* TForCfCli::ConstroiProdutos() {
  GbProdutos = Grupo(Pg_Config, "GbProdutos", "Produtos / Serviços");
  auto* gp = new QGridLayout(GbProdutos);
  CbListaProd = Check(GbProdutos, "CbListaProd", "Listar Produtos ");
  CbSelecProd = Check(GbProdutos, "CbSelecProd", "Selecionar Produtos ");
  CbListaServ = Check(GbProdutos, "CbListaServ", "Listar Serviços ");
  CbSelecServ = Check(GbProdutos, "CbSelecServ", "Selecionar Serviços");
  gp->addWidget(CbListaProd, 0, 0);
  gp->addWidget(CbSelecProd, 0, 1);
  gp->addWidget(CbListaServ, 1, 0);
  gp->addWidget(CbSelecServ, 1, 1);
  // Each select box stays disabled until its list box is ticked; CbListaProdClick and
  // CbListaServClick keep that rule.
  CbSelecProd->setEnabled(false);
  CbSelecServ->setEnabled(false);
  return GbProdutos;
}

// The bottom row: general options, selections and situations.
QHBoxLayout* TForCfCli::ConstroiOpcoes() {
  auto* linha = new QHBoxLayout;
  GB_Geral = Grupo(Pg_Config, "GB_Geral", "Geral");
  Cb_LimiteUtilizado = Check(GB_Geral, "Cb_LimiteUtilizado", "Imprimir Limite de Crédito Utilizado");
  (new QVBoxLayout(GB_Geral))->addWidget(Cb_LimiteUtilizado);
  GB_Roredez = Grupo(Pg_Config, "GB_Roredez", "Seleções");
  Cb_SelCli = Check(GB_Roredez, "Cb_SelCli", "Clientes");
  Cb_SelVen = Check(GB_Roredez, "Cb_SelVen", "Vendedores");
  auto* rl = new QVBoxLayout(GB_Roredez);
  rl->addWidget(Cb_SelCli);
  rl->addWidget(Cb_SelVen);
  GB_Situacao = Grupo(Pg_Config, "GB_Situacao", "Situações");
  auto* sl = new QVBoxLayout(GB_Situacao);
  sl->addWidget(new QLabel("Clientes", GB_Situacao));
  // Filled and kept sorted in FormActivate; Opcoes collects the ticked names.
  ClbSituacao = new QListWidget(GB_Situacao);
  ClbSituacao->setObjectName("ClbSituacao");
  sl->addWidget(ClbSituacao);
  linha->addWidget(GB_Geral);
  linha->addWidget(GB_Roredez);
  linha->addWidget(GB_Situacao);
  return linha;
}

// What the form does once built: first choices, hidden filters, the tables.
void TForCfCli::FormCreate() {
  Rd_Tipo->SetItemIndex(0);
  Rg_Ordem->SetItemIndex(0);
  // The complementary filters stay hidden until FormActivate finds a title number for them.
  Ed_Filtro1->hide();
  Lb_Filtro1->hide();
  Ed_Filtro2->hide();
  Lb_Filtro2->hide();
  // The date line is hidden here, and Rd_TipoClick shows it again only for models 1, 3 and 5.
  for (QWidget* w : std::initializer_list<QWidget*>{Label8, Ed_Dia1, Ed_Mes1, Ed_Ano1, Lb_a, Ed_Dia2, Ed_Mes2, Ed_Ano2})
    w->hide();
  for (QLabel* l : Pg_Config->findChildren<QLabel*>(QRegularExpression("^Lb_Separa"))) l->hide();
  // The tables are registered before TestaProdutos decides whether the products box shows at all.
  RegistraTabelas();
  GbProdutos->setVisible(TestaProdutos());
  Paginas->setCurrentWidget(Pg_Config);
  if (TTabPadroes* tp = TabPadroes())
    if (!tp->TbEmp.Active() && !tp->TbEmp.DatabaseName.empty()) tp->PipeEmp.open();
  Cb_SelVen->setEnabled(Rd_Tipo->ItemIndex() == 7);
  // Applies model 0's visibility rules directly, whatever SetItemIndex did or did not emit.
  Rd_TipoClick();
  // Qcampos is reopened on TBTIT each time; RelatorioAtual opens PipeTitulos only while Qcampos is
  // active.
  Qcampos.Close();
  Qcampos.SQL.Clear();
  Qcampos.DatabaseName = Pool().NomeBanco;
  Qcampos.SQL.Add("SELECT * FROM TBTIT");
  Qcampos.Open();
}

TForCfCli::~TForCfCli() {
  // Pairs with ProcAbreTabelasForm in RegistraTabelas; both are keyed by the form's objectName.
  if (TProcFechaTabelasForm f = Pool().ProcFechaTabelasForm) f(objectName().toStdString());
}

bool TForCfCli::TestaProdutos() {
  TPool& P = Pool();
  if (!P.FuncProdutosServicos) return false;
  // The second parameter is tried first, and || skips the first when the second already gives
  // true; with no hook, the products box stays hidden.
  return P.FuncProdutosServicos(P.ParametroProdutos2) || P.FuncProdutosServicos(P.ParametroProdutos1);
}

void TForCfCli::RegistraTabelas() {
  TPool& P = Pool();
  TabelaList lista;
  // Products and services are both registered as TbIte. Only the services table is filtered here,
  // to tip_ite = '3'; Seleciona later filters the products table to '1'.
  lista.push_back(new TTabela(P.TabClientes, "TbCli", P.NomeBanco));
  lista.push_back(new TTabela(P.TabVendedores, "TbVen", P.NomeBanco));
  lista.push_back(new TTabela(P.TabTitulos, "TbTit", P.DiretorioDados));
  lista.push_back(new TTabela(P.TabSituacoes, "TbSitua", P.NomeBanco));
  if (TestaProdutos()) {
    lista.push_back(new TTabela(P.TabProdutos, "TbIte", P.NomeBanco));
    if (P.TabServicos) {
      P.TabServicos->SetFilter("tip_ite = '3'");
      P.TabServicos->SetFiltered(true);
    }
    lista.push_back(new TTabela(P.TabServicos, "TbIte", P.NomeBanco));
  }
  // The list is freed one way only: by ProcLiberaListaTabelas when it is set, and otherwise here.
  if (P.ProcAbreTabelasForm) P.ProcAbreTabelasForm(objectName().toStdString(), lista);
  if (P.ProcLiberaListaTabelas)
    P.ProcLiberaListaTabelas(lista);
  else
    for (TTabela* t : lista) delete t;
}

void TForCfCli::FormActivate() {
  TListingForm::FormActivate();
  bde::TDataSet* tit = Pool().TabTitulos;
  // filtro reads a title number from m01_tit or m02_tit, where 0 or null means no filter. In that
  // case the second filter is hidden, and the first keeps the visibility FormCreate gave it.
  auto filtro = [&](const char* campo, QLineEdit* ed, QLabel* lb, bool zeroEsconde) {
    if (!tit || !tit->Active()) return;
    const bde::TField* f = tit->FindField(campo);
    const int64_t n = f && !f->IsNull() ? f->AsInteger() : 0;
    if (n == 0) {
      if (zeroEsconde) ed->hide(), lb->hide();
      return;
    }
    // The label is the title of the field the filter reads.
    if (n < 1 || n > 10) {
      ed->hide();
      lb->hide();
      return;
    }
    const QString t = QString::fromStdString(CampoDoHost(tit, Numerado("c%02d_tit", static_cast<int>(n)).c_str()));
    // The first letter is upper case and the next 19 lower, so the label never exceeds 20
    // characters: a title "REGIAO COMERCIAL" shows as "Regiao comercial".
    lb->setText(t.left(1).toUpper() + t.mid(1, 19).toLower());
    ed->show();
    lb->show();
  };
  filtro("m01_tit", Ed_Filtro1, Lb_Filtro1, false);
  filtro("m02_tit", Ed_Filtro2, Lb_Filtro2, true);

  // The situations afresh; the town, the district and the ticks the
  // operator gave stay (an activation is also a message box's end).
  RecarregaMarcados(ClbSituacao, [this] {
    ClbSituacao->clear();
    bde::TDataSet* sit = Pool().TabSituacoes;
    if (!sit || !sit->Active()) return;
    // Uses pt-BR collation and ignores case. Each name goes after every item that compares less or
    // equal, so the list stays sorted and equal names keep table order: "ativo" lands right after
    // an existing "Ativo".
    QCollator col(QLocale(QLocale::Portuguese, QLocale::Brazil));
    col.setCaseSensitivity(Qt::CaseInsensitive);
    for (sit->First(); !sit->Eof(); sit->Next()) {
      // Only situations of type C are listed.
      if (CampoDoHost(sit, "Tip_Situa") != "C") continue;
      const QString nome = QString::fromStdString(CampoDoHost(sit, "Nom_Situa"));
      int at = 0;
      while (at < ClbSituacao->count() && col.compare(ClbSituacao->item(at)->text(), nome) <= 0) ++at;
      auto* item = new QListWidgetItem(nome);
      item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
      item->setCheckState(Qt::Unchecked);
      ClbSituacao->insertItem(at, item);
    }
  });
}

void TForCfCli::Rd_TipoClick() {
  const int m = Rd_Tipo->ItemIndex();
  // Models 1, 3 and 5 filter by a date range, so only they show the date line; Label8 names the
  // date each of them reads.
  const bool datas = m == 1 || m == 3 || m == 5;
  for (QWidget* w : std::initializer_list<QWidget*>{Label8, Ed_Dia1, Ed_Mes1, Ed_Ano1, Lb_a, Ed_Dia2, Ed_Mes2, Ed_Ano2})
    w->setVisible(datas);
  for (QLabel* l : Pg_Config->findChildren<QLabel*>(QRegularExpression("^Lb_Separa"))) l->setVisible(datas);
  // Situations apply to models 0, 2 and 4, the used-limit option only to model 0, and the vendor
  // selection only to model 7.
  GB_Situacao->setEnabled(m == 0 || m == 2 || m == 4);
  Cb_LimiteUtilizado->setEnabled(m == 0);
  Cb_SelVen->setEnabled(m == 7);
  if (m == 1) Label8->setText("Data Nascimento:");
  if (m == 3) Label8->setText("Data Última Compra:");
  if (m == 5) Label8->setText("Data Cadastro:");
  // While the products box is hidden, because TestaProdutos was false, its boxes are left alone.
  if (!GbProdutos->isVisibleTo(this)) return;
  for (QCheckBox* cb : {CbListaProd, CbListaServ}) {
    cb->setEnabled(m == 0 || m == 4);
    // Unticking a box that has just been disabled fires toggled, so CbListaProdClick or
    // CbListaServClick also clears and disables the matching select box.
    if (!cb->isEnabled() && cb->isChecked()) cb->setChecked(false);
  }
}

void TForCfCli::CbListaProdClick() {
  // The select box is usable only while the list box is ticked; when the list box goes off, a
  // ticked select box goes off with it.
  CbSelecProd->setEnabled(CbListaProd->isChecked());
  if (CbSelecProd->isChecked() && !CbListaProd->isChecked()) CbSelecProd->setChecked(false);
}

void TForCfCli::CbListaServClick() {
  CbSelecServ->setEnabled(CbListaServ->isChecked());
  if (CbSelecServ->isChecked() && !CbListaServ->isChecked()) CbSelecServ->setChecked(false);
}

void TForCfCli::Seleciona(QCheckBox* box) {
  TPool& P = Pool();
  if (!P.ProcRoredez) return;
  // Sel holds a reference to the chosen string list, so the picker call receives the form's own
  // list, the one Opcoes later reads.
  struct Sel {
    bde::TDataSet* ds;
    const char* caption;
    std::vector<std::string> campos, titulos;
    rtl::TStringList& lista;
  };
  // Any box other than the first three falls through to services.
  auto sel = [&]() -> Sel {
    if (box == Cb_SelCli)
      return {P.TabClientes,
              "Seleciona Clientes",
              {"cod_cli", "cdi_cli", "nom_cli"},
              {"Código", "Código Interno", "Nome"},
              SelClientes};
    if (box == Cb_SelVen)
      return {P.TabVendedores, "Seleciona Vendedores", {"cod_ven", "nom_ven"}, {"Código", "Vendedor"}, SelVendedores};
    if (box == CbSelecProd)
      return {P.TabProdutos, "Seleciona Produtos", {"cdr_ite", "nom_ite"}, {"Código", "Nome"}, SelProdutos};
    return {P.TabServicos, "Seleciona Produtos", {"cdr_ite", "nom_ite"}, {"Código", "Nome"}, SelServicos};
  }();
  // A missing table throws instead of calling the picker with null.
  if (!sel.ds) throw bde::EDatabaseError("A tabela da seleção não foi informada.");
  if (box == CbSelecProd) {
    // The filter is switched off before its expression changes and on again afterwards, so the
    // products table shows only tip_ite = '1' rows.
    sel.ds->SetFiltered(false);
    sel.ds->SetFilter("tip_ite = '1'");
    sel.ds->SetFiltered(true);
  }
  P.ProcRoredez(sel.caption, sel.ds, sel.campos, sel.titulos, true, sel.lista, sel.ds->Fields(0));
}

// ---- keys and the date line ----

bool TForCfCli::eventFilter(QObject* watched, QEvent* e) {
  // Only line edits are handled here; any other object goes straight to the base class.
  auto* ed = qobject_cast<QLineEdit*>(watched);
  if (!ed) return TListingForm::eventFilter(watched, e);
  const bool data = ed == Ed_Dia1 || ed == Ed_Mes1 || ed == Ed_Ano1 || ed == Ed_Dia2 || ed == Ed_Mes2 || ed == Ed_Ano2;
  switch (e->type()) {
    case QEvent::KeyPress: {
      auto* k = static_cast<QKeyEvent*>(e);
      const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
      // Date fields take every key decision from TeclaData, whose result says whether the key is
      // swallowed.
      if (data) return TeclaData(ed, k);
      if (enter) {
        if (QWidget* n = Vizinho(this, ed, true)) n->setFocus();
        return true;
      }
      // Up moves back to the previous control, except in Ed_Muni.
      if (k->key() == Qt::Key_Up && ed != Ed_Muni) {
        if (QWidget* n = Vizinho(this, ed, false)) n->setFocus();
        return true;
      }
      break;
    }
    case QEvent::FocusOut: {
      // Leaving the field, not the window: another window taking the
      // keyboard is no exit.
      const Qt::FocusReason r = static_cast<QFocusEvent*>(e)->reason();
      if (data && r != Qt::ActiveWindowFocusReason && r != Qt::PopupFocusReason) SaiData(ed);
      break;
    }
    case QEvent::FocusIn:
      if (data) EntraData(ed);
      break;
    default:
      break;
  }
  // Events not consumed above still reach the base filter.
  return TListingForm::eventFilter(watched, e);
}

void TForCfCli::keyPressEvent(QKeyEvent* e) {
  // Enter elsewhere goes to the form's first control.
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
    // Starting from the form itself, the walk lands on the first Tab-focusable control inside it.
    if (QWidget* n = Vizinho(this, this, true)) n->setFocus();
    e->accept();
    return;
  }
  TListingForm::keyPressEvent(e);
}

bool TForCfCli::TeclaData(QLineEdit* ed, QKeyEvent* k) {
  // For an end field, primeiro is the matching start field; start fields have none.
  QLineEdit* primeiro = ed == Ed_Dia2 ? Ed_Dia1 : ed == Ed_Mes2 ? Ed_Mes1 : ed == Ed_Ano2 ? Ed_Ano1 : nullptr;
  if (k->key() == Qt::Key_Up) {
    if (QWidget* n = Vizinho(this, ed, false)) n->setFocus();
    return true;
  }
  if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
    // Enter anywhere but the start year simply moves on.
    if (ed != Ed_Ano1) {
      if (QWidget* n = Vizinho(this, ed, true)) n->setFocus();
      return true;
    }
    // After the start year, Enter skips ahead by how much of the start date is filled. Nothing, or
    // all zeros, clears the end date and skips it; a day goes to the next control; a month alone
    // goes to Ed_Mes2; a year alone goes to Ed_Ano2. Example: empty day, month 05 and year 2020
    // jump over Ed_Dia2 to Ed_Mes2.
    const bool vazios = Vazio(Ed_Dia1) && Vazio(Ed_Mes1) && Vazio(Ed_Ano1);
    const bool zeros = Ed_Dia1->text() == "0" && Ed_Mes1->text() == "0" && Ed_Ano1->text() == "0";
    QWidget* alvo = nullptr;
    if (vazios || zeros) {
      Ed_Dia2->clear();
      Ed_Mes2->clear();
      Ed_Ano2->clear();
      // A hidden complementary filter takes no focus: the next control does.
      alvo = Ed_Filtro1->isVisibleTo(this) ? Ed_Filtro1 : Vizinho(this, Ed_Filtro1, true);
    } else if (!Vazio(Ed_Dia1)) {
      alvo = Vizinho(this, ed, true);
    } else if (!Vazio(Ed_Mes1)) {
      alvo = Ed_Mes2;
    } else {
      alvo = Ed_Ano2;
    }
    if (alvo) alvo->setFocus();
    return true;
  }
  const QString t = k->text();
  if (t.isEmpty()) return false;  // arrows, Delete: not characters
  // An end field takes no characters, Backspace included, while its start field is empty.
  if (primeiro && Vazio(primeiro)) return true;
  const QChar c = t.at(0);
  // Digits and Backspace go to the field. Other printable characters are swallowed, and control
  // characters such as Ctrl shortcuts pass through.
  if (k->key() == Qt::Key_Backspace || (c >= '0' && c <= '9')) return false;
  return c.isPrint();
}

void TForCfCli::EntraData(QLineEdit* ed) {
  // An end field entered while its start field is empty is cleared, so an old end value cannot
  // outlive its start.
  if ((ed == Ed_Dia2 && Vazio(Ed_Dia1)) || (ed == Ed_Mes2 && Vazio(Ed_Mes1)) || (ed == Ed_Ano2 && Vazio(Ed_Ano1)))
    ed->clear();
}

void TForCfCli::SaiData(QLineEdit* ed) {
  // ShowMessage and setFocus move the focus again, which would re-enter here through FocusOut; the
  // flag ignores those nested calls.
  if (validando_) return;
  const char* msg = nullptr;
  QLineEdit* foco = ed;
  if (ed == Ed_Dia1) {
    // Emptying a start day or month clears the matching end field; otherwise only the upper limits
    // 31 and 12 are checked.
    if (Vazio(ed))
      Ed_Dia2->clear();
    else if (Valor(ed) > 31)
      msg = "Dia inválido!";
  } else if (ed == Ed_Mes1) {
    if (Vazio(ed))
      Ed_Mes2->clear();
    else if (Valor(ed) > 12)
      msg = "Mes inválido!";
  } else if (ed == Ed_Ano1) {
    if (!Vazio(ed) && Valor(ed) == 0) msg = "Ano inválido!";
  } else if (ed == Ed_Dia2) {
    // Without a start month, the end day is compared directly with the start day: a start of 20
    // and an end of 10 fails.
    if (!Vazio(ed) && (Valor(ed) > 31 || (Vazio(Ed_Mes1) && Valor(ed) < Valor(Ed_Dia1)))) msg = "Dia inválido!";
  } else if (ed == Ed_Mes2) {
    // Without a start year, the end month may not precede the start month. In the same month, the
    // end day may not precede the start day, and that case moves the focus to Ed_Dia2.
    if (!Vazio(ed)) {
      if (Valor(ed) > 12) {
        msg = "Mes inválido!";
      } else if (Vazio(Ed_Ano1) && Valor(ed) < Valor(Ed_Mes1)) {
        msg = "Mês inválido!";
      } else if (Vazio(Ed_Ano1) && Valor(ed) == Valor(Ed_Mes1) && !Vazio(Ed_Dia1) && !Vazio(Ed_Dia2) &&
                 Valor(Ed_Dia2) < Valor(Ed_Dia1)) {
        msg = "Dia inválido!";
        foco = Ed_Dia2;
      }
    }
  } else if (ed == Ed_Ano2 && !Vazio(ed)) {
    // The end year may not be 0 or earlier than the start year. In the same year, months and then
    // days are compared, but only when both sides are filled. Example: 2020-03 to 2020-02 fails
    // and moves the focus to Ed_Mes2.
    const bool meses = !Vazio(Ed_Mes1) && !Vazio(Ed_Mes2), dias = !Vazio(Ed_Dia1) && !Vazio(Ed_Dia2);
    if (Valor(ed) == 0 || Valor(ed) < Valor(Ed_Ano1)) {
      msg = "Ano inválido!";
    } else if (Valor(ed) == Valor(Ed_Ano1) && meses && Valor(Ed_Mes2) < Valor(Ed_Mes1)) {
      msg = "Mes inválido!";
      foco = Ed_Mes2;
    } else if (Valor(ed) == Valor(Ed_Ano1) && meses && Valor(Ed_Mes2) == Valor(Ed_Mes1) && dias &&
               Valor(Ed_Dia2) < Valor(Ed_Dia1)) {
      msg = "Dia inválido!";
      foco = Ed_Dia2;
    }
  }
  if (!msg) return;
  validando_ = true;
  vcl::ShowMessage(msg);
  foco->setFocus();
  validando_ = false;
}

// ---- the run ----

OpcoesCli TForCfCli::Opcoes() const {
  // Copies every choice into a plain OpcoesCli, so MontaConsultaCli works without touching
  // widgets.
  TPool& P = Pool();
  OpcoesCli o;
  o.modelo = Rd_Tipo->ItemIndex();
  o.ordem = Rg_Ordem->ItemIndex();
  o.listaProd = CbListaProd->isChecked();
  o.listaServ = CbListaServ->isChecked();
  o.selecProd = CbSelecProd->isChecked();
  o.selecServ = CbSelecServ->isChecked();
  o.selCli = Cb_SelCli->isChecked();
  o.selVen = Cb_SelVen->isChecked();
  auto chaves = [](const rtl::TStringList& l) {
    std::vector<std::string> v;
    for (int i = 0; i < l.Count(); ++i) v.push_back(l[i]);
    return v;
  };
  o.clientes = chaves(SelClientes);
  o.vendedores = chaves(SelVendedores);
  o.produtos = chaves(SelProdutos);
  o.servicos = chaves(SelServicos);
  // A table's key type comes from its first field when the table is open and has fields; otherwise
  // OpcoesCli's default stays.
  auto tipo = [](bde::TDataSet* ds, bde::TFieldType def) {
    return ds && ds->Active() && ds->FieldCount() > 0 ? ds->Fields(0)->DataType() : def;
  };
  o.tipoCliente = tipo(P.TabClientes, o.tipoCliente);
  o.tipoVendedor = tipo(P.TabVendedores, o.tipoVendedor);
  o.tipoProduto = tipo(P.TabProdutos, o.tipoProduto);
  auto txt = [](const QLineEdit* ed) { return ed->text().toStdString(); };
  o.dia1 = txt(Ed_Dia1), o.mes1 = txt(Ed_Mes1), o.ano1 = txt(Ed_Ano1);
  o.dia2 = txt(Ed_Dia2), o.mes2 = txt(Ed_Mes2), o.ano2 = txt(Ed_Ano2);
  for (int i = 0; i < ClbSituacao->count(); ++i)
    if (ClbSituacao->item(i)->checkState() == Qt::Checked)
      o.situacoes.push_back(ClbSituacao->item(i)->text().toStdString());
  o.municipio = txt(Ed_Muni), o.estado = txt(Ed_estado), o.bairro = txt(Ed_Bairro), o.rota = txt(Ed_Rota);
  o.limiteCredito = txt(Ed_LimiteCredito);
  // Visibility is recorded with the filter texts, since a hidden filter's field can still hold
  // text.
  o.filtro1Visivel = Ed_Filtro1->isVisibleTo(this);
  o.filtro2Visivel = Ed_Filtro2->isVisibleTo(this);
  o.filtro1 = txt(Ed_Filtro1), o.filtro2 = txt(Ed_Filtro2);
  bde::TDataSet* tit = P.TabTitulos;
  // A title number reads 0 when the title table is closed or the field is null, as in
  // FormActivate.
  auto numero = [&](const char* f) {
    return tit && tit->Active() && !Nulo(tit, f) ? int(tit->FieldByName(f)->AsInteger()) : 0;
  };
  o.m01 = numero("m01_tit");
  o.m02 = numero("m02_tit");
  return o;
}

std::string TForCfCli::QueryDatabaseName() { return Pool().NomeBanco; }

void TForCfCli::MontaSQL(bde::TQuery& q) {
  // The item queries are closed before their database and SQL change.
  QProdutos.Close();
  QServicos.Close();
  QProdutos.DatabaseName = QServicos.DatabaseName = Pool().NomeBanco;
  // The reset comes first, so if MontaConsultaCli throws, consulta_ stays empty instead of keeping
  // the previous run's result.
  consulta_ = {};
  consulta_ = MontaConsultaCli(Opcoes());
  AplicaSQL(q, consulta_.cli, consulta_.params);
  // The item queries get SQL only when the build produced a product query.
  if (!consulta_.produtos.empty()) {
    AplicaSQL(QProdutos, consulta_.produtos);
    AplicaSQL(QServicos, consulta_.servicos);
  }
}

void TForCfCli::AbreConsultas() {
  // An error reported by the build is raised when the queries are opened.
  if (!consulta_.erro.empty()) throw bde::EDatabaseError(consulta_.erro);
  Query.Open();
  // Simples uses no item rows, so only the other forms open the item queries.
  if (consulta_.forma != FormaCli::Simples) {
    QProdutos.Open();
    QServicos.Open();
  }
}

void TForCfCli::GravaErrosExtras() {
  TPool& P = Pool();
  // Item query errors are recorded only when both lists ran.
  if (consulta_.forma != FormaCli::AmbasListas || !P.ProcGravaErroSQL) return;
  P.ProcGravaErroSQL(QProdutos, objectName().toStdString());
  P.ProcGravaErroSQL(QServicos, objectName().toStdString());
}

void TForCfCli::PoeEmpresa(const std::string& nome) {
  // The three layout reports always get the name; the single-line reports get it only for Simples.
  for (Label* l : {RbLb_EmpresaFicha, RbLb_EmpresaNormal, RbLb_EmpresaComp}) l->caption = nome;
  if (consulta_.forma == FormaCli::Simples)
    for (Label* l : {ppLb_NomeEmpresa, ppLb_NomeEmpresaSimples, ppLb_NomeEmpresaEmail}) l->caption = nome;
}

bool TForCfCli::TemTitulos() const {
  // Stops at the first of c01_tit to c10_tit that has text.
  for (int k = 1; k <= 10; ++k) {
    if (!CampoDoHost(Pool().TabTitulos, Numerado("c%02d_tit", k).c_str()).empty()) return true;
  }
  return false;
}

reports::Report& TForCfCli::RelatorioDoModelo(int modelo) {
  // Models 1, 3 and 5 share one report and differ only by its title. Models 0, 7 and any other
  // index print the normal report, with model 7 showing its vendor header.
  switch (modelo) {
    case 1:
    case 3:
    case 5:
      return ppReport_Aniversariantes;
    case 2:
      return ppReport_FichaCli;
    case 4:
      return ppReport_Comp;
    case 6:
      return ppReport_Simples;
    case 8:
      return ppReport_Email;
    default:
      return ppReport_Normal;
  }
}

reports::Report& TForCfCli::RelatorioAtual() {
  // The used-limit column and its caption follow the checkbox on each run.
  DB_LCU->visible = ppLab_LimiteUtil->visible = Cb_LimiteUtilizado->isChecked();
  // Titles can be read only while Qcampos is open.
  if (Qcampos.Active()) PipeTitulos.open();
  // The ficha's complement region shows only when some title exists; the detail's beforePrint then
  // sizes the card to match.
  ppRegiao_Comp->visible = TemTitulos();
  return RelatorioDoModelo(Rd_Tipo->ItemIndex());
}

// Module GE shows the CDI_CLI code and every other module COD_CLI; the code fields in codigos_ are
// retargeted to this before each print.
std::string TForCfCli::CampoCodigo() const { return Pool().CodigoModulo == "GE" ? "CDI_CLI" : "COD_CLI"; }

void TForCfCli::VisibilidadeComplemento() {
  bde::TDataSet* tit = Pool().TabTitulos;
  // Five lines of two entries each, with entry n = 2k + j + 1, so line k = 2 holds c05 and c06. An
  // entry's three elements show when its title is not null, and a line shows when either of its
  // entries does; a closed title table hides them all.
  for (int k = 0; k < 5; ++k) {
    bool algum = false;
    for (int j = 0; j < 2; ++j) {
      const bool tem = !Nulo(tit, Numerado("c%02d_tit", 2 * k + j + 1));
      algum = algum || tem;
      for (Element* e : linhaEntrada_[2 * k + j]) e->visible = tem;
    }
    ppRegion_Linha[k]->visible = algum;
  }
}

// ---- the six reports ----

namespace {

// w is a relative weight, not a width; Celulas scales it.
struct Cel {
  const char* caption;
  const char* field;
  double w;
  Align align = Align::Left;
  const char* format = nullptr;
};

// A row of boxed captions with the value under each, widths shared out to `w`.
void Celulas(Region& r, double top, double w, const std::vector<Cel>& cels, std::vector<DBText*>* codigo) {
  // Each cell gets its share of w. The first ficha row weighs 15 + 80 + 25 + 25 = 145, so on a
  // body 280 wide Código gets 15 × 280 / 145 ≈ 29. Cells are 9 tall, the row spacing MontaFicha
  // uses.
  double soma = 0;
  for (const Cel& c : cels) soma += c.w;
  double x = 0;
  for (const Cel& c : cels) {
    const double cw = c.w * w / soma;
    r.add<Shape>(Box{x, top, cw, 9});
    auto& cap = r.add<Label>(Box{x + 0.5, top + 0.3, cw - 1, 3.5}, c.caption);
    cap.font.size = 6;
    auto& f = r.add<DBText>(Box{x + 0.5, top + 4.3, cw - 1, 4.2}, c.field);
    f.align = c.align;
    if (c.format) f.displayFormat = c.format;
    // Code cells are recorded so beforePrint can switch them to CampoCodigo's field.
    if (codigo && std::string(c.field) == "COD_CLI") codigo->push_back(&f);
    x += cw;
  }
}

Label* TituloDe(reports::Report& r, const std::string& title) {
  // Returns the first page-header label with that caption, or null. Callers dereference the
  // result, so the caption must match the title given to MontaCabecalho exactly.
  for (auto& e : r.pageHeader.items)
    if (auto* l = dynamic_cast<Label*>(e.get()); l && l->caption == title) return l;
  return nullptr;
}

void Paisagem(reports::Report& r, const char* documento, double bottom) {
  // Landscape with fixed margins; among the three reports that use it, only the bottom margin
  // differs (7, 7 and 5).
  r.documentName = documento;
  r.page.landscape = true;
  r.page.marginLeft = 15;
  r.page.marginRight = 3;
  r.page.marginTop = 6.35;
  r.page.marginBottom = bottom;
  // One walk of the rows: no handler of these reports gathers anything in a
  // first pass, and their page numbers need none; a preview shows the first
  // page without walking every customer first.
  r.passes = 1;
}

void Rodape(reports::Report& r) {
  // A rule across the full body width, left off the last page.
  r.pageFooter.height = 3;
  r.pageFooter.printOnLastPage = false;
  r.pageFooter.add<Line>(Box{0, 1, r.bodyWidth(), 0});
}

// An item sub-report: code, description and acquisition date at `x`.
void Itens(reports::Report& child, double x, Region* regiao) {
  // Items go into regiao when it is given, and otherwise into the child's detail band.
  Elements& alvo = regiao ? static_cast<Elements&>(*regiao) : static_cast<Elements&>(child.detail);
  child.detail.height = 4.5;
  // Offsets 0, 32 and 114 with widths 30, 80 and 24 end at x + 138, so a second set at x = 140
  // fits beside the first.
  alvo.add<DBText>(Box{x, 0.3, 30, 4}, "CDR_ITE");
  alvo.add<DBText>(Box{x + 32, 0.3, 80, 4}, "NOM_ITE");
  alvo.add<DBText>(Box{x + 114, 0.3, 24, 4}, "DAT_PCLI").displayFormat = "dd/mm/yyyy";
}

void Cabecalhos(Elements& e, double x, double top, const char* codigo, const char* descricao) {
  // Uses the same offsets and widths as Itens, so each caption sits over its column.
  for (auto [dx, w, t] : {std::tuple{0.0, 30.0, codigo}, {32.0, 80.0, descricao}, {114.0, 24.0, "Data Aquisição"}})
    e.add<Label>(Box{x + dx, top, w, 4}, t).font.bold = true;
}

}  // namespace

void TForCfCli::MontaRelatorios() {
  // The three layout reports come first; Paisagem sets their document names and margins.
  MontaFicha();
  MontaNormal();
  MontaComp();
  // The three single-line reports share a document name and a bottom margin of 20, set before
  // MontaLinhaUnica builds them.
  for (reports::Report* r : {&ppReport_Aniversariantes, &ppReport_Simples, &ppReport_Email}) {
    r->documentName = "Report1";
    r->page.marginBottom = 20;
  }
  MontaLinhaUnica(ppReport_Aniversariantes, "Listagem de Aniversariantes", "ppLb_NomeEmpresa", ppLb_NomeEmpresa,
                  {{"Código", "COD_CLI"},
                   {"Nome", "NOM_Cli"},
                   {"Telefone", "Tel_cli"},
                   {"E-Mail", "Ema_cli"},
                   {"Aniversário", "Ani_cli"},
                   {"Última Compra", "Atu_Cli"},
                   {"Data Cadastro", "Cad_Cli"}});
  // The title label is kept so that beforePrint can rename it by model.
  ppLbTitulo = TituloDe(ppReport_Aniversariantes, "Listagem de Aniversariantes");
  ppLbTitulo->name = "ppLbTitulo";
  MontaLinhaUnica(ppReport_Simples, "Listagem de Clientes", "ppLb_NomeEmpresaSimples", ppLb_NomeEmpresaSimples,
                  {{"Código", "COD_CLI"}, {"Nome", "NOM_Cli"}});
  MontaLinhaUnica(ppReport_Email, "Listagem de Emails de Cliente", "ppLb_NomeEmpresaEmail", ppLb_NomeEmpresaEmail,
                  {{"Código", "COD_CLI"}, {"Nome", "NOM_Cli"}, {"E-Mail", "Ema_cli"}});
  ppReport_Aniversariantes.beforePrint = [this] {
    const int m = Rd_Tipo->ItemIndex();
    // Model 3 is titled as buyers and 5 as registered; any other model keeps the birthday title.
    ppLbTitulo->caption = m == 3   ? "Listagem de Compradores"
                          : m == 5 ? "Listagem de Cadastrados"
                                   : "Listagem de Aniversariantes";
    for (DBText* c : codigos_) c->field = CampoCodigo();
  };
  // Normal and Comp set their own beforePrint in their builders, and those handlers also retarget
  // the code fields.
  for (reports::Report* r : {&ppReport_Simples, &ppReport_Email, &ppReport_FichaCli})
    r->beforePrint = [this] {
      for (DBText* c : codigos_) c->field = CampoCodigo();
    };
}

void TForCfCli::MontaLinhaUnica(reports::Report& r, const char* titulo, const char* rotuloEmpresa, Label*& empresa,
                                const std::vector<std::pair<const char*, const char*>>& colunas) {
  empresa = MontaCabecalho(r, titulo, 23);
  empresa->name = rotuloEmpresa;
  // The code and the dates take a fixed width; the texts share the rest.
  auto data = [](const std::string& f) { return f.starts_with("Ani") || f.starts_with("Atu") || f.starts_with("Cad"); };
  // Code columns take 16 and dates 22, and each text column gets an equal share of what is left.
  // Example for Aniversariantes on a body 190 wide: the fixed part is 16 + 3 × 22 = 82, so Nome,
  // Telefone and E-Mail get 36 each.
  double fixos = 0, textos = 0;
  for (auto [cap, campo] : colunas) {
    const std::string f = campo;
    f == "COD_CLI" ? fixos += 16 : data(f) ? fixos += 22 : textos += 1;
  }
  const double resto = (r.bodyWidth() - fixos) / textos;
  std::vector<Coluna> linha;
  double x = 0;
  for (auto [cap, campo] : colunas) {
    const std::string f = campo;
    const double w = f == "COD_CLI" ? 16 : data(f) ? 22 : resto;
    // Each column prints one unit narrower than its slot, leaving a gap; the flag is set only for
    // the code column.
    Coluna c{x, w - 1, cap, campo, f == "COD_CLI"};
    if (data(f)) c.format = "DD/MM/YYYY";
    linha.push_back(c);
    x += w;
  }
  MontaColunas(r, {linha});
  r.detail.height = 4.5;
  // The fields MontaColunas made are scanned afterwards: code fields join codigos_ and date fields
  // are centred.
  for (auto& e : r.detail.items) {
    auto* t = dynamic_cast<DBText*>(e.get());
    if (!t) continue;
    if (t->field == "COD_CLI") codigos_.push_back(t);
    if (t->displayFormat == "DD/MM/YYYY") t->align = Align::Center;
  }
  Rodape(r);
  MontaTotal(r, "Número total de Clientes:");
}

void TForCfCli::MontaFicha() {
  reports::Report& r = ppReport_FichaCli;
  Paisagem(r, "Clientes", 7);
  (RbLb_EmpresaFicha = MontaCabecalho(r, "Ficha de Clientes", 18))->name = "RbLb_EmpresaFicha";
  TituloDe(r, "Ficha de Clientes")->name = "Lb_Titulo";
  const double w = r.bodyWidth();
  r.detail.name = "ppDetalhes_Ficha";
  r.detail.keepTogether = true;  // a card moves whole to the next page; only one taller than a page splits
  // Six rows of cells, each 9 tall, fill the main region's height of 54.
  ppRegiao_Principal = &r.detail.add<Region>(Box{0, 0, w, 54});
  ppRegiao_Principal->name = "ppRegiao_Principal";
  Region& p = *ppRegiao_Principal;
  Celulas(p, 0, w,
          {{"Código", "COD_CLI", 15, Align::Right},
           {"Nome Fantasia", "FAN_CLI", 80},
           {"Situação", "SIT_CLI", 25, Align::Center},
           {"Rota", "ROT_CLI", 25}},
          &codigos_);
  Celulas(p, 9, w,
          {{"Nome", "NOM_CLI", 70}, {"Endereço", "END_CLI", 70}, {"Nro.", "NUM_CLI", 12}, {"Compl.", "COM_CLI", 30}},
          nullptr);
  Celulas(p, 18, w,
          {{"Bairro", "BAI_CLI", 40},
           {"Cidade", "CID_CLI", 40},
           {"UF", "UF_CLI", 8},
           {"País", "PAI_CLI", 25},
           {"CEP", "CEP_CLI", 15}},
          nullptr);
  Celulas(p, 27, w,
          {{"Telefone", "TEL_CLI", 25},
           {"Fax", "FAX_CLI", 25},
           {"Celular", "CEL_CLI", 25},
           {"Endereço eletrônico / e-mail", "EMA_CLI", 60},
           {"Contato", "CON_CLI", 35}},
          nullptr);
  Celulas(p, 36, w,
          {{"CNPJ", "CGC_CLI", 25},
           {"Inscrição Estadual", "INS_CLI", 25},
           {"Inscrição Municipal", "IMU_CLI", 25},
           {"CAE", "CAE_CLI", 12},
           {"CNAE", "CNA_CLI", 14},
           {"CEI", "CEI_CLI", 18},
           {"CPF", "CPF_CLI", 20}},
          nullptr);
  Celulas(p, 45, w,
          {{"Sacador", "SAC_CLI", 50},
           {"Limite de Crédito", "LCM_CLI", 20, Align::Right, "###,##0.00"},
           {"Tabela Juros Padrão", "JUR_CLI", 18, Align::Center},
           {"Data Aniversário", "ANI_CLI", 18},
           {"Data Cadastro", "CAD_CLI", 18},
           {"Última Compra", "ATU_CLI", 18}},
          nullptr);

  // The complement region starts 2 below the main one; five rows of 9 hold the ten entries, with
  // the observation memo at 45.5.
  ppRegiao_Comp = &r.detail.add<Region>(Box{0, 56, w, 50});
  ppRegiao_Comp->name = "ppRegiao_Comp";
  for (int k = 0; k < 10; ++k) {
    const std::string tit = Numerado("C%02d_TIT", k + 1), cli = Numerado("C%02d_CLI", k + 1);
    // Even k goes to the left half and odd k to the right, two per row: k = 5 puts C06_TIT and
    // C06_CLI on the right at top 18.
    const double x = (k % 2) * w / 2, top = (k / 2) * 9.0;
    auto& t = ppRegiao_Comp->add<DBText>(Box{x, top, w / 2 - 2, 4}, tit);
    // Titles read from PipeTitulos; the values have no source set here.
    t.source = &PipeTitulos;
    t.font.bold = true;
    auto& v = ppRegiao_Comp->add<DBText>(Box{x, top + 4.3, w / 2 - 2, 4.2}, cli);
    // Entries 9 and 10 show as numbers with two decimals.
    if (k >= 8) v.displayFormat = "#,0.00;-#,0.00";
  }
  ppRegiao_Comp->add<Memo>(Box{0, 45.5, w, 4}, "OBS_CLI");
  // 64 is the height without the complement; the beforePrint gives 54 + 50 + 20 = 124 with the
  // complement and 54 + 10 = 64 without it.
  r.detail.height = 54 + 10;
  r.detail.beforePrint = [this] {
    // ppDetalhes_FichaBeforePrint
    ppReport_FichaCli.detail.height = ppRegiao_Comp->visible
                                          ? ppRegiao_Principal->box.height + ppRegiao_Comp->box.height + 20
                                          : ppRegiao_Principal->box.height + 10;
  };
  MontaTotal(r, "Total de Clientes:");
}

void TForCfCli::MontaNormal() {
  reports::Report& r = ppReport_Normal;
  Paisagem(r, "Report_Normal", 7);
  (RbLb_EmpresaNormal = MontaCabecalho(r, "Listagem de Clientes", 40))->name = "RbLb_EmpresaNormal";
  r.pageHeader.name = "ppCabecalho_Normal";
  r.pageHeader.autoHeight = true;
  // The header's last item is taken as its rule, so this must run right after MontaCabecalho,
  // before anything else is added to the header.
  ppLineCabecalho_Normal = dynamic_cast<Line*>(r.pageHeader.items.back().get());
  ppLineCabecalho_Normal->name = "ppLineCabecalho_Normal";
  const char* moeda = "###,##0.00";
  // Four rows of columns, each ending at 279: for example Bairro at 230 + 49 and Sacador at 195 +
  // 84.
  MontaColunas(r, {{{0, 15, "Código", "COD_CLI", true},
                    {17, 70, "Nome", "NOM_CLI"},
                    {89, 80, "Endereço", "END_CLI"},
                    {171, 15, "Nro.", "NUM_CLI"},
                    {188, 40, "Complemento", "COM_CLI"},
                    {230, 49, "Bairro", "BAI_CLI"}},
                   {{0, 45, "Cidade", "CID_CLI"},
                    {47, 8, "Uf", "UF_CLI"},
                    {57, 18, "Cep", "CEP_CLI"},
                    {77, 32, "CNPJ", "CGC_CLI"},
                    {111, 30, "Insc. Est.", "INS_CLI"},
                    {143, 26, "CPF", "CPF_CLI"},
                    {171, 22, "Data Cadastro", "CAD_CLI"},
                    {195, 84, "Sacador", "SAC_CLI"}},
                   {{0, 18, "Dt. Aniv.", "ANI_CLI"},
                    {20, 28, "Limite de Crédito", "LCM_CLI", true, moeda},
                    {50, 28, "Limite Utilizado", "LCU_CLI", true, moeda},
                    {80, 30, "Telefone", "TEL_CLI"},
                    {112, 30, "Fax", "FAX_CLI"},
                    {144, 50, "Contato", "CON_CLI"},
                    {196, 30, "Sit.", "SIT_CLI"},
                    {228, 51, "Rota", "ROT_CLI"}},
                   {{0, 120, "Endereço eletrônico / e-mail", "EMA_CLI"}, {250, 29, "Última Comp.", "ATU_CLI", true}}});
  // Code fields join codigos_, and the used-limit field is kept so that RelatorioAtual can show or
  // hide it.
  for (auto& e : r.detail.items)
    if (auto* t = dynamic_cast<DBText*>(e.get())) {
      if (t->field == "COD_CLI") codigos_.push_back(t);
      if (t->field == "LCU_CLI") (DB_LCU = t)->name = "DB_LCU";
    }
  ppLab_LimiteUtil = TituloDe(r, "Limite Utilizado");
  ppLab_LimiteUtil->name = "ppLab_LimiteUtil";
  // The item captions, one region of three shown at most, above the rule.
  const double w = r.bodyWidth();
  // The three caption regions overlap at 34.5 and are 4.5 tall, ending at 39; the report's
  // beforePrint shows at most one of them.
  auto regiao = [&](const char* name) {
    auto& g = r.pageHeader.add<Region>(Box{0, 34.5, w, 4.5});
    g.name = name;
    return &g;
  };
  ppRegiaoProdutoeServico = regiao("ppRegiaoProdutoeServico");
  Cabecalhos(*ppRegiaoProdutoeServico, 0, 0, "Código Produto", "Descrição");
  Cabecalhos(*ppRegiaoProdutoeServico, 140, 0, "Código Serviço", "Descriçao");
  ppRegiaoProduto = regiao("ppRegiaoProduto");
  Cabecalhos(*ppRegiaoProduto, 0, 0, "Código Produto", "Descrição");
  ppRegiaoServico = regiao("ppRegiaoServico");
  Cabecalhos(*ppRegiaoServico, 0, 0, "Código Serviço", "Descriçao");
  // The rule goes below whatever is shown.
  std::rotate(r.pageHeader.items.begin(),
              std::find_if(r.pageHeader.items.begin(), r.pageHeader.items.end(),
                           [this](auto& e) { return e.get() == ppLineCabecalho_Normal; }),
              std::find_if(r.pageHeader.items.begin(), r.pageHeader.items.end(), [this](auto& e) {
                return e.get() == ppLineCabecalho_Normal;
              }) + 1);
  // The rotate over [begin, rule + 1) brings the rule to the front of the header's items while the
  // others keep their order; a top of 39.5 sits just below the regions' bottom at 39.
  ppLineCabecalho_Normal->box.top = 39.5;

  r.detail.name = "ppDetalhes_Normal";
  r.detail.autoHeight = true;
  r.detail.height = 25.5;
  // Products at 17 and services at 21.5 follow the rows of columns; autoHeight is on for this
  // band.
  ppProdutos = &r.detail.add<SubReport>(Box{0, 17, w, 4.5});
  ppProdutos->name = "ppProdutos";
  Itens(ppProdutos->child(), 0, nullptr);
  ppServicos = &r.detail.add<SubReport>(Box{0, 21.5, w, 4.5});
  ppServicos->name = "ppServicos";
  reports::Report& sv = ppServicos->child();
  // Services have two placements, at x = 140 beside products when both are listed and at x = 0
  // when listed alone; beforePrint shows one of them.
  ppRegiaoServicoDetalhe = &sv.detail.add<Region>(Box{0, 0, w, 4.5});
  ppRegiaoServicoDetalhe->name = "ppRegiaoServicoDetalhe";
  Itens(sv, 140, ppRegiaoServicoDetalhe);
  ppRegiaoServicoDetalhe1 = &sv.detail.add<Region>(Box{0, 0, w, 4.5});
  ppRegiaoServicoDetalhe1->name = "ppRegiaoServicoDetalhe1";
  Itens(sv, 0, ppRegiaoServicoDetalhe1);

  // Grouped by vendor code; the group header prints only for model 7.
  grupoVendedor_ = &r.addGroup("COD_VEN");
  grupoVendedor_->header.name = "ppGroupHeaderBandVendedor";
  grupoVendedor_->header.height = 6;
  grupoVendedor_->header.add<Label>(Box{0, 1, 20, 4}, "Vendedor").font.bold = true;
  auto& cv = grupoVendedor_->header.add<DBText>(Box{21, 1, 12, 4}, "COD_VEN");
  cv.align = Align::Right;
  cv.font.bold = true;
  grupoVendedor_->header.add<DBText>(Box{35, 1, 100, 4}, "NOM_VEN").font.bold = true;

  Rodape(r);
  MontaTotal(r, "Total de Clientes:");

  r.pageHeader.beforePrint = [this] {
    // ppCabecalho_NormalBeforePrint
    CabecalhoBeforePrint();
    // The rule shows only when no caption region does, and it reads the flags that the report's
    // beforePrint sets.
    ppLineCabecalho_Normal->visible =
        !ppRegiaoProdutoeServico->visible && !ppRegiaoProduto->visible && !ppRegiaoServico->visible;
  };
  r.beforePrint = [this] {
    // ppReport_NormalBeforePrint
    const bool p = CbListaProd->isChecked(), s = CbListaServ->isChecked();
    // With p and s both ticked, the combined captions show and services sit at 140; with only p,
    // the product captions show; with only s, the service captions show and services sit at 0. A
    // list that is not ticked also loses its data source.
    ppRegiaoProdutoeServico->visible = p && s;
    ppRegiaoProduto->visible = p && !s;
    ppRegiaoServico->visible = s && !p;
    ppRegiaoServicoDetalhe1->visible = s && !p;
    ppRegiaoServicoDetalhe->visible = s && p;
    grupoVendedor_->header.visible = Rd_Tipo->ItemIndex() == 7;
    ppProdutos->visible = p;
    ppProdutos->child().source = p ? &PipeProdutos : nullptr;
    ppServicos->visible = s;
    ppServicos->child().source = s ? &PipeServicos : nullptr;
    for (DBText* c : codigos_) c->field = CampoCodigo();
  };
}

void TForCfCli::MontaComp() {
  reports::Report& r = ppReport_Comp;
  Paisagem(r, "Report_Normal1", 5);
  (RbLb_EmpresaComp = MontaCabecalho(r, "Listagem de Clientes - Complementar", 23))->name = "RbLb_EmpresaComp";
  r.pageHeader.name = "ppHeaderBand2";
  const double w = r.bodyWidth();
  struct C {
    double x, w;
    const char *cap, *field;
  };
  // Captions sit on the page header at 18 and values in the group's first region; the last column
  // ends at 247 + 32 = 279, like the normal report's.
  const C colunas[] = {{0, 15, "Código", "COD_CLI"},     {17, 80, "Nome", "NOM_CLI"},
                       {99, 45, "Cidade", "CID_CLI"},    {146, 8, "Uf", "UF_CLI"},
                       {156, 30, "Telefone", "TEL_CLI"}, {188, 25, "Rota", "ROT_CLI"},
                       {215, 30, "Situação", "SIT_CLI"}, {247, 32, "CNPJ/CPF", "CGC_CLI"}};
  // One group per customer, by code: two customers of one name stay apart.
  Group& g = r.addGroup("COD_CLI");
  g.header.autoHeight = true;
  // A height of 38 covers the layout: values up to 5, five lines from 5.5 in steps of 4.5 ending
  // at 28, the memo at 28 and the sub-reports at 33.
  g.header.height = 38;
  auto& det = g.header.add<Region>(Box{0, 0.5, w, 4.5});
  det.name = "ppRegion_Detalhe";
  for (const C& c : colunas) {
    auto& cap = r.pageHeader.add<Label>(Box{c.x, 18, c.w, 4}, c.cap);
    cap.font.bold = true;
    auto& f = det.add<DBText>(Box{c.x, 0, c.w, 4}, c.field);
    if (std::string(c.field) == "COD_CLI") {
      cap.align = f.align = Align::Right;
      codigos_.push_back(&f);
    }
    if (std::string(c.cap) == "CNPJ/CPF") {
      f.name = "ppDBText61";
      // Shows the CNPJ, or the CPF when the CNPJ is empty.
      f.onGetText = [this](std::string& text) {
        // ppDBText61GetText
        const std::string cgc = Pipeline.field("CGC_CLI").asString();
        const std::string cpf = Pipeline.field("CPF_CLI").asString();
        text = !cgc.empty() ? cgc : cpf;
      };
    }
  }
  for (int k = 0; k < 5; ++k) {
    auto& linha = g.header.add<Region>(Box{0, 5.5 + 4.5 * k, w, 4.5});
    linha.name = "ppRegion_Linha" + std::to_string(k + 1);
    ppRegion_Linha[k] = &linha;
    for (int j = 0; j < 2; ++j) {
      const int n = 2 * k + j + 1;
      const std::string tit = Numerado("C%02d_TIT", n), cli = Numerado("C%02d_CLI", n);
      const double x = j * w / 2;
      auto& t = linha.add<DBText>(Box{x, 0.3, 40, 4}, tit);
      t.source = &PipeTitulos;
      t.font.bold = true;
      auto& sep = linha.add<Label>(Box{x + 41, 0.3, 4, 4}, " : ");
      auto& v = linha.add<DBText>(Box{x + 46, 0.3, w / 2 - 48, 4}, cli);
      // Entries 9 and 10 use a money format.
      if (n >= 9) v.displayFormat = "###,##0.00";
      // Each entry's title, separator and value are kept so that VisibilidadeComplemento can hide
      // them together.
      linhaEntrada_[n - 1][0] = &t;
      linhaEntrada_[n - 1][1] = &sep;
      linhaEntrada_[n - 1][2] = &v;
    }
  }
  g.header.add<Memo>(Box{0, 28, w, 4}, "OBS_CLI");
  auto sub = [&](const char* name, double x, const char* titulo) {
    // Two sub-reports side by side, products at 0 and services at w / 2, each with its own heading
    // and column captions.
    auto& s = g.header.add<SubReport>(Box{x, 33, w / 2 - 1, 4.5});
    s.name = name;
    reports::Report& c = s.child();
    c.title.height = 9;
    c.title.add<Label>(Box{0, 0.3, 40, 4}, titulo).font.bold = true;
    Cabecalhos(c.title, 0, 4.5, "Código", "Descrição");
    Itens(c, 0, nullptr);
    return &s;
  };
  ppProdutos_Com = sub("ppProdutos_Com", 0, "Produto(s) ");
  ppServicos_Com = sub("ppServicos_Com", w / 2, "Serviço(s) ");

  r.detail.name = "ppDetalhes_Comp";
  // Everything prints in the group header; the empty detail band only reruns
  // VisibilidadeComplemento for each row.
  r.detail.height = 0;
  r.detail.beforePrint = [this] { VisibilidadeComplemento(); };
  MontaTotal(r, "Total de Clientes:");
  r.beforePrint = [this] {
    // ppReport_CompBeforePrint; the lines' visibility depends only on the
    // titles, so the first customer's header has it already.
    const bool p = CbListaProd->isChecked(), s = CbListaServ->isChecked();
    ppProdutos_Com->visible = p;
    ppProdutos_Com->child().source = p ? &PipeProdutos : nullptr;
    ppServicos_Com->visible = s;
    ppServicos_Com->child().source = s ? &PipeServicos : nullptr;
    for (DBText* c : codigos_) c->field = CampoCodigo();
    VisibilidadeComplemento();
  };
}

}  // namespace zz
