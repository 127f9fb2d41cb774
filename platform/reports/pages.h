#pragma once
// Where the previewer, the printer and the files take a report's pages from,
// a page at a time: a report laid out again whenever its pages are asked
// for, or a document already held (a saved archive). So a long report is
// never held whole; the previewer keeps only a window of pages near the one
// shown (PageWindow).
#include <deque>
#include <functional>
#include <limits>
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
  // The same for a screen that shows each page as it comes: a page may carry
  // the page count's mark (FillPageCount, layout.h).
  virtual int pagesAsTheyGo(const std::function<bool(Page&)>& page) { return pages(page); }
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
  int pagesAsTheyGo(const std::function<bool(Page&)>& page) override;

 private:
  Report& report_;
  std::function<void()> prepare_;
};

// Every page of a source in one document (tests, checks; a long report
// takes its memory).
Document WholeDocument(PageSource& src);

class PageSpool;

// The page count and the pages near the one shown, as a grid keeps the rows
// around its viewport. The source is laid out as far as the pages asked for
// (the first one at once; the rest by layOut, a slice at a time between the
// screen's events, or when a later page is asked for), each page kept on
// disk (PageSpool) once the next one comes (the first is shown before any
// is written) and never laid out again: a page outside the window is read
// back from there, with its neighbours (the window slides on
// paging forward, takes the pages behind on paging back, a few on either
// side on a jump).
// The layout runs on a stack of its own, on this thread, only inside the
// calls that lay out, so it reads rows and calls handlers as the whole
// layout would. A layout under way is stopped when the window goes. Layout
// errors throw from the call that laid out, and again from any later one.
class PageWindow {
 public:
  static constexpr int kSize = 32;   // pages held at most
  static constexpr int kMargin = 4;  // pages kept on the side the paging came from

  // Lays out the first page (a report of two passes: its first pass first).
  explicit PageWindow(PageSource& src);
  ~PageWindow();
  // Lays out at most `pages` more; answers whether every page is laid out.
  bool layOut(int pages);
  void finish() { layOut(std::numeric_limits<int>::max()); }
  bool done() const { return done_; }
  // The pages laid out so far: the page count once done().
  int count() const { return count_; }
  // Every page, laid out to the end first, from the disk (printing, saving).
  PageSource& laidOut() { return *laidOut_; }
  // Laid out as far as page n when needed; nullptr outside the pages. A page
  // that prints the page count shows "?" until the count is known.
  const Page* page(int n);
  int held() const { return int(held_.size()); }
  int firstHeld() const { return first_; }
  // All the pages, when the window holds them all and they are all laid
  // out; else nothing.
  bool holdsAll() const { return done_ && first_ == 0 && held() == count_; }
  const std::deque<Page>& heldPages() const { return held_; }
  // Page n as read back from the disk, its count filled in as far as known.
  Page spooled(int n) const;

 private:
  class Run;
  void fill(int from, int size);
  PageSource& src_;
  std::unique_ptr<PageSpool> spool_;
  std::unique_ptr<PageSource> laidOut_;
  std::unique_ptr<Run> run_;
  int budget_ = 0;     // pages the current call still lays out
  bool stop_ = false;  // the window goes: the layout stops
  int count_ = 0;
  bool done_ = false;
  int first_ = 0;
  std::deque<Page> held_;
  Page last_;  // page count_ - 1, not on the disk
};

}  // namespace reports
