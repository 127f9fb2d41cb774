/*
 * Runs the general settings dialog: appearance (letter colour, advertising, clock, logo and the
 * screen's background with live previews), working options, and the sale defaults for seller,
 * payment condition, client, payment-institution CNPJ and card authorisation code. Showing it from
 * code loads ParamGerais and ParamLocais into the controls with carregando_ set, so the change
 * signals neither enable Aplicar nor run page checks. Afterwards any control change enables
 * Aplicar through Cor_LetraClick. Aplicar writes the controls back to the parameters, applies the
 * appearance and saves the ini group. Default names are resolved through ambiente_; escolhidos_
 * keeps the code of each name picked, so saving needs no second look-up.
 */
#include "pdv/core/UniF8a.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFileDialog>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "pdv/core/controles_tela.h"
#include "pdv/core/parametros.h"
#include "pdv/core/tela_venda.h"
#include "pdv/core/utilitarios.h"
#include "pdv/core/winpdv.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/strings.h"
#include "platform/vcl/key_router.h"
#include "platform/vcl/mask_edit.h"

namespace core {

namespace {

// The colour words offered; the vocabulary gives their values.
constexpr const char* kCores[] = {"black",  "maroon", "green", "olive",  "navy", "purple",  "teal", "gray",
                                  "silver", "red",    "lime",  "yellow", "blue", "fuchsia", "aqua", "white"};

std::string S(const QString& q) { return q.toStdString(); }
QString Q(const std::string& s) { return QString::fromStdString(s); }

// TColor keeps red in its low byte, then green, then blue: 0x0000FF gives QColor(255, 0, 0).
QColor Cor(TColor c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

TColor CorDaCaixa(const QComboBox* cb) { return TextoParaCor(S(cb->currentText())); }

void PoeCor(QComboBox* cb, TColor cor) {
  const QString palavra = Q(CorParaTexto(cor));
  // MatchFixedString compares without case; a stored word missing from the list is appended, so it
  // shows and is saved back unchanged.
  int i = cb->findText(palavra, Qt::MatchFixedString);
  if (i < 0) {
    cb->addItem(palavra);
    i = cb->count() - 1;
  }
  cb->setCurrentIndex(i);
}

// A picture for a preview: only an existing bitmap file.
QImage Bitmap(const std::string& nome) {
  // Anything but an existing ".bmp" file gives a null image, and a path the platform cannot
  // convert is treated the same.
  if (!NomeBitmap(nome)) return {};
  try {
    const std::string caminho = rtl::NativePath(nome);
    if (!rtl::FileExists(caminho)) return {};
    return QImage(Q(caminho), "BMP");
  } catch (const rtl::EPath&) {
    return {};
  }
}

QWidget* Nomeia(QWidget* c, const char* nome) {
  // Object names are what the key router's cases and the Page Up/Down loop in LigaTeclas match on.
  c->setObjectName(nome);
  return c;
}

// A background's preview.
QWidget* Previa(QWidget*& t, const char* nome, QWidget* pai) {
  // The member is assigned through the reference, so the TFundoTela objects built later in
  // ConstroiAparencia can wrap these widgets.
  t = new QWidget(pai);
  Nomeia(t, nome);
  t->setFixedSize(120, 70);
  return t;
}

const char* SimNao(const QCheckBox* c) { return c->isChecked() ? "sim" : "nao"; }

// Entering the condition's field looks its text up, but not the first time in
// the program's run nor the first time after a default was found by Enter.
bool condicaoSemBusca = true;

}  // namespace

bool NomeBitmap(const std::string& nome) {
  // The name must be longer than the extension: ".bmp" alone is refused, "a.BMP" is accepted.
  return nome.size() > 4 && rtl::LowerCase(nome.substr(nome.size() - 4)) == ".bmp";
}

TForF8a::TForF8a(TWinPdv& w, AmbienteAjustes ambiente, QWidget* parent)
    : QDialog(parent), w_(w), ambiente_(std::move(ambiente)) {
  setObjectName("ForF8a");
  setWindowTitle("Ajustes Gerais");
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint);
  Page_Ajuste = new QTabWidget(this);
  Nomeia(Page_Ajuste, "Page_Ajuste");
  // Pages first, then the buttons that take Page_Ajuste into the root layout, then the previews
  // that need every control. The key cases come last because LigaTeclas walks all named children.
  ConstroiAparencia();
  ConstroiFuncionamento();
  ConstroiPadrao();
  Page_Ajuste->addTab(Page_Aparencia, "Aparência");
  Page_Ajuste->addTab(Page_Funcionamento, "Funcionamento");
  Page_Ajuste->addTab(PagePadrao, "Padrao");
  ConstroiBotoes();
  LigaPrevias();
  LigaTeclas();
}

// ---- layout: one builder per page and group ------------------------------

void TForF8a::CaixaCor(QComboBox*& cb, const char* nome, QWidget* pai) {
  // Every colour, check, edit and style control built by these helpers is wired to Cor_LetraClick,
  // which is how any change enables Aplicar.
  cb = new QComboBox(pai);
  Nomeia(cb, nome);
  for (const char* c : kCores) cb->addItem(c);
  connect(cb, &QComboBox::currentIndexChanged, this, &TForF8a::Cor_LetraClick);
}

void TForF8a::Caixa(QCheckBox*& c, const char* nome, const char* texto, QWidget* pai) {
  c = new QCheckBox(texto, pai);
  Nomeia(c, nome);
  connect(c, &QCheckBox::toggled, this, &TForF8a::Cor_LetraClick);
}

void TForF8a::Edit(QLineEdit*& e, const char* nome, QWidget* pai) {
  e = new QLineEdit(pai);
  Nomeia(e, nome);
  connect(e, &QLineEdit::textChanged, this, &TForF8a::Cor_LetraClick);
}

// A file name edit with its browse button, for bitmaps only.
QWidget* TForF8a::Arquivo(QLineEdit*& e, const char* nome, QWidget* pai) {
  Edit(e, nome, pai);
  auto* linha = new QWidget(pai);
  auto* l = new QHBoxLayout(linha);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(e);
  auto* b = new QToolButton(linha);
  b->setText("...");
  // The browse button takes no focus, so Enter and Tab never stop on it; a cancelled file dialog
  // leaves the edit's text as it was.
  b->setFocusPolicy(Qt::NoFocus);
  l->addWidget(b);
  connect(b, &QToolButton::clicked, this, [this, e] {
    const QString f = QFileDialog::getOpenFileName(this, "Arquivo", e->text(), "Arquivos BMP (*.[bB][mM][pP])");
    if (f.isEmpty()) return;
    e->setText(f);
  });
  return linha;
}

void TForF8a::ConstroiAparencia() {
  Page_Aparencia = Nomeia(new QWidget, "Page_Aparencia");
  auto* ap = new QGridLayout(Page_Aparencia);
  CaixaCor(Cor_Letra, "Cor_Letra", Page_Aparencia);
  ap->addWidget(new QLabel("Cor da Letra:"), 0, 0);
  ap->addWidget(Cor_Letra, 0, 1);
  Edit(Propaganda, "Propaganda", Page_Aparencia);
  ap->addWidget(new QLabel("Propaganda:"), 1, 0);
  ap->addWidget(Propaganda, 1, 1, 1, 3);
  Caixa(CheckBox1, "CheckBox1", "Mostrar Relogio", Page_Aparencia);
  Caixa(Mostrar_Img_Produtos, "Mostrar_Img_Produtos", "Mostrar Imagem para Produtos", Page_Aparencia);
  ap->addWidget(CheckBox1, 2, 0, 1, 2);
  ap->addWidget(Mostrar_Img_Produtos, 2, 2, 1, 2);
  ap->addWidget(ConstroiLogo(), 3, 0, 1, 4);
  ap->addWidget(ConstroiFundo(), 4, 0, 1, 4);
  // Creates Tela_Cor_Solida, Tela_Degrade and Tela_Imagem, which the three TFundoTela objects
  // below need.
  ConstroiPaginasFundo();
  ap->addWidget(Page_Fundo, 5, 0, 1, 4);
  FundoSolido = new TFundoTela(Tela_Cor_Solida);
  FundoDegrade = new TFundoTela(Tela_Degrade);
  FundoImagem = new TFundoTela(Tela_Imagem);
}

QWidget* TForF8a::ConstroiLogo() {
  auto* gbLogo = new QGroupBox("Logotipo", Page_Aparencia);
  auto* lg = new QGridLayout(gbLogo);
  lg->addWidget(new QLabel("Arquivo:"), 0, 0);
  lg->addWidget(Arquivo(LMDFileOpenEdit1, "LMDFileOpenEdit1", gbLogo), 0, 1);
  Caixa(Logo_Tranparente, "Logo_Tranparente", "Transparente", gbLogo);
  lg->addWidget(Logo_Tranparente, 1, 1);
  LMDImage1 = new QLabel(gbLogo);
  Nomeia(LMDImage1, "LMDImage1");
  LMDImage1->setFixedSize(96, 64);
  LMDImage1->setScaledContents(true);
  lg->addWidget(LMDImage1, 0, 2, 2, 1);
  return gbLogo;
}

QWidget* TForF8a::ConstroiFundo() {
  auto* gbFundo = new QGroupBox("Fundo", Page_Aparencia);
  auto* fd = new QHBoxLayout(gbFundo);
  const auto radio = [&](QRadioButton*& rb, const char* nome, const char* texto) {
    rb = new QRadioButton(texto, gbFundo);
    Nomeia(rb, nome);
    fd->addWidget(rb);
    // Wired to clicked, not toggled, so setChecked from code does not run MarcaFundo; TrocaFundo
    // calls it itself.
    connect(rb, &QRadioButton::clicked, this, [this, rb] { MarcaFundo(rb); });
  };
  radio(Nenhum_Fundo, "Nenhum_Fundo", "Nenhum");
  radio(Cor_Solida_Fundo, "Cor_Solida_Fundo", "Cor Sólida");
  radio(Degrade_Fundo, "Degrade_Fundo", "Degradê");
  radio(Imagem_Fundo, "Imagem_Fundo", "Imagem");
  return gbFundo;
}

// The background's pages, each with its preview.
void TForF8a::ConstroiPaginasFundo() {
  Page_Fundo = new QTabWidget(Page_Aparencia);
  Nomeia(Page_Fundo, "Page_Fundo");
  QWidget* abaSolido = ConstroiFundoSolido();
  QWidget* abaDegrade = ConstroiFundoDegrade();
  QWidget* abaImagem = ConstroiFundoImagem();
  // Tab order 0 solid, 1 gradient, 2 image; MarcaFundo, TrocaFundo, CarregaAjustes and
  // GravaAjustes rely on these indices.
  Page_Fundo->addTab(abaSolido, "Cor Sólida");
  Page_Fundo->addTab(abaDegrade, "Degradê");
  Page_Fundo->addTab(abaImagem, "Imagem");
}

QWidget* TForF8a::ConstroiFundoSolido() {
  auto* abaSolido = new QWidget;
  auto* so = new QGridLayout(abaSolido);
  CaixaCor(Cor_Solida, "Cor_Solida", abaSolido);
  so->addWidget(new QLabel("Cor do Fundo:"), 0, 0);
  so->addWidget(Cor_Solida, 0, 1);
  so->addWidget(Previa(Tela_Cor_Solida, "Tela_Cor_Solida", abaSolido), 0, 2, 2, 1);
  return abaSolido;
}

QWidget* TForF8a::ConstroiFundoDegrade() {
  auto* abaDegrade = new QWidget;
  auto* dg = new QGridLayout(abaDegrade);
  CaixaCor(Cor_Inicio_Degrade, "Cor_Inicio_Degrade", abaDegrade);
  CaixaCor(Cor_Fim_Degrade, "Cor_Fim_Degrade", abaDegrade);
  Estilo_Degrade = new QComboBox(abaDegrade);
  Nomeia(Estilo_Degrade, "Estilo_Degrade");
  // The index goes straight to the gradient preview, while saving stores the style through its
  // text.
  Estilo_Degrade->addItems({"Horizontal", "Vertical", "Quadrado", "Elipse", "Superior Esquerdo", "Superior Direito",
                            "Inferior Esquerdo", "Inferior Direito"});
  connect(Estilo_Degrade, &QComboBox::currentIndexChanged, this, &TForF8a::Cor_LetraClick);
  dg->addWidget(new QLabel("Cor Inicial:"), 0, 0);
  dg->addWidget(Cor_Inicio_Degrade, 0, 1);
  dg->addWidget(new QLabel("Cor Final:"), 1, 0);
  dg->addWidget(Cor_Fim_Degrade, 1, 1);
  dg->addWidget(Estilo_Degrade, 2, 0, 1, 2);
  dg->addWidget(Previa(Tela_Degrade, "Tela_Degrade", abaDegrade), 0, 2, 3, 1);
  return abaDegrade;
}

QWidget* TForF8a::ConstroiFundoImagem() {
  auto* abaImagem = new QWidget;
  auto* im = new QGridLayout(abaImagem);
  im->addWidget(new QLabel("Arquivo:"), 0, 0);
  im->addWidget(Arquivo(Arquivo_Imagem, "Arquivo_Imagem", abaImagem), 0, 1);
  ComboBox2 = new QComboBox(abaImagem);
  Nomeia(ComboBox2, "ComboBox2");
  ComboBox2->addItems({"Lado a Lado", "Ampliado", "Nenhum", "Centralizado"});
  connect(ComboBox2, &QComboBox::currentIndexChanged, this, &TForF8a::Cor_LetraClick);
  im->addWidget(ComboBox2, 1, 1);
  im->addWidget(Previa(Tela_Imagem, "Tela_Imagem", abaImagem), 0, 2, 2, 1);
  return abaImagem;
}

void TForF8a::ConstroiFuncionamento() {
  Page_Funcionamento = Nomeia(new QWidget, "Page_Funcionamento");
  auto* fu = new QVBoxLayout(Page_Funcionamento);
  Caixa(CheckBox3, "CheckBox3", "Informar Condicao de Pagamento", Page_Funcionamento);
  Caixa(CheckBox4, "CheckBox4", "Informar Vendedor", Page_Funcionamento);
  Caixa(CheckBox8, "CheckBox8", "Informar Cliente", Page_Funcionamento);
  for (QCheckBox* c : {CheckBox3, CheckBox4, CheckBox8}) {
    fu->addWidget(c);
    // These three options also enable or disable their default fields on the Padrao page.
    connect(c, &QCheckBox::toggled, this, &TForF8a::HabilitaPadroes);
  }
  Edit(Texto_Final, "Texto_Final", Page_Funcionamento);
  fu->addWidget(new QLabel("Texto Final:"));
  fu->addWidget(Texto_Final);
  Caixa(CheckBox2, "CheckBox2", "Imprimir Texto Final no Cupom", Page_Funcionamento);
  Caixa(CheckBox5, "CheckBox5", "Imprimir Canhoto para retirada de mercadoria", Page_Funcionamento);
  Caixa(CheckBox6, "CheckBox6", "Desabilitar Tela do Financeiro", Page_Funcionamento);
  Caixa(CheckBox7, "CheckBox7", "Limpar dados iniciais", Page_Funcionamento);
  Caixa(CheckBox9, "CheckBox9", "Desabilitar Campo Valor/Desconto/Quantidade", Page_Funcionamento);
  for (QCheckBox* c : {CheckBox2, CheckBox5, CheckBox6, CheckBox7, CheckBox9}) fu->addWidget(c);
}

void TForF8a::ConstroiPadrao() {
  PagePadrao = Nomeia(new QWidget, "PagePadrao");
  auto* pa = new QGridLayout(PagePadrao);
  Edit(Ed_Vendedor, "Ed_Vendedor", PagePadrao);
  Edit(Ed_Condicao, "Ed_Condicao", PagePadrao);
  Edit(Ed_Cliente, "Ed_Cliente", PagePadrao);
  Lb_Vendedor = new QLabel("Vendedor:");
  Lb_Condicao = new QLabel("Cond.Pagto:");
  Lb_Cliente = new QLabel("Cliente:");
  pa->addWidget(Lb_Vendedor, 0, 0);
  pa->addWidget(Ed_Vendedor, 0, 1);
  pa->addWidget(Lb_Condicao, 1, 0);
  pa->addWidget(Ed_Condicao, 1, 1);
  pa->addWidget(Lb_Cliente, 2, 0);
  pa->addWidget(Ed_Cliente, 2, 1);
  Ed_CNPJInstPag = new vcl::TMaskEdit(PagePadrao);
  Nomeia(Ed_CNPJInstPag, "Ed_CNPJInstPag");
  Ed_CNPJInstPag->SetEditMask("!99.999.999/9999-99;0;_");
  // Eighteen characters are the 14 digits plus the mask's four separators ("99.999.999/9999-99").
  Ed_CNPJInstPag->setMaxLength(18);
  connect(Ed_CNPJInstPag, &QLineEdit::textChanged, this, &TForF8a::Cor_LetraClick);
  pa->addWidget(new QLabel("CNPJ Inst. Pagamento"), 3, 0);
  pa->addWidget(Ed_CNPJInstPag, 3, 1);
  Edit(Ed_CodAutInstPag, "Ed_CodAutInstPag", PagePadrao);
  Ed_CodAutInstPag->setMaxLength(20);
  pa->addWidget(new QLabel("Código de Autorização Oper. Cartão"), 4, 0);
  pa->addWidget(Ed_CodAutInstPag, 4, 1);
}

// The buttons under the pages.
void TForF8a::ConstroiBotoes() {
  auto* botoes = new QHBoxLayout;
  const auto botao = [&](QPushButton*& b, const char* nome, const char* texto) {
    b = new QPushButton(texto, this);
    Nomeia(b, nome);
    // Off so that a focused button does not become the dialog's default button for Enter.
    b->setAutoDefault(false);
    botoes->addWidget(b);
  };
  botao(LMDBTF8Aplicar, "LMDBTF8Aplicar", "&Aplicar");
  botao(LMDBTF8OK, "LMDBTF8OK", "&OK");
  botao(btNovaRoredez, "btNovaRoredez", "&Nova Seleção");
  botao(LMDBTF8Cancelar, "LMDBTF8Cancelar", "&Cancelar");
  auto* raiz = new QVBoxLayout(this);
  raiz->addWidget(Page_Ajuste);
  raiz->addLayout(botoes);
  connect(LMDBTF8Aplicar, &QPushButton::clicked, this, &TForF8a::LMDBTF8AplicarClick);
  connect(LMDBTF8OK, &QPushButton::clicked, this, &TForF8a::LMDBTF8OKClick);
  connect(btNovaRoredez, &QPushButton::clicked, this, &TForF8a::btNovaRoredezClick);
  connect(LMDBTF8Cancelar, &QPushButton::clicked, this, &TForF8a::LMDBTF8CancelarClick);
}

// Previews follow their controls; leaving the defaults' page checks them.
void TForF8a::LigaPrevias() {
  connect(Cor_Solida, &QComboBox::currentIndexChanged, this, &TForF8a::PintaSolido);
  for (QComboBox* c : {Cor_Inicio_Degrade, Cor_Fim_Degrade, Estilo_Degrade})
    connect(c, &QComboBox::currentIndexChanged, this, &TForF8a::PintaDegrade);
  connect(ComboBox2, &QComboBox::currentIndexChanged, this, &TForF8a::PintaImagem);
  connect(Arquivo_Imagem, &QLineEdit::textChanged, this, &TForF8a::PintaImagem);
  connect(LMDFileOpenEdit1, &QLineEdit::textChanged, this, &TForF8a::CarregaLogo);
  connect(Page_Ajuste, &QTabWidget::currentChanged, this, [this](int i) {
    // pagina_ holds the page being left; leaving page 2, the defaults, checks their look-ups.
    const bool deixouPadrao = pagina_ == 2 && i != 2;
    pagina_ = i;
    // Page changes made while loading or by SaiPadrao neither enable Aplicar nor check again.
    if (carregando_) return;
    Cor_LetraClick();
    if (deixouPadrao) SaiPadrao();
  });
  // Lets eventFilter see focus entering the condition field.
  Ed_Condicao->installEventFilter(this);
}

// Enter walks the controls; Page Up/Down turn the pages, the arrows the
// background's pages.
void TForF8a::LigaTeclas() {
  teclas_ = new vcl::KeyRouter(this);
  teclas_->Cancela([this] { LMDBTF8CancelarClick(); });
  const auto foca = [](QWidget* alvo) {
    return [alvo] {
      alvo->setFocus();
      return true;
    };
  };
  teclas_->Caso("Mostrar_Img_Produtos", Qt::Key_Return, foca(LMDFileOpenEdit1));
  teclas_->Caso("Logo_Tranparente", Qt::Key_Return, [this] {
    for (QRadioButton* rb : {Nenhum_Fundo, Cor_Solida_Fundo, Degrade_Fundo, Imagem_Fundo})
      if (rb->isChecked()) rb->setFocus();
    return true;
  });
  teclas_->Caso("CheckBox5", Qt::Key_Return, foca(LMDBTF8Aplicar));
  // Nenhum_Fundo also takes Up, back to the logo's Transparente box.
  teclas_->Caso("Nenhum_Fundo", Qt::Key_Return, foca(LMDBTF8OK));
  teclas_->Caso("Cor_Solida_Fundo", Qt::Key_Return, foca(Cor_Solida));
  teclas_->Caso("Degrade_Fundo", Qt::Key_Return, foca(Cor_Inicio_Degrade));
  teclas_->Caso("Imagem_Fundo", Qt::Key_Return, foca(Arquivo_Imagem));
  for (const char* nome : {"Estilo_Degrade", "ComboBox2", "Cor_Solida"})
    teclas_->Caso(nome, Qt::Key_Return, foca(LMDBTF8Aplicar));
  // Seller and client move on to the next control; the condition goes to Aplicar.
  teclas_->Caso("Ed_Vendedor", Qt::Key_Return, [this] { return EnterPadrao(Ed_Vendedor, "vendedor", nullptr); });
  teclas_->Caso("Ed_Cliente", Qt::Key_Return, [this] { return EnterPadrao(Ed_Cliente, "cliente", nullptr); });
  teclas_->Caso("Ed_Condicao", Qt::Key_Return, [this] { return EnterPadrao(Ed_Condicao, "condicao", LMDBTF8Aplicar); });
  teclas_->Caso("Nenhum_Fundo", Qt::Key_Up, foca(Logo_Tranparente));
  // Page Up/Down on every control: the pages wrap around.
  for (QWidget* c : findChildren<QWidget*>()) {
    // Unnamed widgets such as the labels have no name to register under.
    if (c->objectName().isEmpty()) continue;
    const std::string nome = S(c->objectName());
    teclas_->Caso(nome, Qt::Key_PageUp, [this] {
      TrocaPagina(-1);
      return true;
    });
    teclas_->Caso(nome, Qt::Key_PageDown, [this] {
      TrocaPagina(1);
      return true;
    });
  }
  for (const char* nome :
       {"Cor_Solida", "Cor_Inicio_Degrade", "Cor_Fim_Degrade", "Estilo_Degrade", "ComboBox2", "Arquivo_Imagem"}) {
    teclas_->Caso(nome, Qt::Key_Left, [this] {
      // With no background the background pages are disabled, so the arrows are left alone.
      if (!Page_Fundo->isEnabled()) return false;
      TrocaFundo(-1);
      return true;
    });
    teclas_->Caso(nome, Qt::Key_Right, [this] {
      if (!Page_Fundo->isEnabled()) return false;
      TrocaFundo(1);
      return true;
    });
  }
}

TForF8a::~TForF8a() = default;

void TForF8a::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // A window the window system maps again (restored, back from another
  // desktop) keeps what the operator typed.
  if (!e->spontaneous()) FormActivate();
}

void TForF8a::FormActivate() {
  CarregaAjustes();
  // CarregaAjustes has already cleared its own flag; it is set again so going to the first page
  // neither enables Aplicar nor runs SaiPadrao.
  carregando_ = true;
  Page_Ajuste->setCurrentIndex(0);
  pagina_ = 0;
  carregando_ = false;
  LMDBTF8Aplicar->setEnabled(false);
  Cor_Letra->setFocus();
}

void TForF8a::Cor_LetraClick() {
  // The shared slot for "a setting changed", whatever its name.
  if (!carregando_) LMDBTF8Aplicar->setEnabled(true);
}

void TForF8a::PintaSolido() { FundoSolido->Solido(Cor(CorDaCaixa(Cor_Solida))); }

void TForF8a::PintaDegrade() {
  FundoDegrade->Degrade(Cor(CorDaCaixa(Cor_Inicio_Degrade)), Cor(CorDaCaixa(Cor_Fim_Degrade)),
                        Estilo_Degrade->currentIndex());
}

void TForF8a::PintaImagem() {
  const QImage img = Bitmap(S(Arquivo_Imagem->text()));
  if (img.isNull()) {
    // With no readable bitmap the preview shows no background.
    FundoImagem->Nenhum();
    return;
  }
  FundoImagem->Imagem(img, TextoParaPosicaoImagem(S(ComboBox2->currentText())));
}

void TForF8a::CarregaLogo() {
  const QImage img = Bitmap(S(LMDFileOpenEdit1->text()));
  if (img.isNull())
    LMDImage1->clear();
  else
    LMDImage1->setPixmap(QPixmap::fromImage(img));
}

void TForF8a::HabilitaPadroes() {
  Ed_Cliente->setEnabled(CheckBox8->isChecked());
  Lb_Cliente->setEnabled(CheckBox8->isChecked());
  Ed_Condicao->setEnabled(CheckBox3->isChecked());
  Lb_Condicao->setEnabled(CheckBox3->isChecked());
  Ed_Vendedor->setEnabled(CheckBox4->isChecked());
  Lb_Vendedor->setEnabled(CheckBox4->isChecked());
}

void TForF8a::MarcaFundo(QRadioButton* rb) {
  // Choosing a background is a change even when the kind is the same.
  Cor_LetraClick();
  if (rb == Nenhum_Fundo) {
    // Clears the gradient's preview only; the other previews keep their last picture.
    FundoDegrade->Nenhum();
    Page_Fundo->setCurrentIndex(0);
    Page_Fundo->setEnabled(false);
    return;
  }
  Page_Fundo->setEnabled(true);
  Page_Fundo->setCurrentIndex(rb == Cor_Solida_Fundo ? 0 : rb == Degrade_Fundo ? 1 : 2);
}

void TForF8a::TrocaPagina(int passo) {
  // Adding 3 keeps the sum non-negative: from page 0 with -1, (0 - 1 + 3) % 3 = 2, the last page.
  Page_Ajuste->setCurrentIndex((Page_Ajuste->currentIndex() + passo + 3) % 3);
  // Focus leaves the old page's controls; the button answers Page Up/Down too, so the pages can go
  // on turning.
  btNovaRoredez->setFocus();
}

void TForF8a::TrocaFundo(int passo) {
  // Same wrap over the three background tabs: from 2 with +1 it gives 0, the solid colour.
  const int aba = (Page_Fundo->currentIndex() + passo + 3) % 3;
  QRadioButton* rb = aba == 0 ? Cor_Solida_Fundo : aba == 1 ? Degrade_Fundo : Imagem_Fundo;
  // setChecked does not emit clicked, so MarcaFundo is called here to move and enable the pages.
  rb->setChecked(true);
  MarcaFundo(rb);
}

bool TForF8a::eventFilter(QObject* obj, QEvent* ev) {
  // Entering the field, not the window coming back to it (a message box or
  // the pick list closed, another window left): its look-up runs once.
  if (obj == Ed_Condicao && ev->type() == QEvent::FocusIn && isVisible()) {
    // Window reactivation and a closed popup give focus back without the operator entering the
    // field, so they run no look-up.
    const Qt::FocusReason r = static_cast<QFocusEvent*>(ev)->reason();
    if (r != Qt::ActiveWindowFocusReason && r != Qt::PopupFocusReason) EntraCondicao();
  }
  return QDialog::eventFilter(obj, ev);
}

void TForF8a::EntraCondicao() {
  // Skips once, then re-arms the look-up; EnterPadrao sets the flag again after each successful
  // pick.
  if (condicaoSemBusca) {
    condicaoSemBusca = false;
    return;
  }
  std::string nome;
  int codigo = 0;
  const std::string texto = S(Ed_Condicao->text());
  // Looked up with false, where Enter passes true; the name and code found are not used here.
  if (!texto.empty() && ambiente_.Localiza) ambiente_.Localiza("condicao", texto, false, nome, codigo);
}

void TForF8a::SaiPadrao() {
  std::string nome;
  int codigo = 0;
  const auto falha = [&](QLineEdit* e, const char* qual) {
    const std::string texto = S(e->text());
    // A field fails only when it has text, a look-up exists and the look-up answers false.
    return !texto.empty() && ambiente_.Localiza && !ambiente_.Localiza(qual, texto, false, nome, codigo);
  };
  // The operator is sent back only when both the seller and the condition fail; the condition is
  // looked up only after the seller fails.
  if (falha(Ed_Vendedor, "vendedor") && falha(Ed_Condicao, "condicao")) {
    // Keeps the tab handler from treating this switch as a change or as leaving the page again.
    carregando_ = true;
    Page_Ajuste->setCurrentWidget(PagePadrao);
    carregando_ = false;
    Ed_Vendedor->setFocus();
    Ed_Vendedor->selectAll();
  }
}

bool TForF8a::EnterPadrao(QLineEdit* e, const std::string& qual, QWidget* seguinte) {
  const std::string texto = S(e->text());
  std::string nome;
  int codigo = 0;
  // An empty field is accepted as it is and focus moves on.
  if (texto.empty()) {
    if (seguinte)
      seguinte->setFocus();
    else
      teclas_->Proximo();
    return true;
  }
  if (ambiente_.Localiza && ambiente_.Localiza(qual, texto, true, nome, codigo)) {
    // The next focus-in on the condition field will not look the name up again.
    condicaoSemBusca = true;
    e->setText(Q(nome));
    // Saving uses this code as long as the field still shows this name.
    escolhidos_[e] = {nome, codigo};
    if (seguinte)
      seguinte->setFocus();
    else
      teclas_->Proximo();
  } else {
    // An unknown text is selected for retyping; the key is taken either way, since this returns
    // true.
    e->selectAll();
  }
  return true;
}

void TForF8a::CarregaAjustes() {
  carregando_ = true;
  const auto& g = ParamGerais;
  const auto& l = ParamLocais;
  PoeCor(Cor_Letra, l.cor_letra);
  Propaganda->setText(Q(l.propaganda));
  CheckBox1->setChecked(l.relogio == "sim");
  Mostrar_Img_Produtos->setChecked(l.imagem_produtos == "sim");
  // An empty stored logo keeps the field's current text.
  if (!l.logotipo.empty()) LMDFileOpenEdit1->setText(Q(l.logotipo));
  CarregaLogo();
  Logo_Tranparente->setChecked(l.logo_transp == "sim");
  PoeCor(Cor_Solida, l.cor_solido);
  PoeCor(Cor_Inicio_Degrade, l.cor_inicio);
  PoeCor(Cor_Fim_Degrade, l.cor_fim);
  CheckBox3->setChecked(g.pega_condicao == "sim");
  CheckBox4->setChecked(g.pega_vendedor == "sim");
  CheckBox8->setChecked(g.pega_cliente == "sim");
  Texto_Final->setText(Q(g.texto_final));
  CheckBox2->setChecked(g.imprimir_texto == "sim");
  CheckBox5->setChecked(g.canhoto == "sim");
  CheckBox6->setChecked(g.Tela_financeiro == "sim");
  CheckBox7->setChecked(g.Limpar_Dados == "sim");
  CheckBox9->setChecked(g.Campos_Valor == "sim");
  Estilo_Degrade->setCurrentIndex(EstiloDegradeParaIndice(l.estilo_degrade));
  ComboBox2->setCurrentIndex(PosicaoImagemParaIndice(l.estilo_imagem));
  Arquivo_Imagem->setText(Q(l.imagem));
  HabilitaPadroes();

  for (QRadioButton* rb : {Nenhum_Fundo, Cor_Solida_Fundo, Degrade_Fundo, Imagem_Fundo}) {
    rb->setAutoExclusive(false);
    rb->setChecked(false);
    rb->setAutoExclusive(true);
  }
  // Enabled before the choice; only "nenhum" disables it, and an unknown kind leaves no radio
  // checked.
  Page_Fundo->setEnabled(true);
  const std::string fundo = TipoFundoParaTexto(l.tipo_fundo);
  if (fundo == "nenhum") {
    Nenhum_Fundo->setChecked(true);
    Page_Fundo->setEnabled(false);
    FundoSolido->Nenhum();
  } else if (fundo == "solido") {
    Cor_Solida_Fundo->setChecked(true);
    PintaSolido();
    Page_Fundo->setCurrentIndex(0);
  } else if (fundo == "degrade") {
    Degrade_Fundo->setChecked(true);
    PintaDegrade();
    Page_Fundo->setCurrentIndex(1);
  } else if (fundo == "imagem") {
    Imagem_Fundo->setChecked(true);
    PintaImagem();
    Page_Fundo->setCurrentIndex(2);
  }

  std::string nome;
  // Cleared so that picks from an earlier opening do not survive; a code with no name found leaves
  // its field's text as it was.
  escolhidos_.clear();
  const auto nomeDe = [&](QLineEdit* e, const char* qual, int codigo) {
    if (!ambiente_.NomePorCodigo || !ambiente_.NomePorCodigo(qual, codigo, nome)) return;
    e->setText(Q(nome));
    escolhidos_[e] = {nome, codigo};
  };
  nomeDe(Ed_Cliente, "cliente", g.cliente_padrao);
  nomeDe(Ed_Condicao, "condicao", g.condicao_padrao);
  nomeDe(Ed_Vendedor, "vendedor", g.vendedor_padrao);
  Ed_CNPJInstPag->SetText(g.cnpj_instituicaopagamento);
  Ed_CodAutInstPag->setText(Q(g.codigoautorizacao));
  carregando_ = false;
}

void TForF8a::GravaAjustes() {
  auto& g = ParamGerais;
  auto& l = ParamLocais;
  l.cor_letra = CorDaCaixa(Cor_Letra);
  l.propaganda = S(Propaganda->text());
  l.relogio = SimNao(CheckBox1);
  l.imagem_produtos = SimNao(Mostrar_Img_Produtos);
  // An emptied logo field keeps the stored logo.
  if (!LMDFileOpenEdit1->text().isEmpty()) {
    l.logotipo = S(LMDFileOpenEdit1->text());
    CarregaLogo();
  }
  l.logo_transp = SimNao(Logo_Tranparente);
  // With no radio checked the stored background kind stays.
  if (Nenhum_Fundo->isChecked()) l.tipo_fundo = TextoParaTipoFundo("nenhum");
  if (Cor_Solida_Fundo->isChecked()) l.tipo_fundo = TextoParaTipoFundo("solido");
  if (Degrade_Fundo->isChecked()) l.tipo_fundo = TextoParaTipoFundo("degrade");
  if (Imagem_Fundo->isChecked()) l.tipo_fundo = TextoParaTipoFundo("imagem");
  l.cor_solido = CorDaCaixa(Cor_Solida);
  l.cor_inicio = CorDaCaixa(Cor_Inicio_Degrade);
  l.cor_fim = CorDaCaixa(Cor_Fim_Degrade);
  l.estilo_degrade = TextoParaEstiloDegrade(S(Estilo_Degrade->currentText()));
  l.estilo_imagem = TextoParaPosicaoImagem(S(ComboBox2->currentText()));
  l.imagem = S(Arquivo_Imagem->text());
  g.pega_cliente = SimNao(CheckBox8);
  g.pega_condicao = SimNao(CheckBox3);
  g.pega_vendedor = SimNao(CheckBox4);
  g.Tela_financeiro = SimNao(CheckBox6);
  g.Campos_Valor = SimNao(CheckBox9);
  g.Limpar_Dados = SimNao(CheckBox7);
  g.texto_final = S(Texto_Final->text());
  g.imprimir_texto = SimNao(CheckBox2);
  g.canhoto = SimNao(CheckBox5);
  if (Cor_Solida_Fundo->isChecked()) Page_Fundo->setCurrentIndex(0);
  if (Degrade_Fundo->isChecked()) Page_Fundo->setCurrentIndex(1);
  if (Imagem_Fundo->isChecked()) Page_Fundo->setCurrentIndex(2);

  // Defaults: the row the field shows, else a row whose name matches the
  // text exactly; otherwise the code stays.
  const auto padrao = [&](QLineEdit* e, const std::string& pega, const char* qual, int& venda, int& padrao) {
    // The sale's value is cleared first: when the option is off or the field empty, the sale gets
    // 0 and the stored default is left.
    venda = 0;
    const std::string texto = S(e->text());
    if (pega != "sim" || texto.empty()) return;
    int codigo = 0;
    const auto escolhido = escolhidos_.find(e);
    // The picked code is used while the text still equals the picked name; edited text is looked
    // up by exact name, and when it is not found the sale gets 0 and the default keeps its code.
    if (escolhido != escolhidos_.end() && escolhido->second.nome == texto)
      codigo = escolhido->second.codigo;
    else if (!ambiente_.CodigoPorNome || !ambiente_.CodigoPorNome(qual, texto, codigo))
      return;
    venda = codigo;
    padrao = codigo;
  };
  padrao(Ed_Cliente, g.pega_cliente, "cliente", w_.Venda.Cliente, g.cliente_padrao);
  padrao(Ed_Condicao, g.pega_condicao, "condicao", w_.Venda.Condicao, g.condicao_padrao);
  padrao(Ed_Vendedor, g.pega_vendedor, "vendedor", w_.Venda.Vendedor, g.vendedor_padrao);

  // An emptied field keeps what is stored.
  const auto digitos = [](const std::string& texto, std::string& destino) {
    if (rtl::Trim(texto).empty()) return;
    // Digits only, first 20: "12.345.678/0001-90" is saved as "12345678000190".
    destino = rtl::Copy(SomenteDigitos(rtl::Trim(texto)), 1, 20);
  };
  digitos(Ed_CNPJInstPag->Text(), g.cnpj_instituicaopagamento);
  digitos(S(Ed_CodAutInstPag->text()), g.codigoautorizacao);
  if (ambiente_.Repinta) ambiente_.Repinta();
}

void TForF8a::LMDBTF8AplicarClick() {
  GravaAjustes();
  AplicaAparencia(w_.Modo);
  GravaPdvIni(GrupoPdvIni::AjustesGerais, w_);
  // The session in memory (day, till, printer) is newer than the file.
  if (RelePdvIni()) AplicaAparencia(w_.Modo);
  if (ambiente_.AplicaPadroesVenda) ambiente_.AplicaPadroesVenda();
  LMDBTF8OK->setFocus();
  LMDBTF8Aplicar->setEnabled(false);
}

void TForF8a::LMDBTF8OKClick() {
  // Pending changes are applied before the dialog closes.
  if (LMDBTF8Aplicar->isEnabled()) LMDBTF8AplicarClick();
  accept();
  if (ambiente_.Repinta) ambiente_.Repinta();
}

void TForF8a::LMDBTF8CancelarClick() {
  reject();
  if (ambiente_.Repinta) ambiente_.Repinta();
}

void TForF8a::btNovaRoredezClick() {
  QWidget* primeiro[] = {Cor_Letra, CheckBox3, Ed_Vendedor};
  // Indexed by page: colour on Aparência, the first option on Funcionamento, the seller on Padrao.
  primeiro[Page_Ajuste->currentIndex()]->setFocus();
}

}  // namespace core
