#pragma once

// What the cash register and the receivables announce on the process's bus and the commission module listens
// to. They are declared here, below finance, so that finance publishes these same classes; each carries the
// few values the listeners read, not finance's records.

#include "foundation/util/Currency.h"
#include "foundation/util/EventBus.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace vexa {

class TPedido;

// An order was registered at the cash register; the order is not owned.
class TEventoPedidoRegistrado : public zyl::TEvent {
  ZYL_EVENT_CLASS(TEventoPedidoRegistrado, zyl::TEvent)
public:
  explicit TEventoPedidoRegistrado(TPedido& pedido) : Pedido(pedido) {}
  TPedido& Pedido;
};

// Receivables were settled (TRecBaixa) and their settled instalments written.
class TEventoBaixaRecebimento : public zyl::TEvent {
  ZYL_EVENT_CLASS(TEventoBaixaRecebimento, zyl::TEvent)
public:
  explicit TEventoBaixaRecebimento(int32_t idBaixa) : IdBaixa(idBaixa) {}
  int32_t IdBaixa;
};

// An instalment given up by a renegotiation, as it stood before it.
struct TParcelaRenegociada {
  int32_t IdPedido = 0;  // 0: the instalment belongs to no order
  int32_t IdDocumento = 0;
  int32_t IdParcela = 0;
  zyl::Currency Valor;
  zyl::Currency ValorPendente;
};

// An instalment of the document a renegotiation wrote.
struct TParcelaNova {
  int32_t IdParcela = 0;
  zyl::Currency Valor;
};

// The receivable document a renegotiation wrote, with its instalments.
struct TDocumentoRenegociado {
  int32_t IdDocumento = 0;
  zyl::Currency Valor;
  std::vector<TParcelaNova> Parcelas;
};

// Receivables were renegotiated: old instalments replaced by a new document.
class TEventoRenegociacaoGravada : public zyl::TEvent {
  ZYL_EVENT_CLASS(TEventoRenegociacaoGravada, zyl::TEvent)
public:
  TEventoRenegociacaoGravada(std::vector<TParcelaRenegociada> antigas, TDocumentoRenegociado documento)
      : ParcelasAntigas(std::move(antigas)), Documento(std::move(documento)) {}
  std::vector<TParcelaRenegociada> ParcelasAntigas;
  TDocumentoRenegociado Documento;
};

// A register entry was cancelled.
class TEventoRegistroCancelado : public zyl::TEvent {
  ZYL_EVENT_CLASS(TEventoRegistroCancelado, zyl::TEvent)
public:
  TEventoRegistroCancelado(int32_t empresa, int32_t idRegistro, int32_t idPedido)
      : Empresa(empresa), IdRegistro(idRegistro), IdPedido(idPedido) {}
  int32_t Empresa;
  int32_t IdRegistro;
  int32_t IdPedido;  // 0: the entry belongs to no order
};

}  // namespace vexa
