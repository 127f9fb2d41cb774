/*
 * Lists products in one of three reports chosen by the "Modelo" radio. These are a landscape
 * normal listing with sub-reports for each product's inputs and kit, a boxed record card, and a
 * simplified list with shaded lines. TFonteAgrupada keeps rows in memory grouped by a key, and on
 * open it serves only the group named by the report's parameter. The form fills two of these per
 * print, from the inputs query and the kit table. A run opens the inputs, products and kit table
 * in AbreConsultas; PreparaImpressao then sets visibility and formats and reads the sub-report
 * rows.
 */
#include "zuduzaver/forms/UniCfItem.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "platform/bde/field.h"
#include "platform/rtl/strings.h"
#include "zuduzaver/UniDeclara.h"
#include "zuduzaver/listagem_descrita.h"
#include "zuduzaver/teclas_campos.h"

namespace zz {

TForCfItem* ForCfItem = nullptr;

namespace {
using reports::Box;
using reports::Value;

// Price columns and their title fields pair by index 0 to 4: price n+1 prints under the title read
// from kTitulos[n].
constexpr const char* kPrecos[] = {"VL1_SIT", "VL2_SIT", "VL3_SIT", "VL4_SIT", "VL5_SIT"};
constexpr const char* kTitulos[] = {"P01_tit", "P02_tit", "P03_tit", "P04_tit", "P05_tit"};
// Two decimals for quantities and money, three for weights; the part after ';' formats negative
// numbers.
constexpr const char* kEstoque = "#,0.00;-#,0.00";
constexpr const char* kPeso = "#,0.000;-#,0.000";
constexpr reports::Rgb kBranco = 0xFFFFFFFF;
// The usual colour of an active window's border: a PDF is the same on every machine.
constexpr reports::Rgb kSombra = 0xFFB4B4B4;

// ":Nome1, :Nome2" for n values.
std::string Marcadores(const std::string& nome, int n) {
  std::string s;
  // Marcadores("Marca", 2) gives ":Marca1, :Marca2". An n of 0 or less gives an empty string.
  for (int i = 1; i <= n; ++i) s += (i > 1 ? ", :" : ":") + nome + std::to_string(i);
  return s;
}

// Collects the texts of the checked items in list order. The lists made by ListaMarcavel sort
// themselves, so the order follows the item texts.
std::vector<std::string> Marcados(QListWidget* lista) {
  std::vector<std::string> out;
  for (int i = 0; i < lista->count(); ++i)
    if (lista->item(i)->checkState() == Qt::Checked) out.push_back(lista->item(i)->text().toStdString());
  return out;
}

// Sorting is switched on, so items are shown ordered by their text whatever order the table gives
// them.
QListWidget* ListaMarcavel(const char* nome, QWidget* pai) {
  auto* l = new QListWidget(pai);
  l->setObjectName(nome);
  l->setSortingEnabled(true);
  return l;
}
}  // namespace

// ---- TFonteAgrupada ----

TFonteAgrupada::TFonteAgrupada(std::vector<std::string> campos, std::string parametro)
    : campos_(std::move(campos)), parametro_(std::move(parametro)) {}

// Rows are appended under their key in the order they arrive, and a new key starts its own group.
void TFonteAgrupada::Adiciona(const std::string& chave, std::vector<Value> linha) {
  grupos_[chave].push_back(std::move(linha));
}

// Counts the rows of every group together; groups of 2 and 3 rows give 5.
int TFonteAgrupada::Quantidade() const {
  int n = 0;
  for (const auto& [k, v] : grupos_) n += int(v.size());
  return n;
}

// Starts at row 0 and looks up the group named by the report parameter's value. With no parameter,
// or a key that has no rows, linhas_ stays null.
void TFonteAgrupada::open() {
  linhas_ = nullptr;
  pos_ = 0;
  const Value* chave = parameter(parametro_);
  if (!chave) return;
  auto it = grupos_.find(chave->asString());
  if (it != grupos_.end()) linhas_ = &it->second;
}

// Advances only while eof() is false, so repeated calls at the end leave pos_ where it is.
void TFonteAgrupada::next() {
  if (!eof()) ++pos_;
}

// Names are compared through reports::SameName against the fields given at construction. An
// unknown name gives -1.
int TFonteAgrupada::fieldIndex(std::string_view name) const {
  for (size_t i = 0; i < campos_.size(); ++i)
    if (reports::SameName(campos_[i], name)) return int(i);
  return -1;
}

Value TFonteAgrupada::value(int index) const {
  // At the end, for a negative index, or for an index past the current row's width, the value is
  // empty. A row shorter than campos_ therefore reads its missing fields as empty.
  if (eof() || index < 0 || size_t(index) >= (*linhas_)[pos_].size()) return {};
  return (*linhas_)[pos_][size_t(index)];
}

// ---- TForCfItem ----

TForCfItem::TForCfItem()
    : TListingForm("TForCfItem", "Item", "Listagem de Produtos"),
      PipeInsumos({"CIF_CIT", "NOM_ITE", "QTD_CIT"}, "CIP_CIT"),
      PipeCit({"NUM_CIT", "CIF_CIT", "Reduzido", "Nome", "QTD_CIT"}, "CIP_CIT") {
  QProd.Name = "QProd";
  QInsumo.Name = "QInsumo";
  TbCit.Name = "TbCit";
  TbCit.TableName = "TbCit.DB";
  // The kit table is opened later in AbreConsultas, under this table name and index.
  TbCit.SetIndexName("TbCit1");
  MakeButtonsSticky();

  // The six choices match kOrdens in LinhaOrdem by index, and index 0 (alphabetical) is selected
  // first.
  CriaOrdem(
      {"Alfabética", "Códigos (Ordem Alfa Numérica)", "Códigos (Ordem Numérica)", "Localização", "Marcas", "Modelos"},
      0);
  // The index chosen here picks the report in RelatorioAtual: 1 is the card, 2 the simplified
  // list, anything else the normal listing.
  Rg_Tipo = new TRadioGroup("Modelo", {"Normal", "Ficha", "Simplificada"}, 3, Pg_Config);
  Rg_Tipo->setObjectName("Rg_Tipo");
  Rg_Tipo->SetItemIndex(0);
  configLayout_->insertWidget(1, Rg_Tipo);

  auto* listar = new QGroupBox("Listar", Pg_Config);
  auto* vl = new QVBoxLayout(listar);
  Cb_LisCom = new QCheckBox("Composição dos Kits", listar);
  Cb_LisCom->setObjectName("Cb_LisCom");
  // Kit composition starts ticked; inputs and grouping start off.
  Cb_LisCom->setChecked(true);
  CB_AgruparGrupo = new QCheckBox("Agrupar por Grupos/SubGrupos", listar);
  CB_AgruparGrupo->setObjectName("CB_AgruparGrupo");
  Cb_Insumos = new QCheckBox("Composição de Insumos", listar);
  Cb_Insumos->setObjectName("Cb_Insumos");
  for (QCheckBox* c : {Cb_LisCom, CB_AgruparGrupo, Cb_Insumos}) vl->addWidget(c);
  configLayout_->insertWidget(2, listar);

  auto* selecoes = new QGroupBox("Seleções", Pg_Config);
  auto* grid = new QGridLayout(selecoes);
  Cb_SelItem = new QCheckBox("Produtos", selecoes);
  Cb_SelItem->setObjectName("Cb_SelItem");
  Cb_SelGru = new QCheckBox("Grupos / Subgrupos", selecoes);
  Cb_SelGru->setObjectName("Cb_SelGru");
  ClbMarca = ListaMarcavel("ClbMarca", selecoes);
  ClbModelo = ListaMarcavel("ClbModelo", selecoes);
  grid->addWidget(Cb_SelItem, 0, 0);
  grid->addWidget(Cb_SelGru, 1, 0);
  grid->addWidget(new QLabel("Marcas", selecoes), 0, 1);
  grid->addWidget(ClbMarca, 1, 1, 2, 1);
  grid->addWidget(new QLabel("Modelos", selecoes), 0, 2);
  grid->addWidget(ClbModelo, 1, 2, 2, 1);
  configLayout_->insertWidget(3, selecoes);

  connect(Cb_SelItem, &QCheckBox::clicked, this, [this] { ExecutaProtegido([this] { Cb_SelItemClick(); }); });
  connect(Cb_SelGru, &QCheckBox::clicked, this, [this] { ExecutaProtegido([this] { Cb_SelGruClick(); }); });
  // A tick given or taken counts once; the list refilled at activation does not.
  connect(ClbMarca, &QListWidget::itemChanged, this, [this](QListWidgetItem* it) {
    if (!ClbMarca->signalsBlocked()) ClbMarcaClickCheck(ClbMarca->row(it));
  });
  connect(ClbModelo, &QListWidget::itemChanged, this, [this](QListWidgetItem* it) {
    if (!ClbModelo->signalsBlocked()) ClbModeloClickCheck(ClbModelo->row(it));
  });
  // Up: the previous control; Page Down: "&Visualizar"; Enter: the next
  // control; Esc: "&Sair".
  auto* teclas = new TTeclasCampos(this);
  // Only these two checkboxes get the keyboard shortcuts.
  for (QCheckBox* c : {Cb_LisCom, Cb_SelItem}) {
    teclas->UpAnterior(c);
    teclas->EnterProximo(c);
    teclas->Tecla(c, Qt::Key_PageDown, [this] { Bt1->click(); });
    teclas->Tecla(c, Qt::Key_Escape, [this] { Bt3->click(); });
  }

  // All three reports are laid out once here. After this, PreparaImpressao only changes visibility
  // and formats.
  MontaNormal();
  MontaFicha();
  MontaSimplificada();

  // FormCreate
  RegistraTabelas();
  TPool& P = Pool();
  if (P.ProcAntesConsulta) P.ProcAntesConsulta();
  // ExibeSaldos is true only when cfg_emp has at least 14 characters and its 14th is 'S'. A
  // shorter value hides the physical and reserved balances.
  const std::string cfg = CampoDoHost(P.EmpresaAtual, "cfg_emp");
  ExibeSaldos = cfg.size() >= 14 && cfg[13] == 'S';
  if (P.ProcCriacaoForm) P.ProcCriacaoForm();
  // The form opens on the configuration page.
  Paginas->setCurrentWidget(Pg_Config);
}

TForCfItem::~TForCfItem() {
  if (TProcFechaTabelasForm fecha = Pool().ProcFechaTabelasForm) fecha(objectName().toStdString());
}

void TForCfItem::RegistraTabelas() {
  TPool& P = Pool();
  // TbMte is found under DiretorioBase with "Tabelas" appended; every other table uses the pool's
  // database name.
  PedeTabelas({new TTabela(P.TabEstoques, "TbSit", P.NomeBanco), new TTabela(P.TabProdutos, "TbIte", P.NomeBanco),
               new TTabela(P.TabGrupos, "TbGru", P.NomeBanco), new TTabela(P.TabTitulos, "TbTit", P.NomeBanco),
               new TTabela(P.TabModelosTributarios, "TbMte", P.DiretorioBase + "Tabelas")});
}

// Reads the field of the pipeline's current row as text.
std::string TForCfItem::Campo(const char* nome) const { return Pipeline.field(nome).asString(); }

// Physical less reserved stock; a null counts as 0.
Value TForCfItem::Disponivel() const {
  // With SFI_SIT 10 and SRE_SIT 3.5 the result is 6.5.
  return Value(Pipeline.field("SFI_SIT").asFloat() - Pipeline.field("SRE_SIT").asFloat());
}

// Adds a calculated variable to the band. Its value is recomputed by calc at each calculation, and
// calc is moved into the handler.
reports::Variable& TForCfItem::Calculo(reports::Elements& band, Box b, const std::string& nome,
                                       std::function<Value()> calc) {
  auto& v = band.add<reports::Variable>(b);
  v.name = nome;
  v.onCalc = [calc = std::move(calc)](Value& valor) { valor = calc(); };
  return v;
}

namespace {
// The name of a group or subgroup in the host's groups (whose cursor moves).
Value NomeGrupo(const std::string& codigo) {
  bde::TDataSet* g = Pool().TabGrupos;
  // A missing or closed groups table, or a code not found, gives an empty text.
  if (!g || !g->Active() || !g->Locate("cod_gru", bde::Variant(codigo))) return std::string();
  return g->FieldByName("nom_gru")->AsString();
}

Value NomeModelo(const Value& codigo) {
  bde::TDataSet* m = Pool().TabModelosTributarios;
  // A null code or a missing or closed table prints empty. The code is read as a number and
  // truncated to an integer, so 12.0 looks up cod_mte 12.
  if (codigo.isNull() || !m || !m->Active()) return std::string();
  if (!m->Locate("cod_mte", bde::Variant(int64_t(codigo.asFloat())))) return std::string();
  return m->FieldByName("nom_mte")->AsString();
}

Value TituloPreco(int n) {
  // An empty title falls back to "Preço" and the price's number; n = 2 with no P03_tit gives
  // "Preço3".
  std::string t = CampoDoHost(Pool().TabTitulos, kTitulos[n]);
  return t.empty() ? "Preço" + std::to_string(n + 1) : t;
}
}  // namespace

void TForCfItem::MontaNormal() {
  using namespace reports;
  Report.documentName = "LisProd";
  Report.page.landscape = true;
  MontaCabecalho("Listagem de Produtos", 36);
  Band& h = Report.pageHeader;
  // Adds a bold caption to the page header, right-aligned when direita is set.
  auto cap = [&h](double x, double y, double w, const char* t, bool direita = false) -> Label& {
    auto& l = h.add<Label>(Box{x, y, w, 4}, t);
    l.font.bold = true;
    if (direita) l.align = Align::Right;
    return l;
  };
  // Kept so that PreparaImpressao shows these captions only when grouping by groups is ticked.
  cabecalhoGrupos_ = {&cap(0, 18, 40, "Grupo"), &cap(42, 18, 40, "SubGrupo")};
  Band& d = Report.detail;
  auto campo = [&d](double x, double y, double w, const char* f, const char* fmt = nullptr,
                    bool direita = false) -> DBText& {
    auto& t = d.add<DBText>(Box{x, y, w, 4}, f);
    if (fmt) t.displayFormat = fmt;
    if (direita) t.align = Align::Right;
    return t;
  };
  // Row 1
  const double y1 = 22.5, y2 = 26.5, y3 = 30.5;
  struct C {
    double x, w;
    const char* cap;
    const char* campo;
    const char* fmt;
    bool direita;
  };
  // Each entry gives a header caption and a detail field at the same x and width, sharing
  // alignment.
  for (const C& c :
       {C{0, 25, "Cód. Reduzido", "CDR_ITE", nullptr, false}, C{27, 75, "Descrição", "NOM_ITE", nullptr, false},
        C{104, 25, "Marca", "MAR_ITE", nullptr, false}, C{131, 25, "Modelo", "MOD_ITE", nullptr, false},
        C{158, 20, "Cor", "COR_ITE", nullptr, false}, C{180, 14, "Unidade", "UNI_ITE", nullptr, false},
        C{196, 20, "Peso Bruto", "BRU_ITE", kPeso, true}, C{218, 20, "Peso Líquido", "LIQ_ITE", kPeso, true}}) {
    cap(c.x, y1, c.w, c.cap, c.direita);
    campo(c.x, 0.5, c.w, c.campo, c.fmt, c.direita);
  }
  cap(240, y1, 44, "Mod. Trib.");
  // The tax model's name is looked up from MTE_ITE for every row.
  Calculo(d, Box{240, 0.5, 44, 4}, "ppVar_ModeloCalc", [this] { return NomeModelo(Pipeline.field("MTE_ITE")); });
  // Row 2
  cap(0, y2, 70, "Aplicação");
  campo(0, 4.5, 70, "APL_ITE");
  cap(72, y2, 24, "Custo", true);
  // Cost and the five prices are collected in valores_ so that PreparaImpressao can give them the
  // pool's value format.
  valores_.push_back(&campo(72, 4.5, 24, "CUS_ITE", kEstoque, true));
  for (int n = 0; n < 5; ++n) {
    // Prices sit 26 units apart starting at 98: 98, 124, 150, 176 and 202.
    const double x = 98 + 26.0 * n;
    // The price titles are variables in the page header, computed there rather than for each
    // product.
    auto& t = Calculo(h, Box{x, y2, 24, 4}, "ppVarP0" + std::to_string(n + 1) + "_TIT", [n] { return TituloPreco(n); });
    t.font.bold = true;
    t.align = Align::Right;
    valores_.push_back(&campo(x, 4.5, 24, kPrecos[n], kEstoque, true));
  }
  cap(230, y2, 40, "Class. Fiscal");
  campo(230, 4.5, 40, "NUM_CLA");
  // Row 3
  cap(0, y3, 24, "Disponível", true);
  auto& disponivel = Calculo(d, Box{0, 8.5, 24, 4}, "ppVar_Disponivel", [this] { return Disponivel(); });
  disponivel.displayFormat = kEstoque;
  disponivel.align = Align::Right;
  cap(26, y3, 24, "Pendente", true);
  campo(26, 8.5, 24, "SPE_SIT", kEstoque, true);
  // The physical and reserved captions and fields are collected so they print only when
  // ExibeSaldos is true.
  saldos_ = {&cap(52, y3, 24, "Físico", true), &campo(52, 8.5, 24, "SFI_SIT", kEstoque, true),
             &cap(78, y3, 24, "Reservado", true), &campo(78, 8.5, 24, "SRE_SIT", kEstoque, true)};

  // Each product's inputs, then its kit.
  const double w = Report.bodyWidth();
  // A sub-report under the product, its rows chosen by the product's code.
  auto sub = [&d, w](SubReport*& s, double y, const char* nome, reports::RowSource* fonte,
                     const char* titulo) -> reports::Report& {
    // Each sub-report takes 4 units of the detail. It passes the product's CDI_ITE as the CIP_CIT
    // parameter, which TFonteAgrupada::open uses to pick that product's rows.
    s = &d.add<SubReport>(Box{0, y, w, 4});
    s->name = nome;
    s->masterField = "CDI_ITE";
    s->parameter = "CIP_CIT";
    reports::Report& r = s->child();
    r.source = fonte;
    r.title.height = 9;
    r.title.add<Label>(Box{10, 0.5, 80, 4}, titulo).font.bold = true;
    r.detail.height = 4.5;
    return r;
  };
  // Inputs start at 13 and the kit at 17, below the three rows of fields.
  reports::Report& ri = sub(ppInsumos, 13, "ppInsumos", &PipeInsumos, "Relatorio de Insumos");
  for (auto [x, t] : {std::pair{10.0, "Código:"}, std::pair{45.0, "Descrição:"}, std::pair{130.0, "Quantidade:"}})
    ri.title.add<Label>(Box{x, 4.5, 30, 4}, t).font.bold = true;
  ri.detail.add<DBText>(Box{10, 0.25, 33, 4}, "CIF_CIT");
  ri.detail.add<DBText>(Box{45, 0.25, 83, 4}, "NOM_ITE");
  ri.detail.add<DBText>(Box{130, 0.25, 25, 4}, "QTD_CIT").displayFormat = kEstoque;

  reports::Report& rk = sub(Composicao, 17, "Composicao", &PipeCit, "Composição do Produto");
  rk.title.add<Label>(Box{10, 4.5, 30, 4}, "Código").font.bold = true;
  rk.title.add<Label>(Box{45, 4.5, 80, 4}, "Descrição").font.bold = true;
  auto& q = rk.title.add<Label>(Box{130, 4.5, 25, 4}, "Quantidade");
  q.font.bold = true;
  q.align = Align::Right;
  rk.detail.add<DBText>(Box{10, 0.25, 33, 4}, "Reduzido");
  rk.detail.add<DBText>(Box{45, 0.25, 83, 4}, "Nome");
  auto& qt = rk.detail.add<DBText>(Box{130, 0.25, 25, 4}, "QTD_CIT");
  qt.displayFormat = kEstoque;
  qt.align = Align::Right;
  // 21 units reach the bottom of the kit sub-report (17 + 4).
  d.height = 21;
  // A product's lines stay on one page; only one whose inputs and kit outgrow a page splits.
  d.keepTogether = true;

  Report.pageFooter.height = 2;
  Report.pageFooter.add<Line>(Box{0, 0.5, w, 0});
  MontaTotal(Report, "Número de produtos total");
}

void TForCfItem::MontaFicha() {
  using namespace reports;
  reports::Report& r = ppFichaItens;
  r.documentName = "FichaItens";
  MontaCabecalho(r, "Ficha de Produtos", 19);  // its company label is never filled
  const double w = r.bodyWidth();
  // The 62-unit frame starts 1 unit down in a 64-unit band, which leaves a gap between cards.
  r.detail.height = 64;
  auto& quadro = r.detail.add<Region>(Box{0, 1, w, 62});
  quadro.name = "ppQuadro";
  quadro.penWidth = 0.2;
  // A cell: the caption in capitals over its value.
  auto celula = [&quadro](double x, int linha, double cw, const char* caption) {
    auto& l = quadro.add<Label>(Box{x + 1, 10.0 * linha + 0.5, cw, 3.5}, caption);
    l.font.size = 6;
    l.font.bold = true;
    return &l;
  };
  auto valor = [&quadro](double x, int linha, double cw, const char* f, const char* fmt = nullptr) -> DBText& {
    auto& t = quadro.add<DBText>(Box{x + 1, 10.0 * linha + 4.5, cw, 4.5}, f);
    if (fmt) t.displayFormat = fmt;
    return t;
  };
  auto calculo = [this, &quadro](double x, int linha, double cw, const std::string& nome, std::function<Value()> c) {
    return &Calculo(quadro, Box{x + 1, 10.0 * linha + 4.5, cw, 4.5}, nome, std::move(c));
  };
  // 1
  celula(0, 0, 30, "CÓDIGO REDUZIDO");
  valor(0, 0, 30, "CDR_ITE");
  celula(32, 0, 35, "CÓDIGO DE BARRA");
  valor(32, 0, 35, "CDB_ITE");
  celula(69, 0, 126, "DESCRIÇÃO");
  valor(69, 0, 126, "NOM_ITE");
  // 2
  celula(0, 1, 64, "GRUPO");
  valor(0, 1, 18, "GRUPO");
  calculo(19, 1, 45, "ppVar_Grupo", [this] { return NomeGrupo(Campo("GRUPO")); });
  celula(66, 1, 64, "SUBGRUPO");
  valor(66, 1, 18, "SUBGRUPO");
  calculo(85, 1, 45, "ppVar_SubGrupo", [this] { return NomeGrupo(Campo("SUBGRUPO")); });
  celula(132, 1, 63, "APLICAÇÃO");
  valor(132, 1, 63, "APL_ITE");
  // 3
  celula(0, 2, 28, "MARCA");
  valor(0, 2, 28, "MAR_ITE");
  celula(30, 2, 28, "MODELO");
  valor(30, 2, 28, "MOD_ITE");
  celula(60, 2, 22, "COR");
  valor(60, 2, 22, "COR_ITE");
  celula(84, 2, 16, "UNIDADE");
  valor(84, 2, 16, "UNI_ITE");
  celula(102, 2, 50, "MODELO TRIBUTÁRIO");
  calculo(102, 2, 50, "ppVar_Modelo", [this] { return NomeModelo(Pipeline.field("MTE_ITE")); });
  celula(154, 2, 41, "CLASSIFICAÇÃO FISCAL");
  valor(154, 2, 41, "NUM_CLA");
  // 4
  celula(0, 3, 25, "PESO LÍQUIDO");
  valor(0, 3, 25, "LIQ_ITE", kPeso);
  celula(27, 3, 25, "PESO BRUTO");
  valor(27, 3, 25, "BRU_ITE", kPeso);
  celula(54, 3, 28, "% MAX. DESCONTO");
  valor(54, 3, 28, "DES_SIT", kEstoque);
  celula(84, 3, 25, "% COMISSÃO");
  valor(84, 3, 25, "COM_SIT", kEstoque);
  celula(112, 3, 40, "LOCALIZAÇÃO");
  calculo(112, 3, 40, "ppVar_Localizacao", [this] { return Value(Campo("CHO_ITE") + Campo("CVE_ITE")); });
  // 5
  saldos_.push_back(celula(0, 4, 30, "EST. FÍSICO"));
  quantidadesFicha_.push_back(&valor(0, 4, 30, "SFI_SIT"));
  saldos_.push_back(quantidadesFicha_.back());
  saldos_.push_back(celula(32, 4, 30, "EST. RESERVADO"));
  quantidadesFicha_.push_back(&valor(32, 4, 30, "SRE_SIT"));
  saldos_.push_back(quantidadesFicha_.back());
  celula(64, 4, 30, "EST. PENDENTE");
  quantidadesFicha_.push_back(&valor(64, 4, 30, "SPE_SIT"));
  celula(96, 4, 30, "EST. DISPONÍVEL");
  // All four stock quantities, this calculated one included, take the pool's quantity format in
  // PreparaImpressao.
  quantidadesFicha_.push_back(calculo(96, 4, 30, "ppVar_Disponivel_Ficha", [this] { return Disponivel(); }));
  celula(128, 4, 30, "EST. MÍNIMO");
  valor(128, 4, 30, "MIN_SIT", kEstoque);
  celula(160, 4, 30, "EST. MÁXIMO");
  valor(160, 4, 30, "MAX_SIT", kEstoque);
  // 6
  celula(0, 5, 30, "CUSTO");
  // Cost and the five prices take the pool's value format in PreparaImpressao.
  valoresFicha_.push_back(&valor(0, 5, 30, "CUS_ITE"));
  for (int n = 0; n < 5; ++n) {
    // Prices sit 33 units apart starting at 32: 32, 65, 98, 131 and 164.
    const double x = 32 + 33.0 * n;
    auto* t = calculo(x, 5, 31, "ppVarP0" + std::to_string(n + 1) + "_TIT_Ficha", [n] { return TituloPreco(n); });
    // The title moves up to row 5's caption line, 10 × 5 + 0.5 = 50.5, above the price value at
    // 54.5.
    t->box.top = 50.5;
    t->box.height = 3.5;
    t->font.size = 6;
    t->font.bold = true;
    valoresFicha_.push_back(&valor(x, 5, 31, kPrecos[n]));
  }
  MontaTotal(r, "Número de produtos");
}

void TForCfItem::MontaSimplificada() {
  using namespace reports;
  reports::Report& r = ppListItensSimp;
  r.documentName = "ListPrecos";
  MontaCabecalho(r, "Listagem de Produtos", 24);
  r.pageHeader.beforePrint = nullptr;  // this header has no handler
  struct C {
    double x, w;
    const char* cap;
    const char* campo;
  };
  const C colunas[] = {{0, 25, "Cód. Reduzido", "CDR_ITE"},
                       {27, 80, "Descrição", "NOM_ITE"},
                       {109, 30, "Marca", "MAR_ITE"},
                       {141, 25, "Class. Fiscal", "NUM_CLA"},
                       {168, 29, "NCM", "NCM_ITE"}};
  r.detail.height = 4.5;
  r.detail.name = "ppDetailBand6";
  // A borderless rectangle lies behind every line, and its fill is chosen before each detail
  // prints.
  ppFundo = &r.detail.add<Shape>(Box{0, 0, r.bodyWidth(), 4.5});
  ppFundo->penWidth = 0;
  for (const C& c : colunas) {
    r.pageHeader.add<Label>(Box{c.x, 18.5, c.w, 4}, c.cap).font.bold = true;
    r.detail.add<DBText>(Box{c.x, 0.25, c.w, 4}, c.campo);
  }
  // Odd lines shaded, even lines white.
  r.detail.beforePrint = [this] { ppFundo->fill = QProd.RecNo() % 2 == 0 ? kBranco : kSombra; };
  r.pageFooter.height = 2;
  r.pageFooter.add<Line>(Box{0, 0.5, r.bodyWidth(), 0});
}

// The brands and models afresh from the host's tables; what was ticked and
// is still there stays ticked.
void TForCfItem::AposAtivacao() {
  TPool& P = Pool();
  // Both lists are refilled the same way. Afterwards each counter is reset to the number still
  // ticked, so with 2 brands ticked and one gone from the table QtdMarcas becomes 1.
  for (auto [lista, ds, campo, qtd] : {std::tuple{ClbMarca, P.TabMarcas, "Mar_ite", &QtdMarcas},
                                       std::tuple{ClbModelo, P.TabModelos, "mod_ite", &QtdModelos}}) {
    RecarregaMarcados(lista, [lista, ds, campo] {
      lista->clear();
      // A missing or closed table leaves the list empty.
      if (!ds || !ds->Active()) return;
      for (ds->First(); !ds->Eof(); ds->Next()) {
        auto* it = new QListWidgetItem(QString::fromStdString(ds->FieldByName(campo)->AsString()), lista);
        it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
        it->setCheckState(Qt::Unchecked);
      }
    });
    *qtd = int(Marcados(lista).size());
  }
}

void TForCfItem::Cb_SelItemClick() {
  // Unticking keeps the earlier choice; MontaSQL uses it only while the box is ticked.
  if (Cb_SelItem->isChecked())
    SelecionaChaves("Seleciona Itens", Pool().TabProdutos, {"cdr_ite", "nom_ite"}, ProdutosSelecionados);
}

void TForCfItem::Cb_SelGruClick() {
  if (Cb_SelGru->isChecked())
    SelecionaChaves("Seleciona Grupos", Pool().TabGrupos, {"cod_gru", "nom_gru"}, GruposSelecionados);
}

namespace {
// A tick counts up and an untick counts down, never below zero. A row with no item counts as an
// untick.
void Conta(QListWidget* lista, int row, int& qtd) {
  QListWidgetItem* it = lista->item(row);
  if (it && it->checkState() == Qt::Checked)
    ++qtd;
  else if (qtd > 0)
    --qtd;
}
}  // namespace

void TForCfItem::ClbMarcaClickCheck(int row) { Conta(ClbMarca, row, QtdMarcas); }
void TForCfItem::ClbModeloClickCheck(int row) { Conta(ClbModelo, row, QtdModelos); }

// The product lines with every chosen value as a parameter. The brands and
// models are the ones ticked now, whatever the counters say.
void TForCfItem::MontaSQL(bde::TQuery& q) {
  // ComPastas fills in {NomeBanco} and {DiretorioDados} before each line is added. CDR_ITE_NUM
  // casts the reduced code to an integer for the numeric order, and GRUPO and SUBGRUPO come from
  // the first 3 and 8 characters of CDI_ITE.
  for (const char* l :
       {"SELECT ITE.*, SIT.*,", "       CLA.NUM_CLA,", "       CAST(ITE.CDR_ITE AS INTEGER) AS CDR_ITE_NUM,",
        "       SUBSTRING(ITE.CDI_ITE FROM 1 FOR 3) + \".0000\" AS GRUPO,",
        "       SUBSTRING(ITE.CDI_ITE FROM 1 FOR 8) AS SUBGRUPO", "FROM (\"{NomeBanco}\\TBITE.db\" ITE LEFT JOIN",
        "      \"{DiretorioDados}\\TBSIT.db\" SIT ON ITE.CDI_ITE = SIT.ITE_SIT) LEFT JOIN",
        "      \"{NomeBanco}\\TBCLA.db\" CLA ON ITE.CLA_ITE = CLA.COD_CLA", "WHERE ( ITE.TIP_ITE <> \"3\" )"})
    q.SQL.Add(ComPastas(l));
  // Name and value pairs wait here and are bound only after every line of the statement has been
  // added.
  std::vector<std::pair<std::string, std::string>> valores;
  const int np = ProdutosSelecionados.Count();
  if (Cb_SelItem->isChecked() && np > 0) {
    // One product gives "= :Produto1". Three products give "IN (" then ":Produto1, ", ":Produto2,
    // " and ":Produto3 ) )", each added as its own SQL line.
    if (np == 1) {
      q.SQL.Add(" AND ( ITE.CDI_ITE = :Produto1)");
    } else {
      q.SQL.Add(" AND ( ITE.CDI_ITE IN (");
      for (int i = 1; i < np; ++i) q.SQL.Add(":Produto" + std::to_string(i) + ", ");
      q.SQL.Add(":Produto" + std::to_string(np) + " ) )");
    }
    for (int i = 0; i < np; ++i) valores.emplace_back("Produto" + std::to_string(i + 1), ProdutosSelecionados[i]);
  }
  if (Cb_SelGru->isChecked()) FiltroGrupos(q, "ITE.CDI_ITE", GruposSelecionados);
  for (auto [lista, campo, nome] :
       {std::tuple{ClbMarca, "MAR_ITE", "Marca"}, std::tuple{ClbModelo, "MOD_ITE", "Modelo"}}) {
    const std::vector<std::string> marcados = Marcados(lista);
    if (marcados.empty()) continue;
    // Two ticked models give " AND ( ITE.MOD_ITE IN (:Modelo1, :Modelo2 ) )". An empty list adds
    // nothing.
    q.SQL.Add(std::string(" AND ( ITE.") + campo + " IN (" + Marcadores(nome, int(marcados.size())) + " ) )");
    for (size_t i = 0; i < marcados.size(); ++i) valores.emplace_back(nome + std::to_string(i + 1), marcados[i]);
  }
  for (const auto& [nome, valor] : valores) q.ParamByName(nome)->SetAsString(valor);
}

std::string TForCfItem::LinhaOrdem(int index) {
  // Index i orders by kOrdens[i], with group and subgroup first when grouping is ticked, so index
  // 4 gives "Order By GRUPO, SUBGRUPO, MAR_ITE". Indexes outside 0 to 5 give an empty string.
  static const char* const kOrdens[] = {"NOM_ITE", "CDR_ITE", "CDR_ITE_NUM", "CVE_ITE, CHO_ITE", "MAR_ITE", "MOD_ITE"};
  if (index < 0 || index > 5) return {};
  return std::string("Order By ") + (CB_AgruparGrupo->isChecked() ? "GRUPO, SUBGRUPO, " : "") + kOrdens[index];
}

// The inputs first (every input row of the registry), then the products,
// then the kit table; a failure of the inputs or the kit table is reported
// here and stops the run.
void TForCfItem::AbreConsultas() {
  TPool& P = Pool();
  // Reset first, so a run that stops at a failure reports not ready and a count of zero.
  prontas_ = false;
  contagem_ = 0;
  QInsumo.Close();
  QInsumo.SQL.Clear();
  // Inputs are CIT rows of type "S". ITE joins on CIF_CIT, so NOM_ITE is the input's own name.
  for (const char* l :
       {"SELECT ITE.*, CIT.* ", "FROM (\"{NomeBanco}\\TBITE.db\" ITE LEFT JOIN ",
        "      \"{DiretorioDados}\\TBCIT.db\" CIT ON ITE.CDI_ITE = CIT.CIF_CIT)", "WHERE ( CIT.TIP_CIT = \"S\" )"})
    QInsumo.SQL.Add(ComPastas(l));
  try {
    QInsumo.Open();
  } catch (const std::exception& e) {
    QInsumo.Close();
    // The failing SQL is logged under the form's name before the message is shown.
    if (P.ProcGravaErroSQL) P.ProcGravaErroSQL(QInsumo, objectName().toStdString());
    if (P.ProcTrataErro) P.ProcTrataErro("Não foi possível realizar consulta de insumos SQL.", e);
    return;
  }
  // The products query is opened outside any try, so a failure here goes to the caller.
  QProd.Open();
  const int insumos = QInsumo.RecordCount();
  // The count is the number of inputs when there are any, otherwise the number of products; 0
  // inputs and 120 products give 120.
  contagem_ = insumos != 0 ? insumos : QProd.RecordCount();
  TbCit.DatabaseName = P.NomeBanco;
  try {
    // A kit table that is already open is used as it stands, and only a failed open is reported.
    if (!TbCit.Active()) TbCit.Open();
  } catch (const std::exception& e) {
    if (P.ProcTrataErro) P.ProcTrataErro("Não foi possível abrir tabela de relacionamento de produtos compostos!", e);
    return;
  }
  prontas_ = true;
}

// Each product's inputs and kit rows, read once for the run.
void TForCfItem::LeSubRelatorios() {
  // Both sources are cleared every run, so rows from an earlier print never carry over.
  PipeInsumos.Limpa();
  PipeCit.Limpa();
  // Input rows are grouped under CIP_CIT, the product they belong to, with values in PipeInsumos'
  // field order.
  if (Cb_Insumos->isChecked())
    for (QInsumo.First(); !QInsumo.Eof(); QInsumo.Next())
      PipeInsumos.Adiciona(QInsumo.FieldByName("CIP_CIT")->AsString(),
                           {QInsumo.FieldByName("CIF_CIT")->AsString(), QInsumo.FieldByName("NOM_ITE")->AsString(),
                            QInsumo.FieldByName("QTD_CIT")->AsFloat()});
  // With the kit unticked, PipeCit stays empty.
  if (!Cb_LisCom->isChecked()) return;
  bde::TDataSet* produtos = Pool().TabProdutos;
  const bool consulta = produtos && produtos->Active();
  for (TbCit.First(); !TbCit.Eof(); TbCit.Next()) {
    const std::string componente = TbCit.FieldByName("CIF_CIT")->AsString();
    Value reduzido, nome;
    // A component without a code, or no open products table, leaves the reduced code and the name
    // empty.
    if (consulta && !componente.empty()) {
      // Lookup returns the reduced code and the name. Any value that is not text becomes an empty
      // string.
      std::vector<bde::Variant> v = produtos->Lookup("cdi_ite", {bde::Variant(componente)}, "cdr_ite;nom_ite");
      auto texto = [](const bde::Variant& x) {
        const auto* t = std::get_if<std::string>(&x);
        return t ? *t : std::string();
      };
      if (v.size() == 2) {
        reduzido = texto(v[0]);
        nome = texto(v[1]);
      }
    }
    // Values follow PipeCit's fields: NUM_CIT, CIF_CIT, Reduzido, Nome, QTD_CIT.
    PipeCit.Adiciona(TbCit.FieldByName("CIP_CIT")->AsString(),
                     {Value(int64_t(TbCit.FieldByName("NUM_CIT")->AsInteger())), componente, reduzido, nome,
                      TbCit.FieldByName("QTD_CIT")->AsFloat()});
  }
}

void TForCfItem::PreparaImpressao() {
  TPool& P = Pool();
  // The grouping captions show only with grouping ticked, the same tick that puts GRUPO and
  // SUBGRUPO first in LinhaOrdem.
  for (reports::Element* e : cabecalhoGrupos_) e->visible = CB_AgruparGrupo->isChecked();
  Composicao->visible = Cb_LisCom->isChecked();
  ppInsumos->visible = Cb_Insumos->isChecked();
  for (reports::Element* e : saldos_) e->visible = ExibeSaldos;
  // Without a format function, the fixed formats set while building stay.
  if (P.FuncFormatoDecimal) {
    const std::string valor = P.FuncFormatoDecimal(1, P.CasasValores);
    const std::string quantidade = P.FuncFormatoDecimal(1, P.CasasQuantidades);
    auto poe = [](reports::TextElement* t, const std::string& fmt) {
      // An element may be a field or a calculated variable, and the matching cast sets its format.
      if (auto* d = dynamic_cast<reports::DBText*>(t)) d->displayFormat = fmt;
      if (auto* v = dynamic_cast<reports::Variable*>(t)) v->displayFormat = fmt;
    };
    for (auto* t : valores_) poe(t, valor);
    for (auto* t : valoresFicha_) poe(t, valor);
    for (auto* t : quantidadesFicha_) poe(t, quantidade);
  }
  // The sub-report rows are read after visibility is set, so an unticked sub-report's source is
  // left empty.
  LeSubRelatorios();
}

reports::Report& TForCfItem::RelatorioAtual() {
  // Any index other than 1 or 2 gives the normal listing.
  switch (Rg_Tipo->ItemIndex()) {
    case 1:
      return ppFichaItens;
    case 2:
      return ppListItensSimp;
    default:
      return Report;
  }
}

}  // namespace zz
