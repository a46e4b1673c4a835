// Registering sales orders at the active register over this library's real finance, with the session's real
// commission module listening.

#include "finance/RecebimentoPedido.h"
#include "finance/RegistradoraAtiva.h"
#include "finance/RegistroServicosFinanceiros.h"
#include "foundation/data/Query.h"
#include "orders/EventosComissao.h"
#include "orders/ModuloComissao.h"
#include "tests/orders/ComissaoTeste.h"
#include "tests/support/CaseName.h"
#include "tests/support/ContadorEventos.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace vexa::test {
namespace {

using zyl::Currency;

// Each test gets register 3 with its open period 5 loaded, the real financial services and a live
// commission module. TearDown undoes SetUp in reverse order: it finalizes the module first and
// puts the saved services back last, before the base teardown.
class RegistrarPedidoTest : public ComissaoTest {
protected:
  static constexpr int kPeriodo = 5;

  void SetUp() override {
    ComissaoTest::SetUp();
    // The services in place are copied before RegistrarServicosFinanceiros replaces them, so
    // TearDown can restore them for whatever runs next.
    anteriores_ = ServicosFinanceiros();
    RegistrarServicosFinanceiros();
    Limpar({"TRegRegistroForma", "TRegRegistro", "TRegPeriodo", "TRegRegistradora"});
    Exec("INSERT INTO TRegRegistradora (Empresa, IdRegistradora, Descricao) VALUES (1, 3, 'CAIXA 3')");
    Exec(
        "INSERT INTO TRegPeriodo (Empresa, IdPeriodo, IdRegistradora, AberturaData, AberturaHora, Status) VALUES "
        "(1, 5, 3, '2026-12-10', '08:00:00', 1)");
    // Nature 2 does not move finances ('N'), which the third test relies on; nature 3 is the one
    // the "condicional" refusal case sets.
    Exec(
        "INSERT INTO TEstNatureza (IdNatureza, Descricao, TipoOperacao, MovimentaFinanceiro, MovimentaEstoque, "
        "MovimentaEstatistica) VALUES (2, 'BONIFICACAO', 1, 'N', 'S', 'N')");
    Exec(
        "INSERT INTO TEstNatureza (IdNatureza, Descricao, TipoOperacao, MovimentaFinanceiro, MovimentaEstoque, "
        "MovimentaEstatistica) VALUES (3, 'CONDICIONAL', 3, 'S', 'S', 'N')");
    // This is off by default; the third test turns it on to see a nature-2 order get an entry.
    Parametro(zyl::TParametroEnum::VdaRegistraVendaSemFinanceiro, false);
    registradora_ = zyl::NewRecord<TRegistradoraAtiva>();
    registradora_->Load(3);
    auto periodo = zyl::NewRecord<TPeriodoFinanceiro>();
    periodo->Load(kPeriodo);
    registradora_->SetPeriodo(*periodo);
    // The module is created after the register is ready, so it is already listening when the first
    // test expects commissions from the registration event.
    modulo_ = zyl::CriarModulo<TModuloComissao>();
  }
  void TearDown() override {
    modulo_->Finalizar();
    modulo_.reset();
    registradora_.reset();
    ServicosFinanceiros() = anteriores_;
    ComissaoTest::TearDown();
  }

  // A saved sale of 100.00 by salesperson 5, of that nature.
  void Venda(int natureza = 1) {
    venda_ = zyl::NewRecord<TPedidoVenda>();
    venda_->SetIdNatureza(natureza);
    Adicionar(*venda_, {{10, 10}});
    venda_->SetIdComissionado(5);
    ASSERT_TRUE(venda_->Save());
  }
  // The cast throws std::bad_cast if the order's receipt is of another kind. Clear drops the
  // previous call's amounts, so Pagar(40) then Pagar(60) registers two separate cash payments,
  // which the first test sees as the form rows 40.00 and 60.00.
  TRecebimentoPedido& Pagar(double dinheiro) {
    auto& recebimento = dynamic_cast<TRecebimentoPedido&>(venda_->PrepararRecebimento());
    recebimento.Clear();
    recebimento.SetValorDinheiro(Currency::FromDouble(dinheiro));
    return recebimento;
  }
  // "<entries>:<stored status>:<stored entry>", and the entries as "<kind>/<period>/<order>/<value>".
  std::string Estado() {
    std::string texto = Scalar("SELECT COUNT(*) FROM TRegRegistro").AsString() + ":" +
                        Scalar("SELECT Status || ':' || COALESCE(IdRegistro, 0) FROM TVdaPedido WHERE IdPedido = " +
                               std::to_string(venda_->IdPedido))
                            .AsString();
    zyl::IQueryPtr query = zyl::OpenQuery(
        "SELECT TipoRegistro || '/' || IdPeriodo || '/' || IdPedido || '/' || CAST(Valor AS NUMERIC(15,2)) FROM "
        "TRegRegistro ORDER BY IdRegistro");
    for (; !query->Eof(); query->Next()) texto += " " + query->Fields().at(0).AsString();
    return texto;
  }

  std::unique_ptr<TRegistradoraAtiva> registradora_;
  std::unique_ptr<TModuloComissao> modulo_;

private:
  TServicosFinanceiros anteriores_;
};

TEST_F(RegistrarPedidoTest, PartialPaymentsAddUpInOneEntryAndTheLastRegistersTheOrder) {
  Venda();
  mardo::test::TContadorEventos<TEventoPedidoRegistrado> registrados;
  Pagar(40);
  registradora_->RegistrarPedido(*venda_);
  // The entry is kept to check that the second payment adds to it instead of opening another.
  const int32_t entrada = venda_->IdRegistro;
  EXPECT_GT(entrada, 0);
  EXPECT_EQ(venda_->Status, 2);
  EXPECT_EQ(Estado(), "1:2:" + std::to_string(entrada) + " 1/5/" + std::to_string(venda_->IdPedido) + "/40.00");
  // No commission is recorded while the order is only partly paid.
  EXPECT_EQ(Contar("TVdaPedidoComissao"), 0);

  Pagar(60);
  registradora_->RegistrarPedido(*venda_);
  EXPECT_EQ(venda_->IdRegistro, entrada);
  EXPECT_EQ(venda_->Status, 3);
  EXPECT_EQ(Estado(), "1:3:" + std::to_string(entrada) + " 1/5/" + std::to_string(venda_->IdPedido) + "/100.00");
  EXPECT_EQ(Scalar("SELECT LIST(CAST(Valor AS NUMERIC(15,2)), ' ') FROM TRegRegistroForma WHERE TipoForma = 1 AND "
                   "IdRegistro = " +
                   std::to_string(entrada))
                .AsString(),
            "40.00 60.00");
  // There are two events because each RegistrarPedido call published one, the partial one
  // included.
  EXPECT_EQ(registrados.Quantidade, 2);
  // The commission module ran on the event, before the registration returned.
  EXPECT_EQ(ComissoesPedido(), std::to_string(venda_->IdPedido) + "(" + std::to_string(venda_->IdPedido) +
                                   ")/5 v=100:5 p=0:0 total=100:5");
}

TEST_F(RegistrarPedidoTest, AnEntryMissingLessThanACentCountsAsPaid) {
  Venda();
  // 99.995 falls 0.005 short of 100.00, which is under one cent, yet the order still reaches
  // status 3.
  Pagar(99.995);
  registradora_->RegistrarPedido(*venda_);
  EXPECT_EQ(venda_->Status, 3);
}

TEST_F(RegistrarPedidoTest, ARegisteredOrderIsIgnoredAndOneWithoutFinanceOnlyTakesItsStatus) {
  mardo::test::TContadorEventos<TEventoPedidoRegistrado> registrados;
  Venda();
  // The status is set only in memory; the order is skipped, so no entry is written and IdRegistro
  // stays 0.
  venda_->Status = 3;
  Pagar(100);
  registradora_->RegistrarPedido(*venda_);
  EXPECT_EQ(Contar("TRegRegistro"), 0);
  EXPECT_EQ(venda_->IdRegistro, 0);

  // This is a fresh order of nature 2 with no payment, and it only takes status 3.
  Venda(2);
  registradora_->RegistrarPedido(*venda_);
  EXPECT_EQ(venda_->Status, 3);
  EXPECT_EQ(venda_->IdRegistro, 0);
  EXPECT_EQ(Contar("TRegRegistro"), 0);
  EXPECT_EQ(registrados.Quantidade, 0);

  // With parameter 110 the same order is registered with an entry.
  Parametro(zyl::TParametroEnum::VdaRegistraVendaSemFinanceiro, true);
  // Another fresh order is needed, since the previous one already has status 3 and would be
  // skipped as in the first part.
  Venda(2);
  registradora_->RegistrarPedido(*venda_);
  EXPECT_EQ(venda_->Status, 3);
  EXPECT_EQ(Contar("TRegRegistro"), 1);
  EXPECT_EQ(registrados.Quantidade, 1);
}

// Text names the instance through CaseNameOfText; Preparar changes the saved order in memory
// before payment.
struct TCasoRecusa {
  std::string Text;
  std::function<void(TPedidoVenda&)> Preparar;
  std::string Mensagem;  // "#" stands for the order's id
};

class RecusaRegistroTest : public RegistrarPedidoTest, public testing::WithParamInterface<TCasoRecusa> {};

TEST_P(RecusaRegistroTest, RefusesWithItsMessageAndWritesNothing) {
  Venda();
  GetParam().Preparar(*venda_);
  std::string esperada = GetParam().Mensagem;
  // Only the first '#' is replaced, and it is kept. With order 12, "Orçamento # não pode…" becomes
  // "Orçamento #12 não pode…".
  if (const size_t marca = esperada.find('#'); marca != std::string::npos)
    esperada.replace(marca, 1, "#" + std::to_string(venda_->IdPedido));
  Pagar(100);
  // Only ErroRegistradora is caught; any other exception, or none at all, fails the test.
  try {
    registradora_->RegistrarPedido(*venda_);
    FAIL() << "registered";
  } catch (const ErroRegistradora& erro) {
    EXPECT_EQ(std::string(erro.what()), esperada);
  }
  EXPECT_EQ(Contar("TRegRegistro"), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Recusas, RecusaRegistroTest,
    testing::Values(TCasoRecusa{"condicional", [](TPedidoVenda& venda) { venda.SetIdNatureza(3); },
                                "Não é permitido registrar Condicional !!!"},
                    TCasoRecusa{"pendente", [](TPedidoVenda& venda) { venda.Status = 1; },
                                "A situação atual do Pedido não permite que ele seja registrado. Verifique !!!"},
                    TCasoRecusa{"orcamento", [](TPedidoVenda& venda) { venda.TipoVenda = tvOrcamento; },
                                "Orçamento # não pode ser registrado !!!"}),
    mardo::test::CaseNameOfText());

// The event is published by hand with company 1 and this order's entry and id. The register's
// entries, the order's status and its stored entry must come out unchanged.
TEST_F(RegistrarPedidoTest, ACancelledSaleEntryLeavesTheRegisterAlone) {
  Venda();
  Pagar(100);
  registradora_->RegistrarPedido(*venda_);
  const std::string antes = Estado();
  zyl::GetEventBus().Publish(std::make_unique<TEventoRegistroCancelado>(1, venda_->IdRegistro, venda_->IdPedido));
  EXPECT_EQ(Estado(), antes);
}

}  // namespace
}  // namespace vexa::test
