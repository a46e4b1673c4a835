/*
 * Tests TItemNota and its list TItensNota over their whole path. That path covers creation from a
 * product, units and weights, item text, merging and removal, validation messages, saving and
 * loading, the accounting stock retry, the tax pass, and building the NF-e det group and reading
 * it back. Every item looks at TNotaFalsa for its document's header values, so a test changes a
 * field there to steer it. The fixture sets the company data, clears tables and parameters, and
 * stubs the ICMS rate lookup. TearDown must undo the stub and the company data so that later tests
 * see neither.
 */
#include "catalog/parties/DadosEmpresaAtual.h"
#include "catalog/products/Produto.h"
#include "catalog/taxes/ModuloTributario.h"
#include "catalog/taxes/NaturezaOperacao.h"
#include "fiscal/items/ItemNota.h"
#include "foundation/data/DatabaseErrors.h"
#include "foundation/util/Clock.h"
#include "foundation/util/Dates.h"
#include "orders/items/TributacaoItemPedido.h"
#include "tests/catalog/CatalogoTeste.h"
#include "tests/catalog/products/ProdutoTeste.h"
#include "tests/fiscal/items/NaturezaFalsa.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace vexa {
namespace {

using test::TNaturezaFalsa;

// A document double whose public fields stand in for the header values the items query. Natureza
// is a TNaturezaFalsa: its Regra supplies the tax rule, and UltimaChave records the last key it
// was asked for.
class TNotaFalsa : public IDocumentoItens {
public:
  int32_t IdNota = 70;
  int32_t Modelo = 55;
  uint8_t Finalidade = 0;
  std::string UFDestino = "MT";
  bool Simples = false;
  bool Cupom = false;
  bool Difal = false;
  bool Movimenta = true;
  std::string CNAE;
  TNaturezaFalsa Natureza;

  // The company is fixed at 1 and the issuer's state at MT, so only the recipient's state changes
  // between tests.
  int32_t GetEmpresa() const override { return 1; }
  int32_t GetIdNota() const override { return IdNota; }
  int32_t GetModelo() const override { return Modelo; }
  uint8_t GetFinalidade() const override { return Finalidade; }
  std::string GetUFEmitente() const override { return "MT"; }
  std::string GetUFDestinatario() const override { return UFDestino; }
  INaturezaOperacao* GetNatureza() override { return &Natureza; }
  bool EmitenteSimplesNacional() const override { return Simples; }
  std::string GetCNAEDestinatario() const override { return CNAE; }
  bool GetReferenteCupom() const override { return Cupom; }
  bool OperacaoComDifal() const override { return Difal; }
  void IndicadoresTributacao(TChaveTributacao& chave) const override {
    // Model 65 maps to NFC-e and any other model to NF-e. Tests that change Modelo rely on this
    // for model-dependent rules.
    chave.ModeloDF = Modelo == 65 ? nfe::TModeloDF::moNFCe : nfe::TModeloDF::moNFe;
  }
  bool PermiteMovimentarEstoque() const override { return Movimenta; }
};

class ItemNotaTest : public test::ProdutoTeste {
protected:
  TNotaFalsa nota;

  void SetUp() override {
    ProdutoTeste::SetUp();
    TDadosEmpresaAtual empresa;
    empresa.CRT = nfe::TRegimeTributario::crtRegimeNormal;
    empresa.UF = "MT";
    SetDadosEmpresaAtual(empresa);
    Limpar({"TNFEProdutos", "TNFEProdutosMed", "TEstProdutoMovimentoTributos", "TEstProdutoMovimentoVeiculos",
            "TEstMarca", "TEstProdutoMedicamento"});
    // Merging is off by default, so only the tests that turn it on see items combined when they
    // are added.
    Parametro(zyl::TParametroEnum::NFCeAgruparItens, false);
    Parametro(zyl::TParametroEnum::NFeImprimirVlrAproxDosTributos, false);
    // The default rule gives ICMS CST 00 and CFOP 5102. Validation and tax tests change or remove
    // this rule.
    nota.Natureza.Regra = TNaturezaTributacao{};
    nota.Natureza.Regra->Icms = {0, "00"};
    nota.Natureza.Regra->CFOP = "5102";
    // The stubbed lookup gives a sale rate and an internal destination rate of 17 for MT. For any
    // other state it gives a sale rate of 12 and an internal rate of 18, which are the 12/18 rates
    // the Difal test uses for SP.
    SetBuscaAliquotasICMS([](int32_t, const std::string&, const std::string& destino, TIcmsInterestadual& r) {
      r = TIcmsInterestadual{};
      r.AliqVenda = destino == "MT" ? 17 : 12;
      r.AliqInternaDestino = destino == "MT" ? 17 : 18;
      r.AliqICMSST = 17;
      r.CBenef = "MT001";
    });
  }
  // The stub and the company data are global, so they are cleared here before the base teardown.
  void TearDown() override {
    SetBuscaAliquotasICMS(nullptr);
    SetDadosEmpresaAtual(std::nullopt);
    ProdutoTeste::TearDown();
  }

  // A detached item of product id at a price, one unit per package.
  std::unique_ptr<TItemNota> Item(int32_t id, double qtde, double unitario, int32_t pedido = 0) {
    auto item = std::make_unique<TItemNota>(&nota);
    item->Produto.IdProduto = id;
    item->Produto.Descricao = "PRODUTO " + std::to_string(id);
    item->Produto.Embalagem = {"UN", 1};
    item->Produto.NCM = "21069090";
    // Revenda is the group finality that the tax rule key carries as IdGrupoTipo, as the test
    // without a rule checks.
    item->Produto.Finalidade = TFinalidadeGrupo::Revenda;
    // With a factor of 1 on the main product's unit, the taxable quantity equals the sold quantity
    // unless a test changes it.
    item->ProdutoPrincipal.Unidade = {"UN", 1};
    item->IdPedido = pedido;
    item->Qtde = qtde;
    item->Unitario = unitario;
    return item;
  }
};

// ---- creation and refresh ------------------------------------------------------------------------------------

TEST_F(ItemNotaTest, CreatedFromAProductCarriesItsCodesUnitsAndWeights) {
  // The extra columns set the barcode, weights of 500 and 450 per unit, and a taxable unit KG at
  // 0.5 per unit.
  InserirProduto(31, "CAFE TORRADO", 0, ", CodBarras, PesoBruto, PesoLiquido, UnidadeTributada, UndTributadaQtde",
                 ", '7891234567895', 500, 450, 'KG', 0.5");
  std::unique_ptr<TProduto> produto = TProduto::BuscarPorId(31);
  std::unique_ptr<TItemNota> item = TItemNota::CreateDeItem(&nota, *produto);
  item->Qtde = 4;
  item->Unitario = 12.5;
  TItensNota itens(&nota);
  // Adding the item fills the derived values read below, such as the gross of 4 × 12.5 = 50.
  itens.Adicionar(std::move(item));
  const TItemNota& lido = itens.GetItem(0);
  EXPECT_EQ(lido.CodigoProduto, "000031");
  EXPECT_EQ(lido.Descricao, "CAFE TORRADO");
  EXPECT_EQ(lido.NCM, "21069090");
  EXPECT_EQ(lido.TotalBruto, 50);
  EXPECT_DOUBLE_EQ(lido.PesoBruto, 2.0);  // grams per unit x 4, in kg
  EXPECT_DOUBLE_EQ(lido.PesoLiquido, 1.8);
  // Taxable unit KG at 0.5 per unit: 2 kg at 25.00.
  EXPECT_EQ(lido.TribEmbalagem, "KG");
  EXPECT_DOUBLE_EQ(lido.TribQtde, 2);
  EXPECT_DOUBLE_EQ(lido.TribUnitario, 25);
  EXPECT_EQ(lido.TribEAN, "7891234567895");
}

TEST_F(ItemNotaTest, TaxableUnitFollowsThePackageFactor) {
  std::unique_ptr<TItemNota> item = Item(5, 3, 10);
  // A factor of 12 makes 3 units into 3 × 12 = 36 taxable units. The unit price becomes 30 / 36,
  // which is kept to eight decimals as 0.83333333.
  item->ProdutoPrincipal.UnidadeTributada = {"UN", 12};
  item->AtualizarDadosProduto();
  EXPECT_DOUBLE_EQ(item->TribQtde, 36);
  EXPECT_DOUBLE_EQ(item->TribUnitario, 0.83333333);

  // At the default factor of 1, the taxable quantity and price are the sold ones.
  std::unique_ptr<TItemNota> igual = Item(5, 3, 10);
  igual->AtualizarDadosProduto();
  EXPECT_DOUBLE_EQ(igual->TribQtde, 3);
  EXPECT_DOUBLE_EQ(igual->TribUnitario, 10);
}

TEST_F(ItemNotaTest, ItemTextAlignsLotColumnsAndAddsTheBrandAndApproximateTaxes) {
  std::unique_ptr<TItemNota> item = Item(5, 2, 10);
  item->InfoAdicionais = "LACRADO";
  item->Produto.ControlaFabricacao = true;
  // Each lot gives a sequence value, a name, a quantity, then a manufacture date and an expiry
  // date. The second lot has no manufacture date.
  item->Lotes.Adicionar({0, 0, "L1", 1.5, zyl::EncodeDate(2026, 1, 10), zyl::EncodeDate(2027, 3, 1)});
  item->Lotes.Adicionar({0, 0, "LOTE-COM-NOME-MUITO-LONGO", 2, {}, zyl::EncodeDate(2027, 4, 1)});
  item->MontarTextoItem();
  ASSERT_EQ(item->TextoItem.size(), 3u);  // no brand
  EXPECT_EQ(item->TextoItem[0], "LACRADO");
  // Lot lines use fixed-width columns. Dates are shown as month and year, and the quantity uses a
  // comma as the decimal separator.
  EXPECT_EQ(item->TextoItem[1], "Lote: L1                   Fab: 01/2026  Val: 03/2027   Qtde: 1,5      ");
  EXPECT_EQ(item->TextoItem[2].substr(0, 27), "Lote: LOTE-COM-NOME-MUITO- ");  // cut at 20

  Parametro(zyl::TParametroEnum::NFeImprimirVlrAproxDosTributos, true);
  // The brand is trimmed and its accents are removed before it is printed. A third text line
  // exists only once a brand is set.
  item->Produto.Marca = " Café Pilão ";
  item->GetTributacao().Tributos.vFederal = 1234.5;
  item->MontarTextoItem();
  ASSERT_EQ(item->TextoItem.size(), 5u);
  EXPECT_EQ(item->TextoItem[3], "Marca: Cafe Pilao");
  // With the parameter on, a line of approximate taxes is added. The amounts are formatted with a
  // dot for thousands and a comma for decimals.
  EXPECT_EQ(item->TextoItem[4],
            " Valor aproximado dos tributos Federal: 1.234,50 Estadual: 0,00 Municipal: 0,00");
  // InfAdProd joins the text lines with CRLF.
  EXPECT_EQ(item->InfAdProd().substr(0, 9), "LACRADO\r\n");
}

// ---- merging, removal ------------------------------------------------------------------------------------------

struct MergeCaso {
  // One merge case: the merging parameter, the second item's order and price, then the expected
  // item count, the first item's quantity and order, and the value returned by the second
  // Adicionar.
  const char* Nome;
  bool Agrupar;
  int32_t PedidoSegundo;
  double PrecoSegundo;
  size_t Itens;
  double QtdePrimeiro;
  int32_t PedidoPrimeiro;
  int32_t Retorno;
};

class ItemNotaMergeTest : public ItemNotaTest, public ::testing::WithParamInterface<MergeCaso> {};

TEST_P(ItemNotaMergeTest, SecondAddition) {
  const MergeCaso& caso = GetParam();
  Parametro(zyl::TParametroEnum::NFCeAgruparItens, caso.Agrupar);
  TItensNota itens(&nota);
  int agrupados = 0;
  itens.OnItemAgrupado = [&](TItemNota&) { ++agrupados; };
  std::unique_ptr<TItemNota> primeiro = Item(5, 2, 10, 7);
  // Both items carry the same lot, so a merge must add the lot quantities: 2 + 1 = 3.
  primeiro->Lotes.Adicionar({3, 0, "A", 2, {}, {}});
  itens.Adicionar(std::move(primeiro));
  std::unique_ptr<TItemNota> segundo = Item(5, 1, caso.PrecoSegundo, caso.PedidoSegundo);
  segundo->Lotes.Adicionar({3, 0, "A", 1, {}, {}});
  EXPECT_EQ(itens.Adicionar(std::move(segundo)), caso.Retorno);
  ASSERT_EQ(itens.GetCount(), caso.Itens);
  EXPECT_EQ(itens.GetItem(0).Qtde, caso.QtdePrimeiro);
  EXPECT_EQ(itens.GetItem(0).IdPedido, caso.PedidoPrimeiro);
  // Sequence numbers start at 1, so the last item's Sequencia equals the item count.
  EXPECT_EQ(itens.GetItem(itens.GetCount() - 1).Sequencia, static_cast<int32_t>(caso.Itens));
  // OnItemAgrupado fires only when the second item is folded into the first.
  EXPECT_EQ(agrupados, caso.Itens == 1 ? 1 : 0);
  if (caso.Itens == 1) {
    EXPECT_EQ(itens.GetItem(0).Lotes.GetItem(0).qLote, 3);
    // The merged gross is 3 units × 10 = 30.
    EXPECT_EQ(itens.GetItem(0).TotalBruto, 30);
  }
}

// Items from different orders still merge, but the merged item's order becomes 0. Items with
// different prices are never merged.
INSTANTIATE_TEST_SUITE_P(
    Casos, ItemNotaMergeTest,
    ::testing::Values(MergeCaso{"OffKeepsTwoItems", false, 7, 10, 2, 2, 7, 1},
                      MergeCaso{"OnSameOrderMerges", true, 7, 10, 1, 3, 7, 1},
                      MergeCaso{"OnOtherOrderMergesToOrderZero", true, 8, 10, 1, 3, 0, 1},
                      MergeCaso{"OnOtherPriceKeepsTwo", true, 7, 11, 2, 2, 7, 1}),
    [](const ::testing::TestParamInfo<MergeCaso>& info) { return std::string(info.param.Nome); });

TEST_F(ItemNotaTest, RemovingRenumbersAndTheLargestDecimalsIsAtLeastTwo) {
  TItensNota itens(&nota);
  // MaiorDecimais never drops below 2, even on an empty list.
  EXPECT_EQ(itens.MaiorDecimais(), 2);
  for (int32_t id : {1, 2, 3}) itens.Adicionar(Item(id, 1, 1));
  itens.GetItem(2).Produto.Decimais = 3;
  EXPECT_EQ(itens.MaiorDecimais(), 3);
  int32_t removido = 0;
  itens.OnItemRemovido = [&](TItemNota& item) { removido = item.GetIdProduto(); };
  // Removing the middle item fires OnItemRemovido with that item and moves product 3 up to
  // Sequencia 2.
  itens.Remover(itens.GetItem(1));
  ASSERT_EQ(itens.GetCount(), 2u);
  EXPECT_EQ(removido, 2);
  EXPECT_EQ(itens.GetItem(1).GetIdProduto(), 3);
  EXPECT_EQ(itens.GetItem(1).Sequencia, 2);
}

// ---- validation ------------------------------------------------------------------------------------------------

struct ValidacaoCaso {
  const char* Nome;
  // Preparar changes the item already added to the list, and the fake document, just before
  // Validar runs. Linhas holds the expected error lines without their heading.
  std::function<void(TItemNota&, TNotaFalsa&)> Preparar;
  std::vector<std::string> Linhas;
};

class ItemNotaValidacaoTest : public ItemNotaTest, public ::testing::WithParamInterface<ValidacaoCaso> {};

TEST_P(ItemNotaValidacaoTest, Messages) {
  TItensNota itens(&nota);
  std::unique_ptr<TItemNota> item = Item(5, 1, 10);
  itens.Adicionar(std::move(item));
  GetParam().Preparar(itens.GetItem(0), nota);
  std::vector<std::string> esperado = GetParam().Linhas;
  // The "PRODUTOS:" heading is expected only when there is at least one error line.
  if (!esperado.empty()) esperado.insert(esperado.begin(), "PRODUTOS:");
  // Validar returns true only when no error line is produced.
  EXPECT_EQ(itens.Validar(), esperado.empty());
  EXPECT_EQ(itens.Erros.Linhas(), esperado);
}

INSTANTIATE_TEST_SUITE_P(
    Casos, ItemNotaValidacaoTest,
    ::testing::Values(
        ValidacaoCaso{"Valid", [](TItemNota&, TNotaFalsa&) {}, {}},
        ValidacaoCaso{"NoUnitNoDescriptionNoNcm",
                      [](TItemNota& i, TNotaFalsa&) {
                        // Clearing the item's own unit gives the message "Embalagem inválida". The
                        // product record's unit quantity has a different message, as the next case
                        // shows.
                        i.Embalagem.clear();
                        i.Descricao.clear();
                        i.NCM.clear();
                      },
                      {" - Produto 000005 Embalagem inválida", " - Produto 000005 Falta informar a descrição do produto",
                       " - Produto 000005 Falta informar o NCM"}},
        ValidacaoCaso{"ZeroQuantityAndPackage",
                      [](TItemNota& i, TNotaFalsa&) {
                        i.Qtde = 0;
                        i.Produto.Embalagem.Quantidade = 0;
                      },
                      {" - Produto 000005 Quantidade inválida",
                       " - Produto 000005 Embalagem inválida no cadastro do produto"}},
        ValidacaoCaso{"ZeroQuantityOnComplementary",
                      [](TItemNota& i, TNotaFalsa& n) {
                        i.Qtde = 0;
                        // Finalidade 1 lets a zero quantity pass validation.
                        n.Finalidade = 1;
                      },
                      {}},
        ValidacaoCaso{"CfopNotDefined", [](TItemNota&, TNotaFalsa& n) { n.Natureza.Regra->CFOP = "0"; },
                      {" - Produto 000005  CFOP não definido na Natureza de Operação\r\nSolução: "
                       "Menu->Atendimento->Natureza de Operação (Selecione a Natureza e informe os dados)"}},
        // CST 00 does not go with CFOP 5405: refused on an NFC-e only.
        ValidacaoCaso{"CstAgainstCfopIgnoredOnNFe", [](TItemNota&, TNotaFalsa& n) { n.Natureza.Regra->CFOP = "5405"; },
                      {}}),
    [](const ::testing::TestParamInfo<ValidacaoCaso>& info) { return std::string(info.param.Nome); });

// On an NFC-e, the CST 00 and CFOP 5405 pair is refused.
TEST_F(ItemNotaTest, CstAgainstCfopIsCheckedOnNFCe) {
  nota.Modelo = 65;
  nota.Natureza.Regra->CFOP = "5405";
  TItensNota itens(&nota);
  itens.Adicionar(Item(5, 1, 10));
  EXPECT_FALSE(itens.Validar());
  // Erros counts the heading as a line, so the CST message is at index 1.
  ASSERT_EQ(itens.Erros.Count(), 2u);
  EXPECT_EQ(itens.Erros.Linhas()[1].substr(0, 21), " - Produto 000005 CST");
}

// ---- save and load ---------------------------------------------------------------------------------------------

TEST_F(ItemNotaTest, SavedItemsWithLotsFuelAndVehicleLoadBackApartEvenWhenMergingIsOn) {
  // Product 5's row links brand 4 and a barcode. Together with the brand and medicine rows
  // inserted next, loading fills the item's Marca and CodMSaude from them.
  InserirProduto(5, "GASOLINA", 0, ", IdMarca, CodBarras", ", 4, '7891234567895'");
  Exec("INSERT INTO TEstMarca (IdMarca, Descricao) VALUES (4, 'PETRO')");
  Exec("INSERT INTO TEstProdutoMedicamento (IdProduto, CodMSaude) VALUES (5, '1234567890123')");
  TItensNota itens(&nota);
  std::unique_ptr<TItemNota> comb = Item(5, 10, 6.5);
  comb->Produto.Finalidade = TFinalidadeGrupo::RevendaCombustivel;
  TDadosCombustivel& dados = comb->Produto.GetCombustivel();
  dados.Comb.cProdANP = "210203001";
  dados.Comb.descANP = "GLP";
  dados.Comb.pGLP = 60;
  // One fuel origin entry, which must survive saving and loading as a single element.
  dados.Comb.origComb = {{0, 51, 100}};
  dados.adRemICMS = 1.2345;
  comb->vII = 3.25;
  comb->Lotes.Adicionar({0, 0, "L7", 10, {}, zyl::EncodeDate(2027, 1, 1)});
  itens.Adicionar(std::move(comb));
  std::unique_ptr<TItemNota> veiculo = Item(5, 1, 6.5);
  // ProdutoEspecifico 1 goes with the vehicle data set on this item.
  veiculo->ProdutoEspecifico = 1;
  veiculo->VeiculoNovo().veicProd.chassi = "9BWZZZ377VT004251";
  itens.Adicionar(std::move(veiculo));
  itens.CalcularTributos();
  itens.Gravar();
  itens.Gravar();  // saving again replaces the rows

  // The two calls to Gravar leave only one row per item.
  EXPECT_EQ(Contar("TNFEProdutos"), 2);
  // Each item gets its own tax row under document 70.
  EXPECT_EQ(Contar("TEstProdutoMovimentoTributos", "IdNota = 70"), 2);
  // Merging is turned on before loading, and the two saved items must still load as two items.
  Parametro(zyl::TParametroEnum::NFCeAgruparItens, true);
  TItensNota lidos(&nota);
  lidos.Carregar(70);
  ASSERT_EQ(lidos.GetCount(), 2u);
  const TItemNota& a = lidos.GetItem(0);
  // The description is the saved item's text, not the product's name in the catalog.
  EXPECT_EQ(a.Descricao, "PRODUTO 5");
  EXPECT_EQ(a.Qtde, 10);
  EXPECT_EQ(a.vII, 3.25);
  EXPECT_EQ(a.Produto.Marca, "PETRO");
  EXPECT_EQ(a.CodMSaude, "1234567890123");
  EXPECT_EQ(a.GetCFOP(), "5102");
  ASSERT_TRUE(a.Combustivel);
  EXPECT_EQ(a.Combustivel->Comb.cProdANP, "210203001");
  // UFCons was never set on the fuel data, yet it loads as the issuer's state, MT.
  EXPECT_EQ(a.Combustivel->Comb.UFCons, "MT");
  EXPECT_EQ(a.Combustivel->Comb.pGLP, 60);
  EXPECT_EQ(a.Combustivel->Comb.origComb.size(), 1u);
  EXPECT_DOUBLE_EQ(a.Combustivel->adRemICMS, 1.2345);
  ASSERT_EQ(a.Lotes.GetCount(), 1u);
  EXPECT_EQ(a.Lotes.GetItem(0).nLote, "L7");
  const TItemNota& b = lidos.GetItem(1);
  EXPECT_EQ(b.Sequencia, 2);
  EXPECT_EQ(b.ProdutoEspecifico, 1);
}

// ---- accounting stock ------------------------------------------------------------------------------------------

TEST_F(ItemNotaTest, AccountingStockRetriesDeadlocksWithGrowingSleepsThenGivesUp) {
  // A movement row is tied to document 70 through IdNotaEletronica. It is the only row the
  // accounting stock update touches here.
  Exec("INSERT INTO TEstProdutoMovimento (Empresa, IdMovimento, IdNotaEletronica, IdProduto, IdProdutoPrincipal) "
       "VALUES (1, 900, 70, 1, 1)");
  TItensNota itens(&nota);
  // With Movimenta true, the row is flagged MovimentaEstoqueContabil = 1.
  itens.AtualizarEstoqueContabil();
  EXPECT_EQ(Contar("TEstProdutoMovimento", "MovimentaEstoqueContabil = 1"), 1);

  std::vector<int64_t> esperas;
  // Esperar is replaced so that the waits between retries are recorded instead of slept.
  itens.Esperar = [&](std::chrono::milliseconds ms) { esperas.push_back(ms.count()); };
  nota.Movimenta = false;
  // Another connection changes the row after this transaction began: every attempt conflicts.
  Main().StartTransaction({0, zyl::TIsolationLevel::RepeatableRead});
  test::ExecutarEmOutraConexao(Path(), "UPDATE TEstProdutoMovimento SET MovimentaEstoqueContabil = 1 WHERE IdMovimento = 900");
  try {
    itens.AtualizarEstoqueContabil();
    ADD_FAILURE() << "no deadlock";
  } catch (const zyl::EFirebirdDeadlock& e) {
    // After the last failed attempt, the deadlock is rethrown with the attempt count appended to
    // its message.
    EXPECT_NE(std::string(e.what()).find("\r\n\r\nOperação falhou após 5 tentativas."), std::string::npos) << e.what();
  }
  Main().Rollback({0, zyl::TIsolationLevel::RepeatableRead});
  // Five attempts give four waits of 300 × n² ms for n = 0 to 3: 0, 300, 1200 and 2700.
  EXPECT_EQ(esperas, (std::vector<int64_t>{0, 300, 1200, 2700}));
}

// ---- tax pass ---------------------------------------------------------------------------------------------------

class ItemNotaTributosTest : public ItemNotaTest {
protected:
  void SetUp() override {
    ItemNotaTest::SetUp();
    // The CNAE and classification tables start empty. ICMS exclusion from the PIS/COFINS base and
    // the IBS/CBS tags start off, and each test that needs them turns them on.
    Limpar({"TGerCNAE", "Tibs_cbs_cClasstrib"});
    Parametro(zyl::TParametroEnum::DFeExcluiICMSdoPISeCOFINS, false);
    Parametro(zyl::TParametroEnum::DFeGeraTagsIBSCBS, false);
    // The clock is fixed, because the Difal share depends on the current year. The override stays
    // in place until relogio_ is reset.
    relogio_ = std::make_unique<zyl::TClockOverride>(std::make_shared<zyl::TFixedClock>(zyl::EncodeDate(2019, 5, 2)));
  }
  void TearDown() override {
    // The clock override is released before the base teardown.
    relogio_.reset();
    ItemNotaTest::TearDown();
  }
  // One unit at 100.00 with PIS and COFINS at the given CSTs.
  std::unique_ptr<TItemNota> Cem(const std::string& cstPis = "01", double pis = 1.65, const std::string& cstCofins = "01",
                                 double cofins = 7.6) {
    std::unique_ptr<TItemNota> item = Item(5, 1, 100);
    item->AtualizarDadosProduto();
    // PIS and COFINS are built from the given CST and rate, 1.65 and 7.6 by default, on a single
    // unit at 100.
    item->PIS = CriarTributo(cstPis, zyl::Currency::FromDouble(pis));
    item->COFINS = CriarTributo(cstCofins, zyl::Currency::FromDouble(cofins));
    return item;
  }
  static void Classificacao(const std::string& codigo, const std::string& cst, double reducao = 0,
                            bool monofasica = false) {
    // The same reduction percentage is stored for both IBS and CBS, and REDUCAO_ALIQUOTA is 'S'
    // only when the percentage is above zero.
    Exec("INSERT INTO Tibs_cbs_cClasstrib (CCLASSTRIB, CST, REDUCAO_ALIQUOTA, MONOFASICA, PERCENTUAL_REDUCAO_IBS, "
         "PERCENTUAL_REDUCAO_CBS) VALUES ('" + codigo + "', '" + cst + "', '" + (reducao > 0 ? "S" : "N") + "', '" +
         (monofasica ? "S" : "N") + "', " + std::to_string(reducao) + ", " + std::to_string(reducao) + ")");
  }

  std::unique_ptr<zyl::TClockOverride> relogio_;
};

TEST_F(ItemNotaTributosTest, NoRuleRaisesWithTheKeyAndKeepsTheItem) {
  // Without a rule, CalcularTributos throws a message that ends with the key it searched for. The
  // item keeps its total of 100 and stays without a CFOP.
  nota.Natureza.Regra.reset();
  std::unique_ptr<TItemNota> item = Cem();
  try {
    item->CalcularTributos();
    ADD_FAILURE() << "no exception";
  } catch (const zyl::ZylException& e) {
    EXPECT_EQ(std::string(e.what()),
              "Tributação não definida !!!\r\nProvavelmente devido a \"Finalidade\" do Grupo ao qual o produto percente "
              "nao estar definida.\r\nOu o \"Tipo Atividade\" no cadastro do destinatário, não está correta.\r\n\r\n" +
                  FormatarChaveTributacao(nota.Natureza.UltimaChave));
  }
  EXPECT_EQ(nota.Natureza.UltimaChave.IdGrupoTipo, TFinalidadeGrupo::Revenda);
  EXPECT_EQ(item->GetTributacao().TotalLiquido.ToDouble(), 100);
  EXPECT_EQ(item->GetCFOP(), "");
}

TEST_F(ItemNotaTributosTest, IcmsCfopAndSubstitutionFromTheCestOrTheRecipientsCnae) {
  // The recipient's activity row gives an MVA of 35 and an ST rate of 19. These are used only
  // while neither the product nor the CEST has an MVA of its own.
  Exec("INSERT INTO TGerCNAE (CNAE, MVA, Reducao, Aliquota) VALUES ('4711302', 35, 10, 19)");
  nota.CNAE = "4711302";
  std::unique_ptr<TItemNota> item = Cem();
  item->CalcularTributos();
  const nfe::TICMS& icms = item->GetTributacao().Imposto.ICMS;
  EXPECT_EQ(item->GetCFOP(), "5102");
  EXPECT_EQ(item->cBenef, "MT001");
  EXPECT_EQ(icms.CST, nfe::TCSTIcms::cst00);
  // A rate of 17% on a base of 100 gives an ICMS of 17.
  EXPECT_DOUBLE_EQ(icms.pICMS, 17);
  EXPECT_DOUBLE_EQ(icms.vICMS, 17);
  EXPECT_DOUBLE_EQ(icms.pMVAST, 35);  // no CEST MVA: the recipient's activity
  EXPECT_DOUBLE_EQ(icms.pICMSST, 19);

  // A product MVA of 40 takes over from the activity's 35. A document referring to a sales receipt
  // switches the CFOP to 5929.
  item->Produto.AliqMVA = 40;
  nota.Cupom = true;
  item->CalcularTributos();
  EXPECT_EQ(item->GetCFOP(), "5929");
  EXPECT_DOUBLE_EQ(item->GetTributacao().Imposto.ICMS.pMVAST, 40);
  EXPECT_DOUBLE_EQ(item->GetTributacao().Imposto.ICMS.pICMSST, 17);  // the group's ST rate
}

// One PIS case: the CST and rate used for both PIS and COFINS, whether ICMS is excluded from the
// base, then the expected base, rate and value, and the substitution base and value.
struct PisCaso {
  const char* Nome;
  std::string Cst;
  double Aliquota;
  bool ExcluiICMS;
  double vBC, pPIS, vPIS, vBCST, vPISST;
};

class ItemNotaPisTest : public ItemNotaTributosTest, public ::testing::WithParamInterface<PisCaso> {};

TEST_P(ItemNotaPisTest, Groups) {
  const PisCaso& c = GetParam();
  Parametro(zyl::TParametroEnum::DFeExcluiICMSdoPISeCOFINS, c.ExcluiICMS);
  // This stub gives a sale rate of 18, so the ICMS that can come out of the base is 18 on 100.
  SetBuscaAliquotasICMS([](int32_t, const std::string&, const std::string&, TIcmsInterestadual& r) {
    r = TIcmsInterestadual{};
    r.AliqVenda = 18;
  });
  std::unique_ptr<TItemNota> item = Cem(c.Cst, c.Aliquota, c.Cst, c.Aliquota);
  item->CalcularTributos();
  const nfe::TImposto& imp = item->GetTributacao().Imposto;
  EXPECT_DOUBLE_EQ(imp.PIS.vBC, c.vBC);
  EXPECT_DOUBLE_EQ(imp.PIS.pPIS, c.pPIS);
  EXPECT_DOUBLE_EQ(imp.PIS.vPIS, c.vPIS);
  EXPECT_DOUBLE_EQ(imp.PISST.vBC, c.vBCST);
  EXPECT_DOUBLE_EQ(imp.PISST.vPIS, c.vPISST);
  // COFINS follows the same rules.
  EXPECT_DOUBLE_EQ(imp.COFINS.vCOFINS, c.vPIS);
  EXPECT_DOUBLE_EQ(imp.COFINSST.vCOFINS, c.vPISST);
}

// Excluding ICMS makes the base 100 - 18 = 82, and 82 × 1.65% = 1.353 is stored as 1.35. CSTs 04,
// 06 and 09 zero the group. CST 05 moves the value into the substitution group, and an unknown CST
// is treated as 01.
INSTANTIATE_TEST_SUITE_P(
    Casos, ItemNotaPisTest,
    ::testing::Values(PisCaso{"Cst01", "01", 1.65, false, 100, 1.65, 1.65, 0, 0},
                      PisCaso{"Cst01WithoutIcmsInTheBase", "01", 1.65, true, 82, 1.65, 1.35, 0, 0},
                      PisCaso{"Cst04", "04", 1.65, false, 0, 0, 0, 0, 0},
                      PisCaso{"Cst06", "06", 1.65, false, 0, 0, 0, 0, 0},
                      PisCaso{"Cst09", "09", 1.65, false, 0, 0, 0, 0, 0},
                      PisCaso{"Cst05GoesToSubstitution", "05", 0.65, false, 0, 0, 0, 100, 0.65},
                      PisCaso{"InvalidCstTakenAs01", "ZZ", 1, false, 100, 1, 1, 0, 0}),
    [](const ::testing::TestParamInfo<PisCaso>& info) { return std::string(info.param.Nome); });

TEST_F(ItemNotaTributosTest, DifalSharesTheDifferenceByYearOnlyWhenTheDocumentAsks) {
  nota.UFDestino = "SP";
  std::unique_ptr<TItemNota> item = Cem();
  item->CalcularTributos();
  // The destination is out of state, but the document does not ask for Difal, so the group stays
  // empty.
  EXPECT_EQ(item->GetTributacao().Imposto.ICMSUFDest, nfe::TICMSUFDest{});

  nota.Difal = true;
  item->CalcularTributos();
  const nfe::TICMSUFDest& d = item->GetTributacao().Imposto.ICMSUFDest;
  EXPECT_DOUBLE_EQ(d.pICMSUFDest, 18);
  EXPECT_DOUBLE_EQ(d.pICMSInter, 12);
  // The difference of 18 - 12 = 6% on 100 is 6. In the fixed year, all of it goes to the
  // destination state.
  EXPECT_DOUBLE_EQ(d.pICMSInterPart, 100);  // 2019
  EXPECT_DOUBLE_EQ(d.vICMSUFDest, 6);
  EXPECT_DOUBLE_EQ(d.vICMSUFRemet, 0);

  relogio_.reset();  // before the next one, which would otherwise be undone by this one's restore
  relogio_ = std::make_unique<zyl::TClockOverride>(std::make_shared<zyl::TFixedClock>(zyl::EncodeDate(2016, 5, 2)));
  // In the earlier year, 40% of the 6 goes to the destination (2.4) and the remaining 3.6 to the
  // issuer's state.
  item->CalcularTributos();
  EXPECT_DOUBLE_EQ(item->GetTributacao().Imposto.ICMSUFDest.vICMSUFDest, 2.4);
  EXPECT_DOUBLE_EQ(item->GetTributacao().Imposto.ICMSUFDest.vICMSUFRemet, 3.6);
}

TEST_F(ItemNotaTributosTest, CommunicationServicesWithholdTheirFundsAndManualTaxesStayAsTyped) {
  std::unique_ptr<TItemNota> item = Cem();
  item->Produto.Finalidade = TFinalidadeGrupo::ServicoComunicacao;
  // The item's group and the rule's group must both be communication services for the FUST
  // withholding to apply.
  nota.Natureza.Regra->IdGrupoTipo = TFinalidadeGrupo::ServicoComunicacao;
  item->AliqFUST = 1;
  item->CalcularTributos();
  // FUST is withheld on a base of 100 at 1%, giving 1. FUNTTEL has no rate and stays empty.
  EXPECT_EQ(item->GetTributacao().TributosRetidos.FUST, (TTributoRetido{100, 1, 1}));
  EXPECT_EQ(item->GetTributacao().TributosRetidos.FUNTTEL, TTributoRetido{});
  EXPECT_EQ(item->GetTributacao().Imposto.IPI.cEnq, "999");

  std::unique_ptr<TItemNota> manual = Cem();
  // With TribInfManual set, the typed ICMS survives the recalculation, while the total still
  // follows the quantity: 2 × 100 = 200.
  manual->GetTributacao().TribInfManual = true;
  manual->GetTributacao().Imposto.ICMS.vICMS = 3.21;
  manual->Qtde = 2;
  manual->AtualizarDadosProduto();
  manual->CalcularTributos();
  EXPECT_DOUBLE_EQ(manual->GetTributacao().Imposto.ICMS.vICMS, 3.21);
  EXPECT_DOUBLE_EQ(manual->GetTributacao().TotalLiquido.ToDouble(), 200);
}

// One IBS/CBS case: whether the tags are on, the model, the class's CST, its reduction and whether
// it is monophasic, then the values expected in each group.
struct IbsCaso {
  const char* Nome;
  bool Ligado;
  int32_t Modelo;
  std::string Cst;
  double Reducao;
  bool Monofasica;
  double vIBSUF, vCBS, vIBS, pAliqEfetIBS, vIBSMono;
};

class ItemNotaIbsCbsTest : public ItemNotaTributosTest, public ::testing::WithParamInterface<IbsCaso> {};

TEST_P(ItemNotaIbsCbsTest, Group) {
  const IbsCaso& c = GetParam();
  Parametro(zyl::TParametroEnum::DFeGeraTagsIBSCBS, c.Ligado);
  nota.Modelo = c.Modelo;
  // The rule's model is made to match the document's, so the rule stays in force for an NFC-e.
  nota.Natureza.Regra->ModeloDF = c.Modelo == 65 ? nfe::TModeloDF::moNFCe : nfe::TModeloDF::moNFe;
  Classificacao("000001", c.Cst, c.Reducao, c.Monofasica);
  std::unique_ptr<TItemNota> item = Cem();
  item->CalcularTributos();
  const nfe::TIBSCBS& g = item->GetTributacao().Imposto.IBSCBS;
  // With the tags off, even the CST is left empty.
  EXPECT_EQ(g.CST, c.Ligado ? c.Cst : "");
  EXPECT_DOUBLE_EQ(g.gIBSCBS.gIBSUF.vIBSUF, c.vIBSUF);
  EXPECT_DOUBLE_EQ(g.gIBSCBS.gCBS.vCBS, c.vCBS);
  EXPECT_DOUBLE_EQ(g.gIBSCBS.vIBS, c.vIBS);
  EXPECT_NEAR(g.gIBSCBS.gIBSUF.gRed.pAliqEfet, c.pAliqEfetIBS, 1e-9);
  EXPECT_DOUBLE_EQ(g.gIBSCBSMono.gMonoPadrao.vIBSMono, c.vIBSMono);
}

INSTANTIATE_TEST_SUITE_P(
    Casos, ItemNotaIbsCbsTest,
    ::testing::Values(IbsCaso{"Off", false, 55, "000", 0, false, 0, 0, 0, 0, 0},
                      IbsCaso{"Regular", true, 55, "000", 0, false, 0.1, 0.9, 0.1, 0, 0},
                      IbsCaso{"Reduced", true, 55, "200", 60, false, 0.04, 0.36, 0.04, 0.04, 0},
                      IbsCaso{"Cst550OnNFe", true, 55, "550", 0, false, 0.1, 0.9, 0.1, 0, 0},
                      IbsCaso{"Cst550OnNFCeLeavesOnlyTheCodes", true, 65, "550", 0, false, 0, 0, 0, 0, 0},
                      // The per-unit rates applied to the gross total, as stored.
                      IbsCaso{"Monophasic", true, 55, "620", 0, true, 0, 0, 0, 0, 10}),
    [](const ::testing::TestParamInfo<IbsCaso>& info) { return std::string(info.param.Nome); });

TEST_F(ItemNotaTributosTest, MissingClassificationRaisesWithItsCode) {
  Parametro(zyl::TParametroEnum::DFeGeraTagsIBSCBS, true);
  // The document's classification is used here, not the product's "000001", so the missing code
  // named in the message is "123456".
  nota.Natureza.CClassTrib = "123456";
  std::unique_ptr<TItemNota> item = Cem();
  item->Produto.cClassTrib = "000001";
  // The inner catch checks the message and then rethrows, so EXPECT_THROW also checks the type of
  // the exception.
  EXPECT_THROW(
      {
        try {
          item->CalcularTributos();
        } catch (const zyl::ZylException& e) {
          EXPECT_STREQ(e.what(), "cClassTrib \"123456\" não encontrado!");
          throw;
        }
      },
      zyl::ZylException);
}

TEST_F(ItemNotaTributosTest, ARowThroughTheTaxTableModule) {
  // These tables are filled so that the real module, not the stub, supplies the state rates, the
  // CEST MVA and the interstate matrix.
  Limpar({"TEstTributacaoEstados", "TEstCEST", "TGerIcms"});
  Exec("INSERT INTO TEstTributacaoEstados (IdTributacao, Estado, AliqCompra, AliqVenda, AliqReducao, IcmsST_Reducao, "
       "IcmsST_Aliquota, CBenef) VALUES (600, 'SP', 12, 18, 0, 0, 18, 'SP800001')");
  Exec("INSERT INTO TEstCEST (CEST, NCM, AliqMVA, AliqMVA1) VALUES ('0300700', '2203', 70, 140)");
  Exec("INSERT INTO TGerIcms (Origem, DESTINO_MT, DESTINO_SP) VALUES ('MT', 17, 12)");
  Exec("INSERT INTO TGerIcms (Origem, DESTINO_MT, DESTINO_SP) VALUES ('SP', 12, 18)");
  // Removing the stub makes the lookup go through the module created next.
  SetBuscaAliquotasICMS(nullptr);
  std::unique_ptr<TModuloTributario> modulo = zyl::CriarModulo<TModuloTributario>();
  nota.UFDestino = "SP";
  nota.Difal = true;
  std::unique_ptr<TItemNota> item = Cem();
  item->IdTributacao = 600;
  item->Produto.NCM = item->NCM = "22030000";
  item->Produto.SetCEST("0300700");
  item->CalcularTributos();
  const nfe::TImposto& imp = item->GetTributacao().Imposto;
  EXPECT_EQ(item->cBenef, "SP800001");
  EXPECT_DOUBLE_EQ(imp.ICMS.pICMS, 18);
  // The CEST row for NCM 2203 gives the MVA of 70.
  EXPECT_DOUBLE_EQ(imp.ICMS.pMVAST, 70);
  EXPECT_DOUBLE_EQ(imp.ICMS.pICMSST, 18);
  EXPECT_DOUBLE_EQ(imp.ICMSUFDest.pICMSUFDest, 18);  // the destination's internal rate from the matrix
  // The module is released inside the test, before the fixture's teardown runs.
  modulo.reset();
}

TEST_F(ItemNotaTributosTest, BurdenRatesAndIpiComeFromOneReadOfTheNcm) {
  Limpar({"TIPI", "TEstNcm"});
  // The NCM row holds the national, international, state and municipal burden rates. The IPI table
  // gives CST 50 at 10%.
  Exec("INSERT INTO TEstNcm (Codigo, Excecao, AliqNacional, AliqInternacional, Estadual, Municipal) "
       "VALUES ('21069090', 0, 13.45, 20, 18, 2)");
  Exec("INSERT INTO TIPI (NCM, CST, Aliquota) VALUES ('21069090', '50', 10)");
  std::unique_ptr<TItemNota> item = Cem();
  item->CalcularTributos();
  // The statement count is taken after a first pass, so only the work done by a repeated pass is
  // counted.
  const uint64_t antes = Main().StatementCount();
  item->CalcularTributos();
  EXPECT_EQ(Main().StatementCount() - antes, 1u);  // the NCM; no rates lookup, group or activity to read
  const TTributacaoItem& t = item->GetTributacao();
  EXPECT_DOUBLE_EQ(t.Tributos.vFederal, 13.45);
  EXPECT_DOUBLE_EQ(t.Tributos.vEstadual, 18);
  EXPECT_DOUBLE_EQ(t.Tributos.vMunicipal, 2);
  EXPECT_EQ(t.Imposto.IPI.CST, nfe::TCSTIpi::ipi50);
  // IPI at 10% on 100 gives 10.
  EXPECT_DOUBLE_EQ(t.Imposto.IPI.vIPI, 10);

  item->Produto.Origem = 1;  // imported: the international burden rate
  item->CalcularTributos();
  EXPECT_DOUBLE_EQ(item->GetTributacao().Tributos.vFederal, 20);
}

// ---- det ----------------------------------------------------------------------------------------------------------

struct GtinCaso {
  // One GTIN case: the code, the layout version, and the text expected from TextoGTIN.
  const char* Nome;
  std::string Codigo;
  double Versao;
  std::string Texto;
};

class TextoGTINTest : public ::testing::TestWithParam<GtinCaso> {};

TEST_P(TextoGTINTest, Text) {
  EXPECT_EQ(TextoGTIN(GetParam().Codigo, GetParam().Versao), GetParam().Texto);
}

// On version 4, an empty or invalid code becomes "SEM GTIN". On version 3, an invalid code becomes
// empty, a 14-digit code loses its leading zero, and an EAN-8 is zero-padded to 13 digits.
INSTANTIATE_TEST_SUITE_P(
    Casos, TextoGTINTest,
    ::testing::Values(GtinCaso{"V4Empty", "", 4.0, "SEM GTIN"},
                      GtinCaso{"V4ValidEan13", "7891234567895", 4.0, "7891234567895"},
                      GtinCaso{"V4ValidEan8", "96385074", 4.0, "96385074"},
                      GtinCaso{"V4WrongCheckDigit", "7891234567896", 4.0, "SEM GTIN"},
                      GtinCaso{"V4Letters", "78912345A7895", 4.0, "SEM GTIN"},
                      GtinCaso{"V3ValidEan13", "7891234567895", 3.1, "7891234567895"},
                      GtinCaso{"V3LeadingZeroDropped", "07891234567895", 3.1, "7891234567895"},
                      GtinCaso{"V3WrongCheckDigitEmpty", "7891234567896", 3.1, ""},
                      GtinCaso{"V3Ean8BecomesThirteenDigits", "96385074", 3.1, "0000096385074"}),
    [](const ::testing::TestParamInfo<GtinCaso>& info) { return std::string(info.param.Nome); });

class ItemNotaDetTest : public ItemNotaTest {
protected:
  // Two units at 50 with every ICMS field filled. Each case can then show which fields MontarDet
  // copies for its code and which it drops.
  std::unique_ptr<TItemNota> Tributado() {
    std::unique_ptr<TItemNota> item = Item(5, 2, 50);
    item->AtualizarDadosProduto();
    TTributacaoItem& t = item->GetTributacao();
    t.RegTrib = nfe::TRegTrib::RTRegimeNormal;
    t.CFOP = "5102";
    nfe::TICMS& icms = t.Imposto.ICMS;
    icms.pICMS = 17;
    icms.vBC = 100;
    icms.vICMS = 17;
    icms.pICMSST = 17;
    icms.vBCST = 140;
    icms.vICMSST = 6.8;
    icms.vICMSSTRet = 3;
    icms.qBCMono = 2;
    icms.adRemICMS = 1.5;
    icms.vICMSMono = 3;
    icms.qBCMonoRet = 2;
    icms.vICMSDeson = 1;
    icms.vICMSOp = 4;
    icms.pCredSN = 2;
    icms.vCredICMSSN = 2;
    return item;
  }
};

struct IcmsCaso {
  const char* Nome;
  nfe::TRegTrib Regime;
  nfe::TCSTIcms Cst;
  nfe::TCSOSNIcms Csosn;
  double vICMS, vICMSST, vICMSSTRet, vICMSMono, vICMSDeson, vICMSOp, vCredICMSSN;
};

class ItemNotaIcmsDetTest : public ItemNotaDetTest, public ::testing::WithParamInterface<IcmsCaso> {};

TEST_P(ItemNotaIcmsDetTest, GroupsCopiedByCode) {
  const IcmsCaso& c = GetParam();
  std::unique_ptr<TItemNota> item = Tributado();
  item->GetTributacao().RegTrib = c.Regime;
  item->GetTributacao().Imposto.ICMS.CST = c.Cst;
  item->GetTributacao().Imposto.ICMS.CSOSN = c.Csosn;
  nfe::TItemNFe det;
  item->MontarDet(det);
  const nfe::TICMS& d = det.Imposto.ICMS;
  // Under Simples Nacional, the CST is blanked unless it is 61, which is kept as the CST copy.
  EXPECT_EQ(d.CST, c.Regime == nfe::TRegTrib::RTSimplesNacional && c.Cst != nfe::TCSTIcms::cst61 ? nfe::TCSTIcms::cstVazio
                                                                                                 : c.Cst);
  EXPECT_DOUBLE_EQ(d.vICMS, c.vICMS);
  EXPECT_DOUBLE_EQ(d.vICMSST, c.vICMSST);
  EXPECT_DOUBLE_EQ(d.vICMSSTRet, c.vICMSSTRet);
  // The two monophasic fields are added together, so one expected value covers CST 02 (vICMSMono
  // 3) and CST 61 (qBCMonoRet 2).
  EXPECT_DOUBLE_EQ(d.vICMSMono + d.qBCMonoRet, c.vICMSMono);
  EXPECT_DOUBLE_EQ(d.vICMSDeson, c.vICMSDeson);
  EXPECT_DOUBLE_EQ(d.vICMSOp, c.vICMSOp);
  EXPECT_DOUBLE_EQ(d.vCredICMSSN, c.vCredICMSSN);
  EXPECT_EQ(item->Erros.Count(), 0u);
}

using nfe::TCSOSNIcms;
using nfe::TCSTIcms;
constexpr nfe::TRegTrib kNormal = nfe::TRegTrib::RTRegimeNormal;
constexpr nfe::TRegTrib kSimples = nfe::TRegTrib::RTSimplesNacional;

// Each case lists the values expected in the det after copying, with 0 for every field its code
// leaves out.
INSTANTIATE_TEST_SUITE_P(
    Casos, ItemNotaIcmsDetTest,
    ::testing::Values(IcmsCaso{"Cst00", kNormal, TCSTIcms::cst00, TCSOSNIcms::csosnVazio, 17, 0, 0, 0, 0, 0, 0},
                      IcmsCaso{"Cst10", kNormal, TCSTIcms::cst10, TCSOSNIcms::csosnVazio, 17, 6.8, 0, 0, 0, 0, 0},
                      IcmsCaso{"Cst20", kNormal, TCSTIcms::cst20, TCSOSNIcms::csosnVazio, 17, 0, 0, 0, 1, 0, 0},
                      IcmsCaso{"Cst40", kNormal, TCSTIcms::cst40, TCSOSNIcms::csosnVazio, 0, 0, 0, 0, 1, 0, 0},
                      IcmsCaso{"Cst51", kNormal, TCSTIcms::cst51, TCSOSNIcms::csosnVazio, 17, 0, 0, 0, 0, 4, 0},
                      IcmsCaso{"Cst60", kNormal, TCSTIcms::cst60, TCSOSNIcms::csosnVazio, 0, 0, 3, 0, 0, 0, 0},
                      IcmsCaso{"Cst02", kNormal, TCSTIcms::cst02, TCSOSNIcms::csosnVazio, 0, 0, 0, 3, 0, 0, 0},
                      IcmsCaso{"Cst61SimplesTakesTheCstCopy", kSimples, TCSTIcms::cst61, TCSOSNIcms::csosn102, 0, 0, 0, 2,
                               0, 0, 0},
                      IcmsCaso{"Csosn101", kSimples, TCSTIcms::cstVazio, TCSOSNIcms::csosn101, 0, 0, 0, 0, 0, 0, 2},
                      IcmsCaso{"Csosn202", kSimples, TCSTIcms::cstVazio, TCSOSNIcms::csosn202, 0, 6.8, 0, 0, 0, 0, 0},
                      IcmsCaso{"Csosn500", kSimples, TCSTIcms::cstVazio, TCSOSNIcms::csosn500, 0, 0, 3, 0, 0, 0, 0},
                      IcmsCaso{"Csosn900", kSimples, TCSTIcms::cstVazio, TCSOSNIcms::csosn900, 17, 6.8, 0, 0, 0, 0, 2},
                      IcmsCaso{"Csosn102", kSimples, TCSTIcms::cstVazio, TCSOSNIcms::csosn102, 0, 0, 0, 0, 0, 0, 0}),
    [](const ::testing::TestParamInfo<IcmsCaso>& info) { return std::string(info.param.Nome); });

TEST_F(ItemNotaDetTest, UnknownCsosnIsReportedAndKeepsOnlyItsCodeAndOrigin) {
  std::unique_ptr<TItemNota> item = Tributado();
  item->GetTributacao().RegTrib = kSimples;
  item->GetTributacao().Imposto.ICMS.CSOSN = TCSOSNIcms::csosnVazio;
  nfe::TItemNFe det;
  item->MontarDet(det);
  // An empty CSOSN gives an empty ICMS group and a single error line naming the product.
  EXPECT_EQ(det.Imposto.ICMS, nfe::TICMS{});
  ASSERT_EQ(item->Erros.Count(), 1u);
  EXPECT_EQ(item->Erros.Linhas()[0],
            " - CSOSN não implementado em TNFeW.GerarDetImpostoICMS\r\n\r\nProduto 5 - PRODUTO 5 (CSOSN '')");
}

TEST_F(ItemNotaDetTest, PisCofinsIpiAndMedicineFollowTheModel) {
  Exec("INSERT INTO TEstProdutoMedicamento (IdProduto, CodMSaude) VALUES (5, '1')");
  // The parameter is turned off, and the medicine fields are then expected on the NF-e.
  Parametro(zyl::TParametroEnum::NFeSemCodMS, false);
  std::unique_ptr<TItemNota> item = Tributado();
  item->CodMSaude = "1234567890123";
  TTributacaoItem& t = item->GetTributacao();
  t.Imposto.PIS = {nfe::TCSTPisCofins::pc06, 100, 0, 0, 0, 0};
  t.Imposto.COFINS = {nfe::TCSTPisCofins::pc01, 100, 7.6, 7.6, 0, 0};
  t.Imposto.IPI.CST = nfe::TCSTIpi::ipi50;
  t.Imposto.IPI.pIPI = 5;
  t.Imposto.IPI.vIPI = 5;
  t.Imposto.IPI.cEnq = "999";
  nfe::TItemNFe det;
  item->MontarDet(det);
  // CST 06 drops the typed base, while COFINS CST 01 keeps its 7.6.
  EXPECT_EQ(det.Imposto.PIS, (nfe::TPIS{nfe::TCSTPisCofins::pc06, 0, 0, 0, 0, 0}));
  EXPECT_DOUBLE_EQ(det.Imposto.COFINS.vCOFINS, 7.6);
  EXPECT_DOUBLE_EQ(det.Imposto.IPI.vIPI, 5);
  // The IPI's cEnq is copied to the det's clEnq.
  EXPECT_EQ(det.Imposto.IPI.clEnq, "999");
  EXPECT_EQ(det.Prod.med.cProdANVISA, "1234567890123");
  EXPECT_DOUBLE_EQ(det.Prod.med.vPMC, 50);  // no PMC: the unit price

  // Rebuilding the same item on an NFC-e leaves the IPI and medicine groups empty.
  nota.Modelo = 65;
  nfe::TItemNFe nfce;
  item->MontarDet(nfce);
  EXPECT_EQ(nfce.Imposto.IPI, nfe::TIPI{});
  EXPECT_EQ(nfce.Prod.med, nfe::TMed{});
}

TEST_F(ItemNotaDetTest, GlpFuelTakesItsNameAndSharesAndRoundTripsThroughTheDet) {
  std::unique_ptr<TItemNota> item = Tributado();
  item->EAN = "7891234567895";
  item->ProdutoEspecifico = 4;
  item->Combustivel = std::make_unique<TDadosCombustivel>();
  item->Combustivel->Comb.cProdANP = "210203001";
  item->Combustivel->Comb.descANP = "GAS LIQUEFEITO";
  item->Combustivel->Comb.pGLP = 60;
  item->Lotes.Adicionar({0, 0, "L1", 2, {}, {}});
  item->GetTributacao().Imposto.ICMS.CST = TCSTIcms::cst00;
  nfe::TItemNFe det;
  item->MontarDet(det);
  // A fuel with a GLP share gets "GLP" as its ANP description, whatever description was typed.
  EXPECT_EQ(det.Prod.comb.descANP, "GLP");
  EXPECT_EQ(det.Prod.comb.UFCons, "MT");  // none stored: the issuer's state
  EXPECT_DOUBLE_EQ(det.Prod.comb.pGLP, 60);
  EXPECT_EQ(det.Prod.rastro.size(), 1u);
  EXPECT_EQ(det.Prod.cEAN, "7891234567895");
  EXPECT_EQ(det.Prod.cProd, "000005");

  TItensNota itens(&nota);
  // The items are rebuilt from the det alone. Product, quantity, gross, CFOP, ICMS and fuel data
  // all come back from it.
  itens.CarregarDoComponente({det});
  ASSERT_EQ(itens.GetCount(), 1u);
  const TItemNota& lido = itens.GetItem(0);
  EXPECT_EQ(lido.GetIdProduto(), 5);
  EXPECT_EQ(lido.Qtde, 2);
  EXPECT_EQ(lido.TotalBruto, 100);
  EXPECT_EQ(lido.GetCFOP(), "5102");
  EXPECT_EQ(lido.Tributacao().Imposto.ICMS.vICMS, 17);
  ASSERT_TRUE(lido.Combustivel);
  EXPECT_EQ(lido.Combustivel->Comb.descANP, "GLP");
  nfe::TItemNFe denovo;
  // Building the det again from the reloaded item gives the same product value, EAN and ICMS
  // group.
  itens.GetItem(0).MontarDet(denovo);
  EXPECT_EQ(denovo.Prod.vProd, det.Prod.vProd);
  EXPECT_EQ(denovo.Prod.cEAN, det.Prod.cEAN);
  EXPECT_EQ(denovo.Imposto.ICMS, det.Imposto.ICMS);
}

}  // namespace
}  // namespace vexa
