/*
 * Loads, copies and saves predefined cost splits. TCustosPreDefinidos reads an owner's rows joined
 * to their cost centres and builds one TCustoPreDefinido per row. It becomes each cost's Dono,
 * from which the cost takes the key column and owner id it writes. Saving the list first reads the
 * owner id from the owner's primary key, then deletes all of that owner's rows and inserts every
 * cost again under a fresh id, so the list in memory is the whole split. Copies go through
 * CreateCopia and AssignTo, which also copy each cost's centre.
 */
#include "finance/ledger/CustoPreDefinido.h"

#include "foundation/data/ProximoId.h"
#include "foundation/data/SessaoAtiva.h"
#include "foundation/data/ValoresSql.h"

#include <variant>

namespace vexa {

namespace {

// The key column is one of the owners' constants, never outside text.
std::string SelectCustos(const std::string& campoChave) {
  // Selecting C.* first lets TCentroCusto::LoadFromDataSet read the centre's columns from the same
  // row that holds the cost's own three columns. Ordering by IdPredefinido returns costs in insert
  // order, and Save keeps that order because it reinserts them in list order.
  return "SELECT C.*, P.IdPredefinido, P.IdPlanoConta, P.Percentual FROM TCCUPredefinido P "
         "JOIN TCCUCentroCusto C ON C.Empresa = P.Empresa AND C.IdCentroCusto = P.IdCentroCusto "
         "WHERE P.Empresa = :Empresa AND P." +
         campoChave + " = :IdDono ORDER BY P.IdPredefinido";
}

}  // namespace

// ---- TCustoPreDefinido -----------------------------------------------------------------------------------

void TCustoPreDefinido::Initialize() {
  Empresa = zyl::IdEmpresaSessao();
  // Each cost owns its centre. LoadFromDataSet and AssignTo write into this object, so it must
  // exist before either of them runs.
  centroCusto_ = zyl::NewRecord<TCentroCusto>();
}

std::unique_ptr<TCustoPreDefinido> TCustoPreDefinido::CreateCopia(const TCustoPreDefinido& outro) {
  std::unique_ptr<TCustoPreDefinido> custo = zyl::NewRecord<TCustoPreDefinido>();
  outro.AssignTo(*custo);
  return custo;
}

void TCustoPreDefinido::LoadFromDataSet(zyl::IDataSet& dataSet) {
  centroCusto_->LoadFromDataSet(dataSet);
  // The centre was read from an existing row, so it is marked persisted rather than new.
  centroCusto_->State = StatePersisted;
  IdPreDefinido = dataSet.FieldByName("IDPREDEFINIDO").AsInteger();
  IdPlanoConta = dataSet.FieldByName("IDPLANOCONTA").AsInteger();
  Percentual = dataSet.FieldByName("PERCENTUAL").AsFloat();
  MarkLoaded();
}

bool TCustoPreDefinido::Save() {
  // The user written is always the session's user, on insert and on update alike, whatever
  // IdUsuario held before.
  IdUsuario = zyl::IdUsuarioSessao();
  zyl::TQueryBuilder& builder = GetQueryBuilder();
  // One writer serves both kinds of statement: an update finds the row by company and id in its
  // WHERE, and an insert supplies them as values. The remaining columns are the same for both.
  const auto gravar = [&](zyl::TQueryBuilderKind kind) {
    builder.Init(kind, TableName());
    if (kind == zyl::TQueryBuilderKind::Update) {
      builder.Where("EMPRESA", Empresa);
      builder.Where("IDPREDEFINIDO", IdPreDefinido);
    } else {
      builder.SetValue("EMPRESA", Empresa);
      builder.SetValue("IDPREDEFINIDO", IdPreDefinido);
    }
    builder.SetValue("IDUSUARIO", IdUsuario);
    builder.SetValue("IDPLANOCONTA", IdPlanoConta);
    builder.SetValue("IDCENTROCUSTO", centroCusto_->IdCentroCusto);
    builder.SetValue("PERCENTUAL", Percentual);
    // A cost that is not held by a list writes no owner key column.
    if (Dono) builder.SetValue(Dono->CampoChave(), Dono->IdDono);
    builder.Execute();
  };

  if (State == StateNew) {
    // InserirComProximoId takes the company's next IdPredefinido and runs the insert with it. The
    // id is stored in the field before the insert, so the row and the object carry the same id.
    zyl::InserirComProximoId([this] { return NextId(TableName(), "IdPredefinido", Empresa); },
                             [&](int64_t id) {
                               IdPreDefinido = static_cast<int32_t>(id);
                               gravar(zyl::TQueryBuilderKind::Insert);
                             });
    State = StatePersisted;
  } else {
    gravar(zyl::TQueryBuilderKind::Update);
  }
  return true;
}

zyl::TPrimaryKey TCustoPreDefinido::GetPrimaryKey() const {
  return zyl::MakePrimaryKey({"EMPRESA", Empresa, "IDPREDEFINIDO", IdPreDefinido});
}

void TCustoPreDefinido::AssignTo(zyl::TActiveRecord& target) const {
  auto* custo = dynamic_cast<TCustoPreDefinido*>(&target);
  if (!custo) {
    TActiveRecord::AssignTo(target);
    return;
  }
  if (custo == this) return;
  // Empresa, IdUsuario and Dono are not copied: the target keeps the session company from its
  // Initialize and gets its Dono when a list adopts it.
  custo->IdPreDefinido = IdPreDefinido;
  custo->IdPlanoConta = IdPlanoConta;
  custo->Percentual = Percentual;
  centroCusto_->AssignTo(*custo->centroCusto_);
}

// ---- TCustosPreDefinidos ---------------------------------------------------------------------------------

TCustosPreDefinidos::TCustosPreDefinidos(zyl::TCreateKey key, const zyl::TActiveRecord* dono, std::string campoChave)
    : TActiveRecord(key), dono_(dono), campoChave_(std::move(campoChave)) {}

TCustoPreDefinido& TCustosPreDefinidos::Adicionar(std::unique_ptr<TCustoPreDefinido> custo) {
  custo->Dono = this;
  custos_.push_back(std::move(custo));
  return *custos_.back();
}

void TCustosPreDefinidos::Load(int64_t id) {
  // Loading the id already held does nothing, so Load(5) called twice queries only once; Limpar
  // resets IdDono so that a later Load reads the rows again.
  if (id == IdDono) return;
  custos_.clear();
  IdDono = static_cast<int32_t>(id);
  // The list is already empty and IdDono is already set, so a later Load of the same non-positive
  // id also returns at once.
  if (id <= 0) return;
  zyl::IQuery& query = GetQuery();
  zyl::AbrirComValores(query, SelectCustos(campoChave_),
                       {{"Empresa", zyl::Variant(zyl::IdEmpresaSessao())}, {"IdDono", zyl::Variant(IdDono)}});
  for (; !query.Eof(); query.Next()) {
    std::unique_ptr<TCustoPreDefinido> custo = zyl::NewRecord<TCustoPreDefinido>();
    custo->LoadFromDataSet(query);
    Adicionar(std::move(custo));
  }
  FreeQuery();
}

bool TCustosPreDefinidos::Save() {
  if (dono_) {
    const zyl::TPrimaryKey chave = dono_->GetPrimaryKey();
    // For a composite key such as (EMPRESA, id) the owner id is the second pair, otherwise it is
    // the only pair. A value that is not an int64_t leaves IdDono as it was.
    const zyl::TKeyValue& valor = chave.Pairs.at(IsCompositeKey(chave) ? 1 : 0).Value;
    if (const auto* id = std::get_if<int64_t>(&valor)) IdDono = static_cast<int32_t>(*id);
  }
  // Deleting first removes any costs dropped from the list. While IdDono is still 0 nothing is
  // deleted, and every cost is simply inserted.
  Excluir();
  for (const auto& custo : custos_) {
    // Excluir has just removed every row of the owner, so each cost is written again as a new row.
    custo->State = StateNew;
    custo->Dono = this;
    custo->Save();
  }
  return true;
}

void TCustosPreDefinidos::Excluir() {
  if (IdDono <= 0) return;
  zyl::DeleteFromTable("TCCUPredefinido", "Empresa=%d AND " + campoChave_ + "=%d", zyl::IdEmpresaSessao(), IdDono);
}

void TCustosPreDefinidos::Limpar() {
  custos_.clear();
  IdDono = 0;
}

void TCustosPreDefinidos::AssignTo(zyl::TActiveRecord& target) const {
  auto* custos = dynamic_cast<TCustosPreDefinidos*>(&target);
  if (!custos) {
    TActiveRecord::AssignTo(target);
    return;
  }
  if (custos == this) return;
  // A split copied into another owner's stays that owner's: its save must read the owner's own id.
  if (!custos->dono_) custos->dono_ = dono_;
  custos->campoChave_ = campoChave_;
  // IdDono is copied as well, so a Load of that same id on the target is skipped.
  custos->IdDono = IdDono;
  custos->custos_.clear();
  // Each copy is a fresh record adopted by the target, so its Dono is the target list and not this
  // one.
  for (const auto& custo : custos_) custos->Adicionar(TCustoPreDefinido::CreateCopia(*custo));
}

}  // namespace vexa
