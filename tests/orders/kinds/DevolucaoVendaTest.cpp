/*
 * Tests sales returns made against a registered sale from the fixture. They cover a return's
 * defaults, how saving copies the sale's movement flags, the validation and registration checks
 * over the payment, the forms and credits written when paying back, boleto reissue, cancelling and
 * the sale's dispatch state. SetUp saves a one-line sale, writes status 3 and entry 500 on its
 * row, and builds devolucao_ from it through NovaDevolucao, so every test starts from that unsaved
 * return. Tests over both finances go through TComFinanceiro. The table-driven suites take one
 * struct row per case, named by its Text.
 */
#include "finance/payables/Pagamento.h"
#include "orders/kinds/DevolucaoVenda.h"

#include "tests/orders/FinanceiroDosTestes.h"
#include "tests/orders/kinds/PedidoVendaTeste.h"
#include "tests/support/CaseName.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace vexa::test {
namespace {

using zyl::Currency;

// A registered sale of one line of 100.00 to customer 2 (nature 1: moves finance and stock, no statistics),
// and nature 6, the returns' default, which moves nothing.
class DevolucaoVendaTest : public PedidoVendaTest {
protected:
  // Customer of both the sale and each new return. The credit rows and the balance update further
  // down write it as the literal 2, so those must change along with it.
  static constexpr int kCliente = 2;

  void SetUp() override {
    PedidoVendaTest::SetUp();
    // Empties the finance and register tables these tests count or read, so rows left by earlier
    // tests cannot reach the counts and lookups below.
    Limpar({"TRecCreditoMovimento", "TRecBaixaParcela", "TRecBaixa", "TRecParcela", "TRecDocumento",
            "TRegRegistroForma", "TVdaPedidoCancelado"});
    Exec(
        "INSERT INTO TEstNatureza (IdNatureza, Descricao, TipoOperacao, MovimentaFinanceiro, MovimentaEstoque, "
        "MovimentaEstatistica) VALUES (6, 'DEVOLUCAO', 6, 'N', 'N', 'N')");
    // Makes nature 6 the one a new return takes, which the first test checks as IdNatureza 6.
    Parametro(zyl::TParametroEnum::VdaDevNaturezaPadrao, 6);
    Produto(10, "CAMISA", 100);
    Cliente(kCliente, "MARIA");
    venda_->SetIdCliente(kCliente);
    Adicionar(*venda_, {{10, 1}});
    venda_->Save();
    // Status and entry are written straight to the row, not through the record. The cancelling
    // test inserts its document and form rows under this same entry 500.
    Exec("UPDATE TVdaPedido SET Status = 3, IdRegistro = 500 WHERE IdPedido = " + std::to_string(venda_->IdPedido));
    // Built only after the sale is saved, since NovaDevolucao copies the sale's IdPedido into
    // IdPedidoOrigem.
    devolucao_ = NovaDevolucao();
  }
  void TearDown() override {
    devolucao_.reset();
    PedidoVendaTest::TearDown();
  }

  // Builds an unsaved return of kCliente against the fixture's sale, with one unit of product 10.
  // At the price 100 set in SetUp, this makes the 100.00 that the payment cases expect from
  // Base().GetValor().
  std::unique_ptr<TDevolucaoVenda> NovaDevolucao() {
    std::unique_ptr<TDevolucaoVenda> devolucao = zyl::NewRecord<TDevolucaoVenda>();
    devolucao->SetIdCliente(kCliente);
    devolucao->IdPedidoOrigem = venda_->IdPedido;
    Adicionar(*devolucao, {{10, 1}});
    return devolucao;
  }
  // Base and Baixa cast the payment's parts to the fakes. dynamic_cast on a reference throws
  // std::bad_cast under the real finance, so only tests on the fakes may call them.
  TPagamentoFalso& Base() { return dynamic_cast<TPagamentoFalso&>(devolucao_->GetPagamento().Base()); }
  TBaixaFalsa& Baixa() { return dynamic_cast<TBaixaFalsa&>(devolucao_->GetPagamento().GetBaixa()); }
  TRegistrosFinanceirosFalsos& Registros() { return financeiro_.Registros; }
  // Reads one column of company 1's order row as text, which is why flags, kind and status are
  // compared with strings such as "S", "6" and "3".
  std::string Coluna(const std::string& coluna, int idPedido) {
    return Scalar("SELECT " + coluna + " FROM TVdaPedido WHERE Empresa = 1 AND IdPedido = " + std::to_string(idPedido))
        .AsString();
  }
  // Instalment `id` pending that amount, and its boleto in that situation and of that amount.
  void ParcelaComBoleto(int id, double pendente, uint8_t situacao, double valorBoleto) {
    // Pending and original value are both set to pendente. The boleto gets the id id * 10, so
    // instalment 1's boleto is 10 and instalment 11's is 110, the ids the cancel assertions
    // expect.
    Registros().Parcelas[id] = {
        id, 1, 4, venda_->IdPedido, Currency::FromDouble(pendente), Currency::FromDouble(pendente)};
    Registros().Boletos.push_back({id * 10, id, 4, situacao, Currency::FromDouble(valorBoleto)});
  }

  std::unique_ptr<TDevolucaoVenda> devolucao_;
};

// The return's own steps over either finance. The tests that read the fake payment's fields stay TEST_F.
using DevolucaoVendaFinanceiroTest = TComFinanceiro<DevolucaoVendaTest>;
INSTANTIATE_FINANCEIRO_FALSO_E_REAL(DevolucaoVendaFinanceiroTest);

// The origin kind the payment was made for, by the fake or by finance.
uint8_t TipoDoPagamento(IPagamento& base) {
  // The fake keeps the kind in Tipo. Anything else is cast to finance's TPagamento, and that
  // reference cast throws if the payment is neither.
  if (auto* falso = dynamic_cast<TPagamentoFalso*>(&base)) return falso->Tipo;
  return dynamic_cast<TPagamento&>(base).TipoOrigem;
}

// A new return is expected to start with status 2, kind tvDevolucaoVenda, nature 6, a payment of
// origin kind 2 and a settlement whose origin is DEVOLUCAO.
TEST_P(DevolucaoVendaFinanceiroTest, ANewReturnIsClearedAndKeepsItsConditionAndPrices) {
  EXPECT_EQ(devolucao_->Status, 2);
  EXPECT_EQ(devolucao_->TipoVenda, tvDevolucaoVenda);
  EXPECT_EQ(devolucao_->IdNatureza, 6);
  EXPECT_EQ(TipoDoPagamento(devolucao_->GetPagamento().Base()), 2);
  EXPECT_EQ(devolucao_->GetPagamento().GetBaixa().GetOrigem(), "DEVOLUCAO");
  // Setting condition 7, which exists, must leave the condition as it was.
  const int32_t condicao = devolucao_->IdCondicao;
  Condicao(7, 1);
  devolucao_->SetIdCondicao(7);
  EXPECT_EQ(devolucao_->IdCondicao, condicao);
  // A customer with a condition of its own changes only the customer.
  Cliente(3, "JOSE");
  Exec("UPDATE TGerPessoa SET IdCondicao = 7 WHERE IdPessoa = 3");
  int avisos = 0;
  // The hook must fire exactly once, and with the newly chosen customer 3, not the old one.
  devolucao_->OnClienteAlterado = [&](TPedido&, TCliente& cliente) {
    ++avisos;
    EXPECT_EQ(cliente.IdCliente, 3);
  };
  devolucao_->SetIdCliente(3);
  EXPECT_EQ(devolucao_->ClienteNome, "JOSE");
  EXPECT_EQ(devolucao_->IdCondicao, condicao);
  EXPECT_EQ(avisos, 1);
}

// Saving is expected to write S for all three flags and kind 6 on the return's row, while nature 6
// itself stays NNN. The stock and finance flags follow nature 1 of the sale.
TEST_P(DevolucaoVendaFinanceiroTest, TheSaveTakesTheSalesFlagsIntoItsOwnNatureOnlyAndDoesNotValidate) {
  // The statistics flag as the sale's row holds it, not as its nature says.
  Exec("UPDATE TVdaPedido SET MovimentaEstatistica = 'S' WHERE IdPedido = " + std::to_string(venda_->IdPedido));
  // Nothing paid: the return is not valid, and is saved all the same.
  EXPECT_FALSE(devolucao_->Validate());
  // Save does not depend on Validate: the return is saved although Validate just returned false.
  EXPECT_TRUE(devolucao_->Save());
  const int id = devolucao_->IdPedido;
  EXPECT_EQ(Coluna("MovimentaEstoque", id), "S");
  EXPECT_EQ(Coluna("MovimentaFinanceiro", id), "S");
  EXPECT_EQ(Coluna("MovimentaEstatistica", id), "S");
  EXPECT_EQ(Coluna("TipoVenda", id), "6");
  // One product movement for the return's single line.
  EXPECT_EQ(Contar("TEstProdutoMovimento", "IdPedido = " + std::to_string(id)), 1);
  EXPECT_EQ(Scalar("SELECT MovimentaFinanceiro || MovimentaEstoque || MovimentaEstatistica FROM TEstNatureza WHERE "
                   "IdNatureza = 6")
                .AsString(),
            "NNN");
  // The sale's finance rules the return's.
  EXPECT_TRUE(devolucao_->MovimentaFinanceiro());

  // Saved again, the lines are replaced, not doubled.
  devolucao_->Save();
  EXPECT_EQ(Contar("TEstProdutoMovimento", "IdPedido = " + std::to_string(id)), 1);
}

// One validation case: whether to switch to the default customer, the amounts paid by means and as
// credit, and the exact error text expected. An empty text means the return must validate.
struct CasoValidacao {
  const char* Text;
  bool clientePadrao;
  double meios;
  double credito;
  const char* erros;
};

class ValidacaoDevolucaoTest : public DevolucaoVendaTest, public ::testing::WithParamInterface<CasoValidacao> {};

TEST_P(ValidacaoDevolucaoTest, TheCustomerAndThePaymentMustFitTheReturn) {
  const CasoValidacao& caso = GetParam();
  // kClientePadrao comes from the base fixture. The case names call it the default customer.
  if (caso.clientePadrao) devolucao_->SetIdCliente(kClientePadrao);
  // The payment's value must be the return's 100.00 for the amounts below to balance: 90 + 10
  // matches, while 99.99 + 0 falls a cent short.
  ASSERT_EQ(Base().GetValor(), Currency::FromInt(100));
  Base().ValorMeios = Currency::FromDouble(caso.meios);
  devolucao_->GetPagamento().ValorCredito = Currency::FromDouble(caso.credito);
  // Validate's result must agree with whether any error is expected. When both faults apply, the
  // texts are joined by CRLF with the customer error first.
  EXPECT_EQ(devolucao_->Validate(), std::string(caso.erros).empty());
  EXPECT_EQ(devolucao_->GetErrors().GetText(), caso.erros);
}

// The default customer may be paid back in cash but not given credit. Another customer may be
// given credit. A cent short fails the total check, and both faults report both lines.
INSTANTIATE_TEST_SUITE_P(
    Casos, ValidacaoDevolucaoTest,
    ::testing::Values(CasoValidacao{"default_customer_paid_in_cash", true, 100, 0, ""},
                      CasoValidacao{"default_customer_given_credit", true, 90, 10,
                                    "É necessário informar um cliente diferente de CONSUMIDOR"},
                      CasoValidacao{"customer_given_credit", false, 90, 10, ""},
                      CasoValidacao{"a_cent_short", false, 99.99, 0,
                                    "O total informado não confere com total a devolver"},
                      CasoValidacao{"both_faults", true, 0, 10,
                                    "É necessário informar um cliente diferente de CONSUMIDOR\r\nO total informado não "
                                    "confere com total a devolver"}),
    mardo::test::CaseNameOfText());

struct CasoRegistro {
  const char* Text;
  bool movimentaFinanceiro;
  double totalPagamento;
  bool pode;
};

class RegistroDevolucaoTest : public DevolucaoVendaTest, public ::testing::WithParamInterface<CasoRegistro> {};

TEST_P(RegistroDevolucaoTest, APaymentThatDoesNotMatchTheReturnIsNotRegistered) {
  const CasoRegistro& caso = GetParam();
  // Finance is switched off on nature 1 before the return is rebuilt, so the new return reads the
  // changed nature; the return from SetUp is replaced.
  if (!caso.movimentaFinanceiro) {
    Exec("UPDATE TEstNatureza SET MovimentaFinanceiro = 'N' WHERE IdNatureza = 1");
    devolucao_ = NovaDevolucao();
  }
  Base().ValorMeios = Currency::FromDouble(caso.totalPagamento);
  std::string mensagem;
  // PodeRegistrar is expected to fail only on a total that does not match, and to leave the
  // message empty when it passes.
  EXPECT_EQ(devolucao_->PodeRegistrar(mensagem), caso.pode);
  EXPECT_EQ(mensagem, caso.pode ? "" : "Existe erro no total financeiro do pedido. Verifique !!!");
}

// 100.004 rounds to 100 and passes, and a zero payment passes. 90 fails unless the sale moves no
// finance.
INSTANTIATE_TEST_SUITE_P(Casos, RegistroDevolucaoTest,
                         ::testing::Values(CasoRegistro{"matching_total", true, 100, true},
                                           CasoRegistro{"rounds_to_the_total", true, 100.004, true},
                                           CasoRegistro{"short_total", true, 90, false},
                                           CasoRegistro{"no_payment_yet", true, 0, true},
                                           CasoRegistro{"sale_without_finance", false, 90, true}),
                         mardo::test::CaseNameOfText());

// After PrepararPagamento, the payment carries the return's customer, name and order, and the
// settlement carries the customer. Saving writes one form line per way of paying back other than
// means, plus one credit movement for the credit given.
TEST_F(DevolucaoVendaTest, ThePaymentWritesAFormLinePerWayOfPayingBack) {
  devolucao_->Save();
  TPagamentoDevolucao& pagamento = devolucao_->PrepararPagamento();
  EXPECT_EQ(pagamento.GetIdPessoa(), kCliente);
  EXPECT_EQ(pagamento.GetNomePessoa(), "MARIA");
  EXPECT_EQ(pagamento.GetIdPedido(), devolucao_->IdPedido);
  EXPECT_EQ(Baixa().IdCliente, kCliente);

  Base().ValorMeios = Currency::FromInt(65);
  // This history text reappears in the credit's description after the words Crédito concedido.
  Base().Historico = "Devolução de venda nr: 000001 [MARIA]";
  pagamento.ValorCredito = Currency::FromInt(10);
  pagamento.ValorAbatimento = Currency::FromInt(20);
  pagamento.ValorSemMovimento = Currency::FromInt(5);
  pagamento.SetIdRegistro(77);
  // 65 by means + 10 credit + 20 abated + 5 without movement = 100, the return's value, so nothing
  // is left.
  EXPECT_EQ(pagamento.ValorTotal(), Currency::FromInt(100));
  EXPECT_EQ(pagamento.Saldo(), Currency());
  pagamento.Save();

  const std::vector<TFormaRegistroFalsa>& formas = Registros().Formas;
  ASSERT_EQ(formas.size(), 3u);
  // The rows in the order the save writes them: credit, no movement, then abatement. Each value is
  // the negative of the amount set above.
  const struct {
    uint8_t forma, tipoValor;
    const char* descricao;
    int valor;
  } esperadas[] = {{5, 11, "Crédito concedido ao cliente", -10},
                   {11, 17, "Sem Movimento financeiro", -5},
                   {8, 14, "Parcelas abatidas", -20}};
  for (size_t i = 0; i < formas.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(formas[i].IdRegistro, 77);
    EXPECT_EQ(formas[i].TipoForma, esperadas[i].forma);
    EXPECT_EQ(formas[i].TipoValor, esperadas[i].tipoValor);
    EXPECT_EQ(formas[i].Descricao, esperadas[i].descricao);
    EXPECT_EQ(formas[i].Valor, Currency::FromInt(esperadas[i].valor));
  }
  ASSERT_EQ(Registros().Creditos.size(), 1u);
  const TMovimentoCreditoPessoa& credito = Registros().Creditos[0];
  EXPECT_EQ(credito.TipoMovimento, 1);
  EXPECT_EQ(credito.IdPessoa, kCliente);
  EXPECT_EQ(credito.Valor, Currency::FromInt(10));
  EXPECT_EQ(credito.IdRegistro, 77);
  EXPECT_EQ(credito.IdPedido, devolucao_->IdPedido);
  EXPECT_EQ(credito.Descricao, "Crédito concedido, Devolução de venda nr: 000001 [MARIA]");
  // The customer's credit replaces the supplier credit of finance's payment.
  EXPECT_EQ(Base().CreditosFornecedor, 0);

  // Paid back in cash only: no line of these kinds and no credit.
  Registros() = {};
  // Registros is reset first so that only what this second save writes is seen.
  pagamento.Clear();
  pagamento.Save();
  EXPECT_TRUE(Registros().Formas.empty());
  EXPECT_TRUE(Registros().Creditos.empty());
}

// Registering with an abatement writes one settlement of origin DEVOLUCAO under entry 77 for the
// customer. Of the three instalments, only instalment 1 gets its boleto reissued.
TEST_F(DevolucaoVendaTest, RegisteringAbatesTheInstalmentsAndReissuesTheBoletosOfThosePartlySettled) {
  devolucao_->Save();
  TPagamentoDevolucao& pagamento = devolucao_->PrepararPagamento();
  pagamento.SetIdRegistro(77);
  pagamento.ValorAbatimento = Currency::FromInt(20);
  // Instalment 1 carries true and 30, instalment 2 false, and instalment 3 true with only 0.004
  // pending. Only instalment 1 is expected to have boleto 10 cancelled and a new one of 30 issued.
  Baixa().Parcelas = {
      {1, true, Currency::FromInt(30)}, {2, false, Currency::FromInt(40)}, {3, true, Currency::FromDouble(0.004)}};
  ParcelaComBoleto(1, 30, 0, 50);
  ParcelaComBoleto(2, 40, 0, 50);
  ParcelaComBoleto(3, 0.004, 0, 50);
  devolucao_->IdRegistro = 77;
  // IdRegistro is set before SetStatus(3), which performs the registration, so the settlement
  // carries 77. The row's status is also written as 3.
  devolucao_->SetStatus(3);

  ASSERT_EQ(Registros().Baixas.size(), 1u);
  EXPECT_EQ(Registros().Baixas[0].Origem, "DEVOLUCAO");
  EXPECT_EQ(Registros().Baixas[0].IdRegistro, 77);
  EXPECT_EQ(Registros().Baixas[0].IdCliente, kCliente);
  EXPECT_EQ(Registros().BoletosCancelados, std::vector<int32_t>{10});
  ASSERT_EQ(Registros().BoletosGerados.size(), 1u);
  EXPECT_EQ(Registros().Boletos.back().IdParcela, 1);
  EXPECT_EQ(Registros().Boletos.back().Valor, Currency::FromInt(30));
  EXPECT_EQ(Coluna("Status", devolucao_->IdPedido), "3");
}

// The same registration without ValorAbatimento must write no settlement.
TEST_F(DevolucaoVendaTest, RegisteringWithoutAbatementWritesNoSettlement) {
  devolucao_->Save();
  devolucao_->PrepararPagamento();
  devolucao_->SetStatus(3);
  EXPECT_TRUE(Registros().Baixas.empty());
}

struct CasoBoleto {
  const char* Text;
  bool parcelaExiste;
  double pendente;
  uint8_t situacao;
  double valorBoleto;
  bool substituido;
};

class RegerarBoletoTest : public DevolucaoVendaTest, public ::testing::WithParamInterface<CasoBoleto> {};

TEST_P(RegerarBoletoTest, OnlyAnOpenBoletoOfAnotherAmountIsReplaced) {
  const CasoBoleto& caso = GetParam();
  ParcelaComBoleto(5, caso.pendente, caso.situacao, caso.valorBoleto);
  // Clearing the instalments after the boleto is added leaves a boleto whose instalment cannot be
  // found.
  if (!caso.parcelaExiste) Registros().Parcelas.clear();
  RegerarBoleto(5);
  EXPECT_EQ(Registros().BoletosCancelados.size(), caso.substituido ? 1u : 0u);
  EXPECT_EQ(Registros().BoletosGerados.size(), caso.substituido ? 1u : 0u);
}

// Situations 0, 2 and 7 are replaced, 3 and 4 never. A boleto equal to the pending amount stays,
// even 30.004 against 30. A pending 0.004 counts as nothing pending.
INSTANTIATE_TEST_SUITE_P(Casos, RegerarBoletoTest,
                         ::testing::Values(CasoBoleto{"issued", true, 30, 0, 50, true},
                                           CasoBoleto{"situation_2", true, 30, 2, 50, true},
                                           CasoBoleto{"situation_7", true, 30, 7, 50, true},
                                           CasoBoleto{"situation_3_never", true, 30, 3, 50, false},
                                           CasoBoleto{"situation_4_never", true, 30, 4, 50, false},
                                           CasoBoleto{"same_amount_stays", true, 30, 0, 30, false},
                                           CasoBoleto{"same_amount_in_cents_stays", true, 30, 0, 30.004, false},
                                           CasoBoleto{"nothing_pending", true, 0.004, 0, 50, false},
                                           CasoBoleto{"no_instalment", false, 30, 0, 50, false}),
                         mardo::test::CaseNameOfText());

// The status is set only in memory after the save. MensagemDe yields the thrown message, which
// must be this text, and both the status and TVdaPedidoCancelado must stay untouched.
TEST_P(DevolucaoVendaFinanceiroTest, ARegisteredReturnIsNotCancelled) {
  devolucao_->Save();
  devolucao_->Status = 3;
  EXPECT_EQ(MensagemDe([&] { devolucao_->Cancelar("motivo"); }),
            "Para cancelar esta devolução é necessário primeiro cancelar o Registro da mesma na Registradora.");
  EXPECT_EQ(devolucao_->Status, 3);
  EXPECT_EQ(Contar("TVdaPedidoCancelado"), 0);
}

struct CasoCredito {
  const char* Text;
  double saldoCliente;
  bool permitido;
};

class CreditoDevolucaoTest : public DevolucaoVendaTest, public ::testing::WithParamInterface<CasoCredito> {};

TEST_P(CreditoDevolucaoTest, TheCreditLeftMustStillBeAvailableToUndoTheRegistration) {
  const CasoCredito& caso = GetParam();
  devolucao_->Save();
  devolucao_->Status = 3;
  devolucao_->IdRegistro = 77;
  // Only this movement counts: it is valid and of entry 77, leaving a credit of 50.
  Exec(
      "INSERT INTO TRecCreditoMovimento (Empresa, IdMovimento, IdCliente, Valor, IdRegistro, Valido) VALUES (1, 1, "
      "2, 50, 77, 'S')");
  // Neither an invalid movement nor another entry's counts.
  Exec(
      "INSERT INTO TRecCreditoMovimento (Empresa, IdMovimento, IdCliente, Valor, IdRegistro, Valido) VALUES (1, 2, "
      "2, 500, 77, 'N')");
  Exec(
      "INSERT INTO TRecCreditoMovimento (Empresa, IdMovimento, IdCliente, Valor, IdRegistro, Valido) VALUES (1, 3, "
      "2, 500, 78, 'S')");
  // Undoing is allowed only while the customer's balance still covers that 50: 30 refuses, 50 and
  // 80 pass. MensagemDe gives "(nada)" when nothing is thrown.
  Exec("UPDATE TGerPessoa SET CreditoSaldo = " + std::to_string(caso.saldoCliente) + " WHERE IdPessoa = 2");
  EXPECT_EQ(MensagemDe([&] { devolucao_->VerificarPodeCancelar(); }),
            caso.permitido ? "(nada)"
                           : "Não é possível cancelar o registro!\r\nO crédito deixado no registro desta devolução ja "
                             "foi utilizado.");
}

INSTANTIATE_TEST_SUITE_P(Casos, CreditoDevolucaoTest,
                         ::testing::Values(CasoCredito{"partly_spent", 30, false},
                                           CasoCredito{"all_available", 50, true},
                                           CasoCredito{"more_available", 80, true}),
                         mardo::test::CaseNameOfText());

// With the sale set back to status 1 and DEVOLUCAOTOTAL, cancelling is expected to give the return
// status 4 and the sale status 3 and PENDENTE. It also cancels only boleto 110, of instalment 11.
TEST_F(DevolucaoVendaTest, CancellingPutsTheSaleBackAndReissuesItsStoreCreditBoletos) {
  devolucao_->Save();
  const std::string venda = std::to_string(venda_->IdPedido);
  Exec("UPDATE TVdaPedido SET Status = 1, Expedicao_Situacao = 'DEVOLUCAOTOTAL' WHERE IdPedido = " + venda);
  // Instalment 11 matches a store-credit line of its document's entry; 12 matches a line of another form; 13
  // is no longer valid.
  Exec("INSERT INTO TRecDocumento (Empresa, IdDocumento, IdPedido, IdRegistro, Valido) VALUES (1, 1, " + venda +
       ", 500, 'S')");
  Exec("INSERT INTO TRecParcela (Empresa, IdParcela, IdDocumento, Valor, Valido) VALUES (1, 11, 1, 60, 'S')");
  Exec("INSERT INTO TRecParcela (Empresa, IdParcela, IdDocumento, Valor, Valido) VALUES (1, 12, 1, 40, 'S')");
  Exec("INSERT INTO TRecParcela (Empresa, IdParcela, IdDocumento, Valor, Valido) VALUES (1, 13, 1, 60, 'N')");
  // Form 1 of entry 500 is type 4 with value 60, the same value as instalments 11 and 13. Form 2
  // is type 1 with 40, like instalment 12.
  Exec(
      "INSERT INTO TRegRegistroForma (Empresa, IdRegistroForma, IdRegistro, Valor, TipoForma) VALUES (1, 1, 500, "
      "60, 4)");
  Exec(
      "INSERT INTO TRegRegistroForma (Empresa, IdRegistroForma, IdRegistro, Valor, TipoForma) VALUES (1, 2, 500, "
      "40, 1)");
  ParcelaComBoleto(11, 60, 0, 80);
  ParcelaComBoleto(12, 40, 0, 80);
  ParcelaComBoleto(13, 60, 0, 80);

  devolucao_->Cancelar("desistiu");
  EXPECT_EQ(devolucao_->Status, 4);
  EXPECT_EQ(Coluna("Status", devolucao_->IdPedido), "4");
  EXPECT_EQ(Coluna("Status", venda_->IdPedido), "3");
  // Its one line was never delivered.
  EXPECT_EQ(Coluna("Expedicao_Situacao", venda_->IdPedido), "PENDENTE");
  EXPECT_EQ(Registros().BoletosCancelados, std::vector<int32_t>{110});
}

// Cancelling must not undo quantities another return left on the sale's lines. Both sums stay at 1
// and the sale's status is 3.
TEST_P(DevolucaoVendaFinanceiroTest, CancellingLeavesTheSalesReturnedQuantitiesOfOtherReturns) {
  devolucao_->Save();
  const std::string venda = std::to_string(venda_->IdPedido);
  // What another live return of the same sale left on the sale's lines.
  Exec("UPDATE TEstProdutoMovimento SET QtdeDevolvida = 1, QtdeFaturada = 1 WHERE IdPedido = " + venda);
  devolucao_->Cancelar("desistiu");
  EXPECT_EQ(Scalar("SELECT SUM(QtdeDevolvida) FROM TEstProdutoMovimento WHERE IdPedido = " + venda).AsFloat(), 1);
  EXPECT_EQ(Scalar("SELECT SUM(QtdeFaturada) FROM TEstProdutoMovimento WHERE IdPedido = " + venda).AsFloat(), 1);
  EXPECT_EQ(Coluna("Status", venda_->IdPedido), "3");
}

struct CasoExpedicao {
  const char* Text;
  const char* situacao;
  std::vector<std::pair<double, double>> entregas;  // (quantity, delivered) of each sale line
  int itensDevolucao;
  const char* esperada;
};

class ExpedicaoDevolucaoTest : public DevolucaoVendaTest, public ::testing::WithParamInterface<CasoExpedicao> {};

TEST_P(ExpedicaoDevolucaoTest, OnlyAFullyReturnedSaleGetsItsDispatchStateBack) {
  const CasoExpedicao& caso = GetParam();
  // A separate sale with one line of product 10 per entry, not the fixture's sale.
  std::unique_ptr<TPedidoVenda> venda = zyl::NewRecord<TPedidoVenda>();
  for (const auto& entrega : caso.entregas) Adicionar(*venda, {{10, entrega.first}});
  venda->Save();
  // What was delivered, as the dispatch left it on the lines.
  for (size_t i = 0; i < caso.entregas.size(); ++i)
    venda->Itens().GetItem(static_cast<int>(i)).QtdeEntregue = caso.entregas[i].second;
  venda->Expedicao_Situacao = caso.situacao;
  Exec(std::string("UPDATE TVdaPedido SET Expedicao_Situacao = '") + caso.situacao +
       "' WHERE IdPedido = " + std::to_string(venda->IdPedido));
  // The return already has one line from SetUp, so itensDevolucao - 1 more are added.
  for (int i = 1; i < caso.itensDevolucao; ++i) Adicionar(*devolucao_, {{10, 1}});
  devolucao_->AtualizarSituacaoExpedicao(*venda);
  EXPECT_EQ(Coluna("Expedicao_Situacao", venda->IdPedido), caso.esperada);
}

// From DEVOLUCAOTOTAL the state follows deliveries: none gives PENDENTE, some give PARCIALMENTE,
// all give CONCLUIDA. Any other starting state is kept.
INSTANTIATE_TEST_SUITE_P(
    Casos, ExpedicaoDevolucaoTest,
    ::testing::Values(
        CasoExpedicao{"nothing_delivered", "DEVOLUCAOTOTAL", {{2, 0}, {3, 0}}, 2, "PENDENTE"},
        CasoExpedicao{"first_delivered", "DEVOLUCAOTOTAL", {{2, 2}, {3, 0}}, 2, "PARCIALMENTE"},
        CasoExpedicao{"part_of_the_first", "DEVOLUCAOTOTAL", {{2, 1}, {3, 3}}, 2, "PARCIALMENTE"},
        CasoExpedicao{"all_delivered", "DEVOLUCAOTOTAL", {{2, 2}, {3, 3}}, 1, "CONCLUIDA"},
        // As many complete lines as the return has lines: left as it is.
        CasoExpedicao{"complete_lines_as_many_as_returned", "DEVOLUCAOTOTAL", {{2, 2}, {3, 3}}, 2, "DEVOLUCAOTOTAL"},
        CasoExpedicao{"not_a_total_return", "PENDENTE", {{2, 2}, {3, 0}}, 2, "PENDENTE"},
        CasoExpedicao{"partly_returned", "PARCIALMENTE", {{2, 2}, {3, 3}}, 1, "PARCIALMENTE"}),
    mardo::test::CaseNameOfText());

}  // namespace
}  // namespace vexa::test
