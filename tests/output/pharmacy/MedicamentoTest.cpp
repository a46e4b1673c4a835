/*
 * Tests the medicine data a product carries when its sub-group belongs to a medicine group, on top
 * of the product fixture's goods and services. The tests cover the controlled-list letter, loading
 * and saving, how one save reaches the whole family of variants through the main product, the
 * ABCFarma cost, margin and price arithmetic, and filling from an NF-e item. They also cover the
 * hooks that RegistrarServicosSaida installs for document items and incoming invoices, active
 * principles, and health professionals. The hooks are global and outlive a test, so each test that
 * installs one sets it back to nullptr, or its fixture's TearDown does.
 */
#include "output/pharmacy/Medicamento.h"

#include "catalog/parties/DadosEmpresaAtual.h"
#include "fiscal/incoming/ItemNFEntrada.h"
#include "fiscal/items/ItemNota.h"
#include "output/RegistroServicosSaida.h"
#include "output/pharmacy/ProfissionalSaude.h"
#include "platform/nfe/Item.h"
#include "tests/catalog/products/ProdutoTeste.h"
#include "tests/fiscal/incoming/NotaEntradaTeste.h"
#include "tests/support/CaseName.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace vexa::test {
namespace {

// Products of a medicine group (kind 5, sub-group 5) beside the goods and services of the product fixture.
class MedicamentoTest : public ProdutoTeste {
public:
  // Runs once per suite, so these groups stay for every test. SetUp only clears the medicine
  // tables. Group 5 carries tipo_produto 5, which makes its sub-group 5 a medicine kind. Group 6
  // carries tipo_produto 2, so sub-group 6 gives an ordinary product that must have no medicine
  // data.
  static void SetUpTestSuite() {
    ProdutoTeste::SetUpTestSuite();
    Exec("INSERT INTO TEstGrupo (IdGrupo, Descricao, tipo_produto, Tipo) VALUES (5, 'MEDICAMENTOS', 5, 'REV')");
    Exec("INSERT INTO TEstSubGrupo (IdSubGrupo, IdGrupo, Descricao) VALUES (5, 5, 'GENERICOS')");
    Exec("INSERT INTO TEstGrupo (IdGrupo, Descricao, tipo_produto, Tipo) VALUES (6, 'ALIMENTOS', 2, 'REV')");
    Exec("INSERT INTO TEstSubGrupo (IdSubGrupo, IdGrupo, Descricao) VALUES (6, 6, 'LANCHES')");
  }

protected:
  void SetUp() override {
    ProdutoTeste::SetUp();
    // Runs after the base SetUp so each test starts with no medicine rows and no principles. Ids
    // and counts asserted later depend on this, such as the next principle id being 8 after row 7.
    Limpar({"TEstProdutoMedicamento", "TEstProdutoPAtivo", "TEstPrincipioAtivo"});
  }

  // A medicine row written directly, its own principal unless another is named.
  static void InserirMedicamento(int id, int principal = 0) {
    InserirProduto(id, "DIPIRONA " + std::to_string(id), principal);
    // Moving the product into sub-group 5 is what makes it a medicine. Without this update
    // MedicamentoDoProduto returns nullptr for it.
    Exec("UPDATE TEstProduto SET IdSubGrupo = 5 WHERE IdProduto = " + std::to_string(id));
  }
  // Reads a single value as text, for comparing stored letters and descriptions.
  static std::string Texto(const std::string& sql) { return Scalar(sql).AsString(); }
};

// ---- the controlled list's letter -----------------------------------------------------------------------

struct TCasoLista {
  // Names the case through CaseNameOfText.
  const char* Text;
  const char* Gravada;  // nullptr: no medicine row
  // The index the loaded medicine must expose: O is 0, + is 1, - is 2, N is 3.
  int16_t Lista;
  // The letter the row must hold after Save, which shows how the index is written back.
  const char* Regravada;
};

class ListaMedicamentoTest : public MedicamentoTest, public testing::WithParamInterface<TCasoLista> {};

TEST_P(ListaMedicamentoTest, TheStoredLetterLoadsAsItsIndexAndSavesBack) {
  const TCasoLista& caso = GetParam();
  InserirMedicamento(10);
  // A null Gravada inserts no row. The medicine still loads, with index 3, and Save then creates
  // the row with "N".
  if (caso.Gravada)
    Exec(std::string("INSERT INTO TEstProdutoMedicamento (IdProduto, Lista) VALUES (10, '") + caso.Gravada + "')");
  std::unique_ptr<TProduto> produto = Carregar(10);
  TMedicamento* medicamento = MedicamentoDoProduto(produto.get());
  ASSERT_NE(nullptr, medicamento);
  EXPECT_EQ(caso.Lista, medicamento->Lista);
  medicamento->Save();
  EXPECT_EQ(caso.Regravada, Texto("SELECT Lista FROM TEstProdutoMedicamento WHERE IdProduto = 10"));
}

// Lower-case o and n map to their upper-case indexes. An unknown or empty letter falls back to
// index 0 and is saved as "O". A product without a row reads as 3 and is saved as "N".
INSTANTIATE_TEST_SUITE_P(Letras, ListaMedicamentoTest,
                         testing::Values(TCasoLista{"O", "O", 0, "O"}, TCasoLista{"plus", "+", 1, "+"},
                                         TCasoLista{"minus", "-", 2, "-"}, TCasoLista{"N", "N", 3, "N"},
                                         TCasoLista{"lower case o", "o", 0, "O"},
                                         TCasoLista{"lower case n", "n", 3, "N"}, TCasoLista{"unknown X", "X", 0, "O"},
                                         TCasoLista{"empty", "", 0, "O"},
                                         TCasoLista{"no medicine row", nullptr, 3, "N"}),
                         mardo::test::CaseNameOfText{});

// ---- the medicine's data --------------------------------------------------------------------------------

TEST_F(MedicamentoTest, ARowLoadsEveryColumnAndThePopularPharmacyValue) {
  InserirMedicamento(10);
  // ClasseTerapeutica is stored as text and loads as an integer. The Monitorado and Continuo flags
  // are 'S' and 'N' text.
  Exec(
      "INSERT INTO TEstProdutoMedicamento (IdProduto, Lista, ClasseTerapeutica, AbcFarmaCusto, AbcFarmaMargem, "
      "AbcFarmaPMC, Monitorado, Continuo, CodMSaude, CodAbcFarma, CodPortaria, Apresentacao, ApresentacaoMedida, "
      "FPopular_EAN13, FPopular_ValorUF) VALUES (10, '+', '42', 10, 25, 31.9, 'S', 'N', '1234567890123', 'ABC1', "
      "'C1', 30, 'COMP', '7891234567895', 0.25)");
  std::unique_ptr<TProduto> produto = Carregar(10);
  const TMedicamento& m = *MedicamentoDoProduto(produto.get());
  EXPECT_EQ(42, m.ClasseTerapeutica);
  EXPECT_DOUBLE_EQ(10, m.AbcFarmaCusto);
  EXPECT_DOUBLE_EQ(25, m.AbcFarmaMargem);
  EXPECT_TRUE(m.Monitorado);
  EXPECT_FALSE(m.Continuo);
  EXPECT_EQ("1234567890123", m.CodMSaude);
  EXPECT_EQ("ABC1", m.CodAbcFarma);
  EXPECT_EQ("C1", m.CodPortaria);
  EXPECT_EQ(30, m.Apresentacao);
  EXPECT_EQ("COMP", m.ApresentacaoMedida);
  EXPECT_EQ("7891234567895", m.FPopular_EAN13);
  // ValorFarmaciaPopular is derived: FPopular_ValorUF 0.25 times Apresentacao 30 gives 7.5.
  EXPECT_DOUBLE_EQ(7.5, m.ValorFarmaciaPopular);
  // The product's maximum consumer price comes from the AbcFarmaPMC column, here 31.9.
  EXPECT_DOUBLE_EQ(31.9, produto->PrecoMaximoConsumidor());
  // The product's margin is the ABCFarma one, and a new retail price moves it.
  EXPECT_DOUBLE_EQ(25, produto->MargemLucro());
  // With cost 10, a retail price of 15 recomputes the margin as (15 - 10) / 10 = 50 percent.
  produto->SetPrecoVarejo(15);
  EXPECT_DOUBLE_EQ(50, produto->MargemLucro());

  // A therapeutic class that is not a number loads as 0 rather than throwing.
  Exec("UPDATE TEstProdutoMedicamento SET ClasseTerapeutica = 'A1' WHERE IdProduto = 10");
  EXPECT_EQ(0, MedicamentoDoProduto(Carregar(10).get())->ClasseTerapeutica);
}

// The medicine is edited through variant 11, whose main product is 10, with 12 as a sibling
// variant.
TEST_F(MedicamentoTest, SavingAVariantWritesTheWholeFamilyAndThePrinciplesOnTheMainProduct) {
  InserirMedicamento(10);
  InserirMedicamento(11, 10);
  InserirMedicamento(12, 10);
  Exec("INSERT INTO TEstPrincipioAtivo (IdPrincipioAtivo, DESCRICAO) VALUES (4, 'DIPIRONA SODICA')");
  std::unique_ptr<TProduto> variacao = Carregar(11);
  TMedicamento& m = *MedicamentoDoProduto(variacao.get());
  m.Lista = 1;
  m.Monitorado = true;
  m.CodMSaude = "1000000000001";
  m.Apresentacao = 10;
  m.FPopular_ValorUF = 0.5;
  // Principle 4 already exists, so it is linked without a new row. The second principle has no id
  // and must be inserted.
  auto existente = zyl::NewRecord<TPrincipioAtivo>();
  existente->Load(4);
  m.PrincipiosAtivos().Add(std::move(existente));
  auto novo = zyl::NewRecord<TPrincipioAtivo>();
  novo->Descricao = "CAFEINA";
  m.PrincipiosAtivos().Add(std::move(novo));
  m.Save();
  m.Save();  // again: still one row per product and per principle

  // One save writes the same list, flag and code to main product 10 and to both variants. Index 1
  // is stored as '+'.
  EXPECT_EQ((std::vector<std::string>{"10|+|S|1000000000001", "11|+|S|1000000000001", "12|+|S|1000000000001"}),
            Coluna("SELECT IdProduto || '|' || Lista || '|' || Monitorado || '|' || CodMSaude FROM "
                   "TEstProdutoMedicamento ORDER BY IdProduto"));
  // Principles are linked only to main product 10. CAFEINA got id 5, the next after 4, and the
  // Usuario column is filled on each link.
  EXPECT_EQ((std::vector<std::string>{"10|4|Caixa Sete", "10|5|Caixa Sete"}),
            Coluna("SELECT IdProduto || '|' || IdPrincipioAtivo || '|' || Usuario FROM TEstProdutoPAtivo ORDER BY "
                   "IdPrincipioAtivo"));
  EXPECT_EQ("CAFEINA", Texto("SELECT DESCRICAO FROM TEstPrincipioAtivo WHERE IdPrincipioAtivo = 5"));

  // Another variant reads the family's principles through the main product.
  std::unique_ptr<TProduto> outra = Carregar(12);
  TMedicamento& lido = *MedicamentoDoProduto(outra.get());
  ASSERT_EQ(2, lido.PrincipiosAtivos().Count());
  EXPECT_EQ("DIPIRONA SODICA", lido.PrincipiosAtivos().Items(0).Descricao);
  // Variant 12 reads the two principles of main product 10. Its popular-pharmacy value comes from
  // the saved values: 0.5 times 10 gives 5.
  EXPECT_DOUBLE_EQ(5, lido.ValorFarmaciaPopular);
}

// Both products start with their own codes, 110 and 111, so the test can tell whether the main
// product's code overwrote them.
TEST_F(MedicamentoTest, PropagationSpreadsPriceAndListAndTheCodeOnlyWhenFilled) {
  InserirMedicamento(10);
  InserirMedicamento(11, 10);
  for (int id : {10, 11})
    Exec("INSERT INTO TEstProdutoMedicamento (IdProduto, Lista, CodMSaude) VALUES (" + std::to_string(id) +
         ", 'N', '1" + std::to_string(id) + "')");
  std::unique_ptr<TProduto> produto = Carregar(10);
  TMedicamento& m = *MedicamentoDoProduto(produto.get());
  m.Lista = 2;
  m.CodMSaude.clear();
  produto->SetPrecoVarejo(21.5);
  produto->GravarVariacoes();
  // List index 2 reaches both rows as '-'. The emptied code leaves each product its own code.
  EXPECT_EQ((std::vector<std::string>{"10|-|110", "11|-|111"}),
            Coluna("SELECT IdProduto || '|' || Lista || '|' || CodMSaude FROM TEstProdutoMedicamento ORDER BY 1"));
  // The new retail price is written to both PrecoVenda and VarejoPreco of every product in the
  // family.
  EXPECT_EQ((std::vector<std::string>{"21.5000|21.5000", "21.5000|21.5000"}),
            Coluna("SELECT PrecoVenda || '|' || VarejoPreco FROM TEstProduto ORDER BY IdProduto"));

  m.CodMSaude = "999";
  produto->GravarVariacoes();
  // Once filled, the main product's code overwrites the variant's code too.
  EXPECT_EQ((std::vector<std::string>{"999", "999"}),
            Coluna("SELECT CodMSaude FROM TEstProdutoMedicamento ORDER BY IdProduto"));
}

// The cost row is written under main product 10 even though the medicine was loaded through
// variant 11.
TEST_F(MedicamentoTest, TheCostIsSavedOnTheMainProductWithItsMargin) {
  InserirMedicamento(10);
  InserirMedicamento(11, 10);
  std::unique_ptr<TProduto> variacao = Carregar(11);
  TMedicamento& m = *MedicamentoDoProduto(variacao.get());
  m.AbcFarmaCusto = 8;
  m.SetPreco(10);
  m.SalvarCusto();
  // SetPreco(10) over cost 8 gives the stored margin (10 - 8) / 8 = 25 percent.
  EXPECT_EQ("10|8.0000|25.0000",
            Texto("SELECT IdProduto || '|' || AbcFarmaCusto || '|' || AbcFarmaMargem FROM TEstProdutoMedicamento"));
}

TEST_F(MedicamentoTest, AnNFeItemsMedicineEntryGivesTheCodeAndTheRetailPrice) {
  // Runs the same fill with a positive PMC and with zero, to show that zero does not replace the
  // price.
  for (double pmc : {45.9, 0.0}) {
    std::unique_ptr<TProduto> produto = NovoProduto("AMOXICILINA");
    // Sub-group 5 must be set before MedicamentoDoProduto, or the new product has no medicine
    // data.
    produto->SetIdSubGrupo(5);
    TMedicamento* m = MedicamentoDoProduto(produto.get());
    ASSERT_NE(nullptr, m);
    nfe::TProd prod;
    prod.xProd = "AMOXICILINA 500MG";
    prod.uCom = "CX";
    prod.qCom = 1;
    prod.vUnCom = 20;
    prod.med.cProdANVISA = "1012345678901";
    prod.med.vPMC = pmc;
    produto->PreencherDe(prod);
    EXPECT_EQ("1012345678901", m->CodMSaude);
    // An entry without a price leaves the import's own placeholder price.
    EXPECT_DOUBLE_EQ(pmc > 0 ? pmc : 0.01, produto->GetPreco()) << pmc;
  }
  // An NF-e item with no medicine block, so with no ANVISA code, must leave the code already held
  // untouched.
  std::unique_ptr<TProduto> semMed = NovoProduto("GAZE");
  semMed->SetIdSubGrupo(5);
  MedicamentoDoProduto(semMed.get())->CodMSaude = "ANTES";
  nfe::TProd prod;
  prod.vUnCom = 3;
  semMed->PreencherDe(prod);
  EXPECT_EQ("ANTES", MedicamentoDoProduto(semMed.get())->CodMSaude);
}

// Three non-medicines: sub-group 6 of the food group, a product left in its default sub-group, and
// sub-group 2. For each one the medicine lookup is null and the PMC is 0.
TEST_F(MedicamentoTest, OnlyAProductOfTheMedicineKindHasMedicineData) {
  InserirProduto(20, "BARRA DE CEREAL");
  Exec("UPDATE TEstProduto SET IdSubGrupo = 6 WHERE IdProduto = 20");
  InserirProduto(21, "ARROZ");
  InserirProduto(22, "APLICACAO");
  Exec("UPDATE TEstProduto SET IdSubGrupo = 2 WHERE IdProduto = 22");
  for (int id : {20, 21, 22}) {
    std::unique_ptr<TProduto> produto = Carregar(id);
    EXPECT_FALSE(ProdutoEhMedicamento(produto.get())) << id;
    EXPECT_EQ(nullptr, MedicamentoDoProduto(produto.get())) << id;
    EXPECT_EQ(0, produto->PrecoMaximoConsumidor());
  }
  // Both lookups accept nullptr and answer false and nullptr instead of failing.
  EXPECT_FALSE(ProdutoEhMedicamento(nullptr));
  EXPECT_EQ(nullptr, MedicamentoDoProduto(nullptr));
}

TEST_F(MedicamentoTest, AfterTheRegistrationADocumentItemCarriesTheMedicineData) {
  // The registration installs the hook through which TItemNota::CreateDeItem copies medicine data.
  // The company data is set next, before the item is created.
  RegistrarServicosSaida();
  TDadosEmpresaAtual dados;
  dados.CRT = nfe::TRegimeTributario::crtRegimeNormal;
  SetDadosEmpresaAtual(dados);
  InserirMedicamento(10);
  Exec("INSERT INTO TEstProdutoMedicamento (IdProduto, CodMSaude, AbcFarmaPMC) VALUES (10, '1234567890123', 39.9)");
  InserirProduto(21, "ARROZ");
  std::unique_ptr<TProduto> medicamento = Carregar(10);
  // CreateDeItem copies the code and the ABCFarma PMC of a medicine. For a grocery, as checked
  // below, it leaves an empty code and 0.
  std::unique_ptr<TItemNota> item = TItemNota::CreateDeItem(nullptr, *medicamento);
  EXPECT_EQ("1234567890123", item->CodMSaude);
  EXPECT_DOUBLE_EQ(39.9, item->PMC);
  std::unique_ptr<TProduto> arroz = Carregar(21);
  std::unique_ptr<TItemNota> outro = TItemNota::CreateDeItem(nullptr, *arroz);
  EXPECT_EQ("", outro->CodMSaude);
  EXPECT_EQ(0, outro->PMC);
  // Clears the global hook and the company data so later tests do not inherit them.
  MedicamentoItemNota() = nullptr;
  SetDadosEmpresaAtual(std::nullopt);
}

TEST_F(MedicamentoTest, AfterTheRegistrationAnIncomingItemsABCFarmaPriceFollowsItsMargin) {
  RegistrarServicosSaida();
  // The registration must have installed the ABCFarma recalculation for incoming items.
  ASSERT_TRUE(RecalculoABCFarma());
  auto item = zyl::NewRecord<TItemNFEntrada>();
  item->AbcFarmaCusto = 10;
  item->AbcFarmaMargem = 25;
  // Prices the item from cost and margin: 10 times (1 + 25 / 100) gives 12.5.
  RecalculoABCFarma()(*item);
  // Clears the hook before the assertion that follows.
  RecalculoABCFarma() = nullptr;
  EXPECT_DOUBLE_EQ(12.5, item->AbcFarmaPreco);
}

// ---- an incoming invoice of a pharmacy ------------------------------------------------------------------

// The incoming-invoice fixture with the medicine group of the tests above and the output's registration.
class MedicamentoEntradaTest : public NotaEntradaTeste {
public:
  // The same medicine group as MedicamentoTest, added to the incoming-invoice fixture's own data.
  static void SetUpTestSuite() {
    NotaEntradaTeste::SetUpTestSuite();
    Exec("INSERT INTO TEstGrupo (IdGrupo, Descricao, tipo_produto, Tipo) VALUES (5, 'MEDICAMENTOS', 5, 'REV')");
    Exec("INSERT INTO TEstSubGrupo (IdSubGrupo, IdGrupo, Descricao) VALUES (5, 5, 'GENERICOS')");
  }

protected:
  void SetUp() override {
    NotaEntradaTeste::SetUp();
    Limpar({"TEstProdutoMedicamento", "TEstProdutoPAtivo"});
    // Installs the hooks on each test. TearDown clears all three of them so no other suite sees
    // them.
    RegistrarServicosSaida();
  }
  void TearDown() override {
    // Resets each global hook before the base TearDown.
    MedicamentoDaEntrada() = nullptr;
    MedicamentoItemNota() = nullptr;
    RecalculoABCFarma() = nullptr;
    NotaEntradaTeste::TearDown();
  }
  // The stored retail price of a product, read as a float.
  static double Preco(int idProduto) {
    return Scalar("SELECT VarejoPreco FROM TEstProduto WHERE IdProduto = " + std::to_string(idProduto)).AsFloat();
  }
  // The stored ANVISA code of a product's medicine row.
  static std::string Codigo(int idProduto) {
    return Scalar("SELECT CodMSaude FROM TEstProdutoMedicamento WHERE IdProduto = " + std::to_string(idProduto))
        .AsString();
  }
};

TEST_F(MedicamentoEntradaTest, ASavedItemGivesTheFamilyItsPriceAndCodeAndTheLoadReadsTheRecordsCode) {
  // Main product 10 with its variation 11; only the main product has a record yet.
  InserirProduto(10, "DIPIRONA 10", 0, ", VarejoPreco", ", 15");
  InserirProduto(11, "DIPIRONA 11", 10, ", VarejoPreco", ", 15");
  Exec("UPDATE TEstProduto SET IdSubGrupo = 5 WHERE IdProduto IN (10, 11)");
  Exec("INSERT INTO TEstProdutoMedicamento (IdProduto, CodMSaude, Lista) VALUES (10, '1000000000000', '+')");
  InserirProduto(21, "ARROZ", 0, ", VarejoPreco", ", 8");

  // A purchase item of main product 10, carrying an ABCFarma price and an ANVISA code.
  auto item = Item(10, 2, 20);
  item->AbcFarmaPreco = 19.9;
  item->MedcProdANVISA = "1234567890123";
  // Saving it as a purchase moves the price 19.9 and the code to 10 and to variant 11. It creates
  // the row of 11, copying the main product's list letter '+'.
  item->Gravar(TTipoMovimentoProduto::tmCompra);
  for (int id : {10, 11}) {
    SCOPED_TRACE(id);
    EXPECT_DOUBLE_EQ(Preco(id), 19.9);
    EXPECT_EQ(Codigo(id), "1234567890123");
    EXPECT_EQ(Scalar("SELECT Lista FROM TEstProdutoMedicamento WHERE IdProduto = " + std::to_string(id)).AsString(),
              "+");
  }

  // A medicine without an ABCFarma price or a code keeps what it has; a grocery gets nothing.
  Limpar({"TNFNProduto"});
  // An item without an ABCFarma price or a code, so the values saved above must stay.
  auto semPreco = Item(10, 1, 10);
  semPreco->Gravar(TTipoMovimentoProduto::tmCompra);
  EXPECT_DOUBLE_EQ(Preco(10), 19.9);
  EXPECT_EQ(Codigo(10), "1234567890123");
  auto arroz = Item(21, 1, 5);
  arroz->AbcFarmaPreco = 3;
  arroz->MedcProdANVISA = "1234567890123";
  // Product 21 is not a medicine, so its price stays 8 and it gets no medicine row.
  arroz->Gravar(TTipoMovimentoProduto::tmCompra);
  EXPECT_DOUBLE_EQ(Preco(21), 8);
  EXPECT_TRUE(Scalar("SELECT CodMSaude FROM TEstProdutoMedicamento WHERE IdProduto = 21").IsEmpty());

  // The load takes the code the record keeps, not the document's.
  Limpar({"TNFNProduto", "TEstProdutoMovimento"});
  item->Gravar(TTipoMovimentoProduto::tmCompra);
  // Changes the stored code after the save. The load must show the record's code, not the one the
  // item was saved with.
  Exec("UPDATE TEstProdutoMedicamento SET CodMSaude = '5555555555555' WHERE IdProduto = 10");
  TItensNFEntrada itens(&nota_);
  itens.Carregar(50, false);
  ASSERT_EQ(itens.Count(), 1);
  EXPECT_EQ(itens.Item(0).MedcProdANVISA, "5555555555555");
}

// TABCFarma keeps price = cost times (1 + margin / 100) in step whichever of the three is set.
// Setting a price recomputes the margin, and setting a cost reprices at the held margin.
TEST(ABCFarmaTest, PriceFromMarginAndMarginFromPrice) {
  TABCFarma abc;
  abc.SetCusto(10);
  abc.SetMargem(25);
  EXPECT_DOUBLE_EQ(12.5, abc.Preco);
  abc.SetPreco(15);
  EXPECT_DOUBLE_EQ(50, abc.Margem);
  abc.SetCusto(20);  // the held margin prices the new cost
  EXPECT_DOUBLE_EQ(30, abc.Preco);

  TABCFarma semCusto;
  // With no cost, any price, zero included, gives a margin of -100.
  for (double preco : {0.0, 9.9}) {
    semCusto.SetPreco(preco);
    EXPECT_DOUBLE_EQ(-100, semCusto.Margem) << preco;
  }
  semCusto.Msg = "PMC";
  TABCFarma copia;
  // Assign copies the message and the price.
  copia.Assign(semCusto);
  EXPECT_EQ("PMC", copia.Msg);
  EXPECT_DOUBLE_EQ(9.9, copia.Preco);
}

// ---- principles and prescribers -------------------------------------------------------------------------

TEST_F(MedicamentoTest, APrincipleIsInsertedUpdatedAndDeletedByItsId) {
  // An existing row 7 makes the next inserted principle take id 8.
  Exec("INSERT INTO TEstPrincipioAtivo (IdPrincipioAtivo, DESCRICAO) VALUES (7, 'X')");
  auto principio = zyl::NewRecord<TPrincipioAtivo>();
  principio->Descricao = "LOSARTANA";
  principio->CodigoDCB = "05432";
  principio->Save();
  EXPECT_EQ(8, principio->IdPrincipioAtivo);
  principio->CAS = "114798-26-4";
  principio->Save();
  auto lido = zyl::NewRecord<TPrincipioAtivo>();
  lido->Load(8);
  EXPECT_EQ("LOSARTANA", lido->Descricao);
  EXPECT_EQ("05432", lido->CodigoDCB);
  EXPECT_EQ("114798-26-4", lido->CAS);
  // Marking the record deleted makes Save remove its row, leaving only row 7.
  lido->State = zyl::TActiveRecord::StateDeleted;
  lido->Save();
  EXPECT_EQ(1, Contar("TEstPrincipioAtivo"));
  auto outro = zyl::NewRecord<TPrincipioAtivo>();
  // Id 0 loads an empty record without an error. A missing id throws ERecordNotFound.
  outro->Load(0);
  EXPECT_EQ(0, outro->IdPrincipioAtivo);
  try {
    outro->Load(8);
    FAIL() << "no error";
  } catch (const zyl::ERecordNotFound& e) {
    EXPECT_STREQ("Princípio ativo não encontrado !!!", e.what());
  }
}

class ProfissionalSaudeTest : public mardo::test::SessaoTest {
protected:
  // Each test starts with only council 1 (CRM) and no professionals.
  void SetUp() override {
    SessaoTest::SetUp();
    Limpar({"TSngpcProfissional", "TSngpcConselho"});
    Exec("INSERT INTO TSngpcConselho (IdConselho, Sigla, Descricao) VALUES (1, 'CRM', 'MEDICINA')");
  }
};

// Row 3 has an 11-digit document and row 4 a 14-digit one. Row 4 also names council 9, which does
// not exist.
TEST_F(ProfissionalSaudeTest, TheCouncilsAbbreviationAndTheDocumentFormattedByItsDigits) {
  Exec(
      "INSERT INTO TSngpcProfissional (IdProfissional, IdConselho, NumeroRegistro, UFConselho, Nome, Cpf) VALUES "
      "(3, 1, '12345', 'MT', 'DRA ANA', '12345678901')");
  Exec(
      "INSERT INTO TSngpcProfissional (IdProfissional, IdConselho, Nome, Cpf) VALUES (4, 9, 'CLINICA', "
      "'12345678000195')");
  auto profissional = zyl::NewRecord<TProfissionalSaude>();
  profissional->Load(3);
  EXPECT_EQ("CRM", profissional->Sigla);
  // Eleven digits are shown with the individual mask. Fourteen digits, as checked below, get the
  // company mask.
  EXPECT_EQ("123.456.789-01", profissional->Cpf);
  EXPECT_EQ("12345", profissional->NumeroRegistro);
  EXPECT_EQ("MT", profissional->UFConselho);
  profissional->Load(4);
  EXPECT_EQ(9, profissional->GetIdConselho());
  EXPECT_EQ("", profissional->Sigla);  // no such council
  EXPECT_EQ("12.345.678/0001-95", profissional->Cpf);
  // Id 0 clears the record without an error. Id 99 throws a message carrying the id.
  profissional->Load(0);
  EXPECT_EQ(0, profissional->IdProfissional);
  EXPECT_EQ("", profissional->Nome);
  try {
    profissional->Load(99);
    FAIL() << "no error";
  } catch (const zyl::ERecordNotFound& e) {
    EXPECT_STREQ("Profissional id 99 não encontrado", e.what());
  }
}

// An existing row 6 makes the saved professional take id 7.
TEST_F(ProfissionalSaudeTest, SavingStoresTheDigitsUnderTheNextIdThenUpdates) {
  Exec("INSERT INTO TSngpcProfissional (IdProfissional, Nome) VALUES (6, 'OUTRO')");
  auto profissional = zyl::NewRecord<TProfissionalSaude>();
  profissional->Nome = "DR JOSE";
  profissional->Cpf = "123.456.789-01";
  profissional->SetIdConselho(1);
  profissional->Save();
  EXPECT_EQ(7, profissional->IdProfissional);
  // The masked document is stored as digits only.
  EXPECT_EQ("12345678901|1", Scalar("SELECT Cpf || '|' || IdConselho FROM TSngpcProfissional WHERE IdProfissional = "
                                    "7")
                                 .AsString());
  profissional->Nome = "DR JOSE SILVA";
  profissional->Save();
  EXPECT_EQ("DR JOSE SILVA", Scalar("SELECT Nome FROM TSngpcProfissional WHERE IdProfissional = 7").AsString());
  auto copia = zyl::NewRecord<TProfissionalSaude>();
  // The copy carries the id, the council abbreviation and the masked document.
  copia->Assign(*profissional);
  EXPECT_EQ(7, copia->IdProfissional);
  EXPECT_EQ("CRM", copia->Sigla);
  EXPECT_EQ("123.456.789-01", copia->Cpf);
  // Deleting removes row 7 and leaves only row 6.
  profissional->State = zyl::TActiveRecord::StateDeleted;
  profissional->Save();
  EXPECT_EQ(1, Scalar("SELECT COUNT(*) FROM TSngpcProfissional").AsInteger());
}

}  // namespace
}  // namespace vexa::test
