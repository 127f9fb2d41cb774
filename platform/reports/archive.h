#pragma once
// The ".raf" report archive: the page list written to disk, read back as the
// same pages. Layout (little-endian): "VOZRAF\r\n", u16 format version, u32
// length and u32 CRC-32 of the body; the body holds the document name, the
// pictures (PNG, each stored once) and the pages with their items.
#include <memory>
#include <string>

#include "platform/reports/document.h"
#include "platform/reports/pages.h"

namespace reports {

constexpr int kArchiveVersion = 1;

// Throw EArchiveError when the file cannot be written or read, is not an
// archive, is damaged, or comes from a newer version.
void WriteArchive(const Document& doc, const std::string& path);
Document ReadArchive(const std::string& path);
// The pages of `src` as they come: the archive holds the same bytes as the
// document's would.
void WriteArchive(PageSource& src, const std::string& path);

// The same in memory.
std::string EncodeArchive(const Document& doc);
Document DecodeArchive(const std::string& bytes);

// Pages kept on disk as they are laid out, compressed, and read back one at a
// time: a preview pages through a long report without laying it out again
// and without holding it. The file goes with the spool. Errors throw
// EReportError.
class PageSpool {
 public:
  PageSpool();
  ~PageSpool();
  PageSpool(const PageSpool&) = delete;
  PageSpool& operator=(const PageSpool&) = delete;
  void add(const Page& page);
  int count() const;
  Page page(int n) const;  // 0-based; its marks of bands and body too

 private:
  struct Impl;
  std::unique_ptr<Impl> d_;
};

}  // namespace reports
