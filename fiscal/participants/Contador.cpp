/*
 * Maps one TSpdContador row onto the active record. Carregar reads the row by IdContador and masks
 * CPF, CNPJ and CEP for display; Save strips those masks again before writing. The address sits in
 * a separately owned TEndereco that Initialize creates and that Carregar and Save both
 * dereference, so Initialize has to run before either of them. Save chooses delete, update or
 * insert from State, and an insert takes its id from InserirComProximoId and records the session's
 * user.
 */
#include "fiscal/participants/Contador.h"

#include "catalog/Campos.h"
#include "foundation/data/ProximoId.h"
#include "foundation/data/SessaoAtiva.h"
#include "foundation/data/ValoresSql.h"
#include "foundation/util/Strings.h"

namespace vexa {

namespace {

// SELECT * lets Carregar read each column by name, and the key makes it match at most one row.
constexpr char kSelect[] = "SELECT * FROM TSpdContador Ctd WHERE Ctd.IdContador = :IdContador";

}  // namespace

void TContador::Initialize() {
  // Endereco(), Carregar and Save all dereference endereco_ and rely on the object created here.
  endereco_ = TEndereco::CreateComTipo(TEndereco::kTipoPrincipal);
}

void TContador::Load(int64_t id) {
  // The early return saves a query when the same persisted id is asked for again. For example,
  // after Load(7) has loaded the row, a second Load(7) does nothing.
  if (id == 0 || (State == StatePersisted && id == IdContador)) return;
  Carregar(static_cast<int32_t>(id));
}

void TContador::Carregar(int32_t id) {
  zyl::IQuery& query = GetQuery();
  zyl::AbrirComValores(query, kSelect, {{"IdContador", zyl::Variant(id)}});
  // With no row, the method returns before TActiveRecord::Load, so the fields and the state stay
  // as they were.
  if (query.Eof()) return;
  IdContador = id;
  Nome = TextoCampo(query, "Nome");
  // Trimming comes before masking, so a column stored with trailing padding still formats. Save
  // reverses the mask with OnlyDigits.
  CPF = zyl::FormatCpfCnpj(zyl::Trim(TextoCampo(query, "CPF")));
  CNPJ = zyl::FormatCpfCnpj(zyl::Trim(TextoCampo(query, "CNPJ")));
  CRC = TextoCampo(query, "CRC");
  CPFBaixaXML = FlagCampo(query, "CPFBaixaXML", false);
  CnpjBaixaXML = FlagCampo(query, "CnpjBaixaXML", false);
  NomeSistema = TextoCampo(query, "NomeSistema");
  TEndereco& e = *endereco_;
  e.Endereco = TextoCampo(query, "Endereco");
  e.Numero = TextoCampo(query, "Numero");
  e.Complemento = TextoCampo(query, "Complemento");
  e.Bairro = TextoCampo(query, "Bairro");
  e.DefinirIdCidade(InteiroCampo(query, "IdCidade"));
  // The CEP is reduced to digits first, so a column that is empty or has no digits leaves CEP
  // empty instead of passing "" to FormatCep.
  const std::string cep = zyl::OnlyDigits(TextoCampo(query, "CEP"));
  e.CEP = cep.empty() ? std::string() : zyl::FormatCep(cep);
  e.SetTelefone(TextoCampo(query, "Telefone"));
  e.SetFax(TextoCampo(query, "Fax"));
  e.Email = TextoCampo(query, "Email");
  // The base-class Load is reached only once the row exists and every field, address included, is
  // filled.
  TActiveRecord::Load(id);
}

bool TContador::Save() {
  // Validation runs before every branch, including deletion.
  CheckValid();
  zyl::IQuery& query = GetQuery();
  if (State == StateDeleted) {
    zyl::ExecutarComValores(query, "DELETE FROM TSpdContador WHERE IdContador = :IdContador",
                            {{"IdContador", zyl::Variant(IdContador)}});
    return true;
  }
  const TEndereco& e = *endereco_;
  // CPF and CEP are written as digits only, CNPJ keeps letters and digits, the two flags become
  // S/N text, and the city id goes through ReferenciaOuNulo.
  const zyl::TValoresSql colunas{{"Nome", zyl::Variant(Nome)},
                                 {"CPF", zyl::Variant(zyl::OnlyDigits(CPF))},
                                 {"CNPJ", zyl::Variant(zyl::OnlyLettersAndDigits(CNPJ))},
                                 {"CRC", zyl::Variant(CRC)},
                                 {"Endereco", zyl::Variant(e.Endereco)},
                                 {"Numero", zyl::Variant(e.Numero)},
                                 {"Complemento", zyl::Variant(e.Complemento)},
                                 {"Bairro", zyl::Variant(e.Bairro)},
                                 {"IdCidade", zyl::ReferenciaOuNulo(e.GetIdCidade())},
                                 {"CEP", zyl::Variant(zyl::OnlyDigits(e.CEP))},
                                 {"Telefone", zyl::Variant(e.Telefone)},
                                 {"Fax", zyl::Variant(e.Fax)},
                                 {"Email", zyl::Variant(e.Email)},
                                 {"CPFBaixaXML", zyl::Variant(zyl::BoolToSN(CPFBaixaXML))},
                                 {"CnpjBaixaXML", zyl::Variant(zyl::BoolToSN(CnpjBaixaXML))},
                                 {"NomeSistema", zyl::Variant(NomeSistema)}};
  // The key is appended after the columns, so a single list binds both the SET parameters and the
  // WHERE parameter that TextoUpdateComValores writes.
  if (State == StatePersisted) {
    const zyl::TValoresSql chave{{"IdContador", zyl::Variant(IdContador)}};
    zyl::TValoresSql todos = colunas;
    todos.insert(todos.end(), chave.begin(), chave.end());
    zyl::ExecutarComValores(query, zyl::TextoUpdateComValores(TableName(), colunas, chave), todos);
    return true;
  }
  // Each call copies colunas afresh, so a retried id adds its own IdContador and IdUsuario and no
  // entry from an earlier attempt remains.
  const auto inserir = [&](int64_t id) {
    zyl::TValoresSql todos = colunas;
    todos.emplace_back("IdContador", zyl::Variant(static_cast<int32_t>(id)));
    todos.emplace_back("IdUsuario", zyl::Variant(zyl::IdUsuarioSessao()));
    zyl::ExecutarComValores(query, zyl::TextoInsertComValores(TableName(), todos), todos);
  };
  // IdContador and State change only after InserirComProximoId returns, and the id is narrowed
  // from int64 to int32.
  IdContador =
      static_cast<int32_t>(zyl::InserirComProximoId([this] { return NextId(TableName(), "IdContador"); }, inserir));
  State = StatePersisted;
  return true;
}

zyl::TPrimaryKey TContador::GetPrimaryKey() const {
  return zyl::MakePrimaryKey({"IdContador", IdContador});
}

}  // namespace vexa
