#pragma once
// TFPreview: the screen preview of a laid-out report. Docked into a panel of
// the form that asked for it (the listing form's Pn_Parent), or a borderless
// window of its own. Toolbar: first/prior/next/last page, zoom, print, save
// as ".raf", exit; keys Esc, Page Up/Down (Ctrl: first/last).
//
// Each previewer remembers the panel it docked into and, when it goes, gives
// the focus back to that panel only; a form closes its own preview with
// TFPreview::dockedIn(Pn_Parent)->close(), never another form's. Connect to
// destroyed() to learn that the preview is gone.
#include <QPointer>
#include <QWidget>

#include <functional>
#include <string>

#include "platform/reports/document.h"
#include "platform/reports/preview_state.h"

class QLabel;
class QPrinter;
class QScrollArea;
class QToolButton;

namespace reports {

class PageView;

// The listing's "Imprimir": the print dialog (or `choose`, which sets up the
// printer and answers false to cancel), then the chosen pages. Answers
// whether it printed; printer errors throw EReportError.
bool PrintWithDialog(const Document& doc, QWidget* parent,
                     const std::function<bool(QPrinter&)>& choose = {});

class TFPreview : public QWidget {
  Q_OBJECT
 public:
  // Shown at once: docked, it fills the panel; otherwise a borderless window.
  explicit TFPreview(Document doc, QWidget* dockPanel = nullptr);
  ~TFPreview() override;

  // A previewer showing a saved archive; throws EArchiveError.
  static TFPreview* openArchive(const std::string& path, QWidget* dockPanel = nullptr);
  // The previewer docked in this panel, or nullptr.
  static TFPreview* dockedIn(QWidget* panel);

  const Document& document() const { return doc_; }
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

  void saveArchive(const std::string& path) const;  // throws EArchiveError
  void savePdf(const std::string& path) const;      // throws EReportError

  // "Program folder" + "Report" + ".raf".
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
  void navigate(bool (PreviewState::*move)());

  Document doc_;
  PreviewState state_;
  QPointer<QWidget> panel_;
  PageView* view_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QLabel* pageLabel_ = nullptr;
};

}  // namespace reports
