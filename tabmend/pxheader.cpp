#include "tabmend/pxheader.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/rtl/paths.h"

namespace tabmend {

uint16_t VersionCodeOf(uint8_t v) {
  if (v <= 3) return 30;
  if (v == 4) return 35;
  if (v <= 9) return 40;
  if (v <= 11) return 50;
  if (v == 12) return 70;
  return 65535;
}

// Sequential reads that fail as an invalid header at the first short read.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual void read(uint8_t* out, size_t n) = 0;
  virtual void skip(size_t n) = 0;
  size_t pos = 0;
};

namespace {

class FileSource : public ByteSource {
 public:
  explicit FileSource(const std::string& path) {
    fd_ = ::open(rtl::ResolvePath(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) throw EInvalidHeader();
  }
  ~FileSource() override {
    if (fd_ >= 0) ::close(fd_);
  }
  void read(uint8_t* out, size_t n) override {
    size_t got = 0;
    while (got < n) {
      ssize_t r = ::pread(fd_, out + got, n - got, off_t(pos + got));
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) throw EInvalidHeader();
      got += size_t(r);
    }
    pos += n;
  }
  void skip(size_t n) override { pos += n; }

 private:
  int fd_ = -1;
};

class MemSource : public ByteSource {
 public:
  explicit MemSource(const std::vector<uint8_t>& b) : b_(b) {}
  void read(uint8_t* out, size_t n) override {
    if (pos + n > b_.size()) throw EInvalidHeader();
    std::memcpy(out, b_.data() + pos, n);
    pos += n;
  }
  void skip(size_t n) override { pos += n; }

 private:
  const std::vector<uint8_t>& b_;
};

std::string ReadName(ByteSource& in) {
  std::string s;
  for (int i = 0; i < 256; ++i) {
    uint8_t c;
    in.read(&c, 1);
    if (c == 0) return s;
    s.push_back(char(c));
  }
  throw EInvalidHeader();  // no zero byte within 256
}

}  // namespace

int T_PxHeader::FieldCount() const {
  int16_t n = int16_t(u16(pxh::FieldCount));
  if (n < 1 || n > 255) throw EInvalidHeader();
  return n;
}

int T_PxHeader::AuxAreaSize() const {
  int a = fixed[pxh::AuxPasswords];
  if (a == 0) return 0;
  int n = FieldCount();
  // Computed in 16 bits as the format's writers do, so a large value wraps.
  return uint16_t(((a * (n + 24) - 1) / 256 + 1) * 256 + n);
}

uint16_t T_PxHeader::FieldNumberLimit() const {
  return extension.empty() ? 0 : ext16(pxh::FieldNumberLimit);
}

void T_PxHeader::SetAutoIncCounter(uint32_t v) {
  for (int i = 0; i < 4; ++i) fixed[pxh::AutoInc + i] = uint8_t(v >> (8 * i));
}

void T_PxHeader::Read(ByteSource& in) {
  fixed.resize(pxh::kFixedSize);
  in.read(fixed.data(), fixed.size());
  const uint16_t vc = VersionCode();
  if (vc != 65535) {
    const int n = FieldCount();
    if (vc >= 40) {
      extension.resize(pxh::kExtensionSize);
      in.read(extension.data(), extension.size());
      if (n >= FieldNumberLimit()) throw EInvalidHeader();
    }
    fieldInfo.resize(size_t(n) * 2);
    in.read(fieldInfo.data(), fieldInfo.size());
    in.skip(4 + size_t(n) * 4);
    tableName.resize(size_t(TableNameSize()));
    in.read(tableName.data(), tableName.size());
    for (int i = 0; i < n; ++i) fieldNames.push_back(ReadName(in));
    if (int aux = AuxAreaSize(); aux > 0) {
      auxArea.resize(size_t(aux));
      in.read(auxArea.data(), auxArea.size());
    }
    if (vc >= 40) {
      if (in.pos != size_t(pxh::kExtensionAt) + ext16(pxh::FieldNumbersOffset)) throw EInvalidHeader();
      for (int i = 0; i < n; ++i) {
        uint8_t b[2];
        in.read(b, 2);
        uint16_t num = uint16_t(b[0] | (b[1] << 8));
        if (num >= FieldNumberLimit()) throw EInvalidHeader();
        fieldNumbers.push_back(num);
      }
      if (in.pos != size_t(pxh::kExtensionAt) + ext16(pxh::SortOrderOffset)) throw EInvalidHeader();
      sortOrder = ReadName(in);
    }
  }
  if (in.pos != EndOffset()) throw EInvalidHeader();
}

T_PxHeader::T_PxHeader(const std::string& path) {
  FileSource in(path);
  Read(in);
}

T_PxHeader T_PxHeader::FromBytes(const std::vector<uint8_t>& bytes) {
  T_PxHeader h;
  MemSource in(bytes);
  h.Read(in);
  return h;
}

namespace {

class FileSink {
 public:
  explicit FileSink(const std::string& path) {
    fd_ = ::open(rtl::ResolvePath(path).c_str(), O_WRONLY | O_CLOEXEC);
    if (fd_ < 0) throw std::runtime_error("Não foi possível gravar o cabeçalho de " + path + ": " + std::strerror(errno));
  }
  ~FileSink() {
    if (fd_ >= 0) ::close(fd_);
  }
  void write(const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    size_t done = 0;
    while (done < n) {
      ssize_t w = ::pwrite(fd_, b + done, n - done, off_t(pos + done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) throw std::runtime_error(std::string("Falha ao gravar cabeçalho: ") + std::strerror(errno));
      done += size_t(w);
    }
    pos += n;
  }
  void skip(size_t n) { pos += n; }
  void sync() { ::fdatasync(fd_); }
  size_t pos = 0;

 private:
  int fd_ = -1;
};

}  // namespace

void T_PxHeader::Write(const std::string& path, const HeaderParts& parts) const {
  using P = HeaderPart;
  auto has = [&](P p) { return parts.count(p) > 0; };
  auto laterThan = [&](P p) {
    for (P q : parts)
      if (int(q) > int(p)) return true;
    return false;
  };
  if (parts.empty()) return;
  FileSink out(path);
  const int n = fieldNames.empty() ? 0 : FieldCount();
  const uint16_t vc = VersionCode();
  // 1. fixed part
  if (has(P::Header)) {
    out.write(fixed.data(), fixed.size());
  } else if (has(P::AuxArea)) {
    out.skip(61);
    out.write(&fixed[pxh::AuxPasswords], 1);
    out.skip(19);
    out.write(&fixed[pxh::EndOffset], 2);
    out.skip(5);
  } else {
    out.skip(pxh::kFixedSize);
  }
  if (!laterThan(P::Header)) return out.sync();
  // 2. extension
  if (has(P::Extension) && !extension.empty()) {
    out.write(extension.data(), extension.size());
  } else if (vc >= 40 && !extension.empty() && (has(P::AuxArea) || has(P::FieldNumbers))) {
    out.skip(12);
    if (has(P::FieldNumbers)) out.write(&extension[pxh::FieldNumberLimit], 2); else out.skip(2);
    if (has(P::AuxArea)) {
      out.write(&extension[pxh::FieldNumbersOffset], 2);
      out.skip(6);
      out.write(&extension[pxh::SortOrderOffset], 2);
      out.skip(8);
    } else {
      out.skip(18);
    }
  } else if (vc >= 40) {
    out.skip(pxh::kExtensionSize);
  }
  if (!laterThan(P::Extension)) return out.sync();
  // 3. field information
  if (has(P::FieldInfo)) out.write(fieldInfo.data(), fieldInfo.size()); else out.skip(size_t(n) * 2);
  if (!laterThan(P::FieldInfo)) return out.sync();
  // 4. pointers (not held) and the table name area
  out.skip(4 + size_t(n) * 4);
  if (has(P::TableName)) out.write(tableName.data(), tableName.size()); else out.skip(tableName.size());
  if (!laterThan(P::TableName)) return out.sync();
  // 5. field names
  for (const std::string& name : fieldNames) {
    if (has(P::FieldNames)) out.write(name.c_str(), name.size() + 1); else out.skip(name.size() + 1);
  }
  if (!laterThan(P::FieldNames)) return out.sync();
  // 6. auxiliary-password area
  if (has(P::AuxArea)) out.write(auxArea.data(), auxArea.size()); else out.skip(auxArea.size());
  if (!laterThan(P::AuxArea)) return out.sync();
  // 7. field numbers
  for (uint16_t num : fieldNumbers) {
    uint8_t b[2] = {uint8_t(num), uint8_t(num >> 8)};
    if (has(P::FieldNumbers)) out.write(b, 2); else out.skip(2);
  }
  if (!laterThan(P::FieldNumbers)) return out.sync();
  // 8. sort-order name
  if (has(P::SortOrder) && vc >= 40) out.write(sortOrder.c_str(), sortOrder.size() + 1);
  out.sync();
}

}  // namespace tabmend
