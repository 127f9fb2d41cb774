#pragma once
// The item list's cells. The style lays out and shapes a cell's text at each
// paint, and the list paints many cells again: the lines below a new one, all
// of them when a scroll bar comes or the columns move. Most show a text seen
// before (the same price, quantity or discount), over the same background.
// A cell drawn is kept with the pixels beneath it; a cell painted later with
// the same text and look over the same pixels shows the kept pixels. Anything
// else is drawn by the style as before.
//
// The list measures its first line again at each line added (its lines are
// all as tall as that one), laying each of its texts out: a cell's size is
// kept with everything the style measures it from, and given again for the
// same text and look.
#include <QFont>
#include <QHash>
#include <QImage>
#include <QPalette>
#include <QPen>
#include <QStyledItemDelegate>

#include <cstdint>
#include <vector>

namespace venda {

class CelulasGuardadas : public QStyledItemDelegate {
 public:
  explicit CelulasGuardadas(QObject* dono) : QStyledItemDelegate(dono) {}

  void paint(QPainter* p, const QStyleOptionViewItem& opcao, const QModelIndex& indice) const override;
  QSize sizeHint(const QStyleOptionViewItem& opcao, const QModelIndex& indice) const override;

 private:
  // What the style measures and draws a cell from in its option, besides
  // its text and its place.
  struct Opcao {
    Opcao() = default;
    explicit Opcao(const QStyleOptionViewItem& o);
    bool operator==(const Opcao&) const = default;
    QSize decoracao;
    int estado = 0, direcao = 0, alinhamento = 0, alinhamentoDecoracao = 0, elisao = 0, posicaoDecoracao = 0,
        recursos = 0, posicaoNaLinha = 0;
    QFont fonte;
    const QWidget* vista = nullptr;
    const QStyle* estilo = nullptr;
  };
  // A cell's size as the style measured it.
  struct Medida {
    Opcao opcao;
    qreal dpi = 0;  // the font's, as measured
    QSize tamanho;
  };
  // A cell as the style drew it.
  struct Celula {
    Opcao opcao;
    QSize tamanho;
    int marca = 0;
    bool decoracaoSelecionada = false;
    QPalette paleta;
    QFont fontePintor;
    QPen caneta;
    QBrush pincel;
    int dicas = 0, direcaoPintor = 0;
    QImage fundo;    // the pixels beneath
    QImage pintado;  // the same pixels once drawn
    uint64_t uso = 0;
  };
  static Celula Chave(const QStyleOptionViewItem& o, const QPainter& p);
  static bool Mesma(const Celula& a, const Celula& b);
  void Guarda(const QString& texto, Celula&& c) const;

  // By text, the sizes kept.
  mutable QHash<QString, std::vector<Medida>> medidas_;
  mutable size_t quantasMedidas_ = 0;
  // By text, the looks kept.
  mutable QHash<QString, std::vector<Celula>> guardadas_;
  mutable size_t bytes_ = 0;
  mutable uint64_t relogio_ = 0;
};

}  // namespace venda
