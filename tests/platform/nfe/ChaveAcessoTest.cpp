#include "platform/nfe/ChaveAcesso.h"
#include "tests/support/CaseName.h"

#include <gtest/gtest.h>

namespace {

using namespace nfe;

struct DigitoCase {
  const char* Text;
  const char* Chave43;
  int Digito;
};

class DigitoChaveTest : public testing::TestWithParam<DigitoCase> {};

TEST_P(DigitoChaveTest, Mod11WithWeightsTwoToNine) {
  const DigitoCase& c = GetParam();
  EXPECT_EQ(DigitoChave(c.Chave43), c.Digito);
  std::string chave = std::string(c.Chave43) + static_cast<char>('0' + c.Digito);
  EXPECT_TRUE(ChaveValida(chave));
  chave.back() = static_cast<char>('0' + (c.Digito + 1) % 10);
  EXPECT_FALSE(ChaveValida(chave));
}

INSTANTIATE_TEST_SUITE_P(
    Restos, DigitoChaveTest,
    testing::Values(DigitoCase{"remainder 0 gives 0", "3526121122233300018165001000000123110000009", 0},
                    DigitoCase{"remainder 1 gives 0", "3526121122233300018165001000000123110000004", 0},
                    DigitoCase{"remainder 10 gives 1", "3526121122233300018165001000000123110000003", 1},
                    DigitoCase{"remainder 5 gives 6", "3526121122233300018165001000000123110000006", 6}),
    mardo::test::CaseNameOfText());

TEST(ChaveAcessoTest, BuildsTheKeyFromItsFieldsAndTakesItApart) {
  // 13.12.2026; a CPF issuer is padded to 14 digits.
  std::string chave = GerarChave(35, 46369.5, "11222333000181", 65, 1, 123, 1, 10000009);
  EXPECT_EQ(chave, "35261211222333000181650010000001231100000090");
  EXPECT_EQ(ExtrairCNF(chave), 10000009);
  EXPECT_EQ(ExtrairCDV(chave), 0);
  EXPECT_EQ(GerarChave(43, 46023, "12345678909", 55, 0, 7, 9, 1).substr(6, 14), "00012345678909");
  EXPECT_EQ(ExtrairCNF("123"), 0);
}

TEST(ChaveAcessoTest, RefusesMalformedKeys) {
  EXPECT_FALSE(ChaveValida("3526121122233300018165001000000123110000009"));    // 43 digits
  EXPECT_FALSE(ChaveValida("35261211222333000181650010000001231100000090 "));  // 45 characters
  EXPECT_FALSE(ChaveValida("3526121122233300018165001000000123110000009A"));
}

TEST(ChaveAcessoTest, MunicipalityCodes) {
  EXPECT_TRUE(MunicipioValido(3550308));   // São Paulo
  EXPECT_TRUE(MunicipioValido(3304557));   // Rio de Janeiro
  EXPECT_TRUE(MunicipioValido(4305871));   // numbered outside the rule
  EXPECT_TRUE(MunicipioValido(9999999));   // abroad
  EXPECT_FALSE(MunicipioValido(3550307));  // wrong check digit
  EXPECT_FALSE(MunicipioValido(3650308));  // no state 36
  EXPECT_FALSE(MunicipioValido(355030));
}

}  // namespace
