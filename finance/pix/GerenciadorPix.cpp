/*
 * Drives a PIX API client for one provider configuration. A table maps each provider type to its
 * settings name, its credential style and three environment address pairs, and workstation
 * settings can override those addresses. The constructor validates the configuration, joins a log
 * appender shared and counted across managers, and reads the environment and receiver data. It
 * creates the client only for configurations with integration, and the destructor drops the client
 * before leaving the log. Token callbacks let the configuration supply and store tokens, moving
 * expiries between the domain clock and the system clock. Cancelling deletes static transactions
 * locally, or revises an immediate charge's status at the provider and saves the answer.
 */
#include "finance/pix/GerenciadorPix.h"

#include "catalog/parties/DadosEmpresaAtual.h"
#include "foundation/data/Parametros.h"
#include "foundation/log/FileAppender.h"
#include "foundation/log/LogManager.h"
#include "foundation/util/Clock.h"
#include "foundation/util/Format.h"
#include "foundation/util/SettingsStore.h"
#include "foundation/util/Strings.h"
#include "foundation/util/Validators.h"
#include "platform/pix/PixClient.h"

#include <array>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <mutex>

namespace vexa {

namespace {

using platform::pix::TTokenCredentials;

// Both names must match between AbrirLog and FecharLog so they find the same logger and appender.
constexpr const char* kLogger = "gerenciador_pix";
constexpr const char* kAppender = "pix.file.appender";

// The scopes asked for on every token.
const std::vector<std::string> kEscopos{"cob.write",     "cob.read",     "pix.write",
                                        "pix.read",      "webhook.write", "webhook.read",
                                        "payloadlocation.write", "payloadlocation.read"};

// Enderecos is indexed by environment number, in the same order as kNomesAmbiente.
struct TProvedorPix {
  uint8_t Tipo;
  const char* Nome;                   // in the settings keys
  TTokenCredentials Credenciais;      // where the provider wants the client credentials
  std::array<TEnderecosPSP, 3> Enderecos;  // test, production, pre-production
};

// The providers' published addresses; an installation overrides them in the settings.
const std::array<TProvedorPix, 6> kProvedores{{
    {kPSPNaoDefinido, "Generico", TTokenCredentials::BasicAuth, {}},
    {kPSPSicredi,
     "Sicredi",
     TTokenCredentials::BasicAuth,
     {{{"https://api-pix-h.sicredi.com.br/oauth/token", "https://api-pix-h.sicredi.com.br/api/v2"},
       {"https://api-pix.sicredi.com.br/oauth/token", "https://api-pix.sicredi.com.br/api/v2"},
       {"https://api-pix-h.sicredi.com.br/oauth/token", "https://api-pix-h.sicredi.com.br/api/v2"}}}},
    {kPSPSicoob,
     "Sicoob",
     TTokenCredentials::IdInBody,
     {{{"https://auth.sicoob.com.br/auth/realms/cooperado/protocol/openid-connect/token",
        "https://sandbox.sicoob.com.br/sicoob/sandbox/pix/api/v2"},
       {"https://auth.sicoob.com.br/auth/realms/cooperado/protocol/openid-connect/token",
        "https://api.sicoob.com.br/pix/api/v2"},
       {"https://auth.sicoob.com.br/auth/realms/cooperado/protocol/openid-connect/token",
        "https://sandbox.sicoob.com.br/sicoob/sandbox/pix/api/v2"}}}},
    {kPSPBancoDoBrasil,
     "BancoDoBrasil",
     TTokenCredentials::BasicAuth,
     {{{"https://oauth.hm.bb.com.br/oauth/token", "https://api.hm.bb.com.br/pix/v2"},
       {"https://oauth.bb.com.br/oauth/token", "https://api-pix.bb.com.br/pix/v2"},
       {"https://oauth.hm.bb.com.br/oauth/token", "https://api.hm.bb.com.br/pix/v2"}}}},
    {kPSPSantander,
     "Santander",
     TTokenCredentials::BothInBody,
     {{{"https://trust-pix-h.santander.com.br/oauth/token", "https://trust-pix-h.santander.com.br/api/v1"},
       {"https://trust-pix.santander.com.br/oauth/token", "https://trust-pix.santander.com.br/api/v1"},
       {"https://trust-pix-h.santander.com.br/oauth/token", "https://trust-pix-h.santander.com.br/api/v1"}}}},
    {kPSPItau,
     "Itau",
     TTokenCredentials::BasicAuth,
     {{{"https://devportal.itau.com.br/api/jwt", "https://devportal.itau.com.br/sandboxapi/pix_recebimentos_ext_v2/v2"},
       {"https://sts.itau.com.br/api/oauth/token", "https://secure.api.itau/pix_recebimentos/v2"},
       {"https://devportal.itau.com.br/api/jwt",
        "https://devportal.itau.com.br/sandboxapi/pix_recebimentos_ext_v2/v2"}}}},
}};

constexpr std::array<const char*, 3> kNomesAmbiente{"Teste", "Producao", "PreProducao"};

// An unknown type falls back to the generic entry. That entry has empty default addresses, but
// settings keys can still be built from its name.
const TProvedorPix& Provedor(uint8_t tipoPSP) {
  for (const TProvedorPix& provedor : kProvedores)
    if (provedor.Tipo == tipoPSP) return provedor;
  return kProvedores[0];
}

// One file appender for every manager alive; the last one removes it.
std::mutex appenderLock;
// Counts live managers; it is only touched under appenderLock.
int gerenciadoresVivos = 0;

zyl::TLogger* AbrirLog(const std::string& pasta) {
  std::lock_guard guard(appenderLock);
  zyl::TLogger* log = zyl::TLogManager::GetLogger(kLogger);
  // The appender is added for the first manager, or when the logger no longer has it. The
  // post-increment counts every caller either way.
  if (gerenciadoresVivos++ == 0 || !log->FindAppender(kAppender)) {
    auto appender = std::make_unique<zyl::TFileAppender>(pasta + "/gerenciador_pix", kAppender);
    appender->SetLevel(zyl::TLogLevel::Debug);
    log->AddAppender(std::move(appender));
  }
  log->SetLevel(zyl::TLogLevel::Debug);
  return log;
}

void FecharLog() {
  std::lock_guard guard(appenderLock);
  // Only the last manager to leave removes the appender. Each AbrirLog must be matched by exactly
  // one FecharLog, which is why the constructor closes the log on failure.
  if (--gerenciadoresVivos == 0) zyl::TLogManager::GetLogger(kLogger)->RemoveAppender(kAppender);
}

// The client's exchange log: one dated file a day beside the manager's.
void RegistrarTroca(const std::string& pasta, const std::string& linha) {
  // A static mutex serialises appends from every manager's client to the same daily file.
  static std::mutex lock;
  const zyl::TDateTime agora = zyl::Now();
  const std::string arquivo = pasta + "/ACBr_Pix_" + zyl::FormatDateTime("dd-mm-yyyy", agora) + ".log";
  std::lock_guard guard(lock);
  // A temporary stream is opened, appended to and closed for each line.
  std::ofstream(arquivo, std::ios::app) << zyl::FormatDateTime("hh:nn:ss.zzz", agora) << " " << linha << "\n";
}

// The domain keeps token validity in its own clock; the client in the system's. Only the time left moves.
std::chrono::system_clock::time_point InstanteDoSistema(zyl::TDateTime validade) {
  // A TDateTime difference is in days, so multiplying by 86,400,000 gives milliseconds. For
  // example, 0.5 day left gives 43,200,000 ms, which lands 12 hours after the system's now. An
  // expiry in the past gives a time point in the past.
  const auto restante = std::chrono::milliseconds(static_cast<int64_t>((validade - zyl::Now()) * 86400000.0));
  return std::chrono::system_clock::now() + restante;
}

zyl::TDateTime InstanteDoDominio(std::chrono::system_clock::time_point validade) {
  const auto restante =
      std::chrono::duration_cast<std::chrono::milliseconds>(validade - std::chrono::system_clock::now());
  // This is the inverse conversion: 43,200,000 ms left adds 0.5 day to the domain's now.
  return zyl::Now() + static_cast<double>(restante.count()) / 86400000.0;
}

bool EhChaveAleatoria(const std::string& texto) {
  // These are the block lengths of the 36-character form: hexadecimal digits of either case,
  // separated by hyphens.
  static constexpr std::array<size_t, 5> blocos{8, 4, 4, 4, 12};
  size_t pos = 0;
  for (size_t i = 0; i < blocos.size(); ++i) {
    for (size_t j = 0; j < blocos[i]; ++j, ++pos)
      if (pos >= texto.size() || !std::isxdigit(static_cast<unsigned char>(texto[pos]))) return false;
    // After every block but the last, exactly one hyphen must follow.
    if (i + 1 < blocos.size() && (pos >= texto.size() || texto[pos++] != '-')) return false;
  }
  // Any trailing character after the twelfth digit of the last block rejects the text.
  return pos == texto.size();
}

}  // namespace

TTipoChavePix TipoChavePix(const std::string& texto) {
  const std::string chave = zyl::Trim(texto);
  if (chave.empty()) return TTipoChavePix::tchNenhuma;
  if (zyl::IsValidEmail(chave)) return TTipoChavePix::tchEmail;
  // Before the digit rules: a random key of few digits would otherwise read as a phone.
  if (EhChaveAleatoria(chave)) return TTipoChavePix::tchAleatoria;
  // A CPF is tried before a CNPJ. Digits are counted only once every rule above has failed: 14 or
  // more give a random key, otherwise a phone, whatever else the text holds.
  if (zyl::IsValidCpf(chave)) return TTipoChavePix::tchCPF;
  if (zyl::IsValidCnpj(chave)) return TTipoChavePix::tchCNPJ;
  return zyl::OnlyDigits(chave).size() > 13 ? TTipoChavePix::tchAleatoria : TTipoChavePix::tchCelular;
}

TEnderecosPSP EnderecosPSP(uint8_t tipoPSP, int ambiente) {
  const TProvedorPix& provedor = Provedor(tipoPSP);
  // An environment outside 0 to 2 falls back to index 1. For example, ambiente 7 reads the keys
  // with the prefix "<Name>.Producao.".
  const size_t indice = ambiente >= 0 && ambiente < 3 ? static_cast<size_t>(ambiente) : 1;
  const std::string prefixo = std::string(provedor.Nome) + "." + kNomesAmbiente[indice] + ".";
  const TEnderecosPSP& padrao = provedor.Enderecos[indice];
  return {zyl::ReadSettingText("Pix", prefixo + "UrlToken", padrao.UrlToken),
          zyl::ReadSettingText("Pix", prefixo + "UrlApi", padrao.UrlApi)};
}

TGerenciadorPix::TGerenciadorPix(std::unique_ptr<TPSP> psp, TOpcoesGerenciadorPix opcoes)
    : psp_(std::move(psp)), opcoes_(std::move(opcoes)) {
  // This null check must come before Validar, which dereferences psp_.
  if (!psp_) throw zyl::ZylException("PSP não cadastrado");
  // This throw happens before the log is opened, so there is no count to undo here.
  if (!Validar()) throw zyl::ZylException(erros_.GetText());

  // The folder is created before the appender and the exchange log write into it.
  std::filesystem::create_directories(opcoes_.PastaLogs);
  log_ = AbrirLog(opcoes_.PastaLogs);
  // From here on a failure must undo AbrirLog's count before rethrowing.
  try {
    ambiente_ = zyl::Parametro(zyl::TParametroEnum::PixAmbiente)->AsInteger();
    const TDadosEmpresaAtual empresa = DadosEmpresaAtual();
    recebedor_.Nome = empresa.NomeFantasia;
    recebedor_.CEP = empresa.Endereco.CEP;
    recebedor_.Cidade = zyl::IsBlank(empresa.NomeCidade) ? kCidadePadraoRecebedor : empresa.NomeCidade;
    recebedor_.UF = empresa.UF;
    CriarCliente();
  } catch (...) {
    FecharLog();
    throw;
  }
}

TGerenciadorPix::~TGerenciadorPix() {
  // The client goes first, before the shared appender may be removed. Its callbacks hold a raw
  // pointer to psp_.
  cliente_.reset();
  FecharLog();
}

bool TGerenciadorPix::Validar() {
  erros_.Clear();
  // Every check adds its message rather than stopping early, so the constructor's exception joins
  // all of them.
  if (psp_->IdPSP == 0) erros_.Add("PSP não cadastrado");
  if (psp_->ChavePix.empty()) erros_.Add("Chave Pix não configurada");
  // An unknown expiry (0) counts as expired.
  if (psp_->TipoPSP != kPSPNaoDefinido && psp_->TipoPSP != kPSPSemIntegracao &&
      zyl::Now() > psp_->Certificado.Validade())
    erros_.Add("Certificado do PSP vencido");
  return erros_.Count() == 0;
}

void TGerenciadorPix::CriarCliente() {
  // Without integration cliente_ stays null, and CancelarCobrancaImediata then refuses with the
  // invalid-type message.
  if (!psp_->TemIntegracao()) return;
  const TProvedorPix& provedor = Provedor(psp_->TipoPSP);
  const TEnderecosPSP enderecos = EnderecosPSP(psp_->TipoPSP, ambiente_);

  platform::pix::TPixClientSettings settings;
  settings.TokenUrl = enderecos.UrlToken;
  settings.BaseUrl = enderecos.UrlApi;
  settings.ClientId = psp_->ClientId;
  settings.ClientSecret = psp_->ClientSecret;
  settings.Credentials = provedor.Credenciais;
  settings.Scopes = kEscopos;
  // Only for this provider type is DevAppKey sent as an extra query parameter.
  if (psp_->TipoPSP == kPSPBancoDoBrasil) settings.ExtraQuery = {{"gw-dev-app-key", psp_->DevAppKey}};
  // The client certificate is set only when both the certificate and its key are present;
  // otherwise none is sent.
  if (!psp_->Certificado.Certificado().empty() && !psp_->Certificado.ChavePrivada.empty()) {
    settings.Https.ClientCertificatePem = psp_->Certificado.Certificado();
    settings.Https.ClientKeyPem = psp_->Certificado.ChavePrivada;
  }
  settings.Https.CaFile = zyl::ReadSettingText("Pix", "ArquivoCA", "");
  // The timeout defaults to 30 seconds when the setting is absent.
  settings.Https.Timeout = std::chrono::seconds(zyl::ReadSettingInteger("Pix", "TimeoutSegundos", 30));
  // The callbacks capture a raw pointer, so they are valid only while psp_ lives; the destructor
  // resets the client first.
  TPSP* psp = psp_.get();
  settings.BeforeAuthenticate = [psp] {
    std::string token;
    zyl::TDateTime validade;
    psp->AntesAutenticar(token, validade);
    // An empty token gets the zero time point, never a converted expiry.
    return platform::pix::TAccessToken{token, token.empty() ? std::chrono::system_clock::time_point()
                                                            : InstanteDoSistema(validade)};
  };
  settings.AfterAuthenticate = [psp](const platform::pix::TAccessToken& token) {
    // The token is handed back with its expiry in the domain's clock, for the configuration to
    // keep.
    psp->DepoisAutenticar(token.Token, InstanteDoDominio(token.ValidUntil));
  };
  // The folder is copied into the lambda, so the callback does not depend on opcoes_.
  settings.Log = [pasta = opcoes_.PastaLogs](const std::string& linha) { RegistrarTroca(pasta, linha); };
  cliente_ = std::make_unique<platform::pix::TPixClient>(std::move(settings));
}

bool TGerenciadorPix::Cancelar(TTransacaoPix& transacao) {
  if (!transacao.EhCobrancaDinamica()) {
    transacao.Delete();
    // Success is judged by querying again whether the row still exists, not by Delete's outcome.
    return !TTransacaoPix::Existe(transacao.Id);
  }
  // A charge of a configuration without integration belongs to the card terminal, which this program
  // does not drive: nothing is sent.
  if (TPSP* psp = transacao.PSP(); psp && psp->TipoPSP == kPSPSemIntegracao) return false;
  return CancelarCobrancaImediata(transacao);
}

bool TGerenciadorPix::CancelarCobrancaImediata(TTransacaoPix& transacao) {
  // Cleared first, so ErroPix reflects only this call.
  erroPix_.Limpar();
  std::string recusas;
  // Both refusals are collected, each ending in CRLF, and thrown together before anything is sent.
  if (psp_->TipoPSP == kPSPNaoDefinido || !cliente_)
    recusas += zyl::Format("Tipo do PSP inválido. O Tipo dever ser diferente de \"%s\"",
                           TextoTipoPSP(psp_->TipoPSP)) +
               "\r\n";
  if (transacao.Cobranca().TipoCobranca != TTipoCobrancaPix::tcoCob)
    recusas += "Tipo de Cobrança da transação Pix inválido. O tipo deve ser \"imediata\"\r\n";
  if (!recusas.empty()) throw zyl::ZylException(recusas);

  log_->Info("Cancelando cobrança imediata pix...");
  log_->DebugFmt("Pix: Solicitando cancelamento de Cobrança Pix Imediata (TxId: %s)", transacao.TxId);
  // A guard object writes a blank log line on every exit, including exceptions from the client.
  struct TFechamento {
    zyl::TLogger* log;
    ~TFechamento() { log->BlankLine(); }
  } fechamento{log_};

  // The body is the JSON object {"status":"<text>"}, where the text is the removed-by-receiver
  // status.
  const std::string revisao = R"({"status":")" +
                              TextoStatusCobrancaPix(TStatusCobrancaPix::stcREMOVIDA_PELO_USUARIO_RECEBEDOR) + R"("})";
  const platform::pix::TPixChargeResult resultado = cliente_->ReviseImmediateCharge(transacao.TxId, revisao);
  if (!resultado.Ok) {
    // The HTTP status from the provider's problem answer becomes the error code.
    erroPix_.Codigo = static_cast<int>(resultado.Problem.Status);
    erroPix_.Mensagem = resultado.Problem.Detail;
    log_->ErrorFmt("Pix: Falha ao cancelar Cobrança Pix Imediata (TxId=\"%s\", Erro=\"%s\")", transacao.TxId,
                   erroPix_.Mensagem);
    return false;
  }
  // The provider's status text is parsed back, and the transaction is saved only after a
  // successful revision.
  transacao.Cobranca().Status = StatusCobrancaPixDoTexto(resultado.Charge.Status);
  transacao.Cobranca().Revisao = static_cast<uint32_t>(resultado.Charge.Revision);
  transacao.Save();
  log_->DebugFmt("Pix: Cobrança Pix Imediata cancelada com sucesso (TxId: %s)", transacao.TxId);
  return true;
}

}  // namespace vexa
