#include "platform/nfe/ComponenteNFCom.h"

#include "platform/net/HttpsClient.h"
#include "platform/nfe/NFeXml.h"
#include "platform/nfe/SchemaValidator.h"
#include "platform/nfe/XmlArchive.h"
#include "platform/nfe/XmlSignature.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <chrono>
#include <memory>

namespace nfe {

namespace {

constexpr char kArquivoSchema[] = "nfcom_v1.00.xsd";

struct DocFree {
  void operator()(xmlDocPtr doc) const { xmlFreeDoc(doc); }
};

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
  int32_t valor = 0;
  return xml::ParseInt(texto, valor) ? valor : 0;
}

double DataHora(const std::string& texto) {
  int offset = 0;
  try {
    return texto.empty() ? 0 : ParseDateTime(texto, offset);
  } catch (const std::exception&) {
    return 0;
  }
}

// The status and message of a reception or query answer, with the document's processing data.
TRetornoWebService LerRetorno(const std::string& texto, long codigoHttp) {
  TRetornoWebService r;
  r.CodigoHttp = codigoHttp;
  r.XmlRetorno = texto;
  std::unique_ptr<xmlDoc, DocFree> doc(
      xmlReadMemory(texto.data(), static_cast<int>(texto.size()), nullptr, nullptr,
                    XML_PARSE_NONET | XML_PARSE_NOBLANKS | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
  xmlNodePtr raiz = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
  if (!raiz) return r;
  r.cStat = Inteiro(raiz, "cStat");
  r.xMotivo = Texto(raiz, "xMotivo");
  r.dhRecbto = DataHora(Texto(raiz, "dhRecbto"));
  r.chNFe = Texto(raiz, "chNFCom");
  xmlNodePtr protocolo = Filho(raiz, "protNFCom");
  if (xmlNodePtr inf = Filho(protocolo, "infProt")) {
    r.TemProtocolo = true;
    TProtNFe& p = r.protNFe;
    if (xmlChar* versao = xmlGetProp(protocolo, BAD_CAST "versao")) {
      p.versao = reinterpret_cast<const char*>(versao);
      xmlFree(versao);
    }
    p.tpAmb = Inteiro(inf, "tpAmb");
    p.verAplic = Texto(inf, "verAplic");
    p.chNFe = Texto(inf, "chNFCom");
    p.dhRecbtoTexto = Texto(inf, "dhRecbto");
    p.dhRecbto = DataHora(p.dhRecbtoTexto);
    p.nProt = Texto(inf, "nProt");
    p.digVal = Texto(inf, "digVal");
    p.cStat = Inteiro(inf, "cStat");
    p.xMotivo = Texto(inf, "xMotivo");
  }
  return r;
}

std::string Namespace(const std::string& servico) {
  return std::string(NFComNamespace) + "/wsdl/" + servico;
}

}  // namespace

std::string TConfiguracaoNFCom::ToString() const {
  return "versao=" + Versao + " modelo=62 " + Descricao();
}

TNFCom& TComponenteNFCom::Adicionar() {
  return Notas.emplace_back();
}

TNFCom& TComponenteNFCom::CarregarXML(const std::string& xml) {
  return Notas.emplace_back(ReadXmlNFCom(xml));
}

TNFCom& TComponenteNFCom::Nota(size_t indice) {
  if (indice >= Notas.size()) throw ENFeException("Nenhuma NFCom carregada");
  return Notas[indice];
}

const TNFCom& TComponenteNFCom::Nota(size_t indice) const {
  if (indice >= Notas.size()) throw ENFeException("Nenhuma NFCom carregada");
  return Notas[indice];
}

std::string TComponenteNFCom::GerarXML(size_t indice) const {
  return WriteXmlNFCom(Nota(indice));
}

std::string TComponenteNFCom::Assinar(size_t indice) {
  TNFCom& nota = Nota(indice);
  TCertificadoNFe certificado = Certificado();
  std::string assinado;
  try {
    assinado = SignXml(WriteXmlNFCom(nota), certificado.CertificadoPem, certificado.ChavePem);
  } catch (const SignatureError& e) {
    throw ENFeException(e.what());
  }
  nota = ReadXmlNFCom(assinado);
  return assinado;
}

void TComponenteNFCom::Validar(size_t indice) const {
  std::string erros;
  if (!ValidateSchemaFile(WriteXmlNFCom(Nota(indice)), Configuracao.PastaSchemas + "/" + kArquivoSchema, erros))
    throw ENFeException("Falha na validação dos dados da nota: " + erros);
}

std::string TComponenteNFCom::Trocar(const std::string& servico, const std::string& url, const std::string& mensagem) {
  ultimoCodigoHttp_ = 0;
  if (url.empty())
    throw ENFeException("Endereço do serviço " + servico + " não configurado (UF " + Configuracao.UF + ", ambiente " +
                        std::to_string(Configuracao.tpAmb) + ", modelo 62)");
  TCertificadoNFe certificado = Certificado();
  platform::THttpsSettings https;
  https.CaFile = Configuracao.ArquivoCA;
  https.ClientCertificatePem = certificado.CertificadoPem;
  https.ClientKeyPem = certificado.ChavePem;
  https.ConnectTimeout = std::chrono::milliseconds(Configuracao.TimeOutMs);
  https.Timeout = std::chrono::milliseconds(Configuracao.TimeOutMs);
  platform::THttpsRequest pedido;
  pedido.Method = "POST";
  pedido.Url = url;
  pedido.Headers = {{"Content-Type", "application/soap+xml; charset=utf-8; action=\"" + Namespace(servico) + "/" +
                                         (servico == kServicoNFComRecepcao ? "nfcomRecepcao" : "nfcomConsulta") +
                                         "\""}};
  pedido.Body =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
      "<soap12:Envelope xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\"><soap12:Body>"
      "<nfcomDadosMsg xmlns=\"" +
      Namespace(servico) + "\">" + SemDeclaracaoXml(mensagem) + "</nfcomDadosMsg></soap12:Body></soap12:Envelope>";
  platform::THttpsResponse resposta;
  try {
    resposta = platform::THttpsClient(https).Send(pedido);
  } catch (const platform::EHttpsError& e) {
    throw ENFeWebService(e.what(), {});
  }
  ultimoCodigoHttp_ = resposta.Status;
  std::string conteudo = ConteudoSoap(resposta.Body);
  if (resposta.Status != 200 || conteudo.empty())
    throw ENFeWebService("Resposta inválida do serviço " + servico + " (HTTP " + std::to_string(resposta.Status) + ")",
                         LerRetorno(conteudo, resposta.Status));
  return conteudo;
}

TRetornoWebService TComponenteNFCom::Enviar(size_t indice) {
  TNFCom& nota = Nota(indice);
  nota.protNFCom = {};
  const std::string assinado = WriteXmlNFCom(nota);
  TRetornoWebService retorno =
      LerRetorno(Trocar(kServicoNFComRecepcao, Configuracao.UrlRecepcao, assinado), ultimoCodigoHttp_);
  if (retorno.TemProtocolo) {
    if (Configuracao.ValidarDigest && !retorno.protNFe.digVal.empty() &&
        retorno.protNFe.digVal != DigestValue(assinado))
      throw ENFeWebService(
          "O DigestValue da resposta da SEFAZ não confere com o do documento enviado (chave " + nota.Chave() + ")",
          retorno);
    if (retorno.protNFe.cStat == 100 || retorno.protNFe.cStat == 150) nota.protNFCom = retorno.protNFe;
  }
  return retorno;
}

TRetornoWebService TComponenteNFCom::Consultar(const std::string& chave) {
  const std::string consulta = "<consSitNFCom xmlns=\"" + std::string(NFComNamespace) + "\" versao=\"" +
                               Configuracao.Versao + "\"><tpAmb>" + std::to_string(Configuracao.tpAmb) +
                               "</tpAmb><xServ>CONSULTAR</xServ><chNFCom>" + chave + "</chNFCom></consSitNFCom>";
  return LerRetorno(Trocar(kServicoNFComConsulta, Configuracao.UrlConsulta, consulta), ultimoCodigoHttp_);
}

}  // namespace nfe
