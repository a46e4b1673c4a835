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

// Banco do Brasil, agency 1234, account 12345678, by the length of the agreement. No worked example of the
// bank's 4- and 6-digit layouts could be read: these rows are worked by hand from its rules (11 digits of
// agreement and sequence with a modulo-11 digit, then agency, account and wallet; or, for a 6-digit
// agreement with modality 21 in wallets 16 and 18, agreement, a free 17-digit number and 21).
SlipData BancoDoBrasil(const char* convenio, const char* carteira, const char* numero, int ano, int mes, int dia,
                       int64_t centavos, const char* modalidade = "") {
  SlipData slip;
  slip.BankNumber = kBancoDoBrasil;
  slip.Agency = "1234";
  slip.Account = "12345678";
  slip.Agreement = convenio;
  slip.Wallet = carteira;
  slip.Modality = modalidade;
  slip.SlipNumber = numero;
  slip.DueYear = ano, slip.DueMonth = mes, slip.DueDay = dia;
  slip.ValueCents = centavos;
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

// Real Sicoob slips (wallet 1, modality 01, instalment 001), whose digits all check by the FEBRABAN rules and
// whose slip-number digits check by Sicoob's 3197 weights:
// - AMBIENTEC SOLUCOES EM RESIDUOS LTDA, cooperative 3140, client 993174, number 1874659-5, due 28.09.2025,
//   R$ 157,79: "75691.31407 01099.317412 87465.950019 2 12180000015779", quoted in a bill-collection bot's README;
// - cooperative 4343, client 337234, number 0001493-3, due 06.07.2022, R$ 2.500,00, quoted in the tests of
//   a boleto parser as a real slip.
SlipData Sicoob(const char* cooperativa, const char* cliente, const char* numero, int ano, int mes, int dia,
                int64_t centavos) {
  SlipData slip;
  slip.BankNumber = kSicoob;
  slip.Agency = cooperativa;
  slip.Beneficiary = cliente;
  slip.Wallet = "1";
  slip.Modality = "01";
  slip.SlipNumber = numero;
  slip.Instalment = 1;
  slip.DueYear = ano, slip.DueMonth = mes, slip.DueDay = dia;
  slip.ValueCents = centavos;
  return slip;
}

// Real CAIXA slips (SIGCB: registered, issued by the beneficiary), whose beneficiary-code and free-field
// digits check by CAIXA's modulo 11:
// - Alares Internet S/A, agency 3090, beneficiary 990607, slip number 14000000000852234, due 08.11.2026,
//   R$ 170,32: "10499.90607 70000.100043 00085.223469 6 16240000017032", printed on its invoice;
// - beneficiary 200656, slip number 14000000009972639, due 10.05.2022, R$ 214,03:
//   "10492.00650 61000.100042 00997.263900 9 89810000021403", the CAIXA slip of the boleto-utils tests.
SlipData Caixa(const char* beneficiario, const char* numero, int ano, int mes, int dia, int64_t centavos) {
  SlipData slip;
  slip.BankNumber = kCaixa;
  slip.Beneficiary = beneficiario;
  slip.SlipNumber = numero;
  slip.DueYear = ano, slip.DueMonth = mes, slip.DueDay = dia;
  slip.ValueCents = centavos;
  return slip;
}

// The Banrisul manual's example: agency 1102, beneficiary 9000150, number 22832563-51, due 04.07.2000,
// R$ 550,00 (the same slip in the pyboleto, Boleto.Net, brcobranca and jrimum tests).
SlipData Banrisul() {
  SlipData slip;
  slip.BankNumber = kBanrisul;
  slip.Agency = "1102";
  slip.Beneficiary = "9000150";
  slip.SlipNumber = "22832563";
  slip.DueYear = 2000, slip.DueMonth = 7, slip.DueDay = 4;
  slip.ValueCents = 55000;
  return slip;
}

class BankSlipTest : public ::testing::TestWithParam<TituloCaso> {};

TEST_P(BankSlipTest, BuildsTheBanksSlipNumberBarCodeAndDigitableLine) {
  const TituloCaso& caso = GetParam();
  if (caso.nossoNumero != nullptr) {
    EXPECT_EQ(FormattedSlipNumber(caso.dados), caso.nossoNumero);
  }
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
        TituloCaso{"Banco do Brasil 7 digit agreement", BancoDoBrasil("1234567", "17", "42", 2025, 2, 22, 8000),
                   "12345670000000042", "0000001234567000000004217", "00193100000000080000000001234567000000004217",
                   "00190000090123456700400000042176310000000008000"},
        // Laid out with the 7-digit layout this slip read 01234560000000001 in a bar code the bank refuses.
        TituloCaso{"Banco do Brasil 6 digit agreement", BancoDoBrasil("123456", "18", "1", 2025, 10, 1, 10000),
                   "123456000017", "1234560000112341234567818", "00198122100000100001234560000112341234567818",
                   "00191234546000011234612345678184812210000010000"},
        TituloCaso{"Banco do Brasil 4 digit agreement", BancoDoBrasil("4321", "16", "42", 2026, 4, 30, 25050),
                   "432100000421", "4321000004212341234567816", "00194143200000250504321000004212341234567816",
                   "00194321030000421234612345678168414320000025050"},
        TituloCaso{"Banco do Brasil 17 digit free number", BancoDoBrasil("123456", "18", "42", 2026, 1, 15, 9990, "21"),
                   "00000000000000042", "1234560000000000000004221", "00191132700000099901234560000000000000004221",
                   "00191234546000000000400000042218113270000009990"},
        TituloCaso{"Itau", Itau(), "110123456788", "1101234567880057123457000",
                   "34196145200000250001101234567880057123457000", "34191101213456788005871234570001614520000025000"},
        TituloCaso{"Bradesco", Bradesco(), "19000000000028", "0057190000000000200123450",
                   "23791149300000019990057190000000000200123450", "23790057199000000000102001234505114930000001999"},
        // Due after the factor restarted: 1218.
        TituloCaso{"Sicoob", Sicoob("3140", "993174", "1874659", 2025, 9, 28, 15779), "18746595",
                   "1314001099317418746595001", "75692121800000157791314001099317418746595001",
                   "75691314070109931741287465950019212180000015779"},
        TituloCaso{"Sicoob short number", Sicoob("4343", "337234", "1493", 2022, 7, 6, 250000), "00014933",
                   "1434301033723400014933001", "75696903800002500001434301033723400014933001",
                   "75691434360103372340200149330011690380000250000"},
        // The slips show the number without its digit.
        TituloCaso{"Caixa", Caixa("990607", "852234", 2026, 11, 8, 17032), nullptr, "9906070000100040008522346",
                   "10496162400000170329906070000100040008522346", "10499906077000010004300085223469616240000017032"},
        // The free field's digit is 0 where 11 minus the remainder would be 10 or 11.
        TituloCaso{"Caixa digit zero", Caixa("200656", "9972639", 2022, 5, 10, 21403), nullptr,
                   "2006561000100040099726390", "10499898100000214032006561000100040099726390",
                   "10492006506100010004200997263900989810000021403"},
        // CAIXA's rule for codes of seven digits: the code fills positions 20 to 26, without a digit. Worked
        // by hand: no real slip of such a code could be read.
        TituloCaso{"Caixa seven digit beneficiary", Caixa("1234567", "852234", 2026, 11, 8, 17032), nullptr,
                   "1234567000100040008522346", "10491162400000170321234567000100040008522346",
                   "10491234566700010004900085223469116240000017032"},
        TituloCaso{"Banrisul", Banrisul(), "2283256351", "2111029000150228325634059",
                   "04198100100000550002111029000150228325634059", "04192111072900015022683256340593810010000055000"}),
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

// A real Unicred slip (agency 1705, account 200233-7, number 0000011632-7), a rent slip whose line is quoted
// only up to its first three fields: "13691.70509 00200.233708 00001.163278 3 10...". Those fields carry the
// whole free field and its three digits check by the FEBRABAN rules; the due date and value that follow are
// not known, so the rest of the line is not compared (it is the standard's, tested with the other banks).
TEST(BankSlipUnicredTest, TheFreeFieldAndItsFieldsMatchARealSlip) {
  SlipData slip;
  slip.BankNumber = kUnicred;
  slip.Agency = "1705";
  slip.Account = "200233";
  slip.AccountDigit = "7";
  slip.SlipNumber = "11632";
  slip.DueYear = 2025, slip.DueMonth = 3, slip.DueDay = 10;
  slip.ValueCents = 40000;
  EXPECT_EQ(FormattedSlipNumber(slip), "00000116327");
  EXPECT_EQ(FreeField(slip), "1705000200233700000116327");
  EXPECT_EQ(DigitableLine(BarCode(slip)).substr(0, 32), "13691705090020023370800001163278");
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

// Slip numbers with their digits as the banks print them.
struct NossoNumeroCaso {
  const char* Text;
  SlipData dados;
  const char* nossoNumero;
};

class SlipNumberDigitTest : public ::testing::TestWithParam<NossoNumeroCaso> {};

TEST_P(SlipNumberDigitTest, MatchesTheNumberTheBankPrints) {
  EXPECT_EQ(FormattedSlipNumber(GetParam().dados), GetParam().nossoNumero);
}

SlipData SoNumero(int banco, const char* numero, const char* agencia = "", const char* beneficiario = "") {
  SlipData slip;
  slip.BankNumber = banco;
  slip.SlipNumber = numero;
  slip.Agency = agencia;
  slip.Beneficiary = beneficiario;
  return slip;
}

INSTANTIATE_TEST_SUITE_P(
    Bancos, SlipNumberDigitTest,
    ::testing::Values(
        // Sicoob's worked example in its boleto API documentation: cooperative 0001, client 19, number 21-8.
        NossoNumeroCaso{"Sicoob manual", SoNumero(kSicoob, "21", "0001", "19"), "00000218"},
        // A municipal tax guide collected by CAIXA: "Nosso Número 14/260000000894448-5".
        NossoNumeroCaso{"Caixa", SoNumero(kCaixa, "260000000894448"), "142600000008944485"},
        // The Banrisul manual's double-digit examples; for 00009194 the modulo 11 first leaves a remainder
        // of 1, so the first digit 2 becomes 3.
        NossoNumeroCaso{"Banrisul remainder one", SoNumero(kBanrisul, "9194"), "0000919438"},
        NossoNumeroCaso{"Banrisul", SoNumero(kBanrisul, "9274"), "0000927422"},
        // Banco do Brasil's modulo 11 by hand: a remainder of 1 gives X, of 0 gives 0; a 6-digit agreement
        // may begin with 0.
        NossoNumeroCaso{"Banco do Brasil remainder one", BancoDoBrasil("123456", "18", "5", 2026, 1, 5, 100),
                        "12345600005X"},
        NossoNumeroCaso{"Banco do Brasil remainder zero", BancoDoBrasil("123456", "18", "13", 2026, 1, 5, 100),
                        "123456000130"},
        NossoNumeroCaso{"Banco do Brasil agreement led by zero", BancoDoBrasil("012345", "17", "7", 2026, 1, 5, 100),
                        "012345000076"},
        // The bank's 7-digit agreements begin at 1000000; zeros written before one are only padding.
        NossoNumeroCaso{"Banco do Brasil agreement 1000000", BancoDoBrasil("1000000", "17", "42", 2026, 1, 5, 100),
                        "10000000000000042"},
        NossoNumeroCaso{"Banco do Brasil agreement padded", BancoDoBrasil("001234567", "17", "42", 2026, 1, 5, 100),
                        "12345670000000042"},
        NossoNumeroCaso{"Banco do Brasil free number in wallet 16",
                        BancoDoBrasil("123456", "16", "42", 2026, 1, 5, 100, "21"), "00000000000000042"}),
    mardo::test::CaseNameOfText());

TEST(BankSlipRefusalTest, SicoobWithoutWalletOrModalityAndLongCaixaCodesAreRefused) {
  SlipData semModalidade = Sicoob("4343", "337234", "1493", 2022, 7, 6, 250000);
  semModalidade.Modality = "";
  EXPECT_THROW(BarCode(semModalidade), SlipError);
  SlipData semCarteira = Sicoob("4343", "337234", "1493", 2022, 7, 6, 250000);
  semCarteira.Wallet = " ";
  EXPECT_THROW(BarCode(semCarteira), SlipError);
  EXPECT_THROW(BarCode(Caixa("12345678", "1", 2026, 1, 5, 100)), SlipError);
}

// Banco do Brasil's agreements the bank has no layout for, and modality 21 where the bank does not allow it.
struct RecusaCaso {
  const char* Text;
  SlipData dados;
  const char* mensagem;
};

class BancoDoBrasilRefusalTest : public ::testing::TestWithParam<RecusaCaso> {};

TEST_P(BancoDoBrasilRefusalTest, RefusesWhatTheBankHasNoLayoutForSayingWhy) {
  for (auto calcular : {+[](const SlipData& dados) { return FormattedSlipNumber(dados); },
                        +[](const SlipData& dados) { return BarCode(dados); }}) {
    try {
      calcular(GetParam().dados);
      ADD_FAILURE() << "no exception";
    } catch (const SlipError& erro) {
      EXPECT_STREQ(erro.what(), GetParam().mensagem);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Convenios, BancoDoBrasilRefusalTest,
    ::testing::Values(
        RecusaCaso{"no agreement", BancoDoBrasil("", "18", "1", 2026, 1, 5, 100),
                   "Convênio do Banco do Brasil não informado"},
        // The bank's seven-digit agreements begin at 1000000: this is a six-digit one with a zero before it.
        RecusaCaso{"seven digits below 1000000", BancoDoBrasil("0123456", "18", "1", 2026, 1, 5, 100),
                   "Convênio do Banco do Brasil de 7 dígitos abaixo de 1000000: 0123456; informe o convênio de 6 "
                   "dígitos sem o zero à esquerda"},
        RecusaCaso{"below 1000000 after the padding", BancoDoBrasil("00123456", "18", "1", 2026, 1, 5, 100),
                   "Convênio do Banco do Brasil de 7 dígitos abaixo de 1000000: 00123456; informe o convênio de 6 "
                   "dígitos sem o zero à esquerda"},
        RecusaCaso{"five digits led by zero", BancoDoBrasil("01234", "18", "1", 2026, 1, 5, 100),
                   "Convênio do Banco do Brasil de 5 dígitos sem leiaute de boleto: 01234; informe o convênio como o "
                   "banco o dá, com 4, 6 ou 7 dígitos, sem zero à esquerda a mais"},
        RecusaCaso{"five digits", BancoDoBrasil("12345", "18", "1", 2026, 1, 5, 100),
                   "Convênio do Banco do Brasil de 5 dígitos sem leiaute de boleto: 12345; informe o convênio como o "
                   "banco o dá, com 4, 6 ou 7 dígitos, sem zero à esquerda a mais"},
        RecusaCaso{"modality 21 with four digits", BancoDoBrasil("4321", "16", "1", 2026, 1, 5, 100, "21"),
                   "Nosso número livre de 17 dígitos do Banco do Brasil só com convênio de 6 dígitos: 4321"},
        RecusaCaso{"modality 21 with seven digits", BancoDoBrasil("1234567", "18", "1", 2026, 1, 5, 100, "21"),
                   "Nosso número livre de 17 dígitos do Banco do Brasil só com convênio de 6 dígitos: 1234567"},
        RecusaCaso{"modality 21 in wallet 17", BancoDoBrasil("123456", "17", "1", 2026, 1, 5, 100, "21"),
                   "Nosso número livre de 17 dígitos do Banco do Brasil só nas carteiras 16 e 18: 17"},
        // Eleven digits of agreement and sequence.
        RecusaCaso{"long sequence beside four digits", BancoDoBrasil("4321", "18", "12345678", 2026, 1, 5, 100),
                   "Nosso número com mais de 7 dígitos: 12345678"},
        RecusaCaso{"long sequence beside six digits", BancoDoBrasil("123456", "18", "123456", 2026, 1, 5, 100),
                   "Nosso número com mais de 5 dígitos: 123456"}),
    mardo::test::CaseNameOfText());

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
