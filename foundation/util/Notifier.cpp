/*
 * Holds one shared sink under a mutex; Notificar copies the pointer under the lock and calls it
 * outside, so a sink replaced meanwhile stays alive for that call.
 */
#include "foundation/util/Notifier.h"

#include <mutex>

namespace zyl {

namespace {
std::mutex notifierMutex;
std::shared_ptr<INotifier> notifierSlot;
}  // namespace

void SetNotifier(std::shared_ptr<INotifier> notifier) {
  std::lock_guard lock(notifierMutex);
  notifierSlot = std::move(notifier);
}

std::shared_ptr<INotifier> Notifier() {
  std::lock_guard lock(notifierMutex);
  return notifierSlot;
}

void Notificar(const std::string& titulo, const std::string& texto, int tempoMs, int tipo) {
  if (auto notifier = Notifier()) notifier->Notificar(titulo, texto, tempoMs, tipo);
}

}  // namespace zyl
