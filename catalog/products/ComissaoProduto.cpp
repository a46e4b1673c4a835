/*
 * Holds a product's commission flags and its cash and instalment rates, which are read from and
 * written to the product row through LoadFromDataSet and AdicionarColunas. The per-salesperson
 * grid is separate and is written only by Salvar. Assign copies the four scalar fields and leaves
 * the grid alone.
 */
#include "catalog/products/ComissaoProduto.h"

#include "foundation/data/QueryBuilder.h"
#include "foundation/util/Strings.h"

namespace vexa {

TComissaoProduto::TComissaoProduto() : grade_(zyl::NewCollection<TGradeDeComissaoPorProduto>()) {}

void TComissaoProduto::Limpar() {
  // ComissaoVista and ComissaoPrazo keep their values here.
  PagaComissao = true;
  ComissaoEspecial = false;
}

void TComissaoProduto::Salvar(int32_t idProdutoPrincipal) {
  if (grade_->IdProprietario <= 0) {
    if (grade_->Count() == 0) return;
    grade_->IdProprietario = idProdutoPrincipal;
  }
  // An owner that is already set (above 0) is kept, even when it differs from idProdutoPrincipal.
  grade_->SalvarPorProduto();
}

void TComissaoProduto::AdicionarColunas(zyl::IQueryBuilder& builder) const {
  // The flags are stored as S/N text through BoolToSN, and LoadFromDataSet turns them back with
  // SNToBool.
  builder.SetValue("PagaComissao", zyl::BoolToSN(PagaComissao));
  builder.SetValue("ComissaoEspecial", zyl::BoolToSN(ComissaoEspecial));
  builder.SetValue("ComissaoVista", ComissaoVista);
  builder.SetValue("ComissaoPrazo", ComissaoPrazo);
}

void TComissaoProduto::LoadFromDataSet(zyl::IDataSet& dataSet) {
  PagaComissao = zyl::SNToBool(dataSet.FieldByName("PagaComissao").AsString());
  ComissaoEspecial = zyl::SNToBool(dataSet.FieldByName("ComissaoEspecial").AsString());
  ComissaoVista = dataSet.FieldByName("ComissaoVista").AsFloat();
  ComissaoPrazo = dataSet.FieldByName("ComissaoPrazo").AsFloat();
}

void TComissaoProduto::Assign(const TComissaoProduto& origem) {
  PagaComissao = origem.PagaComissao;
  ComissaoEspecial = origem.ComissaoEspecial;
  ComissaoVista = origem.ComissaoVista;
  ComissaoPrazo = origem.ComissaoPrazo;
}

}  // namespace vexa
