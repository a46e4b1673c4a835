#include "foundation/data/DatabaseConfig.h"

namespace zyl {

TDatabaseConfig::TDatabaseConfig(std::string host, int32_t port, std::string database, std::string userName,
                                 std::string password)
    : host_(std::move(host)),
      port_(port),
      database_(std::move(database)),
      userName_(std::move(userName)),
      password_(std::move(password)) {}

std::shared_ptr<TDatabaseConfig> NewDatabaseConfig(std::string host, int32_t port, std::string database,
                                                   std::string userName, std::string password) {
  return std::make_shared<TDatabaseConfig>(std::move(host), port, std::move(database), std::move(userName),
                                           std::move(password));
}

}  // namespace zyl
