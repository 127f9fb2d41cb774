/*
 * Backs the definition types: the layout engine resets each Calc, feeds it row values and reads
 * result(); Image decodes a graphic field's bytes and caches the last picture; Report and addGroup
 * give every band a name.
 */
#include "platform/reports/definition.h"

#include <QByteArray>
#include <QImage>

namespace reports {

// ---- Calc

void Calc::reset() {
  count_ = valued_ = 0;
  sum_ = 0;
  money_ = {};
  allMoney_ = true;
  min_ = max_ = Value{};
}

void Calc::add(const Value& v) {
  ++count_;
  // Count counts every row. For the other kinds a null value raises count_ but leaves valued_, the
  // sums and min/max untouched, so an average divides only by rows that had a value.
  if (calc == CalcKind::Count || v.isNull()) return;
  ++valued_;
  if (v.type() == Value::Type::Money)
    money_ += v.asMoney();
  else
    allMoney_ = false;
  sum_ += v.asFloat();
  if (min_.isNull() || v.asFloat() < min_.asFloat()) min_ = v;
  if (max_.isNull() || v.asFloat() > max_.asFloat()) max_ = v;
}

Value Calc::result() const {
  switch (calc) {
    case CalcKind::Count:
      return Value(count_);
    case CalcKind::Sum:
      // The sum stays exact money only while every valued row was money. Any other value falls
      // back to the float sum, and so do no valued rows.
      if (valued_ > 0 && allMoney_) return Value(money_);
      return Value(sum_);
    case CalcKind::Min:
      return min_;
    case CalcKind::Max:
      return max_;
    case CalcKind::Average:
      if (valued_ == 0) return Value(0.0);
      // Example: money 10 and 20 plus one null row give valued_ 2 and an average of 15, as money.
      if (allMoney_) return Value(money_ / valued_);
      return Value(sum_ / double(valued_));
  }
  return {};
}

// ---- Image

std::shared_ptr<const QImage> Image::current(const std::string& bytes) {
  if (bytes.empty()) return nullptr;
  // The same bytes as last time share the picture already decoded. Bytes that fail to decode give
  // null and leave the cache as it was.
  if (last_ && bytes == lastBytes_) return last_;
  QImage img;
  if (!img.loadFromData(QByteArray::fromRawData(bytes.data(), qsizetype(bytes.size())))) return nullptr;
  lastBytes_ = bytes;
  last_ = std::make_shared<const QImage>(std::move(img));
  return last_;
}

// ---- SubReport / Report

SubReport::SubReport(Box b) : Element(ElementKind::SubReport, b), child_(std::make_unique<Report>()) {}
SubReport::~SubReport() = default;

Report::Report() {
  // Every band has a name the checks of a layout can tell apart.
  title.name = "title";
  pageHeader.name = "pageHeader";
  detail.name = "detail";
  pageFooter.name = "pageFooter";
  summary.name = "summary";
  columns.header.name = "columnHeader";
}
Report::~Report() = default;

Group& Report::addGroup(std::string breakField) {
  groups.push_back(std::make_unique<Group>());
  groups.back()->breakField = std::move(breakField);
  groups.back()->header.name = "groupHeader";
  groups.back()->footer.name = "groupFooter";
  return *groups.back();
}

}  // namespace reports
