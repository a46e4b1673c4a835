#include "api/app/MardoDatabase.h"

#include "api/app/CacheCardapio.h"
#include "api/app/SessaoAtivaMardoAPI.h"
#include "api/web/ErrorAnswer.h"
#include "api/web/HTTPApplication.h"
#include "foundation/data/Connection.h"
#include "foundation/data/DatabaseManager.h"
#include "foundation/data/ExceptionHandler.h"
#include "foundation/data/ThreadConnectionPool.h"
#include "foundation/log/LogManager.h"
#include "foundation/util/SqlText.h"
#include "foundation/util/SystemInfo.h"
#include "platform/fb/Client.h"

#include <atomic>
#include <memory>
#include <vector>

namespace mardo {

namespace {

// Written by the main thread only, before the server starts and after it stopped.
std::atomic<bool> initialized{false};
std::unique_ptr<zyl::TSQLConnection> connection;
std::unique_ptr<zyl::TDatabaseManager> manager;
std::unique_ptr<zyl::TExceptionHandler> ownHandler;  // only when this module created the handler
std::unique_ptr<TCacheCardapio> menuCache;           // subscribed to the manager's event bus: goes before it

void FreeDatabaseObjects() {
  SetCacheCardapio(nullptr);
  menuCache.reset();
  manager.reset();
  connection.reset();
  if (ownHandler) {
    if (zyl::ExceptionHandler() == ownHandler.get()) zyl::SetExceptionHandler(nullptr);
    ownHandler.reset();
  }
  zyl::SetThreadConnection(nullptr);
  initialized = false;
}

void CheckScriptRelease(zyl::TDatabaseManager& databaseManager) {
  if (databaseManager.CompareScriptRelease() == 0) return;
  const std::string message =
      "Versao do executavel incompativel com a base de dados! Atualize o ERP Vexa nesta base para a versao " +
      zyl::FileVersion() + ". Versao da base de dados: " + databaseManager.GetReleaseVersion();
  zyl::RootLogger()->Info(message);
  throw EDatabaseIncompativel(message);
}

const char* TrueFalse(bool value) {
  return value ? "True" : "False";
}

}  // namespace

std::optional<std::string> MensagemDeFalhaDoBanco(const std::exception& erro) {
  // Whichever layer the engine's error came through, a lost link is said as such: the caller must look
  // whether what it sent was saved.
  if (const auto* engine = dynamic_cast<const fb::Error*>(&erro); engine && engine->ConnectionLost())
    return zyl::EConnectionLost(engine->what()).UserMessage();
  return std::nullopt;
}

void InitializeDatabase(const zyl::IDatabaseConfigPtr& settings) {
  if (initialized) return;
  zyl::TLogger* log = zyl::RootLogger();
  log->Info("Inicializando banco de dados...");
  log->InfoFmt("DB: %s Host: %s User: %s", settings->Database(), settings->Host(), settings->UserName());
  SetFailureMapper(MensagemDeFalhaDoBanco);
  try {
    if (!zyl::ExceptionHandler()) {
      ownHandler = std::make_unique<zyl::TExceptionHandler>();
      zyl::SetExceptionHandler(ownHandler.get());
    }
    // Built from the settings; the manager opens it, in one attempt and without upgrading the schema.
    connection = std::make_unique<zyl::TSQLConnection>();
    connection->Params() = zyl::ConnectionParamsFor(*settings);
    // Every pooled connection copies it: no request waits for a row longer than this.
    connection->Params().LockTimeout = kEsperaMaximaPorTrava;
    manager = std::make_unique<zyl::TDatabaseManager>(*connection, settings);
    manager->ConnectAndUpgrade(false, 1);
    CheckScriptRelease(*manager);
    menuCache = std::make_unique<TCacheCardapio>();
    SetCacheCardapio(menuCache.get());
    zyl::SetThreadConnection(nullptr);
    initialized = true;
  } catch (const std::exception& e) {
    FreeDatabaseObjects();
    if (!dynamic_cast<const EDatabaseIncompativel*>(&e))
      log->Info("Erro ao inicializar banco de dados: " + std::string(e.what()));
    throw;
  }
}

void FinalizeDatabase() {
  if (!initialized) return;
  // The session's records hold pooled connections: they go while the pool still exists.
  ReleaseSession();
  FreeDatabaseObjects();
}

bool IsDatabaseInitialized() {
  return initialized.load() && zyl::ThreadConnectionPool() != nullptr;
}

void EnsureDatabaseInitialized() {
  if (IsDatabaseInitialized()) return;
  zyl::RootLogger()->InfoFmt("Banco de dados não inicializado. FInitialized=%s Pool=%s Conn=%s",
                             TrueFalse(initialized.load()), TrueFalse(zyl::ThreadConnectionPool() != nullptr),
                             TrueFalse(zyl::ThreadConnection() != nullptr));
  throw EDatabaseNotInitialized("Banco de dados não inicializado.");
}

std::string BuildStatementList(std::string_view format, std::span<const zyl::FormatArg> args) {
  if (args.empty()) return std::string(format);
  // Every text reaches the statement with its quotes doubled, whichever directive takes it.
  std::vector<std::string> escaped;
  escaped.reserve(args.size());  // the arguments below point into these strings
  std::vector<zyl::FormatArg> safe;
  safe.reserve(args.size());
  for (const zyl::FormatArg& arg : args) {
    switch (arg.GetKind()) {
      case zyl::FormatArg::Kind::Text:
        escaped.push_back(zyl::EscapeQuotes(arg.Text()));
        safe.emplace_back(escaped.back());
        break;
      case zyl::FormatArg::Kind::Char: {
        const char c = arg.Char();
        escaped.push_back(zyl::EscapeQuotes(std::string_view(&c, 1)));
        safe.emplace_back(escaped.back());
        break;
      }
      default:
        safe.push_back(arg);
    }
  }
  std::string text(format);
  size_t from = 0;
  for (const zyl::FormatArg& arg : args) {
    const size_t mark = text.find('?', from);
    if (mark == std::string::npos) break;
    const char* placeholder = "'%s'";
    switch (arg.GetKind()) {
      case zyl::FormatArg::Kind::Int:
      case zyl::FormatArg::Kind::UInt:
        placeholder = "%d";
        break;
      case zyl::FormatArg::Kind::Float:
      case zyl::FormatArg::Kind::Curr:
        placeholder = "%f";
        break;
      default:
        break;
    }
    text.replace(mark, 1, placeholder);
    from = mark + std::string_view(placeholder).size();
  }
  return zyl::FormatList(text, safe, zyl::SqlFormatSettings());
}

int64_t ExecuteFmtList(std::string_view format, std::span<const zyl::FormatArg> args) {
  EnsureDatabaseInitialized();
  const std::string sql = BuildStatementList(format, args);
  zyl::IQueryPtr query = zyl::NewQuery();
  query->SetSQL(sql);
  return query->ExecSQL();
}

zyl::IQueryPtr Open(const std::string& sql) {
  EnsureDatabaseInitialized();
  zyl::IQueryPtr query = zyl::NewQuery();
  query->SetSQL(sql);
  query->Open();
  return query;
}

zyl::IQueryPtr OpenFmtList(std::string_view format, std::span<const zyl::FormatArg> args) {
  EnsureDatabaseInitialized();
  return Open(BuildStatementList(format, args));
}

IMardoTransactionPtr BeginTransaction() {
  BeginRequestWork();
  EnsureDatabaseInitialized();
  return std::make_shared<TMardoTransaction>();
}

}  // namespace mardo
