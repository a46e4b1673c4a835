/*
 * Keeps flavours in TEstSabor and the flavours linked to a product in TEstProdutoSabor. A TSabor
 * is filled either by id, where Load reads its description, or from a dataset row, where
 * CreateDoRegistro also marks it persisted. Save then chooses delete, update or insert from State.
 * TSaboresDoProduto reads a product's flavours with one joined query, and Salvar rewrites them by
 * deleting all of the product's rows and inserting one per distinct flavour.
 */
#include "catalog/products/Sabor.h"

#include "foundation/data/ProximoId.h"
#include "foundation/data/SessaoAtiva.h"
#include "foundation/util/Format.h"

#include <set>

namespace vexa {

namespace {

// The LEFT JOIN keeps a link whose flavour row is gone, so Carregar still lists it.
constexpr char kSelectSaboresDoProduto[] =
    "SELECT a.IdSabor, b.Descricao, a.IdProduto FROM TEstProdutoSabor a LEFT JOIN TEstSabor b USING(IdSabor) "
    "WHERE a.IdProduto = %d ORDER BY B.DESCRICAO ";
constexpr char kInsertSaborDoProduto[] =
    "INSERT INTO TEstProdutoSabor (IdProduto, IdSabor, Usuario) VALUES (:IdProduto, :IdSabor, :Usuario)";

}  // namespace

// ---- TSabor ---------------------------------------------------------------------------------------------

std::unique_ptr<TSabor> TSabor::CreateDoRegistro(zyl::IDataSet& registro) {
  std::unique_ptr<TSabor> sabor = zyl::NewRecord<TSabor>();
  sabor->LoadFromDataSet(registro);
  // LoadFromDataSet leaves State alone, and marking the record persisted makes a later Save update
  // instead of insert.
  sabor->State = StatePersisted;
  return sabor;
}

void TSabor::Limpar() {
  IdSabor = 0;
  Descricao.clear();
}

void TSabor::CarregarDescricao() {
  zyl::IQuery& query = GetQuery();
  query.OpenFmt("Select * From TEstSabor Sab Where Sab.IdSabor = %d ", IdSabor);
  // When no row is found, Descricao is not cleared, so a description from an earlier id stays.
  if (!query.Eof()) Descricao = query.FieldByName("Descricao").AsString();
  FreeQuery();
}

void TSabor::Load(int64_t id) {
  if (id == 0) {
    Limpar();
    return;
  }
  // The id is set first because CarregarDescricao builds its query from IdSabor.
  IdSabor = static_cast<int32_t>(id);
  CarregarDescricao();
  TActiveRecord::Load(id);
}

void TSabor::LoadFromDataSet(zyl::IDataSet& dataSet) {
  IdSabor = dataSet.FieldByName("IDSABOR").AsInteger();
  Descricao = dataSet.FieldByName("DESCRICAO").AsString();
  Loaded = true;
}

zyl::TPrimaryKey TSabor::GetPrimaryKey() const {
  return zyl::MakePrimaryKey({"IdSabor", IdSabor});
}

bool TSabor::Save() {
  if (State == StateDeleted) {
    DeleteWhere("IdSabor = ?", {zyl::Variant(IdSabor)});
    return true;
  }
  // Any other state writes nothing and still reports success.
  if (State != StateNew && State != StatePersisted) return true;
  CheckValid();
  // Update keys on IdSabor and rewrites only Descricao. Insert also writes IdSabor and the session
  // user, so Usuario keeps the creator's name.
  auto gravar = [this](zyl::TQueryBuilderKind kind) {
    zyl::TQueryBuilder& builder = GetQueryBuilder();
    builder.Init(kind, TableName());
    if (kind == zyl::TQueryBuilderKind::Update) {
      builder.Where("IdSabor", IdSabor);
    } else {
      builder.SetValue("IdSabor", IdSabor);
      builder.SetValue("Usuario", zyl::NomeUsuarioSessao());
    }
    builder.SetValue("Descricao", Descricao);
    builder.Execute();
  };
  if (State == StatePersisted) {
    gravar(zyl::TQueryBuilderKind::Update);
    return true;
  }
  zyl::InserirComProximoId([this] { return NextId(TableName(), "IdSabor"); },
                           [&](int64_t id) {
                             // The id is stored before the insert so that the object and the new
                             // row agree.
                             IdSabor = static_cast<int32_t>(id);
                             gravar(zyl::TQueryBuilderKind::Insert);
                           });
  // The record becomes persisted only after the insert returns, so a thrown failure leaves it new.
  State = StatePersisted;
  return true;
}

void TSabor::AssignTo(zyl::TActiveRecord& target) const {
  auto* sabor = dynamic_cast<TSabor*>(&target);
  // A target of another type falls back to the base copy.
  if (!sabor) {
    TActiveRecord::AssignTo(target);
    return;
  }
  sabor->IdSabor = IdSabor;
  sabor->Descricao = Descricao;
}

// ---- TSaboresDoProduto ----------------------------------------------------------------------------------

void TSaboresDoProduto::Carregar(int32_t idProduto) {
  IdProduto = idProduto;
  // The list is cleared first so that loading again replaces it instead of appending.
  Clear();
  zyl::IQuery& query = GetQuery();
  query.OpenFmt(kSelectSaboresDoProduto, idProduto);
  for (; !query.Eof(); query.Next()) Add(TSabor::CreateDoRegistro(query));
}

void TSaboresDoProduto::Salvar() {
  // Every existing link of the product is removed first, so an empty list leaves the product with
  // no flavours.
  GetQueryBuilder().DeleteFmt("TEstProdutoSabor", "IdProduto = %d", IdProduto);
  const std::string usuario = zyl::NomeUsuarioSessao();
  // For example, ids 3, 5, 3 insert 3 and 5, and the second 3 is skipped.
  std::set<int32_t> gravados;
  zyl::IQuery& query = GetQuery();
  for (const TSabor& sabor : *this) {
    // The pair is the table's key: a flavour listed twice would fail the whole save.
    if (!gravados.insert(sabor.IdSabor).second) continue;
    query.SetSQL(kInsertSaborDoProduto);
    query.ParamByName("IdProduto").SetAsInteger(IdProduto);
    query.ParamByName("IdSabor").SetAsInteger(sabor.IdSabor);
    query.ParamByName("Usuario").SetAsString(usuario);
    query.ExecSQL();
  }
}

}  // namespace vexa
