/*
 * Loads an order's items in three statements: all the complements, the first size of each pizza
 * product, then the item rows. It rebuilds pizzas with their flavour rows attached. SomaTotal and
 * SomaComServico are kept in step as items are added, included, removed or changed, and changes
 * are forwarded to the order through OnAlterado. Carregando suppresses the save and notification
 * Adicionar otherwise does, so loading and assigning write nothing back.
 */
#include "api/restaurant/ItensPedidoMardo.h"

#include "api/restaurant/Pizza.h"
#include "foundation/data/Query.h"
#include "foundation/util/Numbers.h"

#include <map>
#include <vector>

namespace mardo {

namespace {

// Rows are sorted by Id first; EhPizza DESC and IdItemOrigem only break ties. A flavour therefore
// finds its pizza only when the pizza's id is lower. The LEFT JOINs keep items whose product, user
// or salesperson is missing, with null columns. Nome prefers the user's name over the
// salesperson's.
constexpr char kSelectItens[] =
    "SELECT ite.*, pro.Fracionado, pro.VendeMeiaPorcao, pro.ValorMeiaPorcao, "
    "pro.IdsImpressoras AS pro_IdsImpressoras, subgrupo.IdsImpressoras AS sbg_IdsImpressoras, "
    "COALESCE(usu.Nome, com.Nome) AS Nome, com.Nome AS AtendenteNome "
    "FROM TMrdProdutosConsumidos ite "
    "LEFT JOIN TEstProduto pro ON pro.IdProduto = ite.IdProduto "
    "LEFT JOIN TEstSubGrupo subgrupo ON subgrupo.IdSubGrupo = pro.IdSubGrupo "
    "LEFT JOIN TGerUsuario usu ON usu.IdUsuario = ite.IdUsuario "
    "LEFT JOIN TVdaComissionado com ON com.IdComissionado = ite.Atendente AND com.Empresa = :Empresa "
    "WHERE ite.IdMovimentacao = :IdMovimentacao "
    "ORDER BY ite.Id, ite.EhPizza DESC, ite.IdItemOrigem";

// Every complement of the order's items at once. Driven from the order's items by a fixed plan: index
// statistics are never computed, and once the complements table fills the optimiser would scan all of it.
// An index read returns each item's complements in the order they were written, with no sort.
constexpr char kSelectComplementos[] =
    "SELECT a.IdItem, a.Descricao, a.Valor, a.Quantidade FROM TMrdProdutosConsumidos ite "
    "JOIN TMrdAdicionalItem a ON a.IdItem = ite.Id "
    "WHERE ite.IdMovimentacao = :IdMovimentacao "
    "PLAN JOIN (ite INDEX (IDX_TMRDPRODUTOSCONSUMIDOS_MOV), a INDEX (IDX_TMRDADICIONALITEM_ITEM))";

// Only products used as pizzas in this order are read, by IdTamanho, so a product's first row is
// its lowest IdTamanho.
constexpr char kSelectTamanhos[] =
    "SELECT t.* FROM TMRDPizzaTamanho t WHERE t.IdProduto IN "
    "(SELECT ite.IdProduto FROM TMrdProdutosConsumidos ite "
    "WHERE ite.IdMovimentacao = :IdMovimentacao AND ite.EhPizza = 'S') "
    "ORDER BY t.IdTamanho";

using TComplementosPorItem = std::map<int32_t, std::vector<std::unique_ptr<TComplementoItem>>>;

TComplementosPorItem LerComplementos(zyl::IQuery& query, int32_t idMovimentacao) {
  TComplementosPorItem complementos;
  query.SetSQL(kSelectComplementos);
  query.ParamByName("IdMovimentacao").SetAsInteger(idMovimentacao);
  query.Open();
  // Complements are grouped by IdItem, keeping the read order within each item.
  for (; !query.Eof(); query.Next())
    complementos[query.FieldByName("IdItem").AsInteger()].push_back(
        TComplementoItem::Criar(query.FieldByName("Descricao").AsString(), query.FieldByName("Valor").AsCurrency(),
                                query.FieldByName("Quantidade").AsInteger()));
  return complementos;
}

// The first size of each product.
std::map<int32_t, std::unique_ptr<TTamanhoPizza>> LerTamanhos(zyl::IQuery& query, int32_t idMovimentacao) {
  std::map<int32_t, std::unique_ptr<TTamanhoPizza>> tamanhos;
  query.SetSQL(kSelectTamanhos);
  query.ParamByName("IdMovimentacao").SetAsInteger(idMovimentacao);
  query.Open();
  for (; !query.Eof(); query.Next()) {
    auto tamanho = zyl::NewRecord<TTamanhoPizza>();
    tamanho->LoadFromDataSet(query);
    // try_emplace keeps the first size seen per product and ignores the later ones.
    tamanhos.try_emplace(tamanho->IdProduto, std::move(tamanho));
  }
  return tamanhos;
}

}  // namespace

// Other readers can use the same statement and plan.
const char* const TItensPedidoMardo::SqlComplementos = kSelectComplementos;

void TItensPedidoMardo::Carregar(int32_t empresa, int32_t idMovimentacao) {
  // Set before anything is read, so Adicionar neither saves nor notifies per item; one
  // notification follows the whole load.
  Carregando = true;
  Clear();
  zyl::IQuery& query = GetQuery();
  // The one query object is reused for all three statements. Complements and sizes are copied into
  // maps before the item query reopens it.
  TComplementosPorItem complementos = LerComplementos(query, idMovimentacao);
  std::map<int32_t, std::unique_ptr<TTamanhoPizza>> tamanhos = LerTamanhos(query, idMovimentacao);
  query.SetSQL(kSelectItens);
  query.ParamByName("Empresa").SetAsInteger(empresa);
  query.ParamByName("IdMovimentacao").SetAsInteger(idMovimentacao);
  query.Open();

  std::vector<std::unique_ptr<TPizza>> pizzas;
  // A linear search over the pizzas read so far.
  const auto pizzaDeId = [&](int32_t id) -> TPizza* {
    for (const auto& pizza : pizzas)
      if (pizza->Id == id) return pizza.get();
    return nullptr;
  };
  const auto lerComplementos = [&](TItemPedidoMardo& item) {
    // The complements are moved out of the map, so a second item with the same id would receive
    // none.
    auto doItem = complementos.find(item.Id);
    if (doItem == complementos.end()) return;
    for (auto& complemento : doItem->second) item.Complementos().Adicionar(std::move(complemento));
  };

  for (; !query.Eof(); query.Next()) {
    if (query.FieldByName("EhPizza").AsString() == "S") {
      auto pizza = zyl::NewRecord<TPizza>();
      pizza->LoadFromDataSet(query);
      if (auto tamanho = tamanhos.find(pizza->IdProduto); tamanho != tamanhos.end()) {
        // Each pizza gets its own copy, since pizzas of one product share the map's entry.
        auto copia = zyl::NewRecord<TTamanhoPizza>();
        tamanho->second->AssignTo(*copia);
        pizza->SetTamanho(std::move(copia));
      }
      lerComplementos(*pizza);
      pizzas.push_back(std::move(pizza));
      continue;
    }
    auto item = zyl::NewRecord<TItemPedidoMardo>();
    item->LoadFromDataSet(query);
    lerComplementos(*item);
    // An IdItemOrigem below 1 or pointing at the row itself marks an ordinary item.
    TPizza* pizza = item->IdItemOrigem < 1 || item->IdItemOrigem == item->Id ? nullptr : pizzaDeId(item->IdItemOrigem);
    if (pizza) {
      // A flavour gets the order but is not bound to this list: no Lista and no OnChange.
      item->Pedido = Pedido;
      pizza->Sabores().Anexar(std::move(item));
    } else {
      Adicionar(std::move(item));
    }
  }
  // Pizzas are appended after all the ordinary items, so they come last in the list.
  for (auto& pizza : pizzas) Adicionar(std::move(pizza));
  Carregando = false;
  Notificar();
}

void TItensPedidoMardo::Vincular(TItemPedidoMardo& item) {
  item.Lista = this;
  item.Pedido = Pedido;
  // This replaces any earlier OnChange. The cast relies on the callback receiving the item itself.
  item.OnChange = [this](zyl::TActiveRecord& alterado) { ItemAlterado(static_cast<TItemPedidoMardo&>(alterado)); };
}

void TItensPedidoMardo::Adicionar(std::unique_ptr<TItemPedidoMardo> item) {
  TItemPedidoMardo& adicionado = *item;
  Vincular(adicionado);
  // The sums are taken through the reference, which stays valid after Add moves the owner, since
  // the collection owns the same object.
  SomaTotal += adicionado.Total();
  SomaComServico += adicionado.TotalComServico();
  Add(std::move(item));
  if (Carregando) return;
  Notificar();
  adicionado.Save();
}

void TItensPedidoMardo::Incluir(std::unique_ptr<TItemPedidoMardo> item) {
  SomaTotal += item->Total();
  SomaComServico += item->TotalComServico();
  // The item is not bound, so its later changes do not reach the list.
  item->Pedido = Pedido;
  Add(std::move(item));
}

void TItensPedidoMardo::Remover(TItemPedidoMardo& item) {
  // The sums are reduced before Remove frees the item; the reference is dangling after that.
  SomaTotal -= item.Total();
  SomaComServico -= item.TotalComServico();
  item.ExcluirRegistro();
  Remove(item);
  Notificar();
}

void TItensPedidoMardo::ItemAlterado(TItemPedidoMardo& item) {
  if (item.Quantidade != 0) {
    item.Save();
  } else {
    item.ExcluirRegistro();
    Remove(item);
  }
  // The sums are rebuilt from every item, because the changed item's previous total is not known
  // here.
  RecalcularSomas();
  Notificar();
}

void TItensPedidoMardo::Notificar() {
  if (OnAlterado) OnAlterado();
}

TItemPedidoMardo* TItensPedidoMardo::PorId(int32_t id) const {
  TItemPedidoMardo* encontrado = nullptr;
  for (TItemPedidoMardo& item : *this)
    if (item.Id == id) encontrado = &item;
  return encontrado;
}

zyl::Currency TItensPedidoMardo::TotalBruto() const {
  // Rounding is applied once to the sum. Example: two items of 3.33 at 10% are 3.663 each, and
  // 7.326 rounds to 7.33, where rounding each item first would give 7.32.
  return zyl::Currency::FromDouble(zyl::RoundABNT(SomaTotal.ToDouble(), 2));
}

zyl::Currency TItensPedidoMardo::TotalComServico() const {
  return zyl::Currency::FromDouble(zyl::RoundABNT(SomaComServico, 2));
}

void TItensPedidoMardo::SalvarTodos() {
  // Each item saves in turn; no transaction is opened here.
  for (TItemPedidoMardo& item : *this) item.Save();
}

void TItensPedidoMardo::RecalcularSomas() {
  SomaTotal = zyl::Currency();
  SomaComServico = 0;
  for (const TItemPedidoMardo& item : *this) {
    SomaTotal += item.Total();
    SomaComServico += item.TotalComServico();
  }
}

void TItensPedidoMardo::Assign(const zyl::TActiveCollection* outra) {
  const auto* itens = dynamic_cast<const TItensPedidoMardo*>(outra);
  if (!itens) {
    TActiveCollection::Assign(outra);
    return;
  }
  // The previous flag is saved and restored, so an Assign made during a load leaves load mode on.
  const bool carregando = Carregando;
  Carregando = true;
  Clear();
  // Clonar is virtual, so pizzas are copied as pizzas; Adicionar binds each copy to this list and
  // order.
  for (const TItemPedidoMardo& item : *itens) Adicionar(item.Clonar());
  Carregando = carregando;
}

void TItensPedidoMardo::Clear() {
  TActiveCollectionOf::Clear();
  // The sums are zeroed along with the collection, so Carregar and Assign start from 0.
  SomaTotal = zyl::Currency();
  SomaComServico = 0;
}

}  // namespace mardo
