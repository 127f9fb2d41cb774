#include "pdv/sale/screen/campo_venda.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QSet>

#include "pdv/sale/screen/pixels_guardados.h"

namespace venda {

namespace {

// Every single key any editing command is bound to on this platform; the
// line edit matches a key without its keypad and group-switch modifiers.
bool KeyDeComando(const QKeyEvent& ev) {
  static const QSet<int> comandos = [] {
    QSet<int> s;
    for (int k = QKeySequence::UnknownKey + 1; k <= QKeySequence::Cancel + 64; ++k)
      for (const QKeySequence& q : QKeySequence::keyBindings(QKeySequence::StandardKey(k)))
        if (q.count() == 1) s.insert(q[0].toCombined());
    return s;
  }();
  const int chave = (ev.modifiers() | ev.key()) & ~(Qt::KeypadModifier | Qt::GroupSwitchModifier);
  return comandos.contains(chave);
}

bool SemModificador(const QKeyEvent& ev) {
  const Qt::KeyboardModifiers m = ev.modifiers();
  return m == Qt::NoModifier || m == Qt::ShiftModifier || m == Qt::KeypadModifier;
}

// A character key: what it types is printable ASCII.
bool Caractere(const QKeyEvent& ev) {
  if (ev.key() >= Qt::Key_Escape || !SemModificador(ev) || ev.text().isEmpty()) return false;
  for (QChar c : ev.text())
    if (c.unicode() < 0x20 || c.unicode() > 0x7e) return false;
  return true;
}

// No character that reads right to left: typing ASCII keeps the text's
// direction the field's own.
bool EsquerdaParaDireita(const QString& t) {
  for (QChar c : t)
    if (c.unicode() > 0xff) return false;
  return true;
}

// Looks kept for each field.
constexpr size_t kAparencias = 4;

// The image the painter draws on, with the field's place in it, when the
// whole field and nothing else is being painted.
QImage* Imagem(QPainter& p, const QRect& r, QRect& lugar) {
  QImage* img = ImagemDoPintor(p, r, lugar);
  return img && p.paintEngine()->systemClip() == QRegion(lugar) ? img : nullptr;
}

// Enter without a modifier (or from the keypad): the line edit leaves it to
// the window's shortcuts in any state, once it has matched it against every
// command.
bool EnterSimples(const QKeyEvent& ev) {
  return (ev.key() == Qt::Key_Return || ev.key() == Qt::Key_Enter) &&
         (ev.modifiers() == Qt::NoModifier || ev.modifiers() == Qt::KeypadModifier);
}

}  // namespace

void SemModelagem(QWidget* w) {
  const QFont atual = w->font();
  if (atual.styleStrategy() & QFont::PreferNoShaping) return;
  QFont f;
  f.setStyleStrategy(QFont::StyleStrategy(atual.styleStrategy() | QFont::PreferNoShaping));
  // A font set on the widget itself stays, with the strategy added.
  w->setFont(w->testAttribute(Qt::WA_SetFont) ? f.resolve(atual) : f);
}

CampoVenda::CampoVenda(QWidget* pai) : QLineEdit(pai) {
  SemModelagem(this);
  for (QObject* o : children())
    if (qstrcmp(o->metaObject()->className(), "QWidgetLineControl") == 0) {
      controle_ = o;
      o->installEventFilter(this);
    }
}

bool CampoVenda::eventFilter(QObject* o, QEvent* ev) {
  if (o == controle_ && ev->type() == QEvent::Timer) cursorAceso_ = false;
  return QLineEdit::eventFilter(o, ev);
}

void MostraTexto(QLineEdit* campo, const QString& texto) {
  if (campo->text() == texto && campo->inputMask().isEmpty() && !campo->hasSelectedText() &&
      campo->cursorPosition() == texto.size() && !campo->isModified() && !campo->isUndoAvailable() &&
      !campo->isRedoAvailable())
    return;
  campo->setText(texto);
}

bool CampoVenda::event(QEvent* ev) {
  if (ev->type() == QEvent::ShortcutOverride) {
    auto* k = static_cast<QKeyEvent*>(ev);
    if (EnterSimples(*k) && !completer()) return QWidget::event(ev);
    if (!KeyDeComando(*k)) {
      // The line edit's own answer for a key that is no command.
      if (SemModificador(*k)) {
        if (k->key() < Qt::Key_Escape) {
          if (!isReadOnly()) k->accept();
        } else {
          switch (k->key()) {
            case Qt::Key_Delete:
            case Qt::Key_Backspace:
              if (!isReadOnly()) k->accept();
              break;
            case Qt::Key_Home:
            case Qt::Key_End:
            case Qt::Key_Left:
            case Qt::Key_Right:
              k->accept();
              break;
            default:
              break;
          }
        }
      }
      return QWidget::event(ev);
    }
  }
  return QLineEdit::event(ev);
}

void CampoVenda::keyPressEvent(QKeyEvent* ev) {
  if (!Caractere(*ev) || KeyDeComando(*ev) || completer() || echoMode() != Normal ||
      layoutDirection() != Qt::LeftToRight || testAttribute(Qt::WA_SetLayoutDirection) ||
      !EsquerdaParaDireita(text())) {
    QLineEdit::keyPressEvent(ev);
    return;
  }
  if (isReadOnly()) {
    ev->ignore();
    return;
  }
  insert(ev->text());
  ev->accept();
  // A key taken restarts the cursor's blinking, as its release does.
  QKeyEvent solta(QEvent::KeyRelease, ev->key(), ev->modifiers(), ev->text());
  QLineEdit::event(&solta);
}

void CampoVenda::keyReleaseEvent(QKeyEvent* ev) {
  QLineEdit::keyReleaseEvent(ev);
  cursorAceso_ = true;
}

void CampoVenda::focusInEvent(QFocusEvent* ev) {
  QLineEdit::focusInEvent(ev);
  cursorAceso_ = true;
}

void CampoVenda::inputMethodEvent(QInputMethodEvent* ev) {
  QLineEdit::inputMethodEvent(ev);
  compondo_ = !ev->preeditString().isEmpty();
}

void CampoVenda::dragEnterEvent(QDragEnterEvent* ev) {
  arrastando_ = true;
  QLineEdit::dragEnterEvent(ev);
}

void CampoVenda::dragMoveEvent(QDragMoveEvent* ev) {
  arrastando_ = true;
  QLineEdit::dragMoveEvent(ev);
}

void CampoVenda::dragLeaveEvent(QDragLeaveEvent* ev) {
  arrastando_ = false;
  QLineEdit::dragLeaveEvent(ev);
}

void CampoVenda::focusOutEvent(QFocusEvent* ev) {
  arrastando_ = false;
  cursorAceso_ = false;
  QLineEdit::focusOutEvent(ev);
}

CampoVenda::Medidas CampoVenda::MedidasAtuais() const {
  return {size(), font(), int(alignment()), layoutDirection(), textMargins(), style()};
}

bool CampoVenda::TextoCabe() const {
  const QString t = displayText();
  return (alignment() & Qt::AlignHorizontal_Mask) == Qt::AlignLeft && layoutDirection() == Qt::LeftToRight &&
         EsquerdaParaDireita(t) && qint64(t.size()) * fontMetrics().maxWidth() + 32 <= width();
}

CampoVenda::Aparencia CampoVenda::Chave() const {
  QStyleOptionFrame o;
  initStyleOption(&o);
  Aparencia a;
  a.medidas = MedidasAtuais();
  a.texto = displayText();
  if (a.texto.isEmpty()) a.dica = placeholderText();
  a.quadro = QuadroCampo(o);
  a.foco = hasFocus();
  a.cursor = cursorPosition();
  a.selecao = selectionStart();
  a.selecionados = selectionLength();
  return a;
}

bool CampoVenda::Mesma(const Aparencia& a, const Aparencia& b) {
  return a.medidas == b.medidas && a.texto == b.texto && a.dica == b.dica && a.quadro == b.quadro && a.foco == b.foco &&
         a.cursor == b.cursor && a.selecao == b.selecao && a.selecionados == b.selecionados;
}

bool CampoVenda::CursorConhecido() const {
  if (!hasFocus()) return true;
  // The line edit shows its cursor on the focus coming in, selection or not,
  // only where the style says so.
  QStyleOptionFrame o;
  initStyleOption(&o);
  return controle_ && cursorAceso_ && !compondo_ &&
         style()->styleHint(QStyle::SH_BlinkCursorWhenTextSelected, &o, this);
}

void CampoVenda::paintEvent(QPaintEvent* ev) {
  const Medidas medidas = MedidasAtuais();
  const bool cabe = TextoCabe();
  // No side widget or dragged text to draw, the cursor as known, and the
  // text where the last paint put it.
  if (cabe && medidasValidas_ && medidas == ultimas_ && !arrastando_ && actions().isEmpty() && styleSheet().isEmpty() &&
      qApp->styleSheet().isEmpty() && CursorConhecido()) {
    QPainter p(this);
    QRect lugar;
    if (QImage* img = Imagem(p, rect(), lugar)) {
      Aparencia chave = Chave();
      for (auto i = aparencias_.begin(); i != aparencias_.end(); ++i) {
        if (!Mesma(*i, chave) || !PixelsIguais(*img, lugar, i->fundo)) continue;
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(0, 0, i->pintado);
        ParaFrente(aparencias_, i);
        return;
      }
      chave.fundo = img->copy(lugar);
      p.end();
      QLineEdit::paintEvent(ev);
      chave.pintado = img->copy(lugar);
      aparencias_.push_front(std::move(chave));
      if (aparencias_.size() > kAparencias) aparencias_.pop_back();
      return;
    }
  }
  QLineEdit::paintEvent(ev);
  ultimas_ = medidas;
  medidasValidas_ = cabe;
}

}  // namespace venda
