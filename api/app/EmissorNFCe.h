#pragma once

// The NFC-e of a paid restaurant order. Transmission to the tax authority is slow, so each emission runs
// in a thread of its own, with its own pooled connection and its own cash-register object; the status
// list (EmissaoNFCeStatus.h) is all it shares with the request threads. A note already made for the
// order is reused; otherwise one is built from the order, saved in one transaction and sent in another.

#include "api/app/EmissaoNFCeStatus.h"
#include "api/app/PagamentoService.h"
#include "fiscal/documents/NotaFiscalPedido.h"
#include "foundation/util/Exception.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace vexa {
class TRegistradoraAtiva;
}

namespace mardo {

class TPedidoMardo;

// A note the emitter will not send (its total, its payments); the order's entry becomes "E".
ZYL_DECLARE_EXCEPTION(ENFCeNaoEmitida, zyl::ZylException);

// The document the emitter builds: an NFC-e of the order's sale.
class TNotaFiscalMardo : public vexa::TNotaFiscal65 {
public:
  using TNotaFiscal65::TNotaFiscal65;
};

// One emission: the order, the payment that closed it and the register to use.
class TMardoEmissorNFCe {
public:
  TMardoEmissorNFCe(TPedidoMardo& pedido, const RInfoRecebimento& pagamento, vexa::TRegistradoraAtiva& registradora);
  ~TMardoEmissorNFCe();
  TMardoEmissorNFCe(const TMardoEmissorNFCe&) = delete;
  TMardoEmissorNFCe& operator=(const TMardoEmissorNFCe&) = delete;

  // Reuses or builds the note and sends it unless it is authorised. ENFCeNaoEmitida when the note may not
  // be sent; database failures while building are raised.
  TResultadoNFCe Emitir();
  // The order's last note, loaded (true), or a new one built and saved: true when it has no pending
  // validation.
  bool PrepararNota();
  // Builds the note from the order and saves it in its own transaction; false when saving failed or left
  // validation errors.
  bool MontarEGravar();

  vexa::TNotaFiscal* Nota() const { return nota_.get(); }

  // The company's last NFC-e of the server ("MRD") for that back-office sale, leaving out denied,
  // cancelled, voided and failed ones; 0 for none or a sale id below 1.
  static int32_t UltimaNotaDoPedido(int32_t idEmpresa, int32_t idPedido);

private:
  void Montar(vexa::TNotaFiscal& nota);
  void MontarItens(vexa::TNotaFiscal& nota);
  void MontarPagamentos(vexa::TNotaFiscal& nota);
  void PagamentosDaRequisicao(vexa::TNotaFiscal& nota);

  TPedidoMardo& pedido_;
  RInfoRecebimento pagamento_;
  vexa::TRegistradoraAtiva& registradora_;
  std::unique_ptr<vexa::TNotaFiscal> nota_;
};

// Marks the order pending and, when that allows, starts its emission thread; the order's entry after
// marking. Once shutdown began nothing is started and the entry is left as it was.
TEmissaoNFCeStatus SolicitarEmissao(int32_t idPedidoMardo, const RInfoRecebimento& pagamento, int32_t idRegistradora);

// Waits until every emission thread started so far has ended.
void AguardarEmissoes();
// Refuses new emissions from now on (SolicitarEmissao answers with the refusal); the stop's first step.
void RecusarEmissoes();
// Refuses new emissions, then waits for the running ones (their exchanges are bounded by the fiscal
// client's time-outs). With `desistir`, asked between waits of its own (about 100 ms each): once it says
// so, the running ones are left behind and their count returned (the process must then end at once).
// Start-up calls it after the HTTP server stopped.
int EncerrarEmissoes(const std::function<bool()>& desistir = {});
// Accepts emissions again (a new run in the same process: tests).
void ReabrirEmissoes();

}  // namespace mardo
