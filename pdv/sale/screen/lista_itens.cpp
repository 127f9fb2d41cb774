#include "pdv/sale/screen/lista_itens.h"

#include <QApplication>
#include <QEvent>
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QProxyStyle>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyleOptionSlider>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <vector>

#include "pdv/sale/screen/campo_venda.h"
#include "pdv/sale/screen/celulas_lista.h"

namespace venda {

namespace {

// The widgets' own repaints held back while `passo` runs (their children's
// are not).
template <class F>
void SemPintar(std::initializer_list<QWidget*> vistas, F&& passo) {
  std::vector<QWidget*> presas;
  for (QWidget* v : vistas)
    if (!v->testAttribute(Qt::WA_UpdatesDisabled)) {
      v->setAttribute(Qt::WA_UpdatesDisabled, true);
      presas.push_back(v);
    }
  struct Solta {
    std::vector<QWidget*>& v;
    ~Solta() {
      for (QWidget* w : v) w->setAttribute(Qt::WA_UpdatesDisabled, false);
    }
  } solta{presas};
  passo();
}

// Events after which the list may look different in lines already shown.
bool MudaAparencia(QEvent::Type t) {
  switch (t) {
    case QEvent::FontChange:
    case QEvent::StyleChange:
    case QEvent::PaletteChange:
    case QEvent::LayoutDirectionChange:
    case QEvent::LocaleChange:
    case QEvent::ApplicationFontChange:
    case QEvent::ApplicationPaletteChange:
    case QEvent::Polish:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::ContentsRectChange:
    case QEvent::EnabledChange:
      return true;
    default:
      return false;
  }
}

// The list's titles. Each layout of the list asks them to work their
// stretched column out again, which repaints them whole; it is asked of them
// here only when what the stretching depends on changed.
class Titulos : public QHeaderView {
 public:
  explicit Titulos(QWidget* pai) : QHeaderView(Qt::Horizontal, pai) {
    // As the tree view makes its own.
    setSectionsMovable(true);
    setStretchLastSection(true);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  }

 protected:
  void updateGeometries() override {
    QList<int> e{viewport()->width(), count(), stretchLastSection()};
    for (int c = 0; c < count(); ++c) {
      const ResizeMode m = sectionResizeMode(c);
      e << m << isSectionHidden(c) << (m == Stretch ? 0 : sectionSize(c));
    }
    if (e == feito_) return;
    feito_ = e;
    QHeaderView::updateGeometries();
  }

 private:
  QList<int> feito_;
};

// The style of the list's scroll bar, painting it in bands. Qt's raster
// engine hands a fill of about a hundred rows or more to its threads and
// waits for them; the scroll bar, repainted at every line added, made several
// such fills, and waking the threads cost many times the painting. Each band
// is painted apart, with a painter of its own (a clip on the screen's painter
// lets some of Qt's strokes through), and the bands are shown when together
// they cover the bar: then they are exactly what painting it at once shows.
// A line added moves the handle's ends and nothing else of the bar: while all
// else the bar is painted from stays the same, only the rows around where
// each end was and where it is are painted again. The rows inside the handle
// between them are kept when they were all alike (the style shades the handle
// across, not along) and the rows painted again next to them are still those.
class PintaEmFaixas : public QProxyStyle {
 public:
  // `base`: the style painted with (the application's when null; taken).
  PintaEmFaixas(QObject* dono, QStyle* base)
      : QProxyStyle(base ? base : QStyleFactory::create(QApplication::style()->name())) {
    setParent(dono);
  }

  void drawComplexControl(ComplexControl cc, const QStyleOptionComplex* opt, QPainter* p,
                          const QWidget* w) const override {
    const QRect r = opt->rect;
    if (r.height() <= kFaixa || !Simples(*p)) {
      QProxyStyle::drawComplexControl(cc, opt, p, w);
      return;
    }
    if (quadro_.size() != r.size()) {
      quadro_ = QImage(r.size(), QImage::Format_ARGB32_Premultiplied);
      feito_.reset();
    }
    auto pinta = [&](int de, int ate) { Pinta(de, ate, cc, opt, *p, w); };
    Feito agora = Aspecto(cc, opt, *p, w);
    if (feito_ && agora.pega.isValid() && feito_->pega.isValid() && feito_->Mesmo(agora)) {
      const QRect antes = feito_->pega.translated(-r.topLeft()), depois = agora.pega.translated(-r.topLeft());
      // The rows inside both handles, away from their ends.
      const int dentro = std::max(antes.top(), depois.top()) + kMargem + kConferidas,
                fora = std::min(antes.bottom(), depois.bottom()) - kMargem - kConferidas + 1;
      if (dentro < fora && LinhasIguais(dentro, fora)) {
        const std::vector<uchar> linha(quadro_.constScanLine(dentro), quadro_.constScanLine(dentro) + Bytes());
        pinta(std::min(antes.top(), depois.top()) - kMargem, dentro);
        pinta(fora, std::max(antes.bottom(), depois.bottom()) + 1 + kMargem);
        // The handle shaded along after all: its middle too.
        if (!Iguais(dentro - kConferidas, dentro, linha) || !Iguais(fora, fora + kConferidas, linha))
          pinta(dentro, fora);
      } else {
        pinta(std::min(antes.top(), depois.top()) - kMargem, std::max(antes.bottom(), depois.bottom()) + 1 + kMargem);
      }
    } else {
      pinta(0, r.height());
    }
    feito_.reset();
    if (Opaco(quadro_)) {
      // Shown band by band as well: the whole bar at once is a blend of as
      // many rows, which the engine hands to its threads too.
      for (int y = 0; y < r.height(); y += kFaixa)
        p->drawImage(QPoint(r.left(), r.top() + y), quadro_, QRect(0, y, r.width(), std::min(kFaixa, r.height() - y)));
      if (agora.barra) feito_ = std::move(agora);
    } else  // what shows through would be blended in another order
      QProxyStyle::drawComplexControl(cc, opt, p, w);
  }

 private:
  size_t Bytes() const { return size_t(quadro_.width()) * 4; }
  // Rows `de` to `ate` (excluded) of the kept bar, painted again in bands.
  void Pinta(int de, int ate, ComplexControl cc, const QStyleOptionComplex* opt, const QPainter& p,
             const QWidget* w) const {
    de = std::max(0, de);
    ate = std::min(quadro_.height(), ate);
    for (int y = de; y < ate; y += kFaixa) {
      QImage faixa(quadro_.scanLine(y), quadro_.width(), std::min(kFaixa, ate - y), quadro_.bytesPerLine(),
                   quadro_.format());
      faixa.fill(Qt::transparent);
      QPainter f(&faixa);
      f.setRenderHints(p.renderHints());
      f.setFont(p.font());
      f.setPen(p.pen());
      f.setBrush(p.brush());
      f.translate(-opt->rect.left(), -opt->rect.top() - y);
      f.setBrushOrigin(p.brushOrigin());
      QProxyStyle::drawComplexControl(cc, opt, &f, w);
    }
  }
  // Whether rows `de` to `ate` (excluded) of the kept bar are all `linha`.
  bool Iguais(int de, int ate, const std::vector<uchar>& linha) const {
    for (int y = std::max(0, de); y < std::min(quadro_.height(), ate); ++y)
      if (std::memcmp(quadro_.constScanLine(y), linha.data(), Bytes())) return false;
    return true;
  }
  bool LinhasIguais(int de, int ate) const {
    const uchar* primeira = quadro_.constScanLine(de);
    for (int y = de + 1; y < ate; ++y)
      if (std::memcmp(quadro_.constScanLine(y), primeira, Bytes())) return false;
    return true;
  }

  // A painter whose drawing the bands give back pixel for pixel.
  static bool Simples(const QPainter& p) {
    const QTransform& t = p.deviceTransform();
    return t.type() <= QTransform::TxTranslate && t.dx() == int(t.dx()) && t.dy() == int(t.dy()) && p.opacity() == 1 &&
           p.compositionMode() == QPainter::CompositionMode_SourceOver && !p.hasClipping() &&
           p.device()->devicePixelRatio() == 1;
  }
  static bool Opaco(const QImage& i) {
    const int largura = i.width();
    for (int y = 0; y < i.height(); ++y) {
      const auto* l = reinterpret_cast<const QRgb*>(i.constScanLine(y));
      for (int x = 0; x < largura; ++x)
        if (qAlpha(l[x]) != 255) return false;
    }
    return true;
  }

  // What a vertical scroll bar is painted from: its handle's place, and the
  // rest, where its range and value count only at their ends.
  struct Feito {
    bool barra = false;
    QRect pega;
    QRect lugar, partes[3];
    int estado = 0, direcao = 0, controles = 0, ativos = 0, pontas = 0;
    bool invertida = false;
    QPalette paleta;
    QFont fonte;
    QPen caneta;
    QBrush pincel;
    QPointF origem;
    int dicas = 0;
    const QWidget* vista = nullptr;
    bool Mesmo(const Feito& o) const {
      return barra && o.barra && lugar == o.lugar && partes[0] == o.partes[0] && partes[1] == o.partes[1] &&
             partes[2] == o.partes[2] && estado == o.estado && direcao == o.direcao && controles == o.controles &&
             ativos == o.ativos && pontas == o.pontas && invertida == o.invertida && dicas == o.dicas &&
             vista == o.vista && origem == o.origem && caneta == o.caneta && pincel == o.pincel && fonte == o.fonte &&
             paleta == o.paleta;
    }
  };
  Feito Aspecto(ComplexControl cc, const QStyleOptionComplex* opt, const QPainter& p, const QWidget* w) const {
    Feito f;
    const auto* s = qstyleoption_cast<const QStyleOptionSlider*>(opt);
    if (cc != CC_ScrollBar || !s || s->orientation != Qt::Vertical) return f;
    f.barra = true;
    f.pega = subControlRect(cc, opt, SC_ScrollBarSlider, w);
    f.lugar = s->rect;
    f.partes[0] = subControlRect(cc, opt, SC_ScrollBarSubLine, w);
    f.partes[1] = subControlRect(cc, opt, SC_ScrollBarAddLine, w);
    f.partes[2] = subControlRect(cc, opt, SC_ScrollBarGroove, w);
    f.estado = int(s->state);
    f.direcao = s->direction;
    f.controles = int(s->subControls);
    f.ativos = int(s->activeSubControls);
    f.pontas = (s->minimum == s->maximum) | (s->sliderValue == s->minimum) << 1 | (s->sliderValue == s->maximum) << 2 |
               (s->sliderPosition == s->minimum) << 3 | (s->sliderPosition == s->maximum) << 4;
    f.invertida = s->upsideDown;
    f.paleta = s->palette;
    f.fonte = p.font();
    f.caneta = p.pen();
    f.pincel = p.brush();
    f.origem = p.brushOrigin();
    f.dicas = int(p.renderHints());
    f.vista = w;
    return f;
  }

  // Below the rows the engine starts its threads at.
  static constexpr int kFaixa = 80;
  // Rows around the handle's ends painted again with them (an edge the style
  // may draw just outside it).
  static constexpr int kMargem = 4;
  // Rows of the handle's middle painted again next to each end, to be
  // compared with the kept ones.
  static constexpr int kConferidas = 2;
  mutable QImage quadro_;
  mutable std::optional<Feito> feito_;  // what quadro_ shows, when it shows a bar
};

}  // namespace

ListaItens::ListaItens(QWidget* pai, QStyle* estiloBarra) : QTreeWidget(pai) {
  SemModelagem(this);
  setHeader(new Titulos(this));
  setItemDelegate(new CelulasGuardadas(this));
  verticalScrollBar()->setStyle(new PintaEmFaixas(this, estiloBarra));
  QAbstractItemModel* m = model();
  auto tudo = [this] { TudoDeNovo(); };
  connect(m, &QAbstractItemModel::layoutAboutToBeChanged, this, tudo);
  connect(m, &QAbstractItemModel::rowsAboutToBeMoved, this, tudo);
  connect(m, &QAbstractItemModel::columnsAboutToBeInserted, this, tudo);
  connect(m, &QAbstractItemModel::columnsAboutToBeRemoved, this, tudo);
  connect(m, &QAbstractItemModel::modelAboutToBeReset, this, tudo);
  connect(m, &QAbstractItemModel::headerDataChanged, this, tudo);
  connect(header(), &QHeaderView::sectionResized, this, tudo);
  connect(header(), &QHeaderView::sectionMoved, this, tudo);
  connect(header(), &QHeaderView::sectionCountChanged, this, tudo);
}

ListaItens::Geometria ListaItens::Atual() const {
  Geometria g;
  g.vista = viewport()->geometry();
  g.titulos = header()->geometry();
  g.horizontal = horizontalScrollBar()->value();
  g.vertical = verticalScrollBar()->value();
  g.deslocamento = header()->offset();
  for (int c = 0; c < header()->count(); ++c)
    g.colunas << header()->sectionViewportPosition(c) << header()->sectionSize(c);
  if (model()->rowCount() > 0) g.colunas << rowHeight(model()->index(0, 0));
  return g;
}

void ListaItens::doItemsLayout() {
  const int nova = primeiraNova_;
  primeiraNova_ = kNada;
  if (nova < 0 || !isVisible()) {
    QTreeWidget::doItemsLayout();
    return;
  }
  // The layout ends repainting the list and its titles whole; lines that
  // were there stay where they were unless something below moved.
  const Geometria antes = Atual();
  SemPintar({viewport(), header()->viewport()}, [this] { QTreeWidget::doItemsLayout(); });
  if (!(Atual() == antes)) {
    viewport()->update();
    header()->viewport()->update();
    return;
  }
  const QRect linha = visualRect(model()->index(nova, 0));
  const int topo = std::max(0, linha.isValid() ? linha.top() : 0);
  // Below the last line the list shows what it showed before (the background,
  // or alternate colours by their place).
  int fundo = viewport()->height();
  const QRect ultima = visualRect(model()->index(model()->rowCount() - 1, 0));
  if (ultima.isValid()) fundo = std::min(fundo, ultima.bottom() + 1);
  if (topo < fundo) viewport()->update(0, topo, viewport()->width(), fundo - topo);
}

void ListaItens::rowsInserted(const QModelIndex& pai, int primeira, int ultima) {
  if (pai.isValid() || ultima != model()->rowCount() - 1) {
    TudoDeNovo();
  } else if (primeiraNova_ < 0) {
    // What waited for a layout before this line is laid out and painted now,
    // whole; what changed with no layout to wait for was painted already.
    executeDelayedItemsLayout();
    primeiraNova_ = primeira;
  }
  QTreeWidget::rowsInserted(pai, primeira, ultima);
}

void ListaItens::rowsAboutToBeRemoved(const QModelIndex& pai, int primeira, int ultima) {
  TudoDeNovo();
  QTreeWidget::rowsAboutToBeRemoved(pai, primeira, ultima);
}

void ListaItens::dataChanged(const QModelIndex& de, const QModelIndex& ate, const QList<int>& papeis) {
  TudoDeNovo();
  QTreeWidget::dataChanged(de, ate, papeis);
}

void ListaItens::reset() {
  TudoDeNovo();
  QTreeWidget::reset();
}

void ListaItens::setRootIndex(const QModelIndex& raiz) {
  TudoDeNovo();
  QTreeWidget::setRootIndex(raiz);
}

void ListaItens::selectionChanged(const QItemSelection& marcadas, const QItemSelection& desmarcadas) {
  TudoDeNovo();
  QTreeWidget::selectionChanged(marcadas, desmarcadas);
}

void ListaItens::currentChanged(const QModelIndex& atual, const QModelIndex& anterior) {
  TudoDeNovo();
  QTreeWidget::currentChanged(atual, anterior);
}

void ListaItens::scrollContentsBy(int dx, int dy) {
  TudoDeNovo();
  QTreeWidget::scrollContentsBy(dx, dy);
}

bool ListaItens::event(QEvent* ev) {
  if (ev->type() == QEvent::FontChange) SemModelagem(this);
  if (MudaAparencia(ev->type())) TudoDeNovo();
  return QTreeWidget::event(ev);
}

bool ListaItens::viewportEvent(QEvent* ev) {
  if (MudaAparencia(ev->type())) TudoDeNovo();
  return QTreeWidget::viewportEvent(ev);
}

}  // namespace venda
