/*
 * Keeps the 15 ICMS group kinds with their names and CSTs, and reads and writes groups together
 * with their rates in each state. A group loads from the active TLeiturasCadastro when that holds
 * its id. Otherwise it loads from TEstTributacao, and its TAliquotasPorEstado then reads one entry
 * per row of TGerEstados through a left join. Saving writes the group first, then gives the rate
 * collection the group's id and the session user and saves each state row by update-or-insert.
 * Every save publishes TEventoGrupoIcmsAtualizado, on which the tax module rereads its ICMS table.
 */
#include "catalog/taxes/GrupoICMS.h"

#include "catalog/LeiturasCadastro.h"
#include "foundation/data/ProximoId.h"
#include "foundation/data/Query.h"
#include "foundation/data/SessaoAtiva.h"
#include "foundation/util/Format.h"

#include <array>

namespace vexa {

namespace {

// One kind of group: its display name and the CST it maps to.
struct TTipoGrupoICMS {
  const char* Nome;
  const char* CST;
};

// Indexed by the stored Tipo value, so the order is part of the data: Tipo 2 reads as
// "Substituição" with CST "60", and moving an entry changes what saved groups mean.
constexpr std::array<TTipoGrupoICMS, kQtdeTiposGrupoICMS> kTipos{{
    {"Tributado", "00"},
    {"Isento", "40"},
    {"Substituição", "60"},
    {"Tributado c/ Substituição", "10"},
    {"Combustível: Monofásico", "61"},
    {"Com Diferimento", "51"},
    {"Não Incidência", "41"},
    {"Com redução da BC", "20"},
    {"Isento com ST", "30"},
    {"Com suspensão", "50"},
    {"Com red. da BC e cobrança de ST", "70"},
    {"Outras", "90"},
    {"Combustíveis: Monofásica própria", "02"},
    {"Combustíveis: Monofásica c/ retenção", "15"},
    {"Combustíveis: Monofásica c/ recolhimento diferido", "53"},
}};

// Reads only the group row; the state rates come from a separate query in
// TAliquotasPorEstado::Carregar.
constexpr char kSelectGrupo[] = "SELECT * FROM TEstTributacao WHERE IdTributacao = :id";
// Every state, with the group's rates where it has them.
constexpr char kSelectAliquotas[] =
    "SELECT e.UF, e.Nome AS NomeEstado, g.AliqCompra, g.AliqCompraRed, g.AliqVenda, g.AliqReducao, "
    "g.Aliq_FCP_Dest, g.IcmsST_MVA, g.IcmsST_Reducao, g.IcmsST_Aliquota, g.CBenef "
    "FROM TGerEstados e LEFT JOIN TEstTributacaoEstados g ON g.Estado = e.UF AND g.IdTributacao = :id "
    "ORDER BY e.UF";

}  // namespace

// Any kind from 15 up gives an empty name, as CSTDoTipoGrupoICMS does for the CST.
std::string NomeTipoGrupoICMS(uint8_t tipo) {
  return tipo < kTipos.size() ? kTipos[tipo].Nome : "";
}

std::string CSTDoTipoGrupoICMS(uint8_t tipo) {
  return tipo < kTipos.size() ? kTipos[tipo].CST : "";
}

// ---- TAliquotasICMS -------------------------------------------------------------------------------------

const zyl::TRecordFields& TAliquotasICMS::FieldTable() const {
  // Built once on the first call and shared by every record of the class.
  static const zyl::TRecordFields fields{
      zyl::Column("Usuario", &TAliquotasICMS::Usuario),
      zyl::Column("IdTributacao", &TAliquotasICMS::IdTributacao),
      zyl::Column("UF", &TAliquotasICMS::UF),
      zyl::Column("NomeEstado", &TAliquotasICMS::NomeEstado),
      zyl::Column("AliqCompra", &TAliquotasICMS::AliqCompra),
      zyl::Column("AliqCompraRed", &TAliquotasICMS::AliqCompraRed),
      zyl::Column("AliqVenda", &TAliquotasICMS::AliqVenda),
      zyl::Column("AliqReducao", &TAliquotasICMS::AliqReducao),
      zyl::Column("AliqVendaOriginal", &TAliquotasICMS::AliqVendaOriginal),
      zyl::Column("AliqReducaoOriginal", &TAliquotasICMS::AliqReducaoOriginal),
      zyl::Column("Aliq_FCP_Dest", &TAliquotasICMS::AliqFCPDest),
      zyl::Column("IcmsST_MVA", &TAliquotasICMS::IcmsSTMVA),
      zyl::Column("IcmsST_Reducao", &TAliquotasICMS::IcmsSTReducao),
      zyl::Column("IcmsST_Aliquota", &TAliquotasICMS::IcmsSTAliquota),
      zyl::Column("CBenef", &TAliquotasICMS::CBenef),
  };
  return fields;
}

void TAliquotasICMS::LoadFromDataSet(zyl::IDataSet& dataSet) {
  TActiveRecord::LoadFromDataSet(dataSet);
  // The base load fills the rate members first, so the originals hold the values as read and later
  // edits to AliqVenda and AliqReducao can be compared with them.
  AliqVendaOriginal = AliqVenda;
  AliqReducaoOriginal = AliqReducao;
}

bool TAliquotasICMS::Save() {
  CheckValid();
  TLeiturasCadastro::Esquecer();
  zyl::TQueryBuilder& builder = GetQueryBuilder();
  // Keyed by group and state, so a state with no row yet gets one inserted; because Carregar lists
  // every state, saving a loaded collection leaves a row for each state, zeros included.
  builder.Init(zyl::TQueryBuilderKind::UpdateOrInsert, TableName(), "IdTributacao, Estado");
  builder.SetValue("IdTributacao", IdTributacao);
  // The member UF goes to column Estado; NomeEstado comes from TGerEstados and is never written.
  builder.SetValue("Estado", UF);
  builder.SetValue("AliqCompra", AliqCompra);
  builder.SetValue("AliqCompraRed", AliqCompraRed);
  builder.SetValue("AliqVenda", AliqVenda);
  builder.SetValue("AliqReducao", AliqReducao);
  builder.SetValue("Aliq_FCP_Dest", AliqFCPDest);
  builder.SetValue("IcmsST_MVA", IcmsSTMVA);
  builder.SetValue("IcmsST_Reducao", IcmsSTReducao);
  builder.SetValue("IcmsST_Aliquota", IcmsSTAliquota);
  builder.SetValue("CBenef", CBenef);
  builder.SetValue("Usuario", Usuario);
  builder.Execute();
  State = StatePersisted;
  return true;
}

zyl::TPrimaryKey TAliquotasICMS::GetPrimaryKey() const {
  // The same two columns as the update-or-insert key: group id and state.
  return zyl::MakePrimaryKey({"IdTributacao", IdTributacao, "Estado", UF});
}

// ---- TAliquotasPorEstado --------------------------------------------------------------------------------

void TAliquotasPorEstado::Carregar(int32_t idTributacao) {
  IdTributacao = idTributacao;
  zyl::IQuery& query = GetQuery();
  query.SetSQL(kSelectAliquotas);
  query.ParamByName("id").SetAsInteger(idTributacao);
  query.Open();
  LoadFromDataSet(query);
  // The query selects no IdTributacao, and states without rates get nulls from the left join, so
  // the id is set on each entry here.
  for (TAliquotasICMS& aliquotas : *this) aliquotas.IdTributacao = idTributacao;
}

void TAliquotasPorEstado::Gravar() {
  for (TAliquotasICMS& aliquotas : *this) {
    // The collection's id and user overwrite each entry's own, so entries copied from another
    // group are saved under this one.
    aliquotas.IdTributacao = IdTributacao;
    aliquotas.Usuario = Usuario;
    aliquotas.Save();
  }
}

void TAliquotasPorEstado::Assign(const zyl::TActiveCollection* other) {
  // The base copies the entries; the id and user are copied only from another TAliquotasPorEstado.
  TActiveCollectionOf::Assign(other);
  if (const auto* outras = dynamic_cast<const TAliquotasPorEstado*>(other)) {
    IdTributacao = outras->IdTributacao;
    Usuario = outras->Usuario;
  }
}

// ---- TGrupoICMS -----------------------------------------------------------------------------------------

const zyl::TRecordFields& TGrupoICMS::FieldTable() const {
  static const zyl::TRecordFields fields{
      zyl::Column("IdTributacao", &TGrupoICMS::IdTributacao),
      zyl::Column("Tipo", &TGrupoICMS::Tipo),
      zyl::Column("Descricao", &TGrupoICMS::Descricao),
      zyl::Column("Obs", &TGrupoICMS::Obs),
      zyl::Column("AproveitarCredito", &TGrupoICMS::AproveitarCredito),
      zyl::Column("GrupoConv52", &TGrupoICMS::GrupoConv52),
      zyl::Column("LimiteMaximo", &TGrupoICMS::LimiteMaximo),
  };
  return fields;
}

void TGrupoICMS::Initialize() {
  Tipo = 0;
  // A fresh, empty collection owned by the group; Assign copies into it rather than replacing it.
  Aliquotas = zyl::NewCollection<TAliquotasPorEstado>();
}

// Only these four are reset: IdTributacao, AproveitarCredito, GrupoConv52 and LimiteMaximo keep
// their values.
void TGrupoICMS::Limpar() {
  Descricao.clear();
  Obs.clear();
  Tipo = 0;
  Aliquotas->Clear();
}

void TGrupoICMS::Load(int64_t id) {
  // Loading the id already held does not reread it, so Load(0) on a new group does nothing.
  if (id == IdTributacao) return;
  Limpar();
  if (id != 0) {
    CarregarPorId(static_cast<int32_t>(id));
    return;
  }
  // Saving the emptied group must not overwrite the one held before.
  IdTributacao = 0;
  State = StateNew;
}

void TGrupoICMS::CarregarPorId(int32_t id) {
  // Zero rereads the id held.
  if (id == 0) id = IdTributacao;
  TLeiturasCadastro* leituras = TLeiturasCadastro::Atual();
  // When there is no active TLeiturasCadastro, or it has no group of that id, the database is read
  // instead; a hit copies the fields and rates with no query.
  if (const TGrupoICMS* lido = leituras ? leituras->GrupoICMS(id) : nullptr) {
    Assign(*lido);
    State = StatePersisted;
    return;
  }
  zyl::IQuery& query = GetQuery();
  query.SetSQL(kSelectGrupo);
  query.ParamByName("id").SetAsInteger(id);
  query.Open();
  // When the id is missing the group stays as it was before this call, which after Load means
  // emptied.
  if (query.Eof()) throw zyl::ERecordNotFound(zyl::Format("Tributação id %d não encontrada !!!", id));
  LoadFromDataSet(query);
  // Uses the id just read from the row.
  Aliquotas->Carregar(IdTributacao);
  State = StatePersisted;
  // Keeps the group read, so the next load of the same id within these reads takes the branch
  // above.
  if (leituras) leituras->GuardarGrupoICMS(*this);
}

bool TGrupoICMS::Save() {
  CheckValid();
  TLeiturasCadastro::Esquecer();
  // Any other state writes nothing, yet the event below is still published.
  if (State == StateDeleted)
    Excluir();
  else if (State == StateNew || State == StatePersisted)
    Gravar();
  // The event holds a pointer to this group, not a copy, so handlers see the group as it is when
  // they run.
  zyl::GetEventBus().Publish(std::make_unique<TEventoGrupoIcmsAtualizado>(*this));
  return true;
}

void TGrupoICMS::Gravar() {
  // Read once so that the group row and every state row carry the same user name.
  const std::string usuario = zyl::NomeUsuarioSessao();
  auto gravar = [&](zyl::TQueryBuilderKind kind) {
    zyl::TQueryBuilder builder;
    builder.Init(kind, TableName());
    // An insert writes the key as a value; an update uses it to pick the row.
    if (kind == zyl::TQueryBuilderKind::Insert)
      builder.SetValue("IdTributacao", IdTributacao);
    else
      builder.Where("IdTributacao", IdTributacao);
    builder.SetValue("Descricao", Descricao);
    builder.SetValue("Tipo", static_cast<int>(Tipo));
    builder.SetValue("Usuario", usuario);
    builder.SetValue("LimiteMaximo", LimiteMaximo);
    builder.SetValue("AproveitarCredito", AproveitarCredito);
    builder.SetValue("GrupoConv52", GrupoConv52);
    builder.SetValue("Obs", Obs);
    builder.Execute();
  };

  if (State == StatePersisted) {
    gravar(zyl::TQueryBuilderKind::Update);
  } else {
    // The first callback gives the next id and the second writes under it; IdTributacao is set
    // before the insert, so the state rates saved below carry the new id.
    zyl::InserirComProximoId([this] { return NextId(TableName(), "IdTributacao"); },
                             [&](int64_t id) {
                               IdTributacao = static_cast<int32_t>(id);
                               gravar(zyl::TQueryBuilderKind::Insert);
                             });
    // Set only after the insert returns; if the insert throws, the group stays new.
    State = StatePersisted;
  }
  // Set after the branch, so the rates take the group's id whether it was just inserted or already
  // held.
  Aliquotas->IdTributacao = IdTributacao;
  Aliquotas->Usuario = usuario;
  Aliquotas->Gravar();
}

void TGrupoICMS::Excluir() {
  try {
    // Products still pointing at the group make this delete fail on its foreign key.
    DeleteWhere("IdTributacao = ?", {zyl::Variant(IdTributacao)});
  } catch (const zyl::EForeignKeyViolation&) {
    throw zyl::ZylException("Não é possível excluir, existem produtos relacionado à esta tributação !!!");
  }
}

std::string TGrupoICMS::GetCST() const {
  return CSTDoTipoGrupoICMS(Tipo);
}

void TGrupoICMS::Assign(const TActiveRecord& source) {
  // Assigning a group to itself would copy its rate collection onto itself, so it returns first.
  if (&source == this) return;
  TActiveRecord::Assign(source);
  // The base copies the fields; the state rates are copied only from another TGrupoICMS, and other
  // sources leave this group's list as it is.
  if (const auto* grupo = dynamic_cast<const TGrupoICMS*>(&source)) Aliquotas->Assign(grupo->Aliquotas.get());
}

zyl::TPrimaryKey TGrupoICMS::GetPrimaryKey() const {
  return zyl::MakePrimaryKey({"IdTributacao", IdTributacao});
}

}  // namespace vexa
