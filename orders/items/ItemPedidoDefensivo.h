#pragma once

// The agrochemical prescriptions an order line needs (TVdaItemPedidoDefensivo): the prescription number and
// the responsible agronomist's CPF. A line's prescriptions are rewritten as a whole at every save.

#include <cstdint>
#include <string>
#include <vector>

namespace vexa {

struct TItemPedidoDefensivo {
  std::string NReceituario;
  std::string CPFRespTec;
};

class TItemPedidoDefensivos {
public:
  // A new empty prescription, appended.
  TItemPedidoDefensivo& Adicionar();
  // Raises EListError outside the list.
  TItemPedidoDefensivo& GetItem(int indice);
  const TItemPedidoDefensivo& GetItem(int indice) const;
  int Count() const { return static_cast<int>(itens_.size()); }
  void Clear() { itens_.clear(); }
  // The list becomes copies of the other's prescriptions.
  void CopiarDe(const TItemPedidoDefensivos& outra) { itens_ = outra.itens_; }
  // The prescriptions of the movement in the current company.
  void Carregar(int32_t idMovimento);
  // Deletes the movement's rows of the current company, then inserts one per prescription with the CPF
  // reduced to its digits.
  void Gravar(int32_t idMovimento) const;

private:
  std::vector<TItemPedidoDefensivo> itens_;
};

}  // namespace vexa
