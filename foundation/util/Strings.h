#pragma once

// Text helpers of the base library: the ERP's "S"/"N" flags, padding and alignment for printed receipts,
// digits and masks, splitting and joining, proper case, accent removal, SQL value text and word wrapping.
// Texts are UTF-8; widths and positions count characters, not bytes. Case changes know ASCII and the
// Latin-1 letters (á, Ç...).

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/util/FormatSettings.h"
#include "foundation/util/Variant.h"

namespace zyl {

// ---- flags, conditions, arrays -----------------------------------------------------------------------------

// "S" for true, "N" for false.
std::string BoolToSN(bool value);
// True when the first character is '1' or 'S' (upper case only).
bool SNToBool(std::string_view text);

inline std::string IfThen(bool flag, std::string_view whenTrue, std::string_view whenFalse) {
  return std::string(flag ? whenTrue : whenFalse);
}
inline std::string IfThen(bool flag, const char* whenTrue, const char* whenFalse) {
  return IfThen(flag, std::string_view(whenTrue), std::string_view(whenFalse));
}
inline int IfThen(bool flag, int whenTrue, int whenFalse) {
  return flag ? whenTrue : whenFalse;
}
inline double IfThen(bool flag, double whenTrue, double whenFalse) {
  return flag ? whenTrue : whenFalse;
}
inline Variant IfThen(bool flag, const Variant& whenTrue, const Variant& whenFalse) {
  return flag ? whenTrue : whenFalse;
}

// Blanks and control characters removed from both ends (or one end).
std::string Trim(std::string_view text);
std::string TrimLeft(std::string_view text);
std::string TrimRight(std::string_view text);
bool IsBlank(std::string_view text);
bool IsNotBlank(std::string_view text);
// The text unless it is blank, else the fallback.
std::string IfBlank(std::string_view text, std::string_view fallback);

std::string UpperCase(std::string_view text);
std::string LowerCase(std::string_view text);
bool SameText(std::string_view a, std::string_view b);

// ASCII-only forms for SQL text, identifiers and settings: bytes past 0x7F stay as they are, and
// only spaces, tabs and line ends are blanks.
std::string AsciiUpperCase(std::string text);
bool AsciiSameText(std::string_view a, std::string_view b);
std::string AsciiTrim(std::string_view text);

// Membership ignoring case.
bool TextInArray(std::string_view text, const std::vector<std::string>& items);
std::vector<std::string> MapStrings(const std::vector<std::string>& items,
                                    const std::function<std::string(const std::string&)>& function);
std::vector<std::string> FilterStrings(const std::vector<std::string>& items,
                                       const std::function<bool(const std::string&)>& predicate);
// Items in first-occurrence order without repeats.
std::vector<std::string> DistinctStrings(const std::vector<std::string>& items);
std::vector<std::string> StringArray(std::initializer_list<std::string_view> items);

// ---- digits, characters, padding ----------------------------------------------------------------------------

std::string OnlyDigits(std::string_view text);
// The ASCII letters (upper-cased) and digits: tax ids that may carry letters (the alphanumeric CNPJ).
std::string OnlyLettersAndDigits(std::string_view text);
// Digits, ',' and '.'.
std::string OnlyNumericChars(std::string_view text);
// Digits, the first ',' as the settings' decimal separator and the first '-'; "0" when nothing is left.
std::string NumericText(std::string_view text, const TFormatSettings& settings = DisplayFormatSettings());
// Empty and Null give "0", a text its digits, a number its integer in decimal (rounded half to even);
// then zeros are prepended up to the width.
std::string ZeroPad(const Variant& value, int width);
// side "D": fill on the right; "E": fill on the left; anything else: centred, the smaller half on the left.
// With cut the result is cut to the width.
std::string Pad(std::string_view side, int width, char fill, bool cut, std::string_view text);
std::string PadLeft(std::string_view text, int width, char fill = ' ');
// Cut to the width, then mode 0: fill on the right; 1: centred (the smaller half on the left); 2: on the left.
std::string Align(std::string_view text, int width, int mode, char fill = ' ');
// n copies of the text's first character.
std::string RepeatChar(std::string_view text, int n);
std::string Spaces(int n);
// Empty for n <= 0; else n, zero-padded to the width when the width is above 0.
std::string PositiveIntText(int64_t n, int width);
// Every `from` replaced by `to`, written twice when doubled is set.
std::string ReplaceChar(std::string_view text, char from, char to, bool doubled = false);
std::string TrimLeftChar(std::string_view text, char c);
// Leading and trailing characters that belong to the set removed.
std::string TrimChars(std::string_view text, std::string_view set);
// The character at the 1-based position; 0 when outside the text.
char32_t CharAt(std::string_view text, int position);
// The first character upper-cased when it is a letter a-z.
std::string FirstUpper(std::string_view text);
// "JOSÉ DA SILVA" -> "José da Silva": every word capitalised but "de", "da", "dos", "das", "no", "na",
// "à", "às" after the first.
std::string ProperCase(std::string_view text);
// Accented letters become their plain letters, anything else outside printable ASCII a blank.
std::string RemoveAccents(std::string_view text);
std::string RemoveAccentsUpper(std::string_view text);

// ---- numbers and masks ----------------------------------------------------------------------------------

// "#,##0" or "#,##0." with `decimals` zeros.
std::string FormatNumberGrouped(int decimals, double x, const TFormatSettings& settings = DisplayFormatSettings());
// n = 0: "##0"; 1 or -1: "##0.0"; 2 or -2: "##0.00"; 3..9: n decimals; anything else FormatNumberGrouped.
// Empty text for NaN and infinities.
std::string FormatNumberDecimals(int n, double x, const TFormatSettings& settings = DisplayFormatSettings());
// 11 digits as 999.999.999-99, 14 digits as 99.999.999/9999-99, anything else unchanged.
std::string FormatCpfCnpj(std::string_view text);
// The digits through "99.999-999;0; ".
std::string FormatCep(std::string_view text);
// Edit-mask formatting: "mask[;saveLiterals[;blank]]". Slots 0 9 # L l A a C c take the text's characters
// in order (the blank character once the text runs out); '\' makes the next character literal; '>' and '<'
// switch to upper and lower case, "<>" back; other characters are literals. With saveLiterals "0" the text
// holds only the slot characters; otherwise it holds the literals too, at their places.
std::string MaskText(std::string_view mask, std::string_view text);
// A value as a complete SQL literal: "NULL" for Empty and Null, integers in decimal, floats and Currency in
// canonical '.' form, dates as 'dd.mm.yyyy[ hh:nn:ss[.zzz]]', booleans as 'S' or 'N', texts trimmed and
// quoted by QuotedSql.
std::string VariantToSqlText(const Variant& value);

// ---- splitting and joining -------------------------------------------------------------------------------

// Items cut at the separator and at line breaks, each trimmed; a trailing separator gives one final empty
// item; the empty text gives none.
std::vector<std::string> Split(std::string_view text, char separator);
// The list cleared and filled with Split.
void SplitInto(char separator, std::string_view text, std::vector<std::string>& list);
// The text cut at the separator into trimmed items (its last character always stays in the last item), as
// a comma-separated list whose items holding blanks, commas or quotes are double-quoted.
std::string ToDelimitedText(std::string_view text, char separator);
std::string Join(const std::vector<std::string>& items, std::string_view separator);
std::string JoinInts(const std::vector<int>& items, std::string_view separator);
std::string JoinInts(const std::vector<int64_t>& items, std::string_view separator);
// The items of Split that are whole decimal numbers within the int range, in order; blank items and any
// other text are skipped ("1,,x, 2" gives 1 and 2).
std::vector<int> SplitInts(std::string_view text, char separator);

// ---- word wrapping ----------------------------------------------------------------------------------------

// Line `lineNumber` (1-based, at most 99) of the text wrapped to `firstLineWidth` for the first line and
// `width` after it, runs of blanks collapsed; every line but a paragraph's last (or every line, with
// forceJustify) is justified to its width by widening the gaps from the right. Empty when the text has fewer
// lines.
std::string WrapLine(std::string_view text, int width, int firstLineWidth, bool forceJustify, int lineNumber);
// Every paragraph (text between line breaks) wrapped to the width, its first line indented by `indent`
// blanks and wrapped to width - indent.
std::vector<std::string> WrapLines(std::string_view text, int width, int indent);

}  // namespace zyl
