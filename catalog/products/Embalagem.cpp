/*
 * Reads a product's packaging rows from TEstProduto and keeps them in TEmbalagens, with the
 * principal's packaging first. Carregar runs one statement for one product.
 * LerEmbalagensDosPrincipais reads the rows of many principals in batches, and CarregarDe then
 * picks one product's rows out of them by the same rule the statement applies. Both paths hand the
 * chosen rows to Receber, which rebuilds the list through Adicionar and settles IdPrincipal.
 */
#include "catalog/products/Embalagem.h"

#include "foundation/data/Query.h"
#include "foundation/data/ValoresSql.h"
#include "foundation/util/ErrorList.h"
#include "foundation/util/Format.h"
#include "foundation/util/Strings.h"

#include <algorithm>

namespace vexa {

namespace {

// The column order must match the position enum below, since LerEmbalagem reads by index.
constexpr char kColunas[] =
    "SELECT IdProduto, IdProdutoPrincipal, Embalagem, QtdeEmbalagem, Ativo, CodBarras, Complemento, VarejoAjuste, "
    "VarejoPreco, PrecoVendaAnterior, PrecoVenda, AtacadoAjuste, AtacadoPreco, AtacadoQtde, MargemLucro";
// The rows sharing the product's principal: the product's own row always, and any other row only
// when neither the product nor that row is a grid variation.
const std::string kSelectEmbalagens =
    std::string(kColunas) +
    " \r\n"
    "FROM TEstProduto Pdt \r\n"
    "WHERE Pdt.IdProdutoPrincipal = (SELECT IdProdutoPrincipal FROM TEstProduto WHERE IdProduto = :IdProduto) \r\n"
    "  AND (Pdt.IdProduto = :IdProduto \r\n"
    "       OR (NOT EXISTS (SELECT 1 FROM TEstProdutoGrade v WHERE v.IdProdutoVariacao = :IdProduto) \r\n"
    "           AND NOT EXISTS (SELECT 1 FROM TEstProdutoGrade g WHERE g.IdProdutoVariacao = Pdt.IdProduto))) \r\n"
    "ORDER BY Pdt.IdProduto ";
// Adds a sixteenth column, 1 when the row is a variation. The IN list is made of "Id" markers that
// PorLoteDeIds fills for each batch.
const std::string kSelectDosPrincipais =
    std::string(kColunas) +
    ", CASE WHEN EXISTS (SELECT 1 FROM TEstProdutoGrade g WHERE g.IdProdutoVariacao = Pdt.IdProduto) THEN 1 "
    "ELSE 0 END FROM TEstProduto Pdt WHERE Pdt.IdProdutoPrincipal IN (" +
    zyl::MarcasDaLista("Id") + ")";

// Columns by position, in the order of the statements.
enum {
  // Positions in the SELECT lists; kVariacao exists only in kSelectDosPrincipais.
  kId,
  kPrincipal,
  kEmbalagem,
  kQtde,
  kAtivo,
  kCodBarras,
  kComplemento,
  kVarejoAjuste,
  kVarejoPreco,
  kPrecoAnterior,
  kPrecoVenda,
  kAtacadoAjuste,
  kAtacadoPreco,
  kAtacadoQtde,
  kMargem,
  kVariacao
};

// Ativo is false only for the exact text "N", so an empty value reads as active. Variacao is left
// false for the caller to set.
TEmbalagemLida LerEmbalagem(std::vector<zyl::TField>& campos) {
  TEmbalagemLida lida;
  TEmbalagem& embalagem = lida.Embalagem;
  embalagem.IdProduto = campos[kId].AsInteger();
  lida.IdProdutoPrincipal = campos[kPrincipal].AsInteger();
  embalagem.Embalagem = campos[kEmbalagem].AsString();
  embalagem.QtdeEmbalagem = campos[kQtde].AsInteger();
  embalagem.Ativo = campos[kAtivo].AsString() != "N";
  embalagem.CodBarras = campos[kCodBarras].AsString();
  embalagem.Complemento = campos[kComplemento].AsString();
  embalagem.VarejoAjuste = campos[kVarejoAjuste].AsFloat();
  embalagem.VarejoPreco = campos[kVarejoPreco].AsFloat();
  embalagem.PrecoVendaAnterior = campos[kPrecoAnterior].AsFloat();
  embalagem.PrecoVenda = campos[kPrecoVenda].AsFloat();
  embalagem.AtacadoAjuste = campos[kAtacadoAjuste].AsFloat();
  embalagem.AtacadoPreco = campos[kAtacadoPreco].AsFloat();
  embalagem.AtacadoQtde = campos[kAtacadoQtde].AsFloat();
  embalagem.MargemLucro = campos[kMargem].AsFloat();
  return lida;
}

}  // namespace

// An empty list gets a principal packaging with IdProduto 0 and Sequencia 1. Its Principal flag is
// set here because Adicionar only marks packagings with a positive id.
TEmbalagem& TEmbalagens::GetItem(int index) {
  if (itens_.empty()) {
    auto principal = std::make_unique<TEmbalagem>();
    principal->Principal = true;
    Adicionar(std::move(principal));
  }
  if (index < 0 || index >= Count()) throw zyl::EListError(zyl::Format("List index out of bounds (%d)", index));
  return *itens_[static_cast<size_t>(index)];
}

// Example: a list holding only a new packaging (id 0) with IdPrincipal 0 receives id 50.
// IdPrincipal becomes 50, the new packaging is dropped, and id 50 goes first with Sequencia 1.
// Packagings already in the list keep their Sequencia.
TEmbalagem& TEmbalagens::Adicionar(std::unique_ptr<TEmbalagem> embalagem) {
  if (IdPrincipal == 0 && embalagem->IdProduto > 0) IdPrincipal = embalagem->IdProduto;
  if (embalagem->IdProduto > 0 && embalagem->IdProduto == IdPrincipal) {
    embalagem->Principal = true;
    // Only a packaging not yet written gives way: a loaded one stays in the list.
    if (!itens_.empty() && itens_.front()->IdProduto == 0) itens_.erase(itens_.begin());
    embalagem->Sequencia = Count() + 1;
    itens_.insert(itens_.begin(), std::move(embalagem));
    return *itens_.front();
  }
  embalagem->Sequencia = Count() + 1;
  itens_.push_back(std::move(embalagem));
  return *itens_.back();
}

// An exception from Receber leaves the list empty, since it clears before checking.
void TEmbalagens::Carregar(zyl::IQuery& query, int32_t idProduto) {
  Clear();
  IdPrincipal = 0;
  query.SetSQL(kSelectEmbalagens);
  query.ParamByName("IdProduto").SetValue(zyl::Variant(idProduto));
  query.Open();
  std::vector<std::pair<TEmbalagem, int32_t>> linhas;
  for (; !query.Eof(); query.Next()) {
    TEmbalagemLida lida = LerEmbalagem(query.Fields());
    linhas.emplace_back(std::move(lida.Embalagem), lida.IdProdutoPrincipal);
  }
  Receber(linhas);
}

// Returns before touching the list when the product is absent. The rows were sorted by id, so the
// result has the same order as Carregar's statement.
bool TEmbalagens::CarregarDe(const std::vector<TEmbalagemLida>& lidas, int32_t idProduto) {
  const auto propria = std::find_if(
      lidas.begin(), lidas.end(), [idProduto](const TEmbalagemLida& l) { return l.Embalagem.IdProduto == idProduto; });
  if (propria == lidas.end()) return false;
  const int32_t principal = propria->IdProdutoPrincipal;
  const bool variacao = propria->Variacao;
  std::vector<std::pair<TEmbalagem, int32_t>> linhas;
  for (const TEmbalagemLida& lida : lidas)
    if (lida.IdProdutoPrincipal == principal &&
        (lida.Embalagem.IdProduto == idProduto || (!variacao && !lida.Variacao)))
      linhas.emplace_back(lida.Embalagem, lida.IdProdutoPrincipal);
  Receber(linhas);
  return true;
}

// IdPrincipal is set to each row's principal before Adicionar, so only the principal's own row is
// moved to the front. Example: a variation 77 under principal 50 arrives alone. It is appended
// without Principal, and IdPrincipal ends as 77 because the principal's row was absent.
void TEmbalagens::Receber(const std::vector<std::pair<TEmbalagem, int32_t>>& linhas) {
  Clear();
  IdPrincipal = 0;
  if (linhas.empty()) throw zyl::ZylException("Embalagem não encontrada !!!");
  int32_t idUltimo = 0, idPrincipal = 0;
  for (const auto& [lida, principal] : linhas) {
    auto embalagem = std::make_unique<TEmbalagem>(lida);
    idUltimo = embalagem->IdProduto;
    if (embalagem->IdProduto == principal) idPrincipal = principal;
    // Every row names the principal, so a packaging listed before it is not taken for it.
    IdPrincipal = principal;
    Adicionar(std::move(embalagem));
  }
  IdPrincipal = idPrincipal != 0 ? idPrincipal : idUltimo;
}

// The duplicate check preserves first-seen order and is quadratic in the list's size.
std::vector<TEmbalagemLida> LerEmbalagensDosPrincipais(std::span<const int32_t> principais) {
  std::vector<TEmbalagemLida> lidas;
  // A principal twice in the list would read its rows twice.
  std::vector<int32_t> distintos;
  for (int32_t id : principais)
    if (std::find(distintos.begin(), distintos.end(), id) == distintos.end()) distintos.push_back(id);
  // No ids means no statement at all, so no query runs with an empty IN list.
  if (distintos.empty()) return lidas;
  zyl::IQueryPtr query = zyl::NewQuery();
  query->SetSQL(kSelectDosPrincipais);
  zyl::PorLoteDeIds(*query, "Id", distintos, [&] {
    query->Open();
    for (; !query->Eof(); query->Next()) {
      TEmbalagemLida lida = LerEmbalagem(query->Fields());
      lida.Variacao = query->Fields()[kVariacao].AsInteger() != 0;
      lidas.push_back(std::move(lida));
    }
  });
  // Batches return rows in their own order; the stable sort by id lets CarregarDe match Carregar's
  // ORDER BY.
  std::stable_sort(lidas.begin(), lidas.end(), [](const TEmbalagemLida& a, const TEmbalagemLida& b) {
    return a.Embalagem.IdProduto < b.Embalagem.IdProduto;
  });
  return lidas;
}

// Deep copies; Sequencia and Principal come across as they stand.
void TEmbalagens::Assign(const TEmbalagens& outras) {
  itens_.clear();
  IdPrincipal = outras.IdPrincipal;
  for (const auto& embalagem : outras.itens_) itens_.push_back(std::make_unique<TEmbalagem>(*embalagem));
}

}  // namespace vexa
