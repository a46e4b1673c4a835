#include "platform/nfe/WebServicesNFe.h"

#include "platform/net/HttpsClient.h"
#include "platform/nfe/ComponenteNFe.h"
#include "platform/nfe/NFeXml.h"
#include "platform/nfe/XmlSignature.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <array>
#include <memory>
#include <thread>

namespace nfe {

namespace {

struct TServicoInfo {
  TServicoNFe Servico;
  const char* Nome;
  const char* Acao;  // the SOAP action's operation
};

constexpr std::array<TServicoInfo, 3> kServicos{{
    {TServicoNFe::NFeAutorizacao4, "NFeAutorizacao4", "nfeAutorizacaoLote"},
    {TServicoNFe::NFeRetAutorizacao4, "NFeRetAutorizacao4", "nfeRetAutorizacaoLote"},
    {TServicoNFe::NFeConsultaProtocolo4, "NFeConsultaProtocolo4", "nfeConsultaNF"},
}};

const TServicoInfo& Info(TServicoNFe servico) {
  for (const auto& info : kServicos)
    if (info.Servico == servico) return info;
  throw ENFeException("Serviço da SEFAZ desconhecido");
}

struct DocFree {
  void operator()(xmlDocPtr doc) const { xmlFreeDoc(doc); }
};
using TDoc = std::unique_ptr<xmlDoc, DocFree>;

TDoc Ler(const std::string& xml) {
  return TDoc(xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, nullptr,
                            XML_PARSE_NONET | XML_PARSE_NOBLANKS | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
}

xmlNodePtr PrimeiroElemento(xmlNodePtr pai) {
  for (xmlNodePtr n = pai ? pai->children : nullptr; n; n = n->next)
    if (n->type == XML_ELEMENT_NODE) return n;
  return nullptr;
}

xmlNodePtr Filho(xmlNodePtr pai, const char* nome) {
  for (xmlNodePtr n = pai ? pai->children : nullptr; n; n = n->next)
    if (n->type == XML_ELEMENT_NODE && xmlStrEqual(n->name, BAD_CAST nome)) return n;
  return nullptr;
}

std::string Texto(xmlNodePtr pai, const char* nome) {
  xmlNodePtr n = Filho(pai, nome);
  if (!n) return {};
  xmlChar* conteudo = xmlNodeGetContent(n);
  std::string texto = conteudo ? reinterpret_cast<const char*>(conteudo) : "";
  xmlFree(conteudo);
  return texto;
}

int32_t Inteiro(xmlNodePtr pai, const char* nome) {
  std::string texto = Texto(pai, nome);
  try {
    return texto.empty() ? 0 : std::stoi(texto);
  } catch (const std::exception&) {
    return 0;
  }
}

double DataHora(const std::string& texto) {
  if (texto.empty()) return 0;
  int offset = 0;
  try {
    return ParseDateTime(texto, offset);
  } catch (const std::exception&) {
    return 0;
  }
}

std::string CodigoTexto(int32_t valor) {
  return std::to_string(valor);
}

}  // namespace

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
  r.chNFe = Texto(raiz, chave);
  r.nRec = Texto(Filho(raiz, "infRec"), "nRec");
  if (r.nRec.empty()) r.nRec = Texto(raiz, "nRec");
  if (xmlNodePtr inf = Filho(Filho(raiz, grupoProtocolo), "infProt")) {
    r.TemProtocolo = true;
    TProtNFe& p = r.protNFe;
    if (xmlChar* versao = xmlGetProp(Filho(raiz, grupoProtocolo), BAD_CAST "versao")) {
      p.versao = reinterpret_cast<const char*>(versao);
      xmlFree(versao);
    }
    p.tpAmb = Inteiro(inf, "tpAmb");
    p.verAplic = Texto(inf, "verAplic");
    p.chNFe = Texto(inf, chave);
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
  return std::string("http://www.portalfiscal.inf.br/nfe/wsdl/") + Info(servico).Nome;
}

void TEnderecosWebService::Definir(const std::string& uf, int32_t tpAmb, TModeloDF modelo, TServicoNFe servico,
                                   const std::string& url) {
  enderecos_[{uf, tpAmb, modelo, servico}] = url;
}

std::string TEnderecosWebService::Endereco(const std::string& uf, int32_t tpAmb, TModeloDF modelo,
                                           TServicoNFe servico) const {
  auto it = enderecos_.find({uf, tpAmb, modelo, servico});
  if (it == enderecos_.end() || it->second.empty())
    throw ENFeException("Endereço do serviço " + NomeServico(servico) + " não configurado (UF " + uf + ", ambiente " +
                        std::to_string(tpAmb) + ", modelo " + ToText(modelo) + ")");
  return it->second;
}

std::string SemDeclaracaoXml(const std::string& xml) {
  if (xml.rfind("<?xml", 0) != 0) return xml;
  size_t fim = xml.find("?>");
  if (fim == std::string::npos) return xml;
  size_t inicio = xml.find_first_not_of("\r\n", fim + 2);
  std::string resto = inicio == std::string::npos ? std::string() : xml.substr(inicio);
  while (!resto.empty() && (resto.back() == '\n' || resto.back() == '\r')) resto.pop_back();
  return resto;
}

std::string EnvelopeSoap(TServicoNFe servico, const std::string& mensagem) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
         "<soap12:Envelope xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
         "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\">"
         "<soap12:Body><nfeDadosMsg xmlns=\"" +
         NamespaceServico(servico) + "\">" + SemDeclaracaoXml(mensagem) +
         "</nfeDadosMsg></soap12:Body></soap12:Envelope>";
}

std::string ConteudoSoap(const std::string& envelope) {
  TDoc doc = Ler(envelope);
  xmlNodePtr raiz = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
  if (!raiz || !xmlStrEqual(raiz->name, BAD_CAST "Envelope")) return {};
  xmlNodePtr corpo = Filho(raiz, "Body");
  xmlNodePtr mensagem = PrimeiroElemento(PrimeiroElemento(corpo));
  if (!mensagem) return {};
  // The messages declare their own namespace; the node is written as it came.
  std::unique_ptr<xmlBuffer, decltype(&xmlBufferFree)> buffer(xmlBufferCreate(), xmlBufferFree);
  xmlNodeDump(buffer.get(), doc.get(), mensagem, 0, 0);
  return std::string(reinterpret_cast<const char*>(xmlBufferContent(buffer.get())),
                     static_cast<size_t>(xmlBufferLength(buffer.get())));
}

TWebServicesNFe::TWebServicesNFe(const TConfiguracaoDFe& configuracao, TEsperaWebService espera)
    : configuracao_(configuracao), espera_(std::move(espera)) {
  if (!espera_) espera_ = [](std::chrono::milliseconds tempo) { std::this_thread::sleep_for(tempo); };
}

std::string TWebServicesNFe::Trocar(TServicoNFe servico, TModeloDF modelo, const std::string& mensagem) {
  ultimoCodigoHttp_ = 0;
  std::string url = configuracao_.Enderecos.Endereco(configuracao_.UF, configuracao_.tpAmb, modelo, servico);
  TCertificadoNFe certificado = AbrirCertificado(configuracao_);
  platform::THttpsSettings https;
  https.CaFile = configuracao_.ArquivoCA;
  https.ClientCertificatePem = certificado.CertificadoPem;
  https.ClientKeyPem = certificado.ChavePem;
  https.ConnectTimeout = std::chrono::milliseconds(configuracao_.TimeOutMs);
  https.Timeout = std::chrono::milliseconds(configuracao_.TimeOutMs);
  platform::THttpsRequest pedido;
  pedido.Method = "POST";
  pedido.Url = url;
  pedido.Headers = {{"Content-Type", "application/soap+xml; charset=utf-8; action=\"" + NamespaceServico(servico) +
                                         "/" + Info(servico).Acao + "\""}};
  pedido.Body = EnvelopeSoap(servico, mensagem);
  platform::THttpsResponse resposta;
  try {
    resposta = platform::THttpsClient(https).Send(pedido);
  } catch (const platform::EHttpsError& e) {
    throw ENFeWebService(e.what(), {});
  }
  ultimoCodigoHttp_ = resposta.Status;
  std::string conteudo = ConteudoSoap(resposta.Body);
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
  std::string envio = "<enviNFe xmlns=\"" + std::string(NFeNamespace) + "\" versao=\"4.00\"><idLote>" + lote +
                      "</idLote><indSinc>1</indSinc>" + SemDeclaracaoXml(xmlAssinado) + "</enviNFe>";
  std::string resposta = Trocar(TServicoNFe::NFeAutorizacao4, modelo, envio);
  TRetornoWebService retorno = LerRetorno(resposta, ultimoCodigoHttp_);
  if (retorno.cStat == 103 && !retorno.nRec.empty()) {
    std::string consulta = "<consReciNFe xmlns=\"" + std::string(NFeNamespace) + "\" versao=\"4.00\"><tpAmb>" +
                           CodigoTexto(configuracao_.tpAmb) + "</tpAmb><nRec>" + retorno.nRec + "</nRec></consReciNFe>";
    const std::string nRec = retorno.nRec;
    const int32_t tentativas = std::max(configuracao_.Tentativas, 1);
    for (int32_t tentativa = 0; tentativa < tentativas; ++tentativa) {
      espera_(std::chrono::milliseconds(tentativa == 0 ? configuracao_.AguardarConsultaMs
                                                       : configuracao_.IntervaloTentativasMs));
      resposta = Trocar(TServicoNFe::NFeRetAutorizacao4, modelo, consulta);
      retorno = LerRetorno(resposta, ultimoCodigoHttp_);
      retorno.nRec = nRec;
      if (retorno.cStat != 105) break;  // 105: still being processed
    }
  }
  if (retorno.TemProtocolo) {
    std::string enviado = DigestValue(xmlAssinado);
    if (configuracao_.ValidarDigest && !retorno.protNFe.digVal.empty() && retorno.protNFe.digVal != enviado) {
      throw ENFeWebService(
          "O DigestValue da resposta da SEFAZ não confere com o do documento enviado (chave " + nota.Chave() + ")",
          retorno);
    }
    if (retorno.protNFe.cStat == 100 || retorno.protNFe.cStat == 150) nota.protNFe = retorno.protNFe;
  }
  return retorno;
}

TRetornoWebService TWebServicesNFe::Consultar(const std::string& chave, TModeloDF modelo) {
  std::string consulta = "<consSitNFe xmlns=\"" + std::string(NFeNamespace) + "\" versao=\"4.00\"><tpAmb>" +
                         CodigoTexto(configuracao_.tpAmb) + "</tpAmb><xServ>CONSULTAR</xServ><chNFe>" + chave +
                         "</chNFe></consSitNFe>";
  std::string resposta = Trocar(TServicoNFe::NFeConsultaProtocolo4, modelo, consulta);
  return LerRetorno(resposta, ultimoCodigoHttp_);
}

}  // namespace nfe
