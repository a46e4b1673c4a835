#pragma once

// The retail split of an incoming item whose product is bought whole and sold in parts (composition kind 4):
// one part per component, each with its share of the parent's quantity, values, taxes and charges; and the
// packagings aggregated to an item, whose prices follow it.

#include "fiscal/incoming/ItemNFEntrada.h"

#include <memory>
#include <vector>

namespace vexa {

// A part of the split: an item of its own product carrying Percentual of its parent.
class TItemNFRetalho : public TItemNFEntrada {
public:
  explicit TItemNFRetalho(zyl::TCreateKey key) : TItemNFEntrada(key) { ItemRetalho = true; }

  double Percentual = 0;  // two decimals
};

// The composition kind whose components are parts of the bought product.
constexpr uint8_t kComposicaoRetalho = 4;

class TComposicaoItemRetalho {
public:
  // Without a split product (no product or another composition kind) the composition has no parts.
  explicit TComposicaoItemRetalho(TItemNFEntradaBase& pai);
  // Parts of the given products and percentages (no product composition read), then Distribuir.
  TComposicaoItemRetalho(TItemNFEntradaBase& pai, const std::vector<std::pair<int32_t, double>>& partes);

  int Count() const { return static_cast<int>(partes_.size()); }
  TItemNFRetalho& Parte(int indice) const { return *partes_.at(static_cast<size_t>(indice)); }
  double QuantidadeParent() const { return pai_.Quantidade(); }
  // Every part's product takes its price.
  void AtualizarPrecos();
  // Percentages made to add up to 100, then each part's quantity, values, taxes and charges; the last part
  // takes what the rounding left.
  void Distribuir();

private:
  void Adicionar(int32_t idProduto, double percentual);

  TItemNFEntradaBase& pai_;
  std::vector<std::unique_ptr<TItemNFRetalho>> partes_;
};

// Packagings aggregated to an item; nothing in this system adds one.
class TEmbalagensAgregadas {
public:
  explicit TEmbalagensAgregadas(TItemNFEntradaBase& item) : item_(item) {}
  TItemNFEntradaBase& Dono() const { return item_; }
  std::vector<std::unique_ptr<TItemNFEntrada>> Itens;
  TItemNFEntrada& Item(int indice) const { return *Itens.at(static_cast<size_t>(indice)); }
  void AtualizarPrecos() {
    for (const auto& item : Itens) item->AtualizarPrecoProduto();
  }

private:
  TItemNFEntradaBase& item_;
};

}  // namespace vexa
