#pragma once

// The communication-services invoice (NFCom, model 62) as the component holds it: identification,
// issuer, recipient, subscriber, substitution, items with their taxes, totals, invoice and additional
// texts, with the authority's protocol once authorised. Codes are kept as the layout's numbers; the
// units, CSTs and the like are ordinals that the writer turns into the layout's texts.

#include "platform/nfe/NFe.h"

#include <cstdint>
#include <string>
#include <vector>

namespace nfe {

inline constexpr const char* NFComNamespace = "http://www.portalfiscal.inf.br/nfcom";

struct TNFComIde {
  int32_t cUF = 0;
  int32_t tpAmb = 2;
  int32_t mod = 62;
  int32_t serie = 1;
  int32_t nNF = 0;
  int32_t cNF = 0;
  int32_t cDV = 0;
  double dhEmi = 0;
  int32_t tpEmis = 1;
  int32_t nSiteAutoriz = 0;
  int32_t cMunFG = 0;
  int32_t finNFCom = 0;  // 0 normal, 1 substitution, 2 adjustment
  int32_t tpFat = 0;     // 0 normal, 1 centralised, 2 co-billing
  std::string verProc;
  // Prepaid, network-sharing and entry-note flags: 1 writes the tag, 0 leaves it out.
  int32_t indPrePago = 0;
  int32_t indCessaoMeiosRede = 0;
  int32_t indNotaEntrada = 0;
  double dhCont = 0;
  std::string xJust;

  bool operator==(const TNFComIde&) const = default;
};

struct TNFComEndereco {
  std::string xLgr, nro, xCpl, xBairro;
  int32_t cMun = 0;
  std::string xMun;
  int32_t CEP = 0;
  std::string UF, fone, email;

  bool operator==(const TNFComEndereco&) const = default;
};

struct TNFComEmit {
  std::string CNPJ, IE, xNome, xFant;
  TNFComEndereco enderEmit;

  bool operator==(const TNFComEmit&) const = default;
};

struct TNFComDest {
  std::string xNome;
  std::string CNPJCPF;  // CNPJ for 14 characters, else CPF
  TIndIEDest indIEDest = TIndIEDest::inNaoContribuinte;
  std::string IE, IM;
  TNFComEndereco enderDest;

  bool operator==(const TNFComDest&) const = default;
};

// The subscriber group; written when Informado.
struct TNFComAssinante {
  bool Informado = false;
  std::string iCodAssinante;
  int32_t tpAssinante = 0;
  int32_t tpServUtil = 0;
  std::string nContrato;
  double dContratoIni = 0, dContratoFim = 0;
  std::string NroTermPrinc;
  int32_t cUFPrinc = 0;

  bool operator==(const TNFComAssinante&) const = default;
};

// The paper document a substitution refers to.
struct TNFComGNF {
  std::string CNPJ;
  int32_t mod = 21;
  std::string serie;
  int32_t nNF = 0;
  double CompetEmis = 0;
  std::string hash115;

  bool operator==(const TNFComGNF&) const = default;
};

// The substitution group; written when it names a key or a paper document's CNPJ.
struct TNFComSub {
  std::string chNFCom;
  TNFComGNF gNF;
  int32_t motSub = 0;

  bool operator==(const TNFComSub&) const = default;
};

struct TNFComProd {
  int32_t cClass = 0;
  std::string cProd, xProd;
  int32_t uMed = 3;  // 0 minute, 1 MB, 2 GB, 3 unit
  double qFaturada = 0, vItem = 0, vDesc = 0, vOutro = 0, vProd = 0;

  bool operator==(const TNFComProd&) const = default;
};

// ICMS: CST ordinal 0 "00", 1 "20", 2 "40", 3 "41", 4 "51", 5 "90", 6 substitution ("60"); the amounts
// only when pICMS > 0.
struct TNFComICMS {
  int32_t CST = 5;
  double vBC = 0, pICMS = 0, vICMS = 0;

  bool operator==(const TNFComICMS&) const = default;
};

// PIS or COFINS: CST ordinal 0 "01", 1 "02", 2 "06", 3 "07", 4 "08", 5 "09", 6 "49"; the amounts only
// when the rate > 0.
struct TNFComContribuicao {
  int32_t CST = 6;
  double vBC = 0, Aliquota = 0, Valor = 0;

  bool operator==(const TNFComContribuicao&) const = default;
};

// FUST or FUNTTEL; written when the rate > 0.
struct TNFComFundo {
  double vBC = 0, Aliquota = 0, Valor = 0;

  bool operator==(const TNFComFundo&) const = default;
};

struct TNFComRetTrib {
  double vRetPIS = 0, vRetCofins = 0, vRetCSLL = 0, vBCIRRF = 0, vIRRF = 0;

  bool operator==(const TNFComRetTrib&) const = default;
};

struct TNFComImposto {
  TNFComICMS ICMS;
  TNFComContribuicao PIS, COFINS;
  TNFComFundo FUST, FUNTTEL;
  TNFComRetTrib retTrib;

  bool operator==(const TNFComImposto&) const = default;
};

struct TNFComDet {
  int32_t nItem = 0;
  TNFComProd prod;
  TNFComImposto imposto;

  bool operator==(const TNFComDet&) const = default;
};

struct TNFComTotal {
  double vProd = 0, vBC = 0, vICMS = 0, vICMSDeson = 0, vFCP = 0, vCOFINS = 0, vPIS = 0, vFUNTTEL = 0, vFUST = 0,
         vRetPIS = 0, vRetCofins = 0, vRetCSLL = 0, vIRRF = 0, vDesc = 0, vOutro = 0, vNF = 0;

  bool operator==(const TNFComTotal&) const = default;
};

// The invoice group; written when Informado.
struct TNFComFat {
  bool Informado = false;
  double CompetFat = 0;  // written as its year and month
  double dVencFat = 0, dPerUsoIni = 0, dPerUsoFim = 0;
  std::string codBarras, codDebAuto, codBanco, codAgencia;
  TNFComEndereco enderCorresp;  // written when it has a street
  std::string urlQRCodePIX;     // the PIX group, when set

  bool operator==(const TNFComFat&) const = default;
};

struct TNFComInfAdic {
  std::string infAdFisco;
  std::string infCpl;

  bool operator==(const TNFComInfAdic&) const = default;
};

struct TNFCom {
  std::string versao = "1.00";
  std::string Id;  // "NFCom" + the key
  TNFComIde ide;
  TNFComEmit emit;
  TNFComDest dest;
  TNFComAssinante assinante;
  TNFComSub gSub;
  std::vector<TNFComDet> det;
  TNFComTotal total;
  TNFComFat gFat;
  TNFComInfAdic infAdic;
  std::string Signature;       // as read, kept to rewrite the same bytes
  TProtNFe protNFCom;          // written (as nfcomProc) when nProt or cStat is set; chNFe holds chNFCom
  int32_t fusoHorario = -180;  // minutes from UTC of the date-times

  // The 44-digit key of Id (empty when Id is not "NFCom" + 44 digits).
  std::string Chave() const;

  bool operator==(const TNFCom&) const = default;
};

// The document as XML: "NFCom", or "nfcomProc" with protNFCom when authorised.
std::string WriteXmlNFCom(const TNFCom& nfcom);
// The document of an "NFCom" or "nfcomProc" text; XmlError when it is neither.
TNFCom ReadXmlNFCom(const std::string& xml);

}  // namespace nfe
