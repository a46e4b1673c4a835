/*
 * Checks the tax figures an order item gets from CalcularTributos: CFOP, ICMS, the interstate
 * difference and its poverty fund, IPI, PIS and COFINS. SetUp fills the nature table for both
 * person kinds and both regimes. It replaces the ICMS rate lookup with a fixed table, pins the
 * clock and adds products priced 100, so every base is 100. Item adds one unit of a product, takes
 * the last line of the list and calculates its taxes. ClienteEmSaoPaulo must run before Item for
 * the sale to become interstate, and TearDown removes the hook and the clock before the base
 * fixture tears down.
 */
#include "catalog/taxes/TributacaoItem.h"
#include "foundation/util/Clock.h"
#include "orders/items/TributacaoItemPedido.h"
#include "tests/orders/items/ItemPedidoTeste.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace vexa::test {
namespace {

// Nature 1 classifies resale goods of ICMS kind 0: within the state CST 00 and CFOP 5102, between states
// CST 00 and CFOP 6102, for individuals and companies of both regimes. The ICMS rates come from a table of
// the test: 18% inside MT, 12% from MT to SP, 18% in SP with 2% of poverty fund.
class TributacaoItemPedidoTest : public ItemPedidoTest {
protected:
  // Customer id that ClienteEmSaoPaulo saves and then puts on the order.
  static constexpr int kClienteSP = 2;

  void SetUp() override {
    ItemPedidoTest::SetUp();
    // Copies the current company data and changes only its tax regime to the normal one, so the
    // other company fields stay as the base fixture left them.
    TDadosEmpresaAtual empresa = DadosEmpresaAtual();
    empresa.CRT = nfe::TRegimeTributario::crtRegimeNormal;
    SetDadosEmpresaAtual(empresa);
    // Empties the nature and CNAE tables, so rows left by another test cannot match the item's
    // key.
    Limpar({"TEstNaturezaTributacao", "TGerCNAE"});
    // Eight rows (2 person kinds × 2 regimes × 2 destinations), all of nature 1, model 55 and
    // group 1. 'I' (inside the state) gets CFOP 5102 and 'F' (outside) gets 6102, so any customer
    // and regime finds a treatment.
    for (const char* pessoa : {"F", "J"})
      for (const char* regime : {"0", "1"})
        for (const auto& [destino, cfop] : {std::pair{"I", "5102"}, std::pair{"F", "6102"}})
          Exec(std::string("INSERT INTO TEstNaturezaTributacao (Empresa, IdNatureza, RegimeTributario, ModeloDF, "
                           "TipoPessoa, LocalDestinatario, IdGrupoTipo, Revendedor, TipoICMS, SituacaoTributaria, "
                           "CFOP) VALUES (1, 1, '") +
               regime + "', '55', '" + pessoa + "', '" + destino + "', 1, 'N', 0, '00', '" + cfop + "')");
    // PIS/COFINS group 6 exits with PIS CST 06 and COFINS CST 05 at 1.65% and 7.6%; product 12 is
    // tied to it below.
    Exec(
        "INSERT INTO TEstGrupoPisCofins (Empresa, IdGrupoPisCofins, Descricao, saida_pis_cst, saida_pis_aliq, "
        "saida_cofins_cst, saida_cofins_aliq) VALUES (1, 6, 'ALIQUOTA ZERO', '06', 1.65, '05', 7.6)");
    // Replaces the rate lookup. On a base of 100, the 18 gives 18 of ICMS inside MT. For SP, the
    // interstate 12 against the destination's 18 leaves 6 of difference, plus 2 of fund.
    SetBuscaAliquotasICMS([](int32_t, const std::string& origem, const std::string& destino, TIcmsInterestadual& r) {
      // Resets every field first, so a rate not set here reads as zero rather than as a value from
      // an earlier call.
      r = TIcmsInterestadual{};
      r.AliqVenda = 18;
      if (destino == "SP") {
        r.AliqCompra = 12;
        r.AliqFCPDestino = 2;
      }
      r.UFOrigem = origem;
      r.UFDestino = destino;
    });
    // 2026: the destination state takes the whole difference.
    relogio_ = std::make_unique<zyl::TClockOverride>(std::make_shared<zyl::TFixedClock>(zyl::EncodeDate(2026, 3, 10)));
    Produto(10, "ARROZ", 100);
    // The two extra strings are appended to the product insert's column and value lists and mark
    // product 11 as imported. The interstate test expects that product to come out with foreign
    // origin and a 4% rate.
    Produto(11, "VINHO", 100, ", Importacao", ", 'S'");
    Produto(12, "PAO", 100);
    // Ties product 12 to PIS/COFINS group 6 for company 1.
    Exec("INSERT INTO TEstProdutoEmpresa (Empresa, IdProduto, IdGrupoPisCofins) VALUES (1, 12, 6)");
  }
  void TearDown() override {
    // Drops the clock override and the rate hook before anything else, so the next test starts
    // with the real clock and lookup.
    relogio_.reset();
    SetBuscaAliquotasICMS(nullptr);
    // Before the nature they hang from is deleted by the next set-up.
    Exec("DELETE FROM TEstNaturezaTributacao");
    ItemPedidoTest::TearDown();
  }

  // The order goes to a customer in São Paulo.
  void ClienteEmSaoPaulo() {
    std::unique_ptr<TCliente> cliente = zyl::NewRecord<TCliente>();
    cliente->IdCliente = kClienteSP;
    cliente->Nome = "PAULISTA";
    cliente->EnderecoPrincipal().SetIdCidade(kSaoPaulo);
    cliente->Save();
    pedido_->SetIdCliente(kClienteSP);
  }
  TItemPedido& Item(int produto) {
    // Always one unit, so each base equals the product's price of 100.
    pedido_->AdicionarItem(Linha(produto, 1));
    // The line just added is the last in the list. The returned reference is what the tests then
    // edit and recalculate.
    TItemPedido& item = itens_->GetItem(itens_->Count() - 1);
    item.CalcularTributos();
    return item;
  }

  // Holds the fixed clock for the whole test; resetting it ends the override.
  std::unique_ptr<zyl::TClockOverride> relogio_;
};

TEST_F(TributacaoItemPedidoTest, AWalkInConsumerInTheCompanysStateIsAnInternalSaleToAnIndividual) {
  const TTributacaoItem& tributacao = Item(10).GetTributacao();
  EXPECT_EQ(tributacao.CFOP, "5102");
  const nfe::TICMS& icms = tributacao.Imposto.ICMS;
  EXPECT_EQ(icms.CST, nfe::TCSTIcms::cst00);
  EXPECT_EQ(icms.orig, nfe::TOrigemMercadoria::origNacional);
  EXPECT_DOUBLE_EQ(icms.pICMS, 18);
  EXPECT_DOUBLE_EQ(icms.vBC, 100);
  EXPECT_DOUBLE_EQ(icms.vICMS, 18);
  // An internal sale has no difference to share, so the whole destination group stays at its
  // default.
  EXPECT_EQ(tributacao.Imposto.ICMSUFDest, nfe::TICMSUFDest{});
  // No entry invoice referenced: the IPI is the exit without IPI, framing 999.
  EXPECT_EQ(tributacao.Imposto.IPI.CST, nfe::TCSTIpi::ipi53);
  EXPECT_EQ(tributacao.Imposto.IPI.cEnq, "999");
  // 1.65% and 7.6% of the base of 100.
  EXPECT_DOUBLE_EQ(tributacao.Imposto.PIS.vPIS, 1.65);
  EXPECT_DOUBLE_EQ(tributacao.Imposto.COFINS.vCOFINS, 7.6);
}

TEST_F(TributacaoItemPedidoTest, AnInterstateSaleTakesTheInterstateRateAndTheDestinationsDifferenceWithItsFund) {
  ClienteEmSaoPaulo();
  const TTributacaoItem& nacional = Item(10).GetTributacao();
  EXPECT_EQ(nacional.CFOP, "6102");
  EXPECT_DOUBLE_EQ(nacional.Imposto.ICMS.pICMS, 12);
  // The difference is 18 − 12 = 6 on the base of 100, all of it to SP and nothing to the sender.
  // The fund is 2% of 100.
  const nfe::TICMSUFDest& difal = nacional.Imposto.ICMSUFDest;
  EXPECT_DOUBLE_EQ(difal.vBCUFDest, 100);
  EXPECT_DOUBLE_EQ(difal.pICMSInterPart, 100);
  EXPECT_DOUBLE_EQ(difal.vFCPUFDest, 2);
  EXPECT_DOUBLE_EQ(difal.vICMSUFDest, 6);
  EXPECT_DOUBLE_EQ(difal.vICMSUFRemet, 0);

  // The imported product's interstate rate is 4%, so its own ICMS is 4 and the destination's
  // difference grows to 18 − 4 = 14.
  const TTributacaoItem& importado = Item(11).GetTributacao();
  EXPECT_EQ(importado.Imposto.ICMS.orig, nfe::TOrigemMercadoria::origEstrangeiraImportacaoDireta);
  EXPECT_DOUBLE_EQ(importado.Imposto.ICMS.pICMS, 4);
  EXPECT_DOUBLE_EQ(importado.Imposto.ICMS.vICMS, 4);
  EXPECT_DOUBLE_EQ(importado.Imposto.ICMSUFDest.vICMSUFDest, 14);
}

TEST_F(TributacaoItemPedidoTest, ADestinationRateBelowTheInterstateOneOwesNoDifference) {
  // This lookup ignores both states and leaves the fund at zero. A destination rate of 7 under the
  // interstate 12 would give −5, and the expected zeros show it is not charged as negative.
  SetBuscaAliquotasICMS([](int32_t, const std::string&, const std::string&, TIcmsInterestadual& r) {
    r = TIcmsInterestadual{};
    r.AliqVenda = 7;
    r.AliqCompra = 12;
  });
  ClienteEmSaoPaulo();
  const nfe::TICMSUFDest& difal = Item(10).GetTributacao().Imposto.ICMSUFDest;
  EXPECT_DOUBLE_EQ(difal.vICMSUFDest, 0);
  EXPECT_DOUBLE_EQ(difal.vICMSUFRemet, 0);
}

TEST_F(TributacaoItemPedidoTest, PisCst06HasNoValueAndOnlyCofinsCst05HasSubstitution) {
  // Product 12, through group 6.
  const nfe::TImposto& imposto = Item(12).GetTributacao().Imposto;
  EXPECT_EQ(imposto.PIS.CST, nfe::TCSTPisCofins::pc06);
  // Adds base, rate and value, so all three must be zero under CST 06.
  EXPECT_EQ(imposto.PIS.vBC + imposto.PIS.pPIS + imposto.PIS.vPIS, 0);
  EXPECT_EQ(imposto.PISST, nfe::TPISST{});
  EXPECT_EQ(imposto.COFINS.vCOFINS, 0);
  // COFINS CST 05 puts its figures under substitution: 7.6% of a base of 100.
  EXPECT_DOUBLE_EQ(imposto.COFINSST.vBC, 100);
  EXPECT_DOUBLE_EQ(imposto.COFINSST.vCOFINS, 7.6);
}

TEST_F(TributacaoItemPedidoTest, TaxesTypedByHandSurviveARecalculationExceptTheNetValue) {
  TItemPedido& item = Item(10);
  TTributacaoItem& tributacao = item.GetTributacao();
  // Marks the figures as typed by hand, so the next CalcularTributos keeps the CFOP and the ICMS
  // rate.
  tributacao.TribInfManual = true;
  tributacao.CFOP = "5405";
  tributacao.Imposto.ICMS.pICMS = 7;
  // Quantity 2 × 100 gives a net of 200, even though the other figures are kept.
  item.SetQtde(2);
  item.CalcularTributos();
  EXPECT_EQ(tributacao.CFOP, "5405");
  EXPECT_DOUBLE_EQ(tributacao.Imposto.ICMS.pICMS, 7);
  EXPECT_EQ(tributacao.TotalLiquido, zyl::Currency::FromInt(200));
}

TEST_F(TributacaoItemPedidoTest, WithoutATreatmentForTheKeyThePreviousFiguresStay) {
  // With no nature rows, the item's key finds no treatment.
  Exec("DELETE FROM TEstNaturezaTributacao");
  TItemPedido& outro = Item(10);
  TTributacaoItem& tributacao = outro.GetTributacao();
  // These figures are typed without TribInfManual. The recalculation still leaves them, because
  // nothing matches.
  tributacao.CFOP = "5102";
  tributacao.Imposto.ICMS.pICMS = 17;
  tributacao.Imposto.PIS.vPIS = 3;
  outro.CalcularTributos();
  EXPECT_EQ(tributacao.CFOP, "5102");
  EXPECT_DOUBLE_EQ(tributacao.Imposto.ICMS.pICMS, 17);
  EXPECT_DOUBLE_EQ(tributacao.Imposto.PIS.vPIS, 3);
  // The net is still quantity 1 × 100.
  EXPECT_EQ(tributacao.TotalLiquido, zyl::Currency::FromInt(100));
}

}  // namespace
}  // namespace vexa::test
