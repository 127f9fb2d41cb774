/*
 * Implements TRadioGroupTavro: SetItems rebuilds one QRadioButton per item, each filtered by the
 * group so OnKeyDown and OnKeyPress see its keys, and Dispoe lays them in the grid column by
 * column. Proxy keeps the group's focus proxy on the checked button and runs again after each
 * click, SetItems and SetItemIndex, so that focus given to the group lands on the current choice.
 */
#include "platform/vcl/radio_group_tavro.h"

#include <QFocusEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QRadioButton>

namespace vcl {

TRadioGroupTavro::TRadioGroupTavro(QWidget* parent) : QGroupBox(parent), grade_(new QGridLayout(this)) {}

void TRadioGroupTavro::Proxy() {
  // Focus given to the group goes to its checked button (the first when none).
  QRadioButton* b = Botao(ItemIndex() >= 0 ? ItemIndex() : 0);
  // With no buttons b is null and the group has no proxy.
  setFocusProxy(b);
}

void TRadioGroupTavro::SetItems(const QStringList& itens) {
  // Old buttons are deleted, so pointers taken from Botao do not survive a new item list.
  for (QRadioButton* b : botoes_) delete b;
  botoes_.clear();
  for (const QString& texto : itens) {
    auto* b = new QRadioButton(texto, this);
    b->installEventFilter(this);
    connect(b, &QRadioButton::clicked, this, [this] {
      Proxy();
      if (OnClick) OnClick();
    });
    botoes_.push_back(b);
  }
  Dispoe();
  Proxy();
}

QStringList TRadioGroupTavro::Items() const {
  QStringList l;
  for (QRadioButton* b : botoes_) l << b->text();
  return l;
}

void TRadioGroupTavro::SetColumns(int colunas) {
  colunas_ = std::max(colunas, 1);
  Dispoe();
}

void TRadioGroupTavro::Dispoe() {
  for (QRadioButton* b : botoes_) grade_->removeWidget(b);
  const int n = static_cast<int>(botoes_.size());
  // Rows are n over columns rounded up, and item i goes to row i % linhas, column i / linhas: 5
  // items in 2 columns make 3 rows, items 0-2 in the first column and 3-4 in the second. With no
  // items linhas is 0 and the guards avoid dividing by it.
  const int linhas = (n + colunas_ - 1) / colunas_;
  for (int i = 0; i < n; ++i) grade_->addWidget(botoes_[i], linhas ? i % linhas : 0, linhas ? i / linhas : 0);
}

int TRadioGroupTavro::ItemIndex() const {
  for (size_t i = 0; i < botoes_.size(); ++i)
    if (botoes_[i]->isChecked()) return static_cast<int>(i);
  return -1;
}

void TRadioGroupTavro::SetItemIndex(int indice) {
  if (indice >= 0 && indice < static_cast<int>(botoes_.size())) {
    botoes_[indice]->setChecked(true);
    Proxy();
    return;
  }
  for (QRadioButton* b : botoes_) {
    // Auto-exclusive buttons refuse to uncheck the checked one, so exclusivity is lifted around
    // each setChecked(false).
    b->setAutoExclusive(false);
    b->setChecked(false);
    b->setAutoExclusive(true);
  }
  Proxy();
}

QRadioButton* TRadioGroupTavro::Botao(int indice) const {
  return indice >= 0 && indice < static_cast<int>(botoes_.size()) ? botoes_[indice] : nullptr;
}

bool TRadioGroupTavro::eventFilter(QObject*, QEvent* ev) {
  if (ev->type() != QEvent::KeyPress) return false;
  auto* k = static_cast<QKeyEvent*>(ev);
  if (OnKeyDown) {
    int key = k->key();
    OnKeyDown(key, k->modifiers());
    // A key set to 0 is swallowed here and OnKeyPress is not called; a character set to null does
    // the same below.
    if (key == 0) return true;
  }
  if (OnKeyPress && !k->text().isEmpty()) {
    QChar c = k->text().at(0);
    OnKeyPress(c);
    if (c.isNull()) return true;
  }
  // Other events, and keys no handler swallowed, go on to the button.
  return false;
}

}  // namespace vcl
