#pragma once

// The fiscal component the documents drive: its configuration (certificate, security code, environment,
// schemas, folders, web-service settings) and its list of documents, each of which it can write as XML,
// load from XML, sign, check against the business rules and the schemas, and give the NFC-e QR code of.
// The certificate is opened at signing: its problems surface there, never at configuration.

#include "platform/net/HttpsClient.h"
#include "platform/nfe/EventosNFe.h"
#include "platform/nfe/NFe.h"
#include "platform/nfe/NFeException.h"
#include "platform/nfe/QrCodeNFCe.h"
#include "platform/nfe/WebServicesNFe.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace nfe {

// What the NF-e and the NFCom components share: environment, certificate, schemas, folders and the
// web-service settings.
struct TConfiguracaoDFe {
  int32_t tpAmb = 2;
  int32_t FormaEmissao = 1;  // tpEmis
  std::string UF;            // the issuer's state: web services and QR addresses
  // Certificate: with a serial, the PFX of that serial in PastaCertificados; else the file ArquivoPFX.
  std::string CertificadoSerie;
  std::string PastaCertificados;
  std::string ArquivoPFX;
  std::string SenhaPFX;  // never logged nor shown
  bool ValidarDigest = true;
  std::string PastaSchemas;
  bool Salvar = true;
  std::string PastaSalvar;
  bool SepararPorModelo = false, SepararPorMes = false, SepararPorCNPJ = false;
  std::string PastaEventos, PastaNotas;
  // Web services.
  int32_t TimeOutMs = 5000;
  int32_t AguardarConsultaMs = 5000;
  int32_t Tentativas = 5;
  int32_t IntervaloTentativasMs = 3000;
  bool AjustarAguardarConsulta = true;
  std::string ProxyHost, ProxyPorta, ProxyUsuario, ProxySenha;
  TEnderecosWebService Enderecos;  // the services' addresses
  std::string ArquivoCA;           // the CAs the authority's certificate must chain to; empty: the system's

  // Environment, emission form, state and certificate, without the password.
  std::string Descricao() const;
};

struct TConfiguracaoNFe : TConfiguracaoDFe {
  std::string Versao = "4.00";
  TModeloDF Modelo = TModeloDF::moNFe;
  TCsc Csc;
  int32_t VersaoQrCode = 2;
  std::string UrlQrCode;    // consultation address of the QR code for UF and environment
  std::string UrlConsulta;  // urlChave
  std::string PastaInutilizadas;

  // The configuration without its secrets (password, CSC), for logs.
  std::string ToString() const;
};

// The certificate of the configuration: PEM certificate and key.
struct TCertificadoNFe {
  std::string CertificadoPem;
  std::string ChavePem;
  std::string Serie;
};

// The events' folder of an issuer (under its CNPJ when the configuration separates by CNPJ), with a
// trailing slash.
std::string PastaEventoCNPJ(const TConfiguracaoDFe& configuracao, const std::string& cnpj);

// Opens the configuration's certificate: with a serial, the PFX of that serial among the folder's;
// else the PFX file. ENFeException when it cannot (without the password).
TCertificadoNFe AbrirCertificado(const TConfiguracaoDFe& configuracao);
// The HTTPS settings of the authority's services: the configured CA, the company's certificate as the
// client's, the configured time-out for connecting and for the whole exchange.
platform::THttpsSettings ConfiguracaoHttps(const TConfiguracaoDFe& configuracao);

class TComponenteNFe {
public:
  TConfiguracaoNFe Configuracao;
  std::vector<TNFe> Notas;

  void Limpar() { Notas.clear(); }
  // A new empty document at the end of the list.
  TNFe& Adicionar();
  // The document loaded from its XML text, added to the list.
  TNFe& CarregarXML(const std::string& xml);
  // The document's XML (of the first one by default).
  std::string GerarXML(size_t indice = 0) const;
  // Signs the document with the configuration's certificate; the signed XML is kept and returned.
  std::string Assinar(size_t indice = 0);
  // The business rules broken by the document, one a line; empty when it passes.
  std::string ValidarRegrasNegocio(size_t indice = 0) const;
  // Validates the signed document against the schemas; ENFeException with libxml2's messages when not.
  void Validar(size_t indice = 0) const;
  // The NFC-e QR code text (also stored in the document's infNFeSupl).
  std::string QrCodeTexto(size_t indice = 0);
  // Whether the authority's digest matches the signature's: a mismatch means another XML's protocol.
  bool DigestConfere(size_t indice = 0) const;

  // Opens the configured certificate; ENFeException when it cannot (without the password).
  TCertificadoNFe Certificado() const;

  // Waits of the web services between a batch receipt and its query (a real sleep when empty).
  TEsperaWebService Espera;
  // Sends the signed document as batch `lote` synchronously; its protNFe is filled when authorised.
  // ENFeWebService when no usable answer came; RetornoEnvio keeps what was read either way.
  TRetornoWebService Enviar(const std::string& lote, size_t indice = 0);
  // The authority's protocol of a key; ENFeWebService when no usable answer came.
  TRetornoWebService Consultar(const std::string& chave);
  // Signs the events (infEvento) and sends them as batch `lote`. When saving, the signed request and the
  // answer are kept in the issuer's events folder as "<lote>-ped-eve.xml" and "<lote>-eve.xml".
  // ENFeWebService when no usable answer came.
  TRetornoEvento EnviarEvento(const std::vector<TEventoDFe>& eventos, const std::string& lote);
  // Signs the voiding request (infInut) and sends it; the answer as read (its cStat says whether the
  // numbers were voided). ENFeWebService when no usable answer came.
  TRetornoInutilizacao Inutilizar(const TInutilizacaoDFe& inutilizacao);

  // The last answer of Enviar.
  const TRetornoWebService& RetornoEnvio() const { return retornoEnvio_; }
  // The HTTP status of the last exchange; 0 when no answer came.
  long UltimoCodigoHttp() const { return ultimoCodigoHttp_; }

private:
  TRetornoWebService retornoEnvio_;
  long ultimoCodigoHttp_ = 0;

  TNFe& Nota(size_t indice);
  const TNFe& Nota(size_t indice) const;
};

}  // namespace nfe
