#include "foundation/util/PhoneMask.h"

#include "tests/support/CaseName.h"

#include <gtest/gtest.h>

namespace zyl {
namespace {

struct TPhoneCase {
  const char* Text;
  const char* Formatted;
};

class FormatPhoneTest : public ::testing::TestWithParam<TPhoneCase> {};

TEST_P(FormatPhoneTest, PicksTheMaskByDigitCount) {
  EXPECT_EQ(FormatPhone(GetParam().Text), GetParam().Formatted) << GetParam().Text;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FormatPhoneTest,
    ::testing::Values(TPhoneCase{"", ""}, TPhoneCase{"  ", ""}, TPhoneCase{"abc", ""},
                      TPhoneCase{"1", "000-0001"},                          // zero-padded to 7
                      TPhoneCase{"12345", "001-2345"},                      // zero-padded to 7
                      TPhoneCase{"3234567", "323-4567"},                    // any 7 digits
                      TPhoneCase{"32345678", "3234-5678"},                  // 8
                      TPhoneCase{"987654321", "9 8765-4321"},               // 9, mobile
                      TPhoneCase{"113456789", "(11) 345-6789"},             // 9, other
                      TPhoneCase{"0800123456", "(0800) 123-456"},           // 10, toll free
                      TPhoneCase{"0113234567", "(011) 323-4567"},           // 10, leading 0
                      TPhoneCase{"1132345678", "(11) 3234-5678"},           // 10, other
                      TPhoneCase{"11987654321", "(11) 9 8765-4321"},        // 11, mobile 9 in third place
                      TPhoneCase{"01132345678", "(011) 3234-5678"},         // 11, other
                      TPhoneCase{"551132345678", "5(511) 3234-5678"},       // 12
                      TPhoneCase{"5511987654321", "55(119) 8765-4321"},     // 13
                      TPhoneCase{"05511987654321", "055(119) 8765-4321"},   // 14
                      TPhoneCase{"123456789012345", ""},                    // more than 14
                      TPhoneCase{" (11) 98765-4321 ", "(11) 9 8765-4321"},  // only the digits count
                      TPhoneCase{"+55 (11) 3234-5678", "5(511) 3234-5678"}),
    mardo::test::CaseNameOfText());

TEST(AreaCodeTest, FirstThreeCharactersTrimmed) {
  struct TCase {
    const char* Text;
    const char* Code;
  };
  for (const TCase& c : {TCase{"011", "011"}, TCase{"11", "11"}, TCase{"1", ""}, TCase{"", ""}, TCase{" 11", "11"},
                         TCase{"11 ", "11"}, TCase{" 1", ""}, TCase{"0119", "011"}}) {
    EXPECT_EQ(AreaCode(c.Text), c.Code) << c.Text;
  }
}

}  // namespace
}  // namespace zyl
