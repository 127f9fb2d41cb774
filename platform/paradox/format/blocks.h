#pragma once
// A file of fixed-size records kept in a doubly linked chain of blocks: the layout
// shared by .DB and .Xnn files (and, with entries of key + 3 numbers, by .PX/.Ynn).
// Keeps the chain in memory (block numbers, record counts, first keys) so that row k
// and key searches need one block read; changes go through storage's WriteTx.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/paradox/format/header.h"
#include "platform/paradox/storage/env.h"

namespace paradox {

class WriteTx;
class TableLockFile;

// Writes `now` (n bytes at off) where the file holds `before`: only the range from the first to
// the last byte that differ, so a journal keeps and hashes what changed and not whole blocks.
// Without `before` (n bytes too) all of it.
void WriteChanged(WriteTx& tx, const std::string& path, uint64_t off, const uint8_t* before, const uint8_t* now,
                  size_t n);

// How a secondary index orders its leading fields: each segment's bytes compared as stored,
// case-folded (alpha of a case-insensitive index) and/or reversed (descending). Bytes past the
// segments (the primary key) compare as stored.
struct KeySegment {
  int len = 0;
  bool descending = false;
  bool fold = false;
};

// What block() throws in cache-only mode for a block it would have to read.
struct BlockCacheMiss {};

// Where a record sits: index into the chain and slot inside the block.
struct RecPos {
  size_t chainIdx = 0;
  int slot = 0;
};

class BlockFile {
 public:
  BlockFile(Env& env, std::string path) : env_(env), path_(std::move(path)) {}

  const std::string& path() const { return path_; }
  TableHeader& header() { return h_; }
  const TableHeader& header() const { return h_; }
  int recordSize() const { return h_.recordSize; }
  int blockSize() const { return h_.blockSize; }
  int capacity() const { return (h_.blockSize - 6) / h_.recordSize; }
  uint32_t count() const { return prefix_.empty() ? 0 : prefix_.back(); }
  size_t chainLength() const { return chain_.size(); }
  uint16_t blockAt(size_t idx) const { return chain_[idx]; }
  uint32_t countAt(size_t idx) const { return counts_[idx]; }
  uint32_t firstRowAt(size_t idx) const { return prefix_[idx]; }
  const std::string& firstKeyAt(size_t idx) const { return firstKeys_[idx]; }
  // Bytes compared for the order; 0 for an unkeyed file.
  int keyLen() const { return keyLen_; }
  void setKeyLen(int n) { keyLen_ = n; }
  // The order of the keys (empty: bytes as stored, the order of .DB, .PX and plain indexes).
  void setKeyOrder(std::vector<KeySegment> order) { order_ = std::move(order); }
  bool plainOrder() const { return order_.empty(); }
  // <0, 0, >0 as a sorts before, with or after b over their leading len bytes.
  int compareKeys(const uint8_t* a, const uint8_t* b, size_t len) const { return compareKey(a, b, len); }

  // Reads the header and the chain: from the index file when it agrees with the header
  // (one read), else by walking the blocks. Throws EInvalidHeader / ECorruptTable.
  // `walk` always follows the block links (verification).
  void load(bool walk = false);
  // The .PX/.Ynn that lists this file's blocks ("" for none).
  void setIndexPath(std::string p) { indexPath_ = std::move(p); }
  // Header only, an empty chain: for a file whose chain is damaged (rebuild starts here).
  void loadHeaderOnly();
  // Re-reads the header when its bytes changed on disk (another writer); returns true then.
  bool reloadIfChanged();
  void dropCache() { cache_.clear(); }
  // The header bytes the file holds (as read or last written).
  const std::vector<uint8_t>& diskHeader() const { return diskHeader_; }
  // Lets go of the blocks read and the open file, keeping the chain: a table kept after its close.
  void forgetReads() {
    cache_.clear();
    std::vector<uint8_t>().swap(ahead_);
    file_.reset();
    writer_ = nullptr;
    held_ = nullptr;
  }
  // While on, block() serves only what the cache holds and throws BlockCacheMiss for the rest
  // (reads made without the table's read lock, which must not touch the file).
  void setCacheOnly(bool on) { cacheOnly_ = on; }
  File& file();
  void closeFile() { file_.reset(); }
  // Reads go through f (a file open at this block file's path) instead of one opened here.
  void readThrough(std::shared_ptr<File> f) { file_ = std::move(f); }
  // While a write is under way its changes may still be held back in the WriteTx: reads of this
  // file (and of its index) go through it then. nullptr when the write ends.
  void setWriter(WriteTx* tx) { writer_ = tx; }
  // The table's lock file, whose transaction may hold writes back past their statement.
  void setHeldWrites(TableLockFile* locks) { held_ = locks; }
  // Records that changed block (splits and merges): their bytes and their new block, listed into
  // *out while set, so the block hints of secondary indexes can follow them.
  struct Moved {
    std::string record;
    uint16_t block;
  };
  void trackMoves(std::vector<Moved>* out) { moved_ = out; }

  // The chain entries (block, count, first key) that may differ from what the index over this file
  // last got, from changedFrom() up to changedTo() (exclusive, past the end when the chain
  // shifted): its index rewrites only those. Every load and change widens the range; the index
  // clears it once written.
  size_t changedFrom() const { return changedFrom_; }
  size_t changedTo() const { return changedTo_; }
  void clearChanged() {
    changedFrom_ = SIZE_MAX;
    changedTo_ = 0;
  }

  // Record access.
  RecPos posOfRow(uint32_t row) const;  // row < count()
  const uint8_t* recordAt(const RecPos& p);
  const std::vector<uint8_t>& block(uint16_t blockNo);  // cached block bytes
  // Reads the chain's blocks from position idx on that lie one after another in the file and
  // are not cached, up to `most`, with one read into a buffer kept for the next call: a scan's
  // next blocks for one system call, and no cache entry for blocks it reads once. Returns how
  // many (0: none worth it, read them through block()); the j-th is at aheadBlock(j).
  size_t readAhead(size_t idx, size_t most);
  const uint8_t* aheadBlock(size_t j) const { return ahead_.data() + j * size_t(h_.blockSize); }
  // Key search over the leading `len` bytes (len <= keyLen): first row whose
  // prefix is >= key (lower) or > key (upper).
  uint32_t lowerBound(const uint8_t* key, size_t len) { return bound(key, len, false); }
  uint32_t upperBound(const uint8_t* key, size_t len) { return bound(key, len, true); }
  uint32_t bound(const uint8_t* key, size_t len, bool after);

  // Changes (through tx). Each keeps the header, the chain and the cache in step.
  // Keyed insert at its key position; returns its row. EKeyViolation when the key exists
  // (compared over keyLen bytes) and `unique`.
  // `at`: the record's lowerBound when the caller found it already (and nothing changed since).
  uint32_t insertKeyed(WriteTx& tx, const uint8_t* rec, bool unique = true, uint32_t at = UINT32_MAX);
  uint32_t append(WriteTx& tx, const uint8_t* rec);
  // Appends many records after the last one, filling blocks to seven eighths (room for
  // inserts) and writing each block and the header once (loads, rebuilds and packs). Records
  // must already be in order.
  void appendBulk(WriteTx& tx, const std::vector<const uint8_t*>& recs);
  void replace(WriteTx& tx, uint32_t row, const uint8_t* rec);  // same place
  void erase(WriteTx& tx, uint32_t row);
  void eraseAll(WriteTx& tx);
  // Writes the header bytes (after the caller changed fields of header()).
  void writeHeader(WriteTx& tx);
  // While on, a row's insert, replace or erase keeps header() in step but leaves writing it to
  // the caller, who writes it once when its change is done (a table's write does, for each of its
  // files): the same bytes reach the file, once a change instead of once a row.
  void setHeaderWrittenByCaller(bool on) { headerByCaller_ = on; }

  // Creates a new empty file with the given header (through tx).
  static void CreateFile(WriteTx& tx, const std::string& path, TableHeader h);

 private:
  uint64_t blockOffset(uint16_t n) const { return h_.headerSize + uint64_t(n - 1) * h_.blockSize; }
  size_t readAt(uint64_t off, void* buf, size_t n);
  uint64_t fileSize();
  std::vector<uint8_t> readHeader();
  void rebuildPrefix(size_t from = 0);
  bool loadChainFromIndex();
  void putBlock(WriteTx& tx, uint16_t n, std::vector<uint8_t> bytes);
  void setBlockCount(std::vector<uint8_t>& b, int count) const;
  int blockCount(const std::vector<uint8_t>& b) const;
  uint16_t allocBlock(WriteTx& tx, bool writeEmpty = true);
  void freeBlock(WriteTx& tx, uint16_t n);
  void syncHeaderChain();
  void rowChanged(WriteTx& tx) {
    if (headerByCaller_)
      syncHeaderChain();
    else
      writeHeader(tx);
  }
  bool headerByCaller_ = false;
  void insertIntoBlock(WriteTx& tx, size_t idx, int slot, const uint8_t* rec);
  void updateFirstKey(size_t idx, const std::vector<uint8_t>& b);
  int compareKey(const uint8_t* a, const uint8_t* b, size_t len) const;

  Env& env_;
  std::string path_;
  std::shared_ptr<File> file_;
  WriteTx* writer_ = nullptr;
  TableLockFile* held_ = nullptr;
  WriteTx* through(const std::string& path);  // the write that holds changes of path, or nullptr
  bool cacheOnly_ = false;
  std::vector<Moved>* moved_ = nullptr;
  TableHeader h_;
  std::vector<uint8_t> diskHeader_;  // the header bytes the file holds (as read or last written)
  int keyLen_ = 0;
  std::vector<KeySegment> order_;
  std::vector<uint16_t> chain_;
  std::vector<uint32_t> counts_;
  std::vector<uint32_t> prefix_;  // prefix_[i] = rows before chain_[i]; back() = total
  std::vector<std::string> firstKeys_;
  std::unordered_map<uint16_t, std::vector<uint8_t>> cache_;
  std::vector<uint8_t> ahead_;  // readAhead's run, kept for the next one
  std::vector<uint16_t> freeList_;
  std::string indexPath_;
  size_t changedFrom_ = 0, changedTo_ = SIZE_MAX;
  void touch(size_t from, size_t to) {
    changedFrom_ = std::min(changedFrom_, from);
    changedTo_ = std::max(changedTo_, to);
  }
};

}  // namespace paradox
