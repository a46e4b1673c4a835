#pragma once

// The bank-collection settings of a document type (TCtaContaCobranca, one row per company and type): the
// collecting account, the beneficiary codes agreed with the bank, the slip's wording and rules, the
// remittance layout and folders and the last slip number taken. They configure our bank-slip layer before a
// slip is computed.

#include "finance/ledger/ContaFinanceira.h"
#include "finance/receivables/ComponenteBoleto.h"
#include "foundation/data/ActiveRecord.h"
#include "foundation/util/Currency.h"

#include <cstdint>
#include <memory>
#include <string>

namespace vexa {

// Operation, expense type and supplier of the bank fees posted.
struct TTarifa {
  int32_t IdOperacaoTarifas = 0;
  int32_t IdTipoDespesaTarifas = 0;
  int32_t IdFornecedorTarifas = 0;
  bool operator==(const TTarifa&) const = default;
};

class TCobrancaBancaria : public zyl::TActiveRecord {
public:
  using TActiveRecord::TActiveRecord;

  int32_t Empresa = 0;
  int32_t IdTipoDocumento = 0;
  int32_t IdOperacaoLiquidacao = 0;
  std::string CodOperacaoNoBanco;
  std::string CodOperacaoOutros;
  TTarifa Tarifa;
  std::string BoletoCedenteCodigoCedente;
  std::string BoletoCedenteConvenio;
  uint8_t BoletoCedenteModalidade = 0;  // 1: a registered wallet (Santander)
  std::string Carteira;
  std::string VariacaoCarteira;
  bool BoletoAceite = false;
  std::string BoletoEspecie;
  std::string Mensagem;
  std::string LocalPagamento;
  int32_t DiasCarenciaVcto = 0;
  int32_t BoletoDiasCarenciaJuros = 0;
  int32_t BoletoDiasCarenciaMulta = 0;
  int32_t DiasParaLancarCredito = 1;
  int32_t DiasParaLancarTarifa = 0;
  uint8_t TipoDesconto = 1;  // 1 percentage, 2 fixed amount
  double DescontoAntecipacao = 0;
  int32_t DiasDescontoAntecipacao = 0;
  double PercentualMulta = 0;
  double PercentualJuros = 0;
  int32_t ProtestoDias = 0;
  bool PermiteEditarInstrucoes = false;
  bool LancarFinanceiro = false;
  bool LancarAgrupando = false;
  bool LancarTarifas = false;
  bool BoletoNumeroNota = false;
  bool ComprovanteEntrega = false;
  bool BoletoHibrido = false;
  int32_t BoletoNossoNumero = 0;
  uint8_t LayoutArqRemessa = 0;  // 0 "400", 1 "240"
  int32_t LayoutArqRemessaVersao = 0;
  std::string BoletoDirArqRetorno;
  std::string BoletoDirArqRemessa;
  int32_t SequencialArqRemessa = 0;
  char BoletoLayout = 'F';
  zyl::Currency BoletoMargemSuperior;
  zyl::Currency BoletoMargemEsquerda;
  bool ObsOsBoletoDetalhado = false;

  // The session's company, the default folders and an empty account.
  void Initialize() override;
  TContaFinanceira& Conta() { return *conta_; }
  const TContaFinanceira& Conta() const { return *conta_; }

  // Takes the next slip number: one statement increments the stored number and reads it back, so two
  // processes never get the same one. Without a stored row the number only grows in memory.
  int32_t ProximoNossoNumero();
  // Fills the layer's settings: folder, layout, bank, beneficiary, PIX key of a hybrid slip, the company's
  // address. A bank number that is not a number raises the conversion error.
  void ConfigurarBoleto(TComponenteBoleto& componente);
  // The kind of the account's bank; an unknown or non-numeric number gives cobBancoDoBrasil.
  TTipoCobranca TipoCobrancaDoBanco() const;
  // The largest of the three grace periods.
  int32_t DiasCarencia() const;

  // The settings of the company's account: nothing when it is the loaded account; no row raises
  // ERecordNotFound "Dados de Cobrança Bancária não foi encontrado para código de conta (<id>)".
  void Load(int64_t idConta) override;
  // The columns; the type from IdTipo when present, the account from IdContaFinanceira or else IdConta.
  void LoadFromDataSet(zyl::IDataSet& dataSet) override;
  // Update or insert matching company and document type.
  bool Save() override;
  zyl::TPrimaryKey GetPrimaryKey() const override;
  std::string TableName() const override { return "TCtaContaCobranca"; }
  // Every field, the fees and a copy of the account.
  void AssignTo(zyl::TActiveRecord& target) const override;

private:
  std::unique_ptr<TContaFinanceira> conta_;
};

}  // namespace vexa
