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

struct MunicipioCase {
  const char* Text;
  int32_t Codigo;
  bool Valido;
};

class MunicipioValidoTest : public testing::TestWithParam<MunicipioCase> {};

TEST_P(MunicipioValidoTest, StateAndCheckDigitOfTheIbgeCode) {
  EXPECT_EQ(MunicipioValido(GetParam().Codigo), GetParam().Valido);
}

INSTANTIATE_TEST_SUITE_P(
    Codigos, MunicipioValidoTest,
    testing::Values(
        MunicipioCase{"Sao Paulo SP", 3550308, true}, MunicipioCase{"Rio de Janeiro RJ", 3304557, true},
        MunicipioCase{"Brasilia DF", 5300108, true}, MunicipioCase{"Belo Horizonte MG", 3106200, true},
        MunicipioCase{"Curitiba PR", 4106902, true}, MunicipioCase{"Porto Alegre RS", 4314902, true},
        MunicipioCase{"Fortaleza CE", 2304400, true}, MunicipioCase{"Manaus AM", 1302603, true},
        MunicipioCase{"Salvador BA", 2927408, true}, MunicipioCase{"Alta Floresta D Oeste RO", 1100015, true},
        // Created after the list of exceptions: they follow the rule.
        MunicipioCase{"Balneario Rincao SC", 4220000, true}, MunicipioCase{"Paraiso das Aguas MS", 5006275, true},
        // The codes the IBGE gave a check digit outside the rule (NT 2008.004): valid all the same.
        MunicipioCase{"Bom Principio do Piaui PI", 2201919, true}, MunicipioCase{"Brejo do Piaui PI", 2201988, true},
        MunicipioCase{"Canavieira PI", 2202251, true}, MunicipioCase{"Quixaba PE", 2611533, true},
        MunicipioCase{"Conego Marinho MG", 3117836, true}, MunicipioCase{"Ponto Chique MG", 3152131, true},
        MunicipioCase{"Coronel Barros RS", 4305871, true}, MunicipioCase{"Buriti de Goias GO", 5203939, true},
        MunicipioCase{"Buritinopolis GO", 5203962, true}, MunicipioCase{"abroad", 9999999, true},
        MunicipioCase{"Sao Paulo with digit 7", 3550307, false},
        MunicipioCase{"Rio de Janeiro with digit 0", 3304550, false},
        MunicipioCase{"Curitiba with digit 3", 4106903, false}, MunicipioCase{"no state 36", 3650308, false},
        MunicipioCase{"six digits", 355030, false}, MunicipioCase{"eight digits", 35503080, false},
        MunicipioCase{"zero", 0, false}),
    mardo::test::CaseNameOfText());

}  // namespace
