// Linked into tests that check behaviour, not durability: the engine skips
// fdatasync (the page cache holds what each test reads back, also across the
// forked processes of the contention tests, and survives SIGKILL).
#include <gtest/gtest.h>

#include <optional>

#include "platform/paradox/storage/env.h"
#include "platform/paradox/tests/crashtest.h"

namespace {

class SkipSync : public ::testing::Environment {
 public:
  void SetUp() override { skipSync_.emplace(); }
  void TearDown() override { skipSync_.reset(); }

 private:
  std::optional<paradox::crashtest::SkipSyncScope> skipSync_;
};

const auto* const kSkipSync = ::testing::AddGlobalTestEnvironment(new SkipSync);

}  // namespace
