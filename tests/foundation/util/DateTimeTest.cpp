#include "foundation/util/DateTime.h"

#include <gtest/gtest.h>

#include <thread>

#include "foundation/util/Clock.h"
#include "foundation/util/ValueErrors.h"

namespace {

using namespace zyl;

TEST(DateTimeTest, EncodesAndDecodesAroundTheEpoch) {
  struct Case {
    double value;
    TDateTimeParts parts;
  };
  const Case cases[] = {
      {0.0, {1899, 12, 30, 0, 0, 0, 0}},    {0.5, {1899, 12, 30, 12, 0, 0, 0}},
      {1.25, {1899, 12, 31, 6, 0, 0, 0}},   {-1.25, {1899, 12, 29, 6, 0, 0, 0}},
      {-0.25, {1899, 12, 30, 6, 0, 0, 0}},  {2.0, {1900, 1, 1, 0, 0, 0, 0}},
      {45351.0, {2024, 2, 29, 0, 0, 0, 0}}, {45658.75, {2025, 1, 1, 18, 0, 0, 0}},
      {-693593.0, {1, 1, 1, 0, 0, 0, 0}},   {2958465.0, {9999, 12, 31, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DecodeDateTime(TDateTime(c.value)), c.parts) << c.value;
    if (c.value != -0.25) {
      EXPECT_DOUBLE_EQ(EncodeDateTime(c.parts).Value(), c.value) << c.value;
    }
  }
  // Time of day rounds to the nearest millisecond, also into the next day.
  EXPECT_EQ(DecodeDateTime(TDateTime(45658.0 - 1e-10)), (TDateTimeParts{2025, 1, 1, 0, 0, 0, 0}));
  EXPECT_EQ(DecodeDateTime(EncodeDateTime(2025, 3, 5, 13, 4, 5, 123)), (TDateTimeParts{2025, 3, 5, 13, 4, 5, 123}));
}

TEST(DateTimeTest, RejectsInvalidFields) {
  TDateTime out;
  EXPECT_FALSE(TryEncodeDate(2023, 2, 29, out));
  EXPECT_TRUE(TryEncodeDate(2024, 2, 29, out));
  EXPECT_FALSE(TryEncodeDate(0, 1, 1, out));
  EXPECT_FALSE(TryEncodeDate(2024, 13, 1, out));
  EXPECT_FALSE(TryEncodeTime(24, 0, 0, 0, out));
  EXPECT_THROW(EncodeDate(2023, 2, 29), EConvertError);
  EXPECT_THROW(EncodeTime(0, 60, 0), EConvertError);
  EXPECT_EQ(DaysInAMonth(1900, 2), 28);
  EXPECT_EQ(DaysInAMonth(2000, 2), 29);
}

TEST(DateTimeTest, DayOfWeekStartsOnSunday) {
  EXPECT_EQ(DayOfWeek(TDateTime(0)), 7);  // 1899-12-30, a Saturday
  EXPECT_EQ(DayOfWeek(EncodeDate(2024, 9, 7)), 7);
  EXPECT_EQ(DayOfWeek(EncodeDateTime(2024, 9, 8, 23, 0, 0)), 1);
  EXPECT_EQ(DayOfWeek(EncodeDate(2025, 4, 18)), 6);
  EXPECT_EQ(DayOfWeek(TDateTime(-1.5)), 6);
}

TEST(DateTimeTest, StepsKeepTheTimeOfDay) {
  EXPECT_EQ(DecodeDateTime(IncDay(TDateTime(-0.25))), (TDateTimeParts{1899, 12, 31, 6, 0, 0, 0}));
  EXPECT_EQ(DecodeDateTime(IncDay(TDateTime(0.25), -1)), (TDateTimeParts{1899, 12, 29, 6, 0, 0, 0}));
  EXPECT_EQ(IncMonth(EncodeDate(2024, 1, 31)), EncodeDate(2024, 2, 29));
  EXPECT_EQ(IncMonth(EncodeDate(2024, 3, 31), -1), EncodeDate(2024, 2, 29));
  EXPECT_EQ(IncMonth(EncodeDate(2024, 11, 15), 14), EncodeDate(2026, 1, 15));
  EXPECT_EQ(IncMonth(EncodeDate(2024, 1, 15), -13), EncodeDate(2022, 12, 15));
  EXPECT_EQ(IncMonth(EncodeDateTime(2024, 1, 31, 10, 30, 0)), EncodeDateTime(2024, 2, 29, 10, 30, 0));
  EXPECT_EQ(IncHour(EncodeDateTime(2024, 12, 31, 23, 0, 0)), EncodeDate(2025, 1, 1));
  EXPECT_EQ(DateOf(EncodeDateTime(2024, 5, 1, 18, 0, 0)), EncodeDate(2024, 5, 1));
  EXPECT_EQ(TimeOf(TDateTime(-1.25)).Value(), 0.25);
}

TEST(ClockTest, FixedClockReplacesTheProcessClockAndPutsItBack) {
  IClock& clock = Clock();  // stays valid across replacements
  auto fixed = std::make_shared<TFixedClock>(EncodeDateTime(2024, 2, 13, 10, 0, 0));
  {
    TClockOverride override(fixed);
    EXPECT_EQ(clock.Now(), EncodeDateTime(2024, 2, 13, 10, 0, 0));
    fixed->Advance(90 * 60 * 1000);
    EXPECT_EQ(Now(), EncodeDateTime(2024, 2, 13, 11, 30, 0));
    EXPECT_EQ(Today(), EncodeDate(2024, 2, 13));
    std::thread other([&] { EXPECT_EQ(Clock().Now(), fixed->Now()); });
    other.join();
  }
  EXPECT_GT(clock.Now(), EncodeDate(2024, 1, 1));  // the real clock again
  EXPECT_NE(clock.Now(), fixed->Now());
}

}  // namespace
