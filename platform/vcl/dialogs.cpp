/*
 * Routes every message box through one replaceable DialogService. The free functions build a
 * DialogCall and hand it to dialogs(), which is the installed service or else a lazily made Qt
 * service. The Qt service builds a QMessageBox from the call: fixed Portuguese captions per button
 * set, an icon per kind, Enter and Esc buttons chosen from the set. It maps the clicked button
 * back to a ModalResult. With no QApplication, the call goes to stderr and answers as if escaped.
 */
#include "platform/vcl/dialogs.h"

#include <QApplication>
#include <QCursor>
#include <QMessageBox>
#include <QPushButton>

#include <cstdio>
#include <utility>
#include <vector>

#include "platform/vcl/application.h"

namespace vcl {
namespace {

struct ButtonSpec {
  ModalResult result;
  const char* caption;
  QMessageBox::ButtonRole role;
};

// The order listed is the order the buttons are added to the box. A value outside the enum falls
// through to a lone OK.
std::vector<ButtonSpec> buttonsOf(DlgButtons buttons) {
  const ButtonSpec ok{ModalResult::OK, "OK", QMessageBox::AcceptRole};
  const ButtonSpec yes{ModalResult::Yes, "Sim", QMessageBox::YesRole};
  const ButtonSpec no{ModalResult::No, "Não", QMessageBox::NoRole};
  const ButtonSpec cancel{ModalResult::Cancel, "Cancelar", QMessageBox::RejectRole};
  const ButtonSpec abort{ModalResult::Abort, "Abortar", QMessageBox::DestructiveRole};
  switch (buttons) {
    case DlgButtons::OK:
      return {ok};
    case DlgButtons::YesNo:
      return {yes, no};
    case DlgButtons::YesNoCancel:
      return {yes, no, cancel};
    case DlgButtons::YesCancel:
      return {yes, cancel};
    case DlgButtons::OKCancel:
      return {ok, cancel};
    case DlgButtons::YesNoAbort:
      return {yes, no, abort};
  }
  return {ok};
}

QMessageBox::Icon iconOf(DlgType type) {
  switch (type) {
    case DlgType::Information:
      return QMessageBox::Information;
    case DlgType::Warning:
      return QMessageBox::Warning;
    case DlgType::Error:
      return QMessageBox::Critical;
    case DlgType::Confirmation:
      return QMessageBox::Question;
  }
  return QMessageBox::NoIcon;
}

// The system writes line breaks as "\r\n"; a label wants "\n".
QString displayText(const std::string& text) {
  QString s = QString::fromStdString(text);
  s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return s;
}

// The window a box belongs to (it shows over it): the one with the keyboard,
// else the modal window open, else the main form.
QWidget* OwnerWindow() {
  if (QWidget* w = QApplication::activeWindow()) return w;
  if (QWidget* w = QApplication::activeModalWidget()) return w;
  if (Application* app = Application::instance())
    if (QWidget* main = app->mainForm(); main && main->isVisible()) return main;
  // No owner: the box opens with no parent window.
  return nullptr;
}

class QtDialogs : public DialogService {
 public:
  ModalResult show(const DialogCall& call) override {
    // A program without windows (a command-line tool) gets the text on stderr.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
      std::fprintf(stderr, "%s: %s\n", call.caption.c_str(), call.text.c_str());
      // Without a GUI no one can press a button, so the answer is the one for Esc: "Erro: x" on
      // stderr and, for YesNo, No.
      return escapeResult(call.buttons);
    }
    QMessageBox box(iconOf(call.type), QString::fromStdString(call.caption), displayText(call.text),
                    QMessageBox::NoButton, OwnerWindow());
    // Plain text: markup in a message shows as typed rather than being rendered.
    box.setTextFormat(Qt::PlainText);
    std::vector<std::pair<QAbstractButton*, ModalResult>> map;
    const ModalResult escape = escapeResult(call.buttons);
    // A default the set does not offer counts as None: YesNo with default Cancel makes Yes the
    // Enter button.
    const ModalResult enter = offers(call.buttons, call.defaultButton) ? call.defaultButton : ModalResult::None;
    for (const ButtonSpec& b : buttonsOf(call.buttons)) {
      QPushButton* button = box.addButton(QString::fromUtf8(b.caption), b.role);
      map.emplace_back(button, b.result);
      // With no chosen default, the first button added is the one that makes map's size 1.
      // Otherwise it is the button whose result matches.
      if (enter == ModalResult::None ? map.size() == 1 : b.result == enter) box.setDefaultButton(button);
      if (b.result == escape) box.setEscapeButton(button);
    }
    // A question is answered with the arrow, even in the middle of a command
    // that shows the hourglass.
    const bool busyCursor = QGuiApplication::overrideCursor() != nullptr;
    // Pushing the arrow over the stack and popping it after exec() leaves whatever cursor was
    // there, the hourglass included, exactly as before.
    if (busyCursor) QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
    box.exec();
    if (busyCursor) QGuiApplication::restoreOverrideCursor();
    QAbstractButton* pressed = box.clickedButton();
    for (const auto& [button, result] : map)
      if (button == pressed) return result;
    // Reached when no mapped button was pressed; the box is then treated as escaped.
    return escape;
  }
};

QtDialogs& qtService() {
  // Built on first use and kept for the rest of the program.
  static QtDialogs service;
  return service;
}

DialogService* g_service = nullptr;

}  // namespace

DialogService& dialogs() { return g_service ? *g_service : qtService(); }

// Returns the previous service so a test can put it back; nullptr means the Qt boxes are used
// again.
DialogService* setDialogs(DialogService* service) { return std::exchange(g_service, service); }

ModalResult escapeResult(DlgButtons buttons) {
  // YesNoAbort gives No, YesCancel gives Cancel, and OK or an unknown set gives OK.
  if (offers(buttons, ModalResult::Cancel)) return ModalResult::Cancel;
  if (offers(buttons, ModalResult::No)) return ModalResult::No;
  return ModalResult::OK;
}

bool offers(DlgButtons buttons, ModalResult result) {
  for (const ButtonSpec& b : buttonsOf(buttons))
    if (b.result == result) return true;
  return false;
}

std::string defaultCaption() {
  if (QCoreApplication::instance()) {
    QString name = QGuiApplication::applicationDisplayName();
    if (!name.isEmpty()) return name.toStdString();
  }
  // The fixed name used when there is no application or it has no display name.
  return "VOZ";
}

void ShowMessage(const std::string& text) {
  dialogs().show({DlgType::Information, defaultCaption(), text, DlgButtons::OK});
}

ModalResult MessageDlg(const std::string& text, DlgType type, DlgButtons buttons, ModalResult defaultButton) {
  // Indexed by the DlgType value, so this order must follow the enum's: Information, Warning,
  // Error, Confirmation.
  static const char* const kTitles[] = {"Informação", "Aviso", "Erro", "Confirmação"};
  return dialogs().show({type, kTitles[static_cast<int>(type)], text, buttons, defaultButton});
}

ModalResult MessageBox(const std::string& text, const std::string& caption, DlgType type, DlgButtons buttons) {
  return dialogs().show({type, caption, text, buttons});
}

}  // namespace vcl
