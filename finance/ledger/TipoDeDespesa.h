#pragma once

// An expense type (TPagDespesaTipo): a kind of expense of postings and payables, shared by every company,
// with the current company's predefined cost split (rows keyed by IdTipoDespesa).

#include "finance/ledger/CustoPreDefinido.h"
#include "foundation/data/ActiveRecord.h"

#include <cstdint>
#include <memory>
#include <string>

namespace vexa {

class TTipoDeDespesa : public zyl::TActiveRecord {
public:
  using TActiveRecord::TActiveRecord;

  int32_t IdDespesaTipo = 0;  // MAX + 1 over the whole table at the first save
  int32_t IdDespesaGrupo = 0;
  std::string Descricao;
  bool Ativo = true;
  bool ImprimeRecibo = false;
  bool PermiteAlterarTipoCusto = false;
  bool CustoPredefinido = false;
  int32_t IdFornecedor = 0;

  // An empty split of this type.
  void Initialize() override;
  TCustosPreDefinidos& CustosPreDefinidos() { return *custos_; }

  // Empties the split.
  void Limpar();
  // Limpar; 0 stops there; else the type's row, or ERecordNotFound "Tipo de Despesa não encontrado !!!",
  // then its split.
  void Load(int64_t id) override;
  // Booleans are true for "S" (or "1").
  void LoadFromDataSet(zyl::IDataSet& dataSet) override;
  // New: the next id, inserted; loaded: updated; then the split is saved. Marked for deletion: Delete.
  bool Save() override;
  // The split of the current company, then the row.
  void Delete() override;
  // ("Empresa", the session's company, "IdDespesaTipo", id): the split's rows are per company.
  zyl::TPrimaryKey GetPrimaryKey() const override;
  std::string TableName() const override { return "TPagDespesaTipo"; }
  // Every field and a copy of the split.
  void AssignTo(zyl::TActiveRecord& target) const override;

private:
  std::unique_ptr<TCustosPreDefinidos> custos_;
};

}  // namespace vexa
