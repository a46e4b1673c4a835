/*
 * Tests how a fiscal document, model 55 (NF-e) or model 65 (NFC-e), is assembled into its
 * electronic layout. Each test seeds cities, company 1 and nature 1 in the session database,
 * builds a document with the fixture's helpers, and calls Preparar or Montar. It then checks the
 * resulting NFe structure, the generated XML or the saved row. SetUp must run before Nova and
 * Item, because they rely on the seeded rows, the parameters, the current-company data and the
 * settings store; TearDown removes the last two. Parameterised suites cover the choices that
 * depend on status, delivery, recipient, state, transport and schema options, and each case is
 * named by its Nome field.
 */
#include "catalog/parties/DadosEmpresaAtual.h"
#include "fiscal/documents/NotaFiscal.h"
#include "fiscal/satellites/DFePagamento.h"
#include "foundation/util/Clock.h"
#include "foundation/util/Files.h"
#include "platform/nfe/NFeXml.h"
#include "platform/nfe/SchemaValidator.h"
#include "tests/platform/nfe/NFeTeste.h"
#include "tests/support/ConfiguracoesTeste.h"
#include "tests/support/SessaoTeste.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace vexa {
namespace {

using mardo::test::SessaoComParametrosTest;
using zyl::TParametroEnum;

// Test subclass whose CarregarXML only stores the given text in Xml_NFe. The tests set Xml_NFe
// directly and let Preparar decide whether that stored text becomes the document.
class TNotaMontagemTeste : public TNotaFiscal {
public:
  using TNotaFiscal::TNotaFiscal;
  void CarregarXML(const std::string& xml) override { Xml_NFe = xml; }
};

// Issue time shared by every test. Nova sets the exit one hour later (kHoje + 1/24), and the
// delivery test subtracts the 0.5 fraction to reach the start of the day.
constexpr double kHoje = 46369.5;  // 13.12.2026 12:00

// Company 1 issues from São Paulo (simplified regime); its city is switched per test where the state matters.
class NotaFiscalMontagemTest : public SessaoComParametrosTest {
protected:
  // The base SetUp runs first so that the session and parameters exist before any table is emptied
  // or seeded.
  void SetUp() override {
    SessaoComParametrosTest::SetUp();
    // Empties every table the tests write to, so document numbers, ids and stored rows start fresh
    // in each test.
    Limpar({"TNFeNota", "TNFeGuiaTransito", "TNFeDefensivo", "TEstNatureza", "TGerEmpresa", "TNFEProdutos",
            "TEstProdutoMovimento", "TEstProdutoMovimentoTributos", "TNFEPagamentos", "TNFEDestinatario", "TNFETransp",
            "TNFETransp_Vol"});
    // The three city ids are deleted before they are inserted, so the inserts cannot hit an
    // existing key.
    Exec("DELETE FROM TGerCidade WHERE IdCidade IN (3998, 4000, 4001)");
    Exec(
        "INSERT INTO TGerCidade (IdCidade, Nome, Tipo, CEP, CodigoIBGE, UF, IdPais) VALUES "
        "(3998, 'São Paulo', 'M', '01000-000', 3550308, 'SP', 1058)");
    Exec(
        "INSERT INTO TGerCidade (IdCidade, Nome, Tipo, CEP, CodigoIBGE, UF, IdPais) VALUES "
        "(4000, 'Curitiba', 'M', '80000-000', 4106902, 'PR', 1058)");
    Exec(
        "INSERT INTO TGerCidade (IdCidade, Nome, Tipo, CEP, CodigoIBGE, UF, IdPais) VALUES "
        "(4001, 'Rio de Janeiro', 'M', '20000-000', 3304557, 'RJ', 1058)");
    // Company 1 is stored with a punctuated CNPJ, CEP and phone and an accented city. The issuer
    // test expects these as bare digits and plain letters in the layout.
    Exec(
        "INSERT INTO TGerEmpresa (Codigo, RazaoSocial, NomeFantasia, Pessoa, CpfCnpj, RGIE, CNAE, CRT, Endereco, "
        "Numero, Bairro, IdCidade, CEP, Telefone) VALUES (1, 'Cantina Bella Restaurante Ltda', 'Cantina Bella', "
        "'J', '11.222.333/0001-81', '111222333444', '5611201', '1', 'Rua das Flores', '100', 'Centro', 3998, "
        "'01001-000', '(11) 3333-4444')");
    // Nature 1 supplies DescricaoNF, which becomes natOp, and Mensagem, which shows up as a line
    // of the additional information.
    Exec(
        "INSERT INTO TEstNatureza (IdNatureza, Descricao, DescricaoNF, TipoOperacao, Mensagem) VALUES "
        "(1, 'VENDA', 'VENDA DE MERCADORIA', 1, 'DOCUMENTO EMITIDO POR ME OU EPP')");
    // The in-memory current company must agree with row 1: simplified regime, issuing from SP.
    TDadosEmpresaAtual empresa;
    empresa.CRT = nfe::TRegimeTributario::crtSimplesNacional;
    empresa.UF = "SP";
    SetDadosEmpresaAtual(empresa);
    // Points new documents at nature 1 and switches off item grouping and the IBS/CBS tags; the
    // delivery and schema suites turn the tags back on per case.
    Parametro(TParametroEnum::VdaNaturezaPadrao, std::string("1"));
    Parametro(TParametroEnum::NFCeAgruparItens, false);
    Parametro(TParametroEnum::DFeGeraTagsIBSCBS, false);
    // The fixture keeps a reference to the store it installs globally. The technical-responsible
    // tests read these four values, and one test clears the store to see the group left out.
    configuracoes_ = std::make_shared<mardo::test::TConfiguracoesTeste>();
    configuracoes_->Definir("Fiscal", "RespTecCNPJ", "99.888.777/0001-66");
    configuracoes_->Definir("Fiscal", "RespTecContato", "Suporte Mardo");
    configuracoes_->Definir("Fiscal", "RespTecEmail", "suporte@mardo.example");
    configuracoes_->Definir("Fiscal", "RespTecFone", "(41) 3000-0000");
    zyl::SetSettingsStore(configuracoes_);
  }
  // Undoes the two global settings before the base teardown, so no later test inherits this
  // fixture's store or company data.
  void TearDown() override {
    zyl::SetSettingsStore(nullptr);
    SetDadosEmpresaAtual(std::nullopt);
    SessaoComParametrosTest::TearDown();
  }

  // Returns a fresh document of the given model with fixed issue and exit times, so assertions do
  // not depend on the real clock.
  static std::unique_ptr<TNotaMontagemTeste> Nova(int32_t modelo) {
    auto nota = zyl::NewRecord<TNotaMontagemTeste>();
    nota->Iniciar(modelo);
    nota->Configuracoes().Impressao.TextoProcon.clear();  // an empty parameter reads as its default text
    nota->DataEmissaoNota = kHoje;
    // One hour after issue; only an NF-e carries it into dhSaiEnt.
    nota->DataSaida = kHoje + 1.0 / 24;
    return nota;
  }

  // An item of the simplified regime (CSOSN 102), paid for in cash with the others.
  static TItemNota& Item(TNotaFiscal& nota, int32_t id, double qtde, double unitario) {
    // The item is built with the document as its owner. Its product and tax fields are filled
    // before ownership passes to Itens().
    auto item = std::make_unique<TItemNota>(&nota);
    item->Produto.IdProduto = id;
    item->Produto.Descricao = "PRATO " + std::to_string(id);
    item->Produto.Embalagem = {"UN", 1};
    item->Produto.NCM = "21069090";
    item->ProdutoPrincipal.Unidade = {"UN", 1};
    item->Qtde = qtde;
    item->Unitario = unitario;
    // Product data is refreshed before the tax fields below are set, so those tax fields are the
    // item's final values.
    item->AtualizarDadosProduto();
    TTributacaoItem& t = item->GetTributacao();
    t.RegTrib = nfe::TRegTrib::RTSimplesNacional;
    t.CFOP = "5102";
    t.Imposto.ICMS.CSOSN = nfe::TCSOSNIcms::csosn102;
    t.Imposto.PIS.CST = nfe::TCSTPisCofins::pc49;
    t.Imposto.COFINS.CST = nfe::TCSTPisCofins::pc49;
    // The reference is taken before std::move empties item. It stays valid after the move because
    // the object on the heap does not move.
    TItemNota& adicionado = *item;
    nota.Itens().Adicionar(std::move(item));
    return adicionado;
  }

  // Changes only the city of the company row; the current-company data installed in SetUp keeps UF
  // "SP". Tests use it when the issuer's state must differ.
  static void MudarCidadeEmpresa(int32_t idCidade) {
    Exec("UPDATE TGerEmpresa SET IdCidade=" + std::to_string(idCidade) + " WHERE Codigo=1");
  }

  std::shared_ptr<mardo::test::TConfiguracoesTeste> configuracoes_;
};

// ---- stored XML against rebuilding ---------------------------------------------------------------------------

struct SituacaoCaso {
  // Used as the generated test name, so it must be a valid identifier.
  const char* Nome;
  // Status code put on the document. The case names read 2 as authorised, 5 as cancelled, 3 as
  // rejected and 0 as pending.
  uint8_t Situacao;
  bool ComXml;
  bool Carregada;  // the stored XML is the document
};

class NotaFiscalMontagemSituacaoTest : public NotaFiscalMontagemTest,
                                       public ::testing::WithParamInterface<SituacaoCaso> {};

// The stored XML's natOp differs from nature 1's DescricaoNF, so the natOp seen after Preparar
// shows which path was taken.
TEST_P(NotaFiscalMontagemSituacaoTest, ASentDocumentWithXmlIsLoadedAnyOtherIsRebuilt) {
  const SituacaoCaso& c = GetParam();
  auto nota = Nova(65);
  Item(*nota, 1, 2, 1.5);
  nfe::TNFe armazenada = nfe::teste::NFCe(1);
  armazenada.ide.natOp = "TEXTO DO XML AUTORIZADO";
  nota->Situacao = c.Situacao;
  // Without this line Xml_NFe stays empty, which forces a rebuild even for an authorised status.
  if (c.ComXml) nota->Xml_NFe = nfe::WriteXml(armazenada);

  nota->Preparar();
  // Whichever path is taken, the component holds exactly one document.
  ASSERT_EQ(nota->ComponenteNFe().Notas.size(), 1u);
  const nfe::TNFe& nfe = nota->NFe();
  if (c.Carregada) {
    // The loaded document must equal a fresh parse of the stored XML in every field.
    EXPECT_EQ(nfe, nfe::ReadXml(nota->Xml_NFe));
  } else {
    // The rebuilt document takes natOp from the nature, an Id of "NFe" plus the key, and one det
    // entry for the single item.
    EXPECT_EQ(nfe.ide.natOp, "VENDA DE MERCADORIA");
    EXPECT_EQ(nfe.Id, "NFe" + nota->Chave);
    ASSERT_EQ(nfe.det.size(), 1u);
  }
}

// XML is loaded only for statuses 2 and 5 that have stored text. Status 2 without text, and
// statuses 3 and 0 even with text, are rebuilt.
INSTANTIATE_TEST_SUITE_P(Casos, NotaFiscalMontagemSituacaoTest,
                         ::testing::Values(SituacaoCaso{"AuthorisedWithXmlIsLoaded", 2, true, true},
                                           SituacaoCaso{"CancelledWithXmlIsLoaded", 5, true, true},
                                           SituacaoCaso{"AuthorisedWithoutXmlIsRebuilt", 2, false, false},
                                           SituacaoCaso{"RejectedIsRebuilt", 3, true, false},
                                           SituacaoCaso{"PendingIsRebuilt", 0, true, false}),
                         [](const ::testing::TestParamInfo<SituacaoCaso>& info) {
                           // Makes the case's Nome the suffix of the test name.
                           return std::string(info.param.Nome);
                         });

// A rejection protocol (cStat 225) must not reach protNFe, while an authorisation is copied field
// by field.
TEST_F(NotaFiscalMontagemTest, ARebuiltDocumentCarriesOnlyAnAuthorisationNotARejection) {
  auto rejeitada = Nova(65);
  Item(*rejeitada, 1, 1, 10);
  rejeitada->Situacao = 3;
  rejeitada->Protocolo.cStat = 225;
  rejeitada->Protocolo.xMotivo = "Rejeicao: Falha no Schema XML";
  rejeitada->Preparar();
  // Sent again as a plain NFe: a protocol would make it a processed document that cannot be signed.
  EXPECT_EQ(rejeitada->NFe().protNFe, nfe::TProtNFe{});
  // The generated XML must not be wrapped as a processed document.
  EXPECT_EQ(rejeitada->ComponenteNFe().GerarXML().find("nfeProc"), std::string::npos);

  auto autorizada = Nova(65);
  Item(*autorizada, 1, 1, 10);
  autorizada->Situacao = 2;
  autorizada->Protocolo.cStat = 100;
  autorizada->Protocolo.xMotivo = "Autorizado o uso da NF-e";
  autorizada->Protocolo.Protocolo = "135260000000001";
  autorizada->Protocolo.digVal = "abc=";
  // dhRecbto is copied from Protocolo.DataHora unchanged.
  autorizada->Protocolo.DataHora = kHoje;
  autorizada->Preparar();
  const nfe::TProtNFe& prot = autorizada->NFe().protNFe;
  // chNFe is taken from the document's key, which is not set on Protocolo.
  EXPECT_EQ(prot.chNFe, autorizada->Chave);
  EXPECT_EQ(prot.nProt, "135260000000001");
  EXPECT_EQ(prot.cStat, 100);
  EXPECT_EQ(prot.digVal, "abc=");
  EXPECT_DOUBLE_EQ(prot.dhRecbto, kHoje);
}

// Montar refreshes the description and NCM changed after Item(). With TribInfManual set, the CFOP
// typed in Item() survives into the layout.
TEST_F(NotaFiscalMontagemTest, MontarRefreshesTheItemsProductDataBeforeBuilding) {
  auto nota = Nova(65);
  TItemNota& item = Item(*nota, 1, 1, 10);
  item.GetTributacao().TribInfManual = true;  // taxes typed by hand stay as they are
  item.Produto.Descricao = "PRATO DO DIA";
  item.Produto.NCM = "19023000";
  nota->Montar();
  ASSERT_EQ(nota->NFe().det.size(), 1u);
  EXPECT_EQ(nota->NFe().det[0].Prod.xProd, "PRATO DO DIA");
  EXPECT_EQ(nota->NFe().det[0].Prod.NCM, "19023000");
  EXPECT_EQ(nota->NFe().det[0].Prod.CFOP, "5102");
}

// Preparar draws the number, id and 44-character key on the first call and reuses them on the
// next. The layout's cNF and cDV are read back from the key.
TEST_F(NotaFiscalMontagemTest, PreparingDrawsNumberIdAndKeyOnceAndTheKeyGivesTheNumericCode) {
  auto nota = Nova(65);
  Item(*nota, 1, 1, 10);
  nota->Preparar();
  EXPECT_GT(nota->nNF, 0);
  EXPECT_GT(nota->IdNota, 0);
  ASSERT_EQ(nota->Chave.size(), 44u);
  const nfe::TIde& ide = nota->NFe().ide;
  EXPECT_EQ(ide.nNF, nota->nNF);
  // With the key used in the return test, substr(35, 8) is "00000001", giving cNF 1. Its last
  // character, '3', gives cDV 3.
  EXPECT_EQ(ide.cNF, std::stoi(nota->Chave.substr(35, 8)));
  EXPECT_EQ(ide.cDV, nota->Chave[43] - '0');
  // State code 35 and the municipality code both come from the company's city row 3998.
  EXPECT_EQ(ide.cUF, 35);
  EXPECT_EQ(ide.cMunFG, 3550308);

  const int32_t numero = nota->nNF;
  const std::string chave = nota->Chave;
  // The second call keeps the number and key, and still leaves only one document in the component.
  nota->Preparar();
  EXPECT_EQ(nota->nNF, numero);
  EXPECT_EQ(nota->Chave, chave);
  EXPECT_EQ(nota->ComponenteNFe().Notas.size(), 1u);
}

// ---- identification ------------------------------------------------------------------------------------------

TEST_F(NotaFiscalMontagemTest, OnlyAnNFeCarriesTheExitDateAndSalesAwayFromTheCounterSayThereIsNoIntermediary) {
  // NFC-e case: no exit date, indIntermed left at -1, and the final-consumer flag set for the
  // anonymous consumer.
  auto nfce = Nova(65);
  Item(*nfce, 1, 1, 10);
  nfce->IndPres = 1;
  nfce->Preparar();
  EXPECT_EQ(nfce->NFe().ide.dhSaiEnt, 0);
  EXPECT_EQ(nfce->NFe().ide.mod, nfe::TModeloDF::moNFCe);
  EXPECT_EQ(nfce->NFe().ide.indIntermed, -1);
  EXPECT_EQ(nfce->NFe().ide.indFinal, 1);  // the anonymous consumer

  // NF-e case: presence 4 yields indIntermed 0. A recipient with Atividade 5 yields indFinal 0.
  auto nfe = Nova(55);
  Item(*nfe, 1, 1, 10);
  nfe->IndPres = 4;  // home delivery
  nfe->Destinatario().Atividade = 5;
  nfe->Preparar();
  const nfe::TIde& ide = nfe->NFe().ide;
  EXPECT_DOUBLE_EQ(ide.dhSaiEnt, kHoje + 1.0 / 24);
  EXPECT_DOUBLE_EQ(ide.dhEmi, kHoje);
  EXPECT_EQ(ide.mod, nfe::TModeloDF::moNFe);
  EXPECT_EQ(ide.indPres, nfe::TPresencaComprador::pcEntregaDomicilio);
  EXPECT_EQ(ide.indIntermed, 0);
  EXPECT_EQ(ide.indFinal, 0);
  EXPECT_EQ(ide.natOp, "VENDA DE MERCADORIA");
  // Fixed values the assembly writes for the test environment, normal emission and a normal
  // purpose.
  EXPECT_EQ(ide.tpAmb, 2);
  EXPECT_EQ(ide.tpEmis, 1);
  EXPECT_EQ(ide.finNFe, 1);
  // rfind with position 0 returns 0 only when verProc starts with the prefix.
  EXPECT_EQ(ide.verProc.rfind("MardoAPI-", 0), 0u);
}

struct EntregaCaso {
  const char* Nome;
  int32_t Modelo;
  // Model of the document, 55 or 65.
  bool Parametro401;
  // Value given to DFeGeraTagsIBSCBS for the case.
  int32_t ModFrete;
  // Value of modFrete on the transport.
  bool Prevista;
};

class NotaFiscalMontagemEntregaTest : public NotaFiscalMontagemTest,
                                      public ::testing::WithParamInterface<EntregaCaso> {};

// The forecast is counted from the clock, not from the issue date. The clock reads kHoje + 3.25 =
// 46372.75. Its day start is 46372 (kHoje − 0.5 + 3), and ten days on gives 46382.
TEST_P(NotaFiscalMontagemEntregaTest, DeliveryIsForeseenTenDaysAheadWhenTheIssuerSendsTheGoods) {
  const EntregaCaso& c = GetParam();
  // Every read of the clock inside this test returns the fixed value.
  zyl::TClockOverride relogio(std::make_shared<zyl::TFixedClock>(zyl::TDateTime(kHoje + 3.25)));
  Parametro(TParametroEnum::DFeGeraTagsIBSCBS, c.Parametro401);
  auto nota = Nova(c.Modelo);
  Item(*nota, 1, 1, 10);
  nota->GetTransporte().modFrete = c.ModFrete;
  nota->Preparar();
  // Cases without a forecast must leave the field at 0.
  EXPECT_DOUBLE_EQ(nota->NFe().ide.dPrevEntrega, c.Prevista ? kHoje - 0.5 + 3 + 10 : 0);
}

// A forecast is expected for modFrete 0, 2 and 3 on an NF-e with the parameter on. None is
// expected for 1, 4 or 9, with the parameter off, or for an NFC-e.
INSTANTIATE_TEST_SUITE_P(Casos, NotaFiscalMontagemEntregaTest,
                         ::testing::Values(EntregaCaso{"IssuersFreight", 55, true, 0, true},
                                           EntregaCaso{"ThirdPartysFreight", 55, true, 2, true},
                                           EntregaCaso{"RecipientsFreight", 55, true, 1, false},
                                           EntregaCaso{"RecipientsOwnTransport", 55, true, 4, false},
                                           EntregaCaso{"IssuersOwnTransport", 55, true, 3, true},
                                           EntregaCaso{"NoTransport", 55, true, 9, false},
                                           EntregaCaso{"ParameterOff", 55, false, 0, false},
                                           EntregaCaso{"NFCe", 65, true, 0, false}),
                         [](const ::testing::TestParamInfo<EntregaCaso>& info) {
                           return std::string(info.param.Nome);
                         });

// ---- parties -------------------------------------------------------------------------------------------------

TEST_F(NotaFiscalMontagemTest, IssuerComesFromTheCompanyWithPlainTexts) {
  // Issuer data comes from company row 1. Punctuation is dropped from the CNPJ and phone, the CEP
  // '01001-000' becomes 1001000, and the city name loses its accent.
  auto nota = Nova(55);
  Item(*nota, 1, 1, 10);
  nota->Preparar();
  const nfe::TEmit& emit = nota->NFe().emit;
  EXPECT_EQ(emit.CNPJCPF, "11222333000181");
  EXPECT_EQ(emit.IE, "111222333444");
  EXPECT_EQ(emit.xNome, "Cantina Bella Restaurante Ltda");
  EXPECT_EQ(emit.xFant, "Cantina Bella");
  EXPECT_EQ(emit.CRT, nfe::TRegimeTributario::crtSimplesNacional);
  EXPECT_EQ(emit.enderEmit.xMun, "Sao Paulo");
  EXPECT_EQ(emit.enderEmit.cMun, 3550308);
  EXPECT_EQ(emit.enderEmit.UF, "SP");
  EXPECT_EQ(emit.enderEmit.CEP, 1001000);
  EXPECT_EQ(emit.enderEmit.fone, "1133334444");
  EXPECT_EQ(emit.enderEmit.cPais, 1058);
}

// Input and expected values of one recipient case. The fields from CNPJCPF through fone are what
// the layout must contain.
struct DestinatarioCaso {
  const char* Nome;
  int32_t Modelo;
  uint8_t DestOperacao;
  const char* Telefone;
  const char* CNPJCPF;
  nfe::TIndIEDest indIEDest;
  const char* IE;
  const char* idEstrangeiro;
  const char* fone;
};

class NotaFiscalMontagemDestinatarioTest : public NotaFiscalMontagemTest,
                                           public ::testing::WithParamInterface<DestinatarioCaso> {};

// Every case enters the same recipient; only the model, DestOperacao and the phone vary.
TEST_P(NotaFiscalMontagemDestinatarioTest, RecipientGroup) {
  const DestinatarioCaso& c = GetParam();
  auto nota = Nova(c.Modelo);
  Item(*nota, 1, 1, 10);
  TDFeDestinatario& d = nota->Destinatario();
  d.SetCnpjCpf("33.444.555/0001-72");
  d.SetNome("Distribuidora São João Ltda");
  d.SetIE("987654321");
  d.indIEDest = nfe::TIndIEDest::inContribuinte;
  d.IdEstrangeiro = "P12345";
  d.Endereco().SetTelefone(c.Telefone);
  nota->DestOperacao = c.DestOperacao;
  nota->Preparar();
  const nfe::TDest& dest = nota->NFe().dest;
  EXPECT_EQ(dest.CNPJCPF, c.CNPJCPF);
  EXPECT_EQ(dest.indIEDest, c.indIEDest);
  EXPECT_EQ(dest.IE, c.IE);
  EXPECT_EQ(dest.idEstrangeiro, c.idEstrangeiro);
  EXPECT_EQ(dest.EnderDest.fone, c.fone);
  // The accented name is written without accents in every case.
  EXPECT_EQ(dest.xNome, "Distribuidora Sao Joao Ltda");
  // ISUF is expected empty in every case.
  EXPECT_TRUE(dest.ISUF.empty());
}

// "123" is written empty while the NFC-e case keeps "1234". An NFC-e recipient is always a
// non-taxpayer with no IE. DestOperacao 2 drops the CNPJ and IE but keeps the foreign id.
INSTANTIATE_TEST_SUITE_P(
    Casos, NotaFiscalMontagemDestinatarioTest,
    ::testing::Values(DestinatarioCaso{"Taxpayer", 55, 0, "(21) 2222-3333", "33444555000172",
                                       nfe::TIndIEDest::inContribuinte, "987654321", "P12345", "2122223333"},
                      DestinatarioCaso{"ShortPhoneWrittenEmpty", 55, 0, "123", "33444555000172",
                                       nfe::TIndIEDest::inContribuinte, "987654321", "P12345", ""},
                      DestinatarioCaso{"NFCeNeverATaxpayer", 65, 0, "1234", "33444555000172",
                                       nfe::TIndIEDest::inNaoContribuinte, "", "P12345", "1234"},
                      DestinatarioCaso{"ForeignLosesDocumentsAndIE", 55, 2, "", "", nfe::TIndIEDest::inNaoContribuinte,
                                       "", "P12345", ""}),
    [](const ::testing::TestParamInfo<DestinatarioCaso>& info) { return std::string(info.param.Nome); });

// With no recipient document on an NFC-e, the XML has no dest element at all.
TEST_F(NotaFiscalMontagemTest, AConsumerWithoutDocumentGetsNoNameAndNoGroup) {
  auto nota = Nova(65);
  Item(*nota, 1, 1, 10);
  nota->Preparar();
  EXPECT_TRUE(nota->NFe().dest.CNPJCPF.empty());
  EXPECT_TRUE(nota->NFe().dest.xNome.empty());
  EXPECT_EQ(nfe::WriteXml(nota->NFe()).find("<dest>"), std::string::npos);
}

// Issuer city id and whether the technical-responsible group is expected.
struct RespTecCaso {
  const char* Nome;
  int32_t IdCidade;
  bool Informado;
};

class NotaFiscalMontagemRespTecTest : public NotaFiscalMontagemTest,
                                      public ::testing::WithParamInterface<RespTecCaso> {};

// The group is filled from the settings store for a Curitiba issuer only. The CNPJ and phone are
// written as digits.
TEST_P(NotaFiscalMontagemRespTecTest, TechnicalResponsibleOnlyForTheStatesThatAskForIt) {
  const RespTecCaso& c = GetParam();
  MudarCidadeEmpresa(c.IdCidade);
  auto nota = Nova(65);
  Item(*nota, 1, 1, 10);
  nota->Preparar();
  const nfe::TInfRespTec& r = nota->NFe().infRespTec;
  if (!c.Informado) {
    // States not in the list leave the group equal to a default-constructed one.
    EXPECT_EQ(r, nfe::TInfRespTec{});
    return;
  }
  EXPECT_EQ(r.CNPJ, "99888777000166");
  EXPECT_EQ(r.xContato, "Suporte Mardo");
  EXPECT_EQ(r.email, "suporte@mardo.example");
  EXPECT_EQ(r.fone, "4130000000");
}

// Only the PR city expects the group; SP and RJ do not.
INSTANTIATE_TEST_SUITE_P(Casos, NotaFiscalMontagemRespTecTest,
                         ::testing::Values(RespTecCaso{"Parana", 4000, true}, RespTecCaso{"SaoPaulo", 3998, false},
                                           RespTecCaso{"RioDeJaneiro", 4001, false}),
                         [](const ::testing::TestParamInfo<RespTecCaso>& info) {
                           return std::string(info.param.Nome);
                         });

// With no settings store installed, even a PR issuer gets no group. Clearing the store again in
// TearDown does no harm.
TEST_F(NotaFiscalMontagemTest, TechnicalResponsibleWithoutConfiguredCnpjIsLeftOut) {
  zyl::SetSettingsStore(nullptr);
  MudarCidadeEmpresa(4000);
  auto nota = Nova(65);
  Item(*nota, 1, 1, 10);
  nota->Preparar();
  EXPECT_EQ(nota->NFe().infRespTec, nfe::TInfRespTec{});
}

// ---- totals --------------------------------------------------------------------------------------------------

TEST_F(NotaFiscalMontagemTest, TotalsAddFcpOnStIntoTheTotalButNotFcpNorWithheldTaxes) {
  auto nota = Nova(55);
  TItemNota& a = Item(*nota, 1, 3, 0.1);  // 0.30: small amounts summed exactly
  TItemNota& b = Item(*nota, 2, 1, 100);
  // Both items are switched to the normal regime with CST 10, but only b gets tax amounts. Item
  // a's ICMS fields therefore add nothing.
  for (TItemNota* item : {&a, &b}) {
    TTributacaoItem& t = item->GetTributacao();
    t.RegTrib = nfe::TRegTrib::RTRegimeNormal;
    t.Imposto.ICMS.CST = nfe::TCSTIcms::cst10;
    t.Imposto.ICMS.pICMS = 18;
    t.Imposto.ICMS.pICMSST = 18;
  }
  nfe::TICMS& icms = b.GetTributacao().Imposto.ICMS;
  icms.vBC = 100;
  icms.vICMS = 18;
  icms.vFCP = 2;
  icms.pFCP = 2;
  icms.vBCFCP = 100;
  icms.vBCST = 140;
  icms.vICMSST = 7.2;
  icms.vBCFCPST = 140;
  icms.pFCPST = 2;
  icms.vFCPST = 0.8;
  // The discount and freight sit on b and the insurance and addition on a. The Acrescimo is
  // totalled as vOutro.
  b.Desconto = 5;
  b.vFrete = 10;
  a.vSeg = 0.05;
  a.Acrescimo = 0.15;
  nota->Totais.vRetPIS = 3;  // withheld: the layout's total ignores it

  nota->Preparar();
  const nfe::TICMSTot& t = nota->NFe().total.ICMSTot;
  EXPECT_DOUBLE_EQ(t.vProd, 100.30);
  EXPECT_DOUBLE_EQ(t.vST, 7.2);
  EXPECT_DOUBLE_EQ(t.vFCPST, 0.8);
  EXPECT_DOUBLE_EQ(t.vFCP, 2);
  EXPECT_DOUBLE_EQ(t.vICMS, 18);
  EXPECT_DOUBLE_EQ(t.vBC, 100);
  EXPECT_DOUBLE_EQ(t.vBCST, 140);
  EXPECT_DOUBLE_EQ(t.vDesc, 5);
  EXPECT_DOUBLE_EQ(t.vFrete, 10);
  EXPECT_DOUBLE_EQ(t.vSeg, 0.05);
  EXPECT_DOUBLE_EQ(t.vOutro, 0.15);
  // 100.30 + 7.20 + 0.80 + 10 + 0.05 + 0.15 - 5
  EXPECT_DOUBLE_EQ(t.vNF, 113.50);
}

// The CST 000 item feeds only the regular IBS/CBS totals, and vIBS is the UF and municipal parts
// added together (0.1 + 0.05 = 0.15). The CST 620 item feeds only the single-phase totals.
// DFeGeraTagsIBSCBS stays off here, yet the structure's totals are still summed.
TEST_F(NotaFiscalMontagemTest, IbsCbsTotalsAddOnlyTheirGroupsItems) {
  auto nota = Nova(55);
  TItemNota& regular = Item(*nota, 1, 1, 100);
  TItemNota& mono = Item(*nota, 2, 1, 50);
  nfe::TIBSCBS& r = regular.GetTributacao().Imposto.IBSCBS;
  r.CST = "000";
  r.cClassTrib = "000001";
  r.gIBSCBS.vBC = 100;
  r.gIBSCBS.gIBSUF.vIBSUF = 0.1;
  r.gIBSCBS.gIBSMun.vIBSMun = 0.05;
  r.gIBSCBS.gCBS.vCBS = 0.9;
  nfe::TIBSCBS& m = mono.GetTributacao().Imposto.IBSCBS;
  m.CST = "620";
  m.gIBSCBSMono.gMonoPadrao.vIBSMono = 1.5;
  m.gIBSCBSMono.gMonoPadrao.vCBSMono = 2.5;

  nota->Preparar();
  const nfe::TIBSCBSTot& t = nota->NFe().total.IBSCBSTot;
  EXPECT_DOUBLE_EQ(t.vBCIBSCBS, 100);
  EXPECT_DOUBLE_EQ(t.vIBSUF, 0.1);
  EXPECT_DOUBLE_EQ(t.vIBSMun, 0.05);
  EXPECT_DOUBLE_EQ(t.vIBS, 0.15);
  EXPECT_DOUBLE_EQ(t.vCBS, 0.9);
  EXPECT_DOUBLE_EQ(t.vIBSMono, 1.5);
  EXPECT_DOUBLE_EQ(t.vCBSMono, 2.5);
}

// ---- additional information ----------------------------------------------------------------------------------

TEST_F(NotaFiscalMontagemTest, AdditionalInformationLinesInTheirOrder) {
  auto nota = Nova(55);
  // A non-empty Procon text replaces the one Nova cleared and appears as its own line.
  nota->Configuracoes().Impressao.TextoProcon = "PROCON: 151";
  Item(*nota, 1, 1, 10);
  nota->InfAdicionaisComp = "PEDIDO 77";
  nota->InfAdFisco = "REGIME ESPECIAL 12";
  nota->Totais.vICMSUFDest = 1234.5;
  nota->Totais.vFCPUFDest = 0.5;
  nota->Totais.vTribFederal = 1.1;
  nota->Totais.vTribEstadual = 2;
  // A zero municipal amount is still printed, as 0,00.
  nota->Totais.vTribMunicipal = 0;
  nota->Preparar();
  const std::string esperado =
      "PEDIDO 77\r\n"
      "DOCUMENTO EMITIDO POR ME OU EPP\r\n"
      "PROCON: 151\r\n"
      "Valores total do ICMS Interestadual: DIFAL da UF destino R$1.234,50 + FCP R$0,50; DIFAL da UF origem "
      "R$0,00\r\n"
      " Valor aproximado dos tributos Federal: 1,10 Estadual: 2,00 Municipal: 0,00";
  EXPECT_EQ(nota->InfAdicionais, esperado);
  // The layout takes no line break: the XML separates the lines with ";".
  EXPECT_EQ(nota->NFe().infAdic.infCpl,
            "PEDIDO 77;DOCUMENTO EMITIDO POR ME OU EPP;PROCON: 151;Valores total do ICMS Interestadual: DIFAL da UF "
            "destino R$1.234,50 + FCP R$0,50; DIFAL da UF origem R$0,00; Valor aproximado dos tributos Federal: 1,10 "
            "Estadual: 2,00 Municipal: 0,00");
  // The fiscal text goes to its own field and not into infCpl.
  EXPECT_EQ(nota->NFe().infAdic.infAdFisco, "REGIME ESPECIAL 12");
}

// The nature's message is already inside the complementary text, so it is not added again. With
// ZerarValorAproximadoTributos set to 'S', no tax line appears. The result is the complementary
// text alone.
TEST_F(NotaFiscalMontagemTest, TheNaturesMessageIsNotRepeatedAndItsFlagDropsTheTaxLine) {
  Exec("UPDATE TEstNatureza SET ZerarValorAproximadoTributos='S' WHERE IdNatureza=1");
  auto nota = Nova(65);
  Item(*nota, 1, 1, 10);
  nota->InfAdicionaisComp = "VENDA - DOCUMENTO EMITIDO POR ME OU EPP";
  nota->Preparar();
  EXPECT_EQ(nota->InfAdicionais, "VENDA - DOCUMENTO EMITIDO POR ME OU EPP");
}

TEST_F(NotaFiscalMontagemTest, ACouponDocumentNamesEachCouponAndRefersToIt) {
  // With no nature message and no tax line, only the coupon lines remain in the additional
  // information.
  Exec("UPDATE TEstNatureza SET Mensagem=NULL, ZerarValorAproximadoTributos='S' WHERE IdNatureza=1");
  auto nota = Nova(55);
  Item(*nota, 1, 1, 10);
  nota->BeginUpdate();  // the links alone: no order is loaded
  for (int32_t coo : {301, 302}) {
    auto pedido = std::make_unique<TDFePedido>();
    pedido->COO = coo;
    pedido->ECF = 1;
    // Each order carries only its COO and ECF number, and one NFref entry is expected per order.
    nota->AdicionarPedido(std::move(pedido));
  }
  nota->EndUpdate();
  nota->SetReferenteCupom(true);
  nota->Preparar();
  // The heading is followed by one COO per line, with ", " separating them.
  EXPECT_EQ(nota->InfAdicionais, "REFERENTE CUPOM FISCAL: \r\n301, \r\n302");
  const std::vector<nfe::TNFRef>& refs = nota->NFe().ide.NFref;
  ASSERT_EQ(refs.size(), 2u);
  // ECF 1 is written with three digits as "001", and the COO as "302".
  EXPECT_EQ(refs[1].refECF_mod, "2D");
  EXPECT_EQ(refs[1].refECF_nECF, "001");
  EXPECT_EQ(refs[1].refECF_nCOO, "302");
}

// ---- references, transport, purchase -------------------------------------------------------------------------

TEST_F(NotaFiscalMontagemTest, AReturnRefersToItsDocumentFirstAndAPlainSaleDoesNot) {
  // A 44-digit access key. The plain sale ignores it, while the return (Finalidade 3) puts it
  // first, ahead of the other referenced documents.
  const std::string chave = "35261211222333000181550010000000011000000013";
  auto venda = Nova(55);
  Item(*venda, 1, 1, 10);
  venda->RefNF_ChaveAcesso = chave;
  venda->Preparar();
  EXPECT_TRUE(venda->NFe().ide.NFref.empty());

  auto devolucao = Nova(55);
  Item(*devolucao, 1, 1, 10);
  devolucao->Finalidade = 3;
  devolucao->RefNF_ChaveAcesso = chave;
  // Adds one more referenced document after the key; it must come second.
  devolucao->DocumentosReferenciados().Itens.emplace_back().refCTe = "CTE";
  devolucao->Preparar();
  const std::vector<nfe::TNFRef>& refs = devolucao->NFe().ide.NFref;
  ASSERT_EQ(refs.size(), 2u);
  EXPECT_EQ(refs[0].refNFe, chave);
  EXPECT_EQ(refs[1].refCTe, "CTE");
}

struct TransportadoraCaso {
  const char* Nome;
  int32_t ModFrete;
  // Presence indicator set on the document for the case.
  uint8_t IndPres;
  // Whether the carrier's CNPJ and name are expected in the layout.
  bool Escrita;
};

class NotaFiscalMontagemTransporteTest : public NotaFiscalMontagemTest,
                                         public ::testing::WithParamInterface<TransportadoraCaso> {};

// The carrier is written when freight is paid by the issuer, the recipient or a third party, or
// when there is no transport but the goods go home (presence 4). Volumes are copied in every case.
TEST_P(NotaFiscalMontagemTransporteTest, CarrierOnlyWhenSomeonesAccountPaysOrTheGoodsGoHome) {
  const TransportadoraCaso& c = GetParam();
  auto nota = Nova(55);
  Item(*nota, 1, 1, 10);
  nota->IndPres = c.IndPres;
  TDFeTransporte& t = nota->GetTransporte();
  t.modFrete = c.ModFrete;
  t.transporta_CNPJCPF = "44555666000199";
  t.transporta_xNome = "Transportes Rápidos";
  nfe::TVol& volume = t.vol.emplace_back();
  volume.qVol = 2;
  volume.esp = "CAIXA";
  nota->Preparar();
  const nfe::TTransp& transp = nota->NFe().transp;
  EXPECT_EQ(transp.modFrete, c.ModFrete);
  EXPECT_EQ(transp.transporta_CNPJCPF, c.Escrita ? "44555666000199" : "");
  // The carrier's name loses its accent when it is written.
  EXPECT_EQ(transp.transporta_xNome, c.Escrita ? "Transportes Rapidos" : "");
  ASSERT_EQ(transp.vol.size(), 1u);  // volumes always
  EXPECT_EQ(transp.vol[0].qVol, 2);
}

// Cases 0, 1, 2 and "9 with presence 4" write the carrier; case 3 and "9 with presence 1" leave it
// out.
INSTANTIATE_TEST_SUITE_P(Casos, NotaFiscalMontagemTransporteTest,
                         ::testing::Values(TransportadoraCaso{"IssuersAccount", 0, 1, true},
                                           TransportadoraCaso{"RecipientsAccount", 1, 1, true},
                                           TransportadoraCaso{"ThirdPartysAccount", 2, 1, true},
                                           TransportadoraCaso{"OwnTransportOfTheIssuer", 3, 1, false},
                                           TransportadoraCaso{"NoTransportButHomeDelivery", 9, 4, true},
                                           TransportadoraCaso{"NoTransport", 9, 1, false}),
                         [](const ::testing::TestParamInfo<TransportadoraCaso>& info) {
                           return std::string(info.param.Nome);
                         });

// The purchase group stays default-constructed until PedidoCompra is set. After that, xNEmp and
// xCont, which are never set, come out as "0".
TEST_F(NotaFiscalMontagemTest, PurchaseGroupOnlyWithAReference) {
  auto nota = Nova(55);
  Item(*nota, 1, 1, 10);
  nota->Preparar();
  EXPECT_EQ(nota->NFe().compra, nfe::TCompra{});

  nota->InfoCompra().PedidoCompra = 4512;
  // A second Preparar on the same document rebuilds the group with the new order number.
  nota->Preparar();
  EXPECT_EQ(nota->NFe().compra.xPed, "4512");
  EXPECT_EQ(nota->NFe().compra.xNEmp, "0");
  EXPECT_EQ(nota->NFe().compra.xCont, "0");
}

// Each pesticide prescription entered on the document reaches agropecuario.defensivo.
TEST_F(NotaFiscalMontagemTest, TheAgriculturalGroupTravelsWithTheDocument) {
  auto nota = Nova(55);
  Item(*nota, 1, 1, 10);
  nota->GetAgropecuario().defensivo.push_back({"REC-1", "52998224725"});
  nota->Preparar();
  ASSERT_EQ(nota->NFe().agropecuario.defensivo.size(), 1u);
  EXPECT_EQ(nota->NFe().agropecuario.defensivo[0].nReceituario, "REC-1");
}

// A Save before Preparar leaves VerProc NULL. After Preparar and another Save, the row holds
// verProc, cMunFG, the totals (2 × 1.5 + 7 = 10, minus 0.5 = 9.5) and the additional text.
TEST_F(NotaFiscalMontagemTest, SavingStoresTheBuiltDocumentsProgramMunicipalityTotalsAndText) {
  auto nota = Nova(65);
  Item(*nota, 1, 2, 1.5);
  Item(*nota, 2, 1, 7).Desconto = 0.5;
  nota->InfAdicionaisComp = "MESA 12";
  nota->Save();
  // Shared suffix of every query below, selecting this document's row.
  const std::string onde = " FROM TNFeNota WHERE IdNota=" + std::to_string(nota->IdNota);
  EXPECT_TRUE(Scalar("SELECT VerProc" + onde).IsNull());  // nothing prepared yet
  nota->Preparar();
  nota->Save();
  EXPECT_EQ(Scalar("SELECT VerProc" + onde).AsString(), nota->NFe().ide.verProc);
  EXPECT_EQ(Scalar("SELECT cMunFG" + onde).AsInteger(), 3550308);
  EXPECT_DOUBLE_EQ(Scalar("SELECT TT_vProd" + onde).AsFloat(), 10);
  EXPECT_DOUBLE_EQ(Scalar("SELECT TT_vDesc" + onde).AsFloat(), 0.5);
  EXPECT_DOUBLE_EQ(Scalar("SELECT TT_vNF" + onde).AsFloat(), 9.5);
  EXPECT_EQ(Scalar("SELECT Inf_Adicionais" + onde).AsString(),
            "MESA 12\r\nDOCUMENTO EMITIDO POR ME OU EPP\r\n Valor aproximado dos tributos Federal: 0,00 Estadual: "
            "0,00 Municipal: 0,00");
}

// ---- the whole document --------------------------------------------------------------------------------------

struct SchemaCaso {
  // Model, issuer city and IBS/CBS parameter for one full-document case.
  const char* Nome;
  int32_t Modelo;
  int32_t IdCidade;
  bool Parametro401;
};

class NotaFiscalMontagemSchemaTest : public NotaFiscalMontagemTest, public ::testing::WithParamInterface<SchemaCaso> {};

// Builds a complete document with two items, a cash payment of 10 and, for an NF-e, a recipient.
// It checks that the signed XML passes the NFe schemas, that the total is 9.5, and that the reform
// tags appear only when the parameter asks for them.
TEST_P(NotaFiscalMontagemSchemaTest, ThePreparedDocumentPassesTheSchemas) {
  const SchemaCaso& c = GetParam();
  MudarCidadeEmpresa(c.IdCidade);
  Parametro(TParametroEnum::DFeGeraTagsIBSCBS, c.Parametro401);
  auto nota = Nova(c.Modelo);
  TItemNota& primeiro = Item(*nota, 1, 2, 1.5);
  TItemNota& segundo = Item(*nota, 2, 1, 7);
  segundo.Desconto = 0.5;
  if (c.Parametro401) {
    // Seeds exactly one classification row ('000001', CST 000), so CalcularIBSCBS on both items
    // finds it.
    Exec("DELETE FROM Tibs_cbs_cClasstrib");
    Exec("INSERT INTO Tibs_cbs_cClasstrib (CCLASSTRIB, CST, REDUCAO_ALIQUOTA) VALUES ('000001', '000', 'N')");
    primeiro.CalcularIBSCBS();
    segundo.CalcularIBSCBS();
  }
  if (c.Modelo == 55) {
    TDFeDestinatario& d = nota->Destinatario();
    d.SetCnpjCpf("33444555000172");
    d.SetNome("Distribuidora São João Ltda");
    d.indIEDest = nfe::TIndIEDest::inNaoContribuinte;
    d.Atividade = 5;
    // Freight 0 with the parameter on makes the NF-e carry dPrevEntrega; 9 leaves it out.
    nota->GetTransporte().modFrete = c.Parametro401 ? 0 : 9;
  }
  nota->GetPagamentos().AdicionarForma(kPagDinheiro, "", 10);

  nota->Preparar();
  std::string erros;
  // The generated XML passes through the test helper Assinado before schema validation.
  const std::string xml = nfe::teste::Assinado(nota->ComponenteNFe().GerarXML());
  // On failure the output shows the validator's errors followed by the whole XML.
  EXPECT_TRUE(nfe::ValidateSchema(xml, zyl::JoinPath(PastaSchemas(), "NFe"), erros)) << erros << "\n" << xml;
  // 2 × 1.5 + 7 − 0.5 = 9.5 in every case.
  EXPECT_DOUBLE_EQ(nota->NFe().total.ICMSTot.vNF, 9.5);
  // Parameter 401 adds the delivery forecast (NF-e only) and the IBS/CBS groups; without it the
  // document carries none of the tax reform's tags.
  EXPECT_EQ(xml.find("<dPrevEntrega>") != std::string::npos, c.Parametro401 && c.Modelo == 55);
  // Checks the exact opening sequence of the item's IBS/CBS group, including the seeded CST and
  // classification.
  EXPECT_EQ(xml.find("<IBSCBS><CST>000</CST><cClassTrib>000001</cClassTrib><gIBSCBS>") != std::string::npos,
            c.Parametro401);
  EXPECT_EQ(xml.find("<IBSCBSTot>") != std::string::npos, c.Parametro401);
}

// Covers both models without the parameter, the NF-e forecast, NFC-e with IBS/CBS, and a Curitiba
// NFC-e that carries the technical-responsible group.
INSTANTIATE_TEST_SUITE_P(Casos, NotaFiscalMontagemSchemaTest,
                         ::testing::Values(SchemaCaso{"NFCe", 65, 3998, false}, SchemaCaso{"NFe", 55, 3998, false},
                                           SchemaCaso{"NFeWithDeliveryForecast", 55, 3998, true},
                                           SchemaCaso{"NFCeWithIBSCBS", 65, 3998, true},
                                           SchemaCaso{"NFCeWithTechnicalResponsible", 65, 4000, false}),
                         [](const ::testing::TestParamInfo<SchemaCaso>& info) { return std::string(info.param.Nome); });

}  // namespace
}  // namespace vexa
