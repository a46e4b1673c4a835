#pragma once

// WhatsApp messages through one of seven outside gateways, chosen by system parameters 661 and 662. Each
// client turns a message into its gateway's HTTPS request and gives back a small answer (or none when the
// call failed). Gateway hosts, default addresses and the keys that are not parameters are workstation
// settings of section "WhatsApp"; peers are verified against "ArquivoCA" (empty: the system's CAs).

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vexa {

struct TAnexoWhatsApp {
  std::string Arquivo;   // path or name of the file
  std::string Url;       // where the gateway can fetch it
  std::string Conteudo;  // the file's bytes

  // ".pdf" (with its dot, as written); empty without one.
  std::string Extensao() const;
  // The name without folders.
  std::string NomeArquivo() const;
  std::string Base64() const;
  // "application/pdf" for a .pdf of any case, else "application/xml".
  std::string MimeType() const;
};

struct TModeloWhatsApp {
  std::string Nome;
  std::vector<std::string> Variaveis;

  int Count() const { return static_cast<int>(Variaveis.size()); }
  const std::string& Items(int index) const { return Variaveis.at(static_cast<size_t>(index)); }
};

struct TMensagemWhatsApp {
  std::string Texto;                        // also a document's caption
  std::unique_ptr<TAnexoWhatsApp> Anexo;    // one document, or none
  std::unique_ptr<TModeloWhatsApp> Modelo;  // a template (OmniSmart only), or none
};

class IWhatsAppResposta {
public:
  virtual ~IWhatsAppResposta() = default;
  virtual int StatusCode() const = 0;
  virtual std::string Texto() const = 0;
};
using IWhatsAppRespostaPtr = std::shared_ptr<IWhatsAppResposta>;

class IWhatsApp {
public:
  virtual ~IWhatsApp() = default;
  // Sends the message (taken and freed, whatever the outcome); `resposta` is null when the gateway gave
  // none, which the sender takes as a failed delivery.
  virtual void Enviar(std::unique_ptr<TMensagemWhatsApp> mensagem, const std::string& telefone,
                      IWhatsAppRespostaPtr& resposta) = 0;
};
using IWhatsAppPtr = std::shared_ptr<IWhatsApp>;

class TRespostaWhatsApp : public IWhatsAppResposta {
public:
  TRespostaWhatsApp(int status, std::string texto) : status_(status), texto_(std::move(texto)) {}
  int StatusCode() const override { return status_; }
  std::string Texto() const override { return texto_; }

private:
  int status_;
  std::string texto_;
};

class TOmnieChatResponse : public TRespostaWhatsApp { using TRespostaWhatsApp::TRespostaWhatsApp; };
class TGupshupResponse : public TRespostaWhatsApp { using TRespostaWhatsApp::TRespostaWhatsApp; };
class TTwilioResponse : public TRespostaWhatsApp { using TRespostaWhatsApp::TRespostaWhatsApp; };
class TZenviaResponse : public TRespostaWhatsApp { using TRespostaWhatsApp::TRespostaWhatsApp; };
class TWhatsGWResponse : public TRespostaWhatsApp { using TRespostaWhatsApp::TRespostaWhatsApp; };
class TTEvolutionResponse : public TRespostaWhatsApp { using TRespostaWhatsApp::TRespostaWhatsApp; };
class TOmniSmartResponse : public TRespostaWhatsApp { using TRespostaWhatsApp::TRespostaWhatsApp; };

class TOmnieChat : public IWhatsApp {
public:
  TOmnieChat(std::string servidor, std::string token) : servidor_(std::move(servidor)), token_(std::move(token)) {}
  void Enviar(std::unique_ptr<TMensagemWhatsApp> mensagem, const std::string& telefone,
              IWhatsAppRespostaPtr& resposta) override;
  const std::string& Servidor() const { return servidor_; }

private:
  std::string servidor_, token_;
};

class TGupshup : public IWhatsApp {
public:
  explicit TGupshup(std::string apiKey) : apiKey_(std::move(apiKey)) {}
  void Enviar(std::unique_ptr<TMensagemWhatsApp> mensagem, const std::string& telefone,
              IWhatsAppRespostaPtr& resposta) override;

private:
  std::string apiKey_;
};

class TTwilio : public IWhatsApp {
public:
  TTwilio(std::string conta, std::string token, std::string remetente)
      : conta_(std::move(conta)), token_(std::move(token)), remetente_(std::move(remetente)) {}
  void Enviar(std::unique_ptr<TMensagemWhatsApp> mensagem, const std::string& telefone,
              IWhatsAppRespostaPtr& resposta) override;
  const std::string& Conta() const { return conta_; }

private:
  std::string conta_, token_, remetente_;
};

class TZenvia : public IWhatsApp {
public:
  TZenvia(std::string token, std::string remetente) : token_(std::move(token)), remetente_(std::move(remetente)) {}
  void Enviar(std::unique_ptr<TMensagemWhatsApp> mensagem, const std::string& telefone,
              IWhatsAppRespostaPtr& resposta) override;
  const std::string& Remetente() const { return remetente_; }

private:
  std::string token_, remetente_;
};

class TWhatsGW : public IWhatsApp {
public:
  TWhatsGW(std::string apiKey, std::string remetente) : apiKey_(std::move(apiKey)), remetente_(std::move(remetente)) {}
  void Enviar(std::unique_ptr<TMensagemWhatsApp> mensagem, const std::string& telefone,
              IWhatsAppRespostaPtr& resposta) override;
  const std::string& Remetente() const { return remetente_; }

private:
  std::string apiKey_, remetente_;
};

class TEvolution : public IWhatsApp {
public:
  explicit TEvolution(std::string instancia) : instancia_(std::move(instancia)) {}
  void Enviar(std::unique_ptr<TMensagemWhatsApp> mensagem, const std::string& telefone,
              IWhatsAppRespostaPtr& resposta) override;
  const std::string& Instancia() const { return instancia_; }

private:
  std::string instancia_;
};

class TOmniSmart : public IWhatsApp {
public:
  TOmniSmart(std::string token, std::string canal, std::string urlBase)
      : token_(std::move(token)), canal_(std::move(canal)), urlBase_(std::move(urlBase)) {}
  void Enviar(std::unique_ptr<TMensagemWhatsApp> mensagem, const std::string& telefone,
              IWhatsAppRespostaPtr& resposta) override;
  const std::string& Canal() const { return canal_; }
  // The base address as requests use it (setting's default when the parameter is empty, https, no final "/").
  std::string UrlBase() const;

private:
  std::string token_, canal_, urlBase_;
};

// Every "{name}" of the text replaced by its value, pair by pair in order, letter case ignored.
std::string PreencherModelo(std::string texto, const std::vector<std::pair<std::string, std::string>>& pares);

// The phone with its country code where a gateway needs it: its digits; 10 or 11 digits get "55" in front;
// anything else stays as its digits.
std::string TelefoneComPais(const std::string& telefone);

// The display name of a gateway number (parameter 661's choices), "" outside 0-7.
std::string NomeSistemaWhatsApp(int numero);

// The client the parameters name. Without one: the notification "Whatsapp" (5000 ms, kind 4), then a
// silent zyl::EAbort.
IWhatsAppPtr CriarApiWhatsApp();

// The process-wide factory hook senders obtain a client through (empty removes it).
using TFabricaWhatsApp = std::function<IWhatsAppPtr()>;
void RegistrarFabricaWhatsApp(TFabricaWhatsApp fabrica);
TFabricaWhatsApp FabricaWhatsApp();

}  // namespace vexa
