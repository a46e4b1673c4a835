#pragma once

// The parts of an NF-e that the catalogue reads when an entry invoice creates customers and products:
// an item (det) with its product (prod) and tax group, and the recipient (dest) with its address
// (enderDest). Plain values named after the layout's tags.

#include "platform/nfe/Codes.h"
#include "platform/nfe/Imposto.h"

#include <cstdint>
#include <string>

namespace nfe {

struct TProd {
  std::string cProd;  // the issuer's product code
  std::string cEAN;   // GTIN, or "SEM GTIN"
  std::string xProd;
  std::string NCM;
  std::string CEST;
  std::string CFOP;
  std::string uCom;  // commercial unit
  double qCom = 0;
  double vUnCom = 0;
  std::string uTrib;  // taxable unit
  double qTrib = 0;
  double vOutro = 0;  // other charges
};

struct TItemNFe {
  int32_t nItem = 0;
  TProd Prod;
  TImposto Imposto;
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
};

struct TDest {
  std::string CNPJCPF;
  std::string xNome;
  TEnderDest EnderDest;
  TIndIEDest indIEDest = TIndIEDest::inNaoContribuinte;
  std::string IE;
  std::string IM;
};

}  // namespace nfe
