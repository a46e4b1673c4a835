#pragma once

// A pizza category: a product sub-group of the pizza group, with the sizes, crusts and edges it offers and its
// flavours. Saving it writes the sub-group (a new one under the pizza group), the sizes with their products,
// the crusts, the edges, every flavour's product per size, and what the category offers.

#include "api/restaurant/AdicionalPizza.h"
#include "api/restaurant/SaborPizza.h"
#include "api/restaurant/TamanhoPizza.h"
#include "catalog/products/SubGrupoProduto.h"
#include "foundation/data/ActiveRecord.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace mardo {

class TCategoriaPizza : public zyl::TActiveRecord {
public:
  using TActiveRecord::TActiveRecord;

  // Size added, changed and removed; the flavour list subscribes to them in Initialize.
  std::function<void(TTamanhoPizza&)> TamanhoAdicionado;
  std::function<void(TTamanhoPizza&)> TamanhoAlterado;
  std::function<void(TTamanhoPizza&)> TamanhoRemovido;

  // A new sub-group, empty lists, the notifications wired.
  void Initialize() override;

  // The category of that sub-group, or null when the sub-group does not exist.
  static std::unique_ptr<TCategoriaPizza> BuscarPorId(int64_t idSubGrupo);

  vexa::TSubGrupoProduto& SubGrupo() const { return *subGrupo_; }
  int32_t IdSubGrupo() const { return subGrupo_->IdSubGrupo; }
  TTamanhosPizza& Tamanhos() const { return *tamanhos_; }
  TMassasPizza& Massas() const { return *massas_; }
  TBordasPizza& Bordas() const { return *bordas_; }
  TSaboresPizza& Sabores() const { return *sabores_; }

  // The sub-group (ERecordNotFound "Categoria de pizza não encontrado (Id: <id>)" when missing), then the
  // sizes, crusts and edges it offers and its flavours.
  void Load(int64_t id) override;
  // The errors of the three lists, then at least one size, one edge and one crust not marked for deletion.
  bool Validate() override;
  // EValidationError on a failed validation; see the file's comment. In a transaction of its own when the
  // caller has none, so a failure writes nothing.
  bool Save() override;
  // The same sub-group id.
  bool Equals(const zyl::TActiveRecord& other) const override;
  zyl::TPrimaryKey GetPrimaryKey() const override;
  std::string TableName() const override { return "TEstSubGrupo"; }

private:
  void GravarSubGrupo();
  void GravarTamanhos();
  void GravarSabores();
  void GravarModelos();

  std::unique_ptr<vexa::TSubGrupoProduto> subGrupo_;
  std::unique_ptr<TTamanhosPizza> tamanhos_;
  std::unique_ptr<TMassasPizza> massas_;
  std::unique_ptr<TBordasPizza> bordas_;
  std::unique_ptr<TSaboresPizza> sabores_;
};

}  // namespace mardo
