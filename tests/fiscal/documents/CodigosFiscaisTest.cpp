#include "fiscal/documents/CodigosFiscais.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vexa::test {
namespace {

// FNV-1a 64 of the codes joined by '\n', as gera_codigos_fiscais.py prints it from the source lists: a
// wrong, missing or extra digit anywhere in a table changes it.
std::uint64_t ImpressaoDigital(std::span<const std::string_view> codigos) {
  std::uint64_t h = 0xcbf29ce484222325ULL;
  auto mistura = [&h](unsigned char byte) { h = (h ^ byte) * 0x100000001b3ULL; };
  for (std::size_t i = 0; i < codigos.size(); ++i) {
    if (i > 0) mistura('\n');
    for (char c : codigos[i]) mistura(static_cast<unsigned char>(c));
  }
  return h;
}

bool SoDigitos(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

struct TCasoTabela {
  const char* Nome;
  std::span<const std::string_view> Codigos;
  std::size_t Quantidade;
  std::size_t LarguraMinima, LarguraMaxima;
  std::string_view Primeiro, Ultimo;
  std::vector<std::string_view> Membros;
  std::uint64_t Impressao;
};

void PrintTo(const TCasoTabela& caso, std::ostream* os) {
  *os << caso.Nome;
}

class TabelaDeCodigosTest : public ::testing::TestWithParam<TCasoTabela> {};

TEST_P(TabelaDeCodigosTest, TemOTamanhoEAsPontasDaFonte) {
  const auto& caso = GetParam();
  EXPECT_EQ(caso.Codigos.size(), caso.Quantidade);
  EXPECT_EQ(caso.Codigos.front(), caso.Primeiro);
  EXPECT_EQ(caso.Codigos.back(), caso.Ultimo);
}

TEST_P(TabelaDeCodigosTest, CodigosSaoDigitosDeLarguraFixaSemZeroAEsquerda) {
  const auto& caso = GetParam();
  for (auto codigo : caso.Codigos) {
    EXPECT_TRUE(SoDigitos(codigo)) << codigo;
    EXPECT_GE(codigo.size(), caso.LarguraMinima) << codigo;
    EXPECT_LE(codigo.size(), caso.LarguraMaxima) << codigo;
    EXPECT_NE(codigo.front(), '0') << codigo;
  }
}

TEST_P(TabelaDeCodigosTest, EstaEmOrdemNumericaEstritamenteCrescente) {
  const auto& caso = GetParam();
  for (std::size_t i = 1; i < caso.Codigos.size(); ++i) {
    EXPECT_LT(std::stoull(std::string(caso.Codigos[i - 1])), std::stoull(std::string(caso.Codigos[i])))
        << "at " << i << ": " << caso.Codigos[i - 1] << " then " << caso.Codigos[i];
  }
}

TEST_P(TabelaDeCodigosTest, TemOsMembrosConhecidos) {
  const auto& caso = GetParam();
  for (auto membro : caso.Membros) {
    EXPECT_NE(std::find(caso.Codigos.begin(), caso.Codigos.end(), membro), caso.Codigos.end()) << membro;
  }
}

TEST_P(TabelaDeCodigosTest, ConfereComAImpressaoDigitalDaFonte) {
  const auto& caso = GetParam();
  EXPECT_EQ(ImpressaoDigital(caso.Codigos), caso.Impressao);
}

INSTANTIATE_TEST_SUITE_P(
    Tabelas, TabelaDeCodigosTest,
    ::testing::Values(
        // Brazil, Argentina, China, the United States.
        TCasoTabela{
            "Paises", CodigosPaises, 245, 3, 4, "132", "8958", {"1058", "639", "1600", "2496"}, 0x8a6417b91356a3e4ULL},
        // Buying for resale, selling bought goods in and out of the state, export; sending bought goods to an
        // exporter and buying fuel for industry, in force since 2003 but missing from the 2015 list; a
        // cooperative's entry of 2018.
        TCasoTabela{"CFOP",
                    CodigosCFOP,
                    619,
                    4,
                    4,
                    "1101",
                    "7949",
                    {"1102", "5102", "6102", "7102", "5405", "5502", "1651", "1131"},
                    0xc263f00685141414ULL},
        // São Paulo, Rio de Janeiro, Brasília, and Boa Esperança do Norte (MT), created in 2025.
        TCasoTabela{"Municipios",
                    CodigosMunicipios,
                    5572,
                    7,
                    7,
                    "1100015",
                    "9999999",
                    {"3550308", "3304557", "5300108", "5101837"},
                    0x0d485ff61d4cf962ULL}),
    [](const auto& info) { return std::string(info.param.Nome); });

// IBGE's seventh digit checks the first six (weights 1,2,1,2,1,2, digits of each product summed, complement
// to ten); it catches any single wrong digit. These nine codes were issued without it.
TEST(CodigosMunicipiosTest, CadaCodigoFechaComODigitoVerificadorDoIBGE) {
  constexpr std::array<std::string_view, 9> kSemDigitoValido{"2201919", "2201988", "2202251", "2611533", "3117836",
                                                             "3152131", "4305871", "5203939", "5203962"};
  auto digito = [](std::string_view codigo) {
    int soma = 0;
    for (int i = 0; i < 6; ++i) {
      int produto = (codigo[i] - '0') * (i % 2 == 0 ? 1 : 2);
      soma += produto / 10 + produto % 10;
    }
    return static_cast<char>('0' + (10 - soma % 10) % 10);
  };
  for (auto codigo : std::span(CodigosMunicipios).first(CodigosMunicipios.size() - 1)) {
    bool excecao = std::find(kSemDigitoValido.begin(), kSemDigitoValido.end(), codigo) != kSemDigitoValido.end();
    EXPECT_EQ(digito(codigo) == codigo[6], !excecao) << codigo;
  }
}

// The NF-e takes a CFOP that starts with 1, 2, 3 (entries) or 5, 6, 7 (exits); the headings of the table's
// groups (x000, xy00, xy50) are not operations and stay out.
TEST(CodigosCFOPTest, SoOperacoesDeEntradaOuSaidaSemOsTitulosDosGrupos) {
  for (auto codigo : CodigosCFOP) {
    EXPECT_NE(std::string_view("123567").find(codigo[0]), std::string_view::npos) << codigo;
    EXPECT_NE(codigo.substr(2), "00") << codigo;
    EXPECT_NE(codigo.substr(2), "50") << codigo;
  }
}

}  // namespace
}  // namespace vexa::test
