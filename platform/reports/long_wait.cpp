#include "platform/reports/long_wait.h"

#include <QApplication>
#include <QProgressDialog>

#include "platform/vcl/dialogs.h"

namespace reports {

std::string WaitState::text(int page, int total) const {
  std::string t = what_ + ": página " + std::to_string(page);
  if (total > 0) t += " de " + std::to_string(total);
  return t;
}

int64_t& LongWait::showAfterMs() {
  static int64_t ms = 2000;
  return ms;
}

LongWait::LongWait(QWidget* parent, std::string what) : state_(std::move(what), showAfterMs()), parent_(parent) {
  clock_.start();
}

LongWait::~LongWait() { delete box_; }

void LongWait::step(int page, int total) {
  if (!box_ && state_.shows(clock_.elapsed())) {
    box_ = new QProgressDialog(parent_ ? parent_->window() : nullptr);
    box_->setObjectName("Espera");
    box_->setWindowTitle(QString::fromStdString(vcl::defaultCaption()));
    box_->setCancelButtonText(QStringLiteral("Interromper"));
    box_->setWindowModality(Qt::ApplicationModal);
    box_->setAutoClose(false);
    box_->setAutoReset(false);
    box_->setMinimumDuration(0);
    // "Interromper", Esc, or the box closed.
    QObject::connect(box_, &QProgressDialog::canceled, box_, [this] { stopped_ = true; });
    QObject::connect(box_, &QDialog::rejected, box_, [this] { stopped_ = true; });
    box_->show();
  }
  // The screen answers a few times a second; a step costs no more than that.
  const int64_t now = clock_.elapsed();
  if (now - pumpedAt_ < 50 && !stopped_) return;
  pumpedAt_ = now;
  if (box_) {
    box_->setMaximum(state_.maximum(total));
    if (total > 0) box_->setValue(std::min(page, total));
    box_->setLabelText(QString::fromStdString(state_.text(page, total)));
    // The box is modal: the user's input reaches it alone.
    QCoreApplication::processEvents();
  } else {
    // Before the box the screen repaints, but takes no click or key.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  }
  if (stopped_) throw EStopped();
}

int WaitedPages::pages(const std::function<bool(Page&)>& page) {
  int n = 0;
  return src_.pages([&](Page& p) {
    wait_.step(n++, total_);
    return page(p);
  });
}

}  // namespace reports
