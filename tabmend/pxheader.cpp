/*
 * Reads the description block at the start of a Paradox table file into a T_PxHeader, either from
 * the first 64 KiB of the file or from bytes already in memory, and turns the engine's header
 * error into this module's EInvalidHeader. Write puts chosen parts of that block back onto a table
 * file. A positioned sink walks the layout in file order, writing the chosen parts and skipping
 * over the rest. It stops after the last part asked for and then syncs the file's data.
 */
#include "tabmend/pxheader.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "platform/paradox/storage/errors.h"
#include "platform/rtl/paths.h"

namespace tabmend {

namespace {

namespace hdr = paradox::hdr;

// A description ends at the 16-bit offset stored at RealHeaderSize, so no valid one reaches past
// the first 64 KiB of the file.
constexpr size_t kDescriptionLimit = 0x10000;

// Callers then need to catch only tabmend's EInvalidHeader, whichever of the two layers refused
// the bytes.
paradox::HeaderDescription Described(const std::vector<uint8_t>& bytes) {
  try {
    return paradox::ReadHeaderDescription(bytes);
  } catch (const paradox::EInvalidHeader&) {
    throw EInvalidHeader();
  }
}

// A file shorter than the limit gives a shorter vector, because the size is cut to what was
// actually read. A file that cannot be opened throws EInvalidHeader.
std::vector<uint8_t> FileStart(const std::string& path) {
  std::ifstream in(rtl::ResolvePath(path), std::ios::binary);
  if (!in) throw EInvalidHeader();
  std::vector<uint8_t> b(kDescriptionLimit);
  in.read(reinterpret_cast<char*>(b.data()), std::streamsize(b.size()));
  b.resize(size_t(in.gcount()));
  return b;
}

}  // namespace

// The word is read as signed, so 0xFFFF becomes -1 and is refused along with 0 and anything above
// 255.
int T_PxHeader::FieldCount() const {
  int16_t n = int16_t(u16(hdr::NumFields));
  if (n < 1 || n > 255) throw EInvalidHeader();
  return n;
}

T_PxHeader::T_PxHeader(const std::string& path) : T_PxHeader(Described(FileStart(path))) {}

T_PxHeader T_PxHeader::FromBytes(const std::vector<uint8_t>& bytes) { return T_PxHeader(Described(bytes)); }

namespace {

// The file is opened write-only, without create or truncate, so a missing file throws and every
// byte not written keeps its contents. pos is the next file offset: write advances it and
// skip/skipTo only move it.
class FileSink {
 public:
  explicit FileSink(const std::string& path) {
    fd_ = ::open(rtl::ResolvePath(path).c_str(), O_WRONLY | O_CLOEXEC);
    if (fd_ < 0)
      throw std::runtime_error("Não foi possível gravar o cabeçalho de " + path + ": " + std::strerror(errno));
  }
  ~FileSink() {
    if (fd_ >= 0) ::close(fd_);
  }
  void write(const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    size_t done = 0;
    while (done < n) {
      // An explicit offset needs no seek, so skipping costs nothing. Short writes loop until done,
      // an EINTR is retried, and 0 or any other error throws.
      ssize_t w = ::pwrite(fd_, b + done, n - done, off_t(pos + done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) throw std::runtime_error(std::string("Falha ao gravar cabeçalho: ") + std::strerror(errno));
      done += size_t(w);
    }
    pos += n;
  }
  void skip(size_t n) { pos += n; }
  void skipTo(size_t at) { pos = at; }
  // The result of fdatasync is not checked.
  void sync() { ::fdatasync(fd_); }
  size_t pos = 0;

 private:
  int fd_ = -1;
};

}  // namespace

void T_PxHeader::Write(const std::string& path, const HeaderParts& parts) const {
  using P = HeaderPart;
  auto has = [&](P p) { return parts.count(p) > 0; };
  // HeaderPart's enum order follows the file layout. Once no chosen part lies beyond p, the walk
  // syncs and returns without computing any later offset.
  auto laterThan = [&](P p) {
    for (P q : parts)
      if (int(q) > int(p)) return true;
    return false;
  };
  // An empty set returns before the file is opened.
  if (parts.empty()) return;
  FileSink out(path);
  // With no field names held, n is 0 and FieldCount, which can throw, is not called; n sizes the
  // field-info and pointer skips.
  const int n = fieldNames.empty() ? 0 : FieldCount();
  const uint16_t vc = VersionCode();
  // 1. fixed part
  if (has(P::Header)) {
    out.write(fixed.data(), fixed.size());
  } else if (has(P::AuxArea)) {
    out.skipTo(hdr::AuxPasswords);
    out.write(&fixed[hdr::AuxPasswords], 1);
    out.skipTo(hdr::RealHeaderSize);
    out.write(&fixed[hdr::RealHeaderSize], 2);
  }
  out.skipTo(hdr::kFixedSize);
  if (!laterThan(P::Header)) return out.sync();
  // 2. extension
  if (has(P::Extension) && !extension.empty()) {
    out.write(extension.data(), extension.size());
  } else if (vc >= paradox::kExtendedVersion && !extension.empty() && (has(P::AuxArea) || has(P::FieldNumbers))) {
    // In the extension: the field-number limit goes with the field numbers, the offsets of the
    // field numbers and of the sort-order name with the auxiliary-password area before them.
    auto put = [&](int off) {
      out.skipTo(size_t(off));
      out.write(&extension[size_t(off - hdr::kExtensionAt)], 2);
    };
    if (has(P::FieldNumbers)) put(hdr::HiFieldId);
    if (has(P::AuxArea)) {
      put(hdr::FieldNumbersOff);
      put(hdr::SortOrderNameOff);
    }
    out.skipTo(hdr::kExtensionAt + hdr::kExtensionSize);
  } else if (vc >= paradox::kExtendedVersion) {
    // On extended versions the extension's span is passed over unwritten.
    out.skip(hdr::kExtensionSize);
  }
  if (!laterThan(P::Extension)) return out.sync();
  // 3. field information
  if (has(P::FieldInfo))
    out.write(fieldInfo.data(), fieldInfo.size());
  else
    out.skip(size_t(n) * 2);
  if (!laterThan(P::FieldInfo)) return out.sync();
  // 4. pointers (not held) and the table name area
  out.skip(4 + size_t(n) * 4);
  if (has(P::TableName))
    out.write(tableName.data(), tableName.size());
  else
    out.skip(tableName.size());
  if (!laterThan(P::TableName)) return out.sync();
  // 5. field names
  for (const std::string& name : fieldNames) {
    // Each name is followed by its terminating NUL.
    if (has(P::FieldNames))
      out.write(name.c_str(), name.size() + 1);
    else
      out.skip(name.size() + 1);
  }
  if (!laterThan(P::FieldNames)) return out.sync();
  // 6. auxiliary-password area
  if (has(P::AuxArea))
    out.write(auxArea.data(), auxArea.size());
  else
    out.skip(auxArea.size());
  if (!laterThan(P::AuxArea)) return out.sync();
  // 7. field numbers
  for (uint16_t num : fieldNumbers) {
    // Field numbers are stored little-endian.
    uint8_t b[2] = {uint8_t(num), uint8_t(num >> 8)};
    if (has(P::FieldNumbers))
      out.write(b, 2);
    else
      out.skip(2);
  }
  if (!laterThan(P::FieldNumbers)) return out.sync();
  // 8. sort-order name
  if (has(P::SortOrder) && vc >= paradox::kExtendedVersion) out.write(sortOrder.c_str(), sortOrder.size() + 1);
  out.sync();
}

}  // namespace tabmend
