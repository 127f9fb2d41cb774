#include "platform/bde/session.h"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>

#include "platform/bde/dataset.h"
#include "platform/bde/errors.h"
#include "platform/bde/table.h"
#include "platform/paradox/storage/env.h"
#include "platform/paradox/storage/errors.h"
#include "platform/paradox/storage/transaction.h"
#include "platform/rtl/files.h"
#include "platform/rtl/paths.h"

namespace bde {

// One lock file of the private folder, held open and write-locked while the session is active.
struct TSession::LockFile {
  int fd = -1;
  ~LockFile() {
    if (fd >= 0) ::close(fd);
  }
};

TSession::TSession() = default;

TSession::~TSession() { Close(); }

void TSession::SetPrivateDir(const std::string& folder) {
  if (active_) throw EDatabaseError("Cannot change the private directory of an active session");
  privateDir_ = folder;
}

void TSession::SetNetFileDir(const std::string& folder) {
  if (active_) throw EDatabaseError("Cannot change the network directory of an active session");
  netFileDir_ = folder;
}

void TSession::SetEnv(paradox::Env* env) {
  if (!dataSets_.empty()) throw EDatabaseError("Cannot change the file layer of a session with open datasets");
  if (env == env_) return;
  DropTransaction();
  env_ = env;
}

paradox::Env& TSession::Env() const { return env_ ? *env_ : *paradox::Env::Default(); }

void TSession::DropTransaction() {
  if (!tx_) return;
  try {
    if (tx_->active()) tx_->rollback();
  } catch (...) {
  }
  tx_.reset();
}

void TSession::Open() {
  if (active_) return;
  if (!netFileDir_.empty() && !rtl::DirectoryExists(rtl::NativePath(netFileDir_)))
    throw EDatabaseError("Network initialization failed.\r\nDirectory: " + netFileDir_);
  std::vector<std::unique_ptr<LockFile>> locks;
  if (!privateDir_.empty()) {
    std::string dir = rtl::ResolvePath(rtl::NativePath(privateDir_));
    if (!rtl::DirectoryExists(dir)) throw EDatabaseError("Directory does not exist.\r\nDirectory: " + privateDir_);
    for (const char* name : {"Paradox.lck", "Pdoxusrs.lck"}) {
      std::string path = rtl::ResolveForCreate(rtl::IncluiBarra(dir) + name);
      auto lf = std::make_unique<LockFile>();
      lf->fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, rtl::kNewFileMode);
      if (lf->fd < 0) throw EDatabaseError("Cannot create the lock file " + path);
      if (!rtl::OfdTryLock(lf->fd, true, 0, 1)) throw EDatabaseError("Directory is busy.\r\nDirectory: " + privateDir_);
      locks.push_back(std::move(lf));
    }
  }
  locks_ = std::move(locks);
  active_ = true;
}

void TSession::Close() {
  if (!active_) return;
  auto open = dataSets_;
  for (TDataSet* ds : open) {
    try {
      ds->Close();
    } catch (...) {
      // closing the session cannot fail; an unsaved edit is lost as on the platform
    }
  }
  DropTransaction();
  locks_.clear();
  active_ = false;
}

std::string TSession::NetUserName() const {
  if (!userName_.empty()) return userName_;
  std::string name;
  if (const passwd* pw = ::getpwuid(::geteuid()))
    name = pw->pw_name;
  else if (const char* u = ::getenv("USER"))
    name = u;
  return name.substr(0, 64);
}

void TSession::StartTransaction() {
  if (InTransaction()) throw EDatabaseError("A transaction is already active");
  // One for the session's life: it keeps its super-journals for the next transactions.
  if (!tx_) tx_ = std::make_unique<paradox::Transaction>(Env());
  // Every station reaches the network folder: the tables there are settled by whichever opens
  // them, so the transactions that write them keep their commit point there.
  std::string shared;
  try {
    if (!netFileDir_.empty()) shared = rtl::NativePath(netFileDir_);
  } catch (const rtl::EPath&) {
  }
  tx_->setSharedFolder(shared);
  tx_->begin();
  ++generation_;
}

void TSession::Commit() {
  if (!InTransaction()) throw EDatabaseError("No transaction is active");
  try {
    tx_->commit();
  } catch (const paradox::EOutcomeUnknown& e) {
    EndTransaction();
    throw EOutcomeUnknown(e.what(), e.number());
  } catch (const paradox::EParadox& e) {
    EndTransaction();
    throw EDatabaseError(e.what(), e.number());
  }
  EndTransaction();
}

void TSession::EndTransaction() {
  for (TDataSet* ds : dataSets_)
    if (auto* t = dynamic_cast<TTable*>(ds)) t->TransactionEnded();
}

void TSession::Rollback() {
  if (!InTransaction()) throw EDatabaseError("No transaction is active");
  try {
    tx_->rollback();
  } catch (const paradox::EParadox& e) {
    EndTransaction();
    throw EDatabaseError(e.what(), e.number());
  }
  EndTransaction();
  // Rows the datasets show may have been rolled back.
  for (TDataSet* ds : dataSets_) {
    try {
      if (ds->Active() && ds->State() == TDataSetState::dsBrowse) ds->Refresh();
    } catch (...) {
    }
  }
}

bool TSession::InTransaction() const { return tx_ && tx_->active(); }
paradox::Transaction* TSession::Transaction() const { return InTransaction() ? tx_.get() : nullptr; }

void TSession::RegisterDataSet(TDataSet* ds) {
  if (std::find(dataSets_.begin(), dataSets_.end(), ds) == dataSets_.end()) dataSets_.push_back(ds);
}

void TSession::UnregisterDataSet(TDataSet* ds) {
  dataSets_.erase(std::remove(dataSets_.begin(), dataSets_.end(), ds), dataSets_.end());
}

TSession& Session() {
  // Never destroyed: tables that outlive static destruction still find it; the
  // lock files are released when the process ends.
  static TSession* session = new TSession;
  return *session;
}

}  // namespace bde
