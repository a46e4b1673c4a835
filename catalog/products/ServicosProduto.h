#pragma once

// The parts of a product that their own classes keep (batches, serial numbers, the grid of variations, the
// composition, inventories) as the product sees them. The classes that implement them register their
// factories here at start-up; a product that needs one nobody registered fails naming it.

#include "catalog/stock/TipoMovimentoProduto.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace vexa {

class IProduto;
class TProduto;

// The batches with a balance of a principal product.
class ILotesProduto {
public:
  virtual ~ILotesProduto() = default;
  // The principal's batches with a balance in the company, the earliest expiry first.
  virtual void CarregarComSaldo(int32_t idProdutoPrincipal, int32_t empresa) = 0;
  virtual int Quantidade() const = 0;
  // Some batch carries a quantity other than 0 to put in or take out.
  virtual bool TemQuantidade() const = 0;
  // Every batch takes the principal id and is saved.
  virtual void Salvar(int32_t idProdutoPrincipal) = 0;
  // An independent copy (an inventory item takes one).
  virtual std::unique_ptr<ILotesProduto> Copiar() const = 0;
};

// The serial numbers of the units in stock.
class INumerosSerieProduto {
public:
  virtual ~INumerosSerieProduto() = default;
  virtual int Quantidade() const = 0;
  virtual void Salvar() = 0;
};

// The variations of a principal product with a grid.
class IGradeProduto {
public:
  virtual ~IGradeProduto() = default;
  virtual void Carregar(int32_t idProdutoPrincipal) = 0;
  virtual int Quantidade() const = 0;
  // Creates, renames, re-prices and deactivates the variation products of the principal.
  virtual void Salvar(TProduto& principal) = 0;
};

// The components of a composed product.
class IComposicaoProduto {
public:
  virtual ~IComposicaoProduto() = default;
  virtual void DefinirIdProdutoPrincipal(int32_t idProdutoPrincipal) = 0;
  virtual void Salvar() = 0;
  // This composition becomes a copy of the other's components and values.
  virtual void Assign(const IComposicaoProduto& outra) = 0;
};

// The inventory a product's save writes for its initial stock or its batch quantities: one item, the product,
// with a copy of its batches.
struct TInventarioDoProduto {
  int32_t IdAlmox = 1;
  TTipoMovimentoProduto TipoMovimento = TTipoMovimentoProduto::tmInventario;
  TProduto* Produto = nullptr;
  const ILotesProduto* Lotes = nullptr;  // none: the product has no batches
  double Qtde = 0;
};

struct TServicosProduto {
  std::function<std::unique_ptr<ILotesProduto>()> CriarLotes;
  std::function<std::unique_ptr<INumerosSerieProduto>(IProduto& produto)> CriarNumerosSerie;
  std::function<std::unique_ptr<IGradeProduto>()> CriarGrade;
  // Created for the principal and loaded.
  std::function<std::unique_ptr<IComposicaoProduto>(int32_t idProdutoPrincipal)> CriarComposicao;
  // The same for several principals at once, one per place of the list. Optional: without it each product
  // creates its own on first use.
  std::function<std::vector<std::unique_ptr<IComposicaoProduto>>(std::span<const int32_t> idsProdutoPrincipal)>
      CarregarComposicoes;
  std::function<void(const TInventarioDoProduto& inventario)> GravarInventario;
};

// The process's registry, filled at start-up (tests install fakes and put the previous set back).
TServicosProduto& ServicosProduto();

namespace detail {
[[noreturn]] void ServicoProdutoAusente(const char* nome);
}

// The registered factory, or ZylException "Serviço do produto não registrado: <name>".
template <class F>
const F& ServicoProduto(const F& servico, const char* nome) {
  if (!servico) detail::ServicoProdutoAusente(nome);
  return servico;
}

}  // namespace vexa
