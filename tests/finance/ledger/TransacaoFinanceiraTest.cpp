// Ledger postings on the database: the row and its dates, a transfer's counterpart, the side records a save
// keeps in step and a deletion takes along, and the refusal when a cheque moved on.

#include "finance/cash/Cheque.h"
#include "finance/ledger/TransacaoFinanceira.h"
#include "finance/ledger/TransacoesFinanceiras.h"
#include "foundation/util/DataDeTrabalho.h"
#include "foundation/util/DateTime.h"
#include "foundation/util/Exception.h"
#include "tests/support/CaseName.h"
#include "tests/support/InsercaoConcorrente.h"
#include "tests/support/SessaoTeste.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace vexa {
namespace {

using zyl::Currency;

// Exercises TTransacaoFinanceira postings against a test database: transfers that write a
// counterpart row, the dates a save stamps, the amount and text setters, side rows kept in step or
// removed, and the refusal when a cheque has moved on. It ends with loading an entry's postings
// through TTransacoesFinanceiras. The fixture clears the ledger and side tables, inserts a cash
// account 3 and a bank account 4, and adds five operations that differ by debit/credit letter,
// TipoOperacao and PossuiConciliacao. SetUp also fixes the working date and saves the
// EscritasLancamento hooks, and TearDown restores both, so a test that swaps a hook leaves the
// next test untouched.
constexpr int kCaixa = 3;
constexpr int kBanco = 4;
constexpr int kOpTransferencia = 20;
constexpr int kOpNormalD = 21;
constexpr int kOpNormalC = 22;
constexpr int kOpConciliada = 23;
constexpr int kOpDepositoCliente = 24;

class TransacaoFinanceiraTest : public mardo::test::SessaoTest {
protected:
  void SetUp() override {
    SessaoTest::SetUp();
    Limpar({"TCtaLancamento", "TCtaConta", "TCtaOperacao", "TRecChequeMovimento", "TRecCheque", "TPagParcela",
            "TPagDocumento", "TColLancamento", "TRecCreditoMovimento", "TCTAAgendamentoBaixado", "TCCUMovimento"});
    // Every posting row is checked under company 1. Account 3 (Tipo 0) gets no dates of its own in
    // the date cases; account 4 (Tipo 1) does.
    Exec("INSERT INTO TCtaConta (Empresa, IdConta, Tipo, Descricao) VALUES (1, 3, 0, 'CAIXA')");
    Exec("INSERT INTO TCtaConta (Empresa, IdConta, Tipo, Descricao, Banco) VALUES (1, 4, 1, 'BANCO', '001')");
    // Operation 20 is the one the transfer tests pair with IdConta2. 24 is the one whose saves
    // reach the customer-credit writer. 23 alone has PossuiConciliacao 'S', and the date cases
    // show that this makes it keep its own conciliation date.
    Operacao(kOpTransferencia, 'D', 3, 'N');
    Operacao(kOpNormalD, 'D', 0, 'N');
    Operacao(kOpNormalC, 'C', 0, 'N');
    Operacao(kOpConciliada, 'C', 0, 'S');
    Operacao(kOpDepositoCliente, 'C', 5, 'N');
    // A fixed working date makes Data and the expected dates deterministic. TearDown sets it back
    // to an empty TDateTime.
    zyl::SetDataDeTrabalho(zyl::EncodeDate(2026, 3, 10));
    // Copied so that a test assigning CreditoCliente, or clearing it to nullptr, cannot leak its
    // lambda into later tests. TearDown restores the copy.
    anterior_ = EscritasLancamento();
  }
  void TearDown() override {
    EscritasLancamento() = anterior_;
    zyl::SetDataDeTrabalho(zyl::TDateTime());
    SessaoTest::TearDown();
  }

  // Inserts one operation row for company 1 by string concatenation. letra is the debit/credit
  // column that SetIdOperacao later copies into Tipo. tipo goes to TipoOperacao and conciliacao to
  // PossuiConciliacao.
  static void Operacao(int id, char letra, int tipo, char conciliacao) {
    Exec(
        "INSERT INTO TCtaOperacao (Empresa, IdOperacao, DebitoCredito, TipoOperacao, Descricao, PossuiConciliacao) "
        "VALUES (1, " +
        std::to_string(id) + ", '" + letra + "', " + std::to_string(tipo) + ", 'OP " + std::to_string(id) + "', '" +
        conciliacao + "')");
  }

  // Builds an unsaved posting. Setting the operation also sets Tipo from its letter, and origem
  // defaults to the account-posting origin. The caller decides whether and when to Save.
  static std::unique_ptr<TTransacaoFinanceira> Novo(int conta, int operacao, double valor,
                                                    const std::string& origem = kOrigemLancamentoConta) {
    auto lancamento = zyl::NewRecord<TTransacaoFinanceira>();
    lancamento->SetIdConta(conta);
    lancamento->SetIdOperacao(operacao);
    lancamento->SetValor(Currency::FromDouble(valor));
    lancamento->Origem = origem;
    return lancamento;
  }

  // Counts the rows of tabela that match a raw SQL condition. Callers pass "1 = 1" to count every
  // row.
  static int Contar(const std::string& tabela, const std::string& onde) {
    return Scalar("SELECT COUNT(*) FROM " + tabela + " WHERE " + onde).AsInteger();
  }

  TEscritasLancamento anterior_;
};

// A transfer of 250 from cash to bank writes two rows that share IdTransferencia, equal to the
// source's id. The counterpart has the accounts swapped and Tipo C. The complement is stored
// upper-cased, and Valor reads back with four decimals in the concatenated string.
TEST_F(TransacaoFinanceiraTest, ATransferWritesBothRowsAndEitherLoadsTheSource) {
  auto transferencia = Novo(kCaixa, kOpTransferencia, 250);
  transferencia->SetIdConta2(kBanco);
  transferencia->SetComplemento("transferência ao banco");
  transferencia->Save();
  const int id = transferencia->IdLancamento;
  ASSERT_GT(id, 0);

  const std::string linhas =
      "SELECT IdConta || '/' || IdConta2 || '/' || Tipo || '/' || IdTransferencia || '/' || Valor || '/' || "
      "Complemento FROM TCtaLancamento WHERE Empresa = 1 AND IdTransferencia = " +
      std::to_string(id);
  EXPECT_EQ(Scalar(linhas + " AND IdLancamento = " + std::to_string(id)).AsString(),
            "3/4/D/" + std::to_string(id) + "/250.0000/TRANSFERÊNCIA AO BANCO");
  EXPECT_EQ(Scalar(linhas + " AND IdLancamento <> " + std::to_string(id)).AsString(),
            "4/3/C/" + std::to_string(id) + "/250.0000/TRANSFERÊNCIA AO BANCO");
  // Only two rows exist, so the row whose id differs from the source's is the counterpart.
  const int contrapartida =
      Scalar("SELECT IdLancamento FROM TCtaLancamento WHERE IdLancamento <> " + std::to_string(id)).AsInteger();

  // Loading by the counterpart's id resolves to the source row. Both passes must therefore report
  // the source id, the cash account and Tipo 'D'.
  for (int lido : {id, contrapartida}) {
    auto lancamento = zyl::NewRecord<TTransacaoFinanceira>();
    lancamento->Load(lido);
    EXPECT_EQ(lancamento->IdLancamento, id) << lido;
    EXPECT_EQ(lancamento->IdConta(), kCaixa);
    EXPECT_EQ(lancamento->Tipo, 'D');
  }

  // Saved again as a transfer: the counterpart is updated, not doubled.
  auto lido = zyl::NewRecord<TTransacaoFinanceira>();
  // lido holds the source even though it was loaded by the counterpart's id. Re-saving at 300
  // updates both rows in place, so exactly two rows carry 300.
  lido->Load(contrapartida);
  lido->SetValor(Currency::FromInt(300));
  lido->Save();
  EXPECT_EQ(Contar("TCtaLancamento", "Valor = 300"), 2);

  // No longer a transfer: the counterpart goes.
  lido->SetIdOperacao(kOpNormalD);
  // With a non-transfer operation the save deletes the counterpart and sets the source's
  // IdTransferencia back to 0, leaving a single row.
  lido->Save();
  EXPECT_EQ(Contar("TCtaLancamento", "1 = 1"), 1);
  EXPECT_EQ(Contar("TCtaLancamento", "IdTransferencia = 0 AND IdLancamento = " + std::to_string(id)), 1);
}

// Id 1 is already used, and a second connection on the same database inserts id 2 before the save
// runs; Terminar finishes it afterwards. The save must skip both and take 3 for the source and 4
// for the counterpart, both with IdTransferencia 3, as "3:3D 4:3C" shows.
TEST_F(TransacaoFinanceiraTest, ATransferWhoseIdIsTakenMeanwhileTakesTheNextOnes) {
  Exec("INSERT INTO TCtaLancamento (Empresa, IdLancamento, Valor) VALUES (1, 1, 1)");
  mardo::test::TInsercaoConcorrente outra(Path(),
                                          "INSERT INTO TCtaLancamento (Empresa, IdLancamento, Valor) VALUES (1, 2, 2)");
  auto transferencia = Novo(kCaixa, kOpTransferencia, 250);
  transferencia->SetIdConta2(kBanco);
  transferencia->Save();
  outra.Terminar();
  EXPECT_EQ(transferencia->IdLancamento, 3);
  EXPECT_EQ(Scalar("SELECT LIST(IdLancamento || ':' || IdTransferencia || Tipo, ' ') FROM (SELECT * FROM "
                   "TCtaLancamento WHERE Valor = 250 ORDER BY IdLancamento)")
                .AsString(),
            "3:3D 4:3C");
}

// Load of an absent id throws ERecordNotFound with the posting number in the message.
// LocalizarPorId answers the same absence with nullptr instead of throwing.
TEST_F(TransacaoFinanceiraTest, ALoadedPostingThatIsMissingSaysSo) {
  auto lancamento = zyl::NewRecord<TTransacaoFinanceira>();
  try {
    lancamento->Load(77);
    FAIL() << "loaded";
  } catch (const zyl::ERecordNotFound& e) {
    EXPECT_STREQ(e.what(), "Lançamento 77 não encontrado.");
  }
  EXPECT_EQ(TTransacaoFinanceira::LocalizarPorId(77), nullptr);
}

// One case of stored dates. Text names the gtest case through CaseNameOfText. The two last fields
// are what the reloaded row must hold.
struct DatasCase {
  const char* Text;
  int Conta;
  int Operacao;
  zyl::TDateTime Vcto;
  zyl::TDateTime Conciliacao;
  zyl::TDateTime VctoGravado;
  zyl::TDateTime ConciliacaoGravada;  // 0: NULL
};

class DatasTest : public TransacaoFinanceiraTest, public testing::WithParamInterface<DatasCase> {};

// Whatever the case, Data is stamped with the working date. Vcto and Conciliacao are set before
// Save and compared after a fresh Load, so the check sees what reached the table.
TEST_P(DatasTest, TheAccountAndTheOperationDecideTheDates) {
  const DatasCase& caso = GetParam();
  auto lancamento = Novo(caso.Conta, caso.Operacao, 10);
  lancamento->Vcto = caso.Vcto;
  lancamento->Conciliacao = caso.Conciliacao;
  lancamento->Save();
  auto lido = zyl::NewRecord<TTransacaoFinanceira>();
  lido->Load(lancamento->IdLancamento);
  EXPECT_EQ(lido->Data, zyl::EncodeDate(2026, 3, 10));
  EXPECT_EQ(lido->Vcto, caso.VctoGravado);
  EXPECT_EQ(lido->Conciliacao, caso.ConciliacaoGravada);
}

const zyl::TDateTime kDia = zyl::EncodeDate(2026, 3, 10);
const zyl::TDateTime kDepois = zyl::EncodeDate(2026, 3, 20);
const zyl::TDateTime kAntes = zyl::EncodeDate(2026, 3, 1);

// Traced cases: on the cash account both dates become the working date even when later ones are
// given. On the bank with no due date, both fall back to the day. For an operation without
// conciliation, the conciliation date is replaced by the due date. A reconciling operation keeps a
// conciliation date later than the due date but stores NULL for one before it.
INSTANTIATE_TEST_SUITE_P(
    Casos, DatasTest,
    testing::Values(
        // A cash box has no dates of its own.
        DatasCase{"cash_box_takes_the_date", kCaixa, kOpConciliada, kDepois, kDepois, kDia, kDia},
        DatasCase{"bank_without_due_takes_the_date", kBanco, kOpNormalC, {}, kDepois, kDia, kDia},
        DatasCase{"bank_conciliation_follows_the_due", kBanco, kOpNormalC, kDepois, kAntes, kDepois, kDepois},
        DatasCase{"reconciled_operation_keeps_its_own", kBanco, kOpConciliada, kDepois, zyl::EncodeDate(2026, 3, 25),
                  kDepois, zyl::EncodeDate(2026, 3, 25)},
        DatasCase{"conciliation_before_the_due_is_none", kBanco, kOpConciliada, kDepois, kAntes, kDepois, {}}),
    mardo::test::CaseNameOfText{});

// The upper-casing covers accented Latin letters as well as ASCII, so ç and ú become Ç and Ú.
TEST_F(TransacaoFinanceiraTest, TheTextIsUpperCasedBeyondAscii) {
  auto lancamento = Novo(kCaixa, kOpNormalD, 5);
  lancamento->SetComplemento("açúcar e café");
  EXPECT_EQ(lancamento->Complemento(), "AÇÚCAR E CAFÉ");
}

// Valor is the sum of Cheque and Dinheiro: 30 + 50 gives 80. Setting Valor keeps the cheque part
// and puts the rest in cash, so 100 − 30 leaves 70. Changing the operation switches Tipo to the
// new operation's letter.
TEST_F(TransacaoFinanceiraTest, AmountsKeepCashAndChequeInStep) {
  auto lancamento = Novo(kCaixa, kOpNormalD, 0);
  lancamento->SetCheque(Currency::FromInt(30));
  lancamento->SetDinheiro(Currency::FromInt(50));
  EXPECT_EQ(lancamento->Valor(), Currency::FromInt(80));
  lancamento->SetValor(Currency::FromInt(100));
  EXPECT_EQ(lancamento->Cheque(), Currency::FromInt(30));
  EXPECT_EQ(lancamento->Dinheiro(), Currency::FromInt(70));
  EXPECT_EQ(lancamento->Tipo, 'D');
  lancamento->SetIdOperacao(kOpNormalC);
  EXPECT_EQ(lancamento->Tipo, 'C');
}

// A zero-valued posting reports success but writes nothing and keeps IdLancamento 0. The three
// side rows keyed to posting 0 must all survive, so the side-row cleanup does not run for a
// posting without an id.
TEST_F(TransacaoFinanceiraTest, APostingOfNothingWritesNoRowAndDeletesNothingOfOthers) {
  // Side rows of no posting: a posting without id must not take them.
  Exec("INSERT INTO TRecCreditoMovimento (Empresa, IdMovimento, IdCliente, IdCtaLancamento) VALUES (1, 1, 5, 0)");
  Exec("INSERT INTO TColLancamento (Empresa, IdLancamento, IdCtaLancamento) VALUES (1, 1, 0)");
  Exec("INSERT INTO TPagDocumento (Empresa, IdDocumento, IdCtaLancamento) VALUES (1, 1, 0)");
  auto lancamento = Novo(kCaixa, kOpDepositoCliente, 0);
  lancamento->SetIdCliente(5);
  EXPECT_TRUE(lancamento->Save());
  EXPECT_EQ(lancamento->IdLancamento, 0);
  EXPECT_EQ(Contar("TCtaLancamento", "1 = 1"), 0);
  EXPECT_EQ(
      Contar("TRecCreditoMovimento", "1 = 1") + Contar("TColLancamento", "1 = 1") + Contar("TPagDocumento", "1 = 1"),
      3);
}

// The CreditoCliente hook runs only for a posting with a customer, and only after the posting has
// an id. It receives kind 6, the value and "Crédito em conta, " followed by the upper-cased
// complement.
TEST_F(TransacaoFinanceiraTest, CustomerCreditGoesThroughItsWriterOnlyWithACustomer) {
  struct Escrita {
    uint8_t Tipo;
    double Valor;
    std::string Descricao;
  };
  std::vector<Escrita> escritas;
  EscritasLancamento().CreditoCliente = [&](const TTransacaoFinanceira& l, uint8_t tipo, Currency valor,
                                            const std::string& descricao) {
    EXPECT_GT(l.IdLancamento, 0);
    escritas.push_back({tipo, valor.ToDouble(), descricao});
  };

  auto semCliente = Novo(kCaixa, kOpDepositoCliente, 40);
  semCliente->Save();
  EXPECT_TRUE(escritas.empty());

  auto comCliente = Novo(kCaixa, kOpDepositoCliente, 40);
  comCliente->SetIdCliente(5);
  comCliente->SetComplemento("adiantamento");
  comCliente->Save();
  ASSERT_EQ(escritas.size(), 1u);
  EXPECT_EQ(escritas[0].Tipo, 6);
  EXPECT_EQ(escritas[0].Valor, 40);
  EXPECT_EQ(escritas[0].Descricao, "Crédito em conta, ADIANTAMENTO");

  // A save first removes the posting's earlier movements.
  Exec("INSERT INTO TRecCreditoMovimento (Empresa, IdMovimento, IdCliente, IdCtaLancamento) VALUES (1, 9, 5, " +
       std::to_string(comCliente->IdLancamento) + ")");
  comCliente->Save();
  EXPECT_EQ(Contar("TRecCreditoMovimento", "1 = 1"), 0);

  // With no writer installed, saving a posting that has a customer throws instead of silently
  // skipping the credit.
  EscritasLancamento().CreditoCliente = nullptr;
  try {
    comCliente->Save();
    FAIL() << "saved";
  } catch (const zyl::ZylException& e) {
    EXPECT_STREQ(e.what(), "Gravação de crédito em conta do cliente não disponível nesta versão");
  }
}

// The posting is a transfer, so deleting it must also remove its counterpart. Each side table gets
// one row tied to the posting's id and one tied to 999, and the parcel is reached through its
// document's id.
TEST_F(TransacaoFinanceiraTest, DeletingTakesEverySideRowOfThePostingAndNoOther) {
  auto lancamento = Novo(kCaixa, kOpTransferencia, 60);
  lancamento->SetIdConta2(kBanco);
  lancamento->Save();
  const std::string id = std::to_string(lancamento->IdLancamento);
  const std::string outro = "999";
  for (const std::string& l : {id, outro}) {
    Exec("INSERT INTO TPagDocumento (Empresa, IdDocumento, IdCtaLancamento) VALUES (1, " + l + ", " + l + ")");
    Exec("INSERT INTO TPagParcela (Empresa, IdParcela, IdDocumento) VALUES (1, " + l + ", " + l + ")");
    Exec("INSERT INTO TColLancamento (Empresa, IdLancamento, IdCtaLancamento) VALUES (1, " + l + ", " + l + ")");
    Exec("INSERT INTO TRecCreditoMovimento (Empresa, IdMovimento, IdCliente, IdCtaLancamento) VALUES (1, " + l +
         ", 5, " + l + ")");
    Exec("INSERT INTO TCTAAgendamentoBaixado (Empresa, IdAgendamento, IdLancamento) VALUES (1, 1, " + l + ")");
    Exec("INSERT INTO TCCUMovimento (Empresa, IdMovimento, TipoLancamento, IdCtaLancamento, Valor) VALUES (1, " + l +
         ", 0, " + l + ", 1)");
  }
  // Setting the state to deleted makes the next Save delete the posting and its side rows rather
  // than write them.
  lancamento->State = zyl::TActiveRecord::StateDeleted;
  lancamento->Save();

  std::string restante;
  for (const char* tabela : {"TPagDocumento", "TPagParcela", "TColLancamento", "TRecCreditoMovimento",
                             "TCTAAgendamentoBaixado", "TCCUMovimento", "TCtaLancamento"})
    restante += std::string(tabela) + "=" + std::to_string(Contar(tabela, "1 = 1")) + " ";
  // One row per side table survives, and no ledger rows remain: both transfer rows are gone.
  EXPECT_EQ(restante,
            "TPagDocumento=1 TPagParcela=1 TColLancamento=1 TRecCreditoMovimento=1 TCTAAgendamentoBaixado=1 "
            "TCCUMovimento=1 TCtaLancamento=0 ");
  // The surviving parcel is the one of document 999, not the posting's.
  EXPECT_EQ(Contar("TPagParcela", "IdParcela = " + outro), 1);
}

// A cheque attached to a debit posting is recorded as a movement of type 18 with its own history
// text. Re-saving is accepted while that movement is still the cheque's latest, and the save
// rewrites it.
TEST_F(TransacaoFinanceiraTest, AChequeMovedAfterThePostingBlocksUpdateAndDelete) {
  auto cheque = zyl::NewRecord<TCheque>();
  cheque->Valor = Currency::FromDouble(120.5);
  cheque->Vencimento = zyl::EncodeDate(2026, 4, 15);
  cheque->Comp = "018";
  cheque->Banco = "341";
  cheque->Agencia = "1234";
  cheque->Conta = "0012345678";
  cheque->Numero = "000123";
  cheque->Titular.CpfCnpj = "52998224725";
  cheque->Save();

  auto lancamento = Novo(kCaixa, kOpNormalD, 120.5);
  auto doLancamento = zyl::NewRecord<TChequeDoLancamento>();
  doLancamento->Load(cheque->IdCheque);
  lancamento->Cheques().Adicionar(std::move(doLancamento));
  lancamento->Save();
  const std::string id = std::to_string(lancamento->IdLancamento);
  EXPECT_EQ(Scalar("SELECT IdMovimentoTipo || '/' || Historico FROM TRecChequeMovimento WHERE IdLancamento = " + id)
                .AsString(),
            "18/Cheque utilizado no lançamento de despesas");

  // Still at the posting's movement: a save goes through and rewrites it.
  auto lido = zyl::NewRecord<TTransacaoFinanceira>();
  lido->Load(lancamento->IdLancamento);
  EXPECT_NO_THROW(lido->Save());

  // A later movement of type 19 for the same cheque now postdates the posting's movement.
  auto deposito = zyl::NewRecord<TMovimentoCheque>(19, cheque.get());
  deposito->Save();
  const std::string esperado =
      "Não foi possível realizar a operação !!!\r\nHouve movimentação com cheque abaixo após esta operação.\r\n"
      "Comp......: 018\r\nBanco.....: 341\r\nAgencia...: 1234\r\nConta.....: 0012345678\r\nNr Cheque.: 000123\r\n"
      "Valor.....: 120,50\r\nVencimento: 15/04/2026\r\nCpf/Cnpj..: 529.982.247-25";
  // Both an update (persisted state) and a delete are refused with the same message. The message
  // lists the cheque's bank data, the value with a decimal comma and the formatted document
  // number. The ledger row is left in place.
  for (uint8_t estado : {zyl::TActiveRecord::StatePersisted, zyl::TActiveRecord::StateDeleted}) {
    auto bloqueado = zyl::NewRecord<TTransacaoFinanceira>();
    bloqueado->Load(lancamento->IdLancamento);
    bloqueado->State = estado;
    try {
      bloqueado->Save();
      ADD_FAILURE() << "saved in state " << int(estado);
    } catch (const zyl::ZylException& e) {
      EXPECT_EQ(e.what(), esperado);
    }
  }
  EXPECT_EQ(Contar("TCtaLancamento", "IdLancamento = " + id), 1);
}

// Three postings of entry 40 (two on cash, one on the bank) and one of entry 41. Only entry 40's
// are loaded: TotalOutros is 10 + 11 + 12 = 33, and TotalPix stays zero because none is PIX.
TEST_F(TransacaoFinanceiraTest, TheEntrysPostingsLoadOnceWithTheirTotals) {
  for (int i = 0; i < 3; ++i) {
    auto lancamento = Novo(i == 1 ? kBanco : kCaixa, kOpNormalC, 10 + i, kOrigemLancamentoRegistradora);
    lancamento->IdRegistro = 40;
    lancamento->Save();
  }
  auto fora = Novo(kCaixa, kOpNormalC, 99);
  fora->IdRegistro = 41;
  fora->Save();

  std::unique_ptr<TTransacoesFinanceiras> lista = TTransacoesFinanceiras::LocalizarPorRegistro(40);
  ASSERT_EQ(lista->GetCount(), 3);
  EXPECT_EQ(lista->TotalOutros, Currency::FromInt(33));
  EXPECT_EQ(lista->TotalPix, Currency());
  // The same account is one record for the list.
  EXPECT_EQ(lista->GetTransacao(0).Conta(), lista->GetTransacao(2).Conta());
  EXPECT_EQ(lista->GetTransacao(1).Conta()->IdConta, kBanco);
  EXPECT_EQ(lista->GetTransacao(0).ToString(), "Recebimento com Conta Financeira");

  // The copy is independent: after the list is cleared it still holds three postings totalling 33.
  // Indexing the emptied list throws ZylException.
  auto copia = lista->CreateCopia();
  lista->Clear();
  EXPECT_EQ(copia->GetCount(), 3);
  EXPECT_EQ(dynamic_cast<TTransacoesFinanceiras&>(*copia).Total(), Currency::FromInt(33));
  EXPECT_THROW(lista->GetTransacao(0), zyl::ZylException);
}

}  // namespace
}  // namespace vexa
