#include "orders/items/CNAE.h"
#include "tests/support/SessaoTeste.h"

#include <gtest/gtest.h>

namespace vexa {
namespace {

class CNAETest : public mardo::test::SessaoTest {
protected:
  void SetUp() override {
    SessaoTest::SetUp();
    Limpar({"TGerCNAE"});
  }
};

TEST_F(CNAETest, IsReadOnceAndWrittenByTheCodeItWasLoadedWith) {
  Exec("INSERT INTO TGerCNAE (CNAE, Descricao, MVA, Reducao, Aliquota) VALUES ('5611201', 'RESTAURANTES', 35, 10, 17)");
  std::unique_ptr<TCNAE> cnae = zyl::NewRecord<TCNAE>();
  cnae->CarregarPorCodigo("5611201", true);
  EXPECT_EQ(cnae->Descricao, "RESTAURANTES");
  EXPECT_DOUBLE_EQ(cnae->MVA, 35);
  EXPECT_DOUBLE_EQ(cnae->Reducao, 10);
  EXPECT_DOUBLE_EQ(cnae->Aliquota, 17);

  // The same code again does not read the row: the change below stays unseen.
  Exec("UPDATE TGerCNAE SET Descricao = 'OUTRA' WHERE CNAE = '5611201'");
  cnae->CarregarPorCodigo("5611201", true);
  EXPECT_EQ(cnae->Descricao, "RESTAURANTES");

  // A missing code raises only when asked to, and otherwise leaves the record as it was.
  cnae->CarregarPorCodigo("0000000", false);
  EXPECT_EQ(cnae->CNAE, "5611201");
  try {
    cnae->CarregarPorCodigo("x'y", true);
    FAIL() << "no failure";
  } catch (const zyl::ERecordNotFound& e) {
    EXPECT_STREQ(e.what(), "CNAE x'y não cadastrado !!!");
  }

  // A new code on a loaded record updates the row it was loaded from.
  cnae->CNAE = "5611203";
  cnae->Save();
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TGerCNAE WHERE CNAE = '5611201'").AsInteger(), 0);
  EXPECT_EQ(Scalar("SELECT Descricao FROM TGerCNAE WHERE CNAE = '5611203'").AsString(), "RESTAURANTES");

  std::unique_ptr<TCNAE> nova = zyl::NewRecord<TCNAE>();
  nova->CNAE = "4711302";
  nova->Descricao = "SUPERMERCADOS";
  nova->Save();
  EXPECT_EQ(Scalar("SELECT Descricao FROM TGerCNAE WHERE CNAE = '4711302'").AsString(), "SUPERMERCADOS");
  nova->State = zyl::TActiveRecord::StateDeleted;
  nova->Save();
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TGerCNAE").AsInteger(), 1);
}

}  // namespace
}  // namespace vexa
