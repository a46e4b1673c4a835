// The card order: the number range with and without the EAN-8 digit, expiry, description and the card's
// location.

#include "api/restaurant/PedidoCartaoMardo.h"
#include "tests/api/restaurant/PedidoMardoTeste.h"
#include "tests/support/CaseName.h"
#include "tests/support/SessaoTeste.h"

#include <gtest/gtest.h>

#include <optional>

namespace mardo::test {
namespace {

// Each row sets the check-digit parameter and the card range, then gives the raw number read,
// whether NumeroValido accepts it and what CartaoDoNumero returns; Text names the case.
struct CasoNumero {
  const char* Text;
  bool DigitoEAN8;
  int64_t Numero;
  int32_t Inicio;
  int32_t Fim;
  bool Valido;
  // Cartao is the decoded card even when the number is rejected: "EAN8 fora da faixa" reads 5012,
  // drops the digit 2 and expects 501, which is outside 1..500. A wrong check digit decodes to 0.
  // Values that do not fit give no card at all, such as beyond 32 bits, nine digits, or a negative
  // with the digit on.
  std::optional<int32_t> Cartao;
};

class NumeroCartaoTest : public SessaoComParametrosTest, public ::testing::WithParamInterface<CasoNumero> {};

TEST_P(NumeroCartaoTest, FaixaDosParametros) {
  const CasoNumero& caso = GetParam();
  // The three parameters are set before either call, so both calls read the case's range and digit
  // rule.
  Parametro(zyl::TParametroEnum::MardoValidarDigitoCartao, caso.DigitoEAN8);
  Parametro(zyl::TParametroEnum::MardoIntervaloCartoes1, caso.Inicio);
  Parametro(zyl::TParametroEnum::MardoIntervaloCartoes2, caso.Fim);
  EXPECT_EQ(TPedidoCartaoMardo::NumeroValido(caso.Numero), caso.Valido);
  EXPECT_EQ(TPedidoCartaoMardo::CartaoDoNumero(caso.Numero), caso.Cartao);
}

// With the digit on, 12345670 splits into 1234567 and 0: weighted 3,1,3,1,3,1,3 the seven digits
// sum to 60, whose check digit is 0. The "faixa desde zero" case shows that a wrong digit still
// counts as valid when the range starts at 0, because the decoded 0 falls inside it.
INSTANTIATE_TEST_SUITE_P(
    Casos, NumeroCartaoTest,
    ::testing::Values(CasoNumero{"sem digito zero", false, 0, 1, 500, false, 0},
                      CasoNumero{"sem digito primeiro", false, 1, 1, 500, true, 1},
                      CasoNumero{"sem digito ultimo", false, 500, 1, 500, true, 500},
                      CasoNumero{"sem digito apos o ultimo", false, 501, 1, 500, false, 501},
                      CasoNumero{"sem digito negativo", false, -5, 1, 500, false, -5},
                      CasoNumero{"sem digito alem de 32 bits", false, 4294967297, 0, 2147483647, false, std::nullopt},
                      // 123 and its check digit 6.
                      CasoNumero{"EAN8 digito valido", true, 1236, 1, 500, true, 123},
                      CasoNumero{"EAN8 oito digitos", true, 12345670, 1, 2000000, true, 1234567},
                      CasoNumero{"EAN8 digito invalido", true, 1235, 1, 500, false, 0},
                      CasoNumero{"EAN8 digito invalido faixa desde zero", true, 1235, 0, 500, true, 0},
                      CasoNumero{"EAN8 fora da faixa", true, 5012, 1, 500, false, 501},
                      CasoNumero{"EAN8 nove digitos", true, 123456706, 0, 99999999, false, std::nullopt},
                      CasoNumero{"EAN8 negativo", true, -1236, 0, 500, false, std::nullopt}),
    CaseNameOfText{});

class PedidoCartaoMardoTest : public PedidoMardoTest {
protected:
  // Each card test starts with no expiry rows, the digit check off and the range 1 to 9999999, so
  // raw numbers such as 7 and 40 are valid cards.
  void SetUp() override {
    PedidoMardoTest::SetUp();
    Limpar({"TMrdValidadeCartoes"});
    Parametro(zyl::TParametroEnum::MardoValidarDigitoCartao, false);
    Parametro(zyl::TParametroEnum::MardoIntervaloCartoes1, 1);
    Parametro(zyl::TParametroEnum::MardoIntervaloCartoes2, 9999999);
  }
  // Binds the row of number numero and type tipo to the order idPedido; type C is a card and M a
  // table.
  static void Cartao(int numero, int idPedido, const char* tipo = "C") {
    Exec(zyl::Format("INSERT INTO TMrdMesaCartao (Numero, Tipo, IdPedidoMardo) VALUES (%d, '%s', %d)", numero, tipo,
                     idPedido));
  }
  // COALESCE turns a NULL location into an empty string, so an untouched row compares equal to "".
  static std::string Localizacao(int numero, const char* tipo = "C") {
    return Scalar(zyl::Format("SELECT COALESCE(Localizacao, '') FROM TMrdMesaCartao WHERE Numero = %d AND Tipo = '%s'",
                              numero, tipo))
        .AsString();
  }
};

TEST_F(PedidoCartaoMardoTest, TipoCartaoENomes) {
  auto cartao = TPedidoCartaoMardo::Criar(40, kAtendente);
  EXPECT_EQ(cartao->Tipo, 2);
  EXPECT_EQ(cartao->ToString(), "Cartão");
  // Descricao appends the location after a comma, and a location of blanks only is left out.
  EXPECT_EQ(cartao->Descricao(), "Cartão 40");
  cartao->Localizacao = "VARANDA";
  EXPECT_EQ(cartao->Descricao(), "Cartão 40, VARANDA");
  cartao->Localizacao = "  ";
  EXPECT_EQ(cartao->Descricao(), "Cartão 40");
  // Through the order's slot the card's range applies.
  const TPedidoMardo& pedido = *cartao;
  EXPECT_TRUE(pedido.NumeroValido(40));
  EXPECT_FALSE(pedido.NumeroValido(0));
}

// Card 40 expired the day before, 41 expires today and 42 has no row. Although 20:30 is past the
// start of the 13th, card 41 is not expired, so only the date is compared.
TEST_F(PedidoCartaoMardoTest, ValidadeComparaSoADataDeHoje) {
  // The clock stands at 13.12.2026 20:30.
  Exec("INSERT INTO TMrdValidadeCartoes (NumeroCartao, DataValidade) VALUES (40, '12.12.2026')");
  Exec("INSERT INTO TMrdValidadeCartoes (NumeroCartao, DataValidade) VALUES (41, '13.12.2026')");
  struct {
    int Numero;
    bool Expirado;
  } casos[] = {{40, true}, {41, false}, {42, false}};
  for (const auto& caso : casos) {
    auto cartao = TPedidoCartaoMardo::Criar(caso.Numero, kAtendente);
    cartao->CarregarPorNumero(caso.Numero);
    EXPECT_EQ(cartao->Expirado(), caso.Expirado) << caso.Numero;
  }
}

// With the digit check on, the card is saved under 1234567 and loaded by 12345670, the same number
// with its EAN-8 digit; the message of the failing load quotes the raw number as typed.
TEST_F(PedidoCartaoMardoTest, CarregarPorNumeroDecodificaOCartao) {
  Parametro(zyl::TParametroEnum::MardoValidarDigitoCartao, true);
  auto pedido = TPedidoCartaoMardo::Criar(1234567, kAtendente);
  pedido->Save();
  Cartao(1234567, pedido->IdMovimentacao);

  auto lido = TPedidoCartaoMardo::Criar(0, kAtendente);
  lido->CarregarPorNumero(12345670);
  EXPECT_EQ(lido->IdMovimentacao, pedido->IdMovimentacao);
  EXPECT_EQ(lido->Numero(), 1234567);

  try {
    lido->CarregarPorNumero(12345671);
    FAIL();
  } catch (const zyl::EValidationError& e) {
    EXPECT_STREQ(e.what(), "Cartão 12345671 não disponível");
  }
}

// Save writes the location only to the row of type C with the card's number that is bound to this
// order. The table row of number 7 and card 8 of the same order stay empty.
TEST_F(PedidoCartaoMardoTest, SaveGravaALocalizacaoSoNaLinhaDoCartao) {
  auto cartao = TPedidoCartaoMardo::Criar(7, kAtendente);
  cartao->Save();
  const int id = cartao->IdMovimentacao;
  Cartao(7, id);
  Cartao(7, id, "M");  // the table of the same number
  Cartao(8, id);       // another card, bound to the same order
  cartao->Localizacao = "Mesa 12";
  cartao->Save();
  EXPECT_EQ(Localizacao(7), "Mesa 12");
  EXPECT_EQ(Localizacao(7, "M"), "");
  EXPECT_EQ(Localizacao(8), "");

  // A card row bound to another order is not this card's.
  Exec(zyl::Format("UPDATE TMrdMesaCartao SET IdPedidoMardo = %d, Localizacao = NULL WHERE Tipo = 'C'", id + 1));
  // After the card rows move to order id + 1, Save finds no row of its own and writes nothing, yet
  // the order still loads by id with number 7.
  cartao->Localizacao = "BALCAO";
  cartao->Save();
  EXPECT_EQ(Localizacao(7), "");
  EXPECT_EQ(TPedidoMardo::BuscarPorId(id)->Numero(), 7);
}

}  // namespace
}  // namespace mardo::test
