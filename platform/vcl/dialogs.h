#pragma once
// Every message box, confirmation and ShowMessage of the suite goes through
// here, so tests can replace the screen with a script (vcl/testing).
#include <string>

namespace vcl {

enum class DlgType { Information, Warning, Error, Confirmation };

// The button sets the system uses. Captions: "OK", "Sim", "Não", "Cancelar",
// "Abortar".
enum class DlgButtons { OK, YesNo, YesNoCancel, YesCancel, OKCancel, YesNoAbort };

enum class ModalResult { None, OK, Yes, No, Cancel, Abort };

// One dialog as asked. Texts are UTF-8; "\r\n" and "\n" are line breaks.
struct DialogCall {
  DlgType type = DlgType::Information;
  std::string caption;
  std::string text;
  DlgButtons buttons = DlgButtons::OK;
  // The button Enter presses; None: the first of the set.
  ModalResult defaultButton = ModalResult::None;
};

// Shows a dialog modally and answers the button pressed.
class DialogService {
 public:
  virtual ~DialogService() = default;
  virtual ModalResult show(const DialogCall& call) = 0;
};

// The service in force. By default the Qt message boxes; a test installs its
// double and puts the previous one back (both return the one they replace).
DialogService& dialogs();
DialogService* setDialogs(DialogService* service);  // nullptr: the Qt boxes

// The answer of a dialog closed without a button (Esc, the window's close
// box): Cancel when offered, else No, else OK.
ModalResult escapeResult(DlgButtons buttons);
// True when the set holds a button that gives this result.
bool offers(DlgButtons buttons, ModalResult result);

// The window title used when a call names none (the application's name).
std::string defaultCaption();

// Information box with OK and the application's title.
void ShowMessage(const std::string& text);
// A box titled by its kind ("Aviso", "Erro", "Informação", "Confirmação").
// `defaultButton` is the button Enter presses (one the set offers); None:
// the first of the set.
ModalResult MessageDlg(const std::string& text, DlgType type, DlgButtons buttons,
                       ModalResult defaultButton = ModalResult::None);
// The box with the caller's caption (the platform's Application.MessageBox).
ModalResult MessageBox(const std::string& text, const std::string& caption, DlgType type, DlgButtons buttons);

}  // namespace vcl
