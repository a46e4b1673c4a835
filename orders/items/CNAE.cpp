/*
 * An economic activity record in TGerCNAE. CarregarPorCodigo reads a row by code through
 * LoadFromDataSet, which remembers the code that was loaded. GetPrimaryKey and Save use that
 * remembered code, so an edited CNAE updates the row it came from and then becomes the new
 * remembered code.
 */
#include "orders/items/CNAE.h"

#include "foundation/util/Format.h"
#include "foundation/util/SqlText.h"

namespace vexa {

const zyl::TRecordFields& TCNAE::FieldTable() const {
  // The column table is built once and shared by every instance.
  static const zyl::TRecordFields fields{
      zyl::Column("CNAE", &TCNAE::CNAE),         zyl::Column("Descricao", &TCNAE::Descricao),
      zyl::Column("MVA", &TCNAE::MVA),           zyl::Column("Reducao", &TCNAE::Reducao),
      zyl::Column("Aliquota", &TCNAE::Aliquota),
  };
  return fields;
}

void TCNAE::CarregarPorCodigo(const std::string& codigo, bool deveExistir) {
  // Nothing is read again when the record already holds this code.
  if (Loaded && codigo == codigoCarregado_) return;
  // Quotes in the code are escaped before the code goes into the SQL text.
  zyl::IQueryPtr query = zyl::OpenQueryFmt("SELECT * FROM TGerCNAE WHERE CNAE='%s'", zyl::EscapeQuotes(codigo));
  if (query->Eof()) {
    if (deveExistir) throw zyl::ERecordNotFound(zyl::Format("CNAE %s não cadastrado !!!", codigo));
    return;
  }
  LoadFromDataSet(*query);
  State = StatePersisted;
}

void TCNAE::LoadFromDataSet(zyl::IDataSet& dataSet) {
  TActiveRecord::LoadFromDataSet(dataSet);
  codigoCarregado_ = CNAE;
}

zyl::TPrimaryKey TCNAE::GetPrimaryKey() const {
  // A new record is keyed by its current CNAE. A loaded one is keyed by the code it was read with,
  // even after CNAE is edited.
  return zyl::MakePrimaryKey({"CNAE", State == StateNew ? CNAE : codigoCarregado_});
}

bool TCNAE::Save() {
  CheckValid();
  zyl::TQueryBuilder builder;
  switch (State) {
    case StateNew:
      builder.Init(zyl::TQueryBuilderKind::Insert, TableName());
      break;
    case StatePersisted:
      builder.Init(zyl::TQueryBuilderKind::Update, TableName());
      builder.Where("CNAE", zyl::Variant(codigoCarregado_));
      break;
    case StateDeleted:
      Delete();
      return true;
    default:
      return true;
  }
  ApplyFieldValues(builder);
  builder.Execute();
  // From here on, updates key on the saved code.
  codigoCarregado_ = CNAE;
  State = StatePersisted;
  Loaded = true;
  return true;
}

}  // namespace vexa
