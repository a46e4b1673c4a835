#pragma once

// What the incoming invoice of a purchase order brought in another quantity than ordered, product by
// product. The invoice check fills the list; saving the order asks for the rest again as new purchase
// requests, unless a product is set aside.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vexa {

struct TProdutoComDiferenca {
  int32_t IdProduto = 0;
  std::string Descricao;
  double QtdeRecebida = 0;  // on the invoice; 0 when the product did not come
  double QtdePedida = 0;
  bool Desconsiderar = false;  // no new request for this product

  // Received less ordered: below 0 when less came.
  double Diferenca() const { return QtdeRecebida - QtdePedida; }
};

class TProdutosComDiferenca {
public:
  // Appends an entry of the product and returns it.
  TProdutoComDiferenca& Add(int32_t idProduto, const std::string& descricao, double qtdeRecebida, double qtdePedida);
  // Appends a copy of the entry.
  TProdutoComDiferenca& Add(const TProdutoComDiferenca& produto);
  TProdutoComDiferenca& GetItem(int indice) const { return *itens_.at(static_cast<size_t>(indice)); }
  int Count() const { return static_cast<int>(itens_.size()); }
  void Clear() { itens_.clear(); }
  // The first entry of the product; null when there is none.
  TProdutoComDiferenca* Localizar(int32_t idProduto) const;

private:
  std::vector<std::unique_ptr<TProdutoComDiferenca>> itens_;
};

}  // namespace vexa
