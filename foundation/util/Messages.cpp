#include "foundation/util/Messages.h"

#include <mutex>

namespace zyl {

namespace {
std::mutex hookMutex;
TMessageHook messageHook;
TTextInputHook textInputHook;
}  // namespace

void SetMessageHook(TMessageHook hook) {
  std::lock_guard lock(hookMutex);
  messageHook = std::move(hook);
}

namespace {
TMessageHook CurrentHook() {
  std::lock_guard lock(hookMutex);
  return messageHook;
}
}  // namespace

// The hook is called outside the lock: it may wait for a user or show another message.
bool ExibirMensagem(const std::string& text, TMessageKind kind) {
  TMessageHook hook = CurrentHook();
  return hook ? hook(text, kind) : true;
}

bool ConfirmarDestrutivo(const std::string& text) {
  TMessageHook hook = CurrentHook();
  return hook ? hook(text, TMessageKind::Confirmacao) : false;
}

void SetTextInputHook(TTextInputHook hook) {
  std::lock_guard lock(hookMutex);
  textInputHook = std::move(hook);
}

bool SolicitarTexto(const std::string& titulo, const std::string& prompt, std::string& valor) {
  TTextInputHook hook;
  {
    std::lock_guard lock(hookMutex);
    hook = textInputHook;
  }
  return hook ? hook(titulo, prompt, valor) : false;
}

}  // namespace zyl
