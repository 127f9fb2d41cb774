#include "platform/paradox/storage/journal.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "platform/paradox/storage/checkpointer.h"
#include "platform/paradox/storage/errors.h"
#include "platform/paradox/storage/journal_format.h"
#include "platform/paradox/storage/journal_recovery.h"
#include "platform/paradox/storage/journal_state.h"
#include "platform/paradox/storage/transaction.h"

namespace paradox {

using namespace journal;

namespace {

// A write whose after-images pass this is synced in place instead of logged.
constexpr uint64_t kRedoGroupMax = 256 * 1024;
// A log that reaches this is checkpointed at once in the background, not spaced out: its spend
// (the table files synced) stays off the writer's clock.
constexpr uint64_t kRedoLogMax = 4 << 20;
// ... and one that reaches this (the background could not take it meanwhile) by the write that
// made it so; no write goes on the end of a log this long.
constexpr uint64_t kRedoLogHardMax = 2 * kRedoLogMax;
constexpr size_t kMaxPending = 4 << 20;  // held-back writes past this go to the files early

}  // namespace

WriteTx::WriteTx(Env& env, std::shared_ptr<TableLockFile> locks, std::string tablePath, LockOwner owner)
    : env_(env), locks_(std::move(locks)), tablePath_(std::move(tablePath)), owner_(owner) {
  init();
}

WriteTx::WriteTx(Env& env, std::shared_ptr<TableLockFile> locks, std::string tablePath, LockOwner owner,
                 Transaction* tx, std::string superRelPath)
    : env_(env),
      locks_(std::move(locks)),
      tablePath_(std::move(tablePath)),
      owner_(owner),
      tx_(tx),
      superRel_(std::move(superRelPath)) {
  init();
}

void WriteTx::init() {
  journalPath_ = locks_->path();  // the lock file holds the journal
  const bool heldAlready = locks_->holdsWrite(owner_);
  locks_->lockWrite(owner_);
  stage_ = Stage::Locked;
  try {
    // Taking the write lock afresh, any journal left here is a dead writer's, or a log of earlier
    // writes (held already, it may be this owner's own transaction's).
    if (!heldAlready) {
      const LogView v = ViewLog(env_, *locks_);
      if (v.live && v.applied && v.end < kRedoLogHardMax) {
        // This write goes on the end of the log.
        kind_ = JournalKind::OnLog;
        salt_ = v.salt;
        journalEnd_ = logStart_ = syncedEnd_ = v.end;
      } else if (v.live) {
        Settle(env_, *locks_, owner_, journalPath_);
      }
    }
  } catch (...) {
    release();
    throw;
  }
}

WriteTx::~WriteTx() {
  if (locks_ && locks_->heldWrites == this) locks_->heldWrites = nullptr;
  if (ended() || tx_) return;  // a transaction ends its members itself
  try {
    rollback();
  } catch (...) {
    // The journal stays hot; the next opener rolls it back.
    release();
  }
}

void WriteTx::enter(Stage next) {
  if (next == stage_ || stage_ == Stage::Ended) return;
  switch (next) {
    case Stage::Locked:
      throw EParadox(ErrorCode::IO, "a write cannot go back to its start: " + tablePath_);
    case Stage::Journaling:
      if (stage_ != Stage::Locked) return;
      locks_->lockReadersOut(owner_);
      break;
    case Stage::Changed:
      if (stage_ == Stage::Locked) throw EParadox(ErrorCode::IO, "a change before its journal: " + tablePath_);
      break;
    case Stage::Ended:
      if (stage_ != Stage::Locked)
        locks_->unlockReadersOutAndWrite(owner_);
      else
        locks_->unlockWrite(owner_);
      break;
  }
  stage_ = next;
}

bool WriteTx::holding() const {
  if (pendingBytes_ > 0) return true;
  for (auto& [p, f] : files_)
    if (f.cutPending) return true;
  return false;
}

std::unique_ptr<File> WriteTx::openJournal() {
  // Through the lock file object's descriptor when it stands for the same file layer.
  return &env_ == &locks_->env() ? locks_->journalFile() : env_.open(journalPath_, false, false);
}

void WriteTx::start() {
  if (ended()) throw EParadox(ErrorCode::IO, "write after the end of its transaction: " + tablePath_);
  if (stage_ == Stage::Locked) enter(Stage::Journaling);
  if (advancePending_) {
    locks_->advanceChangeSequence();
    advancePending_ = false;
  }
  if (!journal_ && onLog()) {
    journal_ = openJournal();                   // the lock file exists while its object does
    if (!tx_) journalSize_ = journal_->size();  // room ahead is made for a write alone only
    // The state no longer vouches for the table files once this write starts changing them.
    const char zero[8] = {};
    journal_->write(kStateOffset, zero, sizeof zero);
    if (tx_) appendRecord(kGroupSuper, 0, 0, superRel_.data(), static_cast<uint32_t>(superRel_.size()));
  } else if (!journal_) {
    salt_ = NewSalt();
    const std::string head = JournalHeader(salt_, superRel_);
    journal_ = openJournal();
    if (!tx_) journalSize_ = journal_->size();
    journalBuf_ = head;
    journalEnd_ = kJournalOffset + head.size();
  }
}

// One entry per file whatever the case of the name given, so a before-image is always the first.
const std::string& WriteTx::key(const std::string& path) {
  auto it = keys_.find(path);
  if (it == keys_.end()) it = keys_.emplace(path, locks_->storedName(path)).first;
  return it->second;
}

WriteTx::TFile& WriteTx::fileFor(const std::string& path) {
  // Every change asks for one of the write's few files: found by the name as given.
  for (auto& [given, f] : recent_)
    if (given == path) return *f;
  auto it = files_.find(key(path));
  if (it != files_.end()) {
    recent_.emplace_back(path, &it->second);
    return it->second;
  }
  start();
  TFile f;
  if (&env_ == &locks_->env()) {
    f.file = locks_->openForWrite(key(path), f.originalSize);
  } else {
    f.file = env_.open(path, false, false);
    f.originalSize = f.file->size();
  }
  f.diskSize = f.originalSize;
  f.index = static_cast<uint32_t>(files_.size());
  const std::string rel = RelativePath(DirName(journalPath_), f.file->path());
  appendRecord(kFileExisting, f.index, f.originalSize, rel.data(), static_cast<uint32_t>(rel.size()));
  TFile& made = files_.emplace(key(path), std::move(f)).first->second;
  recent_.emplace_back(path, &made);
  return made;
}

void WriteTx::forgetFiles() {
  recent_.clear();
  files_.clear();
}

void WriteTx::appendRecord(uint8_t type, uint32_t index, uint64_t value, const void* data, uint32_t n) {
  // Kept until the journal is synced, then written in one piece: the table changes they describe
  // all wait for that sync. Made in place at the end of that buffer.
  const size_t at = journalBuf_.size();
  AppendRecord(journalBuf_, salt_, type, index, value, data, n);
  const size_t size = journalBuf_.size() - at;
  journalEnd_ += size;
  if (journalBuf_.size() > kChunk * 16) writeJournalBuffer();
}

void WriteTx::journalRange(TFile& f, uint64_t off, uint64_t len) {
  if (!f.existed) return;
  uint64_t end = std::min(off + len, f.originalSize);
  uint64_t pos = off;
  std::string buf;
  while (pos < end) {
    // Skip what is saved already; `it` is the first saved range starting after pos.
    auto it = f.saved.upper_bound(pos);
    if (it != f.saved.begin()) {
      auto prev = std::prev(it);
      if (prev->second > pos) {
        pos = prev->second;
        continue;
      }
    }
    uint64_t stop = end;
    if (it != f.saved.end()) stop = std::min(stop, it->first);
    stop = std::min(stop, pos + kChunk);
    if (defer_) {
      // Read and journaled only before a table byte changes (flushJournal): the file holds it
      // until then. A small write's (or transaction member's) redo group does without it.
      heldPages_.push_back({f.index, pos, stop - pos});
    } else {
      buf.resize(stop - pos);
      buf.resize(f.file->read(pos, buf.data(), buf.size()));
      appendRecord(kPage, f.index, pos, buf.data(), static_cast<uint32_t>(buf.size()));
    }
    // Merge with neighbours so lookups stay short.
    uint64_t s = pos, e = stop;
    auto after = f.saved.find(stop);
    if (after != f.saved.end()) {
      e = after->second;
      f.saved.erase(after);
    }
    auto before = f.saved.lower_bound(pos);
    if (before != f.saved.begin() && std::prev(before)->second == pos) {
      --before;
      s = before->first;
    }
    f.saved[s] = e;
    pos = stop;
  }
}

void WriteTx::releaseHeldPages() {
  if (heldPages_.empty()) return;
  std::vector<File*> byIndex(files_.size(), nullptr);
  for (auto& [path, f] : files_)
    if (f.index < byIndex.size()) byIndex[f.index] = f.file.get();
  std::string buf;
  for (auto& h : heldPages_) {
    if (h.index >= byIndex.size() || !byIndex[h.index])
      throw EIOError("before-image of a file no longer open: " + tablePath_);
    buf.resize(h.len);
    buf.resize(byIndex[h.index]->read(h.off, buf.data(), buf.size()));
    appendRecord(kPage, h.index, h.off, buf.data(), static_cast<uint32_t>(buf.size()));
  }
  heldPages_.clear();
}

void WriteTx::flushJournal() {
  releaseHeldPages();
  if (!journalDirty()) return;
  writeJournalBuffer();
  // The lock file that holds the journal was made durable with its folder when it was created.
  journal_->sync();
  syncedEnd_ = journalEnd_;
}

void WriteTx::writeJournalBuffer() {
  if (journalBuf_.empty()) return;
  journal_->write(journalEnd_ - journalBuf_.size(), journalBuf_.data(), journalBuf_.size());
  journalBuf_.clear();
  if (journalEnd_ > journalSize_ && !tx_) {
    // Room ahead for the next writes of a log: a sync that also has to record a new file size
    // costs a second write to the disk.
    // Only room: failing (a full disk), the write goes on without it. Thrown, it would fail a
    // group whose records are all written, which the next opener would then redo.
    constexpr uint64_t kStep = 256 * 1024;
    const uint64_t to = (journalEnd_ + kStep - 1) / kStep * kStep;
    const std::string zeros(to - journalEnd_, '\0');
    try {
      journal_->write(journalEnd_, zeros.data(), zeros.size());
      journalSize_ = to;
    } catch (const EParadox&) {
    }
  }
}

void WriteTx::preserve(const std::string& path, uint64_t off, uint64_t len) { journalRange(fileFor(path), off, len); }

void WriteTx::write(const std::string& path, uint64_t off, const void* data, size_t n) {
  TFile& f = fileFor(path);
  journalRange(f, off, n);
  enter(Stage::Changed);
  f.dirty = true;
  if (n > 0) {
    // Kept merged: the check hashes each range once.
    uint64_t s = off, e = off + n;
    auto it = f.written.upper_bound(s);
    if (it != f.written.begin() && std::prev(it)->second >= s) --it;
    if (it == f.written.end() || it->first > s || it->second < e) {  // not inside a range already
      while (it != f.written.end() && it->first <= e) {
        s = std::min(s, it->first);
        e = std::max(e, it->second);
        it = f.written.erase(it);
      }
      f.written[s] = e;
    }
  }
  if (defer_) {
    // A change inside the last held-back write that touches its bytes goes into that write:
    // a block changed again and again (rows deleted one by one) is held once.
    for (auto p = f.pending.rbegin(); p != f.pending.rend(); ++p) {
      const uint64_t ps = p->off, pe = p->off + p->data.size();
      if (pe <= off || ps >= off + n) continue;
      if (ps <= off && pe >= off + n) {
        std::memcpy(p->data.data() + (off - ps), data, n);
        return;
      }
      break;
    }
    // A block written again in a later statement replaces what it covers whole: the held-back
    // writes of a transaction stay as small as what it changed.
    std::erase_if(f.pending, [&](const WriteTxPending& p) {
      const bool inside = p.off >= off && p.off + p.data.size() <= off + n;
      if (inside) pendingBytes_ -= p.data.size();
      return inside;
    });
    f.pending.push_back({off, std::string(static_cast<const char*>(data), n)});
    pendingBytes_ += n;
    if (pendingBytes_ > kMaxPending) applyPending();
    return;
  }
  if (f.cutPending) applyPending();
  flushJournal();
  f.file->write(off, data, n);
  f.diskSize = std::max<uint64_t>(f.diskSize, off + n);
}

// Held-back writes of one file as disjoint ranges, later writes over earlier ones, touching
// ranges joined: one write each. Each range's buffer is made once, then every write copied into
// it in its order.
std::map<uint64_t, std::string> Coalesce(const std::vector<WriteTxPending>& pending) {
  std::vector<std::pair<uint64_t, uint64_t>> spans;
  spans.reserve(pending.size());
  for (auto& w : pending)
    if (!w.data.empty()) spans.emplace_back(w.off, w.off + w.data.size());
  std::sort(spans.begin(), spans.end());
  std::map<uint64_t, std::string> m;
  for (size_t i = 0; i < spans.size();) {
    const uint64_t s = spans[i].first;
    uint64_t e = spans[i].second;
    for (++i; i < spans.size() && spans[i].first <= e; ++i) e = std::max(e, spans[i].second);
    m.emplace_hint(m.end(), s, std::string(e - s, '\0'));
  }
  for (auto& w : pending) {
    if (w.data.empty()) continue;
    auto it = std::prev(m.upper_bound(w.off));
    std::memcpy(it->second.data() + (w.off - it->first), w.data.data(), w.data.size());
  }
  return m;
}

void WriteTx::applyPending() {
  if (!holding()) return;
  // One journal sync covers the before-images of everything held back.
  flushJournal();
  for (auto& [p, f] : files_) {
    if (f.pending.empty() && !f.cutPending) continue;
    uint64_t end = f.diskSize;
    if (f.cutPending) {
      f.file->truncate(f.cutTo);
      end = f.cutTo;
    }
    for (auto& [off, data] : Coalesce(f.pending)) {
      f.file->write(off, data.data(), data.size());
      end = std::max<uint64_t>(end, off + data.size());
    }
    if (f.cutPending && end < f.diskSize) f.file->truncate(f.diskSize);
    f.diskSize = std::max(end, f.diskSize);
    f.cutPending = false;
    f.pending.clear();
  }
  pendingBytes_ = 0;
}

void WriteTx::truncate(const std::string& path, uint64_t size) {
  TFile& f = fileFor(path);
  if (defer_) {
    // Held back like the writes: the file keeps its bytes (the before-images are read from it)
    // until the journal covering them is synced.
    if (size < f.originalSize) journalRange(f, size, f.originalSize - size);
    enter(Stage::Changed);
    f.dirty = true;
    for (auto it = f.pending.begin(); it != f.pending.end();) {
      if (it->off >= size) {
        pendingBytes_ -= it->data.size();
        it = f.pending.erase(it);
        continue;
      }
      if (it->off + it->data.size() > size) {
        pendingBytes_ -= it->off + it->data.size() - size;
        it->data.resize(size - it->off);
      }
      ++it;
    }
    f.cutTo = std::min(f.cutPending ? f.cutTo : f.diskSize, size);
    f.cutPending = true;
    f.diskSize = size;
    return;
  }
  applyPending();
  if (size < f.originalSize) journalRange(f, size, f.originalSize - size);
  flushJournal();
  enter(Stage::Changed);
  f.dirty = true;
  f.file->truncate(size);
  f.diskSize = size;
}

void WriteTx::createFile(const std::string& path) {
  if (files_.count(key(path)) || env_.exists(path)) {
    truncate(path, 0);
    return;
  }
  start();
  applyPending();
  locks_->forgetNames();
  TFile f;
  f.existed = false;
  f.dirty = true;
  f.index = static_cast<uint32_t>(files_.size());
  const std::string name = env_.resolve(path);
  const std::string rel = RelativePath(DirName(journalPath_), name);
  appendRecord(kFileNew, f.index, 0, rel.data(), static_cast<uint32_t>(rel.size()));
  flushJournal();
  enter(Stage::Changed);
  created_ = true;
  f.file = env_.open(name, true, false);
  files_.emplace(key(path), std::move(f));
}

size_t WriteTx::read(const std::string& path, uint64_t off, void* buf, size_t n) {
  auto it = files_.find(key(path));
  if (it == files_.end()) return env_.open(path, false, true)->read(off, buf, n);
  return readFile(it->second, off, buf, n);
}

// True when held-back writes cover [off, off+n) whole, so the file need not be read.
bool Covered(const std::vector<WriteTxPending>& pending, uint64_t off, size_t n) {
  std::vector<std::pair<uint64_t, uint64_t>> parts;
  for (auto& w : pending)
    if (w.off < off + n && w.off + w.data.size() > off) parts.emplace_back(w.off, w.off + w.data.size());
  std::sort(parts.begin(), parts.end());
  uint64_t at = off;
  for (auto& [s, e] : parts) {
    if (s > at) return false;
    at = std::max(at, e);
    if (at >= off + n) return true;
  }
  return n == 0;
}

size_t WriteTx::readFile(TFile& f, uint64_t off, void* buf, size_t n) {
  if (f.pending.empty() && !f.cutPending) return f.file->read(off, buf, n);
  // Past a held-back cut the file's bytes are gone.
  const uint64_t onDisk = f.cutPending ? f.cutTo : UINT64_MAX;
  size_t got = Covered(f.pending, off, n) || off >= onDisk
                   ? 0
                   : f.file->read(off, buf, size_t(std::min<uint64_t>(n, onDisk - off)));
  // Writes held back lie over the file, in their order; a gap they leave past its end reads as zeros.
  auto* out = static_cast<char*>(buf);
  const uint64_t end = sizeOf(f);
  const size_t want = end > off ? static_cast<size_t>(std::min<uint64_t>(n, end - off)) : 0;
  if (got < want) {
    std::memset(out + got, 0, want - got);
    got = want;
  }
  for (auto& w : f.pending) {
    const uint64_t from = std::max(off, w.off), to = std::min(off + n, w.off + w.data.size());
    if (from < to) std::memcpy(out + (from - off), w.data.data() + (from - w.off), to - from);
  }
  return got;
}

uint64_t WriteTx::size(const std::string& path) {
  auto it = files_.find(key(path));
  if (it == files_.end()) return env_.open(path, false, true)->size();
  return sizeOf(it->second);
}

uint64_t WriteTx::sizeOf(TFile& f) {
  uint64_t n = f.diskSize;  // with a held-back cut: the size it leaves
  for (auto& w : f.pending) n = std::max<uint64_t>(n, w.off + w.data.size());
  return n;
}

void WriteTx::appendChecks(bool redo) {
  writeChecks(redo, salt_, [this](uint8_t type, uint32_t index, uint64_t value, const void* data, uint32_t n) {
    appendRecord(type, index, value, data, n);
  });
}

void WriteTx::writeChecks(bool redo, uint64_t salt, const RecordSink& appendRecord) {
  uint64_t n = 0;
  std::string buf;
  for (auto& [p, f] : files_) {
    if (!f.dirty) continue;
    const uint64_t final = sizeOf(f);
    std::string ranges;
    // What was written is mostly still held back: read from there without going over every
    // held-back write for each range.
    const std::map<uint64_t, std::string> held = Coalesce(f.pending);
    for (auto [s, e] : f.written) {
      e = std::min(e, final);
      if (s >= e) continue;
      RangeHash h(salt);
      auto in = held.upper_bound(s);
      const bool whole = in != held.begin() && std::prev(in)->first + std::prev(in)->second.size() >= e;
      const std::string* from = whole ? &std::prev(in)->second : nullptr;
      const uint64_t base = whole ? std::prev(in)->first : 0;
      for (uint64_t at = s; at < e;) {
        const size_t want = size_t(std::min<uint64_t>(kChunk, e - at));
        const char* piece;
        if (from) {
          piece = from->data() + (at - base);
        } else {
          buf.resize(want);
          buf.resize(readFile(f, at, buf.data(), buf.size()));
          if (buf.empty()) break;
          piece = buf.data();
        }
        const size_t got = from ? want : buf.size();
        h.add(piece, got);
        if (redo) appendRecord(kAfter, f.index, at, piece, static_cast<uint32_t>(got));
        at += got;
      }
      Put64(ranges, s);
      Put64(ranges, e - s);
      Put64(ranges, h.value());
    }
    appendRecord(kCheck, f.index, final, ranges.data(), static_cast<uint32_t>(ranges.size()));
    ++n;
  }
  appendRecord(kCheckEnd, redo ? 1 : 0, n, nullptr, 0);
}

bool WriteTx::loggable() {
  if (stage_ != Stage::Changed || !redoable()) return false;
  // Nothing of the journal reached the file (its buffer starts where the journal or the log
  // ends) and nothing was synced: every change is still held back.
  const uint64_t base = onLog() ? logStart_ : kJournalOffset;
  return journal_ && syncedEnd_ == (onLog() ? logStart_ : 0) && journalEnd_ - journalBuf_.size() == base;
}

bool WriteTx::pointsTo(const std::string& superRel, uint64_t tx) {
  if (!onLog()) return false;
  const size_t n = PointerGroup(0, superRel, 0).size();
  if (logStart_ < kJournalOffset + n) return false;
  std::string tail(n, '\0');
  // Through the lock object: a member asked before its journal is open.
  if (locks_->readBytes(logStart_ - n, tail.data(), n) != n) return false;
  const uint64_t from = Get64(reinterpret_cast<const unsigned char*>(tail.data()) + 5);
  return from <= tx && tail == PointerGroup(salt_, superRel, from);
}

void WriteTx::nameLog(const std::string& superRel, uint64_t tx) {
  // What this write put in its journal buffer (a transaction's first record) never goes there, and
  // no before-image is needed: no table byte changes before the commit, and the log redoes it.
  journalBuf_.clear();
  heldPages_.clear();
  if (pointsTo(superRel, tx)) {
    journalEnd_ = logStart_;
    return;
  }
  std::string bytes;
  uint64_t at = logStart_;
  if (!onLog()) {
    salt_ = NewSalt();
    bytes = JournalHeader(salt_, "");
    at = kJournalOffset;
  }
  bytes += PointerGroup(salt_, superRel, tx);
  journal_->write(at, bytes.data(), bytes.size());
  journal_->sync();
  // From here the log ends with it: this write's state names that end.
  kind_ = JournalKind::OnLog;
  logStart_ = journalEnd_ = syncedEnd_ = at + bytes.size();
}

void WriteTx::keepNamingLog() {
  if (!onLog() || tx_) return;
  const std::optional<NamedSuperLog> named = SuperLogNamedBy(journalPath_);
  if (!named) return;
  const std::string rel = RelativePath(DirName(journalPath_), named->superPath);
  // Only a log that ends naming it: one ending otherwise is named again by the next transaction.
  if (!pointsTo(rel, UINT64_MAX)) return;
  const std::string g = PointerGroup(salt_, rel, named->from);
  journalBuf_ += g;
  journalEnd_ += g.size();
}

// What start() put first in the journal's buffer: the header, or the group's record naming the
// super-journal on the end of a log.
std::string WriteTx::superHead(const std::string& superRel) const {
  if (!onLog()) return JournalHeader(salt_, superRel);
  std::string r;
  AppendRecord(r, salt_, kGroupSuper, 0, 0, superRel.data(), static_cast<uint32_t>(superRel.size()));
  return r;
}

bool WriteTx::superUnwritten() const {
  if (!journal_) return true;
  const uint64_t base = onLog() ? logStart_ : kJournalOffset;
  return journalEnd_ - journalBuf_.size() == base && journalBuf_.starts_with(superHead(superRel_));
}

void WriteTx::renameSuper(const std::string& superRel) {
  if (journal_) {
    const std::string from = superHead(superRel_), to = superHead(superRel);
    journalBuf_.replace(0, from.size(), to);
    journalEnd_ = journalEnd_ - from.size() + to.size();
  }
  superRel_ = superRel;
}

std::string WriteTx::superGroup(uint64_t salt, const std::string& superDir, uint64_t tx) {
  std::string g;
  const std::string me = RelativePath(superDir, journalPath_);
  AppendRecord(g, salt, kGroupOf, 0, tx, me.data(), static_cast<uint32_t>(me.size()));
  for (auto& [p, f] : files_) {
    const std::string rel = RelativePath(superDir, f.file->path());
    AppendRecord(g, salt, kFileExisting, f.index, f.originalSize, rel.data(), static_cast<uint32_t>(rel.size()));
  }
  writeChecks(true, salt, [&](uint8_t type, uint32_t index, uint64_t value, const void* data, uint32_t n) {
    AppendRecord(g, salt, type, index, value, data, n);
  });
  return g;
}

bool WriteTx::redoable() {
  // A file this write created would not be there to redo it into after a restart.
  if (created_ || BootHash(env_) == 0) return false;
  uint64_t bytes = 0;
  for (auto& [p, f] : files_)
    for (auto [s, e] : f.written) bytes += e - s;
  if (bytes > kRedoGroupMax) return false;
  if (!LocalFolder(env_, DirName(tablePath_))) return false;
  for (auto& [p, f] : files_)
    if (DirName(f.file->path()) != DirName(tablePath_) && !LocalFolder(env_, DirName(f.file->path()))) return false;
  return true;
}

void WriteTx::syncLogAndSpend() { SyncAndSpend(env_, journalPath_); }

void WriteTx::keepAsLog() {
  try {
    const uint64_t boot = BootHash(env_);
    const std::string st = EncodeState(salt_, journalEnd_, boot);
    journal_->write(kStateOffset, st.data(), st.size());
    journal_.reset();
    // The state vouches for the files at the sequence this write advanced to (nobody else can
    // advance it before the write lock goes): this process's readers need not look again.
    if (boot != 0) locks_->journalCleanAt = locks_->changeSequence();
    if (journalEnd_ >= kRedoLogHardMax) {
      // Still naming a living super-journal's log, as a checkpoint leaves it: the next
      // transaction through it names it again in no sync of its own.
      SyncAndSpend(env_, journalPath_, true);
    } else {
      ScheduleCheckpoint(locks_, tablePath_, journalEnd_ >= kRedoLogMax);
    }
  } catch (const EParadox&) {
    // Left unapplied in the state: the next writer or reader redoes the log.
  }
}

void WriteTx::syncTable() {
  for (auto& [p, f] : files_)
    if (f.dirty) f.file->sync();
  if (created_) env_.syncDir(DirName(tablePath_));
}

void WriteTx::spendJournal() {
  if (!journal_) return;
  journalBuf_.clear();
  const char zero[8] = {};
  journal_->write(kJournalOffset, zero, 8);
  if (journalEnd_ > kJournalOffset + kKeptJournal) journal_->truncate(kJournalOffset);
  journal_.reset();
}

void WriteTx::removeJournal() { spendJournal(); }

void WriteTx::rollbackFiles() {
  forgetFiles();
  pendingBytes_ = 0;
  if (journal_) {
    journal_.reset();
    // What this process read through the writes taken back is not served again, though the
    // undo below or its mark in the lock file fail (a full disk): the next opener settles the files.
    locks_->markChangedHere();
    // Appended to a log: only this write's group is undone; the log's earlier ones stand.
    Recover(env_, journalPath_, onLog() ? logStart_ : kLastGroup);
    locks_->advanceChangeSequence();
  }
}

void WriteTx::finishFromLog() {
  journal_.reset();
  forgetFiles();
  pendingBytes_ = 0;
  Recover(env_, journalPath_, kNoGroup);
  locks_->advanceChangeSequence();
}

void WriteTx::release() {
  if (locks_->heldWrites == this) locks_->heldWrites = nullptr;
  forgetFiles();
  pendingBytes_ = 0;
  journal_.reset();
  enter(Stage::Ended);
}

void WriteTx::commit() {
  if (ended()) return;
  // In a handler of the failure: the write is rolled back and the failure goes on; when the
  // rollback fails too and the journal may hold the whole write, its outcome is unknown.
  auto takeBack = [this](bool mayStand) {
    try {
      rollbackFiles();
    } catch (...) {
      release();
      if (mayStand) throw EOutcomeUnknown("write of " + tablePath_ + " neither known on disk nor taken back");
      throw;
    }
    release();
    throw;
  };
  if (tx_) {
    // The statement's writes stay held back until the transaction commits, so that one journal
    // sync covers them all; the readers of this process read through them meanwhile. A file
    // made here gets its bytes now, for whoever opens it.
    if (created_)
      applyPending();
    else if (holding())
      locks_->heldWrites = this;
    return;
  }
  if (journal_ && stage_ != Stage::Changed) {
    // Ranges preserved, nothing changed: nothing to make durable, and a mark left behind by a
    // failure here restores nothing.
    try {
      if (onLog() && journalEnd_ - journalBuf_.size() > logStart_) {
        // Records of this write reached the log: they must not be read as the start of the
        // next write's group, so the log goes.
        journal_.reset();
        syncLogAndSpend();
      } else if (onLog()) {
        // The log stays as it was, its files as its state says.
        journalBuf_.clear();
        const std::string st = EncodeState(salt_, logStart_, BootHash(env_));
        journal_->write(kStateOffset, st.data(), st.size());
        journal_.reset();
      } else {
        spendJournal();
      }
    } catch (const EParadox&) {
    }
  } else if (journal_) {
    const bool redo = redoable();
    // A redo group never needs the before-images still held in memory: no table byte changed yet,
    // and once the group is synced the write is finished from its after-images.
    if (redo)
      heldPages_.clear();
    else
      releaseHeldPages();  // in the group, before its check ends it
    try {
      // One journal sync covers the before-images, the check, the after-images of a redo group
      // and (held back) every write.
      appendChecks(redo);
      if (redo) keepNamingLog();
      flushJournal();
    } catch (...) {
      // Written whole but not known synced, the group may be on disk: the rollback takes it back
      // (it spends the journal, synced). When that fails too, nobody can say whether it stands.
      takeBack(journalBuf_.empty() && journalDirty());
    }
    try {
      applyPending();
      if (!redo) syncTable();
    } catch (...) {
      // With its check synced, a group whose files hold what it wrote stands for recovery.
      if (!redo) takeBack(true);
      // The group is synced: the write stands, and the log finishes it. When even that cannot
      // write, the journal stays hot (its state slot does not vouch for it): the next reader or
      // writer, of this process too, redoes it before using the files, and meets the error then.
      try {
        finishFromLog();
      } catch (const EParadox&) {
      }
      release();
      return;
    }
    if (redo) {
      // The write stands once its group is synced: the table files are synced later, by a
      // checkpoint. Until then the state says the files hold every group of the log.
      keepAsLog();
    } else if (onLog()) {
      // The log's earlier groups have table files of their own that were never synced; once they
      // are, the log goes, synced, so its redo groups are never applied over this write.
      try {
        journal_.reset();
        syncLogAndSpend();
      } catch (const EParadox&) {
      }
    } else {
      // The files hold the change and the journal's check says so: the write stands. Clearing
      // the mark is not synced; if it is lost, recovery finds the check matching and keeps it.
      try {
        spendJournal();
      } catch (const EParadox&) {
      }
    }
  }
  release();
}

void WriteTx::rollback() {
  if (ended()) return;
  if (tx_) {
    tx_->rollback();
    return;
  }
  try {
    rollbackFiles();
  } catch (...) {
    release();
    throw;
  }
  release();
}

}  // namespace paradox
