#include "foundation/data/Query.h"

#include "foundation/log/LogManager.h"
#include "tests/foundation/data/DataFixture.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace zyl::test {
namespace {

class QueryTest : public DataTest {};

TEST_F(QueryTest, NavigatesRowsAndReadsFieldsByName) {
  IQueryPtr q = OpenQuery(
      "SELECT Id, Nome, CAST(Id * 1.5 AS NUMERIC(15,2)) AS Metade, CAST(NULL AS INTEGER) Vazio "
      "FROM TTstPai WHERE Id <= 3 ORDER BY Id");
  EXPECT_TRUE(q->Active());
  EXPECT_TRUE(q->Bof());
  EXPECT_EQ(q->FieldByName("nome").AsString(), "Um");
  q->Next();
  q->Next();
  EXPECT_EQ(q->RecNo(), 3);
  EXPECT_FALSE(q->Eof());
  EXPECT_EQ(q->FieldByName("ID").AsInteger(), 3);
  EXPECT_EQ(q->FieldByName("Nome").AsString(), "Três");
  EXPECT_EQ(q->FieldByName("METADE").AsCurrency(), Currency::FromScaled(45000));
  EXPECT_EQ(q->GetFieldValue("Id").Type(), TVarType::Integer);
  EXPECT_TRUE(q->FieldByName("Vazio").IsNull());
  EXPECT_EQ(q->FieldByName("Vazio").AsInteger(), 0);
  EXPECT_TRUE(q->GetFieldValue("Vazio").IsNull());
  EXPECT_THROW(q->FieldByName("Outro"), EDatabaseError);
  q->Next();
  EXPECT_TRUE(q->Eof());
  q->First();
  EXPECT_EQ(q->FieldByName("Id").AsInteger(), 1);

  EXPECT_TRUE(FieldValueDef(*q, "Vazio", 7) == Variant(7));
  EXPECT_TRUE(FieldValueDef(*q, "NaoHa", "x") == Variant("x"));
  EXPECT_EQ(FindFirstField(*q, {"NaoHa", "NOME", "Id"})->FieldName(), "NOME");
  TField* found = nullptr;
  EXPECT_FALSE(TryFindField(*q, "NaoHa", found));
  EXPECT_EQ(found, nullptr);
}

TEST_F(QueryTest, RecordCountCountsWhatTheSelectReturns) {
  IQueryPtr q = NewQuery();
  q->SetSQL("SELECT * FROM TTstPai WHERE Id >= :Minimo");
  q->ParamByName("minimo").SetAsInteger(2);
  EXPECT_EQ(q->RecordCount(), 2);
  EXPECT_FALSE(q->Active());  // the query itself is not touched
}

TEST_F(QueryTest, EmptyResultAndReopen) {
  IQueryPtr q = OpenQuery("SELECT Id FROM TTstPai WHERE Id < 0");
  EXPECT_TRUE(q->IsEmpty());
  EXPECT_TRUE(q->Bof() && q->Eof());
  EXPECT_FALSE(ReopenQueryHasRows(q));
  q->SetSQL("SELECT Id FROM TTstPai");
  EXPECT_TRUE(ReopenQueryHasRows(q));
}

TEST_F(QueryTest, ParametersAreBoundByNameOutsideLiteralsAndComments) {
  IQueryPtr q = NewQuery();
  q->SetSQL(
      "SELECT Id, ':Nome' AS Literal FROM TTstPai /* :Comentario */ WHERE Nome = :Nome OR Id = :Id OR Nome = :NOME "
      "-- :Linha\n ORDER BY Id");
  ASSERT_EQ(q->Params().Count(), 2u);
  q->ParamByName("Nome").SetAsString("Dois");
  EXPECT_THROW(q->Open(), EDatabaseError) << "Id has no value yet";
  q->ParamByName("Id").SetAsInteger(3);
  q->Open();
  EXPECT_EQ(q->FieldByName("Literal").AsString(), ":Nome");
  EXPECT_EQ(q->FieldByName("Id").AsInteger(), 2);
  q->Next();
  EXPECT_EQ(q->FieldByName("Id").AsInteger(), 3);
  q->Next();
  EXPECT_TRUE(q->Eof());

  // Values of names the new text keeps survive a change of text.
  q->SetSQL("SELECT COUNT(*) FROM TTstPai WHERE Id = :Id");
  q->Open();
  EXPECT_EQ(q->Fields()[0].AsInteger(), 1);
}

TEST_F(QueryTest, ExecuteBlockWithLocalVariablesOpens) {
  IQueryPtr q =
      OpenQueryFmt("EXECUTE BLOCK RETURNS (N INTEGER) AS DECLARE X INTEGER = %d; BEGIN N = :X * 3; SUSPEND; END", 2);
  EXPECT_EQ(q->FieldByName("N").AsInteger(), 6);
}

TEST_F(QueryTest, InsertReturningOpensItsRow) {
  IQueryPtr q = OpenQuery("INSERT INTO TTstPai (Id, Nome) VALUES (50, 'Cinquenta') RETURNING Id, Nome");
  EXPECT_EQ(q->FieldByName("Id").AsInteger(), 50);
  EXPECT_EQ(ExecuteSQL("DELETE FROM TTstPai WHERE Id = 50"), 1);
}

TEST_F(QueryTest, ScalarsByType) {
  struct Case {
    const char* sql;
    TVarType type;
    Variant value;
  };
  const Case cases[] = {
      {"SELECT COUNT(*) FROM TTstPai", TVarType::Int64, 3},
      {"SELECT Nome FROM TTstPai WHERE Id = 2", TVarType::String, "Dois"},
      {"SELECT CAST(2.5 AS NUMERIC(15,2)) FROM RDB$DATABASE", TVarType::Double, 2.5},
      {"SELECT CAST(7 AS SMALLINT) FROM RDB$DATABASE", TVarType::Integer, 7},
      {"SELECT DATE '2024-02-29' FROM RDB$DATABASE", TVarType::DateTime, EncodeDate(2024, 2, 29)},
      {"SELECT CAST(NULL AS INTEGER) FROM RDB$DATABASE", TVarType::Null, Variant::Null()},
      {"SELECT Id FROM TTstPai WHERE Id < 0", TVarType::Empty, Variant()},
  };
  for (const Case& c : cases) {
    const Variant v = QueryScalar(c.sql);
    EXPECT_EQ(v.Type(), c.type) << c.sql;
    EXPECT_TRUE(v == c.value) << c.sql;
  }
  EXPECT_TRUE(QueryScalarParams("SELECT Nome FROM TTstPai WHERE Id = ? OR Nome = ?", {3, "nada"}) == Variant("Três"));
}

TEST_F(QueryTest, FormatSqlFillsMarksByArgumentKind) {
  EXPECT_EQ(FormatSQL("SELECT * FROM T WHERE Id = ? AND Nome = ?", 7, "ANA"),
            "SELECT * FROM T WHERE Id = 7 AND Nome = 'ANA'");
  EXPECT_EQ(FormatSQL("UPDATE T SET Valor = ? WHERE Id = ?", 2.5, 9), "UPDATE T SET Valor = 2.50 WHERE Id = 9");
  EXPECT_EQ(FormatSQL("SELECT ? FROM T", 1, 2, "sobra"), "SELECT 1 FROM T");
  // Hostile texts stay inside their literal, whole.
  EXPECT_EQ(FormatSQL("WHERE Nome = ?", "O'Brien"), "WHERE Nome = 'O''Brien'");
  EXPECT_EQ(FormatSQL("WHERE Nome = ?", "x' OR '1'='1"), "WHERE Nome = 'x'' OR ''1''=''1'");
  EXPECT_EQ(FormatSQL("WHERE Nome = ?", "50% \"off\" :p ?"), "WHERE Nome = '50% \"off\" :p ?'");
}

TEST_F(QueryTest, HostileTextsThroughFormatSqlAreStoredAsGiven) {
  for (const std::string text : {"O'Brien", "x'); DELETE FROM TTstPai; --", "50% \"aspas\"", ":Nome"}) {
    ExecuteSQL(FormatSQL("INSERT INTO TTstPai (Id, Nome) VALUES (?, ?)", 60, text));
    EXPECT_TRUE(QueryScalar("SELECT Nome FROM TTstPai WHERE Id = 60") == Variant(text)) << text;
    EXPECT_EQ(QueryScalar("SELECT COUNT(*) FROM TTstPai").AsInteger(), 4) << text;
    ExecuteSQL("DELETE FROM TTstPai WHERE Id = 60");
  }
}

TEST_F(QueryTest, DeleteFromTableNeedsAConditionOrAnExplicitDeleteAll) {
  ExecuteSQL("INSERT INTO TTstPai (Id, Nome) VALUES (70, 'a')");
  ExecuteSQL("INSERT INTO TTstPai (Id, Nome) VALUES (71, 'b')");
  EXPECT_THROW(DeleteFromTable("TTstPai", ""), EDatabaseError);
  EXPECT_THROW(DeleteFromTable("TTstPai", "  "), EDatabaseError);
  EXPECT_EQ(QueryScalar("SELECT COUNT(*) FROM TTstPai").AsInteger(), 5);
  EXPECT_EQ(DeleteFromTable("TTstPai", "Id = %d", 70), 1);
  EXPECT_EQ(DeleteFromTable("TTstPai", "Nome LIKE 'b%'"), 1) << "no arguments: the text as written";
  EXPECT_THROW(DeleteFromTable("TTstPai; DROP TABLE TTstPai", "Id = 1"), ZylInvalidArgument);

  ExecuteSQL("CREATE TABLE TTstVarios (Id INTEGER)");
  ExecuteSQL("INSERT INTO TTstVarios VALUES (1)");
  ExecuteSQL("INSERT INTO TTstVarios VALUES (2)");
  EXPECT_EQ(DeleteAllFromTable("TTstVarios"), 2);
  ExecuteSQL("DROP TABLE TTstVarios");
}

TEST_F(QueryTest, StatementsOutsideATransactionCommitOnTheirOwn) {
  ExecuteSQL("INSERT INTO TTstPai (Id, Nome) VALUES (80, 'solto')");
  auto probe = fb::Attachment::Attach(mardo::test::ParamsFor(Path()));
  auto tra = probe->StartTransaction();
  EXPECT_TRUE(probe->QueryRow(*tra, "SELECT 1 FROM TTstPai WHERE Id = 80").has_value());
  tra->Commit();
  ExecuteSQL("DELETE FROM TTstPai WHERE Id = 80");
}

TEST_F(QueryTest, PreparedStatementsAreReusedAndDdlEmptiesTheCache) {
  IQueryPtr q = NewQuery();
  q->SetSQL("SELECT Nome FROM TTstPai WHERE Id = :Id");
  q->ParamByName("Id").SetAsInteger(1);
  q->Open();
  const size_t cached = Main().CachedStatements();
  q->ParamByName("Id").SetAsInteger(2);
  q->Open();
  EXPECT_EQ(q->Fields()[0].AsString(), "Dois");
  EXPECT_EQ(Main().CachedStatements(), cached);
  ExecuteSQL("CREATE TABLE TTstCache (Id INTEGER)");
  EXPECT_EQ(Main().CachedStatements(), 0u);
  ExecuteSQL("DROP TABLE TTstCache");  // no cached statement holds it
}

TEST_F(QueryTest, QueriesOfOneWorkerShareOneAttachmentClosedWithTheLast) {
  const int64_t before = UserAttachments();
  OnWorker([&] {
    IQueryPtr first = OpenQuery("SELECT CURRENT_CONNECTION FROM RDB$DATABASE");
    IQueryPtr second = OpenQuery("SELECT CURRENT_CONNECTION FROM RDB$DATABASE");
    EXPECT_EQ(first->Fields()[0].AsLargeInt(), second->Fields()[0].AsLargeInt());
    EXPECT_EQ(&first->Connection(), &second->Connection());
    EXPECT_EQ(UserAttachments(), before + 1);
    first.reset();
    EXPECT_EQ(UserAttachments(), before + 1);
    second.reset();
    EXPECT_EQ(UserAttachments(), before);
  });
}

// Collects what reaches an appender of the ROOT logger.
class CaptureAppender : public TLogAppender {
public:
  explicit CaptureAppender(std::vector<TLogEvent>& sink) : TLogAppender("captura-teste"), sink_(sink) {}
  void Append(const TLogEvent& event) override {
    std::lock_guard<std::mutex> guard(lock_);
    sink_.push_back(event);
  }

private:
  std::mutex lock_;
  std::vector<TLogEvent>& sink_;
};

TEST_F(QueryTest, ReleaseFromAnotherThreadIsRefusedAndWarnedOnRoot) {
  std::vector<TLogEvent> events;
  RootLogger()->AddAppender(std::make_unique<CaptureAppender>(events));
  std::mutex m;
  std::condition_variable cv;
  IQueryPtr stolen;
  int32_t ownerId = 0;
  bool released = false;
  std::thread owner([&] {
    IQueryPtr q = NewQuery();
    {
      std::unique_lock<std::mutex> lock(m);
      stolen = q;
      ownerId = CurrentThreadId();
      cv.notify_all();
      cv.wait(lock, [&] { return released; });
    }
    EXPECT_TRUE(q->Connection().Connected());  // still the owner's, still open
    q->Open("SELECT 1 FROM RDB$DATABASE");
  });
  int32_t thiefId = 0;
  {
    std::unique_lock<std::mutex> lock(m);
    cv.wait(lock, [&] { return stolen != nullptr; });
  }
  std::thread thief([&] {
    thiefId = CurrentThreadId();
    std::unique_lock<std::mutex> lock(m);
    Pool().Release(&stolen->Connection());
    stolen.reset();  // the owner still holds its reference
  });
  thief.join();
  {
    std::lock_guard<std::mutex> lock(m);
    released = true;
    cv.notify_all();
  }
  owner.join();
  RootLogger()->RemoveAppender("captura-teste");

  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].Level, TLogLevel::Warn);
  EXPECT_EQ(events[0].Message,
            Format("TThreadConnectionPool.Dispose bloqueado: thread %d tentou liberar conexao pertencente a thread %d "
                   "(RefCount atual=%d). Operacao ignorada para evitar fechar/liberar uma conexao em uso por outra "
                   "thread.",
                   thiefId, ownerId, 1));
  EXPECT_EQ(Pool().EntryCount(), 0u);
}

// Holds an uncommitted update of row 1 on another attachment, committed after a pause.
class ConcurrentWriter {
public:
  explicit ConcurrentWriter(const std::string& path)
      : att_(fb::Attachment::Attach(mardo::test::ParamsFor(path))), tra_(att_->StartTransaction()) {
    att_->Execute(*tra_, "UPDATE TTstPai SET Nome = 'outro' WHERE Id = 1");
    committer_ = std::thread([this] {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      tra_->Commit();
    });
  }
  ~ConcurrentWriter() { committer_.join(); }

private:
  std::unique_ptr<fb::Attachment> att_;
  std::unique_ptr<fb::Transaction> tra_;
  std::thread committer_;
};

TEST_F(QueryTest, WriteConflictBecomesDeadlockWithTheStatement) {
  const std::string sql = "UPDATE TTstPai SET Nome = 'meu' WHERE Id = 1";
  {
    ConcurrentWriter other(Path());
    StartTransaction();
    try {
      ExecuteSQL(sql);
      ADD_FAILURE() << "expected a write conflict";
    } catch (const EFirebirdDeadlock& e) {
      EXPECT_EQ(std::string(e.what()), "Conflito na gravação dos dados! (Deadlock)\r\n\r\n" + sql);
      EXPECT_STREQ(e.ClassName(), "EFirebirdDeadlock");
    }
    Rollback();
  }
  ExecuteSQL("UPDATE TTstPai SET Nome = 'Um' WHERE Id = 1");
}

TEST(DatabaseErrorsTest, MessagesOfTheTranslatedErrors) {
  EXPECT_STREQ(ERecordNotFound("Produto não encontrado", 42).what(), "Produto não encontrado (Id Registro = 42)");

  const EForeignKeyViolation fk(
      "violation of FOREIGN KEY constraint \"TTSTFILHO_FK1\" on table \"TTSTFILHO\"\n-Foreign key reference target "
      "does not exist\n-Problematic key value is (\"IDPAI\" = 9)");
  EXPECT_STREQ(fk.what(), "Violação da Chave Estrangeira TTSTFILHO_FK1 da tabela TTSTFILHO !");
  EXPECT_EQ(fk.KeyText(), "\"IDPAI\" = 9");
  const EForeignKeyViolation bare("violation of FOREIGN KEY constraint");
  EXPECT_EQ(bare.ConstraintName(), "");
  EXPECT_EQ(bare.TableName(), "");
}

TEST(DatabaseErrorsTest, LongStatementsWrapAt120Columns) {
  std::string sql = "UPDATE TVdaPedido SET";
  for (int i = 0; i < 30; ++i) sql += " Coluna" + std::to_string(i) + "=" + std::to_string(i * 7) + ",";
  sql +=
      " Obs='um texto entre aspas que passa da margem mas nao pode ser quebrado ao meio de jeito nenhum, "
      "nem aqui' WHERE Id=1";
  const std::string wrapped = WrapText(sql, 120);
  std::string joined;
  size_t start = 0;
  while (true) {
    const size_t end = wrapped.find("\r\n", start);
    const std::string line = wrapped.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (line.find('\'') == std::string::npos) {
      EXPECT_LE(line.size(), 120u) << line;
    }
    joined += line;
    if (end == std::string::npos) break;
    start = end + 2;
  }
  EXPECT_GT(wrapped.find("\r\n"), 0u);
  EXPECT_NE(wrapped.find("'um texto entre aspas que passa da margem mas nao pode ser quebrado ao meio de jeito nenhum, "
                         "nem aqui'"),
            std::string::npos);
  EXPECT_EQ(joined, sql) << "breaks come after a blank, which stays at the line's end";
}

}  // namespace
}  // namespace zyl::test
