// Format, the roundings and the mask helpers: the calls that every amount and every printed line goes through.

#include <benchmark/benchmark.h>

#include "foundation/util/Format.h"
#include "foundation/util/Numbers.h"
#include "foundation/util/Strings.h"

namespace {

using namespace zyl;

void BM_FormatLogLine(benchmark::State& state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(Format("PedidoMardo: id=%d mesa=%s total=%.2f itens=%d", 123456, "12", 1234.5, 7));
}
BENCHMARK(BM_FormatLogLine);

void BM_FormatMoneyDisplay(benchmark::State& state) {
  const Currency amount = Currency::FromScaled(123456789);
  for (auto _ : state) benchmark::DoNotOptimize(Format(DisplayFormatSettings(), "%m", amount));
}
BENCHMARK(BM_FormatMoneyDisplay);

void BM_FormatFloatPicture(benchmark::State& state) {
  double value = 1234567.891;
  for (auto _ : state) {
    benchmark::DoNotOptimize(FormatFloat("#,##0.00", value, DisplayFormatSettings()));
    value += 0.01;
  }
}
BENCHMARK(BM_FormatFloatPicture);

void BM_FloatToStr(benchmark::State& state) {
  double value = 0.1;
  for (auto _ : state) {
    benchmark::DoNotOptimize(FloatToStr(value));
    value += 0.37;
  }
}
BENCHMARK(BM_FloatToStr);

void BM_RoundToDecimals(benchmark::State& state) {
  double value = 2.675;
  for (auto _ : state) {
    benchmark::DoNotOptimize(RoundToDecimals(2, value));
    value += 0.001;
  }
}
BENCHMARK(BM_RoundToDecimals);

void BM_RoundABNT(benchmark::State& state) {
  double value = 2.675;
  for (auto _ : state) {
    benchmark::DoNotOptimize(RoundABNT(value, 2));
    value += 0.001;
  }
}
BENCHMARK(BM_RoundABNT);

void BM_Divide(benchmark::State& state) {
  double numerator = 10;
  for (auto _ : state) {
    benchmark::DoNotOptimize(Divide(numerator, 3, 0, 2));
    numerator += 1;
  }
}
BENCHMARK(BM_Divide);

void BM_ApportionTenWeights(benchmark::State& state) {
  const std::vector<double> weights{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  for (auto _ : state) benchmark::DoNotOptimize(Apportion(weights, 2, 1234.56));
}
BENCHMARK(BM_ApportionTenWeights);

void BM_MaskTextPhone(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(MaskText("(99) 9 9999-9999;0; ", "11987654321"));
}
BENCHMARK(BM_MaskTextPhone);

void BM_FormatCpfCnpj(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(FormatCpfCnpj("11222333000181"));
}
BENCHMARK(BM_FormatCpfCnpj);

void BM_PadReceiptColumn(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(Pad("E", 12, ' ', true, "R$ 1.234,56"));
}
BENCHMARK(BM_PadReceiptColumn);

void BM_WrapLineJustified(benchmark::State& state) {
  const std::string text =
      "Pizza grande meia calabresa meia quatro queijos com borda recheada de catupiry e massa fina crocante";
  for (auto _ : state) benchmark::DoNotOptimize(WrapLine(text, 40, 40, false, 2));
}
BENCHMARK(BM_WrapLineJustified);

}  // namespace
