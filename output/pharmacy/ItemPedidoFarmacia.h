#pragma once

// A line of a pharmacy sale: an order item that knows its medication data, its Farmácia Popular line and the
// benefit line it is bound to. The binding is the authoriser's key kept in the item; the line itself lives in
// the sale's authoriser and is looked up at each use, so a partner's answer that replaced the lines never
// leaves the item pointing at a freed one.

#include "orders/items/ItemPedido.h"
#include "output/pharmacy/AutorizadorPBM.h"
#include "output/pharmacy/FarmaciaPopular.h"

#include <cstdint>
#include <memory>
#include <string>

namespace vexa {

class IVendaFarmacia;
class TMedicamento;

class TItemPedidoFarmacia : public TItemPedido, public IItemPBM, public IItemFarmaciaPopular {
public:
  using TItemPedido::TItemPedido;
  ~TItemPedidoFarmacia() override;

  // Every field of the order item, the binding and, when the source has one, its Farmácia Popular line.
  void AssignTo(zyl::TActiveRecord& target) const override;

  // ---- overrides of the order item --------------------------------------------------------------------
  // Natures 1, 4, 5, 7 and 16 only: each lot used leaves stock (always minus its absolute quantity).
  void GravarLotes() override;
  // A bound item answers its gross total; otherwise the order item's.
  double ValorDescontoMaximo() override;
  // Never for a bound item or one with a Farmácia Popular value.
  bool PossuiPrecoAtacado() override;
  // Its Farmácia Popular line, then the order item's own rows.
  void ExcluirRegistro() override;
  // The Farmácia Popular price, else the benefit line's, else the order item's.
  void AtualizarPreco() override;
  // The Farmácia Popular value of the quantity, then the order item's figures.
  void Recalcular() override;

  // ---- own ------------------------------------------------------------------------------------------
  // The stored line of this item for the session company and the order.
  void CarregarFarmaciaPopular();
  // The sale this item belongs to, or null outside a pharmacy sale.
  IVendaFarmacia* VendaFarmacia() const;
  // The benefit line the item is bound to, or null (no sale, no authoriser, or the line is gone).
  TItemPBM* ItemPBM() const;
  bool VinculadoPBM() const { return ItemPBM() != nullptr; }
  // Binds the item to the line of the position (1-based) or unbinds it (0).
  void Vincular(int posicao);

  // From the product's medication data; empty or zero for a product that is no medicine.
  double ValorUnitarioFarmaciaPopular() const;
  std::string CodigoBarrasFarmaciaPopular() const;
  bool Controlado() const;
  std::string CodigoMinisterioSaude() const;

  // ---- IItemPBM -------------------------------------------------------------------------------------
  int32_t GetIdProduto() const override { return IdProduto; }
  double GetQtde() const override { return Qtde; }
  void SetQtde(double qtde) override { TItemPedido::SetQtde(qtde); }
  std::string GetDescricao() const override { return GetDescricaoItem(); }
  // The agreement's price is no price typed by the user: the order's price recalculation still reaches it.
  void SetValorUnitario(double preco) override;
  double GetPrecoVarejo() const override;
  zyl::Currency GetValorDesconto() const override;
  double GetPercentualDesconto() const override { return DescontoPercentual; }
  std::string GetUnidade() const override;
  std::string GetCodBarras() const override { return TItemPedido::GetCodBarras(); }
  TVinculoPBM& VinculoPBM() override { return vinculo_; }

  // ---- IItemFarmaciaPopular ---------------------------------------------------------------------------
  int32_t GetIdMovimento() const override { return IdMovimento; }
  std::string GetCodigoBarrasFarmaciaPopular() const override { return CodigoBarrasFarmaciaPopular(); }
  bool GetCancelado() const override { return EstaCancelado(); }
  // Created on first use.
  TFPopularItem& ItemFarmaciaPopular() override;
  bool TemItemFarmaciaPopular() const { return itemFarmaciaPopular_ != nullptr; }

private:
  TMedicamento* Medicamento() const;
  // The Farmácia Popular value of the line, 0 without one.
  double ValorTotalFarmaciaPopular() const;

  TVinculoPBM vinculo_;
  std::unique_ptr<TFPopularItem> itemFarmaciaPopular_;
};

}  // namespace vexa
