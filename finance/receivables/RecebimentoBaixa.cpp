#include "finance/receivables/RecebimentoBaixa.h"

#include "finance/ledger/TransacaoFinanceira.h"
#include "foundation/util/Format.h"

namespace vexa {

namespace {

// Cheque movement kinds: received at the register, received without one.
constexpr uint8_t kChequeNaRegistradora = 1;
constexpr uint8_t kChequeSemRegistradora = 38;

}  // namespace

TRecebimentoBaixa::TRecebimentoBaixa() : TRecebimento(kOrigemBaixaReceber) {
  TipoCredito = kCreditoUsadoNaBaixa;
}

std::string TRecebimentoBaixa::Historico() const {
  return zyl::Format("Recebimento Nr: %.6d [%s]", IdBaixa, GetCliente().Nome);
}

std::string TRecebimentoBaixa::DocumentoOrigem() const {
  return zyl::Format("BXR%.6d", IdBaixa);
}

uint8_t TRecebimentoBaixa::TipoMovimentoCheque() const {
  return UsaRegistradora ? kChequeNaRegistradora : kChequeSemRegistradora;
}

void TRecebimentoBaixa::PrepararLancamentoEntrada(TTransacaoFinanceira& lancamento) {
  lancamento.IdRecBaixa = IdBaixa;
}

void TRecebimentoBaixa::PrepararLancamentoSaida(TTransacaoFinanceira& lancamento) {
  lancamento.IdRecBaixa = IdBaixa;
  lancamento.SetComplemento(
      zyl::Format("TROCO CONCEDIDO AO CLIENTE: [%s] CONF. BAIXA Nr: %.6d", GetCliente().Nome, IdBaixa));
}

}  // namespace vexa
