#include "fiscal/documents/DFeNumeroSequencial.h"
#include "foundation/data/DatabaseSchema.h"
#include "tests/support/SessaoTeste.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace vexa {
namespace {

using mardo::test::SessaoTest;

class DFeNumeroSequencialTest : public SessaoTest {
protected:
  void SetUp() override {
    SessaoTest::SetUp();
    Limpar({"TNFeNota"});
  }

  static void InserirNota(int idNota, int nNF, const char* ambiente = "1", int modelo = 65, int serie = 1) {
    Exec(zyl::Format("INSERT INTO TNFeNota (Empresa, IdNota, Ambiente, Modelo, Serie, nNF) VALUES "
                     "(1, %d, '%s', %d, %d, %d)",
                     idNota, ambiente, modelo, serie, nNF));
  }
};

TEST_F(DFeNumeroSequencialTest, NamesOneGeneratorPerIssuerEnvironmentModelAndSeries) {
  EXPECT_EQ(TDFeNumeroSequencial::NomeGerador(1, 0, 65, 1), "TNFENota_0011_65_001_GEN");
  EXPECT_EQ(TDFeNumeroSequencial::NomeGerador(12, 1, 55, 890), "TNFENota_0122_55_890_GEN");
}

TEST_F(DFeNumeroSequencialTest, AFirstNumberContinuesAfterTheStoredOnesOfItsCombinationOnly) {
  InserirNota(1, 40, "1", 65, 2);
  InserirNota(2, 41, "1", 65, 2);
  InserirNota(3, 900, "2", 65, 2);  // homologation
  InserirNota(4, 700, "1", 55, 2);  // another model
  InserirNota(5, 800, "1", 65, 3);  // another series

  EXPECT_EQ(TDFeNumeroSequencial::Proximo(1, 0, 2, 65), 42);
  EXPECT_EQ(TDFeNumeroSequencial::Proximo(1, 0, 2, 65), 43);
  EXPECT_EQ(TDFeNumeroSequencial::Proximo(1, 1, 2, 65), 901);
  EXPECT_EQ(TDFeNumeroSequencial::MaiorNumero(1, 0, 65, 2), 42);
  // None stored: 1.
  EXPECT_EQ(TDFeNumeroSequencial::Proximo(1, 0, 9, 65), 1);
  EXPECT_EQ(TDFeNumeroSequencial::Proximo(2, 0, 2, 65), 1);
}

TEST_F(DFeNumeroSequencialTest, ASetNumberIsFollowedByTheNextAndADroppedGeneratorStartsOver) {
  InserirNota(1, 7, "2", 55, 4);
  auto numero = zyl::NewRecord<TDFeNumeroSequencial>();
  numero->Empresa = 1;
  numero->Ambiente = 1;
  numero->Modelo = 55;
  numero->Serie = 4;
  numero->Numero = 500;
  numero->Save();
  EXPECT_EQ(TDFeNumeroSequencial::Proximo(1, 1, 4, 55), 501);

  numero->Delete();
  EXPECT_FALSE(zyl::GeneratorExists(TDFeNumeroSequencial::NomeGerador(1, 1, 55, 4)));
  EXPECT_EQ(TDFeNumeroSequencial::Proximo(1, 1, 4, 55), 8);

  // A generator set back to 0 continues after the stored documents too.
  numero->Numero = -1;
  numero->Save();
  EXPECT_EQ(TDFeNumeroSequencial::Proximo(1, 1, 4, 55), 8);
}

TEST_F(DFeNumeroSequencialTest, TwoThreadsOnAFreshCombinationGetTwoNumbers) {
  InserirNota(1, 10, "1", 65, 77);
  constexpr int kThreads = 4;
  std::vector<int32_t> numeros(kThreads, 0);
  std::atomic<int> prontas{0};
  std::atomic<int> falhas{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      ++prontas;
      while (prontas < kThreads) std::this_thread::yield();
      try {
        numeros[t] = TDFeNumeroSequencial::Proximo(1, 0, 77, 65);
      } catch (...) {
        ++falhas;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(falhas, 0);
  std::sort(numeros.begin(), numeros.end());
  EXPECT_EQ(numeros, (std::vector<int32_t>{11, 12, 13, 14}));
}

}  // namespace
}  // namespace vexa
