#pragma once

// The server's settings, read once from its INI file at start-up and never written. A missing
// file or key, or a non-numeric number, gives the default.

#include "foundation/data/DatabaseConfig.h"

#include <memory>
#include <string>

namespace mardo {

class TMardoConfig {
public:
  explicit TMardoConfig(const std::string& fileName);

  const std::string& FileName() const { return fileName_; }

  // Section [database]: where the ERP database is and who logs in; shared for the config's whole life.
  zyl::IDatabaseConfigPtr DatabaseConfig() const { return databaseConfig_; }

  // Section [server]: the HTTP port.
  int HttpPort() const { return httpPort_; }

  // Section [params]: whether tables, cards and orders are locked in TGerBloqueio; off only for "N".
  bool bloqueiaPedido() const { return bloqueiaPedido_; }
  // Section [params]: the company of every business row the server reads or writes.
  int idEmpresa() const { return idEmpresa_; }
  // Section [settings] `Arquivo`: the INI file of the workstation settings store (a relative name is
  // taken beside this file); without it, this file itself.
  const std::string& ArquivoConfiguracoes() const { return arquivoConfiguracoes_; }

private:
  std::string fileName_;
  zyl::IDatabaseConfigPtr databaseConfig_;
  int httpPort_;
  bool bloqueiaPedido_;
  int idEmpresa_;
  std::string arquivoConfiguracoes_;
};

// The process-wide configuration, installed at start-up; null before and after.
TMardoConfig* Config();
// Installs (or, with null, frees) the process-wide configuration.
void SetConfig(std::unique_ptr<TMardoConfig> config);
// The process-wide configuration; raises ZylException "Configuração não carregada." when there is none.
const TMardoConfig& Configuracao();

}  // namespace mardo
