/*
 * Shows a print preview for text printed through TPrintFast. CriaPreview makes a hidden window
 * that carries the owner's printer settings and callbacks, and MostraPreview fills it with the
 * CP1252 text and the pieces to print, then shows it. The window pages by 67 lines, steps through
 * five font sizes, prints the pieces or saves the text. Each window is registered in a
 * function-local list when built and removed when destroyed, so Previews and FechaPreviews can
 * find the live ones by report name. Every close, whether by button, Esc or FechaPreviews, deletes
 * the window's two temporary files and calls the close callback.
 */
#include "zuduzaver/PFPrev.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFont>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextBlock>
#include <QToolButton>
#include <QVBoxLayout>

#include <cstdio>

#include "platform/ini/inifile.h"
#include "platform/rtl/codepage.h"
#include "platform/vcl/dialogs.h"

namespace zz {

namespace {

// The page is 67 lines. kZooms and kRotulos are parallel arrays: the point size at index k is
// shown with the label at k.
constexpr int kPagina = 67;
const int kZooms[] = {4, 5, 7, 10, 12};
const char* const kRotulos[] = {"25%", "50%", "75%", "100%", "125%"};

// Holds every window built and not yet destroyed; a QPointer entry goes null once its window is
// deleted.
std::vector<QPointer<TPFPreview>>& Janelas() {
  static std::vector<QPointer<TPFPreview>> j;
  return j;
}

}  // namespace

// Copies out the live windows, so a caller may close or delete them while walking the result.
std::vector<TPFPreview*> Previews() {
  std::vector<TPFPreview*> out;
  for (auto& j : Janelas())
    if (j) out.push_back(j.data());
  return out;
}

// The style is ignored. The window deletes itself when closed and joins the list that Previews
// reads; the editor starts at 7 points, index 2 of kZooms, which matches the starting 75% label.
TPFPreview::TPFPreview(TFormStyle style) : QWidget(nullptr) {
  setObjectName("PFPreview");
  setWindowTitle("Visualização");
  setAttribute(Qt::WA_DeleteOnClose);
  (void)style;  // one kind of top-level window here
  auto* layout = new QVBoxLayout(this);
  auto* barra = new QHBoxLayout;
  auto botao = [&](const char* name, const char* hint) {
    auto* b = new QToolButton(this);
    b->setObjectName(name);
    b->setToolTip(QString::fromUtf8(hint));
    b->setText(QString::fromUtf8(hint));
    barra->addWidget(b);
    return b;
  };
  BtFirst = botao("BtFirst", "Inicio");
  BtPrior = botao("BtPrior", "Página anterior");
  BtNext = botao("BtNext", "Próxima página");
  BtLast = botao("BtLast", "Última página");
  BtZoom = botao("BtZoom", "Zoom");
  ToolButton1 = botao("ToolButton1", "Zoom -");
  BtPrinter = botao("BtPrinter", "Imprimir");
  BtFile = botao("BtFile", "Salvar para arquivo");
  BtExit = botao("BtExit", "Sair");
  Lb_Zoon = new QLabel("Zoom 75%", this);
  Lb_Zoon->setObjectName("Lb_Zoon");
  barra->addWidget(Lb_Zoon);
  barra->addStretch();
  layout->addLayout(barra);
  RichEdit1 = new QPlainTextEdit(this);
  RichEdit1->setObjectName("RichEdit1");
  RichEdit1->setReadOnly(true);
  RichEdit1->setLineWrapMode(QPlainTextEdit::NoWrap);
  RichEdit1->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
  QFont f("Monospace");
  f.setStyleHint(QFont::TypeWriter);
  f.setPointSize(7);
  RichEdit1->setFont(f);
  layout->addWidget(RichEdit1, 1);
  connect(BtFirst, &QToolButton::clicked, this, [this] { BtFirstClick(); });
  connect(BtPrior, &QToolButton::clicked, this, [this] { BtPriorClick(); });
  connect(BtNext, &QToolButton::clicked, this, [this] { BtNextClick(); });
  connect(BtLast, &QToolButton::clicked, this, [this] { BtLastClick(); });
  // Tag 1 steps the font one size up; tag 2 steps it one size down.
  connect(BtZoom, &QToolButton::clicked, this, [this] { BtZoomClick(1); });
  connect(ToolButton1, &QToolButton::clicked, this, [this] { BtZoomClick(2); });
  connect(BtPrinter, &QToolButton::clicked, this, [this] { BtPrinterClick(); });
  connect(BtFile, &QToolButton::clicked, this, [this] { BtFileClick(); });
  connect(BtExit, &QToolButton::clicked, this, &QWidget::close);
  // Esc anywhere in the application while this window is the active one;
  // the filter goes with the window.
  qApp->installEventFilter(this);
  resize(800, 600);
  Janelas().push_back(this);
}

TPFPreview::~TPFPreview() {
  // Drops this window's entry along with any entry already nulled.
  std::erase_if(Janelas(), [this](const QPointer<TPFPreview>& j) { return j.isNull() || j == this; });
}

bool TPFPreview::event(QEvent* e) {
  // Each activation runs the activate callback and then steps the zoom one size up, stopping at
  // the largest.
  if (e->type() == QEvent::WindowActivate) FormActivate();
  return QWidget::event(e);
}

void TPFPreview::FormActivate() {
  if (AoAtivarVisualizacao) AoAtivarVisualizacao();
  BtZoomClick(1);
}

// The filter is installed on the whole application and sees events of every object, so Esc closes
// the window only when the widget that got it lies in this window; the key is then consumed.
bool TPFPreview::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) {
    auto* w = qobject_cast<QWidget*>(watched);
    if (w && w->window() == this) {
      close();
      return true;
    }
  }
  return QWidget::eventFilter(watched, e);
}

void TPFPreview::closeEvent(QCloseEvent* e) {
  e->accept();
  // The two temporary files handed over by MostraPreview are removed on every close, and then the
  // owner is told.
  for (const std::string& f : {ArquivoCodigos, ArquivoTexto})
    if (!f.empty()) std::remove(f.c_str());
  if (AoFecharVisualizacao) AoFecharVisualizacao();
}

int TPFPreview::Linha() const { return RichEdit1->textCursor().blockNumber(); }

// A negative line goes to the first line, and a line past the end also falls back to the first
// block.
void TPFPreview::VaiParaLinha(int linha) {
  QTextBlock b = RichEdit1->document()->findBlockByNumber(linha < 0 ? 0 : linha);
  if (!b.isValid()) b = RichEdit1->document()->firstBlock();
  QTextCursor c(b);
  RichEdit1->setTextCursor(c);
  RichEdit1->ensureCursorVisible();
}

void TPFPreview::BtFirstClick() { VaiParaLinha(0); }
void TPFPreview::BtPriorClick() { VaiParaLinha(Linha() < kPagina + 1 ? 0 : Linha() - kPagina); }
void TPFPreview::BtNextClick() {
  const int n = RichEdit1->document()->blockCount();
  if (Linha() < n - kPagina) VaiParaLinha(Linha() + kPagina);
}
// A document shorter than a page shows from its first line.
void TPFPreview::BtLastClick() { VaiParaLinha(std::max(0, RichEdit1->document()->blockCount() - kPagina)); }

// Finds the current point size in kZooms and moves one index: at 7 (75%), tag 1 gives 10 (100%);
// at 12 it stays. A size not in the table leaves both font and label unchanged.
void TPFPreview::BtZoomClick(int tag) {
  QFont f = RichEdit1->font();
  const int atual = f.pointSize();
  for (int k = 0; k < 5; ++k) {
    if (kZooms[k] != atual) continue;
    const int novo = tag == 1 ? std::min(k + 1, 4) : std::max(k - 1, 0);
    f.setPointSize(kZooms[novo]);
    RichEdit1->setFont(f);
    Lb_Zoon->setText(QString("Zoom ") + kRotulos[novo]);
    return;
  }
}

void TPFPreview::BtPrinterClick() {
  // Impressoras.ini beside the executable sets the special-character flag, read again on every
  // print before the confirmation.
  ini::TIniFile ini(QCoreApplication::applicationDirPath().toStdString() + "/Impressoras.ini");
  const bool especial = ini.ReadString("CONFIGURACOES", "CARACTER", "") == "S";
  PrintFast1.CaracterEspecial.assign(1, especial ? 'S' : 'N');  // (a literal here trips GCC 12's -Wrestrict)
  if (vcl::MessageDlg("Confirma a impressão?", vcl::DlgType::Confirmation, vcl::DlgButtons::YesNo) !=
      vcl::ModalResult::Yes)
    return;
  // If the printer can't be opened, nothing is printed and no after-print callback runs.
  if (!PrintFast1.AbreImpressao()) return;
  try {
    // Control strings go as they are; only the text is converted again.
    for (const Trecho& t : RichEdit2) {
      if (t.controle)
        PrintFast1.Imprime(t.bytes, "", TPrintFast::ColunaAtual(), false);
      else if (t.bytes == "\r\n")
        PrintFast1.Imprime("", "", TPrintFast::ColunaAtual(), true);
      else
        PrintFast1.Imprime("", rtl::Cp1252ToUtf8(t.bytes), TPrintFast::ColunaAtual(), false);
    }
  } catch (...) {
    // A document left open would keep the printer and its files held; the
    // error goes on to be shown.
    PrintFast1.FechaImpressao();
    throw;
  }
  PrintFast1.FechaImpressao();
  // The after-print callback runs only after a normal close, and only when its data is nonzero.
  if (PrintFast1.DadoAposImprimir != 0 && PrintFast1.AposImprimir)
    PrintFast1.AposImprimir(PrintFast1.DadoAposImprimir, PrintFast1.ValorAposImprimir, this);
}

void TPFPreview::BtFileClick() {
  // An empty name means the choice was cancelled.
  std::string nome = EscolheArquivoSalvar(NomePadraoArquivo());
  if (nome.empty()) return;
  try {
    // Saves the shown text back in CP1252, with the final newline MostraPreview dropped, together
    // with the codes file; any std::exception becomes an error box.
    SalvaDocumento(nome, rtl::Utf8ToCp1252(RichEdit1->toPlainText().toStdString() + "\n"), ArquivoCodigos);
    vcl::ShowMessage("Arquivo salvo com sucesso!");
  } catch (const std::exception&) {
    vcl::MessageDlg("Não foi possível salvar arquivo!", vcl::DlgType::Error, vcl::DlgButtons::OK);
  }
}

// Copies the owner's printer port and address, the after-print callback with its data, the open
// and close callbacks and the report name; the window stays hidden until MostraPreview.
TPFPreview* CriaPreview(TPrintFast& dono) {
  auto* j = new TPFPreview(dono.PreviewFormStyle());
  j->PrintFast1.PrinterPort = dono.PrinterPort;
  j->PrintFast1.PrinterAdr = dono.PrinterAdr;
  j->PrintFast1.DadoAposImprimir = dono.DadoAposImprimir;
  j->PrintFast1.ValorAposImprimir = dono.ValorAposImprimir;
  j->PrintFast1.AposImprimir = dono.AposImprimir;
  j->AoFecharVisualizacao = dono.AoFecharVisualizacao;
  j->AoAtivarVisualizacao = dono.AoAtivarVisualizacao;
  j->NomeRelatorio = dono.NomeRelatorio;
  return j;
}

void MostraPreview(TPFPreview* j, const std::string& textoCp1252, std::vector<Trecho> trechos,
                   const std::string& arquivoTexto, const std::string& arquivoCodigos) {
  QString texto = QString::fromStdString(rtl::Cp1252ToUtf8(textoCp1252));
  // CRLF becomes LF, and one trailing newline is dropped so the editor has no empty last block
  // counted as a line when paging.
  texto.replace("\r\n", "\n");
  if (texto.endsWith('\n')) texto.chop(1);
  j->RichEdit1->setPlainText(texto);
  // The pieces keep the raw bytes for printing, while the editor holds only the converted text.
  j->RichEdit2 = std::move(trechos);
  j->ArquivoTexto = arquivoTexto;
  j->ArquivoCodigos = arquivoCodigos;
  j->VaiParaLinha(0);
  j->show();
}

void FechaPreviews(const std::string& nomeRelatorio) {
  for (TPFPreview* j : Previews())
    if (j->NomeRelatorio == nomeRelatorio) {
      j->close();
      delete j;
    }
}

}  // namespace zz
