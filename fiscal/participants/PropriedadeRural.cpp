/*
 * Stores a rural property and its address in two tables keyed by company and property id. The
 * issuer data a property lacks is read from its company. Initialize sets the session's company and
 * user and creates the owned address. Load reads the property and then its address, and Save
 * writes them in the same order or deletes. The company record is fetched on first use and cached.
 */
#include "fiscal/participants/PropriedadeRural.h"

#include "catalog/Campos.h"
#include "foundation/data/ProximoId.h"
#include "foundation/data/SessaoAtiva.h"
#include "foundation/data/ValoresSql.h"
#include "foundation/util/Strings.h"

namespace vexa {

namespace {

constexpr char kSelect[] = "SELECT * FROM TEmpPropriedade WHERE Empresa = :Empresa AND IdPropriedade = :IdPropriedade";
constexpr char kSelectEndereco[] =
    "SELECT * FROM TEmpPropriedadeEndereco WHERE Empresa = :Empresa AND IdPropriedade = :IdPropriedade";
constexpr char kDelete[] = "DELETE FROM TEmpPropriedade WHERE Empresa = :Empresa AND IdPropriedade = :IdPropriedade";
constexpr char kGravarEndereco[] =
    "UPDATE OR INSERT INTO TEmpPropriedadeEndereco (Empresa, IdPropriedade, Endereco, Numero, Complemento, Bairro, "
    "IdCidade, CEP, Fone, Celular, HomePage, Email) VALUES (:Empresa, :IdPropriedade, :Endereco, :Numero, "
    ":Complemento, :Bairro, :IdCidade, :CEP, :Fone, :Celular, :HomePage, :Email) MATCHING (Empresa, IdPropriedade)";

}  // namespace

TPropriedadeRural::~TPropriedadeRural() = default;

void TPropriedadeRural::Initialize() {
  Empresa = zyl::IdEmpresaSessao();
  IdUsuario = zyl::IdUsuarioSessao();
  Ativo = true;
  // The address exists from initialization on, and Endereco(), GetEndereco and Save dereference it
  // without a check.
  endereco_ = zyl::NewRecord<TNFEndereco>();
}

void TPropriedadeRural::Load(int64_t id) {
  zyl::IQuery& query = GetQuery();
  // Empresa must already be set (Initialize does this), since the key pairs it with the id.
  const zyl::TValoresSql chave{{"Empresa", zyl::Variant(Empresa)},
                               {"IdPropriedade", zyl::Variant(static_cast<int32_t>(id))}};
  zyl::AbrirComValores(query, kSelect, chave);
  // When nothing is found, no field changes and the base Load is not called.
  if (query.Eof()) return;
  IdPropriedade = static_cast<int32_t>(id);
  Nome = TextoCampo(query, "Nome");
  IEstadual = TextoCampo(query, "IEstadual");
  SerieNFe = InteiroCampo(query, "SerieNFe");
  Ativo = FlagCampo(query, "Ativo", true);
  IdUsuario = InteiroCampo(query, "IdUsuario");
  // The same key opens the address; a property without an address row keeps the address it already
  // had.
  zyl::AbrirComValores(query, kSelectEndereco, chave);
  if (!query.Eof()) endereco_->LoadFromDataSet(query);
  TActiveRecord::Load(id);
}

bool TPropriedadeRural::Save() {
  CheckValid();
  zyl::IQuery& query = GetQuery();
  if (State == StateDeleted) {
    // The address goes with the property (ON DELETE CASCADE).
    zyl::ExecutarComValores(query, kDelete,
                            {{"Empresa", zyl::Variant(Empresa)}, {"IdPropriedade", zyl::Variant(IdPropriedade)}});
    return true;
  }
  // Empresa and IdPropriedade come last so the update can split them off as the key; the id is a
  // parameter because a new record learns its id only inside the insert.
  const auto colunas = [&](int32_t id) {
    return zyl::TValoresSql{{"Nome", zyl::Variant(Nome)},           {"IEstadual", zyl::Variant(IEstadual)},
                            {"SerieNFe", zyl::Variant(SerieNFe)},   {"Ativo", zyl::Variant(zyl::BoolToSN(Ativo))},
                            {"IdUsuario", zyl::Variant(IdUsuario)}, {"Empresa", zyl::Variant(Empresa)},
                            {"IdPropriedade", zyl::Variant(id)}};
  };
  if (State == StatePersisted) {
    const zyl::TValoresSql todos = colunas(IdPropriedade);
    // Every column except the last two goes into the SET list, and those two form the WHERE.
    const zyl::TValoresSql valores(todos.begin(), todos.end() - 2);
    const zyl::TValoresSql chave(todos.end() - 2, todos.end());
    zyl::ExecutarComValores(query, zyl::TextoUpdateComValores(TableName(), valores, chave), todos);
  } else {
    // The series is worked out inside the insert callback, so it follows the id finally used: id 3
    // gives 3 + 920 - 1 = 922.
    IdPropriedade = static_cast<int32_t>(zyl::InserirComProximoId(
        [this] { return NextId(TableName(), "IdPropriedade", Empresa); },
        [&](int64_t id) {
          SerieNFe = static_cast<int32_t>(id) + kPrimeiraSerie - 1;
          const zyl::TValoresSql todos = colunas(static_cast<int32_t>(id));
          zyl::ExecutarComValores(query, zyl::TextoInsertComValores(TableName(), todos), todos);
        }));
    State = StatePersisted;
  }
  // The address is written after the property on both paths by UPDATE OR INSERT, so a property
  // with no address row gains one. The raw fields are stored, not the cut forms the getters
  // return.
  const TNFEndereco& e = *endereco_;
  zyl::ExecutarComValores(query, kGravarEndereco,
                          {{"Empresa", zyl::Variant(Empresa)},
                           {"IdPropriedade", zyl::Variant(IdPropriedade)},
                           {"Endereco", zyl::Variant(e.Endereco)},
                           {"Numero", zyl::Variant(e.Numero)},
                           {"Complemento", zyl::Variant(e.Complemento)},
                           {"Bairro", zyl::Variant(e.Bairro)},
                           {"IdCidade", zyl::ReferenciaOuNulo(e.GetIdCidade())},
                           {"CEP", zyl::Variant(e.CEP)},
                           {"Fone", zyl::Variant(e.Telefone)},
                           {"Celular", zyl::Variant(e.Celular)},
                           {"HomePage", zyl::Variant(e.HomePage)},
                           {"Email", zyl::Variant(e.Email)}});
  return true;
}

zyl::TPrimaryKey TPropriedadeRural::GetPrimaryKey() const {
  return zyl::MakePrimaryKey({"Empresa", Empresa, "IdPropriedade", IdPropriedade});
}

const TEmpresa& TPropriedadeRural::EmpresaDaPropriedade() const {
  // The cache is refilled when it is empty or Empresa has changed. The session's company is shared
  // when its code matches; otherwise a separate record is read by code and kept.
  if (!empresa_ || empresa_->Codigo != Empresa) {
    std::shared_ptr<TEmpresa> atual = EmpresaAtual();
    empresa_ = atual && atual->Codigo == Empresa ? atual : std::shared_ptr<TEmpresa>(TEmpresa::ObterPorCodigo(Empresa));
  }
  return *empresa_;
}

// These getters pass through to the company, so the first one can trigger its load and any failure
// of that load.
std::string TPropriedadeRural::GetPessoa() const {
  return EmpresaDaPropriedade().GetPessoa();
}

std::string TPropriedadeRural::GetCpfCnpj() const {
  return EmpresaDaPropriedade().GetCpfCnpj();
}

std::string TPropriedadeRural::GetIMunicipal() const {
  return EmpresaDaPropriedade().GetIMunicipal();
}

std::string TPropriedadeRural::GetCNAE() const {
  return EmpresaDaPropriedade().GetCNAE();
}

TRegimeTributario TPropriedadeRural::GetCRT() const {
  return EmpresaDaPropriedade().GetCRT();
}

}  // namespace vexa
