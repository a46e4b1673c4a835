/*
 * Exercises TComplementoProduto, the group record TGrupoComplemento and the TComplementosProduto
 * list against the TMrdComplemento table, starting each test from an emptied table. Rows are
 * seeded with plain SQL through Inserir, then loaded, saved or deleted through the records and
 * read back with Scalar. TEventosCapturados records the state carried by each update event, so the
 * order of inserts (0), updates (1) and deletes (3) can be checked. Group saves, group loads,
 * id-list parsing and the copy into a client dataset are covered.
 */
#include "catalog/products/ComplementoProduto.h"
#include "foundation/data/ClientDataSet.h"
#include "tests/catalog/CatalogoTeste.h"
#include "tests/support/SessaoTeste.h"

#include <gtest/gtest.h>

namespace vexa {
namespace {

using mardo::test::SessaoTest;
using test::TEventosCapturados;

class ComplementoProdutoTest : public SessaoTest {
protected:
  void SetUp() override {
    SessaoTest::SetUp();
    // The table is emptied so each test's expected ids start from known values; for example, a
    // first save gets id 1.
    Limpar({"TMrdComplemento"});
  }

  // A complement row with more columns when given; grupo 'S' makes it a group.
  static void Inserir(int id, const std::string& descricao, const std::string& colunas = "",
                      const std::string& valores = "") {
    // The optional columns and values are pasted in as given, so the values must already be SQL
    // literals such as 'S' or NULL.
    Exec("INSERT INTO TMrdComplemento (IdComplemento, descricao" + (colunas.empty() ? "" : ", " + colunas) +
         ") VALUES (" + std::to_string(id) + ", '" + descricao + "'" + (valores.empty() ? "" : ", " + valores) + ")");
  }

  static std::vector<int32_t> Ids(const std::vector<std::unique_ptr<TComplementoProduto>>& itens) {
    std::vector<int32_t> ids;
    for (const auto& item : itens) ids.push_back(item->IdComplemento);
    return ids;
  }
  static std::vector<int32_t> Ids(const TComplementosProduto& complementos) {
    std::vector<int32_t> ids;
    for (const TComplementoProduto& item : complementos) ids.push_back(item.IdComplemento);
    return ids;
  }
};

TEST_F(ComplementoProdutoTest, NewGroupWithTwoNewComplementsWritesTheGroupFirst) {
  TEventosCapturados<TComplementoAtualizado> complementos;
  TEventosCapturados<TGrupoComplementoAtualizado> grupos;
  Inserir(4, "ANTIGO");
  auto grupo = zyl::NewRecord<TGrupoComplemento>();
  grupo->Descricao = "MOLHOS";
  grupo->Obrigatorio = true;
  grupo->QtdeMinima = 1;
  grupo->QtdeMaxima = 2;
  for (const char* descricao : {"BARBECUE", "MOSTARDA"}) {
    auto item = zyl::NewRecord<TComplementoProduto>();
    item->Descricao = descricao;
    item->Valor = zyl::Currency::FromDouble(1.5);
    grupo->Itens.push_back(std::move(item));
  }
  grupo->Save();

  // Id 4 already exists, so the group takes 5 and its items take 6 and 7. The group is written
  // first, so its id is known when the items' idgrupo is filled.
  EXPECT_EQ(grupo->IdComplemento, 5);
  EXPECT_EQ(Ids(grupo->Itens), (std::vector<int32_t>{6, 7}));
  // The concatenation checks the group's own row in one value: grupo S, obrigatorio S, minimum 1,
  // maximum 2, ativo S and IdUsuario 7, with no idgrupo or valor of its own.
  EXPECT_EQ(Scalar("SELECT grupo || obrigatorio || qtde_minima || qtde_maxima || ativo || IdUsuario "
                   "FROM TMrdComplemento WHERE IdComplemento = 5 AND idgrupo IS NULL AND valor IS NULL")
                .AsString(),
            "SS12S7");
  EXPECT_EQ(
      Scalar("SELECT COUNT(*) FROM TMrdComplemento WHERE idgrupo = 5 AND valor = 1.5 AND grupo = 'N'").AsInteger(), 2);
  EXPECT_EQ(complementos.Estados(), (std::vector<uint8_t>{0, 0}));
  EXPECT_EQ(grupos.Estados(), (std::vector<uint8_t>{0}));

  // Saved again: updates, and a removed complement is deleted.
  grupo->Removidos.push_back(std::move(grupo->Itens.back()));
  // Moving the last item into Removidos makes the next Save delete its row. The events show that
  // delete (3) coming before the update (1) of the item that stays, and Removidos is emptied
  // afterwards.
  grupo->Itens.pop_back();
  grupo->Save();
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TMrdComplemento").AsInteger(), 3);
  EXPECT_TRUE(grupo->Removidos.empty());
  EXPECT_EQ(complementos.Estados(), (std::vector<uint8_t>{0, 0, 3, 1}));
  EXPECT_EQ(grupos.Estados(), (std::vector<uint8_t>{0, 1}));
}

TEST_F(ComplementoProdutoTest, GroupLoadsItsOwnRowFirstWithItsComplements) {
  // Complements numbered below and above their group.
  Inserir(10, "BEBIDAS", "grupo, obrigatorio, qtde_maxima", "'S', 'S', 3");
  // Item 3 has a lower id than its group and 12 a higher one; both load, in id order, while 13,
  // with no idgrupo, is left out.
  Inserir(3, "GELO", "idgrupo", "10");
  Inserir(12, "LIMAO", "idgrupo", "10");
  Inserir(13, "SOLTO");
  auto grupo = zyl::NewRecord<TGrupoComplemento>();
  grupo->Load(10);
  EXPECT_EQ(grupo->Descricao, "BEBIDAS");
  EXPECT_TRUE(grupo->Obrigatorio);
  EXPECT_EQ(grupo->QtdeMaxima, 3);
  EXPECT_EQ(Ids(grupo->Itens), (std::vector<int32_t>{3, 12}));
  EXPECT_EQ(grupo->Itens[0]->IdGrupo(), 10);

  // A missing id throws ERecordNotFound, whose message names the kind of record and the id.
  try {
    grupo->Load(99);
    FAIL() << "loaded";
  } catch (const zyl::ERecordNotFound& e) {
    EXPECT_STREQ(e.what(), "Grupo de Complemento não encontrado! (Id: 99)");
  }
  auto complemento = zyl::NewRecord<TComplementoProduto>();
  try {
    complemento->Load(99);
    FAIL() << "loaded";
  } catch (const zyl::ERecordNotFound& e) {
    EXPECT_STREQ(e.what(), "Complemento não encontrado! (Id: 99)");
  }
}

TEST_F(ComplementoProdutoTest, NullValueReadsZeroAndAnInactiveComplementStaysInactiveThroughItsGroup) {
  Inserir(1, "PORCOES", "grupo", "'S'");
  Inserir(2, "FRITAS", "idgrupo, valor, ativo", "1, NULL, 'N'");
  auto grupo = zyl::NewRecord<TGrupoComplemento>();
  grupo->Load(1);
  ASSERT_EQ(grupo->Itens.size(), 1u);
  EXPECT_EQ(grupo->Itens[0]->Valor, zyl::Currency());
  EXPECT_FALSE(grupo->Itens[0]->Ativo);
  // Saving the group writes its items back, and the inactive item keeps 'N' rather than taking a
  // default.
  grupo->Save();
  EXPECT_EQ(Scalar("SELECT ativo FROM TMrdComplemento WHERE IdComplemento = 2").AsString(), "N");

  // The same through an id list.
  auto lista = TComplementosProduto::Create("2");
  ASSERT_EQ(lista->Count(), 1);
  EXPECT_FALSE(lista->GetItem(0).Ativo);
  EXPECT_EQ(lista->GetItem(0).GetValor(), 0.0);
}

TEST_F(ComplementoProdutoTest, AListNamingAGroupGivesTheGroupWithItsComplements) {
  Inserir(1, "QUEIJO", "valor", "2.5");
  Inserir(5, "MOLHOS", "grupo", "'S'");
  Inserir(6, "BARBECUE", "idgrupo", "5");
  Inserir(7, "MOSTARDA", "idgrupo", "5");

  auto complementos = TComplementosProduto::Create(" 5, 1, ");
  // Blanks and the trailing comma are ignored, and the items keep the list's order, not id order.
  EXPECT_EQ(Ids(*complementos), (std::vector<int32_t>{5, 1}));  // in list order
  auto* grupo = dynamic_cast<TGrupoComplemento*>(&complementos->GetItem(0));
  ASSERT_NE(grupo, nullptr);
  EXPECT_EQ(Ids(grupo->Itens), (std::vector<int32_t>{6, 7}));
  EXPECT_EQ(complementos->GetItem(1).GetDescricao(), "QUEIJO");
  EXPECT_EQ(complementos->GetItem(1).GetValor(), 2.5);
  // IdsTexto follows every id with ", ", the last one included.
  EXPECT_EQ(complementos->IdsTexto(), "5, 1, ");

  // A complement of the group named too is an item of its own as well.
  complementos->Carregar("5,6");
  // Carregar replaces the earlier items, and id 6 is loaded as an item of its own even though it
  // also sits inside group 5.
  EXPECT_EQ(Ids(*complementos), (std::vector<int32_t>{5, 6}));
}

struct ListaCaso {
  const char* Nome;
  const char* Lista;
  std::vector<int32_t> Ids;
};

void PrintTo(const ListaCaso& caso, std::ostream* os) {
  *os << '"' << caso.Lista << '"';
}

class ListaDeComplementosTest : public ComplementoProdutoTest, public ::testing::WithParamInterface<ListaCaso> {};

TEST_P(ListaDeComplementosTest, IdsAreParsedAndBoundNeverPasted) {
  Inserir(1, "A");
  Inserir(2, "B");
  Inserir(3, "C");
  auto complementos = zyl::NewCollection<TComplementosProduto>();
  // Clearing the statement cache first lets the test tell whether Carregar ran any statement. A
  // list that parses to no ids must not touch the database, and any other list must.
  Main().ClearStatementCache();
  complementos->Carregar(GetParam().Lista);
  EXPECT_EQ(Ids(*complementos), GetParam().Ids);
  if (IdsDaListaDeComplementos(GetParam().Lista).empty()) {
    EXPECT_EQ(Main().CachedStatements(), 0u);  // no statement ran
  } else {
    EXPECT_GT(Main().CachedStatements(), 0u);
  }
}

// Only pieces that are whole numbers after trimming blanks give ids, a repeated id yields one
// item, and ids with no row give nothing. '1) OR (1=1' has no comma and is not a number, so it
// gives no id.
INSTANTIATE_TEST_SUITE_P(
    Listas, ListaDeComplementosTest,
    ::testing::Values(ListaCaso{"EmptyItemsAndJunkAreSkipped", "1,,x, 2", {1, 2}},
                      ListaCaso{"TrailingCommaAndBlanks", " 3, 1, ", {3, 1}},
                      ListaCaso{"RepeatedIdOnce", "2,2, 2", {2}}, ListaCaso{"UnknownIdsGiveNothing", "9, 1", {1}},
                      ListaCaso{"InjectionIsJustJunk", "1) OR (1=1", {}}, ListaCaso{"BlankRunsNoStatement", "   ", {}},
                      ListaCaso{"EmptyRunsNoStatement", "", {}}, ListaCaso{"OnlyCommasRunNoStatement", " , ,", {}}),
    [](const ::testing::TestParamInfo<ListaCaso>& info) { return std::string(info.param.Nome); });

TEST_F(ComplementoProdutoTest, ComplementSavesUpdatesAndDeletesWithItsEvents) {
  TEventosCapturados<TComplementoAtualizado> eventos;
  auto complemento = zyl::NewRecord<TComplementoProduto>();
  complemento->Descricao = "BACON";
  complemento->Valor = zyl::Currency::FromDouble(3.25);
  complemento->Save();
  // The first save into the empty table gets id 1. The second save is an update and stores valor
  // with four decimals, 3.2500.
  EXPECT_EQ(complemento->IdComplemento, 1);
  complemento->Ativo = false;
  complemento->Save();
  EXPECT_EQ(Scalar("SELECT descricao || '|' || valor || '|' || ativo FROM TMrdComplemento").AsString(),
            "BACON|3.2500|N");
  complemento->Delete();
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TMrdComplemento").AsInteger(), 0);
  ASSERT_EQ(eventos.Eventos.size(), 3u);
  EXPECT_EQ(eventos.Estados(), (std::vector<uint8_t>{0, 1, 3}));
  EXPECT_EQ(eventos.Eventos[2].IdComplemento, 1);

  // A group's delete takes its complements along.
  TEventosCapturados<TGrupoComplementoAtualizado> grupos;
  // Id 8 has no idgrupo, so after the group's delete it is the one row left.
  Inserir(5, "MOLHOS", "grupo", "'S'");
  Inserir(6, "BARBECUE", "idgrupo", "5");
  Inserir(8, "SOLTO");
  auto grupo = zyl::NewRecord<TGrupoComplemento>();
  grupo->Load(5);
  grupo->Delete();
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TMrdComplemento").AsInteger(), 1);
  EXPECT_EQ(grupos.Estados(), (std::vector<uint8_t>{3}));
}

TEST_F(ComplementoProdutoTest, CollectionSavesOnlyNewItemsAndFillsAClientDataSet) {
  Inserir(1, "QUEIJO", "valor, ativo", "2, 'N'");
  auto complementos = TComplementosProduto::Create("1");
  auto novo = zyl::NewRecord<TComplementoProduto>();
  novo->Descricao = "OVO";
  complementos->Add(std::move(novo));
  Exec("UPDATE TMrdComplemento SET descricao = 'MUDADO' WHERE IdComplemento = 1");
  // SalvarNovos writes only the new item, which takes id 2. The outside change to row 1 survives
  // because the loaded item is not saved again.
  complementos->SalvarNovos();
  EXPECT_EQ(complementos->IdsTexto(), "1, 2, ");
  EXPECT_EQ(Scalar("SELECT descricao FROM TMrdComplemento WHERE IdComplemento = 1").AsString(), "MUDADO");
  EXPECT_EQ(Scalar("SELECT descricao FROM TMrdComplemento WHERE IdComplemento = 2").AsString(), "OVO");

  zyl::TClientDataSet dados;
  dados.CreateDataSet({{"antigo", zyl::TFieldKind::Integer}});
  // SaveToDataSet rebuilds the dataset's fields, so the earlier field antigo is gone. Booleans
  // come out as 'S' or 'N', and the new item's ativo is 'S'.
  complementos->SaveToDataSet(dados);
  EXPECT_FALSE(dados.FieldExists("antigo"));
  ASSERT_EQ(dados.RecordCount(), 2);
  dados.First();
  EXPECT_EQ(dados.GetFieldValue("idcomplemento").AsInteger(), 1);
  EXPECT_EQ(dados.GetFieldValue("descricao").AsString(), "QUEIJO");
  EXPECT_EQ(dados.GetFieldValue("ativo").AsString(), "N");
  EXPECT_EQ(dados.GetFieldValue("valor").AsCurrency(), zyl::Currency::FromInt(2));
  dados.Next();
  EXPECT_EQ(dados.GetFieldValue("ativo").AsString(), "S");

  // A copy keeps a group a group.
  Inserir(5, "MOLHOS", "grupo", "'S'");
  complementos->Carregar("5");
  auto copia = zyl::NewCollection<TComplementosProduto>();
  // Assign keeps each item's dynamic type, so a group stays a TGrupoComplemento in the copy.
  copia->Assign(complementos.get());
  EXPECT_NE(dynamic_cast<TGrupoComplemento*>(&copia->GetItem(0)), nullptr);
}

}  // namespace
}  // namespace vexa
