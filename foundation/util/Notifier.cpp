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

void Notificar(const std::string& titulo, const std::string& texto) {
  if (auto notifier = Notifier()) notifier->Notificar(titulo, texto);
}

}  // namespace zyl
