// The real file system as a station on another machine sees the shared folder: no log written on
// this machine's boot is vouched for (its table files may lag there), and no folder is local.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/paradox/env.h"

namespace paradox {

class OtherMachineEnv : public Env {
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
  std::string bootId() override { return "another machine"; }
  std::string machineName() override { return "another-machine"; }

 private:
  Env& base_ = *Env::Default();
};

}  // namespace paradox
