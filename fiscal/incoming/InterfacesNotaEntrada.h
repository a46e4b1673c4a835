#pragma once

// What the items of an incoming invoice ask of the invoice they belong to: its identity and state, the
// parties, the warehouse, whether it moves stock, the charges it includes and where the parties are. The
// invoice answers it; item tests answer it with a small fake.

#include "foundation/util/DateTime.h"

#include <cstdint>
#include <string>

namespace vexa {

class TCliente;
class TContribuinte;
class TFornecedor;
class TGrupoPisCofinsColecao;
class TNaturezaOperacaoEnt;

// Stored in upper case ("ABERTA", "CONCLUIDA"...).
enum class TSituacaoNotaEntrada : uint8_t { Aberta, Concluida, Cancelada, Estornada, Estorno, Aguardando };
// The purpose of the supplier's document, as the fiscal component numbers it (stored by name).
enum class TFinalidadeNotaEntrada : uint8_t { fnNormal, fnComplementar, fnAjuste, fnDevolucao };

std::string TextoSituacaoNotaEntrada(TSituacaoNotaEntrada situacao);
// Case ignored; an unknown text reads as Aberta.
TSituacaoNotaEntrada SituacaoNotaEntradaDoTexto(const std::string& texto);
std::string TextoFinalidadeNotaEntrada(TFinalidadeNotaEntrada finalidade);
// An unreadable text reads as fnNormal.
TFinalidadeNotaEntrada FinalidadeNotaEntradaDoTexto(const std::string& texto);

class INotaFiscalEntrada {
public:
  virtual ~INotaFiscalEntrada() = default;
  virtual int32_t GetIdNota() const = 0;
  virtual int32_t GetNota() const = 0;
  virtual TSituacaoNotaEntrada GetSituacao() const = 0;
  virtual int32_t GetOrigem() const = 0;
  // True for a "SAIDA" invoice.
  virtual bool GetEntradaSaida() const = 0;
  virtual zyl::TDateTime GetDataChegada() const = 0;
  virtual TNaturezaOperacaoEnt& GetNatureza() = 0;
  virtual TGrupoPisCofinsColecao& GetGrupoPisCofins() = 0;
  virtual int32_t GetIdFornecedor() const = 0;
  virtual int32_t GetIdDestinatario() const = 0;
  virtual TFornecedor& GetFornecedor() = 0;
  virtual TCliente& GetDestinatario() = 0;
  virtual int32_t GetIdAlmoxarifado() const = 0;
  // Concluded (or reversed), the nature moves stock and the goods are in hand.
  virtual bool MovimentaEstoque() = 0;
  virtual bool MovimentaEstoqueContabil() = 0;
  virtual bool GetIPIIncluso() const = 0;
  virtual bool GetFreteNotaInclusoICMS() const = 0;
  virtual bool GetSeguroIncluso() const = 0;
  virtual std::string UFEmpresa() = 0;
  virtual std::string UFFornecedor() = 0;
  // The company's granted-credit flag.
  virtual bool CreditoOutorgado() = 0;
  virtual TContribuinte& Contribuinte() = 0;
  virtual bool OperacaoInterestadual() = 0;
  virtual TFinalidadeNotaEntrada GetFinalidade() const = 0;
  // Every item recomputes its taxes, costs and totals (a new invoice only).
  virtual void Recalcular() = 0;
};

}  // namespace vexa
