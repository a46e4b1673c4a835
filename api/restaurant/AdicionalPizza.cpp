/*
 * Loads, validates and saves crusts and edges through one base class, and fills a category's list
 * of them. The derived class supplies the table, key column, model table and texts, and these
 * choose the table. Load and CarregarDaCategoria both fill records through LoadFromDataSet, which
 * reads the key by the name the derived class gives. Save chooses between update and insert from
 * State and Id, and Gravar builds either statement from the same column list. The template
 * collection is instantiated here for the two kinds only.
 */
#include "api/restaurant/AdicionalPizza.h"

#include "foundation/data/DatabaseErrors.h"
#include "foundation/data/ProximoId.h"
#include "foundation/data/ValoresSql.h"
#include "foundation/util/Format.h"
#include "foundation/util/Strings.h"

namespace mardo {

void TAdicionalPizza::Load(int64_t id) {
  zyl::IQuery& query = GetQuery();
  // Table and column names are the class's own.
  zyl::AbrirComValores(
      query,
      "SELECT " + ColunaChave() + ", Descricao, Preco FROM " + TableName() + " WHERE " + ColunaChave() + " = :id",
      {{"id", zyl::Variant(static_cast<long long>(id))}});
  // An empty result means no row has that id; the id is formatted into the derived class's text at
  // its %d.
  if (query.Eof()) throw zyl::ERecordNotFound(zyl::Format(TextoNaoEncontrado(), id));
  LoadFromDataSet(query);
  TActiveRecord::Load(id);
}

void TAdicionalPizza::LoadFromDataSet(zyl::IDataSet& dataSet) {
  Id = dataSet.FieldByName(ColunaChave()).AsInteger();
  Descricao = dataSet.FieldByName("Descricao").AsString();
  Preco = dataSet.FieldByName("Preco").AsCurrency();
  Loaded = true;
}

bool TAdicionalPizza::Validate() {
  zyl::TErrorList& erros = GetErrors();
  erros.Clear();
  if (zyl::IsBlank(Descricao)) erros.Add(TextoSemDescricao());
  return erros.Count() == 0;
}

void TAdicionalPizza::Gravar(bool inserir) {
  const zyl::TValoresSql colunas{{"Descricao", zyl::Variant(Descricao)}, {"Preco", zyl::Variant(Preco)}};
  const zyl::TValoresSql chave{{ColunaChave(), zyl::Variant(Id)}};
  // The key leads the value list and the other columns follow it. An insert writes all three
  // columns, while an update sets only Descricao and Preco and finds the row by the key. Both
  // statements are executed with the whole list.
  zyl::TValoresSql todos = chave;
  todos.insert(todos.end(), colunas.begin(), colunas.end());
  const std::string sql = inserir ? zyl::TextoInsertComValores(TableName(), todos)
                                  : zyl::TextoUpdateComValores(TableName(), colunas, chave);
  zyl::ExecutarComValores(GetQuery(), sql, todos);
}

bool TAdicionalPizza::Save() {
  CheckValid();
  // Only a persisted record with a positive id is updated. A new record, or a persisted one whose
  // Id is still 0, is inserted.
  if (State == StatePersisted && Id > 0) {
    Gravar(false);
  } else {
    // NextId proposes the key, and the second callback takes it, sets Id and inserts under it.
    // InserirComProximoId may run both again when the key is already taken.
    zyl::InserirComProximoId([this] { return NextId(TableName(), ColunaChave()); },
                             [this](int64_t id) {
                               // Id is int32_t, so the 64-bit key is narrowed here.
                               Id = static_cast<int32_t>(id);
                               Gravar(true);
                             });
    State = StatePersisted;
  }
  FreeQuery();
  return true;
}

bool TAdicionalPizza::Equals(const zyl::TActiveRecord& other) const {
  // typeid compares the dynamic classes, so a crust never equals an edge with the same
  // description.
  return typeid(other) == typeid(*this) &&
         zyl::SameText(Descricao, static_cast<const TAdicionalPizza&>(other).Descricao);
}

zyl::TPrimaryKey TAdicionalPizza::GetPrimaryKey() const {
  return zyl::MakePrimaryKey({ColunaChave(), Id});
}

void TAdicionalPizza::AssignTo(zyl::TActiveRecord& target) const {
  // A target of another class falls back to the base copy; the static_cast below runs only once
  // the classes match.
  if (typeid(target) != typeid(*this)) {
    TActiveRecord::AssignTo(target);
    return;
  }
  auto& adicional = static_cast<TAdicionalPizza&>(target);
  adicional.Id = Id;
  adicional.Descricao = Descricao;
  adicional.Preco = Preco;
  adicional.State = State;
}

template <class T>
void TAdicionaisPizza<T>::CarregarDaCategoria(int32_t idSubGrupo) {
  this->Clear();
  const std::unique_ptr<T> modelo = zyl::NewRecord<T>();
  const std::string chave = modelo->ColunaChave();
  zyl::IQuery& query = this->GetQuery();
  // The join keeps only the items the sub-group's model table lists, and ordering by the key keeps
  // the list order stable between loads.
  zyl::AbrirComValores(query,
                       "SELECT a." + chave + ", a.Descricao, a.Preco FROM " + modelo->TableName() + " a JOIN " +
                           modelo->TabelaModelo() + " m ON m." + chave + " = a." + chave +
                           " WHERE m.IdSubGrupo = :subgrupo ORDER BY a." + chave,
                       {{"subgrupo", zyl::Variant(idSubGrupo)}});
  for (; !query.Eof(); query.Next()) {
    std::unique_ptr<T> item = zyl::NewRecord<T>();
    item->LoadFromDataSet(query);
    // Rows come from the table, so each item is marked persisted and a later Save updates it
    // instead of inserting it.
    item->State = zyl::TActiveRecord::StatePersisted;
    this->Add(std::move(item));
  }
}

// Only these two element types get the out-of-line CarregarDaCategoria.
template class TAdicionaisPizza<TMassaPizza>;
template class TAdicionaisPizza<TBordaPizza>;

}  // namespace mardo
