/*
 * Checks ValidarIE and FormatarIE over one valid example for each state rule. Each example must
 * pass with and without separators. It must fail with a check digit changed, with too few or too
 * many digits, with a letter inside, or under another state. It must also format back to exactly
 * the way it is written. Fixed-text tests pin each complaint, the loose reading of case and of the
 * exemption word, texts that no mask fits, and Goiás values where two check digits are both
 * accepted.
 */
#include "foundation/util/Validators.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace zyl {
namespace {

// This complaint is shared by the parameterised cases and the fixed-text tests, which compare
// against it exactly.
const char* const kDigitoInvalido = "Dígito verificador inválido";

// Digitos indexes the separator-free text. In "24000004-8" the digits 2400000 4 fill positions 0
// to 7, so position 8 is the final 8.
struct TCasoIE {
  const char* Nome;
  const char* UF;
  const char* IE;               // a valid registration as the state's rule writes it
  std::vector<size_t> Digitos;  // positions of the check digits among the characters that are not separators
  const char* OutraUF;          // a state whose rule refuses it
};

// Lets gtest print a failing case as its state and registration.
void PrintTo(const TCasoIE& c, std::ostream* os) {
  *os << c.UF << " " << c.IE;
}

bool Separador(char c) {
  return c == '.' || c == '-' || c == '/' || c == ' ';
}

// The text with the n-th non-separator character changed to the next digit.
std::string MudarDigito(std::string texto, size_t n) {
  for (char& c : texto) {
    if (Separador(c)) continue;
    if (n-- == 0) {
      c = static_cast<char>('0' + (c - '0' + 1) % 10);
      break;
    }
  }
  return texto;
}

std::string SemSeparadores(const std::string& texto) {
  std::string resultado;
  for (char c : texto)
    if (!Separador(c)) resultado += c;
  return resultado;
}

class InscricaoEstadualTest : public ::testing::TestWithParam<TCasoIE> {};

TEST_P(InscricaoEstadualTest, FollowsTheStateRule) {
  const TCasoIE& c = GetParam();
  EXPECT_EQ(ValidarIE(c.IE, c.UF), "");
  EXPECT_EQ(ValidarIE(SemSeparadores(c.IE), c.UF), "");
  for (size_t posicao : c.Digitos) EXPECT_EQ(ValidarIE(MudarDigito(c.IE, posicao), c.UF), kDigitoInvalido) << posicao;

  std::string digitos = SemSeparadores(c.IE);
  // Seven digits must be too short for every state in the table, and seven extra zeros too long.
  // The test uses find rather than equality because the complaint goes on to list the lengths that
  // state accepts.
  EXPECT_NE(ValidarIE(digitos.substr(0, 7), c.UF).find("Quantidade de dígitos inválida"), std::string::npos);
  EXPECT_NE(ValidarIE(digitos + "0000000", c.UF).find("Quantidade de dígitos inválida"), std::string::npos);
  std::string comLetra = digitos;
  // Position 4 of the bare digits is never the leading P of the rural-producer form, so the
  // complaint must be about characters rather than about a wrong start.
  comLetra[4] = 'A';
  EXPECT_EQ(ValidarIE(comLetra, c.UF), "Caracteres inválidos na inscrição estadual");
  EXPECT_EQ(ValidarIE("ISENTO", c.UF), "");
  EXPECT_EQ(ValidarIE("", c.UF), "Inscrição estadual não informada");
  EXPECT_EQ(ValidarIE("   ", c.UF), "Inscrição estadual não informada");
  // Each OutraUF was chosen so that its rule refuses the example, whether by length, start or
  // check digit.
  EXPECT_NE(ValidarIE(c.IE, c.OutraUF), "") << c.OutraUF;
}

// The examples are written as each state writes them: the digits alone come back in that form.
TEST_P(InscricaoEstadualTest, FormatsByTheStateMask) {
  const TCasoIE& c = GetParam();
  EXPECT_EQ(FormatarIE(SemSeparadores(c.IE), c.UF), c.IE);
  // Spaces around the text are trimmed before the mask is applied.
  EXPECT_EQ(FormatarIE(" " + std::string(c.IE) + " ", c.UF), c.IE);
}

// The registrations are the worked examples of the states' published rules, except where marked.
INSTANTIATE_TEST_SUITE_P(
    States, InscricaoEstadualTest,
    ::testing::Values(
        TCasoIE{"AC", "AC", "01.004.823/001-12", {11, 12}, "DF"}, TCasoIE{"AL", "AL", "24000004-8", {8}, "RR"},
        TCasoIE{"AM", "AM", "04.155.237-7", {8}, "AP"},  // computed by the rule
        TCasoIE{"AP", "AP", "03.012.345-9", {8}, "AM"},
        TCasoIE{"AP_SecondRange", "AP", "03.017.007-1", {8}, "AM"},  // computed: 11 becomes 1 here
        TCasoIE{"AP_ThirdRange", "AP", "03.019.029-0", {8}, "AL"},   // computed: 11 becomes 0 here
        TCasoIE{"BA_8Mod10", "BA", "123456-63", {6, 7}, "SP"}, TCasoIE{"BA_8Mod11", "BA", "612345-57", {6, 7}, "SP"},
        TCasoIE{"BA_9Mod10", "BA", "1234567-48", {7, 8}, "SP"}, TCasoIE{"BA_9Mod11", "BA", "1623456-51", {7, 8}, "SP"},
        TCasoIE{"CE", "CE", "06000001-5", {8}, "MA"}, TCasoIE{"DF", "DF", "07.300001.001-09", {11, 12}, "AC"},
        TCasoIE{"ES", "ES", "99999999-0", {8}, "RS"}, TCasoIE{"GO", "GO", "10.987.654-7", {8}, "MS"},
        TCasoIE{"MA", "MA", "12000038-5", {8}, "GO"}, TCasoIE{"MG", "MG", "062.307.904/0081", {11, 12}, "AC"},
        TCasoIE{"MS", "MS", "28.312.345-1", {8}, "RR"},  // computed by the rule
        TCasoIE{"MT_11", "MT", "0013000001-9", {10}, "SP"},
        TCasoIE{"MT_9", "MT", "13.000.001-9", {8}, "SP"},  // the same number without its leading zeros
        TCasoIE{"PA", "PA", "15-999999-5", {8}, "AP"}, TCasoIE{"PB", "PB", "06000001-5", {8}, "AL"},
        TCasoIE{"PE_9", "PE", "0321418-40", {7, 8}, "RJ"}, TCasoIE{"PE_14", "PE", "18.1.001.0000004-9", {13}, "RO"},
        TCasoIE{"PI", "PI", "19.301.656-7", {8}, "MA"}, TCasoIE{"PR", "PR", "123.45678-50", {8, 9}, "RS"},
        TCasoIE{"RJ", "RJ", "99.999.99-3", {7}, "BA"}, TCasoIE{"RN_9", "RN", "20.040.040-1", {8}, "RR"},
        TCasoIE{"RN_10", "RN", "20.0.040.040-0", {9}, "RR"}, TCasoIE{"RO", "RO", "0000000062521-3", {13}, "SP"},
        TCasoIE{"RR", "RR", "24006628-1", {8}, "AL"}, TCasoIE{"RS", "RS", "224/3658792", {9}, "PR"},
        TCasoIE{"SC", "SC", "251.040.852", {8}, "AL"}, TCasoIE{"SE", "SE", "27123456-3", {8}, "AL"},
        TCasoIE{"SP", "SP", "110.042.490.114", {8, 11}, "MG"},
        TCasoIE{"SP_RuralProducer", "SP", "P-01100424.3/002", {9}, "PR"},
        TCasoIE{"TO_11", "TO", "29.01.022783-6", {10}, "SP"},
        TCasoIE{"TO_9", "TO", "29.022.783-6", {8}, "MA"}),  // the 11-digit example without its kind code
    [](const ::testing::TestParamInfo<TCasoIE>& info) { return std::string(info.param.Nome); });

TEST(InscricaoEstadualTextsTest, EachFailureKindHasItsComplaint) {
  // The state code is quoted back exactly as given, even when it is empty.
  EXPECT_EQ(ValidarIE("123", "ZZ"), "UF desconhecida: \"ZZ\"");
  EXPECT_EQ(ValidarIE("123", ""), "UF desconhecida: \"\"");
  // Eleven digits for SP. When a state accepts several lengths, the complaint lists all of them,
  // as the PE and MT cases show.
  EXPECT_EQ(ValidarIE("11004249011", "SP"),
            "Quantidade de dígitos inválida: a inscrição estadual de SP tem 12 dígitos");
  EXPECT_EQ(ValidarIE("1234567", "PE"),
            "Quantidade de dígitos inválida: a inscrição estadual de PE tem 9 ou 14 dígitos");
  EXPECT_EQ(ValidarIE("1234567", "MT"),
            "Quantidade de dígitos inválida: a inscrição estadual de MT tem 9, 10 ou 11 dígitos");
  // Only the leading 01 of the valid AC example became 02, so the start check is what refuses it.
  EXPECT_EQ(ValidarIE("02.004.823/001-12", "AC"), "Início inválido para a inscrição estadual de AC");
  EXPECT_EQ(ValidarIE("110.042.490.114#", "SP"), "Caracteres inválidos na inscrição estadual");
  // The P form is valid for SP, but under RJ the letter is only a character error.
  EXPECT_EQ(ValidarIE("P-01100424.3/002", "RJ"), "Caracteres inválidos na inscrição estadual");
  EXPECT_EQ(ValidarIE("110.042.490.115", "SP"), kDigitoInvalido);
}

TEST(InscricaoEstadualTextsTest, LettersAndExemptionAreReadLoosely) {
  EXPECT_EQ(ValidarIE(" isento ", "zz"), "");  // exempt whatever the state
  EXPECT_EQ(ValidarIE("110.042.490.114", "sp"), "");
  EXPECT_EQ(ValidarIE("p-01100424.3/002", "SP"), "");
  EXPECT_EQ(ValidarIE("01100424P3002", "SP"), "Caracteres inválidos na inscrição estadual");  // P only leads
  EXPECT_EQ(ValidarIE("29.04.022783-6", "TO"), kDigitoInvalido);  // kind code 04 does not exist
}

TEST(InscricaoEstadualTextsTest, TextsNoMaskFitsComeBackAsTyped) {
  EXPECT_EQ(FormatarIE(" ISENTO ", "SP"), "ISENTO");
  EXPECT_EQ(FormatarIE("110042490114", "ZZ"), "110042490114");
  EXPECT_EQ(FormatarIE("11004249011", "SP"), "11004249011");  // one digit short
  EXPECT_EQ(FormatarIE("12345#678", "SC"), "12345#678");
  EXPECT_EQ(FormatarIE("110042490114", "sp"), "110.042.490.114");
  EXPECT_EQ(FormatarIE("P011004243002", "SP"), "P-01100424.3/002");
  EXPECT_EQ(FormatarIE("P011004243002", "RJ"), "P011004243002");  // only São Paulo has rural producers
}

TEST(InscricaoEstadualTextsTest, GoiasAcceptsBothDigitsWhereTheRuleChanged) {
  // 10.110.006: remainder 1, inside the range that older publications gave 1.
  EXPECT_EQ(ValidarIE("10.110.006-0", "GO"), "");
  EXPECT_EQ(ValidarIE("10.110.006-1", "GO"), "");
  // For this number only 0 is accepted, so taking both digits is limited to the changed range.
  EXPECT_EQ(ValidarIE("10.200.000-0", "GO"), "");
  EXPECT_EQ(ValidarIE("10.200.000-1", "GO"), kDigitoInvalido);
  EXPECT_EQ(ValidarIE("11.094.402-0", "GO"), "");
  EXPECT_EQ(ValidarIE("11.094.402-1", "GO"), "");
}

}  // namespace
}  // namespace zyl
