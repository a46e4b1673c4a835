#pragma once

// A conditional sale (kind 3): goods that leave the available stock for the conditional stock on approval,
// and later come back (a conditional return, kind 18) or are invoiced by a sale, which closes the conditional
// through Encerrar. AtualizarStatusCondicional recomputes from the stock movements how much came back or was
// invoiced and sets the conditional's status: 1 open, 6 partly returned or invoiced, 5 closed.

#include "orders/items/ItemPedido.h"
#include "orders/kinds/Pedido.h"

#include <cstdint>
#include <memory>

namespace vexa {

// A line of a conditional: what is still out leaves the available stock for the conditional stock.
class TItemCondicional : public TItemPedido {
public:
  using TItemPedido::TItemPedido;
  // EstDisponivel QtdeDevolvida - Qtde, EstCondicional Qtde - QtdeDevolvida.
  void GravarCamposExtras(zyl::IQueryBuilder& builder) override;
};

// A line of a conditional return: the goods go back from the conditional stock to the available stock.
class TItemDevCondicional : public TItemPedido {
public:
  using TItemPedido::TItemPedido;
  // EstDisponivel Qtde, EstCondicional -Qtde.
  void GravarCamposExtras(zyl::IQueryBuilder& builder) override;
};

class TCondicional : public TPedido {
public:
  using TPedido::TPedido;

  static constexpr const char* kErroClienteDestinatario =
      "É obrigatório informar o cliente destinatário da condicional.";

  // The base's, status 1 and lines of TItemCondicional.
  void Initialize() override;
  // The base's checks; a nature that does not sell to the walk-in consumer needs a customer other than the
  // default one. The messages stay in the error list.
  bool Validate() override;
  // A plain receipt.
  std::unique_ptr<IFinanceiro> CriarFinanceiro() override;
  // A conditional stays open: status 1.
  void Finalizar() override;
  // Closes the conditional a sale invoices: status 5, header and lines written, its movements no longer
  // valid. The sale calls it in its own save's transaction.
  virtual void Encerrar();
};

// The return of goods of a conditional.
class TDevolucaoCondicional : public TPedido {
public:
  using TPedido::TPedido;
  ~TDevolucaoCondicional() override;

  // The base's and lines of TItemDevCondicional; at creation also the conditional being returned (empty,
  // the caller sets its IdPedido) and the nature of parameter 112.
  void Initialize() override;
  // The base's save, then the returned conditional's status brought up to date.
  bool Save() override;
  // A plain financial record.
  std::unique_ptr<IFinanceiro> CriarFinanceiro() override;

  // The conditional being returned.
  TCondicional& GetCondicional() const { return *condicional_; }

private:
  std::unique_ptr<TCondicional> condicional_;
};

// Recomputes QtdeDevolvida and QtdeFaturada of the conditional's movements from the valid returns (movement
// kind 20) and invoicings (kinds 1 and 18) made from them, then sets the conditional's status from the
// totals. Nothing for an id that is not positive.
void AtualizarStatusCondicional(int32_t empresa, int32_t idPedido);

}  // namespace vexa
