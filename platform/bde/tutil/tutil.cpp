/*
 * Runs a table utility over the paradox engine: it maps caller handles to file layers, keeps one
 * registered progress callback, and verifies, describes, rebuilds and packs tables. Verification
 * reads the raw header, the index files and the file geometry under the table's read lock, then
 * runs the engine's own check and writes each finding as a row of a result table. Rebuilding reads
 * the header under the read lock, backs up the .DB and .MB files, may restore the key count and
 * code page, salvages readable records, rebuilds, and writes summary tables. gHandles, gNext and
 * gCallback are shared and guarded by gMutex. Every handle-taking call needs a handle from TUInit
 * that TUExit has not yet closed.
 */
#include "platform/bde/tutil/tutil.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>

#include "platform/bde/tutil/codes.h"
#include "platform/paradox/format/format_errors.h"
#include "platform/paradox/format/geometry.h"
#include "platform/paradox/format/header.h"
#include "platform/paradox/format/utility.h"
#include "platform/paradox/storage/env.h"
#include "platform/paradox/storage/errors.h"
#include "platform/rtl/paths.h"

namespace fs = std::filesystem;

namespace tutil {

namespace {

// Guards gHandles, gNext and gCallback. It is not recursive, so nothing that holds it may call
// back into code that takes it.
std::mutex gMutex;
std::map<hTUses, paradox::Env*> gHandles;  // each handle's file layer
// Next handle number to try. TUInit skips zero and any number still in gHandles.
hTUses gNext = 1;

// The single process-wide callback registration. Each TURegisterCallback replaces it. The buffer
// belongs to the caller and is filled in place before each call.
struct Registration {
  uint32_t clientData = 0;
  void* buffer = nullptr;
  size_t len = 0;
  TUCallbackFn fn = nullptr;
} gCallback;

// The handle's file layer; null for a handle not open.
paradox::Env* HandleEnv(hTUses h) {
  // The pointer is returned after the lock is released, so the Env must outlive every call that
  // uses the handle.
  std::lock_guard<std::mutex> lock(gMutex);
  auto it = gHandles.find(h);
  return it == gHandles.end() ? nullptr : it->second;
}

std::string Upper(std::string s) {
  // The cast to unsigned char keeps bytes above 0x7F from reaching toupper as negative values,
  // which is undefined.
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Appends ".DB" unless the extension already is .DB in any case, so "orders" becomes "orders.DB"
// and "Orders.db" stays as it is. The result is then resolved through env, which is the default
// layer unless one is passed.
std::string DbPath(const std::string& tablePath, paradox::Env& env = *paradox::Env::Default()) {
  std::string ext = Upper(rtl::ExtractFileExt(tablePath));
  std::string p = ext == ".DB" ? tablePath : tablePath + ".DB";
  return env.resolve(p);
}

bool IsHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// Calls the registered callback with the buffer filled by `fill`; false = stop.
template <class Fill>
bool Report(Fill&& fill) {
  // Copies the registration under the lock and calls the callback without holding it. A callback
  // that re-registers would otherwise deadlock on gMutex.
  Registration r;
  {
    std::lock_guard<std::mutex> lock(gMutex);
    r = gCallback;
  }
  // With no callback registered, the operation always continues.
  if (!r.fn) return true;
  // A registration with no buffer still gets the call; only the fill is skipped.
  if (r.buffer) fill(static_cast<uint8_t*>(r.buffer), r.len);
  // Any answer other than kCbAbort lets the operation go on.
  return r.fn(kCbGenProgress, r.clientData, r.buffer) != kCbAbort;
}

// Writes low byte first. A write that would pass len is dropped whole: off 10 with len 11 writes
// nothing.
void PutI16(uint8_t* b, size_t len, size_t off, int16_t v) {
  if (off + 2 <= len) {
    b[off] = uint8_t(v);
    b[off + 1] = uint8_t(uint16_t(v) >> 8);
  }
}

// Progress of the utility's own operations (268-byte layout).
paradox::ProgressFn UtilityProgress(uint8_t objectKind, int indexNo) {
  // Returns Report's verdict, so an abort from the callback stops the engine operation. Percent is
  // done*100/total, so 50 of 200 gives 25, and total 0 gives 0. The index word puts indexNo-1 in
  // the high byte: indexNo 3 gives 0x0200, and 0 or less gives 0.
  return [objectKind, indexNo](uint64_t done, uint64_t total) {
    return Report([&](uint8_t* b, size_t len) {
      PutI16(b, len, cbbuf::kPercent, int16_t(total ? done * 100 / total : 0));
      if (cbbuf::kObjectKind < len) b[cbbuf::kObjectKind] = objectKind;
      PutI16(b, len, cbbuf::kIndexWord, int16_t(uint16_t(indexNo > 0 ? (indexNo - 1) << 8 : 0)));
    });
  };
}

// Maps engine errors to the utility's codes. Cancellation is checked apart from the switch, and
// every other error becomes kErrEngine.
int CodeOf(const paradox::EParadox& e) {
  using paradox::ErrorCode;
  switch (e.code()) {
    case ErrorCode::TableLocked:
      return kErrTableInUse;
    case ErrorCode::InvalidHeader:
      return kErrInvalidHeader;
    case ErrorCode::EncryptedTable:
      return kErrEncrypted;
    case ErrorCode::TableNotFound:
      return kErrNotFound;
    case ErrorCode::IO:
      return kErrIO;
    default:
      break;
  }
  if (e.code() == paradox::errc::Cancelled) return kErrCancelled;
  return kErrEngine;
}

// The file's first n bytes (fewer when it is shorter; none when it is missing).
std::vector<uint8_t> FileStart(paradox::Env& env, const std::string& path, size_t n) {
  // The buffer is shrunk to the count actually read. Only ETableNotFound becomes an empty result;
  // other errors propagate.
  std::vector<uint8_t> b(n);
  try {
    b.resize(env.open(path, false, true)->read(0, b.data(), n));
  } catch (const paradox::ETableNotFound&) {
    b.clear();
  }
  return b;
}

// The header (and the file's first `start` bytes, when asked) as every reader of the engine reads
// them: under the table's read lock, after a dead writer's journal was put back, never another
// station's write half done.
paradox::TableHeader LockedHeader(paradox::Env& env, const std::string& db, std::vector<uint8_t>* start = nullptr) {
  // When start is asked for, it is sized to the parsed headerSize, so it holds exactly the header
  // bytes.
  paradox::TableHeader h;
  paradox::ReadUnderReadLock(env, db, [&] {
    h = paradox::ReadTableHeader(env, db);
    if (start) *start = FileStart(env, db, h.headerSize);
  });
  return h;
}

struct Finding {
  std::string file;  // full path of the file concerned
  int code;
  std::string text;
};

// Drops any existing result table and recreates it with nine columns whose names come from
// TUGetString. Each finding becomes one row. The drive column is always empty, severity is always
// 1, and every row carries the same run date and time.
void WriteFindings(const std::string& verifyTable, const std::vector<Finding>& found) {
  using paradox::FieldType;
  std::string p = rtl::ResolveForCreate(verifyTable);
  if (paradox::Table::Exists(p)) paradox::Table::Drop(p);
  paradox::TableDef def;
  def.fields = {
      {TUGetString(str::kDrive), FieldType::Alpha, 4},     {TUGetString(str::kFolder), FieldType::Alpha, 255},
      {TUGetString(str::kTable), FieldType::Alpha, 128},   {TUGetString(str::kExtension), FieldType::Alpha, 16},
      {TUGetString(str::kCode), FieldType::Long, 4},       {TUGetString(str::kSeverity), FieldType::Short, 2},
      {TUGetString(str::kMessage), FieldType::Alpha, 255}, {TUGetString(str::kDate), FieldType::Date, 4},
      {TUGetString(str::kTime), FieldType::Time, 4}};
  paradox::Table::Create(p, def);
  auto t = paradox::Table::Open(p, paradox::OpenMode::Exclusive);
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  // tm_year counts from 1900 and tm_mon from 0, hence the offsets.
  const int32_t day = paradox::DaysFromCivil(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
  // Milliseconds since midnight: 13:05:07 gives ((13*60+5)*60+7)*1000 = 47107000.
  const int32_t ms = ((tm.tm_hour * 60 + tm.tm_min) * 60 + tm.tm_sec) * 1000;
  for (const Finding& f : found) {
    paradox::Record r = t->newRecord();
    std::string folder = rtl::ExtractFilePath(f.file);
    std::string name = rtl::ExtractFileName(f.file);
    std::string ext = rtl::ExtractFileExt(name);
    r.setString(0, "");
    r.setString(1, folder.substr(0, 255));
    // Strips the extension before truncating to the 128-character field: "ORDERS.DB" gives
    // "ORDERS".
    r.setString(2, name.substr(0, name.size() - ext.size()).substr(0, 128));
    r.setString(3, ext);
    r.setInt(4, f.code);
    r.setInt(5, 1);
    r.setString(6, f.text.substr(0, 255));
    r.setDate(7, day);
    r.setTime(8, ms);
    t->insert(r);
  }
  t->flush();
}

// Blocks of the data file that the chain does not use (free blocks): the header and the chain
// read as one state of the table, under its read lock.
int FreeBlockCount(paradox::Env& env, const std::string& dbPath) {
  // Stays 0 when the header is unreadable or the chain is damaged, because those paths return
  // before free is set.
  int free = 0;
  paradox::ReadUnderReadLock(env, dbPath, [&] {
    paradox::TableHeader h;
    try {
      h = paradox::ReadTableHeader(env, dbPath);
    } catch (const paradox::EParadox&) {
      return;  // an unreadable header is reported elsewhere
    }
    const uint16_t fileBlocks = h.u16(paradox::hdr::FileBlocks);
    // Blocks are numbered from 1, and each block's first two bytes hold the next block's number,
    // low byte first. A next number of 0 ends the chain.
    uint16_t b = h.u16(paradox::hdr::FirstBlock);
    auto in = env.open(dbPath, false, true);
    std::set<uint16_t> seen;
    while (b != 0) {
      // Rejects numbers past the file's block count. The set catches a chain that loops back onto
      // a block already walked.
      if (b > fileBlocks || !seen.insert(b).second) return;  // a damaged chain is reported elsewhere
      uint8_t next[2] = {0, 0};
      // Block b starts at headerSize + (b-1)*blockSize. With a 2048-byte header and 4096-byte
      // blocks, block 3 starts at 2048 + 2*4096 = 10240.
      if (in->read(uint64_t(h.headerSize) + uint64_t(b - 1) * uint64_t(h.blockSize), next, 2) != 2) return;
      b = uint16_t(next[0] | (next[1] << 8));
    }
    // For example, 10 file blocks with a chain of 7 gives 3 free blocks.
    free = int(fileBlocks) - int(seen.size());
  });
  return free;
}

// Findings after which the table itself is not read.
bool Blocking(int code) {
  return code == finding::NotParadox || code == finding::BadBlockSize || code == finding::Encrypted ||
         code == finding::IndexHeader;
}

}  // namespace

// Copies in 64 KiB chunks until a read returns 0. The target is truncated first so that a longer
// old file keeps no trailing bytes, and it is synced at the end. Errors propagate to the caller.
void CopyFile(paradox::Env& env, const std::string& from, const std::string& to) {
  auto in = env.open(from, false, true);
  auto out = env.open(to, true, false);
  out->truncate(0);
  std::vector<uint8_t> buf(1 << 16);
  uint64_t off = 0;
  for (size_t n; (n = in->read(off, buf.data(), buf.size())) > 0; off += n) out->write(off, buf.data(), n);
  out->sync();
}

// Only the pointer to env is stored, so the caller keeps env alive until TUExit.
int TUInit(hTUses* handle, paradox::Env& env) {
  if (!handle) return kErrInvalidHandle;
  std::lock_guard<std::mutex> lock(gMutex);
  while (gHandles.count(gNext) || gNext == 0) ++gNext;
  *handle = gNext++;
  gHandles.emplace(*handle, &env);
  return kOk;
}

// An unknown handle, or one already closed, gives kErrInvalidHandle.
int TUExit(hTUses handle) {
  std::lock_guard<std::mutex> lock(gMutex);
  return gHandles.erase(handle) ? kOk : kErrInvalidHandle;
}

// Only the progress type is accepted. A null fn clears the registration, buffer included.
int TURegisterCallback(int cbType, uint32_t clientData, void* buffer, size_t bufLen, TUCallbackFn fn) {
  if (cbType != kCbGenProgress) return kErrEngine;
  std::lock_guard<std::mutex> lock(gMutex);
  gCallback = fn ? Registration{clientData, buffer, bufLen, fn} : Registration{};
  return kOk;
}

// Lists the files in the table's folder whose base name matches case-insensitively and whose
// extension is a known family extension, or four characters with X or Y second (".X01", ".Y0A").
// The base name ends at the last dot. Directory errors are swallowed through ec, which gives a
// shorter list. The list is sorted so callers walk it in a fixed order.
std::vector<std::string> TableFamily(const std::string& dbPath) {
  std::vector<std::string> out;
  std::string resolved = rtl::ResolvePath(dbPath);
  std::string folder = rtl::ExtractFilePath(resolved);
  std::string name = rtl::ExtractFileName(resolved);
  std::string base = Upper(name.substr(0, name.size() - rtl::ExtractFileExt(name).size()));
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder.empty() ? "." : folder, ec)) {
    if (!e.is_regular_file(ec)) continue;
    std::string fn = e.path().filename().string();
    size_t dot = fn.rfind('.');
    if (dot == std::string::npos || Upper(fn.substr(0, dot)) != base) continue;
    std::string ext = Upper(fn.substr(dot));
    bool known = ext == ".DB" || ext == ".PX" || ext == ".MB" || ext == ".VAL" || ext == ".TV" || ext == ".FAM" ||
                 (ext.size() == 4 && (ext[1] == 'X' || ext[1] == 'Y'));
    if (known) out.push_back(e.path().string());
  }
  std::sort(out.begin(), out.end());
  return out;
}

// status is zeroed first and set to the finding count only on success. The unnamed parameters are
// ignored. A missing .DB returns kErrNotFound before any lock is taken or any result table is
// written.
int TUVerifyTable(hTUses handle, const std::string& tablePath, const std::string&, const std::string& verifyTable,
                  const char*, int, int* status) {
  paradox::Env* env = HandleEnv(handle);
  if (!env) return kErrInvalidHandle;
  if (status) *status = 0;
  const std::string db = DbPath(tablePath);
  if (!fs::exists(db)) return kErrNotFound;
  std::vector<Finding> found;
  // Findings take their message from FindingText; only unmapped engine problems keep the engine's
  // own text.
  auto add = [&](const std::string& file, int code) { found.push_back({file, code, FindingText(code)}); };
  try {
    // The files read under the table's read lock, as every reader reads them: another station's
    // write is never seen half done, nor the header of one state against the blocks of another.
    paradox::TableHeader h;
    bool headerOk = false;
    struct IndexFile {
      std::string path;
      int code;  // its finding, 0 for none
    };
    std::vector<IndexFile> indexFiles;
    bool layoutWrong = false;
    paradox::ReadUnderReadLock(*env, db, [&] {
      // The header as the file holds it.
      std::vector<uint8_t> start = FileStart(*env, db, 0x800);
      // A file too short for the fixed header, or whose type byte is neither keyed nor unkeyed, is
      // NotParadox.
      if (start.size() < size_t(paradox::hdr::kFixedSize) ||
          (start[paradox::hdr::FileTypeOff] != paradox::kKeyedDb &&
           start[paradox::hdr::FileTypeOff] != paradox::kUnkeyedDb)) {
        add(db, finding::NotParadox);
      } else if (int k = start[paradox::hdr::MaxTableSize]; k < 1 || k > 32) {
        add(db, finding::BadBlockSize);
      } else {
        try {
          h = paradox::ReadTableHeader(*env, db);
          headerOk = true;
          if (h.encrypted()) add(db, finding::Encrypted);
          if (h.hasExtension() && !paradox::KnownCodePage(h.codePage)) add(db, finding::CodePage);
        } catch (const paradox::EParadox& e) {
          // The parser's encryption error still counts as Encrypted; any other parse failure is
          // TableHeader.
          add(db, e.code() == paradox::ErrorCode::EncryptedTable ? finding::Encrypted : finding::TableHeader);
        }
      }
      // Index files: names and headers.
      for (const std::string& f : TableFamily(db)) {
        std::string ext = Upper(rtl::ExtractFileExt(f));
        // Only .Xnn files are checked here. .Ynn files are handled through the engine's verify.
        if (ext.size() != 4 || ext[1] != 'X') continue;
        // A valid name has a hex digit last and a hex digit or G before it: ".X0F" and ".XG1"
        // pass, ".XZ1" is BadIndexName.
        if (!(IsHex(ext[3]) && (IsHex(ext[2]) || ext[2] == 'G')))
          indexFiles.push_back({f, finding::BadIndexName});
        else
          indexFiles.push_back(
              {f, paradox::CheckHeaderReadingRules(FileStart(*env, f, 0x800)).empty() ? 0 : finding::IndexHeader});
      }
      // Any blocking finding on the table or an index file skips the geometry check, since the
      // layout words cannot be trusted.
      const bool blocked =
          std::any_of(found.begin(), found.end(), [](const Finding& x) { return Blocking(x.code); }) ||
          std::any_of(indexFiles.begin(), indexFiles.end(), [](const IndexFile& x) { return Blocking(x.code); });
      if (headerOk && !blocked) {
        // The header's layout words against what the file's length and blocks show.
        auto f = env->open(db, false, true);
        layoutWrong = !paradox::GeometryDisagreements(h, paradox::GeometryOfFile(h, *f)).empty();
      }
    });
    // Progress is told outside the lock, which other stations' writers wait for.
    int indexNo = 0;
    // Reports one step per well-named index file. Report's answer is discarded, so the callback
    // cannot stop verification at this point.
    for (const IndexFile& x : indexFiles) {
      ++indexNo;
      if (x.code != finding::BadIndexName)
        Report([&](uint8_t* b, size_t len) {
          PutI16(b, len, cbbuf::kPercent, 0);
          if (cbbuf::kObjectKind < len) b[cbbuf::kObjectKind] = cbbuf::kObjectIndex;
          PutI16(b, len, cbbuf::kIndexWord, int16_t(uint16_t((indexNo - 1) << 8)));
        });
      // Index findings join after the table's header findings, so rows are grouped in that order.
      if (x.code) add(x.path, x.code);
    }
    // Recomputed after the index findings were added, so a bad index header also keeps the table
    // itself from being read.
    const bool blocking = std::any_of(found.begin(), found.end(), [](const Finding& x) { return Blocking(x.code); });
    if (layoutWrong) add(db, finding::HeaderLayout);
    if (headerOk && !blocking) {
      std::unique_ptr<paradox::Table> t;
      try {
        t = paradox::Table::Open(db, paradox::OpenMode::ReadOnly);
      } catch (const paradox::EParadox& e) {
        // Returns without writing a result table, and status stays 0.
        if (e.code() == paradox::ErrorCode::TableLocked) return kErrTableInUse;
        if (e.code() == paradox::ErrorCode::EncryptedTable)
          add(db, finding::Encrypted);
        else
          add(db, finding::TableHeader);
      }
      if (t) {
        bool hasFmtMemo = false;
        for (int i = 0; i < t->fieldCount(); ++i)
          hasFmtMemo = hasFmtMemo || t->field(i).type == paradox::FieldType::FmtMemo;
        // DbPath guarantees a three-character ".DB" ending, so this is the path without its
        // extension.
        auto base = db.substr(0, db.size() - 3);
        for (const auto& p : t->verify(UtilityProgress(cbbuf::kObjectTableData, 0))) {
          std::string file = p.file.empty() ? db : p.file;
          std::string fext = Upper(rtl::ExtractFileExt(file));
          switch (p.code) {
            case paradox::Table::Problem::kPrimaryIndex:
              // a header that lost its key: the index is the evidence of it, not the damage
              if (!t->keyed())
                add(db, finding::KeyLost);
              else
                add(base + ".PX", finding::PrimaryIndex);
              break;
            // Case is kept: "ORDERS.y01" becomes "ORDERS.x01", because file.size()-3 is the letter
            // after the dot.
            case paradox::Table::Problem::kSecondaryIndex:
              // the row names the .Xnn; the driver empties its .Ynn twin
              if (fext.size() == 4 && fext[1] == 'Y')
                file = file.substr(0, file.size() - 3) + (file[file.size() - 3] == 'y' ? "x" : "X") +
                       file.substr(file.size() - 2);
              add(file, finding::SecondaryIndex);
              break;
            case paradox::Table::Problem::kUnreadable:
              add(db, finding::BlockChain);
              break;
            case paradox::Table::Problem::kKeyOrder:
              add(db, finding::KeyOrder);
              break;
            case paradox::Table::Problem::kBlob:
              add(db, hasFmtMemo ? finding::FormattedMemo : finding::BlobDamaged);
              break;
            default:
              // Unmapped problems keep the engine's text rather than FindingText.
              found.push_back({file, finding::BlockChain, p.text});
              break;
          }
        }
        // Runs only when the table opened, after the engine's own check.
        if (FreeBlockCount(*env, db) > 0) add(db, finding::FreeBlocks);
      }
    }
    // Written even with no findings, which gives an empty result table.
    WriteFindings(verifyTable, found);
  } catch (const paradox::EParadox& e) {
    // On error the result table may not exist and status stays 0.
    return CodeOf(e);
  } catch (const std::exception&) {
    return kErrEngine;
  }
  if (status) *status = int(found.size());
  return kOk;
}

// indexes counts 1 for the primary index when the key has fields, plus each .Xnn file: a keyed
// table with two .X files gives 3. validity is 0 or 1. The last three outputs are always 0. Null
// out-pointers are skipped.
int TUGetCRTblDescCount(hTUses handle, const std::string& tablePath, uint16_t* fields, uint16_t* indexes,
                        uint16_t* security, uint16_t* validity, uint16_t* refInt, uint16_t* optParams,
                        uint16_t* optDataLen) {
  paradox::Env* env = HandleEnv(handle);
  if (!env) return kErrInvalidHandle;
  const std::string db = DbPath(tablePath);
  if (!fs::exists(db)) return kErrNotFound;
  paradox::TableHeader h;
  try {
    // A locked table gives kErrTableInUse; any other failure of the read gives kErrInvalidHeader.
    h = LockedHeader(*env, db);
  } catch (const paradox::ETableLocked&) {
    return kErrTableInUse;
  } catch (const std::exception&) {
    return kErrInvalidHeader;
  }
  uint16_t idx = h.keyFields > 0 ? 1 : 0, val = 0;
  for (const std::string& f : TableFamily(db)) {
    std::string ext = Upper(rtl::ExtractFileExt(f));
    if (ext.size() == 4 && ext[1] == 'X') ++idx;
    if (ext == ".VAL") val = 1;
  }
  if (fields) *fields = uint16_t(h.fields.size());
  if (indexes) *indexes = idx;
  if (security) *security = h.u8(paradox::hdr::AuxPasswords);
  if (validity) *validity = val;
  if (refInt) *refInt = 0;
  if (optParams) *optParams = 0;
  if (optDataLen) *optDataLen = 0;
  return kOk;
}

// Fills desc from the header and the family files, then from the opened table's index list. When
// the table cannot be opened for a reason other than a lock, indexes stays empty. desc is left
// filled even when kErrNoStructure is returned.
int TUFillCRTblDesc(hTUses handle, CRTblDesc* desc, const std::string& tablePath, const char*) {
  paradox::Env* env = HandleEnv(handle);
  if (!env) return kErrInvalidHandle;
  if (!desc) return kErrNoStructure;
  const std::string db = DbPath(tablePath);
  paradox::TableHeader h;
  try {
    h = LockedHeader(*env, db);
  } catch (const paradox::ETableLocked&) {
    return kErrTableInUse;
  } catch (const std::exception&) {
    return kErrInvalidHeader;
  }
  desc->fields = h.fields;
  desc->keyFields = h.keyFields;
  desc->auxPasswords = h.u8(paradox::hdr::AuxPasswords);
  desc->blockSize = h.blockSize;
  desc->codePage = h.codePage;
  desc->hasValidity = false;
  for (const std::string& f : TableFamily(db))
    if (Upper(rtl::ExtractFileExt(f)) == ".VAL") desc->hasValidity = true;
  desc->indexes.clear();
  try {
    auto t = paradox::Table::Open(db, paradox::OpenMode::ReadOnly);
    desc->indexes = t->indexes();
  } catch (const paradox::EParadox& e) {
    if (e.code() == paradox::ErrorCode::TableLocked) return kErrTableInUse;
    // index definitions unreadable: the rebuild recreates the primary index from the key
  }
  int bytes = 0;
  for (const auto& f : desc->fields) bytes += f.storedBytes();
  // The fields' stored sizes must add up to the header's record size, e.g. 10+4+8 against 22.
  // Otherwise the description is refused.
  if (desc->fields.empty() || bytes != h.recordSize) return kErrNoStructure;
  return kOk;
}

// All paths go through the handle's Env. Before `rebuilt` is set, failures return the engine's
// code; after it, they return kErrRebuiltWriteFailed.
int TURebuildTable(hTUses handle, const std::string& tablePath, const std::string&, const std::string& backupTable,
                   const std::string& keyViolTable, const std::string& problemTable, CRTblDesc* desc) {
  paradox::Env* env = HandleEnv(handle);
  if (!env) return kErrInvalidHandle;
  // Every file through the handle's file layer.
  const std::string db = DbPath(tablePath, *env);
  if (!env->exists(db)) return kErrNotFound;
  bool rebuilt = false;  // from here on the table is the rebuilt one, whatever fails
  try {
    paradox::TableHeader h;
    std::vector<uint8_t> start;
    try {
      h = LockedHeader(*env, db, &start);
    } catch (const paradox::EParadox& e) {
      if (e.code() == paradox::ErrorCode::TableLocked) return kErrTableInUse;
      return e.code() == paradox::ErrorCode::EncryptedTable ? kErrEncrypted : kErrInvalidHeader;
    }
    // The header may parse cleanly yet still mark encryption; nothing is changed then.
    if (h.encrypted()) return kErrEncrypted;
    // A description the driver cannot read would be written back as it is: nothing is rebuilt.
    if (!paradox::CheckHeaderReadingRules(start).empty()) return kErrInvalidHeader;
    // A caller's description must match the header's field count, key count and each field's type
    // and size. Names are not compared.
    if (desc) {
      bool same = desc->fields.size() == h.fields.size() && desc->keyFields == h.keyFields;
      for (size_t i = 0; same && i < h.fields.size(); ++i)
        same = desc->fields[i].type == h.fields[i].type && desc->fields[i].size == h.fields[i].size;
      if (!same) return kErrNoStructure;
    }
    // A code-page word that names no code page goes back to this system's: the texts were
    // written in it.
    const bool restoredCodePage = h.hasExtension() && !paradox::KnownCodePage(h.codePage);
    // A header that lost its key gets back the count its primary index shows.
    int restoredKeys = 0;
    const std::string px = env->resolve(rtl::ChangeFileExt(db, ".PX"));
    // Runs only when the header is unkeyed or has zero key fields and a .PX exists. If the index
    // yields no key count, the rebuild stops with kErrKeyLost before any file changes.
    if ((h.fileType != paradox::kKeyedDb || h.keyFields == 0) && env->exists(px)) {
      std::string why;
      restoredKeys = paradox::KeyFieldsOfPrimaryIndex(*env, px, h, why);
      if (restoredKeys == 0) return kErrKeyLost;
    }
    // The exclusive open comes before the backup, so no other writer changes the files while they
    // are copied.
    auto t = paradox::Table::Open(db, paradox::OpenMode::Exclusive, env);
    // The original table as it stands, before anything changes, and durable before the rebuild
    // commits: after a power cut the rebuilt table never stands without it.
    std::string backup = env->resolve(backupTable);
    if (paradox::Table::Exists(backup, env)) paradox::Table::Drop(backup, env);
    // The backup's base without its extension: "bak/OLD.DB" gives "bak/OLD", so the copies become
    // OLD.DB and OLD.MB.
    std::string bbase = backup.substr(0, backup.size() - rtl::ExtractFileExt(backup).size());
    for (const char* ext : {".DB", ".MB"}) {
      const std::string f = env->resolve(rtl::ChangeFileExt(db, ext));
      if (env->exists(f)) CopyFile(*env, f, bbase + ext);
    }
    // Syncs the directory so the new backup entries survive a crash, not just their contents.
    env->syncDir(paradox::DirName(bbase));
    if (restoredKeys || restoredCodePage) {
      // under the exclusive hold, after the backup: the keyed type and the key count, the code page
      {
        auto f = env->open(db, false, false);
        if (restoredKeys) {
          uint8_t type = paradox::kKeyedDb;
          // Low byte first: a count of 2 is written as {2, 0}.
          uint8_t keys[2] = {uint8_t(restoredKeys), uint8_t(restoredKeys >> 8)};
          f->write(paradox::hdr::FileTypeOff, &type, 1);
          f->write(paradox::hdr::KeyFields, keys, 2);
        }
        if (restoredCodePage) {
          uint8_t cp[2] = {uint8_t(paradox::kSystemCodePage), uint8_t(paradox::kSystemCodePage >> 8)};
          f->write(paradox::hdr::CodePage, cp, 2);
        }
        f->sync();
      }
      // Reopened so that the table works from the patched header.
      t.reset();
      t = paradox::Table::Open(db, paradox::OpenMode::Exclusive, env);
    }
    // Old key-violation and problem tables are dropped so they hold only this run's rows.
    for (const std::string* w : {&keyViolTable, &problemTable}) {
      std::string p = env->resolve(*w);
      if (paradox::Table::Exists(p, env)) paradox::Table::Drop(p, env);
    }
    paradox::SalvageResult salvage = paradox::SalvageRecords(*t, UtilityProgress(cbbuf::kObjectTableData, 0));
    // The slots of blocks whose header was damaged go to the problem table as they stand, before
    // the rebuild drops them (their blob values, in the old .MB, stay in the backup).
    {
      paradox::TableDef pd;
      // Same field names and types as the table. The problem table is created even when no slot
      // was unreadable.
      for (const auto& f : h.fields) pd.fields.push_back({f.name, f.type, f.isBlob() ? f.size - 10 : f.size});
      const std::string pp = env->resolve(problemTable);
      paradox::Table::Create(pp, pd, env);
      auto pt = paradox::Table::Open(pp, paradox::OpenMode::Exclusive, env);
      for (const auto& bytes : salvage.unreadable) {
        paradox::Record rec = pt->newRecord();
        // Raw slot bytes, cut to the record size. Blob fields are cleared because their references
        // point into the old .MB.
        std::memcpy(rec.mutableData().data(), bytes.data(), std::min(bytes.size(), rec.mutableData().size()));
        for (int i = 0; i < rec.fieldCount(); ++i)
          if (rec.schema().fields[size_t(i)].isBlob()) rec.clear(i);
        pt->insert(rec);
      }
    }
    paradox::RebuildResult r =
        paradox::RebuildTable(*t, env->resolve(keyViolTable), UtilityProgress(cbbuf::kObjectTableData, 0));
    // From here on the table on disk is the rebuilt one.
    rebuilt = true;
    // The summary table is written only when the caller names one in desc. It holds five message
    // and count rows.
    if (desc && !desc->errorTable.empty()) {
      std::string e = env->resolve(desc->errorTable);
      if (paradox::Table::Exists(e, env)) paradox::Table::Drop(e, env);
      paradox::TableDef ed;
      ed.fields = {{"Mensagem", paradox::FieldType::Alpha, 255}, {"Quantidade", paradox::FieldType::Long, 4}};
      paradox::Table::Create(e, ed, env);
      auto et = paradox::Table::Open(e, paradox::OpenMode::Exclusive, env);
      auto row = [&](const std::string& text, int64_t n) {
        paradox::Record rec = et->newRecord();
        rec.setString(0, text);
        rec.setInt(1, n);
        et->insert(rec);
      };
      row("Registros mantidos", r.kept);
      row("Registros com chave repetida", r.keyViolations);
      row("Campos blob ilegíveis esvaziados", r.badBlobs);
      row("Blocos ilegíveis ignorados", salvage.blocksSkipped);
      row("Registros de blocos ilegíveis guardados à parte", int64_t(salvage.unreadable.size()));
    }
    t->flush();
  } catch (const paradox::EParadox& e) {
    // Before the rebuild the engine's error is mapped; after it, the failure is reported as a
    // write failure of an already rebuilt table.
    return rebuilt ? kErrRebuiltWriteFailed : CodeOf(e);
  } catch (const std::exception&) {
    return rebuilt ? kErrRebuiltWriteFailed : kErrEngine;
  }
  return kOk;
}

// Takes no handle and works through the default file layer.
int TUPackTable(const std::string& tablePath) {
  const std::string db = DbPath(tablePath);
  if (!fs::exists(db)) return kErrNotFound;
  try {
    auto t = paradox::Table::Open(db, paradox::OpenMode::Exclusive);
    paradox::PackTable(*t, [](uint64_t done, uint64_t total) {
      return Report([&](uint8_t* b, size_t len) {
        PutI16(b, len, cbbuf::kPercent, int16_t(total ? done * 100 / total : 0));
        // The message goes to a 128-byte field, zero-filled first and cut to 127 bytes, so it
        // always ends in a zero byte.
        if (cbbuf::kPackMessage + 128 <= len) {
          std::string m = "Writing record " + std::to_string(done);
          std::memset(b + cbbuf::kPackMessage, 0, 128);
          std::memcpy(b + cbbuf::kPackMessage, m.data(), std::min<size_t>(m.size(), 127));
        }
      });
    });
    t->flush();
  } catch (const paradox::EParadox& e) {
    return CodeOf(e);
  } catch (const std::exception&) {
    return kErrEngine;
  }
  return kOk;
}

// Unknown ids give an empty string.
std::string TUGetString(int id) {
  switch (id) {
    case str::kUnreadableHeader:
      return "Cabeçalho da tabela corrompido ou ilegível";
    case str::kDrive:
      return "Unidade";
    case str::kFolder:
      return "Pasta";
    case str::kTable:
      return "Tabela";
    case str::kExtension:
      return "Extensao";
    case str::kCode:
      return "Codigo";
    case str::kSeverity:
      return "Gravidade";
    case str::kMessage:
      return "Mensagem";
    case str::kDate:
      return "Data";
    case str::kTime:
      return "Hora";
    default:
      return "";
  }
}

// Both versions return the same constant.
Version UtilityVersion() { return {5, 2, 0, 1}; }
Version EngineVersion() { return {5, 2, 0, 1}; }

}  // namespace tutil
