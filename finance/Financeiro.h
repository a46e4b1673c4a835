#pragma once

// The base of receipts and payments: the origin kind, the amount to settle, the register entry and period
// they are posted under and whether cash goes through the register. This build holds the amounts in
// memory; writing and reversing postings belong to the classes that complete it.

#include "orders/ServicosFinanceiros.h"

#include <cstdint>
#include <string>

namespace vexa {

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
  zyl::TDateTime DataMovimento;  // the clock's today at construction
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
  // Zeroes Valor and ValorOutros.
  void Clear() override;
  std::string DescricaoOrigem() const { return DescricaoTipoOrigem(TipoOrigem); }
  // Raises ZylException: reversing postings is not available in this build.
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

}  // namespace vexa
