#include "tests/em_filho.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

namespace voz_teste {

namespace {

// The parts (checks that failed or succeeded with a message) the running test has recorded.
int PartesDoTeste() {
  const ::testing::TestInfo* teste = ::testing::UnitTest::GetInstance()->current_test_info();
  return teste ? teste->result()->total_part_count() : 0;
}

// Whether a part recorded from `desde` on failed: the child's own, not the parent's before it.
bool FalhouDesde(int desde) {
  const ::testing::TestInfo* teste = ::testing::UnitTest::GetInstance()->current_test_info();
  if (!teste) return false;
  const ::testing::TestResult& r = *teste->result();
  for (int i = desde; i < r.total_part_count(); ++i)
    if (r.GetTestPartResult(i).failed()) return true;
  return false;
}

}  // namespace

std::pair<int, std::string> EmFilho(const std::function<std::string()>& corpo) {
  int canal[2];
  if (pipe(canal) != 0) {
    ADD_FAILURE() << "pipe";
    return {-1, ""};
  }
  const int desde = PartesDoTeste();
  const pid_t filho = fork();
  if (filho < 0) {
    close(canal[0]);
    close(canal[1]);
    ADD_FAILURE() << "fork";
    return {-1, ""};
  }
  if (filho == 0) {
    close(canal[0]);
    const std::string msg = corpo();
    if (write(canal[1], msg.data(), msg.size()) < 0) _exit(3);
    std::fflush(stdout);
    _exit(FalhouDesde(desde) ? 1 : 0);
  }
  close(canal[1]);
  std::string msg;
  char b[512];
  for (ssize_t n; (n = read(canal[0], b, sizeof b)) > 0;) msg.append(b, static_cast<size_t>(n));
  close(canal[0]);
  int estado = 0;
  waitpid(filho, &estado, 0);
  return {WIFEXITED(estado) ? WEXITSTATUS(estado) : -1, msg};
}

}  // namespace voz_teste
