#pragma once
// Runs a step in a forked child that keeps what it opened until released, so a
// test can check what another process sees while the child holds a file.
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <stdexcept>

namespace rtl_test {

class HeldByChild {
 public:
  // `hold` runs in the child; it returns false when its step failed, which the
  // parent sees as ready() == false.
  explicit HeldByChild(const std::function<bool()>& hold) {
    if (pipe(ready_) != 0 || pipe(release_) != 0) throw std::runtime_error("pipe");
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork");
    if (pid_ == 0) {
      ::close(ready_[0]);
      ::close(release_[1]);
      char ok = 0;
      try {
        ok = hold() ? 1 : 0;
      } catch (...) {
      }
      if (write(ready_[1], &ok, 1) != 1) _exit(3);
      char c;
      (void)!read(release_[0], &c, 1);
      _exit(ok ? 0 : 2);
    }
    ::close(ready_[1]);
    ::close(release_[0]);
    char ok = 0;
    ready_ok_ = ::read(ready_[0], &ok, 1) == 1 && ok == 1;
  }
  ~HeldByChild() { release(); }
  bool ready() const { return ready_ok_; }
  // Lets the child exit (its open files and locks go with it) and reaps it.
  void release() {
    if (pid_ <= 0) return;
    char c = 1;
    (void)!::write(release_[1], &c, 1);
    ::close(release_[1]);
    ::close(ready_[0]);
    int status;
    waitpid(pid_, &status, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int ready_[2];
  int release_[2];
  bool ready_ok_ = false;
};

// Runs `step` in a forked child and returns its exit code (0 when it returned
// true, 1 when false, 2 when it threw).
inline int RunInChild(const std::function<bool()>& step) {
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    int rc = 2;
    try {
      rc = step() ? 0 : 1;
    } catch (...) {
    }
    _exit(rc);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
}

}  // namespace rtl_test
