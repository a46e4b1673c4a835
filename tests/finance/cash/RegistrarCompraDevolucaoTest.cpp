// Registering purchases and sales returns at the active register over this library's real payments,
// payables, suppliers and credit (the receivables settlement stays the orders' fake).

#include "finance/RegistroServicosFinanceiros.h"
#include "finance/cash/RegistradoraAtiva.h"
#include "finance/payables/Pagamento.h"
#include "foundation/data/Query.h"
#include "foundation/util/Clock.h"
#include "foundation/util/Format.h"
#include "foundation/util/Strings.h"
#include "orders/kinds/DevolucaoVenda.h"
#include "tests/orders/kinds/PedidoCompraTeste.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace vexa::test {
namespace {

using zyl::Currency;

// Registers purchases and returns at active register 3 with open period 5, dated 2026-12-10, made
// current in SetUp. Cash account 1 and debit operation 44 are set as defaults, and supplier 30
// exists for the purchase postings.
class RegistrarCompraDevolucaoTest : public CompraTest {
protected:
  using mardo::test::SessaoTest::Coluna;

  void SetUp() override {
    CompraTest::SetUp();
    // The current financial services are saved before this library's are registered and are
    // restored in TearDown, so later tests see the earlier set.
    anteriores_ = ServicosFinanceiros();
    RegistrarServicosFinanceiros();
    Limpar({"TRegRegistroForma", "TRegRegistro", "TRegPeriodo", "TRegRegistradora", "TCtaLancamento", "TCtaConta",
            "TCtaOperacao", "TPagFornecedor", "TPagCreditoMovimento", "TRecCreditoMovimento", "TPagDocumento",
            "TPagParcela"});
    Exec("INSERT INTO TCtaConta (Empresa, IdConta, Tipo, Descricao) VALUES (1, 1, 0, 'CAIXA')");
    Exec("INSERT INTO TCtaOperacao (Empresa, IdOperacao, DebitoCredito, Descricao) VALUES (1, 44, 'D', 'PAGTO')");
    Parametro(zyl::TParametroEnum::GerCaixaPadrao, 1);
    Parametro(zyl::TParametroEnum::PagOperacaoPadrao, 44);
    Parametro(zyl::TParametroEnum::RegUtilizaGAVETA, false);
    Exec("INSERT INTO TPagFornecedor (IdFornecedor, Nome, Fantasia) VALUES (30, 'DISTRIBUIDORA ALFA LTDA', 'ALFA')");
    Exec("INSERT INTO TRegRegistradora (Empresa, IdRegistradora, Descricao) VALUES (1, 3, 'CAIXA 3')");
    Exec(
        "INSERT INTO TRegPeriodo (Empresa, IdPeriodo, IdRegistradora, AberturaData, AberturaHora, Status) VALUES "
        "(1, 5, 3, '2026-12-10', '08:00:00', 1)");
    registradora_ = zyl::NewRecord<TRegistradoraAtiva>();
    registradora_->Load(3);
    auto periodo = zyl::NewRecord<TPeriodoFinanceiro>();
    periodo->Load(5);
    registradora_->SetPeriodo(*periodo);
  }
  void TearDown() override {
    registradora_.reset();
    ServicosFinanceiros() = anteriores_;
    CompraTest::TearDown();
  }

  // Gives each form line of an entry as TipoForma|TipoValor|Descricao|Valor with two decimals, in
  // insertion order.
  static std::vector<std::string> Linhas(int registro) {
    return Coluna(
        "SELECT TipoForma || '|' || TipoValor || '|' || Descricao || '|' || CAST(Valor AS NUMERIC(15,2)) FROM "
        "TRegRegistroForma WHERE IdRegistro = " +
        std::to_string(registro) + " ORDER BY IdRegistroForma");
  }
  // Gives each account posting of an entry, with a missing supplier or customer shown as 0.
  static std::vector<std::string> Lancamentos(int registro) {
    return Coluna(
        "SELECT Tipo || '|' || CAST(Dinheiro AS NUMERIC(15,2)) || '|' || Origem || '|' || COALESCE(IdFornecedor, 0) "
        "|| '|' || COALESCE(IdCliente, 0) || '|' || IdPeriodo || '|' || Data || '|' || Complemento FROM "
        "TCtaLancamento WHERE IdRegistro = " +
        std::to_string(registro) + " ORDER BY IdLancamento");
  }

  std::unique_ptr<TRegistradoraAtiva> registradora_;

private:
  TServicosFinanceiros anteriores_;
};

TEST_F(RegistrarCompraDevolucaoTest, APurchasePaysCashAndItsPayableUnderItsEntry) {
  std::unique_ptr<TPedidoCompra> compra = NovaCompra();
  compra->SetIdNatureza(kNaturezaCompra);
  AdicionarLinha(*compra, 10, 3);
  ASSERT_TRUE(compra->Save());
  auto& pagamento = dynamic_cast<TPagamento&>(compra->Pagamento().Base());
  // Cash of 10 plus a payable of 20 make the entry's total of 30.
  pagamento.DinheiroCaixa = Currency::FromInt(10);
  compra->Pagamento().GetContaPagar().SetValor(Currency::FromInt(20));
  compra->Status = 2;  // the goods were received

  // Registering moves the purchase from status 2 to 3 and writes one entry in period 5.
  registradora_->RegistrarPedido(*compra);
  const int registro = compra->IdRegistro;
  ASSERT_GT(registro, 0);
  EXPECT_EQ(compra->Status, 3);
  EXPECT_EQ(Scalar("SELECT TipoRegistro || '|' || IdPeriodo || '|' || CAST(Valor AS NUMERIC(15,2)) FROM TRegRegistro "
                   "WHERE IdRegistro = " +
                   std::to_string(registro))
                .AsString(),
            "14|5|30.00");
  EXPECT_EQ(Linhas(registro), (std::vector<std::string>{
                                  "12|18|Compra de Mercadoria em dinheiro (caixa padrao)|-10.00",
                                  "14|20|Lançamento no contas a pagar|-20.00",
                              }));
  // %.6d pads the order id to six digits, so 42 becomes 000042.
  const std::string pedido = zyl::Format("%.6d", compra->IdPedido);
  EXPECT_EQ(Lancamentos(registro),
            (std::vector<std::string>{"D|10.00|COM|30|0|5|2026-12-10|COMPRA DE MERCADORIA PEDIDO NR: " + pedido +
                                      " [DISTRIBUIDORA ALFA LTDA (ALFA)]"}));
  // The payable (kind 5) takes the payment's period and entry and writes neither of its own.
  EXPECT_EQ(Coluna("SELECT Origem || '|' || IdPeriodo || '|' || IdRegistro || '|' || CAST(Valor AS NUMERIC(15,2)) "
                   "FROM TPagDocumento"),
            (std::vector<std::string>{"COM|5|" + std::to_string(registro) + "|20.00"}));
  // One entry and one posting are written, and no installment row.
  EXPECT_EQ(Contar("TPagParcela", "1 = 1"), 0);
  EXPECT_EQ(Contar("TRegRegistro", "1 = 1"), 1);
  EXPECT_EQ(Contar("TCtaLancamento", "1 = 1"), 1);
}

TEST_F(RegistrarCompraDevolucaoTest, ASalesReturnRefundsCashAndGrantsTheCustomerCredit) {
  // The return's payment takes today's working date.
  zyl::TClockOverride relogio{std::make_shared<zyl::TFixedClock>(zyl::EncodeDate(2026, 12, 11) + 0.5)};
  Exec("INSERT INTO TEstNatureza (IdNatureza, Descricao, TipoOperacao, MovimentaFinanceiro, MovimentaEstoque, "
       "MovimentaEstatistica) VALUES (6, 'DEVOLUCAO', 6, 'N', 'N', 'N')");
  Parametro(zyl::TParametroEnum::VdaDevNaturezaPadrao, 6);
  Cliente(2, "MARIA");
  venda_->SetIdCliente(2);
  Adicionar(*venda_, {{10, 1}});
  ASSERT_TRUE(venda_->Save());
  // Marks the sale as registered (status 3, entry 500) directly in the table, without going
  // through the register.
  Exec("UPDATE TVdaPedido SET Status = 3, IdRegistro = 500 WHERE IdPedido = " + std::to_string(venda_->IdPedido));

  std::unique_ptr<TDevolucaoVenda> devolucao = zyl::NewRecord<TDevolucaoVenda>();
  devolucao->SetIdCliente(2);
  devolucao->IdPedidoOrigem = venda_->IdPedido;
  Adicionar(*devolucao, {{10, 1}});
  TPagamentoDevolucao& pagamento = devolucao->GetPagamento();
  // The refund of 10 is split into 4 of customer credit and 6 in cash.
  pagamento.SetValor(Currency::FromInt(10));
  pagamento.ValorCredito = Currency::FromInt(4);
  dynamic_cast<TPagamento&>(pagamento.Base()).DinheiroCaixa = Currency::FromInt(6);
  ASSERT_TRUE(devolucao->Save());

  registradora_->RegistrarPedido(*devolucao);
  const int registro = devolucao->IdRegistro;
  ASSERT_GT(registro, 0);
  EXPECT_EQ(devolucao->Status, 3);
  const std::string historico = zyl::Format("Devolução de venda nr: %.6d [MARIA]", devolucao->IdPedido);
  EXPECT_EQ(Linhas(registro), (std::vector<std::string>{
                                  "12|18|Devolução de venda em dinheiro (caixa padrao)|-6.00",
                                  "5|11|Crédito concedido ao cliente|-4.00",
                              }));
  // The customer is no supplier: the posting names it as the customer.
  EXPECT_EQ(Lancamentos(registro), (std::vector<std::string>{"D|6.00|DEV|0|2|5|2026-12-11|" +
                                                             zyl::UpperCase(historico)}));
  // The credit movement of 4 has type 1, belongs to customer 2 and is tied to this entry; the
  // customer's credit balance ends at 4.
  EXPECT_EQ(Coluna("SELECT IdTipo || '|' || CAST(Valor AS NUMERIC(15,2)) || '|' || IdCliente || '|' || Descricao "
                   "FROM TRecCreditoMovimento WHERE IdRegistro = " +
                   std::to_string(registro)),
            (std::vector<std::string>{"1|4.00|2|Crédito concedido, " + historico}));
  EXPECT_EQ(Scalar("SELECT CreditoSaldo FROM TGerPessoa WHERE IdPessoa = 2").AsCurrency(), Currency::FromInt(4));
}

}  // namespace
}  // namespace vexa::test
