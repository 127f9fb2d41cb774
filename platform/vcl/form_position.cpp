/*
 * Saves and restores a form's geometry in an INI file, in a section named by the form's
 * objectName. Restore reads Width and Height together and Left and Top separately, then limits the
 * size to the form's bounds. A rectangle that is barely visible on any screen is pulled onto the
 * primary screen. Save writes the normal geometry with the frame's corner. FormPositionSaver
 * filters its form's own show and hide events and calls these two functions at those moments.
 */
#include "platform/vcl/form_position.h"

#include "platform/rtl/paths.h"
#include "platform/rtl/version.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <exception>

#include "platform/ini/inifile.h"

namespace vcl {
namespace {

std::string pathOrDefault(const std::string& iniPath) { return iniPath.empty() ? ProgramIniPath() : iniPath; }

// A window counts as reachable while a usable piece of it lies on a screen.
bool onSomeScreen(const QRect& r) {
  // A small window needs only its own size: a window 20 px wide needs 20 px, a large one a 32x16
  // piece. An 800x600 window with a 20 px strip on screen is not reachable.
  const int needW = std::min(r.width(), 32), needH = std::min(r.height(), 16);
  for (const QScreen* s : QGuiApplication::screens()) {
    const QRect v = r.intersected(s->availableGeometry());
    if (v.width() >= needW && v.height() >= needH) return true;
  }
  return false;
}

}  // namespace

std::string ProgramIniPath() { return rtl::ChangeFileExt(rtl::ProgramFile(), ".ini"); }

void RestoreFormPosition(QWidget& form, const std::string& iniPath) {
  const std::string sec = form.objectName().toStdString();
  // A form without an objectName has no section, so it is left alone, as it is in
  // SaveFormPosition.
  if (sec.empty()) return;
  QPoint pos = form.pos();
  QSize size = form.size();
  try {
    const ini::TIniFile f(pathOrDefault(iniPath));
    const int w = f.ReadInteger(sec, "Width", 0), h = f.ReadInteger(sec, "Height", 0);
    // A size is taken only when both values are positive; one missing keeps the form's own size.
    if (w > 0 && h > 0) size = QSize(w, h);
    pos = QPoint(f.ReadInteger(sec, "Left", pos.x()), f.ReadInteger(sec, "Top", pos.y()));
  } catch (const std::exception&) {
    return;  // an unreadable file keeps the form as it is
  }
  size = size.boundedTo(form.maximumSize()).expandedTo(form.minimumSize());
  if (!onSomeScreen(QRect(pos, size))) {
    if (const QScreen* primary = QGuiApplication::primaryScreen()) {
      const QRect a = primary->availableGeometry();
      size = size.boundedTo(a.size()).expandedTo(form.minimumSize());
      // The std::max keeps clamp's upper bound at or above the lower bound when the window is as
      // wide as the screen. Example: area x 0..1919, width 800, Left 3000 gives a bound of 1120,
      // so x becomes 1120.
      pos = QPoint(std::clamp(pos.x(), a.left(), std::max(a.left(), a.right() + 1 - size.width())),
                   std::clamp(pos.y(), a.top(), std::max(a.top(), a.bottom() + 1 - size.height())));
    }
  }
  form.resize(size);
  form.move(pos);
}

void SaveFormPosition(const QWidget& form, const std::string& iniPath) {
  const std::string sec = form.objectName().toStdString();
  if (sec.empty()) return;
  // The normal geometry, also when the form is maximized; Left/Top are the
  // frame's corner, as move() takes it back.
  const QRect g = form.isMaximized() || form.isMinimized() ? form.normalGeometry() : form.geometry();
  if (g.width() <= 0 || g.height() <= 0) return;
  // geometry() minus pos() is the frame's offset. With pos (100,50), a client corner at (108,80)
  // and a normal corner at (208,130), it writes Left 200 and Top 100.
  const QPoint frame = g.topLeft() - (form.geometry().topLeft() - form.pos());
  try {
    ini::TIniFile f(pathOrDefault(iniPath));
    f.WriteInteger(sec, "Left", frame.x());
    f.WriteInteger(sec, "Top", frame.y());
    f.WriteInteger(sec, "Width", g.width());
    f.WriteInteger(sec, "Height", g.height());
  } catch (const std::exception&) {
    // A program folder that cannot be written keeps the form where it opens.
  }
}

FormPositionSaver::FormPositionSaver(QWidget* form, std::string iniPath)
    : QObject(form), form_(form), iniPath_(std::move(iniPath)) {
  form->installEventFilter(this);
}

bool FormPositionSaver::eventFilter(QObject* watched, QEvent* e) {
  // Spontaneous shows and hides come from the window system, for example on minimise and restore,
  // and are ignored. Only the program's own show and hide save or restore.
  if (watched == form_ && !e->spontaneous()) {
    if (e->type() == QEvent::Show)
      RestoreFormPosition(*form_, iniPath_);
    else if (e->type() == QEvent::Hide)
      SaveFormPosition(*form_, iniPath_);
  }
  // The base call does not stop the event, so the form still sees every show and hide.
  return QObject::eventFilter(watched, e);
}

}  // namespace vcl
