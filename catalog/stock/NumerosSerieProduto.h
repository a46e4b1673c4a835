#pragma once

// The serial numbers of the units of a product in stock (TEstProdutoNumSerie), one per unit. The product
// refuses to save when their count differs from its available balance; inventories add the numbers of the
// units they count.

#include "catalog/products/ServicosProduto.h"

#include <memory>
#include <string>
#include <vector>

namespace vexa {

class IProduto;

class TNumerosSerieProduto : public INumerosSerieProduto {
public:
  // Reads the product's numbers; the product outlives the list (it owns it).
  explicit TNumerosSerieProduto(IProduto& produto);
  TNumerosSerieProduto(const TNumerosSerieProduto&) = delete;
  TNumerosSerieProduto& operator=(const TNumerosSerieProduto&) = delete;

  int Quantidade() const override { return static_cast<int>(numeros_.size()); }
  const std::string& Numero(int indice) const;
  const std::vector<std::string>& Numeros() const { return numeros_; }
  void Add(const std::string& numero) { numeros_.push_back(numero); }
  // Takes the number out of the list; the next save deletes its row. Raises EListError outside the list.
  void Delete(int indice);
  // Deletes the rows of the numbers taken out, then writes every number of the list once, under the
  // product's current id.
  void Salvar() override;

private:
  IProduto& produto_;
  std::vector<std::string> numeros_;
  std::vector<std::string> removidos_;
};

}  // namespace vexa
