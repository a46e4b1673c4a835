// A purchase return saved over this library's register entry (the rest of finance as fakes).

#include "finance/cash/RegistroFinanceiro.h"
#include "orders/kinds/DevolucaoCompra.h"
#include "tests/orders/kinds/PedidoCompraTeste.h"

#include <gtest/gtest.h>

#include <string>

namespace vexa::test {
namespace {

// Uses a real TRegistroFinanceiro for the register entry while the other financial services stay
// fakes. Nature 8 is inserted as a purchase return that moves finance and stock, so the return has
// a valid nature to save under.
class DevolucaoCompraComRegistroTest : public CompraTest {
protected:
  void SetUp() override {
    CompraTest::SetUp();
    Limpar({"TRegRegistro"});
    Exec(
        "INSERT INTO TEstNatureza (IdNatureza, Descricao, EntradaSaida, TipoOperacao, Destinatario, "
        "MovimentaFinanceiro, MovimentaEstoque) VALUES (8, 'DEVOLUCAO DE COMPRA', 'S', 8, 2, 'S', 'S')");
    // The factory receives the kind the caller asks for, so the row's TipoRegistro shows which
    // kind the return requested.
    ServicosFinanceiros().CriarRegistroFinanceiro = [](uint8_t tipo) -> std::unique_ptr<IRegistroFinanceiro> {
      return zyl::NewRecord<TRegistroFinanceiro>(tipo);
    };
  }
};

TEST_F(DevolucaoCompraComRegistroTest, TheReturnWritesAnEntryOfKindThreeAndKeepsItsId) {
  std::unique_ptr<TDevolucaoCompra> devolucao = zyl::NewRecord<TDevolucaoCompra>();
  devolucao->SetIdNatureza(8);
  devolucao->SetIdFornecedor(kFornecedor);
  Adicionar(*devolucao, {{10, 2}});
  // The fake payable's Valor is what the entry records, so 20 here comes back as "20.0000".
  dynamic_cast<TContaPagarFalsa&>(devolucao->ContaPagar()).Valor = zyl::Currency::FromInt(20);
  ASSERT_TRUE(devolucao->Save());

  const std::string id = std::to_string(devolucao->IdRegistro);
  EXPECT_GT(devolucao->IdRegistro, 0);
  // Kind, validity flag and amount are joined into one string: kind 3, valid 1, amount 20.0000.
  EXPECT_EQ(Scalar("SELECT TipoRegistro || '|' || Valido || '|' || Valor FROM TRegRegistro WHERE IdRegistro = " + id)
                .AsString(),
            "3|1|20.0000");
  // The order row must point at the same entry id the return kept after saving.
  EXPECT_EQ(
      Scalar("SELECT IdRegistro FROM TVdaPedido WHERE IdPedido = " + std::to_string(devolucao->IdPedido)).AsInteger(),
      devolucao->IdRegistro);
}

}  // namespace
}  // namespace vexa::test
