/*
 * Tests TCentroCusto, the cost centre record, over TCCUCentroCusto. The tests cover Load on id 0
 * and on missing or foreign centres, numbering within the session's company, and the fields a save
 * writes and updates. They also check that inserts, updates and deletes keep every parent existing
 * and free of cycles, and that the AJUSTACENTROCUSTO procedure repairs bad trees. The last two
 * tests cover what Assign copies and how a save reacts when another connection has just taken the
 * next id.
 */
#include "finance/ledger/CentroCusto.h"
#include "foundation/data/DatabaseErrors.h"
#include "tests/support/InsercaoConcorrente.h"
#include "tests/support/SessaoTeste.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vexa {
namespace {

using mardo::test::SessaoTest;

class CentroCustoTest : public SessaoTest {
protected:
  void SetUp() override {
    SessaoTest::SetUp();
    Limpar({"TCCUPredefinido", "TCCUCentroCusto"});
  }

  // Inserts a centre with raw SQL; pai is SQL text, so "NULL" makes a root. The description is "C"
  // followed by the id.
  static void Centro(int empresa, int id, const std::string& pai) {
    Exec("INSERT INTO TCCUCentroCusto (Empresa, IdCentroCusto, IdCentroCustoPai, Descricao) VALUES (" +
         std::to_string(empresa) + ", " + std::to_string(id) + ", " + pai + ", 'C" + std::to_string(id) + "')");
  }
  // The parent of every centre of company 1 in id order, 0 for a root.
  static std::vector<int> Pais() {
    std::vector<int> pais;
    // Only ids 1 to 9 are probed. A missing id gives an empty value and is skipped, so the vector
    // holds one parent for each existing centre of company 1 in that range.
    for (int id = 1; id <= 9; ++id) {
      const zyl::Variant pai =
          Scalar("SELECT COALESCE(IdCentroCustoPai, 0) FROM TCCUCentroCusto WHERE Empresa = 1 AND IdCentroCusto = " +
                 std::to_string(id));
      if (!pai.IsEmptyOrNull()) pais.push_back(pai.AsInteger());
    }
    return pais;
  }
  // Counts statements on the main connection; the load test uses it to show that Load(0) issues
  // none.
  static uint64_t Comandos() { return Main().StatementCount(); }
};

TEST_F(CentroCustoTest, LoadOfZeroDoesNothingAndAMissingCentreRaises) {
  auto centro = zyl::NewRecord<TCentroCusto>();
  const uint64_t antes = Comandos();
  // Load(0) leaves the record new and runs no statement at all.
  centro->Load(0);
  EXPECT_EQ(Comandos(), antes);
  EXPECT_EQ(centro->State, zyl::TActiveRecord::StateNew);

  // Centre 4 belongs to company 2, so to a company 1 session it does not exist: Load throws, and
  // LocalizarPorId returns null, as it does for id 0.
  Centro(2, 4, "NULL");  // another company's
  try {
    centro->Load(4);
    FAIL() << "no error";
  } catch (const zyl::ERecordNotFound& e) {
    EXPECT_STREQ(e.what(), "Centro de custo não encontrado !!!");
  }
  EXPECT_FALSE(TCentroCusto::LocalizarPorId(4));
  EXPECT_FALSE(TCentroCusto::LocalizarPorId(0));
}

TEST_F(CentroCustoTest, ANewCentreIsNumberedInItsCompanySavedActiveAndUpdatedInPlace) {
  // Company 2's centre 7 does not count. Company 1's highest id is 2, so the new centre is
  // numbered 3.
  Centro(2, 7, "NULL");
  Centro(1, 2, "NULL");
  auto centro = zyl::NewRecord<TCentroCusto>();
  centro->IdCentroCustoPai = 2;
  centro->Descricao = "FROTA";
  centro->Abreviatura = "FRT";
  centro->Tipo = TCentroCusto::kTipoVeiculos;
  // A new centre is saved active even when Ativo is set to false.
  centro->Ativo = false;
  centro->IdExterno = 5'000'000'123LL;  // above 2^32
  centro->Save();
  EXPECT_EQ(centro->IdCentroCusto, 3);
  EXPECT_TRUE(centro->Ativo);

  std::unique_ptr<TCentroCusto> lido = TCentroCusto::LocalizarPorId(3);
  ASSERT_TRUE(lido);
  EXPECT_EQ(lido->Empresa, 1);
  EXPECT_EQ(lido->IdCentroCustoPai, 2);
  EXPECT_EQ(lido->Descricao, "FROTA");
  EXPECT_EQ(lido->Abreviatura, "FRT");
  EXPECT_EQ(lido->Tipo, TCentroCusto::kTipoVeiculos);
  EXPECT_TRUE(lido->Ativo);
  EXPECT_EQ(lido->IdExterno, 5'000'000'123LL);
  // IdUsuario is the session's user at the time of the save, which is 7 here and becomes 9 on the
  // update below.
  EXPECT_EQ(lido->IdUsuario, 7);

  sessao_->Usuario = 9;
  lido->Descricao = "VEICULOS";
  lido->Ativo = false;
  lido->Save();
  // The update rewrites row 3 in place, so company 1 still has two centres, and the stored text
  // "VEICULOSN9" shows the new description, Ativo as N and user 9.
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TCCUCentroCusto WHERE Empresa = 1").AsInteger(), 2);
  EXPECT_EQ(Scalar("SELECT Descricao || Ativo || IdUsuario FROM TCCUCentroCusto WHERE IdCentroCusto = 3").AsString(),
            "VEICULOSN9");
}

TEST_F(CentroCustoTest, EveryWriteAndTheDeleteLeaveTheTreeSound) {
  // Insert: a parent that does not exist.
  auto orfao = zyl::NewRecord<TCentroCusto>();
  // Parent 99 does not exist, so centre 1 is stored as a root.
  orfao->IdCentroCustoPai = 99;
  orfao->Save();
  EXPECT_EQ(Pais(), (std::vector<int>{0}));

  // Update: a centre under its own child.
  auto filho = zyl::NewRecord<TCentroCusto>();
  filho->IdCentroCustoPai = 1;
  filho->Save();
  // Putting centre 1 under its own child 2 would close a loop; afterwards centre 1 is a root again
  // and 2 stays under it.
  orfao->IdCentroCustoPai = 2;
  orfao->Save();
  EXPECT_EQ(Pais(), (std::vector<int>{0, 1}));

  // Delete: the children of a deleted centre become roots.
  orfao->State = zyl::TActiveRecord::StateDeleted;
  orfao->Save();
  EXPECT_EQ(Pais(), (std::vector<int>{0}));
  EXPECT_EQ(Scalar("SELECT IdCentroCusto FROM TCCUCentroCusto").AsInteger(), 2);
}

TEST_F(CentroCustoTest, TheAdjustmentCutsMissingParentsSelfParentsAndLoops) {
  struct {
    const char* caso;
    std::vector<std::string> pais;  // parents of centres 1, 2, ... of company 1
    std::vector<int> esperado;
  } const casos[] = {
      {"sound tree kept", {"NULL", "1", "2", "1"}, {0, 1, 2, 1}},
      {"missing parent", {"NULL", "8"}, {0, 0}},
      {"own parent", {"2", "2"}, {2, 0}},
      // 1 -> 2 -> 3 -> 1, and 4 hangs below the loop: the loop is cut once, at its lowest id; 4 keeps its parent.
      {"loop with a branch", {"2", "3", "1", "3"}, {0, 3, 1, 3}},
      // Company 2 has a centre 5; company 1 has none.
      {"parent of another company", {"NULL", "5"}, {0, 0}},
  };
  // Each case starts from an empty table holding only company 2's centre 5, inserts company 1's
  // centres 1, 2, ... with the given parents, and runs the procedure directly. In the own-parent
  // case, centre 2 points at itself and ends as a root while centre 1 keeps parent 2.
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.caso);
    Limpar({"TCCUCentroCusto"});
    Centro(2, 5, "NULL");
    for (size_t i = 0; i < caso.pais.size(); ++i) Centro(1, static_cast<int>(i + 1), caso.pais[i]);
    Exec("EXECUTE PROCEDURE AJUSTACENTROCUSTO");
    EXPECT_EQ(Pais(), caso.esperado);
  }
}

// Assign copies the id, parent, description, abbreviation, type and active flag. The company comes
// from the session (3) rather than from the source, and the destination keeps its own IdExterno
// (88).
TEST_F(CentroCustoTest, AssignCopiesEverythingButCompanyAndExternalId) {
  auto origem = zyl::NewRecord<TCentroCusto>();
  origem->IdCentroCusto = 4;
  origem->IdCentroCustoPai = 2;
  origem->Descricao = "OBRA";
  origem->Abreviatura = "OB";
  origem->Tipo = TCentroCusto::kTipoImoveis;
  origem->Ativo = false;
  origem->IdExterno = 77;
  sessao_->Empresa = 3;
  auto destino = zyl::NewRecord<TCentroCusto>();
  destino->IdExterno = 88;
  destino->Assign(*origem);
  EXPECT_EQ(destino->Empresa, 3);
  EXPECT_EQ(destino->IdExterno, 88);
  EXPECT_EQ(destino->IdCentroCusto, 4);
  EXPECT_EQ(destino->IdCentroCustoPai, 2);
  EXPECT_EQ(destino->Descricao, "OBRA");
  EXPECT_EQ(destino->Abreviatura, "OB");
  EXPECT_EQ(destino->Tipo, TCentroCusto::kTipoImoveis);
  EXPECT_FALSE(destino->Ativo);
}

TEST_F(CentroCustoTest, ACentreWhoseIdIsTakenMeanwhileTakesTheNextOne) {
  Centro(1, 1, "NULL");
  // Another connection inserts centre 2 in a transaction of its own, which Terminar closes after
  // this save. The save would number from centre 1, yet it ends with id 3 and its row carries the
  // description "ESTE".
  mardo::test::TInsercaoConcorrente outra(
      Path(), "INSERT INTO TCCUCentroCusto (Empresa, IdCentroCusto, Descricao) VALUES (1, 2, 'OUTRO')");
  auto centro = zyl::NewRecord<TCentroCusto>();
  centro->Descricao = "ESTE";
  centro->Save();
  outra.Terminar();
  EXPECT_EQ(centro->IdCentroCusto, 3);
  EXPECT_EQ(Scalar("SELECT Descricao FROM TCCUCentroCusto WHERE IdCentroCusto = 3").AsString(), "ESTE");
}

}  // namespace
}  // namespace vexa
