/*
 * Checks the text form of new GUIDs under a pinned clock. The fixture fixes the time, so the
 * leading time field is predictable. A 12-bit counter read from the text, and the random bits
 * after it, are checked for creation order and for uniqueness.
 */
#include "foundation/util/Guid.h"

#include "foundation/util/Clock.h"

#include <gtest/gtest.h>

namespace zyl {
namespace {

class GuidTest : public ::testing::Test {
protected:
  // The clock stays at 14:30:00.250 until a test calls Advance. override_ uses clock_ in its
  // initialiser, so it must stay declared after clock_.
  std::shared_ptr<TFixedClock> clock_ = std::make_shared<TFixedClock>(EncodeDateTime(2025, 3, 5, 14, 30, 0, 250));
  TClockOverride override_{clock_};
};

int CounterOf(const std::string& text) {
  // Characters 15 to 17 follow the version digit at 14. Read as hex they give 0 to 4095, hence the
  // modulo 4096 below.
  return std::stoi(text.substr(15, 3), nullptr, 16);
}

TEST_F(GuidTest, LayoutOfAVersion7Uuid) {
  std::string text = NewGuidText();
  ASSERT_EQ(text.size(), 36u);
  EXPECT_EQ(text[8], '-');
  EXPECT_EQ(text[13], '-');
  EXPECT_EQ(text[18], '-');
  EXPECT_EQ(text[23], '-');
  EXPECT_EQ(text.find_first_not_of("0123456789ABCDEF-"), std::string::npos) << text;
  // 14:30:00 local time read as UTC, in whole seconds (the 250 ms are dropped), times 1000.
  EXPECT_EQ(text.substr(0, 13), "019566B6-A240");
  EXPECT_EQ(text[14], '7');
  EXPECT_NE(std::string("89AB").find(text[19]), std::string::npos) << text;
}

TEST_F(GuidTest, SameSecondGuidsDifferInTheCounterAndSortInCreationOrder) {
  std::string first = NewGuidText();
  clock_->Advance(700);  // still 14:30:00
  std::string second = NewGuidText();
  EXPECT_EQ(first.substr(0, 13), second.substr(0, 13));
  EXPECT_EQ(CounterOf(second), (CounterOf(first) + 1) % 4096);
  // When the counter wraps from 4095 to 0, the smaller counter belongs to the newer GUID, so order
  // is only checked when there was no wrap.
  if (CounterOf(second) > CounterOf(first)) {
    EXPECT_LT(first, second);
  }
  clock_->Advance(1000);
  std::string later = NewGuidText();
  // The clock now reads 14:30:01.950. One whole second later, the time field is 1000 (0x3E8)
  // higher than at the start.
  EXPECT_EQ(later.substr(0, 13), "019566B6-A628");
  EXPECT_LT(second, later);
}

TEST_F(GuidTest, CounterWrapsAfter4096AndRandomBitsKeepEqualCountersApart) {
  const std::string first = NewGuidText();
  std::string text;
  for (int i = 0; i < 4096; ++i) text = NewGuidText();
  // Same second, same counter: only the random bits tell them apart.
  EXPECT_EQ(CounterOf(text), CounterOf(first));
  EXPECT_EQ(text.substr(0, 18), first.substr(0, 18));
  EXPECT_NE(text, first);
}

}  // namespace
}  // namespace zyl
