/*
 * Exercises the commission generator on registered sales: how an entry's payment totals split the
 * net total at sight and on term, and how line and order commission rows are built. It also checks
 * which rate source wins and which payment kinds are released and flagged at sale time. Further
 * tests cover releases from earlier settlements and from returns, and whether an order held in
 * memory earns what its reload earns. Each test builds data through the fixture, calls Gerar or a
 * single generator method, and compares text readouts with expected strings traced from line
 * totals, rates and payment shares.
 */
#include "tests/orders/commissions/ComissaoTeste.h"

#include "tests/support/CaseName.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vexa::test {
namespace {

using zyl::Currency;

// ---- payment totals of the register entry ------------------------------------------------------------------

struct FormasCaso {
  std::string Text;
  TTotaisFormasRegistro Formas;
  bool CreditoComoDinheiro;  // parameter 88
  const char* Liquido;
  const char* ValorAVista;
  const char* TotalAVista;
  const char* TotalAPrazo;
};

// Builds the payment totals in the order cash, cheque at sight, cheque on term, debit card, credit
// card and store credit; each text must parse or the test fails.
TTotaisFormasRegistro Formas(const char* dinheiro, const char* chequeVista, const char* chequePrazo, const char* debito,
                             const char* credito, const char* crediario) {
  TTotaisFormasRegistro formas;
  formas.Dinheiro = Quantia(dinheiro);
  formas.ChequeVista = Quantia(chequeVista);
  formas.ChequePrazo = Quantia(chequePrazo);
  formas.CartaoDebito = Quantia(debito);
  formas.CartaoCredito = Quantia(credito);
  formas.Crediario = Quantia(crediario);
  return formas;
}

class CalcularFormasTest : public ComissaoTest, public ::testing::WithParamInterface<FormasCaso> {};

TEST_P(CalcularFormasTest, TheEntrysPaymentsSplitTheNetTotalAtSightAndOnTerm) {
  const FormasCaso& caso = GetParam();
  // The finance fake answers these totals for company 1 and the fixture's entry.
  financeiro_.FormasRegistro[{1, kRegistro}] = caso.Formas;
  Parametro(zyl::TParametroEnum::VdaCartaoCreditoLibComissao, caso.CreditoComoDinheiro);
  std::unique_ptr<TGerenciadorComissao> gerenciador = zyl::NewRecord<TGerenciadorComissao>();
  gerenciador->IdRegistro = kRegistro;
  gerenciador->TotalLiquido = Quantia(caso.Liquido);
  // CalcularFormas reads the entry's payments and the net total set above. In the third case the
  // term payments 20+25+5 give 50 on term and the remaining 50 is at sight. The net total less
  // every non-cash payment, 100−75, gives the cash value 25.
  gerenciador->CalcularFormas();
  EXPECT_EQ(gerenciador->ValorAVista, Quantia(caso.ValorAVista));
  EXPECT_EQ(gerenciador->TotalAVista, Quantia(caso.TotalAVista));
  EXPECT_EQ(gerenciador->TotalAPrazo, Quantia(caso.TotalAPrazo));
  // With the credit card counted as cash its own amount is zeroed.
  if (caso.CreditoComoDinheiro) {
    EXPECT_EQ(gerenciador->CartaoCredito, Currency());
  }
}

// When payments exceed the net total, as 80+50 against 100 in the last case, the cash and at-sight
// values stay at 0 and do not go negative.
INSTANTIATE_TEST_SUITE_P(
    Formas, CalcularFormasTest,
    ::testing::Values(FormasCaso{"cash only", Formas("100", "0", "0", "0", "0", "0"), false, "100", "100", "100", "0"},
                      FormasCaso{"an entry without lines is all cash", {}, false, "100", "100", "100", "0"},
                      FormasCaso{"cheques cards and store credit", Formas("25", "10", "20", "15", "25", "5"), false,
                                 "100", "25", "50", "50"},
                      // Parameter 88: the credit card leaves the sum and ends in the cash part.
                      FormasCaso{"credit card counted as cash", Formas("25", "10", "20", "15", "25", "5"), true, "100",
                                 "50", "75", "25"},
                      FormasCaso{"payments above the net total leave no cash", Formas("0", "0", "80", "0", "50", "0"),
                                 false, "100", "0", "0", "130"}),
    mardo::test::CaseNameOfText{});

// ---- lines and the order -------------------------------------------------------------------------------------

TEST_F(ComissaoTest, ACashSaleEarnsEverythingAtSightAndReleasesItWhole) {
  // Five units at 10 and one at 20 give bases 50 and 20. At the 5% at-sight rate these earn 2.5
  // and 1, 3.5 in all.
  const int id = Venda({{10, 5}, {12, 1}}, 5, Formas("70", "0", "0", "0", "0", "0"));
  Gerar(id);
  const std::string itens = "10/5 100% t1 v=50@5:2.5 p=0@3:0 tt=2.5; 12/5 100% t1 v=20@5:1 p=0@3:0 tt=1";
  const std::string pedido = std::to_string(id) + "(" + std::to_string(id) + ")/5 v=70:3.5 p=0:0 total=70:3.5";
  const std::string liberacoes = "VENDA Liberada no momento da venda Ref: Valor a vista 70 5 v=70:3.5 p=0:0";
  EXPECT_EQ(ComissoesItens(id), itens);
  EXPECT_EQ(ComissoesPedido(), pedido);
  // The sale-time release is the cash amount, 70, and takes the whole at-sight base and
  // commission.
  EXPECT_EQ(Liberacoes(), liberacoes);
  EXPECT_EQ(Scalar("SELECT TTComissaoLiberada FROM TVdaPedidoComissao").AsCurrency(), Quantia("3.5"));
  // The release is dated with the order's registration date.
  EXPECT_EQ(Scalar("SELECT Data FROM TVdaComissaoLiberada").AsDateTime(), zyl::EncodeDate(2026, 12, 10));

  // Run again, the order's rows and releases are replaced, not added to.
  Gerar(id);
  EXPECT_EQ(ComissoesItens(id), itens);
  EXPECT_EQ(ComissoesPedido(), pedido);
  EXPECT_EQ(Liberacoes(), liberacoes);
}

TEST_F(ComissaoTest, TwoSalespeopleSplitALinesBaseAndTheTermShareFollowsThePayments) {
  // Store credit of 28 on a net total of 70: 40% of every base is on term.
  const int id = Venda({{10, 5}, {12, 1}}, 5, Formas("42", "0", "0", "0", "0", "28"));
  const std::vector<int> linhas = Movimentos(id);
  // Both salespeople get half of the first line's base, 25 each, of which 60% (15) is at sight and
  // 40% (10) on term. Each applies their own rates, so salesperson 6's 15 at 10% gives 1.5.
  ComissionadoNaLinha(id, linhas[0], 5, "50");
  ComissionadoNaLinha(id, linhas[0], 6, "50");
  Gerar(id);
  EXPECT_EQ(ComissoesItens(id),
            "10/5 50% t1 v=15@5:0.75 p=10@3:0.3 tt=1.05; 10/6 50% t1 v=15@10:1.5 p=10@4:0.4 tt=1.9; "
            "12/5 100% t1 v=12@5:0.6 p=8@3:0.24 tt=0.84");
  const std::string pedido = std::to_string(id) + "(" + std::to_string(id) + ")/";
  // Salesperson 5's order row adds both lines: 15+12 = 27 at sight and 10+8 = 18 on term.
  EXPECT_EQ(ComissoesPedido(),
            pedido + "5 v=27:1.35 p=18:0.54 total=45:1.89; " + pedido + "6 v=15:1.5 p=10:0.4 total=25:1.9");
  // The cash part is the whole at-sight total; the term part waits for its settlements.
  EXPECT_EQ(Liberacoes(),
            "VENDA Liberada no momento da venda Ref: Valor a vista 42 5 v=27:1.35 p=0:0; "
            "VENDA Liberada no momento da venda Ref: Valor a vista 42 6 v=15:1.5 p=0:0");
}

struct SalespersonCaso {
  std::string Text;
  int TipoVenda;
  std::string Esperado;
};

class VendedorDoPedidoTest : public ComissaoTest, public ::testing::WithParamInterface<SalespersonCaso> {};

TEST_P(VendedorDoPedidoTest, TheOrdersSalespersonJoinsEachLineOnce) {
  const int id = Venda({{10, 5}, {12, 1}}, 5, Formas("70", "0", "0", "0", "0", "0"));
  const std::vector<int> linhas = Movimentos(id);
  // The second line belongs to salesperson 6 alone.
  Exec("DELETE FROM TVdaProdutoComissionado WHERE Identificador = " + std::to_string(linhas[1]));
  ComissionadoNaLinha(id, linhas[1], 6, "100");
  // The kind is changed on the stored order after registration, so the same lines are generated
  // under each kind.
  Exec("UPDATE TVdaPedido SET TipoVenda = " + std::to_string(GetParam().TipoVenda) +
       " WHERE IdPedido = " + std::to_string(id));
  Gerar(id);
  EXPECT_EQ(Linhas("SELECT Mvt.IdProduto, Com.IdComissionado FROM TVdaProdutoComissionado Com JOIN "
                   "TEstProdutoMovimento Mvt ON Mvt.IdMovimento = Com.Identificador WHERE Com.IdPedido = " +
                       std::to_string(id) + " ORDER BY Com.Identificador, Com.IdComissionado",
                   [](zyl::IQuery& q) {
                     return std::to_string(q.FieldByName("IdProduto").AsInteger()) + "/" +
                            std::to_string(q.FieldByName("IdComissionado").AsInteger());
                   }),
            GetParam().Esperado);
}

INSTANTIATE_TEST_SUITE_P(Vendedor, VendedorDoPedidoTest,
                         ::testing::Values(SalespersonCaso{"a sale adds it where missing", 1, "10/5; 12/5; 12/6"},
                                           SalespersonCaso{"a service order does not add it", 5, "10/5; 12/6"}),
                         mardo::test::CaseNameOfText{});

TEST_F(ComissaoTest, OnlyARegisteredOrderGetsCommissions) {
  // The order is saved but not registered, so its payment totals should never be read.
  venda_ = zyl::NewRecord<TPedidoVenda>();
  Adicionar(*venda_, {{10, 5}});
  venda_->SetIdComissionado(5);
  ASSERT_TRUE(venda_->Save());
  financeiro_.FormasRegistro[{1, kRegistro}] = Formas("50", "0", "0", "0", "0", "0");
  Gerar(venda_->IdPedido);
  // The line row is still written, with zero bases and rates.
  EXPECT_EQ(ComissoesItens(venda_->IdPedido), "10/5 100% t1 v=0@0:0 p=0@0:0 tt=0");
  EXPECT_EQ(Contar("TVdaPedidoComissao"), 0);
  EXPECT_EQ(Contar("TVdaComissaoLiberada"), 0);
  // The finance fake counts payment readouts; 0 shows that the payments were never asked for.
  EXPECT_EQ(financeiro_.LeiturasFormas, 0);
}

TEST_F(ComissaoTest, KindsWithoutCommissionOnlyLoseTheirOldRows) {
  const int id = Venda({{10, 5}}, 5, Formas("50", "0", "0", "0", "0", "0"));
  Gerar(id);
  ASSERT_EQ(Contar("TVdaPedidoComissao"), 1);
  // Changing the kind after a first run lets the test see the old rows removed.
  Exec("UPDATE TVdaPedido SET TipoVenda = 8 WHERE IdPedido = " + std::to_string(id));
  Gerar(id);
  EXPECT_EQ(Contar("TVdaPedidoComissao"), 0);
  EXPECT_EQ(Contar("TVdaComissaoLiberada"), 0);
}

// ---- rates ---------------------------------------------------------------------------------------------------

struct TaxaCaso {
  std::string Text;
  std::vector<std::string> Sql;
  int Produto;
  bool Termometro;  // parameter 133
  const char* AVista;
  const char* APrazo;
};

class PercentuaisTest : public ComissaoTest, public ::testing::WithParamInterface<TaxaCaso> {
protected:
  // Product 20 is put in class 3 so that class rates can apply, and salesperson 5 gets service
  // rates for the service line cases.
  void SetUp() override {
    ComissaoTest::SetUp();
    Exec("INSERT INTO TEstClasse (IdClasse, Descricao) VALUES (3, 'MERCEARIA')");
    Produto(20, "OLEO", 10, ", IdClasse", ", 3");
    Exec("UPDATE TVdaComissionado SET Servico1 = 7, Servico2 = 6 WHERE IdComissionado = 5");
  }
};

TEST_P(PercentuaisTest, TheFirstSourceThatAppliesGivesTheRates) {
  const TaxaCaso& caso = GetParam();
  for (const std::string& sql : caso.Sql) Exec(sql);
  Parametro(zyl::TParametroEnum::VdaComissaoPorTermometro, caso.Termometro);
  // A one-unit line is enough, since only the rates are checked.
  std::unique_ptr<TItemPedido> item = TItemPedido::Criar(CarregarProduto(caso.Produto), 1);
  std::unique_ptr<TComissionado> comissionado = TComissionado::BuscarPorId(5);
  ASSERT_TRUE(comissionado);
  const TTaxasComissao taxas = zyl::NewRecord<TGerenciadorComissao>()->CalcularPercentuais(*item, *comissionado);
  EXPECT_EQ(taxas, (TTaxasComissao{Quantia(caso.AVista), Quantia(caso.APrazo)}));
}

const char* const kClasseEspecial =
    "UPDATE TEstClasse SET ComissaoEspecial = 'S', ComissaoVista = 8, ComissaoPrazo = 6";
const char* const kGradeClasse =
    "INSERT INTO TEstClasseGradeComissao (Empresa, IdClasse, IdComissionado, AVista, APrazo) VALUES (1, 3, 5, 9, 7)";
const char* const kProdutoEspecial =
    "UPDATE TEstProduto SET ComissaoEspecial = 'S', ComissaoVista = 11, ComissaoPrazo = 10 WHERE IdProduto = 20";
const char* const kGradeProduto =
    "INSERT INTO TEstProdutoGradeComissao (Empresa, IdProdutoPrincipal, "
    "IdComissionado, AVista, APrazo) VALUES (1, 20, 5, 12, 2)";
const char* const kGrupo =
    "INSERT INTO TEstGrupoComissao (Empresa, IdGrupoComissao, Descricao, Faixas) VALUES (1, 1, 'G', "
    "'0,2.5,1.5,4,3.5;')";
const char* const kNoGrupo = "UPDATE TVdaComissionado SET IdGrupoComissao = 1 WHERE IdComissionado = 5";

// The goods cases add one source at a time, and each source wins over the ones added before it:
// product grid over product special, then class grid, class special and the salesperson's own
// rates. A product that pays no commission, or a salesperson not paid on goods, gives 0 even with
// a grid row. With profitability on, the group's band replaces the grid, and a missing or
// unregistered group gives 0.
INSTANTIATE_TEST_SUITE_P(
    Precedencia, PercentuaisTest,
    ::testing::Values(
        TaxaCaso{"the salespersons own rates", {}, 20, false, "5", "3"},
        TaxaCaso{"the class special rates", {kClasseEspecial}, 20, false, "8", "6"},
        TaxaCaso{"the class grid over the class special", {kClasseEspecial, kGradeClasse}, 20, false, "9", "7"},
        TaxaCaso{"the product special over the class grid",
                 {kClasseEspecial, kGradeClasse, kProdutoEspecial},
                 20,
                 false,
                 "11",
                 "10"},
        TaxaCaso{"the product grid over everything",
                 {kClasseEspecial, kGradeClasse, kProdutoEspecial, kGradeProduto},
                 20,
                 false,
                 "12",
                 "2"},
        TaxaCaso{"another salespersons grid row does not count",
                 {"INSERT INTO TEstProdutoGradeComissao (Empresa, IdProdutoPrincipal, IdComissionado, AVista, APrazo) "
                  "VALUES (1, 20, 6, 12, 2)"},
                 20,
                 false,
                 "5",
                 "3"},
        TaxaCaso{"a product that pays no commission",
                 {kGradeProduto, "UPDATE TEstProduto SET PagaComissao = 'N' WHERE IdProduto = 20"},
                 20,
                 false,
                 "0",
                 "0"},
        TaxaCaso{"a salesperson not paid on goods",
                 {kGradeProduto, "UPDATE TVdaComissionado SET recebe_comissao_por_produto = 'N'"},
                 20,
                 false,
                 "0",
                 "0"},
        TaxaCaso{"a service line takes the service rates",
                 {"UPDATE TVdaComissionado SET recebe_comissao_por_servico = 'S'"},
                 11,
                 false,
                 "7",
                 "6"},
        TaxaCaso{"a salesperson not paid on services", {}, 11, false, "0", "0"},
        TaxaCaso{"by profitability the groups band", {kGrupo, kNoGrupo, kGradeProduto}, 20, true, "2.5", "1.5"},
        TaxaCaso{"by profitability a services band rates", {kGrupo, kNoGrupo}, 11, true, "4", "3.5"},
        TaxaCaso{"by profitability without a group nothing", {kGrupo, kGradeProduto}, 20, true, "0", "0"},
        TaxaCaso{"by profitability a group no longer registered", {kNoGrupo}, 20, true, "0", "0"}),
    mardo::test::CaseNameOfText{});

// ---- releases at sale time -------------------------------------------------------------------------------

struct LiberacaoCaso {
  std::string Text;
  std::vector<zyl::TParametroEnum> Ligados;
  std::string Liberacoes;
  std::string Marcas;
};

class LiberacaoNaVendaTest : public ComissaoTest, public ::testing::WithParamInterface<LiberacaoCaso> {
protected:
  // Shows each cheque's and each instalment's flag; rows still at X were not touched by the
  // generator.
  static std::string Marcas() {
    return "cheques " +
           Linhas("SELECT IdCheque, ComissaoLiberadaNaVenda FROM TRecCheque ORDER BY IdCheque",
                  [](zyl::IQuery& q) {
                    return std::to_string(q.FieldByName("IdCheque").AsInteger()) + "=" +
                           q.FieldByName("ComissaoLiberadaNaVenda").AsString();
                  }) +
           " parcelas " +
           Linhas("SELECT IdParcela, ComissaoLiberadaNaVenda FROM TRecParcela ORDER BY IdParcela", [](zyl::IQuery& q) {
             return std::to_string(q.FieldByName("IdParcela").AsInteger()) + "=" +
                    q.FieldByName("ComissaoLiberadaNaVenda").AsString();
           });
  }
};

TEST_P(LiberacaoNaVendaTest, ThePaymentKindsTheParametersNameAreReleasedAndFlagged) {
  const LiberacaoCaso& caso = GetParam();
  for (zyl::TParametroEnum parametro : caso.Ligados) Parametro(parametro, true);
  // Cheques and card documents of this entry, and of another (71) that must not change.
  Exec(
      "INSERT INTO TRecCheque (Empresa, IdCheque, IdRegistro, Tipo, ComissaoLiberadaNaVenda) VALUES (1, 1, 70, "
      "'V', 'X')");
  Exec(
      "INSERT INTO TRecCheque (Empresa, IdCheque, IdRegistro, Tipo, ComissaoLiberadaNaVenda) VALUES (1, 2, 70, "
      "'P', 'X')");
  Exec(
      "INSERT INTO TRecCheque (Empresa, IdCheque, IdRegistro, Tipo, ComissaoLiberadaNaVenda) VALUES (1, 3, 71, "
      "'V', 'X')");
  // In the expected flags, the kind 3 documents of entry 70 are marked on both sides, while entry
  // 71 and kind 1 stay X. The C-side document stays X when the credit card counts as cash.
  struct {
    int registro, tipo;
    const char* lado;
  } const documentos[] = {{70, 3, "D"}, {70, 3, "C"}, {71, 3, "D"}, {70, 1, "D"}};
  for (int i = 0; i < 4; ++i) {
    const std::string id = std::to_string(i + 1);
    Exec("INSERT INTO TRecDocumento (Empresa, IdDocumento, IdRegistro, IdTipo, DebitoCredito) VALUES (1, " + id + ", " +
         std::to_string(documentos[i].registro) + ", " + std::to_string(documentos[i].tipo) + ", '" +
         documentos[i].lado + "')");
    Exec("INSERT INTO TRecParcela (Empresa, IdParcela, IdDocumento, ComissaoLiberadaNaVenda) VALUES (1, " + id + ", " +
         id + ", 'X')");
  }

  // Two lines of 10×5 make 100. With 20 by cheque on term and 25 by credit card, 45 is on term and
  // 55 at sight, of which 30 is cash. The cash release takes 30 of the 55 at-sight base, and 30 at
  // 5% is 1.5.
  const int id = Venda({{10, 5}, {10, 5}}, 5, Formas("30", "10", "20", "15", "25", "0"));
  Gerar(id);
  EXPECT_EQ(Liberacoes(), caso.Liberacoes);
  EXPECT_EQ(Marcas(), caso.Marcas);
}

using P = zyl::TParametroEnum;
const std::string kRef = "VENDA Liberada no momento da venda Ref: ";

// The on-term cheque release takes 20 of the 45 on-term base, and 20 at 3% is 0.6. When credit
// counts as cash, cash grows to 55, and 55 at 5% is 2.75.
INSTANTIATE_TEST_SUITE_P(
    Parametros, LiberacaoNaVendaTest,
    ::testing::Values(
        LiberacaoCaso{"every parameter off",
                      {},
                      kRef + "Valor a vista 30 5 v=30:1.5 p=0:0",
                      "cheques 1=N; 2=N; 3=X parcelas 1=N; 2=N; 3=X; 4=X"},
        LiberacaoCaso{"cheques at sight",
                      {P::VdaChequeVistaLibComissao},
                      kRef + "Valor a vista 30 5 v=30:1.5 p=0:0; " + kRef + "Cheque vista 10 5 v=10:0.5 p=0:0",
                      "cheques 1=S; 2=N; 3=X parcelas 1=N; 2=N; 3=X; 4=X"},
        LiberacaoCaso{"cheques on term",
                      {P::VdaChequePrazoLibComissao},
                      kRef + "Valor a vista 30 5 v=30:1.5 p=0:0; " + kRef + "Cheque prazo 20 5 v=0:0 p=20:0.6",
                      "cheques 1=N; 2=S; 3=X parcelas 1=N; 2=N; 3=X; 4=X"},
        LiberacaoCaso{"debit cards",
                      {P::VdaCartaoDebitoLibComissao},
                      kRef + "Valor a vista 30 5 v=30:1.5 p=0:0; " + kRef + "Cartao debito 15 5 v=15:0.75 p=0:0",
                      "cheques 1=N; 2=N; 3=X parcelas 1=S; 2=N; 3=X; 4=X"},
        // Parameter 88 made the credit card cash: no release of its own, its instalments untouched.
        LiberacaoCaso{"credit cards as cash",
                      {P::VdaCartaoCreditoLibComissao},
                      kRef + "Valor a vista 55 5 v=55:2.75 p=0:0",
                      "cheques 1=N; 2=N; 3=X parcelas 1=N; 2=X; 3=X; 4=X"}),
    mardo::test::CaseNameOfText{});

// ---- settlements made before, and returns -----------------------------------------------------------------

TEST_F(ComissaoTest, SettlementsAlreadyMadeReleaseTheirShareOfTheTermTotal) {
  // All 40 goes to store credit, so the on-term base is 40 at 3%, 1.2, and nothing is released at
  // sale time.
  const int id = Venda({{10, 4}}, 5, Formas("0", "0", "0", "0", "0", "40"));
  Exec("INSERT INTO TRecDocumento (Empresa, IdDocumento, IdPedido, IdTipo, DebitoCredito) VALUES (1, 1, " +
       std::to_string(id) + ", 1, 'D')");
  Exec("INSERT INTO TRecParcela (Empresa, IdParcela, IdDocumento, Valor) VALUES (1, 1, 1, 20)");
  Exec("INSERT INTO TRecParcela (Empresa, IdParcela, IdDocumento, Valor) VALUES (1, 2, 1, 20)");
  Exec("INSERT INTO TRecBaixa (Empresa, IdBaixa, IdRegistro, Origem, Data) VALUES (1, 9, 80, 'BAIXA', '2026-12-11')");
  // Instalment 1 was settled in full before commissions were generated.
  Exec("INSERT INTO TRecBaixaParcela (Empresa, IdBaixa, IdParcela, ValorBaixado) VALUES (1, 9, 1, 20)");
  // A settled row no longer valid releases nothing.
  Exec("INSERT INTO TRecBaixaParcela (Empresa, IdBaixa, IdParcela, ValorBaixado, Valido) VALUES (1, 9, 2, 20, 'N')");
  // Only the valid settled 20 of the 40 on-term total is released, which is half of 1.2, 0.6.
  Gerar(id);
  EXPECT_EQ(Liberacoes(), "BAIXA Baixa de documentos 20 5 v=0:0 p=20:0.6");
  // The release row takes its ids from the settlement and its entry, not from the sale's entry.
  EXPECT_EQ(Scalar("SELECT IdBaixa || '/' || IdParcela || '/' || IdRegistro FROM TVdaComissaoLiberada").AsString(),
            "9/1/80");
}

class DevolucaoTest : public ComissaoTest {
protected:
  static std::string Estornos() {
    return Linhas(
        "SELECT * FROM TVdaComissaoLiberada WHERE Origem = 'DEVOLUCAO' ORDER BY IdComissionado", [](zyl::IQuery& q) {
          // Description and value are joined without a space, matching how the expected strings
          // are written.
          return q.FieldByName("Descricao").AsString() + Campo(q, "ValorLiberado") + " " +
                 std::to_string(q.FieldByName("IdPedido").AsInteger()) + "(" +
                 std::to_string(q.FieldByName("IdPedidoOrigem").AsInteger()) + ") v=" + Campo(q, "AVistaBase") + ":" +
                 Campo(q, "AVistaComissao") + " p=" + Campo(q, "APrazoBase") + ":" + Campo(q, "APrazoComissao");
        });
  }
};

TEST_F(DevolucaoTest, PartOfALineReturnedGivesNegativeSharesAndTakesBackWhatWasReleased) {
  // Four units at 10 paid all in cash, so the whole commission of 2 is released at sale time.
  const int id = Venda({{10, 4}}, 5, Formas("40", "0", "0", "0", "0", "0"));
  Gerar(id);
  Devolucao(id, 1);
  // Returning one unit gives a line of -10 and -0.5 at 5%, linked back to the sale as its origin
  // order.
  Gerar(kDevolucao);
  EXPECT_EQ(ComissoesItens(kDevolucao), "10/5 100% t1 v=-10@5:-0.5 p=0@3:0 tt=-0.5");
  EXPECT_EQ(Scalar("SELECT IdPedidoOrigem FROM TVdaProdutoComissionado WHERE IdPedido = 900").AsInteger(), id);
  const std::string pedidos = std::to_string(id) + "(" + std::to_string(id) + ")/5 v=40:2 p=0:0 total=40:2; 900(" +
                              std::to_string(id) + ")/5 v=-10:-0.5 p=0:0 total=-10:-0.5";
  EXPECT_EQ(ComissoesPedido(), pedidos);
  const std::string estorno =
      "Comissao negativa referente devolução -10 900(" + std::to_string(id) + ") v=-10:-0.5 p=0:0";
  EXPECT_EQ(Estornos(), estorno);

  // The sale computed again computes its registered returns again.
  Gerar(id);
  EXPECT_EQ(ComissoesPedido(), pedidos);
  EXPECT_EQ(Estornos(), estorno);
  // The sale's release and the return's release, with no duplicates after the second run.
  EXPECT_EQ(Contar("TVdaComissaoLiberada"), 2);
}

TEST_F(DevolucaoTest, CommissionOnTermNotYetReceivedIsNotReleasedByAReturn) {
  // Half on store credit: nothing of the term half was released.
  const int id = Venda({{10, 4}}, 5, Formas("20", "0", "0", "0", "0", "20"));
  Gerar(id);
  Devolucao(id, 1);
  Gerar(kDevolucao);
  EXPECT_EQ(ComissoesItens(kDevolucao), "10/5 100% t1 v=-5@5:-0.25 p=-5@3:-0.15 tt=-0.4");
  // One unit returned from a half-store-credit sale is -5 at sight and -5 on term. The release
  // value is the whole -10, but only the at-sight -5:-0.25 is taken back.
  EXPECT_EQ(Estornos(), "Comissao negativa referente devolução -10 900(" + std::to_string(id) + ") v=-5:-0.25 p=0:0");
}

// ---- the order registered in memory -----------------------------------------------------------------------

struct EmMemoriaCaso {
  std::string Text;
  double Qtde;
  double Valor;                // the line's unit value as held in memory, unrounded for a half portion
  int Decimais;                // of the product's unit value, to which a fractioned product's loads
  const char* LiquidoGravado;  // the line's net total as the stored row gives it
};

class EmMemoriaTest : public ComissaoTest, public ::testing::WithParamInterface<EmMemoriaCaso> {};

// The registered order held in memory earns what its reload earns: its lines are valued as stored, even where
// the unrounded unit value of a half portion gives another cent.
TEST_P(EmMemoriaTest, TheOrderInMemoryEarnsWhatItsReloadEarns) {
  const EmMemoriaCaso& caso = GetParam();
  // Making product 10 fractioned with the case's decimals changes how its unit value is stored.
  Exec("UPDATE TEstProduto SET Fracionado = 'S', Decimais = " + std::to_string(caso.Decimais) +
       " WHERE IdProduto = 10");
  venda_ = zyl::NewRecord<TPedidoVenda>();
  Adicionar(*venda_, {{10, caso.Qtde}, {12, 1}});
  TItemPedido& linha = *venda_->Itens().begin();
  // The unrounded unit value is forced onto the line and marked as edited, so CalcularTotais keeps
  // it.
  linha.Valor = caso.Valor;
  linha.PrecoEditado = true;
  venda_->CalcularTotais();
  venda_->SetIdComissionado(5);
  ASSERT_TRUE(venda_->Save());
  const int id = venda_->IdPedido;
  Registrar(id, kRegistro);
  financeiro_.FormasRegistro[{1, kRegistro}] = Formas("0", "0", "0", "0", "0", "15");

  const std::vector<int> linhas = Movimentos(id);
  ASSERT_EQ(linhas.size(), 2u);
  const double valorGravado =
      Scalar("SELECT Valor FROM TEstProdutoMovimento WHERE IdMovimento = " + std::to_string(linhas[0])).AsFloat();
  // TotalLiquidoGravado recomputes the line's net total from the quantity and the unit value as
  // stored.
  EXPECT_EQ(Currency::FromDouble(linha.TotalLiquidoGravado(caso.Qtde, valorGravado, Currency(), Currency())),
            Quantia(caso.LiquidoGravado));

  // Commissions are generated first from the order in memory and captured, then again from the
  // stored order; all three readouts must match.
  zyl::NewRecord<TGerenciadorComissao>()->GerarComissoes(*venda_);
  const std::string itens = ComissoesItens(id);
  const std::string pedido = ComissoesPedido();
  const std::string liberacoes = Liberacoes();
  Gerar(id);
  EXPECT_EQ(ComissoesItens(id), itens);
  EXPECT_EQ(ComissoesPedido(), pedido);
  EXPECT_EQ(Liberacoes(), liberacoes);
  // Rules out both runs writing nothing, which would also compare equal.
  EXPECT_FALSE(itens.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Linhas, EmMemoriaTest,
    ::testing::Values(EmMemoriaCaso{"whole units", 5, 10, 2, "50"},
                      EmMemoriaCaso{"a half portion", 1.5, 16.0 / 1.5, 4, "16"},
                      // 10.00992518... is stored as 10.0099: 200.5 of them make 2006.98, not 2006.99.
                      EmMemoriaCaso{"a half portion whose stored unit value loses a cent", 200.5, 2006.99 / 200.5, 4,
                                    "2006.98"},
                      EmMemoriaCaso{"a half portion whose unit value loads to two decimals", 1.5, 16.0 / 1.5, 2, "16"}),
    mardo::test::CaseNameOfText{});

// A line changed in memory and not stored: the stored order is read again.
TEST_F(ComissaoTest, AnOrderWhoseLinesDifferFromTheStoredOnesIsReadAgain) {
  const int id = Venda({{10, 5}, {12, 1}}, 5, Formas("70", "0", "0", "0", "0", "0"));
  // The extra line is added in memory only and never saved.
  Adicionar(*venda_, {{12, 1}});
  zyl::NewRecord<TGerenciadorComissao>()->GerarComissoes(*venda_);
  // Only the two stored lines appear, since the stored order was read again.
  EXPECT_EQ(ComissoesItens(id), "10/5 100% t1 v=50@5:2.5 p=0@3:0 tt=2.5; 12/5 100% t1 v=20@5:1 p=0@3:0 tt=1");
}

}  // namespace
}  // namespace vexa::test
