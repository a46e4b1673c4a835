#pragma once

// Opens the ERP database for a program and keeps the process-wide data services around the main
// connection: the per-thread connection pool and the cross-process event bus. Connecting refuses an
// unsupported Firebird and a computer whose date differs from the server's. The schema release the
// database carries (parameter GERIDSCRIPTRELEASE) is read and compared with the one this program needs,
// and an older database can be brought up release by release through registered upgrade steps.
//
// Created, used and destroyed on the main thread.

#include "foundation/data/Connection.h"
#include "foundation/data/DatabaseConfig.h"
#include "foundation/data/DatabasePatcher.h"
#include "foundation/util/Exception.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace zyl {

class TFirebirdEventBus;
class TThreadConnectionPool;

// An upgrade reached a release for which this program has no step.
ZYL_DECLARE_EXCEPTION(EDatabaseUpgrade, ZylException);

struct TDatabaseManagerSettings {
  // The role every connection of the program takes.
  std::string RoleName = "RDB$ADMIN";
  // How long a failed attempt to connect waits before the next one (or before failing).
  std::chrono::milliseconds RetryDelay{3000};
  // How that wait is done; empty sleeps the calling thread.
  std::function<void(std::chrono::milliseconds)> Sleep;
};

class TDatabaseManager {
public:
  // The schema release this program works with.
  static constexpr int32_t kReleaseNecessaria = 928;
  // The oldest release the upgrade ladder starts from.
  static constexpr int32_t kPrimeiroRelease = 655;

  using TUpgradeStep = std::function<void(TDatabasePatcher&)>;

  // Puts the main connection in the calling thread's slot and creates the process-wide pool (whose new
  // connections get the context variables) and event bus; installs the connection-problem hook in the
  // process's exception handler when there is one. The connection is not owned.
  TDatabaseManager(TSQLConnection& mainConnection, IDatabaseConfigPtr settings, TDatabaseManagerSettings options = {});
  // Removes the hook, closes the main connection and frees the pool and the bus (clearing both
  // process-wide references).
  ~TDatabaseManager();
  TDatabaseManager(const TDatabaseManager&) = delete;
  TDatabaseManager& operator=(const TDatabaseManager&) = delete;

  // Connect, then, when asked, the upgrade ladder; errors it collected are written to standard output.
  void ConnectAndUpgrade(bool upgrade, int attempts);
  // Opens the main connection with the settings (host and port kept when configured, the role of the
  // settings above), checks the engine version and the date, and connects the event bus. A failed attempt
  // waits RetryDelay; after the last one the failure carries the connection message ending in the configured
  // database. Attempts of 0 or less retry without end.
  void Connect(int attempts);

  // GERIDSCRIPTRELEASE as an integer (0 when missing or not a number).
  int32_t GetScriptRelease();
  // GERVERSAODORELEASE: the program version that last upgraded the database.
  std::string GetReleaseVersion();
  // 0 when the database is at kReleaseNecessaria, 1 when it is older, -1 when newer.
  int CompareScriptRelease();

  // The step that brings a database at `release` to release + 1.
  void RegisterUpgradeStep(int32_t release, TUpgradeStep step);
  // From the database's release up to kReleaseNecessaria, one registered step per release, storing the new
  // release and the program version after each. Returns the errors the steps collected. A release without
  // a step raises EDatabaseUpgrade: marking a database upgraded without its changes would corrupt it.
  std::vector<std::string> UpgradeSchema();
  bool UpgradeRan() const { return upgradeRan_; }

  // Context variables (namespace USER_SESSION) set on every new pooled connection.
  void AddContextVariable(const std::string& name, const std::string& value);

  // Called on the main thread, with the main connection, after the exception handler reports a lost
  // connection.
  std::function<void(TSQLConnection&)> OnConnectionProblem;

  TSQLConnection& MainConnection() const { return mainConnection_; }
  TThreadConnectionPool& Pool() const { return *pool_; }
  TFirebirdEventBus& EventBus() const { return *eventBus_; }

  // Raises ZylException "Versão do FIREBIRD não suportada!..." unless the engine version is exactly "2.5.9"
  // or begins with "3.0" or "4.0".
  static void CheckFirebirdVersion(const std::string& engineVersion);

private:
  struct TGuard {
    TDatabaseManager* self;
  };

  void SetContextVariables(TSQLConnection& connection);

  TSQLConnection& mainConnection_;
  IDatabaseConfigPtr settings_;
  TDatabaseManagerSettings options_;
  std::unique_ptr<TThreadConnectionPool> pool_;
  std::unique_ptr<TFirebirdEventBus> eventBus_;
  std::shared_ptr<TGuard> guard_;
  std::map<int32_t, TUpgradeStep> steps_;
  bool upgradeRan_ = false;
  std::mutex contextLock_;
  std::vector<std::pair<std::string, std::string>> contextVariables_;
};

}  // namespace zyl
