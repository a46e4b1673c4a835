#pragma once

// Where the ERP's Firebird database is and who logs in. Handed around as a shared IDatabaseConfig.

#include <cstdint>
#include <memory>
#include <string>

namespace zyl {

class IDatabaseConfig {
public:
  virtual ~IDatabaseConfig() = default;
  virtual std::string Host() const = 0;
  virtual std::string Database() const = 0;
  virtual std::string UserName() const = 0;
  virtual std::string Password() const = 0;
  virtual int32_t Port() const = 0;
};

class TDatabaseConfig : public IDatabaseConfig {
public:
  TDatabaseConfig() = default;
  TDatabaseConfig(std::string host, int32_t port, std::string database, std::string userName, std::string password);

  std::string Host() const override { return host_; }
  std::string Database() const override { return database_; }
  std::string UserName() const override { return userName_; }
  std::string Password() const override { return password_; }
  int32_t Port() const override { return port_; }

  void SetHost(std::string value) { host_ = std::move(value); }
  void SetPort(int32_t value) { port_ = value; }
  void SetDatabase(std::string value) { database_ = std::move(value); }
  void SetUserName(std::string value) { userName_ = std::move(value); }
  void SetPassword(std::string value) { password_ = std::move(value); }

private:
  std::string host_;
  int32_t port_ = 0;
  std::string database_;
  std::string userName_;
  std::string password_;
};

using IDatabaseConfigPtr = std::shared_ptr<IDatabaseConfig>;

std::shared_ptr<TDatabaseConfig> NewDatabaseConfig(std::string host, int32_t port, std::string database,
                                                   std::string userName, std::string password);

}  // namespace zyl
