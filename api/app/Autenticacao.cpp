#include "api/app/Autenticacao.h"

#include "api/app/ConexaoDaThread.h"
#include "api/app/JsonUtils.h"
#include "api/app/MardoConfig.h"
#include "api/web/HttpText.h"
#include "api/web/RequestParser.h"
#include "foundation/data/Field.h"
#include "foundation/data/ThreadConnectionPool.h"
#include "foundation/util/PasswordScrambler.h"
#include "foundation/util/Strings.h"
#include "platform/fb/Attachment.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace mardo {

namespace {

// The name is bound, never spliced: whatever it holds is compared as a name. Two rows are read to tell an
// ambiguous name apart.
constexpr char kSelectAtendente[] =
    "SELECT FIRST 2 IdComissionado AS id_atendente, Nome, Senha, COALESCE(Produto1, 0) AS percentual_comissao "
    "FROM TVdaComissionado WHERE UPPER(Nome) = UPPER(?) AND Ativo = 'S' AND UsaMobile = 'S' AND Empresa = ?";

// The engine loads its Unicode library the first time it upper-cases a stored WIN1252 name (about a
// second, and the other statements wait); a lookup that finds no row does not get that far.
constexpr char kMaiusculaWin1252[] = "SELECT UPPER(CAST('a' AS VARCHAR(1) CHARACTER SET WIN1252)) FROM RDB$DATABASE";

constexpr std::string_view kScheme = "Basic ";

// The stored password in plain text; nothing when it does not decode (such a row never logs in).
std::optional<std::string> SenhaArmazenada(const std::string& stored) {
  try {
    return zyl::UnscrambleBuiltIn(stored);
  } catch (const zyl::EPasswordScrambler&) {
    return std::nullopt;
  }
}

using TLinha = std::vector<fb::Value>;

std::vector<TLinha> Linhas(zyl::TSQLConnection& connection, fb::Transaction& transaction,
                           const std::vector<fb::Value>& values) {
  fb::Statement& statement = connection.Prepare(transaction, kSelectAtendente);
  statement.ClearBindings();  // a cached statement keeps the values of its last use
  for (std::size_t i = 0; i < values.size(); ++i) statement.Bind(i, values[i]);
  std::unique_ptr<fb::ResultSet> result = statement.Open(transaction);
  std::vector<TLinha> linhas;
  while (result->Next()) {
    TLinha& row = linhas.emplace_back();
    for (std::size_t i = 0; i < result->ColumnCount(); ++i) row.push_back(result->Get(i));
  }
  return linhas;
}

// The rows of the name on the thread's pooled connection. Every request logs in, so outside a transaction
// of the thread's work the rows are read in a read-only transaction, which writes nothing: the one the
// connection thread keeps, or else one of its own.
std::vector<TLinha> LerAtendentes(const std::string& nome, int idEmpresa) {
  const std::vector<fb::Value> values{nome, static_cast<std::int64_t>(idEmpresa)};
  zyl::TPooledConnection connection;
  if (connection->InTransaction())
    return connection->Run([&](fb::Transaction& tra) { return Linhas(*connection, tra, values); });
  if (fb::Transaction* kept = TransacaoDeLeituraDaThread(*connection)) {
    try {
      return Linhas(*connection, *kept, values);
    } catch (...) {
      DescartarTransacaoDeLeituraDaThread();
      throw;
    }
  }
  fb::TransactionOptions options;
  options.isolation = fb::Isolation::ReadCommitted;
  options.readOnly = true;
  std::unique_ptr<fb::Transaction> transaction = connection->Attachment().StartTransaction(options);
  std::vector<TLinha> linhas = Linhas(*connection, *transaction, values);
  transaction->Commit();
  return linhas;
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

  const std::vector<TLinha> linhas = LerAtendentes(userName, Configuracao().idEmpresa());
  // A name shared by several attendants names nobody: taking one of them would be a guess.
  if (linhas.size() != 1) return std::nullopt;
  const TLinha& row = linhas.front();

  // An empty stored password would let anyone who knows the name in.
  const std::string stored = zyl::VarToStr(zyl::FbToVariant(row[2]));
  if (stored.empty()) return std::nullopt;
  const std::optional<std::string> plain = SenhaArmazenada(stored);
  if (!plain || plain->empty() || !zyl::SecureEquals(*plain, password)) return std::nullopt;

  zyl::TJsonValue atendente = zyl::TJsonValue::object();
  atendente["id_atendente"] = zyl::FbToVariant(row[0]).AsInt64();
  atendente["nome"] = zyl::Trim(zyl::VarToStr(zyl::FbToVariant(row[1])));
  atendente["percentual_comissao"] = zyl::FbToVariant(row[3]).AsFloat();
  return atendente;
}

void PrepararThreadParaLogin() {
  ManterConexaoDaThread();
  LerAtendentes("a", Configuracao().idEmpresa());  // only the work counts, not the rows
  zyl::TPooledConnection connection;
  connection->QueryRow(kMaiusculaWin1252);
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
