/*
 * Maps a group's product kind and purpose between enum values, display names and stored codes, and
 * loads, validates, saves and deletes TEstGrupo rows. The purpose table is indexed by the enum
 * value, so DadosFinalidade, CodigoFinalidadeGrupo and StrToFinalidadeGrupo all depend on the
 * compile-time order check. A save writes the purpose three ways from that one table, while a load
 * reads back only the code. Save branches on the record's State to delete, update or insert under
 * a fresh id, then publishes an event unless a step threw.
 */
#include "catalog/products/GrupoProduto.h"

#include "foundation/data/ProximoId.h"
#include "foundation/data/SessaoAtiva.h"
#include "foundation/util/Format.h"
#include "foundation/util/Strings.h"

#include <array>

namespace vexa {

namespace {

// Indexed by the TTipoProduto value; a kind added to the enum without a name here makes
// NomeTipoProduto return an empty string.
constexpr std::array<const char*, 10> kNomesTipoProduto{
    "Produto Genérico", "Serviço", "Alimento", "Pizza",      "Combustível",
    "Medicamento",      "Vacina",  "Veículo",  "Assinatura", "Defensivo Agrícola",
};

struct TFinalidade {
  TFinalidadeGrupo Valor;
  const char* Codigo;
  const char* Nome;
};

// Row i is looked up as purpose i, and StrToFinalidadeGrupo returns the row position, so code
// "COM" found in row 6 reads back as RevendaCombustivel.
constexpr std::array<TFinalidade, 12> kFinalidades{{
    {TFinalidadeGrupo::Indefinida, "???", "Indefinida"},
    {TFinalidadeGrupo::Revenda, "REV", "Revenda"},
    {TFinalidadeGrupo::UsoConsumo, "CON", "Uso Consumo"},
    {TFinalidadeGrupo::PrestacaoServico, "SER", "Prestação de Serviço"},
    {TFinalidadeGrupo::MateriaPrima, "MAT", "Matéria Prima"},
    {TFinalidadeGrupo::AtivoImobilizado, "IMO", "Ativo Imobilizado"},
    {TFinalidadeGrupo::RevendaCombustivel, "COM", "Revenda de Combustível"},
    {TFinalidadeGrupo::Locacao, "LOC", "Locação"},
    {TFinalidadeGrupo::RevendaProducaoPropria, "PRO", "Revenda Produção Própria"},
    {TFinalidadeGrupo::RevendaTerceiros, "TER", "Revenda de Terceiros"},
    {TFinalidadeGrupo::ServicoTerceiros, "STC", "Serviço de Terceiros"},
    {TFinalidadeGrupo::ServicoComunicacao, "SCO", "Serviço de Comunicação"},
}};

// The table is in index order; checked here so an entry moved by hand cannot shift the stored indexes.
constexpr bool FinalidadesEmOrdem() {
  for (size_t i = 0; i < kFinalidades.size(); ++i)
    if (static_cast<size_t>(kFinalidades[i].Valor) != i) return false;
  return true;
}
static_assert(FinalidadesEmOrdem(), "purposes out of index order");

// Returns null instead of reading past the table, for example for a value of 12 or more cast from
// a stored integer; each caller picks its own fallback.
const TFinalidade* DadosFinalidade(TFinalidadeGrupo finalidade) {
  const auto index = static_cast<size_t>(finalidade);
  return index < kFinalidades.size() ? &kFinalidades[index] : nullptr;
}

// The aliases must match the Grupo_* names LoadFromDataSet reads; OpenFmt fills %d with the id.
constexpr char kSelectPorId[] =
    "SELECT IdGrupo AS Grupo_ID, Tipo_Produto AS Grupo_Tipo_Produto, IdTipo AS Grupo_IdTipo, Tipo AS Grupo_Tipo, "
    "Descricao AS Grupo_Descricao, GrupoBalanca AS Grupo_Balanca FROM TEstGrupo WHERE IdGrupo = %d ";
// No ORDER BY, so when several groups share a kind, LocalizarPorTipoProduto takes whichever row
// the database returns first.
constexpr char kSelectPorTipoProduto[] =
    "SELECT IdGrupo AS Grupo_ID, tipo_produto AS Grupo_Tipo_Produto, IdTipo AS Grupo_IdTipo, tipo AS Grupo_Tipo, "
    "descricao AS Grupo_Descricao, grupobalanca AS Grupo_Balanca FROM TEstGrupo WHERE tipo_produto = %d ";

}  // namespace

std::string NomeTipoProduto(TTipoProduto tipo) {
  const auto index = static_cast<size_t>(tipo);
  return index < kNomesTipoProduto.size() ? kNomesTipoProduto[index] : "";
}

std::string CodigoFinalidadeGrupo(TFinalidadeGrupo finalidade) {
  const TFinalidade* dados = DadosFinalidade(finalidade);
  // Falls back to row 0, so Gravar never writes an empty Tipo.
  return dados ? dados->Codigo : kFinalidades[0].Codigo;
}

std::string NomeFinalidadeGrupo(TFinalidadeGrupo finalidade) {
  const TFinalidade* dados = DadosFinalidade(finalidade);
  return dados ? dados->Nome : "";
}

// Compares with zyl::SameText, so "rev" finds row 1; the code is not trimmed here, which is why
// LoadFromDataSet trims the column first.
int StrToFinalidadeGrupo(std::string_view codigo) {
  for (size_t i = 0; i < kFinalidades.size(); ++i)
    if (zyl::SameText(codigo, kFinalidades[i].Codigo)) return static_cast<int>(i);
  return -1;
}

// ---- TGrupoProduto --------------------------------------------------------------------------------------

std::unique_ptr<TGrupoProduto> TGrupoProduto::CreateComDescricao(const std::string& descricao,
                                                                 TFinalidadeGrupo finalidade) {
  // Kind stays ProdutoGenerico and GrupoBalanca false from the member initialisers; IdGrupo stays
  // 0 until Save inserts the row.
  std::unique_ptr<TGrupoProduto> grupo = zyl::NewRecord<TGrupoProduto>();
  grupo->Descricao = descricao;
  grupo->Finalidade = finalidade;
  return grupo;
}

std::unique_ptr<TGrupoProduto> TGrupoProduto::BuscarPorId(int64_t id) {
  return zyl::FindRecord<TGrupoProduto>(id);
}

std::unique_ptr<TGrupoProduto> TGrupoProduto::LocalizarPorTipoProduto(TTipoProduto tipo) {
  zyl::IQueryPtr query = zyl::OpenQueryFmt(kSelectPorTipoProduto, static_cast<int>(tipo));
  if (query->Eof()) return nullptr;
  std::unique_ptr<TGrupoProduto> grupo = zyl::NewRecord<TGrupoProduto>();
  grupo->LoadFromDataSet(*query);
  // The row was read through LoadFromDataSet rather than Load, so the state is set by hand; left
  // new, a later Save would insert the group again.
  grupo->State = StatePersisted;
  return grupo;
}

void TGrupoProduto::Limpar() {
  // Finalidade resets to Revenda, not Indefinida, like the member initialiser, so a cleared group
  // still passes Validate.
  IdGrupo = 0;
  Descricao.clear();
  TipoProduto = TTipoProduto::ProdutoGenerico;
  Finalidade = TFinalidadeGrupo::Revenda;
  GrupoBalanca = false;
}

void TGrupoProduto::Load(int64_t id) {
  // The early return also means Load(0) on a fresh group runs no query and throws nothing.
  if (id == IdGrupo) return;
  zyl::IQuery& query = GetQuery();
  query.OpenFmt(kSelectPorId, id);
  if (query.Eof()) throw zyl::ERecordNotFound(zyl::Format("Grupo %d não encontrado !!!", id));
  LoadFromDataSet(query);
  // Runs only after the fields are filled; a missing row throws before it.
  TActiveRecord::Load(id);
}

void TGrupoProduto::LoadFromDataSet(zyl::IDataSet& dataSet) {
  IdGrupo = dataSet.FieldByName("Grupo_ID").AsInteger();
  TipoProduto = static_cast<TTipoProduto>(dataSet.FieldByName("Grupo_Tipo_Produto").AsInteger());
  // The purpose comes from the code column Tipo, not from IdTipo: Tipo " SER " trims to "SER" and
  // gives 3, PrestacaoServico.
  const int finalidade = StrToFinalidadeGrupo(zyl::Trim(dataSet.FieldByName("Grupo_Tipo").AsString()));
  Finalidade = finalidade < 0 ? TFinalidadeGrupo::Indefinida : static_cast<TFinalidadeGrupo>(finalidade);
  Descricao = dataSet.FieldByName("Grupo_Descricao").AsString();
  const std::string balanca = dataSet.FieldByName("Grupo_Balanca").AsString();
  // Only a leading 'S' or '1' is true; an empty column is false. Gravar writes the flag back
  // through BoolToSN.
  GrupoBalanca = !balanca.empty() && (balanca[0] == 'S' || balanca[0] == '1');
  Loaded = true;
}

bool TGrupoProduto::Validate() {
  zyl::TErrorList& errors = GetErrors();
  errors.Clear();
  if (Finalidade == TFinalidadeGrupo::Indefinida) errors.Add("É obrigatório informar a finalidade do grupo");
  return errors.Count() == 0;
}

zyl::TPrimaryKey TGrupoProduto::GetPrimaryKey() const {
  return zyl::MakePrimaryKey({"IdGrupo", IdGrupo});
}

void TGrupoProduto::Gravar(zyl::TQueryBuilderKind kind) {
  zyl::TQueryBuilder& builder = GetQueryBuilder();
  builder.Init(kind, TableName());
  // On update the key is both the WHERE condition and a written value, so the id is rewritten with
  // itself.
  if (kind == zyl::TQueryBuilderKind::Update) builder.Where("IdGrupo", IdGrupo);
  builder.SetValue("IdGrupo", IdGrupo);
  builder.SetValue("Descricao", zyl::Trim(Descricao));
  builder.SetValue("tipo_produto", static_cast<int>(TipoProduto));
  builder.SetValue("IdTipo", static_cast<int>(Finalidade));
  builder.SetValue("Tipo", CodigoFinalidadeGrupo(Finalidade));
  builder.SetValue("Finalidade", zyl::RemoveAccentsUpper(NomeFinalidadeGrupo(Finalidade)));
  builder.SetValue("GrupoBalanca", zyl::BoolToSN(GrupoBalanca));
  // Each insert or update records the session's user name.
  builder.SetValue("Usuario", zyl::NomeUsuarioSessao());
  builder.Execute();
}

void TGrupoProduto::Excluir() {
  try {
    DeleteWhere("IdGrupo = ?", {zyl::Variant(IdGrupo)});
  } catch (const zyl::EForeignKeyViolation&) {
    // Only a row that refers to the group means sub-groups; a deadlock or a lost connection keeps its own
    // message.
    throw zyl::ZylException("Não é possível excluir este Grupo pois existem sub-grupos vinculados a ele !!!");
  }
}

// A State other than deleted, new or persisted writes nothing but still publishes the event.
bool TGrupoProduto::Save() {
  if (State == StateDeleted) {
    // A group marked for deletion needs no valid purpose.
    Excluir();
  } else if (State == StateNew || State == StatePersisted) {
    // Validation covers insert and update only; a delete skips it.
    CheckValid();
    if (State == StatePersisted) {
      Gravar(zyl::TQueryBuilderKind::Update);
    } else {
      zyl::InserirComProximoId([this] { return NextId(TableName(), "IdGrupo"); },
                               [this](int64_t id) {
                                 // IdGrupo is set inside the insert callback, so each attempt
                                 // writes the id it was handed.
                                 IdGrupo = static_cast<int32_t>(id);
                                 Gravar(zyl::TQueryBuilderKind::Insert);
                               });
      // Reached only after the insert callback returns, so an insert that throws leaves the group
      // new.
      State = StatePersisted;
    }
  }
  // The event keeps a pointer to this group, not a copy, and the State as it is at publish time.
  zyl::GetEventBus().Publish(std::make_unique<TGrupoProdutoAtualizado>(*this, State));
  return true;
}

std::string TGrupoProduto::ToString() const {
  // %.3d only pads, so id 7 prints "007" but 1234 prints in full.
  return zyl::Format("%.3d-%s", IdGrupo, Descricao);
}

void TGrupoProduto::AssignTo(zyl::TActiveRecord& target) const {
  // A target of another record type gets the base copy; for a group this branch copies just these
  // five fields and does not call the base AssignTo.
  auto* grupo = dynamic_cast<TGrupoProduto*>(&target);
  if (!grupo) {
    TActiveRecord::AssignTo(target);
    return;
  }
  grupo->IdGrupo = IdGrupo;
  grupo->Descricao = Descricao;
  grupo->TipoProduto = TipoProduto;
  grupo->Finalidade = Finalidade;
  grupo->GrupoBalanca = GrupoBalanca;
}

}  // namespace vexa
