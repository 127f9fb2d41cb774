/*
 * Sets up a SQLite connection for translated statements: it caps value length, turns off
 * double-quoted string literals, adds the collation and registers the scalar functions those
 * statements call. Extract reads fields out of ISO text at fixed offsets. CastChar cuts text at a
 * count of UTF-8 characters. CaseMap wraps a string mapper. Each function returns NULL for a NULL
 * value argument. PrepareConnection has to run on a connection before any translated statement is
 * prepared there, because those statements name these functions.
 */
#include "platform/bde/sql_functions.h"

#include <sqlite3.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/bde/collation.h"
#include "platform/bde/errors.h"
#include "platform/rtl/strings.h"

namespace bde::sql {
namespace {

// Parses exactly n decimal digits at s. Any non-digit gives -1, so Digits("07", 2) gives 7 and
// Digits("7:", 2) gives -1.
int Digits(const char* s, int n) {
  int v = 0;
  for (int i = 0; i < n; ++i) {
    if (s[i] < '0' || s[i] > '9') return -1;
    v = v * 10 + (s[i] - '0');
  }
  return v;
}

// EXTRACT(part FROM x) over ISO dates, times and timestamps, as an integer.
void Extract(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[1]) == SQLITE_NULL) return sqlite3_result_null(ctx);
  const char* part = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
  const char* v = reinterpret_cast<const char*>(sqlite3_value_text(argv[1]));
  int len = sqlite3_value_bytes(argv[1]);
  const char* date = nullptr;
  const char* time = nullptr;
  // A date is recognized by dashes at offsets 4 and 7 (YYYY-MM-DD). A timestamp also has a space
  // or T at offset 10, which puts its time at offset 11. A bare time needs colons at offsets 2 and
  // 5 (HH:MM:SS).
  if (len >= 10 && v[4] == '-' && v[7] == '-') {
    date = v;
    if (len >= 19 && (v[10] == ' ' || v[10] == 'T')) time = v + 11;
  } else if (len >= 8 && v[2] == ':' && v[5] == ':') {
    time = v;
  }
  // r stays -1 when the part does not suit the value's kind (HOUR of a date alone), when the part
  // is not written in upper case, or when a field holds a non-digit. The call then fails with an
  // SQLite error.
  int r = -1;
  if (date && !std::strcmp(part, "YEAR"))
    r = Digits(date, 4);
  else if (date && !std::strcmp(part, "MONTH"))
    r = Digits(date + 5, 2);
  else if (date && !std::strcmp(part, "DAY"))
    r = Digits(date + 8, 2);
  else if (time && !std::strcmp(part, "HOUR"))
    r = Digits(time, 2);
  else if (time && !std::strcmp(part, "MINUTE"))
    r = Digits(time + 3, 2);
  else if (time && !std::strcmp(part, "SECOND"))
    r = Digits(time + 6, 2);
  if (r < 0) return sqlite3_result_error(ctx, "EXTRACT de um valor que não é data nem hora", -1);
  sqlite3_result_int(ctx, r);
}

// CAST(x AS CHAR(n)): the text of x, cut at n characters.
void CastChar(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
  const char* s = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
  int len = sqlite3_value_bytes(argv[0]);
  sqlite3_int64 chars = sqlite3_value_int64(argv[1]);
  int end = 0;
  // Each step passes one lead byte and its UTF-8 continuation bytes (10xxxxxx), so the count is in
  // characters. With n = 3 and "ação", end stops after "açã" at 5 bytes. A zero or negative n
  // gives empty text.
  for (sqlite3_int64 c = 0; end < len && c < chars; ++c) {
    ++end;
    while (end < len && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) ++end;
  }
  // SQLITE_TRANSIENT makes SQLite copy the bytes, because s belongs to the argument value.
  sqlite3_result_text(ctx, s, end, SQLITE_TRANSIENT);
}

// F maps a view to a new string; SQLITE_TRANSIENT has SQLite copy r before it is freed.
template <std::string (*F)(std::string_view)>
void CaseMap(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
  std::string r =
      F(std::string_view(reinterpret_cast<const char*>(sqlite3_value_text(argv[0])), sqlite3_value_bytes(argv[0])));
  sqlite3_result_text(ctx, r.data(), static_cast<int>(r.size()), SQLITE_TRANSIENT);
}

// A refused registration becomes EDatabaseError, with SQLite's message prefixed by what.
void Check(int rc, sqlite3* db, const char* what) {
  if (rc != SQLITE_OK) throw EDatabaseError(std::string(what) + ": " + sqlite3_errmsg(db));
}

}  // namespace

void PrepareConnection(sqlite3* db) {
  // A statement that would build a longer value fails instead.
  sqlite3_limit(db, SQLITE_LIMIT_LENGTH, kLargestValueBytes);
  // With both settings off, a double-quoted token is only ever an identifier, in statements and in
  // schema text alike.
  Check(sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr), db, "DQS");
  Check(sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr), db, "DQS");
  Check(RegisterPortugueseCollation(db), db, "collation");
  const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
  Check(sqlite3_create_function(db, "voz_extract", 2, flags, nullptr, Extract, nullptr, nullptr), db, "function");
  Check(sqlite3_create_function(db, "voz_char", 2, flags, nullptr, CastChar, nullptr, nullptr), db, "function");
  Check(sqlite3_create_function(db, "voz_upper", 1, flags, nullptr, CaseMap<rtl::AnsiUpperCase>, nullptr, nullptr), db,
        "function");
  Check(sqlite3_create_function(db, "voz_lower", 1, flags, nullptr, CaseMap<rtl::AnsiLowerCase>, nullptr, nullptr), db,
        "function");
}

}  // namespace bde::sql
