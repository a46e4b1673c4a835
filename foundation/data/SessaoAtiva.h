#pragma once

// The process-wide session as the domain library sees it: the company every record belongs to, the user
// that works, the terminal that asked. The program installs its implementation at start-up; records of every
// layer read it through here without knowing who built it.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace zyl {

class TAbstractRecordLocker;

using TListaAuditoria = std::vector<std::pair<std::string, std::string>>;

class ISessaoAtiva {
public:
  virtual ~ISessaoAtiva() = default;
  // Code of the current company (the Empresa key of every business row).
  virtual int32_t IdEmpresa() const = 0;
  // Id of the current user.
  virtual int32_t IdUsuario() const = 0;
  // The current user's login (written by records that note who saved them) and short name.
  virtual std::string LoginUsuario() const = 0;
  virtual std::string NomeUsuario() const = 0;
  // Name of the device that asked; a copy, safe to keep.
  virtual std::string NomeTerminal() const = 0;
  // The same text as the terminal name.
  virtual std::string NomeEstacao() const = 0;
  // Always empty in this program.
  virtual std::string TextoAdicional() const = 0;
  // "IdUsuario" = the user id in decimal and "Terminal" = the terminal name.
  virtual TListaAuditoria ListaAuditoria() const = 0;
  // Builds the current objects for the company and user when needed.
  virtual void Garantir(int32_t idEmpresa, int32_t idUsuario) = 0;
  // The locker that holds records against concurrent editing; null when the session keeps none.
  virtual TAbstractRecordLocker* RecordLocker() const { return nullptr; }
};

using ISessaoAtivaPtr = std::shared_ptr<ISessaoAtiva>;

// The installed session, or null before start-up and after shutdown. Safe from any thread.
ISessaoAtivaPtr SessaoAtiva();
void SetSessaoAtiva(ISessaoAtivaPtr sessao);

// IdEmpresa of the installed session; 0 when there is none.
int32_t IdEmpresaSessao();
// IdUsuario of the installed session; 0 when there is none.
int32_t IdUsuarioSessao();
// LoginUsuario of the installed session; empty when there is none.
std::string LoginUsuarioSessao();
// NomeUsuario of the installed session (what records write into their Usuario column); empty when there is
// none.
std::string NomeUsuarioSessao();

}  // namespace zyl
