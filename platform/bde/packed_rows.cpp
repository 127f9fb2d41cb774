/*
 * Stores a query's answer as packed rows. Each cell is a kind byte followed by 8 bytes for a
 * number, or by a 32-bit length and the bytes for text. Rows are built in an in-memory tail. Once
 * the tail reaches spillBytes_ at a row boundary, it is written to an unlinked temporary file.
 * Every kGroup rows the start offset is recorded, so read finds a row by skipping from its group's
 * start, or carries on right after the last row it read. Spilled bytes are read through a window
 * cached from the file.
 */
#include "platform/bde/packed_rows.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/bde/errors.h"
#include "platform/bde/kept_buffers.h"

namespace bde {

namespace {

// The least amount read from the file at one time.
constexpr size_t kWindow = size_t(256) << 10;

[[noreturn]] void FileFailed(const char* what) {
  throw EDatabaseError(std::string("Não foi possível guardar o resultado da consulta (") + what +
                       "): " + std::strerror(errno));
}

}  // namespace

PackedRows::~PackedRows() {
  if (fd_ >= 0) ::close(fd_);
  Keep<KeptKind::Answer>(tail_);
}

// Resets for a new answer with the given column count. The old tail's memory goes to the kept
// Answer slot, and with columns it is taken back and reserved up to spillBytes_.
void PackedRows::clear(size_t columns) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  columns_ = columns;
  rows_ = 0;
  flushed_ = 0;
  rowStart_ = 0;
  Keep<KeptKind::Answer>(tail_);
  if (columns) {
    // Room for every row kept in memory at once: the answer grows without being copied.
    TakeKept<KeptKind::Answer>(tail_);
    tail_.reserve(spillBytes_);
  }
  std::vector<uint64_t>().swap(groupAt_);
  std::vector<char>().swap(window_);
  windowAt_ = 0;
  lastRow_ = SIZE_MAX;
}

void PackedRows::beginRow() {
  if (tail_.size() >= spillBytes_) spill(tail_.size());  // between rows: a row is all in the file or all here
  rowStart_ = tail_.size();
  // Records absolute offsets (bytes in the file plus the tail position), e.g. for row 0, row
  // kGroup, row 2·kGroup and so on.
  if (rows_ % kGroup == 0) groupAt_.push_back(flushed_ + tail_.size());
  ++rows_;
}

void PackedRows::addText(const char* text, size_t n) {
  // Text length is stored in 32 bits.
  const uint32_t len = static_cast<uint32_t>(n);
  char head[1 + sizeof len];
  head[0] = kText;
  std::memcpy(head + 1, &len, sizeof len);
  room(sizeof head + n);
  tail_.insert(tail_.end(), head, head + sizeof head);
  tail_.insert(tail_.end(), text, text + n);
}

void PackedRows::spill(size_t bytes) {
  if (fd_ < 0) {
    std::error_code ec;
    // mkostemp replaces the X's with a unique name.
    std::string name = (std::filesystem::temp_directory_path(ec) / "vozqXXXXXX").string();
    if (ec) name = "/tmp/vozqXXXXXX";
    fd_ = ::mkostemp(name.data(), O_CLOEXEC);  // not left open in a program this one starts
    if (fd_ < 0) FileFailed("arquivo temporário");
    ::unlink(name.c_str());  // gone with the descriptor
  }
  size_t done = 0;
  while (done < bytes) {
    // Loops over partial writes and retries on EINTR; an error or a zero-byte write throws.
    const ssize_t n = ::pwrite(fd_, tail_.data() + done, bytes - done, off_t(flushed_ + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) FileFailed("gravação");
    done += size_t(n);
  }
  flushed_ += bytes;
  // The tail keeps only the bytes not yet written, and rowStart_ moves with it.
  tail_.erase(tail_.begin(), tail_.begin() + std::ptrdiff_t(bytes));
  rowStart_ -= std::min(rowStart_, bytes);
}

// Returns a pointer to n bytes at an absolute offset. Tail bytes come directly, and file bytes
// come from the window, which is refilled from offset when they lie outside it.
const char* PackedRows::at(uint64_t offset, size_t n) {
  if (offset >= flushed_) return tail_.data() + (offset - flushed_);
  if (offset >= windowAt_ && offset + n <= windowAt_ + window_.size()) return window_.data() + (offset - windowAt_);
  // Reads max(kWindow, n) bytes but never past the end of the flushed data, e.g. with 100 file
  // bytes left the window holds 100 bytes.
  window_.resize(size_t(std::min<uint64_t>(std::max(kWindow, n), flushed_ - offset)));
  size_t done = 0;
  while (done < window_.size()) {
    const ssize_t r = ::pread(fd_, window_.data() + done, window_.size() - done, off_t(offset + done));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) FileFailed("leitura");
    done += size_t(r);
  }
  windowAt_ = offset;
  return window_.data();
}

// widen is set per column: 1 turns integers into doubles, 2 turns them into booleans, and 0 keeps
// them as integers.
void PackedRows::read(size_t k, const std::vector<uint8_t>& widen, std::vector<Variant>& out) {
  uint64_t p;
  if (lastRow_ != SIZE_MAX && k == lastRow_ + 1) {
    p = nextAt_;
  } else {  // from the kept offset before it, row by row
    p = groupAt_[k / kGroup];
    // Skips the earlier rows of the group by reading only their kinds and lengths.
    for (size_t r = k - k % kGroup; r < k; ++r)
      for (size_t c = 0; c < columns_; ++c) {
        const char kind = *at(p++, 1);
        if (kind == kInteger || kind == kFloat) {
          p += 8;
        } else if (kind == kText) {
          uint32_t n;
          std::memcpy(&n, at(p, sizeof n), sizeof n);
          p += sizeof n + n;
        }
      }
  }
  out.resize(columns_);
  for (size_t c = 0; c < columns_; ++c) {
    const char kind = *at(p++, 1);
    const uint8_t w = c < widen.size() ? widen[c] : 0;
    if (kind == kNull) {
      out[c] = std::monostate();
    } else if (kind == kInteger) {
      int64_t i;
      std::memcpy(&i, at(p, sizeof i), sizeof i);
      p += sizeof i;
      if (w == 1)
        out[c] = static_cast<double>(i);
      else if (w == 2)
        out[c] = i != 0;
      else
        out[c] = i;
    } else if (kind == kFloat) {
      double d;
      std::memcpy(&d, at(p, sizeof d), sizeof d);
      p += sizeof d;
      out[c] = d;
    } else {
      uint32_t n;
      std::memcpy(&n, at(p, sizeof n), sizeof n);
      p += sizeof n;
      const char* s = at(p, n);
      p += n;
      // Reuses a string already in the slot rather than building a new one.
      if (auto* text = std::get_if<std::string>(&out[c]))
        text->assign(s, n);
      else
        out[c].emplace<std::string>(s, n);
    }
  }
  // Remembered so that reading row k+1 next starts at nextAt_ without skipping.
  lastRow_ = k;
  nextAt_ = p;
}

}  // namespace bde
