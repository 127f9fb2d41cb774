/*
 * Shows a report's pages one at a time from a PageWindow over a PageSource, laying out the rest in
 * slices on a zero-delay timer between screen events. Buttons and keys move a PreviewState, and
 * pageChanged refreshes the view and the label and restarts the timer while the layout is
 * unfinished. Printing and saving first lay out every page under a LongWait the user can stop,
 * then read the pages back through the window's laidOut source. Layout errors are caught in
 * laysOut, shown, and end the form; EStopped passes on to whoever opened the wait.
 */
#include "platform/reports/preview.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>
#include <QScrollArea>
#include <QStandardPaths>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <limits>
#include <map>
#include <utility>

#include "platform/reports/archive.h"
#include "platform/reports/layout.h"
#include "platform/reports/long_wait.h"
#include "platform/reports/render.h"
#include "platform/rtl/strings.h"
#include "platform/vcl/cursors.h"
#include "platform/vcl/dialogs.h"

namespace reports {

// The page viewer (PPreview): the current page at the zoom, on a grey desk.
class PageView : public QWidget {
 public:
  // Holds references to the window and the state that TFPreview owns; it paints whichever page the
  // state's page() names.
  PageView(PageWindow& pages, const PreviewState& st, QWidget* parent) : QWidget(parent), pages_(pages), st_(st) {
    setObjectName("PPreview");
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(128, 128, 128));
    setPalette(pal);
  }
  // Logical dpi over 25.4, times the zoom percent: at 96 dpi and zoom 100 that is about 3.78 px
  // per mm, so a 210 mm wide page is about 793 px.
  double pxPerMm() const { return logicalDpiX() / 25.4 * st_.zoom() / 100.0; }
  QSize sizeHint() const override {
    // Asking for the size may lay out pages, because page(n) lays out as far as n when it is not
    // yet counted; no page (an empty report) gives a 200 by 200 desk.
    const Page* p = pages_.page(st_.page());
    if (!p) return {200, 200};
    // The page plus kDesk of grey on each side: the 793 px page above becomes 809 px wide.
    return QSize(int(p->width * pxPerMm()) + 2 * kDesk, int(p->height * pxPerMm()) + 2 * kDesk);
  }
  void refresh() {
    // The scroll area does not resize its widget, so the view sets its own size from the page and
    // zoom.
    resize(sizeHint());
    update();
  }
  void paintPageOn(QPainter& p) const {
    // Shared by paintEvent and renderCurrentPage; the translate puts page coordinates at the
    // desk's corner, so PaintPage draws from 0,0.
    const Page* pg = pages_.page(st_.page());
    if (!pg) return;
    double k = pxPerMm();
    p.fillRect(QRectF(kDesk, kDesk, pg->width * k, pg->height * k), Qt::white);
    p.translate(kDesk, kDesk);
    PaintPage(p, *pg, k);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    paintPageOn(p);
  }

 private:
  static constexpr int kDesk = 8;
  PageWindow& pages_;
  const PreviewState& st_;
};

namespace {

QToolButton* AddButton(QWidget* bar, const char* name, const char* caption, const char* hint,
                       QStyle::StandardPixmap icon) {
  auto* b = new QToolButton(bar);
  b->setObjectName(name);
  b->setText(QString::fromUtf8(caption));
  // An empty hint leaves no tooltip; the hint must not be null, since its first character is read.
  if (*hint) b->setToolTip(QString::fromUtf8(hint));
  // The style reads its pictures anew at every call: each is read once.
  static std::map<std::pair<const QStyle*, QStyle::StandardPixmap>, QIcon> icons;
  // The cache is static and keyed by style and picture, so every preview and every bar shares it
  // and it is never cleared.
  auto [it, fresh] = icons.try_emplace({bar->style(), icon});
  if (fresh) it->second = bar->style()->standardIcon(icon);
  b->setIcon(it->second);
  b->setIconSize(QSize(30, 30));
  b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  b->setAutoRaise(true);
  b->setFocusPolicy(Qt::NoFocus);
  bar->layout()->addWidget(b);
  return b;
}

}  // namespace

TFPreview::TFPreview(Document doc, QWidget* dockPanel)
    : TFPreview(std::make_unique<DocumentPages>(std::move(doc)), dockPanel) {}

// The window is built from *pages_, so pages_ must be initialized first; its constructor lays out
// the first page, so the state starts from the count so far.
TFPreview::TFPreview(std::unique_ptr<PageSource> pages, QWidget* dockPanel)
    : QWidget(dockPanel),
      pages_(std::move(pages)),
      window_(std::make_unique<PageWindow>(*pages_)),
      state_(window_->count()),
      panel_(dockPanel) {
  setObjectName("FPreview");
  setWindowTitle(QStringLiteral("Visualizar"));
  setAttribute(Qt::WA_DeleteOnClose);
  setFocusPolicy(Qt::StrongFocus);

  // A row of flat buttons: a QToolBar would make its overflow button and
  // read its picture at every preview, for a bar that never overflows.
  auto* bar = new QWidget(this);
  bar->setObjectName("ToolBar1");
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(2, 2, 2, 2);
  row->setSpacing(0);
  constexpr int kGap = 8;
  connect(AddButton(bar, "BtFirst", "Primeira", "Primeira Página", QStyle::SP_MediaSkipBackward), &QToolButton::clicked,
          this, [this] { BtFirstClick(); });
  connect(AddButton(bar, "BtPrior", "Anterior", "Página Anterior", QStyle::SP_MediaSeekBackward), &QToolButton::clicked,
          this, [this] { BtPriorClick(); });
  connect(AddButton(bar, "BtNext", "Próxima", "Próxima Pagina", QStyle::SP_MediaSeekForward), &QToolButton::clicked,
          this, [this] { BtNextClick(); });
  connect(AddButton(bar, "BtLast", "Última", "Última página", QStyle::SP_MediaSkipForward), &QToolButton::clicked, this,
          [this] { BtLastClick(); });
  row->addSpacing(kGap);
  connect(AddButton(bar, "BtZoom", "Zoom", "Altera Zoom", QStyle::SP_FileDialogContentsView), &QToolButton::clicked,
          this, [this] { BtZoomClick(); });
  row->addSpacing(kGap);
  connect(AddButton(bar, "BtPrinter", "Imprimir", "Imprimir", QStyle::SP_DialogYesButton), &QToolButton::clicked, this,
          [this] { BtPrinterClick(); });
  row->addSpacing(kGap);
  connect(AddButton(bar, "ToolButton2", "Salvar", "", QStyle::SP_DialogSaveButton), &QToolButton::clicked, this,
          [this] { ToolButton2Click(); });
  row->addSpacing(kGap);
  connect(AddButton(bar, "BtExit", "Sair", "Sair", QStyle::SP_DialogCloseButton), &QToolButton::clicked, this,
          [this] { BtExitClick(); });
  pageLabel_ = new QLabel(bar);
  pageLabel_->setObjectName("Lb_Pagina");
  row->addWidget(pageLabel_);
  row->addStretch(1);

  scroll_ = new QScrollArea(this);
  scroll_->setObjectName("ScrollPreview");
  scroll_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  view_ = new PageView(*window_, state_, scroll_);
  scroll_->setWidget(view_);
  scroll_->setWidgetResizable(false);

  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->setSpacing(0);
  lay->addWidget(bar);
  lay->addWidget(scroll_, 1);

  // Key presses and focus on the buttons and the scroll area reach eventFilter; only the children
  // that exist here are filtered.
  for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);

  if (panel_) {
    QLayout* pl = panel_->layout();
    if (!pl) {
      pl = new QVBoxLayout(panel_);
      pl->setContentsMargins(0, 0, 0, 0);
    }
    pl->addWidget(this);
  } else {
    // Undocked, the form is a frameless top-level window, sized to the screen here and maximised
    // after show.
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    // The screen's room first: a window system that maximises late (or not
    // at all) still shows the whole preview.
    if (const QScreen* tela = screen()) setGeometry(tela->availableGeometry());
  }
  // Created before pageChanged, which starts it while the layout is unfinished.
  layoutTimer_ = new QTimer(this);
  layoutTimer_->setSingleShot(true);
  connect(layoutTimer_, &QTimer::timeout, this, [this] { layOutSlice(); });
  pageChanged();
  show();
  if (!panel_) setWindowState(windowState() | Qt::WindowMaximized);
  setFocus();
}

// EStopped goes back to the owner of the wait. Any other error stops the slices, shows the message
// and deletes the form later, since this may run inside one of its own slots. On success the count
// is synced, and the view and label are redrawn only when the count grew or the layout ended.
bool TFPreview::laysOut(const std::function<void()>& step) {
  try {
    step();
  } catch (const EStopped&) {
    throw;
  } catch (const std::exception& e) {
    layoutTimer_->stop();
    vcl::MessageDlg(e.what(), vcl::DlgType::Error, vcl::DlgButtons::OK);
    deleteLater();
    return false;
  }
  const bool grew = state_.pageCount() != window_->count();
  state_.setPageCount(window_->count());
  if (grew || window_->done()) pageChanged();
  return true;
}

void TFPreview::layOutSlice() {
  // A few pages at a time: the screen answers the user between slices.
  constexpr int kSlice = 8;
  // The timer is rearmed at 0 ms only while pages remain, so the event loop runs between slices
  // and the chain ends once done.
  if (laysOut([this] { window_->layOut(kSlice); }) && !window_->done()) layoutTimer_->start(0);
}

bool TFPreview::layOutWhole() {
  vcl::HourglassCursor wait;
  return laysOut([this] { window_->finish(); });
}

// The timer stops because wait.step processes events and could fire a slice inside this loop. Each
// step reports the count so far with no total, so the box shows a busy bar.
bool TFPreview::layOutAll(LongWait& wait) {
  // A few pages between the steps of the wait: the box says how far it is.
  constexpr int kSlice = 4;
  layoutTimer_->stop();
  try {
    return laysOut([&] {
      while (!window_->done()) {
        wait.step(window_->count());
        window_->layOut(kSlice);
      }
    });
  } catch (const EStopped&) {
    // The page shown stays; the pages laid out so far are kept.
    state_.setPageCount(window_->count());
    // The layout is still unfinished, so pageChanged restarts the background slices after a stop.
    pageChanged();
    return false;
  }
}

TFPreview::~TFPreview() {
  // The panel that held the preview takes the focus: its form goes back to
  // its options page.
  if (panel_ && panel_->parentWidget()) panel_->setFocus();
}

// The form deletes itself on close (WA_DeleteOnClose), so the caller need not delete what this
// returns.
TFPreview* TFPreview::openArchive(const std::string& path, QWidget* dockPanel) {
  return new TFPreview(ReadArchive(path), dockPanel);
}

TFPreview* TFPreview::dockedIn(QWidget* panel) {
  if (!panel) return nullptr;
  // Only a preview that is a direct child of the panel is found.
  return panel->findChild<TFPreview*>(QString(), Qt::FindDirectChildrenOnly);
}

void TFPreview::pageChanged() {
  view_->refresh();
  const int n = state_.pageCount();
  // Pages are shown one-based, so state page 0 reads "Página 1"; a finished layout with no pages
  // reads "Sem páginas".
  if (!window_->done()) {
    // Still laying out: the pages so far.
    pageLabel_->setText(
        QStringLiteral("  Página %1 de %2 (paginando...)  Zoom %3%").arg(state_.page() + 1).arg(n).arg(state_.zoom()));
    if (!layoutTimer_->isActive()) layoutTimer_->start(0);
  } else {
    pageLabel_->setText(
        n ? QStringLiteral("  Página %1 de %2  Zoom %3%").arg(state_.page() + 1).arg(n).arg(state_.zoom())
          : QStringLiteral("  Sem páginas"));
  }
}

// `needed`: the page the move needs laid out (-1: none).
void TFPreview::navigate(bool (PreviewState::*move)(), int needed) {
  vcl::HourglassCursor wait;
  // The needed page is laid out first and the count synced, so the move sees it: at page index 4
  // with 5 laid out, Next asks for page 5, the count becomes 6, and next() can move. A failed
  // layout ends here, with the form already on its way out.
  if (needed >= 0 && !laysOut([&] { window_->page(needed); })) return;
  if ((state_.*move)()) pageChanged();
}

void TFPreview::BtFirstClick() { navigate(&PreviewState::first, -1); }
void TFPreview::BtPriorClick() { navigate(&PreviewState::prior, -1); }
void TFPreview::BtNextClick() { navigate(&PreviewState::next, state_.page() + 1); }
void TFPreview::BtLastClick() {
  vcl::HourglassCursor hourglass;
  LongWait wait(this, "Preparando as páginas");
  // A stopped wait answers false, so the page shown stays.
  if (layOutAll(wait) && state_.last()) pageChanged();
}

void TFPreview::BtZoomClick() {
  state_.zoomClick();
  pageChanged();
}

void TFPreview::BtPrinterClick() {
  // The dialog offers every page: they are laid out first.
  {
    vcl::HourglassCursor hourglass;
    LongWait wait(this, "Preparando as páginas");
    if (!layOutAll(wait)) return;
  }
  PrintWithDialog(window_->laidOut(), state_.pageCount(), this, choosePrinter);
}

bool PrintWithDialog(PageSource& pages, int count, QWidget* parent, const std::function<bool(QPrinter&)>& choose) {
  QPrinter printer(QPrinter::HighResolution);
  printer.setDocName(QString::fromStdString(pages.name()));
  // Not yet laid out, the report offers any page range.
  const int max = count > 0 ? count : std::numeric_limits<int>::max();
  printer.setFromTo(1, max);
  bool go;
  if (choose) {
    go = choose(printer);
  } else {
    QPrintDialog dlg(&printer, parent);
    dlg.setMinMax(1, max);
    go = dlg.exec() == QDialog::Accepted;
  }
  if (!go) return false;
  vcl::HourglassCursor hourglass;
  // A range left as offered is every page, however many the report has.
  int from = printer.fromPage(), to = printer.toPage();
  // With 12 pages and the dialog left on all pages 1..12, from and to become 0; an explicit range
  // of 1..12 is not AllPages and passes as given.
  if (printer.printRange() == QPrinter::AllPages && from == 1 && to == max) from = to = 0;
  LongWait wait(parent, "Imprimindo");
  // Each page printed is preceded by a wait step against the known count.
  WaitedPages waited(pages, wait, count);
  try {
    PrintPages(waited, printer, from, to);
  } catch (const EStopped&) {
    return false;  // the job was given up: nothing more to say
  }
  return true;
}

bool PrintWithDialog(const Document& doc, QWidget* parent, const std::function<bool(QPrinter&)>& choose) {
  // The document is only pointed to; it outlives this call.
  DocumentPages pages(&doc);
  return PrintWithDialog(pages, int(doc.pages.size()), parent, choose);
}

std::string TFPreview::proposedArchiveName() const {
  QString dir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  // Falls back to the home folder when there is no documents folder.
  if (dir.isEmpty() || !QDir(dir).exists()) dir = QDir::homePath();
  return QDir(dir).filePath(QStringLiteral("Report.raf")).toStdString();
}

void TFPreview::ToolButton2Click() {
  std::string proposed = proposedArchiveName();
  std::string answer;
  if (askLocation) {
    answer = askLocation(proposed);
  } else {
    bool ok = false;
    QString t = QInputDialog::getText(this, QStringLiteral("Salvar Relatório"), QStringLiteral("Local"),
                                      QLineEdit::Normal, QString::fromStdString(proposed), &ok);
    answer = ok ? t.toStdString() : proposed;
  }
  // A blank or whitespace-only location is refused before any layout.
  if (rtl::Trim(answer).empty()) {
    vcl::ShowMessage("Informe o Local para salvar o relatório!");
    return;
  }
  // Where the file went, or why it was not written (the preview then stays).
  try {
    vcl::HourglassCursor hourglass;
    LongWait wait(this, "Preparando as páginas");
    if (!layOutAll(wait)) return;
    // The same box goes on, only its text changes, so it does not close and reopen between layout
    // and saving.
    wait.setWhat("Salvando");
    WaitedPages pages(window_->laidOut(), wait, window_->count());
    saveFrom(pages, answer);
  } catch (const EStopped&) {
    return;  // stopped: the preview stays, no file under the name
  } catch (const std::exception& e) {
    vcl::MessageDlg(e.what(), vcl::DlgType::Error, vcl::DlgButtons::OK);
    return;
  }
  vcl::ShowMessage("Relatório salvo em " + answer);
  // Closing after the save lets closeQuery decide; on acceptance the form deletes itself.
  close();
}

void TFPreview::BtExitClick() { close(); }

Document TFPreview::document() {
  window_->finish();
  // When every page fits in the window (kSize is 32) the held pages are copied; a longer report is
  // read back from the disk through laidOut.
  if (!window_->holdsAll()) return WholeDocument(window_->laidOut());
  Document doc;
  doc.name = pages_->name();
  doc.pages.assign(window_->heldPages().begin(), window_->heldPages().end());
  return doc;
}

// laidOut lays out to the end before handing pages over.
void TFPreview::saveArchive(const std::string& path) { WriteArchive(window_->laidOut(), path); }
void TFPreview::savePdf(const std::string& path) { WritePdf(window_->laidOut(), path); }

void TFPreview::save(const std::string& path) { saveFrom(window_->laidOut(), path); }

void TFPreview::saveFrom(PageSource& pages, const std::string& path) {
  // The suffix test trims the path and ignores case: "Report.PDF" goes to WritePdf, anything else
  // to the archive.
  if (QString::fromStdString(rtl::Trim(path)).endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
    WritePdf(pages, path);
  else
    WriteArchive(pages, path);
}

bool TFPreview::FormKeyDown(int key, Qt::KeyboardModifiers modifiers) {
  PreviewState::KeyResult r = PreviewState::keyAction(key, modifiers);
  switch (r.action) {
    case PreviewState::Action::Close:
      close();
      break;
    case PreviewState::Action::First:
      BtFirstClick();
      break;
    case PreviewState::Action::Prior:
      BtPriorClick();
      break;
    case PreviewState::Action::Next:
      BtNextClick();
      break;
    case PreviewState::Action::Last:
      BtLastClick();
      break;
    case PreviewState::Action::None:
      break;
  }
  // Whether the key was handled: the filter and keyPressEvent pass an unhandled key on.
  return r.consumed;
}

QImage TFPreview::renderCurrentPage() const {
  // The same size and grey desk as the view, so the page can be rendered without the form on
  // screen.
  QImage img(view_->sizeHint(), QImage::Format_RGB32);
  img.fill(QColor(128, 128, 128));
  QPainter p(&img);
  view_->paintPageOn(p);
  return img;
}

void TFPreview::closeEvent(QCloseEvent* e) {
  if (state_.closeQuery())
    e->accept();
  else
    e->ignore();
}

void TFPreview::keyPressEvent(QKeyEvent* e) {
  if (FormKeyDown(e->key(), e->modifiers()))
    e->accept();
  else
    QWidget::keyPressEvent(e);
}

bool TFPreview::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(e);
    // Returning true keeps a handled key from the child it was aimed at.
    if (FormKeyDown(k->key(), k->modifiers())) return true;
  } else if (e->type() == QEvent::FocusIn) {
    // Focus on any filtered child counts as the form becoming active.
    state_.activate();
  }
  return QWidget::eventFilter(watched, e);
}

void TFPreview::changeEvent(QEvent* e) {
  if (e->type() == QEvent::ActivationChange && isActiveWindow()) state_.activate();
  QWidget::changeEvent(e);
}

}  // namespace reports
