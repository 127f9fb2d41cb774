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
#include "platform/paradox/errors.h"
#include "platform/paradox/header.h"
#include "platform/paradox/lockfile.h"
#include "platform/paradox/table.h"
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

constexpr int kResultException = 39;
constexpr int kHeaderAfterRepair = 8961;

struct Module {
  std::string logDir, logName;
  int exitStatus = 0;
  std::string privateFolder;
  TPendingOrphans pending;
  bool logFailureShown = false;
} gM;

bool In(std::initializer_list<int> set, int code) { return std::find(set.begin(), set.end(), code) != set.end(); }
bool Irreparable(int c) { return In({1, 8, 14, 18, 63, 77, 78, 79, 80, 81, 82, 83, 84, 95}, c); }
bool PackOnly(int c) { return In({28, 30, 37, 55}, c); }
bool IndexHeaderCode(int c) { return c < 72 && In({2, 4, 5, 6, 9, 11, 12, 19, 21, 29, 45, 57, 58, 64, 68, 69}, c); }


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
  return title + tablePath + "\r\n" + "Data: " + rtl::FormatDateTime("dd/mm/yyyy", now) + "\r\n" + "Hora: " +
         rtl::FormatDateTime("hh:nn:ss", now) + "\r\n";
}

int EngineCode(const paradox::EParadox& e) {
  if (e.code() == paradox::ErrorCode::TableLocked) return tutil::kErrTableInUse;
  if (e.code() == paradox::ErrorCode::InvalidHeader) return tutil::kErrInvalidHeader;
  return tutil::kErrEngine;
}

// Per-run archive beside the log: what a repair removed or replaced stays there.
class Archive {
 public:
  Archive(std::string logDir, std::string table) : logDir_(std::move(logDir)), table_(std::move(table)) {}
  const std::string& folder() {
    if (!folder_.empty()) return folder_;
    fs::path base = fs::path(rtl::ResolveForCreate(AddBackslash(logDir_) + "IntDb")) / table_;
    fs::create_directories(base);
    std::vector<std::string> runs;
    for (const auto& e : fs::directory_iterator(base))
      if (e.is_directory()) runs.push_back(e.path().filename().string());
    std::sort(runs.begin(), runs.end());
    // a name after every earlier run's, so the order of names is the order of runs
    const std::string stamp = rtl::FormatDateTime("yyyymmdd-hhnnss", rtl::Now());
    std::string name = stamp;
    for (int i = 2; !runs.empty() && name <= runs.back(); ++i) name = stamp + rtl::Format("-%.3d", {i});
    fs::create_directories(base / name);
    folder_ = (base / name).string() + "/";
    runs.push_back(name);
    // the ten most recent runs of a table are kept
    for (size_t i = 0; i + 10 < runs.size(); ++i) fs::remove_all(base / runs[i]);
    return folder_;
  }

 private:
  std::string logDir_, table_, folder_;
};

struct DriverState {
  std::string backupFolder;
  bool tableRestored = false, indexRestored = false;
  std::unique_ptr<TZelIniFile> rules;
  std::unique_ptr<TRbldClass1> rbld;
  std::vector<std::string> indexExtensions;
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

void WriteStart(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::fstream f(rtl::ResolvePath(path), std::ios::binary | std::ios::in | std::ios::out);
  if (!f) throw std::runtime_error("Não foi possível gravar " + path);
  f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  f.flush();
  if (!f) throw std::runtime_error("Não foi possível gravar " + path);
}

bool Refuse(const std::string& text) {
  vcl::MessageDlg(text, vcl::DlgType::Error, vcl::DlgButtons::OK);
  return false;
}

// The table opened alone through its lock file, which needs no readable header.
struct ExclusiveHold {
  std::shared_ptr<paradox::TableLockFile> locks;
  paradox::LockOwner owner = paradox::NewLockOwner();
  explicit ExclusiveHold(const std::string& dbPath)
      : locks(paradox::TableLockFile::Open(*paradox::Env::Default(), dbPath)) {
    locks->openExclusive(owner);
  }
  ~ExclusiveHold() { locks->releaseAll(owner); }
  ExclusiveHold(const ExclusiveHold&) = delete;
  ExclusiveHold& operator=(const ExclusiveHold&) = delete;
};

bool RestoreHeaderFromBackup(DriverState& st, const std::string& tablePath, const std::string& errorText, int mode) {
  std::string folder = st.backupFolder;
  if (folder.empty()) {
    if (!st.headerCb) return false;
    st.headerCb(tablePath, errorText, folder);
  }
  if (folder.empty()) return false;
  const std::string invalid = "Você deve entrar com uma base de dados válida";
  if (!rtl::DirectoryExists(folder)) return Refuse(invalid);
  const std::string base = AddBackslash(folder) + rtl::ExtractFileName(tablePath);
  // Held from the check of the damaged header to its replacement: no other station writes between.
  std::optional<ExclusiveHold> hold;
  try {
    hold.emplace(rtl::ResolvePath(tablePath));
  } catch (const paradox::EParadox&) {
    return Refuse("Tabela em uso por outra estação: " + tablePath);
  }
  std::vector<std::string> exts = mode == 0 ? std::vector<std::string>{".DB"} : st.indexExtensions;
  struct Planned {
    std::string target;
    std::vector<uint8_t> fresh, damaged;
  };
  std::vector<Planned> plan;
  for (const std::string& ext : exts) {
    std::string source = rtl::ResolvePath(rtl::ChangeFileExt(base, ext));
    std::string target = rtl::ResolvePath(rtl::ChangeFileExt(tablePath, ext));
    std::error_code ec;
    if (!fs::exists(source) || fs::equivalent(source, target, ec)) return Refuse(invalid);
    std::vector<uint8_t> b = ReadStart(source, kBackupHeaderSize);
    if (b.size() < kBackupHeaderSize || b[hdr::FileVersion] < kOldestBackupVersion)
      return Refuse(rtl::Format("Versão do Paradox não suportada (%s)", {source}));
    if (Le16(&b[hdr::HeaderSize]) != kBackupHeaderSize)
      return Refuse(rtl::Format("Tamanho de cabeçalho inválido (%s)", {source}));
    if (!paradox::IsDataLayout(b[hdr::FileTypeOff]))
      return Refuse(rtl::Format("Arquivo %s não é uma tabela Paradox", {source}));
    // The copy must describe the same table: header size, record size, block
    // size and, when the damaged header still has a field count, the fields.
    std::vector<uint8_t> t = ReadStart(target, kBackupHeaderSize);
    if (t.size() < kBackupHeaderSize || Le16(&t[hdr::HeaderSize]) != kBackupHeaderSize)
      return Refuse(rtl::Format("Tamanho de cabeçalho inválido (%s)", {target}));
    bool same = Le16(&b[hdr::RecordSize]) == Le16(&t[hdr::RecordSize]) && b[hdr::MaxTableSize] == t[hdr::MaxTableSize];
    int n = int16_t(Le16(&t[hdr::NumFields]));
    if (same && n >= 1 && n <= 255) {
      const long fieldInfoAt = hdr::kExtensionAt + hdr::kExtensionSize;
      same = Le16(&b[hdr::NumFields]) == Le16(&t[hdr::NumFields]) &&
             std::equal(b.begin() + fieldInfoAt, b.begin() + fieldInfoAt + 2 * n, t.begin() + fieldInfoAt);
    }
    if (!same) return Refuse(rtl::Format("A tabela de backup %s não tem a estrutura da tabela", {source}));
    plan.push_back({target, std::move(b), std::move(t)});
  }
  // The damaged bytes are kept, and the files change all or none.
  for (const Planned& p : plan) {
    std::ofstream keep(st.archive->folder() + rtl::ExtractFileName(p.target) + ".hdr", std::ios::binary);
    keep.write(reinterpret_cast<const char*>(p.damaged.data()), std::streamsize(p.damaged.size()));
    if (!keep.flush()) return Refuse("Não foi possível guardar o cabeçalho danificado de " + p.target);
  }
  for (size_t i = 0; i < plan.size(); ++i) {
    try {
      WriteStart(plan[i].target, plan[i].fresh);
    } catch (const std::exception& e) {
      for (size_t j = 0; j <= i; ++j) {
        try {
          WriteStart(plan[j].target, plan[j].damaged);
        } catch (...) {
        }
      }
      return Refuse(e.what());
    }
  }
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

// The rows a work table holds as its header counts them: the backup is a byte copy of a damaged
// table, which may not open, yet holds every row.
uint32_t RowCount(const std::string& path) {
  std::vector<uint8_t> b = ReadStart(path, hdr::NumRecords + 4);
  return b.size() < size_t(hdr::NumRecords + 4) ? 0 : paradox::codec::Le32(&b[hdr::NumRecords]);
}

// Moves the rebuild's work tables into the run's archive and logs their row counts.
void ArchiveWorkTables(DriverState& st) {
  for (const char* name : {"BACKUP", "KEYVIOL", "PROBLEM"}) {
    std::string work = st.rbld->WorkTable(std::string(name) + ".DB");
    if (!rtl::FileExists(work)) continue;
    uint32_t rows = RowCount(work);
    std::string dest = st.archive->folder();
    for (const std::string& f : tutil::TableFamily(work)) {
      std::string to = dest + rtl::ExtractFileName(f);
      std::error_code ec;
      fs::copy_file(f, to, fs::copy_options::overwrite_existing, ec);
      if (!ec) fs::remove(f, ec);
    }
    WriteLog(rtl::Format("%s: %d registros guardados em %s", {std::string(name) + ".DB", int(rows), dest}));
  }
}

// The driver. True when the table is sound at the end.
bool CheckAndRepair(DriverState& st, const std::string& tablePath) {
  if (tablePath.empty()) throw std::runtime_error("Não há nenhuma tabela Paradox na base de dados selecionada");
  st.indexExtensions.clear();
  st.backupFolder.clear();
  gM.pending.ClearAll();
  gM.pending.generation = 1;
  const std::string folder = rtl::ExtractFilePath(tablePath);
  const std::string ocheck = AddBackslash(folder) + "OCHECK.INI";
  if (rtl::FileExists(ocheck)) st.rules = std::make_unique<TZelIniFile>(rtl::ResolvePath(ocheck));
  st.rbld = std::make_unique<TRbldClass1>(gM.privateFolder);
  st.tableRestored = st.indexRestored = false;
  {
    std::string n = rtl::ExtractFileName(tablePath);
    st.archive = std::make_unique<Archive>(gM.logDir, n.substr(0, n.size() - rtl::ExtractFileExt(n).size()));
  }

  for (;;) {  // the pass
    st.indexExtensions.clear();
    std::vector<std::string> toEmpty;
    bool verified = true, tableSound = true, repairable = true, memo = false;
    int status = 0;
    std::vector<int> codes;
    std::string damagedName, lastError, indexErrorText;
    TCallbackRecord tableRec, rowRec;
    std::optional<T_PxHeader> header;

    auto reportStatus = [&](int phase, int state, TCallbackRecord& rec, const std::string& msg, int code) {
      rec.Percent = 100;
      rec.Phase = uint8_t(phase);
      rec.State = uint8_t(state);
      rec.Code = uint16_t(code);
      rec.Message = msg;
      WriteLog(msg);  // the log does not depend on the window
      if (st.statusCb && st.statusCb(tutil::kCbGenProgress, 2, &rec) == tutil::kCbAbort) throw EAbort();
    };
    auto report = [&](int phase, int state, int code = 0, const std::string& msg = "") {
      reportStatus(phase, state, tableRec, msg, code);
    };
    auto reportProgress = [&](int percent, const std::string& msg) {
      WriteLog(msg);
      if (!st.progressCb) return;
      uint8_t desc[kProgressDescSize] = {};
      desc[0] = uint8_t(percent);
      desc[1] = uint8_t(uint16_t(percent) >> 8);
      std::memcpy(desc + 2, msg.data(), std::min<size_t>(msg.size(), 127));
      if (st.progressCb(tutil::kCbGenProgress, 2, desc) == tutil::kCbAbort) throw EAbort();
    };

    FillFromPath(tableRec, tablePath);
    try {
      header.emplace(tablePath);
      tableRec.RecordCount = rowRec.RecordCount = header->RecordCount();
    } catch (const EInvalidHeader&) {
      header.reset();
    }
    report(0, 0);
    if (header && header->VersionCode() < 40) {
      report(0, 2, 204,
             "Tabela não pode ser verificada: " + rtl::Format("Versão do Paradox não suportada (%s)", {tablePath}));
      throw EAbort();
    }
    // .VAL stamp
    if (header) {
      std::string val = rtl::ResolvePath(rtl::ChangeFileExt(tablePath, ".VAL"));
      std::vector<uint8_t> first = fs::exists(val) ? ReadStart(val, 1) : std::vector<uint8_t>{};
      if (!first.empty() && first[0] != header->ChangeStamp()) {
        report(0, 1, 201, "Arquivo .VAL dasatualizado");
        report(1, 0);
        try {
          auto hold = paradox::Table::Open(tablePath, paradox::OpenMode::Exclusive);
          fs::copy_file(val, st.archive->folder() + rtl::ExtractFileName(val), fs::copy_options::overwrite_existing);
          WriteStart(val, {header->ChangeStamp()});
          report(1, 2, 0, "Arquivo .VAL corrigido");
        } catch (const paradox::EParadox& e) {
          report(1, 2, EngineCode(e), "Arquivo .VAL não corrigido: " + std::string(e.what()));
        } catch (const EAbort&) {
          throw;
        } catch (const std::exception& e) {
          report(1, 2, tutil::kErrIO, "Arquivo .VAL não corrigido: " + std::string(e.what()));
        }
      }
    }
    report(0, 0);
    // Verification
    int result = 0;
    if (st.progressCb) st.rbld->Util().RegisterCallback(st.progressCb, 0);
    try {
      if (header) {
        result = st.rbld->Verify(tablePath, status);
      } else {
        result = 0;
        status = 1;
      }
    } catch (const EAbort&) {
      st.rbld->Util().UnregisterCallback(0);
      throw;
    } catch (const std::exception& e) {
      result = kResultException;
      lastError = e.what();
      WriteLog(lastError);
    }
    if (st.progressCb) st.rbld->Util().UnregisterCallback(0);
    verified = result == 0;
    if (verified) {
      report(0, 2);
    } else {
      if (lastError.empty()) lastError = GetBDEErrorText(result);
      report(0, 2, result, "Tabela não pode ser verificada: " + lastError);
    }
    if (!verified) {
      tableSound = false;
    } else if (status != 0) {
      tableSound = false;
      if (header) {
        for (const VerifyRow& row : st.rbld->ReadVerifyTable()) {
          rowRec.Drive = row.Drive;
          rowRec.Directory = row.Directory;
          rowRec.TableName = row.TableName;
          rowRec.Extension = row.Extension;
          rowRec.Date = row.Date;
          rowRec.Time = row.Time;
          const int code = row.Code;
          if (code == 96) {
            memo = true;
            continue;
          }
          const std::string& ext = row.Extension;
          if (ext.size() >= 2 && (ext[1] == 'X' || ext[1] == 'x')) {
            std::string suffix = ext.substr(2);
            if (suffix.size() < 2 || suffix[1] < '0' || suffix[1] > 'F') {
              damagedName = row.TableName + row.Extension;
              continue;
            }
          }
          if (std::find(codes.begin(), codes.end(), code) == codes.end()) codes.push_back(code);
          if (code == 15) toEmpty.push_back(rtl::ChangeFileExt(tablePath, ".PX"));
          if (code == 16 && ext.size() >= 2) {
            std::string y = ext;
            y[1] = ext[1] == 'x' ? 'y' : 'Y';
            toEmpty.push_back(rtl::ChangeFileExt(tablePath, y));
          }
          if (ext.size() >= 2 && std::toupper(static_cast<unsigned char>(ext[1])) == 'X' && IndexHeaderCode(code)) {
            st.indexExtensions.push_back(ext);
            indexErrorText = row.Message;
          }
          reportStatus(0, 1, rowRec, row.Message, code);
        }
      } else {
        rowRec = tableRec;
        codes.push_back(21);
        reportStatus(0, 1, rowRec, GetTUtilString(21), 21);
      }
      if (codes.empty()) tableSound = true;
    }
    repairable = std::none_of(codes.begin(), codes.end(), Irreparable);

    // Repair
    if (verified && !tableSound) {
      report(1, 0);
      lastError.clear();
      if (!st.indexExtensions.empty()) {
        if (!st.indexRestored && RestoreHeaderFromBackup(st, tablePath, indexErrorText, 1)) {
          report(1, 2, 0, "Cabeçalho da tabela substituído com sucesso");
          st.indexRestored = true;
          continue;
        }
        repairable = false;
      }
      if (!repairable) {
        report(0, 1, 200, "Erros irreparáveis encontrados. Recupere do backup");
        throw EAbort();
      }
      try {
        if (!codes.empty() && std::all_of(codes.begin(), codes.end(), PackOnly)) {
          result = PackTable(tablePath, header ? header->RecordCount() : 0, st.progressCb, 3);
        } else {
          if (memo) throw std::runtime_error("Não foi possível reconstruir campo do tipo memo formatado");
          if (!damagedName.empty())
            throw std::runtime_error(rtl::Format(
                "Não foi possível reconstruir arquivo %s danificado - remova-os %0:s e execute a aplicação novamente.",
                {damagedName}));
          if (st.progressCb) st.rbld->Util().RegisterCallback(st.progressCb, 1);
          try {
            AsideFiles aside;
            if (!toEmpty.empty()) {
              // set aside only while nobody else has the table open
              auto hold = paradox::Table::Open(tablePath, paradox::OpenMode::Exclusive);
              for (const std::string& f : toEmpty) aside.add(f);
            }
            result = st.rbld->Rebuild(tablePath);
            ArchiveWorkTables(st);
            if (result == 0) aside.commit();
            if (result == 0 && header) {
              // Only onto a rebuilt header of the same layout.
              try {
                T_PxHeader now(tablePath);
                std::vector<uint8_t> raw = ReadStart(tablePath, hdr::HeaderSize + 2);
                const bool sameLayout = now.VersionCode() == header->VersionCode() && now.VersionCode() != 65535 &&
                                        now.fieldNames == header->fieldNames && raw.size() == size_t(hdr::HeaderSize + 2) &&
                                        now.EndOffset() <= Le16(&raw[hdr::HeaderSize]) &&
                                        now.auxArea.size() == header->auxArea.size() &&
                                        now.fieldNumbers.size() == header->fieldNumbers.size();
                if (sameLayout) {
                  auto hold = paradox::Table::Open(tablePath, paradox::OpenMode::Exclusive);
                  if (header->HasAuxPasswords())
                    header->Write(tablePath, {HeaderPart::AuxArea, HeaderPart::FieldNumbers, HeaderPart::SortOrder});
                  else
                    header->Write(tablePath, {HeaderPart::FieldNumbers});
                } else {
                  WriteLog("Cabeçalho reconstruído difere do original: números de campo não regravados");
                }
              } catch (const EInvalidHeader&) {
              }
            }
          } catch (...) {
            if (st.progressCb) st.rbld->Util().UnregisterCallback(1);
            throw;
          }
          if (st.progressCb) st.rbld->Util().UnregisterCallback(1);
        }
      } catch (const EAbort&) {
        throw;
      } catch (const std::exception& e) {
        result = kResultException;
        lastError = e.what();
      }
      try {
        header.emplace(tablePath);
        tableRec.RecordCount = rowRec.RecordCount = header->RecordCount();
      } catch (const EInvalidHeader&) {
        header.reset();
        result = kHeaderAfterRepair;
      }
      tableSound = result == 0;
      if (tableSound && !codes.empty()) report(1, 2, 0, "Erros corrigidos");
      if (!tableSound) {
        if (lastError.empty()) lastError = GetBDEErrorText(result);
        report(1, 2, result, "Tabela não pode ser reparada: " + lastError);
        if ((result == 8961 || result == 10038) && !st.tableRestored &&
            RestoreHeaderFromBackup(st, tablePath, lastError, 0)) {
          report(1, 2, 0, "Cabeçalho da tabela substituído com sucesso");
          st.tableRestored = true;
          continue;
        }
      }
    }

    // Auto-increment counter
    if (verified && tableSound) {
      report(0, 0);
      try {
        auto t = paradox::Table::Open(tablePath, paradox::OpenMode::Exclusive);
        const uint32_t n = t->recordCount();
        const int field = n >= 1 ? t->autoIncField() : -1;
        if (field >= 0) {
          int64_t max = 0;
          int order = -1;
          for (int o = 0; o < t->orderCount() && order < 0; ++o)
            if (!t->order(o).fields.empty() && t->order(o).fields[0] == field) order = o;
          if (order >= 0) {
            max = t->readRow(order, t->order(order).descending ? 0 : n - 1).getInt(field);
          } else {
            max = t->readRow(0, 0).getInt(field);
            std::vector<paradox::Record> rows;
            for (uint32_t i = 0; i < n; i += 256) {
              t->readRows(0, i, 256, rows);
              for (size_t j = 0; j < rows.size(); ++j) {
                reportProgress(int(std::lround((i + j) * 100.0 / n)), "");
                max = std::max(max, rows[j].getInt(field));
              }
            }
            reportProgress(0, "");
          }
          const uint32_t counter = t->header().u32(hdr::AutoInc);
          if (counter < max) {
            report(0, 1, 202, "Gerador de auto-incremento corrompido");
            report(1, 0);
            t->setAutoIncCounter(uint32_t(max));  // under the exclusive hold, through the journal
            t->flush();
            report(1, 2, 0, "Gerador de auto-incremento corrigido");
          }
        }
        t.reset();
        report(0, 2);
      } catch (const paradox::EParadox& e) {
        tableSound = false;
        report(0, 2, EngineCode(e), "Não foi possível abrir tabela: " + std::string(e.what()));
      } catch (const EAbort&) {
        throw;
      } catch (const std::exception& e) {
        tableSound = false;
        report(0, 2, kResultException, "Não se consegue abrir tabela: " + std::string(e.what()));
      }
    }

    // Orphans
    if (verified && tableSound && st.rules) {
      std::string section = rtl::ChangeFileExt(tablePath, "");
      if (section.size() && section.back() == '.') section.pop_back();
      std::string ruleSection = section;
      if (st.rules->ReadString(ruleSection, "MASTER1", "").empty()) {
        std::string alt = section;
        std::replace(alt.begin(), alt.end(), '/', '\\');
        ruleSection = st.rules->ReadString(alt, "MASTER1", "").empty() ? rtl::ExtractFileName(section) : alt;
      }
      if (!st.rules->ReadString(ruleSection, "MASTER1", "").empty()) {
        try {
          report(3, 0);
          std::string name = rtl::ExtractFileName(section);
          OrphanResult r = DetectOrphans(
              folder, ruleSection == section ? section : ruleSection, *st.rules, gM.pending,
              [](const std::string& q) {
                return vcl::MessageDlg(q, vcl::DlgType::Confirmation, vcl::DlgButtons::YesNo) == vcl::ModalResult::Yes;
              },
              [&](int p) { reportProgress(p, ""); }, st.archive->folder() + name + "_ORF.DB");
          if (r.found >= 1) {
            report(3, 1, 203, rtl::Format("Tabela contém registros órfãos (total %d)", {r.found}));
            std::string second = r.removed == 0         ? std::string("Não se consegue remover registros órfãos")
                                 : r.removed == r.found ? std::string("Registros órfãos removidos com sucesso")
                                                        : rtl::Format("%d registros órfãos removidos. Alguns órfãos não foram removidos.", {r.removed});
            report(3, 1, 203, second);
            if (!r.copiedTo.empty()) WriteLog("Registros órfãos copiados para " + r.copiedTo);
          }
          report(3, 2);
        } catch (const paradox::EParadox& e) {
          report(3, 2, EngineCode(e), "Não se consegue detectar órfãos: " + std::string(e.what()));
        }
      }
    }

    // Pack
    if (verified && tableSound && status != 0) {
      report(2, 0);
      int rc = PackTable(tablePath, header ? header->RecordCount() : 0, st.progressCb, 3);
      if (rc == 0) report(2, 2);
      else report(2, 2, rc, "Não foi possível compactar tabela: " + GetBDEErrorText(rc));
      if (rc == tutil::kErrCancelled && StopRequested()) throw EAbort();
    }
    return verified && tableSound;
  }
}

}  // namespace

const std::string& PrivateFolder() { return gM.privateFolder; }
int ExitStatus() { return gM.exitStatus; }

bool StartLibrary(const std::string& hostIni, const std::string& privateFolder) {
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
    DriverState st;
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
