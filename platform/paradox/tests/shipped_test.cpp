// The program folder carries no crash switch: no library or program there defines a symbol of the
// fault layer or names an environment variable of the crash tests. The test-support library, which
// does, shows the scan can find them.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

const std::vector<std::string> kFaultSymbols = {"crashtest", "FaultEnv"};
const std::vector<std::string> kTestVariables = {"VOZ_PARADOX_KILL_AT_WRITE", "VOZ_PARADOX_SKIP_SYNC"};

std::string Output(const std::string& command) {
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  ::pclose(p);
  return out;
}

// What of the fault layer the file shows: its exported symbols (mangled names hold the plain
// ones) and any text in it.
std::vector<std::string> SwitchesIn(const std::string& file) {
  const std::string symbols = Output("nm -D --defined-only '" + file + "' 2>/dev/null");
  std::ifstream in(file, std::ios::binary);
  const std::string texts(std::istreambuf_iterator<char>(in), {});
  std::vector<std::string> found;
  for (const auto& s : kFaultSymbols)
    if (symbols.find(s) != std::string::npos) found.push_back("symbol " + s);
  for (const auto& v : kTestVariables)
    if (texts.find(v) != std::string::npos) found.push_back("text " + v);
  return found;
}

bool IsElf(const std::filesystem::path& p) {
  FILE* f = std::fopen(p.c_str(), "rb");
  if (!f) return false;
  char magic[4] = {};
  const bool elf = std::fread(magic, 1, 4, f) == 4 && std::string(magic, 4) ==
                                                          "\x7f"
                                                          "ELF";
  std::fclose(f);
  return elf;
}

TEST(Shipped, TheProgramFolderHasNoCrashSwitch) {
  ASSERT_FALSE(Output("nm --version").empty()) << "nm (binutils) is needed";
  int scanned = 0;
  bool sawEngine = false, sawProgram = false;
  for (const auto& e : std::filesystem::directory_iterator(VOZ_BIN_DIR)) {
    if (!e.is_regular_file() || !IsElf(e.path())) continue;
    ++scanned;
    sawEngine = sawEngine || e.path().filename() == "libvozparadox.so";
    sawProgram = sawProgram || e.path().filename() == "VOZ";
    const auto found = SwitchesIn(e.path());
    EXPECT_TRUE(found.empty()) << e.path() << ": " << ::testing::PrintToString(found);
  }
  EXPECT_TRUE(sawEngine && sawProgram) << "the engine and the program are scanned (" << scanned << " files)";
}

TEST(Shipped, TheTestSupportShowsWhatTheScanLooksFor) {
  const auto found = SwitchesIn(std::string(VOZ_TEST_LIB_DIR) + "/libvozparadox_crashtest.so");
  EXPECT_EQ(found.size(), kFaultSymbols.size() + kTestVariables.size()) << ::testing::PrintToString(found);
}

}  // namespace
