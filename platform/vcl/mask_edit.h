#pragma once
// An edit with the platform's edit masks: "mask;keep literals;blank".
//
// Mask characters: '0' a required digit, '9' an optional digit, '#' a digit
// or sign, 'L'/'l' a letter (required/optional), 'A'/'a' a letter or digit,
// 'C'/'c' any character; '\' takes the next character as a literal, '>' and
// '<' turn what follows to upper or lower case, '<>' ends that; a leading '!'
// only places optional blanks and changes nothing here. Anything else is a
// literal. ";1" (the default) keeps the literals in Text(), ";0" leaves them
// out; the third part is the blank shown on screen ('_' by default).
//
// Typing overwrites the position under the cursor, skipping literals, and
// refuses a character its position does not take. Text() is what the program
// reads: with ";1" every position, blanks as spaces ("  /  /    " untouched);
// with ";0" only what was typed. Without a mask it is an ordinary edit.
#include <QLineEdit>
#include <string>
#include <vector>

namespace vcl {

class TMaskEdit : public QLineEdit {
 public:
  explicit TMaskEdit(QWidget* parent = nullptr);

  // A new mask empties the field.
  void SetEditMask(const std::string& mask);
  const std::string& EditMask() const { return mascara_; }

  // What the program reads (see above), UTF-8.
  std::string Text() const;
  // Fills the field: a text as long as the mask goes position by position,
  // anything else fills the open positions in order with the characters they
  // take. An empty text clears the field.
  void SetText(const std::string& texto);
  void Clear();
  // Every required position is filled.
  bool Completo() const;
  // No position has been filled.
  bool Vazio() const;

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;

 private:
  struct Posicao {
    QChar literal;    // for a literal position
    char classe = 0;  // 0 for a literal; else the mask character
    int caixa = 0;    // 1 upper, -1 lower
  };
  bool Aceita(const Posicao& p, QChar& c) const;
  int Proxima(int de) const;   // next open position at or after `de`, -1 when none
  int Anterior(int de) const;  // previous open position before `de`, -1 when none
  void Digita(const QString& texto);
  void Apaga(int inicio, int fim);
  void Mostra(int cursor);

  std::string mascara_;
  std::vector<Posicao> posicoes_;
  QString valores_;  // one character per position; the blank where open
  QChar branco_ = QLatin1Char('_');
  bool guardaLiterais_ = true;
};

}  // namespace vcl
