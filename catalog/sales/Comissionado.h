#pragma once

// A salesperson (TVdaComissionado) of the current company: sellers and the restaurant's attendants, who log
// in to the API with their name and password. The name is the attendant's identity at the login, so no two
// active salespeople of a company share it, whatever the letter case. Both passwords are plain in memory
// and scrambled in the row under the same key the login reads them with, letter case kept; they travel to
// the database as bound values only and never appear in ToString.

#include "foundation/data/ActiveRecord.h"
#include "foundation/util/Currency.h"

#include <cstdint>
#include <memory>
#include <string>

namespace vexa {

// The speciality of a salesperson (TVdaComissionadoTipo).
struct TEspecialidade {
  int32_t Id = 1;
  std::string Descricao = "VENDEDOR";
};

class TComissionado : public zyl::TActiveRecord {
public:
  using TActiveRecord::TActiveRecord;

  int32_t Empresa = 0;
  int32_t IdComissionado = 0;
  std::string Nome;
  bool Ativo = true;
  TEspecialidade Especialidade;
  // Commission kind: 1 for the speciality 1, else 2; the item-commission loader overwrites it.
  uint8_t Tipo = 1;
  double Produto1 = 0;
  double Produto2 = 0;
  double Servico1 = 0;
  double Servico2 = 0;
  // Share of the item value on which commission is computed, in percent; filled by the item-commission loader.
  zyl::Currency BaseComissao = zyl::Currency::FromInt(100);
  bool RecebeComissaoPorProduto = false;
  bool RecebeComissaoPorServico = false;
  std::string Endereco;
  std::string Fone;
  bool UtilizaCaixa = false;
  bool Gerente = false;
  int32_t IdUsuarioVinculado = 0;
  int32_t IdGrupoComissao = 0;
  std::string CartaoIdentifid;
  std::string Senha;
  int32_t TempoSenha = 0;
  bool FPSolicitaSenha = false;
  std::string FPLogin;  // the seller's login at the Farmácia Popular programme
  std::string FPSenha;

  // A new salesperson of the current company with the other's data.
  static std::unique_ptr<TComissionado> CreateCopia(const TComissionado& other);
  // Nothing for id 0 (the database is not asked); else the salesperson of the current company, or nothing
  // when there is none. Other failures pass.
  static std::unique_ptr<TComissionado> BuscarPorId(int64_t id);

  // The current company and the defaults of a new salesperson.
  void Initialize() override;
  // Nothing for the id held. Otherwise the salesperson of the record's company with its speciality;
  // ERecordNotFound "Comissionado <id> não encontrado !!!" when there is none, also when its speciality
  // has no row.
  void Load(int64_t id) override;
  // The row's columns, the speciality's description, both passwords in plain text and Tipo.
  void LoadFromDataSet(zyl::IDataSet& dataSet) override;
  // New: the name test, the next id of the company when IdComissionado is 0, then the insert. Loaded: the
  // name test when the name changed or the salesperson becomes active again, then the update. Marked for
  // deletion: the row is deleted. A name held by another active salesperson of the company, in any letter
  // case, raises ZylException "Já existe um comissionado com o nome \"<name>\" !!!" and writes nothing.
  bool Save() override;
  // IdComissionado 0, the default speciality, no name, active, Tipo 1; the rest is kept.
  void Limpar();
  zyl::TPrimaryKey GetPrimaryKey() const override;
  std::string TableName() const override { return "TVdaComissionado"; }
  // "007 - JOAO": the id with at least three digits and the name.
  std::string ToString() const override;
  const zyl::TRecordFields& FieldTable() const override;
  // Every field, Tipo, BaseComissao and the speciality included.
  void AssignTo(zyl::TActiveRecord& target) const override;

private:
  void VerificarNome(bool excluirProprio);
  void Gravar(const char* comando);

  // The name and active flag as stored: an update that changes neither cannot make a namesake.
  std::string nomeGravado_;
  bool ativoGravado_ = false;
};

}  // namespace vexa
