/*
 * Checks the walk-in consumer record. It covers the defaults, which come from the current
 * company's address, and when a save writes a row and takes an id. It also covers how Load falls
 * back from the consumer table to the people table, and the answers given through the recipient
 * and person interfaces. The fixture empties the consumer table, starts the id generator at 41 so
 * the first id drawn is 42, stores a company in MT with a full address and sets
 * VdaClienteConsumidor to 77. TearDown clears the company data, without which NewRecord throws.
 */
#include "catalog/parties/DadosEmpresaAtual.h"
#include "foundation/data/DatabaseSchema.h"
#include "orders/kinds/Consumidor.h"
#include "tests/catalog/parties/CadastroFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace vexa {
namespace {

class ConsumidorTest : public test::CadastroTest {
protected:
  void SetUp() override {
    CadastroTest::SetUp();
    Limpar({"TVdaConsumidor"});
    // Starts the generator at 41, so the first id drawn is 42.
    zyl::SetGenerator(TConsumidor::kGerador, 41);
    TDadosEmpresaAtual empresa;
    // Only the complement, CEP and city of this address reach a new consumer. The street, number
    // and neighbourhood get placeholders, and the phone stays empty.
    empresa.Endereco = TEnderecoEmpresaAtual{"AV. DA EMPRESA", "900",        "SALA 3",     "CENTRO",
                                             "78.005-370",     "6533221100", "6533221101", kCuiaba};
    empresa.UF = "MT";
    SetDadosEmpresaAtual(empresa);
    // Every consumer answers GetId with this customer id, 77.
    Parametro(zyl::TParametroEnum::VdaClienteConsumidor, 77);
  }
  void TearDown() override {
    SetDadosEmpresaAtual(std::nullopt);
    CadastroTest::TearDown();
  }

  static std::string Coluna(const std::string& coluna, int id) {
    // COALESCE turns a NULL column into an empty string, so an unset column compares as "".
    return Scalar("SELECT COALESCE(" + coluna + ", '') FROM TVdaConsumidor WHERE IdConsumidor = " + std::to_string(id))
        .AsString();
  }
};

TEST_F(ConsumidorTest, ANewConsumerLivesAtTheCompanysCityWithoutItsStreet) {
  std::unique_ptr<TConsumidor> consumidor = zyl::NewRecord<TConsumidor>();
  EXPECT_EQ(consumidor->IdConsumidor, 0);
  EXPECT_EQ(consumidor->Nome, "CONSUMIDOR");
  EXPECT_EQ(consumidor->CnpjCpf, "");
  const TEndereco& endereco = consumidor->Endereco();
  EXPECT_EQ(endereco.Endereco, "NÃO INFORMADO");
  EXPECT_EQ(endereco.Numero, "S/N");
  EXPECT_EQ(endereco.Bairro, "NÃO INFORMADO");
  EXPECT_EQ(endereco.Telefone, "");
  EXPECT_EQ(endereco.Complemento, "SALA 3");
  EXPECT_EQ(endereco.GetCEP(), "78.005-370");
  EXPECT_EQ(endereco.GetIdCidade(), kCuiaba);
  EXPECT_EQ(endereco.GetUF(), "MT");

  // Without company data a new consumer cannot be built, and NewRecord throws
  // EDadosEmpresaAusentes.
  SetDadosEmpresaAtual(std::nullopt);
  EXPECT_THROW(zyl::NewRecord<TConsumidor>(), EDadosEmpresaAusentes);
}

TEST_F(ConsumidorTest, TheDefaultNameWithoutADocumentStoresNothing) {
  std::unique_ptr<TConsumidor> consumidor = zyl::NewRecord<TConsumidor>();
  // A document in RgIe alone does not count: the tests store only a name other than the default or
  // a CPF/CNPJ.
  consumidor->RgIe = "1234";  // not enough to be someone
  // Save still reports success although it writes nothing.
  EXPECT_TRUE(consumidor->Save());
  EXPECT_EQ(consumidor->IdConsumidor, 0);
  EXPECT_EQ(Contar("TVdaConsumidor"), 0);
  // GenId draws the next value, so 42 shows the save left the generator at 41.
  EXPECT_EQ(zyl::GenId(TConsumidor::kGerador), 42) << "no id taken";
}

TEST_F(ConsumidorTest, ANamedConsumerTakesTheNextGeneratorValueThenUpdatesItsRow) {
  std::unique_ptr<TConsumidor> consumidor = zyl::NewRecord<TConsumidor>();
  consumidor->Nome = "MARIA DAS DORES";
  consumidor->CnpjCpf = "529.982.247-25";
  consumidor->RgIe = "12.345-6";
  consumidor->Endereco().Endereco = "RUA B";
  consumidor->Save();
  EXPECT_EQ(consumidor->IdConsumidor, 42);
  EXPECT_EQ(Coluna("Nome", 42), "MARIA DAS DORES");
  // Stored with the punctuation stripped.
  EXPECT_EQ(Coluna("CnpjCpf", 42), "52998224725");
  EXPECT_EQ(Coluna("RgIe", 42), "12.345-6");
  EXPECT_EQ(Coluna("Endereco", 42), "RUA B");
  // The city column holds the city's name, taken from the company's city id.
  EXPECT_EQ(Coluna("Cidade", 42), "CUIABÁ");

  consumidor->Nome = "MARIA DAS DORES SILVA";
  // With its id already set, the second save updates row 42 instead of inserting another.
  consumidor->Save();
  EXPECT_EQ(consumidor->IdConsumidor, 42);
  EXPECT_EQ(Contar("TVdaConsumidor"), 1);
  EXPECT_EQ(Coluna("Nome", 42), "MARIA DAS DORES SILVA");

  // A document alone names the default consumer too.
  std::unique_ptr<TConsumidor> soDocumento = zyl::NewRecord<TConsumidor>();
  soDocumento->CnpjCpf = "111.444.777-35";
  soDocumento->Save();
  // Draws the next value, 43, and keeps the default name.
  EXPECT_EQ(soDocumento->IdConsumidor, 43);
  EXPECT_EQ(Coluna("Nome", 43), "CONSUMIDOR");
}

TEST_F(ConsumidorTest, LoadReadsTheConsumerThenThePersonOfThatId) {
  Exec(
      "INSERT INTO TVdaConsumidor (IdConsumidor, Nome, CnpjCpf, RgIe, Endereco, Cidade) VALUES (5, 'JOÃO', "
      "'11144477735', '998', 'RUA C', 'VÁRZEA GRANDE')");
  Exec(
      "INSERT INTO TGerPessoa (IdPessoa, Nome, CPFCNPJ, RGIE, Endereco) VALUES (15, 'PEDRO', '52998224725', "
      "'777', 'RUA D')");

  std::unique_ptr<TConsumidor> consumidor = zyl::NewRecord<TConsumidor>();
  // Found in the consumer table, so it comes back with id 5 and the persisted state.
  consumidor->Load(5);
  EXPECT_EQ(consumidor->IdConsumidor, 5);
  EXPECT_EQ(consumidor->Nome, "JOÃO");
  EXPECT_EQ(consumidor->CnpjCpf, "11144477735");
  EXPECT_EQ(consumidor->RgIe, "998");
  EXPECT_EQ(consumidor->Endereco().Endereco, "RUA C");
  EXPECT_EQ(consumidor->Endereco().GetCidade().Nome, "VÁRZEA GRANDE");
  EXPECT_EQ(consumidor->State, zyl::TActiveRecord::StatePersisted);

  // Only among the people: read with id 0, so the save stores it as a new consumer.
  std::unique_ptr<TConsumidor> pessoa = zyl::NewRecord<TConsumidor>();
  // 15 is not a consumer, so Load reads the person with that id and leaves IdConsumidor at 0.
  pessoa->Load(15);
  EXPECT_EQ(pessoa->IdConsumidor, 0);
  EXPECT_EQ(pessoa->Nome, "PEDRO");
  EXPECT_EQ(pessoa->CnpjCpf, "52998224725");
  EXPECT_EQ(pessoa->Endereco().Endereco, "RUA D");
  // Id 0 makes the save insert and draw 42, so the table now holds rows 5 and 42.
  pessoa->Save();
  EXPECT_EQ(pessoa->IdConsumidor, 42);
  EXPECT_EQ(Coluna("Nome", 42), "PEDRO");
  EXPECT_EQ(Contar("TVdaConsumidor"), 2);

  try {
    // 99 is in neither table, so Load throws ERecordNotFound.
    pessoa->Load(99);
    FAIL() << "loaded";
  } catch (const zyl::ERecordNotFound& e) {
    EXPECT_STREQ(e.what(), "Consumidor 99 não encontrado !!!");
  }
  // 0 reads nothing.
  consumidor->Load(0);
  EXPECT_EQ(consumidor->Nome, "JOÃO");
}

TEST_F(ConsumidorTest, AnswersAsRecipientAndAsPerson) {
  std::unique_ptr<TConsumidor> consumidor = zyl::NewRecord<TConsumidor>();
  consumidor->Nome = "ANA";
  consumidor->CnpjCpf = "529.982.247-25";
  consumidor->RgIe = "555";
  const IDestinatario& destinatario = *consumidor;
  // Non-zero on purpose: GetCreditoIcms must reset it to the default.
  TCreditoIcms credito{true, 9, true};
  destinatario.GetCreditoIcms(credito);

  struct Resposta {
    const char* operacao;
    std::string valor;
    std::string esperado;
  };
  // Each answer is turned into a string and checked under its operation's name, so a failure tells
  // which one. GetId answers the parameter 77, not IdConsumidor, and the RG and state registration
  // come back empty although RgIe is set.
  const Resposta respostas[] = {
      {"GetTipoDestinatario", std::to_string(destinatario.GetTipoDestinatario()), "1"},
      {"GetId", std::to_string(destinatario.GetId()), "77"},
      {"GetTipoPessoa", TipoPessoaToChar(destinatario.GetTipoPessoa()), "F"},
      {"GetNome", destinatario.GetNome(), "ANA"},
      {"GetRazaoSocial", destinatario.GetRazaoSocial(), "ANA"},
      {"GetCpfCnpj", destinatario.GetCpfCnpj(), "52998224725"},
      {"GetRG", destinatario.GetRG(), ""},
      {"GetInscricaoMunicipal", destinatario.GetInscricaoMunicipal(), ""},
      {"GetInscricaoEstadual", destinatario.GetInscricaoEstadual(), ""},
      {"GetEnderecoPrincipal", destinatario.GetEnderecoPrincipal().Endereco, "NÃO INFORMADO"},
      {"GetCNAE", destinatario.GetCNAE(), ""},
      {"GetAtividade", std::to_string(destinatario.GetAtividade()), "1"},
      {"GetIndicadorIE", std::to_string(static_cast<int>(destinatario.GetIndicadorIE())), "2"},
      {"GetRegimeTributario", std::to_string(static_cast<int>(destinatario.GetRegimeTributario())), "1"},
      {"GetCreditoOutorgado", std::to_string(destinatario.GetCreditoOutorgado()), "1"},
      {"GetSubstitutoTributario", std::to_string(destinatario.GetSubstitutoTributario()), "0"},
      {"GetCreditoIcms", credito == TCreditoIcms{} ? "zero" : "set", "zero"},
      {"GetDestinoOperacao", std::to_string(destinatario.GetDestinoOperacao()), "0"},
  };
  for (const Resposta& r : respostas) EXPECT_EQ(r.valor, r.esperado) << r.operacao;
  // The 2 and 1 above, as enums: non-contributor and Simples Nacional.
  EXPECT_EQ(destinatario.GetIndicadorIE(), nfe::TIndIEDest::inNaoContribuinte);
  EXPECT_EQ(destinatario.GetRegimeTributario(), nfe::TRegTrib::RTSimplesNacional);
  // The same object, not a copy of the address.
  EXPECT_EQ(&destinatario.GetEnderecoPrincipal(), &consumidor->Endereco());

  IIdentificacaoPessoa& pessoa = *consumidor;
  EXPECT_EQ(pessoa.GetTipoPessoa(), TTipoPessoa::tpFisica);
  EXPECT_EQ(pessoa.GetNome(), "ANA");
  EXPECT_EQ(pessoa.GetRazaoSocial(), "ANA");
  EXPECT_EQ(pessoa.GetRG(), "");
  // The setter stores the text as given, and the getter hands back only the digits.
  pessoa.SetCpfCnpj("111.444.777-35");
  EXPECT_EQ(consumidor->CnpjCpf, "111.444.777-35");
  EXPECT_EQ(pessoa.GetCpfCnpj(), "11144477735");
}

TEST_F(ConsumidorTest, LimparAndAssignTo) {
  std::unique_ptr<TConsumidor> origem = zyl::NewRecord<TConsumidor>();
  origem->IdConsumidor = 8;
  origem->Nome = "ANA";
  origem->CnpjCpf = "52998224725";
  origem->RgIe = "555";
  origem->Endereco().Endereco = "RUA E";
  origem->Endereco().SetIdCidade(kSaoPaulo);

  std::unique_ptr<TConsumidor> copia = zyl::NewRecord<TConsumidor>();
  // Assign copies the id, the identity and the address with its city, so the UF follows São Paulo.
  copia->Assign(*origem);
  EXPECT_EQ(copia->IdConsumidor, 8);
  EXPECT_EQ(copia->Nome, "ANA");
  EXPECT_EQ(copia->CnpjCpf, "52998224725");
  EXPECT_EQ(copia->RgIe, "555");
  EXPECT_EQ(copia->Endereco().Endereco, "RUA E");
  EXPECT_EQ(copia->Endereco().GetUF(), "SP");

  // Limpar resets the id, name and documents to a new consumer's values but leaves the address.
  copia->Limpar();
  EXPECT_EQ(copia->IdConsumidor, 0);
  EXPECT_EQ(copia->Nome, "CONSUMIDOR");
  EXPECT_EQ(copia->CnpjCpf, "");
  EXPECT_EQ(copia->RgIe, "");
  EXPECT_EQ(copia->Endereco().Endereco, "RUA E") << "the address stays";
}

TEST(IdentBeneficiarioTest, KeepsOnlyTheDigits) {
  // Both the document and the phone keep only their digits.
  EXPECT_EQ(NovoIdentBeneficiario("529.982.247-25", "(65) 99988-7766"),
            (TIdentBeneficiario{"52998224725", "65999887766"}));
  // Strings with no digits give an empty identification in both fields.
  EXPECT_EQ(NovoIdentBeneficiario("", " - "), TIdentBeneficiario{});
}

}  // namespace
}  // namespace vexa
