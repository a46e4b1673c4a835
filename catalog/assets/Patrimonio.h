#pragma once

// A fixed asset (TCCUPatrimonio): something the companies own and may rent out or charge costs to, shared
// by every company. An asset of type 1 carries its vehicle data; every asset has rental prices per company.
// New assets are numbered MAX + 1, retried when another program took the id meanwhile; deleting one removes
// everything kept under its id, so an asset that later takes the same id starts clean.

#include "catalog/assets/PrecoLocacao.h"
#include "catalog/assets/Veiculo.h"
#include "foundation/data/ActiveRecord.h"

#include <cstdint>
#include <memory>
#include <string>

namespace vexa {

class TPatrimonio : public zyl::TActiveRecord {
public:
  using TActiveRecord::TActiveRecord;

  // Tipo
  static constexpr int32_t kTipoOutros = 0;
  static constexpr int32_t kTipoVeiculo = 1;
  static constexpr int32_t kTipoImovel = 2;
  static constexpr int32_t kTipoEquipamento = 3;

  int32_t IdPatrimonio = 0;
  std::string Descricao;
  std::string Abreviatura;
  int32_t Tipo = kTipoOutros;
  bool Ativo = true;
  int32_t IdUsuario = 0;

  // The asset of that id, or null when there is none (id 0 included); other errors pass.
  static std::unique_ptr<TPatrimonio> BuscarPorId(int64_t id);

  // Nothing for 0 or the held id; else the asset's row, or ERecordNotFound "Patrimônio não encontrado ID
  // <id>!!!". A vehicle or price list already held is loaded again for the new id.
  void Load(int64_t id) override;
  // New or loaded: the asset row (a new asset takes the next id and is saved active), then for type 1 the
  // vehicle when held (under the new id when the asset was new, with the asset's state), then the price
  // list when held, under the asset's id. Marked for deletion: Excluir.
  bool Save() override;
  // Deletes the asset's rental prices in every company, its vehicle rows, then the asset row.
  void Excluir();
  zyl::TPrimaryKey GetPrimaryKey() const override;
  std::string TableName() const override { return "TCCUPatrimonio"; }
  // Id, description, short name, type and active flag: what LoadFromDataSet reads and AssignTo copies.
  const zyl::TRecordFields& FieldTable() const override;

  // The vehicle of this asset, created on first use and loaded when the asset id differs from its own.
  TVeiculo& GetVeiculo();
  // The rental prices of this asset in the current company, created on first use with the six period
  // kinds at price 0 and loaded when the asset id differs from the list's.
  TPrecosLocacao& GetPrecosLocacao();

private:
  std::unique_ptr<TVeiculo> veiculo_;
  std::unique_ptr<TPrecosLocacao> precos_;
};

}  // namespace vexa
