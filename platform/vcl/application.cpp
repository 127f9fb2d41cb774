#include "platform/vcl/application.h"

#include <QAbstractEventDispatcher>
#include <QDialog>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLayout>
#include <QLibraryInfo>
#include <QPushButton>
#include <QThread>
#include <QWindow>

#include <algorithm>
#include <stdexcept>

#include "platform/rtl/files.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/key_filter.h"

namespace vcl {
namespace {

constexpr char kAcceptsInput[] = "vozAcceptsInputWhileBusy";

int LoopLevel() { return QThread::currentThread()->loopLevel(); }

// What a person does to the program: keys, mouse, touch, drops, and asking a
// window to close from its frame.
bool IsUserInput(const QEvent* e) {
  switch (e->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::NonClientAreaMouseMove:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::ContextMenu:
    case QEvent::InputMethod:
    case QEvent::NativeGesture:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
      return true;
    case QEvent::Close:
      return e->spontaneous();
    default:
      return false;
  }
}

bool Marked(const QWidget* w) { return w->property(kAcceptsInput).toBool(); }

bool MarkedOrInsideMarked(const QWidget* w) {
  for (; w; w = w->parentWidget())
    if (Marked(w)) return true;
  return false;
}

// The window system hands input to the native window first, which passes it
// on to the widget under the mouse or with the focus.
bool WindowHoldsMarked(const QWindow* window) {
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (top->windowHandle() != window) continue;
    if (Marked(top)) return true;
    for (const QWidget* child : top->findChildren<QWidget*>())
      if (Marked(child)) return true;
    return false;
  }
  return false;
}

}  // namespace

int TitleWidth(const QWidget& window) {
  // Title bars draw in bold beside an icon and three buttons.
  QFont bold = QApplication::font();
  bold.setBold(true);
  constexpr int kFrameButtons = 120;
  return QFontMetrics(bold).horizontalAdvance(window.windowTitle()) + kFrameButtons;
}

void FitWidthToTitle(QWidget& window) {
  if (!window.isWindow() || window.windowTitle().isEmpty()) return;
  const int need = std::min(TitleWidth(window), window.maximumWidth());
  if (window.width() < need) window.resize(need, window.height());
}

namespace {

// The button Enter would press is plain to see, whatever the style draws for
// the focus (Fusion's is a faint line). A button styled on its own keeps it.
void ShowButtonFocus(QWidget& window) {
  for (QPushButton* b : window.findChildren<QPushButton*>())
    if (b->styleSheet().isEmpty())
      b->setStyleSheet(
          QStringLiteral("QPushButton:focus { border: 2px solid palette(highlight); padding: 4px 12px; }"));
}

bool FixedSize(const QWidget& window) {
  return window.isWindow() && window.windowFlags().testFlag(Qt::MSWindowsFixedSizeDialogHint);
}

// The window system is told the size is fixed (minimum and maximum alike),
// so it offers no handle or grip to resize it. Released first: the window
// grows when its fields need more room, as a laid-out window does.
void KeepFixedSize(QWidget& window) {
  window.setMinimumSize(0, 0);
  window.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  if (QLayout* l = window.layout()) l->activate();
  FitWidthToTitle(window);
  window.setFixedSize(window.size());
}

// A window that cannot grow offers no maximise (nor minimise) button, and
// says so: the window manager is given its functions (close and move) rather
// than left to its defaults, which often add a maximise button. Set before
// the window is mapped, without making it again.
void OfferNoMaximise(QWidget& window) {
  const Qt::WindowFlags flags =
      (window.windowFlags() & ~(Qt::WindowMinMaxButtonsHint | Qt::WindowFullscreenButtonHint)) |
      Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  if (flags == window.windowFlags()) return;
  window.overrideWindowFlags(flags);
  if (QWindow* w = window.windowHandle()) w->setFlags(flags);
}

}  // namespace

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
  // The program ends by its end request (closing the main form makes one),
  // not when a login or message box happens to be the last window closed.
  setQuitOnLastWindowClosed(false);
  rtl::RestrictCreationMask();
  // Without them Qt's own dialogs speak English; the program goes on.
  for (const QString& dir :
       {QLibraryInfo::path(QLibraryInfo::TranslationsPath), QStringLiteral("/usr/share/qt6/translations")})
    if (!qtTranslated_ && qtTexts_.load(QStringLiteral("qtbase_pt_BR"), dir))
      qtTranslated_ = installTranslator(&qtTexts_);
}

Application::~Application() = default;

Application* Application::instance() { return qobject_cast<Application*>(QCoreApplication::instance()); }

void Application::Terminate() {
  terminated_ = true;
  if (runLevel_ > 0) QMetaObject::invokeMethod(this, &Application::endIfMainLoopTurns, Qt::QueuedConnection);
}

// Only the loop of Run() ends here: a modal window open at the time stays
// until its own code closes it, and the end follows when the main loop turns
// again (at the latest when it is about to wait).
void Application::endIfMainLoopTurns() {
  if (terminated_ && runLevel_ > 0 && LoopLevel() == runLevel_) QCoreApplication::exit(0);
}

int Application::Run() {
  if (terminated_) return 0;
  runLevel_ = LoopLevel() + 1;
  QMetaObject::Connection blocking;
  if (QAbstractEventDispatcher* d = QAbstractEventDispatcher::instance())
    blocking = connect(d, &QAbstractEventDispatcher::aboutToBlock, this, &Application::endIfMainLoopTurns);
  const int rc = exec();
  disconnect(blocking);
  runLevel_ = 0;
  return rc;
}

void Application::ProcessMessages() {
  busyLevels_.push_back(LoopLevel());
  struct Pop {
    std::vector<int>& levels;
    ~Pop() { levels.pop_back(); }
  } pop{busyLevels_};
  processEvents(QEventLoop::AllEvents);
}

// Busy while a ProcessMessages runs and no modal loop was opened inside it
// (a question asked from a stop button takes input as usual).
bool Application::busy() const { return !busyLevels_.empty() && busyLevels_.back() == LoopLevel(); }

bool Application::refusedWhileBusy(QObject* receiver, QEvent* event) const {
  if (!IsUserInput(event) || !busy()) return false;
  if (receiver->isWidgetType()) return !MarkedOrInsideMarked(static_cast<QWidget*>(receiver));
  if (receiver->isWindowType()) return !WindowHoldsMarked(static_cast<QWindow*>(receiver));
  // Shortcuts go to actions and shortcut objects owned by a widget.
  for (QObject* o = receiver->parent(); o; o = o->parent())
    if (o->isWidgetType()) return !MarkedOrInsideMarked(static_cast<QWidget*>(o));
  return true;
}

QWidget* Application::stillOpen(QWidget* window) const { return window && window->isVisible() ? window : nullptr; }

void Application::modalShown(QWidget* window) {
  std::erase_if(modals_, [](const OpenModal& m) { return !m.window; });
  for (const OpenModal& m : modals_)
    if (m.window == window) return;
  QWidget* from = QApplication::activeWindow();
  if (from == window || !stillOpen(from)) from = nullptr;
  // No window has the keyboard (nothing gave it, or the window system sent
  // it to the root window): the newest modal window still open, else the
  // one it belongs to, else the main form.
  for (auto it = modals_.rbegin(); !from && it != modals_.rend(); ++it) from = stillOpen(it->window);
  if (!from && window->parentWidget()) from = stillOpen(window->parentWidget()->window());
  if (!from) from = stillOpen(mainForm_);
  modals_.push_back({window, from});
}

void Application::modalHidden(QWidget* window) {
  auto it = std::find_if(modals_.begin(), modals_.end(), [&](const OpenModal& m) { return m.window == window; });
  if (it == modals_.end()) return;
  QWidget* to = stillOpen(it->from);
  modals_.erase(it);
  std::erase_if(modals_, [](const OpenModal& m) { return !m.window; });
  for (auto m = modals_.rbegin(); !to && m != modals_.rend(); ++m) to = stillOpen(m->window);
  if (!to) to = stillOpen(mainForm_);
  // A window opened meanwhile keeps the keyboard it took.
  QWidget* active = QApplication::activeWindow();
  if (!to || (active && active != window && active != to && active->isVisible())) return;
  // The window takes back the field it had, as on any activation.
  to->activateWindow();
}

void Application::ShowException(const std::exception& e) {
  MessageBox(e.what(), defaultCaption(), DlgType::Error, DlgButtons::OK);
}

bool Application::notify(QObject* receiver, QEvent* event) {
  if (refusedWhileBusy(receiver, event)) {
    // An accepted override keeps a shortcut from firing; an ignored close
    // keeps the window open.
    if (event->type() == QEvent::Close)
      event->ignore();
    else
      event->accept();
    return true;
  }
  try {
    const QEvent::Type type = event->type();
    // A small dialog is laid out for its fields: widened before it shows so
    // the window manager does not cut its title; one of fixed size says so;
    // its focused button shows plainly.
    if ((type == QEvent::Show || type == QEvent::LayoutRequest) && receiver->isWidgetType() &&
        qobject_cast<QDialog*>(receiver)) {
      auto& dialog = *static_cast<QWidget*>(receiver);
      if (type == QEvent::Show) ShowButtonFocus(dialog);
      if (FixedSize(dialog) && type == QEvent::Show) OfferNoMaximise(dialog);
      if (FixedSize(dialog) && (type == QEvent::Show || dialog.isVisible()))
        KeepFixedSize(dialog);
      else if (type == QEvent::Show)
        FitWidthToTitle(dialog);
    }
    if ((type == QEvent::KeyPress || type == QEvent::KeyRelease) && receiver->isWidgetType() &&
        KeyFilter::dispatch(receiver, static_cast<QKeyEvent*>(event)))
      return true;
    // The window a modal window comes from is the one active before it shows.
    const bool window = (type == QEvent::Show || type == QEvent::Hide) && receiver->isWidgetType() &&
                        !event->spontaneous() && static_cast<QWidget*>(receiver)->isWindow();
    if (window && type == QEvent::Show && static_cast<QWidget*>(receiver)->isModal())
      modalShown(static_cast<QWidget*>(receiver));
    const bool result = QApplication::notify(receiver, event);
    if (window && type == QEvent::Hide) modalHidden(static_cast<QWidget*>(receiver));
    if (type == QEvent::Close && receiver == mainForm_ && event->isAccepted()) Terminate();
    return result;
  } catch (const std::exception& e) {
    ShowException(e);
  } catch (...) {
    ShowException(std::runtime_error("Erro inesperado."));
  }
  return false;
}

void ProcessMessages() {
  if (Application* app = Application::instance())
    app->ProcessMessages();
  else if (QCoreApplication::instance())
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void setAcceptsInputWhileBusy(QWidget* widget, bool accepts) { widget->setProperty(kAcceptsInput, accepts); }

}  // namespace vcl
