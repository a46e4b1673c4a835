/*
 * Checks CFOP codes. Two free functions work on the code text alone: the entry test and the
 * 4000-shift that converts between entry and exit. `TCFOP` is a record that loads by code, treats
 * codes beginning 5 to 7 as exits and, on each save, writes by its state and publishes an update
 * event. `CFOPEntradaCorrespondente` is checked for a code missing from the tax tables.
 */
#include "catalog/taxes/CFOP.h"
#include "tests/support/ContadorEventos.h"
#include "tests/support/SessaoTeste.h"

#include <gtest/gtest.h>

namespace vexa {
namespace {

using mardo::test::SessaoTest;
using mardo::test::TContadorEventos;

TEST(CFOPRegrasTest, NotAnEntryUnlessItBeginsWith1To3) {
  struct Case {
    const char* codigo;
    bool naoEhEntrada;
  };
  // Only a leading 1, 2 or 3 makes an entry, so 4102 and the empty code count as not being an
  // entry.
  const Case cases[] = {
      {"1102", false}, {"2102", false}, {"3102", false}, {"5102", true},
      {"6108", true},  {"7101", true},  {"4102", true},  {"", true},
  };
  for (const auto& c : cases) EXPECT_EQ(CFOPNaoEhDeEntrada(c.codigo), c.naoEhEntrada) << c.codigo;
}

TEST(CFOPRegrasTest, InvertingAddsOrTakes4000ByDirection) {
  struct Case {
    const char* codigo;
    bool paraSaida;
    const char* esperado;
  };
  // An exit code made an entry loses 4000 (6108 becomes 2108), and an entry made an exit gains
  // 4000. A code already in the asked direction stays. An empty code stays empty, and "abc"
  // becomes "0".
  const Case cases[] = {
      {"6108", false, "2108"}, {"2108", false, "2108"}, {"1102", true, "5102"}, {"5102", true, "5102"},
      {"3101", true, "7101"},  {"7101", false, "3101"}, {"", true, ""},         {"abc", false, "0"},
  };
  for (const auto& c : cases) EXPECT_EQ(InverterCFOP(c.codigo, c.paraSaida), c.esperado) << c.codigo;
}

class CFOPTest : public SessaoTest {
protected:
  void SetUp() override {
    SessaoTest::SetUp();
    Limpar({"TGerCFOP"});
    Exec(
        "INSERT INTO TGerCFOP (Codigo, Descricao, IdRelacionada, MovimentaEstoque, ImpostoSuspenso, NatBaseCredito) "
        "VALUES ('5102', 'Venda de mercadoria', '1102', 'S', 'N', '01')");
  }
};

TEST_F(CFOPTest, AnExitCodeBeginsWith5To7) {
  for (const char* codigo : {"5102", "6108", "7101"}) {
    auto cfop = zyl::NewRecord<TCFOP>();
    cfop->Codigo = codigo;
    EXPECT_TRUE(cfop->EhSaida()) << codigo;
  }
  for (const char* codigo : {"1102", "2108", "3101", ""}) {
    auto cfop = zyl::NewRecord<TCFOP>();
    cfop->Codigo = codigo;
    EXPECT_FALSE(cfop->EhSaida()) << codigo;
  }
}

TEST_F(CFOPTest, LoadByCodeBindsTheCodeAsText) {
  auto cfop = zyl::NewRecord<TCFOP>();
  cfop->CarregarPorCodigo("5102");
  EXPECT_EQ(cfop->Descricao, "Venda de mercadoria");
  EXPECT_EQ(cfop->IdRelacionada, "1102");
  EXPECT_TRUE(cfop->MovimentaEstoque);
  EXPECT_FALSE(cfop->ImpostoSuspenso);
  EXPECT_EQ(cfop->NatBaseCredito, "01");
  EXPECT_EQ(cfop->State, zyl::TActiveRecord::StatePersisted);
  EXPECT_EQ(cfop->ToString(), "5102");

  // A missing code, a code with a quote and a non-numeric code each raise `ERecordNotFound`. The
  // message quotes the code as given.
  for (const char* codigo : {"9999", "5102' OR '1'='1", "abc"}) {
    auto outro = zyl::NewRecord<TCFOP>();
    try {
      outro->CarregarPorCodigo(codigo);
      FAIL() << codigo << " found";
    } catch (const zyl::ERecordNotFound& e) {
      EXPECT_EQ(e.what(), std::string("CFOP \"") + codigo + "\" não encontrado !!!");
    }
  }
}

// Counts `TEventoCFOPAtualizado` publications: each of the four saves below adds one, whatever the
// save writes.
TEST_F(CFOPTest, EverySavePublishesAndWritesByState) {
  TContadorEventos<TEventoCFOPAtualizado> eventos;
  auto cfop = zyl::NewRecord<TCFOP>();
  cfop->Codigo = "5405";
  cfop->Descricao = "Venda com ST";
  cfop->MovimentaEstoque = true;
  cfop->Save();
  EXPECT_EQ(eventos.Quantidade, 1);
  EXPECT_EQ(Scalar("SELECT Descricao FROM TGerCFOP WHERE Codigo = '5405'").AsString(), "Venda com ST");
  EXPECT_EQ(Scalar("SELECT MovimentaEstoque FROM TGerCFOP WHERE Codigo = '5405'").AsString(), "S");

  cfop->Descricao = "Venda com ST retida";  // saved again: the same row
  cfop->Save();
  EXPECT_EQ(eventos.Quantidade, 2);
  EXPECT_EQ(Scalar("SELECT Descricao FROM TGerCFOP WHERE Codigo = '5405'").AsString(), "Venda com ST retida");

  // Neither new, loaded nor marked for deletion: nothing written, still published.
  cfop->State = 2;
  cfop->Descricao = "não gravada";
  cfop->Save();
  EXPECT_EQ(eventos.Quantidade, 3);
  EXPECT_EQ(Scalar("SELECT Descricao FROM TGerCFOP WHERE Codigo = '5405'").AsString(), "Venda com ST retida");

  // Deleting removes 5405. The only row left is the 5102 from `SetUp`.
  cfop->State = zyl::TActiveRecord::StateDeleted;
  cfop->Save();
  EXPECT_EQ(eventos.Quantidade, 4);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TGerCFOP").AsInteger(), 1);
}

TEST_F(CFOPTest, WithoutTaxTablesTheEntryCounterpartIsTheBareCode) {
  // The register has 5102, but only the tax tables are asked.
  std::unique_ptr<TCFOP> cfop = CFOPEntradaCorrespondente("5102");
  EXPECT_EQ(cfop->Codigo, "5102");
  EXPECT_EQ(cfop->Descricao, "");
  EXPECT_EQ(cfop->IdRelacionada, "");
  EXPECT_FALSE(cfop->MovimentaEstoque);
  EXPECT_EQ(cfop->State, zyl::TActiveRecord::StateNew);
}

}  // namespace
}  // namespace vexa
