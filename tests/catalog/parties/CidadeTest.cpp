/*
 * Checks the city record and the state and country lookups that hang on it, using the three cities
 * the cadastro fixture seeds (10, 20 and 3998). Tests read rows through Load, LocalizarPorId and
 * CarregarPorCodigoIBGE and check how postcode and area code are formatted between column and
 * field. Saves of new cities must take MAX + 1 as id, create the abroad country and state once,
 * and step past an id another connection commits meanwhile. CidadeDoDestinatarioNFe maps an NFe
 * recipient address to an existing city by IBGE code, or creates one.
 */
#include "catalog/parties/Cidade.h"
#include "tests/catalog/parties/CadastroFixture.h"

#include "foundation/data/Query.h"
#include "tests/support/InsercaoConcorrente.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace vexa {
namespace {

class CidadeTest : public test::CadastroTest {};

// kUnidadesFederativas must be sorted by UF so it can be walked in step with the table ordered by
// UF. The query skips the abroad state 'EX' so both lists match row for row, and the final Eof
// check rejects extra states in the table.
TEST_F(CidadeTest, TheSchemaSeedsBrazilAndTheTwentySevenStatesOfTheTable) {
  EXPECT_TRUE(std::is_sorted(kUnidadesFederativas.begin(), kUnidadesFederativas.end(),
                             [](const auto& a, const auto& b) { return std::string(a.UF) < b.UF; }));
  EXPECT_EQ(std::string(kUnidadesFederativas.front().UF), "AC");
  EXPECT_EQ(kUnidadesFederativas.back().CodigoIBGE, 17);

  zyl::IQueryPtr estados =
      zyl::OpenQuery("SELECT UF, Nome, CodigoIBGE, Pais FROM TGerEstados WHERE UF <> 'EX' ORDER BY UF");
  for (const TUnidadeFederativaIBGE& uf : kUnidadesFederativas) {
    ASSERT_FALSE(estados->Eof()) << uf.UF;
    EXPECT_EQ(estados->FieldByName("UF").AsString(), uf.UF);
    EXPECT_EQ(estados->FieldByName("Nome").AsString(), uf.Nome);
    EXPECT_EQ(estados->FieldByName("CodigoIBGE").AsInteger(), uf.CodigoIBGE);
    EXPECT_EQ(estados->FieldByName("Pais").AsString(), "BR");
    estados->Next();
  }
  EXPECT_TRUE(estados->Eof());
  EXPECT_EQ(Scalar("SELECT Codigo FROM TGerPaises WHERE Sigla = 'BR'").AsInteger(), 1058);
}

TEST_F(CidadeTest, LoadReadsTheCityWithItsStateAndCountryAndLeavesItStored) {
  std::unique_ptr<TCidade> cidade = zyl::NewRecord<TCidade>();
  cidade->Load(kCuiaba);
  EXPECT_EQ(cidade->Nome, "CUIABÁ");
  // CEP is held as plain digits, and GetCEP returns it masked as 00.000-000.
  EXPECT_EQ(cidade->GetCEP(), "78.000-000");
  EXPECT_EQ(cidade->GetDDD(), "65");
  EXPECT_EQ(cidade->CodigoIBGE, 5103403);
  EXPECT_DOUBLE_EQ(cidade->IssQn, 2.5);
  EXPECT_EQ(cidade->Usuario, "ADMIN");
  EXPECT_EQ(cidade->ToString(), "CUIABÁ - MT");
  const IUnidadeFederativa& estado = cidade->GetEstado();
  EXPECT_EQ(estado.GetUF(), "MT");
  EXPECT_EQ(estado.GetNome(), "Mato Grosso");
  EXPECT_EQ(estado.GetCodigoIBGE(), 51);
  EXPECT_EQ(estado.GetPais().GetSigla(), "BR");
  EXPECT_EQ(estado.GetPais().GetNome(), "Brasil");
  EXPECT_EQ(estado.GetPais().GetCodigo(), 1058);
  EXPECT_EQ(estado.GetPais().GetDDI(), "55");  // the city query has no DDI
  EXPECT_EQ(TerritorioDaCidade(*cidade), CriarTerritorio(5103403, "CUIABÁ"));
  EXPECT_EQ(TerritorioDoEstado(estado), CriarTerritorio(51, "Mato Grosso"));
  EXPECT_EQ(TerritorioDoPais(estado.GetPais()), CriarTerritorio(1058, "Brasil"));

  // The id it holds, and id 0, are not read again.
  Exec("UPDATE TGerCidade SET Nome = 'OUTRO' WHERE IdCidade = 10");
  cidade->Load(kCuiaba);
  cidade->Load(0);
  EXPECT_EQ(cidade->Nome, "CUIABÁ");

  // Stored: saving again updates the row, with the postcode as digits and the country's code.
  cidade->Nome = "CUIABA";
  cidade->Save();
  // Still three cities: Save updated row 10 rather than inserting.
  EXPECT_EQ(Contar("TGerCidade"), 3);
  EXPECT_EQ(Scalar("SELECT Nome FROM TGerCidade WHERE IdCidade = 10").AsString(), "CUIABA");
  EXPECT_EQ(Scalar("SELECT CEP FROM TGerCidade WHERE IdCidade = 10").AsString(), "78000000");
  EXPECT_EQ(Scalar("SELECT IdPais FROM TGerCidade WHERE IdCidade = 10").AsInteger(), 1058);
}

// Each stored DDD is read through LocalizarPorId and trimmed. A trimmed value shorter than two
// characters, or NULL, reads as empty, so '6' gives '' while ' 11' gives '11'.
TEST_F(CidadeTest, AreaCodesAndRowsWithoutStateOrCity) {
  struct Caso {
    const char* gravado;  // SQL literal
    const char* lido;
  };
  const Caso casos[] = {{"'6'", ""}, {"'065 '", "065"}, {"' 11'", "11"}, {"NULL", ""}, {"'011'", "011"}};
  for (const Caso& caso : casos) {
    Exec(std::string("UPDATE TGerCidade SET DDD = ") + caso.gravado + " WHERE IdCidade = 20");
    std::unique_ptr<TCidade> cidade = TCidade::LocalizarPorId(kSaoPaulo);
    ASSERT_TRUE(cidade);
    EXPECT_EQ(cidade->DDD, caso.lido) << caso.gravado;
  }

  // UF 'ZZ' matches no state, so GetEstado returns an empty state whose country has no letters,
  // yet the DDI still reads '55'.
  Exec("INSERT INTO TGerCidade (IdCidade, Nome, UF) VALUES (30, 'SEM ESTADO', 'ZZ')");
  std::unique_ptr<TCidade> semEstado = TCidade::LocalizarPorId(30);
  EXPECT_EQ(semEstado->GetEstado().GetNome(), "");
  EXPECT_EQ(semEstado->GetEstado().GetCodigoIBGE(), 0);
  EXPECT_EQ(semEstado->GetEstado().GetPais().GetSigla(), "");
  EXPECT_EQ(semEstado->GetEstado().GetPais().GetDDI(), "55");

  // LocalizarPorId returns null for a missing id, while Load throws ERecordNotFound.
  EXPECT_FALSE(TCidade::LocalizarPorId(77));
  std::unique_ptr<TCidade> cidade = zyl::NewRecord<TCidade>();
  try {
    cidade->Load(77);
    FAIL() << "no failure";
  } catch (const zyl::ERecordNotFound& e) {
    EXPECT_STREQ(e.what(), "Cidade não localizada !!! (Id: 77)");
  }
  // CarregarPorCodigoIBGE reports whether a row matched and loads it into the same object.
  EXPECT_TRUE(cidade->CarregarPorCodigoIBGE(3550308));
  EXPECT_EQ(cidade->IdCidade, kSaoPaulo);
  EXPECT_FALSE(cidade->CarregarPorCodigoIBGE(1234567));
}

// Limpar zeroes the id and name and empties DDD but keeps Tipo and the state, while a freshly made
// record starts with DDD '00'.
TEST_F(CidadeTest, ResetKeepsTheStateAndEmptiesTheAreaCode) {
  std::unique_ptr<TCidade> cidade = TCidade::LocalizarPorId(kCuiaba);
  cidade->Limpar();
  EXPECT_EQ(cidade->IdCidade, 0);
  EXPECT_EQ(cidade->Nome, "");
  EXPECT_EQ(cidade->Tipo, "M");
  EXPECT_EQ(cidade->DDD, "");
  EXPECT_EQ(cidade->GetEstado().GetUF(), "MT");
  EXPECT_EQ(zyl::NewRecord<TCidade>()->DDD, "00");
}

// Text holding a quote must match nothing, which shows UF and Sigla are compared as whole values.
TEST_F(CidadeTest, LookupsOfStatesAndCountriesBindTheirLetters) {
  EXPECT_TRUE(TUnidadeFederativa::ExisteUF("MT"));
  EXPECT_FALSE(TUnidadeFederativa::ExisteUF("XX"));
  EXPECT_FALSE(TUnidadeFederativa::ExisteUF("MT' OR '1'='1"));
  EXPECT_TRUE(TPais::ExisteSigla("BR"));
  EXPECT_FALSE(TPais::ExisteSigla("BR' OR 'A'='A"));
}

// With UF 'EX', the first save creates the abroad country and state. The second save finds them
// and leaves them alone, which the renamed state 'FORA' proves, since a rewrite would restore
// 'EXTERIOR'.
TEST_F(CidadeTest, AnAbroadCityCreatesTheAbroadCountryAndStateOnce) {
  std::unique_ptr<TCidade> cidade = zyl::NewRecord<TCidade>();
  cidade->Nome = "BUENOS AIRES";
  cidade->UF = "EX";
  cidade->CodigoIBGE = 9999999;
  cidade->Save();
  EXPECT_EQ(cidade->IdCidade, 3999);  // MAX + 1
  EXPECT_EQ(Scalar("SELECT Nome || '/' || Codigo FROM TGerPaises WHERE Sigla = 'EXT'").AsString(), "EXTERIOR/9999");
  EXPECT_EQ(Scalar("SELECT Nome || '/' || CodigoIBGE || '/' || Pais || '/' || Usuario FROM TGerEstados "
                   "WHERE UF = 'EX'")
                .AsString(),
            "EXTERIOR/99/EXT/Caixa Sete");
  EXPECT_EQ(Scalar("SELECT IdPais FROM TGerCidade WHERE IdCidade = 3999").AsInteger(), 9999);

  Exec("UPDATE TGerEstados SET Nome = 'FORA' WHERE UF = 'EX'");
  std::unique_ptr<TCidade> outra = zyl::NewRecord<TCidade>();
  outra->Nome = "LISBOA";
  outra->UF = "EX";
  outra->Save();
  EXPECT_EQ(outra->IdCidade, 4000);
  EXPECT_EQ(Contar("TGerEstados", "UF = 'EX'"), 1);
  EXPECT_EQ(Contar("TGerPaises", "Sigla = 'EXT'"), 1);
  EXPECT_EQ(Scalar("SELECT Nome FROM TGerEstados WHERE UF = 'EX'").AsString(), "FORA");
}

TEST_F(CidadeTest, ANewCityWhoseIdIsTakenMeanwhileTakesTheNextOne) {
  // A second connection inserts city 3999 and commits while this one is about to take MAX + 1 = 3999.
  mardo::test::TInsercaoConcorrente outra(Path(), "INSERT INTO TGerCidade (IdCidade, Nome) VALUES (3999, 'OUTRA')");
  std::unique_ptr<TCidade> cidade = zyl::NewRecord<TCidade>();
  cidade->Nome = "ESTA";
  cidade->Save();  // waits for the other insert, meets its key, takes 4000
  outra.Terminar();
  EXPECT_EQ(cidade->IdCidade, 4000);
  EXPECT_EQ(Scalar("SELECT Nome FROM TGerCidade WHERE IdCidade = 4000").AsString(), "ESTA");
}

// A recipient whose cMun matches a stored IBGE code gets that city's id, and its xMun does not
// rename the city. An unknown code creates a city with the name upper-cased, the postcode padded
// back to eight digits, the recipient's country code and 'IMPORTACAO XML' as user. A second call
// with the same recipient finds that city instead of creating another.
TEST_F(CidadeTest, TheCityOfAnNFeRecipient) {
  nfe::TEnderDest conhecida;
  conhecida.cMun = 5103403;
  conhecida.xMun = "Outro nome";
  EXPECT_EQ(CidadeDoDestinatarioNFe(conhecida), kCuiaba);
  EXPECT_EQ(Contar("TGerCidade"), 3);
  EXPECT_EQ(Scalar("SELECT Nome FROM TGerCidade WHERE IdCidade = 10").AsString(), "CUIABÁ");

  nfe::TEnderDest nova;
  nova.cMun = 3509502;
  nova.xMun = "Campinas";
  nova.UF = "SP";
  nova.CEP = 1310100;  // 01310-100: the number lost its leading zero
  nova.cPais = 1058;
  nova.xPais = "BRASIL";
  const int32_t id = CidadeDoDestinatarioNFe(nova);
  // 3999 is MAX + 1 over the seeded ids 10, 20 and 3998.
  EXPECT_EQ(id, 3999);
  std::unique_ptr<TCidade> cidade = TCidade::LocalizarPorId(id);
  EXPECT_EQ(cidade->Nome, "CAMPINAS");
  EXPECT_EQ(cidade->CodigoIBGE, 3509502);
  EXPECT_EQ(cidade->UF, "SP");
  EXPECT_EQ(cidade->Usuario, "IMPORTACAO XML");
  EXPECT_EQ(cidade->GetCEP(), "01.310-100");
  EXPECT_EQ(Scalar("SELECT IdPais FROM TGerCidade WHERE IdCidade = 3999").AsInteger(), 1058);
  EXPECT_EQ(CidadeDoDestinatarioNFe(nova), id);
}

}  // namespace
}  // namespace vexa
