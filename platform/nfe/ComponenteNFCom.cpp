#include "platform/nfe/ComponenteNFCom.h"

#include "platform/net/HttpsClient.h"
#include "platform/nfe/NFeXml.h"
#include "platform/nfe/SchemaValidator.h"
#include "platform/nfe/XmlSignature.h"

#include <chrono>
#include <memory>

namespace nfe {

namespace {

constexpr char kArquivoSchema[] = "nfcom_v1.00.xsd";

TRetornoWebService LerRetornoNFCom(const std::string& texto, long codigoHttp) {
  return LerRetorno(texto, codigoHttp, "protNFCom", "chNFCom");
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
  platform::THttpsSettings https = ConfiguracaoHttps(Configuracao);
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
                         LerRetornoNFCom(conteudo, resposta.Status));
  return conteudo;
}

TRetornoWebService TComponenteNFCom::Enviar(size_t indice) {
  TNFCom& nota = Nota(indice);
  nota.protNFCom = {};
  const std::string assinado = WriteXmlNFCom(nota);
  TRetornoWebService retorno =
      LerRetornoNFCom(Trocar(kServicoNFComRecepcao, Configuracao.UrlRecepcao, assinado), ultimoCodigoHttp_);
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
  return LerRetornoNFCom(Trocar(kServicoNFComConsulta, Configuracao.UrlConsulta, consulta), ultimoCodigoHttp_);
}

}  // namespace nfe
