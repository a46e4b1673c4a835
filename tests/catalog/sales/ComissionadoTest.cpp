/*
 * Tests the salesperson record against TVdaComissionado and its speciality table. The fixture
 * empties the salesperson table and keeps only speciality type 1 before each test. Its helpers
 * insert rows directly and turn a failing Save into its exception message. The tests cover
 * defaults, name uniqueness, id numbering, password storage, how a speciality maps to a kind,
 * lookups limited to the session's company, copying, clearing and deleting.
 */
#include "catalog/sales/Comissionado.h"

#include "foundation/util/PasswordScrambler.h"
#include "tests/support/SessaoTeste.h"

#include <gtest/gtest.h>

#include <string>

namespace vexa {
namespace {

using mardo::test::SessaoTest;

class ComissionadoTest : public SessaoTest {
protected:
  void SetUp() override {
    SessaoTest::SetUp();
    Limpar({"TVdaComissionado"});
    // Only speciality 1 survives, and the tests rely on it: it is the default speciality and its
    // description is "VENDEDOR".
    Exec("DELETE FROM TVdaComissionadoTipo WHERE Id <> 1");
  }

  // By default the row is active ('S') with speciality 1.
  static void Inserir(int empresa, int id, const std::string& nome, const char* ativo = "S", int especialidade = 1) {
    Exec("INSERT INTO TVdaComissionado (Empresa, IdComissionado, Nome, Ativo, especialidade_id) VALUES (" +
         std::to_string(empresa) + ", " + std::to_string(id) + ", '" + nome + "', '" + ativo + "', " +
         std::to_string(especialidade) + ")");
  }
  static int Linhas() { return Scalar("SELECT COUNT(*) FROM TVdaComissionado").AsInteger(); }

  static std::unique_ptr<TComissionado> Novo(const std::string& nome) {
    auto comissionado = zyl::NewRecord<TComissionado>();
    comissionado->Nome = nome;
    return comissionado;
  }
  // Returns the exception text, or an empty string when the save succeeded, so a case can compare
  // messages directly.
  static std::string MensagemAoGravar(TComissionado& comissionado) {
    try {
      comissionado.Save();
    } catch (const zyl::ZylException& e) {
      return e.what();
    }
    return {};
  }
};

TEST_F(ComissionadoTest, NewSalespersonDefaultsAndToString) {
  // The session's company is copied into each new record, so this one starts in company 3.
  sessao_->Empresa = 3;
  auto comissionado = zyl::NewRecord<TComissionado>();
  EXPECT_EQ(comissionado->Empresa, 3);
  EXPECT_EQ(comissionado->Especialidade.Id, 1);
  EXPECT_EQ(comissionado->Especialidade.Descricao, "VENDEDOR");
  EXPECT_TRUE(comissionado->Ativo);
  EXPECT_EQ(comissionado->Tipo, 1);
  EXPECT_EQ(comissionado->BaseComissao, zyl::Currency::FromInt(100));

  comissionado->Nome = "JOAO";
  comissionado->IdComissionado = 7;
  // The id is zero-padded to three digits (7 gives "007"), a four-digit id prints as it is, and
  // the password never appears.
  EXPECT_EQ(comissionado->ToString(), "007 - JOAO");
  comissionado->IdComissionado = 1234;
  comissionado->Senha = "segredo";
  EXPECT_EQ(comissionado->ToString(), "1234 - JOAO");
}

TEST_F(ComissionadoTest, NameIsUniqueAmongTheCompanysActiveSalespeopleInAnyLetterCase) {
  Inserir(1, 1, "Ana Souza");
  Inserir(1, 2, "BETO", "N");
  Inserir(2, 3, "CARLA");
  struct Case {
    const char* nome;
    bool aceito;
  };
  // Only an active salesperson of the same company blocks a name, whatever the letter case on
  // either side.
  const Case cases[] = {
      {"Ana Souza", false},
      {"ANA SOUZA", false},  // the stored name is not upper case: both sides are compared upper-cased
      {"ana souza", false},
      {"Beto", true},   // the namesake is inactive
      {"carla", true},  // the namesake is of another company
      {"Ana", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nome);
    // Accepted names stay in the table, so each later case is checked against them as well.
    const int antes = Linhas();
    auto novo = Novo(c.nome);
    const std::string mensagem = MensagemAoGravar(*novo);
    if (c.aceito) {
      EXPECT_EQ(mensagem, "");
      EXPECT_EQ(Linhas(), antes + 1);
    } else {
      EXPECT_EQ(mensagem, "Já existe um comissionado com o nome \"" + std::string(c.nome) + "\" !!!");
      EXPECT_EQ(Linhas(), antes);
    }
  }
}

TEST_F(ComissionadoTest, RenameIsTestedButAnUnchangedNameIsNot) {
  // Two active namesakes left by an older program: saving either without renaming still works.
  Inserir(1, 1, "ANA");
  Inserir(1, 2, "Ana");
  Inserir(1, 3, "BETO");
  // Id 2 is saved with its name unchanged, so no name check is made and the two active ANA rows do
  // not stop the save.
  auto ana = TComissionado::BuscarPorId(2);
  ASSERT_TRUE(ana);
  ana->Fone = "1199";
  EXPECT_EQ(MensagemAoGravar(*ana), "");
  EXPECT_EQ(Scalar("SELECT Fone FROM TVdaComissionado WHERE IdComissionado = 2").AsString(), "1199");

  auto beto = TComissionado::BuscarPorId(3);
  // A change that only alters the letter case of its own name does not clash with itself.
  beto->Nome = "Beto";  // its own name in another case
  EXPECT_EQ(MensagemAoGravar(*beto), "");
  beto->Nome = "ana";
  // The failed save leaves the stored name as the previous save left it, "Beto".
  EXPECT_EQ(MensagemAoGravar(*beto), "Já existe um comissionado com o nome \"ana\" !!!");
  EXPECT_EQ(Scalar("SELECT Nome FROM TVdaComissionado WHERE IdComissionado = 3").AsString(), "Beto");

  // Becoming active again is tested as a rename is.
  Exec("UPDATE TVdaComissionado SET Ativo = 'N' WHERE IdComissionado = 1");
  // Id 1 is inactive, so turning it active is checked against the active "Ana" of id 2 and
  // refused.
  auto inativa = TComissionado::BuscarPorId(1);
  inativa->Ativo = true;
  EXPECT_EQ(MensagemAoGravar(*inativa), "Já existe um comissionado com o nome \"ANA\" !!!");
}

TEST_F(ComissionadoTest, IdsAreKeptWhenPresetAndOtherwiseNextOfTheCompany) {
  // A preset id is kept as given. Otherwise the next id is one above the company's highest:
  // company 1 holds 4 and then 20, so DIANA gets 21, while company 2 holds only 9 and ELISA gets
  // 10.
  Inserir(1, 4, "ANA");
  Inserir(2, 9, "BETO");
  auto preset = Novo("CARLA");
  preset->IdComissionado = 20;
  preset->Save();
  EXPECT_EQ(preset->IdComissionado, 20);
  auto proximo = Novo("DIANA");
  proximo->Save();
  EXPECT_EQ(proximo->IdComissionado, 21);
  EXPECT_EQ(proximo->State, zyl::TActiveRecord::StatePersisted);

  sessao_->Empresa = 2;
  auto outraEmpresa = Novo("ELISA");
  outraEmpresa->Save();
  EXPECT_EQ(outraEmpresa->IdComissionado, 10);
}

TEST_F(ComissionadoTest, SavedFieldsReadBackWithPasswordsInTheirCase) {
  auto comissionado = Novo("D'Ávila");
  comissionado->Endereco = "Rua A";
  comissionado->Fone = "11 3333";
  comissionado->Senha = "garcom";
  comissionado->FPSenha = "Farm4:cia";
  comissionado->FPLogin = "dav";
  comissionado->Produto1 = 12.5;
  comissionado->Servico2 = 3.25;
  comissionado->RecebeComissaoPorServico = true;
  comissionado->Gerente = true;
  comissionado->TempoSenha = 30;
  comissionado->IdGrupoComissao = 4;
  comissionado->Save();

  const std::string where =
      " FROM TVdaComissionado WHERE IdComissionado = " + std::to_string(comissionado->IdComissionado);
  // The password column holds the built-in-key encoding of "garcom", and loading decodes it back
  // to the plain text.
  EXPECT_EQ(Scalar("SELECT Senha" + where).AsString(),
            zyl::EncodeStoredPassword("garcom", zyl::ScramblerSettings().BuiltInKey));
  EXPECT_EQ(Scalar("SELECT Usuario" + where).AsString(), "Caixa Sete");
  // Without a linked user the column is stored as NULL.
  EXPECT_TRUE(Scalar("SELECT IdUsuarioVinculado" + where).IsNull());

  auto lido = TComissionado::BuscarPorId(comissionado->IdComissionado);
  ASSERT_TRUE(lido);
  EXPECT_EQ(lido->Nome, "D'Ávila");
  EXPECT_EQ(lido->Senha, "garcom");
  EXPECT_EQ(lido->FPSenha, "Farm4:cia");
  EXPECT_EQ(lido->FPLogin, "dav");
  EXPECT_EQ(lido->Produto1, 12.5);
  EXPECT_EQ(lido->Servico2, 3.25);
  // Flags that were never set read back as false.
  EXPECT_FALSE(lido->RecebeComissaoPorProduto);
  EXPECT_TRUE(lido->RecebeComissaoPorServico);
  EXPECT_TRUE(lido->Gerente);
  EXPECT_FALSE(lido->UtilizaCaixa);
  EXPECT_EQ(lido->TempoSenha, 30);
  EXPECT_EQ(lido->IdGrupoComissao, 4);
  EXPECT_EQ(lido->Especialidade.Descricao, "VENDEDOR");
  EXPECT_EQ(lido->Tipo, 1);

  // Saved again, the stored password does not change.
  lido->Save();
  EXPECT_EQ(Scalar("SELECT Senha" + where).AsString(),
            zyl::EncodeStoredPassword("garcom", zyl::ScramblerSettings().BuiltInKey));
}

TEST_F(ComissionadoTest, SpecialityDecidesTheKindAndMustExist) {
  Exec("INSERT INTO TVdaComissionadoTipo (Id, Descricao) VALUES (3, 'GARCOM')");
  Inserir(1, 1, "ANA", "S", 3);
  Inserir(1, 2, "BETO", "S", 5);
  auto ana = TComissionado::BuscarPorId(1);
  ASSERT_TRUE(ana);
  // Speciality 3 gives kind 2, while the default speciality 1 gives kind 1.
  EXPECT_EQ(ana->Tipo, 2);
  EXPECT_EQ(ana->Especialidade.Id, 3);
  EXPECT_EQ(ana->Especialidade.Descricao, "GARCOM");

  // Speciality 5 has no row, so the lookup returns nothing and Load throws ERecordNotFound.
  EXPECT_FALSE(TComissionado::BuscarPorId(2));
  auto beto = zyl::NewRecord<TComissionado>();
  try {
    beto->Load(2);
    FAIL() << "loaded without its speciality";
  } catch (const zyl::ERecordNotFound& e) {
    EXPECT_STREQ(e.what(), "Comissionado 2 não encontrado !!!");
  }
}

TEST_F(ComissionadoTest, LookupsByIdAndCompany) {
  Inserir(1, 0, "ZERO");
  Inserir(2, 5, "OUTRA");
  // A row with id 0 exists, yet the lookup returns nothing; lookups also see only the session's
  // company, so id 5 appears once the company is 2.
  EXPECT_FALSE(TComissionado::BuscarPorId(0));  // not even the row numbered 0 is read
  EXPECT_FALSE(TComissionado::BuscarPorId(5));  // another company's
  EXPECT_FALSE(TComissionado::BuscarPorId(-1));
  sessao_->Empresa = 2;
  auto outra = TComissionado::BuscarPorId(5);
  ASSERT_TRUE(outra);
  EXPECT_EQ(outra->Nome, "OUTRA");
}

TEST_F(ComissionadoTest, CopyLimparAndDelete) {
  Inserir(1, 1, "ANA");
  auto ana = TComissionado::BuscarPorId(1);
  ana->Tipo = 2;
  ana->BaseComissao = zyl::Currency::FromInt(80);
  ana->Produto2 = 1.5;
  ana->Senha = "x";
  // The copy takes every field set above, the password included.
  auto copia = TComissionado::CreateCopia(*ana);
  EXPECT_EQ(copia->IdComissionado, 1);
  EXPECT_EQ(copia->Nome, "ANA");
  EXPECT_EQ(copia->Tipo, 2);
  EXPECT_EQ(copia->BaseComissao, zyl::Currency::FromInt(80));
  EXPECT_EQ(copia->Produto2, 1.5);
  EXPECT_EQ(copia->Senha, "x");

  // Limpar resets the id and name and sets the kind back to 1, but leaves the commission rate
  // Produto2 as it was.
  copia->Limpar();
  EXPECT_EQ(copia->IdComissionado, 0);
  EXPECT_EQ(copia->Nome, "");
  EXPECT_EQ(copia->Tipo, 1);
  EXPECT_EQ(copia->Produto2, 1.5);

  ana->State = zyl::TActiveRecord::StateDeleted;
  // After being marked deleted, the salesperson is removed by Save, leaving no rows.
  ana->Save();
  EXPECT_EQ(Linhas(), 0);
}

}  // namespace
}  // namespace vexa
