/*
 * Keeps an owned list of ledger postings with running PIX and other totals. Every addition goes
 * through AdicionarTransacao, which adds the posting's Valor to TotalPix or TotalOutros, while
 * removals recompute both through Totalizar. Postings come from a register-entry query sharing one
 * account and operation cache, from a dataset of ids, from copies of another list, or from a PIX
 * charge's data. The PIX steps walk the postings in list order.
 */
#include "finance/ledger/TransacoesFinanceiras.h"

#include "finance/pix/GerenciadorPix.h"
#include "foundation/data/SessaoAtiva.h"
#include "foundation/data/ValoresSql.h"
#include "foundation/util/DataDeTrabalho.h"
#include "foundation/util/Exception.h"
#include "foundation/util/Format.h"

namespace vexa {

namespace {

constexpr char kSelectPorRegistro[] =
    "SELECT * FROM TCtaLancamento WHERE Empresa = :Empresa AND IdRegistro = :IdRegistro ORDER BY IdLancamento";

[[noreturn]] void LancamentoInexistente(int indice) {
  throw zyl::ZylException(zyl::Format("Lançamento %d inexistente", indice));
}

}  // namespace

TTransacoesFinanceiras::TTransacoesFinanceiras() : Data(zyl::DataDeTrabalho()) {}

TTransacoesFinanceiras::~TTransacoesFinanceiras() = default;

// Each posting is deep-copied through CreateCopia, so the two lists never share a posting; the
// totals are copied rather than recomputed.
TTransacoesFinanceiras::TTransacoesFinanceiras(const TTransacoesFinanceiras& outra)
    : Data(outra.Data), TotalOutros(outra.TotalOutros), TotalPix(outra.TotalPix) {
  transacoes_.reserve(outra.transacoes_.size());
  for (const auto& transacao : outra.transacoes_) transacoes_.push_back(TTransacaoFinanceira::CreateCopia(*transacao));
}

TTransacoesFinanceiras& TTransacoesFinanceiras::operator=(const TTransacoesFinanceiras& outra) {
  // The copy is built in a temporary first, so if copying a posting throws, this list is left
  // unchanged.
  if (this != &outra) *this = TTransacoesFinanceiras(outra);
  return *this;
}

TTransacoesFinanceiras::TTransacoesFinanceiras(TTransacoesFinanceiras&&) noexcept = default;
TTransacoesFinanceiras& TTransacoesFinanceiras::operator=(TTransacoesFinanceiras&&) noexcept = default;

std::unique_ptr<TTransacoesFinanceiras> TTransacoesFinanceiras::LocalizarPorRegistro(int32_t idRegistro) {
  auto lista = std::make_unique<TTransacoesFinanceiras>();
  zyl::IQueryPtr query = zyl::NewQuery();
  zyl::AbrirComValores(*query, kSelectPorRegistro,
                       {{"Empresa", zyl::Variant(zyl::IdEmpresaSessao())}, {"IdRegistro", zyl::Variant(idRegistro)}});
  // The cache lives for this one query, so postings of the same register entry reuse accounts and
  // operations already read.
  TCacheLancamentos cache;
  for (; !query->Eof(); query->Next()) {
    std::unique_ptr<TTransacaoFinanceira> transacao = zyl::NewRecord<TTransacaoFinanceira>();
    transacao->CarregarDoDataSet(*query, cache);
    lista->AdicionarTransacao(std::move(transacao));
  }
  return lista;
}

void TTransacoesFinanceiras::AdicionarTransacao(std::unique_ptr<TTransacaoFinanceira> transacao) {
  if (!transacao) return;
  if (transacao->EhPix())
    TotalPix += transacao->Valor();
  else
    TotalOutros += transacao->Valor();
  transacoes_.push_back(std::move(transacao));
}

TTransacaoFinanceira& TTransacoesFinanceiras::GetTransacao(int indice) const {
  // The range check comes before the cast to size_t, so a negative index raises instead of
  // wrapping into a huge one.
  if (indice < 0 || indice >= GetCount()) LancamentoInexistente(indice);
  return *transacoes_[static_cast<size_t>(indice)];
}

void TTransacoesFinanceiras::Clear() {
  transacoes_.clear();
  Totalizar();
}

void TTransacoesFinanceiras::Totalizar() {
  // Both totals restart at zero and are summed again from the remaining postings; after Clear both
  // stay zero.
  TotalOutros = TotalPix = zyl::Currency();
  for (const auto& transacao : transacoes_) {
    if (transacao->EhPix())
      TotalPix += transacao->Valor();
    else
      TotalOutros += transacao->Valor();
  }
}

void TTransacoesFinanceiras::LoadFromDataSet(zyl::IDataSet& dataSet) {
  for (; !dataSet.Eof(); dataSet.Next()) {
    std::unique_ptr<TTransacaoFinanceira> transacao = zyl::NewRecord<TTransacaoFinanceira>();
    // Each row is reloaded by its IdLancamento alone; a row with 0 still adds a blank posting,
    // because Load does nothing for 0.
    transacao->Load(dataSet.FieldByName("IdLancamento").AsInteger());
    AdicionarTransacao(std::move(transacao));
  }
}

bool TTransacoesFinanceiras::PossuiCobrancaPix() const {
  if (transacoes_.empty()) return false;
  const TTransacaoFinanceira& primeira = *transacoes_.front();
  // Only the first posting is checked; EhPix alone does not guarantee a transaction, so the
  // pointer is tested before use.
  return primeira.EhPix() && primeira.TransacaoPix() && primeira.TransacaoPix()->EhCobrancaDinamica();
}

bool TTransacoesFinanceiras::VincularCobrancaPixPendente(int32_t idPedido) {
  // With no PIX value in the list, it returns false without visiting the postings.
  if (TotalPix == zyl::Currency()) return false;
  for (const auto& transacao : transacoes_) {
    TTransacaoPix* pix = transacao->TransacaoPix();
    if (!pix || !pix->Cobranca().EstaAtiva()) continue;
    // It returns true even when the transaction already has an order; that order is kept, not
    // replaced.
    if (pix->IdPedido() == 0) pix->AtribuirPedido(idPedido);
    return true;
  }
  return false;
}

void TTransacoesFinanceiras::CancelarCobrancasPix() {
  if (TotalPix == zyl::Currency()) return;
  // Flags are indexed like transacoes_; remover keeps the unflagged postings in their order and
  // recomputes the totals.
  std::vector<bool> canceladas(transacoes_.size(), false);
  // What the providers already cancelled must leave the list even when a later posting fails.
  auto remover = [&] {
    std::vector<std::unique_ptr<TTransacaoFinanceira>> restantes;
    for (size_t i = 0; i < transacoes_.size(); ++i)
      if (!canceladas[i]) restantes.push_back(std::move(transacoes_[i]));
    transacoes_ = std::move(restantes);
    Totalizar();
  };
  try {
    for (size_t i = 0; i < transacoes_.size(); ++i) {
      TTransacaoPix* pix = transacoes_[i]->TransacaoPix();
      if (!pix) continue;
      TGerenciadorPix gerenciador(TPSP::LocalizarPorId(pix->IdPSP));
      // A provider that reports no cancellation leaves the posting in the list.
      canceladas[i] = gerenciador.Cancelar(*pix);
    }
  } catch (...) {
    // Postings cancelled before the failure are removed before the exception is rethrown.
    remover();
    throw;
  }
  remover();
}

std::unique_ptr<ITransacoesFinanceiras> TTransacoesFinanceiras::CreateCopia() const {
  return std::make_unique<TTransacoesFinanceiras>(*this);
}

void TTransacoesFinanceiras::AdicionarCopia(const ITransacoesFinanceiras& outra, int indice) {
  if (indice < 0 || indice >= outra.GetCount()) LancamentoInexistente(indice);
  // Copying needs the concrete postings; any other implementation of the interface is refused.
  const auto* lista = dynamic_cast<const TTransacoesFinanceiras*>(&outra);
  if (!lista) throw zyl::ZylException("Lançamentos financeiros de outra origem não podem ser copiados");
  AdicionarTransacao(TTransacaoFinanceira::CreateCopia(lista->GetTransacao(indice)));
}

void TTransacoesFinanceiras::AdicionarLancamentoPix(const TLancamentoPix& lancamento) {
  std::unique_ptr<TTransacaoPix> pix;
  // An id reloads the stored transaction; otherwise a new one is built from the charge's fields,
  // with no row yet.
  if (!lancamento.IdTransacaoPix.empty()) {
    pix = zyl::NewRecord<TTransacaoPix>();
    pix->CarregarPorId(lancamento.IdTransacaoPix);
  } else {
    pix = zyl::NewRecord<TTransacaoPix>(lancamento.IdPSP, lancamento.IdConta);
    pix->TxId = lancamento.TxId;
    pix->ChavePix = lancamento.ChavePix;
    pix->Valor = lancamento.Valor;
    pix->QrCode = lancamento.TextoQrCode;
    pix->Cobranca().Location = lancamento.Location;
  }
  std::unique_ptr<TTransacaoFinanceira> transacao = zyl::NewRecord<TTransacaoFinanceira>();
  transacao->Data = Data;
  transacao->SetIdConta(pix->IdConta);
  transacao->SetIdOperacao(lancamento.IdOperacao);
  transacao->SetComplemento(lancamento.Complemento);
  // The PIX transaction is attached last, so EhPix and Valor are already set when
  // AdicionarTransacao adds the amount to TotalPix.
  transacao->SetTransacaoPix(std::move(pix));
  AdicionarTransacao(std::move(transacao));
}

}  // namespace vexa
