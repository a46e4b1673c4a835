#pragma once

// Prices agreed with a customer (TCliPrecoDiferenciado): a fixed price for a product, or a discount for a
// product sub-group. Entries are numbered per company, so a stored entry is always addressed by company and
// id together.

#include "foundation/data/ActiveCollection.h"
#include "foundation/util/Currency.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace vexa {

class TPrecoDiferenciado : public zyl::TActiveRecord {
public:
  using TActiveRecord::TActiveRecord;

  int32_t IdPreco = 0;
  // The product's description, or the sub-group's followed by " (SUBGRUPO)"; read only.
  std::string Descricao;
  int32_t IdProduto = 0;
  zyl::Currency Preco;
  int32_t IdSubGrupo = 0;  // 0: an entry of a product
  double Desconto = 0;     // percentage, stored as Perc_desconto
  bool Deletado = false;   // not stored
  int32_t IdCliente = 0;

  // The columns of a row of the customer's query; the entry is then a stored one.
  void LoadFromDataSet(zyl::IDataSet& dataSet) override;
  // A stored entry updates its row of the current company; a new one takes the company's next IdPreco
  // (retried when another program took it meanwhile) and is inserted.
  bool Save() override;
  zyl::TPrimaryKey GetPrimaryKey() const override;
  std::string TableName() const override { return "TCliPrecoDiferenciado"; }
  const zyl::TRecordFields& FieldTable() const override;
};

// The special prices of one customer in the current company, in the order the query gives them.
class TPrecosDiferenciados : public zyl::TActiveCollectionOf<TPrecoDiferenciado> {
public:
  // Create with NewCollection<TPrecosDiferenciados>(idCliente): the customer's entries are read at once.
  TPrecosDiferenciados(zyl::TCreateKey key, int32_t idCliente) : TActiveCollectionOf(key), idInicial_(idCliente) {}

  void Initialize() override { Carregar(idInicial_); }
  // Nothing when the list holds this customer of the current company already; otherwise the list is
  // cleared and read again.
  void Carregar(int32_t idCliente);
  // The customer whose entries the list holds; 0 before any.
  int32_t IdCliente() const { return carregado_ ? carregado_->second : 0; }

private:
  int32_t idInicial_;
  std::optional<std::pair<int32_t, int32_t>> carregado_;  // company and customer read last
};

}  // namespace vexa
