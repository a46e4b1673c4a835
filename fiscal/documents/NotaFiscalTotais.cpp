// The fiscal document's totals, its items and the orders it was made from, and copying one document
// into another.

#include "catalog/products/GrupoProduto.h"
#include "fiscal/documents/NotaFiscal.h"
#include "foundation/util/Currency.h"
#include "foundation/util/Numbers.h"
#include "foundation/util/Rounding.h"
#include "orders/items/ItemPedido.h"
#include "orders/items/ItensPedido.h"
#include "orders/kinds/PedidoVenda.h"

#include <algorithm>

namespace vexa {

namespace {

// With this finality, RatearValor splits a value evenly per item instead of by item value.
constexpr uint8_t kFinalidadeComplementar = 1;
constexpr int32_t kModeloNFCe = 65;
constexpr int32_t kModeloNFCom = 62;

// Amounts summed at four decimals, so that a hundred items add up to the cent.
class TSoma {
public:
  // Each double becomes a Currency before it is added, so the sum carries no binary rounding error
  // from item to item.
  void operator+=(double valor) { soma_ += zyl::Currency::FromDouble(valor); }
  void operator+=(zyl::Currency valor) { soma_ += valor; }
  zyl::Currency Valor() const { return soma_; }
  double Double() const { return soma_.ToDouble(); }

private:
  zyl::Currency soma_;
};

}  // namespace

void TNotaFiscal::AdicionarItem(std::unique_ptr<TItemNota> item) {
  // The count before Adicionar shows whether the item was appended or merged. novo is taken before
  // the move and is read only when the count grew.
  const size_t antes = itens_->GetCount();
  TItemNota* novo = item.get();
  itens_->Adicionar(std::move(item));
  // Totals come first, because the weight test and AtualizarPesosVolume read Totais.
  CalcularTotais();
  // A merged item is gone; the surviving one's weight is in the totals.
  const bool pesa = itens_->GetCount() > antes ? novo->PesoBruto > 0 || novo->PesoLiquido > 0
                                               : Totais.PesoBruto > 0 || Totais.PesoLiquido > 0;
  if (pesa) AtualizarPesosVolume();
}

void TNotaFiscal::ItemAlterado(TItemNota& item) {
  // Product data is refreshed before the totals so they sum the updated item. The OnItemAlterado
  // handler is held back while atualizando_ is set.
  item.AtualizarDadosProduto();
  CalcularTotais();
  if (!atualizando_ && OnItemAlterado) OnItemAlterado(item);
}

void TNotaFiscal::CalcularTotais() {
  TSoma vBC, vICMS, vBCST, vST, vFCP, vFCPST, vIPI, vIPIDevol, vPIS, vCOFINS, vRetPIS, vRetCOFINS, vRetCSLL, vRetIRRF,
      vFUST, vFUNTTEL, vTribFederal, vTribEstadual, vTribMunicipal, vFCPUFDest, vICMSUFDest, vICMSUFRemet, vProd, vDesc,
      vFrete, vSeg, vII, vOutro;
  double pesoBruto = 0;
  double pesoLiquido = 0;
  // Every amount is summed over all items in one pass. The item's Acrescimo goes into vOutro along
  // with its own vOutro.
  for (size_t i = 0; i < itens_->GetCount(); ++i) {
    const TItemNota& item = itens_->GetItem(i);
    const TTributacaoItem& t = item.Tributacao();
    const nfe::TImposto& imposto = t.Imposto;
    vBC += imposto.ICMS.vBC;
    vICMS += imposto.ICMS.vICMS;
    vBCST += imposto.ICMS.vBCST;
    vST += imposto.ICMS.vICMSST;
    vFCP += imposto.ICMS.vFCP;
    vFCPST += imposto.ICMS.vFCPST;
    vIPI += imposto.IPI.vIPI;
    vIPIDevol += t.vIPIDevol;
    vPIS += imposto.PIS.vPIS;
    vCOFINS += imposto.COFINS.vCOFINS;
    vRetPIS += t.TributosRetidos.PIS.Valor;
    vRetCOFINS += t.TributosRetidos.COFINS.Valor;
    vRetCSLL += t.TributosRetidos.CSLL.Valor;
    vRetIRRF += t.TributosRetidos.IRRF.Valor;
    vFUST += t.TributosRetidos.FUST.Valor;
    vFUNTTEL += t.TributosRetidos.FUNTTEL.Valor;
    vTribFederal += t.Tributos.vFederal;
    vTribEstadual += t.Tributos.vEstadual;
    vTribMunicipal += t.Tributos.vMunicipal;
    vFCPUFDest += imposto.ICMSUFDest.vFCPUFDest;
    vICMSUFDest += imposto.ICMSUFDest.vICMSUFDest;
    vICMSUFRemet += imposto.ICMSUFDest.vICMSUFRemet;
    vProd += item.TotalBruto;
    vDesc += item.Desconto;
    vFrete += item.vFrete;
    vSeg += item.vSeg;
    vII += item.vII;
    vOutro += item.vOutro;
    vOutro += item.Acrescimo;
    pesoBruto += item.PesoBruto;
    pesoLiquido += item.PesoLiquido;
  }
  TDFeTotais& t = Totais;
  // Zerar runs first and each field is then assigned, so any field of TDFeTotais not set below
  // stays zero.
  t.Zerar();
  t.vBC = vBC.Double();
  t.vICMS = vICMS.Double();
  t.vBCST = vBCST.Double();
  t.vST = vST.Double();
  t.vFCP = vFCP.Double();
  t.vFCPST = vFCPST.Double();
  t.vIPI = vIPI.Double();
  t.vIPIDevol = vIPIDevol.Double();
  t.vPIS = vPIS.Double();
  t.vCOFINS = vCOFINS.Double();
  t.vRetPIS = vRetPIS.Double();
  t.vRetCOFINS = vRetCOFINS.Double();
  t.vRetCSLL = vRetCSLL.Double();
  t.vRetIRRF = vRetIRRF.Double();
  t.vFUST = vFUST.Double();
  t.vFUNTTEL = vFUNTTEL.Double();
  t.vTribFederal = vTribFederal.Double();
  t.vTribEstadual = vTribEstadual.Double();
  t.vTribMunicipal = vTribMunicipal.Double();
  t.vFCPUFDest = vFCPUFDest.Double();
  t.vICMSUFDest = vICMSUFDest.Double();
  t.vICMSUFRemet = vICMSUFRemet.Double();
  // Only vProd and vNF are rounded, using ABNT rounding to 2 places; the other totals keep
  // Currency precision.
  t.vProd = zyl::RoundABNT(vProd.Double(), 2);
  t.vDesc = vDesc.Double();
  t.vFrete = vFrete.Double();
  t.vSeg = vSeg.Double();
  t.vII = vII.Double();
  t.vOutro = vOutro.Double();
  t.PesoBruto = pesoBruto;
  t.PesoLiquido = pesoLiquido;
  // The NF-e layout's total, so the stored total and the XML agree; the NFCom subtracts its withholdings.
  zyl::Currency vNF = zyl::Currency::FromDouble(t.vProd) + vST.Valor() + vFCPST.Valor() + vFrete.Valor() +
                      vSeg.Valor() + vOutro.Valor() + vII.Valor() + vIPI.Valor() + vIPIDevol.Valor() - vDesc.Valor();
  if (Modelo == kModeloNFCom) vNF -= zyl::Currency::FromDouble(t.TotalRetencoes());
  // Example: vProd 100.00, freight 10.00, discount 5.00 and no taxes give vNF 105.00.
  t.vNF = zyl::RoundABNT(vNF.ToDouble(), 2);
}

void TNotaFiscal::RatearValor(TTipoRateio tipo, double valor) {
  // Totals are refreshed first so that vProd, the weight of the split, is current.
  CalcularTotais();
  const bool complementar = Finalidade == kFinalidadeComplementar;
  const size_t total = itens_->GetCount();
  // Shares worked out in exact decimals: half a cent is a tie, as it is on paper.
  zyl::Currency peso =
      complementar ? zyl::Currency::FromInt(static_cast<int64_t>(total)) : zyl::Currency::FromDouble(Totais.vProd);
  // restante is what is still to hand out. The last item takes all of it, so the shares always add
  // up exactly to valor.
  zyl::Currency restante = zyl::Currency::FromDouble(valor);
  for (size_t i = 0; i < total; ++i) {
    TItemNota& item = itens_->GetItem(i);
    // Each item's cota is its TotalBruto, or 1 on a complementary document, and peso shrinks by
    // that cota after each item. Each share is therefore restante × cota / peso over the items
    // still to go. Example: 10.00 over items of 30 and 70 gives 3.00 to the first (10.00×30/100),
    // and the last takes the remaining 7.00.
    const zyl::Currency cota = complementar ? zyl::Currency::FromInt(1) : zyl::Currency::FromDouble(item.TotalBruto);
    zyl::Currency parte = restante;
    if (i + 1 < total)
      parte = std::min(peso > zyl::Currency() ? zyl::MulDiv(restante, cota, peso, 2) : zyl::Currency(), restante);
    const double valorParte = parte.ToDouble();
    // Each item's chosen field is replaced by its share, not added to.
    switch (tipo) {
      case TTipoRateio::Frete:
        item.vFrete = valorParte;
        break;
      case TTipoRateio::Seguro:
        item.vSeg = valorParte;
        break;
      case TTipoRateio::OutrasDespesas:
        item.vOutro = valorParte;
        break;
      case TTipoRateio::Desconto:
        item.Desconto = valorParte;
        break;
    }
    restante -= parte;
    peso -= cota;
  }
  CalcularTotais();
}

void TNotaFiscal::AtualizarPesosVolume() {
  // An NFC-e gets no volume weights.
  if (Modelo == kModeloNFCe) return;
  if (Totais.PesoBruto <= 0 && Totais.PesoLiquido <= 0) return;
  TDFeTransporte& transporte = GetTransporte();
  // With several volumes, the weights are left to them. An empty list gets one volume of quantity
  // 1.
  if (transporte.vol.size() > 1) return;
  if (transporte.vol.empty()) {
    nfe::TVol volume;
    volume.qVol = 1;
    transporte.vol.push_back(volume);
  }
  nfe::TVol& volume = transporte.vol.front();
  // Only zero weights are filled, so a weight already set on the volume is kept.
  if (volume.pesoB == 0) volume.pesoB = Totais.PesoBruto;
  if (volume.pesoL == 0) volume.pesoL = Totais.PesoLiquido;
}

// ---- orders ------------------------------------------------------------------------------------------------

TDFePedido& TNotaFiscal::AdicionarPedido(std::unique_ptr<TDFePedido> pedido) {
  return GetPedidos().Add(std::move(pedido));
}

void TNotaFiscal::PedidoAdicionado(TDFePedido& pedido) {
  // While atualizando_ is set, as during a copy, a linked order brings in no payments or items.
  if (atualizando_) return;
  TDFePagamentos& doPedido = pedido.GetPagamentos();
  TDFePagamentos& pagamentos = GetPagamentos();
  // Copies of the order's payments are appended before its items are added.
  for (size_t i = 0; i < doPedido.GetCount(); ++i) pagamentos.Add(TDFePagamento::CreateCopia(doPedido.GetItem(i)));
  AdicionarItensDoPedido(pedido);
  if (OnPedidoAdicionado) OnPedidoAdicionado(pedido);
}

void TNotaFiscal::PedidoRemovido(TDFePedido& pedido) {
  if (atualizando_) return;
  TDFePagamentos& pagamentos = GetPagamentos();
  // Both loops walk backwards so that a removal does not shift entries still to be visited.
  // Payments and items are matched by IdPedido.
  for (size_t i = pagamentos.GetCount(); i-- > 0;)
    if (pagamentos.GetItem(i).IdPedido == pedido.IdPedido) pagamentos.Remover(i);
  for (size_t i = itens_->GetCount(); i-- > 0;) {
    TItemNota& item = itens_->GetItem(i);
    if (item.IdPedido == pedido.IdPedido) itens_->Remover(item);
  }
  if (OnPedidoRemovido) OnPedidoRemovido(pedido);
}

void TNotaFiscal::AdicionarItensDoPedido(TDFePedido& pedido) {
  if (pedido.IdPedido <= 0) return;  // a coupon without an order brings no items
  TItensPedido& linhas = pedido.GetPedido().Itens();
  for (int i = 0; i < linhas.Count(); ++i) {
    TItemPedido& linha = linhas.GetItem(i);
    // Invalid lines and fully returned lines are skipped.
    if (!linha.Valido || linha.Qtde == linha.QtdeDevolvida) continue;
    if (linha.GetTipoProduto() == TTipoProduto::Servico) {
      // Service lines never become items; they go to OnItemServico when it is set.
      if (OnItemServico) OnItemServico(pedido, linha);
      continue;
    }
    std::unique_ptr<TItemNota> item = TItemNota::CreateDeItem(this, linha);
    item->CalcularTributos();
    // The item holds only what was not returned: Qtde 5 with 2 returned gives 3.
    item->Qtde = linha.Qtde - linha.QtdeDevolvida;
    AdicionarItem(std::move(item));
  }
}

// ---- copies ------------------------------------------------------------------------------------------------

void TNotaFiscal::CopiarPartes(const TNotaFiscal& origem, TNotaFiscal& destino) const {
  // const_cast is needed because BeginUpdate and the part getters are called on the source. Its
  // atualizando_ is restored below.
  TNotaFiscal& o = const_cast<TNotaFiscal&>(origem);
  destino.Destinatario().Assign(o.Destinatario());
  destino.InfAdFisco = o.InfAdFisco;
  destino.InfAdicionaisComp = o.InfAdicionaisComp;
  destino.InfAdicionais = o.InfAdicionais;
  o.InfoAdicionais().AssignTo(destino.InfoAdicionais());
  destino.InfoCompra().Assign(o.InfoCompra());
  destino.Fatura().Assign(o.Fatura());
  o.GetTransporte().AssignTo(destino.GetTransporte());
  // Both sides updating: the copied links bring no payments or items a second time.
  const bool origemAtualizando = o.atualizando_;
  const bool destinoAtualizando = destino.atualizando_;
  o.BeginUpdate();
  destino.BeginUpdate();
  destino.itens_->Copiar(*o.itens_);
  destino.GetPedidos().CopiarDe(o.GetPedidos());
  // Each side's earlier flag is restored rather than cleared, so a copy made inside an outer
  // update leaves that update in force.
  o.atualizando_ = origemAtualizando;
  destino.atualizando_ = destinoAtualizando;
  // The handlers travel with the copy, so the destination reports to the same listeners.
  destino.OnItensAlterados = o.OnItensAlterados;
  destino.OnPedidoAdicionado = o.OnPedidoAdicionado;
  destino.OnPedidoRemovido = o.OnPedidoRemovido;
  destino.OnItemServico = o.OnItemServico;
}

void TNotaFiscal::CopiarDe(TNotaFiscal& outra) {
  IdNota = outra.IdNota;
  // The nature is set through the virtual SetIdNatureza, which the model subclasses override.
  SetIdNatureza(outra.IdNatureza);
  FormaPagto = outra.FormaPagto;
  Finalidade = outra.Finalidade;
  RefNF_ChaveAcesso = outra.RefNF_ChaveAcesso;
  ReferenteCupom = outra.ReferenteCupom;
  CopiarPartes(outra, *this);
  GetPagamentos().CopiarDe(outra.GetPagamentos());
  // A nature whose Destinatario is 2 takes the supplier as recipient. Any other nature, or none,
  // takes the customer.
  if (outra.natureza_ && outra.natureza_->Destinatario == 2)
    IdFornecedor = outra.IdFornecedor;
  else
    IdCliente = outra.IdCliente;
  // The freight and insurance of the other document are its items'; the totals follow the items.
  CalcularTotais();
}

void TNotaFiscal::AssignTo(zyl::TActiveRecord& target) const {
  // A target that is not a TNotaFiscal gets only the base class's assignment.
  auto* destino = dynamic_cast<TNotaFiscal*>(&target);
  if (!destino) {
    TDocumentoFiscal::AssignTo(target);
    return;
  }
  const uint8_t tipo = natureza_ ? natureza_->TipoOperacao : 0;
  // Operation types 8 to 10 carry the supplier. Other types, including 0 when there is no nature,
  // carry the customer.
  if (tipo >= 8 && tipo <= 10)
    destino->IdFornecedor = IdFornecedor;
  else
    destino->IdCliente = IdCliente;
  destino->IdNota = IdNota;
  destino->DataEmissaoNota = DataEmissaoNota;
  destino->DataSaida = DataSaida;
  destino->SetIdNatureza(IdNatureza);
  destino->FormaPagto = FormaPagto;
  destino->Finalidade = Finalidade;
  destino->RefNF_ChaveAcesso = RefNF_ChaveAcesso;
  destino->ReferenteCupom = ReferenteCupom;
  // Unlike CopiarDe, this copies the issue and exit dates but not the payments.
  CopiarPartes(*this, *destino);
  destino->CalcularTotais();
}

}  // namespace vexa
