#include "finance/RegistroServicosFinanceiros.h"

#include "finance/Financeiro.h"
#include "finance/FormasRegistro.h"
#include "finance/ParcelaReceber.h"
#include "finance/Parcelamento.h"
#include "finance/RecebimentoPedido.h"
#include "finance/RegistroFinanceiro.h"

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
  servicos.CriarFinanceiroSimples = []() -> std::unique_ptr<IFinanceiro> {
    return std::make_unique<TFinanceiroSimples>();
  };
  servicos.CriarParcelamento = [](const TCondicaoPagto& condicao) -> std::unique_ptr<IParcelamento> {
    return std::make_unique<TParcelamento>(condicao);
  };
  servicos.TotaisFormasRegistroPorTipo = TotaisFormasRegistroPorTipo;
  servicos.LocalizarParcelaReceber = [](int32_t idParcela) -> std::optional<TDadosParcelaReceber> {
    const std::unique_ptr<TParcelaReceber> parcela = TParcelaReceber::LocalizarPorId(idParcela);
    if (!parcela) return std::nullopt;
    return TDadosParcelaReceber{parcela->IdParcela, parcela->IdDocumento, parcela->IdTipoDocumento,
                                parcela->IdPedido,  parcela->Valor,       parcela->ValorPendente};
  };
  servicos.CriarRegistroFinanceiro = [](uint8_t tipo) -> std::unique_ptr<IRegistroFinanceiro> {
    return zyl::NewRecord<TRegistroFinanceiro>(tipo);
  };
}

}  // namespace vexa
