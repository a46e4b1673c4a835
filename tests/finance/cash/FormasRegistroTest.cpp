/*
 * Tests the payment-form lines of a register entry. The SQL helpers add one company's and one
 * entry's lines up by kind. TFormasRegistro does the same sorting in memory as lines are added to
 * it. Lines, including change, card transactions and Pix transactions, are written with Gravar and
 * read back with CarregarPorRegistro or CriarPorPedido. Rows come either from raw inserts through
 * Linha or from TFormasRegistro itself, and TRegRegistroForma is emptied before each test.
 */
#include "finance/cash/FormasRegistro.h"
#include "tests/support/CaseName.h"
#include "tests/support/SessaoTeste.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>

namespace vexa {
namespace {

class FormasRegistroTest : public mardo::test::SessaoTest {
protected:
  void SetUp() override {
    SessaoTest::SetUp();
    Limpar({"TRegRegistroForma"});
  }

  // A line of entry 70 of company 1 (another entry or company with the last arguments).
  static void Linha(int id, const char* valor, int tipoForma, int tipoValor, const char* cartaoTipo = "NULL",
                    int registro = 70, int empresa = 1) {
    // valor and cartaoTipo go into the SQL as raw text, so a negative amount or "NULL" can be
    // written as is.
    Exec(
        "INSERT INTO TRegRegistroForma (Empresa, IdRegistroForma, IdRegistro, Valor, TipoForma, TipoValor, "
        "cartao_tipo) VALUES (" +
        std::to_string(empresa) + ", " + std::to_string(id) + ", " + std::to_string(registro) + ", " + valor + ", " +
        std::to_string(tipoForma) + ", " + std::to_string(tipoValor) + ", " + cartaoTipo + ")");
  }
};

// Traced sums: cash 50-5=45. Cheque 2/3 is 10 and 2/4 is 20. Credit sale 4/2 is 7. Card kind 1 is
// credit, 30. Debit is 15+4+3=22. Arrangement 10/16 is 8 and Pix 15/21 is 12. The two 99 lines
// fall outside entry 70 of company 1.
TEST_F(FormasRegistroTest, TheEntrysLinesAddUpByKind) {
  Linha(1, "50", 1, 1);
  Linha(2, "-5", 1, 1);  // change given
  Linha(3, "10", 2, 3);
  Linha(4, "20", 2, 4);
  Linha(5, "7", 4, 2);
  Linha(6, "30", 3, 5, "1");
  Linha(7, "15", 3, 5, "0");
  Linha(8, "4", 3, 5, "2");  // a voucher card counts as debit
  Linha(9, "3", 3, 5);       // so does a card line without kind
  Linha(10, "8", 10, 16);
  Linha(11, "12", 15, 21);
  Linha(12, "99", 1, 1, "NULL", 71);     // another entry
  Linha(13, "99", 1, 1, "NULL", 70, 2);  // another company

  TTotaisFormasRegistro totais;
  ASSERT_TRUE(TotaisFormasRegistroPorTipo(1, 70, totais));
  // ToSqlText prints whole amounts without decimals, which is why the expected string reads "45 10
  // 20 7 30 22 8 12".
  auto texto = [](zyl::Currency valor) { return valor.ToSqlText(); };
  EXPECT_EQ(texto(totais.Dinheiro) + " " + texto(totais.ChequeVista) + " " + texto(totais.ChequePrazo) + " " +
                texto(totais.Crediario) + " " + texto(totais.CartaoCredito) + " " + texto(totais.CartaoDebito) + " " +
                texto(totais.Convenio) + " " + texto(totais.Pix),
            "45 10 20 7 30 22 8 12");
}

// The totals are reset before they are filled, so the 5 preset in Dinheiro comes back as zero. An
// entry with no lines still answers true. TotalFormasRegistro sums signed amounts: 50-20=30.
TEST_F(FormasRegistroTest, AnEntryWithoutLinesAnswersTrueAndZeros) {
  TTotaisFormasRegistro totais;
  totais.Dinheiro = zyl::Currency::FromInt(5);
  EXPECT_TRUE(TotaisFormasRegistroPorTipo(1, 70, totais));
  EXPECT_EQ(totais.Dinheiro, zyl::Currency());
  EXPECT_EQ(TotalFormasRegistro(1, 70), zyl::Currency());
  Linha(1, "50", 1, 1);
  Linha(2, "-20", 1, 1);
  EXPECT_EQ(TotalFormasRegistro(1, 70), zyl::Currency::FromInt(30));
}

struct TCasoTotal {
  std::string Text;
  uint8_t TipoForma;
  uint8_t TipoValor;
  uint8_t TipoCartao;
  std::string Totais;  // dinheiro cheque convenio crediario credito debito pix ticket valetroco
};

class TotalEmMemoriaTest : public FormasRegistroTest, public ::testing::WithParamInterface<TCasoTotal> {};

// One line of amount 1 is added, and each total becomes '1' if it is nonzero. The string then
// shows which totals that line fed.
TEST_P(TotalEmMemoriaTest, ALineAddsToItsKindsTotal) {
  const TCasoTotal& caso = GetParam();
  TFormasRegistro formas;
  auto forma = zyl::NewRecord<TFormaRegistro>();
  forma->TipoForma = caso.TipoForma;
  forma->TipoValor = caso.TipoValor;
  forma->Cartao.Tipo = caso.TipoCartao;
  forma->Valor = zyl::Currency::FromInt(1);
  formas.Adicionar(std::move(forma));
  std::string totais;
  for (zyl::Currency total : {formas.TotalDinheiro, formas.TotalCheque, formas.TotalConvenio, formas.TotalCrediario,
                              formas.TotalCartaoCredito, formas.TotalCartaoDebito, formas.TotalPix, formas.TotalTicket,
                              formas.TotalValeTroco})
    totais += total == zyl::Currency() ? '0' : '1';
  EXPECT_EQ(totais, caso.Totais);
  EXPECT_EQ(formas.Count(), 1);
}

// Kinds 9/15 count as cheque and 5/10 as credit sale. Pix counts with value kind 21 or 18. Kinds
// 12/18 and 5/11 feed none of the nine totals.
INSTANTIATE_TEST_SUITE_P(
    Linhas, TotalEmMemoriaTest,
    ::testing::Values(
        TCasoTotal{"dinheiro 1 1", 1, 1, 0, "100000000"}, TCasoTotal{"cheque 2 3", 2, 3, 0, "010000000"},
        TCasoTotal{"cheque prazo 2 4", 2, 4, 0, "010000000"}, TCasoTotal{"cheque 15", 9, 15, 0, "010000000"},
        TCasoTotal{"convenio 10 16", 10, 16, 0, "001000000"}, TCasoTotal{"crediario 4 2", 4, 2, 0, "000100000"},
        TCasoTotal{"credito 5 10", 5, 10, 0, "000100000"}, TCasoTotal{"cartao credito", 3, 5, 1, "000010000"},
        TCasoTotal{"cartao debito", 3, 5, 0, "000001000"},
        // The same rule as the totals in SQL: every kind but credit is debit.
        TCasoTotal{"cartao voucher", 3, 5, 2, "000001000"}, TCasoTotal{"pix 15 21", 15, 21, 0, "000000100"},
        TCasoTotal{"pix 15 18", 15, 18, 0, "000000100"}, TCasoTotal{"conta 12 18", 12, 18, 0, "000000000"},
        TCasoTotal{"ticket 13 19", 13, 19, 0, "000000010"}, TCasoTotal{"vale troco 7 13", 7, 13, 0, "000000001"},
        TCasoTotal{"credito concedido 5 11", 5, 11, 0, "000000000"}),
    mardo::test::CaseNameOfText());

// Entry 70 of company 1 is tied to order 5, so CriarPorPedido(5) finds the lines written under it
// and order 6 finds none.
class FormasGravadasTest : public FormasRegistroTest {
protected:
  void SetUp() override {
    FormasRegistroTest::SetUp();
    Limpar({"TRegRegistro", "TPixTransacao"});
    Exec("INSERT INTO TRegRegistro (Empresa, IdRegistro, IdPedido) VALUES (1, 70, 5)");
  }
  static std::unique_ptr<TFormaRegistro> Dinheiro(int valor) {
    auto forma = zyl::NewRecord<TFormaRegistro>();
    forma->TipoForma = kFormaDinheiro;
    forma->TipoValor = 1;
    forma->Valor = zyl::Currency::FromInt(valor);
    return forma;
  }
};

// ValorTroco is zero before any line. With 50, -5, 30, -20 it is 20, the last negative line as a
// positive amount, not the 25 of both. Cash totals 50-5+30-20=55. Read back, the lines give the
// same values.
TEST_F(FormasGravadasTest, TheChangeIsTheLastNegativeLineInWritingOrder) {
  TFormasRegistro formas;
  formas.IdRegistro = 70;
  EXPECT_EQ(formas.ValorTroco(), zyl::Currency());
  for (int valor : {50, -5, 30, -20}) formas.Adicionar(Dinheiro(valor));
  formas.Gravar();
  EXPECT_EQ(formas.ValorTroco(), zyl::Currency::FromInt(20));

  TFormasRegistro lidas;
  lidas.CarregarPorRegistro(70);
  ASSERT_EQ(lidas.Count(), 4);
  EXPECT_EQ(lidas.ValorTroco(), zyl::Currency::FromInt(20));
  EXPECT_EQ(lidas.TotalDinheiro, zyl::Currency::FromInt(55));
  EXPECT_EQ(TFormasRegistro::CriarPorPedido(5)->Count(), 4);
  EXPECT_EQ(TFormasRegistro::CriarPorPedido(6)->Count(), 0);
}

// Setting a card transaction makes the line form kind 3 and value kind 5. The acquirer CNPJ is
// stored and read back with its punctuation stripped. The credit type reads back as 1, and the 150
// goes to the credit card total.
TEST_F(FormasGravadasTest, ACardLineKeepsItsTransactionWithTheCnpjAsDigits) {
  RTransacaoCartao cartao;
  cartao.Valor = 150;
  cartao.Tipo = kCartaoCredito;
  cartao.Bandeira = 1;
  cartao.FormaCaptura = 2;
  cartao.QtdeParcela = 3;
  cartao.NSU = "000987";
  cartao.NumeroAutorizacao = "XY12";
  cartao.Adquirente = RAdquirente{"STONE", "16.501.555/0001-57", {}};
  TFormasRegistro formas;
  formas.IdRegistro = 70;
  auto forma = zyl::NewRecord<TFormaRegistro>();
  forma->SetTransacaoCartao(cartao);
  formas.Adicionar(std::move(forma));
  formas.Gravar();

  EXPECT_EQ(Scalar("SELECT cnpj_adquirente || '|' || TipoForma || '|' || TipoValor || '|' || QtdeParcela "
                   "FROM TRegRegistroForma WHERE IdRegistro = 70")
                .AsString(),
            "16501555000157|3|5|3");
  TFormasRegistro lidas;
  lidas.CarregarPorRegistro(70);
  ASSERT_EQ(lidas.Count(), 1);
  const RTransacaoCartao& lido = lidas.GetItem(0).Cartao;
  EXPECT_EQ(lido.NSU + "|" + lido.NumeroAutorizacao + "|" + lido.Adquirente.CNPJ, "000987|XY12|16501555000157");
  // Valor is compared as the double 150.0, and QtdeParcela as a plain int.
  EXPECT_EQ(std::make_tuple(lido.Tipo, lido.Bandeira, lido.FormaCaptura, lido.QtdeParcela, lido.Valor),
            std::make_tuple(uint8_t{1}, uint8_t{1}, uint8_t{2}, 3, 150.0));
  EXPECT_EQ(lidas.TotalCartaoCredito, zyl::Currency::FromInt(150));
}

// The Pix transaction row is inserted directly and loaded through PSP 3 and account 7. The first
// line reads back as kind Pix with the transaction's id, TxId, key and account. The cash line that
// follows has an empty transaction id, and TotalPix holds only the 12.5.
TEST_F(FormasGravadasTest, APixLineComesBackWithItsTransaction) {
  Exec(
      "INSERT INTO TPixTransacao (Id, IdPSP, IdContaFinanceira, TxId, Valor, ChavePix, Status) "
      "VALUES ('pix-1', 3, 7, 'TX42', 12.5, 'chave@pix', 'ATIVA')");
  auto transacao = zyl::NewRecord<TTransacaoPix>(3, 7);
  transacao->CarregarPorId("pix-1");
  TFormasRegistro formas;
  formas.IdRegistro = 70;
  auto forma = zyl::NewRecord<TFormaRegistro>();
  forma->SetTransacaoPix(*transacao);
  formas.Adicionar(std::move(forma));
  formas.Adicionar(Dinheiro(3));
  formas.Gravar();

  TFormasRegistro lidas;
  lidas.CarregarPorRegistro(70);
  ASSERT_EQ(lidas.Count(), 2);
  const TFormaRegistro& pix = lidas.GetItem(0);
  EXPECT_EQ(pix.TipoForma, kFormaPix);
  EXPECT_EQ(pix.TransacaoPix().Id + "|" + pix.TransacaoPix().TxId + "|" + pix.TransacaoPix().ChavePix,
            "pix-1|TX42|chave@pix");
  EXPECT_EQ(pix.TransacaoPix().IdConta, 7);
  EXPECT_EQ(lidas.GetItem(1).TransacaoPix().Id, "");
  EXPECT_EQ(lidas.TotalPix, zyl::Currency::FromDouble(12.5));
}

}  // namespace
}  // namespace vexa
