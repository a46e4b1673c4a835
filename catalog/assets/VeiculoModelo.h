#pragma once

// Vehicle makers (TGerVeiculoMontadora) and their models (TGerVeiculoModelo), shared by every company. New
// ones are numbered MAX + 1 over the whole table, retried when another program took the id meanwhile.

#include "foundation/data/ActiveRecord.h"

#include <cstdint>
#include <memory>
#include <string>

namespace vexa {

class TVeiculoMontadora : public zyl::TActiveRecord {
public:
  using TActiveRecord::TActiveRecord;

  int32_t IdMontadora = 0;
  std::string Descricao;
  int32_t IdUsuario = 0;

  // Nothing when it is the held id; else the maker's row, or ERecordNotFound "Montadora <id> não foi
  // encontrada !!!".
  void Load(int64_t idMontadora) override;
  // Loaded: updates the description. New: takes the next id and inserts it with the current user.
  bool Save() override;
  // Id 0, no description, new.
  void Limpar();
  zyl::TPrimaryKey GetPrimaryKey() const override;
  std::string TableName() const override { return "TGerVeiculoMontadora"; }
  const zyl::TRecordFields& FieldTable() const override;
};

class TVeiculoModelo : public zyl::TActiveRecord {
public:
  using TActiveRecord::TActiveRecord;

  int32_t IdModelo = 0;
  int32_t IdMontadora = 0;
  int32_t IdCombustivel = 0;
  std::string Descricao;
  std::string Cilidradas;  // displacement; the column is spelled so
  std::string Cilindros;
  std::string Potencia;
  std::string Fotos;
  int32_t IdUsuario = 0;

  // Nothing when it is the held id; else the model's row, or ERecordNotFound "Modelo <id> não foi
  // encontrada !!!".
  void Load(int64_t idModelo) override;
  // Loaded: updates the row. New: takes the next id and inserts. Both write the current user.
  bool Save() override;
  // Every field empty, new.
  void Limpar();
  zyl::TPrimaryKey GetPrimaryKey() const override;
  std::string TableName() const override { return "TGerVeiculoModelo"; }
  const zyl::TRecordFields& FieldTable() const override;

  // The maker of IdMontadora, created on first use and loaded again when IdMontadora changes (a blank
  // maker for 0).
  TVeiculoMontadora& GetMontadora();

private:
  std::unique_ptr<TVeiculoMontadora> montadora_;
};

}  // namespace vexa
