/*
 * Reads, writes, frees and checks the blob values a record field points at in the .MB file. A
 * field holds a leader (f.size-10 bytes) with the value's start, then a 10-byte tail: a 32-bit
 * offset|index, a 32-bit length and a 16-bit modification number. Offset 0 means the value lies in
 * the leader; otherwise an index of 0xFF names a type-2 block holding one value, and 0–63 names a
 * slot of a type-3 block shared by small values. Reads go through the table's held transaction, so
 * values stored earlier in it are read back.
 */
#include "platform/paradox/format/blobs.h"

#include <cstring>
#include <vector>

#include "platform/paradox/format/format_errors.h"
#include "platform/paradox/storage/errors.h"
#include "platform/paradox/storage/journal.h"
#include "platform/paradox/storage/lockfile.h"

namespace paradox {

using codec::Le16;
using codec::Le32;
using codec::SetLe16;
using codec::SetLe32;

namespace {
// Block starts are multiples of kUnit, so the low 8 bits of an offset are free to carry the index.
constexpr uint32_t kUnit = 4096;
constexpr size_t kSubAllocMax = 2048;  // larger values get blocks of their own
// A graphic value carries 8 more bytes of header, counted in its stored length.
int HeadSize(const FieldDesc& f) { return f.type == FieldType::Graphic ? 17 : 9; }
// A type-2 block's head is 9 bytes, or 17 for graphics, whose 8 extra bytes count in the stored
// length; readers subtract ExtraLen.
uint32_t ExtraLen(const FieldDesc& f) { return f.type == FieldType::Graphic ? 8 : 0; }
}  // namespace

File& MbFile::file() {
  // Opened on first use; after closeFile the next read reopens it.
  if (!file_) file_ = env_.open(path_, false, true);
  return *file_;
}

size_t MbFile::readAt(uint64_t off, void* buf, size_t n) {
  WriteTx* held = held_ ? held_->heldWrites : nullptr;
  // When the held transaction has written this file, reading through it shows its not yet
  // committed blocks.
  if (held && held->touches(path_)) return held->read(path_, off, buf, n);
  return file().read(off, buf, n);
}

bool MbFile::exists() { return env_.exists(path_); }

void MbFile::CreateFile(WriteTx& tx, const std::string& path) {
  // A new .MB is a single 4 KiB header block of type 0, created and written through the
  // transaction like every other change.
  std::vector<uint8_t> h(kUnit, 0);
  h[0] = 0;           // header block
  SetLe16(&h[1], 1);  // one 4 KiB unit
  const uint8_t sig[] = {0x82, 0x73, 0x02, 0x00, 0x29};
  std::memcpy(&h[5], sig, sizeof sig);
  SetLe16(&h[0x13], 0x0800);
  SetLe16(&h[0x29], 0x02A1);
  tx.createFile(path);
  tx.write(path, 0, h.data(), h.size());
}

std::string MbFile::readBlob(const uint8_t* p, const FieldDesc& f) {
  const int leader = f.size - 10;
  const uint8_t* tail = p + leader;
  uint32_t offIdx = Le32(tail), len = Le32(tail + 4);
  // Offset 0: the value is in the leader, its length capped at the leader's size.
  if (offIdx == 0) return std::string(reinterpret_cast<const char*>(p), std::min<uint32_t>(len, uint32_t(leader)));
  uint32_t index = offIdx & 0xFF;
  uint64_t blockStart = offIdx & ~uint32_t(0xFF);
  uint8_t head[17];
  // At least 9 head bytes are needed: block type, unit count and stored length.
  if (readAt(blockStart, head, sizeof head) < 9) throw ECorruptTable("blob beyond the end of " + path_);
  const uint32_t stored = len;
  if (len < ExtraLen(f)) throw ECorruptTable("graphic blob shorter than its header in " + path_);
  len -= ExtraLen(f);
  // The record's length is checked against the block's own before anything is allocated: a
  // damaged length must neither allocate gigabytes nor return another blob's bytes.
  if (head[0] == 2) {
    if (index != 0xFF) throw ECorruptTable("single blob with a sub-allocation index in " + path_);
    if (Le32(&head[3]) != stored) throw ECorruptTable("blob length differs from its record in " + path_);
    // (other writers leave the file's last block short of its units)
    const uint64_t at = blockStart + uint64_t(HeadSize(f)), end = at + len;
    uint8_t last;
    // The value must end within the block's units and its last byte must be readable: with 1 unit,
    // head 9 and len 5000, the end 5009 is past 4096, so the block is rejected as corrupt.
    if (end > blockStart + uint64_t(Le16(&head[1])) * kUnit || (len && readAt(end - 1, &last, 1) != 1))
      throw ECorruptTable("blob longer than its block in " + path_);
    std::string out(len, '\0');
    if (readAt(at, out.data(), len) != len) throw ECorruptTable("short blob in " + path_);
    return out;
  }
  if (head[0] == 3) {
    if (index >= 64) throw ECorruptTable("bad blob index in " + path_);
    uint8_t e[5];
    if (readAt(blockStart + 12 + index * 5, e, 5) != 5) throw ECorruptTable("short blob in " + path_);
    // A chunk count of 0 marks a freed slot, as release leaves it; stored 40 needs 3 chunks with 8
    // in the last, stored 32 needs 2 with 16 or 0, and the slot must end within one unit.
    if (e[1] == 0) throw ECorruptTable("deleted blob referenced in " + path_);
    // chunks of 16 bytes, and the bytes used in the last one (16 may be written as 0)
    if ((uint64_t(stored) + 15) / 16 != e[1] || stored % 16 != e[4] % 16 || (uint32_t(e[0]) + e[1]) * 16 > kUnit)
      throw ECorruptTable("blob length differs from its block in " + path_);
    std::string out(len, '\0');
    // The data starts at chunk e[0] from the block start, past any graphic header.
    uint64_t at = blockStart + uint64_t(e[0]) * 16 + ExtraLen(f);
    if (readAt(at, out.data(), len) != len) throw ECorruptTable("short blob in " + path_);
    return out;
  }
  // Any other type, such as 4 for a freed block, holds no value.
  throw ECorruptTable("blob points at a block of type " + std::to_string(head[0]) + " in " + path_);
}

std::string MbFile::check(const uint8_t* p, const FieldDesc& f) {
  try {
    // Only Paradox errors become the message; any other exception propagates to the caller.
    readBlob(p, f);
    return "";
  } catch (const EParadox& e) {
    return e.what();
  }
}

void MbFile::store(WriteTx& tx, uint8_t* p, const FieldDesc& f, const std::string& value) {
  const int leader = f.size - 10;
  // Zeroing first makes an empty value a blank field: offset 0 and length 0.
  std::memset(p, 0, size_t(f.size));
  if (value.empty()) return;  // blank
  uint8_t* tail = p + leader;
  std::memcpy(p, value.data(), std::min(value.size(), size_t(leader)));
  // A value that fits keeps offset 0 and only its length in the tail; graphic and OLE values
  // always go to the .MB, even when short.
  if (value.size() <= size_t(leader) && f.type != FieldType::Graphic && f.type != FieldType::OLE) {
    SetLe32(tail + 4, uint32_t(value.size()));
    return;
  }
  // The header block is written first when the file is missing or empty.
  if (!env_.exists(path_) || tx.size(path_) == 0) CreateFile(tx, path_);
  if (f.type != FieldType::Graphic && value.size() <= kSubAllocMax) {
    storeSubAllocated(tx, tail, value);
    return;
  }
  const uint64_t end = tx.size(path_);
  // The block starts at the next unit boundary: an end of 5000 gives 8192, and head 9 plus 5000
  // bytes of value need 2 units.
  const uint64_t start = (end + kUnit - 1) / kUnit * kUnit;
  const size_t hs = size_t(HeadSize(f));
  const uint64_t units = (hs + value.size() + kUnit - 1) / kUnit;
  // The offset must fit 32 bits with its low byte left for the index.
  if (start + units * kUnit > 0xFFFFFF00ull) throw EParadox(errc::Unsupported, "blob file full: " + path_);
  const uint32_t stored = uint32_t(value.size()) + ExtraLen(f);
  std::vector<uint8_t> b(size_t(units * kUnit), 0);
  b[0] = 2;
  SetLe16(&b[1], uint16_t(units));
  SetLe32(&b[3], stored);
  SetLe16(&b[7], 1);
  std::memcpy(b.data() + hs, value.data(), value.size());
  tx.write(path_, start, b.data(), b.size());
  // Index 0xFF marks a single-value block.
  SetLe32(tail, uint32_t(start) | 0xFF);
  SetLe32(tail + 4, stored);
  SetLe16(tail + 8, 1);
}

// Small values share a block: a table of 64 entries (offset/16, 16-byte chunks, mod#,
// bytes in the last chunk) and the data in 16-byte chunks from 0x150. Only the last
// block of the file is filled further; pack gathers what deletes leave behind.
void MbFile::storeSubAllocated(WriteTx& tx, uint8_t* tail, const std::string& value) {
  const uint64_t end = tx.size(path_);
  const uint32_t chunks = uint32_t((value.size() + 15) / 16);
  std::vector<uint8_t> b(kUnit, 0);
  // the shared block we filled last, while nobody has appended after it
  uint64_t at = (lastSub_ && lastSubEnd_ == end) ? lastSub_ : 0;
  int slot = -1;
  uint32_t freeChunk = 0x150 / 16;
  if (at && tx.read(path_, at, b.data(), kUnit) == kUnit && b[0] == 3) {
    // Scanning down picks the highest free slot and finds the first chunk past every used one.
    for (int i = 63; i >= 0; --i) {
      const uint8_t* e = &b[12 + size_t(i) * 5];
      if (e[0] == 0) {
        if (slot < 0) slot = i;
      } else {
        freeChunk = std::max<uint32_t>(freeChunk, uint32_t(e[0]) + e[1]);
      }
    }
    // Data starts at chunk 21 (0x150/16) and a unit has 256 chunks; a value that no longer fits
    // gets a fresh block.
    if (slot >= 0 && freeChunk + chunks > kUnit / 16) slot = -1;
  }
  if (slot < 0) {  // a fresh block at the end
    // A fresh block starts at a unit boundary and is filled from slot 63 downward.
    at = (end + kUnit - 1) / kUnit * kUnit;
    std::fill(b.begin(), b.end(), 0);
    b[0] = 3;
    SetLe16(&b[1], 1);
    slot = 63;
    freeChunk = 0x150 / 16;
  }
  uint8_t* e = &b[12 + size_t(slot) * 5];
  e[0] = uint8_t(freeChunk);
  e[1] = uint8_t(chunks);
  SetLe16(&e[2], 1);
  // Bytes used in the last chunk: 40 bytes give 3 chunks and 40-32 = 8; 32 bytes give 16.
  e[4] = uint8_t(value.size() - (chunks - 1) * 16);
  std::memcpy(&b[size_t(freeChunk) * 16], value.data(), value.size());
  tx.write(path_, at, b.data(), b.size());
  lastSub_ = at;
  // The size after this write is remembered, so a later append to the file ends the reuse of this
  // block.
  lastSubEnd_ = tx.size(path_);
  SetLe32(tail, uint32_t(at) | uint32_t(slot));
  SetLe32(tail + 4, uint32_t(value.size()));
  SetLe16(tail + 8, 1);
}

void MbFile::release(WriteTx& tx, const uint8_t* p, const FieldDesc& f) {
  const uint8_t* tail = p + (f.size - 10);
  uint32_t offIdx = Le32(tail);
  // Values held in the leader own no blocks.
  if (offIdx == 0) return;
  uint64_t blockStart = offIdx & ~uint32_t(0xFF);
  uint8_t head[3];
  if (!env_.exists(path_) || tx.read(path_, blockStart, head, 3) != 3) return;
  if (head[0] == 2) {
    uint16_t units = Le16(&head[1]);
    for (uint16_t u = 0; u < units; ++u) {
      uint8_t four = 4;
      // The first byte of each unit becomes 4, so the block no longer reads as type 2 and readBlob
      // rejects references to it.
      tx.write(path_, blockStart + uint64_t(u) * kUnit, &four, 1);
    }
  } else if (head[0] == 3) {
    uint32_t index = offIdx & 0xFF;
    if (index < 64) {
      uint8_t zero[5] = {0, 0, 0, 0, 0};
      // Zeroing the entry sets its chunk count to 0, which readBlob reports as deleted.
      tx.write(path_, blockStart + 12 + index * 5, zero, 5);
    }
  }
}

}  // namespace paradox
