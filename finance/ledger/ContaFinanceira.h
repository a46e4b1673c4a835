#pragma once

// A financial account of the company (TCtaConta): a cash box (Tipo 0) or a bank account, with its balances,
// bank data, holder and chart-of-accounts link. An account that accepts PIX keeps its PIX provider
// configurations (TPixPSP rows of the account); saving it without PIX deletes them.

#include "catalog/parties/Pessoa.h"
#include "finance/ledger/Banco.h"
#include "finance/pix/PSP.h"
#include "foundation/data/ActiveRecord.h"

#include <cstdint>
#include <memory>
#include <string>

namespace vexa {

class TContaFinanceira : public zyl::TActiveRecord {
public:
  using TActiveRecord::TActiveRecord;

  int32_t Empresa = 0;
  int32_t IdConta = 0;  // MAX + 1 within the company at the first save
  uint8_t Tipo = 0;     // 0: not a bank account; any other value: a bank account
  std::string Descricao;
  bool Ativa = true;
  std::string Banco;  // bank number, 3 characters
  std::string Agencia;
  std::string AgenciaDigito;
  std::string Conta;
  std::string ContaDigito;
  double SaldoInicial = 0;
  double SaldoAtual = 0;
  std::string Usuario;  // who created it; written only on insert
  int32_t IdPlanoConta = 0;
  bool Fluxo = false;  // takes part in the cash flow; a new account is saved with it set
  TPessoa Titular;     // columns Titular and TitularCnpj
  bool AceitaPix = false;

  // The account of that id in the current company, or null when there is none (id 0 included).
  static std::unique_ptr<TContaFinanceira> LocalizarPorId(int64_t idConta);

  // The session's company; the holder is the current company's legal name and CPF/CNPJ when a company is
  // current.
  void Initialize() override;

  // The bank of Banco: created on the first call and loaded when Banco is set, loaded again whenever its
  // code differs from Banco. A number missing from the register raises ERecordNotFound.
  TBanco& GetBanco();
  // The PIX key of the first configuration with a provider type, else of the first without one, else empty.
  std::string GetChavePix() const;
  TPSPs& GetPSPs() { return psps_; }
  const TPSPs& GetPSPs() const { return psps_; }

  // Nothing for 0 or the id loaded; else the company's account, or ERecordNotFound "Conta Financeira <id>
  // não encontrado !!!".
  void Load(int64_t idConta) override;
  // The configurations are emptied, then the columns are read; with AceitaPix "S" the account's
  // configurations are loaded (none leaves the list empty).
  void LoadFromDataSet(zyl::IDataSet& dataSet) override;
  // With AceitaPix: a bank account whose bank has a CNPJ.
  bool Validate() override;
  // New or loaded: EValidationError when invalid; a new account takes the next id and Fluxo set and is
  // inserted, a loaded one updated; then its configurations are saved with PIX, or deleted without.
  // Marked for deletion: the row, then the configurations.
  bool Save() override;
  zyl::TPrimaryKey GetPrimaryKey() const override;
  std::string TableName() const override { return "TCtaConta"; }
  // Empty for Tipo 0; else "<bank> - <description> (AG: <branch>-<digit> CC: <account>-<digit>)".
  std::string ToString() const override;
  // Every field, a copy of the bank when the source has one, the holder, and with AceitaPix copies of the
  // source's configurations appended to the target's.
  void AssignTo(zyl::TActiveRecord& target) const override;

private:
  // Deletes the configurations' rows and empties the list, which then mirrors the table.
  void ExcluirPSPs();

  TPSPs psps_;
  std::unique_ptr<TBanco> banco_;
};

}  // namespace vexa
