/*
 * Card brands and acquirers are tested against a live session database, and the CSV layout's JSON
 * round trip is tested at the end. SetUp keeps brands up to 28 and persons below 500, adds person
 * 500 (REDECARD) and sets the current company's CNPJ, which acquirers without a CNPJ of their own
 * take. LocalizarOuCriar finds an acquirer by name within the current company, or creates its
 * person row and its acquirer row under one id. Brand fees hang off an acquirer as a collection
 * that is saved and loaded with it. Save and Delete refusals are read back as exception text
 * through Erro.
 */
#include "catalog/parties/Cliente.h"
#include "catalog/parties/DadosEmpresaAtual.h"
#include "finance/cards/Adquirente.h"
#include "foundation/data/DatabaseErrors.h"
#include "tests/support/CaseName.h"
#include "tests/support/InsercaoConcorrente.h"
#include "tests/support/SessaoTeste.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vexa {
namespace {

using mardo::test::SessaoComParametrosTest;

class AdquirenteTest : public SessaoComParametrosTest {
protected:
  void SetUp() override {
    SessaoComParametrosTest::SetUp();
    Limpar({"TFinBandeira_Adquirente", "TFinAdquirente", "TRegRegistroForma", "TRecClienteEmpresa"});
    Exec("DELETE FROM TFinBandeira WHERE IdBandeira > 28");
    // Persons from 500 up are removed so the person counts see only 500 and what LocalizarOuCriar
    // creates. The concurrent test also relies on the next id being 501.
    Exec("DELETE FROM TGerPessoa WHERE IdPessoa >= 500");
    Exec("INSERT INTO TGerPessoa (IdPessoa, Nome, CPFCNPJ) VALUES (500, 'REDECARD', '01425787000295')");
    // The default city a new customer takes.
    Exec("UPDATE OR INSERT INTO TGerCidade (IdCidade, Nome, UF) VALUES (3998, 'CUIABA', 'MT') MATCHING (IdCidade)");
    TDadosEmpresaAtual empresa;
    // This is the CNPJ that every acquirer outside the built-in table, or in it without a CNPJ, is
    // expected to take.
    empresa.CpfCnpj = "11222333000181";
    SetDadosEmpresaAtual(empresa);
  }
  void TearDown() override {
    // The company data is cleared so it does not carry into other tests.
    SetDadosEmpresaAtual(std::nullopt);
    SessaoComParametrosTest::TearDown();
  }

  // Takes the rest of a FROM clause, filter included, as in Contar("TFinAdquirente WHERE Empresa =
  // 1").
  static int Contar(const std::string& sql) { return Scalar("SELECT COUNT(*) FROM " + sql).AsInteger(); }
  // Returns the ZylException's message, or "(nenhum)" when nothing is thrown so a missing refusal
  // shows as a mismatch. Other exception types pass through.
  static std::string Erro(const std::function<void()>& operacao) {
    try {
      operacao();
    } catch (const zyl::ZylException& erro) {
      return erro.what();
    }
    return "(nenhum)";
  }
  // Builds a fee row for an existing brand with a 2.5 credit fee and no acquirer, which the last
  // check of the fee test relies on.
  static std::unique_ptr<TBandeiraAdquirente> Taxa(int32_t idBandeira) {
    auto item = zyl::NewRecord<TBandeiraAdquirente>();
    item->Bandeira().Load(idBandeira);
    item->TaxaCredito = zyl::Currency::FromDouble(2.5);
    return item;
  }
};

// Nome is used only when IdBandeira is 0; otherwise the brand of that id is loaded and deleted.
struct TCasoRecusa {
  std::string Text;
  std::string Nome;
  int32_t IdBandeira;  // 0: a new brand
  std::string Mensagem;
};

class RecusaBandeiraTest : public AdquirenteTest, public ::testing::WithParamInterface<TCasoRecusa> {};

TEST_P(RecusaBandeiraTest, IsRefusedWithItsText) {
  const TCasoRecusa& caso = GetParam();
  // Brand 40 has fees at acquirer 500.
  Exec("INSERT INTO TFinBandeira (IdBandeira, Nome, Tipo) VALUES (40, 'BRASILCARD', 27)");
  Exec(
      "INSERT INTO TFinBandeira_Adquirente (Empresa, IdBandeiraAdquirente, IdAdquirente, IdBandeira) VALUES (1, 1, "
      "500, 40)");
  auto bandeira = zyl::NewRecord<TBandeiraCartao>();
  // A new brand is refused on Save, an existing one on Delete.
  if (caso.IdBandeira == 0) {
    bandeira->SetNome(caso.Nome);
    EXPECT_EQ(Erro([&] { bandeira->Save(); }), caso.Mensagem);
  } else {
    bandeira->Load(caso.IdBandeira);
    EXPECT_EQ(Erro([&] { bandeira->Delete(); }), caso.Mensagem);
  }
  // 29 is the 28 brands SetUp keeps plus brand 40; a refusal that still wrote or removed a row
  // would change it.
  EXPECT_EQ(Contar("TFinBandeira"), 29);
}

INSTANTIATE_TEST_SUITE_P(
    Bandeiras, RecusaBandeiraTest,
    ::testing::Values(
        TCasoRecusa{"nome com espaco", " Cartao Novo ", 0, "Descrição da bandeira não pode conter espaço em branco."},
        TCasoRecusa{"nome contido", "master", 0,
                    "Cadastro negado!\r\nJá existe uma bandeira com nome semelhante para master."},
        TCasoRecusa{"pre cadastrada", "", 6, "Exclusão cancelada!\r\nBandeira Pré-cadastrada não pode ser excluída."},
        TCasoRecusa{"ligada a adquirente", "", 40,
                    "Exclusão cancelada!\r\nBandeira não pode ser excluída pois possui relação com Adquirentes."}),
    mardo::test::CaseNameOfText());

// The first brand of ours gets 29, the next id after the 28 kept. The second Save updates that
// same row, which reads back with Tipo 27, and after Delete loading 29 fails.
TEST_F(AdquirenteTest, ABrandOfOursTakesTheNextIdAndCanBeDeleted) {
  auto bandeira = zyl::NewRecord<TBandeiraCartao>();
  bandeira->SetNome("  BRASILCARD ");
  bandeira->Save();
  EXPECT_EQ(bandeira->IdBandeira, 29);
  bandeira->SetNome("BRASILCARD2");
  bandeira->Save();
  auto lida = zyl::NewRecord<TBandeiraCartao>();
  lida->Load(29);
  EXPECT_EQ(lida->GetNome() + "|" + std::to_string(lida->Tipo), "BRASILCARD2|27");
  lida->Delete();
  EXPECT_EQ(Erro([&] { lida->Load(29); }), "Bandeira não encontrada. (IdBandeira: 29)");
}

TEST_F(AdquirenteTest, LocalizarOuCriarCreatesAKnownAcquirerOnce) {
  std::unique_ptr<TAdquirente> stone = TAdquirente::LocalizarOuCriar("stone");
  EXPECT_EQ(stone->GetNome() + "|" + stone->GetCNPJ(), "stone|16501555000157");
  EXPECT_EQ(
      Scalar("SELECT Nome || '|' || CPFCNPJ FROM TGerPessoa WHERE IdPessoa = " + std::to_string(stone->IdAdquirente))
          .AsString(),
      "stone|16501555000157");
  EXPECT_EQ(Contar("TFinAdquirente WHERE Empresa = 1"), 1);

  // A different case finds the same acquirer: there is no second acquirer row and only one person
  // beside REDECARD's 500.
  std::unique_ptr<TAdquirente> denovo = TAdquirente::LocalizarOuCriar("STONE");
  EXPECT_EQ(denovo->IdAdquirente, stone->IdAdquirente);
  EXPECT_EQ(Contar("TFinAdquirente"), 1);
  EXPECT_EQ(Contar("TGerPessoa WHERE IdPessoa >= 500"), 2);
}

// A card was charged: its acquirer is created whatever its name. A name the built-in table knows with a CNPJ
// takes that one, whatever its case; any other (outside the table, or in it without a CNPJ) the company's.
TEST_F(AdquirenteTest, AnAcquirerWithoutACnpjOfItsOwnTakesTheCompanysDocument) {
  // With duplicate documents refused, several acquirers here still take the company's CNPJ.
  Parametro(zyl::TParametroEnum::CliImpedeCpfCnpjDuplicado, true);
  const std::pair<const char*, const char*> casos[] = {{"Maquininha do Bairro", "11222333000181"},
                                                       {"accord", "11222333000181"},
                                                       {"BANRISUL", "11222333000181"},
                                                       {"Vero", "11222333000181"},
                                                       {"cielo", "01027058000191"}};
  for (const auto& [nome, cnpj] : casos) {
    SCOPED_TRACE(nome);
    std::unique_ptr<TAdquirente> adquirente = TAdquirente::LocalizarOuCriar(nome);
    EXPECT_EQ(adquirente->GetCNPJ(), cnpj);
    EXPECT_EQ(Scalar("SELECT CPFCNPJ FROM TGerPessoa WHERE IdPessoa = " + std::to_string(adquirente->IdAdquirente))
                  .AsString(),
              cnpj);
  }
  // Five names give five acquirers, though four of them share one document.
  EXPECT_EQ(Contar("TFinAdquirente"), 5);
}

// A new acquirer's row goes in under the id its customer row is to take. When another program takes that id
// first, the row follows the customer; when the customer row is refused, the row is taken back.
TEST_F(AdquirenteTest, ANewAcquirersRowAndItsCustomerRowKeepOneId) {
  {
    // A second connection inserts person 501 (MAX + 1) and commits while the customer row is about to take it.
    mardo::test::TInsercaoConcorrente outra(Path(), "INSERT INTO TGerPessoa (IdPessoa, Nome) VALUES (501, 'OUTRA')");
    std::unique_ptr<TAdquirente> vero = TAdquirente::LocalizarOuCriar("VERO");
    outra.Terminar();
    // The checks show that 501 went to the other connection, and VERO's person and acquirer rows
    // both moved on to 502.
    EXPECT_EQ(vero->IdAdquirente, 502);
    EXPECT_EQ(Scalar("SELECT Nome FROM TGerPessoa WHERE IdPessoa = 502").AsString(), "VERO");
    EXPECT_EQ(Contar("TFinAdquirente WHERE IdAdquirente = 502"), 1);
    EXPECT_EQ(Contar("TFinAdquirente"), 1);
  }

  // The trigger refuses a person named ELAVON, so its customer row fails after the acquirer row
  // was written. Both the trigger and the exception are dropped again before the checks, so later
  // tests insert freely.
  Exec("CREATE EXCEPTION E_PESSOA_RECUSADA 'pessoa recusada'");
  Exec(
      "CREATE TRIGGER T_PESSOA_RECUSADA FOR TGerPessoa BEFORE INSERT AS BEGIN IF (NEW.Nome = 'ELAVON') THEN "
      "EXCEPTION E_PESSOA_RECUSADA; END");
  std::string erro;
  try {
    TAdquirente::LocalizarOuCriar("ELAVON");
  } catch (const std::exception& e) {
    erro = e.what();
  }
  Exec("DROP TRIGGER T_PESSOA_RECUSADA");
  Exec("DROP EXCEPTION E_PESSOA_RECUSADA");
  EXPECT_NE(erro.find("pessoa recusada"), std::string::npos) << erro;
  // Only VERO from the first block remains, because ELAVON's acquirer row was taken back.
  EXPECT_EQ(Contar("TFinAdquirente"), 1);
}

// Acquirers share documents: every name outside the table takes the company's, and names of the table one
// CNPJ. With duplicate documents refused (parameter 571), each is still created once, found by its name and
// saved again; any other customer with such a document is still refused.
TEST_F(AdquirenteTest, AcquirersSharingADocumentAreEachCreatedOnce) {
  Parametro(zyl::TParametroEnum::CliImpedeCpfCnpjDuplicado, true);
  const std::pair<const char*, const char*> casos[] = {{"SUMUP", "11222333000181"},
                                                       {"INFINITEPAY", "11222333000181"},
                                                       {"CIELO", "01027058000191"},
                                                       {"VISANET", "01027058000191"}};
  std::vector<std::unique_ptr<TAdquirente>> criadas;
  for (const auto& [nome, cnpj] : casos) {
    SCOPED_TRACE(nome);
    criadas.push_back(TAdquirente::LocalizarOuCriar(nome));
    EXPECT_EQ(criadas.back()->GetCNPJ(), cnpj);
  }
  EXPECT_EQ(Contar("TFinAdquirente"), 4);
  // Both are found again by name, in another case, under the ids they were created with.
  EXPECT_EQ(TAdquirente::LocalizarOuCriar("SumUp")->IdAdquirente, criadas[0]->IdAdquirente);
  EXPECT_EQ(TAdquirente::LocalizarOuCriar("INFINITEPAY")->IdAdquirente, criadas[1]->IdAdquirente);
  criadas[1]->Save();  // its customer row updated, under the document the first one holds too
  EXPECT_EQ(Contar("TFinAdquirente"), 4);
  // These are the rows of SUMUP and INFINITEPAY, both holding the company's document.
  EXPECT_EQ(Contar("TGerPessoa WHERE CPFCNPJ = '11222333000181'"), 2);

  // The document is typed with punctuation yet still matches, so this plain customer is refused.
  std::unique_ptr<TCliente> outro = TCliente::CreateComDocumento("OUTRA LOJA", "11.222.333/0001-81");
  const std::string recusa = Erro([&] { outro->Save(); });
  EXPECT_TRUE(recusa.starts_with("Cliente já cadastrado !!!")) << recusa;
}

TEST_F(AdquirenteTest, TheNameLookupContainsAndStaysInTheCompany) {
  // REDECARD is an acquirer of company 2 only: company 1 gets its own.
  Exec("INSERT INTO TFinAdquirente (Empresa, IdAdquirente) VALUES (2, 500)");
  // REDECARD belongs to company 2 only, so company 1 gets a new acquirer for REDE with the table's
  // CNPJ rather than REDECARD's 01425787000295.
  std::unique_ptr<TAdquirente> rede = TAdquirente::LocalizarOuCriar("REDE");
  EXPECT_NE(rede->IdAdquirente, 500);
  EXPECT_EQ(rede->GetCNPJ(), "01425787000104");

  Exec("INSERT INTO TFinAdquirente (Empresa, IdAdquirente) VALUES (1, 500)");
  // Only the acquirer row is deleted, leaving 500 as company 1's one acquirer whose name contains
  // "rede".
  Exec("DELETE FROM TFinAdquirente WHERE IdAdquirente = " + std::to_string(rede->IdAdquirente));
  EXPECT_EQ(TAdquirente::LocalizarOuCriar("rede")->IdAdquirente, 500);  // REDE finds REDECARD
  // The formatted CNPJ matches the stored digits; under company 3 the same CNPJ finds nothing.
  EXPECT_EQ(TAdquirente::LocalizarPorCNPJ("01.425.787/0002-95")->GetNome(), "REDECARD");
  EXPECT_EQ(TAdquirente::LocalizarPorCNPJNaEmpresa("01425787000295", 3), nullptr);
}

TEST_F(AdquirenteTest, BrandFeesSaveLoadAndRefuseAnotherAcquirersRow) {
  std::unique_ptr<TAdquirente> stone = TAdquirente::Create("STONE", "16501555000157");
  // Adicionar returns the index the brand holds in the collection.
  EXPECT_EQ(stone->Bandeiras().Adicionar(Taxa(1)), 0);
  EXPECT_EQ(stone->Bandeiras().Adicionar(Taxa(2)), 1);
  EXPECT_EQ(stone->Bandeiras().Adicionar(Taxa(1)), 0);  // the same brand: the new row is dropped
  EXPECT_EQ(stone->Bandeiras().Count(), 2);
  stone->Save();

  auto lida = zyl::NewRecord<TAdquirente>();
  lida->Load(stone->IdAdquirente);
  ASSERT_EQ(lida->Bandeiras().Count(), 2);
  // Index 1 is the fee added for brand 2, read back in the order it was added, with its 2.5 credit
  // fee.
  EXPECT_EQ(lida->Bandeiras().GetItem(1).GetNome(), "MasterCard");
  EXPECT_EQ(lida->Bandeiras().GetItem(1).TaxaCredito, zyl::Currency::FromDouble(2.5));

  std::unique_ptr<TAdquirente> outra = TAdquirente::Create("CIELO", "01027058000191");
  auto alheia = zyl::NewRecord<TBandeiraAdquirente>();
  // This is a copy of STONE's row, so CIELO refuses it by throwing.
  alheia->Assign(lida->Bandeiras().GetItem(1));
  EXPECT_EQ(Erro([&] { outra->Bandeiras().Adicionar(std::move(alheia)); }),
            "Adição da bandeira MasterCard interrompida.\n\rA bandeira MasterCard pertence a outra Adquirente.");
  // std::move only casts, so the pointer stays with the caller when Adicionar throws.
  EXPECT_NE(alheia, nullptr);  // left with the caller
  EXPECT_EQ(outra->Bandeiras().Count(), 0);
  // A null row is not added and reports -1.
  EXPECT_EQ(outra->Bandeiras().Adicionar(nullptr), -1);

  auto semAdquirente = Taxa(3);
  EXPECT_EQ(Erro([&] { semAdquirente->Save(); }), "Adquirente não definida para bandeira AmericanExpress!");
}

TEST_F(AdquirenteTest, ValidationAndDeletion) {
  // All three problems come in one message joined by CRLF: a name of spaces only counts as none,
  // there is no CNPJ, and the company differs from the current one.
  std::unique_ptr<TAdquirente> vazia = TAdquirente::Create("  ", "");
  vazia->Empresa = 2;
  EXPECT_EQ(Erro([&] { vazia->Save(); }),
            "É obrigatório informar um nome para a Adquirente!\r\nÉ obrigatório informar um CNPJ para a Adquirente!\r\n"
            "Empresa definida para a Adquirente difere da empresa atual.");

  std::unique_ptr<TAdquirente> stone = TAdquirente::LocalizarOuCriar("STONE");
  // A form row naming STONE's CNPJ in cnpj_adquirente is enough to refuse the delete; once that
  // row is gone, the delete goes through.
  Exec(
      "INSERT INTO TRegRegistroForma (Empresa, IdRegistroForma, IdRegistro, TipoForma, cnpj_adquirente) "
      "VALUES (1, 1, 1, 3, '16501555000157')");
  EXPECT_EQ(Erro([&] { stone->Delete(); }), "Existe registro financeiro vinculado a Adquirente STONE.");
  Exec("DELETE FROM TRegRegistroForma");
  stone->Delete();
  EXPECT_EQ(Contar("TFinAdquirente"), 0);
}

// The default layout's JSON starts with a fixed prefix in which '/' is escaped as "\/". DoJson
// replaces every field, as shown by linhas_ignorar 9 being overwritten.
TEST(EspecificacaoCSVTest, TheLayoutRoundTripsAsTheSameJson) {
  TEspecificacaoCSV padrao;
  const std::string json = padrao.ParaJson();
  const std::string inicio =
      "{\"codificacao_arquivo\":\"UTF-8\",\"linhas_ignorar\":0,\"condicao_por_linha\":\"\",\"colunas\":{\"data\":"
      "{\"cabecalho\":\"Data\",\"formato\":\"dd\\/mm\\/"
      "yyyy\",\"posicao\":0},\"modalidade\":{\"cabecalho\":\"Modadidade\"";
  EXPECT_EQ(json.substr(0, inicio.size()), inicio);
  TEspecificacaoCSV lida;
  lida.linhas_ignorar = 9;
  lida.DoJson(json);
  EXPECT_EQ(lida.ParaJson(), json);

  lida.DoJson("");  // an empty text leaves the layout as it was
  EXPECT_EQ(lida.ParaJson(), json);

  // In this partial layout the column's header is empty, so it takes "#" plus its position, "#3"
  // for position 3; the result round trips too.
  lida.DoJson(
      R"({"linhas_ignorar":2,"condicao_por_linha":"igual","colunas":{"data":{"cabecalho":"","formato":"%s","posicao":3}}})");
  EXPECT_EQ(lida.colunas[0].cabecalho, "#3");
  EXPECT_EQ(lida.linhas_ignorar, 2);
  TEspecificacaoCSV relida;
  relida.DoJson(lida.ParaJson());
  EXPECT_EQ(relida.ParaJson(), lida.ParaJson());

  // "#12" yields position 12, while "#x" has no number and yields 0. Malformed JSON throws instead
  // of leaving the layout as it was.
  EXPECT_EQ(TColunaCSV::DoCabecalho("#12", "%s").posicao, 12);
  EXPECT_EQ(TColunaCSV::DoCabecalho("#x", "%s").posicao, 0);
  EXPECT_THROW(lida.DoJson("{nao"), zyl::ZylException);
}

}  // namespace
}  // namespace vexa
