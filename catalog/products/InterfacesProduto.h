#pragma once

// How the rest of the system reads a product: order items, stock records, inventories and fiscal items see
// a product through these interfaces. TProduto answers all three; an order item answers IProduto for its
// product. Whoever hands one out keeps the object alive while it is used.

#include "catalog/products/GrupoProduto.h"
#include "catalog/products/UnidadeMedida.h"

#include <cstdint>
#include <string>

namespace vexa {

class TNCM;
class TCEST;
class IEstoqueProduto;
class TParticularidadesProduto;
struct TClasseParticularidades;

class IProdutoId {
public:
  virtual ~IProdutoId() = default;
  virtual int32_t GetIdProduto() const = 0;
};

class IProdutoPrecos : public virtual IProdutoId {
public:
  // The retail price.
  virtual double GetPreco() const = 0;
  // Sets the retail price as SetPrecoVarejo does (the margin follows).
  virtual void SetPreco(double preco) = 0;
  virtual int32_t GetIdProdutoPrincipal() const = 0;
  // Decimal places of the sale price.
  virtual int32_t GetDecimais() const = 0;
};

class IProduto : public virtual IProdutoId {
public:
  virtual int32_t GetIdProdutoPrincipal() const = 0;
  virtual std::string GetDescricao() const = 0;
  virtual TUndMedidaRec GetUnidadeMedida() const = 0;
  virtual TUndMedidaRec GetUnidadeTributada() const = 0;
  virtual std::string GetCodBarras() const = 0;
  // The NCM and CEST records, read from their registers on first use.
  virtual TNCM& GetNCM() = 0;
  virtual TCEST& GetCEST() = 0;
  virtual std::string GetClasseTributariaIbsCbs() const = 0;
  // The purpose of the product's group.
  virtual TFinalidadeGrupo GetTipoGrupo() = 0;
  virtual int32_t GetIdTributacao() const = 0;
  virtual bool GetAtivo() const = 0;
  virtual double GetPreco() const = 0;
  virtual bool GetFracionado() const = 0;
  virtual bool GetControlaLote() const = 0;
  virtual bool GetControlaFabricacao() const = 0;
  virtual bool GetControlaNumSerie() const = 0;
  virtual int32_t GetDecimais() const = 0;
  virtual TPesoRec GetPeso() const = 0;
  // The balances of the product in the default sale warehouse.
  virtual IEstoqueProduto& GetEstoque() = 0;
  // The product's particularities of that class, created and loaded on first request; an object of
  // another class is dropped first.
  virtual TParticularidadesProduto& ObterParticularidades(const TClasseParticularidades& classe) = 0;
  // The kind of the product's group.
  virtual TTipoProduto GetTipoProduto() = 0;
};

}  // namespace vexa
