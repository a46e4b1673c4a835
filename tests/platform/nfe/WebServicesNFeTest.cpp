#include "platform/nfe/ComponenteNFe.h"
#include "platform/nfe/NFeXml.h"
#include "platform/nfe/WebServicesNFe.h"
#include "platform/nfe/XmlSignature.h"
#include "tests/platform/nfe/NFeTeste.h"
#include "tests/support/SefazFalsa.h"
#include "tests/support/TestDatabase.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using mardo::test::TRespostaSefaz;
using mardo::test::TSefazFalsa;
using mardo::test::TTipoRespostaSefaz;
using nfe::TServicoNFe;

std::string GravarPfx(const mardo::test::TAutoridadeTeste& ca, const std::string& nome, const std::string& senha) {
  std::string arquivo = mardo::test::TempDir() + "/" + nome + ".pfx";
  std::ofstream(arquivo, std::ios::binary) << ca.Pfx(ca.Cliente("EMPRESA TESTE:11222333000181"), senha);
  return arquivo;
}

// A component set up as the fiscal configuration sets it, pointed at the fake authority.
class WebServicesNFeTest : public testing::Test {
protected:
  WebServicesNFeTest() {
    static const std::string pfx = GravarPfx(sefaz_.Autoridade(), "ws-cliente", "senha-pfx");
    nfe::TConfiguracaoNFe& c = componente_.Configuracao;
    c.UF = "SP";
    c.tpAmb = 2;
    c.Modelo = nfe::TModeloDF::moNFCe;
    c.ArquivoPFX = pfx;
    c.SenhaPFX = "senha-pfx";
    c.ArquivoCA = sefaz_.Autoridade().CA().CertFile;
    c.TimeOutMs = 3000;
    sefaz_.DefinirEnderecos(c.Enderecos, "SP", 2, nfe::TModeloDF::moNFCe);
    componente_.Espera = [this](std::chrono::milliseconds tempo) { esperas_.push_back(tempo.count()); };
    componente_.Notas.push_back(nfe::teste::NFCe(2));
    componente_.Assinar();
  }

  std::string Chave() const { return componente_.Notas[0].Chave(); }

  TSefazFalsa sefaz_;
  nfe::TComponenteNFe componente_;
  std::vector<long> esperas_;
};

TEST_F(WebServicesNFeTest, AuthorisesTheSignedDocumentInASoap12BatchWithTheClientCertificate) {
  const std::string digest = nfe::DigestValue(componente_.GerarXML());

  nfe::TRetornoWebService r = componente_.Enviar("65001000123");

  EXPECT_EQ(r.CodigoHttp, 200);
  EXPECT_EQ(r.cStat, 104);
  ASSERT_TRUE(r.TemProtocolo);
  EXPECT_EQ(r.protNFe.cStat, 100);
  EXPECT_EQ(r.protNFe.nProt, "135000000000001");
  EXPECT_EQ(r.protNFe.digVal, digest);
  EXPECT_EQ(r.protNFe.dhRecbtoTexto, TSefazFalsa::kDataRecebimento);
  // The document now writes as nfeProc with the authority's protocol.
  const std::string proc = componente_.GerarXML();
  EXPECT_NE(proc.find("<nfeProc"), std::string::npos);
  EXPECT_NE(proc.find("<nProt>135000000000001</nProt>"), std::string::npos);
  EXPECT_TRUE(esperas_.empty());

  const auto pedidos = sefaz_.Pedidos();
  ASSERT_EQ(pedidos.size(), 1u);
  EXPECT_EQ(pedidos[0].Path, "/ws/NFeAutorizacao4");
  EXPECT_EQ(pedidos[0].Header("Content-Type"),
            "application/soap+xml; charset=utf-8; "
            "action=\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeAutorizacao4/nfeAutorizacaoLote\"");
  EXPECT_NE(pedidos[0].Body.find("<nfeDadosMsg xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeAutorizacao4\">"),
            std::string::npos);
  EXPECT_NE(pedidos[0].ClientSubject.find("CN=EMPRESA TESTE:11222333000181"), std::string::npos);
  const std::string mensagem = sefaz_.Mensagens()[0].Mensagem;
  EXPECT_NE(mensagem.find("<idLote>65001000123</idLote><indSinc>1</indSinc><NFe"), std::string::npos);
}

TEST_F(WebServicesNFeTest, ABatchReceivedIsQueriedAfterTheWaitThenEveryIntervalUntilProcessed) {
  sefaz_.Enfileirar(TRespostaSefaz::Recebido(2));

  nfe::TRetornoWebService r = componente_.Enviar("1");

  EXPECT_EQ(r.cStat, 104);
  EXPECT_EQ(r.protNFe.cStat, 100);
  EXPECT_EQ(r.nRec, "351000001000001");
  EXPECT_EQ(esperas_, (std::vector<long>{5000, 3000, 3000}));
  const auto mensagens = sefaz_.Mensagens();
  ASSERT_EQ(mensagens.size(), 4u);
  EXPECT_EQ(mensagens[1].Servico, "NFeRetAutorizacao4");
  EXPECT_NE(mensagens[1].Mensagem.find("<tpAmb>2</tpAmb><nRec>351000001000001</nRec>"), std::string::npos);
}

TEST_F(WebServicesNFeTest, AReceiptStillPendingAfterTheTriesEndsWithItsLastAnswer) {
  sefaz_.Enfileirar(TRespostaSefaz::Recebido(9));

  nfe::TRetornoWebService r = componente_.Enviar("1");

  EXPECT_EQ(r.cStat, 105);
  EXPECT_FALSE(r.TemProtocolo);
  EXPECT_EQ(esperas_.size(), 5u);
  EXPECT_TRUE(componente_.Notas[0].protNFe.nProt.empty());
}

// Failures: what the caller can tell apart is whether an HTTP answer came.
struct FalhaCaso {
  const char* nome;
  TRespostaSefaz resposta;
  long codigoHttp;
  int32_t cStat;
  const char* trecho;
};

class WebServicesFalhaTest : public WebServicesNFeTest, public testing::WithParamInterface<FalhaCaso> {};

TEST_P(WebServicesFalhaTest, RaisesWithWhatTheAnswerSaid) {
  // Only the slow peer needs a short time-out; the others keep the fixture's, so a loaded machine still
  // gets their answers.
  if (GetParam().resposta.Tipo == TTipoRespostaSefaz::Lenta) componente_.Configuracao.TimeOutMs = 400;
  sefaz_.Enfileirar(GetParam().resposta);
  try {
    componente_.Enviar("1");
    FAIL() << "no exception";
  } catch (const nfe::ENFeWebService& e) {
    EXPECT_EQ(e.Retorno.CodigoHttp, GetParam().codigoHttp);
    EXPECT_EQ(e.Retorno.cStat, GetParam().cStat);
    EXPECT_NE(std::string(e.what()).find(GetParam().trecho), std::string::npos) << e.what();
  }
  EXPECT_EQ(componente_.UltimoCodigoHttp(), GetParam().codigoHttp);
  EXPECT_TRUE(componente_.Notas[0].protNFe.nProt.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Casos, WebServicesFalhaTest,
    testing::Values(FalhaCaso{"DigestNaoConfere", {TTipoRespostaSefaz::DigestDiferente}, 200, 104, "DigestValue"},
                    FalhaCaso{"Http500", {TTipoRespostaSefaz::Http500}, 500, 0, "HTTP 500"},
                    FalhaCaso{"ConexaoFechada", {TTipoRespostaSefaz::Fechada}, 0, 0, "Falha na comunicação HTTPS"},
                    FalhaCaso{"Lenta", TRespostaSefaz::Lenta(1500), 0, 0, "Falha na comunicação HTTPS"}),
    [](const testing::TestParamInfo<FalhaCaso>& info) { return std::string(info.param.nome); });

TEST_F(WebServicesNFeTest, ABatchFailingItsSchemaIsAnswered225) {
  componente_.Notas[0].Signature.clear();  // unsigned: enviNFe demands the signature

  nfe::TRetornoWebService r = componente_.Enviar("1");

  EXPECT_EQ(r.cStat, 225);
  EXPECT_FALSE(r.TemProtocolo);
}

TEST_F(WebServicesNFeTest, QueriesTheProtocolOfAKey) {
  componente_.Enviar("1");

  nfe::TRetornoWebService autorizada = componente_.Consultar(Chave());
  sefaz_.EnfileirarConsulta(TTipoRespostaSefaz::NaoConsta);
  nfe::TRetornoWebService naoConsta = componente_.Consultar(Chave());

  EXPECT_EQ(autorizada.cStat, 100);
  EXPECT_EQ(autorizada.protNFe.chNFe, Chave());
  EXPECT_EQ(autorizada.protNFe.nProt, "135000000000002");
  EXPECT_EQ(naoConsta.cStat, 217);
  EXPECT_FALSE(naoConsta.TemProtocolo);
  const auto mensagens = sefaz_.Mensagens();
  ASSERT_EQ(mensagens.size(), 3u);
  EXPECT_EQ(mensagens[1].Servico, "NFeConsultaProtocolo4");
  EXPECT_NE(mensagens[1].Mensagem.find("<xServ>CONSULTAR</xServ><chNFe>" + Chave() + "</chNFe>"), std::string::npos);
}

TEST_F(WebServicesNFeTest, AnAddressNotConfiguredNamesTheService) {
  componente_.Configuracao.UF = "RJ";
  try {
    componente_.Enviar("1");
    FAIL() << "no exception";
  } catch (const nfe::ENFeException& e) {
    EXPECT_STREQ(e.what(), "Endereço do serviço NFeAutorizacao4 não configurado (UF RJ, ambiente 2, modelo 65)");
  }
  EXPECT_TRUE(sefaz_.Pedidos().empty());
}

TEST_F(WebServicesNFeTest, NeitherSideTalksToAPeerItDoesNotTrust) {
  // A client without a certificate of the authority's CA is refused at the handshake.
  const mardo::test::TAutoridadeTeste outra("outra-ca");
  componente_.Configuracao.ArquivoPFX = GravarPfx(outra, "ws-outra", "x");
  componente_.Configuracao.SenhaPFX = "x";
  const int antes = sefaz_.HandshakesRecusados();
  EXPECT_THROW(componente_.Enviar("1"), nfe::ENFeWebService);
  EXPECT_GT(sefaz_.EsperarHandshakesRecusados(antes), antes);
  EXPECT_EQ(componente_.UltimoCodigoHttp(), 0);

  // The client refuses an authority whose certificate does not chain to the configured CA.
  componente_.Configuracao.ArquivoPFX = GravarPfx(sefaz_.Autoridade(), "ws-cliente2", "x");
  componente_.Configuracao.ArquivoCA = outra.CA().CertFile;
  EXPECT_THROW(componente_.Enviar("1"), nfe::ENFeWebService);
  EXPECT_TRUE(sefaz_.Pedidos().empty());
}

TEST_F(WebServicesNFeTest, AWrongPfxPasswordIsAMessageWithoutThePassword) {
  componente_.Configuracao.SenhaPFX = "senha-errada";
  try {
    componente_.Enviar("1");
    FAIL() << "no exception";
  } catch (const nfe::ENFeException& e) {
    EXPECT_NE(std::string(e.what()).find("Certificado digital inválido ou senha incorreta"), std::string::npos);
    EXPECT_EQ(std::string(e.what()).find("senha-errada"), std::string::npos);
  }
}

TEST(SoapTest, TheMessageComesOutOfTheEnvelopeWithItsNamespace) {
  const std::string envelope = nfe::EnvelopeSoap(
      TServicoNFe::NFeConsultaProtocolo4,
      "<?xml version=\"1.0\"?>\n<consSitNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"/>\n");
  EXPECT_EQ(nfe::ConteudoSoap(envelope), "<consSitNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"/>");
  EXPECT_EQ(nfe::ConteudoSoap("<naoSoap/>"), "");
  EXPECT_EQ(nfe::ConteudoSoap("texto"), "");
}

}  // namespace
