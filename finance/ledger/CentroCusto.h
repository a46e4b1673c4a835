#pragma once

// A cost centre (TCCUCentroCusto): a node of the company's tree of centres to which money going out is
// apportioned. Every write of a centre ends with the database's AJUSTACENTROCUSTO, which keeps the tree
// sound (no missing parent, no loop).

#include "foundation/data/ActiveRecord.h"

#include <cstdint>
#include <memory>
#include <string>

namespace vexa {

class TCentroCusto : public zyl::TActiveRecord {
public:
  using TActiveRecord::TActiveRecord;

  // Tipo
  static constexpr int32_t kTipoOutros = 0;
  static constexpr int32_t kTipoVeiculos = 1;
  static constexpr int32_t kTipoImoveis = 2;
  static constexpr int32_t kTipoEquipamentos = 3;

  int32_t Empresa = 0;
  int32_t IdCentroCusto = 0;     // MAX + 1 within the company at the first save
  int32_t IdCentroCustoPai = 0;  // 0: a root
  std::string Descricao;
  std::string Abreviatura;
  int32_t Tipo = kTipoOutros;
  bool Ativo = true;
  int64_t IdExterno = 0;  // column ID_EXTERNO: the id in an outside system
  int32_t IdUsuario = 0;  // the session user, written on every save

  // The centre of that id in the current company, or null when there is none (id 0 included).
  static std::unique_ptr<TCentroCusto> LocalizarPorId(int64_t id);

  // The session's company.
  void Initialize() override;
  // Nothing for 0 or the id loaded; else the company's centre of that id, or ERecordNotFound "Centro de
  // custo não encontrado !!!".
  void Load(int64_t id) override;
  // New or loaded: Gravar; marked for deletion: deletes the row. Both end with AJUSTACENTROCUSTO.
  bool Save() override;
  // New: the next id, saved active, inserted; loaded: updated by company and id.
  virtual void Gravar();
  zyl::TPrimaryKey GetPrimaryKey() const override;
  std::string TableName() const override { return "TCCUCentroCusto"; }
  const zyl::TRecordFields& FieldTable() const override;
  // Every field but Empresa and IdExterno, which stay the target's.
  void AssignTo(zyl::TActiveRecord& target) const override;

private:
  void Ajustar();
};

}  // namespace vexa
