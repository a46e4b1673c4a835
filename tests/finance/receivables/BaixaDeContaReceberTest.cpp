/*
 * Tests settling receivable instalments with TBaixaDeContaReceber, which collects TBaixaDeParcela
 * rows built from stored TParcelaReceber instalments, totals them, and on Save writes the
 * settlement, its rows, a register entry, a cash posting and a TEventoBaixaRecebimento event. The
 * BaixaTest fixture fixes the server clock, empties the touched tables and seeds the company,
 * customer 50, cash account, operation and document 900, so generated settlement ids start at 1.
 * Tests cover totals under the interest-editing parameter, index-linked remainders, spreading the
 * discount over sale items, repeated saves, GravarBaixa under the caller's entry, an id taken
 * meanwhile, cancelling, loading and receipt texts.
 */
#include "finance/receivables/BaixaDeContaReceber.h"

#include "catalog/parties/Cliente.h"
#include "finance/receivables/ContaReceber.h"
#include "foundation/data/DatabaseErrors.h"
#include "foundation/data/DatabaseSchema.h"
#include "foundation/util/Clock.h"
#include "orders/commissions/EventosComissao.h"
#include "tests/support/CaseName.h"
#include "tests/support/ContadorEventos.h"
#include "tests/support/InsercaoConcorrente.h"
#include "tests/support/SessaoTeste.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace vexa {
namespace {

using zyl::Currency;

// Shorthand for expected amounts.
Currency Reais(double valor) {
  return Currency::FromDouble(valor);
}

// The server's clock stands at noon of 2026-03-20. Customer 50 owes instalments of document 900 (order 12);
// settlements go through the default cash box (parameter 53 off), whose account and operation exist.
class BaixaTest : public mardo::test::SessaoComParametrosTest {
protected:
  void SetUp() override {
    SessaoComParametrosTest::SetUp();
    // Resetting the server time here and in TearDown keeps it from carrying over between tests;
    // the fixed clock then gives the day written as Data and UltimoRecebimento and decides which
    // instalments are overdue.
    zyl::ResetServerNow();
    zyl::ServerNow();
    relogio_->Set(zyl::EncodeDateTime(2026, 3, 20, 12, 0, 0));
    // Empty tables make TRecBaixa ids start at 1 and let counts such as TRegRegistro equal what
    // one test wrote.
    Limpar({"TRecBaixaParcela", "TRecBaixa", "TRecParcela", "TRecDocumento", "TRegRegistroForma", "TRegRegistro",
            "TCtaLancamento", "TCtaConta", "TCtaOperacao", "TVdaComissaoLiberada", "TRecChequeMovimento",
            "TRecCheque", "TEstProdutoMovimento", "TFinIndiceCotacao"});
    // UPDATE OR INSERT with MATCHING keeps these rows correct whether or not an earlier test
    // created them; the company's interest and fine columns are what make an overdue instalment
    // owe extra in the totals test.
    Exec(
        "UPDATE OR INSERT INTO TGerEmpresa (Codigo, RazaoSocial, Juros_APartir, Juros_Juros, Juros_Multa) "
        "VALUES (1, 'RESTAURANTE', 2, 3, 2) MATCHING (Codigo)");
    // Name and trade name of customer 50 reappear in the cash posting's complement.
    Exec(
        "UPDATE OR INSERT INTO TGerPessoa (IdPessoa, Nome, Fantasia, CpfCnpj) VALUES (50, 'MARIA SILVA', 'MARIA', "
        "'12345678909') MATCHING (IdPessoa)");
    // Account 1 and credit operation 51 are the ones the parameters below name as default cash box
    // and receipt operation.
    Exec("INSERT INTO TCtaConta (Empresa, IdConta, Tipo, Descricao) VALUES (1, 1, 0, 'CAIXA')");
    Exec("INSERT INTO TCtaOperacao (Empresa, IdOperacao, DebitoCredito, Descricao) VALUES (1, 51, 'C', 'RECEB')");
    Parametro(zyl::TParametroEnum::GerCaixaPadrao, 1);
    Parametro(zyl::TParametroEnum::RecOperacaoPadrao, 51);
    Parametro(zyl::TParametroEnum::RecPelaRegistradora, false);
    // Document 900 belongs to customer 50 and order 12; order 12 is how the discount test finds
    // the sale items.
    Exec(
        "INSERT INTO TRecDocumento (Empresa, IdDocumento, IdCliente, Documento, QtdeParcela, IdPedido) VALUES "
        "(1, 900, 50, 'DOC', 3, 12)");
  }
  void TearDown() override {
    zyl::ResetServerNow();
    SessaoComParametrosTest::TearDown();
  }

  // Instalment `id` of document 900, due on that date.
  static void Parcela(int id, double valor, const std::string& vencimento = "2026-04-01",
                      const std::string& extra = "", const std::string& valoresExtra = "") {
    // Builds the INSERT by concatenation; extra lists additional columns and valoresExtra their
    // values with a leading comma, as the cancelled instalment does with Valido 'N'. The
    // instalment number equals the id, and std::to_string writes the amount with six decimals, so
    // 60 becomes 60.000000.
    Exec("INSERT INTO TRecParcela (Empresa, IdParcela, IdDocumento, IdTipoDocumento, Parcela, Valor, Vencimento" +
         extra + ") VALUES (1, " + std::to_string(id) + ", 900, 4, " + std::to_string(id) + ", " +
         std::to_string(valor) + ", '" + vencimento + "'" + valoresExtra + ")");
  }
  // The instalment as it stands, settled for that amount and received for `recebido`.
  static std::unique_ptr<TBaixaDeParcela> Baixada(int id, double baixado, double recebido, double desconto = 0) {
    // CreateDaParcela copies the stored instalment's state, including pending value and its
    // interest and fine fields, then the settled, received and discount amounts are overwritten.
    std::unique_ptr<TParcelaReceber> parcela = TParcelaReceber::LocalizarPorId(id);
    EXPECT_TRUE(parcela) << id;
    std::unique_ptr<TBaixaDeParcela> baixada = TBaixaDeParcela::CreateDaParcela(*parcela);
    baixada->ValorBaixado = Reais(baixado);
    baixada->ValorRecebido = Reais(recebido);
    baixada->Desconto = Reais(desconto);
    return baixada;
  }
  // Every settlement is for customer 50, loaded from the seeded row.
  std::unique_ptr<TBaixaDeContaReceber> NovaBaixa() {
    auto baixa = zyl::NewRecord<TBaixaDeContaReceber>();
    auto cliente = zyl::NewRecord<TCliente>();
    cliente->Load(50);
    baixa->SetCliente(*cliente);
    return baixa;
  }
  // Returns settled/pending/last receipt of an instalment, with 'null' when no receipt date is
  // set; after settling 40 of 100 it reads 40.00/60.00 followed by the clock's date.
  static std::string Instalment(int id) {
    return Scalar("SELECT CAST(ValorBaixado AS NUMERIC(9,2)) || '/' || CAST(ValorPendente AS NUMERIC(9,2)) || '/' "
                  "|| COALESCE(UltimoRecebimento, 'null') FROM TRecParcela WHERE IdParcela = " +
                  std::to_string(id))
        .AsString();
  }
  // Table and condition are pasted into the SQL; the default condition counts every row.
  static int Contar(const std::string& tabela, const std::string& condicao = "1 = 1") {
    return Scalar("SELECT COUNT(*) FROM " + tabela + " WHERE " + condicao).AsInteger();
  }

  // Members initialize in declaration order, so relogio_ must stay above relogioInstalado_, which
  // installs it as the clock for the fixture's lifetime.
  std::shared_ptr<zyl::TFixedClock> relogio_ = std::make_shared<zyl::TFixedClock>(zyl::Now());
  zyl::TClockOverride relogioInstalado_{relogio_};
};

// ---- totals ------------------------------------------------------------------------------------------------

struct TotaisCaso {
  // Case name, turned into the test name by CaseNameOfText.
  const char* Text;
  bool editaJurosMulta;  // parameter 61
  // Expected TotalAjustes for this case.
  double ajustes;
};

class TotaisBaixaTest : public BaixaTest, public ::testing::WithParamInterface<TotaisCaso> {};

// Instalment 1 (overdue: it owes interest and a fine) is paid whole with its interest raised by 2.00;
// instalment 2 is paid in part with a discount of 5.00; instalment 3 is cancelled.
TEST_P(TotaisBaixaTest, OnlyValidSelectedInstalmentsCountAndTheCancelledOneGoesToTheBalance) {
  // Only instalments 1 and 2 count: 60 + 40 = 100 settled, 63.80 + 35 = 98.80 received, discount
  // 5, and pending 60 + 100 = 160, split into 60 overdue and 100 not yet due. TotalBaixado adds
  // the cancelled 30 for 130. Adjustments are the discount 5 when interest and fine are editable,
  // and 5 + 2 = 7 when they are not, since the raised interest then counts.
  const TotaisCaso& caso = GetParam();
  Parametro(zyl::TParametroEnum::RecEditaJurosMulta, caso.editaJurosMulta);
  Parcela(1, 60, "2026-03-01");
  Parcela(2, 100);
  Parcela(3, 30, "2026-03-01", ", Valido", ", 'N'");
  std::unique_ptr<TBaixaDeContaReceber> baixa = NovaBaixa();
  std::unique_ptr<TBaixaDeParcela> primeira = Baixada(1, 60, 63.80);
  // Instalment 1 must owe interest or a fine by the fixed clock, else raising Juros would test
  // nothing.
  const Currency jurosOrigem = primeira->OrigemJuros + primeira->OrigemMulta;
  ASSERT_GT(jurosOrigem, Currency());
  primeira->Juros += Reais(2);
  baixa->AdicionarParcela(std::move(primeira));
  baixa->AdicionarParcela(Baixada(2, 40, 35, 5));
  std::unique_ptr<TBaixaDeParcela> cancelada = Baixada(3, 30, 30);
  // Read through the TParcelaReceber base before ownership moves; the client balance must equal
  // this cancelled instalment's updated value.
  const Currency atualizadaCancelada = static_cast<TParcelaReceber&>(*cancelada).ValorAtualizado();
  baixa->AdicionarParcela(std::move(cancelada));

  const TTotaisDaBaixa& totais = baixa->Totais();
  EXPECT_EQ(totais.Quantidade, 2);
  EXPECT_EQ(totais.ValorBaixado, Reais(100));
  EXPECT_EQ(totais.ValorRecebido, Reais(98.80));
  EXPECT_EQ(totais.Desconto, Reais(5));
  EXPECT_EQ(totais.ValorPendente, Reais(160));
  EXPECT_EQ(totais.PendenteVencido, Reais(60));
  EXPECT_EQ(totais.PendenteAVencer, Reais(100));
  EXPECT_EQ(baixa->TotalBaixado, Reais(130));  // every listed instalment
  EXPECT_EQ(baixa->SaldoCliente, atualizadaCancelada);
  EXPECT_EQ(baixa->TotalAjustes, Reais(caso.ajustes));

  // Only the two valid instalments get rows, and the header stores the totals above, the default
  // Origem BAIXA, the session user and the clock's date.
  baixa->Save();
  EXPECT_EQ(Coluna("SELECT IdParcela || ':' || CAST(ValorBaixado AS NUMERIC(9,2)) FROM TRecBaixaParcela ORDER BY "
                   "IdParcela"),
            (std::vector<std::string>{"1:60.00", "2:40.00"}));
  EXPECT_EQ(Scalar("SELECT CAST(ValorBaixado AS NUMERIC(9,2)) || '/' || CAST(ValorRecebido AS NUMERIC(9,2)) || "
                   "'/' || CAST(Desconto AS NUMERIC(9,2)) || '/' || Origem || '/' || Usuario || '/' || Data FROM "
                   "TRecBaixa")
                .AsString(),
            "100.00/98.80/5.00/BAIXA/Caixa Sete/2026-03-20");
}

INSTANTIATE_TEST_SUITE_P(Parametro61, TotaisBaixaTest,
                         ::testing::Values(TotaisCaso{"edited interest and fine are not adjustments", true, 5},
                                           TotaisCaso{"raised interest counts as an adjustment", false, 7}),
                         mardo::test::CaseNameOfText());

// ---- index-linked instalments ----------------------------------------------------------------------------

struct IndiceCaso {
  const char* Text;
  // Settled amount; valor and saldo are the expected indexed settled value and remaining indexed
  // balance.
  double baixado;
  double valor;
  double saldo;
};

class IndexadaTest : public BaixaTest, public ::testing::WithParamInterface<IndiceCaso> {};

// 100.00 pending of an instalment indexed at 2.00, settled at the quotation 2.00.
TEST_P(IndexadaTest, ARemainderUnderHalfARealIsSettledToo) {
  // Pending 100 at reference price 2 and quotation 2. Settling 99.51 leaves 0.49, under half a
  // real, so the indexed value becomes the whole 100 and the balance 0; settling 99.50 leaves
  // 0.50, which stays as balance.
  const IndiceCaso& caso = GetParam();
  auto parcela = zyl::NewRecord<TBaixaDeParcela>();
  // A non-zero IdIndice marks the instalment as index-linked.
  parcela->IdIndice = 4;
  parcela->PrecoReferencia = 2;
  // The pending value is set on the TParcelaReceber base part, which the indexed calculation
  // reads.
  static_cast<TParcelaReceber&>(*parcela).ValorPendente = Reais(100);
  parcela->PrecoCotacao = 2;
  parcela->ValorBaixado = Reais(caso.baixado);
  EXPECT_EQ(parcela->ValorBaixadoIndexado(), Reais(caso.valor));
  EXPECT_EQ(parcela->SaldoIndexado, Reais(caso.saldo));
}

INSTANTIATE_TEST_SUITE_P(Restos, IndexadaTest,
                         ::testing::Values(IndiceCaso{"remainder 0.49 settles the whole", 99.51, 100, 0},
                                           IndiceCaso{"remainder 0.50 stays", 99.50, 99.50, 0.50},
                                           IndiceCaso{"settled whole", 100, 100, 0}),
                         mardo::test::CaseNameOfText());

TEST_F(BaixaTest, AnInstalmentThatIsNotIndexLinkedHasNoIndexedValue) {
  auto parcela = zyl::NewRecord<TBaixaDeParcela>();
  // With IdIndice left unset both indexed values stay at zero.
  parcela->ValorBaixado = Reais(10);
  EXPECT_EQ(parcela->ValorBaixadoIndexado(), Currency());
  EXPECT_EQ(parcela->SaldoIndexado, Currency());
}

// ---- the full write ---------------------------------------------------------------------------------------

struct DescontoCaso {
  const char* Text;
  const char* origem;
  const char* descontos;  // the items' DescontoEmBaixa
};

class DistribuicaoTest : public BaixaTest, public ::testing::WithParamInterface<DescontoCaso> {
protected:
  // Lists each item's DescontoEmBaixa with two decimals, space-separated in IdMovimento order, as
  // in 7.00 3.00 0.00.
  static std::string Descontos() {
    return Scalar("SELECT LIST(CAST(DescontoEmBaixa AS NUMERIC(9,2)), ' ') FROM (SELECT DescontoEmBaixa FROM "
                  "TEstProdutoMovimento ORDER BY IdMovimento)")
        .AsString();
  }
};

// Items 1 and 2 belong to order 12, the settled document's, with net totals 70 and 30; item 3
// belongs to order 13. A plain settlement spreads the discount of 10 in proportion, 10 × 70/100 =
// 7 and 10 × 30/100 = 3, and leaves item 3 alone; a card reconciliation spreads nothing.
TEST_P(DistribuicaoTest, TheDiscountIsSpreadOverTheSaleUnlessACardReconciliation) {
  Exec("INSERT INTO TEstProdutoMovimento (Empresa, IdMovimento, IdPedido, TotalLiquido) VALUES (1, 1, 12, 70)");
  Exec("INSERT INTO TEstProdutoMovimento (Empresa, IdMovimento, IdPedido, TotalLiquido) VALUES (1, 2, 12, 30)");
  Exec("INSERT INTO TEstProdutoMovimento (Empresa, IdMovimento, IdPedido, TotalLiquido) VALUES (1, 3, 13, 50)");
  Parcela(1, 100);
  std::unique_ptr<TBaixaDeContaReceber> baixa = NovaBaixa();
  baixa->Origem = GetParam().origem;
  baixa->AdicionarParcela(Baixada(1, 100, 90, 10));
  baixa->Save();
  EXPECT_EQ(Descontos(), GetParam().descontos);
  // Cancelled, the settlement's discount leaves the items again.
  TBaixaDeContaReceber::CancelarBaixa(baixa->IdBaixa, baixa->IdRegistro);
  EXPECT_EQ(Descontos(), "0.00 0.00 0.00");
}

INSTANTIATE_TEST_SUITE_P(Origens, DistribuicaoTest,
                         ::testing::Values(DescontoCaso{"a settlement", "BAIXA", "7.00 3.00 0.00"},
                                           DescontoCaso{"a card reconciliation", "BAIXA CONCILIACAO CARTAO",
                                                        "0.00 0.00 0.00"}),
                         mardo::test::CaseNameOfText());

TEST_F(BaixaTest, SavingTwiceLeavesOneSettlementOneSetOfRowsAndOneEntry) {
  Parcela(1, 100);
  Parcela(2, 50);
  std::unique_ptr<TBaixaDeContaReceber> baixa = NovaBaixa();
  baixa->Observacao = "PAGO NO BALCAO";
  // Cash received equals the 40 + 30 settled.
  baixa->Recebimento().ValorDinheiroCaixa = Reais(70);
  baixa->AdicionarParcela(Baixada(1, 40, 40));
  baixa->AdicionarParcela(Baixada(2, 30, 30));
  // Counts TEventoBaixaRecebimento events published while it lives; each Save publishes one, so
  // two saves give 2.
  mardo::test::TContadorEventos<TEventoBaixaRecebimento> eventos;
  baixa->Save();
  const int32_t primeiroRegistro = baixa->IdRegistro;
  // The second Save rewrites the same settlement: still IdBaixa 1, one header, two instalment rows
  // and one register entry, yet IdRegistro changes, so the entry is replaced rather than added.
  baixa->Save();

  EXPECT_EQ(baixa->IdBaixa, 1);
  EXPECT_EQ(eventos.Quantidade, 2);
  EXPECT_EQ(Contar("TRecBaixa"), 1);
  EXPECT_EQ(Contar("TRecBaixaParcela"), 2);
  EXPECT_EQ(Contar("TRegRegistro"), 1);
  EXPECT_NE(baixa->IdRegistro, primeiroRegistro);
  // The entry carries the cash amount and the settlement's Observacao as description.
  EXPECT_EQ(Scalar("SELECT TipoRegistro || '/' || CAST(Valor AS NUMERIC(9,2)) || '/' || Descricao FROM TRegRegistro")
                .AsString(),
            "3/70.00/PAGO NO BALCAO");
  EXPECT_EQ(Scalar("SELECT IdRegistro FROM TRecBaixa").AsInteger(), baixa->IdRegistro);
  // The instalments follow the settled rows once, not twice.
  EXPECT_EQ(Instalment(1), "40.00/60.00/2026-03-20");
  // So 100 − 40 leaves 60 and 50 − 30 leaves 20, both stamped with the clock's date.
  EXPECT_EQ(Instalment(2), "30.00/20.00/2026-03-20");
  // One cash posting, named after the settlement.
  EXPECT_EQ(Coluna("SELECT IdRecBaixa || '/' || Origem || '/' || CAST(Dinheiro AS NUMERIC(9,2)) || '/' || "
                   "Complemento FROM TCtaLancamento"),
            std::vector<std::string>{"1/BXR/70.00/RECEBIMENTO NR: 000001 [MARIA SILVA (MARIA)]"});
}

TEST_F(BaixaTest, GravarBaixaWritesTheRowsUnderTheCallersEntryAndPublishesOnce) {
  Parcela(1, 80);
  std::unique_ptr<TBaixaDeContaReceber> baixa = NovaBaixa();
  baixa->Origem = "DEVOLUCAO";
  // GravarBaixa uses the caller's entry 77 instead of creating one, so TRegRegistro stays empty
  // while the header stores 77 and Origem DEVOLUCAO.
  baixa->SetIdRegistro(77);
  baixa->AdicionarParcela(Baixada(1, 30, 30));
  std::vector<int32_t> anunciadas;
  // Records the IdBaixa of each published event; exactly one, for settlement 1, is expected.
  mardo::test::TContadorEventos<TEventoBaixaRecebimento> eventos(
      [&](TEventoBaixaRecebimento& evento) { anunciadas.push_back(evento.IdBaixa); });
  baixa->GravarBaixa();

  EXPECT_EQ(anunciadas, std::vector<int32_t>{1});
  EXPECT_EQ(Scalar("SELECT IdRegistro || '/' || Origem || '/' || IdCliente FROM TRecBaixa").AsString(),
            "77/DEVOLUCAO/50");
  EXPECT_EQ(Contar("TRecBaixaParcela", "IdBaixa = 1 AND IdParcela = 1 AND Valido = 'S'"), 1);
  EXPECT_EQ(Contar("TRegRegistro"), 0);
  EXPECT_EQ(Instalment(1), "30.00/50.00/2026-03-20");
  // The settled-instalment list marks instalment 1 partial, with 80 − 30 = 50 still pending.
  const std::vector<TParcelaBaixada>& baixadas = baixa->GetParcelasBaixadas();
  ASSERT_EQ(baixadas.size(), 1u);
  EXPECT_TRUE(baixadas[0].Parcial);
  EXPECT_EQ(baixadas[0].ValorPendente, Reais(50));
}

TEST_F(BaixaTest, ASettlementWhoseIdIsTakenMeanwhileTakesTheNextOne) {
  Parcela(1, 80);
  std::unique_ptr<TBaixaDeContaReceber> baixa = NovaBaixa();
  baixa->AdicionarParcela(Baixada(1, 30, 30));
  // Another connection to the same database inserts IdBaixa 1 while this settlement is written;
  // GravarBaixa ends with id 2 and its instalment row follows it.
  mardo::test::TInsercaoConcorrente outra(Path(),
                                          "INSERT INTO TRecBaixa (Empresa, IdBaixa, Origem) VALUES (1, 1, 'OUTRA')");
  baixa->GravarBaixa();
  outra.Terminar();
  EXPECT_EQ(baixa->IdBaixa, 2);
  EXPECT_EQ(Coluna("SELECT IdBaixa || ':' || Origem FROM TRecBaixa ORDER BY IdBaixa"),
            (std::vector<std::string>{"1:OUTRA", "2:BAIXA"}));
  EXPECT_EQ(Coluna("SELECT IdBaixa FROM TRecBaixaParcela"), std::vector<std::string>{"2"});
}

// ---- cancelling ---------------------------------------------------------------------------------------------

TEST_F(BaixaTest, CancellingDeletesWhatMovedAndMarksTheRestInvalid) {
  // Settlement 1 with a cash entry of 40 is saved, then commission releases for settlements 1 and
  // 9 and a cheque with its movement tied to the entry are planted.
  Parcela(1, 100);
  std::unique_ptr<TBaixaDeContaReceber> baixa = NovaBaixa();
  baixa->Recebimento().ValorDinheiroCaixa = Reais(40);
  baixa->AdicionarParcela(Baixada(1, 40, 40));
  baixa->Save();
  const int32_t registro = baixa->IdRegistro;
  const std::string r = std::to_string(registro);
  Exec("INSERT INTO TVdaComissaoLiberada (Empresa, IdLiberacao, IdComissionado, IdBaixa) VALUES (1, 1, 3, 1)");
  Exec("INSERT INTO TVdaComissaoLiberada (Empresa, IdLiberacao, IdComissionado, IdBaixa) VALUES (1, 2, 3, 9)");
  Exec("INSERT INTO TRecCheque (Empresa, IdCheque, IdRegistro, Valor) VALUES (1, 5, " + r + ", 10)");
  Exec("INSERT INTO TRecChequeMovimento (Empresa, IdMovimento, IdCheque, IdRegistro, IdMovimentoTipo) VALUES (1, 6, "
       "5, " + r + ", 1)");
  ASSERT_EQ(Contar("TCtaLancamento", "IdRecBaixa = 1"), 1);

  // Cancelling deletes the release for settlement 1 only, the entry's cheque and movement and the
  // cash posting, while the header, its instalment rows and the entry are kept but marked invalid,
  // with the cancelling user recorded.
  TBaixaDeContaReceber::CancelarBaixa(1, registro);

  EXPECT_EQ(Coluna("SELECT IdBaixa FROM TVdaComissaoLiberada"), std::vector<std::string>{"9"});
  EXPECT_EQ(Contar("TRecCheque"), 0);
  EXPECT_EQ(Contar("TRecChequeMovimento"), 0);
  EXPECT_EQ(Contar("TCtaLancamento"), 0);
  EXPECT_EQ(Scalar("SELECT Valido || '/' || CancelamentoUsuario FROM TRecBaixa").AsString(), "N/Caixa Sete");
  EXPECT_EQ(Scalar("SELECT Valido FROM TRecBaixaParcela").AsString(), "N");
  EXPECT_EQ(Scalar("SELECT Valido FROM TRegRegistro WHERE IdRegistro = " + r).AsInteger(), 0);
  // The instalment takes its amount and its last receipt back.
  EXPECT_EQ(Instalment(1), "0.00/100.00/null");

  auto carregada = zyl::NewRecord<TBaixaDeContaReceber>();
  // Reloading reports the cancellation through Cancelado.
  carregada->Load(1);
  EXPECT_TRUE(carregada->Cancelado);
}

TEST_F(BaixaTest, CancellingADocumentUndoesTheSettlementOfItsDownPayment) {
  // Saving a document of 100 with a down payment of 20 and one instalment of 80 also stores the
  // down payment as instalment number 0, looked up next.
  auto documento = zyl::NewRecord<TContaReceber>();
  documento->IdCliente = 50;
  documento->Valor = Reais(100);
  documento->ValorEntrada = Reais(20);
  documento->AdicionarParcela(TParcelaReceber::CreateComValor(zyl::EncodeDate(2026, 4, 1), Reais(80)));
  documento->Save();
  const std::string entrada = Scalar("SELECT IdParcela FROM TRecParcela WHERE Parcela = 0 AND IdDocumento = " +
                                     std::to_string(documento->IdDocumento))
                                  .AsString();
  // A settlement 4 under entry 70 covering that down payment is written by raw SQL; cancelling the
  // document must mark all three invalid.
  Exec("INSERT INTO TRegRegistro (Empresa, IdRegistro, TipoRegistro, Valido) VALUES (1, 70, 3, 1)");
  Exec("INSERT INTO TRecBaixa (Empresa, IdBaixa, IdRegistro) VALUES (1, 4, 70)");
  Exec("INSERT INTO TRecBaixaParcela (Empresa, IdBaixa, IdParcela) VALUES (1, 4, " + entrada + ")");

  documento->Cancelar();

  EXPECT_EQ(Scalar("SELECT Valido FROM TRecBaixa WHERE IdBaixa = 4").AsString(), "N");
  EXPECT_EQ(Scalar("SELECT Valido FROM TRecBaixaParcela WHERE IdBaixa = 4").AsString(), "N");
  EXPECT_EQ(Scalar("SELECT Valido FROM TRegRegistro WHERE IdRegistro = 70").AsInteger(), 0);
}

// ---- loading ------------------------------------------------------------------------------------------------

TEST_F(BaixaTest, ALoadedSettlementHoldsItsOwnRowOfAnInstalmentSettledTwice) {
  // Settles instalment 1 twice, 30 then 50, giving settlements 1 and 2.
  Parcela(1, 100);
  for (double valor : {30.0, 50.0}) {
    std::unique_ptr<TBaixaDeContaReceber> baixa = NovaBaixa();
    baixa->AdicionarParcela(Baixada(1, valor, valor));
    baixa->Save();
  }
  auto primeira = zyl::NewRecord<TBaixaDeContaReceber>();
  // Settlement 1 loads only its own row of 30, with the 100 pending before it as OrigemPendente,
  // while the instalment itself shows both: 80 settled, 20 pending.
  primeira->Load(1);
  ASSERT_EQ(primeira->Parcelas().Count(), 1);
  EXPECT_EQ(primeira->Parcelas().GetParcela(0).ValorBaixado, Reais(30));
  EXPECT_EQ(primeira->Parcelas().GetParcela(0).OrigemPendente, Reais(100));
  EXPECT_EQ(primeira->Totais().ValorBaixado, Reais(30));
  // The register flag comes back off, matching the parameter set off in SetUp.
  EXPECT_FALSE(primeira->UsaRegistradora);
  EXPECT_EQ(Instalment(1), "80.00/20.00/2026-03-20");

  auto ausente = zyl::NewRecord<TBaixaDeContaReceber>();
  try {
    // Loading a settlement with no row throws ERecordNotFound naming IdBaixa 9.
    ausente->Load(9);
    ADD_FAILURE() << "no exception";
  } catch (const zyl::ERecordNotFound& erro) {
    EXPECT_STREQ(erro.what(), "Baixa de contas a receber não encontrada !!! (IdBaixa: 9)");
  }
  // With settlement 9 absent, LocalizarPorId gives nothing and Carregar of instalment 1 throws.
  EXPECT_FALSE(TBaixaDeParcela::LocalizarPorId(1, 9));
  auto semLinha = zyl::NewRecord<TBaixaDeParcela>();
  semLinha->IdBaixa = 9;
  try {
    semLinha->Carregar(1);
    ADD_FAILURE() << "no exception";
  } catch (const zyl::ERecordNotFound& erro) {
    EXPECT_STREQ(erro.what(), "Dados para título baixado de código igual a 1 não encontrado");
  }
}

TEST_F(BaixaTest, TheReceiptNamesTheSettlement) {
  TRecebimentoBaixa recebimento;
  recebimento.IdBaixa = 42;
  // The settlement number is padded to six digits, 42 giving 000042, in both the history text with
  // the customer's name and the BXR document reference.
  recebimento.SetCliente(TClienteRec{50, "MARIA", ""});
  EXPECT_EQ(recebimento.Historico(), "Recebimento Nr: 000042 [MARIA]");
  EXPECT_EQ(recebimento.DocumentoOrigem(), "BXR000042");
  // The cheque movement kind defaults to 1 and becomes 38 once UsaRegistradora is false.
  EXPECT_EQ(recebimento.TipoMovimentoCheque(), 1);
  recebimento.UsaRegistradora = false;
  EXPECT_EQ(recebimento.TipoMovimentoCheque(), 38);
}

}  // namespace
}  // namespace vexa
