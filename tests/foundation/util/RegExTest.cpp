#include "foundation/util/RegEx.h"

#include "tests/support/CaseName.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace zyl {
namespace {

struct TMatchCase {
  const char* Pattern;
  const char* Input;
  TRegExOption Options;
  bool Expected;
};

class RegExMatchTest : public ::testing::TestWithParam<TMatchCase> {};

TEST_P(RegExMatchTest, AnswersWhetherThePatternMatchesAnywhere) {
  const TMatchCase& c = GetParam();
  EXPECT_EQ(TRegEx::IsMatch(c.Input, c.Pattern, c.Options), c.Expected) << c.Pattern << " on " << c.Input;
}

INSTANTIATE_TEST_SUITE_P(Cases, RegExMatchTest,
                         ::testing::Values(TMatchCase{"^/pedidos", "/pedidosx", TRegExOption::None, true},
                                           TMatchCase{"^/mesas/", "/mesas", TRegExOption::None, false},
                                           TMatchCase{"ped", "/PEDIDOS", TRegExOption::None, false},
                                           TMatchCase{"ped", "/PEDIDOS", TRegExOption::IgnoreCase, true},
                                           // Letter case of accented letters folds too.
                                           TMatchCase{"^ação$", "AÇÃO", TRegExOption::IgnoreCase, true},
                                           // \w is ASCII: accented letters are not word characters.
                                           TMatchCase{"^[\\w]+$", "cafe", TRegExOption::None, true},
                                           TMatchCase{"^[\\w]+$", "café", TRegExOption::None, false},
                                           // '$' is the very end: a trailing line feed is not swallowed.
                                           TMatchCase{"^abc$", "abc\n", TRegExOption::None, false},
                                           // Invalid UTF-8 in the input never matches, and never fails.
                                           TMatchCase{"^a.b$",
                                                      "a\xff"
                                                      "b",
                                                      TRegExOption::None, false},
                                           TMatchCase{"b",
                                                      "a\xff"
                                                      "b",
                                                      TRegExOption::None, true}),
                         [](const auto& info) {
                           const TMatchCase& c = info.param;
                           return mardo::test::CaseName(
                               info.index, std::string(c.Pattern) + " on " + c.Input +
                                               (c.Options == TRegExOption::IgnoreCase ? " ignoring case" : ""));
                         });

TEST(RegExTest, ReadsGroupsOfTheFirstMatchAndOfEveryMatch) {
  TRegEx route("^/mesas/([\\.\\w_-]+)");
  TRegExMatch match = route.Match("/mesas/1.5/extra");
  ASSERT_TRUE(match.Success);
  EXPECT_EQ(match.Value(), "/mesas/1.5");
  EXPECT_EQ(match.Group(1), "1.5");
  EXPECT_EQ(match.Group(7), "");
  EXPECT_FALSE(route.IsMatch("/mesas/ 12"));
  EXPECT_FALSE(route.IsMatch("/mesas/çé"));

  std::vector<TRegExMatch> tokens = TRegEx(":[\\w]+").Matches("/x/:numero/y/:id_2");
  ASSERT_EQ(tokens.size(), 2u);
  EXPECT_EQ(tokens[0].Value(), ":numero");
  EXPECT_EQ(tokens[0].Index, 3u);
  EXPECT_EQ(tokens[1].Value(), ":id_2");

  // An optional group that took no part reads as the empty text.
  EXPECT_EQ(TRegEx("a(x)?b").Match("ab").Group(1), "");
}

TEST(RegExTest, EmptyMatchesStepOverWholeCharacters) {
  std::vector<TRegExMatch> matches = TRegEx("x*").Matches("çx");
  ASSERT_EQ(matches.size(), 3u);
  EXPECT_EQ(matches[0].Index, 0u);
  EXPECT_EQ(matches[1].Value(), "x");
  EXPECT_EQ(matches[2].Index, 3u);
}

TEST(RegExTest, InvalidPatternRaisesWithThePattern) {
  try {
    TRegEx("^[\\w-\\.]+$");
    FAIL() << "no exception";
  } catch (const ERegEx& e) {
    EXPECT_NE(std::string(e.what()).find("^[\\w-\\.]+$"), std::string::npos) << e.what();
    EXPECT_STREQ(e.ClassName(), "ERegEx");
  }
}

TEST(RegExTest, CompilesEachPatternAndOptionOnce) {
  const std::size_t before = TRegEx::CompileCount();
  for (int i = 0; i < 50; ++i) {
    EXPECT_TRUE(TRegEx::IsMatch("compile-once-42", "^compile-once-\\d+$"));
  }
  EXPECT_EQ(TRegEx::CompileCount(), before + 1);
  EXPECT_TRUE(TRegEx::IsMatch("COMPILE-ONCE-42", "^compile-once-\\d+$", TRegExOption::IgnoreCase));
  EXPECT_EQ(TRegEx::CompileCount(), before + 2);
}

TEST(RegExTest, ManyThreadsShareOnePatternSafely) {
  const std::size_t before = TRegEx::CompileCount();
  constexpr int kThreads = 8;
  constexpr int kRounds = 2000;
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &wrong] {
      for (int i = 0; i < kRounds; ++i) {
        std::string path = "/threads/" + std::to_string(t) + "-" + std::to_string(i) + "/x";
        TRegExMatch match = TRegEx("^/threads/([\\.\\w_-]+)").Match(path);
        if (!match.Success || match.Group(1) != std::to_string(t) + "-" + std::to_string(i)) ++wrong;
        if (TRegEx::IsMatch("/other/1", "^/threads/([\\.\\w_-]+)")) ++wrong;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_EQ(TRegEx::CompileCount(), before + 1);
}

}  // namespace
}  // namespace zyl
