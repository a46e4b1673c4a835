#include "api/app/CacheCardapio.h"

#include "catalog/products/GrupoProduto.h"
#include "catalog/products/Produto.h"
#include "catalog/products/SubGrupoProduto.h"
#include "foundation/data/FirebirdEventBus.h"

#include <atomic>

namespace mardo {

namespace {

std::atomic<TCacheCardapio*> processCache{nullptr};

}  // namespace

TCacheCardapio::TCacheCardapio(std::chrono::milliseconds validade) : validade_(validade) {
  zyl::GetEventBus().Subscribe<vexa::TProdutoAtualizado, vexa::TGrupoProdutoAtualizado,
                               vexa::TSubGrupoProdutoAtualizado>(*this);
  if (zyl::TFirebirdEventBus* bus = zyl::FirebirdEventBus()) {
    bus->Subscribe(kEventoProdutos, this, &TCacheCardapio::AoAlterarProdutos);
    barramento_ = bus;
  }
}

TCacheCardapio::~TCacheCardapio() {
  zyl::GetEventBus().Unsubscribe(*this);
  if (barramento_ && zyl::FirebirdEventBus() == barramento_)
    barramento_->Unsubscribe(kEventoProdutos, this, &TCacheCardapio::AoAlterarProdutos);
}

std::shared_ptr<const std::string> TCacheCardapio::Obter(const std::string& chave,
                                                         const std::function<std::string()>& construir) {
  uint64_t geracao = 0;
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (auto it = respostas_.find(chave); it != respostas_.end()) {
      if (std::chrono::steady_clock::now() - it->second.Construida < validade_) return it->second.Texto;
      respostas_.erase(it);
    }
    geracao = geracao_;
  }
  // Built outside the lock: a slow build holds up no request that finds its answer kept.
  const auto inicio = std::chrono::steady_clock::now();
  auto texto = std::make_shared<const std::string>(construir());
  std::lock_guard<std::mutex> guard(lock_);
  ++construcoes_;
  if (geracao == geracao_) respostas_[chave] = {texto, inicio};
  return texto;
}

void TCacheCardapio::Invalidar() {
  std::lock_guard<std::mutex> guard(lock_);
  ++geracao_;
  respostas_.clear();
}

uint64_t TCacheCardapio::Construcoes() const {
  std::lock_guard<std::mutex> guard(lock_);
  return construcoes_;
}

void TCacheCardapio::Handle(zyl::TEvent& event) {
  // A handler may share a group with wider subscribers: only the catalogue's own events count.
  const zyl::TEventClass& classe = event.EventClass();
  if (classe.InheritsFrom(vexa::TProdutoAtualizado::StaticEventClass()) ||
      classe.InheritsFrom(vexa::TGrupoProdutoAtualizado::StaticEventClass()) ||
      classe.InheritsFrom(vexa::TSubGrupoProdutoAtualizado::StaticEventClass()))
    Invalidar();
}

void TCacheCardapio::AoAlterarProdutos(const std::string&) {
  Invalidar();
}

TCacheCardapio* CacheCardapio() {
  return processCache.load();
}

void SetCacheCardapio(TCacheCardapio* cache) {
  processCache.store(cache);
}

}  // namespace mardo
