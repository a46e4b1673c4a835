/*
 * Reads, inserts, updates and deletes the cost centres of one company. Every key pairs Empresa,
 * which Initialize takes from the session, with IdCentroCusto. Save routes new and loaded centres
 * through Gravar and deleted ones to a DELETE, then runs AJUSTACENTROCUSTO. Any other state writes
 * nothing and skips the procedure.
 */
#include "finance/ledger/CentroCusto.h"

#include "foundation/data/ProximoId.h"
#include "foundation/data/SessaoAtiva.h"
#include "foundation/util/Format.h"

namespace vexa {

namespace {

constexpr const char* kSelectCentro = "Select * From TCCUCENTROCUSTO Where Empresa = %d AND IDCENTROCUSTO = %d ";
constexpr const char* kAjustar = "EXECUTE PROCEDURE AJUSTACENTROCUSTO";

}  // namespace

const zyl::TRecordFields& TCentroCusto::FieldTable() const {
  // Built once on first call and shared by every centre; it maps each column to its member.
  static const zyl::TRecordFields fields{
      zyl::Column("EMPRESA", &TCentroCusto::Empresa),
      zyl::Column("IDCENTROCUSTO", &TCentroCusto::IdCentroCusto),
      zyl::Column("IDCENTROCUSTOPAI", &TCentroCusto::IdCentroCustoPai),
      zyl::Column("DESCRICAO", &TCentroCusto::Descricao),
      zyl::Column("ABREVIATURA", &TCentroCusto::Abreviatura),
      zyl::Column("TIPO", &TCentroCusto::Tipo),
      zyl::Column("ATIVO", &TCentroCusto::Ativo),
      zyl::Column("ID_EXTERNO", &TCentroCusto::IdExterno),
      zyl::Column("IDUSUARIO", &TCentroCusto::IdUsuario),
  };
  return fields;
}

void TCentroCusto::Initialize() {
  Empresa = zyl::IdEmpresaSessao();
}

std::unique_ptr<TCentroCusto> TCentroCusto::LocalizarPorId(int64_t id) {
  // Load leaves a new centre for id 0, and there is no centre 0.
  if (id <= 0) return nullptr;
  return zyl::FindRecord<TCentroCusto>(id);
}

void TCentroCusto::Load(int64_t id) {
  if (id == 0 || (Loaded && id == IdCentroCusto)) return;
  zyl::IQuery& query = GetQuery();
  // Empresa is the centre's own, set by Initialize, so the lookup only finds centres of that
  // company.
  query.OpenFmt(kSelectCentro, Empresa, id);
  if (query.Eof()) throw zyl::ERecordNotFound("Centro de custo não encontrado !!!");
  LoadFromDataSet(query);
  TActiveRecord::Load(id);
}

bool TCentroCusto::Save() {
  if (State == StateNew || State == StatePersisted) {
    Gravar();
  } else if (State == StateDeleted) {
    // An unsaved centre has no row; id 0 must not reach a DELETE.
    if (IdCentroCusto > 0)
      zyl::DeleteFromTable(TableName(), "EMPRESA = %d AND IDCENTROCUSTO = %d", Empresa, IdCentroCusto);
  } else {
    return true;
  }
  // Reached after an insert, an update or a delete, so the tree procedure runs even when the
  // deletion was skipped for id 0.
  Ajustar();
  return true;
}

void TCentroCusto::Gravar() {
  // Taken from the session on each write, so the row records whoever saved last.
  IdUsuario = zyl::IdUsuarioSessao();
  zyl::TQueryBuilder& builder = GetQueryBuilder();
  // One lambda serves both statements: an update keys on company and id, while an insert writes
  // them as values. The other columns are the same for both.
  const auto gravar = [&](zyl::TQueryBuilderKind kind) {
    builder.Init(kind, TableName());
    if (kind == zyl::TQueryBuilderKind::Update) {
      builder.Where("EMPRESA", Empresa);
      builder.Where("IDCENTROCUSTO", IdCentroCusto);
    } else {
      builder.SetValue("EMPRESA", Empresa);
      builder.SetValue("IDCENTROCUSTO", IdCentroCusto);
    }
    builder.SetValue("IDCENTROCUSTOPAI", IdCentroCustoPai);
    builder.SetValue("DESCRICAO", Descricao);
    builder.SetValue("ABREVIATURA", Abreviatura);
    builder.SetValue("IDUSUARIO", IdUsuario);
    builder.SetValue("TIPO", Tipo);
    builder.SetValue("ATIVO", Ativo);
    builder.SetValue("ID_EXTERNO", zyl::Variant(static_cast<long long>(IdExterno)));
    builder.Execute();
  };

  if (State == StateNew) {
    // A new centre is always written active, whatever Ativo held.
    Ativo = true;
    // The next id is drawn per company and handed to the insert. State becomes persisted only
    // after this returns, so a throwing insert leaves the centre new.
    zyl::InserirComProximoId([this] { return NextId(TableName(), "IdCentroCusto", Empresa); },
                             [&](int64_t id) {
                               IdCentroCusto = static_cast<int32_t>(id);
                               gravar(zyl::TQueryBuilderKind::Insert);
                             });
    State = StatePersisted;
    MarkLoaded();
  } else {
    gravar(zyl::TQueryBuilderKind::Update);
  }
}

void TCentroCusto::Ajustar() {
  GetQuery().SetSQL(kAjustar);
  GetQuery().ExecSQL();
}

zyl::TPrimaryKey TCentroCusto::GetPrimaryKey() const {
  return zyl::MakePrimaryKey({"EMPRESA", Empresa, "IDCENTROCUSTO", IdCentroCusto});
}

void TCentroCusto::AssignTo(zyl::TActiveRecord& target) const {
  auto* centro = dynamic_cast<TCentroCusto*>(&target);
  // A target of another type goes to the base copy; assigning to itself copies nothing.
  if (!centro || centro == this) {
    if (!centro) TActiveRecord::AssignTo(target);
    return;
  }
  centro->IdCentroCusto = IdCentroCusto;
  centro->IdCentroCustoPai = IdCentroCustoPai;
  centro->Descricao = Descricao;
  centro->Abreviatura = Abreviatura;
  centro->Tipo = Tipo;
  centro->Ativo = Ativo;
  centro->IdUsuario = IdUsuario;
  // State is not copied; the target takes only the source's loaded flag.
  centro->MarkLoaded(Loaded);
}

}  // namespace vexa
