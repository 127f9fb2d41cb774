#pragma once
// A fresh installation folder per test: tables made with the engine, damage
// done by editing bytes, the library started on a private folder of its own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/paradox/format/fields.h"
#include "platform/paradox/format/table.h"
#include "platform/paradox/storage/env.h"
#include "platform/paradox/tests/crashtest.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/tests/temp_dir.h"
#include "platform/vcl/testing/scripted_dialogs.h"
#include "tabmend/checktable.h"

namespace tabmend_test {

using paradox::FieldType;

inline std::vector<uint8_t> FileBytes(const std::string& p) {
  std::ifstream in(rtl::ResolvePath(p), std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void Patch(const std::string& p, size_t off, const std::vector<uint8_t>& bytes) {
  std::fstream f(rtl::ResolvePath(p), std::ios::binary | std::ios::in | std::ios::out);
  f.seekp(long(off));
  f.write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
  ASSERT_TRUE(f.good()) << p;
}

inline std::string ReadText(const std::string& p) {
  std::ifstream in(rtl::ResolvePath(p), std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The dialogs answered from a script, and another station that works on the tables while one of
// them is shown.
struct DialogsWithStation : vcl::testing::ScriptedDialogs {
  std::function<void()> station = [] {};
  vcl::ModalResult show(const vcl::DialogCall& call) override {
    station();
    return ScriptedDialogs::show(call);
  }
};

class TabmendTest : public ::testing::Test {
 protected:
  paradox::crashtest::SkipSyncScope skipSync_;
  void SetUp() override {
    std::filesystem::create_directories(dir_ + "/Tabelas");
    ASSERT_TRUE(tabmend::StartLibrary(dir_ + "/VOZ.INI", dir_ + "/Temp/tabmend"));
    noDialogs_ = std::make_unique<vcl::testing::ScriptedDialogs>();  // a dialog no test expects fails it
  }
  void TearDown() override { noDialogs_.reset(); }
  std::string tab(const std::string& name) const { return dir_ + "/Tabelas/" + name; }
  std::string logPath() const { return dir_ + "/VOIntDb.Log"; }
  std::string log() const { return rtl::Cp1252ToUtf8(ReadText(logPath())); }
  bool check(const std::string& name) { return CheckTable(tab(name), dir_ + "/", "VOZ"); }

  // Customers: keyed on Cod, a secondary index on Nome, a memo.
  void MakeClientes(const std::string& name, int n, bool memo = false) {
    paradox::TableDef d;
    d.fields = {{"Cod", FieldType::Long, 4}, {"Nome", FieldType::Alpha, 30}};
    if (memo) d.fields.push_back({"Obs", FieldType::Memo, 10});
    d.keyFields = 1;
    d.blockSize = 2048;
    paradox::Table::Create(tab(name), d);
    auto t = paradox::Table::Open(tab(name), paradox::OpenMode::Exclusive);
    paradox::IndexDef byName;
    byName.fields = {1};
    t->addIndex(byName);
    for (int i = 1; i <= n; ++i) {
      paradox::Record r = t->newRecord();
      r.setInt(0, i);
      r.setString(1, "Cliente " + std::to_string(1000 + n - i));
      if (memo && i % 4 == 0) r.setString(2, std::string(80 + i, char('a' + i % 26)));
      t->insert(r);
    }
  }
  // Every row as text, in key order.
  std::vector<std::string> Rows(const std::string& name) {
    auto t = paradox::Table::Open(tab(name), paradox::OpenMode::ReadOnly);
    std::vector<std::string> out;
    for (uint32_t i = 0; i < t->recordCount(); ++i) {
      paradox::Record r = t->readRow(0, i);
      std::string s;
      for (int f = 0; f < r.fieldCount(); ++f) s += r.getString(f) + "|";
      out.push_back(s);
    }
    return out;
  }
  bool Sound(const std::string& name) {
    auto t = paradox::Table::Open(tab(name), paradox::OpenMode::ReadOnly);
    return t->verify().empty();
  }
  // The table as Debian's pxlib reads it (test-only peer), "" when not built.
  std::string Peer(const std::string& name) {
#ifdef PXPEER_PATH
    std::string cmd = std::string(PXPEER_PATH) + " --csv '" + tab(name) + "'";
    FILE* p = ::popen(cmd.c_str(), "r");
    std::string out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    EXPECT_EQ(::pclose(p), 0) << out;
    return out;
#else
    (void)name;
    return "";
#endif
  }
  rtl_test::TempDir tmp_;
  const std::string dir_ = tmp_.path();
  std::unique_ptr<vcl::testing::ScriptedDialogs> noDialogs_;
};

}  // namespace tabmend_test
