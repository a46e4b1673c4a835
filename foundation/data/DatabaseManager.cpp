/*
 * Connects a program's main Firebird connection and publishes the process-wide services built
 * around it. The constructor registers the main connection as the calling thread's connection,
 * creates the thread connection pool and the event bus, and makes both process-wide. The
 * destructor undoes this in reverse order, and clears each global only while it still points at
 * this manager's object. UpgradeSchema builds a patcher that queries the main connection, so
 * Connect comes first. A guard owned only by the manager, and watched weakly by the exception
 * handler's hook, stops a late connection-problem report from reaching a destroyed manager.
 */
#include "foundation/data/DatabaseManager.h"

#include "foundation/data/DatabaseInfo.h"
#include "foundation/data/DatabaseSchema.h"
#include "foundation/data/ExceptionHandler.h"
#include "foundation/data/FirebirdEventBus.h"
#include "foundation/data/Parametros.h"
#include "foundation/data/Query.h"
#include "foundation/data/ThreadConnectionPool.h"
#include "foundation/util/Clock.h"
#include "foundation/util/Format.h"
#include "foundation/util/MainThreadDispatcher.h"
#include "foundation/util/Messages.h"
#include "foundation/util/Strings.h"
#include "foundation/util/SystemInfo.h"

#include <iostream>
#include <thread>

namespace zyl {
namespace {

// Prefix of the error raised after the last failed attempt; Connect appends the configured
// database path.
constexpr const char* kFalhaConexao =
    "Não foi possível conectar no banco de dados!\r\n\r\n"
    "  - Verifique se o arquivo de banco de dados existe\r\n"
    "  - Verifique o usuário e senha de conexão.\r\n\r\n"
    "Arquivo configurado: ";

}  // namespace

TDatabaseManager::TDatabaseManager(TSQLConnection& mainConnection, IDatabaseConfigPtr settings,
                                   TDatabaseManagerSettings options)
    : mainConnection_(mainConnection), settings_(std::move(settings)), options_(std::move(options)) {
  // The calling thread uses the main connection itself rather than a pooled one; Connect sets the
  // slot again after reopening.
  SetThreadConnection(&mainConnection_);
  pool_ = std::make_unique<TThreadConnectionPool>(&mainConnection_);
  // Each connection the pool creates gets the USER_SESSION variables added so far. The lambda
  // captures this, so the pool must not outlive the manager, and the destructor frees the pool.
  pool_->OnNewConnection = [this](TSQLConnection& connection) { SetContextVariables(connection); };
  SetThreadConnectionPool(pool_.get());
  eventBus_ = std::make_unique<TFirebirdEventBus>();
  SetFirebirdEventBus(eventBus_.get());

  // The guard is the only strong owner of the back-pointer. The hook holds a weak_ptr, so a
  // callback that runs after destruction finds it expired and does nothing.
  guard_ = std::make_shared<TGuard>(TGuard{this});
  if (TExceptionHandler* handler = ExceptionHandler()) {
    std::weak_ptr<TGuard> weak = guard_;
    handler->SetConnectionProblemHook(
        [weak] {
          // The handler is switched off at once, on whichever thread reported the problem; only
          // the user callback waits for the main thread.
          if (TExceptionHandler* current = ExceptionHandler()) current->SetEnabled(false);
          // The callback may reconnect: it runs where the main connection lives.
          TMainThreadDispatcher::Instance().Post([weak] {
            // Locked when the posted task runs, not when it is posted: the manager may have been
            // destroyed in between.
            if (std::shared_ptr<TGuard> guard = weak.lock()) {
              TDatabaseManager& self = *guard->self;
              if (self.OnConnectionProblem) self.OnConnectionProblem(self.mainConnection_);
            }
          });
        },
        this);
  }
}

TDatabaseManager::~TDatabaseManager() {
  // The hook was registered with this pointer as its key, so only this manager's hook is removed.
  if (TExceptionHandler* handler = ExceptionHandler()) handler->RemoveConnectionProblemHook(this);
  // Releasing the guard first turns any callback still queued on the main thread into a no-op.
  guard_.reset();
  {
    std::lock_guard lock(contextLock_);
    contextVariables_.clear();
  }
  mainConnection_.Close();
  // Another manager may have replaced the process-wide pool, so it is cleared only while it is
  // still this one. It is cleared before the object is freed so that nothing finds a dangling
  // pointer.
  if (ThreadConnectionPool() == pool_.get()) SetThreadConnectionPool(nullptr);
  pool_.reset();
  if (FirebirdEventBus() == eventBus_.get()) SetFirebirdEventBus(nullptr);
  eventBus_.reset();
}

void TDatabaseManager::AddContextVariable(const std::string& name, const std::string& value) {
  std::lock_guard lock(contextLock_);
  contextVariables_.emplace_back(name, value);
}

// Copies the list under the lock and talks to the server outside it, so a slow round-trip never
// holds contextLock_ against AddContextVariable.
void TDatabaseManager::SetContextVariables(TSQLConnection& connection) {
  std::vector<std::pair<std::string, std::string>> variables;
  {
    std::lock_guard lock(contextLock_);
    variables = contextVariables_;
  }
  // Variables added after a connection was created are not applied to it. Duplicates are set in
  // order, so the last value for a name wins.
  for (const auto& [name, value] : variables) SetContextVariable(connection, "USER_SESSION", name, value);
}

void TDatabaseManager::CheckFirebirdVersion(const std::string& engineVersion) {
  // Example: "3.0.11" and "4.0.2" pass by prefix, while "2.5.9" passes only as an exact match, so
  // "2.5.8" or "5.0.1" throw.
  if (engineVersion == "2.5.9" || engineVersion.rfind("3.0", 0) == 0 || engineVersion.rfind("4.0", 0) == 0) return;
  throw ZylException("Versão do FIREBIRD não suportada!\r\nVersão atual: " + engineVersion +
                     "\r\nVersão recomendada: 2.5.9");
}

void TDatabaseManager::Connect(int attempts) {
  // Closing first lets Connect be called on an open connection, which then reconnects with the
  // current settings.
  mainConnection_.Close();
  // A configured host stays in the connection text: a database on another machine must remain reachable.
  // The lock time-out is the program's own choice, not a setting: it stays.
  const int lockTimeout = mainConnection_.Params().LockTimeout;
  mainConnection_.Params() = ConnectionParamsFor(*settings_);
  mainConnection_.Params().RoleName = options_.RoleName;
  mainConnection_.Params().LockTimeout = lockTimeout;

  // With no database configured, the open loop is skipped and the checks below run on the
  // connection as it is.
  if (!settings_->Database().empty()) {
    for (;;) {
      try {
        mainConnection_.Open();
        break;
      } catch (const fb::Error& e) {
        if (options_.Sleep)
          options_.Sleep(options_.RetryDelay);
        else
          std::this_thread::sleep_for(options_.RetryDelay);
        // Attempts count down. With 3, the first two failures bring it to 1 and the third throws,
        // each failure after a wait. With 0 or less, neither branch fires, so it retries without
        // end. The new error keeps the driver's codes and SQL code.
        if (attempts == 1) throw fb::Error(kFalhaConexao + settings_->Database(), e.Codes(), e.SqlCode());
        if (attempts > 1) --attempts;
      }
    }
  }
  SetThreadConnection(&mainConnection_);

  // An unsupported engine throws before the date check and before the event bus connects.
  CheckFirebirdVersion(TDatabaseInfo(&mainConnection_).EngineVersion);

  ResetServerNow();  // measured again against the server just connected
  const TDateTime server = ServerNow();
  const TDateTime local = Now();
  // Only the calendar day is compared, so a clock a few minutes off passes. Example: 23:59 local
  // against 00:01 on the server fails.
  if (DateOf(server) != DateOf(local)) {
    throw ZylException(Format("A data deste computador (%s) não coincide com a data do Banco de dados (%s)!",
                              DateToStr(local, DisplayFormatSettings()), DateToStr(server, DisplayFormatSettings())));
  }

  // The event bus gets its own configuration, built from the database path the main connection
  // used and the configured user and password.
  eventBus_->Connect(
      TDatabaseConfig({}, 0, mainConnection_.Params().Database, settings_->UserName(), settings_->Password()));
}

void TDatabaseManager::ConnectAndUpgrade(bool upgrade, int attempts) {
  Connect(attempts);
  if (!upgrade) return;
  // A non-empty error list does not raise here; it is only written out.
  const std::vector<std::string> errors = UpgradeSchema();
  if (!errors.empty())
    std::cout << "Ocorreram erros na atualização do banco de dados:\r\n" << Join(errors, "\r\n") << std::endl;
}

int32_t TDatabaseManager::GetScriptRelease() {
  const Variant value =
      QueryScalar("SELECT CAST(Valor as VARCHAR(6)) FROM TGerParametros WHERE Parametro='GERIDSCRIPTRELEASE'");
  // StrToIntDef turns text that is not a number into 0.
  return StrToIntDef(Trim(VarToStr(value)), 0);
}

std::string TDatabaseManager::GetReleaseVersion() {
  return VarToStr(QueryScalar("SELECT Valor FROM TGerParametros WHERE Parametro='GERVERSAODORELEASE'"));
}

int TDatabaseManager::CompareScriptRelease() {
  const int32_t release = GetScriptRelease();
  if (kReleaseNecessaria == release) return 0;
  // Example: a database at release 900 against 928 gives 1; one at 930 gives -1.
  return kReleaseNecessaria < release ? -1 : 1;
}

void TDatabaseManager::RegisterUpgradeStep(int32_t release, TUpgradeStep step) {
  // Registering the same release again replaces the earlier step.
  steps_[release] = std::move(step);
}

std::vector<std::string> TDatabaseManager::UpgradeSchema() {
  const TDateTime start = Now();
  TDatabasePatcher patcher(mainConnection_, ThreadTransactionDesc());
  int32_t current = GetScriptRelease();
  // current is the database's release and advances with each step, so only steps from that release
  // upward run. Example: a database at 700 runs steps 700 to 927 and ends at 928. A database at or
  // above kReleaseNecessaria, or below kPrimeiroRelease (including 0), runs none.
  for (int32_t release = kPrimeiroRelease; release < kReleaseNecessaria; ++release) {
    if (current != release) continue;
    const auto step = steps_.find(release);
    if (step == steps_.end())
      throw EDatabaseUpgrade(
          Format("Atualização do banco de dados do release %d não disponível nesta versão do programa!", release));
    // The release is stored only after its step returns, so a step that throws leaves the database
    // at the last completed release.
    step->second(patcher);
    ++current;
    GravarParametroPorNome("GERIDSCRIPTRELEASE", IntToStr(current));
    GravarParametroPorNome("GERVERSAODORELEASE", FileVersion());
    // upgradeRan_ is never reset, so it stays true for later calls.
    upgradeRan_ = true;
  }
  if (upgradeRan_)
    ExibirMensagem("Tempo de atualização: " + FormatDateTime("hh:nn:ss.zzz", TDateTime(Now() - start)),
                   TMessageKind::Informacao);
  // The list holds errors only if a step turned collect-errors on; otherwise the first failure has
  // already propagated.
  return patcher.Errors();
}

}  // namespace zyl
