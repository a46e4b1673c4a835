/*
 * Collects the invoice-versus-order quantity differences of a purchase order as heap entries, so
 * that the references returned stay valid as the list grows.
 */
#include "orders/kinds/ProdutosComDiferenca.h"

namespace vexa {

// Builds the entry and stores it through the copying overload.
TProdutoComDiferenca& TProdutosComDiferenca::Add(int32_t idProduto, const std::string& descricao, double qtdeRecebida,
                                                 double qtdePedida) {
  TProdutoComDiferenca produto;
  produto.IdProduto = idProduto;
  produto.Descricao = descricao;
  produto.QtdeRecebida = qtdeRecebida;
  produto.QtdePedida = qtdePedida;
  return Add(produto);
}

TProdutoComDiferenca& TProdutosComDiferenca::Add(const TProdutoComDiferenca& produto) {
  itens_.push_back(std::make_unique<TProdutoComDiferenca>(produto));
  return *itens_.back();
}

// A linear search that returns the first match only.
TProdutoComDiferenca* TProdutosComDiferenca::Localizar(int32_t idProduto) const {
  for (const std::unique_ptr<TProdutoComDiferenca>& produto : itens_)
    if (produto->IdProduto == idProduto) return produto.get();
  return nullptr;
}

}  // namespace vexa
