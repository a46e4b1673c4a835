#pragma once

// UTF-8 code points and the Windows-1252 character set (WIN1252, the database's own) in one place,
// so every reader of outside text rejects the same malformed forms.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace zyl {

// The code point at pos, moving pos past it. Nothing, with pos unmoved, for a sequence that is cut,
// malformed, overlong, a surrogate or past U+10FFFF: overlong forms would smuggle '/' or NUL past checks.
std::optional<char32_t> NextCodePoint(std::string_view text, std::size_t& pos);
void AppendUtf8(std::string& out, char32_t cp);
// Characters (code points) of a UTF-8 text, counted by their lead bytes.
std::size_t Utf8Length(std::string_view text);
// The first `count` characters of a UTF-8 text (all of it when it is shorter).
std::string_view Utf8Left(std::string_view text, std::size_t count);

// The WIN1252 byte of a code point, or nothing. The five bytes the character set leaves unassigned
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) stand for the C1 control of the same value, as Firebird reads them.
std::optional<unsigned char> ToWin1252(char32_t cp);

// UTF-8 to Windows-1252 for text that leaves the system (answers, URLs): a character it lacks,
// C1 controls included, becomes '?'; a byte that does not start a valid sequence is taken as it is.
std::string Utf8ToWin1252(std::string_view text);
// Windows-1252 text from outside (files of Windows programs) as UTF-8; every byte is a character.
std::string Win1252ToUtf8(std::string_view text);

}  // namespace zyl
