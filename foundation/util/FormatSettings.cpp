/*
 * Builds two fixed sets of number, currency and date conventions: one for the database and SQL
 * texts, one for Brazilian Portuguese display. Each set is built once by its Make function on the
 * first call to its accessor. Callers get a const reference to it. Fields that neither builder
 * sets, the AM/PM strings and the two-digit-year window, keep their struct defaults.
 */
#include "foundation/util/FormatSettings.h"

namespace zyl {
namespace {

TFormatSettings MakeSql() {
  TFormatSettings s;
  s.DecimalSeparator = '.';
  // '\0' turns thousands grouping off, so 1234.5 is written "1234.5".
  s.ThousandSeparator = '\0';
  s.CurrencyString = "";
  s.CurrencyFormat = 0;
  // CurrencyFormat 0 with NegCurrFormat 1 gives "$1" and "-$1"; the currency string is empty, so
  // no symbol appears.
  s.NegCurrFormat = 1;
  s.CurrencyDecimals = 2;
  s.DateSeparator = '.';
  s.TimeSeparator = ':';
  s.ShortDateFormat = "dd.mm.yyyy";
  s.LongDateFormat = "dddd, d mmmm yyyy";
  s.ShortTimeFormat = "hh:nn";
  s.LongTimeFormat = "hh:nn:ss";
  s.ShortMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  s.LongMonthNames = {"January", "February", "March",     "April",   "May",      "June",
                      "July",    "August",   "September", "October", "November", "December"};
  s.ShortDayNames = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  s.LongDayNames = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
  return s;
}

TFormatSettings MakeDisplay() {
  TFormatSettings s;
  s.DecimalSeparator = ',';
  s.ThousandSeparator = '.';
  s.CurrencyString = "R$";
  // CurrencyFormat 2 and NegCurrFormat 9 give "R$ 1.234,56" and "-R$ 1.234,56".
  s.CurrencyFormat = 2;
  s.NegCurrFormat = 9;
  s.CurrencyDecimals = 2;
  s.DateSeparator = '/';
  s.TimeSeparator = ':';
  s.ShortDateFormat = "dd/mm/yyyy";
  s.LongDateFormat = "dddd, d' de 'mmmm' de 'yyyy";
  s.ShortTimeFormat = "hh:nn";
  s.LongTimeFormat = "hh:nn:ss";
  s.ShortMonthNames = {"jan", "fev", "mar", "abr", "mai", "jun", "jul", "ago", "set", "out", "nov", "dez"};
  s.LongMonthNames = {"janeiro", "fevereiro", "março",    "abril",   "maio",     "junho",
                      "julho",   "agosto",    "setembro", "outubro", "novembro", "dezembro"};
  s.ShortDayNames = {"dom", "seg", "ter", "qua", "qui", "sex", "sáb"};
  s.LongDayNames = {"domingo", "segunda-feira", "terça-feira", "quarta-feira", "quinta-feira", "sexta-feira", "sábado"};
  return s;
}

}  // namespace

const TFormatSettings& SqlFormatSettings() {
  // A function-local static is built once, on the first call, even when threads race, and lives
  // until the program exits, so the returned reference stays valid.
  static const TFormatSettings settings = MakeSql();
  return settings;
}

const TFormatSettings& DisplayFormatSettings() {
  static const TFormatSettings settings = MakeDisplay();
  return settings;
}

}  // namespace zyl
