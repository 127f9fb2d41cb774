/*
 * Process and path helpers for the storage layer: a cached process id that is cleared in fork
 * children, a bounded wait for a file lock, and lexical operations on '/'-separated paths. The
 * path functions never touch the file system. NormalizePath folds "." and "..", and RelativePath
 * builds on it to express one folder from another.
 */
#include "platform/paradox/env.h"

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <thread>
#include <vector>

namespace paradox {
namespace {

// Non-empty '/'-separated parts.
std::vector<std::string> Components(const std::string& p) {
  // Starts with one empty part to collect characters; repeated and trailing slashes leave no empty
  // parts, so "/a//b/" gives {a, b}.
  std::vector<std::string> out(1);
  for (char c : p) {
    if (c != '/')
      out.back() += c;
    else if (!out.back().empty())
      out.emplace_back();
  }
  if (out.back().empty()) out.pop_back();
  return out;
}

std::string JoinComponents(bool absolute, const std::vector<std::string>& parts) {
  std::string out = absolute ? "/" : "";
  for (size_t i = 0; i < parts.size(); ++i) out += (i ? "/" : "") + parts[i];
  // An empty relative result is written as ".".
  return out.empty() ? "." : out;
}

}  // namespace

int ProcessId() {
  static std::atomic<int> pid{0};
  // The fork child handler clears the cached pid so the child reads its own; the static
  // initializer registers it once.
  static const bool once = [] {
    ::pthread_atfork(nullptr, nullptr, [] { pid = 0; });
    return true;
  }();
  (void)once;
  int p = pid.load(std::memory_order_relaxed);
  if (p == 0) {
    p = int(::getpid());
    pid.store(p, std::memory_order_relaxed);
  }
  return p;
}

bool File::lockWait(uint64_t off, uint64_t len, bool exclusive, std::chrono::milliseconds timeout) {
  // Polling keeps the wait bounded; the pause grows so a long wait costs little.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  auto pause = std::chrono::milliseconds(1);
  for (;;) {
    if (tryLock(off, len, exclusive)) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(pause);
    // The pause doubles 1, 2, 4 … up to 64 ms and then stays there, so a lock freed during a long
    // wait is noticed within about 64 ms.
    if (pause < std::chrono::milliseconds(50)) pause *= 2;
  }
}

std::string DirName(const std::string& path) {
  auto pos = path.find_last_of('/');
  if (pos == std::string::npos) return ".";
  // A file directly under the root, as "/x", has "/" as its folder.
  if (pos == 0) return "/";
  return path.substr(0, pos);
}

std::string BaseName(const std::string& path) {
  auto pos = path.find_last_of('/');
  return pos == std::string::npos ? path : path.substr(pos + 1);
}

std::string JoinPath(const std::string& dir, const std::string& name) {
  // An empty or "." folder adds no "./" prefix.
  if (dir.empty() || dir == ".") return name;
  if (dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

// Lexical: "a/b/../c" -> "a/c", "./x" -> "x".
std::string NormalizePath(const std::string& p) {
  std::vector<std::string> out;
  for (auto& c : Components(p)) {
    if (c == ".") continue;
    // ".." removes a real part, but is kept when nothing or only ".." precedes it, so "../../a"
    // stays as it is.
    if (c == ".." && !out.empty() && out.back() != "..") {
      out.pop_back();
      continue;
    }
    out.push_back(c);
  }
  return JoinComponents(!p.empty() && p[0] == '/', out);
}

// A path that leads from folder `from` to `to`, so stations that mount the share at different
// places still agree.
std::string RelativePath(const std::string& from, const std::string& to) {
  const std::string f = NormalizePath(from), t = NormalizePath(to);
  // NormalizePath never returns an empty string, so [0] is valid; when one path is absolute and
  // the other relative they share no base, and `to` is returned normalized.
  if ((f[0] == '/') != (t[0] == '/')) return t;
  auto fc = Components(f), tc = Components(t);
  size_t common = 0;
  while (common < fc.size() && common < tc.size() && fc[common] == tc[common]) ++common;
  std::vector<std::string> parts;
  // From "a/b" to "a/c/d": one common part, one ".." for "b", then "c/d", giving "../c/d".
  for (size_t i = common; i < fc.size(); ++i) parts.push_back("..");
  for (size_t i = common; i < tc.size(); ++i) parts.push_back(tc[i]);
  return JoinComponents(false, parts);
}

}  // namespace paradox
