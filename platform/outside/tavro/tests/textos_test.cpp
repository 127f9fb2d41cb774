/*
 * Table-driven tests of the tavro text helpers: each case array is walked, and the helper's result
 * is compared with the expected value, with the input printed when they differ. Together they fix
 * which strings count as whole numbers and which keys a numeric edit accepts for a given number of
 * decimal places. They also fix how amounts with a comma as the decimal separator parse to four
 * places, and how titles get capital initials while joining words stay lower case. The rest cover
 * which day/month/year dates are valid, and how text is replaced and padded to a width.
 */
#include <gtest/gtest.h>

#include <string>

#include "interfaces/tavro.h"

namespace tavro {
namespace {

TEST(EStringTest, OnlyWholeNumbersAreNumbers) {
  const struct {
    const char* text;
    // notNumber is true when EString should reject the text: surrounding spaces and one leading
    // sign pass, but any comma, dot, letter, symbol or inner space makes it not a number.
    bool notNumber;
  } cases[] = {{"123", false}, {" 42 ", false}, {"-7", false}, {"+7", false},    {"00012", false},
               {"", true},     {"   ", true},   {"-", true},   {"MARIA", true},  {"12A", true},
               {"12,5", true}, {"1.000", true}, {"$1F", true}, {"José 2", true}, {"1 2", true}};
  for (const auto& c : cases) EXPECT_EQ(EString(c.text), c.notNumber) << '"' << c.text << '"';
}

TEST(NumericoTest, KeysForANumericEdit) {
  const struct {
    const char* text;
    char key;
    int places;
    // An expected 0 means the key is refused: "12,34" with 2 places already has both decimals, so
    // '5' gives 0. '.' becomes ',' only while there is no comma yet and places > 0, and control
    // keys such as '\b' come back unchanged.
    char expected;
  } cases[] = {
      {"", '5', 2, '5'},        {"12", '3', 2, '3'}, {"12,3", '4', 2, '4'}, {"12,34", '5', 2, 0}, {"1,234", '5', 3, 0},
      {"1,23", '4', 3, '4'},    {"12", ',', 2, ','}, {"12", '.', 2, ','},   {"12,3", ',', 2, 0},  {"12,3", '.', 2, 0},
      {"12", ',', 0, 0},        {"12", '9', 0, '9'}, {"12", 'a', 2, 0},     {"12", '-', 2, 0},    {"12", ' ', 2, 0},
      {"12,34", '\b', 2, '\b'}, {"", ',', 3, ','},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Numerico(c.text, c.key, c.places), c.expected)
        << '"' << c.text << "\" key '" << c.key << "' places " << c.places;
}

TEST(StrToFloatDefTest, AmountsInTheProgramsSettingsOrTheDefault) {
  const struct {
    const char* text;
    double def;
    // scaled is the Currency value times 10000: "12,34" gives 123400 and "1,23456" rounds to
    // 12346. Text that does not parse, including "1.234,56" and "12.5", yields the default, so 2.5
    // gives 25000.
    int64_t scaled;
  } cases[] = {
      {"12,34", 0, 123400}, {"0,0001", 0, 1},  {"1,23456", 0, 12346},
      {"-1,5", 0, -15000},  {" 7 ", 0, 70000}, {"033", 0, 330000},
      {"", 0, 0},           {"abc", 0, 0},     {"1.234,56", 0, 0},
      {"12.5", 0, 0},       {"x", 2.5, 25000}, {"99999999999999,9999", 0, 999999999999999999},
  };
  for (const auto& c : cases) EXPECT_EQ(StrToFloatDef(c.text, c.def).Scaled(), c.scaled) << '"' << c.text << '"';
}

// A word runs over letters, digits, apostrophes and non-ASCII bytes, so "D'AGUA" stays one word
// while "NFC-E" splits at the hyphen; joining words stay lower except as the first word.
TEST(PrimeiraLetraMaiusculaTest, CapitalInitials) {
  const struct {
    const char* text;
    const char* expected;
  } cases[] = {
      {"PRODUTOS", "Produtos"},
      {"CADASTRO DE PRODUTOS", "Cadastro de Produtos"},
      {"notas e cupons", "Notas e Cupons"},
      {"DE VOLTA", "De Volta"},
      {"CONDIÇÕES DE PAGAMENTO", "Condições de Pagamento"},
      {"ÓRGÃOS DA EMPRESA", "Órgãos da Empresa"},
      {"SUPERMERCADO SÃO JOSÉ LTDA.", "Supermercado São José Ltda."},
      {"ITENS/SERVIÇOS (NFC-E)", "Itens/Serviços (Nfc-e)"},
      {"D'AGUA", "D'agua"},
      {"  duas  palavras ", "  Duas  Palavras "},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(PrimeiraLetraMaiuscula(c.text), c.expected) << c.text;
}

TEST(TestaDataTest, ValidDatesOnly) {
  const struct {
    const char* text;
    // Dates are day/month/year with '/' separators; a two-digit year passes, and 29/02 passes only
    // in a leap year.
    bool valid;
  } cases[] = {
      {"31/12/2024", true},  {"29/02/2024", true},  {"29/02/2023", false}, {"31/04/2024", false},
      {"01/13/2024", false}, {"00/01/2024", false}, {"15/08/24", true},    {"  /  /    ", false},
      {"", false},           {"12/2024", false},    {"ab/cd/efgh", false}, {"2024-12-31", false},
  };
  for (const auto& c : cases) EXPECT_EQ(TestaData(c.text), c.valid) << '"' << c.text << '"';
}

TEST(SubstTest, ReplacesTheCharacter) {
  EXPECT_EQ(Subst("12.35", ".", ","), "12,35");
  EXPECT_EQ(Subst("1.234.56", ".", ","), "1,234,56");
  EXPECT_EQ(Subst("1234", ".", ","), "1234");
  EXPECT_EQ(Subst("", ".", ","), "");
  // An empty search string leaves the text as it is.
  EXPECT_EQ(Subst("a.b", "", ","), "a.b");
}

TEST(AlignTextTest, BringsTheTextToTheWidth) {
  const struct {
    const char* text;
    int width;
    const char* fill;
    const char* align;
    // Text longer than the width is cut to it, an empty fill pads with spaces, and centering puts
    // the odd extra character on the right, as "abc" in 6 gives "-abc--".
    const char* expected;
  } cases[] = {
      {"0.12", 12, "0", "L", "0.1200000000"},
      {"0,3333", 12, "0", "L", "0,3333000000"},
      {"42", 5, "0", "R", "00042"},
      {"ab", 6, "*", "C", "**ab**"},
      {"abc", 6, "-", "c", "-abc--"},
      {"São", 5, " ", "L", "São  "},
      {"0.123456789012345", 12, "0", "L", "0.1234567890"},
      {"texto", 5, "0", "L", "texto"},
      {"x", 3, "", "L", "x  "},
      {"x", 0, "0", "L", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(AlignText(c.text, c.width, c.fill, c.align), c.expected) << c.text;
  // The installment builder reads the first ten characters as the value.
  EXPECT_EQ(StrToFloatDef(Subst(AlignText("0.12", 12, "0", "L").substr(0, 10), ".", ","), 0).Scaled(), 1200);
}

}  // namespace
}  // namespace tavro
