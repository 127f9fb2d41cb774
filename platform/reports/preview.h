#pragma once
// TFPreview: the screen preview of a report. Docked into a panel of
// the form that asked for it (the listing form's Pn_Parent), or a borderless
// window of its own. Toolbar: first/prior/next/last page, zoom, print, save
// as ".raf" or PDF, exit; keys Esc, Page Up/Down (Ctrl: first/last).
//
// Each previewer remembers the panel it docked into and, when it goes, gives
// the focus back to that panel only; a form closes its own preview with
// TFPreview::dockedIn(Pn_Parent)->close(), never another form's. Connect to
// destroyed() to learn that the preview is gone.
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

#include "platform/reports/document.h"
#include "platform/reports/pages.h"
#include "platform/reports/preview_state.h"

class QLabel;
class QPrinter;
class QScrollArea;
class QTimer;
class QToolButton;

namespace reports {

class LongWait;
class PageView;

// The listing's "Imprimir": the print dialog (or `choose`, which sets up the
// printer and answers false to cancel), then the chosen pages, laid out as
// they print; a long print says how far it is and Esc stops it (the job is
// given up; a file printed to is not left under its name). `count` bounds
// the pages offered (0: not known yet). Answers whether it printed (false:
// cancelled or stopped); printer errors and a range without pages of the
// report throw EReportError.
bool PrintWithDialog(PageSource& pages, int count, QWidget* parent, const std::function<bool(QPrinter&)>& choose = {});
bool PrintWithDialog(const Document& doc, QWidget* parent, const std::function<bool(QPrinter&)>& choose = {});

class TFPreview : public QWidget {
  Q_OBJECT
 public:
  // Shown at once: docked, it fills the panel; otherwise a borderless window.
  // It shows the first page as soon as it is laid out; the rest is laid out
  // a slice at a time while the screen waits for the user (or at once as far
  // as a page asked for), each page once, to the disk; it holds a window of
  // pages near the one shown (PageWindow), and prints and saves from the disk
  // too. Until the last page is laid out the page count shown is the pages
  // so far, and a page that prints the count shows "?" there. A layout error
  // after the first page is shown in a box, and the preview goes.
  explicit TFPreview(std::unique_ptr<PageSource> pages, QWidget* dockPanel = nullptr);
  explicit TFPreview(Document doc, QWidget* dockPanel = nullptr);
  ~TFPreview() override;

  // A previewer showing a saved archive; throws EArchiveError.
  static TFPreview* openArchive(const std::string& path, QWidget* dockPanel = nullptr);
  // The previewer docked in this panel, or nullptr.
  static TFPreview* dockedIn(QWidget* panel);

  // Every page: those held when they are all held, else read back from the
  // disk (tests, checks; a long report takes its memory).
  Document document();
  // Whether every page is laid out; layOutWhole lays out the rest now, false
  // when that failed (the preview then goes).
  bool allLaidOut() const { return window_->done(); }
  bool layOutWhole();
  // The pages held now, and the page shown (nullptr without pages).
  int heldPages() const { return window_->held(); }
  const Page* shownPage() { return window_->page(state_.page()); }
  PreviewState& state() { return state_; }
  QWidget* dockPanel() const { return panel_; }

  // Toolbar actions (the buttons call these).
  void BtFirstClick();
  void BtPriorClick();
  void BtNextClick();
  void BtLastClick();
  void BtZoomClick();
  void BtPrinterClick();
  void ToolButton2Click();  // save as archive
  void BtExitClick();
  // Answers whether the key was consumed.
  bool FormKeyDown(int key, Qt::KeyboardModifiers modifiers);

  // Each writes the pages as they were laid out.
  void saveArchive(const std::string& path);  // throws EArchiveError
  void savePdf(const std::string& path);      // throws EReportError
  // A name ending in ".pdf" (any case) gives a PDF file, any other an archive.
  void save(const std::string& path);

  // The user's documents folder + "Report" + ".raf" (the program's folder
  // may be read-only).
  std::string proposedArchiveName() const;

  // Replaceable questions (tests, other hosts). askLocation gets the proposed
  // name and answers the text typed (a cancel answers the proposed name);
  // default an input box "Salvar Relatório" / "Local". choosePrinter sets up
  // the printer and answers false to cancel; default the print dialog.
  std::function<std::string(const std::string& proposed)> askLocation;
  std::function<bool(QPrinter& printer)> choosePrinter;

  // The picture of the page shown, as the viewer paints it (tests).
  QImage renderCurrentPage() const;

 protected:
  void closeEvent(QCloseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;
  void changeEvent(QEvent* e) override;

 private:
  void pageChanged();
  void navigate(bool (PreviewState::*move)(), int needed);
  // Runs a step that lays out; a layout error is shown and the preview goes.
  bool laysOut(const std::function<void()>& step);
  void layOutSlice();
  // The rest laid out under `wait` (Esc stops it, the preview as it was);
  // false when stopped or failed.
  bool layOutAll(LongWait& wait);
  void saveFrom(PageSource& pages, const std::string& path);

  std::unique_ptr<PageSource> pages_;
  std::unique_ptr<PageWindow> window_;
  PreviewState state_;
  QPointer<QWidget> panel_;
  PageView* view_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QLabel* pageLabel_ = nullptr;
  QTimer* layoutTimer_ = nullptr;  // the rest laid out between the user's events
};

}  // namespace reports
