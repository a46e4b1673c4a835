#pragma once

// Orders' suites that run twice: over finance in memory (the fakes the fixtures install) and over this
// library's finance as the server registers it at start-up. What finance does not register yet stays faked.

#include "finance/RegistroServicosFinanceiros.h"

#include <gtest/gtest.h>

#include <string>

namespace vexa::test {

enum class TFinanceiroTeste { Falso, Real };

// Over the fakes already installed, the real finance registered on top.
inline void InstalarFinanceiro(TFinanceiroTeste financeiro) {
  if (financeiro == TFinanceiroTeste::Real) RegistrarServicosFinanceiros();
}

inline std::string NomeFinanceiro(const ::testing::TestParamInfo<TFinanceiroTeste>& info) {
  return info.param == TFinanceiroTeste::Falso ? "Fake" : "Real";
}

// A suite's fixture, run over either finance.
template <class Fixture>
class TComFinanceiro : public Fixture, public ::testing::WithParamInterface<TFinanceiroTeste> {
protected:
  void SetUp() override {
    Fixture::SetUp();
    InstalarFinanceiro(GetParam());
  }
};

}  // namespace vexa::test

#define INSTANTIATE_FINANCEIRO_FALSO_E_REAL(suite)                                                               \
  INSTANTIATE_TEST_SUITE_P(Financeiro, suite,                                                                 \
                           ::testing::Values(::vexa::test::TFinanceiroTeste::Falso,                           \
                                             ::vexa::test::TFinanceiroTeste::Real),                           \
                           ::vexa::test::NomeFinanceiro)
