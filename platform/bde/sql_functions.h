#pragma once
// Prepares a SQLite connection for translated local SQL: the Portuguese
// collation, the helper functions the translator emits (voz_extract, voz_char,
// voz_upper, voz_lower) and double-quoted strings refused (so a mistake in the
// translation fails instead of comparing a column with itself).
struct sqlite3;

namespace bde::sql {

// The largest text or blob a query may build: a listing's longest value (a memo, a picture)
// with room to spare, far below what would exhaust a station's memory.
constexpr int kLargestValueBytes = 32 << 20;

// Throws bde::EDatabaseError when SQLite refuses a registration. Caps values at
// kLargestValueBytes.
void PrepareConnection(sqlite3* db);

}  // namespace bde::sql
