/*
 * Checks how a scale label's digits give its total, and how DecodificarEtiquetaPreco turns that
 * total and a unit price into a reading of total, quantity and price. DigitosCodigo sets the
 * session parameter for the product code's length before each read, so the start of the value part
 * moves with it.
 */
#include "catalog/products/EtiquetaBalanca.h"
#include "foundation/util/ValueErrors.h"
#include "tests/support/SessaoTeste.h"

#include <gtest/gtest.h>

namespace vexa {
namespace {

class EtiquetaBalancaTest : public mardo::test::SessaoComParametrosTest {
protected:
  static void DigitosCodigo(int digitos) { Parametro(zyl::TParametroEnum::VdaTamanhoCodigoBalanca, digitos); }
  static zyl::Currency Reais(double valor) { return zyl::Currency::FromDouble(valor); }
};

TEST_F(EtiquetaBalancaTest, TotalFollowsTheProductCode) {
  DigitosCodigo(5);
  // With 5 code digits the leading 2 and 12345 are skipped and the last digit dropped, which
  // leaves 009876, read as cents: 98.76.
  EXPECT_EQ(ValorEtiqueta("2123450098763"), Reais(98.76));
  DigitosCodigo(4);
  // With 4 code digits the value is 0012345, so 123.45.
  EXPECT_EQ(ValorEtiqueta("2123400123457"), Reais(123.45));
  EXPECT_EQ(ValorEtiqueta("21234999999999999"), Reais(99999999.99));  // at most 10 digits of value
}

TEST_F(EtiquetaBalancaTest, DefaultProductCodeHasFourDigits) {
  TLeituraBalanca leitura;
  DecodificarEtiquetaPreco("2123400123457", leitura, Reais(49.90));
  EXPECT_EQ(leitura.Total, Reais(123.45));
  // The quantity is the total divided by the unit price.
  EXPECT_DOUBLE_EQ(leitura.Quantidade, 123.45 / 49.90);
  EXPECT_EQ(leitura.PrecoUnitario, Reais(49.90));
}

TEST_F(EtiquetaBalancaTest, ZeroUnitPriceAndUnreadableValueFail) {
  TLeituraBalanca leitura;
  try {
    DecodificarEtiquetaPreco("2123400123457", leitura, zyl::Currency());
    FAIL();
  } catch (const zyl::EZeroDivide& e) {
    EXPECT_STREQ(e.what(), "Divisão Por Zero!");
  }
  EXPECT_THROW(ValorEtiqueta("2123400A23457"), zyl::EConvertError);
  EXPECT_THROW(ValorEtiqueta("21234"), zyl::EConvertError);  // no value part at all
}

TEST_F(EtiquetaBalancaTest, ZeroTotalGivesNoQuantityAndKeepsThePrice) {
  TLeituraBalanca leitura;
  DecodificarEtiquetaPreco("2123400000007", leitura, Reais(49.90));
  EXPECT_EQ(leitura.Total, zyl::Currency());
  // A zero total gives quantity 0 instead of a division.
  EXPECT_DOUBLE_EQ(leitura.Quantidade, 0);
  EXPECT_EQ(leitura.PrecoUnitario, Reais(49.90));
}

}  // namespace
}  // namespace vexa
