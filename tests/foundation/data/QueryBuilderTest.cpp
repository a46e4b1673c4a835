#include "foundation/data/QueryBuilder.h"

#include "foundation/data/Query.h"
#include "tests/foundation/data/DataFixture.h"

#include <map>
#include <string_view>
#include <vector>

namespace zyl::test {
namespace {

class QueryBuilderTest : public DataTest {
protected:
  // The SET part of an update of one column, as the builder renders it.
  static std::string Rendered(const std::string& column, const Variant& value) {
    auto b = NewQueryBuilder();
    b->Init(TQueryBuilderKind::Update, "TTstTipos", "WHERE Id=1");
    b->SetValue(column, value);
    const std::string sql = b->GetSQL();
    const std::string head = "UPDATE TTstTipos SET ";
    const std::string tail = " WHERE Id=1";
    EXPECT_EQ(sql.rfind(head, 0), 0u) << sql;
    EXPECT_EQ(sql.substr(sql.size() - tail.size()), tail) << sql;
    return sql.substr(head.size(), sql.size() - head.size() - tail.size());
  }
};

struct RenderCase {
  const char* column;
  Variant value;
  const char* expected;
};

// Each kind of column of TTstTipos with the values that render differently.
const std::vector<RenderCase>& RenderCases() {
  static const std::vector<RenderCase> cases = {
      // integers, NOT NULL and nullable
      {"Id", 5, "ID=5"},
      {"Id", "", "ID=0"},
      {"Id", Variant::Null(), "ID=0"},
      {"Id", Variant(), "ID=0"},
      {"Id", true, "ID=1"},
      {"Id", " 12 ", "ID=12"},
      {"Id", 2.5, "ID=2"},
      {"Id", 3.5, "ID=4"},
      {"IdRef", 0, "IDREF=NULL"},
      {"IdRef", "", "IDREF=NULL"},
      {"IdRef", "NULL", "IDREF=NULL"},
      {"IdRef", 7, "IDREF=7"},
      {"Grande", 3000000000LL, "GRANDE=3000000000"},
      {"Codigo", -3, "CODIGO=-3"},
      // texts: quotes doubled, double quotes kept, cut to the column's characters
      {"Nome", "O'Brien", "NOME='O''Brien'"},
      {"Nome", "123456789012345", "NOME='1234567890'"},
      {"Nome", "çãoçãoçãoçã", "NOME='çãoçãoçãoç'"},
      {"Nome", "diz \"oi\"", "NOME='diz \"oi\"'"},
      {"Nome", "", "NOME=' '"},
      {"Nome", Variant::Null(), "NOME=' '"},
      {"Nome", true, "NOME='S'"},
      {"Nome", ":Nome", "NOME=':Nome'"},
      {"Nome", "50%", "NOME='50%'"},
      {"Apelido", "", "APELIDO=NULL"},
      {"Apelido", Variant::Null(), "APELIDO=NULL"},
      {"Apelido", "x", "APELIDO='x'"},
      {"Sigla", "ABC", "SIGLA='AB'"},
      {"Rotulo", "àéîõüàéîõüàé", "ROTULO='àéîõüàéîõü'"},
      {"Descricao", std::string(70, 'a'), "DESCRICAO='aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa'"},
      // exact numerics stored as big integers, doubles and floats
      {"Valor", 1.5, "VALOR=1.5"},
      {"Valor", "1,5", "VALOR=1.5"},
      {"Valor", "+007.50", "VALOR=7.50"},
      {"Valor", Currency::FromScaled(123456), "VALOR=12.3456"},
      {"Valor", 42, "VALOR=42"},
      {"Valor", "", "VALOR=0.00"},
      {"Valor", Variant::Null(), "VALOR=0.00"},
      {"Preco", Variant::Null(), "PRECO=NULL"},
      {"Preco", "", "PRECO=NULL"},
      {"Taxa", 0.1, "TAXA=0.1"},
      {"Peso", Variant(), "PESO=0.00"},
      // exact numerics stored as integers: as many decimals as the scale; zero is 0.00 or NULL
      {"Desconto", 10, "DESCONTO=10.00"},
      {"Desconto", "3,5", "DESCONTO=3.50"},
      {"Desconto", Currency::FromScaled(12345), "DESCONTO=1.23"},
      {"Desconto", 0, "DESCONTO=NULL"},
      {"Desconto", "", "DESCONTO=NULL"},
      {"Fator", 1.5, "FATOR=1.500"},
      {"Fator", 0, "FATOR=0.00"},
      {"Fator", Variant::Null(), "FATOR=0.00"},
      // dates and timestamps
      {"Emissao", EncodeDate(2024, 2, 29), "EMISSAO='29.02.2024'"},
      {"Emissao", Variant::Null(), "EMISSAO='01.01.1900'"},
      {"Emissao", "", "EMISSAO='01.01.1900'"},
      {"Emissao", "31/01/2024", "EMISSAO='31.01.2024'"},
      {"Emissao", "lixo", "EMISSAO='01.01.1900'"},
      {"Entrega", "", "ENTREGA=NULL"},
      {"Entrega", Variant::Null(), "ENTREGA=NULL"},
      {"Entrega", "2024-01-31", "ENTREGA='31.01.2024'"},
      {"Entrega", EncodeDate(2023, 12, 25), "ENTREGA='25.12.2023'"},
      {"Criado", EncodeDateTime(2024, 3, 5, 13, 4, 5), "CRIADO='05.03.2024 13:04:05'"},
      {"Alterado", Variant::Null(), "ALTERADO=NULL"},
      // times
      {"Hora", "10:30", "HORA='10:30:00'"},
      {"Hora", Variant::Null(), "HORA='00:00:00'"},
      {"Saida", "00:00:00", "SAIDA=NULL"},
      {"Saida", "null", "SAIDA=NULL"},
      {"Saida", "14:15:16", "SAIDA='14:15:16'"},
      {"Saida", EncodeTime(0, 0, 0), "SAIDA=NULL"},
      // blobs
      {"Obs", "", "OBS=NULL"},
      {"Obs", std::string(200, 'b'), nullptr},
      {"Texto", "", "TEXTO=' '"},
      {"Texto", "null", "TEXTO=' '"},
      {"Texto", "Pão d'alho", "TEXTO='Pão d''alho'"},
  };
  return cases;
}

TEST_F(QueryBuilderTest, RendersEachValueByItsColumn) {
  for (const RenderCase& c : RenderCases()) {
    const std::string expected = c.expected ? c.expected : std::string("OBS='") + std::string(200, 'b') + "'";
    EXPECT_EQ(Rendered(c.column, c.value), expected) << c.column << " <- " << VarToStr(c.value);
  }
}

TEST_F(QueryBuilderTest, RefusesWhatIsNotANumberForANumericColumn) {
  const RenderCase cases[] = {
      {"Id", "0 OR 1=1", nullptr},    {"Id", ":Id", nullptr},         {"Id", "12.5", nullptr},
      {"IdRef", "1; DROP", nullptr},  {"Valor", "0 OR 1=1", nullptr}, {"Valor", "1.234,56", nullptr},
      {"Valor", "abc", nullptr},      {"Valor", true, nullptr},       {"Taxa", "1e", nullptr},
      {"Desconto", "10)--", nullptr}, {"Fator", "'1'", nullptr},      {"Grande", "0x10", nullptr},
  };
  for (const RenderCase& c : cases) {
    auto b = NewQueryBuilder();
    b->Init(TQueryBuilderKind::Update, "TTstTipos", "WHERE Id=1");
    EXPECT_THROW(b->SetValue(c.column, c.value), EInvalidSqlValue) << c.column << " <- " << VarToStr(c.value);
  }
}

TEST_F(QueryBuilderTest, StatementShapes) {
  auto b = NewQueryBuilder();
  b->Init(TQueryBuilderKind::Insert, " TTstFilaImpressao ");
  b->SetValue("Fila", 0).SetValue("IdPedido", 10).SetValue("IdItem", 3);
  EXPECT_EQ(b->GetSQL(), "INSERT INTO TTstFilaImpressao (FILA, IDPEDIDO, IDITEM) VALUES (0, 10, 3)");

  b->Init(TQueryBuilderKind::InsertReturning, "TTstPai", "Id");
  b->SetValue("Id", 90).SetValue("Nome", "Noventa");
  EXPECT_EQ(b->GetSQL(), "INSERT INTO TTstPai (ID, NOME) VALUES (90, 'Noventa') RETURNING Id");

  b->Init(TQueryBuilderKind::Update, "TTstTipos", "WHERE Id=1");
  b->SetValue("Nome", "x");
  b->Where("Empresa", 2);
  EXPECT_EQ(b->GetSQL(), "UPDATE TTstTipos SET NOME='x'  WHERE EMPRESA=2");
  b->Where("IdRef", 0);  // a nullable key given its null value
  EXPECT_EQ(b->GetSQL(), "UPDATE TTstTipos SET NOME='x'  WHERE EMPRESA=2 AND IDREF IS NULL");
  b->AddCondition("Codigo > 3");
  EXPECT_EQ(b->GetSQL(), "UPDATE TTstTipos SET NOME='x'  WHERE EMPRESA=2 AND IDREF IS NULL AND Codigo > 3");

  b->Init(TQueryBuilderKind::UpdateOrInsert, "TTstExcecao", "Codigo, Excecao");
  b->SetValue("Codigo", 1).SetValue("Excecao", "A").SetValue("Valor", Currency::FromScaled(25000));
  EXPECT_EQ(
      b->GetSQL(),
      "UPDATE OR INSERT INTO TTstExcecao (CODIGO, EXCECAO, VALOR) VALUES (1, 'A', 2.5) MATCHING (Codigo, Excecao)");
  b->Init(TQueryBuilderKind::UpdateOrInsert, "TTstExcecao");
  b->SetValue("Codigo", 1);
  EXPECT_EQ(b->GetSQL(), "UPDATE OR INSERT INTO TTstExcecao (CODIGO) VALUES (1)");

  b->Init(TQueryBuilderKind::Delete, "TTstPai", "WHERE Id=5");
  EXPECT_EQ(b->GetSQL(), "DELETE FROM TTstPai WHERE Id=5");
  b->Init(TQueryBuilderKind::Delete, "TTstPai");
  b->Where("Id", 5);
  EXPECT_EQ(b->GetSQL(), "DELETE FROM TTstPai  WHERE ID=5");

  b->Init(TQueryBuilderKind::Insert, "TTstPai");
  b->AddRawValue("1");
  EXPECT_TRUE(b->HasValues());
  b->SetKind(TQueryBuilderKind::Insert);
  EXPECT_FALSE(b->HasValues());

  EXPECT_THROW(b->Init(TQueryBuilderKind::Insert, "  "), ZylException);
  try {
    b->Init(TQueryBuilderKind::Insert, "");
  } catch (const ZylException& e) {
    EXPECT_STREQ(e.what(), "Nome da tabela não informado!");
  }
  b->Init(TQueryBuilderKind::Insert, "TTstPai");
  EXPECT_THROW(b->SetValue("Sobrenome", "x"), EFieldNotFound);
}

TEST_F(QueryBuilderTest, LongBlobsAreBoundAndShortOnesWritten) {
  const std::string longText = std::string(299, 'y') + "é";
  auto b = NewQueryBuilder();
  b->Init(TQueryBuilderKind::Insert, "TTstTipos");
  b->SetValue("Obs", longText);
  EXPECT_EQ(b->GetSQL(), "INSERT INTO TTstTipos (OBS) VALUES (:OBS)");
  b->SetInlineBlobs(true);
  b->SetValue("Texto", "ab");
  std::string hex;
  for (unsigned char c : longText) hex += Format("%.2x", static_cast<int>(c));
  EXPECT_EQ(b->GetSQL(), "INSERT INTO TTstTipos (OBS, TEXTO) VALUES (x'" + hex + "', x'6162')");
}

// Inserts one row of TTstTipos with every NOT NULL column given.
void InsertTipos(TQueryBuilder& b, int id, const Variant& nome, const Variant& obs) {
  b.Init(TQueryBuilderKind::Insert, "TTstTipos");
  b.SetValue("Id", id).SetValue("Empresa", 1).SetValue("Codigo", 1).SetValue("Nome", nome);
  b.SetValue("Valor", "10,25").SetValue("Fator", 1).SetValue("Peso", 2.5);
  b.SetValue("Emissao", EncodeDate(2024, 5, 6)).SetValue("Criado", EncodeDateTime(2024, 5, 6, 7, 8, 9));
  b.SetValue("Hora", "07:08:09").SetValue("Texto", "").SetValue("Obs", obs).SetValue("Entrega", "");
  b.Execute();
}

TEST_F(QueryBuilderTest, ExecutesAndTheDatabaseHoldsWhatWasGiven) {
  const std::string longText = std::string(300, 'z') + "ção \"fim\" 'x' :OBS";
  auto b = NewQueryBuilder();
  InsertTipos(*b, 1, "Pão d'alho!", longText);
  IQueryPtr q = OpenQuery(
      "SELECT Nome, Valor, Fator, Peso, Emissao, Criado, Hora, Texto, Obs, Entrega, OCTET_LENGTH(Obs) AS Bytes "
      "FROM TTstTipos WHERE Id = 1");
  ASSERT_FALSE(q->Eof());
  EXPECT_EQ(q->FieldByName("Nome").AsString(), "Pão d'alho");  // ten characters, eleven bytes
  EXPECT_EQ(q->FieldByName("Valor").AsCurrency(), Currency::FromScaled(102500));
  EXPECT_EQ(q->FieldByName("Fator").AsString(), "1");
  EXPECT_DOUBLE_EQ(q->FieldByName("Peso").AsFloat(), 2.5);
  EXPECT_EQ(q->FieldByName("Emissao").AsDateTime(), EncodeDate(2024, 5, 6));
  EXPECT_EQ(q->FieldByName("Criado").AsDateTime(), EncodeDateTime(2024, 5, 6, 7, 8, 9));
  EXPECT_EQ(q->FieldByName("Hora").AsDateTime(), EncodeTime(7, 8, 9));
  EXPECT_EQ(q->FieldByName("Texto").AsString(), " ");
  EXPECT_EQ(q->FieldByName("Obs").AsString(), longText);
  // The column is WIN1252: one byte per character, so the text was converted, not copied as UTF-8 bytes.
  EXPECT_EQ(q->FieldByName("Bytes").AsInteger(), 300 + 18);
  EXPECT_TRUE(q->FieldByName("Entrega").IsNull());

  b->Init(TQueryBuilderKind::InsertReturning, "TTstPai", "Id");
  b->SetValue("Id", 91).SetValue("Nome", "Noventa e um");
  b->Execute();
  EXPECT_EQ(b->GetReturnedId(), 91);

  b->Init(TQueryBuilderKind::Update, "TTstTipos", "WHERE Id = 1");
  b->SetValue("Apelido", "novo");
  b->Where("Empresa", 1).Where("Id", 1);
  b->Execute();
  EXPECT_EQ(QueryScalar("SELECT Apelido FROM TTstTipos WHERE Id = 1").AsString(), "novo");

  b->Init(TQueryBuilderKind::UpdateOrInsert, "TTstExcecao", "Codigo, Excecao");
  b->SetValue("Codigo", 1).SetValue("Excecao", "A").SetValue("Valor", 5);
  b->Execute();
  b->SetKind(TQueryBuilderKind::UpdateOrInsert);
  b->Execute();  // the same key again: updated, not duplicated
  EXPECT_EQ(QueryScalar("SELECT COUNT(*) FROM TTstExcecao").AsInteger(), 1);

  b->DeleteFmt("TTstTipos", "Id = %d", 1);
  b->Delete("TTstPai", "WHERE Id = 91");
  b->DeleteAll("TTstExcecao");
  EXPECT_EQ(QueryScalar("SELECT COUNT(*) FROM TTstTipos").AsInteger(), 0);
  EXPECT_EQ(QueryScalar("SELECT COUNT(*) FROM TTstExcecao").AsInteger(), 0);
}

// Bound values must store exactly what the written literals store, through one statement text per shape.
TEST_F(QueryBuilderTest, BoundValuesStoreWhatLiteralsStore) {
  auto b = NewQueryBuilder();
  InsertTipos(*b, 1, "um", "");
  InsertTipos(*b, 2, "dois", "");
  const auto stored = [&](const std::string& column, int id) {
    IQueryPtr q = OpenQuery("SELECT " + column + " FROM TTstTipos WHERE Empresa = 1 AND Id = " + std::to_string(id));
    return q->Fields().front().IsNull() ? std::string("<NULL>") : q->Fields().front().AsString();
  };
  std::map<std::string, std::string> texts;
  for (const RenderCase& c : RenderCases()) {
    if (std::string_view(c.column) == "Id") continue;  // the key the rows are told apart by
    for (const int id : {1, 2}) {
      b->Init(TQueryBuilderKind::Update, "TTstTipos");
      b->SetBindValues(id == 2);
      b->SetValue(c.column, c.value);
      b->Where("Empresa", 1).Where("Id", id);
      b->Execute();
    }
    EXPECT_EQ(stored(c.column, 2), stored(c.column, 1)) << c.column << " <- " << VarToStr(c.value);
    // Every value of a column, NULL included, shares the statement.
    const auto [text, inserted] = texts.emplace(c.column, b->StatementText());
    if (!inserted) {
      EXPECT_EQ(b->StatementText(), text->second) << c.column << " <- " << VarToStr(c.value);
    }
  }
  EXPECT_NE(texts["Nome"].find("NOME=:zyl_v1"), std::string::npos) << texts["Nome"];
  EXPECT_NE(texts["Nome"].find("ID=:zyl_v3"), std::string::npos) << texts["Nome"];

  // An insert and a NULL condition.
  b->SetBindValues(true);
  InsertTipos(*b, 3, "O'Brien", std::string(5000, 'o'));
  EXPECT_EQ(stored("Nome", 3), "O'Brien");
  EXPECT_EQ(stored("Obs", 3), std::string(5000, 'o'));
  b->Init(TQueryBuilderKind::Update, "TTstTipos");
  b->SetValue("Apelido", "sem ref");
  b->Where("IdRef", Variant::Null()).Where("Id", 3);
  b->Execute();
  EXPECT_NE(b->StatementText().find("IDREF IS NULL"), std::string::npos) << b->StatementText();
  EXPECT_EQ(stored("Apelido", 3), "sem ref");
}

// By default a save runs bound: rows of one shape compile one statement, whatever their values, while the
// text the builder shows keeps the values written in.
TEST_F(QueryBuilderTest, RunsBoundWhileItsTextKeepsTheValues) {
  struct Case {
    int id;
    Variant nome;
    const char* texto;
  };
  const Case cases[] = {
      {201, "Duzentos e um", "INSERT INTO TTstPai (ID, NOME) VALUES (201, 'Duzentos e um')"},
      {202, "O'Brien", "INSERT INTO TTstPai (ID, NOME) VALUES (202, 'O''Brien')"},
      {203, Variant::Null(), "INSERT INTO TTstPai (ID, NOME) VALUES (203, NULL)"},
  };
  auto b = NewQueryBuilder();
  // The table's columns are read on first use, outside the count.
  b->Init(TQueryBuilderKind::Insert, "TTstPai");
  b->SetValue("Id", 0);
  (void)b->GetSQL();
  const uint64_t antes = b->Connection().PrepareCount();
  for (const Case& c : cases) {
    b->Init(TQueryBuilderKind::Insert, "TTstPai");
    b->SetValue("Id", c.id).SetValue("Nome", c.nome);
    EXPECT_EQ(b->GetSQL(), c.texto);
    b->Execute();
    EXPECT_EQ(b->StatementText(), "INSERT INTO TTstPai (ID, NOME) VALUES (:zyl_v1, :zyl_v2)");
  }
  EXPECT_EQ(b->Connection().PrepareCount() - antes, 1u);
  EXPECT_EQ(QueryScalar("SELECT Nome FROM TTstPai WHERE Id = 202").AsString(), "O'Brien");
  EXPECT_TRUE(QueryScalar("SELECT Nome FROM TTstPai WHERE Id = 203").IsEmptyOrNull());

  b->Init(TQueryBuilderKind::Update, "TTstPai");
  b->SetValue("Nome", "trocado");
  b->Where("Id", 202);
  EXPECT_EQ(b->GetSQL(), "UPDATE TTstPai SET NOME='trocado'  WHERE ID=202");
  b->Execute();
  EXPECT_EQ(QueryScalar("SELECT Nome FROM TTstPai WHERE Id = 202").AsString(), "trocado");
  EXPECT_EQ(DeleteFromTable("TTstPai", "Id > %d", 200), 3);
}

TEST_F(QueryBuilderTest, DeleteWithoutConditionMustBeAskedFor) {
  auto b = NewQueryBuilder();
  EXPECT_THROW(b->Delete("TTstPai", ""), EDatabaseError);
  EXPECT_THROW(b->Delete("TTstPai", "   "), EDatabaseError);
  b->Init(TQueryBuilderKind::Delete, "TTstPai");
  EXPECT_THROW(b->Execute(), EDatabaseError);
  EXPECT_EQ(QueryScalar("SELECT COUNT(*) FROM TTstPai").AsInteger(), 3);
}

TEST_F(QueryBuilderTest, HostileValuesChangeNothingButTheStoredText) {
  auto b = NewQueryBuilder();
  const std::string texts[] = {"O'Brien", "x'); DELETE FROM TTstPai; --", ":Nome", "50% \"x\"", "a' OR '1'='1"};
  int id = 100;
  for (const std::string& text : texts) {
    b->Init(TQueryBuilderKind::Insert, "TTstPai");
    b->SetValue("Id", ++id).SetValue("Nome", text);
    b->Execute();
    EXPECT_EQ(QueryScalar(FormatSQL("SELECT Nome FROM TTstPai WHERE Id = ?", id)).AsString(), text);
  }
  EXPECT_EQ(QueryScalar("SELECT COUNT(*) FROM TTstPai").AsInteger(), 3 + 5);

  b->Init(TQueryBuilderKind::Update, "TTstPai");
  b->SetValue("Nome", "trocado");
  EXPECT_THROW(b->Where("Id", "0 OR 1=1"), EInvalidSqlValue);
  EXPECT_EQ(QueryScalar("SELECT COUNT(*) FROM TTstPai WHERE Nome = 'trocado'").AsInteger(), 0);
  EXPECT_EQ(DeleteFromTable("TTstPai", "Id > %d", 100), 5);
}

TEST_F(QueryBuilderTest, ForeignKeyViolationNamesConstraintAndTable) {
  auto b = NewQueryBuilder();
  b->Init(TQueryBuilderKind::Insert, "TTstFilho");
  b->SetValue("Id", 2).SetValue("IdPai", 99);
  try {
    b->Execute();
    FAIL() << "expected a foreign-key violation";
  } catch (const EForeignKeyViolation& e) {
    EXPECT_STREQ(e.what(), "Violação da Chave Estrangeira TTSTFILHO_FK1 da tabela TTSTFILHO !");
    EXPECT_EQ(e.ConstraintName(), "TTSTFILHO_FK1");
    EXPECT_EQ(e.TableName(), "TTSTFILHO");
    EXPECT_EQ(e.KeyText(), "\"IDPAI\" = 99");
  }
  EXPECT_THROW(b->Delete("TTstPai", "WHERE Id = 1"), EForeignKeyViolation);
  EXPECT_EQ(QueryScalar("SELECT COUNT(*) FROM TTstPai WHERE Id = 1").AsInteger(), 1);
}

TEST_F(QueryBuilderTest, RawStatementsTakeTheirTableAndNamedValues) {
  struct Case {
    const char* sql;
    const char* table;
  };
  const Case cases[] = {
      {"  insert into TTstPai (Id) values (:Id)", "TTSTPAI"},
      {"UPDATE OR INSERT INTO TTstExcecao (Codigo) VALUES (1)", "TTSTEXCECAO"},
      {"update\nTTstTipos set Nome = 1", "TTSTTIPOS"},
      {"DELETE FROM TTstFilho WHERE Id = 1", "TTSTFILHO"},
      {"DELETE * FROM TTstFilho", "TTSTFILHO"},
  };
  for (const Case& c : cases) {
    TQueryBuilder b;
    b.Init(TQueryBuilderKind::Insert, "Antes");
    b.SetSQL(c.sql);
    EXPECT_EQ(b.TableName(), c.table) << c.sql;
    EXPECT_EQ(b.Kind(), TQueryBuilderKind::Raw);
  }

  TQueryBuilder b;
  b.SetSQL("UPDATE TTstPai SET Nome = :Nome WHERE Id = :Id OR Id = :IdPai OR Nome = ':Id'");
  b.SetValue("nome", " O'Brien :Id ");
  b.SetValue("Id", 2);
  b.SetValue("IdPai", Variant::Null());
  EXPECT_EQ(b.GetSQL(), "UPDATE TTstPai SET Nome = 'O''Brien :Id' WHERE Id = 2 OR Id = NULL OR Nome = ':Id'");

  b.SetSQL("SELECT :Valor, :Data, :Quando, :Flag FROM RDB$DATABASE");
  b.SetValue("Valor", Currency::FromScaled(123456));
  b.SetValue("Data", EncodeDate(2024, 1, 2));
  b.SetValue("Quando", EncodeDateTime(2024, 1, 2, 3, 4, 5));
  b.SetValue("Flag", true);
  EXPECT_EQ(b.GetSQL(), "SELECT 12.3456, '02.01.2024', '02.01.2024 03:04:05', 'S' FROM RDB$DATABASE");

  b.SetSQL("UPDATE TTstPai SET Nome = :Nome WHERE Id = :Id");
  b.SetValue("Nome", "Dois!").SetValue("Id", 2);
  b.Execute();
  EXPECT_EQ(QueryScalar("SELECT Nome FROM TTstPai WHERE Id = 2").AsString(), "Dois!");
  ExecuteSQL("UPDATE TTstPai SET Nome = 'Dois' WHERE Id = 2");
}

TEST_F(QueryBuilderTest, BuildersOfOneWorkerShareItsConnection) {
  const int64_t before = UserAttachments();
  OnWorker([&] {
    auto builder = NewQueryBuilder();
    IQueryPtr query = NewQuery();
    EXPECT_EQ(&builder->Connection(), &query->Connection());
    StartTransaction();
    builder->Init(TQueryBuilderKind::Insert, "TTstPai");
    builder->SetValue("Id", 95).SetValue("Nome", "worker");
    builder->Execute();
    // The query sees the builder's uncommitted row: same connection, same transaction.
    query->Open("SELECT COUNT(*) FROM TTstPai WHERE Id = 95");
    EXPECT_EQ(query->Fields()[0].AsInteger(), 1);
    EXPECT_EQ(UserAttachments(), before + 1);
    Rollback();
  });
  EXPECT_EQ(UserAttachments(), before);
  EXPECT_EQ(QueryScalar("SELECT COUNT(*) FROM TTstPai WHERE Id = 95").AsInteger(), 0);
}

}  // namespace
}  // namespace zyl::test
