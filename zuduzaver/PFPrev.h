#pragma once
// TPFPreview: a closed text document on screen, paged by 67 lines, zoomed,
// printed again on the document's printer and saved as ".txt" or ".art".
// Each window keeps its own document: the printer stream as pieces (control
// strings apart from text, so they reach the printer intact), and the names
// of its plain and coded copies, which it deletes when it closes.
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

#include "zuduzaver/PrintFast.h"

class QLabel;
class QPlainTextEdit;
class QToolButton;

namespace zz {

class TPFPreview : public QWidget {
  Q_OBJECT
 public:
  explicit TPFPreview(TFormStyle style);
  ~TPFPreview() override;

  QPlainTextEdit* RichEdit1;
  std::vector<Trecho> RichEdit2;  // the printer stream of the document shown
  QToolButton *BtFirst, *BtPrior, *BtNext, *BtLast, *BtZoom, *ToolButton1, *BtPrinter, *BtFile, *BtExit;
  QLabel* Lb_Zoon;
  TPrintFast PrintFast1;
  std::string NomeRelatorio;
  std::function<void()> AoFecharVisualizacao, AoAtivarVisualizacao;
  std::string ArquivoTexto, ArquivoCodigos;  // this window's copies

  void FormActivate();
  void BtFirstClick();
  void BtPriorClick();
  void BtNextClick();
  void BtLastClick();
  void BtZoomClick(int tag);
  void BtPrinterClick();
  void BtFileClick();
  // The line of the caret.
  int Linha() const;
  void VaiParaLinha(int linha);

 protected:
  bool event(QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;
};

// The preview windows open now.
std::vector<TPFPreview*> Previews();
// Made hidden at a preview document's open; filled and shown at its close.
TPFPreview* CriaPreview(TPrintFast& dono);
void MostraPreview(TPFPreview* janela, const std::string& textoCp1252, std::vector<Trecho> trechos,
                   const std::string& arquivoTexto, const std::string& arquivoCodigos);
// Closes the open previews of a report name.
void FechaPreviews(const std::string& nomeRelatorio);

}  // namespace zz
