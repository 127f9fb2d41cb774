/*
 * Lists a folder sorted and, for local folders with a stamp, keeps the listing per Env and folder,
 * giving it back while the folder's stamp is unchanged. The process-wide cache is emptied when a
 * forked child first uses it.
 */
#include "platform/paradox/storage/folder_names.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>
#include <utility>

namespace paradox {
namespace {

constexpr size_t kMaxFolders = 64;
// Well past a tick of any local file system's clock.
constexpr int64_t kSettledNs = 100000000;

struct Listing {
  FileStamp stamp;
  std::shared_ptr<const std::vector<std::string>> names;
};

struct Cache {
  std::mutex mu;
  int pid = 0;
  std::map<std::pair<Env*, std::string>, Listing> folders;
};

Cache& TheCache() {
  static Cache* c = new Cache;  // never destroyed: tables may open during exit
  return *c;
}

int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

std::shared_ptr<const std::vector<std::string>> SortedFolderNames(Env& env, const std::string& dir) {
  // Any change from now on gives the folder times past this.
  const int64_t settled = NowNs() - kSettledNs;
  FileStamp before;
  // A folder that is not local or has no stamp is listed on every call and never kept.
  const bool stamped = env.localFolder(dir) && env.fileStamp(dir, before);
  Cache& c = TheCache();
  const auto key = std::make_pair(&env, dir);
  if (stamped) {
    std::lock_guard<std::mutex> g(c.mu);
    if (c.pid != ProcessId()) {
      c.folders.clear();
      c.pid = ProcessId();
    }
    auto it = c.folders.find(key);
    if (it != c.folders.end() && it->second.stamp == before) return it->second.names;
  }
  std::vector<std::string> listed = env.listDir(dir);
  std::sort(listed.begin(), listed.end());
  auto names = std::make_shared<const std::vector<std::string>>(std::move(listed));
  if (!stamped) return names;
  FileStamp after;
  // Kept only if the stamp was the same before and after listing and both times are older than
  // settled: a change 50 ms ago is inside the 100 ms window, so that listing is not kept.
  if (!env.fileStamp(dir, after) || !(after == before) || before.modifiedNs > settled || before.changedNs > settled)
    return names;
  std::lock_guard<std::mutex> g(c.mu);
  if (c.pid != ProcessId()) return names;
  // At 64 folders, a new folder empties the whole cache.
  if (c.folders.size() >= kMaxFolders && !c.folders.count(key)) c.folders.clear();
  c.folders[key] = Listing{before, names};
  return names;
}

}  // namespace paradox
