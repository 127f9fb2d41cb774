/*
 * Tests opening files with access and share modes, byte-range locks, and delete and rename, both
 * within one process and against a HeldByChild child process that keeps the file open or locked
 * while this process tries to conflict. kShareCases lists pairs of opens and whether the second
 * succeeds while the first is held. The cross-process tests also check that the child's holds end
 * when it exits, and that paths are matched ignoring case.
 */
#include "platform/rtl/files.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "platform/rtl/tests/child_process.h"
#include "platform/rtl/tests/temp_dir.h"

namespace {

using rtl::Access;
using rtl::ShareMode;
using rtl_test::HeldByChild;
using rtl_test::TempDir;

// One open request: the access wanted and what it denies to others.
struct Open {
  Access access;
  ShareMode share;
};

// secondOpens is what TryOpen must return for the second open while the first is still open.
struct ShareCase {
  Open first, second;
  bool secondOpens;
};

// The platform's sharing rules: a second open fails when its access is denied
// by the first one's share mode, or its share mode denies the first's access.
const ShareCase kShareCases[] = {
    {{Access::Read, ShareMode::DenyNone}, {Access::ReadWrite, ShareMode::DenyNone}, true},
    {{Access::ReadWrite, ShareMode::DenyWrite}, {Access::Read, ShareMode::DenyNone}, true},
    {{Access::ReadWrite, ShareMode::DenyWrite}, {Access::ReadWrite, ShareMode::DenyNone}, false},
    {{Access::ReadWrite, ShareMode::DenyWrite}, {Access::Write, ShareMode::DenyNone}, false},
    {{Access::Read, ShareMode::DenyWrite}, {Access::Read, ShareMode::DenyWrite}, true},
    {{Access::ReadWrite, ShareMode::DenyNone}, {Access::Read, ShareMode::DenyWrite}, false},
    {{Access::Read, ShareMode::DenyNone}, {Access::Read, ShareMode::DenyWrite}, true},
    {{Access::Read, ShareMode::DenyRead}, {Access::Write, ShareMode::DenyNone}, true},
    {{Access::Read, ShareMode::DenyRead}, {Access::Read, ShareMode::DenyNone}, false},
    {{Access::Write, ShareMode::DenyNone}, {Access::Read, ShareMode::DenyRead}, true},
    {{Access::Read, ShareMode::DenyNone}, {Access::Read, ShareMode::DenyAll}, false},
    {{Access::ReadWrite, ShareMode::DenyAll}, {Access::Read, ShareMode::DenyNone}, false},
};

TEST(SharedFile, ShareModesInOneProcess) {
  TempDir t;
  const std::string f = t.write("Tab.db", "data");
  for (const auto& c : kShareCases) {
    // a is destroyed at the end of each iteration, so one case's hold never carries into the next.
    rtl::SharedFile a(f, c.first.access, c.first.share);
    rtl::SharedFile b;
    // TryOpen reports a refusal as false instead of throwing, which lets each expected outcome be
    // compared directly.
    EXPECT_EQ(rtl::SharedFile::TryOpen(f, c.second.access, c.second.share, b), c.secondOpens)
        << int(c.first.access) << "/" << int(c.first.share) << " then " << int(c.second.access) << "/"
        << int(c.second.share);
  }
}

TEST(SharedFile, DenyWriteIsRefusedToAnotherProcess) {
  TempDir t;
  const std::string f = t.write("Tabelas/TbVenPdv.db", "data");
  {
    // The child opens the file ReadWrite with DenyWrite and stays alive with it until this block
    // ends.
    HeldByChild child([&] {
      static rtl::SharedFile held;  // kept until the child exits
      held = rtl::SharedFile(f, Access::ReadWrite, ShareMode::DenyWrite);
      return true;
    });
    ASSERT_TRUE(child.ready());
    // The upper-case path reaches the same file, so the refusal shows that names are resolved
    // ignoring case before the share check.
    EXPECT_THROW(rtl::SharedFile(t / "TABELAS/TBVENPDV.DB", Access::ReadWrite, ShareMode::DenyNone), rtl::EFileOpen);
    rtl::SharedFile reader;
    // DenyWrite still admits readers that deny nothing.
    EXPECT_TRUE(rtl::SharedFile::TryOpen(f, Access::Read, ShareMode::DenyNone, reader));
  }
  // The child's locks died with it.
  rtl::SharedFile writer(f, Access::ReadWrite, ShareMode::DenyNone);
  EXPECT_TRUE(writer.isOpen());
  EXPECT_EQ(writer.path(), f);
  // The descriptor is close-on-exec, so programs started later do not inherit it.
  EXPECT_TRUE(fcntl(writer.fd(), F_GETFD) & FD_CLOEXEC);
}

TEST(SharedFile, CreateReusesCaseVariantAndMissingFileThrows) {
  TempDir t;
  t.write("Dados/Caixa.DB", "old");
  {
    // CreateAlways on a case variant truncates the existing file under its existing name rather
    // than making a second file.
    rtl::SharedFile f(t / "DADOS/caixa.db", Access::ReadWrite, ShareMode::DenyNone, rtl::Create::CreateAlways);
    EXPECT_EQ(f.path(), t / "Dados/Caixa.DB");
  }
  EXPECT_EQ(t.read("Dados/Caixa.DB"), "");
  try {
    rtl::SharedFile(t / "nada.db", Access::Read, ShareMode::DenyNone);
    FAIL() << "opened a missing file";
  } catch (const rtl::EFileOpen& e) {
    // EFileOpen carries the errno of the failed open.
    EXPECT_EQ(e.error, ENOENT);
  }
}

TEST(Files, DeleteFailsWhileAnotherProcessHoldsTheFile) {
  TempDir t;
  const std::string f = t.write("Paradox.lck", "x");
  // Held by an open with a share mode, and held by a plain record lock.
  const std::function<bool()> holds[] = {
      [&] {
        static rtl::SharedFile held;
        held = rtl::SharedFile(f, Access::Read, ShareMode::DenyNone);
        return true;
      },
      [&] {
        const int fd = ::open(f.c_str(), O_RDWR | O_CLOEXEC);
        // The descriptor is left open so the child keeps the one-byte lock at offset 10 until it
        // exits.
        return fd >= 0 && rtl::OfdTryLock(fd, false, 10, 1);
      },
  };
  for (const auto& hold : holds) {
    {
      HeldByChild child(hold);
      ASSERT_TRUE(child.ready());
      // While another process holds the file, both delete and rename refuse, even when the file is
      // named by a case variant.
      EXPECT_FALSE(rtl::DeleteFile(t / "PARADOX.LCK"));
      EXPECT_FALSE(rtl::RenameFile(f, t / "Outro.lck"));
      EXPECT_TRUE(std::filesystem::exists(f));
    }
    // Copia.lck exists, so renaming onto copia.LCK must fail, because target names are also
    // matched ignoring case.
    t.write("Copia.lck", "");
    EXPECT_FALSE(rtl::RenameFile(f, t / "copia.LCK"));  // never onto an existing name
    // These two renames put the file back under f for the next kind of hold.
    ASSERT_TRUE(rtl::RenameFile(t / "paradox.lck", t / "Outro.lck"));
    ASSERT_TRUE(rtl::RenameFile(t / "Outro.lck", f));
  }
  // A change of case only is a rename of the file onto itself.
  ASSERT_TRUE(rtl::RenameFile(f, t / "PARADOX.LCK"));
  EXPECT_TRUE(std::filesystem::exists(t / "PARADOX.LCK"));
  EXPECT_FALSE(std::filesystem::exists(f));
  EXPECT_TRUE(rtl::DeleteFile(t / "paradox.lck"));
  EXPECT_FALSE(std::filesystem::exists(t / "PARADOX.LCK"));
  EXPECT_FALSE(rtl::DeleteFile(f));  // nothing left to delete
}

TEST(Files, LockWaitHonoursItsBound) {
  TempDir t;
  const std::string f = t.write("Tab.lck", "");
  const int fd = ::open(f.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  {
    HeldByChild child([&] {
      const int cfd = ::open(f.c_str(), O_RDWR | O_CLOEXEC);
      // The child locks five bytes starting at offset 100, that is, bytes 100 to 104.
      return cfd >= 0 && rtl::OfdTryLock(cfd, true, 100, 5);
    });
    ASSERT_TRUE(child.ready());
    // Bytes 104 to 113 overlap the child's last byte.
    EXPECT_FALSE(rtl::OfdTryLock(fd, false, 104, 10));
    EXPECT_TRUE(rtl::OfdIsLocked(fd, false, 100, 1));
    EXPECT_TRUE(rtl::OfdTryLock(fd, true, 105, 10));  // next to it is free
    const auto start = std::chrono::steady_clock::now();
    // OfdLockWait keeps trying until its 60 ms bound; the next line checks that it waited the
    // whole bound rather than giving up early.
    EXPECT_FALSE(rtl::OfdLockWait(fd, true, 100, 1, std::chrono::milliseconds(60)));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(60));
  }
  // Once the child has exited, the same wait succeeds.
  EXPECT_TRUE(rtl::OfdLockWait(fd, true, 100, 1, std::chrono::milliseconds(60)));
  // A second open file of this process conflicts as another process would.
  const int fd2 = ::open(f.c_str(), O_RDWR | O_CLOEXEC);
  // Open-file-description locks are owned per open file, so fd2 conflicts with fd's lock at byte
  // 100 until that lock is released.
  EXPECT_FALSE(rtl::OfdTryLock(fd2, false, 100, 1));
  rtl::OfdUnlock(fd, 100, 1);
  EXPECT_TRUE(rtl::OfdTryLock(fd2, false, 100, 1));
  ::close(fd2);
  ::close(fd);
}

TEST(Files, RaiseOpenFileLimitReachesTheHardLimit) {
  struct rlimit before;
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &before), 0);
  // The value returned is the new soft limit, which must reach the hard limit read beforehand.
  const long now = rtl::RaiseOpenFileLimit();
  EXPECT_EQ(static_cast<rlim_t>(now), before.rlim_max);
}

}  // namespace
