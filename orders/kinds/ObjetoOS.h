#pragma once

// An object that a customer brings in for service (TOrdemObjeto): a vehicle, an appliance, a machine, with its
// model. The register is shared by every company. A plate belongs to one object only: the program refuses a
// second one, since rows written by the desktop programs may already repeat a plate and no index can hold it.

#include "catalog/parties/Cliente.h"
#include "foundation/data/ActiveRecord.h"
#include "orders/kinds/ModeloObjetoOS.h"

#include <cstdint>
#include <memory>
#include <string>

namespace vexa {

class TObjetoOS : public zyl::TActiveRecord {
public:
  using TActiveRecord::TActiveRecord;

  int32_t IdObjeto = 0;
  bool Generico = false;  // not one customer's
  std::string Tipo;
  std::string Descricao;
  std::string Obs;
  int32_t Combustivel = 0;
  std::string CapPotCil;  // capacity, power or displacement
  std::string NumSerie;
  std::string Capacidade;
  std::string AnoFabr;
  std::string AnoMode;
  std::string ED;
  std::string NumInMetro;
  std::string Cor;
  std::string Chassi;
  std::string Placa;
  int32_t IdCliente = 0;
  int32_t NumPatrimonio = 0;
  int32_t IdUsuario = 0;  // who inserted it

  // An empty model.
  void Initialize() override;
  // Nothing for 0; else the object's row with its model, or ERecordNotFound "Objeto <id> não encontrado".
  void Load(int64_t idObjeto) override;
  // The columns, then the model of IdModelo (an empty model for 0).
  void LoadFromDataSet(zyl::IDataSet& dataSet) override;
  // A plate that another object holds: "Já existe um veículo cadastrado com a placa "<plate>"".
  bool Validate() override;
  // EValidationError with the errors when Validate fails. Else the model first (one with an id is updated),
  // then new: a new id, inserted with the current user; persisted: UPDATE. An object marked for deletion
  // writes nothing.
  bool Save() override;
  zyl::TPrimaryKey GetPrimaryKey() const override;
  std::string TableName() const override { return "TOrdemObjeto"; }
  const zyl::TRecordFields& FieldTable() const override;
  // Same IdObjeto.
  bool Equals(const zyl::TActiveRecord& other) const override;
  // Every field and the model.
  void AssignTo(zyl::TActiveRecord& target) const override;

  TModeloObjetoOS& Modelo() { return *modelo_; }
  const TModeloObjetoOS& Modelo() const { return *modelo_; }
  // The customer of IdCliente, created on first use and loaded on every call (an empty customer for 0); a
  // missing one raises ERecordNotFound.
  TCliente& GetCliente();

private:
  std::unique_ptr<TModeloObjetoOS> modelo_;
  std::unique_ptr<TCliente> cliente_;
};

}  // namespace vexa
