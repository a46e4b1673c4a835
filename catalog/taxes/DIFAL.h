#pragma once

// The interstate rate difference (DIFAL) an item owes to the destination state: the detail of the
// part already collected and of the part due, and the amount left to collect. The item's tax record
// stores it; incoming-invoice items fill and compute it.

namespace vexa {

// One side of the DIFAL computation. Amounts and rates in percent, as doubles.
class TDetalheDIFAL {
public:
  double pICMSOrigem = 0;     // ICMS rate of the origin state
  double vICMSOrigem = 0;     // ICMS of the origin state
  double TotalOperacao = 0;   // noted by incoming invoices; no formula here reads it
  double pFCP = 0;            // poverty-fund rate of the destination
  double pICMSDestino = 0;    // ICMS rate of the destination state
  double vICMSDestino = 0;    // ICMS of the destination state
  double vBCST = 0;           // substitution base
  double OutrosEncargos = 0;  // other charges
  double ValorOperacao = 0;
  double pRedBCOrigem = 0;    // base reduction in the origin state
  double pRedBCDestino = 0;   // base reduction in the destination state
  double vRedBCOrigem = 0;    // reduction amount in the origin state
  double vBCDestinoRed = 0;   // reduced destination base
  double vRedBCDestino = 0;   // reduction amount in the destination state
  double vBCSemICMS = 0;      // base without ICMS
  double vBCOrigemAjust = 0;  // adjusted origin base
  double vBCDestino = 0;      // destination base

  void Assign(const TDetalheDIFAL& outro) { *this = outro; }
  bool operator==(const TDetalheDIFAL&) const = default;

  // pICMSOrigem reduced by the origin's base reduction.
  double AliquotaEfetivaOrigem() const;
  // The origin ICMS on the base grossed up with its own rate, rounded to cents; 0 when the rate
  // leaves nothing to gross up by (100% or more).
  double ValorICMSOrigem() const;
  double AliquotaDestinoComFCP() const { return pICMSDestino + pFCP; }
  double BaseCalculo() const { return ValorOperacao + OutrosEncargos; }
};

class TDIFALRecolhido : public TDetalheDIFAL {};
class TDIFALDevido : public TDetalheDIFAL {};

class TDIFAL {
public:
  TDIFALRecolhido Recolhido;
  TDIFALDevido Devido;
  bool Aplicar = false;            // the item has DIFAL
  bool Manual = false;             // typed by the user
  bool GrupoSubstituicao = false;  // the item's ICMS group is a substitution kind
  double ValorRecolhido = 0;
  double ValorDevido = 0;

  void Assign(const TDIFAL& outro) { *this = outro; }
  bool operator==(const TDIFAL&) const = default;

  // Due minus collected, rounded to cents; a negative amount is 0 when the company's parameter
  // DIFAL_IgnoraNEGATIVO says so.
  double ValorRecolher() const;
};

}  // namespace vexa
