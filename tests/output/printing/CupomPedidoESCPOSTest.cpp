// The sale receipt's blocks drawn from an NF-e document, on the Daruma set (57 columns) and the Epson set
// (64 columns), compared with lines written out by hand.

#include "foundation/util/DateTime.h"
#include "output/printing/CupomPedidoESCPOS.h"
#include "platform/nfe/NFeXml.h"
#include "tests/output/printing/ImpressoGuardado.h"
#include "tests/support/CaseName.h"
#include "tests/support/ConfiguracoesTeste.h"
#include "tests/support/SessaoTeste.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace vexa {
namespace {

const std::string FP = "\x0F";  // Daruma small font
const std::string FN = "\x14";  // Daruma normal font
// Built with an explicit length so the trailing zero byte stays in the string; a plain literal
// would end before it. These constants match the commands the code under test selects for iDaruma.
const std::string AE = std::string("\x1B\x6A\x00", 3);
const std::string CE = "\x1B\x6A\x01";
const std::string NL = "\x1B\x45", ND = "\x1B\x46";
// ED needs the same explicit length to keep its zero byte.
const std::string EL = "\x1B\x57\x01", ED = std::string("\x1B\x57\x00", 3);
// The 57-column rule these layouts close their blocks with.
const std::string LS = AE + FP + std::string(57, '-');

// n blanks, so expected lines state their padding by count instead of by typed spaces.
std::string B(int n) {
  return std::string(static_cast<std::size_t>(n), ' ');
}

// Builds one item with vProd derived as qCom times vUnCom: 2 × 45.9 gives 91.8 and 1.5 × 10 gives
// 15, so the two default items add up to the 106.8 the totals use.
nfe::TItemNFe Item(int n, std::string cProd, std::string cEAN, std::string xProd, std::string uCom, double qCom,
                   double vUnCom) {
  nfe::TItemNFe item;
  item.nItem = n;
  item.Prod.cProd = std::move(cProd);
  item.Prod.cEAN = std::move(cEAN);
  item.Prod.xProd = std::move(xProd);
  item.Prod.uCom = std::move(uCom);
  item.Prod.qCom = qCom;
  item.Prod.vUnCom = vUnCom;
  item.Prod.vProd = qCom * vUnCom;
  return item;
}

class CupomPedidoTest : public mardo::test::SessaoComParametrosTest {
protected:
  void SetUp() override {
    SessaoComParametrosTest::SetUp();
    // Set before any receipt is built, after the session base has started.
    Parametro(zyl::TParametroEnum::VdaPedidoTipoImpressao, 1);
    // Fresh for each test; tests change its flags before calling Bloco, which builds the receipt
    // from it.
    configuracao_ = std::make_unique<TConfiguracaoImpressaoPedido>();
    configuracao_->Marca = TMarcaImpressora::iDaruma;
    // A description longer than any column budget, used to check cutting and wrapping.
    nfe_.det.push_back(
        Item(1, "123", "7891234567895", "Pizza Calabresa Grande com Borda Recheada de Catupiry", "UN", 2, 45.9));
    // An ESC byte inside the name; every expectation shows it removed.
    nfe_.det.push_back(Item(2, "45", "7890000000017", "Suco\x1B@", "KG", 1.5, 10));
    // Totals kept consistent with the items: 91.8 + 15 = 106.8.
    nfe_.total.ICMSTot.vProd = 106.8;
    nfe_.total.ICMSTot.vNF = 106.8;
  }

  // The block's lines, the command set chosen as the header would.
  template <typename Bloco_>
  std::vector<std::string> Bloco(Bloco_ bloco) {
    // A new receipt on each call, so calling Bloco twice in one test never accumulates lines.
    TCupomPedidoESCPOS cupom(*configuracao_, nfe_);
    cupom.Impressora.Marca = TMarcaImpressora::iDaruma;
    // Must come after setting Marca, because the commands are chosen from the brand, and the
    // expected constants above are this brand's.
    cupom.Impressora.SelecionarComandos();
    // std::invoke accepts both member function pointers and lambdas taking the receipt, so one
    // helper serves every block.
    std::invoke(bloco, cupom);
    return cupom.Linhas;
  }

  std::unique_ptr<TConfiguracaoImpressaoPedido> configuracao_;
  nfe::TNFe nfe_;
};

TEST_F(CupomPedidoTest, OneLineItemsFillExactlyTheColumns) {
  configuracao_->ImprimeEmUmaLinha = true;
  const auto linhas = Bloco(&TCupomPedidoESCPOS::ImprimirItens);
  const std::vector<std::string> esperado{
      FP + "ITEM CODIGO DESCRICAO" + B(25) + "VALOR TOTAL", LS,
      // Long description cut, so the quantity and the price stay whole; a whole quantity prints without
      // decimals.
      AE + FP + "001  123 Pizza Calabresa Grande com B  2 UN X 45,90 91,80",
      // Short description filled; one and a half under the default mask; the ESC of the name is gone.
      AE + FP + "002  45 Suco@  1,50 KG X 10,00" + B(21) + " 15,00"};
  EXPECT_EQ(linhas, esperado);
  // Each item line, once its AE and FP prefix is removed, is exactly 57 characters: for item 2,
  // that is 30 characters of text, 21 blanks and the 6-character total.
  for (std::size_t n = 2; n < linhas.size(); ++n) EXPECT_EQ(linhas[n].size() - AE.size() - FP.size(), 57u);
}

TEST_F(CupomPedidoTest, TwoLineItemsWithEanAndTheItemsDiscountAndSurcharge) {
  // With EAN on, the barcode takes the code's place and each item spans two lines: the
  // description, then the quantity, unit, price and amount.
  configuracao_->ImprimeEAN = true;
  configuracao_->ImprimeDescAcrescItem = true;
  // A discount on item 1 and a surcharge on item 2 each add a line with the adjustment and the
  // adjusted amount: 91,80 - 1,80 = 90,00 and 15,00 + 2,00 = 17,00.
  nfe_.det[0].Prod.vDesc = 1.8;
  nfe_.det[1].Prod.vOutro = 2;
  const auto linhas = Bloco(&TCupomPedidoESCPOS::ImprimirItens);
  const std::vector<std::string> esperado{
      FP + "ITEM CODIGO DESCRICAO" + B(25) + "VALOR TOTAL",
      LS,
      AE + FP + "001  7891234567895 Pizza Calabresa Grande com Borda Recheada de Catupiry",
      AE + FP + "2" + B(15) + "UN" + B(5) + "X 45,90" + B(22) + "91,80",
      AE + FP + "desconto" + B(11) + "-1,80" + B(28) + "90,00",
      AE + FP + "002  7890000000017 Suco@",
      AE + FP + "1,50" + B(12) + "KG" + B(5) + "X 10,00" + B(22) + "15,00",
      AE + FP + "acr\xE9scimo" + B(11) + "+2,00" + B(27) + "17,00"};
  EXPECT_EQ(linhas, esperado);
}

// A lambda rather than a member pointer, because std::invoke applies no default arguments, so a
// pointer to ImprimirTotais would need its flag passed explicitly.
const auto kTotais = [](TCupomPedidoESCPOS& cupom) { cupom.ImprimirTotais(); };

TEST_F(CupomPedidoTest, TotalsShowSubtotalsOnlyWithDiscountOrSurcharge) {
  // Without a discount or surcharge: the rule, the item count, the expanded total and the closing
  // rule, with no subtotal lines.
  EXPECT_EQ(Bloco(kTotais), (std::vector<std::string>{LS, FP + "QTD. TOTAL DE ITENS" + B(35) + "002",
                                                      AE + EL + "VALOR TOTAL R$" + B(8) + "106,80" + ED, LS}));

  // 1234,50 - 1,80 + 2,00 = 1234,70. The subtotal, discount and surcharge lines now appear, and
  // each B shrinks as the amount grows, so every line still ends at column 57 (8 + 41 + 8 for
  // Subtotal).
  nfe_.total.ICMSTot.vProd = 1234.5;
  nfe_.total.ICMSTot.vDesc = 1.8;
  nfe_.total.ICMSTot.vOutro = 2;
  nfe_.total.ICMSTot.vNF = 1234.7;
  EXPECT_EQ(Bloco(kTotais), (std::vector<std::string>{
                                LS, FP + "QTD. TOTAL DE ITENS" + B(35) + "002", FP + "Subtotal" + B(41) + "1.234,50",
                                FP + "Descontos" + B(43) + "-1,80", FP + "Acr\xE9scimos" + B(42) + "+2,00",
                                AE + EL + "VALOR TOTAL R$" + B(6) + "1.234,70" + ED, LS}));

  TCupomPedidoESCPOS cupom(*configuracao_, nfe_);
  cupom.Impressora.Marca = TMarcaImpressora::iDaruma;
  cupom.Impressora.SelecionarComandos();
  // With the flag true, the same data that gives 7 lines by default gives only 4, so the subtotal,
  // discount and surcharge lines are left out.
  cupom.ImprimirTotais(true);
  EXPECT_EQ(cupom.Linhas.size(), 4u);
}

// Quantity and price decimals chosen by count or by mask, on a single one-line item.
TEST_F(CupomPedidoTest, DecimalMasksOrTheirDecimalsWhenEmpty) {
  configuracao_->ImprimeEmUmaLinha = true;
  nfe_.det.resize(1);
  nfe_.det[0] = Item(1, "9", "", "Queijo", "KG", 1.2345, 1234.5);
  // Set apart from qCom × vUnCom (about 1523,99) to show that the line prints vProd as stored
  // instead of recomputing it.
  nfe_.det[0].Prod.vProd = 1524;
  const auto linha = [&](const TCasasDecimais& casas) {
    TCupomPedidoESCPOS cupom(*configuracao_, nfe_);
    cupom.Impressora.Marca = TMarcaImpressora::iDaruma;
    cupom.Impressora.SelecionarComandos();
    cupom.CasasDecimais = casas;
    cupom.ImprimirItens();
    return cupom.Linhas.at(2);
  };
  // Defaults give two decimals for both: 1.2345 prints 1,23, and the price prints 1.234,50 with
  // thousands grouping.
  EXPECT_EQ(linha(TCasasDecimais{}), AE + FP + "001  9 Queijo  1,23 KG X 1.234,50" + B(15) + " 1.524,00");
  // Counts of 3 and 4 with empty masks give 1,235 and 1.234,5000, and the blanks drop from 15 to
  // 12 to keep the width.
  EXPECT_EQ(linha(TCasasDecimais{3, 4, "", ""}),
            AE + FP + "001  9 Queijo  1,235 KG X 1.234,5000" + B(12) + " 1.524,00");
  // Non-empty masks take precedence over the counts, giving 1,2345 and 1234,5 without thousands
  // grouping.
  EXPECT_EQ(linha(TCasasDecimais{2, 2, "0.0000", "0.0"}),
            AE + FP + "001  9 Queijo  1,2345 KG X 1234,5" + B(15) + " 1.524,00");
}

struct PagamentoCase {
  const char* Text;
  // Payment code and amount pairs, appended to the document in this order.
  std::vector<std::pair<std::string, double>> Pagamentos;
  std::vector<std::string> Linhas;  // between the header and the closing line
};

// The receipt fixture joined with the parameter interface, so the payment cases keep its setup.
class PagamentosTest : public CupomPedidoTest, public testing::WithParamInterface<PagamentoCase> {};

TEST_P(PagamentosTest, ListsPaidFormsAndTheChange) {
  // A total of 50, so each case's payments add up to more than, exactly or less than it.
  nfe_.total.ICMSTot.vNF = 50;
  for (const auto& [tPag, vPag] : GetParam().Pagamentos) {
    nfe::TDetPag pagamento;
    pagamento.tPag = tPag;
    pagamento.vPag = vPag;
    nfe_.pag.detPag.push_back(pagamento);
  }
  // Header first and the closing rule last; each case supplies only the lines between them.
  std::vector<std::string> esperado{FP + "FORMA DE PAGAMENTO" + B(29) + "Valor Pago"};
  for (const auto& linha : GetParam().Linhas) esperado.push_back(linha);
  esperado.push_back(LS);
  EXPECT_EQ(Bloco(&TCupomPedidoESCPOS::ImprimirPagamentos), esperado);
}

// Traced cases: 30 + 25,10 = 55,10 against 50 gives a change line of -5,10, and the zero payment
// prints nothing. Exact and short payments print no change line. With no amount above zero, only
// the header and rule remain. 49,9 + 0,1 sums to 50 only approximately in binary, yet no -0,00
// change line may appear.
INSTANTIATE_TEST_SUITE_P(
    Casos, PagamentosTest,
    testing::Values(PagamentoCase{"change_with_minus_and_zero_skipped",
                                  {{"01", 30}, {"03", 0}, {"17", 25.1}},
                                  {FP + "Dinheiro" + B(44) + "30,00", FP + "PIX - Dinamico" + B(38) + "25,10",
                                   FP + NL + "Troco R$" + B(44) + "-5,10" + ND}},
                    PagamentoCase{"exact", {{"04", 50}}, {FP + "Cartao de Debito" + B(36) + "50,00"}},
                    PagamentoCase{"short", {{"01", 20}}, {FP + "Dinheiro" + B(44) + "20,00"}},
                    PagamentoCase{"none_above_zero", {{"01", 0}}, {}},
                    // Tenths that add up in binary fractions must not print a change of -0,00.
                    PagamentoCase{"fractions_adding_up_exactly",
                                  {{"01", 49.9}, {"01", 0.1}},
                                  {FP + "Dinheiro" + B(44) + "49,90", FP + "Dinheiro" + B(45) + "0,10"}}),
    mardo::test::CaseNameOfText());

struct ConsumidorCase {
  const char* Text;
  // The buyer's document, foreign id, name and address parts, copied into the document's dest.
  std::string Documento, Estrangeiro, Nome, Logradouro, Numero, Bairro, Municipio, UF;
  std::vector<std::string> Linhas;
};

class ConsumidorTest : public CupomPedidoTest, public testing::WithParamInterface<ConsumidorCase> {};

TEST_P(ConsumidorTest, IdentifiesTheBuyer) {
  const auto& caso = GetParam();
  nfe_.dest.CNPJCPF = caso.Documento;
  nfe_.dest.idEstrangeiro = caso.Estrangeiro;
  nfe_.dest.xNome = caso.Nome;
  nfe_.dest.EnderDest.xLgr = caso.Logradouro;
  nfe_.dest.EnderDest.nro = caso.Numero;
  nfe_.dest.EnderDest.xBairro = caso.Bairro;
  nfe_.dest.EnderDest.xMun = caso.Municipio;
  nfe_.dest.EnderDest.UF = caso.UF;
  std::vector<std::string> esperado = caso.Linhas;
  // Every case, including the one without a document, ends with the rule.
  esperado.push_back(LS);
  EXPECT_EQ(Bloco(&TCupomPedidoESCPOS::ImprimirConsumidor), esperado);
}

// The heading printed when a buyer is identified.
const std::string kConsumidor = FN + CE + NL + "CONSUMIDOR" + ND;

// The document is formatted by its length: 11 digits as CPF, 14 as CNPJ. With neither, the foreign
// id is shown. With none of the three, only the none case's single heading prints, and the name is
// left out even when present. Empty address parts drop the address line.
INSTANTIATE_TEST_SUITE_P(Casos, ConsumidorTest,
                         testing::Values(ConsumidorCase{"cpf_with_name_and_address",
                                                        "12345678909",
                                                        "",
                                                        "Maria Souza",
                                                        "Rua A",
                                                        "10",
                                                        "Centro",
                                                        "Campinas",
                                                        "SP",
                                                        {kConsumidor, "CPF: 123.456.789-09", "Maria Souza",
                                                         FP + "Rua A 10  Centro Campinas SP"}},
                                         ConsumidorCase{"cnpj_without_address",
                                                        "12345678000195",
                                                        "",
                                                        "Bar do Ze",
                                                        "",
                                                        "",
                                                        "",
                                                        "",
                                                        "",
                                                        {kConsumidor, "CNPJ: 12.345.678/0001-95", "Bar do Ze"}},
                                         // Without a street the number goes too.
                                         ConsumidorCase{"foreign_id_without_street",
                                                        "",
                                                        "AB123",
                                                        "",
                                                        "",
                                                        "99",
                                                        "",
                                                        "Foz",
                                                        "PR",
                                                        {kConsumidor, "ID Estrangeiro: AB123", FP + "Foz PR"}},
                                         ConsumidorCase{"none",
                                                        "",
                                                        "",
                                                        "Sem Documento",
                                                        "",
                                                        "",
                                                        "",
                                                        "",
                                                        "",
                                                        {FN + CE + NL + "CONSUMIDOR N\xC3O IDENTIFICADO" + ND}}),
                         mardo::test::CaseNameOfText());

TEST_F(CupomPedidoTest, VehicleInformationAndDebtConfession) {
  // With nothing configured, each of the three blocks adds no lines at all, not even a rule.
  EXPECT_TRUE(Bloco(&TCupomPedidoESCPOS::ImprimirVeiculo).empty());
  EXPECT_TRUE(Bloco(&TCupomPedidoESCPOS::ImprimirInfComplementares).empty());
  EXPECT_TRUE(Bloco(&TCupomPedidoESCPOS::ImprimirConfissaoDivida).empty());

  configuracao_->DadosVenda.Veiculo.Placa = "ABC1D23";
  // An empty Km still prints its label.
  configuracao_->DadosVenda.Veiculo.Km = "";
  configuracao_->DadosVenda.Cliente = "Maria Souza";
  configuracao_->ConfissaoDivida = true;
  // The semicolon becomes a CR LF and the trailing ESC is dropped.
  nfe_.infAdic.infCpl = "Mesa 4;Pedido 57\x1B";
  EXPECT_EQ(Bloco(&TCupomPedidoESCPOS::ImprimirVeiculo),
            (std::vector<std::string>{FN + CE + NL + "PLACA: ABC1D23     KM: " + ND, LS}));
  EXPECT_EQ(Bloco(&TCupomPedidoESCPOS::ImprimirInfComplementares),
            (std::vector<std::string>{FP + "Mesa 4\r\nPedido 57", LS}));
  // The confession block: the fixed text in FN, blank FN lines for space, then a centred 37-dash
  // rule to sign over, with the customer's name under it.
  EXPECT_EQ(Bloco(&TCupomPedidoESCPOS::ImprimirConfissaoDivida),
            (std::vector<std::string>{FN, FN + "EU  CONFESSO  A   DIVIDA  E  PROMETO RESGATA-LA",
                                      FN + "NO(s) VENCIMENTOS ACIMA INFORMADOS.",
                                      FN + "O  precos  estao   sujeitos   a  reajuste   sem", FN + "previo aviso.", FN,
                                      FN, FN, FN, CE + FN + std::string(37, '-'), CE + FN + "Maria Souza", LS}));
}

}  // namespace
}  // namespace vexa

namespace vexa {
namespace {

// An authorised NFC-e as the authority returns it (key of 44 digits, protocol), trimmed to what the DANFCe reads.
const char kNfeProc[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<nfeProc xmlns="http://www.portalfiscal.inf.br/nfe" versao="4.00"><NFe><infNFe Id="NFe35261212345678000195650010000004211000004219" versao="4.00">
<ide><cUF>35</cUF><cNF>00000421</cNF><natOp>VENDA</natOp><mod>65</mod><serie>1</serie><nNF>421</nNF><dhEmi>2026-12-14T12:30:00-03:00</dhEmi><tpNF>1</tpNF><idDest>1</idDest><cMunFG>3509502</cMunFG><tpImp>4</tpImp><tpEmis>1</tpEmis><cDV>9</cDV><tpAmb>1</tpAmb><finNFe>1</finNFe><indFinal>1</indFinal><indPres>1</indPres><procEmi>0</procEmi><verProc>1.0</verProc></ide>
<emit><CNPJ>12345678000195</CNPJ><xNome>Cantina Comercio de Alimentos Ltda</xNome><xFant>Cantina</xFant><enderEmit><xLgr>Rua das Flores</xLgr><nro>120</nro><xBairro>Centro</xBairro><cMun>3509502</cMun><xMun>Campinas</xMun><UF>SP</UF><CEP>13010020</CEP><fone>1932345678</fone></enderEmit><IE>123456789</IE><CRT>1</CRT></emit>
<det nItem="1"><prod><cProd>123</cProd><cEAN>SEM GTIN</cEAN><xProd>Pizza Calabresa</xProd><NCM>19059090</NCM><CFOP>5102</CFOP><uCom>UN</uCom><qCom>2.0000</qCom><vUnCom>45.9000000000</vUnCom><vProd>91.80</vProd><cEANTrib>SEM GTIN</cEANTrib><uTrib>UN</uTrib><qTrib>2.0000</qTrib><vUnTrib>45.9000000000</vUnTrib><indTot>1</indTot></prod><imposto><ICMS><ICMSSN102><orig>0</orig><CSOSN>102</CSOSN></ICMSSN102></ICMS></imposto></det>
<total><ICMSTot><vBC>0.00</vBC><vICMS>0.00</vICMS><vICMSDeson>0.00</vICMSDeson><vFCP>0.00</vFCP><vBCST>0.00</vBCST><vST>0.00</vST><vFCPST>0.00</vFCPST><vFCPSTRet>0.00</vFCPSTRet><vProd>91.80</vProd><vFrete>0.00</vFrete><vSeg>0.00</vSeg><vDesc>0.00</vDesc><vII>0.00</vII><vIPI>0.00</vIPI><vIPIDevol>0.00</vIPIDevol><vPIS>0.00</vPIS><vCOFINS>0.00</vCOFINS><vOutro>0.00</vOutro><vNF>91.80</vNF><vTotTrib>12.34</vTotTrib></ICMSTot></total>
<transp><modFrete>9</modFrete></transp>
<pag><detPag><tPag>01</tPag><vPag>100.00</vPag></detPag><vTroco>8.20</vTroco></pag>
<infAdic><infCpl>Mesa 4;Obrigado</infCpl></infAdic>
</infNFe></NFe>
<protNFe versao="4.00"><infProt><tpAmb>1</tpAmb><verAplic>SP_NFCE</verAplic><chNFe>35261212345678000195650010000004211000004219</chNFe><dhRecbto>2026-12-14T12:30:05-03:00</dhRecbto><nProt>135260000012345</nProt><digVal>abc=</digVal><cStat>100</cStat><xMotivo>Autorizado o uso da NF-e</xMotivo></infProt></protNFe></nfeProc>)";

// Builds the full document from a parsed authorised NFC-e instead of the base fixture's items.
class DANFCeTest : public CupomPedidoTest {
protected:
  void SetUp() override {
    CupomPedidoTest::SetUp();
    // Replaces the items and totals that the base SetUp put in nfe_; the base configuration is
    // kept and extended below.
    nfe_ = nfe::ReadXml(kNfeProc);
    configuracao_->DadosVenda.Pedido = 57;
    configuracao_->DadosVenda.Caixa = 2;
    configuracao_->DadosVenda.Vendedor = "Joao";
    // The QR code text the document prints; the print test searches the output for it.
    configuracao_->DadosNFCe.QRCode = "https://qr.exemplo/?p=1";
  }

  // Builds the document's lines without printing; the via flag selects which copy label appears.
  std::vector<std::string> Montar(TMarcaImpressora marca, bool viaConsumidor = true) {
    TCupomDANFCeESCPOS danfce(*configuracao_, nfe_);
    configuracao_->Marca = marca;
    danfce.ViaConsumidor = viaConsumidor;
    danfce.Montar();
    return danfce.Linhas;
  }

  // True when any line contains the piece. The tests check fragments instead of whole documents.
  static bool Tem(const std::vector<std::string>& linhas, const std::string& trecho) {
    for (const auto& linha : linhas)
      if (linha.find(trecho) != std::string::npos) return true;
    return false;
  }
};

TEST_F(DANFCeTest, AnAuthorisedDocumentPrintsItsKeyProtocolAndQrCode) {
  const auto linhas = Montar(TMarcaImpressora::iDaruma);
  // The 44-digit key printed in groups of four.
  EXPECT_TRUE(Tem(linhas, FP + "3526 1212 3456 7800 0195 6500 1000 0004 2110 0000 4219" + FN));
  // The number is padded to 9 digits and the series to 3.
  EXPECT_TRUE(Tem(linhas, ND + FP + CE + "N\xFAmero 000000421 S\xE9rie 001 Emiss\xE3o 14/12/2026 12:30:00"));
  EXPECT_TRUE(Tem(linhas, FP + "135260000012345 14/12/2026 12:30:05" + FN));
  // 100 paid against 91,80 gives a change of 8,20, printed with a minus.
  EXPECT_TRUE(Tem(linhas, FP + NL + "Troco R$" + B(44) + "-8,20" + ND));
  EXPECT_TRUE(Tem(linhas, FP + "Mesa 4\r\nObrigado"));
  EXPECT_TRUE(Tem(linhas, FN + CE + "Via Consumidor"));
  EXPECT_FALSE(Tem(linhas, "HOMOLOGA"));
  EXPECT_FALSE(Tem(linhas, "CONTING"));
  // The last line holds only these two bytes.
  EXPECT_EQ(linhas.back(), "\x1B\x6D");
  // The establishment copy is checked only for its via label.
  EXPECT_TRUE(Tem(Montar(TMarcaImpressora::iDaruma, false), FN + CE + "Via Estabelecimento"));
}

// 64 columns hold the emission and tax lines; at 57 the register number and the amount would be cut
// ("CAIXA: 0", "12,3"), so they go whole to a line of their own.
TEST_F(DANFCeTest, EmissionAndTaxLinesKeepTheirNumbersWholeAtBothWidths) {
  // This file's constants belong to iDaruma, so iEpson's FP and NL are written out here.
  const std::string fpEpson =
      "\x1B\x4D"
      "1";
  const std::string nlEpson =
      "\x1B\x45"
      "1";
  const auto epson = Montar(TMarcaImpressora::iEpson);
  // At 64 columns the emission line fills all 64: 50 characters up to the order number plus 14 for
  // the register.
  EXPECT_TRUE(Tem(epson, fpEpson + nlEpson + "EMISSAO..: 14/12/2026 12:30:00   Nr PEDIDO: 000057    CAIXA: 002"));
  EXPECT_TRUE(Tem(epson, fpEpson + "Tributos Totais Incidentes (Lei Federal 12.741/2012)" + B(7) + "12,34"));

  const auto daruma = Montar(TMarcaImpressora::iDaruma);
  // At 57 those 64 characters would not fit, so CAIXA: 002 goes whole to a second line, right
  // aligned after 47 blanks: 47 + 10 = 57.
  EXPECT_TRUE(Tem(daruma, FP + NL + "EMISSAO..: 14/12/2026 12:30:00   Nr PEDIDO: 000057\r\n" + B(47) + "CAIXA: 002"));
  // The tax label is 52 characters; with a blank and 12,34 the line would need 58, so the amount
  // moves below after 52 blanks.
  EXPECT_TRUE(Tem(daruma, FP + "Tributos Totais Incidentes (Lei Federal 12.741/2012)\r\n" + B(52) + "12,34"));
  // The other spread lines of the document fit and stay on one line.
  EXPECT_TRUE(Tem(daruma, FP + "www.vexatecnologia.com.br" + B(3) + "Vexa Tecnologia (11)4000-0000"));
}

TEST_F(DANFCeTest, HomologationAndContingencyNoticesAndNoProtocolOffline) {
  // Homologation environment with offline contingency: both notices print and the protocol is left
  // out.
  nfe_.ide.tpAmb = 2;
  nfe_.ide.tpEmis = 9;
  const auto linhas = Montar(TMarcaImpressora::iDaruma);
  EXPECT_TRUE(Tem(linhas, FP + CE + NL + "EMITIDA EM AMBIENTE DE HOMOLOGA\xC7\xC3O - SEM VALOR FISCAL"));
  EXPECT_TRUE(Tem(linhas, FN + CE + NL + "EMITIDA EM CONTING\xCANCIA"));
  EXPECT_FALSE(Tem(linhas, "Protocolo"));
  EXPECT_FALSE(Tem(linhas, "135260000012345"));
  const auto homologacao = std::find_if(linhas.begin(), linhas.end(),
                                        [](const std::string& l) { return l.find("HOMOLOGA") != std::string::npos; });
  const auto contingencia = std::find_if(linhas.begin(), linhas.end(),
                                         [](const std::string& l) { return l.find("CONTING") != std::string::npos; });
  // The homologation notice comes before the contingency one.
  EXPECT_LT(homologacao, contingencia);

  // Another contingency kind was authorised: notice and protocol both print.
  nfe_.ide.tpAmb = 1;
  // Authorised contingency emission: the notice stays and the protocol prints.
  nfe_.ide.tpEmis = 6;
  const auto outra = Montar(TMarcaImpressora::iDaruma);
  EXPECT_FALSE(Tem(outra, "HOMOLOGA"));
  EXPECT_TRUE(Tem(outra, FN + CE + NL + "EMITIDA EM CONTING\xCANCIA"));
  EXPECT_TRUE(Tem(outra, FP + "135260000012345 14/12/2026 12:30:05" + FN));
}

TEST_F(DANFCeTest, TheWholeDocumentGoesOutInOnePrint) {
  // A per-process name, removed both before and after use.
  const std::string arquivo =
      (std::filesystem::temp_directory_path() / ("danfce-" + std::to_string(::getpid()) + ".bin")).string();
  std::filesystem::remove(arquivo);
  configuracao_->Porta = "FILE:" + arquivo;
  // The lines as built, used to predict what Imprimir sends.
  const auto linhas = Montar(TMarcaImpressora::iEpson);
  // A second document from the same data; its print must equal the first one's lines joined by CR
  // LF.
  TCupomDANFCeESCPOS danfce(*configuracao_, nfe_);
  danfce.Imprimir();
  std::ifstream entrada(arquivo, std::ios::binary);
  const std::string conteudo{std::istreambuf_iterator<char>(entrada), std::istreambuf_iterator<char>()};
  // Removed before the checks, so no file stays behind whatever they find.
  std::filesystem::remove(arquivo);
  std::string esperado;
  for (std::size_t n = 0; n < linhas.size(); ++n) esperado += (n ? "\r\n" : "") + linhas[n];
  EXPECT_EQ(conteudo, esperado);
  // The QR code's text reaches the print.
  EXPECT_NE(conteudo.find("https://qr.exemplo/?p=1"), std::string::npos);
}

}  // namespace
}  // namespace vexa

namespace vexa {
namespace {

// A sale with a consumer, a discounted item, change and approximate taxes, as the authority returns it.
const char kNfeProcCompleto[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<nfeProc xmlns="http://www.portalfiscal.inf.br/nfe" versao="4.00"><NFe><infNFe Id="NFe35261212345678000195650010000004221000004224" versao="4.00">
<ide><cUF>35</cUF><cNF>00000422</cNF><natOp>VENDA</natOp><mod>65</mod><serie>1</serie><nNF>422</nNF><dhEmi>2026-12-14T20:15:42-03:00</dhEmi><tpNF>1</tpNF><idDest>1</idDest><cMunFG>3509502</cMunFG><tpImp>4</tpImp><tpEmis>1</tpEmis><cDV>4</cDV><tpAmb>1</tpAmb><finNFe>1</finNFe><indFinal>1</indFinal><indPres>1</indPres><procEmi>0</procEmi><verProc>1.0</verProc></ide>
<emit><CNPJ>12345678000195</CNPJ><xNome>Cantina Comercio de Alimentos Ltda</xNome><xFant>Cantina da Pra&#231;a</xFant><enderEmit><xLgr>Rua das Flores</xLgr><nro>120</nro><xCpl>Loja 2</xCpl><xBairro>Centro</xBairro><cMun>3509502</cMun><xMun>Campinas</xMun><UF>SP</UF><CEP>13010020</CEP><fone>1932345678</fone></enderEmit><IE>110042490114</IE><CRT>1</CRT></emit>
<dest><CPF>12345678909</CPF><xNome>Maria Souza</xNome><enderDest><xLgr>Rua A</xLgr><nro>10</nro><xBairro>Jardim Bras&#237;lia</xBairro><cMun>3509502</cMun><xMun>Campinas</xMun><UF>SP</UF></enderDest><indIEDest>9</indIEDest></dest>
<det nItem="1"><prod><cProd>123</cProd><cEAN>SEM GTIN</cEAN><xProd>Pizza Calabresa Grande</xProd><NCM>19059090</NCM><CFOP>5102</CFOP><uCom>UN</uCom><qCom>2.0000</qCom><vUnCom>45.9000000000</vUnCom><vProd>91.80</vProd><cEANTrib>SEM GTIN</cEANTrib><uTrib>UN</uTrib><qTrib>2.0000</qTrib><vUnTrib>45.9000000000</vUnTrib><vDesc>1.80</vDesc><indTot>1</indTot></prod><imposto><ICMS><ICMSSN102><orig>0</orig><CSOSN>102</CSOSN></ICMSSN102></ICMS></imposto></det>
<det nItem="2"><prod><cProd>45</cProd><cEAN>7891234567895</cEAN><xProd>Suco de Laranja</xProd><NCM>20091200</NCM><CFOP>5102</CFOP><uCom>KG</uCom><qCom>1.5000</qCom><vUnCom>10.0000000000</vUnCom><vProd>15.00</vProd><cEANTrib>7891234567895</cEANTrib><uTrib>KG</uTrib><qTrib>1.5000</qTrib><vUnTrib>10.0000000000</vUnTrib><indTot>1</indTot></prod><imposto><ICMS><ICMSSN102><orig>0</orig><CSOSN>102</CSOSN></ICMSSN102></ICMS></imposto></det>
<total><ICMSTot><vBC>0.00</vBC><vICMS>0.00</vICMS><vICMSDeson>0.00</vICMSDeson><vFCP>0.00</vFCP><vBCST>0.00</vBCST><vST>0.00</vST><vFCPST>0.00</vFCPST><vFCPSTRet>0.00</vFCPSTRet><vProd>106.80</vProd><vFrete>0.00</vFrete><vSeg>0.00</vSeg><vDesc>1.80</vDesc><vII>0.00</vII><vIPI>0.00</vIPI><vIPIDevol>0.00</vIPIDevol><vPIS>0.00</vPIS><vCOFINS>0.00</vCOFINS><vOutro>0.00</vOutro><vNF>105.00</vNF><vTotTrib>12.34</vTotTrib></ICMSTot></total>
<transp><modFrete>9</modFrete></transp>
<pag><detPag><tPag>01</tPag><vPag>100.00</vPag></detPag><detPag><tPag>03</tPag><vPag>10.00</vPag></detPag><vTroco>5.00</vTroco></pag>
<infAdic><infCpl>Mesa 4;Obrigado pela prefer&#234;ncia</infCpl></infAdic>
</infNFe></NFe>
<protNFe versao="4.00"><infProt><tpAmb>1</tpAmb><verAplic>SP_NFCE</verAplic><chNFe>35261212345678000195650010000004221000004224</chNFe><dhRecbto>2026-12-14T20:15:47-03:00</dhRecbto><nProt>135260000012346</nProt><digVal>abc=</digVal><cStat>100</cStat><xMotivo>Autorizado o uso da NF-e</xMotivo></infProt></protNFe></nfeProc>)";

// The configuration the DANFCe chooser passes is its own, derived from the order receipts' one.
class TConfiguracaoDANFCeTeste : public TConfiguracaoImpressaoPedido {
public:
  // An extra field the base configuration lacks; the test passes this object through a base
  // reference.
  std::string Logo = "logo.bmp";
};

struct MarcaCase {
  const char* Text;
  TMarcaImpressora Marca;
};

class DANFCeCompletoTest : public CupomPedidoTest, public testing::WithParamInterface<MarcaCase> {
protected:
  void SetUp() override {
    CupomPedidoTest::SetUp();
    // One file per process and brand.
    arquivo_ = std::filesystem::temp_directory_path() /
               ("danfce-" + std::to_string(::getpid()) + "-" + GetParam().Text + ".bin");
    std::filesystem::remove(arquivo_);
    nfe_ = nfe::ReadXml(kNfeProcCompleto);
    // A derived configuration built for this test, separate from the base fixture's configuracao_.
    configuracao_danfce_ = std::make_unique<TConfiguracaoDANFCeTeste>();
    auto& c = *configuracao_danfce_;
    c.Marca = GetParam().Marca;
    c.Porta = "FILE:" + arquivo_.string();
    // Item adjustments and the debt confession are turned on, so the kept prints include those
    // blocks.
    c.ImprimeDescAcrescItem = true;
    c.ConfissaoDivida = true;
    c.DadosVenda.Cliente = "Maria Souza";
    c.DadosVenda.Vendedor = "Joao";
    c.DadosVenda.Pedido = 57;
    c.DadosVenda.Caixa = 2;
    c.DadosVenda.Veiculo.Placa = "ABC1D23";
    c.DadosVenda.Veiculo.Km = "12500";
    c.DadosNFCe.QRCode =
        "https://www.nfce.fazenda.sp.gov.br/qrcode?p=35261212345678000195650010000004221000004224|2|1|1|ABC";
  }
  // Removes the file before the base teardown runs.
  void TearDown() override {
    std::filesystem::remove(arquivo_);
    CupomPedidoTest::TearDown();
  }

  std::filesystem::path arquivo_;
  std::unique_ptr<TConfiguracaoDANFCeTeste> configuracao_danfce_;
  // The kept prints do not follow the maker's defaults.
  std::shared_ptr<mardo::test::TConfiguracoesTeste> configuracoes_ = [] {
    auto configuracoes = std::make_shared<mardo::test::TConfiguracoesTeste>();
    configuracoes->Definir("Fabricante", "Site", "www.exemplo.com.br");
    configuracoes->Definir("Fabricante", "Telefone", "(11)3000-1000");
    return configuracoes;
  }();
  mardo::test::TGuardaConfiguracoes guarda_{configuracoes_};
};

TEST_P(DANFCeCompletoTest, PrintsTheWholeDocumentAsKept) {
  // Binds a base reference to the derived configuration, which is the type the document
  // constructor takes.
  const TConfiguracaoImpressaoPedido& configuracao = *configuracao_danfce_;
  TCupomDANFCeESCPOS danfce(configuracao, nfe_);
  danfce.Imprimir();
  const std::string conteudo = mardo::test::LerArquivo(arquivo_);
  // The consumer, then the debt confession with the customer's name to sign, then the QR code.
  const auto consumidor = conteudo.find("CPF: 123.456.789-09");
  const auto confissao = conteudo.find("EU  CONFESSO  A   DIVIDA");
  // The signature rule is searched for only after the confession begins, so only a rule at or
  // after it can match.
  const auto assinatura = conteudo.find(std::string(37, '-') + "\r\n", confissao);
  const auto qrcode = conteudo.find("Consulta via leitor de QR Code");
  // ASSERT stops the test here if the consumer is missing, before npos can enter the order
  // comparisons.
  ASSERT_NE(consumidor, std::string::npos);
  EXPECT_LT(consumidor, confissao);
  EXPECT_LT(confissao, assinatura);
  EXPECT_LT(assinatura, qrcode);
  // The customer's name must come after the signature rule.
  EXPECT_NE(conteudo.find("Maria Souza", assinatura), std::string::npos);
  // The bytes must match the kept print for this brand.
  mardo::test::ConfereComGuardado(conteudo, std::string("danfce-") + GetParam().Text + ".bin");
}

// One kept print per brand.
INSTANTIATE_TEST_SUITE_P(Marcas, DANFCeCompletoTest,
                         testing::Values(MarcaCase{"epson", TMarcaImpressora::iEpson},
                                         MarcaCase{"bematech", TMarcaImpressora::iBematech},
                                         MarcaCase{"daruma", TMarcaImpressora::iDaruma},
                                         MarcaCase{"diebold", TMarcaImpressora::iDiebold}),
                         mardo::test::CaseNameOfText());

}  // namespace
}  // namespace vexa
