#pragma once
// Report definitions written in C++: bands holding elements, groups that
// break on a field, sub-reports fed per master row. A listing builds one
// Report, keeps pointers to the elements its handlers change (captions,
// visibility, variables), and hands it to LayoutReport (layout.h).
//
// Lengths are millimetres; an element's position is relative to its band (or
// region), whose left edge is the page's left margin (or the column's left).
//
//   reports::Report r;
//   r.documentName = "Report_Emp";
//   r.page.landscape = true;
//   r.source = &rows;
//   r.pageHeader.height = 30;
//   auto& titulo = r.pageHeader.add<reports::Label>(reports::Box{0, 5, 280, 5}, "Listagem");
//   titulo.font.bold = true; titulo.align = reports::Align::Center;
//   r.detail.height = 4;
//   r.detail.add<reports::DBText>(reports::Box{0, 0, 15, 4}, "COD_EMP").align = reports::Align::Right;
//   r.summary.add<reports::Calc>(reports::Box{20, 1, 20, 4}, reports::CalcKind::Count);
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/reports/document.h"
#include "platform/reports/row_source.h"
#include "platform/reports/value.h"

class QImage;

namespace reports {

struct Box {
  double left = 0, top = 0, width = 0, height = 0;
};

class Group;
class Report;

enum class ElementKind { Label, DBText, Memo, SysVar, Variable, Calc, Image, Line, Shape, CheckBox, Region, SubReport };

class Element {
 public:
  Element(ElementKind k, Box b) : kind(k), box(b) {}
  virtual ~Element() = default;
  Element(const Element&) = delete;
  Element& operator=(const Element&) = delete;

  const ElementKind kind;
  std::string name;
  Box box;
  // Hidden elements print nothing; the space of a hidden element that nothing
  // visible beside it shares is taken out, so what is below moves up.
  bool visible = true;
};

// Everything that prints text: one or more lines in its box.
class TextElement : public Element {
 public:
  TextElement(ElementKind k, Box b) : Element(k, b) {}
  FontSpec font;
  Align align = Align::Left;
  bool wordWrap = false;  // break lines at blanks to the box's width
  bool stretch = false;   // the box grows to show every line
  Rgb color = kBlack;
  Rgb fill = kNone;  // background shading
  // Last word on the text, after formatting (the platform's GetText).
  std::function<void(std::string&)> onGetText;
};

class Label : public TextElement {
 public:
  Label(Box b, std::string text) : TextElement(ElementKind::Label, b), caption(std::move(text)) {}
  std::string caption;  // "\n" or "\r\n" breaks the line
};

// A field of the band's source (or of `source` when set: the company row of
// another source, the title row).
class DBText : public TextElement {
 public:
  DBText(Box b, std::string fieldName) : TextElement(ElementKind::DBText, b), field(std::move(fieldName)) {}
  std::string field;
  std::string displayFormat;  // "###,##0.00", "dd/mm/yyyy" ...
  RowSource* source = nullptr;

 protected:
  DBText(ElementKind k, Box b, std::string fieldName) : TextElement(k, b), field(std::move(fieldName)) {}
};

// A long text field, word-wrapped, growing with its lines.
class Memo : public DBText {
 public:
  Memo(Box b, std::string fieldName) : DBText(ElementKind::Memo, b, std::move(fieldName)) {
    wordWrap = true;
    stretch = true;
  }
};

enum class SysVarKind {
  PrintDate,      // the run's date, displayFormat default "dd/mm/yyyy"
  PrintDateTime,  // default "dd/mm/yyyy hh:nn"
  PageNo,         // "3"
  PageNoDesc,     // "Página 3"
  PageNofM,       // "Página 3 de 12"
  PageCount,      // "12"
  RecordNo,       // number of the current detail row in its report, from 1
};

class SysVar : public TextElement {
 public:
  SysVar(Box b, SysVarKind k) : TextElement(ElementKind::SysVar, b), var(k) {}
  SysVarKind var;
  std::string displayFormat;
};

// A value the listing's handlers set (band beforePrint) or computes in onCalc
// each time the band prints.
class Variable : public TextElement {
 public:
  explicit Variable(Box b) : TextElement(ElementKind::Variable, b) {}
  Value value;
  std::string displayFormat;
  std::function<void(Value&)> onCalc;
};

enum class CalcKind { Count, Sum, Min, Max, Average };

// Accumulates over the detail rows of its report: the whole report, or the
// current instance of `resetGroup`. Count counts the rows; the others read
// `field` (money fields sum exactly). Shows the value as of the band printing.
class Calc : public TextElement {
 public:
  Calc(Box b, CalcKind k, std::string fieldName = {})
      : TextElement(ElementKind::Calc, b), calc(k), field(std::move(fieldName)) {}
  CalcKind calc;
  std::string field;
  std::string displayFormat;
  RowSource* source = nullptr;
  Group* resetGroup = nullptr;

  Value result() const;
  void reset();
  void add(const Value& v);

 private:
  int64_t count_ = 0;
  int64_t valued_ = 0;
  double sum_ = 0;
  rtl::Currency money_;
  bool allMoney_ = true;
  Value min_, max_;
};

// A picture: fixed (`picture`) or from a graphic field (`field` of `source`,
// the image file's bytes: BMP, PNG, JPEG...). Stretched to the box unless
// keepAspect.
class Image : public Element {
 public:
  explicit Image(Box b) : Element(ElementKind::Image, b) {}
  std::shared_ptr<const QImage> picture;
  std::string field;
  RowSource* source = nullptr;
  bool keepAspect = false;

  // Decoded picture of the current row (cached while the bytes stay the same).
  std::shared_ptr<const QImage> current(const std::string& bytes);

 private:
  std::string lastBytes_;
  std::shared_ptr<const QImage> last_;
};

// From the box's top-left to its bottom-right corner: height 0 is a rule.
class Line : public Element {
 public:
  explicit Line(Box b) : Element(ElementKind::Line, b) {}
  double penWidth = 0.2;  // mm
  Rgb color = kBlack;
};

enum class ShapeKind { Rectangle, Ellipse };

class Shape : public Element {
 public:
  Shape(Box b, ShapeKind s = ShapeKind::Rectangle) : Element(ElementKind::Shape, b), shape(s) {}
  ShapeKind shape;
  double penWidth = 0.2;  // 0 = no outline
  Rgb color = kBlack;
  Rgb fill = kNone;  // shading
};

// Ticked when the field's text, upper-cased and trimmed, equals checkedValue
// (or the boolean field is true); without a field, `checked` decides.
class CheckBox : public Element {
 public:
  CheckBox(Box b, std::string fieldName = {}) : Element(ElementKind::CheckBox, b), field(std::move(fieldName)) {}
  std::string field;
  RowSource* source = nullptr;
  std::string checkedValue = "S";
  bool checked = false;
  Rgb color = kBlack;
};

class Elements {
 public:
  template <class T, class... A>
  T& add(A&&... args) {
    auto e = std::make_unique<T>(std::forward<A>(args)...);
    T& ref = *e;
    items.push_back(std::move(e));
    return ref;
  }
  std::vector<std::unique_ptr<Element>> items;
};

// A container of elements, positioned relative to the region. Hidden, it
// collapses; its height grows with what it holds.
class Region : public Element, public Elements {
 public:
  explicit Region(Box b) : Element(ElementKind::Region, b) {}
  Rgb fill = kNone;     // shading behind the contents
  double penWidth = 0;  // outline, 0 = none
  Rgb color = kBlack;
};

// A child report laid out inside its box for each master row. Before each
// master row the child's source gets the master's `masterField` as parameter
// `parameter` and is re-opened; a child without a source prints nothing.
// Only the child's title, groups, detail and summary bands print, and nothing
// at all when the child has no rows for the master row.
class SubReport : public Element {
 public:
  SubReport(Box b);
  ~SubReport() override;
  Report& child() { return *child_; }
  std::string masterField;
  std::string parameter;

 private:
  std::unique_ptr<Report> child_;
};

class Band : public Elements {
 public:
  std::string name;
  double height = 0;
  bool visible = true;
  // Dynamic height: the band shrinks when hidden parts collapse (it always
  // grows with its contents).
  bool autoHeight = false;
  // Never split across pages (a band holding memos or sub-reports may split
  // between their lines otherwise).
  bool keepTogether = false;
  bool printOnLastPage = true;  // page footer only
  std::function<void()> beforePrint;
};

class Group {
 public:
  std::string name;
  std::string breakField;
  // Instead of breakField: the break value of the current row.
  std::function<Value()> breakValue;
  Band header, footer;
  bool newPage = false;       // each group starts a page
  bool keepTogether = false;  // the whole group on one page when it fits one
};

struct PageSetup {
  double paperWidth = 210, paperHeight = 297;  // A4, as it stands in portrait
  bool landscape = false;
  double marginLeft = 6.35, marginTop = 6.35, marginRight = 6.35, marginBottom = 6.35;
  double width() const { return landscape ? paperHeight : paperWidth; }
  double height() const { return landscape ? paperWidth : paperHeight; }
};

// Newspaper columns: detail rows and group bands fill a column down, then the
// next one across; title and summary take the whole width. `header` (column
// captions) stands over every column where the columns begin on a page.
struct Columns {
  int count = 1;
  double width = 0;  // 0 = the width shared out evenly
  double gap = 0;
  Band header;
};

class Report {
 public:
  Report();
  ~Report();
  Report(const Report&) = delete;
  Report& operator=(const Report&) = delete;

  std::string documentName = "Report";
  PageSetup page;
  Columns columns;
  RowSource* source = nullptr;  // no source: the detail prints once
  Band title, pageHeader, detail, pageFooter, summary;
  std::vector<std::unique_ptr<Group>> groups;  // outermost first
  std::function<void()> beforePrint;
  // Two passes: the rows are walked twice and only the second pass's pages
  // are kept, so handlers can gather in pass 1 what pass 2 prints (totals in
  // a header, shares of a total). Page numbers need no second pass.
  int passes = 1;
  int pass = 0;  // the pass running (1 or 2), for handlers
  // The page being laid out (1 on the first of each pass), for handlers; the
  // page header's handler already sees its own page's number. 0 outside a run.
  int pageNo = 0;
  // The date the report prints as its print date; unset, the clock's now.
  rtl::TDateTime printDate = rtl::kNoDate;

  Group& addGroup(std::string breakField);
  double bodyWidth() const { return page.width() - page.marginLeft - page.marginRight; }
};

}  // namespace reports
