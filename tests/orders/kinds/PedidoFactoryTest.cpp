/*
 * Checks that the order factory maps each sale-kind code to its class, both when it creates a
 * blank order and when it loads a stored row of that kind. It also checks that loading an order
 * the current company cannot see raises a record-not-found error with its text. The fixture
 * extends the purchase fixture with default natures for the conditional-return and sales-return
 * kinds, plus a service-order row pointing at order 70. The parameterised test then inserts order
 * 70 with each kind's code in turn.
 */
#include "foundation/data/DatabaseErrors.h"
#include "orders/kinds/Condicional.h"
#include "orders/kinds/DevolucaoCompra.h"
#include "orders/kinds/DevolucaoVenda.h"
#include "orders/kinds/FaturamentoCondicional.h"
#include "orders/kinds/Orcamento.h"
#include "orders/kinds/OrdemServico.h"
#include "orders/kinds/PedidoExpedicao.h"
#include "orders/kinds/PedidoFactory.h"
#include "orders/kinds/VendaEntregaFutura.h"
#include "tests/orders/kinds/PedidoCompraTeste.h"
#include "tests/support/CaseName.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <typeindex>
#include <typeinfo>

namespace vexa::test {
namespace {

// A row of the kind table. Text names the generated test, tipoVenda is the code given to the
// factory and stored in TVdaPedido, and classe is the dynamic type that both the created and the
// loaded order must have.
struct CasoFabrica {
  const char* Text;
  uint8_t tipoVenda;
  std::type_index classe;
};

class PedidoFactoryTest : public CompraTest, public ::testing::WithParamInterface<CasoFabrica> {
protected:
  void SetUp() override {
    CompraTest::SetUp();
    // The conditional-return and sales-return default natures both point at nature 1, the same
    // nature the inserted order row uses.
    Parametro(zyl::TParametroEnum::VdaCondicionalNatPadraoRetorno, 1);
    Parametro(zyl::TParametroEnum::VdaDevNaturezaPadrao, 1);
    // A service order is read through its own row.
    Limpar({"TOrdemServico"});
    // Links service order 3 to order 70, the id every case inserts, so the service-order kind
    // finds its own row on load.
    Exec("INSERT INTO TOrdemServico (Empresa, IdOrdem, IdPedido) VALUES (1, 3, 70)");
  }
};

TEST_P(PedidoFactoryTest, EachKindIsLoadedAsItsClass) {
  const CasoFabrica& caso = GetParam();
  // typeid of the dereferenced pointer gives the dynamic type, so a TPedido pointer still shows
  // which subclass the factory built.
  std::unique_ptr<TPedido> criado = TPedidoFactory::CriarPedido(caso.tipoVenda);
  EXPECT_EQ(std::type_index(typeid(*criado)), caso.classe);

  // Only the kind code varies between cases; status, nature, condition and customer are fixed at
  // 1.
  Exec(
      "INSERT INTO TVdaPedido (Empresa, IdPedido, TipoVenda, Status, IdNatureza, IdCondicao, IdCliente) VALUES "
      "(1, 70, " +
      std::to_string(caso.tipoVenda) + ", 1, 1, 1, 1)");
  // Loading by id alone must read TipoVenda from the row and pick the class from it.
  std::unique_ptr<TPedido> carregado = TPedidoFactory::CarregarPedido(70);
  EXPECT_EQ(std::type_index(typeid(*carregado)), caso.classe);
  EXPECT_EQ(carregado->IdPedido, 70);
  EXPECT_EQ(carregado->TipoVenda, caso.tipoVenda);
}

// Codes 0, 7 and 16 fall back to the plain sale class, and 11 and 13 share the purchase class.
// CaseNameOfText turns each Text into the test's name.
INSTANTIATE_TEST_SUITE_P(
    Tipos, PedidoFactoryTest,
    ::testing::Values(
        CasoFabrica{"undefined", 0, typeid(TPedidoVenda)}, CasoFabrica{"sale", 1, typeid(TPedidoVenda)},
        CasoFabrica{"quote", 2, typeid(TOrcamento)}, CasoFabrica{"conditional", 3, typeid(TCondicional)},
        CasoFabrica{"future_delivery", 4, typeid(TVendaEntregaFutura)},
        CasoFabrica{"service_order", 5, typeid(TOrdemServico)}, CasoFabrica{"sales_return", 6, typeid(TDevolucaoVenda)},
        CasoFabrica{"transfer", 7, typeid(TPedidoVenda)}, CasoFabrica{"purchase_return", 8, typeid(TDevolucaoCompra)},
        CasoFabrica{"purchase", 11, typeid(TPedidoCompra)}, CasoFabrica{"supplies_purchase", 13, typeid(TPedidoCompra)},
        CasoFabrica{"dispatch", 15, typeid(TPedidoExpedicao)}, CasoFabrica{"restaurant_sale", 16, typeid(TPedidoVenda)},
        CasoFabrica{"conditional_return", 18, typeid(TDevolucaoCondicional)},
        CasoFabrica{"conditional_invoicing", 20, typeid(TFaturamentoCondicional)}),
    mardo::test::CaseNameOfText());

TEST_F(CompraTest, AnOrderOfNoRowOrOfAnotherCompanyDoesNotExist) {
  // Order 71 exists only for company 2 and order 72 has no row, so both must be refused in the
  // same way.
  Exec("INSERT INTO TVdaPedido (Empresa, IdPedido, TipoVenda, Status) VALUES (2, 71, 1, 1)");
  for (const int id : {71, 72}) {
    try {
      TPedidoFactory::CarregarPedido(id);
      // Reached only when no exception is thrown; FAIL ends the test at once.
      FAIL() << "order " << id << " was found";
    } catch (const zyl::ERecordNotFound& e) {
      EXPECT_EQ(std::string(e.what()), "Pedido " + std::to_string(id) + " não existe!");
    }
  }
}

}  // namespace
}  // namespace vexa::test
