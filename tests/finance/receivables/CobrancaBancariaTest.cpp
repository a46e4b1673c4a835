/*
 * Tests the collection settings record (TCobrancaBancaria) and the records around it: parsing the
 * layout text, load and save of the settings row, the bank-code-to-kind mapping, configuring the
 * slip component, correspondent bar codes, refusal of kinds without a layout, grace days and
 * taking numbers across two connections. It also covers document types, index quotations,
 * remittance occurrences and document origins. The fixture empties the touched tables and seeds
 * account 5 with bank 748. Cobranca inserts settings for type 1 and CarregarCobranca loads them by
 * account id. TearDown clears company data set by some tests.
 */
#include "catalog/parties/DadosEmpresaAtual.h"
#include "finance/receivables/CobrancaBancaria.h"
#include "finance/receivables/IndiceCotacao.h"
#include "finance/receivables/OcorrenciaRemessa.h"
#include "finance/receivables/OrigemDocumento.h"
#include "finance/receivables/TipoDocumento.h"
#include "foundation/util/DateTime.h"
#include "foundation/util/Dates.h"
#include "foundation/util/Exception.h"
#include "tests/support/CaseName.h"
#include "tests/support/SessaoTeste.h"

#include <gtest/gtest.h>

#include <latch>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace vexa {
namespace {

using mardo::test::SessaoTest;

class CobrancaBancariaTest : public SessaoTest {
protected:
  void SetUp() override {
    SessaoTest::SetUp();
    // Empties the tables written here so generated ids start again at 1 in every test.
    Limpar({"TCtaContaCobranca", "TRecDocumentoTipo", "TRecDocumentoOrigem", "TFinIndiceCotacao",
            "TCobRemessaOcorrencia", "TPixPSP", "TCtaConta"});
    Conta(5, "748");
  }
  void TearDown() override {
    SetDadosEmpresaAtual(std::nullopt);
    SessaoTest::TearDown();
  }

  // Agency 0101 and its digit 2 feed the component's transmission code; only the id and the bank
  // vary.
  static void Conta(int id, const std::string& banco) {
    Exec(
        "INSERT INTO TCtaConta (Empresa, IdConta, Tipo, Descricao, Banco, Agencia, AgenciaDigito, Conta, "
        "ContaDigito, Titular, TitularCnpj) VALUES (1, " +
        std::to_string(id) + ", 1, 'COBRANCA', '" + banco +
        "', '0101', '2', '12345', '6', 'RESTAURANTE LTDA', '11222333000181')");
  }
  // Settings of type 1 collected by account 5, with the given layout text.
  static void Cobranca(const std::string& layout, int idConta = 5) {
    // LancarFinanceiro is stored as '1' to check that it is read as true. The counter is set to 5,
    // so the next number taken is 6.
    Exec(
        "INSERT INTO TCtaContaCobranca (Empresa, IdTipoDocumento, IdConta, BoletoCedenteCodigoCedente, "
        "VariacaoCarteira, BoletoCedenteModalidade, LayoutArqRemessa, LancarFinanceiro, LancarAgrupando, "
        "LancarTarifas, BoletoNossoNumero, IdOperacaoTarifas, BoletoMargemSuperior) VALUES (1, 1, " +
        std::to_string(idConta) + ", '778899', '019', 1, '" + layout + "', '1', 'S', 'N', 5, 12, 1.25)");
  }
  static std::unique_ptr<TCobrancaBancaria> CarregarCobranca(int idConta = 5) {
    // Load takes the account id, not the document type; a missing row's message names the account.
    auto cobranca = zyl::NewRecord<TCobrancaBancaria>();
    cobranca->Load(idConta);
    return cobranca;
  }
};

struct CasoLayout {
  const char* Text;
  const char* layout;
  uint8_t esperado;
};

class LayoutRemessaTest : public CobrancaBancariaTest, public ::testing::WithParamInterface<CasoLayout> {};

TEST_P(LayoutRemessaTest, OnlyTheText240IsLayout1) {
  // The text is trimmed before comparing: "240 " gives 1, while "2400", "400" and an empty text
  // give 0.
  Cobranca(GetParam().layout);
  EXPECT_EQ(CarregarCobranca()->LayoutArqRemessa, GetParam().esperado);
}

INSTANTIATE_TEST_SUITE_P(Casos, LayoutRemessaTest,
                         ::testing::Values(CasoLayout{"240 with blanks", "240 ", 1}, CasoLayout{"240", "240", 1},
                                           CasoLayout{"400", "400", 0}, CasoLayout{"empty", "", 0},
                                           CasoLayout{"2400", "2400", 0}),
                         mardo::test::CaseNameOfText());

TEST_F(CobrancaBancariaTest, LoadingReadsTheRowOfTheAccountAndSavingWritesItBack) {
  Cobranca("240");
  std::unique_ptr<TCobrancaBancaria> cobranca = CarregarCobranca();
  EXPECT_EQ(cobranca->IdTipoDocumento, 1);
  EXPECT_EQ(cobranca->Conta().Descricao, "COBRANCA");
  EXPECT_TRUE(cobranca->LancarFinanceiro);  // '1'
  EXPECT_TRUE(cobranca->LancarAgrupando);
  EXPECT_FALSE(cobranca->LancarTarifas);
  EXPECT_EQ(cobranca->Tarifa.IdOperacaoTarifas, 12);
  EXPECT_EQ(cobranca->BoletoMargemSuperior, zyl::Currency::FromDouble(1.25));

  // A type change and layout 0 are saved back to check how both are written.
  cobranca->IdTipoDocumento = 2;
  cobranca->LayoutArqRemessa = 0;
  cobranca->Save();
  // Layout 0 is written as the text '400', and the flag goes back as 'S' although it was read from
  // '1'.
  EXPECT_EQ(Scalar("SELECT LayoutArqRemessa || '|' || LancarFinanceiro || '|' || IdConta FROM TCtaContaCobranca "
                   "WHERE IdTipoDocumento = 2")
                .AsString(),
            "400|S|5");

  auto outra = zyl::NewRecord<TCobrancaBancaria>();
  EXPECT_THROW(
      {
        try {
          // The inner catch checks the message and rethrows, so EXPECT_THROW still sees the
          // exception type.
          outra->Load(9);
        } catch (const zyl::ERecordNotFound& e) {
          EXPECT_STREQ(e.what(), "Dados de Cobrança Bancária não foi encontrado para código de conta (9)");
          throw;
        }
      },
      zyl::ERecordNotFound);
}

struct CasoBanco {
  const char* Text;
  const char* banco;
  TTipoCobranca esperado;
};

class TipoCobrancaTest : public CobrancaBancariaTest, public ::testing::WithParamInterface<CasoBanco> {};

TEST_P(TipoCobrancaTest, TheBankNumberGivesTheKind) {
  auto cobranca = zyl::NewRecord<TCobrancaBancaria>();
  // The kind depends only on the account's Banco text; the record is never loaded.
  cobranca->Conta().Banco = GetParam().banco;
  EXPECT_EQ(cobranca->TipoCobrancaDoBanco(), GetParam().esperado);
}

INSTANTIATE_TEST_SUITE_P(Casos, TipoCobrancaTest,
                         ::testing::Values(CasoBanco{"Sicredi", "748", TTipoCobranca::cobSicred},
                                           CasoBanco{"Santander", "033", TTipoCobranca::cobSantander},
                                           CasoBanco{"Itau", "341", TTipoCobranca::cobItau},
                                           // Unicred do Brasil collects under the Unicred ES rules.
                                           CasoBanco{"Unicred do Brasil", "136", TTipoCobranca::cobUnicredES},
                                           CasoBanco{"Unicred Central RS", "091", TTipoCobranca::cobUnicredRS},
                                           // Unknown or not a number: the first bank, never "none".
                                           CasoBanco{"unknown", "999", TTipoCobranca::cobBancoDoBrasil},
                                           CasoBanco{"not a number", "ABC", TTipoCobranca::cobBancoDoBrasil},
                                           CasoBanco{"empty", "", TTipoCobranca::cobBancoDoBrasil}),
                         mardo::test::CaseNameOfText());

TEST_F(CobrancaBancariaTest, TheComponentIsConfiguredFromTheSettingsTheAccountAndTheCompany) {
  TDadosEmpresaAtual empresa;
  empresa.Endereco.Endereco = "RUA DAS FLORES";
  empresa.Endereco.Numero = "100";
  empresa.Endereco.Bairro = "CENTRO";
  empresa.Endereco.CEP = "88000100";
  empresa.Endereco.Telefone = "4833334444";
  empresa.NomeCidade = "FLORIANOPOLIS";
  empresa.UF = "SC";
  SetDadosEmpresaAtual(empresa);
  // Account 6 with bank 033 takes the settings, so the component must follow the settings'
  // account, not account 5.
  Conta(6, "033");
  Exec("UPDATE TCtaConta SET AceitaPix = 'S' WHERE IdConta = 6");
  Exec(
      "INSERT INTO TPixPSP (IdEmpresa, IdPSP, IdContaFinanceira, TipoPSP, ChavePix) VALUES (1, 1, 6, 1, "
      "'11222333000181')");
  Cobranca("240", 6);
  Exec("UPDATE TCtaContaCobranca SET BoletoHibrido = 'S', BoletoDirArqRemessa = '/remessa'");

  TComponenteBoleto componente;
  CarregarCobranca(6)->ConfigurarBoleto(componente);
  EXPECT_EQ(componente.DirArqRemessa, "/remessa");
  // The text "240" maps to the 240 layout.
  EXPECT_EQ(componente.LayoutRemessa, TLayoutRemessa::c240);
  EXPECT_EQ(componente.Banco.TipoCobranca, TTipoCobranca::cobSantander);
  // The number is parsed from "033" to 33, while the bank's name is taken from the account's
  // description.
  EXPECT_EQ(componente.Banco.Numero, 33);
  EXPECT_EQ(componente.Banco.Nome, "COBRANCA");
  const TCedenteBoleto& cedente = componente.Cedente;
  EXPECT_EQ(cedente.Nome, "RESTAURANTE LTDA");
  EXPECT_EQ(cedente.TipoInscricao, 1);
  // Inscription type 1 goes with the holder's CNPJ, which is formatted with dots, a slash and a
  // dash.
  EXPECT_EQ(cedente.CNPJCPF, "11.222.333/0001-81");
  EXPECT_EQ(cedente.Modalidade, "019");
  EXPECT_EQ(cedente.PIX.Chave, "11222333000181");
  EXPECT_EQ(cedente.PIX.TipoChavePIX, static_cast<uint8_t>(3));  // CNPJ key
  EXPECT_EQ(cedente.TipoDocumento, 1);
  // The transmission code begins with agency 0101 and its digit 2 and ends with beneficiary code
  // 778899.
  EXPECT_EQ(cedente.CodigoTransmissao, "01012000778899");
  EXPECT_EQ(cedente.CaracTitulo, TCaracTitulo::tcVinculada);
  EXPECT_EQ(cedente.TipoCarteira, TTipoCarteira::tctRegistrada);
  EXPECT_EQ(cedente.Logradouro, "RUA DAS FLORES");
  EXPECT_EQ(cedente.Cidade, "FLORIANOPOLIS");
  EXPECT_EQ(cedente.CEP, "88.000-100");
  // CEP and phone are formatted from the company's bare digits.
  EXPECT_EQ(cedente.Telefone, "(48) 3333-4444");
  EXPECT_FALSE(componente.ImprimirMensagemPadrao);
}

// A title of 100.00 due 01.10.2025 for agency 1234, account 1234567, agreement 123456, wallet 18.
TComponenteBoleto ComponenteDoTipo(TTipoCobranca tipo, int numero) {
  // Only the kind, the number and the beneficiary's agency, account and agreement are set; nothing
  // comes from the database.
  TComponenteBoleto componente;
  componente.Banco.TipoCobranca = tipo;
  componente.Banco.Numero = numero;
  componente.Cedente.Agencia = "1234";
  componente.Cedente.Conta = "1234567";
  componente.Cedente.Convenio = "123456";
  return componente;
}

// A fixed title shared by the bar-code and refusal tests.
TTituloBoleto TituloDeCem() {
  TTituloBoleto titulo;
  titulo.Carteira = "18";
  titulo.NossoNumero = "1";
  titulo.Vencimento = zyl::EncodeDate(2025, 10, 1);
  titulo.ValorDocumento = zyl::Currency::FromInt(100);
  return titulo;
}

struct CasoCorrespondente {
  const char* Text;
  TTipoCobranca tipo;
  TTipoCobranca correspondente;
  const char* banco;  // the first digits of the bar code
};

class CorrespondenteTest : public ::testing::TestWithParam<CasoCorrespondente> {};

TEST_P(CorrespondenteTest, AKindCollectedThroughACorrespondentPrintsTheCorrespondentsSlip) {
  const CasoCorrespondente& caso = GetParam();
  const TTituloBoleto titulo = TituloDeCem();
  // Both components use bank number 756, so only the kind decides the layout.
  const std::string codigo = ComponenteDoTipo(caso.tipo, 756).MontarCodigoBarras(titulo);
  EXPECT_EQ(codigo.substr(0, 4), caso.banco);
  // A correspondent kind produces exactly the bar code of the kind it is collected through.
  EXPECT_EQ(codigo, ComponenteDoTipo(caso.correspondente, 756).MontarCodigoBarras(titulo));
}

INSTANTIATE_TEST_SUITE_P(
    Tipos, CorrespondenteTest,
    ::testing::Values(CasoCorrespondente{"Sicoob through Banco do Brasil", TTipoCobranca::cobBancoDoBrasilSICOOB,
                                         TTipoCobranca::cobBancoDoBrasil, "0019"},
                      CasoCorrespondente{"Sicoob through Bradesco", TTipoCobranca::cobBradescoSICOOB,
                                         TTipoCobranca::cobBradesco, "2379"},
                      CasoCorrespondente{"Safra through Bradesco", TTipoCobranca::cobSafraBradesco,
                                         TTipoCobranca::cobBradesco, "2379"}),
    mardo::test::CaseNameOfText());

struct CasoSemLeiaute {
  const char* Text;
  TTipoCobranca tipo;
  int numero;
};

class SemLeiauteTest : public ::testing::TestWithParam<CasoSemLeiaute> {};

TEST_P(SemLeiauteTest, AKindWithoutASlipLayoutIsRefusedWithItsBankNumber) {
  try {
    ComponenteDoTipo(GetParam().tipo, GetParam().numero).MontarNossoNumero(TituloDeCem());
    ADD_FAILURE() << "no exception";
  } catch (const zyl::ZylException& erro) {
    // The message carries the number given to the component, not a number derived from the kind.
    EXPECT_EQ(std::string(erro.what()), "Banco sem leiaute de boleto: " + std::to_string(GetParam().numero));
  }
}

// HSBC and BicBanco no longer issue slips; BRB's and CAIXA SICOB's layouts are not laid out here.
INSTANTIATE_TEST_SUITE_P(Tipos, SemLeiauteTest,
                         ::testing::Values(CasoSemLeiaute{"HSBC", TTipoCobranca::cobHSBC, 399},
                                           CasoSemLeiaute{"BicBanco", TTipoCobranca::cobBicBanco, 320},
                                           CasoSemLeiaute{"BRB", TTipoCobranca::cobBRB, 70},
                                           CasoSemLeiaute{"Caixa SICOB", TTipoCobranca::cobCaixaSicob, 104}),
                         mardo::test::CaseNameOfText());

TEST_F(CobrancaBancariaTest, ANonNumericBankCannotConfigureTheComponent) {
  // Company data is set but empty, so the only failure left is converting "BCO" to a number.
  SetDadosEmpresaAtual(TDadosEmpresaAtual{});
  auto cobranca = zyl::NewRecord<TCobrancaBancaria>();
  cobranca->Conta().Banco = "BCO";
  TComponenteBoleto componente;
  EXPECT_THROW(cobranca->ConfigurarBoleto(componente), zyl::EConvertError);
}

TEST_F(CobrancaBancariaTest, TheGracePeriodIsTheLargestOfTheThree) {
  auto cobranca = zyl::NewRecord<TCobrancaBancaria>();
  cobranca->DiasCarenciaVcto = 2;
  cobranca->BoletoDiasCarenciaJuros = 7;
  cobranca->BoletoDiasCarenciaMulta = 4;
  // The grace period is the largest of the three: max(2, 7, 4) = 7.
  EXPECT_EQ(cobranca->DiasCarencia(), 7);
}

TEST_F(CobrancaBancariaTest, TwoConnectionsHoldingTheSameSettingsNeverTakeTheSameNumber) {
  Cobranca("400");
  std::unique_ptr<TCobrancaBancaria> aqui = CarregarCobranca();
  std::vector<int32_t> numeros;
  // The latches order the steps: the thread loads, the main thread takes a number, the thread
  // takes one, then the main thread takes another. This also means the two push_back calls never
  // overlap.
  std::latch carregada(1);
  std::latch primeira(1);
  std::latch segunda(1);
  std::thread outra([&] {
    auto ali = zyl::NewRecord<TCobrancaBancaria>();
    // Both records load while the counter is 5, before either takes a number.
    ali->Load(5);
    carregada.count_down();
    primeira.wait();
    numeros.push_back(ali->ProximoNossoNumero());
    segunda.count_down();
  });
  carregada.wait();
  numeros.push_back(aqui->ProximoNossoNumero());
  primeira.count_down();
  segunda.wait();
  numeros.push_back(aqui->ProximoNossoNumero());
  outra.join();
  // Both loaded 5: the numbers come from the row, not from what each connection held.
  EXPECT_EQ(numeros, (std::vector<int32_t>{6, 7, 8}));
  // The row ends at 8, the last number handed out.
  EXPECT_EQ(Scalar("SELECT BoletoNossoNumero FROM TCtaContaCobranca").AsInteger(), 8);
}

TEST_F(CobrancaBancariaTest, ADocumentTypeIsSavedWithItsSettingsAndLoadedBackThroughTheJoin) {
  auto tipo = zyl::NewRecord<TTipoDocumento>();
  tipo->Descricao = "BOLETO";
  tipo->Abreviatura = "BOL";
  // Giving the type a collection account is what makes it issue slips and save a settings row.
  tipo->CobrancaBancaria().Conta().Load(5);
  tipo->CobrancaBancaria().Carteira = "1";
  tipo->Save();
  EXPECT_EQ(tipo->IdTipo, 1);
  // The new type gets id 1, EmiteBoleto 'S' and the test session's user.
  EXPECT_EQ(Scalar("SELECT EmiteBoleto || Usuario FROM TRecDocumentoTipo").AsString(), "SCaixa Sete");

  auto lido = zyl::NewRecord<TTipoDocumento>();
  lido->Load(1);
  EXPECT_TRUE(lido->EmiteBoleto());
  EXPECT_EQ(lido->CobrancaBancaria().IdTipoDocumento, 1);
  EXPECT_EQ(lido->CobrancaBancaria().Carteira, "1");
  EXPECT_EQ(lido->CobrancaBancaria().Conta().IdConta, 5);

  auto semCobranca = zyl::NewRecord<TTipoDocumento>();
  semCobranca->Descricao = "CARNE";
  semCobranca->Save();
  auto carne = zyl::NewRecord<TTipoDocumento>();
  carne->Load(2);
  // A type saved with no account does not issue slips, writes no settings row, and loads default
  // settings with DiasParaLancarCredito 1.
  EXPECT_FALSE(carne->EmiteBoleto());
  EXPECT_EQ(carne->CobrancaBancaria().DiasParaLancarCredito, 1);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TCtaContaCobranca").AsInteger(), 1);

  auto ausente = zyl::NewRecord<TTipoDocumento>();
  try {
    ausente->Load(9);
    ADD_FAILURE();
  } catch (const zyl::ERecordNotFound& e) {
    EXPECT_STREQ(e.what(), "Tipo de Documento não encontrado !!!");
  }
}

TEST_F(CobrancaBancariaTest, DeletingATypeKeepsTheSameTypeOfAnotherCompany) {
  Exec("INSERT INTO TRecDocumentoTipo (Empresa, IdTipo, Descricao) VALUES (1, 3, 'UM')");
  Exec("INSERT INTO TRecDocumentoTipo (Empresa, IdTipo, Descricao) VALUES (2, 3, 'DOIS')");
  auto tipo = zyl::NewRecord<TTipoDocumento>();
  tipo->Load(3);
  // Deletion is requested by setting State and saving, not by calling Delete.
  tipo->State = zyl::TActiveRecord::StateDeleted;
  tipo->Save();
  // Only company 1's row with id 3 is removed; company 2's row with the same id stays.
  EXPECT_EQ(Scalar("SELECT LIST(Empresa) FROM TRecDocumentoTipo WHERE IdTipo = 3").AsString(), "2");
}

TEST_F(CobrancaBancariaTest, AQuotationIsTheLatestOnOrBeforeTheDate) {
  for (const auto& [dia, valor] : {std::pair{10, 1.5}, std::pair{20, 1.75}}) {
    auto cotacao = zyl::NewRecord<TIndiceCotacao>();
    cotacao->IdIndice = 4;
    cotacao->Data = zyl::EncodeDate(2026, 3, dia);
    cotacao->Valor = valor;
    cotacao->Save();
  }
  const RCotacaoIndice antes = TIndiceCotacao::CotacaoEm(4, zyl::EncodeDate(2026, 3, 9));
  // A date before the first quotation yields an all-zero result instead of an error.
  EXPECT_EQ(antes.IdIndice, 0);
  EXPECT_EQ(antes.Valor, 0);
  EXPECT_EQ(antes.Data.Value(), 0);
  const RCotacaoIndice entre = TIndiceCotacao::CotacaoEm(4, zyl::EncodeDate(2026, 3, 19));
  EXPECT_EQ(entre.Valor, 1.5);
  // On 19/03 the latest quotation on or before that day is the one from 10/03.
  EXPECT_EQ(entre.Data, zyl::EncodeDate(2026, 3, 10));
  EXPECT_EQ(TIndiceCotacao::CotacaoEm(4, zyl::EncodeDate(2026, 3, 20)).Valor, 1.75);
  // Quotations of another index are never taken.
  EXPECT_EQ(TIndiceCotacao::CotacaoEm(5, zyl::EncodeDate(2026, 3, 20)).Valor, 0);  // another index

  // The same day again replaces its value.
  auto outra = zyl::NewRecord<TIndiceCotacao>();
  outra->IdIndice = 4;
  outra->Data = zyl::EncodeDate(2026, 3, 20);
  outra->Valor = 2;
  outra->Save();
  // Saving index 4 on 20/03 again updates that row, so the count stays 2 and the value becomes 2.
  EXPECT_EQ(Scalar("SELECT COUNT(*) || '|' || MAX(VALOR) || '|' || MAX(USUARIO) FROM TFinIndiceCotacao").AsString(),
            "2|2.000000000000000|Caixa Sete");

  // Deleting a quotation removes that day only.
  outra->Delete();
  // Only the 10/03 quotation of 1.5 remains.
  EXPECT_EQ(Scalar("SELECT LIST(VALOR) FROM TFinIndiceCotacao").AsString(), "1.500000000000000");
}

struct CasoCotacaoInvalida {
  const char* Text;
  double valor;
  bool comData;
  const char* mensagem;
};

class CotacaoInvalidaTest : public CobrancaBancariaTest, public ::testing::WithParamInterface<CasoCotacaoInvalida> {};

TEST_P(CotacaoInvalidaTest, NothingIsWritten) {
  auto cotacao = zyl::NewRecord<TIndiceCotacao>();
  cotacao->IdIndice = 4;
  cotacao->Valor = GetParam().valor;
  if (GetParam().comData) cotacao->Data = zyl::EncodeDate(2026, 3, 1);
  try {
    // Validation refuses the record before anything is written, so the table stays empty.
    cotacao->Save();
    ADD_FAILURE();
  } catch (const zyl::ZylException& e) {
    EXPECT_STREQ(e.what(), GetParam().mensagem);
  }
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TFinIndiceCotacao").AsInteger(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Casos, CotacaoInvalidaTest,
    ::testing::Values(CasoCotacaoInvalida{"zero value", 0, true, "O valor da cotacao deve ser maior que zero."},
                      CasoCotacaoInvalida{"negative value", -1, true, "O valor da cotacao deve ser maior que zero."},
                      CasoCotacaoInvalida{"no date", 1.2, false, "Informe a data da cotacao."}),
    mardo::test::CaseNameOfText());

TEST_F(CobrancaBancariaTest, AnOccurrenceTakesTheNextIdOfItsCompanyAndLeavesTheRemittanceEmpty) {
  // A row of company 2 with id 7 checks that ids are counted per company.
  Exec("INSERT INTO TCobRemessaOcorrencia (Empresa, IdOcorrencia, IdBoleto) VALUES (2, 7, 1)");
  auto ocorrencia = TOcorrenciaRemessa::Create(33, kOcorrenciaCancelamento);
  ocorrencia->Save();
  // Company 1 had no occurrences, so this one gets id 1. The cancellation kind is stored as 1, a
  // date is filled in, and the remittance is left null.
  EXPECT_EQ(ocorrencia->IdOcorrencia, 1);
  EXPECT_EQ(Scalar("SELECT COALESCE(IdRemessa, -1) || '|' || Tipo || '|' || IdBoleto || '|' || "
                   "IIF(Data IS NULL, 'sem data', 'com data') FROM TCobRemessaOcorrencia WHERE Empresa = 1")
                .AsString(),
            "-1|1|33|com data");

  auto lida = zyl::NewRecord<TOcorrenciaRemessa>();
  lida->Load(1);
  EXPECT_EQ(lida->IdBoleto, 33);
  EXPECT_GT(lida->DataHora.Value(), 0);
  // Saving a loaded occurrence updates its remittance in place.
  lida->IdRemessa = 4;
  lida->Save();
  EXPECT_EQ(Scalar("SELECT IdRemessa FROM TCobRemessaOcorrencia WHERE Empresa = 1").AsInteger(), 4);
}

TEST_F(CobrancaBancariaTest, AnOriginIsSavedUnderTheNextIdAndAMissingOneIsNamed) {
  auto origem = zyl::NewRecord<TOrigemDocumento>();
  origem->Descricao = "VENDAS";
  origem->PermiteAlterarConta = true;
  origem->Save();
  auto lida = zyl::NewRecord<TOrigemDocumento>();
  lida->Load(origem->IdOrigem);
  EXPECT_EQ(lida->Descricao, "VENDAS");
  EXPECT_TRUE(lida->PermiteAlterarConta);
  // PContaPredefinido was never set and loads as false.
  EXPECT_FALSE(lida->PContaPredefinido);
  try {
    // Loading a missing origin fails with a message naming its id.
    lida->Load(42);
    ADD_FAILURE();
  } catch (const zyl::ERecordNotFound& e) {
    EXPECT_STREQ(e.what(), "Origem do documento não encontrada. (IdOrigem: 42)");
  }
}

}  // namespace
}  // namespace vexa
