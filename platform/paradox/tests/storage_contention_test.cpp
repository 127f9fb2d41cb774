// Two processes at once on one table: writers serialize through the write lock (no lost update),
// readers never see half of a write.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>

#include "platform/paradox/storage/errors.h"
#include "platform/paradox/tests/crashtest.h"
#include "platform/paradox/tests/storage_fixture.h"
#include "platform/rtl/tests/temp_dir.h"

using namespace storage_test;
using paradox::Env;

namespace {

constexpr int kRounds = 1000;

// The table holds one counter twice, in two blocks; a write updates both.
uint64_t ReadCounter(paradox::WriteTx& w, const std::string& path, uint64_t off) {
  uint64_t v = 0;
  w.read(path, off, &v, sizeof v);
  return v;
}

void Increment(Env& env, const std::string& path) {
  auto locks = paradox::TableLockFile::Open(env, path);
  paradox::WriteTx w(env, locks, path, paradox::NewLockOwner());
  const uint64_t v = ReadCounter(w, path, 0) + 1;
  w.write(path, 0, &v, sizeof v);
  w.write(path, 4096, &v, sizeof v);
  w.commit();
}

}  // namespace

TEST(StorageContention, TwoWritersLoseNothingAndReadersSeeNoHalfWrite) {
  rtl_test::TempDir tmp;
  Env& env = *Env::Default();
  const std::string path = tmp / "Contador.db";
  WriteAll(env, path, std::string(8192, '\0'));

  auto writer = [&] {
    const pid_t pid = fork();
    if (pid == 0) {
      const paradox::crashtest::SkipSyncScope skipSync;  // the locks are under test here, not the disk
      try {
        for (int i = 0; i < kRounds; ++i) Increment(env, path);
      } catch (...) {
        _exit(2);
      }
      _exit(0);
    }
    return pid;
  };
  pid_t a = writer(), b = writer();

  // Meanwhile this process reads: both copies always agree, and the counter never goes back.
  auto locks = paradox::TableLockFile::Open(env, path);
  auto file = env.open(path, false, true);
  uint64_t last = 0, reads = 0;
  int done = 0;
  while (done < 2) {
    {
      paradox::ReadGuard g(env, *locks, path);
      uint64_t first = 0, second = 0;
      file->read(0, &first, sizeof first);
      file->read(4096, &second, sizeof second);
      ASSERT_EQ(first, second) << "torn read after " << reads << " reads";
      ASSERT_GE(first, last);
      last = first;
      ++reads;
    }
    for (pid_t* p : {&a, &b}) {
      int status;
      if (*p > 0 && waitpid(*p, &status, WNOHANG) == *p) {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        *p = -1;
        ++done;
      }
    }
  }
  paradox::ReadGuard g(env, *locks, path);
  uint64_t final = 0;
  file->read(0, &final, sizeof final);
  EXPECT_EQ(final, 2u * kRounds);
  EXPECT_GT(reads, 10u);
}
