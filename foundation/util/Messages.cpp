#include "foundation/util/Messages.h"

#include <mutex>

namespace zyl {

namespace {
std::mutex hookMutex;
TMessageHook messageHook;
}  // namespace

void SetMessageHook(TMessageHook hook) {
  std::lock_guard lock(hookMutex);
  messageHook = std::move(hook);
}

bool ExibirMensagem(const std::string& text, TMessageKind kind) {
  TMessageHook hook;
  {
    std::lock_guard lock(hookMutex);
    hook = messageHook;
  }
  // Called outside the lock: a hook may wait for a user or show another message.
  return hook ? hook(text, kind) : true;
}

}  // namespace zyl
