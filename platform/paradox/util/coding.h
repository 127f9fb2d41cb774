// The byte order of every number the engine stores: little-endian words of the tables' headers and
// blocks, of the lock file and of the journals. Below both the format and the storage, which use it.
#pragma once

#include <cstdint>

namespace paradox::codec {

inline uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t Le32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline void SetLe16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
inline void SetLe32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}
inline uint64_t Le64(const uint8_t* p) { return Le32(p) | (uint64_t(Le32(p + 4)) << 32); }
inline void SetLe64(uint8_t* p, uint64_t v) {
  SetLe32(p, uint32_t(v));
  SetLe32(p + 4, uint32_t(v >> 32));
}

}  // namespace paradox::codec
