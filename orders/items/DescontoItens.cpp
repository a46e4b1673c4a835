// An order-wide discount spread over the order's lines, and the subtotals of each class of lines.

#include "foundation/data/Parametros.h"
#include "foundation/util/Format.h"
#include "foundation/util/FormatSettings.h"
#include "foundation/util/Numbers.h"
#include "orders/items/ItensPedido.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace vexa {

namespace {

bool ParametroLigado(zyl::TParametroEnum numero) {
  return zyl::Parametro(numero)->AsBoolean();
}

double Cortar2(double x) {
  return CortarDecimais(2, x);
}

// parte / base x restante cut to cents; 0 over a base that is not above 0.
double Quinhao(double parte, double base, double restante) {
  return Cortar2(zyl::Divide(parte * restante, base));
}

bool EhTerceiros(TFinalidadeGrupo finalidade) {
  return finalidade == TFinalidadeGrupo::RevendaTerceiros || finalidade == TFinalidadeGrupo::ServicoTerceiros;
}

// One active line's gross, default discount and ceiling, with the discount it is given.
struct TLinhaDesconto {
  TItemPedido* Item;
  double Bruto;
  double Padrao;  // the default cash discount
  double Teto;    // the discount ceiling
  double Desconto = 0;
};

}  // namespace

void TItensPedido::DistribuirDesconto(double bruto, double desconto) {
  // Atualizando is held on while SetDesconto runs, so the lines are not recalculated one at a
  // time. It is restored afterwards so that nested calls leave recalculation to the outermost one.
  const bool atualizando = Atualizando;
  Atualizando = true;
  std::vector<TLinhaDesconto> linhas;
  double somaPadrao = 0;
  double somaTeto = 0;
  for (TItemPedido& item : *this) {
    if (item.EstaCancelado()) continue;
    const double itemBruto = item.GetTotalBruto();
    // For example, a gross of 250 with a 4% default gives 10.00.
    const double padrao = zyl::RoundToDecimals(2, itemBruto * item.DescontoPadrao() / 100);
    const double teto = item.ValorDescontoMaximo();
    linhas.push_back({&item, itemBruto, padrao, teto});
    somaPadrao += padrao;
    somaTeto += teto;
  }

  if (somaPadrao > 0) {
    double falta = std::abs(desconto - somaPadrao);
    if (somaPadrao >= desconto) {
      // The default discounts exceed the discount asked: each gives up its share of the difference.
      double restantePadrao = somaPadrao;
      // Each reduction is taken from the remaining default total, so the last line absorbs what
      // was lost by cutting. For example, defaults 10 and 30 with 20 asked: falta is 20, so the
      // first line gives up 5 and gets 5, and the second gives up 15 and gets 15.
      for (TLinhaDesconto& linha : linhas) {
        const double reducao = Quinhao(linha.Padrao, restantePadrao, falta);
        linha.Desconto = linha.Padrao - reducao;
        falta -= reducao;
        restantePadrao -= linha.Padrao;
      }
    } else {
      // The shortfall is spread by gross over what remains of the bruto argument, and no line may
      // go past its own gross. For example, with bruto 1000, lines of 400 and 600 with defaults 10
      // and 20, and 80 asked: falta is 50, so the first line gets 10+20 and the second 20+30.
      double restanteBruto = bruto;
      for (TLinhaDesconto& linha : linhas) {
        double extra = Quinhao(linha.Bruto, restanteBruto, falta);
        if (linha.Padrao + extra > linha.Bruto) extra = linha.Bruto - linha.Padrao;
        linha.Desconto = linha.Padrao + extra;
        falta -= extra;
        restanteBruto -= linha.Bruto;
      }
    }
  } else {
    double restante = desconto;
    double brutoComTeto = 0;
    for (const TLinhaDesconto& linha : linhas)
      if (linha.Teto > 0) brutoComTeto += linha.Bruto;
    if (somaTeto > 0) {
      // Within the ceilings the discount follows them; beyond them it follows the gross.
      const bool porTeto = somaTeto >= desconto;
      // For example, ceilings 10 and 30 with 20 asked: the first line gets min(5,10)=5, then 15
      // remains over a base of 30, and the second gets 15.
      double restanteBase = porTeto ? somaTeto : brutoComTeto;
      for (TLinhaDesconto& linha : linhas) {
        if (linha.Teto <= 0) continue;
        const double peso = porTeto ? linha.Teto : linha.Bruto;
        linha.Desconto = std::min(Quinhao(peso, restanteBase, restante), porTeto ? linha.Teto : linha.Bruto);
        restante -= linha.Desconto;
        restanteBase -= peso;
      }
    }
    // What is left over a cent, or the whole discount when no line has a ceiling, goes to lines
    // without a ceiling.
    if (Cortar2(restante) > 0) {
      const bool servicos = ParametroLigado(zyl::TParametroEnum::VdaPermiteDescontoServico);
      const bool terceiros = ParametroLigado(zyl::TParametroEnum::VdaPermiteDescontoTerceiros);
      // The base is the gross of the lines allowed by class (services and third-party resale only
      // when their parameters allow), less the gross of the ceiling lines, which have already
      // taken their part.
      double restanteBase = -brutoComTeto;
      for (const TLinhaDesconto& linha : linhas) {
        if (linha.Item->EhServico()) {
          if (servicos) restanteBase += linha.Bruto;
        } else if (linha.Item->GetTipoGrupo() == TFinalidadeGrupo::RevendaTerceiros) {
          if (terceiros) restanteBase += linha.Bruto;
        } else {
          restanteBase += linha.Bruto;
        }
      }
      for (TLinhaDesconto& linha : linhas) {
        if (linha.Teto > 0 || (!servicos && linha.Item->EhServico())) continue;
        linha.Desconto = std::min(Quinhao(linha.Bruto, restanteBase, restante), linha.Bruto);
        restante -= linha.Desconto;
        restanteBase -= linha.Bruto;
      }
    }
  }

  // Every active line is written, including those left at 0.
  for (const TLinhaDesconto& linha : linhas) linha.Item->SetDesconto(zyl::Currency::FromDouble(linha.Desconto));
  Atualizando = atualizando;
  if (!Atualizando) RecalcularItens();
}

double TItensPedido::TotalEmPromocao() const {
  double total = 0;
  for (const TItemPedido& item : *this)
    if (!item.EstaCancelado() && item.EmPromocao) total += item.GetTotalBruto();
  return total;
}

namespace {

// Sums the active lines the filter takes; each line taken goes through aoSomar as well.
TTotaisProdutosServicos Somar(const TItensPedido& itens, uint8_t tipo, std::string descricao,
                              const std::function<bool(TItemPedido&)>& filtro,
                              const std::function<void(TItemPedido&)>& aoSomar = {}) {
  TTotaisProdutosServicos totais;
  totais.Tipo = tipo;
  totais.Descricao = std::move(descricao);
  // The filter and aoSomar take a non-const line, hence the cast.
  for (TItemPedido& item : const_cast<TItensPedido&>(itens)) {
    if (item.EstaCancelado() || !filtro(item)) continue;
    const double bruto = item.GetTotalBruto();
    totais.TotalBruto += bruto;
    totais.TotalDesconto += item.Desconto.ToDouble();
    totais.TotalDescontoMaximo += item.ValorDescontoMaximo();
    totais.TotalLiquido += item.GetTotalLiquido();
    if (item.Garantia) totais.TotalGarantia += bruto;
    ++totais.Quantidade;
    if (aoSomar) aoSomar(item);
  }
  // The percentage is cut to 4 decimals. For example, a discount of 15 on a gross of 200 gives
  // 7.5. With nothing summed, TotalBruto stays 0.
  totais.PercentualDesconto = CortarDecimais(4, zyl::Divide(totais.TotalDesconto * 100, totais.TotalBruto));
  return totais;
}

}  // namespace

TTotaisProdutosServicos TItensPedido::TotaisProdutos() const {
  return Somar(*this, 1, "Produtos", [](TItemPedido& item) {
    const TFinalidadeGrupo finalidade = item.GetTipoGrupo();
    // Products are every line whose group is neither service provision nor third-party.
    return finalidade != TFinalidadeGrupo::PrestacaoServico && !EhTerceiros(finalidade);
  });
}

TTotaisProdutosServicos TItensPedido::TotaisServicos() const {
  std::string linhas;
  // Services are chosen by EhServico, not by group, and each one adds a line of its description
  // and net total to the text.
  TTotaisProdutosServicos totais = Somar(
      *this, 2, {}, [](TItemPedido& item) { return item.EhServico(); },
      [&linhas](TItemPedido& item) {
        linhas += item.GetDescricao() +
                  " R$:" + zyl::FormatFloat("#,##0.00", item.GetTotalLiquido(), zyl::DisplayFormatSettings()) + "\r\n";
      });
  totais.Descricao = "Serviços \r\n" + linhas;
  return totais;
}

TTotaisProdutosServicos TItensPedido::TotaisTerceiros() const {
  // Third-party lines are third-party resale and third-party service.
  return Somar(*this, 3, "Terceiros", [](TItemPedido& item) { return EhTerceiros(item.GetTipoGrupo()); });
}

}  // namespace vexa
