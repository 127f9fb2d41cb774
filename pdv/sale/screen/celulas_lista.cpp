#include "pdv/sale/screen/celulas_lista.h"

#include <QApplication>
#include <QFontMetrics>
#include <QWidget>

#include <algorithm>

#include "pdv/sale/screen/pixels_guardados.h"

namespace venda {

namespace {

// At most this much kept, the cells least recently shown going first; at most
// so many looks of one text (one for each background beneath it).
constexpr size_t kBytes = 8u << 20;
constexpr size_t kAparencias = 8;
// Sizes kept.
constexpr size_t kMedidas = 4096;

bool Liso(const QBrush& b) { return b.style() == Qt::NoBrush || b.style() == Qt::SolidPattern; }

// Plain colours only: what they paint does not depend on where.
bool PaletaLisa(const QPalette& p) {
  static qint64 ultima = 0;
  static bool lisa = false;
  if (p.cacheKey() == ultima && ultima != 0) return lisa;
  lisa = true;
  for (int g = 0; g < QPalette::NColorGroups && lisa; ++g)
    for (int r = 0; r < QPalette::NColorRoles && lisa; ++r)
      lisa = Liso(p.brush(QPalette::ColorGroup(g), QPalette::ColorRole(r)));
  ultima = p.cacheKey();
  return lisa;
}

// The image the painter draws on, with the cell's place in it, when the cell
// is drawn there whole, pixel for pixel, from plain colours, and from nothing
// the style may draw otherwise than from the option (no icon, check box,
// background brush or style sheet).
QImage* Imagem(QPainter& p, const QStyleOptionViewItem& o, QRect& lugar) {
  if (!o.widget || p.backgroundMode() != Qt::TransparentMode || !Liso(p.brush()) || !Liso(p.pen().brush()))
    return nullptr;
  if (!o.icon.isNull() ||
      (o.features & (QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDecoration)) ||
      o.backgroundBrush.style() != Qt::NoBrush || !o.widget->styleSheet().isEmpty() || !qApp->styleSheet().isEmpty() ||
      !PaletaLisa(o.palette))
    return nullptr;
  QImage* img = ImagemDoPintor(p, o.rect, lugar);
  if (!img) return nullptr;
  const QRegion corte = p.paintEngine()->systemClip();
  return corte.isEmpty() || QRegion(lugar).subtracted(corte).isEmpty() ? img : nullptr;
}

}  // namespace

CelulasGuardadas::Opcao::Opcao(const QStyleOptionViewItem& o)
    : decoracao(o.decorationSize),
      estado(int(o.state)),
      direcao(o.direction),
      alinhamento(int(o.displayAlignment)),
      alinhamentoDecoracao(int(o.decorationAlignment)),
      elisao(o.textElideMode),
      posicaoDecoracao(o.decorationPosition),
      recursos(int(o.features)),
      posicaoNaLinha(o.viewItemPosition),
      fonte(o.font),
      vista(o.widget),
      estilo(o.widget ? o.widget->style() : QApplication::style()) {}

CelulasGuardadas::Celula CelulasGuardadas::Chave(const QStyleOptionViewItem& o, const QPainter& p) {
  Celula c;
  c.opcao = Opcao(o);
  c.tamanho = o.rect.size();
  c.marca = o.checkState;
  c.decoracaoSelecionada = o.showDecorationSelected;
  c.paleta = o.palette;
  c.fontePintor = p.font();
  c.caneta = p.pen();
  c.pincel = p.brush();
  c.dicas = int(p.renderHints());
  c.direcaoPintor = p.layoutDirection();
  return c;
}

bool CelulasGuardadas::Mesma(const Celula& a, const Celula& b) {
  return a.opcao == b.opcao && a.tamanho == b.tamanho && a.marca == b.marca &&
         a.decoracaoSelecionada == b.decoracaoSelecionada && a.dicas == b.dicas && a.direcaoPintor == b.direcaoPintor &&
         a.caneta == b.caneta && a.pincel == b.pincel && a.fontePintor == b.fontePintor && a.paleta == b.paleta;
}

void CelulasGuardadas::paint(QPainter* p, const QStyleOptionViewItem& opcao, const QModelIndex& indice) const {
  QStyleOptionViewItem o = opcao;
  initStyleOption(&o, indice);
  QRect lugar;
  QImage* img = Imagem(*p, o, lugar);
  QStyle* estilo = o.widget ? o.widget->style() : QApplication::style();
  if (!img) {
    estilo->drawControl(QStyle::CE_ItemViewItem, &o, p, o.widget);
    return;
  }
  Celula chave = Chave(o, *p);
  const auto achadas = guardadas_.find(o.text);
  if (achadas != guardadas_.end())
    for (Celula& c : *achadas) {
      if (!Mesma(c, chave) || !PixelsIguais(*img, lugar, c.fundo)) continue;
      p->save();
      p->setCompositionMode(QPainter::CompositionMode_Source);
      p->drawImage(o.rect.topLeft(), c.pintado);
      p->restore();
      c.uso = ++relogio_;
      return;
    }
  chave.fundo = img->copy(lugar);
  estilo->drawControl(QStyle::CE_ItemViewItem, &o, p, o.widget);
  chave.pintado = img->copy(lugar);
  Guarda(o.text, std::move(chave));
}

QSize CelulasGuardadas::sizeHint(const QStyleOptionViewItem& opcao, const QModelIndex& indice) const {
  const QVariant dado = indice.data(Qt::SizeHintRole);
  if (dado.isValid()) return qvariant_cast<QSize>(dado);
  QStyleOptionViewItem o = opcao;
  initStyleOption(&o, indice);
  QStyle* estilo = o.widget ? o.widget->style() : QApplication::style();
  // Measured from the option alone: no icon, check box or wrapped text (its
  // lines depend on the cell's width), no style sheet, its metrics those of
  // its font.
  if (!o.widget || !o.icon.isNull() || o.fontMetrics != QFontMetrics(o.font) ||
      (o.features & (QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDecoration |
                     QStyleOptionViewItem::WrapText)) ||
      !o.widget->styleSheet().isEmpty() || !qApp->styleSheet().isEmpty())
    return estilo->sizeFromContents(QStyle::CT_ItemViewItem, &o, QSize(), o.widget);
  Medida chave;
  chave.opcao = Opcao(o);
  chave.dpi = o.fontMetrics.fontDpi();
  std::vector<Medida>& medidas = medidas_[o.text];
  for (const Medida& m : medidas)
    if (m.opcao == chave.opcao && m.dpi == chave.dpi) return m.tamanho;
  chave.tamanho = estilo->sizeFromContents(QStyle::CT_ItemViewItem, &o, QSize(), o.widget);
  // A bound on what is kept: all of it goes when it is reached.
  if (++quantasMedidas_ > kMedidas) {
    medidas_.clear();
    quantasMedidas_ = 1;
    medidas_[o.text].push_back(chave);
    return chave.tamanho;
  }
  medidas.push_back(chave);
  return chave.tamanho;
}

void CelulasGuardadas::Guarda(const QString& texto, Celula&& c) const {
  auto tamanho = [](const Celula& c) { return size_t(c.fundo.sizeInBytes() + c.pintado.sizeInBytes()); };
  c.uso = ++relogio_;
  bytes_ += tamanho(c);
  std::vector<Celula>& v = guardadas_[texto];
  if (v.size() >= kAparencias) {
    auto velha = std::min_element(v.begin(), v.end(), [](const Celula& a, const Celula& b) { return a.uso < b.uso; });
    bytes_ -= tamanho(*velha);
    *velha = std::move(c);
  } else {
    v.push_back(std::move(c));
  }
  if (bytes_ <= kBytes) return;
  // The least recently shown half goes.
  std::vector<uint64_t> usos;
  for (const auto& l : guardadas_)
    for (const Celula& e : l) usos.push_back(e.uso);
  auto meio = usos.begin() + std::ptrdiff_t(usos.size() / 2);
  std::nth_element(usos.begin(), meio, usos.end());
  const uint64_t corte = *meio;
  for (auto i = guardadas_.begin(); i != guardadas_.end();) {
    std::vector<Celula>& l = *i;
    for (auto e = l.begin(); e != l.end();)
      if (e->uso < corte) {
        bytes_ -= tamanho(*e);
        e = l.erase(e);
      } else {
        ++e;
      }
    i = l.empty() ? guardadas_.erase(i) : std::next(i);
  }
}

}  // namespace venda
