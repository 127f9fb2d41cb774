// The text and number helpers of tavro.
#include <set>
#include <string>

#include "interfaces/tavro.h"
#include "platform/rtl/convert.h"
#include "platform/rtl/strings.h"

namespace tavro {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Letters and digits of words; bytes of UTF-8 sequences count as letters
// (every accented letter of Portuguese is one).
bool IsWordByte(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  // The apostrophe also counts, so "d'agua" is capitalized once as a single word.
  return IsDigit(c) || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u >= 0x80 || c == '\'';
}

// Length in bytes of the UTF-8 character that starts with `lead`.
size_t CharBytes(unsigned char lead) {
  // Only the lead byte decides the length; ASCII and continuation bytes (0x80–0xBF) both give 1.
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

}  // namespace

// Returns true when the text is NOT a whole number: after trimming it must be one optional sign
// followed by digits only.
bool EString(const std::string& texto) {
  const std::string t = rtl::Trim(texto);
  size_t i = (!t.empty() && (t[0] == '-' || t[0] == '+')) ? 1 : 0;
  // Empty text or a lone sign has no digits, so it is not a number.
  if (i == t.size()) return true;
  for (; i < t.size(); ++i)
    if (!IsDigit(t[i])) return true;
  return false;
}

// Returns the key a numeric edit should accept, ',' for either decimal key, or 0 to drop it; keys
// below 0x20 pass through for the caller.
char Numerico(const std::string& texto, char tecla, int casas) {
  const unsigned char k = static_cast<unsigned char>(tecla);
  if (k < 0x20) return tecla;  // backspace, Enter and the like are the caller's
  const size_t comma = texto.find(',');
  if (tecla == ',' || tecla == '.') return (casas > 0 && comma == std::string::npos) ? ',' : 0;
  if (!IsDigit(tecla)) return 0;
  // Digits after the comma are counted: "12,34" has the comma at 2, and 5-2-1 = 2 >= 2 places, so
  // a further digit is refused.
  if (comma != std::string::npos && static_cast<int>(texto.size() - comma - 1) >= casas) return 0;
  return tecla;
}

// Parses with rtl::TryStrToCurr; any failure returns padrao converted to Currency instead.
rtl::Currency StrToFloatDef(const std::string& texto, double padrao) {
  rtl::Currency value;
  if (rtl::TryStrToCurr(texto, value)) return value;
  return rtl::Currency::FromDouble(padrao);
}

std::string PrimeiraLetraMaiuscula(const std::string& texto) {
  // Joining words stay lower case unless they are the first word.
  static const std::set<std::string> kJoining = {"de", "da", "do", "das", "dos", "e", "em"};
  const std::string lower = rtl::AnsiLowerCase(texto);
  std::string out;
  out.reserve(lower.size());
  bool first = true;
  size_t i = 0;
  while (i < lower.size()) {
    if (!IsWordByte(lower[i])) {
      out += lower[i++];
      continue;
    }
    size_t end = i;
    while (end < lower.size() && IsWordByte(lower[end])) ++end;
    const std::string word = lower.substr(i, end - i);
    // The first word is always capitalized, even a joining word: "DE VOLTA" gives "De Volta".
    if (!first && kJoining.count(word)) {
      out += word;
    } else {
      // All bytes of the first character are upper-cased, so a two-byte accented initial is
      // converted whole.
      const size_t lead = CharBytes(static_cast<unsigned char>(word[0]));
      out += rtl::AnsiUpperCase(word.substr(0, lead)) + word.substr(lead);
    }
    first = false;
    i = end;
  }
  return out;
}

bool TestaData(const std::string& texto) {
  rtl::TDateTime date;
  return rtl::TryStrToDate(texto, date);
}

std::string Subst(const std::string& texto, const std::string& de, const std::string& para) {
  if (de.empty()) return texto;
  return rtl::StringReplace(texto, de, para, /*all=*/true);
}

std::string AlignText(const std::string& texto, int largura, const std::string& preenche,
                      const std::string& alinhamento) {
  if (largura < 0) largura = 0;
  const int length = rtl::Length(texto);
  // Length and Copy count from 1; text at or over the width is cut to largura characters.
  if (length >= largura) return rtl::Copy(texto, 1, largura);
  // Only the first character of preenche is used, and an empty fill becomes a space.
  const std::string fill = preenche.empty() ? std::string(" ") : rtl::Copy(preenche, 1, 1);
  const int missing = largura - length;
  auto repeat = [&fill](int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += fill;
    return s;
  };
  const std::string how = rtl::UpperCase(alinhamento);
  if (how == "R") return repeat(missing) + texto;
  // The odd extra goes right: missing 3 gives 1 fill character before the text and 2 after.
  if (how == "C") return repeat(missing / 2) + texto + repeat(missing - missing / 2);
  // Any alignment other than R or C, compared without case, pads on the right.
  return texto + repeat(missing);
}

}  // namespace tavro
