// The real file system passed through call by call: a test's Env overrides only what it changes.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/paradox/storage/env.h"

namespace paradox {

// One of its files passed through call by call: a test's file overrides only what it changes.
class ForwardingFile : public File {
 public:
  // Takes ownership of the wrapped file and copies its path into path_, so the wrapper reports the
  // same path as the file it wraps. f must not be null, because it is dereferenced here.
  explicit ForwardingFile(std::unique_ptr<File> f) : f_(std::move(f)) { path_ = f_->path(); }
  size_t read(uint64_t off, void* buf, size_t n) override { return f_->read(off, buf, n); }
  void write(uint64_t off, const void* buf, size_t n) override { f_->write(off, buf, n); }
  uint64_t size() override { return f_->size(); }
  void truncate(uint64_t n) override { f_->truncate(n); }
  void sync() override { f_->sync(); }
  bool tryLock(uint64_t off, uint64_t len, bool exclusive) override { return f_->tryLock(off, len, exclusive); }
  void unlock(uint64_t off, uint64_t len) override { f_->unlock(off, len); }
  bool lockFree(uint64_t off, uint64_t len, bool exclusive) override { return f_->lockFree(off, len, exclusive); }
  bool lockWait(uint64_t off, uint64_t len, bool exclusive, std::chrono::milliseconds timeout) override {
    return f_->lockWait(off, len, exclusive, timeout);
  }
  // The pointer comes from the wrapped file, which this wrapper owns, so callers see the inner
  // file's mapping.
  const volatile uint8_t* mapHead(size_t len) override { return f_->mapHead(len); }
  bool stamp(FileStamp& out) override { return f_->stamp(out); }

 protected:
  // Protected so that a subclass can override one call and still reach the real file for it. It is
  // destroyed together with the wrapper.
  std::unique_ptr<File> f_;
};

// Passes every call to the process-wide default Env, so a subclass overrides only the calls it
// changes. open hands back the base's File as it is, so a subclass that changes file behaviour
// must wrap that File itself, for example in a ForwardingFile.
class ForwardingEnv : public Env {
 public:
  std::unique_ptr<File> open(const std::string& p, bool create, bool readOnly) override {
    return base_.open(p, create, readOnly);
  }
  bool exists(const std::string& p) override { return base_.exists(p); }
  bool existsExact(const std::string& p) override { return base_.existsExact(p); }
  void remove(const std::string& p) override { base_.remove(p); }
  void rename(const std::string& a, const std::string& b) override { base_.rename(a, b); }
  void syncDir(const std::string& d) override { base_.syncDir(d); }
  std::vector<std::string> listDir(const std::string& d) override { return base_.listDir(d); }
  std::string resolve(const std::string& p) override { return base_.resolve(p); }
  std::string bootId() override { return base_.bootId(); }
  std::string machineName() override { return base_.machineName(); }
  bool localFolder(const std::string& d) override { return base_.localFolder(d); }
  bool fileStamp(const std::string& p, FileStamp& out) override { return base_.fileStamp(p, out); }

 protected:
  // A reference bound at construction to Env::Default(). This class does not own it, and it must
  // outlive every ForwardingEnv.
  Env& base_ = *Env::Default();
};

}  // namespace paradox
