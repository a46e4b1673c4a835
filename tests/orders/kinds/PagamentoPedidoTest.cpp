/*
 * Tests the order payment base through a test kind that overrides its hooks, over fake finance
 * services. The kind's extra value is added to the base's means, and a save runs the kind's credit
 * step before its after-save step. When the kind returns false from the credit step, finance's own
 * credit is used instead. A missing payment service makes construction throw.
 */
#include "orders/kinds/PagamentoPedido.h"

#include "foundation/util/Exception.h"
#include "tests/orders/ServicosFinanceirosFalsos.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vexa::test {
namespace {

// A kind that adds 5.00 to the total, takes over the credit step and writes a line after the save.
class TPagamentoDeTeste : public TPagamentoPedido {
public:
  // Kind 9 is passed to the base and shows up as the fake's Tipo.
  TPagamentoDeTeste() : TPagamentoPedido(9) {}
  bool AssumeCredito = true;
  std::vector<std::string> Passos;

protected:
  zyl::Currency ValorAdicional() const override { return zyl::Currency::FromInt(5); }
  bool RegistrarCreditoFornecedor(IPagamento&) override {
    Passos.push_back("credito");
    return AssumeCredito;
  }
  void AposGravar(IPagamento& pagamento) override {
    Passos.push_back("apos");
    pagamento.GravarFormaRegistro(8, 14, "depois", zyl::Currency::FromInt(-1));
  }
};

TEST(PagamentoPedidoTest, TheKindsPartRunsInsideFinancesPayment) {
  // The fake services must exist before the payment, whose base is created from them.
  TServicosFinanceirosFalsos falsos;
  TPagamentoDeTeste pagamento;
  auto& base = dynamic_cast<TPagamentoFalso&>(pagamento.Base());
  EXPECT_EQ(base.Tipo, 9);
  base.ValorMeios = zyl::Currency::FromInt(10);
  pagamento.SetValor(zyl::Currency::FromInt(20));
  // Means 10 + extra 5 = 15, which the base reports as well; balance = value 20 − 15 = 5.
  EXPECT_EQ(pagamento.ValorTotal(), zyl::Currency::FromInt(15));
  EXPECT_EQ(base.ValorTotal(), zyl::Currency::FromInt(15));
  EXPECT_EQ(pagamento.Saldo(), zyl::Currency::FromInt(5));

  pagamento.SetIdRegistro(44);
  pagamento.Save();
  // The credit step ran first and returned true, so finance recorded no supplier credit. The
  // after-save step's form line carries the registration 44.
  EXPECT_EQ(pagamento.Passos, (std::vector<std::string>{"credito", "apos"}));
  EXPECT_EQ(base.CreditosFornecedor, 0);
  ASSERT_EQ(falsos.Registros.Formas.size(), 1u);
  EXPECT_EQ(falsos.Registros.Formas[0].IdRegistro, 44);

  // A kind that leaves the credit step to finance.
  pagamento.AssumeCredito = false;
  // Returning false from the kind's credit step hands the step to finance, which counts one
  // credit.
  static_cast<IPagamento&>(pagamento).RegistrarCreditoFornecedor();
  EXPECT_EQ(base.CreditosFornecedor, 1);
}

TEST(PagamentoPedidoTest, WithoutAPaymentServiceTheErrorNamesIt) {
  TServicosFinanceirosFalsos falsos;
  // Clearing the factory after the fakes are installed makes the payment's constructor throw,
  // naming the missing service.
  ServicosFinanceiros().CriarPagamento = nullptr;
  try {
    TPagamentoDeTeste pagamento;
    FAIL();
  } catch (const zyl::ZylException& e) {
    EXPECT_STREQ(e.what(), "Serviço financeiro não registrado: CriarPagamento");
  }
}

}  // namespace
}  // namespace vexa::test
