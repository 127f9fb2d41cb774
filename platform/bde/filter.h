#pragma once
// The filter language of datasets: comparisons (= <> < > <= >=) between field
// names (case-insensitive) and quoted texts or numbers, "is [not] null",
// and/or/not, parentheses. Blanks around keywords are optional, so
// "tip_ite = '1'or tip_ite = '2'" reads as written. A text ending in '*'
// compared with '=' matches as a prefix.
#include <memory>
#include <string_view>
#include <vector>

#include "platform/bde/dataset.h"

namespace bde {

class FilterExpr {
 public:
  // Throws EDatabaseError for a text that is not an expression.
  static std::shared_ptr<FilterExpr> Parse(std::string_view text);
  ~FilterExpr();

  // Resolves field names on an open dataset; EFieldNotFound for an unknown name.
  void Bind(const TDataSet& ds);
  bool Matches(const TDataSet& ds, const Row& row, bool caseInsensitive) const;
  // Fields the expression reads (after Bind).
  std::vector<int> Fields() const;

  struct Node;

 private:
  FilterExpr() = default;
  std::unique_ptr<Node> root_;
};

}  // namespace bde
