#include "api/app/Autenticacao.h"

#include "api/app/JsonUtils.h"
#include "api/app/MardoConfig.h"
#include "api/web/HttpText.h"
#include "api/web/RequestParser.h"
#include "foundation/data/Query.h"
#include "foundation/util/PasswordScrambler.h"
#include "foundation/util/Strings.h"

namespace mardo {

namespace {

// The name is bound, never spliced: whatever it holds is compared as a name.
constexpr char kSelectAtendente[] =
    "SELECT FIRST 1 IdComissionado AS id_atendente, Nome, Senha, COALESCE(Produto1, 0) AS percentual_comissao "
    "FROM TVdaComissionado WHERE UPPER(Nome) = UPPER(:nome) AND Ativo = 'S' AND UsaMobile = 'S' "
    "AND Empresa = :empresa";

constexpr std::string_view kScheme = "Basic ";

int IdEmpresaConfigurada() {
  const TMardoConfig* config = Config();
  if (!config) throw zyl::ZylException("Configuração não carregada.");
  return config->idEmpresa();
}

// The stored password in plain text; nothing when it does not decode (such a row never logs in).
std::optional<std::string> SenhaArmazenada(const std::string& stored) {
  try {
    return zyl::UnscrambleBuiltIn(stored);
  } catch (const zyl::EPasswordScrambler&) {
    return std::nullopt;
  }
}

}  // namespace

bool ParseBasicHeader(std::string_view value, std::string& userName, std::string& password) {
  userName.clear();
  password.clear();
  value = TrimBlanks(value);
  if (value.substr(0, kScheme.size()) != kScheme) return false;
  const std::string decoded = Base64Decode(value.substr(kScheme.size()));
  const std::size_t colon = decoded.find(':');
  if (colon == std::string::npos) return false;
  userName = decoded.substr(0, colon);
  password = decoded.substr(colon + 1);
  return !userName.empty() || !password.empty();
}

std::optional<zyl::TJsonValue> Autenticar(const TRequest& request) {
  std::string userName, password;
  if (!ParseBasicHeader(request.Header("Authorization"), userName, password)) return std::nullopt;
  // No stored name holds other characters, and the database would refuse to compare them.
  if (!FitsWindows1252(userName)) return std::nullopt;

  zyl::IQueryPtr query = zyl::NewQuery();
  query->SetSQL(kSelectAtendente);
  query->ParamByName("nome").SetAsString(userName);
  query->ParamByName("empresa").SetAsInteger(IdEmpresaConfigurada());
  query->Open();
  if (query->Eof()) return std::nullopt;

  // An empty stored password would let anyone who knows the name in.
  const std::string stored = query->FieldByName("Senha").AsString();
  if (stored.empty()) return std::nullopt;
  const std::optional<std::string> plain = SenhaArmazenada(stored);
  if (!plain || plain->empty() || !zyl::SecureEquals(*plain, password)) return std::nullopt;

  zyl::TJsonValue atendente = zyl::TJsonValue::object();
  atendente["id_atendente"] = query->FieldByName("id_atendente").AsLargeInt();
  atendente["nome"] = zyl::Trim(query->FieldByName("Nome").AsString());
  atendente["percentual_comissao"] = query->FieldByName("percentual_comissao").AsFloat();
  return atendente;
}

std::optional<zyl::TJsonValue> AutenticarOuDesafiar(const TRequest& request, TResponse& response) {
  std::optional<zyl::TJsonValue> atendente = Autenticar(request);
  if (!atendente) {
    response.ExtraHeaders().push_back("WWW-Authenticate: Basic realm=Authorization Required");
    response.SetStatus(401);
    response.AddBodyLine("");
  }
  return atendente;
}

}  // namespace mardo
