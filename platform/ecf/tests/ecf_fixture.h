#pragma once
// A fresh fiscal work folder per test, and loading of the makers' libraries
// from the program folder the way the fiscal library does.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/ecf/include/ecf_makers.h"
#include "platform/ecf/sim/sim_test_api.h"
#include "platform/rtl/tests/temp_dir.h"

class EcfFolder : public ::testing::Test {
 protected:
  void SetUp() override { ecfsim::test::UseFolder(dir_); }
  void TearDown() override {
    for (void* h : handles_) dlclose(h);
  }
  // Loads lib<name>.so from the program folder and resolves `symbol`.
  template <typename Fn>
  Fn* Resolve(const std::string& library, const char* symbol) {
    std::string path = std::string(VOZ_BIN_DIR) + "/lib" + library + ".so";
    void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    EXPECT_NE(h, nullptr) << dlerror();
    if (!h) return nullptr;
    handles_.push_back(h);
    void* f = dlsym(h, symbol);
    EXPECT_NE(f, nullptr) << symbol;
    return reinterpret_cast<Fn*>(f);
  }
  std::string File(const std::string& name) const { return dir_ + "/" + name; }
  std::string Read(const std::string& name) const {
    std::string text;
    ecfsim::ReadFile(File(name), &text);
    return text;
  }
  rtl_test::TempDir tmp_;
  const std::string dir_ = tmp_.path();
  std::vector<void*> handles_;
};

// A short text for the makers that take them: a length byte, then the characters.
struct Sh {
  explicit Sh(const std::string& t) : bytes(1, static_cast<char>(t.size())) { bytes += t; }
  operator const unsigned char*() const { return reinterpret_cast<const unsigned char*>(bytes.data()); }
  std::string bytes;
};

#define ECF_FN(lib, fn) Resolve<decltype(fn)>(lib, #fn)
