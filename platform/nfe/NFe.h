#pragma once

// An NF-e or NFC-e of layout 4.00 as plain values named after the layout's tags: the groups of infNFe
// in their order, the supplementary QR code group, and the authorisation protocol once there is one.
// An optional group is written when its leading field is set; an optional text or amount when it is
// not empty or 0. Dates and date-times are day counts since 1899-12-30 with the time zone of dhEmi.

#include "platform/nfe/Item.h"

#include <cstdint>
#include <string>
#include <vector>

namespace nfe {

// A paper invoice (refNF, models 01/02) or a rural producer's invoice (refNFP, which adds IE).
struct TRefNF {
  int32_t cUF = 0;
  std::string AAMM;
  std::string CNPJCPF;
  std::string IE;  // refNFP only
  std::string mod;
  int32_t serie = 0;
  int32_t nNF = 0;

  bool operator==(const TRefNF&) const = default;
};

// A referenced document (NFref): an NF-e or CT-e key, a paper or producer's invoice, or a fiscal-printer coupon.
struct TNFRef {
  std::string refNFe;
  std::string refECF_mod;  // refECF: model ("2D"), printer number, coupon number
  std::string refECF_nECF;
  std::string refECF_nCOO;
  std::string refCTe;
  TRefNF refNF;   // written when nNF is set
  TRefNF refNFP;  // written when nNF is set

  bool operator==(const TNFRef&) const = default;
};

struct TIde {
  int32_t cUF = 0;  // issuer's state code (IBGE)
  int32_t cNF = 0;  // numeric code of the key
  std::string natOp;
  TModeloDF mod = TModeloDF::moNFe;
  int32_t serie = 1;
  int32_t nNF = 0;
  double dhEmi = 0;
  double dhSaiEnt = 0;
  int32_t tpNF = 1;  // 0 entry, 1 exit
  TDestinoOperacao idDest = TDestinoOperacao::doInterna;
  int32_t cMunFG = 0;
  int32_t tpImp = 1;   // DANFE format: 1 portrait, 4 NFC-e
  int32_t tpEmis = 1;  // 1 normal, 9 NFC-e offline contingency
  int32_t cDV = 0;
  int32_t tpAmb = 2;   // 1 production, 2 homologation
  int32_t finNFe = 1;  // 1 normal, 2 complementary, 3 adjustment, 4 return
  int32_t indFinal = 0;
  TPresencaComprador indPres = TPresencaComprador::pcPresencial;
  int32_t indIntermed = -1;  // -1 absent
  int32_t procEmi = 0;
  std::string verProc;
  double dhCont = 0;  // contingency since, with its reason
  std::string xJust;
  std::vector<TNFRef> NFref;
  double dPrevEntrega = 0;  // expected delivery date; written when set

  bool operator==(const TIde&) const = default;
};

// An address of the issuer (enderEmit) or of a pick-up/delivery place: the recipient's fields.
using TEndereco = TEnderDest;

struct TEmit {
  std::string CNPJCPF;
  std::string xNome;
  std::string xFant;
  TEndereco enderEmit;
  std::string IE;
  std::string IEST;
  std::string IM;
  std::string CNAE;
  TRegimeTributario CRT = TRegimeTributario::crtSimplesNacional;

  bool operator==(const TEmit&) const = default;
};

// A pick-up (retirada) or delivery (entrega) place; written when CNPJCPF is set.
struct TLocal {
  std::string CNPJCPF;
  std::string xNome;
  TEndereco Endereco;
  std::string email;
  std::string IE;

  bool operator==(const TLocal&) const = default;
};

struct TICMSTot {
  double vBC = 0, vICMS = 0, vICMSDeson = 0, vFCPUFDest = 0, vICMSUFDest = 0, vICMSUFRemet = 0, vFCP = 0, vBCST = 0,
         vST = 0, vFCPST = 0, vFCPSTRet = 0, qBCMono = 0, vICMSMono = 0, qBCMonoReten = 0, vICMSMonoReten = 0,
         qBCMonoRet = 0, vICMSMonoRet = 0, vProd = 0, vFrete = 0, vSeg = 0, vDesc = 0, vII = 0, vIPI = 0, vIPIDevol = 0,
         vPIS = 0, vCOFINS = 0, vOutro = 0, vNF = 0, vTotTrib = 0;

  bool operator==(const TICMSTot&) const = default;
};

// IBS/CBS totals (IBSCBSTot); written when vBCIBSCBS or a tax is set.
struct TIBSCBSTot {
  double vBCIBSCBS = 0;
  double vIBSUF = 0, vIBSMun = 0, vIBS = 0, vCBS = 0;
  // deferred, returned and presumed-credit amounts of gIBSUF, gIBSMun, gIBS and gCBS
  double vDifIBSUF = 0, vDevTribIBSUF = 0, vDifIBSMun = 0, vDevTribIBSMun = 0, vCredPresIBS = 0,
         vCredPresCondSusIBS = 0, vDifCBS = 0, vDevTribCBS = 0, vCredPresCBS = 0, vCredPresCondSusCBS = 0;
  double vIBSMono = 0, vCBSMono = 0, vIBSMonoReten = 0, vCBSMonoReten = 0, vIBSMonoRet = 0, vCBSMonoRet = 0;
  double vIBSEstCred = 0, vCBSEstCred = 0;  // credit reversals (gEstornoCred)

  bool operator==(const TIBSCBSTot&) const = default;
};

struct TTotal {
  TICMSTot ICMSTot;
  double ISTot_vIS = 0;  // selective tax total (ISTot); written when set
  TIBSCBSTot IBSCBSTot;
  double vNFTot = 0;  // with IBS/CBS

  bool operator==(const TTotal&) const = default;
};

struct TVol {
  int32_t qVol = 0;
  std::string esp, marca, nVol;
  double pesoL = 0, pesoB = 0;
  std::vector<std::string> lacres;  // nLacre of each seal

  bool operator==(const TVol&) const = default;
};

// A vehicle or trailer of the transport (veicTransp, reboque).
struct TVeiculoTransp {
  std::string placa, UF, RNTC;

  bool operator==(const TVeiculoTransp&) const = default;
};

// ICMS withheld on the transport service (retTransp); written when CFOP is set.
struct TRetTransp {
  double vServ = 0, vBCRet = 0, pICMSRet = 0, vICMSRet = 0;
  std::string CFOP;
  int32_t cMunFG = 0;

  bool operator==(const TRetTransp&) const = default;
};

struct TTransp {
  int32_t modFrete = 9;            // 9: no transport
  std::string transporta_CNPJCPF;  // the carrier; written when a field of it is set
  std::string transporta_xNome, transporta_IE, transporta_xEnder, transporta_xMun, transporta_UF;
  std::string veicTransp_placa, veicTransp_UF, veicTransp_RNTC;  // written when placa is set
  std::vector<TVol> vol;
  TRetTransp retTransp;
  std::vector<TVeiculoTransp> reboque;  // with veicTransp
  std::string vagao, balsa;             // in place of a vehicle

  bool operator==(const TTransp&) const = default;
};

struct TDup {
  std::string nDup;
  double dVenc = 0;
  double vDup = 0;

  bool operator==(const TDup&) const = default;
};

// Invoice (cobr): written when nFat is set or there are instalments.
struct TCobr {
  std::string nFat;
  double vOrig = 0, vDesc = 0, vLiq = 0;
  std::vector<TDup> dup;

  bool operator==(const TCobr&) const = default;
};

// One payment (detPag); card data written when tpIntegra is set.
struct TDetPag {
  int32_t indPag = -1;  // -1 absent, 0 cash, 1 term
  std::string tPag;     // "01" cash, "03" credit card, "17" PIX ...
  std::string xPag;
  double vPag = 0;
  int32_t tpIntegra = 0;  // card: 1 integrated, 2 not
  std::string CNPJ;       // the acquirer
  std::string tBand;
  std::string cAut;

  bool operator==(const TDetPag&) const = default;
};

struct TPag {
  std::vector<TDetPag> detPag;
  double vTroco = 0;

  bool operator==(const TPag&) const = default;
};

struct TObs {
  std::string xCampo;
  std::string xTexto;

  bool operator==(const TObs&) const = default;
};

struct TProcRef {
  std::string nProc;
  std::string indProc;

  bool operator==(const TProcRef&) const = default;
};

struct TInfAdic {
  std::string infAdFisco;
  std::string infCpl;
  std::vector<TObs> obsCont;
  std::vector<TObs> obsFisco;
  std::vector<TProcRef> procRef;

  bool operator==(const TInfAdic&) const = default;
};

struct TCompra {
  std::string xNEmp, xPed, xCont;

  bool operator==(const TCompra&) const = default;
};

// Technical responsible of the software (infRespTec); written when CNPJ is set.
struct TInfRespTec {
  std::string CNPJ, xContato, email, fone;

  bool operator==(const TInfRespTec&) const = default;
};

// Agricultural group: a transit guide or pesticide prescriptions.
struct TDefensivo {
  std::string nReceituario;
  std::string CPFRespTec;

  bool operator==(const TDefensivo&) const = default;
};

struct TAgropecuario {
  std::vector<TDefensivo> defensivo;
  int32_t guiaTransito_tpGuia = 0;  // written when set and there is no prescription
  std::string guiaTransito_UFGuia, guiaTransito_serieGuia, guiaTransito_nGuia;

  bool operator==(const TAgropecuario&) const = default;
};

// NFC-e supplementary data (infNFeSupl).
struct TInfNFeSupl {
  std::string qrCode;
  std::string urlChave;

  bool operator==(const TInfNFeSupl&) const = default;
};

// The authority's authorisation (protNFe of nfeProc).
struct TProtNFe {
  std::string versao = "4.00";
  int32_t tpAmb = 0;
  std::string verAplic;
  std::string chNFe;
  double dhRecbto = 0;
  std::string dhRecbtoTexto;  // as the authority wrote it, with its offset
  std::string nProt;
  std::string digVal;
  int32_t cStat = 0;
  std::string xMotivo;

  bool operator==(const TProtNFe&) const = default;
};

struct TNFe {
  std::string versao = "4.00";
  std::string Id;  // "NFe" + the key
  TIde ide;
  TEmit emit;
  TDest dest;  // written when it has a document or a name
  TLocal retirada;
  TLocal entrega;
  std::vector<std::string> autXML;  // CNPJ or CPF of who may download the XML
  std::vector<TItemNFe> det;
  TTotal total;
  TTransp transp;
  TCobr cobr;
  TPag pag;
  TInfAdic infAdic;
  TCompra compra;
  TInfRespTec infRespTec;
  TAgropecuario agropecuario;
  TInfNFeSupl infNFeSupl;      // written when qrCode is set
  std::string Signature;       // the signature element as read, kept to rewrite the same bytes
  TProtNFe protNFe;            // written (as nfeProc) when nProt or cStat is set
  int32_t fusoHorario = -180;  // minutes from UTC of the date-times

  // The 44-digit key of Id (empty when Id is not "NFe" + 44 digits).
  std::string Chave() const;

  bool operator==(const TNFe&) const = default;
};

}  // namespace nfe
