#pragma once

// The fiscal component of the communication-services invoice (NFCom, model 62): the configuration it
// shares with the NF-e component (without security code, QR code nor voided-numbers folder) and its list
// of documents, each of which it writes as XML, loads from XML, signs, validates against the NFCom
// schema and sends to the authority's reception service, which answers synchronously.

#include "platform/nfe/ComponenteNFe.h"
#include "platform/nfe/NFCom.h"

#include <string>
#include <vector>

namespace nfe {

struct TConfiguracaoNFCom : TConfiguracaoDFe {
  std::string Versao = "1.00";  // the NFCom layout (the component's first version)
  // The authority's reception and query services.
  std::string UrlRecepcao;
  std::string UrlConsulta;

  // The configuration without its secrets, for logs.
  std::string ToString() const;
};

class TComponenteNFCom {
public:
  TConfiguracaoNFCom Configuracao;
  std::vector<TNFCom> Notas;

  void Limpar() { Notas.clear(); }
  // A new empty document at the end of the list.
  TNFCom& Adicionar();
  // The document loaded from its XML text, added to the list.
  TNFCom& CarregarXML(const std::string& xml);
  // The document's XML (of the first one by default).
  std::string GerarXML(size_t indice = 0) const;
  // Signs the document (infNFCom) with the configuration's certificate; the signed XML is kept and returned.
  std::string Assinar(size_t indice = 0);
  // Validates the signed document against the schema; ENFeException with libxml2's messages when not.
  void Validar(size_t indice = 0) const;

  // Opens the configured certificate; ENFeException when it cannot (without the password).
  TCertificadoNFe Certificado() const { return AbrirCertificado(Configuracao); }

  // Sends the signed document to the reception service; its protocol is filled when authorised.
  // ENFeWebService when no usable answer came or the answer's digest is not the sent document's.
  TRetornoWebService Enviar(size_t indice = 0);
  // The authority's protocol of a key; ENFeWebService when no usable answer came.
  TRetornoWebService Consultar(const std::string& chave);
  // The HTTP status of the last exchange; 0 when no answer came.
  long UltimoCodigoHttp() const { return ultimoCodigoHttp_; }

private:
  long ultimoCodigoHttp_ = 0;

  TNFCom& Nota(size_t indice);
  const TNFCom& Nota(size_t indice) const;
  std::string Trocar(const std::string& servico, const std::string& url, const std::string& mensagem);
};

// "NFComRecepcao", "NFComConsulta": the services' names, as the settings and the SOAP namespace use them.
inline constexpr const char* kServicoNFComRecepcao = "NFComRecepcao";
inline constexpr const char* kServicoNFComConsulta = "NFComConsulta";

}  // namespace nfe
