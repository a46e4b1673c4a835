#include "platform/boleto/BankSlip.h"

#include "tests/support/CaseName.h"

#include <gtest/gtest.h>

namespace platform::boleto {
namespace {

struct FatorCaso {
  const char* Text;
  int ano, mes, dia;
  int fator;
};

class DueDateFactorTest : public ::testing::TestWithParam<FatorCaso> {};

TEST_P(DueDateFactorTest, CountsDaysFromTheBaseAndRestartsAt1000) {
  const FatorCaso& caso = GetParam();
  EXPECT_EQ(DueDateFactor(caso.ano, caso.mes, caso.dia), caso.fator);
}

INSTANTIATE_TEST_SUITE_P(Datas, DueDateFactorTest,
                         ::testing::Values(FatorCaso{"first day of the first cycle", 2000, 7, 3, 1000},
                                           FatorCaso{"last day of the first cycle", 2025, 2, 21, 9999},
                                           FatorCaso{"the cycle restarts", 2025, 2, 22, 1000},
                                           FatorCaso{"a leap day", 2028, 2, 29, 2102}),
                         mardo::test::CaseNameOfText());

TEST(DueDateFactorTest, ImpossibleOrTooEarlyDatesAreRefused) {
  EXPECT_THROW(DueDateFactor(2026, 2, 29), SlipError);
  EXPECT_THROW(DueDateFactor(2026, 13, 1), SlipError);
  EXPECT_THROW(DueDateFactor(1999, 1, 1), SlipError);
}

// Each title worked out by hand from its bank's layout: the slip number with its digit, the free field,
// the bar code with its general digit and the digitable line with its three field digits.
struct TituloCaso {
  const char* Text;
  SlipData dados;
  const char* nossoNumero;
  const char* campoLivre;
  const char* codigoBarras;
  const char* linhaDigitavel;
};

SlipData Santander() {
  SlipData slip;
  slip.BankNumber = kSantander;
  slip.Beneficiary = "1234567";
  slip.Wallet = "101";
  slip.SlipNumber = "12345";
  slip.DueYear = 2026, slip.DueMonth = 3, slip.DueDay = 10;
  slip.ValueCents = 12345;
  return slip;
}

SlipData Sicredi() {
  SlipData slip;
  slip.BankNumber = kSicredi;
  slip.Agency = "0710";
  slip.AgencyDigit = "25";
  slip.Beneficiary = "12345";
  slip.SlipNumber = "42";
  slip.DocumentYear = 2026;
  slip.DueYear = 2025, slip.DueMonth = 2, slip.DueDay = 21;
  slip.ValueCents = 5000;
  return slip;
}

SlipData BancoDoBrasil() {
  SlipData slip;
  slip.BankNumber = kBancoDoBrasil;
  slip.Agreement = "1234567";
  slip.Wallet = "17";
  slip.SlipNumber = "42";
  slip.DueYear = 2025, slip.DueMonth = 2, slip.DueDay = 22;
  slip.ValueCents = 8000;
  return slip;
}

// The Itaú manual's example: agency/account 0057/12345-7, wallet/number 110/12345678-8.
SlipData Itau() {
  SlipData slip;
  slip.BankNumber = kItau;
  slip.Agency = "0057";
  slip.Account = "12345";
  slip.Wallet = "110";
  slip.SlipNumber = "12345678";
  slip.DueYear = 2026, slip.DueMonth = 5, slip.DueDay = 20;
  slip.ValueCents = 25000;
  return slip;
}

// The Bradesco manual's example: wallet 19, number 00000000002, digit 8.
SlipData Bradesco() {
  SlipData slip;
  slip.BankNumber = kBradesco;
  slip.Agency = "0057";
  slip.Account = "12345";
  slip.Wallet = "19";
  slip.SlipNumber = "2";
  slip.DueYear = 2026, slip.DueMonth = 6, slip.DueDay = 30;
  slip.ValueCents = 1999;
  return slip;
}

class BankSlipTest : public ::testing::TestWithParam<TituloCaso> {};

TEST_P(BankSlipTest, BuildsTheBanksSlipNumberBarCodeAndDigitableLine) {
  const TituloCaso& caso = GetParam();
  EXPECT_EQ(FormattedSlipNumber(caso.dados), caso.nossoNumero);
  EXPECT_EQ(FreeField(caso.dados), caso.campoLivre);
  const std::string codigo = BarCode(caso.dados);
  EXPECT_EQ(codigo, caso.codigoBarras);
  EXPECT_EQ(DigitableLine(codigo), caso.linhaDigitavel);
}

INSTANTIATE_TEST_SUITE_P(
    Bancos, BankSlipTest,
    ::testing::Values(
        TituloCaso{"Santander", Santander(), "0000000123455", "9123456700000001234550101",
                   "03391138100000123459123456700000001234550101", "03399123475670000000512345501014113810000012345"},
        // Due on the last day of the first cycle: factor 9999.
        TituloCaso{"Sicredi", Sicredi(), "262000420", "1126200042007102512345108",
                   "74897999900000050001126200042007102512345108", "74891126280004200710425123451087799990000005000"},
        TituloCaso{"Banco do Brasil 7 digit agreement", BancoDoBrasil(), "12345670000000042",
                   "0000001234567000000004217", "00193100000000080000000001234567000000004217",
                   "00190000090123456700400000042176310000000008000"},
        TituloCaso{"Itau", Itau(), "110123456788", "1101234567880057123457000",
                   "34196145200000250001101234567880057123457000", "34191101213456788005871234570001614520000025000"},
        TituloCaso{"Bradesco", Bradesco(), "19000000000028", "0057190000000000200123450",
                   "23791149300000019990057190000000000200123450", "23790057199000000000102001234505114930000001999"}),
    mardo::test::CaseNameOfText());

TEST(BankSlipRefusalTest, UnlistedBanksAndOversizedNumbersAreRefused) {
  SlipData hsbc = Santander();
  hsbc.BankNumber = 399;
  EXPECT_FALSE(BankSupported(399));
  EXPECT_THROW(BarCode(hsbc), SlipError);

  SlipData carteiraEspecial = Itau();
  carteiraEspecial.Wallet = "198";  // the beneficiary's own number and client code in the free field
  EXPECT_THROW(BarCode(carteiraEspecial), SlipError);

  SlipData longo = Sicredi();
  longo.SlipNumber = "123456";  // five digits of sequence at most
  EXPECT_THROW(FormattedSlipNumber(longo), SlipError);
  EXPECT_THROW(DigitableLine("123"), SlipError);
}

// Bradesco's digit by remainder, worked by hand: wallet 19 weighs 1*2 + 9*7 = 65, the number's last digit 2.
TEST(BankSlipBradescoTest, RemainderOneGivesPAndZeroGivesZero) {
  SlipData slip = Bradesco();
  slip.SlipNumber = "0";  // 65: remainder 10, digit 1
  EXPECT_EQ(FormattedSlipNumber(slip), "19000000000001");
  slip.SlipNumber = "1";  // 67: remainder 1
  EXPECT_EQ(FormattedSlipNumber(slip), "1900000000001P");
  slip.SlipNumber = "6";  // 77: remainder 0
  EXPECT_EQ(FormattedSlipNumber(slip), "19000000000060");
}

struct DigitoCaso {
  const char* Text;
  const char* digitos;
  int modulo10;
};

class Modulo10Test : public ::testing::TestWithParam<DigitoCaso> {};

TEST_P(Modulo10Test, SumsTheDigitsOfEachProduct) {
  EXPECT_EQ(Modulo10(GetParam().digitos), GetParam().modulo10);
}

INSTANTIATE_TEST_SUITE_P(Campos, Modulo10Test,
                         ::testing::Values(DigitoCaso{"products above nine are split", "0019373700", 4},
                                           DigitoCaso{"a sum ending in zero gives zero", "0000000000", 0},
                                           DigitoCaso{"single digit", "5", 9}),
                         mardo::test::CaseNameOfText());

}  // namespace
}  // namespace platform::boleto
