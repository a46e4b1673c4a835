/*
 * Tests TModulosSistema with a spy module that writes each lifecycle call and its own destruction
 * to a shared vector. One expected log can then check the whole order of Inicializar, Iniciar,
 * Finalizar and freeing.
 */
#include "foundation/data/ModuloSistema.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Writes each call, with its name, to a shared log.
class TModuloEspiao : public zyl::TModuloSistema {
public:
  // falhaAoFinalizar makes Finalizar throw after logging, to show that the remaining modules are
  // still finalised.
  TModuloEspiao(zyl::TModuloKey key, std::string nome, std::vector<std::string>& log, bool falhaAoFinalizar = false)
      : TModuloSistema(key), nome_(std::move(nome)), log_(log), falha_(falhaAoFinalizar) {}
  // Logging the destruction shows that modules are freed only after every module has been
  // finalised.
  ~TModuloEspiao() override { log_.push_back(nome_ + ".free"); }
  void Inicializar() override { log_.push_back(nome_ + ".Inicializar"); }
  void Finalizar() override {
    log_.push_back(nome_ + ".Finalizar");
    if (falha_) throw std::runtime_error("falhou");
  }
  void Iniciar() override { log_.push_back(nome_ + ".Iniciar"); }

private:
  std::string nome_;
  std::vector<std::string>& log_;
  bool falha_;
};

TEST(ModulosSistema, ModulesAreInitialisedOnceWhenMadeAndFinalisedBeforeTheyAreFreed) {
  std::vector<std::string> log;
  {
    // CriarModulo runs Inicializar at once, before the module joins any list.
    auto a = zyl::CriarModulo<TModuloEspiao>("a", log, true);
    EXPECT_EQ(log, (std::vector<std::string>{"a.Inicializar"})) << "before any list";
    zyl::TModulosSistema modulos;
    modulos.Add(std::move(a));
    modulos.Add(zyl::CriarModulo<TModuloEspiao>("b", log));
    // A null module is ignored, so Count stays at 2.
    modulos.Add(nullptr);
    EXPECT_EQ(modulos.Count(), 2u);
    modulos.Iniciar();
    log.push_back("--");
  }
  // At the end of the scope the list finalises in insertion order and then frees in the same
  // order, even though a's Finalizar throws.
  EXPECT_EQ(log, (std::vector<std::string>{"a.Inicializar", "b.Inicializar", "a.Iniciar", "b.Iniciar", "--",
                                           "a.Finalizar", "b.Finalizar", "a.free", "b.free"}))
      << "a failing Finalizar does not keep the next module from its own";
}

TEST(ModulosSistema, AnEmptyListStartsAndEndsWithoutEffect) {
  zyl::TModulosSistema modulos;
  modulos.Iniciar();
  EXPECT_EQ(modulos.Count(), 0u);
}

}  // namespace
