#pragma once

// A user (or user group) of the ERP, a row of TGerUsuario shared with the desktop programs. Id 0 is the
// built-in administrator, which exists without a row. The password is held in clear in memory and stored
// scrambled (EncodeStoredPassword); reading it back gives it in upper case, as the ERP compares passwords.

#include "foundation/data/ActiveRecord.h"

#include <cstdint>
#include <memory>
#include <string>

namespace zyl {

class TUsuario : public TActiveRecord {
public:
  using TActiveRecord::TActiveRecord;

  // The login of the built-in administrator (id 0).
  static constexpr const char* kAdministrador = "ADMINISTRADOR";

  int32_t IdUsuario = 0;
  bool Grupo = false;  // Tipo "G"; "U" is a user
  std::string Nome;
  std::string NomeCompleto;
  std::string Senha;
  std::string Usuario;  // the login; the name when the column is blank
  int32_t IdGrupo = 0;
  bool ADM = false;
  bool Ativo = true;
  bool OperadorCaixa = false;
  int32_t IdConta = 0;
  std::string Email;

  // A new, unsaved user with that name (the session's service user when no row exists for its id).
  static std::unique_ptr<TUsuario> CreateComNome(const std::string& nome);
  // The user of that id, or null when there is none (other errors pass).
  static std::unique_ptr<TUsuario> Localizar(int64_t id);

  void Initialize() override;
  // Limpar; id 0 is the built-in administrator (no query); otherwise the row, or ERecordNotFound
  // "Usuário <id> não encontrado!".
  void Load(int64_t id) override;
  // Validation, then UPDATE of a stored user or INSERT of a new one under the next free id.
  bool Save() override;
  TPrimaryKey GetPrimaryKey() const override;
  void LoadFromDataSet(IDataSet& dataSet) override;
  std::string TableName() const override { return "TGerUsuario"; }
  void AssignTo(TActiveRecord& target) const override;

  // Called by Save with the statement just before it runs; descendants add their columns.
  virtual void GravarCamposExtras(IQueryBuilder& builder);
  // The active user whose login or name is the text; ERecordNotFound "Usuário "<text>" não encontrado"
  // otherwise. An empty text does nothing.
  virtual void CarregarPorNome(const std::string& texto);
  // Id 0, active, not a cashier, not a group, group 0, every text empty.
  virtual void Limpar();

  bool EhAdministrador() const { return Usuario == kAdministrador; }
};

}  // namespace zyl
