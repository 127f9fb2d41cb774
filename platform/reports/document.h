#pragma once
// The laid-out report: pages of drawing items, device independent. Every
// length is in millimetres from the top-left corner of the paper; font sizes
// are in points. The previewer, the printer, PDF and the ".raf" archive all
// take this list, so what is previewed is what prints.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QImage;

namespace reports {

enum class Align : uint8_t { Left = 0, Center = 1, Right = 2 };

struct FontSpec {
  std::string family = "Times New Roman";
  double size = 8;  // points
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool operator==(const FontSpec&) const = default;
};

using Rgb = uint32_t;  // 0xAARRGGBB
constexpr Rgb kBlack = 0xFF000000;
constexpr Rgb kNone = 0x00000000;  // fully transparent: nothing drawn

enum class ItemKind : uint8_t { Text = 1, Line = 2, Rect = 3, Ellipse = 4, Image = 5, CheckBox = 6 };

struct DrawItem {
  ItemKind kind = ItemKind::Text;
  double x = 0, y = 0, w = 0, h = 0;  // mm; a line runs from (x,y) to (x+w,y+h)
  // Text: one line, drawn from the top of the box.
  std::string text;
  FontSpec font;
  Align align = Align::Left;
  bool clip = false;      // the text is wider than its box
  Rgb color = kBlack;     // text, pen of lines, shapes and check boxes
  Rgb fill = kNone;       // brush of shapes (shading)
  double penWidth = 0.2;  // mm; 0 = no outline
  std::shared_ptr<const QImage> image;
  bool keepAspect = false;  // image: scaled to fit, centred
  bool checked = false;     // check box

  bool operator==(const DrawItem& o) const;
};

// Where a band of the body landed on its page, and the body's bounds: what
// a check of the layout needs. Nothing of it is drawn, archived or compared.
struct BandMark {
  std::string band;            // the band's name
  double top = 0, bottom = 0;  // mm on the page
  bool cutAbove = false;       // began on an earlier page
  bool cutBelow = false;       // goes on on a later page
  bool groupHeader = false;    // stays with what follows
  bool row = false;            // a detail row of the report's own rows
  bool breaks = false;         // may break between its lines (memos, sub-report rows)
  bool cutInside = false;      // through lines it keeps together (its own, a row)
};

struct Page {
  double width = 210, height = 297;  // mm
  std::vector<DrawItem> items;
  std::vector<BandMark> bands;
  // Inside the margins (0 wide when unknown).
  double bodyLeft = 0, bodyTop = 0, bodyRight = 0, bodyBottom = 0;
  bool operator==(const Page& o) const { return width == o.width && height == o.height && items == o.items; }
};

struct Document {
  std::string name;  // the report's document name
  std::vector<Page> pages;
  bool operator==(const Document&) const = default;

  // Text items of a page in drawing order (tests, and the listing's checks).
  std::vector<std::string> texts(size_t page) const;
  // Every page's texts, one after another.
  std::vector<std::string> allTexts() const;
};

}  // namespace reports
