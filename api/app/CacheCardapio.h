#pragma once

// The finished answers of the whole-menu routes, kept per key (the company and the route) so that the app's
// menu screens do not rebuild a large answer on every request. An answer is dropped when the catalogue says
// it changed: a product, group or sub-group saved in this process, or "REFRESH_PRODUTOS" posted by another
// process on the database. Changes that publish no event (a photo or a class written by hand, a desktop
// program that posts nothing) reach the answers once they are older than the validity bound.

#include "foundation/util/EventBus.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace zyl {
class TFirebirdEventBus;
}  // namespace zyl

namespace mardo {

class TCacheCardapio : public zyl::IEventHandler {
public:
  // How long a kept answer is served without any event: the bound of the changes no event tells of.
  static constexpr std::chrono::milliseconds kValidadePadrao{10000};
  // The cross-process event of the catalogue that drops every answer.
  static constexpr const char* kEventoProdutos = "REFRESH_PRODUTOS";

  // Subscribes to the catalogue's in-process events and, when the process has one, to the cross-process bus.
  explicit TCacheCardapio(std::chrono::milliseconds validade = kValidadePadrao);
  // Unsubscribes from both buses; once it returns no handler of the cache runs.
  ~TCacheCardapio() override;
  TCacheCardapio(const TCacheCardapio&) = delete;
  TCacheCardapio& operator=(const TCacheCardapio&) = delete;

  // The answer kept under the key while valid; else the one `construir` makes, kept unless the catalogue
  // changed while it was built. Failures of `construir` pass to the caller and keep nothing.
  std::shared_ptr<const std::string> Obter(const std::string& chave, const std::function<std::string()>& construir);
  // Drops every kept answer.
  void Invalidar();
  // Answers built so far (each miss builds one): what tests and benchmarks count.
  uint64_t Construcoes() const;

  // The catalogue's in-process events.
  void Handle(zyl::TEvent& event) override;

private:
  struct TResposta {
    std::shared_ptr<const std::string> Texto;
    std::chrono::steady_clock::time_point Construida;
  };

  void AoAlterarProdutos(const std::string& nome);

  const std::chrono::milliseconds validade_;
  mutable std::mutex lock_;
  std::map<std::string, TResposta> respostas_;
  uint64_t geracao_ = 0;  // grows with every change, so a build that raced one is not kept
  uint64_t construcoes_ = 0;
  zyl::TFirebirdEventBus* barramento_ = nullptr;  // the cross-process bus subscribed to
};

// The process's cache (created with the database, freed before it); null while there is none.
TCacheCardapio* CacheCardapio();
void SetCacheCardapio(TCacheCardapio* cache);

}  // namespace mardo
