// The incoming item's costs (factory, invoice, replacement, each last and averaged over the stock on hand),
// the sale price they suggest for a margin, and the pharmacy's maximum consumer price.

#include "catalog/parties/DadosEmpresaAtual.h"
#include "catalog/products/CargaOperacional.h"
#include "catalog/stock/Estoque.h"
#include "fiscal/incoming/ItemNFEntrada.h"
#include "foundation/util/Format.h"
#include "foundation/util/Numbers.h"

#include <algorithm>

namespace vexa {

namespace {

// SetMargemLucro compares the current company's type with this value to decide which margin field
// a new percentage goes to.
constexpr int32_t kEmpresaFarmacia = 8;

// A cost's last and average value for this entry over what was in stock at the previous average.
void Atualizar(TCusto& custo, double anterior, double medioAnterior, double total, double quantidade, double estoque) {
  custo.Anterior = anterior;
  custo.MedioAnterior = medioAnterior;
  // A zero quantity gives a zero last cost rather than a division by zero.
  custo.Atual = quantidade > 0 ? total / quantidade : 0;
  const double soma = quantidade + estoque;
  // The new average weighs this entry against the stock on hand at the old average. For example,
  // total 100 over quantity 10 gives Atual 10; with 30 in stock at 8, MedioAtual is (10*10 + 30*8)
  // / 40 = 8.5. It is 0 when both quantity and stock are zero.
  custo.MedioAtual = soma > 0 ? (custo.Atual * quantidade + estoque * medioAnterior) / soma : 0;
}

}  // namespace

// A process-wide slot returned by reference, so assigning to the result installs the
// recalculation. It starts empty, and SetMargemLucro tests it before calling.
std::function<void(TItemNFEntradaBase&)>& RecalculoABCFarma() {
  static std::function<void(TItemNFEntradaBase&)> recalculo;
  return recalculo;
}

// A process-wide slot like RecalculoABCFarma, filled by assigning to the returned reference.
std::function<bool(TProduto&, double, const std::string&)>& MedicamentoDaEntrada() {
  static std::function<bool(TProduto&, double, const std::string&)> gravacao;
  return gravacao;
}

double TItemNFEntradaBase::SaldoEstoqueProduto() const {
  // Without a product the balance is 0, so CalcularCustos averages against no stock.
  return produto_ ? produto_->Estoque().SaldoTotal() : 0;
}

void TItemNFEntradaBase::CarregarCustosAtuais() {
  // A stored movement brings its costs; a new item takes the product's once.
  if (CustosAtuais.FabricaAtual != 0 || !produto_) return;
  const TCustos& custos = produto_->Custos();
  CustosAtuais.FabricaAtual = custos.Fabrica.Atual;
  CustosAtuais.FabricaMedio = custos.Fabrica.MedioAtual;
  CustosAtuais.NotaAtual = custos.Nota.Atual;
  CustosAtuais.NotaMedio = custos.Nota.MedioAtual;
  CustosAtuais.ReposicaoAtual = custos.Reposicao.Atual;
  CustosAtuais.ReposicaoMedio = custos.Reposicao.MedioAtual;
}

void TItemNFEntradaBase::CalcularCustos() {
  // This must run first: the previous last and average values passed to Atualizar below come from
  // CustosAtuais.
  CarregarCustosAtuais();
  // Negative stock is clamped to zero so it cannot pull the weighted average.
  const double estoque = std::max(SaldoEstoqueProduto(), 0.0);
  const double q = Quantidade();
  const bool seguroIncluso = nota_ && nota_->GetSeguroIncluso();
  // Insurance enters exactly one total: the invoice total when the note includes it, otherwise
  // only the replacement total below.
  const double totalNota = TotalBruto() + FreteNota + (seguroIncluso ? Seguro : 0) + TributacaoIPI.Valor + Outros +
                           Acrescimo + TributacaoICMS.SubValor - ValorDesconto();
  const double totalReposicao =
      totalNota + FreteExtra + (seguroIncluso ? 0 : Seguro) + std::max(IcmsSubExtraRecolher, 0.0) + Despesas;
  const TCustoProduto& a = CustosAtuais;
  Atualizar(Custos.Fabrica, a.FabricaAtual, a.FabricaMedio, TotalBruto(), q, estoque);
  Atualizar(Custos.Nota, a.NotaAtual, a.NotaMedio, totalNota, q, estoque);
  Atualizar(Custos.Reposicao, a.ReposicaoAtual, a.ReposicaoMedio, totalReposicao, q, estoque);
  // This runs last because the price is built from the replacement cost just recomputed.
  CalcularPrecoVenda();
}

namespace {

double CargaTributaria(TProduto* produto) {
  return produto ? produto->PercentualCargaTributaria() : 0;
}

double CargaOperacional(TProduto* produto) {
  return produto && produto->IdCarga != 0 ? produto->GetCargaOperacional().Percentual : 0;
}

}  // namespace

void TItemNFEntradaBase::CalcularPrecoVenda() {
  // With no product, the tax and operational loads count as 0. The result is truncated, not
  // rounded, to 5 decimals.
  PrecoVenda =
      TruncarDecimais(CalcularPrecoPorMarkupDivisor(CargaTributaria(produto_.get()), CargaOperacional(produto_.get()),
                                                    MargemLucro, Custos.Reposicao.Atual),
                      5);
}

void TItemNFEntradaBase::SetMargemLucro(double percentual) {
  // For this company type the percentage goes to AbcFarmaMargem and the hook, and MargemLucro
  // keeps its old value. The price is still recomputed from MargemLucro.
  if (DadosEmpresaAtual().Tipo == kEmpresaFarmacia) {
    AbcFarmaMargem = percentual;
    if (RecalculoABCFarma()) RecalculoABCFarma()(*this);
  } else {
    MargemLucro = percentual;
  }
  CalcularPrecoVenda();
}

void TItemNFEntradaBase::SetPrecoVenda(double preco) {
  PrecoVenda = preco;
  // A zero or negative price sets the margin to 100 and returns before any division by the price.
  if (preco <= 0) {
    MargemLucro = 100;
    return;
  }
  const double operacional = TruncarDecimais(preco * CargaOperacional(produto_.get()) / 100, 5);
  const double custo = CalcularCustoComCargaTributaria(CargaTributaria(produto_.get()), preco, Custos.Reposicao.Atual);
  // This is the inverse of CalcularPrecoVenda. For example, at price 100 with a 10% operational
  // load (10) and a taxed cost of 60, the margin is (1 - 70/100) * 100 = 30.
  MargemLucro = TruncarDecimais((1 - (operacional + custo) / preco) * 100, 5);
}

void TItemNFEntradaBase::PrepararPMC() {
  // The ABC Farma cost is the net unit cost, or 0 for a zero quantity.
  AbcFarmaCusto = Quantidade() != 0 ? TotalLiquido() / Quantidade() : 0;
  AbcFarmaPreco = MedvPMCXML;
  const std::string semPMC = "PMC não informado no arquivo xml !!!";
  const std::string historico = "PMC definido pelo histórico de movimentação anterior.\r\n";
  // Without an XML PMC, the supplier link's PMC is used when positive; otherwise the price stays 0
  // and only the message explains why.
  if (MedvPMCXML == 0) {
    if (VinculoFornecedor.Med_vPMC > 0) {
      AbcFarmaPreco = VinculoFornecedor.Med_vPMC;
      AbcFarmaMsg = historico + semPMC;
    } else if (!MedcProdANVISA.empty()) {
      AbcFarmaMsg = "Código da ANVISA no xml " + MedcProdANVISA + "." + "\r\n" + semPMC;
    } else {
      AbcFarmaMsg = "Produto sem informações referente a ANVISA no arquivo xml.";
    }
    return;
  }
  const std::string informado =
      "Valor do PMC (" + zyl::FormatFloat("#0.00", MedvPMCXML) + ") informado no arquivo xml !!!";
  // When the XML does carry a PMC, the link overrides it only if the link has both an ANVISA code
  // and a positive PMC.
  if (!VinculoFornecedor.Med_cProdANVISA.empty() && VinculoFornecedor.Med_vPMC > 0) {
    AbcFarmaPreco = VinculoFornecedor.Med_vPMC;
    AbcFarmaMsg = historico + informado;
  } else if (!MedcProdANVISA.empty()) {
    AbcFarmaMsg = "Código da ANVISA no xml " + MedcProdANVISA + "\r\n" + informado;
  } else {
    AbcFarmaMsg = "Produto sem código da ANVISA no xml. \r\n" + informado;
  }
}

void TItemNFEntradaBase::AtualizarPrecoProduto() {
  // Nothing is written unless updating is enabled, a product is loaded and its price differs
  // exactly from PrecoVenda.
  if (!AtualizarPreco || !produto_ || produto_->GetPreco() == PrecoVenda) return;
  produto_->AplicarMargemLucro(MargemLucro);
  produto_->SetPrecoVarejo(PrecoVenda);
  produto_->GravarPrecos();
}

}  // namespace vexa
