#pragma once

// The receipt of a purchase return (origin kind 18): what the supplier gives back for the goods returned.
// Besides a receipt's means it counts what moved no money, the instalments abated from payables and the credit
// the supplier grants, and writes a line for each.

#include "finance/receivables/Recebimento.h"

namespace vexa {

// A receipt and the orders' return receipt at once; the financial operations of both ports are this one's.
class TRecebimentoDevolucao : public TRecebimento, public IRecebimentoDevolucao {
public:
  TRecebimentoDevolucao();

  zyl::Currency ValorSemMovimento;
  zyl::Currency ValorParcelasAbatidas;
  zyl::Currency ValorCreditoConcedido;
  int32_t Nota = 0;  // the entry invoice's number
  std::string NomeFornecedor;

  // EValidationError "Nenhum valor foi informado!" when ValorTotal is not above 0.
  void Validate() const;
  // A receipt's total plus the abated instalments, the amount without movement and the credit granted.
  zyl::Currency ValorTotal() const override;
  // "Devolução de compra nr: %.6d da Nota de entrada nr: %.6d [%s]" with the order, the invoice and the
  // supplier's name.
  std::string Historico() const override;
  // The origin's long name, " FORNECEDOR: ", the supplier id in 5 digits, "-" and its name.
  std::string HistoricoFornecedor() const;
  // Validate, the receipt's writing, then (11, 17) "Sem Movimento financeiro", (8, 14) "Parcelas abatidas"
  // and (5, 11) "Crédito concedido" with the supplier's credit movement of kind 5.
  bool Save() override;
  void Clear() override;

  // IRecebimentoDevolucao
  void SetIdPedido(int32_t idPedido) override { IdPedido = idPedido; }
  void SetNota(int32_t nota) override { Nota = nota; }
  void SetData(zyl::TDateTime data) override { DataMovimento = data; }
  void SetIdFornecedor(int32_t idFornecedor) override { IdFornecedor = idFornecedor; }
  void SetNomeFornecedor(const std::string& nome) override { NomeFornecedor = nome; }
  std::unique_ptr<IRecebimentoDevolucao> Copiar() const override;

  // IFinanceiro, reached through either port.
  zyl::Currency GetValor() const override { return Valor; }
  void SetValor(zyl::Currency valor) override { Valor = valor; }
  zyl::Currency GetValorSemFinanceiro() const override { return ValorSemFinanceiro; }
  void SetValorSemFinanceiro(zyl::Currency valor) override { ValorSemFinanceiro = valor; }
  int32_t GetIdRegistro() const override { return IdRegistro; }
  void SetIdRegistro(int32_t idRegistro) override { IdRegistro = idRegistro; }
  int32_t GetIdPeriodo() const override { return IdPeriodo; }
  void SetIdPeriodo(int32_t idPeriodo) override { IdPeriodo = idPeriodo; }
  void Estornar() override { TRecebimento::Estornar(); }
};

}  // namespace vexa
