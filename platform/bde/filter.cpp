/*
 * Parses a dataset filter text into a tree and evaluates that tree on rows. Parser tokenises with
 * the SQL tokenizer and drops blanks. It then descends by precedence: OR above AND above NOT, then
 * a parenthesised group, an IS [NOT] NULL test or one comparison. Bind stores field indexes in the
 * operands, so Matches does not look names up on every row; names left unbound are looked up on
 * each evaluation. Compare converts each literal to the type of the field it meets before
 * comparing.
 */
#include "platform/bde/filter.h"

#include <cstdlib>

#include "platform/bde/errors.h"
#include "platform/bde/sql_tokenizer.h"
#include "platform/rtl/errors.h"
#include "platform/rtl/strings.h"

namespace bde {

// Or and And use both a and b, while Not uses only a. IsNull uses left, and Compare uses left and
// right with op.
struct FilterExpr::Node {
  enum Kind { Or, And, Not, Compare, IsNull } kind;
  std::unique_ptr<Node> a, b;
  std::string op;       // comparison operator
  bool negate = false;  // IS NOT NULL
  struct Operand {
    bool isField = false;
    bool isNull = false;  // the NULL literal
    std::string name;
    // Stays -1 until Bind fills it in.
    int index = -1;
    Variant literal;
  } left, right;
};

namespace {

using sql::Tok;
using sql::Token;
using Node = FilterExpr::Node;

class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {
    for (auto& t : sql::Tokenize(text))
      if (t.kind != Tok::Space) toks_.push_back(std::move(t));
  }

  // The whole token list must be used up; leftover tokens, as in "a = 1 b", fail.
  std::unique_ptr<Node> parse() {
    auto n = orExpr();
    if (pos_ < toks_.size()) fail();
    return n;
  }

 private:
  [[noreturn]] void fail() const { throw EDatabaseError("Expressão de filtro inválida: " + std::string(text_)); }
  const Token* peek() const { return pos_ < toks_.size() ? &toks_[pos_] : nullptr; }
  bool word(std::string_view kw) const { return peek() && sql::IsWord(*peek(), kw); }

  std::unique_ptr<Node> binary(Node::Kind k, std::unique_ptr<Node> a, std::unique_ptr<Node> b) {
    auto n = std::make_unique<Node>();
    n->kind = k;
    n->a = std::move(a);
    n->b = std::move(b);
    return n;
  }

  // Left-associative: "x or y or z" builds Or(Or(x, y), z).
  std::unique_ptr<Node> orExpr() {
    auto n = andExpr();
    while (word("OR")) {
      ++pos_;
      n = binary(Node::Or, std::move(n), andExpr());
    }
    return n;
  }

  std::unique_ptr<Node> andExpr() {
    auto n = notExpr();
    while (word("AND")) {
      ++pos_;
      n = binary(Node::And, std::move(n), notExpr());
    }
    return n;
  }

  // NOT applies to the next not-expression only, so "not a = 1 and b = 2" is And(Not(a = 1), b =
  // 2).
  std::unique_ptr<Node> notExpr() {
    if (word("NOT")) {
      ++pos_;
      return binary(Node::Not, notExpr(), nullptr);
    }
    if (peek() && peek()->kind == Tok::LParen) {
      ++pos_;
      auto n = orExpr();
      if (!peek() || peek()->kind != Tok::RParen) fail();
      ++pos_;
      return n;
    }
    auto n = std::make_unique<Node>();
    n->left = operand();
    if (word("IS")) {
      ++pos_;
      n->kind = Node::IsNull;
      if (word("NOT")) ++pos_, n->negate = true;
      if (!word("NULL")) fail();
      ++pos_;
      return n;
    }
    const Token* t = peek();
    // Only comparison operators are accepted; arithmetic and concatenation tokens fail. "!=" is
    // stored as "<>", so evaluation sees a single spelling.
    if (!t || t->kind != Tok::Op || t->text == "+" || t->text == "*" || t->text == "/" || t->text == "||") fail();
    n->kind = Node::Compare;
    n->op = t->text == "!=" ? "<>" : t->text;
    ++pos_;
    n->right = operand();
    return n;
  }

  Node::Operand operand() {
    const Token* t = peek();
    if (!t) fail();
    Node::Operand o;
    bool negative = false;
    // A minus sign is allowed only directly before a number.
    if (t->kind == Tok::Op && t->text == "-") {
      negative = true;
      ++pos_;
      t = peek();
      if (!t || t->kind != Tok::Number) fail();
    }
    // The token is used up before the switch on its kind.
    ++pos_;
    switch (t->kind) {
      case Tok::String:
      case Tok::DQuoted:
        o.literal = t->value;
        return o;
      case Tok::Number: {
        char* end = nullptr;
        double d = std::strtod(t->text.c_str(), &end);
        if (*end) fail();
        // A number with no point or exponent and below 9e18 becomes an integer, so it compares
        // exactly with integer fields; any other number stays a double. The sign is applied
        // afterwards.
        if (t->text.find_first_of(".eE") == std::string::npos && d < 9e18)
          o.literal = static_cast<int64_t>(negative ? -d : d);
        else
          o.literal = negative ? -d : d;
        return o;
      }
      case Tok::Word:
        if (sql::IsWord(*t, "NULL")) {
          o.isNull = true;
          return o;
        }
        // A keyword in operand position, as in "a = and", fails.
        if (sql::IsWord(*t, "AND") || sql::IsWord(*t, "OR") || sql::IsWord(*t, "NOT")) fail();
        o.isField = true;
        o.name = t->text;
        return o;
      default:
        fail();
    }
  }

  std::string_view text_;
  std::vector<Token> toks_;
  size_t pos_ = 0;
};

// Stores each field operand's index. FieldByName reports an unknown name with EFieldNotFound, as
// the header states.
void BindNode(Node* n, const TDataSet& ds) {
  if (!n) return;
  for (auto* o : {&n->left, &n->right})
    if (o->isField) o->index = ds.FieldByName(o->name)->Index();
  BindNode(n->a.get(), ds);
  BindNode(n->b.get(), ds);
}

struct Side {
  const TField* field = nullptr;
  Variant value;
};

// A literal has no field. A field operand reads its cell from the given row, by bound index or
// else by name lookup.
Side Resolve(const Node::Operand& o, const TDataSet& ds, const Row& row) {
  if (!o.isField) return {nullptr, o.literal};
  int i = o.index >= 0 ? o.index : ds.FieldByName(o.name)->Index();
  return {ds.Fields(i), row[i]};
}

bool Compare(const Node& n, const TDataSet& ds, const Row& row, bool caseInsensitive) {
  Side l = Resolve(n.left, ds, row), r = Resolve(n.right, ds, row);
  // Against the NULL literal, = is true for a blank or empty text and <> for anything else; the
  // ordering operators are always false.
  if (n.left.isNull || n.right.isNull) {
    const Variant& other = n.left.isNull ? r.value : l.value;
    bool blank = std::holds_alternative<std::monostate>(other) ||
                 (std::holds_alternative<std::string>(other) && std::get<std::string>(other).empty());
    return n.op == "=" ? blank : n.op == "<>" ? !blank : false;
  }
  // A literal takes the type of the field it is compared with.
  const TField* typed = l.field ? l.field : r.field;
  // Set only when a text ending in '*' is on the right of '='.
  bool prefix = false;
  try {
    // Against a text field every literal becomes text, e.g. the number 5 becomes "5".
    if (typed && IsTextType(typed->DataType())) {
      for (Side* s : {&l, &r}) {
        if (s->field) continue;
        std::string text = typed->TextOf(s->value);
        // For example, name = 'AB*' keeps "AB" and matches any text that starts with AB.
        if (n.op == "=" && s == &r && !text.empty() && text.back() == '*') {
          text.pop_back();
          prefix = true;
        }
        s->value = text;
      }
    } else if (typed) {
      if (!l.field) l.value = typed->Convert(l.value);
      if (!r.field) r.value = typed->Convert(r.value);
    }
  } catch (const rtl::EConvertError&) {
    // A literal that is no value of the field's type matches only under <>: int_field = 'x' is
    // false and int_field <> 'x' is true.
    return n.op == "<>";
  }
  auto* ls = std::get_if<std::string>(&l.value);
  auto* rs = std::get_if<std::string>(&r.value);
  // The comparison is textual only when both sides are text or blank and a text field is involved.
  bool textual = (ls || std::holds_alternative<std::monostate>(l.value)) &&
                 (rs || std::holds_alternative<std::monostate>(r.value)) && typed && IsTextType(typed->DataType());
  int c;
  if (textual) {
    // Trailing blanks are ignored and a blank counts as empty text, so 'AB ' equals 'AB' and a
    // blank equals ''. Case is folded when asked for.
    std::string a = ls ? rtl::TrimRight(*ls) : std::string(), b = rs ? rtl::TrimRight(*rs) : std::string();
    if (caseInsensitive) a = rtl::AnsiUpperCase(a), b = rtl::AnsiUpperCase(b);
    if (prefix) return a.compare(0, b.size(), b) == 0;
    c = a.compare(b);
  } else {
    // Outside text, a blank equals nothing: every operator is false except <> between a blank and
    // a value.
    if (std::holds_alternative<std::monostate>(l.value) || std::holds_alternative<std::monostate>(r.value))
      return n.op == "<>" &&
             !(std::holds_alternative<std::monostate>(l.value) && std::holds_alternative<std::monostate>(r.value));
    c = CompareValues(l.value, r.value);
  }
  if (n.op == "=") return c == 0;
  if (n.op == "<>") return c != 0;
  if (n.op == "<") return c < 0;
  if (n.op == ">") return c > 0;
  if (n.op == "<=") return c <= 0;
  return c >= 0;
}

// And and Or short-circuit. IsNull counts only the blank alternative, whereas a comparison with
// the NULL literal also counts empty text.
bool Eval(const Node& n, const TDataSet& ds, const Row& row, bool ci) {
  switch (n.kind) {
    case Node::Or:
      return Eval(*n.a, ds, row, ci) || Eval(*n.b, ds, row, ci);
    case Node::And:
      return Eval(*n.a, ds, row, ci) && Eval(*n.b, ds, row, ci);
    case Node::Not:
      return !Eval(*n.a, ds, row, ci);
    case Node::IsNull: {
      Side s = Resolve(n.left, ds, row);
      bool blank = std::holds_alternative<std::monostate>(s.value);
      return n.negate ? !blank : blank;
    }
    case Node::Compare:
      return Compare(n, ds, row, ci);
  }
  return false;
}

}  // namespace

FilterExpr::~FilterExpr() = default;

// The constructor is private, so the shared_ptr is built with new.
std::shared_ptr<FilterExpr> FilterExpr::Parse(std::string_view text) {
  std::shared_ptr<FilterExpr> f(new FilterExpr);
  f->root_ = Parser(text).parse();
  return f;
}

void FilterExpr::Bind(const TDataSet& ds) { BindNode(root_.get(), ds); }

// Lists only bound operands, and a field read twice is listed twice.
static void CollectFields(const FilterExpr::Node* n, std::vector<int>& out) {
  if (!n) return;
  for (const auto* o : {&n->left, &n->right})
    if (o->isField && o->index >= 0) out.push_back(o->index);
  CollectFields(n->a.get(), out);
  CollectFields(n->b.get(), out);
}

std::vector<int> FilterExpr::Fields() const {
  std::vector<int> out;
  CollectFields(root_.get(), out);
  return out;
}

// root_ is never null here, because Parse either builds a node or throws.
bool FilterExpr::Matches(const TDataSet& ds, const Row& row, bool caseInsensitive) const {
  return Eval(*root_, ds, row, caseInsensitive);
}

}  // namespace bde
