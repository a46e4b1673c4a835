#pragma once

// What an order item takes from its product: description, the fractional and half-portion flags, printers,
// price and promotion. The products of a whole order post are read together, one statement per 16 products
// and one for their promotions, in the caller's transaction: an item never uses the packagings, balances or
// categories a whole product load reads, and nothing is kept past the request, so a product another program
// changes is seen by the next post.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace vexa {
class TProduto;
class TPromocaoProduto;
}  // namespace vexa

namespace mardo {

struct TProdutoDoItem {
  int32_t IdProduto = 0;
  std::string Descricao;
  bool Fracionado = false;
  bool VendeMeiaPorcao = false;
  double ValorMeiaPorcao = 0;
  double Preco = 0;  // the retail price
  int32_t IdSubGrupo = 0;
  std::vector<int> Impressoras;                            // the product's, then its sub-group's
  std::shared_ptr<const vexa::TPromocaoProduto> Promocao;  // null without one
  // Why no item can take the product (its sub-group is missing), as the product's own read would raise it.
  std::string Falha;

  // The same from a loaded product (its sub-group read for the printers) and LocalizarPromocao.
  static TProdutoDoItem DoProduto(vexa::TProduto& produto);
};

class TProdutosDosItens {
public:
  // Reads the products of the ids not read before (ids below 1 and repeats skipped).
  void Ler(std::span<const int32_t> ids);
  // The product, read now when it was not; null when there is no such product.
  const TProdutoDoItem* Buscar(int32_t idProduto);
  // The product, or ERecordNotFound "Produto %d não encontrado!".
  const TProdutoDoItem& Obter(int32_t idProduto);

private:
  std::unordered_map<int32_t, TProdutoDoItem> produtos_;
  std::unordered_set<int32_t> ausentes_;
};

}  // namespace mardo
