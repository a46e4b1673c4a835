/*
 * Exercises slip (boleto) generation and title filling for receivable instalments against a test
 * database. Each test starts from a seeded company, city, customer 50 with an address, collection
 * account 5, document type 4 with its collection settings, and instalment 1. GerarParaParcela
 * takes the next number from TCtaContaCobranca, writes a TCobBoleto row, stamps the instalment's
 * NossoNumero and queues a remittance occurrence. Novo builds an unsaved slip so PreencherTitulo
 * can be checked on its own. The fixed clock, company data, the order-invoice hook and the
 * registered financial services are shared state, so TearDown puts each back before the base
 * session closes.
 */
#include "finance/receivables/Boleto.h"

#include "catalog/parties/DadosEmpresaAtual.h"
#include "finance/RegistroServicosFinanceiros.h"
#include "finance/receivables/BaixaDeContaReceber.h"
#include "foundation/data/DatabaseErrors.h"
#include "foundation/data/DatabaseSchema.h"
#include "foundation/util/Clock.h"
#include "foundation/util/Exception.h"
#include "orders/kinds/PagamentoDevolucao.h"
#include "tests/support/CaseName.h"
#include "tests/support/SessaoTeste.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vexa {
namespace {

using zyl::Currency;

// Wraps Currency::FromDouble so expected amounts have the same type as the slip's Currency fields,
// e.g. Reais(80) against Valor.
Currency Reais(double valor) {
  return Currency::FromDouble(valor);
}

// The server's clock stands at noon of 2026-03-20. Document type 4 issues slips through account 5 at Sicredi
// (cooperative 0710, post 25, beneficiary 12345; last slip number 41). Instalment 1 of document 900 (order
// 12 of customer 50) is 80.00 due on 2026-04-20.
class BoletoTest : public mardo::test::SessaoComParametrosTest {
protected:
  void SetUp() override {
    SessaoComParametrosTest::SetUp();
    zyl::ResetServerNow();
    zyl::ServerNow();
    // Every derived date hangs off this instant and the 2026-04-20 due date: discount until 15/04,
    // interest from 21/04 or 22/04, protest on 30/04.
    relogio_->Set(zyl::EncodeDateTime(2026, 3, 20, 12, 0, 0));
    SetDadosEmpresaAtual(TDadosEmpresaAtual{});
    // Empties every table these tests write to, so numbering restarts and no slip, occurrence,
    // settlement or customer-specific rate leaks from one test into the next.
    Limpar({"TCobRemessaOcorrencia", "TCobBoleto", "TCtaContaCobranca", "TRecDocumentoTipo", "TCtaConta",
            "TRecBaixaParcela", "TRecBaixa", "TRecParcela", "TRecDocumento", "TRecClienteEndereco",
            "TGerPessoaCobranca"});
    // UPDATE OR INSERT ... MATCHING keeps the city and person rows repeatable, because their
    // tables are not in the list cleared above.
    Exec("UPDATE OR INSERT INTO TGerCidade (IdCidade, Nome, UF) VALUES (4205407, 'FLORIANÓPOLIS', 'SC') MATCHING "
         "(IdCidade)");
    // The blanks around the name are deliberate: the TCobBoleto row keeps them, while the title's
    // NomeSacado comes out trimmed.
    Exec(
        "UPDATE OR INSERT INTO TGerPessoa (IdPessoa, Pessoa, Nome, CPFCNPJ) VALUES (50, 'F', ' MARIA JOSÉ ', "
        "'12345678909') MATCHING (IdPessoa)");
    // The CEP is stored with a hyphen; both the slip row and the title carry only its eight
    // digits.
    Exec(
        "INSERT INTO TRecClienteEndereco (IdCliente, Tipo, Endereco, Numero, Bairro, IdCidade, CEP) VALUES (50, 1, "
        "'RUA DAS FLORES', '10', 'CENTRO', 4205407, '88010-000')");
    // Bank code '748' is the default; individual tests switch Banco, Agencia or Conta with an
    // UPDATE after this insert.
    Conta("748");
    Exec("INSERT INTO TRecDocumentoTipo (Empresa, IdTipo, Descricao, EmiteBoleto) VALUES (1, 4, 'BOLETO', 'S')");
    // BoletoNossoNumero holds the last number used, so the first generation takes 42.
    // LayoutArqRemessa '400' is what gives the title CodigoMora "A".
    Exec(
        "INSERT INTO TCtaContaCobranca (Empresa, IdTipoDocumento, IdConta, BoletoCedenteCodigoCedente, "
        "BoletoCedenteConvenio, Carteira, BoletoNossoNumero, LocalPagamento, BoletoEspecie, LayoutArqRemessa) "
        "VALUES (1, 4, 5, '12345', '1234567', '17', 41, 'PAGAVEL EM QUALQUER BANCO', 'DM', '400')");
    // QtdeParcela 3 appears as "/003" in the title's document number. Order 12 is the key the
    // NumeroNotaDoPedido hook answers with invoice 321.
    Exec(
        "INSERT INTO TRecDocumento (Empresa, IdDocumento, IdCliente, Documento, QtdeParcela, IdPedido) VALUES "
        "(1, 900, 50, 'DOC', 3, 12)");
    Parcela(1, 80);
  }
  void TearDown() override {
    // These are assigned through accessors outside the fixture, so they are cleared here;
    // otherwise a hook or company data would stay set for the next test.
    NumeroNotaDoPedido() = nullptr;
    SetDadosEmpresaAtual(std::nullopt);
    zyl::ResetServerNow();
    SessaoComParametrosTest::TearDown();
  }

  // Always writes account 5 of company 1, with agency 0710, post 25 and account 12345. Only the
  // bank code varies.
  static void Conta(const std::string& banco) {
    Exec(
        "INSERT INTO TCtaConta (Empresa, IdConta, Tipo, Descricao, Banco, Agencia, AgenciaDigito, Conta, "
        "ContaDigito, Titular, TitularCnpj) VALUES (1, 5, 1, 'COBRANCA', '" +
        banco + "', '0710', '25', '12345', '6', 'RESTAURANTE LTDA', '11222333000181')");
  }
  // The instalment number equals its id, and the due date is fixed at 2026-04-20. std::to_string
  // of a double gives a literal like 80.000000, which the database reads as a number.
  static void Parcela(int id, double valor, double baixado = 0) {
    Exec(
        "INSERT INTO TRecParcela (Empresa, IdParcela, IdDocumento, IdTipoDocumento, Parcela, Valor, ValorBaixado, "
        "Vencimento) VALUES (1, " +
        std::to_string(id) + ", 900, 4, " + std::to_string(id) + ", " + std::to_string(valor) + ", " +
        std::to_string(baixado) + ", '2026-04-20')");
  }
  static void Regras(const std::string& atribuicoes) {
    // Takes raw SQL assignments and touches only the settings of document type 4, which is what
    // Novo and GerarParaParcela read.
    Exec("UPDATE TCtaContaCobranca SET " + atribuicoes + " WHERE IdTipoDocumento = 4");
  }
  static int Contar(const std::string& tabela, const std::string& condicao = "1 = 1") {
    // The default condition "1 = 1" counts every row of the table.
    return Scalar("SELECT COUNT(*) FROM " + tabela + " WHERE " + condicao).AsInteger();
  }
  static std::string NossoNumeroDaParcela() {
    // COALESCE turns a cleared number into the text 'null', so a cancelled instalment can be
    // compared as a string.
    return Scalar("SELECT COALESCE(NossoNumero, 'null') FROM TRecParcela WHERE IdParcela = 1").AsString();
  }
  // A slip of instalment 1 made as generation makes it, not saved.
  static std::unique_ptr<TBoleto> Novo() {
    std::unique_ptr<TParcelaReceber> parcela = TParcelaReceber::LocalizarPorId(1);
    auto tipo = zyl::NewRecord<TTipoDocumento>();
    // The type is loaded from the database on every call, so settings changed through Regras
    // between two Novo calls are seen by the second one.
    tipo->Load(4);
    return TBoleto::Create(*parcela, kBoletoOrigemSistema, *tipo);
  }

  // This member must stay declared before relogioInstalado_. Members initialise in declaration
  // order, so swapping them would hand the override an empty pointer.
  std::shared_ptr<zyl::TFixedClock> relogio_ = std::make_shared<zyl::TFixedClock>(zyl::Now());
  zyl::TClockOverride relogioInstalado_{relogio_};
};

// ---- generation ------------------------------------------------------------------------------------------

TEST_F(BoletoTest, GeneratingTakesTheNextNumberWritesTheSlipTheInstalmentsNumberAndARegistration) {
  std::unique_ptr<TBoleto> boleto = TBoleto::GerarParaParcela(1, 4);

  // The counter row moves from 41 to 42 and keeps that value after generation.
  EXPECT_EQ(Scalar("SELECT BoletoNossoNumero FROM TCtaContaCobranca").AsInteger(), 42);
  EXPECT_EQ(boleto->IdBoleto, 1);
  // NossoNumeroSeq is the bare sequence as text, while NossoNumero is the bank's layout of it.
  EXPECT_EQ(boleto->NossoNumeroSeq, "42");
  // Sicredi: year 26, byte 2, sequence 00042 and the check digit over cooperative, post and beneficiary.
  EXPECT_EQ(boleto->NossoNumero, "262000420");
  // A digitable line has 47 digits. It starts with the bank code 748 followed by the currency
  // digit 9.
  ASSERT_EQ(boleto->LinhaDigitavel.size(), 47u);
  EXPECT_EQ(boleto->LinhaDigitavel.substr(0, 4), "7489");
  // Situacao 0 marks the active slip and Origem NOR a slip issued by the system. The value 80.00
  // and the due date are copied from the instalment, and the financial account is 5.
  EXPECT_EQ(Scalar("SELECT Situacao || '/' || Origem || '/' || NossoNumeroSeq || '/' || NossoNumero || '/' || "
                   "CAST(Valor AS NUMERIC(9,2)) || '/' || Vencimento || '/' || IdContaFinanceira || '/' || "
                   "LinhaDigitavel FROM TCobBoleto")
                .AsString(),
            "0/NOR/42/262000420/80.00/2026-04-20/5/" + boleto->LinhaDigitavel);
  // Payer data is copied from person 50 and address type 1, with the name untrimmed and the CEP
  // reduced to digits.
  EXPECT_EQ(Scalar("SELECT sacado_idpessoa || '/' || sacado_tipo_pessoa || '/' || sacado_nome || '/' || "
                   "sacado_CPFCNPJ || '/' || sacado_endereco || '/' || sacado_endereco_numero || '/' || "
                   "sacado_endereco_bairro || '/' || sacado_endereco_cidade || '/' || sacado_endereco_UF || '/' || "
                   "sacado_endereco_CEP FROM TCobBoleto")
                .AsString(),
            "50/F/ MARIA JOSÉ /12345678909/RUA DAS FLORES/10/CENTRO/FLORIANÓPOLIS/SC/88010000");
  EXPECT_EQ(NossoNumeroDaParcela(), "262000420");
  // Generation queues one occurrence of type 0 for slip 1. Its IdRemessa is still null (shown as
  // 0), meaning it is not yet sent.
  EXPECT_EQ(Scalar("SELECT IdBoleto || '/' || Tipo || '/' || COALESCE(IdRemessa, 0) FROM TCobRemessaOcorrencia")
                .AsString(),
            "1/0/0");
}

TEST_F(BoletoTest, ASecondSlipCancelsTheFirstAndDeletesItsUnsentOccurrences) {
  TBoleto::GerarParaParcela(1, 4);
  std::unique_ptr<TBoleto> segundo = TBoleto::GerarParaParcela(1, 4);

  // Generating again cancels the earlier slip (Situacao 1) and saves the new one as active.
  EXPECT_EQ(Coluna("SELECT IdBoleto || ':' || Situacao FROM TCobBoleto ORDER BY IdBoleto"),
            (std::vector<std::string>{"1:1", "2:0"}));
  // Slip 1's registration had never been sent, so it is deleted outright instead of being followed
  // by a cancellation occurrence.
  EXPECT_EQ(Coluna("SELECT IdBoleto || ':' || Tipo FROM TCobRemessaOcorrencia"), std::vector<std::string>{"2:0"});
  // The instalment carries the new slip's number, not the one the cancellation cleared.
  EXPECT_EQ(NossoNumeroDaParcela(), segundo->NossoNumero);
  // Each generation advances the counter: 42 for the first slip, 43 for the second.
  EXPECT_EQ(segundo->NossoNumeroSeq, "43");
  std::unique_ptr<TBoleto> ativo = TBoleto::LocalizarAtivoDaParcela(1, 1, 4);
  ASSERT_TRUE(ativo);
  EXPECT_EQ(ativo->IdBoleto, 2);
  // Changing only the last argument from 4 to 5 finds nothing, so the document type takes part in
  // the active-slip lookup.
  EXPECT_FALSE(TBoleto::LocalizarAtivoDaParcela(1, 1, 5));
}

struct CancelamentoCaso {
  const char* Text;
  // True when the registration occurrence is marked as already sent before the cancellation runs.
  bool enviado;
  std::vector<std::string> ocorrencias;  // IdBoleto:Tipo:sent (S/N)
};

class CancelamentoBoletoTest : public BoletoTest, public ::testing::WithParamInterface<CancelamentoCaso> {};

TEST_P(CancelamentoBoletoTest, OnlyASlipAlreadySentQueuesACancellation) {
  TBoleto::GerarParaParcela(1, 4);
  // Any non-null IdRemessa counts as sent; the value 7 is just a marker.
  if (GetParam().enviado) Exec("UPDATE TCobRemessaOcorrencia SET IdRemessa = 7");
  auto boleto = zyl::NewRecord<TBoleto>();
  boleto->Load(1);
  boleto->Cancelar();
  EXPECT_EQ(Scalar("SELECT Situacao FROM TCobBoleto").AsInteger(), 1);
  // Cancelling clears the instalment's NossoNumero as well as setting the slip's Situacao to 1.
  EXPECT_EQ(NossoNumeroDaParcela(), "null");
  EXPECT_EQ(Coluna("SELECT IdBoleto || ':' || Tipo || ':' || IIF(IdRemessa IS NULL, 'N', 'S') FROM "
                   "TCobRemessaOcorrencia ORDER BY IdOcorrencia"),
            GetParam().ocorrencias);
}

// Each case is named from its Text by CaseNameOfText.
INSTANTIATE_TEST_SUITE_P(Remessas, CancelamentoBoletoTest,
                         ::testing::Values(CancelamentoCaso{"never sent queues nothing", false, {}},
                                           CancelamentoCaso{"sent queues a cancellation", true,
                                                            {"1:0:S", "1:1:N"}}),
                         mardo::test::CaseNameOfText());

struct ValorCaso {
  const char* Text;
  double baixado;
  double valor;
};

class ValorBoletoTest : public BoletoTest, public ::testing::WithParamInterface<ValorCaso> {};

TEST_P(ValorBoletoTest, APartlySettledInstalmentGetsASlipOfWhatIsPending) {
  Exec("UPDATE TRecParcela SET ValorBaixado = " + std::to_string(GetParam().baixado));
  // The slip's value is the pending amount, Valor minus ValorBaixado: 80 − 30 = 50.
  EXPECT_EQ(TBoleto::GerarParaParcela(1, 4)->Valor, Reais(GetParam().valor));
}

INSTANTIATE_TEST_SUITE_P(Parcelas, ValorBoletoTest,
                         ::testing::Values(ValorCaso{"nothing settled", 0, 80},
                                           ValorCaso{"30 of 80 settled", 30, 50}),
                         mardo::test::CaseNameOfText());

TEST_F(BoletoTest, ABankTheLayerDoesNotListIsCollectedAsBancoDoBrasil) {
  // Bank 999 has no layout of its own, so collection falls back to bank 001's kind instead of
  // being refused.
  Exec("UPDATE TCtaConta SET Banco = '999'");
  std::unique_ptr<TBoleto> boleto = TBoleto::GerarParaParcela(1, 4);
  // The 7-digit agreement and ten digits of sequence.
  EXPECT_EQ(boleto->NossoNumero, "12345670000000042");
  // "0019" is bank 001 followed by the currency digit, confirming that the fallback layout
  // produced the line.
  EXPECT_EQ(boleto->LinhaDigitavel.substr(0, 4), "0019");
}

TEST_F(BoletoTest, AnItauAccountGetsItausSlipNumberFromItsAgencyAndAccount) {
  Exec("UPDATE TCtaConta SET Banco = '341'");
  // Bank 341's number embeds the wallet, so the wallet is set to 110 here.
  Regras("Carteira = '110'");
  std::unique_ptr<TBoleto> boleto = TBoleto::GerarParaParcela(1, 4);
  // Wallet 110, number 00000042 and the modulo-10 digit over agency 0710, account 12345, wallet and number.
  EXPECT_EQ(boleto->NossoNumero, "110000000422");
  EXPECT_EQ(boleto->LinhaDigitavel.substr(0, 10), "3419110006");
}

// A real Sicoob slip: cooperative 4343, client 337234, wallet 1, modality 01, number 1493 of instalment 1,
// due 06.07.2022, R$ 2.500,00, "75691.43436 01033.723402 00149.330011 6 90380000250000".
TEST_F(BoletoTest, ASicoobAccountGetsTheSlipTheBankIssued) {
  Exec("UPDATE TCtaConta SET Banco = '756', Agencia = '4343'");
  // The counter is set to 1492 so that generation takes 1493, the number on the bank's real slip.
  Regras("BoletoCedenteCodigoCedente = '337234', Carteira = '1', VariacaoCarteira = '01', BoletoNossoNumero = 1492");
  Exec("UPDATE TRecParcela SET Valor = 2500, Vencimento = '2022-07-06'");
  std::unique_ptr<TBoleto> boleto = TBoleto::GerarParaParcela(1, 4);
  EXPECT_EQ(boleto->NossoNumero, "00014933");
  // The whole 47-digit line is compared with the real slip, with its dots and spaces removed.
  EXPECT_EQ(boleto->LinhaDigitavel, "75691434360103372340200149330011690380000250000");
}

struct LeiauteCaso {
  const char* Text;
  const char* banco;
  const char* agencia;
  const char* beneficiario;
  const char* nossoNumero;  // as the bank lays it out, before its digits
  // The test counts these check digits but does not compute them.
  size_t digitos;           // how many check digits follow it
  const char* campo1;       // the line's first field of a real slip of that beneficiary
};

class LeiauteBoletoTest : public BoletoTest, public ::testing::WithParamInterface<LeiauteCaso> {};

TEST_P(LeiauteBoletoTest, TheAccountsBankLaysOutTheSlip) {
  const LeiauteCaso& caso = GetParam();
  Exec(std::string("UPDATE TCtaConta SET Banco = '") + caso.banco + "', Agencia = '" + caso.agencia + "'");
  Regras(std::string("BoletoCedenteCodigoCedente = '") + caso.beneficiario + "'");
  std::unique_ptr<TBoleto> boleto = TBoleto::GerarParaParcela(1, 4);
  const std::string semDigito = caso.nossoNumero;
  // Only the prefix before the check digits is compared; the next check makes sure exactly
  // `digitos` more characters follow it.
  EXPECT_EQ(boleto->NossoNumero.substr(0, semDigito.size()), semDigito);
  EXPECT_EQ(boleto->NossoNumero.size(), semDigito.size() + caso.digitos);
  // The first ten digits of the line are field 1 without its dot: bank, currency digit and the
  // start of the free field.
  EXPECT_EQ(boleto->LinhaDigitavel.substr(0, 10), caso.campo1);
}

INSTANTIATE_TEST_SUITE_P(
    Bancos, LeiauteBoletoTest,
    ::testing::Values(
        // Registered, issued by the beneficiary, fifteen digits of sequence; Alares Internet's slip.
        LeiauteCaso{"Caixa", "104", "3090", "990607", "14000000000000042", 1, "1049990607"},
        // Eight digits and the double digit; the Banrisul manual's example.
        LeiauteCaso{"Banrisul", "041", "1102", "9000150", "00000042", 2, "0419211107"}),
    mardo::test::CaseNameOfText());

TEST_F(BoletoTest, AUnicredAccountGetsTheUnicredTitleRulesAndItsSlip) {
  Exec("UPDATE TCtaConta SET Banco = '136', Agencia = '1705', Conta = '200233', ContaDigito = '7'");
  std::unique_ptr<TBoleto> boleto = Novo();
  // Novo does not save, so the id is set by hand. SeuNumero is that id left-padded with zeros to
  // ten digits.
  boleto->IdBoleto = 7;
  TTituloBoleto titulo;
  boleto->PreencherTitulo(titulo);
  // With no ProtestoDias configured, the Unicred rules give protest code 3. Once ProtestoDias = 5,
  // the code becomes 1.
  EXPECT_EQ(titulo.CodigoProtesto, 3);
  EXPECT_EQ(titulo.SeuNumero, "0000000007");

  Regras("ProtestoDias = 5");
  TTituloBoleto protestado;
  // A fresh Novo is needed because each call reloads type 4 and so sees the new ProtestoDias.
  Novo()->PreencherTitulo(protestado);
  EXPECT_EQ(protestado.CodigoProtesto, 1);

  // Agency and account lead the free field as on a real slip of that account (field 1 "13691.70509").
  std::unique_ptr<TBoleto> gerado = TBoleto::GerarParaParcela(1, 4);
  EXPECT_EQ(gerado->NossoNumero.substr(0, 10), "0000000042");
  EXPECT_EQ(gerado->NossoNumero.size(), 11u);
  // The first 21 digits are bank 136, currency 9, then agency 1705 and account 200233 with its
  // digit 7, interleaved with the line's field check digits.
  EXPECT_EQ(gerado->LinhaDigitavel.substr(0, 21), "136917050900200233708");
}

TEST_F(BoletoTest, ABankWithoutASlipLayoutIsRefusedAndTheNumberTakenIsNotGivenBack) {
  // 399 maps to a kind that has no slip layout.
  Exec("UPDATE TCtaConta SET Banco = '399'");
  try {
    TBoleto::GerarParaParcela(1, 4);
    ADD_FAILURE() << "no exception";
  } catch (const zyl::ZylException& erro) {
    EXPECT_STREQ(erro.what(), "Banco sem leiaute de boleto: 399");
  }
  // The counter stays at 42: the number was taken before the layout was refused, and it is not
  // returned.
  EXPECT_EQ(Scalar("SELECT BoletoNossoNumero FROM TCtaContaCobranca").AsInteger(), 42);
  EXPECT_EQ(Contar("TCobBoleto"), 0);
}

TEST_F(BoletoTest, MissingInstalmentOrTypeIsRefusedBeforeANumberIsTaken) {
  // A missing instalment (2) or document type (9) raises ERecordNotFound before the counter moves,
  // so it stays at 41 and no slip row is written.
  EXPECT_THROW(TBoleto::GerarParaParcela(2, 4), zyl::ERecordNotFound);
  EXPECT_THROW(TBoleto::GerarParaParcela(1, 9), zyl::ERecordNotFound);
  EXPECT_EQ(Scalar("SELECT BoletoNossoNumero FROM TCtaContaCobranca").AsInteger(), 41);
  EXPECT_EQ(Contar("TCobBoleto"), 0);
  auto boleto = zyl::NewRecord<TBoleto>();
  try {
    // Loading a slip id that does not exist fails with a message naming that id.
    boleto->Load(9);
    ADD_FAILURE() << "no exception";
  } catch (const zyl::ERecordNotFound& erro) {
    EXPECT_STREQ(erro.what(), "Boleto não encontrado! (ID: 9)");
  }
}

// ---- the discount ----------------------------------------------------------------------------------------

struct DescontoCaso {
  const char* Text;
  int tipoRegras;  // the settings' kind: 1 percentage, 2 fixed amount
  double desconto;
  // The slip's own discount kind; it is the reverse of the settings' kind: 2 for percentage, 1 for
  // fixed amount.
  int tipo;
  double valor;
  const char* linha;
};

class DescontoBoletoTest : public BoletoTest, public ::testing::WithParamInterface<DescontoCaso> {};

// An instalment of 100.00 due on the 20th, the discount until 5 days before.
TEST_P(DescontoBoletoTest, TheDiscountKeepsItsKindAndTheLineNamesTheAmount) {
  const DescontoCaso& caso = GetParam();
  // An even 100.00 makes a percentage and its amount the same number.
  Exec("UPDATE TRecParcela SET Valor = 100");
  Regras("DescontoAntecipacao = " + std::to_string(caso.desconto) + ", TipoDesconto = " +
         std::to_string(caso.tipoRegras) + ", DiasDescontoAntecipacao = 5");
  std::unique_ptr<TBoleto> boleto = Novo();
  EXPECT_EQ(boleto->TipoDesconto, caso.tipo);
  EXPECT_EQ(boleto->AntecipacaoValor, Reais(caso.valor));
  // The discount limit is the due date minus DiasDescontoAntecipacao: 20/04 − 5 = 15/04.
  EXPECT_EQ(boleto->AntecipacaoData, zyl::EncodeDate(2026, 4, 15));
  TTituloBoleto titulo;
  boleto->PreencherTitulo(titulo);
  EXPECT_EQ(titulo.TipoDesconto, caso.tipo);
  ASSERT_FALSE(titulo.Mensagem.empty());
  // No other instruction settings are set here, so the discount line is the first message line.
  EXPECT_EQ(titulo.Mensagem[0], caso.linha);
}

INSTANTIATE_TEST_SUITE_P(
    Tipos, DescontoBoletoTest,
    ::testing::Values(DescontoCaso{"2 percent", 1, 2, 2, 2, "Conceder desconto de R$ 2,00 para pagamento ate 15/04/2026"},
                      // 5 % of 100.00 would be 5.00: the line names the amount, the slip keeps the percentage.
                      DescontoCaso{"5 percent", 1, 5, 2, 5, "Conceder desconto de R$ 5,00 para pagamento ate 15/04/2026"},
                      DescontoCaso{"fixed amount", 2, 3, 1, 3,
                                   "Conceder desconto de R$ 3,00 para pagamento ate 15/04/2026"}),
    mardo::test::CaseNameOfText());

// ---- the title ---------------------------------------------------------------------------------------------

TEST_F(BoletoTest, TheTitleCarriesTheDocumentPayerAndEveryInstructionLineInOrder) {
  // The hook returns invoice 321 only for order 12 of company 1 and 0 otherwise, so the title
  // lists the invoice only for the right order.
  NumeroNotaDoPedido() = [](int32_t empresa, int32_t idPedido) { return empresa == 1 && idPedido == 12 ? 321 : 0; };
  Exec("UPDATE TRecParcela SET Valor = 100");
  Regras(
      "ProtestoDias = 10, DescontoAntecipacao = 2.5, TipoDesconto = 2, DiasDescontoAntecipacao = 5, PercentualJuros "
      "= 1, BoletoDiasCarenciaJuros = 0, PercentualMulta = 2, BoletoDiasCarenciaMulta = 0, BoletoNumeroNota = 'S', "
      "Mensagem = 'Não receber após 30 dias', BoletoAceite = 'S'");
  std::unique_ptr<TBoleto> boleto = Novo();
  // The title's NossoNumero comes from this sequence under bank 748's layout: "123456" becomes
  // "23456".
  boleto->NossoNumeroSeq = "123456";
  boleto->MensagemInstrucao = "Atenção ao vencimento";
  boleto->Detalhamento = "Serviço prestado";
  TTituloBoleto titulo;
  boleto->PreencherTitulo(titulo);

  // Document 900 is padded to seven digits, followed by instalment 001 of QtdeParcela 003.
  EXPECT_EQ(titulo.NumeroDocumento, "0000900-001/003");
  EXPECT_EQ(titulo.LocalPagamento, "PAGAVEL EM QUALQUER BANCO");
  EXPECT_EQ(titulo.EspecieDoc, "DM");
  EXPECT_TRUE(titulo.Aceite);
  EXPECT_EQ(titulo.Carteira, "17");
  EXPECT_EQ(titulo.ValorDocumento, Reais(100));
  EXPECT_EQ(titulo.DataLimitePagto, zyl::EncodeDate(2026, 4, 20));
  // The protest date is the due date plus ProtestoDias: 20/04 + 10 = 30/04.
  EXPECT_EQ(titulo.DataProtesto, zyl::EncodeDate(2026, 4, 30));
  EXPECT_EQ(titulo.NossoNumero, "23456");
  EXPECT_EQ(titulo.Sacado.NomeSacado, "MARIA JOSÉ");
  // Person kind 'F' becomes 1, and the CPF is formatted with dots and a dash.
  EXPECT_EQ(titulo.Sacado.Pessoa, 1);
  EXPECT_EQ(titulo.Sacado.CNPJCPF, "123.456.789-09");
  EXPECT_EQ(titulo.Sacado.CEP, "88010000");
  EXPECT_EQ(titulo.NotasFiscais, std::vector<int32_t>{321});
  EXPECT_EQ(titulo.CodigoMora, "A");  // Sicredi's layout 400
  // With TipoDesconto 2 the interest is an amount per day: 1 % of 100.00 is 1.00, starting the day
  // after the due date because there are no grace days.
  EXPECT_EQ(titulo.ValorMoraJuros, Reais(1));
  EXPECT_EQ(titulo.CodigoMoraJuros, kJurosValorDiario);
  EXPECT_EQ(titulo.DataMoraJuros, zyl::EncodeDate(2026, 4, 21));
  // The message lines follow a fixed order: protest, discount, interest, fine, invoice, the
  // settings' message, then the slip's instruction. Accents are removed from the free texts.
  EXPECT_EQ(titulo.Mensagem,
            (std::vector<std::string>{"Protestar em 10 dias corridos apos o vencimento",
                                      "Conceder desconto de R$ 2,50 para pagamento ate 15/04/2026",
                                      "Cobrar juros de R$ 1,00 por dia de atraso para pagamento a partir de 21/04/2026",
                                      "Cobrar multa de R$ 2,00 apos o vencimento.",
                                      "Referente a nota de numero 321", "Nao receber apos 30 dias",
                                      "Atencao ao vencimento"}));
  // The detail text loses its accents in the same way as the message lines.
  EXPECT_EQ(titulo.Detalhamento, "Servico prestado");
}

struct JurosCaso {
  const char* Text;
  bool taxasDoCliente;
  bool mostraPercentuais;  // parameters 308 and 309
  int carenciaMulta;
  uint8_t codigo;
  std::vector<std::string> linhas;
};

class JurosBoletoTest : public BoletoTest, public ::testing::WithParamInterface<JurosCaso> {};

// 100.00 due on 2026-04-20; the settings charge 1 % a day and a fine of 2 %, the customer 3 % and 10 %.
TEST_P(JurosBoletoTest, InterestAndFineComeFromTheSettingsOrTheCustomersOwnRates) {
  const JurosCaso& caso = GetParam();
  Exec("UPDATE TRecParcela SET Valor = 100");
  Regras("PercentualJuros = 1, PercentualMulta = 2, BoletoDiasCarenciaJuros = 2, BoletoDiasCarenciaMulta = " +
         std::to_string(caso.carenciaMulta));
  if (caso.taxasDoCliente)
    Exec("INSERT INTO TGerPessoaCobranca (IdPessoa, JuroMultaDiferenciado, PercentualJuros, PercentualMulta) VALUES "
         "(50, 'S', 3, 10)");
  // Both display parameters follow the same flag. When set, the lines name percentages instead of
  // amounts in reais.
  Parametro(zyl::TParametroEnum::BoletoMostraPercentualJuros, caso.mostraPercentuais);
  Parametro(zyl::TParametroEnum::BoletoMostraPercentualMulta, caso.mostraPercentuais);
  TTituloBoleto titulo;
  Novo()->PreencherTitulo(titulo);
  EXPECT_EQ(titulo.CodigoMoraJuros, caso.codigo);
  EXPECT_EQ(titulo.Mensagem, caso.linhas);
}

INSTANTIATE_TEST_SUITE_P(
    Taxas, JurosBoletoTest,
    ::testing::Values(
        JurosCaso{"settings rates in reais",
                  false,
                  false,
                  0,
                  kJurosValorDiario,
                  {"Cobrar juros de R$ 1,00 por dia de atraso para pagamento a partir de 22/04/2026",
                   "Cobrar multa de R$ 2,00 apos o vencimento."}},
        JurosCaso{"customer rates and a fine after grace",
                  true,
                  false,
                  3,
                  kJurosValorDiario,
                  {"Cobrar juros de R$ 3,00 por dia de atraso para pagamento a partir de 22/04/2026",
                   "Cobrar multa de R$ 10,00 para pagamento a partir de 23/04/2026"}},
        // The interest rate shown is the settings' even when the customer's is charged.
        JurosCaso{"percentages shown",
                  true,
                  true,
                  0,
                  kJurosValorDiario,
                  {"Cobrar juros de 1% por dia de atraso para pagamento a partir de 22/04/2026",
                   "Cobrar multa de 10% apos o vencimento."}}),
    mardo::test::CaseNameOfText());

TEST_F(BoletoTest, WithoutInterestTheCodeIsExemptAndADiscountWithoutDateIsPerDay) {
  Regras("DescontoAntecipacao = 1, TipoDesconto = 2");
  std::unique_ptr<TBoleto> boleto = Novo();
  // A zeroed date switches the discount line to its per-day form, with no limit date.
  boleto->AntecipacaoData = zyl::TDateTime();
  TTituloBoleto titulo;
  boleto->PreencherTitulo(titulo);
  // No interest rate is configured here, so the interest code is exempt.
  EXPECT_EQ(titulo.CodigoMoraJuros, kJurosIsento);
  EXPECT_EQ(titulo.Mensagem, std::vector<std::string>{"Conceder desconto de R$ 1,00 por dia de antecipacao"});
}

// ---- the orders' return abatement over this library ------------------------------------------------------

class AbatimentoDevolucaoTest : public BoletoTest {
protected:
  void SetUp() override {
    BoletoTest::SetUp();
    // The services in place are saved before the real ones are registered, and TearDown restores
    // them, so other suites see what they had.
    anteriores_ = ServicosFinanceiros();
    RegistrarServicosFinanceiros();
  }
  void TearDown() override {
    ServicosFinanceiros() = anteriores_;
    BoletoTest::TearDown();
  }

  TServicosFinanceiros anteriores_;
};

// A sales return abates 30.00 of instalment 1 (80.00, with its slip of 80.00): the settlement is written under
// the refund's entry and the slip is issued again for the 50.00 left.
TEST_F(AbatimentoDevolucaoTest, APartlyAbatedInstalmentGetsItsSlipIssuedAgainForWhatIsLeft) {
  ServicosFinanceiros().GerarBoletoParaParcela(1, 4);
  TPagamentoDevolucao pagamento;
  // This id ends up as IdRegistro of the settlement written with origin DEVOLUCAO.
  pagamento.SetIdRegistro(77);
  // A reference dynamic_cast throws std::bad_cast if the settlement is not a receivable one, so a
  // wrong kind fails loudly rather than silently.
  auto& baixa = dynamic_cast<TBaixaDeContaReceber&>(pagamento.GetBaixa());
  std::unique_ptr<TBaixaDeParcela> parcela = TBaixaDeParcela::CreateDaParcela(*TParcelaReceber::LocalizarPorId(1));
  parcela->ValorBaixado = parcela->ValorRecebido = Reais(30);
  baixa.AdicionarParcela(std::move(parcela));

  // Abating writes the settlement and leaves 80 − 30 = 50 pending. It then cancels slip 1 and
  // issues slip 2 for that 50.
  pagamento.AbaterParcelas();

  EXPECT_EQ(Scalar("SELECT Origem || '/' || IdRegistro FROM TRecBaixa").AsString(), "DEVOLUCAO/77");
  EXPECT_EQ(Scalar("SELECT ValorPendente FROM TRecParcela WHERE IdParcela = 1").AsCurrency(), Reais(50));
  EXPECT_EQ(Coluna("SELECT IdBoleto || ':' || Situacao || ':' || CAST(Valor AS NUMERIC(9,2)) FROM TCobBoleto ORDER "
                   "BY IdBoleto"),
            (std::vector<std::string>{"1:1:80.00", "2:0:50.00"}));
  // Going through the services returns an optional TDadosBoleto instead of a TBoleto.
  const std::optional<TDadosBoleto> ativo = ServicosFinanceiros().LocalizarBoletoAtivoDaParcela(1, 1, 4);
  ASSERT_TRUE(ativo);
  EXPECT_EQ(ativo->IdBoleto, 2);
  EXPECT_EQ(ativo->Valor, Reais(50));
}

}  // namespace
}  // namespace vexa
