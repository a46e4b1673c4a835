#pragma once

// The system module that keeps commissions in step with the cash register and the receivables: it computes
// a registered order's commissions, releases the commission of settled term amounts, carries the commission
// still due on renegotiated instalments to the new ones, and deletes what a cancelled register entry had
// produced. Its handlers run on the publishing thread, inside the publisher's transaction; a failure goes
// back to the publisher, so both sides are kept or undone together.

#include "foundation/data/ModuloSistema.h"
#include "foundation/util/EventBus.h"
#include "orders/commissions/EventosComissao.h"

#include <cstdint>
#include <vector>

namespace vexa {

class TModuloComissao : public zyl::TModuloSistema, public zyl::IEventHandler {
public:
  explicit TModuloComissao(zyl::TModuloKey key) : TModuloSistema(key) {}
  // Unsubscribes when Finalizar did not.
  ~TModuloComissao() override;

  static constexpr char kOrigemRenegociacao[] = "RENEGOCIACAO";

  // Subscribes to the registration, settlement, renegotiation and cancellation events.
  void Inicializar() override;
  void Finalizar() override;
  // By the event's class; other classes are ignored.
  void Handle(zyl::TEvent& event) override;

  // Releases, for each settled instalment of the settlement whose document has an order and whose commission
  // was not released with the sale, the settled amount's share of the order's on-term total.
  void LiberarBaixa(int32_t idBaixa);
  // The commission still pending on the old instalments, per salesperson, spread over the new document's
  // instalments in TRecComissao.
  void Renegociar(const std::vector<TParcelaRenegociada>& antigas, const TDocumentoRenegociado& documento);
  // The releases of the entry, and the releases and per-order rows of its order.
  void ExcluirComissoes(int32_t empresa, int32_t idRegistro, int32_t idPedido);

private:
  bool inscrito_ = false;
};

}  // namespace vexa
