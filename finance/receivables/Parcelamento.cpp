/*
 * Turns an amount and a payment condition into numbered, dated instalments and keeps their running
 * total. GerarParcelas is the usual entry. Unless the amount is close enough to the current total,
 * it clears the plan and lets GerarVencimentos add one instalment per due date, by the condition's
 * kind. It then stamps each instalment with the main form and hands the amount to DistribuirValor,
 * which picks the share-based or the equal-part spread and recomputes total_ from the instalments.
 * Adicionar and Clear keep total_ in step on their own, and the RecAjustaCentavos parameter
 * decides how both spreads place the cents.
 */
#include "finance/receivables/Parcelamento.h"

#include "catalog/sales/CondicaoPagto.h"
#include "foundation/data/DatabaseSchema.h"
#include "foundation/data/Parametros.h"
#include "foundation/util/Dates.h"
#include "foundation/util/Exception.h"
#include "foundation/util/Format.h"
#include "foundation/util/Numbers.h"
#include "foundation/util/Rounding.h"

#include <algorithm>
#include <cstdlib>

namespace vexa {

namespace {

constexpr uint8_t kFormaDinheiro = 0;
constexpr uint8_t kFormaCartao = 2;
// Amounts this close to the plan's total keep the plan.
const zyl::Currency kToleranciaTotal = zyl::Currency::FromScaled(90);  // 0.009

bool ParametroLigado(zyl::TParametroEnum numero) {
  return zyl::Parametro(numero)->AsBoolean();
}

zyl::Currency ArredondarABNT(zyl::Currency valor) {
  return zyl::Currency::FromDouble(zyl::RoundABNT(valor.ToDouble(), 2));
}

// Truncates toward zero by integer division on the scaled value: 12.75 gives 12.00 and -1.50 gives
// -1.00.
zyl::Currency ParteInteira(zyl::Currency valor) {
  const int64_t kUnidade = zyl::Currency::FromInt(1).Scaled();
  return zyl::Currency::FromScaled(valor.Scaled() / kUnidade * kUnidade);
}

// Day `dia` of the date's month, or the month's last day when the month is shorter.
zyl::TDateTime DiaDoMes(zyl::TDateTime data, int dia) {
  int ano = 0, mes = 0, hoje = 0;
  zyl::DecodeDate(data, ano, mes, hoje);
  // The day is clamped to the month: day 31 in a 30-day month gives the 30th, and a day below 1
  // gives the 1st.
  return zyl::EncodeDate(ano, mes, std::clamp(dia, 1, zyl::DaysInAMonth(ano, mes)));
}

}  // namespace

TParcelamento::TParcelamento(const TCondicaoPagto& condicao) : condicao_(condicao) {}

void TParcelamento::Clear() {
  parcelas_.clear();
  total_ = zyl::Currency();
}

void TParcelamento::GerarParcelas(zyl::Currency valor) {
  const zyl::Currency diferenca = valor - total_;
  // Absolute difference against the tolerance: with a total of 100.00, an amount of 100.005 keeps
  // the existing instalments untouched.
  if ((diferenca < zyl::Currency() ? -diferenca : diferenca) <= kToleranciaTotal) return;
  Clear();
  // Clear has already run, so these forms end with an empty plan and a zero total.
  if (condicao_.FormaPrincipal == kFormaDinheiro || condicao_.FormaPrincipal == kFormaCartao) return;
  GerarVencimentos();
  for (TParcela& parcela : parcelas_) parcela.Tipo = condicao_.FormaPrincipal;
  DistribuirValor(-1, valor);
}

void TParcelamento::GerarVencimentos() {
  const zyl::TDateTime agora = zyl::ServerNow();
  const zyl::TDateTime hoje = zyl::DateOf(agora);
  const zyl::TDateTime base = condicao_.DataEspecifica ? zyl::DateOf(condicao_.DataPartida) : hoje;
  const bool diaUtil = ParametroLigado(zyl::TParametroEnum::RecControlaDiaUtil);
  switch (condicao_.Tipo) {
    case kCondicaoMensal:
      // Counting starts at 1, so the first instalment falls one month after the base date.
      for (int i = 1; i <= condicao_.QtdeParcela; ++i) AdicionarVencimento(zyl::AddMonths(i, base), diaUtil);
      break;
    case kCondicaoParcelado:
      for (const TCondicaoParcela& linha : condicao_.Parcelas)
        AdicionarVencimento(zyl::IncDay(base, linha.Dia), diaUtil);
      break;
    case kCondicaoPeriodico: {
      const int dia = zyl::DayOf(hoje);
      for (const TCondicaoParcela& linha : condicao_.Parcelas) {
        // Only the first line whose day window holds today's day adds a due date, because the
        // inner break stops the search; no match leaves the plan empty.
        if (dia < linha.DoDia || dia > linha.AoDia) continue;
        // The next month is reached from its 1st so that the clamp applies to that month. On the
        // 31st with due day 30, the 30th is past, so the 1st of next month is taken, and a 28-day
        // month then clamps the due day to 28.
        zyl::TDateTime vencimento = DiaDoMes(hoje, linha.VctoDia);
        // Due today is already past once the day has begun.
        if (vencimento < agora) vencimento = DiaDoMes(zyl::AddMonths(1, DiaDoMes(hoje, 1)), linha.VctoDia);
        AdicionarVencimento(vencimento, diaUtil);
        break;
      }
      break;
    }
    case kCondicaoSemanal: {
      // Days until the target weekday, modulo 7: target 2 with today 5 gives (2 - 5 + 7) % 7 = 4.
      // Today itself gives 0, which becomes a full week, and no business-day shift applies.
      int dias = (condicao_.DiaSemana - zyl::DayOfWeek(hoje) + 7) % 7;
      if (dias == 0) dias = 7;
      AdicionarVencimento(zyl::IncDay(hoje, dias), false);
      break;
    }
    default:
      break;
  }
}

void TParcelamento::AdicionarVencimento(zyl::TDateTime vencimento, bool diaUtil) {
  TParcela parcela;
  // Instalment numbers are 1-based and zero-padded to three digits, so the third one added is
  // "003".
  parcela.Numero = zyl::Format("%.3d", static_cast<int>(parcelas_.size()) + 1);
  parcela.Vencimento = diaUtil ? zyl::NextBusinessDay(vencimento) : vencimento;
  parcelas_.push_back(parcela);
}

void TParcelamento::DistribuirValor(int fixas, zyl::Currency valor) {
  // Returns before RecalcularTotal, so on a condition paid at sight both the instalments and the
  // total stay as they were.
  if (condicao_.Tipo == kCondicaoAVista) return;
  if (condicao_.Tipo == kCondicaoParcelado && fixas == -1)
    DistribuirPorRateio(valor);
  else
    DistribuirEmPartesIguais(fixas, valor);
  RecalcularTotal();
}

void TParcelamento::DistribuirPorRateio(zyl::Currency valor) {
  zyl::Currency restante = valor;
  // In exact decimals, so an instalment on half a cent is a tie.
  zyl::Currency percentual = zyl::Currency::FromInt(100);
  const size_t quantidade = std::min(parcelas_.size(), condicao_.Parcelas.size());
  for (size_t i = 0; i < quantidade; ++i) {
    const zyl::Currency rateio = zyl::Currency::FromDouble(condicao_.Parcelas[i].Rateio);
    // Each instalment takes its share of what is left, over the percent still unassigned, so the
    // last line absorbs rounding. For 100.00 over 33.33, 33.33 and 33.34 this gives 33.33, then
    // 66.67 × 33.33 / 66.67 = 33.33, then 33.34. Once the percent runs out, the rest get zero.
    parcelas_[i].Valor = percentual > zyl::Currency() ? zyl::MulDiv(restante, rateio, percentual, 2) : zyl::Currency();
    restante -= parcelas_[i].Valor;
    percentual -= rateio;
  }
  if (!ParametroLigado(zyl::TParametroEnum::RecAjustaCentavos) || parcelas_.empty()) return;
  zyl::Currency centavos;
  for (TParcela& parcela : parcelas_) {
    const zyl::Currency inteiro = ParteInteira(parcela.Valor);
    centavos += parcela.Valor - inteiro;
    parcela.Valor = inteiro;
  }
  // The fractions of every instalment move onto the first, which is then rounded: 33.33, 33.33 and
  // 33.34 become 33, 33 and 33, and the first takes 33 + 1.00 = 34.00.
  parcelas_.front().Valor = ArredondarABNT(parcelas_.front().Valor + centavos);
}

void TParcelamento::DistribuirEmPartesIguais(int fixas, zyl::Currency valor) {
  // Instalments before primeira keep their amounts. fixas -1 gives 0, and a value past the end
  // clamps to the count, so nothing is redistributed.
  const size_t primeira = static_cast<size_t>(std::clamp(fixas + 1, 0, static_cast<int>(parcelas_.size())));
  zyl::Currency resto = valor;
  for (size_t i = 0; i < primeira; ++i) resto -= parcelas_[i].Valor;
  const int64_t restantes = static_cast<int64_t>(parcelas_.size() - primeira);
  if (restantes == 0) return;

  if (!ParametroLigado(zyl::TParametroEnum::RecAjustaCentavos)) {
    for (size_t i = primeira; i < parcelas_.size(); ++i) {
      const int64_t aPreencher = static_cast<int64_t>(parcelas_.size() - i);
      // Each share is what remains over the instalments still to fill, so the last one takes the
      // rounded remainder; a negative share becomes zero.
      zyl::Currency parte = ArredondarABNT(resto / aPreencher);
      if (parte < zyl::Currency()) parte = zyl::Currency();
      parcelas_[i].Valor = parte;
      resto -= parte;
    }
    return;
  }

  // Whole shares first; the cents and any remainder go again from the first of them.
  for (size_t i = primeira; i < parcelas_.size(); ++i) parcelas_[i].Valor = zyl::Currency();
  while (resto > zyl::Currency()) {
    // The share is a whole unit, and at least 1.00, so that each pass makes progress. For 100.50
    // over three instalments, each gets 33 and 1.50 is left; the next pass gives the first 1.00
    // and the second 0.50, ending at 34.00, 33.50 and 33.00.
    zyl::Currency parte = ParteInteira(resto / restantes);
    if (parte == zyl::Currency()) parte = zyl::Currency::FromInt(1);
    for (size_t i = primeira; i < parcelas_.size() && resto > zyl::Currency(); ++i) {
      const zyl::Currency fatia = ArredondarABNT(std::min(parte, resto));
      // Less than half a cent left: nothing more can be placed.
      if (fatia == zyl::Currency()) return;
      parcelas_[i].Valor += fatia;
      resto -= fatia;
    }
  }
}

void TParcelamento::Adicionar(const TParcela& parcela) {
  parcelas_.push_back(parcela);
  total_ += parcela.Valor;
}

int TParcelamento::GetQtdeParcelas() const {
  return static_cast<int>(parcelas_.size());
}

const TParcela& TParcelamento::GetParcela(int indice) const {
  if (indice < 0 || indice >= GetQtdeParcelas())
    throw zyl::ZylException(zyl::Format("Parcela %d inexistente no parcelamento", indice));
  return parcelas_[static_cast<size_t>(indice)];
}

zyl::Currency TParcelamento::GetTotal() const {
  return total_;
}

void TParcelamento::CopiarParcelas(const IParcelamento& outro) {
  // Read first: the other plan may be this one.
  std::vector<TParcela> copias;
  for (int i = 0; i < outro.GetQtdeParcelas(); ++i) copias.push_back(outro.GetParcela(i));
  // Copies go through Adicionar, so their amounts add to the current total and the instalments
  // already present are kept.
  for (const TParcela& parcela : copias) Adicionar(parcela);
}

void TParcelamento::RecalcularTotal() {
  total_ = zyl::Currency();
  for (const TParcela& parcela : parcelas_) total_ += parcela.Valor;
}

}  // namespace vexa
