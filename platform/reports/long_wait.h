#pragma once
// A long run of work the user may stop: laying out every page, printing,
// saving. After about two seconds it says how far it is in a box whose
// "Interromper" (or Esc) stops it; the work stops at its next step, by
// EStopped, and leaves what it was working on as it was.
#include <QElapsedTimer>
#include <QPointer>

#include <cstdint>
#include <stdexcept>
#include <string>

#include "platform/reports/pages.h"

class QProgressDialog;
class QWidget;

namespace reports {

// The user stopped the work: nothing more is said about it.
class EStopped : public std::runtime_error {
 public:
  EStopped() : std::runtime_error("Interrompido") {}
};

// What the wait shows and when, without a widget.
class WaitState {
 public:
  // `what`: the work ("Imprimindo"); the box shows from `showAfterMs` on.
  WaitState(std::string what, int64_t showAfterMs) : what_(std::move(what)), showAfterMs_(showAfterMs) {}
  void setWhat(std::string what) { what_ = std::move(what); }
  bool shows(int64_t elapsedMs) const { return elapsedMs >= showAfterMs_; }
  // "Imprimindo: página 3 de 10", or without a known total "...: página 3".
  std::string text(int page, int total) const;
  // The bar's range: 0..total, or a busy bar (0..0) while the total is not known.
  int maximum(int total) const { return total > 0 ? total : 0; }

 private:
  std::string what_;
  int64_t showAfterMs_;
};

class LongWait {
 public:
  LongWait(QWidget* parent, std::string what);
  ~LongWait();
  LongWait(const LongWait&) = delete;
  LongWait& operator=(const LongWait&) = delete;
  void setWhat(std::string what) { state_.setWhat(std::move(what)); }
  // Between two steps: `page` pages done of `total` (0: not known yet).
  // Shows the box once the wait is long and lets the screen answer (only
  // the box takes the user's input); throws EStopped once the user stopped.
  void step(int page, int total = 0);

  // Milliseconds before the box shows (two seconds; a test shows it at once).
  static int64_t& showAfterMs();

 private:
  WaitState state_;
  QPointer<QWidget> parent_;
  QElapsedTimer clock_;
  QProgressDialog* box_ = nullptr;
  int64_t pumpedAt_ = -1000;
  bool stopped_ = false;
};

// The pages of `src` with a step of `wait` before each (`total`: the pages
// there are, 0 when not known).
class WaitedPages : public PageSource {
 public:
  WaitedPages(PageSource& src, LongWait& wait, int total) : src_(src), wait_(wait), total_(total) {}
  std::string name() const override { return src_.name(); }
  int pages(const std::function<bool(Page&)>& page) override;

 private:
  PageSource& src_;
  LongWait& wait_;
  int total_;
};

}  // namespace reports
