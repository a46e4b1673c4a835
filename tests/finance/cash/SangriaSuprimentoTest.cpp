// Withdrawals and supplies on the database: the entry, its lines, the cheques' movements and the posting,
// and their cancellation.

#include "finance/cash/Cheque.h"
#include "finance/cash/RegistroFinanceiro.h"
#include "finance/cash/SangriaSuprimento.h"
#include "foundation/util/DateTime.h"
#include "foundation/util/Exception.h"
#include "tests/support/SessaoTeste.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace vexa {
namespace {

using zyl::Currency;

// Fixture for withdrawals and supplies. Account 1 is the default cash box, and the parameters bind
// operation 327 (credit) to withdrawal and 328 (debit) to supply, matching the operation ids in
// the expected postings.
class SangriaSuprimentoTest : public mardo::test::SessaoComParametrosTest {
protected:
  void SetUp() override {
    SessaoComParametrosTest::SetUp();
    Limpar({"TCtaLancamento", "TCtaConta", "TCtaOperacao", "TRecChequeMovimento", "TRecCheque", "TRegRegistroForma",
            "TRegRegistro"});
    Exec("INSERT INTO TCtaConta (Empresa, IdConta, Tipo, Descricao) VALUES (1, 1, 0, 'CAIXA')");
    Exec(
        "INSERT INTO TCtaOperacao (Empresa, IdOperacao, DebitoCredito, TipoOperacao, Descricao) VALUES "
        "(1, 327, 'C', 0, 'SANGRIA')");
    Exec(
        "INSERT INTO TCtaOperacao (Empresa, IdOperacao, DebitoCredito, TipoOperacao, Descricao) VALUES "
        "(1, 328, 'D', 0, 'SUPRIMENTO')");
    Parametro(zyl::TParametroEnum::RegOperacaoSangria, 327);
    Parametro(zyl::TParametroEnum::RegOperacaoSuprimento, 328);
    Parametro(zyl::TParametroEnum::GerCaixaPadrao, 1);
  }

  // A post-dated cheque of 30.00, received into the register.
  static std::unique_ptr<TCheque> ChequeRecebido() {
    auto cheque = zyl::NewRecord<TCheque>();
    cheque->Valor = Currency::FromInt(30);
    cheque->Tipo = "P";
    cheque->Numero = "000777";
    cheque->Save();
    zyl::NewRecord<TMovimentoCheque>(3, cheque.get())->Save();
    return TCheque::LocalizarPorId(cheque->IdCheque);
  }

  static std::string Texto(const std::string& sql) { return Scalar(sql).AsString(); }
  // Renders an entry's posting as "account/operation/type/cash/cheque/origin/complement/period",
  // read by entry id.
  static std::string Lancamento(int idRegistro) {
    return Texto(
        "SELECT IdConta || '/' || IdOperacao || '/' || Tipo || '/' || Dinheiro || '/' || Cheque || '/' || Origem || "
        "'/' || Complemento || '/' || IdPeriodo FROM TCtaLancamento WHERE IdRegistro = " +
        std::to_string(idRegistro));
  }
};

// A supply of 35 in period 6 writes an entry of kind 5 with one cash line. It also writes a debit
// posting on operation 328 whose complement is the description in upper case.
TEST_F(SangriaSuprimentoTest, ASupplyIsItsCashAndItsCancellationTurnsThePostingAround) {
  auto suprimento = zyl::NewRecord<TSangriaSuprimento>();
  suprimento->Tipo = kRegistroSuprimento;
  suprimento->IdPeriodo = 6;
  suprimento->Descricao = "Troco do dia";
  suprimento->Valor = Currency::FromInt(35);
  suprimento->Save();
  const std::string id = std::to_string(suprimento->IdRegistro);

  EXPECT_EQ(Texto("SELECT TipoRegistro || '/' || Valor || '/' || IdPeriodo FROM TRegRegistro WHERE IdRegistro = " + id),
            "5/35.0000/6");
  EXPECT_EQ(Texto("SELECT TipoForma || '/' || TipoValor || '/' || Descricao || '/' || Valor FROM TRegRegistroForma "
                  "WHERE IdRegistro = " +
                  id),
            "1/1/Suprimento em dinheiro/35.0000");
  EXPECT_EQ(Lancamento(suprimento->IdRegistro), "1/328/D/35.0000/0.0000/REG/TROCO DO DIA/6");

  // After cancellation, the posting read for the entry shows C instead of D and the cancellation
  // text, with the same amounts and period.
  TSangriaSuprimento::Cancelar(6, suprimento->IdRegistro, kRegistroSuprimento);
  EXPECT_EQ(Lancamento(suprimento->IdRegistro),
            "1/328/C/35.0000/0.0000/REG/CANCELAMENTO DE SUPRIMENTO DA REGISTRADORA/6");
}

TEST_F(SangriaSuprimentoTest, AWithdrawalOfCashAndAChequeMovesBothIntoTheCashBox) {
  // No Tipo is set here; the saved entry comes out as kind 4, a withdrawal.
  auto sangria = zyl::NewRecord<TSangriaSuprimento>();
  sangria->Descricao = "Sangria";
  sangria->Valor = Currency::FromInt(50);
  sangria->Cheques().Adicionar(ChequeRecebido());
  // The total adds cash and cheques: 50 cash plus the 30.00 cheque gives 80, which becomes the
  // entry's value.
  EXPECT_EQ(sangria->ValorTotal(), Currency::FromInt(80));
  sangria->Save();
  const std::string id = std::to_string(sangria->IdRegistro);

  EXPECT_EQ(Texto("SELECT TipoRegistro || '/' || Valor FROM TRegRegistro WHERE IdRegistro = " + id), "4/80.0000");
  // Withdrawal lines are stored as negatives, in the order they were added: -50 for cash, then -30
  // for the post-dated cheque.
  EXPECT_EQ(Texto("SELECT LIST(Descricao || '=' || Valor, ';') FROM (SELECT Descricao, Valor FROM TRegRegistroForma "
                  "WHERE IdRegistro = " +
                  id + " ORDER BY IdRegistroForma)"),
            "Sangria em dinheiro=-50.0000;Sangria de cheque a prazo=-30.0000");
  // The cheque gets a movement of type 12 into account 1 and location 1, linked to the entry.
  EXPECT_EQ(Texto("SELECT Mov.IdMovimentoTipo || '/' || Mov.IdConta || '/' || Chq.Localizacao FROM "
                  "TRecChequeMovimento Mov JOIN TRecCheque Chq ON Chq.IdCheque = Mov.IdCheque WHERE Mov.IdRegistro = " +
                  id),
            "12/1/1");
  EXPECT_EQ(Lancamento(sangria->IdRegistro), "1/327/C/50.0000/30.0000/REG/SANGRIA/0");

  // Cancelled while the cheque is still in hand: it goes back to the register.
  TSangriaSuprimento::Cancelar(0, sangria->IdRegistro, kRegistroSangria);
  EXPECT_EQ(Lancamento(sangria->IdRegistro), "1/327/D/50.0000/30.0000/REG/CANCELAMENTO DE SANGRIA DA REGISTRADORA/0");
  // After cancellation, the cheque's last movement is of type 35 and its location is back to 0.
  EXPECT_EQ(Texto("SELECT Mov.IdMovimentoTipo || '/' || Chq.Localizacao FROM TRecCheque Chq JOIN TRecChequeMovimento "
                  "Mov ON Mov.IdMovimento = Chq.IdUltimoMovimento"),
            "35/0");
}

TEST_F(SangriaSuprimentoTest, AWithdrawalWhoseChequeLeftCannotBeCancelled) {
  auto sangria = zyl::NewRecord<TSangriaSuprimento>();
  sangria->Cheques().Adicionar(ChequeRecebido());
  sangria->Save();
  const int32_t idCheque = sangria->Cheques().GetItem(0).IdCheque;
  // A later movement of type 19 is recorded on the cheque. Cancelling then throws, and no type-35
  // movement is written.
  zyl::NewRecord<TMovimentoCheque>(19, TCheque::LocalizarPorId(idCheque).get())->Save();

  try {
    TSangriaSuprimento::Cancelar(0, sangria->IdRegistro, kRegistroSangria);
    FAIL() << "cancelled";
  } catch (const zyl::ZylException& e) {
    EXPECT_STREQ(e.what(), "Ação cancelada !!!\r\nOs cheques utilizados na transação não estão mais disponíveis");
  }
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TRecChequeMovimento WHERE IdMovimentoTipo = 35").AsInteger(), 0);
}

TEST_F(SangriaSuprimentoTest, NothingToMoveIsRefused) {
  // A withdrawal with neither cash nor cheques fails validation, and no entry row is left behind.
  auto sangria = zyl::NewRecord<TSangriaSuprimento>();
  try {
    sangria->Save();
    FAIL() << "saved";
  } catch (const zyl::EValidationError& e) {
    EXPECT_STREQ(e.what(), "Informe o valor da operação");
  }
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TRegRegistro").AsInteger(), 0);
}

}  // namespace
}  // namespace vexa
