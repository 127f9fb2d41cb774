#pragma once
// What the previewer decides, apart from its widgets: the page shown, the
// zoom cycle, the keys and the close gate. The widget (preview.h) only
// forwards clicks and keys here and paints the result.
#include <Qt>

namespace reports {

class PreviewState {
 public:
  explicit PreviewState(int pageCount = 0) { setPageCount(pageCount); }

  void setPageCount(int n);
  int pageCount() const { return count_; }
  int page() const { return page_; }  // 0-based; 0 when there are no pages

  // Each answers whether the page changed.
  bool first() { return goTo(0); }
  bool prior() { return goTo(page_ - 1); }
  bool next() { return goTo(page_ + 1); }
  bool last() { return goTo(count_ - 1); }
  bool goTo(int page);

  // 100 -> 25 -> 50 -> 75 -> 100: 100 becomes 25, anything else grows by 25.
  int zoom() const { return zoom_; }
  void zoomClick() { zoom_ = zoom_ == 100 ? 25 : zoom_ + 25; }

  enum class Action { None, Close, First, Prior, Next, Last };
  struct KeyResult {
    bool consumed = false;
    Action action = Action::None;
  };
  // Esc closes; Page Down: next, with Ctrl alone last; Page Up: prior, with
  // Ctrl alone first; other modifiers consume the key and do nothing. End
  // and Home (alone or with Ctrl): last and first.
  static KeyResult keyAction(int key, Qt::KeyboardModifiers modifiers);

  // Close gate: the first request after creation or activation is accepted;
  // later ones are refused until the next activation.
  bool closeQuery() {
    bool ok = podeFechar_;
    podeFechar_ = false;
    return ok;
  }
  void activate() { podeFechar_ = true; }
  bool podeFechar() const { return podeFechar_; }

 private:
  int count_ = 0;
  int page_ = 0;
  int zoom_ = 100;
  bool podeFechar_ = true;
};

}  // namespace reports
