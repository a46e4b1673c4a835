#pragma once

// The instalments of an amount over a payment condition: due dates by the condition's kind, amounts
// spread by its shares or in equal parts, with the cents on the first instalments when the company
// adjusts cents. The condition is referenced and must outlive the plan.

#include "orders/ServicosFinanceiros.h"

#include <vector>

namespace vexa {

class TCondicaoPagto;

class TParcelamento : public IParcelamento {
public:
  explicit TParcelamento(const TCondicaoPagto& condicao);

  // Empties the plan; Total becomes 0.
  void Clear() override;
  // Keeps the plan when the amount is within 0.009 of Total; otherwise rebuilds the instalments (none
  // when the condition's main form is cash or card) and spreads the amount over them.
  void GerarParcelas(zyl::Currency valor) override;
  // Instalments 0..fixas keep their amounts; the rest of the amount goes over the others (fixas -1: over
  // all, by the shares on a day-offset condition). Nothing on a condition paid at sight.
  void DistribuirValor(int fixas, zyl::Currency valor) override;
  // Appends and adds its amount to Total.
  void Adicionar(const TParcela& parcela);
  int GetQtdeParcelas() const override;
  // ZylException on an index outside the plan.
  const TParcela& GetParcela(int indice) const override;
  zyl::Currency GetTotal() const override;
  void CopiarParcelas(const IParcelamento& outro) override;

private:
  void GerarVencimentos();
  void DistribuirPorRateio(zyl::Currency valor);
  void DistribuirEmPartesIguais(int fixas, zyl::Currency valor);
  void AdicionarVencimento(zyl::TDateTime vencimento, bool diaUtil);
  void RecalcularTotal();

  const TCondicaoPagto& condicao_;
  std::vector<TParcela> parcelas_;
  zyl::Currency total_;
};

}  // namespace vexa
