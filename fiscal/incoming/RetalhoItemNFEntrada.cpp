/*
 * Splits an incoming-invoice item into parts: one TItemNFRetalho per component when the item's
 * product has the split composition kind, or one per entry of an explicit list of product and
 * percentage pairs. Adicionar builds each part. Distribuir makes the percentages add up to 100,
 * then gives each part its share of the parent's quantity, gross value, discount, taxes and
 * charges. TItemNFEntrada builds its composition and aggregated packagings only on first use and
 * refreshes their prices after its own. GravarPartesRetalho redistributes and then writes each
 * part under the parent's movement and number.
 */
#include "fiscal/incoming/RetalhoItemNFEntrada.h"

#include "catalog/products/ComposicaoProduto.h"
#include "foundation/util/Numbers.h"

namespace vexa {

namespace {

// Money values are rounded to two decimals; quantities, through Round3, to three.
double Round2(double x) {
  return zyl::RoundToDecimals(2, x);
}
double Round3(double x) {
  return zyl::RoundToDecimals(3, x);
}

// Only the base and the amount are scaled; rates stay as copied from the parent.
void Escalar(TTributacao& tributo, double fator) {
  tributo.BaseCalculo *= fator;
  tributo.Valor *= fator;
}

void Escalar(TFCP& fcp, double fator) {
  fcp.BaseCalculo *= fator;
  fcp.Valor *= fator;
}

}  // namespace

TComposicaoItemRetalho::TComposicaoItemRetalho(TItemNFEntradaBase& pai) : pai_(pai) {
  TProduto* produto = pai.Produto();
  if (!produto) return;
  TComposicaoProduto& composicao = GetComposicao(*produto);
  // Any other composition kind leaves the list empty, so Count is 0 and Distribuir does nothing.
  if (composicao.TipoComposicao != kComposicaoRetalho) return;
  for (int i = 0; i < composicao.Count(); ++i) {
    const TProdutoComponente& componente = composicao.GetItem(i);
    Adicionar(componente.IdProduto, componente.Rateio);
  }
  Distribuir();
}

TComposicaoItemRetalho::TComposicaoItemRetalho(TItemNFEntradaBase& pai,
                                               const std::vector<std::pair<int32_t, double>>& partes)
    : pai_(pai) {
  for (const auto& [idProduto, percentual] : partes) Adicionar(idProduto, percentual);
  Distribuir();
}

void TComposicaoItemRetalho::Adicionar(int32_t idProduto, double percentual) {
  auto parte = zyl::NewRecord<TItemNFRetalho>();
  parte->SetNota(pai_.Nota());
  // With no product id the part has no product, and later it takes no sale price.
  if (idProduto > 0) parte->Load(idProduto);
  parte->Percentual = Round2(percentual);
  partes_.push_back(std::move(parte));
}

void TComposicaoItemRetalho::Distribuir() {
  if (partes_.empty()) return;
  double soma = 0;
  for (const auto& parte : partes_) soma += parte->Percentual;
  // Example: three parts of 33.33 add up to 99.99, so 0.01 is added to the first. For parts of 5
  // and 100 the difference is -5; the first part would drop to 0, so the second part takes it and
  // becomes 95.
  const double diferenca = Round2(100 - soma);
  if (diferenca != 0) {
    // The whole difference goes to the first part that stays above zero with it.
    for (const auto& parte : partes_) {
      if (Round2(parte->Percentual + diferenca) > 0) {
        parte->Percentual = Round2(parte->Percentual + diferenca);
        break;
      }
    }
  }

  double restante = 100;
  double quantidade = pai_.Quantidade();
  double bruto = pai_.TotalBruto();
  double desconto = pai_.ValorDesconto();
  for (const auto& parte : partes_) {
    TItemNFRetalho& p = *parte;
    // Each part takes its percentage of what is still unassigned, so the last part takes all that
    // is left. Example with quantity 10 and parts of 33.34, 33.33 and 33.33: the first gets 3.334;
    // the second gets 33.33/66.66 of 6.666, which is 3.333; the third gets the remaining 3.333.
    const double fracao = restante > 0 ? p.Percentual / restante : 0;
    p.SetQuantidade(Round3(fracao * quantidade));
    p.SetTotalBruto(Round2(fracao * bruto));
    p.Desconto.EmValor = true;
    p.Desconto.Valor = Round2(fracao * desconto);
    p.Desconto.Percentual = p.TotalBruto() > 0 ? zyl::RoundToDecimals(4, p.Desconto.Valor / p.TotalBruto() * 100) : 0;
    // The unit value comes from the rounded total and quantity; a zero quantity gives 0.
    p.ValorUnitario = p.Quantidade() != 0 ? p.TotalBruto() / p.Quantidade() : 0;
    restante -= p.Percentual;
    quantidade -= p.Quantidade();
    bruto -= p.TotalBruto();
    desconto -= p.Desconto.Valor;

    // The parent's fiscal data, then its share of every amount.
    p.SetCFOP(pai_.GetCFOP());
    p.NCMCodigo = pai_.NCMCodigo;
    p.NCMExcecao = pai_.NCMExcecao;
    p.NCMIdGrupoICMS = pai_.NCMIdGrupoICMS;
    p.NCMCalculaFCPST = pai_.NCMCalculaFCPST;
    p.NCMBeneficioFiscal = pai_.NCMBeneficioFiscal;
    p.CEST = pai_.CEST;
    p.IdGrupoIcms = pai_.IdGrupoIcms;
    p.GrupoICMS = pai_.GrupoICMS;
    p.TributacaoICMS.Assign(pai_.TributacaoICMS);
    p.TributacaoIPI.Assign(pai_.TributacaoIPI);
    p.TributacaoPIS.Assign(pai_.TributacaoPIS);
    p.TributacaoCOFINS.Assign(pai_.TributacaoCOFINS);
    p.FCPST = pai_.FCPST;
    // Taxes and charges use the plain share of the parent, not the remainder method above, so the
    // last part does not absorb their rounding differences.
    const double f = p.Percentual / 100;
    TTributacaoICMS& icms = p.TributacaoICMS;
    Escalar(icms, f);
    icms.vCredICMSSN *= f;
    icms.SubBaseCalculo *= f;
    icms.SubValor *= f;
    icms.SubRecolhido *= f;
    icms.SubExtraBCBruta *= f;
    icms.SubExtraBase *= f;
    icms.SubExtraValor *= f;
    icms.SubExtraDevido *= f;
    Escalar(p.TributacaoIPI, f);
    Escalar(p.TributacaoPIS, f);
    Escalar(p.TributacaoCOFINS, f);
    Escalar(p.FCPST.Recolhido, f);
    Escalar(p.FCPST.Devido, f);
    p.BaseIsentas = pai_.BaseIsentas * f;
    p.Outros = pai_.Outros * f;
    p.Seguro = pai_.Seguro * f;
    p.Acrescimo = pai_.Acrescimo * f;
    p.Despesas = pai_.Despesas * f;
    p.FreteExtra = pai_.FreteExtra * f;
    p.FreteNota = pai_.FreteNota * f;
    p.FreteNotaIcms = pai_.FreteNotaIcms * f;
    // The freight rate is copied, not scaled.
    p.FreteNotaAliquota = pai_.FreteNotaAliquota;

    // The parent's unit costs, and the part's own product price.
    p.Custos = pai_.Custos;
    if (p.Produto()) p.SetPrecoVenda(p.Produto()->GetPreco());
  }
}

void TComposicaoItemRetalho::AtualizarPrecos() {
  for (const auto& parte : partes_) parte->AtualizarPrecoProduto();
}

// ---- the invoice's item --------------------------------------------------------------------------------------

TItemNFEntrada::TItemNFEntrada(zyl::TCreateKey key) : TItemNFEntradaBase(key) {}

// Defined here, where both owned types are complete, as their unique_ptr members need when they
// are destroyed.
TItemNFEntrada::~TItemNFEntrada() = default;

TComposicaoItemRetalho& TItemNFEntrada::Composicao() {
  // Built on first use from the parent's product composition; later calls return the same object.
  if (!composicao_) composicao_ = std::make_unique<TComposicaoItemRetalho>(*this);
  return *composicao_;
}

TEmbalagensAgregadas& TItemNFEntrada::EmbalagensAgregadas() {
  if (!embalagens_) embalagens_ = std::make_unique<TEmbalagensAgregadas>(*this);
  return *embalagens_;
}

void TItemNFEntrada::AtualizarPrecoProduto() {
  TItemNFEntradaBase::AtualizarPrecoProduto();
  // Only lists already built can hold a price someone asked for.
  if (embalagens_) embalagens_->AtualizarPrecos();
  if (composicao_) composicao_->AtualizarPrecos();
}

void TItemNFEntrada::GravarPartesRetalho(int32_t idMovimento, TTipoMovimentoProduto tipo) {
  // Calling Composicao here builds the parts even if they were never requested before.
  TComposicaoItemRetalho& composicao = Composicao();
  // The parent's values may have changed since the parts were first built.
  composicao.Distribuir();
  for (int i = 0; i < composicao.Count(); ++i) {
    TItemNFRetalho& parte = composicao.Parte(i);
    parte.IdMovimentoOrigem = idMovimento;
    // Each part is written with the parent's movement id and the parent's number.
    parte.Numero = Numero;
    parte.Gravar(tipo);
  }
}

}  // namespace vexa
