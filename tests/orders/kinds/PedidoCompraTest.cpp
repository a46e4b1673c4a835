/*
 * Tests the purchase order kind on the purchase fixture. It covers defaults, lines that hold
 * ordered stock tied to purchase requests in TEstSolicitacao, and finishing by nature. It also
 * covers receipt and its undo per company, remainder requests for quantities an invoice lacked or
 * exceeded, cancellation, copies, and the payment and payable built for the supplier. Tests that
 * work over either finance run as TEST_P over fake and real; those reading fake objects' fields
 * stay TEST_F.
 */
#include "finance/payables/Pagamento.h"
#include "foundation/util/Clock.h"
#include "orders/kinds/PagamentoCompra.h"
#include "tests/orders/FinanceiroDosTestes.h"
#include "tests/orders/kinds/PedidoCompraTeste.h"
#include "tests/support/CaseName.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vexa::test {
namespace {

using zyl::Currency;

// dynamic_cast on a reference throws std::bad_cast when the base is not the fake, so this helper
// only works with fake finance installed.
TPagamentoFalso& PagamentoBase(TPedidoCompra& compra) {
  return dynamic_cast<TPagamentoFalso&>(compra.Pagamento().Base());
}

// The origin kind the purchase's payment was made for, by the fake or by finance.
uint8_t TipoDoPagamento(TPedidoCompra& compra) {
  // Tries the real payment first and falls back to the fake, so it works in both instantiations.
  if (auto* financeiro = dynamic_cast<TPagamento*>(&compra.Pagamento().Base())) return financeiro->TipoOrigem;
  return PagamentoBase(compra).Tipo;
}

std::string Status(int idSolicitacao) {
  return zyl::QueryScalar("SELECT Status FROM TEstSolicitacao WHERE IdSolicitacao = " + std::to_string(idSolicitacao))
      .AsString();
}

int IdPedidoDaSolicitacao(int idSolicitacao) {
  // COALESCE turns a request with no order into 0.
  return zyl::QueryScalar("SELECT COALESCE(IdPedido, 0) FROM TEstSolicitacao WHERE IdSolicitacao = " +
                          std::to_string(idSolicitacao))
      .AsInteger();
}

// A purchase's own steps over either finance. The tests that read the fake payment or payable stay TEST_F.
using CompraFinanceiroTest = TComFinanceiro<CompraTest>;
INSTANTIATE_FINANCEIRO_FALSO_E_REAL(CompraFinanceiroTest);

// ---- creation and lines ---------------------------------------------------------------------------------

TEST_P(CompraFinanceiroTest, ANewPurchaseOrderIsKindElevenPendingUnderNatureEleven) {
  std::unique_ptr<TPedidoCompra> compra = NovaCompra();
  EXPECT_EQ(compra->TipoVenda, tvCompra);
  EXPECT_EQ(compra->Status, 1);
  EXPECT_EQ(compra->IdNatureza, kNaturezaCompra);
  EXPECT_TRUE(compra->Forma_Pagamento.empty());
  EXPECT_EQ(compra->ProdutosComDiferenca().Count(), 0);
  EXPECT_EQ(compra->Itens().ItemClass, &zyl::RecordClassOf<TItemPedidoCompra>());
  EXPECT_EQ(TipoDoPagamento(*compra), TPagamentoCompra::kTipoOrigem);
  // The supplier is the recipient of a purchase.
  EXPECT_EQ(compra->GetDestinatario().GetNome(), "DISTRIBUIDORA ALFA LTDA");
}

TEST_P(CompraFinanceiroTest, LinesHoldTheOrderedQuantityOnOrderAndNothingAvailable) {
  const int idSolicitacao = Solicitacao(10, 4);
  std::unique_ptr<TPedidoCompra> compra = NovaCompra();
  AdicionarLinha(*compra, 10, 4, idSolicitacao);
  compra->Forma_Pagamento = "30/60 DIAS";
  compra->Save();

  const int movimento = compra->Itens().GetItem(0).IdMovimento;
  // A purchase line's movement is type 14 and holds its 4 units as ordered stock, none available,
  // linked to the request.
  EXPECT_EQ(Coluna("IdTipoMovimento", movimento), 14);
  EXPECT_EQ(Coluna("EstPedido", movimento), 4);
  EXPECT_EQ(Coluna("EstDisponivel", movimento), 0);
  EXPECT_EQ(Coluna("IdSolicitacao", movimento), idSolicitacao);

  std::unique_ptr<TPedidoCompra> lida = zyl::NewRecord<TPedidoCompra>();
  lida->Load(compra->IdPedido);
  EXPECT_EQ(lida->Forma_Pagamento, "30/60 DIAS");
  auto& linha = dynamic_cast<TItemPedidoCompra&>(lida->Itens().GetItem(0));
  EXPECT_EQ(linha.Solicitacao().IdSolicitacao, idSolicitacao);
  EXPECT_EQ(linha.Solicitacao().Quantidade, 4);
  // Saved again, the line keeps its request.
  lida->Save();
  EXPECT_EQ(Coluna("IdSolicitacao", lida->Itens().GetItem(0).IdMovimento), idSolicitacao);
}

TEST_P(CompraFinanceiroTest, SavingAttendsTheRequestsOfTheLines) {
  const int idSolicitacao = Solicitacao(10, 4);
  std::unique_ptr<TPedidoCompra> compra = NovaCompra();
  AdicionarLinha(*compra, 10, 4, idSolicitacao);
  compra->Save();
  // Saving marks the line's request 'B' and links it to the order; cancelling reverses both.
  EXPECT_EQ(Status(idSolicitacao), "B");
  EXPECT_EQ(IdPedidoDaSolicitacao(idSolicitacao), compra->IdPedido);
}

// ---- finishing ------------------------------------------------------------------------------------------

struct CasoFinalizar {
  const char* Text;
  // Operation type given to the purchase nature, with or without finance.
  int tipoOperacao;
  bool financeiro;
  int status;
};

class FinalizarCompraTest : public CompraTest, public ::testing::WithParamInterface<CasoFinalizar> {};

TEST_P(FinalizarCompraTest, TheStatusFollowsTheOperationTypeAndFinance) {
  NaturezaCompra(GetParam().tipoOperacao, GetParam().financeiro);
  std::unique_ptr<TPedidoCompra> compra = NovaCompra();
  compra->Finalizar();
  EXPECT_EQ(compra->Status, GetParam().status);
}

// Type 11 stays at status 1 with or without finance; type 13 gives status 2 with finance and 3
// without.
INSTANTIATE_TEST_SUITE_P(Casos, FinalizarCompraTest,
                         ::testing::Values(CasoFinalizar{"purchase_with_finance", 11, true, 1},
                                           CasoFinalizar{"purchase_without_finance", 11, false, 1},
                                           // The order base's decision for type 13.
                                           CasoFinalizar{"supplies_with_finance", 13, true, 2},
                                           CasoFinalizar{"supplies_without_finance", 13, false, 3}),
                         mardo::test::CaseNameOfText());

// ---- receipt of the goods -------------------------------------------------------------------------------

TEST_P(CompraFinanceiroTest, ReceivingAndUndoingTouchOnlyThisCompanysRows) {
  std::unique_ptr<TPedidoCompra> compra = NovaCompra();
  AdicionarLinha(*compra, 10, 4);
  AdicionarLinha(*compra, 11, 2);
  compra->Save();
  const int id = compra->IdPedido;
  // Company 2's order of the same number, with goods on order.
  Exec("INSERT INTO TVdaPedido (Empresa, IdPedido, TipoVenda, Status) VALUES (2, " + std::to_string(id) + ", 11, 1)");
  Exec(
      "INSERT INTO TEstProdutoMovimento (Empresa, IdMovimento, IdPedido, IdProduto, Qtde, EstPedido) VALUES (2, "
      "9001, " +
      std::to_string(id) + ", 10, 9, 9)");
  // Sums ordered stock per company for this order number, so company 2's row of the same number is
  // kept apart.
  auto estPedido = [&](int empresa) {
    return Scalar("SELECT SUM(EstPedido) FROM TEstProdutoMovimento WHERE Empresa = " + std::to_string(empresa) +
                  " AND IdPedido = " + std::to_string(id))
        .AsFloat();
  };
  auto status = [&](int empresa) {
    return Scalar("SELECT Status FROM TVdaPedido WHERE Empresa = " + std::to_string(empresa) +
                  " AND IdPedido = " + std::to_string(id))
        .AsInteger();
  };

  // Concluding receipt sets status 5 and zeroes ordered stock only for company 1; company 2's
  // order stays at status 1 with 9 on order.
  compra->ConcluirRecebimento();
  EXPECT_EQ(compra->Status, 5);
  EXPECT_EQ(status(1), 5);
  EXPECT_EQ(estPedido(1), 0);
  EXPECT_EQ(status(2), 1);
  EXPECT_EQ(estPedido(2), 9);

  // The undo restores status 1 and each line's ordered stock to its quantity, 4 and 2.
  compra->EstornarRecebimento();
  EXPECT_EQ(compra->Status, 1);
  EXPECT_EQ(status(1), 1);
  EXPECT_EQ(Coluna("EstPedido", compra->Itens().GetItem(0).IdMovimento), 4);
  EXPECT_EQ(Coluna("EstPedido", compra->Itens().GetItem(1).IdMovimento), 2);
  EXPECT_EQ(estPedido(2), 9);
}

// ---- remainder requests ---------------------------------------------------------------------------------

struct CasoRestante {
  const char* Text;
  // Quantity the invoice brought against the 5 ordered.
  double recebida;
  // When set, the difference is ignored and no request is made.
  bool desconsiderar;
  int solicitacoes;  // new requests
};

class RestanteTest : public CompraTest, public ::testing::WithParamInterface<CasoRestante> {};

TEST_P(RestanteTest, WhatTheInvoiceLackedOrExceededIsAskedForAgain) {
  const CasoRestante& caso = GetParam();
  const int idSolicitacao = Solicitacao(10, 5, "ARROZ TIPO 1");
  std::unique_ptr<TPedidoCompra> compra = NovaCompra();
  AdicionarLinha(*compra, 10, 5, idSolicitacao);
  // The difference entry is product 10 with the received and ordered quantities.
  compra->ProdutosComDiferenca().Add(10, "ARROZ", caso.recebida, 5).Desconsiderar = caso.desconsiderar;
  compra->Save();

  // New requests are any other than the original one.
  const std::string novas = "IdSolicitacao <> " + std::to_string(idSolicitacao);
  ASSERT_EQ(Contar("TEstSolicitacao", novas), caso.solicitacoes);
  if (caso.solicitacoes == 0) return;
  zyl::IQueryPtr nova = zyl::OpenQuery("SELECT * FROM TEstSolicitacao WHERE " + novas);
  EXPECT_EQ(nova->FieldByName("IdProduto").AsInteger(), 10);
  EXPECT_EQ(nova->FieldByName("IdVendedor").AsInteger(), 5);
  EXPECT_EQ(nova->FieldByName("Descricao").AsString(), "ARROZ TIPO 1");
  // The remainder is the size of the gap either way: 5 − 2 = 3 and 8 − 5 = 3.
  EXPECT_EQ(nova->FieldByName("Quantidade").AsFloat(), 3);
  EXPECT_EQ(nova->FieldByName("Status").AsString(), "A");
  // The new request takes its description from the original request, opens with status 'A' and
  // names the order.
  EXPECT_EQ(nova->FieldByName("Observacao").AsString(),
            "Restante que faltou no Pedido de Compra " + std::to_string(compra->IdPedido));
}

// Two ways of missing by 3 give one request each; a difference set aside gives none.
INSTANTIATE_TEST_SUITE_P(Casos, RestanteTest,
                         ::testing::Values(CasoRestante{"three_fewer_received", 2, false, 1},
                                           CasoRestante{"three_more_received", 8, false, 1},
                                           CasoRestante{"set_aside", 2, true, 0}),
                         mardo::test::CaseNameOfText());

TEST_P(CompraFinanceiroTest, EverySaveWithTheSameDifferenceAsksAgain) {
  std::unique_ptr<TPedidoCompra> compra = NovaCompra();
  AdicionarLinha(*compra, 10, 5, Solicitacao(10, 5));
  compra->ProdutosComDiferenca().Add(10, "ARROZ", 2, 5);
  compra->Save();
  compra->Save();
  // Nothing stops a repeat: two saves with the same difference make two remainder requests.
  EXPECT_EQ(Contar("TEstSolicitacao", "Observacao STARTING WITH 'Restante'"), 2);
}

TEST_P(CompraFinanceiroTest, ALineWithoutARequestAsksForItsOwnProduct) {
  std::unique_ptr<TPedidoCompra> compra = NovaCompra();
  AdicionarLinha(*compra, 11, 5);
  compra->ProdutosComDiferenca().Add(11, "FEIJAO", 1, 5);
  compra->Save();
  // With no request on the line, the new request uses the line's product and the gap 5 − 1 = 4.
  EXPECT_EQ(Scalar("SELECT IdProduto FROM TEstSolicitacao").AsInteger(), 11);
  EXPECT_EQ(Scalar("SELECT Quantidade FROM TEstSolicitacao").AsFloat(), 4);
}

// ---- cancellation and copies ----------------------------------------------------------------------------

TEST_P(CompraFinanceiroTest, CancellingOpensTheOrdersRequestsAgain) {
  const int idSolicitacao = Solicitacao(10, 4);
  std::unique_ptr<TPedidoCompra> compra = NovaCompra();
  AdicionarLinha(*compra, 10, 4, idSolicitacao);
  compra->Save();
  // Company 2's request attended by its order of the same number.
  Exec("INSERT INTO TEstSolicitacao (IdSolicitacao, Empresa, Status, IdPedido) VALUES (900, 2, 'B', " +
       std::to_string(compra->IdPedido) + ")");

  // Cancelling sets status 4 and reopens company 1's request ('A', no order). Company 2's request
  // 900, linked to the same order number, stays 'B'.
  compra->Cancelar("DESISTIMOS");
  EXPECT_EQ(compra->Status, 4);
  EXPECT_EQ(Status(idSolicitacao), "A");
  EXPECT_EQ(IdPedidoDaSolicitacao(idSolicitacao), 0);
  EXPECT_EQ(Status(900), "B");
}

TEST_P(CompraFinanceiroTest, ACopyKeepsTheProductsWithADifferenceAndThePaymentTerms) {
  std::unique_ptr<TPedidoCompra> compra = NovaCompra();
  compra->Forma_Pagamento = "A VISTA";
  compra->ProdutosComDiferenca().Add(10, "ARROZ", 2, 5);
  compra->ProdutosComDiferenca().Add(11, "FEIJAO", 0, 3).Desconsiderar = true;
  std::unique_ptr<TPedidoCompra> copia = zyl::NewRecord<TPedidoCompra>();
  // AssignTo copies the difference entries and payment terms; entry 0's difference is 2 − 5 = −3,
  // and Localizar finds the entry by product.
  compra->AssignTo(*copia);
  ASSERT_EQ(copia->ProdutosComDiferenca().Count(), 2);
  EXPECT_EQ(copia->ProdutosComDiferenca().GetItem(0).Diferenca(), -3);
  EXPECT_TRUE(copia->ProdutosComDiferenca().Localizar(11)->Desconsiderar);
  EXPECT_EQ(copia->Forma_Pagamento, "A VISTA");
  // Copies: the original's entries are its own.
  compra->ProdutosComDiferenca().Clear();
  // Clearing the original leaves the copy's two entries, so the copy holds its own entries.
  EXPECT_EQ(copia->ProdutosComDiferenca().Count(), 2);
}

// ---- the payment ----------------------------------------------------------------------------------------

TEST_P(CompraFinanceiroTest, ThePaymentNamesTheSupplierAndTheOrder) {
  std::unique_ptr<TPedidoCompra> compra = NovaCompra();
  AdicionarLinha(*compra, 10, 3);
  compra->Save();

  IPagamento& pagamento = compra->PrepararPagamento();
  // Three units of product 10 make a value of 30.
  EXPECT_EQ(pagamento.GetValor(), Currency::FromInt(30));
  EXPECT_EQ(pagamento.GetIdPedido(), compra->IdPedido);
  EXPECT_EQ(pagamento.GetIdPessoa(), kFornecedor);
  EXPECT_EQ(pagamento.GetNomePessoa(), "ALFA");
  EXPECT_EQ(pagamento.GetSaldoCredito(), Currency::FromDouble(12.5));
  // The history zero-pads the order number to six digits with %.6d (42 becomes 000042) and names
  // the supplier by short name.
  EXPECT_EQ(pagamento.GetHistorico(), zyl::Format("Compra de Mercadoria Pedido nr: %.6d [ALFA]", compra->IdPedido));

  const zyl::TDateTime abertura(45700);
  // The cash preparation takes the opening as the movement date and names the supplier by full
  // name with the short name in parentheses.
  IPagamento& caixa = compra->PrepararPagamentoCaixa(abertura);
  EXPECT_EQ(caixa.GetNomePessoa(), "DISTRIBUIDORA ALFA LTDA (ALFA)");
  EXPECT_EQ(caixa.GetHistorico(),
            zyl::Format("Compra de Mercadoria Pedido nr: %.6d [DISTRIBUIDORA ALFA LTDA (ALFA)]", compra->IdPedido));
  EXPECT_EQ(caixa.GetDataMovimento(), abertura);
  // Both preparations pay as a purchase (kind 9).
  EXPECT_EQ(&caixa, &pagamento);
  EXPECT_EQ(TipoDoPagamento(*compra), 9);
}

TEST_P(CompraFinanceiroTest, WithoutFinanceTheLoadedOrdersAmountIsPaidWithoutAFinancialEntry) {
  NaturezaCompra(11, false);
  std::unique_ptr<TPedidoCompra> compra = NovaCompra();
  AdicionarLinha(*compra, 10, 3);
  compra->Save();
  std::unique_ptr<TPedidoCompra> lida = zyl::NewRecord<TPedidoCompra>();
  lida->Load(compra->IdPedido);
  // Under a nature without finance, the loaded order's 30 is paid as a value with no financial
  // entry.
  EXPECT_EQ(lida->Pagamento().GetValorSemFinanceiro(), Currency::FromInt(30));
  EXPECT_EQ(lida->Pagamento().GetHistorico(),
            zyl::Format("Compra de Mercadoria Pedido nr: %.6d [ALFA]", compra->IdPedido));
}

TEST_F(CompraTest, APayableIsPostedAsAPaymentFormLineAndSavedUnderThePaymentsEntry) {
  TPagamentoCompra pagamento;
  EXPECT_FALSE(pagamento.TemContaPagar());
  auto& base = dynamic_cast<TPagamentoFalso&>(pagamento.Base());
  base.ValorMeios = Currency::FromInt(60);
  // With no payable amount yet, the total is just the means, 60.
  EXPECT_EQ(pagamento.ValorTotal(), Currency::FromInt(60));

  auto& conta = dynamic_cast<TContaPagarFalsa&>(pagamento.GetContaPagar());
  EXPECT_EQ(conta.Tipo, TPagamentoCompra::kTipoContaPagar);
  conta.Valor = Currency::FromInt(40);
  // The payable's 40 is added to the means: 60 + 40 = 100.
  EXPECT_EQ(pagamento.ValorTotal(), Currency::FromInt(100));
  pagamento.SetIdRegistro(300);
  pagamento.SetIdPeriodo(7);
  // The save posts one form line for the payable at −40 under registration 300, then saves the
  // payable once with that registration and period 7.
  pagamento.Save();

  ASSERT_EQ(financeiro_.Registros.Formas.size(), 1u);
  const TFormaRegistroFalsa& forma = financeiro_.Registros.Formas[0];
  EXPECT_EQ(forma.IdRegistro, 300);
  EXPECT_EQ(forma.TipoForma, 14);
  EXPECT_EQ(forma.TipoValor, 20);
  EXPECT_EQ(forma.Descricao, "Lançamento no contas a pagar");
  EXPECT_EQ(forma.Valor, Currency::FromInt(-40));
  EXPECT_EQ(conta.IdRegistro, 300);
  EXPECT_EQ(conta.IdPeriodo, 7);
  EXPECT_EQ(conta.Gravacoes, 1);
}

TEST_F(CompraTest, APayableOfNothingIsNeitherPostedNorSaved) {
  TPagamentoCompra pagamento;
  auto& conta = dynamic_cast<TContaPagarFalsa&>(pagamento.GetContaPagar());
  // A payable left at no value yields no form line and is never saved.
  pagamento.Save();
  EXPECT_TRUE(financeiro_.Registros.Formas.empty());
  EXPECT_EQ(conta.Gravacoes, 0);
}

}  // namespace
}  // namespace vexa::test
