/*
 * Spells a decimal-comma amount in Portuguese words, in reais and centavos. ValorPorExtenso sets
 * the cents to two digits, picks a speller by the integer part's length and adds the currency
 * words. The thousand and million spellers split the digits into groups of up to three for
 * GrupoPorExtenso, which uses the tens and units spellers. Every word piece carries its own
 * trailing blank, so pieces join by plain concatenation.
 */
#include "prymex/extenso.h"

#include "prymex/text.h"

namespace prymex {

// The word tables pass once through Cp, so accented words such as "três" come out in the output
// encoding; index 0 of each is empty.
TExtensoX::TExtensoX() {
  const char* u[10] = {"", "um ", "dois ", "três ", "quatro ", "cinco ", "seis ", "sete ", "oito ", "nove "};
  const char* d[10] = {"",           "dez ",      "vinte ",   "trinta ",  "quarenta ",
                       "cinqüenta ", "sessenta ", "setenta ", "oitenta ", "noventa "};
  const char* c[10] = {"",
                       "cem ",
                       "duzentos ",
                       "trezentos ",
                       "quatrocentos ",
                       "quinhentos ",
                       "seiscentos ",
                       "setecentos ",
                       "oitocentos ",
                       "novecentos "};
  for (int i = 0; i < 10; ++i) Unidades[i] = Cp(u[i]), Dezenas[i] = Cp(d[i]), Centenas[i] = Cp(c[i]);
}

std::string TExtensoX::UnidadePorExtenso(const std::string& d) const { return Unidades[d[0] - '0']; }

// Takes exactly two digits: "17" gives "dezessete ", "40" "quarenta ", "07" "sete ", "23" "vinte e
// três ".
std::string TExtensoX::DezenaPorExtenso(const std::string& d) const {
  static const char* const teens[10] = {"dez ",    "onze ",      "doze ",      "treze ",   "quatorze ",
                                        "quinze ", "dezesseis ", "dezessete ", "dezoito ", "dezenove "};
  const int a = d[0] - '0', b = d[1] - '0';
  if (a == 1) return teens[b];
  if (b == 0) return Dezenas[a];
  if (a == 0) return Unidades[b];
  return Dezenas[a] + "e " + Unidades[b];
}

std::string TExtensoX::GrupoPorExtenso(const std::string& g) const {
  if (g.size() == 1) return UnidadePorExtenso(g);
  if (g.size() == 2) return DezenaPorExtenso(g);
  const std::string rest = g.substr(1, 2);
  // A round hundred is "cem "; any other hundred starting with 1 uses "cento e", so "115" gives
  // "cento e quinze ".
  if (rest == "00") return Centenas[g[0] - '0'];
  if (g[0] == '1') return "cento e " + DezenaPorExtenso(rest);
  return Centenas[g[0] - '0'] + "e " + DezenaPorExtenso(rest);
}

// Four to six digits: "12345" gives "doze mil trezentos e quarenta e cinco "; a zero thousands
// part falls back to the last three.
std::string TExtensoX::MilharPorExtenso(const std::string& t) const {
  const std::string mil = t.substr(0, t.size() - 3), rest = t.substr(t.size() - 3);
  if (mil.find_first_not_of('0') == std::string::npos) return GrupoPorExtenso(rest);
  return GrupoPorExtenso(mil) + "mil " + GrupoPorExtenso(rest);
}

std::string TExtensoX::MilhaoPorExtenso(const std::string& t) const {
  // Millions, billions and trillions, each a group of up to three digits, the highest first.
  static const char* const kUm[] = {"milhão ", "bilhão ", "trilhão "};
  static const char* const kVarios[] = {"milhões ", "bilhões ", "trilhões "};
  const size_t alto = t.size() - 6;  // the digits above the thousands
  std::string r;
  size_t pos = 0;
  for (size_t g = (alto + 2) / 3; g-- > 0;) {
    // Ten digits give alto 4 and two groups, of widths 1 then 3, read as billions then millions.
    const size_t largura = alto - pos - g * 3;  // only the highest group may be shorter
    const std::string grupo = t.substr(pos, largura);
    pos += largura;
    long long n = 0;
    // A zero group is skipped, so "1000000000" says only "um bilhão ".
    if (!ToInt(grupo, n) || n == 0) continue;
    r += GrupoPorExtenso(grupo) + Cp(n == 1 ? kUm[g] : kVarios[g]);
  }
  const std::string rest = t.substr(alto);
  // Nothing below the millions leaves "um milhão de " before the currency word.
  if (rest == "000000") return r + "de ";
  const std::string mil = rest.substr(0, 3), cen = rest.substr(3);
  if (mil != "000") r += GrupoPorExtenso(mil) + "mil ";
  if (cen != "000") r += GrupoPorExtenso(cen);
  return r;
}

void TExtensoX::ValorPorExtenso(std::string s) {
  const size_t comma = s.find(',');
  // The cents are cut or zero-padded to two digits: "5" becomes "5,00", "3,1" "3,10", "3,456"
  // "3,45".
  if (comma == std::string::npos)
    s += ",00";
  else if (s.size() - comma - 1 > 2)
    s.resize(comma + 3);
  else
    s += std::string(2 - (s.size() - comma - 1), '0');
  // Zero empties the words and leaves UltimoValor as it was.
  if (s == "0,00") {
    Extenso.clear();
    return;
  }
  const size_t c = s.find(',');
  const std::string I = s.substr(0, c), C = s.substr(c + 1, 2);
  // "1234,56" ends as "um mil duzentos e trinta e quatro reais e cinqüenta e seis centavos"; more
  // than fifteen integer digits are kept as the digits themselves.
  if (I.size() >= 1 && I.size() <= 3)
    Extenso = GrupoPorExtenso(I);
  else if (I.size() <= 6)
    Extenso = MilharPorExtenso(I);
  else if (I.size() <= 15)
    Extenso = MilhaoPorExtenso(I);
  else
    Extenso = s;
  long long n = 0;
  ToInt(I, n);
  // Only 1 and 0 take the singular; with cents, the words for 0 are then replaced: "0,50" gives
  // "cinqüenta centavos".
  Extenso += (n != 1 && n != 0 ? Reais : Real) + " ";
  if (C != "00") {
    if (n != 0)
      Extenso += C == "01" ? "e um " + Centavo : "e " + GrupoPorExtenso(C) + Centavos;
    else
      Extenso = C == "01" ? "um " + Centavo : GrupoPorExtenso(C) + Centavos;
  }
  UltimoValor = s;
}

}  // namespace prymex
