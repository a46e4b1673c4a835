/*
 * Checks how new ids are chosen for four record types: stock lot movements, inventories, grid
 * attributes and attribute values. Each case commits id 1 first. It then opens a repeatable-read
 * transaction, and a second connection commits id 2. That row is invisible to the MAX the save
 * reads, so its first insert collides; the save must retry and return 3. Each `IdCaso` supplies
 * the table, the SQL for the other program's row and a lambda that saves a new record and returns
 * its id.
 */
#include "catalog/products/AtributoGrade.h"
#include "catalog/stock/Inventario.h"
#include "catalog/stock/MovimentoLote.h"
#include "tests/catalog/CatalogoTeste.h"
#include "tests/catalog/stock/EstoqueProdutoTeste.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace vexa {
namespace {

// One record type under test, described by its table, the rows it counts, optional setup SQL, the
// insert format and the save that should yield id 3.
struct IdCaso {
  const char* Nome;
  const char* Tabela;
  const char* Condicao;  // the rows of the case
  // Checked through its first character, so an empty string skips the setup.
  const char* Preparar;  // committed first, or empty
  const char* Inserir;   // another program's row, "%d" for its id
  std::function<int64_t()> SalvarNovo;
};

class NovosIdsEstoqueTest : public test::EstoqueProdutoTeste, public ::testing::WithParamInterface<IdCaso> {};

// Another program takes MAX + 1 after this transaction began: its row is invisible to MAX here, and the insert
// meets its key.
TEST_P(NovosIdsEstoqueTest, AnIdTakenByAnotherProgramIsRetriedWithTheNext) {
  const IdCaso& caso = GetParam();
  auto inserir = [&](int id) { return zyl::Format(caso.Inserir, id); };
  if (*caso.Preparar) Exec(caso.Preparar);
  Exec(inserir(1));

  Main().StartTransaction({0, zyl::TIsolationLevel::RepeatableRead});
  // Reads the table inside the transaction, before the other connection inserts id 2, so the MAX
  // seen later comes from this transaction's view of the table.
  Scalar(std::string("SELECT COUNT(*) FROM ") + caso.Tabela);
  test::ExecutarEmOutraConexao(Path(), inserir(2));
  const int64_t id = caso.SalvarNovo();
  Main().Commit({0, zyl::TIsolationLevel::RepeatableRead});

  EXPECT_EQ(id, 3);
  EXPECT_EQ(Contar(caso.Tabela, caso.Condicao), 3);
}

INSTANTIATE_TEST_SUITE_P(
    Registros, NovosIdsEstoqueTest,
    ::testing::Values(
        IdCaso{"MovimentoLote", "TEstProdutoMovimentoLote", "Empresa = 1", "",
               "INSERT INTO TEstProdutoMovimentoLote (Empresa, IdMovimentoLote, IdProduto, Lote, Qtde) VALUES (1, %d, "
               "1, 'X', 1)",
               [] {
                 auto movimento = TMovimentoLote::CreateComLote(TLote{"L1", {}, {}, 0});
                 movimento->IdProduto = 1;
                 movimento->Qtde = 1;
                 movimento->Save();
                 return static_cast<int64_t>(movimento->IdMovimentoLote);
               }},
        IdCaso{"Inventario", "TEstInventario", "Empresa = 1", "",
               "INSERT INTO TEstInventario (Empresa, IdInventario) VALUES (1, %d)",
               [] {
                 auto inventario = TInventario::Create(1, TTipoMovimentoProduto::tmInventario);
                 inventario->Save();
                 return static_cast<int64_t>(inventario->IdInventario);
               }},
        IdCaso{"AtributoGrade", "TEstAtributoGrade", "1 = 1", "",
               "INSERT INTO TEstAtributoGrade (IdAtributo, Descricao) VALUES (%d, 'X')",
               [] {
                 auto atributo = zyl::NewRecord<TAtributoGrade>();
                 atributo->Descricao = "COR";
                 atributo->Save();
                 return static_cast<int64_t>(atributo->IdAtributo);
               }},
        IdCaso{"AtributoValor", "TEstAtributoGradeValor", "IdAtributo = 9",
               "INSERT INTO TEstAtributoGrade (IdAtributo, Descricao) VALUES (9, 'COR')",
               "INSERT INTO TEstAtributoGradeValor (IdAtributoValor, IdAtributo, Descricao) VALUES (%d, 9, 'X')",
               [] {
                 auto valor = zyl::NewRecord<TAtributoValor>();
                 valor->IdAtributo = 9;
                 valor->Descricao = "Azul";
                 valor->Save();
                 return static_cast<int64_t>(valor->IdAtributoValor);
               }}),
    [](const ::testing::TestParamInfo<IdCaso>& info) { return info.param.Nome; });

}  // namespace
}  // namespace vexa
