#pragma once
// Amount in words, in reais and centavos (Windows-1252 text).
#include <string>

namespace prymex {

class TExtensoX {
 public:
  TExtensoX();
  // Amount written with a decimal comma ("1234,56"); the words go to Extenso.
  void ValorPorExtenso(std::string valor);
  std::string GrupoPorExtenso(const std::string& g) const;
  std::string UnidadePorExtenso(const std::string& d) const;
  std::string DezenaPorExtenso(const std::string& d) const;
  std::string MilharPorExtenso(const std::string& t) const;
  // Seven to fifteen integer digits, up to the money type's largest amount: trillions, billions
  // and millions, then the thousands and the units.
  std::string MilhaoPorExtenso(const std::string& t) const;

  std::string Unidades[10], Dezenas[10], Centenas[10];
  std::string Real = "real", Reais = "reais", Centavo = "centavo", Centavos = "centavos";
  std::string UltimoValor = "0,00";
  std::string Extenso;
};

}  // namespace prymex
