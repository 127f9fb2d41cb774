/*
 * Works out a .DB file's layout from its length and the six-byte head of each data block. It tries
 * every header size in 0x800 steps up to 0x8000 and every block size of 1 to 32 KiB that divides
 * the rest of the file. Read scores one candidate by the rows in blocks whose next and previous
 * links agree, and it finds the longest linked chain. GeometryOfFile keeps the best candidate, and
 * GeometryDisagreements lists the header words that differ from it. KeyFieldsOfPrimaryIndex
 * separately checks that a primary index matches the table's leading fields.
 */
#include "platform/paradox/format/geometry.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <tuple>

#include "platform/paradox/format/format_errors.h"
#include "platform/paradox/storage/env.h"
#include "platform/paradox/storage/errors.h"

namespace paradox {

namespace {

using codec::Le16;

constexpr uint32_t kUnit = 0x800;  // headers come in units of this size
constexpr uint32_t kLargestHeader = 0x8000;
constexpr int kLargestBlockKiB = 32;

// The first six bytes of a data block, read little-endian: next and previous block numbers, with 0
// meaning none, and the offset of the block's last record. A negative offset counts as a free
// block.
struct BlockHead {
  uint16_t next, prev;
  int16_t last;
};

// One reading of the file: header size and block size, and what the blocks say under it.
struct Reading {
  FileGeometry g;
  uint64_t rows = 0;      // rows of blocks whose links agree both ways
  uint32_t unlinked = 0;  // used blocks whose links do not agree
};

Reading Read(File& f, uint64_t size, uint32_t hs, int bs, int rs) {
  Reading r;
  r.g.headerSize = uint16_t(hs);
  r.g.blockSize = bs;
  // Blocks are numbered from 1, and block i starts at hs + (i - 1) * bs.
  const uint32_t n = uint32_t((size - hs) / uint64_t(bs));
  r.g.blocks = n;
  // The number of records a block holds after its six-byte head, e.g. 2048-byte blocks of 100-byte
  // records hold 20.
  const int cap = (bs - 6) / rs;
  std::vector<BlockHead> heads(size_t(n) + 1, BlockHead{0, 0, -1});
  uint8_t b[6];
  for (uint32_t i = 1; i <= n; ++i) {
    // A short read stops early and leaves the remaining heads at next 0, prev 0, last -1, so they
    // count as free.
    if (f.read(hs + uint64_t(i - 1) * uint64_t(bs), b, 6) != 6) break;
    heads[i] = {Le16(b), Le16(b + 2), int16_t(Le16(b + 4))};
  }
  auto used = [&](uint32_t i) {
    const int last = heads[i].last;
    // A block is used when last is a whole number of records in and within capacity; last 0 means
    // one record.
    return last >= 0 && last % rs == 0 && last / rs < cap;
  };
  auto linked = [&](uint32_t i) {
    const BlockHead& h = heads[i];
    // Links must stay in range and not point to the block itself. Each neighbour must be used and
    // must point back.
    if (h.next > n || h.prev > n || h.next == i || h.prev == i) return false;
    if (h.next && (!used(h.next) || heads[h.next].prev != i)) return false;
    if (h.prev && (!used(h.prev) || heads[h.prev].next != i)) return false;
    return true;
  };
  std::vector<bool> good(size_t(n) + 1, false);
  for (uint32_t i = 1; i <= n; ++i) {
    if (!used(i)) {
      // Only a negative last counts as free; a count that is not sound makes a block neither used
      // nor free.
      if (heads[i].last < 0) ++r.g.freeBlocks;
      continue;
    }
    // For example, last 300 with 100-byte records gives 4 rows.
    const uint32_t rows = uint32_t(heads[i].last / rs + 1);
    r.g.usedRecords += rows;
    good[i] = linked(i);
    if (good[i])
      r.rows += rows;
    else
      ++r.unlinked;
  }
  // The longest chain from a block nothing precedes.
  for (uint32_t i = 1; i <= n; ++i) {
    // Chains start only at good blocks that have no previous block.
    if (!good[i] || heads[i].prev != 0) continue;
    uint32_t blocks = 0, records = 0, at = i, last = i;
    // The walk ends at the first missing or unsound block and never takes more than n + 1 steps.
    while (at && good[at] && blocks <= n) {
      ++blocks;
      records += uint32_t(heads[at].last / rs + 1);
      last = at;
      at = heads[at].next;
    }
    // A strict comparison, so among equally long chains the one starting at the lowest block
    // number wins.
    if (blocks > r.g.chainBlocks) {
      r.g.chainBlocks = blocks;
      r.g.records = records;
      r.g.firstBlock = uint16_t(i);
      r.g.lastBlock = uint16_t(last);
    }
  }
  return r;
}

}  // namespace

FileGeometry GeometryOfFile(const TableHeader& h, File& f) {
  const uint64_t size = f.size();
  const int rs = h.recordSize;
  const uint16_t words[] = {h.u16(hdr::HeaderSize), h.u16(hdr::FileBlocks)};
  // The header stores the block size in KiB; byteSize is the same size in bytes.
  const int byteSize = h.u8(hdr::MaxTableSize) * 1024;
  auto agreement = [&](const Reading& r) {
    // Scores 0 to 3 by how many of header size, block size and block count equal the header's
    // words.
    return int(r.g.headerSize == words[0]) + int(r.g.blockSize == byteSize) + int(r.g.blocks == words[1]);
  };
  std::optional<Reading> best;
  // Tuples compare left to right. The last element prefers the larger block size when everything
  // else ties.
  auto better = [&](const Reading& a, const Reading& b) {
    // most linked rows, fewest blocks whose links disagree, most header words agreeing, the
    // smallest header
    return std::make_tuple(a.rows, -int64_t(a.unlinked), agreement(a), -int(a.g.headerSize), a.g.blockSize) >
           std::make_tuple(b.rows, -int64_t(b.unlinked), agreement(b), -int(b.g.headerSize), b.g.blockSize);
  };
  // A non-positive record size skips every reading and falls back to the header's parsed sizes.
  if (rs > 0) {
    // The header's own reading first: a sound file is read once.
    if (words[0] >= kUnit && words[0] % kUnit == 0 && byteSize > 0 && size >= words[0] &&
        (size - words[0]) % uint64_t(byteSize) == 0) {
      Reading own = Read(f, size, words[0], byteSize, rs);
      // The header's reading is accepted at once only under four conditions: every used block is
      // linked, the block count matches, every block is in the chain or free, and the chain's rows
      // equal the stored record count. Otherwise that reading becomes the best so far.
      if (own.unlinked == 0 && own.g.blocks == words[1] && own.g.chainBlocks + own.g.freeBlocks == own.g.blocks &&
          own.g.records == h.numRecords())
        return own.g;
      best = own;
    }
    for (uint32_t hs = kUnit; hs <= kLargestHeader && hs <= size; hs += kUnit)
      for (int k = 1; k <= kLargestBlockKiB; ++k) {
        const int bs = k * 1024;
        // Skips block sizes that cannot hold one record, do not divide the data length, or give
        // more blocks than a 16-bit block number can reach.
        if (bs - 6 < rs || (size - hs) % uint64_t(bs) != 0 || (size - hs) / uint64_t(bs) > 0xFFFF) continue;
        if (hs == words[0] && bs == byteSize) continue;  // read above
        Reading r = Read(f, size, hs, bs, rs);
        if (!best || better(r, *best)) best = std::move(r);
      }
  }
  if (!best) {
    FileGeometry g;
    g.headerSize = h.headerSize;
    g.blockSize = h.blockSize;
    return g;
  }
  return best->g;
}

std::vector<HeaderWordFix> GeometryDisagreements(const TableHeader& h, const FileGeometry& g) {
  std::vector<HeaderWordFix> out;
  // A zero block size yields no disagreements.
  if (g.blockSize == 0) return out;
  auto check = [&](int off, int width, uint32_t now) {
    // Reads the stored word at its own width, so it compares as an unsigned value against now.
    const uint32_t was = width == 1 ? h.u8(off) : width == 2 ? h.u16(off) : h.u32(off);
    if (was != now) out.push_back({off, width, was, now});
  };
  check(hdr::HeaderSize, 2, g.headerSize);
  check(hdr::MaxTableSize, 1, uint32_t(g.blockSize / 1024));
  check(hdr::FileBlocks, 2, g.blocks);
  // The chain's ends and rows only when every block is in it or free: a broken chain is
  // reported as such.
  if (g.chainBlocks + g.freeBlocks == g.blocks) {
    check(hdr::FirstBlock, 2, g.firstBlock);
    check(hdr::LastBlock, 2, g.lastBlock);
    check(hdr::NumRecords, 4, g.records);
  }
  return out;
}

std::string DescribeFixes(const std::vector<HeaderWordFix>& fixes) {
  std::string s;
  char buf[64];
  for (const HeaderWordFix& x : fixes) {
    // Entries are joined with "; ", each as a hex offset with old and new values, e.g. "0x02: 2048
    // -> 4096".
    std::snprintf(buf, sizeof buf, "%s0x%02X: %u -> %u", s.empty() ? "" : "; ", x.offset, x.was, x.now);
    s += buf;
  }
  return s;
}

int KeyFieldsOfPrimaryIndex(Env& env, const std::string& pxPath, const TableHeader& h, std::string& why) {
  TableHeader x;
  try {
    // A missing index file or an unreadable header gives 0, with the reason in why, rather than
    // throwing.
    if (!env.exists(pxPath)) {
      why = "a tabela não tem índice primário";
      return 0;
    }
    x = ReadTableHeader(env, pxPath);
  } catch (const EParadox& e) {
    why = std::string("índice primário ilegível: ") + e.what();
    return 0;
  }
  const int n = int(x.fields.size());
  // The index must be a primary index with at least one field and no more fields than the table.
  // Each of its fields must match the table's field at the same position in type and size; names
  // are not compared.
  bool same = x.fileType == kPrimaryIndex && n >= 1 && n <= int(h.fields.size());
  for (int i = 0; same && i < n; ++i)
    same = x.fields[size_t(i)].type == h.fields[size_t(i)].type && x.fields[size_t(i)].size == h.fields[size_t(i)].size;
  if (!same) {
    why = "o índice primário não descreve os primeiros campos da tabela";
    return 0;
  }
  return n;
}

}  // namespace paradox
