#pragma once

// The base of receipts and payments: the origin kind, the amount to settle, the register entry and period
// they are posted under and whether cash goes through the register. It writes their payment-form lines and
// reverses everything an operation wrote under its register entry.

#include "orders/ServicosFinanceiros.h"

#include <cstdint>
#include <string>

namespace vexa {

class TFormaRegistro;

// Origin kinds of financial objects.
constexpr uint8_t kOrigemRegistroPedido = 1;
constexpr uint8_t kOrigemDevolucaoCompra = 18;

// "Registro de pedido" for 1, ...; "---" outside the table.
std::string DescricaoTipoOrigem(uint8_t tipoOrigem);
// The origin code written on postings: "VDA" for 1, ...; "---" outside the table.
std::string CodigoTipoOrigem(uint8_t tipoOrigem);

// Written over the port's interface it implements (IFinanceiro, IRecebimento, IRecebimentoPedido), so
// that each class has one base of each interface; the instances are made in Financeiro.cpp.
template <class Porta>
class TFinanceiroSobre : public Porta {
public:
  explicit TFinanceiroSobre(uint8_t tipoOrigem);

  uint8_t TipoOrigem;
  zyl::Currency Valor;
  zyl::TDateTime DataMovimento;  // the working date at construction
  int32_t IdRegistro = 0;
  int32_t IdPeriodo = 0;
  bool UsaRegistradora = true;
  zyl::Currency ValorSemFinanceiro;
  zyl::Currency ValorOutros;  // counted in the total by the descendants

  zyl::Currency GetValor() const override { return Valor; }
  void SetValor(zyl::Currency valor) override { Valor = valor; }
  zyl::Currency GetValorSemFinanceiro() const override { return ValorSemFinanceiro; }
  void SetValorSemFinanceiro(zyl::Currency valor) override { ValorSemFinanceiro = valor; }
  int32_t GetIdRegistro() const override { return IdRegistro; }
  void SetIdRegistro(int32_t idRegistro) override { IdRegistro = idRegistro; }
  int32_t GetIdPeriodo() const override { return IdPeriodo; }
  void SetIdPeriodo(int32_t idPeriodo) override { IdPeriodo = idPeriodo; }

  // Every means of settlement minus the change.
  virtual zyl::Currency ValorTotal() const = 0;
  virtual std::string Historico() const = 0;
  // Valor - ValorTotal, rounded to cents.
  virtual zyl::Currency Saldo() const;
  // Completes a payment-form line before it is written (receipts name their order); nothing here.
  virtual void FillRegistro(TFormaRegistro& forma);
  // Zeroes Valor and ValorOutros.
  void Clear() override;
  std::string DescricaoOrigem() const { return DescricaoTipoOrigem(TipoOrigem); }
  // Writes one payment-form line under IdRegistro with the codes, the text and the amount (negative for money
  // going out), completed by FillRegistro.
  virtual void GravarFormaRegistro(uint8_t tipoForma, uint8_t tipoValor, const std::string& descricao,
                                   zyl::Currency valor);
  // The line (11, 17) "Recebimento sem financeiro" of ValorSemFinanceiro when it is positive.
  void RegistrarSemFinanceiro();
  // Reverses what was written under IdRegistro in the session company: refused, before any change, when a
  // cheque of the entry moved since or an instalment it created was (partly) received; otherwise its cheque
  // movements, cheques, postings and credit movements go, its lines lose their instalments and its
  // receivable documents become invalid. An IdRegistro of 0 reverses nothing.
  void Estornar() override;
  // Raises ZylException: writing the settlement is not available in this build.
  bool Save() override;
  // Copies every field above.
  void Assign(const TFinanceiroSobre& outro);
};

extern template class TFinanceiroSobre<IFinanceiro>;
extern template class TFinanceiroSobre<IRecebimento>;
extern template class TFinanceiroSobre<IRecebimentoPedido>;

using TFinanceiro = TFinanceiroSobre<IFinanceiro>;

// A financial record that settles nothing of its own (origin kind 0): what is settled without a financial
// entry, plus the other amounts, written as its one line.
class TFinanceiroSimples : public TFinanceiro {
public:
  TFinanceiroSimples() : TFinanceiro(0) {}
  // ValorSemFinanceiro + ValorOutros.
  zyl::Currency ValorTotal() const override { return ValorSemFinanceiro + ValorOutros; }
  std::string Historico() const override { return DescricaoOrigem(); }
  // RegistrarSemFinanceiro.
  bool Save() override;
};

}  // namespace vexa
