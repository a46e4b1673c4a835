/*
 * Exercises the DF-e item satellites: product lots, fuel data, the IBS/CBS tax classification, and
 * the invoice with its duplicates. DFeItemTest builds on the product fixture and also clears the
 * lot, fuel, classification, invoice and duplicate tables before each test. Lots come from a stock
 * movement into TDFeLotes, are written per company, item and document, and are read back into nfe
 * rastro groups. Fuel data is reached through a loaded product with ObterParticularidades and
 * saved with it, and origin lists travel as text through TextoParaOrigComb and OrigCombParaTexto.
 * Invoices number their duplicates in list order and build the nfe cobr group.
 */
#include "catalog/stock/MovimentoLote.h"
#include "fiscal/items/CClassTrib.h"
#include "fiscal/items/Combustivel.h"
#include "fiscal/satellites/DFeFatura.h"
#include "fiscal/satellites/DFeLote.h"
#include "foundation/util/Dates.h"
#include "tests/catalog/products/ProdutoTeste.h"
#include "tests/orders/ServicosComprasFalsos.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vexa {
namespace {

// Lots, fuel, classification and invoice share the product registers (fuel hangs on a product).
class DFeItemTest : public test::ProdutoTeste {
protected:
  void SetUp() override {
    ProdutoTeste::SetUp();
    Limpar({"TNFEProdutosMed", "TEstProdutoComb", "Tibs_cbs_cClasstrib", "TNFEFatura", "TNFEDuplicata"});
  }
};

// ---- lots ----------------------------------------------------------------------------------------------------

TEST_F(DFeItemTest, LotsFromOrderMovementsAreNumberedPerItemAndReadBackByCompany) {
  std::unique_ptr<TMovimentoLote> saida = zyl::NewRecord<TMovimentoLote>();
  saida->Lote = {"L-01", zyl::EncodeDate(2026, 1, 5), zyl::EncodeDate(2027, 1, 5), 10};
  saida->Qtde = -3.5;  // an exit moves a negative quantity
  // CreateDeMovimento turns the -3.5 exit into a lot with qLote 3.5, so an exit gives a positive
  // lot quantity.
  TDFeLote lote = TDFeLote::CreateDeMovimento(*saida);
  EXPECT_EQ(lote.qLote, 3.5);
  EXPECT_EQ(lote.nLote, "L-01");

  TDFeLotes lotes;
  lotes.Adicionar(lote);
  // The fifth member is dFab; it is left empty here and reads back below as an empty TDateTime.
  lotes.Adicionar({0, 0, "L-02", 1, {}, zyl::EncodeDate(2027, 2, 1)});
  // Gravar(1, 40) writes item 1 of document 40 and numbers its lots 1 and 2 in the order they were
  // added.
  lotes.Gravar(1, 40);
  TDFeLotes outroItem;
  outroItem.Adicionar({0, 0, "L-09", 2, {}, {}});
  outroItem.Gravar(2, 40);
  // The same document id of another company must not be read.
  Exec("INSERT INTO TNFEProdutosMed (Empresa, IdNota, ProdutoItem, Sequencia, nLote) VALUES (2, 40, 1, 3, 'OUTRA')");

  // Only company 1 rows are selected, ordered by item and then sequence, so item 2's lot restarts
  // at sequence 1.
  EXPECT_EQ(Coluna("SELECT ProdutoItem || ':' || Sequencia || ':' || nLote FROM TNFEProdutosMed WHERE Empresa = 1 "
                   "ORDER BY ProdutoItem, Sequencia"),
            (std::vector<std::string>{"1:1:L-01", "1:2:L-02", "2:1:L-09"}));
  TDFeLotes lidos;
  // Carregar(1, 40) reads only item 1 of document 40 for company 1, so the company-2 row and item
  // 2's lot are left out and the count is 2.
  lidos.Carregar(1, 40);
  ASSERT_EQ(lidos.GetCount(), 2u);
  EXPECT_EQ(lidos.GetItem(0).qLote, 3.5);
  EXPECT_EQ(lidos.GetItem(0).dFab, zyl::EncodeDate(2026, 1, 5));
  EXPECT_EQ(lidos.GetItem(1).dFab, zyl::TDateTime());
  std::vector<nfe::TRastro> rastro;
  // MontarRastro fills one rastro per loaded lot in load order, so index 1 is the second lot,
  // 'L-02'.
  lidos.MontarRastro(rastro);
  EXPECT_EQ(rastro.at(1).nLote, "L-02");

  lidos.Carregar(1, 0);  // document 0: nothing read, nothing cleared
  EXPECT_EQ(lidos.GetCount(), 2u);
}

// ---- fuel ----------------------------------------------------------------------------------------------------

struct OrigemCaso {
  // Nome becomes the gtest case name through the naming lambda passed to INSTANTIATE_TEST_SUITE_P.
  const char* Nome;
  std::string Texto;
  std::vector<nfe::TOrigComb> Esperado;
};

class OrigemCombTest : public ::testing::TestWithParam<OrigemCaso> {};

TEST_P(OrigemCombTest, TextToList) {
  std::vector<nfe::TOrigComb> lista{{9, 9, 9}};  // cleared first
  TextoParaOrigComb(GetParam().Texto, lista);
  EXPECT_EQ(lista, GetParam().Esperado);
}

// Each text is a run of 'a,b,value;' parts. A part with only two fields, or with a non-numeric
// field, is dropped without failing the parts around it. The four-field '0,51,60,5' still yields
// 60.5, and an empty text gives an empty list.
INSTANTIATE_TEST_SUITE_P(
    Textos, OrigemCombTest,
    ::testing::Values(OrigemCaso{"TwoEntries", "0,51,60.5;1,35,39.5;", {{0, 51, 60.5}, {1, 35, 39.5}}},
                      OrigemCaso{"PartWithTwoValuesSkipped", "0,51,60.5;1,35;", {{0, 51, 60.5}}},
                      OrigemCaso{"NotANumberSkipped", "x,51,10;0,51,abc;1,41,7;", {{1, 41, 7}}},
                      // written by a program under display settings: the decimal comma is read back
                      OrigemCaso{"DecimalComma", "0,51,60,5;", {{0, 51, 60.5}}}, OrigemCaso{"Empty", "", {}}),
    [](const ::testing::TestParamInfo<OrigemCaso>& info) { return std::string(info.param.Nome); });

TEST_F(DFeItemTest, FuelSavedWithItsProductAndReadAgain) {
  test::TServicosFalsos servicos;
  // The product must exist before its fuel particularity can be loaded and edited.
  InserirProduto(1, "GASOLINA");
  {
    auto produto = Carregar(1);
    // The fuel data is reached by reference through the product, so produto->Save() below also
    // writes these edits.
    TCombustivel& comb = produto->ObterParticularidades<TCombustivel>();
    EXPECT_EQ(comb.Comb.cProdANP, "");  // no row yet
    comb.Comb.cProdANP = "320102001";
    comb.Comb.descANP = "GASOLINA C COMUM";
    comb.Comb.pGLP = 12.34567;  // kept with four decimals
    comb.Comb.pBio = 27;
    comb.Comb.origComb = {{0, 51, 60.25}, {1, 35, 39.75}};
    comb.adRemICMS = 1.4739;
    produto->Save();
  }
  // The origin text keeps "." even under display settings.
  EXPECT_EQ(Scalar("SELECT Comb_Orig FROM TEstProdutoComb WHERE IdProduto = 1").AsString(), "0,51,60.25;1,35,39.75;");

  auto produto = Carregar(1);
  TCombustivel& comb = produto->ObterParticularidades<TCombustivel>();
  EXPECT_EQ(comb.Comb.descANP, "GASOLINA C COMUM");
  // 12.34567 was stored with four decimals, so it reads back rounded to 12.3457.
  EXPECT_EQ(comb.Comb.pGLP, 12.3457);
  EXPECT_EQ(comb.Comb.origComb, (std::vector<nfe::TOrigComb>{{0, 51, 60.25}, {1, 35, 39.75}}));
  EXPECT_EQ(comb.adRemICMS, 1.4739);

  // Saving again updates the one row.
  comb.Comb.descANP = "GASOLINA ADITIVADA";
  comb.Save();
  EXPECT_EQ(Coluna("SELECT Comb_descANP FROM TEstProdutoComb"), std::vector<std::string>{"GASOLINA ADITIVADA"});

  // A copy owns its own origin list.
  auto outro = Carregar(1);
  TCombustivel& copia = outro->ObterParticularidades<TCombustivel>();
  // copia's list is emptied first, so a size of 2 afterwards can only come from AssignTo.
  copia.Comb.origComb.clear();
  comb.AssignTo(copia);
  comb.Comb.origComb.clear();
  EXPECT_EQ(copia.Comb.origComb.size(), 2u);
  EXPECT_EQ(copia.adRemICMS, 1.4739);
}

TEST(OrigemCombTexto, WrittenWithAPointWhateverTheDisplaySettings) {
  // Values print with a point and no trailing zeros, so 0 prints as 0 and each part ends with ';'.
  EXPECT_EQ(OrigCombParaTexto({{0, 51, 60.5}, {1, 35, 0}}), "0,51,60.5;1,35,0;");
  std::vector<nfe::TOrigComb> lista;
  // Round trip: text written by OrigCombParaTexto parses back to the same four-decimal value.
  TextoParaOrigComb(OrigCombParaTexto({{1, 52, 33.3333}}), lista);
  EXPECT_EQ(lista, (std::vector<nfe::TOrigComb>{{1, 52, 33.3333}}));
}

// ---- IBS/CBS classification ---------------------------------------------------------------------------------

TEST_F(DFeItemTest, ClassificationReadsItsRowWithSFlagsAndNoneForAMissingCode) {
  // The row mixes 'S', 'N' and '1' flags; the '1' in REDUCAO_BC reads back as false below.
  Exec(
      "INSERT INTO Tibs_cbs_cClasstrib (CCLASSTRIB, CCLASSTRIB_DESCRICAO, CST, MONOFASICA, DIFERIMENTO, "
      "REDUCAO_BC, PERCENTUAL_REDUCAO_IBS, NFE, NFCE, DERE) VALUES ('200003', 'Reduzida', '200', 'S', 'N', '1', "
      "60, 'S', 'S', 'N')");
  // A code with no row gives an empty optional rather than a default record.
  EXPECT_FALSE(TCClassTrib::Localizar("000001").has_value());
  // A code written to break out of its quotes is only a code.
  EXPECT_FALSE(TCClassTrib::Localizar("x' OR '1'='1").has_value());

  std::optional<TCClassTrib> c = TCClassTrib::Localizar("200003");
  ASSERT_TRUE(c.has_value());
  EXPECT_EQ(c->CST, "200");
  EXPECT_EQ(c->CCLASSTRIB_DESCRICAO, "Reduzida");
  EXPECT_TRUE(c->MONOFASICA);
  EXPECT_FALSE(c->DIFERIMENTO);
  EXPECT_FALSE(c->REDUCAO_BC);  // only 'S' is true
  EXPECT_TRUE(c->NFE);
  EXPECT_TRUE(c->NFCE);
  EXPECT_FALSE(c->DERE);
  // PERCENTUAL_REDUCAO_IBS is read as a Currency, so the stored 60 compares equal to
  // Currency::FromInt(60).
  EXPECT_EQ(c->PERCENTUAL_REDUCAO_IBS, zyl::Currency::FromInt(60));
}

struct GrupoCaso {
  // NFe and NFCe are the group numbers GrupoIBSCBSDoCST must return for the CST under model 55 and
  // model 65.
  const char* Nome;
  const char* CST;
  int32_t NFe;   // model 55
  int32_t NFCe;  // model 65
};

class GrupoIBSCBSTest : public ::testing::TestWithParam<GrupoCaso> {};

TEST_P(GrupoIBSCBSTest, ByModel) {
  EXPECT_EQ(GrupoIBSCBSDoCST(GetParam().CST, 55), GetParam().NFe);
  EXPECT_EQ(GrupoIBSCBSDoCST(GetParam().CST, 65), GetParam().NFCe);
}

// Under model 65 the CSTs 515, 550, 830, 800 and 811 drop to 0 while 620 stays at 2; 400 and an
// empty CST give 0 under both models.
INSTANTIATE_TEST_SUITE_P(CSTs, GrupoIBSCBSTest,
                         ::testing::Values(GrupoCaso{"Integral", "000", 1, 1}, GrupoCaso{"Reduzida", "200", 1, 1},
                                           GrupoCaso{"Fixa", "220", 1, 1}, GrupoCaso{"Diferimento", "510", 1, 1},
                                           GrupoCaso{"DiferimentoReduzido", "515", 1, 0},
                                           GrupoCaso{"Suspensao", "550", 1, 0}, GrupoCaso{"Exclusao", "830", 1, 0},
                                           GrupoCaso{"Monofasica", "620", 2, 2},
                                           GrupoCaso{"Transferencia", "800", 3, 0}, GrupoCaso{"Ajustes", "811", 4, 0},
                                           GrupoCaso{"Isencao", "400", 0, 0}, GrupoCaso{"Vazio", "", 0, 0}),
                         [](const ::testing::TestParamInfo<GrupoCaso>& info) { return std::string(info.param.Nome); });

TEST(LimparIBSCBS, EveryFieldBackToEmpty) {
  nfe::TIBSCBS grupo;
  grupo.CST = "000";
  grupo.cClassTrib = "000001";
  grupo.indDoacao = true;
  grupo.gIBSCBS.vBC = 100;
  grupo.gTransfCred.vIBS = 1;
  // LimparIBSCBS also resets the nested groups such as gIBSCBS and gTransfCred, so the whole
  // struct compares equal to a default TIBSCBS.
  LimparIBSCBS(grupo);
  EXPECT_EQ(grupo, nfe::TIBSCBS{});
  EXPECT_EQ(DescricoesCSTIBSCBS[13], "620 - Tributação monofásica");
  // Each credit description from index 1 onward must start with its own index and ' - '; for
  // example, index 12 must start with '12 - '.
  for (size_t i = 1; i < DescricoesCreditoPresumido.size(); ++i)
    EXPECT_EQ(DescricoesCreditoPresumido[i].substr(0, std::to_string(i).size() + 3), std::to_string(i) + " - ");
}

// ---- invoice -------------------------------------------------------------------------------------------------

TEST_F(DFeItemTest, InvoiceRenumbersItsDuplicatesAndStoresTheDocumentIdWithoutANumber) {
  test::TDocumentoFiscalFalso documento;
  documento.IdNota = 42;
  // The invoice is tied to the fake document, whose IdNota 42 keys both the invoice row and its
  // duplicates.
  std::unique_ptr<TDFeFatura> fatura = zyl::NewRecord<TDFeFatura>(&documento);
  fatura->AdicionarDuplicata({"C", zyl::EncodeDate(2026, 3, 10), 30});
  fatura->AdicionarDuplicata({"A", zyl::EncodeDate(2026, 1, 10), 50.5});
  fatura->AdicionarDuplicata({"B", zyl::EncodeDate(2026, 2, 10), 20});
  fatura->vDesc = zyl::Currency::FromInt(10);
  // vOrig follows the added duplicates: 30 + 50.5 + 20 = 100.5.
  EXPECT_EQ(fatura->vOrig, zyl::Currency::FromDouble(100.5));
  ASSERT_TRUE(fatura->Save());
  // Numbered in list order, whatever their own numbers and dates.
  EXPECT_EQ(Coluna("SELECT Numero || ':' || Valor FROM TNFEDuplicata WHERE IdNota = 42 ORDER BY Numero"),
            (std::vector<std::string>{"001:30.00", "002:50.50", "003:20.00"}));
  // With nFat empty, the invoice number is saved as the document id padded to six digits, so 42
  // becomes '000042'; the discount of 10 is stored beside 100.50.
  EXPECT_EQ(Coluna("SELECT Numero || ':' || Valor || ':' || Desconto FROM TNFEFatura WHERE IdNota = 42"),
            std::vector<std::string>{"000042:100.50:10.00"});

  // Saved again with fewer duplicates: the row is updated, the old duplicates are gone.
  fatura->nFat = "F-9";
  fatura->Duplicatas.pop_back();
  fatura->Save();
  EXPECT_EQ(Contar("TNFEFatura"), 1);
  EXPECT_EQ(Contar("TNFEDuplicata"), 2);

  std::unique_ptr<TDFeFatura> lida = zyl::NewRecord<TDFeFatura>(&documento);
  lida->Carregar();
  EXPECT_EQ(lida->nFat, "F-9");
  // vLiq comes back as 90.5, which is the 100.5 original less the 10 discount.
  EXPECT_EQ(lida->vLiq, zyl::Currency::FromDouble(90.5));
  ASSERT_EQ(lida->Duplicatas.size(), 2u);
  // 'A' was saved as 002 but falls due first, in January, so it leads the loaded list.
  EXPECT_EQ(lida->Duplicatas[0].nDup, "002");  // by due date
  EXPECT_EQ(lida->Duplicatas[0].vDup, 50.5);

  test::TDocumentoFiscalFalso outro;
  outro.IdNota = 43;
  std::unique_ptr<TDFeFatura> vazia = zyl::NewRecord<TDFeFatura>(&outro);
  vazia->nFat = "X";
  // Document 43 has no invoice row, so Carregar clears the 'X' set just before instead of keeping
  // it.
  vazia->Carregar();
  EXPECT_EQ(vazia->nFat, "");
  EXPECT_TRUE(vazia->Duplicatas.empty());
}

TEST_F(DFeItemTest, InvoiceNeedsANumberForInstalmentsAndAnNFCeHasNoCobr) {
  test::TDocumentoFiscalFalso documento;
  documento.FormaPagto = 1;
  std::unique_ptr<TDFeFatura> fatura = zyl::NewRecord<TDFeFatura>(&documento);
  // With FormaPagto 1 and no nFat, validation fails with the message below; setting a number, or
  // setting FormaPagto to 0, makes the invoice valid again.
  EXPECT_FALSE(fatura->Validate());
  EXPECT_EQ(fatura->GetErrors().GetText(),
            "É obrigatório informar o Número da Fatura quando a Forma de Pagamento é \"A Prazo\"");
  fatura->nFat = "1";
  EXPECT_TRUE(fatura->Validate());
  documento.FormaPagto = 0;
  fatura->nFat.clear();
  EXPECT_TRUE(fatura->Validate());

  nfe::TCobr cobr;
  fatura->MontarCobranca(cobr);  // no duplicate
  EXPECT_EQ(cobr, nfe::TCobr{});
  fatura->nFat = "7";
  fatura->AdicionarDuplicata({"x", zyl::EncodeDate(2026, 5, 1), 12.5});
  // vLiq is copied from vOrig by hand so that cobr carries 12.5.
  fatura->vLiq = fatura->vOrig;
  fatura->MontarCobranca(cobr);
  EXPECT_EQ(cobr.nFat, "7");
  EXPECT_EQ(cobr.vLiq, 12.5);
  ASSERT_EQ(cobr.dup.size(), 1u);

  // The same document switched to model 65 makes MontarCobranca give an empty group even though a
  // duplicate is present.
  documento.Modelo = 65;
  nfe::TCobr nfce;
  fatura->MontarCobranca(nfce);
  EXPECT_EQ(nfce, nfe::TCobr{});

  std::unique_ptr<TDFeFatura> lida = zyl::NewRecord<TDFeFatura>(&documento);
  // CarregarDoComponente fills a new invoice from the cobr built above, and AssignTo then copies
  // its vLiq and duplicate list into another record.
  lida->CarregarDoComponente(cobr);
  std::unique_ptr<TDFeFatura> copia = zyl::NewRecord<TDFeFatura>(&documento);
  lida->AssignTo(*copia);
  EXPECT_EQ(copia->vLiq, zyl::Currency::FromDouble(12.5));
  EXPECT_EQ(copia->Duplicatas.size(), 1u);
}

}  // namespace
}  // namespace vexa
