#pragma once
// SQLite virtual tables over Paradox tables, read through the engine. Columns
// keep the Paradox types as declared types (see sql::DeclType): dates are ISO
// texts, blank fields NULL. Equality constraints on the leading fields of an
// index (and ranges on a following non-text field) use the engine's index when
// the constraint's collation is binary; anything else is a scan.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/bde/sql_translate.h"

struct sqlite3;
struct sqlite3_vtab_cursor;
namespace paradox {
struct Schema;
}

namespace bde::sql {

// The inner table of a join, looked up many times, is read whole into memory
// for the statement when its rows take at most this; a bigger one is looked
// up through the engine's index, so the memory of a join does not grow with
// its tables (a listing of a million customers).
constexpr uint64_t kBulkLookupBytes = uint64_t(16) << 20;

class ParadoxModule {
 public:
  // Registers the module "paradox" on the connection (EDatabaseError on failure).
  explicit ParadoxModule(sqlite3* db);
  ParadoxModule(const ParadoxModule&) = delete;
  ParadoxModule& operator=(const ParadoxModule&) = delete;

  // Makes a table file readable as a temporary virtual table; the same file
  // gives the same name. Throws EDatabaseError when it cannot be opened.
  TableRef Attach(const std::string& path);

  // Read by the module when SQLite creates a table: the path behind a name.
  const std::string* PathOf(const std::string& name) const;
  // Told by the module when SQLite opened a table: its columns for Attach.
  void Connected(const std::string& name, const paradox::Schema& schema);

  // Every table read by the statement under way lets go of its read lock, to take it again
  // read by read: a statement read as needed holds no lock between two of its caller's reads.
  void ReleaseReads();
  // A statement read as needed runs while its rows are used (a listing laid out page by
  // page): its inner tables are looked up through their indexes, never read whole into
  // memory, so what it holds meanwhile does not grow with them.
  void SetReadAsNeeded(bool on) { readAsNeeded_ = on; }
  bool ReadAsNeeded() const { return readAsNeeded_; }
  // Told by the module as SQLite opens and closes its cursors.
  void Opened(sqlite3_vtab_cursor* c) { cursors_.push_back(c); }
  void Closed(sqlite3_vtab_cursor* c) { std::erase(cursors_, c); }

 private:
  sqlite3* db_;
  std::map<std::string, TableRef> byPath_;
  std::map<std::string, std::string> paths_;
  int next_ = 1;
  TableRef connected_;
  std::vector<sqlite3_vtab_cursor*> cursors_;
  bool readAsNeeded_ = false;
};

}  // namespace bde::sql
