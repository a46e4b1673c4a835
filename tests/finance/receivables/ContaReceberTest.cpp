/*
 * Tests, against a real database session, how a receivable document and its instalments are saved,
 * refused, cancelled and read, how a store-credit sale writes its rows, and how the orders'
 * financial services registered here find instalments and replace slips. Before each test the
 * fixture pins the server clock, empties the tables the checks count, and reseeds company 1's
 * late-charge settings and customer 50. Helpers either build documents in memory or write
 * instalment rows straight into the tables, which lets a test stage what another station did.
 * Parameterised suites run one body over rows of cases, each named by its Text field. The slip
 * tests swap the global service table for fakes that record calls into vectors, and restore the
 * previous table afterwards.
 */
#include "finance/RegistroServicosFinanceiros.h"
#include "finance/receivables/ContaReceber.h"
#include "finance/receivables/Crediario.h"
#include "finance/receivables/ParcelaReceber.h"
#include "foundation/data/DatabaseSchema.h"
#include "foundation/util/Clock.h"
#include "foundation/util/Dates.h"
#include "orders/ServicosFinanceiros.h"
#include "orders/kinds/PagamentoDevolucao.h"
#include "tests/support/CaseName.h"
#include "tests/support/ContadorEventos.h"
#include "tests/support/SessaoTeste.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vexa {
namespace {

using zyl::Currency;

// Gives expectations a Currency, so they compare money fields like with like instead of mixing
// doubles and Currency.
Currency Reais(double valor) {
  return Currency::FromDouble(valor);
}

// Returns the message of any std::exception the action throws, or "(nada)" when it returns
// normally, so an expected refusal is checked as a plain string and a missing throw shows up as a
// mismatch rather than passing silently.
std::string MensagemDe(const std::function<void()>& acao) {
  try {
    acao();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "(nada)";
}

// The server's clock stands at noon of 2026-03-20: measured against the fixed clock at the real time, then
// moved. The company charges, after 2 grace days, a fine of 2 % and interest of 3 % a month.
class ContaReceberTest : public mardo::test::SessaoComParametrosTest {
protected:
  void SetUp() override {
    SessaoComParametrosTest::SetUp();
    // The reset and the read run while relogio_ still holds the real time it was built with; only
    // afterwards does Set move it to noon.
    zyl::ResetServerNow();
    zyl::ServerNow();
    relogio_->Set(zyl::EncodeDateTime(2026, 3, 20, 12, 0, 0));
    // Emptied for every test, so the COUNT(*) and LIST checks below see only rows the test itself
    // wrote.
    Limpar({"TRecParcela", "TRecDocumento", "TCobBoleto", "TCCUMovimento", "TPlcMovimento", "TRegRegistroForma",
            "TFinIndiceCotacao", "TCCUPatrimonio"});
    // UPDATE OR INSERT ... MATCHING keeps SetUp repeatable whether or not company 1 already
    // exists; these three columns feed the late-day cases of AtrasoTest.
    Exec(
        "UPDATE OR INSERT INTO TGerEmpresa (Codigo, RazaoSocial, Juros_APartir, Juros_Juros, Juros_Multa) "
        "VALUES (1, 'RESTAURANTE', 2, 3, 2) MATCHING (Codigo)");
    // Customer 50's Nome is what an instalment later reports as Cliente.
    Exec(
        "UPDATE OR INSERT INTO TGerPessoa (IdPessoa, Nome, Fantasia) VALUES (50, 'MARIA SILVA', 'MARIA') "
        "MATCHING (IdPessoa)");
  }
  void TearDown() override {
    // The server time is reset before the base TearDown; relogioInstalado_ is destroyed with the
    // fixture afterwards.
    zyl::ResetServerNow();
    SessaoComParametrosTest::TearDown();
  }

  // A new document of customer 50 issued on 2026-03-01, with instalments of these amounts due monthly.
  static std::unique_ptr<TContaReceber> Documento(double valor, const std::vector<double>& parcelas) {
    // Instalment i falls due on the first of month 4 + i, so {30, 30} gives 2026-04-01 and
    // 2026-05-01.
    auto documento = zyl::NewRecord<TContaReceber>();
    documento->IdCliente = 50;
    documento->Emissao = zyl::EncodeDate(2026, 3, 1);
    documento->Valor = Reais(valor);
    documento->Documento = "NF 10";
    for (size_t i = 0; i < parcelas.size(); ++i)
      documento->AdicionarParcela(
          TParcelaReceber::CreateComValor(zyl::EncodeDate(2026, 4 + static_cast<int>(i), 1), Reais(parcelas[i])));
    return documento;
  }
  static std::unique_ptr<TContaReceber> Salvo(double valor, const std::vector<double>& parcelas) {
    // Saves, then reloads by id, so callers work on what the database holds, like a station that
    // has just opened the document.
    std::unique_ptr<TContaReceber> documento = Documento(valor, parcelas);
    documento->Save();
    return TContaReceber::BuscarPorId(documento->IdDocumento);
  }
  // Number:value:settled of the document's instalment rows, in number order.
  static std::string Parcelas(int32_t idDocumento) {
    // LIST joins rows of the ordered derived table with a space, e.g. "1:30.00:0.00 2:30.00:0.00";
    // the NUMERIC(9,2) casts fix two decimals whatever scale the columns store.
    return Scalar(
               "SELECT LIST(Linha, ' ') FROM (SELECT Parcela || ':' || CAST(Valor AS NUMERIC(9,2)) || ':' || "
               "CAST(ValorBaixado AS NUMERIC(9,2)) AS Linha FROM TRecParcela WHERE IdDocumento = " +
               std::to_string(idDocumento) + " ORDER BY Parcela)")
        .AsString();
  }
  static void Baixar(int32_t idDocumento, int parcela, double valor) {
    // Writes ValorBaixado directly, outside the record classes, so the in-memory document knows
    // nothing of the settlement.
    Exec("UPDATE TRecParcela SET ValorBaixado = " + std::to_string(valor) +
         " WHERE IdDocumento = " + std::to_string(idDocumento) + " AND Parcela = " + std::to_string(parcela));
  }
  // A document of customer 50 and one instalment row of it, written directly.
  static void ParcelaNaTabela(int idParcela, double valor, double baixado, const std::string& vencimento,
                              const std::string& extra = "", const std::string& valoresExtra = "") {
    // Document 900 has QtdeParcela 5 and IdPedido 12, and the row below is its instalment 2 of
    // type 4; these feed the ToString, IdPedido and lookup expectations.
    Exec(
        "UPDATE OR INSERT INTO TRecDocumento (Empresa, IdDocumento, IdCliente, Documento, QtdeParcela, IdPedido) "
        "VALUES (1, 900, 50, 'DOC', 5, 12) MATCHING (Empresa, IdDocumento)");
    // extra and valoresExtra append matching column names and values, each starting with a comma,
    // e.g. ", NossoNumero" and ", '123'"; a plain INSERT, so each idParcela can be used once per
    // test.
    Exec(
        "INSERT INTO TRecParcela (Empresa, IdParcela, IdDocumento, IdTipoDocumento, Parcela, Valor, ValorBaixado, "
        "Vencimento" +
        extra + ") VALUES (1, " + std::to_string(idParcela) + ", 900, 4, 2, " + std::to_string(valor) + ", " +
        std::to_string(baixado) + ", '" + vencimento + "'" + valoresExtra + ")");
  }

  // Starts at the real time; relogioInstalado_ is declared after it so it is built with this clock
  // already set.
  std::shared_ptr<zyl::TFixedClock> relogio_ = std::make_shared<zyl::TFixedClock>(zyl::Now());
  zyl::TClockOverride relogioInstalado_{relogio_};
};

// ---- saving a document ---------------------------------------------------------------------------------

TEST_F(ContaReceberTest, ADocumentWithoutInstalmentsOwesItsWholeValueAtIssue) {
  // Rows of no document: a new document (id 0 until saved) must not take them for its own.
  Exec("INSERT INTO TPlcMovimento (Empresa, IdMovimento, IdRecDocumento) VALUES (1, 1, 0)");
  // Tipo and IdRecDocumento 0 mark rows of no document; the sum of 2 below proves Save deleted
  // neither.
  Exec("INSERT INTO TCCUMovimento (Empresa, IdMovimento, TipoLancamento, IdRecDocumento) VALUES (1, 1, 0, 0)");
  std::unique_ptr<TContaReceber> documento = Documento(90, {});
  documento->Save();
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TPlcMovimento").AsInteger() +
                Scalar("SELECT COUNT(*) FROM TCCUMovimento").AsInteger(),
            2);
  EXPECT_GT(documento->IdDocumento, 0);
  // With no instalments the whole 90 becomes instalment 1, unsettled, due on the issue date.
  EXPECT_EQ(Parcelas(documento->IdDocumento), "1:90.00:0.00");
  // One joined row is expected: due 2026-03-01, QtdeParcela 1, document valid and of origin REC.
  EXPECT_EQ(Scalar("SELECT Vencimento || '|' || QtdeParcela || '|' || Doc.Valido || '|' || Origem FROM TRecParcela Par "
                   "JOIN TRecDocumento Doc ON Doc.IdDocumento = Par.IdDocumento")
                .AsString(),
            "2026-03-01|1|S|REC");
}

TEST_F(ContaReceberTest, ADownPaymentIsInstalmentZeroSettledAtIssue) {
  std::unique_ptr<TContaReceber> documento = Documento(90, {30, 30});
  // The down payment of 30 plus the two instalments of 30 make up the document's 90.
  documento->ValorEntrada = Reais(30);
  documento->IdRegistro = 77;
  documento->Save();
  // The entry becomes instalment 0, settled in full at issue; the others keep numbers 1 and 2.
  EXPECT_EQ(Parcelas(documento->IdDocumento), "0:30.00:30.00 1:30.00:0.00 2:30.00:0.00");
  // Instalment 0 takes the issue date as both due and last receipt, carries the document's
  // IdRegistro, and has nothing pending.
  EXPECT_EQ(Scalar("SELECT Vencimento || '|' || UltimoRecebimento || '|' || IdRegistro || '|' || ValorPendente FROM "
                   "TRecParcela WHERE Parcela = 0")
                .AsString(),
            "2026-03-01|2026-03-01|77|0.0000");
}

TEST_F(ContaReceberTest, AnInstalmentOfZeroIsDroppedAndTheOthersAreNumberedInOrder) {
  // The drop and renumbering happen while instalments are added, before any Save: {20, 0, 30}
  // leaves two instalments.
  std::unique_ptr<TContaReceber> documento = Documento(50, {20, 0, 30});
  EXPECT_EQ(documento->GetParcelas().Count(), 2);
  EXPECT_EQ(documento->QtdeParcela, 2);
  // The instalment of 30 at list index 1 is numbered 2, not 3.
  EXPECT_EQ(documento->GetParcelas().GetParcela(1).Parcela, 2);
  documento->Save();
  EXPECT_EQ(Parcelas(documento->IdDocumento), "1:20.00:0.00 2:30.00:0.00");
}

TEST_F(ContaReceberTest, InstalmentsCountTheirCompetenceFromTheFirst) {
  auto documento = zyl::NewRecord<TContaReceber>();
  documento->CompetenciaInicial = zyl::TMonthYear{2026, 11};
  // Starting at 11/2026, the third instalment (index 2) crosses the year into 01/2027.
  documento->AdicionarParcelas({{zyl::EncodeDate(2026, 11, 5), Reais(10)},
                                {zyl::EncodeDate(2026, 12, 5), Reais(10)},
                                {zyl::EncodeDate(2027, 1, 5), Reais(10)}});
  EXPECT_EQ(zyl::MonthYearToText(documento->GetParcelas().GetParcela(2).Competencia), "01/2027");
  // A new document without a first competence leaves them empty.
  EXPECT_TRUE(Documento(10, {10})->GetParcelas().GetParcela(0).Competencia.IsEmpty());
}

struct CasoSoCabecalho {
  const char* Text;
  // Text names the case through CaseNameOfText.
  const char* marca;  // statement that settles or issues a slip for instalment 1 of document :id
};

class SoCabecalhoTest : public ContaReceberTest, public ::testing::WithParamInterface<CasoSoCabecalho> {};

TEST_P(SoCabecalhoTest, ADocumentWithASettlementOrASlipUpdatesOnlyItsHeader) {
  std::unique_ptr<TContaReceber> documento = Salvo(90, {30, 30, 30});
  std::string marca = GetParam().marca;
  // Puts the saved document's id in place of the first ":id" of the statement.
  marca.replace(marca.find(":id"), 3, std::to_string(documento->IdDocumento));
  Exec(marca);

  std::unique_ptr<TContaReceber> lido = TContaReceber::BuscarPorId(documento->IdDocumento);
  // Once one instalment is settled or has a slip, the reloaded document reports PossuiBaixas.
  EXPECT_TRUE(lido->PossuiBaixas);
  const std::string antes = Parcelas(lido->IdDocumento);
  lido->Documento = "NF 11";
  lido->Valor = Reais(120);
  lido->GetParcelas().GetParcela(2).Valor = Reais(60);
  lido->GetParcelas().Delete(1);
  // The header is saved while the instalment edits and the deletion are ignored: rows stay as
  // before, Documento becomes "NF 11", and Valor stays 90.0000 although 120 was set.
  lido->Save();
  EXPECT_EQ(Parcelas(lido->IdDocumento), antes);
  EXPECT_EQ(Scalar("SELECT Documento || '|' || Valor FROM TRecDocumento").AsString(), "NF 11|90.0000");
}

INSTANTIATE_TEST_SUITE_P(
    Casos, SoCabecalhoTest,
    ::testing::Values(
        CasoSoCabecalho{"settled", "UPDATE TRecParcela SET ValorBaixado = 5 WHERE IdDocumento = :id AND Parcela = 1"},
        CasoSoCabecalho{"slip",
                        "INSERT INTO TCobBoleto (Empresa, IdBoleto, IdParcela) SELECT 1, 1, IdParcela FROM "
                        "TRecParcela WHERE IdDocumento = :id AND Parcela = 1"}),
    mardo::test::CaseNameOfText());

TEST_F(ContaReceberTest, ThreeInstalmentsToTwoDeletesTheThird) {
  std::unique_ptr<TContaReceber> documento = Salvo(90, {30, 30, 30});
  const int32_t id = documento->IdDocumento;
  // Index 2 is the third instalment; the second (index 1) absorbs its 30 to become 60.
  documento->GetParcelas().Delete(2);
  documento->GetParcelas().GetParcela(1).Valor = Reais(60);
  documento->QtdeParcela = 2;
  documento->Save();
  EXPECT_EQ(Parcelas(id), "1:30.00:0.00 2:60.00:0.00");
  // The same document is updated in place; its id does not change.
  EXPECT_EQ(documento->IdDocumento, id);
}

TEST_F(ContaReceberTest, AThirdInstalmentSettledMeanwhileIsNotDeleted) {
  std::unique_ptr<TContaReceber> documento = Salvo(90, {30, 30, 30});
  Baixar(documento->IdDocumento, 3, 10);  // by another station, after this one read the document
  documento->GetParcelas().Delete(2);
  // The third instalment was deleted only in memory, but its row now has a settlement, so Save
  // throws and names the settled instalments.
  EXPECT_EQ(MensagemDe([&] { documento->Save(); }),
            "Não é possível excluir parcela !!!\r\nMotivo..: Existe baixas na(s) parcela(s) que foram eliminada(s)...");
}

struct CasoAbaixoDoBaixado {
  const char* Text;
  std::vector<double> parcelas;
  int parcelaBaixada;
  const char* mensagem;
};

class AbaixoDoBaixadoTest : public ContaReceberTest, public ::testing::WithParamInterface<CasoAbaixoDoBaixado> {};

TEST_P(AbaixoDoBaixadoTest, AnAmountBelowWhatWasSettledIsRefused) {
  const CasoAbaixoDoBaixado& caso = GetParam();
  double total = 0;
  // The document value is the sum of the case's instalments, so the only refusal comes from the
  // settled amount.
  for (double valor : caso.parcelas) total += valor;
  std::unique_ptr<TContaReceber> documento = Salvo(total, caso.parcelas);
  // 25 is settled, then the instalment (list index parcelaBaixada - 1, since numbers start at 1)
  // is lowered to 20, below it.
  Baixar(documento->IdDocumento, caso.parcelaBaixada, 25);
  documento->GetParcelas().GetParcela(caso.parcelaBaixada - 1).Valor = Reais(20);
  // ADD_FAILURE marks a Save that does not throw; any exception other than EValidationError
  // escapes and fails the test.
  try {
    documento->Save();
    ADD_FAILURE();
  } catch (const zyl::EValidationError& e) {
    EXPECT_STREQ(e.what(), caso.mensagem);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Casos, AbaixoDoBaixadoTest,
    ::testing::Values(
        CasoAbaixoDoBaixado{"instalment 2", {30, 30, 30}, 2, "O valor da parcela 002 é menor que o valor ja baixado."},
        CasoAbaixoDoBaixado{"the only one", {30}, 1, "O novo valor do documento é menor que o valor já baixado."}),
    mardo::test::CaseNameOfText());

TEST_F(ContaReceberTest, InstalmentsRenegotiatedIntoTheDocumentAreShownButNeverRewritten) {
  std::unique_ptr<TContaReceber> documento = Salvo(60, {30, 30});
  const int32_t id = documento->IdDocumento;
  // Document 500 holds an instalment of 45 whose IdDocumentoOrigem is the saved document, i.e.
  // renegotiated into it.
  Exec("INSERT INTO TRecDocumento (Empresa, IdDocumento, IdCliente) VALUES (1, 500, 50)");
  Exec(
      "INSERT INTO TRecParcela (Empresa, IdParcela, IdDocumento, IdDocumentoOrigem, Parcela, Valor, Vencimento) "
      "VALUES (1, 5000, 500, " +
      std::to_string(id) + ", 1, 45, '2026-02-01')");

  std::unique_ptr<TContaReceber> lido = TContaReceber::BuscarPorId(id);
  // Reading shows three instalments, the two own plus the renegotiated one, while only the two own
  // count as originals.
  ASSERT_EQ(lido->GetParcelas().Count(), 3);
  EXPECT_EQ(lido->GetParcelasOriginais().Count(), 2);
  lido->Save();
  // Saving rewrites neither document's rows: the 45 stays with document 500.
  EXPECT_EQ(Parcelas(id), "1:30.00:0.00 2:30.00:0.00");
  EXPECT_EQ(Parcelas(500), "1:45.00:0.00");
}

TEST_F(ContaReceberTest, TheFixedAssetApportionmentSurvivesASave) {
  std::unique_ptr<TContaReceber> documento = Salvo(60, {60});
  Exec("INSERT INTO TCCUPatrimonio (IdPatrimonio, Descricao) VALUES (5, 'FORNO')");
  // TipoLancamento 1 with IdPatrimonio 5 is the apportionment to fixed asset 5, with the full 60.
  Exec(
      "INSERT INTO TCCUMovimento (Empresa, IdMovimento, Tipo, TipoLancamento, IdRecDocumento, IdPatrimonio, Valor, "
      "Origem) VALUES (1, 1, 'R', 1, " +
      std::to_string(documento->IdDocumento) + ", 5, 60, 2)");
  Exec("INSERT INTO TPlcMovimento (Empresa, IdMovimento, IdRecDocumento) VALUES (1, 1, " +
       std::to_string(documento->IdDocumento) + ")");
  std::unique_ptr<TContaReceber> lido = TContaReceber::BuscarPorId(documento->IdDocumento);
  lido->Save();
  // The apportionment row is still there after Save, while the TPlcMovimento row of the document
  // is gone.
  EXPECT_EQ(Scalar("SELECT LIST(TipoLancamento || ':' || IdPatrimonio) FROM TCCUMovimento WHERE IdRecDocumento = " +
                   std::to_string(documento->IdDocumento))
                .AsString(),
            "1:5");
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TPlcMovimento").AsInteger(), 0);
}

TEST_F(ContaReceberTest, ACardDocumentWritesItsCaptureModeSideAndAuthorisation) {
  std::unique_ptr<TContaReceber> documento = Documento(80, {80});
  // kTipoDocumentoCartao is expected to be stored as IdTipo 3.
  documento->IdTipo = kTipoDocumentoCartao;
  RTransacaoCartao cartao;
  cartao.FormaCaptura = 1;
  cartao.Tipo = kCartaoCredito;
  cartao.NumeroAutorizacao = "A1B2";
  documento->SetTransacaoCartao(cartao);
  documento->Save();
  // Capture mode goes to TipoTransacao, credit to DebitoCredito 'C', and the authorisation number
  // to Lote.
  EXPECT_EQ(Scalar("SELECT IdTipo || '|' || TipoTransacao || '|' || DebitoCredito || '|' || Lote FROM TRecDocumento")
                .AsString(),
            "3|1|C|A1B2");
  // Without a card the columns stay empty.
  Documento(10, {10})->Save();
  // Exactly one of the two documents, the one without a card, has both columns null.
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TRecDocumento WHERE DebitoCredito IS NULL AND Lote IS NULL").AsInteger(), 1);
}

TEST_F(ContaReceberTest, AListOfADocumentRefusesAnInstalmentOfAnother) {
  std::unique_ptr<TContaReceber> um = Salvo(30, {30});
  std::unique_ptr<TContaReceber> outro = Salvo(40, {40});
  // A list bound to document um; Adicionar answers the new index, or -1 when refused.
  auto lista = TParcelasReceber::CreateDoDocumento(um.get());
  auto doOutro = zyl::NewRecord<TParcelaReceber>();
  doOutro->Carregar(outro->GetParcelas().GetParcela(0).IdParcela);
  EXPECT_EQ(lista->Adicionar(std::move(doOutro)), -1);
  auto doUm = zyl::NewRecord<TParcelaReceber>();
  doUm->Carregar(um->GetParcelas().GetParcela(0).IdParcela);
  EXPECT_EQ(lista->Adicionar(std::move(doUm)), 0);
  // The accepted instalment is linked back to the list's document.
  EXPECT_EQ(lista->GetParcela(0).GetContaReceber(), um.get());
  // A new instalment not yet tied to any document is accepted and goes to index 1.
  EXPECT_EQ(lista->Adicionar(TParcelaReceber::CreateComValor(zyl::EncodeDate(2026, 5, 1), Reais(5))), 1);
}

// ---- cancelling ----------------------------------------------------------------------------------------

struct CasoCancelamentoRecusado {
  const char* Text;
  const char* coluna;
  const char* mensagem;
};

class CancelamentoRecusadoTest : public ContaReceberTest,
                                 public ::testing::WithParamInterface<CasoCancelamentoRecusado> {};

TEST_P(CancelamentoRecusadoTest, NothingChanges) {
  std::unique_ptr<TContaReceber> documento = Salvo(60, {30, 30});
  // Marks instalment 2 as renegotiated or settled, depending on the case, directly in the table.
  Exec(std::string("UPDATE TRecParcela SET ") + GetParam().coluna + " = 5 WHERE Parcela = 2");
  // Counts the cancellation events raised while it lives.
  mardo::test::TContadorEventos<TEventoCancelamentoContaReceber> eventos;
  // Cancelling goes through Save with the record in the deleted state.
  documento->State = zyl::TActiveRecord::StateDeleted;
  EXPECT_EQ(MensagemDe([&] { documento->Save(); }), GetParam().mensagem);
  // A refused cancellation leaves the document valid and announces nothing.
  EXPECT_EQ(Scalar("SELECT Valido FROM TRecDocumento").AsString(), "S");
  EXPECT_EQ(eventos.Quantidade, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Casos, CancelamentoRecusadoTest,
    ::testing::Values(CasoCancelamentoRecusado{"renegotiated", "BaixadoPorRenegociacao",
                                               "Não é possível cancelar! Existem parcelas renegociadas"},
                      CasoCancelamentoRecusado{"settled", "ValorBaixado",
                                               "Não é possível cancelar! Existem baixas em parcelas"}),
    mardo::test::CaseNameOfText());

TEST_F(ContaReceberTest, CancellingMarksTheDocumentClearsItsSharesAndAnnouncesItOnce) {
  std::unique_ptr<TContaReceber> documento = Salvo(60, {30, 30});
  const std::string id = std::to_string(documento->IdDocumento);
  // Two shares of this document, types 0 and 1, and one of document 999 that must survive.
  Exec("INSERT INTO TCCUMovimento (Empresa, IdMovimento, TipoLancamento, IdRecDocumento, Valor) VALUES (1, 1, 0, " +
       id + ", 60)");
  Exec("INSERT INTO TCCUMovimento (Empresa, IdMovimento, TipoLancamento, IdRecDocumento, Valor) VALUES (1, 2, 1, " +
       id + ", 60)");
  Exec(
      "INSERT INTO TCCUMovimento (Empresa, IdMovimento, TipoLancamento, IdRecDocumento, Valor) VALUES (1, 3, 0, 999, "
      "60)");
  Exec("INSERT INTO TPlcMovimento (Empresa, IdMovimento, IdRecDocumento) VALUES (1, 1, " + id + ")");
  int32_t anunciado = 0;
  mardo::test::TContadorEventos<TEventoCancelamentoContaReceber> eventos(
      [&](TEventoCancelamentoContaReceber& evento) { anunciado = evento.Documento.IdDocumento; });

  documento->State = zyl::TActiveRecord::StateDeleted;
  documento->Save();
  // Cancelling only marks the document invalid; unlike a normal save, shares of both types are
  // cleared, including type 1, and the instalment rows stay.
  EXPECT_EQ(Scalar("SELECT Valido FROM TRecDocumento").AsString(), "N");
  EXPECT_EQ(Scalar("SELECT LIST(IdMovimento) FROM TCCUMovimento").AsString(), "3");
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TPlcMovimento").AsInteger(), 0);
  EXPECT_EQ(Parcelas(documento->IdDocumento), "1:30.00:0.00 2:30.00:0.00");
  // Announced exactly once, and the event carries the cancelled document's id.
  EXPECT_EQ(eventos.Quantidade, 1);
  EXPECT_EQ(anunciado, documento->IdDocumento);
}

// ---- store credit --------------------------------------------------------------------------------------

TEST_F(ContaReceberTest, AStoreCreditSaleWritesOneDocumentAndAnInstalmentAndAFormLinePerInstalment) {
  auto crediario = zyl::NewCollection<TCrediario>();
  crediario->IdTipo = 4;
  crediario->IdCliente = 50;
  crediario->IdPedido = 12;
  crediario->IdRegistro = 77;
  crediario->Origem = "IMO";
  for (int i = 0; i < 3; ++i)
    crediario->AdicionarParcela(TParcelaReceber::CreateComValor(zyl::EncodeDate(2026, 4 + i, 10), Reais(10 * (i + 1))));
  EXPECT_EQ(crediario->ValorTotal(), Reais(60));
  crediario->Gravar();

  // One document holds all three instalments; Origem is stored as ENT although the collection was
  // given IMO.
  EXPECT_EQ(Scalar("SELECT COUNT(*) || '|' || MAX(Valor) || '|' || MAX(QtdeParcela) || '|' || MAX(Origem) || '|' || "
                   "MAX(IdTipo) || '|' || MAX(IdRegistro) FROM TRecDocumento")
                .AsString(),
            "1|60.0000|3|ENT|4|77");
  EXPECT_EQ(Parcelas(crediario->IdDocumento), "1:10.00:0.00 2:20.00:0.00 3:30.00:0.00");
  // Form lines are paired with instalments by value, which works because all three values differ;
  // 'ok' means the line's IdParcela points at that instalment.
  EXPECT_EQ(Scalar("SELECT LIST(Linha, ' ') FROM (SELECT Frm.Descricao || ':' || Frm.TipoForma || ':' || "
                   "Frm.TipoValor || ':' || Frm.Vencimento || ':' || IIF(Frm.IdParcela = Par.IdParcela, 'ok', 'x') "
                   "AS Linha FROM TRegRegistroForma Frm JOIN TRecParcela Par ON Par.Valor = Frm.Valor WHERE "
                   "Frm.IdRegistro = 77 AND Frm.QtdeParcela = 3 AND Frm.IdPedido = 12 ORDER BY Frm.Valor)")
                .AsString(),
            "Parcela (001/003):4:2:2026-04-10:ok Parcela (002/003):4:2:2026-05-10:ok "
            "Parcela (003/003):4:2:2026-06-10:ok");
}

TEST_F(ContaReceberTest, AStoreCreditSaleOfNothingWritesNothing) {
  auto crediario = zyl::NewCollection<TCrediario>();
  // A single instalment of zero is dropped, leaving nothing to record.
  crediario->AdicionarParcela(TParcelaReceber::CreateComValor(zyl::EncodeDate(2026, 4, 10), Currency()));
  crediario->Gravar();
  // No document is written, so IdDocumento stays 0 and no form line is written either.
  EXPECT_EQ(crediario->IdDocumento, 0);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TRecDocumento").AsInteger(), 0);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TRegRegistroForma").AsInteger(), 0);
}

// ---- reading an instalment -----------------------------------------------------------------------------

struct CasoAtraso {
  const char* Text;
  const char* vencimento;
  int diasAtraso;
  bool vencida;
  double juros;
  double multa;
};

class AtrasoTest : public ContaReceberTest, public ::testing::WithParamInterface<CasoAtraso> {};

TEST_P(AtrasoTest, LateDaysInterestAndFineFollowTheServerClock) {
  const CasoAtraso& caso = GetParam();
  // An instalment of 100, unsettled, due on the case's date; the clock reads 2026-03-20.
  ParcelaNaTabela(1, 100, 0, caso.vencimento);
  std::unique_ptr<TParcelaReceber> parcela = TParcelaReceber::LocalizarPorId(1);
  ASSERT_TRUE(parcela);
  // Three days late with 2 grace days charges the 2 % fine, 2.00, and interest consistent with a
  // 30-day month: 100 × 3 % × 3 / 30 = 0.30.
  EXPECT_EQ(parcela->DiasAtraso, caso.diasAtraso);
  EXPECT_EQ(parcela->Vencida, caso.vencida);
  EXPECT_EQ(parcela->Juros, Reais(caso.juros));
  EXPECT_EQ(parcela->Multa, Reais(caso.multa));
  EXPECT_EQ(parcela->ValorAtualizado(), Reais(100 + caso.juros + caso.multa));
}

INSTANTIATE_TEST_SUITE_P(Casos, AtrasoTest,
                         ::testing::Values(CasoAtraso{"three days late", "2026-03-17", 3, true, 0.30, 2},
                                           CasoAtraso{"within the grace days", "2026-03-18", 2, true, 0, 0},
                                           CasoAtraso{"due today", "2026-03-20", 0, false, 0, 0},
                                           CasoAtraso{"due tomorrow", "2026-03-21", 0, false, 0, 0},
                                           CasoAtraso{"a month late", "2026-02-18", 30, true, 3, 2}),
                         mardo::test::CaseNameOfText());

TEST_F(ContaReceberTest, AnInstalmentReadsItsDocumentAndDebtor) {
  ParcelaNaTabela(1, 60, 20, "2026-04-01", ", NossoNumero", ", '123'");
  std::unique_ptr<TParcelaReceber> parcela = TParcelaReceber::LocalizarPorId(1);
  ASSERT_TRUE(parcela);
  // Pending is value minus settled: 60 - 20 = 40.
  EXPECT_EQ(parcela->ValorPendente, Reais(40));
  EXPECT_EQ(parcela->IdCliente, 50);
  EXPECT_EQ(parcela->Cliente, "MARIA SILVA");
  EXPECT_EQ(parcela->IdPedido, 12);
  EXPECT_EQ(parcela->Documento, "DOC");
  EXPECT_FALSE(parcela->Cancelada);
  // The document id padded to seven digits, then instalment 2 of QtdeParcela 5, each padded to
  // three.
  EXPECT_EQ(parcela->ToString(), "0000900-002/005");
  ASSERT_TRUE(parcela->GetContaReceber());
  EXPECT_EQ(parcela->GetContaReceber()->Documento, "DOC");

  // Clears NossoNumero and sets Impresso to 'N' in the table only; the loaded object keeps "123"
  // until Refresh rereads it.
  TParcelaReceber::LimparNossoNumero(1);
  EXPECT_EQ(Scalar("SELECT COALESCE(NossoNumero, 'nulo') || Impresso FROM TRecParcela").AsString(), "nuloN");
  EXPECT_EQ(parcela->NossoNumero, "123");
  parcela->Refresh();
  EXPECT_EQ(parcela->NossoNumero, "");

  // A missing id makes LocalizarPorId return empty, while Carregar throws a message naming the id.
  EXPECT_FALSE(TParcelaReceber::LocalizarPorId(2));
  auto ausente = zyl::NewRecord<TParcelaReceber>();
  EXPECT_EQ(MensagemDe([&] { ausente->Carregar(2); }), "Parcela não encontrada (IdParcela: 2)");
}

TEST_F(ContaReceberTest, AnIndexLinkedInstalmentOwesNoInterestAndIsCorrectedByTheLatestQuotation) {
  // Two quotations of index 4; the one of 2026-03-15 is the latest and the one used.
  Exec("INSERT INTO TFinIndiceCotacao (IDINDICE, DATA, VALOR) VALUES (4, '2026-03-01', 2.2)");
  Exec("INSERT INTO TFinIndiceCotacao (IDINDICE, DATA, VALOR) VALUES (4, '2026-03-15', 2.5)");
  // 100.00 at 2.00 is 50 units; 20.00 settled is 10 of them; 40 units at 2.50 are 100.00 against 80.00 open.
  ParcelaNaTabela(1, 100, 20, "2026-02-01", ", IdIndice, PrecoReferencia, JurosAcumulado", ", 4, 2, 7");
  std::unique_ptr<TParcelaReceber> parcela = TParcelaReceber::LocalizarPorId(1);
  ASSERT_TRUE(parcela);
  EXPECT_TRUE(parcela->PossuiIndice());
  // Although the instalment fell due on 2026-02-01 and the row stores JurosAcumulado 7, an
  // index-linked instalment reports no interest, fine or accumulated interest.
  EXPECT_EQ(parcela->Juros, Currency());
  EXPECT_EQ(parcela->Multa, Currency());
  EXPECT_EQ(parcela->JurosAcumulado, Currency());
  EXPECT_EQ(parcela->PrecoCotacao, 2.5);
  EXPECT_EQ(parcela->DataCotacao, zyl::EncodeDate(2026, 3, 15));
  // The correction is the updated 100.00 less the 80.00 open.
  EXPECT_EQ(parcela->CorrecaoIndice(), Reais(20));
  EXPECT_EQ(parcela->ValorAtualizado(), Reais(100));
}

// ---- the orders' port ----------------------------------------------------------------------------------

class ServicoParcelaTest : public ContaReceberTest {
protected:
  void SetUp() override {
    ContaReceberTest::SetUp();
    // The current table is kept first, so TearDown can put it back.
    anteriores_ = ServicosFinanceiros();
    // The fakes below are installed after registration so it cannot overwrite them.
    RegistrarServicosFinanceiros();
    // Slips are not this library's yet: the orders' slip services stay fakes over this list.
    ServicosFinanceiros().LocalizarBoletoAtivoDaParcela = [this](int32_t, int32_t idParcela, int32_t) {
      // Picks the last slip in boletos_ for the instalment whose Situacao is not 1.
      std::optional<TDadosBoleto> ativo;
      for (const TDadosBoleto& boleto : boletos_)
        if (boleto.IdParcela == idParcela && boleto.Situacao != 1) ativo = boleto;
      return ativo;
    };
    ServicosFinanceiros().CancelarBoleto = [this](const TDadosBoleto& boleto) {
      cancelados_.push_back(boleto.IdBoleto);
    };
    ServicosFinanceiros().GerarBoletoParaParcela = [this](int32_t idParcela, int32_t idTipoDocumento) {
      gerados_.push_back({idParcela, idTipoDocumento});
      // Records the request and answers an empty slip.
      return TDadosBoleto{};
    };
  }
  void TearDown() override {
    // Restored before the base TearDown, so later tests see the previous services.
    ServicosFinanceiros() = anteriores_;
    ContaReceberTest::TearDown();
  }

  TServicosFinanceiros anteriores_;
  std::vector<TDadosBoleto> boletos_;
  std::vector<int32_t> cancelados_;
  std::vector<std::pair<int32_t, int32_t>> gerados_;
};

TEST_F(ServicoParcelaTest, TheRegisteredLookupAnswersTheInstalmentOrNone) {
  ParcelaNaTabela(1, 60, 20, "2026-04-01");
  // The lookup installed by RegistrarServicosFinanceiros reads the row written above.
  const std::optional<TDadosParcelaReceber> parcela = ServicosFinanceiros().LocalizarParcelaReceber(1);
  ASSERT_TRUE(parcela);
  EXPECT_EQ(parcela->IdParcela, 1);
  EXPECT_EQ(parcela->IdDocumento, 900);
  EXPECT_EQ(parcela->IdTipoDocumento, 4);
  EXPECT_EQ(parcela->IdPedido, 12);
  EXPECT_EQ(parcela->Valor, Reais(60));
  EXPECT_EQ(parcela->ValorPendente, Reais(40));
  // An absent instalment answers an empty optional, not an error.
  EXPECT_FALSE(ServicosFinanceiros().LocalizarParcelaReceber(2));
}

struct CasoBoleto {
  const char* Text;
  bool parcelaExiste;
  // With 60 and 30 settled, 30 is pending.
  double baixado;  // of an instalment of 60.00
  uint8_t situacao;
  double valorBoleto;
  // Whether slip 50 is expected to be cancelled and a new slip asked for instalment 5 of type 4.
  bool substituido;
};

class RegerarBoletoReceberTest : public ServicoParcelaTest, public ::testing::WithParamInterface<CasoBoleto> {};

TEST_P(RegerarBoletoReceberTest, OnlyAnOpenSlipOfAnotherAmountIsReplaced) {
  const CasoBoleto& caso = GetParam();
  if (caso.parcelaExiste) ParcelaNaTabela(5, 60, caso.baixado, "2026-04-01");
  // Slip 50 of instalment 5, of the case's situation and amount, seen by the fake lookup.
  boletos_.push_back({50, 5, 4, caso.situacao, Reais(caso.valorBoleto)});
  RegerarBoleto(5);
  EXPECT_EQ(cancelados_, caso.substituido ? std::vector<int32_t>{50} : std::vector<int32_t>{});
  EXPECT_EQ(gerados_.size(), caso.substituido ? 1u : 0u);
  if (caso.substituido) {
    EXPECT_EQ(gerados_[0], std::make_pair(5, 4));
  }
}

INSTANTIATE_TEST_SUITE_P(Casos, RegerarBoletoReceberTest,
                         ::testing::Values(CasoBoleto{"issued", true, 30, 0, 60, true},
                                           CasoBoleto{"situation 7", true, 30, 7, 60, true},
                                           CasoBoleto{"situation 3 never", true, 30, 3, 60, false},
                                           CasoBoleto{"same amount stays", true, 30, 0, 30, false},
                                           CasoBoleto{"nothing pending", true, 60, 0, 60, false},
                                           CasoBoleto{"no instalment", false, 30, 0, 60, false}),
                         mardo::test::CaseNameOfText());

}  // namespace
}  // namespace vexa
