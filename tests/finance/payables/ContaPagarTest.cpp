// Payables: what is paid at once, the instalments and the procedure that keeps what they owe, the duplicate
// and credit refusals, saving again, the employee postings of a payable and cancelled instalments.

#include "finance/ledger/CentroCusto.h"
#include "finance/payables/LancamentoColaborador.h"
#include "finance/payables/Pagamento.h"
#include "foundation/data/DatabaseErrors.h"
#include "foundation/util/Format.h"
#include "foundation/util/Utf8.h"
#include "tests/finance/payables/ContaPagarTeste.h"
#include "tests/support/CaseName.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vexa::test {
namespace {

using zyl::Currency;

// Tests TContaPagar payable documents saved and loaded through the ContasPagarTest fixture.
// NovaConta builds a document, Parcela appends instalments, Reais makes amounts, and Contar,
// Texto, Coluna and Scalar read back what a save wrote. The cases cover what is paid at once
// (entry, instalment zero, payment line and posting) and re-saving, which reverses and rewrites
// those under the same document id. They also cover instalment pending amounts and their refusals,
// duplicate-number and supplier-credit refusals, employee postings, the search text, loading and
// copying, and origin codes. kHoje is the day the expected rows carry for payments, emission and
// employee postings.
const zyl::TDateTime kHoje = zyl::EncodeDate(2026, 12, 10);

// ---- what is paid at once -------------------------------------------------------------------------------

struct TCasoPago {
  // Text names the case. The counts are what one save must leave: entries, instalment-zero rows,
  // and postings, which are also the number of payment lines.
  const char* Text;
  int8_t Origem;
  double Pago;
  int Registros;     // entries written
  int ParcelasZero;  // instalments 0 written
  int Lancamentos;   // postings of a payment
};

class PagoTest : public ContasPagarTest, public ::testing::WithParamInterface<TCasoPago> {};

// The cash amount equals what is paid, so the payment balances. An IdRegistro is set exactly when
// an entry is written.
TEST_P(PagoTest, WhatIsPaidAtOnceAndTheKindDecideEntryInstalmentZeroAndPayment) {
  const TCasoPago& caso = GetParam();
  std::unique_ptr<TContaPagar> conta = NovaConta(caso.Origem);
  conta->Pago = Reais(caso.Pago);
  conta->GetPagamento().DinheiroCaixa = Reais(caso.Pago);
  ASSERT_TRUE(conta->Save());
  EXPECT_EQ(Contar("TRegRegistro"), caso.Registros);
  EXPECT_EQ(Contar("TPagParcela", "Parcela = 0"), caso.ParcelasZero);
  EXPECT_EQ(Contar("TCtaLancamento"), caso.Lancamentos);
  EXPECT_EQ(Contar("TRegRegistroForma"), caso.Lancamentos);
  EXPECT_EQ(conta->IdRegistro > 0, caso.Registros > 0);
}

// Traced cases: with nothing paid, nothing extra is written. A payable paid at once writes an
// entry, a paid instalment zero and one posting with its line. Documents that come from an expense
// posting or from a purchase get instalment zero but no entry or posting of their own.
INSTANTIATE_TEST_SUITE_P(ContaPagar, PagoTest,
                         ::testing::Values(TCasoPago{"nothing paid", kContaPagarPagamento, 0, 0, 0, 0},
                                           TCasoPago{"paid at once", kContaPagarPagamento, 50, 1, 1, 1},
                                           // Their entry, if any, is the purchase payment's or the posting's own.
                                           TCasoPago{"an expense posting's document", kContaPagarLancamento, 50, 0, 1,
                                                     0},
                                           TCasoPago{"a purchase's document", kContaPagarCompra, 50, 0, 1, 0}),
                         mardo::test::CaseNameOfText());

// The entry is of type 2 in the active period 5. Instalment zero is fully settled by a forced
// write-off equal to its 50. The payment line is written as −50 under the entry. The posting's
// complement carries the document id padded to six digits and the supplier's name.
TEST_F(ContasPagarTest, WhatIsPaidAtOnceIsAnEntryOfTheActivePeriodAPaidInstalmentAndAPayment) {
  std::unique_ptr<TContaPagar> conta = NovaConta();
  conta->Pago = Reais(50);
  conta->GetPagamento().DinheiroCaixa = Reais(50);
  conta->Save();

  const std::string registro = std::to_string(conta->IdRegistro);
  EXPECT_EQ(conta->IdPeriodo, 5);
  EXPECT_EQ(Texto("SELECT TipoRegistro || '|' || IdPeriodo || '|' || CAST(Valor AS NUMERIC(15,2)) FROM TRegRegistro"),
            "2|5|50.00");
  EXPECT_EQ(Texto("SELECT IdDocumento || '|' || Origem || '|' || IdFornecedor || '|' || IdTipo || '|' || IdPeriodo || "
                  "'|' || IdRegistro || '|' || CAST(Pago AS NUMERIC(15,2)) || '|' || Usuario FROM TPagDocumento"),
            "1|PAG|3|4|5|" + registro + "|50.00|Caixa Sete");
  EXPECT_EQ(Texto("SELECT IdDocumento || '|' || Vencimento || '|' || UltimoPagto || '|' || DataBaixa || '|' || "
                  "CAST(Valor AS NUMERIC(15,2)) || '|' || CAST(ValorBaixado AS NUMERIC(15,2)) || '|' || "
                  "CAST(BaixaForcada AS NUMERIC(15,2)) FROM TPagParcela WHERE Parcela = 0"),
            "1|2026-12-10|2026-12-10|2026-12-10|50.00|50.00|50.00");
  // The payment (origin kind 7) wrote its line and posting under the entry, naming the document.
  EXPECT_EQ(Coluna("SELECT TipoForma || '|' || TipoValor || '|' || Descricao || '|' || CAST(Valor AS NUMERIC(15,2)) "
                   "FROM TRegRegistroForma WHERE IdRegistro = " +
                   registro),
            (std::vector<std::string>{"12|18|Lançamento de despesa em dinheiro (caixa padrao)|-50.00"}));
  EXPECT_EQ(
      Coluna("SELECT Tipo || '|' || Origem || '|' || IdPeriodo || '|' || PagDocumento || '|' || IdFornecedor || "
             "'|' || Complemento FROM TCtaLancamento WHERE IdRegistro = " +
             registro),
      (std::vector<std::string>{"D|PAG|5|1|3|LANÇAMENTO DE DESPESA CONFORME DOCUMENTO NR: 000001 [ATACADO SUL LTDA]"}));
}

// Without the register, the entry goes to the default cash box, which shows as period 0.
TEST_F(ContasPagarTest, WithoutTheRegisterTheEntryIsOfTheDefaultCashBox) {
  std::unique_ptr<TContaPagar> conta = NovaConta();
  conta->Pago = Reais(50);
  conta->GetPagamento().UsaRegistradora = false;
  conta->Save();
  EXPECT_EQ(Texto("SELECT TipoRegistro || '|' || IdPeriodo FROM TRegRegistro"), "2|0");
}

// ---- saving again ---------------------------------------------------------------------------------------

TEST_F(ContasPagarTest, SavingAgainUndoesThePaymentEntrySharesAndEmployeePostingsThenWritesUnderTheSameId) {
  // The first save, 50 paid with an employee and a 100 cost-centre share, writes one employee
  // posting and one cost-centre movement for the document.
  std::unique_ptr<TContaPagar> conta = NovaConta();
  conta->IdColaborador = kColaborador;
  conta->Pago = Reais(50);
  conta->GetPagamento().DinheiroCaixa = Reais(50);
  conta->GetRateioCentroCusto().Adicionar(
      TLancamentoCentroCusto::CreateCentroCusto(zyl::FindRecord<TCentroCusto>(1), Reais(100)));
  conta->Save();
  const int documento = conta->IdDocumento;
  const int registroAntigo = conta->IdRegistro;
  const int lancamentoAntigo = Scalar("SELECT IdLancamento FROM TCtaLancamento").AsInteger();
  ASSERT_EQ(Contar("TColLancamento"), 1);
  ASSERT_EQ(Contar("TCCUMovimento", "IdPagDocumento = " + std::to_string(documento)), 1);

  // The reload reads back the cash amount and the cost-centre share. The save then reverses the
  // old entry and writes a new one for 60 under the same IdDocumento.
  std::unique_ptr<TContaPagar> lida = zyl::NewRecord<TContaPagar>(kContaPagarPagamento);
  lida->Load(documento);
  EXPECT_EQ(lida->GetPagamento().DinheiroCaixa, Reais(50));
  EXPECT_EQ(lida->GetRateioCentroCusto().Quantidade(), 1u);
  lida->Valor = Reais(120);
  lida->Pago = Reais(60);
  lida->GetPagamento().DinheiroCaixa = Reais(60);
  lida->Save();

  EXPECT_EQ(lida->IdDocumento, documento);
  EXPECT_EQ(Contar("TPagDocumento"), 1);
  EXPECT_NE(lida->IdRegistro, registroAntigo);
  // The old entry is gone with its line and posting; the new one holds the payment of 60.00.
  EXPECT_EQ(Coluna("SELECT IdRegistro || '|' || CAST(Valor AS NUMERIC(15,2)) FROM TRegRegistro"),
            (std::vector<std::string>{std::to_string(lida->IdRegistro) + "|60.00"}));
  EXPECT_EQ(Contar("TRegRegistroForma", "IdRegistro = " + std::to_string(registroAntigo)), 0);
  EXPECT_EQ(Contar("TCtaLancamento", "IdLancamento = " + std::to_string(lancamentoAntigo) +
                                         " AND IdRegistro = " + std::to_string(registroAntigo)),
            0);
  // The only posting is the new one, holding 60 in cash, and instalment zero follows at 60. The
  // employee posting carries the full 120, not what was paid.
  EXPECT_EQ(Coluna("SELECT '' || CAST(Dinheiro AS NUMERIC(15,2)) FROM TCtaLancamento"),
            (std::vector<std::string>{"60.00"}));
  EXPECT_EQ(Coluna("SELECT '' || CAST(Valor AS NUMERIC(15,2)) FROM TPagParcela WHERE Parcela = 0"),
            (std::vector<std::string>{"60.00"}));
  EXPECT_EQ(Coluna("SELECT '' || CAST(Valor AS NUMERIC(15,2)) FROM TColLancamento"),
            (std::vector<std::string>{"120.00"}));
  // The cost-centre movement is replaced rather than doubled.
  EXPECT_EQ(Contar("TCCUMovimento", "IdPagDocumento = " + std::to_string(documento)), 1);
}

// The payment here is a bank posting on account 2 rather than cash. Reloading reads it back into
// Transacoes, so the re-save can write it again.
TEST_F(ContasPagarTest, ATransferPaidAtOnceIsWrittenAgainWithTheDocument) {
  Exec("INSERT INTO TCtaConta (Empresa, IdConta, Tipo, Descricao) VALUES (1, 2, 1, 'BANCO')");
  std::unique_ptr<TContaPagar> conta = NovaConta();
  conta->Pago = Reais(40);
  std::unique_ptr<TTransacaoFinanceira> transferencia = zyl::NewRecord<TTransacaoFinanceira>();
  transferencia->SetIdConta(2);
  transferencia->SetIdOperacao(44);
  transferencia->SetValor(Reais(40));
  conta->GetPagamento().Transacoes.AdicionarTransacao(std::move(transferencia));
  conta->Save();

  std::unique_ptr<TContaPagar> lida = zyl::NewRecord<TContaPagar>(kContaPagarPagamento);
  lida->Load(conta->IdDocumento);
  ASSERT_EQ(lida->GetPagamento().Transacoes.GetCount(), 1);
  lida->Save();
  // The reversal took the bank posting of the old entry; the new entry has it again.
  EXPECT_EQ(Coluna("SELECT IdConta || '|' || IdRegistro || '|' || CAST(Valor AS NUMERIC(15,2)) FROM TCtaLancamento"),
            (std::vector<std::string>{"2|" + std::to_string(lida->IdRegistro) + "|40.00"}));
}

// The purchase's entry 700 and its line exist before the document. Saving twice must neither
// delete nor duplicate them, and the document keeps origin COM pointing at 700 in period 5.
TEST_F(ContasPagarTest, SavingAPurchasesDocumentAgainLeavesThePurchasesEntryAlone) {
  Exec("INSERT INTO TRegRegistro (Empresa, IdRegistro, TipoRegistro, IdPeriodo, Valor) VALUES (1, 700, 14, 5, 100)");
  Exec(
      "INSERT INTO TRegRegistroForma (Empresa, IdRegistroForma, IdRegistro, TipoForma, TipoValor, Valor) VALUES "
      "(1, 1, 700, 14, 20, -100)");
  std::unique_ptr<TContaPagar> conta = NovaConta(kContaPagarCompra);
  conta->SetIdRegistro(700);
  conta->SetIdPeriodo(5);
  conta->Save();
  conta->Save();
  EXPECT_EQ(Contar("TRegRegistro", "IdRegistro = 700"), 1);
  EXPECT_EQ(Contar("TRegRegistroForma", "IdRegistro = 700"), 1);
  EXPECT_EQ(Texto("SELECT Origem || '|' || IdRegistro || '|' || IdPeriodo FROM TPagDocumento"), "COM|700|5");
}

// ---- instalments ----------------------------------------------------------------------------------------

TEST_F(ContasPagarTest, InstalmentsFollowTheListAndOweTheirAmountLessWhatWasPaid) {
  // Three instalments set QtdeParcela to 3 and inherit the document's supplier. ToString gives the
  // position over the count, so the second is 002/003.
  std::unique_ptr<TContaPagar> conta = NovaConta();
  Parcela(*conta, kHoje + 30, 30);
  Parcela(*conta, kHoje + 60, 30);
  Parcela(*conta, kHoje + 90, 40);
  EXPECT_EQ(conta->QtdeParcela, 3);
  EXPECT_EQ(conta->GetParcelas().GetParcela(1).IdFornecedor, kFornecedor);
  conta->Save();
  EXPECT_EQ(conta->GetParcelas().GetParcela(1).ToString(), "002/003");
  const std::string linhas =
      "SELECT Parcela || '|' || Vencimento || '|' || CAST(Valor AS NUMERIC(15,2)) || '|' || CAST(ValorPendente AS "
      "NUMERIC(15,2)) FROM TPagParcela ORDER BY Parcela";
  EXPECT_EQ(Coluna(linhas), (std::vector<std::string>{"1|2027-01-09|30.00|30.00", "2|2027-02-08|30.00|30.00",
                                                      "3|2027-03-10|40.00|40.00"}));
  EXPECT_EQ(Scalar("SELECT QtdeParcela FROM TPagDocumento").AsInteger(), 3);

  // Something of the first was paid; the third goes and the second changes.
  Exec("UPDATE TPagParcela SET ValorBaixado = 10 WHERE Parcela = 1");
  std::unique_ptr<TContaPagar> lida = zyl::NewRecord<TContaPagar>(kContaPagarPagamento);
  lida->Load(conta->IdDocumento);
  ASSERT_EQ(lida->GetParcelas().Count(), 3);
  lida->GetParcelas().Delete(2);
  lida->GetParcelas().GetParcela(1).Valor = Reais(70);
  lida->Save();
  EXPECT_EQ(Coluna(linhas), (std::vector<std::string>{"1|2027-01-09|30.00|20.00", "2|2027-02-08|70.00|70.00"}));
}

// 5 is paid on every instalment. Deleting the third is then refused with its IdParcela in the
// message, and its row stays.
TEST_F(ContasPagarTest, APaidInstalmentCannotGoNorFallBelowWhatWasPaid) {
  std::unique_ptr<TContaPagar> conta = NovaConta();
  Parcela(*conta, kHoje + 30, 30);
  Parcela(*conta, kHoje + 60, 30);
  Parcela(*conta, kHoje + 90, 40);
  conta->Save();
  const int terceira = Scalar("SELECT IdParcela FROM TPagParcela WHERE Parcela = 3").AsInteger();
  Exec("UPDATE TPagParcela SET ValorBaixado = 5");

  conta->GetParcelas().Delete(2);
  try {
    conta->Save();
    FAIL() << "a paid instalment was deleted";
  } catch (const EErroContaPagar& erro) {
    EXPECT_EQ(
        std::string(erro.what()),
        "Não foi possível gravar a Conta a Pagar!!! \r\nExistem baixas para a parcela " + std::to_string(terceira));
  }
  EXPECT_EQ(Contar("TPagParcela", "IdParcela = " + std::to_string(terceira)), 1);

  // Restoring the third clears the deletion, so the next refusal comes from the first instalment's
  // amount: 4 is below the 5 paid, and the number is shown padded to three digits.
  Parcela(*conta, kHoje + 90, 40);
  conta->GetParcelas().GetParcela(0).Valor = Reais(4);
  try {
    conta->Save();
    FAIL() << "an instalment fell below what was paid";
  } catch (const EErroContaPagar& erro) {
    EXPECT_EQ(std::string(erro.what()),
              "Não foi possível gravar a Conta a Pagar!!! \r\nO valor da parcela 001 é menor "
              "que o valor já baixado\r\nVerifique !!!");
  }
}

// Only instalments marked CancelarPendente that still owe something are cancelled. The second
// becomes S with 0 pending. The third, already settled, stays N, and the unmarked first keeps its
// 50.
TEST_F(ContasPagarTest, MarkedInstalmentsWithSomethingOpenAreCancelled) {
  std::unique_ptr<TContaPagar> conta = NovaConta();
  Parcela(*conta, kHoje + 30, 50);
  Parcela(*conta, kHoje + 60, 50);
  Parcela(*conta, kHoje + 90, 50);
  conta->Save();
  Exec("UPDATE TPagParcela SET ValorBaixado = 50, ValorPendente = 0 WHERE Parcela = 3");
  std::unique_ptr<TContaPagar> lida = zyl::NewRecord<TContaPagar>(kContaPagarPagamento);
  lida->Load(conta->IdDocumento);
  lida->GetParcelas().GetParcela(1).CancelarPendente = true;
  lida->GetParcelas().GetParcela(2).CancelarPendente = true;  // nothing open
  lida->GravarParcelasCanceladas();
  EXPECT_EQ(Coluna("SELECT Parcela || '|' || Cancelado || '|' || CAST(ValorPendente AS NUMERIC(15,2)) FROM TPagParcela "
                   "ORDER BY Parcela"),
            (std::vector<std::string>{"1|N|50.00", "2|S|0.00", "3|N|0.00"}));
  // Written again, a cancelled instalment still owes nothing.
  lida->Save();
  EXPECT_EQ(Texto("SELECT '' || CAST(ValorPendente AS NUMERIC(15,2)) FROM TPagParcela WHERE Parcela = 2"), "0.00");
}

// ---- refusals -------------------------------------------------------------------------------------------

TEST_F(ContasPagarTest, WithTheCheckOnASuppliersNumberIsRefusedTwiceOffItIsWritten) {
  // The first document is saved before the duplicate check is switched on. With the check on, the
  // same supplier and number are refused, naming the number in quotes.
  NovaConta()->Save();
  Parametro(zyl::TParametroEnum::PagChecaDuplicidadeDeDocumento, true);
  try {
    NovaConta()->Save();
    FAIL() << "a second document of the same supplier and number was written";
  } catch (const EErroContaPagar& erro) {
    EXPECT_EQ(std::string(erro.what()),
              "Não foi possível gravar a Conta a Pagar!!! \r\nJá existe Conta a Pagar gravada para o Documento "
              "\"NF-10\"");
  }
  // Another supplier's number, and a number holding a quote, are their own.
  std::unique_ptr<TContaPagar> outro = NovaConta();
  outro->IdFornecedor = kColaborador;
  EXPECT_TRUE(outro->Save());
  std::unique_ptr<TContaPagar> aspas = NovaConta();
  // The quote is kept as part of the number, so this document matches nothing and is written as
  // its own.
  aspas->Documento = "NF-10' OR '1' = '1";
  EXPECT_TRUE(aspas->Save());

  Parametro(zyl::TParametroEnum::PagChecaDuplicidadeDeDocumento, false);
  EXPECT_TRUE(NovaConta()->Save());
  // Two rows carry supplier 3 and number NF-10: the first save and the save after the check was
  // switched off.
  EXPECT_EQ(Contar("TPagDocumento", "IdFornecedor = 3 AND Documento = 'NF-10'"), 2);
}

struct TCasoCredito {
  const char* Text;
  int8_t Origem;
  bool Recusa;
};

class CreditoFornecedorTest : public ContasPagarTest, public ::testing::WithParamInterface<TCasoCredito> {};

// A credit balance of −10 for supplier 3 refuses a payable, but a document that came from an
// incoming invoice is written regardless.
TEST_P(CreditoFornecedorTest, ANegativeCreditBalanceRefusesTheDocumentUnlessItCameFromAnInvoice) {
  Exec("INSERT INTO TPagCreditoMovimento (Empresa, IdMovimento, IdFornecedor, Valor) VALUES (1, 1, 3, -10)");
  std::unique_ptr<TContaPagar> conta = NovaConta(GetParam().Origem);
  if (!GetParam().Recusa) {
    EXPECT_TRUE(conta->Save());
    return;
  }
  try {
    conta->Save();
    FAIL() << "a negative credit balance passed";
  } catch (const EErroContaPagar& erro) {
    EXPECT_EQ(std::string(erro.what()), "Operação abortada !!!\r\nSaldo em crédito do fornecedor insuficiente.");
  }
  // Written before the check: the caller's transaction undoes it.
  EXPECT_EQ(Contar("TPagDocumento"), 1);
}

INSTANTIATE_TEST_SUITE_P(ContaPagar, CreditoFornecedorTest,
                         ::testing::Values(TCasoCredito{"a payable", kContaPagarPagamento, true},
                                           TCasoCredito{"an incoming invoice", kContaPagarNotaEntrada, false}),
                         mardo::test::CaseNameOfText());

// ---- employee postings ----------------------------------------------------------------------------------

struct TCasoColaborador {
  // Text names the case. Lancamentos lists the expected employee rows in IdLancamento order.
  const char* Text;
  int8_t Origem;
  bool Unico;  // parameter 50
  double Pago;
  int Parcelas;
  std::vector<std::string> Lancamentos;
};

class LancamentosDaContaTest : public ContasPagarTest, public ::testing::WithParamInterface<TCasoColaborador> {};

// Each instalment is 50 and falls due on the fifteenth of month i, which the competence of its
// posting follows.
TEST_P(LancamentosDaContaTest, TheEmployeesFileGetsTheWholeValueOrWhatWasPaidAndEachInstalment) {
  const TCasoColaborador& caso = GetParam();
  Parametro(zyl::TParametroEnum::PagLancamentoUnicoColaborador, caso.Unico);
  std::unique_ptr<TContaPagar> conta = NovaConta(caso.Origem);
  conta->IdColaborador = kColaborador;
  conta->SetIdTipoDespesa(8);
  conta->Pago = Reais(caso.Pago);
  for (int i = 1; i <= caso.Parcelas; ++i) Parcela(*conta, zyl::EncodeDate(2027, i, 15), 50);
  conta->Save();
  EXPECT_EQ(Coluna("SELECT Origem || '|' || IdFornecedor || '|' || IdPagDocumento || '|' || Tipo || '|' || "
                   "IdDespesaTipo || '|' || Data || '|' || DataCredito || '|' || Competencia || '|' || CAST(Valor AS "
                   "NUMERIC(15,2)) || '|' || Complemento FROM TColLancamento ORDER BY IdLancamento"),
            caso.Lancamentos);
}

// Traced cases: with the single-posting parameter, one posting carries the whole 100. Without it
// and with no instalments, it is the same single posting. Without it, with 100 paid and two
// instalments, there is one posting for what was paid plus one per instalment, labelled 01/02 and
// 02/02. A purchase writes none.
INSTANTIATE_TEST_SUITE_P(
    ContaPagar, LancamentosDaContaTest,
    ::testing::Values(TCasoColaborador{"one posting when asked",
                                       kContaPagarPagamento,
                                       true,
                                       100,
                                       2,
                                       {"PAG|9|1|D|8|2026-12-10|2026-12-10|12/2026|100.00|MATERIAL DE LIMPEZA"}},
                      TCasoColaborador{"one posting without instalments",
                                       kContaPagarPagamento,
                                       false,
                                       0,
                                       0,
                                       {"PAG|9|1|D|8|2026-12-10|2026-12-10|12/2026|100.00|MATERIAL DE LIMPEZA"}},
                      TCasoColaborador{
                          "what was paid and each instalment",
                          kContaPagarPagamento,
                          false,
                          100,
                          2,
                          {"PAG|9|1|D|8|2026-12-10|2026-12-10|12/2026|100.00|Valor pago a vista / MATERIAL DE LIMPEZA",
                           "PAG|9|1|D|8|2027-01-15|2027-01-15|01/2027|50.00|Parcela 01/02 MATERIAL DE LIMPEZA",
                           "PAG|9|1|D|8|2027-02-15|2027-02-15|02/2027|50.00|Parcela 02/02 MATERIAL DE LIMPEZA"}},
                      TCasoColaborador{"none for a purchase", kContaPagarCompra, true, 0, 0, {}}),
    mardo::test::CaseNameOfText());

// ---- reading and copying --------------------------------------------------------------------------------

TEST_F(ContasPagarTest, TheSearchTextNamesTheDocumentAndItsSupplierCutToTwoHundredCharacters) {
  // The search text joins the id and the requisition, each padded to six digits, the document, the
  // text, the emission date, the supplier id, the supplier's names and tax number.
  std::unique_ptr<TContaPagar> conta = NovaConta();
  conta->IdRequisicao = 12;
  conta->Emissao = zyl::EncodeDate(2026, 12, 3);
  conta->Save();
  EXPECT_EQ(Texto("SELECT Completa FROM TPagDocumento"),
            "000001 000012 NF-10 MATERIAL DE LIMPEZA 03/12/2026 3 ATACADO SUL LTDA ATACADO 11222333000181");

  std::string longo;
  // ç and ã take two bytes each in UTF-8, so each "ção" is 3 characters in 5 bytes. The
  // 20-character prefix leaves room for 180 characters, which is 60 repetitions, or the first 300
  // bytes of longo.
  for (int i = 0; i < 100; ++i) longo += "ção";  // 300 characters
  conta->Complemento = longo;
  const std::string completa = conta->Completa();
  EXPECT_EQ(zyl::Utf8Length(completa), 200u);
  EXPECT_EQ(completa, "000001 000012 NF-10 " + longo.substr(0, 300));  // 180 characters of the text
}

TEST_F(ContasPagarTest, ALoadedDocumentHoldsItsRowAndInstalmentsAndAMissingOneSaysSo) {
  std::unique_ptr<TContaPagar> conta = NovaConta();
  conta->IdColaborador = kColaborador;
  conta->IdPedido = 77;
  Parcela(*conta, kHoje + 30, 60);
  Parcela(*conta, kHoje + 60, 40);
  conta->Save();

  // Loading with an undefined origin takes the origin from the row, which here is a payment.
  // Instalments read back with the document's emission date.
  std::unique_ptr<TContaPagar> lida = zyl::NewRecord<TContaPagar>(kContaPagarIndefinida);
  lida->Load(conta->IdDocumento);
  EXPECT_FALSE(lida->Novo);
  EXPECT_EQ(lida->Origem, kContaPagarPagamento);
  EXPECT_EQ(lida->Documento, "NF-10");
  EXPECT_EQ(lida->IdColaborador, kColaborador);
  EXPECT_EQ(lida->Valor, Reais(100));
  ASSERT_EQ(lida->GetParcelas().Count(), 2);
  EXPECT_EQ(lida->GetParcelas().GetParcela(1).Valor, Reais(40));
  EXPECT_EQ(lida->GetParcelas().GetParcela(1).Emissao, kHoje);

  std::unique_ptr<TParcelaAPagar> parcela = zyl::NewRecord<TParcelaAPagar>();
  parcela->Load(lida->GetParcelas().GetParcela(1).IdParcela);
  EXPECT_EQ(parcela->Parcela, 2);
  EXPECT_EQ(parcela->IdFornecedor, kFornecedor);
  EXPECT_EQ(parcela->QtdeParcela, 2);
  EXPECT_EQ(parcela->Emissao, kHoje);
  EXPECT_EQ(parcela->ValorAtual(), Reais(40));
  // Unlike the document's Load, an instalment's Load of an absent id throws nothing and leaves the
  // fields as they were.
  parcela->Load(999);  // none: nothing changes
  EXPECT_EQ(parcela->Parcela, 2);

  // The copy is deep: its instalments are distinct objects carrying the same values.
  std::unique_ptr<IContaPagar> copia = lida->Copiar();
  auto& copiada = dynamic_cast<TContaPagar&>(*copia);
  EXPECT_EQ(copiada.IdDocumento, lida->IdDocumento);
  ASSERT_EQ(copiada.GetParcelas().Count(), 2);
  EXPECT_NE(&copiada.GetParcelas().GetParcela(0), &lida->GetParcelas().GetParcela(0));
  EXPECT_EQ(copiada.GetParcelas().GetParcela(0).Valor, Reais(60));

  // What made it is read back too, so saving the loaded document keeps it.
  lida->Save();
  EXPECT_EQ(Scalar("SELECT IdPedido FROM TPagDocumento").AsInteger(), 77);

  try {
    lida->Load(999);
    FAIL() << "a missing document loaded";
  } catch (const zyl::ERecordNotFound& erro) {
    EXPECT_EQ(std::string(erro.what()), "Conta a Pagar não encontrada (IdDocumento: 999)!!!");
  }
}

// Origin codes are read case-insensitively, and an unknown code gives −1. CodigoOrigemContaPagar
// maps a kind back to its code.
TEST(OrigemContaPagarTest, CodesReadWithoutRegardToCaseAndAnUnknownOneIsMinusOne) {
  EXPECT_EQ(TipoOrigemContaPagar("cta"), kContaPagarLancamento);
  EXPECT_EQ(TipoOrigemContaPagar("IMP"), kContaPagarImportacao);
  EXPECT_EQ(TipoOrigemContaPagar("XYZ"), -1);
  EXPECT_EQ(CodigoOrigemContaPagar(kContaPagarColaborador), "COL");
}

}  // namespace
}  // namespace vexa::test
