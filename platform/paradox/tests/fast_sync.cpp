// Linked into tests that check behaviour, not durability: the engine skips
// fdatasync (the page cache holds what each test reads back, also across the
// forked processes of the contention tests, and survives SIGKILL).
#include <gtest/gtest.h>

#include "platform/paradox/env.h"
#include "platform/paradox/tests/crashtest.h"

namespace {

class SkipSync : public ::testing::Environment {
 public:
  void SetUp() override { paradox::crashtest::setSkipSync(true); }
};

const auto* const kSkipSync = ::testing::AddGlobalTestEnvironment(new SkipSync);

}  // namespace
