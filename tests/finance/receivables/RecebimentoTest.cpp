/*
 * Tests the order receipt: how its total and balance add up the payment means, how it reports cash
 * with and without the register, and what texts it builds for the order. They also check that an
 * empty posting list rejects index 0, and that registering the financial services makes the
 * factory build receipts and plans by origin type. The last test saves the registered services
 * first and restores them at the end, so later tests see the same services.
 */
#include "finance/RegistroServicosFinanceiros.h"
#include "finance/receivables/Parcelamento.h"
#include "finance/receivables/RecebimentoPedido.h"

#include "catalog/sales/CondicaoPagto.h"
#include "foundation/util/Exception.h"
#include "tests/support/SessaoTeste.h"

#include <gtest/gtest.h>

#include <memory>

namespace vexa {
namespace {

using zyl::Currency;

// Builds a Currency from a double, so amounts read as plain numbers in the tests.
Currency Reais(double valor) {
  return Currency::FromDouble(valor);
}

// Total: 100 cash + 1 register cash + 20 cheque + 30 card + 15 store credit + 2 + 3 + 4 + 6 + 7 +
// 8 = 196, less 20 cash change and 0.5 change as credit, gives 175.5. Balance: 200 − 175.5 = 24.5.
TEST(RecebimentoTest, TotalAddsEveryMeansLessTheChange) {
  TRecebimentoPedido recebimento;
  recebimento.SetValor(Reais(200));
  recebimento.SetUsaRegistradora(false);
  recebimento.SetValorDinheiro(Reais(100));  // into the default cash box
  recebimento.ValorDinheiroRegistradora = Reais(1);
  TChequeRecebido cheque;
  cheque.Valor = Reais(20);
  recebimento.AdicionarCheque(cheque);
  recebimento.AdicionarTransacaoCartao(TTransacaoCartao::CreateComValor(1, Reais(30)));
  recebimento.AdicionarParcelaCrediario(Reais(10), zyl::EncodeDate(2026, 4, 1));
  recebimento.AdicionarParcelaCrediario(Reais(5), zyl::EncodeDate(2026, 5, 1));
  recebimento.ValorConvenio = Reais(2);
  recebimento.ValorCreditoUtilizado = Reais(3);
  recebimento.ValorValeTroco = Reais(4);
  recebimento.ValorTicket = Reais(6);
  recebimento.SetValorSemFinanceiro(Reais(7));
  recebimento.ValorOutros = Reais(8);
  recebimento.Troco.DinheiroCaixa = Reais(20);
  recebimento.Troco.ValorCredito = Reais(0.5);

  EXPECT_EQ(recebimento.GetValorDinheiro(), Reais(100));
  // Instalments are numbered in the order they are added, so the second one added is number 2.
  EXPECT_EQ(recebimento.GetParcelasCrediario().back().Numero, 2);
  EXPECT_EQ(recebimento.GetTotalCrediario(), Reais(15));
  EXPECT_EQ(recebimento.ValorTotal(), Reais(175.5));
  EXPECT_EQ(recebimento.Saldo(), Reais(24.5));

  // Clear resets the owed value, the total and the three lists of cheques, card transactions and
  // instalments.
  recebimento.Clear();
  EXPECT_EQ(recebimento.GetValor(), Currency());
  EXPECT_EQ(recebimento.ValorTotal(), Currency());
  EXPECT_TRUE(recebimento.GetCheques().empty());
  EXPECT_TRUE(recebimento.GetTransacoesCartao().empty());
  EXPECT_TRUE(recebimento.GetParcelasCrediario().empty());
}

TEST(RecebimentoTest, BalanceIsRoundedToCentsAndCashFollowsTheRegisterChoice) {
  TRecebimentoPedido recebimento;
  recebimento.SetValor(Reais(10));
  recebimento.ValorOutros = Reais(9.999);
  // 10 − 9.999 leaves 0.001, which the balance shows as zero.
  EXPECT_EQ(recebimento.Saldo(), Currency());
  // Received more than owed: the balance goes negative (the order keeps its own floor).
  recebimento.ValorOutros = Reais(12.345);
  // 10 − 12.345 = −2.345, and the test expects −2.34.
  EXPECT_EQ(recebimento.Saldo(), Reais(-2.34));

  recebimento.Modificado = false;
  // The receipt is new here and uses the register, so this cash goes into
  // ValorDinheiroRegistradora and marks the receipt modified.
  recebimento.SetValorDinheiro(Reais(15));
  EXPECT_TRUE(recebimento.Modificado);
  EXPECT_EQ(recebimento.ValorDinheiroRegistradora, Reais(15));
  recebimento.SetUsaRegistradora(false);
  // Without the register, the 15 held for the register is not reported as cash.
  EXPECT_EQ(recebimento.GetValorDinheiro(), Currency());
}

TEST(RecebimentoTest, OrderReceiptTextsAndCredit) {
  TRecebimentoPedido recebimento;
  recebimento.SetIdPedido(123);
  recebimento.SetCliente(CriarClienteRec(42, "MARIA", ""));
  recebimento.SetCreditoDisponivel(Reais(12.5));
  // The order id is padded to seven digits and followed by the client's name in brackets; the
  // client code in HistoricoCliente is padded to five.
  EXPECT_EQ(recebimento.Historico(), "Registro de pedido: 0000123 [MARIA]");
  EXPECT_EQ(recebimento.HistoricoCliente(), "Registro de pedido CLIENTE: 00042-MARIA");
  EXPECT_EQ(recebimento.DocumentoOrigem(), "0000123");
  EXPECT_EQ(recebimento.GetCreditoDisponivel(), Reais(12.5));
  EXPECT_EQ(recebimento.TipoCredito, 2);
  EXPECT_EQ(CodigoTipoOrigem(recebimento.TipoOrigem), "VDA");
  // Origin 18 has a description, while 19 has no code and yields "---".
  EXPECT_EQ(DescricaoTipoOrigem(18), "Devolução de compra");
  EXPECT_EQ(CodigoTipoOrigem(19), "---");
}

TEST(RecebimentoTest, AnEmptyPostingListHasNoPosting) {
  TTransacoesFinanceiras lancamentos;
  EXPECT_EQ(lancamentos.GetCount(), 0);
  EXPECT_THROW(lancamentos.EhPix(0), zyl::ZylException);
  EXPECT_THROW(lancamentos.AdicionarCopia(lancamentos, 0), zyl::ZylException);
}

using RegistroServicosFinanceirosTest = mardo::test::SessaoTest;

TEST_F(RegistroServicosFinanceirosTest, StartUpRegistersReceiptsAndPlans) {
  TServicosFinanceiros anteriores = ServicosFinanceiros();
  RegistrarServicosFinanceiros();
  std::unique_ptr<IFinanceiro> financeiro = ServicosFinanceiros().CriarRecebimento(1);
  // The order reaches its receipt through each interface of the port.
  auto* pedido = dynamic_cast<IRecebimentoPedido*>(financeiro.get());
  ASSERT_NE(pedido, nullptr);
  EXPECT_NE(dynamic_cast<IRecebimento*>(financeiro.get()), nullptr);
  pedido->SetIdPedido(7);
  EXPECT_EQ(dynamic_cast<TRecebimentoPedido&>(*financeiro).DocumentoOrigem(), "0000007");
  std::unique_ptr<IFinanceiro> devolucao = ServicosFinanceiros().CriarRecebimento(18);
  // Origin 18 yields a plain TRecebimento that keeps that origin, not an order receipt.
  EXPECT_EQ(dynamic_cast<IRecebimentoPedido*>(devolucao.get()), nullptr);
  EXPECT_EQ(dynamic_cast<TRecebimento&>(*devolucao).TipoOrigem, 18);
  EXPECT_NE(ServicosFinanceiros().CriarRecebimentoPedido(), nullptr);
  std::unique_ptr<TCondicaoPagto> condicao = zyl::NewRecord<TCondicaoPagto>();
  EXPECT_NE(dynamic_cast<TParcelamento*>(ServicosFinanceiros().CriarParcelamento(*condicao).get()), nullptr);
  ServicosFinanceiros() = anteriores;
}

}  // namespace
}  // namespace vexa
