/*
 * Tests the commission module's reactions to events published on the event bus. A registered order
 * gets its commissions computed, and a receivable settlement releases its share of the order's
 * on-term commission. A renegotiation carries the pending commission over to the new instalments,
 * and a cancelled entry deletes its releases and order rows. The fixture creates the module before
 * each test and finalises it afterwards; once finalised, the module no longer reacts to events.
 * Helpers inherited from ComissaoTest create sales, generate commissions and render the stored
 * rows as text for comparison.
 */
#include "orders/commissions/ModuloComissao.h"

#include "finance/receivables/BaixaDeContaReceber.h"
#include "foundation/data/Query.h"
#include "foundation/data/ThreadConnectionPool.h"
#include "tests/orders/FinanceiroDosTestes.h"
#include "tests/orders/commissions/ComissaoTeste.h"
#include "tests/support/CaseName.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace vexa::test {
namespace {

using zyl::Currency;

// Payment totals with only the store-credit form filled. The tests show it builds the on-term base
// ("p=40").
TTotaisFormasRegistro Crediario(const char* valor) {
  TTotaisFormasRegistro formas;
  formas.Crediario = Quantia(valor);
  return formas;
}

// Payment totals with only cash filled, which builds the cash base ("v=50") and no on-term base.
TTotaisFormasRegistro Dinheiro(const char* valor) {
  TTotaisFormasRegistro formas;
  formas.Dinheiro = Quantia(valor);
  return formas;
}

class ModuloComissaoTest : public ComissaoTest {
protected:
  void SetUp() override {
    ComissaoTest::SetUp();
    modulo_ = zyl::CriarModulo<TModuloComissao>();
  }
  void TearDown() override {
    // modulo_ is null only if SetUp stopped before creating it. Finalizar also runs here after a
    // test that already finalised the module itself.
    if (modulo_) modulo_->Finalizar();
    modulo_.reset();
    ComissaoTest::TearDown();
  }

  template <class T, class... Args>
  static void Publicar(Args&&... args) {
    // The bus takes ownership of the event. The tests read rows right after publishing, and one
    // expects a handler's exception to come out of Publish, so handlers run within this call.
    zyl::GetEventBus().Publish(std::make_unique<T>(std::forward<Args>(args)...));
  }

  std::unique_ptr<TModuloComissao> modulo_;
};

TEST_F(ModuloComissaoTest, APublishedRegistrationComputesTheOrdersCommissions) {
  const int id = Venda({{10, 5}}, 5, Dinheiro("50"));
  Publicar<TEventoPedidoRegistrado>(*venda_);
  // A cash base of 50 earns 2.5 and the on-term base is 0. The pair after each "=" is the base and
  // its commission.
  EXPECT_EQ(ComissoesPedido(), std::to_string(id) + "(" + std::to_string(id) + ")/5 v=50:2.5 p=0:0 total=50:2.5");

  // Finalised, the module hears nothing more.
  modulo_->Finalizar();
  Exec("DELETE FROM TVdaPedidoComissao");
  Publicar<TEventoPedidoRegistrado>(*venda_);
  EXPECT_EQ(Contar("TVdaPedidoComissao"), 0);
}

// ---- settlements ---------------------------------------------------------------------------------------------

struct BaixaCaso {
  std::string Text;
  std::vector<int> Parcelas;  // the settled instalments, 20.00 each
  std::string Liberacoes;
};

class LiberarBaixaTest : public ModuloComissaoTest, public ::testing::WithParamInterface<BaixaCaso> {};

// A settled instalment releases its value's share of the on-term commission. 20 of the base 40
// releases 20 × 1.20 / 40 = 0.60. Instalment 3 belongs to a document with IdPedido 0, and
// instalment 4 is flagged as already released with the sale, so neither releases anything.
TEST_P(LiberarBaixaTest, ASettlementReleasesItsShareOfTheOrdersTermTotal) {
  // 40.00 on store credit: the on-term base 40 earns 1.20; instalments 1 and 2 of 20.00 each.
  const int id = Venda({{10, 4}}, 5, Crediario("40"));
  Gerar(id);
  Exec("INSERT INTO TRecDocumento (Empresa, IdDocumento, IdPedido, IdTipo, DebitoCredito) VALUES (1, 1, " +
       std::to_string(id) + ", 1, 'D')");
  Exec("INSERT INTO TRecDocumento (Empresa, IdDocumento, IdPedido, IdTipo) VALUES (1, 2, 0, 1)");
  Exec("INSERT INTO TRecParcela (Empresa, IdParcela, IdDocumento, Valor) VALUES (1, 1, 1, 20)");
  Exec("INSERT INTO TRecParcela (Empresa, IdParcela, IdDocumento, Valor) VALUES (1, 2, 1, 20)");
  Exec("INSERT INTO TRecParcela (Empresa, IdParcela, IdDocumento, Valor) VALUES (1, 3, 2, 20)");  // no order
  Exec(
      "INSERT INTO TRecParcela (Empresa, IdParcela, IdDocumento, Valor, ComissaoLiberadaNaVenda) VALUES (1, 4, 1, "
      "20, 'S')");
  Exec("INSERT INTO TRecBaixa (Empresa, IdBaixa, IdRegistro, Origem, Data) VALUES (1, 9, 80, 'BAIXA', '2026-12-11')");
  for (int parcela : GetParam().Parcelas)
    Exec("INSERT INTO TRecBaixaParcela (Empresa, IdBaixa, IdParcela, ValorBaixado) VALUES (1, 9, " +
         std::to_string(parcela) + ", 20)");

  Publicar<TEventoBaixaRecebimento>(9);
  EXPECT_EQ(Liberacoes(), GetParam().Liberacoes);
  if (!GetParam().Liberacoes.empty()) {
    // A release takes its date from the settlement's Data and carries the settlement's IdBaixa and
    // IdRegistro, 9 and 80.
    EXPECT_EQ(Scalar("SELECT MIN(Data) FROM TVdaComissaoLiberada").AsDateTime(), zyl::EncodeDate(2026, 12, 11));
    EXPECT_EQ(Scalar("SELECT MIN(IdBaixa || '/' || IdRegistro) FROM TVdaComissaoLiberada").AsString(), "9/80");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Baixas, LiberarBaixaTest,
    ::testing::Values(
        BaixaCaso{"one of two instalments releases half", {1}, "BAIXA Baixa de documentos 20 5 v=0:0 p=20:0.6"},
        BaixaCaso{"both instalments release the whole",
                  {1, 2},
                  "BAIXA Baixa de documentos 20 5 v=0:0 p=20:0.6; BAIXA Baixa de documentos 20 5 v=0:0 p=20:0.6"},
        BaixaCaso{"a document without order releases nothing", {3}, ""},
        BaixaCaso{"an instalment released with the sale releases nothing", {4}, ""}),
    mardo::test::CaseNameOfText{});

// Finance's own settlement, as start-up registers it: its event reaches the module, its settled rows carry the
// date and validity the module reads, and once cancelled they release nothing.
TEST_F(ModuloComissaoTest, ARealSettlementReleasesAndItsCancellationLeavesNothingToRelease) {
  const int id = Venda({{10, 4}}, 5, Crediario("40"));
  Gerar(id);
  // The sale was never registered by finance: its payment totals stay the fake's.
  const auto totaisDaVenda = ServicosFinanceiros().TotaisFormasRegistroPorTipo;
  InstalarFinanceiro(TFinanceiroTeste::Real);
  ServicosFinanceiros().TotaisFormasRegistroPorTipo = totaisDaVenda;
  // Removes the settlements left by earlier setup, so only the one written below exists.
  Exec("DELETE FROM TRecBaixaParcela");
  Exec("DELETE FROM TRecBaixa");
  Exec("INSERT INTO TRecDocumento (Empresa, IdDocumento, IdPedido, IdTipo) VALUES (1, 1, " + std::to_string(id) +
       ", 1)");
  Exec("INSERT INTO TRecParcela (Empresa, IdParcela, IdDocumento, Valor, Vencimento) VALUES (1, 1, 1, 20, "
       "'2027-01-10')");
  std::unique_ptr<IBaixaDeContaReceber> porta = ServicosFinanceiros().CriarBaixaDeContaReceber();
  auto& baixa = dynamic_cast<TBaixaDeContaReceber&>(*porta);
  baixa.DataMovimento = zyl::EncodeDate(2026, 12, 11);
  std::unique_ptr<TBaixaDeParcela> parcela = TBaixaDeParcela::CreateDaParcela(*TParcelaReceber::LocalizarPorId(1));
  parcela->ValorBaixado = parcela->ValorRecebido = Currency::FromInt(20);
  baixa.AdicionarParcela(std::move(parcela));
  baixa.SetIdRegistro(80);
  baixa.GravarBaixa();
  EXPECT_EQ(Liberacoes(), "BAIXA Baixa de documentos 20 5 v=0:0 p=20:0.6");
  EXPECT_EQ(Scalar("SELECT MIN(Data) FROM TVdaComissaoLiberada").AsDateTime(), zyl::EncodeDate(2026, 12, 11));

  // Cancelling removes the releases. Publishing the settlement's event again finds only cancelled
  // rows, and they release nothing.
  TBaixaDeContaReceber::CancelarBaixa(baixa.IdBaixa, 80);
  EXPECT_EQ(Contar("TVdaComissaoLiberada"), 0);
  Publicar<TEventoBaixaRecebimento>(baixa.IdBaixa);
  EXPECT_EQ(Contar("TVdaComissaoLiberada"), 0);
}

// ---- renegotiations -------------------------------------------------------------------------------------------

struct RenegociacaoCaso {
  std::string Text;
  bool VendaAPrazo;  // else paid in cash: no on-term base
  const char* ValorDocumento;
  std::string Comissoes;
};

class RenegociarTest : public ModuloComissaoTest, public ::testing::WithParamInterface<RenegociacaoCaso> {};

// Pending shares are split over the new instalments by their share of the document's value, 60 and
// 40 of 100. Salesperson 5 has 0.60 pending, giving 0.36 and 0.24. Salesperson 6 has 50 of 100 of
// 2.00 pending, which is 1.00, giving 0.6 and 0.4. Each new row's Origem is RENEGOCIACAO.
TEST_P(RenegociarTest, ThePendingCommissionGoesToTheNewInstalments) {
  const RenegociacaoCaso& caso = GetParam();
  // Salesperson 5: an order instalment of which 20.00 of the on-term base 40 is pending (0.60 of 1.20).
  const int id = Venda({{10, 4}}, 5, caso.VendaAPrazo ? Crediario("40") : Dinheiro("40"));
  Gerar(id);
  // Salesperson 6: half of an instalment without order, whose commission was 2.00.
  Exec(
      "INSERT INTO TRecComissao (Empresa, IdComissionado, IdDocumento, IdParcela, TTComissao, Origem) VALUES (1, 6, "
      "50, 51, 2, 'VENDA')");
  std::vector<TParcelaRenegociada> antigas(2);
  // The order's instalment: order id, document 40, instalment 41, value 40, of which 20 was
  // renegotiated.
  antigas[0] = {id, 40, 41, Quantia("40"), Quantia("20")};
  antigas[1] = {0, 50, 51, Quantia("100"), Quantia("50")};
  // Document 60 with instalments 61 and 62. With a document value of 0, every carried amount is 0.
  TDocumentoRenegociado documento{60, Quantia(caso.ValorDocumento), {{61, Quantia("60")}, {62, Quantia("40")}}};

  Publicar<TEventoRenegociacaoGravada>(antigas, documento);
  EXPECT_EQ(Linhas("SELECT * FROM TRecComissao WHERE IdDocumento = 60 ORDER BY IdParcela, IdComissionado",
                   [](zyl::IQuery& q) {
                     return std::to_string(q.FieldByName("IdParcela").AsInteger()) + "/" +
                            std::to_string(q.FieldByName("IdComissionado").AsInteger()) + "=" + Campo(q, "TTComissao") +
                            " " + q.FieldByName("Origem").AsString();
                   }),
            caso.Comissoes);
}

INSTANTIATE_TEST_SUITE_P(
    Renegociacoes, RenegociarTest,
    ::testing::Values(
        RenegociacaoCaso{
            "both kinds of instalment", true, "100",
            "61/5=0.36 RENEGOCIACAO; 61/6=0.6 RENEGOCIACAO; 62/5=0.24 RENEGOCIACAO; 62/6=0.4 RENEGOCIACAO"},
        RenegociacaoCaso{"an order without on term base carries nothing", false, "100",
                         "61/5=0 RENEGOCIACAO; 61/6=0.6 RENEGOCIACAO; 62/5=0 RENEGOCIACAO; 62/6=0.4 RENEGOCIACAO"},
        RenegociacaoCaso{"a document of value 0 carries nothing", true, "0",
                         "61/5=0 RENEGOCIACAO; 61/6=0 RENEGOCIACAO; 62/5=0 RENEGOCIACAO; 62/6=0 RENEGOCIACAO"}),
    mardo::test::CaseNameOfText{});

// ---- cancelled entries and failures -----------------------------------------------------------------------------

TEST_F(ModuloComissaoTest, ACancelledEntryDeletesItsReleasesAndItsOrdersRowsButKeepsTheLines) {
  // Release 500 belongs to another order but is in the cancelled sale's entry, so it goes. Release
  // 501 and order 78's commission row are in entry 72 and stay.
  const int id = Venda({{10, 5}}, 5, Dinheiro("50"));
  Gerar(id);
  // Another order's release under the same entry goes; an order elsewhere keeps everything.
  Exec(
      "INSERT INTO TVdaComissaoLiberada (Empresa, IdLiberacao, IdPedido, IdComissionado, IdRegistro) VALUES (1, 500, "
      "77, 5, 70)");
  Exec(
      "INSERT INTO TVdaComissaoLiberada (Empresa, IdLiberacao, IdPedido, IdComissionado, IdRegistro) VALUES (1, 501, "
      "78, 5, 72)");
  Exec("INSERT INTO TVdaPedidoComissao (Empresa, IdPedido, IdPedidoOrigem, IdComissionado) VALUES (1, 78, 78, 5)");

  Publicar<TEventoRegistroCancelado>(1, kRegistro, id);
  EXPECT_EQ(Scalar("SELECT LIST(IdPedido) FROM TVdaComissaoLiberada").AsString(), "78");
  EXPECT_EQ(Scalar("SELECT LIST(IdPedido) FROM TVdaPedidoComissao").AsString(), "78");
  // The sale's item commission lines are untouched by the cancellation.
  EXPECT_EQ(ComissoesItens(id), "10/5 100% t1 v=50@5:2.5 p=0@3:0 tt=2.5");
}

TEST_F(ModuloComissaoTest, AnOrderWithoutEntryLeavesTheReleasesOutsideTheRegister) {
  const int id = Venda({{10, 5}}, 5, Dinheiro("50"));
  Gerar(id);
  Exec(
      "INSERT INTO TVdaComissaoLiberada (Empresa, IdLiberacao, IdPedido, IdComissionado, IdRegistro) VALUES (1, 502, "
      "79, 5, 0)");

  // Registered without finance: entry 0, which is no entry.
  Publicar<TEventoRegistroCancelado>(1, 0, id);
  EXPECT_EQ(Scalar("SELECT LIST(IdPedido) FROM TVdaComissaoLiberada").AsString(), "79");
}

// The sale and its return leave two releases. The injected reader throws when the return's entry
// 71 is read, after the sale's rows have been rewritten. Rolling back the test's own transaction
// undoes the TRegRegistro insert together with those rewrites, so the handler writes inside the
// publisher's transaction.
TEST_F(ModuloComissaoTest, AHandlerFailureRollsBackWithThePublisher) {
  const int id = Venda({{10, 4}}, 5, Dinheiro("40"));
  Gerar(id);
  Devolucao(id, 1);
  Gerar(kDevolucao);
  const std::string liberacoes = Liberacoes();
  const std::string pedidos = ComissoesPedido();
  ASSERT_EQ(Contar("TVdaComissaoLiberada"), 2);

  // The sale's rows are rewritten before its return's entry (71) is read, which fails.
  const auto lerFormas = ServicosFinanceiros().TotaisFormasRegistroPorTipo;
  ServicosFinanceiros().TotaisFormasRegistroPorTipo = [lerFormas](int32_t empresa, int32_t registro,
                                                                  TTotaisFormasRegistro& formas) {
    if (registro == 71) throw zyl::ZylException("falha injetada");
    return lerFormas(empresa, registro, formas);
  };
  std::unique_ptr<TPedidoVenda> venda = zyl::NewRecord<TPedidoVenda>();
  venda->Load(id);
  zyl::StartTransaction();
  zyl::ExecuteSQL("INSERT INTO TRegRegistro (Empresa, IdRegistro, Valor) VALUES (1, 99, 40)");
  EXPECT_THROW(Publicar<TEventoPedidoRegistrado>(*venda), zyl::ZylException);
  zyl::Rollback();

  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TRegRegistro WHERE IdRegistro = 99").AsInteger(), 0);
  EXPECT_EQ(Liberacoes(), liberacoes);
  EXPECT_EQ(ComissoesPedido(), pedidos);
}

}  // namespace
}  // namespace vexa::test
