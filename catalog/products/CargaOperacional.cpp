/*
 * Persists operational loads and their expenses for the session's company. TDespesaOperacional
 * reads and writes a TEstDespesa row and also carries the state of its link to a load
 * (Identificador, Modificado, Excluido). TDespesasOperacional numbers each expense as it is added.
 * TCargaOperacional::Load reads the load row and then its expenses through the join with
 * TEstCargaDespesas. TCargaOperacional::Save writes the load first, with its percentage recomputed
 * from the expenses, and then syncs the link rows, so the load's id exists before any link is
 * inserted. Neither kind of row is deleted while a link or a product still names it.
 */
#include "catalog/products/CargaOperacional.h"

#include "foundation/data/ProximoId.h"
#include "foundation/data/SessaoAtiva.h"
#include "foundation/data/ValoresSql.h"
#include "foundation/util/Format.h"

#include <utility>

namespace vexa {

namespace {

constexpr char kSelectCarga[] = "SELECT * FROM TEstCarga Car WHERE Car.Empresa = :Empresa AND Car.IdCarga = :IdCarga";
// Dsp.Identificador is selected next to the expense columns so that LoadFromDataSet can fill in
// the link id. kSelectDespesa rows have no such column.
constexpr char kSelectDespesasDaCarga[] =
    "SELECT Dsp.Identificador, Des.* FROM TEstCargaDespesas Dsp JOIN TEstDespesa Des ON (Des.Empresa = Dsp.Empresa) "
    "AND (Des.IdDespesa = Dsp.IdDespesa) WHERE Dsp.Empresa = :Empresa AND Dsp.IdCarga = :IdCarga";
constexpr char kInsertCarga[] =
    "INSERT INTO TEstCarga (Empresa, IdCarga, Descricao, Percentual, IdUsuario) "
    "VALUES (:Empresa, :IdCarga, :Descricao, :Percentual, :IdUsuario)";
constexpr char kUpdateCarga[] =
    "UPDATE TEstCarga SET Descricao = :Descricao, Percentual = :Percentual, IdUsuario = :IdUsuario "
    "WHERE Empresa = :Empresa AND IdCarga = :IdCarga";
// Matches products by IdCarga alone. FIRST 1 with ORDER BY IdProduto picks the lowest product id
// to name in the refusal message.
constexpr char kProdutoDaCarga[] =
    "SELECT FIRST 1 IdProduto, Descricao FROM TEstProduto WHERE IdCarga = :IdCarga ORDER BY IdProduto";
constexpr char kInsertLigacao[] =
    "INSERT INTO TEstCargaDespesas (Empresa, Identificador, IdCarga, IdDespesa, IdUsuario) "
    "VALUES (:Empresa, :Identificador, :IdCarga, :IdDespesa, :IdUsuario)";
constexpr char kUpdateLigacao[] =
    "UPDATE TEstCargaDespesas SET IdCarga = :IdCarga, IdDespesa = :IdDespesa, IdUsuario = :IdUsuario "
    "WHERE Empresa = :Empresa AND Identificador = :Identificador";

constexpr char kSelectDespesa[] = "SELECT * FROM TEstDespesa WHERE Empresa = :Empresa AND IdDespesa = :IdDespesa";
constexpr char kInsertDespesa[] =
    "INSERT INTO TEstDespesa (Empresa, IdDespesa, Descricao, Percentual, IdUsuario) "
    "VALUES (:Empresa, :IdDespesa, :Descricao, :Percentual, :IdUsuario)";
constexpr char kUpdateDespesa[] =
    "UPDATE TEstDespesa SET Descricao = :Descricao, Percentual = :Percentual, IdUsuario = :IdUsuario "
    "WHERE Empresa = :Empresa AND IdDespesa = :IdDespesa";
// FIRST 1 ordered by IdCarga names the lowest-numbered load that uses the expense in the refusal
// message.
constexpr char kCargaDaDespesa[] =
    "SELECT FIRST 1 Car.IdCarga, Car.Descricao FROM TEstCargaDespesas Des JOIN TEstCarga Car USING (Empresa, IdCarga) "
    "WHERE Des.Empresa = :Empresa AND Des.IdDespesa = :IdDespesa ORDER BY Car.IdCarga";

}  // namespace

// ---- TDespesaOperacional ------------------------------------------------------------------------------------

void TDespesaOperacional::Load(int64_t id) {
  zyl::IQuery& query = GetQuery();
  zyl::AbrirComValores(
      query, kSelectDespesa,
      {{"Empresa", zyl::Variant(zyl::IdEmpresaSessao())}, {"IdDespesa", zyl::Variant(static_cast<int32_t>(id))}});
  // A missing row returns without touching the fields or State, so the record keeps whatever it
  // held before.
  if (query.Eof()) return;
  LoadFromDataSet(query);
  State = StatePersisted;
}

void TDespesaOperacional::LoadFromDataSet(zyl::IDataSet& dataSet) {
  IdDespesa = dataSet.FieldByName("IdDespesa").AsInteger();
  Descricao = dataSet.FieldByName("Descricao").AsString();
  Percentual = dataSet.FieldByName("Percentual").AsFloat();
  // Only the join in kSelectDespesasDaCarga carries Identificador. A plain expense row leaves the
  // current link id as it is.
  if (dataSet.FieldExists("Identificador")) Identificador = dataSet.FieldByName("Identificador").AsInteger();
  Loaded = true;
}

bool TDespesaOperacional::Save() {
  const int32_t empresa = zyl::IdEmpresaSessao();
  zyl::IQuery& query = GetQuery();
  // The link check comes first, and DeleteWhere runs only when no TEstCargaDespesas row names this
  // expense. %.3d pads the load id, so load 3 prints as "003".
  if (State == StateDeleted) {
    zyl::AbrirComValores(query, kCargaDaDespesa,
                         {{"Empresa", zyl::Variant(empresa)}, {"IdDespesa", zyl::Variant(IdDespesa)}});
    if (!query.Eof())
      throw zyl::ZylException(
          zyl::Format("Não foi possível excluir !!!\r\nMotivo: Despesa utilizada na composição de carga operacional\r\n"
                      "Carga.: %.3d - %s",
                      query.FieldByName("IdCarga").AsInteger(), query.FieldByName("Descricao").AsString()));
    DeleteWhere("Empresa = ? AND IdDespesa = ?", {zyl::Variant(empresa), zyl::Variant(IdDespesa)});
    return true;
  }
  // Any state other than new, persisted or deleted writes nothing and still reports success.
  if (State != StateNew && State != StatePersisted) return true;
  // Validation runs before any statement, so an invalid record writes nothing.
  CheckValid();
  // The insert and the update share one parameter list, and each write stamps the session's user.
  auto gravar = [&](const char* sql) {
    zyl::ExecutarComValores(query, sql,
                            {{"Empresa", zyl::Variant(empresa)},
                             {"IdDespesa", zyl::Variant(IdDespesa)},
                             {"Descricao", zyl::Variant(Descricao)},
                             {"Percentual", zyl::Variant(Percentual)},
                             {"IdUsuario", zyl::Variant(zyl::IdUsuarioSessao())}});
  };
  if (State == StatePersisted) {
    gravar(kUpdateDespesa);
  } else {
    // IdDespesa is set inside the insert callback so that gravar binds the new id. State becomes
    // persisted only after InserirComProximoId returns, so if it throws, the record stays new.
    zyl::InserirComProximoId([&] { return NextId(TableName(), "IdDespesa", empresa); },
                             [&](int64_t id) {
                               IdDespesa = static_cast<int32_t>(id);
                               gravar(kInsertDespesa);
                             });
    State = StatePersisted;
  }
  return true;
}

// The link fields are reset too. With Identificador 0 and Excluido false, GravarDespesas would
// insert a fresh link for this expense. Sequencia and State are kept.
void TDespesaOperacional::Limpar() {
  IdDespesa = 0;
  Descricao.clear();
  Percentual = 0;
  Identificador = 0;
  Modificado = false;
  Excluido = false;
}

zyl::TPrimaryKey TDespesaOperacional::GetPrimaryKey() const {
  return zyl::MakePrimaryKey({"Empresa", zyl::IdEmpresaSessao(), "IdDespesa", IdDespesa});
}

// State and the link flags are copied as well, so a saved copy takes the same branch as the
// source. A target of another type falls back to the base copy.
void TDespesaOperacional::AssignTo(zyl::TActiveRecord& target) const {
  auto* despesa = dynamic_cast<TDespesaOperacional*>(&target);
  if (!despesa) {
    TActiveRecord::AssignTo(target);
    return;
  }
  despesa->State = State;
  despesa->IdDespesa = IdDespesa;
  despesa->Descricao = Descricao;
  despesa->Percentual = Percentual;
  despesa->Sequencia = Sequencia;
  despesa->Identificador = Identificador;
  despesa->Modificado = Modificado;
  despesa->Excluido = Excluido;
}

int TDespesasOperacional::Add(std::unique_ptr<zyl::TActiveRecord> record) {
  auto* despesa = dynamic_cast<TDespesaOperacional*>(record.get());
  // The number is taken before the base Add, so the first expense gets 1 and, with two held, the
  // next gets 3. Records of other types pass through without a number.
  if (despesa) despesa->Sequencia = Count() + 1;
  return TActiveCollectionOf::Add(std::move(record));
}

// ---- TCargaOperacional --------------------------------------------------------------------------------------

void TCargaOperacional::Initialize() {
  // Limpar, Load, SomaPercentuais and GravarDespesas all dereference despesas_, so they depend on
  // this having run.
  despesas_ = zyl::NewCollection<TDespesasOperacional>();
}

std::unique_ptr<TCargaOperacional> TCargaOperacional::BuscarPorId(int64_t id) {
  // Always returns a record. For a missing or zero id it comes back blank with StateNew.
  std::unique_ptr<TCargaOperacional> carga = zyl::NewRecord<TCargaOperacional>();
  carga->Load(id);
  return carga;
}

void TCargaOperacional::Load(int64_t id) {
  // The record is cleared and set to new before the lookup, so a zero or missing id leaves a blank
  // record that a later Save would insert.
  Limpar();
  State = StateNew;
  if (id == 0) return;
  const int32_t empresa = zyl::IdEmpresaSessao();
  // One key serves both the header query and the expenses query.
  const zyl::TValoresSql chave{{"Empresa", zyl::Variant(empresa)}, {"IdCarga", zyl::Variant(static_cast<int32_t>(id))}};
  zyl::IQuery& query = GetQuery();
  zyl::AbrirComValores(query, kSelectCarga, chave);
  if (query.Eof()) return;
  IdCarga = query.FieldByName("IdCarga").AsInteger();
  Descricao = query.FieldByName("Descricao").AsString();
  Percentual = query.FieldByName("Percentual").AsFloat();
  // The same query is reopened, which is why the header columns were copied into members first.
  zyl::AbrirComValores(query, kSelectDespesasDaCarga, chave);
  for (; !query.Eof(); query.Next()) {
    std::unique_ptr<TDespesaOperacional> despesa = zyl::NewRecord<TDespesaOperacional>();
    despesa->LoadFromDataSet(query);
    // Each loaded expense is persisted with Modificado and Excluido false, so an unchanged list
    // rewrites no link.
    despesa->State = StatePersisted;
    despesas_->Add(std::move(despesa));
  }
  State = StatePersisted;
  Loaded = true;
}

void TCargaOperacional::Limpar() {
  despesas_->Clear();
  IdCarga = 0;
  Descricao.clear();
  Percentual = 0;
}

// Example: expenses at 5.0 and 2.5, plus a third at 1.0 marked Excluido, sum to 7.5.
double TCargaOperacional::SomaPercentuais() const {
  double soma = 0;
  for (const TDespesaOperacional& despesa : *despesas_)
    if (!despesa.Excluido) soma += despesa.Percentual;
  return soma;
}

void TCargaOperacional::Gravar() {
  const int32_t empresa = zyl::IdEmpresaSessao();
  // The stored percentage is recomputed on every write from the expenses not marked for deletion,
  // and any value set by hand is overwritten.
  Percentual = SomaPercentuais();
  zyl::IQuery& query = GetQuery();
  auto gravar = [&](const char* sql) {
    zyl::ExecutarComValores(query, sql,
                            {{"Empresa", zyl::Variant(empresa)},
                             {"IdCarga", zyl::Variant(IdCarga)},
                             {"Descricao", zyl::Variant(Descricao)},
                             {"Percentual", zyl::Variant(Percentual)},
                             {"IdUsuario", zyl::Variant(zyl::IdUsuarioSessao())}});
  };
  if (State == StatePersisted) {
    gravar(kUpdateCarga);
    return;
  }
  zyl::InserirComProximoId([&] { return NextId(TableName(), "IdCarga", empresa); },
                           [&](int64_t id) {
                             IdCarga = static_cast<int32_t>(id);
                             gravar(kInsertCarga);
                           });
  State = StatePersisted;
}

// Binds IdCarga, so Gravar must run first. For a new load, that is what assigns the id.
void TCargaOperacional::GravarDespesas() {
  const int32_t empresa = zyl::IdEmpresaSessao();
  zyl::IQuery& query = GetQuery();
  for (TDespesaOperacional& despesa : *despesas_) {
    auto gravar = [&](const char* sql) {
      zyl::ExecutarComValores(query, sql,
                              {{"Empresa", zyl::Variant(empresa)},
                               {"Identificador", zyl::Variant(despesa.Identificador)},
                               {"IdCarga", zyl::Variant(IdCarga)},
                               {"IdDespesa", zyl::Variant(despesa.IdDespesa)},
                               {"IdUsuario", zyl::Variant(zyl::IdUsuarioSessao())}});
    };
    // The link row is deleted only if one exists, and Identificador is then zeroed. The expense
    // stays in the list flagged Excluido, so a later save finds nothing to delete.
    if (despesa.Excluido) {
      if (despesa.Identificador > 0)
        zyl::DeleteFromTable("TEstCargaDespesas", "Empresa=%d AND Identificador=%d", empresa, despesa.Identificador);
      despesa.Identificador = 0;
    } else if (despesa.Identificador > 0) {
      // An existing link is rewritten only when flagged as modified; an unchanged one is left
      // alone.
      if (despesa.Modificado) gravar(kUpdateLigacao);
    } else {
      // An unlinked expense gets a new Identificador, numbered per company in TEstCargaDespesas.
      zyl::InserirComProximoId([&] { return NextId("TEstCargaDespesas", "Identificador", empresa); },
                               [&](int64_t id) {
                                 despesa.Identificador = static_cast<int32_t>(id);
                                 gravar(kInsertLigacao);
                               });
    }
    // The flag is cleared for every expense once its branch has run, so the next save does not
    // rewrite it again.
    despesa.Modificado = false;
  }
}

void TCargaOperacional::Excluir() {
  zyl::IQuery& query = GetQuery();
  zyl::AbrirComValores(query, kProdutoDaCarga, {{"IdCarga", zyl::Variant(IdCarga)}});
  // %.6d pads the product id, so product 12 prints as "000012".
  if (!query.Eof())
    throw zyl::ZylException(
        zyl::Format("Não foi possível excluir !!!\r\nMotivo..: Existe produto vinculado à esta Carga Operacional\r\n"
                    "Produto.: %.6d - %s",
                    query.FieldByName("IdProduto").AsInteger(), query.FieldByName("Descricao").AsString()));
  const int32_t empresa = zyl::IdEmpresaSessao();
  // The links go before the load row itself.
  zyl::DeleteFromTable("TEstCargaDespesas", "Empresa=%d AND IdCarga=%d", empresa, IdCarga);
  zyl::DeleteFromTable("TEstCarga", "Empresa=%d AND IdCarga=%d", empresa, IdCarga);
}

// Only the load row and its links are written here; the TEstDespesa rows of the expenses are never
// saved by this method.
bool TCargaOperacional::Save() {
  if (State == StateDeleted) {
    Excluir();
    return true;
  }
  if (State != StateNew && State != StatePersisted) return true;
  CheckValid();
  Gravar();
  GravarDespesas();
  return true;
}

zyl::TPrimaryKey TCargaOperacional::GetPrimaryKey() const {
  return zyl::MakePrimaryKey({"Empresa", zyl::IdEmpresaSessao(), "IdCarga", IdCarga});
}

}  // namespace vexa
