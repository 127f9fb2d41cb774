#include "platform/vcl/key_filter.h"

#include <utility>

namespace vcl {
namespace {
std::shared_ptr<const KeyFilter::Handler> g_handler;
}

void KeyFilter::install(Handler handler) {
  g_handler = handler ? std::make_shared<const Handler>(std::move(handler)) : nullptr;
}

KeyFilter::Saved KeyFilter::save() {
  Saved saved;
  saved.handler_ = g_handler;
  return saved;
}

void KeyFilter::restore(const Saved& saved) { g_handler = saved.handler_; }

void KeyFilter::remove() { g_handler.reset(); }

bool KeyFilter::installed() { return g_handler != nullptr; }

bool KeyFilter::dispatch(QObject* receiver, QKeyEvent* event) {
  // Held by a copy: the hook may install another one while it runs.
  std::shared_ptr<const Handler> handler = g_handler;
  return handler && (*handler)(receiver, event);
}

}  // namespace vcl
