#include "finance/RegistroServicosFinanceiros.h"

#include "finance/FormasRegistro.h"
#include "finance/Parcelamento.h"
#include "finance/RecebimentoPedido.h"

namespace vexa {

void RegistrarServicosFinanceiros() {
  TServicosFinanceiros& servicos = ServicosFinanceiros();
  servicos.CriarRecebimento = [](uint8_t origem) -> std::unique_ptr<IFinanceiro> {
    if (origem == kOrigemRegistroPedido) return std::make_unique<TRecebimentoPedido>();
    return std::make_unique<TRecebimento>(origem);
  };
  servicos.CriarRecebimentoPedido = []() -> std::unique_ptr<IRecebimentoPedido> {
    return std::make_unique<TRecebimentoPedido>();
  };
  servicos.CriarParcelamento = [](const TCondicaoPagto& condicao) -> std::unique_ptr<IParcelamento> {
    return std::make_unique<TParcelamento>(condicao);
  };
  servicos.TotaisFormasRegistroPorTipo = TotaisFormasRegistroPorTipo;
}

}  // namespace vexa
