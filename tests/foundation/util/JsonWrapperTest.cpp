/*
 * Checks the JSON builder from NewJson and the JsonToText writer. Fields keep their insertion
 * order, and putting a name again replaces its value in place. Amounts and doubles are written
 * without rounding loss or needless exponents. Nested documents are copied at the moment they are
 * put. Text is escaped into plain ASCII, and invalid UTF-8 becomes replacement characters.
 */
#include "foundation/util/JsonWrapper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace zyl {
namespace {

TEST(JsonWrapperTest, PutsTypedFieldsInOrder) {
  auto json = NewJson();
  EXPECT_EQ(json->AsText(), "{}");
  json->PutText("nome", "Mesa 1");
  json->PutInteger("id", 42);
  // 9007199254740993 is 2^53 + 1, which a double cannot hold, so the output shows whether the
  // integer was written from the int64 itself.
  json->PutInteger("grande", 9007199254740993LL);
  json->PutAmount("total", Currency::FromScaled(123450));
  // Date times come out as ISO 8601 text with milliseconds and a Z suffix.
  json->PutDateTime("data", EncodeDateTime(2025, 3, 5, 14, 30, 0));
  json->PutTextArray("itens", {"pizza", "suco", ""});
  json->PutTextArray("vazio", {});
  EXPECT_EQ(json->AsText(),
            "{\"nome\":\"Mesa 1\",\"id\":42,\"grande\":9007199254740993,\"total\":12.345,"
            "\"data\":\"2025-03-05T14:30:00.000Z\",\"itens\":[\"pizza\",\"suco\",\"\"],\"vazio\":[]}");
}

TEST(JsonWrapperTest, AmountsAreWrittenExactly) {
  struct TCase {
    std::int64_t Scaled;
    const char* Text;
  };
  // FromScaled counts ten-thousandths, so 123450 is 12.345. Trailing zeros and a bare point are
  // dropped (10000 gives 1), and the sign survives small values (-5 gives -0.0005).
  for (const TCase& c : {TCase{123450, "12.345"}, TCase{10000, "1"}, TCase{0, "0"}, TCase{-5, "-0.0005"},
                         TCase{1, "0.0001"}, TCase{-250000, "-25"}, TCase{19999, "1.9999"},
                         TCase{123456789012345, "12345678901.2345"}, TCase{1000000000000000000, "100000000000000"}}) {
    auto json = NewJson();
    json->PutAmount("v", Currency::FromScaled(c.Scaled));
    EXPECT_EQ(json->AsText(), std::string("{\"v\":") + c.Text + "}") << c.Scaled;
  }
}

TEST(JsonWrapperTest, PuttingANameAgainReplacesItsValueInPlace) {
  auto json = NewJson();
  json->PutInteger("a", 1);
  json->PutInteger("b", 2);
  json->PutText("a", "três");
  EXPECT_EQ(json->AsText(), "{\"a\":\"tr\\u00eas\",\"b\":2}");
}

TEST(JsonWrapperTest, PutObjectCopiesAnotherDocumentAndIgnoresOtherSources) {
  struct TForeign : IJson {
    // A foreign IJson with fixed output. PutObject leaves it out just as it leaves out null, so
    // neither name appears.
    void PutObject(const std::string&, const std::shared_ptr<IJson>&) override {}
    void PutText(const std::string&, const std::string&) override {}
    void PutInteger(const std::string&, std::int64_t) override {}
    void PutAmount(const std::string&, Currency) override {}
    void PutDateTime(const std::string&, TDateTime) override {}
    void PutTextArray(const std::string&, const std::vector<std::string>&) override {}
    std::string AsText() const override { return "{\"x\":1}"; }
  };
  auto json = NewJson();
  json->PutInteger("id", 1);
  json->PutObject("estrangeiro", std::make_shared<TForeign>());
  json->PutObject("nulo", nullptr);
  EXPECT_EQ(json->AsText(), "{\"id\":1}");

  auto cliente = NewJson();
  cliente->PutText("nome", "Ana");
  json->PutObject("cliente", cliente);
  // This change, made after PutObject, does not show up, so the content was copied at the time of
  // the call.
  cliente->PutText("nome", "mudou depois");
  EXPECT_EQ(json->AsText(), "{\"id\":1,\"cliente\":{\"nome\":\"Ana\"}}");

  // Putting the document into itself copies its state from before the put, so no cycle forms.
  json->PutObject("eu", json);
  EXPECT_EQ(json->AsText(),
            "{\"id\":1,\"cliente\":{\"nome\":\"Ana\"},\"eu\":{\"id\":1,\"cliente\":{\"nome\":\"Ana\"}}}");
}

TEST(JsonTextTest, WritesPlainAsciiWithEscapes) {
  struct TCase {
    std::string Text;
    const char* Json;
  };
  for (const TCase& c : std::vector<TCase>{
           {"ação", R"("a\u00e7\u00e3o")"},
           {"a/b \"c\" \\d", R"("a\/b \"c\" \\d")"},
           {"linha\r\n\ttab", R"("linha\u000d\u000a\u0009tab")"},
           {std::string("nul\0x", 5), R"("nul\u0000x")"},
           {"\x7f", R"("\u007f")"},
           {"€ 10", R"("\u20ac 10")"},
           {"🎉", R"("\ud83c\udf89")"},
           {"caf\xe9!", R"("caf\ufffd!")"},              // Latin-1 byte, not UTF-8
           {"\xc3", R"("\ufffd")"},                      // cut sequence
           {"\xed\xa0\x80", R"("\ufffd\ufffd\ufffd")"},  // a surrogate is no character
       }) {
    EXPECT_EQ(JsonToText(TJsonValue(c.Text)), c.Json);
  }
  EXPECT_EQ(JsonToText(TJsonValue::object({{"ç", true}, {"n", nullptr}})), R"({"\u00e7":true,"n":null})");
}

TEST(JsonTextTest, WritesNumbersWithoutExponentWhenWhole) {
  struct TCase {
    double Value;
    const char* Json;
  };
  // Whole values are written without an exponent even at 1e20. Fractions keep enough digits to
  // read back as the same double: 0.1 + 0.2 needs 17. NaN and infinity have no JSON number, so
  // they become null.
  for (const TCase& c : {TCase{1.0, "1"}, TCase{-0.5, "-0.5"}, TCase{2.675, "2.675"},
                         TCase{1e20, "100000000000000000000"}, TCase{0.1 + 0.2, "0.30000000000000004"},
                         TCase{1e-7, "1e-07"}, TCase{std::numeric_limits<double>::quiet_NaN(), "null"},
                         TCase{std::numeric_limits<double>::infinity(), "null"}}) {
    EXPECT_EQ(JsonToText(TJsonValue(c.Value)), c.Json) << c.Value;
  }
}

}  // namespace
}  // namespace zyl
