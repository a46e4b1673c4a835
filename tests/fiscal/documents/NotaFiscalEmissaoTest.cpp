/*
 * Tests NFC-e (model 65) emission end to end against a fake tax authority server. The fixture
 * empties the fiscal tables and makes a fresh folder for each test, points the homologation web
 * services at the fake server, and registers an issuer, a certificate and the copy-folder
 * parameters. Documents come either from TNotaEmissaoTeste, whose Montar fills the model from a
 * fixed sample, or from Completa, which builds real items and a payment. Each test queues answers
 * on the fake server, calls Enviar or Consultar, then checks the TNFeNota row, the files written,
 * the events, the callbacks and the log lines. A parameterised suite covers answers that end
 * without authorisation, and a plain test pins the cStat-to-situation table.
 */
#include "catalog/parties/DadosEmpresaAtual.h"
#include "fiscal/documents/NotaFiscal.h"
#include "fiscal/events/EventoFiscal.h"
#include "fiscal/satellites/DFePagamento.h"
#include "foundation/data/ThreadConnectionPool.h"
#include "foundation/util/Files.h"
#include "foundation/util/Strings.h"
#include "orders/kinds/Pedido.h"
#include "platform/nfe/ChaveAcesso.h"
#include "platform/nfe/NFeXml.h"
#include "platform/nfe/SchemaValidator.h"
#include "platform/nfe/XmlSignature.h"
#include "tests/fiscal/EmissorSefazTeste.h"
#include "tests/platform/nfe/NFeTeste.h"
#include "tests/support/CapturaLog.h"
#include "tests/support/ConfiguracoesTeste.h"
#include "tests/support/ContadorEventos.h"
#include "tests/support/SefazFalsa.h"
#include "tests/support/SessaoTeste.h"
#include "tests/support/XmlAssinadoTeste.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace vexa {
namespace {

using mardo::test::SessaoComParametrosTest;
using mardo::test::TRespostaSefaz;
using mardo::test::TSefazFalsa;
using mardo::test::TTipoRespostaSefaz;
using zyl::TParametroEnum;

// Its model is filled directly from a small valid NFC-e with the record's number, series, environment,
// emission and numeric code, as the model classes build it.
class TNotaEmissaoTeste : public TNotaFiscal {
public:
  using TNotaFiscal::TNotaFiscal;
  // Breaks a business rule (the total) that only a normal emission checks.
  bool TotalErrado = false;
  // Leaves the issuer's CNPJ out, which the schema refuses.
  bool SemCnpj = false;
  // Counts calls to Montar, so a test can tell whether GetXML built the document: XmlServices
  // expects 0 for situation 6 and 1 after a generation.
  int Montagens = 0;

  // Replaces the model with one sample NFC-e and copies the record's identity into it. Limpar runs
  // first so repeated calls still leave a single NFe in the component.
  void Montar() override {
    ++Montagens;
    nfe::TComponenteNFe& componente = ComponenteNFe();
    componente.Limpar();
    nfe::TNFe& n = componente.Adicionar();
    // Overwrites the new entry with the sample; every field set below replaces the sample's value,
    // and the rest (issuer, items, totals) stays as the sample has it.
    n = nfe::teste::NFCe(2);
    n.ide.nNF = nNF;
    n.ide.serie = Serie();
    // The record keeps these codes one below the XML values. The offline contingency test expects
    // <tpEmis>9</tpEmis> in the message sent, so kTipoEmissaoContingenciaOffLine is stored as 8.
    n.ide.tpAmb = Ambiente + 1;
    n.ide.tpEmis = TipoEmissao + 1;
    n.ide.dhEmi = DataEmissaoNota;
    // The contingency entry time and justification go into ide only for offline contingency; other
    // emission types leave the sample's values.
    if (TipoEmissao == kTipoEmissaoContingenciaOffLine) {
      n.ide.dhCont = Contingencia.DataHora;
      n.ide.xJust = Contingencia.Justificativa;
    }
    // The key from the record's own numeric code: the id and the number come from separate generators.
    const std::string chave = nfe::GerarChave(n.ide.cUF, n.ide.dhEmi, n.emit.CNPJCPF, 65, n.ide.serie, n.ide.nNF,
                                              n.ide.tpEmis, CodigoNumericoChave(Empresa, IdNota));
    // The Id is "NFe" followed by the 44-digit key. cNF and cDV are read back out of that key, so
    // the ide block always agrees with the key it belongs to.
    n.Id = "NFe" + chave;
    n.ide.cNF = nfe::ExtrairCNF(chave);
    n.ide.cDV = nfe::ExtrairCDV(chave);
    // Applied after the key is built, so the key stays valid and only the total-equals-sum rule
    // fails: vNF ends up 1 above the sum of its parts.
    if (TotalErrado) n.total.ICMSTot.vNF += 1;
    // Cleared after the key is generated, so the key still carries the CNPJ while the XML lacks it
    // and fails the schema.
    if (SemCnpj) n.emit.CNPJCPF.clear();
    // Writes the key back to the record, so the row, the file names and the log lines use the same
    // key as the XML.
    Chave = n.Chave();
  }
  // Keeps the text as given in Xml_NFe without parsing it.
  void CarregarXML(const std::string& xml) override { Xml_NFe = xml; }
};

// The document built by the model classes, as the API's emitter sends it.
class TNotaCompleta : public TNotaFiscal {
public:
  using TNotaFiscal::TNotaFiscal;
  // Same as in TNotaEmissaoTeste: the XML text is stored as given.
  void CarregarXML(const std::string& xml) override { Xml_NFe = xml; }
};

// A sale that only keeps the document id it is told.
class TVendaTeste : public IPedido {
public:
  // The last document id passed to VincularNotaFiscal; tests compare it with the document's IdNota
  // after authorisation.
  int32_t IdNota = 0;
  // Number of VincularNotaFiscal calls.
  int Vinculos = 0;
  void VincularNotaFiscal(int32_t idNota) override {
    IdNota = idNota;
    ++Vinculos;
  }
  // Fixed values for the sale's identity and totals. The getters that return references throw
  // std::logic_error, so any use of them surfaces as an exception.
  int32_t GetIdPedido() const override { return 77; }
  int32_t GetEmpresa() const override { return 1; }
  uint8_t GetStatus() const override { return 1; }
  int32_t GetIdComissionado() const override { return 0; }
  double GetTotalLiquido() const override { return 0; }
  double GetEntrada() const override { return 0; }
  const IDestinatario& GetDestinatario() override { throw std::logic_error("não usado"); }
  TCondicaoPagto& GetCondicaoPagto() override { throw std::logic_error("não usado"); }
  TNaturezaOperacao& GetNaturezaOperacao() override { throw std::logic_error("não usado"); }
  TEntrega& GetEntrega() override { throw std::logic_error("não usado"); }
  bool EhInterestadual() override { return false; }
  TPedido& GetPedido() override { throw std::logic_error("não usado"); }
  double GetTaxaIssRetido() const override { return 0; }
  bool RetemISS() override { return false; }
  std::string ToString() const override { return "Venda"; }
  int32_t GetIdCliente() const override { return 0; }
  void SetIdCliente(int32_t) override {}
};

// Lists the file names in a folder, sorted so tests can compare them with vectors. The error_code
// overload of directory_iterator leaves a missing folder as an empty list instead of throwing,
// which the "nothing written" checks rely on.
std::vector<std::string> Arquivos(const std::string& pasta) {
  std::vector<std::string> nomes;
  std::error_code erro;
  for (const auto& entrada : std::filesystem::directory_iterator(pasta, erro))
    nomes.push_back(entrada.path().filename().string());
  std::sort(nomes.begin(), nomes.end());
  return nomes;
}

// A restaurant in São Paulo issuing NFC-e in homologation against the fake authority.
class EmissaoNotaTest : public teste::EmissorSefazTest {
protected:
  // Prepares each test: empties the fiscal, stock, company and city tables, creates a new folder,
  // starts a fake server and routes the services to it, then registers the issuer, the nature of
  // operation and the NFC-e parameters.
  void SetUp() override {
    SessaoComParametrosTest::SetUp();
    Limpar({"TNFeNota", "TNFEProdutos", "TEstProdutoMovimento", "TEstProdutoMovimentoTributos", "TNFEPagamentos",
            "TNFEDestinatario", "TNFETransp", "TNFeEvento", "TNFEEmDuplicidade", "TEstNatureza", "TGerEmpresa",
            "TGerCidade"});
    // The static counter gives each test in the process its own folder; remove_all clears anything
    // left there by an earlier run.
    pasta_ = mardo::test::TempDir() + "/emissao-" + std::to_string(++contador_);
    std::filesystem::remove_all(pasta_);

    // Static, so the client certificate is produced once per process and reused by every test; the
    // subject carries the CNPJ 11222333000181 that later shows up in the copy folder and in the
    // events.
    static const std::string pfx = PfxCliente("emissao-cliente.pfx", "RESTAURANTE:11222333000181");
    sefaz_ = std::make_unique<TSefazFalsa>();
    configuracoes_ = std::make_shared<mardo::test::TConfiguracoesTeste>();
    // Only these three services are routed to the fake server, under keys of the form
    // SP_2_65_<service> (state, environment 2, model 65). Production tests add their own SP_1
    // keys.
    for (auto servico : {nfe::TServicoNFe::NFeAutorizacao4, nfe::TServicoNFe::NFeRetAutorizacao4,
                         nfe::TServicoNFe::NFeConsultaProtocolo4})
      configuracoes_->Definir("NFeWebServices", "SP_2_65_" + nfe::NomeServico(servico), sefaz_->Url(servico));
    ConfiancaNaSefaz(*configuracoes_, *sefaz_, true);
    // The guard holds the test configuration for the whole test; TearDown releases it before the
    // fake server is destroyed.
    guarda_ = std::make_unique<mardo::test::TGuardaConfiguracoes>(configuracoes_);

    EmissorEmSaoPaulo("RESTAURANTE BOM SABOR LTDA", "Bom Sabor", "1", "RUA DAS FLORES");
    // A single nature of operation with id 1 and series 0 for both NF-e and NFC-e.
    Exec(
        "INSERT INTO TEstNatureza (IdNatureza, Descricao, DescricaoNF, TipoOperacao, SerieNFe, SerieNFCe) VALUES "
        "(1, 'VENDA', 'VENDA DE MERCADORIA', 1, 0, 0)");
    ParametrosNFCe(pfx);
    // Copies of the authorised XML go under pasta_/copia and, with the next parameter, into a
    // subfolder named after the issuer's CNPJ.
    Parametro(TParametroEnum::DFePastaCopiaXMls, pasta_ + "/copia");
    Parametro(TParametroEnum::DFeSeparaXMlPorCNPJ, true);
  }

  // Undoes SetUp: clears the current company data, releases the configuration guard, stops the
  // fake server, then runs the base teardown.
  void TearDown() override {
    SetDadosEmpresaAtual(std::nullopt);
    guarda_.reset();
    sefaz_.reset();
    SessaoComParametrosTest::TearDown();
  }

  // An NFC-e as the API's emitter makes it: created, items added, validated, saved and committed.
  std::unique_ptr<TNotaEmissaoTeste> Nova() {
    // Model 65 is chosen by Iniciar before anything else. The save folder is set per test, so the
    // Assinados and Autorizados folders can be checked in isolation.
    auto nota = zyl::NewRecord<TNotaEmissaoTeste>();
    nota->Iniciar(65);
    nota->Configuracoes().PastaSalvar = pasta_ + "/NFe";
    DoisPratos(*nota);
    // Each web service wait is recorded in esperas_ in milliseconds; the batch test expects 5000
    // and then 3000.
    nota->EsperaWebService = [this](std::chrono::milliseconds tempo) { esperas_.push_back(tempo.count()); };
    // Saved before any Enviar, so every test starts from a stored row with an IdNota and a number.
    nota->Save();
    return nota;
  }

  // An NFC-e of two items paid in cash, built by the model classes; not saved.
  std::unique_ptr<TNotaCompleta> Completa() {
    // Two items of quantity 2 at 1.5 each give 3.0 per item, 6.0 in all, which matches the single
    // cash payment of 6 added at the end.
    auto nota = zyl::NewRecord<TNotaCompleta>();
    nota->Iniciar(65);
    nota->Configuracoes().PastaSalvar = pasta_ + "/NFe";
    for (int i = 1; i <= 2; ++i) {
      auto item = std::make_unique<TItemNota>(nota.get());
      item->Produto.IdProduto = i;
      item->Produto.Descricao = "PRATO " + std::to_string(i);
      item->Produto.Embalagem = {"UN", 1};
      item->Produto.NCM = "21069090";
      item->ProdutoPrincipal.Unidade = {"UN", 1};
      item->Qtde = 2;
      item->Unitario = 1.5;
      // Copies the product data into the item before its taxes are set below.
      item->AtualizarDadosProduto();
      TTributacaoItem& t = item->GetTributacao();
      t.TribInfManual = true;  // no tax rules in this database: the item's taxes stand as typed
      t.RegTrib = nfe::TRegTrib::RTSimplesNacional;
      t.CFOP = "5102";
      t.Imposto.ICMS.CSOSN = nfe::TCSOSNIcms::csosn102;
      t.Imposto.PIS.CST = nfe::TCSTPisCofins::pc49;
      t.Imposto.COFINS.CST = nfe::TCSTPisCofins::pc49;
      nota->Itens().Adicionar(std::move(item));
    }
    nota->GetPagamentos().AdicionarForma(kPagDinheiro, "", 6);
    return nota;
  }

  // The row's status letter, code, message, protocol and error.
  struct TLinha {
    // Status is the row's status letter and Xml its XML_NFe column; cStat holds RecebimentoStatus.
    std::string Status, xMotivo, Protocolo, digVal, Erro, Xml;
    int cStat = 0;
  };
  // Reads the document's row by Empresa and IdNota. The initialiser follows the member order
  // (Status, xMotivo, Protocolo, digVal, Erro, Xml, cStat), which is why RecebimentoStatus comes
  // last.
  TLinha Linha(const TNotaFiscal& nota) {
    zyl::IQueryPtr q = zyl::NewQuery();
    q->Open(zyl::Format(
        "SELECT Status, RecebimentoStatus, xMotivo, RecebimentoProtocolo, digVal, Erro, XML_NFe FROM TNFeNota "
        "WHERE Empresa=%d AND IdNota=%d",
        nota.Empresa, nota.IdNota));
    return {q->FieldByName("Status").AsString(),
            q->FieldByName("xMotivo").AsString(),
            q->FieldByName("RecebimentoProtocolo").AsString(),
            q->FieldByName("digVal").AsString(),
            q->FieldByName("Erro").AsString(),
            q->FieldByName("XML_NFe").AsString(),
            q->FieldByName("RecebimentoStatus").AsInteger()};
  }
  // Counts only the document's "Autorização" events with status TRANSMITIDO; other descriptions or
  // statuses are not counted.
  int Eventos(const TNotaFiscal& nota) {
    return Scalar(zyl::Format("SELECT COUNT(*) FROM TNFeEvento WHERE Empresa=%d AND IdNota=%d AND "
                              "Descricao='Autorização' AND Status='TRANSMITIDO'",
                              nota.Empresa, nota.IdNota))
        .AsInteger();
  }

  // An inline static shared by every fixture instance, so folder names stay unique across tests.
  static inline int contador_ = 0;
  std::string pasta_;
  std::unique_ptr<TSefazFalsa> sefaz_;
  std::shared_ptr<mardo::test::TConfiguracoesTeste> configuracoes_;
  std::unique_ptr<mardo::test::TGuardaConfiguracoes> guarda_;
  // Wait lengths in milliseconds, filled by the callback installed in Nova.
  std::vector<long> esperas_;
};

// The default answer authorises, so one Enviar should update the row, the files, the event, the
// callback, the published event, the sale and the log.
TEST_F(EmissaoNotaTest, AnAuthorisedNFCeKeepsItsProtocolFilesEventAndTellsTheSale) {
  auto nota = Nova();
  TVendaTeste venda;
  nota->Venda = &venda;
  int autorizadas = 0;
  nota->OnAutorizada = [&](TNotaFiscal&) { ++autorizadas; };
  mardo::test::TContadorEventos<TEventoNotaAutorizada> publicadas;
  mardo::test::TCapturaLog log("emissao", "DFeLogger");
  TProtocoloSEFAZ protocolo;

  nota->Enviar(protocolo);

  // Situation 2 is what SituacaoDoStatus gives for cStat 100 (see the table test).
  EXPECT_EQ(nota->Situacao, 2);
  EXPECT_EQ(protocolo.cStat, 100);
  EXPECT_EQ(protocolo.Protocolo, "135000000000001");
  const TLinha linha = Linha(*nota);
  EXPECT_EQ(linha.Status, "P");
  EXPECT_EQ(linha.cStat, 100);
  EXPECT_EQ(linha.xMotivo, "Autorizado o uso da NF-e");
  EXPECT_EQ(linha.Protocolo, "135000000000001");
  // The stored digest has to match the one computed from the stored XML.
  EXPECT_EQ(linha.digVal, nfe::DigestValue(linha.Xml));
  EXPECT_TRUE(linha.Erro.empty());
  // nfeProc has to be the first element after the XML declaration: its position equals the first
  // '<' after "?>".
  EXPECT_EQ(linha.Xml.find("<nfeProc"), linha.Xml.find('<', linha.Xml.find("?>")));
  EXPECT_NE(linha.Xml.find("<nProt>135000000000001</nProt>"), std::string::npos);
  // RecebimentoData is the fake server's fixed receipt time, stored as the authority gave it.
  EXPECT_EQ(zyl::FormatDateTime(
                "yyyy-mm-dd hh:nn:ss",
                Scalar(zyl::Format("SELECT RecebimentoData FROM TNFeNota WHERE IdNota=%d", nota->IdNota)).AsDateTime()),
            "2025-05-20 14:30:00");
  EXPECT_FALSE(nota->QrCodeTexto.empty());

  // The signed XML and the authorised one, each as key-yyyymmddhhmmss.xml; the copy under the CNPJ.
  for (const char* sub : {"Assinados", "Autorizados"}) {
    const auto arquivos = Arquivos(pasta_ + "/NFe/" + sub);
    ASSERT_EQ(arquivos.size(), 1u) << sub;
    // 44 key digits, a hyphen, a 14-digit yyyymmddhhmmss stamp and ".xml" give 63 characters.
    EXPECT_EQ(arquivos[0].size(), 44 + 1 + 14 + 4) << arquivos[0];
    EXPECT_EQ(arquivos[0].substr(0, 45), nota->Chave + "-");
  }
  // The copy is named key-nfe.xml, sits under the CNPJ folder, and holds exactly the stored XML.
  EXPECT_EQ(Arquivos(pasta_ + "/copia/11222333000181"), std::vector<std::string>{nota->Chave + "-nfe.xml"});
  EXPECT_EQ(mardo::test::LerArquivo(pasta_ + "/copia/11222333000181/" + nota->Chave + "-nfe.xml"), linha.Xml);

  EXPECT_EQ(Eventos(*nota), 1);
  EXPECT_EQ(autorizadas, 1);
  EXPECT_EQ(publicadas.Quantidade, 1);
  EXPECT_EQ(venda.IdNota, nota->IdNota);

  const auto linhas = log.Linhas();
  const std::string envio = zyl::Format(
      "INFO Transmitindo NFC-e Modelo 65 Nº %.6d Série 001 para SEFAZ (Chave: \"%s\", Id Nota: %d, tpAmb: 2)",
      nota->nNF, nota->Chave, nota->IdNota);
  EXPECT_NE(std::find(linhas.begin(), linhas.end(), envio), linhas.end()) << envio;
  EXPECT_NE(std::find(linhas.begin(), linhas.end(),
                      "INFO Resposta SEFAZ: nProt=\"135000000000001\" cStat=\"100\" xMotivo=\"Autorizado o uso da "
                      "NF-e\""),
            linhas.end());

  // Sending it again does nothing: the caller's protocol stays as it was.
  TProtocoloSEFAZ outro;
  outro.xMotivo = "intocado";
  // An already authorised document is not sent again: the fake server still has one request, and
  // the caller's protocol is left as it was.
  nota->Enviar(outro);
  EXPECT_EQ(outro.xMotivo, "intocado");
  EXPECT_EQ(sefaz_->Pedidos().size(), 1u);
}

// The same path the API takes: validation, then Save and Enviar, each in its own transaction.
TEST_F(EmissaoNotaTest, AnNFCeBuiltByItsModelIsAuthorisedEndToEnd) {
  auto nota = Completa();
  TVendaTeste venda;
  nota->Venda = &venda;
  int autorizadas = 0;
  nota->OnAutorizada = [&](TNotaFiscal&) { ++autorizadas; };
  mardo::test::TContadorEventos<TEventoNotaAutorizada> publicadas;

  nota->ValidarEmissao();
  zyl::RunInTransaction([&] { nota->Save(); });
  TProtocoloSEFAZ protocolo;
  zyl::RunInTransaction([&] { nota->Enviar(protocolo); });

  // On failure the message also prints the row's Erro, to show why authorisation did not happen.
  EXPECT_EQ(protocolo.cStat, 100) << protocolo.xMotivo << "\n" << Linha(*nota).Erro;
  const TLinha linha = Linha(*nota);
  EXPECT_EQ(linha.Status, "P");
  EXPECT_EQ(linha.Protocolo, "135000000000001");
  EXPECT_NE(linha.Xml.find("<nfeProc"), std::string::npos);
  EXPECT_NE(linha.Xml.find("<qrCode>"), std::string::npos);
  // The XML read back has to carry the same key as the record.
  EXPECT_EQ(nfe::ReadXml(linha.Xml).Chave(), nota->Chave);
  // The signed document and its protocol each declare the namespace: the NFe taken out as text, as accounting
  // programs read it, is still valid and signed.
  const std::string nfeTexto = mardo::test::ElementoComoTexto(linha.Xml, "NFe");
  // rfind with position 0 checks that the text starts with the namespaced NFe tag.
  EXPECT_EQ(nfeTexto.rfind("<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\">", 0), 0u) << nfeTexto.substr(0, 80);
  EXPECT_EQ(mardo::test::ElementoComoTexto(linha.Xml, "protNFe")
                .rfind("<protNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">", 0),
            0u);
  std::string erros;
  // The bare NFe is checked on its own, then the whole nfeProc.
  EXPECT_TRUE(nfe::ValidateSchema(nfeTexto, MARDO_BINARY_DIR "/Schemas/NFe", erros)) << erros;
  EXPECT_TRUE(nfe::ValidateSchema(linha.Xml, MARDO_BINARY_DIR "/Schemas/NFe", erros)) << erros;
  std::string erro;
  EXPECT_TRUE(nfe::VerifyXml(nfeTexto, erro)) << erro;
  // The signature over infNFe must verify with the fake authority's CA certificate.
  EXPECT_TRUE(mardo::test::AssinaturaConfereXmlSec1(nfeTexto, "infNFe", sefaz_->Autoridade().CA().CertFile,
                                                    "nfce-tirada-do-nfeProc"));
  EXPECT_EQ(nfe::DigestValue(nfeTexto), linha.digVal);
  EXPECT_EQ(Arquivos(pasta_ + "/NFe/Autorizados").size(), 1u);
  EXPECT_EQ(Arquivos(pasta_ + "/copia/11222333000181"), std::vector<std::string>{nota->Chave + "-nfe.xml"});
  EXPECT_EQ(Eventos(*nota), 1);
  EXPECT_EQ(autorizadas, 1);
  EXPECT_EQ(publicadas.Quantidade, 1);
  EXPECT_EQ(venda.IdNota, nota->IdNota);
}

// A 204 answer is followed by a protocol consultation, and the authorisation found there settles
// the document.
TEST_F(EmissaoNotaTest, ADuplicateOfTheOwnKeyIsRecordedAndSettledByItsAuthorisation) {
  // 204: the document's own key was authorised before, its answer lost.
  sefaz_->Enfileirar(TTipoRespostaSefaz::Duplicidade204);
  auto nota = Nova();
  TProtocoloSEFAZ protocolo;
  nota->Enviar(protocolo);

  const TLinha linha = Linha(*nota);
  EXPECT_EQ(linha.Status, "P");
  EXPECT_EQ(protocolo.cStat, 100);
  EXPECT_EQ(linha.digVal, nfe::DigestValue(linha.Xml));
  EXPECT_EQ(nfe::ReadXml(linha.Xml).protNFe.chNFe, nota->Chave);
  // One duplicate row is kept with the code 204, the number and the document's own key.
  EXPECT_EQ(Coluna("SELECT RecebimentoStatus || ' ' || Numero || ' ' || Chave FROM TNFEEmDuplicidade"),
            std::vector<std::string>{"204 " + std::to_string(nota->nNF) + " " + nota->Chave});
  const auto mensagens = sefaz_->Mensagens();
  // Two messages: the authorisation and a consultation carrying the document's key.
  ASSERT_EQ(mensagens.size(), 2u);
  EXPECT_EQ(mensagens[1].Servico, "NFeConsultaProtocolo4");
  EXPECT_NE(mensagens[1].Mensagem.find("<chNFe>" + nota->Chave + "</chNFe>"), std::string::npos);
}

// A 539 quotes another key. The consultation of that key is answered as authorised, yet the
// document stays rejected and keeps its own key.
TEST_F(EmissaoNotaTest, ANumberTakenByAnotherKeyStaysRejectedAndNeverTakesThatKeysProtocol) {
  // 539: the number was authorised under another key, which the message quotes and the authority holds.
  const std::string citada = "35261211222333000181650010000009991000009990";
  sefaz_->Enfileirar(TRespostaSefaz::Duplicidade539(citada));
  sefaz_->EnfileirarConsulta(TRespostaSefaz::AutorizadaOutraChave(citada));
  auto nota = Nova();
  const std::string propria = nota->Chave;
  int autorizadas = 0;
  nota->OnAutorizada = [&](TNotaFiscal&) { ++autorizadas; };
  TProtocoloSEFAZ protocolo;
  nota->Enviar(protocolo);

  // Makes sure the quoted key differs from the document's own, or the checks below would not mean
  // anything.
  ASSERT_NE(propria, citada);
  EXPECT_EQ(nota->Chave, propria);
  EXPECT_EQ(protocolo.cStat, 539);
  const TLinha linha = Linha(*nota);
  EXPECT_EQ(linha.Status, "R");
  EXPECT_EQ(linha.cStat, 539);
  EXPECT_NE(linha.xMotivo.find("Duplicidade de NF-e com diferença na Chave de Acesso"), std::string::npos);
  EXPECT_TRUE(linha.Protocolo.empty());
  // A digest stored with the answer can only be this document's.
  EXPECT_TRUE(linha.digVal.empty() || linha.digVal == nfe::DigestValue(linha.Xml)) << linha.digVal;
  // The stored XML is the signed document as sent: no protocol, and nothing of the other key.
  EXPECT_EQ(linha.Xml.find("protNFe"), std::string::npos);
  // Nothing of the quoted key may reach the stored XML.
  EXPECT_EQ(linha.Xml.find(citada), std::string::npos);
  EXPECT_EQ(nfe::ReadXml(linha.Xml).Chave(), propria);
  EXPECT_EQ(Scalar("SELECT Chave FROM TNFeNota WHERE IdNota=" + std::to_string(nota->IdNota)).AsString(), propria);
  EXPECT_EQ(autorizadas, 0);
  EXPECT_TRUE(Arquivos(pasta_ + "/NFe/Autorizados").empty());
  EXPECT_TRUE(Arquivos(pasta_ + "/copia").empty());
  // The duplicate row keeps the quoted key and the authority's message.
  EXPECT_EQ(Scalar("SELECT Chave FROM TNFEEmDuplicidade WHERE RecebimentoStatus=539").AsString(), citada);
  EXPECT_NE(Scalar("SELECT RecebimentoMsg FROM TNFEEmDuplicidade WHERE RecebimentoStatus=539")
                .AsString()
                .find("Duplicidade de NF-e com diferença na Chave de Acesso"),
            std::string::npos);
  // The transmission event is still recorded for a rejected document.
  EXPECT_EQ(Eventos(*nota), 1);
}

// A 204 whose consultation finds nothing leaves the row with status T and code 204, and records
// one duplicate row.
TEST_F(EmissaoNotaTest, ADuplicateNotFoundAtTheAuthorityStaysAsAnswered) {
  sefaz_->Enfileirar(TTipoRespostaSefaz::Duplicidade204);
  sefaz_->EnfileirarConsulta(TTipoRespostaSefaz::NaoConsta);
  auto nota = Nova();
  TProtocoloSEFAZ protocolo;
  nota->Enviar(protocolo);

  const TLinha linha = Linha(*nota);
  EXPECT_EQ(linha.Status, "T");
  EXPECT_EQ(linha.cStat, 204);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TNFEEmDuplicidade").AsInteger(), 1);
}

// When the connection closes without an answer, a single consultation finds the authorisation: two
// messages in all.
TEST_F(EmissaoNotaTest, ALostAnswerIsSettledByOneConsultation) {
  sefaz_->Enfileirar(TTipoRespostaSefaz::Fechada);
  auto nota = Nova();
  TProtocoloSEFAZ protocolo;
  nota->Enviar(protocolo);

  const TLinha linha = Linha(*nota);
  EXPECT_EQ(linha.Status, "P");
  EXPECT_EQ(linha.Protocolo, "135000000000001");
  EXPECT_EQ(linha.digVal, nfe::DigestValue(linha.Xml));
  EXPECT_NE(linha.Xml.find("<nfeProc"), std::string::npos);
  EXPECT_EQ(sefaz_->Mensagens().size(), 2u);
}

// A "received" batch answer is followed by NFeRetAutorizacao4 queries after waits of 5000 and then
// 3000 ms, until the batch is processed.
TEST_F(EmissaoNotaTest, ABatchReceivedIsQueriedAfterTheWaitsUntilProcessed) {
  sefaz_->Enfileirar(TRespostaSefaz::Recebido(1));
  auto nota = Nova();
  TProtocoloSEFAZ protocolo;
  nota->Enviar(protocolo);

  EXPECT_EQ(Linha(*nota).Status, "P");
  EXPECT_EQ(esperas_, (std::vector<long>{5000, 3000}));
  const auto mensagens = sefaz_->Mensagens();
  ASSERT_EQ(mensagens.size(), 3u);
  EXPECT_EQ(mensagens[1].Servico, "NFeRetAutorizacao4");
  EXPECT_EQ(mensagens[2].Servico, "NFeRetAutorizacao4");
}

TEST_F(EmissaoNotaTest, AnOfflineContingencyKeepsItsEmissionAndSkipsTheBusinessRules) {
  auto nota = Nova();
  // The 46369.x values are day counts whose fraction is the time of day, so contingency starts a
  // quarter day (6 hours) before the emission.
  nota->SetTipoEmissao(kTipoEmissaoContingenciaOffLine);
  nota->Contingencia = {46369.25, "SEM CONEXAO COM A INTERNET NO MOMENTO"};
  nota->DataEmissaoNota = 46369.5;
  // In offline contingency the wrong total gets through, because the business rules are skipped.
  nota->TotalErrado = true;
  nota->Save();
  mardo::test::TCapturaLog log("contingencia", "DFeLogger");
  TProtocoloSEFAZ protocolo;

  nota->Enviar(protocolo);

  EXPECT_EQ(Linha(*nota).Status, "P");
  // In contingency the emission date stays as set; a normal emission moves it to the moment of
  // sending (see ANormalNFCeIsIssuedAtTheMomentItIsSent).
  EXPECT_DOUBLE_EQ(nota->DataEmissaoNota, 46369.5);
  EXPECT_NE(sefaz_->Mensagens()[0].Mensagem.find("<tpEmis>9</tpEmis>"), std::string::npos);
  const auto linhas = log.Linhas();
  const std::string ToString = nota->ToString();
  // The log has both a contingency line and a transmission line that adds tpEmis: 9.
  EXPECT_NE(std::find(linhas.begin(), linhas.end(), "INFO Transmitindo " + ToString + " em Contingência"),
            linhas.end());
  EXPECT_NE(std::find(linhas.begin(), linhas.end(),
                      zyl::Format("INFO Transmitindo %s para SEFAZ (Chave: \"%s\", Id Nota: %d, tpAmb: 2, tpEmis: 9)",
                                  ToString, nota->Chave, nota->IdNota)),
            linhas.end());

  // The same mistake in a normal emission is caught before anything is sent.
  auto normal = Nova();
  normal->TotalErrado = true;
  normal->Enviar(protocolo);
  EXPECT_NE(Linha(*normal).Erro.find("difere da soma dos seus valores"), std::string::npos);
  EXPECT_EQ(sefaz_->Mensagens().size(), 1u);
}

// Production (environment 1) needs its own web service keys and QR-code URLs; its transmission log
// line names neither tpAmb nor tpEmis.
TEST_F(EmissaoNotaTest, AProductionDocumentInNormalEmissionNamesNeitherEnvironmentNorEmission) {
  Parametro(TParametroEnum::NfeAmbiente, 1);
  for (auto servico : {nfe::TServicoNFe::NFeAutorizacao4, nfe::TServicoNFe::NFeConsultaProtocolo4})
    configuracoes_->Definir("NFeWebServices", "SP_1_65_" + nfe::NomeServico(servico), sefaz_->Url(servico));
  configuracoes_->Definir("NFCe", "UrlQrCode_SP_1", "https://www.nfce.fazenda.sp.gov.br/qrcode");
  configuracoes_->Definir("NFCe", "UrlConsulta_SP_1", "https://www.nfce.fazenda.sp.gov.br/consulta");
  auto nota = Nova();
  mardo::test::TCapturaLog log("producao", "DFeLogger");
  TProtocoloSEFAZ protocolo;
  nota->Enviar(protocolo);

  EXPECT_EQ(Linha(*nota).Status, "P");
  const auto linhas = log.Linhas();
  EXPECT_NE(std::find(linhas.begin(), linhas.end(),
                      zyl::Format("INFO Transmitindo %s para SEFAZ (Chave: \"%s\", Id Nota: %d)", nota->ToString(),
                                  nota->Chave, nota->IdNota)),
            linhas.end());
}

// Saved months ago and sent now: the key carries the month of the new emission date.
TEST_F(EmissaoNotaTest, ANormalNFCeIsIssuedAtTheMomentItIsSent) {
  auto nota = Completa();
  // 40000 days falls in July 2009, so the saved key holds 0907.
  nota->DataEmissaoNota = 40000;  // July 2009
  zyl::RunInTransaction([&] { nota->Save(); });
  // The key's year and month (yymm) sit in positions 2 to 5, right after the two-digit state code.
  ASSERT_EQ(nota->Chave.substr(2, 4), "0907");
  TProtocoloSEFAZ protocolo;
  zyl::RunInTransaction([&] { nota->Enviar(protocolo); });

  // Sending moves the emission date forward, and the key is rebuilt with the new yymm, both in the
  // XML and in the row.
  EXPECT_GT(nota->DataEmissaoNota, 40000);
  const TLinha linha = Linha(*nota);
  EXPECT_EQ(linha.Status, "P") << linha.Erro;
  EXPECT_EQ(nota->Chave.substr(2, 4), zyl::FormatDateTime("yymm", zyl::TDateTime(nota->DataEmissaoNota)));
  EXPECT_EQ(nfe::ReadXml(linha.Xml).Chave(), nota->Chave);
  EXPECT_EQ(Scalar(zyl::Format("SELECT Chave FROM TNFeNota WHERE IdNota=%d", nota->IdNota)).AsString(), nota->Chave);
}

// Status G with the validation errors; xMotivo is the first 1000 characters of Erro; nothing
// reaches the fake server and no event is recorded.
TEST_F(EmissaoNotaTest, AFailedValidationWritesTheErrorsAndSendsNothing) {
  auto nota = Nova();
  nota->SemCnpj = true;
  // In contingency the business rules are skipped: the schemas refuse it.
  nota->SetTipoEmissao(kTipoEmissaoContingenciaOffLine);
  nota->Contingencia = {46369.25, "SEM CONEXAO COM A INTERNET NO MOMENTO"};
  TProtocoloSEFAZ protocolo;
  nota->Enviar(protocolo);

  EXPECT_FALSE(nota->Validada);
  const TLinha linha = Linha(*nota);
  EXPECT_EQ(linha.Status, "G");
  EXPECT_NE(linha.Erro.find("Falha na validação dos dados da nota"), std::string::npos) << linha.Erro;
  EXPECT_EQ(linha.xMotivo, linha.Erro.substr(0, 1000));
  EXPECT_TRUE(sefaz_->Pedidos().empty());
  EXPECT_EQ(Eventos(*nota), 0);
}

// A wrong password yields a readable message that does not contain the password, and no request is
// sent.
TEST_F(EmissaoNotaTest, AWrongCertificatePasswordIsAMessageAndNothingIsSent) {
  Parametro(TParametroEnum::DFeCertificadoSenha, "outra-senha");
  auto nota = Nova();
  TProtocoloSEFAZ protocolo;
  nota->Enviar(protocolo);

  const std::string erro = Linha(*nota).Erro;
  EXPECT_NE(erro.find("Certificado digital inválido ou senha incorreta"), std::string::npos) << erro;
  EXPECT_EQ(erro.find("outra-senha"), std::string::npos);
  EXPECT_TRUE(sefaz_->Pedidos().empty());
}

// After authorisation, the first consultation gets the queued 217 and the next gets the default
// authorised answer with protocol ...002; the situation stays 2 throughout.
TEST_F(EmissaoNotaTest, ConsultarAnswersWithoutChangingTheSituation) {
  auto nota = Nova();
  TProtocoloSEFAZ protocolo;
  nota->Enviar(protocolo);
  sefaz_->EnfileirarConsulta(TTipoRespostaSefaz::NaoConsta);
  std::string erro;

  ASSERT_TRUE(nota->Consultar(protocolo, erro)) << erro;
  EXPECT_EQ(protocolo.cStat, 217);
  EXPECT_EQ(protocolo.xMotivo, nota->ToString() + " não consta na SEFAZ");
  ASSERT_TRUE(nota->Consultar(protocolo, erro)) << erro;
  EXPECT_EQ(protocolo.cStat, 100);
  EXPECT_EQ(protocolo.Protocolo, "135000000000002");
  EXPECT_EQ(nota->Situacao, 2);

  // Port 1 on loopback refuses the connection, so Consultar returns false with an HTTPS failure
  // message.
  configuracoes_->Definir("NFeWebServices", "SP_2_65_NFeConsultaProtocolo4", "https://127.0.0.1:1/ws/x");
  EXPECT_FALSE(nota->Consultar(protocolo, erro));
  EXPECT_NE(erro.find("Falha na comunicação HTTPS"), std::string::npos) << erro;
}

// ValidarEmissao collects every problem in Validacao instead of stopping at the first: missing
// contingency data, the RJ destination against the SP issuer, and, for an empty document, no
// items.
TEST_F(EmissaoNotaTest, ValidarEmissaoListsWhatStopsTheEmission) {
  auto nota = Nova();
  nota->SetTipoEmissao(kTipoEmissaoContingenciaOffLine);
  nota->Destinatario().Endereco().SetUF("RJ");
  nota->ValidarEmissao();
  const auto& linhas = nota->Validacao.Linhas();
  for (const char* esperada :
       {"Falta informar a justificativa da contingência", "Falta informar a data da entrada em contingência",
        "O Estado do Destinatário não pode ser diferente do Estado do Emitente da NFC-e"})
    EXPECT_NE(std::find_if(linhas.begin(), linhas.end(),
                           [&](const std::string& l) { return l.find(esperada) != std::string::npos; }),
              linhas.end())
        << esperada;

  auto semItens = zyl::NewRecord<TNotaEmissaoTeste>();
  semItens->Iniciar(65);
  semItens->ValidarEmissao();
  EXPECT_NE(semItens->Validacao.Text().find("Falta informar os itens da nota fiscal"), std::string::npos);
}

// IdEvento counts all of a document's events, while EventoID counts per TipoEvento: the second
// type 0 event gets 2. Retorno is "cStat - xMotivo", or null (shown as '-') when the protocol is
// empty.
TEST_F(EmissaoNotaTest, EventsAreNumberedPerDocumentAndPerKind) {
  auto nota = Nova();
  TProtocoloSEFAZ protocolo;
  protocolo.cStat = 100;
  protocolo.xMotivo = "Autorizado o uso da NF-e";
  protocolo.Protocolo = "135000000000009";
  TEventoFiscal::RegistrarEvento("Autorização", *nota, protocolo);
  auto cancelamento = zyl::NewRecord<TEventoFiscal>(*nota);
  cancelamento->TipoEvento = TEventoFiscal::kTipoCancelamento;
  cancelamento->Save();
  TEventoFiscal::RegistrarEvento("Cancelamento", *nota, TProtocoloSEFAZ{});

  EXPECT_EQ(Coluna(zyl::Format("SELECT IdEvento || ' ' || TipoEvento || ' ' || EventoID || ' ' || Descricao || ' ' "
                               "|| Status || ' ' || COALESCE(Retorno, '-') || ' ' || CNPJCPF FROM TNFeEvento "
                               "WHERE IdNota=%d ORDER BY IdEvento",
                               nota->IdNota)),
            (std::vector<std::string>{"1 0 1 Autorização TRANSMITIDO 100 - Autorizado o uso da NF-e 11222333000181",
                                      "2 2 1 Cancelamento AGUARDANDO - 11222333000181",
                                      "3 0 2 Cancelamento TRANSMITIDO - 11222333000181"}));
}

// Situation 6 without stored XML returns an empty string and builds nothing; situation 0 builds
// and signs the document; stored XML is returned trimmed.
TEST_F(EmissaoNotaTest, XmlServices) {
  auto nota = Nova();
  nota->Situacao = 6;
  EXPECT_EQ(nota->GetXML(), "");  // a voided number without XML is not generated
  EXPECT_EQ(nota->Montagens, 0);

  nota->Situacao = 0;
  const std::string xml = nota->GetXML();  // generated and signed now
  EXPECT_EQ(nota->Montagens, 1);
  EXPECT_FALSE(nfe::DigestValue(xml).empty());
  nota->Xml_NFe = "  " + xml + "\n";
  EXPECT_EQ(nota->GetXML(), zyl::Trim(xml));

  // The export writes a single file named key-nfe.xml into the given folder.
  nota->GravarArquivoXML(pasta_ + "/exportados");
  EXPECT_EQ(Arquivos(pasta_ + "/exportados"), std::vector<std::string>{nota->Chave + "-nfe.xml"});
  EXPECT_EQ(nfe::ReadXml(mardo::test::LerArquivo(pasta_ + "/exportados/" + nota->Chave + "-nfe.xml")).Chave(),
            nota->Chave);
}

// Each row gives a cStat, a mode and the expected situation. Only 109 changes with the mode in
// this table: 0, 1 and 2 give 0, 7 and 3.
TEST(SituacaoDoStatusTest, EachStatusGivesItsSituation) {
  struct Caso {
    int32_t cStat;
    int modo;
    uint8_t situacao;
  };
  for (const Caso& c : std::vector<Caso>{{0, 0, 1},   {103, 0, 1}, {204, 0, 1}, {999, 0, 1}, {100, 0, 2}, {150, 0, 2},
                                         {101, 0, 5}, {151, 0, 5}, {102, 0, 6}, {206, 0, 6}, {110, 0, 4}, {303, 0, 4},
                                         {108, 0, 0}, {217, 0, 0}, {897, 0, 0}, {109, 0, 0}, {109, 1, 7}, {109, 2, 3},
                                         {539, 0, 3}, {778, 0, 3}, {104, 0, 3}, {225, 0, 3}})
    EXPECT_EQ(TNotaFiscal::SituacaoDoStatus(c.cStat, c.modo, 7), c.situacao) << c.cStat << " modo " << c.modo;
}

// Answers that end without an authorisation: the situation, the code and the message kept.
struct RespostaCaso {
  // The parameter's name, used for the test name and by PrintTo.
  const char* nome;
  TRespostaSefaz resposta;
  TRespostaSefaz consulta;  // the one query a lost answer gets
  // When true, both services point at refused loopback ports instead of the fake server.
  bool semServidor;
  // The row's expected status letter.
  std::string letra;
  int cStat;
  std::string motivo;  // the row's xMotivo starts with it
};

// Makes gtest print the case name instead of the struct's raw bytes.
void PrintTo(const RespostaCaso& caso, std::ostream* os) {
  *os << caso.nome;
}

class EmissaoRespostaTest : public EmissaoNotaTest, public testing::WithParamInterface<RespostaCaso> {};

// Queues the case's answer and its consultation, sends once, then checks the row, the event and
// that no authorised files or copies exist.
TEST_P(EmissaoRespostaTest, TheSituationAndMessageFollowTheAnswer) {
  const RespostaCaso& caso = GetParam();
  if (caso.semServidor)
    for (auto servico : {nfe::TServicoNFe::NFeAutorizacao4, nfe::TServicoNFe::NFeConsultaProtocolo4})
      configuracoes_->Definir("NFeWebServices", "SP_2_65_" + nfe::NomeServico(servico),
                              "https://127.0.0.1:1/ws/" + nfe::NomeServico(servico));
  sefaz_->Enfileirar(caso.resposta);
  sefaz_->EnfileirarConsulta(caso.consulta);
  auto nota = Nova();
  TProtocoloSEFAZ protocolo;

  nota->Enviar(protocolo);

  const TLinha linha = Linha(*nota);
  EXPECT_EQ(linha.Status, caso.letra);
  EXPECT_EQ(linha.cStat, caso.cStat);
  EXPECT_EQ(linha.xMotivo.rfind(caso.motivo, 0), 0u) << linha.xMotivo;
  // A denial ends the emission normally; everything else takes the failure path with its code.
  if (caso.cStat == 302) {
    EXPECT_EQ(linha.xMotivo, caso.motivo);
    EXPECT_TRUE(linha.Erro.empty());
  } else {
    // Any other case ends its xMotivo with " (Código N)", and Erro is " - " followed by xMotivo.
    const std::string codigo = " (Código " + std::to_string(caso.cStat) + ")";
    EXPECT_TRUE(linha.xMotivo.ends_with(codigo)) << linha.xMotivo;
    EXPECT_EQ(linha.Erro, " - " + linha.xMotivo);
  }
  EXPECT_TRUE(linha.Protocolo.empty());
  EXPECT_EQ(linha.Xml.find("protNFe"), std::string::npos);
  EXPECT_EQ(Eventos(*nota), 1);
  EXPECT_TRUE(Arquivos(pasta_ + "/NFe/Autorizados").empty());
  EXPECT_TRUE(Arquivos(pasta_ + "/copia").empty());
}

// The message for refused or timed-out connections; it ends with code 0, as cases without an
// authority answer do.
const char kFalhaComunicacao[] =
    "Falha de comunicação com a SEFAZ\r\n- Verifique se o seu computador tem acesso a internet\r\n- Verifique se a "
    "SEFAZ está indisponível (Código 0)";

// Test names come from nome, so each name must be unique and a valid identifier. Status109 keeps
// G, DigestDeOutroXml becomes R with 104, and duplicates whose consultation is not this document's
// stay T with 204.
INSTANTIATE_TEST_SUITE_P(
    Casos, EmissaoRespostaTest,
    testing::Values(RespostaCaso{"Rejeitada",
                                 TRespostaSefaz::Rejeicao(778, "Rejeição: Informado NCM inexistente"),
                                 {},
                                 false,
                                 "R",
                                 778,
                                 "Rejeição: Informado NCM inexistente (Código 778)"},
                    RespostaCaso{"Denegada",
                                 TRespostaSefaz::Rejeicao(302, "Uso Denegado: Irregularidade do destinatário"),
                                 {},
                                 false,
                                 "D",
                                 302,
                                 "Uso Denegado: Irregularidade do destinatário"},
                    RespostaCaso{
                        "TipoContribuinte",
                        TRespostaSefaz::Rejeicao(728, "Rejeição: NF-e sem indicador de IE"),
                        {},
                        false,
                        "R",
                        728,
                        "É necessário informar o \"Tipo de Contribuinte\" na aba \"Fiscal\" do Cadastro do Cliente "
                        "destinatário desta Nota.\r\n\r\nRejeição: NF-e sem indicador de IE (Código 728)"},
                    RespostaCaso{"Status109",
                                 TRespostaSefaz::Rejeicao(109, "Serviço Paralisado sem Previsão"),
                                 {},
                                 false,
                                 "G",
                                 109,
                                 "Serviço Paralisado"},
                    RespostaCaso{"DigestDeOutroXml",
                                 TTipoRespostaSefaz::DigestDiferente,
                                 {},
                                 false,
                                 "R",
                                 104,
                                 "O DigestValue da resposta da SEFAZ não confere"},
                    // A duplicate whose consultation authorises another document: its protocol is not ours.
                    RespostaCaso{"DuplicadaAutorizadaComOutroDigest", TTipoRespostaSefaz::Duplicidade204,
                                 TTipoRespostaSefaz::DigestDiferente, false, "T", 204, "Rejeição: Duplicidade de NF-e"},
                    RespostaCaso{"DuplicadaComProtocoloDeOutraChave", TTipoRespostaSefaz::Duplicidade204,
                                 TRespostaSefaz::AutorizadaOutraChave("35261211222333000181650010000009991000009990"),
                                 false, "T", 204, "Rejeição: Duplicidade de NF-e"},
                    RespostaCaso{"SchemaInvalido",
                                 TRespostaSefaz::Rejeicao(225, "Rejeição: Falha no Schema XML do lote de NFe"),
                                 {},
                                 false,
                                 "R",
                                 225,
                                 "Rejeição: Falha no Schema XML"},
                    RespostaCaso{"Http500", TTipoRespostaSefaz::Http500, TTipoRespostaSefaz::NaoConsta, false, "T", 0,
                                 "Resposta inválida do serviço NFeAutorizacao4 (HTTP 500) (Código 0)"},
                    // The exchange's limit is 5 s; the query that follows finds the connection closed.
                    RespostaCaso{"TempoEsgotado", TRespostaSefaz::Lenta(5500), TTipoRespostaSefaz::Fechada, false, "T",
                                 0, kFalhaComunicacao},
                    RespostaCaso{"ConexaoRecusada", {}, {}, true, "T", 0, kFalhaComunicacao}),
    [](const testing::TestParamInfo<RespostaCaso>& info) { return std::string(info.param.nome); });

}  // namespace
}  // namespace vexa
