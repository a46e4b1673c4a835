/*
 * Tests the purchase return, an exit of goods to a supplier. It writes a movement, a payable, a
 * financial entry and a receipt from the supplier. Cancelling it goes through its electronic
 * invoice before reversing that receipt. The fixture adds nature 8, and NovaDevolucao builds a
 * return of 2 of product 10 to the test supplier with a payable of 20. The checks read the fake
 * purchases' step log through Passos, the fake receipt through Recebimento and row validity
 * through Valido, and the cancellation tests answer the invoice question through Resposta and the
 * message hook.
 */
#include "foundation/util/Messages.h"
#include "orders/kinds/DevolucaoCompra.h"
#include "tests/orders/FinanceiroDosTestes.h"
#include "tests/orders/kinds/PedidoCompraTeste.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace vexa::test {
namespace {

using zyl::Currency;

class DevolucaoCompraTest : public CompraTest {
protected:
  void SetUp() override {
    CompraTest::SetUp();
    // Nature 8 is an exit ('S') of operation 8 with destination kind 2, moving finance and stock;
    // NaturezaSemFinanceiro turns the finance off.
    Exec(
        "INSERT INTO TEstNatureza (IdNatureza, Descricao, EntradaSaida, TipoOperacao, Destinatario, "
        "MovimentaFinanceiro, MovimentaEstoque) VALUES (8, 'DEVOLUCAO DE COMPRA', 'S', 8, 2, 'S', 'S')");
  }
  // Later saves then write no entry and no receipt.
  void NaturezaSemFinanceiro() { Exec("UPDATE TEstNatureza SET MovimentaFinanceiro = 'N' WHERE IdNatureza = 8"); }

  // A return of 2 x product 10 to supplier 30, with a payable of 20.
  std::unique_ptr<TDevolucaoCompra> NovaDevolucao() {
    std::unique_ptr<TDevolucaoCompra> devolucao = zyl::NewRecord<TDevolucaoCompra>();
    devolucao->SetIdNatureza(8);
    devolucao->SetIdFornecedor(kFornecedor);
    Adicionar(*devolucao, {{10, 2}});
    // The payable's amount becomes the receipt's total and the entry's value on save.
    devolucao->ContaPagar().SetValor(Currency::FromInt(20));
    return devolucao;
  }
  static TRecebimentoDevolucaoFalso& Recebimento(TDevolucaoCompra& devolucao) {
    // Throws std::bad_cast unless the receipt is the fake. GetRecebimento creates the receipt when
    // none exists, as the copy test relies on.
    return dynamic_cast<TRecebimentoDevolucaoFalso&>(devolucao.GetRecebimento());
  }
  static std::string Valido(int idPedido) {
    // MIN over 'N' and 'S' gives 'N' as soon as any row of the order is invalid, and 'S' only when
    // all rows are valid.
    return Scalar("SELECT MIN(Valido) FROM TEstProdutoMovimento WHERE Empresa = 1 AND IdPedido = " +
                  std::to_string(idPedido))
        .AsString();
  }
  // The fake purchases' ordered log of steps; tests clear it to watch only what follows.
  std::vector<std::string>& Passos() { return compras_.Registro.Passos; }
};

// The return's own steps over either finance. Those that save or cancel stay TEST_F: they read the fake
// receipt's fields and steps, and finance's receipt takes its total from the means received, which the
// fake's total (its amount due) stands for.
using DevolucaoCompraFinanceiroTest = TComFinanceiro<DevolucaoCompraTest>;
INSTANTIATE_FINANCEIRO_FALSO_E_REAL(DevolucaoCompraFinanceiroTest);

TEST_P(DevolucaoCompraFinanceiroTest, ANewReturnIsKindEightWithAPayableOfKindOneAndAnEntryOfKindThree) {
  std::unique_ptr<TDevolucaoCompra> devolucao = zyl::NewRecord<TDevolucaoCompra>();
  EXPECT_EQ(devolucao->TipoVenda, tvDevolucaoCompra);
  // The payable is of kind 1 and the entry of kind 3, and no receipt exists until GetRecebimento
  // or a save makes one.
  EXPECT_EQ(devolucao->ContaPagar().GetTipo(), 1);
  EXPECT_EQ(devolucao->RegistroFinanceiro().GetTipo(), 3);
  EXPECT_FALSE(devolucao->TemRecebimento());
  devolucao->Finalizar();
  // Finalizar gives status 3.
  EXPECT_EQ(devolucao->Status, 3);
}

TEST_F(DevolucaoCompraTest, SavingWritesHeaderFinanceAndLinesWithTheSuppliersReceipt) {
  std::unique_ptr<TDevolucaoCompra> devolucao = NovaDevolucao();
  devolucao->Nota = 77;
  ASSERT_TRUE(devolucao->Save());

  // The order on save is the payable's cancelled instalments, then the entry, then the receipt,
  // which carries the entry's id.
  EXPECT_EQ(Passos(),
            (std::vector<std::string>{"ContaPagar.GravarParcelasCanceladas", "Registro.Save", "Recebimento.Save"}));
  const int id = devolucao->IdPedido;
  // 500 is the first id the fake entry hands out; the next return gets 501.
  EXPECT_EQ(devolucao->IdRegistro, 500);
  EXPECT_EQ(
      Scalar("SELECT IdRegistro FROM TVdaPedido WHERE Empresa = 1 AND IdPedido = " + std::to_string(id)).AsInteger(),
      500);
  EXPECT_EQ(Contar("TEstProdutoMovimento", "Empresa = 1 AND IdPedido = " + std::to_string(id)), 1);
  // The sales order's own step rewrote the order's payment lines.
  EXPECT_EQ(PedidoVendaTest::Recebimento(*devolucao).GravacoesFormas, 1);
  // The entry is for the receipt's total, which the payable's amount made.
  EXPECT_EQ(devolucao->RegistroFinanceiro().GetValor(), Currency::FromInt(20));
  const TRecebimentoDevolucaoFalso& recebimento = Recebimento(*devolucao);
  EXPECT_EQ(recebimento.Valor, Currency::FromInt(20));
  EXPECT_EQ(recebimento.IdPedido, id);
  EXPECT_EQ(recebimento.Nota, 77);
  EXPECT_EQ(recebimento.IdRegistro, 500);
  EXPECT_EQ(recebimento.IdPeriodo, 7);
  EXPECT_EQ(recebimento.Data, zyl::TDateTime(45726));
  EXPECT_EQ(recebimento.IdFornecedor, kFornecedor);
  EXPECT_EQ(recebimento.NomeFornecedor, "DISTRIBUIDORA ALFA LTDA");

  // Saved again, the lines are written anew, not added.
  devolucao->Save();
  // Still one row after a second save.
  EXPECT_EQ(Contar("TEstProdutoMovimento", "Empresa = 1 AND IdPedido = " + std::to_string(id)), 1);
}

TEST_P(DevolucaoCompraFinanceiroTest, WithoutFinanceOnlyTheOrderIsWritten) {
  NaturezaSemFinanceiro();
  std::unique_ptr<TDevolucaoCompra> devolucao = NovaDevolucao();
  devolucao->Save();
  // No finance step runs, yet the order and its movement row are written.
  EXPECT_TRUE(Passos().empty());
  EXPECT_EQ(devolucao->IdRegistro, 0);
  EXPECT_FALSE(devolucao->TemRecebimento());
  EXPECT_EQ(Contar("TEstProdutoMovimento", "IdPedido = " + std::to_string(devolucao->IdPedido)), 1);
}

TEST_F(DevolucaoCompraTest, AfterLimparAReturnHasAFreshPayableAndEntry) {
  std::unique_ptr<TDevolucaoCompra> devolucao = NovaDevolucao();
  devolucao->Save();
  const IContaPagar* contaAnterior = &devolucao->ContaPagar();
  // Limpar drops the old payable object and builds a new empty one, as the changed address shows.
  devolucao->Limpar();
  EXPECT_FALSE(devolucao->TemRecebimento());
  EXPECT_NE(&devolucao->ContaPagar(), contaAnterior);
  EXPECT_EQ(devolucao->ContaPagar().GetValor(), Currency());
  EXPECT_EQ(devolucao->RegistroFinanceiro().GetIdRegistro(), 0);

  // The cleared return is saved as a new one under a new entry.
  devolucao->SetIdNatureza(8);
  devolucao->SetIdFornecedor(kFornecedor);
  Adicionar(*devolucao, {{11, 1}});
  devolucao->Save();
  // The new entry takes the next id, 501, and the receipt follows it.
  EXPECT_EQ(devolucao->IdRegistro, 501);
  EXPECT_EQ(Recebimento(*devolucao).IdRegistro, 501);
}

TEST_P(DevolucaoCompraFinanceiroTest, ACopyTakesCopiesOfTheReceiptAndThePayable) {
  std::unique_ptr<TDevolucaoCompra> devolucao = NovaDevolucao();
  // Creates the receipt, so the copy has one to take.
  devolucao->GetRecebimento();
  std::unique_ptr<TDevolucaoCompra> copia = zyl::NewRecord<TDevolucaoCompra>();
  // The copy gets its own receipt and payable, distinct objects carrying the same 20.
  devolucao->AssignTo(*copia);
  ASSERT_TRUE(copia->TemRecebimento());
  EXPECT_NE(&copia->GetRecebimento(), &devolucao->GetRecebimento());
  EXPECT_EQ(copia->GetRecebimento().GetValor(), Currency::FromInt(20));
  EXPECT_NE(&copia->ContaPagar(), &devolucao->ContaPagar());
  EXPECT_EQ(copia->ContaPagar().GetValor(), Currency::FromInt(20));
}

// ---- cancellation ---------------------------------------------------------------------------------------

TEST_F(DevolucaoCompraTest, WithoutAYesToTheInvoiceNothingIsCancelled) {
  std::unique_ptr<TDevolucaoCompra> devolucao = NovaDevolucao();
  devolucao->IdNotaEletronica = 9;
  // After the save the return stands at status 2, with invoice 9.
  devolucao->Save();
  Passos().clear();
  const int id = devolucao->IdPedido;

  // Neither with no one to ask nor when the user says no.
  for (const bool comPergunta : {false, true}) {
    // Labels any failure with the iteration's flag.
    SCOPED_TRACE(comPergunta);
    Resposta = false;
    // Without a hook there is no one to ask, and that counts as a no.
    if (!comPergunta) zyl::SetMessageHook(nullptr);
    devolucao->Cancelar("ERRO");
    // The invoice is loaded and kept, and the receipt is not reversed.
    EXPECT_EQ(Passos(), (std::vector<std::string>{"CarregarNota 9", "Nota mantida"}));
    EXPECT_EQ(devolucao->Status, 2);
    EXPECT_EQ(
        Scalar("SELECT Status FROM TVdaPedido WHERE Empresa = 1 AND IdPedido = " + std::to_string(id)).AsInteger(), 2);
    EXPECT_EQ(Valido(id), "S");
    Passos().clear();
    // Puts back a hook that records the question and answers with Resposta, for the next
    // iteration.
    zyl::SetMessageHook([this](const std::string& texto, zyl::TMessageKind) {
      Mensagens.push_back(texto);
      return Resposta;
    });
  }
}

TEST_F(DevolucaoCompraTest, AYesCancelsTheInvoiceReversesTheReceiptAndCancelsTheReturn) {
  std::unique_ptr<TDevolucaoCompra> devolucao = NovaDevolucao();
  devolucao->IdNotaEletronica = 9;
  devolucao->Save();
  Passos().clear();
  Resposta = true;
  devolucao->Cancelar("ERRO");
  // A yes cancels invoice 9 and then reverses the receipt of entry 500; the return goes to status
  // 4 with every row invalid.
  EXPECT_EQ(Passos(), (std::vector<std::string>{"CarregarNota 9", "Nota cancelada", "Recebimento.Estornar 500"}));
  EXPECT_EQ(devolucao->Status, 4);
  EXPECT_EQ(Valido(devolucao->IdPedido), "N");
}

TEST_F(DevolucaoCompraTest, AnInvoiceAlreadyCancelledOrNoneAsksNothing) {
  // The fake reports every invoice as situation 5, already cancelled, so no question is asked.
  compras_.SituacaoNotas = 5;
  std::unique_ptr<TDevolucaoCompra> comNota = NovaDevolucao();
  comNota->IdNotaEletronica = 9;
  comNota->Save();
  NaturezaSemFinanceiro();
  std::unique_ptr<TDevolucaoCompra> semNota = NovaDevolucao();
  semNota->Save();
  Passos().clear();
  Resposta = false;

  comNota->Cancelar("");
  // This return has no invoice and, saved without finance, no receipt, so it adds no step.
  semNota->Cancelar("");
  EXPECT_EQ(Passos(), (std::vector<std::string>{"CarregarNota 9", "Recebimento.Estornar 500"}));
  EXPECT_TRUE(Mensagens.empty());
  EXPECT_EQ(comNota->Status, 4);
  EXPECT_EQ(semNota->Status, 4);
}

TEST_F(DevolucaoCompraTest, AReturnThatMayNotBeCancelledLeavesItsInvoiceAlone) {
  std::unique_ptr<TDevolucaoCompra> devolucao = NovaDevolucao();
  devolucao->IdNotaEletronica = 9;
  devolucao->Save();
  // The first cancel succeeds and leaves status 4. The second is refused with a message before it
  // touches the invoice.
  devolucao->Cancelar("");
  Passos().clear();
  EXPECT_NE(MensagemDe([&] { devolucao->Cancelar(""); }), "(nada)");
  EXPECT_TRUE(Passos().empty());
}

TEST_F(DevolucaoCompraTest, AnInvoiceWithoutTheFiscalServicesFailsNamingThem) {
  std::unique_ptr<TDevolucaoCompra> devolucao = NovaDevolucao();
  devolucao->IdNotaEletronica = 9;
  devolucao->Save();
  // Empties the fiscal services, so loading the invoice has no service to call.
  ServicosFiscais() = TServicosFiscais{};
  EXPECT_EQ(MensagemDe([&] { devolucao->Cancelar(""); }), "Serviço fiscal não registrado: CarregarNota");
  // The failure leaves the return at status 2.
  EXPECT_EQ(devolucao->Status, 2);
}

}  // namespace
}  // namespace vexa::test
