/*
 * Persists card brands in TFinBandeira. Load reads one row by id, Save inserts a new brand under
 * MAX + 1 or updates the name and type of a stored one, and Delete removes the row. Validate
 * guards every write and branches on State: new brands are checked for spaces and for similar
 * names, deleted ones for being pre-registered or linked to an acquirer, and stored ones pass
 * unchecked. Delete sets the deleted state itself before validating.
 */
#include "finance/cards/BandeiraCartao.h"

#include "foundation/data/ProximoId.h"
#include "foundation/data/ValoresSql.h"
#include "foundation/util/Format.h"
#include "foundation/util/Strings.h"

namespace vexa {

namespace {

constexpr char kSelectBandeira[] = "SELECT * FROM TFinBandeira WHERE IdBandeira = :IdBandeira";
// CONTAINING finds any stored name that includes the new one: with ABCD stored a new ABC is
// refused, but ABCD is accepted when only ABC exists.
constexpr char kNomeSemelhante[] = "SELECT 1 FROM TFinBandeira WHERE Nome CONTAINING ?";
constexpr char kLigadaAdquirente[] = "SELECT FIRST 1 1 FROM TFinBandeira_Adquirente WHERE IdBandeira = ?";
constexpr char kMaiorId[] = "SELECT MAX(IdBandeira) FROM TFinBandeira";
// Upper bound of the id range that Validate refuses to delete as pre-registered.
constexpr int32_t kUltimaPreCadastrada = 28;

}  // namespace

void TBandeiraCartao::SetNome(const std::string& nome) {
  nome_ = zyl::Trim(nome);
}

void TBandeiraCartao::Load(int64_t idBandeira) {
  zyl::IQuery& query = GetQuery();
  zyl::AbrirComValores(query, kSelectBandeira, {{"IdBandeira", zyl::Variant(static_cast<int32_t>(idBandeira))}});
  if (query.Eof())
    throw zyl::ERecordNotFound(zyl::Format("Bandeira não encontrada. (IdBandeira: %d)", static_cast<int>(idBandeira)));
  LoadFromDataSet(query);
  State = StatePersisted;
}

void TBandeiraCartao::LoadFromDataSet(zyl::IDataSet& linha) {
  IdBandeira = linha.FieldByName("IdBandeira").AsInteger();
  Tipo = static_cast<uint8_t>(linha.FieldByName("Tipo").AsInteger());
  // Falls back to NomeBandeira for joined rows without a Nome column.
  SetNome(linha.FieldByName(linha.FieldExists("Nome") ? "Nome" : "NomeBandeira").AsString());
  MarkLoaded();
}

bool TBandeiraCartao::Validate() {
  zyl::TErrorList& erros = GetErrors();
  erros.Clear();
  if (State == StateNew) {
    // SetNome trims the name, so only inner spaces are refused.
    if (nome_.find(' ') != std::string::npos) erros.Add("Descrição da bandeira não pode conter espaço em branco.");
    if (!zyl::QueryScalarParams(kNomeSemelhante, {zyl::Variant(nome_)}).IsEmptyOrNull())
      erros.Add(zyl::Format("Cadastro negado!\r\nJá existe uma bandeira com nome semelhante para %s.", nome_));
  } else if (State == StateDeleted) {
    // Both the type limit and the id range must hold; a brand outside them is still refused while
    // any acquirer row refers to it.
    if (Tipo <= kUltimaBandeira && IdBandeira >= 1 && IdBandeira <= kUltimaPreCadastrada)
      erros.Add("Exclusão cancelada!\r\nBandeira Pré-cadastrada não pode ser excluída.");
    else if (!zyl::QueryScalarParams(kLigadaAdquirente, {zyl::Variant(IdBandeira)}).IsEmptyOrNull())
      erros.Add("Exclusão cancelada!\r\nBandeira não pode ser excluída pois possui relação com Adquirentes.");
  }
  return erros.Count() == 0;
}

bool TBandeiraCartao::Save() {
  // Raises EBandeiraCartaoInvalida, not ZylException, with all messages joined.
  if (!Validate()) throw EBandeiraCartaoInvalida(GetErrors().GetText());
  if (State == StateNew) {
    IdBandeira = static_cast<int32_t>(zyl::InserirComProximoId(
        [] {
          // With no brand stored, MAX is null and the first id is 1.
          const zyl::Variant maior = zyl::QueryScalar(kMaiorId);
          return (maior.IsEmptyOrNull() ? 0 : maior.AsInt64()) + 1;
        },
        [this](int64_t id) {
          const zyl::TValoresSql colunas{{"IdBandeira", zyl::Variant(static_cast<int32_t>(id))},
                                         {"Nome", zyl::Variant(nome_)},
                                         {"Tipo", zyl::Variant(static_cast<int>(Tipo))}};
          zyl::ExecutarComValores(GetQuery(), zyl::TextoInsertComValores(TableName(), colunas), colunas);
        }));
  } else {
    // Updates only the name and type; the similar-name check does not run for a stored brand.
    zyl::ExecutarComValores(GetQuery(),
                            "UPDATE TFinBandeira SET Nome = :Nome, Tipo = :Tipo WHERE IdBandeira = :IdBandeira",
                            {{"Nome", zyl::Variant(nome_)},
                             {"Tipo", zyl::Variant(static_cast<int>(Tipo))},
                             {"IdBandeira", zyl::Variant(IdBandeira)}});
  }
  State = StatePersisted;
  return true;
}

void TBandeiraCartao::Delete() {
  State = StateDeleted;
  if (!Validate()) throw EBandeiraCartaoInvalida(GetErrors().GetText());
  // The id is the only key, so the row is removed whatever the company.
  DeleteWhere("IdBandeira = ?", {zyl::Variant(IdBandeira)});
}

zyl::TPrimaryKey TBandeiraCartao::GetPrimaryKey() const {
  return zyl::MakePrimaryKey({"IdBandeira", IdBandeira});
}

void TBandeiraCartao::AssignTo(zyl::TActiveRecord& destino) const {
  auto& bandeira = dynamic_cast<TBandeiraCartao&>(destino);
  bandeira.IdBandeira = IdBandeira;
  bandeira.nome_ = nome_;
  bandeira.Tipo = Tipo;
}

}  // namespace vexa
