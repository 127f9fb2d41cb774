// CheckTable and the verification driver: the phases of one pass, in order,
// and the restarts after a header restored from a backup copy.
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>

#include "platform/bde/tutil/codes.h"
#include "platform/bde/tutil/tutil.h"
#include "platform/paradox/format/geometry.h"
#include "platform/paradox/format/header.h"
#include "platform/paradox/format/table.h"
#include "platform/paradox/storage/env.h"
#include "platform/paradox/storage/errors.h"
#include "platform/paradox/storage/journal.h"
#include "platform/paradox/storage/lockfile.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/format.h"
#include "platform/rtl/formatdatetime.h"
#include "platform/rtl/paths.h"
#include "platform/vcl/dialogs.h"
#include "tabmend/callbacks.h"
#include "tabmend/checktable.h"
#include "tabmend/orphans.h"
#include "tabmend/pxheader.h"
#include "tabmend/rbld.h"
#include "tabmend/zelini.h"

namespace fs = std::filesystem;

namespace tabmend {

namespace {

namespace hdr = paradox::hdr;
using paradox::codec::Le16;

// A header taken from a backup copy: one 0x800 unit of a version-5-or-later table.
constexpr size_t kBackupHeaderSize = 0x800;
constexpr uint8_t kOldestBackupVersion = 5;

// Codes the driver reports beside the engine's and the utility's.
enum DriverCode : int {
  kNoCode = 0,
  kException = 39,  // an exception where the engine would give a result
  kIrreparable = 200,
  kStaleValStamp = 201,
  kAutoIncCounterLow = 202,
  kOrphansFound = 203,
  kUnsupportedVersion = 204,
};

struct Module {
  std::string logDir, logName;
  int exitStatus = 0;
  std::string privateFolder;
  TPendingOrphans pending;
  bool logFailureShown = false;
  paradox::Env* env = nullptr;  // set when the library starts
} gM;

// The log keeps the Windows stations' form: Windows-1252 text, CR LF line ends.
void WriteLog(const std::string& text) {
  if (text.empty()) return;
  const std::string path = rtl::ResolveForCreate(gM.logDir + gM.logName);
  std::ofstream out(path, std::ios::binary | std::ios::app);
  std::string bytes = rtl::FitsCp1252(text) ? rtl::Utf8ToCp1252(text) : text;
  if (out) out << bytes << "\r\n";
  if ((!out || !out.flush()) && !gM.logFailureShown) {
    gM.logFailureShown = true;  // once per call: the audit trail is missing
    vcl::MessageDlg("Não foi possível gravar o registro da verificação: " + path, vcl::DlgType::Warning,
                    vcl::DlgButtons::OK);
  }
}

std::string Entry(const std::string& title, const std::string& tablePath) {
  rtl::TDateTime now = rtl::Now();
  return title + tablePath + "\r\n" + "Data: " + rtl::FormatDateTime("dd/mm/yyyy", now) + "\r\n" +
         "Hora: " + rtl::FormatDateTime("hh:nn:ss", now) + "\r\n";
}

int EngineCode(const paradox::EParadox& e) {
  if (e.code() == paradox::ErrorCode::TableLocked) return tutil::kErrTableInUse;
  if (e.code() == paradox::ErrorCode::InvalidHeader) return tutil::kErrInvalidHeader;
  return tutil::kErrEngine;
}

// Per-run archive beside the log: what a repair removed or replaced stays there.
// The most recent runs of a table are kept.
constexpr size_t kRunsKept = 10;

// Makes the missing folders of path, each one's entry durable in its parent before the next is
// made: what is kept in the last one stands after a power cut as soon as its own entry does.
void MakeFolders(paradox::Env& env, const fs::path& path) {
  std::error_code ec;
  if (path.empty() || fs::is_directory(path, ec)) return;
  MakeFolders(env, path.parent_path());
  fs::create_directory(path, ec);
  if (!fs::is_directory(path, ec)) throw std::runtime_error("Não foi possível criar a pasta " + path.string());
  env.syncDir(path.parent_path().string());
}

class Archive {
 public:
  Archive(paradox::Env& env, std::string logDir, std::string table)
      : env_(env), logDir_(std::move(logDir)), table_(std::move(table)) {}
  Archive(const Archive&) = delete;
  Archive& operator=(const Archive&) = delete;
  // A run that kept nothing leaves no folder; one that kept something pushes the oldest out.
  ~Archive() {
    if (folder_.empty()) return;
    std::error_code ec;
    if (fs::is_empty(folder_, ec) && !ec) {
      fs::remove(folder_, ec);
      return;
    }
    std::vector<std::string> runs = Runs(ec);
    for (size_t i = 0; i + kRunsKept < runs.size(); ++i) fs::remove_all(base_ / runs[i], ec);
  }
  const std::string& folder() {
    if (!folder_.empty()) return folder_;
    base_ = fs::path(rtl::ResolveForCreate(AddBackslash(logDir_) + "IntDb")) / table_;
    std::error_code ec;
    MakeFolders(env_, base_);
    std::vector<std::string> runs = Runs(ec);
    // a name after every earlier run's, so the order of names is the order of runs
    const std::string stamp = rtl::FormatDateTime("yyyymmdd-hhnnss", rtl::Now());
    std::string name = stamp;
    for (int i = 2; !runs.empty() && name <= runs.back(); ++i) name = stamp + rtl::Format("-%.3d", {i});
    if (!fs::create_directory(base_ / name, ec))
      throw std::runtime_error("Não foi possível criar a pasta " + (base_ / name).string());
    env_.syncDir(base_.string());
    folder_ = (base_ / name).string() + "/";
    return folder_;
  }
  // Makes the entries of what was kept in the run's folder durable.
  void syncEntries() {
    const std::string& f = folder();
    env_.syncDir(f.substr(0, f.size() - 1));
  }

 private:
  // The table's runs, oldest first.
  std::vector<std::string> Runs(std::error_code& ec) const {
    std::vector<std::string> runs;
    for (const auto& e : fs::directory_iterator(base_, ec))
      if (e.is_directory()) runs.push_back(e.path().filename().string());
    std::sort(runs.begin(), runs.end());
    return runs;
  }
  paradox::Env& env_;
  std::string logDir_, table_, folder_;
  fs::path base_;
};

struct DriverState {
  explicit DriverState(paradox::Env& env) : env(env) {}
  paradox::Env& env;
  std::string backupFolder;
  bool tableRestored = false, indexRestored = false;
  std::unique_ptr<TZelIniFile> rules;
  std::unique_ptr<TRbldClass1> rbld;
  tutil::TUCallbackFn progressCb = nullptr;
  tutil::TUCallbackFn statusCb = nullptr;
  void (*headerCb)(const std::string&, const std::string&, std::string&) = nullptr;
  std::unique_ptr<Archive> archive;
};

std::vector<uint8_t> ReadStart(const std::string& path, size_t n) {
  std::ifstream in(rtl::ResolvePath(path), std::ios::binary);
  std::vector<uint8_t> b(n);
  in.read(reinterpret_cast<char*>(b.data()), std::streamsize(n));
  b.resize(size_t(in.gcount()));
  return b;
}

// Durable before the repair says it is done: a power cut must not bring the
// damaged bytes back behind a report of success.
void WriteStart(paradox::Env& env, const std::string& path, const std::vector<uint8_t>& bytes) {
  try {
    auto f = env.open(rtl::ResolvePath(path), false, false);
    f->write(0, bytes.data(), bytes.size());
    f->sync();
  } catch (const std::exception&) {
    throw std::runtime_error("Não foi possível gravar " + path);
  }
}

bool Refuse(const std::string& text) {
  vcl::MessageDlg(text, vcl::DlgType::Error, vcl::DlgButtons::OK);
  return false;
}

// The table opened alone through its lock file, which needs no readable header.
struct ExclusiveHold {
  std::shared_ptr<paradox::TableLockFile> locks;
  paradox::LockOwner owner = paradox::NewLockOwner();
  ExclusiveHold(paradox::Env& env, const std::string& dbPath) : locks(paradox::TableLockFile::Open(env, dbPath)) {
    locks->openExclusive(owner);
  }
  ~ExclusiveHold() { locks->releaseAll(owner); }
  ExclusiveHold(const ExclusiveHold&) = delete;
  ExclusiveHold& operator=(const ExclusiveHold&) = delete;
};

// Replaces the headers of the table's files with the given extensions by those of the copy at
// base, under the caller's exclusive hold; all or none. The refusal, or "" when replaced.
std::string ReplaceHeaders(DriverState& st, const std::string& base, const std::string& tablePath,
                           const std::vector<std::string>& extensions) {
  const std::string invalid = "Você deve entrar com uma base de dados válida";
  struct Planned {
    std::string target;
    std::vector<uint8_t> fresh, damaged;
  };
  std::vector<Planned> plan;
  for (const std::string& ext : extensions) {
    std::string source = rtl::ResolvePath(rtl::ChangeFileExt(base, ext));
    std::string target = rtl::ResolvePath(rtl::ChangeFileExt(tablePath, ext));
    std::error_code ec;
    if (!fs::exists(source) || fs::equivalent(source, target, ec)) return invalid;
    std::vector<uint8_t> b = ReadStart(source, kBackupHeaderSize);
    if (b.size() < kBackupHeaderSize || b[hdr::FileVersion] < kOldestBackupVersion)
      return rtl::Format("Versão do Paradox não suportada (%s)", {source});
    if (Le16(&b[hdr::HeaderSize]) != kBackupHeaderSize)
      return rtl::Format("Tamanho de cabeçalho inválido (%s)", {source});
    if (!paradox::IsDataLayout(b[hdr::FileTypeOff]))
      return rtl::Format("Arquivo %s não é uma tabela Paradox", {source});
    // The copy must describe the same table: header size, record size, block
    // size and, when the damaged header still has a field count, the fields.
    std::vector<uint8_t> t = ReadStart(target, kBackupHeaderSize);
    if (t.size() < kBackupHeaderSize || Le16(&t[hdr::HeaderSize]) != kBackupHeaderSize)
      return rtl::Format("Tamanho de cabeçalho inválido (%s)", {target});
    bool same = Le16(&b[hdr::RecordSize]) == Le16(&t[hdr::RecordSize]) && b[hdr::MaxTableSize] == t[hdr::MaxTableSize];
    int n = int16_t(Le16(&t[hdr::NumFields]));
    if (same && n >= 1 && n <= 255) {
      const long fieldInfoAt = hdr::kExtensionAt + hdr::kExtensionSize;
      same = Le16(&b[hdr::NumFields]) == Le16(&t[hdr::NumFields]) &&
             std::equal(b.begin() + fieldInfoAt, b.begin() + fieldInfoAt + 2 * n, t.begin() + fieldInfoAt);
    }
    if (!same) return rtl::Format("A tabela de backup %s não tem a estrutura da tabela", {source});
    plan.push_back({target, std::move(b), std::move(t)});
  }
  // The damaged bytes are kept, durable before any header changes, and the files change all or none.
  for (const Planned& p : plan) {
    try {
      const std::string folder = st.archive->folder();
      auto keep = st.env.open(folder + rtl::ExtractFileName(p.target) + ".hdr", true, false);
      keep->truncate(0);
      keep->write(0, p.damaged.data(), p.damaged.size());
      keep->sync();
      st.archive->syncEntries();
    } catch (const std::exception&) {
      return "Não foi possível guardar o cabeçalho danificado de " + p.target;
    }
  }
  for (size_t i = 0; i < plan.size(); ++i) {
    try {
      WriteStart(st.env, plan[i].target, plan[i].fresh);
    } catch (const std::exception& e) {
      for (size_t j = 0; j <= i; ++j) {
        try {
          WriteStart(st.env, plan[j].target, plan[j].damaged);
        } catch (...) {
        }
      }
      return e.what();
    }
  }
  return "";
}

// Replaces the headers of the table's files with the given extensions by those of a backup copy
// in a folder the operator names; all or none. False when declined or refused.
bool RestoreHeaderFromBackup(DriverState& st, const std::string& tablePath, const std::string& errorText,
                             const std::vector<std::string>& extensions) {
  std::string folder = st.backupFolder;
  if (folder.empty()) {
    if (!st.headerCb) return false;
    st.headerCb(tablePath, errorText, folder);
  }
  if (folder.empty()) return false;
  if (!rtl::DirectoryExists(folder)) return Refuse("Você deve entrar com uma base de dados válida");
  const std::string base = AddBackslash(folder) + rtl::ExtractFileName(tablePath);
  std::string refusal;
  {
    // Held from the check of the damaged header to its replacement: no other station writes between.
    std::optional<ExclusiveHold> hold;
    try {
      hold.emplace(st.env, rtl::ResolvePath(tablePath));
    } catch (const paradox::EParadox&) {
      refusal = "Tabela em uso por outra estação: " + tablePath;
    }
    if (hold) refusal = ReplaceHeaders(st, base, tablePath, extensions);
  }  // let go before a message waits for the operator
  if (!refusal.empty()) return Refuse(refusal);
  st.backupFolder = folder;
  return true;
}

void FillFromPath(TCallbackRecord& r, const std::string& path) {
  std::string name = rtl::ExtractFileName(path), ext = rtl::ExtractFileExt(name);
  r.Drive = "";
  r.Directory = rtl::ExtractFilePath(path);
  r.TableName = name.substr(0, name.size() - ext.size());
  r.Extension = ext;
  struct stat sb {};
  if (::stat(rtl::ResolvePath(path).c_str(), &sb) == 0) {
    std::tm tm{};
    localtime_r(&sb.st_mtime, &tm);
    rtl::TDateTime d = rtl::EncodeDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
    r.Date = d;
    r.Time = rtl::EncodeTime(tm.tm_hour, tm.tm_min, std::min(tm.tm_sec, 59), 0);
  }
}

// Index files renamed aside before a rebuild; put back unless the rebuild succeeded.
class AsideFiles {
 public:
  void add(const std::string& path) {
    std::string p = rtl::ResolvePath(path);
    std::string aside = p + ".tabmend";
    if (fs::exists(p)) {
      fs::rename(p, aside);
      moved_.push_back({p, aside});
    } else {
      created_.push_back(p);
    }
    std::ofstream(p, std::ios::binary | std::ios::trunc);  // anew with length 0
  }
  void commit() {
    for (auto& m : moved_) fs::remove(m.second);
    moved_.clear();
    created_.clear();
  }
  ~AsideFiles() {
    std::error_code ec;
    for (auto& m : moved_) {
      fs::remove(m.first, ec);
      fs::rename(m.second, m.first, ec);
    }
    for (auto& c : created_) {
      if (fs::exists(c, ec) && fs::file_size(c, ec) == 0) fs::remove(c, ec);
    }
  }

 private:
  std::vector<std::pair<std::string, std::string>> moved_;
  std::vector<std::string> created_;
};

// What a work table holds: its rows, counted in its blocks (the backup is a byte copy of a damaged
// table, which may not open and whose header's count may be the damaged word, yet holds every
// row), or its bytes when its blocks show no row its header counts (a table cut short, whose
// blocks no longer read where the header puts them).
std::string KeptContent(paradox::Env& env, const std::string& path) {
  try {
    const paradox::TableHeader h = paradox::ReadTableHeader(env, path);
    const uint32_t rows = paradox::GeometryOfFile(h, *env.open(path, false, true)).usedRecords;
    if (rows > 0 || h.numRecords() == 0) return rtl::Format("%d registros", {rows});
  } catch (const paradox::EParadox&) {
  }
  std::error_code ec;
  const auto bytes = fs::file_size(rtl::ResolvePath(path), ec);
  return rtl::Format("%d bytes", {ec ? 0ull : static_cast<unsigned long long>(bytes)});
}

// Logs what the tables the rebuild kept in the run's archive hold.
void LogKeptTables(DriverState& st, const std::string& keep) {
  for (const char* name : {"BACKUP.DB", "KEYVIOL.DB", "PROBLEM.DB"}) {
    const std::string kept = keep + name;
    if (!rtl::FileExists(kept)) continue;
    WriteLog(rtl::Format("%s: %s guardados em %s", {std::string(name), KeptContent(st.env, kept), keep}));
  }
}

// ---------------------------------------------------------------- one pass

// What one pass knows; a restart begins with a fresh one.
class Pass {
 public:
  Pass(DriverState& st, const std::string& tablePath) : st(st), tablePath(tablePath) {
    FillFromPath(tableRec, tablePath);
  }

  // The header as the table file holds it now, or none when it is invalid.
  void readHeader() {
    try {
      header.emplace(tablePath);
      tableRec.RecordCount = rowRec.RecordCount = header->RecordCount();
    } catch (const EInvalidHeader&) {
      header.reset();
    }
  }
  int32_t headerRecordCount() const { return header ? header->RecordCount() : 0; }

  // A status report on the given record; the log does not depend on the window.
  void reportStatus(ReportPhase phase, ReportState state, TCallbackRecord& rec, const std::string& msg, int code) {
    rec.Percent = 100;
    rec.Phase = phase;
    rec.State = state;
    rec.Code = uint16_t(code);
    rec.Message = msg;
    WriteLog(msg);
    if (st.statusCb && st.statusCb(tutil::kCbGenProgress, kProgressDriver, &rec) == tutil::kCbAbort) throw EAbort();
  }
  void report(ReportPhase phase, ReportState state, int code = kNoCode, const std::string& msg = "") {
    reportStatus(phase, state, tableRec, msg, code);
  }
  void reportProgress(int percent, const std::string& msg) {
    WriteLog(msg);
    if (!st.progressCb) return;
    uint8_t desc[kProgressDescSize] = {};
    desc[0] = uint8_t(percent);
    desc[1] = uint8_t(uint16_t(percent) >> 8);
    std::memcpy(desc + kProgressMessageAt, msg.data(), std::min<size_t>(msg.size(), kProgressMessageSize - 1));
    if (st.progressCb(tutil::kCbGenProgress, kProgressDriver, desc) == tutil::kCbAbort) throw EAbort();
  }

  DriverState& st;
  const std::string& tablePath;
  std::optional<T_PxHeader> header;
  TCallbackRecord tableRec, rowRec;
  int status = 0;                            // findings of the utility's verification; 0 when it found nothing
  std::vector<int> codes;                    // finding codes reported, each once
  std::vector<std::string> indexExtensions;  // indexes whose header a backup copy may replace
  std::string indexErrorText;                // the message of the last such finding
  std::vector<std::string> toEmpty;          // index files emptied before a rebuild
  std::string damagedName;                   // an index file whose name is no index's
  bool formattedMemo = false;                // a formatted memo a rebuild cannot keep
  std::string lastError;
};

// Runs body with the progress callback registered for client; unregistered however it ends.
template <class Body>
int WithProgress(DriverState& st, ProgressClient client, Body&& body) {
  if (st.progressCb) st.rbld->Util().RegisterCallback(st.progressCb, client);
  int result;
  try {
    result = body();
  } catch (...) {
    if (st.progressCb) st.rbld->Util().UnregisterCallback(client);
    throw;
  }
  if (st.progressCb) st.rbld->Util().UnregisterCallback(client);
  return result;
}

// Tables older than this are not checked at all (an unknown version is not older).
constexpr uint16_t kOldestCheckedVersionCode = 40;

void RefuseOldVersion(Pass& p) {
  if (!p.header || p.header->VersionCode() >= kOldestCheckedVersionCode) return;
  p.report(kPhaseVerification, kStateEnd, kUnsupportedVersion,
           "Tabela não pode ser verificada: " + rtl::Format("Versão do Paradox não suportada (%s)", {p.tablePath}));
  throw EAbort();
}

enum class StampCheck { Current, Corrected, NotCorrected };

// The .VAL file's first byte must be the header's change stamp.
StampCheck CheckValStamp(Pass& p) {
  if (!p.header) return StampCheck::Current;
  const std::string val = rtl::ResolvePath(rtl::ChangeFileExt(p.tablePath, ".VAL"));
  std::vector<uint8_t> first = fs::exists(val) ? ReadStart(val, 1) : std::vector<uint8_t>{};
  if (first.empty() || first[0] == p.header->ChangeStamp()) return StampCheck::Current;
  p.report(kPhaseVerification, kStateMessage, kStaleValStamp, "Arquivo .VAL dasatualizado");
  p.report(kPhaseRepair, kStateBegin);
  try {
    auto hold = paradox::Table::Open(p.tablePath, paradox::OpenMode::Exclusive);
    // the stamp as it was, durable before it changes
    const std::string folder = p.st.archive->folder();
    tutil::CopyFile(p.st.env, val, folder + rtl::ExtractFileName(val));
    p.st.archive->syncEntries();
    WriteStart(p.st.env, val, {p.header->ChangeStamp()});
    p.report(kPhaseRepair, kStateEnd, kNoCode, "Arquivo .VAL corrigido");
    return StampCheck::Corrected;
  } catch (const paradox::EParadox& e) {
    p.report(kPhaseRepair, kStateEnd, EngineCode(e), "Arquivo .VAL não corrigido: " + std::string(e.what()));
  } catch (const EAbort&) {
    throw;
  } catch (const std::exception& e) {
    p.report(kPhaseRepair, kStateEnd, tutil::kErrIO, "Arquivo .VAL não corrigido: " + std::string(e.what()));
  }
  return StampCheck::NotCorrected;
}

bool IsIndexExtension(const std::string& ext) {
  return ext.size() >= 2 && std::toupper(static_cast<unsigned char>(ext[1])) == 'X';
}

// Takes in the rows of the utility's findings table: what to repair, what to empty, what blocks a rebuild.
void TakeFindings(Pass& p) {
  if (!p.header) {
    p.rowRec = p.tableRec;
    p.codes.push_back(tutil::finding::TableHeader);
    p.reportStatus(kPhaseVerification, kStateMessage, p.rowRec, GetTUtilString(tutil::str::kUnreadableHeader),
                   tutil::finding::TableHeader);
    return;
  }
  for (const VerifyRow& row : p.st.rbld->ReadVerifyTable()) {
    p.rowRec.Drive = row.Drive;
    p.rowRec.Directory = row.Directory;
    p.rowRec.TableName = row.TableName;
    p.rowRec.Extension = row.Extension;
    p.rowRec.Date = row.Date;
    p.rowRec.Time = row.Time;
    const int code = row.Code;
    if (code == tutil::finding::FormattedMemo) {
      p.formattedMemo = true;
      continue;
    }
    const std::string& ext = row.Extension;
    if (IsIndexExtension(ext)) {
      std::string suffix = ext.substr(2);
      if (suffix.size() < 2 || suffix[1] < '0' || suffix[1] > 'F') {
        p.damagedName = row.TableName + row.Extension;
        continue;
      }
    }
    if (std::find(p.codes.begin(), p.codes.end(), code) == p.codes.end()) p.codes.push_back(code);
    if (code == tutil::finding::PrimaryIndex) p.toEmpty.push_back(rtl::ChangeFileExt(p.tablePath, ".PX"));
    if (code == tutil::finding::SecondaryIndex && ext.size() >= 2) {
      std::string y = ext;
      y[1] = ext[1] == 'x' ? 'y' : 'Y';
      p.toEmpty.push_back(rtl::ChangeFileExt(p.tablePath, y));
    }
    if (IsIndexExtension(ext) && tutil::IsIndexHeaderFinding(code)) {
      p.indexExtensions.push_back(ext);
      p.indexErrorText = row.Message;
    }
    p.reportStatus(kPhaseVerification, kStateMessage, p.rowRec, row.Message, code);
  }
}

enum class Verification { Failed, Sound, Damaged };

Verification VerifyTable(Pass& p) {
  p.report(kPhaseVerification, kStateBegin);
  int result = 0;
  try {
    result = WithProgress(p.st, kProgressVerify, [&] {
      if (!p.header) {
        p.status = 1;
        return 0;
      }
      return p.st.rbld->Verify(p.tablePath, p.status);
    });
  } catch (const EAbort&) {
    throw;
  } catch (const std::exception& e) {
    result = kException;
    p.lastError = e.what();
    WriteLog(p.lastError);
  }
  if (result != 0) {
    if (p.lastError.empty()) p.lastError = GetBDEErrorText(result);
    p.report(kPhaseVerification, kStateEnd, result, "Tabela não pode ser verificada: " + p.lastError);
    return Verification::Failed;
  }
  p.report(kPhaseVerification, kStateEnd);
  if (p.status == 0) return Verification::Sound;
  TakeFindings(p);
  return p.codes.empty() ? Verification::Sound : Verification::Damaged;
}

// The field numbers (and with auxiliary passwords their area and the sort-order name) of the
// header read before the rebuild, written back onto a rebuilt header of the same layout only. The
// rebuilt table stands whatever happens here: a failure is logged, and a header it left unreadable
// is found when the header is read again.
void RestoreFieldNumbers(Pass& p) {
  try {
    T_PxHeader now(p.tablePath);
    const T_PxHeader& before = *p.header;
    std::vector<uint8_t> raw = ReadStart(p.tablePath, hdr::HeaderSize + 2);
    const bool sameLayout =
        now.VersionCode() == before.VersionCode() && now.VersionCode() != paradox::kUnknownVersion &&
        now.fieldNames == before.fieldNames && raw.size() == size_t(hdr::HeaderSize + 2) &&
        now.EndOffset() <= Le16(&raw[hdr::HeaderSize]) && now.auxArea.size() == before.auxArea.size() &&
        now.fieldNumbers.size() == before.fieldNumbers.size();
    if (!sameLayout) {
      WriteLog("Cabeçalho reconstruído difere do original: números de campo não regravados");
      return;
    }
    auto hold = paradox::Table::Open(p.tablePath, paradox::OpenMode::Exclusive);
    if (before.HasAuxPasswords())
      before.Write(p.tablePath, {HeaderPart::AuxArea, HeaderPart::FieldNumbers, HeaderPart::SortOrder});
    else
      before.Write(p.tablePath, {HeaderPart::FieldNumbers});
  } catch (const EInvalidHeader&) {
  } catch (const std::exception& e) {
    WriteLog("Tabela reconstruída, mas os números de campo não foram regravados: " + std::string(e.what()));
  }
}

// The utility's rebuild, with the damaged index files emptied first.
int Rebuild(Pass& p) {
  if (p.formattedMemo) throw std::runtime_error("Não foi possível reconstruir campo do tipo memo formatado");
  if (!p.damagedName.empty())
    throw std::runtime_error(rtl::Format(
        "Não foi possível reconstruir arquivo %s danificado - remova-os %0:s e execute a aplicação novamente.",
        {p.damagedName}));
  if (std::find(p.codes.begin(), p.codes.end(), tutil::finding::KeyLost) != p.codes.end()) {
    // the key count comes back from the primary index, or the table stays as it is
    std::string why;
    paradox::Env& env = p.st.env;
    const std::string px = rtl::ResolvePath(rtl::ChangeFileExt(p.tablePath, ".PX"));
    if (paradox::KeyFieldsOfPrimaryIndex(env, px, paradox::ReadTableHeader(env, p.tablePath), why) == 0)
      throw std::runtime_error("Chave primária perdida: " + why);
  }
  return WithProgress(p.st, kProgressRebuild, [&] {
    const std::string keep = p.st.archive->folder();  // before anything changes
    AsideFiles aside;
    if (!p.toEmpty.empty()) {
      // set aside only while nobody else has the table open
      auto hold = paradox::Table::Open(p.tablePath, paradox::OpenMode::Exclusive);
      for (const std::string& f : p.toEmpty) aside.add(f);
    }
    int result = p.st.rbld->Rebuild(p.tablePath, keep);
    if (result == tutil::kErrRebuiltWriteFailed) {
      // the rebuilt table stands: its old index files must not come back over it
      WriteLog(GetBDEErrorText(result));
      result = 0;
    }
    if (result == 0) aside.commit();
    LogKeptTables(p.st, keep);
    if (result == 0 && p.header) RestoreFieldNumbers(p);
    return result;
  });
}

// Findings a pack alone mends (free blocks and the like): the table itself is sound.
bool PackIsTheWholeRepair(const Pass& p) {
  return !p.codes.empty() && std::all_of(p.codes.begin(), p.codes.end(), tutil::IsPackOnly);
}

// A pack when that is the whole repair, else a rebuild; any failure is the result.
int RebuildOrPack(Pass& p) {
  try {
    if (PackIsTheWholeRepair(p)) return PackTable(p.tablePath, p.headerRecordCount(), p.st.progressCb, kProgressPack);
    return Rebuild(p);
  } catch (const EAbort&) {
    throw;
  } catch (const std::exception& e) {
    p.lastError = e.what();
    return kException;
  }
}

enum class Repair { Repaired, NotPacked, Failed, RestartPass };

Repair RepairTable(Pass& p) {
  DriverState& st = p.st;
  p.report(kPhaseRepair, kStateBegin);
  p.lastError.clear();
  bool repairable = std::none_of(p.codes.begin(), p.codes.end(), tutil::IsIrreparable);
  if (!p.indexExtensions.empty()) {
    if (!st.indexRestored && RestoreHeaderFromBackup(st, p.tablePath, p.indexErrorText, p.indexExtensions)) {
      p.report(kPhaseRepair, kStateEnd, kNoCode, "Cabeçalho da tabela substituído com sucesso");
      st.indexRestored = true;
      return Repair::RestartPass;
    }
    repairable = false;
  }
  if (!repairable) {
    p.report(kPhaseVerification, kStateMessage, kIrreparable, "Erros irreparáveis encontrados. Recupere do backup");
    throw EAbort();
  }
  // What the header counted before a rebuild, to say what the rebuilt table kept of it.
  const bool rebuilds = p.header && !PackIsTheWholeRepair(p);
  const int32_t counted = p.headerRecordCount();
  int result = RebuildOrPack(p);
  p.readHeader();
  if (!p.header) result = tutil::kErrInvalidHeader;
  if (result == 0) {
    if (rebuilds)
      p.report(kPhaseRepair, kStateMessage, kNoCode,
               rtl::Format("%s: %d registros no cabeçalho, %d mantidos",
                           {rtl::ExtractFileName(p.tablePath), counted, p.header->RecordCount()}));
    if (!p.codes.empty()) p.report(kPhaseRepair, kStateEnd, kNoCode, "Erros corrigidos");
    return Repair::Repaired;
  }
  if (p.lastError.empty()) p.lastError = GetBDEErrorText(result);
  p.report(kPhaseRepair, kStateEnd, result, "Tabela não pode ser reparada: " + p.lastError);
  const bool headerAtFault = result == tutil::kErrInvalidHeader || result == tutil::kErrNoStructure;
  if (headerAtFault && !st.tableRestored && RestoreHeaderFromBackup(st, p.tablePath, p.lastError, {".DB"})) {
    p.report(kPhaseRepair, kStateEnd, kNoCode, "Cabeçalho da tabela substituído com sucesso");
    st.tableRestored = true;
    return Repair::RestartPass;
  }
  // A pack that fails (another station has the table open) leaves a sound table as it was.
  if (PackIsTheWholeRepair(p) && !headerAtFault) {
    if (result == tutil::kErrCancelled && StopRequested()) throw EAbort();
    return Repair::NotPacked;
  }
  return Repair::Failed;
}

// The largest value of the auto-increment field: through an index that leads with it, else by a walk.
int64_t LargestAutoIncValue(Pass& p, paradox::Table& t, int field) {
  const uint32_t n = t.recordCount();
  for (int o = 0; o < t.orderCount(); ++o)
    if (!t.order(o).fields.empty() && t.order(o).fields[0] == field)
      return t.readRow(o, t.order(o).descending ? 0 : n - 1).getInt(field);
  int64_t max = t.readRow(0, 0).getInt(field);
  std::vector<paradox::Record> rows;
  for (uint32_t i = 0; i < n; i += 256) {
    t.readRows(0, i, 256, rows);
    for (size_t j = 0; j < rows.size(); ++j) {
      p.reportProgress(int(std::lround((i + j) * 100.0 / n)), "");
      max = std::max(max, rows[j].getInt(field));
    }
  }
  p.reportProgress(0, "");
  return max;
}

enum class AutoIncCheck { Checked, Corrected, TableUnusable };

// The auto-increment field's largest value, when the header's counter is below it.
std::optional<uint32_t> AutoIncBelowMaximum(Pass& p, paradox::Table& t) {
  const int field = t.recordCount() >= 1 ? t.autoIncField() : -1;
  if (field < 0) return std::nullopt;
  const int64_t max = LargestAutoIncValue(p, t, field);
  if (t.autoIncCounter() >= max) return std::nullopt;
  return uint32_t(max);
}

// The header's auto-increment counter must not be below the field's largest value. It is read
// under a shared open, since a station that has the table open is no fault of the table; the
// table is taken exclusively only to correct the counter.
AutoIncCheck CheckAutoIncrement(Pass& p) {
  p.report(kPhaseVerification, kStateBegin);
  AutoIncCheck outcome = AutoIncCheck::Checked;
  try {
    auto t = paradox::Table::Open(p.tablePath, paradox::OpenMode::ReadOnly);
    std::optional<uint32_t> max = AutoIncBelowMaximum(p, *t);
    t.reset();
    if (max) {
      p.report(kPhaseVerification, kStateMessage, kAutoIncCounterLow, "Gerador de auto-incremento corrompido");
      p.report(kPhaseRepair, kStateBegin);
      try {
        t = paradox::Table::Open(p.tablePath, paradox::OpenMode::Exclusive);
      } catch (const paradox::ETableLocked& e) {
        p.report(kPhaseRepair, kStateEnd, EngineCode(e),
                 "Gerador de auto-incremento não corrigido: " + std::string(e.what()));
        p.report(kPhaseVerification, kStateEnd);
        return AutoIncCheck::TableUnusable;
      }
      if ((max = AutoIncBelowMaximum(p, *t))) {
        t->setAutoIncCounter(*max);  // under the exclusive hold, through the journal
        t->flush();
      }
      t.reset();
      p.report(kPhaseRepair, kStateEnd, kNoCode, "Gerador de auto-incremento corrigido");
      outcome = AutoIncCheck::Corrected;
    }
    p.report(kPhaseVerification, kStateEnd);
  } catch (const paradox::EParadox& e) {
    p.report(kPhaseVerification, kStateEnd, EngineCode(e), "Não foi possível abrir tabela: " + std::string(e.what()));
    return AutoIncCheck::TableUnusable;
  } catch (const EAbort&) {
    throw;
  } catch (const std::exception& e) {
    p.report(kPhaseVerification, kStateEnd, kException, "Não se consegue abrir tabela: " + std::string(e.what()));
    return AutoIncCheck::TableUnusable;
  }
  return outcome;
}

// The section of OCHECK.INI that holds the table's rules: its path without extension, with
// backslashes, or its bare name.
std::string RuleSection(const TZelIniFile& rules, const std::string& section) {
  if (!rules.ReadString(section, "MASTER1", "").empty()) return section;
  std::string alt = section;
  std::replace(alt.begin(), alt.end(), '/', '\\');
  return rules.ReadString(alt, "MASTER1", "").empty() ? rtl::ExtractFileName(section) : alt;
}

enum class OrphanCheck { NoRules, Checked, Failed };

OrphanCheck CheckOrphans(Pass& p) {
  DriverState& st = p.st;
  if (!st.rules) return OrphanCheck::NoRules;
  std::string section = rtl::ChangeFileExt(p.tablePath, "");
  if (section.size() && section.back() == '.') section.pop_back();
  const std::string ruleSection = RuleSection(*st.rules, section);
  if (st.rules->ReadString(ruleSection, "MASTER1", "").empty()) return OrphanCheck::NoRules;
  try {
    p.report(kPhaseOrphans, kStateBegin);
    const std::string name = rtl::ExtractFileName(section);
    OrphanResult r = DetectOrphans(
        rtl::ExtractFilePath(p.tablePath), ruleSection, *st.rules, gM.pending,
        [](const std::string& q) {
          return vcl::MessageDlg(q, vcl::DlgType::Confirmation, vcl::DlgButtons::YesNo) == vcl::ModalResult::Yes;
        },
        [&](int percent) { p.reportProgress(percent, ""); }, [&] { return st.archive->folder() + name + "_ORF.DB"; });
    if (r.found >= 1) {
      p.report(kPhaseOrphans, kStateMessage, kOrphansFound,
               rtl::Format("Tabela contém registros órfãos (total %d)", {r.found}));
      std::string second =
          r.removed == 0 ? std::string("Não se consegue remover registros órfãos")
          : r.removed == r.found
              ? std::string("Registros órfãos removidos com sucesso")
              : rtl::Format("%d registros órfãos removidos. Alguns órfãos não foram removidos.", {r.removed});
      p.report(kPhaseOrphans, kStateMessage, kOrphansFound, second);
      if (!r.copiedTo.empty()) WriteLog("Registros órfãos copiados para " + r.copiedTo);
    }
    p.report(kPhaseOrphans, kStateEnd);
    return OrphanCheck::Checked;
  } catch (const paradox::EParadox& e) {
    p.report(kPhaseOrphans, kStateEnd, EngineCode(e), "Não se consegue detectar órfãos: " + std::string(e.what()));
    return OrphanCheck::Failed;
  }
}

// After findings, a last pack; a table whose only findings were pack-only is thus packed twice.
// The pack only tidies a table found sound or repaired, and a failed one leaves it as it was: the
// failure is told, and the table stands.
void PackAfterFindings(Pass& p) {
  p.report(kPhasePack, kStateBegin);
  const int rc = PackTable(p.tablePath, p.headerRecordCount(), p.st.progressCb, kProgressPack);
  if (rc == 0) {
    p.report(kPhasePack, kStateEnd);
    return;
  }
  p.report(kPhasePack, kStateEnd, rc, "Não foi possível compactar tabela: " + GetBDEErrorText(rc));
  if (rc == tutil::kErrCancelled && StopRequested()) throw EAbort();
}

// What survives a restart of the pass: the rules, the utility, the archive and the restored flags.
void PrepareRun(DriverState& st, const std::string& tablePath) {
  if (tablePath.empty()) throw std::runtime_error("Não há nenhuma tabela Paradox na base de dados selecionada");
  st.backupFolder.clear();
  gM.pending.ClearAll();
  gM.pending.generation = 1;
  const std::string ocheck = AddBackslash(rtl::ExtractFilePath(tablePath)) + "OCHECK.INI";
  if (rtl::FileExists(ocheck)) st.rules = std::make_unique<TZelIniFile>(rtl::ResolvePath(ocheck));
  st.rbld = std::make_unique<TRbldClass1>(gM.privateFolder, st.env);
  st.tableRestored = st.indexRestored = false;
  const std::string n = rtl::ExtractFileName(tablePath);
  st.archive = std::make_unique<Archive>(st.env, gM.logDir, n.substr(0, n.size() - rtl::ExtractFileExt(n).size()));
}

// A writer that died on the table (a repair killed midway among them) leaves its journal: the
// engine rolls it back or finishes it before anything here reads the files, which would otherwise
// be judged half-written.
bool SettleJournal(Pass& p) {
  try {
    auto locks = paradox::TableLockFile::Open(p.st.env, p.tablePath);
    paradox::ReadGuard settled(p.st.env, *locks, p.tablePath);
    return true;
  } catch (const paradox::EParadox& e) {
    p.report(kPhaseVerification, kStateBegin);
    p.report(kPhaseVerification, kStateEnd, EngineCode(e), "Tabela não pode ser verificada: " + std::string(e.what()));
    return false;
  }
}

// The driver: the phases of a pass, in order; a header restored from a backup copy starts the
// pass again. True when the table is sound at the end.
bool CheckAndRepair(DriverState& st, const std::string& tablePath) {
  PrepareRun(st, tablePath);
  for (;;) {
    Pass p(st, tablePath);
    if (!SettleJournal(p)) return false;
    p.readHeader();
    p.report(kPhaseVerification, kStateBegin);
    RefuseOldVersion(p);
    CheckValStamp(p);
    const Verification verified = VerifyTable(p);
    if (verified == Verification::Failed) return false;
    const Repair repaired = verified == Verification::Damaged ? RepairTable(p) : Repair::Repaired;
    if (repaired == Repair::RestartPass) continue;
    if (repaired == Repair::Failed) return false;
    if (CheckAutoIncrement(p) == AutoIncCheck::TableUnusable) return false;
    CheckOrphans(p);
    // the pack the repair could not do would fail the same way now
    if (p.status != 0 && repaired != Repair::NotPacked) PackAfterFindings(p);
    return true;
  }
}

}  // namespace

const std::string& PrivateFolder() { return gM.privateFolder; }
int ExitStatus() { return gM.exitStatus; }

bool StartLibrary(const std::string& hostIni, const std::string& privateFolder, paradox::Env& env) {
  gM.env = &env;
  try {
    if (!rtl::ForceDirectories(privateFolder))
      throw std::runtime_error("Não foi possível criar a pasta de trabalho " + privateFolder);
    gM.privateFolder = rtl::ResolvePath(privateFolder);
  } catch (const std::exception& e) {
    vcl::MessageDlg(e.what(), vcl::DlgType::Error, vcl::DlgButtons::OK);
    gM.exitStatus = -1;
    return false;
  }
  if (!CheckBDEVersion(tutil::UtilityVersion(), tutil::EngineVersion(), hostIni)) {
    gM.exitStatus = -1;
    return false;
  }
  return true;
}

}  // namespace tabmend

bool CheckTable(const std::string& tablePath, const std::string& logFolder, const std::string& prefix) {
  using namespace tabmend;
  gM.logDir = logFolder;
  gM.logName = prefix.substr(0, 2) + "IntDb.Log";
  gM.logFailureShown = false;
  const std::string tableFile = rtl::ChangeFileExt(tablePath, ".db");
  if (!rtl::FileExists(tableFile)) return true;
  if (gM.privateFolder.empty()) throw std::runtime_error("Biblioteca de verificação não inicializada");
  ShowProgressWindow();
  WriteLog(Entry("Início do processo de verificação da tabela: ", tablePath));
  bool sound = false;
  auto finish = [&] {
    FreeProgressWindow();
    WriteLog(Entry("Final do processo de verificação da tabela: ", tablePath));
  };
  try {
    DriverState st(*gM.env);
    st.progressCb = ProgressCallback;
    st.statusCb = StatusCallback;
    st.headerCb = HeaderCallback;
    try {
      sound = CheckAndRepair(st, rtl::ResolvePath(tableFile));
    } catch (...) {
      HideProgressWindow();
      throw;
    }
    HideProgressWindow();
  } catch (const EAbort&) {
    SetWindowStatus("Processo interrompido pelo usuário");
    WriteLog("Processo interrompido pelo usuário");
    finish();
    throw;
  } catch (...) {
    gM.exitStatus = -1;
    finish();
    throw;
  }
  finish();
  return sound;
}
