#include "platform/reports/pages.h"

#include <algorithm>

#include "platform/reports/archive.h"
#include "platform/reports/layout.h"

namespace reports {

int DocumentPages::pages(const std::function<bool(Page&)>& page) {
  int n = 0;
  for (const Page& p : doc_->pages) {
    Page copy = p;
    ++n;
    if (!page(copy)) break;
  }
  return n;
}

int ReportPages::pages(const std::function<bool(Page&)>& page) {
  if (prepare_) prepare_();
  return LayoutReportWhile(report_, page);
}

Document WholeDocument(PageSource& src) {
  Document doc;
  doc.name = src.name();
  src.pages([&doc](Page& p) {
    doc.pages.push_back(std::move(p));
    return true;
  });
  return doc;
}

PageWindow::PageWindow(PageSource& src)
    : spool_(std::make_unique<PageSpool>()), laidOut_(std::make_unique<SpooledPages>(*spool_, src.name())) {
  count_ = src.pages([this](Page& p) {
    spool_->add(p);
    if (held_.size() < size_t(kSize)) held_.push_back(std::move(p));
    return true;
  });
}

PageWindow::~PageWindow() = default;

const Page* PageWindow::page(int n) {
  if (n < 0 || n >= count_) return nullptr;
  if (n < first_ || n >= first_ + held()) {
    // Paging forward keeps what follows; paging back what precedes.
    fill(n > first_ ? n - kMargin : n - (kSize - kMargin - 1));
  }
  return &held_[size_t(n - first_)];
}

void PageWindow::fill(int from) {
  from = std::clamp(from, 0, std::max(0, count_ - kSize));
  held_.clear();
  first_ = from;
  for (int n = from; n < std::min(count_, from + kSize); ++n) held_.push_back(spool_->page(n));
}

}  // namespace reports
