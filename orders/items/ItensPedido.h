#pragma once

// The lines of one order: loaded in one query, added, merged and split the way the order asks, validated,
// changed order-wide (nature, customer discount, special prices, salesperson, promotions) and saved with
// their taxes. It reaches its order only through IPedido. While Atualizando is set, added lines are
// neither priced nor taxed and no notification leaves the collection.

#include "foundation/data/ActiveCollection.h"
#include "foundation/util/Currency.h"
#include "orders/items/ItemPedido.h"
#include "orders/items/TotaisProdutosServicos.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace vexa {

class IPedido;
class TComissionado;
class TPrecosDiferenciados;

class TItensPedido : public zyl::TActiveCollectionOf<TItemPedido> {
public:
  // Create with NewCollection<TItensPedido>(pedido); the order outlives its lines.
  TItensPedido(zyl::TCreateKey key, IPedido* pedido) : TActiveCollectionOf(key), pedido_(pedido) {}

  zyl::Currency QtdeTotal;  // quantities of the active lines
  int QuantidadeItens = 0;  // active lines
  bool TemExcessoDesconto = false;
  bool TemItemAbaixoDoPontoEquilibrio = false;
  bool Atualizando = false;
  std::function<void()> OnAlteracao;
  std::function<void(TItemPedido&)> OnItemAdicionado;
  std::function<void(int posicao)> OnItemRemovido;
  // A line that took in a merged one.
  std::function<void(TItemPedido&)> OnItemAtualizado;

  IPedido* Pedido() const { return pedido_; }
  // The special prices applied last (not owned).
  TPrecosDiferenciados* PrecosDiferenciados() const { return precosDiferenciados_; }

  // ---- the list -------------------------------------------------------------------------------------
  // The order's lines of the current company in one query; a component row joins its kit line, and one
  // whose kit line is missing raises ERecordNotFound "Item não encontrado! IdMovimento %d".
  void Carregar(int32_t idPedido);
  // Binds the line, prices and taxes it (unless suspended), applies the special prices, appends it.
  void Adicionar(std::unique_ptr<TItemPedido> item);
  // Takes the line out and frees it; the rest are renumbered.
  void Remover(TItemPedido& item);
  TItemPedido* GetByIdMovimento(int32_t idMovimento) const;
  // The first line of the product, or null.
  TItemPedido* GetByProduto(int32_t idProduto) const;
  void BeginUpdate() { Atualizando = true; }
  void EndUpdate();
  void NotificarAlteracao();
  void RecalcularItens();
  // The list becomes copies of the other's lines.
  void Assign(const zyl::TActiveCollection* outra) override;
  void Clear() override;

  // ---- adding lines as the order does --------------------------------------------------------------
  // Refuses a line with EItemInvalido.
  void ValidarItem(TItemPedido& item);
  // Quantity 0 refused; a kit exploded; otherwise merged into a line of the same product and price unless
  // the product may not be merged.
  void AdicionarItem(std::unique_ptr<TItemPedido> item);
  // Validates, then adds the line (one per typed serial number for serial-controlled products).
  void IncluirItem(std::unique_ptr<TItemPedido> item);

  // ---- the order's save -----------------------------------------------------------------------------
  void AtualizarQtdeEntregue();
  void GravarComTributos();
  void ExcluirItens();
  // Dispatch orders: refuses lines that would leave their origin with a negative quantity to withdraw.
  void VerificarOrigemExpedicao();

  // ---- order-wide changes ---------------------------------------------------------------------------
  void CalcularTributos();
  void CarregarComissoes();
  void AtualizarComissionado(const TComissionado& comissionado);
  void AplicarNatureza(bool forcar);
  void RecalcularPrecos();
  // The line's price may be typed by hand.
  bool PermiteDigitarPreco(TItemPedido& item);
  void AplicarDescontoCliente(double percentual);
  void LimparDescontos(bool forcar);
  void LimparDescontosProdutos();
  void RecalcularPrecosNatureza();
  void AplicarPrecosDiferenciados(TPrecosDiferenciados* precos);
  void AplicarPrecoDiferenciado(TItemPedido& item);
  void AtualizarPromocoes();
  // 2 for a future delivery nature, else the order's delivery kind.
  int TipoEntregaItens() const;

  // ---- order-wide discount and subtotals (DescontoItens.cpp) -----------------------------------------
  // Spreads the discount over the active lines as value discounts: default cash discounts first, else by
  // the lines' ceilings, then by gross; every share cut to cents. bruto is the gross the discount counts on.
  void DistribuirDesconto(double bruto, double desconto);
  // Gross of the active lines priced by a promotion.
  double TotalEmPromocao() const;
  TTotaisProdutosServicos TotaisProdutos() const;
  TTotaisProdutosServicos TotaisServicos() const;
  TTotaisProdutosServicos TotaisTerceiros() const;

private:
  void ExplodirKit(std::unique_ptr<TItemPedido> kit);
  // Quantity, count and the two flags over the active lines.
  void AtualizarIndicadores();
  void Renumerar();
  std::unique_ptr<TItemPedido> NovoItem() const;

  IPedido* pedido_;
  TPrecosDiferenciados* precosDiferenciados_ = nullptr;
};

}  // namespace vexa
