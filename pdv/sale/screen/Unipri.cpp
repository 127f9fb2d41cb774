/*
 * Builds the sale screen's widgets and drives its life through creation, activation and closing.
 * The expected order is constructor, FormCreate, showing, InstalaGanchoTeclado, then FormActivate.
 * FormCreate sets up the shared session object core::WinPdv and reads VOZ.INI. FormActivate
 * initialises the session, restores any interrupted sale and resets the fields. Keys reach the
 * screen through an application-wide filter: ProcessaMensagem screens them, and TrataTeclaFuncao
 * maps them to operations that PermiteOperacao gates. A helper object keeps the item list's fixed
 * columns as wide as their widest text, measuring only new lines when it can.
 */
#include "pdv/sale/screen/Unipri.h"
#include "pdv/sale/screen/fiscal.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSet>
#include <QStatusBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <map>

#include "pdv/core/dados_util.h"
#include "pdv/core/inicio.h"
#include "pdv/core/parametros.h"
#include "pdv/core/programa.h"
#include "pdv/core/sessao.h"
#include "pdv/core/tabempresa.h"
#include "pdv/core/tabpadroes.h"
#include "pdv/core/tela_venda.h"
#include "pdv/core/winpdv.h"
#include "pdv/sale/screen/campo_venda.h"
#include "pdv/sale/screen/formato.h"
#include "pdv/sale/screen/lista_itens.h"
#include "pdv/sale/screen/operacoes.h"
#include "pdv/sale/screen/paineis_campos.h"
#include "platform/bde/query.h"
#include "platform/ini/inifile.h"
#include "platform/rtl/files.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/strings.h"
#include "platform/vcl/application.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/key_filter.h"

namespace venda {

namespace {

// Every field is a CampoVenda named for lookup by objectName; `maximo` 0 leaves the default length
// limit.
QLineEdit* Edit(QWidget* pai, const char* nome, int maximo = 0) {
  auto* e = new CampoVenda(pai);
  e->setObjectName(nome);
  if (maximo) e->setMaxLength(maximo);
  return e;
}

QLabel* Rotulo(QWidget* pai, const QString& texto) { return new QLabel(texto, pai); }

// The list's columns as wide as their widest text (and title), the one that
// stretches aside. Kept here, a new line measured alone: the header's own
// fitting measures every line again at each layout, a cost that grows with
// the sale at each item.
class ColunasAoConteudo : public QObject {
 public:
  // The helper is parented to the list, so it is deleted with it. It sets every section to Fixed;
  // sections given another mode later are skipped by Ajusta. Top-level inserts are measured alone
  // and can only widen a column; any other model change remeasures all rows from the title's
  // width.
  explicit ColunasAoConteudo(QTreeWidget* lista) : QObject(lista), lista_(lista), titulos_(lista->header()) {
    QHeaderView* h = lista->header();
    h->setSectionResizeMode(QHeaderView::Fixed);
    QAbstractItemModel* m = lista->model();
    // Child rows (valid parent) are not measured.
    connect(m, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex& pai, int primeira, int ultima) {
      if (!pai.isValid()) Ajusta(primeira, ultima, true);
    });
    // With no rows this is Ajusta(0, -1, false): the row loop is empty and each column shrinks
    // back to its title's hint.
    auto tudo = [this] { Ajusta(0, lista_->model()->rowCount() - 1, false); };
    connect(m, &QAbstractItemModel::rowsRemoved, this, tudo);
    connect(m, &QAbstractItemModel::modelReset, this, tudo);
    connect(m, &QAbstractItemModel::dataChanged, this, tudo);
    connect(m, &QAbstractItemModel::layoutChanged, this, tudo);
    connect(m, &QAbstractItemModel::columnsInserted, this, tudo);
    connect(m, &QAbstractItemModel::columnsRemoved, this, tudo);
    connect(m, &QAbstractItemModel::headerDataChanged, this, tudo);
    lista->installEventFilter(this);
  }

  // Font, style, polish and show change text widths, so everything is remeasured; returning false
  // lets the list still handle the event.
  bool eventFilter(QObject*, QEvent* ev) override {
    const QEvent::Type t = ev->type();
    if (t == QEvent::FontChange || t == QEvent::StyleChange || t == QEvent::Polish || t == QEvent::Show)
      Ajusta(0, lista_->model()->rowCount() - 1, false);
    return false;
  }

 private:
  // Lines `primeira` to `ultima` measured; `cresce`: the others were
  // measured before, otherwise the column starts from its title.
  void Ajusta(int primeira, int ultima, bool cresce) {
    // The list empties its model as it goes: its header may be gone.
    if (!titulos_) return;
    QHeaderView* h = titulos_;
    QAbstractItemModel* m = lista_->model();
    for (int c = 0; c < h->count(); ++c) {
      // The stretched product column is sized by the header, not here.
      if (h->sectionResizeMode(c) != QHeaderView::Fixed) continue;
      // The first use creates an entry with largura -1, so the cache is cleared on that call
      // whatever the column's width.
      Medidos& md = medidos_[c];
      // The cache is valid only while the column keeps the width recorded last time; a full
      // remeasure or an outside resize empties it.
      if (!cresce || md.largura != h->sectionSize(c)) md.textos.clear();
      // Growing starts from the current width, so a new line can widen but never narrow the
      // column; a full pass starts from the title.
      int w = cresce ? h->sectionSize(c) : h->sectionSizeHint(c);
      for (int r = primeira; r <= ultima; ++r) {
        const QModelIndex i = m->index(r, c);
        // A text measured before in the column fits it already.
        if (md.textos.contains(i.data().toString())) continue;
        // Example: Quantidade is 60 wide and a new line's text needs 72, so w becomes 72; a later
        // line with the same text is skipped.
        w = std::max(w, lista_->sizeHintForIndex(i).width());
        md.textos.insert(i.data().toString());
      }
      // The header's minimum and maximum section sizes still bound the result.
      w = std::clamp(w, h->minimumSectionSize(), h->maximumSectionSize());
      if (w != h->sectionSize(c)) h->resizeSection(c, w);
      // The width actually applied is recorded, since the clamp or resize may differ from w; the
      // next call compares against it.
      md.largura = h->sectionSize(c);
    }
  }
  QTreeWidget* lista_;
  // Becomes null when the header is destroyed, which Ajusta checks first.
  QPointer<QHeaderView> titulos_;
  // Per column, the texts its width covers (the column no narrower since).
  struct Medidos {
    QSet<QString> textos;
    int largura = -1;
  };
  // Keyed by column index.
  std::map<int, Medidos> medidos_;
};

}  // namespace

// Builds every control and layout, wires the key filters and signals, and gives the fiscal coupon
// its callbacks. Activation sets the field values later.
TForPri::TForPri(QWidget* parent) : QWidget(parent) {
  setObjectName("ForPri");
  setWindowTitle("VOZ");
  // The sale screen is left only through Esc; the window's close box does nothing.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint);

  auto* grade = new QGridLayout;
  LMDSimpleLabel12 = Rotulo(this, "Vendedor");
  Ed_Vend = Edit(this, "Ed_Vend");
  grade->addWidget(LMDSimpleLabel12, 0, 0);
  grade->addWidget(Ed_Vend, 1, 0);
  grade->addWidget(Rotulo(this, "Condição"), 0, 1);
  Ed_Cond = Edit(this, "Ed_Cond");
  grade->addWidget(Ed_Cond, 1, 1);
  slCliente = Rotulo(this, "Cliente ");
  Ed_Cli = Edit(this, "Ed_Cli");
  grade->addWidget(slCliente, 0, 2);
  grade->addWidget(Ed_Cli, 1, 2);

  // The item list.
  LMDListBox1 = new ListaItens(this);
  LMDListBox1->setObjectName("LMDListBox1");
  LMDListBox1->setRootIsDecorated(false);
  // Every line is one line of text: the list need not measure each one.
  LMDListBox1->setUniformRowHeights(true);
  LMDListBox1->setHeaderLabels({"Nro", "Produto", "Unitário", "Desconto", "Quantidade", "Total"});
  // The numbers take what they show; the product's name the rest.
  LMDListBox1->header()->setStretchLastSection(false);
  // Created before column 1 is set to Stretch: the helper sets every section Fixed, so created
  // later it would undo the stretch.
  new ColunasAoConteudo(LMDListBox1);
  LMDListBox1->header()->setSectionResizeMode(1, QHeaderView::Stretch);

  auto* item = new QGridLayout;
  LbCodigo = Rotulo(this, "Código");
  LbUnit = Rotulo(this, "Unitário");
  LbQuant = Rotulo(this, "Quantidade");
  LbDesconto = Rotulo(this, "Desconto");
  LbTot = Rotulo(this, "Total do item");
  // A product code is at most 13 characters.
  Ed_Codigo = Edit(this, "Ed_Codigo", 13);
  Ed_Unit = Edit(this, "Ed_Unit");
  Ed_Quant = Edit(this, "Ed_Quant");
  Ed_Desconto = Edit(this, "Ed_Desconto");
  Ed_Tot = Edit(this, "Ed_Tot");
  // The item total is computed, never typed.
  Ed_Tot->setEnabled(false);
  int c = 0;
  // Labels go on row 0 and fields on row 1, in the same order as the tab sequence.
  for (auto [r, e] : {std::pair<QLabel*, QLineEdit*>{LbCodigo, Ed_Codigo},
                      {LbUnit, Ed_Unit},
                      {LbDesconto, Ed_Desconto},
                      {LbQuant, Ed_Quant},
                      {LbTot, Ed_Tot}}) {
    item->addWidget(r, 0, c);
    item->addWidget(e, 1, c++);
  }
  auto* totais = new QGridLayout;
  Ed_Total = Edit(this, "Ed_Total");
  Ed_Recebido = Edit(this, "Ed_Recebido");
  Ed_Troco = Edit(this, "Ed_Troco");
  // Total and change are computed; click-only focus keeps Tab from stopping on them.
  Ed_Total->setReadOnly(true);
  Ed_Troco->setReadOnly(true);
  Ed_Total->setFocusPolicy(Qt::ClickFocus);
  Ed_Troco->setFocusPolicy(Qt::ClickFocus);
  totais->addWidget(Rotulo(this, "Total"), 0, 0);
  totais->addWidget(Ed_Total, 1, 0);
  totais->addWidget(Rotulo(this, "Recebido"), 0, 1);
  totais->addWidget(Ed_Recebido, 1, 1);
  totais->addWidget(Rotulo(this, "Troco"), 0, 2);
  totais->addWidget(Ed_Troco, 1, 2);

  // The promotion line and Ed_PainelInferior share one place; PromocaoVisivel shows one and hides
  // the other.
  PainelInferior = Rotulo(this,
                          "VOZ - Aqui voce encontra tudo o que precisa - Venha comprar conosco - "
                          "Obrigado e volte sempre. - Feliz Natal!");
  Ed_PainelInferior = Edit(this, "Ed_PainelInferior");
  Ed_PainelInferior->setReadOnly(true);
  Ed_PainelInferior->setFocusPolicy(Qt::NoFocus);
  Ed_PainelInferior->hide();
  LMDSimpleLabel11 = Rotulo(this, "Operador : ");
  LbModo = Rotulo(this, "");
  LbEstado = Rotulo(this, "");
  LbEstado->setObjectName("LbEstado");
  Barra = new QStatusBar(this);

  auto* raiz = new QVBoxLayout(this);
  raiz->addLayout(grade);
  listaLinha_ = new QHBoxLayout;
  listaLinha_->addWidget(LMDListBox1, 1);
  raiz->addLayout(listaLinha_, 1);
  itemGrade_ = item;
  raiz->addLayout(item);
  raiz->addLayout(totais);
  raiz->addWidget(PainelInferior);
  raiz->addWidget(Ed_PainelInferior);
  auto* rodape = new QHBoxLayout;
  rodape->addWidget(LMDSimpleLabel11);
  rodape->addStretch();
  rodape->addWidget(LbEstado);
  rodape->addSpacing(24);
  rodape->addWidget(LbModo);
  raiz->addLayout(rodape);
  raiz->addWidget(Barra);
  // The core services apply VOZ.INI's appearance and the mode's layout here,
  // and show status and NFC-e progress texts.
  core::RegistraTelaVenda(
      {this, LMDListBox1, PainelInferior, Ed_PainelInferior, Barra, LbModo, raiz, [this] { AjustaTelaModo(); }});

  setTabOrder(Ed_Vend, Ed_Cond);
  setTabOrder(Ed_Cond, Ed_Cli);
  setTabOrder(Ed_Cli, Ed_Codigo);
  setTabOrder(Ed_Codigo, Ed_Unit);
  // Discount before quantity: Enter in the quantity adds the item.
  setTabOrder(Ed_Unit, Ed_Desconto);
  setTabOrder(Ed_Desconto, Ed_Quant);
  setTabOrder(Ed_Quant, Ed_Recebido);
  // The header and item fields' keys pass through eventFilter, which feeds them to the key rows.
  for (QLineEdit* e : {Ed_Vend, Ed_Cond, Ed_Cli, Ed_Codigo, Ed_Unit, Ed_Quant, Ed_Desconto})
    e->installEventFilter(this);
  // The fields' frames are drawn once for each look they take.
  auto* paineis = new PaineisCampos(this);
  for (QLineEdit* e : {Ed_Vend, Ed_Cond, Ed_Cli, Ed_Codigo, Ed_Unit, Ed_Quant, Ed_Desconto, Ed_Tot, Ed_Total,
                       Ed_Recebido, Ed_Troco, Ed_PainelInferior})
    paineis->Guarda(e);
  // The list and the amount received are also filtered.
  LMDListBox1->installEventFilter(this);
  Ed_Recebido->installEventFilter(this);
  LigaTeclas();
  // The change is recomputed on every edit of the amount received.
  connect(Ed_Recebido, &QLineEdit::textChanged, this, [this] { Ed_RecebidoChange(); });
  // A line chosen with the arrows or the mouse is shown in the item fields.
  connect(LMDListBox1, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* atual) {
    // Ignored until the list has been prepared, and when the current line becomes null, as when
    // the list is cleared.
    if (!listaPreparada_ || !atual) return;
    LMDListBox1Click();
    PosicionaLinhaTemporaria();
  });
  // Value fields start disabled; activation enables them by CamposValorAtivos.
  for (QLineEdit* e : {Ed_Unit, Ed_Quant, Ed_Desconto}) e->setEnabled(false);
  Ed_Codigo->setValidator(nullptr);
  // Codes are upper-cased as typed; setText does not emit textEdited, so this does not recurse.
  connect(Ed_Codigo, &QLineEdit::textEdited, this, [this](const QString& t) {
    if (t != t.toUpper()) Ed_Codigo->setText(t.toUpper());
  });
  // The coupon's "C" headers go to this terminal's tables; a refused opening
  // is answered by the fiscal day.
  cupom_.GravaCancelado = [this](int cupom, double total) { return RegistraCupomCancelado(cupom, total); };
  // The reduction uses the session's date, W().DataPdv.
  cupom_.AposRecusa = [this] { diaFiscal_.ReducaoAposRecusa(W().DataPdv); };
}

// Deletes the session object only if FormCreate made it, and nulls it so later checks of
// core::WinPdv see none.
TForPri::~TForPri() {
  if (criouWinPdv_) {
    delete core::WinPdv;
    core::WinPdv = nullptr;
  }
}

// Requires core::WinPdv set; it is not checked here.
core::TWinPdv& TForPri::W() const { return *core::WinPdv; }

// Joins the base folder, with its separator ensured, and the library's file name.
std::string TForPri::ArquivoNuptora() { return rtl::IncluiBarra(core::CaminhoBase) + "libnuptora.so"; }

bool TForPri::FormCreate() {
  // The gift list is on when the back office's gift-list library is there;
  // it is never loaded.
  ListaPresentes = !core::CaminhoBase.empty() && rtl::FileExists(ArquivoNuptora());
  // Without the program INI, TravamentoAtivo keeps its current value. With it, only exactly
  // "ATIVO" turns locking on; a missing key reads "INATIVO".
  const std::string iniProg = core::ArquivoIniPrograma();
  if (rtl::FileExists(iniProg)) {
    ini::TIniFile ini(iniProg);
    core::TravamentoAtivo = ini.ReadString("CONFIG", "TRAVAMENTO", "INATIVO") == "ATIVO";
  }
  // An existing session object is reused and left for its owner to delete.
  if (!core::WinPdv) {
    core::WinPdv = new core::TWinPdv;
    criouWinPdv_ = true;
  }
  // The gift-list controls are created before VOZ.INI is read.
  if (ListaPresentes) CriaControlesNoivos();
  // With no VOZ.INI, creation still succeeds and nothing is read.
  if (rtl::FileExists(core::ArquivoVozIni())) {
    if (!core::LePdvIni(W())) {
      core::SolicitaFim();
      return false;
    }
    // Both install paths must be non-blank after trimming; otherwise the operator is told and the
    // program ends.
    if (rtl::Trim(core::ParamGerais.LOCAL).empty() || rtl::Trim(core::ParamGerais.path_pdv).empty()) {
      vcl::MessageDlg(
          "Não foi indicado no arquivo de inicialização VOZ.INI \r\nos locais de instalação do VOZ "
          "e do Sistema Vuzavudov.\r\nA execução do VOZ será cancelada por falta destas informações!",
          vcl::DlgType::Information, vcl::DlgButtons::OK);
      core::SolicitaFim();
      return false;
    }
  }
  return true;
}

void TForPri::PromocaoVisivel(bool sim) {
  PainelInferior->setVisible(sim);
  Ed_PainelInferior->setVisible(!sim);
}

// Hides every value field first, then shows them by mode. Consultation shows only the unit price,
// and clears and zeroes the header. Mode "caixa" shows only the code field, relabelled for an
// order number. Other modes show all value fields, with the header editable only while no sale is
// open.
void TForPri::AjustaTelaModo() {
  core::TWinPdv& w = W();
  LbCodigo->setText("Código");
  for (QWidget* c :
       std::initializer_list<QWidget*>{Ed_Unit, LbUnit, Ed_Desconto, LbDesconto, Ed_Quant, LbQuant, Ed_Tot, LbTot})
    c->hide();
  // The mode caption is the appearance's (AplicaAparencia), not the layout's.
  if (w.Modo == core::modoConsulta) {
    Ed_Unit->show();
    LbUnit->show();
    for (QLineEdit* e : {Ed_Vend, Ed_Cond, Ed_Cli}) {
      e->clear();
      e->setEnabled(false);
    }
    w.Venda.Vendedor = w.Venda.Condicao = w.Venda.Cliente = 0;
  } else if (w.Modo == core::modoCaixa) {
    LbCodigo->setText("Pedido");
  } else {
    for (QWidget* c :
         std::initializer_list<QWidget*>{Ed_Unit, LbUnit, Ed_Desconto, LbDesconto, Ed_Quant, LbQuant, Ed_Tot, LbTot})
      c->show();
    for (QLineEdit* e : {Ed_Vend, Ed_Cond, Ed_Cli}) e->setEnabled(!w.Venda.Aberta);
  }
  // Runs last so the gift fields follow the layout just set.
  MostraControlesNoivos();
}

bool TForPri::FormActivate() {
  core::TWinPdv& w = W();
  PromocaoVisivel(true);
  Barra->hide();
  core::AmbienteInicializacao amb;
  // The callbacks are captureless and reach the screen through this static, rewritten at each
  // activation to name the latest screen.
  static TForPri* atual = nullptr;
  atual = this;
  amb.LimpaListaItens = [] { atual->LMDListBox1->clear(); };
  amb.ReposicionaOperador = [] {
    if (core::TabPadroes) core::ReposicionaOperador();
  };
  // Without the company table set, the sale tables are left as amb has them.
  if (core::TabEmpresa) {
    amb.TbVenPdv = core::TabEmpresa->Tabela("TbVenPdv");
    amb.TbMspPdv = core::TabEmpresa->Tabela("TbMspPdv");
  }
  core::InicializaWinPdv(w, amb);
  // The fiscal printer starts only when usar_ecf is exactly "sim", the till is open and the mode
  // is neither consultation nor order.
  if (core::ParamGerais.usar_ecf == "sim" && w.Modo != core::modoConsulta && w.Modo != core::modoPedido &&
      w.CaixaAberto)
    AtivaECF();
  if (!VerificaMudancaDia()) {
    // The interrupted sale was not restored yet: VOZ.INI stays as it was.
    naoGravaSessao_ = true;
    Fecha();
    return false;
  }
  // A failed restore closes without setting naoGravaSessao_, so the close still writes VOZ.INI.
  if (!RecuperaVendaSalva()) {
    Fecha();
    return false;
  }
  VerificaModoLocal();
  LMDSimpleLabel11->setText(QString::fromStdString("Operador : " + core::OperadorLogado.Nome));
  AbreTabelasVenda();
  // A restored open sale keeps its header; otherwise the header fields are cleared, editable
  // outside consultation, and their codes zeroed.
  if (!w.Venda.Aberta) {
    for (QLineEdit* e : {Ed_Vend, Ed_Cond, Ed_Cli}) {
      e->setEnabled(w.Modo != core::modoConsulta);
      e->clear();
    }
    CodigoVendedor = CodigoCondicao = CodigoCliente = 0;
  }
  // Campos_Valor "sim" locks the value fields; any other value leaves them editable. F4 can unlock
  // them later.
  CamposValorAtivos = core::ParamGerais.Campos_Valor != "sim";
  for (QLineEdit* e : {Ed_Unit, Ed_Desconto, Ed_Quant}) e->setEnabled(CamposValorAtivos);
  if (!w.Venda.Aberta && w.Modo != core::modoConsulta) AplicaPadroesCabecalho();
  // Last, so focus and the zeroed totals follow the state set above.
  ReiniciaTela();
  return true;
}

// Each default applies only when its flag is "sim", its code is above 0 and LocalizaPadrao finds
// it. Example: pega_cliente "sim", cliente_padrao 15, found, gives CodigoCliente 15. A failed
// lookup leaves the code as it was.
void TForPri::AplicaPadroesCabecalho() {
  const auto& p = core::ParamGerais;
  if (p.pega_cliente == "sim" && p.cliente_padrao > 0 && LocalizaPadrao("cliente", p.cliente_padrao))
    CodigoCliente = p.cliente_padrao;
  if (p.pega_condicao == "sim" && p.condicao_padrao > 0 && LocalizaPadrao("condicao", p.condicao_padrao))
    CodigoCondicao = p.condicao_padrao;
  if (p.pega_vendedor == "sim" && p.vendedor_padrao > 0 && LocalizaPadrao("vendedor", p.vendedor_padrao))
    CodigoVendedor = p.vendedor_padrao;
}

// The session is saved and released before the window hides; Fechada is emitted, then the program
// is asked to end.
void TForPri::Fecha() {
  FormClose();
  hide();
  emit Fechada();
  core::SolicitaFim();
}

void TForPri::FormClose() {
  // Runs at most once, and not at all without a session; fechando_ also lets closeEvent accept.
  if (fechando_ || !core::WinPdv) return;
  fechando_ = true;
  if (!naoGravaSessao_) {
    core::TWinPdv& w = W();
    // The till state is written as VOZ.INI had it when a restored sale opened the till only in
    // memory, then restored. Example: the file says closed and memory open: "closed" is saved and
    // memory stays open.
    const bool aberto = w.CaixaAberto;
    if (caixaDaVendaSalva_ && rtl::FileExists(core::ArquivoVozIni()))
      w.CaixaAberto = ini::TIniFile(core::ArquivoVozIni()).ReadString("gerais", "modo_caixa", "") == "aberto";
    core::GravaPdvIni(core::GrupoPdvIni::FechamentoTela, w);
    w.CaixaAberto = aberto;
  }
  // Payments, the printer port, the key filter and the session log are released even when the
  // session keys are not written.
  W().LiberaPagamentos();
  Fiscal().FechaPortaECF();
  Fiscal().LiberaECF();
  vcl::KeyFilter::remove();
  core::ApagaLogSessao();
}

// Accepted only after FormClose has run.
void TForPri::closeEvent(QCloseEvent* ev) {
  // The close box is no way out of the sale screen; Esc is.
  if (!fechando_) ev->ignore();
}

void TForPri::InstalaGanchoTeclado() {
  vcl::KeyFilter::install([this](QObject* r, QKeyEvent* e) { return ProcessaMensagem(r, e); });
}

// Returns true only when the key is consumed, so the target never sees it. Only key presses are
// taken, with a session and no dialog code or modal window open. The target must be in this window
// and not one of the fields that dispatch their own keys; absent gift fields are skipped. Alt
// combinations are also passed on.
bool TForPri::ProcessaMensagem(QObject* receiver, QKeyEvent* event) {
  if (event->type() != QEvent::KeyPress || !core::WinPdv || W().CodigoDialogo != core::dlgNenhum) return false;
  if (QApplication::activeModalWidget()) return false;
  auto* alvo = qobject_cast<QWidget*>(receiver);
  if (!alvo || alvo->window() != this) return false;
  // These call the dispatcher from their own key handling.
  for (QWidget* proprio :
       std::initializer_list<QWidget*>{Ed_Codigo, Ed_Unit, Ed_Desconto, Ed_Quant, LMDListBox1, Ed_Noivos, Ed_Entrega})
    if (proprio && (alvo == proprio || proprio->isAncestorOf(alvo))) return false;
  if (event->modifiers() & Qt::AltModifier) return false;
  return TrataTeclaFuncao(event->key(), false) == 0;
}

// Returns 0 when the key is consumed, otherwise the key itself; the second argument is unused.
// With no dialog code, a refused function key is still consumed, except F5, which is returned to
// the caller.
int TForPri::TrataTeclaFuncao(int key, bool) {
  core::TWinPdv& w = W();
  if (w.CodigoDialogo == core::dlgNenhum) {
    switch (key) {
      case Qt::Key_Escape:
        // AbandonaVenda is true when the caller may go on. A sale still open means the operator
        // kept it, so the screen is reset; with none open, the operator is asked whether to leave.
        if (PermiteOperacao(w, 0) && AbandonaVenda()) {
          if (w.Venda.Aberta)
            ReiniciaTela();
          else if (vcl::MessageDlg("Deseja realmente abandonar o VOZ?", vcl::DlgType::Confirmation,
                                   vcl::DlgButtons::YesNo) == vcl::ModalResult::Yes)
            Fecha();
        }
        return 0;
      case Qt::Key_F1:
        if (PermiteOperacao(w, 1)) MostraAjuda();
        return 0;
      case Qt::Key_F2:
        if (PermiteOperacao(w, 2)) {
          // The list prepares itself when it takes the focus; in a window
          // that is not active the focus comes later, so it is prepared now.
          LMDListBox1->setFocus();
          if (!listaPreparada_ && !LMDListBox1->hasFocus()) LMDListBox1Enter();
        }
        return 0;
      case Qt::Key_F3:
        if (PermiteOperacao(w, 8)) AbreTEFAdministrativo();
        return 0;
      // F4 falls through to the second switch, so it works with or without a dialog code.
      case Qt::Key_F4:
        break;
      case Qt::Key_F5:
        if (!PermiteOperacao(w, 5)) return key;
        AbreDocumentosNaoFiscais();
        return 0;
      case Qt::Key_F6:
        if (PermiteOperacao(w, 6)) AbreModoOperacao();
        return 0;
      case Qt::Key_F7:
        if (PermiteOperacao(w, 7)) AbreAjustesImpressora();
        return 0;
      case Qt::Key_F8:
        if (PermiteOperacao(w, 8)) AbreAjustesGerais();
        return 0;
      case Qt::Key_F9:
        if (PermiteOperacao(w, 9)) AbreFechaCaixa(core::dlgCaixa);
        return 0;
      case Qt::Key_F11:
        if (PermiteOperacao(w, 8)) AbreRepoNFCe();
        return 0;
      case Qt::Key_F12:
        if (PermiteOperacao(w, 13)) AbreCadastroProdutos();
        return 0;
      default:
        return key;
    }
  }
  switch (key) {
    case Qt::Key_F4:
      if (!PermiteOperacao(w, 4)) return key;
      // Unlocks discount and quantity for this sale even when the settings lock them.
      CamposValorAtivos = true;
      Ed_Desconto->setEnabled(true);
      Ed_Quant->setEnabled(true);
      return 0;
    case Qt::Key_Delete:
      // Delete cancels an item only while the list has the keyboard.
      if (w.CodigoDialogo != core::dlgListaItens || !PermiteOperacao(w, 2)) return key;
      AbreCancelamentoItem();
      return 0;
    case Qt::Key_Escape:
      // Esc in a dialog drops the current item and its tax model, clears the message line and
      // returns to no dialog.
      AtualizaTotalItem(false);
      w.Venda.ItemAtual.clear();
      w.Venda.ModeloTributario = 0;
      Ed_PainelInferior->clear();
      w.CodigoDialogo = core::dlgNenhum;
      ReiniciaTela();
      return 0;
    default:
      return key;
  }
}

void TForPri::Foca(QLineEdit* e) {
  // Entering the code field is a step of the program: its state follows
  // here, whether or not the window is active to get the focus event.
  if (e == Ed_Codigo) EntraCodigo();
  // Selecting all lets typing replace the old text.
  e->setFocus();
  e->selectAll();
}

void TForPri::ReiniciaTela() {
  core::TWinPdv& w = W();
  // In consultation the code field keeps the product just looked up.
  if (w.Modo != core::modoConsulta) {
    Ed_Codigo->clear();
    if (ListaPresentes) LimpaNoivos();
  }
  // In mode "caixa" a sale starts from an order's number, typed in the code
  // field ("Pedido"), not from the header.
  Foca(Ed_Vend->isEnabled() && w.Modo != core::modoCaixa ? Ed_Vend : Ed_Codigo);
  // Totals show zero in the comma-decimal format.
  for (QLineEdit* e : {Ed_Total, Ed_Recebido, Ed_Troco}) MostraTexto(e, "0,00");
  MostraEstadoCaixa();
}

void TForPri::MostraAviso(const std::string& texto) {
  // An empty text leaves the promotion line shown.
  if (texto.empty()) return;
  PromocaoVisivel(false);
  Ed_PainelInferior->setText(QString::fromStdString(texto));
}

// Example: till open, usar_ecf "sim", and the printer in use and active gives "Caixa aberto - ECF
// ativa".
void TForPri::MostraEstadoCaixa() {
  const core::TWinPdv& w = W();
  std::string estado = w.CaixaAberto ? "Caixa aberto" : "Caixa fechado";
  if (core::ParamGerais.usar_ecf != "sim")
    estado += " - Sem impressora fiscal";
  else if (w.Ecf.EmUso && w.Ecf.Ativa)
    estado += " - ECF ativa";
  else
    estado += " - ECF não está ativa";
  LbEstado->setText(QString::fromStdString(estado));
}

// An index out of range gives an empty string.
std::string TForPri::LinhaItem(int i) const {
  const QTreeWidgetItem* it = LMDListBox1->topLevelItem(i);
  if (!it) return {};
  QStringList partes;
  for (int c = 0; c < it->columnCount(); ++c) partes << it->text(c);
  return partes.join(';').toStdString();
}

int TForPri::LinhasItens() const { return LMDListBox1->topLevelItemCount(); }

int64_t TForPri::SequenciaLinha(int i) const {
  const QTreeWidgetItem* it = LMDListBox1->topLevelItem(i);
  // The row's sequence is kept as user data on column 0; a missing line gives 0.
  return it ? it->data(0, Qt::UserRole).toLongLong() : 0;
}

// With the gift list, the line has eight columns, delivery and couple before quantity and total;
// without it, six.
void TForPri::AdicionaLinha(const std::string& nome, double unit, double desc, double quant, double total,
                            int64_t sequencia, int64_t numero, const std::string& entrega, const std::string& noivos) {
  // Filled before it joins the list: the list lays out and sizes its
  // columns once for the line, not once for each of its texts.
  auto* it = new QTreeWidgetItem;
  it->setText(0, QString::number(numero));
  it->setData(0, Qt::UserRole, QVariant::fromValue<qlonglong>(sequencia));
  it->setText(1, QString::fromStdString(nome));
  // Money columns are formatted by FormataValor and right-aligned.
  auto valor = [&](int c, double v) {
    it->setText(c, QString::fromStdString(FormataValor(v)));
    it->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
  };
  valor(2, unit);
  valor(3, desc);
  if (ListaPresentes) {
    it->setText(4, QString::fromStdString(entrega));
    it->setText(5, QString::fromStdString(noivos));
    valor(6, quant);
    valor(7, total);
  } else {
    valor(4, quant);
    valor(5, total);
  }
  // Adding the line emits rowsInserted, so the column helper measures only this line.
  LMDListBox1->addTopLevelItem(it);
}

}  // namespace venda
