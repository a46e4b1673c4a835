/*
 * Loads and saves prescribing professionals through the active-record base, keeping the council's
 * abbreviation beside its id. Every path that sets the council id from outside, loading included,
 * goes through SetIdConselho, which re-reads the abbreviation from the council table. Load clears
 * the record first, so a zero id leaves an empty new record. LoadFromDataSet turns the CPF into
 * formatted text, and Save strips it back to digits. Save chooses delete, update or insert by the
 * record state, and AssignTo copies the fields straight to another professional.
 */
#include "output/pharmacy/ProfissionalSaude.h"

#include "catalog/Campos.h"
#include "foundation/data/ProximoId.h"
#include "foundation/data/ValoresSql.h"
#include "foundation/util/Format.h"
#include "foundation/util/Strings.h"

namespace vexa {

namespace {

constexpr char kSelectProfissional[] = "SELECT * FROM TSngpcProfissional WHERE IdProfissional = :Id";
constexpr char kSelectConselho[] = "SELECT * FROM TSngpcConselho WHERE IdConselho = :Id";

}  // namespace

void TProfissionalSaude::SetIdConselho(int32_t id) {
  idConselho_ = id;
  // Cleared before the lookup, so a zero or unknown council leaves no abbreviation from the
  // previous council.
  Sigla.clear();
  if (id == 0) return;
  // A query of its own leaves the record's query, which Load is still reading through
  // LoadFromDataSet, positioned on its row.
  zyl::IQueryPtr query = zyl::NewQuery();
  zyl::AbrirComValores(*query, kSelectConselho, {{"Id", zyl::Variant(id)}});
  if (!query->Eof()) Sigla = TextoCampo(*query, "Sigla");
}

void TProfissionalSaude::Limpar() {
  IdProfissional = 0;
  idConselho_ = 0;
  NumeroRegistro.clear();
  UFConselho.clear();
  Nome.clear();
  Cpf.clear();
  Sigla.clear();
  State = StateNew;
}

void TProfissionalSaude::Load(int64_t id) {
  // Clearing first means a zero id yields a new empty record rather than keeping the previous
  // professional's fields.
  Limpar();
  if (id == 0) return;
  zyl::IQuery& query = GetQuery();
  zyl::AbrirComValores(query, kSelectProfissional, {{"Id", zyl::Variant(static_cast<int32_t>(id))}});
  if (query.Eof()) throw zyl::ERecordNotFound(zyl::Format("Profissional id %d não encontrado", id));
  LoadFromDataSet(query);
  query.Close();
}

void TProfissionalSaude::LoadFromDataSet(zyl::IDataSet& dataSet) {
  IdProfissional = InteiroCampo(dataSet, "IdProfissional");
  NumeroRegistro = TextoCampo(dataSet, "NumeroRegistro");
  UFConselho = TextoCampo(dataSet, "UFConselho");
  Nome = TextoCampo(dataSet, "Nome");
  // Stripping to digits before formatting makes a value stored with or without punctuation come
  // out the same.
  Cpf = zyl::FormatCpfCnpj(zyl::OnlyDigits(TextoCampo(dataSet, "Cpf")));
  // Through the setter, so the council abbreviation is read along with the id.
  SetIdConselho(InteiroCampo(dataSet, "IdConselho"));
  State = StatePersisted;
}

bool TProfissionalSaude::Save() {
  if (!Validate()) return false;
  zyl::TQueryBuilder& b = GetQueryBuilder();
  if (State == StateDeleted) {
    b.Init(zyl::TQueryBuilderKind::Delete, TableName());
    b.Where("IdProfissional", IdProfissional);
    b.Execute();
    return true;
  }
  auto colunas = [&] {
    b.SetValue("IdConselho", idConselho_);
    b.SetValue("NumeroRegistro", NumeroRegistro);
    b.SetValue("UFConselho", UFConselho);
    b.SetValue("Nome", Nome);
    // Stored as digits only, undoing the formatting applied on load.
    b.SetValue("Cpf", zyl::OnlyDigits(Cpf));
  };
  if (State == StatePersisted) {
    b.Init(zyl::TQueryBuilderKind::Update, TableName());
    colunas();
    b.Where("IdProfissional", IdProfissional);
    b.Execute();
    return true;
  }
  zyl::InserirComProximoId([this] { return NextId(TableName(), "IdProfissional"); },
                           [&](int64_t id) {
                             // The new id is set on the record before the insert, so the row and
                             // the record carry the same number.
                             IdProfissional = static_cast<int32_t>(id);
                             b.Init(zyl::TQueryBuilderKind::Insert, TableName());
                             b.SetValue("IdProfissional", IdProfissional);
                             colunas();
                             b.Execute();
                           });
  // From here a second Save updates the row it just inserted.
  State = StatePersisted;
  return true;
}

void TProfissionalSaude::AssignTo(zyl::TActiveRecord& target) const {
  // A target of another record type falls back to the base class's copy.
  auto* outro = dynamic_cast<TProfissionalSaude*>(&target);
  if (!outro) {
    TActiveRecord::AssignTo(target);
    return;
  }
  outro->IdProfissional = IdProfissional;
  // The council id and abbreviation are copied directly, so no council query runs for the target.
  outro->idConselho_ = idConselho_;
  outro->NumeroRegistro = NumeroRegistro;
  outro->UFConselho = UFConselho;
  outro->Nome = Nome;
  outro->Cpf = Cpf;
  outro->Sigla = Sigla;
}

zyl::TPrimaryKey TProfissionalSaude::GetPrimaryKey() const {
  return zyl::MakePrimaryKey({"IdProfissional", IdProfissional});
}

}  // namespace vexa
