#include "zuduzaver/UniDeclara.h"

#include <vector>

#include "platform/bde/field.h"
#include "platform/bde/query.h"
#include "platform/bde/table.h"

namespace zz {

TPool& Pool() {
  static TPool pool;
  return pool;
}

std::string DatabaseNameOf(bde::TDataSet* ds) {
  if (auto* t = dynamic_cast<bde::TTable*>(ds)) return t->DatabaseName;
  if (auto* q = dynamic_cast<bde::TQuery*>(ds)) return q->DatabaseName;
  return {};
}

std::string CampoDoHost(bde::TDataSet* ds, const char* campo) {
  if (!ds || !ds->Active() || ds->IsEmpty()) return {};
  bde::TField* f = ds->FindField(campo);
  return f ? f->AsString() : std::string();
}

namespace {

// One entry per character (a UTF-8 sequence counts once, as the 8-bit
// character it stands for).
std::vector<std::string> Characters(const std::string& s) {
  std::vector<std::string> out;
  for (size_t i = 0; i < s.size();) {
    size_t n = 1;
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c >= 0xF0)
      n = 4;
    else if (c >= 0xE0)
      n = 3;
    else if (c >= 0xC0)
      n = 2;
    out.push_back(s.substr(i, n));
    i += n;
  }
  return out;
}

void TrimLeftBlanks(std::vector<std::string>& r) {
  size_t k = 0;
  while (k < r.size() && r[k] == " ") ++k;
  r.erase(r.begin(), r.begin() + static_cast<long>(k));
}

std::string Join(const std::vector<std::string>& v, size_t from = 0) {
  std::string s;
  for (size_t i = from; i < v.size(); ++i) s += v[i];
  return s;
}

}  // namespace

std::string QuebraTexto(const std::string& text, int width) {
  const std::vector<std::string> t = Characters(text);
  const size_t len = t.size();
  const size_t w = width < 0 ? 0 : static_cast<size_t>(width);
  std::vector<std::string> r, word;
  size_t i = 1;      // 1-based, as the routine counts
  bool fim = false;  // the pending word runs to the end of the text
  while (i <= len) {
    if (!word.empty()) {
      if (r.size() + word.size() > w) break;
      r.insert(r.end(), word.begin(), word.end());
      TrimLeftBlanks(r);
      word.clear();
      // Counting the end by lengths fails once leading blanks were dropped
      // (the last character came again); the end of the text is the end.
      if (r.size() == w || r.size() == len || fim) break;
    }
    const std::string& c = t[i - 1];
    if (c != " ") {
      if (r.size() == w) break;
      r.push_back(c);
      TrimLeftBlanks(r);
      ++i;
    } else if (i >= w) {
      break;
    } else {
      r.push_back(" ");
      if (i == len || t[i] == " ") {
        ++i;
      } else {
        while (i < len && t[i] != " ") {
          word.push_back(t[i]);
          ++i;
        }
        if (i < len)
          ++i;  // the blank that ends the word
        else
          fim = true;
      }
    }
  }
  return Join(r);
}

void TEmpresa::DivideEmLinhas(const std::string& text, int width) {
  Texto = text;
  Linha1 = QuebraTexto(Texto, width);
  // Only what line 1 took counts, without the blanks it dropped in front.
  std::vector<std::string> l1 = Characters(Linha1);
  TrimLeftBlanks(l1);
  std::vector<std::string> t = Characters(Texto);
  // Line 1 starts at the first non-blank, so the count starts there too
  // (counted from the very front, a leading blank made line 2 repeat text).
  TrimLeftBlanks(t);
  Texto = Join(t, std::min(t.size(), l1.size()));
  Linha2 = QuebraTexto(Texto, width);
}

}  // namespace zz
