#pragma once

// The predefined cost split of an owner (TCCUPredefinido): percentages of the owner's money over cost
// centres and chart-of-accounts entries. The owner is an expense type, a financial operation or a document
// origin, named in the rows by its own key column. A split is saved whole: the owner's rows are deleted and
// every cost is inserted again under a new id.

#include "finance/ledger/CentroCusto.h"
#include "foundation/data/ActiveRecord.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vexa {

// The key columns of the owners.
inline constexpr const char* kChaveTipoDespesa = "IdTipoDespesa";
inline constexpr const char* kChaveOperacaoFinanceira = "IdCtaOperacao";
inline constexpr const char* kChaveOrigemDocumento = "IdOrigemDocumento";

class TCustosPreDefinidos;

class TCustoPreDefinido : public zyl::TActiveRecord {
public:
  using TActiveRecord::TActiveRecord;

  int32_t Empresa = 0;
  int32_t IdPreDefinido = 0;  // MAX + 1 within the company at insert
  int32_t IdPlanoConta = 0;
  double Percentual = 0;
  int32_t IdUsuario = 0;
  // The list that holds the cost: it gives the owner's key column and id.
  TCustosPreDefinidos* Dono = nullptr;

  // A new cost with the other's id, account, percentage and centre.
  static std::unique_ptr<TCustoPreDefinido> CreateCopia(const TCustoPreDefinido& outro);

  // The session's company and a new centre.
  void Initialize() override;
  TCentroCusto& CentroCusto() { return *centroCusto_; }
  const TCentroCusto& CentroCusto() const { return *centroCusto_; }

  // The centre's columns, then IDPREDEFINIDO, IDPLANOCONTA and PERCENTUAL of the same row.
  void LoadFromDataSet(zyl::IDataSet& dataSet) override;
  // New: the next id, inserted; otherwise updated by company and id. Both write the user, account, centre,
  // percentage and the owner's key column.
  bool Save() override;
  zyl::TPrimaryKey GetPrimaryKey() const override;
  std::string TableName() const override { return "TCCUPredefinido"; }
  // Id, account, percentage and centre.
  void AssignTo(zyl::TActiveRecord& target) const override;

private:
  std::unique_ptr<TCentroCusto> centroCusto_;
};

class TCustosPreDefinidos : public zyl::TActiveRecord {
public:
  // The split of the owner record, whose rows carry its id in the key column.
  TCustosPreDefinidos(zyl::TCreateKey key, const zyl::TActiveRecord* dono, std::string campoChave);

  int32_t IdDono = 0;

  const zyl::TActiveRecord* Dono() const { return dono_; }
  const std::string& CampoChave() const { return campoChave_; }

  size_t Count() const { return custos_.size(); }
  TCustoPreDefinido& GetItem(size_t indice) { return *custos_.at(indice); }
  const TCustoPreDefinido& GetItem(size_t indice) const { return *custos_.at(indice); }
  // Appends the cost and makes this list its owner.
  TCustoPreDefinido& Adicionar(std::unique_ptr<TCustoPreDefinido> custo);

  // Nothing when the id is IdDono; else the company's costs of that owner id (with their centres), in the
  // order saved, replace the list as new costs. An id of 0 or below leaves the list empty.
  void Load(int64_t id) override;
  // IdDono becomes the owner's id (the second value of a composite key, else the first), its rows are
  // deleted (Excluir) and every cost is inserted.
  bool Save() override;
  // Deletes the company's rows of IdDono; nothing for an id of 0 or below, which no saved owner has.
  void Excluir();
  // Empties the list and forgets IdDono, so a later Load reads the rows again.
  void Limpar();
  std::string TableName() const override { return "TCCUPredefinido"; }
  // Key column, IdDono and copies of the costs; the owner too when the target has none.
  void AssignTo(zyl::TActiveRecord& target) const override;

private:
  const zyl::TActiveRecord* dono_;
  std::string campoChave_;
  std::vector<std::unique_ptr<TCustoPreDefinido>> custos_;
};

}  // namespace vexa
