/*
 * Checks CEST codes. `FormatarCEST` trims a code and splits it 2.3.2. A `TCEST` record loads by
 * code, clears when given a new code and reloads on refresh. Saving writes one row per code.
 * `CompativelComNCM` matches an NCM against the prefixes registered for a code. The fixture keeps
 * one code, 0300700, for NCM 22030000.
 */
#include "catalog/taxes/CEST.h"
#include "tests/support/SessaoTeste.h"

#include <gtest/gtest.h>

namespace vexa {
namespace {

using mardo::test::SessaoTest;

TEST(CESTFormatoTest, TwoThreeTwoDigitsAfterTrimming) {
  struct Case {
    const char* codigo;
    const char* formatado;
  };
  // A short code is split just the same, so "28" gives "28.." with empty groups. Blanks trim to an
  // empty result.
  const Case cases[] = {
      {"0100100", "01.001.00"}, {"  1700100 ", "17.001.00"}, {"", ""}, {"   ", ""}, {"28", "28.."},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatarCEST(c.codigo), c.formatado) << "[" << c.codigo << "]";
}

class CESTTest : public SessaoTest {
protected:
  void SetUp() override {
    SessaoTest::SetUp();
    Limpar({"TEstCEST"});
    Exec(
        "INSERT INTO TEstCEST (CEST, NCM, Descricao, Tabela, AliqMVA, AliqMVA1) "
        "VALUES ('0300700', '22030000', 'Cerveja', 'ANEXO I', 70, 140)");
  }
};

TEST_F(CESTTest, LoadByCodeAndSetCEST) {
  std::unique_ptr<TCEST> cest = TCEST::CriarPorCEST("0300700");
  EXPECT_EQ(cest->NCM, "22030000");
  EXPECT_EQ(cest->Descricao, "Cerveja");
  EXPECT_EQ(cest->Tabela, "ANEXO I");
  EXPECT_DOUBLE_EQ(cest->AliqMVA, 70);
  EXPECT_DOUBLE_EQ(cest->AliqMVA1, 140);
  EXPECT_EQ(cest->GetSegmento(), "03");
  EXPECT_EQ(cest->ToString(), "03.007.00");

  // Unknown codes (a quote is just a character, a long text only not found) leave the record.
  for (const char* codigo : {"9999999", "0300700' OR '1'='1", ""}) {
    cest->CarregarPorCEST(codigo);
    EXPECT_EQ(cest->CEST, "0300700") << codigo;
    EXPECT_EQ(cest->Descricao, "Cerveja");
  }

  // A new code clears what belonged to the old one but the second MVA, until the refresh loads it.
  cest->SetCEST("9999999");
  EXPECT_EQ(cest->CEST, "9999999");
  EXPECT_EQ(cest->NCM, "");
  EXPECT_EQ(cest->Descricao, "");
  EXPECT_DOUBLE_EQ(cest->AliqMVA, 0);
  EXPECT_DOUBLE_EQ(cest->AliqMVA1, 140);
  EXPECT_TRUE(cest->Modified);
  cest->RefreshIfModified();
  EXPECT_FALSE(cest->Modified);
  EXPECT_DOUBLE_EQ(cest->AliqMVA1, 140);  // nothing of that code to load

  cest->SetCEST("0300700");
  cest->RefreshIfModified();
  EXPECT_EQ(cest->Descricao, "Cerveja");
  EXPECT_DOUBLE_EQ(cest->AliqMVA, 70);
}

// The second save updates the same row, leaving one row for the code with the new MVA of 45.
TEST_F(CESTTest, SaveUpsertsByCodeAndNcm) {
  auto cest = zyl::NewRecord<TCEST>();
  cest->CEST = "1700100";
  cest->Descricao = "Chocolate";
  cest->AliqMVA = 40;
  cest->Save();
  cest->AliqMVA = 45;
  cest->Save();
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TEstCEST WHERE CEST = '1700100'").AsInteger(), 1);
  EXPECT_DOUBLE_EQ(Scalar("SELECT AliqMVA FROM TEstCEST WHERE CEST = '1700100'").AsFloat(), 45);

  auto lido = TCEST::CriarPorCEST("1700100");
  // Saved without an NCM, the code accepts any NCM, as the check below shows.
  EXPECT_EQ(lido->NCM, "");  // any NCM
  EXPECT_TRUE(TCEST::CompativelComNCM("1700100", "18063210"));
}

TEST_F(CESTTest, CompatibleWithTheNcmPrefixesItLists) {
  const std::string ncm = "22030000";
  struct Case {
    size_t tamanhoPrefixo;
    bool compativel;
  };
  // Only prefixes that existing NCM groupings use match: 2, 4 or more digits of 22030000. One or
  // three digits do not.
  const Case cases[] = {{1, false}, {2, true}, {3, false}, {4, true}, {5, true}, {6, true}, {7, true}, {8, true}};
  for (const auto& c : cases) {
    Limpar({"TEstCEST"});
    Exec("INSERT INTO TEstCEST (CEST, NCM) VALUES ('0300700', '" + ncm.substr(0, c.tamanhoPrefixo) + "')");
    EXPECT_EQ(TCEST::CompativelComNCM("0300700", ncm), c.compativel) << c.tamanhoPrefixo;
  }
  EXPECT_FALSE(TCEST::CompativelComNCM("0300700", "21069090"));
  EXPECT_FALSE(TCEST::CompativelComNCM("0300800", ncm));
  EXPECT_FALSE(TCEST::CompativelComNCM("0300700' OR '1'='1", ncm));
  EXPECT_FALSE(TCEST::CompativelComNCM("0300700", "220' OR '1'='1"));
  // Quotes in either argument are matched as plain text and find nothing, as does an NCM with
  // non-digit characters.
  EXPECT_FALSE(TCEST::CompativelComNCM("0300700", "22çççççç"));
  // Either one missing: nothing to contradict.
  EXPECT_TRUE(TCEST::CompativelComNCM("", ncm));
  EXPECT_TRUE(TCEST::CompativelComNCM("0300800", ""));
}

}  // namespace
}  // namespace vexa
