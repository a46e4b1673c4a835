/*
 * Drives a saved order through registration, undoing the registration, cancelling and annulling
 * the cancellation. After each step it checks the stock movement row, the batch movement statuses,
 * the product and batch balances and the serial-number list. The fixture saves three units of a
 * batch-controlled product taken from batch L1 plus one phone with serial SN1. Results are read
 * back as joined strings, so one comparison covers several columns. TPedidoComOrigem records each
 * call that brings a source conditional up to date and can throw there, which shows that a
 * cancellation is undone as a whole. Parameterised suites cover the status chosen by Finalizar and
 * the static PodeCancelar rule.
 */
#include "catalog/stock/MovimentoLote.h"
#include "orders/commissions/EventosComissao.h"
#include "tests/orders/items/ItemPedidoTeste.h"
#include "tests/support/CaseName.h"
#include "tests/support/ContadorEventos.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace vexa::test {
namespace {

using mardo::test::CaseNameOfText;

// An order kind that notes the conditional sale it brings up to date, and may fail there.
class TPedidoComOrigem : public TPedidoTeste {
public:
  using TPedidoTeste::TPedidoTeste;
  // Each (company, source order) pair the override received, in call order. A failed attempt
  // followed by a successful retry leaves two entries.
  std::vector<std::pair<int32_t, int32_t>> Condicionais;
  bool FalharNaCondicional = false;

  // The call is recorded before the throw, so a failing call still leaves its entry.
  void AtualizarStatusCondicional(int32_t empresa, int32_t idPedidoOrigem) override {
    Condicionais.emplace_back(empresa, idPedidoOrigem);
    if (FalharNaCondicional) throw zyl::ZylException("falha injetada");
  }
};

class PedidoStatusTest : public ItemPedidoTest {
protected:
  static constexpr int kRegistro = 41;

  void SetUp() override {
    ItemPedidoTest::SetUp();
    Limpar({"TVdaPedidoCancelado"});
    // The extra column and value mark product 50 as batch-controlled.
    Produto(50, "VACINA", 20, ", ControlaLote", ", 'S'");
    // Product and batch L1 both start at 10 units, so reserving 3 reads 7/3/7.
    Saldo(50, 10);
    Exec("INSERT INTO TEstProdutoLote (Empresa, IdProdutoPrincipal, Lote, Saldo) VALUES (1, 50, 'L1', 10)");
    // A serial-controlled product whose serial SN1 starts in the available list.
    Produto(51, "CELULAR", 900, ", ControlaNumSerie", ", 'S'");
    Exec("INSERT INTO TEstProdutoNumSerie (IdProduto, NumeroSerie) VALUES (51, 'SN1')");
  }

  // A saved order of 3 units of batch L1 and one phone of serial SN1.
  void PedidoGravado(TPedido& pedido) {
    // Linha builds its lines against itens_, so itens_ must point at this order's list first.
    itens_ = &pedido.Itens();
    std::unique_ptr<TItemPedido> vacina = Linha(50, 3);
    TLote lote;
    lote.Numero = "L1";
    // The batch movement takes 3 units of L1, the same quantity as the line.
    std::unique_ptr<TMovimentoLote> movimento = TMovimentoLote::CreateComLote(lote);
    movimento->Qtde = 3;
    vacina->LotesUtilizados().Add(std::move(movimento));
    pedido.AdicionarItem(std::move(vacina));
    std::unique_ptr<TItemPedido> celular = Linha(51, 1);
    celular->NumerosSerie = {"SN1"};
    pedido.AdicionarItem(std::move(celular));
    // After this save the batch row is 'R', the balances read 7/3/7 and SN1 has left the serial
    // list.
    pedido.Save();
  }
  // Sets register entry 41 and then status 3; the test reads both back as "3:41".
  void Registrar(TPedido& pedido) {
    pedido.IdRegistro = kRegistro;
    pedido.SetStatus(3);
  }

  static std::string Movimento(const std::string& colunas) {
    return Valor("SELECT " + colunas + " FROM TEstProdutoMovimento WHERE IdProduto = 50").AsString();
  }
  // LIST joins the status of every batch movement row. With the single row used here it reads R, V
  // or C.
  static std::string Lotes() { return Valor("SELECT LIST(Status) FROM TEstProdutoMovimentoLote").AsString(); }
  // Available and reserved stock of the batch product, and the batch's balance.
  static std::string Saldos() {
    // Reads available/reserved/batch balance as integers, e.g. 7/3/7 after reserving 3 of 10.
    return Valor(
               "SELECT CAST(e.EstDisponivel AS INTEGER) || '/' || CAST(e.EstReservado AS INTEGER) || '/' || "
               "CAST(l.Saldo AS INTEGER) FROM TEstProdutoEstoque e, TEstProdutoLote l WHERE e.IdProduto = 50 AND "
               "l.Lote = 'L1'")
        .AsString();
  }
  // COALESCE turns a cleared register into 0, so an undone registration reads "2:0".
  static std::string StatusGravado(int idPedido) {
    return Valor("SELECT Status || ':' || COALESCE(IdRegistro, 0) FROM TVdaPedido WHERE IdPedido = " +
                 std::to_string(idPedido))
        .AsString();
  }
  // Counts SN1 in the available serial list: 0 while sold, 1 after cancelling.
  static int Seriais() {
    return Valor("SELECT COUNT(*) FROM TEstProdutoNumSerie WHERE NumeroSerie = 'SN1'").AsInteger();
  }
};

TEST_F(PedidoStatusTest, RegisterUndoCancelAndUndoTheCancellation) {
  PedidoGravado(*pedido_);
  const int id = pedido_->IdPedido;
  EXPECT_EQ(Lotes(), "R");
  EXPECT_EQ(Saldos(), "7/3/7");
  EXPECT_EQ(Seriais(), 0);

  Registrar(*pedido_);
  EXPECT_EQ(StatusGravado(id), "3:41");
  EXPECT_EQ(pedido_->LerStatusGravado(), 3);
  EXPECT_EQ(Movimento("IdRegistro || Valido || TipoEntrega || CAST(EstReservado AS INTEGER)"), "41SI0");
  EXPECT_FALSE(Valor("SELECT RegistroData FROM TEstProdutoMovimento WHERE IdProduto = 50").IsEmptyOrNull());
  // A registration leaves the order's statistics marked as not processed.
  EXPECT_EQ(Valor("SELECT EstatProcessada FROM TVdaPedido").AsString(), "N");
  EXPECT_EQ(Lotes(), "V");
  EXPECT_EQ(Saldos(), "7/0/7");

  // A registered sale that moves finance loses its registration before it can be cancelled.
  EXPECT_EQ(MensagemDe([&] { pedido_->Cancelar("x"); }),
            zyl::Format("Não foi possível cancelar !!! \r\nPedido..: %.7d\r\nCliente.: 00001 - CONSUMIDOR"
                        "\r\nValor...: 960,00\r\nO Pedido não está disponível para cancelamento",
                        id));
  // The handler keeps the register id carried by the event, so the test can check it once the
  // reversal is done.
  int32_t registroCancelado = 0;
  mardo::test::TContadorEventos<TEventoRegistroCancelado> cancelados(
      [&](TEventoRegistroCancelado& evento) { registroCancelado = evento.IdRegistro; });
  // Undoing the registration moves the status from 3 to 2, restores the reservation of 3 and
  // reverses the finance of entry 41 once.
  pedido_->CancelarRegistro();
  EXPECT_EQ(pedido_->Status, 2);
  EXPECT_EQ(StatusGravado(id), "2:0");
  // Published once, after the reversal, with the entry the order had.
  EXPECT_EQ(cancelados.Quantidade, 1);
  EXPECT_EQ(registroCancelado, kRegistro);
  EXPECT_EQ(Movimento("COALESCE(IdRegistro, 0) || Valido || TipoEntrega || CAST(EstReservado AS INTEGER)"), "0SI3");
  EXPECT_EQ(Lotes(), "R");
  EXPECT_EQ(Saldos(), "7/3/7");
  EXPECT_EQ(dynamic_cast<TFinanceiroFalso&>(pedido_->GetFinanceiro()).Estornos, 1);
  EXPECT_EQ(dynamic_cast<TFinanceiroFalso&>(pedido_->GetFinanceiro()).IdRegistro, kRegistro);

  // Cancelling appends the reason to the existing note after a CRLF.
  pedido_->Observacao = "ENTREGAR CEDO";
  pedido_->Cancelar("DESISTIU");
  EXPECT_EQ(pedido_->Status, 4);
  EXPECT_EQ(Valor("SELECT Status || '|' || Observacao FROM TVdaPedido").AsString(), "4|ENTREGAR CEDO\r\nDESISTIU");
  EXPECT_EQ(Movimento("Valido"), "N");
  EXPECT_EQ(Lotes(), "C");
  // Cancelling returns the 3 units to both product and batch (10/0/10) and puts SN1 back in the
  // list.
  EXPECT_EQ(Saldos(), "10/0/10");
  EXPECT_EQ(Seriais(), 1);
  EXPECT_EQ(Valor("SELECT Usuario FROM TVdaPedidoCancelado WHERE IdPedido = " + std::to_string(id)).AsString(),
            zyl::NomeUsuarioSessao());
  // Twice: a cancelled order is not available any more.
  EXPECT_NE(MensagemDe([&] { pedido_->Cancelar(""); }).find("O Pedido não está disponível para cancelamento"),
            std::string::npos);

  // Annulling gives status 1 (pending), not 2. It reserves the stock again, takes the serial out
  // of the list again and deletes the cancellation log row.
  pedido_->AnularCancelamento();
  EXPECT_EQ(pedido_->Status, 1);
  EXPECT_EQ(StatusGravado(id), "1:0");
  EXPECT_EQ(Movimento("Valido"), "S");
  EXPECT_EQ(Lotes(), "R");
  EXPECT_EQ(Saldos(), "7/3/7");
  // Sold again: the serial leaves the list it went back to.
  EXPECT_EQ(Seriais(), 0);
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM TVdaPedidoCancelado").AsInteger(), 0);

  // An empty reason still appends a CRLF, so the stored note ends with one.
  pedido_->Cancelar("");
  EXPECT_EQ(Seriais(), 1);
  EXPECT_EQ(Valor("SELECT Observacao FROM TVdaPedido").AsString(), "ENTREGAR CEDO\r\nDESISTIU\r\n");
}

TEST_F(PedidoStatusTest, UndoingARegistrationCancelsTheOrderWhenTheParameterSaysSo) {
  // With automatic cancellation on, undoing the registration goes straight on to status 4 and
  // invalidates the movement.
  Parametro(zyl::TParametroEnum::VdaCancelaPedidoAutomatico, true);
  PedidoGravado(*pedido_);
  Registrar(*pedido_);
  pedido_->CancelarRegistro();
  EXPECT_EQ(pedido_->Status, 4);
  EXPECT_EQ(StatusGravado(pedido_->IdPedido), "4:0");
  EXPECT_EQ(Movimento("Valido"), "N");
  EXPECT_EQ(Lotes(), "C");
}

TEST_F(PedidoStatusTest, RegisteringADispatchKindTouchesTheMovementsButNotTheBatches) {
  Natureza(16);
  NovoPedidoComItens();
  PedidoGravado(*pedido_);
  Registrar(*pedido_);
  // Registration writes the register id on the movement but leaves the batch row reserved.
  EXPECT_EQ(Movimento("IdRegistro"), "41");
  EXPECT_EQ(Lotes(), "R");
}

TEST_F(PedidoStatusTest, AReturnRegisteredIsAvailableAgainAndCanBeCancelledDirectly) {
  Natureza(6);
  NovoPedidoComItens();
  PedidoGravado(*pedido_);
  Registrar(*pedido_);
  // For a return, the registered movement counts the 3 units as available stock.
  EXPECT_EQ(Movimento("CAST(EstDisponivel AS INTEGER)"), "3");
  pedido_->Cancelar("");
  EXPECT_EQ(pedido_->Status, 4);
}

TEST_F(PedidoStatusTest, ReSavingARegisteredOrderKeepsItsRegistrationAndCommissions) {
  PedidoGravado(*pedido_);
  Registrar(*pedido_);
  const int id = pedido_->IdPedido;
  // Fixed register dates let the test see whether a re-save overwrites them.
  Exec("UPDATE TVdaPedido SET RegistroData = '2030-01-02', RegistroHora = '10:11:12'");
  Exec("UPDATE TEstProdutoMovimento SET RegistroData = '2030-01-02', RegistroHora = '10:11:12'");
  Exec("INSERT INTO TVdaPedidoComissao (Empresa, IdPedido, IdComissionado) VALUES (1, " + std::to_string(id) + ", 5)");
  // Re-saving rewrites the order, but the register id, its date and time, the batch V status and
  // the commission row must all survive.
  pedido_->Save();
  EXPECT_EQ(Movimento("IdRegistro || Valido || TipoEntrega || CAST(EstReservado AS INTEGER) || ' ' || RegistroData || "
                      "' ' || RegistroHora"),
            "41SI0 2030-01-02 10:11:12.0000");
  EXPECT_EQ(Lotes(), "V");
  EXPECT_EQ(Saldos(), "7/0/7");
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM TVdaPedidoComissao").AsInteger(), 1);
}

TEST_F(PedidoStatusTest, ALiveReturnBlocksTheCancellationUntilItIsCancelled) {
  PedidoGravado(*pedido_);
  const int id = pedido_->IdPedido;
  // Order 900 is a kind-6 order with status 3 whose source is this order. While it is not
  // cancelled, this order cannot be cancelled.
  Exec("INSERT INTO TVdaPedido (Empresa, IdPedido, TipoVenda, Status, IdPedidoOrigem) VALUES (1, 900, 6, 3, " +
       std::to_string(id) + ")");
  EXPECT_EQ(MensagemDe([&] { pedido_->Cancelar(""); }), "O pedido está vinculado a uma devolução N°: 900 !!!");
  // The refusal leaves status 2 and the movement as they were; once order 900 has status 4 the
  // same call goes through.
  EXPECT_EQ(pedido_->Status, 2);
  EXPECT_EQ(Movimento("Valido"), "S");
  Exec("UPDATE TVdaPedido SET Status = 4 WHERE IdPedido = 900");
  pedido_->Cancelar("");
  EXPECT_EQ(pedido_->Status, 4);
}

TEST_F(PedidoStatusTest, CancellingBringsTheConditionalUpToDateInTheSameTransaction) {
  std::unique_ptr<TPedidoComOrigem> pedido = zyl::NewRecord<TPedidoComOrigem>();
  PedidoGravado(*pedido);
  // A source id makes Cancelar call the conditional update, which is set to throw.
  pedido->IdPedidoOrigem = 77;
  pedido->FalharNaCondicional = true;
  EXPECT_EQ(MensagemDe([&] { pedido->Cancelar("MOTIVO"); }), "falha injetada");
  // Nothing of the cancellation stays.
  EXPECT_EQ(pedido->Status, 2);
  // The in-memory note gets no reason, and the stored status, movement and batch row stay as they
  // were before the attempt.
  EXPECT_EQ(pedido->Observacao, "");
  EXPECT_EQ(Movimento("Valido"), "S");
  EXPECT_EQ(Lotes(), "R");
  EXPECT_EQ(Valor("SELECT Status FROM TVdaPedido").AsInteger(), 2);

  pedido->FalharNaCondicional = false;
  pedido->Cancelar("MOTIVO");
  EXPECT_EQ(pedido->Condicionais, (std::vector<std::pair<int32_t, int32_t>>{{1, 77}, {1, 77}}));
  // Points itens_ back at pedido_'s list, away from the local order that ends with the test.
  itens_ = &pedido_->Itens();
}

// Fields: the operation type, the nature's finance flag, the register-without-finance parameter
// and the status Finalizar must give starting from 0.
struct CasoFinalizar {
  const char* Text;
  uint8_t tipoOperacao;
  bool movimentaFinanceiro;
  bool registraSemFinanceiro;
  uint8_t esperado;
};

class FinalizarTest : public PedidoStatusTest, public ::testing::WithParamInterface<CasoFinalizar> {};

TEST_P(FinalizarTest, TheStatusFollowsTheOperationType) {
  const CasoFinalizar& caso = GetParam();
  Natureza(caso.tipoOperacao);
  Exec(std::string("UPDATE TEstNatureza SET MovimentaFinanceiro = '") + (caso.movimentaFinanceiro ? "S" : "N") + "'");
  Parametro(zyl::TParametroEnum::VdaRegistraVendaSemFinanceiro, caso.registraSemFinanceiro);
  NovoPedidoComItens();
  // Starting from 0, Finalizar picks 1, 2 or 3 from the case's operation type and flags.
  pedido_->Status = 0;
  pedido_->Finalizar();
  EXPECT_EQ(pedido_->Status, caso.esperado);
  // A registered order keeps its status.
  pedido_->Status = 3;
  pedido_->Finalizar();
  EXPECT_EQ(pedido_->Status, 3);
}

// Sale and return get 2 and quote and service order get 1, while conditional return gets 3. Type 9
// gets 3 only without finance and with the parameter off.
INSTANTIATE_TEST_SUITE_P(Tipos, FinalizarTest,
                         ::testing::Values(CasoFinalizar{"sale", 1, true, false, 2},
                                           CasoFinalizar{"return", 6, true, false, 2},
                                           CasoFinalizar{"quote", 2, true, false, 1},
                                           CasoFinalizar{"service order", 5, false, false, 1},
                                           CasoFinalizar{"conditional return", 18, true, false, 3},
                                           CasoFinalizar{"other with finance", 9, true, false, 1},
                                           CasoFinalizar{"other without finance", 9, false, false, 3},
                                           CasoFinalizar{"other registered without finance", 9, false, true, 1}),
                         CaseNameOfText());

struct CasoPodeCancelar {
  const char* Text;
  uint8_t status;
  uint8_t tipoOperacao;
  bool movimentaFinanceiro;
  bool esperado;
};

// No database fixture is needed, since PodeCancelar is static and depends only on its three
// arguments.
class PodeCancelarTest : public ::testing::TestWithParam<CasoPodeCancelar> {};

TEST_P(PodeCancelarTest, ByStatusOperationTypeAndFinance) {
  const CasoPodeCancelar& caso = GetParam();
  EXPECT_EQ(TPedido::PodeCancelar(caso.status, caso.tipoOperacao, caso.movimentaFinanceiro), caso.esperado);
}

// In these cases statuses 1 and 2 allow cancelling, and status 3 allows it without finance or for
// types 6 and 8. Statuses 4 and 5 refuse.
INSTANTIATE_TEST_SUITE_P(Casos, PodeCancelarTest,
                         ::testing::Values(CasoPodeCancelar{"pending", 1, 1, true, true},
                                           CasoPodeCancelar{"not registered", 2, 1, true, true},
                                           CasoPodeCancelar{"registered with finance", 3, 1, true, false},
                                           CasoPodeCancelar{"registered without finance", 3, 1, false, true},
                                           CasoPodeCancelar{"registered return", 3, 6, true, true},
                                           CasoPodeCancelar{"registered purchase return", 3, 8, true, true},
                                           CasoPodeCancelar{"cancelled", 4, 6, false, false},
                                           CasoPodeCancelar{"closed", 5, 1, false, false}),
                         CaseNameOfText());

TEST_F(PedidoStatusTest, EveryRefusalHasItsText) {
  struct Caso {
    uint8_t status;
    std::string mensagem;
  };
  // CancelarRegistro refuses every status other than 3 with its own text and leaves the status
  // unchanged.
  const Caso casos[] = {{1, "Pedido pendente, não é possível cancelar o registro. verifique !!!"},
                        {2, "Pedido não registrado, não é possível cancelar o registro. verifique !!!"},
                        {4, "Este pedido ja está cancelado. verifique !!!"},
                        {5, "A situação atual do pedido não permite que seja cancelado o registro. verifique !!!"}};
  for (const Caso& caso : casos) {
    pedido_->Status = caso.status;
    EXPECT_EQ(MensagemDe([&] { pedido_->CancelarRegistro(); }), caso.mensagem);
    EXPECT_EQ(pedido_->Status, caso.status);
  }

  pedido_->IdPedido = 12;
  pedido_->Status = 3;
  // VerificarPodeAbrir refuses registered and cancelled orders and names the id; status 2 passes.
  EXPECT_EQ(MensagemDe([&] { pedido_->VerificarPodeAbrir(); }),
            "O pedido 12 não pode ser aberto porque já está Registrado.");
  pedido_->Status = 4;
  EXPECT_EQ(MensagemDe([&] { pedido_->VerificarPodeAbrir(); }),
            "O pedido 12 não pode ser aberto porque já está Cancelado.");
  pedido_->Status = 2;
  EXPECT_NO_THROW(pedido_->VerificarPodeAbrir());

  pedido_->Status = 1;
  pedido_->Frete = 1234.5;
  // With no items the net total is the freight, so the message shows 1.234,50 in Brazilian format
  // and the id padded to seven digits.
  pedido_->CalcularTotais();
  EXPECT_EQ(MensagemDe([&] { pedido_->AnularCancelamento(); }),
            "Não foi possível anular o cancelamento !!! \r\nPedido..: 0000012\r\nCliente.: 00001 - CONSUMIDOR"
            "\r\nValor...: 1.234,50\r\nO Pedido não está cancelado");

  std::string mensagem;
  EXPECT_TRUE(pedido_->PodeRegistrar(mensagem));
  // Changing the kind to quote makes PodeRegistrar false and fills the message with the id.
  pedido_->TipoVenda = tvOrcamento;
  EXPECT_FALSE(pedido_->PodeRegistrar(mensagem));
  EXPECT_EQ(mensagem, "Orçamento #12 não pode ser registrado !!!");
  EXPECT_EQ(TPedido::NomeStatus(2), "Aguardando registro");
  // A code outside the known statuses is named "Indefinido".
  EXPECT_EQ(TPedido::NomeStatus(9), "Indefinido");
}

}  // namespace
}  // namespace vexa::test
