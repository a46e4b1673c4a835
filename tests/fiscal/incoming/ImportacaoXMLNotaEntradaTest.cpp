/*
 * Tests the import of an incoming NF-e from signed XML text or from a file: header fields,
 * automatic registration of supplier and recipient, the product chosen for each item, and the
 * rules that refuse a document. Each document is the two-item test NF-e, changed where needed,
 * then given a new key and signature, so any later edit of its text breaks the signature. SetUp
 * deletes the supplier and recipient rows of the two CNPJs and makes the recipient's CNPJ the
 * company's. Each test therefore starts with neither party registered and with a recipient that
 * matches. The refusal cases then check that a failed import leaves both counts at 0.
 */
#include "catalog/taxes/ModuloTributario.h"
#include "finance/payables/Fornecedor.h"
#include "fiscal/incoming/NotaFiscalEntrada.h"
#include "fiscal/incoming/ProdutoDestinatario.h"
#include "foundation/data/DatabaseErrors.h"
#include "platform/nfe/NFeXml.h"
#include "tests/fiscal/incoming/NotaEntradaTeste.h"
#include "tests/platform/nfe/NFeTeste.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

namespace vexa::test {
namespace {

// CNPJ of the test document's issuer, registered as supplier on import.
constexpr char kEmitente[] = "11222333000181";
// CNPJ of the test document's recipient, which SetUp makes the current company's.
constexpr char kDestinatario[] = "99888777000114";

// The test document of two items, changed by `ajustar`, with its key and signature made afresh.
std::string Documento(const std::function<void(nfe::TNFe&)>& ajustar = nullptr) {
  nfe::TNFe nfe = nfe::teste::NFe(2);
  // tpNF 0, which the import reports through Saida.
  nfe.ide.tpNF = 0;
  nfe.emit.IE = "110042490114";  // valid check digits: the parties are saved
  nfe.dest.IE = "12345674";
  // The layout keeps three decimals of a weight.
  nfe.transp.vol.clear();
  // Each volume gives net then gross weight, so the two sum to net 1.0 + 0.5 = 1.5 and gross 1.234
  // + 2.001 = 3.235.
  nfe.transp.vol.push_back({1, "CAIXA", "", "", 1.0, 1.234, {}});
  nfe.transp.vol.push_back({1, "CAIXA", "", "", 0.5, 2.001, {}});
  if (ajustar) ajustar(nfe);
  // Key and signature are made after the change, so the adjusted document is signed as it now
  // stands.
  nfe::teste::AtualizarChave(nfe);
  return nfe::teste::Assinado(nfe::WriteXml(nfe));
}

class ImportacaoXMLNotaEntradaTest : public NotaEntradaTeste {
protected:
  void SetUp() override {
    NotaEntradaTeste::SetUp();
    // Clears invoices and operations so that operation 1 can be inserted again in every test.
    Limpar({"TNFNNota", "TNFNOperacaoTributacao", "TNFNOperacao"});
    Exec("INSERT INTO TNFNOperacao (IdOperacao, Descricao, MovimentaEstoque) VALUES (1, 'COMPRA', 'S')");
    // Removes the parties of both CNPJs so the counts start at 0 and the first import registers
    // them.
    Exec("DELETE FROM TPagFornecedor WHERE CPFCNPJ = '" + std::string(kEmitente) + "'");
    Exec("DELETE FROM TGerPessoa WHERE CpfCnpj = '" + std::string(kDestinatario) + "'");
    // The CNPJ check compares the document's recipient with the company's CNPJ, so the company
    // takes the recipient's.
    TDadosEmpresaAtual dados = DadosEmpresaAtual();
    dados.CpfCnpj = kDestinatario;
    SetDadosEmpresaAtual(dados);
  }

  std::unique_ptr<TNotaFiscalEntrada> Importar(const std::string& xml) {
    auto nota = zyl::NewRecord<TNotaFiscalEntrada>();
    nota->ImportarXMLTexto(xml);
    return nota;
  }

  // Runs a count query and parses the first value of its only column.
  int Contar(const std::string& sql) { return std::stoi(Coluna(sql).at(0)); }
  int Fornecedores() {
    return Contar("SELECT COUNT(*) FROM TPagFornecedor WHERE CPFCNPJ = '" + std::string(kEmitente) + "'");
  }
  int Destinatarios() {
    return Contar("SELECT COUNT(*) FROM TGerPessoa WHERE CpfCnpj = '" + std::string(kDestinatario) + "'");
  }
};

TEST_F(ImportacaoXMLNotaEntradaTest, HeaderSupplierRecipientAndGenericItemsOfASignedDocument) {
  const std::string xml = Documento();
  auto nota = Importar(xml);
  // The imported text is kept unchanged in XML.
  EXPECT_TRUE(nota->EntradaComXML);
  EXPECT_EQ(nota->XML, xml);
  EXPECT_TRUE(nota->Saida);  // tpNF 0
  EXPECT_EQ(nota->ChaveAcesso.size(), 44u);
  // Sums of the volumes' weights set in Documento.
  EXPECT_DOUBLE_EQ(nota->PesoBruto, 3.235);
  EXPECT_DOUBLE_EQ(nota->PesoLiquido, 1.5);
  // True only on the import that registered the supplier; the second import below gives false.
  EXPECT_TRUE(nota->FornecedorCadastrado);
  EXPECT_EQ(nota->GetFornecedor().CPFCNPJ, kEmitente);
  EXPECT_EQ(nota->GetFornecedor().Obs, "CADASTRADO AUTOMATICAMENTE ATRAVÉS DE ENTRADA DE NOTA FISCAL POR XML");
  EXPECT_GT(nota->GetIdDestinatario(), 0);
  EXPECT_EQ(Destinatarios(), 1);
  ASSERT_EQ(nota->Itens().Count(), 2);
  const TItemNFEntrada& item = nota->Itens().Item(0);
  EXPECT_FALSE(item.Vinculado);
  // An unlinked item takes product 999 while keeping the XML's own code and NCM.
  EXPECT_EQ(item.IdProduto, 999);
  EXPECT_EQ(item.Codigo, "101");
  EXPECT_EQ(item.NCMCodigo, "21069090");

  // A second import finds both parties.
  auto segunda = Importar(xml);
  // Both parties are found by CNPJ, so no rows are added and the ids match those of the first
  // import.
  EXPECT_FALSE(segunda->FornecedorCadastrado);
  EXPECT_EQ(segunda->GetFornecedor().IdFornecedor, nota->GetFornecedor().IdFornecedor);
  EXPECT_EQ(segunda->GetIdDestinatario(), nota->GetIdDestinatario());
  EXPECT_EQ(Fornecedores(), 1);
  EXPECT_EQ(Destinatarios(), 1);
}

TEST_F(ImportacaoXMLNotaEntradaTest, AFileIsReadAsItStandsAndAMissingOneIsInvalid) {
  const std::string caminho = ::testing::TempDir() + "nota-entrada-importada.xml";
  const std::string xml = Documento();
  // Written in binary so the file's bytes equal the text the import result is compared with.
  std::ofstream(caminho, std::ios::binary) << xml;
  auto nota = zyl::NewRecord<TNotaFiscalEntrada>();
  nota->ImportarXML(caminho);
  EXPECT_EQ(nota->XML, xml);
  std::remove(caminho.c_str());
  // The file no longer exists, which is reported as an invalid DF-e file.
  EXPECT_THROW(zyl::NewRecord<TNotaFiscalEntrada>()->ImportarXML(caminho), EArquivoDFeInvalido);
}

TEST_F(ImportacaoXMLNotaEntradaTest, ASupplierLinkGivesTheProductAndItsPackageFactor) {
  // The first import registers the supplier whose id the link below needs.
  auto primeira = Importar(Documento());
  const int32_t fornecedor = primeira->GetFornecedor().IdFornecedor;
  InserirProduto(45, "REFRIGERANTE LATA");
  // Links product 45 to the supplier's code 101, the first item's code, with 12 units per package.
  Exec("INSERT INTO TEstProdutoFornecedor (IdProduto, IdFornecedor, Codigo, QtdeEmbalagem) VALUES (45, " +
       std::to_string(fornecedor) + ", '101', 12)");
  auto nota = Importar(Documento());
  const TItemNFEntrada& item = nota->Itens().Item(0);
  EXPECT_TRUE(item.Vinculado);
  EXPECT_EQ(item.IdProduto, 45);
  const double qCom = item.ProdutoXML.qCom;
  // The XML's commercial quantity counts packages, so the item holds 12 units per package and its
  // unit value is the total over those units.
  EXPECT_DOUBLE_EQ(item.Quantidade(), 12 * qCom);
  EXPECT_DOUBLE_EQ(item.ValorUnitario, item.TotalBruto() / (12 * qCom));
  // The second item has another code and stays unlinked.
  EXPECT_FALSE(nota->Itens().Item(1).Vinculado);
}

TEST_F(ImportacaoXMLNotaEntradaTest, WithoutTheGenericProductTheItemsAreRefused) {
  // Points the generic-product parameter at an id with no product.
  Parametro(zyl::TParametroEnum::VdaProdutoGenerico, 12345);
  try {
    Importar(Documento());
    FAIL() << "no error";
  } catch (const zyl::ERecordNotFound& e) {
    EXPECT_STREQ(e.what(), "Produto genérico não configurado no sistema");
  }
}

TEST_F(ImportacaoXMLNotaEntradaTest, AProductRecipientRuleDecidesDIFALAndTheSuspensionOfTheSameOperation) {
  // Starts with no rules, so the count at the end is exactly the two saved here.
  Limpar({"TEstProdutoDestinatario"});
  auto primeira = Importar(Documento());
  const std::string cfop = primeira->Itens().Item(0).GetCFOP();
  ASSERT_GE(cfop.size(), 4u);
  auto regra = zyl::NewRecord<TProdutoDestinatario>();
  regra->IdEmitente = primeira->GetFornecedor().IdFornecedor;
  regra->IdDestinatario = primeira->GetIdDestinatario();
  // The padded code still matches the item's code 101, so this rule reaches the first item.
  regra->CodigoProduto = " 101 ";
  regra->DIFALAplica = true;
  regra->ImpostoSuspenso = true;
  regra->CFOP = "9" + cfop.substr(1, 3);  // the same operation in another direction
  ASSERT_TRUE(regra->Save());
  auto regra2 = zyl::NewRecord<TProdutoDestinatario>();
  regra2->IdEmitente = regra->IdEmitente;
  regra2->IdDestinatario = regra->IdDestinatario;
  regra2->CodigoProduto = "102";
  regra2->DIFALAplica = true;
  regra2->ImpostoSuspenso = true;
  regra2->CFOP = "9999";  // another operation
  ASSERT_TRUE(regra2->Save());

  // Item 0's rule has a CFOP that differs only in its first digit and gives both flags; item 1's
  // rule names another operation, so DIFAL applies but the suspension does not.
  auto nota = Importar(Documento());
  EXPECT_TRUE(nota->Itens().Item(0).DIFALAplica);
  EXPECT_TRUE(nota->Itens().Item(0).ImpostoSuspenso);
  EXPECT_TRUE(nota->Itens().Item(1).DIFALAplica);
  EXPECT_FALSE(nota->Itens().Item(1).ImpostoSuspenso);

  // An empty code is neither saved nor found.
  auto vazia = zyl::NewRecord<TProdutoDestinatario>();
  vazia->IdEmitente = regra->IdEmitente;
  vazia->IdDestinatario = regra->IdDestinatario;
  // A code of blanks only.
  vazia->CodigoProduto = "  ";
  EXPECT_FALSE(vazia->Save());
  EXPECT_FALSE(vazia->Localizar(regra->IdEmitente, regra->IdDestinatario, ""));
  EXPECT_EQ(Coluna("SELECT COUNT(*) FROM TEstProdutoDestinatario").at(0), "2");
}

struct TCasoRecusa {
  std::string nome;
  // Makes the document text when the case runs.
  std::function<std::string()> documento;
  // Value of the parameter that checks the recipient's CNPJ against the company's.
  bool validaCNPJ = false;
  std::string mensagem;  // the beginning of the error's text
};

class RecusaImportacaoTest : public ImportacaoXMLNotaEntradaTest, public ::testing::WithParamInterface<TCasoRecusa> {};

TEST_P(RecusaImportacaoTest, NothingIsRegistered) {
  const TCasoRecusa& caso = GetParam();
  // Set per case, so only the CNPJ case compares the recipient.
  Parametro(zyl::TParametroEnum::EstValidaCNPJAoDarEntradaNaNota, caso.validaCNPJ);
  const std::string xml = caso.documento();
  try {
    Importar(xml);
    FAIL() << "accepted";
  } catch (const zyl::ZylException& e) {
    // Compares only the start of the error's text; for XML errors more detail follows it.
    EXPECT_EQ(std::string(e.what()).substr(0, caso.mensagem.size()), caso.mensagem) << e.what();
  }
  // SetUp deleted both parties, so 0 shows the refused import registered neither.
  EXPECT_EQ(Fornecedores(), 0);
  EXPECT_EQ(Destinatarios(), 0);
}

// A signed document with one character of the first xNome changed after signing, so its signature
// no longer matches.
std::string Adulterado() {
  std::string xml = Documento();
  const size_t pos = xml.find("<xNome>");
  // pos + 7 is the first character after "<xNome>"; swapping X and Y makes it differ from what was
  // signed.
  xml[pos + 7] = xml[pos + 7] == 'X' ? 'Y' : 'X';
  return xml;
}

INSTANTIATE_TEST_SUITE_P(
    Casos, RecusaImportacaoTest,
    ::testing::Values(TCasoRecusa{"OtherCompanysCNPJ",
                                  [] { return Documento([](nfe::TNFe& nfe) { nfe.dest.CNPJCPF = "44555666000199"; }); },
                                  true, "CNPJ do destinatário da nota é diferente do CNPJ desta empresa!"},
                      TCasoRecusa{"TamperedByte", Adulterado, false, "Arquivo XML Inválido: "},
                      TCasoRecusa{"EntityDeclaration",
                                  [] {
                                    std::string xml = Documento();
                                    const size_t inicio = xml.find("?>");
                                    // Inserts a DOCTYPE declaring an external entity just after
                                    // the XML declaration, or at the start if there is none; the
                                    // import refuses it as invalid XML.
                                    return xml.insert(inicio == std::string::npos ? 0 : inicio + 2,
                                                      "<!DOCTYPE NFe [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>");
                                  },
                                  false, "Arquivo XML Inválido: "},
                      TCasoRecusa{"NotXML", [] { return std::string("isto não é xml"); }, false,
                                  "Arquivo XML Inválido: "}),
    [](const ::testing::TestParamInfo<TCasoRecusa>& info) { return info.param.nome; });

}  // namespace
}  // namespace vexa::test
