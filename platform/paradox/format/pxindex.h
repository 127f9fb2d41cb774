#pragma once
// The .PX (and .Ynn) index over a chain of blocks: a B-tree whose level-1 entries
// hold, per data block in chain order, the block's first key, its number and its
// record count. Rebuilt from the chain kept in memory after each change; only the
// index blocks whose bytes differ are written.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/paradox/format/blocks.h"
#include "platform/paradox/format/header.h"

namespace paradox {

class WriteTx;

class PxIndex {
 public:
  PxIndex(Env& env, std::string path) : env_(env), path_(std::move(path)) {}
  const std::string& path() const { return path_; }

  // Header for the index of `data` whose key is the first `keyFields` fields.
  static TableHeader MakeHeader(uint8_t fileType, const TableHeader& data, int keyFields);

  // Writes the whole index for the current chain of `data` (creating the file when
  // `create`); keeps a copy of the bytes so the next call writes only what changed.
  void write(WriteTx& tx, BlockFile& data, int keyFields, uint8_t fileType, bool create);
  void forget() {
    image_.clear();
    built_ = Source();
  }
  // True when the file still has to be created (no image written and none on disk).
  bool needsCreate() { return image_.empty() && !env_.exists(path_); }

  // Checks the file on disk against the chain of `data`; returns "" when it matches.
  std::string verify(BlockFile& data, int keyFields);

 private:
  std::vector<uint8_t> build(BlockFile& data, int keyFields, uint8_t fileType);
  // What an index image is made of: the data file's chain (block, count and first key of each
  // block) and its change count.
  struct Source {
    std::vector<uint16_t> blocks;
    std::vector<uint32_t> counts;
    std::vector<std::string> keys;
    uint8_t changeCount = 0;
    uint8_t fileType = 0;
    int keyFields = -1;
  };
  bool patch(WriteTx& tx, BlockFile& data, int keyFields, uint8_t fileType);
  void noteSource(BlockFile& data, int keyFields, uint8_t fileType);

  Env& env_;
  std::string path_;
  std::vector<uint8_t> image_;  // last written file content
  Source built_;                // ... and what it was made of
  // The header made for the last build (the data file's fields do not change under an index).
  std::unique_ptr<TableHeader> header_;
  uint8_t headerType_ = 0;
  int headerKeys_ = -1;
};

}  // namespace paradox
