// The orders' registration undone over this library's real finance: the reversal of the entry and the
// event that takes the commissions with it; the conditional's return over the plain financial record.

#include "finance/RegistroServicosFinanceiros.h"
#include "finance/cash/Cheque.h"
#include "finance/cash/Cheques.h"
#include "finance/cash/Financeiro.h"
#include "orders/commissions/EventosComissao.h"
#include "orders/kinds/Condicional.h"
#include "tests/orders/kinds/PedidoVendaTeste.h"
#include "tests/support/ContadorEventos.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace vexa::test {
namespace {

// Each test starts with an unsaved order, the real financial services and empty cheque, form,
// posting and document tables. TearDown drops the order before putting the saved services back.
class CancelamentoRegistroTest : public PedidoVendaTest {
protected:
  // This must match the literal 41 in the SQL of VendaRegistrada and Estado.
  static constexpr int kRegistro = 41;

  void SetUp() override {
    PedidoVendaTest::SetUp();
    anteriores_ = ServicosFinanceiros();
    RegistrarServicosFinanceiros();
    Limpar({"TRecChequeMovimento", "TRecCheque", "TRegRegistroForma", "TCtaLancamento", "TRecDocumento"});
    venda_ = zyl::NewRecord<TPedidoVenda>();
  }
  void TearDown() override {
    venda_.reset();
    ServicosFinanceiros() = anteriores_;
    PedidoVendaTest::TearDown();
  }

  // A saved sale registered under kRegistro with a cheque, a posting and a store-credit document.
  void VendaRegistrada() {
    Produto(10, "ARROZ", 100);
    Adicionar(*venda_, {{10, 1}});
    // The order is saved first so it has its IdPedido; entry 41 and status 3 are set afterwards,
    // and Estado reads them as "3:41" from the stored row.
    venda_->Save();
    venda_->IdRegistro = kRegistro;
    venda_->SetStatus(3);
    // One 40.00 cheque is recorded under entry 41 with movement kind 3; the posting and document
    // below refer to the same entry through SQL.
    std::unique_ptr<TChequesRecebidos> cheques = zyl::NewCollection<TChequesRecebidos>();
    cheques->IdRegistro = kRegistro;
    cheques->IdMovimentoTipo = 3;
    cheques->DescricaoForma = "Registro de pedido";
    std::unique_ptr<TCheque> cheque = zyl::NewRecord<TCheque>();
    cheque->Valor = zyl::Currency::FromInt(40);
    cheques->AdicionarCheque(std::move(cheque));
    cheques->Gravar();
    Exec("INSERT INTO TCtaLancamento (Empresa, IdLancamento, IdRegistro, Valor) VALUES (1, 1, 41, 20)");
    Exec("INSERT INTO TRecDocumento (Empresa, IdDocumento, IdRegistro, Valor) VALUES (1, 1, 41, 40)");
  }
  // Cheques, postings and valid documents of the entry, and the order's stored status and entry.
  std::string Estado() {
    std::string texto;
    for (const char* sql : {"SELECT COUNT(*) FROM TRecCheque WHERE IdRegistro = 41",
                            "SELECT COUNT(*) FROM TCtaLancamento WHERE IdRegistro = 41",
                            "SELECT COUNT(*) FROM TRecDocumento WHERE IdRegistro = 41 AND Valido = 'S'"})
      texto += Scalar(sql).AsString() + "/";
    return texto + Scalar("SELECT Status || ':' || COALESCE(IdRegistro, 0) FROM TVdaPedido WHERE IdPedido = " +
                          std::to_string(venda_->IdPedido))
                       .AsString();
  }

private:
  TServicosFinanceiros anteriores_;
};

TEST_F(CancelamentoRegistroTest, UndoingTheRegistrationReversesTheEntryAndTellsTheCommissions) {
  VendaRegistrada();
  int32_t empresa = 0, registro = 0, pedido = 0;
  // The callback copies the event's fields so the test can check which company, entry and order it
  // named.
  mardo::test::TContadorEventos<TEventoRegistroCancelado> cancelados([&](TEventoRegistroCancelado& evento) {
    empresa = evento.Empresa;
    registro = evento.IdRegistro;
    pedido = evento.IdPedido;
  });
  EXPECT_EQ(Estado(), "1/1/1/3:41");

  venda_->CancelarRegistro();
  // Everything tied to entry 41 is gone or invalid, and the order is back to status 2 with no
  // entry.
  EXPECT_EQ(Estado(), "0/0/0/2:0");
  EXPECT_EQ(cancelados.Quantidade, 1);
  EXPECT_EQ(empresa, 1);
  EXPECT_EQ(registro, kRegistro);
  EXPECT_EQ(pedido, venda_->IdPedido);
}

TEST_F(CancelamentoRegistroTest, AChequeThatMovedOnKeepsTheSaleRegistered) {
  VendaRegistrada();
  std::unique_ptr<TCheque> cheque = TCheque::LocalizarPorId(Scalar("SELECT IdCheque FROM TRecCheque").AsInteger());
  // A movement of kind 19 on the cheque after its receipt is what blocks the cancellation below.
  zyl::NewRecord<TMovimentoCheque>(19, cheque.get())->Save();
  mardo::test::TContadorEventos<TEventoRegistroCancelado> cancelados;

  EXPECT_NE(MensagemDe([&] { venda_->CancelarRegistro(); }).find("Houve movimentação com cheque abaixo"),
            std::string::npos);
  // Nothing changed in the database or in memory, and no event was published.
  EXPECT_EQ(Estado(), "1/1/1/3:41");
  EXPECT_EQ(venda_->Status, 3);
  EXPECT_EQ(venda_->IdRegistro, kRegistro);
  EXPECT_EQ(cancelados.Quantidade, 0);
}

TEST_F(CancelamentoRegistroTest, AConditionalsReturnGetsAPlainRecord) {
  std::unique_ptr<TDevolucaoCondicional> devolucao = zyl::NewRecord<TDevolucaoCondicional>();
  auto* financeiro = dynamic_cast<TFinanceiroSimples*>(&devolucao->GetFinanceiro());
  // ASSERT stops the test before the null pointer would be read.
  ASSERT_NE(financeiro, nullptr);
  EXPECT_EQ(financeiro->TipoOrigem, 0);
}

}  // namespace
}  // namespace vexa::test
