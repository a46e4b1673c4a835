/*
 * Loads, checks and writes one bank row keyed by its number. The code is the only stored form of
 * the key. Numero converts it for the query, the WHERE of an update and the inserted IdBanco, and
 * LoadFromDataSet turns the integer column back into padded text.
 */
#include "finance/ledger/Banco.h"

#include "foundation/util/Format.h"
#include "foundation/util/Strings.h"

namespace vexa {

namespace {

constexpr const char* kSelectBanco = "SELECT * FROM TCTABANCO WHERE IdBanco=%d";

}  // namespace

void TBanco::SetCodigo(const std::string& codigo) {
  // "1" becomes "001", the same form LoadFromDataSet produces from the integer column 1.
  codigo_ = codigo.empty() ? codigo : zyl::PadLeft(codigo, 3, '0');
}

int32_t TBanco::Numero() const {
  return zyl::StrToIntDef(codigo_, 0);
}

void TBanco::Load(int64_t numero) {
  // The loaded check compares numbers, so a bank loaded as "001" is not read again for 1.
  if (numero == 0 || (Loaded && numero == Numero())) return;
  zyl::IQuery& query = GetQuery();
  query.OpenFmt(kSelectBanco, numero);
  if (query.Eof()) throw zyl::ERecordNotFound(zyl::Format("Banco não localizado! (Id: %d)", numero));
  LoadFromDataSet(query);
  TActiveRecord::Load(numero);
}

void TBanco::LoadFromDataSet(zyl::IDataSet& dataSet) {
  SetCodigo(std::to_string(dataSet.FieldByName("IdBanco").AsInteger()));
  Digito = dataSet.FieldByName("Digito").AsString();
  Nome = dataSet.FieldByName("Nome").AsString();
  CNPJ = dataSet.FieldByName("CNPJ").AsString();
  MarkLoaded();
}

bool TBanco::Validate() {
  zyl::TErrorList& erros = GetErrors();
  erros.Clear();
  if (Numero() <= 0) erros.Add("Número do banco não informado!");
  return erros.Count() == 0;
}

bool TBanco::Save() {
  CheckValid();
  if (State != StateNew && State != StatePersisted) return true;
  zyl::TQueryBuilder& builder = GetQueryBuilder();
  // A persisted bank is updated by its current number, so changing the code before saving points
  // the update at another row.
  if (State == StatePersisted) {
    builder.Init(zyl::TQueryBuilderKind::Update, TableName());
    builder.Where("IdBanco", Numero());
  } else {
    builder.Init(zyl::TQueryBuilderKind::Insert, TableName());
    builder.SetValue("IdBanco", Numero());
  }
  builder.SetValue("Nome", Nome);
  builder.SetValue("Digito", Digito);
  builder.SetValue("CNPJ", zyl::OnlyDigits(CNPJ));
  builder.Execute();
  State = StatePersisted;
  MarkLoaded();
  return true;
}

zyl::TPrimaryKey TBanco::GetPrimaryKey() const {
  return zyl::MakePrimaryKey({"IdBanco", Numero()});
}

void TBanco::AssignTo(zyl::TActiveRecord& target) const {
  auto* banco = dynamic_cast<TBanco*>(&target);
  if (!banco) {
    TActiveRecord::AssignTo(target);
    return;
  }
  // Assigning to itself copies nothing; State is copied along with the fields.
  if (banco == this) return;
  banco->codigo_ = codigo_;
  banco->Digito = Digito;
  banco->Nome = Nome;
  banco->CNPJ = CNPJ;
  banco->State = State;
  banco->MarkLoaded(Loaded);
}

}  // namespace vexa
