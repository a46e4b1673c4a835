#include "foundation/data/Usuario.h"

#include "foundation/data/TableList.h"
#include "foundation/data/ThreadConnectionPool.h"
#include "foundation/util/PasswordScrambler.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/ThreadDatabase.h"

#include <gtest/gtest.h>

namespace {

using zyl::TUsuario;

const char* const kUsuarios = R"sql(
ALTER TABLE TGerUsuario ADD Apelido VARCHAR(20);
INSERT INTO TGerUsuario (IdUsuario, Tipo, Nome, NomeCompleto, Senha, Usuario, IdGrupo, ADM, Ativo, OperadorCaixa,
  IdConta, Email) VALUES (1, 'U', 'JOAO', 'João da Silva', NULL, 'joao ', 10, 'S', 'S', 'S', 7, 'joao@x.com.br');
INSERT INTO TGerUsuario (IdUsuario, Tipo, Nome, Usuario) VALUES (2, 'U', 'MARIA', '');
INSERT INTO TGerUsuario (IdUsuario, Tipo, Nome, Usuario) VALUES (3, 'U', 'PEDRO', '   ');
INSERT INTO TGerUsuario (IdUsuario, Tipo, Nome, Usuario, Ativo) VALUES (4, 'U', 'ANTIGO', 'antigo', 'N');
INSERT INTO TGerUsuario (IdUsuario, Tipo, Nome) VALUES (10, 'G', 'CAIXAS');
INSERT INTO TGerUsuario (IdUsuario, Tipo, Nome, Usuario) VALUES (11, 'U', 'CHEFE', 'ADMINISTRADOR');
)sql";

class UsuarioTest : public ::testing::Test {
protected:
  void SetUp() override {
    path_ = mardo::test::FreshDatabase(kUsuarios);
    db_ = std::make_unique<mardo::test::TThreadDatabase>(path_);
    zyl::TableList().Clear();
    auto att = fb::Attachment::Attach(mardo::test::ParamsFor(path_));
    auto tra = att->StartTransaction();
    att->Execute(*tra, "UPDATE TGerUsuario SET Senha = ? WHERE IdUsuario = 1", {zyl::EncodeStoredPassword("Segredo1")});
    tra->Commit();
  }

  // Column values of a stored user, read by another attachment.
  std::vector<std::string> Linha(int id) {
    auto att = fb::Attachment::Attach(mardo::test::ParamsFor(path_));
    auto tra = att->StartTransaction();
    auto row = att->QueryRow(
        *tra,
        "SELECT Tipo, Nome, COALESCE(NomeCompleto, ''), COALESCE(Senha, ''), COALESCE(Usuario, ''), "
        "COALESCE(IdGrupo, 0), ADM, Ativo, OperadorCaixa, COALESCE(IdConta, 0), COALESCE(Email, '') FROM TGerUsuario "
        "WHERE IdUsuario = ?",
        {int64_t{id}});
    std::vector<std::string> values;
    if (!row) return values;
    for (const fb::Value& v : *row)
      values.push_back(std::holds_alternative<int64_t>(v) ? std::to_string(std::get<int64_t>(v))
                                                          : std::get<std::string>(v));
    return values;
  }

  std::string path_;
  std::unique_ptr<mardo::test::TThreadDatabase> db_;
};

TEST_F(UsuarioTest, TheBuiltInAdministratorNeedsNoDatabase) {
  db_->Main().Close();  // any query would now fail
  std::unique_ptr<TUsuario> admin = TUsuario::Localizar(0);
  ASSERT_TRUE(admin);
  EXPECT_EQ(admin->IdUsuario, 0);
  EXPECT_EQ(admin->Usuario, "ADMINISTRADOR");
  EXPECT_EQ(admin->Nome, "ADMINISTRADOR");
  EXPECT_TRUE(admin->Ativo);
  EXPECT_TRUE(admin->EhAdministrador());
  EXPECT_EQ(admin->State, TUsuario::StateNew);
}

TEST_F(UsuarioTest, LoadsEveryColumnOfItsRow) {
  std::unique_ptr<TUsuario> u = TUsuario::Localizar(1);
  ASSERT_TRUE(u);
  EXPECT_EQ(u->State, TUsuario::StatePersisted);
  EXPECT_FALSE(u->Grupo);
  EXPECT_EQ(u->Nome, "JOAO");
  EXPECT_EQ(u->NomeCompleto, "João da Silva");
  EXPECT_EQ(u->Senha, "SEGREDO1") << "stored passwords read back in upper case";
  EXPECT_EQ(u->Usuario, "joao");
  EXPECT_EQ(u->IdGrupo, 10);
  EXPECT_TRUE(u->ADM);
  EXPECT_TRUE(u->Ativo);
  EXPECT_TRUE(u->OperadorCaixa);
  EXPECT_EQ(u->IdConta, 7);
  EXPECT_EQ(u->Email, "joao@x.com.br");
  EXPECT_FALSE(u->EhAdministrador());

  EXPECT_TRUE(TUsuario::Localizar(10)->Grupo);
  EXPECT_TRUE(TUsuario::Localizar(11)->EhAdministrador());

  std::unique_ptr<TUsuario> copia = TUsuario::CreateComNome("outro");
  u->AssignTo(*copia);
  EXPECT_EQ(copia->Nome, "JOAO");
  EXPECT_EQ(copia->Senha, "SEGREDO1");
  EXPECT_EQ(copia->IdConta, 7);
}

TEST_F(UsuarioTest, ABlankLoginIsTheName) {
  EXPECT_EQ(TUsuario::Localizar(2)->Usuario, "MARIA");
  EXPECT_EQ(TUsuario::Localizar(3)->Usuario, "PEDRO");
  std::unique_ptr<TUsuario> u = zyl::NewRecord<TUsuario>();
  u->CarregarPorNome("PEDRO");
  EXPECT_EQ(u->IdUsuario, 3);
}

TEST_F(UsuarioTest, AMissingIdIsNotFound) {
  EXPECT_EQ(TUsuario::Localizar(99), nullptr);
  std::unique_ptr<TUsuario> u = zyl::NewRecord<TUsuario>();
  try {
    u->Load(99);
    FAIL();
  } catch (const zyl::ERecordNotFound& e) {
    EXPECT_STREQ(e.what(), "Usuário 99 não encontrado!");
  }
}

TEST_F(UsuarioTest, AnInactiveUserIsFoundByIdButNotByLoginOrName) {
  EXPECT_FALSE(TUsuario::Localizar(4)->Ativo);
  for (const char* texto : {"antigo", "ANTIGO"}) {
    std::unique_ptr<TUsuario> u = zyl::NewRecord<TUsuario>();
    try {
      u->CarregarPorNome(texto);
      ADD_FAILURE() << texto;
    } catch (const zyl::ERecordNotFound& e) {
      EXPECT_EQ(e.what(), "Usuário \"" + std::string(texto) + "\" não encontrado");
    }
  }
  std::unique_ptr<TUsuario> u = zyl::NewRecord<TUsuario>();
  u->CarregarPorNome("joao");
  EXPECT_EQ(u->IdUsuario, 1);
  EXPECT_EQ(u->State, TUsuario::StatePersisted);
  u->CarregarPorNome("");
  EXPECT_EQ(u->IdUsuario, 1) << "an empty text does nothing";
}

TEST_F(UsuarioTest, SavingWritesTheLoginAndTheScrambledPassword) {
  std::unique_ptr<TUsuario> u = TUsuario::CreateComNome("ANA");
  u->NomeCompleto = "Ana Souza";
  u->Usuario = "ana.souza";
  u->Senha = "minha senha";
  u->OperadorCaixa = true;
  u->IdGrupo = 10;
  ASSERT_TRUE(u->Save());
  EXPECT_EQ(u->IdUsuario, 12);
  std::vector<std::string> row = Linha(12);
  ASSERT_EQ(row.size(), 11u);
  EXPECT_EQ(row[0], "U");
  EXPECT_EQ(row[1], "ANA");
  EXPECT_EQ(row[3], zyl::EncodeStoredPassword("minha senha"));
  EXPECT_EQ(row[4], "ana.souza") << "the login, not the name";
  EXPECT_EQ((std::vector<std::string>(row.begin() + 5, row.end())),
            (std::vector<std::string>{"10", "N", "S", "S", "0", ""}));

  u->Grupo = true;
  u->Ativo = false;
  ASSERT_TRUE(u->Save());
  row = Linha(12);
  EXPECT_EQ(row[0], "G");
  EXPECT_EQ(row[7], "N");

  std::unique_ptr<TUsuario> lido = TUsuario::Localizar(12);
  EXPECT_EQ(lido->Senha, "MINHA SENHA");
  EXPECT_EQ(lido->Usuario, "ana.souza");
}

// A descendant that stores a column of its own.
class TUsuarioComExtra : public TUsuario {
public:
  using TUsuario::TUsuario;
  std::vector<std::string> chamadas;
  void GravarCamposExtras(zyl::IQueryBuilder& builder) override {
    chamadas.push_back(builder.TableName());
    builder.SetValue("Apelido", "Betinho");
  }
};

TEST_F(UsuarioTest, ExtraColumnsJoinTheStatementBeforeItRuns) {
  std::unique_ptr<TUsuarioComExtra> u = zyl::NewRecord<TUsuarioComExtra>();
  u->Nome = "BETO";
  u->Save();
  EXPECT_EQ(u->chamadas, (std::vector<std::string>{"TGerUsuario"}));
  auto apelido = db_->Main().QueryRow("SELECT Apelido FROM TGerUsuario WHERE IdUsuario = ?", {int64_t{u->IdUsuario}});
  ASSERT_TRUE(apelido);
  EXPECT_EQ(std::get<std::string>((*apelido)[0]), "Betinho");
}

}  // namespace
