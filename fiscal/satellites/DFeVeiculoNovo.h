#pragma once

// The new-vehicle data of a document item (veicProd), kept in TEstProdutoMovimentoVeiculos; and the
// document's own small vehicle record (plate and odometer).

#include "foundation/data/ActiveRecord.h"
#include "platform/nfe/Item.h"

#include <cstdint>
#include <string>

namespace vexa {

class TDFeVeiculoNovo : public zyl::TActiveRecord {
public:
  using TActiveRecord::TActiveRecord;

  int32_t IdNota = 0;
  int32_t IdPedido = 0;
  int32_t IdMovimento = 0;
  int32_t IdSequencia = 0;
  nfe::TVeicProd veicProd;

  // Operation "3" (other), fuel "10", species 4, vehicle type 0, no restriction, condition "1" (finished).
  void Initialize() override;
  // The item's row of the session's company; none leaves the values as they are.
  void Carregar(int32_t idNota, int32_t sequencia);
  // One row of the session's company.
  bool Save() override;
  void LoadFromDataSet(zyl::IDataSet& dataSet) override;
  void AssignTo(zyl::TActiveRecord& target) const override;
  std::string TableName() const override { return "TEstProdutoMovimentoVeiculos"; }
};

// A vehicle as the document's screens keep it: its plate and odometer text. Not the catalogue's vehicle
// register (vexa::TVeiculo), whose name it shares in the documents' own namespace.
namespace dfe {

struct TVeiculo {
  std::string Placa;
  std::string Km;
};

TVeiculo CriarVeiculo(const std::string& placa, const std::string& km);

}  // namespace dfe

}  // namespace vexa
