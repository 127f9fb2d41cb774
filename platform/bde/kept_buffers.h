#pragma once
// The big buffers of a query (an inner table read whole, its hash, the packed answer) are kept
// for the thread's next query instead of going back to the system: the first write to fresh
// memory costs more than the work done in it, and a listing runs query after query. One buffer
// of each kind is kept, up to kKeptBufferBytes, until ReleaseKeptBuffers.
#include <cstddef>
#include <vector>

namespace bde {

inline constexpr size_t kKeptBufferBytes = size_t(8) << 20;

enum class KeptKind { InnerRows, InnerHash, Answer };

template <class T, KeptKind K>
std::vector<T>& KeptSlot() {
  thread_local std::vector<T> kept;
  return kept;
}

// An empty vector with the memory kept last for this kind (none when nothing was kept).
template <KeptKind K, class T>
void TakeKept(std::vector<T>& v) {
  std::vector<T>& kept = KeptSlot<T, K>();
  if (kept.capacity() <= v.capacity()) return;
  v.swap(kept);
  v.clear();
  std::vector<T>().swap(kept);
}

// Leaves `v` empty; its memory is kept for the next TakeKept when bigger than what is kept and
// within the limit, else it goes.
template <KeptKind K, class T>
void Keep(std::vector<T>& v) {
  std::vector<T>& kept = KeptSlot<T, K>();
  if (v.capacity() > kept.capacity() && v.capacity() * sizeof(T) <= kKeptBufferBytes) {
    v.clear();
    kept.swap(v);
  }
  std::vector<T>().swap(v);
}

// The memory kept for this thread's next query goes back to the system: a long task that runs
// no query (a listing's pages) does not hold it meanwhile.
void ReleaseKeptBuffers();
// The bytes kept for this thread's next query.
size_t KeptBufferBytes();

}  // namespace bde
