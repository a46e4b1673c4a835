#pragma once

// A financial operation (TCtaOperacao): classifies ledger and employee postings as debit or credit, by kind,
// and tells the posting screens what to ask. It keeps its predefined cost-centre split (TCCUPredefinido rows
// keyed by IdCtaOperacao), read on first use.

#include "finance/ledger/CustoPreDefinido.h"
#include "foundation/data/ActiveRecord.h"

#include <cstdint>
#include <memory>
#include <string>

namespace vexa {

// TipoOperacao
inline constexpr uint8_t kOperacaoNormal = 0;
inline constexpr uint8_t kOperacaoDepositoBancario = 1;
inline constexpr uint8_t kOperacaoChequeEmpresa = 2;
inline constexpr uint8_t kOperacaoTransferencia = 3;
inline constexpr uint8_t kOperacaoDescontoCheque = 4;
inline constexpr uint8_t kOperacaoDepositoCliente = 5;
inline constexpr uint8_t kOperacaoUsoCredito = 6;
inline constexpr uint8_t kOperacaoTransferenciaPix = 7;

// The name of the kind ("Transferência PIX"); empty for an unknown kind.
std::string NomeTipoOperacaoFinanceira(uint8_t tipo);

class TOperacaoFinanceira : public zyl::TActiveRecord {
public:
  using TActiveRecord::TActiveRecord;

  char DebitoCredito = '\0';  // 'C' credit or 'D' debit
  uint8_t TipoOperacao = kOperacaoNormal;
  std::string Descricao;
  bool PossuiConciliacao = false;
  bool Registradora = false;
  bool PossuiVencimento = false;
  bool PermiteAlterarCusto = false;
  bool PermiteAlterarTipoCusto = false;
  bool Colaborador = false;
  bool ImprimeRecibo = false;
  bool CustoPredefinido = false;
  bool Ativa = true;

  int32_t IdOperacao() const { return idOperacao_; }
  // Reads the split of the new id when the split was already read.
  void SetIdOperacao(int32_t id);

  // The split, read for IdOperacao on first use.
  TCustosPreDefinidos& GetCustosPreDefinidos();

  // Id 0, no description, credit, kind 0, not for the register, employees, reconciliation or due dates,
  // active, and a split already read emptied. PermiteAlterarCusto, PermiteAlterarTipoCusto, ImprimeRecibo and
  // CustoPredefinido keep their values. The operation is new again.
  void Limpar();
  // 0: Limpar; the id loaded: nothing; else the current company's operation, or ERecordNotFound "Operação
  // Financeira não encontrada!!!" with the id.
  void Load(int64_t id) override;
  // Booleans are true for "S" (or "1").
  void LoadFromDataSet(zyl::IDataSet& dataSet) override;
  // New: the next id, inserted; loaded: updated; then the split when it was read. Marked for deletion: the
  // split's rows, then the row.
  bool Save() override;
  zyl::TPrimaryKey GetPrimaryKey() const override;
  std::string TableName() const override { return "TCtaOperacao"; }
  // "004-Juros": the id in 3 digits, "-", the description.
  std::string ToString() const override;
  // Id, DebitoCredito, TipoOperacao, Descricao and the eight flags (Ativa stays); the target must be an
  // operation.
  void AssignTo(zyl::TActiveRecord& target) const override;

private:
  int32_t idOperacao_ = 0;
  std::unique_ptr<TCustosPreDefinidos> custos_;
};

}  // namespace vexa
