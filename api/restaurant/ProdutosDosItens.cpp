/*
 * Reads the product fields that order items need and caches them per instance, remembering ids
 * found missing so neither kind is queried again. Ler filters the requested ids, runs the select
 * in batches through PorLoteDeIds, sorts each id into found or absent and fetches the promotions
 * of the found ones in one call. Buscar and Obter are single-id front ends over Ler. DoProduto
 * builds the same record from a product already loaded.
 */
#include "api/restaurant/ProdutosDosItens.h"

#include "catalog/products/Produto.h"
#include "catalog/products/SubGrupoProduto.h"
#include "foundation/data/DatabaseErrors.h"
#include "foundation/data/Query.h"
#include "foundation/data/ValoresSql.h"
#include "foundation/util/Format.h"
#include "foundation/util/Numbers.h"
#include "foundation/util/Strings.h"
#include "orders/items/PromocaoProduto.h"

#include <algorithm>

namespace mardo {

namespace {

// The columns the product's own read takes them from, read the same way.
const std::string kSelect =
    "SELECT pro.IdProduto, pro.Descricao, pro.Fracionado, pro.VendeMeiaPorcao, pro.ValorMeiaPorcao, "
    "pro.VarejoPreco, pro.IdSubGrupo, pro.IdsImpressoras, sbg.IdSubGrupo AS sbg_IdSubGrupo, "
    "sbg.IdsImpressoras AS sbg_IdsImpressoras FROM TEstProduto pro "
    "LEFT JOIN TEstSubGrupo sbg ON sbg.IdSubGrupo = pro.IdSubGrupo WHERE pro.IdProduto IN (" +
    zyl::MarcasDaLista("Id") + ")";

// A product whose sub-group row is missing is still returned, with Falha set, so the caller
// decides what to do with it.
TProdutoDoItem LerLinha(zyl::IQuery& query) {
  TProdutoDoItem produto;
  produto.IdProduto = query.FieldByName("IdProduto").AsInteger();
  produto.Descricao = query.FieldByName("Descricao").AsString();
  produto.Fracionado = zyl::SNToBool(query.FieldByName("Fracionado").AsString());
  produto.VendeMeiaPorcao = zyl::SNToBool(query.FieldByName("VendeMeiaPorcao").AsString());
  produto.ValorMeiaPorcao = query.FieldByName("ValorMeiaPorcao").AsFloat();
  produto.Preco = query.FieldByName("VarejoPreco").AsFloat();
  produto.IdSubGrupo = query.FieldByName("IdSubGrupo").AsInteger();
  produto.Impressoras = zyl::SplitInts(query.FieldByName("IdsImpressoras").AsString(), ',');
  // An IdSubGrupo of 0 skips the sub-group and keeps the product's own printers.
  if (produto.IdSubGrupo > 0) {
    if (query.FieldByName("sbg_IdSubGrupo").IsNull())
      produto.Falha = zyl::Format("Sub-grupo %d não encontrado !!!", produto.IdSubGrupo);
    produto.Impressoras =
        zyl::ConcatInts(produto.Impressoras, zyl::SplitInts(query.FieldByName("sbg_IdsImpressoras").AsString(), ','));
  }
  return produto;
}

}  // namespace

TProdutoDoItem TProdutoDoItem::DoProduto(vexa::TProduto& produto) {
  TProdutoDoItem dados;
  dados.IdProduto = produto.IdProduto;
  dados.Descricao = produto.Descricao;
  dados.Fracionado = produto.Fracionado;
  dados.VendeMeiaPorcao = produto.VendeMeiaPorcao;
  dados.ValorMeiaPorcao = produto.ValorMeiaPorcao;
  dados.Preco = produto.GetPreco();
  dados.IdSubGrupo = produto.GetIdSubGrupo();
  dados.Impressoras = produto.IdsImpressoras;
  // Unlike LerLinha, Falha is never set here.
  if (dados.IdSubGrupo > 0) dados.Impressoras = zyl::ConcatInts(dados.Impressoras, produto.SubGrupo().IdsImpressoras);
  dados.Promocao = vexa::LocalizarPromocao(produto.IdProduto);
  return dados;
}

void TProdutosDosItens::Ler(std::span<const int32_t> ids) {
  std::vector<int32_t> novos;
  // Ids below 1, ids already read or known absent, and repeats are dropped: {5, 5, 0, 7} with 7
  // cached leaves {5}.
  for (int32_t id : ids)
    if (id > 0 && !produtos_.contains(id) && !ausentes_.contains(id) &&
        std::find(novos.begin(), novos.end(), id) == novos.end())
      novos.push_back(id);
  // Returning here avoids running a query with an empty IN list.
  if (novos.empty()) return;
  zyl::IQueryPtr query = zyl::NewQuery();
  query->SetSQL(kSelect);
  zyl::PorLoteDeIds(*query, "Id", novos, [&] {
    query->Open();
    for (; !query->Eof(); query->Next()) {
      TProdutoDoItem produto = LerLinha(*query);
      // emplace keeps the first entry, so an id already present is never overwritten.
      produtos_.emplace(produto.IdProduto, std::move(produto));
    }
  });
  std::vector<int32_t> lidos;
  // An id the query did not return becomes absent, so a later Buscar returns null without querying
  // again.
  for (int32_t id : novos) {
    if (produtos_.contains(id))
      lidos.push_back(id);
    else
      ausentes_.insert(id);
  }
  // Promotions are looked up only for ids actually read, so each id passed to at is in produtos_.
  for (auto& [id, promocao] : vexa::LocalizarPromocoes(lidos)) produtos_.at(id).Promocao = std::move(promocao);
}

const TProdutoDoItem* TProdutosDosItens::Buscar(int32_t idProduto) {
  // One id goes through the same filtering and caching as a batch.
  Ler(std::span<const int32_t>(&idProduto, 1));
  const auto encontrado = produtos_.find(idProduto);
  return encontrado == produtos_.end() ? nullptr : &encontrado->second;
}

const TProdutoDoItem& TProdutosDosItens::Obter(int32_t idProduto) {
  const TProdutoDoItem* produto = Buscar(idProduto);
  if (!produto) throw zyl::ERecordNotFound(zyl::Format("Produto %d não encontrado!", idProduto));
  return *produto;
}

}  // namespace mardo
