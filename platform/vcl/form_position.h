#pragma once
// The form-position saver: a form's position and size kept in an INI file
// (by default the program's own: "<program>.ini" in the program folder), one
// section per form named after the form, keys Left, Top, Width, Height.
// Read back when the form is shown, written when it is hidden or closed.
#include <QObject>
#include <QWidget>
#include <string>

namespace vcl {

// "<program folder>/<program file name without extension>.ini".
std::string ProgramIniPath();

// Applies the saved position of the form (section = its objectName). Missing
// or unreadable values keep the form's own geometry; a position off every
// screen is brought back onto the primary screen. An empty iniPath means
// ProgramIniPath().
void RestoreFormPosition(QWidget& form, const std::string& iniPath = {});
// Writes the form's normal geometry; a file that cannot be written is
// skipped silently.
void SaveFormPosition(const QWidget& form, const std::string& iniPath = {});

// Attached to a form (it becomes the form's child): restores on every show,
// saves on every hide, which covers close() and a dialog's accept/reject.
class FormPositionSaver : public QObject {
 public:
  explicit FormPositionSaver(QWidget* form, std::string iniPath = {});

  const std::string& IniPath() const { return iniPath_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  QWidget* form_;
  std::string iniPath_;
};

}  // namespace vcl
