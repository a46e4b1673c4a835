/*
 * Specialises the order for quotes. It sets the quote kind and the opening status, refuses
 * statuses 2 and 3, and on reopening re-prices the lines from the product register as the quote
 * parameters direct. Finishing a quote finishes the order, then closes the quotes whose ids it
 * took over in CopiarDe, each with its own update.
 */
#include "orders/kinds/Orcamento.h"

#include "catalog/products/Produto.h"
#include "foundation/data/DatabaseSchema.h"
#include "foundation/data/Parametros.h"
#include "foundation/data/QueryBuilder.h"
#include "foundation/util/Exception.h"
#include "foundation/util/Messages.h"
#include "orders/items/ItemPedido.h"
#include "orders/items/ItensPedido.h"
#include "orders/kinds/PedidoVenda.h"

namespace vexa {

namespace {

// The status that FecharOrcamentos writes to each quote it closes.
constexpr uint8_t kStatusFechado = 5;

bool Ligado(zyl::TParametroEnum numero) {
  return zyl::Parametro(numero)->AsBoolean();
}

}  // namespace

void TOrcamento::Initialize() {
  TPedido::Initialize();
  TipoVenda = tvOrcamento;
  SetStatus(1);
  // Without this, ids left from an earlier use would be closed again by Finalizar.
  IdsOrcamentos.clear();
}

std::unique_ptr<IFinanceiro> TOrcamento::CriarFinanceiro() {
  return NovoRecebimentoPedido(IdPedido);
}

void TOrcamento::SetStatus(uint8_t status) {
  if (status == 2) throw zyl::ZylException("Orçamento não pode entrar no status \"Aguardando Registro\"");
  if (status == 3) throw zyl::ZylException("Orçamento não pode entrar no status \"Registrado\"");
  TPedido::SetStatus(status);
}

void TOrcamento::Finalizar() {
  TPedido::Finalizar();
  // Runs only after the base's finish succeeds; if that throws, the quotes stay open.
  FecharOrcamentos(Empresa, IdsOrcamentos);
}

void TOrcamento::VerificarPodeAbrir() {
  TPedido::VerificarPodeAbrir();
  AjustarPrecos();
  Itens().AtualizarPromocoes();
}

void TOrcamento::CopiarDe(const TPedido& outro) {
  TPedido::CopiarDe(outro);
  // Only a sale carries quote ids. Copying from any other kind of order leaves IdsOrcamentos as it
  // was.
  if (const auto* venda = dynamic_cast<const TPedidoVenda*>(&outro)) IdsOrcamentos = venda->GetIdsOrcamentos();
}

void TOrcamento::FecharOrcamentos(int32_t empresa, const std::vector<int32_t>& ids) {
  for (int32_t id : ids) {
    zyl::TQueryBuilder builder;
    builder.Init(zyl::TQueryBuilderKind::Update, "TVdaPedido");
    builder.SetValue("Status", kStatusFechado);
    builder.Where("Empresa", empresa);
    builder.Where("IdPedido", id);
    builder.Execute();
  }
}

void TOrcamento::AjustarPrecos() {
  if (!Ligado(zyl::TParametroEnum::OrcAtualizaPreco)) return;
  if (Ligado(zyl::TParametroEnum::OrcAposExceder)) {
    const int validade = zyl::Parametro(zyl::TParametroEnum::OrcValidade)->AsInteger();
    // Still valid: the prices it was given hold.
    if (Data.Value() > zyl::ServerNow().Value() - validade) return;
  }
  AjustarPrecosConfirmando();
}

void TOrcamento::AjustarPrecosConfirmando() {
  // When the question parameter is off, it goes on without asking. A refusal leaves both prices
  // and discount untouched.
  if (Ligado(zyl::TParametroEnum::OrcPergunta) && !zyl::Confirmar("Ajustar os preços dos produtos ?")) return;
  TItensPedido& itens = Itens();
  const int32_t generico = zyl::Parametro(zyl::TParametroEnum::VdaProdutoGenerico)->AsInteger();
  itens.BeginUpdate();
  try {
    for (TItemPedido& item : itens) {
      // Cancelled lines, prices edited by hand, the generic product and lines whose price may be
      // typed all keep their price.
      if (item.EstaCancelado() || item.PrecoEditado || item.IdProduto == generico || itens.PermiteDigitarPreco(item))
        continue;
      // A fresh product record is loaded for each line, so each line takes the register's current
      // data.
      std::unique_ptr<TProduto> produto = zyl::NewRecord<TProduto>();
      produto->Load(item.IdProduto);
      item.Preencher(std::move(produto), item.Qtde);
      item.AtualizarPreco();
    }
  } catch (...) {
    itens.EndUpdate();
    throw;
  }
  itens.EndUpdate();
  // The order recalculates its totals (and, for a sale, the class entries) from the items.
  itens.NotificarAlteracao();
  // Cleared after the totals are rebuilt from the new prices.
  SetDesconto(0);
}

}  // namespace vexa
