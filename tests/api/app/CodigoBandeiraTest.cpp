// The card brand a payment terminal writes, turned into the brand code of card transactions.

#include "api/app/CodigoBandeira.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace mardo {
namespace {

struct TCasoBandeira {
  const char* Nome;  // of the case
  const char* Texto;
  int Codigo;
};

// The list of tests shows the text.
void PrintTo(const TCasoBandeira& caso, std::ostream* os) {
  *os << "'" << caso.Texto << "'";
}

class CodigoBandeiraTest : public ::testing::TestWithParam<TCasoBandeira> {};

TEST_P(CodigoBandeiraTest, NormalisesAndLooksUpTheWholeText) {
  EXPECT_EQ(CodigoBandeira(GetParam().Texto), GetParam().Codigo) << "'" << GetParam().Texto << "'";
}

// Every row of the table, each reached through one of the normalisations.
INSTANTIATE_TEST_SUITE_P(
    Tabela, CodigoBandeiraTest,
    ::testing::Values(TCasoBandeira{"Visa", "visa", 0}, TCasoBandeira{"Mastercard", "Mastercard", 1},
                      TCasoBandeira{"AmericanExpress", "American Express", 2},
                      TCasoBandeira{"Sorocred", "Soro.Cred", 3}, TCasoBandeira{"DinersClub", "Diners Club", 4},
                      TCasoBandeira{"Elo", "  elo  ", 5}, TCasoBandeira{"Hipercard", "HiperCard", 6},
                      TCasoBandeira{"Aura", "Aura", 7}, TCasoBandeira{"Cabal", "CABAL", 8},
                      TCasoBandeira{"Alelo", "a-l-e-l-o", 9}, TCasoBandeira{"Banescard", "Banes-card", 10},
                      TCasoBandeira{"Calcard", "Cal Card", 11}, TCasoBandeira{"Credz", "credz", 12},
                      TCasoBandeira{"Discover", "Discover.", 13}, TCasoBandeira{"GoodCard", "Good Card", 14},
                      TCasoBandeira{"GreenCard", "Green.Card", 15}, TCasoBandeira{"Hiper", "Hiper", 16},
                      TCasoBandeira{"Jcb", "J.C.B.", 17}, TCasoBandeira{"Mais", "Mais!", 18},
                      TCasoBandeira{"Maxvan", "Max Van", 19}, TCasoBandeira{"Policard", "Poli-Card", 20},
                      TCasoBandeira{"RedeCompras", "Rede Compras", 21}, TCasoBandeira{"Sodexo", "SODEXO", 22},
                      TCasoBandeira{"ValeCard", "Vale Card", 23}, TCasoBandeira{"Verocheque", "Vero-Cheque", 24},
                      TCasoBandeira{"Vr", "v r", 25}, TCasoBandeira{"Ticket", "Ticket", 26},
                      TCasoBandeira{"Outros", "outros", 27}),
    [](const auto& info) { return std::string(info.param.Nome); });

INSTANTIATE_TEST_SUITE_P(
    Regras, CodigoBandeiraTest,
    ::testing::Values(TCasoBandeira{"AmericanExpressComHifen", "american-express", 2},
                      TCasoBandeira{"AmericanExpressMaiusculo", "AMERICAN EXPRESS", 2},
                      TCasoBandeira{"LetraAcentuadaCaiNaoViraSemAcento", "Crédz",
                                    -1},                                      // "CRDZ": dropped, not folded to E
                      TCasoBandeira{"AcentoCombinadoCai", "Elo\xCC\x81", 5},  // o + combining acute accent
                      TCasoBandeira{"SimboloCai", "Visa\xC2\xAE", 0},         // the registered sign
                      TCasoBandeira{"InteiroComBrancos", " 7 ", 7}, TCasoBandeira{"InteiroComTabulacao", "\t12\t", 12},
                      TCasoBandeira{"InteiroForaDaTabela", "99", 99}, TCasoBandeira{"InteiroNegativo", "-3", -3},
                      TCasoBandeira{"DigitosSeparadosNaoSaoInteiro", "1 2", -1},  // normalised "12", not a brand
                      TCasoBandeira{"NumeroEmTexto", "7a", -1}, TCasoBandeira{"Vazio", "", 0},
                      TCasoBandeira{"Brancos", "   ", 0}, TCasoBandeira{"Amex", "Amex", -1},
                      TCasoBandeira{"PrefixoNaoBasta", "Visa Electron", -1}, TCasoBandeira{"SoPontuacao", "-.-", -1}),
    [](const auto& info) { return std::string(info.param.Nome); });

}  // namespace
}  // namespace mardo
