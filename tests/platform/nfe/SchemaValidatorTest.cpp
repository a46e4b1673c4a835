#include "platform/nfe/NFeXml.h"
#include "platform/nfe/SchemaValidator.h"
#include "platform/nfe/XmlSignature.h"
#include "tests/platform/nfe/NFeTeste.h"

#include <gtest/gtest.h>

namespace {

using namespace nfe;

const std::string PastaSchemas = MARDO_BINARY_DIR "/Schemas/NFe";

TEST(SchemaValidatorTest, NamesTheElementThatBreaksTheSchema) {
  TNFe semNome = teste::NFCe(1);
  semNome.emit.xNome.clear();
  std::string xml = WriteXml(semNome);
  std::string vazio = xml.find("<xNome/>") != std::string::npos ? "<xNome/>" : "<xNome></xNome>";
  xml.erase(xml.find(vazio), vazio.size());
  std::string erros;
  EXPECT_FALSE(ValidateSchema(teste::Assinado(xml), PastaSchemas, erros));
  EXPECT_NE(erros.find("Element '{http://www.portalfiscal.inf.br/nfe}xFant': This element is not expected. "
                       "Expected is ( {http://www.portalfiscal.inf.br/nfe}xNome )."),
            std::string::npos)
      << erros;

  std::string tresDecimais = WriteXml(teste::NFCe(1));
  tresDecimais.replace(tresDecimais.find("<vNF>3.00</vNF>"), 15, "<vNF>3.000</vNF>");
  EXPECT_FALSE(ValidateSchema(teste::Assinado(tresDecimais), PastaSchemas, erros));
  EXPECT_NE(erros.find("Element '{http://www.portalfiscal.inf.br/nfe}vNF': [facet 'pattern'] The value '3.000' is not "
                       "accepted by the pattern"),
            std::string::npos)
      << erros;
}

TEST(SchemaValidatorTest, UnsignedDocumentMissesItsSignature) {
  std::string erros;
  EXPECT_FALSE(ValidateSchema(WriteXml(teste::NFCe(1)), PastaSchemas, erros));
  EXPECT_NE(erros.find("Signature"), std::string::npos);
  EXPECT_FALSE(ValidateSchema("<NFe", PastaSchemas, erros));
  EXPECT_EQ(erros, "XML mal formado");
}

TEST(SchemaValidatorTest, MissingSchemaFolderRaisesNamingTheFile) {
  std::string erros;
  try {
    ValidateSchema(WriteXml(teste::NFCe(1)), "/nao/existe", erros);
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Schema do XML não encontrado ou inválido: /nao/existe/nfe_v4.00.xsd");
  }
}

TEST(SchemaValidatorTest, AuthorisedDocumentValidatesAsNfeProc) {
  TNFe nfe = ReadXml(teste::Assinado(WriteXml(teste::NFCe(2))));
  nfe.protNFe = {"4.00",
                 2,
                 "SP_NFCE_PL_009_V400",
                 nfe.Chave(),
                 0,
                 "2026-12-13T13:00:05-03:00",
                 "135260000000001",
                 DigestValue(WriteXml(nfe)),
                 100,
                 "Autorizado o uso da NF-e"};
  std::string erros;
  EXPECT_TRUE(ValidateSchema(WriteXml(nfe), PastaSchemas, erros)) << erros;
}

}  // namespace
