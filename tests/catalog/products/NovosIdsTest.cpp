/*
 * Checks that five catalogue record kinds each take the next free id when another connection has
 * already used MAX + 1 inside the current transaction's view. Each case carries the table name,
 * the key column and a function that builds, fills and saves one record and returns its id. The
 * single test seeds key 1, opens a RepeatableRead transaction, lets a second connection insert key
 * 2, saves through the case's function and checks the id and the row count. The fixture's TearDown
 * rolls back any transaction a failed case leaves open.
 */
#include "catalog/products/ClasseProduto.h"
#include "catalog/products/ComplementoProduto.h"
#include "catalog/products/GrupoProduto.h"
#include "catalog/products/Sabor.h"
#include "catalog/products/SubGrupoProduto.h"
#include "tests/catalog/CatalogoTeste.h"
#include "tests/support/SessaoTeste.h"

#include <gtest/gtest.h>

#include <functional>

namespace vexa {
namespace {

using mardo::test::SessaoTest;

// One parameter row: Nome names the generated test, while Tabela and Chave are pasted into the SQL
// that seeds and counts the table.
struct RegistroCaso {
  const char* Nome;
  const char* Tabela;
  const char* Chave;
  // Creates a new record, saves it and answers its id.
  std::function<int64_t()> SalvarNovo;
};

// gtest calls this to print the parameter in failure messages, so a failing case shows its table
// name rather than the struct's raw bytes.
void PrintTo(const RegistroCaso& caso, std::ostream* os) {
  *os << caso.Tabela;
}

// Shared by every case. The caller fills the required fields, and the pointer-to-member tells
// which field holds the id that Save assigns. The id is widened to int64_t so all five lambdas fit
// one std::function<int64_t()>.
template <class T>
int64_t SalvarNovo(const std::function<void(T&)>& preencher, int32_t T::*id) {
  auto registro = zyl::NewRecord<T>();
  preencher(*registro);
  registro->Save();
  // Read only after Save, because the id is assigned during the save.
  return (*registro).*id;
}

class NovosIdsTest : public SessaoTest, public ::testing::WithParamInterface<RegistroCaso> {
protected:
  // Loops until no transaction remains open, so every level a failed assertion left behind is
  // rolled back before the base teardown runs.
  void TearDown() override {
    // A failed case must not leave its transaction to the next.
    while (Main().InTransaction()) Main().Rollback({0, zyl::TIsolationLevel::RepeatableRead});
    SessaoTest::TearDown();
  }
};

// Another program takes MAX + 1 after this transaction began: its row is invisible to MAX here, and the
// insert meets its key.
TEST_P(NovosIdsTest, AnIdTakenByAnotherProgramIsRetriedWithTheNext) {
  const RegistroCaso& caso = GetParam();
  const std::string tabela = caso.Tabela, chave = caso.Chave;
  // Empties the table and seeds key 1, so the MAX this transaction sees is 1.
  Limpar({caso.Tabela});
  Exec("INSERT INTO " + tabela + " (" + chave + ") VALUES (1)");

  // The table is read inside the RepeatableRead transaction before the other connection writes, so
  // that connection's row stays out of this transaction's view.
  Main().StartTransaction({0, zyl::TIsolationLevel::RepeatableRead});
  Scalar("SELECT COUNT(*) FROM " + tabela);
  // Key 2 is written on a separate connection, so the save's first try (MAX 1 + 1 = 2) collides
  // with it.
  test::ExecutarEmOutraConexao(Path(), "INSERT INTO " + tabela + " (" + chave + ") VALUES (2)");
  const int64_t id = caso.SalvarNovo();
  Main().Commit({0, zyl::TIsolationLevel::RepeatableRead});

  // The first try at 2 meets the key and the retry takes 3. After the commit the count sees rows
  // 1, 2 and 3.
  EXPECT_EQ(id, 3);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM " + tabela).AsInteger(), 3);
}

// Each generated test is named from the case's Nome by the last lambda.
INSTANTIATE_TEST_SUITE_P(
    Registros, NovosIdsTest,
    ::testing::Values(
        RegistroCaso{"Grupo", "TEstGrupo", "IdGrupo",
                     [] {
                       return SalvarNovo<TGrupoProduto>([](TGrupoProduto& g) { g.Descricao = "NOVO"; },
                                                        &TGrupoProduto::IdGrupo);
                     }},
        RegistroCaso{"SubGrupo", "TEstSubGrupo", "IdSubGrupo",
                     [] {
                       return SalvarNovo<TSubGrupoProduto>([](TSubGrupoProduto& s) { s.Descricao = "NOVO"; },
                                                           &TSubGrupoProduto::IdSubGrupo);
                     }},
        RegistroCaso{"Classe", "TEstClasse", "IdClasse",
                     [] {
                       return SalvarNovo<TClasseProduto>([](TClasseProduto& c) { c.Descricao = "NOVA"; },
                                                         &TClasseProduto::IdClasse);
                     }},
        RegistroCaso{"Complemento", "TMrdComplemento", "IdComplemento",
                     [] {
                       return SalvarNovo<TComplementoProduto>([](TComplementoProduto& c) { c.Descricao = "NOVO"; },
                                                              &TComplementoProduto::IdComplemento);
                     }},
        RegistroCaso{"Sabor", "TEstSabor", "IdSabor",
                     [] { return SalvarNovo<TSabor>([](TSabor& s) { s.Descricao = "NOVO"; }, &TSabor::IdSabor); }}),
    [](const ::testing::TestParamInfo<RegistroCaso>& info) { return std::string(info.param.Nome); });

}  // namespace
}  // namespace vexa
