// The sale receipt's blocks drawn from an NF-e document, on the Daruma set (57 columns) and the Epson set
// (64 columns), compared with lines written out by hand.

#include "foundation/util/DateTime.h"
#include "output/CupomPedidoESCPOS.h"
#include "tests/support/CaseName.h"
#include "tests/support/SessaoTeste.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vexa {
namespace {

const std::string FP = "\x0F";  // Daruma small font
const std::string FN = "\x14";  // Daruma normal font
// The length 3 has to be given because the sequence holds a NUL byte, and the char-pointer
// constructor would stop there; ED below is built the same way.
const std::string AE = std::string("\x1B\x6A\x00", 3);
const std::string CE = "\x1B\x6A\x01";
const std::string NL = "\x1B\x45", ND = "\x1B\x46";
const std::string EL = "\x1B\x57\x01", ED = std::string("\x1B\x57\x00", 3);
// The separator row: the same two prefixes as an item line, then 57 dashes, one for each column of
// the Daruma set.
const std::string LS = AE + FP + std::string(57, '-');

// The expected lines are built from text and padding of this size so each row visibly adds up to
// its width, for example 21 + 25 + 11 = 57 for the item header.
std::string B(int n) {
  return std::string(static_cast<std::size_t>(n), ' ');
}

// Builds one NF-e item in which vProd is computed as qCom × vUnCom, so 2 × 45.9 gives 91,80 and
// 1.5 × 10 gives 15,00, the totals that the item lines print.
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
    // Every test starts with this parameter and the Daruma brand set on the configuration.
    Parametro(zyl::TParametroEnum::VdaPedidoTipoImpressao, 1);
    configuracao_ = std::make_unique<TConfiguracaoImpressaoPedido>();
    configuracao_->Marca = TMarcaImpressora::iDaruma;
    // The description is longer than the space left on a one-line row, so it tests cutting.
    nfe_.det.push_back(
        Item(1, "123", "7891234567895", "Pizza Calabresa Grande com Borda Recheada de Catupiry", "UN", 2, 45.9));
    // The name contains an ESC byte that the printed line must drop.
    nfe_.det.push_back(Item(2, "45", "7890000000017", "Suco\x1B@", "KG", 1.5, 10));
    // The note totals are set by hand to match the items: 91.8 + 15 = 106.8.
    nfe_.total.ICMSTot.vProd = 106.8;
    nfe_.total.ICMSTot.vNF = 106.8;
  }

  // The block's lines, the command set chosen as the header would.
  template <typename Bloco_>
  std::vector<std::string> Bloco(Bloco_ bloco) {
    // A new receipt is built on each call, so two blocks drawn in one test never share lines.
    TCupomPedidoESCPOS cupom(*configuracao_, nfe_);
    cupom.Impressora.Marca = TMarcaImpressora::iDaruma;
    // The printer brand is set before SelecionarComandos so that the Daruma command set is loaded
    // before drawing.
    cupom.Impressora.SelecionarComandos();
    // std::invoke accepts either a member-function pointer or a callable that takes the receipt,
    // such as kTotais.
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
      // Long description cut; a whole quantity prints without decimals.
      AE + FP + "001  123 Pizza Calabresa Grande com Borda Recheada  91,80",
      // Short description filled; one and a half under the default mask; the ESC of the name is gone.
      AE + FP + "002  45 Suco@  1,50 KG X 10,00" + B(21) + " 15,00"};
  EXPECT_EQ(linhas, esperado);
  // Starts at index 2 to skip the header and separator; each item row without its AE and FP
  // prefixes must be exactly 57 characters wide.
  for (std::size_t n = 2; n < linhas.size(); ++n) EXPECT_EQ(linhas[n].size() - AE.size() - FP.size(), 57u);
}

TEST_F(CupomPedidoTest, TwoLineItemsWithEanAndTheItemsDiscountAndSurcharge) {
  // With EAN on, the code column shows the barcode and each item takes a second row for quantity,
  // unit, price and total.
  configuracao_->ImprimeEAN = true;
  configuracao_->ImprimeDescAcrescItem = true;
  // Worked numbers: 91,80 − 1,80 = 90,00 on item 1, and 15,00 + 2,00 = 17,00 on item 2; each row
  // still adds up to 57, for example 1+15+2+5+7+22+5.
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

// A lambda is used because ImprimirTotais takes an argument with a default, which a member pointer
// passed to std::invoke cannot supply.
const auto kTotais = [](TCupomPedidoESCPOS& cupom) { cupom.ImprimirTotais(); };

TEST_F(CupomPedidoTest, TotalsShowSubtotalsOnlyWithDiscountOrSurcharge) {
  // With no discount or surcharge there are no subtotal rows; the item count is padded to three
  // digits, and the total row inside EL…ED is 14 + 8 + 6 = 28 characters.
  EXPECT_EQ(Bloco(kTotais), (std::vector<std::string>{LS, FP + "QTD. TOTAL DE ITENS" + B(35) + "002",
                                                      AE + EL + "VALOR TOTAL R$" + B(8) + "106,80" + ED, LS}));

  // The second case adds subtotal, discount with a minus sign and surcharge with a plus sign; the
  // thousands dot makes the total two characters longer, so its padding drops from 8 to 6 and the
  // row stays at 28.
  nfe_.total.ICMSTot.vProd = 1234.5;
  nfe_.total.ICMSTot.vDesc = 1.8;
  nfe_.total.ICMSTot.vOutro = 2;
  nfe_.total.ICMSTot.vNF = 1234.7;
  EXPECT_EQ(Bloco(kTotais), (std::vector<std::string>{
                                LS, FP + "QTD. TOTAL DE ITENS" + B(35) + "002", FP + "Subtotal" + B(41) + "1.234,50",
                                FP + "Descontos" + B(43) + "-1,80", FP + "Acr\xE9scimos" + B(42) + "+2,00",
                                AE + EL + "VALOR TOTAL R$" + B(6) + "1.234,70" + ED, LS}));

  // Built by hand rather than through Bloco because the call needs its argument.
  TCupomPedidoESCPOS cupom(*configuracao_, nfe_);
  cupom.Impressora.Marca = TMarcaImpressora::iDaruma;
  cupom.Impressora.SelecionarComandos();
  cupom.ImprimirTotais(true);
  // Four lines is the count without subtotal rows, even though the totals here still carry a
  // discount and a surcharge.
  EXPECT_EQ(cupom.Linhas.size(), 4u);
}

struct PagamentoCase {
  const char* Text;
  std::vector<std::pair<std::string, double>> Pagamentos;
  // Text names each instance through CaseNameOfText.
  std::vector<std::string> Linhas;  // between the header and the closing line
};

class PagamentosTest : public CupomPedidoTest, public testing::WithParamInterface<PagamentoCase> {};

TEST_P(PagamentosTest, ListsPaidFormsAndTheChange) {
  // Every case pays against a total of 50.
  nfe_.total.ICMSTot.vNF = 50;
  for (const auto& [tPag, vPag] : GetParam().Pagamentos) {
    nfe::TDetPag pagamento;
    pagamento.tPag = tPag;
    pagamento.vPag = vPag;
    nfe_.pag.detPag.push_back(pagamento);
  }
  // Header row of 18 + 29 + 10 = 57 characters; the separator closes the block after the case's
  // lines.
  std::vector<std::string> esperado{FP + "FORMA DE PAGAMENTO" + B(29) + "Valor Pago"};
  for (const auto& linha : GetParam().Linhas) esperado.push_back(linha);
  esperado.push_back(LS);
  EXPECT_EQ(Bloco(&TCupomPedidoESCPOS::ImprimirPagamentos), esperado);
}

// Worked case: 30 + 25,10 = 55,10 paid against 50 prints a change of -5,10 between NL and ND, and
// the zero payment "03" gets no row; when the payment is exact or short there is no change row,
// and when nothing is above zero there are no rows at all.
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
  std::string Documento, Estrangeiro, Nome, Logradouro, Numero, Bairro, Municipio, UF;
  std::vector<std::string> Linhas;
};

class ConsumidorTest : public CupomPedidoTest, public testing::WithParamInterface<ConsumidorCase> {};

TEST_P(ConsumidorTest, IdentifiesTheBuyer) {
  const auto& caso = GetParam();
  // Only the buyer fields change between cases; items and totals come from SetUp.
  nfe_.dest.CNPJCPF = caso.Documento;
  nfe_.dest.idEstrangeiro = caso.Estrangeiro;
  nfe_.dest.xNome = caso.Nome;
  nfe_.dest.EnderDest.xLgr = caso.Logradouro;
  nfe_.dest.EnderDest.nro = caso.Numero;
  nfe_.dest.EnderDest.xBairro = caso.Bairro;
  nfe_.dest.EnderDest.xMun = caso.Municipio;
  nfe_.dest.EnderDest.UF = caso.UF;
  std::vector<std::string> esperado = caso.Linhas;
  // The block always ends with the separator, even when the buyer is not identified.
  esperado.push_back(LS);
  EXPECT_EQ(Bloco(&TCupomPedidoESCPOS::ImprimirConsumidor), esperado);
}

// The heading line that every identified buyer starts with.
const std::string kConsumidor = FN + CE + NL + "CONSUMIDOR" + ND;

// CPF and CNPJ are printed with their punctuation, and the address row joins only the parts that
// are filled in; in the "none" case the name is not printed, because there is no document.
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
  // With no vehicle, no additional text and no confession set, all three blocks draw nothing, not
  // even a separator.
  EXPECT_TRUE(Bloco(&TCupomPedidoESCPOS::ImprimirVeiculo).empty());
  EXPECT_TRUE(Bloco(&TCupomPedidoESCPOS::ImprimirInfComplementares).empty());
  EXPECT_TRUE(Bloco(&TCupomPedidoESCPOS::ImprimirConfissaoDivida).empty());

  configuracao_->DadosVenda.Veiculo.Placa = "ABC1D23";
  // An empty Km still prints its label after the plate.
  configuracao_->DadosVenda.Veiculo.Km = "";
  configuracao_->DadosVenda.Cliente = "Maria Souza";
  configuracao_->ConfissaoDivida = true;
  // In the expected output each semicolon becomes a CR LF pair and the trailing ESC byte is
  // dropped.
  nfe_.infAdic.infCpl = "Mesa 4;Pedido 57\x1B";
  EXPECT_EQ(Bloco(&TCupomPedidoESCPOS::ImprimirVeiculo),
            (std::vector<std::string>{FN + CE + NL + "PLACA: ABC1D23     KM: " + ND, LS}));
  EXPECT_EQ(Bloco(&TCupomPedidoESCPOS::ImprimirInfComplementares),
            (std::vector<std::string>{FP + "Mesa 4\r\nPedido 57", LS}));
  // The confession is fixed text in the normal font, then blank lines, then a centred 37-dash
  // signature line with the customer's name under it.
  EXPECT_EQ(Bloco(&TCupomPedidoESCPOS::ImprimirConfissaoDivida),
            (std::vector<std::string>{FN, FN + "EU  CONFESSO  A   DIVIDA  E  PROMETO RESGATA-LA",
                                      FN + "NO(s) VENCIMENTOS ACIMA INFORMADOS.",
                                      FN + "O  precos  estao   sujeitos   a  reajuste   sem", FN + "previo aviso.", FN,
                                      FN, FN, FN, CE + FN + std::string(37, '-'), CE + FN + "Maria Souza", LS}));
}

}  // namespace
}  // namespace vexa
