/*
 * Tests sales orders against a database, each starting from a fresh sale whose receipt and
 * instalment plan are test fakes, with user messages captured in Mensagens and Tipos and answered
 * with Resposta. Tests insert conditions, products and customers through SQL, and drive the sale
 * through Validate, AplicarPrecoAtacado, AtualizarValorReceber, PrepararRecebimento, Save, Load or
 * Finalizar. They then check the fakes' recorded state or the rows written. Parameterised suites
 * take their cases from structs whose Text field names each generated test.
 */
#include "foundation/util/Clock.h"
#include "foundation/util/EventBus.h"
#include "orders/kinds/Condicional.h"
#include "tests/orders/kinds/PedidoVendaTeste.h"
#include "tests/support/CaseName.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace vexa::test {
namespace {

using zyl::Currency;

// Builds a received cheque that carries only a value, enough for the receipt checks that add
// cheque amounts or look for the presence of a cheque.
TChequeRecebido Cheque(Currency valor) {
  TChequeRecebido cheque;
  cheque.Valor = valor;
  return cheque;
}

// ---- validation -----------------------------------------------------------------------------------------

struct CasoParcelas {
  // Case name given to CaseNameOfText, so it must be a valid test-name fragment.
  const char* Text;
  // Condition kind written to TVdaCondicao.Tipo. The cases show that kind 0 and the CARTAO form
  // escape the total check even 5 off.
  int tipo;
  const char* forma;
  double diferenca;  // amount to receive less the plan's total
  bool valido;
};

class ValidacaoParcelasTest : public PedidoVendaTest, public ::testing::WithParamInterface<CasoParcelas> {};

// With ARROZ at 100 the plan's single instalment holds 100 - diferenca: 0.004 gives 99.996 and is
// accepted, 0.006 gives 99.994 and fails, so only a gap under half a cent passes.
TEST_P(ValidacaoParcelasTest, ThePlanMustMatchTheAmountToReceiveToTheCent) {
  const CasoParcelas& caso = GetParam();
  // The condition must exist before IdCondicao points at it, or Validate would not find its kind.
  Condicao(2, caso.tipo, caso.forma);
  Produto(10, "ARROZ", 100);
  Adicionar(*venda_, {{10, 1}});
  venda_->IdCondicao = 2;
  // The plan is a TParcelamentoFixo, so recalculating the order leaves this single instalment
  // exactly as written.
  Plano().Parcelas = {{"001", 0, Currency::FromDouble(venda_->ValorAReceber() - caso.diferenca), {}}};
  EXPECT_EQ(venda_->Validate(), caso.valido);
  if (caso.valido)
    EXPECT_TRUE(Mensagens.empty());
  else
    EXPECT_EQ(Mensagens, std::vector<std::string>{"O Total das parcelas não confere com o total parcelado"});
}

INSTANTIATE_TEST_SUITE_P(Casos, ValidacaoParcelasTest,
                         ::testing::Values(CasoParcelas{"at_sight_is_not_checked", 0, "DINHEIRO", 5, true},
                                           CasoParcelas{"monthly_within_rounding", 1, "DINHEIRO", 0.004, true},
                                           CasoParcelas{"monthly_below_within_rounding", 1, "DINHEIRO", -0.004, true},
                                           // Rounds to a cent.
                                           CasoParcelas{"monthly_rounding_to_a_cent", 1, "DINHEIRO", 0.006, false},
                                           CasoParcelas{"monthly_a_cent_over", 1, "DINHEIRO", -0.01, false},
                                           CasoParcelas{"instalments_a_cent_short", 2, "CREDIARIO", 0.01, false},
                                           CasoParcelas{"periodic_a_cent_short", 3, "CHEQUE", 0.01, false},
                                           CasoParcelas{"card_is_not_checked", 2, "CARTAO", 5, true}),
                         mardo::test::CaseNameOfText());

class ValidacaoVendaTest : public PedidoVendaTest {
protected:
  // Gives customer 2 the store-credit and cheque permissions asked for and makes it the sale's
  // customer, so Validate checks those flags.
  void Cliente2(bool crediario, bool cheque) {
    Cliente(2, "MARIA");
    Exec(std::string("UPDATE TGerPessoa SET FormaCrediario = '") + (crediario ? "S" : "N") + "', FormaCheque = '" +
         (cheque ? "S" : "N") + "' WHERE IdPessoa = 2");
    venda_->SetIdCliente(2);
  }
};

TEST_F(ValidacaoVendaTest, TheCustomerMustBeAllowedStoreCreditAndCheques) {
  struct Caso {
    const char* nome;
    bool crediario, cheque;        // the customer may
    bool comCrediario, comCheque;  // the receipt holds
    bool valido;
    std::vector<std::string> mensagens;
  };
  const Caso casos[] = {
      {"store credit refused", false, true, true, true, false, {"Cliente não autorizado para compra no Crediário !!!"}},
      {"cheque refused", true, false, true, true, false, {"Cliente não autorizado para compra no Cheque !!!"}},
      {"both allowed", true, true, true, true, true, {}},
      {"nothing to allow", false, false, false, false, true, {}},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    // Each case rebuilds the people table and the default customer so one case's permission flags
    // cannot leak into the next.
    Limpar({"TGerPessoa"});
    Cliente(kClientePadrao, "CONSUMIDOR FINAL");
    // A new sale and an empty message list per case, so the receipt and the messages hold only
    // this case's entries.
    venda_ = zyl::NewRecord<TPedidoVenda>();
    Mensagens.clear();
    Cliente2(caso.crediario, caso.cheque);
    // The receipt only asks for permission for forms it actually holds: in the last case neither
    // form is present, so a customer allowed nothing still passes.
    if (caso.comCrediario) Recebimento().AdicionarParcelaCrediario(Currency::FromInt(10), {});
    if (caso.comCheque) Recebimento().Cheques.push_back(Cheque(Currency::FromInt(5)));
    EXPECT_EQ(venda_->Validate(), caso.valido);
    EXPECT_EQ(Mensagens, caso.mensagens);
    // Refusals are raised as information messages, not as confirmations, so the hook's answer
    // plays no part.
    for (zyl::TMessageKind tipo : Tipos) EXPECT_EQ(tipo, zyl::TMessageKind::Informacao);
  }
}

TEST_F(ValidacaoVendaTest, ANatureWithoutFinanceSkipsTheCustomerChecks) {
  // With the nature not moving finance, the same refused customer and receipt that fail above pass
  // with no message.
  Exec("UPDATE TEstNatureza SET MovimentaFinanceiro = 'N' WHERE IdNatureza = 1");
  Cliente2(false, false);
  Recebimento().AdicionarParcelaCrediario(Currency::FromInt(10), {});
  Recebimento().Cheques.push_back(Cheque(Currency::FromInt(5)));
  EXPECT_TRUE(venda_->Validate());
  EXPECT_TRUE(Mensagens.empty());
}

// Under closing model 2 the excess-discount flag raises a warning but Validate still returns true.
// Under model 1 it raises nothing at all.
TEST_F(ValidacaoVendaTest, TheDiscountWarningAloneDoesNotFail) {
  Parametro(zyl::TParametroEnum::VdaModeloFechamento, 2);
  venda_->Itens().TemExcessoDesconto = true;
  EXPECT_TRUE(venda_->Validate());
  EXPECT_EQ(Mensagens, std::vector<std::string>{"Há produto com desconto superior ao máximo permitido !!!"});

  Mensagens.clear();
  Parametro(zyl::TParametroEnum::VdaModeloFechamento, 1);
  EXPECT_TRUE(venda_->Validate());
  EXPECT_TRUE(Mensagens.empty());
}

// ---- receivables from the plan --------------------------------------------------------------------------

class RecebiveisTest : public PedidoVendaTest {
protected:
  // Pins the clock to 10 March 2031, 15:30, so the due-date comparisons against today do not
  // depend on when the test runs.
  void SetUp() override {
    PedidoVendaTest::SetUp();
    relogio_.emplace(std::make_shared<zyl::TFixedClock>(zyl::EncodeDateTime(2031, 3, 10, 15, 30, 0)));
  }
  // Drops the override before the base teardown, so no later test sees the fixed clock.
  void TearDown() override {
    relogio_.reset();
    PedidoVendaTest::TearDown();
  }
  // Optional so the override's lifetime can be started in SetUp and ended in TearDown.
  std::optional<zyl::TClockOverride> relogio_;
};

TEST_F(RecebiveisTest, StoreCreditAndChequeInstalmentsBecomeReceivables) {
  Produto(10, "ARROZ", 100);
  Adicionar(*venda_, {{10, 1}});
  const zyl::TDateTime hoje = zyl::EncodeDate(2031, 3, 10);
  // Instalments of kind 1 become store credit and those of kind 3 become cheques, as the checks
  // below show. The due dates put one cheque today and one tomorrow.
  Plano().Parcelas = {{"001", 1, Currency::FromInt(30), zyl::EncodeDate(2031, 4, 10)},
                      {"002", 3, Currency::FromInt(20), hoje},
                      {"003", 4, Currency::FromInt(5), hoje},  // adds nothing
                      {"004", 1, Currency::FromInt(25), zyl::EncodeDate(2031, 5, 10)},
                      {"005", 3, Currency::FromInt(20), zyl::EncodeDate(2031, 3, 11)}};
  // Applying the wholesale price recalculates the order, which rebuilds the receipt from the plan;
  // the plan itself stays fixed.
  venda_->AplicarPrecoAtacado();

  TRecebimentoPedidoFalso& recebimento = Recebimento();
  EXPECT_EQ(recebimento.Valor, Currency::FromDouble(venda_->ValorTotal()));
  ASSERT_EQ(recebimento.Crediario.size(), 2u);
  // Store-credit entries are numbered 1 and 2 in plan order, skipping the cheques between them.
  EXPECT_EQ(recebimento.Crediario[0].Numero, 1);
  EXPECT_EQ(recebimento.Crediario[0].Valor, Currency::FromInt(30));
  EXPECT_EQ(recebimento.Crediario[1].Numero, 2);
  EXPECT_EQ(recebimento.Crediario[1].Vencimento, zyl::EncodeDate(2031, 5, 10));
  ASSERT_EQ(recebimento.Cheques.size(), 2u);
  EXPECT_EQ(recebimento.Cheques[0].Situacao, 'V');  // due today
  // Due tomorrow, so not the same situation as the cheque due today.
  EXPECT_EQ(recebimento.Cheques[1].Situacao, 'P');
  for (const TChequeRecebido& cheque : recebimento.Cheques) {
    EXPECT_TRUE(cheque.Terceiro);  // the default customer's cheques are another person's
    EXPECT_TRUE(cheque.LancadoNaVenda);
    EXPECT_EQ(cheque.Titular.Nome, "CONSUMIDOR FINAL");
  }
  EXPECT_TRUE(recebimento.Cartoes.empty());
  EXPECT_EQ(venda_->GetCrediario().size(), 2u);
  EXPECT_TRUE(recebimento.UsaRegistradora);
}

TEST_F(RecebiveisTest, ANamedCustomersChequeIsItsOwn) {
  Cliente(2, "MARIA");
  venda_->SetIdCliente(2);
  // Due the day before the fixed today, and the check below still expects 'V', so a cheque that is
  // past due takes the same situation as one due today.
  Plano().Parcelas = {{"001", 3, Currency::FromInt(20), zyl::EncodeDate(2031, 3, 9)}};
  venda_->AplicarPrecoAtacado();
  ASSERT_EQ(Recebimento().Cheques.size(), 1u);
  EXPECT_FALSE(Recebimento().Cheques[0].Terceiro);
  EXPECT_EQ(Recebimento().Cheques[0].Situacao, 'V');
  EXPECT_EQ(Recebimento().Cheques[0].Titular.IdCliente, 2);
}

TEST_F(RecebiveisTest, ACardConditionGivesOneTransactionOfTheNetLessTheDownPayment) {
  // Card condition with 3 instalments and no finalisers. The plan is then cleared, so the card
  // transaction comes from the condition, not from instalments.
  Condicao(2, 2, "CARTAO", 0, 3);
  Produto(10, "ARROZ", 100);
  Adicionar(*venda_, {{10, 1}});
  venda_->IdCondicao = 2;
  venda_->Entrada = 10;
  Plano().Parcelas.clear();
  venda_->AplicarPrecoAtacado();
  ASSERT_EQ(Recebimento().Cartoes.size(), 1u);
  const TTransacaoCartao& cartao = Recebimento().Cartoes[0];
  // The card takes the net total less the down payment of 10: on a 100 net, the card carries 90.
  EXPECT_EQ(cartao.Valor, Currency::FromDouble(venda_->TotalLiquido() - 10));
  EXPECT_EQ(cartao.QtdeParcela, 3);
  EXPECT_EQ(cartao.FormaCaptura, 1);
  EXPECT_TRUE(cartao.PreInformado);
}

// ---- PIX charges over a rebuild -------------------------------------------------------------------------

struct CasoPix {
  const char* Text;
  // When set, it becomes the hook's answer to the confirmation. When empty, the hook is removed,
  // so no question can be asked.
  std::optional<bool> resposta;  // none: no hook installed
  bool recusa;                   // the provider refuses to cancel
  size_t restantes;
  int canceladas;
};

class PixTest : public PedidoVendaTest, public ::testing::WithParamInterface<CasoPix> {};

TEST_P(PixTest, OnlyAYesCancelsTheChargesAtTheProvider) {
  const CasoPix& caso = GetParam();
  // The base TearDown clears the hook again, so removing it here affects this case only.
  if (caso.resposta)
    Resposta = *caso.resposta;
  else
    zyl::SetMessageHook(nullptr);
  // The first transaction is the 50.50 charge the message names, carrying this case's refusal
  // flag. The second, 9, is a non-PIX posting the rebuild drops.
  Recebimento().Transacoes.Itens = {{true, true, Currency::FromDouble(50.5), caso.recusa},
                                    {false, false, Currency::FromInt(9)}};
  Plano().Parcelas.clear();
  venda_->AplicarPrecoAtacado();

  TTransacoesFinanceirasFalsas& transacoes = Recebimento().Transacoes;
  // A charge survives when the user says no, when no hook can ask, or when the provider refuses;
  // it goes only on a yes the provider accepts.
  EXPECT_EQ(transacoes.Itens.size(), caso.restantes);
  for (const auto& transacao : transacoes.Itens) EXPECT_TRUE(transacao.Pix);  // only PIX postings come back
  EXPECT_EQ(transacoes.CobrancasCanceladas, caso.canceladas);
  if (caso.resposta) {
    // The amount is shown in Brazilian format, with a comma before the cents.
    EXPECT_EQ(Mensagens, std::vector<std::string>{"Existe uma cobrança Pix no valor de R$ 50,50 deseja cancelar?"});
    EXPECT_EQ(Tipos, std::vector<zyl::TMessageKind>{zyl::TMessageKind::Confirmacao});
  }
}

INSTANTIATE_TEST_SUITE_P(Casos, PixTest,
                         ::testing::Values(CasoPix{"no_hook_keeps", std::nullopt, false, 1, 0},
                                           CasoPix{"no_keeps", false, false, 1, 0},
                                           CasoPix{"yes_cancels", true, false, 0, 1},
                                           // A charge the provider would not cancel is not lost.
                                           CasoPix{"yes_refused_by_the_provider_keeps", true, true, 1, 0}),
                         mardo::test::CaseNameOfText());

// ---- credit and cash ------------------------------------------------------------------------------------

TEST_F(PedidoVendaTest, TheDefaultCustomerIdentifiedForLoyaltyHasNoCredit) {
  // Gives the default customer, person 1, a credit balance of 40, so a 0 below can only come from
  // the loyalty identification.
  Exec("UPDATE TGerPessoa SET CreditoSaldo = 40 WHERE IdPessoa = 1");
  Cliente(2, "MARIA");
  Exec("UPDATE TGerPessoa SET CreditoSaldo = 25 WHERE IdPessoa = 2");
  struct Caso {
    const char* nome;
    int cliente;
    TIdentBeneficiario beneficiario;
    double credito;
  };
  // The default customer loses its credit as soon as a loyalty phone or document identifies a
  // beneficiary, while a named customer keeps its 25 whatever the identification.
  const Caso casos[] = {{"default with a loyalty phone", 1, {"", "65999887766"}, 0},
                        {"default with a loyalty document", 1, {"52998224725", ""}, 0},
                        {"default unidentified", 1, {}, 40},
                        {"named customer with a loyalty phone", 2, {"", "65999887766"}, 25}};
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    venda_ = zyl::NewRecord<TPedidoVenda>();
    venda_->SetIdCliente(caso.cliente);
    venda_->SetIdentBeneficiario(caso.beneficiario);
    // PrepararRecebimento is what copies the customer and credit into the receipt, so it is called
    // after both setters.
    IRecebimentoPedido& recebimento = venda_->PrepararRecebimento();
    EXPECT_EQ(recebimento.GetCreditoDisponivel(), Currency::FromDouble(caso.credito));
    EXPECT_EQ(recebimento.GetCliente().IdCliente, caso.cliente);
  }
}

TEST_F(PedidoVendaTest, TheReceiptTakesTheConditionsFinalisersUnlessThereIsNoCondition) {
  Condicao(2, 0, "DINHEIRO", 6);
  venda_->IdCondicao = 2;
  // The receipt takes the condition's finalisers, 6.
  EXPECT_EQ(venda_->PrepararRecebimento().GetFinalizadoras(), 6);
  venda_ = zyl::NewRecord<TPedidoVenda>();
  // With no condition, -1 comes through as the receipt's finalisers instead of a condition's
  // value.
  venda_->IdCondicao = -1;
  EXPECT_EQ(venda_->PrepararRecebimento().GetFinalizadoras(), -1);
}

struct CasoDinheiro {
  const char* Text;
  int finalizadoras;
  bool centralizada;
  // Expected cash after recalculation, or empty when the recalculation must leave the preset 1
  // untouched.
  std::optional<double> dinheiro;  // none: left alone
};

class DinheiroTest : public PedidoVendaTest, public ::testing::WithParamInterface<CasoDinheiro> {};

// Cash is recalculated only when the finalisers have the bit of value 2 (set in 2 and 7, clear in
// 5) and the register is centralised. It is then 100 - 5 - 10 - 20 - 15.25 = 49.75.
TEST_P(DinheiroTest, CashIsWhatTheOtherFormsLeaveOfTheNet) {
  const CasoDinheiro& caso = GetParam();
  Condicao(2, 0, "DINHEIRO", caso.finalizadoras);
  Parametro(zyl::TParametroEnum::RegCentralizada, caso.centralizada);
  Produto(10, "ARROZ", 100);
  Adicionar(*venda_, {{10, 1}});
  venda_->IdCondicao = 2;
  TRecebimentoPedidoFalso& recebimento = Recebimento();
  recebimento.ValorConvenio = Currency::FromInt(5);
  recebimento.Cartoes.push_back(TTransacaoCartao::CreateComValor(1, Currency::FromInt(10)));
  recebimento.AdicionarParcelaCrediario(Currency::FromInt(20), {});
  recebimento.Cheques.push_back(Cheque(Currency::FromDouble(15.25)));
  // A preset cash value of 1 and a cleared Modificado flag let the test tell a recalculation apart
  // from no change.
  recebimento.ValorDinheiro = Currency::FromInt(1);
  recebimento.Modificado = false;
  venda_->AtualizarValorReceber();
  if (caso.dinheiro) {
    EXPECT_EQ(recebimento.ValorDinheiro, Currency::FromDouble(*caso.dinheiro));
    EXPECT_TRUE(recebimento.Modificado);
  } else {
    EXPECT_EQ(recebimento.ValorDinheiro, Currency::FromInt(1));
  }
}

INSTANTIATE_TEST_SUITE_P(Casos, DinheiroTest,
                         ::testing::Values(CasoDinheiro{"bit_2_centralised", 2, true, 100 - 5 - 10 - 20 - 15.25},
                                           CasoDinheiro{"bit_2_among_others", 7, true, 49.75},
                                           CasoDinheiro{"bit_2_not_centralised", 2, false, std::nullopt},
                                           CasoDinheiro{"no_bit_2", 5, true, std::nullopt}),
                         mardo::test::CaseNameOfText());

// ---- columns, dispatch and the receipt's rows -----------------------------------------------------------

TEST_F(PedidoVendaTest, TheSalesColumnsAreWrittenAndTheRegistersOnesOnlyRead) {
  // Cupom, the outside salesperson and the dispatch form are the sale's own columns. NumeroCaixa,
  // NumeroCOO and the dispatch situation are set by the register and only read.
  venda_->Cupom = 321;
  venda_->IdVendedorExterno = 8;
  venda_->Expedicao_IdForma = 3;
  venda_->NumeroCaixa = 99;  // not the sale's to write
  venda_->Save();
  // Stands in for the register filling its columns after the sale was saved.
  Exec("UPDATE TVdaPedido SET NumeroCaixa = 4, NumeroCOO = 5512, Expedicao_Situacao = 'SEPARADO'");

  std::unique_ptr<TPedidoVenda> lida = zyl::NewRecord<TPedidoVenda>();
  lida->Load(venda_->IdPedido);
  EXPECT_EQ(lida->Cupom, 321);
  EXPECT_EQ(lida->IdVendedorExterno, 8);
  EXPECT_EQ(lida->Expedicao_IdForma, 3);
  EXPECT_EQ(lida->NumeroCaixa, 4);
  EXPECT_EQ(lida->NumeroCOO, 5512);
  EXPECT_EQ(lida->Expedicao_Situacao, "SEPARADO");
  // Saving the reloaded sale must leave the register's COO as it stands, not write back its own
  // view of it.
  lida->Save();
  EXPECT_EQ(Valor("SELECT NumeroCOO FROM TVdaPedido").AsInteger(), 5512);

  std::unique_ptr<TPedidoVenda> copia = zyl::NewRecord<TPedidoVenda>();
  // CopiarDe carries the order data and the register columns but leaves the outside salesperson at
  // 0.
  copia->CopiarDe(*lida);
  EXPECT_EQ(copia->Cupom, 321);
  EXPECT_EQ(copia->NumeroCaixa, 4);
  EXPECT_EQ(copia->NumeroCOO, 5512);
  EXPECT_EQ(copia->IdVendedorExterno, 0);  // a copy of the order, not of the sale's own columns

  lida->SetIdsOrcamentos({50});
  std::unique_ptr<TPedidoVenda> atribuida = zyl::NewRecord<TPedidoVenda>();
  // AssignTo, unlike CopiarDe, carries the sale's own columns and the list of linked quotes as
  // well.
  lida->AssignTo(*atribuida);
  EXPECT_EQ(atribuida->Cupom, 321);
  EXPECT_EQ(atribuida->IdVendedorExterno, 8);
  EXPECT_EQ(atribuida->Expedicao_IdForma, 3);
  EXPECT_EQ(atribuida->Expedicao_Situacao, "SEPARADO");
  EXPECT_EQ(atribuida->GetIdsOrcamentos(), std::vector<int32_t>{50});
}

TEST_F(PedidoVendaTest, TheDispatchFlagIsWrittenAsComputed) {
  struct Caso {
    const char* nome;
    int entrega;
    int tipoOperacao;
    const char* gravado;
  };
  // Expedicao_Controla is set true in every case but is written as S only for delivery kind 1 or
  // the natures of the second and third cases; the fourth writes N.
  const Caso casos[] = {{"delivery kind 1", 1, 1, "S"},
                        {"dispatch nature", 0, 15, "S"},
                        {"scale dispatch nature", 0, 19, "S"},
                        {"neither, though read as controlled", 0, 1, "N"}};
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    // The order and address tables are cleared so the single-row SELECT below reads this case's
    // order.
    Limpar({"TVdaPedido", "TVdaPedidoEndereco"});
    Exec("UPDATE TEstNatureza SET TipoOperacao = " + std::to_string(caso.tipoOperacao));
    venda_ = zyl::NewRecord<TPedidoVenda>();
    venda_->GetEntrega().Tipo = static_cast<uint8_t>(caso.entrega);
    venda_->Expedicao_Controla = true;
    venda_->Save();
    EXPECT_EQ(Valor("SELECT Expedicao_Controla FROM TVdaPedido").AsString(), caso.gravado);
  }
}

TEST_F(PedidoVendaTest, TheReceiptIsWrittenWithTheOrderAndLoadedByStatus) {
  // Saving the order also writes the receipt's forms exactly once, under the new order id.
  venda_->Save();
  EXPECT_EQ(Recebimento().IdPedido, venda_->IdPedido);
  EXPECT_EQ(Recebimento().GravacoesFormas, 1);

  std::unique_ptr<TPedidoVenda> lida = zyl::NewRecord<TPedidoVenda>();
  lida->Load(venda_->IdPedido);
  // A default-status order loads its receipt by order id, with no register.
  EXPECT_EQ(Recebimento(*lida).PedidoCarregado, venda_->IdPedido);
  EXPECT_EQ(Recebimento(*lida).RegistroCarregado, 0);

  // At status 3 the receipt is loaded by the register id, 41, and not by the order.
  Exec("UPDATE TVdaPedido SET Status = 3, IdRegistro = 41");
  lida = zyl::NewRecord<TPedidoVenda>();
  lida->Load(venda_->IdPedido);
  EXPECT_EQ(Recebimento(*lida).RegistroCarregado, 41);
  EXPECT_EQ(Recebimento(*lida).PedidoCarregado, 0);

  // When the nature moves no finance, no receipt is loaded and only the net total, 12.5, is kept
  // as the value outside finance.
  Exec("UPDATE TVdaPedido SET Status = 1, TotalLiquido = 12.5");
  Exec("UPDATE TEstNatureza SET MovimentaFinanceiro = 'N'");
  lida = zyl::NewRecord<TPedidoVenda>();
  lida->Load(venda_->IdPedido);
  EXPECT_EQ(Recebimento(*lida).PedidoCarregado, 0);
  EXPECT_EQ(Recebimento(*lida).ValorSemFinanceiro, Currency::FromDouble(12.5));
}

// ---- rentals --------------------------------------------------------------------------------------------

class LocacaoVendaTest : public PedidoVendaTest {
protected:
  void SetUp() override {
    PedidoVendaTest::SetUp();
    // Group 7 is of type LOC, which makes BETONEIRA, in subgroup 7, a rental item, while ARROZ
    // stays an ordinary product.
    Exec("INSERT INTO TEstGrupo (IdGrupo, Descricao, tipo_produto, Tipo) VALUES (7, 'LOCACAO', 0, 'LOC')");
    Exec("INSERT INTO TEstSubGrupo (IdSubGrupo, IdGrupo, Descricao) VALUES (7, 7, 'EQUIPAMENTOS')");
    Produto(20, "BETONEIRA", 150, {}, {}, 7);
    Produto(10, "ARROZ", 5);
  }
  // Number of rental contracts in the table.
  static int Contratos() { return Contar("TLocLocacao"); }
};

TEST_F(LocacaoVendaTest, AReloadedSaleSavedAgainKeepsItsOneContract) {
  Adicionar(*venda_, {{20, 1}, {10, 1}});
  venda_->GetLocacao().IdLocatario = 1;
  // Saving a sale with a rental item and a renter creates one contract and links it back to the
  // order id.
  venda_->Save();
  EXPECT_EQ(Contratos(), 1);
  EXPECT_EQ(venda_->GetLocacao().IdPedido, venda_->IdPedido);

  // Two reload-and-save rounds, so a save that duplicated the contract or its item would show up.
  for (int vez = 0; vez < 2; ++vez) {
    std::unique_ptr<TPedidoVenda> lida = zyl::NewRecord<TPedidoVenda>();
    lida->Load(venda_->IdPedido);
    lida->Save();
    EXPECT_EQ(Contratos(), 1);
    EXPECT_EQ(Contar("TVdaPedidoLocacaoItem", "IdPedido = " + std::to_string(venda_->IdPedido)), 1);
    EXPECT_EQ(Valor("SELECT IdLocatario FROM TLocLocacao").AsInteger(), 1);
  }
}

TEST_F(LocacaoVendaTest, ASaleWithoutActiveRentalItemsSavesNoContract) {
  Adicionar(*venda_, {{10, 1}});
  venda_->Save();
  EXPECT_EQ(Contratos(), 0);

  venda_ = zyl::NewRecord<TPedidoVenda>();
  Adicionar(*venda_, {{20, 1}, {10, 1}});
  // Cancelling the only rental line leaves no active rental items, so the save creates no
  // contract.
  venda_->AlternarCancelamentoItem(venda_->Itens().GetItem(0));
  EXPECT_FALSE(venda_->TemItensLocacao());
  venda_->Save();
  EXPECT_EQ(Contratos(), 0);
}

// ---- finishing and invoicing a conditional --------------------------------------------------------------

class OuvinteVendaFinalizada : public zyl::IEventHandler {
public:
  // Subscribes on construction and unsubscribes on destruction, so each listener counts only the
  // events raised in its own scope.
  OuvinteVendaFinalizada() { zyl::GetEventBus().Subscribe<TEventoVendaFinalizada>(*this); }
  ~OuvinteVendaFinalizada() override { zyl::GetEventBus().Unsubscribe(*this); }
  void Handle(zyl::TEvent& evento) override {
    // Keeps the address of the order carried by the event, so the test can check it is the very
    // sale that was finalised.
    Vendas.push_back(&static_cast<TEventoVendaFinalizada&>(evento).Pedido);
    // Counted inside the handler, so it shows how many quotes were already closed when the event
    // was published.
    Status5 = Contar("TVdaPedido", "Status = 5");
  }
  std::vector<TPedidoVenda*> Vendas;
  int Status5 = -1;  // closed quotes when the event arrived

private:
  static int Contar(const std::string& tabela, const std::string& condicao) {
    return zyl::QueryScalar("SELECT COUNT(*) FROM " + tabela + " WHERE " + condicao).AsInteger();
  }
};

TEST_F(PedidoVendaTest, FinishingClosesTheQuotesThenPublishesOneEvent) {
  // Quotes 50 and 51 of company 1, and a quote 50 of company 2 with the same id that must stay
  // open.
  Exec("INSERT INTO TVdaPedido (Empresa, IdPedido, TipoVenda, Status) VALUES (1, 50, 2, 1)");
  Exec("INSERT INTO TVdaPedido (Empresa, IdPedido, TipoVenda, Status) VALUES (1, 51, 2, 1)");
  Exec("INSERT INTO TVdaPedido (Empresa, IdPedido, TipoVenda, Status) VALUES (2, 50, 2, 1)");
  struct Caso {
    const char* nome;
    std::vector<int32_t> orcamentos;
    int fechados;
  };
  const Caso casos[] = {{"no quotes", {}, 0}, {"two quotes", {50, 51}, 2}};
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    // Reopens every quote, so the second case does not see those closed by the first.
    Exec("UPDATE TVdaPedido SET Status = 1");
    venda_ = zyl::NewRecord<TPedidoVenda>();
    venda_->SetIdsOrcamentos(caso.orcamentos);
    // Declared inside the loop, so it is unsubscribed at the end of each case.
    OuvinteVendaFinalizada ouvinte;
    venda_->Finalizar();
    ASSERT_EQ(ouvinte.Vendas.size(), 1u);
    EXPECT_EQ(ouvinte.Vendas[0], venda_.get());
    EXPECT_EQ(ouvinte.Status5, caso.fechados);
    // Only the sale's own company's quotes are closed, even though company 2 holds a quote with a
    // matching id.
    EXPECT_EQ(Contar("TVdaPedido", "Empresa = 2 AND Status = 5"), 0);
  }
}

class TCondicionalTeste : public TCondicional {
public:
  using TCondicional::TCondicional;
  std::function<void()> AoEncerrar;
  // Replaces closing with the test's callback, which must be set before Save runs.
  void Encerrar() override { AoEncerrar(); }
};

TEST_F(PedidoVendaTest, InvoicingAConditionalClosesItInTheSalesSave) {
  std::unique_ptr<TCondicionalTeste> condicional = zyl::NewRecord<TCondicionalTeste>();
  int encerramentos = 0;
  // Counts the closes, so the test can check the sale's save closes the conditional exactly once.
  condicional->AoEncerrar = [&] { ++encerramentos; };
  venda_->SetCondicionalFaturado(std::move(condicional));
  venda_->Save();
  EXPECT_EQ(encerramentos, 1);
  EXPECT_EQ(Contar("TVdaPedido"), 1);

  // A failing close leaves the sale unsaved.
  venda_ = zyl::NewRecord<TPedidoVenda>();
  condicional = zyl::NewRecord<TCondicionalTeste>();
  // A close that throws makes the sale's Save throw and leaves the table with only the first sale.
  condicional->AoEncerrar = [] { throw zyl::ZylException("falha ao encerrar"); };
  venda_->SetCondicionalFaturado(std::move(condicional));
  EXPECT_THROW(venda_->Save(), zyl::ZylException);
  EXPECT_EQ(Contar("TVdaPedido"), 1);
}

TEST_F(PedidoVendaTest, TheSaleAnswersAsASalesOrder) {
  Cliente(2, "MARIA");
  Exec("UPDATE TGerPessoa SET CPFCNPJ = '529.982.247-25' WHERE IdPessoa = 2");
  venda_->SetIdCliente(2);
  // Everything below goes through the IPedidoVenda interface, not through TPedidoVenda.
  IPedidoVenda& venda = *venda_;
  std::string nome, documento;
  venda.GetNomeDocumentoCliente(nome, documento);
  EXPECT_EQ(nome, "MARIA");
  EXPECT_EQ(documento, "529.982.247-25");
  venda.SetClienteNome("MARIA DA SILVA");
  EXPECT_EQ(venda.GetClienteNome(), "MARIA DA SILVA");
  venda.SetIdentBeneficiario({"", "65999887766"});
  TIdentBeneficiario beneficiario;
  venda.GetIdentBeneficiario(beneficiario);
  EXPECT_EQ(beneficiario.Telefone, "65999887766");
  EXPECT_EQ(venda.GetData(), venda_->Data);
  // Both interfaces reach the one order.
  IPedido& pedido = venda;
  // GetPedido returns the same object as the sale's TPedido base.
  EXPECT_EQ(&pedido.GetPedido(), static_cast<TPedido*>(venda_.get()));
}

}  // namespace
}  // namespace vexa::test
