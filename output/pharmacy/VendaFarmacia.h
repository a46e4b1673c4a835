#pragma once

// The sales order of a pharmacy. Over the sales order it carries three satellites: the benefit authoriser
// (an agreement partner pre-authorised medicines at agreed prices and subsidies), the Farmácia Popular
// request (the programme pays the Ministry's share) and the controlled-medicine record. They change the
// items' prices and quantities and what the customer pays at the counter; the rest of the sale is an
// ordinary order. Its lines are TItemPedidoFarmacia.

#include "foundation/util/Currency.h"
#include "foundation/util/Exception.h"
#include "orders/kinds/PedidoVenda.h"
#include "output/pharmacy/AutorizadorPBM.h"
#include "output/pharmacy/FarmaciaPopular.h"
#include "output/pharmacy/SaidaSNGPC.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vexa {

class IDocumentoFiscal;
class TItemPedidoFarmacia;

// What the items of a pharmacy sale ask of their order.
class IVendaFarmacia {
public:
  virtual ~IVendaFarmacia() = default;
  // Created on first use.
  virtual TAutorizadorPBM& Autorizador() = 0;
  virtual bool GetUsaPBM() const = 0;
  // On binds every item to the authoriser's lines, in item order.
  virtual void SetUsaPBM(bool valor) = 0;
  virtual int32_t GetIdComissionado() const = 0;
  virtual bool GetUsaFarmaciaPopular() const = 0;
  // A change re-reads the items' prices.
  virtual void SetUsaFarmaciaPopular(bool valor) = 0;
  virtual zyl::Currency GetTotalParcelaMS() const = 0;
  // Loaded for the order.
  virtual TSaidaSNGPC& SaidaSNGPC() = 0;
  // The authoriser when it exists; items ask this so that looking never creates one.
  virtual TAutorizadorPBM* AutorizadorExistente() const = 0;
};

class TVendaFarmacia : public TPedidoVenda, public IVendaFarmacia, public IVendaPBM, public IVendaFarmaciaPopular {
public:
  explicit TVendaFarmacia(zyl::TCreateKey key);
  ~TVendaFarmacia() override;

  int32_t IdFarmaciaPopular = 0;
  zyl::Currency TotalFarmaciaPopular;
  zyl::Currency TotalParcelaMS;
  zyl::Currency TotalParcelaPaciente;
  zyl::Currency TotalPrazoPBM;
  zyl::Currency TotalSubsidioPBM;
  bool TemControlado = false;

  // ---- overrides of the order ----
  void Initialize() override;
  // Logged, the controlled-medicine record bound to the order's row, then the order's save; the satellites
  // are written inside it (GravarComplementos).
  bool Save() override;
  // The order's load, the Farmácia Popular request, then the benefit transaction; one found switches the
  // benefit on and binds the stored lines as they are.
  void Load(int64_t id) override;
  double ValorTerceiros() const override;
  double ValorAReceber() const override;
  void GravarCamposExtras(zyl::IQueryBuilder& builder) override;
  void CarregarCamposExtras(zyl::IDataSet& dataSet) override;
  void ExcluirComplementos() override;
  void GravarComplementos() override;
  void SetStatus(uint8_t status) override;
  void SomarItem(TItemPedido& item) override;
  void ZerarTotais() override;
  void AdicionarItem(std::unique_ptr<TItemPedido> item) override;
  void RemoverItem(TItemPedido& item) override;
  bool PodeAlterar(TItemPedido& item) override;
  void LimitarPrecoItem(TItemPedido& item, double& valor) override;
  void AtribuirCliente(std::unique_ptr<TCliente> cliente) override;
  void DocumentoFiscalEmitido(IDocumentoFiscal& documento) override;
  void CancelarRegistro() override;
  bool PodeRegistrar(std::string& mensagem) override;
  bool EmiteDocumentoFiscal() override;
  void Limpar() override;
  void CalcularTotais() override;
  void AtualizarValorReceber() override;
  void AssignTo(zyl::TActiveRecord& target) const override;

  // ---- IVendaFarmacia ----
  TAutorizadorPBM& Autorizador() override;
  bool GetUsaPBM() const override { return usaPBM_; }
  void SetUsaPBM(bool valor) override;
  int32_t GetIdComissionado() const override { return IdComissionado; }
  bool GetUsaFarmaciaPopular() const override { return usaFarmaciaPopular_; }
  void SetUsaFarmaciaPopular(bool valor) override;
  zyl::Currency GetTotalParcelaMS() const override { return TotalParcelaMS; }
  TSaidaSNGPC& SaidaSNGPC() override;
  TAutorizadorPBM* AutorizadorExistente() const override { return autorizador_.get(); }

  // ---- IVendaPBM ----
  std::vector<IItemPBM*> ItensPBM() override;

  // ---- IVendaFarmaciaPopular ----
  std::vector<IItemFarmaciaPopular*> ItensFarmaciaPopular() override;
  // The first item of that Farmácia Popular barcode; ERecordNotFound "Produto não encontrado! Código de
  // barras: %s" when none has it.
  IItemFarmaciaPopular* ItemPorCodigoBarras(const std::string& codigoBarras) override;
  // The order's update; nested inside an update already running, the outer one goes on.
  void BeginUpdate() override;
  void EndUpdate() override;

  // ---- the sale's own ----
  // The request, read for IdFarmaciaPopular when the one in memory has no id.
  TFarmaciaPopular& FarmaciaPopular();
  // The controlled-medicine record as it is, without loading.
  TSaidaSNGPC& SaidaSNGPCAtual() { return *saidaSNGPC_; }
  // The down payment the condition asks of what the customer pays (see the source).
  void AjustarEntrada();
  // The item bound to the first benefit line of its product (unit price the line's gross); no quantity check.
  void BuscarLinhaPBM(TItemPedidoFarmacia& item);
  // The net total rounded, less the Ministry's share and the agreement's subsidy and credit prices.
  zyl::Currency ValorCliente() const;

private:
  std::unique_ptr<TSaidaSNGPC> saidaSNGPC_;
  std::unique_ptr<TFarmaciaPopular> farmaciaPopular_;
  std::unique_ptr<TAutorizadorPBM> autorizador_;
  bool usaPBM_ = false;
  bool usaFarmaciaPopular_ = false;
  bool vinculandoCarga_ = false;  // Load is binding the stored lines
  int atualizacoes_ = 0;
  bool atualizacaoExterna_ = false;
};

}  // namespace vexa
