#include "foundation/util/PasswordScrambler.h"

#include "tests/support/CaseName.h"

#include <gtest/gtest.h>

#include <array>

namespace zyl {
namespace {

// The text a WIN1252 column hands over (as UTF-8) for the given bytes; written apart from the
// scrambler's own table so the two check each other.
std::string Win1252ToUtf8(const std::string& bytes) {
  static constexpr std::array<char32_t, 32> kHigh = {0x20AC, 0x81,   0x201A, 0x192,  0x201E, 0x2026, 0x2020, 0x2021,
                                                     0x2C6,  0x2030, 0x160,  0x2039, 0x152,  0x8D,   0x17D,  0x8F,
                                                     0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                                     0x2DC,  0x2122, 0x161,  0x203A, 0x153,  0x9D,   0x17E,  0x178};
  std::string text;
  for (unsigned char b : bytes) {
    char32_t cp = b < 0x80 ? b : b < 0xA0 ? kHigh[b - 0x80] : b;
    if (cp < 0x80) {
      text += static_cast<char>(cp);
    } else if (cp < 0x800) {
      text += static_cast<char>(0xC0 | (cp >> 6));
      text += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      text += static_cast<char>(0xE0 | (cp >> 12));
      text += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      text += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return text;
}

struct TRoundTrip {
  std::string Plain;
  std::string Upper;
};

class ScramblerRoundTripTest : public ::testing::TestWithParam<TRoundTrip> {};

TEST_P(ScramblerRoundTripTest, StoredFormsReadBack) {
  const TRoundTrip& c = GetParam();
  const std::uint32_t key = ScramblerSettings().StorageKey;

  std::string scrambled = Scramble(c.Plain, key);
  EXPECT_EQ(scrambled.size(), c.Plain.size());
  EXPECT_EQ(Unscramble(scrambled, key), c.Plain);

  std::string stored = EncodeStoredPassword(c.Plain);
  EXPECT_EQ(stored, "X" + ToHex(scrambled));
  EXPECT_EQ(DecodeStoredPassword(stored), c.Upper);

  // The older raw form, as read back from the WIN1252 column. A raw value that happens to begin
  // with 'X' is read as the new form, so it cannot stand for itself.
  if (!scrambled.empty() && scrambled.front() != 'X') {
    EXPECT_EQ(DecodeStoredPassword(Win1252ToUtf8(scrambled)), c.Upper);
  }

  // The login's reading keeps the letter case.
  std::string loginStored = EncodeStoredPassword(c.Plain, ScramblerSettings().BuiltInKey);
  EXPECT_EQ(UnscrambleBuiltIn(loginStored), c.Plain);
}

INSTANTIATE_TEST_SUITE_P(Cases, ScramblerRoundTripTest,
                         ::testing::Values(TRoundTrip{"", ""}, TRoundTrip{"1234", "1234"}, TRoundTrip{"senha", "SENHA"},
                                           TRoundTrip{"Senha@2025!", "SENHA@2025!"}, TRoundTrip{"aaaaaaaa", "AAAAAAAA"},
                                           TRoundTrip{"coração", "CORAÇÃO"},
                                           TRoundTrip{"ñandú ÿ œ š ž", "ÑANDÚ Ÿ Œ Š Ž"}, TRoundTrip{"€ 5 ß", "€ 5 ß"},
                                           TRoundTrip{"日本 🎉", "日本 🎉"}, TRoundTrip{"X", "X"},
                                           TRoundTrip{"' OR 1=1 --", "' OR 1=1 --"}),
                         [](const auto& info) { return mardo::test::CaseName(info.index, info.param.Plain); });

TEST(ScramblerTest, EqualBytesScrambleDifferentlyAlongTheTextAndUnderOtherKeys) {
  std::string scrambled = Scramble("aaaaaaaa", 1234);
  EXPECT_NE(scrambled.find_first_not_of(scrambled[0]), std::string::npos);
  EXPECT_NE(Scramble("aaaaaaaa", 1235), scrambled);
  EXPECT_NE(Scramble("senha", ScramblerSettings().StorageKey), Scramble("senha", ScramblerSettings().BuiltInKey));
}

TEST(ScramblerTest, HexadecimalBothWays) {
  EXPECT_EQ(ToHex(std::string("\x00\x0f\xa5\xff", 4)), "000FA5FF");
  EXPECT_EQ(FromHex("000fA5Ff"), std::string("\x00\x0f\xa5\xff", 4));
  EXPECT_EQ(FromHex(""), "");
}

TEST(ScramblerTest, UndecodableValuesRaiseWithoutTheValue) {
  const std::uint32_t storage = ScramblerSettings().StorageKey;
  const std::string stored = EncodeStoredPassword("segredo-Muito-Longo");
  for (const std::string& bad : {std::string("XABC"),                      // odd length
                                 std::string("X41GG"),                     // not hexadecimal
                                 "X" + ToHex(Scramble("a\x01", storage)),  // a control character
                                 std::string("日本語テキスト")}) {         // not WIN1252
    try {
      DecodeStoredPassword(bad, storage);
      FAIL() << "no exception";
    } catch (const EPasswordScrambler& e) {
      EXPECT_EQ(std::string(e.what()).find(bad), std::string::npos);
    }
  }
  // The wrong key gives bytes that are not text.
  try {
    DecodeStoredPassword(stored, storage ^ 0x01000000u);
    FAIL() << "no exception";
  } catch (const EPasswordScrambler& e) {
    EXPECT_EQ(std::string(e.what()).find(stored.substr(1)), std::string::npos);
    EXPECT_EQ(std::string(e.what()).find("SEGREDO"), std::string::npos);
  }
}

TEST(ScramblerTest, SettingsChangeTheKeysInUse) {
  const TScramblerSettings original = ScramblerSettings();
  const std::string stored = EncodeStoredPassword("Abc");
  SetScramblerSettings({original.BuiltInKey ^ 0xFFu, original.StorageKey ^ 0x80000000u});
  EXPECT_NE(EncodeStoredPassword("Abc"), stored);
  EXPECT_EQ(DecodeStoredPassword(EncodeStoredPassword("Abc")), "ABC");
  SetScramblerSettings(original);
  EXPECT_EQ(DecodeStoredPassword(stored), "ABC");
}

TEST(SecureEqualsTest, ComparesWholeTexts) {
  struct TCase {
    std::string A, B;
    bool Equal;
  };
  for (const TCase& c : std::vector<TCase>{{"", "", true},
                                           {"senha", "senha", true},
                                           {"senha", "Senha", false},
                                           {"senha", "senh", false},
                                           {"senh", "senha", false},
                                           {"", "a", false},
                                           {std::string("a\0", 2), "a", false}}) {
    EXPECT_EQ(SecureEquals(c.A, c.B), c.Equal) << c.A << " / " << c.B;
  }
}

}  // namespace
}  // namespace zyl
