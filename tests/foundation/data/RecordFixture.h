#pragma once

// Sample records over test tables of their own, written the way domain records are, and a database with the
// pool on it for the record and collection tests.

#include "foundation/data/ActiveCollection.h"
#include "foundation/data/ActiveRecord.h"
#include "foundation/data/Connection.h"
#include "foundation/data/DatabaseConfig.h"
#include "foundation/data/TableList.h"
#include "foundation/data/ThreadConnectionPool.h"
#include "foundation/util/Strings.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/ThreadDatabase.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace zyl::test {

inline const char* const kRecordTables = R"sql(
CREATE TABLE TTstBanco (
  Empresa INTEGER NOT NULL,
  Id INTEGER NOT NULL,
  Nome VARCHAR(40) NOT NULL,
  Codigo CHAR(3),
  Ativo CHAR(1) DEFAULT 'S' NOT NULL,
  Saldo NUMERIC(15,2),
  Taxa DOUBLE PRECISION,
  Abertura DATE,
  Tipo SMALLINT,
  Observacao BLOB SUB_TYPE TEXT,
  CONSTRAINT TTSTBANCO_PK PRIMARY KEY (Empresa, Id)
);
CREATE TABLE TTstAgencia (
  Id INTEGER NOT NULL,
  Empresa INTEGER NOT NULL,
  IdBanco INTEGER NOT NULL,
  CONSTRAINT TTSTAGENCIA_PK PRIMARY KEY (Id),
  CONSTRAINT TTSTAGENCIA_FK1 FOREIGN KEY (Empresa, IdBanco) REFERENCES TTstBanco (Empresa, Id)
);
CREATE TABLE TTstMoeda (
  Sigla VARCHAR(20) NOT NULL,
  Nome VARCHAR(20),
  CONSTRAINT TTSTMOEDA_PK PRIMARY KEY (Sigla)
);
)sql";

enum class TTipoBanco : int16_t { Comercial = 0, Cooperativa = 1, Digital = 2 };

// A record as the domain writes them: key (Empresa, Id), MAX + 1 ids per company, validation with one
// message per problem, insert at state 0, update at 1, delete at 3.
class TTstBanco : public TActiveRecord {
public:
  using TActiveRecord::TActiveRecord;

  int32_t Empresa = 1;
  int32_t Id = 0;
  std::string Nome;
  bool Ativo = true;
  Currency Saldo;
  double Taxa = 0;
  TDateTime Abertura;
  TTipoBanco Tipo = TTipoBanco::Comercial;
  std::string Observacao;

  const std::string& GetCodigo() const { return codigo_; }
  void SetCodigo(const std::string& value) { codigo_ = value; }

  int Refreshes = 0;

  std::string TableName() const override { return "TTstBanco"; }

  const TRecordFields& FieldTable() const override {
    static const TRecordFields fields{
        Column("Empresa", &TTstBanco::Empresa), Column("Id", &TTstBanco::Id),
        Column("Nome", &TTstBanco::Nome),       Column("Codigo", &TTstBanco::GetCodigo, &TTstBanco::SetCodigo),
        Column("Ativo", &TTstBanco::Ativo),     Column("Saldo", &TTstBanco::Saldo),
        Column("Taxa", &TTstBanco::Taxa),       Column("Abertura", &TTstBanco::Abertura),
        Column("Tipo", &TTstBanco::Tipo),       Column("Observacao", &TTstBanco::Observacao),
    };
    return fields;
  }

  TPrimaryKey GetPrimaryKey() const override { return MakePrimaryKey({"Empresa", Empresa, "Id", Id}); }

  bool Validate() override {
    TErrorList& errors = GetErrors();
    errors.Clear();
    if (Nome.empty()) errors.Add("Nome do banco não informado");
    if (!codigo_.empty() && codigo_.size() != 3) errors.AddWithCode(2, "Código do banco deve ter 3 dígitos");
    if (Saldo < Currency()) errors.AddWithCode(3, "Saldo inicial não pode ser negativo");
    return errors.Count() == 0;
  }

  bool Save() override {
    CheckValid();
    TQueryBuilder& builder = GetQueryBuilder();
    if (State == StateDeleted) {
      Delete();
      return true;
    }
    if (State > StatePersisted) return true;
    if (State == StatePersisted) {
      builder.Init(TQueryBuilderKind::Update, TableName());
      ApplyPrimaryKey(GetPrimaryKey(), &IQueryBuilder::Where, builder);
      ApplyFieldValues(builder, {"Empresa", "Id"});
    } else {
      Id = static_cast<int32_t>(NextId(TableName(), "Id", Empresa));
      builder.Init(TQueryBuilderKind::Insert, TableName());
      ApplyFieldValues(builder);
    }
    builder.Execute();
    State = StatePersisted;
    return true;
  }

  void Load(int64_t id) override {
    if (id == 0) {
      Id = 0;
      Nome.clear();
      return;
    }
    IQuery& query = GetQuery();
    query.OpenFmt("SELECT * FROM TTstBanco WHERE Empresa = %d AND Id = %d", Empresa, id);
    if (query.IsEmpty()) throw ERecordNotFound("Banco não encontrado", id);
    LoadFromDataSet(query);
    TActiveRecord::Load(id);
  }

  TActiveRecord& Refresh() override {
    ++Refreshes;
    return TActiveRecord::Refresh();
  }

private:
  std::string codigo_;
};

// A record keyed by a text.
class TTstMoeda : public TActiveRecord {
public:
  using TActiveRecord::TActiveRecord;
  std::string Sigla;
  std::string Nome;
  std::string TableName() const override { return "TTstMoeda"; }
  const TRecordFields& FieldTable() const override {
    static const TRecordFields fields{Column("Sigla", &TTstMoeda::Sigla), Column("Nome", &TTstMoeda::Nome)};
    return fields;
  }
  TPrimaryKey GetPrimaryKey() const override { return MakePrimaryKey({"Sigla", Sigla}); }
};

// A dataset of rows in memory, for the dataset exchanges that are no query.
class TMemoryDataSet : public IEditableDataSet {
public:
  explicit TMemoryDataSet(std::vector<std::string> fieldNames) : names_(std::move(fieldNames)) {}

  std::vector<std::map<std::string, Variant>> Rows;
  int Posts = 0;

  void Append() override {
    Rows.emplace_back();
    row_ = Rows.size() - 1;
  }
  void Post() override { ++Posts; }
  void Next() override { ++row_; }
  void First() override { row_ = 0; }
  bool Active() const override { return true; }
  std::vector<TField>& Fields() override { return noFields_; }
  TField& FieldByName(const std::string& name) override { throw EDatabaseError("sem TField: " + name); }
  bool Bof() const override { return row_ == 0; }
  bool Eof() const override { return row_ >= Rows.size(); }
  int32_t RecNo() const override { return static_cast<int32_t>(row_) + 1; }
  bool IsEmpty() const override { return Rows.empty(); }
  int32_t RecordCount() override { return static_cast<int32_t>(Rows.size()); }
  bool FieldExists(const std::string& name) const override { return Index(name) >= 0; }
  Variant GetFieldValue(const std::string& name) override {
    auto it = Rows.at(row_).find(names_.at(static_cast<size_t>(Index(name))));
    return it == Rows.at(row_).end() ? Variant::Null() : it->second;
  }
  void SetFieldValue(const std::string& name, const Variant& value) override {
    Rows.at(row_)[names_.at(static_cast<size_t>(Index(name)))] = value;
  }
  void Open() override { row_ = 0; }
  size_t Row() const { return row_; }

private:
  int Index(const std::string& name) const {
    for (size_t i = 0; i < names_.size(); ++i)
      if (AsciiSameText(names_[i], name)) return static_cast<int>(i);
    return -1;
  }
  std::vector<std::string> names_;
  std::vector<TField> noFields_;
  size_t row_ = 0;
};

// A fresh database with the record tables, the main connection on the main thread and the pool on it.
class RecordTest : public ::testing::Test {
public:
  static void SetUpTestSuite() {
    path_ = mardo::test::FreshDatabase(kRecordTables);
    auto config = NewDatabaseConfig("", 0, path_, "SYSDBA", "");
    db_ = std::make_unique<mardo::test::TThreadDatabase>(NewFirebirdConnection(*config));
    TableList().Clear();  // other suites of this program cache tables of other databases
  }
  static void TearDownTestSuite() { db_.reset(); }

protected:
  void SetUp() override {
    for (const char* table : {"TTstAgencia", "TTstBanco", "TTstMoeda"})
      Main().ExecuteDirect(std::string("DELETE FROM ") + table);
  }

  static TSQLConnection& Main() { return db_->Main(); }
  static TThreadConnectionPool& Pool() { return db_->Pool(); }

  static int64_t Scalar(const std::string& sql) {
    auto row = Main().QueryRow(sql);
    return row ? std::get<int64_t>((*row)[0]) : -1;
  }

  // A bank row written without the record.
  static void InsertBanco(int empresa, int id, const std::string& nome) {
    Main().ExecuteDirect("INSERT INTO TTstBanco (Empresa, Id, Nome) VALUES (?, ?, ?)",
                         {int64_t{empresa}, int64_t{id}, nome});
  }

  // Runs work on a new thread and waits for it; failures inside surface as test failures.
  static void OnWorker(const std::function<void()>& work) {
    std::thread worker([&] {
      try {
        work();
      } catch (const std::exception& e) {
        ADD_FAILURE() << "worker raised: " << e.what();
      }
    });
    worker.join();
  }

private:
  static inline std::string path_;
  static inline std::unique_ptr<mardo::test::TThreadDatabase> db_;
};

}  // namespace zyl::test
