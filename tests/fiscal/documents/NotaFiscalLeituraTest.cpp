/*
 * Tests reading an NF-e or NFC-e XML back into a document, and the municipality check made before
 * emission. It builds on the event-test restaurant fixture, whose sefaz_ records the requests
 * sent. SetUp fixes the default nature, consumer customer, series and layout version and turns off
 * the IBS/CBS tags. Criar takes a document from the factory with a fixed issue moment and a save
 * folder under the test's directory. Item and Destinatario add lines with hand-typed taxes and a
 * customer. The parameterised suites run one built document per case through CarregarXML or
 * through ValidarMunicipio.
 */
#include "catalog/parties/Cidade.h"
#include "fiscal/documents/NotaFiscalPedido.h"
#include "fiscal/satellites/DFePagamento.h"
#include "platform/nfe/NFeException.h"
#include "platform/nfe/NFeXml.h"
#include "tests/fiscal/events/EventosTeste.h"
#include "tests/support/CaseName.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vexa {
namespace {

constexpr double kEmissao = 46369.5;  // 13.12.2026 12:00

// Rounds to two decimals the way the typed tax values must appear: 38.7 * 0.18 = 6.966 becomes
// 6.97.
double Centavos(double valor) {
  return std::round(valor * 100) / 100;
}

// The restaurant of the event tests, issuing NF-e and NFC-e from the factory, with a customer company in
// Campinas.
class NotaFiscalLeituraTest : public teste::EventosNotaTest {
protected:
  void SetUp() override {
    EventosNotaTest::SetUp();
    Parametro(zyl::TParametroEnum::VdaNaturezaPadrao, 1);
    Parametro(zyl::TParametroEnum::VdaClienteConsumidor, 1);
    Parametro(zyl::TParametroEnum::NFeSerie, 2);
    Parametro(zyl::TParametroEnum::NfeVersao, 4.0);
    Parametro(zyl::TParametroEnum::DFeGeraTagsIBSCBS, false);
  }

  // A document as the factory makes it, issued at a fixed moment.
  std::unique_ptr<TNotaFiscal> Criar(int32_t modelo) {
    std::unique_ptr<TNotaFiscal> nota = TNotaFiscalFactory::CriarNota(modelo, 0);
    nota->Configuracoes().PastaSalvar = pasta_ + "/NFe";
    nota->DataEmissaoNota = kEmissao;
    // Day-based date values: the exit time is one hour (1/24 of a day) after issue.
    nota->DataSaida = kEmissao + 1.0 / 24;
    return nota;
  }

  // An item with its taxes as typed (no tax rules in this database): ICMS of CSOSN 900 at 18%, PIS and
  // COFINS of CST 01 and the approximate taxes.
  static void Item(TNotaFiscal& nota, int32_t id, double qtde, double unitario) {
    auto item = std::make_unique<TItemNota>(&nota);
    item->Produto.IdProduto = id;
    item->Produto.Descricao = "PRATO " + std::to_string(id);
    item->Produto.Embalagem = {"UN", 1};
    item->Produto.NCM = "21069090";
    item->ProdutoPrincipal.Unidade = {"UN", 1};
    item->Qtde = qtde;
    item->Unitario = unitario;
    item->AtualizarDadosProduto();
    TTributacaoItem& t = item->GetTributacao();
    // Marking the taxes as typed by hand keeps these values as set here, since the database has no
    // tax rules to derive them.
    t.TribInfManual = true;
    t.RegTrib = nfe::TRegTrib::RTSimplesNacional;
    t.CFOP = "5102";
    // Every tax base is the line total; for item 2 of the reload test that is 3 * 12.9 = 38.7.
    const double base = qtde * unitario;
    nfe::TICMS& icms = t.Imposto.ICMS;
    icms.CSOSN = nfe::TCSOSNIcms::csosn900;
    icms.vBC = base;
    icms.pICMS = 18;
    icms.vICMS = Centavos(base * 0.18);
    // PIS is reset to a blank value before its fields are set.
    t.Imposto.PIS = {};
    t.Imposto.PIS.CST = nfe::TCSTPisCofins::pc01;
    t.Imposto.PIS.vBC = base;
    t.Imposto.PIS.pPIS = 0.65;
    t.Imposto.PIS.vPIS = Centavos(base * 0.0065);
    t.Imposto.COFINS.CST = nfe::TCSTPisCofins::pc01;
    t.Imposto.COFINS.vBC = base;
    t.Imposto.COFINS.pCOFINS = 3;
    t.Imposto.COFINS.vCOFINS = Centavos(base * 0.03);
    t.Imposto.vTotTrib = Centavos(base * 0.1345);
    nota.AdicionarItem(std::move(item));
  }

  // The customer company in Campinas.
  static void Destinatario(TNotaFiscal& nota) {
    TDFeDestinatario& d = nota.Destinatario();
    d.SetCnpjCpf("33.444.555/0001-72");
    d.SetNome("Distribuidora Campinas Ltda");
    d.SetIE("244555666777");
    d.indIEDest = nfe::TIndIEDest::inContribuinte;
    d.Atividade = 2;
    TNFEndereco& e = d.Endereco();
    e.Endereco = "AVENIDA BRASIL";
    e.Numero = "500";
    e.Bairro = "JARDIM GUANABARA";
    e.CEP = "13070-000";
    // The municipality and country are given as territories with their codes, so the municipality
    // check and the reader see code 3509502 and UF SP.
    e.DefinirTerritorios(CriarTerritorio(3509502, "CAMPINAS"), "SP", CriarTerritorio(1058, "BRASIL"));
  }
};

// ---- a document built and signed here, read into a fresh one -------------------------------------------------

struct LeituraCaso {
  const char* Text;
  int32_t Modelo;
  bool ComDestinatario;
  bool ComFatura;
  // The NFC-e cases build with 9, so either way an NFC-e is expected to read back as 9.
  int32_t modFrete;  // as built; an NFC-e always reads as no transport
};

class NotaFiscalReleituraTest : public NotaFiscalLeituraTest, public testing::WithParamInterface<LeituraCaso> {};

TEST_P(NotaFiscalReleituraTest, TheLoadedDocumentHasTheBuiltOnesFieldsAndTotals) {
  const LeituraCaso& c = GetParam();
  auto nota = Criar(c.Modelo);
  Item(*nota, 1, 2, 1.5);
  Item(*nota, 2, 3, 12.9);
  if (c.ComDestinatario) Destinatario(*nota);
  if (c.ComFatura) {
    TDFeFatura& fatura = nota->Fatura();
    fatura.nFat = "000123";
    fatura.AdicionarDuplicata({"001", zyl::TDateTime(kEmissao + 30), 20});
    // The second instalment takes the rest of vNF, so the two instalments add up to the document
    // total.
    fatura.AdicionarDuplicata({"002", zyl::TDateTime(kEmissao + 60), nota->Totais.vNF - 20});
    fatura.vLiq = fatura.vOrig;
  }
  nota->GetTransporte().modFrete = c.modFrete;
  nota->GetPagamentos().AdicionarForma(kPagDinheiro, "", nota->Totais.vNF);
  // GetXML builds and signs the document; any validation message recorded on the way fails the
  // case at the next line.
  const std::string xml = nota->GetXML();  // built and signed now
  ASSERT_EQ(nota->Validacao.Count(), 0u) << nota->Validacao.Text();
  const nfe::TNFe& montada = nota->NFe();

  // Starting from the opposite model shows that the model, print type and series are taken from
  // the XML and not kept from the document that reads it.
  auto lida = TNotaFiscalFactory::CriarNota(c.Modelo == 55 ? 65 : 55, 0);  // of the other model until read
  lida->CarregarXML(xml);

  EXPECT_EQ(lida->Modelo, c.Modelo);
  EXPECT_EQ(lida->Versao, nota->Versao);
  EXPECT_EQ(lida->TipoEmissao, nota->TipoEmissao);
  EXPECT_EQ(lida->Ambiente, nota->Ambiente);
  EXPECT_EQ(lida->SerieNota, nota->Serie());
  EXPECT_EQ(lida->nNF, nota->nNF);
  EXPECT_EQ(lida->Chave, nota->Chave);
  EXPECT_EQ(lida->NaturezaOperacao(), "VENDA DE MERCADORIA");
  // The built payments state no term, so FormaPagto reads 0; the outside-document test below reads
  // 1 when a term is present.
  EXPECT_EQ(lida->FormaPagto, 0);  // the payments state no term
  EXPECT_EQ(lida->tpNF, nota->TipoNF());
  EXPECT_EQ(lida->GetTransporte().modFrete, c.Modelo == 65 ? 9 : c.modFrete);
  EXPECT_EQ(lida->Xml_NFe, xml);
  // Print type follows the model read: 4 for NFC-e, 1 for NF-e.
  EXPECT_EQ(lida->Configuracoes().Impressao.TipoImpressao, c.Modelo == 65 ? 4 : 1);
  // No answer yet: read back as sent without a final answer.
  EXPECT_EQ(lida->Protocolo.cStat, 0);
  EXPECT_EQ(lida->Situacao, 1);

  const TDFeEmitente& emitente = lida->Configuracoes().Emitente();
  EXPECT_EQ(emitente.CnpjCpf(), "11222333000181");
  EXPECT_EQ(emitente.RazaoSocial, "RESTAURANTE BOM SABOR LTDA");
  EXPECT_EQ(emitente.IE(), "111222333444");
  // The issuer's data comes from the XML: the restaurant's CNPJ, IE and municipality 3550308,
  // under the Simples Nacional regime.
  EXPECT_EQ(emitente.Endereco().Municipio().Codigo, 3550308);
  EXPECT_EQ(emitente.CRT, nfe::TRegimeTributario::crtSimplesNacional);
  const TDFeDestinatario& destinatario = lida->Destinatario();
  // The CNPJ is read back as digits only, with the mask typed in Destinatario removed.
  EXPECT_EQ(destinatario.CnpjCpf(), c.ComDestinatario ? "33444555000172" : "");
  if (c.ComDestinatario) {
    EXPECT_EQ(destinatario.Nome(), "Distribuidora Campinas Ltda");
    EXPECT_EQ(destinatario.Endereco().Municipio().Codigo, 3509502);
    EXPECT_EQ(destinatario.Endereco().GetUF(), "SP");
  }

  ASSERT_EQ(lida->Itens().GetCount(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    const TItemNota& original = nota->Itens().GetItem(i);
    const TItemNota& item = lida->Itens().GetItem(i);
    // The item code is compared with CodigoProdutoXML, the form the code is written in the XML,
    // not with the internal product id.
    EXPECT_EQ(item.CodigoProduto, original.CodigoProdutoXML());
    EXPECT_EQ(item.Descricao, original.Descricao);
    EXPECT_EQ(item.Qtde, original.Qtde);
    EXPECT_DOUBLE_EQ(item.Unitario, original.Unitario);
    EXPECT_DOUBLE_EQ(item.TotalBruto, original.TotalBruto);
    EXPECT_EQ(item.NCM, "21069090");
    EXPECT_EQ(item.GetCFOP(), "5102");
    EXPECT_DOUBLE_EQ(item.Tributacao().Imposto.ICMS.vICMS, original.Tributacao().Imposto.ICMS.vICMS);
  }

  const TDFeTotais& t = lida->Totais;
  EXPECT_DOUBLE_EQ(t.vProd, nota->Totais.vProd);
  EXPECT_DOUBLE_EQ(t.vNF, nota->Totais.vNF);
  EXPECT_DOUBLE_EQ(t.vBC, nota->Totais.vBC);
  EXPECT_DOUBLE_EQ(t.vICMS, nota->Totais.vICMS);
  EXPECT_DOUBLE_EQ(t.vPIS, nota->Totais.vPIS);
  EXPECT_DOUBLE_EQ(t.vCOFINS, nota->Totais.vCOFINS);
  // The federal approximate-tax total is read from the built document's vTotTrib, which must be
  // positive here because each line carries 13.45% of its base.
  EXPECT_DOUBLE_EQ(t.vTribFederal, montada.total.ICMSTot.vTotTrib);
  EXPECT_GT(t.vTribFederal, 0);

  const TDFeFatura& fatura = lida->Fatura();
  EXPECT_EQ(fatura.nFat, c.ComFatura ? "000123" : "");
  ASSERT_EQ(fatura.Duplicatas.size(), c.ComFatura ? 2u : 0u);
  if (c.ComFatura) {
    EXPECT_EQ(fatura.vOrig, nota->Fatura().vOrig);
    EXPECT_EQ(fatura.Duplicatas[1].nDup, "002");
    // The due date reads back as a date alone, so the half-day of the issue moment drops off.
    EXPECT_EQ(fatura.Duplicatas[1].dVenc.Value(), kEmissao - 0.5 + 60);
    EXPECT_DOUBLE_EQ(fatura.Duplicatas[1].vDup, nota->Totais.vNF - 20);
  }
}

// Each case's text names the generated test instance.
INSTANTIATE_TEST_SUITE_P(Documentos, NotaFiscalReleituraTest,
                         testing::Values(LeituraCaso{"NFCe of an unnamed consumer", 65, false, false, 9},
                                         LeituraCaso{"NFCe of a named customer", 65, true, false, 9},
                                         LeituraCaso{"NFe with recipient and invoice", 55, true, true, 1}),
                         mardo::test::CaseNameOfText());

// An outside document says what our building never writes: the payment's term and a carrier's freight.
TEST_F(NotaFiscalLeituraTest, TheTermOfPaymentAndTheFreightComeFromTheXml) {
  const nfe::TNFe nfe = nfe::teste::NFe(2);
  auto lida = Criar(65);
  lida->CarregarXML(nfe::WriteXml(nfe));
  // A document of model 55 read into an NFC-e switches both the document and its configuration to
  // 55.
  EXPECT_EQ(lida->Modelo, 55);
  EXPECT_EQ(lida->Configuracoes().Modelo, 55);
  EXPECT_EQ(lida->FormaPagto, 1);
  EXPECT_EQ(lida->GetTransporte().modFrete, 0);
  EXPECT_EQ(lida->SerieNota, 2);
  EXPECT_EQ(lida->nNF, 4567);
  EXPECT_EQ(lida->Destinatario().Endereco().GetUF(), "RJ");
  EXPECT_EQ(lida->Fatura().nFat, "4567");
}

TEST_F(NotaFiscalLeituraTest, TheAuthorisedFileOfTheAuthorityBringsItsProtocolAndSituation) {
  auto nota = Criar(65);
  Item(*nota, 1, 2, 1.5);
  nota->GetPagamentos().AdicionarForma(kPagDinheiro, "", nota->Totais.vNF);
  // A no-op wait keeps the send from pausing between calls to the web service.
  nota->EsperaWebService = [](std::chrono::milliseconds) {};
  // Saving and sending each run in their own transaction, as they would in use.
  zyl::RunInTransaction([&] { nota->Save(); });
  TProtocoloSEFAZ protocolo;
  zyl::RunInTransaction([&] { nota->Enviar(protocolo); });
  ASSERT_EQ(nota->Situacao, 2) << nota->Validacao.Text();
  // After authorisation the stored XML carries the nfeProc envelope with the protocol, which the
  // read below relies on.
  ASSERT_NE(nota->Xml_NFe.find("<nfeProc"), std::string::npos);

  auto lida = Criar(65);
  lida->CarregarXML(nota->Xml_NFe);

  EXPECT_EQ(lida->Situacao, 2);
  EXPECT_EQ(lida->Protocolo.cStat, 100);
  EXPECT_EQ(lida->Protocolo.xMotivo, "Autorizado o uso da NF-e");
  EXPECT_EQ(lida->Protocolo.Protocolo, "135000000000001");
  EXPECT_EQ(lida->Protocolo.digVal, protocolo.digVal);
  EXPECT_FALSE(lida->Protocolo.digVal.empty());
  // Protocol time is compared within one second, 1/86400 of a day.
  EXPECT_NEAR(lida->Protocolo.DataHora, protocolo.DataHora, 1.0 / 86400);
  EXPECT_EQ(lida->Chave, nota->Chave);
  EXPECT_EQ(lida->Xml_NFe, nota->Xml_NFe);
  // Read back, the authorised document is what the component holds, to the byte.
  EXPECT_EQ(lida->ComponenteNFe().GerarXML(), nfe::WriteXml(nfe::ReadXml(nota->Xml_NFe)));
}

TEST_F(NotaFiscalLeituraTest, ABlankTextDoesNothingAndAnotherDocumentIsRefusedBeforeAnythingChanges) {
  auto nota = Criar(55);
  nota->Situacao = 3;
  nota->Xml_NFe = "guardado";
  // Whitespace-only text is treated as blank and leaves the stored XML and situation alone.
  nota->CarregarXML(" \r\n ");
  EXPECT_EQ(nota->Xml_NFe, "guardado");
  EXPECT_EQ(nota->Situacao, 3);

  // An XML of another document type and text that is not XML both throw before any field is
  // touched, as the checks that follow show.
  EXPECT_THROW(nota->CarregarXML("<NFCom xmlns=\"http://www.portalfiscal.inf.br/nfcom\"/>"), nfe::XmlError);
  EXPECT_THROW(nota->CarregarXML("não é XML"), nfe::XmlError);
  EXPECT_EQ(nota->Xml_NFe, "guardado");
  EXPECT_EQ(nota->Situacao, 3);
  EXPECT_EQ(nota->Modelo, 55);
}

// ---- the municipality check before emission ------------------------------------------------------------------

struct MunicipioCaso {
  const char* Text;
  int32_t Modelo;
  int32_t CodigoEmitente;
  int32_t CodigoDestinatario;  // 0: no named recipient
  uint8_t DestOperacao;
  const char* Mensagem;  // what ValidarMunicipio raises; empty when it passes
};

class ValidarMunicipioTest : public NotaFiscalLeituraTest, public testing::WithParamInterface<MunicipioCaso> {};

TEST_P(ValidarMunicipioTest, AWrongCodeIsNamedBeforeRulesSignatureAndSchema) {
  const MunicipioCaso& c = GetParam();
  // City 1 is the issuer's city in this fixture, so changing its code sets the issuer municipality
  // code the check sees.
  Exec("UPDATE TGerCidade SET CodigoIBGE=" + std::to_string(c.CodigoEmitente) + " WHERE IdCidade=1");
  auto nota = Criar(c.Modelo);
  Item(*nota, 1, 2, 1.5);
  nota->GetPagamentos().AdicionarForma(kPagDinheiro, "", nota->Totais.vNF);
  if (c.CodigoDestinatario != 0) {
    Destinatario(*nota);
    // Replaces the Campinas territory with the case's code, keeping the name CAMPINAS that the
    // error message quotes.
    nota->Destinatario().Endereco().DefinirTerritorios(CriarTerritorio(c.CodigoDestinatario, "CAMPINAS"), "SP",
                                                       CriarTerritorio(1058, "BRASIL"));
  }
  nota->DestOperacao = c.DestOperacao;

  std::string mensagem;
  try {
    // The test calls the check directly and collects its message, empty when nothing is raised.
    nota->ValidarMunicipio();
  } catch (const nfe::ENFeException& e) {
    mensagem = e.what();
  }
  if (std::string(c.Mensagem).empty())
    EXPECT_EQ(mensagem, "");
  else
    EXPECT_NE(mensagem.find(c.Mensagem), std::string::npos) << mensagem;
  // A check only: nothing sent, nothing stored.
  EXPECT_TRUE(sefaz_->Pedidos().empty());
  EXPECT_TRUE(nota->Xml_NFe.empty());
}

// Code 4305871 passes though numbered outside the rule. Codes one off in the last digit (3550307,
// 3509503) are refused by name. An NFC-e with destination 1 fails with the internal-operation
// message.
INSTANTIATE_TEST_SUITE_P(
    Documentos, ValidarMunicipioTest,
    testing::Values(
        MunicipioCaso{"NFCe with valid codes passes", 65, 3550308, 0, 0, ""},
        MunicipioCaso{"NFe to a customer with valid codes passes", 55, 3550308, 3509502, 0, ""},
        MunicipioCaso{"issuer in a municipality numbered outside the rule passes", 65, 4305871, 0, 0, ""},
        MunicipioCaso{"wrong issuer digit", 65, 3550307, 0, 0, "Código do município SAO PAULO está incorreto"},
        MunicipioCaso{"wrong recipient digit", 55, 3550308, 3509503, 0, "Código do município CAMPINAS está incorreto"},
        MunicipioCaso{"an interstate NFCe breaks a business rule", 65, 3550308, 0, 1,
                      "NFC-e: somente operação interna (idDest 1)"}),
    mardo::test::CaseNameOfText());

}  // namespace
}  // namespace vexa
