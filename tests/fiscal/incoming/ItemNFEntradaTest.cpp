/*
 * Tests the incoming-invoice item TItemNFEntrada and its list TItensNFEntrada against the database
 * fixture NotaEntradaTeste, with every query pinned to invoice 50 and, for supplier links,
 * supplier 30. Each test builds an item with the fixture's Item(product, quantity, total[, CFOP])
 * or with NewRecord plus SetNota, and calls Gravar with a movement type. It then checks the
 * written rows through Scalar, Contar, Coluna and the local helpers Mov and Linha, or reloads the
 * rows through TItensNFEntrada::Carregar. Parameterized suites cover when stock moves, validation
 * codes and messages, and which ANVISA code a loaded medicine keeps. Global hooks are swapped for
 * lambdas and set back to nullptr inside the same test.
 */
#include "fiscal/incoming/ItemNFEntrada.h"
#include "fiscal/items/ItemNota.h"
#include "foundation/data/SessaoAtiva.h"
#include "foundation/util/Strings.h"
#include "tests/fiscal/incoming/NotaEntradaTeste.h"
#include "tests/support/CaseName.h"
#include "tests/support/ContadorEventos.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace vexa::test {
namespace {

// Adds read helpers and a sample NF-e line to NotaEntradaTeste; the helpers only look at rows
// written for invoice 50.
class ItemNFEntradaTest : public NotaEntradaTeste {
protected:
  // Reads one column of invoice 50's movement row for a product as a double, so flags and type ids
  // read this way must be cast back before comparing.
  static double Mov(const std::string& coluna, int idProduto) {
    return Scalar("SELECT " + coluna +
                  " FROM TEstProdutoMovimento WHERE IdNotaEntrada = 50 AND IdProduto = " + std::to_string(idProduto))
        .AsFloat();
  }
  // COALESCE turns NULL into an empty string and Trim strips padding, so a missing or padded
  // column still compares equal to a plain literal.
  static std::string Linha(const std::string& coluna) {
    return zyl::Trim(Scalar("SELECT COALESCE(" + coluna + ", '') FROM TNFNProduto WHERE IdNota = 50").AsString());
  }
  // A grid of product 10 with its variations 11 and 12.
  static void Grade() {
    InserirProduto(10, "CAMISETA");
    InserirProduto(11, "CAMISETA P", 10);
    InserirProduto(12, "CAMISETA M", 10);
    LigarVariacao(1, 10, 11);
    LigarVariacao(2, 10, 12);
  }
  // Builds one NF-e line whose values let the tests trace each field through import and storage,
  // including the ICMS, ST, FCP-ST, IPI, PIS and COFINS amounts.
  static nfe::TItemNFe ItemXML() {
    nfe::TItemNFe det;
    det.nItem = 1;
    // The apostrophe is expected back as a double quote after import, in the item, in TNFNProduto
    // and in the supplier link key.
    det.Prod.cProd = "AB'12";
    // "SEM GTIN" in both EAN fields is expected to be stored as an empty string.
    det.Prod.cEAN = "SEM GTIN";
    det.Prod.cEANTrib = "SEM GTIN";
    det.Prod.xProd = "REFRIGERANTE LATA";
    det.Prod.NCM = "22021000";
    det.Prod.CEST = "0300700";
    det.Prod.CFOP = "1102";
    det.Prod.uCom = "CX 12";
    det.Prod.qCom = 2;
    // Six decimals, so storage rounding shows: 30.123456 is read back from xml_vUnCom as 30.1235.
    det.Prod.vUnCom = 30.123456;
    det.Prod.vProd = 60.25;
    det.Prod.vDesc = 1.25;
    det.Prod.vFrete = 3;
    det.Prod.vSeg = 2;
    det.Prod.vOutro = 0.5;
    det.Imposto.ICMS.orig = nfe::TOrigemMercadoria::origEstrangeiraImportacaoDireta;
    det.Imposto.ICMS.CST = nfe::TCSTIcms::cst10;
    det.Imposto.ICMS.vBC = 60.25;
    det.Imposto.ICMS.pICMS = 17;
    det.Imposto.ICMS.vICMS = 10.24;
    det.Imposto.ICMS.pMVAST = 40;
    det.Imposto.ICMS.vBCST = 84.35;
    det.Imposto.ICMS.pICMSST = 17;
    det.Imposto.ICMS.vICMSST = 4.1;
    det.Imposto.ICMS.vBCFCPST = 84.35;
    det.Imposto.ICMS.pFCPST = 2;
    det.Imposto.ICMS.vFCPST = 1.69;
    det.Imposto.IPI.CST = nfe::TCSTIpi::ipi50;
    det.Imposto.IPI.vBC = 60.25;
    det.Imposto.IPI.pIPI = 5;
    det.Imposto.IPI.vIPI = 3.01;
    det.Imposto.PIS.CST = nfe::TCSTPisCofins::pc01;
    det.Imposto.PIS.vBC = 60.25;
    det.Imposto.PIS.pPIS = 1.65;
    det.Imposto.PIS.vPIS = 0.99;
    det.Imposto.COFINS.CST = nfe::TCSTPisCofins::pc01;
    det.Imposto.COFINS.vBC = 60.25;
    det.Imposto.COFINS.pCOFINS = 7.6;
    det.Imposto.COFINS.vCOFINS = 4.58;
    return det;
  }
};

// ---- movements -------------------------------------------------------------------------------------------

TEST_F(ItemNFEntradaTest, AGridItemReceivedThreePlusTwoWritesTwoMovementsWithTheirSharesAndLoadsBackAsOne) {
  // Product 10 is the grid parent; only its variations 11 and 12 receive stock movements.
  Grade();
  // Five units at a total of 100 gives a unit of 20, so each share's gross is its quantity times
  // 20.
  auto item = Item(10, 5, 100);
  // A discount of 10 on the whole line is split by quantity: 3/5 gives 6 and 2/5 gives 4.
  item->Desconto = {10, 0, true};
  // Three units go to variation 11 and two to 12; 11 gets gross 60 and net 54, and 12 gets gross
  // 40 and net 36.
  item->Distribuicao = {{11, 3}, {12, 2}};
  std::vector<int32_t> atualizados;
  mardo::test::TContadorEventos<TProdutoAtualizado> eventos(
      [&atualizados](TProdutoAtualizado& e) { atualizados.push_back(e.IdProduto); });
  // The product-updated event fires once per variation, in distribution order, and never for
  // parent 10.
  item->Gravar(TTipoMovimentoProduto::tmCompra);
  EXPECT_EQ(atualizados, (std::vector<int32_t>{11, 12}));

  EXPECT_EQ(Contar("TEstProdutoMovimento", "IdNotaEntrada = 50"), 2);
  EXPECT_DOUBLE_EQ(Mov("Qtde", 11), 3);
  EXPECT_DOUBLE_EQ(Mov("TotalBruto", 11), 60);
  EXPECT_DOUBLE_EQ(Mov("Desconto", 11), 6);
  EXPECT_DOUBLE_EQ(Mov("TotalLiquido", 11), 54);
  EXPECT_DOUBLE_EQ(Mov("Qtde", 12), 2);
  EXPECT_DOUBLE_EQ(Mov("TotalBruto", 12), 40);
  EXPECT_DOUBLE_EQ(Mov("Desconto", 12), 4);
  EXPECT_DOUBLE_EQ(Mov("TotalLiquido", 12), 36);
  // The net unit comes from the share's own net total: 36 / 2 = 18.
  EXPECT_DOUBLE_EQ(Mov("UnitarioLiquido", 12), 18);
  // Both movements share a single fiscal line.
  EXPECT_EQ(Contar("TNFNProduto", "IdNota = 50"), 1);
  // After Gravar the item keeps the id of the last movement written, the one for product 12.
  EXPECT_EQ(item->IdMovimento, Scalar("SELECT IdMovimento FROM TEstProdutoMovimento WHERE IdProduto = 12").AsInteger());

  // Reloading folds both movements back into one item for product 10, with the full quantity 5,
  // total 100 and discount 10, and rebuilds the distribution in order.
  TItensNFEntrada itens(&nota_);
  itens.Carregar(50, false);
  ASSERT_EQ(itens.Count(), 1);
  TItemNFEntrada& lido = itens.Item(0);
  EXPECT_EQ(lido.IdProduto, 10);
  EXPECT_DOUBLE_EQ(lido.Quantidade(), 5);
  EXPECT_DOUBLE_EQ(lido.TotalBruto(), 100);
  EXPECT_DOUBLE_EQ(lido.ValorDesconto(), 10);
  ASSERT_EQ(lido.Distribuicao.size(), 2u);
  EXPECT_EQ(lido.Distribuicao[0].IdProduto, 11);
  EXPECT_DOUBLE_EQ(lido.Distribuicao[0].Quantidade, 3);
  EXPECT_DOUBLE_EQ(lido.Distribuicao[1].Quantidade, 2);
}

TEST_F(ItemNFEntradaTest, ASaidaInvoiceWritesNegativeQuantitiesAndAReversalKeepsTheStoredFlags) {
  InserirProduto(20, "ARROZ");
  // On a Saida invoice the quantity is written negated, so 4 units become -4.
  nota_.Saida = true;
  auto item = Item(20, 4, 40);
  // On a reversal the stored flag is written as given, so MovimentaEstoque reads back as 0.
  item->MovimentaEstoqueGravado = false;
  item->Gravar(TTipoMovimentoProduto::tmCompraEstorno);
  EXPECT_DOUBLE_EQ(Mov("Qtde", 20), -4);
  EXPECT_DOUBLE_EQ(Mov("MovimentaEstoque", 20), 0);
  EXPECT_DOUBLE_EQ(Mov("IdTipoMovimento", 20), static_cast<double>(TTipoMovimentoProduto::tmCompraEstorno));
}

// Nome becomes the generated test name; Esperado is the MovimentaEstoque value the row must hold,
// 1 or 0.
struct TCasoMovimenta {
  const char* Nome;
  const char* CFOP;
  bool NotaMovimenta;
  int Esperado;
};

class MovimentaEstoqueItemTest : public ItemNFEntradaTest, public ::testing::WithParamInterface<TCasoMovimenta> {};

TEST_P(MovimentaEstoqueItemTest, APurchaseMovesStockWhenTheCFOPAndTheInvoiceBothDo) {
  const TCasoMovimenta& caso = GetParam();
  InserirProduto(20, "ARROZ");
  nota_.Movimenta = caso.NotaMovimenta;
  // Stock moves only when both the CFOP and the invoice's Movimenta flag allow it. The cases cover
  // CFOP 1910, which does not move stock, and 1999, which is outside the register.
  Item(20, 1, 10, caso.CFOP)->Gravar(TTipoMovimentoProduto::tmCompra);
  EXPECT_EQ(static_cast<int>(Mov("MovimentaEstoque", 20)), caso.Esperado);
}

// The naming lambda appends each case's Nome to the test name, for example
// Casos/MovimentaEstoqueItemTest.Test/CFOPForaDoCadastro.
INSTANTIATE_TEST_SUITE_P(Casos, MovimentaEstoqueItemTest,
                         ::testing::Values(TCasoMovimenta{"CompraConcluida", "1102", true, 1},
                                           TCasoMovimenta{"CFOPQueNaoMovimenta", "1910", true, 0},
                                           TCasoMovimenta{"NotaQueNaoMovimenta", "1102", false, 0},
                                           TCasoMovimenta{"CFOPForaDoCadastro", "1999", true, 0}),
                         [](const auto& info) { return std::string(info.param.Nome); });

// ---- lots ------------------------------------------------------------------------------------------------

TEST_F(ItemNFEntradaTest, OnlyLotsAboveZeroAreWrittenWithTheirMovement) {
  // The extra column and value set ControlaLote to 'S' on the inserted product, so its lots are
  // written.
  InserirProduto(30, "VACINA", 0, ", ControlaLote", ", 'S'");
  auto item = Item(30, 5, 50);
  // Adicionar returns a reference to the new lot, which is then filled in place.
  TLoteProduto& cheio = item->Lotes().Adicionar();
  cheio.Numero = "L1";
  cheio.Quantidade = 5;
  TLoteProduto& vazio = item->Lotes().Adicionar();
  vazio.Numero = "L2";
  // A lot with zero quantity is skipped, so only L1 reaches TEstProdutoLote.
  vazio.Quantidade = 0;
  item->Gravar(TTipoMovimentoProduto::tmCompra);

  EXPECT_EQ(Coluna("SELECT Lote FROM TEstProdutoLote"), (std::vector<std::string>{"L1"}));
  // The lot movement is tied to the item's own movement id and carries its quantity of 5.
  EXPECT_EQ(Contar("TEstProdutoMovimentoLote",
                   "IdNotaEntrada = 50 AND Qtde = 5 AND IdMovimento = " + std::to_string(item->IdMovimento)),
            1);

  // Clearing both lot tables lets the second half count from zero.
  Limpar({"TEstProdutoMovimentoLote", "TEstProdutoLote"});
  auto semLote = Item(30, 5, 50);
  // A lot whose quantity is never set writes no lot movement.
  semLote->Lotes().Adicionar().Numero = "L3";
  semLote->Gravar(TTipoMovimentoProduto::tmCompra);
  EXPECT_EQ(Contar("TEstProdutoMovimentoLote"), 0);
}

// ---- the XML ---------------------------------------------------------------------------------------------

TEST_F(ItemNFEntradaTest, AnXMLLineFillsTheItemAndIsStoredWithFourDecimalsAndWithoutSemGtin) {
  // The item is built bare instead of through the fixture's Item, so everything checked below
  // comes from the import.
  auto item = zyl::NewRecord<TItemNFEntrada>();
  item->SetNota(&nota_);
  item->Numero = 1;
  // The import maps the line's fields onto the item, its tax groups and the ProdutoXML and
  // ImpostoXML copies kept for storage.
  item->ImportarDoXML(ItemXML());

  EXPECT_EQ(item->Descricao, "REFRIGERANTE LATA");
  EXPECT_EQ(item->ProdutoXML.cProd, "AB\"12");
  EXPECT_EQ(item->ProdutoXML.cEAN, "");
  EXPECT_EQ(item->ProdutoXML.cEANTrib, "");
  EXPECT_DOUBLE_EQ(item->Quantidade(), 2);
  EXPECT_DOUBLE_EQ(item->TotalBruto(), 60.25);
  EXPECT_DOUBLE_EQ(item->ValorDesconto(), 1.25);
  EXPECT_EQ(item->GetCFOP(), "1102");
  EXPECT_EQ(item->TributacaoICMS.CST, "10");
  // The origin enum is expected as the number 1.
  EXPECT_EQ(item->OrigMercadoria, 1);
  EXPECT_DOUBLE_EQ(item->TributacaoICMS.Valor, 10.24);
  EXPECT_DOUBLE_EQ(item->TributacaoICMS.SubRecolhido, 4.1);
  EXPECT_DOUBLE_EQ(item->FCPST.Recolhido.Valor, 1.69);
  // IPI CST 50 with a rate and a value is expected to set IPIPorValor.
  EXPECT_TRUE(item->TributacaoIPI.IPIPorValor);
  EXPECT_EQ(item->TributacaoIPI.CST, "50");
  EXPECT_DOUBLE_EQ(item->TributacaoCOFINS.Valor, 4.58);
  EXPECT_DOUBLE_EQ(item->FreteNota, 3);
  EXPECT_DOUBLE_EQ(item->Seguro, 2);
  EXPECT_DOUBLE_EQ(item->Outros, 0.5);
  // The unit is expected as {"CX", 2} from uCom "CX 12" and qCom 2.
  EXPECT_EQ(item->Unidade(), (TUndMedidaRec{"CX", 2}));
  EXPECT_EQ(item->NCMCodigo, "22021000");
  EXPECT_EQ(item->Impostos().CFOP, "1102");

  item->Load(999);  // the generic product until it is linked
  item->Gravar(TTipoMovimentoProduto::tmCompra);
  EXPECT_EQ(Linha("xml_cEAN"), "");
  EXPECT_EQ(Linha("xml_cProd"), "AB\"12");
  // The stored unit price keeps four decimals: 30.123456 rounds to 30.1235.
  EXPECT_DOUBLE_EQ(Scalar("SELECT xml_vUnCom FROM TNFNProduto WHERE IdNota = 50").AsFloat(), 30.1235);
  EXPECT_EQ(Linha("xml_Pis_CST"), "01");
  EXPECT_EQ(Linha("CSTIcms"), "10");
  // One taxes row is written per movement.
  EXPECT_EQ(Contar("TEstProdutoMovimentoTributos", "IdMovimento = " + std::to_string(item->IdMovimento)), 1);
}

// ---- validation --------------------------------------------------------------------------------------------

struct TCasoValidacao {
  const char* Nome;
  bool Saida;
  const char* CFOP;
  const char* NCM;
  int32_t IdGrupoIcms;
  const char* CEST;
  const char* CST;
  int Produto;
  TFinalidadeNotaEntrada Finalidade;
  int32_t Codigo;  // -1: valid
  const char* Mensagem;
};

class ValidacaoItemTest : public ItemNFEntradaTest, public ::testing::WithParamInterface<TCasoValidacao> {};

// An invalid case must produce exactly one error, so each case pins one rule with its code and
// text.
TEST_P(ValidacaoItemTest, MessagesAndCodes) {
  const TCasoValidacao& caso = GetParam();
  InserirProduto(40, "SUCO");
  nota_.Saida = caso.Saida;
  nota_.Finalidade = caso.Finalidade;
  auto item = Item(caso.Produto, 1, 10, caso.CFOP);
  item->NCMCodigo = caso.NCM;
  item->IdGrupoIcms = caso.IdGrupoIcms;
  item->CEST.Codigo = caso.CEST;
  item->TributacaoICMS.CST = caso.CST;

  const bool valido = item->Validate();
  // A negative code means the item must validate; on failure the collected errors are printed.
  if (caso.Codigo < 0) {
    EXPECT_TRUE(valido) << item->GetErrors().GetText();
    return;
  }
  ASSERT_FALSE(valido);
  ASSERT_EQ(item->GetErrors().Count(), 1) << item->GetErrors().GetText();
  EXPECT_EQ(item->GetErrors().Get(0).Code, caso.Codigo);
  EXPECT_EQ(item->GetErrors().Get(0).Message, caso.Mensagem);
}

// A 5xxx CFOP on entry and a 1xxx CFOP on a Saida invoice both give code 5. The generic product
// gives code 0 except on a complementary invoice. NCM and CEST show up formatted in the messages,
// as 9999.99.99 and 03.007.00.
INSTANTIATE_TEST_SUITE_P(
    Casos, ValidacaoItemTest,
    ::testing::Values(
        TCasoValidacao{"Valido", false, "1102", "21069090", 0, "", "00", 40, TFinalidadeNotaEntrada::fnNormal, -1, ""},
        TCasoValidacao{"CFOPDeSaidaNaEntrada", false, "5102", "21069090", 0, "", "00", 40,
                       TFinalidadeNotaEntrada::fnNormal, 5,
                       "Item \"1 - SUCO\" está com CFOP incorreto! (5102 é CFOP de Saída)"},
        TCasoValidacao{"CFOPDeEntradaNaSaida", true, "1102", "21069090", 0, "", "00", 40,
                       TFinalidadeNotaEntrada::fnNormal, 5,
                       "Item \"1 - SUCO\" está com CFOP incorreto! (1102 é CFOP de Entrada)"},
        TCasoValidacao{"ProdutoGenerico", false, "1102", "21069090", 0, "", "00", 999, TFinalidadeNotaEntrada::fnNormal,
                       0, "Item \"1 - PRODUTO GENERICO\" não está sincronizado!"},
        TCasoValidacao{"GenericoEmNotaComplementar", false, "1102", "21069090", 0, "", "00", 999,
                       TFinalidadeNotaEntrada::fnComplementar, -1, ""},
        TCasoValidacao{"NCMForaDoCadastro", false, "1102", "99999999", 0, "", "00", 40,
                       TFinalidadeNotaEntrada::fnNormal, 4, "Item \"1\" está com NCM incorreto! (NCM: 9999.99.99)"},
        TCasoValidacao{"CESTDeOutroNCM", false, "1102", "21069090", 610, "0300700", "60", 40,
                       TFinalidadeNotaEntrada::fnNormal, 2,
                       "Item \"1\" possui CEST 03.007.00 que é inválido para o NCM 2106.90.90"},
        TCasoValidacao{"CSTVazio", false, "1102", "21069090", 0, "", "", 40, TFinalidadeNotaEntrada::fnNormal, 3,
                       "O item \"1\" está com o CST Vazio!"},
        TCasoValidacao{"SubstituicaoSemCEST", false, "1102", "22021000", 610, "", "60", 40,
                       TFinalidadeNotaEntrada::fnNormal, 1,
                       "Item \"1\" é Substituição mas não possui CEST informado!"}),
    [](const auto& info) { return std::string(info.param.Nome); });

// ---- the supplier's link -----------------------------------------------------------------------------------

TEST_F(ItemNFEntradaTest, TheSupplierLinkLearnsThePackagingAndTheLinkedItemsFiscalData) {
  InserirProduto(40, "REFRIGERANTE");
  auto item = Item(40, 24, 60);
  item->ImportarDoXML(ItemXML());
  // Twenty-four units over the document's qCom of 2 gives the packaging factor 24 / 2 = 12 written
  // to the supplier link.
  item->SetQuantidade(24);  // two boxes of twelve
  // Only a linked item writes its ICMS group, NCM and CEST onto the supplier link.
  item->Vinculado = true;
  item->IdGrupoIcms = 610;
  item->CEST.Codigo = "0300700";
  item->Gravar(TTipoMovimentoProduto::tmCompra);
  // The key code holds the double quote produced by the import.
  const std::string onde = "IdFornecedor = 30 AND Codigo = 'AB\"12' AND IdProduto = 40";
  EXPECT_DOUBLE_EQ(Scalar("SELECT QtdeEmbalagem FROM TEstProdutoFornecedor WHERE " + onde).AsFloat(), 12);
  EXPECT_EQ(Scalar("SELECT IdGrupoIcms FROM TEstProdutoFornecedor WHERE " + onde).AsInteger(), 610);
  EXPECT_EQ(zyl::Trim(Scalar("SELECT CodNCM FROM TEstProdutoFornecedor WHERE " + onde).AsString()), "22021000");
  EXPECT_EQ(zyl::Trim(Scalar("SELECT CodCEST FROM TEstProdutoFornecedor WHERE " + onde).AsString()), "0300700");
  // The product takes the item's NCM and CEST.
  EXPECT_EQ(zyl::Trim(Scalar("SELECT CodNCM FROM TEstProduto WHERE IdProduto = 40").AsString()), "22021000");

  // Without the document's quantity the factor stays.
  Limpar({"TNFNProduto"});
  // This item is not imported from XML, so it has no document quantity and the stored factor of 12
  // is left unchanged.
  auto semQCom = Item(40, 5, 60);
  // Same supplier code as before, so Gravar updates the same supplier link row.
  semQCom->Codigo = "AB\"12";
  semQCom->Gravar(TTipoMovimentoProduto::tmCompra);
  EXPECT_DOUBLE_EQ(Scalar("SELECT QtdeEmbalagem FROM TEstProdutoFornecedor WHERE " + onde).AsFloat(), 12);
}

TEST_F(ItemNFEntradaTest, AnUnlinkedItemRemembersOnlyWhatTheDocumentDoesNotSay) {
  auto item = zyl::NewRecord<TItemNFEntrada>();
  item->SetNota(&nota_);
  item->ImportarDoXML(ItemXML());
  // Product 999 is the generic product, so the item stays unlinked.
  item->Load(999);
  item->Codigo = item->ProdutoXML.cProd;
  item->NCMCodigo = "22021000";  // the document's
  item->IdGrupoIcms = 610;       // the NCM's own group
  item->CEST = {"0300700", "", 0, 0, kOrigemCESTUsuario, 0, ""};
  item->Gravar(TTipoMovimentoProduto::tmCompra);
  const std::string onde = "IdFornecedor = 30 AND IdProduto = 999";
  // When NCM, group and CEST all match what the document implies, none of them is stored, and the
  // columns stay NULL.
  EXPECT_EQ(Scalar("SELECT COALESCE(IdGrupoIcms, 0) FROM TEstProdutoFornecedor WHERE " + onde).AsInteger(), 0);
  EXPECT_EQ(Scalar("SELECT COALESCE(CodNCM, '') FROM TEstProdutoFornecedor WHERE " + onde).AsString(), "");
  EXPECT_EQ(Scalar("SELECT COALESCE(CodCEST, '') FROM TEstProdutoFornecedor WHERE " + onde).AsString(), "");

  // Both tables are cleared so the second Gravar writes a fresh supplier row.
  Limpar({"TNFNProduto", "TEstProdutoFornecedor"});
  item->NCMCodigo = "21069090";
  item->IdGrupoIcms = 600;  // not 22021000's group
  item->CEST = {"0300701", "", 0, 0, kOrigemCESTUsuario, 0, ""};
  item->Gravar(TTipoMovimentoProduto::tmCompra);
  // The differing NCM and CEST are stored, yet the group 600 still reads back as NULL.
  EXPECT_EQ(Scalar("SELECT COALESCE(IdGrupoIcms, 0) FROM TEstProdutoFornecedor WHERE " + onde).AsInteger(), 0);
  EXPECT_EQ(zyl::Trim(Scalar("SELECT CodNCM FROM TEstProdutoFornecedor WHERE " + onde).AsString()), "21069090");
  EXPECT_EQ(zyl::Trim(Scalar("SELECT CodCEST FROM TEstProdutoFornecedor WHERE " + onde).AsString()), "0300701");
}

// ---- the product's fiscal data ------------------------------------------------------------------------------

// What the pharmacy hook was given, item by item.
struct TMedicamentoRecebido {
  int32_t IdProduto;
  double Preco;
  std::string Codigo;
};

// The pharmacy hook records each call so the test can count calls and check their arguments.
TEST_F(ItemNFEntradaTest, ALinkedItemRereadsThePisCofinsGroupAndHandsAMedicineItsPriceAndCode) {
  std::vector<TMedicamentoRecebido> recebidos;
  MedicamentoDaEntrada() = [&recebidos](TProduto& produto, double preco, const std::string& codigo) {
    recebidos.push_back({produto.IdProduto, preco, codigo});
    // Returning true reports the item as handled.
    return true;
  };
  InserirProduto(40, "DIPIRONA");
  auto item = Item(40, 2, 60.25);
  // The price and the ANVISA code set here are what the hook must receive.
  item->AbcFarmaPreco = 19.9;
  item->MedcProdANVISA = "1234567890123";
  // The group was changed since the product was loaded: writing the product keeps it.
  Exec("UPDATE OR INSERT INTO TEstProdutoEmpresa (Empresa, IdProduto, IdGrupoPisCofins) VALUES (" +
       std::to_string(zyl::IdEmpresaSessao()) + ", 40, 7) MATCHING (Empresa, IdProduto)");
  item->Gravar(TTipoMovimentoProduto::tmCompra);
  // Group 7, written after the product was loaded, survives the product write done by Gravar.
  EXPECT_EQ(Scalar("SELECT IdGrupoPisCofins FROM TEstProdutoEmpresa WHERE IdProduto = 40").AsInteger(), 7);

  // The generic product is nobody's medicine.
  Limpar({"TNFNProduto"});
  auto generico = Item(999, 1, 10);
  generico->AbcFarmaPreco = 5;
  generico->Gravar(TTipoMovimentoProduto::tmCompra);
  // The hook is reset before the assertions, so a failing ASSERT cannot leave it installed for
  // later tests.
  MedicamentoDaEntrada() = nullptr;

  // Only product 40 reaches the hook; the generic product's price of 5 is never passed.
  ASSERT_EQ(recebidos.size(), 1u);
  EXPECT_EQ(recebidos[0].IdProduto, 40);
  EXPECT_DOUBLE_EQ(recebidos[0].Preco, 19.9);
  EXPECT_EQ(recebidos[0].Codigo, "1234567890123");
}

// An ANVISA case. Text names the test, Medicamento is what the hook returns, CodigoDoRegistro is
// the code it fills in, and Esperado is the MedcProdANVISA after loading.
struct TCasoAnvisa {
  const char* Text;
  bool Medicamento;
  const char* CodigoDoRegistro;
  const char* Esperado;
};

class AnvisaItemTest : public ItemNFEntradaTest, public ::testing::WithParamInterface<TCasoAnvisa> {};

TEST_P(AnvisaItemTest, ALoadedMedicineTakesTheCodeItsRecordKeeps) {
  const TCasoAnvisa& caso = GetParam();
  InserirProduto(40, "DIPIRONA");
  auto item = Item(40, 2, 60.25);
  item->ImportarDoXML(ItemXML());
  item->MedcProdANVISA = "1111111111111";  // the document's
  item->Gravar(TTipoMovimentoProduto::tmCompra);

  // The hook is installed only after Gravar, so it acts on Carregar alone.
  MedicamentoItemNota() = [&caso](IProduto&, TMedicamentoItemNota& medicamento) {
    medicamento.CodMSaude = caso.CodigoDoRegistro;
    return caso.Medicamento;
  };
  TItensNFEntrada itens(&nota_);
  itens.Carregar(50, false);
  // Reset before asserting, so an early ASSERT return cannot leave the hook active.
  MedicamentoItemNota() = nullptr;
  ASSERT_EQ(itens.Count(), 1);
  EXPECT_EQ(itens.Item(0).MedcProdANVISA, caso.Esperado);
}

INSTANTIATE_TEST_SUITE_P(Casos, AnvisaItemTest,
                         ::testing::Values(TCasoAnvisa{"medicine with a code", true, "2222222222222", "2222222222222"},
                                           // nothing to take: the document's code stays
                                           TCasoAnvisa{"medicine without a code", true, "", "1111111111111"},
                                           TCasoAnvisa{"another kind", false, "2222222222222", "1111111111111"}),
                         mardo::test::CaseNameOfText());

// ---- loading and reading -----------------------------------------------------------------------------------

TEST_F(ItemNFEntradaTest, AnItemComesBackFromItsRowsAsItWasWritten) {
  InserirProduto(40, "REFRIGERANTE");
  auto item = Item(40, 2, 60.25);
  item->ImportarDoXML(ItemXML());
  // Loading product 40 after the import links the item, so ToString uses the product name rather
  // than xProd.
  item->Load(40);
  item->NumeroSerie = "SN1";
  item->IdGrupoIcms = 610;
  item->Gravar(TTipoMovimentoProduto::tmCompra);

  TItensNFEntrada itens(&nota_);
  itens.Carregar(50, false);
  ASSERT_EQ(itens.Count(), 1);
  const TItemNFEntrada& lido = itens.Item(0);
  // The text is the item number, the product name and the serial number in parentheses.
  EXPECT_EQ(lido.ToString(), "1 - REFRIGERANTE (SN1)");
  EXPECT_DOUBLE_EQ(lido.Quantidade(), 2);
  EXPECT_DOUBLE_EQ(lido.TotalBruto(), 60.25);
  EXPECT_DOUBLE_EQ(lido.ValorDesconto(), 1.25);
  EXPECT_EQ(lido.GetCFOP(), "1102");
  EXPECT_EQ(lido.IdGrupoIcms, 610);
  EXPECT_EQ(lido.Codigo, "AB\"12");  // the supplier's code, not the product's
  EXPECT_EQ(lido.TributacaoICMS.CST, "10");
  EXPECT_DOUBLE_EQ(lido.TributacaoICMS.SubValor, 4.1);
  EXPECT_DOUBLE_EQ(lido.TributacaoPIS.Valor, 0.99);
  EXPECT_EQ(lido.ProdutoXML.xProd, "REFRIGERANTE LATA");
  EXPECT_EQ(lido.ImpostoXML.COFINS.CST, nfe::TCSTPisCofins::pc01);
  EXPECT_TRUE(lido.Vinculado);
  EXPECT_TRUE(lido.MovimentaEstoqueGravado);

  TItensNFEntrada retalhos(&nota_);
  // Loading with the second flag set finds no rows for this invoice.
  retalhos.Carregar(50, true);
  EXPECT_EQ(retalhos.Count(), 0);
}

TEST_F(ItemNFEntradaTest, TheOrderItemAnswersInScaledAmounts) {
  InserirProduto(40, "SUCO");
  auto item = Item(40, 3, 30);
  // Scaled values use four decimals with rounding: 10.12345 × 10000 = 101234.5, which becomes
  // 101235.
  item->ValorUnitario = 10.12345;
  // A 10 percent discount on 30 is 3, scaled to 30000.
  item->Desconto = {0, 10, false};
  item->Acrescimo = 1.5;
  const IItemPedido& pedido = *item;
  // With no order attached, the company is 1 and the order id is 0.
  EXPECT_EQ(pedido.GetEmpresaPedido(), 1);
  EXPECT_EQ(pedido.GetIdPedido(), 0);
  EXPECT_DOUBLE_EQ(pedido.GetQtde(), 3);
  EXPECT_EQ(pedido.GetValorUnitarioEscalado(), 101235);
  EXPECT_EQ(pedido.GetDescontoEscalado(), 30000);
  EXPECT_EQ(pedido.GetAcrescimoEscalado(), 15000);
  // Net total: 30 − 3 + 1.5 = 28.5.
  EXPECT_DOUBLE_EQ(pedido.GetTotalLiquido(), 28.5);
  EXPECT_FALSE(item->EhServico());
}

TEST_F(ItemNFEntradaTest, TheListNumbersItsItemsAndTotalsThem) {
  InserirProduto(40, "SUCO");
  TItensNFEntrada itens(&nota_);
  int avisados = 0;
  // The callback runs once for each Add.
  itens.OnItemAdicionado = [&avisados](TItemNFEntrada&) { ++avisados; };
  auto a = Item(40, 2, 20);
  a->TributacaoIPI.Valor = 1;
  a->FCPST.Recolhido.Valor = 0.5;
  a->FCPST.Devido.Valor = 2;
  auto b = Item(40, 3, 30);
  b->Desconto = {3, 0, true};
  b->TributacaoICMS.SubValor = 4;
  // Add numbers items in order of arrival and ties each item to the list's invoice.
  itens.Add(std::move(a));
  itens.Add(std::move(b));
  // Totalizar sums the items: quantity 2 + 3 = 5, gross 20 + 30 = 50, and net 50 − 3 = 47.
  itens.Totalizar();
  EXPECT_EQ(avisados, 2);
  EXPECT_EQ(itens.Item(1).Numero, 2);
  EXPECT_EQ(itens.Item(1).Nota(), &nota_);
  EXPECT_DOUBLE_EQ(itens.Quantidade, 5);
  EXPECT_DOUBLE_EQ(itens.TotalBruto, 50);
  EXPECT_DOUBLE_EQ(itens.TotalLiquido, 47);
  EXPECT_DOUBLE_EQ(itens.IPIValor, 1);
  EXPECT_DOUBLE_EQ(itens.IcmsSubValor, 4);
  // The test expects 1.5, which matches item a's 2 due less its 0.5 collected.
  EXPECT_DOUBLE_EQ(itens.FCPRecolher(), 1.5);
  // After deleting the first item, the remaining one is renumbered to 1.
  itens.Delete(0);
  EXPECT_EQ(itens.Item(0).Numero, 1);
}

}  // namespace
}  // namespace vexa::test
