/*
 * Keeps one item's full tax breakdown in a row of TEstProdutoMovimentoTributos and computes its
 * ICMS, substitution, single-phase ICMS, approximate burden and withheld taxes. One static column
 * table (Colunas) drives both directions: each entry names a column, a condition for writing its
 * value, a getter, and a reader that is empty for computed amounts. LoadFromDataSet walks the
 * table and reads each column the dataset has. Save writes every column, nulling those whose
 * condition fails, through an update-or-insert keyed by company, movement, note and sequence. The
 * calculations start from TotalLiquido, so it must be set first, for example by CarregarDoItemNFe.
 */
#include "catalog/taxes/TributacaoItem.h"

#include "catalog/parties/DadosEmpresaAtual.h"
#include "catalog/taxes/NCM.h"
#include "foundation/data/Query.h"
#include "foundation/data/SessaoAtiva.h"
#include "foundation/util/Clock.h"
#include "foundation/util/Numbers.h"
#include "foundation/util/Strings.h"

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <type_traits>
#include <vector>

namespace vexa {

namespace {

using nfe::TCSOSNIcms;
using nfe::TCSTIcms;
using nfe::TRegTrib;

// Loads the item of a stock movement for the session company; only the first row returned is used
// (see CarregarPrimeiraLinha).
constexpr char kSelectPorMovimento[] =
    "SELECT * FROM TEstProdutoMovimentoTributos WHERE Empresa = :empresa AND IdMovimento = :movimento";
// Loads the item by its note and its sequence within the note, for the session company.
constexpr char kSelectPorNota[] =
    "SELECT * FROM TEstProdutoMovimentoTributos WHERE Empresa = :empresa AND IdNota = :nota AND "
    "IdSequencia = :sequencia";
// Positional parameters in order company, month, year, as PercentualISSQNDoMes passes them; of the
// rates dated in that month the latest one wins, and a month without a row yields no value.
constexpr char kSelectISSQN[] =
    "SELECT FIRST 1 PercTaxa FROM TNFSTaxasIssQn WHERE EMPRESA = ? AND EXTRACT(MONTH FROM data) = ? AND "
    "EXTRACT(YEAR FROM data) = ? ORDER BY Data DESC";
// The row's key: saving again updates the row instead of adding a second.
constexpr char kChaveLinha[] = "Empresa, IdMovimento, IdNota, IdSequencia";

// ---- the columns of the row ------------------------------------------------------------------------------

// When a column carries its value; otherwise it is written empty.
enum class TQuandoGrava : uint8_t {
  // Key, flags and most amounts: the value is written whatever the regime or DIFAL state.
  Sempre,
  RegimeNormal,     // the CST
  Simples,          // the CSOSN
  ComDIFAL,         // the DIFAL detail
  CargaAutomatica,  // the state and municipal burden, left out when the burden was typed by hand
};

// One column of the row; Nome is both the column written by Save and the field name
// LoadFromDataSet looks for.
struct TColuna {
  const char* Nome;
  TQuandoGrava Quando;
  // Returns the item's value as written; Save calls it only when Grava lets the column carry a
  // value.
  std::function<zyl::Variant(const TTributacaoItem&)> Valor;
  // Empty for the amounts computed from other columns: they are written, not read.
  std::function<void(TTributacaoItem&, const zyl::TField&)> Ler;
};

// These overloads turn a field into a Variant by its C++ type; Col reaches one through the type
// its accessor points to.
zyl::Variant ParaVariant(double valor) {
  return valor;
}
zyl::Variant ParaVariant(bool valor) {
  return valor;
}
// The fixed-width integers pass as int and long long to reach the matching Variant constructors.
zyl::Variant ParaVariant(int32_t valor) {
  return static_cast<int>(valor);
}
zyl::Variant ParaVariant(int64_t valor) {
  return static_cast<long long>(valor);
}
zyl::Variant ParaVariant(const std::string& valor) {
  return valor;
}
// Codes as the NF-e standard writes them.
template <class E>
requires std::is_enum_v<E> zyl::Variant ParaVariant(E valor) {
  // Enums are stored as their NF-e text rather than their numeric value, so the stored text does
  // not depend on the order of the enum's members.
  return nfe::ToText(valor);
}

// The readers mirror the writers: each overload reads a field in the same type that ParaVariant
// writes it.
void LerCampo(const zyl::TField& campo, double& valor) {
  valor = campo.AsFloat();
}
void LerCampo(const zyl::TField& campo, bool& valor) {
  // A null column reads as false; otherwise FlagFromVariant decodes the stored flag.
  valor = !campo.IsNull() && zyl::detail::FlagFromVariant(campo.Value());
}
void LerCampo(const zyl::TField& campo, int32_t& valor) {
  valor = campo.AsInteger();
}
void LerCampo(const zyl::TField& campo, int64_t& valor) {
  valor = campo.AsLargeInt();
}
void LerCampo(const zyl::TField& campo, std::string& valor) {
  valor = campo.AsString();
}
// A text that is none of the codes keeps the value held.
template <class E>
requires std::is_enum_v<E>
void LerCampo(const zyl::TField& campo, E& valor) {
  // The text is trimmed before matching, so padded text still finds its code; TryFromText's result
  // is ignored, so on a blank or unknown text valor keeps what it held before the read.
  nfe::TryFromText(zyl::Trim(campo.AsString()), valor);
}

// A column kept in the field the accessor points to: [](auto& t) { return &t.CFOP; }.
template <class Acesso>
TColuna Col(const char* nome, TQuandoGrava quando, Acesso acesso) {
  // Both lambdas copy the accessor; the getter calls it on a const item and the reader on a
  // mutable one, which is why the accessors in Colunas take auto&.
  return {nome, quando, [acesso](const TTributacaoItem& t) { return ParaVariant(*acesso(t)); },
          [acesso](TTributacaoItem& t, const zyl::TField& campo) { LerCampo(campo, *acesso(t)); }};
}

template <class Acesso>
TColuna Col(const char* nome, Acesso acesso) {
  // Without a condition, the column is written in every case.
  return Col(nome, TQuandoGrava::Sempre, acesso);
}

// A date column kept as a day count (0: none).
template <class Acesso>
TColuna Data(const char* nome, Acesso acesso) {
  return {nome, TQuandoGrava::Sempre,
          [acesso](const TTributacaoItem& t) {
            // A day count of 0 is written as null, and a null column reads back as 0, so "no date"
            // survives a save and load.
            const double dias = *acesso(t);
            return dias != 0 ? zyl::Variant(zyl::TDateTime(dias)) : zyl::Variant::Null();
          },
          [acesso](TTributacaoItem& t, const zyl::TField& campo) {
            *acesso(t) = campo.IsNull() ? 0 : campo.AsDateTime().Value();
          }};
}

// A DIFAL amount computed from the detail: written, never read back.
TColuna CalculadaDIFAL(const char* nome, double (*valor)(const TDIFAL&)) {
  // Ler is null, so LoadFromDataSet skips the column; in memory the amount always comes from the
  // detail.
  return {nome, TQuandoGrava::ComDIFAL, [valor](const TTributacaoItem& t) { return zyl::Variant(valor(t.DIFAL)); },
          nullptr};
}

// The federal burden as written: typed by hand, the whole burden counts as federal.
double TotalCarga(const TTributacaoItem& t) {
  // Example: typed by hand with vTotTrib 30, the federal columns get 30 and the state and
  // municipal ones are written null; computed, vTotTrib gets Tributos.vTotal and each level keeps
  // its own amount.
  return t.TribInfManual ? t.Imposto.vTotTrib : t.Tributos.vTotal();
}

// Every column in the order the row is written.
const std::vector<TColuna>& Colunas() {
  using E = TQuandoGrava;
  // Built once on the first call and shared by every item; Save writes and LoadFromDataSet reads
  // in this order. A field with no entry here is neither saved nor loaded.
  static const std::vector<TColuna> colunas{
      // keys
      Col("IdMovimento", [](auto& t) { return &t.IdMovimento; }),
      Col("IdSequencia", [](auto& t) { return &t.IdSequencia; }),
      Col("IdPedido", [](auto& t) { return &t.IdPedido; }),
      Col("IdNota", [](auto& t) { return &t.IdDFe; }),
      Col("TribInfManual", [](auto& t) { return &t.TribInfManual; }),
      Col("RegTrib", [](auto& t) { return &t.RegTrib; }),
      Col("CFOP", [](auto& t) { return &t.CFOP; }),
      // approximate burden
      {"vTotTrib", E::Sempre, [](const TTributacaoItem& t) { return zyl::Variant(TotalCarga(t)); },
       [](TTributacaoItem& t, const zyl::TField& c) { t.Imposto.vTotTrib = c.AsFloat(); }},
      {"pTribFederal", E::Sempre,
       [](const TTributacaoItem& t) {
         // Computed burden: the stored federal rate, as is.
         if (!t.TribInfManual) return zyl::Variant(t.Tributos.pFederal);
         const double total = t.TotalLiquido.ToDouble();
         // Typed by hand: the whole burden as a share of the net total; for example 30 over 200
         // gives 15. A net total of 0 or less writes 0 instead of dividing.
         return zyl::Variant(total > 0 ? TotalCarga(t) / total * 100 : 0.0);
       },
       [](TTributacaoItem& t, const zyl::TField& c) { t.Tributos.pFederal = c.AsFloat(); }},
      {"vTribFederal", E::Sempre,
       [](const TTributacaoItem& t) { return zyl::Variant(t.TribInfManual ? TotalCarga(t) : t.Tributos.vFederal); },
       [](TTributacaoItem& t, const zyl::TField& c) { t.Tributos.vFederal = c.AsFloat(); }},
      Col("pTribEstadual", E::CargaAutomatica, [](auto& t) { return &t.Tributos.pEstadual; }),
      Col("vTribEstadual", E::CargaAutomatica, [](auto& t) { return &t.Tributos.vEstadual; }),
      Col("pTribMunicipal", E::CargaAutomatica, [](auto& t) { return &t.Tributos.pMunicipal; }),
      Col("vTribMunicipal", E::CargaAutomatica, [](auto& t) { return &t.Tributos.vMunicipal; }),
      // ICMS
      Col("ICMS_Orig", [](auto& t) { return &t.Imposto.ICMS.orig; }),
      Col("ICMS_CSOSN", E::Simples, [](auto& t) { return &t.Imposto.ICMS.CSOSN; }),
      Col("ICMS_CST", E::RegimeNormal, [](auto& t) { return &t.Imposto.ICMS.CST; }),
      Col("ICMS_modBC", [](auto& t) { return &t.Imposto.ICMS.modBC; }),
      Col("ICMS_pRedBC", [](auto& t) { return &t.Imposto.ICMS.pRedBC; }),
      Col("ICMS_vBC", [](auto& t) { return &t.Imposto.ICMS.vBC; }),
      Col("ICMS_pICMS", [](auto& t) { return &t.Imposto.ICMS.pICMS; }),
      Col("ICMS_vICMS", [](auto& t) { return &t.Imposto.ICMS.vICMS; }),
      Col("ICMS_vFCP", [](auto& t) { return &t.Imposto.ICMS.vFCP; }),
      Col("ICMS_pFCP", [](auto& t) { return &t.Imposto.ICMS.pFCP; }),
      Col("ICMS_vBCFCP", [](auto& t) { return &t.Imposto.ICMS.vBCFCP; }),
      Col("ICMS_Dif_vICMSOp", [](auto& t) { return &t.Imposto.ICMS.vICMSOp; }),
      Col("ICMS_Dif_pDif", [](auto& t) { return &t.Imposto.ICMS.pDif; }),
      Col("ICMS_Dif_vICMSDif", [](auto& t) { return &t.Imposto.ICMS.vICMSDif; }),
      Col("ICMS_Ret_vBCSTRet", [](auto& t) { return &t.Imposto.ICMS.vBCSTRet; }),
      Col("ICMS_Ret_vICMSSTRet", [](auto& t) { return &t.Imposto.ICMS.vICMSSTRet; }),
      Col("ICMS_Mon_qBCMonoReten", [](auto& t) { return &t.Imposto.ICMS.qBCMonoReten; }),
      Col("ICMS_Mon_qBCMonoRet", [](auto& t) { return &t.Imposto.ICMS.qBCMonoRet; }),
      Col("ICMS_Mon_qBCMono", [](auto& t) { return &t.Imposto.ICMS.qBCMono; }),
      Col("ICMS_Mon_adRemICMSReten", [](auto& t) { return &t.Imposto.ICMS.adRemICMSReten; }),
      Col("ICMS_Mon_adRemICMSRet", [](auto& t) { return &t.Imposto.ICMS.adRemICMSRet; }),
      Col("ICMS_Mon_adRemICMS", [](auto& t) { return &t.Imposto.ICMS.adRemICMS; }),
      Col("ICMS_Mon_vICMSMonoReten", [](auto& t) { return &t.Imposto.ICMS.vICMSMonoReten; }),
      Col("ICMS_Mon_vICMSMonoRet", [](auto& t) { return &t.Imposto.ICMS.vICMSMonoRet; }),
      Col("ICMS_Mon_vICMSMono", [](auto& t) { return &t.Imposto.ICMS.vICMSMono; }),
      Col("ICMS_ST_modBCST", [](auto& t) { return &t.Imposto.ICMS.modBCST; }),
      Col("ICMS_ST_pRedBCST", [](auto& t) { return &t.Imposto.ICMS.pRedBCST; }),
      Col("ICMS_ST_pMVAST", [](auto& t) { return &t.Imposto.ICMS.pMVAST; }),
      Col("ICMS_ST_vBCST", [](auto& t) { return &t.Imposto.ICMS.vBCST; }),
      Col("ICMS_ST_pICMSST", [](auto& t) { return &t.Imposto.ICMS.pICMSST; }),
      Col("ICMS_ST_vICMSST", [](auto& t) { return &t.Imposto.ICMS.vICMSST; }),
      Col("ICMS_ST_vFCP", [](auto& t) { return &t.Imposto.ICMS.vFCPST; }),
      Col("ICMS_ST_pFCP", [](auto& t) { return &t.Imposto.ICMS.pFCPST; }),
      Col("ICMS_ST_vBCFCP", [](auto& t) { return &t.Imposto.ICMS.vBCFCPST; }),
      Col("ICMS_Cred_pCredSN", [](auto& t) { return &t.Imposto.ICMS.pCredSN; }),
      Col("ICMS_Cred_vCredICMSSN", [](auto& t) { return &t.Imposto.ICMS.vCredICMSSN; }),
      Col("ICMS_Deson_vICMSDeson", [](auto& t) { return &t.Imposto.ICMS.vICMSDeson; }),
      Col("ICMS_Deson_motDesICMS", [](auto& t) { return &t.Imposto.ICMS.motDesICMS; }),
      // IPI
      Col("IPI_CST", [](auto& t) { return &t.Imposto.IPI.CST; }),
      Col("IPI_clEnq", [](auto& t) { return &t.Imposto.IPI.clEnq; }),
      Col("IPI_cEnq", [](auto& t) { return &t.Imposto.IPI.cEnq; }),
      Col("IPI_CNPJProd", [](auto& t) { return &t.Imposto.IPI.CNPJProd; }),
      Col("IPI_cSelo", [](auto& t) { return &t.Imposto.IPI.cSelo; }),
      Col("IPI_qSelo", [](auto& t) { return &t.Imposto.IPI.qSelo; }),
      Col("IPI_qUnid", [](auto& t) { return &t.Imposto.IPI.qUnid; }),
      Col("IPI_vUnid", [](auto& t) { return &t.Imposto.IPI.vUnid; }),
      Col("IPI_vBC", [](auto& t) { return &t.Imposto.IPI.vBC; }),
      Col("IPI_pIPI", [](auto& t) { return &t.Imposto.IPI.pIPI; }),
      Col("IPI_vIPI", [](auto& t) { return &t.Imposto.IPI.vIPI; }),
      // PIS
      Col("PIS_CST", [](auto& t) { return &t.Imposto.PIS.CST; }),
      Col("PIS_vBC", [](auto& t) { return &t.Imposto.PIS.vBC; }),
      Col("PIS_pPIS", [](auto& t) { return &t.Imposto.PIS.pPIS; }),
      Col("PIS_vPIS", [](auto& t) { return &t.Imposto.PIS.vPIS; }),
      Col("PIS_qBCProd", [](auto& t) { return &t.Imposto.PIS.qBCProd; }),
      Col("PIS_vAliqProd", [](auto& t) { return &t.Imposto.PIS.vAliqProd; }),
      Col("PISST_vBC", [](auto& t) { return &t.Imposto.PISST.vBC; }),
      Col("PISST_pPIS", [](auto& t) { return &t.Imposto.PISST.pPIS; }),
      Col("PISST_vPIS", [](auto& t) { return &t.Imposto.PISST.vPIS; }),
      Col("PISST_qBCProd", [](auto& t) { return &t.Imposto.PISST.qBCProd; }),
      Col("PISST_vAliqProd", [](auto& t) { return &t.Imposto.PISST.vAliqProd; }),
      // COFINS
      Col("COFINS_CST", [](auto& t) { return &t.Imposto.COFINS.CST; }),
      Col("COFINS_vBC", [](auto& t) { return &t.Imposto.COFINS.vBC; }),
      Col("COFINS_pCOFINS", [](auto& t) { return &t.Imposto.COFINS.pCOFINS; }),
      Col("COFINS_vCOFINS", [](auto& t) { return &t.Imposto.COFINS.vCOFINS; }),
      Col("COFINS_qBCProd", [](auto& t) { return &t.Imposto.COFINS.qBCProd; }),
      Col("COFINS_vAliqProd", [](auto& t) { return &t.Imposto.COFINS.vAliqProd; }),
      Col("COFINSST_vBC", [](auto& t) { return &t.Imposto.COFINSST.vBC; }),
      Col("COFINSST_pCOFINS", [](auto& t) { return &t.Imposto.COFINSST.pCOFINS; }),
      Col("COFINSST_vCOFINS", [](auto& t) { return &t.Imposto.COFINSST.vCOFINS; }),
      Col("COFINSST_qBCProd", [](auto& t) { return &t.Imposto.COFINSST.qBCProd; }),
      Col("COFINSST_vAliqProd", [](auto& t) { return &t.Imposto.COFINSST.vAliqProd; }),
      // ICMS of the destination state
      Col("ICMSUFDest_vBCUFDest", [](auto& t) { return &t.Imposto.ICMSUFDest.vBCUFDest; }),
      Col("ICMSUFDest_pFCPUFDest", [](auto& t) { return &t.Imposto.ICMSUFDest.pFCPUFDest; }),
      Col("ICMSUFDest_pICMSUFDest", [](auto& t) { return &t.Imposto.ICMSUFDest.pICMSUFDest; }),
      Col("ICMSUFDest_pICMSInter", [](auto& t) { return &t.Imposto.ICMSUFDest.pICMSInter; }),
      Col("ICMSUFDest_pICMSInterPart", [](auto& t) { return &t.Imposto.ICMSUFDest.pICMSInterPart; }),
      Col("ICMSUFDest_vFCPUFDest", [](auto& t) { return &t.Imposto.ICMSUFDest.vFCPUFDest; }),
      Col("ICMSUFDest_vICMSUFDest", [](auto& t) { return &t.Imposto.ICMSUFDest.vICMSUFDest; }),
      Col("ICMSUFDest_vICMSUFRemet", [](auto& t) { return &t.Imposto.ICMSUFDest.vICMSUFRemet; }),
      // DIFAL flags
      Col("DIFAL_Aplicar", [](auto& t) { return &t.DIFAL.Aplicar; }),
      Col("DIFAL_Manual", [](auto& t) { return &t.DIFAL.Manual; }),
      // withheld taxes and telecom funds
      Col("FUST_vBC", [](auto& t) { return &t.TributosRetidos.FUST.vBC; }),
      Col("FUST_pFUST", [](auto& t) { return &t.TributosRetidos.FUST.Aliquota; }),
      Col("FUST_vFUST", [](auto& t) { return &t.TributosRetidos.FUST.Valor; }),
      Col("FUNTTEL_vBC", [](auto& t) { return &t.TributosRetidos.FUNTTEL.vBC; }),
      Col("FUNTTEL_pFUNTTEL", [](auto& t) { return &t.TributosRetidos.FUNTTEL.Aliquota; }),
      Col("FUNTTEL_vFUNTTEL", [](auto& t) { return &t.TributosRetidos.FUNTTEL.Valor; }),
      Col("retPIS_vBC", [](auto& t) { return &t.TributosRetidos.PIS.vBC; }),
      Col("retPIS_pPIS", [](auto& t) { return &t.TributosRetidos.PIS.Aliquota; }),
      Col("retPIS_vPIS", [](auto& t) { return &t.TributosRetidos.PIS.Valor; }),
      Col("retCOFINS_vBC", [](auto& t) { return &t.TributosRetidos.COFINS.vBC; }),
      Col("retCOFINS_pCOFINS", [](auto& t) { return &t.TributosRetidos.COFINS.Aliquota; }),
      Col("retCOFINS_vCOFINS", [](auto& t) { return &t.TributosRetidos.COFINS.Valor; }),
      Col("retCSLL_vBC", [](auto& t) { return &t.TributosRetidos.CSLL.vBC; }),
      Col("retCSLL_pCSLL", [](auto& t) { return &t.TributosRetidos.CSLL.Aliquota; }),
      Col("retCSLL_vCSLL", [](auto& t) { return &t.TributosRetidos.CSLL.Valor; }),
      Col("retIRRF_vBC", [](auto& t) { return &t.TributosRetidos.IRRF.vBC; }),
      Col("retIRRF_pIRRF", [](auto& t) { return &t.TributosRetidos.IRRF.Aliquota; }),
      Col("retIRRF_vIRRF", [](auto& t) { return &t.TributosRetidos.IRRF.Valor; }),
      Col("retPREV_vBC", [](auto& t) { return &t.TributosRetidos.PREV.vBC; }),
      Col("retPREV_pPREV", [](auto& t) { return &t.TributosRetidos.PREV.Aliquota; }),
      Col("retPREV_vPREV", [](auto& t) { return &t.TributosRetidos.PREV.Valor; }),
      // DIFAL detail
      Col("DIFAL_Recolhido_ValorOperacao", E::ComDIFAL, [](auto& t) { return &t.DIFAL.Recolhido.ValorOperacao; }),
      Col("DIFAL_Recolhido_OutrosEncargos", E::ComDIFAL, [](auto& t) { return &t.DIFAL.Recolhido.OutrosEncargos; }),
      CalculadaDIFAL("DIFAL_Recolhido_vBC", [](const TDIFAL& d) { return d.Recolhido.BaseCalculo(); }),
      Col("DIFAL_Recolhido_pICMSOrigem", E::ComDIFAL, [](auto& t) { return &t.DIFAL.Recolhido.pICMSOrigem; }),
      Col("DIFAL_Recolhido_vICMSOrigem", E::ComDIFAL, [](auto& t) { return &t.DIFAL.Recolhido.vICMSOrigem; }),
      Col("DIFAL_Recolhido_pICMSDestino", E::ComDIFAL, [](auto& t) { return &t.DIFAL.Recolhido.pICMSDestino; }),
      Col("DIFAL_Recolhido_vICMSDestino", E::ComDIFAL, [](auto& t) { return &t.DIFAL.Recolhido.vICMSDestino; }),
      Col("DIFAL_Recolhido_vBCST", E::ComDIFAL, [](auto& t) { return &t.DIFAL.Recolhido.vBCST; }),
      Col("DIFAL_Devido_ValorOperacao", E::ComDIFAL, [](auto& t) { return &t.DIFAL.Devido.ValorOperacao; }),
      Col("DIFAL_Devido_OutrosEncargos", E::ComDIFAL, [](auto& t) { return &t.DIFAL.Devido.OutrosEncargos; }),
      CalculadaDIFAL("DIFAL_Devido_vBC", [](const TDIFAL& d) { return d.Devido.BaseCalculo(); }),
      Col("DIFAL_Devido_pFCP", E::ComDIFAL, [](auto& t) { return &t.DIFAL.Devido.pFCP; }),
      Col("DIFAL_Devido_pRedBCOrigem", E::ComDIFAL, [](auto& t) { return &t.DIFAL.Devido.pRedBCOrigem; }),
      Col("DIFAL_Devido_vRedBCOrigem", E::ComDIFAL, [](auto& t) { return &t.DIFAL.Devido.vRedBCOrigem; }),
      Col("DIFAL_Devido_pRedBCDestino", E::ComDIFAL, [](auto& t) { return &t.DIFAL.Devido.pRedBCDestino; }),
      Col("DIFAL_Devido_vRedBCDestino", E::ComDIFAL, [](auto& t) { return &t.DIFAL.Devido.vRedBCDestino; }),
      Col("DIFAL_Devido_vBCDestinoRed", E::ComDIFAL, [](auto& t) { return &t.DIFAL.Devido.vBCDestinoRed; }),
      Col("DIFAL_Devido_vBCDestino", E::ComDIFAL, [](auto& t) { return &t.DIFAL.Devido.vBCDestino; }),
      Col("DIFAL_Devido_vBCOrigemAjust", E::ComDIFAL, [](auto& t) { return &t.DIFAL.Devido.vBCOrigemAjust; }),
      Col("DIFAL_Devido_vBCSemICMS", E::ComDIFAL, [](auto& t) { return &t.DIFAL.Devido.vBCSemICMS; }),
      Col("DIFAL_Devido_pICMSOrigem", E::ComDIFAL, [](auto& t) { return &t.DIFAL.Devido.pICMSOrigem; }),
      Col("DIFAL_Devido_vICMSOrigem", E::ComDIFAL, [](auto& t) { return &t.DIFAL.Devido.vICMSOrigem; }),
      Col("DIFAL_Devido_pICMSDestino", E::ComDIFAL, [](auto& t) { return &t.DIFAL.Devido.pICMSDestino; }),
      Col("DIFAL_Devido_vICMSDestino", E::ComDIFAL, [](auto& t) { return &t.DIFAL.Devido.vICMSDestino; }),
      Col("DIFAL_Devido_vBCST", E::ComDIFAL, [](auto& t) { return &t.DIFAL.Devido.vBCST; }),
      Col("DIFAL_Devido", E::ComDIFAL, [](auto& t) { return &t.DIFAL.ValorDevido; }),
      Col("DIFAL_Recolhido", E::ComDIFAL, [](auto& t) { return &t.DIFAL.ValorRecolhido; }),
      CalculadaDIFAL("DIFAL_Recolher", [](const TDIFAL& d) { return d.ValorRecolher(); }),
      // IBS and CBS
      Col("IBSCBS_CST", [](auto& t) { return &t.Imposto.IBSCBS.CST; }),
      Col("IBSCBS_cClassTrib", [](auto& t) { return &t.Imposto.IBSCBS.cClassTrib; }),
      Col("IBSCBS_indDoacao", [](auto& t) { return &t.Imposto.IBSCBS.indDoacao; }),
      Col("gIBSCBS_vBC", [](auto& t) { return &t.Imposto.IBSCBS.gIBSCBS.vBC; }),
      Col("gIBSCBS_vIBS", [](auto& t) { return &t.Imposto.IBSCBS.gIBSCBS.vIBS; }),
      Col("gIBSUF_pIBSUF", [](auto& t) { return &t.Imposto.IBSCBS.gIBSCBS.gIBSUF.pIBSUF; }),
      Col("gIBSUF_vIBSUF", [](auto& t) { return &t.Imposto.IBSCBS.gIBSCBS.gIBSUF.vIBSUF; }),
      Col("gIBSUF_gDif_pDif", [](auto& t) { return &t.Imposto.IBSCBS.gIBSCBS.gIBSUF.gDif.pDif; }),
      Col("gIBSUF_gDif_vDif", [](auto& t) { return &t.Imposto.IBSCBS.gIBSCBS.gIBSUF.gDif.vDif; }),
      Col("gIBSUF_gDevTrib_vDevTrib", [](auto& t) { return &t.Imposto.IBSCBS.gIBSCBS.gIBSUF.gDevTrib.vDevTrib; }),
      Col("gIBSUF_gRed_pRedAliq", [](auto& t) { return &t.Imposto.IBSCBS.gIBSCBS.gIBSUF.gRed.pRedAliq; }),
      Col("gIBSUF_gRed_pAliqEfet", [](auto& t) { return &t.Imposto.IBSCBS.gIBSCBS.gIBSUF.gRed.pAliqEfet; }),
      Col("gIBSMun_pIBSMun", [](auto& t) { return &t.Imposto.IBSCBS.gIBSCBS.gIBSMun.pIBSMun; }),
      Col("gIBSMun_vIBSMun", [](auto& t) { return &t.Imposto.IBSCBS.gIBSCBS.gIBSMun.vIBSMun; }),
      Col("gIBSMun_gDif_pDif", [](auto& t) { return &t.Imposto.IBSCBS.gIBSCBS.gIBSMun.gDif.pDif; }),
      Col("gIBSMun_gDif_vDif", [](auto& t) { return &t.Imposto.IBSCBS.gIBSCBS.gIBSMun.gDif.vDif; }),
      Col("gIBSMun_gDevTrib_vDevTrib", [](auto& t) { return &t.Imposto.IBSCBS.gIBSCBS.gIBSMun.gDevTrib.vDevTrib; }),
      Col("gIBSMun_gRed_pRedAliq", [](auto& t) { return &t.Imposto.IBSCBS.gIBSCBS.gIBSMun.gRed.pRedAliq; }),
      Col("gIBSMun_gRed_pAliqEfet", [](auto& t) { return &t.Imposto.IBSCBS.gIBSCBS.gIBSMun.gRed.pAliqEfet; }),
      Col("gCBS_pCBS", [](auto& t) { return &t.Imposto.IBSCBS.gIBSCBS.gCBS.pCBS; }),
      Col("gCBS_vCBS", [](auto& t) { return &t.Imposto.IBSCBS.gIBSCBS.gCBS.vCBS; }),
      Col("gCBS_gDif_pDif", [](auto& t) { return &t.Imposto.IBSCBS.gIBSCBS.gCBS.gDif.pDif; }),
      Col("gCBS_gDif_vDif", [](auto& t) { return &t.Imposto.IBSCBS.gIBSCBS.gCBS.gDif.vDif; }),
      Col("gCBS_gDevTrib_vDevTrib", [](auto& t) { return &t.Imposto.IBSCBS.gIBSCBS.gCBS.gDevTrib.vDevTrib; }),
      Col("gCBS_gRed_pRedAliq", [](auto& t) { return &t.Imposto.IBSCBS.gIBSCBS.gCBS.gRed.pRedAliq; }),
      Col("gCBS_gRed_pAliqEfet", [](auto& t) { return &t.Imposto.IBSCBS.gIBSCBS.gCBS.gRed.pAliqEfet; }),
      Col("gTribReg_CSTReg", [](auto& t) { return &t.Imposto.IBSCBS.gIBSCBS.gTribReg.CSTReg; }),
      Col("gTribReg_cClassTribReg", [](auto& t) { return &t.Imposto.IBSCBS.gIBSCBS.gTribReg.cClassTribReg; }),
      Col("gTribReg_pAliqEfetRegIBSUF", [](auto& t) { return &t.Imposto.IBSCBS.gIBSCBS.gTribReg.pAliqEfetRegIBSUF; }),
      Col("gTribReg_vTribRegIBSUF", [](auto& t) { return &t.Imposto.IBSCBS.gIBSCBS.gTribReg.vTribRegIBSUF; }),
      Col("gTribReg_pAliqEfetRegIBSMun", [](auto& t) { return &t.Imposto.IBSCBS.gIBSCBS.gTribReg.pAliqEfetRegIBSMun; }),
      Col("gTribReg_vTribRegIBSMun", [](auto& t) { return &t.Imposto.IBSCBS.gIBSCBS.gTribReg.vTribRegIBSMun; }),
      Col("gTribReg_pAliqEfetRegCBS", [](auto& t) { return &t.Imposto.IBSCBS.gIBSCBS.gTribReg.pAliqEfetRegCBS; }),
      Col("gTribReg_vTribRegCBS", [](auto& t) { return &t.Imposto.IBSCBS.gIBSCBS.gTribReg.vTribRegCBS; }),
      Col("gTribCompraGov_pAliqIBSUF", [](auto& t) { return &t.Imposto.IBSCBS.gIBSCBS.gTribCompraGov.pAliqIBSUF; }),
      Col("gTribCompraGov_vTribIBSUF", [](auto& t) { return &t.Imposto.IBSCBS.gIBSCBS.gTribCompraGov.vTribIBSUF; }),
      Col("gTribCompraGov_pAliqIBSMun", [](auto& t) { return &t.Imposto.IBSCBS.gIBSCBS.gTribCompraGov.pAliqIBSMun; }),
      Col("gTribCompraGov_vTribIBSMun", [](auto& t) { return &t.Imposto.IBSCBS.gIBSCBS.gTribCompraGov.vTribIBSMun; }),
      Col("gTribCompraGov_pAliqCBS", [](auto& t) { return &t.Imposto.IBSCBS.gIBSCBS.gTribCompraGov.pAliqCBS; }),
      Col("gTribCompraGov_vTribCBS", [](auto& t) { return &t.Imposto.IBSCBS.gIBSCBS.gTribCompraGov.vTribCBS; }),
      Col("gIBSCBSMono_vTotIBSMonoItem", [](auto& t) { return &t.Imposto.IBSCBS.gIBSCBSMono.vTotIBSMonoItem; }),
      Col("gIBSCBSMono_vTotCBSMonoItem", [](auto& t) { return &t.Imposto.IBSCBS.gIBSCBSMono.vTotCBSMonoItem; }),
      Col("gMonoPadrao_qBCMono", [](auto& t) { return &t.Imposto.IBSCBS.gIBSCBSMono.gMonoPadrao.qBCMono; }),
      Col("gMonoPadrao_adRemIBS", [](auto& t) { return &t.Imposto.IBSCBS.gIBSCBSMono.gMonoPadrao.adRemIBS; }),
      Col("gMonoPadrao_adRemCBS", [](auto& t) { return &t.Imposto.IBSCBS.gIBSCBSMono.gMonoPadrao.adRemCBS; }),
      Col("gMonoPadrao_vIBSMono", [](auto& t) { return &t.Imposto.IBSCBS.gIBSCBSMono.gMonoPadrao.vIBSMono; }),
      Col("gMonoPadrao_vCBSMono", [](auto& t) { return &t.Imposto.IBSCBS.gIBSCBSMono.gMonoPadrao.vCBSMono; }),
      Col("gMonoReten_qBCMonoReten", [](auto& t) { return &t.Imposto.IBSCBS.gIBSCBSMono.gMonoReten.qBCMonoReten; }),
      Col("gMonoReten_adRemIBSReten", [](auto& t) { return &t.Imposto.IBSCBS.gIBSCBSMono.gMonoReten.adRemIBSReten; }),
      Col("gMonoReten_vIBSMonoReten", [](auto& t) { return &t.Imposto.IBSCBS.gIBSCBSMono.gMonoReten.vIBSMonoReten; }),
      Col("gMonoReten_vCBSMonoReten", [](auto& t) { return &t.Imposto.IBSCBS.gIBSCBSMono.gMonoReten.vCBSMonoReten; }),
      Col("gMonoRet_qBCMonoRet", [](auto& t) { return &t.Imposto.IBSCBS.gIBSCBSMono.gMonoRet.qBCMonoRet; }),
      Col("gMonoRet_adRemIBSRet", [](auto& t) { return &t.Imposto.IBSCBS.gIBSCBSMono.gMonoRet.adRemIBSRet; }),
      Col("gMonoRet_vIBSMonoRet", [](auto& t) { return &t.Imposto.IBSCBS.gIBSCBSMono.gMonoRet.vIBSMonoRet; }),
      Col("gMonoRet_vCBSMonoRet", [](auto& t) { return &t.Imposto.IBSCBS.gIBSCBSMono.gMonoRet.vCBSMonoRet; }),
      Col("gMonoDif_pDifIBS", [](auto& t) { return &t.Imposto.IBSCBS.gIBSCBSMono.gMonoDif.pDifIBS; }),
      Col("gMonoDif_vIBSMonoDif", [](auto& t) { return &t.Imposto.IBSCBS.gIBSCBSMono.gMonoDif.vIBSMonoDif; }),
      Col("gMonoDif_pDifCBS", [](auto& t) { return &t.Imposto.IBSCBS.gIBSCBSMono.gMonoDif.pDifCBS; }),
      Col("gMonoDif_vCBSMonoDif", [](auto& t) { return &t.Imposto.IBSCBS.gIBSCBSMono.gMonoDif.vCBSMonoDif; }),
      Col("gTransfCred_vIBS", [](auto& t) { return &t.Imposto.IBSCBS.gTransfCred.vIBS; }),
      Col("gTransfCred_vCBS", [](auto& t) { return &t.Imposto.IBSCBS.gTransfCred.vCBS; }),
      Data("gAjusteCompet_competApur", [](auto& t) { return &t.Imposto.IBSCBS.gAjusteCompet.competApur; }),
      Col("gAjusteCompet_vIBS", [](auto& t) { return &t.Imposto.IBSCBS.gAjusteCompet.vIBS; }),
      Col("gAjusteCompet_vCBS", [](auto& t) { return &t.Imposto.IBSCBS.gAjusteCompet.vCBS; }),
      Col("gEstornoCred_vIBSEstCred", [](auto& t) { return &t.Imposto.IBSCBS.gEstornoCred.vIBSEstCred; }),
      Col("gEstornoCred_vCBSEstCred", [](auto& t) { return &t.Imposto.IBSCBS.gEstornoCred.vCBSEstCred; }),
      Col("gCredPresOper_cCredPres", [](auto& t) { return &t.Imposto.IBSCBS.gCredPresOper.cCredPres; }),
      Col("gCredPresOper_vBCCredPres", [](auto& t) { return &t.Imposto.IBSCBS.gCredPresOper.vBCCredPres; }),
      Col("gIBSCredPres_pCredPres", [](auto& t) { return &t.Imposto.IBSCBS.gCredPresOper.gIBSCredPres.pCredPres; }),
      Col("gIBSCredPres_vCredPres", [](auto& t) { return &t.Imposto.IBSCBS.gCredPresOper.gIBSCredPres.vCredPres; }),
      Col("gIBSCredPres_vCredPresCondSus",
          [](auto& t) { return &t.Imposto.IBSCBS.gCredPresOper.gIBSCredPres.vCredPresCondSus; }),
      Col("gCBSCredPres_pCredPres", [](auto& t) { return &t.Imposto.IBSCBS.gCredPresOper.gCBSCredPres.pCredPres; }),
      Col("gCBSCredPres_vCredPres", [](auto& t) { return &t.Imposto.IBSCBS.gCredPresOper.gCBSCredPres.vCredPres; }),
      Col("gCBSCredPres_vCredPresCondSus",
          [](auto& t) { return &t.Imposto.IBSCBS.gCredPresOper.gCBSCredPres.vCredPresCondSus; }),
      Data("gCredPres_competApur", [](auto& t) { return &t.Imposto.IBSCBS.gCredPresIBSZFM.competApur; }),
      Col("gCredPres_tpCredPresIBSZFM", [](auto& t) { return &t.Imposto.IBSCBS.gCredPresIBSZFM.tpCredPresIBSZFM; }),
      Col("gCredPres_vCredPresIBSZFM", [](auto& t) { return &t.Imposto.IBSCBS.gCredPresIBSZFM.vCredPresIBSZFM; }),
      // returns
      Col("pDevol", [](auto& t) { return &t.pDevol; }),
      Col("vIPIDevol", [](auto& t) { return &t.vIPIDevol; }),
  };
  // The vector lives until program exit, so the reference stays valid.
  return colunas;
}

// Decides whether Save writes a column's value or null. For example, a Simples item writes
// ICMS_CSOSN and nulls ICMS_CST. With DIFAL.Aplicar off, every DIFAL detail column is nulled,
// while DIFAL_Aplicar and DIFAL_Manual, being Sempre, are still written.
bool Grava(TQuandoGrava quando, const TTributacaoItem& t) {
  switch (quando) {
    case TQuandoGrava::Sempre:
      return true;
    case TQuandoGrava::RegimeNormal:
      return t.RegTrib == TRegTrib::RTRegimeNormal;
    case TQuandoGrava::Simples:
      return t.RegTrib == TRegTrib::RTSimplesNacional;
    case TQuandoGrava::ComDIFAL:
      return t.DIFAL.Aplicar;
    case TQuandoGrava::CargaAutomatica:
      return !t.TribInfManual;
  }
  // Reached only for a value outside the named members; such a column is written.
  return true;
}

// ---- calculations ---------------------------------------------------------------------------------------

// value × rate / 100 to cents.
double Percentual(double valor, double taxa) {
  // Example: 1000 at 12 gives 120; 800 at 18 gives 144.
  return zyl::Divide(valor * taxa, 100, 0, 2);
}

zyl::Currency Moeda(double valor) {
  return zyl::Currency::FromDouble(valor);
}

template <class E>
bool Entre(E valor, std::initializer_list<E> valores) {
  // A membership test over a short literal list of codes.
  return std::find(valores.begin(), valores.end(), valor) != valores.end();
}

}  // namespace

// ---- TTotaisTributos ------------------------------------------------------------------------------------

void TTotaisTributos::CarregarPercentuais(const std::string& ncm, bool importado) {
  // An NCM with no record leaves every percentage as it was.
  std::unique_ptr<TNCM> registro = TNCM::BuscarPorCodigo(ncm, 0);
  if (registro) AtribuirPercentuais(*registro, importado);
}

void TTotaisTributos::AtribuirPercentuais(const TNCM& registro, bool importado) {
  // Imported goods take the international federal rate and others the national one; the state and
  // municipal rates do not depend on origin.
  pFederal = importado ? registro.AliqInternacional : registro.AliqNacional;
  pEstadual = registro.AliqEstadual;
  pMunicipal = registro.AliqMunicipal;
}

// ---- TTributacaoItem ------------------------------------------------------------------------------------

void TTributacaoItem::Initialize() {
  // Only a company in the normal regime gets RTRegimeNormal; any other CRT of the current company
  // gives the Simples regime.
  RegTrib = DadosEmpresaAtual().CRT == nfe::TRegimeTributario::crtRegimeNormal ? TRegTrib::RTRegimeNormal
                                                                               : TRegTrib::RTSimplesNacional;
  Imposto.ICMS.orig = nfe::TOrigemMercadoria::origNacional;
  // CSOSN 900 is the only Simples code for which CalcularICMS computes own ICMS, and one of the
  // codes CalcularICMSST accepts.
  Imposto.ICMS.CSOSN = TCSOSNIcms::csosn900;
}

void TTributacaoItem::CarregarPorMovimento(int32_t idMovimento) {
  // The record's own query is reused, so each load replaces its SQL and parameters.
  zyl::IQuery& query = GetQuery();
  query.SetSQL(kSelectPorMovimento);
  // Rows are scoped to the session company, matching the Empresa that Save writes.
  query.ParamByName("empresa").SetAsInteger(zyl::IdEmpresaSessao());
  query.ParamByName("movimento").SetAsInteger(idMovimento);
  CarregarPrimeiraLinha(query);
}

// Same path as CarregarPorMovimento, keyed by note and sequence instead.
void TTributacaoItem::CarregarPorNota(int32_t idNota, int32_t sequencia) {
  zyl::IQuery& query = GetQuery();
  query.SetSQL(kSelectPorNota);
  query.ParamByName("empresa").SetAsInteger(zyl::IdEmpresaSessao());
  query.ParamByName("nota").SetAsInteger(idNota);
  query.ParamByName("sequencia").SetAsInteger(sequencia);
  CarregarPrimeiraLinha(query);
}

// Shared tail of both loaders.
void TTributacaoItem::CarregarPrimeiraLinha(zyl::IQuery& query) {
  query.Open();
  // With no row, the method returns without touching the fields or State.
  if (query.Eof()) return;
  LoadFromDataSet(query);
  // Marked persisted only when a row was found and read.
  State = StatePersisted;
}

void TTributacaoItem::LoadFromDataSet(zyl::IDataSet& dataSet) {
  // Base fields first, then the column table, so a field set by both ends with the table's value.
  TActiveRecord::LoadFromDataSet(dataSet);
  for (const TColuna& coluna : Colunas()) {
    zyl::TField* campo = nullptr;
    // Columns with no reader and columns missing from the dataset are skipped, and those fields
    // keep what they held.
    if (coluna.Ler && zyl::TryFindField(dataSet, coluna.Nome, campo)) coluna.Ler(*this, *campo);
  }
}

bool TTributacaoItem::Save() {
  // Validation runs before the builder is touched, so no row is written for an item that fails it.
  CheckValid();
  zyl::TQueryBuilder& builder = GetQueryBuilder();
  // UpdateOrInsert on kChaveLinha: an existing row with the same company, movement, note and
  // sequence is updated, and any other key is inserted.
  builder.Init(zyl::TQueryBuilderKind::UpdateOrInsert, TableName(), kChaveLinha);
  // The company always comes from the session, not from the record, as in GetPrimaryKey and the
  // loaders.
  builder.SetValue("Empresa", zyl::IdEmpresaSessao());
  // A column left out is emptied, so an update leaves the row as an insert would have.
  for (const TColuna& coluna : Colunas())
    builder.SetValue(coluna.Nome, Grava(coluna.Quando, *this) ? coluna.Valor(*this) : zyl::Variant::Null());
  // One statement writes the whole row, every column of the table included.
  builder.Execute();
  // Persisted even when the row was new.
  State = StatePersisted;
  return true;
}

void TTributacaoItem::CarregarDoItemNFe(const nfe::TItemNFe& item) {
  // An NF-e item with an empty CSOSN is taken as normal regime; any CSOSN at all means Simples.
  RegTrib = item.Imposto.ICMS.CSOSN == TCSOSNIcms::csosnVazio ? TRegTrib::RTRegimeNormal : TRegTrib::RTSimplesNacional;
  Outras = Moeda(item.Prod.vOutro);
  CFOP = item.Prod.CFOP;
  // The net total is quantity times unit price; for example, 3 × 12.50 gives 37.50. vOutro goes to
  // Outras and is not added in.
  TotalLiquido = Moeda(item.Prod.qCom * item.Prod.vUnCom);
  // The whole tax group is copied, replacing every tax of this item, approximate burden included.
  Imposto = item.Imposto;
}

void TTributacaoItem::Assign(const TActiveRecord& source) {
  // Self-assignment does nothing.
  if (&source == this) return;
  const auto* outro = dynamic_cast<const TTributacaoItem*>(&source);
  if (!outro) {
    TActiveRecord::Assign(source);  // refuses another class
    return;
  }
  // Copies the fields the column table and the calculations use; this method does not copy the
  // record's state.
  IdDFe = outro->IdDFe;
  IdSequencia = outro->IdSequencia;
  IdPedido = outro->IdPedido;
  IdMovimento = outro->IdMovimento;
  TribInfManual = outro->TribInfManual;
  RegTrib = outro->RegTrib;
  CFOP = outro->CFOP;
  Outras = outro->Outras;
  pDevol = outro->pDevol;
  vIPIDevol = outro->vIPIDevol;
  Imposto = outro->Imposto;
  // Tributos and DIFAL copy through their own Assign; TributosRetidos by plain assignment.
  Tributos.Assign(outro->Tributos);
  DIFAL.Assign(outro->DIFAL);
  TributosRetidos = outro->TributosRetidos;
}

zyl::TPrimaryKey TTributacaoItem::GetPrimaryKey() const {
  // The same four parts as kChaveLinha, with the company taken from the session.
  return zyl::MakePrimaryKey(
      {"Empresa", zyl::IdEmpresaSessao(), "IdMovimento", IdMovimento, "IdNota", IdDFe, "IdSequencia", IdSequencia});
}

std::string TTributacaoItem::GetCST() const {
  // The situation text of the regime in use: the CSOSN for Simples, the CST otherwise.
  return RegTrib == TRegTrib::RTSimplesNacional ? nfe::ToText(Imposto.ICMS.CSOSN) : nfe::ToText(Imposto.ICMS.CST);
}

// Base and value are zeroed first, so an item whose rate or situation does not qualify ends with 0
// rather than an earlier result.
void TTributacaoItem::CalcularICMS() {
  nfe::TICMS& icms = Imposto.ICMS;
  icms.vBC = 0;
  icms.vICMS = 0;
  // A rate of 0 or less leaves the zeros; a NaN rate also fails the test.
  if (!(icms.pICMS > 0)) return;
  // The normal regime computes for CST 00, 10, 20, 51, 70 and 90; Simples only for CSOSN 900.
  const bool calcula = RegTrib == TRegTrib::RTRegimeNormal
                           ? Entre(icms.CST, {TCSTIcms::cst00, TCSTIcms::cst10, TCSTIcms::cst20, TCSTIcms::cst51,
                                              TCSTIcms::cst70, TCSTIcms::cst90})
                           : icms.CSOSN == TCSOSNIcms::csosn900;
  if (!calcula) return;
  const double total = TotalLiquido.ToDouble();
  // Example: net 1000, pRedBC 20, pICMS 18 gives a reduction of 200, vBC 800 and vICMS 144.
  icms.vBC = (TotalLiquido - Moeda(Percentual(total, icms.pRedBC))).ToDouble();
  icms.vICMS = Percentual(icms.vBC, icms.pICMS);
}

// The substitution base is the net total raised by the margin and then reduced. The ICMS due on it
// is net of an own ICMS recomputed here from pRedBC and pICMS; vICMS is neither read nor written.
void TTributacaoItem::CalcularICMSST() {
  nfe::TICMS& icms = Imposto.ICMS;
  icms.vBCST = 0;
  icms.vICMSST = 0;
  if (!(icms.pICMSST > 0)) return;
  // Simples: CSOSN 201, 202, 203 and 900; normal regime: CST 10, 30, 70 and 90.
  const bool calcula =
      RegTrib == TRegTrib::RTSimplesNacional
          ? Entre(icms.CSOSN, {TCSOSNIcms::csosn201, TCSOSNIcms::csosn202, TCSOSNIcms::csosn203, TCSOSNIcms::csosn900})
          : Entre(icms.CST, {TCSTIcms::cst10, TCSTIcms::cst30, TCSTIcms::cst70, TCSTIcms::cst90});
  if (!calcula) return;
  const double total = TotalLiquido.ToDouble();
  const zyl::Currency baseProprio = TotalLiquido - Moeda(Percentual(total, icms.pRedBC));
  const zyl::Currency icmsProprio = Moeda(Percentual(baseProprio.ToDouble(), icms.pICMS));
  // The margin is applied to the unreduced net total, not to the own base.
  const zyl::Currency baseBruta = TotalLiquido + Moeda(Percentual(total, icms.pMVAST));
  const zyl::Currency baseST = baseBruta - Moeda(Percentual(baseBruta.ToDouble(), icms.pRedBCST));
  // Example: net 1000, pRedBC 0, pICMS 12 gives an own ICMS of 120; pMVAST 40 gives 1400, and
  // pRedBCST 0 keeps 1400; 18 percent of 1400 is 252, less 120 leaves 132.
  const zyl::Currency icmsST = Moeda(Percentual(baseST.ToDouble(), icms.pICMSST)) - icmsProprio;
  // The ST base is stored even when the retained amount below ends at 0.
  icms.vBCST = baseST.ToDouble();
  // The own ICMS above the substitution's leaves nothing to retain; the NF-e refuses a negative amount.
  icms.vICMSST = std::max(icmsST, zyl::Currency()).ToDouble();
}

// Single-phase ICMS: each amount is quantity base × ad rem rate. CST 02 and 15 get the own amount,
// 15 also the retained one, and 61 the previously retained one; any other CST ends with all three
// at 0.
void TTributacaoItem::CalcularICMSMonofasico() {
  nfe::TICMS& icms = Imposto.ICMS;
  icms.vICMSMono = 0;
  icms.vICMSMonoReten = 0;
  icms.vICMSMonoRet = 0;
  if (Entre(icms.CST, {TCSTIcms::cst02, TCSTIcms::cst15}))
    icms.vICMSMono = Moeda(icms.qBCMono * icms.adRemICMS).ToDouble();
  if (icms.CST == TCSTIcms::cst15) icms.vICMSMonoReten = Moeda(icms.qBCMonoReten * icms.adRemICMSReten).ToDouble();
  if (icms.CST == TCSTIcms::cst61) icms.vICMSMonoRet = Moeda(icms.qBCMonoRet * icms.adRemICMSRet).ToDouble();
}

void TTributacaoItem::CalcularTributosAproximados(const std::string& ncm, bool importado) {
  // A code with no record passes null, which leads to the default percentages.
  std::unique_ptr<TNCM> registro = TNCM::BuscarPorCodigo(ncm, 0);
  CalcularTributosAproximados(registro.get(), importado);
}

void TTributacaoItem::CalcularTributosAproximados(const TNCM* ncm, bool importado) {
  // Starts from a default-constructed TTotaisTributos, so without an NCM those fresh percentages
  // replace the ones held.
  TTotaisTributos percentuais;
  if (ncm) percentuais.AtribuirPercentuais(*ncm, importado);
  Tributos.Assign(percentuais);
  const double total = TotalLiquido.ToDouble();
  // Each level is the net total × its rate, to cents.
  Tributos.vFederal = Percentual(total, Tributos.pFederal);
  Tributos.vEstadual = Percentual(total, Tributos.pEstadual);
  Tributos.vMunicipal = Percentual(total, Tributos.pMunicipal);
  // Example: net 200 at 10, 5 and 2 percent gives 20, 10 and 4, so vTotTrib is 34.
  Imposto.vTotTrib = (Moeda(Tributos.vFederal) + Moeda(Tributos.vEstadual) + Moeda(Tributos.vMunicipal)).ToDouble();
}

// The share follows the year of today's date, not of the item: four listed years give 20, 40, 60
// and 80 in order, and any other year, earlier or later, gives 100.
zyl::Currency TTributacaoItem::PercentualPartilhaDIFAL() {
  switch (zyl::YearOf(zyl::Today())) {
    case 2015:
      return zyl::Currency::FromInt(20);
    case 2016:
      return zyl::Currency::FromInt(40);
    case 2017:
      return zyl::Currency::FromInt(60);
    case 2018:
      return zyl::Currency::FromInt(80);
    default:
      return zyl::Currency::FromInt(100);
  }
}

// Base and rate are always stored as given.
void TTributacaoItem::PreencherTributoRetido(TTributoRetido& tributo, double base, double aliquota, double valor) {
  tributo.vBC = base;
  tributo.Aliquota = aliquota;
  // A positive amount given is kept; 0 or less is replaced by base × rate / 100 rounded to two
  // decimals by RoundABNT. Example: base 1000 at 1.5 with valor 0 gives 15.
  tributo.Valor = valor > 0 ? valor : zyl::RoundABNT(base * aliquota / 100, 2);
}

// The month and year of the date pick the rate; the day is ignored.
double TTributacaoItem::PercentualISSQNDoMes(zyl::TDateTime data) {
  const zyl::Variant taxa =
      zyl::QueryScalarParams(kSelectISSQN, {zyl::IdEmpresaSessao(), zyl::MonthOf(data), zyl::YearOf(data)});
  // No row, or an empty or null rate, gives 0.
  return taxa.IsEmptyOrNull() ? 0 : taxa.AsFloat();
}

}  // namespace vexa
