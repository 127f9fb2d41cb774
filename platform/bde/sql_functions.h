#pragma once
// Prepares a SQLite connection for translated local SQL: the Portuguese
// collation, the helper functions the translator emits (voz_extract, voz_char,
// voz_upper, voz_lower) and double-quoted strings refused (so a mistake in the
// translation fails instead of comparing a column with itself).
struct sqlite3;

namespace bde::sql {

// Throws bde::EDatabaseError when SQLite refuses a registration.
void PrepareConnection(sqlite3* db);

}  // namespace bde::sql
