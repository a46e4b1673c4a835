#pragma once

// System modules: long-lived services of the domain library (the tax tables, the commissions) that keep
// caches and listen to events for as long as a session runs. A module is made with CriarModulo, which runs
// its Inicializar once the object is complete; the session keeps its modules in a TModulosSistema, which
// starts them together and finalises each before freeing it.

#include <cstddef>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace zyl {

// Only CriarModulo can make one, so no module escapes its Inicializar.
class TModuloKey {
  TModuloKey() = default;
  friend struct TModuloFactory;
};

class TModuloSistema {
public:
  explicit TModuloSistema(TModuloKey) {}
  virtual ~TModuloSistema() = default;
  TModuloSistema(const TModuloSistema&) = delete;
  TModuloSistema& operator=(const TModuloSistema&) = delete;

  // Loads caches and subscribes to events; run once, when the module is made.
  virtual void Inicializar() {}
  // Unsubscribes and frees caches; run by the list before the module is freed.
  virtual void Finalizar() {}
  // Starts the module's work.
  virtual void Iniciar() {}
};

struct TModuloFactory {
  template <class T, class... Args>
  static std::unique_ptr<T> Make(Args&&... args) {
    auto modulo = std::make_unique<T>(TModuloKey{}, std::forward<Args>(args)...);
    modulo->Inicializar();
    return modulo;
  }
};

// A new module of class T (constructed with the key and the arguments), initialised.
template <class T, class... Args>
std::unique_ptr<T> CriarModulo(Args&&... args) {
  static_assert(std::is_base_of_v<TModuloSistema, T>, "not a system module");
  return TModuloFactory::Make<T>(std::forward<Args>(args)...);
}

// The modules of a session; owns them.
class TModulosSistema {
public:
  TModulosSistema() = default;
  // Finalizar on every module in list order, then frees them.
  ~TModulosSistema();
  TModulosSistema(const TModulosSistema&) = delete;
  TModulosSistema& operator=(const TModulosSistema&) = delete;

  // Takes the module (null is ignored) and returns it.
  TModuloSistema* Add(std::unique_ptr<TModuloSistema> modulo);
  // Iniciar on every module, in list order.
  void Iniciar();
  size_t Count() const { return modulos_.size(); }
  TModuloSistema& operator[](size_t index) const { return *modulos_.at(index); }

private:
  std::vector<std::unique_ptr<TModuloSistema>> modulos_;
};

}  // namespace zyl
