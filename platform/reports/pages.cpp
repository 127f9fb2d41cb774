#include "platform/reports/pages.h"

#include <algorithm>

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

PageWindow::PageWindow(PageSource& src) : src_(src) {
  count_ = src_.pages([this](Page& p) {
    if (held_.size() < size_t(kSize)) held_.push_back(std::move(p));
    return true;
  });
}

const Page* PageWindow::page(int n) {
  if (n < 0 || n >= count_) return nullptr;
  if (n < first_ || n >= first_ + held()) {
    // Paging forward keeps what follows; paging back what precedes.
    fill(n > first_ ? n - kMargin : n - (kSize - kMargin - 1));
    if (n < first_ || n >= first_ + held()) return nullptr;  // the report got shorter
  }
  return &held_[size_t(n - first_)];
}

void PageWindow::fill(int from) {
  from = std::clamp(from, 0, std::max(0, count_ - kSize));
  held_.clear();
  first_ = from;
  int index = 0;
  const int handed = src_.pages([&](Page& p) {
    if (index++ >= from) held_.push_back(std::move(p));
    return index < from + kSize;
  });
  // The rows may have changed since the count was taken.
  if (handed < from + kSize) count_ = handed;
}

}  // namespace reports
