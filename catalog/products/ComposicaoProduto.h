#pragma once

// The composition of a product (a kit, the cuts of a carcass): its components with their quantities
// (TEstProdutoComposicao) and, on the product's own rows, how it is composed (TipoComposicao, 0: not
// composed), the butchery base weight and the composition's loss. Orders value kits and move the components'
// stock through it; the product saves it with itself.

#include "catalog/products/ServicosProduto.h"
#include "foundation/data/ActiveCollection.h"
#include "foundation/util/Currency.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace vexa {

class TProduto;

class TProdutoComponente : public zyl::TActiveRecord {
public:
  using TActiveRecord::TActiveRecord;
  ~TProdutoComponente() override;

  int32_t IdProduto = 0;  // the component product
  double Qtde = 0;        // per unit of the composed product
  double PercDePerca = 0;
  double Medida = 0;
  double Rateio = 0;
  bool PodeTrocar = false;         // kept as read, so a save does not reset it
  int32_t IdProdutoPrincipal = 0;  // the composed product

  // The component product, loaded by IdProduto on first use (again when IdProduto changed).
  TProduto& Produto();
  // The component product's retail price.
  double PrecoVarejo();

  void LoadFromDataSet(zyl::IDataSet& dataSet) override;
  // Inserts the component's row.
  bool Save() override;
  std::string TableName() const override { return "TEstProdutoComposicao"; }
  void AssignTo(zyl::TActiveRecord& target) const override;

private:
  std::unique_ptr<TProduto> produto_;
};

class TComposicaoProduto : public zyl::TActiveCollectionOf<TProdutoComponente>, public IComposicaoProduto {
public:
  using TActiveCollectionOf::TActiveCollectionOf;

  int32_t IdProdutoPrincipal = 0;
  uint8_t TipoComposicao = 0;  // 0: no composition
  double PesoBaseAcougue = 0;
  double ComposicaoPerca = 0;

  // The composition of the principal, loaded.
  static std::unique_ptr<TComposicaoProduto> Create(int32_t idProdutoPrincipal);
  // The compositions of the principals, one per place of the list (a repeated id gets one of its own), each
  // as Create leaves it, read together: one statement for every 16 principals.
  static std::vector<std::unique_ptr<TComposicaoProduto>> CarregarVarias(std::span<const int32_t> idsProdutoPrincipal);
  // The principal's components, one per composition row, and the values of the principal's own row.
  void Carregar();
  TProdutoComponente& GetItem(int indice) const { return TActiveCollectionOf::GetItem(indice); }
  // A new component appended.
  TProdutoComponente& Adicionar(int32_t idProduto, double qtde);
  // The sum of Qtde x retail price over the components, each product rounded to four decimals before it is
  // added.
  zyl::Currency ValorTotal();

  void DefinirIdProdutoPrincipal(int32_t idProdutoPrincipal) override { IdProdutoPrincipal = idProdutoPrincipal; }
  // Replaces the principal's component rows (none when TipoComposicao is 0) and writes the three values on
  // every row of the product.
  void Salvar() override;
  // The other's components, principal and values; another kind of composition raises ZylException.
  void Assign(const IComposicaoProduto& outra) override;

private:
  // One row of the composition's statement: the principal's values and the component it brings, if any.
  void LerLinha(zyl::IDataSet& linha);
};

// The product's composition as its own class (TProduto::Composicao gives it through the registry).
TComposicaoProduto& GetComposicao(TProduto& produto);

}  // namespace vexa
