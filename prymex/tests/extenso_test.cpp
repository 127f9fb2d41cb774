/*
 * Checks TExtensoX, which turns a decimal amount written with a comma into Portuguese words.
 * ValorPorExtenso takes the amount as text and fills Extenso with the words in code page 1252,
 * which the tests convert to UTF-8 before comparing. UltimoValor holds the last amount given that
 * was not zero.
 */
#include <gtest/gtest.h>

#include "platform/rtl/codepage.h"
#include "prymex/extenso.h"

using namespace prymex;

// Whole amounts end in "reais " with a trailing space and no centavos, and zero gives an empty
// text. "12,5" reads as fifty centavos, and "3,456" gives forty-five, so the third decimal is
// dropped. Round millions and billions take "de reais".
TEST(Extenso, AmountsInWords) {
  struct Case {
    const char* amount;
    const char* words;  // UTF-8
  } cases[] = {
      {"0,00", ""},
      {"0,01", "um centavo"},
      {"0,50", "cinqüenta centavos"},
      {"1,00", "um real "},
      {"1,01", "um real e um centavo"},
      {"2,00", "dois reais "},
      {"21,35", "vinte e um reais e trinta e cinco centavos"},
      {"101,00", "cento e um reais "},
      {"1000,00", "um mil reais "},
      {"1050,00", "um mil e cinqüenta reais "},
      {"1234,56", "um mil duzentos e trinta e quatro reais e cinqüenta e seis centavos"},
      {"12,5", "doze reais e cinqüenta centavos"},
      {"7", "sete reais "},
      {"3,456", "três reais e quarenta e cinco centavos"},
      // A million or more: real words (the old text was the digits themselves).
      {"1234567,00", "um milhão duzentos e trinta e quatro mil quinhentos e sessenta e sete reais "},
      {"2000000,00", "dois milhões de reais "},
      {"999999999,99",
       "novecentos e noventa e nove milhões novecentos e noventa e nove mil novecentos e noventa e nove reais e "
       "noventa e nove centavos"},
      // Billions and trillions, up to the money type's largest amount: words, never the digits.
      {"1000000000,00", "um bilhão de reais "},
      {"1001000000,00", "um bilhão e um milhão de reais "},
      {"2000000001,50", "dois bilhões e um reais e cinqüenta centavos"},
      {"3000450000,00", "três bilhões quatrocentos e cinqüenta mil reais "},
      {"922337203685477,58",
       "novecentos e vinte e dois trilhões trezentos e trinta e sete bilhões duzentos e três milhões seiscentos e "
       "oitenta e cinco mil quatrocentos e setenta e sete reais e cinqüenta e oito centavos"},
  };
  // A fresh TExtensoX per row, so no amount carries over from the previous row.
  for (const auto& c : cases) {
    TExtensoX x;
    x.ValorPorExtenso(c.amount);
    EXPECT_EQ(rtl::Cp1252ToUtf8(x.Extenso), c.words) << c.amount;
  }
}

// Converting zero empties Extenso but leaves UltimoValor at the previous amount, "5,00".
TEST(Extenso, ZeroKeepsTheLastAmount) {
  TExtensoX x;
  x.ValorPorExtenso("5,00");
  x.ValorPorExtenso("0");
  EXPECT_EQ(x.Extenso, "");
  EXPECT_EQ(x.UltimoValor, "5,00");
}
