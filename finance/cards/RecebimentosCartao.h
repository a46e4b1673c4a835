#pragma once

// The card transactions a receipt took. Saved, each card gets its payment-form line under the receipt's entry
// and a receivable from its acquirer, one instalment per card instalment. While a card-terminal client is
// installed, the terminal's confirmations and cancellations update the card they name.

#include "orders/TransacaoCartao.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vexa {

struct TTransacaoTEF;

class TRecebimentosCartao {
public:
  // Registers with the installed card-terminal client, if any.
  TRecebimentosCartao();
  // Unregisters from that client.
  ~TRecebimentosCartao();
  // The terminal's handlers hold this object.
  TRecebimentosCartao(const TRecebimentosCartao&) = delete;
  TRecebimentosCartao& operator=(const TRecebimentosCartao&) = delete;

  zyl::Currency TotalCredito;
  zyl::Currency TotalDebito;
  zyl::Currency Total;
  int32_t IdRegistro = 0;
  int32_t IdRegistroForma = 0;  // the last line written
  int32_t IdPedido = 0;
  std::string DocumentoOrigem;
  std::string Historico;
  std::string Origem;

  // Appends without recomputing the totals.
  void Adicionar(const TTransacaoCartao& transacao);
  // Appends and recomputes the totals.
  void AdicionarTransacao(const TTransacaoCartao& transacao);
  void Clear();
  int Count() const { return static_cast<int>(cartoes_.size()); }
  const TTransacaoCartao& GetTransacao(int indice) const { return cartoes_.at(static_cast<size_t>(indice)); }
  const std::vector<TTransacaoCartao>& Itens() const { return cartoes_; }
  // Copies the totals, ids, texts and every card.
  void Assign(const TRecebimentosCartao& outro);
  void RecalcularTotais();

  // EValidationError with the joined messages of every card that fails its validation.
  void Validar() const;
  // Validar first, so nothing is written for an invalid card; then per card its form line and its
  // acquirer's receivable.
  void Gravar();

  // The terminal's notices: the card of equal NSU and acquirer name (case ignored) takes its status.
  void TransacaoConfirmada(const TTransacaoTEF* transacao);
  void TransacaoCancelada(const TTransacaoTEF* transacao);

  // The amounts of a card's receivable instalments and their due dates from that day: debit, one of the whole
  // amount the next business day; otherwise one per instalment, a month apart on business days, each
  // floored to cents and the last taking the remainder.
  static std::vector<std::pair<zyl::TDateTime, zyl::Currency>> ParcelasDoCartao(const RTransacaoCartao& cartao,
                                                                                zyl::TDateTime hoje);

private:
  void GerarContaReceber(const RTransacaoCartao& cartao);
  void Notificacao(const TTransacaoTEF* transacao, const char* origem, const char* prefixo);

  std::vector<TTransacaoCartao> cartoes_;
  int tratadores_ = -1;  // the handlers' id at the terminal client
};

}  // namespace vexa
