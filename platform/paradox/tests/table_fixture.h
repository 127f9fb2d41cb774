#pragma once
// A fresh folder per test and small helpers for table tests.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/paradox/env.h"
#include "platform/paradox/table.h"
#include "platform/paradox/tests/crashtest.h"

namespace paradox_test {

class TableTest : public ::testing::Test {
 protected:
  paradox::crashtest::SkipSyncScope skipSync_;  // the page cache is enough here; durability is storage's own test
  void SetUp() override {
    char tmpl[] = "/tmp/voz-pxf-XXXXXX";
    dir_ = ::mkdtemp(tmpl);
  }
  void TearDown() override {
    if (!std::getenv("VOZ_KEEP_TEST_DIR")) std::filesystem::remove_all(dir_);
  }
  std::string path(const std::string& name) const { return dir_ + "/" + name; }
  static std::vector<uint8_t> fileBytes(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  std::string dir_;
};

}  // namespace paradox_test
