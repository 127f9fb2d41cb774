// The form's number reader: what it accepts, what it refuses, and every format
// the form writes read back unchanged.
#include <gtest/gtest.h>

#include "pdv/core/utilitarios.h"
#include "pdv/products/numeros.h"
#include "platform/rtl/formatfloat.h"

namespace {

using produtos::LeNumero;
using rtl::Currency;

// Tests LeNumero, which parses text with a decimal comma and optional dot thousands groups into a
// Currency kept to four decimal places, so 1234,56 becomes 12345600. One test lists strings it
// must accept or refuse, and on refusal the target must keep its value. The other formats values
// with each form format and reads them back. C builds a Currency from its scaled integer.
Currency C(int64_t escalado) { return Currency::FromScaled(escalado); }

TEST(LeNumero, AcceptsWhatTheFormWritesAndRefusesTheRest) {
  // Half a unit in the fourth place rounds up (0,00005 gives 1, 0,00004 gives 0). Blank text reads
  // as zero, and surrounding spaces are ignored.
  const std::vector<std::pair<std::string, int64_t>> aceitos = {
      {"1.234,56", 12345600},
      {"1234,56", 12345600},
      {"1234", 12340000},
      {"0,5", 5000},
      {",5", 5000},
      {"5,", 50000},
      {"-3,00", -30000},
      {"  12,5 ", 125000},
      {"", 0},
      {"   ", 0},
      {"1.234.567,8", 12345678000},
      {"123.456", 1234560000},
      {"0,00005", 1},
      {"0,00004", 0},
      {"-0,5", -5000},
      {"007", 70000},
  };
  for (const auto& [texto, escalado] : aceitos) {
    SCOPED_TRACE(texto);
    Currency v = C(-99);
    ASSERT_TRUE(LeNumero(texto, v));
    EXPECT_EQ(v, C(escalado));
  }
  // A dot must begin a group of exactly three digits, so 12.5 and 1.2345 fail. A plus sign, a
  // repeated or trailing minus, and an oversized value fail too.
  for (const char* texto : {"12.5", "1.23", "1,2,3", "12a", "abc", "-", ",", "1.2345", "1234.567", ".123", "1..234",
                            "1.234.", "--1", "1 234", "+1", "1,5-", "999999999999999"}) {
    SCOPED_TRACE(texto);
    Currency v = C(-99);
    EXPECT_FALSE(LeNumero(texto, v));
    EXPECT_EQ(v, C(-99));  // untouched
  }
}

TEST(LeNumero, EveryFormatOfTheFormReadsBack) {
  std::vector<std::pair<std::string, int>> formatos = {{"#,0.00", 2}, {"#######0.000", 3}, {"#0.000", 3}};
  for (int casas = 0; casas <= 4; ++casas)
    for (bool milhar : {false, true}) formatos.push_back({core::MontaFormatoDecimal(milhar, casas), casas});
  for (const auto& [formato, casas] : formatos)
    for (int64_t escalado : {int64_t{0}, int64_t{12345600}, int64_t{-12345600}, int64_t{5000}, int64_t{15000000},
                             int64_t{-75}, int64_t{987654321012345}, int64_t{-12345678905}}) {
      const Currency v = C(escalado);
      const std::string texto = rtl::FormatCurr(formato, v);
      SCOPED_TRACE(formato + " -> " + texto);
      Currency lido;
      ASSERT_TRUE(LeNumero(texto, lido));
      // Each format prints only its own places, so the value read back must equal the original
      // rounded to that many places.
      EXPECT_EQ(lido, v.Round(casas));
    }
}

}  // namespace
