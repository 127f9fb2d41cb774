#pragma once
// The sale's item list. For each line added Qt lays the list out again and
// repaints every line shown, and the form's background under them: at a
// shop's pace that painting costs more than the item itself. Here a line
// added at the end repaints its own place only, while nothing else of
// the list moved, changed or waits to be laid out; anything else repaints
// the list whole, as Qt does.
#include <QTreeWidget>

namespace venda {

class ListaItens : public QTreeWidget {
 public:
  // `estiloBarra`: the style its scroll bar is painted with (the
  // application's when null; taken).
  explicit ListaItens(QWidget* pai = nullptr, QStyle* estiloBarra = nullptr);

 protected:
  void doItemsLayout() override;
  void rowsInserted(const QModelIndex& pai, int primeira, int ultima) override;
  void rowsAboutToBeRemoved(const QModelIndex& pai, int primeira, int ultima) override;
  void dataChanged(const QModelIndex& de, const QModelIndex& ate, const QList<int>& papeis) override;
  void reset() override;
  void setRootIndex(const QModelIndex& raiz) override;
  void selectionChanged(const QItemSelection& marcadas, const QItemSelection& desmarcadas) override;
  void currentChanged(const QModelIndex& atual, const QModelIndex& anterior) override;
  void scrollContentsBy(int dx, int dy) override;
  bool event(QEvent* ev) override;
  bool viewportEvent(QEvent* ev) override;

 private:
  // What the list's look depends on besides its lines.
  struct Geometria {
    QRect vista, titulos;
    int horizontal = 0, vertical = 0, deslocamento = 0;
    QList<int> colunas;  // each column's place and width
    bool operator==(const Geometria&) const = default;
  };
  Geometria Atual() const;
  void TudoDeNovo() { primeiraNova_ = kTudo; }

  static constexpr int kNada = -1, kTudo = -2;
  // The first line added at the end since the last layout; kNada when none
  // was, kTudo when anything else happened too.
  int primeiraNova_ = kNada;
};

}  // namespace venda
