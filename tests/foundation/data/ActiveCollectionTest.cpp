#include "foundation/data/ActiveCollection.h"

#include "foundation/data/ActiveRecordDetails.h"
#include "tests/foundation/data/RecordFixture.h"

#include <gmock/gmock.h>

namespace zyl::test {
namespace {

using ::testing::ElementsAre;

class ActiveCollectionTest : public RecordTest {};

std::unique_ptr<TTstBanco> Banco(int id, const std::string& nome) {
  auto banco = NewRecord<TTstBanco>();
  banco->Id = id;
  banco->Nome = nome;
  return banco;
}

// Records the notifications of a collection as "add 1", "remove 2 (in list: no)".
struct Journal {
  std::vector<std::string> lines;
  void Watch(TActiveCollection& collection) {
    collection.OnAdd = [this](TActiveRecord& r) { lines.push_back("add " + Id(r)); };
    collection.OnRemove = [this, &collection](TActiveRecord& r) {
      lines.push_back("remove " + Id(r) + (collection.IndexOf(r) < 0 ? "" : " (in list)"));
    };
  }
  static std::string Id(TActiveRecord& r) { return std::to_string(static_cast<TTstBanco&>(r).Id); }
};

using TBancos = TActiveCollectionOf<TTstBanco>;

TEST_F(ActiveCollectionTest, NotificationsComeInOrderAndRemoveFiresOutsideTheList) {
  auto bancos = NewCollection<TBancos>();
  Journal journal;
  journal.Watch(*bancos);
  EXPECT_EQ(bancos->Add(Banco(1, "A")), 0);
  EXPECT_EQ(bancos->Add(Banco(2, "B")), 1);
  EXPECT_EQ(bancos->Add(Banco(3, "C")), 2);
  EXPECT_EQ(bancos->Add(Banco(4, "D")), 3);

  EXPECT_EQ(bancos->Remove(bancos->GetItem(1)), 1);
  auto estranho = Banco(9, "fora");
  EXPECT_EQ(bancos->Remove(*estranho), -1);
  bancos->Delete(0);
  ASSERT_EQ(bancos->Count(), 2);
  EXPECT_EQ(bancos->GetItem(0).Id, 3);
  bancos->Clear();
  EXPECT_EQ(bancos->Count(), 0);
  EXPECT_THAT(journal.lines, ElementsAre("add 1", "add 2", "add 3", "add 4", "remove 2", "remove 1 (in list)",
                                         "remove 3 (in list)", "remove 4 (in list)"));
  EXPECT_THROW(bancos->GetItem(0), EListError);
}

TEST_F(ActiveCollectionTest, DestroyingACollectionFiresNoRemove) {
  Journal journal;
  {
    auto bancos = NewCollection<TBancos>();
    journal.Watch(*bancos);
    bancos->Add(Banco(1, "A"));
    bancos->Add(Banco(2, "B"));
  }
  EXPECT_THAT(journal.lines, ElementsAre("add 1", "add 2"));
}

TEST_F(ActiveCollectionTest, ValidateAllGathersTheRecordsErrorsInRecordOrder) {
  auto bancos = NewCollection<TBancos>();
  bancos->Add(Banco(1, "válido"));
  auto duas = Banco(2, "");
  duas->SetCodigo("12");
  bancos->Add(std::move(duas));
  auto uma = Banco(3, "C");
  uma->Saldo = Currency::FromScaled(-1);
  bancos->Add(std::move(uma));

  EXPECT_FALSE(bancos->ValidateAll());
  EXPECT_EQ(bancos->GetErrors().GetText(),
            "Nome do banco não informado\r\nCódigo do banco deve ter 3 dígitos\r\n"
            "Saldo inicial não pode ser negativo");

  bancos->GetItem(1).Nome = "B";
  bancos->GetItem(1).SetCodigo("");
  bancos->GetItem(2).Saldo = Currency();
  EXPECT_TRUE(bancos->ValidateAll());
  EXPECT_EQ(bancos->GetErrors().Count(), 0) << "the earlier messages are cleared";
}

TEST_F(ActiveCollectionTest, AssignCopiesIntoNewRecordsOfTheItemClass) {
  auto origem = NewCollection<TBancos>();
  origem->Add(Banco(1, "A"));
  origem->Add(Banco(2, "B"));

  auto destino = NewCollection<TBancos>();
  destino->Add(Banco(9, "velho"));
  Journal journal;
  journal.Watch(*destino);
  destino->Assign(origem.get());
  ASSERT_EQ(destino->Count(), 2);
  EXPECT_EQ(destino->GetItem(1).Nome, "B");
  EXPECT_NE(&destino->GetItem(0), &origem->GetItem(0)) << "copies, not the same records";
  EXPECT_EQ(origem->Count(), 2);
  EXPECT_THAT(journal.lines, ElementsAre("remove 9 (in list)", "add 1", "add 2"));

  destino->Assign(nullptr);
  EXPECT_EQ(destino->Count(), 2);

  // Without an item class nothing can be copied, and the records stay.
  class TSemClasse : public TActiveCollection {
  public:
    using TActiveCollection::TActiveCollection;
  };
  auto semClasse = NewCollection<TSemClasse>();
  semClasse->Add(Banco(5, "fica"));
  try {
    semClasse->Assign(origem.get());
    FAIL() << "Assign without ItemClass";
  } catch (const EActiveRecordError& e) {
    EXPECT_STREQ(e.what(), "Falta definir o atributo \"ItemClass\" da classe TSemClasse");
  }
  EXPECT_EQ(semClasse->Count(), 1);

  auto plain = NewCollection(RecordClassOf<TTstBanco>());
  plain->Assign(origem.get());
  EXPECT_EQ(plain->Count(), 2);
}

TEST_F(ActiveCollectionTest, TypedCollectionsRefuseRecordsOfOtherClasses) {
  auto bancos = NewCollection<TBancos>();
  try {
    bancos->Add(NewRecord<TTstMoeda>());
    ADD_FAILURE() << "a record of another class was added";
  } catch (const EActiveRecordError& e) {
    EXPECT_STREQ(e.what(),
                 "A coleção TActiveCollectionOf<zyl::test::TTstBanco> aceita somente registros da classe "
                 "TTstBanco (recebido: TTstMoeda)");
  }
  EXPECT_EQ(bancos->Count(), 0);
  bancos->Add(Banco(1, "A"));
  bancos->Add(Banco(2, "B"));
  std::vector<std::string> nomes;
  for (TTstBanco& b : *bancos) nomes.push_back(b.Nome);
  EXPECT_THAT(nomes, ElementsAre("A", "B"));
}

TEST_F(ActiveCollectionTest, LoadFromDataSetMakesOneRecordPerRowFromTheCurrentOne) {
  InsertBanco(1, 1, "A");
  InsertBanco(1, 2, "B");
  InsertBanco(1, 3, "C");
  auto bancos = NewCollection<TBancos>();
  bancos->Add(Banco(9, "velho"));
  IQuery& query = bancos->GetQuery();
  query.Open("SELECT * FROM TTstBanco ORDER BY Id");
  query.Next();
  bancos->LoadFromDataSet(query);
  ASSERT_EQ(bancos->Count(), 2);
  EXPECT_EQ(bancos->GetItem(0).Nome, "B");
  EXPECT_EQ(bancos->GetItem(1).Nome, "C");
  EXPECT_TRUE(bancos->GetItem(1).Loaded);
  EXPECT_TRUE(query.Eof());

  class TSemClasse : public TActiveCollection {
  public:
    using TActiveCollection::TActiveCollection;
  };
  auto semClasse = NewCollection<TSemClasse>();
  query.First();
  EXPECT_THROW(semClasse->LoadFromDataSet(query), EActiveRecordError);
}

TEST_F(ActiveCollectionTest, SaveToDataSetAppendsOneRowPerRecordAndGoesBackToTheFirst) {
  auto bancos = NewCollection<TBancos>();
  bancos->Add(Banco(1, "A"));
  bancos->Add(Banco(2, "B"));
  TMemoryDataSet data({"Id", "Nome", "InstanceRef"});
  bancos->SaveToDataSet(data);
  ASSERT_EQ(data.Rows.size(), 2u);
  EXPECT_EQ(data.Posts, 2);
  EXPECT_EQ(data.Row(), 0u);
  EXPECT_TRUE(data.Rows[1].at("Nome") == Variant("B"));
  EXPECT_EQ(data.Rows[1].at("InstanceRef").AsInt64(), reinterpret_cast<intptr_t>(&bancos->GetItem(1)));
}

// Counts the records made, to show what an enumerator creates.
class TContado : public TTstBanco {
public:
  using TTstBanco::TTstBanco;
  static inline int Made = 0;
  void Initialize() override { ++Made; }
};

TEST_F(ActiveCollectionTest, EnumeratorReusesOneRecordAndMakesNoneForAnEmptyQuery) {
  InsertBanco(1, 1, "A");
  InsertBanco(1, 2, "B");
  TContado::Made = 0;

  auto vazio =
      TActiveRecordEnumerator::Create(OpenQuery("SELECT * FROM TTstBanco WHERE Id < 0"), RecordClassOf<TContado>());
  EXPECT_FALSE(vazio->MoveNext());
  EXPECT_EQ(TContado::Made, 0);

  auto e = TActiveRecordEnumerator::Create(OpenQuery("SELECT * FROM TTstBanco ORDER BY Id"), RecordClassOf<TContado>());
  std::vector<std::string> nomes;
  TActiveRecord* first = nullptr;
  while (e->MoveNext()) {
    if (!first) first = &e->Current();
    EXPECT_EQ(&e->Current(), first) << "the same record at every step";
    nomes.push_back(static_cast<TContado&>(e->Current()).Nome);
  }
  EXPECT_THAT(nomes, ElementsAre("A", "B"));
  EXPECT_EQ(TContado::Made, 1);
  EXPECT_FALSE(e->MoveNext());
}

// A detail that counts its loads and keeps what it was given.
class TDetalheNome : public TActiveRecordDetail {
public:
  static inline std::vector<std::string>* Saves = nullptr;
  int Loads = 0;
  std::string Nome;
  void Load(const TPrimaryKey& key) override {
    ++Loads;
    Nome = "de " + TActiveRecord::PrimaryKeyToWhere(key);
  }
  void Save(const TPrimaryKey& key) override {
    if (Saves) Saves->push_back("nome " + TActiveRecord::PrimaryKeyToWhere(key));
  }
  void AssignTo(TActiveRecordDetail& other) const override { static_cast<TDetalheNome&>(other).Nome = Nome; }
};

class TDetalheMoeda : public TActiveRecordDetail {
public:
  std::string Sigla;
  void Load(const TPrimaryKey& key) override {
    IQuery& q = GetQuery();
    q.SetSQL("SELECT Sigla FROM TTstMoeda WHERE Nome = :Nome");
    q.ParamByName("Nome").SetAsString(std::get<std::string>(key.Pairs.at(0).Value));
    q.Open();
    Sigla = q.Eof() ? "" : q.FieldByName("Sigla").AsString();
  }
  void Save(const TPrimaryKey& key) override {
    TQueryBuilder& b = GetQueryBuilder();
    b.Init(TQueryBuilderKind::UpdateOrInsert, "TTstMoeda", "Sigla");
    b.SetValue("Sigla", Sigla);
    TActiveRecord::ApplyPrimaryKey(key, &IQueryBuilder::SetValue, b);
    b.Execute();
  }
};

TEST_F(ActiveCollectionTest, DetailsLoadOnceAndSaveTogetherUnderTheKey) {
  Main().ExecuteDirect("INSERT INTO TTstMoeda (Sigla, Nome) VALUES ('BRL', 'Real')");
  const TPrimaryKey key = MakePrimaryKey({"Nome", "Real"});
  TActiveRecordDetails details;
  TDetalheNome& nome = details.GetDetail<TDetalheNome>(key);
  EXPECT_EQ(&details.GetDetail<TDetalheNome>(key), &nome);
  EXPECT_EQ(nome.Loads, 1);
  EXPECT_EQ(nome.Nome, "de Nome='Real'");
  EXPECT_EQ(nome.Owner(), &details);

  TDetalheMoeda& moeda = details.GetDetail<TDetalheMoeda>(key);
  EXPECT_EQ(moeda.Sigla, "BRL");
  EXPECT_EQ(&moeda.GetQuery(), &details.GetQuery()) << "a detail works on its owner's query";
  EXPECT_EQ(details.Count(), 2);

  std::vector<std::string> saves;
  TDetalheNome::Saves = &saves;
  moeda.Sigla = "EUR";
  details.SaveAll(MakePrimaryKey({"Nome", "Euro"}));
  TDetalheNome::Saves = nullptr;
  EXPECT_THAT(saves, ElementsAre("nome Nome='Euro'"));
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TTstMoeda WHERE Sigla = 'EUR' AND Nome = 'Euro'"), 1);

  TActiveRecordDetails copia;
  copia.Assign(details);
  ASSERT_EQ(copia.Count(), 2);
  TDetalheNome& copiado = copia.GetDetail<TDetalheNome>(key);
  EXPECT_NE(&copiado, &nome);
  EXPECT_EQ(copiado.Nome, "de Nome='Real'");
  EXPECT_EQ(copiado.Loads, 0) << "copied, not loaded";
  EXPECT_EQ(copiado.Owner(), &copia);
  EXPECT_EQ(copia.GetDetail<TDetalheMoeda>(key).Sigla, "") << "the base AssignTo copies nothing";
}

}  // namespace
}  // namespace zyl::test
