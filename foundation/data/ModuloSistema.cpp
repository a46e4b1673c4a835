#include "foundation/data/ModuloSistema.h"

#include "foundation/log/Log.h"

#include <exception>

namespace zyl {

TModulosSistema::~TModulosSistema() {
  // Every module gets its Finalizar even when one before it fails: each holds subscriptions of its own.
  for (const std::unique_ptr<TModuloSistema>& modulo : modulos_) {
    try {
      modulo->Finalizar();
    } catch (const std::exception& e) {
      Log(std::string("Erro ao finalizar módulo do sistema: ") + e.what());
    }
  }
  modulos_.clear();
}

TModuloSistema* TModulosSistema::Add(std::unique_ptr<TModuloSistema> modulo) {
  if (!modulo) return nullptr;
  modulos_.push_back(std::move(modulo));
  return modulos_.back().get();
}

void TModulosSistema::Iniciar() {
  for (const std::unique_ptr<TModuloSistema>& modulo : modulos_) modulo->Iniciar();
}

}  // namespace zyl
