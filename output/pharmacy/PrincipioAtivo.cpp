/*
 * Loads, saves and identifies rows of the active-principle table through the active-record base.
 * Load reads one row by id through the record's query and hands it to LoadFromDataSet, which fills
 * the fields and marks the record persisted. Save then picks delete, update or insert from that
 * state. New rows take their id from NextId inside InserirComProximoId. The list class only owns
 * the principles added to it and hands them back by index.
 */
#include "output/pharmacy/PrincipioAtivo.h"

#include "catalog/Campos.h"
#include "foundation/data/ProximoId.h"
#include "foundation/data/ValoresSql.h"

namespace vexa {

namespace {

constexpr char kSelectPrincipio[] = "SELECT * FROM TEstPrincipioAtivo WHERE IdPrincipioAtivo = :Id";

}  // namespace

void TPrincipioAtivo::Load(int64_t id) {
  // Zero means no principle, and the held id means the fields are already loaded, so both return
  // without touching the query or the fields.
  if (id == 0 || id == IdPrincipioAtivo) return;
  zyl::IQuery& query = GetQuery();
  // The id is narrowed to 32 bits to match the field it is compared with and stored in.
  zyl::AbrirComValores(query, kSelectPrincipio, {{"Id", zyl::Variant(static_cast<int32_t>(id))}});
  if (query.Eof()) throw zyl::ERecordNotFound("Princípio ativo não encontrado !!!");
  LoadFromDataSet(query);
  query.Close();
}

void TPrincipioAtivo::LoadFromDataSet(zyl::IDataSet& dataSet) {
  IdPrincipioAtivo = InteiroCampo(dataSet, "IdPrincipioAtivo");
  Descricao = TextoCampo(dataSet, "DESCRICAO");
  CodigoDCB = TextoCampo(dataSet, "CODIGODCB");
  Portaria = TextoCampo(dataSet, "PORTARIA");
  CAS = TextoCampo(dataSet, "CAS");
  State = StatePersisted;
}

bool TPrincipioAtivo::Save() {
  if (!Validate()) return false;
  zyl::TQueryBuilder& b = GetQueryBuilder();
  if (State == StateDeleted) {
    b.Init(zyl::TQueryBuilderKind::Delete, TableName());
    b.Where("IdPrincipioAtivo", IdPrincipioAtivo);
    b.Execute();
    return true;
  }
  auto colunas = [&] {
    b.SetValue("DESCRICAO", Descricao);
    b.SetValue("CODIGODCB", CodigoDCB);
    b.SetValue("PORTARIA", Portaria);
    b.SetValue("CAS", CAS);
  };
  if (State == StatePersisted) {
    b.Init(zyl::TQueryBuilderKind::Update, TableName());
    colunas();
    b.Where("IdPrincipioAtivo", IdPrincipioAtivo);
    b.Execute();
    return true;
  }
  // The first callback yields the next id and the second assigns it and builds the insert, so the
  // record's id and its new row are set from the same number.
  zyl::InserirComProximoId([this] { return NextId(TableName(), "IdPrincipioAtivo"); },
                           [&](int64_t id) {
                             IdPrincipioAtivo = static_cast<int32_t>(id);
                             b.Init(zyl::TQueryBuilderKind::Insert, TableName());
                             b.SetValue("IdPrincipioAtivo", IdPrincipioAtivo);
                             colunas();
                             b.Execute();
                           });
  // The record counts as loaded only after the insert, so a second Save takes the update path
  // instead of inserting again.
  State = StatePersisted;
  return true;
}

zyl::TPrimaryKey TPrincipioAtivo::GetPrimaryKey() const {
  return zyl::MakePrimaryKey({"IdPrincipioAtivo", IdPrincipioAtivo});
}

TPrincipioAtivo& TPrincipiosAtivos::Add(std::unique_ptr<TPrincipioAtivo> principio) {
  itens_.push_back(std::move(principio));
  return *itens_.back();
}

}  // namespace vexa
