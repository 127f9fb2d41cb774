#include "platform/paradox/format/table.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "platform/paradox/format/format_errors.h"
#include "platform/paradox/format/kept_tables.h"
#include "platform/paradox/format/table_impl.h"
#include "platform/paradox/storage/errors.h"
#include "platform/paradox/storage/folder_names.h"
#include "platform/paradox/storage/journal.h"
#include "platform/paradox/storage/transaction.h"
#include "platform/rtl/strings.h"

namespace paradox {

using namespace table_detail;

// ---------------------------------------------------------------- RecordLock

RecordLock::RecordLock(RecordLock&&) noexcept = default;
RecordLock& RecordLock::operator=(RecordLock&&) noexcept = default;
RecordLock::~RecordLock() = default;
void RecordLock::release() { impl_.reset(); }

// ---------------------------------------------------------------- Table: create/open

Table::Table(std::unique_ptr<TableImpl> impl) : impl_(std::move(impl)) {}

Table::~Table() {
  // What was loaded stays for the next open of the table in this process (see kept_tables.h).
  if (impl_ && impl_->opened) {
    try {
      KeepTable(*impl_->env, impl_->path, KeepState(*impl_));
    } catch (...) {
    }
  }
  close();
}

void Table::close() {
  if (!impl_ || !impl_->opened) return;
  try {
    impl_->locks->releaseAll(impl_->owner);
  } catch (...) {
  }
  impl_->opened = false;
}

static std::string DbName(const std::string& path) {
  std::string p = StripDbExt(path);
  return p.size() == path.size() ? p + ".db" : path;
}

static std::string DbPath(Env& env, const std::string& path) { return env.resolve(DbName(path)); }

// As Env::resolveStamped: the .DB as stored, and its stamp. A name stored in another case than
// given (the program asks for "x.db", the folder holds "x.DB") is found among the folder's names,
// which the open lists for the table's family anyway (kept while the folder stays as it was),
// instead of reading the folder once more; a folder named in another case goes to the Env.
static std::string StoredDbPath(Env& env, const std::string& given, FileStamp& stamp, bool& stamped) {
  const std::string dir = DirName(given), name = BaseName(given);
  const bool plain = given.find('/') != std::string::npos && given.find("//") == std::string::npos &&
                     given.find("/.") == std::string::npos && given.rfind("./", 0) != 0 && !name.empty() &&
                     name != "." && name != "..";
  if (plain && env.localFolder(dir)) {
    if (env.fileStamp(given, stamp)) {
      stamped = true;
      return given;
    }
    std::shared_ptr<const std::vector<std::string>> names;
    try {
      names = SortedFolderNames(env, dir);
    } catch (const EParadox&) {
    }
    if (names) {
      // The first variant in the listing's order, as Env::resolve takes it.
      auto it = std::find_if(names->begin(), names->end(),
                             [&](const std::string& n) { return n.size() == name.size() && rtl::SameText(n, name); });
      if (it != names->end() && env.fileStamp(JoinPath(dir, *it), stamp)) {
        stamped = true;
        return JoinPath(dir, *it);
      }
    }
  }
  return env.resolveStamped(given, stamp, stamped);
}

bool Table::Exists(const std::string& path, Env* env) {
  Env& e = env ? *env : *Env::Default();
  return e.exists(DbPath(e, path));
}

void Table::Create(const std::string& path, const TableDef& def, Env* envp) {
  Env& env = envp ? *envp : *Env::Default();
  std::string dbPath = DbPath(env, path);
  if (env.exists(dbPath)) Fail(errc::TableExists, "A tabela já existe: " + dbPath);
  if (def.fields.empty() || def.fields.size() > 255) Fail(errc::BadDefinition, "Número de campos inválido");
  if (def.keyFields < 0 || def.keyFields > int(def.fields.size()) || def.keyFields > 16)
    Fail(errc::BadDefinition, "Número de campos da chave inválido");
  if (def.codePage != 1252 && !CodePageWritable(def.codePage))
    Fail(errc::Unsupported, "Página de código não suportada: " + std::to_string(def.codePage));
  std::vector<FieldDesc> fields;
  for (size_t i = 0; i < def.fields.size(); ++i) {
    const FieldDef& d = def.fields[i];
    FieldDesc f{d.name, d.type, d.size};
    int fixed = FixedSize(d.type);
    if (fixed && d.type != FieldType::BCD) f.size = fixed;
    if (IsBlobType(d.type)) f.size = (d.size ? d.size : 10) + 10;
    if (d.type == FieldType::BCD && d.size == 0) f.size = 2;
    ValidateFieldDesc(f);
    if (int(i) < def.keyFields && IsBlobType(f.type))
      Fail(errc::BadDefinition, "Campo blob não pode fazer parte da chave: " + f.name);
    for (size_t j = 0; j < i; ++j)
      if (Upper(fields[j].name) == Upper(f.name)) Fail(errc::BadDefinition, "Campo repetido: " + f.name);
    fields.push_back(f);
  }
  auto schema = Schema::Make(fields, def.keyFields);
  if (schema->recordSize > 32750) Fail(errc::BadDefinition, "Registro grande demais");
  int bs = def.blockSize ? def.blockSize : ChooseBlockSize(schema->recordSize);
  if (bs < 1024 || bs > 32768 || bs % 1024 || (bs - 6) / schema->recordSize < 1)
    Fail(errc::BadDefinition, "Tamanho de bloco inválido");
  uint8_t type = def.keyFields ? kKeyedDb : kUnkeyedDb;
  // Binary order either way: Windows-1252 under its ANSI driver, any other code page under 'ascii'.
  const bool ansi = def.codePage == 1252;
  TableHeader h =
      TableHeader::Build(type, fields, def.keyFields, bs, def.codePage, ansi ? kSortOrderAnsiBinary : kSortOrderAscii,
                         ansi ? kSortOrderAnsiBinaryName : kSortOrderAsciiName, BaseName(dbPath));
  auto locks = TableLockFile::Open(env, dbPath);
  LockOwner owner = NewLockOwner();
  TableWrite w(env, locks, dbPath, owner, nullptr);
  BlockFile::CreateFile(*w, dbPath, h);
  if (def.keyFields) {
    BlockFile tmp(env, dbPath);
    // an empty primary index
    std::string pxPath = env.resolve(StripDbExt(dbPath) + (BaseName(dbPath).back() == 'b' ? ".px" : ".PX"));
    TableHeader ph = PxIndex::MakeHeader(kPrimaryIndex, h, def.keyFields);
    ph.setU16(hdr::IndexRoot, 0);
    ph.setU8(hdr::NumIndexLevels, 0);
    (*w).createFile(pxPath);
    (*w).write(pxPath, 0, ph.raw.data(), ph.raw.size());
  }
  w.commit();
}

std::unique_ptr<Table> Table::Open(const std::string& path, OpenMode mode, Env* envp) {
  Env& env = envp ? *envp : *Env::Default();
  auto impl = std::make_unique<TableImpl>();
  impl->env = &env;
  // The stored name exists as it stands, or in no case at all. Its stamp serves the check of a
  // kept state too.
  FileStamp dbStamp;
  bool stamped = false;
  impl->path = StoredDbPath(env, DbName(path), dbStamp, stamped);
  impl->base = StripDbExt(impl->path);
  impl->mode = mode;
  if (!stamped && !env.existsExact(impl->path)) throw ETableNotFound("Tabela não encontrada: " + impl->path);
  impl->owner = NewLockOwner();
  // What a closed object of this table left: its lock file object stays in use only while the
  // file is the same one (an idle object whose file was made anew is not given out again), and
  // the state only with that object.
  std::unique_ptr<KeptTable> kept = TakeKeptTable(env, impl->path);
  impl->locks = TableLockFile::OpenStored(env, impl->path);
  if (kept && kept->locks != impl->locks) kept.reset();
  if (mode == OpenMode::Exclusive)
    impl->locks->openExclusive(impl->owner);
  else
    impl->locks->openShared(impl->owner);
  impl->opened = true;
  // Whoever opens a table alone may replace its files: no log of earlier writes may outlive them.
  if (mode == OpenMode::Exclusive) CheckpointJournal(env, *impl->locks, impl->path);
  impl->localFolder = env.localFolder(DirName(impl->path));
  {
    ReadGuard g(env, *impl->locks, impl->path);
    impl->openFiles(kept.get(), g.changeSequence(), stamped ? &dbStamp : nullptr);
    // What was loaded is the table at that sequence: reads serve it while nobody changes it.
    impl->knownSeq = g.changeSequence();
    // A dataset reads its first row next: the first block read under this lock serves it from
    // memory. A block that cannot be read is reported by the read that needs it.
    if (impl->damage.empty() && impl->db->chainLength() > 0) {
      try {
        impl->db->block(impl->db->blockAt(0));
      } catch (const EParadox&) {
      }
    }
  }
  impl->recoveryNote = TakeRecoveryNote(impl->locks->path());
  return std::unique_ptr<Table>(new Table(std::move(impl)));
}

void Table::RollBackAbandoned(const std::string& path, Env* envp) {
  Env& env = envp ? *envp : *Env::Default();
  const std::string journal = JournalPathFor(path);
  if (env.exists(journal)) RecoverJournal(env, journal);
}

void Table::RemoveEngineFiles(const std::string& path, Env* envp) {
  Env& env = envp ? *envp : *Env::Default();
  env.remove(TableLockFile::PathFor(path));
}

void Table::Drop(const std::string& path, Env* envp) {
  Env& env = envp ? *envp : *Env::Default();
  std::string dbPath = DbPath(env, path);
  auto locks = TableLockFile::Open(env, dbPath);
  LockOwner owner = NewLockOwner();
  locks->openExclusive(owner);
  // Let go however it ends: a failed removal must not leave the table held for the process's life.
  struct Held {
    TableLockFile& locks;
    LockOwner owner;
    ~Held() {
      try {
        locks.releaseAll(owner);
      } catch (...) {
      }
    }
  } held{*locks, owner};
  // A dead writer's journal stays in the lock file, which outlives the table: settle it now, or
  // it would be rolled back into a new table of the same name. The write lock is waited for: a
  // checkpoint of this process may hold it for a moment, and giving up then left the journal live.
  SettleJournal(env, *locks, dbPath);
  std::string dir = DirName(dbPath), stem = Upper(BaseName(StripDbExt(dbPath)));
  for (const auto& n : env.listDir(dir)) {
    size_t dot = n.rfind('.');
    if (dot == std::string::npos || Upper(n.substr(0, dot)) != stem) continue;
    std::string ext = Upper(n.substr(dot + 1));
    if (ext == "DB" || ext == "PX" || ext == "MB" || ext == "VAL" ||
        (ext.size() == 3 && (ext[0] == 'X' || ext[0] == 'Y')))
      env.remove(JoinPath(dir, n));
  }
  env.syncDir(dir);
}

}  // namespace paradox
