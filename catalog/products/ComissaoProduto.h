#pragma once

// A product's own commission columns (whether it pays commission, a special rate for cash and instalment
// sales) beside its commission grid per salesperson.

#include "catalog/sales/GradeDeComissao.h"

#include <memory>

namespace zyl {
class IDataSet;
class IQueryBuilder;
}  // namespace zyl

namespace vexa {

class TComissaoProduto {
public:
  TComissaoProduto();
  TComissaoProduto(const TComissaoProduto&) = delete;
  TComissaoProduto& operator=(const TComissaoProduto&) = delete;

  bool PagaComissao = true;
  bool ComissaoEspecial = false;
  double ComissaoVista = 0;
  double ComissaoPrazo = 0;

  // The product's grid; its owner stays 0 until a caller sets it.
  TGradeDeComissaoPorProduto& Grade() const { return *grade_; }

  // Pays commission, no special commission.
  void Limpar();
  // Saves the grid under its owner; a grid without owner that holds rows takes the product's principal id
  // (a new product has none before its save). A grid without owner and without rows writes nothing.
  void Salvar(int32_t idProdutoPrincipal);
  // The four commission columns of a product row statement.
  void AdicionarColunas(zyl::IQueryBuilder& builder) const;
  // The four columns of a product row.
  void LoadFromDataSet(zyl::IDataSet& dataSet);
  // The four fields (the grid stays).
  void Assign(const TComissaoProduto& origem);

private:
  std::unique_ptr<TGradeDeComissaoPorProduto> grade_;
};

}  // namespace vexa
