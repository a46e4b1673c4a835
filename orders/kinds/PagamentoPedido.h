#pragma once

// A payment of an order kind: finance's payment of that origin kind, from the registry, with the kind's own
// part plugged in as its extension. Every call reaches finance's payment, so the kind's amount, credit step
// and after-save steps run the same whether a caller holds this object or finance's.

#include "orders/ServicosFinanceiros.h"

#include <cstdint>
#include <memory>
#include <string>

namespace vexa {

class TPagamentoPedido : public IPagamento, protected IExtensaoPagamento {
public:
  // Finance's payment of that origin kind, extended by this object.
  explicit TPagamentoPedido(uint8_t tipoOrigem);
  ~TPagamentoPedido() override;
  TPagamentoPedido(const TPagamentoPedido&) = delete;
  TPagamentoPedido& operator=(const TPagamentoPedido&) = delete;

  // Finance's payment under this one.
  IPagamento& Base() const { return *base_; }

  // ---- IFinanceiro and IPagamento, all forwarded ----
  zyl::Currency GetValor() const override { return base_->GetValor(); }
  void SetValor(zyl::Currency valor) override { base_->SetValor(valor); }
  zyl::Currency GetValorSemFinanceiro() const override { return base_->GetValorSemFinanceiro(); }
  void SetValorSemFinanceiro(zyl::Currency valor) override { base_->SetValorSemFinanceiro(valor); }
  int32_t GetIdRegistro() const override { return base_->GetIdRegistro(); }
  void SetIdRegistro(int32_t idRegistro) override { base_->SetIdRegistro(idRegistro); }
  int32_t GetIdPeriodo() const override { return base_->GetIdPeriodo(); }
  void SetIdPeriodo(int32_t idPeriodo) override { base_->SetIdPeriodo(idPeriodo); }
  // The base's clear; the kinds clear their own amounts too.
  void Clear() override { base_->Clear(); }
  void Estornar() override { base_->Estornar(); }
  bool Save() override { return base_->Save(); }
  int32_t GetIdPessoa() const override { return base_->GetIdPessoa(); }
  void SetIdPessoa(int32_t idPessoa) override { base_->SetIdPessoa(idPessoa); }
  std::string GetNomePessoa() const override { return base_->GetNomePessoa(); }
  void SetNomePessoa(const std::string& nome) override { base_->SetNomePessoa(nome); }
  int32_t GetIdPedido() const override { return base_->GetIdPedido(); }
  void SetIdPedido(int32_t idPedido) override { base_->SetIdPedido(idPedido); }
  std::string GetHistorico() const override { return base_->GetHistorico(); }
  void SetHistorico(const std::string& historico) override { base_->SetHistorico(historico); }
  zyl::Currency ValorTotal() const override { return base_->ValorTotal(); }
  zyl::Currency Saldo() const override { return base_->Saldo(); }
  void GravarFormaRegistro(uint8_t tipoForma, uint8_t tipoValor, const std::string& descricao,
                           zyl::Currency valor) override {
    base_->GravarFormaRegistro(tipoForma, tipoValor, descricao, valor);
  }
  void RegistrarCreditoFornecedor() override { base_->RegistrarCreditoFornecedor(); }
  zyl::Currency GetSaldoCredito() const override { return base_->GetSaldoCredito(); }
  void SetSaldoCredito(zyl::Currency saldo) override { base_->SetSaldoCredito(saldo); }
  zyl::TDateTime GetDataMovimento() const override { return base_->GetDataMovimento(); }
  void SetDataMovimento(zyl::TDateTime data) override { base_->SetDataMovimento(data); }
  // The extension stays this object's.
  void SetExtensao(IExtensaoPagamento*) override {}

protected:
  // ---- the kind's part; by default nothing ----
  zyl::Currency ValorAdicional() const override { return {}; }
  bool RegistrarCreditoFornecedor(IPagamento&) override { return false; }
  void AposGravar(IPagamento&) override {}

private:
  std::unique_ptr<IPagamento> base_;
};

}  // namespace vexa
