/*
 * Tests the PIS/COFINS tax group record and its per-company collection: the fixed CST text lists,
 * the defaults and the reset done by Initialize, and loading, saving and deleting scoped to the
 * session's company, plus lookup by id. The fixture seeds groups 4 and 2 for company 1 and group 9
 * for company 2, so every id and count below depends on that company scoping.
 */
#include "catalog/taxes/GrupoPisCofins.h"
#include "tests/support/SessaoTeste.h"

#include <gtest/gtest.h>

namespace vexa {
namespace {

using mardo::test::SessaoTest;
using zyl::Currency;

// The exit list has 11 entries and the entry list 23; each text starts with its two-digit code,
// and both lists end with code 99.
TEST(CSTPisCofinsTest, BothListsOfTheFederalTable) {
  const auto saida = TextosCSTPisCofinsSaida();
  ASSERT_EQ(saida.size(), 11u);
  EXPECT_EQ(saida.front(), "01 - Operação Tributável com Alíquota Básica");
  EXPECT_EQ(saida[9].substr(0, 2), "49");
  EXPECT_EQ(saida.back(), "99 - Outras Operações");
  const auto entrada = TextosCSTPisCofinsEntrada();
  ASSERT_EQ(entrada.size(), 23u);
  EXPECT_EQ(entrada.front().substr(0, 2), "50");
  EXPECT_EQ(entrada[entrada.size() - 2], "98 - Outras Operações de Entrada");
  EXPECT_EQ(entrada.back(), "99 - Outras Operações");
}

class GrupoPisCofinsTest : public SessaoTest {
protected:
  void SetUp() override {
    SessaoTest::SetUp();
    Limpar({"TEstGrupoPisCofins"});
    // Group 4 has every tax column filled; groups 2 and 9 set only company, id and description,
    // leaving the other columns at their defaults.
    Exec(
        "INSERT INTO TEstGrupoPisCofins (Empresa, IdGrupoPisCofins, Descricao, entrada_pis_cst, entrada_pis_aliq, "
        "entrada_cofins_cst, entrada_cofins_aliq, entrada_tipo_credito_id, saida_pis_cst, saida_pis_aliq, "
        "saida_cofins_cst, saida_cofins_aliq, saida_natureza_receita_id) "
        "VALUES (1, 4, 'TRIBUTADO', '50', 1.65, '50', 7.6, 3, '01', 1.65, '01', 7.6, 0)");
    Exec("INSERT INTO TEstGrupoPisCofins (Empresa, IdGrupoPisCofins, Descricao) VALUES (1, 2, 'MONOFASICO')");
    Exec("INSERT INTO TEstGrupoPisCofins (Empresa, IdGrupoPisCofins, Descricao) VALUES (2, 9, 'OUTRA EMPRESA')");
  }

  static int Contar(const std::string& sql) { return Scalar(sql).AsInteger(); }
};

TEST_F(GrupoPisCofinsTest, NewGroupsStartWith99AndKeepTheirRates) {
  auto grupo = zyl::NewRecord<TGrupoPisCofins>();
  // A new record takes its company from the session, which is 1 here, and starts every CST at 99.
  EXPECT_EQ(grupo->Empresa, 1);
  EXPECT_EQ(grupo->Entrada.PIS.CST, "99");
  EXPECT_EQ(grupo->Entrada.COFINS.CST, "99");
  EXPECT_EQ(grupo->Saida.PIS.CST, "99");
  EXPECT_EQ(grupo->Saida.COFINS.CST, "99");

  grupo->IdGrupoPisCofins = 8;
  grupo->Descricao = "X";
  grupo->Entrada.PIS = CriarTributo("50", Currency::FromDouble(1.65));
  grupo->Saida.COFINS.Aliquota = Currency::FromDouble(7.6);
  grupo->Entrada.TipoCredito = 2;
  grupo->Saida.NaturezaReceita = 101;
  // Initialize resets the id, the description, the CSTs (back to 99), the credit type and the
  // revenue nature, but leaves both rates as they were.
  grupo->Initialize();
  EXPECT_EQ(grupo->IdGrupoPisCofins, 0);
  EXPECT_EQ(grupo->Descricao, "");
  EXPECT_EQ(grupo->Entrada.PIS.CST, "99");
  EXPECT_EQ(grupo->Entrada.TipoCredito, 0);
  EXPECT_EQ(grupo->Saida.NaturezaReceita, 0);
  EXPECT_EQ(grupo->Entrada.PIS.Aliquota, Currency::FromDouble(1.65));
  EXPECT_EQ(grupo->Saida.COFINS.Aliquota, Currency::FromDouble(7.6));
}

TEST_F(GrupoPisCofinsTest, LoadReadsTheCompanysGroupOnly) {
  auto grupo = zyl::NewRecord<TGrupoPisCofins>();
  grupo->Load(4);
  EXPECT_EQ(grupo->Descricao, "TRIBUTADO");
  EXPECT_EQ(grupo->Entrada.PIS.CST, "50");
  EXPECT_EQ(grupo->Entrada.PIS.Aliquota, Currency::FromDouble(1.65));
  EXPECT_EQ(grupo->Entrada.COFINS.Aliquota, Currency::FromDouble(7.6));
  EXPECT_EQ(grupo->Entrada.TipoCredito, 3);
  EXPECT_EQ(grupo->Saida.COFINS.CST, "01");
  EXPECT_EQ(grupo->State, zyl::TActiveRecord::StatePersisted);

  // Load filters by the session's company, so id 9, which is stored under company 2, is not found.
  try {
    grupo->Load(9);  // company 2's
    FAIL() << "loaded";
  } catch (const zyl::ERecordNotFound& e) {
    EXPECT_STREQ(e.what(), "Grupo de PIS/COFINS 9 não foi encontrado !!!");
  }
}

TEST_F(GrupoPisCofinsTest, SaveInsertsUnderTheCompanysNextIdThenUpdatesThenDeletes) {
  auto grupo = zyl::NewRecord<TGrupoPisCofins>();
  grupo->Descricao = "ISENTO";
  grupo->Saida.PIS = CriarTributo("07", Currency());
  // The new group has no id, so Save takes the company's highest id plus one, 4 + 1 = 5, and
  // writes 99 for every CST left unset.
  grupo->Save();
  EXPECT_EQ(grupo->IdGrupoPisCofins, 5);  // company 2's id 9 does not count
  EXPECT_EQ(
      Scalar("SELECT saida_pis_cst FROM TEstGrupoPisCofins WHERE Empresa = 1 AND IdGrupoPisCofins = 5").AsString(),
      "07");
  EXPECT_EQ(Scalar("SELECT entrada_pis_cst FROM TEstGrupoPisCofins WHERE IdGrupoPisCofins = 5").AsString(), "99");

  // Read by Load and saved again: updated, never a second group.
  auto lido = zyl::NewRecord<TGrupoPisCofins>();
  lido->Load(4);
  lido->Saida.PIS.Aliquota = Currency::FromDouble(0.65);
  // A loaded record is persisted, so Save updates row 4, and company 1 still has three rows.
  lido->Save();
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM TEstGrupoPisCofins WHERE Empresa = 1"), 3);
  EXPECT_EQ(
      Scalar("SELECT saida_pis_aliq FROM TEstGrupoPisCofins WHERE Empresa = 1 AND IdGrupoPisCofins = 4").AsCurrency(),
      Currency::FromDouble(0.65));

  lido->State = zyl::TActiveRecord::StateDeleted;
  // The delete removes only company 1's group 4; company 2's row is untouched.
  lido->Save();
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM TEstGrupoPisCofins WHERE Empresa = 1"), 2);
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM TEstGrupoPisCofins WHERE Empresa = 2"), 1);
}

TEST_F(GrupoPisCofinsTest, CollectionOfTheCompanyFindsById) {
  // The collection holds company 1's groups 4 and 2; Localizar returns nullptr for any id not
  // among them, whether it belongs to another company or does not exist.
  auto grupos = zyl::NewCollection<TGrupoPisCofinsColecao>(1);
  EXPECT_EQ(grupos->Count(), 2);
  TGrupoPisCofins* tributado = grupos->Localizar(4);
  ASSERT_NE(tributado, nullptr);
  EXPECT_EQ(tributado->Entrada.COFINS.Aliquota, Currency::FromDouble(7.6));
  EXPECT_EQ(tributado->Empresa, 1);
  EXPECT_EQ(grupos->Localizar(9), nullptr);  // another company's
  EXPECT_EQ(grupos->Localizar(77), nullptr);

  // A group read through the collection is persisted too: saving it updates its row.
  tributado->Descricao = "TRIBUTADO 2";
  tributado->Save();
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM TEstGrupoPisCofins"), 3);
  EXPECT_EQ(Scalar("SELECT Descricao FROM TEstGrupoPisCofins WHERE Empresa = 1 AND IdGrupoPisCofins = 4").AsString(),
            "TRIBUTADO 2");

  // With the session switched to company 2, a record created afterwards takes company 2.
  sessao_->Empresa = 2;
  auto outra = zyl::NewRecord<TGrupoPisCofins>();
  // Assign copies the id and the taxes but not Empresa, so the copy stays under the session's
  // current company.
  outra->Assign(*tributado);
  EXPECT_EQ(outra->Empresa, 2);  // not copied
  EXPECT_EQ(outra->IdGrupoPisCofins, 4);
  EXPECT_EQ(outra->Entrada.PIS.CST, "50");
}

}  // namespace
}  // namespace vexa
