#pragma once
// Where the previewer, the printer and the files take a report's pages from,
// a page at a time: a report laid out again whenever its pages are asked
// for, or a document already held (a saved archive). So a long report is
// never held whole; the previewer keeps only a window of pages near the one
// shown (PageWindow).
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "platform/reports/definition.h"
#include "platform/reports/document.h"

namespace reports {

class PageSource {
 public:
  virtual ~PageSource() = default;
  virtual std::string name() const = 0;
  // Hands the pages over in order while `page` answers true; answers how
  // many it handed. Errors of the layout pass.
  virtual int pages(const std::function<bool(Page&)>& page) = 0;
};

// A document's pages: its own, or the caller's (which must outlive it).
class DocumentPages : public PageSource {
 public:
  explicit DocumentPages(Document&& doc) : own_(std::move(doc)), doc_(&own_) {}
  explicit DocumentPages(const Document* doc) : doc_(doc) {}
  std::string name() const override { return doc_->name; }
  int pages(const std::function<bool(Page&)>& page) override;

 private:
  Document own_;
  const Document* doc_;
};

// The report laid out anew at every call; `prepare` runs first (the rows the
// report reads, the tables its header reads).
class ReportPages : public PageSource {
 public:
  explicit ReportPages(Report& report, std::function<void()> prepare = {})
      : report_(report), prepare_(std::move(prepare)) {}
  std::string name() const override { return report_.documentName; }
  int pages(const std::function<bool(Page&)>& page) override;

 private:
  Report& report_;
  std::function<void()> prepare_;
};

// Every page of a source in one document (tests, checks; a long report
// takes its memory).
Document WholeDocument(PageSource& src);

class PageSpool;

// The page count and the pages near the one shown, as a grid keeps the rows
// around its viewport. The source is laid out once, its pages kept on disk
// (PageSpool) as they come: a page outside the window is read back from
// there, with its neighbours (more pages ahead of the page asked for when it
// lies ahead, more behind when it lies behind), never laid out again.
class PageWindow {
 public:
  static constexpr int kSize = 32;   // pages held at most
  static constexpr int kMargin = 4;  // pages kept on the side the paging came from

  // Lays the source out once to the end: the count and the first pages.
  explicit PageWindow(PageSource& src);
  ~PageWindow();
  // Every page as laid out, from the disk (printing, saving: no new layout).
  PageSource& laidOut() { return *laidOut_; }
  int count() const { return count_; }
  // nullptr outside 0..count-1.
  const Page* page(int n);
  int held() const { return int(held_.size()); }
  int firstHeld() const { return first_; }
  // All the pages, when the window holds them all; else nothing.
  bool holdsAll() const { return first_ == 0 && held() == count_; }
  const std::deque<Page>& heldPages() const { return held_; }

 private:
  void fill(int from);
  std::unique_ptr<PageSpool> spool_;
  std::unique_ptr<PageSource> laidOut_;
  int count_ = 0;
  int first_ = 0;
  std::deque<Page> held_;
};

}  // namespace reports
