/*
 * Reads back the text of a PDF by pattern matching over the raw bytes, not by full parsing.
 * Objects splits the file into numbered objects, keeping each dictionary and its stream, inflated
 * when Flate-compressed. ReadPdfText finds the page tree and follows its /Kids references to each
 * page's content stream and font resources. CMap turns each font's ToUnicode table into a
 * code-to-character map. The content stream is then scanned for font switches, hex strings and
 * text blocks, giving one line per block. Only references with generation 0 are followed.
 */
#include "platform/reports/tests/pdf_text.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <QString>

#include <fstream>
#include <map>
#include <regex>
#include <sstream>

namespace reports::testing {

namespace {

// dict holds the text before the "stream" keyword, or the whole body when the object has no
// stream.
struct Obj {
  std::string dict;
  std::string stream;  // inflated
};

// Inflates in 64 KiB chunks, appending what each call filled. The loop ends on any return other
// than Z_OK: Z_STREAM_END when done, or an error, which keeps what was produced so far. A failed
// init returns an empty string.
std::string Inflate(const std::string& in) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return {};
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  z.avail_in = uInt(in.size());
  std::string out;
  char buf[65536];
  int rc = Z_OK;
  while (rc == Z_OK) {
    z.next_out = reinterpret_cast<Bytef*>(buf);
    z.avail_out = sizeof buf;
    rc = inflate(&z, Z_NO_FLUSH);
    out.append(buf, sizeof buf - z.avail_out);
  }
  inflateEnd(&z);
  return out;
}

// Keyed by object number; a later object with the same number replaces the earlier one. Each body
// runs from its header to the next "endobj".
std::map<int, Obj> Objects(const std::string& pdf) {
  std::map<int, Obj> out;
  std::regex head(R"((\d+) 0 obj\s*)");
  for (auto it = std::sregex_iterator(pdf.begin(), pdf.end(), head); it != std::sregex_iterator(); ++it) {
    size_t start = size_t(it->position() + it->length());
    size_t end = pdf.find("endobj", start);
    if (end == std::string::npos) break;
    std::string body = pdf.substr(start, end - start);
    Obj o;
    size_t s = body.find("stream");
    // The body counts as a stream only when it starts with a dictionary; the header pattern
    // already consumed the whitespace before it.
    if (s != std::string::npos && body.compare(0, 2, "<<") == 0) {
      o.dict = body.substr(0, s);
      size_t data = s + 6;
      // Skips the end-of-line after the "stream" keyword, either CRLF or LF alone, so the data
      // starts at its first byte.
      if (body[data] == '\r') ++data;
      if (body[data] == '\n') ++data;
      // Uses the last "endstream" in the body, so the same word inside the data cannot end it
      // early.
      size_t e = body.rfind("endstream");
      std::string raw = body.substr(data, e - data);
      o.stream = o.dict.find("/FlateDecode") != std::string::npos ? Inflate(raw) : raw;
    } else {
      o.dict = body;
    }
    out[std::stoi((*it)[1])] = std::move(o);
  }
  return out;
}

// Gives the object number after key in a "N 0 R" reference, or -1. Callers index the map with it,
// and operator[] then yields an empty Obj, so a missing reference reads as no text.
int Ref(const std::string& dict, const std::string& key) {
  std::smatch m;
  if (std::regex_search(dict, m, std::regex(key + R"(\s+(\d+) 0 R)"))) return std::stoi(m[1]);
  return -1;
}

// Glyph code -> UTF-16 unit, from a ToUnicode CMap.
std::map<unsigned, char16_t> CMap(const std::string& cmap) {
  std::map<unsigned, char16_t> out;
  std::istringstream in(cmap);
  std::string line;
  // Set between begin and end markers, so a mapping line is read only inside its own block.
  bool range = false, chars = false;
  std::regex hex("<([0-9A-Fa-f]+)>");
  while (std::getline(in, line)) {
    if (line.find("beginbfrange") != std::string::npos) {
      range = true;
      continue;
    }
    if (line.find("endbfrange") != std::string::npos) {
      range = false;
      continue;
    }
    if (line.find("beginbfchar") != std::string::npos) {
      chars = true;
      continue;
    }
    if (line.find("endbfchar") != std::string::npos) {
      chars = false;
      continue;
    }
    std::vector<unsigned> v;
    for (auto it = std::sregex_iterator(line.begin(), line.end(), hex); it != std::sregex_iterator(); ++it)
      v.push_back(unsigned(std::stoul((*it)[1], nullptr, 16)));
    // A bfchar line maps one code to one unit, e.g. <0003> <0041> maps 3 to 0x41. Values wider
    // than 16 bits are cut to one UTF-16 unit.
    if (chars && v.size() >= 2) out[v[0]] = char16_t(v[1]);
    // In a bfrange without a list, codes count up from the start value, e.g. <01> <03> <0041> maps
    // 1, 2, 3 to 0x41, 0x42, 0x43. With a [..] list, each code takes its own entry, and 0 where
    // the list runs short.
    if (range && v.size() >= 3) {
      bool list = line.find('[') != std::string::npos;
      for (unsigned c = v[0]; c <= v[1]; ++c)
        out[c] = char16_t(list ? (2 + (c - v[0]) < v.size() ? v[2 + (c - v[0])] : 0) : v[2] + (c - v[0]));
    }
  }
  return out;
}

}  // namespace

PdfText ReadPdfText(const std::string& path) {
  PdfText result;
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  std::string pdf = ss.str();
  if (pdf.compare(0, 5, "%PDF-") != 0) {
    ADD_FAILURE() << path << " is not a PDF";
    return result;
  }
  std::map<int, Obj> objs = Objects(pdf);
  int pagesObj = -1;
  // The map iterates in ascending order, so the highest-numbered object typed /Pages wins.
  for (auto& [n, o] : objs)
    if (std::regex_search(o.dict, std::regex(R"(/Type\s*/Pages\b)"))) pagesObj = n;
  if (pagesObj < 0) {
    ADD_FAILURE() << "no page tree in " << path;
    return result;
  }
  // Keeps the text from /Kids up to the first ']', which is the kids array, then reads each page
  // reference from it in order.
  std::string kids = objs[pagesObj].dict.substr(objs[pagesObj].dict.find("/Kids"));
  kids = kids.substr(0, kids.find(']'));
  std::regex ref(R"((\d+) 0 R)");
  for (auto it = std::sregex_iterator(kids.begin(), kids.end(), ref); it != std::sregex_iterator(); ++it) {
    const Obj& page = objs[std::stoi((*it)[1])];
    const Obj& content = objs[Ref(page.dict, "/Contents")];
    const Obj& res = objs[Ref(page.dict, "/Resources")];
    std::map<std::string, std::map<unsigned, char16_t>> fonts;
    std::regex fontRef(R"(/(F\d+)\s+(\d+) 0 R)");
    // Only fonts named /F plus digits are read, each through its ToUnicode stream.
    for (auto ft = std::sregex_iterator(res.dict.begin(), res.dict.end(), fontRef); ft != std::sregex_iterator(); ++ft)
      fonts[(*ft)[1]] = CMap(objs[Ref(objs[std::stoi((*ft)[2])].dict, "/ToUnicode")].stream);

    std::string text;
    std::u16string run;
    std::map<unsigned, char16_t>* font = nullptr;
    // Matches a font selection "/Fn size Tf", a hex string, or the BT and ET operators. Literal
    // strings in parentheses are not read.
    std::regex tok(R"(/(F\d+)\s+[\d.]+\s+Tf|<([0-9A-Fa-f]*)>|\bBT\b|\bET\b)");
    const std::string& cs = content.stream;
    for (auto t = std::sregex_iterator(cs.begin(), cs.end(), tok); t != std::sregex_iterator(); ++t) {
      std::string s = t->str();
      if ((*t)[1].matched) {
        font = &fonts[(*t)[1]];
      } else if ((*t)[2].matched) {
        std::string h = (*t)[2];
        // Reads four hex digits per code, as two-byte glyph codes; a trailing group shorter than
        // four is dropped. An unmapped code, or one seen before any font is selected, becomes '?'.
        for (size_t i = 0; i + 4 <= h.size(); i += 4) {
          unsigned code = unsigned(std::stoul(h.substr(i, 4), nullptr, 16));
          char16_t u = font && font->count(code) ? (*font)[code] : u'?';
          run.push_back(u == u'\t' ? u' ' : u);
        }
      } else if (s == "ET" && !run.empty()) {
        text += QString::fromStdU16String(run).toStdString() + "\n";
        run.clear();
      }
    }
    // Adds one entry per kid, even when the page has no text.
    result.pages.push_back(text);
  }
  return result;
}

}  // namespace reports::testing
