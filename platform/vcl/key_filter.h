#pragma once
// One application-wide key hook. A form that takes the keyboard saves the hook
// in force, installs its own, and restores the saved one when it closes.
#include <functional>
#include <memory>

class QKeyEvent;
class QObject;

namespace vcl {

class KeyFilter {
 public:
  // Sees every key press and release aimed at a widget, before the widget.
  // True consumes the key.
  using Handler = std::function<bool(QObject* receiver, QKeyEvent* event)>;

  // The hook in force at save() time (possibly none).
  class Saved {
    friend class KeyFilter;
    std::shared_ptr<const Handler> handler_;
  };

  static void install(Handler handler);
  static Saved save();
  static void restore(const Saved& saved);
  static void remove();
  static bool installed();

  // Called by the application frame for each key event; false when no hook
  // is installed or the hook let the key through.
  static bool dispatch(QObject* receiver, QKeyEvent* event);
};

}  // namespace vcl
