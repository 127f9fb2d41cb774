/*
 * Checks that ProgramVersion matches the version in the project line of CMakeLists.txt under
 * VOZ_SOURCE_DIR.
 */
#include "platform/rtl/version.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>

namespace {

TEST(Version, IsTheProjectVersion) {
  std::ifstream in(std::string(VOZ_SOURCE_DIR) + "/CMakeLists.txt");
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  std::smatch m;
  ASSERT_TRUE(std::regex_search(text, m, std::regex(R"(project\(VOZ VERSION ([0-9.]+))")));
  EXPECT_EQ(rtl::ProgramVersion(), m[1].str());
}

}  // namespace
