/*
 * Builds and maintains a primary index file over a table's chain of data blocks. Each level-1
 * entry names one data block with its first key and record count, and each upper level holds one
 * entry per block of the level below, up to a single root block. build() lays out the whole file
 * in memory, and write() writes only the bytes that differ from the image last written, or lets
 * patch() overwrite single entries when the chain kept its length and block numbers. noteSource()
 * fills built_ with the chain an image came from, so builtFrom() and patch() can tell what
 * changed. verify() rebuilds the expected image and compares it with the file on disk.
 */
#include "platform/paradox/pxindex.h"

#include <algorithm>
#include <cstring>

#include "platform/paradox/errors.h"
#include "platform/paradox/journal.h"

namespace paradox {

using codec::SetLe16;

// The header carries only the first keyFields fields but keeps the data table's block size, code
// page and sort order; build() takes its record size less 6 as the key length.
TableHeader PxIndex::MakeHeader(uint8_t fileType, const TableHeader& data, int keyFields) {
  std::vector<FieldDesc> keys(data.fields.begin(), data.fields.begin() + keyFields);
  TableHeader h = TableHeader::Build(fileType, keys, 0, data.blockSize, data.codePage, data.sortOrder,
                                     data.sortOrderName, data.tableName);
  return h;
}

namespace {

// One index entry: the block's first key, its number and its record count.
void PutEntry(uint8_t* p, const std::string& key, int keyLen, uint16_t block, uint32_t count) {
  // Zeroing first pads a short key with zeros; a longer key is cut at keyLen.
  std::memset(p, 0, size_t(keyLen));
  std::memcpy(p, key.data(), std::min(key.size(), size_t(keyLen)));
  codec::PutShort(p + keyLen, int16_t(block));
  // A count above 32767 is stored as 32767 so the signed 16-bit field stays positive; the last two
  // bytes are always zero.
  codec::PutShort(p + keyLen + 2, int16_t(std::min<uint32_t>(count, 32767)));
  codec::PutShort(p + keyLen + 4, 0);
}

}  // namespace

std::vector<uint8_t> PxIndex::build(BlockFile& data, int keyFields, uint8_t fileType) {
  // The header is made again only when the file type or key count differs from the cached one.
  if (!header_ || headerType_ != fileType || headerKeys_ != keyFields) {
    header_ = std::make_unique<TableHeader>(MakeHeader(fileType, data.header(), keyFields));
    headerType_ = fileType;
    headerKeys_ = keyFields;
  }
  TableHeader h = *header_;
  const int keyLen = h.recordSize - 6;
  const int es = h.recordSize;
  const int bs = h.blockSize;
  // Each block starts with 6 bytes (next block, previous block, offset of its last entry), so a
  // block of 2048 bytes with 20-byte entries holds (2048-6)/20 = 102 entries.
  const int cap = (bs - 6) / es;

  struct Entry {
    std::string key;
    uint16_t block;
    uint32_t count;
  };
  std::vector<Entry> level;
  for (size_t i = 0; i < data.chainLength(); ++i)
    level.push_back(Entry{data.firstKeyAt(i).substr(0, size_t(keyLen)), data.blockAt(i), data.countAt(i)});
  const uint32_t level1Entries = uint32_t(level.size());

  std::vector<std::vector<uint8_t>> blocks;
  int levels = 0;
  uint16_t firstL1 = 0, lastL1 = 0;
  while (!level.empty()) {
    ++levels;
    std::vector<Entry> up;
    size_t firstHere = blocks.size();
    for (size_t i = 0; i < level.size(); i += size_t(cap)) {
      size_t n = std::min(level.size() - i, size_t(cap));
      std::vector<uint8_t> b(size_t(bs), 0);
      uint32_t sum = 0;
      for (size_t k = 0; k < n; ++k) {
        const Entry& e = level[i + k];
        PutEntry(b.data() + 6 + k * size_t(es), e.key, keyLen, e.block, e.count);
        sum += e.count;
      }
      // The last entry's offset from the first: 3 entries of 20 bytes give 40.
      SetLe16(&b[4], uint16_t(int16_t((int(n) - 1) * es)));
      blocks.push_back(std::move(b));
      // Blocks are numbered from 1 in push order, so this entry names the block just pushed, with
      // its first key and the sum of its counts.
      up.push_back(Entry{level[i].key, uint16_t(blocks.size()), sum});
    }
    // chain the blocks of this level
    for (size_t j = firstHere; j < blocks.size(); ++j) {
      // Vector slot j is file block j+1, so next is j+2 and previous is j; the ends of a level get
      // 0.
      SetLe16(&blocks[j][0], uint16_t(j + 1 < blocks.size() ? j + 2 : 0));
      SetLe16(&blocks[j][2], uint16_t(j > firstHere ? j : 0));
    }
    if (levels == 1) {
      firstL1 = uint16_t(firstHere + 1);
      lastL1 = uint16_t(blocks.size());
    }
    // The level that fits in one block is the root and so the last block: 7 data blocks with cap 3
    // give level-1 blocks 1 to 3 and root block 4, two levels. One data block makes its level-1
    // block the root; an empty chain makes no blocks and zero levels.
    if (up.size() == 1) break;
    level = std::move(up);
  }
  const uint16_t nblocks = uint16_t(blocks.size());
  // NumRecords counts level-1 entries, that is data blocks, not table records.
  h.setNumRecords(level1Entries);
  h.setU16(hdr::FileBlocks, nblocks);
  h.setU16(hdr::NextBlock, nblocks);
  h.setU16(hdr::MaxBlocks, nblocks);
  h.setU16(hdr::FirstBlock, firstL1);
  h.setU16(hdr::LastBlock, lastL1);
  h.setU16(hdr::IndexRoot, nblocks);
  h.setU8(hdr::NumIndexLevels, uint8_t(levels));
  h.setU8(hdr::ChangeCount, data.header().u8(hdr::ChangeCount));
  std::vector<uint8_t> out = h.raw;
  for (auto& b : blocks) out.insert(out.end(), b.begin(), b.end());
  return out;
}

// True only if key count, file type, change count and chain length match what noteSource() saw,
// and every block's number, count and first key are unchanged.
bool PxIndex::builtFrom(BlockFile& data, int keyFields, uint8_t fileType) const {
  const size_t n = data.chainLength();
  if (built_.keyFields != keyFields || built_.fileType != fileType || built_.blocks.size() != n ||
      built_.changeCount != data.header().u8(hdr::ChangeCount))
    return false;
  for (size_t i = 0; i < n; ++i)
    if (built_.blocks[i] != data.blockAt(i) || built_.counts[i] != data.countAt(i) ||
        built_.keys[i] != data.firstKeyAt(i))
      return false;
  return true;
}

void PxIndex::noteSource(BlockFile& data, int keyFields, uint8_t fileType) {
  const size_t n = data.chainLength();
  built_.blocks.resize(n);
  built_.counts.resize(n);
  built_.keys.resize(n);
  for (size_t i = 0; i < n; ++i) {
    built_.blocks[i] = data.blockAt(i);
    built_.counts[i] = data.countAt(i);
    built_.keys[i] = data.firstKeyAt(i);
  }
  built_.changeCount = data.header().u8(hdr::ChangeCount);
  built_.fileType = fileType;
  built_.keyFields = keyFields;
}

void PxIndex::write(WriteTx& tx, BlockFile& data, int keyFields, uint8_t fileType, bool create) {
  // A change that left every block's place, count and first key as they were (most updates)
  // leaves the index as it is.
  if (!create && !image_.empty() && builtFrom(data, keyFields, fileType)) return;
  if (!create && patch(tx, data, keyFields, fileType)) return;
  std::vector<uint8_t> img = build(data, keyFields, fileType);
  if (create) {
    tx.createFile(path_);
    image_.clear();
  } else if (image_.empty()) {
    // With no image held, the file on disk is read so WriteChanged has old bytes to compare; a
    // short read shrinks the image to what was read.
    uint64_t sz = tx.size(path_);
    image_.resize(size_t(sz));
    image_.resize(tx.read(path_, 0, image_.data(), image_.size()));
  }
  const size_t chunk = size_t(data.blockSize());
  const size_t hs = size_t(codec::Le16(&img[2]));
  // header, then each block: what changed in it
  auto piece = [&](size_t off, size_t n) {
    // Bytes past the old image have no old copy and are written whole.
    WriteChanged(tx, path_, off, off + n <= image_.size() ? image_.data() + off : nullptr, img.data() + off, n);
  };
  piece(0, hs);
  for (size_t off = hs; off < img.size(); off += chunk) piece(off, std::min(chunk, img.size() - off));
  // Truncation drops the old tail when the index shrank, and sets the size of a newly created
  // file.
  if (image_.size() > img.size() || create) tx.truncate(path_, img.size());
  image_ = std::move(img);
  noteSource(data, keyFields, fileType);
}

// An index whose data blocks kept their places (only counts and first keys changed, as in most
// inserts and deletes): the layout build() makes is the same, so the entries that changed, and
// above them the entries of the upper levels that sum or name them, are written over; nothing
// is rebuilt.
bool PxIndex::patch(WriteTx& tx, BlockFile& data, int keyFields, uint8_t fileType) {
  const size_t n = data.chainLength();
  // An image shorter than 0x58 bytes, an empty chain or a different chain length is left to a full
  // build.
  if (image_.size() < 0x58 || built_.keyFields != keyFields || built_.fileType != fileType ||
      built_.blocks.size() != n || n == 0)
    return false;
  const size_t hs = codec::Le16(&image_[2]);
  // The first two header words are read as entry size and header size.
  const int es = codec::Le16(&image_[0]);
  const int bs = data.blockSize();
  if (es <= 6 || size_t(bs) <= 6 || size_t(bs) < size_t(es) + 6) return false;
  const size_t cap = size_t((bs - 6) / es);
  // Blocks of each level, as build() lays them out: level 1 first, the root last.
  std::vector<size_t> perLevel;
  size_t total = 0;
  // Same level sizes as build(): 7 data blocks with cap 3 give perLevel {3, 1}, total 4.
  for (size_t m = n;;) {
    const size_t b = (m + cap - 1) / cap;
    perLevel.push_back(b);
    total += b;
    if (b == 1) break;
    m = b;
  }
  // An image of another shape, or any renumbered data block, sends write() to a full build.
  if (image_[hdr::NumIndexLevels] != perLevel.size() || image_.size() != hs + total * size_t(bs)) return false;
  for (size_t i = 0; i < n; ++i)
    if (built_.blocks[i] != data.blockAt(i)) return false;
  const int keyLen = es - 6;
  std::vector<uint8_t> entry(static_cast<size_t>(es));
  // Entry k of the level whose blocks start after `before` blocks.
  auto put = [&](size_t before, size_t k, const std::string& key, uint16_t block, uint32_t count) {
    // With cap 3, entry 4 of a level lies in that level's second block, slot 1.
    const size_t off = hs + (before + k / cap) * size_t(bs) + 6 + (k % cap) * size_t(es);
    PutEntry(entry.data(), key, keyLen, block, count);
    // An entry already holding these bytes costs no write.
    if (std::memcmp(image_.data() + off, entry.data(), entry.size()) == 0) return;
    std::memcpy(image_.data() + off, entry.data(), entry.size());
    tx.write(path_, off, entry.data(), entry.size());
  };
  std::vector<size_t> changed;
  for (size_t i = 0; i < n; ++i) {
    // changed is filled in ascending order, so each upper level drops repeats by comparing with
    // the last index kept.
    if (built_.counts[i] == data.countAt(i) && built_.keys[i] == data.firstKeyAt(i)) continue;
    put(0, i, data.firstKeyAt(i), data.blockAt(i), data.countAt(i));
    built_.counts[i] = data.countAt(i);
    built_.keys[i] = data.firstKeyAt(i);
    changed.push_back(i);
  }
  // Entry k of level L+1 names block k of level L and covers the data blocks [k*span, (k+1)*span).
  size_t span = 1, below = 0;
  // With cap 3 and 7 data blocks, a change to data block 4 rewrites level-1 entry 4, then at span
  // 3 root entry 1, which names level-1 block 2, sums the counts of data blocks 3 to 5 and takes
  // block 3's first key.
  for (size_t level = 1; level < perLevel.size() && !changed.empty(); ++level) {
    span *= cap;
    std::vector<size_t> up;
    for (size_t i : changed)
      if (up.empty() || up.back() != i / span) up.push_back(i / span);
    for (size_t k : up) {
      uint32_t sum = 0;
      for (size_t i = k * span; i < std::min(n, (k + 1) * span); ++i) sum += data.countAt(i);
      put(below + perLevel[level - 1], k, data.firstKeyAt(k * span).substr(0, size_t(keyLen)), uint16_t(below + k + 1),
          sum);
    }
    below += perLevel[level - 1];
    changed.clear();
    // Each rewritten entry is carried up as the first data block it covers, so i / span works
    // again with the next span.
    for (size_t k : up) changed.push_back(k * span);
  }
  const uint8_t change = data.header().u8(hdr::ChangeCount);
  // Only the change count byte of the header can differ, since chain length and levels, and so
  // every other header field build() sets, are the same.
  if (image_[hdr::ChangeCount] != change) {
    image_[hdr::ChangeCount] = change;
    tx.write(path_, hdr::ChangeCount, &image_[hdr::ChangeCount], 1);
  }
  built_.changeCount = change;
  return true;
}

std::string PxIndex::verify(BlockFile& data, int keyFields) {
  std::vector<uint8_t> want = build(data, keyFields, kPrimaryIndex);
  std::unique_ptr<File> f;
  try {
    f = env_.open(path_, false, true);
  } catch (const EParadox&) {
    return "index file missing";
  }
  std::vector<uint8_t> have(size_t(f->size()));
  have.resize(f->read(0, have.data(), have.size()));
  if (have.size() < 0x58) return "index header damaged";
  if (have[hdr::FileTypeOff] != want[hdr::FileTypeOff]) {
    // A file whose type differs from kPrimaryIndex is compared with an image built with its own
    // type.
    want = build(data, keyFields, have[hdr::FileTypeOff]);
  }
  // The message names the first difference found; an empty string means the file matches.
  if (have.size() != want.size()) return "index size differs from the table";
  // compare the entries (key, block, count) of every block; the header stamp may differ
  size_t hs = size_t(codec::Le16(&want[2]));
  if (!std::equal(want.begin() + long(hs), want.end(), have.begin() + long(hs)))
    return "index entries differ from the table";
  // Of the header, only these four words must match; the rest may differ.
  for (int off : {hdr::NumRecords, hdr::IndexRoot, hdr::FirstBlock, hdr::FileBlocks})
    if (std::memcmp(&want[size_t(off)], &have[size_t(off)], 2) != 0) return "index header differs";
  return "";
}

}  // namespace paradox
