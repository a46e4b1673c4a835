#include "foundation/util/Validators.h"

#include "tests/support/CaseName.h"

#include <gtest/gtest.h>

namespace zyl {
namespace {

struct TIdCase {
  const char* Text;
  bool Cpf;      // IsValidCpf
  bool CpfCnpj;  // IsValidCpfCnpj
};

class TaxIdTest : public ::testing::TestWithParam<TIdCase> {};

TEST_P(TaxIdTest, ChecksTheCheckDigits) {
  const TIdCase& c = GetParam();
  EXPECT_EQ(IsValidCpf(c.Text), c.Cpf) << c.Text;
  EXPECT_EQ(IsValidCpfCnpj(c.Text), c.CpfCnpj) << c.Text;
}

INSTANTIATE_TEST_SUITE_P(Cases, TaxIdTest,
                         ::testing::Values(TIdCase{"52998224725", true, true},      // CPF
                                           TIdCase{"529.982.247-25", true, true},   // masked CPF
                                           TIdCase{"111.444.777-35", true, true},   // CPF
                                           TIdCase{"52998224726", false, false},    // wrong second digit
                                           TIdCase{"52998224715", false, false},    // wrong first digit
                                           TIdCase{"11111111111", false, false},    // repeated digit
                                           TIdCase{"00000000000", false, false},    // repeated digit
                                           TIdCase{"5299822472", false, false},     // 10 digits
                                           TIdCase{"529982247a25", false, false},   // a letter
                                           TIdCase{"11222333000181", false, true},  // CNPJ
                                           TIdCase{"11.222.333/0001-81", false, true},
                                           TIdCase{"11.444.777/0001-61", false, true},
                                           TIdCase{"11222333000182", false, false},  // wrong second digit
                                           TIdCase{"11222333000191", false, false},  // wrong first digit
                                           TIdCase{"00000000000000", false, false},  // repeated digit
                                           TIdCase{"1122233300018", false, false},   // 13 digits
                                           TIdCase{"", false, false}),
                         mardo::test::CaseNameOfText());

TEST(TaxIdTest, CnpjCheckAloneRefusesACpf) {
  EXPECT_TRUE(IsValidCnpj("11.222.333/0001-81"));
  EXPECT_FALSE(IsValidCnpj("52998224725"));
}

struct TEmailCase {
  const char* Text;
  bool Valid;
};

class EmailTest : public ::testing::TestWithParam<TEmailCase> {};

TEST_P(EmailTest, MatchesTheAddressPattern) {
  EXPECT_EQ(IsValidEmail(GetParam().Text), GetParam().Valid) << GetParam().Text;
}

INSTANTIATE_TEST_SUITE_P(Cases, EmailTest,
                         ::testing::Values(TEmailCase{"joao.silva@empresa.com.br", true},
                                           TEmailCase{"a-b_c@sub-dominio.net", true},
                                           TEmailCase{"NOME@EMPRESA.COM", true}, TEmailCase{"x@y.info", true},
                                           TEmailCase{"x@y.museum", false},  // top level above 4
                                           TEmailCase{"x@y.c", false},       // top level below 2
                                           TEmailCase{"sem-arroba.com", false}, TEmailCase{"x@localhost", false},
                                           TEmailCase{"a b@c.com", false},
                                           TEmailCase{"joão@c.com", false},  // \w is ASCII
                                           TEmailCase{"x@y.com\n", false}, TEmailCase{"", false}),
                         mardo::test::CaseNameOfText());

}  // namespace
}  // namespace zyl
