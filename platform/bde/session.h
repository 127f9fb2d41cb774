#pragma once
// The database session: the private folder (whose "Paradox.lck" and
// "Pdoxusrs.lck" it holds locked while active, so another copy's DeleteFile of
// them fails and a second copy on the same computer is detected), the network
// control folder, the user name, the password handler, the transaction that
// tables opened through it join, and the list of its open datasets. A process
// may have several sessions; Session() is the default one.
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace paradox {
class Env;
class Transaction;
}  // namespace paradox

namespace bde {

class TDataSet;

class TSession {
 public:
  TSession();
  ~TSession();  // closes
  TSession(const TSession&) = delete;
  TSession& operator=(const TSession&) = delete;

  // Folders are set while the session is inactive (EDatabaseError otherwise).
  void SetPrivateDir(const std::string& folder);
  const std::string& PrivateDir() const { return privateDir_; }
  // The network folder is the one every station reaches (see StartTransaction).
  void SetNetFileDir(const std::string& folder);
  const std::string& NetFileDir() const { return netFileDir_; }

  // The file layer the session's tables and transactions go through: Env::Default() unless set
  // (null sets it back). Changed only while no dataset of the session is open (EDatabaseError
  // otherwise); an open transaction is rolled back.
  void SetEnv(paradox::Env* env);
  paradox::Env& Env() const;

  // Opens: the private folder must exist; its lock files are created and
  // locked (EDatabaseError "Directory is busy" when another session holds them).
  void Open();
  // Closes every dataset opened through the session, rolls back an open
  // transaction and releases the lock files. Never throws.
  void Close();
  bool Active() const { return active_; }
  void SetActive(bool on) { on ? Open() : Close(); }

  // The OS login name unless set; at most 64 characters.
  std::string NetUserName() const;
  void SetNetUserName(const std::string& name) { userName_ = name.substr(0, 64); }

  // Asked when a protected table is opened; answering false (or no handler)
  // makes the open fail. The engine cannot read encrypted tables, so the open
  // fails either way; the handler only learns of it.
  std::function<bool(TSession&)> OnPassword;

  // ---- transactions over every table of the session, in any folder ----
  // EDatabaseError when one is active. A transaction that writes a table under the network folder
  // keeps its commit point there, where every station that opens that table finds it.
  void StartTransaction();
  // EOutcomeUnknown when the commit may or may not stand (the transaction has ended then).
  void Commit();
  void Rollback();
  bool InTransaction() const;
  paradox::Transaction* Transaction() const;  // null outside a transaction
  uint64_t TransactionGeneration() const { return generation_; }

  // Datasets register while open, so Close can close them.
  void RegisterDataSet(TDataSet* ds);
  void UnregisterDataSet(TDataSet* ds);

 private:
  struct LockFile;
  void EndTransaction();
  void DropTransaction();  // rolls back an open one, never throws
  std::string privateDir_, netFileDir_, userName_;
  bool active_ = false;
  std::vector<std::unique_ptr<LockFile>> locks_;
  paradox::Env* env_ = nullptr;  // null: Env::Default()
  std::unique_ptr<paradox::Transaction> tx_;
  uint64_t generation_ = 0;
  std::vector<TDataSet*> dataSets_;
};

// The process's default session.
TSession& Session();

}  // namespace bde
