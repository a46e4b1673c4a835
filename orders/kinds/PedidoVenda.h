#pragma once

// The sales order: the order kind that sells to a customer and is settled at the cash register. Over the
// order base it checks the sale against its condition and customer, turns the instalment plan into the
// receivables of its receipt (keeping a PIX charge already issued unless the user has it cancelled), keeps
// the coupon and dispatch columns, the quotes it was made from and the rental contract of rental items, and
// announces a finished sale with TEventoVendaFinalizada.

#include "foundation/util/EventBus.h"
#include "orders/ServicosFinanceiros.h"
#include "orders/items/DescontoPorClasse.h"
#include "orders/kinds/Locacao.h"
#include "orders/kinds/Pedido.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vexa {

class TCondicional;
class TPedidoVenda;

// Published on the process's bus when a sale is finished; the sale is not owned.
class TEventoVendaFinalizada : public zyl::TEvent {
  ZYL_EVENT_CLASS(TEventoVendaFinalizada, zyl::TEvent)
public:
  explicit TEventoVendaFinalizada(TPedidoVenda& pedido) : Pedido(pedido) {}
  TPedidoVenda& Pedido;
};

// A sales order as the order items, the fiscal note of an order and the cash register use it.
class IPedidoVenda : public virtual IPedido {
public:
  virtual TCliente& GetCliente() = 0;
  virtual const std::string& GetClienteNome() const = 0;
  // The receipt, with the condition's finalisers, the customer and the available credit.
  virtual IRecebimentoPedido& PrepararRecebimento() = 0;
  virtual bool MovimentaFinanceiro() = 0;
  // The customer's name and CPF/CNPJ.
  virtual void GetNomeDocumentoCliente(std::string& nome, std::string& documento) = 0;
  // The order's date and time.
  virtual zyl::TDateTime GetData() const = 0;
  virtual void SetClienteNome(const std::string& nome) = 0;
  virtual void GetIdentBeneficiario(TIdentBeneficiario& beneficiario) const = 0;
  virtual void SetIdentBeneficiario(const TIdentBeneficiario& beneficiario) = 0;
};

class TPedidoVenda : public TPedido, public IPedidoVenda {
public:
  // Out of line: the sale owns records of classes declared only here.
  explicit TPedidoVenda(zyl::TCreateKey key);
  ~TPedidoVenda() override;

  // ---- columns of TVdaPedido ----
  int32_t NumeroCaixa = 0;  // the register terminal of the fiscal coupon; read, never written
  int32_t NumeroCOO = 0;    // the coupon's operation counter; read, never written
  int32_t Cupom = 0;        // the fiscal coupon number
  int32_t IdVendedorExterno = 0;
  int32_t Expedicao_IdForma = 0;
  bool Expedicao_Controla = false;  // as read; the save writes ControlaExpedicao
  std::string Expedicao_Situacao;   // read only: other modules write it

  // ---- overrides of the order ----
  void Initialize() override;
  // The conditional being invoiced is closed first, in the same transaction as the order's save.
  bool Save() override;
  void LoadFromDataSet(zyl::IDataSet& dataSet) override;
  // The sale checks; messages go to the user and are not raised.
  bool Validate() override;
  std::unique_ptr<IFinanceiro> CriarFinanceiro() override;
  void GravarCamposExtras(zyl::IQueryBuilder& builder) override;
  void CarregarFinanceiro() override;
  // The receipt's order id, then the order's payment lines rewritten.
  void GravarFinanceiro() override;
  // The delivery address, then GravarLocacao.
  void GravarEntrega() override;
  // The base's step, the quotes closed, then TEventoVendaFinalizada.
  void Finalizar() override;
  // The base's step, then the receipt rebuilt from the instalment plan.
  void AplicarPrecoAtacado() override;
  // From a sales order also the coupon, the register number and the COO.
  void CopiarDe(const TPedido& outro) override;
  // The base's step; with finaliser bit 2 and a centralised register, the cash amount is what the other
  // forms leave of the net total.
  void AtualizarValorReceber() override;
  void AssignTo(zyl::TActiveRecord& target) const override;
  void ZerarTotaisClasse() override;
  void SomarItemClasse(TItemPedido& item) override;

  // ---- IPedidoVenda ----
  TCliente& GetCliente() override { return TPedido::GetCliente(); }
  const std::string& GetClienteNome() const override { return TPedido::GetClienteNome(); }
  IRecebimentoPedido& PrepararRecebimento() override;
  bool MovimentaFinanceiro() override { return TPedido::MovimentaFinanceiro(); }
  void GetNomeDocumentoCliente(std::string& nome, std::string& documento) override;
  zyl::TDateTime GetData() const override { return Data; }
  void SetClienteNome(const std::string& nome) override { TPedido::SetClienteNome(nome); }
  void GetIdentBeneficiario(TIdentBeneficiario& beneficiario) const override { beneficiario = Beneficiario; }
  void SetIdentBeneficiario(const TIdentBeneficiario& beneficiario) override { Beneficiario = beneficiario; }

  // ---- the sale's own ----
  // The customer's credit balance; 0 for the default customer identified by a loyalty document or phone.
  double CreditoDisponivel();
  // Delivery kind 1, or a nature of operation type 15 or 19.
  bool ControlaExpedicao();
  // Some active item's product belongs to a rental group.
  bool TemItensLocacao() const;
  // The rental contract, created on first use and read again for this order when it holds another's.
  TLocacao& GetLocacao();
  // With rental items, the contract saved under the order's id.
  void GravarLocacao();
  std::vector<int32_t> GetIdsOrcamentos() const { return idsOrcamentos_; }
  void SetIdsOrcamentos(std::vector<int32_t> ids) { idsOrcamentos_ = std::move(ids); }
  // The conditional sale this order invoices (the order takes it); null for none.
  void SetCondicionalFaturado(std::unique_ptr<TCondicional> condicional);
  TCondicional* GetCondicionalFaturado() const { return condicional_.get(); }
  // The store-credit instalments of the receipt.
  const std::vector<TParcelaCrediario>& GetCrediario();
  TDescontosPorClasse& GetDescontosPorClasse();
  // The financial record as the order's receipt.
  IRecebimentoPedido& Recebimento();

private:
  std::vector<int32_t> idsOrcamentos_;
  std::unique_ptr<TLocacao> locacao_;
  std::unique_ptr<TCondicional> condicional_;
  std::unique_ptr<TDescontosPorClasse> descontosClasse_;
};

}  // namespace vexa
