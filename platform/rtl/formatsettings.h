#pragma once
// The program's number and date settings: Brazilian by default. One
// program-wide copy, which start-up may adjust (the system fixes the date
// separator and short date format at start).
#include <array>
#include <string>

namespace rtl {

struct FormatSettings {
  char DecimalSeparator = ',';
  char ThousandSeparator = '.';
  char DateSeparator = '/';
  char TimeSeparator = ':';
  std::string ShortDateFormat = "dd/mm/yy";
  std::string LongDateFormat = "dddd, d' de 'mmmm' de 'yyyy";
  std::string ShortTimeFormat = "hh:nn";
  std::string LongTimeFormat = "hh:nn:ss";
  std::string TimeAMString = "AM";
  std::string TimePMString = "PM";
  std::string CurrencyString = "R$";
  int CurrencyDecimals = 2;
  // Two-digit years in dates read from text fall in the 100 years that start
  // this many years before the current year (by the program's clock): with
  // 50 in 2026, "76" is 1976 and "75" is 2075. 0 means the current century.
  int TwoDigitYearCenturyWindow = 50;
  std::array<std::string, 12> ShortMonthNames{"jan", "fev", "mar", "abr", "mai", "jun",
                                              "jul", "ago", "set", "out", "nov", "dez"};
  std::array<std::string, 12> LongMonthNames{"janeiro", "fevereiro", "março",    "abril",   "maio",     "junho",
                                             "julho",   "agosto",    "setembro", "outubro", "novembro", "dezembro"};
  std::array<std::string, 7> ShortDayNames{"dom", "seg", "ter", "qua", "qui", "sex", "sáb"};
  std::array<std::string, 7> LongDayNames{"domingo",      "segunda-feira", "terça-feira", "quarta-feira",
                                          "quinta-feira", "sexta-feira",   "sábado"};
};

// The program-wide settings every conversion uses.
FormatSettings& Settings();
// Back to the Brazilian defaults (tests).
void ResetSettings();

}  // namespace rtl
