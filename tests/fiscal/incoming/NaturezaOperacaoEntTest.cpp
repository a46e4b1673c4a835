/*
 * Tests TNaturezaOperacaoEnt, the record for an incoming operation nature, against the session
 * database. Each test clears TNFNOperacao and TNFNOperacaoTributacao, seeds rows with raw SQL,
 * then drives the record through Load, Save, Tributacoes and AssignTo and checks both the object
 * and the stored rows. Every nature is expected to own a matrix of 330 tax entries, stored as
 * child rows keyed by IdOperacao and read back in a fixed order. A parameterized suite and one
 * plain test then check the free functions that map an invoice model number to its code, map the
 * code back, and flag service acquisition models.
 */
#include "fiscal/incoming/NaturezaOperacaoEnt.h"
#include "foundation/data/DatabaseErrors.h"
#include "tests/support/InsercaoConcorrente.h"
#include "tests/support/SessaoTeste.h"

#include <gtest/gtest.h>

#include <string>

namespace vexa {
namespace {

using mardo::test::SessaoTest;

class NaturezaOperacaoEntTest : public SessaoTest {
protected:
  // Clears the matrix table and the nature table, so each test starts with no rows and new ids
  // count from an empty table.
  void SetUp() override {
    SessaoTest::SetUp();
    Limpar({"TNFNOperacaoTributacao", "TNFNOperacao"});
  }
};

// Nature 4 is already stored, so the new record is expected to take 5, one above the highest id.
// AtualizaCusto=false is stored as 'N' while the unset MovimentaEstoque is stored as 'S'. All 330
// matrix rows are created with neither CST nor CFOP.
TEST_F(NaturezaOperacaoEntTest, ANewNatureSavesItsRowAndThreeHundredThirtyEmptyEntries) {
  Exec("INSERT INTO TNFNOperacao (IdOperacao, Descricao) VALUES (4, 'COMPRA')");
  auto natureza = zyl::NewRecord<TNaturezaOperacaoEnt>();
  natureza->Descricao = "BONIFICACAO";
  natureza->AtualizaCusto = false;
  natureza->Save();

  EXPECT_EQ(natureza->IdOperacao, 5);
  EXPECT_EQ(Scalar("SELECT Usuario FROM TNFNOperacao WHERE IdOperacao=5").AsString(), "Caixa Sete");
  EXPECT_EQ(Scalar("SELECT AtualizaCusto || MovimentaEstoque FROM TNFNOperacao WHERE IdOperacao=5").AsString(), "NS");
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TNFNOperacaoTributacao WHERE IdOperacao=5").AsInteger(), 330);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TNFNOperacaoTributacao WHERE IdOperacao=5 AND "
                   "(COALESCE(SituacaoTributaria, '') <> '' OR COALESCE(CFOP, '') <> '')")
                .AsInteger(),
            0);
}

TEST_F(NaturezaOperacaoEntTest, TheMatrixKeepsItsOrderAndStoredEntriesThroughASaveAndALoad) {
  Exec("INSERT INTO TNFNOperacao (IdOperacao, Descricao, MovimentaEstoqueContabil) VALUES (1, 'COMPRA', 'S')");
  // The positional values are IdOperacao, group, ICMS type, interstate flag, CST and CFOP, which
  // is how the Localizar checks below read them back.
  Exec("INSERT INTO TNFNOperacaoTributacao VALUES (1, 1, 2, 'S', '60', '2403')");
  Exec("INSERT INTO TNFNOperacaoTributacao VALUES (1, 11, 14, 'N', '90', '1949')");
  auto natureza = zyl::NewRecord<TNaturezaOperacaoEnt>();
  natureza->Load(1);
  EXPECT_EQ(natureza->Descricao, "COMPRA");
  EXPECT_TRUE(natureza->MovimentaEstoqueContabil);

  // Item 0 is group 1, item 1 differs only in the interstate flag, and item 2 moves to ICMS type
  // 1. Item 329 is group 11 with ICMS type 14. This fits the interstate flag varying fastest, then
  // the ICMS type, then the group: 11 groups x 15 types x 2 flags = 330.
  TTributacoesEntrada& matriz = natureza->Tributacoes();
  ASSERT_EQ(matriz.Count(), 330);
  EXPECT_EQ(matriz.Item(0).IdGrupoTipo, 1);
  EXPECT_EQ(matriz.Item(1).Interestadual, true);
  EXPECT_EQ(matriz.Item(2).TipoICMS, 1);
  EXPECT_EQ(matriz.Item(329).IdGrupoTipo, 11);
  EXPECT_EQ(matriz.Item(329).TipoICMS, 14);
  // Localizar looks an entry up by group, ICMS type and interstate flag. The stored row fills only
  // its interstate entry, so its domestic twin keeps an empty CFOP. Group 12 lies outside the
  // matrix, so the lookup returns null.
  TTributacaoEntrada* st = matriz.Localizar(1, 2, true);
  ASSERT_NE(st, nullptr);
  EXPECT_EQ(st->SituacaoTributaria, "60");
  EXPECT_EQ(st->CFOP, "2403");
  EXPECT_EQ(matriz.Localizar(1, 2, false)->CFOP, "");
  EXPECT_EQ(matriz.Localizar(12, 0, false), nullptr);

  // The returned pointer edits the nature's own matrix, so Save writes the change. The reload
  // checks that the new CFOP and both seeded rows survive. The row count stays 330, so a second
  // save rewrites the entries rather than adding to them.
  matriz.Localizar(5, 0, false)->CFOP = "1556";
  natureza->Save();
  auto outra = zyl::NewRecord<TNaturezaOperacaoEnt>();
  outra->Load(1);
  EXPECT_EQ(outra->Tributacoes().Localizar(5, 0, false)->CFOP, "1556");
  EXPECT_EQ(outra->Tributacoes().Localizar(1, 2, true)->SituacaoTributaria, "60");
  EXPECT_EQ(outra->Tributacoes().Localizar(11, 14, false)->CFOP, "1949");
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TNFNOperacaoTributacao WHERE IdOperacao=1").AsInteger(), 330);
}

// On a record never loaded, Load(0) is expected to keep what was typed. On a loaded record it
// resets the fields. After the reset, every flag reads false except AjustarPisCofinsPeloGrupo,
// which was stored 'S' and still reads true.
TEST_F(NaturezaOperacaoEntTest, LoadZeroLeavesANewNatureAndEmptiesALoadedOneKeepingTwoFlags) {
  auto nova = zyl::NewRecord<TNaturezaOperacaoEnt>();
  nova->Descricao = "DIGITADA";
  nova->MovimentaEstoqueContabil = true;
  nova->Load(0);
  EXPECT_EQ(nova->Descricao, "DIGITADA");
  EXPECT_TRUE(nova->MovimentaEstoqueContabil);

  Exec(
      "INSERT INTO TNFNOperacao (IdOperacao, Descricao, MovimentaEstoque, MovimentaEstoqueContabil, AtualizaCusto, "
      "AtualizaEstatistica, AjustarPisCofinsPeloGrupo) VALUES (3, 'DEVOLUCAO', 'N', 'S', 'S', 'S', 'S')");
  auto carregada = zyl::NewRecord<TNaturezaOperacaoEnt>();
  carregada->Load(3);
  ASSERT_EQ(carregada->Tributacoes().Count(), 330);
  carregada->Load(0);
  EXPECT_EQ(carregada->IdOperacao, 0);
  EXPECT_EQ(carregada->Descricao, "");
  EXPECT_FALSE(carregada->MovimentaEstoqueContabil);
  EXPECT_FALSE(carregada->AtualizaCusto);
  EXPECT_FALSE(carregada->AtualizaEstatistica);
  EXPECT_FALSE(carregada->MovimentaEstoque);
  EXPECT_TRUE(carregada->AjustarPisCofinsPeloGrupo);
}

// Loading an id that is not stored throws ERecordNotFound with the message checked here, and the
// same record can still be filled in and saved as new. Setting State to StateDeleted makes the
// next Save remove the nature together with its matrix rows.
TEST_F(NaturezaOperacaoEntTest, AMissingNatureIsRefusedAndADeletedOneTakesItsMatrixAlong) {
  auto natureza = zyl::NewRecord<TNaturezaOperacaoEnt>();
  try {
    natureza->Load(77);
    // This line runs only if Load returned normally, so reaching it means the missing id was
    // accepted.
    FAIL() << "no failure";
  } catch (const zyl::ERecordNotFound& e) {
    EXPECT_STREQ(e.what(), "Operação de entrada não encontrada !!!");
  }

  natureza->Descricao = "TEMPORARIA";
  natureza->Save();
  const int32_t id = natureza->IdOperacao;
  natureza->State = zyl::TActiveRecord::StateDeleted;
  natureza->Save();
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TNFNOperacao").AsInteger(), 0);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TNFNOperacaoTributacao WHERE IdOperacao=" + std::to_string(id)).AsInteger(),
            0);
}

// outra is given the database Path() and an insert that takes id 1, standing for a competing
// insert. The nature is then expected to land on id 2 with its full matrix, so Save has to move
// past an id that was free when it was chosen.
TEST_F(NaturezaOperacaoEntTest, ANewNatureWhoseIdIsTakenMeanwhileTakesTheNextOne) {
  mardo::test::TInsercaoConcorrente outra(Path(),
                                          "INSERT INTO TNFNOperacao (IdOperacao, Descricao) VALUES (1, 'OUTRA')");
  auto natureza = zyl::NewRecord<TNaturezaOperacaoEnt>();
  natureza->Descricao = "ESTA";
  natureza->Save();
  outra.Terminar();
  EXPECT_EQ(natureza->IdOperacao, 2);
  EXPECT_EQ(Scalar("SELECT Descricao FROM TNFNOperacao WHERE IdOperacao=2").AsString(), "ESTA");
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TNFNOperacaoTributacao WHERE IdOperacao=2").AsInteger(), 330);
}

// The source's matrix must end up copied rather than shared: changing a CFOP on the copy leaves
// the source's entry at 1101.
TEST_F(NaturezaOperacaoEntTest, AssignToCopiesTheFieldsAndTheMatrix) {
  Exec("INSERT INTO TNFNOperacao (IdOperacao, Descricao) VALUES (2, 'COMPRA')");
  Exec("INSERT INTO TNFNOperacaoTributacao VALUES (2, 3, 0, 'N', '00', '1101')");
  auto natureza = zyl::NewRecord<TNaturezaOperacaoEnt>();
  natureza->Load(2);
  // Called only for its side effect, so the source's matrix exists before AssignTo runs.
  natureza->Tributacoes();
  auto copia = zyl::NewRecord<TNaturezaOperacaoEnt>();
  natureza->AssignTo(*copia);
  EXPECT_EQ(copia->IdOperacao, 2);
  EXPECT_EQ(copia->Descricao, "COMPRA");
  EXPECT_EQ(copia->Tributacoes().Localizar(3, 0, false)->CFOP, "1101");
  copia->Tributacoes().Localizar(3, 0, false)->CFOP = "1102";
  EXPECT_EQ(natureza->Tributacoes().Localizar(3, 0, false)->CFOP, "1101");
}

// One row of the model table: the test name, the model number, its code (empty where the number
// has none) and whether that model counts as service acquisition.
struct TCasoModelo {
  const char* Nome;
  int Modelo;
  const char* Codigo;
  bool Servico;
};

class ModeloEntradaTest : public ::testing::TestWithParam<TCasoModelo> {};

TEST_P(ModeloEntradaTest, CodeNumberAndServiceModel) {
  const TCasoModelo& caso = GetParam();
  EXPECT_EQ(ModeloParaCodigo(caso.Modelo), caso.Codigo);
  // An empty code is not mapped back, because CodigoParaModelo reads empty or unknown codes as 0,
  // which would not match models 10 and 12.
  if (*caso.Codigo) {
    EXPECT_EQ(CodigoParaModelo(caso.Codigo), caso.Modelo);
  }
  EXPECT_EQ(ModeloAquisicaoServico(caso.Modelo), caso.Servico);
}

INSTANTIATE_TEST_SUITE_P(
    Modelos, ModeloEntradaTest,
    ::testing::Values(TCasoModelo{"NotaFiscal01", 0, "01", false}, TCasoModelo{"Avulsa1B", 1, "1B", false},
                      TCasoModelo{"Produtor04", 2, "04", false}, TCasoModelo{"Energia06", 3, "06", true},
                      TCasoModelo{"Comunicacao21", 4, "21", true}, TCasoModelo{"Telecom22", 5, "22", true},
                      TCasoModelo{"Gas28", 6, "28", true}, TCasoModelo{"Agua29", 7, "29", true},
                      TCasoModelo{"NFe55", 8, "55", false}, TCasoModelo{"CTe57", 9, "57", true},
                      TCasoModelo{"SemCodigo10", 10, "", false}, TCasoModelo{"NFCe65", 11, "65", false},
                      TCasoModelo{"ForaDaLista", 12, "", false}),
    [](const auto& info) { return std::string(info.param.Nome); });

// Unknown and empty codes both read 0, the same number as code 01. "1b" maps like "1B", so the
// lookup ignores case.
TEST(ModeloEntradaCodigoTest, UnknownCodesReadZeroAndCaseIsIgnored) {
  EXPECT_EQ(CodigoParaModelo("99"), 0);
  EXPECT_EQ(CodigoParaModelo(""), 0);
  EXPECT_EQ(CodigoParaModelo("1b"), 1);
}

}  // namespace
}  // namespace vexa
