/*
 * Saves a rendered report to a binary file that checks itself, reads it back, and keeps pages in
 * an unnamed temporary file while a report is built. An archive is an 18-byte header (magic,
 * version, body length, CRC-32 of the body) followed by the body: the name, the pictures as PNG,
 * the page count, then the pages. Writer and Reader handle little-endian integers, doubles as raw
 * bits and strings with a length prefix. The archive and the spool share EncodePage and
 * DecodePage, and both refer to pictures by index into a Pictures table that fills up as pages are
 * encoded. Archives are written under a partial name and renamed only when complete.
 */
#include "platform/reports/archive.h"

#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>

#include "platform/reports/errors.h"
#include "platform/reports/render.h"

namespace reports {

namespace {

const char kMagic[8] = {'V', 'O', 'Z', 'R', 'A', 'F', '\r', '\n'};
// 8 magic bytes, a u16 version, a u32 body length and a u32 CRC: 18 bytes in all.
constexpr size_t kHeader = 8 + 2 + 4 + 4;

class Writer {
 public:
  void u8(uint8_t v) { s_.push_back(char(v)); }
  void u16(uint16_t v) {
    for (int i = 0; i < 2; ++i) u8(uint8_t(v >> (8 * i)));
  }
  void u32(uint32_t v) {
    for (int i = 0; i < 4; ++i) u8(uint8_t(v >> (8 * i)));
  }
  void u64(uint64_t v) {
    for (int i = 0; i < 8; ++i) u8(uint8_t(v >> (8 * i)));
  }
  // The double's bit pattern is stored unchanged, so each value reads back exactly as it was
  // written.
  void f64(double d) {
    uint64_t v;
    std::memcpy(&v, &d, 8);
    u64(v);
  }
  void str(const std::string& t) {
    u32(uint32_t(t.size()));
    s_ += t;
  }
  std::string& out() { return s_; }

 private:
  std::string s_;
};

class Reader {
 public:
  // Reads s_ within [pos, end). Each read goes through need(), which throws EArchiveError when too
  // few bytes remain, so no read passes end_. Only a reference to s_ is held, so the string must
  // outlive the Reader.
  Reader(const std::string& s, size_t pos, size_t end) : s_(s), pos_(pos), end_(end) {}
  uint8_t u8() {
    need(1);
    return uint8_t(s_[pos_++]);
  }
  uint16_t u16() { return uint16_t(u8() | (u8() << 8)); }
  uint32_t u32() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= uint32_t(u8()) << (8 * i);
    return v;
  }
  uint64_t u64() {
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v |= uint64_t(u8()) << (8 * i);
    return v;
  }
  double f64() {
    uint64_t v = u64();
    double d;
    std::memcpy(&d, &v, 8);
    // NaN is the only value that is not equal to itself, so any NaN in the data counts as damage.
    if (d != d) Damaged();
    return d;
  }
  std::string str() {
    uint32_t n = u32();
    need(n);
    std::string t = s_.substr(pos_, n);
    pos_ += n;
    return t;
  }
  // A count of things each at least `minBytes` long must fit in what is left.
  uint32_t count(size_t minBytes) {
    uint32_t n = u32();
    // Dividing avoids overflowing n * minBytes. For example, with 100 bytes left and minBytes 37,
    // any count above 2 is rejected before a caller resizes a vector to it.
    if (minBytes > 0 && n > (end_ - pos_) / minBytes) Damaged();
    return n;
  }
  bool atEnd() const { return pos_ == end_; }
  [[noreturn]] static void Damaged() { throw EArchiveError("Arquivo de relatório danificado"); }

 private:
  void need(size_t n) {
    if (end_ - pos_ < n) Damaged();
  }
  const std::string& s_;
  size_t pos_, end_;
};

void WriteFont(Writer& w, const FontSpec& f) {
  w.str(f.family);
  w.f64(f.size);
  // The three style flags occupy bits 0 to 2, and ReadFont rejects a byte with any other bit set.
  w.u8(uint8_t((f.bold ? 1 : 0) | (f.italic ? 2 : 0) | (f.underline ? 4 : 0)));
}

FontSpec ReadFont(Reader& r) {
  FontSpec f;
  f.family = r.str();
  f.size = r.f64();
  uint8_t flags = r.u8();
  if (flags & ~7) Reader::Damaged();
  f.bold = flags & 1;
  f.italic = flags & 2;
  f.underline = flags & 4;
  return f;
}

// The pictures met so far, each once, in the order met: the logo repeats on
// every page. Held, so that no picture freed with its page lends its address
// to another.
struct Pictures {
  std::map<const QImage*, uint32_t> ids;
  std::vector<std::shared_ptr<const QImage>> list;
  // The first time an image is seen it gets the next index (0 for the first one); after that, the
  // same pointer keeps returning that index.
  uint32_t id(const std::shared_ptr<const QImage>& img) {
    auto [it, added] = ids.emplace(img.get(), uint32_t(list.size()));
    if (added) list.push_back(img);
    return it->second;
  }
};

// Each item starts with kind, x, y, w, h and color, followed by fields that depend on its kind.
// DecodePage reads the same fields in the same order, so the two functions must be changed
// together.
void EncodePage(Writer& w, const Page& pg, Pictures& pics) {
  w.f64(pg.width);
  w.f64(pg.height);
  w.u32(uint32_t(pg.items.size()));
  for (const DrawItem& it : pg.items) {
    w.u8(uint8_t(it.kind));
    w.f64(it.x);
    w.f64(it.y);
    w.f64(it.w);
    w.f64(it.h);
    w.u32(it.color);
    switch (it.kind) {
      case ItemKind::Text:
        w.str(it.text);
        WriteFont(w, it.font);
        w.u8(uint8_t(it.align));
        w.u8(it.clip ? 1 : 0);
        break;
      case ItemKind::Line:
        w.f64(it.penWidth);
        break;
      case ItemKind::Rect:
      case ItemKind::Ellipse:
        w.f64(it.penWidth);
        w.u32(it.fill);
        break;
      case ItemKind::Image:
        // 0xFFFFFFFF stands for an item without a picture, and DecodePage leaves its image empty.
        w.u32(it.image ? pics.id(it.image) : 0xFFFFFFFFu);
        w.u8(it.keepAspect ? 1 : 0);
        break;
      case ItemKind::CheckBox:
        w.u8(it.checked ? 1 : 0);
        break;
    }
  }
}

void DecodePage(Reader& r, Page& pg, const std::vector<std::shared_ptr<const QImage>>& images) {
  pg.width = r.f64();
  pg.height = r.f64();
  // 37 bytes is the smallest item: 1 byte for the kind, four doubles of 8 bytes and a 4-byte
  // color.
  pg.items.resize(r.count(37));
  for (DrawItem& it : pg.items) {
    uint8_t kind = r.u8();
    // The kind is checked against the range Text..CheckBox before the cast, so an out-of-range
    // byte counts as damage.
    if (kind < uint8_t(ItemKind::Text) || kind > uint8_t(ItemKind::CheckBox)) Reader::Damaged();
    it.kind = ItemKind(kind);
    it.x = r.f64();
    it.y = r.f64();
    it.w = r.f64();
    it.h = r.f64();
    it.color = r.u32();
    switch (it.kind) {
      case ItemKind::Text: {
        it.text = r.str();
        it.font = ReadFont(r);
        uint8_t a = r.u8();
        if (a > uint8_t(Align::Right)) Reader::Damaged();
        it.align = Align(a);
        it.clip = r.u8() != 0;
        break;
      }
      case ItemKind::Line:
        it.penWidth = r.f64();
        break;
      case ItemKind::Rect:
      case ItemKind::Ellipse:
        it.penWidth = r.f64();
        it.fill = r.u32();
        break;
      case ItemKind::Image: {
        uint32_t id = r.u32();
        if (id != 0xFFFFFFFFu) {
          // The id indexes the pictures that were decoded before the pages, so an id at or past
          // their count counts as damage.
          if (id >= images.size()) Reader::Damaged();
          it.image = images[id];
        }
        it.keepAspect = r.u8() != 0;
        break;
      }
      case ItemKind::CheckBox:
        it.checked = r.u8() != 0;
        break;
    }
  }
}

// What the body holds before its pages.
std::string EncodeHead(const std::string& name, const Pictures& pics, uint32_t pages) {
  Writer w;
  w.str(name);
  // Pictures are written in id order, so the decoded vector's index matches the id that EncodePage
  // stored.
  w.u32(uint32_t(pics.list.size()));
  for (const auto& img : pics.list) {
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    img->save(&buf, "PNG");
    w.str(std::string(png.constData(), size_t(png.size())));
  }
  w.u32(pages);
  return std::move(w.out());
}

std::string EncodeHeader(uint32_t length, uint32_t crc) {
  Writer h;
  for (char c : kMagic) h.u8(uint8_t(c));
  h.u16(uint16_t(kArchiveVersion));
  h.u32(length);
  h.u32(crc);
  return std::move(h.out());
}

// Passing the previous CRC continues it. This is why WriteArchive can feed the head and then the
// spooled chunks and get the CRC of the whole body.
uint32_t Crc(uint32_t crc, const std::string& bytes) {
  return uint32_t(crc32(crc, reinterpret_cast<const Bytef*>(bytes.data()), uInt(bytes.size())));
}

[[noreturn]] void CannotWrite(const std::string& path) {
  throw EArchiveError("Não foi possível gravar o relatório em " + path);
}

}  // namespace

// Pages are encoded first because that is what collects the pictures, but the head that lists the
// pictures goes before the pages in the body. The length and CRC cover only the body.
std::string EncodeArchive(const Document& doc) {
  Pictures pics;
  Writer pages;
  for (const Page& pg : doc.pages) EncodePage(pages, pg, pics);
  std::string body = EncodeHead(doc.name, pics, uint32_t(doc.pages.size())) + pages.out();
  return EncodeHeader(uint32_t(body.size()), Crc(0, body)) + body;
}

namespace {

// The file written beside its name, and given the name only when whole: a
// write that fails or is stopped leaves what stood under the name.
void WriteWhole(const std::string& path, const std::function<void(std::ofstream&)>& write) {
  // The guard deletes the partial file on every way out, including an exception thrown by write,
  // unless keep is set after the rename succeeds.
  const QString partial = PartialName(QString::fromStdString(path));
  struct Remove {
    const QString& file;
    bool keep = false;
    ~Remove() {
      if (!keep) QFile::remove(file);
    }
  } remove{partial};
  std::ofstream f(QFile::encodeName(partial).toStdString(), std::ios::binary | std::ios::trunc);
  if (!f) CannotWrite(path);
  write(f);
  f.close();
  // close() flushes the file, and a failed flush shows up in f's state. The write counts as done
  // only if the stream is still good and TakeName succeeds.
  if (!f || !TakeName(partial, QString::fromStdString(path))) CannotWrite(path);
  remove.keep = true;
}

}  // namespace

void WriteArchive(PageSource& src, const std::string& path) {
  // The pages go to a file beside the archive as they come; the head, which
  // counts them and holds their pictures, is known only at the end.
  const std::string spool = path + ".paginas";
  // The spool file is removed on every way out, success included, because its contents have been
  // copied into the archive by then.
  struct Remove {
    const std::string& file;
    ~Remove() { std::remove(file.c_str()); }
  } remove{spool};
  std::ofstream out(spool, std::ios::binary | std::ios::trunc);
  if (!out) CannotWrite(path);
  Pictures pics;
  uint64_t length = 0;
  uint32_t crc = 0;
  // Each page is encoded and appended as it arrives, and its size and the number of pages are
  // tracked. The callback returns false once the stream has failed.
  const int count = src.pages([&](Page& pg) {
    Writer w;
    EncodePage(w, pg, pics);
    out.write(w.out().data(), std::streamsize(w.out().size()));
    length += w.out().size();
    return bool(out);
  });
  out.close();
  if (!out) CannotWrite(path);
  const std::string head = EncodeHead(src.name(), pics, uint32_t(count));
  length += head.size();
  // The header stores the length as a u32, so a larger body is rejected before anything is written
  // under the name.
  if (length > 0xFFFFFFFFu) throw EArchiveError("Relatório grande demais para um arquivo de relatório: " + path);
  crc = Crc(0, head);
  std::ifstream in(spool, std::ios::binary);
  std::string chunk(1 << 20, '\0');
  // A short final read sets the fail bit but still has gcount > 0, so the tail is included. For a
  // 2.5 MiB spool: two full 1 MiB chunks, then 0.5 MiB with a failed read, then gcount 0 ends the
  // loop.
  while (in.read(chunk.data(), std::streamsize(chunk.size())) || in.gcount() > 0) {
    crc = uint32_t(crc32(crc, reinterpret_cast<const Bytef*>(chunk.data()), uInt(in.gcount())));
  }
  WriteWhole(path, [&](std::ofstream& f) {
    const std::string header = EncodeHeader(uint32_t(length), crc);
    f.write(header.data(), std::streamsize(header.size()));
    f.write(head.data(), std::streamsize(head.size()));
    // The CRC loop left the eof and fail bits set, so they are cleared and the read position is
    // rewound before the copy.
    in.clear();
    in.seekg(0);
    f << in.rdbuf();
  });
}

Document DecodeArchive(const std::string& bytes) {
  if (bytes.size() < kHeader || std::memcmp(bytes.data(), kMagic, 8) != 0)
    throw EArchiveError("O arquivo não é um relatório salvo");
  Reader head(bytes, 8, kHeader);
  uint16_t version = head.u16();
  uint32_t length = head.u32();
  uint32_t crc = head.u32();
  // Version 0 and any version newer than this build's kArchiveVersion are both refused.
  if (version == 0 || version > kArchiveVersion)
    throw EArchiveError("Relatório salvo por uma versão mais nova do programa");
  // The length must match exactly the bytes after the header, so a truncated or extended file
  // fails. The CRC is checked over the whole body before any of it is parsed.
  if (bytes.size() - kHeader != length ||
      crc32(0L, reinterpret_cast<const Bytef*>(bytes.data() + kHeader), uInt(length)) != crc)
    Reader::Damaged();

  Reader r(bytes, kHeader, bytes.size());
  Document doc;
  doc.name = r.str();
  // Each picture takes at least its 4-byte length prefix.
  std::vector<std::shared_ptr<const QImage>> images(r.count(4));
  for (auto& img : images) {
    std::string png = r.str();
    QImage q;
    if (!q.loadFromData(reinterpret_cast<const uchar*>(png.data()), int(png.size()), "PNG")) Reader::Damaged();
    img = std::make_shared<const QImage>(std::move(q));
  }
  // A page takes at least 20 bytes: width, height and item count.
  doc.pages.resize(r.count(20));
  for (Page& pg : doc.pages) DecodePage(r, pg, images);
  // Bytes left over after the last page count as damage.
  if (!r.atEnd()) Reader::Damaged();
  return doc;
}

void WriteArchive(const Document& doc, const std::string& path) {
  std::string bytes = EncodeArchive(doc);
  WriteWhole(path, [&](std::ofstream& f) { f.write(bytes.data(), std::streamsize(bytes.size())); });
}

Document ReadArchive(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) throw EArchiveError("Não foi possível abrir o relatório " + path);
  std::ostringstream ss;
  ss << f.rdbuf();
  try {
    return DecodeArchive(ss.str());
  } catch (const EArchiveError& e) {
    // An EArchiveError is thrown again with the path appended; other exceptions pass through
    // unchanged.
    throw EArchiveError(std::string(e.what()) + ": " + path);
  }
}

// ---- the spool

namespace {

// The whole of `n` bytes at `at`, by pread or pwrite; false when the file fails.
template <class Op, class Byte>
bool Whole(Op op, int fd, Byte* p, size_t n, uint64_t at) {
  // Retries after EINTR and continues after short transfers. It returns false on an error or when
  // a call moves 0 bytes, which for pread means end of file.
  while (n > 0) {
    const ssize_t k = op(fd, p, n, off_t(at));
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) return false;
    p += k;
    n -= size_t(k);
    at += uint64_t(k);
  }
  return true;
}

}  // namespace

struct PageSpool::Impl {
  int fd = -1;  // a file without a name: it goes with the spool, or with the process
  Pictures pics;
  // offsets starts as {0}, so count() is size() - 1, and page n spans offsets[n] to offsets[n+1].
  std::vector<uint64_t> offsets;  // where each page starts; the end last
  std::string buffer;
  [[noreturn]] static void Fails() { throw EReportError("Não foi possível guardar as páginas do relatório"); }
  ~Impl() {
    if (fd >= 0) ::close(fd);
  }
};

PageSpool::PageSpool() : d_(std::make_unique<Impl>()) {
  const QByteArray dir = QFile::encodeName(QDir::tempPath());
  // O_TMPFILE asks for a file with no name in the temporary directory.
  d_->fd = ::open(dir.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (d_->fd < 0) {
    // A file system without unnamed files: a named one, unlinked at once.
    QByteArray name = dir + "/voz-paginas-XXXXXX";
    d_->fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (d_->fd >= 0) ::unlink(name.constData());
  }
  if (d_->fd < 0) Impl::Fails();
  d_->offsets.push_back(0);
}

PageSpool::~PageSpool() = default;

int PageSpool::count() const { return int(d_->offsets.size()) - 1; }

void PageSpool::add(const Page& pg) {
  Writer w;
  EncodePage(w, pg, d_->pics);
  // Beyond what the archive stores for a page, the spool also keeps the body rectangle and the
  // band marks.
  for (double v : {pg.bodyLeft, pg.bodyTop, pg.bodyRight, pg.bodyBottom}) w.f64(v);
  w.u32(uint32_t(pg.bands.size()));
  for (const BandMark& m : pg.bands) {
    w.str(m.band);
    w.f64(m.top);
    w.f64(m.bottom);
    // The six band flags take bits 0 to 5 in this order, and page() decodes the same bits.
    w.u8(uint8_t(m.cutAbove | m.cutBelow << 1 | m.groupHeader << 2 | m.row << 3 | m.breaks << 4 | m.cutInside << 5));
  }
  const std::string& raw = w.out();
  // Each record is a 4-byte little-endian raw length followed by zlib data at level 1.
  // compressBound sizes the buffer for the worst case, and compress2 then sets size to the actual
  // compressed length.
  uLongf size = compressBound(uLong(raw.size()));
  d_->buffer.resize(4 + size);
  if (compress2(reinterpret_cast<Bytef*>(d_->buffer.data() + 4), &size, reinterpret_cast<const Bytef*>(raw.data()),
                uLong(raw.size()), 1) != Z_OK)
    Impl::Fails();
  for (int i = 0; i < 4; ++i) d_->buffer[size_t(i)] = char(uint32_t(raw.size()) >> (8 * i));
  const size_t n = 4 + size;
  // A record is written at the current end offset, and its end becomes the next entry in offsets.
  if (!Whole(::pwrite, d_->fd, d_->buffer.data(), n, d_->offsets.back())) Impl::Fails();
  d_->offsets.push_back(d_->offsets.back() + n);
}

Page PageSpool::page(int n) const {
  if (n < 0 || n >= count()) throw EReportError("Página fora do relatório");
  const uint64_t at = d_->offsets[size_t(n)], size = d_->offsets[size_t(n) + 1] - at;
  // The buffer is shared with add(); page() can reuse it despite being const because it is reached
  // through d_.
  std::string& b = d_->buffer;
  b.resize(size_t(size));
  if (size < 4 || !Whole(::pread, d_->fd, b.data(), size_t(size), at)) Impl::Fails();
  uLongf raw = 0;
  for (int i = 0; i < 4; ++i) raw |= uLongf(uint8_t(b[size_t(i)])) << (8 * i);
  std::string bytes(raw, '\0');
  if (uncompress(reinterpret_cast<Bytef*>(bytes.data()), &raw, reinterpret_cast<const Bytef*>(b.data() + 4),
                 uLong(size - 4)) != Z_OK)
    Impl::Fails();
  Reader r(bytes, 0, bytes.size());
  Page pg;
  DecodePage(r, pg, d_->pics.list);
  pg.bodyLeft = r.f64();
  pg.bodyTop = r.f64();
  pg.bodyRight = r.f64();
  pg.bodyBottom = r.f64();
  // A band mark takes at least 21 bytes: a 4-byte string length, two doubles and a flag byte.
  pg.bands.resize(r.count(21));
  for (BandMark& m : pg.bands) {
    m.band = r.str();
    m.top = r.f64();
    m.bottom = r.f64();
    const uint8_t f = r.u8();
    m.cutAbove = f & 1;
    m.cutBelow = f & 2;
    m.groupHeader = f & 4;
    m.row = f & 8;
    m.breaks = f & 16;
    m.cutInside = f & 32;
  }
  return pg;
}

}  // namespace reports
