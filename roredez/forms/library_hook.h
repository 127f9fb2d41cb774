#pragma once
// The library's key hook while one of its dialogs is up: Tab acts as Enter,
// and Esc clicks the dialog's exit button. A dialog installs it when shown
// and gives the previous hook back when hidden, so dialogs opened from the
// pick list stack over it.
#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include "platform/vcl/key_filter.h"

namespace roredez {

class LibraryHook {
 public:
  LibraryHook(QWidget* form, QAbstractButton* exitButton) : form_(form), exit_(exitButton) {}
  ~LibraryHook() { remove(); }
  void install();
  void remove();
  bool active() const { return active_; }

 private:
  bool filter(QObject* receiver, QKeyEvent* e);

  QPointer<QWidget> form_;
  QPointer<QAbstractButton> exit_;
  vcl::KeyFilter::Saved saved_;
  bool active_ = false;
};

}  // namespace roredez
