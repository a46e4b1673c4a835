/*
 * Sends WhatsApp messages through the gateway clients declared in WhatsApp.h. Each Enviar builds
 * its gateway's URL, headers and body (JSON, URL-encoded form or multipart) and posts it through
 * one shared helper. It then wraps the HTTP status and a text into that gateway's answer type.
 * Hosts and some keys come from the "WhatsApp" settings section; the rest come from constructor
 * values, which CriarApiWhatsApp reads from system parameters. Transport errors become a null
 * answer, while missing setup or a failure the gateway reports is raised as ZylException. A
 * mutex-guarded slot holds the factory hook that senders obtain clients through.
 */
#include "output/messaging/WhatsApp.h"

#include "foundation/data/Parametros.h"
#include "foundation/log/Log.h"
#include "foundation/util/Clock.h"
#include "foundation/util/Exception.h"
#include "foundation/util/Format.h"
#include "foundation/util/Notifier.h"
#include "foundation/util/SettingsStore.h"
#include "foundation/util/Strings.h"
#include "foundation/util/UrlEncode.h"
#include "platform/net/HttpsClient.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <mutex>

namespace vexa {

using ordered_json = nlohmann::ordered_json;
using zyl::TParametroEnum;

namespace {

constexpr const char* kSecao = "WhatsApp";

std::string Configuracao(const std::string& nome, const std::string& padrao = {}) {
  return zyl::ReadSettingText(kSecao, nome, padrao);
}

// A gateway host from the settings; a missing one is a setup fault, told before anything is sent.
std::string Host(const std::string& nome, const std::string& padrao, const char* gateway) {
  // A blank or all-spaces setting whose default is also empty reaches the throw; Evolution passes
  // "" as its default, so its host must be set.
  std::string host = zyl::Trim(Configuracao(nome, padrao));
  if (host.empty()) throw zyl::ZylException(std::string("WhatsApp: endereço do gateway ") + gateway + " não configurado.");
  while (!host.empty() && host.back() == '/') host.pop_back();
  return host;
}

// Byte for byte, so positions found in the copy hold in the original.
std::string MinusculasAscii(std::string texto) {
  // Only A–Z change. Every byte of a multi-byte UTF-8 character is 0x80 or above and passes
  // untouched, so the copy keeps the same length.
  for (char& c : texto)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return texto;
}

std::string ComHttps(std::string endereco) {
  if (endereco.find("://") == std::string::npos) endereco = "https://" + endereco;
  return endereco;
}

// One POST; std::nullopt-like null when no answer came (the caller gives no answer object then).
std::unique_ptr<platform::THttpsResponse> Postar(const std::string& url, const std::string& mime,
                                                 platform::THttpHeaders headers, std::string body) {
  platform::THttpsSettings settings;
  settings.CaFile = Configuracao("ArquivoCA");
  platform::THttpsRequest request;
  request.Method = "POST";
  request.Url = url;
  // Content-Type goes first, then the caller's headers in their given order.
  request.Headers.emplace_back("Content-Type", mime);
  for (auto& header : headers) request.Headers.push_back(std::move(header));
  request.Body = std::move(body);
  try {
    return std::make_unique<platform::THttpsResponse>(platform::THttpsClient(settings).Send(request));
  } catch (const platform::EHttpsError&) {
    return nullptr;
  }
}

std::string Razao(long status) {
  // These are fixed reason phrases for a set of common HTTP codes; any other code, say 418, gives
  // an empty string.
  switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 202: return "Accepted";
    case 204: return "No Content";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 409: return "Conflict";
    case 422: return "Unprocessable Entity";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    default: return {};
  }
}

template <class T>
IWhatsAppRespostaPtr Resposta(const platform::THttpsResponse& r, std::string texto) {
  // The response's long status is narrowed to int for the answer.
  return std::make_shared<T>(static_cast<int>(r.Status), std::move(texto));
}

}  // namespace

// ---- message parts ----

std::string TAnexoWhatsApp::Extensao() const {
  std::string nome = NomeArquivo();
  // The dot is searched in the bare name, not the full path, so a dot in a folder name is never
  // taken: "C:\docs.v2\boleto" gives "" and "notas/NF.PDF" gives ".PDF".
  auto ponto = nome.rfind('.');
  return ponto == std::string::npos ? std::string() : nome.substr(ponto);
}

std::string TAnexoWhatsApp::NomeArquivo() const {
  // Both "/" and "\" count as separators; a name with neither is returned whole.
  auto barra = Arquivo.find_last_of("/\\");
  return barra == std::string::npos ? Arquivo : Arquivo.substr(barra + 1);
}

std::string TAnexoWhatsApp::Base64() const { return platform::Base64(Conteudo); }

std::string TAnexoWhatsApp::MimeType() const {
  // The extension is lowercased first, so ".PDF" and ".Pdf" match; any other extension, or none,
  // is labelled XML.
  return MinusculasAscii(Extensao()) == ".pdf" ? "application/pdf" : "application/xml";
}

std::string PreencherModelo(std::string texto, const std::vector<std::pair<std::string, std::string>>& pares) {
  for (const auto& [nome, valor] : pares) {
    const std::string marca = MinusculasAscii("{" + nome + "}");
    std::string resultado;
    // The search runs in a lowercased copy of the current text while the pieces are cut from the
    // original. This works because MinusculasAscii keeps byte positions, so an offset found in one
    // holds in the other.
    std::string minusculo = MinusculasAscii(texto);
    size_t inicio = 0;
    // Each match appends the original text since the previous match, then the value, and the
    // search resumes after the mark. A value containing its own mark is therefore not replaced
    // again in this pass, though later pairs do see it. Example: "Oi {NOME}!" with ("nome","Ana")
    // finds "{nome}" at 3, builds "Oi Ana", resumes at 9 and appends "!", giving "Oi Ana!".
    for (size_t achado; (achado = minusculo.find(marca, inicio)) != std::string::npos; inicio = achado + marca.size()) {
      resultado += texto.substr(inicio, achado - inicio) + valor;
    }
    // The tail after the last match is appended; with no match it is the whole text.
    texto = resultado + texto.substr(inicio);
  }
  return texto;
}

std::string TelefoneComPais(const std::string& telefone) {
  // Non-digits are dropped first. "(11) 98765-4321" gives 11 digits and becomes "5511987654321"; a
  // 12-digit "551134567890" or a 9-digit number stays as its digits.
  std::string digitos = zyl::OnlyDigits(telefone);
  return digitos.size() == 10 || digitos.size() == 11 ? "55" + digitos : digitos;
}

std::string NomeSistemaWhatsApp(int numero) {
  static const char* const kNomes[] = {"Indefinido", "Vexa Chat", "Gupshup", "Twilio",
                                       "Zenvia",     "WhatsWG",   "Evolution", "OmniSmart"};
  // The bound check matches the eight names in the table, so the index never leaves it.
  return numero >= 0 && numero <= 7 ? kNomes[numero] : "";
}

// ---- clients ----

void TOmnieChat::Enviar(std::unique_ptr<TMensagemWhatsApp> mensagem, const std::string& telefone,
                        IWhatsAppRespostaPtr& resposta) {
  // The answer is cleared first, so a failed post leaves the caller with null rather than a stale
  // answer from an earlier call.
  resposta = nullptr;
  // The host is the constructor's server, not a setting. The scheme check runs on the whole URL
  // after the path is appended.
  std::string url = ComHttps(servidor_ + "/core/v2/api/chats");
  ordered_json corpo = ordered_json::object();
  corpo["number"] = telefone;
  corpo["message"] = mensagem->Texto;
  corpo["forceSend"] = true;
  corpo["verifyContact"] = false;
  if (const auto* anexo = mensagem->Anexo.get()) {
    // With an attachment the text goes twice, as message and as caption, and the file travels
    // inline as base64 with its extension, dot included.
    corpo["caption"] = mensagem->Texto;
    corpo["fileName"] = anexo->NomeArquivo();
    corpo["extension"] = anexo->Extensao();
    corpo["base64"] = anexo->Base64();
    url += "/send-media";
  } else {
    url += "/send-text";
  }
  auto r = Postar(url, "application/json", {{"access-token", token_}}, corpo.dump());
  // The answer text is the reason phrase of the status, not the gateway's body; an uncommon status
  // gives an empty text.
  if (r) resposta = Resposta<TOmnieChatResponse>(*r, Razao(r->Status));
}

void TGupshup::Enviar(std::unique_ptr<TMensagemWhatsApp> mensagem, const std::string& telefone,
                      IWhatsAppRespostaPtr& resposta) {
  resposta = nullptr;
  // The attachment is not uploaded; only its Url is passed for the gateway to fetch.
  const std::string url = Host("HostGupshup", "https://api.gupshup.io", "Gupshup") + "/sm/api/v1/msg";
  ordered_json conteudo = ordered_json::object();
  if (const auto* anexo = mensagem->Anexo.get()) {
    conteudo["type"] = "file";
    conteudo["caption"] = mensagem->Texto;
    conteudo["url"] = anexo->Url;
    conteudo["filename"] = anexo->NomeArquivo();
  } else {
    conteudo["type"] = "text";
    conteudo["text"] = mensagem->Texto;
  }
  // Non-ASCII goes as \u escapes, so the form encoding below only ever sees ASCII.
  const std::string json = conteudo.dump(-1, ' ', true);
  // Every value is encoded, so a phone or setting holding "&" cannot add a field.
  const std::string corpo = "channel=whatsapp&source=" + zyl::UrlEncode(Configuracao("GupshupOrigem")) +
                            "&src.name=" + zyl::UrlEncode(Configuracao("GupshupAplicacao")) +
                            "&destination=" + zyl::UrlEncode(telefone) + "&message=" + zyl::UrlEncode(json);
  auto r = Postar(url, "application/x-www-form-urlencoded", {{"Cache-Control", "no-cache"}, {"apikey", apiKey_}}, corpo);
  // Any HTTP status, errors included, yields an answer carrying the raw body; only a transport
  // failure leaves it null.
  if (r) resposta = Resposta<TGupshupResponse>(*r, r->Body);
}

void TTwilio::Enviar(std::unique_ptr<TMensagemWhatsApp> mensagem, const std::string& telefone,
                     IWhatsAppRespostaPtr& resposta) {
  // Only the {accountSID} mark occurs in the path, and it receives the account URL-encoded as
  // UTF-8, so the account cannot alter the path.
  resposta = nullptr;
  // The credentials go as Basic authentication, never in the address, so no log or proxy line shows them.
  const std::string url =
      PreencherModelo(Host("HostTwilio", "https://api.twilio.com", "Twilio") +
                          "/2010-04-01/Accounts/{accountSID}/Messages.json",
                      {{"user", conta_}, {"pass", token_}, {"accountSID", zyl::UrlEncodeUtf8(conta_)}});
  // A number already written with "+" keeps only its digits; others go through TelefoneComPais. "
  // +1 (415) 555-0100" gives "+14155550100", and "11987654321" gives "+5511987654321".
  auto internacional = [](const std::string& numero) {
    const std::string limpo = zyl::Trim(numero);
    if (!limpo.empty() && limpo.front() == '+') return "+" + zyl::OnlyDigits(limpo);
    return "+" + TelefoneComPais(limpo);
  };
  // This client sends no attachment; only the text goes, in Body.
  const std::string corpo = "From=" + zyl::UrlEncodeUtf8("whatsapp:" + internacional(remetente_)) +
                            "&To=" + zyl::UrlEncodeUtf8("whatsapp:" + internacional(telefone)) +
                            "&Body=" + zyl::UrlEncodeUtf8(mensagem->Texto);
  auto r = Postar(url, "application/x-www-form-urlencoded",
                  {{"Authorization", "Basic " + platform::BasicCredentials(conta_, token_)}}, corpo);
  if (r) resposta = Resposta<TTwilioResponse>(*r, r->Body);
}

void TZenvia::Enviar(std::unique_ptr<TMensagemWhatsApp> mensagem, const std::string& telefone,
                     IWhatsAppRespostaPtr& resposta) {
  // This client does not clear the answer beforehand, because it always assigns one at the end.
  const std::string url = Host("HostZenvia", "https://api.zenvia.com", "Zenvia") + "/v2/channels/whatsapp/messages";
  ordered_json conteudo = ordered_json::object();
  // Attachments are not sent; the message always goes as a single text content.
  conteudo["type"] = "text";
  conteudo["text"] = mensagem->Texto;
  ordered_json corpo = ordered_json::object();
  corpo["from"] = remetente_;
  corpo["to"] = telefone;
  corpo["contents"] = ordered_json::array({conteudo});
  auto r = Postar(url, "application/json", {{"X-API-TOKEN", token_}}, corpo.dump());
  // Unlike the other clients, a transport failure still yields an answer, with status 0 and empty
  // text, so the failure shows in StatusCode rather than as null.
  resposta = r ? Resposta<TZenviaResponse>(*r, r->Body) : std::make_shared<TZenviaResponse>(0, std::string());
}

void TWhatsGW::Enviar(std::unique_ptr<TMensagemWhatsApp> mensagem, const std::string& telefone,
                      IWhatsAppRespostaPtr& resposta) {
  resposta = nullptr;
  // The API key travels in the JSON body rather than in a header, and only text is sent.
  const std::string url = Host("HostWhatsGW", "https://app.whatsgw.com.br", "WhatsGW") + "/api/WhatsGw/Send";
  ordered_json corpo = ordered_json::object();
  corpo["apikey"] = apiKey_;
  corpo["phone_number"] = remetente_;
  corpo["contact_phone_number"] = TelefoneComPais(telefone);
  corpo["message_type"] = "text";
  corpo["message_body"] = mensagem->Texto;
  auto r = Postar(url, "application/json", {}, corpo.dump());
  // Only HTTP 200 counts. Any other status leaves the answer null, which the sender takes as a
  // failed delivery.
  if (r && r->Status == 200) resposta = Resposta<TWhatsGWResponse>(*r, r->Body);
}

void TEvolution::Enviar(std::unique_ptr<TMensagemWhatsApp> mensagem, const std::string& telefone,
                        IWhatsAppRespostaPtr& resposta) {
  resposta = nullptr;
  // The API key is a workstation setting rather than a parameter. It is checked before the host,
  // so a missing key is reported first.
  const std::string chave = zyl::Trim(Configuracao("EvolutionApiKey"));
  if (chave.empty()) throw zyl::ZylException("WhatsApp: chave da API Evolution não configurada.");
  const std::string base = Host("HostEvolution", "", "Evolution");
  ordered_json corpo = ordered_json::object();
  corpo["number"] = TelefoneComPais(telefone);
  // The path ends in "sendMedia/" or "sendText/", and the URL-encoded instance name is appended
  // when posting.
  std::string url = base + "/message/";
  if (const auto* anexo = mensagem->Anexo.get()) {
    corpo["mediatype"] = "document";
    // The attachment goes inline as a base64 document, with its MIME type taken from the
    // extension; the text is not sent with it.
    corpo["mimetype"] = anexo->MimeType();
    corpo["media"] = anexo->Base64();
    corpo["fileName"] = anexo->NomeArquivo();
    url += "sendMedia/";
  } else {
    corpo["text"] = mensagem->Texto;
    url += "sendText/";
  }
  auto r = Postar(url + zyl::UrlEncodeUtf8(instancia_), "application/json", {{"apikey", chave}}, corpo.dump());
  if (!r) return;
  // Both 200 and 201 count as delivered. Other statuses leave the answer null and are logged as a
  // warning when a default logger exists.
  if (r->Status == 200 || r->Status == 201) {
    resposta = Resposta<TTEvolutionResponse>(*r, r->Body);
  } else if (auto* log = zyl::DefaultLogger()) {
    log->Warn("WhatsApp Evolution: HTTP " + std::to_string(r->Status) + ": " + r->Body);
  }
}

std::string TOmniSmart::UrlBase() const {
  std::string base = zyl::Trim(urlBase_);
  // The constructor's address wins; the setting is only a fallback when that address is blank.
  if (base.empty()) base = zyl::Trim(Configuracao("OmniSmartUrlPadrao"));
  if (base.empty()) throw zyl::ZylException("WhatsApp: endereço do gateway OmniSmart não configurado.");
  base = ComHttps(base);
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base;
}

void TOmniSmart::Enviar(std::unique_ptr<TMensagemWhatsApp> mensagem, const std::string& telefone,
                        IWhatsAppRespostaPtr& resposta) {
  resposta = nullptr;
  const std::string numero = TelefoneComPais(telefone);
  const platform::THttpHeaders autorizacao = {{"Authorization", "Bearer " + token_}};
  // Without a template the text goes to the direct endpoint, and an attachment is refused before
  // anything is sent.
  if (!mensagem->Modelo) {
    if (mensagem->Anexo)
      throw zyl::ZylException(
          "OmniSmart: envio de arquivo não é suportado pela API (sem endpoint de upload e phoneNumber exige JSON). "
          "Configure o envio do boleto como link.");
    const std::string url = UrlBase() + "/v1/message/direct-by-api";
    long long comoNumero = 0;
    // The number holds digits only, so stoll can parse it, and 18 digits always fit in a long
    // long. An empty or longer number is sent as 0.
    if (!numero.empty() && numero.size() <= 18) comoNumero = std::stoll(numero);
    ordered_json corpo = ordered_json::object();
    corpo["channel"] = canal_;
    corpo["type"] = "text";
    // phoneNumber is a JSON number, while contactBody repeats it as a string, both as name and as
    // phone.
    corpo["phoneNumber"] = comoNumero;
    ordered_json conteudo = ordered_json::object();
    conteudo["message"] = mensagem->Texto;
    corpo["content"] = conteudo;
    ordered_json contato = ordered_json::object();
    contato["name"] = numero;
    contato["telephones"] = ordered_json::array({numero});
    corpo["contactBody"] = contato;
    auto r = Postar(url, "application/json", autorizacao, corpo.dump());
    if (r) resposta = Resposta<TOmniSmartResponse>(*r, r->Body);
    return;
  }
  const TModeloWhatsApp& modelo = *mensagem->Modelo;
  if (zyl::Trim(modelo.Nome).empty()) throw zyl::ZylException("OmniSmart: nome do template HSM não informado.");
  // Both checks run before any request. The second one also guarantees that Items(0), used below
  // as the contact name, exists, since Items goes through at().
  if (modelo.Count() == 0) throw zyl::ZylException("OmniSmart: template \"" + modelo.Nome + "\" sem variáveis.");
  const std::string url = UrlBase() + "/v1/integration/inside/webhook/enviarmensagem";

  // The boundary carries the current time down to milliseconds, so each request gets a new one.
  const std::string fronteira = "----ZylOmniSmart" + zyl::FormatDateTime("yyyymmddhhnnsszzz", zyl::Now());

  ordered_json variaveis = ordered_json::array();
  for (int i = 0; i < modelo.Count(); ++i) {
    ordered_json v = ordered_json::object();
    // Variables are keyed "1", "2", … in template order: {"Ana","10"} becomes
    // [{"chave":"1","valor":"Ana"},{"chave":"2","valor":"10"}].
    v["chave"] = std::to_string(i + 1);
    v["valor"] = modelo.Items(i);
    variaveis.push_back(v);
  }
  ordered_json contato = ordered_json::object();
  contato["nome"] = modelo.Items(0);
  contato["numero"] = numero;
  std::string corpo;
  auto parte = [&](const std::string& campo, const std::string& valor) {
    // Each field becomes one multipart part with no Content-Type of its own; values go in raw, and
    // the JSON fields are dumped first.
    corpo += "--" + fronteira + "\r\nContent-Disposition: form-data; name=\"" + campo + "\"\r\n\r\n" + valor + "\r\n";
  };
  parte("nome_template", modelo.Nome);
  parte("numero", numero);
  parte("variaveis", variaveis.dump());
  parte("contato", contato.dump());
  // The closing boundary carries the extra "--" that ends the body.
  corpo += "--" + fronteira + "--\r\n";
  auto r = Postar(url, "multipart/form-data; boundary=" + fronteira, autorizacao, corpo);
  if (!r) return;
  std::string semEspacos = r->Body;
  // Spaces are removed so that both "\"sucesso\":false" and "\"sucesso\": false" match. A failure
  // reported this way is raised with the full body, whatever the HTTP status.
  semEspacos.erase(std::remove(semEspacos.begin(), semEspacos.end(), ' '), semEspacos.end());
  if (semEspacos.find("\"sucesso\":false") != std::string::npos) throw zyl::ZylException("OmniSmart: " + r->Body);
  // Any other reply, of any status, becomes the answer.
  resposta = Resposta<TOmniSmartResponse>(*r, r->Body);
}

// ---- factory and hook ----

namespace {

// Parameters are read at each call, so the client built reflects their current values.
std::string Texto(TParametroEnum numero) { return zyl::Parametro(numero)->AsString(); }
int Inteiro(TParametroEnum numero) { return zyl::Parametro(numero)->AsInteger(); }

// Guards fabricaSlot, which registration and lookup may reach from different threads.
std::mutex fabricaMutex;
TFabricaWhatsApp fabricaSlot;

}  // namespace

IWhatsAppPtr CriarApiWhatsApp() {
  // SistemaTransmissaoWhatsappPU set to 6 takes precedence and builds Evolution with its own
  // instance parameter, before SistemaTransmissaoWhatsapp is looked at.
  if (Inteiro(TParametroEnum::SistemaTransmissaoWhatsappPU) == 6)
    return std::make_shared<TEvolution>(Texto(TParametroEnum::WhatsappEvolutionInstancePU));
  switch (Inteiro(TParametroEnum::SistemaTransmissaoWhatsapp)) {
    case 1:
      return std::make_shared<TOmnieChat>(Texto(TParametroEnum::WhatsappOmnieChatServer),
                                          Texto(TParametroEnum::WhatsappOmnieChatToken));
    case 2: return std::make_shared<TGupshup>(Texto(TParametroEnum::WhatsappGupshupApiKey));
    case 3:
      return std::make_shared<TTwilio>(Texto(TParametroEnum::WhatsappTwilioAccountSID),
                                       Texto(TParametroEnum::WhatsappTwilioAuthToken),
                                       Texto(TParametroEnum::WhatsappTwilioSenderNumber));
    case 4:
      return std::make_shared<TZenvia>(Texto(TParametroEnum::WhatsappZenviaApiToken),
                                       Texto(TParametroEnum::WhatsappZenviaSenderNumber));
    case 5:
      return std::make_shared<TWhatsGW>(Texto(TParametroEnum::WhatsappWhatsGWApiKey),
                                        Texto(TParametroEnum::WhatsappWhatsGWSenderPhoneNumber));
    case 6: return std::make_shared<TEvolution>(Texto(TParametroEnum::WhatsappEvolutionInstance));
    case 7:
      return std::make_shared<TOmniSmart>(Texto(TParametroEnum::OmniSmartToken),
                                          Texto(TParametroEnum::OmniSmartChannelId),
                                          Texto(TParametroEnum::OmniSmartBaseURL));
    // Values 0, negative or above 7 land here: the user sees the notification, and then EAbort
    // stops the operation.
    default:
      zyl::Notificar("Whatsapp", "Nenhuma API configurada!\r\nVerifique os parâmetros do sistema.", 5000, 4);
      throw zyl::EAbort("Nenhuma API configurada!");
  }
}

void RegistrarFabricaWhatsApp(TFabricaWhatsApp fabrica) {
  std::lock_guard lock(fabricaMutex);
  fabricaSlot = std::move(fabrica);
}

TFabricaWhatsApp FabricaWhatsApp() {
  std::lock_guard lock(fabricaMutex);
  // A copy is returned, so the caller runs the factory after the lock is released, and a
  // concurrent registration cannot change it mid-call.
  return fabricaSlot;
}

}  // namespace vexa
