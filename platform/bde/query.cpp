/*
 * Runs a query's SQL text on a private in-memory SQLite connection whose tables are the Paradox
 * files it names, and serves the result rows to the dataset layer. prepare translates the text,
 * attaching each table through the module, and prepares exactly one statement; run binds
 * parameters (own values first, then same-named fields of a master) and reads the first rows;
 * readUpTo fetches later rows in batches into rows_. Between batches the tables release their read
 * locks, and the statement is reset once the last row is read or the query closes. A master's
 * scroll re-runs the kept statement with fresh bindings instead of preparing it again.
 */
#include "platform/bde/query.h"

#include <sqlite3.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/bde/errors.h"
#include "platform/bde/paradox_vtab.h"
#include "platform/bde/session.h"
#include "platform/bde/sql_functions.h"
#include "platform/bde/sql_tokenizer.h"
#include "platform/bde/sql_translate.h"
#include "platform/paradox/format/table.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/format.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/strings.h"

namespace bde {

// The SQLite connection of an open query, with its virtual tables.
struct TQuery::Engine {
  sqlite3* db = nullptr;
  std::unique_ptr<sql::ParadoxModule> module;
  // The prepared text, kept while a master's moves re-run it.
  sqlite3_stmt* stmt = nullptr;
  std::string text, database;
  std::vector<std::string> params;
  // Finalizing the statement first closes its table cursors while the module that tracks them
  // still exists; only then does the connection close.
  ~Engine() {
    if (stmt) sqlite3_finalize(stmt);
    module.reset();
    if (db) sqlite3_close_v2(db);
  }
};

namespace {

// Rows an Open on demand reads, and each read on after it: a page or two of a listing.
constexpr size_t kFirstRows = 256;

// Time fields give "hh:mm:ss"; a date, or a timestamp whose time is exactly midnight, gives the
// date alone; any other timestamp gives date and time separated by a space.
std::string IsoDate(rtl::TDateTime v, TFieldType type) {
  int y = 0, m = 0, d = 0, h = 0, n = 0, s = 0, ms = 0;
  rtl::DecodeTime(v, h, n, s, ms);
  char buf[48];
  if (type == TFieldType::ftTime) {
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", h, n, s);
    return buf;
  }
  rtl::DecodeDate(v, y, m, d);
  if (type == TFieldType::ftDate || (h == 0 && n == 0 && s == 0))
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, d);  // '=' against a date column works
  else
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", y, m, d, h, n, s);
  return buf;
}

// A missing value binds NULL and a bool binds 1 or 0; a double of a date or time type binds as ISO
// text, because the virtual tables expose dates as ISO texts, so comparisons happen between texts.
void Bind(sqlite3_stmt* st, int index, const Variant& v, TFieldType type) {
  if (std::holds_alternative<std::monostate>(v)) {
    sqlite3_bind_null(st, index);
  } else if (auto* s = std::get_if<std::string>(&v)) {
    sqlite3_bind_text(st, index, s->data(), static_cast<int>(s->size()), SQLITE_TRANSIENT);
  } else if (auto* b = std::get_if<bool>(&v)) {
    sqlite3_bind_int(st, index, *b ? 1 : 0);
  } else if (auto* i = std::get_if<int64_t>(&v)) {
    sqlite3_bind_int64(st, index, *i);
  } else {
    double d = std::get<double>(v);
    if (IsDateTimeType(type)) {
      std::string iso = IsoDate(d, type);
      sqlite3_bind_text(st, index, iso.data(), static_cast<int>(iso.size()), SQLITE_TRANSIENT);
    } else {
      sqlite3_bind_double(st, index, d);
    }
  }
}

// Types not listed, such as an expression column without a declared type, give ftUnknown, which
// run then infers from the values read.
TFieldType FieldTypeOf(sql::ColType t) {
  switch (t) {
    case sql::ColType::Text:
      return TFieldType::ftString;
    case sql::ColType::Integer:
      return TFieldType::ftInteger;
    case sql::ColType::Real:
      return TFieldType::ftFloat;
    case sql::ColType::Money:
      return TFieldType::ftCurrency;
    case sql::ColType::Date:
      return TFieldType::ftDate;
    case sql::ColType::Time:
      return TFieldType::ftTime;
    case sql::ColType::Timestamp:
      return TFieldType::ftDateTime;
    case sql::ColType::Boolean:
      return TFieldType::ftBoolean;
    case sql::ColType::Memo:
      return TFieldType::ftMemo;
    case sql::ColType::Blob:
      return TFieldType::ftBlob;
    default:
      return TFieldType::ftUnknown;
  }
}

// Tries a date with an optional time first: for "12:30:00" the first scan stops after reading 12,
// because ':' does not match '-', so the time-only pattern matches instead. A text that fits
// neither pattern comes back unchanged as a string.
Variant DateValue(const std::string& text) {
  int y, m, d, h = 0, n = 0, s = 0;
  rtl::TDateTime date = 0, time = 0;
  if (std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d", &y, &m, &d, &h, &n, &s) >= 3 &&
      rtl::TryEncodeDate(y, m, d, date) && rtl::TryEncodeTime(h, n, s, 0, time))
    return date + time;
  if (std::sscanf(text.c_str(), "%2d:%2d:%2d", &h, &n, &s) == 3 && rtl::TryEncodeTime(h, n, s, 0, time)) return time;
  return text;
}

}  // namespace

TQuery::TQuery(TSession* session) : session_(session ? session : &bde::Session()) {}

TQuery::~TQuery() {
  SetDataSource(nullptr);
  try {
    Close();
  } catch (...) {
  }
}

std::string TQuery::Text() const {
  std::string s;
  for (int i = 0; i < SQL.Count(); ++i) s += (i ? "\n" : "") + SQL[i];
  return s;
}

// Re-tokenizes only when the text has changed. A name repeated in the text, in any letter case,
// gives one parameter; a parameter that already existed keeps its value and type but takes the
// spelling now written.
void TQuery::syncParams() {
  std::string text = Text();
  if (text == parsedText_) return;
  std::vector<TParam> fresh;
  try {
    for (const auto& t : sql::Tokenize(text)) {
      if (t.kind != sql::Tok::Param) continue;
      bool seen = false;
      for (const auto& p : fresh) seen = seen || rtl::SameText(p.Name, t.value);
      if (seen) continue;
      TParam p(t.value);
      for (const auto& old : params_)
        if (rtl::SameText(old.Name, t.value)) p = old, p.Name = t.value;
      fresh.push_back(std::move(p));
    }
  } catch (const EDatabaseError& e) {
    // A tokenizer error is reported with the query text attached.
    throw ESqlError(e.what(), text);
  }
  params_ = std::move(fresh);
  parsedText_ = text;
}

TParam* TQuery::ParamByName(std::string_view name) {
  syncParams();
  for (auto& p : params_)
    if (rtl::SameText(p.Name, name)) return &p;
  Error("Parameter '" + std::string(name) + "' not found");
}

int TQuery::ParamCount() {
  syncParams();
  return static_cast<int>(params_.size());
}

TParam* TQuery::Params(int i) {
  syncParams();
  if (i < 0 || i >= static_cast<int>(params_.size())) Error("List index out of bounds (" + std::to_string(i) + ")");
  return &params_[static_cast<size_t>(i)];
}

// masterLifetime_ tells whether the old master still exists; only a live master has its observer
// removed.
void TQuery::SetDataSource(TDataSet* master) {
  // A master destroyed first took its observers with it.
  if (master_ && masterObserver_ && !masterLifetime_.expired()) master_->RemoveObserver(masterObserver_);
  master_ = master;
  masterObserver_ = 0;
  masterLifetime_.reset();
  if (!master_) return;
  masterLifetime_ = master_->Lifetime();
  masterObserver_ = master_->AddObserver([this](TDataSet&, TDataEvent e) {
    // Close would drop the engine, so keepEngine_ holds it for the re-run, and the guard clears
    // the flag again even when Open throws.
    if (Active() && (e == TDataEvent::deScroll || e == TDataEvent::deDataSetChange)) {
      // The connection, its tables and the prepared text stay for the
      // re-run; only the parameters are bound again.
      keepEngine_ = true;
      struct Fim {
        bool& keep;
        ~Fim() { keep = false; }
      } fim{keepEngine_};
      Close();
      Open();
    }
  });
}

namespace {

int RefuseEngineStatements(void*, int action, const char*, const char*, const char*, const char*) {
  switch (action) {
    case SQLITE_ATTACH:
    case SQLITE_DETACH:
    case SQLITE_PRAGMA:
      return SQLITE_DENY;
    default:
      return SQLITE_OK;
  }
}

// True when what follows the first statement is only blanks, comments and semicolons.
bool OnlyBlanksLeft(sqlite3* db, const char* tail) {
  // Each pass prepares the remaining text; a null statement with an advanced tail means only
  // blanks or comments were consumed. A prepare error or any real statement means more than one
  // command. If the tail does not move, the loop stops so it cannot spin.
  while (tail && *tail) {
    sqlite3_stmt* next = nullptr;
    const char* after = nullptr;
    if (sqlite3_prepare_v2(db, tail, -1, &next, &after) != SQLITE_OK) return false;
    if (next) {
      sqlite3_finalize(next);
      return false;
    }
    if (after == tail) break;
    tail = after;
  }
  return true;
}

}  // namespace

void TQuery::run(bool wantRows) {
  const std::string original = Text();
  syncParams();
  // ExecSQL never reuses a statement; an open reuses one only when both the text and DatabaseName
  // are the same as when it was prepared.
  const bool reuse =
      wantRows && engine_ && engine_->stmt && engine_->text == original && engine_->database == DatabaseName;
  if (!reuse) prepare(original);
  sqlite3_stmt* st = engine_->stmt;
  sqlite3_reset(st);
  sqlite3_clear_bindings(st);
  engine_->module->SetReadAsNeeded(wantRows && RowsOnDemand);
  // The read ends with the run: the tables' cursors close and release their reads.
  std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> guard(st, sqlite3_reset);
  const std::vector<std::string>& nomes = engine_->params;
  for (size_t i = 0; i < nomes.size(); ++i) {
    const TParam* p = nullptr;
    for (const auto& q : params_)
      if (rtl::SameText(q.Name, nomes[i])) p = &q;
    Variant value;
    TFieldType type = TFieldType::ftUnknown;
    // A bound parameter of the query wins; otherwise a field of the active master with the same
    // name supplies the value; otherwise the value stays empty and binds NULL. Positions are
    // 1-based in SQLite, hence i + 1.
    if (p && p->Bound) {
      value = p->Value;
      type = p->DataType;
    } else if (master_ && !masterLifetime_.expired() && master_->Active()) {
      if (TField* f = master_->FindField(nomes[i])) value = f->Value(), type = f->DataType();
    }
    Bind(st, static_cast<int>(i + 1), value, type);
  }

  int columns = sqlite3_column_count(st);
  rows_.clear(static_cast<size_t>(columns));
  std::vector<sql::ColType> declared(columns);
  std::vector<std::string> names(columns);
  dates_.assign(size_t(columns), false);
  for (int c = 0; c < columns; ++c) {
    declared[c] = sql::FromDeclType(sqlite3_column_decltype(st, c));
    names[c] = sqlite3_column_name(st, c);
    dates_[size_t(c)] = IsDateTimeType(FieldTypeOf(declared[c]));
  }
  sawReal_.assign(size_t(columns), false);
  sawText_.assign(size_t(columns), false);
  sawBlob_.assign(size_t(columns), false);
  // Starting at 1 keeps a text column at least one character wide even when every value is NULL or
  // empty.
  maxLen_.assign(size_t(columns), 1);
  if (!wantRows) {
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) throw ESqlError(std::string("Erro de SQL: ") + sqlite3_errmsg(engine_->db), original);
    return;
  }
  pending_ = true;
  // From here the statement stays open across reads; endStatement resets it.
  guard.release();  // the statement ends with the last row read (or Close)
  readUpTo(RowsOnDemand ? kFirstRows : SIZE_MAX);

  ClearFields();
  widen_.assign(static_cast<size_t>(columns), 0);
  for (int c = 0; c < columns; ++c) {
    TFieldType type = FieldTypeOf(declared[c]);
    // Without a declared type, the rows read so far decide: any blob makes a blob field, else any
    // text a string, else any real a float, else integer. With RowsOnDemand only the first batch
    // is seen.
    if (type == TFieldType::ftUnknown)
      type = sawBlob_[c]   ? TFieldType::ftBlob
             : sawText_[c] ? TFieldType::ftString
             : sawReal_[c] ? TFieldType::ftFloat
                           : TFieldType::ftInteger;
    AddField(names[c], type, type == TFieldType::ftString ? maxLen_[c] : 0);
    // widen_ gives rows_.read a per-column code: 1 for float and currency, 2 for boolean, 0
    // otherwise.
    if (type == TFieldType::ftFloat || type == TFieldType::ftCurrency)
      widen_[c] = 1;
    else if (type == TFieldType::ftBoolean)
      widen_[c] = 2;
  }
}

void TQuery::endStatement() {
  // pending_ makes a second call do nothing, so Close after the last row has been read does not
  // reset twice.
  if (!pending_) return;
  pending_ = false;
  // The tables' cursors close and release their reads.
  if (engine_ && engine_->stmt) sqlite3_reset(engine_->stmt);
}

void TQuery::readUpTo(size_t want) {
  if (!pending_ || rows_.rows() >= want) return;
  // A batch at a time: one lock, and one release of the tables, for many rows.
  want = std::max(want, std::min(rows_.rows() + kFirstRows, SIZE_MAX - 1));
  sqlite3_stmt* st = engine_->stmt;
  const int columns = sqlite3_column_count(st);
  int rc = SQLITE_ROW;
  try {
    while (rows_.rows() < want && (rc = sqlite3_step(st)) == SQLITE_ROW) {
      rows_.beginRow();
      for (int c = 0; c < columns; ++c) {
        switch (sqlite3_column_type(st, c)) {
          case SQLITE_INTEGER:
            rows_.addInteger(sqlite3_column_int64(st, c));
            break;
          case SQLITE_FLOAT:
            rows_.addFloat(sqlite3_column_double(st, c));
            sawReal_[c] = true;
            break;
          case SQLITE_TEXT: {
            // The text's bytes as they stand (UTF-8), without the copy that adds a terminator.
            const char* text = static_cast<const char*>(sqlite3_column_blob(st, c));
            const int bytes = sqlite3_column_bytes(st, c);
            if (!text) text = "";  // an empty text has no bytes
            sawText_[c] = true;
            // An ISO text that parses becomes a double; a text that does not parse is kept as
            // text.
            if (dates_[c]) {  // dates travel as ISO texts
              const Variant v = DateValue(std::string(text, static_cast<size_t>(bytes)));
              if (auto* d = std::get_if<double>(&v)) {
                rows_.addFloat(*d);
                break;
              }
            }
            // A text is never longer in characters than in bytes.
            if (bytes > maxLen_[c])
              maxLen_[c] = std::max(maxLen_[c], rtl::Length(std::string_view(text, size_t(bytes))));
            rows_.addText(text, static_cast<size_t>(bytes));
            break;
          }
          case SQLITE_BLOB:
            // A blob is stored through the same path as a text, as raw bytes.
            rows_.addText(static_cast<const char*>(sqlite3_column_blob(st, c)),
                          static_cast<size_t>(sqlite3_column_bytes(st, c)));
            sawBlob_[c] = true;
            break;
          default:
            rows_.addNull();
            break;
        }
      }
    }
  } catch (...) {
    // A failure partway through still resets the statement, so no table stays read.
    endStatement();
    throw;
  }
  // The loop stopped at the requested count, not at the end, so the statement stays pending.
  if (rc == SQLITE_ROW) {
    // More may come: no table stays under its read lock until then.
    engine_->module->ReleaseReads();
    return;
  }
  // The message is copied before the reset, which may replace it.
  const std::string message = sqlite3_errmsg(engine_->db);
  endStatement();
  if (rc == SQLITE_TOOBIG)
    throw ESqlError(
        rtl::Format("Erro de SQL: valor maior que o limite de %d MB de uma consulta", {sql::kLargestValueBytes >> 20}),
        Text());
  if (rc != SQLITE_DONE) throw ESqlError("Erro de SQL: " + message, Text());
}

int64_t TQuery::InternalRecordCount() {
  readUpTo(SIZE_MAX);
  return static_cast<int64_t>(rows_.rows());
}

bool TQuery::InternalHasRow(int64_t pos) {
  if (pos < 0) return false;
  readUpTo(size_t(pos) + 1);
  return size_t(pos) < rows_.rows();
}

void TQuery::InternalReadRow(int64_t pos, Row& out) {
  readUpTo(static_cast<size_t>(pos) + 1);
  rows_.read(static_cast<size_t>(pos), widen_, out);
}

void TQuery::prepare(const std::string& original) {
  // A fresh engine per preparation discards any earlier connection, statement and attached tables.
  engine_ = std::make_unique<Engine>();
  // The connection is this query's alone, used by its thread: no locking per call.
  if (sqlite3_open_v2(":memory:", &engine_->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                      nullptr) != SQLITE_OK)
    throw ESqlError("SQLite não abriu", original);
  sql::PrepareConnection(engine_->db);
  engine_->module = std::make_unique<sql::ParadoxModule>(engine_->db);

  // A name with no second colon after the leading one is kept whole. A relative path is taken
  // inside DatabaseName, and a name without an extension gets ".db". Attach gives the same table
  // name for the same resolved file.
  auto resolve = [&](const std::string& written, bool) {
    std::string name = written;
    if (name.size() > 1 && name[0] == ':') {  // ":ALIAS:table": aliases are folders here
      size_t end = name.find(':', 1);
      if (end != std::string::npos) name = name.substr(end + 1);
    }
    std::string path;
    try {
      path = rtl::NativePath(name);
    } catch (const std::exception& e) {
      throw EDatabaseError(std::string(e.what()) + ": " + written);
    }
    if (!DatabaseName.empty() && (path.empty() || path[0] != '/'))
      path = rtl::IncluiBarra(rtl::NativePath(DatabaseName)) + path;
    if (rtl::ExtractFileExt(path).empty()) path += ".db";
    path = rtl::ResolvePath(path);
    if (!paradox::Table::Exists(path)) throw EDatabaseError("Table does not exist: " + written);
    return engine_->module->Attach(path);
  };
  sql::Translation tr = sql::Translate(original, resolve);
  translated_ = tr.sql;

  // The text runs on a connection of its own, but ATTACH could still create a
  // file anywhere and PRAGMA change the engine: only the dialect's statements run.
  sqlite3_set_authorizer(engine_->db, RefuseEngineStatements, nullptr);
  sqlite3_stmt* st = nullptr;
  const char* tail = nullptr;
  if (sqlite3_prepare_v2(engine_->db, tr.sql.c_str(), -1, &st, &tail) != SQLITE_OK)
    throw ESqlError(std::string("Erro de SQL: ") + sqlite3_errmsg(engine_->db), original);
  // Stored before the null check so the engine finalizes whatever was prepared. A null statement
  // means the text held only blanks or comments.
  engine_->stmt = st;
  if (!st) throw ESqlError("Erro de SQL: nenhum comando no texto", original);
  if (!OnlyBlanksLeft(engine_->db, tail)) throw ESqlError("Erro de SQL: o texto tem mais de um comando", original);
  // The text and database recorded here are what run compares to decide on reuse.
  engine_->text = original;
  engine_->database = DatabaseName;
  engine_->params = tr.params;
}

void TQuery::InternalOpen() {
  try {
    run(true);
  } catch (...) {
    engine_.reset();
    throw;
  }
  session_->RegisterDataSet(this);
}

void TQuery::InternalClose() {
  endStatement();
  rows_.clear(0);
  // The engine survives while a master re-runs the query or while prepared_ is set; otherwise its
  // tables are released with it.
  if (!keepEngine_ && !prepared_) engine_.reset();  // releases the tables
  session_->UnregisterDataSet(this);
}

void TQuery::UnPrepare() {
  if (Active()) Close();
  prepared_ = false;
  engine_.reset();
}

void TQuery::ExecSQL() {
  if (Active()) {
    CheckBrowseMode();
    Close();
  }
  // The engine is dropped after the command even when it throws, so ExecSQL keeps no statement or
  // tables.
  struct Reset {
    std::unique_ptr<Engine>& e;
    ~Reset() { e.reset(); }
  } reset{engine_};
  run(false);
}

std::string TQuery::QueryPlan() {
  CheckActive();
  std::string plan;
  sqlite3_stmt* st = nullptr;
  // Runs on the translated text; a prepare error comes back as the returned text instead of an
  // exception. Column 3 of each plan row is its detail.
  if (sqlite3_prepare_v2(engine_->db, ("EXPLAIN QUERY PLAN " + translated_).c_str(), -1, &st, nullptr) != SQLITE_OK)
    return sqlite3_errmsg(engine_->db);
  while (sqlite3_step(st) == SQLITE_ROW)
    plan += std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 3))) + "\n";
  sqlite3_finalize(st);
  return plan;
}

TBookmark TQuery::InternalBookmark(int64_t pos, const Row&) {
  // A bookmark is the raw bytes of the row position.
  return TBookmark(reinterpret_cast<const char*>(&pos), sizeof pos);
}

// Bookmarks of another size, or for a row that no longer exists after a re-run, give -1.
int64_t TQuery::InternalFindBookmark(const TBookmark& b) {
  if (b.size() != sizeof(int64_t)) return -1;
  int64_t pos;
  std::memcpy(&pos, b.data(), sizeof pos);
  return InternalHasRow(pos) ? pos : -1;
}

// The result is read-only: inserting, updating and deleting all report an error.
int64_t TQuery::InternalInsert(Row&) { Error("Cannot modify a read-only dataset"); }
int64_t TQuery::InternalUpdate(int64_t, const Row&, Row&) { Error("Cannot modify a read-only dataset"); }
void TQuery::InternalDelete(int64_t, const Row&) { Error("Cannot modify a read-only dataset"); }

}  // namespace bde
