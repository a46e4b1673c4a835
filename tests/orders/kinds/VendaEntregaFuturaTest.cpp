/*
 * Checks how a future-delivery sale accepts or refuses customers and how a dispatch order picks
 * its dispatch form, using the order fixture that collects shown messages in Mensagens and Tipos
 * and that registers customers and parameters. Each test gets a fresh TVendaEntregaFutura from
 * SetUp.
 */
#include "foundation/data/DatabaseErrors.h"
#include "foundation/util/CadastroInativo.h"
#include "orders/kinds/PedidoExpedicao.h"
#include "orders/kinds/VendaEntregaFutura.h"
#include "tests/orders/kinds/PedidoVendaTeste.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace vexa::test {
namespace {

class VendaEntregaFuturaTest : public PedidoVendaTest {
protected:
  void SetUp() override {
    // The base session has to exist before NewRecord runs, so the record is created only after the
    // base SetUp.
    PedidoVendaTest::SetUp();
    entrega_ = zyl::NewRecord<TVendaEntregaFutura>();
  }
  void TearDown() override {
    // The record is freed while the base fixture's state still exists.
    entrega_.reset();
    PedidoVendaTest::TearDown();
  }
  std::unique_ptr<TVendaEntregaFutura> entrega_;
};

TEST_F(VendaEntregaFuturaTest, TheDefaultConsumerIsRefusedWhenSetAndWhenValidated) {
  // The record type is fixed when the record is created, before any customer is set.
  EXPECT_EQ(entrega_->TipoVenda, tvEntregaFutura);
  // A new sale starts with the default customer: validation refuses it with a message.
  EXPECT_FALSE(entrega_->Validate());
  EXPECT_EQ(Mensagens, std::vector<std::string>{"Venda não permitida para Consumidor !!!"});
  EXPECT_EQ(Tipos, std::vector<zyl::TMessageKind>{zyl::TMessageKind::Informacao});

  // Customer 40 exists, so after this call the sale holds a valid customer to compare against.
  Cliente(40, "MARIA");
  entrega_->SetIdCliente(40);
  try {
    // Going back to the default customer is refused with an exception, not only at validation
    // time.
    entrega_->SetIdCliente(kClientePadrao);
    FAIL() << "the default consumer was accepted";
  } catch (const zyl::ZylException& e) {
    EXPECT_STREQ(e.what(), "Venda não permitida para Consumidor !!!");
  }
  // The refused call leaves the earlier customer 40 in place.
  EXPECT_EQ(entrega_->IdCliente, 40);
  // Clearing here means the check below sees only messages from the second validation.
  Mensagens.clear();
  EXPECT_TRUE(entrega_->Validate());
  EXPECT_TRUE(Mensagens.empty());
}

TEST_F(VendaEntregaFuturaTest, AnUnknownOrInactiveCustomerIsRefused) {
  // Registers customer 41 so that choosing it raises ECadastroInativo instead of a not-found
  // error.
  Cliente(41, "JOSE", false, false);
  // 99 was never registered and 0 is not a valid id; both give the same "not found" text with the
  // id inside it.
  for (const int id : {99, 0}) {
    try {
      entrega_->SetIdCliente(id);
      FAIL() << "customer " << id << " was accepted";
    } catch (const zyl::ERecordNotFound& e) {
      EXPECT_EQ(std::string(e.what()), "Cliente " + std::to_string(id) + " não encontrado!");
    }
  }
  EXPECT_THROW(entrega_->SetIdCliente(41), zyl::ECadastroInativo);
  // After three refusals the sale still holds the default customer it started with.
  EXPECT_EQ(entrega_->IdCliente, kClientePadrao);
}

TEST_F(VendaEntregaFuturaTest, ADispatchOrderTakesTheDefaultFormOfDispatch) {
  // The parameter is set before the record is created, because the new dispatch order reads it at
  // creation.
  Parametro(zyl::TParametroEnum::ExpIdFormaExpedicaoPadrao, 4);
  std::unique_ptr<TPedidoExpedicao> expedicao = zyl::NewRecord<TPedidoExpedicao>();
  EXPECT_EQ(expedicao->TipoVenda, tvExpedicao);
  EXPECT_EQ(expedicao->IdFormaExpedicao, 4);
}

}  // namespace
}  // namespace vexa::test
