// The sales order over this library's plans and receipts, as the server runs it.

#include "finance/RegistroServicosFinanceiros.h"
#include "finance/receivables/Parcelamento.h"
#include "finance/receivables/RecebimentoPedido.h"
#include "foundation/data/DatabaseSchema.h"
#include "tests/orders/kinds/PedidoVendaTeste.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vexa::test {
namespace {

using zyl::Currency;

// Each test starts with the financial services registered, the server clock reset, cents
// adjustment switched on and a new sales order in venda_.
class VendaComFinanceiroTest : public PedidoVendaTest {
protected:
  void SetUp() override {
    PedidoVendaTest::SetUp();
    RegistrarServicosFinanceiros();
    zyl::ResetServerNow();
    Parametro(zyl::TParametroEnum::RecAjustaCentavos, true);
    venda_ = zyl::NewRecord<TPedidoVenda>();
  }

  // Turns instalment amounts into doubles, so a test can compare them with a literal list.
  static std::vector<double> Valores(const std::vector<TParcelaCrediario>& parcelas) {
    std::vector<double> valores;
    for (const TParcelaCrediario& parcela : parcelas) valores.push_back(parcela.Valor.ToDouble());
    return valores;
  }
};

TEST_F(VendaComFinanceiroTest, AStoreCreditConditionFillsThePlanAndTheReceipt) {
  // A store-credit condition, numbered 2, that the plan below turns into 3 instalments.
  Condicao(2, 1, "CREDIARIO", 0, 3);
  Produto(10, "ARROZ", 100);
  Adicionar(*venda_, {{10, 1}});
  venda_->SetIdCondicao(2);

  IParcelamento& plano = venda_->GetParcelamento();
  ASSERT_NE(dynamic_cast<TParcelamento*>(&plano), nullptr);
  EXPECT_EQ(plano.GetQtdeParcelas(), 3);
  EXPECT_EQ(plano.GetTotal(), Currency::FromInt(100));
  auto& recebimento = dynamic_cast<TRecebimentoPedido&>(venda_->Recebimento());
  // The 100 of the order split into three instalments: 34, 33, 33, with the remainder on the first
  // one.
  EXPECT_EQ(Valores(recebimento.GetParcelasCrediario()), (std::vector<double>{34, 33, 33}));
  EXPECT_EQ(recebimento.GetValor(), Currency::FromInt(100));
  EXPECT_EQ(recebimento.Saldo(), Currency());

  // Saved, the planned instalments are the order's payment rows; read back, the receipt holds them again.
  venda_->Save();
  // A fresh record, so the instalments can only come from what was saved.
  std::unique_ptr<TPedidoVenda> lida = zyl::NewRecord<TPedidoVenda>();
  lida->Load(venda_->IdPedido);
  EXPECT_EQ(lida->Recebimento().GetIdPedido(), venda_->IdPedido);
  EXPECT_EQ(Valores(lida->Recebimento().GetParcelasCrediario()), (std::vector<double>{34, 33, 33}));
  // One payment row per instalment: three rows of type CREDIARIO for this order.
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TVdaPedidoForma WHERE TipoForma = 'CREDIARIO' AND IdPedido = " +
                   std::to_string(venda_->IdPedido))
                .AsInteger(),
            3);
}

}  // namespace
}  // namespace vexa::test
