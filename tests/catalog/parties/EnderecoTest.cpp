/*
 * Tests TEndereco: how a fresh record differs from one reset by Limpar, and how the IEndereco read
 * interface fills blanks from the city. Phone setters keep only digits. AssignTo copies the
 * fields, and AtribuirCidade copies a city while AssumirCidade takes ownership of one.
 * LoadFromDataSet reads an owner's row and falls back from Telefone to Fone.
 */
#include "catalog/parties/Endereco.h"
#include "tests/catalog/parties/CadastroFixture.h"

#include "foundation/data/Query.h"

#include <gtest/gtest.h>

namespace vexa {
namespace {

class EnderecoTest : public test::CadastroTest {};

TEST_F(EnderecoTest, AFreshAddressAndAResetOne) {
  // A new record shows placeholder texts and a preset city 3998, and is not marked Novo.
  std::unique_ptr<TEndereco> endereco = zyl::NewRecord<TEndereco>();
  EXPECT_EQ(endereco->Tipo, TEndereco::kTipoPrincipal);
  EXPECT_EQ(endereco->GetEndereco(), "NÃO INFORMADO");
  EXPECT_EQ(endereco->GetNumero(), "S/N");
  EXPECT_EQ(endereco->GetBairro(), "NÃO INFORMADO");
  EXPECT_EQ(endereco->GetIdCidade(), 3998);
  EXPECT_FALSE(endereco->Novo);

  endereco->SetIdCidade(kCuiaba);
  // Limpar does the opposite of a new record: it empties every field, sets the city to 0 and marks
  // the record Novo.
  endereco->Limpar();
  EXPECT_EQ(endereco->GetEndereco(), "");
  EXPECT_EQ(endereco->Numero, "");
  // GetNumero substitutes "S/N" only when the stored number is empty.
  EXPECT_EQ(endereco->GetNumero(), "S/N");
  EXPECT_EQ(endereco->GetBairro(), "");
  EXPECT_EQ(endereco->GetIdCidade(), 0);
  EXPECT_EQ(endereco->GetCidade().Nome, "");  // the city was reset, and id 0 loads nothing
  EXPECT_TRUE(endereco->Novo);
  // The text shows the number as stored; only the getter gives "S/N".
  EXPECT_EQ(endereco->ToString(), ", ,  - ");

  // CreateComTipo gives the requested type and empty fields without the placeholders, and city 0.
  std::unique_ptr<TEndereco> vazio = TEndereco::CreateComTipo(3);
  EXPECT_EQ(vazio->Tipo, 3);
  EXPECT_EQ(vazio->Endereco, "");
  EXPECT_EQ(vazio->GetIdCidade(), 0);
}

TEST_F(EnderecoTest, PostcodePhonesAndCityThroughTheReadInterface) {
  std::unique_ptr<TEndereco> endereco = zyl::NewRecord<TEndereco>();
  endereco->SetIdCidade(kCuiaba);
  // An empty CEP makes GetCEP fall back to the city's CEP.
  endereco->CEP = "";
  // Phone setters keep only digits: "(65) 3322-1100" becomes "6533221100", and the padded fax
  // becomes "6533221101".
  endereco->SetTelefone("(65) 3322-1100");
  endereco->SetFax(" 65 3322 1101 ");
  // ToString shows the stored, now empty, number between the commas. The street still shows its
  // placeholder because it was never cleared.
  endereco->Numero = "";
  const IEndereco& leitura = *endereco;
  EXPECT_EQ(leitura.GetCEP(), "78.000-000");  // the city's
  EXPECT_EQ(leitura.GetUF(), "MT");
  EXPECT_EQ(leitura.GetTelefone(), "6533221100");
  EXPECT_EQ(leitura.GetFax(), "6533221101");
  EXPECT_EQ(leitura.GetCodigoMunicipio(), 5103403);
  EXPECT_EQ(leitura.GetIdCidade(), kCuiaba);
  EXPECT_EQ(leitura.GetICidade().GetNome(), "CUIABÁ");
  EXPECT_EQ(leitura.GetICidade().GetEstado().GetNome(), "Mato Grosso");
  EXPECT_EQ(leitura.ToString(), "NÃO INFORMADO, , CUIABÁ - MT");
  // Once set, the address's own CEP wins and is returned as given, without reformatting.
  endereco->CEP = "78005-370";
  EXPECT_EQ(leitura.GetCEP(), "78005-370");

  std::unique_ptr<TEndereco> copia = zyl::NewRecord<TEndereco>();
  endereco->Coordenadas = {"-15.60", "-56.09"};
  // AssignTo copies city, CEP, digit-only phone and coordinates into the target.
  leitura.AssignTo(*copia);
  EXPECT_EQ(copia->GetIdCidade(), kCuiaba);
  EXPECT_EQ(copia->GetUF(), "MT");
  EXPECT_EQ(copia->CEP, "78005-370");
  EXPECT_EQ(copia->Telefone, "6533221100");
  EXPECT_EQ(copia->Coordenadas, (TCoordenada{"-15.60", "-56.09"}));

  // In memory only: the owned city takes the letters and code.
  copia->SetUF("SP");
  copia->SetCodigoMunicipio(3550308);
  EXPECT_EQ(copia->GetUF(), "SP");
  EXPECT_EQ(copia->GetCodigoMunicipio(), 3550308);
  // The stored row of city 10 still reads MT: SetUF changed only the copy in memory.
  EXPECT_EQ(Scalar("SELECT UF FROM TGerCidade WHERE IdCidade = 10").AsString(), "MT");

  // An unknown city id raises ERecordNotFound, with the id in the message.
  try {
    endereco->SetIdCidade(77);
    FAIL() << "no failure";
  } catch (const zyl::ERecordNotFound& e) {
    EXPECT_STREQ(e.what(), "Cidade não localizada !!! (Id: 77)");
  }
}

TEST_F(EnderecoTest, GivenAndTakenCities) {
  std::unique_ptr<TCidade> saoPaulo = TCidade::LocalizarPorId(kSaoPaulo);
  std::unique_ptr<TEndereco> endereco = zyl::NewRecord<TEndereco>();
  // AtribuirCidade copies the city and takes its CEP, so later changes to saoPaulo do not reach
  // the address.
  endereco->AtribuirCidade(*saoPaulo);
  EXPECT_EQ(endereco->GetIdCidade(), kSaoPaulo);
  EXPECT_EQ(endereco->CEP, "01.000-000");
  saoPaulo->Nome = "MUDOU";
  EXPECT_EQ(endereco->GetCidade().Nome, "SÃO PAULO");  // a copy

  // The raw pointer is kept before the move, since saoPaulo is empty afterwards.
  TCidade* tomada = saoPaulo.get();
  endereco->AssumirCidade(std::move(saoPaulo));
  // AssumirCidade keeps the very object it was given, so the later "MUDOU" name shows through.
  EXPECT_EQ(&endereco->GetCidade(), tomada);
  EXPECT_EQ(endereco->GetCidade().Nome, "MUDOU");
}

TEST_F(EnderecoTest, ReadingAnOwnersRow) {
  struct Caso {
    const char* nome;
    const char* telefone;  // SQL literals
    const char* fone;
    const char* lido;
  };
  // Telefone is read from Telefone, or from Fone when Telefone is empty or NULL, and keeps only
  // digits.
  const Caso casos[] = {
      {"TelefoneWithMask", "'(65) 3322-1100'", "'1'", "6533221100"},
      {"EmptyTelefoneTakesFone", "''", "'65 3322-1101'", "6533221101"},
      {"NullTelefoneTakesFone", "NULL", "'6533221102'", "6533221102"},
      {"NeitherPhone", "NULL", "NULL", ""},
  };
  for (const Caso& caso : casos) {
    // A one-row query over RDB$DATABASE stands in for an owner's row. The CASTs give the NULL and
    // literal phone columns one type.
    zyl::IQueryPtr linha = zyl::OpenQuery(
        std::string("SELECT 'RUA A' AS Endereco, '12' AS Numero, '78.005-370' AS CEP, 'CENTRO' AS Bairro, 10 AS "
                    "IdCidade, CAST(") +
        caso.telefone + " AS VARCHAR(20)) AS Telefone, CAST(" + caso.fone +
        " AS VARCHAR(20)) AS Fone, '(65) 9 9988-7766' AS Celular, 'AP 3' AS Complemento FROM RDB$DATABASE");
    std::unique_ptr<TEndereco> endereco = zyl::NewRecord<TEndereco>();
    endereco->LoadFromDataSet(*linha);
    EXPECT_EQ(endereco->Telefone, caso.lido) << caso.nome;
    // The mobile number is also reduced to digits.
    EXPECT_EQ(endereco->Celular, "65999887766") << caso.nome;
    EXPECT_EQ(endereco->Complemento, "AP 3") << caso.nome;
    EXPECT_EQ(endereco->Email, "") << caso.nome;  // a column the row lacks
    EXPECT_EQ(endereco->GetCidade().Nome, "CUIABÁ") << caso.nome;
    EXPECT_EQ(endereco->ToString(), "RUA A, 12, CUIABÁ - MT") << caso.nome;
  }
}

}  // namespace
}  // namespace vexa
