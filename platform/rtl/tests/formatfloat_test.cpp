/*
 * Tests picture formatting. Each picture is checked with FormatFloat on a double and with
 * FormatCurr on the scaled Currency, so the two must agree digit for digit. It also covers exact
 * currency digits, round trips through StrToCurr and StrToFloat once thousands points are removed,
 * the general forms of FloatToStr and CurrToStr, and FormatDateTime with the shared Settings.
 */
#include "platform/rtl/formatfloat.h"

#include <gtest/gtest.h>

#include "platform/rtl/convert.h"
#include "platform/rtl/formatdatetime.h"
#include "platform/rtl/formatsettings.h"

namespace {

// A picture, the value given to it, and the exact text expected.
struct PictureCase {
  const char* picture;
  double value;
  const char* text;
};

// In these pictures, 0 is a forced digit and # an optional one; a comma anywhere turns on point
// grouping, and a point marks the decimals. Up to three sections separated by ; apply to positive,
// negative and zero values, and the zero section is chosen once the value rounds to zero. Quoted
// text is copied as it stands. With one section, the minus sign goes before any leading literal.
// With "0,00", 1234.5 gives 1.235, and with "00\"/\"00", 1234 gives 12/34.
const PictureCase kPictures[] = {
    {"#,0.00;-#,0.00", 0, "0,00"},
    {"#,0.00;-#,0.00", 1234.56, "1.234,56"},
    {"#,0.00;-#,0.00", -1234.56, "-1.234,56"},
    {"#,0.00;-#,0.00", -0.004, "0,00"},  // rounds to zero: never "-0,00"
    {"#,0.00;-#,0.00", 1000000, "1.000.000,00"},
    {"#,0.00;-#,0.00", 999.995, "1.000,00"},
    {"#,0.00;-#,0.00", 1.005, "1,01"},
    {"#0.00", 0.5, "0,50"},
    {"#0.00", -7.125, "-7,13"},
    {"#0.00", 12345.678, "12345,68"},
    {"000", 7, "007"},
    {"000", 1234, "1234"},
    {"000", 2.5, "003"},
    {"##,###,##0.00", 0.07, "0,07"},
    {"##,###,##0.00", 12345678.9, "12.345.678,90"},
    {"##,###,##0.00", 1234567890.12, "1.234.567.890,12"},
    {"0.0000", 3.14159, "3,1416"},
    {"0.0000", -0.00005, "-0,0001"},
    {"##0.00", 5, "5,00"},
    {"##0.00", 123456.789, "123456,79"},
    {"###,##0.00", 1234.5, "1.234,50"},
    {"#,0.000;-#,0.000", -1234.5678, "-1.234,568"},
    {"#,0;-#,0", 1234567, "1.234.567"},
    {"##########000", 1250, "1250"},
    {"##########000", 5, "005"},
    {"0.##", 1.5, "1,5"},
    {"0.##", 1, "1"},
    {".0000", 0.5, ",5000"},
    {"0,00", 1234.5, "1.235"},
    {"#", 0, ""},
    {"#,0.00;(#,0.00);zero", -12.5, "(12,50)"},
    {"#,0.00;(#,0.00);zero", 0, "zero"},
    {"#,0.00;(#,0.00);\"nada\"", 0.001, "nada"},
    {"\"R$ \"#,0.00", 1234.5, "R$ 1.234,50"},
    {"\"R$ \"#,0.00", -1234.5, "-R$ 1.234,50"},
    {"0.00' %'", 12.345, "12,35 %"},
    {"00\"/\"00", 1234, "12/34"},
    {"#,0.00;-#,0.00;'-'", 0, "-"},
    {"'positivo';'negativo'", 5, "positivo"},
    {"'positivo';'negativo'", -5, "negativo"},
};

TEST(FormatFloat, Pictures) {
  for (const auto& c : kPictures) {
    // 1.005 and 999.995 must round up as they are written in decimal, even though those doubles
    // are not exact.
    EXPECT_EQ(rtl::FormatFloat(c.picture, c.value), c.text) << c.picture << " " << c.value;
    // FromDouble turns the value into ten-thousandths before formatting.
    EXPECT_EQ(rtl::FormatCurr(c.picture, rtl::Currency::FromDouble(c.value)), c.text) << c.picture << " " << c.value;
  }
}

TEST(FormatFloat, CurrencyDigitsAreExact) {
  // 1e14 + 0,05 has no exact double; the scaled integer keeps it.
  const auto big = rtl::Currency::FromScaled(1000000000000000500LL);
  // The value is the scaled integer divided by 10,000, that is, 100000000000000.05 exactly.
  EXPECT_EQ(rtl::FormatCurr("#,0.00", big), "100.000.000.000.000,05");
  EXPECT_EQ(rtl::FormatCurr("#,0.0000", rtl::Currency::FromScaled(-1)), "-0,0001");
  // -0.0050 rounds away from zero to -0,01, while -0.0049 rounds to zero and loses its sign.
  EXPECT_EQ(rtl::FormatCurr("#,0.00", rtl::Currency::FromScaled(-50)), "-0,01");
  EXPECT_EQ(rtl::FormatCurr("#,0.00", rtl::Currency::FromScaled(-49)), "0,00");
}

TEST(FormatFloat, CashDeskAmountsRoundTripAfterStrippingThousands) {
  for (const char* shown : {"0,00", "-0,01", "1.234,56", "1.000.000,00", "-98.765,43"}) {
    std::string plain = shown;
    // Removing the points leaves a comma decimal, which StrToCurr and StrToFloat both accept.
    std::erase(plain, '.');
    const rtl::Currency amount = rtl::StrToCurr(plain);
    EXPECT_EQ(rtl::FormatCurr("#,0.00;-#,0.00", amount), shown);
    EXPECT_EQ(rtl::FormatFloat("#,0.00;-#,0.00", rtl::StrToFloat(plain)), shown);
    // With the thousands points still in, the text is not a number.
    if (std::string(shown).find('.') != std::string::npos) {
      EXPECT_THROW(rtl::StrToCurr(shown), rtl::EConvertError) << shown;
    }
  }
}

TEST(FormatFloat, GeneralForms) {
  struct Case {
    double value;
    const char* text;
  } cases[] = {
      {0, "0"},       {1234.5, "1234,5"}, {-0.1, "-0,1"},     {1.0 / 3, "0,333333333333333"},
      {1e20, "1E20"}, {1.5e-7, "1,5E-7"}, {0.0001, "0,0001"}, {123456789012345.0, "123456789012345"},
  };
  // Up to 15 significant digits are kept (1/3 shows 15 threes), and exponent form is used for 1e20
  // and 1.5e-7 but not for 0.0001.
  for (const auto& c : cases) EXPECT_EQ(rtl::FloatToStr(c.value), c.text) << c.value;
  // 12345000 ten-thousandths is 1234.5; trailing zeros are dropped.
  EXPECT_EQ(rtl::CurrToStr(rtl::Currency::FromScaled(12345000)), "1234,5");
  EXPECT_EQ(rtl::CurrToStr(rtl::Currency::FromScaled(-1)), "-0,0001");
  // An empty picture falls back to the general form.
  EXPECT_EQ(rtl::FormatFloat("", 2.5), "2,5");
}

TEST(FormatDateTime, Formats) {
  // The time is 2026-03-07 09:05:04.030.
  const rtl::TDateTime dt = rtl::EncodeDate(2026, 3, 7) + rtl::EncodeTime(9, 5, 4, 30);
  struct Case {
    const char* format;
    const char* text;
  } cases[] = {
      {"dd/mm/yy", "07/03/26"},
      {"dd/mm/yyyy", "07/03/2026"},
      {"DD/MM/YYYY", "07/03/2026"},
      {"hh:nn:ss", "09:05:04"},
      {"hh:mm:ss", "09:05:04"},  // m right after an hour is minutes
      {"hhmm", "0905"},
      {"yyyymmdd", "20260307"},
      {"ddmmyy", "070326"},
      {"dd/mm/yyyy hh:nn:ss", "07/03/2026 09:05:04"},
      {"mm", "03"},
      {"yyyy", "2026"},
      {"d/m/yy h:n:s", "7/3/26 9:5:4"},
      {"mmmm", "março"},
      {"ddd dddd", "sáb sábado"},
      {"hh:nn:ss.zzz", "09:05:04.030"},
      {"h am/pm", "9 am"},
      {"'dia' dd", "dia 07"},
      {"c", "07/03/26 09:05:04"},
  };
  for (const auto& c : cases) EXPECT_EQ(rtl::FormatDateTime(c.format, dt), c.text) << c.format;
  // With no time part, DateTimeToStr shows only the date.
  EXPECT_EQ(rtl::DateTimeToStr(rtl::EncodeDate(2026, 3, 7)), "07/03/26");
  EXPECT_EQ(rtl::DateToStr(dt), "07/03/26");
  EXPECT_EQ(rtl::TimeToStr(dt), "09:05:04");
  // The 12-hour clock shows hour 0 as 12, and the am/pm marker follows the case written in the
  // format.
  EXPECT_EQ(rtl::FormatDateTime("h:nn am/pm", rtl::EncodeTime(0, 30, 0, 0)), "12:30 am");
  EXPECT_EQ(rtl::FormatDateTime("hh:nn AM/PM", rtl::EncodeTime(13, 0, 0, 0)), "01:00 PM");
}

TEST(FormatDateTime, FollowsTheSettings) {
  // Settings() is shared by every call, so ResetSettings must restore the defaults before other
  // checks rely on them.
  rtl::Settings().ShortDateFormat = "dd/mm/yyyy";
  rtl::Settings().DateSeparator = '-';
  // The / in the format stands for DateSeparator, so 07/03/2026 is printed as 07-03-2026.
  EXPECT_EQ(rtl::DateToStr(rtl::EncodeDate(2026, 3, 7)), "07-03-2026");
  rtl::ResetSettings();
  EXPECT_EQ(rtl::DateToStr(rtl::EncodeDate(2026, 3, 7)), "07/03/26");
}

}  // namespace
