/*
 * Installs and removes a key filter through vcl::KeyFilter. Install saves the filter that was
 * active and remove restores it, so hooks stack. While installed, the filter turns an unmodified
 * Tab into a Return key press and an Esc into a click on the exit button, but only for widgets
 * inside the hooked window.
 */
#include "roredez/forms/library_hook.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace roredez {

void LibraryHook::install() {
  if (active_) return;
  saved_ = vcl::KeyFilter::save();
  vcl::KeyFilter::install([this](QObject* receiver, QKeyEvent* e) { return filter(receiver, e); });
  active_ = true;
}

void LibraryHook::remove() {
  if (!active_) return;
  vcl::KeyFilter::restore(saved_);
  active_ = false;
}

bool LibraryHook::filter(QObject* receiver, QKeyEvent* e) {
  // Only keys aimed at this dialog: a message box shown over it keeps its own keys.
  auto* w = qobject_cast<QWidget*>(receiver);
  if (!w || !form_ || w->window() != form_) return false;
  if (e->key() == Qt::Key_Tab && e->modifiers() == Qt::NoModifier) {
    if (e->type() == QEvent::KeyPress) {
      QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
      QApplication::sendEvent(receiver, &enter);
    }
    // The Tab release is swallowed as well as the press, so the widget never sees Tab at all.
    return true;
  }
  if (e->key() == Qt::Key_Escape) {
    if (e->type() == QEvent::KeyPress && exit_) exit_->click();
    return true;
  }
  return false;
}

}  // namespace roredez
