/*
 * Tests the audit log writer as start-up wires it. SetUp saves the registered financial services,
 * registers them again and empties TGerAuditoria. TearDown puts the saved set back so that other
 * suites keep their own registration. Each call goes through RegistrarAuditoriaFmt, which formats
 * printf-style and appends a TGerAuditoria row. A parameterised case checks how quotes in the text
 * are stored, and a session subclass with quoted user and terminal names checks the remaining
 * columns.
 */
#include "finance/ledger/GerAuditoria.h"

#include "finance/RegistroServicosFinanceiros.h"
#include "foundation/util/SystemInfo.h"
#include "orders/Auditoria.h"
#include "tests/support/CaseName.h"
#include "tests/support/SessaoTeste.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace vexa {
namespace {

// A session whose user and terminal carry quotes.
class TSessaoComAspas : public mardo::test::TSessaoTeste {
public:
  // Both names contain single quotes, which must reach the user and terminal columns verbatim.
  std::string NomeUsuario() const override { return "D'AVILA"; }
  std::string NomeTerminal() const override { return "CAIXA 'A'"; }
};

// The audit writer as start-up registers it, reached through the orders' formatter.
class GerAuditoriaTest : public mardo::test::SessaoTest {
protected:
  void SetUp() override {
    SessaoTest::SetUp();
    anteriores_ = ServicosFinanceiros();
    RegistrarServicosFinanceiros();
    Limpar({"TGerAuditoria"});
  }
  void TearDown() override {
    ServicosFinanceiros() = anteriores_;
    SessaoTest::TearDown();
  }

  // The services in force before SetUp, restored in TearDown.
  TServicosFinanceiros anteriores_;
};

// Text names the case through CaseNameOfText; digitado is the text passed in, and gravado is the
// stored description.
struct AspasCaso {
  const char* Text;
  const char* digitado;
  const char* gravado;
};

class AspasAuditoriaTest : public GerAuditoriaTest, public ::testing::WithParamInterface<AspasCaso> {};

TEST_P(AspasAuditoriaTest, TheTextIsStoredAsTypedSaveDoubleQuotes) {
  // Passed as a %s argument so that characters in the text are never read as format directives.
  RegistrarAuditoriaFmt("%s", GetParam().digitado);
  EXPECT_EQ(Scalar("SELECT descricao FROM TGerAuditoria").AsString(), GetParam().gravado);
}

// Double quotes become single quotes; single quotes and text that looks like SQL are stored
// unchanged.
INSTANTIATE_TEST_SUITE_P(Textos, AspasAuditoriaTest,
                         ::testing::Values(AspasCaso{"single quote", "Cliente O'Brien", "Cliente O'Brien"},
                                           AspasCaso{"double quote", "Item \"10 - ARROZ\" removido",
                                                     "Item '10 - ARROZ' removido"},
                                           AspasCaso{"SQL in the text stays text", "x'); DELETE FROM TGerAuditoria; --",
                                                     "x'); DELETE FROM TGerAuditoria; --"}),
                         mardo::test::CaseNameOfText());

TEST_F(GerAuditoriaTest, TheLineCarriesUserTerminalVersionAndCompanyQuotesIncluded) {
  auto sessao = std::make_shared<TSessaoComAspas>();
  sessao->Empresa = 3;
  // The row's company, 3, comes from the active session.
  zyl::SetSessaoAtiva(sessao);
  RegistrarAuditoriaFmt("Item %s removido (%d)", "ARROZ", 7);
  // For DataHora, only whether it was set is checked.
  EXPECT_EQ(Scalar("SELECT usuario || '|' || terminal || '|' || versao || '|' || idempresa || '|' || descricao || "
                   "'|' || IIF(DataHora IS NULL, 'sem', 'com') FROM TGerAuditoria")
                .AsString(),
            "D'AVILA|CAIXA 'A'|" + zyl::FileVersion() + "|3|Item ARROZ removido (7)|com");
}

}  // namespace
}  // namespace vexa
