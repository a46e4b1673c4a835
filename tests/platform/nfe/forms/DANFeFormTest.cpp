// The A4 DANFE and the DANFCom drawn by the fiscal component's forms, read back from the PDF: every
// block's texts, items continued over pages, the key's barcode, the cancelled mark.

#include "platform/nfe/forms/DANFe.h"
#include "tests/platform/nfe/NFeTeste.h"
#include "tests/support/PdfTeste.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace nfe {
namespace {

using mardo::test::NaOrdem;

TNFe Autorizada(int itens) {
  TNFe nfe = teste::NFe(itens);
  nfe.ide.tpAmb = 1;
  nfe.emit.IE = "111222333444";
  nfe.dest.EnderDest.fone = "2122223333";
  nfe.transp.veicTransp_placa = "ABC1D23";
  nfe.transp.veicTransp_UF = "SP";
  nfe.infAdic.infAdFisco = "Reservado 42";
  nfe.protNFe.nProt = "135260000099887";
  nfe.protNFe.cStat = 100;
  nfe.protNFe.dhRecbto = nfe.ide.dhEmi;
  return nfe;
}

TConfiguracaoDANFe Configuracao() {
  TConfiguracaoDANFe c;
  c.Sistema = "Vexa Tecnologia (11)4000-0000";
  c.Usuario = "ANA";
  return c;
}

TEST(DANFeFormTest, EveryBlockPrintsItsTextsAndTheBarcodeIsTheKey) {
  MARDO_REQUIRE_PDF_TOOLS();
  const TNFe nfe = Autorizada(3);
  const std::string pdf = DANFePdf(nfe, Configuracao());
  const std::string texto = mardo::test::TextoPdf(pdf);
  EXPECT_TRUE(NaOrdem(texto, {"RECEBEMOS DE RESTAURANTE BOM SABOR LTDA", "NF-e", "Nº 000.004.567", "SÉRIE 002"}));
  for (const char* bloco :
       {"DATA DE RECEBIMENTO", "IDENTIFICAÇÃO E ASSINATURA DO RECEBEDOR", "DANFE", "DOCUMENTO AUXILIAR", "0 - ENTRADA", "1 - SAÍDA", "FOLHA 1/1",
        "CHAVE DE ACESSO", "NATUREZA DA OPERAÇÃO", "VENDA DE MERCADORIA", "PROTOCOLO DE AUTORIZAÇÃO DE USO",
        "135260000099887", "111222333444", "DESTINATÁRIO / REMETENTE", "EMPRESA CLIENTE S.A.", "99.888.777/0001-14",
        "AV ATLANTICA, 2000, SALA 5", "COPACABANA", "22.021-001", "RIO DE JANEIRO", "2122223333",
        "FATURA / DUPLICATAS", "Num. 001", "CÁLCULO DO IMPOSTO", "V. TOTAL DA NOTA",
        "TRANSPORTADOR / VOLUMES TRANSPORTADOS", "TRANSPORTES RAPIDOS", "0-Emitente", "ABC1D23", "55.666.777/0001-08",
        "CAIXA", "DADOS DOS PRODUTOS / SERVIÇOS", "PRATO 1", "PRATO 3", "DADOS ADICIONAIS", "Pedido 77",
        "RESERVADO AO FISCO", "Reservado 42", "Vexa Tecnologia (11)4000-0000"}) {
    EXPECT_NE(mardo::test::EspacosSimples(texto).find(bloco), std::string::npos) << bloco;
  }
  EXPECT_TRUE(NaOrdem(texto, {ChaveAgrupada(nfe.Chave())}));
  EXPECT_EQ(texto.find("CANCELADA"), std::string::npos);
  EXPECT_EQ(mardo::test::QrCodesPdf(pdf), nfe.Chave());
  const auto pagina = mardo::test::TamanhoPaginaPdf(pdf);
  EXPECT_NEAR(pagina.larguraMm, 210, 0.5);
  EXPECT_NEAR(pagina.alturaMm, 297, 0.5);
}

TEST(DANFeFormTest, ItemsContinueOnTheNextPagesUnderTheRepeatedHeader) {
  MARDO_REQUIRE_PDF_TOOLS();
  const TNFe nfe = Autorizada(90);
  platform::report::Report relatorio = FormularioDANFe(nfe, Configuracao());
  const auto paginas = relatorio.PreparePages();
  ASSERT_GE(paginas.size(), 2u);
  const std::string texto = mardo::test::TextoPdf(relatorio.RenderPdf(paginas));
  const std::string total = std::to_string(paginas.size());
  std::vector<std::string> itens;
  for (int i = 1; i <= 90; ++i) itens.push_back("PRATO " + std::to_string(i) + " ");
  EXPECT_TRUE(NaOrdem(texto + " ", itens));
  // The second page starts with the identification and the items' columns again.
  const std::size_t quebra = texto.find('\f');
  ASSERT_NE(quebra, std::string::npos);
  EXPECT_TRUE(NaOrdem(texto.substr(quebra), {"DANFE", "FOLHA 2/" + total, "DESCRIÇÃO DO PRODUTO", "PRATO"}));
  EXPECT_TRUE(NaOrdem(texto, {"FOLHA 1/" + total}));
}

TEST(DANFeFormTest, ACancelledDocumentCarriesTheMarkAndAHomologationOneItsNotice) {
  MARDO_REQUIRE_PDF_TOOLS();
  TConfiguracaoDANFe c = Configuracao();
  c.Cancelada = true;
  EXPECT_TRUE(NaOrdem(mardo::test::TextoPdf(DANFePdf(Autorizada(1), c)), {"NF-e CANCELADA", "DESTINATÁRIO"}));
  TNFe homologacao = Autorizada(1);
  homologacao.ide.tpAmb = 2;
  EXPECT_TRUE(NaOrdem(mardo::test::TextoPdf(DANFePdf(homologacao, Configuracao())),
                      {"SEM VALOR FISCAL - AMBIENTE DE HOMOLOGAÇÃO"}));
}

TEST(DANFeFormTest, NumbersPrintTheBrazilianWay) {
  EXPECT_EQ(FormatarNumeroBR(1234567.891, 2), "1.234.567,89");
  EXPECT_EQ(FormatarNumeroBR(-0.004, 2), "0,00");
  EXPECT_EQ(FormatarNumeroBR(-12.5, 3), "-12,500");
  EXPECT_EQ(FormatarNumeroBR(999, 0), "999");
}

TNFCom NFCom() {
  TNFCom n;
  n.Id = "NFCom35261212345678000195620010000000771000000778";
  n.ide.nNF = 77;
  n.ide.serie = 1;
  n.ide.tpAmb = 1;
  n.ide.dhEmi = 46370.5;
  n.emit.CNPJ = "12345678000195";
  n.emit.xNome = "PROVEDOR NET LTDA";
  n.emit.IE = "123456789";
  n.dest.xNome = "JOAO DA SILVA";
  n.dest.CNPJCPF = "12345678909";
  n.dest.enderDest.xLgr = "RUA A";
  n.assinante.Informado = true;
  n.assinante.iCodAssinante = "ASS-9";
  n.assinante.nContrato = "CT-55";
  TNFComDet d;
  d.nItem = 1;
  d.prod.cProd = "P1";
  d.prod.xProd = "INTERNET 300 MEGA";
  d.prod.qFaturada = 1;
  d.prod.vItem = 99.9;
  d.prod.vProd = 99.9;
  n.det.push_back(d);
  n.total.vNF = 99.9;
  n.infAdic.infCpl = "Obrigado";
  n.protNFCom.nProt = "362260000000001";
  return n;
}

TEST(DANFComFormTest, TheNFComCopyCarriesItsPartiesItemsTotalsAndKey) {
  MARDO_REQUIRE_PDF_TOOLS();
  const TNFCom n = NFCom();
  const std::string pdf = DANFComPdf(n, Configuracao());
  const std::string texto = mardo::test::TextoPdf(pdf);
  EXPECT_TRUE(NaOrdem(texto, {"PROVEDOR NET LTDA", "DANFE-COM Nº 000.000.077 SÉRIE 001", "CHAVE DE ACESSO",
                              ChaveAgrupada(n.Chave()), "362260000000001", "JOAO DA SILVA", "123.456.789-09",
                              "ASS-9", "CT-55", "INTERNET 300 MEGA", "99,90", "VALOR TOTAL DA NOTA", "Obrigado"}));
  EXPECT_EQ(mardo::test::QrCodesPdf(pdf), n.Chave());
}

// A form is built from a document and settings its caller may change or drop before the pages are prepared
// (a temporary, a document reloaded): the report prints what they held when it was built.
TEST(DANFeFormTest, TheFormsPrintWhatTheDocumentHeldWhenBuiltEvenAfterItIsGone) {
  MARDO_REQUIRE_PDF_TOOLS();
  struct Caso {
    const char* nome;
    std::function<platform::report::Report(std::string& item, std::function<void()>& descarta)> montar;
  };
  const Caso casos[] = {
      {"DANFe",
       [](std::string& item, std::function<void()>& descarta) {
         auto nfe = std::make_shared<TNFe>(Autorizada(2));
         auto c = std::make_shared<TConfiguracaoDANFe>(Configuracao());
         auto relatorio = FormularioDANFe(*nfe, *c);
         item = nfe->det[1].Prod.xProd;
         nfe->det[1].Prod.xProd = "MUDADO";
         c->CasasQuantidade = 4;
         descarta = [nfe, c]() mutable {
           nfe.reset();
           c.reset();
         };
         return relatorio;
       }},
      {"DANFCom",
       [](std::string& item, std::function<void()>& descarta) {
         auto nfcom = std::make_shared<TNFCom>(NFCom());
         auto c = std::make_shared<TConfiguracaoDANFe>(Configuracao());
         auto relatorio = FormularioDANFCom(*nfcom, *c);
         item = nfcom->det[0].prod.xProd;
         nfcom->det[0].prod.xProd = "MUDADO";
         descarta = [nfcom, c]() mutable {
           nfcom.reset();
           c.reset();
         };
         return relatorio;
       }},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    std::string item;
    std::function<void()> descarta;
    platform::report::Report relatorio = caso.montar(item, descarta);
    const std::string antes = mardo::test::TextoPdf(relatorio.RenderPdf());
    EXPECT_TRUE(NaOrdem(antes, {item}));
    EXPECT_EQ(antes.find("MUDADO"), std::string::npos);
    descarta();
    descarta = nullptr;
    EXPECT_EQ(mardo::test::TextoPdf(relatorio.RenderPdf()), antes);
  }
}

}  // namespace
}  // namespace nfe
