/*
 * Reads and rewrites the prescriptions of one stock movement in TVdaItemPedidoDefensivo. Every
 * statement goes through Preparar, which binds the session's company and the movement id. Carregar
 * replaces the list with the stored rows, and Gravar replaces the stored rows with the list,
 * deleting first so that an empty list leaves the movement with none.
 */
#include "orders/items/ItemPedidoDefensivo.h"

#include "foundation/data/Query.h"
#include "foundation/data/SessaoAtiva.h"
#include "foundation/util/ErrorList.h"
#include "foundation/util/Format.h"
#include "foundation/util/Strings.h"

namespace vexa {

namespace {

constexpr char kSelect[] =
    "SELECT NReceituario, CPFRespTec FROM TVdaItemPedidoDefensivo WHERE Empresa = :Empresa AND IdMovimento = "
    ":IdMovimento";
constexpr char kDelete[] =
    "DELETE FROM TVdaItemPedidoDefensivo WHERE Empresa = :Empresa AND IdMovimento = :IdMovimento";
constexpr char kInsert[] =
    "INSERT INTO TVdaItemPedidoDefensivo (Empresa, IdMovimento, NReceituario, CPFRespTec) VALUES (:Empresa, "
    ":IdMovimento, :NReceituario, :CPFRespTec)";

// A fresh query on each call with its two shared parameters bound; callers bind any others, such
// as the insert's two columns, before executing.
zyl::IQueryPtr Preparar(const char* sql, int32_t idMovimento) {
  zyl::IQueryPtr query = zyl::NewQuery();
  query->SetSQL(sql);
  query->ParamByName("Empresa").SetValue(zyl::Variant(zyl::IdEmpresaSessao()));
  query->ParamByName("IdMovimento").SetValue(zyl::Variant(idMovimento));
  return query;
}

}  // namespace

TItemPedidoDefensivo& TItemPedidoDefensivos::Adicionar() {
  return itens_.emplace_back();
}

TItemPedidoDefensivo& TItemPedidoDefensivos::GetItem(int indice) {
  // Delegates to the const overload so the bounds check lives in one place; the cast only gives
  // back the constness this non-const object already had.
  return const_cast<TItemPedidoDefensivo&>(static_cast<const TItemPedidoDefensivos&>(*this).GetItem(indice));
}

const TItemPedidoDefensivo& TItemPedidoDefensivos::GetItem(int indice) const {
  if (indice < 0 || indice >= Count()) throw zyl::EListError(zyl::Format("List index out of bounds (%d)", indice));
  return itens_[static_cast<size_t>(indice)];
}

void TItemPedidoDefensivos::Carregar(int32_t idMovimento) {
  itens_.clear();
  zyl::IQueryPtr query = Preparar(kSelect, idMovimento);
  query->Open();
  // Each row becomes one prescription, in query order; the CPF is kept exactly as stored.
  for (; !query->Eof(); query->Next())
    itens_.push_back({query->FieldByName("NReceituario").AsString(), query->FieldByName("CPFRespTec").AsString()});
}

void TItemPedidoDefensivos::Gravar(int32_t idMovimento) const {
  Preparar(kDelete, idMovimento)->ExecSQL();
  for (const TItemPedidoDefensivo& item : itens_) {
    zyl::IQueryPtr query = Preparar(kInsert, idMovimento);
    query->ParamByName("NReceituario").SetValue(zyl::Variant(item.NReceituario));
    query->ParamByName("CPFRespTec").SetValue(zyl::Variant(zyl::OnlyDigits(item.CPFRespTec)));
    query->ExecSQL();
  }
}

}  // namespace vexa
