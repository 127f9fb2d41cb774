#include "platform/reports/layout.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <sstream>
#include <unordered_map>

#include "platform/reports/errors.h"
#include "platform/reports/text_metrics.h"
#include "platform/rtl/formatdatetime.h"
#include "platform/rtl/formatfloat.h"
#include "platform/rtl/strings.h"

namespace reports {

namespace {

constexpr double kEps = 1e-6;
// Page numbers are written as markers and filled in when the count is known.
constexpr char kPageNoMark = '\x01';
constexpr char kPageCountMark = '\x02';

// Where a block cut between `from` and `to` goes on with `items` (of
// `height`) at the top of its rest: the captions of a sub-report's columns.
struct RepeatZone {
  double from = 0, to = 0;
  double height = 0;
  std::vector<DrawItem> items;
};

void Shift(std::vector<RepeatZone>& zones, double dx, double dy) {
  for (RepeatZone& z : zones) {
    z.from += dy;
    z.to += dy;
    for (DrawItem& it : z.items) it.x += dx;
  }
}

// From where to where down a block nothing may be cut.
using Span = std::pair<double, double>;

void Shift(std::vector<Span>& spans, double dy) {
  for (Span& k : spans) k = {k.first + dy, k.second + dy};
}

// One printed band: items relative to its top-left corner.
struct Block {
  double height = 0;
  std::vector<DrawItem> items;
  std::vector<RepeatZone> zones;
  // A block that may break keeps these together: the band's own lines, each
  // row of its sub-reports.
  std::vector<Span> keeps;
  bool splittable = false;    // may break between its lines
  bool breaks = false;        // has lines to break between when it must (a kept band taller than a page)
  bool keepWithNext = false;  // a group header stays with what follows
  bool column = false;        // flows in the newspaper columns
  std::string band;           // the band's name, for the page's marks
  bool row = false;           // the detail band of the report's rows
  bool cutAbove = false;      // the rest of a band cut on an earlier page
};

class Sink {
 public:
  virtual ~Sink() = default;
  virtual void place(Block b) = 0;
  virtual void groupNewPage() {}
  virtual void beginKeep() {}
  virtual void endKeep() {}
};

DrawItem BoxItem(ItemKind kind, const Box& b) {
  DrawItem it;
  it.kind = kind;
  it.w = b.width;
  it.h = b.height;
  return it;
}

double Top(const DrawItem& it) { return std::min(it.y, it.y + it.h); }
double Bottom(const DrawItem& it) { return std::max(it.y, it.y + it.h); }

// ---- the engine: evaluates elements and walks the rows

class Engine {
 public:
  explicit Engine(rtl::TDateTime printDate) : printDate_(printDate) {}

  std::optional<Block> renderBand(Band& b);
  // A sub-report (emptyPrintsNothing) prints nothing, not even its title, without rows.
  void generate(Report& r, Sink& sink, bool emptyPrintsNothing = false);

 private:
  struct Piece {
    Element* e;
    double top, bottom;  // as designed
    double height;       // as printed
    double actualTop = 0;
    std::vector<DrawItem> items;  // relative to the element's top-left
    std::vector<RepeatZone> zones;
    bool breaks = false;      // may break between its lines (memo, sub-report)
    std::vector<Span> keeps;  // of a part that breaks
  };

  double layoutElements(Elements& els, double designHeight, bool autoHeight, std::vector<DrawItem>& out,
                        bool& splittable, std::vector<RepeatZone>* zones = nullptr, std::vector<Span>* keeps = nullptr);
  bool layoutPiece(Piece& p, bool& splittable);
  void layoutText(TextElement& t, const std::string& text, Piece& p, bool number = false);
  std::string textOf(Element& e, bool* number = nullptr);
  Value fieldValue(const void* key, RowSource* src, const std::string& name);
  bool isChecked(CheckBox& c);
  void layoutSubReport(SubReport& s, Piece& p);

  void emitBand(Band& b, Sink& sink, bool column, bool keepWithNext = false, bool row = false);
  static void collectCalcs(Elements& els, std::vector<Calc*>& out);
  static std::vector<Calc*> collectCalcs(Report& r);
  Value breakOf(Group& g);

  TextMetrics tm_;
  rtl::TDateTime printDate_;
  RowSource* current_ = nullptr;
  int64_t recordNo_ = 0;
  // While group footers and the summary print, fields read the last row of
  // their source as it was before the walk moved on.
  std::vector<std::pair<const RowSource*, const std::vector<Value>*>> snapshots_;
  std::unordered_map<const void*, std::pair<const RowSource*, int>> fieldIndex_;
};

Value Engine::fieldValue(const void* key, RowSource* src, const std::string& name) {
  if (!src) return {};
  auto& c = fieldIndex_[key];
  if (c.first != src) c = {src, src->fieldIndex(name)};
  if (c.second < 0) return {};
  for (auto it = snapshots_.rbegin(); it != snapshots_.rend(); ++it)
    if (it->first == src) return size_t(c.second) < it->second->size() ? (*it->second)[c.second] : Value{};
  if (src->eof()) return {};
  return src->value(c.second);
}

std::string Engine::textOf(Element& e, bool* number) {
  auto shown = [number](const Value& v, const std::string& format) {
    if (number) *number = v.isNumber();
    return v.format(format);
  };
  switch (e.kind) {
    case ElementKind::Label:
      return static_cast<Label&>(e).caption;
    case ElementKind::DBText:
    case ElementKind::Memo: {
      auto& d = static_cast<DBText&>(e);
      return shown(fieldValue(&e, d.source ? d.source : current_, d.field), d.displayFormat);
    }
    case ElementKind::SysVar: {
      auto& s = static_cast<SysVar&>(e);
      switch (s.var) {
        case SysVarKind::PrintDate:
          return rtl::FormatDateTime(s.displayFormat.empty() ? "dd/mm/yyyy" : s.displayFormat, printDate_);
        case SysVarKind::PrintDateTime:
          return rtl::FormatDateTime(s.displayFormat.empty() ? "dd/mm/yyyy hh:nn" : s.displayFormat, printDate_);
        case SysVarKind::PageNo:
          return std::string(1, kPageNoMark);
        case SysVarKind::PageNoDesc:
          return std::string("Página ") + kPageNoMark;
        case SysVarKind::PageNofM:
          return std::string("Página ") + kPageNoMark + " de " + kPageCountMark;
        case SysVarKind::PageCount:
          return std::string(1, kPageCountMark);
        case SysVarKind::RecordNo:
          return rtl::IntToStr(recordNo_);
      }
      return {};
    }
    case ElementKind::Variable: {
      auto& v = static_cast<Variable&>(e);
      if (v.onCalc) v.onCalc(v.value);
      return shown(v.value, v.displayFormat);
    }
    case ElementKind::Calc: {
      auto& c = static_cast<Calc&>(e);
      return shown(c.result(), c.displayFormat);
    }
    default:
      return {};
  }
}

// Nothing prints smaller than this on paper.
constexpr double kMinPoints = 6;

// The largest size, a tenth of a point at a time and not below kMinPoints, at
// which `text` fits `width`; false when not even that does (the font stays).
bool ShrinkToFit(TextMetrics& tm, FontSpec& font, const std::string& text, double width) {
  const double full = tm.width(font, text);
  if (full <= 0 || width <= 0) return false;
  FontSpec f = font;
  for (double size = std::floor(font.size * width / full * 10) / 10; size >= kMinPoints - 1e-9; size -= 0.1) {
    f.size = size;
    if (tm.width(f, text) <= width + 1e-6) {
      font = f;
      return true;
    }
  }
  return false;
}

void Engine::layoutText(TextElement& t, const std::string& text, Piece& p, bool number) {
  FontSpec font = t.font;
  font.size = std::max(font.size, kMinPoints);
  const double width = t.box.width;
  const bool caption = t.kind == ElementKind::Label;
  const bool pageMarks = t.kind == ElementKind::SysVar;
  std::vector<std::string> lines = tm_.lines(font, text, width, t.wordWrap && !number);
  // A caption too wide even at the smallest size goes on to more lines of its box.
  bool wrapped = false;
  if (caption && !t.wordWrap) {
    std::vector<std::string> out;
    for (std::string& l : lines) {
      FontSpec f = font;
      if (tm_.fits(font, l, width) || ShrinkToFit(tm_, f, l, width)) {
        out.push_back(std::move(l));
        continue;
      }
      // At blanks only: a caption's word is never cut.
      std::string linha;
      std::istringstream palavras(l);
      for (std::string palavra; palavras >> palavra;) {
        std::string mais = linha.empty() ? palavra : linha + ' ' + palavra;
        if (!linha.empty() && !tm_.fits(font, mais, width)) {
          out.push_back(std::move(linha));
          mais = palavra;
        }
        linha = std::move(mais);
      }
      out.push_back(std::move(linha));
      wrapped = true;
    }
    lines = std::move(out);
  }
  const double lineH = tm_.lineHeight(font);
  size_t shown = lines.size();
  if (t.stretch || wrapped) {
    p.height = std::max(t.box.height, double(lines.size()) * lineH);
  } else {
    p.height = t.box.height;
    size_t fit = size_t(std::max(1.0, std::floor(t.box.height / lineH + 0.01)));
    shown = std::min(shown, fit);
  }
  if (t.fill != kNone) {
    DrawItem bg;
    bg.kind = ItemKind::Rect;
    bg.w = width;
    bg.h = p.height;
    bg.fill = t.fill;
    bg.penWidth = 0;
    p.items.push_back(std::move(bg));
  }
  for (size_t i = 0; i < shown; ++i) {
    if (lines[i].empty()) continue;
    DrawItem it;
    it.kind = ItemKind::Text;
    it.y = double(i) * lineH;
    it.w = width;
    it.h = lineH;
    it.font = font;
    it.align = t.align;
    it.color = t.color;
    it.text = std::move(lines[i]);
    // Page numbers are filled in later. A number cut at its box reads as
    // another number and a caption loses its last letters: they print whole,
    // smaller (a word of a caption too long even so runs over its box); a
    // number that does not fit at all shows only marks that it does not.
    // Other texts end at the last whole letter that fits.
    if (!pageMarks && !tm_.fits(it.font, it.text, width)) {
      const bool whole = (number || caption) && ShrinkToFit(tm_, it.font, it.text, width);
      if (!whole && number) {
        it.font.size = kMinPoints;
        it.text = tm_.cut(it.font, std::string(it.text.size(), '#'), width);
      } else if (!whole && caption) {
        it.font.size = kMinPoints;
      } else if (!whole) {
        it.text = tm_.cut(it.font, it.text, width);
      }
    }
    if (!it.text.empty()) p.items.push_back(std::move(it));
  }
}

bool Engine::isChecked(CheckBox& c) {
  if (c.field.empty()) return c.checked;
  Value v = fieldValue(&c, c.source ? c.source : current_, c.field);
  if (v.type() == Value::Type::Boolean) return v.asBoolean();
  return rtl::UpperCase(rtl::Trim(v.asString())) == rtl::UpperCase(c.checkedValue);
}

// A sub-report's bands one under the other, inside the element's box.
class StackSink : public Sink {
 public:
  void place(Block b) override {
    Shift(b.zones, 0, height);
    for (RepeatZone& z : b.zones) zones.push_back(std::move(z));
    if (b.splittable) {
      Shift(b.keeps, height);
      keeps.insert(keeps.end(), b.keeps.begin(), b.keeps.end());
    } else if (!b.items.empty()) {
      // From its first ink to its last: a cut may still drop the space above.
      Span k{1e300, -1e300};
      for (const DrawItem& it : b.items) k = {std::min(k.first, Top(it)), std::max(k.second, Bottom(it))};
      keeps.push_back({height + k.first, height + k.second});
    }
    for (DrawItem& it : b.items) {
      it.y += height;
      items.push_back(std::move(it));
    }
    height += b.height;
  }
  double height = 0;
  std::vector<DrawItem> items;
  std::vector<RepeatZone> zones;
  std::vector<Span> keeps;
};

// A sub-report in columns: its column header (the captions) over each column,
// then its rows fill a line across the columns and the lines go down. A line
// is never cut; a block cut between lines goes on with the captions again.
// Bands that are not in the columns (title, summary) take the whole width.
class ColumnSink : public StackSink {
 public:
  ColumnSink(const Report& r, std::optional<Block> captions) : captions_(std::move(captions)) {
    n_ = std::max(1, r.columns.count);
    step_ = (r.columns.width > 0 ? r.columns.width : (r.bodyWidth() - r.columns.gap * (n_ - 1)) / n_) + r.columns.gap;
  }
  void place(Block b) override {
    if (!b.column) {
      endLine();
      if (inColumns_) closeColumns();
      StackSink::place(std::move(b));
      return;
    }
    if (!inColumns_) openColumns();
    line_.push_back(std::move(b));
    if (int(line_.size()) == n_) endLine();
  }
  void finish() {
    endLine();
    if (!inColumns_ && !shown_) openColumns();  // no rows: the captions over an empty block
    if (inColumns_) closeColumns();
  }

 private:
  void openColumns() {
    inColumns_ = shown_ = true;
    if (captions_) StackSink::place(Across(*captions_));
    zoneFrom_ = height;
  }
  void closeColumns() {
    inColumns_ = false;
    if (captions_ && height > zoneFrom_) {
      Block head = Across(*captions_);
      zones.push_back(RepeatZone{zoneFrom_, height, head.height, std::move(head.items)});
    }
  }
  // The block repeated over every column.
  Block Across(const Block& b) const {
    Block out;
    out.height = b.height;
    for (int k = 0; k < n_; ++k)
      for (DrawItem it : b.items) {
        it.x += k * step_;
        out.items.push_back(std::move(it));
      }
    return out;
  }
  void endLine() {
    if (line_.empty()) return;
    Block linha;
    for (size_t k = 0; k < line_.size(); ++k) {
      linha.height = std::max(linha.height, line_[k].height);
      for (DrawItem& it : line_[k].items) {
        it.x += double(k) * step_;
        linha.items.push_back(std::move(it));
      }
    }
    line_.clear();
    StackSink::place(std::move(linha));
  }

  std::optional<Block> captions_;
  int n_ = 1;
  double step_ = 0;
  bool inColumns_ = false, shown_ = false;
  double zoneFrom_ = 0;
  std::vector<Block> line_;
};

void Engine::layoutSubReport(SubReport& s, Piece& p) {
  p.height = 0;
  Report& child = s.child();
  if (!child.source) return;
  if (!s.parameter.empty())
    child.source->setParameter(s.parameter,
                               fieldValue(&s, current_, s.masterField.empty() ? s.parameter : s.masterField));
  if (child.columns.count > 1) {
    ColumnSink cols(child, renderBand(child.columns.header));
    generate(child, cols, false);
    cols.finish();
    p.height = cols.height;
    p.items = std::move(cols.items);
    p.zones = std::move(cols.zones);
    p.keeps = std::move(cols.keeps);
    return;
  }
  StackSink stack;
  generate(child, stack, true);
  p.height = stack.height;
  p.items = std::move(stack.items);
  p.zones = std::move(stack.zones);
  p.keeps = std::move(stack.keeps);
}

bool Engine::layoutPiece(Piece& p, bool& splittable) {
  Element& e = *p.e;
  p.height = e.box.height;
  switch (e.kind) {
    case ElementKind::Label:
    case ElementKind::DBText:
    case ElementKind::Memo:
    case ElementKind::SysVar:
    case ElementKind::Variable:
    case ElementKind::Calc: {
      auto& t = static_cast<TextElement&>(e);
      bool number = false;
      std::string text = textOf(e, &number);
      if (t.onGetText) t.onGetText(text);
      layoutText(t, text, p, number);
      if (e.kind == ElementKind::Memo) {
        splittable = p.breaks = true;
        // Between its lines only.
        const double lineH = tm_.lineHeight(t.font);
        for (double y = 0; y + kEps < p.height; y += lineH) p.keeps.push_back({y, std::min(p.height, y + lineH)});
      }
      return true;
    }
    case ElementKind::Image: {
      auto& im = static_cast<Image&>(e);
      std::shared_ptr<const QImage> pic = im.picture;
      if (!pic && !im.field.empty())
        pic = im.current(fieldValue(&im, im.source ? im.source : current_, im.field).blob());
      if (!pic) return true;
      DrawItem it = BoxItem(ItemKind::Image, e.box);
      it.image = std::move(pic);
      it.keepAspect = im.keepAspect;
      p.items.push_back(std::move(it));
      return true;
    }
    case ElementKind::Line: {
      auto& l = static_cast<Line&>(e);
      DrawItem it = BoxItem(ItemKind::Line, e.box);
      it.penWidth = l.penWidth;
      it.color = l.color;
      p.items.push_back(std::move(it));
      return true;
    }
    case ElementKind::Shape: {
      auto& s = static_cast<Shape&>(e);
      DrawItem it = BoxItem(s.shape == ShapeKind::Ellipse ? ItemKind::Ellipse : ItemKind::Rect, e.box);
      it.penWidth = s.penWidth;
      it.color = s.color;
      it.fill = s.fill;
      p.items.push_back(std::move(it));
      return true;
    }
    case ElementKind::CheckBox: {
      auto& c = static_cast<CheckBox&>(e);
      DrawItem it = BoxItem(ItemKind::CheckBox, e.box);
      it.color = c.color;
      it.checked = isChecked(c);
      p.items.push_back(std::move(it));
      return true;
    }
    case ElementKind::Region: {
      auto& r = static_cast<Region&>(e);
      std::vector<DrawItem> inner;
      p.height = layoutElements(r, r.box.height, false, inner, p.breaks, &p.zones, &p.keeps);
      splittable = splittable || p.breaks;
      if (r.fill != kNone || r.penWidth > 0) {
        DrawItem bg;
        bg.kind = ItemKind::Rect;
        bg.w = r.box.width;
        bg.h = p.height;
        bg.fill = r.fill;
        bg.penWidth = r.penWidth;
        bg.color = r.color;
        p.items.push_back(std::move(bg));
      }
      for (DrawItem& it : inner) p.items.push_back(std::move(it));
      return true;
    }
    case ElementKind::SubReport:
      layoutSubReport(static_cast<SubReport&>(e), p);
      splittable = p.breaks = true;
      return true;
  }
  return true;
}

// Lays out a band's (or region's) elements. Hidden elements give back the
// vertical space no visible element shares; an element that grows (or a
// sub-report that shrinks) moves whatever lies below it by as much.
double Engine::layoutElements(Elements& els, double designHeight, bool autoHeight, std::vector<DrawItem>& out,
                              bool& splittable, std::vector<RepeatZone>* zones, std::vector<Span>* keeps) {
  std::vector<Piece> pieces;
  std::vector<std::pair<double, double>> hidden, shown;
  for (auto& up : els.items) {
    Element& e = *up;
    double top = e.box.top, bottom = e.box.top + std::max(0.0, e.box.height);
    if (!e.visible) {
      hidden.push_back({top, bottom});
      continue;
    }
    shown.push_back({top, bottom});
    pieces.push_back(Piece{&e, top, bottom, e.box.height, 0, {}, {}, false, {}});
  }
  // Dead space: hidden spans not covered by a visible element's span.
  std::vector<std::pair<double, double>> dead;
  for (auto [a, b] : hidden) {
    std::vector<std::pair<double, double>> parts{{a, b}};
    for (auto [va, vb] : shown) {
      std::vector<std::pair<double, double>> next;
      for (auto [pa, pb] : parts) {
        if (vb <= pa || va >= pb) {
          next.push_back({pa, pb});
          continue;
        }
        if (va > pa) next.push_back({pa, va});
        if (vb < pb) next.push_back({vb, pb});
      }
      parts = std::move(next);
    }
    for (auto& pr : parts)
      if (pr.second - pr.first > kEps) dead.push_back(pr);
  }
  std::sort(dead.begin(), dead.end());
  std::vector<std::pair<double, double>> merged;
  for (auto& d : dead) {
    if (!merged.empty() && d.first <= merged.back().second)
      merged.back().second = std::max(merged.back().second, d.second);
    else
      merged.push_back(d);
  }
  auto collapsed = [&](double y) {
    double removed = 0;
    for (auto [a, b] : merged) {
      if (a >= y) break;
      removed += std::min(b, y) - a;
    }
    return y - removed;
  };

  for (Piece& p : pieces) layoutPiece(p, splittable);
  std::stable_sort(pieces.begin(), pieces.end(),
                   [](const Piece& a, const Piece& b) { return a.top != b.top ? a.top < b.top : a.bottom < b.bottom; });
  double growth = 0;
  bool any = false;
  for (size_t i = 0; i < pieces.size(); ++i) {
    Piece& e = pieces[i];
    double shift = 0;
    bool above = false;
    for (size_t j = 0; j < i; ++j) {
      Piece& f = pieces[j];
      if (f.bottom > e.top + kEps) continue;
      double cand = f.actualTop + f.height - collapsed(f.bottom);
      shift = above ? std::max(shift, cand) : cand;
      above = true;
    }
    e.actualTop = collapsed(e.top) + shift;
    double g = e.actualTop + e.height - collapsed(e.bottom);
    growth = any ? std::max(growth, g) : g;
    any = true;
  }
  double height = collapsed(designHeight);
  if (autoHeight)
    height = std::max(0.0, height + growth);
  else
    height = std::max(designHeight, height + std::max(0.0, growth));

  // The lines that do not break, from the first to the last one between two
  // parts that break, stay together (a customer's own lines above the lists
  // of its items); a part that breaks keeps its own.
  if (keeps) {
    std::optional<Span> run;
    for (Piece& p : pieces) {
      if (p.breaks) {
        if (run) keeps->push_back(*run);
        run.reset();
        Shift(p.keeps, p.actualTop);
        keeps->insert(keeps->end(), p.keeps.begin(), p.keeps.end());
      } else if (p.height > kEps) {
        run = run ? Span{run->first, std::max(run->second, p.actualTop + p.height)}
                  : Span{p.actualTop, p.actualTop + p.height};
      }
    }
    if (run) keeps->push_back(*run);
  }
  for (Piece& p : pieces) {
    for (DrawItem& it : p.items) {
      it.x += p.e->box.left;
      it.y += p.actualTop;
      out.push_back(std::move(it));
    }
    if (!zones) continue;
    Shift(p.zones, p.e->box.left, p.actualTop);
    for (RepeatZone& z : p.zones) zones->push_back(std::move(z));
  }
  return height;
}

std::optional<Block> Engine::renderBand(Band& b) {
  if (b.beforePrint) b.beforePrint();
  if (!b.visible) return std::nullopt;
  Block blk;
  bool split = false;
  blk.height = layoutElements(b, b.height, b.autoHeight, blk.items, split, &blk.zones, &blk.keeps);
  // The band holds all it prints: what lies below its height moves the next band down.
  for (const DrawItem& it : blk.items) blk.height = std::max(blk.height, Bottom(it));
  blk.splittable = split && !b.keepTogether;
  blk.breaks = split;
  blk.band = b.name;
  return blk;
}

void Engine::emitBand(Band& b, Sink& sink, bool column, bool keepWithNext, bool row) {
  std::optional<Block> blk = renderBand(b);
  if (!blk) return;
  blk->row = row;
  blk->column = column;
  blk->keepWithNext = keepWithNext;
  sink.place(std::move(*blk));
}

void Engine::collectCalcs(Elements& els, std::vector<Calc*>& out) {
  for (auto& e : els.items) {
    if (e->kind == ElementKind::Calc) out.push_back(static_cast<Calc*>(e.get()));
    if (e->kind == ElementKind::Region) collectCalcs(static_cast<Region&>(*e), out);
  }
}

std::vector<Calc*> Engine::collectCalcs(Report& r) {
  std::vector<Calc*> out;
  for (Band* b : {&r.title, &r.pageHeader, &r.detail, &r.pageFooter, &r.summary}) collectCalcs(*b, out);
  for (auto& g : r.groups) {
    collectCalcs(g->header, out);
    collectCalcs(g->footer, out);
  }
  return out;
}

Value Engine::breakOf(Group& g) {
  if (g.breakValue) return g.breakValue();
  return fieldValue(&g, current_, g.breakField);
}

void Engine::generate(Report& r, Sink& sink, bool emptyPrintsNothing) {
  RowSource* savedCurrent = current_;
  int64_t savedRecord = recordNo_;
  current_ = r.source;
  recordNo_ = 0;
  std::vector<Calc*> calcs = collectCalcs(r);
  for (Calc* c : calcs) c->reset();
  auto addRow = [&] {
    ++recordNo_;
    for (Calc* c : calcs)
      c->add(c->calc == CalcKind::Count ? Value{} : fieldValue(c, c->source ? c->source : current_, c->field));
  };

  if (r.beforePrint) r.beforePrint();
  if (r.source) r.source->open();
  if (emptyPrintsNothing && r.source && r.source->eof()) {
    current_ = savedCurrent;
    recordNo_ = savedRecord;
    return;
  }
  emitBand(r.title, sink, false);

  std::vector<Value> lastRow;
  bool haveRow = false;
  const size_t n = r.groups.size();
  auto closeGroups = [&](size_t level) {
    snapshots_.push_back({r.source, &lastRow});
    for (size_t i = n; i-- > level;) {
      emitBand(r.groups[i]->footer, sink, true);
      if (r.groups[i]->keepTogether) sink.endKeep();
    }
    snapshots_.pop_back();
  };

  if (!r.source) {
    addRow();
    emitBand(r.detail, sink, true, false, true);
  } else {
    std::vector<Value> keys(n), lastKeys(n);
    while (!r.source->eof()) {
      for (size_t i = 0; i < n; ++i) keys[i] = breakOf(*r.groups[i]);
      size_t level = 0;
      if (haveRow) {
        level = n;
        for (size_t i = 0; i < n; ++i)
          if (!(keys[i] == lastKeys[i])) {
            level = i;
            break;
          }
        if (level < n) closeGroups(level);
      }
      for (size_t i = level; i < n; ++i) {
        Group& g = *r.groups[i];
        if (g.newPage && haveRow) sink.groupNewPage();
        if (g.keepTogether) sink.beginKeep();
        for (Calc* c : calcs)
          if (c->resetGroup == &g) c->reset();
        emitBand(g.header, sink, true, true);
      }
      addRow();
      emitBand(r.detail, sink, true, false, true);
      int fc = r.source->fieldCount();
      lastRow.resize(size_t(std::max(0, fc)));
      for (int f = 0; f < fc; ++f) lastRow[size_t(f)] = r.source->value(f);
      lastKeys = keys;
      haveRow = true;
      r.source->next();
    }
    if (haveRow) closeGroups(0);
  }

  if (haveRow) snapshots_.push_back({r.source, &lastRow});
  emitBand(r.summary, sink, false);
  if (haveRow) snapshots_.pop_back();
  current_ = savedCurrent;
  recordNo_ = savedRecord;
}

// ---- pages

// A page footer that prints the same whenever it is laid out: no handler and
// nothing read from the rows, the totals or the page count.
bool FixedElements(const Elements& els) {
  for (const auto& up : els.items) {
    const Element& e = *up;
    if (e.kind == ElementKind::Label || e.kind == ElementKind::SysVar) {
      if (static_cast<const TextElement&>(e).onGetText) return false;
      if (e.kind == ElementKind::SysVar) {
        const SysVarKind v = static_cast<const SysVar&>(e).var;
        if (v == SysVarKind::PageNofM || v == SysVarKind::PageCount || v == SysVarKind::RecordNo) return false;
      }
    } else if (e.kind == ElementKind::Image) {
      if (!static_cast<const Image&>(e).field.empty()) return false;
    } else if (e.kind == ElementKind::CheckBox) {
      if (!static_cast<const CheckBox&>(e).field.empty()) return false;
    } else if (e.kind == ElementKind::Region) {
      if (!FixedElements(static_cast<const Region&>(e))) return false;
    } else if (e.kind != ElementKind::Line && e.kind != ElementKind::Shape) {
      return false;
    }
  }
  return true;
}

// Thrown through the engine when the receiver of the pages wants no more.
struct Stopped {};

class Paginator : public Sink {
 public:
  // With `out`, each page goes there once nothing can change it any more and
  // leaves `doc`: when the page footer is fixed, as soon as the next page
  // starts, unless it prints the page count and `knownCount` (a former pass's)
  // is 0 (that page and every later one then wait for the end). A `counting`
  // pass only counts: its pages go at once, without their footers.
  Paginator(Engine& e, Report& r, Document& doc, const std::function<bool(Page&)>* out = nullptr, size_t knownCount = 0,
            bool counting = false, bool countLater = false)
      : e_(e), r_(r), doc_(doc), out_(out), knownCount_(knownCount), counting_(counting), countLater_(countLater) {
    streaming_ = out_ && (counting_ || (!r.pageFooter.beforePrint && FixedElements(r.pageFooter)));
    footerH_ = r.pageFooter.visible ? r.pageFooter.height : 0;
    int n = std::max(1, r.columns.count);
    colW_ = r.columns.width > 0 ? r.columns.width : (r.bodyWidth() - r.columns.gap * (n - 1)) / n;
  }

  void place(Block b) override {
    ensurePage();
    if (keepDepth_ > 0) {
      keepBuf_.push_back(std::move(b));
      return;
    }
    if (b.keepWithNext) {
      pending_.push_back(std::move(b));
      return;
    }
    pending_.push_back(std::move(b));
    std::vector<Block> unit;
    unit.swap(pending_);
    putUnit(std::move(unit));
  }

  void groupNewPage() override {
    ensurePage();
    if (keepDepth_ == 0 && pageHasBody_) startPage();
  }
  void beginKeep() override { ++keepDepth_; }
  void endKeep() override {
    if (keepDepth_ > 0 && --keepDepth_ == 0) {
      std::vector<Block> unit;
      unit.swap(pending_);
      for (Block& b : keepBuf_) unit.push_back(std::move(b));
      keepBuf_.clear();
      putUnit(std::move(unit));
    }
  }

  void finish() {
    ensurePage();
    keepDepth_ = 0;
    std::vector<Block> unit;
    unit.swap(pending_);
    for (Block& b : keepBuf_) unit.push_back(std::move(b));
    keepBuf_.clear();
    putUnit(std::move(unit));

    const size_t count = handed_ + doc_.pages.size();
    for (size_t i = 0; i < doc_.pages.size() && !counting_; ++i) {
      if (handed_ + i + 1 == count && !r_.pageFooter.printOnLastPage) continue;
      putFooter(doc_.pages[i]);
    }
    for (size_t i = 0; i < doc_.pages.size(); ++i) number(doc_.pages[i], handed_ + i + 1, count);
    if (!out_) return;
    for (Page& pg : doc_.pages) {
      ++handed_;
      if (!(*out_)(pg)) throw Stopped{};
    }
    doc_.pages.clear();
  }

  size_t pageCount() const { return handed_ + doc_.pages.size(); }
  size_t handed() const { return handed_; }

 private:
  bool columnsOn() const { return r_.columns.count > 1; }

  void ensurePage() {
    if (doc_.pages.empty()) startPage();
  }

  void putFooter(Page& page) {
    std::optional<Block> f = e_.renderBand(r_.pageFooter);
    if (!f || footerH_ <= 0) return;
    emitOn(page, *f, r_.page.marginLeft, page.height - r_.page.marginBottom - footerH_);
  }

  // Page numbers in place of their marks (the count is 0 while unknown).
  static void number(Page& page, size_t n, size_t count) {
    for (DrawItem& it : page.items) {
      if (it.kind != ItemKind::Text) continue;
      if (it.text.find(kPageNoMark) == std::string::npos && it.text.find(kPageCountMark) == std::string::npos) continue;
      it.text = rtl::StringReplace(it.text, std::string(1, kPageNoMark), std::to_string(n));
      if (count) it.text = rtl::StringReplace(it.text, std::string(1, kPageCountMark), std::to_string(count));
    }
  }

  // The page before a new one is complete: out it goes, unless it must wait for the count.
  void handOver() {
    if (!streaming_ || doc_.pages.size() != 1) return;
    Page& page = doc_.pages.back();
    if (!knownCount_ && !counting_ && !countLater_)
      for (const DrawItem& it : page.items)
        if (it.kind == ItemKind::Text && it.text.find(kPageCountMark) != std::string::npos) {
          streaming_ = false;
          return;
        }
    if (!counting_) {
      putFooter(page);
      number(page, handed_ + 1, knownCount_);
    }
    ++handed_;
    const bool more = (*out_)(page);
    doc_.pages.clear();
    if (!more) throw Stopped{};
  }

  void startPage() {
    handOver();
    Page pg;
    pg.width = r_.page.width();
    pg.height = r_.page.height();
    pg.bodyLeft = r_.page.marginLeft;
    pg.bodyTop = r_.page.marginTop;
    pg.bodyRight = pg.width - r_.page.marginRight;
    pg.bodyBottom = pg.height - r_.page.marginBottom;
    doc_.pages.push_back(std::move(pg));
    r_.pageNo = static_cast<int>(pageCount());
    y_ = r_.page.marginTop;
    inColumns_ = false;
    pageHasBody_ = false;
    titlesOnly_ = true;
    std::optional<Block> h = e_.renderBand(r_.pageHeader);
    if (h) {
      emitOn(doc_.pages.back(), *h, r_.page.marginLeft, y_);
      y_ += h->height;
    }
    bodyTop_ = y_;
    bodyBottom_ = r_.page.height() - r_.page.marginBottom - footerH_;
    if (bodyBottom_ - bodyTop_ < 1)
      throw EReportError("O cabeçalho e o rodapé do relatório não deixam espaço para o corpo da página");
  }

  // The columns begin here: their captions over each one, then the rows.
  void openColumns() {
    inColumns_ = true;
    col_ = 0;
    if (std::optional<Block> h = e_.renderBand(r_.columns.header)) {
      for (int k = 0; k < r_.columns.count; ++k)
        emitOn(doc_.pages.back(), *h, r_.page.marginLeft + k * (colW_ + r_.columns.gap), y_);
      y_ += h->height;
    }
    colTop_ = colBottom_ = y_;
    titlesOnly_ = true;
  }

  void setFlow(bool column) {
    bool wantColumns = column && columnsOn();
    if (wantColumns && !inColumns_) {
      openColumns();
    } else if (!wantColumns && inColumns_) {
      inColumns_ = false;
      y_ = std::max(y_, colBottom_);
      titlesOnly_ = false;
    }
  }
  double flowTop() const { return inColumns_ ? colTop_ : bodyTop_; }
  bool atFlowTop() const { return y_ <= flowTop() + kEps; }
  double freshAvail() const {
    if (inColumns_ && col_ + 1 < r_.columns.count) return bodyBottom_ - colTop_;
    return bodyBottom_ - bodyTop_;
  }

  void advance() {
    if (inColumns_ && col_ + 1 < r_.columns.count) {
      ++col_;
      y_ = colTop_;
      titlesOnly_ = true;
      return;
    }
    bool cols = inColumns_;
    startPage();
    if (cols) openColumns();
  }

  void emitOn(Page& page, const Block& b, double x, double y) {
    for (const DrawItem& it : b.items) {
      DrawItem c = it;
      c.x += x;
      c.y += y;
      page.items.push_back(std::move(c));
    }
  }

  void emitHere(const Block& b, bool cutBelow = false, bool throughKept = false) {
    double x = r_.page.marginLeft + (inColumns_ ? col_ * (colW_ + r_.columns.gap) : 0);
    emitOn(doc_.pages.back(), b, x, y_);
    doc_.pages.back().bands.push_back(
        BandMark{b.band, y_, y_ + b.height, b.cutAbove, cutBelow, b.keepWithNext, b.row, b.breaks, throughKept});
    y_ += b.height;
    pageHasBody_ = true;
    if (!b.keepWithNext && b.height > kEps) titlesOnly_ = false;
    if (inColumns_) colBottom_ = std::max(colBottom_, y_);
  }

  void putUnit(std::vector<Block> unit) {
    if (unit.empty()) return;
    setFlow(unit.back().column);
    double total = 0;
    for (const Block& b : unit) total += b.height;
    if (total <= bottomAvail() + kEps) {
      for (const Block& b : unit) emitHere(b);
      return;
    }
    bool wholeMoves = unit.size() > 1 || !unit[0].splittable;
    if (!atFlowTop() && wholeMoves && total <= freshAvail() + kEps) {
      advance();
      if (total <= bottomAvail() + kEps) {
        for (const Block& b : unit) emitHere(b);
        return;
      }
    }
    for (size_t i = 0; i < unit.size(); ++i) {
      // Titles that cannot take the first line of what follows under them move on with it.
      if (unit[i].keepWithNext && (i == 0 || !unit[i - 1].keepWithNext)) {
        setFlow(unit[i].column);
        if (!atFlowTop() && !titlesFit(unit, i)) advance();
      }
      putOne(std::move(unit[i]));
    }
  }
  double bottomAvail() const { return bodyBottom_ - y_; }

  // Whether the titles from `i` on and the start of the block after them fit here.
  bool titlesFit(const std::vector<Block>& unit, size_t i) const {
    double titles = 0;
    for (; i < unit.size() && unit[i].keepWithNext; ++i) titles += unit[i].height;
    const double avail = bottomAvail() - titles;
    if (avail < -kEps) return titles > freshAvail() + kEps;  // taller than a page: nowhere better
    if (i == unit.size()) return true;
    const Block& next = unit[i];
    if (next.height <= avail + kEps) return true;
    if (!next.splittable && next.height <= freshAvail() + kEps) return false;  // it moves on whole
    return splitPoint(next, avail) > kEps;
  }

  // Whether a cut at `y` goes through lines the block keeps together.
  static bool inKept(const Block& b, double y) {
    return std::any_of(b.keeps.begin(), b.keeps.end(),
                       [y](const Span& k) { return k.first < y - kEps && k.second > y + kEps; });
  }

  // Largest place at most `limit` down the block where no item is cut, nor
  // lines it keeps together.
  static double splitPoint(const Block& b, double limit) {
    std::vector<std::pair<double, double>> spans;
    for (const DrawItem& it : b.items) spans.push_back({Top(it), Bottom(it)});
    std::sort(spans.begin(), spans.end());
    double best = 0, reach = -1e300;
    for (auto [t, bt] : spans) {
      if (t > limit + kEps) break;
      if (t > kEps && reach <= t + kEps && !inKept(b, t)) best = t;
      reach = std::max(reach, bt);
    }
    return best;
  }

  static void splitAt(Block& b, double cut, Block& first) {
    first.height = cut;
    first.splittable = b.splittable;
    first.breaks = b.breaks;
    first.column = b.column;
    first.band = b.band;
    first.row = b.row;
    first.cutAbove = b.cutAbove;
    b.cutAbove = true;
    // A cut inside a repeat zone: the rest begins with the zone's captions.
    const RepeatZone* zone = nullptr;
    for (const RepeatZone& z : b.zones)
      if (z.from < cut - kEps && z.to > cut + kEps) zone = &z;
    const double head = zone ? zone->height : 0;
    std::vector<DrawItem> rest = zone ? zone->items : std::vector<DrawItem>{};
    for (DrawItem& it : b.items) {
      if (Top(it) < cut - kEps) {
        first.items.push_back(std::move(it));
      } else {
        it.y += head - cut;
        rest.push_back(std::move(it));
      }
    }
    std::vector<RepeatZone> zones;
    for (RepeatZone& z : b.zones) {
      if (z.to <= cut + kEps) continue;
      const bool cutHere = &z == zone;
      z.from = cutHere ? head : z.from + head - cut;
      z.to += head - cut;
      zones.push_back(std::move(z));
    }
    b.zones = std::move(zones);
    std::vector<Span> keeps;
    for (const Span& k : b.keeps)
      if (k.second > cut + kEps) keeps.push_back({std::max(k.first, cut) + head - cut, k.second + head - cut});
    b.keeps = std::move(keeps);
    b.items = std::move(rest);
    b.height = std::max(0.0, b.height - cut) + head;
  }

  void putOne(Block b) {
    setFlow(b.column);
    for (;;) {
      double avail = bottomAvail();
      if (b.height <= avail + kEps) {
        emitHere(b);
        return;
      }
      // Under nothing but the titles that go with it, moving on would leave
      // them alone. A band that may not break moves on even when taller than
      // a page: it is cut only where a page cannot hold it.
      bool fresh = atFlowTop() || titlesOnly_;
      if (!fresh && (!b.splittable || avail <= kEps)) {
        advance();
        continue;
      }
      double cut = splitPoint(b, avail);
      bool forced = false;  // no place between lines: cut where the page ends
      if (cut <= kEps) {
        if (!fresh) {
          advance();
          continue;
        }
        // Nothing can be kept whole here: cut at the page's end.
        cut = avail;
        forced = true;
        bool anyAbove =
            std::any_of(b.items.begin(), b.items.end(), [&](const DrawItem& it) { return Top(it) < cut - kEps; });
        if (!anyAbove || cut <= kEps) {
          emitHere(b);  // taller than a whole page: it runs over the margin
          return;
        }
      }
      Block first;
      // A kept band taller than a page may still break cleanly between its
      // lines; only a cut that finds no such place goes through one.
      const bool throughKept = forced || !b.breaks || inKept(b, cut);
      splitAt(b, cut, first);
      emitHere(first, true, throughKept);
      advance();
    }
  }

  Engine& e_;
  Report& r_;
  Document& doc_;
  const std::function<bool(Page&)>* out_;
  size_t knownCount_ = 0;
  bool counting_ = false;
  bool countLater_ = false;  // a page goes with the count's mark (FillPageCount)
  bool streaming_ = false;
  size_t handed_ = 0;  // pages already given to out_
  double footerH_ = 0, colW_ = 0;
  double y_ = 0, bodyTop_ = 0, bodyBottom_ = 0;
  bool inColumns_ = false;
  int col_ = 0;
  double colTop_ = 0, colBottom_ = 0;
  bool pageHasBody_ = false;
  bool titlesOnly_ = true;  // the flow holds only group titles since its top
  int keepDepth_ = 0;
  std::vector<Block> pending_, keepBuf_;
};

// Whether a text of the report prints the page count.
bool PrintsPageCount(Report& r);

bool PrintsPageCount(Elements& els) {
  for (const auto& up : els.items) {
    Element& e = *up;
    if (e.kind == ElementKind::SysVar && e.visible) {
      const SysVarKind v = static_cast<const SysVar&>(e).var;
      if (v == SysVarKind::PageNofM || v == SysVarKind::PageCount) return true;
    } else if (e.kind == ElementKind::Region && PrintsPageCount(static_cast<Region&>(e))) {
      return true;
    } else if (e.kind == ElementKind::SubReport && PrintsPageCount(static_cast<SubReport&>(e).child())) {
      return true;
    }
  }
  return false;
}

bool PrintsPageCount(Report& r) {
  for (Band* b : {&r.title, &r.pageHeader, &r.detail, &r.pageFooter, &r.summary, &r.columns.header})
    if (PrintsPageCount(*b)) return true;
  for (const auto& g : r.groups)
    if (PrintsPageCount(g->header) || PrintsPageCount(g->footer)) return true;
  return false;
}

// Lays the report out: every page into `keep`, or each page to `page` as it
// is done until it answers false. Handed a page at a time, a report that
// prints the page count is walked once more first, only counting its pages,
// unless `countLater`; every pass but the last only counts.
int Lay(Report& report, const std::function<bool(Page&)>* page, Document* keep, bool countLater = false) {
  rtl::TDateTime printDate = report.printDate == rtl::kNoDate ? rtl::Now() : report.printDate;
  const int passes = std::clamp(report.passes, 1, 2);
  const bool countFirst = page && passes == 1 && !countLater && PrintsPageCount(report);
  const std::function<bool(Page&)> drop = [](Page&) { return true; };
  struct Done {
    Report& r;
    ~Done() {
      r.pass = 0;
      r.pageNo = 0;
    }
  } done{report};
  size_t count = 0;
  Document doc;
  for (int run = countFirst ? 0 : 1; run <= passes; ++run) {
    report.pass = std::max(1, run);
    doc = Document{};
    doc.name = report.documentName;
    Engine engine(printDate);
    const bool last = run == passes;
    const std::function<bool(Page&)>* out = last ? page : (keep ? nullptr : &drop);
    Paginator pages(engine, report, doc, out, page && last ? count : 0, page && !last, countLater && last);
    try {
      engine.generate(report, pages);
      pages.finish();
    } catch (const Stopped&) {
      return static_cast<int>(pages.handed());
    }
    count = pages.pageCount();
  }
  if (keep) *keep = std::move(doc);
  return static_cast<int>(count);
}

}  // namespace

Document LayoutReport(Report& report) {
  Document doc;
  Lay(report, nullptr, &doc);
  return doc;
}

int LayoutReport(Report& report, const std::function<void(Page&)>& page) {
  const std::function<bool(Page&)> each = [&page](Page& p) {
    page(p);
    return true;
  };
  return Lay(report, &each, nullptr);
}

int LayoutReportWhile(Report& report, const std::function<bool(Page&)>& page) { return Lay(report, &page, nullptr); }

int LayoutReportAsItGoes(Report& report, const std::function<bool(Page&)>& page) {
  return Lay(report, &page, nullptr, true);
}

void FillPageCount(Page& page, int count) {
  const std::string text = count > 0 ? std::to_string(count) : "?";
  for (DrawItem& it : page.items)
    if (it.kind == ItemKind::Text && it.text.find(kPageCountMark) != std::string::npos)
      it.text = rtl::StringReplace(it.text, std::string(1, kPageCountMark), text);
}

}  // namespace reports
