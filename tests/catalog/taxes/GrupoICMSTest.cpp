/*
 * Tests the ICMS tax group record against a test database: the fixed names and CST codes of the
 * group kinds, loading a group with one rate entry per registered state, saving and deleting with
 * the published update event, retrying a new id that another connection took, and copying with
 * Assign. Each fixture run empties the tables and seeds states SP, AC and MG plus group 5, which
 * has a rate row only for SP, so every count and value below follows from that seed.
 */
#include "catalog/taxes/GrupoICMS.h"
#include "platform/fb/Client.h"
#include "tests/support/ContadorEventos.h"
#include "tests/support/SessaoTeste.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace vexa {
namespace {

using mardo::test::SessaoTest;
using mardo::test::TContadorEventos;

// A kind outside the named ones, such as 15, yields an empty name and an empty CST rather than
// failing.
TEST(TipoGrupoICMSTest, NamesAndCSTOfTheKinds) {
  struct Case {
    uint8_t tipo;
    const char* nome;
    const char* cst;
  };
  const Case cases[] = {
      {0, "Tributado", "00"},
      {2, "Substituição", "60"},
      {3, "Tributado c/ Substituição", "10"},
      {10, "Com red. da BC e cobrança de ST", "70"},
      {14, "Combustíveis: Monofásica c/ recolhimento diferido", "53"},
      {15, "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NomeTipoGrupoICMS(c.tipo), c.nome) << int(c.tipo);
    EXPECT_EQ(CSTDoTipoGrupoICMS(c.tipo), c.cst) << int(c.tipo);
  }
}

class GrupoICMSTest : public SessaoTest {
protected:
  void SetUp() override {
    SessaoTest::SetUp();
    Limpar({"TEstNcm", "TEstTributacaoEstados", "TEstTributacao", "TGerEstados"});
    for (const char* uf : {"SP", "AC", "MG"})
      Exec(std::string("INSERT INTO TGerEstados (UF, Nome) VALUES ('") + uf + "', 'Estado " + uf + "')");
    // Group 5 is kind 2, whose CST is 60; its 'S' and 'N' columns load as the AproveitarCredito
    // and GrupoConv52 booleans checked below.
    Exec(
        "INSERT INTO TEstTributacao (IdTributacao, Descricao, Tipo, LimiteMaximo, AproveitarCredito, GrupoConv52, Obs) "
        "VALUES (5, 'SUBSTITUICAO', 2, 1000, 'S', 'N', 'bebidas')");
    // Only SP gets a rate row, so AC and MG must come back from Load with every rate at zero and
    // an empty CBenef.
    Exec(
        "INSERT INTO TEstTributacaoEstados (IdTributacao, Estado, AliqCompra, AliqCompraRed, AliqVenda, AliqReducao, "
        "Aliq_FCP_Dest, IcmsST_MVA, IcmsST_Reducao, IcmsST_Aliquota, CBenef) "
        "VALUES (5, 'SP', 12, 10, 18, 33.33, 2, 70, 5, 18, 'SP000123')");
  }

  static int Contar(const std::string& sql) { return Scalar(sql).AsInteger(); }
};

TEST_F(GrupoICMSTest, LoadListsEveryStateWithZeroRatesWhereUnconfigured) {
  auto grupo = zyl::NewRecord<TGrupoICMS>();
  grupo->Load(5);
  EXPECT_EQ(grupo->Descricao, "SUBSTITUICAO");
  EXPECT_EQ(grupo->Tipo, 2);
  EXPECT_EQ(grupo->GetCST(), "60");
  EXPECT_DOUBLE_EQ(grupo->LimiteMaximo, 1000);
  EXPECT_TRUE(grupo->AproveitarCredito);
  EXPECT_FALSE(grupo->GrupoConv52);
  EXPECT_EQ(grupo->Obs, "bebidas");
  EXPECT_EQ(grupo->State, zyl::TActiveRecord::StatePersisted);

  const TAliquotasPorEstado& aliquotas = *grupo->Aliquotas;
  // There is one entry per registered state, sorted by UF as AC, MG, SP, even though the states
  // were inserted as SP, AC, MG.
  ASSERT_EQ(aliquotas.Count(), 3);
  const char* ufs[] = {"AC", "MG", "SP"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(aliquotas.GetItem(i).UF, ufs[i]);
    EXPECT_EQ(aliquotas.GetItem(i).NomeEstado, std::string("Estado ") + ufs[i]);
    EXPECT_EQ(aliquotas.GetItem(i).IdTributacao, 5);
  }
  const TAliquotasICMS& ac = aliquotas.GetItem(0);
  EXPECT_DOUBLE_EQ(ac.AliqVenda, 0);
  EXPECT_DOUBLE_EQ(ac.IcmsSTMVA, 0);
  EXPECT_EQ(ac.CBenef, "");
  const TAliquotasICMS& sp = aliquotas.GetItem(2);
  EXPECT_DOUBLE_EQ(sp.AliqCompra, 12);
  EXPECT_DOUBLE_EQ(sp.AliqCompraRed, 10);
  EXPECT_DOUBLE_EQ(sp.AliqVenda, 18);
  EXPECT_DOUBLE_EQ(sp.AliqReducao, 33.33);
  // The Original fields hold the rates as they were read, so right after Load they equal the
  // editable AliqVenda and AliqReducao.
  EXPECT_DOUBLE_EQ(sp.AliqVendaOriginal, 18);
  EXPECT_DOUBLE_EQ(sp.AliqReducaoOriginal, 33.33);
  EXPECT_DOUBLE_EQ(sp.AliqFCPDest, 2);
  EXPECT_DOUBLE_EQ(sp.IcmsSTMVA, 70);
  EXPECT_DOUBLE_EQ(sp.IcmsSTReducao, 5);
  EXPECT_DOUBLE_EQ(sp.IcmsSTAliquota, 18);
  EXPECT_EQ(sp.CBenef, "SP000123");

  // The id held: nothing; id 0: a new, empty group that cannot overwrite group 5.
  grupo->Descricao = "EDITADA";
  grupo->Load(5);
  EXPECT_EQ(grupo->Descricao, "EDITADA");
  grupo->Load(0);
  EXPECT_EQ(grupo->Descricao, "");
  EXPECT_EQ(grupo->Aliquotas->Count(), 0);
  EXPECT_EQ(grupo->IdTributacao, 0);
  EXPECT_EQ(grupo->State, zyl::TActiveRecord::StateNew);

  // An id with no row throws ERecordNotFound, and the id appears in the message.
  try {
    grupo->Load(9);
    FAIL() << "loaded";
  } catch (const zyl::ERecordNotFound& e) {
    EXPECT_STREQ(e.what(), "Tributação id 9 não encontrada !!!");
  }
}

TEST_F(GrupoICMSTest, SaveWritesTheGroupAndEveryStateThenPublishesOnce) {
  const TGrupoICMS* publicado = nullptr;
  // The handler keeps the group pointer carried by the event, so the test can check that it is
  // this very record.
  TContadorEventos<TEventoGrupoIcmsAtualizado> eventos([&](TEventoGrupoIcmsAtualizado& e) { publicado = e.Grupo; });

  // Read by Load and saved again: updated, never a second group.
  auto grupo = zyl::NewRecord<TGrupoICMS>();
  grupo->Load(5);
  grupo->Descricao = "SUBSTITUICAO ST";
  grupo->Aliquotas->GetItem(0).AliqVenda = 17;  // AC, unconfigured until now
  grupo->Aliquotas->GetItem(2).CBenef = "SP000999";
  // Save writes all three state rows, including AC, which had no row before, and publishes a
  // single event for the whole save.
  grupo->Save();
  EXPECT_EQ(eventos.Quantidade, 1);
  EXPECT_EQ(publicado, grupo.get());
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM TEstTributacao"), 1);
  EXPECT_EQ(Scalar("SELECT Descricao FROM TEstTributacao WHERE IdTributacao = 5").AsString(), "SUBSTITUICAO ST");
  // Save stamps the Usuario column on the group row; below, the same name is checked on each of
  // the three state rows.
  EXPECT_EQ(Scalar("SELECT Usuario FROM TEstTributacao WHERE IdTributacao = 5").AsString(), "Caixa Sete");
  // One row per state, each written by this user.
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM TEstTributacaoEstados WHERE IdTributacao = 5"), 3);
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM TEstTributacaoEstados WHERE Usuario = 'Caixa Sete'"), 3);
  EXPECT_DOUBLE_EQ(Scalar("SELECT AliqVenda FROM TEstTributacaoEstados WHERE Estado = 'AC'").AsFloat(), 17);
  EXPECT_EQ(Scalar("SELECT CBenef FROM TEstTributacaoEstados WHERE Estado = 'SP'").AsString(), "SP000999");
  // Fields that were not edited, such as SP's MVA of 70, are written back unchanged.
  EXPECT_DOUBLE_EQ(Scalar("SELECT IcmsST_MVA FROM TEstTributacaoEstados WHERE Estado = 'SP'").AsFloat(), 70);

  // A new group takes MAX + 1 and gets every state.
  auto novo = zyl::NewRecord<TGrupoICMS>();
  novo->Descricao = "ISENTO";
  novo->Tipo = 1;
  // Carregar(0) fills the list with one zeroed entry per registered state, so the new group is
  // saved with three rows.
  novo->Aliquotas->Carregar(0);
  novo->Save();
  EXPECT_EQ(eventos.Quantidade, 2);
  // The seeded maximum id is 5, so the new group gets 5 + 1 = 6.
  EXPECT_EQ(novo->IdTributacao, 6);
  EXPECT_EQ(Contar("SELECT Tipo FROM TEstTributacao WHERE IdTributacao = 6"), 1);
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM TEstTributacaoEstados WHERE IdTributacao = 6"), 3);
  // After its first save the record is persisted, so saving again updates group 6 and the group
  // count stays at 2.
  novo->Save();
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM TEstTributacao"), 2);
}

TEST_F(GrupoICMSTest, AnIdTakenMeanwhileIsRetriedWithTheNextOne) {
  // A second connection inserts group 6 and commits while this one is about to take MAX + 1 = 6.
  std::atomic<bool> inserido{false};
  // The thread holds its insert of id 6 uncommitted for 300 ms after raising the flag, so this
  // Save meets a pending key rather than a committed one.
  std::thread outro([&] {
    auto att = fb::Attachment::Attach(mardo::test::ParamsFor(Path()));
    auto tra = att->StartTransaction();
    att->Execute(*tra, "INSERT INTO TEstTributacao (IdTributacao, Descricao) VALUES (6, 'OUTRO')");
    inserido = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    tra->Commit();
  });
  while (!inserido) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  auto grupo = zyl::NewRecord<TGrupoICMS>();
  grupo->Descricao = "ESTE";
  grupo->Save();  // waits for the other insert, meets its key, takes 7
  // The join guarantees the other transaction has committed before the id and the row are checked.
  outro.join();
  EXPECT_EQ(grupo->IdTributacao, 7);
  EXPECT_EQ(Scalar("SELECT Descricao FROM TEstTributacao WHERE IdTributacao = 7").AsString(), "ESTE");
}

TEST_F(GrupoICMSTest, DeleteTakesTheStatesAndNamesTheProductsWhenStillUsed) {
  TContadorEventos<TEventoGrupoIcmsAtualizado> eventos;
  // A product NCM row that points at group 5 marks the group as still in use.
  Exec("INSERT INTO TEstNcm (Codigo, Excecao, IdGrupoICMS) VALUES ('22030000', 0, 5)");
  auto grupo = zyl::NewRecord<TGrupoICMS>();
  grupo->Load(5);
  // Marking the record as deleted turns the next Save into a delete.
  grupo->State = zyl::TActiveRecord::StateDeleted;
  try {
    grupo->Save();
    FAIL() << "deleted";
  } catch (const zyl::ZylException& e) {
    EXPECT_STREQ(e.what(), "Não é possível excluir, existem produtos relacionado à esta tributação !!!");
  }
  // The refused delete leaves group 5's single state row in place, and the record stays marked
  // deleted, so the same Save is simply called again below.
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM TEstTributacaoEstados WHERE IdTributacao = 5"), 1);

  // Any other failure keeps its own text.
  Exec("CREATE OR ALTER EXCEPTION E_TESTE_GRUPO_BLOQUEADO 'grupo bloqueado pelo teste'");
  // The trigger raises a database exception only for group 5; once the NCM row is removed, it is
  // the only thing blocking the delete.
  Exec(
      "CREATE OR ALTER TRIGGER TESTE_GRUPO_BLOQUEADO FOR TEstTributacao BEFORE DELETE AS BEGIN "
      "IF (OLD.IdTributacao = 5) THEN EXCEPTION E_TESTE_GRUPO_BLOQUEADO; END");
  Exec("DELETE FROM TEstNcm");
  try {
    grupo->Save();
    FAIL() << "deleted";
  } catch (const fb::Error& e) {
    // Only a product reference becomes the fixed message; this failure reaches the caller as
    // fb::Error carrying the database's own text.
    EXPECT_NE(std::string(e.what()).find("grupo bloqueado pelo teste"), std::string::npos) << e.what();
  }
  Exec("DROP TRIGGER TESTE_GRUPO_BLOQUEADO");

  // This is the same record, still marked deleted: with the trigger dropped, the delete goes
  // through and removes the state rows too.
  grupo->Save();
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM TEstTributacao"), 0);
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM TEstTributacaoEstados"), 0);
  EXPECT_EQ(eventos.Quantidade, 1);  // published after the delete that went through
}

// Assign copies the scalar fields, the state list including the Original values, and the list's
// own IdTributacao.
TEST_F(GrupoICMSTest, AssignCopiesEveryFieldAndTheStates) {
  auto grupo = zyl::NewRecord<TGrupoICMS>();
  grupo->Load(5);
  auto copia = zyl::NewRecord<TGrupoICMS>();
  copia->Assign(*grupo);
  EXPECT_EQ(copia->IdTributacao, 5);
  EXPECT_EQ(copia->Tipo, 2);
  EXPECT_EQ(copia->Obs, "bebidas");
  EXPECT_TRUE(copia->AproveitarCredito);
  ASSERT_EQ(copia->Aliquotas->Count(), 3);
  EXPECT_EQ(copia->Aliquotas->GetItem(2).CBenef, "SP000123");
  EXPECT_DOUBLE_EQ(copia->Aliquotas->GetItem(2).AliqReducaoOriginal, 33.33);
  EXPECT_EQ(copia->Aliquotas->IdTributacao, 5);
}

}  // namespace
}  // namespace vexa
