#pragma once
// The keys and exit checks of a listing's fields, its date edits above all:
// Enter moves to the next
// control (on a date edit that the host must accept first, only then), Up to
// the previous one, and leaving an edit for another control of the form runs
// its check, which may put the focus back. Esc stays the frame's. The keys
// are taken on the controls themselves, not through an application-wide
// hook: several listings are open at once, each with its own keys.
#include <QObject>

#include <functional>
#include <map>
#include <string>

class QListWidget;

namespace vcl {
class TMaskEdit;
}  // namespace vcl

namespace zz {

class TListingForm;

class TTeclasCampos : public QObject {
 public:
  explicit TTeclasCampos(TListingForm* form);

  // `key` on `w` runs `acao`; the key is swallowed.
  void Tecla(QWidget* w, int key, std::function<void()> acao);
  // Enter on `w`: the key is swallowed and the focus moves on.
  void EnterProximo(QWidget* w);
  // Enter on `ed`: swallowed; the focus moves on only when ProcTestaData
  // accepts the text.
  void EnterSeValida(vcl::TMaskEdit* ed);
  // Up on `w`: swallowed, the focus goes to the previous control (also in a
  // check list, instead of the previous item).
  void UpAnterior(QWidget* w);
  // The user leaving `w` for another control of the form runs `confere`.
  void AoSair(QWidget* w, std::function<void()> confere);
  // Entering `w` runs `prepara` (an empty date field gets its default).
  void AoEntrar(QWidget* w, std::function<void()> prepara);

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  TListingForm* form_;
  std::map<std::pair<QObject*, int>, std::function<void()>> teclas_;
  std::map<QObject*, std::function<void()>> saidas_, entradas_;
  bool conferindo_ = false;
};

// An empty date edit ("  /  /    " or nothing) gets today less `dias`.
bool SemData(const vcl::TMaskEdit* ed);
void DataPadrao(vcl::TMaskEdit* ed, int dias);

// A check list refilled by `enche` (at an activation: the end of a message
// box or a pick list among them) with the items ticked before ticked again,
// those that are still there. Without signals while it is refilled.
void RecarregaMarcados(QListWidget* lista, const std::function<void()>& enche);

// "Data inválida!" when either text is no date, `invertido` when the first
// is after the second; each puts the focus back on `volta`. True when both
// dates stand.
bool ConfereDatas(vcl::TMaskEdit* ed1, vcl::TMaskEdit* ed2, const char* invertido, vcl::TMaskEdit* volta);

}  // namespace zz
