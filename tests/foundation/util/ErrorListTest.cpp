/*
 * Tests the error list, an ordered list of code-and-message entries. Its text joins the messages
 * with CR LF, Get reads by index from either end and throws EListError outside the range, and
 * Assign, AddAll and CreateFrom copy entries between lists. ListOf builds a list of plain messages
 * for the cases.
 */
#include "foundation/util/ErrorList.h"

#include <gtest/gtest.h>

namespace zyl {
namespace {

TErrorList ListOf(std::initializer_list<std::string> messages) {
  TErrorList list;
  for (const auto& m : messages) list.Add(m);
  return list;
}

TEST(ErrorListTest, TextJoinsMessagesWithCrLfAndNoTrailingBreak) {
  EXPECT_EQ(TErrorList().GetText(), "");
  EXPECT_EQ(TErrorList().Count(), 0);
  EXPECT_EQ(ListOf({"A"}).GetText(), "A");
  EXPECT_EQ(ListOf({"A", "B"}).GetText(), "A\r\nB");
  // An empty message still keeps its place, so two breaks appear in a row.
  EXPECT_EQ(ListOf({"A", "", "C"}).GetText(), "A\r\n\r\nC");
}

TEST(ErrorListTest, EntriesKeepCodesAndGetCountsNegativeIndexesFromTheEnd) {
  TErrorList list;
  list.Add("um");
  list.AddWithCode(42, "dois");
  list.AddError(TError{-7, "três"});
  ASSERT_EQ(list.Count(), 3);
  // Add stores code 0, while AddWithCode and AddError keep the code they are given.
  EXPECT_EQ(list.Get(0).Code, 0);
  EXPECT_EQ(list.Get(1).Code, 42);
  EXPECT_EQ(list.Get(-1).Message, "três");
  EXPECT_EQ(list.Get(-1).Code, -7);
  EXPECT_EQ(list.Get(-3).Message, "um");

  struct Case {
    int index;
    const char* message;
  };
  // With three entries the valid indexes run from -3 to 2, so 3 and -4 are each one step outside.
  // The message quotes the index as it was passed.
  for (const Case& c : {Case{3, "List index out of bounds (3)"}, Case{-4, "List index out of bounds (-4)"},
                        Case{100, "List index out of bounds (100)"}}) {
    try {
      list.Get(c.index);
      ADD_FAILURE() << "no exception for " << c.index;
    } catch (const EListError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
  // On an empty list, even -1 is outside the range.
  EXPECT_THROW(TErrorList().Get(-1), EListError);
}

TEST(ErrorListTest, GetReturnsACopy) {
  TErrorList list = ListOf({"A"});
  TError e = list.Get(0);
  e.Message = "mudado";
  EXPECT_EQ(list.GetText(), "A");
}

TEST(ErrorListTest, AssignReplacesAndAddAllAppendsBehindExistingEntries) {
  const TErrorList other = ListOf({"X", "Y"});

  TErrorList assigned = ListOf({"A", "B", "C"});
  assigned.Assign(other);
  EXPECT_EQ(assigned.GetText(), "X\r\nY");

  TErrorList appended = ListOf({"A"});
  appended.AddAll(other);
  EXPECT_EQ(appended.GetText(), "A\r\nX\r\nY");
  EXPECT_EQ(other.Count(), 2) << "the source is untouched";

  // AddAll on itself appends the three entries present when the call starts, giving 6. Assign from
  // itself leaves the entries as they are.
  appended.AddAll(appended);  // a list merged into itself doubles, once
  EXPECT_EQ(appended.Count(), 6);
  appended.Assign(appended);
  EXPECT_EQ(appended.Count(), 6);

  const TErrorList copy = TErrorList::CreateFrom(other);
  EXPECT_EQ(copy.GetText(), "X\r\nY");
}

// Capacity is 0 when empty, becomes 4 on the first Add and 8 when the fifth entry arrives. Clear
// empties the entries and the text but keeps the 8.
TEST(ErrorListTest, CapacityGrowsByFourAndClearKeepsIt) {
  TErrorList list;
  EXPECT_EQ(list.Capacity(), 0u);
  list.Add("1");
  EXPECT_EQ(list.Capacity(), 4u);
  for (int i = 2; i <= 5; ++i) list.Add(std::to_string(i));
  EXPECT_EQ(list.Capacity(), 8u);
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.GetText(), "");
  EXPECT_EQ(list.Capacity(), 8u);
}

}  // namespace
}  // namespace zyl
