/*
 * Loads, pre-reads, saves and syncs NCM records with their IPI rows. CarregaPorCodigo checks that
 * the code fits the column, then asks the current TLeiturasCadastro scope, and only then runs the
 * joined select, filling the TNCM and its TIPI from the same row and keeping the answer, found or
 * not, in the scope. Antecipar fills that scope for many codes in batches, so later single loads
 * skip the query. TNCM::Save publishes TNcmAtualizado, which TNcmItemNota instances on the saving
 * thread use to copy the saved values.
 */
#include "catalog/taxes/NCM.h"

#include "catalog/LeiturasCadastro.h"
#include "foundation/data/Query.h"
#include "foundation/data/SessaoAtiva.h"
#include "foundation/data/TableList.h"
#include "foundation/data/ThreadConnectionPool.h"
#include "foundation/data/ValoresSql.h"
#include "foundation/util/Strings.h"

#include <algorithm>
#include <array>

namespace vexa {

namespace {

// The NCM's columns with its IPI row, as a load reads them.
constexpr char kSelectNCM[] =
    "SELECT TEstNCM.Codigo AS NCM_Codigo, TEstNCM.Excecao AS NCM_Excecao, TEstNCM.Descricao AS NCM_Descricao, "
    "TEstNCM.IdGrupoICMS AS NCM_IdGrupoICMS, TEstNCM.CalculaFCPST AS NCM_CalculaFCPST, "
    "TEstNCM.Customizado AS NCM_Customizado, TEstNCM.BeneficioFiscal AS NCM_BeneficioFiscal, "
    "TEstNCM.Municipal AS NCM_AliqMunicipal, TEstNCM.Estadual AS NCM_AliqEstadual, "
    "TEstNCM.AliqNacional AS NCM_AliqNacional, TEstNCM.AliqInternacional AS NCM_AliqInternacional, "
    "TIPI.NCM, TIPI.CST, TIPI.Aliquota, TEstNCM.Vigencia_Inicio, TEstNCM.Vigencia_Fim "
    "FROM TEstNCM LEFT JOIN TIPI ON TIPI.NCM = TEstNCM.Codigo ";
// The NCM_ aliases match TNCM's field table while TIPI's plain NCM and Aliquota columns match
// TIPI's, so one row fills both records.
const std::string kSelectPorCodigo =
    std::string(kSelectNCM) + "WHERE TEstNCM.Codigo = :codigo AND TEstNCM.Excecao = :excecao";
// Exception 0 only; Antecipar appends the placeholder list and the closing parenthesis.
const std::string kSelectVarios = std::string(kSelectNCM) + "WHERE TEstNCM.Excecao = 0 AND TEstNCM.Codigo IN (";

constexpr char kExisteNCM[] = "SELECT 1 FROM TEstNCM WHERE Codigo = ?";

}  // namespace

// ---- TIPI -----------------------------------------------------------------------------------------------

const zyl::TRecordFields& TIPI::FieldTable() const {
  static const zyl::TRecordFields fields{
      zyl::Column("NCM", &TIPI::NCM),
      zyl::Column("Aliquota", &TIPI::Aliquota),
  };
  return fields;
}

// CST is stored as code text, so it is read apart from the field table; it is reset first so a row
// without the column or with unknown text cannot keep an earlier value.
void TIPI::LoadFromDataSet(zyl::IDataSet& dataSet) {
  TActiveRecord::LoadFromDataSet(dataSet);
  CST = nfe::TCSTIpi::ipi00;
  if (dataSet.FieldExists("CST")) nfe::TryFromText(zyl::Trim(dataSet.FieldByName("CST").AsString()), CST);
}

bool TIPI::Save() {
  CheckValid();
  TLeiturasCadastro::Esquecer();
  // Other states report success without writing anything.
  if (State != StateNew && State != StatePersisted) return true;
  zyl::TQueryBuilder& builder = GetQueryBuilder();
  // Keyed by NCM, so saving an existing code updates its row instead of adding a second one.
  builder.Init(zyl::TQueryBuilderKind::UpdateOrInsert, TableName(), "NCM");
  builder.SetValue("NCM", NCM);
  builder.SetValue("CST", nfe::ToText(CST));
  builder.SetValue("Aliquota", Aliquota);
  builder.Execute();
  State = StatePersisted;
  return true;
}

zyl::TPrimaryKey TIPI::GetPrimaryKey() const {
  return zyl::MakePrimaryKey({"NCM", NCM});
}

// ---- TNCM -----------------------------------------------------------------------------------------------

const zyl::TRecordFields& TNCM::FieldTable() const {
  static const zyl::TRecordFields fields{
      zyl::Column("NCM_Codigo", &TNCM::Codigo),
      zyl::Column("NCM_Descricao", &TNCM::Descricao),
      zyl::Column("NCM_Excecao", &TNCM::Excecao),
      zyl::Column("Vigencia_Inicio", &TNCM::VigenciaInicio),
      zyl::Column("Vigencia_Fim", &TNCM::VigenciaFim),
      zyl::Column("NCM_AliqMunicipal", &TNCM::AliqMunicipal),
      zyl::Column("NCM_AliqEstadual", &TNCM::AliqEstadual),
      zyl::Column("NCM_AliqNacional", &TNCM::AliqNacional),
      zyl::Column("NCM_AliqInternacional", &TNCM::AliqInternacional),
      zyl::Column("NCM_IdGrupoICMS", &TNCM::IdGrupoICMS),
      zyl::Column("NCM_CalculaFCPST", &TNCM::CalculaFCPST),
      zyl::Column("NCM_BeneficioFiscal", &TNCM::BeneficioFiscal),
      zyl::Column("NCM_Customizado", &TNCM::Customizado),
  };
  return fields;
}

void TNCM::Initialize() {
  IPI = zyl::NewRecord<TIPI>();
}

void TNCM::Load(int64_t) {
  // Rows are identified by code and exception, not by a numeric id.
  throw zyl::ZylException("Utilize o método TNCM.CarregaPorCodigo !");
}

bool TNCM::CarregaPorCodigo(const std::string& codigo, int32_t excecao) {
  // A code longer than the column cannot be in the table, so it is not found without a query.
  if (!zyl::FitsColumn(Connection(), TableName(), "Codigo", codigo)) return false;
  TLeiturasCadastro* leituras = TLeiturasCadastro::Atual();
  // A kept null means the code is known to be absent: false, and the record is left untouched.
  if (const TNCM* lido = nullptr; leituras && leituras->NCM(codigo, excecao, &lido)) {
    if (!lido) return false;
    CopiarLeitura(*lido);
    return true;
  }
  zyl::IQuery& query = GetQuery();
  query.SetSQL(kSelectPorCodigo);
  query.ParamByName("codigo").SetAsString(codigo);
  query.ParamByName("excecao").SetAsInteger(excecao);
  query.Open();
  const bool achou = !query.Eof();
  if (achou) {
    LoadFromDataSet(query);
    IPI->LoadFromDataSet(query);
  }
  // Misses are kept too, so a repeated lookup of an absent code also skips the query.
  if (leituras) leituras->GuardarNCM(codigo, excecao, achou ? this : nullptr);
  return achou;
}

void TNCM::CopiarLeitura(const TNCM& lido) {
  // The columns TNCM declares: either side may be an item's NCM.
  for (const zyl::TRecordField& campo : TNCM::FieldTable()) campo.Set(*this, campo.Get(lido));
  // TIPI's field table holds only NCM and Aliquota, which is why CST is copied on the next line.
  for (const zyl::TRecordField& campo : IPI->FieldTable()) campo.Set(*IPI, campo.Get(*lido.IPI));
  IPI->CST = lido.IPI->CST;
  // Marked loaded even though no query ran for this record.
  Loaded = true;
  IPI->MarkLoaded();
}

void TNCM::Antecipar(const std::vector<std::string>& codigos) {
  TLeiturasCadastro* leituras = TLeiturasCadastro::Atual();
  if (!leituras) return;
  zyl::IQueryPtr query = zyl::NewQuery();
  std::vector<std::string> faltam;
  for (const std::string& codigo : codigos) {
    const TNCM* lido = nullptr;
    // Blank codes and codes the scope already holds are skipped.
    if (zyl::IsBlank(codigo) || leituras->NCM(codigo, 0, &lido)) continue;
    if (std::find(faltam.begin(), faltam.end(), codigo) != faltam.end()) continue;
    // A code too long for the column is no NCM: its load answers that without a read.
    if (zyl::FitsColumn(query->Connection(), "TEstNCM", "Codigo", codigo)) faltam.push_back(codigo);
  }
  if (faltam.empty()) return;
  // The statement carries a fixed number of placeholders, kMarcasDaLista, so codes are read in
  // batches of that size.
  query->SetSQL(kSelectVarios + zyl::MarcasDaLista("Codigo") + ")");
  for (size_t inicio = 0; inicio < faltam.size(); inicio += zyl::kMarcasDaLista) {
    const size_t fim = std::min(faltam.size(), inicio + zyl::kMarcasDaLista);
    // Every placeholder must be bound, so a short last batch repeats its last code. With 10
    // placeholders and 23 codes, the third batch binds codes 21 to 23 and then code 23 seven more
    // times, which leaves the IN result unchanged.
    for (size_t i = 0; i < zyl::kMarcasDaLista; ++i)
      query->ParamByName("Codigo" + std::to_string(i + 1)).SetAsString(faltam[std::min(inicio + i, fim - 1)]);
    query->Open();
    std::vector<std::string> achados;
    for (; !query->Eof(); query->Next()) {
      std::unique_ptr<TNCM> ncm = zyl::NewRecord<TNCM>();
      ncm->LoadFromDataSet(*query);
      ncm->IPI->LoadFromDataSet(*query);
      // Kept under the code asked for, as the single load keeps it; the engine compares without trailing blanks.
      const std::string lido = zyl::TrimRight(ncm->Codigo);
      // Asked codes that differ only by trailing blanks match the same row, so each of them is
      // kept pointing at it.
      for (size_t i = inicio; i < fim; ++i)
        if (zyl::TrimRight(faltam[i]) == lido) {
          leituras->GuardarNCM(faltam[i], 0, ncm.get());
          achados.push_back(faltam[i]);
        }
    }
    query->Close();
    // Any code of the batch that no row matched is kept as not found.
    for (size_t i = inicio; i < fim; ++i)
      if (std::find(achados.begin(), achados.end(), faltam[i]) == achados.end())
        leituras->GuardarNCM(faltam[i], 0, nullptr);
  }
}

std::unique_ptr<TNCM> TNCM::BuscarPorCodigo(const std::string& codigo, int32_t excecao) {
  std::unique_ptr<TNCM> ncm = zyl::NewRecord<TNCM>();
  // A miss yields null rather than an empty record.
  if (!ncm->CarregaPorCodigo(codigo, excecao)) return nullptr;
  return ncm;
}

bool TNCM::Save() {
  CheckValid();
  TLeiturasCadastro::Esquecer();
  zyl::TQueryBuilder& builder = GetQueryBuilder();
  builder.Init(zyl::TQueryBuilderKind::UpdateOrInsert, TableName(), "Codigo, Excecao");
  builder.SetValue("Codigo", Codigo);
  builder.SetValue("Excecao", Excecao);
  builder.SetValue("Descricao", Descricao);
  builder.SetValue("Municipal", static_cast<double>(AliqMunicipal));
  builder.SetValue("Estadual", static_cast<double>(AliqEstadual));
  builder.SetValue("AliqNacional", static_cast<double>(AliqNacional));
  builder.SetValue("AliqInternacional", static_cast<double>(AliqInternacional));
  builder.SetValue("IdGrupoICMS", IdGrupoICMS);
  builder.SetValue("CalculaFCPST", CalculaFCPST);
  builder.SetValue("Customizado", Customizado);
  builder.SetValue("BeneficioFiscal", static_cast<int>(BeneficioFiscal));
  // The session user is written with every save.
  builder.SetValue("IdUsuario", zyl::IdUsuarioSessao());
  builder.SetValue("Vigencia_Inicio", VigenciaInicio);
  builder.SetValue("Vigencia_Fim", VigenciaFim);
  builder.Execute();
  // The event carries only a pointer to this record, so handlers read the values saved just above.
  zyl::GetEventBus().Publish(std::make_unique<TNcmAtualizado>(*this));
  return true;
}

zyl::TActiveRecord& TNCM::Refresh() {
  // The reload result is ignored: on a miss the record keeps its values, yet Modified is still
  // cleared.
  CarregaPorCodigo(Codigo, Excecao);
  ClearModified();
  return *this;
}

void TNCM::SetCodigo(const std::string& codigo) {
  Codigo = codigo;
  MarkModified();
}

std::string TNCM::CodigoSomenteDigitos() const {
  // Digits only, first 8: "2106.90.90" gives "21069090".
  return zyl::Trim(zyl::OnlyDigits(Codigo).substr(0, 8));
}

bool TNCM::Equals(const TActiveRecord& other) const {
  const auto* ncm = dynamic_cast<const TNCM*>(&other);
  // Raw text is compared, so "2106.90.90" and "21069090" are not equal.
  return ncm && ncm->Codigo == Codigo;
}

std::string TNCM::ToString() const {
  return FormatarNCM(Codigo);
}

zyl::TPrimaryKey TNCM::GetPrimaryKey() const {
  // The key names only the code; the exception is not part of it.
  return zyl::MakePrimaryKey({"NCM", Codigo});
}

void TNCM::Assign(const TActiveRecord& source) {
  const auto* ncm = dynamic_cast<const TNCM*>(&source);
  if (!ncm) {
    TActiveRecord::Assign(source);
    return;
  }
  // Assigning a record to itself changes nothing.
  if (ncm == this) return;
  Codigo = ncm->Codigo;
  Descricao = ncm->Descricao;
  Excecao = ncm->Excecao;
  IdGrupoICMS = ncm->IdGrupoICMS;
  CalculaFCPST = ncm->CalculaFCPST;
  BeneficioFiscal = ncm->BeneficioFiscal;
  AliqMunicipal = ncm->AliqMunicipal;
  AliqEstadual = ncm->AliqEstadual;
  AliqNacional = ncm->AliqNacional;
  AliqInternacional = ncm->AliqInternacional;
}

// ---- TNcmItemNota ---------------------------------------------------------------------------------------

TNcmItemNota::~TNcmItemNota() {
  // Unsubscribing keeps the bus from calling a destroyed handler.
  zyl::GetEventBus().Unsubscribe(*this);
}

void TNcmItemNota::Initialize() {
  TNCM::Initialize();
  zyl::GetEventBus().Subscribe<TNcmAtualizado>(*this);
}

void TNcmItemNota::Handle(zyl::TEvent& event) {
  const auto* atualizado = dynamic_cast<const TNcmAtualizado*>(&event);
  // Other events, an event without an NCM, and a save of this very item are ignored.
  if (!atualizado || !atualizado->NCM || atualizado->NCM == this) return;
  // Another thread's item is not ours to touch: it keeps its copy.
  if (zyl::CurrentThreadId() != OwnerThread()) return;
  // The saved NCM's digits are compared with this item's raw code, so an item whose code keeps its
  // dots never matches; a saved "2106.90.90" matches an item holding "21069090".
  if (atualizado->NCM->CodigoSomenteDigitos() == Codigo) Assign(*atualizado->NCM);
}

void TNcmItemNota::AtribuirNCM(const TNCM& ncm, uint8_t status) {
  Assign(ncm);
  Status = status;
}

void TNcmItemNota::CarregarNCM(const std::string& codigo, int32_t excecao, uint8_t status) {
  std::unique_ptr<TNCM> ncm = zyl::NewRecord<TNCM>();
  // The result is ignored: on a miss the fresh, empty record is assigned, which clears the item's
  // code and values.
  ncm->CarregaPorCodigo(codigo, excecao);
  AtribuirNCM(*ncm, status);
}

// ---- free functions -------------------------------------------------------------------------------------

std::string FormatarNCM(const std::string& codigo) {
  // "21069090" becomes "2106" + ".90" + ".90", and "210690" becomes "2106.90"; a code of 4
  // characters or fewer is returned as it stands.
  std::string texto = codigo.substr(0, 4);
  if (codigo.size() > 4) texto += "." + codigo.substr(4, 2);
  if (codigo.size() > 6) texto += "." + codigo.substr(6, 2);
  return texto;
}

bool ExisteNCM(const std::string& codigo) {
  zyl::TPooledConnection conexao;
  if (!zyl::FitsColumn(*conexao, "TEstNcm", "Codigo", codigo)) return false;
  // Any returned value means the code exists; an empty or null result means it does not.
  return !zyl::QueryScalarParams(kExisteNCM, {zyl::Variant(codigo)}).IsEmptyOrNull();
}

bool NCMEhMedicamento(const std::string& codigo) {
  static constexpr std::array<std::string_view, 6> kPosicoes{"3001", "3002", "3003", "3004", "3005", "3006"};
  // Only the first four characters count; a shorter code gives a shorter view that matches no
  // heading.
  const std::string_view posicao = std::string_view(codigo).substr(0, 4);
  for (std::string_view p : kPosicoes)
    if (posicao == p) return true;
  return false;
}

}  // namespace vexa
