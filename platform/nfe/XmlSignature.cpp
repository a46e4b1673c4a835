#include "platform/nfe/XmlSignature.h"

#include "platform/nfe/XmlLeitura.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <xmlsec/base64.h>
#include <xmlsec/crypto.h>
#include <xmlsec/errors.h>
#include <xmlsec/templates.h>
#include <xmlsec/xmldsig.h>
#include <xmlsec/xmlsec.h>
#include <xmlsec/xmltree.h>

#include <functional>
#include <memory>
#include <mutex>

namespace nfe {

namespace {

constexpr const char* DsigNamespace = "http://www.w3.org/2000/09/xmldsig#";

struct DocFree {
  void operator()(xmlDocPtr doc) const { xmlFreeDoc(doc); }
};
using Doc = std::unique_ptr<xmlDoc, DocFree>;

struct KeyFree {
  void operator()(xmlSecKeyPtr key) const { xmlSecKeyDestroy(key); }
};
struct ContextFree {
  void operator()(xmlSecDSigCtxPtr context) const { xmlSecDSigCtxDestroy(context); }
};
struct ManagerFree {
  void operator()(xmlSecKeysMngrPtr manager) const { xmlSecKeysMngrDestroy(manager); }
};

// xmlsec is set up once per process and stays up: its crypto engine is shared by every thread.
void IniciarXmlSec() {
  static std::once_flag once;
  std::call_once(once, [] {
    xmlInitParser();
    if (xmlSecInit() < 0 || xmlSecCheckVersion() != 1 || xmlSecCryptoAppInit(nullptr) < 0 || xmlSecCryptoInit() < 0)
      throw SignatureError("Falha ao iniciar a biblioteca de assinatura XML");
    // Base64 without line breaks, as the tax authorities expect.
    xmlSecBase64SetDefaultLineSize(1 << 24);
    // xmlsec prints its errors to stderr by default; ours carry the reason.
    xmlSecErrorsSetCallback([](const char*, int, const char*, const char*, const char*, int, const char*) {});
  });
}

Doc Ler(const std::string& xml) {
  Doc doc(xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, nullptr,
                        XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
  if (!doc) throw SignatureError("XML inválido para assinatura");
  return doc;
}

xmlNodePtr Filho(xmlNodePtr node, const char* name) {
  for (xmlNodePtr c = node ? node->children : nullptr; c; c = c->next)
    if (c->type == XML_ELEMENT_NODE && xmlStrEqual(c->name, BAD_CAST name)) return c;
  return nullptr;
}

// The document element (the root NFe or NFCom, or the one inside nfeProc or nfcomProc).
xmlNodePtr ElementoNFe(xmlDocPtr doc) {
  xmlNodePtr root = xmlDocGetRootElement(doc);
  if (!root) return nullptr;
  if (xmlStrEqual(root->name, BAD_CAST "nfeProc")) return Filho(root, "NFe");
  if (xmlStrEqual(root->name, BAD_CAST "nfcomProc")) return Filho(root, "NFCom");
  const bool documento = xmlStrEqual(root->name, BAD_CAST "NFe") || xmlStrEqual(root->name, BAD_CAST "NFCom");
  return documento ? root : nullptr;
}

// infNFe (infNFCom) with its Id declared as an XML ID, so that "#NFe..." finds it.
xmlNodePtr InfNFeComId(xmlDocPtr doc, std::string& id) {
  xmlNodePtr documento = ElementoNFe(doc);
  xmlNodePtr infNFe = Filho(documento, "infNFe");
  if (!infNFe) infNFe = Filho(documento, "infNFCom");
  xmlAttrPtr attr = infNFe ? xmlHasProp(infNFe, BAD_CAST "Id") : nullptr;
  if (!attr) throw SignatureError("XML sem o grupo infNFe identificado (Id)");
  xmlChar* valor = xmlNodeListGetString(doc, attr->children, 1);
  id = reinterpret_cast<const char*>(valor);
  xmlFree(valor);
  if (!xmlGetID(doc, BAD_CAST id.c_str())) xmlAddID(nullptr, doc, BAD_CAST id.c_str(), attr);
  return infNFe;
}

// Template text nodes of whitespace would enter SignedInfo's canonical form; the documents carry none.
void RemoverEspacos(xmlNodePtr node) {
  for (xmlNodePtr c = node->children; c;) {
    xmlNodePtr next = c->next;
    if (c->type == XML_TEXT_NODE && xmlIsBlankNode(c)) {
      xmlUnlinkNode(c);
      xmlFreeNode(c);
    } else if (c->type == XML_ELEMENT_NODE) {
      RemoverEspacos(c);
    }
    c = next;
  }
}

// xmlsec wraps base64 values in line breaks; outside SignedInfo they can go.
void Aparar(xmlNodePtr node) {
  if (!node) return;
  xmlChar* valor = xmlNodeGetContent(node);
  std::string texto = reinterpret_cast<const char*>(valor);
  xmlFree(valor);
  size_t inicio = texto.find_first_not_of(" \r\n\t");
  size_t fim = texto.find_last_not_of(" \r\n\t");
  texto = inicio == std::string::npos ? "" : texto.substr(inicio, fim - inicio + 1);
  xmlNodeSetContent(node, BAD_CAST texto.c_str());
}

// Decoding a PEM key costs more than the signature itself, and a company signs every document with
// the same certificate: each thread keeps the key of the last pair it was given. Kept per thread so
// that no xmlsec key is shared between threads.
xmlSecKeyPtr ChaveDeAssinatura(const std::string& certificatePem, const std::string& privateKeyPem) {
  struct Cache {
    std::string certificado;
    size_t resumoChave = 0;
    std::unique_ptr<xmlSecKey, KeyFree> chave;
  };
  thread_local Cache cache;
  size_t resumo = std::hash<std::string>{}(privateKeyPem);
  if (cache.chave && cache.certificado == certificatePem && cache.resumoChave == resumo) return cache.chave.get();

  cache.chave.reset();
  std::unique_ptr<xmlSecKey, KeyFree> chave(xmlSecCryptoAppKeyLoadMemory(
      reinterpret_cast<const xmlSecByte*>(privateKeyPem.data()), static_cast<xmlSecSize>(privateKeyPem.size()),
      xmlSecKeyDataFormatPem, nullptr, nullptr, nullptr));
  if (!chave) throw SignatureError("Chave privada do certificado inválida");
  if (xmlSecCryptoAppKeyCertLoadMemory(chave.get(), reinterpret_cast<const xmlSecByte*>(certificatePem.data()),
                                       static_cast<xmlSecSize>(certificatePem.size()), xmlSecKeyDataFormatPem) < 0)
    throw SignatureError("Certificado inválido para a assinatura");
  cache.certificado = certificatePem;
  cache.resumoChave = resumo;
  cache.chave = std::move(chave);
  return cache.chave.get();
}

}  // namespace

namespace {

// Declares the element's Id as an XML ID, so that "#<Id>" finds it.
std::string DeclararId(xmlDocPtr doc, xmlNodePtr elemento, const char* nome) {
  xmlAttrPtr attr = elemento ? xmlHasProp(elemento, BAD_CAST "Id") : nullptr;
  if (!attr) throw SignatureError(std::string("XML sem o grupo ") + nome + " identificado (Id)");
  xmlChar* valor = xmlNodeListGetString(doc, attr->children, 1);
  std::string id = reinterpret_cast<const char*>(valor);
  xmlFree(valor);
  if (!xmlGetID(doc, BAD_CAST id.c_str())) xmlAddID(nullptr, doc, BAD_CAST id.c_str(), attr);
  return id;
}

// The first element of that name, depth first.
xmlNodePtr Procurar(xmlNodePtr node, const char* name) {
  for (xmlNodePtr c = node; c; c = c->next) {
    if (c->type != XML_ELEMENT_NODE) continue;
    if (xmlStrEqual(c->name, BAD_CAST name)) return c;
    if (xmlNodePtr achado = Procurar(c->children, name)) return achado;
  }
  return nullptr;
}

// Signs the identified element; the signature goes after it, inside its parent.
std::string Assinar(xmlDocPtr doc, xmlNodePtr elemento, const std::string& id, const std::string& certificatePem,
                    const std::string& privateKeyPem) {
  xmlNodePtr pai = elemento->parent;
  if (xmlNodePtr antiga = xmlSecFindChild(pai, BAD_CAST "Signature", BAD_CAST DsigNamespace)) {
    xmlUnlinkNode(antiga);
    xmlFreeNode(antiga);
  }

  xmlNodePtr assinatura = xmlSecTmplSignatureCreate(doc, xmlSecTransformInclC14NId, xmlSecTransformRsaSha1Id, nullptr);
  if (!assinatura) throw SignatureError("Falha ao montar a assinatura");
  xmlAddChild(pai, assinatura);
  std::string uri = "#" + id;
  xmlNodePtr referencia =
      xmlSecTmplSignatureAddReference(assinatura, xmlSecTransformSha1Id, nullptr, BAD_CAST uri.c_str(), nullptr);
  if (!referencia || !xmlSecTmplReferenceAddTransform(referencia, xmlSecTransformEnvelopedId) ||
      !xmlSecTmplReferenceAddTransform(referencia, xmlSecTransformInclC14NId))
    throw SignatureError("Falha ao montar a assinatura");
  xmlNodePtr keyInfo = xmlSecTmplSignatureEnsureKeyInfo(assinatura, nullptr);
  xmlNodePtr x509 = keyInfo ? xmlSecTmplKeyInfoAddX509Data(keyInfo) : nullptr;
  if (!x509 || !xmlSecTmplX509DataAddCertificate(x509)) throw SignatureError("Falha ao montar a assinatura");
  RemoverEspacos(assinatura);

  xmlSecKeyPtr chave = ChaveDeAssinatura(certificatePem, privateKeyPem);

  std::unique_ptr<xmlSecDSigCtx, ContextFree> contexto(xmlSecDSigCtxCreate(nullptr));
  if (!contexto) throw SignatureError("Falha ao montar a assinatura");
  contexto->signKey = chave;
  int assinou = xmlSecDSigCtxSign(contexto.get(), assinatura);
  contexto->signKey = nullptr;  // the thread's cache owns it
  if (assinou < 0) throw SignatureError("Falha ao assinar o XML");
  Aparar(xmlSecFindNode(assinatura, BAD_CAST "SignatureValue", BAD_CAST DsigNamespace));
  Aparar(xmlSecFindNode(assinatura, BAD_CAST "X509Certificate", BAD_CAST DsigNamespace));
  return xml::TextoDocumento(doc);
}

}  // namespace

std::string SignXml(const std::string& xml, const std::string& certificatePem, const std::string& privateKeyPem) {
  IniciarXmlSec();
  Doc doc = Ler(xml);
  std::string id;
  xmlNodePtr infNFe = InfNFeComId(doc.get(), id);
  return Assinar(doc.get(), infNFe, id, certificatePem, privateKeyPem);
}

std::string SignXmlElement(const std::string& xml, const std::string& element, const std::string& certificatePem,
                           const std::string& privateKeyPem) {
  IniciarXmlSec();
  Doc doc = Ler(xml);
  xmlNodePtr elemento = Procurar(xmlDocGetRootElement(doc.get()), element.c_str());
  std::string id = DeclararId(doc.get(), elemento, element.c_str());
  return Assinar(doc.get(), elemento, id, certificatePem, privateKeyPem);
}

bool VerifyXml(const std::string& xml, std::string& error) {
  IniciarXmlSec();
  error.clear();
  try {
    Doc doc = Ler(xml);
    std::string id;
    xmlNodePtr infNFe = InfNFeComId(doc.get(), id);
    xmlNodePtr assinatura = xmlSecFindChild(infNFe->parent, BAD_CAST "Signature", BAD_CAST DsigNamespace);
    if (!assinatura) {
      error = "XML sem assinatura";
      return false;
    }
    std::unique_ptr<xmlSecKeysMngr, ManagerFree> chaves(xmlSecKeysMngrCreate());
    if (!chaves || xmlSecCryptoAppDefaultKeysMngrInit(chaves.get()) < 0) {
      error = "Falha ao preparar a verificação";
      return false;
    }
    std::unique_ptr<xmlSecDSigCtx, ContextFree> contexto(xmlSecDSigCtxCreate(chaves.get()));
    // The key is the certificate's in KeyInfo; its chain is judged by whoever trusts it, not here.
    contexto->keyInfoReadCtx.flags |= XMLSEC_KEYINFO_FLAGS_X509DATA_DONT_VERIFY_CERTS;
    contexto->enabledReferenceUris = xmlSecTransformUriTypeSameDocument;
    if (xmlSecDSigCtxVerify(contexto.get(), assinatura) < 0) {
      error = "Falha ao verificar a assinatura";
      return false;
    }
    if (contexto->status != xmlSecDSigStatusSucceeded) {
      error = "Assinatura inválida";
      return false;
    }
    // The one reference must be infNFe's: a signature of something else proves nothing.
    xmlSecDSigReferenceCtxPtr referencia =
        static_cast<xmlSecDSigReferenceCtxPtr>(xmlSecPtrListGetItem(&contexto->signedInfoReferences, 0));
    if (xmlSecPtrListGetSize(&contexto->signedInfoReferences) != 1 || !referencia ||
        !xmlStrEqual(referencia->uri, BAD_CAST("#" + id).c_str())) {
      error = "Assinatura não referencia o grupo infNFe";
      return false;
    }
    return true;
  } catch (const SignatureError& e) {
    error = e.what();
    return false;
  }
}

std::string DigestValue(const std::string& xml) {
  Doc doc(xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, nullptr,
                        XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
  if (!doc) return {};
  xmlNodePtr no = ElementoNFe(doc.get());
  for (const char* nome : {"Signature", "SignedInfo", "Reference", "DigestValue"}) no = Filho(no, nome);
  if (!no) return {};
  xmlChar* valor = xmlNodeGetContent(no);
  std::string texto = reinterpret_cast<const char*>(valor);
  xmlFree(valor);
  return texto;
}

}  // namespace nfe
