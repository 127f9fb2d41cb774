/*
 * Runs a product registration dialog, TForIte, whose tab bar switches a stack of four pages: a
 * browse grid with a footer, the record, the kit's components and the long description. The form
 * is always in one of three modes, query, inclusion or alteration, entered through the button
 * column and left through Sair or Escape. Its tables come from the product hook or from the
 * company and standard registries; it opens only those still closed and, on closing, restores the
 * product table's index, filter and order. Each product is found by CodigoInterno on the grid's
 * cursor and read through a second cursor.
 */
#include "pdv/products/UniIte.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTabBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include "pdv/core/Unidireito.h"
#include "pdv/core/Unilocaliza.h"
#include "pdv/core/coluna_indexada.h"
#include "pdv/core/dados_util.h"
#include "pdv/core/dicionario.h"
#include "pdv/core/registro_tabelas.h"
#include "pdv/core/sessao.h"
#include "pdv/core/tabempresa.h"
#include "pdv/core/tabpadroes.h"
#include "pdv/core/utilitarios.h"
#include "pdv/products/UniIte_interno.h"
#include "pdv/products/ganchos_produto.h"
#include "platform/bde/table.h"
#include "platform/rtl/convert.h"
#include "platform/rtl/formatdatetime.h"
#include "platform/rtl/formatfloat.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/strings.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/mask_edit.h"
#include "roredez/grid/DBGrid3D.h"

namespace produtos {

// Collects the product tables by name from the company registry and the standard ones from
// TabPadroes; when either registry is absent, its pointers keep TabelasProduto's defaults.
TabelasProduto TabelasDosModulos() {
  TabelasProduto t;
  if (core::TabEmpresa) {
    core::TTabEmpresa& e = *core::TabEmpresa;
    t.TbTit = e.Tabela("TbTit");
    t.TbIte = e.Tabela("TbIte");
    t.TbSit = e.Tabela("TbSit");
    t.TbCustos = e.Tabela("TbCustos");
    t.TbCla = e.Tabela("TbCla");
    t.TbRif = e.Tabela("TbRif");
    t.TbFor = e.Tabela("TbFor");
    t.TbGru = e.Tabela("TbGru");
    t.TbCit = e.Tabela("TbCit");
    t.TbDRS = e.Tabela("TbDRS");
    t.TbRent = e.Tabela("TbRent");
  }
  if (core::TabPadroes) {
    t.TbMte = &core::TabPadroes->TbMte;
    t.TbMod = &core::TabPadroes->TbMod;
    t.TbNat = &core::TabPadroes->TbNat;
  }
  // The folders decide which tables AbreTabelas may open: a table whose folder is empty is skipped
  // there.
  t.PastaEmpresa = rtl::ExcluiBarra(core::DiretorioEmpresa);
  t.PastaCentral = rtl::ExcluiBarra(core::DiretorioCentral);
  // "Tabelas" is appended with no separator, so a data folder of "C:/dados/" gives
  // "C:/dados/Tabelas"; with no data folder the path stays empty.
  t.PastaPadroes = core::DiretorioDados.empty() ? "" : core::DiretorioDados + "Tabelas";
  return t;
}

namespace {
// Every caption and field text in this file is built from UTF-8 std::string through this
// conversion.
QString Q(const std::string& s) { return QString::fromUtf8(s.c_str()); }

// A length of zero or less keeps QLineEdit's default maximum; "maiusculas" is only stored as a
// dynamic property here and is not applied to the text.
QLineEdit* Campo(QWidget* pai, const char* nome, int tamanho, bool maiusculas = false) {
  auto* e = new QLineEdit(pai);
  e->setObjectName(nome);
  if (tamanho > 0) e->setMaxLength(tamanho);
  e->setProperty("maiusculas", maiusculas);
  return e;
}

QLabel* Rotulo(QWidget* pai, const std::string& texto, const char* nome = nullptr) {
  auto* l = new QLabel(Q(texto), pai);
  if (nome) l->setObjectName(nome);
  return l;
}

// A record panel: each control under its label, six columns to a row.
struct Grade {
  // Each Poe takes two grid rows, label above control, and wraps once six columns are used: widths
  // 3 and 3 fill columns 0-5 of rows 0 and 1, and the next control starts at row 2, column 0.
  explicit Grade(QWidget* painel) : painel(painel), g(new QGridLayout(painel)) {}
  QLabel* Poe(const std::string& rotulo, QWidget* w, int largura = 1) {
    QLabel* l = Rotulo(painel, rotulo);
    g->addWidget(l, linha, coluna, 1, largura);
    g->addWidget(w, linha + 1, coluna, 1, largura);
    // A control is never split: one of width 2 placed at column 5 spans columns 5 and 6 before the
    // wrap.
    coluna += largura;
    if (coluna >= 6) {
      coluna = 0;
      linha += 2;
    }
    return l;
  }
  QWidget* painel;
  QGridLayout* g;
  // linha is the label row of the current entry; ConstroiEstoque reads it to place a panel below
  // the last entry.
  int linha = 0, coluna = 0;
};
}  // namespace

TForIte::TForIte(QWidget* parent) : QDialog(parent), v_(std::make_unique<Valores>()) {
  // The hook's tables, when set, are copied and used instead of the registries.
  t_ = GanchosProduto.Tabelas ? *GanchosProduto.Tabelas : TabelasDosModulos();
  // Widgets must exist before FormCreate, which gives the grid its columns and opens the tables.
  Constroi();
  FormCreate();
}

// SairFormulario guards itself with fechado_, so this call is harmless after done or closeEvent
// already ran it.
TForIte::~TForIte() { SairFormulario(); }

// ---- layout ---------------------------------------------------------------

void TForIte::Constroi() {
  // Build order matters: the pages exist before the builders that fill them, the grids before
  // ConstroiGrades, and every record control before LigaCampos lists them in ordem_.
  setObjectName("ForIte");
  setWindowTitle("Cadastro de Produtos");
  setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                 Qt::WindowTitleHint);
  resize(962, 686);

  QWidget* panel1 = ConstroiBotoes();
  ConstroiPaginas();
  ConstroiTabela();
  ConstroiFicha();
  ConstroiComposicao();
  ConstroiDescricaoLonga();
  ConstroiGrades();

  auto* direita = new QVBoxLayout;
  direita->addWidget(Pagina);
  direita->addWidget(Paginas, 1);
  auto* raiz = new QHBoxLayout(this);
  raiz->addLayout(direita, 1);
  // The button column is built first but added last, so it stands to the right of the pages.
  raiz->addWidget(panel1);

  LigaCampos();
  LigaDBGrid1();
}

// The button column at the right.
QWidget* TForIte::ConstroiBotoes() {
  // The buttons are checkable so the pressed one shows the current mode; with no focus, a click
  // leaves the focus in the record field, and with autoDefault off, Enter in a field presses no
  // button.
  auto* panel1 = new QWidget(this);
  panel1->setObjectName("Panel1");
  auto* colunaBotoes = new QVBoxLayout(panel1);
  auto botao = [&](const char* nome, const char* texto) {
    auto* b = new QPushButton(texto, panel1);
    b->setObjectName(nome);
    b->setAutoDefault(false);
    b->setCheckable(true);
    b->setFocusPolicy(Qt::NoFocus);
    colunaBotoes->addWidget(b);
    return b;
  };
  BtIte1 = botao("BtIte1", "&Incluir");
  BtIte2 = botao("BtIte2", "&Alterar");
  BtIte6 = botao("BtIte6", "Locali&zar");
  BtIte5 = botao("BtIte5", "&Ok");
  BtIte7 = botao("BtIte7", "&Sair");
  colunaBotoes->addStretch();
  // Ok stays off until FormActivate or a mode button enables it outside query mode.
  BtIte5->setEnabled(false);
  connect(BtIte1, &QPushButton::clicked, this, [this] { BtIte1Click(); });
  connect(BtIte2, &QPushButton::clicked, this, [this] { BtIte2Click(); });
  connect(BtIte6, &QPushButton::clicked, this, [this] { BtIte6Click(); });
  connect(BtIte5, &QPushButton::clicked, this, [this] { BtIte5Click(); });
  connect(BtIte7, &QPushButton::clicked, this, [this] { BtIte7Click(); });
  return panel1;
}

// Pages: a tab bar that asks before it changes, over a stack.
void TForIte::ConstroiPaginas() {
  // Tabs and stacked pages are added in the same order, so a tab's index equals its page's index
  // in the stack, which MostraPagina and AtivaPagina rely on.
  Pagina = new QTabBar(this);
  Pagina->setObjectName("Pagina");
  Pagina->setFocusPolicy(Qt::NoFocus);
  Paginas = new QStackedWidget(this);
  auto pagina = [&](const char* nome, const char* titulo) {
    auto* p = new QWidget;
    p->setObjectName(nome);
    new QVBoxLayout(p);
    Paginas->addWidget(p);
    Pagina->addTab(Q(titulo));
    return p;
  };
  Tabela = pagina("Tabela", "Tabela");
  Ficha = pagina("Ficha", "Ficha");
  Composicao = pagina("Composicao", "Composição");
  DescricaoLonga = pagina("DescricaoLonga", "Descrição Longa");
  // The tab bar's events go to this form's eventFilter.
  Pagina->installEventFilter(this);
}

// Tabela: browse grid and footer.
void TForIte::ConstroiTabela() {
  DBGrid1 = new roredez::TDB3DGrid(Tabela);
  DBGrid1->setObjectName("DBGrid1");
  // The first menu entry is a disabled caption; the index entries are appended once, by
  // FormActivate.
  Idx_Menu = new QMenu(this);
  Idx_Menu->setObjectName("Idx_Menu");
  Idx_Menu->addAction("Ordenar por")->setEnabled(false);
  Idx_Menu->addSeparator();
  DBGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(DBGrid1, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& p) { Idx_Menu->popup(DBGrid1->viewport()->mapToGlobal(p)); });
  Tabela->layout()->addWidget(DBGrid1);
  Tabela->layout()->addWidget(ConstroiRodape());
}

// The footer: the current product's subgroup, prices, stock and place.
QWidget* TForIte::ConstroiRodape() {
  auto* rodape = new QWidget(Tabela);
  rodape->setObjectName("Rodape");
  auto* r = new QGridLayout(rodape);
  r->addWidget(Rotulo(rodape, "Subgrupo:"), 0, 0);
  // The footer labels are members because MostraRodape fills them and AplicaFlag14 hides some.
  L_Grupo = Rotulo(rodape, "", "L_Grupo");
  QFont negrito = L_Grupo->font();
  negrito.setBold(true);
  L_Grupo->setFont(negrito);
  r->addWidget(L_Grupo, 0, 1, 1, 3);
  r->addWidget(Rotulo(rodape, "Aplicação:"), 0, 4);
  L_Aplic = Rotulo(rodape, "", "L_Aplic");
  r->addWidget(L_Aplic, 0, 5, 1, 5);
  // Price n sits on row 1 at columns 2(n-1) and 2(n-1)+1; price 3, for example, takes columns 4
  // and 5.
  for (int i = 0; i < 5; ++i) {
    Lb_TPreco[i] =
        Rotulo(rodape, "Preço " + std::to_string(i + 1) + ":", ("Lb_TPreco" + std::to_string(i + 1)).c_str());
    Lb_TPreco[i]->setObjectName(Q("Lb_TPreco" + std::to_string(i + 1)));
    L_Preco[i] = Rotulo(rodape, "");
    L_Preco[i]->setObjectName(Q("L_Preco" + std::to_string(i + 1)));
    r->addWidget(Lb_TPreco[i], 1, 2 * i);
    r->addWidget(L_Preco[i], 1, 2 * i + 1);
  }
  r->addWidget(Rotulo(rodape, "Dispon.:"), 2, 0);
  Lb_SaldoDisponivel = Rotulo(rodape, "", "Lb_SaldoDisponivel");
  r->addWidget(Lb_SaldoDisponivel, 2, 1);
  Lb_SFisicoTab = Rotulo(rodape, "Físico:", "Lb_SFisicoTab");
  Lb_SaldoFisico = Rotulo(rodape, "", "Lb_SaldoFisico");
  Lb_SReservadoTab = Rotulo(rodape, "Reserv.:", "Lb_SReservadoTab");
  Lb_SaldoReservado = Rotulo(rodape, "", "Lb_SaldoReservado");
  r->addWidget(Lb_SFisicoTab, 2, 2);
  r->addWidget(Lb_SaldoFisico, 2, 3);
  r->addWidget(Lb_SReservadoTab, 2, 4);
  r->addWidget(Lb_SaldoReservado, 2, 5);
  r->addWidget(Rotulo(rodape, "Pendente:"), 2, 6);
  Lb_SaldoPendente = Rotulo(rodape, "", "Lb_SaldoPendente");
  r->addWidget(Lb_SaldoPendente, 2, 7);
  r->addWidget(Rotulo(rodape, "Localização:"), 2, 8);
  auto* loc = new QHBoxLayout;
  L_Ve = Rotulo(rodape, "", "L_Ve");
  L_Ho = Rotulo(rodape, "", "L_Ho");
  loc->addWidget(L_Ve);
  loc->addWidget(L_Ho);
  r->addLayout(loc, 2, 9);
  return rodape;
}

// Ficha: codes panel, description panel, stock and prices panel, then the
// suppliers' grid.
void TForIte::ConstroiFicha() {
  ConstroiCodigos();
  ConstroiDescricao();
  ConstroiEstoque();
  // GradeFor starts with two rows of five columns; ReiniciaGrade in ConstroiGrades resets it.
  GradeFor = new QTableWidget(2, 5, Ficha);
  GradeFor->setObjectName("GradeFor");
  Cb_Kit = new QCheckBox("Produto Composto", Ficha);
  Cb_Kit->setObjectName("Cb_Kit");
  // Panel_Codigos and Cb_Kit are placed here first, but MostraPagina later moves them to whichever
  // page is shown.
  auto* fichaLayout = static_cast<QVBoxLayout*>(Ficha->layout());
  fichaLayout->addWidget(Panel_Codigos);
  fichaLayout->addWidget(Panel6);
  fichaLayout->addWidget(Panel7);
  fichaLayout->addWidget(Rotulo(Ficha, "Fornecedores"));
  fichaLayout->addWidget(GradeFor);
  fichaLayout->addWidget(Cb_Kit);
}

void TForIte::ConstroiCodigos() {
  Panel_Codigos = new QWidget(Ficha);
  Panel_Codigos->setObjectName("Panel_Codigos");
  auto* pc = new QGridLayout(Panel_Codigos);
  // Group takes 3 characters and subgroup 4, the slices MostraProduto cuts from CodigoInterno:
  // characters 1-3 and 5-8.
  Ed_Grupo = Campo(Panel_Codigos, "Ed_Grupo", 3);
  Lb_Grupo = Rotulo(Panel_Codigos, "", "Lb_Grupo");
  Ed_Sub = Campo(Panel_Codigos, "Ed_Sub", 4);
  Lb_Sub = Rotulo(Panel_Codigos, "", "Lb_Sub");
  Ed_Codigo = Campo(Panel_Codigos, "Ed_Codigo", 20, true);
  Ed_Barra = Campo(Panel_Codigos, "Ed_Barra", 20, true);
  pc->addWidget(Rotulo(Panel_Codigos, "Grupo"), 0, 0);
  pc->addWidget(Ed_Grupo, 1, 0);
  pc->addWidget(Lb_Grupo, 1, 1);
  pc->addWidget(Rotulo(Panel_Codigos, "Subgrupo"), 0, 2);
  pc->addWidget(Ed_Sub, 1, 2);
  pc->addWidget(Lb_Sub, 1, 3);
  pc->addWidget(Rotulo(Panel_Codigos, "Código Reduzido"), 0, 4);
  pc->addWidget(Ed_Codigo, 1, 4);
  pc->addWidget(Rotulo(Panel_Codigos, "Código de Barra"), 0, 5);
  pc->addWidget(Ed_Barra, 1, 5);
}

// Description, taxation and location.
void TForIte::ConstroiDescricao() {
  Panel6 = new QWidget(Ficha);
  Panel6->setObjectName("Panel6");
  // With the widths below, description and application fill rows 0-1, the six single fields fill
  // rows 2-3, location plus the two tax models plus classification fill rows 4-5, and the last
  // five entries share rows 6-7.
  Grade p6(Panel6);
  Ed_Nome = Campo(Panel6, "Ed_Nome", 50, true);
  Ed_Aplic = Campo(Panel6, "Ed_Aplic", 50, true);
  Ed_Marca = Campo(Panel6, "Ed_Marca", 15, true);
  Ed_Modelo = Campo(Panel6, "Ed_Modelo", 15, true);
  Ed_Cor = Campo(Panel6, "Ed_Cor", 15, true);
  Ed_Unidade = Campo(Panel6, "Ed_Unidade", 4, true);
  Ed_PesoLiq = Campo(Panel6, "Ed_PesoLiq", 9);
  Ed_PesoBru = Campo(Panel6, "Ed_PesoBru", 9);
  Ed_Horiz = Campo(Panel6, "Ed_Horiz", 2, true);
  Ed_Vert = Campo(Panel6, "Ed_Vert", 2, true);
  Ed_Mte = Campo(Panel6, "Ed_Mte", 30);
  Ed_Mtc = Campo(Panel6, "Ed_Mtc", 30);
  Ed_Clas = Campo(Panel6, "Ed_Clas", 15);
  Ed_NCM = Campo(Panel6, "Ed_NCM", 13);
  Ed_Desc = Campo(Panel6, "Ed_Desc", 6);
  Ed_Com = Campo(Panel6, "Ed_Com", 6);
  Ed_Lote = Campo(Panel6, "Ed_Lote", 10);
  Ed_Validade = new vcl::TMaskEdit(Panel6);
  Ed_Validade->setObjectName("Ed_Validade");
  for (QLineEdit* e : {Ed_PesoLiq, Ed_PesoBru}) e->setAlignment(Qt::AlignRight);
  p6.Poe("Descrição", Ed_Nome, 3);
  p6.Poe("Aplicação", Ed_Aplic, 3);
  p6.Poe("Marca", Ed_Marca);
  p6.Poe("Modelo", Ed_Modelo);
  p6.Poe("Cor", Ed_Cor);
  p6.Poe("Unidade", Ed_Unidade);
  p6.Poe("P. Líquido", Ed_PesoLiq);
  p6.Poe("P. Bruto", Ed_PesoBru);
  auto* localizacao = new QWidget(Panel6);
  auto* ll = new QHBoxLayout(localizacao);
  ll->setContentsMargins(0, 0, 0, 0);
  ll->addWidget(Ed_Horiz);
  ll->addWidget(Ed_Vert);
  p6.Poe("Localização", localizacao);
  p6.Poe("Mod. Tributário", Ed_Mte, 2);
  p6.Poe("Mod. Tributário Cupom", Ed_Mtc, 2);
  p6.Poe("Clas. Fiscal", Ed_Clas);
  Lb_NCM = p6.Poe("Mercosul", Ed_NCM);
  p6.Poe("% Máx. Desc.", Ed_Desc);
  p6.Poe("% Comissão", Ed_Com);
  p6.Poe("Lote", Ed_Lote);
  p6.Poe("Validade", Ed_Validade);
}

// Stock, cost, prices and CFOP.
void TForIte::ConstroiEstoque() {
  Panel7 = new QWidget(Ficha);
  Panel7->setObjectName("Panel7");
  Grade p7(Panel7);
  // A length of 0 leaves these stock fields unlimited; they only display values from TbSit and are
  // never typed into.
  Ed_EstAtual = Campo(Panel7, "Ed_EstAtual", 0);
  Ed_EstReserv = Campo(Panel7, "Ed_EstReserv", 0);
  Ed_EstDisp = Campo(Panel7, "Ed_EstDisp", 0);
  Ed_EstPend = Campo(Panel7, "Ed_EstPend", 0);
  for (QLineEdit* e : {Ed_EstAtual, Ed_EstReserv, Ed_EstDisp, Ed_EstPend}) {
    e->setReadOnly(true);
    e->setEnabled(false);
    e->setFocusPolicy(Qt::NoFocus);
  }
  Ed_EstMin = Campo(Panel7, "Ed_EstMin", 10);
  Ed_EstMax = Campo(Panel7, "Ed_EstMax", 10);
  Ed_Custo = Campo(Panel7, "Ed_Custo", 9);
  // The labels of the physical and reserved stock are kept so that AplicaFlag14 can hide them with
  // their fields.
  Lb_EstAtual = p7.Poe("S. Físico", Ed_EstAtual);
  Lb_EstReserv = p7.Poe("S. Reservado", Ed_EstReserv);
  p7.Poe("S. Disponível", Ed_EstDisp);
  p7.Poe("S. Pendente", Ed_EstPend);
  p7.Poe("S. Mínimo", Ed_EstMin);
  p7.Poe("S. Máximo", Ed_EstMax);
  p7.Poe("Custo", Ed_Custo);
  // Six entries fill rows 0-1; cost and the five prices fill rows 2-3, so the two CFOP fields land
  // at row 4, columns 0 and 1.
  for (int i = 0; i < 5; ++i) {
    Ed_Preco[i] = Campo(Panel7, "", 10);
    Ed_Preco[i]->setObjectName(Q("Ed_Preco" + std::to_string(i + 1)));
    Lb_Preco[i] = p7.Poe("Preço " + std::to_string(i + 1), Ed_Preco[i]);
    Lb_Preco[i]->setObjectName(Q("Lb_Preco" + std::to_string(i + 1)));
  }
  Ed_Cfop = new vcl::TMaskEdit(Panel7);
  Ed_Cfop->setObjectName("Ed_Cfop");
  // MostraFicha writes "X." before the stored value so that the text fits this mask.
  Ed_Cfop->SetEditMask("X.999.9");
  Ed_CfopNFCe = new vcl::TMaskEdit(Panel7);
  Ed_CfopNFCe->setObjectName("Ed_CfopNFCe");
  Ed_CfopNFCe->SetEditMask("X.999.9");
  p7.Poe("CFOP", Ed_Cfop);
  p7.Poe("CFOP Cupom", Ed_CfopNFCe);
  Pn_Vlc = new QWidget(Panel7);
  Pn_Vlc->setObjectName("Pn_Vlc");
  auto* pv = new QGridLayout(Pn_Vlc);
  Ed_Vlc = Campo(Pn_Vlc, "Ed_Vlc", 0);
  Ed_UVC = Campo(Pn_Vlc, "Ed_UVC", 0);
  Lb_Vlc = Rotulo(Pn_Vlc, "", "Lb_Vlc");
  pv->addWidget(Lb_Vlc, 0, 0);
  pv->addWidget(Ed_Vlc, 1, 0);
  pv->addWidget(Rotulo(Pn_Vlc, "Valor Unitário"), 0, 1);
  pv->addWidget(Ed_UVC, 1, 1);
  // Placed two grid rows below the CFOP entries, across two columns; it stays hidden until
  // AplicaTitulos finds a caption for it.
  p7.g->addWidget(Pn_Vlc, p7.linha + 2, 0, 2, 2);
  Pn_Vlc->hide();
}

void TForIte::ConstroiComposicao() {
  Panel4 = new QWidget(Composicao);
  Panel4->setObjectName("Panel4");
  auto* p4 = new QGridLayout(Panel4);
  // Read-only copies of the record's description and application, shown above the component grid.
  Ed_CompIte = Campo(Panel4, "Ed_CompIte", 50);
  Ed_CompApl = Campo(Panel4, "Ed_CompApl", 50);
  for (QLineEdit* e : {Ed_CompIte, Ed_CompApl}) {
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::NoFocus);
  }
  p4->addWidget(Rotulo(Panel4, "Descrição"), 0, 0);
  p4->addWidget(Ed_CompIte, 1, 0);
  p4->addWidget(Rotulo(Panel4, "Aplicação"), 0, 1);
  p4->addWidget(Ed_CompApl, 1, 1);
  GradeComp = new QTableWidget(2, 4, Composicao);
  GradeComp->setObjectName("GradeComp");
  Composicao->layout()->addWidget(Panel4);
  Composicao->layout()->addWidget(GradeComp);
}

void TForIte::ConstroiDescricaoLonga() {
  Gb_DescrLonga = new QGroupBox("Descrição Longa do Produto", DescricaoLonga);
  MDescrLonga = new QPlainTextEdit(Gb_DescrLonga);
  MDescrLonga->setObjectName("MDescrLonga");
  (new QVBoxLayout(Gb_DescrLonga))->addWidget(MDescrLonga);
  DescricaoLonga->layout()->addWidget(Gb_DescrLonga);
}

// The suppliers' and the kit's grids alike.
void TForIte::ConstroiGrades() {
  // Both grids are made read-only as tables; the form's event filter, installed in LigaCampos,
  // receives their keys instead.
  for (QTableWidget* g : {GradeFor, GradeComp}) {
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->setSelectionBehavior(QAbstractItemView::SelectItems);
    g->verticalHeader()->setDefaultSectionSize(20);
    g->verticalHeader()->hide();
  }
  ReiniciaGrade(GradeFor);
  ReiniciaGrade(GradeComp);
  // While editable only the supplier's code and the supplier's own code and
  // description of the product can be selected.
  connect(GradeFor, &QTableWidget::currentCellChanged, this, [this](int linha, int coluna, int, int colunaAntes) {
    // The redirect keeps the selectable columns to 0, 2 and 3: moving right from 0 lands on 1 and
    // jumps to 2, moving left from 2 lands on 1 and jumps to 0, and column 4 jumps back to 3. The
    // re-entered signal then sees column 0, 2 or 3 and returns.
    if (Modo == TModo::Consulta || linha < 0 || (coluna != 1 && coluna != 4)) return;
    GradeFor->setCurrentCell(linha, coluna == 1 ? (colunaAntes == 2 ? 0 : 2) : 3);
  });
}

// Every record control's keys and exits go through the form.
void TForIte::LigaCampos() {
  // ordem_ is also the list AlternaEdicao enables or disables, so a control added to the record
  // belongs here.
  ordem_ = {Ed_Grupo, Ed_Sub,      Ed_Codigo,   Ed_Barra,    Ed_Nome,     Ed_Aplic,    Ed_Marca,  Ed_Modelo,
            Ed_Cor,   Ed_Unidade,  Ed_PesoLiq,  Ed_PesoBru,  Ed_Horiz,    Ed_Vert,     Ed_Mte,    Ed_Mtc,
            Ed_Clas,  Ed_NCM,      Ed_Desc,     Ed_Com,      Ed_Lote,     Ed_Validade, Ed_EstMin, Ed_EstMax,
            Ed_Custo, Ed_Preco[0], Ed_Preco[1], Ed_Preco[2], Ed_Preco[3], Ed_Preco[4], Ed_Cfop,   GradeFor,
            Cb_Kit,   Ed_Vlc,      Ed_UVC,      Ed_CfopNFCe};
  for (QWidget* w : ordem_) {
    w->installEventFilter(this);
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
      e->setContextMenuPolicy(Qt::NoContextMenu);  // no paste around the key rules
      e->setAcceptDrops(false);
    }
  }
  // The component grid and the long text are filtered too but left out of ordem_, so
  // AlternaEdicao's loop never disables them.
  for (QWidget* w : {static_cast<QWidget*>(GradeComp), static_cast<QWidget*>(MDescrLonga)}) w->installEventFilter(this);
  LigaTeclas();
}

// The browse grid's commands.
void TForIte::LigaDBGrid1() {
  // The grid's own commands run the same handlers as the buttons, so the mode checks of both stay
  // the same.
  DBGrid1->Incluir = [this](QObject*) { BtIte1Click(); };
  DBGrid1->Alterar = [this](QObject*) { BtIte2Click(); };
  DBGrid1->Localizar = [this](QObject*) { BtIte6Click(); };
  DBGrid1->Sair = [this](QObject*) { BtIte7Click(); };
  DBGrid1->Excluir = nullptr;  // nothing is deleted here
  DBGrid1->OnTitleClick = [this](int c) { DBGrid1TitleClick(c); };
  DBGrid1->OnCellClick = [this](int) {
    // The clicked row is already the table's current row, so its code is read straight from the
    // cursor.
    if (!t_.TbIte || !t_.TbIte->Active() || t_.TbIte->IsEmpty()) return;
    CodigoInterno = t_.TbIte->FieldByName("cdi_ite")->AsString();
    MostraProduto();
  };
  DBGrid1->OnKeyDown = [this](int& key, Qt::KeyboardModifiers) {
    // Delete and minus are swallowed; every other key except the arrows goes on to the grid
    // unchanged.
    if (key != Qt::Key_Up && key != Qt::Key_Down) {
      if (key == Qt::Key_Delete || key == Qt::Key_Minus) key = 0;
      return;
    }
    bde::TTable* ite = t_.TbIte;
    if (ite && ite->Active() && !ite->IsEmpty()) {
      if (key == Qt::Key_Up) {
        // Up and down move the product cursor here and the key is then zeroed, so the grid does
        // not move a second time.
        ite->Prior();
      } else {
        ite->Next();
        // Next past the last row sets Eof; Last keeps the cursor on the final product instead of
        // beyond it.
        if (ite->Eof()) ite->Last();
      }
      CodigoInterno = ite->FieldByName("cdi_ite")->AsString();
      MostraProduto();
    }
    key = 0;
  };
}

// ---- creation, tables and the shared state --------------------------------

void TForIte::FormCreate() {
  AbreTabelas();
  bde::TTable* ite = t_.TbIte;
  if (ite) {
    // Index name, index fields, filter text, filter state and numeric order are saved here and put
    // back by SairFormulario.
    indiceNome_ = ite->IndexName();
    indiceCampos_ = ite->IndexFieldNames();
    filtro_ = ite->Filter();
    filtrado_ = ite->Filtered();
    ordemNumerica_ = ite->NumericOrder();
    // Reduced codes are typed as numbers: ordered by them, the grid shows 1, 2, 10, not 1, 10, 2.
    ite->SetNumericOrder("CDR_ITE");
  }
  if (ite && ite->Active()) {
    DBGrid1->SetDataSet(ite);
    const std::pair<const char*, const char*> colunas[] = {
        {"CDR_ITE", "Código"}, {"NOM_ITE", "Descrição"}, {"MAR_ITE", "Marca"},       {"MOD_ITE", "Modelo"},
        {"COR_ITE", "Cor"},    {"UNI_ITE", "Unidade"},   {"CDB_ITE", "Código Barra"}};
    // Seven columns: the code and the bar code are right-aligned and the unit is centred.
    for (int i = 0; i < 7; ++i) {
      roredez::TColumn c;
      c.FieldName = colunas[i].first;
      c.Title = colunas[i].second;
      if (i == 0 || i == 6) c.Alignment = bde::TAlignment::taRightJustify;
      if (i == 5) c.Alignment = bde::TAlignment::taCenter;
      DBGrid1->AddColumn(c);
    }
    // Each column as wide as what it shows: a bar code or a name whole, an
    // empty column no wider than its title.
    DBGrid1->resizeColumnsToContents();
    // A second cursor on the product file for look-ups, so that checking a
    // code or a component never moves the grid's row nor its filter.
    v_->consulta.DatabaseName = ite->DatabaseName;
    v_->consulta.TableName = ite->TableName;
    try {
      // A failed open is ignored: the second cursor then stays closed and MostraProduto stops
      // before filling the fields.
      v_->consulta.Open();
    } catch (const std::exception&) {
    }
  }
  // Both calls need TbEmp to have a database name; without one the decimal places are left as they
  // are.
  if (core::TabPadroes && !core::TabPadroes->TbEmp.DatabaseName.empty()) {
    core::ReposicionaEmpresa();
    core::TabPadroes->LeCasasDecimais();
  }
  // Flag 14 is applied only at creation; flag 6 is applied again at each activation.
  AplicaFlag14();
}

void TForIte::AbreTabelas() {
  // Only the tables closed now: one already open stays on its folder and
  // stays open after the form.
  const std::pair<bde::TTable*, const std::string*> pedidos[] = {
      {t_.TbTit, &t_.PastaEmpresa},    {t_.TbIte, &t_.PastaCentral}, {t_.TbSit, &t_.PastaEmpresa},
      {t_.TbCustos, &t_.PastaCentral}, {t_.TbCla, &t_.PastaCentral}, {t_.TbRif, &t_.PastaCentral},
      {t_.TbFor, &t_.PastaCentral},    {t_.TbGru, &t_.PastaCentral}, {t_.TbCit, &t_.PastaCentral},
      {t_.TbMte, &t_.PastaPadroes},    {t_.TbMod, &t_.PastaPadroes}, {t_.TbDRS, &t_.PastaEmpresa},
      {t_.TbRent, &t_.PastaEmpresa},   {t_.TbNat, &t_.PastaPadroes}};
  core::TListaTabelas lista;
  for (const auto& [t, pasta] : pedidos) {
    // Skips a null table, one already open, and one whose folder is empty.
    if (!t || t->Active() || pasta->empty()) continue;
    // A table with no TableName is opened under its component name.
    std::string nome = t->TableName.empty() ? t->Name : t->TableName;
    lista.push_back(std::make_unique<core::TTabela>(core::TTabela{t, nome, *pasta}));
    // abertasAqui_ tells SairFormulario whether there is anything to close under "FORITE".
    abertasAqui_.push_back(t);
  }
  if (!lista.empty()) core::AbreTabelasForm("FORITE", lista);
  // The list is released in every case, also when nothing had to be opened.
  core::LiberaListaTabelas(lista);
}

void TForIte::SairFormulario() {
  // Runs once: the destructor, done and closeEvent all call it.
  if (fechado_) return;
  fechado_ = true;
  // A close in alter mode drops the own signature: left, it would hold the
  // product against every other station.
  if (Modo == TModo::Alteracao) LimpaAssinaturaPropria();
  bde::TTable* ite = t_.TbIte;
  if (ite && ite->Active()) {
    try {
      // A pending edit is cancelled before the index and filter change.
      if (ite->State() != bde::TDataSetState::dsBrowse) ite->Cancel();
      // Filtering is turned off while the filter text and index are put back, and the saved filter
      // state is set last.
      ite->SetFiltered(false);
      ite->SetFilter(filtro_);
      // Only one of the two is restored: the index name when one was saved, otherwise the field
      // list.
      if (!indiceNome_.empty())
        ite->SetIndexName(indiceNome_);
      else
        ite->SetIndexFieldNames(indiceCampos_);
      ite->SetNumericOrder(ordemNumerica_);
      ite->SetFiltered(filtrado_);
    } catch (const std::exception&) {
    }
  }
  Fornecedores.clear();
  Componentes.clear();
  v_->consulta.Close();
  // Closed under the same form name that AbreTabelas used to open them.
  if (!abertasAqui_.empty()) core::FechaTabelasForm("FORITE");
  abertasAqui_.clear();
}

void TForIte::done(int r) {
  // done is reached by accept and reject alike, so the cleanup runs before the dialog ends.
  SairFormulario();
  QDialog::done(r);
}

void TForIte::closeEvent(QCloseEvent* e) {
  // One close per activation; what was typed is dropped without a question.
  if (!FechamentoPermitido) {
    // FechamentoPermitido is set again by FormActivate and by Sair in query mode.
    e->ignore();
    return;
  }
  FechamentoPermitido = false;
  SairFormulario();
  QDialog::closeEvent(e);
}

void TForIte::keyPressEvent(QKeyEvent* e) {
  // Escape goes to Sair and never to QDialog, so in an edit mode it returns to query mode instead
  // of rejecting the dialog.
  if (e->key() == Qt::Key_Escape) {
    BtIte7Click();
    return;
  }
  QDialog::keyPressEvent(e);
}

void TForIte::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // Later shows neither re-centre the form nor re-run FormActivate.
  if (ativado_) return;
  ativado_ = true;
  // Centred by the form itself: no window manager is relied upon.
  if (QScreen* tela = screen()) move(tela->availableGeometry().center() - rect().center());
  FormActivate();
  if (Modo == TModo::Consulta) DBGrid1->setFocus();
}

// posicao is 1-based into cfg_emp: Flag(6) is true when the sixth character is 'S'; with a cfg_emp
// of 10 characters, Flag(14) is false. With no company table open, every flag is false.
bool TForIte::Flag(int posicao) {
  if (!core::TabPadroes || !core::TabPadroes->TbEmp.Active()) return false;
  const std::string cfg = core::TabPadroes->TbEmp.FieldByName("cfg_emp")->AsString();
  return static_cast<int>(cfg.size()) >= posicao && cfg[posicao - 1] == 'S';
}

int TForIte::CasasValor() const { return core::CasasDecimaisValor; }
int TForIte::CasasQuantidade() const { return core::CasasDecimaisQuantidade; }

std::string TForIte::FormataValor(double v, bool milhar, int casas) const {
  // MontaFormatoDecimal builds the FormatFloat mask from the thousands switch and the number of
  // places.
  return rtl::FormatFloat(core::MontaFormatoDecimal(milhar, casas), v);
}

void TForIte::AplicaFlag14() {
  // Flag 14 shows or hides physical and reserved stock both on the record and in the footer.
  const bool mostra = Flag(14);
  for (QWidget* w : {static_cast<QWidget*>(Ed_EstAtual), static_cast<QWidget*>(Ed_EstReserv),
                     static_cast<QWidget*>(Lb_EstAtual), static_cast<QWidget*>(Lb_EstReserv),
                     static_cast<QWidget*>(Lb_SFisicoTab), static_cast<QWidget*>(Lb_SaldoFisico),
                     static_cast<QWidget*>(Lb_SReservadoTab), static_cast<QWidget*>(Lb_SaldoReservado)})
    w->setVisible(mostra);
}

void TForIte::AplicaFlag6() {
  const bool mostra = Flag(6);
  // Flag 6 shows the NCM field together with its label.
  Ed_NCM->setVisible(mostra);
  Lb_NCM->setVisible(mostra);
}

void TForIte::AplicaTitulos() {
  bde::TTable* tit = t_.TbTit;
  if (!tit || !tit->Active() || tit->IsEmpty()) return;
  for (int i = 0; i < 5; ++i) {
    // Reads the fields p01_tit to p05_tit; an empty title keeps the caption "Preço n" on both the
    // footer and the record.
    const std::string titulo = tit->FieldByName("p0" + std::to_string(i + 1) + "_tit")->AsString();
    if (titulo.empty()) continue;
    Lb_TPreco[i]->setText(Q(titulo));
    Lb_Preco[i]->setText(Q(titulo));
  }
  const std::string vlc = tit->FieldByName("vlc_tit")->AsString();
  // Once a vlc_tit caption has made the panel visible, nothing in this method hides it again.
  if (!vlc.empty()) {
    Pn_Vlc->show();
    Lb_Vlc->setText(Q(vlc));
  }
}

// ---- activation -------------------------------------------------------------

void TForIte::FormActivate() {
  // Each activation allows one close again.
  FechamentoPermitido = true;
  if (core::TabPadroes && core::TabPadroes->TbOpr.Active() && core::ReposicionaOperador()) {
    const std::string icone = core::IconeOperador("ForIte");
    if (!icone.empty()) setWindowIcon(QIcon(Q(icone)));
  }
  // Outside query mode the record stays as it is; in query mode the grid's current row becomes the
  // shown product.
  if (Modo != TModo::Consulta) {
    BtIte5->setEnabled(true);
    BtIte5->setChecked(false);
  } else {
    BtIte5->setEnabled(false);
    MostraPagina(Tabela);
    if (t_.TbIte && t_.TbIte->Active() && !t_.TbIte->IsEmpty())
      CodigoInterno = t_.TbIte->FieldByName("cdi_ite")->AsString();
    MostraProduto();
  }
  // The index menu is built only once, from the product table's index definitions, each entry
  // captioned with its field list's dictionary description.
  if (itensMenu_.empty() && t_.TbIte && t_.TbIte->Active()) {
    t_.TbIte->IndexDefs.Update();
    for (int i = 0; i < t_.TbIte->IndexDefs.Count(); ++i) {
      const std::string campos = rtl::UpperCase(t_.TbIte->IndexDefs[i].Fields);
      const std::string legenda = core::DescricaoCampo("TBITE", campos);
      QAction* a = Idx_Menu->addAction(Q(legenda));
      // The caption, not the index, is passed on, and OrdenaPorMenu turns it back into fields.
      connect(a, &QAction::triggered, this, [this, a] { OrdenaPorMenu(a->text().toStdString()); });
      itensMenu_.push_back(a);
    }
  }
  AplicaTitulos();
  // The company row is repositioned before AplicaFlag6 reads cfg_emp from TbEmp.
  if (core::TabPadroes && !core::TabPadroes->TbEmp.DatabaseName.empty()) core::ReposicionaEmpresa();
  AplicaFlag6();
}

// ---- pages --------------------------------------------------------------------

QWidget* TForIte::PaginaAtiva() const { return Paginas->currentWidget(); }

void TForIte::MostraPagina(QWidget* pagina) {
  // Panel_Codigos and Cb_Kit are single widgets shared by the pages; each call moves them into the
  // shown page's layout, and the browse page uses Ficha's, which returns them there.
  Paginas->setCurrentWidget(pagina);
  Pagina->setCurrentIndex(Paginas->indexOf(pagina));
  QWidget* destino = pagina == Tabela ? Ficha : pagina;
  auto* l = static_cast<QVBoxLayout*>(destino->layout());
  if (Panel_Codigos->parentWidget() != destino) l->insertWidget(0, Panel_Codigos);
  // The long description page receives the codes panel but not the kit box.
  if (pagina != DescricaoLonga && Cb_Kit->parentWidget() != destino) l->addWidget(Cb_Kit);
  // Codes can be typed only while the record page itself is shown.
  Panel_Codigos->setEnabled(destino == Ficha && pagina == Ficha);
  Panel_Codigos->show();
  Cb_Kit->show();
  repaint();
}

void TForIte::DescricaoLongaComPaineis() {
  MostraPagina(DescricaoLonga);
  // The composition panel goes under the codes panel, and the kit box is parked on the composition
  // page so it does not appear here.
  static_cast<QVBoxLayout*>(DescricaoLonga->layout())->insertWidget(1, Panel4);
  Panel4->show();
  static_cast<QVBoxLayout*>(Composicao->layout())->addWidget(Cb_Kit);
  Panel_Codigos->setEnabled(false);
  Ed_CompIte->setText(Ed_Nome->text());
  Ed_CompApl->setText(Ed_Aplic->text());
  Foco(MDescrLonga);
}

bool TForIte::PaginaChanging() {
  // In query mode the page can always change; in edit modes the field being left and then the page
  // being left are checked first.
  if (Modo == TModo::Consulta) return true;
  // The field being left runs its exit rule; one that keeps the focus keeps
  // the page too.
  QWidget* atual = QApplication::focusWidget();
  // isAncestorOf keeps a focus outside this form from being checked.
  if (atual && isAncestorOf(atual) && !SaiDoCampo(atual)) return false;
  QWidget* p = PaginaAtiva();
  if (p == Ficha) return ValidaFicha();
  if (p == Composicao) return ValidaComposicao();
  return true;
}

void TForIte::AtivaPagina(QWidget* pagina) {
  // A refused change leaves the tab bar and the stack on the old page.
  if (pagina == PaginaAtiva()) return;
  if (!PaginaChanging()) return;
  Paginas->setCurrentWidget(pagina);
  Pagina->setCurrentIndex(Paginas->indexOf(pagina));
  PaginaChange();
}

void TForIte::PaginaChange() {
  QWidget* p = PaginaAtiva();
  if (Modo != TModo::Consulta) {
    // In edit modes the browse page is never reached: it and a composition page without the kit
    // box checked both fall back to the record.
    if (p == Tabela || (p == Composicao && !Cb_Kit->isChecked())) p = Ficha;
    MostraPagina(p);
    Ed_CompIte->setText(Ed_Nome->text());
    Ed_CompApl->setText(Ed_Aplic->text());
    // Locate stays off in both edit modes; in query mode it works only on the browse page.
    BtIte6->setEnabled(false);
    if (p == Composicao) static_cast<QVBoxLayout*>(Composicao->layout())->insertWidget(1, Panel4);
    if (p == DescricaoLonga) DescricaoLongaComPaineis();
    return;
  }
  // The first call reads the product; the second runs after any fall-back so that the footer or
  // the record of the page actually shown is filled.
  MostraProduto();
  if (p == Composicao && !Cb_Kit->isChecked()) p = Tabela;
  MostraPagina(p);
  BtIte6->setEnabled(p == Tabela);
  if (p == Composicao) static_cast<QVBoxLayout*>(Composicao->layout())->insertWidget(1, Panel4);
  if (p == DescricaoLonga) {
    static_cast<QVBoxLayout*>(Ficha->layout())->addWidget(Cb_Kit);
    static_cast<QVBoxLayout*>(DescricaoLonga->layout())->insertWidget(1, Panel4);
  }
  if (p != Ficha) Panel_Codigos->setEnabled(false);
  MostraProduto();
}

// ---- showing a product -----------------------------------------------------------

bool TForIte::LocalizaProdutoAtual() {
  bde::TTable* ite = t_.TbIte;
  if (!ite || !ite->Active()) return false;
  // No Locate is made when the cursor already stands on CodigoInterno; a product hidden by the
  // current filter is not found.
  if (!ite->IsEmpty() && ite->FieldByName("cdi_ite")->AsString() == CodigoInterno) return true;
  return ite->Locate("cdi_ite", bde::Variant(CodigoInterno));
}

void TForIte::MostraProduto() {
  bde::TTable* ite = t_.TbIte;
  if (!ite || !ite->Active()) return;
  // With an empty filtered table the product can still be found with the filter off, so only an
  // empty unfiltered table clears the fields.
  if (ite->IsEmpty() && !ite->Filtered()) {
    LimpaCampos(true);
    return;
  }
  // With no chosen product, the cursor's row becomes the shown one.
  if (CodigoInterno.empty() && !ite->IsEmpty()) CodigoInterno = ite->FieldByName("cdi_ite")->AsString();
  // The row is sought only when the cursor stands elsewhere: browsing row by
  // row switches neither filter nor order (each switch re-reads the table).
  if (ite->IsEmpty() || ite->FieldByName("cdi_ite")->AsString() != CodigoInterno) {
    const bool filtrado = ite->Filtered();
    // Controls are disabled so that the grid does not repaint while the filter is switched off and
    // on.
    ite->DisableControls();
    ite->SetFiltered(false);
    const bool achou = ite->Locate("cdi_ite", bde::Variant(CodigoInterno));
    if (!achou) {
      vcl::ShowMessage("Não foi possível localizar o produto desejado!");
      ite->SetFiltered(filtrado);
      ite->EnableControls();
      return;
    }
    ite->SetFiltered(filtrado);
    // Turning the filter back on can move the cursor off the row, so it is sought again; when the
    // filter hides the product, the cursor stays where the filter left it.
    if (!ite->IsEmpty() && ite->FieldByName("cdi_ite")->AsString() != CodigoInterno)
      ite->Locate("cdi_ite", bde::Variant(CodigoInterno));
    ite->EnableControls();
  }
  // Read from the product's own row whatever the filter shows.
  bde::TTable& p = v_->consulta;
  if (!p.Active() || !p.Locate("cdi_ite", bde::Variant(CodigoInterno))) return;
  // The code's slices feed the fields: for a code starting "012.0345", Ed_Grupo shows "012",
  // Ed_Sub "0345", and the group and subgroup names are sought under "012.0000" and "012.0345".
  Ed_Grupo->setText(Q(rtl::Copy(CodigoInterno, 1, 3)));
  auto nomeGrupo = [&](const std::string& codigo) -> std::string {
    if (!t_.TbGru || !t_.TbGru->Active()) return "";
    // The group table's order is set on each look-up, since other code may leave it on another
    // index.
    t_.TbGru->SetIndexFieldNames("cod_gru");
    if (!t_.TbGru->FindKey({bde::Variant(codigo)})) return "";
    return t_.TbGru->FieldByName("nom_gru")->AsString();
  };
  const std::string g = nomeGrupo(rtl::Copy(CodigoInterno, 1, 3) + ".0000");
  Lb_Grupo->setText(Q(g.empty() ? "Não encontrado." : g));
  Ed_Sub->setText(Q(rtl::Copy(CodigoInterno, 5, 4)));
  const std::string s = nomeGrupo(rtl::Copy(CodigoInterno, 1, 8));
  Lb_Sub->setText(Q(s.empty() ? "Não encontrado." : s));
  Ed_Codigo->setText(Q(p.FieldByName("cdr_ite")->AsString()));
  Ed_Barra->setText(Q(p.FieldByName("cdb_ite")->AsString()));
  Ed_NCM->setText(Q(p.FieldByName("ncm_ite")->AsString()));
  Ed_Vlc->setText(Q(rtl::FormatFloat("#0.000", p.FieldByName("vlc_ite")->AsFloat())));
  Ed_UVC->setText(Q(FormataValor(p.FieldByName("uvc_ite")->AsFloat(), true, CasasValor())));
  // The shown texts are recorded in v_->exibido to be compared with what is typed later.
  for (QLineEdit* e : {Ed_Codigo, Ed_Barra, Ed_NCM, Ed_Vlc, Ed_UVC}) v_->exibido[e] = e->text().toStdString();
  // TbSit is ordered by product so that the FindKey in MostraFicha and MostraRodape searches by
  // CodigoInterno.
  if (t_.TbSit && t_.TbSit->Active()) t_.TbSit->SetIndexFieldNames("ite_sit");
  if (PaginaAtiva() == Ficha) MostraFicha();
  if (PaginaAtiva() == Tabela) MostraRodape();
  // tip_ite 2 marks a kit; a non-numeric type counts as 0, not a kit. eraKit keeps the state as
  // read.
  v_->eraKit = rtl::StrToIntDef(p.FieldByName("tip_ite")->AsString(), 0) == 2;
  Cb_Kit->setChecked(v_->eraKit);
  Ed_CompIte->setText(Q(p.FieldByName("nom_ite")->AsString()));
  Ed_CompApl->setText(Q(p.FieldByName("apl_ite")->AsString()));
  MDescrLonga->setPlainText(Q(p.FieldByName("dlo_ite")->AsString()));
  v_->longaExibida = MDescrLonga->toPlainText().toStdString();
  CarregaComposicao();
}

void TForIte::MostraFicha() {
  bde::TTable& p = v_->consulta;
  Ed_Nome->setText(Q(p.FieldByName("nom_ite")->AsString()));
  Ed_Aplic->setText(Q(p.FieldByName("apl_ite")->AsString()));
  Ed_Marca->setText(Q(p.FieldByName("mar_ite")->AsString()));
  Ed_Modelo->setText(Q(p.FieldByName("mod_ite")->AsString()));
  Ed_Cor->setText(Q(p.FieldByName("cor_ite")->AsString()));
  Ed_Unidade->setText(Q(p.FieldByName("uni_ite")->AsString()));
  // A tax model code of 0 or one not found shows an empty name.
  auto nomeModelo = [&](int codigo) -> std::string {
    if (!t_.TbMte || !t_.TbMte->Active()) return "";
    if (!t_.TbMte->Locate("cod_mte", bde::Variant(int64_t{codigo}))) return "";
    return t_.TbMte->FieldByName("nom_mte")->AsString();
  };
  CodigoModeloNF = static_cast<int>(p.FieldByName("mte_ite")->AsInteger());
  Ed_Mte->setText(Q(nomeModelo(CodigoModeloNF)));
  CodigoModeloCupom = static_cast<int>(p.FieldByName("mtc_ite")->AsInteger());
  Ed_Mtc->setText(Q(nomeModelo(CodigoModeloCupom)));
  Ed_PesoLiq->setText(Q(rtl::FormatFloat("#######0.000", p.FieldByName("liq_ite")->AsFloat())));
  Ed_PesoBru->setText(Q(rtl::FormatFloat("#######0.000", p.FieldByName("bru_ite")->AsFloat())));
  CodigoClassificacao = static_cast<int>(p.FieldByName("cla_ite")->AsInteger());
  std::string clas = std::to_string(CodigoClassificacao);
  // When the classification is not found, its numeric code is shown instead of num_cla.
  if (t_.TbCla && t_.TbCla->Active() && t_.TbCla->Locate("cod_cla", bde::Variant(int64_t{CodigoClassificacao})))
    clas = t_.TbCla->FieldByName("num_cla")->AsString();
  Ed_Clas->setText(Q(clas));
  Ed_Horiz->setText(Q(p.FieldByName("cho_ite")->AsString()));
  Ed_Vert->setText(Q(p.FieldByName("cve_ite")->AsString()));
  Ed_Custo->setText(Q(FormataValor(p.FieldByName("cus_ite")->AsFloat(), true, CasasValor())));
  Ed_Lote->setText(Q(p.FieldByName("lot_ite")->AsString()));
  if (!p.FieldByName("vde_ite")->IsNull()) {
    // The mask is set only for a stored date; a product with none gets no mask, so the field shows
    // empty rather than the mask's placeholders.
    Ed_Validade->SetEditMask("!99/99/9999;1;_");
    Ed_Validade->SetText(rtl::FormatDateTime("dd/mm/yyyy", p.FieldByName("vde_ite")->AsDateTime()));
  } else {
    Ed_Validade->SetEditMask("");
    Ed_Validade->SetText("");
  }
  bde::TTable* sit = t_.TbSit;
  if (sit && sit->Active() && sit->FindKey({bde::Variant(CodigoInterno)})) {
    auto f = [&](const char* campo) { return sit->FieldByName(campo)->AsFloat(); };
    const int q = CasasQuantidade();
    Ed_EstAtual->setText(Q(FormataValor(f("sfi_sit"), true, q)));
    Ed_EstReserv->setText(Q(FormataValor(f("sre_sit"), true, q)));
    Ed_EstPend->setText(Q(FormataValor(f("spe_sit"), true, q)));
    // The available stock is physical minus reserved: 10 physical and 3 reserved show 7.
    Ed_EstDisp->setText(Q(FormataValor(f("sfi_sit") - f("sre_sit"), true, q)));
    Ed_EstMin->setText(Q(FormataValor(f("min_sit"), true, q)));
    Ed_EstMax->setText(Q(FormataValor(f("max_sit"), true, q)));
    // Discount and commission always use 2 places; stock uses the quantity places and prices the
    // value places.
    Ed_Desc->setText(Q(FormataValor(f("des_sit"), true, 2)));
    Ed_Com->setText(Q(FormataValor(f("com_sit"), true, 2)));
    for (int i = 0; i < 5; ++i)
      Ed_Preco[i]->setText(Q(FormataValor(f(("vl" + std::to_string(i + 1) + "_sit").c_str()), true, CasasValor())));
  } else {
    // A product with no TbSit row leaves all its stock and price fields empty.
    for (QLineEdit* e : {Ed_EstAtual, Ed_EstReserv, Ed_EstPend, Ed_EstDisp, Ed_EstMin, Ed_EstMax, Ed_Desc, Ed_Com,
                         Ed_Preco[0], Ed_Preco[1], Ed_Preco[2], Ed_Preco[3], Ed_Preco[4]})
      e->clear();
  }
  QLineEdit* const mostrados[] = {Ed_PesoLiq, Ed_PesoBru,  Ed_Custo,    Ed_EstMin,   Ed_EstMax,   Ed_Desc,
                                  Ed_Com,     Ed_Preco[0], Ed_Preco[1], Ed_Preco[2], Ed_Preco[3], Ed_Preco[4],
                                  Ed_Nome,    Ed_Aplic,    Ed_Marca,    Ed_Modelo,   Ed_Cor,      Ed_Unidade,
                                  Ed_Horiz,   Ed_Vert,     Ed_Lote,     Ed_Validade};
  for (QLineEdit* e : mostrados) v_->exibido[e] = e->text().toStdString();
  CarregaFornecedores();
  // The stored CFOP values are prefixed with "X." to fill the mask's first position.
  Ed_Cfop->SetText("X." + p.FieldByName("nat_ite")->AsString());
  Ed_CfopNFCe->SetText("X." + p.FieldByName("naf_ite")->AsString());
  // The codes as shown are kept alongside the texts, for the same later comparison.
  v_->mteExibido = CodigoModeloNF;
  v_->mtcExibido = CodigoModeloCupom;
  v_->claExibida = CodigoClassificacao;
  v_->cfopExibido = ValorCfop(Ed_Cfop->Text());
  v_->cfopNFCeExibido = ValorCfop(Ed_CfopNFCe->Text());
}

void TForIte::MostraRodape() {
  bde::TTable& p = v_->consulta;
  std::string grupo;
  if (t_.TbGru && t_.TbGru->Active()) {
    t_.TbGru->SetIndexFieldNames("cod_gru");
    // The footer seeks the subgroup name by the code's first 8 characters and shows it blank, not
    // "Não encontrado.", when it is missing.
    if (t_.TbGru->FindKey({bde::Variant(rtl::Copy(CodigoInterno, 1, 8))}))
      grupo = t_.TbGru->FieldByName("nom_gru")->AsString();
  }
  L_Grupo->setText(Q(grupo));
  L_Aplic->setText(Q(p.FieldByName("apl_ite")->AsString()));
  L_Ho->setText(Q(p.FieldByName("cho_ite")->AsString()));
  L_Ve->setText(Q(p.FieldByName("cve_ite")->AsString()));
  bde::TTable* sit = t_.TbSit;
  if (sit && sit->Active() && sit->FindKey({bde::Variant(CodigoInterno)})) {
    auto f = [&](const char* campo) { return sit->FieldByName(campo)->AsFloat(); };
    for (int i = 0; i < 5; ++i)
      L_Preco[i]->setText(Q(FormataValor(f(("vl" + std::to_string(i + 1) + "_sit").c_str()), true, CasasValor())));
    const int q = CasasQuantidade();
    Lb_SaldoDisponivel->setText(Q(FormataValor(f("sfi_sit") - f("sre_sit"), true, q)));
    // Labels hidden by flag 14 are left unfilled.
    if (Lb_SaldoFisico->isVisibleTo(this)) Lb_SaldoFisico->setText(Q(FormataValor(f("sfi_sit"), true, q)));
    if (Lb_SaldoReservado->isVisibleTo(this)) Lb_SaldoReservado->setText(Q(FormataValor(f("sre_sit"), true, q)));
    Lb_SaldoPendente->setText(Q(FormataValor(f("spe_sit"), true, q)));
  } else {
    for (QLabel* l : {L_Preco[0], L_Preco[1], L_Preco[2], L_Preco[3], L_Preco[4], Lb_SaldoDisponivel, Lb_SaldoFisico,
                      Lb_SaldoReservado, Lb_SaldoPendente})
      l->clear();
  }
}

// ---- switching and clearing -------------------------------------------------------

void TForIte::AlternaEdicao() {
  const bool edita = Modo != TModo::Consulta;
  for (QWidget* w : ordem_) {
    // The CFOP fields are left out of the loop because flag 45 decides them below.
    if (w == Ed_Cfop || w == Ed_CfopNFCe) continue;
    w->setEnabled(edita);
  }
  // Group and subgroup make up the product's code, so they can be typed only when a product is
  // included.
  Ed_Grupo->setEnabled(Modo == TModo::Inclusao);
  Ed_Sub->setEnabled(Modo == TModo::Inclusao);
  MDescrLonga->setReadOnly(!edita);
  // Both grids stay enabled in every mode so they can be scrolled; whether they may be edited is
  // carried by the "editavel" property.
  GradeComp->setEnabled(true);
  GradeFor->setEnabled(true);
  GradeFor->setProperty("editavel", edita);
  GradeComp->setProperty("editavel", edita);
  if (core::TabPadroes && !core::TabPadroes->TbEmp.DatabaseName.empty()) core::ReposicionaEmpresa();
  // CFOP can be edited only in an edit mode and with flag 45 set.
  const bool cfop = edita && Flag(45);
  Ed_Cfop->setEnabled(cfop);
  Ed_CfopNFCe->setEnabled(cfop);
}

void TForIte::LimpaCampos(bool completo) {
  // A partial clear keeps group, subgroup, brand, model, colour, unit and tax model, so an
  // inclusion can start from them.
  if (completo) {
    for (QLineEdit* e : {Ed_Grupo, Ed_Sub, Ed_Marca, Ed_Modelo, Ed_Cor, Ed_Unidade, Ed_Mte}) e->clear();
    Lb_Grupo->clear();
    Lb_Sub->clear();
    CodigoModeloNF = 0;
  }
  for (QLineEdit* e : {Ed_Codigo,   Ed_Barra,    Ed_NCM,  Ed_Nome,     Ed_Aplic,     Ed_PesoLiq,  Ed_PesoBru,
                       Ed_Clas,     Ed_Horiz,    Ed_Vert, Ed_EstAtual, Ed_EstReserv, Ed_EstDisp,  Ed_EstPend,
                       Ed_EstMin,   Ed_EstMax,   Ed_Com,  Ed_Custo,    Ed_Preco[0],  Ed_Preco[1], Ed_Preco[2],
                       Ed_Preco[3], Ed_Preco[4], Ed_Lote, Ed_Vlc,      Ed_UVC,       Ed_CompIte,  Ed_CompApl})
    e->clear();
  CodigoClassificacao = 0;
  // The maximum discount starts at 100 rather than empty.
  Ed_Desc->setText("100");
  Ed_Validade->SetEditMask("");
  Ed_Validade->SetText("");
  Ed_Cfop->Clear();
  Ed_CfopNFCe->Clear();
  ReiniciaGrade(GradeFor);
  ReiniciaGrade(GradeComp);
  Fornecedores.clear();
  Componentes.clear();
  MDescrLonga->clear();
  Cb_Kit->setChecked(false);
}

// ---- ordering and locating -----------------------------------------------------------

void TForIte::MarcaTitulos() {
  bde::TTable* ite = t_.TbIte;
  if (!ite) return;
  // With neither index fields nor an index name, the order is taken as cdi_ite, which no grid
  // column shows, so no title is bold. The case-insensitive match also bolds none for a
  // multi-field list such as "a;b".
  std::string campos = ite->IndexFieldNames();
  if (campos.empty() && ite->IndexName().empty()) campos = "cdi_ite";
  for (int c = 0; c < DBGrid1->model()->columnCount(); ++c) {
    const std::string campo = DBGrid1->Columns()->columns()[c].FieldName;
    DBGrid1->Columns()->setTitleBold(c, rtl::SameText(campo, campos));
  }
}

void TForIte::DBGrid1TitleClick(int coluna) {
  bde::TTable* ite = t_.TbIte;
  if (!ite || !ite->Active()) return;
  // Only a column that core::ColunaIndexada accepts changes the order; the titles are marked again
  // in every case.
  if (core::ColunaIndexada(*DBGrid1, coluna, *ite))
    ite->SetIndexFieldNames(DBGrid1->Columns()->columns()[coluna].FieldName);
  MarcaTitulos();
}

void TForIte::OrdenaPorMenu(const std::string& legenda) {
  bde::TTable* ite = t_.TbIte;
  if (!ite || !ite->Active()) return;
  // The dictionary key is "Índice por " followed by the menu caption.
  std::string campos = core::NomeCampo("TBITE", "Índice por " + legenda);
  if (campos.empty()) {
    // A dictionary older than its index rows: the caption is still the
    // field's own, so the index is found by it.
    ite->IndexDefs.Update();
    for (int i = 0; i < ite->IndexDefs.Count() && campos.empty(); ++i)
      if (core::DescricaoCampo("TBITE", rtl::UpperCase(ite->IndexDefs[i].Fields)) == legenda)
        campos = rtl::UpperCase(ite->IndexDefs[i].Fields);
  }
  if (campos.empty()) return;
  // cdi_ite is selected with an empty field list, the table's default order.
  if (rtl::SameText(campos, "cdi_ite"))
    ite->SetIndexFieldNames("");
  else
    ite->SetIndexFieldNames(campos);
  MarcaTitulos();
}

void TForIte::BtIte6Click() {
  bde::TTable* ite = t_.TbIte;
  // Locate works only in query mode on an open table.
  if (Modo != TModo::Consulta || !ite || !ite->Active()) return;
  BtIte6->setChecked(true);
  // With no selected column the search runs on the first, the code.
  const int coluna = DBGrid1->SelectedIndex() < 0 ? 0 : DBGrid1->SelectedIndex();
  if (core::ColunaIndexada(*DBGrid1, coluna, *ite))
    ite->SetIndexFieldNames(DBGrid1->Columns()->columns()[coluna].FieldName);
  MarcaTitulos();
  bde::TField* campo = ite->FieldByName(DBGrid1->Columns()->columns()[coluna].FieldName);
  core::ChamaLocaliza(campo, ite, DBGrid1->Columns()->columns()[coluna].Title, DBGrid1);
  // The button stays pressed only while ChamaLocaliza runs; the row it finds then becomes the
  // shown product, and FormActivate shows it.
  BtIte6->setChecked(false);
  if (!ite->IsEmpty()) CodigoInterno = ite->FieldByName("cdi_ite")->AsString();
  FormActivate();
}

// ---- modes -----------------------------------------------------------------------------

void TForIte::BtIte1Click() {
  // Access level 1 on CAD_ITE is needed to include; when it is refused, the button goes back to
  // showing the current mode.
  if (!core::VerificaAcesso(1, "CAD_ITE")) {
    BtIte1->setChecked(Modo == TModo::Inclusao);
    FormActivate();
    return;
  }
  FormActivate();
  if (Modo == TModo::Inclusao) {
    BtIte1->setChecked(true);
    return;
  }
  BtIte1->setChecked(true);
  repaint();
  // Modo is set before AlternaEdicao, which enables the fields by it, and the fields are then
  // cleared in full on the record page.
  Modo = TModo::Inclusao;
  MostraPagina(Ficha);
  AlternaEdicao();
  LimpaCampos(true);
  BtIte2->setEnabled(false);
  BtIte6->setEnabled(false);
  BtIte5->setEnabled(true);
  Foco(Ed_Grupo);
}

void TForIte::BtIte2Click() {
  // A press in alteration mode only keeps the button down; in inclusion mode it is refused.
  BtIte2->setChecked(true);
  if (Modo == TModo::Alteracao) return;
  if (Modo == TModo::Inclusao) {
    BtIte2->setChecked(false);
    return;
  }
  // Access level 2 on CAD_ITE is needed to alter.
  const bool permitido = core::VerificaAcesso(2, "CAD_ITE");
  FormActivate();
  if (!permitido) {
    BtIte2->setChecked(false);
    return;
  }
  bde::TTable* ite = t_.TbIte;
  if (!ite || !ite->Active()) return;
  // The table is refreshed so that the product is signed as it now stands in the file.
  ite->Refresh();
  if (ite->IsEmpty()) {
    vcl::ShowMessage("Não há produtos para alterar!");
    BtIte2->setChecked(false);
    return;
  }
  CodigoInterno = ite->FieldByName("cdi_ite")->AsString();
  if (!AssinaParaAlterar()) {
    BtIte2->setChecked(false);
    return;
  }
  Modo = TModo::Alteracao;
  repaint();
  MostraPagina(Ficha);
  // The product is shown after signing, so the fields reflect the row as re-read while signing.
  MostraProduto();
  AlternaEdicao();
  BtIte1->setEnabled(false);
  BtIte6->setEnabled(false);
  BtIte5->setEnabled(true);
  Foco(Ed_Codigo);
}

bool TForIte::AssinaParaAlterar() {
  // The row is signed with the own code while it is altered, so another
  // station is told who holds it; "Sim" takes over a signature left behind.
  bde::TTable* ite = t_.TbIte;
  // VerificaAssinatura's answer 2 gives up, answer 1 re-reads the row and replaces the old
  // signature with the own, and any other answer signs directly. A signing result other than
  // Assinado or Falhou repeats the whole check from finding the row.
  for (;;) {
    if (!LocalizaProdutoAtual()) {
      vcl::ShowMessage("Não foi possível localizar o produto desejado!");
      return false;
    }
    const int resposta = core::VerificaAssinatura(*ite, 0);
    if (resposta == 2) return false;
    if (resposta == 1) {
      ite->Refresh();
      LocalizaProdutoAtual();
      MostraProduto();
    }
    const core::TAssinatura a =
        resposta == 1 ? (core::LimpaAssinatura(*ite) ? core::AssinaRegistro(*ite) : core::TAssinatura::Falhou)
                      : core::AssinaRegistro(*ite);
    if (a == core::TAssinatura::Assinado) return true;
    if (a == core::TAssinatura::Falhou) {
      vcl::ShowMessage("Não foi possível iniciar a alteração do produto!");
      return false;
    }
  }
}

void TForIte::LimpaAssinaturaPropria() {
  // Works on the second cursor, refreshed first, so the grid's row and filter are untouched; the
  // signature is cleared only when VerificaAssinatura with 3 answers 0.
  bde::TTable& p = v_->consulta;
  if (!p.Active() || CodigoInterno.empty()) return;
  p.Refresh();
  if (!p.Locate("cdi_ite", bde::Variant(CodigoInterno))) return;
  if (core::VerificaAssinatura(p, 3) == 0) core::LimpaAssinatura(p);
}

void TForIte::BtIte7Click() {
  // emSair_ keeps a second call from running while this one has not finished.
  if (emSair_) return;
  if (Modo == TModo::Consulta) {
    // In query mode Sair closes the form; in an edit mode it only returns to query mode and drops
    // what was typed.
    FechamentoPermitido = true;
    close();
    return;
  }
  emSair_ = true;
  // The old mode is kept because Modo changes only after the signature is cleared.
  const TModo modo = Modo;
  MostraPagina(Tabela);
  DBGrid1->setFocus();
  // The shared codes panel and kit box are put back on the record page, wherever the last page
  // left them.
  static_cast<QVBoxLayout*>(Ficha->layout())->insertWidget(0, Panel_Codigos);
  static_cast<QVBoxLayout*>(Ficha->layout())->addWidget(Cb_Kit);
  Panel_Codigos->setEnabled(true);
  for (QPushButton* b : {BtIte1, BtIte2}) {
    b->setEnabled(true);
    b->setChecked(false);
  }
  BtIte5->setEnabled(false);
  BtIte7->setChecked(false);
  BtIte6->setEnabled(true);
  bde::TTable* ite = t_.TbIte;
  if (ite && ite->Active()) {
    // A pending edit is cancelled and the table refreshed, so the grid shows the stored row.
    if (ite->State() != bde::TDataSetState::dsBrowse) ite->Cancel();
    ite->Refresh();
    if (modo == TModo::Alteracao) {
      // In alteration mode the cursor is brought back to the altered product before its signature
      // is cleared.
      if (!ite->IsEmpty() && ite->FieldByName("cdi_ite")->AsString() != CodigoInterno) LocalizaProdutoAtual();
      LimpaAssinaturaPropria();
    }
  }
  // Modo is set before AlternaEdicao, so every field is disabled; the grid's current row then
  // becomes the shown product.
  Modo = TModo::Consulta;
  AlternaEdicao();
  if (ite && ite->Active() && !ite->IsEmpty()) CodigoInterno = ite->FieldByName("cdi_ite")->AsString();
  MostraProduto();
  emSair_ = false;
}

void TForIte::BtIte5Click() {
  if (Modo == TModo::Consulta) return;
  // The mode buttons are set to show the mode before GravaProduto runs.
  BtIte5->setChecked(false);
  BtIte1->setChecked(Modo == TModo::Inclusao);
  BtIte2->setChecked(Modo == TModo::Alteracao);
  GravaProduto();
}

void TForIte::Foco(QWidget* w) {
  if (!w) return;
  w->setFocus();
  // ultimoCampo_ keeps the last field focused through this method.
  ultimoCampo_ = w;
}

}  // namespace produtos
