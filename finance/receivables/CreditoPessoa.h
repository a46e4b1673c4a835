#pragma once

// One movement of a customer's credit (TRecCreditoMovimento): positive grants credit, negative uses it. The
// person's balance (TGerPessoa.CreditoSaldo) follows the valid movements in the database; a cashback
// movement also stamps the person's last cashback moment.

#include "foundation/data/ActiveRecord.h"
#include "foundation/util/Currency.h"
#include "foundation/util/DateTime.h"

#include <cstdint>
#include <string>

namespace vexa {

struct TMovimentoCreditoPessoa;

// Movement kinds of customer credit.
inline constexpr uint8_t kCreditoConcedidoDevolucao = 1;
inline constexpr uint8_t kCreditoUtilizadoPedido = 2;
inline constexpr uint8_t kCreditoUtilizadoBaixa = 3;
inline constexpr uint8_t kCreditoEmConta = 6;
inline constexpr uint8_t kDebitoEmConta = 7;
inline constexpr uint8_t kCreditoCashback = 11;

class TCreditoPessoa : public zyl::TActiveRecord {
public:
  static constexpr size_t kTamanhoDescricao = 90;

  // The kind, the session company and now as its moment.
  TCreditoPessoa(zyl::TCreateKey key, uint8_t tipo);

  int32_t IdMovimento = 0;  // the database's, after the insert
  int32_t Empresa = 0;
  int32_t IdCliente = 0;
  zyl::TDateTime DataHora;
  uint8_t IdTipo = 0;
  zyl::Currency Valor;
  std::string Descricao;  // written cut to its first 90 characters
  int32_t IdRegistro = 0;
  int32_t IdBaixa = 0;
  int32_t IdPedido = 0;
  int32_t IdCtaLancamento = 0;
  int32_t IdRecibo = 0;
  int32_t IdRetorno = 0;
  std::string Usuario;

  // A new movement from the port's values.
  static std::unique_ptr<TCreditoPessoa> CreateDoMovimento(const TMovimentoCreditoPessoa& movimento);

  // A new movement is inserted (its id returned by the database, the session user's name written); a stored
  // one is updated. A cashback movement then stamps TGerPessoa.dhUltCashback with its moment.
  bool Save() override;
  // Every column of a row; DataHora is Data + the time of Hora.
  void LoadFromDataSet(zyl::IDataSet& dataSet) override;
  // The row of the session company and IdMovimento.
  void Delete() override;
  zyl::TPrimaryKey GetPrimaryKey() const override;
  std::string TableName() const override { return "TRecCreditoMovimento"; }
};

}  // namespace vexa
