#include "catalog/RegistroServicosProduto.h"

#include "catalog/products/ComposicaoProduto.h"
#include "catalog/products/GradeProduto.h"
#include "catalog/products/ServicosProduto.h"
#include "catalog/stock/Inventario.h"
#include "catalog/stock/LoteProduto.h"
#include "catalog/stock/NumerosSerieProduto.h"

namespace vexa {

void RegistrarServicosProduto() {
  TServicosProduto& servicos = ServicosProduto();
  servicos.CriarLotes = []() -> std::unique_ptr<ILotesProduto> { return std::make_unique<TLotesProduto>(); };
  servicos.CriarNumerosSerie = [](IProduto& produto) -> std::unique_ptr<INumerosSerieProduto> {
    return std::make_unique<TNumerosSerieProduto>(produto);
  };
  servicos.CriarGrade = []() -> std::unique_ptr<IGradeProduto> { return zyl::NewRecord<TGradeProduto>(); };
  servicos.CriarComposicao = [](int32_t idProdutoPrincipal) -> std::unique_ptr<IComposicaoProduto> {
    return TComposicaoProduto::Create(idProdutoPrincipal);
  };
  servicos.CarregarComposicoes = [](std::span<const int32_t> idsProdutoPrincipal) {
    std::vector<std::unique_ptr<IComposicaoProduto>> composicoes;
    for (std::unique_ptr<TComposicaoProduto>& composicao : TComposicaoProduto::CarregarVarias(idsProdutoPrincipal))
      composicoes.push_back(std::move(composicao));
    return composicoes;
  };
  servicos.GravarInventario = GravarInventarioDoProduto;
}

}  // namespace vexa
