#pragma once

// A pizza ordered at a table: an item of the size's product whose value is carried by one flavour item per
// chosen flavour (rows of their own, IdItemOrigem = the pizza's id; the pizza's row has EhPizza = 'S'). The
// pizza's quantity is shared among its flavours and the price of its edge, crust and other complements is
// spread over them, so the pizza costs the average of its flavours plus its complements.

#include "api/restaurant/AdicionalPizza.h"
#include "api/restaurant/ItemPedidoMardo.h"
#include "api/restaurant/SaborPizza.h"
#include "api/restaurant/TamanhoPizza.h"
#include "foundation/data/ActiveCollection.h"

#include <memory>
#include <vector>

namespace mardo {

class TPizza;

// The flavour items of one pizza, owned by the list.
class TSaboresDaPizza : public zyl::TActiveCollectionOf<TItemPedidoMardo> {
public:
  TSaboresDaPizza(zyl::TCreateKey key, TPizza& pizza) : TActiveCollectionOf(key), pizza_(pizza) {}

  TPizza& Pizza() const { return pizza_; }

  // Appends the flavour; it gets the pizza's edge and crust complements at its share of the pizza.
  void Adicionar(std::unique_ptr<TItemPedidoMardo> sabor);
  // Appends a flavour read from the database as it was stored.
  void Anexar(std::unique_ptr<TItemPedidoMardo> sabor);
  // The pizza's quantity shared over the flavours (four decimals), then each of the pizza's complements
  // (value x quantity, two decimals) over the flavours' complements of the same description.
  void Redistribuir();
  // A complement added to the pizza: its value x the pizza's quantity shared over the flavours, each
  // getting a complement of that description, quantity 1.
  void EspalharComplemento(const TComplementoItem& complemento);
  // A complement removed from the pizza leaves every flavour.
  void RetirarComplemento(const TComplementoItem& complemento);
  zyl::Currency Total() const;
  // Clear, then copies of the other's flavours added with Adicionar.
  void Copiar(const TSaboresDaPizza& outra);

private:
  TPizza& pizza_;
};

class TPizza : public TItemPedidoMardo {
public:
  using TItemPedidoMardo::TItemPedidoMardo;

  // The size whose product that is, or ZylException "Código de produto para criação da pizza inválido. O
  // código deve ser de um produto do tamanho de pizza.".
  static std::unique_ptr<TPizza> Criar(int64_t idProdutoTamanho);
  // The same with the size's product already read (not read again); the same errors.
  static std::unique_ptr<TPizza> Criar(const TProdutoDoItem& produtoTamanho);
  // A pizza of the size's product with the edge and crust given (either may be null); a size without product
  // raises ZylException "Tamanho de pizza inválido.".
  static std::unique_ptr<TPizza> Criar(std::unique_ptr<TTamanhoPizza> tamanho, std::unique_ptr<TBordaPizza> borda,
                                       std::unique_ptr<TMassaPizza> massa);

  // The item's defaults, no flavour, the complement notifications bound to the flavours.
  void Initialize() override;

  // The size (null for a pizza read whose size is gone), the edge and the crust (null when none; a pizza read
  // from the database has neither: its flavours carry their stored complements).
  TTamanhoPizza* Tamanho() const { return tamanho_.get(); }
  void SetTamanho(std::unique_ptr<TTamanhoPizza> tamanho) { tamanho_ = std::move(tamanho); }
  TBordaPizza* Borda() const { return borda_.get(); }
  TMassaPizza* Massa() const { return massa_.get(); }
  TSaboresDaPizza& Sabores() const { return *sabores_; }

  // The flavour's product at the pizza's size joins the pizza. ZylException "Antes de adicionar um sabor
  // informe um tamanho de pizza primeiro." without a size; a flavour with no price at the size raises
  // ZylException "Sabor <flavour> não possui preço para o tamanho <size>." and adds nothing.
  void AdicionarSabor(std::unique_ptr<TSaborPizza> sabor);
  // ZylException "Limite de sabores atingido" when the size takes no more flavours (the pizza is unchanged);
  // else the flavour joins and the pizza is redistributed.
  void AdicionarItemSabor(std::unique_ptr<TItemPedidoMardo> sabor);
  // Nothing for an equal edge (crust); else the pizza keeps a copy and its complement "BORDA <DESCRIPTION>"
  // ("MASSA ...") at the edge's price, in place of the previous edge's, which the flavours spread.
  void SetBorda(const TBordaPizza& borda);
  void SetMassa(const TMassaPizza& massa);
  void Redistribuir() { sabores_->Redistribuir(); }

  // Σ of the flavours' totals.
  zyl::Currency Total() const override;
  // Total / Quantidade.
  zyl::Currency Unitario() const override;
  // The flavours carry the price.
  void SetUnitario(zyl::Currency) override {}
  // The item's checks, then Redistribuir.
  void SetQuantidade(double quantidade) override;
  // The pizza's rows, then every flavour's.
  void ExcluirRegistro() override;
  bool EhPizza() const override { return true; }
  std::unique_ptr<TItemPedidoMardo> Clonar() const override;

  // The pizza's row, then every flavour with the pizza's order, id as origin, attendant and table number.
  bool Save() override;
  // The pizza's row, then its flavours'.
  int32_t IdsAReservar() const override;
  void ReservarIds(int64_t& proximo) override;
  // Item equality, and every flavour has an equal one in the other pizza.
  bool Equals(const zyl::TActiveRecord& other) const override;
  void AssignTo(zyl::TActiveRecord& target) const override;

private:
  // Replaces the complement of the previous edge or crust by the new one's.
  void TrocarAdicional(const TAdicionalPizza* anterior, const TAdicionalPizza& novo, const char* prefixo);

  std::unique_ptr<TTamanhoPizza> tamanho_;
  std::unique_ptr<TBordaPizza> borda_;
  std::unique_ptr<TMassaPizza> massa_;
  std::unique_ptr<TSaboresDaPizza> sabores_;
};

// "BORDA " / "MASSA " followed by the description, upper case.
std::string DescricaoAdicional(const char* prefixo, const std::string& descricao);

}  // namespace mardo
