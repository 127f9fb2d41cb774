// Test-only peer: reads (and writes) Paradox tables through Debian's pxlib, so tests
// can check our files against another reader. Never linked into the product.
//   pxpeer --csv FILE      prints the table as `pxdump --csv` does
//   pxpeer --create FILE   writes a small unkeyed table (rows listed in the test)
//   pxpeer --create-memo FILE   the same with memo values of several sizes in a .MB
extern "C" {
#include <paradox.h>
}

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Applies CSV quoting only to values that contain a comma, a quote, CR or LF. Inner quotes are
// doubled, so a"b becomes "a""b"; any other value is returned unchanged.
std::string Quote(const std::string& s) {
  if (s.find_first_of(",\"\r\n") == std::string::npos) return s;
  std::string q = "\"";
  for (char c : s) {
    if (c == '"') q += '"';
    q += c;
  }
  return q + "\"";
}

std::string Number(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.4f", v);
  std::string s = buf;
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  if (s == "-0") s = "0";
  return s;
}

std::string Date(long sdn) {
  int y, m, d;
  PX_SdnToGregorian(sdn, &y, &m, &d);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, d);
  return buf;
}

// Sends every pxlib error to stderr with a prefix, whatever its code.
void Quiet(pxdoc_t*, int, const char* msg, void*) { std::fprintf(stderr, "pxlib: %s\n", msg); }

// Prints a header line with the record, field and key-field counts, then one CSV line per record.
// Returns 1 when the table or a record cannot be read.
int Csv(const char* path) {
  pxdoc_t* doc = PX_new2(Quiet, nullptr, nullptr, nullptr);
  if (PX_open_file(doc, path) < 0) return 1;
  std::string mb = std::string(path);
  // Replaces the last two characters of the path with mb or MB, following the case of the last
  // one: Vendas.db becomes Vendas.mb, and X.DB becomes X.MB. The blob file is attached only if it
  // opens, so tables without memos still dump.
  mb = mb.substr(0, mb.size() - 2) + (mb[mb.size() - 1] == 'b' ? "mb" : "MB");
  if (FILE* f = std::fopen(mb.c_str(), "rb")) {
    std::fclose(f);
    PX_set_blob_file(doc, mb.c_str());
  }
  PX_set_targetencoding(doc, "UTF-8");
  int n = PX_get_num_records(doc), nf = PX_get_num_fields(doc);
  pxfield_t* fields = PX_get_fields(doc);
  int keys = 0;
  float kf = 0;
  // The key count comes back as a float and stays 0 when the query fails.
  if (PX_get_value(doc, "primarykeyfields", &kf) == 0) keys = int(kf);
  std::printf("#records=%d fields=%d keyfields=%d\n", n, nf, keys);
  // One buffer, sized to the record length, is reused for every record.
  std::string rec(size_t(PX_get_recordsize(doc)), '\0');
  for (int r = 0; r < n; ++r) {
    if (!PX_get_record(doc, r, rec.data())) return 1;
    std::string line;
    char* p = rec.data();
    for (int i = 0; i < nf; ++i) {
      pxfield_t& f = fields[i];
      if (i) line += ',';
      switch (f.px_ftype) {
        case pxfAlpha: {
          char* v = nullptr;
          // When the getter returns 0 or less, nothing is appended, and the column is left empty
          // between its commas.
          if (PX_get_data_alpha(doc, p, f.px_flen, &v) > 0 && v) {
            line += Quote(v);
            doc->free(doc, v);
          }
          break;
        }
        case pxfMemoBLOb:
        case pxfFmtMemoBLOb: {
          char* v = nullptr;
          int mod = 0, size = 0;
          // The length comes from size, so bytes after an embedded NUL are kept.
          if (PX_get_data_blob(doc, p, f.px_flen, &mod, &size, &v) > 0 && v) {
            line += Quote(std::string(v, size_t(size)));
            doc->free(doc, v);
          }
          break;
        }
        case pxfShort: {
          short v;
          if (PX_get_data_short(doc, p, f.px_flen, &v) > 0) line += std::to_string(v);
          break;
        }
        case pxfLong:
        case pxfAutoInc: {
          long v;
          if (PX_get_data_long(doc, p, f.px_flen, &v) > 0) line += std::to_string(v);
          break;
        }
        case pxfDate: {
          long v;
          // The stored day count gets the same offset that timestamps get before Date converts it.
          if (PX_get_data_long(doc, p, f.px_flen, &v) > 0) line += Date(v + 1721425);
          break;
        }
        case pxfTime: {
          long v;
          if (PX_get_data_long(doc, p, f.px_flen, &v) > 0) {
            char buf[32];
            // Milliseconds since midnight. For example, 3723000 gives 3723000/3600000 = 1, then 62
            // % 60 = 2, then 3723 % 60 = 3, which prints 01:02:03. Milliseconds are dropped.
            std::snprintf(buf, sizeof buf, "%02ld:%02ld:%02ld", v / 3600000, v / 60000 % 60, v / 1000 % 60);
            line += buf;
          }
          break;
        }
        case pxfNumber:
        case pxfCurrency: {
          double v;
          if (PX_get_data_double(doc, p, f.px_flen, &v) > 0) line += Number(v);
          break;
        }
        case pxfTimestamp: {
          double v;
          if (PX_get_data_double(doc, p, f.px_flen, &v) > 0) {
            // Milliseconds are floored to seconds, then split into days and seconds of the day.
            // For example, 90061000 gives 1 day and 3661 seconds, which prints " 01:01:01" after
            // the date.
            long long secs = (long long)std::floor(v / 1000.0);
            long days = long(secs / 86400);
            int s = int(secs % 86400);
            char buf[32];
            std::snprintf(buf, sizeof buf, " %02d:%02d:%02d", s / 3600, s / 60 % 60, s % 60);
            line += Date(days + 1721425) + buf;
          }
          break;
        }
        case pxfLogical: {
          char v;
          if (PX_get_data_byte(doc, p, f.px_flen, &v) > 0) line += v ? "1" : "0";
          break;
        }
        case pxfBCD: {
          char* v = nullptr;
          // BCD is decoded with px_fdc, the decimal count, not the field length. Zeros are trimmed
          // only after a dot, so "100" keeps its zeros.
          if (PX_get_data_bcd(doc, reinterpret_cast<unsigned char*>(p), f.px_fdc, &v) > 0 && v) {
            std::string s = v;  // trim trailing zeros of the fraction, as pxdump prints
            if (s.find('.') != std::string::npos) {
              while (s.back() == '0') s.pop_back();
              if (s.back() == '.') s.pop_back();
            }
            if (s == "-0") s = "0";
            line += s;
            doc->free(doc, v);
          }
          break;
        }
        default:
          break;  // bytes, binary, graphic, OLE print as nothing
      }
      p += f.px_flen;
    }
    std::printf("%s\n", line.c_str());
  }
  PX_close(doc);
  PX_delete(doc);
  return 0;
}

// Writes an unkeyed five-field table of 300 rows. Returns 1 when creating the file or inserting a
// row fails.
int Create(const char* path) {
  pxdoc_t* doc = PX_new2(Quiet, nullptr, nullptr, nullptr);
  // pxlib keeps and frees the field array
  auto* f = static_cast<pxfield_t*>(doc->malloc(doc, 5 * sizeof(pxfield_t), "fields"));
  // Parallel arrays indexed by field; lens holds each field's byte width.
  const char* names[] = {"Nome", "Qtd", "Preco", "Data", "Ativo"};
  char types[] = {pxfAlpha, pxfLong, pxfNumber, pxfDate, pxfLogical};
  int lens[] = {20, 4, 8, 4, 1};
  for (int i = 0; i < 5; ++i) {
    f[i].px_fname = PX_strdup(doc, names[i]);
    f[i].px_ftype = types[i];
    f[i].px_flen = lens[i];
    f[i].px_fdc = 0;
  }
  if (PX_create_file(doc, f, 5, path, pxfFileTypNonIndexDB) < 0) return 1;
  // Makes the non-ASCII bytes added to odd rows read as Windows-1252.
  PX_set_parameter(doc, "codepage", "1252");
  for (int r = 0; r < 300; ++r) {
    pxval_t* v[5];
    for (auto& x : v) {
      MAKE_PXVAL(doc, x);
    }
    std::string nome = "item " + std::to_string(r) + (r % 2 ? " a\xe7\xe3o" : "");  // Windows-1252 bytes
    v[0]->value.str.val = const_cast<char*>(nome.c_str());
    v[0]->value.str.len = int(nome.size());
    // Quantity runs from -100 in steps of 7: row 20 gives 40.
    v[1]->value.lval = r * 7 - 100;
    v[2]->value.dval = r * 1.25;
    v[3]->value.lval = 738000 + r;  // day number (pxlib adds nothing)
    v[4]->value.lval = r % 2;
    // Rows 0, 10, …, 290 (30 rows) have a null price.
    if (r % 10 == 0) v[2]->isnull = 1;
    if (PX_insert_record(doc, v) < 0) return 1;
    for (auto& x : v) FREE_PXVAL(doc, x);
  }
  PX_close(doc);
  PX_delete(doc);
  return 0;
}

// A table with a memo field; pxlib puts short values in sub-allocated .MB blocks and
// long ones in blocks of their own.
int CreateMemo(const char* path) {
  // Writes five rows, each with a name and a memo of a different length, and returns 1 on any
  // failure.
  pxdoc_t* doc = PX_new2(Quiet, nullptr, nullptr, nullptr);
  auto* f = static_cast<pxfield_t*>(doc->malloc(doc, 2 * sizeof(pxfield_t), "fields"));
  f[0] = {PX_strdup(doc, "Nome"), pxfAlpha, 10, 0};
  f[1] = {PX_strdup(doc, "Texto"), pxfMemoBLOb, 20, 0};  // 10-byte leader
  if (PX_create_file(doc, f, 2, path, pxfFileTypNonIndexDB) < 0) return 1;
  std::string mb = std::string(path);
  // Here the blob name always ends in upper-case MB, whatever the case of the table's extension.
  mb = mb.substr(0, mb.size() - 2) + "MB";
  if (PX_set_blob_file(doc, mb.c_str()) < 0) return 1;
  const int sizes[] = {0, 5, 299, 1500, 6000};
  for (int r = 0; r < 5; ++r) {
    pxval_t* v[2];
    MAKE_PXVAL(doc, v[0]);
    MAKE_PXVAL(doc, v[1]);
    std::string nome = "linha " + std::to_string(r);
    // Row r holds sizes[r] copies of 'a' + r: row 3 is 1500 d's.
    std::string texto(size_t(sizes[r]), char('a' + r));
    v[0]->value.str.val = const_cast<char*>(nome.c_str());
    v[0]->value.str.len = int(nome.size());
    v[1]->value.str.val = const_cast<char*>(texto.c_str());
    v[1]->value.str.len = int(texto.size());
    // The empty value is stored as null, not as a zero-length memo.
    if (sizes[r] == 0) v[1]->isnull = 1;
    if (PX_insert_record(doc, v) < 0) return 1;
    FREE_PXVAL(doc, v[0]);
    FREE_PXVAL(doc, v[1]);
  }
  PX_close(doc);
  PX_delete(doc);
  return 0;
}

}  // namespace

// Exactly two arguments are required, otherwise the result is 2. An unknown option also leaves rc
// at 2. PX_boot runs before any document is made, and PX_shutdown runs after all of them.
int main(int argc, char** argv) {
  if (argc != 3) return 2;
  PX_boot();
  int rc = 2;
  if (!std::strcmp(argv[1], "--csv")) rc = Csv(argv[2]);
  if (!std::strcmp(argv[1], "--create")) rc = Create(argv[2]);
  if (!std::strcmp(argv[1], "--create-memo")) rc = CreateMemo(argv[2]);
  PX_shutdown();
  return rc;
}
