/*
 * Binds each listing's per-control key actions, focus-in preparations and user exit checks through
 * this one event filter, and adds helpers for date edits and check lists. Tecla, AoEntrar and
 * AoSair store a callback in a map keyed by widget (and key) and install the filter; eventFilter
 * looks the event up in those maps. Keypad Enter uses the bindings made for Return. The
 * conferindo_ flag stops a check from starting another while its own dialog or refocus moves the
 * focus.
 */
#include "zuduzaver/teclas_campos.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QListWidget>
#include <QSignalBlocker>
#include <QWidget>

#include "platform/rtl/convert.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/formatdatetime.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/mask_edit.h"
#include "zuduzaver/UniDeclara.h"
#include "zuduzaver/listing_form.h"

namespace zz {

TTeclasCampos::TTeclasCampos(TListingForm* form) : QObject(form), form_(form) {}

void TTeclasCampos::Tecla(QWidget* w, int key, std::function<void()> acao) {
  // A second binding for the same widget and key replaces the earlier action.
  teclas_[{w, key}] = std::move(acao);
  w->installEventFilter(this);
}

void TTeclasCampos::EnterProximo(QWidget* w) {
  Tecla(w, Qt::Key_Return, [this] { form_->MudaControle(true); });
}

void TTeclasCampos::EnterSeValida(vcl::TMaskEdit* ed) {
  Tecla(ed, Qt::Key_Return, [this, ed] {
    TProcTestaData testa = Pool().ProcTestaData;
    // With no ProcTestaData set, Enter always moves on.
    if (!testa || testa(ed->Text())) form_->MudaControle(true);
  });
}

void TTeclasCampos::UpAnterior(QWidget* w) {
  Tecla(w, Qt::Key_Up, [this] { form_->MudaControle(false); });
}

void TTeclasCampos::AoSair(QWidget* w, std::function<void()> confere) {
  saidas_[w] = std::move(confere);
  w->installEventFilter(this);
}

void TTeclasCampos::AoEntrar(QWidget* w, std::function<void()> prepara) {
  entradas_[w] = std::move(prepara);
  w->installEventFilter(this);
}

bool TTeclasCampos::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(e)->key();
    // Key_Enter is folded into Key_Return, so one binding serves both Enter keys.
    auto it = teclas_.find({watched, key == Qt::Key_Enter ? int(Qt::Key_Return) : key});
    if (it != teclas_.end()) {
      it->second();
      return true;  // swallowed
    }
  } else if (e->type() == QEvent::FocusIn) {
    if (auto it = entradas_.find(watched); it != entradas_.end()) it->second();
  } else if (e->type() == QEvent::FocusOut && !conferindo_) {
    // The user's own move to another control (Tab, Enter, Up, a click); not
    // a switch of window, a menu or the form putting the focus somewhere.
    const Qt::FocusReason r = static_cast<QFocusEvent*>(e)->reason();
    auto it = saidas_.find(watched);
    if (it != saidas_.end() && (r == Qt::TabFocusReason || r == Qt::BacktabFocusReason || r == Qt::MouseFocusReason)) {
      // Raised before the check so focus changes that the check causes (message box, setFocus
      // back) run no nested check.
      conferindo_ = true;
      it->second();
      conferindo_ = false;
    }
  }
  return QObject::eventFilter(watched, e);
}

bool SemData(const vcl::TMaskEdit* ed) {
  const std::string t = ed->Text();
  // The mask's literal when nothing has been typed.
  return t.empty() || t == "  /  /    ";
}

void DataPadrao(vcl::TMaskEdit* ed, int dias) {
  // With dias = 30, an empty edit gets the date 30 days before today; dias = 0 gives today.
  if (SemData(ed)) ed->SetText(rtl::FormatDateTime("dd/mm/yyyy", rtl::Date() - dias));
}

void RecarregaMarcados(QListWidget* lista, const std::function<void()>& enche) {
  const QSignalBlocker calado(lista);
  QStringList marcados;
  for (int i = 0; i < lista->count(); ++i)
    if (lista->item(i)->checkState() == Qt::Checked) marcados << lista->item(i)->text();
  // Ticks are matched by item text: items gone after the refill lose theirs, and duplicate texts
  // are all ticked.
  enche();
  for (int i = 0; i < lista->count(); ++i)
    if (marcados.contains(lista->item(i)->text())) lista->item(i)->setCheckState(Qt::Checked);
}

bool ConfereDatas(vcl::TMaskEdit* ed1, vcl::TMaskEdit* ed2, const char* invertido, vcl::TMaskEdit* volta) {
  rtl::TDateTime d1, d2;
  const char* erro = nullptr;
  if (!rtl::TryStrToDate(ed1->Text(), d1) || !rtl::TryStrToDate(ed2->Text(), d2))
    erro = "Data inválida!";
  else if (d1 > d2)
    erro = invertido;
  if (!erro) return true;
  vcl::ShowMessage(erro);
  volta->setFocus();
  return false;
}

}  // namespace zz
