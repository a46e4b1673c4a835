/*
 * Loads, finds, validates and inserts the financial periods of cash registers in TRegPeriodo. Each
 * lookup runs the shared select, with the opening user's name joined in, fills the fields through
 * LoadFromDataSet and then calls the base Load with the period id. Abrir sets the opening moment
 * and user, validates, and inserts with the status set to open under an id of MAX plus one. On a
 * failed insert it restores the status. The register record is created lazily and cached, and
 * SetIdRegistradora and CopiarDe keep it in step with the period.
 */
#include "finance/cash/PeriodoFinanceiro.h"

#include "foundation/data/ProximoId.h"
#include "foundation/data/SessaoAtiva.h"
#include "foundation/data/ValoresSql.h"
#include "foundation/util/Clock.h"
#include "foundation/util/Dates.h"
#include "foundation/util/Format.h"

namespace vexa {

namespace {

// The opening user's name comes along; a user without a row (the service user) must not hide the period.
const char* const kSelectPeriodo =
    "SELECT p.*, u.Nome AS AberturaNomeUsuario FROM TRegPeriodo p LEFT JOIN TGerUsuario u "
    "ON u.IdUsuario=p.AberturaIdUsuario ";

// Takes the date part of the date column plus the time of day of the time column; without a time
// column the result is midnight of that date.
zyl::TDateTime DataHora(zyl::IDataSet& dataSet, const char* data, const char* hora) {
  zyl::TDateTime moment = zyl::DateOf(dataSet.FieldByName(data).AsDateTime());
  if (dataSet.FieldExists(hora)) moment += zyl::TimeOf(dataSet.FieldByName(hora).AsDateTime()).Value();
  return moment;
}

}  // namespace

void TPeriodoFinanceiro::Initialize() {
  Empresa = zyl::IdEmpresaSessao();
  Status = StatusNovo;
  Abertura.Data = zyl::Now();
}

void TPeriodoFinanceiro::Load(int64_t idPeriodo) {
  // Id 0 clears only the two ids, leaving every other field as it was, and runs no query.
  if (idPeriodo == 0) {
    IdPeriodo = 0;
    IdPeriodoPDV.clear();
    return;
  }
  zyl::IQueryPtr query = zyl::NewQuery();
  // Filters on the object's current Empresa, so that field must already hold the company; the id
  // is narrowed to 32 bits for the parameter.
  zyl::AbrirComValores(
      *query, std::string(kSelectPeriodo) + "WHERE p.Empresa = :Empresa AND p.IdPeriodo = :IdPeriodo",
      {{"Empresa", zyl::Variant(Empresa)}, {"IdPeriodo", zyl::Variant(static_cast<int32_t>(idPeriodo))}});
  // A missing period throws instead of returning false, unlike the Localizar methods.
  if (query->Eof()) throw EPeriodoNaoEncontrado(zyl::Format("Período %d não encontrado!", idPeriodo));
  LoadFromDataSet(*query);
  TActiveRecord::Load(idPeriodo);
}

void TPeriodoFinanceiro::LoadFromDataSet(zyl::IDataSet& dataSet) {
  auto integer = [&](const char* name) { return dataSet.FieldByName(name).AsInteger(); };
  auto money = [&](const char* name) { return dataSet.FieldByName(name).AsCurrency(); };
  Empresa = integer("Empresa");
  IdPeriodo = integer("IdPeriodo");
  IdPeriodoPDV = dataSet.FieldByName("IdPeriodoPDV").AsString();
  IdRegistradora = integer("IdRegistradora");
  IdAtendente = integer("IdAtendente");
  Status = static_cast<uint8_t>(integer("Status"));
  Abertura.Data = DataHora(dataSet, "AberturaData", "AberturaHora");
  Abertura.IdUsuario = integer("AberturaIdUsuario");
  // The FieldExists check lets datasets without the joined name column load with an empty name.
  Abertura.NomeUsuario =
      dataSet.FieldExists("AberturaNomeUsuario") ? dataSet.FieldByName("AberturaNomeUsuario").AsString() : "";
  Fechamento.Data = DataHora(dataSet, "FechamentoData", "FechamentoHora");
  Fechamento.IdUsuario = integer("FechamentoIdUsuario");
  IdUsuarioPeriodo = integer("IdUsuarioPeriodo");
  DinheiroInicial = money("DinheiroInicial");
  DinheiroApurado = money("DinheiroApurado");
  DinheiroExistente = money("DinheiroExistente");
  DinheiroProximoDia = money("DinheiroProximoDia");
  ChequeApurado = money("ChequeApurado");
  ChequeInformado = money("ChequeInformado");
  Loaded = true;
}

void TPeriodoFinanceiro::Recarregar() {
  // Rereads by the current IdPeriodo, so a period with id 0 only resets its ids.
  Load(IdPeriodo);
}

bool TPeriodoFinanceiro::LocalizarPeriodoDoDia(int32_t idRegistradora) {
  zyl::IQueryPtr query = zyl::NewQuery();
  // The latest of the day when a register was opened twice.
  query->SetSQL(std::string(kSelectPeriodo) +
                "WHERE p.Empresa = :Empresa AND p.IdRegistradora = :IdRegistradora AND p.AberturaData = :Data "
                "ORDER BY p.IdPeriodo DESC");
  query->ParamByName("Empresa").SetAsInteger(Empresa);
  query->ParamByName("IdRegistradora").SetAsInteger(idRegistradora);
  // Today is bound as yyyy-mm-dd text, and the DESC order makes the first row the day's highest
  // id.
  query->ParamByName("Data").SetAsString(zyl::FormatDateTime("yyyy-mm-dd", zyl::Today()));
  query->Open();
  if (query->Eof()) return false;
  LoadFromDataSet(*query);
  TActiveRecord::Load(IdPeriodo);
  return true;
}

bool TPeriodoFinanceiro::LocalizarUltimoAberto(int32_t empresa, int32_t idRegistradora) {
  zyl::IQueryPtr query = zyl::NewQuery();
  // The company comes from the argument, not the field; the row's Empresa then replaces the field.
  // FIRST 1 with DESC picks the newest period with status 1 or 4.
  zyl::AbrirComValores(*query,
                       "SELECT FIRST 1 p.*, u.Nome AS AberturaNomeUsuario FROM TRegPeriodo p LEFT JOIN TGerUsuario u "
                       "ON u.IdUsuario=p.AberturaIdUsuario WHERE p.Empresa = :Empresa AND "
                       "p.IdRegistradora = :IdRegistradora AND p.Status IN (1, 4) ORDER BY p.IdPeriodo DESC",
                       {{"Empresa", zyl::Variant(empresa)}, {"IdRegistradora", zyl::Variant(idRegistradora)}});
  if (query->Eof()) return false;
  LoadFromDataSet(*query);
  TActiveRecord::Load(IdPeriodo);
  return true;
}

void TPeriodoFinanceiro::SetIdRegistradora(int32_t idRegistradora) {
  IdRegistradora = idRegistradora;
  // A cached register is updated in place and not reloaded.
  if (registradora_) {
    registradora_->Empresa = Empresa;
    registradora_->IdRegistradora = idRegistradora;
  }
}

TRegistradora& TPeriodoFinanceiro::GetRegistradora() {
  if (!registradora_) registradora_ = zyl::NewRecord<TRegistradora>();
  // Reloads only when the cached register holds a different id, so repeated calls for the same
  // register reuse one object.
  if (registradora_->IdRegistradora != IdRegistradora) {
    registradora_->Empresa = Empresa;
    registradora_->Load(IdRegistradora);
  }
  return *registradora_;
}

bool TPeriodoFinanceiro::Abrir(int32_t idUsuario, zyl::TDateTime data) {
  // A zero date means now and a zero user means the session user. Both are stored before
  // validation, so a false return still leaves them changed.
  Abertura.Data = data.Value() == 0 ? zyl::Now() : data;
  Abertura.IdUsuario = idUsuario != 0 ? idUsuario : zyl::IdUsuarioSessao();
  if (!ValidarAbertura()) return false;
  const uint8_t statusAnterior = Status;
  Status = StatusAberto;
  // If the insert throws, Status returns to its previous value and the exception propagates; State
  // and DoChange are reached only after a successful insert.
  try {
    Inserir();
  } catch (...) {
    Status = statusAnterior;
    throw;
  }
  State = StatePersisted;
  DoChange();
  return true;
}

bool TPeriodoFinanceiro::ValidarAbertura() {
  zyl::TErrorList& errors = GetErrors();
  // Errors are cleared first, and every rule is checked rather than stopping at the first, so one
  // call reports all problems.
  errors.Clear();
  if (IdRegistradora == 0) errors.Add("É necessário informar uma Registradora para o Período");
  const zyl::TDateTime dia = zyl::DateOf(Abertura.Data);
  if (dia > zyl::Today())
    errors.Add(
        zyl::Format("Não é permitido abrir períodos com data posterior a atual! Data do período: %s Data atual: %s",
                    zyl::DisplayDate(dia), zyl::DisplayDate(zyl::Today())));
  // Runs only for registers numbered below kPrimeiraRegistradoraManual. It looks for a status 2
  // period on the same register opened after this period's day, latest first.
  if (IdRegistradora < TRegistradora::kPrimeiraRegistradoraManual) {
    zyl::IQueryPtr fechado = zyl::OpenQueryFmt(
        "SELECT FIRST 1 IdPeriodo, AberturaData FROM TRegPeriodo WHERE Empresa = %d AND IdRegistradora = %d "
        "AND Status = 2 AND AberturaData > %s ORDER BY AberturaData DESC, IdPeriodo DESC",
        Empresa, IdRegistradora, zyl::SqlDate(dia));
    if (!fechado->Eof())
      errors.Add(zyl::Format(
          "Não foi possível abrir o período !!!\r\nExiste(m) período(s) fechado com data posterior à este. \r\n"
          "Período: %d \r\nData: %s ",
          fechado->FieldByName("IdPeriodo").AsInteger(),
          zyl::DisplayDate(fechado->FieldByName("AberturaData").AsDateTime())));
  }
  return errors.Count() == 0;
}

void TPeriodoFinanceiro::Inserir() {
  const int32_t empresa = Empresa;
  IdPeriodo = static_cast<int32_t>(zyl::InserirComProximoId(
      [empresa] {
        const zyl::Variant max =
            zyl::QueryScalar(zyl::Format("SELECT MAX(IdPeriodo) FROM TRegPeriodo WHERE Empresa = %d", empresa));
        return (max.IsEmptyOrNull() ? 0 : max.AsInt64()) + 1;
      },
      [this](int64_t id) {
        IdPeriodo = static_cast<int32_t>(id);
        zyl::TQueryBuilder builder;
        builder.Init(zyl::TQueryBuilderKind::Insert, TableName());
        builder.SetValue("Empresa", Empresa);
        builder.SetValue("IdPeriodo", IdPeriodo);
        builder.SetValue("IdPeriodoPDV", IdPeriodoPDV);
        builder.SetValue("IdRegistradora", IdRegistradora);
        builder.SetValue("IdAtendente", IdAtendente);
        // Both opening columns take the same moment; DataHora takes the date from one and the time
        // of day from the other when reading back.
        builder.SetValue("AberturaData", Abertura.Data);
        builder.SetValue("AberturaHora", Abertura.Data);
        builder.SetValue("AberturaIdUsuario", Abertura.IdUsuario);
        builder.SetValue("IdUsuarioPeriodo", IdUsuarioPeriodo);
        builder.SetValue("Status", static_cast<int>(Status));
        builder.Execute();
      }));
}

zyl::TPrimaryKey TPeriodoFinanceiro::GetPrimaryKey() const {
  return zyl::MakePrimaryKey({"Empresa", Empresa, "IdPeriodo", IdPeriodo});
}

void TPeriodoFinanceiro::Assign(const zyl::TActiveRecord& source) {
  // Another period is copied field by field through CopiarDe; any other record goes to the base
  // Assign.
  if (const auto* periodo = dynamic_cast<const TPeriodoFinanceiro*>(&source)) {
    CopiarDe(*periodo);
    return;
  }
  TActiveRecord::Assign(source);
}

void TPeriodoFinanceiro::CopiarDe(const TPeriodoFinanceiro& source) {
  if (&source == this) return;
  Empresa = source.Empresa;
  IdPeriodo = source.IdPeriodo;
  IdPeriodoPDV = source.IdPeriodoPDV;
  IdRegistradora = source.IdRegistradora;
  IdAtendente = source.IdAtendente;
  Status = source.Status;
  Abertura = source.Abertura;
  Fechamento = source.Fechamento;
  IdUsuarioPeriodo = source.IdUsuarioPeriodo;
  DinheiroInicial = source.DinheiroInicial;
  DinheiroApurado = source.DinheiroApurado;
  DinheiroExistente = source.DinheiroExistente;
  DinheiroProximoDia = source.DinheiroProximoDia;
  ChequeApurado = source.ChequeApurado;
  ChequeInformado = source.ChequeInformado;
  // A register object of its own stays on the thread that created it; without one, the register is
  // loaded from IdRegistradora on first use.
  if (registradora_ && source.registradora_) {
    registradora_->Empresa = source.registradora_->Empresa;
    registradora_->CopiarDe(*source.registradora_);
  }
  // The change handler and persistence state are copied too, so the copy notifies the same
  // listener as the source.
  OnChange = source.OnChange;
  State = source.State;
  Loaded = source.Loaded;
}

}  // namespace vexa
