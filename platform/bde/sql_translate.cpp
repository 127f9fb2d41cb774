/*
 * Rewrites local SQL into SQLite text by editing a parallel array of output strings, one per
 * token, then joining them with per-token suffixes. Translator runs fixed passes: it matches
 * parentheses, then finds table references through the Resolver, which supplies SQLite names and
 * column types. Next it rewrites literals, parameters, operators and functions using those types.
 * Last it gives ORDER BY terms a collation or a sort-key twin. Parameters become ?n placeholders
 * numbered in order of first appearance, ignoring case, and errors carry the original text as
 * ESqlError.
 */
#include "platform/bde/sql_translate.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <set>

#include "platform/bde/collation.h"
#include "platform/bde/errors.h"
#include "platform/bde/sql_tokenizer.h"

namespace bde::sql {
namespace {

// The length check comes first, so "ab" matches "AB" but a mere prefix never matches.
bool EqualNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

std::string Upper(std::string_view s) {
  std::string r(s);
  for (auto& c : r) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return r;
}

// Words that are never table aliases nor column names.
bool IsReserved(const Token& t) {
  // Built once; callers upper-case the word before looking it up.
  static const std::set<std::string> kWords = {
      "SELECT", "DISTINCT",  "ALL",        "FROM",    "WHERE",  "AND",    "OR",        "NOT",     "IN",     "IS",
      "NULL",   "BETWEEN",   "LIKE",       "ESCAPE",  "AS",     "ON",     "JOIN",      "LEFT",    "RIGHT",  "INNER",
      "OUTER",  "FULL",      "CROSS",      "NATURAL", "ORDER",  "BY",     "GROUP",     "HAVING",  "UNION",  "ASC",
      "DESC",   "ASCENDING", "DESCENDING", "INSERT",  "INTO",   "VALUES", "UPDATE",    "SET",     "DELETE", "CASE",
      "WHEN",   "THEN",      "ELSE",       "END",     "EXISTS", "CAST",   "SUBSTRING", "EXTRACT", "FOR",    "TRUE",
      "FALSE",  "LIMIT",     "COLLATE",    "NULLS",   "USING",  "EXCEPT", "INTERSECT"};
  return t.kind == Tok::Word && kWords.count(Upper(t.text)) > 0;
}

bool IsComparison(const Token& t) {
  return t.kind == Tok::Op && (t.text == "=" || t.text == "<>" || t.text == "!=" || t.text == "<" || t.text == ">" ||
                               t.text == "<=" || t.text == ">=");
}

// Parameters count as literals, so a :p beside a date column or inside IN gets the same type
// lookup as a written value.
bool IsLiteral(const Token& t) {
  return t.kind == Tok::String || t.kind == Tok::DQuoted || t.kind == Tok::Number || t.kind == Tok::Param;
}

// Wraps v in single quotes, doubling each quote inside: it's becomes 'it''s'.
std::string SqlString(std::string_view v) {
  std::string r = "'";
  for (char c : v) {
    if (c == '\'') r += '\'';
    r += c;
  }
  return r + "'";
}

// A nonempty name of letters, digits and _ that does not start with a digit is returned bare (CLI
// stays CLI). Anything else is double-quoted with inner quotes doubled, so CLI~ptbr becomes
// "CLI~ptbr".
std::string QuoteIdent(std::string_view v) {
  bool plain = !v.empty() && !std::isdigit(static_cast<unsigned char>(v[0]));
  for (char c : v)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') plain = false;
  if (plain) return std::string(v);
  std::string r = "\"";
  for (char c : v) {
    if (c == '"') r += '"';
    r += c;
  }
  return r + "\"";
}

bool IsTextType(ColType t) { return t == ColType::Text || t == ColType::Memo; }
bool IsDateType(ColType t) { return t == ColType::Date || t == ColType::Timestamp; }

// The clause a token belongs to. Expr marks a parenthesis that is neither a subquery nor a table
// list.
enum class Clause { None, Select, From, On, Where, Group, Having, Order, Set, Values, Expr };

class Translator {
 public:
  Translator(std::string_view text, const Resolver& resolve) : text_(text), resolve_(resolve) {}

  // The passes must run in this order. findTables needs match_; rewrite needs tables_ and
  // notColumn_; addCollations reads out_ as rewrite left it.
  Translation run() {
    toks_ = Tokenize(text_);
    // sig_ lists the indexes of the non-blank tokens. Every k in the helpers below is a position
    // in sig_, not in toks_.
    for (size_t i = 0; i < toks_.size(); ++i)
      if (toks_[i].kind != Tok::Space) sig_.push_back(i);
    out_.resize(toks_.size());
    suffix_.resize(toks_.size());
    for (size_t i = 0; i < toks_.size(); ++i) out_[i] = toks_[i].text;
    matchParens();
    findTables();
    rewrite();
    addCollations();
    Translation r;
    for (size_t i = 0; i < toks_.size(); ++i) r.sql += out_[i] + suffix_[i];
    r.params = params_;
    // Only the first significant token decides, so a text starting with ( is not taken as a
    // select.
    r.select = !sig_.empty() && IsWord(tok(0), "SELECT");
    return r;
  }

 private:
  struct Tab {
    std::string alias;
    TableRef ref;
  };

  [[noreturn]] void fail(const std::string& why) { throw ESqlError(why, std::string(text_)); }

  size_t n() const { return sig_.size(); }
  const Token& tok(size_t k) const { return toks_[sig_[k]]; }
  bool has(size_t k) const { return k < sig_.size(); }
  bool wordAt(size_t k, std::string_view kw) const { return has(k) && IsWord(tok(k), kw); }
  bool kindAt(size_t k, Tok kind) const { return has(k) && tok(k).kind == kind; }
  std::string& out(size_t k) { return out_[sig_[k]]; }

  void matchParens() {
    // match_ links each parenthesis with its partner in both directions; every other position
    // stays SIZE_MAX.
    match_.assign(n(), SIZE_MAX);
    std::vector<size_t> stack;
    for (size_t k = 0; k < n(); ++k) {
      if (tok(k).kind == Tok::LParen) {
        stack.push_back(k);
      } else if (tok(k).kind == Tok::RParen) {
        if (stack.empty()) fail("Parêntese sem par na SQL");
        match_[k] = stack.back();
        match_[stack.back()] = k;
        stack.pop_back();
      }
    }
    if (!stack.empty()) fail("Parêntese sem par na SQL");
  }

  // Marks table references and their aliases, registers the tables.
  void findTables() {
    notColumn_.assign(n(), false);
    // frames is a stack with one clause per open parenthesis. A ( before SELECT opens a subquery,
    // a ( where a table is expected opens a From frame, and any other ( opens an Expr frame, whose
    // words are ignored.
    std::vector<Clause> frames{Clause::None};
    bool expectTable = false;
    for (size_t k = 0; k < n(); ++k) {
      const Token& t = tok(k);
      Clause& clause = frames.back();
      if (t.kind == Tok::LParen) {
        if (wordAt(k + 1, "SELECT"))
          frames.push_back(Clause::Select), expectTable = false;
        else
          frames.push_back(expectTable ? Clause::From : Clause::Expr);
        continue;
      }
      if (t.kind == Tok::RParen) {
        if (frames.size() > 1) frames.pop_back();
        expectTable = false;
        continue;
      }
      if (t.kind == Tok::Comma) {
        // A comma continues a table list only in From or On, as in FROM A, B or after a JOIN's ON;
        // in a select list it changes nothing.
        if (clause == Clause::From || clause == Clause::On) clause = Clause::From, expectTable = true;
        continue;
      }
      // A quoted string may name a table, such as a path with an extension. Reserved words like
      // JOIN are never taken as table names.
      if (expectTable && (t.kind == Tok::Word || t.kind == Tok::DQuoted || t.kind == Tok::String) && !IsReserved(t)) {
        k = tableReference(k);
        expectTable = false;
        continue;
      }
      if (t.kind != Tok::Word) continue;
      if (clause == Clause::Expr) continue;  // FROM inside SUBSTRING/EXTRACT
      std::string w = Upper(t.text);
      if (w == "SELECT")
        clause = Clause::Select;
      else if (w == "FROM")
        clause = Clause::From, expectTable = true;
      else if (w == "JOIN")
        clause = Clause::From, expectTable = true;
      else if (w == "ON" && clause == Clause::From)
        clause = Clause::On;
      else if (w == "WHERE")
        clause = Clause::Where;
      else if (w == "GROUP")
        clause = Clause::Group;
      else if (w == "HAVING")
        clause = Clause::Having;
      else if (w == "ORDER")
        clause = Clause::Order;
      else if (w == "UNION" || w == "EXCEPT" || w == "INTERSECT")
        clause = Clause::None;
      else if (w == "INTO" || (w == "UPDATE" && k == 0))
        expectTable = true;
      else if (w == "SET")
        clause = Clause::Set;
      else if (w == "VALUES")
        clause = Clause::Values;
      else if (w == "AS" && has(k + 1))
        notColumn_[k + 1] = true;  // a result alias
    }
  }

  // The reference starts at k; returns the index of its last token (alias included).
  size_t tableReference(size_t k) {
    // written is the name as given: a word's text, or a quoted token's unquoted value.
    const Token& t = tok(k);
    std::string written = t.kind == Tok::Word ? t.text : t.value;
    bool quoted = t.kind != Tok::Word;
    size_t last = k;
    // A bare NAME.DB arrives as three tokens. They are merged into one name, and the dot and
    // extension are emptied from the output. NAME.DB.X is left alone.
    if (!quoted && kindAt(k + 1, Tok::Dot) && kindAt(k + 2, Tok::Word) && !kindAt(k + 3, Tok::Dot) &&
        wordAt(k + 2, "DB")) {  // TBCLI.DB written bare
      written += "." + tok(k + 2).text;
      out(k + 1).clear();
      out(k + 2).clear();
      last = k + 2;
    }
    // The resolver supplies the SQLite name and the column list. Anything it throws ends the
    // translation.
    TableRef ref = resolve_(written, quoted);
    notColumn_[k] = true;
    std::string alias;
    size_t a = last + 1;
    // An optional AS before the alias is skipped; its output stays as written.
    if (wordAt(a, "AS") && kindAt(a + 1, Tok::Word)) ++a;
    if (kindAt(a, Tok::Word) && !IsReserved(tok(a))) {
      alias = tok(a).text;
      notColumn_[a] = true;
      last = a;
      // With an explicit alias the alias already follows in the text, so only the name is
      // replaced.
      out(k) = ref.sqliteName;
    } else {
      // Without one, an alias is derived. A quoted path loses its folder and extension
      // ("dados/CLI.DB" gives CLI); a bare name loses everything from its first dot. The output
      // then adds AS and that alias.
      alias = written;
      if (quoted) {
        size_t slash = alias.find_last_of("\\/:");
        if (slash != std::string::npos) alias = alias.substr(slash + 1);
        size_t dot = alias.rfind('.');
        if (dot != std::string::npos) alias.resize(dot);
      } else if (size_t dot = alias.find('.'); dot != std::string::npos) {
        alias.resize(dot);
      }
      out(k) = ref.sqliteName + " AS " + QuoteIdent(alias);
    }
    // tables_ keeps the order of appearance. That order decides which table types and qualifies a
    // column that several tables share.
    tables_.push_back({alias, std::move(ref)});
    return last;
  }

  const Tab* tableByAlias(std::string_view alias) const {
    for (const auto& t : tables_)
      if (EqualNoCase(t.alias, alias)) return &t;
    return nullptr;
  }

  static const Column* findColumn(const Tab& t, std::string_view name) {
    for (const auto& c : t.ref.columns)
      if (EqualNoCase(c.name, name)) return &c;
    return nullptr;
  }

  // A word in column position: not reserved, not a function, not a qualifier,
  // not a table or alias.
  bool isColumnWord(size_t k) const {
    // notColumn_ rules out tables, aliases and result aliases. A word followed by ( or . is a
    // function or a qualifier.
    if (!kindAt(k, Tok::Word) || IsReserved(tok(k)) || notColumn_[k]) return false;
    if (kindAt(k + 1, Tok::LParen) || kindAt(k + 1, Tok::Dot)) return false;
    return true;
  }

  // Type of the column named at k (qualified "A.COL" when k-1 is a dot).
  ColType columnType(size_t k) const {
    if (!isColumnWord(k)) return ColType::Unknown;
    // A qualified name is looked up only in the table with that alias. An unknown alias gives
    // Unknown without searching the other tables.
    if (k >= 2 && kindAt(k - 1, Tok::Dot)) {
      if (const Tab* t = tableByAlias(tok(k - 2).text))
        if (const Column* c = findColumn(*t, tok(k).text)) return c->type;
      return ColType::Unknown;
    }
    // Unqualified, the type comes from the first table in tables_ that has the name.
    for (const auto& t : tables_)
      if (const Column* c = findColumn(t, tok(k).text)) return c->type;
    return ColType::Unknown;
  }

  // Type of a function call whose name is at k (k+1 is its parenthesis).
  ColType functionType(size_t k) const {
    if (!kindAt(k, Tok::Word) || !kindAt(k + 1, Tok::LParen)) return ColType::Unknown;
    std::string w = Upper(tok(k).text);
    // Only these names and CAST to CHAR or VARCHAR are known to give text, and EXTRACT gives an
    // integer; everything else is Unknown.
    if (w == "SUBSTRING" || w == "SUBSTR" || w == "UPPER" || w == "LOWER" || w == "TRIM") return ColType::Text;
    if (w == "CAST") {
      // Looks for the AS between CAST( and its closing parenthesis.
      size_t close = match_[k + 1];
      for (size_t j = k + 2; j < close; ++j)
        if (wordAt(j, "AS"))
          return wordAt(j + 1, "CHAR") || wordAt(j + 1, "VARCHAR") ? ColType::Text : ColType::Unknown;
    }
    if (w == "EXTRACT") return ColType::Integer;
    return ColType::Unknown;
  }

  // Type of the operand that ends at k.
  ColType typeEndingAt(size_t k) const {
    if (!has(k)) return ColType::Unknown;
    const Token& t = tok(k);
    if (t.kind == Tok::String || t.kind == Tok::DQuoted) return ColType::Text;
    if (t.kind == Tok::Word) return columnType(k);
    // A closing parenthesis ends either a call or a grouping. A call is one where the word before
    // it is a non-reserved name or one of the three reserved function words, and functionType
    // types it. A grouping is typed by its first operand.
    if (t.kind == Tok::RParen) {
      size_t open = match_[k];
      if (open > 0 && kindAt(open - 1, Tok::Word) &&
          (!IsReserved(tok(open - 1)) || wordAt(open - 1, "SUBSTRING") || wordAt(open - 1, "CAST") ||
           wordAt(open - 1, "EXTRACT")))
        return functionType(open - 1);
      return typeStartingAt(open + 1);
    }
    return ColType::Unknown;
  }

  // Type of the operand that starts at k.
  ColType typeStartingAt(size_t k) const {
    if (!has(k)) return ColType::Unknown;
    const Token& t = tok(k);
    if (t.kind == Tok::String || t.kind == Tok::DQuoted) return ColType::Text;
    // A grouping parenthesis is looked through, so (A.NOME) has NOME's type.
    if (t.kind == Tok::LParen) return typeStartingAt(k + 1);
    if (t.kind == Tok::Word) {
      if (kindAt(k + 1, Tok::LParen)) return functionType(k);
      // For T.COL the type is that of the column after the dot.
      if (kindAt(k + 1, Tok::Dot)) return columnType(k + 2);
      return columnType(k);
    }
    return ColType::Unknown;
  }

  // True when the token at k can end an operand, so a '+' after it is binary.
  bool endsOperand(size_t k) const {
    const Token& t = tok(k);
    // A reserved word such as SELECT cannot end an operand, so a + after it is not treated as
    // binary.
    return IsLiteral(t) || t.kind == Tok::RParen || (t.kind == Tok::Word && !IsReserved(t));
  }

  // The type of what a literal at k is compared with (=, <>, BETWEEN, IN).
  ColType comparedType(size_t k) const {
    // Four cases are tried in order: the operand left of a comparison, then the operand right of
    // one, then the left operand of [NOT] BETWEEN for either bound, then that of [NOT] IN (...).
    // In X BETWEEN 'a' AND :p, the :p looks back past AND and 'a' to BETWEEN and takes X's type.
    if (k >= 1 && IsComparison(tok(k - 1)) && k >= 2) return typeEndingAt(k - 2);
    if (has(k + 1) && IsComparison(tok(k + 1))) return typeStartingAt(k + 2);
    auto beforeBetween = [&](size_t b) {
      if (b >= 1 && wordAt(b - 1, "NOT")) --b;
      return b >= 1 ? typeEndingAt(b - 1) : ColType::Unknown;
    };
    if (k >= 1 && wordAt(k - 1, "BETWEEN")) return beforeBetween(k - 1);
    if (k >= 3 && wordAt(k - 1, "AND") && wordAt(k - 3, "BETWEEN")) return beforeBetween(k - 3);
    // j walks back over the earlier list items to reach the list's opening parenthesis.
    size_t j = k;
    while (j >= 1 && (IsLiteral(tok(j - 1)) || tok(j - 1).kind == Tok::Comma)) --j;
    if (j >= 2 && kindAt(j - 1, Tok::LParen) && wordAt(j - 2, "IN")) {
      size_t b = j - 2;
      if (b >= 1 && wordAt(b - 1, "NOT")) --b;
      return b >= 1 ? typeEndingAt(b - 1) : ColType::Unknown;
    }
    return ColType::Unknown;
  }

  void rewrite() {
    for (size_t k = 0; k < n(); ++k) {
      const Token& t = tok(k);
      switch (t.kind) {
        case Tok::DQuoted:
        case Tok::String:
          // A string marked as a table reference keeps the output that tableReference gave it.
          if (notColumn_[k]) break;  // a table reference
          // A US month/day/year text compared with a date or timestamp column becomes ISO text.
          // Every other string, double-quoted ones included, is written single-quoted, because
          // SQLite reads double quotes as identifiers here.
          if (std::string iso = UsDateToIso(t.value); !iso.empty() && IsDateType(comparedType(k)))
            out(k) = SqlString(iso);
          else
            out(k) = SqlString(t.value);
          break;
        case Tok::Number:
          // A number compared with a text column is quoted, keeping its leading zeros: COD = 001
          // becomes COD = '001'.
          if (IsTextType(comparedType(k))) out(k) = SqlString(t.text);
          break;
        case Tok::Param: {
          std::string name = t.value;
          // Names are lower-cased, so every spelling shares one number: :a, :b, :A give ?1, ?2,
          // ?1.
          for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
          auto it = std::find(params_.begin(), params_.end(), name);
          // index is taken before push_back, where it equals the new entry's position.
          size_t index = it - params_.begin();
          if (it == params_.end()) params_.push_back(name);
          out(k) = "?" + std::to_string(index + 1);
          break;
        }
        case Tok::Op:
          // A binary + becomes concatenation when either side is text, as in NOME + 'x'. With both
          // sides of unknown type it stays an addition.
          if (t.text == "+" && k >= 1 && endsOperand(k - 1) &&
              (IsTextType(typeEndingAt(k - 1)) || IsTextType(typeStartingAt(k + 1))))
            out(k) = "||";
          break;
        case Tok::Word:
          rewriteWord(k);
          break;
        default:
          break;
      }
    }
  }

  // Function calls are rewritten and return early. Any other word may be renamed or qualified.
  void rewriteWord(size_t k) {
    const Token& t = tok(k);
    std::string w = Upper(t.text);
    if (kindAt(k + 1, Tok::LParen)) {
      size_t close = match_[k + 1];
      if (w == "SUBSTRING") {
        out(k) = "substr";
        // FROM and FOR become commas, so SUBSTRING(x FROM 2 FOR 3) becomes substr(x , 2 , 3).
        // Nested parentheses are skipped, so the words inside them stay.
        for (size_t j = k + 2; j < close; ++j) {
          if (kindAt(j, Tok::LParen))
            j = match_[j];
          else if (wordAt(j, "FROM") || wordAt(j, "FOR"))
            out(j) = ",";
        }
      } else if (w == "EXTRACT") {
        // At least the part, FROM and one token of x must come before the close. The part becomes
        // a string literal and FROM a comma, giving voz_extract('YEAR' , x).
        if (close < k + 5 || !wordAt(k + 3, "FROM")) fail("EXTRACT sem FROM na SQL");
        std::string part = Upper(tok(k + 2).text);
        if (part != "YEAR" && part != "MONTH" && part != "DAY" && part != "HOUR" && part != "MINUTE" &&
            part != "SECOND")
          fail("EXTRACT de parte desconhecida: " + tok(k + 2).text);
        out(k) = "voz_extract";
        out(k + 2) = SqlString(part);
        out(k + 3) = ",";
      } else if (w == "CAST") {
        // The first AS CHAR or AS VARCHAR at this level becomes a comma. CHAR(n) keeps n as the
        // length, so CAST(x AS CHAR(10)) gives voz_char(x , 10). A bare CHAR gives length 1, and
        // other casts are left as written.
        for (size_t j = k + 2; j < close; ++j) {
          if (kindAt(j, Tok::LParen)) {
            j = match_[j];
          } else if (wordAt(j, "AS") && (wordAt(j + 1, "CHAR") || wordAt(j + 1, "VARCHAR"))) {
            out(k) = "voz_char";
            out(j) = ",";
            out(j + 1).clear();
            if (kindAt(j + 2, Tok::LParen)) {  // CHAR(n): keep n
              out(j + 2).clear();
              out(match_[j + 2]).clear();
            } else {
              out(j + 1) = "1";
            }
            break;
          }
        }
      } else if (w == "UPPER" || w == "LOWER") {
        out(k) = w == "UPPER" ? "voz_upper" : "voz_lower";
      }
      return;
    }
    // The long sort directions become SQLite's ASC and DESC.
    if (w == "ASCENDING")
      out(k) = "ASC";
    else if (w == "DESCENDING")
      out(k) = "DESC";
    // Only unqualified column words go further. A name found in more than one table gets the first
    // such table's alias as a prefix, so SQLite does not reject it as ambiguous. A name in one
    // table or in none stays as written.
    if (!isColumnWord(k) || (k >= 1 && kindAt(k - 1, Tok::Dot))) return;
    const Tab* first = nullptr;
    int count = 0;
    for (const auto& tab : tables_)
      if (findColumn(tab, t.text)) {
        if (!first) first = &tab;
        ++count;
      }
    if (count > 1) out(k) = QuoteIdent(first->alias) + "." + t.text;
  }

  // Every ORDER BY term sorts texts the Portuguese way (numbers are not
  // affected by a collation, and a position stays a position).
  void addCollations() {
    // A compound or grouped select orders by its result's columns.
    bool twinsAllowed = true;
    // Any compound operator or grouping anywhere in the text turns off twins for every ORDER BY
    // clause.
    for (size_t k = 0; k < n(); ++k)
      if (wordAt(k, "UNION") || wordAt(k, "EXCEPT") || wordAt(k, "INTERSECT") || wordAt(k, "GROUP") ||
          wordAt(k, "HAVING"))
        twinsAllowed = false;
    for (size_t k = 0; k + 1 < n(); ++k) {
      if (!wordAt(k, "ORDER") || !wordAt(k + 1, "BY")) continue;
      size_t j = k + 2;
      for (;;) {
        size_t last = SIZE_MAX;
        bool collated = false;
        // A term runs until a comma, a closing parenthesis, a semicolon, LIMIT or UNION. Direction
        // and NULLS words are skipped, COLLATE with its name marks the term as collated, and a
        // parenthesis is jumped over, so last ends on the term's final operand token.
        while (has(j) && tok(j).kind != Tok::Comma && tok(j).kind != Tok::RParen && tok(j).kind != Tok::Semicolon &&
               !wordAt(j, "LIMIT") && !wordAt(j, "UNION")) {
          if (wordAt(j, "ASC") || wordAt(j, "DESC") || wordAt(j, "ASCENDING") || wordAt(j, "DESCENDING") ||
              wordAt(j, "NULLS") || wordAt(j, "FIRST") || wordAt(j, "LAST")) {
            ++j;
            continue;
          }
          if (wordAt(j, "COLLATE")) {
            collated = true;
            j += 2;
            continue;
          }
          if (kindAt(j, Tok::LParen)) j = match_[j];
          last = j++;
        }
        // The twin's keys are in the Portuguese order as bytes: no collation (SQLite hands a
        // virtual table no ORDER BY term with a COLLATE of its own).
        if (last != SIZE_MAX && !collated && !(twinsAllowed && toTwin(last)))
          suffix_[sig_[last]] += std::string(" COLLATE ") + kPortugueseCollation;
        // The suffix follows the term's last operand, ahead of any direction word: NOME DESC
        // becomes NOME COLLATE <kPortugueseCollation> DESC.
        if (!kindAt(j, Tok::Comma)) break;
        ++j;
      }
    }
  }

  // An ORDER BY term that is a text column of one table (no result column of
  // that name) names the column's twin instead: its Portuguese sort keys, the
  // same order, which the table can give as it reads.
  bool toTwin(size_t last) {
    // Only a Text column (not a Memo) that alone fills the term qualifies, as in NOME or A.NOME
    // right after BY or a comma. UPPER(NOME) or NOME || X fall back to the collation.
    if (!kindAt(last, Tok::Word) || columnType(last) != ColType::Text) return false;
    const bool qualified = last >= 2 && kindAt(last - 1, Tok::Dot);
    const size_t start = qualified ? last - 2 : last;  // the term is the column alone
    if (start == 0 || !(kindAt(start - 1, Tok::Comma) || wordAt(start - 1, "BY"))) return false;
    const std::string& name = tok(last).text;
    // A marked token with the same name, such as a result alias after AS, means the term names a
    // result column.
    for (size_t k = 0; k < n(); ++k)
      if (notColumn_[k] && EqualNoCase(tok(k).text, name)) return false;  // a result alias
    const Tab* owner = nullptr;
    if (qualified) {
      owner = tableByAlias(tok(last - 2).text);
    } else {
      for (const auto& t : tables_)
        if (findColumn(t, name)) {
          if (owner) return false;  // in several tables
          owner = &t;
        }
    }
    // out(last) must still be the name as written, so a term that was already rewritten is not
    // replaced.
    if (!owner || !owner->ref.collatedTwins || out(last) != name) return false;
    // NOME becomes "NOME~ptbr", a column the owner table supplies when its collatedTwins is set; a
    // qualifier before it stays.
    out(last) = QuoteIdent(CollatedTwin(name));
    return true;
  }

  // Both refer to Translate's arguments and do not copy them; the Translator lives only within
  // that call.
  std::string_view text_;
  const Resolver& resolve_;
  std::vector<Token> toks_;
  std::vector<size_t> sig_;
  std::vector<size_t> match_;
  std::vector<bool> notColumn_;
  // out_ and suffix_ are indexed like toks_. Clearing an out_ entry drops that token from the
  // result while the blanks around it stay.
  std::vector<std::string> out_, suffix_;
  std::vector<Tab> tables_;
  std::vector<std::string> params_;
};

}  // namespace

// An EDatabaseError from the tokenizer or the resolver is thrown again as ESqlError carrying the
// original text. An ESqlError from fail passes through as it is.
Translation Translate(std::string_view localSql, const Resolver& resolve) {
  try {
    return Translator(localSql, resolve).run();
  } catch (const ESqlError&) {
    throw;
  } catch (const EDatabaseError& e) {
    throw ESqlError(e.what(), std::string(localSql));
  }
}

// The twin's name is the column's name with ~ptbr appended. QuoteIdent always quotes it, because ~
// is not a name character.
std::string CollatedTwin(std::string_view column) { return std::string(column) + "~ptbr"; }

// The declared type names used for columns. FromDeclType reverses this mapping, so the names must
// stay distinct; Unknown has the empty name.
const char* DeclType(ColType t) {
  switch (t) {
    case ColType::Text:
      return "TEXT";
    case ColType::Integer:
      return "INTEGER";
    case ColType::Real:
      return "REAL";
    case ColType::Money:
      return "MONEY_REAL";
    case ColType::Date:
      return "DATE_TEXT";
    case ColType::Time:
      return "TIME_TEXT";
    case ColType::Timestamp:
      return "TIMESTAMP_TEXT";
    case ColType::Boolean:
      return "BOOL_INTEGER";
    case ColType::Memo:
      return "MEMO_TEXT";
    case ColType::Blob:
      return "BLOB";
    case ColType::Unknown:
      break;
  }
  return "";
}

ColType FromDeclType(const char* decl) {
  // Compared without regard to case against each DeclType name. A null or unmatched declaration,
  // such as VARCHAR, gives Unknown.
  if (!decl) return ColType::Unknown;
  for (ColType t : {ColType::Text, ColType::Integer, ColType::Real, ColType::Money, ColType::Date, ColType::Time,
                    ColType::Timestamp, ColType::Boolean, ColType::Memo, ColType::Blob})
    if (strcasecmp(decl, DeclType(t)) == 0) return t;
  return ColType::Unknown;
}

// Accepts only M/D/YYYY, with a one- or two-digit month and day and a four-digit year. Any other
// character, a fourth part, or an impossible month or day gives empty text, which callers read as
// not a date.
std::string UsDateToIso(std::string_view s) {
  int part[3] = {0, 0, 0};
  size_t digits[3] = {0, 0, 0};
  int p = 0;
  for (char c : s) {
    if (c == '/') {
      // The check stops at a third slash before part could be indexed past its end.
      if (++p > 2) return "";
    } else if (std::isdigit(static_cast<unsigned char>(c))) {
      part[p] = part[p] * 10 + (c - '0');
      ++digits[p];
    } else {
      return "";
    }
  }
  if (p != 2 || digits[0] < 1 || digits[0] > 2 || digits[1] < 1 || digits[1] > 2 || digits[2] != 4) return "";
  int m = part[0], d = part[1], y = part[2];
  // February allows 29 here. The next line rejects it outside leap years, which are divisible by 4
  // but not by 100, or divisible by 400.
  static const int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (m < 1 || m > 12 || d < 1 || d > kDays[m - 1]) return "";
  if (m == 2 && d == 29 && !((y % 4 == 0 && y % 100 != 0) || y % 400 == 0)) return "";
  // %04d keeps four digits, so year 999 written as 0999 stays 0999.
  char buf[48];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, d);
  return buf;
}

}  // namespace bde::sql
