/*
 * Checks how TCodigoEAN picks a barcode type from the length of its text, normalises the text and,
 * through Completar, rewrites the last digit as the check digit. It also checks EAN-8 validation,
 * DigitoVerificador and the internal codes built from product ids. The parameterised suite runs
 * each case through construction, then Tipo and Codigo, then Completar, in that order.
 */
#include "catalog/products/CodigoEAN.h"

#include <gtest/gtest.h>

#include <string>

namespace vexa {
namespace {

struct TCasoEAN {
  const char* Nome;
  const char* Texto;
  uint8_t Tipo;
  const char* Codigo;    // after SetCodigo
  const char* Completo;  // after Completar
};

// Lets gtest print a failing case as its quoted input text instead of the raw bytes of the struct.
void PrintTo(const TCasoEAN& c, std::ostream* os) {
  *os << '"' << c.Texto << '"';
}

class CodigoEANTest : public ::testing::TestWithParam<TCasoEAN> {};

TEST_P(CodigoEANTest, ClassifiesNormalisesAndCompletes) {
  const TCasoEAN& c = GetParam();
  TCodigoEAN ean(c.Texto);
  EXPECT_EQ(ean.Tipo(), c.Tipo);
  EXPECT_EQ(ean.Codigo(), c.Codigo);
  ean.Completar();
  EXPECT_EQ(ean.Codigo(), c.Completo);
}

// Expected codes follow the EAN mod-10 rule over all digits but the last. For 9638507 the weights
// 3,1,3,… give 86, so 96385070 completes to 96385074. Texts of up to 8 characters pad to 8 and
// texts of 9 to 11 pad to 13. The 12-digit UPC-A is never completed.
INSTANTIATE_TEST_SUITE_P(
    Codes, CodigoEANTest,
    ::testing::Values(
        TCasoEAN{"Ean13WithItsCheckDigit", "7891000315507", TCodigoEAN::kEAN13, "7891000315507", "7891000315507"},
        TCasoEAN{"Ean13WithAWrongLastDigit", "7891000315509", TCodigoEAN::kEAN13, "7891000315509", "7891000315507"},
        TCasoEAN{"Dun14", "17891000315500", TCodigoEAN::kDUN14, "17891000315500", "17891000315504"},
        TCasoEAN{"UpcANeverCompleted", "789100031550", TCodigoEAN::kUPCA, "789100031550", "789100031550"},
        TCasoEAN{"Ean8", "96385070", TCodigoEAN::kEAN8, "96385070", "96385074"},
        TCasoEAN{"OneCharacterPaddedTo8", "5", TCodigoEAN::kEAN8, "00000005", "00000000"},
        TCasoEAN{"SevenCharactersPaddedTo8", "1234567", TCodigoEAN::kEAN8, "01234567", "01234565"},
        TCasoEAN{"Empty", "", TCodigoEAN::kEAN8, "00000000", "00000000"},
        TCasoEAN{"MaskCharactersDropped", "789-1234", TCodigoEAN::kEAN8, "07891234", "07891236"},
        TCasoEAN{"NineCharactersAsEan13", "123456789", TCodigoEAN::kEAN13, "0000123456789", "0000123456784"},
        TCasoEAN{"TenCharactersAsEan13", "7891234567", TCodigoEAN::kEAN13, "0007891234567", "0007891234569"},
        TCasoEAN{"ElevenCharactersAsEan13", "78912345678", TCodigoEAN::kEAN13, "0078912345678", "0078912345670"},
        TCasoEAN{"LongerTextCutTo13", "7891000315507123", TCodigoEAN::kEAN13, "7891000315507", "7891000315507"}),
    [](const ::testing::TestParamInfo<TCasoEAN>& info) { return std::string(info.param.Nome); });

TEST(CodigoEANCheckTest, Ean8IsValidOnlyWithItsCheckDigit) {
  EXPECT_TRUE(TCodigoEAN("96385074").EAN8Valido());
  EXPECT_FALSE(TCodigoEAN("96385075").EAN8Valido());
  EXPECT_FALSE(TCodigoEAN("7891000315507").EAN8Valido());  // valid, but no EAN-8
  // A 12-digit UPC-A gets no check digit at all, only an empty text.
  EXPECT_EQ(TCodigoEAN("789100031550").DigitoVerificador(), "");
}

TEST(CodigoEANCheckTest, InternalCodesFromProductIds) {
  // The id is zero-padded to six digits after 110010 and a check digit is appended: 110010000123
  // gets 1.
  EXPECT_EQ(CodigoEANInterno("123"), "1100100001231");
  EXPECT_EQ(CodigoEANInterno("999999"), "1100109999997");
  EXPECT_EQ(CodigoEANInterno("1234567"), "11001012345673");  // a 7-digit id makes a DUN-14
}

}  // namespace
}  // namespace vexa
