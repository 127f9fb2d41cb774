#pragma once
// A fresh folder per test and small helpers for table tests.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/paradox/format/table.h"
#include "platform/paradox/storage/env.h"
#include "platform/paradox/tests/crashtest.h"
#include "platform/rtl/tests/temp_dir.h"

namespace paradox_test {

class TableTest : public ::testing::Test {
 protected:
  paradox::crashtest::SkipSyncScope skipSync_;  // the page cache is enough here; durability is storage's own test
  std::string path(const std::string& name) const { return dir_ + "/" + name; }
  static std::vector<uint8_t> fileBytes(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  rtl_test::TempDir tmp_;
  const std::string dir_ = tmp_.path();
};

}  // namespace paradox_test
