/*
 * Reads and writes the company's cash registers in TRegRegistradora. Load clears part of the
 * object, reads the row by company and id and hands it to LoadFromDataSet, which reads it through
 * FieldTable. Save chooses delete, update or insert from the record state, and one lambda builds
 * both the insert and the update, so both write the same columns. A new register with id 0 takes
 * the highest automatic id below kPrimeiraRegistradoraManual plus one. CopiarDe copies every field
 * except Empresa, so a copy stays in its own company.
 */
#include "finance/cash/Registradora.h"

#include "foundation/data/ProximoId.h"
#include "foundation/data/SessaoAtiva.h"
#include "foundation/util/Format.h"

namespace vexa {

const zyl::TRecordFields& TRegistradora::FieldTable() const {
  // Built once on first call and shared by every instance; the Usuario column that Save writes has
  // no entry here.
  static const zyl::TRecordFields fields{
      zyl::Column("Empresa", &TRegistradora::Empresa),
      zyl::Column("IdRegistradora", &TRegistradora::IdRegistradora),
      zyl::Column("Descricao", &TRegistradora::Descricao),
      zyl::Column("UsuarioExclusivo", &TRegistradora::UsuarioExclusivo),
      zyl::Column("IdUsuarioPadrao", &TRegistradora::IdUsuarioPadrao),
      zyl::Column("Situacao", &TRegistradora::Situacao),
      zyl::Column("PDV", &TRegistradora::PDV),
      zyl::Column("AlmoxPadrao", &TRegistradora::AlmoxPadrao),
      zyl::Column("IdListaProdutos", &TRegistradora::IdListaProdutos),
      zyl::Column("INTEGRADO_CTA_FINANCEIRA", &TRegistradora::IntegradoCtaFinanceira),
      zyl::Column("INTEGRADO_CTA_PAGAR", &TRegistradora::IntegradoCtaPagar),
      zyl::Column("INTEGRADO_CTA_RECEBER", &TRegistradora::IntegradoCtaReceber),
  };
  return fields;
}

void TRegistradora::Initialize() {
  Empresa = zyl::IdEmpresaSessao();
}

void TRegistradora::Limpar() {
  IdRegistradora = 0;
  IdUsuarioPadrao = 0;
  Descricao.clear();
  PDV = false;
}

void TRegistradora::Load(int64_t idRegistradora) {
  // Clearing first means id 0 returns a register with id, default user, description and PDV
  // cleared, while the company set by Initialize is kept.
  Limpar();
  if (idRegistradora == 0) return;
  zyl::IQueryPtr query = zyl::OpenQueryFmt("SELECT * FROM TRegRegistradora WHERE Empresa = %d AND IdRegistradora = %d",
                                           Empresa, idRegistradora);
  if (query->Eof()) throw zyl::ERecordNotFound(zyl::Format("Registradora %d não encontrada !!! ", idRegistradora));
  LoadFromDataSet(*query);
  // The base Load runs only after the row has been read, so a missing register raises before it.
  TActiveRecord::Load(idRegistradora);
}

bool TRegistradora::Validate() {
  zyl::TErrorList& errors = GetErrors();
  errors.Clear();
  // An exclusive register must name its user, because that user is the one who later opens its
  // periods.
  if (UsuarioExclusivo && IdUsuarioPadrao == 0)
    errors.Add("É obrigatório informar um usuário para registradora com Usuário Exclusivo");
  return errors.Count() == 0;
}

zyl::TPrimaryKey TRegistradora::GetPrimaryKey() const {
  return zyl::MakePrimaryKey({"Empresa", Empresa, "IdRegistradora", IdRegistradora});
}

bool TRegistradora::Save() {
  // A deleted record removes its row by company and id and skips validation.
  if (State == StateDeleted) {
    zyl::DeleteFromTable("TRegRegistradora", "Empresa = %d AND IdRegistradora = %d", Empresa, IdRegistradora);
    return true;
  }
  // In any other state nothing is written and success is still reported.
  if (State != StateNew && State != StatePersisted) return true;
  CheckValid();

  // Insert puts the key in the values, while update uses it as the WHERE clause; every other
  // column is set the same way for both.
  auto gravar = [this](zyl::TQueryBuilderKind kind) {
    zyl::TQueryBuilder builder;
    builder.Init(kind, TableName());
    if (kind == zyl::TQueryBuilderKind::Insert) {
      builder.SetValue("Empresa", Empresa);
      builder.SetValue("IdRegistradora", IdRegistradora);
    } else {
      builder.Where("Empresa", Empresa);
      builder.Where("IdRegistradora", IdRegistradora);
    }
    builder.SetValue("Descricao", Descricao);
    builder.SetValue("IdUsuarioPadrao", IdUsuarioPadrao);
    builder.SetValue("UsuarioExclusivo", UsuarioExclusivo);
    builder.SetValue("Situacao", Situacao);
    builder.SetValue("PDV", PDV);
    builder.SetValue("AlmoxPadrao", AlmoxPadrao);
    builder.SetValue("IdListaProdutos", IdListaProdutos);
    // Each write records the session's login.
    builder.SetValue("Usuario", zyl::LoginUsuarioSessao());
    builder.SetValue("INTEGRADO_CTA_RECEBER", IntegradoCtaReceber);
    builder.SetValue("INTEGRADO_CTA_PAGAR", IntegradoCtaPagar);
    builder.SetValue("INTEGRADO_CTA_FINANCEIRA", IntegradoCtaFinanceira);
    builder.Execute();
  };

  if (State == StatePersisted) {
    gravar(zyl::TQueryBuilderKind::Update);
  } else if (IdRegistradora != 0) {
    gravar(zyl::TQueryBuilderKind::Insert);
  } else {
    const int32_t empresa = Empresa;
    // The first lambda gives the next automatic id and the second stores it and inserts. Example:
    // ids 3, 7 and 120 in the company give MAX 7 below 100, so the new id is 8; with no row below
    // 100, MAX is null and the id is 1.
    IdRegistradora = static_cast<int32_t>(zyl::InserirComProximoId(
        [empresa] {
          const zyl::Variant max = zyl::QueryScalar(
              zyl::Format("SELECT MAX(IdRegistradora) FROM TRegRegistradora WHERE Empresa = %d AND IdRegistradora < %d",
                          empresa, kPrimeiraRegistradoraManual));
          return (max.IsEmptyOrNull() ? 0 : max.AsInt64()) + 1;
        },
        [&](int64_t id) {
          IdRegistradora = static_cast<int32_t>(id);
          gravar(zyl::TQueryBuilderKind::Insert);
        }));
  }
  // After any insert or update the record counts as loaded, so the next Save updates.
  State = StatePersisted;
  return true;
}

std::string TRegistradora::ToString() const {
  // For example, id 5 with description CAIXA gives "5-CAIXA".
  return zyl::Format("%d-%s", IdRegistradora, Descricao);
}

void TRegistradora::Assign(const zyl::TActiveRecord& source) {
  // Another register, an active register included, goes through CopiarDe; any other record falls
  // back to the base copy.
  if (const auto* registradora = dynamic_cast<const TRegistradora*>(&source)) {
    CopiarDe(*registradora);
    return;
  }
  TActiveRecord::Assign(source);
}

void TRegistradora::CopiarDe(const TRegistradora& source) {
  // Self-assignment is skipped.
  if (&source == this) return;
  IdRegistradora = source.IdRegistradora;
  Descricao = source.Descricao;
  UsuarioExclusivo = source.UsuarioExclusivo;
  IdUsuarioPadrao = source.IdUsuarioPadrao;
  Situacao = source.Situacao;
  PDV = source.PDV;
  AlmoxPadrao = source.AlmoxPadrao;
  IdListaProdutos = source.IdListaProdutos;
  IntegradoCtaFinanceira = source.IntegradoCtaFinanceira;
  IntegradoCtaPagar = source.IntegradoCtaPagar;
  IntegradoCtaReceber = source.IntegradoCtaReceber;
}

}  // namespace vexa
