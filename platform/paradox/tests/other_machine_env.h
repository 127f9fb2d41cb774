// The real file system as a station on another machine sees the shared folder: no log written on
// this machine's boot is vouched for (its table files may lag there), and no folder is local.
#pragma once

#include <string>

#include "platform/paradox/tests/forwarding_env.h"

namespace paradox {

class OtherMachineEnv : public ForwardingEnv {
 public:
  std::string bootId() override { return "another machine"; }
  std::string machineName() override { return "another-machine"; }
  bool localFolder(const std::string&) override { return false; }
  bool fileStamp(const std::string&, FileStamp&) override { return false; }
};

}  // namespace paradox
