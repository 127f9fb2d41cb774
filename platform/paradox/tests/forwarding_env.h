// The real file system passed through call by call: a test's Env overrides only what it changes.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/paradox/storage/env.h"

namespace paradox {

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
  Env& base_ = *Env::Default();
};

}  // namespace paradox
