/*
 * Exercises TProduto end to end against the test database. It covers saving new products (id,
 * internal bar code, company and category rows, published events) and saving loaded ones (price
 * history, states). It also covers validation, loading packagings, variations and company
 * fallback, and the batch load CarregarVarios, which must match a single load field for field. The
 * last groups use services: fake services stand in for inventories, batches and serial numbers,
 * and the price, variation and NF-e helpers are tested after them. Helpers from ProdutoTeste
 * (NovoProduto, InserirProduto, Carregar, Saldo, Scalar, Contar) set up rows and read them back.
 * Several tests also pin the clock so that dates can be compared.
 */
#include "catalog/RegistroServicosProduto.h"
#include "catalog/products/CodigoEAN.h"
#include "catalog/products/ComplementoProduto.h"
#include "catalog/products/ComposicaoProduto.h"
#include "catalog/products/Produto.h"
#include "catalog/products/Sabor.h"
#include "catalog/products/SubGrupoProduto.h"
#include "catalog/taxes/GrupoICMS.h"
#include "foundation/data/DatabaseErrors.h"
#include "foundation/util/Clock.h"
#include "foundation/util/Format.h"
#include "foundation/util/Strings.h"
#include "platform/nfe/Item.h"
#include "tests/catalog/CatalogoTeste.h"
#include "tests/catalog/products/ProdutoTeste.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace vexa {
namespace {

using test::TEventosCapturados;
using test::TServicosFalsos;
using zyl::TParametroEnum;

// Adds nothing to ProdutoTeste; it gives the TEST_F cases a suite name of their own.
class ProdutoTest : public test::ProdutoTeste {};

// Runs the action and returns the what() text of any std::exception it throws, or "(nada)" when
// nothing is thrown, so an error message can be checked with one EXPECT_EQ. Exceptions not derived
// from std::exception pass through.
std::string MensagemDe(const std::function<void()>& acao) {
  try {
    acao();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "(nada)";
}

// ---- saving a new product --------------------------------------------------------------------------------

TEST_F(ProdutoTest, ANewProductIsWrittenUnderTheNextIdWithTheLoginAndPublished) {
  // Product 11 exists, so the next id is MAX + 1 = 12.
  InserirProduto(11, "OUTRO");
  TEventosCapturados<TProdutoAtualizado> eventos;
  // The fixed clock makes DataCadastro come out as 2024-03-15 in the row check below.
  zyl::TClockOverride relogio(std::make_shared<zyl::TFixedClock>(zyl::EncodeDate(2024, 3, 15)));
  auto produto = NovoProduto("CAFE", 12.5);
  produto->IdFornecedor = 4;
  produto->CodFabricante = "CF-1";
  // The list mixes text, zero, a repeat and a quoted fragment. The check at the category query
  // shows that only 3 and 5 are written, once each.
  produto->Categorias = "3, x, 0, 5,3,'1; DROP TABLE TEstProduto";
  produto->Save();

  EXPECT_EQ(produto->IdProduto, 12);
  EXPECT_EQ(produto->GetIdProdutoPrincipal(), 12);
  EXPECT_EQ(produto->State, zyl::TActiveRecord::StatePersisted);
  EXPECT_EQ(produto->GetCodBarras(), CodigoEANInterno("12"));
  // The row carries the internal code of id 12, the product as its own principal, the session user
  // and the price with four decimals. The sub-group and tributação are values this test never
  // sets.
  EXPECT_EQ(Scalar("SELECT CodBarras || '|' || IdProdutoPrincipal || '|' || Usuario || '|' || Descricao || '|' || "
                   "DataCadastro || '|' || PrecoVenda || '|' || IdSubGrupo || '|' || IdTributacao FROM TEstProduto "
                   "WHERE IdProduto = 12")
                .AsString(),
            CodigoEANInterno("12") + "|12|CAIXA7|CAFE|2024-03-15|12.5000|1|600");
  EXPECT_EQ(Scalar("SELECT LIST(IdCategoria, ',') FROM (SELECT IdCategoria FROM TEstProdutoCategoria WHERE "
                   "IdProduto = 12 ORDER BY IdCategoria)")
                .AsString(),
            "3,5");
  EXPECT_EQ(Contar("TEstProdutoFornecedor", "IdProduto = 12 AND IdFornecedor = 4 AND Codigo = 'CF-1'"), 1);
  // A new product gets one company row for company 1.
  EXPECT_EQ(Contar("TEstProdutoEmpresa", "Empresa = 1 AND IdProduto = 12 AND IdGrupoPisCofins = 1"), 1);
  // A first save writes no price history.
  EXPECT_EQ(Contar("TEstHistoricoPreco"), 0);
  // The save publishes exactly one event, with state 1 and the new id.
  EXPECT_EQ(eventos.Estados(), (std::vector<uint8_t>{1}));
  EXPECT_EQ(eventos.Eventos.at(0).IdProduto, 12);
}

// One bar-code case: the text typed in and the code expected in the row.
struct CodigoCaso {
  const char* Nome;
  std::string Digitado;
  std::string Gravado;  // empty: the internal code of the new id (1)
};

class ProdutoCodigoBarrasTest : public test::ProdutoTeste, public ::testing::WithParamInterface<CodigoCaso> {};

TEST_P(ProdutoCodigoBarrasTest, OnlyAnEmptyOrInternalCodeIsReplaced) {
  auto produto = NovoProduto("PAO");
  produto->SetCodBarras(GetParam().Digitado);
  produto->Save();
  // In the emptied table the new product gets id 1, so an empty Gravado expects the internal code
  // for "1".
  const std::string esperado = GetParam().Gravado.empty() ? CodigoEANInterno("1") : GetParam().Gravado;
  EXPECT_EQ(Scalar("SELECT CodBarras FROM TEstProduto WHERE IdProduto = 1").AsString(), esperado);
}

INSTANTIATE_TEST_SUITE_P(Codigos, ProdutoCodigoBarrasTest,
                         ::testing::Values(CodigoCaso{"Vazio", "", ""},
                                           // The internal code of another product (a copy) becomes this product's own.
                                           CodigoCaso{"InternoDeOutroId", CodigoEANInterno("5"), ""},
                                           // A real GTIN that begins like the internal codes stays.
                                           CodigoCaso{"GtinComPrefixoInterno", "1100123456789", "1100123456789"},
                                           CodigoCaso{"Gtin", "7891000100103", "7891000100103"},
                                           // Typed text reaches the duplicate check bound, quote and all.
                                           CodigoCaso{"ComAspa", "78'91", "78'91"}),
                         [](const ::testing::TestParamInfo<CodigoCaso>& info) { return std::string(info.param.Nome); });

TEST_F(ProdutoTest, AnotherProductsBarCodeIsRefusedNamingIt) {
  // Product 12 already holds this GTIN.
  InserirProduto(12, "CAFE", 0, ", CodBarras", ", '7891000100103'");
  auto produto = NovoProduto("CHA");
  produto->SetCodBarras("7891000100103");
  try {
    produto->Save();
    // Reached only if Save did not throw, which fails the test.
    FAIL() << "saved";
  } catch (const EDuplicidadeCodigoBarras& e) {
    // The message names the holder by its id, zero-padded to six digits, and by its description,
    // with CRLF line breaks.
    EXPECT_STREQ(e.what(),
                 "Existe outro produto cadastrado com mesmo código de barras !!!\r\nProduto..: 000012\r\n"
                 "Descrição: CAFE\r\n");
  }
  // The refused product left no row.
  EXPECT_EQ(Contar("TEstProduto"), 1);

  // The product's own row is no duplicate of itself.
  auto cafe = Carregar(12);
  cafe->Save();
  // Re-saving product 12 kept exactly one row with the code.
  EXPECT_EQ(Contar("TEstProduto", "CodBarras = '7891000100103'"), 1);
}

TEST_F(ProdutoTest, ThePriceMayReachNineMillionNineHundredThousandAndSoOnButNotPassIt) {
  // A price exactly at kPrecoVendaMaximo is accepted.
  auto limite = NovoProduto("CARO", kPrecoVendaMaximo);
  limite->Save();
  EXPECT_EQ(Scalar("SELECT VarejoPreco FROM TEstProduto").AsString(), "9999999");

  // One cent over the maximum.
  auto acima = NovoProduto("CARO DEMAIS", 9999999.01);
  // For a new product, the price error is wrapped inside the general save failure message and
  // shows the price with a comma decimal.
  EXPECT_EQ(MensagemDe([&] { acima->Save(); }),
            "Houve problemas na gravação dos dados !!!\r\nFaça nova tentativa... (Preço de venda do produto é "
            "inválido !!!\r\nPreco de Venda: 9999999,01)");
  // The failed save wrote no row.
  EXPECT_EQ(Contar("TEstProduto"), 1);

  // A loaded product is refused with the price message itself.
  limite->SetPrecoVarejo(9999999.01);
  EXPECT_EQ(MensagemDe([&] { limite->Save(); }),
            "Preço de venda do produto é inválido !!!\r\nPreco de Venda: 9999999,01");
}

// Another program takes MAX + 1 after this transaction began: its row is invisible here, the insert meets
// TESTPRODUTO_PK, and the save waits and takes the next id.
TEST_F(ProdutoTest, AnIdTakenByAnotherConnectionIsRetriedAfterAWait) {
  // Seeds id 1, so this transaction's MAX + 1 is 2.
  InserirProduto(1, "PRIMEIRO");
  std::vector<std::chrono::milliseconds> esperas;
  auto produto = NovoProduto("NOVO");
  // The wait hook only records the delay, so the test does not sleep and can check the length of
  // each wait.
  produto->Esperar = [&](std::chrono::milliseconds espera) { esperas.push_back(espera); };

  // Reads the table inside the transaction before the other connection adds id 2, keeping that row
  // out of this transaction's view.
  Main().StartTransaction({0, zyl::TIsolationLevel::RepeatableRead});
  Scalar("SELECT COUNT(*) FROM TEstProduto");
  test::ExecutarEmOutraConexao(Path(), "INSERT INTO TEstProduto (IdProduto, Descricao) VALUES (2, 'DE OUTRO')");
  produto->Save();
  Main().Commit({0, zyl::TIsolationLevel::RepeatableRead});

  // The first try at 2 hits the primary key; after one wait the retry takes 3.
  EXPECT_EQ(produto->IdProduto, 3);
  // Exactly one wait, of 100 ms, for the single collision.
  EXPECT_EQ(esperas, (std::vector<std::chrono::milliseconds>{std::chrono::milliseconds(100)}));
  // The internal bar code follows the id finally taken, not the first one tried.
  EXPECT_EQ(Scalar("SELECT CodBarras FROM TEstProduto WHERE IdProduto = 3").AsString(), CodigoEANInterno("3"));
}

TEST_F(ProdutoTest, AChosenIdIsKeptWhenTheParameterAllowsIt) {
  // With this parameter on, the principal id set before the save becomes the product's own id
  // instead of MAX + 1.
  Parametro(TParametroEnum::EstProdutoComIdAEscolha, true);
  auto produto = NovoProduto("ESCOLHIDO");
  produto->SetIdProdutoPrincipal(500);
  produto->Save();
  EXPECT_EQ(produto->IdProduto, 500);
  EXPECT_EQ(Contar("TEstProduto", "IdProduto = 500 AND IdProdutoPrincipal = 500"), 1);
}

TEST_F(ProdutoTest, PackagingsGetRowsUnderThePrincipalAndCostsByTheirQuantity) {
  auto produto = NovoProduto("REFRIGERANTE", 5);
  // A replacement cost of 3 for the unit, which the packaging's cost below is derived from.
  produto->Custos().Reposicao.Atual = 3;
  // Adds a packaging row to be written under the principal.
  TEmbalagem& caixa = produto->Embalagens().Adicionar();
  caixa.Embalagem = "CX";
  caixa.QtdeEmbalagem = 12;
  caixa.Complemento = "CX 12";
  caixa.VarejoPreco = 55;
  produto->Save();

  // The packaging gets id 2 under principal 1, with its complement appended to the description and
  // a cost of 3 × 12 = 36.
  EXPECT_EQ(Scalar("SELECT LIST(IdProduto || ':' || IdProdutoPrincipal || ':' || Descricao || ':' || "
                   "Reposicao_Atual, ' ') FROM (SELECT * FROM TEstProduto ORDER BY IdProduto)")
                .AsString(),
            "1:1:REFRIGERANTE:3.0000 2:1:REFRIGERANTE CX 12:36.0000");
  // The packaging also gets its own internal code, built from its own id.
  EXPECT_EQ(Scalar("SELECT CodBarras FROM TEstProduto WHERE IdProduto = 2").AsString(), CodigoEANInterno("2"));
}

// ---- saving a loaded product -------------------------------------------------------------------------------

TEST_F(ProdutoTest, APriceChangeWritesHistoryOnlyForThePackagingsWhosePriceChanged) {
  zyl::TClockOverride relogio(std::make_shared<zyl::TFixedClock>(zyl::EncodeDate(2024, 5, 2)));
  // Product 1 sells at 2, and its packaging 2 (principal 1, "FARDO") sells at 20.
  InserirProduto(1, "AGUA", 0, ", VarejoPreco, PrecoVenda", ", 2, 2");
  InserirProduto(2, "AGUA", 1, ", VarejoPreco, PrecoVenda, Complemento", ", 20, 20, 'FARDO'");
  auto produto = Carregar(1);
  ASSERT_EQ(produto->Embalagens().Count(), 2);
  // Index 1 is the packaging; index 0 is the principal itself.
  produto->Embalagens().GetItem(1).VarejoPreco = 22;
  produto->Save();

  // Only the packaging whose price moved gets a history row: previous price 20, with the session
  // terminal.
  EXPECT_EQ(
      Scalar("SELECT LIST(IdProduto || ':' || PrecoAnterior || ':' || Terminal) FROM TEstHistoricoPreco").AsString(),
      "1:20.0000:TESTE");
  // The changed row keeps its previous price and today's date beside the new price of 22.
  EXPECT_EQ(Scalar("SELECT PrecoVendaAnterior || '|' || DataPrecoAtual || '|' || PrecoVenda FROM TEstProduto WHERE "
                   "IdProduto = 2")
                .AsString(),
            "20.0000|2024-05-02|22.0000");
  // The unchanged principal gets no price date.
  EXPECT_TRUE(Scalar("SELECT DataPrecoAtual FROM TEstProduto WHERE IdProduto = 1").IsEmptyOrNull());

  // A second save of the same object, and a save of a fresh load, both find no price change and
  // add no history.
  produto->Save();  // nothing changed since
  EXPECT_EQ(Contar("TEstHistoricoPreco"), 1);
  auto deNovo = Carregar(1);
  deNovo->Save();
  EXPECT_EQ(Contar("TEstHistoricoPreco"), 1);
}

TEST_F(ProdutoTest, AStateOfTwoOrMoreWritesNothingAndIsPublished) {
  InserirProduto(1, "VELHO");
  TEventosCapturados<TProdutoAtualizado> eventos;
  auto produto = Carregar(1);
  produto->Descricao = "NOVO";
  produto->DescComum = "NOVO";
  // A deleted state: the save below leaves the row with its old description, writes no company row
  // and publishes one event with state 3.
  produto->State = zyl::TActiveRecord::StateDeleted;
  produto->Save();
  EXPECT_EQ(Scalar("SELECT Descricao FROM TEstProduto").AsString(), "VELHO");
  EXPECT_EQ(Contar("TEstProdutoEmpresa"), 0);
  EXPECT_EQ(eventos.Estados(), (std::vector<uint8_t>{3}));
}

TEST_F(ProdutoTest, AnICMSGroupThatAProductUsesCannotBeDeleted) {
  // A tributação row 601 is added directly, and product 1 is made to use it.
  Exec("INSERT INTO TEstTributacao (IdTributacao, Descricao, Tipo) VALUES (601, 'ISENTO', 1)");
  InserirProduto(1, "LIVRO", 0, ", IdTributacao", ", 601");
  auto grupo = zyl::NewRecord<TGrupoICMS>();
  grupo->Load(601);
  grupo->State = zyl::TActiveRecord::StateDeleted;
  // Deleting the ICMS group while a product refers to it is refused with this message.
  EXPECT_EQ(MensagemDe([&] { grupo->Save(); }),
            "Não é possível excluir, existem produtos relacionado à esta tributação !!!");
  // Removes the rows this test added by hand: the product first, then the tributação.
  Exec("DELETE FROM TEstProduto");
  Exec("DELETE FROM TEstTributacao WHERE IdTributacao = 601");
}

// ---- validation -------------------------------------------------------------------------------------------

struct ValidacaoCaso {
  const char* Nome;
  int SubGrupo;
  const char* NCM;
  const char* Erro;  // empty: valid
};

class ProdutoValidacaoTest : public test::ProdutoTeste, public ::testing::WithParamInterface<ValidacaoCaso> {};

// Validation runs on a new product with only the sub-group and NCM taken from the case.
TEST_P(ProdutoValidacaoTest, TheNCMIsRequiredUnlessTheGroupSellsServices) {
  auto produto = NovoProduto("ITEM");
  produto->SetIdSubGrupo(GetParam().SubGrupo);
  produto->SetCodigoNCM(GetParam().NCM);
  const std::string erro = MensagemDe([&] {
    // A failed Validate is turned into an exception carrying the collected error text, so
    // MensagemDe can capture it.
    if (!produto->Validate()) throw zyl::EValidationError(produto->GetErrors().GetText());
  });
  // A case with an empty Erro expects no exception, which MensagemDe reports as "(nada)".
  EXPECT_EQ(erro, *GetParam().Erro ? GetParam().Erro : "(nada)");
}

// Sub-group 2 accepts an empty NCM. Sub-group 1 needs a code with digits. Having no sub-group
// counts as needing one. An unknown sub-group fails on lookup even when a valid NCM is given.
INSTANTIATE_TEST_SUITE_P(
    Casos, ProdutoValidacaoTest,
    ::testing::Values(ValidacaoCaso{"ServicoSemNCM", 2, "", ""}, ValidacaoCaso{"MercadoriaComNCM", 1, "2106.90.90", ""},
                      ValidacaoCaso{"MercadoriaSemNCM", 1, "", "NCM é obrigatório para este tipo de produto"},
                      // Dots alone are no code.
                      ValidacaoCaso{"MercadoriaSoComPontos", 1, "..", "NCM é obrigatório para este tipo de produto"},
                      ValidacaoCaso{"SemSubGrupo", 0, "", "NCM é obrigatório para este tipo de produto"},
                      ValidacaoCaso{"SubGrupoDesconhecido", 77, "21069090", "Sub-grupo 77 não encontrado !!!"}),
    [](const ::testing::TestParamInfo<ValidacaoCaso>& info) { return std::string(info.param.Nome); });

TEST_F(ProdutoTest, SerialNumbersMustMatchTheAvailableBalance) {
  // The fake services stay registered only while this object is in scope.
  TServicosFalsos servicos;
  // Marks the product as controlling serial numbers, which makes the save compare the serial count
  // with the stock balance.
  InserirProduto(1, "CELULAR", 0, ", ControlaNumSerie", ", 'S'");
  // Product 1 gets an available balance of 3.
  Saldo(1, 1, 1, 3);
  // The fake reports 2 serial numbers against the balance of 3, so the save is refused.
  servicos.NumerosSerie = 2;
  auto produto = Carregar(1);
  EXPECT_EQ(MensagemDe([&] { produto->Save(); }),
            "A quantidade de itens no estoque é diferente da quantidade de Números de Série informados.");
  // With 3 serial numbers the counts match and the save passes.
  servicos.NumerosSerie = 3;
  auto outro = Carregar(1);
  EXPECT_NO_THROW(outro->Save());
}

// ---- loading -----------------------------------------------------------------------------------------------

TEST_F(ProdutoTest, AVariationLoadsItsOwnPackagingAndAnyOtherRowEveryRowThatIsNoVariation) {
  // Rows 2, 3 and 4 all sit under principal 1. Only 3 and 4 are then linked as variations, so 2
  // stays a packaging.
  InserirProduto(1, "CAMISA");
  InserirProduto(2, "CAMISA CX", 1);
  InserirProduto(3, "CAMISA P", 1);
  InserirProduto(4, "CAMISA M", 1);
  LigarVariacao(1, 1, 3);
  LigarVariacao(2, 1, 4);

  auto ids = [](TProduto& produto) {
    std::vector<int32_t> lista;
    for (const auto& embalagem : produto.Embalagens()) lista.push_back(embalagem->IdProduto);
    return lista;
  };
  // A variation loads only itself, as its own principal packaging.
  auto variacao = Carregar(3);
  EXPECT_EQ(ids(*variacao), (std::vector<int32_t>{3}));
  EXPECT_TRUE(variacao->Embalagens().GetItem(0).Principal);
  EXPECT_EQ(variacao->Embalagens().IdPrincipal, 3);
  EXPECT_TRUE(variacao->EhVariacaoCarregada());

  // Loading packaging 2 brings the principal first, then 2. Variations 3 and 4 are left out.
  auto caixa = Carregar(2);
  EXPECT_EQ(ids(*caixa), (std::vector<int32_t>{1, 2}));
  EXPECT_TRUE(caixa->Embalagens().GetItem(0).Principal);
  EXPECT_FALSE(caixa->Embalagens().GetItem(1).Principal);
}

TEST_F(ProdutoTest, CompanyDataFallsBackToCompanyOne) {
  InserirProduto(1, "SUCO");
  // Company 1 has the PIS/COFINS row, while company 2 only has a category.
  Exec("INSERT INTO TEstProdutoEmpresa (Empresa, IdProduto, IdGrupoPisCofins) VALUES (1, 1, 7)");
  Exec("INSERT INTO TEstProdutoCategoria (Empresa, IdProduto, IdCategoria) VALUES (2, 1, 9)");
  sessao_->Empresa = 2;
  auto produto = Carregar(1);
  // With no row for company 2, PIS/COFINS falls back to company 1's value 7. Categories are read
  // for company 2 itself.
  EXPECT_EQ(produto->IdGrupoPisCofins, 7);
  EXPECT_EQ(produto->Categorias, "9");

  // Once company 2 has its own row, that row wins over company 1's.
  Exec("INSERT INTO TEstProdutoEmpresa (Empresa, IdProduto, IdGrupoPisCofins) VALUES (2, 1, 8)");
  EXPECT_EQ(Carregar(1)->IdGrupoPisCofins, 8);
}

// Several products read together come out as each one's own load leaves it.
class ProdutoLidoEmConjuntoTest : public test::ProdutoTeste {
protected:
  void SetUp() override {
    ProdutoTeste::SetUp();
    // Keeps the registered services so that TearDown can put them back after
    // RegistrarServicosProduto replaces them.
    anteriores_ = ServicosProduto();
    RegistrarServicosProduto();
    Limpar({"TEstProdutoComposicao", "TMrdComplemento"});
    // Keeps only sub-groups 1 and 2, so ids 3 to 5 are free for the rows below.
    Exec("DELETE FROM TEstSubGrupo WHERE IdSubGrupo > 2");
    // A list with a group, a repeat, a blank, a missing id and a complement the group also holds; another
    // sub-group without a group shares it, a third names the same complements in another order.
    Exec(
        "INSERT INTO TEstSubGrupo (IdSubGrupo, IdGrupo, Descricao, Ajuste, AjustePercentual, Ativo, IdsImpressoras, "
        "IdsComplementos) VALUES (3, 1, 'LANCHES', 'A', 2.5, 'N', '2,4', '7, 6, , 99, 7, 9,')");
    Exec(
        "INSERT INTO TEstSubGrupo (IdSubGrupo, Descricao, IdsComplementos) VALUES (4, 'AVULSOS', '7, 6, , 99, 7, 9,')");
    Exec("INSERT INTO TEstSubGrupo (IdSubGrupo, IdGrupo, Descricao, IdsComplementos) VALUES (5, 2, 'EXTRAS', '9,7')");
    // Complement 7 stands alone. Complement 6 is a required group taking 1 to 2 choices.
    // Complements 9 (inactive, null value) and 8 belong to group 6.
    Exec("INSERT INTO TMrdComplemento (IdComplemento, descricao, valor) VALUES (7, 'OVO', 3)");
    Exec(
        "INSERT INTO TMrdComplemento (IdComplemento, descricao, grupo, obrigatorio, qtde_minima, qtde_maxima) "
        "VALUES (6, 'MOLHOS', 'S', 'S', 1, 2)");
    Exec(
        "INSERT INTO TMrdComplemento (IdComplemento, idgrupo, descricao, valor, ativo) VALUES (9, 6, 'ALHO', NULL, "
        "'N')");
    Exec("INSERT INTO TMrdComplemento (IdComplemento, idgrupo, descricao, valor) VALUES (8, 6, 'ERVAS', 1.5)");

    InserirProduto(1, "CAMISA");
    // Packaging 2 of principal 1 sells a box of 6 at 50.
    InserirProduto(2, "CAMISA CX", 1, ", VarejoPreco", ", 50");
    Exec("UPDATE TEstProduto SET Embalagem = 'CX', QtdeEmbalagem = 6 WHERE IdProduto = 2");
    InserirProduto(3, "CAMISA P", 1);
    InserirProduto(4, "CAMISA M", 1);
    // Rows 3 and 4 become variations of 1, while 2 stays a packaging.
    LigarVariacao(1, 1, 3);
    LigarVariacao(2, 1, 4);
    InserirProduto(5, "SUCO", 0, ", VarejoPreco", ", 8");
    Exec("INSERT INTO TEstProdutoEmpresa (Empresa, IdProduto, IdGrupoPisCofins) VALUES (1, 5, 7)");
    // Company 2 has a row only for product 1, so product 5 falls back to company 1's row there.
    Exec("INSERT INTO TEstProdutoEmpresa (Empresa, IdProduto, IdGrupoPisCofins) VALUES (2, 1, 8)");
    // Product 5 gets categories 9 and 3 in both companies.
    for (int categoria : {9, 3})
      for (int empresa : {1, 2})
        Exec(zyl::Format("INSERT INTO TEstProdutoCategoria (Empresa, IdProduto, IdCategoria) VALUES (%d, 5, %d)",
                         empresa, categoria));
    Saldo(5, 5, 1, 24);
    // A balance in a second warehouse, 99, beside warehouse 1.
    Saldo(5, 5, 99, 3);
    Saldo(1, 2, 1, 12);
    Saldo(1, 3, 1, 4);
    // Twenty more products, each with a balance equal to its id, so one request can cover more
    // than one batch.
    for (int id = 10; id < 30; ++id) {
      InserirProduto(id, "PRODUTO " + std::to_string(id));
      Saldo(id, id, 1, id);
    }
    // The packagings and variations of 1 share its composition; 5 is composed without components.
    Exec(
        "UPDATE TEstProduto SET TipoComposicao = 2, PesoBaseAcougue = 1.25, ComposicaoPerca = 3 "
        "WHERE IdProdutoPrincipal = 1");
    Exec("UPDATE TEstProduto SET TipoComposicao = 5 WHERE IdProduto = 5");
    // Principal 1 has components 12 and 10, principal 20 has component 11, and product 5 has none.
    for (const char* componente : {"1, 12, 2, 0.5, 1, 10, 'S'", "1, 10, 0.25, 0, 0, 0, 'N'", "20, 11, 3, 0, 0, 0, 'N'"})
      Exec(std::string("INSERT INTO TEstProdutoComposicao (IdProdutoPrincipal, IdProduto, Qtde, PercDePerca, Medida, "
                       "Rateio, PodeTrocar) VALUES (") +
           componente + ")");
    // Sub-groups are spread so the batch meets a grouped one (3), one without a group (4), one
    // listing the same complements in another order (5), the service sub-group (2) and no
    // sub-group at all (3).
    Exec("UPDATE TEstProduto SET IdSubGrupo = 3 WHERE IdProduto IN (1, 2, 20, 21)");
    Exec("UPDATE TEstProduto SET IdSubGrupo = 4 WHERE IdProduto IN (4, 22)");
    Exec("UPDATE TEstProduto SET IdSubGrupo = 5 WHERE IdProduto = 23");
    Exec("UPDATE TEstProduto SET IdSubGrupo = 2 WHERE IdProduto = 5");
    Exec("UPDATE TEstProduto SET IdSubGrupo = NULL WHERE IdProduto = 3");
  }
  void TearDown() override {
    // Restores the services kept in SetUp before the base teardown runs.
    ServicosProduto() = anteriores_;
    ProdutoTeste::TearDown();
  }

  // What a load leaves in the product, in one line.
  static std::string Resumo(TProduto& p) {
    std::string embalagens;
    for (const auto& e : p.Embalagens())
      embalagens += zyl::Format("%d%s:%s/%d/%.2f/%.4f ", e->IdProduto, e->Principal ? "*" : "", e->Embalagem,
                                e->QtdeEmbalagem, e->VarejoPreco, e->VarejoAjuste);
    return zyl::Format(
        "%d %s principal=%d/%d variacao=%s pis=%d categorias=%s preco=%.2f estoque=%d/%d:%.2f "
        "embalagens=%s carregado=%s estado=%d",
        p.IdProduto, p.Descricao, p.GetIdProdutoPrincipal(), p.Embalagens().IdPrincipal,
        p.EhVariacaoCarregada() ? "S" : "N", p.IdGrupoPisCofins, p.Categorias, p.GetPreco(),
        p.Estoque().IdProdutoPrincipal, p.Estoque().IdProduto, p.Estoque().EstDisponivel, embalagens,
        p.Loaded ? "S" : "N", static_cast<int>(p.State));
  }

  // Prints the record's state and an L when it is loaded, so the parts are compared by how they
  // were read as well as by their values.
  static std::string Registro(const zyl::TActiveRecord& r) {
    return zyl::Format("[%d%s]", static_cast<int>(r.State), r.Loaded ? "L" : "");
  }
  static std::string Complemento(const TComplementoProduto& c) {
    return zyl::Format("%d/%s/%.2f/%s/%d%s", c.IdComplemento, c.Descricao, c.Valor.ToDouble(), c.Ativo ? "S" : "N",
                       c.IdGrupo(), Registro(c));
  }

  // The composition, the sub-group with its group and complements, as the product gives them on first use.
  static std::string Partes(TProduto& p) {
    // The first call builds the composition, either from what the batch read ahead or by reading
    // it itself.
    TComposicaoProduto& composicao = GetComposicao(p);
    std::string texto = zyl::Format("composicao=%d/%d/%.2f/%.2f:", composicao.IdProdutoPrincipal,
                                    static_cast<int>(composicao.TipoComposicao), composicao.PesoBaseAcougue,
                                    composicao.ComposicaoPerca);
    for (const TProdutoComponente& c : composicao)
      texto += zyl::Format(" %d/%.2f/%.2f/%.2f/%.2f/%s/%d%s", c.IdProduto, c.Qtde, c.PercDePerca, c.Medida, c.Rateio,
                           c.PodeTrocar ? "S" : "N", c.IdProdutoPrincipal, Registro(c));
    TSubGrupoProduto& s = p.SubGrupo();
    const TGrupoProduto& g = s.Grupo();
    texto += zyl::Format(" subgrupo=%s/%s/%.2f/%s/%s%s grupo=%s/%d/%d/%s%s", s.ToString(), s.Ajuste,
                         s.AjustePercentual.ToDouble(), s.Ativo ? "S" : "N", zyl::JoinInts(s.IdsImpressoras, ","),
                         Registro(s), g.ToString(), static_cast<int>(g.TipoProduto), static_cast<int>(g.Finalidade),
                         g.GrupoBalanca ? "S" : "N", Registro(g));
    // Sub-groups without complements end the text here.
    if (!s.TemComplementos()) return texto + " sem complementos";
    texto += " complementos:";
    for (const TComplementoProduto& c : s.Complementos()) {
      texto += " " + Complemento(c);
      // A group complement also prints its rule (required, minimum, maximum) and its items.
      if (const auto* grupo = dynamic_cast<const TGrupoComplemento*>(&c)) {
        texto += zyl::Format("{%s/%d/%d:", grupo->Obrigatorio ? "S" : "N", grupo->QtdeMinima, grupo->QtdeMaxima);
        for (const auto& item : grupo->Itens) texto += " " + Complemento(*item);
        texto += "}";
      }
    }
    return texto;
  }

private:
  TServicosProduto anteriores_;
};

// One batch-load case: the session company, the ids asked for and the sorted ids expected back.
struct CargaConjuntaCaso {
  const char* Nome;
  int32_t Empresa;
  std::vector<int32_t> Pedidos;    // the ids asked for, repeats and unknown ones among them
  std::vector<int32_t> Esperados;  // the products given, in any order
};

class ProdutoCargaConjuntaTest : public ProdutoLidoEmConjuntoTest,
                                 public ::testing::WithParamInterface<CargaConjuntaCaso> {};

TEST_P(ProdutoCargaConjuntaTest, EachProductIsWhatItsOwnLoadGives) {
  sessao_->Empresa = GetParam().Empresa;
  // One call loads every product found among the requested ids.
  std::vector<std::unique_ptr<TProduto>> produtos = TProduto::CarregarVarios(GetParam().Pedidos);
  std::vector<int32_t> ids;
  for (const auto& produto : produtos) ids.push_back(produto->IdProduto);
  // Sorted because the batch does not promise any order.
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, GetParam().Esperados);

  // The parts came with the batch: asking for them reads nothing more.
  const uint64_t comandos = Main().StatementCount();
  std::vector<std::string> partes;
  for (const auto& produto : produtos) partes.push_back(Partes(*produto));
  EXPECT_EQ(Main().StatementCount(), comandos);

  for (size_t i = 0; i < produtos.size(); ++i) {
    // Each product is loaded again on its own, and the two results must read the same, parts
    // included.
    std::unique_ptr<TProduto> proprio = Carregar(produtos[i]->IdProduto);
    EXPECT_EQ(Resumo(*produtos[i]), Resumo(*proprio));
    EXPECT_EQ(partes[i], Partes(*proprio));
  }
}

// Repeats are returned once; ids 99, 0 and -1 are dropped. The 22 ids in MaisDeUmLote span more
// than one batch. Nenhum returns an empty list.
INSTANTIATE_TEST_SUITE_P(
    Casos, ProdutoCargaConjuntaTest,
    ::testing::Values(CargaConjuntaCaso{"VariacoesEEmbalagens", 1, {3, 2, 1, 4}, {1, 2, 3, 4}},
                      CargaConjuntaCaso{"DadosCategoriasESaldos", 1, {5}, {5}},
                      // Company 2 has its own row for 1 and none for 5, which falls back to company 1's.
                      CargaConjuntaCaso{"OutraEmpresa", 2, {1, 5}, {1, 5}},
                      CargaConjuntaCaso{"RepetidosEAusentes", 1, {5, 99, 5, 0, -1, 2}, {2, 5}},
                      CargaConjuntaCaso{
                          "MaisDeUmLote",
                          1,
                          {29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 5, 3},
                          {3, 5, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29}},
                      CargaConjuntaCaso{"Nenhum", 1, {0, 99}, {}}),
    [](const ::testing::TestParamInfo<CargaConjuntaCaso>& info) { return std::string(info.param.Nome); });

// What was read ahead serves only the row it was read for: a product moved to another sub-group or principal
// before asking reads that one, and a sub-group that does not exist fails when asked for.
TEST_F(ProdutoLidoEmConjuntoTest, PartsReadAheadServeOnlyTheRowTheyWereReadFor) {
  const std::vector<int32_t> ids{1, 2};
  std::vector<std::unique_ptr<TProduto>> produtos = TProduto::CarregarVarios(ids);
  ASSERT_EQ(produtos.size(), 2u);
  TProduto& movido = produtos[0]->IdProduto == 1 ? *produtos[0] : *produtos[1];
  // After the batch load, the product is moved to sub-group 5 and principal 20, which the batch
  // never read ahead for them.
  movido.SetIdSubGrupo(5);
  movido.SetIdProdutoPrincipal(20);
  EXPECT_EQ(movido.SubGrupo().IdSubGrupo, 5);
  // Sub-group 5's complements come back in its own stored order, 9 then 7.
  EXPECT_EQ(movido.SubGrupo().Complementos().IdsTexto(), "9, 7, ");
  EXPECT_EQ(GetComposicao(movido).IdProdutoPrincipal, 20);
  ASSERT_EQ(GetComposicao(movido).Count(), 1);
  // Principal 20's composition has its single component, 11.
  EXPECT_EQ(GetComposicao(movido).GetItem(0).IdProduto, 11);

  TProduto& ausente = &movido == produtos[0].get() ? *produtos[1] : *produtos[0];
  // Sub-group 77 does not exist, so asking for it fails with the same message validation gives.
  ausente.SetIdSubGrupo(77);
  EXPECT_EQ(MensagemDe([&] { ausente.SubGrupo(); }), "Sub-grupo 77 não encontrado !!!");
}

TEST_F(ProdutoTest, ProductsReadTogetherFailAsTheirOwnLoadWould) {
  InserirProduto(1, "SUCO");
  // No fake services are registered here, so the lot-controlled product cannot load its batches.
  InserirProduto(2, "VACINA", 0, ", ControlaLote", ", 'S'");
  const std::vector<int32_t> ids{1, 2};
  // The batch fails with the same text a single load of product 2 would give.
  EXPECT_EQ(MensagemDe([&] { TProduto::CarregarVarios(ids); }),
            "Falha no carregamento do produto:\r\nId 2 - VACINA\r\nErro: Serviço do produto não registrado: lotes");
}

TEST_F(ProdutoTest, WeightsKeepTheirDecimalsThroughASaveAndALoad) {
  auto produto = NovoProduto("QUEIJO");
  produto->PesoBruto = 1.25;
  produto->PesoLiquido = 0.75;
  produto->Save();
  auto lido = Carregar(produto->IdProduto);
  // Both weights come back with their decimals from the read row.
  EXPECT_EQ(lido->GetPeso(), CriarPesoRec(1.25, 0.75));
  lido->Save();
  // Saving the loaded product again keeps the gross weight at 1.25.
  EXPECT_EQ(Scalar("SELECT PesoBruto FROM TEstProduto").AsFloat(), 1.25);
}

TEST_F(ProdutoTest, TheRowGivesUnitsLinesPrintersAndBalances) {
  InserirProduto(1, "CERVEJA");
  // The taxed unit is blank with quantity 0, and Aplicacao holds two CRLF-ended lines.
  Exec(
      "UPDATE TEstProduto SET Embalagem = 'CX', QtdeEmbalagem = 12, UnidadeTributada = ' ', UndTributadaQtde = 0, "
      "Aplicacao = 'linha 1' || ASCII_CHAR(13) || ASCII_CHAR(10) || 'linha 2' || ASCII_CHAR(13) || ASCII_CHAR(10), "
      "IdsImpressoras = '3,4', VarejoPreco = 60, PrecoVenda = 60, EstoqueMinimo = 5");
  Saldo(1, 1, 1, 24);
  auto produto = Carregar(1);
  EXPECT_EQ(produto->UnidadeMedida, (TUndMedidaRec{"CX", 12}));
  // A blank taxed unit falls back to the sale unit and its quantity.
  EXPECT_EQ(produto->UnidadeTributada, (TUndMedidaRec{"CX", 12}));
  // Aplicacao is split on CRLF, and the final empty piece is dropped.
  EXPECT_EQ(produto->Aplicacao, (std::vector<std::string>{"linha 1", "linha 2"}));
  EXPECT_EQ(produto->IdsImpressoras, (std::vector<int>{3, 4}));
  EXPECT_EQ(produto->GetEstoqueMinimo(), 5);
  // The product's own record reads base units; the per-warehouse list reads sale units.
  EXPECT_EQ(produto->GetEstoque().GetEstDisponivel(), 24);
  ASSERT_EQ(produto->Estoques().Count(), 2);
  // Warehouse 1's 24 base units in boxes of 12 read as 2.
  EXPECT_EQ(produto->Estoques().GetItem(0).EstDisponivel, 2);
  // A packaging at the unit price of its quantity has no adjustment.
  EXPECT_DOUBLE_EQ(produto->Embalagens().GetItem(0).VarejoAjuste, 0);
}

TEST_F(ProdutoTest, AFailedReadNamesTheProduct) {
  InserirProduto(1, "VACINA", 0, ", ControlaLote", ", 'S'");
  // Without the lot service, the load fails and names the product's id and description.
  EXPECT_EQ(MensagemDe([] { Carregar(1); }),
            "Falha no carregamento do produto:\r\nId 1 - VACINA\r\nErro: Serviço do produto não registrado: lotes");
  // An unknown id throws on Carregar, while BuscarPorId answers nullptr instead of throwing.
  EXPECT_EQ(MensagemDe([] { Carregar(2); }), "Produto Nº 2 não encontrado !!!");
  EXPECT_EQ(TProduto::BuscarPorId(2), nullptr);

  // With the fake services registered, the same lot-controlled product loads, and its batches are
  // read once.
  TServicosFalsos servicos;
  auto produto = Carregar(1);
  ASSERT_NE(produto->Lotes(), nullptr);
  EXPECT_EQ(static_cast<test::TLotesFalsos*>(produto->Lotes())->Carregado, 1);
}

TEST_F(ProdutoTest, ACopyTakesTheProductButKeepsItsOwnLists) {
  InserirProduto(1, "CAFE", 0, ", PontosFidelidade, IdsImpressoras, VarejoPreco, PrecoVenda, Reposicao_Atual",
                 ", 5, '1', 7, 7, 3");
  InserirProduto(2, "CAFE CX", 1);
  auto origem = Carregar(1);
  auto destino = zyl::NewRecord<TProduto>();
  destino->PontosFidelidade = 9;
  destino->IdsImpressoras = {4};
  destino->Categorias = "8";
  // Assign copies the source's row, state, packagings and costs, but keeps the destination's
  // loyalty points, printers and categories.
  destino->Assign(*origem);
  EXPECT_EQ(destino->State, zyl::TActiveRecord::StatePersisted);
  EXPECT_EQ(destino->IdProduto, 1);
  EXPECT_EQ(destino->Descricao, "CAFE");
  EXPECT_EQ(destino->GetPreco(), 7);
  EXPECT_EQ(destino->Embalagens().Count(), 2);
  EXPECT_EQ(destino->Custos().Reposicao.Atual, 3);
  EXPECT_EQ(destino->CodigoNCM(), "21069090");
  EXPECT_EQ(destino->PontosFidelidade, 9);
  EXPECT_EQ(destino->IdsImpressoras, (std::vector<int>{4}));
  EXPECT_EQ(destino->Categorias, "8");

  auto porTexto = zyl::NewRecord<TProduto>();
  // LoadBySQL answers true when the query finds a row and false when it finds none.
  EXPECT_TRUE(porTexto->LoadBySQL("SELECT * FROM TEstProduto WHERE IdProduto = 2"));
  EXPECT_EQ(porTexto->Descricao, "CAFE CX");
  EXPECT_FALSE(porTexto->LoadBySQL("SELECT * FROM TEstProduto WHERE IdProduto = 3"));
}

TEST_F(ProdutoTest, AProductThatReadsAnotherRowDropsTheSubRecordsOfTheFirst) {
  InserirProduto(1, "SUCO");
  InserirProduto(2, "CHA");
  Exec("INSERT INTO TEstProdutoSabor (IdProduto, IdSabor) VALUES (1, 1)");
  Exec("INSERT INTO TEstProdutoSabor (IdProduto, IdSabor) VALUES (2, 2)");
  auto produto = Carregar(1);
  ASSERT_EQ(produto->Sabores().Count(), 1);
  // The same object reads product 2 over product 1.
  produto->Load(2);
  produto->Save();
  // The save writes only product 2's flavour; product 1's flavour was dropped from the object when
  // 2 was read.
  EXPECT_EQ(Scalar("SELECT LIST(IdProduto || ':' || IdSabor) FROM TEstProdutoSabor WHERE IdProduto = 2").AsString(),
            "2:2");
  // Removes the flavour rows this test added.
  Exec("DELETE FROM TEstProdutoSabor");
}

// ---- sub-records through their services ----------------------------------------------------------------------

TEST_F(ProdutoTest, InitialStockGoesToAnInventoryOfTheNewProductOnly) {
  TServicosFalsos servicos;
  auto produto = NovoProduto("ARROZ");
  // Initial stock of 5 for a new product becomes one inventory movement in warehouse 1 for id 1.
  produto->EstoqueInicial = 5;
  produto->Save();
  ASSERT_EQ(servicos.Inventarios.size(), 1u);
  EXPECT_EQ(servicos.Inventarios[0].IdAlmox, 1);
  EXPECT_EQ(servicos.Inventarios[0].Tipo, TTipoMovimentoProduto::tmInventario);
  EXPECT_EQ(servicos.Inventarios[0].IdProduto, 1);
  EXPECT_EQ(servicos.Inventarios[0].Qtde, 5);
  // A second save is no longer a first save and posts no new inventory.
  produto->Save();
  EXPECT_EQ(servicos.Inventarios.size(), 1u);
}

TEST_F(ProdutoTest, BatchQuantitiesGoToAnInventoryWithTheBatches) {
  TServicosFalsos servicos;
  // The fake reports the batch quantities 0 and 4.
  servicos.QuantidadesLotes = {0, 4};
  InserirProduto(1, "REMEDIO", 0, ", ControlaLote", ", 'S'");
  auto produto = Carregar(1);
  produto->Save();
  // The product's batches are saved once.
  EXPECT_EQ(static_cast<test::TLotesFalsos*>(produto->Lotes())->Salvo, 1);
  ASSERT_EQ(servicos.Inventarios.size(), 1u);
  EXPECT_EQ(servicos.Inventarios[0].Qtde, 0);  // a loaded product puts no initial stock
  // The inventory is posted together with its batches.
  EXPECT_TRUE(servicos.Inventarios[0].ComLotes);
}

// ---- prices, variations and NF-e items -------------------------------------------------------------------------

TEST_F(ProdutoTest, GravarPrecosWritesThePriceAndItsHistory) {
  zyl::TClockOverride relogio(std::make_shared<zyl::TFixedClock>(zyl::EncodeDate(2024, 6, 1)));
  InserirProduto(1, "LEITE", 0, ", VarejoPreco, PrecoVenda", ", 4, 4");
  auto produto = Carregar(1);
  // Raising the price from 4 to 4.5 writes sale, cash and term prices, keeps 4 as the previous
  // price with the fixed date, and adds one history row.
  produto->SetPrecoVarejo(4.5);
  produto->GravarPrecos();
  EXPECT_EQ(Scalar("SELECT VarejoPreco || '|' || PrecoVenda || '|' || PrecoPrazo || '|' || PrecoVendaAnterior || "
                   "'|' || DataPrecoAtual FROM TEstProduto")
                .AsString(),
            "4.5000|4.5000|4.5000|4.0000|2024-06-01");
  EXPECT_EQ(Scalar("SELECT PrecoAnterior FROM TEstHistoricoPreco").AsFloat(), 4);
}

TEST_F(ProdutoTest, GravarVariacoesSetsSupplierNcmAndCestOnEveryRow) {
  InserirProduto(1, "TENIS");
  InserirProduto(2, "TENIS 38", 1);
  InserirProduto(3, "OUTRO");
  auto produto = Carregar(1);
  produto->IdFornecedor = 9;
  // The NCM is given with dots, and the rows hold it as digits only.
  produto->SetCodigoNCM("6404.11.00");
  produto->SetCodigoCEST("2803800");
  produto->GravarVariacoes();
  // Both rows under principal 1 are updated; product 3 is left as it was.
  EXPECT_EQ(Contar("TEstProduto", "IdFornecedor = 9 AND CodNCM = '64041100' AND CodCEST = '2803800'"), 2);
  // Product 1 still has a single company row.
  EXPECT_EQ(Contar("TEstProdutoEmpresa", "IdProduto = 1"), 1);
}

// One NF-e item case: the commercial and taxed quantities, the GTIN text, the expected unit factor
// and the expected bar code.
struct NFeCaso {
  const char* Nome;
  double QCom;
  double QTrib;
  const char* CEAN;
  double Fator;
  const char* CodBarras;
};

class ProdutoNFeTest : public test::ProdutoTeste, public ::testing::WithParamInterface<NFeCaso> {};

TEST_P(ProdutoNFeTest, AnNFeItemFillsANewProduct) {
  nfe::TProd prod;
  prod.xProd = "BISCOITO";
  prod.cEAN = GetParam().CEAN;
  prod.cProd = "B-77";
  prod.NCM = "19053100";
  prod.uCom = "CX";
  prod.qCom = GetParam().QCom;
  prod.uTrib = "UN";
  prod.qTrib = GetParam().QTrib;
  prod.vUnCom = 2.5;
  auto produto = zyl::NewRecord<TProduto>();
  // The state is set to persisted first, to show that PreencherDe turns the product back into a
  // new one.
  produto->State = zyl::TActiveRecord::StatePersisted;
  produto->PreencherDe(prod);
  EXPECT_EQ(produto->State, zyl::TActiveRecord::StateNew);
  EXPECT_EQ(produto->DescComum, "BISCOITO");
  EXPECT_EQ(produto->GetCodBarras(), GetParam().CodBarras);
  EXPECT_EQ(produto->CodFabricante, "B-77");
  EXPECT_EQ(produto->CodigoNCM(), "19053100");
  EXPECT_EQ(produto->UnidadeMedida, (TUndMedidaRec{"CX", GetParam().Fator}));
  EXPECT_EQ(produto->UnidadeTributada, (TUndMedidaRec{"UN", GetParam().Fator}));
  EXPECT_EQ(produto->Embalagens().GetItem(0).Embalagem, "CX");
  // The item's unit price becomes the replacement cost.
  EXPECT_EQ(produto->Custos().Reposicao.Atual, 2.5);
  // The sale price starts at 0.01.
  EXPECT_EQ(produto->GetPreco(), 0.01);
}

// 24 commercial units against 2 taxed give a factor of 12. With 10 against 4, 2.5 is cut to 2.
// When the taxed quantity is larger, or zero, the factor is 1. "SEM GTIN" leaves the bar code
// empty.
INSTANTIATE_TEST_SUITE_P(Itens, ProdutoNFeTest,
                         ::testing::Values(NFeCaso{"CaixaDeDoze", 2, 24, "7891000100103", 1, "7891000100103"},
                                           NFeCaso{"DozePorCaixa", 24, 2, "7891000100103", 12, "7891000100103"},
                                           NFeCaso{"FatorCortado", 10, 4, "7891000100103", 2, "7891000100103"},
                                           NFeCaso{"SemQuantidadeTributavel", 5, 0, "7891000100103", 1,
                                                   "7891000100103"},
                                           NFeCaso{"SemGtin", 1, 1, "SEM GTIN", 1, ""}),
                         [](const ::testing::TestParamInfo<NFeCaso>& info) { return std::string(info.param.Nome); });

}  // namespace
}  // namespace vexa
