/*
 * Holds the installed card-terminal client in one atomic pointer, read and replaced without a
 * lock.
 */
#include "finance/cards/ClienteTEF.h"

#include <atomic>

namespace vexa {

namespace {

std::atomic<IClienteTEF*> clienteTEF{nullptr};

}  // namespace

IClienteTEF* ClienteTEF() {
  return clienteTEF.load();
}

void SetClienteTEF(IClienteTEF* cliente) {
  clienteTEF.store(cliente);
}

}  // namespace vexa
