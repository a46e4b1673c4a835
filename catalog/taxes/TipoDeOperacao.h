#pragma once

// The register of operation types (TEstTipoOperacao), and the rows that bind, for an operation nature, an
// operation type to the ICMS group it uses (TEstNaturezaTipoOperacao).

#include "catalog/taxes/GrupoICMS.h"
#include "foundation/data/ActiveCollection.h"
#include "foundation/data/ActiveRecord.h"

#include <cstdint>
#include <memory>
#include <string>

namespace vexa {

class TTipoDeOperacao : public zyl::TActiveRecord {
public:
  using TActiveRecord::TActiveRecord;

  int32_t IdOperacao = 0;
  std::string Descricao;

  // 0 clears the record; the id held does nothing. Otherwise the row of that id; ERecordNotFound "Tipo de
  // Operação <id> não encontrada !!!" when there is none (a negative id included).
  void Load(int64_t id) override;
  // Loaded: updates the description. New: inserted under the next id with the current user's name.
  bool Save() override;
  // Id 0, no description, new.
  void Limpar();
  zyl::TPrimaryKey GetPrimaryKey() const override;
  std::string TableName() const override { return "TEstTipoOperacao"; }
  const zyl::TRecordFields& FieldTable() const override;
};

// One operation type of a nature with its ICMS group.
class TTributacaoOperacao : public zyl::TActiveRecord {
public:
  using TActiveRecord::TActiveRecord;

  int32_t IdOperacao = 0;
  int32_t IdGrupoIcms = 0;
  int32_t IdNatureza = 0;

  // Creates the operation type and the ICMS group.
  void Initialize() override;
  // The three ids; the record is then loaded.
  void LoadFromDataSet(zyl::IDataSet& dataSet) override;
  // Inserts the row, whatever the record's state.
  bool Save() override;
  std::string TableName() const override { return "TEstNaturezaTipoOperacao"; }
  zyl::TPrimaryKey GetPrimaryKey() const override;
  const zyl::TRecordFields& FieldTable() const override;
  // The three ids, the operation type and the ICMS group.
  void AssignTo(zyl::TActiveRecord& target) const override;

  // The operation type of IdOperacao and the group of IdGrupoIcms, read on first access and again when the
  // id changed (blank for id 0).
  TTipoDeOperacao& GetTipoOperacao();
  TGrupoICMS& GetGrupoICMS();

private:
  std::unique_ptr<TTipoDeOperacao> tipoOperacao_;
  std::unique_ptr<TGrupoICMS> grupoICMS_;
};

class TTributacaoOperacoes : public zyl::TActiveCollectionOf<TTributacaoOperacao> {
public:
  using TActiveCollectionOf::TActiveCollectionOf;
};

}  // namespace vexa
