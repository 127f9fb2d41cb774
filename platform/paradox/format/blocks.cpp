/*
 * Implements a file of fixed-size records kept in a doubly linked chain of blocks after a header.
 * Each block starts with a 6-byte head (next block, previous block, byte offset of its last
 * record), followed by its records. load() builds the in-memory chain, per-block counts, first
 * keys, row prefix sums and free list, either from the index file's level-1 entries or by walking
 * the block links; posOfRow, bound and recordAt then reach a row or key with one block read. Reads
 * go through the write transaction holding pending changes of the path, when there is one. Changes
 * edit cached blocks, write only changed byte ranges through the WriteTx, keep the chain vectors
 * in step, widen the range the index must rewrite, and end by syncing or writing the header.
 */
#include "platform/paradox/format/blocks.h"

#include <algorithm>
#include <cstring>

#include "platform/paradox/format/format_errors.h"
#include "platform/paradox/storage/errors.h"
#include "platform/paradox/storage/journal.h"
#include "platform/paradox/storage/lockfile.h"

namespace paradox {

using codec::Le16;
using codec::SetLe16;

// The file is opened on first use only; readThrough() can supply one instead, and closeFile() or
// forgetReads() drop it so the next call opens it again.
File& BlockFile::file() {
  if (!file_) file_ = env_.open(path_, false, true);
  return *file_;
}

// The statement's writer is checked before the lock file's held-back writes, so its pending bytes
// for the path win; nullptr means the file on disk is current.
WriteTx* BlockFile::through(const std::string& path) {
  if (writer_ && writer_->touches(path)) return writer_;
  WriteTx* held = held_ ? held_->heldWrites : nullptr;
  return held && held->touches(path) ? held : nullptr;
}

// Routing through through(path_) makes the file look, while a write is pending, as the transaction
// would leave it; fileSize() does the same for the size.
size_t BlockFile::readAt(uint64_t off, void* buf, size_t n) {
  WriteTx* w = through(path_);
  return w ? w->read(path_, off, buf, n) : file().read(off, buf, n);
}

uint64_t BlockFile::fileSize() {
  WriteTx* w = through(path_);
  return w ? w->size(path_) : file().size();
}

// The header is read up to 0x800 bytes first; when the 16-bit value at offset 2, taken as the
// header's length, is larger, the buffer grows to it and is read again, e.g. 0x1000 gives a second
// read of 4096 bytes. A short read leaves the buffer at what was read.
std::vector<uint8_t> BlockFile::readHeader() {
  WriteTx* w = through(path_);
  if (!w) return ReadHeaderBytes(file());
  std::vector<uint8_t> b(0x800);
  b.resize(w->read(path_, 0, b.data(), b.size()));
  if (b.size() >= 4 && Le16(&b[2]) > 0x800) {
    b.resize(Le16(&b[2]));
    b.resize(w->read(path_, 0, b.data(), b.size()));
  }
  return b;
}

void WriteChanged(WriteTx& tx, const std::string& path, uint64_t off, const uint8_t* before, const uint8_t* now,
                  size_t n) {
  if (!before) {
    tx.write(path, off, now, n);
    return;
  }
  const uint8_t* old = before;
  // Large equal stretches are skipped a chunk at a time, the edges found a word, then a byte, at
  // a time.
  constexpr size_t kChunk = 512, kWord = 8;
  // s stops at the first differing byte: with n 2048 and the first difference at 1030, the chunk
  // loop stops at 1024, the word loop cannot pass 1024..1032, and the byte loop stops at 1030.
  size_t s = 0;
  while (s + kChunk <= n && std::memcmp(old + s, now + s, kChunk) == 0) s += kChunk;
  while (s + kWord <= n && std::memcmp(old + s, now + s, kWord) == 0) s += kWord;
  while (s < n && old[s] == now[s]) ++s;
  // Identical bytes write nothing at all.
  if (s == n) return;
  // e scans back from the end but never below s, so [s, e) runs from the first to the last
  // differing byte.
  size_t e = n;
  while (e >= s + kChunk && std::memcmp(old + e - kChunk, now + e - kChunk, kChunk) == 0) e -= kChunk;
  while (e >= s + kWord && std::memcmp(old + e - kWord, now + e - kWord, kWord) == 0) e -= kWord;
  while (e > s && old[e - 1] == now[e - 1]) --e;
  tx.write(path, off + s, now + s, e - s);
}

int BlockFile::blockCount(const std::vector<uint8_t>& b) const {
  // Offset 4 holds the signed byte offset of the block's last record, so count = offset /
  // recordSize + 1: with recordSize 30, 60 gives 3 records and -30 gives an empty block.
  int16_t last = int16_t(Le16(&b[4]));
  return last / h_.recordSize + 1;
}

void BlockFile::setBlockCount(std::vector<uint8_t>& b, int count) const {
  // Inverse of blockCount: count 0 stores -recordSize as a 16-bit value.
  SetLe16(&b[4], uint16_t(int16_t((count - 1) * h_.recordSize)));
}

// All state from the previous load is cleared first, so a throw midway leaves the chain only as
// far as it was walked, never a stale one.
void BlockFile::load(bool walk) {
  cache_.clear();
  diskHeader_ = readHeader();
  h_ = TableHeader::Parse(diskHeader_);
  chain_.clear();
  counts_.clear();
  firstKeys_.clear();
  freeList_.clear();
  const uint16_t fileBlocks = h_.u16(hdr::FileBlocks);
  const uint64_t fsize = fileSize();
  // seen is indexed by block number 1..fileBlocks; it catches loops in the chain and later ends
  // the free-list walk at a block already in the chain.
  std::vector<bool> seen(size_t(fileBlocks) + 1, false);
  if (!walk && loadChainFromIndex()) {
    for (uint16_t b : chain_) seen[b] = true;
  }
  // n starts at 0, skipping the walk, when the index supplied the chain.
  uint16_t n = chain_.empty() ? h_.u16(hdr::FirstBlock) : 0;
  uint16_t prev = 0;
  // Only each block's head is read during the walk: the three link and offset words and the first
  // key.
  std::vector<uint8_t> head(6 + size_t(std::max(keyLen_, 0)));
  while (n != 0) {
    // A number past FileBlocks or met twice means a bad link or a loop.
    if (n > fileBlocks || seen[n]) throw ECorruptTable("corrupt block chain in " + path_);
    seen[n] = true;
    if (blockOffset(n) + h_.blockSize > fsize) throw ECorruptTable("block beyond end of " + path_);
    if (readAt(blockOffset(n), head.data(), head.size()) != head.size()) throw ECorruptTable("short block in " + path_);
    // The back link must name the block walked from, 0 for the first.
    if (Le16(&head[2]) != prev) throw ECorruptTable("broken back link in " + path_);
    int c = int16_t(Le16(&head[4])) / h_.recordSize + 1;
    // More than capacity() records could not fit in the block.
    if (c < 0 || c > capacity()) throw ECorruptTable("bad record count in a block of " + path_);
    chain_.push_back(n);
    counts_.push_back(uint32_t(c));
    firstKeys_.emplace_back(reinterpret_cast<const char*>(head.data() + 6), size_t(keyLen_));
    prev = n;
    n = Le16(&head[0]);
  }
  // The free list is followed leniently: a bad number, a repeat or a short read just ends it
  // without an error.
  uint16_t fr = h_.u16(hdr::FirstFreeBlock);
  while (fr != 0 && fr <= fileBlocks && !seen[fr]) {
    seen[fr] = true;
    freeList_.push_back(fr);
    uint8_t w[2];
    if (readAt(blockOffset(fr), w, 2) != 2) break;
    fr = Le16(w);
  }
  rebuildPrefix();
  // A fresh load marks the whole chain as changed for the index over this file.
  touch(0, SIZE_MAX);
  // Whichever way the chain was found, the block counts must add up to the header's record total.
  if (count() != h_.numRecords()) throw ECorruptTable("record count of the header differs from the blocks in " + path_);
}

// The chain as the index lists it (level-1 entries: first key, block, record count).
// Trusted only when it agrees with the header: our writes change both atomically, and a
// tool that wrote the data alone leaves totals or end blocks that differ.
bool BlockFile::loadChainFromIndex() {
  // Without an index path, a key or any records there is no level-1 list to use, and load() walks
  // the blocks; a storage error reading the index falls back the same way.
  if (indexPath_.empty() || keyLen_ <= 0 || h_.numRecords() == 0) return false;
  std::vector<uint8_t> b;
  try {
    if (WriteTx* w = through(indexPath_)) {
      b.resize(size_t(w->size(indexPath_)));
      b.resize(w->read(indexPath_, 0, b.data(), b.size()));
    } else {
      auto f = env_.open(indexPath_, false, true);
      b.resize(size_t(f->size()));
      b.resize(f->read(0, b.data(), b.size()));
    }
  } catch (const EParadox&) {
    return false;
  }
  if (b.size() < 0x58) return false;
  const size_t hs = Le16(&b[hdr::HeaderSize]), rs = Le16(&b[hdr::RecordSize]);
  const size_t bs = size_t(b[hdr::MaxTableSize]) * 1024;
  // Entries are the key plus three 16-bit numbers, so the record size must be keyLen + 6; an index
  // whose change-count byte differs from the data header's is not used.
  if (rs != size_t(keyLen_) + 6 || bs == 0 || hs == 0 || b[hdr::ChangeCount] != h_.u8(hdr::ChangeCount)) return false;
  const uint16_t fileBlocks = h_.u16(hdr::FileBlocks);
  std::vector<uint16_t> chain;
  std::vector<uint32_t> counts;
  std::vector<std::string> keys;
  uint64_t total = 0;
  uint16_t n = Le16(&b[hdr::FirstBlock]);
  // guard bounds the walk over index blocks, so a link loop in the index ends in a false return.
  for (int guard = 0; n != 0 && guard < 65536; ++guard) {
    size_t off = hs + size_t(n - 1) * bs;
    if (off + bs > b.size()) return false;
    int c = int16_t(Le16(&b[off + 4])) / int(rs) + 1;
    if (c < 0 || size_t(c) > (bs - 6) / rs) return false;
    for (int i = 0; i < c; ++i) {
      const uint8_t* e = &b[off + 6 + size_t(i) * rs];
      uint16_t blk = uint16_t(codec::GetShort(e + keyLen_));
      int cnt = codec::GetShort(e + keyLen_ + 2);
      // Block 0, a block past FileBlocks or a count outside 0..capacity() rejects the whole index.
      if (blk == 0 || blk > fileBlocks || cnt < 0 || cnt > capacity()) return false;
      chain.push_back(blk);
      counts.push_back(uint32_t(cnt));
      keys.emplace_back(reinterpret_cast<const char*>(e), size_t(keyLen_));
      total += uint32_t(cnt);
    }
    n = Le16(&b[off]);
  }
  // Before the index is used: its walk ended, the counts add up to the data header's records, the
  // entry count equals the index header's record count, and the first and last entries name the
  // data header's first and last blocks.
  if (n != 0 || chain.empty() || total != h_.numRecords() || chain.size() != codec::Le32(&b[hdr::NumRecords]) ||
      chain.front() != h_.u16(hdr::FirstBlock) || chain.back() != h_.u16(hdr::LastBlock))
    return false;
  // A data block listed twice rejects the index.
  std::vector<bool> seen(size_t(fileBlocks) + 1, false);
  for (uint16_t blk : chain) {
    if (seen[blk]) return false;
    seen[blk] = true;
  }
  // Members change only here, so every false return leaves them as load() cleared them.
  chain_ = std::move(chain);
  counts_ = std::move(counts);
  firstKeys_ = std::move(keys);
  return true;
}

// Same resets as load() but no chain and no free list: count() is 0, and the next allocBlock grows
// the file past FileBlocks.
void BlockFile::loadHeaderOnly() {
  cache_.clear();
  diskHeader_ = readHeader();
  h_ = TableHeader::Parse(diskHeader_);
  chain_.clear();
  counts_.clear();
  firstKeys_.clear();
  freeList_.clear();
  rebuildPrefix();
  touch(0, SIZE_MAX);
}

bool BlockFile::reloadIfChanged() {
  // Compares the first 0x78 header bytes (fewer for a shorter header) with the parsed header's raw
  // bytes; a short read also counts as a change.
  std::vector<uint8_t> b(std::min<size_t>(h_.raw.size(), 0x78));
  size_t n = readAt(0, b.data(), b.size());
  if (n == b.size() && std::equal(b.begin(), b.end(), h_.raw.begin())) return false;
  load();
  return true;
}

// Entries after `from` are recomputed from prefix_[from], which must already be right: counts
// {3,5,2} give {0,3,8,10}, and a change to block 1 needs only rebuildPrefix(1).
void BlockFile::rebuildPrefix(size_t from) {
  prefix_.resize(chain_.size() + 1);
  if (from == 0) prefix_[0] = 0;
  for (size_t i = from; i < chain_.size(); ++i) prefix_[i + 1] = prefix_[i] + counts_[i];
}

// The returned reference points into the cache; a later block() call may evict it, which is why
// callers that read further blocks copy the bytes first.
const std::vector<uint8_t>& BlockFile::block(uint16_t n) {
  auto it = cache_.find(n);
  if (it != cache_.end()) return it->second;
  if (cacheOnly_) throw BlockCacheMiss();
  // a station keeps dozens of tables open: a few MiB of blocks each is plenty; past that
  // one arbitrary block makes room (callers never hold two block references at once)
  if (cache_.size() * size_t(h_.blockSize) > (size_t(8) << 20)) cache_.erase(cache_.begin());
  std::vector<uint8_t> b(size_t(h_.blockSize));
  // A read shorter than a block means the file ends inside it.
  if (readAt(blockOffset(n), b.data(), b.size()) != b.size()) throw ECorruptTable("short block in " + path_);
  return cache_.emplace(n, std::move(b)).first->second;
}

// A run takes only blocks whose numbers rise by one with chain position and that are not cached:
// chain {7,8,9,12} from idx with most 8 gives k 3 and one read at block 7's offset.
size_t BlockFile::readAhead(size_t idx, size_t most) {
  if (cacheOnly_ || idx >= chain_.size()) return 0;
  const uint32_t first = chain_[idx];
  size_t k = 0;
  while (k < most && idx + k < chain_.size() && chain_[idx + k] == first + k && !cache_.count(uint16_t(first + k))) ++k;
  const size_t size = size_t(h_.blockSize);
  // A single block gains nothing over block(), so runs under two are left to it.
  if (k < 2) return 0;
  ahead_.resize(k * size);
  if (readAt(blockOffset(uint16_t(first)), ahead_.data(), ahead_.size()) != ahead_.size())
    return 0;  // block() reports it
  // a block holding fewer records than the chain says goes through block(), which reports it
  for (size_t j = 0; j < k; ++j) {
    const int16_t last = int16_t(Le16(aheadBlock(j) + 4));
    // Returning j ends the run at the first block whose own count falls short of counts_, so the
    // caller reads that one through block().
    if (last / h_.recordSize + 1 < int(counts_[idx + j])) return j;
  }
  return k;
}

// Past the last row it fails with NotFound. upper_bound minus one gives the last block whose first
// row is <= row: prefix {0,3,8,10} and row 7 give block 1, slot 4; with an empty block, prefix
// {0,3,3,8} and row 3 skip it and give block 2, slot 0.
RecPos BlockFile::posOfRow(uint32_t row) const {
  if (row >= count()) Fail(errc::NotFound, "row beyond the end of " + path_);
  size_t idx = size_t(std::upper_bound(prefix_.begin(), prefix_.end(), row) - prefix_.begin()) - 1;
  return RecPos{idx, int(row - prefix_[idx])};
}

const uint8_t* BlockFile::recordAt(const RecPos& p) {
  const auto& b = block(chain_[p.chainIdx]);
  // The block's own count, not counts_, bounds the slot, catching a block whose count dropped
  // since the chain was built.
  if (p.slot >= blockCount(b)) throw ECorruptTable("record count changed under a read in " + path_);
  return b.data() + 6 + size_t(p.slot) * h_.recordSize;
}

namespace {
// Windows-1252 letters to their capitals (the accented ones included), for case-insensitive order.
uint8_t FoldCase(uint8_t c) {
  if (c >= 'a' && c <= 'z') return uint8_t(c - 32);
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return uint8_t(c - 32);
  switch (c) {
    case 0x9A:
      return 0x8A;  // š
    case 0x9C:
      return 0x8C;  // œ
    case 0x9E:
      return 0x8E;  // ž
    case 0xFF:
      return 0x9F;  // ÿ
    default:
      return c;
  }
}

// Bytes compare unsigned after folding, so 'a' and 'A' tie; the result is only -1, 0 or 1.
int FoldedCompare(const uint8_t* a, const uint8_t* b, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    const uint8_t x = FoldCase(a[i]), y = FoldCase(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}
}  // namespace

// Each segment compares its own bytes, cut to what len leaves: segments {10 folded, 4 descending}
// with len 20 fold bytes 0–9, reverse 10–13 and compare 14–19 as stored. A len ending inside the
// segments returns 0 once covered.
int BlockFile::compareKey(const uint8_t* a, const uint8_t* b, size_t len) const {
  if (order_.empty()) return std::memcmp(a, b, len);
  size_t off = 0;
  for (const KeySegment& s : order_) {
    if (off >= len) return 0;
    const size_t n = std::min(size_t(s.len), len - off);
    int c = s.fold ? FoldedCompare(a + off, b + off, n) : std::memcmp(a + off, b + off, n);
    if (c != 0) return s.descending ? -c : c;
    off += n;
  }
  return off < len ? std::memcmp(a + off, b + off, len - off) : 0;
}

// First row whose leading `len` bytes are >= key (or > key when `after`).
uint32_t BlockFile::bound(const uint8_t* key, size_t len, bool after) {
  // An empty file bounds every key at row 0.
  if (chain_.empty()) return 0;
  // before() is true for records that sort ahead of the bound: below the key for lower, at or
  // below it for upper.
  auto before = [&](const uint8_t* rec) {
    int c = compareKey(rec, key, len);
    return after ? c <= 0 : c < 0;
  };
  // the last block whose first key is still before the key holds the bound
  size_t lo = 0, hi = chain_.size();
  // lo ends as the number of blocks whose first key is before: first keys B, F, K and a lower
  // bound of G give lo 2, so block 1 is searched. First keys hold keyLen_ bytes, so len must not
  // exceed it.
  while (lo < hi) {
    size_t mid = (lo + hi) / 2;
    if (before(reinterpret_cast<const uint8_t*>(firstKeys_[mid].data())))
      lo = mid + 1;
    else
      hi = mid;
  }
  // No first key is before: the bound is row 0 with no block read.
  if (lo == 0) return 0;
  size_t idx = lo - 1;
  const auto& b = block(chain_[idx]);
  int a = 0, z = int(counts_[idx]);
  while (a < z) {
    int m = (a + z) / 2;
    if (before(b.data() + 6 + size_t(m) * h_.recordSize))
      a = m + 1;
    else
      z = m;
  }
  // a may equal counts_[idx]; the result is then the next block's first row, whose first key is
  // not before the key.
  return prefix_[idx] + uint32_t(a);
}

void BlockFile::putBlock(WriteTx& tx, uint16_t n, std::vector<uint8_t> bytes) {
  // The cache holds what the file (with the write's held-back changes) holds for the block.
  auto it = cache_.find(n);
  // Diffing against cached bytes works only because the cache mirrors the file with its held-back
  // changes; an uncached or differently sized block is written whole.
  const bool known = it != cache_.end() && it->second.size() == bytes.size();
  WriteChanged(tx, path_, blockOffset(n), known ? it->second.data() : nullptr, bytes.data(), bytes.size());
  cache_[n] = std::move(bytes);
}

// The first key is the leading keyLen_ bytes of slot 0; the entry is marked changed for the index.
void BlockFile::updateFirstKey(size_t idx, const std::vector<uint8_t>& b) {
  touch(idx, idx + 1);
  firstKeys_[idx].assign(reinterpret_cast<const char*>(b.data() + 6), size_t(keyLen_));
}

uint16_t BlockFile::allocBlock(WriteTx& tx, bool writeEmpty) {
  // The free list is reused first, most recently freed first; otherwise FileBlocks grows by one in
  // h_ only and reaches the file with the next header write.
  if (!freeList_.empty()) {
    uint16_t n = freeList_.front();
    freeList_.erase(freeList_.begin());
    // Its first word links the free list, not the chain: a block written in place keeps it.
    if (writeEmpty) {
      std::vector<uint8_t> empty(size_t(h_.blockSize), 0);
      setBlockCount(empty, 0);
      putBlock(tx, n, std::move(empty));
    }
    return n;
  }
  uint16_t fb = h_.u16(hdr::FileBlocks);
  if (fb == 0xFFFF) throw EParadox(errc::Unsupported, "table full (65535 blocks): " + path_);
  ++fb;
  h_.setU16(hdr::FileBlocks, fb);
  // With writeEmpty false the caller must write the whole block itself, as appendBulk does.
  if (writeEmpty) {
    std::vector<uint8_t> empty(size_t(h_.blockSize), 0);
    setBlockCount(empty, 0);
    putBlock(tx, fb, std::move(empty));
  }
  return fb;
}

// A freed block is zeroed with count 0 and its first word linking the old head, then becomes the
// head, so load() can follow the list from FirstFreeBlock.
void BlockFile::freeBlock(WriteTx& tx, uint16_t n) {
  std::vector<uint8_t> b(size_t(h_.blockSize), 0);
  setBlockCount(b, 0);
  uint16_t next = freeList_.empty() ? 0 : freeList_.front();
  SetLe16(&b[0], next);
  putBlock(tx, n, std::move(b));
  freeList_.insert(freeList_.begin(), n);
}

void BlockFile::syncHeaderChain() {
  // NextBlock and MaxBlocks both follow FileBlocks; an empty chain or free list stores 0.
  h_.setNumRecords(count());
  uint16_t fb = h_.u16(hdr::FileBlocks);
  h_.setU16(hdr::NextBlock, fb);
  h_.setU16(hdr::MaxBlocks, fb);
  h_.setU16(hdr::FirstBlock, chain_.empty() ? 0 : chain_.front());
  h_.setU16(hdr::LastBlock, chain_.empty() ? 0 : chain_.back());
  h_.setU16(hdr::FirstFreeBlock, freeList_.empty() ? 0 : freeList_.front());
}

void BlockFile::writeHeader(WriteTx& tx) {
  syncHeaderChain();
  // Only header bytes that differ from those last read or written reach the file.
  WriteChanged(tx, path_, 0, diskHeader_.size() == h_.raw.size() ? diskHeader_.data() : nullptr, h_.raw.data(),
               h_.raw.size());
  diskHeader_ = h_.raw;
}

// Links block `n` into the chain at position idx (before the block now there).
// Caller writes the new block's own bytes.
void BlockFile::insertIntoBlock(WriteTx& tx, size_t idx, int slot, const uint8_t* rec) {
  int c = int(counts_[idx]);
  const int rs = h_.recordSize;
  // Room left: shift in place. With recordSize 30, c 4 and slot 1, records 1–3 move 30 bytes up,
  // the new one lands at 36, and bytes 36..156 plus the count word are written.
  if (c < capacity()) {
    // In the cached block itself: what moved (from the slot on) and the count are written. A
    // failure on the way leaves the table stale, and it is read again.
    const uint16_t n = chain_[idx];
    // block() ensures the block is cached before cache_[n] edits it there.
    block(n);
    std::vector<uint8_t>& b = cache_[n];
    const size_t from = 6 + size_t(slot) * rs, to = 6 + size_t(c + 1) * rs;
    std::memmove(b.data() + from + rs, b.data() + from, size_t(c - slot) * rs);
    std::memcpy(b.data() + from, rec, size_t(rs));
    setBlockCount(b, c + 1);
    counts_[idx] = uint32_t(c + 1);
    if (slot == 0) updateFirstKey(idx, b);
    tx.write(path_, blockOffset(n) + 4, b.data() + 4, 2);
    tx.write(path_, blockOffset(n) + from, b.data() + from, to - from);
    rebuildPrefix(idx);
    touch(idx, idx + 1);
    return;
  }
  // Copied, since the block() calls below may evict the cached entry.
  std::vector<uint8_t> b = block(chain_[idx]);
  // Full: a new block after this one. Appending past the last record of the last
  // block starts a fresh block; otherwise split in half.
  uint16_t nb = allocBlock(tx);
  std::vector<uint8_t> nbytes(size_t(h_.blockSize), 0);
  uint16_t cur = chain_[idx];
  // The new block goes between cur and its old next: cur's forward link and the old next's back
  // link are rewritten.
  uint16_t next = Le16(&b[0]);
  SetLe16(&nbytes[0], next);
  SetLe16(&nbytes[2], cur);
  SetLe16(&b[0], nb);
  if (next) {
    std::vector<uint8_t> nx = block(next);
    SetLe16(&nx[2], nb);
    putBlock(tx, next, std::move(nx));
  }
  // With capacity 40 and c 40, an insert at slot 30 keeps 20, moves 20 and retries at slot 10 of
  // the new block; an append at the end of the last block keeps all 40 and starts the new block
  // empty.
  int keep = (idx + 1 == chain_.size() && slot == c) ? c : c / 2;
  int moved = c - keep;
  std::memcpy(nbytes.data() + 6, b.data() + 6 + size_t(keep) * rs, size_t(moved) * rs);
  if (moved_)
    for (int k = 0; k < moved; ++k)
      moved_->push_back(
          {std::string(reinterpret_cast<const char*>(nbytes.data()) + 6 + size_t(k) * rs, size_t(rs)), nb});
  std::memset(b.data() + 6 + size_t(keep) * rs, 0, size_t(moved) * rs);
  setBlockCount(b, keep);
  setBlockCount(nbytes, moved);
  chain_.insert(chain_.begin() + long(idx) + 1, nb);
  counts_[idx] = uint32_t(keep);
  counts_.insert(counts_.begin() + long(idx) + 1, uint32_t(moved));
  firstKeys_.insert(firstKeys_.begin() + long(idx) + 1, std::string());
  putBlock(tx, cur, std::move(b));
  putBlock(tx, nb, std::move(nbytes));
  // With nothing moved the new block's first key is zero bytes until the retry below puts its
  // record at slot 0.
  updateFirstKey(idx + 1, cache_[nb]);
  rebuildPrefix(idx);
  touch(idx, SIZE_MAX);
  // The retry goes to the half holding the slot position; slot equal to keep stays in the first
  // block except for the end append.
  if (slot <= keep && !(keep == c && slot == c))
    insertIntoBlock(tx, idx, slot, rec);
  else
    insertIntoBlock(tx, idx + 1, slot - keep, rec);
}

uint32_t BlockFile::insertKeyed(WriteTx& tx, const uint8_t* rec, bool unique, uint32_t at) {
  const size_t kl = size_t(keyLen_);
  // A caller-given `at` skips the search; it must still be the record's lower bound.
  uint32_t row = at != UINT32_MAX ? at : lowerBound(rec, kl);
  // One comparison suffices: the lower bound is the first record not below the key, so an equal
  // key can only be there.
  if (unique && row < count()) {
    if (compareKey(recordAt(posOfRow(row)), rec, kl) == 0) throw EKeyViolation("key violation");
  }
  // The first record creates the first block with an all-zero first key, then goes to slot 0.
  if (chain_.empty()) {
    uint16_t nb = allocBlock(tx);
    chain_.push_back(nb);
    counts_.push_back(0);
    firstKeys_.emplace_back(kl, '\0');
    rebuildPrefix();
    touch(0, SIZE_MAX);
    insertIntoBlock(tx, 0, 0, rec);
    rowChanged(tx);
    return 0;
  }
  // Into the block holding the predecessor (or the first block).
  RecPos p;
  if (row == 0) {
    p = RecPos{0, 0};
  } else {
    // Placing after the predecessor puts a record falling between two blocks at the end of the
    // earlier one, leaving the next block's first key alone: prefix {0,3,8} and row 3 give block
    // 0, slot 3.
    p = posOfRow(row - 1);
    p.slot += 1;
  }
  insertIntoBlock(tx, p.chainIdx, p.slot, rec);
  rowChanged(tx);
  return row;
}

// No search or key check: the record goes after the last row, and a full last block gets a new
// empty block after it.
uint32_t BlockFile::append(WriteTx& tx, const uint8_t* rec) {
  if (chain_.empty()) {
    uint16_t nb = allocBlock(tx);
    chain_.push_back(nb);
    counts_.push_back(0);
    firstKeys_.emplace_back(size_t(keyLen_), '\0');
    rebuildPrefix();
    touch(0, SIZE_MAX);
  }
  uint32_t row = count();
  size_t idx = chain_.size() - 1;
  insertIntoBlock(tx, idx, int(counts_[idx]), rec);
  rowChanged(tx);
  return row;
}

void BlockFile::appendBulk(WriteTx& tx, const std::vector<const uint8_t*>& recs) {
  // An eighth of each block stays free (as B-trees leave fill-factor room): inserts between the
  // keys of a loaded or packed table fill it before any block splits, so the index keeps its
  // shape and only the entries of the blocks that changed are written.
  const int rs = h_.recordSize, cap = capacity(), fill = cap >= 8 ? cap - cap / 8 : cap;
  size_t i = 0;
  // put shares i across blocks, so records go out in order, each once.
  auto put = [&](std::vector<uint8_t>& b, int& c) {
    while (c < fill && i < recs.size()) {
      std::memcpy(b.data() + 6 + size_t(c) * rs, recs[i++], size_t(rs));
      ++c;
    }
    setBlockCount(b, c);
  };
  std::vector<uint8_t> last;
  int lastCount = 0;
  // Marks from the last block on, since it and every new block reach the index.
  touch(chain_.empty() ? 0 : chain_.size() - 1, SIZE_MAX);
  if (!chain_.empty()) {
    last = block(chain_.back());
    lastCount = int(counts_.back());
    // The last block is topped up to fill; already at or past it, only its count is rewritten.
    put(last, lastCount);
    counts_.back() = uint32_t(lastCount);
    updateFirstKey(chain_.size() - 1, last);
  }
  // number the new blocks first so each is written once with its links
  const size_t left = recs.size() - i;
  std::vector<uint16_t> nums;
  // ceil(left / fill) blocks: a last block holding 30 of fill 35 and 100 records takes 5, leaving
  // 95 for blocks of 35, 35 and 25. allocBlock writes nothing here since each block is written
  // whole below.
  for (size_t k = 0; k < (left + size_t(fill) - 1) / size_t(fill); ++k) nums.push_back(allocBlock(tx, false));
  if (!chain_.empty()) {
    // The old last block links to the first new one, or keeps its link when none was needed.
    SetLe16(&last[0], nums.empty() ? Le16(&last[0]) : nums[0]);
    putBlock(tx, chain_.back(), std::move(last));
  }
  for (size_t k = 0; k < nums.size(); ++k) {
    std::vector<uint8_t> b(size_t(h_.blockSize), 0);
    SetLe16(&b[0], k + 1 < nums.size() ? nums[k + 1] : 0);
    // The back link names the block before it, read before this one joins the chain.
    SetLe16(&b[2], chain_.empty() ? 0 : chain_.back());
    int c = 0;
    put(b, c);
    chain_.push_back(nums[k]);
    counts_.push_back(uint32_t(c));
    firstKeys_.emplace_back();
    updateFirstKey(chain_.size() - 1, b);
    tx.write(path_, blockOffset(nums[k]), b.data(), b.size());
    // Written whole without a diff; cached only while the cache holds under 16 MiB.
    if (cache_.size() * size_t(h_.blockSize) < (size_t(16) << 20)) cache_[nums[k]] = std::move(b);
  }
  rebuildPrefix();
  // The header is written here whatever setHeaderWrittenByCaller says.
  writeHeader(tx);
}

void BlockFile::replace(WriteTx& tx, uint32_t row, const uint8_t* rec) {
  RecPos p = posOfRow(row);
  const uint16_t n = chain_[p.chainIdx];
  block(n);
  std::vector<uint8_t>& b = cache_[n];
  const size_t at = 6 + size_t(p.slot) * h_.recordSize;
  // Only the differing bytes of this one record are written; it stays in its slot, so the caller
  // must keep the key order.
  WriteChanged(tx, path_, blockOffset(n) + at, b.data() + at, rec, size_t(h_.recordSize));
  std::memcpy(b.data() + at, rec, size_t(h_.recordSize));
  if (p.slot == 0) updateFirstKey(p.chainIdx, b);
  rowChanged(tx);
}

void BlockFile::erase(WriteTx& tx, uint32_t row) {
  RecPos p = posOfRow(row);
  const size_t idx = p.chainIdx;
  const int rs = h_.recordSize;
  int c = int(counts_[idx]);
  const int cap = capacity();
  const uint16_t n = chain_[idx];
  // A block that keeps records and merges with none is changed in the cached block itself, and
  // only what moved (from the slot on) and the count are written.
  const bool inPlace = c > 1 && !(idx + 1 < chain_.size() && c - 1 + int(counts_[idx + 1]) <= cap / 2);
  std::vector<uint8_t> copy;
  if (inPlace)
    block(n);
  else
    copy = block(n);
  // In place the cached block is edited directly; otherwise a copy, as block() calls below may
  // evict it.
  std::vector<uint8_t>& b = inPlace ? cache_[n] : copy;
  const size_t from = 6 + size_t(p.slot) * rs, to = 6 + size_t(c) * rs;
  // Records after the slot shift down one and the freed last slot is zeroed; the in-place write
  // covers slot through the old end, zeroed slot included.
  std::memmove(b.data() + from, b.data() + from + rs, to - from - rs);
  std::memset(b.data() + to - rs, 0, size_t(rs));
  --c;
  setBlockCount(b, c);
  counts_[idx] = uint32_t(c);
  touch(idx, idx + 1);
  if (c > 0 && p.slot == 0) updateFirstKey(idx, b);
  if (inPlace) {
    tx.write(path_, blockOffset(n) + 4, b.data() + 4, 2);
    tx.write(path_, blockOffset(n) + from, b.data() + from, to - from);
  } else if (c > 0) {
    // Merged with the next block: both fit in half a block.
    uint16_t nn = chain_[idx + 1];
    const std::vector<uint8_t>& nx = block(nn);
    int nc = int(counts_[idx + 1]);
    std::memcpy(b.data() + 6 + size_t(c) * rs, nx.data() + 6, size_t(nc) * rs);
    if (moved_)
      for (int k = 0; k < nc; ++k)
        moved_->push_back(
            {std::string(reinterpret_cast<const char*>(nx.data()) + 6 + size_t(k) * rs, size_t(rs)), chain_[idx]});
    // The merged block takes the next block's forward link, and the block after that gets its back
    // link.
    uint16_t after = Le16(&nx[0]);
    c += nc;
    setBlockCount(b, c);
    SetLe16(&b[0], after);
    counts_[idx] = uint32_t(c);
    if (after) {
      std::vector<uint8_t> ab = block(after);
      SetLe16(&ab[2], chain_[idx]);
      putBlock(tx, after, std::move(ab));
    }
    chain_.erase(chain_.begin() + long(idx) + 1);
    counts_.erase(counts_.begin() + long(idx) + 1);
    firstKeys_.erase(firstKeys_.begin() + long(idx) + 1);
    touch(idx, SIZE_MAX);
    putBlock(tx, chain_[idx], std::move(b));
    // The emptied next block joins the free list after the merged bytes are written.
    freeBlock(tx, nn);
  } else if (c == 0) {
    // An empty block leaves the chain.
    uint16_t cur = chain_[idx];
    // Neighbours are relinked around the empty block, with 0 at the chain's ends; the header's
    // first and last blocks follow through rowChanged.
    uint16_t prev = Le16(&b[2]), next = Le16(&b[0]);
    if (prev) {
      std::vector<uint8_t> pb = block(prev);
      SetLe16(&pb[0], next);
      putBlock(tx, prev, std::move(pb));
    }
    if (next) {
      std::vector<uint8_t> nb = block(next);
      SetLe16(&nb[2], prev);
      putBlock(tx, next, std::move(nb));
    }
    chain_.erase(chain_.begin() + long(idx));
    counts_.erase(counts_.begin() + long(idx));
    firstKeys_.erase(firstKeys_.begin() + long(idx));
    touch(idx, SIZE_MAX);
    freeBlock(tx, cur);
  }
  // Prefix sums from idx on cover both the changed count and any removed entry.
  rebuildPrefix(idx);
  rowChanged(tx);
}

// Drops every block and the free list: the file is cut back to its header and FileBlocks set to 0,
// so new blocks are numbered from 1 again.
void BlockFile::eraseAll(WriteTx& tx) {
  chain_.clear();
  counts_.clear();
  firstKeys_.clear();
  freeList_.clear();
  cache_.clear();
  rebuildPrefix();
  touch(0, SIZE_MAX);
  h_.setU16(hdr::FileBlocks, 0);
  tx.truncate(path_, h_.headerSize);
  writeHeader(tx);
}

// Writes only the header: the file starts with no blocks beyond what h records.
void BlockFile::CreateFile(WriteTx& tx, const std::string& path, TableHeader h) {
  tx.createFile(path);
  tx.write(path, 0, h.raw.data(), h.raw.size());
}

}  // namespace paradox
