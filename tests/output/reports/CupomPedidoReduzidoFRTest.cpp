// The reduced sale receipt and the DANFCe as banded forms, filled from an authorised NFC-e read from its
// XML and read back from the PDF: texts in order, bands shown and hidden, the QR code decoded from the
// rendered page, and printing through the tests' private scheduler.

#include "fiscal/participants/Empresa.h"
#include "output/reports/CupomPedidoReduzidoFR.h"
#include "platform/nfe/NFeXml.h"
#include "platform/report/PdfPrinter.h"
#include "tests/support/CaseName.h"
#include "tests/support/CupsdTeste.h"
#include "tests/support/PdfTeste.h"
#include "tests/support/SessaoTeste.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace vexa {
namespace {

using mardo::test::NaOrdem;

// The forms read the document and configuration when they print: a temporary one does not compile.
static_assert(!std::is_constructible_v<TCupomDANFCeFortes, nfe::TNFe, const TConfiguracaoImpressaoPedido&>);
// Each negative assertion turns one argument into a by-value type. With the positive case they
// show that the constructor accepts the document and the configuration only as const references.
static_assert(!std::is_constructible_v<TCupomDANFCeFortes, const nfe::TNFe&, TConfiguracaoImpressaoPedido>);
static_assert(!std::is_constructible_v<TPaiCupomPedidoReduzido, nfe::TNFe, TConfiguracaoImpressaoPedido>);
// The positive case stops the negative ones from passing just because the type cannot be built at
// all.
static_assert(std::is_constructible_v<TCupomDANFCeFortes, const nfe::TNFe&, const TConfiguracaoImpressaoPedido&>);

// An authorised NFC-e as the authority returns it: two items (one with a discount, one with a surcharge),
// freight, two payments above the total, a consumer with CPF, additional information and the QR code.
const char kNfeProc[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<nfeProc xmlns="http://www.portalfiscal.inf.br/nfe" versao="4.00"><NFe><infNFe Id="NFe35261212345678000195650010000004211000004219" versao="4.00">
<ide><cUF>35</cUF><cNF>00000421</cNF><natOp>VENDA</natOp><mod>65</mod><serie>1</serie><nNF>421</nNF><dhEmi>2026-12-14T12:30:00-03:00</dhEmi><tpNF>1</tpNF><idDest>1</idDest><cMunFG>3509502</cMunFG><tpImp>4</tpImp><tpEmis>1</tpEmis><cDV>9</cDV><tpAmb>1</tpAmb><finNFe>1</finNFe><indFinal>1</indFinal><indPres>1</indPres><procEmi>0</procEmi><verProc>1.0</verProc></ide>
<emit><CNPJ>12345678000195</CNPJ><xNome>Cantina Comercio de Alimentos Ltda</xNome><xFant>Cantina</xFant><enderEmit><xLgr>Rua das Flores</xLgr><nro>120</nro><xBairro>Centro</xBairro><cMun>3509502</cMun><xMun>Campinas</xMun><UF>SP</UF><CEP>13010020</CEP><fone>1932345678</fone></enderEmit><IE>123456789</IE><CRT>1</CRT></emit>
<dest><CPF>12345678909</CPF><xNome>Maria Souza</xNome><enderDest><xLgr>Av Brasil</xLgr><nro>50</nro><xCpl>Apto 3</xCpl><xBairro>Cambui</xBairro><cMun>3509502</cMun><xMun>Campinas</xMun><UF>SP</UF></enderDest><indIEDest>9</indIEDest></dest>
<det nItem="1"><prod><cProd>123</cProd><cEAN>7891234567895</cEAN><xProd>Pizza Calabresa Grande com Borda Recheada de Catupiry e Azeitonas Pretas</xProd><NCM>19059090</NCM><CFOP>5102</CFOP><uCom>UN</uCom><qCom>2.0000</qCom><vUnCom>45.9000000000</vUnCom><vProd>91.80</vProd><cEANTrib>7891234567895</cEANTrib><uTrib>UN</uTrib><qTrib>2.0000</qTrib><vUnTrib>45.9000000000</vUnTrib><vDesc>1.80</vDesc><indTot>1</indTot></prod><imposto><ICMS><ICMSSN102><orig>0</orig><CSOSN>102</CSOSN></ICMSSN102></ICMS></imposto></det>
<det nItem="2"><prod><cProd>45</cProd><cEAN>SEM GTIN</cEAN><xProd>Suco de Laranja</xProd><NCM>20091200</NCM><CFOP>5102</CFOP><uCom>UN</uCom><qCom>1.5000</qCom><vUnCom>10.0000000000</vUnCom><vProd>15.00</vProd><cEANTrib>SEM GTIN</cEANTrib><uTrib>UN</uTrib><qTrib>1.5000</qTrib><vUnTrib>10.0000000000</vUnTrib><vOutro>2.00</vOutro><indTot>1</indTot></prod><imposto><ICMS><ICMSSN102><orig>0</orig><CSOSN>102</CSOSN></ICMSSN102></ICMS></imposto></det>
<total><ICMSTot><vBC>0.00</vBC><vICMS>0.00</vICMS><vICMSDeson>0.00</vICMSDeson><vFCP>0.00</vFCP><vBCST>0.00</vBCST><vST>0.00</vST><vFCPST>0.00</vFCPST><vFCPSTRet>0.00</vFCPSTRet><vProd>106.80</vProd><vFrete>5.00</vFrete><vSeg>0.00</vSeg><vDesc>1.80</vDesc><vII>0.00</vII><vIPI>0.00</vIPI><vIPIDevol>0.00</vIPIDevol><vPIS>0.00</vPIS><vCOFINS>0.00</vCOFINS><vOutro>2.00</vOutro><vNF>112.00</vNF><vTotTrib>12.34</vTotTrib></ICMSTot></total>
<transp><modFrete>0</modFrete></transp>
<pag><detPag><tPag>01</tPag><vPag>100.00</vPag></detPag><detPag><tPag>17</tPag><vPag>20.00</vPag></detPag><vTroco>8.00</vTroco></pag>
<infAdic><infCpl>Mesa 4;Obrigado pela preferencia</infCpl></infAdic>
</infNFe><infNFeSupl><qrCode>https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode?p=35261212345678000195650010000004211000004219|2|1|1|3F2A1B</qrCode><urlChave>https://www.nfce.fazenda.sp.gov.br/consulta</urlChave></infNFeSupl></NFe>
<protNFe versao="4.00"><infProt><tpAmb>1</tpAmb><verAplic>SP_NFCE</verAplic><chNFe>35261212345678000195650010000004211000004219</chNFe><dhRecbto>2026-12-14T12:30:05-03:00</dhRecbto><nProt>135260000012345</nProt><digVal>abc=</digVal><cStat>100</cStat><xMotivo>Autorizado o uso da NF-e</xMotivo></infProt></protNFe></nfeProc>)";

// Reads the whole file as raw bytes. A path that cannot be opened gives an empty string, so the
// later text checks fail instead of throwing.
std::string Ler(const std::string& caminho) {
  std::ifstream entrada(caminho, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(entrada), {});
}

// Each test gets a fresh configuration and a document parsed from kNfeProc. Tests change either of
// them first and then build a form, so the form sees the changed values.
class CupomReduzidoFRTest : public mardo::test::SessaoComParametrosTest {
protected:
  void SetUp() override {
    SessaoComParametrosTest::SetUp();
    // Sets the sale-order print-type parameter to zero so every test starts from the same stored
    // value.
    Parametro(zyl::TParametroEnum::VdaPedidoTipoImpressao, 0);
    configuracao_ = std::make_unique<TConfiguracaoImpressaoPedido>();
    // The document must be parsed before the configuration's NFC-e data is copied from its
    // supplementary block below.
    nfe_ = nfe::ReadXml(kNfeProc);
    configuracao_->ImprimeEmUmaLinha = false;
    configuracao_->ImprimeDescAcrescItem = true;
    configuracao_->ImprimeEAN = true;
    configuracao_->ConfissaoDivida = false;
    // Preview is off by default, so Imprimir prints; the Pdf helper switches it on only for the
    // duration of one call.
    configuracao_->Visualizar = false;
    configuracao_->SelecionarImpressora = false;
    configuracao_->Impressora.clear();
    configuracao_->Copias = 1;
    auto& v = configuracao_->DadosVenda;
    // Order 57 and register 2 print zero-padded as "Nº PEDIDO: 000057 CAIXA: 002", six digits and
    // three digits.
    v.Pedido = 57;
    v.Caixa = 2;
    v.Cliente = "Maria Souza";
    // The QR text is copied verbatim, which is why the decoded QR code is compared against
    // nfe_.infNFeSupl.qrCode itself.
    configuracao_->DadosNFCe.QRCode = nfe_.infNFeSupl.qrCode;
    configuracao_->DadosNFCe.UrlConsulta = nfe_.infNFeSupl.urlChave;
  }
  // Both hooks are cleared before the base teardown, so a test that fails midway cannot leave a
  // lambda that captures a dead local for the next test.
  void TearDown() override {
    platform::report::SetPreviewHook({});
    platform::report::SetPrinterSetupHook({});
    SessaoComParametrosTest::TearDown();
  }

  // Builds a new form from the fixture's current document and configuration and returns it through
  // the base pointer, so these helpers serve both the receipt and the DANFCe. Tests rebuild the
  // form after each change instead of reusing one.
  template <typename Cupom_>
  std::unique_ptr<TPaiCupomPedidoReduzido> Cupom() {
    return std::make_unique<Cupom_>(nfe_, *configuracao_);
  }

  // The bands the form prints, in order.
  static std::vector<std::string> Bandas(TPaiCupomPedidoReduzido& cupom) {
    // Montar runs before Prepare so the bands reflect the current data. Prepare lists only the
    // bands that will print, so a hidden band is simply absent.
    cupom.Formulario->Montar();
    std::vector<std::string> nomes;
    // Repeated bands are kept, one detail band per item, so counting a name gives the number of
    // times it prints.
    for (const auto& banda : cupom.Formulario->Relatorio.Prepare().bands) nomes.push_back(banda.name);
    return nomes;
  }
  static bool Tem(const std::vector<std::string>& bandas, const std::string& nome) {
    return std::find(bandas.begin(), bandas.end(), nome) != bandas.end();
  }

  // The PDF Imprimir hands to the preview hook.
  static std::string Pdf(TPaiCupomPedidoReduzido& cupom) {
    std::string caminho;
    platform::report::SetPreviewHook([&caminho](const std::string& path) { caminho = path; });
    // The caller's preview flag is saved and restored, so the form keeps its configuration once
    // the PDF has been captured. The const_cast is needed because the form exposes the
    // configuration as const.
    const bool visualizar = cupom.Configuracao.Visualizar;
    const_cast<TConfiguracaoImpressaoPedido&>(cupom.Configuracao).Visualizar = true;
    // With preview on, Imprimir writes a PDF and passes its path to the hook instead of sending it
    // to a printer.
    cupom.Imprimir();
    const_cast<TConfiguracaoImpressaoPedido&>(cupom.Configuracao).Visualizar = visualizar;
    // The hook is cleared before the file is read, so a later Imprimir in the same test cannot
    // write into this function's dead local.
    platform::report::SetPreviewHook({});
    const std::string pdf = Ler(caminho);
    // The temporary PDF is deleted once read, so repeated runs do not pile up files.
    std::filesystem::remove(caminho);
    return pdf;
  }
  static std::string Texto(TPaiCupomPedidoReduzido& cupom) {
    // Runs of blanks are collapsed here, which is why text spaced by elements, like the plate and
    // kilometres, is checked through TextoElemento instead.
    return mardo::test::EspacosSimples(mardo::test::TextoPdf(Pdf(cupom)));
  }
  // The text of an element of a printed band.
  static std::string TextoElemento(TPaiCupomPedidoReduzido& cupom, const std::string& banda,
                                   const std::string& elemento) {
    // Only the first band with the given name is searched. A hidden band or a missing element
    // returns the sentinel, so callers can tell it apart from an empty text.
    cupom.Formulario->Montar();
    for (const auto& impressa : cupom.Formulario->Relatorio.Prepare().bands) {
      if (impressa.name != banda) continue;
      for (const auto& e : impressa.elements)
        if (e.name == elemento) return e.text;
    }
    return "(not printed)";
  }

  std::unique_ptr<TConfiguracaoImpressaoPedido> configuracao_;
  nfe::TNFe nfe_;
};

TEST_F(CupomReduzidoFRTest, ItemsTotalsPaymentsAndChangeInOrder) {
  MARDO_REQUIRE_PDF_TOOLS();
  auto cupom = Cupom<TPaiCupomPedidoReduzido>();
  const std::string pdf = Pdf(*cupom);
  // NaOrdem needs these pieces in this order, with anything between them. Worked totals: item 1 is
  // 2 × 45,90 = 91,80, less 1,80, giving 90,00. Item 2 is 1,5 × 10,00 = 15,00, plus 2,00, giving
  // 17,00. The total is 106,80 − 1,80 + 5,00 + 2,00 = 112,00. Payments of 100,00 + 20,00 leave a
  // change of 8,00.
  EXPECT_TRUE(NaOrdem(mardo::test::TextoPdf(pdf),
                      {"Cantina", "CNPJ:12.345.678/0001-95 IE:123456789", "Emissão 14/12/2026 12:30:00",
                       "Nº PEDIDO: 000057 CAIXA: 002", "Item Código Descrição", "Valor Total",
                       // The EAN, and the long description grown onto more lines.
                       "001", "7891234567895 Pizza Calabresa Grande", "91,80", "com Borda Recheada de Catupiry",
                       "Azeitonas Pretas 2,00 UN X 45,90", "Desconto", "-1,80", "Valor Líquido", "90,00",
                       "002", "SEM GTIN Suco de Laranja 1,50 UN X", "15,00", "10,00", "Acréscimo", "+2,00",
                       "Valor Líquido", "17,00", "Qtd. total de itens", "002", "Total dos Produtos", "R$ 106,80",
                       "Descontos", "R$ 1,80", "Frete", "R$ 5,00", "Outros", "R$ 2,00", "VALOR TOTAL", "R$ 112,00",
                       "FORMA DE PAGAMENTO", "VALOR PAGO", "Dinheiro", "R$ 100,00", "PIX - Dinâmico", "R$ 20,00",
                       // The difference keeps its sign, the minus before the currency as the amount mask puts it.
                       "Troco R$", "-R$ 8,00", "VEXA Tecnologia"}));
  // This short receipt yields a 74 mm wide page at 100 mm tall.
  const auto tamanho = mardo::test::TamanhoPaginaPdf(pdf);
  EXPECT_NEAR(tamanho.larguraMm, 74, 0.1);
  EXPECT_NEAR(tamanho.alturaMm, 100, 0.1);
}

TEST_F(CupomReduzidoFRTest, OptionalBandsFollowTheirConditions) {
  auto cupom = Cupom<TPaiCupomPedidoReduzido>();
  auto bandas = Bandas(*cupom);
  // One detail band prints for each of the two det elements in the XML.
  EXPECT_EQ(std::count(bandas.begin(), bandas.end(), "rlbDetItem"), 2);
  EXPECT_TRUE(Tem(bandas, "rlbDescItem"));
  EXPECT_TRUE(Tem(bandas, "rlbOutroItem"));
  EXPECT_TRUE(Tem(bandas, "rlbTroco"));
  // With the fixture's defaults, none of these conditions holds: no vehicle, observation,
  // confession, store-credit limit or cancelled status.
  for (const char* oculta : {"rlbLei12741", "rlbPosto", "rlObservacao", "rlbConfissao", "rlbAssinatura",
                             "rlbLimiteDisponivel", "rlbCancelado"})
    EXPECT_FALSE(Tem(bandas, oculta)) << oculta;
  // The closing band is always last, after every optional band.
  EXPECT_EQ(bandas.back(), "rlbVexaTecnologia");

  // Without the item option, no discount and surcharge lines; paying exactly, no change.
  configuracao_->ImprimeDescAcrescItem = false;
  // Cutting the second payment from 20 to 12 makes 100 + 12 = 112,00, exactly the total, so no
  // change band prints.
  nfe_.pag.detPag[1].vPag = 12;
  configuracao_->DadosVenda.Crediario = true;
  bandas = Bandas(*Cupom<TPaiCupomPedidoReduzido>());
  EXPECT_FALSE(Tem(bandas, "rlbDescItem"));
  EXPECT_FALSE(Tem(bandas, "rlbOutroItem"));
  EXPECT_FALSE(Tem(bandas, "rlbTroco"));
  // The limit flag is off in this system's configurations, even with store credit.
  EXPECT_FALSE(Tem(bandas, "rlbLimiteDisponivel"));
}

TEST_F(CupomReduzidoFRTest, ApproximateTaxesNeedTheParameterAndAnAmount) {
  const struct {
    bool parametro;
    double vTotTrib;
    bool imprime;
  } casos[] = {{true, 12.34, true}, {false, 12.34, false}, {true, 0, false}};
  for (const auto& caso : casos) {
    // The parameter and the amount are set again on every pass, and a new form is built each time,
    // so each case reads only its own values. The tax band needs both the parameter on and a
    // nonzero vTotTrib.
    Parametro(zyl::TParametroEnum::VdaImprimeValorAproxTrib, caso.parametro);
    nfe_.total.ICMSTot.vTotTrib = caso.vTotTrib;
    EXPECT_EQ(Tem(Bandas(*Cupom<TPaiCupomPedidoReduzido>()), "rlbLei12741"), caso.imprime)
        << caso.parametro << " " << caso.vTotTrib;
  }
}

TEST_F(CupomReduzidoFRTest, SaleTypeVehicleObservationConfessionAndCancelled) {
  MARDO_REQUIRE_PDF_TOOLS();
  Parametro(zyl::TParametroEnum::VdaImprimeValorAproxTrib, true);
  configuracao_->ImprimeEAN = false;
  configuracao_->ImprimeEmUmaLinha = true;
  configuracao_->ConfissaoDivida = true;
  auto& v = configuracao_->DadosVenda;
  // Sale type 5 gives the "ORDEM DE SERVICO" heading. A COO of 321 replaces the order number in
  // the emission line.
  v.TipoVenda = 5;
  v.COO = 321;
  v.Veiculo.Placa = "ABC1D23";
  v.Veiculo.Km = "45120";
  v.Observacao = "Entregar no portão lateral";
  // Status 101 in the protocol is what brings up the cancelled band.
  nfe_.protNFe.cStat = 101;
  auto cupom = Cupom<TPaiCupomPedidoReduzido>();
  const std::string texto = Texto(*cupom);
  EXPECT_TRUE(NaOrdem(texto, {"ORDEM DE SERVICO", "Nº COO: 000321 CAIXA: 002", "123 Pizza Calabresa",
                              "45 Suco de Laranja", "Tributos Totais Incidentes (Lei Federal 12.741 /2012): R$ 12,34",
                              "PLACA: ABC1D23 KM: 45120", "Entregar no portão lateral",
                              "EU CONFESSO A DIVIDA E PROMETO RESGATA-LA", "NO(s) VENCIMENTOS ACIMA INFORMADOS.",
                              "O precos estao sujeitos a reajuste sem previo aviso.", "Maria Souza",
                              "DOCUMENTO CANCELADO !!!", "VEXA Tecnologia"}));
  // On one line the item's memo does not grow: the end of the long description is cut.
  EXPECT_EQ(texto.find("Azeitonas Pretas"), std::string::npos);
  // With ImprimeEAN off, the barcode number disappears from the item line entirely.
  EXPECT_EQ(texto.find("7891234567895"), std::string::npos);

  // The plate and kilometres are seven blanks apart; the kilometres alone keep the label.
  EXPECT_EQ(TextoElemento(*cupom, "rlbPosto", "lPlaca"), "PLACA: ABC1D23       KM: 45120");
  v.Veiculo.Placa.clear();
  // With an empty plate, the same template leaves "PLACA: " followed by the seven blanks, eight
  // spaces in all before "KM:".
  EXPECT_EQ(TextoElemento(*Cupom<TPaiCupomPedidoReduzido>(), "rlbPosto", "lPlaca"), "PLACA:        KM: 45120");
}

TEST_F(CupomReduzidoFRTest, WithoutCooOrOrderTheEmissionLineIsHidden) {
  // With no COO and no order, the emission band is dropped. Setting sale type 1 brings it back
  // even though both are still zero.
  configuracao_->DadosVenda.Pedido = 0;
  auto bandas = Bandas(*Cupom<TPaiCupomPedidoReduzido>());
  EXPECT_FALSE(Tem(bandas, "rlbCabecalhoCOO"));
  configuracao_->DadosVenda.TipoVenda = 1;
  bandas = Bandas(*Cupom<TPaiCupomPedidoReduzido>());
  EXPECT_TRUE(Tem(bandas, "rlbCabecalhoCOO"));
}

TEST_F(CupomReduzidoFRTest, TheBaseFormTakesTheCurrentCompanyAsIssuerAndTheReceiptTheDocuments) {
  // Country, state, city and company are inserted in that order, because each row refers to the
  // one before it. The city's name then reaches enderEmit.xMun.
  Limpar({"TGerEmpresa", "TGerCidade", "TGerEstados", "TGerPaises"});
  Exec("INSERT INTO TGerPaises (Sigla, Nome, Codigo) VALUES ('BR', 'BRASIL', 1058)");
  Exec("INSERT INTO TGerEstados (UF, Nome, CodigoIBGE, Pais) VALUES ('MT', 'MATO GROSSO', 51, 'BR')");
  Exec("INSERT INTO TGerCidade (IdCidade, Nome, CEP, CodigoIBGE, UF) VALUES (10, 'CUIABA', '78000000', 5103403, 'MT')");
  Exec("INSERT INTO TGerEmpresa (Codigo, RazaoSocial, NomeFantasia, CpfCnpj, CRT, IdCidade, CEP) VALUES "
       "(1, 'CANTINA DA PRACA LTDA', 'CANTINA', '11.222.333/0001-81', '1', 10, '78005370')");
  SetEmpresaAtual(TEmpresa::ObterPorCodigo(1));
  // The issuer is captured when the base form is constructed. Clearing the current company right
  // away does not change it, and a form built afterwards has an empty issuer name.
  TPaiCupomFortes base;
  SetEmpresaAtual(nullptr);
  EXPECT_EQ(base.Emitente.xNome, "CANTINA DA PRACA LTDA");
  // The CNPJ is stored with its punctuation removed.
  EXPECT_EQ(base.Emitente.CNPJCPF, "11222333000181");
  EXPECT_EQ(base.Emitente.enderEmit.xMun, "CUIABA");
  EXPECT_TRUE(TPaiCupomFortes().Emitente.xNome.empty());

  // The receipt's header is the document's issuer, not the current company.
  auto cupom = Cupom<TPaiCupomPedidoReduzido>();
  // The form's header takes the XML emitter's razão social rather than the database company set
  // above.
  EXPECT_EQ(TextoElemento(*cupom, "rlbCabecalho", "lRazaoSocial"), "Cantina Comercio de Alimentos Ltda");
}

// ---- the DANFCe ----------------------------------------------------------------------------------------

class DANFCeFRTest : public CupomReduzidoFRTest {
protected:
  std::unique_ptr<TPaiCupomPedidoReduzido> DANFCe(int layout) {
    // The NFC-e model parameter must be set before construction, because the form decides
    // ImprimeQRCodeLateral from it: layout 1 gives false and layout 4 gives true.
    Parametro(zyl::TParametroEnum::NFCeModeloImpressao, layout);
    return Cupom<TCupomDANFCeFortes>();
  }
};

TEST_F(DANFCeFRTest, FooterLayoutShowsTheDocumentConsumerProtocolAndAReadableQrCode) {
  MARDO_REQUIRE_PDF_TOOLS();
  auto danfce = DANFCe(1);
  EXPECT_FALSE(danfce->ImprimeQRCodeLateral);
  const std::string pdf = Pdf(*danfce);
  // The 44-digit access key prints in eleven groups of four. The consumer's CPF is masked and the
  // address parts are joined with single spaces.
  EXPECT_TRUE(NaOrdem(mardo::test::TextoPdf(pdf),
                      {"Cantina", "Nº PEDIDO: 000057", "DANFE NFC-e - Documento Auxiliar",
                       "da Nota Fiscal Eletrônica para Consumidor Final", "Não permite aproveitamento de crédito de ICMS",
                       "Item Código Descrição", "Pizza Calabresa", "VALOR TOTAL", "Troco R$",
                       "ÁREA DE MENSAGEM DE INTERESSE DO CONTRIBUINTE", "Mesa 4", "Obrigado pela preferencia",
                       "ÁREA DE MENSAGEM FISCAL", "Número 000000421 Série 001 Emissão 14/12/2026 12:30:00",
                       "Consulte pela Chave de Acesso em", "https://www.nfce.fazenda.sp.gov.br/consulta",
                       "3526 1212 3456 7800 0195 6500 1000 0004 2110 0000 4219", "Maria Souza",
                       "CPF/CNPJ: 123.456.789-09", "Av Brasil 50 Apto 3 Cambui Campinas",
                       "Consulta via leitor de QR Code",
                       "Protocolo de Autorização: 135260000012345 14/12/2026 12:30:05", "VEXA Tecnologia"}));
  // The QR code decoded from the rendered page matches the XML text byte for byte.
  EXPECT_EQ(mardo::test::QrCodesPdf(pdf), nfe_.infNFeSupl.qrCode);
  const auto bandas = Bandas(*danfce);
  EXPECT_FALSE(Tem(bandas, "rlbQRLateral"));
}

TEST_F(DANFCeFRTest, SideLayoutPutsTheQrCodeBesideTheConsumerAndProtocol) {
  MARDO_REQUIRE_PDF_TOOLS();
  auto danfce = DANFCe(4);
  EXPECT_TRUE(danfce->ImprimeQRCodeLateral);
  const std::string pdf = Pdf(*danfce);
  const std::string texto = mardo::test::TextoPdf(pdf);
  // In the side layout, the consumer heading carries the document type ("CPF"), and the
  // authorisation date moves to its own line.
  EXPECT_TRUE(NaOrdem(texto, {"Mesa 4", "Consulte pela Chave de Acesso em",
                              "3526 1212 3456 7800 0195 6500 1000 0004 2110 0000 4219", "CONSUMIDOR CPF: 123.456.789-09",
                              "Maria Souza", "Av Brasil 50 Apto 3 Cambui Campinas",
                              "Número 000000421 Série 001 Emissão 14/12/2026 12:30:00",
                              "Protocolo de Autorização: 135260000012345", "Data de Autorização 14/12/2026 12:30:05",
                              "VEXA Tecnologia"}));
  for (const char* oculto : {"ÁREA DE MENSAGEM FISCAL", "ÁREA DE MENSAGEM DE INTERESSE", "Consulta via leitor"})
    EXPECT_EQ(texto.find(oculto), std::string::npos) << oculto;
  EXPECT_EQ(mardo::test::QrCodesPdf(pdf), nfe_.infNFeSupl.qrCode);
  const auto bandas = Bandas(*danfce);
  EXPECT_TRUE(Tem(bandas, "rlbQRLateral"));
  // The side band replaces the consumer, footer and protocol bands rather than being added after
  // them.
  for (const char* oculta : {"rlbConsumidor", "rlbRodape", "rlbProtocolo"}) EXPECT_FALSE(Tem(bandas, oculta)) << oculta;
}

// Text only names the generated test case through CaseNameOfText.
struct CasoMensagem {
  std::string Text;
  int tpAmb, tpEmis;
  std::string Esperada;
};

class MensagemFiscalTest : public ::testing::TestWithParam<CasoMensagem> {};

TEST_P(MensagemFiscalTest, ByEnvironmentAndEmissionType) {
  nfe::TNFe nfe = nfe::ReadXml(kNfeProc);
  nfe.ide.tpAmb = GetParam().tpAmb;
  nfe.ide.tpEmis = GetParam().tpEmis;
  // MensagemFiscal is checked without any form; only tpAmb and tpEmis vary from the parsed
  // document.
  EXPECT_EQ(MensagemFiscal(nfe), GetParam().Esperada);
}

// tpAmb 2 gives the homologation text, tpEmis 9 gives the contingency text, and both together give
// a combined shorter message. A production, normal emission returns the plain area heading.
INSTANTIATE_TEST_SUITE_P(
    Casos, MensagemFiscalTest,
    ::testing::Values(
        CasoMensagem{"homologation in contingency", 2, 9, "EMITIDA EM CONTINGÊNCIA - AMB. HOMOLOG. SEM VALOR FISCAL"},
        CasoMensagem{"homologation", 2, 1, "EMITIDA EM AMBIENTE DE HOMOLOGAÇÃO - SEM VALOR FISCAL"},
        CasoMensagem{"contingency", 1, 9, "EMITIDA EM CONTINGÊNCIA"},
        CasoMensagem{"production", 1, 1, "ÁREA DE MENSAGEM FISCAL"}),
    mardo::test::CaseNameOfText{});

TEST_F(DANFCeFRTest, TheFiscalMessagePrintsOnTheForm) {
  MARDO_REQUIRE_PDF_TOOLS();
  nfe_.ide.tpAmb = 2;
  // Ties the function to the form: the homologation message shows up in the printed DANFCe.
  EXPECT_NE(Texto(*DANFCe(1)).find("EMITIDA EM AMBIENTE DE HOMOLOGAÇÃO - SEM VALOR FISCAL"), std::string::npos);
}

struct CasoConsumidor {
  std::string Text;
  std::string CNPJCPF, idEstrangeiro, xNome;
  // Pieces in the footer layout, then in the side layout.
  std::vector<std::string> Rodape, Lateral;
};

// Combining the DANFCe fixture with the parameter interface gives each consumer case the full
// session SetUp and a fresh document.
class ConsumidorDANFCeTest : public DANFCeFRTest, public ::testing::WithParamInterface<CasoConsumidor> {};

TEST_P(ConsumidorDANFCeTest, InBothLayouts) {
  MARDO_REQUIRE_PDF_TOOLS();
  const auto& caso = GetParam();
  nfe_.dest.CNPJCPF = caso.CNPJCPF;
  nfe_.dest.idEstrangeiro = caso.idEstrangeiro;
  nfe_.dest.xNome = caso.xNome;
  // Without a CPF or CNPJ the address is cleared as well, so the foreign and unidentified cases
  // print no address line.
  if (caso.CNPJCPF.empty()) nfe_.dest.EnderDest = {};
  EXPECT_TRUE(NaOrdem(Texto(*DANFCe(1)), caso.Rodape));
  EXPECT_TRUE(NaOrdem(Texto(*DANFCe(4)), caso.Lateral));
}

INSTANTIATE_TEST_SUITE_P(
    Casos, ConsumidorDANFCeTest,
    ::testing::Values(
        CasoConsumidor{"cpf", "12345678909", "", "Maria Souza",
                       {"Maria Souza", "CPF/CNPJ: 123.456.789-09", "Av Brasil 50 Apto 3 Cambui Campinas"},
                       {"CONSUMIDOR CPF: 123.456.789-09", "Maria Souza", "Av Brasil 50 Apto 3 Cambui Campinas"}},
        CasoConsumidor{"cnpj", "98765432000198", "", "Bar do Ze Ltda",
                       {"Bar do Ze Ltda", "CPF/CNPJ: 98.765.432/0001-98"},
                       {"CONSUMIDOR CNPJ: 98.765.432/0001-98", "Bar do Ze Ltda"}},
        CasoConsumidor{"foreign id", "", "AB123456", "John Smith",
                       {"John Smith", "ID Estrangeiro: AB123456"},
                       {"CONSUMIDOR Id. Estrangeiro: AB123456", "John Smith"}},
        CasoConsumidor{"not identified", "", "", "",
                       {"CONSUMIDOR NÃO IDENTIFICADO"},
                       {"CONSUMIDOR NÃO IDENTIFICADO"}}),
    mardo::test::CaseNameOfText{});

TEST_F(DANFCeFRTest, WithoutProtocolOrAdditionalInformationTheirBandsAreHidden) {
  MARDO_REQUIRE_PDF_TOOLS();
  // A default-constructed protocol has no number and a zero date, so both layouts drop all
  // protocol text.
  nfe_.protNFe = {};
  nfe_.infAdic.infCpl.clear();
  for (int layout : {1, 4}) {
    const std::string texto = Texto(*DANFCe(layout));
    EXPECT_EQ(texto.find("Protocolo"), std::string::npos) << layout;
    EXPECT_EQ(texto.find("Autorização"), std::string::npos) << layout;
    EXPECT_EQ(texto.find("INTERESSE DO CONTRIBUINTE"), std::string::npos) << layout;
  }
  // The authorisation date is hidden when zero, the protocol number still shown.
  nfe_.protNFe.nProt = "135260000012345";
  const std::string lateral = Texto(*DANFCe(4));
  EXPECT_NE(lateral.find("Protocolo de Autorização: 135260000012345"), std::string::npos);
  EXPECT_EQ(lateral.find("Data de Autorização"), std::string::npos);
}

TEST_F(DANFCeFRTest, PrintsToTheQueueWithItsCopiesOrNotAtAllWhenTheSetupIsCancelled) {
  MARDO_REQUIRE_CUPSD();
  // Each job reaches the queue output as one PDF, so counting "%PDF-" counts the jobs printed so
  // far.
  const auto pdfs = [] {
    const std::string saida = mardo::test::SaidaFilaCups("Caixa");
    std::size_t n = 0;
    for (std::size_t p = saida.find("%PDF-"); p != std::string::npos; p = saida.find("%PDF-", p + 1)) ++n;
    return n;
  };
  // Polls at most 500 times, each time waiting for the output to grow by one byte, so a missing
  // job fails the check instead of hanging the test.
  const auto aguardar = [&pdfs](std::size_t quantos) {
    for (int tentativa = 0; tentativa < 500 && pdfs() < quantos; ++tentativa)
      mardo::test::AguardarSaidaFilaCups("Caixa", mardo::test::SaidaFilaCups("Caixa").size() + 1);
    return pdfs();
  };
  // The queue's output persists across tests, so counts are taken relative to this starting value.
  const std::size_t antes = pdfs();
  configuracao_->Impressora = "Caixa";
  auto danfce = DANFCe(1);
  // Two copies must produce two separate PDFs in the queue.
  danfce->NumCopias = 2;
  danfce->Imprimir();
  EXPECT_EQ(aguardar(antes + 2), antes + 2);

  // No printer-setup dialog here: counts as cancelled.
  configuracao_->SelecionarImpressora = true;
  // Without a setup hook, the printer dialog counts as cancelled and nothing is queued. The later
  // total of antes + 3, not + 4, confirms this.
  DANFCe(1)->Imprimir();
  // The hook's choice of printer and copies is the one used.
  platform::report::SetPrinterSetupHook([](std::string& impressora, int& copias) {
    impressora = "Caixa";
    copias = 1;
    return true;
  });
  // The configured queue is overridden by the hook's choice of "Caixa" and one copy, adding
  // exactly one job.
  configuracao_->Impressora = "Parada";
  DANFCe(1)->Imprimir();
  EXPECT_EQ(aguardar(antes + 3), antes + 3);

  // The forms' failures reach the caller.
  platform::report::SetPrinterSetupHook({});
  configuracao_->SelecionarImpressora = false;
  // Without the hook, the stopped queue's failure propagates as PrintError. The generic report in
  // the other test file answers false for the same case.
  EXPECT_THROW(DANFCe(1)->Imprimir(), platform::report::PrintError);
}

}  // namespace
}  // namespace vexa
