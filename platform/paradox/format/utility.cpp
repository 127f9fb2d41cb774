/*
 * Salvages, rebuilds, repacks and bulk-replaces Paradox tables from their raw data blocks.
 * SalvageRecords scans the .DB block by block under a read lock, using the file's own geometry.
 * RebuildTable, ReplaceRows and PackTable each collect record bytes and hand them to Rewrite,
 * which carries blob values into a fresh .MB, refills the data blocks and secondary indexes, and
 * clears the header's rebuild flags. The writing operations first check for exclusive use through
 * NeedExclusive and report progress through Step, which turns a false answer from the callback
 * into errc::Cancelled.
 */
#include "platform/paradox/format/utility.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>

#include "platform/paradox/format/format_errors.h"
#include "platform/paradox/format/geometry.h"
#include "platform/paradox/format/table_impl.h"
#include "platform/paradox/storage/errors.h"
#include "platform/paradox/storage/journal.h"
#include "platform/paradox/storage/lockfile.h"

namespace paradox {

void ReadUnderReadLock(Env& env, const std::string& dbPath, const std::function<void()>& read) {
  // The lock object is opened here only for this call, and the guard releases the read lock when
  // it leaves scope, including when `read` throws.
  auto locks = TableLockFile::Open(env, dbPath);
  ReadGuard g(env, *locks, dbPath);
  read();
}

namespace {

void Step(const ProgressFn& progress, uint64_t done, uint64_t total) {
  // A null callback never cancels; a callback that returns false aborts whatever write surrounds
  // the call.
  if (progress && !progress(done, total)) Fail(errc::Cancelled, "Operação cancelada");
}

void NeedExclusive(TableImpl& t) {
  if (t.mode != OpenMode::Exclusive)
    Fail(errc::ReadOnlyTable, "A operação exige a tabela aberta com exclusividade: " + t.path);
}

// Empties and refills every secondary index from the data blocks.
void FillSecondaries(TableImpl& t, TableWrite& w, const ProgressFn& progress, uint64_t done, uint64_t total) {
  for (auto& sec : t.secs) {
    sec.x->eraseAll(*w);
    std::vector<std::string> xr;
    for (uint32_t row = 0; row < t.db->count(); ++row) {
      // Progress counts on from `done`, so a caller can place this pass after earlier work, as
      // Rewrite does with its first half.
      if (row % 1000 == 0) Step(progress, done + row, total);
      RecPos p = t.db->posOfRow(row);
      // Each entry carries the block number its row now lies in, taken after the data blocks were
      // written, so this must run after the rows are stored.
      xr.push_back(t.secondaryRecord(sec, t.db->recordAt(p), t.db->blockAt(p.chainIdx)));
    }
    // Sorting on the first keyLen bytes lets appendBulk write the index in key order in one pass
    // instead of inserting entry by entry.
    SortEntries(*sec.x, xr, size_t(sec.keyLen));
    std::vector<const uint8_t*> ptrs;
    for (auto& r : xr) ptrs.push_back(reinterpret_cast<const uint8_t*>(r.data()));
    sec.x->appendBulk(*w, ptrs);
    sec.y->forget();
  }
}

// Rewrites the data blocks, indexes and blobs from `records` (sorted by key when keyed).
// Blob values are read from the old .MB first and written again into a fresh one.
void Rewrite(TableImpl& t, TableWrite& w, std::vector<std::vector<uint8_t>>& records, uint32_t* badBlobs,
             const ProgressFn& progress) {
  const Schema& s = *t.schema;
  std::vector<int> blobFields;
  for (int i = 0; i < int(s.fields.size()); ++i)
    if (s.fields[size_t(i)].isBlob()) blobFields.push_back(i);
  // One map per record holds only that record's non-blank blob fields; the vector stays empty when
  // the table has no blobs.
  std::vector<std::map<int, std::string>> blobs(blobFields.empty() ? 0 : records.size());
  if (!blobFields.empty()) {
    for (size_t r = 0; r < records.size(); ++r)
      for (int f : blobFields) {
        const FieldDesc& fd = s.fields[size_t(f)];
        uint8_t* p = records[r].data() + s.offsets[size_t(f)];
        if (codec::IsBlank(p, size_t(fd.size))) continue;
        try {
          blobs[r][f] = t.mb->readBlob(p, fd);
        } catch (const EParadox&) {
          if (badBlobs) ++*badBlobs;
          // An unreadable value is kept as an empty string, so the field is still stored anew
          // rather than pointing into the discarded .MB.
          blobs[r][f] = std::string();
        }
      }
    // Every value is read before the .MB is replaced, because CreateFile starts an empty file and
    // the old references become useless after that.
    t.mb->closeFile();
    t.mb->forgetSharedBlock();
    MbFile::CreateFile(*w, t.mb->path());
  }
  // The first half of the progress covers storing rows and the second half the secondary indexes.
  // For 3000 records the total is 6000, and FillSecondaries reports from 3000 onward.
  const uint64_t total = records.size() * 2;
  t.db->eraseAll(*w);
  std::vector<const uint8_t*> ptrs;
  for (size_t r = 0; r < records.size(); ++r) {
    if (r % 1000 == 0) Step(progress, r, total);
    if (!blobFields.empty())
      for (auto& [f, value] : blobs[r])
        t.mb->store(*w, records[r].data() + s.offsets[size_t(f)], s.fields[size_t(f)], value);
    ptrs.push_back(records[r].data());
  }
  t.db->appendBulk(*w, ptrs);
  FillSecondaries(t, w, progress, records.size(), total);
  t.px->forget();
  // a rebuilt table needs no rebuild
  t.db->header().setU8(hdr::ModifiedFlags1, 0);
  t.db->header().setU8(hdr::ModifiedFlags2, 0);
  t.db->header().setU8(hdr::IndexUpdateRequired, 0);
  t.finishWrite(w, true);
  // The final report is made only after finishWrite has completed the write.
  Step(progress, total, total);
}

}  // namespace

SalvageResult SalvageRecords(Table& table, ProgressFn progress) {
  TableImpl& t = table.impl();
  SalvageResult out;
  ReadGuard g(*t.env, *t.locks, t.path);
  File& f = t.db->file();
  const TableHeader& h = t.db->header();
  const uint64_t size = f.size();
  // A damaged header word must not make the scan read every block askew.
  const FileGeometry geo = GeometryOfFile(h, f);
  // Each block has a 6-byte head and then whole record slots. For example, with bs=2048 and rs=20,
  // cap=(2048-6)/20=102.
  const int rs = h.recordSize, bs = geo.blockSize, cap = (bs - 6) / rs;
  const uint64_t hs = geo.headerSize;
  out.blockSize = bs;
  out.headerSize = geo.headerSize;
  out.chainRecords = geo.records;
  // A trailing partial block past the last whole block is not counted.
  const uint32_t nblocks = size > hs ? uint32_t((size - hs) / uint64_t(bs)) : 0;
  std::vector<uint8_t> b(static_cast<size_t>(bs));
  for (uint32_t n = 0; n < nblocks; ++n) {
    if (n % 256 == 0) Step(progress, n, nblocks);
    // A short read stops the scan, and the blocks after it are not read.
    if (f.read(hs + uint64_t(n) * bs, b.data(), b.size()) != b.size()) break;
    ++out.blocksRead;
    // Bytes 4–5 of the block hold the signed offset of the last used slot. A negative value marks
    // the block as holding no rows.
    int last = int16_t(codec::Le16(&b[4]));
    // An offset that is not slot-aligned or that points beyond the block's capacity means the
    // block head cannot be trusted.
    if (last < 0 || last % rs != 0 || last / rs + 1 > cap) {
      ++out.blocksSkipped;
      if (last >= 0)  // not a free block: its header is damaged, its slots may be rows
        for (int i = 0; i < cap; ++i) {
          const uint8_t* p = b.data() + 6 + size_t(i) * rs;
          if (!codec::IsBlank(p, size_t(rs))) out.unreadable.emplace_back(p, p + rs);
        }
      continue;
    }
    // For example, with rs=20 and last=40 the count is 3 slots, at offsets 0, 20 and 40.
    int count = last / rs + 1;
    for (int i = 0; i < count; ++i) {
      const uint8_t* p = b.data() + 6 + size_t(i) * rs;
      if (codec::IsBlank(p, size_t(rs))) continue;  // never a stored record
      out.records.emplace_back(p, p + rs);
    }
  }
  Step(progress, nblocks, nblocks);
  return out;
}

RebuildResult RebuildTable(Table& table, const std::string& keyViolationsPath, ProgressFn progress) {
  TableImpl& t = table.impl();
  NeedExclusive(t);
  RebuildResult res;
  SalvageResult found = SalvageRecords(table, progress);
  std::vector<std::vector<uint8_t>> kept, dups;
  const size_t kl = size_t(t.schema->keySize());
  if (t.schema->keyFields) {
    // Because the sort is stable, records with equal keys stay in scan order, so the first one
    // found for a key is kept and the later ones become dups.
    std::stable_sort(found.records.begin(), found.records.end(),
                     [&](const auto& a, const auto& b) { return std::memcmp(a.data(), b.data(), kl) < 0; });
    for (auto& r : found.records) {
      if (!kept.empty() && std::memcmp(kept.back().data(), r.data(), kl) == 0)
        dups.push_back(std::move(r));
      else
        kept.push_back(std::move(r));
    }
  } else {
    kept = std::move(found.records);
  }
  if (!dups.empty() && !keyViolationsPath.empty()) {
    TableDef d;
    for (auto& f : t.schema->fields) {
      int size = f.size;
      if (f.isBlob()) size = f.size - 10;
      d.fields.push_back(FieldDef{f.name, f.type, size});
    }
    if (!Table::Exists(keyViolationsPath, t.env)) Table::Create(keyViolationsPath, d, t.env);
    auto kv = Table::Open(keyViolationsPath, OpenMode::Exclusive, t.env);
    for (auto& r : dups) {
      Record rec = kv->newRecord();
      std::memcpy(rec.mutableData().data(), r.data(), r.size());
      for (int i = 0; i < rec.fieldCount(); ++i)
        if (rec.schema().fields[size_t(i)].isBlob()) rec.clear(i);  // values stay with the kept record
      kv->insert(rec);
    }
  }
  res.kept = uint32_t(kept.size());
  res.keyViolations = uint32_t(dups.size());
  // Rows set aside for a repeated key are kept too, in their own table.
  if (res.kept + res.keyViolations < found.chainRecords)
    throw ECorruptTable("A reconstrução manteria " + std::to_string(res.kept) + " de " +
                        std::to_string(found.chainRecords) + " registros de " + t.path);
  // the chain may be broken: start from the headers only
  TableWrite w(*t.env, t.locks, t.path, t.owner, nullptr);
  try {
    // Only the headers are reloaded, because a broken chain may make a full load fail. Geometry
    // found by the scan then overrides the header words.
    t.db->loadHeaderOnly();
    TableHeader& h = t.db->header();
    if (found.blockSize && found.blockSize != h.blockSize) {
      // the rebuilt file gets the size its blocks really had
      h.setU8(hdr::MaxTableSize, uint8_t(found.blockSize / 1024));
      h.blockSize = found.blockSize;
    }
    if (found.headerSize && found.headerSize != h.headerSize) {
      // and its header the size the file shows, the description read from there
      std::vector<uint8_t> raw(found.headerSize, 0);
      // The header's bytes are reread at the size the scan found, so the field description comes
      // from the file itself.
      raw.resize(t.db->file().read(0, raw.data(), raw.size()));
      if (raw.size() != found.headerSize) throw ECorruptTable("Cabeçalho mais longo que o arquivo: " + t.path);
      h.raw = std::move(raw);
      h.headerSize = found.headerSize;
      h.setU16(hdr::HeaderSize, found.headerSize);
      h.setU8(hdr::MaxTableSize, uint8_t(h.blockSize / 1024));
    }
    for (auto& sec : t.secs) sec.x->loadHeaderOnly();
    t.damage.clear();
    Rewrite(t, w, kept, &res.badBlobs, progress);
  } catch (...) {
    // A failure may leave the in-memory header and damage list out of step with the files, so the
    // table is marked stale before the error propagates.
    t.stale = true;
    throw;
  }
  return res;
}

void RebuildIndexes(Table& table, ProgressFn progress) {
  TableImpl& t = table.impl();
  NeedExclusive(t);
  Writing(t, [&](TableWrite& w) {
    FillSecondaries(t, w, progress, 0, t.db->count());
    t.px->forget();
    // The .PX of a keyed table is emptied here instead of being rebuilt, and forget drops its
    // cached contents.
    if (t.schema->keyFields) (*w).truncate(t.px->path(), 0);
    t.finishWrite(w, false);
  });
}

void ReplaceRows(Table& table, std::vector<Record> rows, ProgressFn progress) {
  TableImpl& t = table.impl();
  NeedExclusive(t);
  const size_t kl = size_t(t.schema->keySize());
  std::vector<std::vector<uint8_t>> recs;
  recs.reserve(rows.size());
  for (auto& r : rows) {
    // Every check here runs before anything is written, so a rejected load leaves the table
    // untouched.
    if (r.schema().recordSize != t.schema->recordSize) Fail(errc::BadValue, "Registro de outra tabela");
    if (!r.pendingBlobs().empty()) Fail(errc::Unsupported, "Carga em bloco sem valores de blob");
    recs.push_back(r.data());
  }
  // The row objects are released once their bytes have been copied, so only one copy of the data
  // is held during the rewrite.
  rows.clear();
  if (kl) {
    std::stable_sort(recs.begin(), recs.end(),
                     [&](const auto& a, const auto& b) { return std::memcmp(a.data(), b.data(), kl) < 0; });
    for (size_t i = 1; i < recs.size(); ++i)
      if (std::memcmp(recs[i - 1].data(), recs[i].data(), kl) == 0) throw EKeyViolation("Violação de chave na carga");
  }
  Writing(t, [&](TableWrite& w) {
    // blob fields of the new rows are blank; their old values go with the old .MB
    for (int i = 0; i < int(t.schema->fields.size()); ++i)
      if (t.schema->fields[size_t(i)].isBlob())
        for (auto& r : recs)
          std::memset(r.data() + t.schema->offsets[size_t(i)], 0, size_t(t.schema->fields[size_t(i)].size));
    Rewrite(t, w, recs, nullptr, progress);
  });
}

void PackTable(Table& table, ProgressFn progress) {
  TableImpl& t = table.impl();
  NeedExclusive(t);
  Writing(t, [&](TableWrite& w) {
    std::vector<std::vector<uint8_t>> recs;
    const uint32_t n = t.db->count();
    // Rows are gathered in row order through posOfRow, so the rewrite lays them into consecutive
    // blocks and leaves no free blocks behind.
    for (uint32_t row = 0; row < n; ++row) {
      const uint8_t* p = t.db->recordAt(t.db->posOfRow(row));
      recs.emplace_back(p, p + t.db->recordSize());
    }
    Rewrite(t, w, recs, nullptr, progress);
  });
}

}  // namespace paradox
