#include "platform/reports/preview_state.h"

#include <algorithm>

namespace reports {

void PreviewState::setPageCount(int n) {
  count_ = std::max(0, n);
  page_ = std::clamp(page_, 0, std::max(0, count_ - 1));
}

bool PreviewState::goTo(int page) {
  if (count_ == 0) return false;
  int p = std::clamp(page, 0, count_ - 1);
  if (p == page_) return false;
  page_ = p;
  return true;
}

PreviewState::KeyResult PreviewState::keyAction(int key, Qt::KeyboardModifiers modifiers) {
  // Keypad state says where the key is, not how it was pressed.
  Qt::KeyboardModifiers mods = modifiers & ~Qt::KeypadModifier;
  switch (key) {
    case Qt::Key_Escape:
      return {true, Action::Close};
    case Qt::Key_PageDown:
      if (mods == Qt::NoModifier) return {true, Action::Next};
      if (mods == Qt::ControlModifier) return {true, Action::Last};
      return {true, Action::None};
    case Qt::Key_PageUp:
      if (mods == Qt::NoModifier) return {true, Action::Prior};
      if (mods == Qt::ControlModifier) return {true, Action::First};
      return {true, Action::None};
    // As in a document: End and Home (Ctrl too) go to the last and first page.
    case Qt::Key_End:
      if (mods == Qt::NoModifier || mods == Qt::ControlModifier) return {true, Action::Last};
      return {};
    case Qt::Key_Home:
      if (mods == Qt::NoModifier || mods == Qt::ControlModifier) return {true, Action::First};
      return {};
    default:
      return {};
  }
}

}  // namespace reports
