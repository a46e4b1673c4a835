#include "api/app/MardoConfig.h"

#include "foundation/util/Exception.h"
#include "foundation/util/IniFile.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace mardo {
namespace {

std::unique_ptr<TMardoConfig> processConfig;

bool FlagIsOff(std::string value) {
  const auto first = value.find_first_not_of(" \t");
  const auto last = value.find_last_not_of(" \t");
  value = first == std::string::npos ? std::string() : value.substr(first, last - first + 1);
  std::transform(value.begin(), value.end(), value.begin(), [](unsigned char c) { return std::toupper(c); });
  return value == "N";
}

}  // namespace

TMardoConfig::TMardoConfig(const std::string& fileName) : fileName_(fileName) {
  const zyl::TIniFile ini(fileName);
  // The password default is the ERP's stock one; an installation overrides it in the INI file.
  databaseConfig_ = zyl::NewDatabaseConfig(
      ini.ReadString("database", "host", "localhost"), ini.ReadInteger("database", "port", 3050),
      ini.ReadString("database", "database", ""), ini.ReadString("database", "username", "sysdba"),
      ini.ReadString("database", "password", "plumtoast"));
  httpPort_ = ini.ReadInteger("server", "port", 8080);
  bloqueiaPedido_ = !FlagIsOff(ini.ReadString("params", "bloqueiaPedido", "S"));
  idEmpresa_ = ini.ReadInteger("params", "idEmpresa", 1);
  const std::filesystem::path arquivo = ini.ReadString("settings", "Arquivo", "");
  arquivoConfiguracoes_ = arquivo.empty()          ? fileName
                          : arquivo.is_absolute() ? arquivo.string()
                                                   : (std::filesystem::path(fileName).parent_path() / arquivo).string();
}

TMardoConfig* Config() {
  return processConfig.get();
}

void SetConfig(std::unique_ptr<TMardoConfig> config) {
  processConfig = std::move(config);
}

const TMardoConfig& Configuracao() {
  const TMardoConfig* config = Config();
  if (!config) throw zyl::ZylException("Configuração não carregada.");
  return *config;
}

}  // namespace mardo
