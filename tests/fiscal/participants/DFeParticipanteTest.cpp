/*
 * Checks how fiscal participants (the NF-e/NFC-e issuer TDFeEmitente and recipient
 * TDFeDestinatario) validate themselves, derive values from the document model, and save, load and
 * delete their row. Table-driven suites feed each case's fields into a fresh record and compare
 * Validar's result and error lines. Other tests build recipients from a customer, a walk-in
 * consumer or a parsed XML group and trace each value through. The fixture clears TNFEDestinatario
 * and seeds a foreign city and a city without an IBGE code on top of CadastroTest's data, so each
 * test starts with no recipient rows.
 */
#include "catalog/parties/Cliente.h"
#include "catalog/parties/DadosEmpresaAtual.h"
#include "fiscal/participants/DFeDestinatario.h"
#include "fiscal/participants/DFeParticipante.h"
#include "orders/kinds/Consumidor.h"
#include "tests/catalog/parties/CadastroFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vexa {
namespace {

// A valid IE of Mato Grosso (the state of city 10).
constexpr char kIEMatoGrosso[] = "0013000001-9";
constexpr int kMiami = 30;      // abroad: state "EX" of a country other than Brazil
constexpr int kSemCodigo = 40;  // a Brazilian city without its IBGE code

// Stub document that lets a test choose only the model, company and note id a recipient reads when
// it is built with a document; every other getter answers zero.
struct TDocumentoTeste : IDocumentoFiscal {
  int32_t Modelo = 55;
  int32_t Empresa = 1;
  int32_t IdNota = 0;
  int32_t GetIdNota() const override { return IdNota; }
  int32_t GetNumero() const override { return 0; }
  int32_t GetSerie() const override { return 0; }
  uint8_t GetSituacao() const override { return 0; }
  int32_t GetModelo() const override { return Modelo; }
  uint8_t GetFinalidade() const override { return 0; }
  int32_t GetEmpresa() const override { return Empresa; }
  double GetvNF() const override { return 0; }
  uint8_t GetDestOperacao() const override { return 0; }
};

// Fixture adding the territories that kMiami and kSemCodigo point to: a country and state "EX"
// with city 30, and city 40 in MT whose IBGE code is 0.
class DFeParticipanteTest : public test::CadastroTest {
protected:
  void SetUp() override {
    CadastroTest::SetUp();
    // Cleared first so the row counts in the save tests see only the rows the test itself writes.
    Limpar({"TNFEDestinatario"});
    Exec("INSERT INTO TGerPaises (Sigla, Nome, Codigo) VALUES ('EXT', 'ESTADOS UNIDOS', 2496)");
    Exec("INSERT INTO TGerEstados (UF, Nome, CodigoIBGE, Pais) VALUES ('EX', 'EXTERIOR', 99, 'EXT')");
    Exec("INSERT INTO TGerCidade (IdCidade, Nome, CodigoIBGE, UF) VALUES (30, 'MIAMI', 9999999, 'EX')");
    Exec("INSERT INTO TGerCidade (IdCidade, Nome, CodigoIBGE, UF) VALUES (40, 'NOVA', 0, 'MT')");
  }
};

// Builds each parameterised case's test name from its nome, so each nome must be unique within a
// suite and use only letters, digits and underscores, as gtest requires of test names.
struct TNomeDoCaso {
  template <typename Info>
  std::string operator()(const Info& info) const {
    return info.param.nome;
  }
} NomeDoCaso;

// ---- validation ----------------------------------------------------------------------------------------------

struct TCasoEmitente {
  const char* nome;
  int32_t modelo;
  TRegimeTributario crt;
  const char* im;
  const char* cnae;
  int32_t codigoMunicipio;
  // Expected error lines in order: the title line followed by one line per missing item. An empty
  // list means Validar must return true.
  std::vector<std::string> linhas;
};

class ValidacaoEmitenteTest : public DFeParticipanteTest, public testing::WithParamInterface<TCasoEmitente> {};

TEST_P(ValidacaoEmitenteTest, Linhas) {
  const TCasoEmitente& caso = GetParam();
  std::unique_ptr<TDFeEmitente> emitente = zyl::NewRecord<TDFeEmitente>();
  emitente->Modelo = caso.modelo;
  emitente->CRT = caso.crt;
  emitente->IM = caso.im;
  emitente->CNAE = caso.cnae;
  // The municipality code is set after the city, so the case's code (0 in MunicipioZero) is what
  // Validar checks.
  emitente->Endereco().SetIdCidade(kCuiaba);
  emitente->Endereco().SetCodigoMunicipio(caso.codigoMunicipio);
  // Validar returns true exactly when it collected no error lines, so the same list checks both
  // the result and the messages.
  EXPECT_EQ(emitente->Validar(), caso.linhas.empty());
  EXPECT_EQ(emitente->Erros.Linhas(), caso.linhas);
}

// Each message begins with " - " and follows the title line in Erros.Linhas().
const std::string kIM = " - Falta informar a Inscrição Municipal do Emitente";
const std::string kIBGE = " - Falta informar o Código IBGE no cadastro do município.";

// The cases show that a missing IM is reported only on model 55 under Simples Nacional or MEI,
// that once an IM is given the CNAE is required, and that a zero municipality code is reported
// even under the normal regime.
INSTANTIATE_TEST_SUITE_P(
    Casos, ValidacaoEmitenteTest,
    testing::Values(
        TCasoEmitente{
            "SimplesNFeSemIM", 55, TRegimeTributario::crtSimplesNacional, "", "5611201", 5103403, {"EMITENTE:", kIM}},
        TCasoEmitente{"MEINFeSemIM", 55, TRegimeTributario::crtMEI, "", "", 5103403, {"EMITENTE:", kIM}},
        TCasoEmitente{"RegimeNormalSemIM", 55, TRegimeTributario::crtRegimeNormal, "", "", 5103403, {}},
        TCasoEmitente{"NFCeSemIM", 65, TRegimeTributario::crtSimplesNacional, "", "", 5103403, {}},
        TCasoEmitente{"IMSemCNAE",
                      55,
                      TRegimeTributario::crtSimplesNacional,
                      "998877",
                      "",
                      5103403,
                      {"EMITENTE:", " - Falta informar o CNAE do Emitente"}},
        TCasoEmitente{
            "MunicipioZero", 55, TRegimeTributario::crtRegimeNormal, "998877", "5611201", 0, {"EMITENTE:", kIBGE}},
        TCasoEmitente{"Completo", 55, TRegimeTributario::crtSimplesNacional, "998877", "5611201", 5103403, {}}),
    NomeDoCaso);

struct TCasoDestinatario {
  const char* nome;
  int32_t modelo;
  uint8_t tipoPessoa;
  const char* documento;
  const char* nomeDestinatario;
  const char* ie;
  // IdCidade of a TGerCidade row: 10 is the Mato Grosso city that kIEMatoGrosso is valid for,
  // kMiami is abroad, kSemCodigo has no IBGE code, and 3998 is used only in the anonymous NFC-e
  // case.
  int32_t cidade;
  std::vector<std::string> linhas;
};

class ValidacaoDestinatarioTest : public DFeParticipanteTest, public testing::WithParamInterface<TCasoDestinatario> {};

TEST_P(ValidacaoDestinatarioTest, Linhas) {
  const TCasoDestinatario& caso = GetParam();
  std::unique_ptr<TDFeDestinatario> destinatario = zyl::NewRecord<TDFeDestinatario>();
  destinatario->Modelo = caso.modelo;
  destinatario->TipoPessoa = caso.tipoPessoa;
  destinatario->SetCnpjCpf(caso.documento);
  destinatario->SetNome(caso.nomeDestinatario);
  destinatario->SetIE(caso.ie);
  // Every case is marked as a contributor, so the IE is checked against the city's state whenever
  // one is given.
  destinatario->indIEDest = nfe::TIndIEDest::inContribuinte;
  // A street is filled in so that no case fails on the address line.
  destinatario->Endereco().Endereco = "RUA UM";
  destinatario->Endereco().SetIdCidade(caso.cidade);
  EXPECT_EQ(destinatario->Validar(), caso.linhas.empty());
  EXPECT_EQ(destinatario->Erros.Linhas(), caso.linhas);
}

const std::string kTituloDest = "DESTINATÁRIO:";

// The cases show that a recipient abroad needs no CPF or CNPJ, that "ISENTO" passes as an IE, that
// the IBGE message comes before the name message, and that an NFC-e with neither document nor name
// passes while one with a CPF still needs a name.
INSTANTIATE_TEST_SUITE_P(
    Casos, ValidacaoDestinatarioTest,
    testing::Values(
        TCasoDestinatario{
            "NFePessoaFisicaSemCPF", 55, 1, "", "FULANO", "", 10, {kTituloDest, " - Falta informar o CPF"}},
        TCasoDestinatario{"NFeEmpresaSemCNPJ", 55, 0, "", "MERCADO", "", 10, {kTituloDest, " - Falta informar o CNPJ"}},
        TCasoDestinatario{"NFeExteriorSemDocumento", 55, 0, "", "MIAMI IMPORTS", "", kMiami, {}},
        TCasoDestinatario{
            "NFeSemNomeNemIBGE",
            55,
            1,
            "12345678909",
            "",
            "",
            kSemCodigo,
            {kTituloDest, " - Falta informar o Código IBGE no cadastro do município.", " - Falta informar o NOME"}},
        TCasoDestinatario{"IEInvalidaParaOEstado",
                          55,
                          0,
                          "11222333000181",
                          "MERCADO",
                          "123456",
                          10,
                          {kTituloDest, " - Inscrição estadual inválida"}},
        TCasoDestinatario{"IEValida", 55, 0, "11222333000181", "MERCADO", kIEMatoGrosso, 10, {}},
        TCasoDestinatario{"Isento", 55, 0, "11222333000181", "MERCADO", "ISENTO", 10, {}},
        TCasoDestinatario{
            "NFCeCPFSemNome", 65, 1, "12345678909", "", "", 10, {kTituloDest, " - Falta informar o NOME"}},
        TCasoDestinatario{"NFCeAnonimo", 65, 1, "", "", "", 3998, {}}),
    NomeDoCaso);

// ---- recipient values ----------------------------------------------------------------------------------------

TEST_F(DFeParticipanteTest, ANewNFCeRecipientIsTheAnonymousConsumerAtTheIssuersAddress) {
  std::unique_ptr<TDFeEmitente> emitente = zyl::NewRecord<TDFeEmitente>();
  emitente->Endereco().Endereco = "AV. DO EMITENTE";
  emitente->Endereco().SetIdCidade(kCuiaba);
  TDocumentoTeste nfce;
  nfce.Modelo = 65;
  nfce.Empresa = 4;
  // Built from a model-65 document plus the issuer's address, the recipient defaults to the
  // anonymous consumer, takes the document's company (4, not the session's) and copies the
  // issuer's street and city, whose IBGE code is 5103403.
  std::unique_ptr<TDFeDestinatario> destinatario = zyl::NewRecord<TDFeDestinatario>(&nfce, &emitente->GetEndereco());

  EXPECT_EQ(destinatario->Nome(), "CONSUMIDOR");
  EXPECT_EQ(destinatario->RazaoSocial, "CONSUMIDOR");
  EXPECT_EQ(destinatario->GetTipoPessoa(), TTipoPessoa::tpFisica);
  EXPECT_EQ(destinatario->Empresa, 4);
  EXPECT_EQ(destinatario->Atividade, 1);
  EXPECT_EQ(destinatario->Endereco().Endereco, "AV. DO EMITENTE");
  EXPECT_EQ(destinatario->Endereco().GetCodigoMunicipio(), 5103403);

  // Whatever is stored, an NFC-e recipient is a non-contributor without IE.
  destinatario->indIEDest = nfe::TIndIEDest::inContribuinte;
  destinatario->SetIE(kIEMatoGrosso);
  // IndIEDest() is derived from the model: on 65 it answers non-contributor whatever indIEDest
  // holds, and GetInscricaoEstadual() then answers empty.
  EXPECT_EQ(destinatario->IndIEDest(), nfe::TIndIEDest::inNaoContribuinte);
  EXPECT_EQ(destinatario->GetInscricaoEstadual(), "");
  destinatario->Modelo = 55;
  // Back on model 55 the stored value counts again, and the IE comes back without its mask:
  // "0013000001-9" becomes "00130000019".
  EXPECT_EQ(destinatario->IndIEDest(), nfe::TIndIEDest::inContribuinte);
  EXPECT_EQ(destinatario->GetInscricaoEstadual(), "00130000019");
  // A stored non-contributor also hides the IE, even though it is still set.
  destinatario->indIEDest = nfe::TIndIEDest::inNaoContribuinte;
  EXPECT_EQ(destinatario->GetInscricaoEstadual(), "");
}

TEST_F(DFeParticipanteTest, TextsInTheDocumentsForm) {
  std::unique_ptr<TDFeDestinatario> destinatario = zyl::NewRecord<TDFeDestinatario>();
  // SetIE upper-cases the text and keeps the word as it is: "isento" becomes "ISENTO".
  destinatario->SetIE("isento");
  EXPECT_EQ(destinatario->IE(), "ISENTO");
  // Dots and dashes are dropped, so "13.123.456-7" becomes "131234567".
  destinatario->SetIE("13.123.456-7");
  EXPECT_EQ(destinatario->IE(), "131234567");
  // 70 characters with accents: cut to 60, accents gone.
  destinatario->SetNome("JOSÉ DA CONCEIÇÃO " + std::string(52, 'A'));
  // "JOSÉ DA CONCEIÇÃO " is 18 characters and the 52 'A's bring it to 70. Cutting at 60 keeps 42
  // 'A's, and the accented letters become plain ones.
  EXPECT_EQ(destinatario->Nome(), "JOSE DA CONCEICAO " + std::string(42, 'A'));
  // Only the punctuation is removed and the letters stay, so an alphanumeric CNPJ keeps its 14
  // characters.
  destinatario->SetCnpjCpf("12.ABC.345/01DE-35");
  EXPECT_EQ(destinatario->CnpjCpf(), "12ABC34501DE35");
}

// ---- the recipient's row -------------------------------------------------------------------------------------

TEST_F(DFeParticipanteTest, RecipientRowRoundTripUnderTheDocumentsCompany) {
  // The row is keyed by the document's company and IdNota, so a company other than the session's
  // shows which one Save and Carregar use.
  TDocumentoTeste nfe;
  nfe.Empresa = 2;  // not the session's
  nfe.IdNota = 501;
  std::unique_ptr<TDFeDestinatario> destinatario = zyl::NewRecord<TDFeDestinatario>(&nfe);
  destinatario->TipoPessoa = 0;
  destinatario->SetCnpjCpf("11.222.333/0001-81");
  destinatario->RazaoSocial = "MERCADO BOA VISTA LTDA";
  destinatario->SetNome("BOA VISTA");
  destinatario->SetIE(kIEMatoGrosso);
  destinatario->indIEDest = nfe::TIndIEDest::inContribuinte;
  destinatario->CRT = TRegimeTributario::crtRegimeNormal;
  destinatario->CNAE = "4711302";
  destinatario->Atividade = 3;
  destinatario->IdEstrangeiro = "";
  TNFEndereco& endereco = destinatario->Endereco();
  endereco.SetIdCidade(kCuiaba);
  endereco.Endereco = "AV. GETÚLIO VARGAS";
  endereco.Numero = "100";
  // An empty district is written as "CENTRO" (see the row check below).
  endereco.Bairro = "";
  endereco.Complemento = "SALA 2";
  endereco.CEP = "78.005-370";
  endereco.Telefone = "(65) 3322-1100";
  endereco.Email = "compras@boavista.com.br";
  // The first Save inserts the row. The column list below shows that End_UF, End_cUF,
  // End_MunicipioCodigo/Nome and End_PaisCodigo/Nome are written along with IdCidade.
  destinatario->Save();

  EXPECT_EQ(destinatario->GetQuery().SQL(),
            "INSERT INTO TNFEDestinatario (Empresa, IdNota, TipoPessoa, CGCCPF, IdEstrangeiro, RazaoSocial, Nome, "
            "indIEDest, IEstadual, CRT, CNAE, Atividade, End_IdCidade, End_Endereco, End_Numero, End_Bairro, "
            "End_Complemento, End_CEP, End_UF, End_cUF, End_MunicipioCodigo, End_MunicipioNome, End_PaisCodigo, "
            "End_PaisNome, End_Fone, End_Email) VALUES (:Empresa, :IdNota, :TipoPessoa, :CGCCPF, :IdEstrangeiro, "
            ":RazaoSocial, :Nome, :indIEDest, :IEstadual, :CRT, :CNAE, :Atividade, :End_IdCidade, :End_Endereco, "
            ":End_Numero, :End_Bairro, :End_Complemento, :End_CEP, :End_UF, :End_cUF, :End_MunicipioCodigo, "
            ":End_MunicipioNome, :End_PaisCodigo, :End_PaisNome, :End_Fone, :End_Email)");
  // The stored row shows the document's company 2, the IE, CEP and phone as digits only, the
  // street without accents while the city name keeps its accent, "CENTRO" for the empty district,
  // and state, municipality and country filled in from city kCuiaba.
  EXPECT_EQ(Coluna("SELECT Empresa || '|' || CGCCPF || '|' || indIEDest || '|' || IEstadual || '|' || CRT || '|' || "
                   "End_Endereco || '|' || End_Bairro || '|' || End_CEP || '|' || End_UF || '|' || End_cUF || '|' || "
                   "End_MunicipioCodigo || '|' || End_MunicipioNome || '|' || End_PaisCodigo || '|' || End_Fone "
                   "FROM TNFEDestinatario"),
            std::vector<std::string>{"2|11222333000181|1|00130000019|2|AV. GETULIO VARGAS|CENTRO|78005370|MT|51|"
                                     "5103403|CUIABÁ|1058|6533221100"});

  // Saved again: still one row.
  destinatario->Save();
  // The second Save updates the existing row rather than adding one.
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TNFEDestinatario").AsInteger(), 1);

  // Built with the same document, so Carregar(501) looks under company 2.
  std::unique_ptr<TDFeDestinatario> lido = zyl::NewRecord<TDFeDestinatario>(&nfe);
  ASSERT_TRUE(lido->Carregar(501));
  EXPECT_EQ(lido->GetTipoPessoa(), TTipoPessoa::tpJuridica);
  EXPECT_EQ(lido->CnpjCpf(), "11222333000181");
  EXPECT_EQ(lido->RazaoSocial, "MERCADO BOA VISTA LTDA");
  EXPECT_EQ(lido->Nome(), "BOA VISTA");
  EXPECT_EQ(lido->IE(), "00130000019");
  EXPECT_EQ(lido->indIEDest, nfe::TIndIEDest::inContribuinte);
  EXPECT_EQ(lido->CRT, TRegimeTributario::crtRegimeNormal);
  EXPECT_EQ(lido->CNAE, "4711302");
  EXPECT_EQ(lido->Atividade, 3);
  EXPECT_EQ(lido->Endereco().GetIdCidade(), kCuiaba);
  // The municipality comes back from the stored city, not only from the saved text columns.
  EXPECT_EQ(lido->Endereco().Municipio(), CriarTerritorio(5103403, "CUIABÁ"));
  // The stored district was written as "CENTRO", so it reads back as "CENTRO".
  EXPECT_EQ(lido->Endereco().GetBairro(), "CENTRO");
  EXPECT_EQ(lido->Endereco().CEP, "78005370");
  EXPECT_EQ(lido->Endereco().Complemento, "SALA 2");
  EXPECT_EQ(lido->Endereco().Telefone, "6533221100");
  EXPECT_EQ(lido->Endereco().Email, "compras@boavista.com.br");

  // The session's company has no such row: the defaults stay.
  std::unique_ptr<TDFeDestinatario> daSessao = zyl::NewRecord<TDFeDestinatario>();
  // Carregar returns false when no row exists for the session's company, and leaves the new
  // record's defaults in place.
  EXPECT_FALSE(daSessao->Carregar(501));
  EXPECT_EQ(daSessao->Nome(), "CONSUMIDOR");

  // Excluir deletes the loaded row, which leaves the table empty again.
  lido->Excluir();
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TNFEDestinatario").AsInteger(), 0);
}

TEST_F(DFeParticipanteTest, LoadingReadsThePersonKindTheOlderIEColumnAndTheCitysPostcode) {
  // In both rows TipoPessoa holds the opposite of the value the other tests set for the same kind
  // of document, and the expected kind follows the document (a CNPJ is jurídica, a CPF is física).
  // Row 7 is a contributor with an empty IEstadual, its IE in RGIE, a padded name and an empty
  // postcode.
  Exec(
      "INSERT INTO TNFEDestinatario (Empresa, IdNota, TipoPessoa, CGCCPF, Nome, indIEDest, IEstadual, RGIE, "
      "End_IdCidade, End_CEP) VALUES (1, 7, 1, '11.222.333/0001-81', ' MERCADO ', '1', '', '0013000001-9', 10, '')");
  Exec(
      "INSERT INTO TNFEDestinatario (Empresa, IdNota, TipoPessoa, CGCCPF, Nome, indIEDest, IEstadual, RGIE, "
      "End_IdCidade) VALUES (1, 8, 0, '123.456.789-09', 'FULANO', '9', '', '999', 10)");
  std::unique_ptr<TDFeDestinatario> empresa = zyl::NewRecord<TDFeDestinatario>();
  ASSERT_TRUE(empresa->Carregar(7));
  EXPECT_EQ(empresa->GetTipoPessoa(), TTipoPessoa::tpJuridica);
  // The stored name " MERCADO " is read back trimmed.
  EXPECT_EQ(empresa->Nome(), "MERCADO");
  // With IEstadual empty, a contributor's IE is read from RGIE and loses its mask.
  EXPECT_EQ(empresa->IE(), "00130000019");
  // An empty End_CEP is filled from city 10's postcode.
  EXPECT_EQ(empresa->Endereco().CEP, "78000000");

  std::unique_ptr<TDFeDestinatario> pessoa = zyl::NewRecord<TDFeDestinatario>();
  ASSERT_TRUE(pessoa->Carregar(8));
  EXPECT_EQ(pessoa->GetTipoPessoa(), TTipoPessoa::tpFisica);
  EXPECT_EQ(pessoa->CnpjCpf(), "12345678909");
  EXPECT_EQ(pessoa->IE(), "");  // not a contributor: the older column is not read
}

// ---- recipients from the registers ---------------------------------------------------------------------------

TEST_F(DFeParticipanteTest, RecipientFromACustomer) {
  std::unique_ptr<TCliente> cliente = zyl::NewRecord<TCliente>();
  // Limpar resets the customer before the fields are set, so no default from NewRecord leaks into
  // the recipient.
  cliente->Limpar();
  cliente->Nome = "MERCADO BOA VISTA LTDA";
  cliente->TipoPessoa = TTipoPessoa::tpJuridica;
  cliente->CpfCnpj = "11.222.333/0001-81";
  cliente->IE = kIEMatoGrosso;
  cliente->IndicadorIE = nfe::TIndIEDest::inContribuinte;
  cliente->RegimeTributario = nfe::TRegTrib::RTRegimeNormal;
  TEndereco& principal = cliente->EnderecoPrincipal();
  principal.Endereco = "AV. GETÚLIO VARGAS";
  principal.Numero = "100";
  principal.Bairro = "";
  principal.SetIdCidade(kCuiaba);
  // Saved and read back, so the recipient is built from what the register actually stores.
  cliente->Save();
  std::unique_ptr<TCliente> lido = TCliente::LocalizarPorId(cliente->IdCliente);
  ASSERT_NE(lido, nullptr);

  std::unique_ptr<TDFeDestinatario> destinatario = zyl::NewRecord<TDFeDestinatario>();
  // AtribuirDestinatario copies the kind, document, IE, name, contributor flag, regime and main
  // address. The CRT is translated from the register's nfe::TRegTrib into TRegimeTributario.
  destinatario->AtribuirDestinatario(*lido);
  EXPECT_EQ(destinatario->GetTipoPessoa(), TTipoPessoa::tpJuridica);
  EXPECT_EQ(destinatario->CnpjCpf(), "11222333000181");
  EXPECT_EQ(destinatario->IE(), "00130000019");
  EXPECT_EQ(destinatario->Nome(), "MERCADO BOA VISTA LTDA");
  EXPECT_EQ(destinatario->indIEDest, nfe::TIndIEDest::inContribuinte);
  EXPECT_EQ(destinatario->CRT, TRegimeTributario::crtRegimeNormal);
  // A plain address copied in keeps its stored district.
  EXPECT_EQ(destinatario->Endereco().Bairro, "");
  EXPECT_EQ(destinatario->Endereco().GetCodigoMunicipio(), 5103403);
  // On failure the collected error text is printed with the assertion.
  EXPECT_TRUE(destinatario->Validar()) << destinatario->Erros.Text();
}

TEST_F(DFeParticipanteTest, RecipientFromTheWalkInConsumerKeepsAnAlphanumericCnpj) {
  TDadosEmpresaAtual empresa;
  empresa.Endereco.IdCidade = kCuiaba;
  empresa.UF = "MT";
  // The consumer's address falls back to the current company's city, so the company data is set
  // before AtribuirDestinatario. It is cleared at the end so later tests run without a current
  // company.
  SetDadosEmpresaAtual(empresa);
  std::unique_ptr<TConsumidor> consumidor = zyl::NewRecord<TConsumidor>();
  consumidor->Nome = "Padaria Alfa";
  consumidor->CnpjCpf = "12.ABC.345/01DE-35";

  TDocumentoTeste nfce;
  nfce.Modelo = 65;
  nfce.IdNota = 9;
  std::unique_ptr<TDFeDestinatario> destinatario = zyl::NewRecord<TDFeDestinatario>(&nfce);
  // A walk-in consumer becomes a non-contributor under Simples Nacional, with the current
  // company's city.
  destinatario->AtribuirDestinatario(*consumidor);
  EXPECT_EQ(destinatario->Nome(), "Padaria Alfa");
  EXPECT_EQ(destinatario->CnpjCpf(), "12ABC34501DE35");
  EXPECT_EQ(destinatario->indIEDest, nfe::TIndIEDest::inNaoContribuinte);
  EXPECT_EQ(destinatario->CRT, TRegimeTributario::crtSimplesNacional);
  EXPECT_EQ(destinatario->Endereco().GetIdCidade(), kCuiaba);
  destinatario->Save();

  std::unique_ptr<TDFeDestinatario> lido = zyl::NewRecord<TDFeDestinatario>(&nfce);
  ASSERT_TRUE(lido->Carregar(9));
  EXPECT_EQ(lido->CnpjCpf(), "12ABC34501DE35");
  // Read back, a 14-character alphanumeric document is taken as a CNPJ, so the kind is jurídica.
  EXPECT_EQ(lido->GetTipoPessoa(), TTipoPessoa::tpJuridica);
  SetDadosEmpresaAtual(std::nullopt);
}

TEST_F(DFeParticipanteTest, ParticipantsFromTheComponentsGroups) {
  nfe::TEmit emit;
  emit.CNPJCPF = "11222333000181";
  emit.xNome = "FORNECEDOR LTDA";
  emit.xFant = "FORNECEDÔ";
  emit.IE = "ISENTO";
  emit.CRT = TRegimeTributario::crtRegimeNormal;
  // Positional fields: street, number, complement, district (empty), municipality code 3550308 and
  // name, UF "SP", postcode 1001000, country 1058 and name, phone.
  emit.enderEmit = nfe::TEndereco{"RUA A", "1", "", "", 3550308, "SAO PAULO", "SP", 1001000, 1058, "BRASIL", "1133"};
  std::unique_ptr<TDFeEmitente> emitente = zyl::NewRecord<TDFeEmitente>();
  emitente->CarregarDoComponente(emit);
  // The name comes from xFant rather than xNome, with the accent removed: "FORNECEDÔ" becomes
  // "FORNECEDO".
  EXPECT_EQ(emitente->Nome(), "FORNECEDO");
  EXPECT_EQ(emitente->IE(), "ISENTO");
  EXPECT_EQ(emitente->Endereco().Municipio(), CriarTerritorio(3550308, "SAO PAULO"));
  // The state is resolved from the UF, giving code 35 and the name stored for it, not text from
  // the group.
  EXPECT_EQ(emitente->Endereco().Estado(), CriarTerritorio(35, "São Paulo"));
  EXPECT_EQ(emitente->Endereco().Pais(), CriarTerritorio(1058, "BRASIL"));
  // The integer postcode 1001000 is padded back to 8 digits.
  EXPECT_EQ(emitente->Endereco().CEP, "01001000");
  EXPECT_EQ(emitente->Endereco().GetBairro(), "CENTRO");

  nfe::TDest dest;
  dest.idEstrangeiro = "P123";
  dest.xNome = "MIAMI IMPORTS";
  dest.EnderDest =
      nfe::TEnderDest{"OCEAN DRIVE", "10", "", "SOUTH", 9999999, "EXTERIOR", "EX", 0, 2496, "ESTADOS UNIDOS", ""};
  std::unique_ptr<TDFeDestinatario> destinatario = zyl::NewRecord<TDFeDestinatario>();
  destinatario->CarregarDoComponente(dest);
  EXPECT_EQ(destinatario->IdEstrangeiro, "P123");
  // The group's xNome lands in RazaoSocial.
  EXPECT_EQ(destinatario->RazaoSocial, "MIAMI IMPORTS");
  EXPECT_EQ(destinatario->Endereco().Pais().Codigo, 2496);
  // Abroad, with only idEstrangeiro and no CPF or CNPJ, the recipient still validates.
  EXPECT_TRUE(destinatario->Validar()) << destinatario->Erros.Text();
}

}  // namespace
}  // namespace vexa
