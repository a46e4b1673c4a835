#pragma once

// The packagings of a product: the principal row and one row of TEstProduto per further packaging (a box of
// 12, a bundle), all under the principal row's id. Each packaging has its own unit, bar code and prices.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace zyl {
class IQuery;
}

namespace vexa {

struct TEmbalagem {
  int32_t Sequencia = 0;  // position in the list, from 1
  int32_t IdProduto = 0;  // 0 while new
  std::string Embalagem = "UN";
  int32_t QtdeEmbalagem = 1;  // units of the sale unit in this packaging
  std::string CodBarras;
  double VarejoPreco = 0;
  double VarejoAjuste = 0;
  double AtacadoPreco = 0;
  double AtacadoAjuste = 0;
  double AtacadoQtde = 0;
  double MargemLucro = 0;
  double PrecoVendaAnterior = 0;
  double PrecoVenda = 0;    // as loaded: the save compares the retail price with it
  std::string Complemento;  // appended to the product's common description
  bool Principal = false;
  bool Ativo = true;
  bool Excluido = false;  // deleted by the next save
};

// A row of TEstProduto read for the packagings of several products at once.
struct TEmbalagemLida {
  TEmbalagem Embalagem;
  int32_t IdProdutoPrincipal = 0;
  bool Variacao = false;  // the row is a grid's variation
};

// Every row under the principal ids, by id: one statement per 16 principals.
std::vector<TEmbalagemLida> LerEmbalagensDosPrincipais(std::span<const int32_t> principais);

class TEmbalagens {
public:
  TEmbalagens() = default;
  TEmbalagens(const TEmbalagens&) = delete;
  TEmbalagens& operator=(const TEmbalagens&) = delete;

  // The principal row's id (0 while the product is new).
  int32_t IdPrincipal = 0;

  int Count() const { return static_cast<int>(itens_.size()); }
  // Asking an empty list first adds one new principal packaging. Raises EListError outside the list.
  TEmbalagem& GetItem(int index);
  TEmbalagem& Primeira() { return GetItem(0); }
  // Appends the packaging with Sequencia = count + 1. The first positive id added becomes the principal id
  // when none is set; the packaging of the principal id becomes principal and goes first, replacing a new
  // packaging that stood there.
  TEmbalagem& Adicionar(std::unique_ptr<TEmbalagem> embalagem);
  // A new packaging appended.
  TEmbalagem& Adicionar() { return Adicionar(std::make_unique<TEmbalagem>()); }
  void Clear() { itens_.clear(); }
  // The packagings of the product row: a variation gets its own row only, any other row every row of its
  // principal that is not a variation, by id. No row raises ZylException "Embalagem não encontrada !!!".
  void Carregar(zyl::IQuery& query, int32_t idProduto);
  // The same choice out of rows read together (LerEmbalagensDosPrincipais); false, the list left as it was,
  // when the product row is not among them.
  bool CarregarDe(const std::vector<TEmbalagemLida>& lidas, int32_t idProduto);
  // Copies of the other's packagings.
  void Assign(const TEmbalagens& outras);

  auto begin() const { return itens_.begin(); }
  auto end() const { return itens_.end(); }

private:
  // The rows chosen, by id, each with the principal id it names.
  void Receber(const std::vector<std::pair<TEmbalagem, int32_t>>& linhas);

  std::vector<std::unique_ptr<TEmbalagem>> itens_;
};

}  // namespace vexa
