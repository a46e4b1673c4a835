// The financial base on the database: its payment-form lines, the plain record and the reversal of what an
// operation wrote under its register entry.

#include "finance/cash/Cheque.h"
#include "finance/cash/Cheques.h"
#include "finance/cash/Financeiro.h"
#include "finance/receivables/RecebimentoPedido.h"
#include "foundation/util/Clock.h"
#include "foundation/util/DataDeTrabalho.h"
#include "foundation/util/Exception.h"
#include "tests/support/CaseName.h"
#include "tests/support/SessaoTeste.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace vexa {
namespace {

using zyl::Currency;

// Two entries, so a reversal of entry 10 can be shown to leave entry 11 untouched.
constexpr int kRegistro = 10;
constexpr int kOutroRegistro = 11;

// Everything a sale can write under an entry, for the entry given and for another one.
class FinanceiroTest : public mardo::test::SessaoTest {
protected:
  void SetUp() override {
    SessaoTest::SetUp();
    // Every table Operacao writes to is emptied, so the counts in Restante start from zero.
    Limpar({"TRecChequeMovimento", "TRecCheque", "TRegRegistroForma", "TCtaLancamento", "TRecCreditoMovimento",
            "TPagCreditoMovimento", "TRecParcela", "TRecDocumento"});
  }

  // A received cheque, a posting, a customer and a supplier credit movement, a store-credit document with its
  // instalment and the line naming it, all under the entry.
  void Operacao(int registro) {
    // Keys are built as "1" followed by the entry id (110 for entry 10, 111 for entry 11), so two
    // operations never share a key.
    const std::string r = std::to_string(registro);
    std::unique_ptr<TChequesRecebidos> cheques = zyl::NewCollection<TChequesRecebidos>();
    cheques->IdRegistro = registro;
    cheques->IdMovimentoTipo = 3;
    cheques->DescricaoForma = "Registro de pedido";
    std::unique_ptr<TCheque> cheque = zyl::NewRecord<TCheque>();
    cheque->Valor = Currency::FromDouble(150.5);
    cheque->SetVencimento(zyl::EncodeDate(2026, 4, 15));
    cheque->Comp = "018";
    cheque->Banco = "341";
    cheque->Agencia = "1234";
    cheque->Conta = "0012345678";
    cheque->Numero = "000123";
    cheque->Titular.CpfCnpj = "529.982.247-25";
    cheques->AdicionarCheque(std::move(cheque));
    // Saving the collection writes the cheque, its movement and a payment line of 150.5 under the
    // entry.
    cheques->Gravar();
    Exec("INSERT INTO TCtaLancamento (Empresa, IdLancamento, IdRegistro, Valor) VALUES (1, 1" + r + ", " + r + ", 20)");
    Exec("INSERT INTO TRecCreditoMovimento (Empresa, IdMovimento, IdCliente, IdRegistro, Valor) VALUES (1, 1" + r +
         ", 5, " + r + ", 3)");
    Exec("INSERT INTO TPagCreditoMovimento (Empresa, IdMovimento, IdRegistro, Valor) VALUES (1, 1" + r + ", " + r +
         ", 4)");
    Exec("INSERT INTO TRecDocumento (Empresa, IdDocumento, IdRegistro, Valor) VALUES (1, 1" + r + ", " + r + ", 60)");
    Exec("INSERT INTO TRecParcela (Empresa, IdParcela, IdDocumento, IdRegistro, Valor) VALUES (1, 1" + r + ", 1" + r +
         ", " + r + ", 60)");
    // A line of form kind 4 and value kind 2, amount 60, naming the instalment just inserted.
    Exec(
        "INSERT INTO TRegRegistroForma (Empresa, IdRegistroForma, IdRegistro, TipoForma, TipoValor, Valor, "
        "IdParcela) VALUES (1, 1" +
        r + ", " + r + ", 4, 2, 60, 1" + r + ")");
  }
  // What is left of the entry: cheques, movements, postings, customer and supplier credit, valid documents,
  // lines with an instalment, and the lines' total.
  static std::string Restante(int registro) {
    // COALESCE lets entry 0 also match rows whose IdRegistro is NULL.
    const std::string onde = " WHERE COALESCE(IdRegistro, 0) = " + std::to_string(registro);
    std::string texto;
    for (const char* tabela :
         {"TRecCheque", "TRecChequeMovimento", "TCtaLancamento", "TRecCreditoMovimento", "TPagCreditoMovimento"})
      texto += Scalar(std::string("SELECT COUNT(*) FROM ") + tabela + onde).AsString() + "/";
    texto += Scalar("SELECT COUNT(*) FROM TRecDocumento" + onde + " AND Valido = 'S'").AsString() + "/";
    texto += Scalar("SELECT COUNT(IdParcela) FROM TRegRegistroForma" + onde).AsString() + "/";
    // The total is every line of the entry, 150.5 from the cheque plus 60 from the store credit,
    // which gives 210.5.
    return texto + Scalar("SELECT SUM(Valor) FROM TRegRegistroForma" + onde).AsString();
  }

  static TFinanceiroSimples Financeiro(int registro) {
    TFinanceiroSimples financeiro;
    financeiro.IdRegistro = registro;
    return financeiro;
  }

  // The fixed clock sits at noon (0.5 of a day) on 2026-03-10, and DataMovimento keeps only the
  // date part.
  zyl::TClockOverride relogio_{std::make_shared<zyl::TFixedClock>(zyl::EncodeDate(2026, 3, 10) + 0.5)};
};

TEST_F(FinanceiroTest, ReversingRemovesWhatTheEntryWroteAndKeepsItsLines) {
  Operacao(kRegistro);
  Operacao(kOutroRegistro);
  EXPECT_EQ(Restante(kRegistro), "1/1/1/1/1/1/1/210.5");

  // A bare TFinanceiroSimples that carries only the entry id is enough to reverse everything
  // written under it.
  Financeiro(kRegistro).Estornar();
  // The lines keep their amounts and lose their instalments; the document stays, invalid.
  EXPECT_EQ(Restante(kRegistro), "0/0/0/0/0/0/0/210.5");
  EXPECT_EQ(Scalar("SELECT Valido FROM TRecDocumento WHERE IdRegistro = 10").AsString(), "N");
  EXPECT_EQ(Restante(kOutroRegistro), "1/1/1/1/1/1/1/210.5");
}

// Entry 0 means no entry, so reversing it touches none of the rows written with 0.
TEST_F(FinanceiroTest, EntryZeroReversesNothing) {
  Operacao(0);
  Financeiro(0).Estornar();
  EXPECT_EQ(Restante(0), "1/1/1/1/1/1/1/210.5");
}

// Text names the case, and Mensagem must equal what() exactly.
struct CasoRecusa {
  const char* Text;
  std::function<void()> Depois;  // what happened after the operation
  const char* Mensagem;
};

class EstornoRecusadoTest : public FinanceiroTest, public ::testing::WithParamInterface<CasoRecusa> {};

// Each case changes something after the operation. The reversal must then throw with the case's
// message and leave every count and the total as they were.
TEST_P(EstornoRecusadoTest, RefusesBeforeChangingAnything) {
  Operacao(kRegistro);
  GetParam().Depois();
  try {
    Financeiro(kRegistro).Estornar();
    FAIL() << "the reversal went through";
  } catch (const zyl::ZylException& e) {
    EXPECT_STREQ(e.what(), GetParam().Mensagem);
  }
  EXPECT_EQ(Restante(kRegistro), "1/1/1/1/1/1/1/210.5");
}

INSTANTIATE_TEST_SUITE_P(
    Casos, EstornoRecusadoTest,
    ::testing::Values(
        CasoRecusa{"cheque depositado depois",
                   [] {
                     // A movement of kind 19 on the same cheque, saved under entry 0, stands for a
                     // later movement that did not come from this operation.
                     std::unique_ptr<TCheque> cheque =
                         TCheque::LocalizarPorId(zyl::QueryScalar("SELECT IdCheque FROM TRecCheque").AsInteger());
                     std::unique_ptr<TMovimentoCheque> deposito = zyl::NewRecord<TMovimentoCheque>(19, cheque.get());
                     deposito->IdRegistro = 0;
                     deposito->Save();
                   },
                   "Não é possível cancelar a operação !!!\r\nHouve movimentação com cheque abaixo após esta "
                   "operação.\r\nComp......: 018\r\nBanco.....: 341\r\nAgencia...: 1234\r\nConta.....: "
                   "0012345678\r\nNr Cheque.: 000123\r\nValor.....: 150,50\r\nVencimento: 15/04/2026\r\n"
                   "Cpf/Cnpj..: 529.982.247-25"},
        CasoRecusa{"parcela recebida em parte",
                   [] { zyl::ExecuteSQL("UPDATE TRecParcela SET ValorBaixado = 0.01 WHERE IdRegistro = 10"); },
                   "Não é possível cancelar a operação !!!\r\nHouve recebimento no contas a receber gerado por esta "
                   "operacao."}),
    mardo::test::CaseNameOfText());

// TRecebimentoPedido stamps its line with its own entry and order (10, 77). The amount may be
// negative. TFinanceiroSimples writes a line of kinds 11/17 for the amount without finance only
// (30, not the 35 total) and writes no order.
TEST_F(FinanceiroTest, LinesTakeTheEntryAndTheReceiptsOrder) {
  TRecebimentoPedido recebimento;
  recebimento.IdRegistro = kRegistro;
  recebimento.SetIdPedido(77);
  recebimento.GravarFormaRegistro(5, 11, "Troco deixado como crédito", Currency::FromDouble(-2.5));

  TFinanceiroSimples simples = Financeiro(kOutroRegistro);
  simples.ValorOutros = Currency::FromInt(5);
  EXPECT_TRUE(simples.Save());  // nothing without financial entry: no line
  simples.SetValorSemFinanceiro(Currency::FromInt(30));
  EXPECT_EQ(simples.ValorTotal(), Currency::FromInt(35));
  simples.Save();

  zyl::IQueryPtr query = zyl::NewQuery();
  query->Open(
      "SELECT IdRegistro, TipoForma, TipoValor, Descricao, Valor, COALESCE(IdPedido, 0) FROM "
      "TRegRegistroForma ORDER BY IdRegistroForma");
  std::string linhas;
  for (; !query->Eof(); query->Next()) {
    // Each row's fields are joined with "|", and rows end with a newline.
    for (size_t i = 0; i < query->Fields().size(); ++i) linhas += (i ? "|" : "") + query->Fields()[i].AsString();
    linhas += "\n";
  }
  EXPECT_EQ(linhas,
            "10|5|11|Troco deixado como crédito|-2.5|77\n"
            "11|11|17|Recebimento sem financeiro|30|0\n");
}

// DataMovimento follows the working date once one is set and falls back to the clock's date after
// an empty TDateTime clears it. TRecebimentoPedido's DataLancamento follows the same date.
TEST_F(FinanceiroTest, TheMovementDateIsTheWorkingDateOrToday) {
  EXPECT_EQ(TFinanceiroSimples().DataMovimento, zyl::EncodeDate(2026, 3, 10));
  zyl::SetDataDeTrabalho(zyl::EncodeDate(2026, 2, 27));
  EXPECT_EQ(TFinanceiroSimples().DataMovimento, zyl::EncodeDate(2026, 2, 27));
  EXPECT_EQ(TRecebimentoPedido().DataLancamento, zyl::EncodeDate(2026, 2, 27));
  zyl::SetDataDeTrabalho(zyl::TDateTime());
  EXPECT_EQ(TFinanceiroSimples().DataMovimento, zyl::EncodeDate(2026, 3, 10));
}

}  // namespace
}  // namespace vexa
