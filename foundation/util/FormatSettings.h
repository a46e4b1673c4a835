#pragma once

// Number and date conventions, passed explicitly: nothing here reads or changes the C global locale.
// SqlFormatSettings() writes what the database and the SQL texts expect; DisplayFormatSettings() is the
// Brazilian Portuguese form the ERP's machines show to people.

#include <array>
#include <string>

namespace zyl {

struct TFormatSettings {
  char DecimalSeparator = '.';
  char ThousandSeparator = '\0';  // '\0': no grouping
  std::string CurrencyString;
  // Placement of the currency string: 0 "$1", 1 "1$", 2 "$ 1", 3 "1 $".
  int CurrencyFormat = 0;
  // Negative amounts, the original's 16 forms: 0 "($1)", 1 "-$1", 2 "$-1", 3 "$1-", 4 "(1$)", 5 "-1$",
  // 6 "1-$", 7 "1$-", 8 "-1 $", 9 "-$ 1", 10 "1 $-", 11 "$ 1-", 12 "$ -1", 13 "1- $", 14 "($ 1)", 15 "(1 $)".
  int NegCurrFormat = 1;
  int CurrencyDecimals = 2;
  char DateSeparator = '/';
  char TimeSeparator = ':';
  std::string ShortDateFormat;
  std::string LongDateFormat;
  std::string ShortTimeFormat;
  std::string LongTimeFormat;
  std::string TimeAMString = "AM";
  std::string TimePMString = "PM";
  std::array<std::string, 12> ShortMonthNames;
  std::array<std::string, 12> LongMonthNames;
  std::array<std::string, 7> ShortDayNames;  // Sunday first
  std::array<std::string, 7> LongDayNames;
  // A two-digit year is read as the nearest such year not more than this many years before the current one
  // (0: the current century).
  int TwoDigitYearCenturyWindow = 50;
};

// '.' decimal, no grouping, dates "dd.mm.yyyy", times "hh:nn:ss", English names.
const TFormatSettings& SqlFormatSettings();
// pt-BR: ',' decimal, '.' grouping, "R$ 1.234,56", dates "dd/mm/yyyy", Portuguese names.
const TFormatSettings& DisplayFormatSettings();

}  // namespace zyl
