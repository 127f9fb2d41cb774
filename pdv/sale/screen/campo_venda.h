#pragma once
// The sale screen's fields.
//
// Qt's line edit compares every key it is given, and again when it is asked
// whether a shortcut may take it, with each of its thirty-odd editing
// commands, building each command's key list anew: at a bar code's thirteen
// keys per item that costs more than the typing. A key that is none of those
// commands (a digit, a letter) is taken here straight to what the line edit
// does with it; any other key goes to the line edit as before.
//
// The fields repaint at each step of an item, the focus moving from one to
// the next: their text laid out, shaped and drawn again each time. A field's
// look, its text well inside it, is kept as it was painted with the pixels
// beneath it; a repaint with the same look (text, focus, selection, cursor)
// over the same pixels shows the kept pixels. The cursor blinks: a field with
// the focus is kept and shown again only while its cursor is known to be lit
// (from the focus coming in or a key, until the blinking's next tick).
// Anything else is painted as before.
#include <QImage>
#include <QLineEdit>
#include <QPalette>
#include <QStyleOptionFrame>

#include <deque>

#include "pdv/sale/screen/paineis_campos.h"

namespace venda {

// Puts `texto` in `campo` as setText does. A field that shows it already,
// unedited, with no undo, its cursor at the end and nothing selected, is
// what setText would leave: it is left as it is, its text not laid out and
// painted again (the screen sets the item's values after every step).
void MostraTexto(QLineEdit* campo, const QString& texto);

// The widget's text laid out without the shaping engine, which Latin text
// does not need: the screen lays its fields' and list's texts out again at
// every change, and shaping was the larger part of it. Only the font's
// strategy is set; the rest still follows the widget's parent.
void SemModelagem(QWidget* w);

class CampoVenda : public QLineEdit {
 public:
  explicit CampoVenda(QWidget* pai = nullptr);

  bool event(QEvent* ev) override;
  bool eventFilter(QObject* o, QEvent* ev) override;

 protected:
  void keyPressEvent(QKeyEvent* ev) override;
  void keyReleaseEvent(QKeyEvent* ev) override;
  void focusInEvent(QFocusEvent* ev) override;
  void inputMethodEvent(QInputMethodEvent* ev) override;
  void paintEvent(QPaintEvent* ev) override;
  void dragEnterEvent(QDragEnterEvent* ev) override;
  void dragMoveEvent(QDragMoveEvent* ev) override;
  void dragLeaveEvent(QDragLeaveEvent* ev) override;
  void focusOutEvent(QFocusEvent* ev) override;

 private:
  // What the line edit places its text by; it keeps that place from one
  // paint to the next.
  struct Medidas {
    QSize tamanho;
    QFont fonte;
    int alinhamento = 0, direcao = 0;
    QMargins margens;
    const QStyle* estilo = nullptr;
    bool operator==(const Medidas&) const = default;
  };
  // What the field is painted from, and the pixels beneath and after.
  struct Aparencia {
    Medidas medidas;
    QString texto, dica;
    QuadroCampo quadro;
    bool foco = false;
    int cursor = 0, selecao = -1, selecionados = 0;
    QImage fundo, pintado;
  };
  Medidas MedidasAtuais() const;
  // The text starts at the field's left and fits it with room to spare.
  bool TextoCabe() const;
  Aparencia Chave() const;
  static bool Mesma(const Aparencia& a, const Aparencia& b);
  // With the focus: the cursor lit, as the line edit draws it now.
  bool CursorConhecido() const;

  std::deque<Aparencia> aparencias_;  // most recent first
  Medidas ultimas_;
  bool medidasValidas_ = false;  // the last paint placed the text at the left
  bool arrastando_ = false;      // a drag showed its cursor here
  // What blinks the cursor: the line edit's text control. Each of its timer
  // ticks may turn the cursor off; the focus coming in and a key's release
  // light it again.
  QObject* controle_ = nullptr;
  bool cursorAceso_ = false;
  bool compondo_ = false;  // an input method's text being composed
};

}  // namespace venda
