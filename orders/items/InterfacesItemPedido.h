#pragma once

// How the rest of the system reads an order line without knowing its class: commissions read its order and
// movement, fiscal documents and incoming invoices read its amounts and taxes. Order items answer both;
// incoming-invoice items answer IItemPedido as well.

#include <cstdint>

namespace vexa {

class TGrupoPisCofins;
class TTributacaoItem;

class IItemPedido {
public:
  virtual ~IItemPedido() = default;
  // The company and id of the line's order (0 outside an order).
  virtual int32_t GetEmpresaPedido() const = 0;
  virtual int32_t GetIdPedido() const = 0;
  // The line's stock movement; 0 until saved.
  virtual int32_t GetIdMovimento() const = 0;
  // The product is a service (product kind 1).
  virtual bool EhServico() = 0;
  virtual double GetQtde() const = 0;
  // Unit price, discount and increase as integers scaled by 10,000.
  virtual int64_t GetValorUnitarioEscalado() const = 0;
  virtual int64_t GetDescontoEscalado() const = 0;
  virtual int64_t GetAcrescimoEscalado() const = 0;
  // Gross plus increase less discount, never below 0.
  virtual double GetTotalLiquido() const = 0;
};

// An item with taxes: its tax record, its net value, the PIS/COFINS group of its product and its tax pass.
class ITributavel {
public:
  virtual ~ITributavel() = default;
  virtual TTributacaoItem& GetTributacao() = 0;
  virtual double GetTotalLiquido() const = 0;
  virtual TGrupoPisCofins& GetGrupoPisCofins() = 0;
  virtual void CalcularTributos() = 0;
};

}  // namespace vexa
