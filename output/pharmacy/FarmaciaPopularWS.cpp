/*
 * Turns the service's data types into SOAP document calls and back, using libxml2 trees.
 * TServicoSoap::Chamar writes the request and the user into an envelope, sends it through the
 * injected HTTP client, and reads the "out" element of the answer into the result type. TEscritor
 * and TLeitor are the two visitors that each type's Campos drives. GetServicoSolicitacaoWS picks
 * the endpoint from the settings, or from the service description, before it builds the proxy. A
 * proxy keeps the last answer's document alive, because the node it reads from points into that
 * document.
 */
#include "output/pharmacy/FarmaciaPopularWS.h"

#include "foundation/util/Dates.h"
#include "foundation/util/Format.h"
#include "foundation/util/SettingsStore.h"
#include "foundation/util/Strings.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xpath.h>

#include <cstring>
#include <utility>

namespace vexa {

namespace {

constexpr char kSecao[] = "FarmaciaPopular";
constexpr char kSoapNs[] = "http://schemas.xmlsoap.org/soap/envelope/";
constexpr char kNamespacePadrao[] = "http://service.autorizador.farmaciapopular.saude.gov.br";
// The wrapped parameters and answer of every operation.
constexpr char kParametroPedido[] = "in0";
constexpr char kParametroUsuario[] = "in1";
constexpr char kRetorno[] = "out";

// Trims the stored text of a setting in the FarmaciaPopular section, with padrao handed to the
// store as the default.
std::string Configuracao(const char* nome, const std::string& padrao = {}) {
  return zyl::Trim(zyl::ReadSettingText(kSecao, nome, padrao));
}

// Deleter that lets std::unique_ptr free a libxml2 document on every exit, including the exits
// taken by the throws below.
struct TLiberaDoc {
  void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
using TDocXml = std::unique_ptr<xmlDoc, TLiberaDoc>;

const xmlChar* X(const char* texto) {
  return reinterpret_cast<const xmlChar*>(texto);
}

// libxml2 keeps the local name without its prefix in name, so "soap:Body" and "env:Body" both
// compare equal to "Body".
std::string NomeLocal(const xmlNode* no) {
  return no && no->name ? reinterpret_cast<const char*>(no->name) : std::string();
}

// xmlNodeGetContent joins the text of every descendant, or gives an attribute node's value; a null
// result becomes an empty string.
std::string TextoDoNo(const xmlNode* no) {
  xmlChar* conteudo = xmlNodeGetContent(no);
  std::string texto = conteudo ? reinterpret_cast<const char*>(conteudo) : "";
  xmlFree(conteudo);
  return texto;
}

// Skips text and comment nodes. An empty name matches the first element child of any name, and a
// null parent gives null.
const xmlNode* PrimeiroFilho(const xmlNode* pai, const std::string& nome = {}) {
  for (const xmlNode* no = pai ? pai->children : nullptr; no; no = no->next)
    if (no->type == XML_ELEMENT_NODE && (nome.empty() || NomeLocal(no) == nome)) return no;
  return nullptr;
}

// Writes the date and time joined by "T", in the form yyyy-mm-ddThh:nn:ss, with no fraction and no
// zone.
std::string DataXml(zyl::TDateTime data) {
  return zyl::FormatDateTime("yyyy-mm-dd", data) + "T" + zyl::FormatDateTime("hh:nn:ss", data);
}

// Writes the fields of a type as child elements of the node.
struct TEscritor {
  xmlNode* pai;
  xmlNs* ns;

  // Values are taken by non-const reference because the same Campos template also drives TLeitor,
  // which assigns to them.
  void operator()(const char* nome, std::string& valor) const { xmlNewTextChild(pai, ns, X(nome), X(valor.c_str())); }
  void operator()(const char* nome, double& valor) const {
    xmlNewTextChild(pai, ns, X(nome), X(zyl::FloatToStr(valor).c_str()));
  }
  void operator()(const char* nome, int32_t& valor) const {
    xmlNewTextChild(pai, ns, X(nome), X(std::to_string(valor).c_str()));
  }
  // A date whose Value() is zero or less counts as unset, and no element is written for it.
  void operator()(const char* nome, zyl::TDateTime& valor) const {
    // No date is left out.
    if (valor.Value() > 0) xmlNewTextChild(pai, ns, X(nome), X(DataXml(valor).c_str()));
  }
  // The list is written as a wrapper element named by the field, with one child per entry named by
  // the entry type's kNome.
  template <class T>
  void operator()(const char* nome, std::vector<T>& valores) const {
    xmlNode* lista = xmlNewChild(pai, ns, X(nome), nullptr);
    for (T& valor : valores) {
      TEscritor filho{xmlNewChild(lista, ns, X(T::kNome), nullptr), ns};
      valor.Campos(filho);
    }
  }
};

// Reads the fields of a type from the child elements of the node, by local name; missing ones stay empty.
struct TLeitor {
  const xmlNode* pai;

  void operator()(const char* nome, std::string& valor) const {
    if (const xmlNode* no = PrimeiroFilho(pai, nome)) valor = TextoDoNo(no);
  }
  void operator()(const char* nome, double& valor) const {
    const xmlNode* no = PrimeiroFilho(pai, nome);
    const std::string texto = no ? zyl::Trim(TextoDoNo(no)) : std::string();
    if (!texto.empty()) valor = zyl::StrToFloat(texto);
  }
  // The text goes through StrToFloat and is then truncated, so "3.0" becomes 3 and "2.9" becomes
  // 2.
  void operator()(const char* nome, int32_t& valor) const {
    const xmlNode* no = PrimeiroFilho(pai, nome);
    const std::string texto = no ? zyl::Trim(TextoDoNo(no)) : std::string();
    if (!texto.empty()) valor = static_cast<int32_t>(zyl::StrToFloat(texto));
  }
  void operator()(const char* nome, zyl::TDateTime& valor) const {
    const xmlNode* no = PrimeiroFilho(pai, nome);
    const std::string texto = no ? zyl::Trim(TextoDoNo(no)) : std::string();
    if (!texto.empty()) valor = zyl::Iso8601ToDateTime(texto);
  }
  // The list is cleared first, then every element child of the wrapper is read as one entry,
  // whatever its name.
  template <class T>
  void operator()(const char* nome, std::vector<T>& valores) const {
    valores.clear();
    const xmlNode* lista = PrimeiroFilho(pai, nome);
    for (const xmlNode* no = lista ? lista->children : nullptr; no; no = no->next) {
      if (no->type != XML_ELEMENT_NODE) continue;
      T valor;
      TLeitor filho{no};
      valor.Campos(filho);
      valores.push_back(std::move(valor));
    }
  }
};

class TServicoSoap : public ServicoSolicitacaoWS {
public:
  TServicoSoap(std::string endereco, std::string ns, TClienteHttpFarmaciaPopular cliente)
      : endereco_(std::move(endereco)), ns_(std::move(ns)), cliente_(std::move(cliente)) {}

  AutorizacaoDTO executarSolicitacao(const SolicitacaoDTO& s, const UsuarioFarmaciaDTO& u) override {
    return Chamar<AutorizacaoDTO>("executarSolicitacao", s, u);
  }
  ConfirmacaoAutorizacaoDTO confirmarAutorizacao(const ConfirmacaoDTO& c, const UsuarioFarmaciaDTO& u) override {
    return Chamar<ConfirmacaoAutorizacaoDTO>("confirmarAutorizacao", c, u);
  }
  ConfirmacaoRecebimentoDTO confirmarRecebimento(const RecebimentoDTO& r, const UsuarioFarmaciaDTO& u) override {
    return Chamar<ConfirmacaoRecebimentoDTO>("confirmarRecebimento", r, u);
  }
  RetornoPesquisaDTO pesquisarAutorizacoes(const PesquisaDTO& p, const UsuarioFarmaciaDTO& u) override {
    return Chamar<RetornoPesquisaDTO>("pesquisarAutorizacoes", p, u);
  }
  ConfirmacaoEstornoDTO executarEstorno(const EstornoDTO& e, const UsuarioFarmaciaDTO& u) override {
    return Chamar<ConfirmacaoEstornoDTO>("executarEstorno", e, u);
  }

private:
  // pedido and usuario are copies, because Campos is non-const. The operation element and all its
  // fields use the "fp" namespace, and the envelope uses "soap".
  template <class Resposta, class Pedido>
  Resposta Chamar(const char* operacao, Pedido pedido, UsuarioFarmaciaDTO usuario) {
    TDocXml doc(xmlNewDoc(X("1.0")));
    xmlNode* envelope = xmlNewNode(nullptr, X("Envelope"));
    xmlNs* soap = xmlNewNs(envelope, X(kSoapNs), X("soap"));
    xmlSetNs(envelope, soap);
    xmlDocSetRootElement(doc.get(), envelope);
    xmlNode* corpo = xmlNewChild(envelope, soap, X("Body"), nullptr);
    xmlNode* no = xmlNewChild(corpo, nullptr, X(operacao), nullptr);
    xmlNs* ns = xmlNewNs(no, X(ns_.c_str()), X("fp"));
    xmlSetNs(no, ns);
    TEscritor escritorPedido{xmlNewChild(no, ns, X(kParametroPedido), nullptr), ns};
    pedido.Campos(escritorPedido);
    TEscritor escritorUsuario{xmlNewChild(no, ns, X(kParametroUsuario), nullptr), ns};
    usuario.Campos(escritorUsuario);
    xmlChar* texto = nullptr;
    int tamanho = 0;
    // The tree is serialised as UTF-8 to match the Content-Type header sent below.
    xmlDocDumpMemoryEnc(doc.get(), &texto, &tamanho, "UTF-8");
    std::string xml(reinterpret_cast<const char*>(texto), static_cast<size_t>(tamanho));
    xmlFree(texto);

    platform::THttpsRequest request;
    request.Method = "POST";
    request.Url = endereco_;
    request.Headers = {{"Content-Type", "text/xml; charset=UTF-8"}, {"SOAPAction", "\"\""}};
    request.Body = std::move(xml);
    platform::THttpsResponse resposta;
    try {
      resposta = cliente_(request);
    } catch (const platform::EHttpsError& e) {
      if (!e.RequestSent()) throw ESemConexaoFarmaciaPopular(e.what());
      throw zyl::ZylException(e.what());
    }
    Resposta retorno;
    // The node Retorno gives points into respostaXml_, so it stays valid only until the next call
    // replaces that document.
    TLeitor leitor{Retorno(resposta, operacao)};
    retorno.Campos(leitor);
    return retorno;
  }

  // The answer's "out" element, once the answer is known to be one; a fault raises its text.
  const xmlNode* Retorno(const platform::THttpsResponse& resposta, const char* operacao) {
    // NOBLANKS drops whitespace-only text nodes, and NONET stops the parser from fetching anything
    // over the network. A body that fails to parse leaves respostaXml_ empty.
    respostaXml_.reset(xmlReadMemory(resposta.Body.data(), static_cast<int>(resposta.Body.size()), nullptr, nullptr,
                                     XML_PARSE_NONET | XML_PARSE_NOBLANKS | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    const xmlNode* corpo = respostaXml_ ? PrimeiroFilho(xmlDocGetRootElement(respostaXml_.get()), "Body") : nullptr;
    const xmlNode* conteudo = PrimeiroFilho(corpo);
    // The fault is checked before the status, so a fault answer sent with HTTP 500 reports its
    // faultstring. A 500 with no Fault reports the status, and an unparseable 200 body ends as an
    // invalid answer.
    if (NomeLocal(conteudo) == "Fault") {
      const xmlNode* texto = PrimeiroFilho(conteudo, "faultstring");
      throw zyl::ZylException("Farmácia Popular: " + (texto ? TextoDoNo(texto) : std::string("falha do serviço")));
    }
    if (resposta.Status < 200 || resposta.Status > 299)
      throw zyl::ZylException(zyl::Format("Farmácia Popular respondeu com o status HTTP %d", static_cast<int>(resposta.Status)));
    // For "executarEstorno" the body must hold "executarEstornoResponse".
    if (!conteudo || NomeLocal(conteudo) != std::string(operacao) + "Response")
      throw zyl::ZylException(std::string("Farmácia Popular: resposta inválida para ") + operacao);
    const xmlNode* retorno = PrimeiroFilho(conteudo, kRetorno);
    if (!retorno) throw zyl::ZylException(std::string("Farmácia Popular: resposta sem retorno para ") + operacao);
    return retorno;
  }

  std::string endereco_;
  std::string ns_;
  TClienteHttpFarmaciaPopular cliente_;
  TDocXml respostaXml_;
};

// The endpoint the service description names for the service and port.
std::string EnderecoDaDescricao(const std::string& descricao, const TClienteHttpFarmaciaPopular& cliente) {
  // Only the URL is set here, so the client's default method is used.
  platform::THttpsRequest request;
  request.Url = descricao;
  platform::THttpsResponse resposta;
  try {
    resposta = cliente(request);
  } catch (const platform::EHttpsError& e) {
    if (!e.RequestSent()) throw ESemConexaoFarmaciaPopular(e.what());
    throw zyl::ZylException(e.what());
  }
  TDocXml doc(xmlReadMemory(resposta.Body.data(), static_cast<int>(resposta.Body.size()), nullptr, nullptr,
                            XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
  std::string endereco;
  if (doc) {
    xmlXPathContextPtr contexto = xmlXPathNewContext(doc.get());
    // Matching by local-name() ignores the prefixes the description uses. Only the first match's
    // location attribute is taken.
    xmlXPathObjectPtr resultado = xmlXPathEvalExpression(
        X("//*[local-name()='service'][@name='ServicoSolicitacaoWSService']/*[local-name()='port']"
          "[@name='ServicoSolicitacaoWS']/*[local-name()='address']/@location"),
        contexto);
    if (resultado && resultado->nodesetval && resultado->nodesetval->nodeNr > 0)
      endereco = TextoDoNo(resultado->nodesetval->nodeTab[0]);
    xmlXPathFreeObject(resultado);
    xmlXPathFreeContext(contexto);
  }
  if (endereco.empty()) throw zyl::ZylException("Farmácia Popular: a descrição do serviço não indica o endereço");
  return endereco;
}

}  // namespace

std::unique_ptr<ServicoSolicitacaoWS> GetServicoSolicitacaoWS(int ambiente, bool descricao, const std::string& endereco,
                                                              TClienteHttpFarmaciaPopular cliente) {
  // The default client captures the settings by value and builds a new THttpsClient for each
  // request.
  if (!cliente) {
    platform::THttpsSettings settings;
    settings.CaFile = Configuracao("ArquivoCA");
    cliente = [settings](const platform::THttpsRequest& request) {
      return platform::THttpsClient(settings).Send(request);
    };
  }
  // An explicit address is used as given, and the settings and the description are skipped.
  std::string destino = endereco;
  if (destino.empty()) {
    // Environment 2 reads EnderecoHomologacao, and any other value reads EnderecoProducao.
    std::string base = Configuracao(ambiente == 2 ? "EnderecoHomologacao" : "EnderecoProducao");
    if (base.empty())
      throw zyl::ZylException("Farmácia Popular: endereço do serviço não configurado");
    while (!base.empty() && base.back() == '/') base.pop_back();
    destino = base + kCaminhoServicoSolicitacao;
    // With the flag set, the description is fetched from the built endpoint plus "?wsdl", and its
    // address replaces the endpoint.
    if (descricao) destino = EnderecoDaDescricao(destino + "?wsdl", cliente);
  }
  return std::make_unique<TServicoSoap>(destino, Configuracao("Namespace", kNamespacePadrao), std::move(cliente));
}

}  // namespace vexa
