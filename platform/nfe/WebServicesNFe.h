#pragma once

// The tax authority's NF-e web services over SOAP 1.2: the synchronous authorisation of a one-document
// batch (a 103 "batch received" answer is followed by the receipt query, waited for through an injected
// sleeper), and the protocol query of a key. Transport is the shared HTTPS client: the company's PFX as
// client certificate held in memory, TLS 1.2 or later, the peer checked against the configured CA.
// Addresses come from a table by state, environment, model and service. Nothing here logs.

#include "platform/nfe/NFe.h"
#include "platform/nfe/NFeException.h"

#include <chrono>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <tuple>

namespace nfe {

struct TConfiguracaoDFe;

enum class TServicoNFe { NFeAutorizacao4, NFeRetAutorizacao4, NFeConsultaProtocolo4 };

// "NFeAutorizacao4" ...
std::string NomeServico(TServicoNFe servico);
// The SOAP namespace of the service's message: "http://www.portalfiscal.inf.br/nfe/wsdl/" + its name.
std::string NamespaceServico(TServicoNFe servico);

// The services' addresses by state ("SP"), environment (1, 2), model and service.
class TEnderecosWebService {
public:
  void Definir(const std::string& uf, int32_t tpAmb, TModeloDF modelo, TServicoNFe servico, const std::string& url);
  // The address; ENFeException naming state, environment, model and service when none is set.
  std::string Endereco(const std::string& uf, int32_t tpAmb, TModeloDF modelo, TServicoNFe servico) const;
  bool Vazia() const { return enderecos_.empty(); }

private:
  std::map<std::tuple<std::string, int32_t, TModeloDF, TServicoNFe>, std::string> enderecos_;
};

// Waits between a batch receipt and its query; tests pass one that only records.
using TEsperaWebService = std::function<void(std::chrono::milliseconds)>;

// What a service answered.
struct TRetornoWebService {
  long CodigoHttp = 0;  // the HTTP status of the last exchange (0: no answer came)
  int32_t cStat = 0;    // the batch's (or query's) status
  std::string xMotivo;
  std::string nRec;  // receipt of a batch answered 103
  double dhRecbto = 0;
  std::string XmlRetorno;     // the message of the last answer, outside the SOAP envelope
  bool TemProtocolo = false;  // protNFe came with the answer
  TProtNFe protNFe;           // the document's processing data
  std::string chNFe;          // the key the query was about
};

// An exchange that failed. Without an answer CodigoHttp is 0 ("12001 or more" of the platform); with
// one, Retorno holds what could be read of it.
class ENFeWebService : public ENFeException {
public:
  ENFeWebService(const std::string& mensagem, TRetornoWebService retorno)
      : ENFeException(mensagem), Retorno(std::move(retorno)) {}
  TRetornoWebService Retorno;
};

class TWebServicesNFe {
public:
  // The configuration must outlive this object.
  explicit TWebServicesNFe(const TConfiguracaoDFe& configuracao, TEsperaWebService espera = {});

  // Sends the signed document as batch `lote`, synchronous and uncompressed; on 103 queries the receipt
  // after the configured wait, then up to the configured tries apart. The document's protNFe is filled
  // when the answer brings it. ENFeWebService when no usable answer came or its digest is not the sent
  // document's.
  TRetornoWebService Enviar(TNFe& nota, const std::string& xmlAssinado, const std::string& lote);
  // The protocol of a key. ENFeWebService when no usable answer came.
  TRetornoWebService Consultar(const std::string& chave, TModeloDF modelo);
  // The HTTP status of the last exchange; 0 when no answer came.
  long UltimoCodigoHttp() const { return ultimoCodigoHttp_; }

private:
  std::string Trocar(TServicoNFe servico, TModeloDF modelo, const std::string& mensagem);

  const TConfiguracaoDFe& configuracao_;
  TEsperaWebService espera_;
  long ultimoCodigoHttp_ = 0;
};

// The status, message and processing data of an answer (a batch, receipt or query; the NFCom's with
// "protNFCom" and "chNFCom").
TRetornoWebService LerRetorno(const std::string& xml, long codigoHttp, const char* grupoProtocolo = "protNFe",
                              const char* chave = "chNFe");

// The SOAP 1.2 envelope of a service's message (nfeDadosMsg).
std::string EnvelopeSoap(TServicoNFe servico, const std::string& mensagem);
// The first element inside the body's first element of a SOAP envelope (the message of nfeDadosMsg or
// nfeResultMsg), as XML text; empty when the text is no envelope.
std::string ConteudoSoap(const std::string& envelope);
// The XML without its declaration line.
std::string SemDeclaracaoXml(const std::string& xml);

}  // namespace nfe
