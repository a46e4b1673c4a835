#include "platform/crypto/Pkcs12.h"
#include "platform/nfe/NFeXml.h"
#include "platform/nfe/SchemaValidator.h"
#include "platform/nfe/XmlSignature.h"
#include "tests/platform/nfe/NFeTeste.h"
#include "tests/support/CertificadosTeste.h"
#include "tests/support/XmlAssinadoTeste.h"

#include <gtest/gtest.h>

namespace {

using namespace nfe;
using mardo::test::TAutoridadeTeste;

const std::string PastaSchemas = MARDO_BINARY_DIR "/Schemas/NFe";

// An e-CNPJ-like certificate of a throw-away CA, taken out of its PFX as the emission does.
struct Certificado {
  std::string CertPem, KeyPem;
};

const TAutoridadeTeste& Autoridade() {
  static const TAutoridadeTeste ca("nfe");
  return ca;
}

const Certificado& ECnpj(bool legacy) {
  static const Certificado moderno = [] {
    auto pfx = Autoridade().Pfx(Autoridade().Cliente("RESTAURANTE BOM SABOR LTDA:11222333000181"), "s3nha");
    auto c = platform::LoadPkcs12(pfx, "s3nha");
    return Certificado{c.CertificatePem, c.PrivateKeyPem};
  }();
  static const Certificado antigo = [] {
    auto pfx = Autoridade().Pfx(Autoridade().Cliente("LOJA ANTIGA:99888777000114"), "velha", true);
    auto c = platform::LoadPkcs12(pfx, "velha");
    return Certificado{c.CertificatePem, c.PrivateKeyPem};
  }();
  return legacy ? antigo : moderno;
}

// Runs xmlsec1 on the text against the test CA; true when it verifies.
bool VerificaComXmlSec1(const std::string& xml, const std::string& nome) {
  return mardo::test::AssinaturaConfereXmlSec1(xml, "infNFe", Autoridade().CA().CertFile, nome);
}

struct DocumentoCase {
  const char* Nome;
  TNFe (*Documento)(int);
  int Itens;
  bool Legacy;
};

class AssinaturaTest : public testing::TestWithParam<DocumentoCase> {};

TEST_P(AssinaturaTest, SignedDocumentIsSchemaValidAndVerifies) {
  const DocumentoCase& c = GetParam();
  TNFe nfe = c.Documento(c.Itens);
  const Certificado& certificado = ECnpj(c.Legacy);
  std::string assinado = SignXml(WriteXml(nfe), certificado.CertPem, certificado.KeyPem);

  std::string erros;
  EXPECT_TRUE(ValidateSchema(assinado, PastaSchemas, erros)) << erros;
  std::string erro;
  EXPECT_TRUE(VerifyXml(assinado, erro)) << erro;
  EXPECT_TRUE(VerificaComXmlSec1(assinado, c.Nome));
  EXPECT_NE(assinado.find("<Reference URI=\"#" + nfe.Id + "\">"), std::string::npos);
  EXPECT_NE(assinado.find("<SignatureMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\"/>"),
            std::string::npos);
  EXPECT_NE(assinado.find("<X509Certificate>" + platform::StripPemMarkers(certificado.CertPem) + "</X509Certificate>"),
            std::string::npos);

  // Read back with its signature and written again: the same bytes, still verifying.
  EXPECT_EQ(WriteXml(ReadXml(assinado)), assinado);

  // One byte changed inside infNFe: neither we nor xmlsec1 accept it.
  std::string alterado = assinado;
  size_t pos = alterado.find("<xProd>PRATO 1</xProd>");
  ASSERT_NE(pos, std::string::npos);
  alterado[pos + 13] = '7';
  EXPECT_FALSE(VerifyXml(alterado, erro));
  EXPECT_EQ(erro, "Assinatura inválida");
  EXPECT_FALSE(VerificaComXmlSec1(alterado, std::string(c.Nome) + "-alterado"));
}

INSTANTIATE_TEST_SUITE_P(Documentos, AssinaturaTest,
                         testing::Values(DocumentoCase{"NFCe_3_itens", teste::NFCe, 3, false},
                                         DocumentoCase{"NFe_2_itens_PFX_legado", teste::NFe, 2, true}),
                         [](const auto& info) { return std::string(info.param.Nome); });

TEST(AssinaturaErrosTest, UnsignedOrForeignSignaturesAreRefused) {
  std::string erro;
  EXPECT_FALSE(VerifyXml(WriteXml(teste::NFCe(1)), erro));
  EXPECT_EQ(erro, "XML sem assinatura");
  EXPECT_THROW(
      SignXml("<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"/>", ECnpj(false).CertPem, ECnpj(false).KeyPem),
      SignatureError);
  try {
    SignXml(WriteXml(teste::NFCe(1)), ECnpj(false).CertPem,
            "-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----\n");
    FAIL();
  } catch (const SignatureError& e) {
    EXPECT_STREQ(e.what(), "Chave privada do certificado inválida");
  }
}

TEST(AssinaturaErrosTest, SigningAgainReplacesTheSignature) {
  const Certificado& c = ECnpj(false);
  std::string uma = SignXml(WriteXml(teste::NFCe(2)), c.CertPem, c.KeyPem);
  std::string duas = SignXml(uma, c.CertPem, c.KeyPem);
  EXPECT_EQ(duas, uma);  // RSA PKCS#1 v1.5 is deterministic
  EXPECT_EQ(DigestValue(duas).size(), 28u);
}

// The signing key is kept between documents: each pair must still sign with its own key, and a
// bad key beside a known certificate must still be refused.
TEST(AssinaturaErrosTest, EachCertificateSignsWithItsOwnKey) {
  std::string xml = WriteXml(teste::NFCe(1));
  const Certificado& moderno = ECnpj(false);
  const Certificado& antigo = ECnpj(true);
  std::string primeira = SignXml(xml, moderno.CertPem, moderno.KeyPem);
  std::string outra = SignXml(xml, antigo.CertPem, antigo.KeyPem);
  EXPECT_NE(outra.find(platform::StripPemMarkers(antigo.CertPem)), std::string::npos);
  std::string erro;
  EXPECT_TRUE(VerifyXml(outra, erro)) << erro;
  EXPECT_EQ(SignXml(xml, moderno.CertPem, moderno.KeyPem), primeira);
  // another key with the cached certificate: signed with that key, so the certificate does not verify it
  EXPECT_FALSE(VerifyXml(SignXml(xml, moderno.CertPem, antigo.KeyPem), erro));
  EXPECT_THROW(SignXml(xml, moderno.CertPem, "-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----\n"),
               SignatureError);
}

}  // namespace
