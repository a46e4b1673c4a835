#include "platform/nfe/NFeXml.h"
#include "platform/nfe/SchemaValidator.h"
#include "tests/platform/nfe/NFeTeste.h"
#include "tests/support/CaseName.h"

#include <gtest/gtest.h>

namespace {

using namespace nfe;

const std::string PastaSchemas = MARDO_BINARY_DIR "/Schemas/NFe";

// The first item's ICMS under a CST of the normal regime.
TICMS& IcmsCST(TNFe& n, TCSTIcms cst) {
  TICMS& icms = n.det[0].Imposto.ICMS;
  icms.CSOSN = TCSOSNIcms::csosnVazio;
  icms.CST = cst;
  return icms;
}

TIBSCBS& IbsCbs(TNFe& n) {
  TIBSCBS& t = n.det[0].Imposto.IBSCBS;
  t.CST = "000";
  t.cClassTrib = "000001";
  return t;
}

struct GrupoCase {
  const char* Text;
  void (*Preencher)(TNFe&);
  const char* Trecho;  // what the item's tax group must hold
};

class ImpostoXmlTest : public testing::TestWithParam<GrupoCase> {};

// Each group the layout allows there: written in its place, valid against the schema once signed,
// read back into the same values and written again byte for byte.
TEST_P(ImpostoXmlTest, WrittenValidAndReadBack) {
  TNFe nfe = teste::NFe(1);
  GetParam().Preencher(nfe);
  std::string xml = WriteXml(nfe);
  EXPECT_NE(xml.find(GetParam().Trecho), std::string::npos) << xml.substr(xml.find("<imposto>"), 1500);

  std::string erros;
  EXPECT_TRUE(ValidateSchema(teste::Assinado(xml), PastaSchemas, erros)) << erros;
  TNFe lida = ReadXml(xml);
  EXPECT_EQ(lida.det, nfe.det);
  EXPECT_EQ(lida.total, nfe.total);
  EXPECT_EQ(WriteXml(lida), xml);
}

INSTANTIATE_TEST_SUITE_P(
    Grupos, ImpostoXmlTest,
    testing::Values(
        GrupoCase{"ICMS partition between the states",
                  [](TNFe& n) {
                    TICMS& i = IcmsCST(n, TCSTIcms::cst90);
                    i.modBC = TModBC::dbiValorOperacao;
                    i.vBC = 3;
                    i.pICMS = 12;
                    i.vICMS = 0.36;
                    i.modBCST = TModBCST::dbisMargemValorAgregado;
                    i.pMVAST = 40;
                    i.vBCST = 4.2;
                    i.pICMSST = 20;
                    i.vICMSST = 0.48;
                    i.pBCOp = 60;
                    i.UFST = "RJ";
                  },
                  "<vICMSST>0.48</vICMSST><pBCOp>60.0000</pBCOp><UFST>RJ</UFST></ICMSPart></ICMS>"},
        GrupoCase{"ST withheld earlier passed on to the destination state",
                  [](TNFe& n) {
                    TICMS& i = IcmsCST(n, TCSTIcms::cst41);
                    i.repasseST = true;
                    i.vBCSTRet = 10;
                    i.vICMSSTRet = 1.8;
                    i.vBCFCPSTRet = 10;
                    i.pFCPSTRet = 2;
                    i.vFCPSTRet = 0.2;
                    i.vBCSTDest = 10;
                    i.vICMSSTDest = 1.2;
                    i.pRedBCEfet = 10;
                    i.vBCEfet = 9;
                    i.pICMSEfet = 18;
                    i.vICMSEfet = 1.62;
                  },
                  "<ICMSST><orig>0</orig><CST>41</CST><vBCSTRet>10.00</vBCSTRet><vICMSSTRet>1.80</vICMSSTRet>"
                  "<vBCFCPSTRet>10.00</vBCFCPSTRet><pFCPSTRet>2.0000</pFCPSTRet><vFCPSTRet>0.20</vFCPSTRet>"
                  "<vBCSTDest>10.00</vBCSTDest><vICMSSTDest>1.20</vICMSSTDest><pRedBCEfet>10.0000</pRedBCEfet>"
                  "<vBCEfet>9.00</vBCEfet><pICMSEfet>18.0000</pICMSEfet><vICMSEfet>1.62</vICMSEfet></ICMSST>"},
        GrupoCase{"ICMS60 with the effective ICMS of the final sale",
                  [](TNFe& n) {
                    TICMS& i = IcmsCST(n, TCSTIcms::cst60);
                    i.vBCSTRet = 10;
                    i.pST = 18;
                    i.vICMSSTRet = 1.8;
                    i.vBCEfet = 3;
                    i.pICMSEfet = 18;
                    i.vICMSEfet = 0.54;
                  },
                  "<vICMSSTRet>1.80</vICMSSTRet><pRedBCEfet>0.0000</pRedBCEfet><vBCEfet>3.00</vBCEfet>"
                  "<pICMSEfet>18.0000</pICMSEfet><vICMSEfet>0.54</vICMSEfet></ICMS60>"},
        GrupoCase{"ICMS51 with benefit code and deferred poverty fund",
                  [](TNFe& n) {
                    TICMS& i = IcmsCST(n, TCSTIcms::cst51);
                    i.pRedBC = 10;
                    i.cBenefRBC = "SP123456";
                    i.vBC = 2.7;
                    i.pICMS = 18;
                    i.vICMSOp = 0.49;
                    i.pDif = 100;
                    i.vICMSDif = 0.49;
                    i.pFCPDif = 100;
                    i.vFCPDif = 0.05;
                    i.vFCPEfet = 0;
                  },
                  "<pRedBC>10.0000</pRedBC><cBenefRBC>SP123456</cBenefRBC><vBC>2.70</vBC>"},
        GrupoCase{"ICMS53 monophasic fuel with deferral",
                  [](TNFe& n) {
                    TICMS& i = IcmsCST(n, TCSTIcms::cst53);
                    i.qBCMono = 2;
                    i.adRemICMS = 1.2;
                    i.vICMSMonoOp = 2.4;
                    i.pDif = 50;
                    i.vICMSMonoDif = 1.2;
                    i.vICMSMono = 1.2;
                    i.qBCMonoDif = 1;
                    i.adRemICMSDif = 1.2;
                  },
                  "<ICMS53><orig>0</orig><CST>53</CST><qBCMono>2.0000</qBCMono><adRemICMS>1.2000</adRemICMS>"
                  "<vICMSMonoOp>2.40</vICMSMonoOp><pDif>50.0000</pDif><vICMSMonoDif>1.20</vICMSMonoDif>"
                  "<vICMSMono>1.20</vICMSMono><qBCMonoDif>1.0000</qBCMonoDif><adRemICMSDif>1.2000</adRemICMSDif>"},
        GrupoCase{"ICMS70 with relief of ICMS and of its ST",
                  [](TNFe& n) {
                    TICMS& i = IcmsCST(n, TCSTIcms::cst70);
                    i.pRedBC = 10;
                    i.vBC = 2.7;
                    i.pICMS = 18;
                    i.vICMS = 0.49;
                    i.vBCST = 3.5;
                    i.pICMSST = 18;
                    i.vICMSST = 0.14;
                    i.vICMSDeson = 0.05;
                    i.motDesICMS = TMotivoDesoneracaoICMS::mdiOutros;
                    i.indDeduzDeson = "1";
                    i.vICMSSTDeson = 0.02;
                    i.motDesICMSST = TMotivoDesoneracaoICMS::mdiOrgaoFomento;
                  },
                  "<vICMSDeson>0.05</vICMSDeson><motDesICMS>9</motDesICMS><indDeduzDeson>1</indDeduzDeson>"
                  "<vICMSSTDeson>0.02</vICMSSTDeson><motDesICMSST>12</motDesICMSST></ICMS70>"},
        GrupoCase{"ICMS15 with a reduced ad rem rate",
                  [](TNFe& n) {
                    TICMS& i = IcmsCST(n, TCSTIcms::cst15);
                    i.qBCMono = 2;
                    i.adRemICMS = 1.2;
                    i.vICMSMono = 2.4;
                    i.qBCMonoReten = 2;
                    i.adRemICMSReten = 0.3;
                    i.vICMSMonoReten = 0.6;
                    i.pRedAdRem = 50;
                    i.motRedAdRem = 1;
                  },
                  "<vICMSMonoReten>0.60</vICMSMonoReten><pRedAdRem>50.00</pRedAdRem><motRedAdRem>1</motRedAdRem>"
                  "</ICMS15>"},
        GrupoCase{"simplified regime 500 with withheld poverty fund",
                  [](TNFe& n) {
                    TICMS& i = n.det[0].Imposto.ICMS;
                    i.CSOSN = TCSOSNIcms::csosn500;
                    i.vBCSTRet = 10;
                    i.pST = 20;
                    i.vICMSSTRet = 1.8;
                    i.vBCFCPSTRet = 10;
                    i.pFCPSTRet = 2;
                    i.vFCPSTRet = 0.2;
                  },
                  "<pST>20.0000</pST><vICMSSTRet>1.80</vICMSSTRet><vBCFCPSTRet>10.00</vBCFCPSTRet>"
                  "<pFCPSTRet>2.0000</pFCPSTRet><vFCPSTRet>0.20</vFCPSTRet></ICMSSN500>"},
        GrupoCase{"IBS and CBS with deferral, returned tax, reduction, regular taxation and presumed credit",
                  [](TNFe& n) {
                    TIBSCBS& t = IbsCbs(n);
                    t.CST = "200";
                    t.cClassTrib = "200001";
                    TGrupoIBSCBS& g = t.gIBSCBS;
                    g.vBC = 3;
                    g.gIBSUF.pIBSUF = 0.1;
                    g.gIBSUF.gDif = {50, 0.01};
                    g.gIBSUF.gDevTrib.vDevTrib = 0.01;
                    g.gIBSUF.gRed = {60, 0.04};
                    g.gIBSMun.pIBSMun = 0.05;
                    g.gIBSMun.gRed = {60, 0.02};
                    g.gCBS.pCBS = 0.9;
                    g.gCBS.gRed = {60, 0.36};
                    g.gCBS.vCBS = 0.01;
                    g.gTribReg = {"000", "000001", 0.1, 0.01, 0.05, 0, 0.9, 0.03};
                    t.gCredPresOper.vBCCredPres = 3;
                    t.gCredPresOper.cCredPres = "01";
                    t.gCredPresOper.gCBSCredPres = {1, 0.03, 0};
                    g.gTribCompraGov = {0.1, 0.01, 0.05, 0, 0.9, 0.03};
                    TIBSCBSTot& tot = n.total.IBSCBSTot;
                    tot.vBCIBSCBS = 3;
                    tot.vDifIBSUF = 0.01;
                    tot.vDevTribIBSUF = 0.01;
                    tot.vCBS = 0.01;
                    tot.vCredPresCBS = 0.03;
                  },
                  "<gIBSUF><pIBSUF>0.1000</pIBSUF><gDif><pDif>50.0000</pDif><vDif>0.01</vDif></gDif><gDevTrib>"
                  "<vDevTrib>0.01</vDevTrib></gDevTrib><gRed><pRedAliq>60.0000</pRedAliq><pAliqEfet>0.0400</pAliqEfet>"
                  "</gRed><vIBSUF>0.00</vIBSUF></gIBSUF>"},
        GrupoCase{"IBS and CBS of a monophasic fuel",
                  [](TNFe& n) {
                    TIBSCBS& t = IbsCbs(n);
                    t.CST = "620";
                    t.cClassTrib = "620001";
                    TIBSCBSMono& m = t.gIBSCBSMono;
                    m.gMonoPadrao = {2, 0.1, 0.2, 0.2, 0.4};
                    m.gMonoReten = {1, 0.1, 0.1, 0.2, 0.2};
                    m.gMonoRet = {1, 0.1, 0.1, 0.2, 0.2};
                    m.gMonoDif = {10, 0.02, 10, 0.04};
                    m.vTotIBSMonoItem = 0.28;
                    m.vTotCBSMonoItem = 0.56;
                    TIBSCBSTot& tot = n.total.IBSCBSTot;
                    tot.vIBSMonoReten = 0.1;
                    tot.vCBSMonoReten = 0.2;
                  },
                  "<gMonoReten><qBCMonoReten>1.0000</qBCMonoReten><adRemIBSReten>0.1000</adRemIBSReten>"
                  "<vIBSMonoReten>0.10</vIBSMonoReten><adRemCBSReten>0.2000</adRemCBSReten>"
                  "<vCBSMonoReten>0.20</vCBSMonoReten></gMonoReten>"},
        GrupoCase{"selective tax by rate and by unit",
                  [](TNFe& n) {
                    n.det[0].Imposto.IS = {"000", "000001", 3, 10, 0.5, "LITRO", 2, 1.3};
                    n.total.ISTot_vIS = 1.3;
                  },
                  "<IS><CSTIS>000</CSTIS><cClassTribIS>000001</cClassTribIS><vBCIS>3.00</vBCIS><pIS>10.0000</pIS>"
                  "<pISEspec>0.5000</pISEspec><uTrib>LITRO</uTrib><qTrib>2.0000</qTrib><vIS>1.30</vIS></IS>"},
        GrupoCase{"IBS and CBS credit transfer",
                  [](TNFe& n) {
                    TIBSCBS& t = IbsCbs(n);
                    t.CST = "800";
                    t.cClassTrib = "800001";
                    t.gTransfCred = {0.12, 0.34};
                  },
                  "<cClassTrib>800001</cClassTrib><gTransfCred><vIBS>0.12</vIBS><vCBS>0.34</vCBS></gTransfCred>"
                  "</IBSCBS>"},
        GrupoCase{"IBS and CBS presumed credit of the operation, one under condition",
                  [](TNFe& n) {
                    TIBSCBS& t = IbsCbs(n);
                    t.gIBSCBS.vBC = 3;
                    t.gCredPresOper.vBCCredPres = 3;
                    t.gCredPresOper.cCredPres = "02";
                    t.gCredPresOper.gIBSCredPres = {2, 0, 0.06};
                    t.gCredPresOper.gCBSCredPres = {1, 0.03, 0};
                  },
                  "</gIBSCBS><gCredPresOper><vBCCredPres>3.00</vBCCredPres><cCredPres>02</cCredPres><gIBSCredPres>"
                  "<pCredPres>2.0000</pCredPres><vCredPresCondSus>0.06</vCredPresCondSus></gIBSCredPres>"
                  "<gCBSCredPres><pCredPres>1.0000</pCredPres><vCredPres>0.03</vCredPres></gCBSCredPres>"
                  "</gCredPresOper></IBSCBS>"},
        GrupoCase{"IBS and CBS of a donation with the free zone's presumed credit",
                  [](TNFe& n) {
                    TIBSCBS& t = IbsCbs(n);
                    t.indDoacao = true;
                    t.gIBSCBS.vBC = 3;
                    t.gCredPresIBSZFM = {46082, 0, 0.07};  // 2026-03-01
                  },
                  "<cClassTrib>000001</cClassTrib><indDoacao>1</indDoacao><gIBSCBS>"},
        GrupoCase{"IBS and CBS of the free zone's presumed credit",
                  [](TNFe& n) {
                    TIBSCBS& t = IbsCbs(n);
                    t.gIBSCBS.vBC = 3;
                    t.gCredPresIBSZFM = {46082, 0, 0.07};
                  },
                  "<gCredPresIBSZFM><competApur>2026-03</competApur><tpCredPresIBSZFM>0</tpCredPresIBSZFM>"
                  "<vCredPresIBSZFM>0.07</vCredPresIBSZFM></gCredPresIBSZFM></IBSCBS>"},
        GrupoCase{"IBS and CBS adjustment of an earlier month with a credit reversal",
                  [](TNFe& n) {
                    TIBSCBS& t = IbsCbs(n);
                    t.CST = "811";
                    t.cClassTrib = "811001";
                    t.gAjusteCompet = {46054, 0.12, 0.34};  // 2026-02-01
                    t.gEstornoCred = {0.05, 0.06};
                    n.total.IBSCBSTot.vIBSEstCred = 0.05;
                    n.total.IBSCBSTot.vCBSEstCred = 0.06;
                  },
                  "<gAjusteCompet><competApur>2026-02</competApur><vIBS>0.12</vIBS><vCBS>0.34</vCBS></gAjusteCompet>"
                  "<gEstornoCred><vIBSEstCred>0.05</vIBSEstCred><vCBSEstCred>0.06</vCBSEstCred></gEstornoCred>"
                  "</IBSCBS>"}),
    mardo::test::CaseNameOfText());

struct RecusaCase {
  const char* Text;
  void (*Preencher)(TNFe&);
  const char* Mensagem;
};

class ImpostoXmlRecusaTest : public testing::TestWithParam<RecusaCase> {};

// A group the situation does not allow would be lost or written wrong: the writer refuses it.
TEST_P(ImpostoXmlRecusaTest, RefusesAGroupTheSituationHasNot) {
  TNFe nfe = teste::NFe(1);
  GetParam().Preencher(nfe);
  try {
    WriteXml(nfe);
    FAIL() << "written";
  } catch (const XmlError& e) {
    EXPECT_STREQ(e.what(), GetParam().Mensagem);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Recusas, ImpostoXmlRecusaTest,
    testing::Values(RecusaCase{"partition on CST 00", [](TNFe& n) { IcmsCST(n, TCSTIcms::cst00).UFST = "RJ"; },
                               "A partilha do ICMS (UFST) só se aplica aos CST 10 e 90; CST 00"},
                    RecusaCase{"ST transfer on CST 10", [](TNFe& n) { IcmsCST(n, TCSTIcms::cst10).repasseST = true; },
                               "O repasse do ICMS ST só se aplica aos CST 41 e 60; CST 10"},
                    RecusaCase{"regular and transferred IBS CBS at once",
                               [](TNFe& n) {
                                 TIBSCBS& t = IbsCbs(n);
                                 t.gIBSCBS.vBC = 3;
                                 t.gTransfCred.vCBS = 0.1;
                               },
                               "O IBS/CBS do item traz mais de um dos grupos gIBSCBS, gIBSCBSMono, gTransfCred e "
                               "gAjusteCompet"},
                    RecusaCase{"both presumed credits of IBS CBS",
                               [](TNFe& n) {
                                 TIBSCBS& t = IbsCbs(n);
                                 t.gIBSCBS.vBC = 3;
                                 t.gCredPresOper = {"01", 3, {1, 0.03, 0}, {}};
                                 t.gCredPresIBSZFM = {46082, 1, 0.07};
                               },
                               "O IBS/CBS do item traz os dois créditos presumidos, gCredPresOper e gCredPresIBSZFM"}),
    mardo::test::CaseNameOfText());

}  // namespace
