#pragma once

// Domain records need a database with the pool on it and a session naming their company and user. This
// fixture gives a test suite both: a fresh database per suite, the main connection on the main thread, and
// a session of company 1 and user 7 that a test may change.

#include "foundation/data/Connection.h"
#include "foundation/data/DatabaseConfig.h"
#include "foundation/data/Parametros.h"
#include "foundation/data/Query.h"
#include "foundation/data/SessaoAtiva.h"
#include "foundation/data/TableList.h"
#include "foundation/data/ThreadConnectionPool.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/ThreadDatabase.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace mardo::test {

class TSessaoTeste : public zyl::ISessaoAtiva {
public:
  std::atomic<int32_t> Empresa{1};
  std::atomic<int32_t> Usuario{7};

  int32_t IdEmpresa() const override { return Empresa; }
  int32_t IdUsuario() const override { return Usuario; }
  std::string Login = "CAIXA7";

  std::string LoginUsuario() const override { return Login; }
  std::string NomeUsuario() const override { return "Caixa Sete"; }
  std::string NomeTerminal() const override { return "TESTE"; }
  std::string NomeEstacao() const override { return "TESTE"; }
  std::string TextoAdicional() const override { return {}; }
  zyl::TListaAuditoria ListaAuditoria() const override { return {}; }
  void Garantir(int32_t, int32_t) override {}
};

class SessaoTest : public ::testing::Test {
public:
  static void SetUpTestSuite() {
    path_ = FreshDatabase();
    auto config = zyl::NewDatabaseConfig("", 0, path_, "SYSDBA", "");
    db_ = std::make_unique<TThreadDatabase>(zyl::NewFirebirdConnection(*config));
    zyl::TableList().Clear();  // tables cached from another suite's database
  }
  static void TearDownTestSuite() {
    zyl::SetSessaoAtiva(nullptr);
    db_.reset();
  }

protected:
  void SetUp() override {
    sessao_ = std::make_shared<TSessaoTeste>();
    zyl::SetSessaoAtiva(sessao_);
  }
  void TearDown() override { zyl::SetSessaoAtiva(nullptr); }

  static zyl::TSQLConnection& Main() { return db_->Main(); }
  static const std::string& Path() { return path_; }

  static void Exec(const std::string& sql) { Main().ExecuteDirect(sql); }
  static void Limpar(std::initializer_list<const char*> tables) {
    for (const char* table : tables) Exec(std::string("DELETE FROM ") + table);
  }
  // The first column of the first row; Empty when there is none.
  static zyl::Variant Scalar(const std::string& sql) { return zyl::QueryScalar(sql); }
  // The first column of every row, as text.
  static std::vector<std::string> Coluna(const std::string& sql) {
    std::vector<std::string> valores;
    zyl::IQueryPtr query = zyl::NewQuery();
    query->Open(sql);
    for (; !query->Eof(); query->Next()) valores.push_back(query->Fields().at(0).AsString());
    return valores;
  }

  std::shared_ptr<TSessaoTeste> sessao_;

private:
  static inline std::string path_;
  static inline std::unique_ptr<TThreadDatabase> db_;
};

// The same, with the session's parameter set of company 1 and user 7, whose values a test sets in memory.
class SessaoComParametrosTest : public SessaoTest {
protected:
  void SetUp() override {
    SessaoTest::SetUp();
    zyl::SetParametrosSessao(std::make_shared<zyl::TParametros>(1, 7, "ESTACAO-TESTE"));
  }
  void TearDown() override {
    zyl::SetParametrosSessao(nullptr);
    SessaoTest::TearDown();
  }

  // In memory only: nothing of the test reaches TGerParametros.
  static void Parametro(zyl::TParametroEnum numero, const zyl::Variant& valor) {
    zyl::Parametro(numero)->SetValor(valor);
  }
};

}  // namespace mardo::test
