#include "platform/paradox/format/pxindex.h"

#include <algorithm>
#include <cstring>

#include "platform/paradox/storage/errors.h"
#include "platform/paradox/storage/journal.h"

namespace paradox {

using codec::SetLe16;

TableHeader PxIndex::MakeHeader(uint8_t fileType, const TableHeader& data, int keyFields) {
  std::vector<FieldDesc> keys(data.fields.begin(), data.fields.begin() + keyFields);
  TableHeader h = TableHeader::Build(fileType, keys, 0, data.blockSize, data.codePage, data.sortOrder,
                                     data.sortOrderName, data.tableName);
  return h;
}

namespace {

// One index entry: the block's first key, its number and its record count.
void PutEntry(uint8_t* p, const std::string& key, int keyLen, uint16_t block, uint32_t count) {
  std::memset(p, 0, size_t(keyLen));
  std::memcpy(p, key.data(), std::min(key.size(), size_t(keyLen)));
  codec::PutShort(p + keyLen, int16_t(block));
  codec::PutShort(p + keyLen + 2, int16_t(std::min<uint32_t>(count, 32767)));
  codec::PutShort(p + keyLen + 4, 0);
}

}  // namespace

std::vector<uint8_t> PxIndex::build(BlockFile& data, int keyFields, uint8_t fileType) {
  if (!header_ || headerType_ != fileType || headerKeys_ != keyFields) {
    header_ = std::make_unique<TableHeader>(MakeHeader(fileType, data.header(), keyFields));
    headerType_ = fileType;
    headerKeys_ = keyFields;
  }
  TableHeader h = *header_;
  const int keyLen = h.recordSize - 6;
  const int es = h.recordSize;
  const int bs = h.blockSize;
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
      SetLe16(&b[4], uint16_t(int16_t((int(n) - 1) * es)));
      blocks.push_back(std::move(b));
      up.push_back(Entry{level[i].key, uint16_t(blocks.size()), sum});
    }
    // chain the blocks of this level
    for (size_t j = firstHere; j < blocks.size(); ++j) {
      SetLe16(&blocks[j][0], uint16_t(j + 1 < blocks.size() ? j + 2 : 0));
      SetLe16(&blocks[j][2], uint16_t(j > firstHere ? j : 0));
    }
    if (levels == 1) {
      firstL1 = uint16_t(firstHere + 1);
      lastL1 = uint16_t(blocks.size());
    }
    if (up.size() == 1) break;
    level = std::move(up);
  }
  const uint16_t nblocks = uint16_t(blocks.size());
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
  // Most changes leave the index's layout as it was: only their entries are written over.
  if (!create && patch(tx, data, keyFields, fileType)) {
    data.clearChanged();
    return;
  }
  std::vector<uint8_t> img = build(data, keyFields, fileType);
  if (create) {
    tx.createFile(path_);
    image_.clear();
  } else if (image_.empty()) {
    uint64_t sz = tx.size(path_);
    image_.resize(size_t(sz));
    image_.resize(tx.read(path_, 0, image_.data(), image_.size()));
  }
  const size_t chunk = size_t(data.blockSize());
  const size_t hs = size_t(codec::Le16(&img[2]));
  // header, then each block: what changed in it
  auto piece = [&](size_t off, size_t n) {
    WriteChanged(tx, path_, off, off + n <= image_.size() ? image_.data() + off : nullptr, img.data() + off, n);
  };
  piece(0, hs);
  for (size_t off = hs; off < img.size(); off += chunk) piece(off, std::min(chunk, img.size() - off));
  if (image_.size() > img.size() || create) tx.truncate(path_, img.size());
  image_ = std::move(img);
  noteSource(data, keyFields, fileType);
  data.clearChanged();
}

// An index whose layout build() would make the same (as many blocks on every level: most inserts
// and deletes, appending a block to the end of the chain too): the entries of the chain that
// changed (the data file's changed range), and above them the entries of the upper levels that
// sum or name them, are written over; nothing is rebuilt.
bool PxIndex::patch(WriteTx& tx, BlockFile& data, int keyFields, uint8_t fileType) {
  const size_t n = data.chainLength(), m = built_.blocks.size();
  if (image_.size() < 0x58 || built_.keyFields != keyFields || built_.fileType != fileType || n == 0 || m == 0)
    return false;
  const size_t hs = codec::Le16(&image_[2]);
  const int es = codec::Le16(&image_[0]);
  const int bs = data.blockSize();
  if (es <= 6 || size_t(bs) <= 6 || size_t(bs) < size_t(es) + 6) return false;
  const size_t cap = size_t((bs - 6) / es);
  // Blocks of each level, as build() lays them out: level 1 first, the root last.
  auto layout = [cap](size_t entries) {
    std::vector<size_t> perLevel;
    for (size_t e = entries;;) {
      const size_t b = (e + cap - 1) / cap;
      perLevel.push_back(b);
      if (b == 1) break;
      e = b;
    }
    return perLevel;
  };
  const std::vector<size_t> perLevel = layout(n);
  if (perLevel != layout(m)) return false;
  size_t total = 0;
  for (size_t b : perLevel) total += b;
  if (image_[hdr::NumIndexLevels] != perLevel.size() || image_.size() != hs + total * size_t(bs)) return false;
  const int keyLen = es - 6;
  std::vector<uint8_t> entry(static_cast<size_t>(es));
  auto change = [&](size_t off, const uint8_t* bytes, size_t len) {
    if (std::memcmp(image_.data() + off, bytes, len) == 0) return;
    std::memcpy(image_.data() + off, bytes, len);
    tx.write(path_, off, bytes, len);
  };
  // Entry k of the level whose blocks start after `before` blocks.
  auto put = [&](size_t before, size_t k, const std::string& key, uint16_t block, uint32_t count) {
    PutEntry(entry.data(), key, keyLen, block, count);
    change(hs + (before + k / cap) * size_t(bs) + 6 + (k % cap) * size_t(es), entry.data(), entry.size());
  };
  // Entries before the changed range are as written; from it on they may differ or have shifted.
  const size_t from = std::min(data.changedFrom(), std::min(n, m));
  const size_t to = n != m ? n : std::min(data.changedTo(), n);
  built_.blocks.resize(n);
  built_.counts.resize(n);
  built_.keys.resize(n);
  std::vector<size_t> changed;
  for (size_t i = from; i < to; ++i) {
    if (i < m && built_.blocks[i] == data.blockAt(i) && built_.counts[i] == data.countAt(i) &&
        built_.keys[i] == data.firstKeyAt(i))
      continue;
    put(0, i, data.firstKeyAt(i), data.blockAt(i), data.countAt(i));
    built_.blocks[i] = data.blockAt(i);
    built_.counts[i] = data.countAt(i);
    built_.keys[i] = data.firstKeyAt(i);
    changed.push_back(i);
  }
  if (n != m) {
    // Entries left past the end are cleared, and the last level-1 block says how many it holds.
    std::memset(entry.data(), 0, entry.size());
    for (size_t k = n; k < m; ++k)
      change(hs + (k / cap) * size_t(bs) + 6 + (k % cap) * size_t(es), entry.data(), entry.size());
    uint8_t last[2];
    SetLe16(last, uint16_t(int16_t(int((n - 1) % cap) * es)));
    change(hs + ((n - 1) / cap) * size_t(bs) + 4, last, 2);
    uint8_t records[4];
    codec::SetLe32(records, uint32_t(n));
    change(hdr::NumRecords, records, 4);
    changed.push_back(n - 1);
  }
  // Entry k of level L+1 names block k of level L and covers the data blocks [k*span, (k+1)*span).
  size_t span = 1, below = 0;
  for (size_t level = 1; level < perLevel.size() && !changed.empty(); ++level) {
    span *= cap;
    std::vector<size_t> up;
    for (size_t i : changed)
      if (up.empty() || up.back() != i / span) up.push_back(i / span);
    for (size_t k : up) {
      const size_t end = std::min(n, (k + 1) * span);
      const uint32_t sum = data.firstRowAt(end - 1) + data.countAt(end - 1) - data.firstRowAt(k * span);
      put(below + perLevel[level - 1], k, data.firstKeyAt(k * span).substr(0, size_t(keyLen)), uint16_t(below + k + 1),
          sum);
    }
    below += perLevel[level - 1];
    changed.clear();
    for (size_t k : up) changed.push_back(k * span);
  }
  const uint8_t count = data.header().u8(hdr::ChangeCount);
  change(hdr::ChangeCount, &count, 1);
  built_.changeCount = count;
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
    want = build(data, keyFields, have[hdr::FileTypeOff]);
  }
  if (have.size() != want.size()) return "index size differs from the table";
  // compare the entries (key, block, count) of every block; the header stamp may differ
  size_t hs = size_t(codec::Le16(&want[2]));
  if (!std::equal(want.begin() + long(hs), want.end(), have.begin() + long(hs)))
    return "index entries differ from the table";
  for (int off : {hdr::NumRecords, hdr::IndexRoot, hdr::FirstBlock, hdr::FileBlocks})
    if (std::memcmp(&want[size_t(off)], &have[size_t(off)], 2) != 0) return "index header differs";
  return "";
}

}  // namespace paradox
