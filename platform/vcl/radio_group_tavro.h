#pragma once
// TRadioGroupTavro: a radio group whose keys the form may see. Items are laid
// out in columns, top to bottom; ItemIndex is -1 while none is checked.
#include <QGroupBox>
#include <QStringList>
#include <functional>
#include <vector>

class QGridLayout;
class QRadioButton;

namespace vcl {

class TRadioGroupTavro : public QGroupBox {
 public:
  explicit TRadioGroupTavro(QWidget* parent = nullptr);

  void SetItems(const QStringList& itens);
  QStringList Items() const;
  void SetColumns(int colunas);
  int Columns() const { return colunas_; }

  int ItemIndex() const;
  // Checks the item (-1: none) without calling OnClick.
  void SetItemIndex(int indice);
  QRadioButton* Botao(int indice) const;

  // The operator checked an item (click, Space or an arrow key).
  std::function<void()> OnClick;
  // Keys on the group's buttons; setting the key to 0 swallows it.
  std::function<void(int& key, Qt::KeyboardModifiers shift)> OnKeyDown;
  std::function<void(QChar& key)> OnKeyPress;

 protected:
  bool eventFilter(QObject* obj, QEvent* ev) override;

 private:
  void Dispoe();
  void Proxy();
  std::vector<QRadioButton*> botoes_;
  QGridLayout* grade_;
  int colunas_ = 1;
};

}  // namespace vcl
