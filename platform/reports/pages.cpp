#include "platform/reports/pages.h"

#include <sys/mman.h>
#include <ucontext.h>

#include <algorithm>
#include <exception>
#include <mutex>
#include <new>
#include <utility>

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

int ReportPages::pagesAsTheyGo(const std::function<bool(Page&)>& page) {
  if (prepare_) prepare_();
  return LayoutReportAsItGoes(report_, page);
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

#if defined(__SANITIZE_ADDRESS__)
extern "C" void __asan_unpoison_memory_region(const volatile void* addr, size_t size);
extern "C" void __sanitizer_start_switch_fiber(void** fakeStackSave, const void* bottom, size_t size);
extern "C" void __sanitizer_finish_switch_fiber(void* fakeStackSave, const void** bottomOld, size_t* sizeOld);
#endif

// The layout on a stack of its own: resume() runs it until its page handler
// yields or it ends, on the caller's thread, so nothing of it runs between
// the calls. Its error comes out of resume(), each time it is called again.
class PageWindow::Run {
 public:
  explicit Run(std::function<void(Run&)> body) : body_(std::move(body)), stack_(TakeStack()) {
    ::getcontext(&self_);
    self_.uc_stack.ss_sp = stack_;
    self_.uc_stack.ss_size = kStack;
    self_.uc_link = &caller_;
    const auto p = reinterpret_cast<uintptr_t>(this);
    ::makecontext(&self_, reinterpret_cast<void (*)()>(&Run::Entry), 2, unsigned(p >> 32), unsigned(p));
  }
  ~Run() { GiveStack(stack_); }
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;

  bool ended() const { return ended_; }
  void resume() {
    if (!ended_) {
#if defined(__SANITIZE_ADDRESS__)
      void* fake = nullptr;
      __sanitizer_start_switch_fiber(&fake, stack_, kStack);
      ::swapcontext(&caller_, &self_);
      __sanitizer_finish_switch_fiber(fake, nullptr, nullptr);
#else
      ::swapcontext(&caller_, &self_);
#endif
    }
    if (error_) std::rethrow_exception(error_);
  }
  // From inside the body: back to the caller of resume().
  void yield() {
#if defined(__SANITIZE_ADDRESS__)
    void* fake = nullptr;
    __sanitizer_start_switch_fiber(&fake, callerBottom_, callerSize_);
    ::swapcontext(&self_, &caller_);
    __sanitizer_finish_switch_fiber(fake, &callerBottom_, &callerSize_);
#else
    ::swapcontext(&self_, &caller_);
#endif
  }

 private:
  static constexpr size_t kStack = size_t(8) << 20;  // reserved, taken as used
  static constexpr size_t kGuard = 4096;

  // A new stack costs its mapping and a fault on each page the layout
  // touches, a third of laying out a page: the one a finished layout
  // leaves serves the next.
  struct Spare {
    std::mutex lock;
    void* stack = nullptr;
  };
  static Spare& spare() {
    static Spare s;
    return s;
  }
  static void* TakeStack() {
    {
      std::lock_guard<std::mutex> hold(spare().lock);
      if (void* s = std::exchange(spare().stack, nullptr)) {
#if defined(__SANITIZE_ADDRESS__)
        // A layout stopped half-way left its frames' marks behind.
        __asan_unpoison_memory_region(static_cast<char*>(s) + kGuard, kStack - kGuard);
#endif
        return s;
      }
    }
    void* s = ::mmap(nullptr, kStack, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (s == MAP_FAILED) throw std::bad_alloc();
    ::mprotect(s, kGuard, PROT_NONE);  // an overflow faults instead of writing below
    return s;
  }
  static void GiveStack(void* s) {
    {
      std::lock_guard<std::mutex> hold(spare().lock);
      if (!spare().stack) {
        spare().stack = s;
        return;
      }
    }
    ::munmap(s, kStack);
  }

  static void Entry(unsigned hi, unsigned lo) {
    auto* run = reinterpret_cast<Run*>((uintptr_t(hi) << 32) | uintptr_t(lo));
#if defined(__SANITIZE_ADDRESS__)
    __sanitizer_finish_switch_fiber(nullptr, &run->callerBottom_, &run->callerSize_);
#endif
    try {
      run->body_(*run);
    } catch (...) {
      run->error_ = std::current_exception();
    }
    run->ended_ = true;
#if defined(__SANITIZE_ADDRESS__)
    __sanitizer_start_switch_fiber(nullptr, run->callerBottom_, run->callerSize_);
#endif
  }  // on to uc_link: the caller of resume()

  std::function<void(Run&)> body_;
  void* stack_;
  ucontext_t caller_{}, self_{};
  bool ended_ = false;
  std::exception_ptr error_;
  const void* callerBottom_ = nullptr;
  size_t callerSize_ = 0;
};

namespace {

// The window's pages laid out to the end, read back from the disk.
class LaidOutPages : public PageSource {
 public:
  explicit LaidOutPages(PageWindow& w, std::string name) : w_(w), name_(std::move(name)) {}
  std::string name() const override { return name_; }
  int pages(const std::function<bool(Page&)>& page) override {
    w_.finish();
    int n = 0;
    while (n < w_.count()) {
      Page p = w_.spooled(n++);
      if (!page(p)) break;
    }
    return n;
  }

 private:
  PageWindow& w_;
  std::string name_;
};

}  // namespace

PageWindow::PageWindow(PageSource& src)
    : src_(src), spool_(std::make_unique<PageSpool>()), laidOut_(std::make_unique<LaidOutPages>(*this, src.name())) {
  run_ = std::make_unique<Run>([this](Run& run) {
    src_.pagesAsTheyGo([&](Page& p) {
      // The page just laid out is the one most likely asked for next (the
      // first, the next one on): it stays here, and goes to the disk when
      // the next one comes, so the first is shown before any is written.
      if (count_ > 0) spool_->add(last_);
      last_ = std::move(p);
      ++count_;
      if (--budget_ <= 0) run.yield();
      return !stop_;
    });
  });
  layOut(1);
}

PageWindow::~PageWindow() {
  if (run_ && !run_->ended()) {
    stop_ = true;
    try {
      run_->resume();
    } catch (...) {
    }
  }
}

bool PageWindow::layOut(int pages) {
  if (done_ || pages <= 0) return done_;
  budget_ = pages;
  run_->resume();
  if (run_->ended()) {
    done_ = true;
    // The count is known now: the pages held show it.
    if (held() > 0) fill(first_, held());
  }
  return done_;
}

Page PageWindow::spooled(int n) const {
  Page p = n == count_ - 1 ? last_ : spool_->page(n);
  FillPageCount(p, done_ ? count_ : 0);
  return p;
}

const Page* PageWindow::page(int n) {
  if (n < 0) return nullptr;
  if (n >= count_ && !done_) layOut(n + 1 - count_);
  if (n >= count_) return nullptr;
  if (n == first_ + held()) {
    // The next page on: the window slides.
    if (held() == kSize) {
      held_.pop_front();
      ++first_;
    }
    held_.push_back(spooled(n));
  } else if (n == first_ - 1) {
    // Paging back: what precedes.
    fill(n - (kSize - kMargin - 1), kSize);
  } else if (n < first_ || n >= first_ + held()) {
    // A jump: the page and a few on either side.
    fill(n - kMargin, 2 * kMargin + 1);
  }
  return &held_[size_t(n - first_)];
}

void PageWindow::fill(int from, int size) {
  from = std::clamp(from, 0, std::max(0, count_ - size));
  held_.clear();
  first_ = from;
  for (int n = from; n < std::min(count_, from + size); ++n) held_.push_back(spooled(n));
}

}  // namespace reports
