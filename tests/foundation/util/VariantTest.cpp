#include "foundation/util/Variant.h"

#include <gtest/gtest.h>

#include "foundation/util/ValueErrors.h"

namespace {

using namespace zyl;

TEST(VariantTest, KindsAndPlatformConversions) {
  EXPECT_TRUE(Variant().IsEmpty());
  EXPECT_TRUE(Variant::Null().IsNull());
  EXPECT_EQ(Variant(5).Type(), TVarType::Integer);
  EXPECT_EQ(Variant(int64_t{5}).Type(), TVarType::Int64);
  EXPECT_EQ(Variant("x").Type(), TVarType::String);

  EXPECT_EQ(Variant().AsInteger(), 0);
  EXPECT_EQ(Variant().AsString(), "");
  EXPECT_EQ(Variant(true).AsInteger(), -1);
  EXPECT_EQ(Variant(true).AsString(), "True");
  EXPECT_EQ(Variant(2.5).AsInteger(), 2);  // half to even
  EXPECT_EQ(Variant(3.5).AsInteger(), 4);
  EXPECT_EQ(Variant(Currency::FromScaled(-25000)).AsInt64(), -2);
  EXPECT_EQ(Variant("42").AsInteger(), 42);
  EXPECT_EQ(Variant("2.5").AsInteger(), 2);
  EXPECT_EQ(Variant("true").AsInteger(), -1);
  EXPECT_DOUBLE_EQ(Variant("1234.5").AsFloat(), 1234.5);
  EXPECT_EQ(Variant("1234.5678").AsCurrency().Scaled(), 12345678);
  EXPECT_EQ(Variant(0.1).AsCurrency().Scaled(), 1000);
  EXPECT_TRUE(Variant("True").AsBoolean());
  EXPECT_FALSE(Variant("FALSE").AsBoolean());
  EXPECT_TRUE(Variant("1").AsBoolean());
  EXPECT_EQ(Variant(1.5).AsString(), "1.5");
  EXPECT_EQ(Variant(Currency::FromScaled(15000)).AsString(DisplayFormatSettings()), "1,5");
  EXPECT_EQ(Variant(EncodeDateTime(2024, 3, 5, 10, 0, 0)).AsString(), "05.03.2024 10:00:00");
  EXPECT_EQ(Variant("05.03.2024").AsDateTime(), EncodeDate(2024, 3, 5));
  EXPECT_EQ(Variant("2024-03-05 10:00:00").AsDateTime(), EncodeDateTime(2024, 3, 5, 10, 0, 0));
  EXPECT_EQ(VarToStr(Variant::Null()), "");
}

TEST(VariantTest, ImpossibleConversionsRaise) {
  EXPECT_THROW(Variant::Null().AsInteger(), EVariantTypeCastError);
  EXPECT_THROW(Variant::Null().AsString(), EVariantTypeCastError);
  EXPECT_THROW(Variant::Null().AsFloat(), EVariantTypeCastError);
  EXPECT_THROW(Variant("abc").AsInteger(), EVariantTypeCastError);
  EXPECT_THROW(Variant("1,5").AsFloat(), EVariantTypeCastError);  // SQL settings: '.' only
  EXPECT_THROW(Variant("x").AsDateTime(), EVariantTypeCastError);
  EXPECT_THROW(Variant(int64_t{1} << 40).AsInteger(), EOverflow);
  EXPECT_THROW(Variant(1e300).AsInt64(), EOverflow);
  try {
    Variant::Null().AsInteger();
  } catch (const EVariantTypeCastError& e) {
    EXPECT_STREQ(e.what(), "Could not convert variant of type (Null) into type (Integer)");
  }
}

TEST(VariantTest, Equality) {
  EXPECT_EQ(Variant(), Variant());
  EXPECT_EQ(Variant::Null(), Variant::Null());
  EXPECT_NE(Variant(), Variant::Null());
  EXPECT_NE(Variant::Null(), Variant(0));
  EXPECT_EQ(Variant(1), Variant(int64_t{1}));
  EXPECT_EQ(Variant(1), Variant(1.0));
  EXPECT_EQ(Variant(Currency::FromInt(2)), Variant(2));
  EXPECT_EQ(Variant("a"), Variant(std::string("a")));
  EXPECT_NE(Variant("a"), Variant("A"));
  EXPECT_NE(Variant("1"), Variant(1));
  EXPECT_EQ(Variant(int64_t{9007199254740993}), Variant(int64_t{9007199254740993}));
  EXPECT_NE(Variant(int64_t{9007199254740993}), Variant(9007199254740992.0));
}

}  // namespace
