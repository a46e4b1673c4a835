#include "catalog/Embalagem.h"

#include "foundation/data/Query.h"
#include "foundation/util/ErrorList.h"
#include "foundation/util/Format.h"
#include "foundation/util/Strings.h"

namespace vexa {

namespace {

constexpr char kSelectEmbalagens[] =
    "SELECT IdProduto, IdProdutoPrincipal, Embalagem, QtdeEmbalagem, Ativo, CodBarras, Complemento, VarejoAjuste, "
    "VarejoPreco, PrecoVendaAnterior, PrecoVenda, AtacadoAjuste, AtacadoPreco, AtacadoQtde, MargemLucro \r\n"
    "FROM TEstProduto Pdt \r\n"
    "WHERE Pdt.IdProdutoPrincipal = (SELECT IdProdutoPrincipal FROM TEstProduto WHERE IdProduto = :IdProduto) \r\n"
    "  AND (Pdt.IdProduto = :IdProduto \r\n"
    "       OR (NOT EXISTS (SELECT 1 FROM TEstProdutoGrade v WHERE v.IdProdutoVariacao = :IdProduto) \r\n"
    "           AND NOT EXISTS (SELECT 1 FROM TEstProdutoGrade g WHERE g.IdProdutoVariacao = Pdt.IdProduto))) \r\n"
    "ORDER BY Pdt.IdProduto ";

}  // namespace

TEmbalagem& TEmbalagens::GetItem(int index) {
  if (itens_.empty()) {
    auto principal = std::make_unique<TEmbalagem>();
    principal->Principal = true;
    Adicionar(std::move(principal));
  }
  if (index < 0 || index >= Count()) throw zyl::EListError(zyl::Format("List index out of bounds (%d)", index));
  return *itens_[static_cast<size_t>(index)];
}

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

void TEmbalagens::Carregar(zyl::IQuery& query, int32_t idProduto) {
  Clear();
  IdPrincipal = 0;
  query.SetSQL(kSelectEmbalagens);
  query.ParamByName("IdProduto").SetValue(zyl::Variant(idProduto));
  query.Open();
  if (query.Eof()) throw zyl::ZylException("Embalagem não encontrada !!!");
  std::vector<zyl::TField>& campos = query.Fields();
  // Columns by position, in the order of the statement.
  enum {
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
    kMargem
  };
  int32_t idUltimo = 0, idPrincipal = 0;
  for (; !query.Eof(); query.Next()) {
    auto embalagem = std::make_unique<TEmbalagem>();
    embalagem->IdProduto = campos[kId].AsInteger();
    const int32_t principal = campos[kPrincipal].AsInteger();
    embalagem->Embalagem = campos[kEmbalagem].AsString();
    embalagem->QtdeEmbalagem = campos[kQtde].AsInteger();
    embalagem->Ativo = campos[kAtivo].AsString() != "N";
    embalagem->CodBarras = campos[kCodBarras].AsString();
    embalagem->Complemento = campos[kComplemento].AsString();
    embalagem->VarejoAjuste = campos[kVarejoAjuste].AsFloat();
    embalagem->VarejoPreco = campos[kVarejoPreco].AsFloat();
    embalagem->PrecoVendaAnterior = campos[kPrecoAnterior].AsFloat();
    embalagem->PrecoVenda = campos[kPrecoVenda].AsFloat();
    embalagem->AtacadoAjuste = campos[kAtacadoAjuste].AsFloat();
    embalagem->AtacadoPreco = campos[kAtacadoPreco].AsFloat();
    embalagem->AtacadoQtde = campos[kAtacadoQtde].AsFloat();
    embalagem->MargemLucro = campos[kMargem].AsFloat();
    idUltimo = embalagem->IdProduto;
    if (embalagem->IdProduto == principal) idPrincipal = principal;
    // Every row names the principal, so a packaging listed before it is not taken for it.
    IdPrincipal = principal;
    Adicionar(std::move(embalagem));
  }
  IdPrincipal = idPrincipal != 0 ? idPrincipal : idUltimo;
}

void TEmbalagens::Assign(const TEmbalagens& outras) {
  itens_.clear();
  IdPrincipal = outras.IdPrincipal;
  for (const auto& embalagem : outras.itens_) itens_.push_back(std::make_unique<TEmbalagem>(*embalagem));
}

}  // namespace vexa
