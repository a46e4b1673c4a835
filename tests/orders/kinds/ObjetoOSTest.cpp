/*
 * Tests the service-order object record and its model, type and brand records against a seeded
 * database. The fixture holds brand 3, type 4, model 6 and object 40; each test loads, edits or
 * creates records, calls Save, then checks rows with Texto and Inteiro or reloads them. An object
 * holds a model, which holds a brand and a type, so saving an object can also insert or update
 * those three. New ids come from the table's maximum plus one, the inserting user is kept from the
 * insert onward, and a plate may be held by one object at most.
 */
#include "orders/kinds/ObjetoOS.h"
#include "tests/catalog/CatalogoTeste.h"
#include "tests/catalog/parties/CadastroFixture.h"
#include "tests/support/CaseName.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace vexa {
namespace {

using ::testing::StrEq;
using ::testing::ThrowsMessage;

class ObjetoOSTest : public test::CadastroTest {
protected:
  // Rows are cleared dependents first and reseeded, so the chain from object 40 to model 6, type 4
  // and brand 3 exists in every test. Object 40 has no owner (IdCliente 0) and was inserted by
  // user 1.
  void SetUp() override {
    CadastroTest::SetUp();
    Limpar({"TOrdemObjeto", "TOrdemModelo", "TOrdemObjetoTipo", "TOrdemMarca"});
    Exec("INSERT INTO TOrdemMarca (IdMarca, DESCRICAO, IdUsuario) VALUES (3, 'HONDA', 1)");
    Exec("INSERT INTO TOrdemObjetoTipo (IdTipo, Descricao, IdCategoria, IdUsuario) VALUES (4, 'MOTO', 2, 1)");
    Exec("INSERT INTO TOrdemModelo (IdModelo, Descricao, IdTipo, IdMarca, IdUsuario) VALUES (6, 'CG 160', 4, 3, 1)");
    Exec(
        "INSERT INTO TOrdemObjeto (IdObjeto, Descricao, IdModelo, Placa, IdCliente, IdUsuario) VALUES (40, "
        "'MOTO DO JOSE', 6, 'QBX1A23', 0, 1)");
  }

  // The plate is passed as given, so an empty string gives an object without a plate. Loading
  // model 6 gives the object an existing model, so its save needs no new model.
  static std::unique_ptr<TObjetoOS> NovoObjeto(const std::string& placa) {
    std::unique_ptr<TObjetoOS> objeto = zyl::NewRecord<TObjetoOS>();
    objeto->Descricao = "OBJETO " + placa;
    objeto->Placa = placa;
    objeto->Modelo().Load(6);
    return objeto;
  }
  static std::string Texto(const std::string& sql) { return Scalar(sql).AsString(); }
  static int Inteiro(const std::string& sql) { return Scalar(sql).AsInteger(); }
};

// ---- objects -------------------------------------------------------------------------------------------

TEST_F(ObjetoOSTest, ANewObjectIsStoredWithItsColumnsTheNextIdAndTheInsertingUser) {
  std::unique_ptr<TObjetoOS> objeto = NovoObjeto("RTY4B56");
  objeto->Generico = true;
  objeto->Tipo = "VEICULO";
  objeto->Obs = "RISCO NA PORTA";
  objeto->Combustivel = 2;
  objeto->CapPotCil = "160CC";
  objeto->NumSerie = "SN-77";
  objeto->Capacidade = "2 PESSOAS";
  objeto->AnoFabr = "2021";
  objeto->AnoMode = "2022";
  objeto->ED = "ED-1";
  objeto->NumInMetro = "INM-9";
  objeto->Cor = "VERMELHA";
  objeto->Chassi = "9C2KC1670MR000001";
  objeto->IdCliente = 15;
  objeto->NumPatrimonio = 7;
  objeto->Save();

  // The id is 41, one past object 40, and IdUsuario takes the session user, 7, since the test set
  // none.
  EXPECT_EQ(objeto->IdObjeto, 41);
  EXPECT_EQ(objeto->IdUsuario, 7);
  EXPECT_EQ(objeto->State, zyl::TActiveRecord::StatePersisted);
  // The boolean Generico is stored as S.
  EXPECT_EQ(Texto("SELECT Generico FROM TOrdemObjeto WHERE IdObjeto = 41"), "S");
  EXPECT_EQ(Inteiro("SELECT IdUsuario FROM TOrdemObjeto WHERE IdObjeto = 41"), 7);

  std::unique_ptr<TObjetoOS> lido = zyl::NewRecord<TObjetoOS>();
  lido->Load(41);
  EXPECT_TRUE(lido->Generico);
  EXPECT_EQ(lido->Tipo, "VEICULO");
  EXPECT_EQ(lido->Descricao, "OBJETO RTY4B56");
  EXPECT_EQ(lido->Obs, "RISCO NA PORTA");
  EXPECT_EQ(lido->Combustivel, 2);
  EXPECT_EQ(lido->CapPotCil, "160CC");
  EXPECT_EQ(lido->NumSerie, "SN-77");
  EXPECT_EQ(lido->Capacidade, "2 PESSOAS");
  EXPECT_EQ(lido->AnoFabr, "2021");
  EXPECT_EQ(lido->AnoMode, "2022");
  EXPECT_EQ(lido->ED, "ED-1");
  EXPECT_EQ(lido->NumInMetro, "INM-9");
  EXPECT_EQ(lido->Cor, "VERMELHA");
  EXPECT_EQ(lido->Chassi, "9C2KC1670MR000001");
  EXPECT_EQ(lido->Placa, "RTY4B56");
  EXPECT_EQ(lido->IdCliente, 15);
  EXPECT_EQ(lido->NumPatrimonio, 7);
  EXPECT_EQ(lido->Modelo().IdModelo, 6);
  EXPECT_EQ(lido->Modelo().Descricao, "CG 160");
  // Equals holds between the reloaded record and the one saved, after every compared field came
  // back unchanged.
  EXPECT_TRUE(lido->Equals(*objeto));
}

// Changing the session user to 9 before the update does not reach IdUsuario, which keeps the 1 of
// the insert, and the update adds no row.
TEST_F(ObjetoOSTest, AnUpdateWritesTheColumnsButKeepsTheInsertingUser) {
  std::unique_ptr<TObjetoOS> objeto = zyl::NewRecord<TObjetoOS>();
  objeto->Load(40);
  sessao_->Usuario = 9;
  objeto->Cor = "PRETA";
  objeto->IdCliente = 16;
  objeto->Save();

  EXPECT_EQ(Texto("SELECT Cor FROM TOrdemObjeto WHERE IdObjeto = 40"), "PRETA");
  EXPECT_EQ(Inteiro("SELECT IdCliente FROM TOrdemObjeto WHERE IdObjeto = 40"), 16);
  EXPECT_EQ(Inteiro("SELECT IdUsuario FROM TOrdemObjeto WHERE IdObjeto = 40"), 1);
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TOrdemObjeto"), 1);
}

// A plate belongs to one object: a new one and an update alike are refused when another object holds it.
TEST_F(ObjetoOSTest, APlateThatAnotherObjectHoldsIsRefused) {
  const std::string mensagem = "Já existe um veículo cadastrado com a placa \"QBX1A23\"";
  std::unique_ptr<TObjetoOS> novo = NovoObjeto("QBX1A23");
  EXPECT_THAT([&] { novo->Save(); }, ThrowsMessage<zyl::EValidationError>(StrEq(mensagem)));
  // The refused insert leaves IdObjeto at 0, so no id was taken.
  EXPECT_EQ(novo->IdObjeto, 0);

  std::unique_ptr<TObjetoOS> outro = NovoObjeto("RTY4B56");
  outro->Save();
  outro->Placa = "QBX1A23";
  EXPECT_THAT([&] { outro->Save(); }, ThrowsMessage<zyl::EValidationError>(StrEq(mensagem)));
  // The refused update leaves the stored plate unchanged, and object 40 remains the only holder of
  // the contested plate.
  EXPECT_EQ(Texto("SELECT Placa FROM TOrdemObjeto WHERE IdObjeto = " + std::to_string(outro->IdObjeto)), "RTY4B56");
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TOrdemObjeto WHERE Placa = 'QBX1A23'"), 1);
}

// Object 40 saved with its own plate passes, so the check does not count the object's own row.
// Empty plates are stored as NULL, and two objects without a plate are both accepted.
TEST_F(ObjetoOSTest, AnObjectKeepsItsOwnPlateAndObjectsWithoutPlateAreMany) {
  std::unique_ptr<TObjetoOS> objeto = zyl::NewRecord<TObjetoOS>();
  objeto->Load(40);
  objeto->Descricao = "MOTO DO JOSÉ";
  EXPECT_NO_THROW(objeto->Save());

  for (int i = 0; i < 2; ++i) EXPECT_NO_THROW(NovoObjeto("")->Save());
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TOrdemObjeto WHERE Placa IS NULL"), 2);
}

// The plate reaches the lookup as a bound value: a quote is part of the plate, not of the statement.
TEST_F(ObjetoOSTest, APlateWithAQuoteIsComparedAsItStands) {
  NovoObjeto("AB'C1")->Save();
  std::unique_ptr<TObjetoOS> repetido = NovoObjeto("AB'C1");
  EXPECT_THAT([&] { repetido->Save(); },
              ThrowsMessage<zyl::EValidationError>(StrEq("Já existe um veículo cadastrado com a placa \"AB'C1\"")));
  // This plate matches no stored plate, so it is accepted and stored.
  EXPECT_NO_THROW(NovoObjeto("X' OR '1'='1")->Save());
  // Longer than the column, a plate is compared as it is stored: its first ten characters.
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TOrdemObjeto WHERE Placa = 'X'' OR ''1''='"), 1);
  // Its first ten characters equal those just stored, so it is refused even though the full
  // strings differ.
  EXPECT_THROW(NovoObjeto("X' OR '1'='2")->Save(), zyl::EValidationError);
}

// With StateDeleted, Save neither writes the colour change nor removes the row: object 40 still
// exists with Cor NULL.
TEST_F(ObjetoOSTest, AnObjectMarkedForDeletionWritesNothing) {
  std::unique_ptr<TObjetoOS> objeto = zyl::NewRecord<TObjetoOS>();
  objeto->Load(40);
  objeto->Cor = "AZUL";
  objeto->State = zyl::TActiveRecord::StateDeleted;
  objeto->Save();
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TOrdemObjeto WHERE IdObjeto = 40 AND Cor IS NULL"), 1);
}

// Object 50 has no model and no plate, so loading it over object 40 must reset the nested model
// and its brand rather than keep model 6.
TEST_F(ObjetoOSTest, LoadingAnObjectWithoutModelEmptiesTheModelHeld) {
  Exec("INSERT INTO TOrdemObjeto (IdObjeto, Descricao) VALUES (50, 'SEM MODELO')");
  std::unique_ptr<TObjetoOS> objeto = zyl::NewRecord<TObjetoOS>();
  objeto->Load(40);
  ASSERT_EQ(objeto->Modelo().IdModelo, 6);
  objeto->Load(50);
  EXPECT_EQ(objeto->Modelo().IdModelo, 0);
  EXPECT_EQ(objeto->Modelo().Descricao, "");
  EXPECT_EQ(objeto->Modelo().Marca().IdMarca, 0);
  EXPECT_EQ(objeto->Placa, "");
}

// Assign copies the nested model with its brand and type, not only the model id.
TEST_F(ObjetoOSTest, AssignCopiesEveryFieldAndTheModel) {
  std::unique_ptr<TObjetoOS> objeto = zyl::NewRecord<TObjetoOS>();
  objeto->Load(40);
  std::unique_ptr<TObjetoOS> copia = zyl::NewRecord<TObjetoOS>();
  copia->Assign(*objeto);
  EXPECT_EQ(copia->IdObjeto, 40);
  EXPECT_EQ(copia->Descricao, "MOTO DO JOSE");
  EXPECT_EQ(copia->Placa, "QBX1A23");
  EXPECT_EQ(copia->Modelo().IdModelo, 6);
  EXPECT_EQ(copia->Modelo().Descricao, "CG 160");
  EXPECT_EQ(copia->Modelo().Marca().Descricao, "HONDA");
  EXPECT_EQ(copia->Modelo().Tipo().IdCategoria, 2);
}

// GetCliente looks the customer up by the current IdCliente on each call, so changing IdCliente
// between calls changes the customer returned. An IdCliente of 0 gives an empty customer, and an
// id with no row throws ERecordNotFound.
TEST_F(ObjetoOSTest, TheCustomerFollowsIdClienteOnEveryRequest) {
  Exec("INSERT INTO TGerPessoa (IdPessoa, Nome, CPFCNPJ) VALUES (15, 'JOSÉ DA SILVA', '52998224725')");
  Exec("INSERT INTO TGerPessoa (IdPessoa, Nome, CPFCNPJ) VALUES (16, 'MARIA SOUZA', '11144477735')");
  std::unique_ptr<TObjetoOS> objeto = zyl::NewRecord<TObjetoOS>();
  objeto->Load(40);
  EXPECT_EQ(objeto->GetCliente().IdCliente, 0);

  objeto->IdCliente = 15;
  EXPECT_EQ(objeto->GetCliente().Nome, "JOSÉ DA SILVA");
  objeto->IdCliente = 16;
  EXPECT_EQ(objeto->GetCliente().Nome, "MARIA SOUZA");
  // An object without owner has no customer, not the last one asked for.
  objeto->IdCliente = 0;
  EXPECT_EQ(objeto->GetCliente().IdCliente, 0);
  EXPECT_EQ(objeto->GetCliente().Nome, "");
  objeto->IdCliente = 99;
  EXPECT_THAT([&] { objeto->GetCliente(); }, ThrowsMessage<zyl::ERecordNotFound>(StrEq("Cliente 99 não encontrado!")));
}

// ---- not found -----------------------------------------------------------------------------------------

struct NaoEncontradoCaso {
  // Gives the generated case its name through CaseNameOfText.
  const char* Text;
  // The load to run, which must throw for the case to pass.
  std::function<void()> Carregar;
  // The exact message expected; each record kind words it differently.
  const char* Mensagem;
};

class RegistroNaoEncontradoTest : public ObjetoOSTest, public ::testing::WithParamInterface<NaoEncontradoCaso> {};

// Objects, models and types all throw on a missing id; brands do not, as a later test shows.
TEST_P(RegistroNaoEncontradoTest, AMissingRowIsReportedWithItsId) {
  EXPECT_THAT(GetParam().Carregar, ThrowsMessage<zyl::ERecordNotFound>(StrEq(GetParam().Mensagem)));
}

INSTANTIATE_TEST_SUITE_P(Registros, RegistroNaoEncontradoTest,
                         ::testing::Values(NaoEncontradoCaso{"objeto", [] { zyl::NewRecord<TObjetoOS>()->Load(77); },
                                                             "Objeto 77 não encontrado"},
                                           NaoEncontradoCaso{"modelo",
                                                             [] { zyl::NewRecord<TModeloObjetoOS>()->Load(77); },
                                                             "Modelo 77 não cadastrado!"},
                                           NaoEncontradoCaso{"tipo", [] { zyl::NewRecord<TTipoObjetoOS>()->Load(77); },
                                                             "Tipo de Objeto não encontrado. (Id: 77)"}),
                         mardo::test::CaseNameOfText());

// Load(0) reads nothing, so the object loaded before keeps its id and StatePersisted.
TEST_F(ObjetoOSTest, IdZeroLoadsNothing) {
  std::unique_ptr<TObjetoOS> objeto = zyl::NewRecord<TObjetoOS>();
  objeto->Load(40);
  objeto->Load(0);
  EXPECT_EQ(objeto->IdObjeto, 40);
  EXPECT_EQ(objeto->State, zyl::TActiveRecord::StatePersisted);
}

// ---- brands, types and models --------------------------------------------------------------------------

TEST_F(ObjetoOSTest, AMissingBrandKeepsTheIdAskedForAndThePreviousDescription) {
  // Unlike the other records, a missing brand raises nothing: Load sets IdMarca to the id asked
  // for and leaves the other fields as they were.
  std::unique_ptr<TMarcaObjetoOS> marca = zyl::NewRecord<TMarcaObjetoOS>();
  marca->Load(3);
  EXPECT_EQ(marca->Descricao, "HONDA");
  EXPECT_EQ(marca->State, zyl::TActiveRecord::StatePersisted);
  EXPECT_NO_THROW(marca->Load(99));
  EXPECT_EQ(marca->IdMarca, 99);
  EXPECT_EQ(marca->Descricao, "HONDA");
}

TEST_F(ObjetoOSTest, AModelLoadsItsBrandAndTypeFromOneRow) {
  // One load of model 6 fills the nested brand and type, including the type's category.
  std::unique_ptr<TModeloObjetoOS> modelo = zyl::NewRecord<TModeloObjetoOS>();
  modelo->Load(6);
  EXPECT_EQ(modelo->IdModelo, 6);
  EXPECT_EQ(modelo->Descricao, "CG 160");
  EXPECT_EQ(modelo->Marca().IdMarca, 3);
  EXPECT_EQ(modelo->Marca().Descricao, "HONDA");
  EXPECT_EQ(modelo->Tipo().IdTipo, 4);
  EXPECT_EQ(modelo->Tipo().Descricao, "MOTO");
  EXPECT_EQ(modelo->Tipo().IdCategoria, 2);
}

// Saving a new model whose description, type and brand match model 6 updates model 6 instead of
// inserting. The count stays 1, and the inserting user 1 is kept despite session user 9.
TEST_F(ObjetoOSTest, ANewModelMatchingDescriptionTypeAndBrandUpdatesThatModel) {
  std::unique_ptr<TModeloObjetoOS> modelo = zyl::NewRecord<TModeloObjetoOS>();
  modelo->Descricao = "CG 160";
  modelo->Marca().Load(3);
  modelo->Tipo().Load(4);
  sessao_->Usuario = 9;
  modelo->Save();
  EXPECT_EQ(modelo->IdModelo, 6);
  EXPECT_EQ(modelo->State, zyl::TActiveRecord::StatePersisted);
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TOrdemModelo"), 1);
  EXPECT_EQ(Inteiro("SELECT IdUsuario FROM TOrdemModelo WHERE IdModelo = 6"), 1);

  // Another brand is another model.
  Exec("INSERT INTO TOrdemMarca (IdMarca, DESCRICAO) VALUES (8, 'YAMAHA')");
  // With brand 8 the same description is a different model, inserted as 7 with the current session
  // user 9.
  std::unique_ptr<TModeloObjetoOS> outro = zyl::NewRecord<TModeloObjetoOS>();
  outro->Descricao = "CG 160";
  outro->Marca().Load(8);
  outro->Tipo().Load(4);
  outro->Save();
  EXPECT_EQ(outro->IdModelo, 7);
  EXPECT_EQ(Inteiro("SELECT IdUsuario FROM TOrdemModelo WHERE IdModelo = 7"), 9);
  EXPECT_EQ(Inteiro("SELECT IdMarca FROM TOrdemModelo WHERE IdModelo = 7"), 8);
}

// The object, its model, and the model's brand and type are all new, so one Save inserts each.
// Brand 4 and type 5 are one past the seeded 3 and 4, the model becomes 7, and the object row
// refers to model 7.
TEST_F(ObjetoOSTest, ANewObjectSavesItsNewModelWithANewBrandAndType) {
  std::unique_ptr<TObjetoOS> objeto = zyl::NewRecord<TObjetoOS>();
  objeto->Descricao = "GELADEIRA";
  objeto->Modelo().Descricao = "DF 50";
  objeto->Modelo().Marca().Descricao = "ELECTROLUX";
  objeto->Modelo().Tipo().Descricao = "REFRIGERADOR";
  objeto->Modelo().Tipo().IdCategoria = 3;
  objeto->Save();

  EXPECT_EQ(objeto->Modelo().Marca().IdMarca, 4);
  EXPECT_EQ(objeto->Modelo().Tipo().IdTipo, 5);
  EXPECT_EQ(objeto->Modelo().IdModelo, 7);
  EXPECT_EQ(Texto("SELECT DESCRICAO FROM TOrdemMarca WHERE IdMarca = 4"), "ELECTROLUX");
  EXPECT_EQ(Inteiro("SELECT IdUsuario FROM TOrdemMarca WHERE IdMarca = 4"), 7);
  EXPECT_EQ(Inteiro("SELECT IdCategoria FROM TOrdemObjetoTipo WHERE IdTipo = 5 AND Descricao = 'REFRIGERADOR'"), 3);
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TOrdemModelo WHERE IdModelo = 7 AND IdTipo = 5 AND IdMarca = 4"), 1);
  EXPECT_EQ(Inteiro("SELECT IdModelo FROM TOrdemObjeto WHERE IdObjeto = " + std::to_string(objeto->IdObjeto)), 7);

  // Saved again, the model with its id is updated, not inserted.
  objeto->Modelo().Descricao = "DF 52";
  objeto->Save();
  // The count of 2 is models 6 and 7, so no third model appeared.
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TOrdemModelo"), 2);
  EXPECT_EQ(Texto("SELECT Descricao FROM TOrdemModelo WHERE IdModelo = 7"), "DF 52");
}

// Type and brand rows are updated and deleted by their id. The concatenated query checks
// description and category in one value.
TEST_F(ObjetoOSTest, TypesAndBrandsAreUpdatedAndDeletedByTheirId) {
  std::unique_ptr<TTipoObjetoOS> tipo = zyl::NewRecord<TTipoObjetoOS>();
  tipo->Load(4);
  tipo->Descricao = "MOTOCICLETA";
  tipo->IdCategoria = 1;
  tipo->Save();
  EXPECT_EQ(Texto("SELECT Descricao || IdCategoria FROM TOrdemObjetoTipo WHERE IdTipo = 4"), "MOTOCICLETA1");
  tipo->State = zyl::TActiveRecord::StateDeleted;
  tipo->Save();
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TOrdemObjetoTipo"), 0);

  std::unique_ptr<TMarcaObjetoOS> marca = zyl::NewRecord<TMarcaObjetoOS>();
  marca->Load(3);
  marca->Descricao = "HONDA MOTOS";
  marca->Save();
  EXPECT_EQ(Texto("SELECT DESCRICAO FROM TOrdemMarca WHERE IdMarca = 3"), "HONDA MOTOS");
  marca->State = zyl::TActiveRecord::StateDeleted;
  marca->Save();
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TOrdemMarca"), 0);
}

// ---- new ids -------------------------------------------------------------------------------------------

struct NovoIdCaso {
  const char* Text;
  // Table whose maximum key the case reads.
  const char* Tabela;
  // Key column into which the other connection inserts the maximum plus one.
  const char* Chave;
  // Saves a new record and answers its id.
  std::function<int32_t()> SalvarNovo;
};

class NovoIdObjetoOSTest : public ObjetoOSTest, public ::testing::WithParamInterface<NovoIdCaso> {
protected:
  void TearDown() override {
    // A failed case must not leave its transaction to the next.
    while (Main().InTransaction()) Main().Rollback({0, zyl::TIsolationLevel::RepeatableRead});
    ObjetoOSTest::TearDown();
  }
};

// Another program takes MAX + 1 after this transaction began: its row is invisible to MAX here, and the
// insert meets its key.
TEST_P(NovoIdObjetoOSTest, AnIdTakenByAnotherProgramIsRetriedWithTheNext) {
  const NovoIdCaso& caso = GetParam();
  const std::string tabela = caso.Tabela, chave = caso.Chave;
  // The maximum is read before the transaction starts, so the other connection's row lies just
  // past it.
  const int maximo = Inteiro("SELECT MAX(" + chave + ") FROM " + tabela);

  Main().StartTransaction({0, zyl::TIsolationLevel::RepeatableRead});
  // Reads the table inside the transaction before the other connection inserts.
  Scalar("SELECT COUNT(*) FROM " + tabela);
  test::ExecutarEmOutraConexao(
      Path(), "INSERT INTO " + tabela + " (" + chave + ") VALUES (" + std::to_string(maximo + 1) + ")");
  // Inside the transaction, MAX still answers the old maximum, so the first attempt at maximo + 1
  // meets the other row's key and the save retries with maximo + 2. For objects, 41 is taken and
  // 42 is returned.
  const int32_t id = caso.SalvarNovo();
  Main().Commit({0, zyl::TIsolationLevel::RepeatableRead});

  EXPECT_EQ(id, maximo + 2);
}

INSTANTIATE_TEST_SUITE_P(Registros, NovoIdObjetoOSTest,
                         ::testing::Values(NovoIdCaso{"objeto", "TOrdemObjeto", "IdObjeto",
                                                      [] {
                                                        auto objeto = zyl::NewRecord<TObjetoOS>();
                                                        // Model 6 is loaded so that the object save inserts
                                                        // no model, and only TOrdemObjeto gets a new id.
                                                        objeto->Modelo().Load(6);
                                                        objeto->Save();
                                                        return objeto->IdObjeto;
                                                      }},
                                           NovoIdCaso{"modelo", "TOrdemModelo", "IdModelo",
                                                      [] {
                                                        auto modelo = zyl::NewRecord<TModeloObjetoOS>();
                                                        // NOVO with brand 3 and type 4 matches no model, so
                                                        // the save inserts rather than updating model 6.
                                                        modelo->Descricao = "NOVO";
                                                        modelo->Marca().Load(3);
                                                        modelo->Tipo().Load(4);
                                                        modelo->Save();
                                                        return modelo->IdModelo;
                                                      }},
                                           NovoIdCaso{"tipo", "TOrdemObjetoTipo", "IdTipo",
                                                      [] {
                                                        auto tipo = zyl::NewRecord<TTipoObjetoOS>();
                                                        // Types and brands need only a description to be
                                                        // saved as new rows.
                                                        tipo->Descricao = "NOVO";
                                                        tipo->Save();
                                                        return tipo->IdTipo;
                                                      }},
                                           NovoIdCaso{"marca", "TOrdemMarca", "IdMarca",
                                                      [] {
                                                        auto marca = zyl::NewRecord<TMarcaObjetoOS>();
                                                        marca->Descricao = "NOVA";
                                                        marca->Save();
                                                        return marca->IdMarca;
                                                      }}),
                         mardo::test::CaseNameOfText());

}  // namespace
}  // namespace vexa
