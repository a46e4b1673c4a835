#include "platform/nfe/Codes.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace nfe {
namespace {

template <typename E>
class CodeTableTest : public ::testing::Test {};

using Enumerations = ::testing::Types<TRegTrib, TRegimeTributario, TModeloDF, TDestinoOperacao, TPresencaComprador,
                                      TIndIEDest, TOrigemMercadoria, TCSTIcms, TCSOSNIcms, TModBC, TModBCST,
                                      TMotivoDesoneracaoICMS, TCSTIpi, TCSTPisCofins>;
TYPED_TEST_SUITE(CodeTableTest, Enumerations);

TYPED_TEST(CodeTableTest, EveryValueConvertsToItsTextAndBack) {
  const auto& codes = TCodeTable<TypeParam>::Codes;
  std::set<std::string> texts, names;
  for (size_t i = 0; i < codes.size(); ++i) {
    auto value = static_cast<TypeParam>(i);
    std::string text = ToText(value);
    EXPECT_TRUE(texts.insert(text).second) << "repeated text " << text;
    EXPECT_TRUE(names.insert(EnumName(value)).second) << "repeated name " << EnumName(value);
    EXPECT_EQ(FromText<TypeParam>(text), value) << text;
  }
  try {
    FromText<TypeParam>("x9");
    FAIL();
  } catch (const ConversionError& e) {
    EXPECT_EQ(e.what(), "Valor string inválido para " + std::string(TCodeTable<TypeParam>::TypeName) + ": x9");
  }
}

TEST(CodesTest, NamesReadAsTheTaxRulesWriteThem) {
  EXPECT_EQ(EnumName(TRegTrib::RTRegimeNormal), "RTRegimeNormal");
  EXPECT_EQ(EnumName(TRegTrib::RTSimplesNacional), "RTSimplesNacional");
  EXPECT_EQ(EnumName(TModeloDF::moNFe), "moNFe");
  EXPECT_EQ(EnumName(TModeloDF::moNFCe), "moNFCe");
  EXPECT_EQ(EnumName(TDestinoOperacao::doInterna), "doInterna");
  EXPECT_EQ(EnumName(TDestinoOperacao::doInterestadual), "doInterestadual");
  EXPECT_EQ(EnumName(TDestinoOperacao::doExterior), "doExterior");
}

TEST(CodesTest, StoredTextsOfTheValuesTheRulesNameByNumber) {
  EXPECT_EQ(ToText(TRegTrib::RTRegimeNormal), "0");
  EXPECT_EQ(ToText(TRegTrib::RTSimplesNacional), "1");
  EXPECT_EQ(ToText(TModeloDF::moNFe), "55");
  EXPECT_EQ(ToText(TModeloDF::moNFCe), "65");
  EXPECT_EQ(ToText(static_cast<TModBC>(3)), "3");                  // the operation value
  EXPECT_EQ(ToText(static_cast<TModBCST>(4)), "4");                // the value-added margin
  EXPECT_EQ(ToText(static_cast<TMotivoDesoneracaoICMS>(8)), "9");  // "9 - Outros"
  EXPECT_EQ(ToText(static_cast<TCSTIpi>(11)), "53");               // exit without IPI
  EXPECT_EQ(ToText(static_cast<TIndIEDest>(2)), "9");              // not a contributor
  EXPECT_EQ(ToText(TCSTIcms::cstVazio), "");
  EXPECT_EQ(ToText(TCSOSNIcms::csosn900), "900");
}

TEST(CodesTest, AnUnknownRegimeTextNamesTheText) {
  EXPECT_THROW(
      {
        try {
          FromText<TRegTrib>("2");
        } catch (const std::runtime_error& e) {
          EXPECT_STREQ(e.what(), "Valor string inválido para TRegTrib: 2");
          throw;
        }
      },
      ConversionError);
  TRegTrib regime = TRegTrib::RTSimplesNacional;
  EXPECT_FALSE(TryFromText(" 0", regime));
  EXPECT_EQ(regime, TRegTrib::RTSimplesNacional);
}

TEST(CodesTest, CompanyRegimeCodesReadLeniently) {
  struct Case {
    const char* code;
    TRegimeTributario crt;
  };
  const Case cases[] = {
      {"1", TRegimeTributario::crtSimplesNacional}, {"2", TRegimeTributario::crtSimplesExcessoReceita},
      {" 3 ", TRegimeTributario::crtRegimeNormal},  {"4", TRegimeTributario::crtMEI},
      {"5", TRegimeTributario::crtSimplesNacional},  // unknown codes read as the simplified regime
      {"", TRegimeTributario::crtSimplesNacional},  {"3a", TRegimeTributario::crtSimplesNacional},
  };
  for (const auto& c : cases) EXPECT_EQ(CRTDoCodigo(c.code), c.crt) << c.code;
  EXPECT_EQ(CodigoCRT(TRegimeTributario::crtMEI), "4");
}

}  // namespace
}  // namespace nfe
