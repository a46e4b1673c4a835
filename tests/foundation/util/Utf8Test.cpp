#include "foundation/util/Utf8.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using namespace zyl;

TEST(Utf8Test, NextCodePointTakesOnlyWellFormedSequences) {
  struct Case {
    const char* name;
    std::string text;
    std::optional<char32_t> cp;
    std::size_t pos;  // where pos ends up
  };
  const Case cases[] = {
      {"ASCII", "Ab", U'A', 1},
      {"two bytes", "\xC3\xA7x", 0xE7, 2},
      {"three bytes", "\xE2\x82\xAC", 0x20AC, 3},
      {"four bytes", "\xF0\x9F\x98\x80", 0x1F600, 4},
      {"last code point", "\xF4\x8F\xBF\xBF", 0x10FFFF, 4},
      {"cut sequence", "\xC3", std::nullopt, 0},
      {"cut four-byte sequence", "\xF0\x9F\x98", std::nullopt, 0},
      {"lone continuation byte", "\x80", std::nullopt, 0},
      {"lead without continuation", "\xC3\x41", std::nullopt, 0},
      {"overlong '/' in two bytes", "\xC0\xAF", std::nullopt, 0},
      {"overlong '/' in three bytes", "\xE0\x80\xAF", std::nullopt, 0},
      {"overlong in four bytes", "\xF0\x8F\xBF\xBF", std::nullopt, 0},
      {"surrogate", "\xED\xA0\x80", std::nullopt, 0},
      {"past U+10FFFF", "\xF4\x90\x80\x80", std::nullopt, 0},
      {"lead byte past F4", "\xF5\x80\x80\x80", std::nullopt, 0},
      {"Latin-1 byte", "\xE7", std::nullopt, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::size_t pos = 0;
    EXPECT_EQ(NextCodePoint(c.text, pos), c.cp);
    EXPECT_EQ(pos, c.pos);
  }
  std::size_t pos = 1;  // reads from pos, not from the start
  EXPECT_EQ(NextCodePoint("a\xC3\xA3", pos), char32_t{0xE3});
  EXPECT_EQ(pos, 3u);
}

TEST(Utf8Test, AppendUtf8WritesTheShortestFormAtEachBoundary) {
  struct Case {
    char32_t cp;
    std::size_t length;
  };
  for (const Case& c : {Case{0, 1}, Case{0x7F, 1}, Case{0x80, 2}, Case{0x7FF, 2}, Case{0x800, 3}, Case{0xFFFF, 3},
                        Case{0x10000, 4}, Case{0x10FFFF, 4}}) {
    SCOPED_TRACE(static_cast<unsigned>(c.cp));
    std::string text;
    AppendUtf8(text, c.cp);
    ASSERT_EQ(text.size(), c.length);
    std::size_t pos = 0;
    EXPECT_EQ(NextCodePoint(text, pos), c.cp);
    EXPECT_EQ(pos, c.length);
  }
  std::string text = "x";
  AppendUtf8(text, 0x20AC);
  EXPECT_EQ(text, "x\xE2\x82\xAC");
}

TEST(Utf8Test, ToWin1252MapsTheCharacterSetAndItsUnassignedBytes) {
  struct Case {
    char32_t cp;
    std::optional<unsigned char> byte;
  };
  for (const Case& c : {Case{U'a', 'a'}, Case{0xA0, 0xA0}, Case{0xE7, 0xE7}, Case{0xFF, 0xFF}, Case{0x20AC, 0x80},
                        Case{0x201A, 0x82}, Case{0x0178, 0x9F}, Case{0x017E, 0x9E},
                        // unassigned bytes: the C1 control of the same value, as Firebird reads them
                        Case{0x81, 0x81}, Case{0x8D, 0x8D}, Case{0x8F, 0x8F}, Case{0x90, 0x90}, Case{0x9D, 0x9D},
                        // C1 controls whose byte holds another character, and characters it lacks
                        Case{0x80, std::nullopt}, Case{0x9F, std::nullopt}, Case{0x100, std::nullopt},
                        Case{0x65E5, std::nullopt}, Case{0x1F600, std::nullopt}}) {
    SCOPED_TRACE(static_cast<unsigned>(c.cp));
    EXPECT_EQ(ToWin1252(c.cp), c.byte);
  }
}

TEST(Utf8Test, Utf8ToWin1252KeepsWhatItCannotRead) {
  const std::pair<std::string, std::string> cases[] = {
      {"Payload inválido", "Payload inv\xE1lido"},
      {"ação €", "a\xE7\xE3o \x80"},
      {"Ÿ œ “x”", "\x9F \x9C \x93x\x94"},
      {"日本", "??"},                    // outside the character set
      {"\xC2\x81", "?"},                 // a C1 control is no character to show
      {"\xE7\xFF", "\xE7\xFF"},          // not UTF-8: taken as it is
      {"\xC3", "\xC3"},                  // cut sequence
      {"\xE0\x80\xAF", "\xE0\x80\xAF"},  // overlong form
      {"\xED\xA0\x80", "\xED\xA0\x80"},  // surrogate
      {"", ""},
  };
  for (const auto& [utf8, expected] : cases) EXPECT_EQ(Utf8ToWin1252(utf8), expected) << utf8;
}

TEST(Utf8Test, Win1252ToUtf8ReadsEveryByteAsOneCharacter) {
  EXPECT_EQ(Win1252ToUtf8("a\xE7\xE3o \x80 \x9F \x93x\x94"), "ação € Ÿ “x”");
  EXPECT_EQ(Win1252ToUtf8("\x81\x8D"), "\xC2\x81\xC2\x8D");  // unassigned: the C1 control of the same value
  const std::string texto = "Convênio São João — 100%";
  EXPECT_EQ(Win1252ToUtf8(Utf8ToWin1252(texto)), texto);
}

TEST(Utf8Test, LengthAndLeftCountCharactersNotBytes) {
  EXPECT_EQ(Utf8Length("Pão €"), 5u);
  EXPECT_EQ(Utf8Left("Pão €", 2), "Pã");
  EXPECT_EQ(Utf8Left("Pão €", 5), "Pão €");
  EXPECT_EQ(Utf8Left("Pão", 9), "Pão");
  EXPECT_EQ(Utf8Left("", 1), "");
}

}  // namespace
