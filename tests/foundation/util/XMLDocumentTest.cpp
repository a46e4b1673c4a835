#include "foundation/util/Files.h"
#include "foundation/util/Serializador.h"
#include "foundation/util/XMLDocument.h"

#include "tests/support/TestDatabase.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>

namespace zyl {
namespace {

const char* const kNfe =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
    "<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">\r\n"
    "  <NFe><infNFe Id=\"NFe35250311222333000181650010000000011000000017\">\r\n"
    "    <emit><xNome>Restaurante Coração &amp; Cia</xNome><CNPJ>11222333000181</CNPJ></emit>\r\n"
    "    <det nItem=\"1\"><prod><xProd>Pizza</xProd></prod></det>\r\n"
    "    <det nItem=\"2\"><prod><xProd>Suco</xProd></prod></det>\r\n"
    "  </infNFe></NFe>\r\n"
    "  <protNFe><infProt><nProt>135250000000001</nProt><cStat>100</cStat></infProt></protNFe>\r\n"
    "</nfeProc>\r\n";

std::string WriteFile(const std::string& name, const std::string& content) {
  std::string path = mardo::test::TempDir() + "/" + name;
  std::ofstream(path, std::ios::binary) << content;
  return path;
}

TEST(XMLDocumentTest, ReadsTheFirstSelectedNodeWithRegisteredPrefixes) {
  auto doc = TXMLDocument::CreateFromText(kNfe);
  doc->RegisterNamespace("n", "http://www.portalfiscal.inf.br/nfe");
  struct TCase {
    const char* Expression;
    const char* Text;
  };
  for (const TCase& c : {TCase{"//n:emit/n:xNome", "Restaurante Coração & Cia"},
                         TCase{"//n:det/n:prod/n:xProd", "Pizza"},  // the first of two
                         TCase{"//n:det[@nItem='2']//n:xProd", "Suco"},
                         TCase{"//n:infNFe/@Id", "NFe35250311222333000181650010000000011000000017"},
                         TCase{"/n:nfeProc/n:protNFe/n:infProt/n:cStat", "100"}}) {
    EXPECT_EQ(doc->NodeText(c.Expression), c.Text) << c.Expression;
  }
}

TEST(XMLDocumentTest, ExpressionsThatSelectNoNodeRaiseInvalidPath) {
  auto doc = TXMLDocument::CreateFromText(kNfe);
  doc->RegisterNamespace("n", "http://www.portalfiscal.inf.br/nfe");
  // Without a prefix nothing in the default namespace is selected; the others select nothing,
  // evaluate to a number or a text, or do not compile.
  for (const char* expression :
       {"//emit/xNome", "//n:nada", "count(//n:det)", "string(//n:xProd)", "//n:[", "", "//x:emit"}) {
    try {
      doc->NodeText(expression);
      FAIL() << "no exception for " << expression;
    } catch (const XMLInvalidXPath& e) {
      EXPECT_EQ(std::string(e.what()), std::string("Error: invalid path \"") + expression + "\"");
    }
  }
}

TEST(XMLDocumentTest, MalformedTextRaisesLibxmlMessage) {
  for (const char* text : {"", "<a><b></a>", "não é xml", "<a>&x;</a>"}) {
    try {
      TXMLDocument::CreateFromText(text);
      FAIL() << "no exception for " << text;
    } catch (const XMLParseError& e) {
      EXPECT_FALSE(std::string(e.what()).empty());
    }
  }
}

// A document from outside must not make the reader open local files or the network.
TEST(XMLDocumentTest, ExternalEntitiesAreNotExpanded) {
  std::string secret = WriteFile("secret.txt", "SEGREDO");
  std::string text =
      "<?xml version=\"1.0\"?><!DOCTYPE a [<!ENTITY x SYSTEM \"file://" + secret + "\">]><a><b>&x;</b></a>";
  std::string read;
  try {
    read = TXMLDocument::CreateFromText(text)->NodeText("/a/b");
  } catch (const XMLParseError&) {
  }
  EXPECT_EQ(read.find("SEGREDO"), std::string::npos);
}

TEST(XMLDocumentTest, FileReadingAndTextAtPath) {
  std::string path = WriteFile("nota.xml", kNfe);
  auto doc = TXMLDocument::CreateFromFile(path);
  doc->RegisterNamespace("n", "http://www.portalfiscal.inf.br/nfe");
  EXPECT_EQ(doc->NodeText("//n:nProt"), "135250000000001");
  EXPECT_THROW(TXMLDocument::CreateFromFile(path + ".nao-existe"), EInOutError);

  std::string plain = WriteFile("config.xml", "<config>\r\n<porta>9000</porta>\r\n</config>");
  EXPECT_EQ(XMLTextAtPath(plain, "/config/porta"), "9000");
  EXPECT_EQ(XMLTextAtPath(plain, "/config/host"), "");
  EXPECT_EQ(XMLTextAtPath(plain + ".nao-existe", "/config/porta"), "");
  EXPECT_EQ(XMLTextAtPath(WriteFile("quebrado.xml", "<config>"), "/config"), "");
  // A prefix that text at path cannot register selects nothing.
  EXPECT_EQ(XMLTextAtPath(path, "//n:nProt"), "");
}

struct TParametros : IDeserializavel {
  std::map<std::string, std::string> Values;
  TParametros* Filtro = nullptr;
  bool RejectBadNumber = false;

  std::string ClassName() const override { return "TParametrosRelatorio"; }
  void AtribuirPropriedade(const std::string& nome, const std::string& valor) override {
    if (RejectBadNumber && nome == "Copias" && valor.find_first_not_of("0123456789") != std::string::npos) {
      throw std::invalid_argument("valor inválido para Copias");
    }
    Values[nome] = valor;
  }
  IDeserializavel* Propriedade(const std::string& nome) override { return nome == "Filtro" ? Filtro : nullptr; }
};

TEST(SerializadorTest, FillsSimpleAndObjectProperties) {
  std::string path = WriteFile("parametros.xml",
                               "<TParametrosRelatorio><Titulo>Vendas do mês</Titulo><Copias>2</Copias>"
                               "<Filtro><Empresa>1</Empresa></Filtro><Outro><X>9</X></Outro></TParametrosRelatorio>");
  TParametros filtro;
  TParametros parametros;
  parametros.Filtro = &filtro;
  TSerializador(0).Deserializar(parametros, path);
  EXPECT_EQ(parametros.Values, (std::map<std::string, std::string>{{"Titulo", "Vendas do mês"}, {"Copias", "2"}}));
  EXPECT_EQ(filtro.Values, (std::map<std::string, std::string>{{"Empresa", "1"}}));
}

TEST(SerializadorTest, FailuresCarryTheirMessages) {
  TParametros parametros;
  parametros.RejectBadNumber = true;
  std::string missing = mardo::test::TempDir() + "/nao-existe.xml";
  try {
    TSerializador(0).Deserializar(parametros, missing);
    FAIL() << "no exception";
  } catch (const ESerializador& e) {
    EXPECT_EQ(std::string(e.what()), "Arquivo não existe! File: " + missing);
  }
  try {
    TSerializador(0).Deserializar(parametros, WriteFile("copias.xml", "<P><Copias>duas</Copias></P>"));
    FAIL() << "no exception";
  } catch (const ESerializador& e) {
    EXPECT_EQ(std::string(e.what()),
              "Erro ao deserializar XML para a classe TParametrosRelatorio ! Motivo: valor inválido para Copias "
              "(std::invalid_argument)");
  }
  try {
    TSerializador(0).Deserializar(parametros, WriteFile("quebrado.xml", "<P><Copias>"));
    FAIL() << "no exception";
  } catch (const ESerializador& e) {
    EXPECT_EQ(std::string(e.what()).rfind("Erro ao deserializar XML para a classe TParametrosRelatorio ! Motivo: ", 0),
              0u);
    EXPECT_NE(std::string(e.what()).find("(XMLParseError)"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace zyl
