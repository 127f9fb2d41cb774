#include "platform/bde/kept_buffers.h"

#include <cstdint>

namespace bde {

// The kinds as the query's parts keep them (paradox_vtab.cpp, packed_rows.cpp).
void ReleaseKeptBuffers() {
  std::vector<uint8_t>().swap(KeptSlot<uint8_t, KeptKind::InnerRows>());
  std::vector<uint32_t>().swap(KeptSlot<uint32_t, KeptKind::InnerHash>());
  std::vector<char>().swap(KeptSlot<char, KeptKind::Answer>());
}

size_t KeptBufferBytes() {
  return KeptSlot<uint8_t, KeptKind::InnerRows>().capacity() +
         KeptSlot<uint32_t, KeptKind::InnerHash>().capacity() * sizeof(uint32_t) +
         KeptSlot<char, KeptKind::Answer>().capacity();
}

}  // namespace bde
