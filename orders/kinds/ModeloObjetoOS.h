#pragma once

// The models of service-order objects (TOrdemModelo), each of a type (TOrdemObjetoTipo) and a brand
// (TOrdemMarca). The registers are shared by every company; new rows are numbered MAX + 1 over the whole
// table, retried when another program took the id meanwhile, and note the current user.

#include "foundation/data/ActiveRecord.h"

#include <cstdint>
#include <memory>
#include <string>

namespace vexa {

class TMarcaObjetoOS : public zyl::TActiveRecord {
public:
  using TActiveRecord::TActiveRecord;

  int32_t IdMarca = 0;
  std::string Descricao;
  int32_t IdUsuario = 0;

  // Nothing for 0. Else the id is taken and, when the brand is stored, its description; a missing brand
  // raises nothing and keeps the description held.
  void Load(int64_t idMarca) override;
  // New: a new id, inserted with the current user; persisted: UPDATE; marked for deletion: DELETE.
  bool Save() override;
  // Id 0, no description, new.
  void Limpar();
  zyl::TPrimaryKey GetPrimaryKey() const override;
  std::string TableName() const override { return "TOrdemMarca"; }
  const zyl::TRecordFields& FieldTable() const override;
  // Id and description.
  void AssignTo(zyl::TActiveRecord& target) const override;
};

class TTipoObjetoOS : public zyl::TActiveRecord {
public:
  using TActiveRecord::TActiveRecord;

  int32_t IdTipo = 0;
  std::string Descricao;
  int16_t IdCategoria = 0;
  int32_t IdUsuario = 0;

  // Nothing for 0; else the type's row, or ERecordNotFound "Tipo de Objeto não encontrado. (Id: <id>)".
  void Load(int64_t idTipo) override;
  // New: a new id, inserted with the current user; persisted: UPDATE; marked for deletion: DELETE.
  bool Save() override;
  // Id 0, no description, category 0, new.
  void Limpar();
  zyl::TPrimaryKey GetPrimaryKey() const override;
  std::string TableName() const override { return "TOrdemObjetoTipo"; }
  const zyl::TRecordFields& FieldTable() const override;
  // Id, description and category.
  void AssignTo(zyl::TActiveRecord& target) const override;
};

class TModeloObjetoOS : public zyl::TActiveRecord {
public:
  using TActiveRecord::TActiveRecord;

  int32_t IdModelo = 0;
  std::string Descricao;
  int32_t IdUsuario = 0;

  // An empty brand and type.
  void Initialize() override;
  // Nothing for 0; else the model with its brand's and type's values from one joined row (brand and type
  // persisted when the row names them), or ERecordNotFound "Modelo <id> não cadastrado!".
  void Load(int64_t idModelo) override;
  // A new model that matches a stored one by description, type and brand becomes that one and updates it.
  // A brand or type without id is inserted first. Then new: a new id, inserted with the current user; any
  // other state: UPDATE.
  bool Save() override;
  // Id 0, no description, an empty brand and type, new.
  void Limpar();
  zyl::TPrimaryKey GetPrimaryKey() const override;
  std::string TableName() const override { return "TOrdemModelo"; }
  const zyl::TRecordFields& FieldTable() const override;
  // Id, description, brand and type.
  void AssignTo(zyl::TActiveRecord& target) const override;

  TMarcaObjetoOS& Marca() { return *marca_; }
  const TMarcaObjetoOS& Marca() const { return *marca_; }
  TTipoObjetoOS& Tipo() { return *tipo_; }
  const TTipoObjetoOS& Tipo() const { return *tipo_; }

private:
  std::unique_ptr<TMarcaObjetoOS> marca_;
  std::unique_ptr<TTipoObjetoOS> tipo_;
};

}  // namespace vexa
