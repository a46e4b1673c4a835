#pragma once

// A PIS/COFINS group (TEstGrupoPisCofins) of the company: the PIS and COFINS situations and rates a product
// takes on entry, with the credit type, and on exit, with the revenue nature. Incoming invoices load every
// group of the company once (TGrupoPisCofinsColecao) and look them up by id.

#include "catalog/taxes/Tributacao.h"
#include "foundation/data/ActiveCollection.h"
#include "foundation/data/ActiveRecord.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace vexa {

// "01 - Operação Tributável com Alíquota Básica" ... "99 - Outras Operações": the exit situations (01 to 09,
// 49, 99) and the entry situations (50 to 56, 60 to 67, 70 to 75, 98, 99) of the federal table.
std::span<const std::string_view> TextosCSTPisCofinsSaida();
std::span<const std::string_view> TextosCSTPisCofinsEntrada();

struct TPisCofinsEntrada {
  TTributo PIS;
  TTributo COFINS;
  int32_t TipoCredito = 0;  // credit type id
};

struct TPisCofinsSaida {
  TTributo PIS;
  TTributo COFINS;
  int32_t NaturezaReceita = 0;  // revenue nature id
};

class TGrupoPisCofins : public zyl::TActiveRecord {
public:
  using TActiveRecord::TActiveRecord;

  int32_t Empresa = 0;
  int32_t IdGrupoPisCofins = 0;
  std::string Descricao;
  TPisCofinsEntrada Entrada;
  TPisCofinsSaida Saida;

  // The current company, id 0, no description, "99" in all four situations, credit type and revenue nature
  // 0; the rates keep their values.
  void Initialize() override;
  // Nothing for the id held; otherwise the company's group of that id, persisted so that Save updates it.
  // None raises ERecordNotFound "Grupo de PIS/COFINS <id> não foi encontrado !!!".
  void Load(int64_t id) override;
  // The group's columns (the rates as fixed-point amounts); a group read is persisted.
  void LoadFromDataSet(zyl::IDataSet& dataSet) override;
  // New: inserted under the company's next id; loaded: updated; marked for deletion: deleted.
  bool Save() override;
  // Id, description, entry and exit (not the company).
  void Assign(const TActiveRecord& source) override;
  zyl::TPrimaryKey GetPrimaryKey() const override;
  std::string TableName() const override { return "TEstGrupoPisCofins"; }
};

// Every group of one company, in the order the database returns them.
class TGrupoPisCofinsColecao : public zyl::TActiveCollectionOf<TGrupoPisCofins> {
public:
  TGrupoPisCofinsColecao(zyl::TCreateKey key, int32_t empresa) : TActiveCollectionOf(key), Empresa(empresa) {}

  const int32_t Empresa;

  // Loads the company's groups.
  void Initialize() override;
  // The first group of that id, or null.
  TGrupoPisCofins* Localizar(int32_t idGrupoPisCofins) const;
};

}  // namespace vexa
