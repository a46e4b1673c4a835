#include "platform/nfe/NFeXml.h"
#include "tests/platform/nfe/NFeTeste.h"
#include "tests/support/CaseName.h"

#include <gtest/gtest.h>

namespace {

using namespace nfe;

struct DecimalCase {
  const char* Text;
  double Value;
  int Decimals;
  const char* Expected;
};

class FormatDecimalTest : public testing::TestWithParam<DecimalCase> {};

TEST_P(FormatDecimalTest, RoundsToTheLayoutDecimals) {
  EXPECT_EQ(FormatDecimal(GetParam().Value, GetParam().Decimals), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(Casos, FormatDecimalTest,
                         testing::Values(DecimalCase{"two decimals", 10, 2, "10.00"},
                                         // stored as 2.67499999..., written as a person reads it
                                         DecimalCase{"half up below the tie", 2.675, 2, "2.68"},
                                         DecimalCase{"unit price keeps ten decimals", 0.12345678, 10, "0.1234567800"},
                                         DecimalCase{"quantity four decimals", 1.00005, 4, "1.0001"},
                                         DecimalCase{"negative zero written without sign", -0.001, 2, "0.00"}),
                         mardo::test::CaseNameOfText());

TEST(NFeXmlTest, DateTimeRoundTripsWithItsOffset) {
  int offset = 0;
  double dataHora = ParseDateTime("2026-12-13T13:05:09-03:00", offset);
  EXPECT_EQ(offset, -180);
  EXPECT_EQ(FormatDateTime(dataHora, offset), "2026-12-13T13:05:09-03:00");
  EXPECT_EQ(FormatDateTime(46369.5, 60), "2026-12-13T12:00:00+01:00");
  EXPECT_THROW(ParseDateTime("2026-12-13 13:05:09", offset), XmlError);
}

TEST(NFeXmlTest, WritesTheLayoutOrderAndChoices) {
  TNFe nfe = teste::NFe(2);
  nfe.det[0].Imposto.ICMS.CSOSN = TCSOSNIcms::csosnVazio;
  nfe.det[0].Imposto.ICMS.CST = TCSTIcms::cst00;
  nfe.det[0].Imposto.ICMS.vBC = 3;
  nfe.det[0].Imposto.ICMS.pICMS = 18;
  nfe.det[0].Imposto.ICMS.vICMS = 0.54;
  nfe.det[0].Imposto.PIS.CST = TCSTPisCofins::pc01;
  nfe.det[0].Imposto.PIS.vBC = 3;
  nfe.det[0].Imposto.PIS.pPIS = 1.65;
  nfe.det[0].Imposto.PIS.vPIS = 0.05;
  std::string xml = WriteXml(nfe);

  EXPECT_EQ(xml.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\">"
                      "<infNFe versao=\"4.00\" Id=\"NFe3526121122233300018155002000004567110004567",
                      0),
            0u);
  EXPECT_NE(xml.find("<ICMS><ICMS00><orig>0</orig><CST>00</CST><modBC>0</modBC><vBC>3.00</vBC><pICMS>18.0000</pICMS>"
                     "<vICMS>0.54</vICMS></ICMS00></ICMS>"),
            std::string::npos);
  EXPECT_NE(xml.find("<PIS><PISAliq><CST>01</CST><vBC>3.00</vBC><pPIS>1.6500</pPIS><vPIS>0.05</vPIS></PISAliq></PIS>"),
            std::string::npos);
  EXPECT_NE(xml.find("<ICMS><ICMSSN102><orig>0</orig><CSOSN>102</CSOSN></ICMSSN102></ICMS>"), std::string::npos);
  EXPECT_NE(xml.find("<dest><CNPJ>99888777000114</CNPJ>"), std::string::npos);
  EXPECT_NE(xml.find("<qCom>2.0000</qCom><vUnCom>1.5000000000</vUnCom><vProd>3.00</vProd>"), std::string::npos);
  // An empty optional text is left out, not written empty.
  EXPECT_EQ(xml.find("<xCpl></xCpl>"), std::string::npos);
  EXPECT_EQ(xml.find("<xCpl/>"), std::string::npos);
}

TEST(NFeXmlTest, ReadAndRewrittenGivesTheSameBytes) {
  TNFe nfe = teste::NFe(2);
  // Groups a restaurant rarely writes, so that the reader is shown them too.
  nfe.det[1].Prod.rastro.push_back({"L01", 1.5, 46300, 46700, ""});
  nfe.det[1].Prod.med = {"1234567890123", "", 12.34};
  nfe.det[0].Imposto.ICMS.CSOSN = TCSOSNIcms::csosnVazio;
  nfe.det[0].Imposto.ICMS.CST = TCSTIcms::cst60;
  nfe.det[0].Imposto.ICMS.vBCSTRet = 10;
  nfe.det[0].Imposto.ICMS.pST = 18;
  nfe.det[0].Imposto.ICMS.vICMSSTRet = 1.8;
  nfe.det[0].Imposto.IBSCBS.CST = "000";
  nfe.det[0].Imposto.IBSCBS.cClassTrib = "000001";
  nfe.det[0].Imposto.IBSCBS.gIBSCBS.vBC = 3;
  nfe.det[0].Imposto.IBSCBS.gIBSCBS.gCBS.pCBS = 0.9;
  nfe.det[0].Imposto.IBSCBS.gIBSCBS.gCBS.vCBS = 0.03;
  nfe.ide.NFref.push_back({"35261211222333000181550020000045661100045663", "", "", "", "", {}, {}});
  nfe.ide.dPrevEntrega = 46380;
  nfe.autXML.push_back("12345678909");
  nfe.infRespTec = {"11222333000181", "Suporte", "suporte@exemplo.com.br", "1133334444"};
  nfe.protNFe.tpAmb = 2;
  nfe.protNFe.verAplic = "SP_NFE_PL009_V4";
  nfe.protNFe.chNFe = nfe.Chave();
  nfe.protNFe.dhRecbtoTexto = "2026-12-13T13:00:05-03:00";
  nfe.protNFe.nProt = "135260000000001";
  nfe.protNFe.digVal = "4bMuDypkP4oUHYFgNsfxGCADJmQ=";
  nfe.protNFe.cStat = 100;
  nfe.protNFe.xMotivo = "Autorizado o uso da NF-e";

  std::string xml = WriteXml(nfe);
  EXPECT_NE(xml.find("<dPrevEntrega>2026-12-24</dPrevEntrega><tpNF>"), std::string::npos);
  TNFe lida = ReadXml(xml);
  EXPECT_EQ(WriteXml(lida), xml);
  EXPECT_DOUBLE_EQ(lida.ide.dPrevEntrega, 46380);
  EXPECT_EQ(lida.det, nfe.det);
  EXPECT_EQ(lida.dest, nfe.dest);
  EXPECT_EQ(lida.protNFe.nProt, "135260000000001");
  EXPECT_DOUBLE_EQ(lida.protNFe.dhRecbto, 46369.5 + 1.0 / 24 + 5.0 / 86400);
}

TEST(NFeXmlTest, RefusesWhatIsNoNFeAndDoesNotExpandEntities) {
  EXPECT_THROW(ReadXml("not xml"), XmlError);
  EXPECT_THROW(ReadXml("<NFe/>"), XmlError);
  EXPECT_THROW(ReadXml("<CTe xmlns=\"http://www.portalfiscal.inf.br/nfe\"/>"), XmlError);

  TNFe nfe = teste::NFCe(1);
  nfe.det[0].Prod.xProd = "PLACEHOLDER";
  std::string xml = WriteXml(nfe);
  xml.replace(xml.find('\n'), 1,
              "\n<!DOCTYPE NFe [<!ENTITY segredo SYSTEM \"file:///etc/hostname\"><!ENTITY x \"expandida\">]>\n");
  xml.replace(xml.find("PLACEHOLDER"), 11, "&x;&segredo;");
  TNFe lida = ReadXml(xml);
  EXPECT_EQ(lida.det[0].Prod.xProd.find("expandida"), std::string::npos);
  EXPECT_EQ(lida.det[0].Prod.xProd.size(), 0u);
}

}  // namespace
