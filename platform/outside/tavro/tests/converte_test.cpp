/*
 * Tests Converte and the salt file it depends on. They cover a known answer and published PBKDF2
 * vectors, a stable 64-digit hex result, and a salt created once and kept. They also cover refusal
 * when there is no folder or the file is damaged, and agreement among processes that create the
 * salt at once. TearDown clears the folder so that no test inherits another's salt.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>
#include <string>

#include "interfaces/tavro.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/tests/temp_dir.h"

namespace tavro {
namespace {

using rtl_test::TempDir;

class ConverteTest : public ::testing::Test {
 protected:
  // An empty folder makes the next Converte throw until a test sets its own.
  void TearDown() override { SetSaltFolder(""); }
};

// Expected values computed apart from this code, with Python's
// hashlib.pbkdf2_hmac("sha256", password, salt, 600000).
TEST_F(ConverteTest, KnownAnswerWithTheStatedRoundCount) {
  TempDir tabelas;
  // A fixed salt file makes the expected output reproducible.
  tabelas.write("Senhas.sal", "000102030405060708090a0b0c0d0e0f\n");
  SetSaltFolder(tabelas.path());
  EXPECT_EQ(Converte("Sénha 8", 8), "4a73f8d2235e9dc5e6c1864e6e430f9c7c4443f64c00ff86369053dd3c37f788");
  EXPECT_EQ(kConverteIterations, 600000u);
}

// Published PBKDF2-HMAC-SHA256 vectors.
TEST_F(ConverteTest, DerivationMatchesPublishedVectors) {
  EXPECT_EQ(DerivePassword("password", "salt", 1), "1205e6fc161dddfb14f8287977a37bcd63783cab6d92f937beb974ae29ac28af");
  EXPECT_EQ(DerivePassword("password", "salt", 4096),
            "c5e478d59288c841aa530db6845c4c8d962893a001ce4e11a4963873aa98134a");
}

TEST_F(ConverteTest, SameInputSameTextAnotherSaltAnotherTextAndItFitsTheField) {
  TempDir a, b;
  a.write("Senhas.sal", "000102030405060708090a0b0c0d0e0f\n");
  // The second folder's file is named in upper case and must still be used.
  b.write("SENHAS.SAL", "ffeeddccbbaa99887766554433221100\n");  // found whatever its case
  SetSaltFolder(a.path());
  const std::string first = Converte("VOZADM", 8);
  EXPECT_EQ(Converte("VOZADM", 8), first);
  EXPECT_NE(Converte("VOZADN", 8), first);
  SetSaltFolder(b.path());
  const std::string other = Converte("VOZADM", 8);
  EXPECT_NE(other, first);

  for (const std::string& stored : {first, other}) {
    // The stored text is hex of a 32-byte hash, so it has 64 characters, fits a field of 100, and
    // fits in CP1252.
    EXPECT_EQ(static_cast<int>(stored.size()), kConverteLength);
    EXPECT_LE(stored.size(), 100u);
    EXPECT_TRUE(rtl::FitsCp1252(stored));
    EXPECT_EQ(stored.find_first_not_of("0123456789abcdef"), std::string::npos) << stored;
    // The password itself must not show in the stored form.
    EXPECT_EQ(stored.find("VOZADM"), std::string::npos);
  }
}

TEST_F(ConverteTest, TheSaltIsCreatedOnFirstUseAndKept) {
  TempDir tabelas, other;
  SetSaltFolder(tabelas.path());
  const std::string stored = Converte("1234", 8);
  const std::string file = tabelas.read("Senhas.sal");
  // 32 hex digits plus a newline.
  ASSERT_EQ(file.size(), 33u);
  SetSaltFolder(other.path());
  EXPECT_NE(Converte("1234", 8), stored) << "two installations drew the same salt";
  SetSaltFolder(tabelas.path());
  EXPECT_EQ(Converte("1234", 8), stored);
  // A second call neither draws a new salt nor rewrites the file.
  EXPECT_EQ(tabelas.read("Senhas.sal"), file);
}

TEST_F(ConverteTest, RefusesWithoutAUsableSalt) {
  EXPECT_THROW(Converte("1234", 8), ETavro);  // no folder set
  SetSaltFolder("/nonexistent/Tabelas");
  EXPECT_THROW(Converte("1234", 8), ETavro);
  // An empty file, one too short and one with non-hex digits must all throw, and each must be left
  // exactly as written.
  for (const char* damaged : {"", "0011", "zz0102030405060708090a0b0c0d0e0f\n"}) {
    TempDir tabelas;
    tabelas.write("Senhas.sal", damaged);
    SetSaltFolder(tabelas.path());
    EXPECT_THROW(Converte("1234", 8), ETavro) << damaged;
    EXPECT_EQ(tabelas.read("Senhas.sal"), damaged) << "a damaged salt was replaced";
  }
}

// Stations starting together on a fresh installation agree on one salt.
TEST_F(ConverteTest, StationsCreatingTheSaltAtOnceAgree) {
  for (int round = 0; round < 5; ++round) {
    TempDir tabelas;
    constexpr int kStations = 6;
    int fds[kStations];
    pid_t pids[kStations];
    for (int i = 0; i < kStations; ++i) {
      int p[2];
      ASSERT_EQ(pipe(p), 0);
      // Each child stands for a station and runs LoadOrCreateSalt on the same fresh folder. It
      // sends the 16 raw salt bytes back through its pipe.
      pids[i] = fork();
      ASSERT_GE(pids[i], 0);
      if (pids[i] == 0) {
        close(p[0]);
        std::string salt;
        try {
          salt = LoadOrCreateSalt(tabelas.path());
        } catch (...) {
          // _exit leaves the child without running the parent's destructors or test teardown.
          _exit(1);
        }
        _exit(write(p[1], salt.data(), salt.size()) == static_cast<ssize_t>(salt.size()) ? 0 : 1);
      }
      close(p[1]);
      fds[i] = p[0];
    }
    std::set<std::string> salts;
    for (int i = 0; i < kStations; ++i) {
      char buf[64];
      const ssize_t n = read(fds[i], buf, sizeof buf);
      close(fds[i]);
      int status = 0;
      waitpid(pids[i], &status, 0);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
      // Each child must deliver exactly the 16-byte salt.
      EXPECT_EQ(n, 16);
      salts.insert(std::string(buf, n > 0 ? n : 0));
    }
    // Every child got the same salt, and it is the one now in the file.
    EXPECT_EQ(salts.size(), 1u);
    EXPECT_EQ(salts.count(LoadOrCreateSalt(tabelas.path())), 1u);
  }
}

}  // namespace
}  // namespace tavro
