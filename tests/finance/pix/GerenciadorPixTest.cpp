/*
 * Tests how Pix key texts are classified and how TGerenciadorPix checks a provider record and
 * cancels Pix charges against a fake payment provider. The fixture clears the Pix tables, sets Pix
 * environment 1 and the company data, and points the Sicoob, Sicredi and Generico production
 * addresses and the CA file at one fake provider kept for the whole suite. Each test saves a
 * provider record with NovoPSP, moves it into a new manager, and saves charges with Cobranca. It
 * then checks the result of Cancelar, the stored row, the requests the fake recorded, and the log
 * files and captured log lines. The record must be saved before it is moved into the manager,
 * since the charges are built from its IdPSP.
 */
#include "catalog/parties/DadosEmpresaAtual.h"
#include "finance/pix/GerenciadorPix.h"
#include "foundation/log/LogManager.h"
#include "foundation/util/Clock.h"
#include "platform/net/HttpsClient.h"
#include "tests/support/CapturaLog.h"
#include "tests/support/CaseName.h"
#include "tests/support/ConfiguracoesTeste.h"
#include "tests/support/PspFalso.h"
#include "tests/support/SessaoTeste.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

namespace vexa {
namespace {

using mardo::test::SessaoComParametrosTest;
using mardo::test::TCertificadoTeste;
using mardo::test::TPspFalso;

// Text only names the generated test case; Chave is fed to TipoChavePix exactly as written,
// padding included, and Tipo is the type it must yield.
struct ChaveCase {
  const char* Text;
  std::string Chave;
  TTipoChavePix Tipo;
};

class TipoChavePixTest : public testing::TestWithParam<ChaveCase> {};

TEST_P(TipoChavePixTest, ClassifiesTheKeyText) {
  EXPECT_EQ(TipoChavePix(GetParam().Chave), GetParam().Tipo);
}

// The blank and email cases keep their surrounding spaces, so the classifier must look past them:
// "   " must give tchNenhuma. The same CPF appears punctuated and as bare digits and both must
// give tchCPF; a plain 32-character run and the dashed form both count as random keys.
INSTANTIATE_TEST_SUITE_P(
    Chaves, TipoChavePixTest,
    testing::Values(ChaveCase{"blank", "   ", TTipoChavePix::tchNenhuma},
                    ChaveCase{"email", " caixa@restaurante.com.br ", TTipoChavePix::tchEmail},
                    ChaveCase{"cpf", "529.982.247-25", TTipoChavePix::tchCPF},
                    ChaveCase{"cpf digits", "52998224725", TTipoChavePix::tchCPF},
                    ChaveCase{"cnpj", "11.222.333/0001-81", TTipoChavePix::tchCNPJ},
                    ChaveCase{"phone with country code", "+55 (65) 99988-7766", TTipoChavePix::tchCelular},
                    // 11 digits that are no valid CPF: a phone
                    ChaveCase{"phone without country code", "65999887766", TTipoChavePix::tchCelular},
                    ChaveCase{"32 character key", "1234567890abcdef1234567890abcdef", TTipoChavePix::tchAleatoria},
                    ChaveCase{"uuid", "123e4567-e89b-12d3-a456-426614174000", TTipoChavePix::tchAleatoria},
                    // hexadecimal letters only: no digits at all, still a random key
                    ChaveCase{"uuid of letters", "abcdefab-abcd-abcd-abcd-abcdefabcdef", TTipoChavePix::tchAleatoria}),
    mardo::test::CaseNameOfText{});

// Each test gets a manager whose HTTPS traffic goes to the shared fake provider, with its logs
// written under a temporary folder.
class GerenciadorPixTest : public SessaoComParametrosTest {
protected:
  // Clearing the three Pix tables first matters because later checks such as the plain SELECT
  // Status FROM TPixTransacao have no WHERE clause and would otherwise see rows from an earlier
  // test.
  void SetUp() override {
    SessaoComParametrosTest::SetUp();
    Limpar({"TPixTransacao", "TPixRecebido", "TPixPSP"});
    // Environment 1 is what the manager reports through Ambiente() and the one whose Producao
    // addresses are set below; the address test shows environment 0 reading the Teste keys
    // instead.
    Parametro(zyl::TParametroEnum::PixAmbiente, 1);
    // This company data is what Recebedor() reports; TearDown resets it to empty.
    TDadosEmpresaAtual empresa;
    empresa.NomeFantasia = "CANTINA";
    empresa.Endereco.CEP = "78005370";
    empresa.NomeCidade = "CUIABA";
    empresa.UF = "MT";
    SetDadosEmpresaAtual(empresa);
    configuracoes_ = std::make_shared<mardo::test::TConfiguracoesTeste>();
    // Only these three provider names are pointed at the fake provider; Banco do Brasil keeps its
    // published addresses, as the last test checks.
    for (const char* provedor : {"Sicoob", "Sicredi", "Generico"}) {
      configuracoes_->Definir("Pix", std::string(provedor) + ".Producao.UrlToken", Psp().UrlToken());
      configuracoes_->Definir("Pix", std::string(provedor) + ".Producao.UrlApi", Psp().UrlApi());
    }
    // The fake provider's CA file is what lets the manager's HTTPS client accept the fake server.
    configuracoes_->Definir("Pix", "ArquivoCA", Psp().Autoridade().CA().CertFile);
    // The guard keeps these settings in force until TearDown resets it, which happens before the
    // company data and the base session are torn down.
    guarda_ = std::make_unique<mardo::test::TGuardaConfiguracoes>(configuracoes_);
    // Every file in this folder is read by the credential check in the Sicoob test, so the folder
    // must hold only Pix logs.
    opcoes_.PastaLogs = mardo::test::TempDir() + "/Logs/Pix";
  }
  void TearDown() override {
    guarda_.reset();
    SetDadosEmpresaAtual(std::nullopt);
    SessaoComParametrosTest::TearDown();
  }

  // One provider for the whole suite: its CA is made once.
  static TPspFalso& Psp() {
    // This instance outlives each test, so its request list and token count accumulate; tests
    // compare against a count taken beforehand rather than against zero.
    static TPspFalso psp;
    return psp;
  }
  static const TCertificadoTeste& Cliente() {
    // The certificate is issued by the fake provider's own CA, so the TLS handshake succeeds and
    // the server sees subject CN=Cantina.
    static const TCertificadoTeste cliente = Psp().Autoridade().Cliente("Cantina");
    return cliente;
  }

  // Saves a provider record of the given type with a key, credentials, account 7 and a certificate
  // and key pair, so IdPSP is set on return. Passing TCertificadoTeste{} saves one without a
  // certificate.
  static std::unique_ptr<TPSP> NovoPSP(uint8_t tipo, const TCertificadoTeste& certificado = Cliente()) {
    auto psp = zyl::NewRecord<TPSP>(tipo);
    psp->IdContaFinanceira = 7;
    psp->IdOperacaoFinanceira = 3;
    psp->ChavePix = "caixa@cantina.com.br";
    psp->ClientId = "id-cantina";
    psp->ClientSecret = "segredo-cantina";
    psp->Certificado.SetCertificado(certificado.CertPem);
    psp->Certificado.ChavePrivada = certificado.KeyPem;
    psp->Save();
    return psp;
  }

  // Saves an active charge of 42 on account 7 for the given provider id. The type defaults to an
  // immediate charge, the kind Cancelar sends; a due-date charge is refused.
  static std::unique_ptr<TTransacaoPix> Cobranca(int32_t idPSP, const std::string& txId,
                                                 TTipoCobrancaPix tipo = TTipoCobrancaPix::tcoCob) {
    auto transacao = zyl::NewRecord<TTransacaoPix>(idPSP, 7);
    transacao->TxId = txId;
    transacao->ChavePix = "caixa@cantina.com.br";
    transacao->Valor = zyl::Currency::FromInt(42);
    transacao->Cobranca().TipoCobranca = tipo;
    transacao->Cobranca().Status = TStatusCobrancaPix::stcATIVA;
    transacao->Cobranca().Location = "pix.cantina/qr/" + txId;
    transacao->Save();
    return transacao;
  }

  // Counts every request the shared fake provider has recorded since it was built, not just this
  // test's.
  size_t PedidosAoPsp() const { return Psp().Pedidos().size(); }

  std::shared_ptr<mardo::test::TConfiguracoesTeste> configuracoes_;
  std::unique_ptr<mardo::test::TGuardaConfiguracoes> guarda_;
  TOpcoesGerenciadorPix opcoes_;
};

// A record with no id, no key and no certificate gets all three reasons in one exception, joined
// by CRLF in this order. After these attempts, including the static one that was built and
// destroyed, the logger has no file appender left.
TEST_F(GerenciadorPixTest, UnusableConfigurationsAreRefusedWithAllTheirReasons) {
  // A validity of -1 yields a certificate already past its expiry, which the second case reports
  // as its only message.
  const TCertificadoTeste vencido = Psp().Autoridade().Cliente("Vencida", -1);
  auto semId = zyl::NewRecord<TPSP>(kPSPSicoob);
  try {
    TGerenciadorPix gerenciador(std::move(semId), opcoes_);
    FAIL() << "created";
  } catch (const zyl::ZylException& e) {
    EXPECT_STREQ(e.what(), "PSP não cadastrado\r\nChave Pix não configurada\r\nCertificado do PSP vencido");
  }
  try {
    TGerenciadorPix gerenciador(NovoPSP(kPSPSicoob, vencido), opcoes_);
    FAIL() << "created";
  } catch (const zyl::ZylException& e) {
    EXPECT_STREQ(e.what(), "Certificado do PSP vencido");
  }
  // No certificate is no expiry: expired as well.
  auto semCertificado = NovoPSP(kPSPItau, TCertificadoTeste{});
  EXPECT_THROW(TGerenciadorPix(std::move(semCertificado), opcoes_), zyl::ZylException);
  // A static key does not look at the certificate.
  EXPECT_NO_THROW(TGerenciadorPix(NovoPSP(kPSPSemIntegracao, vencido), opcoes_));
  EXPECT_EQ(zyl::TLogManager::GetLogger("gerenciador_pix")->FindAppender("pix.file.appender"), nullptr);
}

// On a static-key provider, a transaction without charge data is deleted locally and reported as
// success, while an immediate charge gets false with no request sent and no status change.
TEST_F(GerenciadorPixTest, StaticTransactionIsDeletedAndTypeFiveChargeIsLeftAlone) {
  auto psp = NovoPSP(kPSPSemIntegracao);
  const int32_t idPSP = psp->IdPSP;
  TGerenciadorPix gerenciador(std::move(psp), opcoes_);
  EXPECT_EQ(gerenciador.Ambiente(), 1);

  auto estatica = zyl::NewRecord<TTransacaoPix>(idPSP, 7);
  estatica->TxId = "stone-1";
  estatica->ChavePix = "k";
  estatica->Valor = zyl::Currency::FromInt(5);
  estatica->Save();
  EXPECT_TRUE(gerenciador.Cancelar(*estatica));
  EXPECT_FALSE(TTransacaoPix::Existe(estatica->Id));

  const size_t antes = PedidosAoPsp();
  auto dinamica = Cobranca(idPSP, "TXSTATIC5");
  // Returns false rather than throwing; the unchanged request count shows nothing was sent, and
  // the row stays ATIVA.
  EXPECT_FALSE(gerenciador.Cancelar(*dinamica));
  EXPECT_EQ(PedidosAoPsp(), antes);
  EXPECT_EQ(Scalar("SELECT Status FROM TPixTransacao").AsString(), "ATIVA");
}

// Two cancellations on one manager fetch only one token. The fake names tokens tk-N after its
// token request count, so with, say, 4 token requests before, the manager must end holding tk-5
// and the fake must have seen 5.
TEST_F(GerenciadorPixTest, ImmediateChargeIsRemovedAtTheProviderWithOneTokenForTwoCancellations) {
  auto psp = NovoPSP(kPSPSicoob);
  const int32_t idPSP = psp->IdPSP;
  // Captures the lines of the gerenciador_pix logger for the exact sequence checked at the end.
  mardo::test::TCapturaLog log("captura-pix", "gerenciador_pix");
  const int tokensAntes = Psp().PedidosToken();
  const size_t antes = PedidosAoPsp();
  {
    // The manager lives only in this block, so the checks after it run once it has been destroyed.
    TGerenciadorPix gerenciador(std::move(psp), opcoes_);
    for (const char* txId : {"TXSICOOB0001", "TXSICOOB0002"}) {
      auto transacao = Cobranca(idPSP, txId);
      EXPECT_TRUE(gerenciador.Cancelar(*transacao));
      auto lida = TTransacaoPix::LocalizarPorId(transacao->Id);
      EXPECT_EQ(lida->Cobranca().Status, TStatusCobrancaPix::stcREMOVIDA_PELO_USUARIO_RECEBEDOR);
      // A successful cancel sets the local status to the removed-by-receiver value and the
      // revision to 1.
      EXPECT_EQ(lida->Cobranca().Revisao, 1u);
    }
    EXPECT_EQ(gerenciador.PSP().Token, "tk-" + std::to_string(tokensAntes + 1));
  }
  EXPECT_EQ(Psp().PedidosToken(), tokensAntes + 1);
  // The new token was written at once.
  EXPECT_EQ(Scalar("SELECT Token FROM TPixPSP WHERE IdPSP = " + std::to_string(idPSP)).AsString(),
            "tk-" + std::to_string(tokensAntes + 1));

  const auto pedidos = Psp().Pedidos();
  // One token request plus one PATCH per charge gives antes+3, with the token request first.
  ASSERT_EQ(pedidos.size(), antes + 3);
  const auto& token = pedidos[antes];
  EXPECT_EQ(token.Path, "/oauth/token");
  // Sicoob takes the client id in the body; the certificate authenticates.
  EXPECT_NE(token.Body.find("client_id=id-cantina"), std::string::npos);
  // The scopes are space-separated and percent-encoded as %20 in the form body.
  EXPECT_NE(token.Body.find("scope=cob.write%20cob.read%20pix.write%20pix.read%20webhook.write%20webhook.read%"
                            "20payloadlocation.write%20payloadlocation.read"),
            std::string::npos);
  const auto& patch = pedidos[antes + 1];
  EXPECT_EQ(patch.Method, "PATCH");
  EXPECT_EQ(patch.Path, "/api/v2/cob/TXSICOOB0001");
  EXPECT_EQ(patch.Body, R"({"status":"REMOVIDA_PELO_USUARIO_RECEBEDOR"})");
  // The server side saw the Cliente() certificate during the TLS handshake.
  EXPECT_NE(patch.ClientSubject.find("CN=Cantina"), std::string::npos);

  // Neither log file holds a credential: the client secret, the token, the key.
  size_t arquivos = 0;
  // Scans both the manager's log and the exchange log written under PastaLogs.
  for (const auto& arquivo : std::filesystem::directory_iterator(opcoes_.PastaLogs)) {
    const std::string texto = mardo::test::LerArquivo(arquivo.path().string());
    ++arquivos;
    EXPECT_EQ(texto.find("segredo-cantina"), std::string::npos) << arquivo.path();
    EXPECT_EQ(texto.find("tk-"), std::string::npos) << arquivo.path();
    EXPECT_EQ(texto.find("PRIVATE KEY"), std::string::npos) << arquivo.path();
  }
  EXPECT_GE(arquivos, 2u);  // the manager's log and the exchange log
  const std::string fecho = std::string("OFF ") + zyl::kBlankLineMessage;  // the blank line closing an entry
  // Each cancellation writes one INFO line, two DEBUG lines naming the TxId, and the closing blank
  // line at level OFF.
  EXPECT_EQ(log.Linhas(), (std::vector<std::string>{
                              "INFO Cancelando cobrança imediata pix...",
                              "DEBUG Pix: Solicitando cancelamento de Cobrança Pix Imediata (TxId: TXSICOOB0001)",
                              "DEBUG Pix: Cobrança Pix Imediata cancelada com sucesso (TxId: TXSICOOB0001)",
                              fecho,
                              "INFO Cancelando cobrança imediata pix...",
                              "DEBUG Pix: Solicitando cancelamento de Cobrança Pix Imediata (TxId: TXSICOOB0002)",
                              "DEBUG Pix: Cobrança Pix Imediata cancelada com sucesso (TxId: TXSICOOB0002)",
                              fecho,
                          }));
}

// A 404 problem answer makes Cancelar return false. ErroPix keeps the status code and the detail
// field, not the title, and the charge stays ATIVA.
TEST_F(GerenciadorPixTest, ProviderRefusalIsFalseWithTheProblemKept) {
  auto psp = NovoPSP(kPSPSicoob);
  const int32_t idPSP = psp->IdPSP;
  mardo::test::TCapturaLog log("captura-pix", "gerenciador_pix");
  TGerenciadorPix gerenciador(std::move(psp), opcoes_);
  auto transacao = Cobranca(idPSP, "TXNAOEXISTE");
  Psp().ResponderCobranca(404, R"({"type":"https://pix.bcb.gov.br/api/v2/error/CobNaoEncontrado",)"
                               R"("title":"Cobrança não encontrada","status":404,)"
                               R"("detail":"Não foi encontrada a cobrança com o txid informado."})");
  EXPECT_FALSE(gerenciador.Cancelar(*transacao));
  Psp().ResponderCobranca(200, "");  // back to an answer the other tests do not use
  EXPECT_EQ(gerenciador.ErroPix().Codigo, 404);
  EXPECT_EQ(gerenciador.ErroPix().Mensagem, "Não foi encontrada a cobrança com o txid informado.");
  // The third captured line, after the INFO line and the request DEBUG line, is the ERROR line
  // quoting the TxId and the detail.
  EXPECT_EQ(log.Linhas().at(2),
            "ERROR Pix: Falha ao cancelar Cobrança Pix Imediata (TxId=\"TXNAOEXISTE\", Erro=\"Não foi encontrada a "
            "cobrança com o txid informado.\")");
  EXPECT_EQ(Scalar("SELECT Status FROM TPixTransacao").AsString(), "ATIVA");
}

// Both checks run before any request. Each failing check adds its message ending in CRLF, the
// provider type first, and the whole text is thrown.
TEST_F(GerenciadorPixTest, ChargesThatAreNotImmediateOrAnUnsetTypeAreRefusedUnsent) {
  struct {
    const char* what;
    uint8_t tipo;
    TTipoCobrancaPix cobranca;
    std::string mensagem;
  } const cases[] = {
      {"due-date charge", kPSPSicoob, TTipoCobrancaPix::tcoCobV,
       "Tipo de Cobrança da transação Pix inválido. O tipo deve ser \"imediata\"\r\n"},
      {"unset type", kPSPNaoDefinido, TTipoCobrancaPix::tcoCob,
       "Tipo do PSP inválido. O Tipo dever ser diferente de \"" + TextoTipoPSP(0) + "\"\r\n"},
      {"both", kPSPNaoDefinido, TTipoCobrancaPix::tcoCobV,
       "Tipo do PSP inválido. O Tipo dever ser diferente de \"" + TextoTipoPSP(0) +
           "\"\r\nTipo de Cobrança da transação Pix inválido. O tipo deve ser \"imediata\"\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto psp = NovoPSP(c.tipo);
    const int32_t idPSP = psp->IdPSP;
    TGerenciadorPix gerenciador(std::move(psp), opcoes_);
    auto transacao = Cobranca(idPSP, "TXRECUSADA", c.cobranca);
    // The count is taken after the record and the charge are saved, so only requests made by
    // Cancelar could change it.
    const size_t antes = PedidosAoPsp();
    try {
      gerenciador.Cancelar(*transacao);
      FAIL() << "accepted";
    } catch (const zyl::ZylException& e) {
      EXPECT_EQ(e.what(), c.mensagem);
    }
    EXPECT_EQ(PedidosAoPsp(), antes);
  }
}

// A client certificate from an unrelated CA is refused in the handshake. Cancelar then throws
// EHttpsError instead of returning either result, and the charge stays ATIVA.
TEST_F(GerenciadorPixTest, CertificateOfAForeignCaIsAnErrorNeverSuccess) {
  const mardo::test::TAutoridadeTeste outra("estranha");
  auto psp = NovoPSP(kPSPSicredi, outra.Cliente("Intrusa"));
  const int32_t idPSP = psp->IdPSP;
  TGerenciadorPix gerenciador(std::move(psp), opcoes_);
  auto transacao = Cobranca(idPSP, "TXINTRUSA");
  const int recusadosAntes = Psp().HandshakesRecusados();
  EXPECT_THROW(gerenciador.Cancelar(*transacao), platform::EHttpsError);
  // The fake's count of refused handshakes must rise above the value taken before the call.
  EXPECT_GT(Psp().EsperarHandshakesRecusados(recusadosAntes), recusadosAntes);
  EXPECT_EQ(Scalar("SELECT Status FROM TPixTransacao").AsString(), "ATIVA");
}

// Managers on two threads share one file appender on the gerenciador_pix logger; it stays while
// either manager lives and is gone after the last one is destroyed.
TEST_F(GerenciadorPixTest, ManagersOnTwoThreadsShareOneAppenderRemovedWithTheLast) {
  auto* logger = zyl::TLogManager::GetLogger("gerenciador_pix");
  auto primeiro = std::make_unique<TGerenciadorPix>(NovoPSP(kPSPSemIntegracao), opcoes_);
  std::atomic<bool> criado{false}, liberar{false};
  std::thread outro([&] {
    // This record is never saved. An id of 99 and a key are enough for a static-key manager to be
    // built.
    auto psp = zyl::NewRecord<TPSP>(kPSPSemIntegracao);
    psp->IdPSP = 99;
    psp->ChavePix = "k";
    TGerenciadorPix segundo(std::move(psp), opcoes_);
    // The two flags order the steps: the main thread waits until the second manager exists, and
    // this thread keeps it alive until liberar is set.
    criado = true;
    while (!liberar) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  });
  while (!criado) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(logger->AppenderCount(), 1u);
  primeiro.reset();
  EXPECT_NE(logger->FindAppender("pix.file.appender"), nullptr);  // the other thread's manager still logs
  liberar = true;
  outro.join();
  // Joining the thread destroys the second and last manager, so the appender must be gone.
  EXPECT_EQ(logger->FindAppender("pix.file.appender"), nullptr);
}

// The receiver fields come from the company data set in SetUp. Provider addresses are looked up by
// type and environment, and a Pix setting takes precedence over the built-in address.
TEST_F(GerenciadorPixTest, ReceiverAndProviderAddressesComeFromCompanyAndSettings) {
  TGerenciadorPix gerenciador(NovoPSP(kPSPSemIntegracao), opcoes_);
  EXPECT_EQ(gerenciador.Recebedor().Nome, "CANTINA");
  EXPECT_EQ(gerenciador.Recebedor().CEP, "78005370");
  EXPECT_EQ(gerenciador.Recebedor().Cidade, "CUIABA");
  EXPECT_EQ(gerenciador.Recebedor().UF, "MT");

  EXPECT_EQ(EnderecosPSP(kPSPSicoob, 1).UrlApi, Psp().UrlApi());
  // A setting under Sicoob.Teste changes the address for environment 0, showing that 0 reads the
  // Teste keys.
  configuracoes_->Definir("Pix", "Sicoob.Teste.UrlApi", "https://sandbox.local/pix");
  EXPECT_EQ(EnderecosPSP(kPSPSicoob, 0).UrlApi, "https://sandbox.local/pix");
  // Without a setting, the provider's published address of that environment.
  EXPECT_EQ(EnderecosPSP(kPSPBancoDoBrasil, 1).UrlToken, "https://oauth.bb.com.br/oauth/token");
  EXPECT_EQ(EnderecosPSP(kPSPBancoDoBrasil, 0).UrlToken, "https://oauth.hm.bb.com.br/oauth/token");
}

}  // namespace
}  // namespace vexa
