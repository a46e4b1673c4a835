/*
 * Holds a product's nutrition values (one TEstProdutoInfoNutri row per IdProduto) and drives
 * clearing, loading and saving from one table that binds each column name to a member. Load clears
 * every field, then fills them from the row if there is one, so a product without a row ends with
 * nulls. Save writes all columns as one update-or-insert.
 */
#include "catalog/products/InfoNutricionais.h"

#include "foundation/util/Format.h"
#include "foundation/util/Strings.h"

namespace vexa {

const zyl::TRecordFields& TInfoNutricionais::FieldTable() const {
  // In the table's order: the save writes them so.
  static const zyl::TRecordFields fields{
      zyl::Column("IdProduto", &TInfoNutricionais::IdProduto),
      zyl::Column("QTDPorcao", &TInfoNutricionais::QtdPorcao),
      zyl::Column("UnidadePorcao", &TInfoNutricionais::UnidadePorcao),
      zyl::Column("QTDPorcaoCaseira", &TInfoNutricionais::QtdPorcaoCaseira),
      zyl::Column("ParteDecimalCaseira", &TInfoNutricionais::ParteDecimalCaseira),
      zyl::Column("MedidaCaseiraUtilizada", &TInfoNutricionais::MedidaCaseiraUtilizada),
      zyl::Column("ValorEnergetico", &TInfoNutricionais::ValorEnergetico),
      zyl::Column("Carboidratos", &TInfoNutricionais::Carboidratos),
      zyl::Column("Proteinas", &TInfoNutricionais::Proteinas),
      zyl::Column("GordurasTotais", &TInfoNutricionais::GordurasTotais),
      zyl::Column("GordurasSaturadas", &TInfoNutricionais::GordurasSaturadas),
      zyl::Column("GorduraTrans", &TInfoNutricionais::GorduraTrans),
      zyl::Column("Fibras", &TInfoNutricionais::Fibras),
      zyl::Column("Sodio", &TInfoNutricionais::Sodio),
  };
  return fields;
}

void TInfoNutricionais::Limpar() {
  // Going through FieldTable keeps Limpar in step with the column list; IdProduto is cleared too,
  // which is why Load sets it right after.
  for (const zyl::TRecordField& field : FieldTable()) field.Set(*this, zyl::Variant::Null());
}

void TInfoNutricionais::Load(int64_t idProduto) {
  // Another product's facts must not stay behind when this one has none.
  Limpar();
  IdProduto = static_cast<int32_t>(idProduto);
  TActiveRecord::Load(idProduto);
  zyl::IQuery& query = GetQuery();
  query.OpenFmt("Select * From TEstProdutoInfoNutri Where IdProduto = %d ", idProduto);
  // Without a row the fields stay null from Limpar and Loaded stays as the base Load left it.
  if (!query.Eof()) LoadFromDataSet(query);
  // Freed whether or not a row was found.
  FreeQuery();
}

void TInfoNutricionais::LoadFromDataSet(zyl::IDataSet& dataSet) {
  for (const zyl::TRecordField& field : FieldTable()) {
    // A column missing from the dataset keeps its cleared value, so a query with fewer columns
    // still loads.
    if (!dataSet.FieldExists(field.Name)) continue;
    const zyl::Variant value = dataSet.GetFieldValue(field.Name);
    if (zyl::SameText(field.Name, "UnidadePorcao")) {
      // A unit written as text ("g") is no code: it reads as 0 instead of failing the product's load.
      int unidade = 0;
      UnidadePorcao = value.IsEmptyOrNull() || !zyl::TryStrToInt(zyl::Trim(value.AsString()), unidade) ? 0 : unidade;
    } else if (field.Kind == zyl::TFieldKind::Currency && !value.IsEmptyOrNull()) {
      // Money columns are rebuilt from the float value so the member receives a Currency; a null
      // takes the plain set below.
      field.Set(*this, zyl::Variant(zyl::Currency::FromDouble(value.AsFloat())));
    } else {
      field.Set(*this, value);
    }
  }
  Loaded = true;
}

zyl::TPrimaryKey TInfoNutricionais::GetPrimaryKey() const {
  return zyl::MakePrimaryKey({"IdProduto", IdProduto});
}

bool TInfoNutricionais::Save() {
  CheckValid();
  zyl::TQueryBuilder& builder = GetQueryBuilder();
  builder.Init(zyl::TQueryBuilderKind::UpdateOrInsert, TableName());
  // Writes every column in FieldTable, IdProduto included, so a missing row is inserted and an
  // existing one updated.
  ApplyFieldValues(builder);
  builder.Execute();
  return true;
}

}  // namespace vexa
