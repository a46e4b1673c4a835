/*
 * Sends NF-e messages to the SEFAZ SOAP services and reads their answers. Each call builds its
 * message text and hands it to Trocar. Trocar looks up the configured address, wraps the message
 * in a SOAP 1.2 envelope, posts it with the service's action and unwraps the body's content.
 * LerRetorno then reads the status, reason, receipt and protocol from that content. Enviar submits
 * a signed document and, when the answer is a receipt for later processing, polls the result
 * service with waits between attempts. ultimoCodigoHttp_ carries the HTTP status of the latest
 * exchange from Trocar to the caller that reads the answer.
 */
#include "platform/nfe/WebServicesNFe.h"

#include "platform/net/HttpsClient.h"
#include "platform/nfe/ComponenteNFe.h"
#include "platform/nfe/NFeXml.h"
#include "platform/nfe/XmlLeitura.h"
#include "platform/nfe/XmlSignature.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <array>
#include <memory>
#include <thread>

namespace nfe {

namespace {

// One row per service: its enum value, its name in the namespace, its SOAP operation, and the
// layout segment used both in the namespace and in the DadosMsg element's name.
struct TServicoInfo {
  TServicoNFe Servico;
  const char* Nome;
  const char* Acao;  // the SOAP action's operation
  const char* Layout = "nfe";
};

// Only NFComRecepcaoEvento overrides the default layout "nfe".
constexpr std::array<TServicoInfo, 6> kServicos{{
    {TServicoNFe::NFeAutorizacao4, "NFeAutorizacao4", "nfeAutorizacaoLote"},
    {TServicoNFe::NFeRetAutorizacao4, "NFeRetAutorizacao4", "nfeRetAutorizacaoLote"},
    {TServicoNFe::NFeConsultaProtocolo4, "NFeConsultaProtocolo4", "nfeConsultaNF"},
    {TServicoNFe::NFeRecepcaoEvento4, "NFeRecepcaoEvento4", "nfeRecepcaoEvento"},
    {TServicoNFe::NFeInutilizacao4, "NFeInutilizacao4", "nfeInutilizacaoNF"},
    {TServicoNFe::NFComRecepcaoEvento, "NFComRecepcaoEvento", "nfcomRecepcaoEvento", "nfcom"},
}};

// A linear search over the six rows; a value missing from the table raises ENFeException.
const TServicoInfo& Info(TServicoNFe servico) {
  for (const auto& info : kServicos)
    if (info.Servico == servico) return info;
  throw ENFeException("Serviço da SEFAZ desconhecido");
}

using xml::DataHora;
using xml::Filho;
using xml::Inteiro;
using xml::Ler;
using xml::PrimeiroElemento;
using xml::TDoc;
using xml::Texto;

std::string CodigoTexto(int32_t valor) {
  return std::to_string(valor);
}

}  // namespace

// XmlRetorno and CodigoHttp are set before parsing, so an unreadable answer still returns them,
// with every other field left at its default.
TRetornoWebService LerRetorno(const std::string& xml, long codigoHttp, const char* grupoProtocolo, const char* chave) {
  TRetornoWebService r;
  r.CodigoHttp = codigoHttp;
  r.XmlRetorno = xml;
  TDoc doc = Ler(xml);
  xmlNodePtr raiz = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
  if (!raiz) return r;
  r.cStat = Inteiro(raiz, "cStat");
  r.xMotivo = Texto(raiz, "xMotivo");
  r.dhRecbto = DataHora(Texto(raiz, "dhRecbto"));
  // The name of the key element comes from the caller, so the same reader serves answers whose key
  // element is named differently.
  r.chNFe = Texto(raiz, chave);
  // The receipt is looked for inside infRec first, then at the root.
  r.nRec = Texto(Filho(raiz, "infRec"), "nRec");
  if (r.nRec.empty()) r.nRec = Texto(raiz, "nRec");
  // The protocol is read only when the named group holds an infProt; otherwise TemProtocolo stays
  // false.
  if (xmlNodePtr inf = Filho(Filho(raiz, grupoProtocolo), "infProt")) {
    r.TemProtocolo = true;
    TProtNFe& p = r.protNFe;
    // The text returned by xmlGetProp belongs to the caller, so it is freed once copied.
    if (xmlChar* versao = xmlGetProp(Filho(raiz, grupoProtocolo), BAD_CAST "versao")) {
      p.versao = reinterpret_cast<const char*>(versao);
      xmlFree(versao);
    }
    p.tpAmb = Inteiro(inf, "tpAmb");
    p.verAplic = Texto(inf, "verAplic");
    p.chNFe = Texto(inf, chave);
    // The original text is kept beside the converted value.
    p.dhRecbtoTexto = Texto(inf, "dhRecbto");
    p.dhRecbto = DataHora(p.dhRecbtoTexto);
    p.nProt = Texto(inf, "nProt");
    p.digVal = Texto(inf, "digVal");
    p.cStat = Inteiro(inf, "cStat");
    p.xMotivo = Texto(inf, "xMotivo");
  }
  return r;
}

std::string NomeServico(TServicoNFe servico) {
  return Info(servico).Nome;
}

std::string NamespaceServico(TServicoNFe servico) {
  // The layout and the name make up the path after the portal's host; for NFComRecepcaoEvento the
  // layout segment is "nfcom".
  return std::string("http://www.portalfiscal.inf.br/") + Info(servico).Layout + "/wsdl/" + Info(servico).Nome;
}

void TEnderecosWebService::Definir(const std::string& uf, int32_t tpAmb, TModeloDF modelo, TServicoNFe servico,
                                   const std::string& url) {
  // A second call with the same UF, environment, model and service replaces the address.
  enderecos_[{uf, tpAmb, modelo, servico}] = url;
}

std::string TEnderecosWebService::Endereco(const std::string& uf, int32_t tpAmb, TModeloDF modelo,
                                           TServicoNFe servico) const {
  auto it = enderecos_.find({uf, tpAmb, modelo, servico});
  // An empty address counts as not configured. The message names the service, UF, environment and
  // model.
  if (it == enderecos_.end() || it->second.empty())
    throw ENFeException("Endereço do serviço " + NomeServico(servico) + " não configurado (UF " + uf + ", ambiente " +
                        std::to_string(tpAmb) + ", modelo " + ToText(modelo) + ")");
  return it->second;
}

std::string SemDeclaracaoXml(const std::string& xml) {
  // Only a text starting with "<?xml" is changed, and a declaration never closed by "?>" leaves
  // the text as it came. The message is embedded in the envelope and in enviNFe, where a second
  // declaration would not be well-formed XML.
  if (xml.rfind("<?xml", 0) != 0) return xml;
  size_t fim = xml.find("?>");
  if (fim == std::string::npos) return xml;
  size_t inicio = xml.find_first_not_of("\r\n", fim + 2);
  // Line breaks right after the declaration and at the very end are dropped; all other whitespace
  // is kept.
  std::string resto = inicio == std::string::npos ? std::string() : xml.substr(inicio);
  while (!resto.empty() && (resto.back() == '\n' || resto.back() == '\r')) resto.pop_back();
  return resto;
}

std::string EnvelopeSoap(TServicoNFe servico, const std::string& mensagem) {
  // The message sits in an element named by the layout plus "DadosMsg", for example nfeDadosMsg,
  // in the service's namespace.
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
         "<soap12:Envelope xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
         "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\">"
         "<soap12:Body><" +
         std::string(Info(servico).Layout) + "DadosMsg xmlns=\"" + NamespaceServico(servico) + "\">" +
         SemDeclaracaoXml(mensagem) + "</" + Info(servico).Layout + "DadosMsg></soap12:Body></soap12:Envelope>";
}

std::string ConteudoSoap(const std::string& envelope) {
  TDoc doc = Ler(envelope);
  xmlNodePtr raiz = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
  // Only the root's local name is compared, not its namespace; any other root gives an empty text.
  if (!raiz || !xmlStrEqual(raiz->name, BAD_CAST "Envelope")) return {};
  xmlNodePtr corpo = Filho(raiz, "Body");
  // The first element of Body is the service's result wrapper, and its first element is the
  // message returned.
  xmlNodePtr mensagem = PrimeiroElemento(PrimeiroElemento(corpo));
  if (!mensagem) return {};
  // The messages declare their own namespace; the node is written as it came.
  return xml::Gravar(doc.get(), mensagem);
}

TWebServicesNFe::TWebServicesNFe(const TConfiguracaoDFe& configuracao, TEsperaWebService espera)
    : configuracao_(configuracao), espera_(std::move(espera)) {
  // An injected wait lets callers skip real sleeps; without one, the thread sleeps.
  if (!espera_) espera_ = [](std::chrono::milliseconds tempo) { std::this_thread::sleep_for(tempo); };
}

std::string TWebServicesNFe::Trocar(TServicoNFe servico, TModeloDF modelo, const std::string& mensagem) {
  // Reset first, so that a failed lookup or a transport failure leaves 0 as the last status.
  ultimoCodigoHttp_ = 0;
  std::string url = configuracao_.Enderecos.Endereco(configuracao_.UF, configuracao_.tpAmb, modelo, servico);
  platform::THttpsSettings https = ConfiguracaoHttps(configuracao_);
  platform::THttpsRequest pedido;
  pedido.Method = "POST";
  pedido.Url = url;
  // SOAP 1.2 carries the action in the content type, as the namespace followed by "/" and the
  // operation.
  pedido.Headers = {{"Content-Type", "application/soap+xml; charset=utf-8; action=\"" + NamespaceServico(servico) +
                                         "/" + Info(servico).Acao + "\""}};
  pedido.Body = EnvelopeSoap(servico, mensagem);
  platform::THttpsResponse resposta;
  try {
    resposta = platform::THttpsClient(https).Send(pedido);
  } catch (const platform::EHttpsError& e) {
    // A transport failure becomes ENFeWebService with an empty return, since no answer was read.
    throw ENFeWebService(e.what(), {});
  }
  ultimoCodigoHttp_ = resposta.Status;
  std::string conteudo = ConteudoSoap(resposta.Body);
  // A non-200 status, or a body without a message, raises an error carrying whatever LerRetorno
  // reads from the content, which may be empty.
  if (resposta.Status != 200 || conteudo.empty()) {
    TRetornoWebService retorno = LerRetorno(conteudo, resposta.Status);
    throw ENFeWebService(
        "Resposta inválida do serviço " + NomeServico(servico) + " (HTTP " + std::to_string(resposta.Status) + ")",
        retorno);
  }
  return conteudo;
}

TRetornoWebService TWebServicesNFe::Enviar(TNFe& nota, const std::string& xmlAssinado, const std::string& lote) {
  const TModeloDF modelo = nota.ide.mod;
  // indSinc 1 asks for synchronous processing; the signed document goes in without its
  // declaration.
  std::string envio = "<enviNFe xmlns=\"" + std::string(NFeNamespace) + "\" versao=\"4.00\"><idLote>" + lote +
                      "</idLote><indSinc>1</indSinc>" + SemDeclaracaoXml(xmlAssinado) + "</enviNFe>";
  std::string resposta = Trocar(TServicoNFe::NFeAutorizacao4, modelo, envio);
  TRetornoWebService retorno = LerRetorno(resposta, ultimoCodigoHttp_);
  // cStat 103 with a receipt number means the lot was taken for later processing, so the result is
  // polled.
  if (retorno.cStat == 103 && !retorno.nRec.empty()) {
    std::string consulta = "<consReciNFe xmlns=\"" + std::string(NFeNamespace) + "\" versao=\"4.00\"><tpAmb>" +
                           CodigoTexto(configuracao_.tpAmb) + "</tpAmb><nRec>" + retorno.nRec + "</nRec></consReciNFe>";
    const std::string nRec = retorno.nRec;
    // At least one query runs even when Tentativas is zero or negative. The first wait is
    // AguardarConsultaMs and later ones are IntervaloTentativasMs, so with Tentativas 3 the waits
    // are first, interval, interval.
    const int32_t tentativas = std::max(configuracao_.Tentativas, 1);
    for (int32_t tentativa = 0; tentativa < tentativas; ++tentativa) {
      espera_(std::chrono::milliseconds(tentativa == 0 ? configuracao_.AguardarConsultaMs
                                                       : configuracao_.IntervaloTentativasMs));
      resposta = Trocar(TServicoNFe::NFeRetAutorizacao4, modelo, consulta);
      retorno = LerRetorno(resposta, ultimoCodigoHttp_);
      // The submission's receipt number is kept on the result, whatever the query answer holds.
      retorno.nRec = nRec;
      // When the attempts run out while the status is still 105, that last answer is returned as
      // it is.
      if (retorno.cStat != 105) break;  // 105: still being processed
    }
  }
  if (retorno.TemProtocolo) {
    std::string enviado = DigestValue(xmlAssinado);
    // Checked only when ValidarDigest is set and the protocol carries a digVal; it is compared
    // with the DigestValue of the XML that was sent.
    if (configuracao_.ValidarDigest && !retorno.protNFe.digVal.empty() && retorno.protNFe.digVal != enviado) {
      throw ENFeWebService(
          "O DigestValue da resposta da SEFAZ não confere com o do documento enviado (chave " + nota.Chave() + ")",
          retorno);
    }
    // Only protocol status 100 or 150 is attached to the document, and any other status leaves
    // nota.protNFe unchanged. The returned value carries the protocol either way.
    if (retorno.protNFe.cStat == 100 || retorno.protNFe.cStat == 150) nota.protNFe = retorno.protNFe;
  }
  return retorno;
}

TRetornoWebService TWebServicesNFe::Consultar(const std::string& chave, TModeloDF modelo) {
  // tpAmb comes from the configuration, not from the key.
  std::string consulta = "<consSitNFe xmlns=\"" + std::string(NFeNamespace) + "\" versao=\"4.00\"><tpAmb>" +
                         CodigoTexto(configuracao_.tpAmb) + "</tpAmb><xServ>CONSULTAR</xServ><chNFe>" + chave +
                         "</chNFe></consSitNFe>";
  std::string resposta = Trocar(TServicoNFe::NFeConsultaProtocolo4, modelo, consulta);
  return LerRetorno(resposta, ultimoCodigoHttp_);
}

std::string TWebServicesNFe::EnviarEvento(const std::string& xmlAssinado, TModeloDF modelo, TServicoNFe servico) {
  // The caller picks the service, so NF-e and NFCom events share this path.
  return Trocar(servico, modelo, xmlAssinado);
}

std::string TWebServicesNFe::Inutilizar(const std::string& xmlAssinado, TModeloDF modelo) {
  return Trocar(TServicoNFe::NFeInutilizacao4, modelo, xmlAssinado);
}

}  // namespace nfe
