#include "foundation/data/ActiveRecord.h"

#include "foundation/util/ValueErrors.h"
#include "tests/foundation/data/RecordFixture.h"

#include <gmock/gmock.h>

namespace zyl::test {
namespace {

using ::testing::HasSubstr;
using ::testing::MatchesRegex;

class ActiveRecordTest : public RecordTest {};

// A record that states nothing but its table.
class TSemChave : public TActiveRecord {
public:
  using TActiveRecord::TActiveRecord;
  std::string TableName() const override { return "TTstBanco"; }
};

// A record whose next id comes from its own query.
class TComProximoId : public TActiveRecord {
public:
  using TActiveRecord::TActiveRecord;
  std::string Sql;
  std::string GetQueryProximoId() const override { return Sql; }
};

TEST_F(ActiveRecordTest, InsertsLoadsUpdatesAndDeletes) {
  auto banco = NewRecord<TTstBanco>();
  EXPECT_EQ(banco->State, TActiveRecord::StateNew);
  banco->Empresa = 2;
  banco->Nome = "Banco D'Oeste";
  banco->SetCodigo("341");
  banco->Ativo = false;
  banco->Saldo = Currency::FromScaled(12345600);  // 1234.56
  banco->Taxa = 1.25;
  banco->Abertura = EncodeDate(2024, 2, 29);
  banco->Tipo = TTipoBanco::Digital;
  banco->Observacao = std::string(300, 'x');  // long enough to travel as a bound blob
  ASSERT_TRUE(banco->Save());
  EXPECT_EQ(banco->Id, 1) << "first id of an empty table";
  EXPECT_EQ(banco->State, TActiveRecord::StatePersisted);

  auto lido = NewRecord<TTstBanco>();
  lido->Empresa = 2;
  lido->Load(1);
  EXPECT_EQ(lido->State, TActiveRecord::StatePersisted);
  EXPECT_TRUE(lido->Loaded);
  EXPECT_EQ(lido->Nome, "Banco D'Oeste");
  EXPECT_EQ(lido->GetCodigo(), "341");
  EXPECT_FALSE(lido->Ativo) << "'N' reads back as false";
  EXPECT_EQ(lido->Saldo, Currency::FromScaled(12345600));
  EXPECT_DOUBLE_EQ(lido->Taxa, 1.25);
  EXPECT_EQ(lido->Abertura, EncodeDate(2024, 2, 29));
  EXPECT_EQ(lido->Tipo, TTipoBanco::Digital);
  EXPECT_EQ(lido->Observacao, std::string(300, 'x'));

  lido->Nome = "Outro";
  lido->Ativo = true;
  lido->Saldo = Currency();
  lido->Abertura = TDateTime();
  ASSERT_TRUE(lido->Save());
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TTstBanco"), 1) << "an update, not a second row";
  auto row = Main().QueryRow("SELECT Nome, Ativo, Saldo, Abertura FROM TTstBanco WHERE Empresa = 2 AND Id = 1");
  ASSERT_TRUE(row);
  EXPECT_EQ(std::get<std::string>((*row)[0]), "Outro");
  EXPECT_EQ(std::get<std::string>((*row)[1]), "S");
  EXPECT_EQ(std::get<fb::Scaled>((*row)[2]).value, 0) << "an exact numeric of 0 is written 0";
  EXPECT_TRUE(fb::IsNull((*row)[3])) << "date 0 is no date";

  auto segundo = NewRecord<TTstBanco>();
  segundo->Empresa = 2;
  segundo->Nome = "Segundo";
  segundo->Save();
  EXPECT_EQ(segundo->Id, 2);

  lido->Delete();
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TTstBanco WHERE Id = 1"), 0);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TTstBanco"), 1);

  segundo->State = TActiveRecord::StateDeleted;  // how a collection's owner asks Save to delete
  segundo->Save();
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TTstBanco"), 0);
}

TEST_F(ActiveRecordTest, ValidationGathersEveryMessageInOrderAndWritesNothing) {
  auto banco = NewRecord<TTstBanco>();
  banco->SetCodigo("1");
  banco->Saldo = Currency::FromScaled(-10000);
  try {
    banco->Save();
    FAIL() << "an invalid record was saved";
  } catch (const EValidationError& e) {
    EXPECT_STREQ(e.what(),
                 "Nome do banco não informado\r\nCódigo do banco deve ter 3 dígitos\r\n"
                 "Saldo inicial não pode ser negativo");
    EXPECT_STREQ(e.ClassName(), "EValidationError");
  }
  ASSERT_EQ(banco->GetErrors().Count(), 3);
  EXPECT_EQ(banco->GetErrors().Get(1).Code, 2);
  EXPECT_EQ(banco->State, TActiveRecord::StateNew);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TTstBanco"), 0);

  banco->Nome = "Corrigido";
  banco->SetCodigo("001");
  banco->Saldo = Currency();
  EXPECT_TRUE(banco->Save());
  EXPECT_EQ(banco->GetErrors().Count(), 0) << "a passing validation leaves no stale messages";
}

TEST_F(ActiveRecordTest, MissingRowAndReferencedRowRaiseTheTranslatedErrors) {
  auto banco = NewRecord<TTstBanco>();
  try {
    banco->Load(99);
    FAIL() << "no ERecordNotFound";
  } catch (const ERecordNotFound& e) {
    EXPECT_STREQ(e.what(), "Banco não encontrado (Id Registro = 99)");
  }
  EXPECT_EQ(banco->State, TActiveRecord::StateNew);
  EXPECT_EQ(FindRecord<TTstBanco>(99), nullptr);
  InsertBanco(1, 7, "Sete");
  auto found = FindRecord<TTstBanco>(7);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->Nome, "Sete");

  Main().ExecuteDirect("INSERT INTO TTstAgencia (Id, Empresa, IdBanco) VALUES (1, 1, 7)");
  try {
    found->Delete();
    FAIL() << "a referenced row was deleted";
  } catch (const EForeignKeyViolation& e) {
    EXPECT_EQ(e.ConstraintName(), "TTSTAGENCIA_FK1");
    EXPECT_EQ(e.TableName(), "TTSTAGENCIA");
    EXPECT_STREQ(e.what(), "Violação da Chave Estrangeira TTSTAGENCIA_FK1 da tabela TTSTAGENCIA !");
  }
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TTstBanco WHERE Id = 7"), 1);
}

TEST_F(ActiveRecordTest, DeleteSkipsEmptyKeysAndBindsTextKeys) {
  InsertBanco(1, 0, "Zero");
  auto banco = NewRecord<TTstBanco>();  // Id 0: a record never saved
  banco->Delete();
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TTstBanco WHERE Id = 0"), 1);

  for (const char* sigla : {"O'X", "BRL", ""})
    Main().ExecuteDirect("INSERT INTO TTstMoeda (Sigla) VALUES (?)", {std::string(sigla)});
  auto moeda = NewRecord<TTstMoeda>();
  moeda->Delete();  // empty text key
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TTstMoeda"), 3);
  moeda->Sigla = "O'X";
  moeda->Delete();
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TTstMoeda WHERE Sigla = 'O''X'"), 0);
  moeda->Sigla = "' OR ''='";
  moeda->Delete();
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TTstMoeda"), 2) << "the key is a value, never SQL";
}

TEST_F(ActiveRecordTest, DeleteWhereBindsValuesAndRefusesAnEmptyCondition) {
  InsertBanco(1, 1, "A");
  InsertBanco(1, 2, "B");
  InsertBanco(2, 1, "C");
  auto banco = NewRecord<TTstBanco>();
  EXPECT_EQ(banco->DeleteWhere("Empresa = ? AND Nome <> ?", {1, "B"}), 1);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TTstBanco"), 2);
  EXPECT_THROW(banco->DeleteWhere("  "), EDatabaseError);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TTstBanco"), 2);
}

TEST_F(ActiveRecordTest, NextIdIsMaxPlusOnePerCompany) {
  auto banco = NewRecord<TTstBanco>();
  EXPECT_EQ(banco->NextId("TTstBanco", "Id", 0), 1);
  InsertBanco(1, 41, "A");
  InsertBanco(3, 5, "B");
  EXPECT_EQ(banco->NextId("TTstBanco", "Id", 0), 42);
  EXPECT_EQ(banco->NextId("TTstBanco", "Id", 3), 6);
  EXPECT_EQ(banco->NextId("TTstBanco", "Id", 4), 1);

  EXPECT_EQ(banco->MaxIdSQL("TTstBanco", "Id", 3), "SELECT MAX(Id) Id FROM TTstBanco WHERE Empresa = 3");
  EXPECT_EQ(banco->MaxIdSQL("TTstBanco", "Id", 0), "SELECT MAX(Id) Id FROM TTstBanco ");
  EXPECT_THROW(banco->NextId("TTstBanco; DROP", "Id"), ZylInvalidArgument);

  auto proximo = NewRecord<TComProximoId>();
  proximo->Sql = "SELECT MAX(Id) AS ID FROM TTstBanco";
  EXPECT_EQ(proximo->NextIdFromQuery(), 42);
  proximo->Sql = "SELECT Id FROM TTstBanco WHERE Id < 0";
  EXPECT_EQ(proximo->NextIdFromQuery(), 0) << "no row";
}

TEST_F(ActiveRecordTest, BaseOperationsARecordMustProvideRaiseTheirMessages) {
  auto record = NewRecord<TSemChave>();
  struct Case {
    std::function<void()> call;
    const char* message;
  };
  const Case cases[] = {
      {[&] { record->GetPrimaryKey(); }, "Method TSemChave::GetPrimaryKey not implemented!"},
      {[&] { record->Delete(); }, "Method TSemChave::GetPrimaryKey not implemented!"},
      {[&] { record->GetQueryProximoId(); }, "GetQueryProximoId não implementado na classe TSemChave !"},
      {[&] { record->NextIdFromQuery(); }, "GetQueryProximoId não implementado na classe TSemChave !"},
      {[&] { record->InternalSave(); }, "TActiveRecord.Save is not implemented!"},
      {[&] {
         MakePrimaryKey({"Id", 1, "Empresa"});
       },
       "Invalid PrimaryKey definition"},
      {[&] {
         MakePrimaryKey({1, "Id"});
       },
       "Invalid PrimaryKey definition"},
  };
  for (const Case& c : cases) {
    try {
      c.call();
      ADD_FAILURE() << "no exception for " << c.message;
    } catch (const EActiveRecordError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
  EXPECT_TRUE(record->Save()) << "the base Save is the base Validate";
  EXPECT_EQ(record->TableName(), "TTstBanco");
}

TEST_F(ActiveRecordTest, PrimaryKeyTextsAndBuilderConditions) {
  const TPrimaryKey key = MakePrimaryKey({"Empresa", 1, "Sigla", "O'X", "Tipo", 'A'});
  EXPECT_EQ(TActiveRecord::PrimaryKeyToWhere(key), "Empresa=1 AND Sigla='O''X' AND Tipo='A'");
  EXPECT_TRUE(TActiveRecord::IsCompositeKey(key));
  EXPECT_FALSE(TActiveRecord::IsCompositeKey(MakePrimaryKey({"Id", 5})));

  auto banco = NewRecord<TTstBanco>();
  TQueryBuilder& builder = banco->GetQueryBuilder();
  builder.Init(TQueryBuilderKind::Update, "TTstBanco", "WHERE 1=0");
  builder.SetValue("Nome", "X");
  TActiveRecord::ApplyPrimaryKey(MakePrimaryKey({"Empresa", 2, "Id", 7}), &IQueryBuilder::Where, builder);
  EXPECT_EQ(builder.GetSQL(), "UPDATE TTstBanco SET NOME='X'  WHERE EMPRESA=2 AND ID=7");
  builder.Init(TQueryBuilderKind::Insert, "TTstBanco");
  TActiveRecord::ApplyPrimaryKey(MakePrimaryKey({"Empresa", 2, "Id", 7}), &IQueryBuilder::SetValue, builder);
  EXPECT_EQ(builder.GetSQL(), "INSERT INTO TTstBanco (EMPRESA, ID) VALUES (2, 7)");
}

TEST_F(ActiveRecordTest, DataSetExchangeByTheColumnTable) {
  TMemoryDataSet data({"ID", "nome", "Ativo", "Tipo", "Saldo", "Codigo", "InstanceRef", "Extra"});
  data.Append();
  data.SetFieldValue("Id", 9);
  data.SetFieldValue("Nome", "Nove");
  data.SetFieldValue("Ativo", "N");
  data.SetFieldValue("Tipo", 1);
  data.SetFieldValue("Saldo", Variant::Null());
  data.SetFieldValue("Codigo", "237");
  data.First();

  auto banco = NewRecord<TTstBanco>();
  banco->Saldo = Currency::FromScaled(50000);
  banco->Taxa = 3.5;
  banco->LoadFromDataSet(data);
  EXPECT_TRUE(banco->Loaded);
  EXPECT_EQ(banco->Id, 9);
  EXPECT_EQ(banco->Nome, "Nove");
  EXPECT_FALSE(banco->Ativo);
  EXPECT_EQ(banco->Tipo, TTipoBanco::Cooperativa);
  EXPECT_EQ(banco->Saldo, Currency()) << "NULL gives the zero value";
  EXPECT_EQ(banco->GetCodigo(), "237");
  EXPECT_DOUBLE_EQ(banco->Taxa, 3.5) << "a column the dataset lacks is left alone";

  banco->Ativo = true;
  banco->Tipo = TTipoBanco::Digital;
  TMemoryDataSet out({"Id", "Nome", "Ativo", "Tipo", "InstanceRef"});
  out.Append();
  banco->SaveToDataSet(out);
  const auto& written = out.Rows.at(0);
  EXPECT_TRUE(written.at("Id") == Variant(9));
  EXPECT_TRUE(written.at("Nome") == Variant("Nove"));
  EXPECT_EQ(written.at("Ativo").Type(), TVarType::Boolean);
  EXPECT_TRUE(written.at("Ativo").AsBoolean());
  EXPECT_TRUE(written.at("Tipo") == Variant(2)) << "enumerations as their ordinal";
  EXPECT_EQ(written.at("InstanceRef").AsInt64(), reinterpret_cast<intptr_t>(banco.get()));
  EXPECT_EQ(written.count("Saldo"), 0u);
}

TEST_F(ActiveRecordTest, AssignCopiesColumnsOfTheSameClassOnly) {
  auto origem = NewRecord<TTstBanco>();
  origem->Id = 4;
  origem->Nome = "Quatro";
  origem->SetCodigo("104");
  origem->Abertura = EncodeDate(2020, 1, 2);
  auto copia = NewRecord<TTstBanco>();
  copia->Assign(*origem);
  EXPECT_EQ(copia->Id, 4);
  EXPECT_EQ(copia->Nome, "Quatro");
  EXPECT_EQ(copia->GetCodigo(), "104");
  EXPECT_EQ(copia->Abertura, EncodeDate(2020, 1, 2));
  EXPECT_FALSE(copia->Equals(*origem));
  EXPECT_TRUE(copia->Equals(*copia));

  auto moeda = NewRecord<TTstMoeda>();
  try {
    copia->Assign(*moeda);
    FAIL() << "records of different classes were assigned";
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "Cannot assign a TTstMoeda to a TTstBanco");
  }
}

TEST_F(ActiveRecordTest, ToStringRefreshAndChangeNotifications) {
  auto banco = NewRecord<TTstBanco>();
  EXPECT_THAT(banco->ToString(), MatchesRegex("<TTstBanco instance at \\$[0-9A-F]{8,16}>"));
  EXPECT_EQ(banco->ClassName(), "TTstBanco");

  banco->RefreshIfModified();
  EXPECT_EQ(banco->Refreshes, 0);
  banco->MarkModified();
  banco->RefreshIfModified();
  EXPECT_EQ(banco->Refreshes, 1);
  EXPECT_FALSE(banco->Modified);

  int changes = 0;
  banco->DoChange();  // no handler: nothing
  banco->OnChange = [&](TActiveRecord& r) {
    EXPECT_EQ(&r, banco.get());
    ++changes;
  };
  banco->DoChange();
  EXPECT_EQ(changes, 1);
}

TEST_F(ActiveRecordTest, LoadFreesTheQueryAndTheNextGetQueryMakesANewOne) {
  InsertBanco(1, 3, "Três");
  auto banco = NewRecord<TTstBanco>();
  banco->Load(3);
  IQuery& query = banco->GetQuery();
  EXPECT_FALSE(query.Active()) << "Load freed the query it selected with";
  EXPECT_EQ(&banco->GetQuery(), &query);
  EXPECT_EQ(&banco->GetQueryBuilder(), &banco->GetQueryBuilder());
  EXPECT_EQ(&banco->GetErrors(), &banco->GetErrors());
  EXPECT_EQ(&banco->Connection(), &Main());
}

TEST_F(ActiveRecordTest, ARecordWorksOnTheConnectionOfTheThreadThatCreatedIt) {
  OnWorker([&] {
    auto a = NewRecord<TTstBanco>();
    auto b = NewRecord<TTstBanco>();
    EXPECT_EQ(&a->Connection(), &b->Connection());
    EXPECT_NE(&a->Connection(), &Main());
    EXPECT_EQ(Pool().EntryCount(), 1u);
    a->Nome = "Da thread";
    a->Save();
    a.reset();
    EXPECT_EQ(Pool().EntryCount(), 1u) << "b still holds the connection";
    b.reset();
    EXPECT_EQ(Pool().EntryCount(), 0u) << "the last record gave the connection back";
  });
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TTstBanco WHERE Nome = 'Da thread'"), 1);

  auto principal = NewRecord<TTstBanco>();
  principal->Id = 5;
  OnWorker([&] {
    try {
      principal->GetQuery();
      ADD_FAILURE() << "a record was used on a thread that does not own its connection";
    } catch (const EDatabaseError& e) {
      EXPECT_THAT(e.what(), HasSubstr("TTstBanco: a conexão do registro pertence à thread"));
    }
    EXPECT_THROW(principal->Delete(), EDatabaseError);
    EXPECT_THROW(principal->GetQueryBuilder(), EDatabaseError);
  });
}

}  // namespace
}  // namespace zyl::test
