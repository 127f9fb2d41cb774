/*
 * Parses the product form's number text into a four-decimal currency value: it trims blanks, takes
 * an optional leading minus, then integer digits, either plain or grouped in threes by points,
 * then an optional comma with decimal digits.
 */
#include "pdv/products/numeros.h"

#include <cctype>

namespace produtos {

namespace {
bool Digito(char c) { return c >= '0' && c <= '9'; }

// Plain digits, or groups of three after a first group of one to three.
bool ParteInteira(const std::string& s, std::string& digitos) {
  digitos.clear();
  if (s.find('.') == std::string::npos) {
    for (char c : s)
      if (!Digito(c)) return false;
    digitos = s;
    return true;
  }
  size_t inicio = 0, grupo = 0;
  // The bound lets inicio reach s.size(), so a trailing point yields an empty last group, which
  // fails the size check.
  while (inicio <= s.size()) {
    const size_t ponto = std::min(s.find('.', inicio), s.size());
    const std::string parte = s.substr(inicio, ponto - inicio);
    if (grupo == 0 ? (parte.empty() || parte.size() > 3) : parte.size() != 3) return false;
    for (char c : parte)
      if (!Digito(c)) return false;
    digitos += parte;
    ++grupo;
    inicio = ponto + 1;
  }
  return true;
}
}  // namespace

bool LeNumero(const std::string& texto, rtl::Currency& valor) {
  size_t a = 0, b = texto.size();
  while (a < b && std::isspace(static_cast<unsigned char>(texto[a]))) ++a;
  while (b > a && std::isspace(static_cast<unsigned char>(texto[b - 1]))) --b;
  std::string s = texto.substr(a, b - a);
  if (s.empty()) {
    valor = rtl::Currency();
    return true;
  }
  const bool negativo = s[0] == '-';
  if (negativo) s.erase(0, 1);
  const size_t virgula = s.find(',');
  const std::string inteira = s.substr(0, virgula);
  const std::string decimais = virgula == std::string::npos ? "" : s.substr(virgula + 1);
  std::string digitos;
  if (!ParteInteira(inteira, digitos)) return false;
  for (char c : decimais)
    if (!Digito(c)) return false;
  if (digitos.empty() && decimais.empty()) return false;
  while (digitos.size() > 1 && digitos[0] == '0') digitos.erase(0, 1);
  // Fourteen integer digits plus four decimals make at most 18 digits, which fits in int64_t.
  if (digitos.size() > 14) return false;  // beyond what a value of four decimals holds
  int64_t escalado = 0;
  for (char c : digitos) escalado = escalado * 10 + (c - '0');
  // Example: "1,23456" scales to 12345, then the fifth decimal 6 raises it to 12346; the sign is
  // applied afterwards, so rounding goes away from zero.
  for (size_t i = 0; i < 4; ++i) escalado = escalado * 10 + (i < decimais.size() ? decimais[i] - '0' : 0);
  if (decimais.size() > 4 && decimais[4] >= '5') ++escalado;
  valor = rtl::Currency::FromScaled(negativo ? -escalado : escalado);
  return true;
}

}  // namespace produtos
