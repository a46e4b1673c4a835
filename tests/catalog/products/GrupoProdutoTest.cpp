/*
 * Tests TGrupoProduto and TSubGrupoProduto, the product groups and sub-groups kept in TEstGrupo
 * and TEstSubGrupo. A save acts on the record's State: a new group takes MAX + 1 as its id, a
 * persisted one rewrites its row, and StateDeleted deletes the row unless sub-groups, or products
 * for a sub-group, are linked to it. A save that reaches the database publishes an event with
 * state 1 for a new record and 3 for a delete, while refused saves publish nothing. A group's
 * purpose is stored three ways, as index, code and name, and is read back from the code. A
 * sub-group loads its group through its own IdGrupo and keeps its printer and complement ids as
 * text.
 */
#include "catalog/products/GrupoProduto.h"
#include "catalog/products/SubGrupoProduto.h"
#include "tests/catalog/CatalogoTeste.h"
#include "tests/support/SessaoTeste.h"

#include <gtest/gtest.h>

namespace vexa {
namespace {

using mardo::test::SessaoTest;
using test::TEventosCapturados;

class GrupoProdutoTest : public SessaoTest {
public:
  // Created once per suite. The trigger raises ETstBloqueado when the id of the group being
  // deleted equals the session variable BLOQUEAR_GRUPO.
  static void SetUpTestSuite() {
    SessaoTest::SetUpTestSuite();
    // Stands in for a failure that is no foreign key.
    Exec("CREATE EXCEPTION ETstBloqueado 'grupo bloqueado pelo teste'");
    Exec(
        "CREATE TRIGGER TTstGrupoBloqueado FOR TEstGrupo BEFORE DELETE AS BEGIN "
        "IF (RDB$GET_CONTEXT('USER_SESSION', 'BLOQUEAR_GRUPO') = OLD.IdGrupo) THEN EXCEPTION ETstBloqueado; END");
  }

protected:
  void SetUp() override {
    SessaoTest::SetUp();
    Limpar({"TEstProduto", "TEstSubGrupo", "TEstGrupo", "TMrdComplemento"});
  }
  // Rolls back any transaction a test left open, for instance when a test stops before its own
  // rollback, so the next test starts without one.
  void TearDown() override {
    while (Main().InTransaction()) Main().Rollback({0, zyl::TIsolationLevel::RepeatableRead});
    SessaoTest::TearDown();
  }

  // IdTipo is always written as 1 whatever code Tipo holds, so a group read back shows which of
  // the two columns decides its purpose.
  static void InserirGrupo(int id, const std::string& descricao, int tipoProduto = 0, const std::string& tipo = "REV",
                           const std::string& balanca = "N") {
    Exec("INSERT INTO TEstGrupo (IdGrupo, Descricao, tipo_produto, IdTipo, Tipo, GrupoBalanca) VALUES (" +
         std::to_string(id) + ", '" + descricao + "', " + std::to_string(tipoProduto) + ", 1, '" + tipo + "', '" +
         balanca + "')");
  }
  // The description is "SUB " followed by the id, for example "SUB 5".
  static void InserirSubGrupo(int id, int idGrupo) {
    Exec("INSERT INTO TEstSubGrupo (IdSubGrupo, IdGrupo, Descricao) VALUES (" + std::to_string(id) + ", " +
         std::to_string(idGrupo) + ", 'SUB " + std::to_string(id) + "')");
  }
};

// ---- purposes and kinds -----------------------------------------------------------------------------------

struct FinalidadeCaso {
  TFinalidadeGrupo Finalidade;
  const char* Codigo;
  const char* Gravada;  // the Finalidade column: the name without accents, in upper case
};

// There is one row per purpose: the enum value goes to IdTipo, the code to Tipo and the name to
// Finalidade.
const FinalidadeCaso kFinalidades[] = {
    {TFinalidadeGrupo::Revenda, "REV", "REVENDA"},
    {TFinalidadeGrupo::UsoConsumo, "CON", "USO CONSUMO"},
    {TFinalidadeGrupo::PrestacaoServico, "SER", "PRESTACAO DE SERVICO"},
    {TFinalidadeGrupo::MateriaPrima, "MAT", "MATERIA PRIMA"},
    {TFinalidadeGrupo::AtivoImobilizado, "IMO", "ATIVO IMOBILIZADO"},
    {TFinalidadeGrupo::RevendaCombustivel, "COM", "REVENDA DE COMBUSTIVEL"},
    {TFinalidadeGrupo::Locacao, "LOC", "LOCACAO"},
    {TFinalidadeGrupo::RevendaProducaoPropria, "PRO", "REVENDA PRODUCAO PROPRIA"},
    {TFinalidadeGrupo::RevendaTerceiros, "TER", "REVENDA DE TERCEIROS"},
    {TFinalidadeGrupo::ServicoTerceiros, "STC", "SERVICO DE TERCEIROS"},
    {TFinalidadeGrupo::ServicoComunicacao, "SCO", "SERVICO DE COMUNICACAO"},
};

TEST_F(GrupoProdutoTest, EveryPurposeIsSavedAsIndexCodeAndNameAndReadBackFromItsCode) {
  for (const FinalidadeCaso& caso : kFinalidades) {
    SCOPED_TRACE(caso.Codigo);
    // Clearing the table each round keeps the single-row SELECTs below on the group just saved.
    Limpar({"TEstGrupo"});
    auto grupo = TGrupoProduto::CreateComDescricao("GRUPO", caso.Finalidade);
    grupo->Save();
    EXPECT_EQ(Scalar("SELECT IdTipo FROM TEstGrupo").AsInteger(), static_cast<int>(caso.Finalidade));
    EXPECT_EQ(Scalar("SELECT Tipo FROM TEstGrupo").AsString(), caso.Codigo);
    EXPECT_EQ(Scalar("SELECT Finalidade FROM TEstGrupo").AsString(), caso.Gravada);
    EXPECT_EQ(StrToFinalidadeGrupo(caso.Codigo), static_cast<int>(caso.Finalidade));
    auto lido = TGrupoProduto::BuscarPorId(grupo->IdGrupo);
    ASSERT_TRUE(lido);
    EXPECT_EQ(lido->Finalidade, caso.Finalidade);
  }
  EXPECT_EQ(StrToFinalidadeGrupo("rev"), 1);
  EXPECT_EQ(StrToFinalidadeGrupo("???"), 0);
  EXPECT_EQ(StrToFinalidadeGrupo("XYZ"), -1);
  EXPECT_EQ(StrToFinalidadeGrupo(""), -1);
  EXPECT_EQ(NomeTipoProduto(TTipoProduto::DefensivoAgricola), "Defensivo Agrícola");
}

// ---- groups -----------------------------------------------------------------------------------------------

TEST_F(GrupoProdutoTest, NewGroupWritesEveryColumnAndPublishesItsState) {
  TEventosCapturados<TGrupoProdutoAtualizado> eventos;
  auto grupo = TGrupoProduto::CreateComDescricao("  PIZZAS  ", TFinalidadeGrupo::PrestacaoServico);
  grupo->TipoProduto = TTipoProduto::Pizza;
  grupo->GrupoBalanca = true;
  InserirGrupo(4, "BEBIDAS");
  grupo->Save();

  EXPECT_EQ(grupo->IdGrupo, 5);  // MAX + 1
  EXPECT_EQ(grupo->State, zyl::TActiveRecord::StatePersisted);
  // The description's surrounding spaces are trimmed, Pizza is stored as kind 3, the scale flag as
  // S and Usuario as the session's user.
  EXPECT_EQ(Scalar("SELECT Descricao || '|' || tipo_produto || '|' || GrupoBalanca || '|' || Usuario "
                   "FROM TEstGrupo WHERE IdGrupo = 5")
                .AsString(),
            "PIZZAS|3|S|Caixa Sete");
  ASSERT_EQ(eventos.Eventos.size(), 1u);
  EXPECT_EQ(eventos.Eventos[0].Grupo, grupo.get());
  // One event is published for the insert, carrying the record itself and state 1.
  EXPECT_EQ(eventos.Estados(), (std::vector<uint8_t>{1}));

  grupo->Descricao = "PIZZAS ESPECIAIS";
  grupo->Save();
  EXPECT_EQ(Scalar("SELECT Descricao FROM TEstGrupo WHERE IdGrupo = 5").AsString(), "PIZZAS ESPECIAIS");
  // The second Save updates row 5 instead of inserting, so the table still has two rows.
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TEstGrupo").AsInteger(), 2);
  // ToString pads the id to three digits before the description.
  EXPECT_EQ(grupo->ToString(), "005-PIZZAS ESPECIAIS");
}

TEST_F(GrupoProdutoTest, GroupWithoutPurposeIsRefusedAndNothingIsWritten) {
  TEventosCapturados<TGrupoProdutoAtualizado> eventos;
  auto grupo = TGrupoProduto::CreateComDescricao("SEM FINALIDADE", TFinalidadeGrupo::Indefinida);
  try {
    grupo->Save();
    FAIL() << "saved";
  } catch (const zyl::EValidationError& e) {
    // The check runs before any write, so no row is inserted and no event is published.
    EXPECT_STREQ(e.what(), "É obrigatório informar a finalidade do grupo");
  }
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TEstGrupo").AsInteger(), 0);
  EXPECT_TRUE(eventos.Eventos.empty());
}

TEST_F(GrupoProdutoTest, LoadingTheSameIdTwiceReadsOnce) {
  InserirGrupo(7, "BEBIDAS", 2, "con", "1");
  auto grupo = zyl::NewRecord<TGrupoProduto>();
  grupo->Load(7);
  EXPECT_EQ(grupo->Descricao, "BEBIDAS");
  EXPECT_EQ(grupo->TipoProduto, TTipoProduto::Alimento);
  // Tipo "con" with IdTipo 1 still reads UsoConsumo, so the code decides the purpose.
  EXPECT_EQ(grupo->Finalidade, TFinalidadeGrupo::UsoConsumo);  // the code without regard to case
  EXPECT_TRUE(grupo->GrupoBalanca);                            // "1" as well as "S"

  Exec("UPDATE TEstGrupo SET Descricao = 'MUDOU' WHERE IdGrupo = 7");
  // Loading the same id again does not reread the row, so the change made in the database is not
  // seen.
  grupo->Load(7);
  EXPECT_EQ(grupo->Descricao, "BEBIDAS");

  try {
    grupo->Load(8);
    FAIL() << "loaded";
  } catch (const zyl::ERecordNotFound& e) {
    EXPECT_STREQ(e.what(), "Grupo 8 não encontrado !!!");
  }
  // Where Load throws, BuscarPorId returns an empty result.
  EXPECT_FALSE(TGrupoProduto::BuscarPorId(8));
}

TEST_F(GrupoProdutoTest, UnknownStoredPurposeReadsUndefinedAndMustBeChosenBeforeSaving) {
  InserirGrupo(3, "ANTIGO", 0, "ZZZ");
  auto grupo = zyl::NewRecord<TGrupoProduto>();
  // The unknown code ZZZ reads as Indefinida, and the save is refused before the row is touched.
  grupo->Load(3);
  EXPECT_EQ(grupo->Finalidade, TFinalidadeGrupo::Indefinida);
  EXPECT_THROW(grupo->Save(), zyl::EValidationError);
  EXPECT_EQ(Scalar("SELECT Tipo FROM TEstGrupo WHERE IdGrupo = 3").AsString(), "ZZZ");
}

TEST_F(GrupoProdutoTest, LocatesTheGroupOfAProductKind) {
  InserirGrupo(1, "GERAL", 0);
  InserirGrupo(2, "PIZZAS", 3, "SER");
  // The group found is returned persisted, and a kind that no group has gives an empty result.
  auto pizzas = TGrupoProduto::LocalizarPorTipoProduto(TTipoProduto::Pizza);
  ASSERT_TRUE(pizzas);
  EXPECT_EQ(pizzas->IdGrupo, 2);
  EXPECT_EQ(pizzas->Finalidade, TFinalidadeGrupo::PrestacaoServico);
  EXPECT_EQ(pizzas->State, zyl::TActiveRecord::StatePersisted);
  EXPECT_FALSE(TGrupoProduto::LocalizarPorTipoProduto(TTipoProduto::Vacina));

  // A group saved with the generic kind is found by it too.
  Limpar({"TEstGrupo"});
  // A group made without setting TipoProduto is found by the generic kind.
  TGrupoProduto::CreateComDescricao("GERAL", TFinalidadeGrupo::Revenda)->Save();
  EXPECT_TRUE(TGrupoProduto::LocalizarPorTipoProduto(TTipoProduto::ProdutoGenerico));
}

TEST_F(GrupoProdutoTest, GroupWithSubGroupsCannotBeDeletedAndAFreeOneIsDeletedWithState3) {
  TEventosCapturados<TGrupoProdutoAtualizado> eventos;
  InserirGrupo(1, "COM SUB");
  InserirGrupo(2, "LIVRE");
  InserirSubGrupo(10, 1);

  auto grupo = zyl::NewRecord<TGrupoProduto>();
  grupo->Load(1);
  // A delete is asked for by setting State and then calling Save.
  grupo->State = zyl::TActiveRecord::StateDeleted;
  try {
    grupo->Save();
    FAIL() << "deleted";
  } catch (const zyl::ZylException& e) {
    EXPECT_STREQ(e.what(), "Não é possível excluir este Grupo pois existem sub-grupos vinculados a ele !!!");
  }
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TEstGrupo WHERE IdGrupo = 1").AsInteger(), 1);
  EXPECT_TRUE(eventos.Eventos.empty());

  auto livre = zyl::NewRecord<TGrupoProduto>();
  livre->Load(2);
  livre->State = zyl::TActiveRecord::StateDeleted;
  livre->Save();
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TEstGrupo WHERE IdGrupo = 2").AsInteger(), 0);
  // Only the successful delete publishes, with state 3.
  EXPECT_EQ(eventos.Estados(), (std::vector<uint8_t>{3}));
}

TEST_F(GrupoProdutoTest, DeleteFailuresOtherThanAForeignKeyKeepTheirOwnError) {
  InserirGrupo(99, "BLOQUEADO");
  auto bloqueado = zyl::NewRecord<TGrupoProduto>();
  bloqueado->Load(99);
  bloqueado->State = zyl::TActiveRecord::StateDeleted;
  // Sets the session variable that the trigger reads, so deleting group 99 raises the trigger's
  // exception. Its message reaches the caller inside the error text.
  Scalar("SELECT RDB$SET_CONTEXT('USER_SESSION', 'BLOQUEAR_GRUPO', '99') FROM RDB$DATABASE");
  try {
    bloqueado->Save();
    ADD_FAILURE() << "deleted";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("grupo bloqueado pelo teste"), std::string::npos) << e.what();
  }
  // Cleared so that later deletes in this session are not blocked.
  Scalar("SELECT RDB$SET_CONTEXT('USER_SESSION', 'BLOQUEAR_GRUPO', NULL) FROM RDB$DATABASE");

  // A write conflict: another connection changed the row after this transaction began.
  InserirGrupo(5, "DISPUTADO");
  // The RepeatableRead transaction starts, and reads group 5, before the other connection changes
  // the row.
  Main().StartTransaction({0, zyl::TIsolationLevel::RepeatableRead});
  auto disputado = zyl::NewRecord<TGrupoProduto>();
  disputado->Load(5);
  test::ExecutarEmOutraConexao(Path(), "UPDATE TEstGrupo SET Descricao = 'OUTRO' WHERE IdGrupo = 5");
  disputado->State = zyl::TActiveRecord::StateDeleted;
  // Deleting a row changed after the snapshot fails with EFirebirdDeadlock.
  EXPECT_THROW(disputado->Save(), zyl::EFirebirdDeadlock);
  Main().Rollback({0, zyl::TIsolationLevel::RepeatableRead});
}

// ---- sub-groups -------------------------------------------------------------------------------------------

TEST_F(GrupoProdutoTest, SubGroupReadsItsGroupFromItsOwnRow) {
  InserirGrupo(2, "PIZZAS", 3, "SER", "S");
  InserirSubGrupo(5, 2);
  // IdsImpressoras "1, 3,x" is read as {1, 3}: the spaces are skipped and the part that is not a
  // number is left out.
  Exec("UPDATE TEstSubGrupo SET Ajuste = 'A', AjustePercentual = 2.5, Ativo = 'N', IdsImpressoras = '1, 3,x'");
  auto subGrupo = zyl::NewRecord<TSubGrupoProduto>();
  subGrupo->Load(5);
  EXPECT_EQ(subGrupo->Descricao, "SUB 5");
  EXPECT_EQ(subGrupo->Ajuste, "A");
  EXPECT_EQ(subGrupo->AjustePercentual, zyl::Currency::FromDouble(2.5));
  EXPECT_FALSE(subGrupo->Ativo);
  EXPECT_EQ(subGrupo->IdsImpressoras, (std::vector<int>{1, 3}));
  // IdsComplementos is NULL in this row, so there are no complements.
  EXPECT_FALSE(subGrupo->TemComplementos());
  // The group is read through the sub-group's IdGrupo with all its fields, and comes back
  // persisted.
  const TGrupoProduto& grupo = subGrupo->Grupo();
  EXPECT_EQ(grupo.IdGrupo, 2);
  EXPECT_EQ(grupo.Descricao, "PIZZAS");
  EXPECT_EQ(grupo.TipoProduto, TTipoProduto::Pizza);
  EXPECT_EQ(grupo.Finalidade, TFinalidadeGrupo::PrestacaoServico);
  EXPECT_TRUE(grupo.GrupoBalanca);
  EXPECT_EQ(grupo.State, zyl::TActiveRecord::StatePersisted);
  EXPECT_EQ(subGrupo->ToString(), "005-SUB 5");

  try {
    subGrupo->Load(6);
    FAIL() << "loaded";
  } catch (const zyl::ERecordNotFound& e) {
    EXPECT_STREQ(e.what(), "Sub-grupo 6 não encontrado !!!");
  }
  // Id 0 does not throw: it leaves the sub-group and its group at id 0.
  subGrupo->Load(0);
  EXPECT_EQ(subGrupo->IdSubGrupo, 0);
  EXPECT_EQ(subGrupo->Grupo().IdGrupo, 0);
}

TEST_F(GrupoProdutoTest, SubGroupSavesPrintersAsTextAndComplementsOnlyWhenHeld) {
  TEventosCapturados<TSubGrupoProdutoAtualizado> eventos;
  InserirGrupo(2, "BEBIDAS");
  Exec("INSERT INTO TMrdComplemento (IdComplemento, descricao) VALUES (1, 'GELO')");
  Exec("INSERT INTO TMrdComplemento (IdComplemento, descricao) VALUES (2, 'LIMAO')");

  auto subGrupo = zyl::NewRecord<TSubGrupoProduto>();
  subGrupo->Descricao = "SUCOS";
  subGrupo->SetIdGrupo(2);
  subGrupo->Save();
  // The first sub-group takes id 1.
  EXPECT_EQ(subGrupo->IdSubGrupo, 1);
  // An empty printer list is the empty text, not NULL; the complements were never held.
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TEstSubGrupo WHERE IdsImpressoras = '' AND IdsComplementos IS NULL "
                   "AND IdGrupo = 2 AND Ativo = 'S' AND Usuario = 'Caixa Sete'")
                .AsInteger(),
            1);

  subGrupo->IdsImpressoras = {2, 4};
  // The complement ids are given as text, and once the complements are held Save writes them.
  subGrupo->Complementos().Carregar("2,1");
  subGrupo->Save();
  // Printer ids are joined by commas only, and complement ids by ", " with a trailing one, both in
  // the order given.
  EXPECT_EQ(Scalar("SELECT IdsImpressoras || '|' || IdsComplementos FROM TEstSubGrupo").AsString(), "2,4|2, 1, ");
  // The insert and the update both publish state 1.
  EXPECT_EQ(eventos.Estados(), (std::vector<uint8_t>{1, 1}));

  // Loaded again: the stored list builds the complements.
  auto lido = zyl::NewRecord<TSubGrupoProduto>();
  lido->Load(1);
  ASSERT_TRUE(lido->TemComplementos());
  EXPECT_EQ(lido->Complementos().IdsTexto(), "2, 1, ");
}

TEST_F(GrupoProdutoTest, SubGroupGroupIsSetByIdOrCopied) {
  InserirGrupo(2, "BEBIDAS");
  auto subGrupo = zyl::NewRecord<TSubGrupoProduto>();
  subGrupo->SetIdGrupo(2);
  EXPECT_EQ(subGrupo->Grupo().Descricao, "BEBIDAS");
  subGrupo->SetIdGrupo(3);  // no such group
  // An unknown id leaves the group at id 0, and id 0 resets it.
  EXPECT_EQ(subGrupo->Grupo().IdGrupo, 0);
  subGrupo->SetIdGrupo(2);
  subGrupo->SetIdGrupo(0);
  EXPECT_EQ(subGrupo->Grupo().IdGrupo, 0);

  auto outro = TGrupoProduto::CreateComDescricao("COPIA", TFinalidadeGrupo::Locacao);
  outro->IdGrupo = 2;
  // SetGrupo copies the given group's fields, even where they differ from the stored group 2.
  subGrupo->SetGrupo(*outro);
  EXPECT_EQ(subGrupo->Grupo().Descricao, "COPIA");
  EXPECT_EQ(subGrupo->Grupo().Finalidade, TFinalidadeGrupo::Locacao);
}

TEST_F(GrupoProdutoTest, SubGroupWithProductsCannotBeDeletedAndPublishesNothing) {
  TEventosCapturados<TSubGrupoProdutoAtualizado> eventos;
  InserirGrupo(1, "GERAL");
  InserirSubGrupo(10, 1);
  InserirSubGrupo(11, 1);
  // Product 1 in sub-group 10 blocks that sub-group's delete, while sub-group 11 has no products.
  Exec("INSERT INTO TEstProduto (IdProduto, IdSubGrupo) VALUES (1, 10)");

  auto usado = zyl::NewRecord<TSubGrupoProduto>();
  usado->Load(10);
  usado->State = zyl::TActiveRecord::StateDeleted;
  try {
    usado->Save();
    FAIL() << "deleted";
  } catch (const zyl::ZylException& e) {
    EXPECT_STREQ(e.what(), "Não é possível excluir este Sub-grupo pois existem produtos vinculados a ele !!!");
  }
  EXPECT_TRUE(eventos.Eventos.empty());

  auto livre = zyl::NewRecord<TSubGrupoProduto>();
  livre->Load(11);
  livre->State = zyl::TActiveRecord::StateDeleted;
  livre->Save();
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TEstSubGrupo").AsInteger(), 1);
  EXPECT_EQ(eventos.Estados(), (std::vector<uint8_t>{3}));
}

TEST_F(GrupoProdutoTest, SubGroupAssignKeepsTheTargetsActiveFlag) {
  InserirGrupo(2, "BEBIDAS");
  InserirSubGrupo(5, 2);
  Exec("UPDATE TEstSubGrupo SET IdsImpressoras = '7', IdsComplementos = '1, '");
  Exec("INSERT INTO TMrdComplemento (IdComplemento, descricao) VALUES (1, 'GELO')");
  auto origem = zyl::NewRecord<TSubGrupoProduto>();
  origem->Load(5);
  auto destino = zyl::NewRecord<TSubGrupoProduto>();
  // Assign copies the id, printers, complements and group, but not Ativo, which stays false.
  destino->Ativo = false;
  destino->Assign(*origem);
  EXPECT_EQ(destino->IdSubGrupo, 5);
  EXPECT_EQ(destino->IdsImpressoras, (std::vector<int>{7}));
  EXPECT_EQ(destino->Complementos().IdsTexto(), "1, ");
  EXPECT_EQ(destino->Grupo().Descricao, "BEBIDAS");
  EXPECT_FALSE(destino->Ativo);
}

}  // namespace
}  // namespace vexa
