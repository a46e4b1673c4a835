#pragma once

// An NF-e item (det) with its product (prod) and tax group, and the recipient (dest) with its address
// (enderDest): the parts the catalogue also reads when an entry invoice creates customers and products.
// Plain values named after the layout's tags; an optional text or amount is absent when empty or 0.

#include "platform/nfe/Codes.h"
#include "platform/nfe/Imposto.h"

#include <cstdint>
#include <string>
#include <vector>

namespace nfe {

// A batch of a traced product (rastro).
struct TRastro {
  std::string nLote;
  double qLote = 0;
  double dFab = 0;  // date
  double dVal = 0;  // date
  std::string cAgreg;

  bool operator==(const TRastro&) const = default;
};

// A new vehicle sold (veicProd); written when chassi is set.
struct TVeicProd {
  std::string tpOp, chassi, cCor, xCor, pot, cilin, pesoL, pesoB, nSerie, tpComb, nMotor, CMT, dist, anoMod, anoFab,
      tpPint, tpVeic, espVeic, VIN, condVeic, cMod, cCorDENATRAN, lota, tpRest;

  bool operator==(const TVeicProd&) const = default;
};

// A medicine (med); written when cProdANVISA is set.
struct TMed {
  std::string cProdANVISA;
  std::string xMotivoIsencao;
  double vPMC = 0;  // maximum consumer price

  bool operator==(const TMed&) const = default;
};

// One origin of a fuel's content (origComb).
struct TOrigComb {
  int32_t indImport = 0;  // 0 national, 1 imported
  int32_t cUFOrig = 0;
  double pOrig = 0;

  bool operator==(const TOrigComb&) const = default;
};

// A fuel (comb); written when cProdANP is set.
struct TComb {
  std::string cProdANP;
  std::string descANP;
  std::string CODIF;
  double qTemp = 0;  // quantity at ambient temperature
  std::string UFCons;
  double pGLP = 0, pGNn = 0, pGNi = 0, vPart = 0;  // LPG and natural gas shares, starting price
  double pBio = 0;                                 // biofuel share
  std::vector<TOrigComb> origComb;

  bool operator==(const TComb&) const = default;
};

struct TProd {
  std::string cProd;  // the issuer's product code
  std::string cEAN;   // GTIN, or "SEM GTIN"
  std::string xProd;
  std::string NCM;
  std::string CEST;
  std::string cBenef;
  std::string EXTIPI;
  std::string CFOP;
  std::string uCom;  // commercial unit
  double qCom = 0;
  double vUnCom = 0;
  double vProd = 0;
  std::string cEANTrib;
  std::string uTrib;  // taxable unit
  double qTrib = 0;
  double vUnTrib = 0;
  double vFrete = 0;
  double vSeg = 0;
  double vDesc = 0;
  double vOutro = 0;   // other charges
  int32_t indTot = 1;  // 1: vProd counts in the total
  std::string xPed;
  std::string nItemPed;
  std::vector<TRastro> rastro;
  TVeicProd veicProd;
  TMed med;
  TComb comb;

  bool operator==(const TProd&) const = default;
};

struct TItemNFe {
  int32_t nItem = 0;
  TProd Prod;
  TImposto Imposto;
  double pDevol = 0;  // impostoDevol: returned share and its IPI
  double vIPIDevol = 0;
  std::string infAdProd;

  bool operator==(const TItemNFe&) const = default;
};

struct TEnderDest {
  std::string xLgr;
  std::string nro;
  std::string xCpl;
  std::string xBairro;
  int32_t cMun = 0;  // IBGE city code
  std::string xMun;
  std::string UF;
  int32_t CEP = 0;
  int32_t cPais = 0;
  std::string xPais;
  std::string fone;

  bool operator==(const TEnderDest&) const = default;
};

struct TDest {
  std::string CNPJCPF;
  std::string idEstrangeiro;  // a foreign buyer's document, in place of CNPJCPF
  std::string xNome;
  TEnderDest EnderDest;
  TIndIEDest indIEDest = TIndIEDest::inNaoContribuinte;
  std::string IE;
  std::string ISUF;
  std::string IM;
  std::string email;

  bool operator==(const TDest&) const = default;
};

}  // namespace nfe
