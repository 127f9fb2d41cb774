#include "platform/paradox/storage/env.h"

#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <string_view>
#include <thread>
#include <vector>

namespace paradox {
namespace {

// Non-empty '/'-separated parts of p.
void Split(std::string_view p, std::vector<std::string_view>& out) {
  size_t i = 0;
  while (i < p.size()) {
    if (p[i] == '/') {
      ++i;
      continue;
    }
    const size_t j = std::min(p.find('/', i), p.size());
    out.push_back(p.substr(i, j - i));
    i = j;
  }
}

std::string JoinComponents(bool absolute, const std::vector<std::string_view>& parts) {
  std::string out = absolute ? "/" : "";
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) out += '/';
    out += parts[i];
  }
  return out.empty() ? "." : out;
}

// True when p is as NormalizePath leaves it: no empty, "." or ".." part and no '/' at the end.
bool Normal(std::string_view p) {
  if (p.empty()) return false;
  if (p == "/") return true;
  if (p.back() == '/') return false;
  for (size_t i = p[0] == '/' ? 1 : 0; i <= p.size();) {
    const size_t j = std::min(p.find('/', i), p.size());
    const std::string_view part = p.substr(i, j - i);
    if (part.empty() || part == "." || part == "..") return false;
    i = j + 1;
  }
  return true;
}

}  // namespace

int ProcessId() {
  static std::atomic<int> pid{0};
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
    if (pause < std::chrono::milliseconds(50)) pause *= 2;
  }
}

std::string DirName(const std::string& path) {
  auto pos = path.find_last_of('/');
  if (pos == std::string::npos) return ".";
  if (pos == 0) return "/";
  return path.substr(0, pos);
}

std::string BaseName(const std::string& path) {
  auto pos = path.find_last_of('/');
  return pos == std::string::npos ? path : path.substr(pos + 1);
}

std::string JoinPath(const std::string& dir, const std::string& name) {
  if (dir.empty() || dir == ".") return name;
  if (dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

// Lexical: "a/b/../c" -> "a/c", "./x" -> "x". Most paths given are clean already.
std::string NormalizePath(const std::string& p) {
  if (Normal(p)) return p;
  std::vector<std::string_view> parts, out;
  Split(p, parts);
  for (std::string_view c : parts) {
    if (c == ".") continue;
    if (c == ".." && !out.empty() && out.back() != "..") {
      out.pop_back();
      continue;
    }
    out.push_back(c);
  }
  return JoinComponents(!p.empty() && p[0] == '/', out);
}

// A path that leads from folder `from` to `to`, so stations that mount the share at different
// places still agree. Worked on the clean texts in place: asked for every file of every commit.
std::string RelativePath(const std::string& from, const std::string& to) {
  std::string fromClean, toClean;
  std::string_view f = from, t = to;
  if (!Normal(f)) f = fromClean = NormalizePath(from);
  if (!Normal(t)) t = toClean = NormalizePath(to);
  if ((f[0] == '/') != (t[0] == '/')) return std::string(t);
  // The next part at or after i (empty at the end), i moved past it.
  auto next = [](std::string_view p, size_t& i) {
    while (i < p.size() && p[i] == '/') ++i;
    const size_t j = std::min(p.find('/', i), p.size());
    const std::string_view part = p.substr(i, j - i);
    i = j;
    return part;
  };
  size_t fi = 0, ti = 0;
  for (;;) {
    size_t fn = fi, tn = ti;
    const std::string_view a = next(f, fn), b = next(t, tn);
    if (a.empty() || a != b) break;
    fi = fn;
    ti = tn;
  }
  std::string out;
  for (size_t i = fi; !next(f, i).empty();) out += out.empty() ? ".." : "/..";
  while (ti < t.size() && t[ti] == '/') ++ti;
  if (ti < t.size()) {
    if (!out.empty()) out += '/';
    out += t.substr(ti);
  }
  return out.empty() ? "." : out;
}

}  // namespace paradox
