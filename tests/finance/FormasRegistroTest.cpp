/*
 * Checks TotaisFormasRegistroPorTipo, which adds the payment lines of one entry of one company
 * into per-kind totals and reports whether any line was found. Each case clears TRegRegistroForma
 * and inserts rows through Linha, whose defaults are entry 70 of company 1.
 */
#include "finance/FormasRegistro.h"
#include "tests/support/SessaoTeste.h"

#include <gtest/gtest.h>

#include <string>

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
    // Valor and cartaoTipo go into the SQL as raw text, so the default "NULL" leaves the card kind
    // empty.
    Exec(
        "INSERT INTO TRegRegistroForma (Empresa, IdRegistroForma, IdRegistro, Valor, TipoForma, TipoValor, "
        "cartao_tipo) VALUES (" +
        std::to_string(empresa) + ", " + std::to_string(id) + ", " + std::to_string(registro) + ", " + valor + ", " +
        std::to_string(tipoForma) + ", " + std::to_string(tipoValor) + ", " + cartaoTipo + ")");
  }
};

// Cash is 50 − 5 = 45. Card lines of kind 1 make credit 30, and kinds 0, 2 and empty make debit 15
// + 4 + 3 = 22. The rows of entry 71 and company 2 are left out.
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
  auto texto = [](zyl::Currency valor) { return valor.ToSqlText(); };
  EXPECT_EQ(texto(totais.Dinheiro) + " " + texto(totais.ChequeVista) + " " + texto(totais.ChequePrazo) + " " +
                texto(totais.Crediario) + " " + texto(totais.CartaoCredito) + " " + texto(totais.CartaoDebito) + " " +
                texto(totais.Convenio) + " " + texto(totais.Pix),
            "45 10 20 7 30 22 8 12");
}

TEST_F(FormasRegistroTest, AnEntryWithoutLinesAnswersFalseAndZeros) {
  TTotaisFormasRegistro totais;
  totais.Dinheiro = zyl::Currency::FromInt(5);
  // With no lines the result is false and the preset 5 in cash is reset to zero, so callers get
  // zeros, not leftovers.
  EXPECT_FALSE(TotaisFormasRegistroPorTipo(1, 70, totais));
  EXPECT_EQ(totais.Dinheiro, zyl::Currency());
}

}  // namespace
}  // namespace vexa
