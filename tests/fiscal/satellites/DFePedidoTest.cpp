/*
 * Tests how a fiscal document links to sale orders. A single link reads its order's register
 * payments once, on first use, and a copy takes only payments that were already read. A list of
 * links reports each added item and writes one row per link, with NULL for ids the link lacks.
 * Each save replaces the list's rows, and an empty list deletes them. Both tests start from the
 * fixture's saved sale of 50, paid at register 70 in two lines.
 */
#include "finance/cash/FormasRegistro.h"
#include "fiscal/satellites/DFePedido.h"
#include "fiscal/satellites/ProcReferenciados.h"
#include "tests/orders/ServicosComprasFalsos.h"
#include "tests/orders/kinds/PedidoVendaTeste.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vexa::test {
namespace {

class DFePedidoTest : public PedidoVendaTest {
protected:
  void SetUp() override {
    PedidoVendaTest::SetUp();
    // Emptied before each test so counts and the COO ordering see only the rows this test writes.
    Limpar({"TNFECupomPedido", "TRegRegistroForma", "TRegRegistro"});
  }

  // A saved sale paid at the register: 30 in cash, 20 in cheque.
  int32_t VendaPaga() {
    Produto(10, "ARROZ", 50);
    Adicionar(*venda_, {{10, 1}});
    venda_->Save();
    // Ties register 70 to the saved order; the payment lines below are keyed by this register id,
    // which is how a link reaches its order's payments.
    Exec("INSERT INTO TRegRegistro (Empresa, IdRegistro, IdPedido) VALUES (1, 70, " + std::to_string(venda_->IdPedido) +
         ")");
    TFormasRegistro formas;
    formas.IdRegistro = 70;
    Linha(formas, kFormaDinheiro, 1, 30);
    // Together with the cash line the payments sum to 30 + 20 = 50, the total the first test
    // expects.
    Linha(formas, 2, 3, 20);
    formas.Gravar();
    return venda_->IdPedido;
  }
  // Builds one payment line of the given form, value kind and amount, and hands its ownership to
  // the set.
  static void Linha(TFormasRegistro& formas, uint8_t tipoForma, uint8_t tipoValor, double valor) {
    auto forma = zyl::NewRecord<TFormaRegistro>();
    forma->TipoForma = tipoForma;
    forma->TipoValor = tipoValor;
    forma->Valor = zyl::Currency::FromDouble(valor);
    formas.Adicionar(std::move(forma));
  }

  // Fake fiscal document the lists point their items at; the second test compares
  // GetItem(0).Documento with its address.
  TDocumentoFiscalFalso documento;
};

TEST_F(DFePedidoTest, ALinkReadsItsOrdersPaymentsOnceAndLoadsTheOrder) {
  const int32_t idPedido = VendaPaga();
  TDFePedido link;
  link.IdPedido = idPedido;
  EXPECT_EQ(link.GetPedido().IdPedido, idPedido);
  EXPECT_EQ(link.GetPedido().Itens().Count(), 1);

  TDFePagamentos& pagamentos = link.GetPagamentos();
  ASSERT_EQ(pagamentos.GetCount(), 2u);
  EXPECT_EQ(pagamentos.GetItem(0).IdPedido, idPedido);
  EXPECT_EQ(pagamentos.GetValorTotal(), zyl::Currency::FromInt(50));
  // A line written later is not read: the payments are read once.
  Exec(
      "INSERT INTO TRegRegistroForma (Empresa, IdRegistroForma, IdRegistro, Valor, TipoForma, TipoValor) "
      "VALUES (1, 99, 70, 5, 1, 1)");
  EXPECT_EQ(&link.GetPagamentos(), &pagamentos);
  EXPECT_EQ(link.GetPagamentos().GetCount(), 2u);

  // A copy takes the payments that were read, and does not read them again.
  std::unique_ptr<TDFePedido> copia = TDFePedido::CreateCopia(link);
  EXPECT_EQ(copia->GetPagamentos().GetCount(), 2u);

  // A link whose payments were never read copies none.
  TDFePedido naoLido;
  naoLido.IdPedido = idPedido;
  std::unique_ptr<TDFePedido> vazio = TDFePedido::CreateCopia(naoLido);
  // Copying a link that never read its payments does not read them either, yet keeps the order id.
  EXPECT_FALSE(vazio->PagamentosCarregados());
  EXPECT_EQ(vazio->IdPedido, idPedido);
}

TEST_F(DFePedidoTest, TheListWritesNullForMissingIdsAndAnEmptyListDeletesItsRows) {
  const int32_t idPedido = VendaPaga();
  TDFeListaPedido lista(documento);
  std::vector<int32_t> avisados;
  lista.AoAdicionar = [&](TDFePedido& p) { avisados.push_back(p.IdPedido); };
  auto cupom = std::make_unique<TDFePedido>();
  cupom->COO = 123;
  cupom->Valor = zyl::Currency::FromDouble(9.5);
  lista.Add(std::move(cupom));
  auto pedido = std::make_unique<TDFePedido>();
  pedido->IdPedido = idPedido;
  pedido->IdCliente = 4;
  pedido->ECF = 2;
  pedido->Cliente = "MARIA";
  lista.Add(std::move(pedido));
  // The cupom has no IdPedido, so 0 is reported for it before the order's id.
  EXPECT_EQ(avisados, (std::vector<int32_t>{0, idPedido}));
  EXPECT_EQ(lista.GetItem(0).Documento, &documento);
  lista.Gravar();
  lista.Gravar();  // saving again replaces
  // COALESCE turns NULL into -1, so the cupom row shows -1 for IdPedido, ECF and IdCliente.
  // Ordering by COO puts the order row (COO 0) before the cupom (123). Two rows after two saves
  // shows that the second save replaced the first.
  EXPECT_EQ(mardo::test::SessaoTest::Coluna(
                "SELECT COALESCE(IdPedido, -1) || ':' || COALESCE(ECF, -1) || ':' || COALESCE(IdCliente, -1) || "
                "':' || COO FROM TNFECupomPedido ORDER BY COO"),
            (std::vector<std::string>{std::to_string(idPedido) + ":2:4:0", "-1:-1:-1:123"}));

  TDFeListaPedido lida(documento);
  // Loading builds the items without firing AoAdicionar, so the orders are not copied again.
  lida.AoAdicionar = [&](TDFePedido&) { FAIL() << "loading must not copy the orders again"; };
  lida.Carregar();
  ASSERT_EQ(lida.GetCount(), 2u);

  TDFeListaPedido vazia(documento);
  // Saving an empty list still clears the document's rows, leaving a count of 0.
  vazia.Gravar();
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TNFECupomPedido").AsInteger(), 0);
}

}  // namespace
}  // namespace vexa::test
