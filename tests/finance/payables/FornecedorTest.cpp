// Suppliers: their names and registrations as documents read them, registration from an NF-e issuer and
// from the current company, the lookups, the deletion guard and the links of their product codes.

#include "finance/payables/Fornecedor.h"
#include "finance/payables/ProdutoFornecedor.h"

#include "catalog/parties/DadosEmpresaAtual.h"
#include "foundation/data/DatabaseErrors.h"
#include "foundation/data/Query.h"
#include "foundation/util/Exception.h"
#include "tests/support/CaseName.h"
#include "tests/support/InsercaoConcorrente.h"
#include "tests/support/SessaoTeste.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace vexa {
namespace {

// Base fixture: each test starts with the supplier, purchase, payable, note, payment, product and
// city tables empty and only city 10, in state MT, on file.
class FornecedorTest : public mardo::test::SessaoComParametrosTest {
protected:
  void SetUp() override {
    SessaoComParametrosTest::SetUp();
    Limpar({"TPagFornecedor", "TReqCompra", "TPagDocumento", "TColLancamento", "TNFNNota", "TPagBaixa",
            "TEstProdutoFornecedor", "TEstProduto", "TGerCidade"});
    Exec("INSERT INTO TGerCidade (IdCidade, Nome, CEP, CodigoIBGE, UF) VALUES (10, 'CUIABA', '78000000', 5103403, "
         "'MT')");
  }
  // The default condition "1 = 1" counts every row; the condition is appended to the SQL as given.
  static int Contar(const std::string& tabela, const std::string& condicao = "1 = 1") {
    return Scalar("SELECT COUNT(*) FROM " + tabela + " WHERE " + condicao).AsInteger();
  }
  // Saves a supplier placed in city 10, so its id comes from the save; the first one in a test
  // gets id 1, which the later updates and loads rely on.
  static std::unique_ptr<TFornecedor> Novo(const std::string& nome, const std::string& documento) {
    std::unique_ptr<TFornecedor> fornecedor = zyl::NewRecord<TFornecedor>();
    fornecedor->Nome = nome;
    fornecedor->CPFCNPJ = documento;
    fornecedor->Endereco().DefinirIdCidade(10);
    fornecedor->Save();
    return fornecedor;
  }
  // Only the document and municipality code vary; the document decides company or individual, and
  // the municipality code decides whether an existing city is used or a new one created.
  static TDadosEmitente Emitente(const std::string& documento, int32_t cMun) {
    TDadosEmitente emitente;
    emitente.CNPJCPF = documento;
    emitente.xNome = "Distribuidora Sul Ltda";
    emitente.IE = "131234567";
    emitente.Endereco.xLgr = "Rua das Flores";
    emitente.Endereco.nro = "12A";
    emitente.Endereco.xBairro = "Centro";
    emitente.Endereco.cMun = cMun;
    emitente.Endereco.xMun = "Chapecó";
    emitente.Endereco.UF = "SC";
    emitente.Endereco.CEP = 89801000;
    emitente.Endereco.cPais = 1058;
    emitente.Endereco.xPais = "Brasil";
    emitente.Endereco.fone = "(49) 3322-1100";
    return emitente;
  }
};

// ---- names and registrations, in memory -----------------------------------------------------------------

struct CasoNome {
  // Text labels the case; the other fields are the name, the trade name and the expected combined
  // text.
  const char* Text;
  const char* nome;
  const char* fantasia;
  const char* esperado;
};

class NomeComFantasiaTest : public FornecedorTest, public ::testing::WithParamInterface<CasoNome> {};

// The trade name is shown in parentheses after the name only when it is non-blank and differs from
// the name; blank, empty or equal trade names give the name alone.
TEST_P(NomeComFantasiaTest, TheTradeNameFollowsTheNameWhenItDiffers) {
  std::unique_ptr<TFornecedor> fornecedor = zyl::NewRecord<TFornecedor>();
  fornecedor->Nome = GetParam().nome;
  fornecedor->Fantasia = GetParam().fantasia;
  EXPECT_EQ(fornecedor->NomeComFantasia(), GetParam().esperado);
}

INSTANTIATE_TEST_SUITE_P(Casos, NomeComFantasiaTest,
                         ::testing::Values(CasoNome{"with_trade_name", "ACME LTDA", "ACME", "ACME LTDA (ACME)"},
                                           CasoNome{"empty_trade_name", "ACME LTDA", "", "ACME LTDA"},
                                           // Blanks alone are no trade name.
                                           CasoNome{"blank_trade_name", "ACME LTDA", "   ", "ACME LTDA"},
                                           CasoNome{"same_as_name", "ACME LTDA", "ACME LTDA", "ACME LTDA"}),
                         mardo::test::CaseNameOfText());

// Text labels the case; tipo and indicador are set on the supplier, and esperada is the
// registration expected back.
struct CasoInscricao {
  const char* Text;
  TTipoPessoa tipo;
  nfe::TIndIEDest indicador;
  const char* esperada;
};

class InscricaoEstadualTest : public FornecedorTest, public ::testing::WithParamInterface<CasoInscricao> {};

// Companies and foreigners show RGIE whatever the indicator; individuals show InscProdutor only
// when contributors and an empty string otherwise, and both interfaces must give the same answer.
TEST_P(InscricaoEstadualTest, CompaniesShowTheirIeIndividualsTheirProducerRegistrationWhenContributors) {
  std::unique_ptr<TFornecedor> fornecedor = zyl::NewRecord<TFornecedor>();
  fornecedor->Tipo = GetParam().tipo;
  fornecedor->indIEDest = GetParam().indicador;
  fornecedor->RGIE = "131234567";
  fornecedor->InscProdutor = "PR-778";
  EXPECT_EQ(fornecedor->InscricaoEstadual(), GetParam().esperada);
  EXPECT_EQ(static_cast<IDestinatario&>(*fornecedor).GetInscricaoEstadual(), GetParam().esperada);
  EXPECT_EQ(static_cast<IParticipanteDFe&>(*fornecedor).GetInscricaoEstadual(), GetParam().esperada);
}

INSTANTIATE_TEST_SUITE_P(
    Casos, InscricaoEstadualTest,
    ::testing::Values(
        CasoInscricao{"company", TTipoPessoa::tpJuridica, nfe::TIndIEDest::inNaoContribuinte, "131234567"},
        CasoInscricao{"foreigner", TTipoPessoa::tpEstrangeiro, nfe::TIndIEDest::inNaoContribuinte, "131234567"},
        CasoInscricao{"individual_contributor", TTipoPessoa::tpFisica, nfe::TIndIEDest::inContribuinte, "PR-778"},
        CasoInscricao{"individual_non_contributor", TTipoPessoa::tpFisica, nfe::TIndIEDest::inNaoContribuinte,
                      ""}),
    mardo::test::CaseNameOfText());

// The recipient's GetRazaoSocial returns the trade name, while the participant's GetNome returns
// the full name and GetRG returns RGIE; SetCpfCnpj writes the same document GetCpfCnpj reads back.
TEST_F(FornecedorTest, TheRecipientAndParticipantAnswersAreTheSuppliers) {
  std::unique_ptr<TFornecedor> fornecedor = zyl::NewRecord<TFornecedor>();
  fornecedor->IdFornecedor = 8;
  fornecedor->Nome = "ACME LTDA";
  fornecedor->Fantasia = "ACME";
  fornecedor->CPFCNPJ = "11222333000181";
  fornecedor->RGIE = "131234567";
  const IDestinatario& destinatario = *fornecedor;
  EXPECT_EQ(destinatario.GetTipoDestinatario(), 2);
  EXPECT_EQ(destinatario.GetId(), 8);
  EXPECT_EQ(destinatario.GetRazaoSocial(), "ACME");
  EXPECT_TRUE(destinatario.GetCreditoOutorgado());
  EXPECT_FALSE(destinatario.GetSubstitutoTributario());
  EXPECT_EQ(destinatario.GetInscricaoMunicipal(), "");
  IParticipanteDFe& participante = *fornecedor;
  participante.SetCpfCnpj("99888777000166");
  EXPECT_EQ(participante.GetCpfCnpj(), "99888777000166");
  EXPECT_EQ(participante.GetRG(), "131234567");
  EXPECT_EQ(participante.GetNome(), "ACME LTDA");
}

// ---- stored -----------------------------------------------------------------------------------------------

TEST_F(FornecedorTest, ASavedSupplierReadsBackWithItsCityAndCodes) {
  // The blank trade name is stored as the name, the phone keeps only its digits, and the enums are
  // stored as the codes 'E', '2', 'CBAR' and 'S'; the first save into the empty table takes id 1.
  std::unique_ptr<TFornecedor> fornecedor = zyl::NewRecord<TFornecedor>();
  fornecedor->Nome = "ACME LTDA";
  fornecedor->Fantasia = "  ";
  fornecedor->Tipo = TTipoPessoa::tpEstrangeiro;
  fornecedor->CPFCNPJ = "11222333000181";
  fornecedor->indIEDest = nfe::TIndIEDest::inIsento;
  fornecedor->FormaDeSincronismo = TFormaDeSincronismo::fsCodigoBarras;
  fornecedor->Colaborador = true;
  fornecedor->Endereco().DefinirIdCidade(10);
  fornecedor->Endereco().SetTelefone("(65) 3322-1100");
  fornecedor->Save();
  EXPECT_EQ(fornecedor->IdFornecedor, 1);
  EXPECT_EQ(Scalar("SELECT Fantasia || '|' || Tipo || '|' || indIEDest || '|' || FormaDeSincronismo || '|' || "
                   "Colaborador || '|' || Fone || '|' || Usuario FROM TPagFornecedor")
                .AsString(),
            "ACME LTDA|E|2|CBAR|S|6533221100|Caixa Sete");

  // Reading back takes UF from city 10 and maps the stored codes back to the same enum values.
  std::unique_ptr<TFornecedor> lido = TFornecedor::CarregarPorId(1);
  EXPECT_EQ(lido->UF, "MT");
  EXPECT_EQ(lido->Tipo, TTipoPessoa::tpEstrangeiro);
  EXPECT_EQ(lido->indIEDest, nfe::TIndIEDest::inIsento);
  EXPECT_EQ(lido->FormaDeSincronismo, TFormaDeSincronismo::fsCodigoBarras);
  EXPECT_EQ(lido->Endereco().CEP, "78000000");  // the city's, the supplier has none
  EXPECT_TRUE(lido->Colaborador);
}

// Text labels the case; codigo is written raw into the indIEDest column, and esperado is the
// indicator the load should give.
struct CasoCodigo {
  const char* Text;
  const char* codigo;
  nfe::TIndIEDest esperado;
};

class IndicadorIETest : public FornecedorTest, public ::testing::WithParamInterface<CasoCodigo> {};

// Codes 1, 2 and 9 map to their own indicators; any other stored code, such as X, reads as
// contributor.
TEST_P(IndicadorIETest, TheStoredCodeReadsAsItsIndicatorAndAnUnknownOneAsContributor) {
  Novo("ACME", "11222333000181");
  Exec(std::string("UPDATE TPagFornecedor SET indIEDest = '") + GetParam().codigo + "'");
  EXPECT_EQ(TFornecedor::CarregarPorId(1)->indIEDest, GetParam().esperado);
}

INSTANTIATE_TEST_SUITE_P(Casos, IndicadorIETest,
                         ::testing::Values(CasoCodigo{"code_1", "1", nfe::TIndIEDest::inContribuinte},
                                           CasoCodigo{"code_2", "2", nfe::TIndIEDest::inIsento},
                                           CasoCodigo{"code_9", "9", nfe::TIndIEDest::inNaoContribuinte},
                                           CasoCodigo{"unknown", "X", nfe::TIndIEDest::inContribuinte}),
                         mardo::test::CaseNameOfText());

// A stored regime of '3' makes the load throw rather than fall back to a default.
TEST_F(FornecedorTest, ARegimeOtherThanZeroOrOneRefusesTheLoad) {
  Novo("ACME", "11222333000181");
  Exec("UPDATE TPagFornecedor SET RegimeTributario = '3'");
  EXPECT_ANY_THROW(TFornecedor::CarregarPorId(1));
}

// CarregarPorId raises ERecordNotFound naming the id, while the IFornecedor port's Carregar
// reports the same miss by returning false instead of throwing.
TEST_F(FornecedorTest, AnUnknownIdIsNotFoundAndThePortAnswersFalse) {
  try {
    TFornecedor::CarregarPorId(77);
    FAIL() << "loaded";
  } catch (const zyl::ERecordNotFound& e) {
    EXPECT_STREQ(e.what(), "Fornecedor 77 não encontrado !!!");
  }
  std::unique_ptr<TFornecedor> fornecedor = zyl::NewRecord<TFornecedor>();
  EXPECT_FALSE(static_cast<IFornecedor&>(*fornecedor).Carregar(77));
}

// The quoted text is matched as one literal document, so it finds nothing instead of every row; an
// empty document also finds nothing.
TEST_F(FornecedorTest, TheDocumentLookupBindsItsText) {
  Novo("ACME", "11222333000181");
  EXPECT_EQ(TFornecedor::LocalizarPorCPFCNPJ("11222333000181")->Nome, "ACME");
  EXPECT_EQ(TFornecedor::LocalizarPorCPFCNPJ("' OR '1' = '1"), nullptr);
  EXPECT_EQ(TFornecedor::LocalizarPorCPFCNPJ(""), nullptr);
}

// A second connection inserts id 2 while this save picks its id; the save, which would take 2
// after supplier 1, moves on to 3, and Terminar ends the other insert before the checks.
TEST_F(FornecedorTest, ANewSupplierWhoseIdIsTakenMeanwhileTakesTheNextOne) {
  Novo("PRIMEIRO", "1");
  mardo::test::TInsercaoConcorrente outra(Path(),
                                          "INSERT INTO TPagFornecedor (IdFornecedor, Nome) VALUES (2, 'OUTRO')");
  std::unique_ptr<TFornecedor> fornecedor = Novo("ESTE", "2");
  outra.Terminar();
  EXPECT_EQ(fornecedor->IdFornecedor, 3);
  EXPECT_EQ(Scalar("SELECT Nome FROM TPagFornecedor WHERE IdFornecedor = 3").AsString(), "ESTE");
}

// ---- registered from an issuer or the company --------------------------------------------------------------

TEST_F(FornecedorTest, AnIssuerOfFourteenCharactersIsACompanyItsUnknownCityCreatedOnce) {
  // The masked document is 18 characters long, so it is not taken as a company; this call also
  // creates the city for the unknown municipality code from the issuer's town name and state.
  std::unique_ptr<TFornecedor> primeiro = TFornecedor::CreateDoEmitente(Emitente("11.222.333/0001-81", 4204202));
  EXPECT_EQ(primeiro->Tipo, TTipoPessoa::tpFisica);  // the mask makes 18 characters
  // The unmasked 14-character document makes a contributing company; its name is upper-cased and
  // copied to the trade name, and the phone keeps only digits in both phone and fax.
  std::unique_ptr<TFornecedor> fornecedor = TFornecedor::CreateDoEmitente(Emitente("11222333000181", 4204202));
  EXPECT_EQ(fornecedor->Tipo, TTipoPessoa::tpJuridica);
  EXPECT_EQ(fornecedor->indIEDest, nfe::TIndIEDest::inContribuinte);
  EXPECT_EQ(fornecedor->Nome, "DISTRIBUIDORA SUL LTDA");
  EXPECT_EQ(fornecedor->Fantasia, "DISTRIBUIDORA SUL LTDA");
  EXPECT_EQ(fornecedor->Atividade, 1);
  EXPECT_EQ(fornecedor->Endereco().Endereco, "RUA DAS FLORES");
  EXPECT_EQ(fornecedor->Endereco().Telefone, "4933221100");
  EXPECT_EQ(fornecedor->Endereco().Fax, "4933221100");
  // Across the two calls the city is created once, with user 'IMPORTACAO XML', and both suppliers
  // share its id.
  EXPECT_EQ(Contar("TGerCidade", "CodigoIBGE = 4204202"), 1);
  EXPECT_EQ(Scalar("SELECT Nome || '|' || Usuario || '|' || UF FROM TGerCidade WHERE CodigoIBGE = 4204202").AsString(),
            "CHAPECÓ|IMPORTACAO XML|SC");
  EXPECT_EQ(fornecedor->Endereco().GetIdCidade(), primeiro->Endereco().GetIdCidade());

  // An 11-character document makes a non-contributing individual, and a municipality code already
  // on file, the one seeded for city 10, reuses that city.
  std::unique_ptr<TFornecedor> pessoa = TFornecedor::CreateDoEmitente(Emitente("12345678909", 5103403));
  EXPECT_EQ(pessoa->Tipo, TTipoPessoa::tpFisica);
  EXPECT_EQ(pessoa->indIEDest, nfe::TIndIEDest::inNaoContribuinte);
  EXPECT_EQ(pessoa->Endereco().GetIdCidade(), 10);
}

// Registering the company strips the mask from the document and CEP, upper-cases the name but
// keeps its accents, drops the accents from the street, saves the supplier and takes UF from city
// 10.
TEST_F(FornecedorTest, TheCompanyRegisteredAsSupplierIsFoundByItsDocument) {
  TDadosEmpresaAtual empresa;
  empresa.CpfCnpj = "11.222.333/0001-81";
  empresa.RazaoSocial = "Cantina da Praça Ltda";
  empresa.Endereco.Endereco = "Avenida Getúlio Vargas";
  empresa.Endereco.Numero = "100";
  empresa.Endereco.Bairro = "Centro";
  empresa.Endereco.CEP = "78.005-000";
  empresa.Endereco.Telefone = "6530001000";
  empresa.Endereco.IdCidade = 10;
  std::unique_ptr<TFornecedor> fornecedor = TFornecedor::CadastrarDaEmpresa(empresa);
  ASSERT_NE(fornecedor, nullptr);
  EXPECT_GT(fornecedor->IdFornecedor, 0);
  EXPECT_EQ(fornecedor->CPFCNPJ, "11222333000181");
  EXPECT_EQ(fornecedor->Nome, "CANTINA DA PRAÇA LTDA");
  EXPECT_EQ(fornecedor->Fantasia, "CANTINA DA PRAÇA LTDA");
  EXPECT_EQ(fornecedor->Tipo, TTipoPessoa::tpJuridica);
  EXPECT_EQ(fornecedor->indIEDest, nfe::TIndIEDest::inNaoContribuinte);
  EXPECT_EQ(fornecedor->Endereco().Endereco, "AVENIDA GETULIO VARGAS");
  EXPECT_EQ(fornecedor->Endereco().CEP, "78005000");
  EXPECT_EQ(fornecedor->UF, "MT");
}

// ---- deletion ---------------------------------------------------------------------------------------------

struct CasoExclusao {
  // Text labels the case; referencia and rotulo are read as empty when their first character is
  // the terminator.
  const char* Text;
  const char* referencia;  // SQL that makes supplier 1 referenced; empty: none
  const char* rotulo;      // empty: deleted
};

class ExclusaoFornecedorTest : public FornecedorTest, public ::testing::WithParamInterface<CasoExclusao> {};

// Each case saves supplier 1, may insert a row pointing at it, then marks it deleted; a referenced
// supplier makes Save throw with the label of the reference found first and stays stored, while an
// unreferenced one is removed.
TEST_P(ExclusaoFornecedorTest, AReferencedSupplierIsRefusedNamingTheFirstReference) {
  std::unique_ptr<TFornecedor> fornecedor = Novo("ACME", "11222333000181");
  if (*GetParam().referencia) Exec(GetParam().referencia);
  fornecedor->State = zyl::TActiveRecord::StateDeleted;
  if (*GetParam().rotulo) {
    try {
      fornecedor->Save();
      FAIL() << "deleted";
    } catch (const zyl::ZylException& e) {
      EXPECT_EQ(std::string(e.what()), std::string("Fornecedor ACME não pode ser excluído pois existem ") +
                                           GetParam().rotulo + " relacionado(a)s a ele!");
    }
    EXPECT_EQ(Contar("TPagFornecedor"), 1);
  } else {
    fornecedor->Save();
    EXPECT_EQ(Contar("TPagFornecedor"), 0);
  }
}

// A payable that points at the supplier only through IdColaborador also blocks deletion; the block
// case inserts a requisition and a payable in one statement to check which label is reported.
INSTANTIATE_TEST_SUITE_P(
    Casos, ExclusaoFornecedorTest,
    ::testing::Values(
        CasoExclusao{"unreferenced", "", ""},
        CasoExclusao{"requisition", "INSERT INTO TReqCompra (Empresa, IdRequisicao, IdFornecedor) VALUES (1, 1, 1)",
                     "Requisições de Compra"},
        // The requisition is named before the payable.
        CasoExclusao{"requisition_and_payable",
                     "EXECUTE BLOCK AS BEGIN INSERT INTO TReqCompra (Empresa, IdRequisicao, IdFornecedor) VALUES (1, "
                     "1, 1); INSERT INTO TPagDocumento (Empresa, IdDocumento, IdFornecedor) VALUES (1, 1, 1); END",
                     "Requisições de Compra"},
        CasoExclusao{"payable_as_employee",
                     "INSERT INTO TPagDocumento (Empresa, IdDocumento, IdColaborador) VALUES (1, 1, 1)",
                     "Contas a Pagar"},
        CasoExclusao{"payment", "INSERT INTO TPagBaixa (Empresa, IdBaixa, IdFornecedor) VALUES (1, 1, 1)", "Baixas"}),
    mardo::test::CaseNameOfText());

// ---- product links ----------------------------------------------------------------------------------------

class ProdutoFornecedorTest : public FornecedorTest {
protected:
  // Every link belongs to supplier 5, which has no TPagFornecedor row; product 2's link uses the
  // code FAB-9, the same text as the manufacturer code of products 2 and 3.
  void SetUp() override {
    FornecedorTest::SetUp();
    // 1: active, linked by supplier code; 2: inactive, linked by supplier code and carrying the manufacturer
    // code and bar code of the item; 3: active with the same manufacturer code; 4: active with the bar code.
    Exec("INSERT INTO TEstProduto (IdProduto, Descricao, Ativo) VALUES (1, 'A', 'S')");
    Exec("INSERT INTO TEstProduto (IdProduto, Descricao, Ativo, IdFornecedor, CodFabricante, CodBarras) VALUES (2, "
         "'B', 'N', 5, 'FAB-9', '7891000100103')");
    Exec("INSERT INTO TEstProduto (IdProduto, Descricao, Ativo, IdFornecedor, CodFabricante) VALUES (3, 'C', 'S', 5, "
         "'FAB-9')");
    Exec("INSERT INTO TEstProduto (IdProduto, Descricao, Ativo, CodBarras) VALUES (4, 'D', 'S', '7891000100103')");
    Exec("INSERT INTO TEstProdutoFornecedor (IdProduto, IdFornecedor, Codigo, QtdeEmbalagem) VALUES (1, 5, 'X1', 12)");
    Exec("INSERT INTO TEstProdutoFornecedor (IdProduto, IdFornecedor, Codigo) VALUES (2, 5, 'FAB-9')");
  }
};

// Text labels the case; modo is passed straight to LocalizarProdutoDoXML, and codigo and codBarras
// are the item's supplier code and bar code.
struct CasoLocalizacao {
  const char* Text;
  int modo;
  const char* codigo;
  const char* codBarras;
  int produto;  // 0: not found
};

class LocalizarProdutoTest : public ProdutoFornecedorTest, public ::testing::WithParamInterface<CasoLocalizacao> {};

// As the cases show, mode 0 tries the supplier code, then the manufacturer code, then the bar
// code; modes 1, 2 and 3 try only one of these, and any other mode finds nothing. Codes are
// trimmed, so " X1 " matches, and "789.1000.100103" still finds product 4.
TEST_P(LocalizarProdutoTest, TheModeDecidesWhichCodesAreTriedAndOnlyActiveProductsCount) {
  const CasoLocalizacao& caso = GetParam();
  std::unique_ptr<TProdutoFornecedor> link = zyl::NewRecord<TProdutoFornecedor>();
  // The result is true exactly when a product is found, and IdProduto stays 0 on a miss.
  EXPECT_EQ(link->LocalizarProdutoDoXML(caso.modo, 5, {caso.codigo, caso.codBarras}), caso.produto != 0);
  EXPECT_EQ(link->IdProduto, caso.produto);
}

INSTANTIATE_TEST_SUITE_P(
    Casos, LocalizarProdutoTest,
    ::testing::Values(CasoLocalizacao{"all_by_supplier_code", 0, " X1 ", "", 1},
                      // The code's link is to an inactive product: mode 0 goes on to the manufacturer code.
                      CasoLocalizacao{"all_inactive_link_then_manufacturer", 0, "FAB-9", "7891000100103", 3},
                      CasoLocalizacao{"all_empty_code_then_bar_code", 0, "", "789.1000.100103", 4},
                      CasoLocalizacao{"supplier_code_inactive_product", 1, "FAB-9", "", 0},
                      CasoLocalizacao{"manufacturer_code", 2, "FAB-9", "", 3},
                      CasoLocalizacao{"manufacturer_code_empty", 2, "", "7891000100103", 0},
                      CasoLocalizacao{"bar_code", 3, "X1", "7891000100103", 4},
                      CasoLocalizacao{"bar_code_empty", 3, "X1", "", 0},
                      CasoLocalizacao{"unknown_mode", 7, "X1", "7891000100103", 0}),
    mardo::test::CaseNameOfText());

// A supplier-code match loads the stored link row itself, so QtdeEmbalagem 12 from SetUp comes
// back along with the code.
TEST_F(ProdutoFornecedorTest, AMatchBySupplierCodeLoadsTheWholeLink) {
  std::unique_ptr<TProdutoFornecedor> link = zyl::NewRecord<TProdutoFornecedor>();
  ASSERT_TRUE(link->LocalizarProdutoDoXML(1, 5, {"X1", ""}));
  EXPECT_EQ(link->QtdeEmbalagem, 12);
  EXPECT_EQ(link->Codigo, "X1");
}

// Saving supplier 5's code X1 overwrites the existing row for product 1 instead of adding one,
// leaving a single row for that pair that holds product 4 and the new NCM.
TEST_F(ProdutoFornecedorTest, SavingALinkReplacesTheSuppliersRowOfThatCode) {
  std::unique_ptr<TProdutoFornecedor> link = zyl::NewRecord<TProdutoFornecedor>();
  link->IdProduto = 4;
  link->IdFornecedor = 5;
  link->Codigo = "X1";
  link->CodNCM = "21069090";
  EXPECT_TRUE(link->Save());
  EXPECT_EQ(Contar("TEstProdutoFornecedor", "IdFornecedor = 5 AND Codigo = 'X1'"), 1);
  EXPECT_EQ(Scalar("SELECT IdProduto || '|' || CodNCM FROM TEstProdutoFornecedor WHERE Codigo = 'X1'").AsString(),
            "4|21069090");
  // Without a code nothing is written.
  link->Codigo.clear();
  // Save returns false, and the table keeps its two rows: the replaced X1 link and the FAB-9 link.
  EXPECT_FALSE(link->Save());
  EXPECT_EQ(Contar("TEstProdutoFornecedor"), 2);
}

}  // namespace
}  // namespace vexa
