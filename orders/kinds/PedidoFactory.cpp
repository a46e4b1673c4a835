/*
 * Maps an order kind to the class that handles it, and builds or loads orders through that map.
 * CarregarPedido reads the stored TipoVenda of the session company's order. CarregarPedidoDoTipo
 * then creates the object with CriarPedido and loads it by id. Kinds missing from the table fall
 * back to TPedidoVenda.
 */
#include "orders/kinds/PedidoFactory.h"

#include "foundation/data/DatabaseErrors.h"
#include "foundation/data/Query.h"
#include "foundation/data/SessaoAtiva.h"
#include "foundation/util/Format.h"
#include "orders/kinds/Condicional.h"
#include "orders/kinds/DevolucaoCompra.h"
#include "orders/kinds/DevolucaoVenda.h"
#include "orders/kinds/FaturamentoCondicional.h"
#include "orders/kinds/Orcamento.h"
#include "orders/kinds/OrdemServico.h"
#include "orders/kinds/PedidoCompra.h"
#include "orders/kinds/PedidoExpedicao.h"
#include "orders/kinds/PedidoVenda.h"
#include "orders/kinds/VendaEntregaFutura.h"

#include <array>
#include <utility>

namespace vexa {

namespace {

// The query is scoped by company as well as id, so an order of another company is reported as
// missing.
constexpr char kTipoDoPedido[] = "SELECT TipoVenda FROM TVdaPedido WHERE Empresa=:Empresa AND IdPedido=:IdPedido";

using TCriador = std::unique_ptr<TPedido> (*)();

// One instantiation per class gives each kind a plain function pointer that the constexpr table
// can hold.
template <class T>
std::unique_ptr<TPedido> Criar() {
  return zyl::NewRecord<T>();
}

// The kinds with a class of their own; any other kind is a sales order.
constexpr std::array<std::pair<uint8_t, TCriador>, 11> kClassesPorTipo{{
    {tvOrcamento, &Criar<TOrcamento>},
    {tvCondicional, &Criar<TCondicional>},
    {tvEntregaFutura, &Criar<TVendaEntregaFutura>},
    {tvOrdemServico, &Criar<TOrdemServico>},
    {tvDevolucaoVenda, &Criar<TDevolucaoVenda>},
    {tvDevolucaoCompra, &Criar<TDevolucaoCompra>},
    {tvCompra, &Criar<TPedidoCompra>},
    {tvCompraInsumo, &Criar<TPedidoCompra>},
    {tvExpedicao, &Criar<TPedidoExpedicao>},
    {tvDevolucaoCondicional, &Criar<TDevolucaoCondicional>},
    {tvFaturamentoCondicional, &Criar<TFaturamentoCondicional>},
}};

}  // namespace

std::unique_ptr<TPedido> TPedidoFactory::CriarPedido(uint8_t tipoVenda) {
  // The search is linear and the first match wins. Both tvCompra and tvCompraInsumo give
  // TPedidoCompra.
  for (const auto& [tipo, criar] : kClassesPorTipo)
    if (tipo == tipoVenda) return criar();
  return Criar<TPedidoVenda>();
}

std::unique_ptr<TPedido> TPedidoFactory::CarregarPedidoDoTipo(int32_t idPedido, uint8_t tipoVenda) {
  std::unique_ptr<TPedido> pedido = CriarPedido(tipoVenda);
  pedido->Load(idPedido);
  return pedido;
}

std::unique_ptr<TPedido> TPedidoFactory::CarregarPedido(int32_t idPedido) {
  zyl::IQueryPtr query = zyl::NewQuery();
  query->SetSQL(kTipoDoPedido);
  query->ParamByName("Empresa").SetValue(zyl::Variant(zyl::IdEmpresaSessao()));
  query->ParamByName("IdPedido").SetValue(zyl::Variant(idPedido));
  query->Open();
  // No row means no such order in this company. For example, id 77 gives "Pedido 77 não existe!".
  if (query->Eof()) throw zyl::ERecordNotFound(zyl::Format("Pedido %d não existe!", idPedido));
  const auto tipoVenda = static_cast<uint8_t>(query->FieldByName("TipoVenda").AsInteger());
  query->Close();
  return CarregarPedidoDoTipo(idPedido, tipoVenda);
}

}  // namespace vexa
