#pragma once

// Operational loads (TEstCarga): a named set of expenses (TEstDespesa), each a percentage of the sale price,
// chosen per product so its price covers them. A load's percentage is the sum of its expenses; the links
// between loads and expenses are the rows of TEstCargaDespesas. All three are kept per company.

#include "foundation/data/ActiveCollection.h"
#include "foundation/data/ActiveRecord.h"

#include <cstdint>
#include <memory>
#include <string>

namespace vexa {

class TDespesaOperacional : public zyl::TActiveRecord {
public:
  using TActiveRecord::TActiveRecord;

  int32_t IdDespesa = 0;
  std::string Descricao;
  double Percentual = 0;
  int32_t Sequencia = 0;      // position in the load's list, from 1
  int32_t Identificador = 0;  // the link row of TEstCargaDespesas; 0 while not linked
  bool Modificado = false;    // the link must be rewritten
  bool Excluido = false;      // the link must be deleted

  // The company's expense; a missing row leaves the record as it is.
  void Load(int64_t id) override;
  void LoadFromDataSet(zyl::IDataSet& dataSet) override;
  // New: insert under the company's next id; loaded: update. Marked for deletion: deleted, refused with
  // "Não foi possível excluir !!!\r\nMotivo: Despesa utilizada na composição de carga operacional\r\nCarga.:
  // 003 - <description>" while a load uses it.
  bool Save() override;
  virtual void Limpar();
  zyl::TPrimaryKey GetPrimaryKey() const override;
  std::string TableName() const override { return "TEstDespesa"; }
  void AssignTo(zyl::TActiveRecord& target) const override;
};

class TDespesasOperacional : public zyl::TActiveCollectionOf<TDespesaOperacional> {
public:
  using TActiveCollectionOf::TActiveCollectionOf;
  // Sets the expense's Sequencia to the new count.
  int Add(std::unique_ptr<zyl::TActiveRecord> record) override;
};

class TCargaOperacional : public zyl::TActiveRecord {
public:
  using TActiveRecord::TActiveRecord;

  int32_t IdCarga = 0;
  std::string Descricao;
  double Percentual = 0;  // of the sale price: the sum of the expenses

  void Initialize() override;
  TDespesasOperacional& Despesas() const { return *despesas_; }

  // A new load, loaded.
  static std::unique_ptr<TCargaOperacional> BuscarPorId(int64_t id);
  // Clears; for an id other than 0 the company's load with its expenses. A missing load is no error: the
  // record stays empty.
  void Load(int64_t id) override;
  // Expenses, id, description and percentage cleared.
  virtual void Limpar();
  // The sum of the percentages of the expenses not marked for deletion.
  double SomaPercentuais() const;
  // New: insert under the company's next id; loaded: update; then each expense's link is deleted, left,
  // rewritten or inserted. Marked for deletion: refused with "Não foi possível excluir !!!\r\nMotivo..:
  // Existe produto vinculado à esta Carga Operacional\r\nProduto.: 000012 - <description>" while a product
  // uses the load, else its links and the load are deleted.
  bool Save() override;
  zyl::TPrimaryKey GetPrimaryKey() const override;
  std::string TableName() const override { return "TEstCarga"; }

private:
  void Gravar();
  void GravarDespesas();
  void Excluir();

  std::unique_ptr<TDespesasOperacional> despesas_;
};

}  // namespace vexa
