/*
 * Tests the card transaction type: descriptions and text by kind, brand and instalments, the
 * letter codes and name tables, the validation messages, and the round trip through the flat
 * RTransacaoCartao record. The parameterised suite runs each TCasoDescricao row through the same
 * setup and checks both outputs.
 */
#include "orders/TransacaoCartao.h"
#include "tests/support/CaseName.h"

#include <gtest/gtest.h>

namespace vexa {
namespace {

using zyl::Currency;

// One row. Text names the case, and Descricao and Texto are the expected results of Descricao()
// and ToString().
struct TCasoDescricao {
  std::string Text;
  uint8_t Tipo;
  uint8_t Bandeira;
  int Parcelas;
  double Valor;
  std::string Descricao;
  std::string Texto;
};

class DescricaoCartaoTest : public ::testing::TestWithParam<TCasoDescricao> {};

TEST_P(DescricaoCartaoTest, NamesKindBrandAndInstalmentsOrAmount) {
  const TCasoDescricao& caso = GetParam();
  // Starts from a card with the row's amount, then overrides kind, brand and instalments, so only
  // these four inputs vary between rows.
  TTransacaoCartao cartao = TTransacaoCartao::CreateComValor(1, Currency::FromDouble(caso.Valor));
  cartao.Tipo = caso.Tipo;
  cartao.Bandeira = caso.Bandeira;
  cartao.SetQtdeParcela(caso.Parcelas);
  EXPECT_EQ(cartao.Descricao(), caso.Descricao);
  EXPECT_EQ(cartao.ToString(), caso.Texto);
}

// Instalments appear only in Descricao and only above one, while ToString shows the amount
// instead; the row with kind 5 and amount 0 shows just "Cartão" in both.
INSTANTIATE_TEST_SUITE_P(
    Cartoes, DescricaoCartaoTest,
    ::testing::Values(TCasoDescricao{"credito visa 3x", 1, 0, 3, 150, "Cartão de Crédito Visa em 3x",
                                     "Cartão de Crédito Visa R$ 150,00"},
                      TCasoDescricao{"credito visa 6x", 1, 0, 6, 1234.5, "Cartão de Crédito Visa em 6x",
                                     "Cartão de Crédito Visa R$ 1234,50"},
                      TCasoDescricao{"frota policard", 3, 20, 1, 80, "Cartão de Frota Policard",
                                     "Cartão de Frota Policard R$ 80,00"},
                      TCasoDescricao{"indefinido outros", 5, 27, 1, 0, "Cartão", "Cartão"},
                      // 0 instalments count as 1: nothing to show.
                      TCasoDescricao{"zero parcelas", 0, 27, 0, 10, "Cartão de Débito", "Cartão de Débito R$ 10,00"}),
    mardo::test::CaseNameOfText());

TEST(TransacaoCartaoTest, LettersConvertBothWays) {
  const std::string letras = "DCVFP-";
  // Kinds 0 to 5 map to the letters in order, so kind 1 is "C" and kind 5 is "-", and each letter
  // maps back to its kind.
  for (uint8_t tipo = 0; tipo <= 5; ++tipo) {
    EXPECT_EQ(LetraTipoCartao(tipo), letras.substr(tipo, 1));
    EXPECT_EQ(TipoCartaoDaLetra(LetraTipoCartao(tipo)), tipo);
  }
  EXPECT_EQ(TipoCartaoDaLetra("Credito"), 1);  // the first character decides
  // Unknown text and empty text both fall back to kind 5.
  EXPECT_EQ(TipoCartaoDaLetra("X"), 5);
  EXPECT_EQ(TipoCartaoDaLetra(""), 5);
  EXPECT_STREQ(NomeBandeiraCartao(4), "Diners Club");
  EXPECT_STREQ(NomeBandeiraCartao(99), "Outros");
  EXPECT_STREQ(NomeFormaCaptura(2), "Pinpad (TEF)");
  EXPECT_STREQ(NomeStatusTransacaoCartao(3), "Cancelada");
}

TEST(TransacaoCartaoTest, ValidationNamesAmountThenAcquirer) {
  zyl::TErrorList erros;
  TTransacaoCartao cartao;
  // Both faults are reported together, the amount first, joined by CRLF.
  EXPECT_FALSE(cartao.Validate(erros));
  EXPECT_EQ(erros.GetText(),
            "Valor inválido para a transação com cartão!\r\nNão foi definido a Adquirente para o cartão!");

  cartao =
      TTransacaoCartao::CreateComAdquirente(0, 5, RAdquirente{"STONE", "16501555000157", {}}, Currency::FromInt(5));
  // The list held two errors before this call, so a Count of 0 shows that Validate clears it
  // before checking.
  EXPECT_TRUE(cartao.Validate(erros));
  EXPECT_EQ(erros.Count(), 0);
}

TEST(TransacaoCartaoTest, TheFlatRecordCarriesEveryField) {
  RTransacaoCartao dados;
  dados.NSU = "000123";
  dados.NumeroAutorizacao = "A1B2";
  dados.QtdeParcela = 0;
  dados.Valor = 99.9;
  dados.FormaCaptura = 2;
  dados.Tipo = 1;
  dados.Bandeira = 5;
  dados.Adquirente = RAdquirente{"REDE", "01425787000104", {}};
  const TTransacaoCartao cartao = TTransacaoCartao::CreateComDados(dados);
  // Zero instalments are read as one.
  EXPECT_EQ(cartao.QtdeParcela, 1);
  EXPECT_EQ(cartao.Valor, Currency::FromDouble(99.9));

  RTransacaoCartao volta;
  cartao.ParaRegistro(volta);
  // Set to 1 so that the expected record matches what the card holds after that normalising.
  dados.QtdeParcela = 1;
  EXPECT_EQ(volta.NSU + volta.NumeroAutorizacao + volta.Adquirente.CNPJ,
            dados.NSU + dados.NumeroAutorizacao + dados.Adquirente.CNPJ);
  EXPECT_EQ(std::make_tuple(volta.QtdeParcela, volta.Valor, volta.FormaCaptura, volta.Tipo, volta.Bandeira),
            std::make_tuple(1, 99.9, uint8_t{2}, uint8_t{1}, uint8_t{5}));
  EXPECT_TRUE(cartao.Equals(TTransacaoCartao::CreateComDados(dados)));
  // Changing only the acquirer's CNPJ makes Equals fail, so the acquirer takes part in the
  // comparison.
  dados.Adquirente.CNPJ = "16501555000157";
  EXPECT_FALSE(cartao.Equals(TTransacaoCartao::CreateComDados(dados)));
}

}  // namespace
}  // namespace vexa
