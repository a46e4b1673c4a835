/*
 * Exercises TParcelamento turning a payment condition and an amount into instalments: equal
 * monthly parts with the cents pushed to the first or rounded to the even cent, percentage shares
 * with day offsets, purchase-day periods, weekly and start-date due dates, and the copying,
 * editing and redistributing of instalments. The fixture installs a fixed clock that the tests
 * move with Hoje, and makes the server's clock follow it. The tests set the condition's type, main
 * form and count through Condicao, build a plan from *condicao_, and fill it with GerarParcelas.
 */
#include "finance/receivables/Parcelamento.h"

#include "catalog/sales/CondicaoPagto.h"
#include "foundation/data/DatabaseSchema.h"
#include "foundation/util/Clock.h"
#include "foundation/util/Dates.h"
#include "tests/support/SessaoTeste.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace vexa {
namespace {

using zyl::Currency;
using zyl::TParametroEnum;

Currency Reais(double valor) {
  return Currency::FromDouble(valor);
}

// The server's clock follows the fixed clock: measured against it at the real time, then moved.
class ParcelamentoTest : public mardo::test::SessaoComParametrosTest {
protected:
  void SetUp() override {
    SessaoComParametrosTest::SetUp();
    // The member initialisers have already installed the fixed clock, so resetting and reading the
    // server time here measures it against that clock.
    zyl::ResetServerNow();
    zyl::ServerNow();
    // Defaults for every test: due dates stay where they were computed and cents are adjusted; a
    // test that needs otherwise sets these again.
    Parametro(TParametroEnum::RecControlaDiaUtil, false);
    Parametro(TParametroEnum::RecAjustaCentavos, true);
  }
  void TearDown() override {
    zyl::ResetServerNow();
    SessaoComParametrosTest::TearDown();
  }

  // Noon of that day, far from the measuring error.
  void Hoje(int ano, int mes, int dia) { relogio_->Set(zyl::EncodeDateTime(ano, mes, dia, 12, 0, 0)); }

  // Only the three fields every test varies are set; Parcelas, DataPartida and the rest keep
  // whatever earlier steps left on the shared record.
  void Condicao(uint8_t tipo, uint8_t forma, int quantidade = 0) {
    condicao_->Tipo = tipo;
    condicao_->FormaPrincipal = forma;
    condicao_->QtdeParcela = quantidade;
  }

  // Amounts in instalment order as doubles, so expectations can be plain brace lists.
  static std::vector<double> Valores(const TParcelamento& plano) {
    std::vector<double> valores;
    for (int i = 0; i < plano.GetQtdeParcelas(); ++i) valores.push_back(plano.GetParcela(i).Valor.ToDouble());
    return valores;
  }
  static std::vector<std::string> Vencimentos(const TParcelamento& plano) {
    std::vector<std::string> datas;
    for (int i = 0; i < plano.GetQtdeParcelas(); ++i) datas.push_back(zyl::DisplayDate(plano.GetParcela(i).Vencimento));
    return datas;
  }

  // Declared before relogioInstalado_, which is built from it, because members initialise in
  // declaration order; it starts at the real time, which is when SetUp measures the server clock.
  std::shared_ptr<zyl::TFixedClock> relogio_ = std::make_shared<zyl::TFixedClock>(zyl::Now());
  zyl::TClockOverride relogioInstalado_{relogio_};
  // One record shared by each test's loop passes; a fresh plan is built from it each time.
  std::unique_ptr<TCondicaoPagto> condicao_ = zyl::NewRecord<TCondicaoPagto>();
};

struct CasoPartesIguais {
  const char* nome;
  bool ajustaCentavos;
  int parcelas;
  double valor;
  std::vector<double> esperados;
};

class ParcelamentoPartesIguaisTest : public ParcelamentoTest, public ::testing::WithParamInterface<CasoPartesIguais> {};

TEST_P(ParcelamentoPartesIguaisTest, SpreadsTheAmount) {
  const CasoPartesIguais& caso = GetParam();
  Parametro(TParametroEnum::RecAjustaCentavos, caso.ajustaCentavos);
  Hoje(2026, 3, 4);
  Condicao(kCondicaoMensal, 1, caso.parcelas);
  TParcelamento plano(*condicao_);
  plano.GerarParcelas(Reais(caso.valor));
  EXPECT_EQ(Valores(plano), caso.esperados);
  EXPECT_EQ(plano.GetTotal(), Reais(caso.valor));
  // Numbers are three digits from 001, and Tipo is the condition's main form.
  EXPECT_EQ(plano.GetParcela(0).Numero, "001");
  EXPECT_EQ(plano.GetParcela(0).Tipo, 1);
}

// With cents adjusted, 100 in 3 is 33 each and the 1.00 left goes to the first, while 2.50 in 3
// gives whole 1.00 parts with 0.50 left for the last; without adjustment, 90 in 4 is exact and 100
// in 3 starts at 33.33, leaving 66.67 for the other two.
INSTANTIATE_TEST_SUITE_P(
    Casos, ParcelamentoPartesIguaisTest,
    ::testing::Values(CasoPartesIguais{"CentavosNaPrimeira", true, 3, 100.00, {34.00, 33.00, 33.00}},
                      CasoPartesIguais{"CentavosQuebrados", true, 3, 100.50, {34.00, 33.50, 33.00}},
                      CasoPartesIguais{"SemAjusteExato", false, 4, 90.00, {22.50, 22.50, 22.50, 22.50}},
                      // 66.67 / 2 = 33.335: the 5 with nothing after it goes to the even neighbour.
                      CasoPartesIguais{"SemAjusteArredondaABNT", false, 3, 100.00, {33.33, 33.34, 33.33}},
                      CasoPartesIguais{"ValorMenorQueAsParcelas", true, 3, 2.50, {1.00, 1.00, 0.50}}),
    [](const ::testing::TestParamInfo<CasoPartesIguais>& info) { return std::string(info.param.nome); });

TEST_F(ParcelamentoTest, DayOffsetsSpreadByShares) {
  Hoje(2026, 1, 10);
  Condicao(kCondicaoParcelado, 3, 2);
  // Shares of 40% due 30 days from today and 60% due 60 days from it.
  condicao_->Parcelas = {{1, 40, 30, 0, 0, 0}, {2, 60, 60, 0, 0, 0}};
  for (bool ajusta : {false, true}) {
    SCOPED_TRACE(ajusta);
    Parametro(TParametroEnum::RecAjustaCentavos, ajusta);
    TParcelamento plano(*condicao_);
    plano.GerarParcelas(Reais(99.99));
    // 40% of 99.99 is 39.996 and 60% is 59.994. Without adjustment the first rounds to 40.00 and
    // the last takes the 59.99 left; with it, the second is cut to whole reais, 59.00, and the
    // first carries the 40.99 left.
    EXPECT_EQ(Valores(plano), (ajusta ? std::vector<double>{40.99, 59.00} : std::vector<double>{40.00, 59.99}));
    EXPECT_EQ(Vencimentos(plano), (std::vector<std::string>{"09/02/2026", "11/03/2026"}));
    EXPECT_EQ(plano.GetParcela(1).Numero, "002");
    EXPECT_EQ(plano.GetParcela(1).Tipo, 3);
  }
}

TEST_F(ParcelamentoTest, SharesOnHalfACentTieToTheEvenCent) {
  struct {
    const char* what;
    double valor;
    std::vector<double> rateios;
    std::vector<double> esperados;
  } const cases[] = {
      // The doubles of these products lie just above or just below the half cent.
      {"0.05 in halves", 0.05, {50, 50}, {0.02, 0.03}},
      {"0.15 in halves", 0.15, {50, 50}, {0.08, 0.07}},
      {"0.10 in a quarter and the rest", 0.10, {25, 75}, {0.02, 0.08}},
      {"99.99 in 40 and 60", 99.99, {40, 60}, {40.00, 59.99}},
      {"10.00 in thirds", 10, {33.33, 33.33, 33.34}, {3.33, 3.33, 3.34}},
  };
  Hoje(2026, 1, 10);
  Parametro(TParametroEnum::RecAjustaCentavos, false);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Condicao(kCondicaoParcelado, 3, static_cast<int>(c.rateios.size()));
    condicao_->Parcelas.clear();
    // Shares are numbered from 1 and fall due 30 days apart; the remaining fields keep their
    // defaults.
    for (size_t i = 0; i < c.rateios.size(); ++i)
      condicao_->Parcelas.push_back({static_cast<int32_t>(i) + 1, c.rateios[i], 30 * (static_cast<int32_t>(i) + 1)});
    TParcelamento plano(*condicao_);
    plano.GerarParcelas(Reais(c.valor));
    // Both half-cent cases land on the even cent, 0.02 and 0.08, with the last share taking the
    // rest; 25% of 0.10 is 0.025 and also gives 0.02.
    EXPECT_EQ(Valores(plano), c.esperados);
  }
}

TEST_F(ParcelamentoTest, MonthlyDueDatesFromTheStartDateMoveToBusinessDays) {
  Hoje(2026, 1, 5);
  Condicao(kCondicaoMensal, 1, 3);
  // With DataEspecifica at 1 the months step from DataPartida, not from the day set by Hoje, so
  // the dates fall one, two and three months after the start.
  condicao_->DataEspecifica = 1;
  condicao_->DataPartida = zyl::EncodeDate(2026, 1, 28);
  for (bool diaUtil : {false, true}) {
    SCOPED_TRACE(diaUtil);
    Parametro(TParametroEnum::RecControlaDiaUtil, diaUtil);
    TParcelamento plano(*condicao_);
    // Business-day control moves each Saturday to the Monday after it and keeps the third date.
    plano.GerarParcelas(Reais(300));
    // 28/02 and 28/03/2026 are Saturdays.
    EXPECT_EQ(Vencimentos(plano), (diaUtil ? std::vector<std::string>{"02/03/2026", "30/03/2026", "28/04/2026"}
                                           : std::vector<std::string>{"28/02/2026", "28/03/2026", "28/04/2026"}));
  }
}

TEST_F(ParcelamentoTest, DayOfPurchaseTakesTheFirstMatchingPeriod) {
  Hoje(2026, 6, 10);
  Condicao(kCondicaoPeriodico, 1, 1);
  struct Caso {
    int vctoDia;
    const char* esperado;
  };
  // Due today is past once the day began; a day the month lacks is its last day.
  for (const Caso& caso : {Caso{20, "20/06/2026"}, Caso{10, "10/07/2026"}, Caso{31, "30/06/2026"}}) {
    SCOPED_TRACE(caso.vctoDia);
    // Periods are ranges of the purchase day: 16-31, then 1-15, then 1-31. Day 10 fails the first
    // and matches the second before the third, which would give day 5, so the second's due day
    // decides.
    condicao_->Parcelas = {{1, 0, 0, 25, 16, 31}, {2, 0, 0, caso.vctoDia, 1, 15}, {3, 0, 0, 5, 1, 31}};
    TParcelamento plano(*condicao_);
    plano.GerarParcelas(Reais(80));
    EXPECT_EQ(Vencimentos(plano), std::vector<std::string>{caso.esperado});
    EXPECT_EQ(Valores(plano), std::vector<double>{80.00});
  }
}

TEST_F(ParcelamentoTest, WeekdayIsTheNextOneAndNeverMoved) {
  Parametro(TParametroEnum::RecControlaDiaUtil, true);
  Condicao(kCondicaoSemanal, 1, 1);
  condicao_->DiaSemana = 2;  // Monday
  struct Caso {
    int dia;
    const char* esperado;
  };
  // 02/03/2026 is a Monday.
  for (const Caso& caso : {Caso{2, "09/03/2026"}, Caso{4, "09/03/2026"}}) {
    // A Monday purchase falls due the next Monday, not the same day; a Wednesday purchase gets
    // that same Monday, and business-day control changes neither.
    Hoje(2026, 3, caso.dia);
    TParcelamento plano(*condicao_);
    plano.GerarParcelas(Reais(50));
    EXPECT_EQ(Vencimentos(plano), std::vector<std::string>{caso.esperado});
  }
}

TEST_F(ParcelamentoTest, CashOrCardMainFormMakesNoInstalments) {
  Hoje(2026, 3, 4);
  for (uint8_t forma : {uint8_t{0}, uint8_t{2}}) {
    Condicao(kCondicaoMensal, forma, 3);
    TParcelamento plano(*condicao_);
    plano.GerarParcelas(Reais(100));
    // Main forms 0 and 2 give an empty plan with a zero total even though three instalments are
    // asked for; the instalment tests use forms 1 and 3.
    EXPECT_EQ(plano.GetQtdeParcelas(), 0);
    EXPECT_EQ(plano.GetTotal(), Currency());
  }
}

TEST_F(ParcelamentoTest, AmountWithinTheToleranceKeepsThePlan) {
  Hoje(2026, 3, 4);
  Condicao(kCondicaoMensal, 1, 3);
  TParcelamento plano(*condicao_);
  plano.Adicionar({"001", 1, Reais(100.005), zyl::EncodeDate(2026, 4, 4)});
  // The plan's 100.005 differs from 100.00 by 0.005 and is kept as it is; against 100.015 the
  // difference is 0.01, and GerarParcelas rebuilds three instalments.
  plano.GerarParcelas(Reais(100.00));
  EXPECT_EQ(plano.GetQtdeParcelas(), 1);
  plano.GerarParcelas(Reais(100.015));
  EXPECT_EQ(plano.GetQtdeParcelas(), 3);
}

TEST_F(ParcelamentoTest, EditedInstalmentsKeepTheirAmounts) {
  Parametro(TParametroEnum::RecAjustaCentavos, false);
  Hoje(2026, 3, 4);
  Condicao(kCondicaoParcelado, 1, 3);
  condicao_->Parcelas = {{1, 20, 30, 0, 0, 0}, {2, 30, 60, 0, 0, 0}, {3, 50, 90, 0, 0, 0}};
  TParcelamento plano(*condicao_);
  plano.GerarParcelas(Reais(100));
  ASSERT_EQ(Valores(plano), (std::vector<double>{20, 30, 50}));
  // A copy whose first instalment was edited to 40.00: the rest goes in equal parts.
  TParcelamento editado(*condicao_);
  editado.CopiarParcelas(plano);
  // CopiarParcelas appends rather than replaces: two copies give six instalments and twice the
  // total, which is why Clear runs before the rebuild.
  editado.CopiarParcelas(plano);
  EXPECT_EQ(editado.GetQtdeParcelas(), 6);
  EXPECT_EQ(editado.GetTotal(), Reais(200));
  editado.Clear();
  TParcela primeira = plano.GetParcela(0);
  primeira.Valor = Reais(40);
  editado.Adicionar(primeira);
  editado.Adicionar(plano.GetParcela(1));
  editado.Adicionar(plano.GetParcela(2));
  // Index 0 stays at its edited 40, and the 60 left of 100 is split over the other two, 30 each.
  editado.DistribuirValor(0, Reais(100));
  EXPECT_EQ(Valores(editado), (std::vector<double>{40, 30, 30}));
  EXPECT_EQ(editado.GetTotal(), Reais(100));
}

TEST_F(ParcelamentoTest, AtSightConditionIsNotSpreadAndBadIndexNamesIt) {
  Condicao(kCondicaoAVista, 1, 0);
  TParcelamento plano(*condicao_);
  plano.Adicionar({"001", 1, Reais(10), zyl::EncodeDate(2026, 4, 4)});
  // For an at-sight condition DistribuirValor changes nothing, even with an index of -1 and a
  // different amount.
  plano.DistribuirValor(-1, Reais(70));
  EXPECT_EQ(Valores(plano), std::vector<double>{10});
  try {
    // Only one instalment exists, so index 1 throws a ZylException naming the index.
    plano.GetParcela(1);
    FAIL();
  } catch (const zyl::ZylException& e) {
    EXPECT_STREQ(e.what(), "Parcela 1 inexistente no parcelamento");
  }
  plano.Clear();
  EXPECT_EQ(plano.GetQtdeParcelas(), 0);
  EXPECT_EQ(plano.GetTotal(), Currency());
}

}  // namespace
}  // namespace vexa
