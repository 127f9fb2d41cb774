/*
 * Pads, cuts and zero-fills the fixed-width fields of printer commands, reads numbers written with
 * a decimal comma, and turns amounts into digit pictures. The field builders sit on the padders:
 * campoTexto and campoZeros pad with alinhaTexto or completaZeros and then cut to width. PicCampo,
 * PicDecCampo and NumeroCampo throw std::invalid_argument instead of cutting. Amounts pass through
 * Scaled, which rounds on 15 significant digits, and then through Pic or PicDec.
 */
#include "prymex/text.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "platform/rtl/codepage.h"

namespace prymex {

std::string ArgText(const char* p) {
  if (!p) return {};
  // strnlen stops at 255, so a text without a terminating zero is read no further than 255 bytes.
  return std::string(p, strnlen(p, 255));
}

std::string Trim(std::string_view s) {
  // Every byte at or below a space counts as blank, control bytes included; bytes above 0x7F are
  // compared unsigned, so they are kept.
  size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
  return std::string(s.substr(b, e - b));
}

std::string UpperAscii(std::string_view s) {
  std::string r(s);
  for (auto& c : r)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return r;
}

std::string Copy(std::string_view s, size_t pos1, size_t count) {
  // Position 0 is taken as 1, and substr clamps count, so Copy("ABC", 2, 10) gives "BC".
  if (pos1 < 1) pos1 = 1;
  if (pos1 > s.size()) return {};
  return std::string(s.substr(pos1 - 1, count));
}

int localizaNome(std::string_view nome, const std::vector<std::string>& tabela, int ultimo) {
  const std::string n = UpperAscii(nome);
  // Stops at ultimo or at the end of the table, whichever comes first.
  for (int i = 0; i <= ultimo && i < static_cast<int>(tabela.size()); ++i)
    if (UpperAscii(tabela[i]) == n) return i;
  return -1;
}

int posicaoCodigo(int codigo, const int16_t* linha, int ultimo) {
  // There is no table size here, so linha must hold at least ultimo+1 entries.
  for (int i = 0; i <= ultimo; ++i)
    if (linha[i] == codigo) return i;
  return -1;
}

void textoParaBuffer(std::string_view texto, char* buffer1008) {
  // The buffer needs at least 256 bytes: up to 255 text bytes plus the zero at index n.
  const size_t n = std::min<size_t>(texto.size(), 255);
  memcpy(buffer1008, texto.data(), n);
  buffer1008[n] = 0;
}

std::string alinhaTexto(std::string_view texto, int largura, std::string_view modo) {
  std::string r(texto);
  const int len = static_cast<int>(r.size());
  // A text already at or over largura, or any other modo, is left unpadded; only the 255 cut below
  // applies.
  if (len < largura) {
    const std::string m = UpperAscii(modo);
    const size_t pad = static_cast<size_t>(largura - len);
    if (m == "D")
      r += std::string(pad, ' ');
    else if (m == "E")
      r = std::string(pad, ' ') + r;
    else if (m == "*")
      r += std::string(pad, '*');
  }
  if (r.size() > 255) r.resize(255);
  return r;
}

std::string completaZeros(std::string_view texto, int largura) {
  std::string r(texto);
  // completaZeros("7", 3) gives "007", and completaZeros("7", -3) gives "700".
  const size_t w = static_cast<size_t>(std::abs(largura));
  if (r.size() < w) {
    if (largura > 0)
      r = std::string(w - r.size(), '0') + r;
    else
      r += std::string(w - r.size(), '0');
  }
  return r;
}

std::string campoTexto(std::string_view texto, int largura, std::string_view modo) {
  std::string r = alinhaTexto(texto, largura, modo);
  const size_t w = static_cast<size_t>(std::max(largura, 0));
  // campoTexto("ABCDEF", 4, "E") keeps "CDEF", while "D" keeps "ABCD".
  if (r.size() > w) r = UpperAscii(modo) == "E" ? r.substr(r.size() - w) : r.substr(0, w);
  return r;
}

std::string campoZeros(std::string_view texto, int largura) {
  std::string r = completaZeros(texto, largura);
  const size_t w = static_cast<size_t>(std::abs(largura));
  // campoZeros("12345", 3) keeps "345".
  if (r.size() > w) r = largura > 0 ? r.substr(r.size() - w) : r.substr(0, w);
  return r;
}

std::string repeteTexto(std::string_view texto, int vezes) {
  std::string r;
  // The loop stops once 255 bytes are reached, but the last append can pass that, so the result is
  // then cut.
  for (int i = 0; i < vezes && r.size() < 255; ++i) r += texto;
  if (r.size() > 255) r.resize(255);
  return r;
}

namespace {
// Number in the system's format: sign, digits with an optional decimal comma,
// an optional exponent. Returns false when the whole text is not one.
bool ParseNumber(std::string_view t, double& out) {
  // The text is rebuilt in c in C form, with the comma turned into a point, so that strtod reads
  // it: "1,5" becomes "1.5".
  const std::string s = Trim(t);
  if (s.empty()) return false;
  std::string c;
  size_t i = 0;
  if (s[i] == '+' || s[i] == '-') c += s[i++];
  size_t digits = 0;
  while (i < s.size() && isdigit(static_cast<unsigned char>(s[i]))) c += s[i++], ++digits;
  if (i < s.size() && s[i] == ',') {
    c += '.';
    ++i;
    while (i < s.size() && isdigit(static_cast<unsigned char>(s[i]))) c += s[i++], ++digits;
  }
  // Digits of both parts count together, so ",5" reads as 0.5 and "5," as 5. A point is not
  // consumed, so "1.5" fails the end check.
  if (digits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    c += s[i++];
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) c += s[i++];
    size_t ed = 0;
    while (i < s.size() && isdigit(static_cast<unsigned char>(s[i]))) c += s[i++], ++ed;
    if (ed == 0) return false;
  }
  if (i != s.size()) return false;
  out = strtod(c.c_str(), nullptr);
  return true;
}
}  // namespace

bool ehNumero(std::string_view texto) {
  double d;
  return ParseNumber(texto, d);
}

double numeroDe(std::string_view texto) {
  double d = 0;
  // A non-number and "0" both give 0; use ehNumero to tell them apart.
  return ParseNumber(texto, d) ? d : 0;
}

std::string removeAcentos(std::string_view texto) {
  // Windows-1252 bytes of the 28 accented letters and their plain forms.
  static const unsigned char kFrom[] = {0xE1, 0xE9, 0xED, 0xF3, 0xFA, 0xE2, 0xEA, 0xF4, 0xE3, 0xF5,
                                        0xE0, 0xFC, 0xE7, 0xFF, 0xC1, 0xC9, 0xCD, 0xD3, 0xDA, 0xC2,
                                        0xCA, 0xD4, 0xC3, 0xD5, 0xC0, 0xDC, 0xC7, 0x9F};
  static const char kTo[] = "aeiouaeoaoaucyAEIOUAEOAOAUCY";
  std::string r(texto);
  for (auto& c : r)
    for (size_t k = 0; k < sizeof kFrom; ++k)
      if (static_cast<unsigned char>(c) == kFrom[k]) {
        // Each byte takes the kTo character at the same index, on the first match only.
        c = kTo[k];
        break;
      }
  return r;
}

std::string numeroEmBase(uint8_t valor, uint8_t base) {
  if (base < 2 || base > 36) throw std::invalid_argument("base");
  if (valor == 0) return "0";
  static const char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::string r;
  unsigned v = valor;
  while (v) r.insert(r.begin(), kDigits[v % base]), v /= base;
  return r;
}

std::string byteEmBits(uint8_t valor) { return completaZeros(numeroEmBase(valor, 2), 8); }

bool ToInt(std::string_view texto, long long& out) {
  const std::string s = Trim(texto);
  // At most 18 characters fit in long long without overflow in strtoll.
  if (s.empty() || s.size() > 18) return false;
  size_t i = (s[0] == '-' || s[0] == '+') ? 1 : 0;
  if (i == s.size()) return false;
  for (size_t k = i; k < s.size(); ++k)
    if (!isdigit(static_cast<unsigned char>(s[k]))) return false;
  out = strtoll(s.c_str(), nullptr, 10);
  return true;
}

int64_t Scaled(double valor, int decimals) {
  // An amount no printer field can hold is refused (the export's "invalid value"), never computed.
  if (!std::isfinite(valor)) throw std::invalid_argument("valor não finito");
  if (valor == 0) return 0;
  char buf[64];
  // The format is one digit, a point, 14 digits, then the exponent, so buf[0] and buf+2 give the
  // 15 significant digits.
  snprintf(buf, sizeof buf, "%.14e", std::fabs(valor));  // 15 significant digits
  std::string digits;
  digits += buf[0];
  digits.append(buf + 2, 14);
  const int exp = atoi(strchr(buf, 'e') + 1);
  // For 0.29 with 2 decimals: buf is "2.90000000000000e-01", exp is -1, intLen is 2 and r is 29;
  // the next digit 0 rounds nothing.
  const int intLen = exp + 1 + decimals;  // digits left of the scaled point
  if (intLen > 18) throw std::invalid_argument("valor grande demais");
  // With intLen 0 the first digit still decides rounding: 0.006 with 2 decimals gives next 6 and
  // returns 1.
  if (intLen < 0) return 0;
  int64_t r = 0;
  // Positions past the 15th significant digit count as zero.
  for (int i = 0; i < intLen; ++i) r = r * 10 + (i < 15 ? digits[i] - '0' : 0);
  const int next = intLen < 15 ? digits[intLen] - '0' : 0;
  // Rounding is on the magnitude, and the sign is put back after it: half away from zero.
  if (next >= 5) ++r;
  return valor < 0 ? -r : r;
}

std::string Pic(int64_t n, int zeros) {
  // the magnitude as unsigned: -INT64_MIN does not exist
  std::string d = std::to_string(n < 0 ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n));
  // The sign is not counted in zeros: Pic(-5, 3) gives "-005".
  if (static_cast<int>(d.size()) < zeros) d = std::string(zeros - d.size(), '0') + d;
  return n < 0 ? "-" + d : d;
}

std::string Dig(long long n, int zeros) { return Pic(n, zeros); }

namespace {
std::string NoCampo(std::string r, int largura) {
  // Pic(n, largura) always has at least largura digits, so a longer result means more digits or a
  // sign.
  if (static_cast<int>(r.size()) > largura) throw std::invalid_argument("número maior que o campo");
  return r;
}
}  // namespace

std::string PicCampo(int64_t n, int largura) { return NoCampo(Pic(n, largura), largura); }

std::string NumeroCampo(std::string_view numero, int largura) {
  const std::string r = completaZeros(numero, largura);
  // For largura > 0, r is at least largura long. A non-zero digit before corte would be dropped:
  // "00123" in 3 gives "123", and "1123" throws.
  const size_t corte = r.size() - static_cast<size_t>(largura);
  if (r.find_first_not_of('0') < corte) throw std::invalid_argument("número maior que o campo");
  return r.substr(corte);
}

std::string PicDec(double valor, int intZeros, int decimals, bool thousands) {
  const int64_t s = Scaled(valor, decimals);
  int64_t p = 1;
  // p is 10^decimals. a / p gives the integer part, and a % p gives the decimals, zero-filled by
  // Pic.
  for (int i = 0; i < decimals; ++i) p *= 10;
  const int64_t a = s < 0 ? -s : s;
  std::string ip = std::to_string(a / p);
  if (static_cast<int>(ip.size()) < intZeros) ip = std::string(intZeros - ip.size(), '0') + ip;
  if (thousands) {
    std::string g;
    int k = 0;
    // Walks from the right and inserts a point every three digits: "1234567" becomes "1.234.567".
    for (size_t i = ip.size(); i-- > 0;) {
      g.insert(g.begin(), ip[i]);
      if (++k % 3 == 0 && i > 0) g.insert(g.begin(), '.');
    }
    ip = g;
  }
  std::string r = ip;
  if (decimals > 0) r += "," + Pic(a % p, decimals);
  // The sign goes before the zero-fill: PicDec(-1.5, 3, 2) gives "-001,50".
  return s < 0 ? "-" + r : r;
}

std::string PicDecCampo(double valor, int intZeros, int decimals, int largura) {
  return NoCampo(PicDec(valor, intZeros, decimals), largura);
}

std::string GeneralNumber(double valor) {
  char buf[64];
  // %.15g may give exponent form, such as "1e+20"; only the point is swapped.
  snprintf(buf, sizeof buf, "%.15g", valor);
  std::string r(buf);
  for (auto& c : r)
    if (c == '.') c = ',';
  return r;
}

std::string ShortText(std::string_view s) {
  const size_t n = std::min<size_t>(s.size(), 255);
  // The length byte comes first; a length of at most 255 fits in one char.
  std::string r(1, static_cast<char>(n));
  r.append(s.substr(0, n));
  return r;
}

std::string Cp(std::string_view utf8) { return rtl::Utf8ToCp1252(utf8); }

}  // namespace prymex
