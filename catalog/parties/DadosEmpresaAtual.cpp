/*
 * Holds the current company's values in one process-wide slot guarded by a mutex. Setting replaces
 * them; reading returns a copy, or raises when none was set.
 */
#include "catalog/parties/DadosEmpresaAtual.h"

#include <mutex>

namespace vexa {

namespace {

struct TSlot {
  std::mutex lock;
  std::optional<TDadosEmpresaAtual> dados;
};

TSlot& Slot() {
  static TSlot slot;
  return slot;
}

}  // namespace

void SetDadosEmpresaAtual(std::optional<TDadosEmpresaAtual> dados) {
  std::lock_guard<std::mutex> guard(Slot().lock);
  Slot().dados = dados;
}

TDadosEmpresaAtual DadosEmpresaAtual() {
  std::lock_guard<std::mutex> guard(Slot().lock);
  if (!Slot().dados) throw EDadosEmpresaAusentes("Regime tributário (CRT) da empresa atual não definido");
  return *Slot().dados;
}

}  // namespace vexa
