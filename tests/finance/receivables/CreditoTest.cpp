// Customer and supplier credit movements, the balances that follow them, the advances that move money,
// and the receipts and postings that write them through the registered services.

#include "finance/RegistroServicosFinanceiros.h"
#include "finance/ledger/TransacaoFinanceira.h"
#include "finance/payables/CreditoFornecedorMovimento.h"
#include "finance/payables/Pagamento.h"
#include "finance/payables/RecebimentoDevolucao.h"
#include "finance/receivables/CreditoPessoa.h"
#include "finance/receivables/RecebimentoPedido.h"

#include "foundation/data/ActiveRecord.h"
#include "foundation/data/DatabaseErrors.h"
#include "foundation/data/Query.h"
#include "foundation/util/Clock.h"
#include "foundation/util/DataDeTrabalho.h"
#include "foundation/util/Exception.h"
#include "tests/support/InsercaoConcorrente.h"
#include "tests/support/SessaoTeste.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace vexa {
namespace {

using zyl::Currency;

// Turns a plain amount in reais into Currency, so expected balances can be written as numbers such
// as Reais(25).
Currency Reais(double valor) {
  return Currency::FromDouble(valor);
}

// Every test here starts from emptied credit, supplier, person, register and account tables
// holding customer 42, supplier 3, account 1 and operations 44 (side D) and 50 (side C), and from
// the real financial services.
class CreditoTest : public mardo::test::SessaoComParametrosTest {
protected:
  void SetUp() override {
    SessaoComParametrosTest::SetUp();
    // The services in force are copied before the real ones are registered, so TearDown can put
    // them back and a service swapped by one test cannot reach the next.
    anteriores_ = ServicosFinanceiros();
    RegistrarServicosFinanceiros();
    // Emptied in full, so balances, counts and column reads see only the rows each test writes.
    Limpar({"TRecCreditoMovimento", "TPagCreditoMovimento", "TPagFornecedor", "TGerPessoa", "TRegRegistro",
            "TRegRegistroForma", "TCtaLancamento", "TCtaConta", "TCtaOperacao"});
    Exec("INSERT INTO TGerPessoa (IdPessoa, Nome) VALUES (42, 'MARIA')");
    Exec("INSERT INTO TPagFornecedor (IdFornecedor, Nome, CPFCNPJ) VALUES (3, 'ATACADO', '11222333000181')");
    Exec("INSERT INTO TCtaConta (Empresa, IdConta, Tipo, Descricao) VALUES (1, 1, 0, 'CAIXA')");
    Exec("INSERT INTO TCtaOperacao (Empresa, IdOperacao, DebitoCredito, TipoOperacao, Descricao) VALUES (1, 44, "
         "'D', 0, 'PAGAMENTO')");
    Exec("INSERT INTO TCtaOperacao (Empresa, IdOperacao, DebitoCredito, TipoOperacao, Descricao) VALUES (1, 50, "
         "'C', 5, 'DEPOSITO DO CLIENTE')");
    Parametro(zyl::TParametroEnum::GerCaixaPadrao, 1);
    Parametro(zyl::TParametroEnum::PagOperacaoPadrao, 44);
  }
  void TearDown() override {
    ServicosFinanceiros() = anteriores_;
    SessaoComParametrosTest::TearDown();
  }

  static std::string Texto(const std::string& sql) { return Scalar(sql).AsString(); }
  // CreditoSaldo is read from the stored column, not summed here, so each check shows that the
  // save, edit, invalidation or delete before it updated that column.
  static Currency SaldoCliente() { return Scalar("SELECT CreditoSaldo FROM TGerPessoa WHERE IdPessoa = 42").AsCurrency(); }
  static Currency SaldoFornecedor() {
    return Scalar("SELECT CreditoSaldo FROM TPagFornecedor WHERE IdFornecedor = 3").AsCurrency();
  }
  // Builds an unsaved advance to supplier 3 paid wholly in cash from the cash box rather than the
  // register; a caller that changes Valor sets DinheiroCaixa to the same amount, as the advance
  // test's second save does.
  static std::unique_ptr<TCreditoFornecedorMovimento> Adiantamento(double valor) {
    std::unique_ptr<TCreditoFornecedorMovimento> movimento = zyl::NewRecord<TCreditoFornecedorMovimento>();
    movimento->TipoMovimento = kCreditoFornecedorAdiantamento;
    movimento->IdFornecedor = 3;
    movimento->Valor = Reais(valor);
    movimento->Descricao = "Adiantamento";
    movimento->Pagamento().UsaRegistradora = false;
    movimento->Pagamento().DinheiroCaixa = Reais(valor);
    return movimento;
  }

private:
  // Copy of the service table taken in SetUp and restored in TearDown.
  TServicosFinanceiros anteriores_;
};

// ---- customers -------------------------------------------------------------------------------------------

TEST_F(CreditoTest, CashbackStampsThePersonOtherKindsDoNotAndTheBalanceFollowsValidMovements) {
  // 10.5 / 24 of a day is 10:30, the time the cashback stamp must show under the fixed clock
  // below.
  const zyl::TDateTime momento = zyl::EncodeDate(2026, 5, 4) + 10.5 / 24;
  zyl::TClockOverride relogio{std::make_shared<zyl::TFixedClock>(momento)};
  std::unique_ptr<TCreditoPessoa> uso = zyl::NewRecord<TCreditoPessoa>(kCreditoUtilizadoPedido);
  uso->IdCliente = 42;
  // A negative value uses credit, and saving it must leave the person's last-cashback stamp null.
  uso->Valor = Reais(-15);
  uso->Save();
  EXPECT_TRUE(Scalar("SELECT dhUltCashback FROM TGerPessoa WHERE IdPessoa = 42").IsNull());

  std::unique_ptr<TCreditoPessoa> cashback = zyl::NewRecord<TCreditoPessoa>(kCreditoCashback);
  cashback->IdCliente = 42;
  cashback->Valor = Reais(40);
  cashback->Save();
  // Ids grow with each insert, so the later cashback gets the larger IdMovimento.
  EXPECT_GT(cashback->IdMovimento, uso->IdMovimento);
  EXPECT_EQ(Texto("SELECT dhUltCashback FROM TGerPessoa WHERE IdPessoa = 42"), "04.05.2026 10:30:00");
  // Type, working date and session user come from the save itself; the test sets none of them.
  EXPECT_EQ(Texto("SELECT IdTipo || '|' || Data || '|' || Usuario FROM TRecCreditoMovimento WHERE IdMovimento = " +
                  std::to_string(cashback->IdMovimento)),
            "11|2026-05-04|Caixa Sete");
  // 40 of cashback less the 15 used gives 25.
  EXPECT_EQ(SaldoCliente(), Reais(25));

  // Updated in place; an invalid movement no longer counts.
  cashback->Valor = Reais(50);
  cashback->Save();
  // 50 - 15 = 35: the edit replaced the 40 in the same row instead of adding a second one.
  EXPECT_EQ(SaldoCliente(), Reais(35));
  // Kind 2 is the credit used above, so invalidating it removes its -15 and leaves the 50.
  Exec("UPDATE TRecCreditoMovimento SET Valido = 'N' WHERE IdTipo = 2");
  EXPECT_EQ(SaldoCliente(), Reais(50));
  cashback->Delete();
  // The invalid -15 still exists but does not count, so the balance after the delete is zero
  // rather than -15.
  EXPECT_EQ(SaldoCliente(), Currency());
}

TEST_F(CreditoTest, ALongDescriptionIsCutToNinetyCharacters) {
  std::unique_ptr<TCreditoPessoa> credito = zyl::NewRecord<TCreditoPessoa>(kCreditoConcedidoDevolucao);
  credito->IdCliente = 42;
  std::string descricao;
  for (int i = 0; i < 40; ++i) descricao += "çãé";  // 120 characters, 240 bytes
  credito->Descricao = descricao;
  credito->Save();
  const std::string gravada = Texto("SELECT Descricao FROM TRecCreditoMovimento");
  // The cut counts characters, not bytes: 90 two-byte characters are the first 180 bytes, whereas
  // a cut at 90 bytes would keep only 45 characters.
  EXPECT_EQ(gravada, descricao.substr(0, 180));  // 90 characters of two bytes each
}

TEST_F(CreditoTest, AReceiptsCreditUsedIsAKindTwoMovement) {
  TRecebimentoPedido recebimento;
  recebimento.SetIdPedido(77);
  recebimento.SetCliente(CriarClienteRec(42, "MARIA", ""));
  recebimento.SetIdRegistro(900);
  recebimento.ValorCreditoUtilizado = Reais(15);
  // A prior credit of 20 for customer 42, so after the receipt uses 15 the balance reads 20 - 15 =
  // 5.
  Exec("INSERT INTO TRecCreditoMovimento (Empresa, IdMovimento, IdCliente, Valor) VALUES (1, 500, 42, 20)");
  recebimento.Save();
  // The form line records the credit used as a positive 15, while the movement below records it as
  // -15 with the entry and order ids, and that movement is what lowers the balance.
  EXPECT_EQ(Coluna("SELECT TipoForma || '|' || TipoValor || '|' || Descricao || '|' || CAST(Valor AS "
                   "NUMERIC(15,2)) FROM TRegRegistroForma WHERE IdRegistro = 900"),
            (std::vector<std::string>{"5|10|Crédito do cliente utilizado|15.00"}));
  EXPECT_EQ(Coluna("SELECT IdTipo || '|' || CAST(Valor AS NUMERIC(15,2)) || '|' || IdRegistro || '|' || IdPedido "
                   "FROM TRecCreditoMovimento WHERE IdRegistro = 900"),
            (std::vector<std::string>{"2|-15.00|900|77"}));
  EXPECT_EQ(SaldoCliente(), Reais(5));
}

TEST_F(CreditoTest, ACustomersDepositPostingIsACreditOnAccount) {
  std::unique_ptr<TTransacaoFinanceira> lancamento = zyl::NewRecord<TTransacaoFinanceira>();
  lancamento->SetIdConta(1);
  lancamento->SetIdOperacao(50);
  lancamento->SetIdCliente(42);
  lancamento->SetValor(Reais(60));
  lancamento->SetComplemento("deposito antecipado");
  // Posting on account 1 with operation 50 for customer 42 writes a kind-6 movement of the same
  // 60; the complement is upper-cased after a fixed prefix and the movement points back through
  // IdCtaLancamento.
  lancamento->Save();
  EXPECT_EQ(Coluna("SELECT IdTipo || '|' || CAST(Valor AS NUMERIC(15,2)) || '|' || Descricao || '|' || "
                   "IdCtaLancamento FROM TRecCreditoMovimento"),
            (std::vector<std::string>{"6|60.00|Crédito em conta, DEPOSITO ANTECIPADO|" +
                                      std::to_string(lancamento->IdLancamento)}));
  EXPECT_EQ(SaldoCliente(), Reais(60));
}

// ---- suppliers -------------------------------------------------------------------------------------------

TEST_F(CreditoTest, ANegativeStoredValueReadsAsADebitAndIsWrittenBackNegative) {
  // Stored as -50 with no debit flag: loading must show 50 with Debito set, and saving a new
  // description must write -50 back, which the supplier balance then reflects.
  Exec("INSERT INTO TPagCreditoMovimento (Empresa, IdMovimento, IdFornecedor, TipoMovimento, Valor) VALUES (1, 4, "
       "3, 2, -50)");
  std::unique_ptr<TCreditoFornecedorMovimento> movimento = zyl::NewRecord<TCreditoFornecedorMovimento>();
  movimento->Load(4);
  EXPECT_EQ(movimento->Valor, Reais(50));
  EXPECT_TRUE(movimento->Debito);
  movimento->Descricao = "Corrigido";
  movimento->Save();
  EXPECT_EQ(Texto("SELECT CAST(Valor AS NUMERIC(15,2)) || '|' || Descricao FROM TPagCreditoMovimento"),
            "-50.00|Corrigido");
  EXPECT_EQ(SaldoFornecedor(), Reais(-50));

  try {
    // Loading a missing id throws ERecordNotFound; rfind at position 0 checks only that the
    // message starts with the supplier-advance text.
    movimento->Load(99);
    FAIL() << "loaded";
  } catch (const zyl::ERecordNotFound& e) {
    EXPECT_EQ(std::string(e.what()).rfind("Registro de adiantamento a fornecedor não encontrado!", 0), 0u);
  }
}

TEST_F(CreditoTest, AnAdvanceWritesItsEntryItsRowAndItsPaymentAndSavedAgainReplacesThem) {
  // The working date is set while the advance is built and cleared before Save, yet the posting
  // carries it, so the date is the one in force when the movement was built.
  zyl::SetDataDeTrabalho(zyl::EncodeDate(2026, 5, 2));
  std::unique_ptr<TCreditoFornecedorMovimento> movimento = Adiantamento(80);
  zyl::SetDataDeTrabalho(zyl::TDateTime());
  movimento->Save();
  const int primeiro = movimento->IdRegistro;
  EXPECT_GT(primeiro, 0);
  // The entry is written with TipoRegistro 15, period 0 and the advance's value, and the valid
  // movement row refers to it.
  EXPECT_EQ(Texto("SELECT TipoRegistro || '|' || IdPeriodo || '|' || CAST(Valor AS NUMERIC(15,2)) FROM TRegRegistro "
                  "WHERE IdRegistro = " + std::to_string(primeiro)),
            "15|0|80.00");
  EXPECT_EQ(Coluna("SELECT TipoMovimento || '|' || CAST(Valor AS NUMERIC(15,2)) || '|' || IdRegistro || '|' || "
                   "Valido FROM TPagCreditoMovimento"),
            (std::vector<std::string>{"3|80.00|" + std::to_string(primeiro) + "|S"}));
  EXPECT_EQ(Coluna("SELECT Tipo || '|' || CAST(Dinheiro AS NUMERIC(15,2)) || '|' || Origem || '|' || IdRegistro || "
                   "'|' || Data FROM TCtaLancamento"),
            (std::vector<std::string>{"D|80.00|ADF|" + std::to_string(primeiro) + "|2026-05-02"}));
  EXPECT_EQ(SaldoFornecedor(), Reais(80));

  movimento->Valor = Reais(90);
  movimento->Pagamento().DinheiroCaixa = Reais(90);
  // Saving again deletes the first entry and its posting and writes new ones under a new
  // IdRegistro, while the movement keeps its IdMovimento with the new value; one posting and one
  // row remain.
  movimento->Save();
  EXPECT_NE(movimento->IdRegistro, primeiro);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TRegRegistro WHERE IdRegistro = " + std::to_string(primeiro)).AsInteger(), 0);
  EXPECT_EQ(Coluna("SELECT CAST(Dinheiro AS NUMERIC(15,2)) || '|' || IdRegistro FROM TCtaLancamento"),
            (std::vector<std::string>{"90.00|" + std::to_string(movimento->IdRegistro)}));
  EXPECT_EQ(Coluna("SELECT IdMovimento || '|' || CAST(Valor AS NUMERIC(15,2)) FROM TPagCreditoMovimento"),
            (std::vector<std::string>{std::to_string(movimento->IdMovimento) + "|90.00"}));
  EXPECT_EQ(SaldoFornecedor(), Reais(90));
}

TEST_F(CreditoTest, ACancelledAdvanceKeepsItsRowInvalidAndUndoesItsMoney) {
  std::unique_ptr<TCreditoFornecedorMovimento> movimento = Adiantamento(80);
  movimento->Save();
  const int registro = movimento->IdRegistro;
  // Cancelling goes through Save with StateDeleted: the row stays with Valido 'N', while its entry
  // and posting are deleted and the balance returns to zero.
  movimento->State = zyl::TActiveRecord::StateDeleted;
  movimento->Save();
  EXPECT_EQ(Coluna("SELECT TipoMovimento || '|' || Valido FROM TPagCreditoMovimento"),
            (std::vector<std::string>{"3|N"}));
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TRegRegistro WHERE IdRegistro = " + std::to_string(registro)).AsInteger(), 0);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TCtaLancamento").AsInteger(), 0);
  EXPECT_EQ(SaldoFornecedor(), Currency());
}

TEST_F(CreditoTest, AFailureInsideAMovementIsRaisedWithItsCause) {
  std::unique_ptr<TCreditoFornecedorMovimento> movimento = Adiantamento(80);
  // No supplier 99 exists, so the save fails inside; the message puts the inner reason after a
  // fixed header and a CR LF.
  movimento->IdFornecedor = 99;
  try {
    movimento->Save();
    FAIL() << "saved";
  } catch (const zyl::ZylException& e) {
    EXPECT_STREQ(e.what(), "Não foi possível gravar o lançamento!!!\r\nMotivo..: Fornecedor 99 não encontrado !!!");
  }
}

TEST_F(CreditoTest, AReturnReceiptGrantingCreditWritesTheSuppliersKindFiveMovement) {
  TRecebimentoDevolucao recebimento;
  recebimento.SetIdRegistro(900);
  recebimento.SetIdPedido(12);
  recebimento.SetIdFornecedor(3);
  recebimento.SetNomeFornecedor("ATACADO");
  recebimento.ValorCreditoConcedido = Reais(25);
  recebimento.IdRecBaixa = 6;
  recebimento.Save();
  EXPECT_EQ(Coluna("SELECT TipoForma || '|' || TipoValor || '|' || Descricao || '|' || CAST(Valor AS "
                   "NUMERIC(15,2)) FROM TRegRegistroForma WHERE IdRegistro = 900"),
            (std::vector<std::string>{"5|11|Crédito concedido|25.00"}));
  EXPECT_EQ(Coluna("SELECT TipoMovimento || '|' || CAST(Valor AS NUMERIC(15,2)) || '|' || IdBaixa || '|' || "
                   "Descricao FROM TPagCreditoMovimento WHERE IdRegistro = 900"),
            (std::vector<std::string>{"5|25.00|6|" + recebimento.Historico()}));
  EXPECT_EQ(SaldoFornecedor(), Reais(25));
}

TEST_F(CreditoTest, AMovementWhoseIdIsTakenMeanwhileTakesTheNextOne) {
  // A second connection to the same database holds an insert of movement 1, worth 7 for supplier
  // 3, until Terminar, so key 1 is taken while this save runs.
  mardo::test::TInsercaoConcorrente outra(
      Path(), "INSERT INTO TPagCreditoMovimento (Empresa, IdMovimento, IdFornecedor, Valor) VALUES (1, 1, 3, 7)");
  std::unique_ptr<TCreditoFornecedorMovimento> movimento = zyl::NewRecord<TCreditoFornecedorMovimento>();
  movimento->TipoMovimento = kCreditoFornecedorTroco;
  movimento->IdFornecedor = 3;
  movimento->Valor = Reais(10);
  movimento->Save();  // waits for the other insert, meets its key, takes 2
  outra.Terminar();
  EXPECT_EQ(movimento->IdMovimento, 2);
  // 7 from the other connection's row plus this 10: both rows count in the balance.
  EXPECT_EQ(SaldoFornecedor(), Reais(17));
}

TEST_F(CreditoTest, KindNamesComeFromTheTable) {
  EXPECT_EQ(NomeTipoCreditoFornecedor(3), "Adiantamento a Fornecedor");
  EXPECT_EQ(NomeTipoCreditoFornecedor(5), "Crédito devolucao de compra");
  // A kind with no name falls back to a fixed text, as 9 does here.
  EXPECT_EQ(NomeTipoCreditoFornecedor(9), "Indefinido");
}

}  // namespace
}  // namespace vexa
