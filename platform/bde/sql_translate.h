#pragma once
// Translation of the local SQL dialect into SQLite, token by token:
// table references (bare names, quoted relative or absolute paths) become the
// names the resolver registers, double-quoted texts become string literals,
// SUBSTRING/EXTRACT/CAST take SQLite's forms, '+' between texts becomes '||',
// "mm/dd/yyyy" texts compared with dates become ISO dates, numbers compared
// with text columns stay texts, ambiguous unqualified columns are qualified by
// the first table that has them, parameters become numbered '?' (names matched
// case-insensitively) and ORDER BY sorts texts with the Portuguese collation.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace bde::sql {

enum class ColType { Unknown, Text, Integer, Real, Money, Date, Time, Timestamp, Boolean, Memo, Blob };

struct Column {
  std::string name;
  ColType type = ColType::Unknown;
};

struct TableRef {
  std::string sqliteName;  // name to emit (a registered virtual or plain table)
  std::vector<Column> columns;
  bool collatedTwins = false;  // every text column has its CollatedTwin
};

// Resolves a table reference as written (quotes removed). Throws
// bde::EDatabaseError when the table does not exist.
using Resolver = std::function<TableRef(const std::string& written, bool quoted)>;

struct Translation {
  std::string sql;
  std::vector<std::string> params;  // lower-case names; "?N" is params[N-1]
  bool select = false;              // a statement that returns rows
};

// Throws bde::ESqlError (with the original text) when the text cannot be translated.
Translation Translate(std::string_view localSql, const Resolver& resolve);

// The hidden column of a virtual table that gives, for each value of a text
// column, its Portuguese sort key (PortugueseSortKey: binary order is the
// Portuguese order): an ORDER BY on it is one the table can give in its own
// reading order.
std::string CollatedTwin(std::string_view column);

// Declared column types of the virtual tables; each keeps the affinity SQLite
// derives from it (TEXT for dates, so ISO texts compare as texts).
const char* DeclType(ColType t);
ColType FromDeclType(const char* decl);  // Unknown for null or a foreign type

// "mm/dd/yyyy" (one or two digits for month and day) -> "yyyy-mm-dd"; empty when
// the text is not such a date.
std::string UsDateToIso(std::string_view text);

}  // namespace bde::sql
