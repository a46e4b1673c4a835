#pragma once

// A product sub-group (TEstSubGrupo): every product belongs to one, and through it to a group. The sub-group
// carries the kitchen printers and the restaurant complements of its products.

#include "catalog/products/ComplementoProduto.h"
#include "catalog/products/GrupoProduto.h"
#include "foundation/data/ActiveRecord.h"
#include "foundation/util/Currency.h"
#include "foundation/util/EventBus.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace vexa {

class TSubGrupoProduto : public zyl::TActiveRecord {
public:
  using TActiveRecord::TActiveRecord;

  int32_t IdSubGrupo = 0;
  std::string Descricao;
  std::string Ajuste;              // price-adjustment indicator, read only
  zyl::Currency AjustePercentual;  // read only
  bool Ativo = true;
  std::vector<int> IdsImpressoras;  // kitchen printers; stored joined by ","

  void Initialize() override;

  // The group, held by the sub-group and read from the sub-group's own row.
  TGrupoProduto& Grupo() const { return *grupo_; }
  // Copies the group into the held one.
  void SetGrupo(const TGrupoProduto& grupo);
  // 0 clears the group; another id replaces it by the group loaded with that id (cleared when there is none).
  void SetIdGrupo(int32_t idGrupo);
  // The complements, created on first use when the stored list did not create them.
  TComplementosProduto& Complementos();
  bool TemComplementos() const { return complementos_ != nullptr; }

  // Id 0, group cleared, empty texts, no printers, no complements held.
  virtual void Limpar();
  // Id 0 clears; otherwise the row with its group, or ERecordNotFound "Sub-grupo <id> não encontrado !!!".
  void Load(int64_t id) override;
  void LoadFromDataSet(zyl::IDataSet& dataSet) override;
  // The sub-groups of the ids, one per place of the list (a repeated id gets one of its own), each as its
  // Load leaves it, read together with their groups and complements; null for an id below 1 or without a row.
  static std::vector<std::unique_ptr<TSubGrupoProduto>> CarregarVarios(std::span<const int32_t> ids);
  // New: insert under MAX + 1 (retried when taken); loaded: update; marked for deletion: delete, refused
  // with "Não é possível excluir este Sub-grupo pois existem produtos vinculados a ele !!!" while products
  // refer to it. Then publishes TSubGrupoProdutoAtualizado with the state.
  bool Save() override;
  zyl::TPrimaryKey GetPrimaryKey() const override;
  std::string TableName() const override { return "TEstSubGrupo"; }
  // "012-REFRIGERANTES"
  std::string ToString() const override;
  // Copies id, adjustment, description, printers, the complements when held and the group; the target keeps
  // its own Ativo.
  void AssignTo(zyl::TActiveRecord& target) const override;

private:
  // The row and its group; answers the row's complement list, still to be read.
  std::string LerLinha(zyl::IDataSet& dataSet);
  void Gravar(bool inserir);
  void Excluir();

  std::unique_ptr<TGrupoProduto> grupo_;
  std::unique_ptr<TComplementosProduto> complementos_;
};

// Published by every save of a sub-group: the sub-group and its state at the end of the save.
class TSubGrupoProdutoAtualizado : public zyl::TEvent {
  ZYL_EVENT_CLASS(TSubGrupoProdutoAtualizado, zyl::TEvent)
public:
  TSubGrupoProdutoAtualizado(TSubGrupoProduto& subGrupo, uint8_t estado) : SubGrupo(&subGrupo), Estado(estado) {}
  TSubGrupoProduto* SubGrupo;
  uint8_t Estado;
};

}  // namespace vexa
