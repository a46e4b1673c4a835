/*
 * Holds the federal PIS/COFINS situation texts, and reads and writes a company's PIS/COFINS
 * groups. Each group is keyed by company and id. Initialize takes the session's company, Load
 * reads one group of that company, and Save inserts under the company's next id, updates, or
 * deletes, as State says. TGrupoPisCofinsColecao reads every group of its company in one query,
 * and Localizar then finds a group by id in memory. Both reads go through LoadFromDataSet, which
 * builds the entry and exit taxes from their stored CST and rate.
 */
#include "catalog/taxes/GrupoPisCofins.h"

#include "foundation/data/ProximoId.h"
#include "foundation/data/Query.h"
#include "foundation/data/SessaoAtiva.h"
#include "foundation/util/Format.h"

namespace vexa {

namespace {

// Exit situations in code order; the returned span views this array, which lasts for the whole
// program.
constexpr std::string_view kCSTSaida[] = {
    "01 - Operação Tributável com Alíquota Básica",
    "02 - Operação Tributável com Alíquota Diferenciada",
    "03 - Operação Tributável com Alíquota por Unidade de Medida de Produto",
    "04 - Operação Tributável Monofásica - Revenda a Alíquota Zero",
    "05 - Operação Tributável por Substituição Tributária",
    "06 - Operação Tributável a Alíquota Zero",
    "07 - Operação Isenta da Contribuição",
    "08 - Operação sem Incidência da Contribuição",
    "09 - Operação com Suspensão da Contribuição",
    "49 - Outras Operações de Saída",
    "99 - Outras Operações",
};

// Entry situations; adjacent literals on consecutive lines join into one entry, so each code still
// has a single text.
constexpr std::string_view kCSTEntrada[] = {
    "50 - Operação com Direito a Crédito - Vinculada Exclusivamente a Receita Tributada no Mercado Interno",
    "51 - Operação com Direito a Crédito - Vinculada Exclusivamente a Receita Não Tributada no Mercado Interno",
    "52 - Operação com Direito a Crédito - Vinculada Exclusivamente a Receita de Exportação",
    "53 - Operação com Direito a Crédito - Vinculada a Receitas Tributadas e Não-Tributadas no Mercado Interno",
    "54 - Operação com Direito a Crédito - Vinculada a Receitas Tributadas no Mercado Interno e de Exportação",
    "55 - Operação com Direito a Crédito - Vinculada a Receitas Não-Tributadas no Mercado Interno e de Exportação",
    "56 - Operação com Direito a Crédito - Vinculada a Receitas Tributadas e Não-Tributadas no Mercado Interno, e "
    "de Exportação",
    "60 - Crédito Presumido - Operação de Aquisição Vinculada Exclusivamente a Receita Tributada no Mercado Interno",
    "61 - Crédito Presumido - Operação de Aquisição Vinculada Exclusivamente a Receita Não-Tributada no Mercado "
    "Interno",
    "62 - Crédito Presumido - Operação de Aquisição Vinculada Exclusivamente a Receita de Exportação",
    "63 - Crédito Presumido - Operação de Aquisição Vinculada a Receitas Tributadas e Não-Tributadas no Mercado "
    "Interno",
    "64 - Crédito Presumido - Operação de Aquisição Vinculada a Receitas Tributadas no Mercado Interno e de "
    "Exportação",
    "65 - Crédito Presumido - Operação de Aquisição Vinculada a Receitas Não-Tributadas no Mercado Interno e de "
    "Exportação",
    "66 - Crédito Presumido - Operação de Aquisição Vinculada a Receitas Tributadas e Não-Tributadas no Mercado "
    "Interno, e de Exportação",
    "67 - Crédito Presumido - Outras Operações",
    "70 - Operação de Aquisição sem Direito a Crédito",
    "71 - Operação de Aquisição com Isenção",
    "72 - Operação de Aquisição com Suspensão",
    "73 - Operação de Aquisição a Alíquota Zero",
    "74 - Operação de Aquisição sem Incidência da Contribuição",
    "75 - Operação de Aquisição por Substituição Tributária",
    "98 - Outras Operações de Entrada",
    "99 - Outras Operações",
};

// Uses the lower-case column names that LoadFromDataSet reads, and leaves out Empresa, which then
// keeps the value held.
constexpr char kSelectGrupo[] =
    "SELECT idgrupopiscofins, descricao, entrada_tipo_credito_id, entrada_pis_cst, entrada_cofins_cst, "
    "entrada_pis_aliq, entrada_cofins_aliq, saida_pis_cst, saida_cofins_cst, saida_pis_aliq, saida_cofins_aliq, "
    "saida_natureza_receita_id FROM TEstGrupoPisCofins WHERE empresa = :empresa AND idgrupopiscofins = :id";
// Selects every column, Empresa included, for the collection of one company.
constexpr char kSelectEmpresa[] = "SELECT * FROM TEstGrupoPisCofins WHERE Empresa = :empresa";
// The situation a new group starts with in all four taxes.
constexpr char kSituacaoPadrao[] = "99";

}  // namespace

std::span<const std::string_view> TextosCSTPisCofinsSaida() {
  return kCSTSaida;
}

std::span<const std::string_view> TextosCSTPisCofinsEntrada() {
  return kCSTEntrada;
}

// ---- TGrupoPisCofins ------------------------------------------------------------------------------------

void TGrupoPisCofins::Initialize() {
  // The session's company at creation; Load and Save then work within it.
  Empresa = zyl::IdEmpresaSessao();
  IdGrupoPisCofins = 0;
  Descricao.clear();
  Entrada.PIS.CST = kSituacaoPadrao;
  Entrada.COFINS.CST = kSituacaoPadrao;
  Saida.PIS.CST = kSituacaoPadrao;
  Saida.COFINS.CST = kSituacaoPadrao;
  Entrada.TipoCredito = 0;
  Saida.NaturezaReceita = 0;
}

void TGrupoPisCofins::Load(int64_t id) {
  // A new group holds id 0, so Load(0) neither queries nor raises.
  if (id == IdGrupoPisCofins) return;
  zyl::IQuery& query = GetQuery();
  query.SetSQL(kSelectGrupo);
  // The group is sought only in the company held, so an id of another company is not found.
  query.ParamByName("empresa").SetAsInteger(Empresa);
  query.ParamByName("id").SetAsInteger(id);
  query.Open();
  // Raised before anything is assigned, so the group keeps its fields.
  if (query.Eof()) throw zyl::ERecordNotFound(zyl::Format("Grupo de PIS/COFINS %d não foi encontrado !!!", id));
  LoadFromDataSet(query);
}

void TGrupoPisCofins::LoadFromDataSet(zyl::IDataSet& dataSet) {
  // Empresa is read only when present: kSelectEmpresa returns it, kSelectGrupo does not.
  if (dataSet.FieldExists("Empresa")) Empresa = dataSet.FieldByName("Empresa").AsInteger();
  IdGrupoPisCofins = dataSet.FieldByName("idgrupopiscofins").AsInteger();
  Descricao = dataSet.FieldByName("descricao").AsString();
  // CriarTributo pairs each situation with its rate, here and likewise for COFINS and for the exit
  // side.
  Entrada.PIS = CriarTributo(dataSet.FieldByName("entrada_pis_cst").AsString(),
                             dataSet.FieldByName("entrada_pis_aliq").AsCurrency());
  Entrada.COFINS = CriarTributo(dataSet.FieldByName("entrada_cofins_cst").AsString(),
                                dataSet.FieldByName("entrada_cofins_aliq").AsCurrency());
  Entrada.TipoCredito = dataSet.FieldByName("entrada_tipo_credito_id").AsInteger();
  Saida.PIS =
      CriarTributo(dataSet.FieldByName("saida_pis_cst").AsString(), dataSet.FieldByName("saida_pis_aliq").AsCurrency());
  Saida.COFINS = CriarTributo(dataSet.FieldByName("saida_cofins_cst").AsString(),
                              dataSet.FieldByName("saida_cofins_aliq").AsCurrency());
  Saida.NaturezaReceita = dataSet.FieldByName("saida_natureza_receita_id").AsInteger();
  // Marks the group as read and persisted, so a following Save updates rather than inserts.
  Loaded = true;
  State = StatePersisted;
}

bool TGrupoPisCofins::Save() {
  CheckValid();
  // Deleted by company and id; nothing else runs for a deleted group.
  if (State == StateDeleted) {
    DeleteWhere("Empresa = ? AND IdGrupoPisCofins = ?", {zyl::Variant(Empresa), zyl::Variant(IdGrupoPisCofins)});
    return true;
  }
  // Any state other than new or persisted saves nothing and still reports success.
  if (State != StateNew && State != StatePersisted) return true;

  // Shared by insert and update: an insert writes company and id as values, while an update
  // selects the row by them.
  auto gravar = [this](zyl::TQueryBuilderKind kind) {
    zyl::TQueryBuilder builder;
    builder.Init(kind, TableName());
    if (kind == zyl::TQueryBuilderKind::Insert) {
      builder.SetValue("Empresa", Empresa);
      builder.SetValue("IdGrupoPisCofins", IdGrupoPisCofins);
    } else {
      builder.Where("Empresa", Empresa);
      builder.Where("IdGrupoPisCofins", IdGrupoPisCofins);
    }
    builder.SetValue("Descricao", Descricao);
    builder.SetValue("entrada_pis_cst", Entrada.PIS.CST);
    builder.SetValue("entrada_pis_aliq", Entrada.PIS.Aliquota);
    builder.SetValue("entrada_cofins_cst", Entrada.COFINS.CST);
    builder.SetValue("entrada_cofins_aliq", Entrada.COFINS.Aliquota);
    builder.SetValue("entrada_tipo_credito_id", Entrada.TipoCredito);
    builder.SetValue("saida_pis_cst", Saida.PIS.CST);
    builder.SetValue("saida_pis_aliq", Saida.PIS.Aliquota);
    builder.SetValue("saida_cofins_cst", Saida.COFINS.CST);
    builder.SetValue("saida_cofins_aliq", Saida.COFINS.Aliquota);
    builder.SetValue("saida_natureza_receita_id", Saida.NaturezaReceita);
    builder.Execute();
  };

  // A loaded group is rewritten in place and keeps its id.
  if (State == StatePersisted) {
    gravar(zyl::TQueryBuilderKind::Update);
    return true;
  }
  // NextId also receives the company, matching the two-column key; the id is set before the insert
  // writes it.
  zyl::InserirComProximoId([this] { return NextId(TableName(), "IdGrupoPisCofins", Empresa); },
                           [&](int64_t id) {
                             IdGrupoPisCofins = static_cast<int32_t>(id);
                             gravar(zyl::TQueryBuilderKind::Insert);
                           });
  // Persisted only once the insert returns; a failure leaves the group new.
  State = StatePersisted;
  return true;
}

void TGrupoPisCofins::Assign(const TActiveRecord& source) {
  // Sources of any other type fall back to the base copy.
  const auto* grupo = dynamic_cast<const TGrupoPisCofins*>(&source);
  if (!grupo) {
    TActiveRecord::Assign(source);
    return;
  }
  // Empresa and State are not copied, so a group assigned from another company still belongs to
  // this one and saves as this group's own state says.
  IdGrupoPisCofins = grupo->IdGrupoPisCofins;
  Descricao = grupo->Descricao;
  Entrada = grupo->Entrada;
  Saida = grupo->Saida;
}

zyl::TPrimaryKey TGrupoPisCofins::GetPrimaryKey() const {
  return zyl::MakePrimaryKey({"Empresa", Empresa, "IdGrupoPisCofins", IdGrupoPisCofins});
}

// ---- TGrupoPisCofinsColecao -----------------------------------------------------------------------------

void TGrupoPisCofinsColecao::Initialize() {
  // The constructor sets Empresa before this runs, so the query is filtered by the collection's
  // company.
  zyl::IQuery& query = GetQuery();
  query.SetSQL(kSelectEmpresa);
  query.ParamByName("empresa").SetAsInteger(Empresa);
  query.Open();
  LoadFromDataSet(query);
}

TGrupoPisCofins* TGrupoPisCofinsColecao::Localizar(int32_t idGrupoPisCofins) const {
  // Linear scan in load order; the pointer points into the collection itself, not to a copy.
  for (TGrupoPisCofins& grupo : *this)
    if (grupo.IdGrupoPisCofins == idGrupoPisCofins) return &grupo;
  return nullptr;
}

}  // namespace vexa
