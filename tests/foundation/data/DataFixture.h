#pragma once

// A database for the data-layer tests: the schema plus test tables, a main connection on the main
// thread and the process-wide pool on it, as the database manager leaves them.

#include "foundation/data/Connection.h"
#include "foundation/data/DatabaseConfig.h"
#include "foundation/data/TableList.h"
#include "foundation/data/ThreadConnectionPool.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/ThreadDatabase.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace zyl::test {

// Test tables with a column of every kind the builder renders, NOT NULL and nullable.
inline const char* const kTestTables = R"sql(
CREATE TABLE TTstPai (
  Id INTEGER NOT NULL,
  Nome VARCHAR(30),
  CONSTRAINT TTSTPAI_PK PRIMARY KEY (Id)
);
CREATE TABLE TTstFilho (
  Id INTEGER NOT NULL,
  IdPai INTEGER,
  CONSTRAINT TTSTFILHO_PK PRIMARY KEY (Id),
  CONSTRAINT TTSTFILHO_FK1 FOREIGN KEY (IdPai) REFERENCES TTstPai (Id)
);
CREATE TABLE TTstTipos (
  Id INTEGER NOT NULL,
  Empresa INTEGER NOT NULL,
  Codigo SMALLINT NOT NULL,
  Grande BIGINT,
  IdRef INTEGER,
  Nome VARCHAR(10) NOT NULL,
  Apelido VARCHAR(10),
  Sigla CHAR(2),
  Ativo CHAR(1) DEFAULT 'S' NOT NULL,
  Valor NUMERIC(15,2) NOT NULL,
  Preco NUMERIC(15,4),
  Desconto NUMERIC(9,2),
  Fator NUMERIC(9,3) NOT NULL,
  Taxa DOUBLE PRECISION,
  Peso FLOAT NOT NULL,
  Emissao DATE NOT NULL,
  Entrega DATE,
  Criado TIMESTAMP NOT NULL,
  Alterado TIMESTAMP,
  Hora TIME NOT NULL,
  Saida TIME,
  Obs BLOB SUB_TYPE TEXT,
  Texto BLOB SUB_TYPE TEXT NOT NULL,
  Descricao VARCHAR(60) CHARACTER SET WIN1252,
  Rotulo VARCHAR(10) CHARACTER SET UTF8,
  CONSTRAINT TTSTTIPOS_PK PRIMARY KEY (Empresa, Id)
);
CREATE TABLE TTstFilaImpressao (
  Fila INTEGER NOT NULL,
  IdPedido INTEGER NOT NULL,
  IdItem INTEGER NOT NULL
);
CREATE TABLE TTstExcecao (
  Codigo INTEGER NOT NULL,
  Excecao VARCHAR(10) NOT NULL,
  Valor NUMERIC(15,2)
);
CREATE GENERATOR GEN_TTSTPAI_ID;
INSERT INTO TTstPai (Id, Nome) VALUES (1, 'Um');
INSERT INTO TTstPai (Id, Nome) VALUES (2, 'Dois');
INSERT INTO TTstPai (Id, Nome) VALUES (3, 'Três');
INSERT INTO TTstFilho (Id, IdPai) VALUES (1, 1);
)sql";

class DataTest : public ::testing::Test {
public:
  static void SetUpTestSuite() {
    path_ = mardo::test::FreshDatabase(kTestTables);
    auto config = NewDatabaseConfig("", 0, path_, "SYSDBA", "");
    db_ = std::make_unique<mardo::test::TThreadDatabase>(NewFirebirdConnection(*config));
    TableList().Clear();  // another suite's database may have had tables of the same names
  }
  static void TearDownTestSuite() { db_.reset(); }

protected:
  static TSQLConnection& Main() { return db_->Main(); }
  static TThreadConnectionPool& Pool() { return db_->Pool(); }
  static const std::string& Path() { return path_; }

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

  // User attachments the engine sees now (system attachments such as the garbage collector excluded).
  static int64_t UserAttachments() {
    auto probe = fb::Attachment::Attach(mardo::test::ParamsFor(Path()));
    auto tra = probe->StartTransaction();
    auto row = probe->QueryRow(*tra, "SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$SYSTEM_FLAG = 0");
    return std::get<int64_t>((*row)[0]) - 1;  // less the probe itself
  }

private:
  static inline std::string path_;
  static inline std::unique_ptr<mardo::test::TThreadDatabase> db_;
};

}  // namespace zyl::test
