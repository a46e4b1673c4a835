// A register entry written by the finance code, with its payment-form lines, shows as the payments of the
// demo's table 7 once its order points at the entry: the lines the finance code writes are the rows the
// table answer reads.

#include "api/app/Rotas.h"
#include "api/app/SessaoAtivaMardoAPI.h"
#include "api/web/HTTPApplication.h"
#include "finance/cash/RegistroFinanceiro.h"
#include "foundation/data/Query.h"
#include "tests/api/app/AppFixture.h"

#include <gtest/gtest.h>

namespace {

using mardo::test::BasicHeader;
using mardo::test::TFakeRequest;
using zyl::TJsonValue;

// Fixture whose routes and demo database are shared by every test of the suite, with MARIA's
// session for company 1.
class PagamentosDaMesaTest : public mardo::test::AppDatabaseTest {
public:
  // Runs once for the suite, so the entry saved by the test stays in the database for any later
  // test of the same suite.
  static void SetUpTestSuite() {
    SetUpDatabase(mardo::test::DemoScript());
    mardo::EnsureSession(1, "");
    mardo::RegistrarRotas(router_, app_);
  }

protected:
  // Reads table 7 through the route's own handler, as MARIA, and fails the test on any status but
  // 200. After each read it deletes every row of TGerBloqueio, so the second read in the test
  // starts with that table as empty as the first.
  static TJsonValue Mesa7() {
    TFakeRequest fake("/mesas/7", {"Authorization: " + BasicHeader("MARIA", "1234")});
    router_.FindHandler(*fake.Request, {})(*fake.Request, *fake.Response);
    EXPECT_EQ(fake.Response->Status(), 200) << fake.Body();
    Main().ExecuteDirect("DELETE FROM TGerBloqueio");
    return TJsonValue::parse(fake.Body());
  }

  // Static so the one router filled in SetUpTestSuite serves every test; the application is built
  // on that router.
  static inline mardo::THTTPRouter router_;
  static inline mardo::THTTPApplication app_{router_};
};

TEST_F(PagamentosDaMesaTest, TheLinesOfTheOrdersEntryAreTheTablesPayments) {
  // Before any entry points at the order, table 7 answers an empty payments array, not a missing
  // key.
  ASSERT_EQ(Mesa7()["pagamentos"], TJsonValue::array());

  // A sale entry of 118.09 for order 1: the card line's 100 plus the cash line's 18.09.
  auto registro = zyl::NewRecord<vexa::TRegistroFinanceiro>(vexa::kRegistroVenda);
  registro->IdPedido = 1;
  registro->Valor = zyl::Currency::FromDouble(118.09);
  vexa::RTransacaoCartao cartao;
  cartao.Valor = 100;
  cartao.Tipo = vexa::kCartaoCredito;
  cartao.Bandeira = 2;
  cartao.QtdeParcela = 2;
  cartao.NSU = "004455";
  cartao.NumeroAutorizacao = "AUT9";
  // The card line takes its kind and amounts from the card transaction; the answer reads it back
  // as kFormaCartao with installments, brand, NSU and authorization.
  auto noCartao = zyl::NewRecord<vexa::TFormaRegistro>();
  noCartao->SetTransacaoCartao(cartao);
  registro->GetFormas().Adicionar(std::move(noCartao));
  auto emDinheiro = zyl::NewRecord<vexa::TFormaRegistro>();
  emDinheiro->TipoForma = vexa::kFormaDinheiro;
  emDinheiro->Valor = zyl::Currency::FromDouble(18.09);
  emDinheiro->IdPedido = 1;
  registro->GetFormas().Adicionar(std::move(emDinheiro));
  registro->Save();
  // Save alone links nothing: only this update of order 1 of company 1 to the saved entry's id
  // makes its lines the table's payments.
  Main().ExecuteDirect("UPDATE TMrdMovimentacao SET IdRegistro = ? WHERE Empresa = 1 AND IdMovimentacao = 1",
                       {registro->IdRegistro});

  const TJsonValue mesa = Mesa7();
  EXPECT_EQ(mesa["idregistro"], registro->IdRegistro);
  const TJsonValue& pagamentos = mesa["pagamentos"];
  // Two payments, in the order the lines were added to the entry: card first, cash second.
  ASSERT_EQ(pagamentos.size(), 2u) << mesa.dump();
  EXPECT_EQ(pagamentos[0]["tipo_forma"], vexa::kFormaCartao);
  EXPECT_EQ(pagamentos[0]["valor"], 100);
  EXPECT_EQ(pagamentos[0]["qtde_parcela"], 2);
  EXPECT_EQ(pagamentos[0]["tipo_bandeira"], 2);
  EXPECT_EQ(pagamentos[0]["nsu"], "004455");
  EXPECT_EQ(pagamentos[0]["numero_autorizacao"], "AUT9");
  EXPECT_EQ(pagamentos[1]["tipo_forma"], vexa::kFormaDinheiro);
  EXPECT_EQ(pagamentos[1]["valor"], 18.09);
  EXPECT_EQ(pagamentos[1]["id_pedido_vexa"], 1);
  // Every payment carries the id of the entry it came from.
  for (const TJsonValue& pagamento : pagamentos) EXPECT_EQ(pagamento["idregistro_vexa"], registro->IdRegistro);
}

}  // namespace
