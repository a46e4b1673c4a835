// The taxes of an order line: the nature's fiscal classification gives its CFOP and ICMS situation, the
// ICMS group's rates its ICMS, substitution and interstate difference, the product's PIS/COFINS group its
// PIS and COFINS. Taxes typed by hand are left alone.

#include "orders/items/TributacaoItemPedido.h"

#include "catalog/parties/DadosEmpresaAtual.h"
#include "catalog/products/Produto.h"
#include "catalog/taxes/CEST.h"
#include "catalog/taxes/ClassificacaoFiscal.h"
#include "catalog/taxes/GrupoICMS.h"
#include "catalog/taxes/GrupoPisCofins.h"
#include "catalog/taxes/NaturezaOperacao.h"
#include "catalog/taxes/TributacaoItem.h"
#include "foundation/util/Currency.h"
#include "orders/items/CNAE.h"
#include "orders/items/ItemPedido.h"
#include "orders/kinds/Pedido.h"

#include <algorithm>
#include <mutex>

namespace vexa {

namespace {

// The interstate rate of imported goods (Senate Resolution 13/2012).
constexpr double kAliquotaImportado = 4;
// Company activity "reseller" and the recipient activities that resell.
constexpr int32_t kAtividadeRevenda = 2;

struct TBuscaInstalada {
  std::mutex lock;
  TBuscaAliquotasICMS busca;
};

TBuscaInstalada& BuscaInstalada() {
  static TBuscaInstalada instalada;
  return instalada;
}

void BuscarAliquotas(int32_t idTributacao, const std::string& ufOrigem, const std::string& ufDestino,
                     TIcmsInterestadual& resultado) {
  TBuscaAliquotasICMS busca;
  {
    std::lock_guard<std::mutex> guard(BuscaInstalada().lock);
    busca = BuscaInstalada().busca;
  }
  if (busca)
    busca(idTributacao, ufOrigem, ufDestino, resultado);
  else
    TModuloTributario::BuscarAliquotasICMS(idTributacao, ufOrigem, ufDestino, resultado);
}

// Held as currency: four decimals, no further rounding.
double Moeda(double x) {
  return zyl::Currency::FromDouble(x).ToDouble();
}

std::string CFOPComQuatroDigitos(const std::string& cfop) {
  return cfop.size() >= 4 ? cfop : std::string(4 - cfop.size(), '0') + cfop;
}

// PIS/COFINS situations without base, rate or value.
bool SemValor(nfe::TCSTPisCofins cst) {
  using nfe::TCSTPisCofins;
  switch (cst) {
    case TCSTPisCofins::pc04:
    case TCSTPisCofins::pc05:
    case TCSTPisCofins::pc06:
    case TCSTPisCofins::pc07:
    case TCSTPisCofins::pc08:
    case TCSTPisCofins::pc09:
      return true;
    default:
      return false;
  }
}

nfe::TCSTPisCofins CSTPisCofins(const std::string& texto) {
  nfe::TCSTPisCofins cst = nfe::TCSTPisCofins::pc99;
  nfe::TryFromText(texto, cst);
  return cst;
}

// Base, rate and value of a PIS or COFINS record (and of its ST record for CST 05) from the net value.
template <class T, class TST>
void CalcularContribuicao(nfe::TCSTPisCofins cst, double liquido, double aliquota, T& tributo, double T::*percentual,
                          double T::*valor, TST& st, double TST::*percentualST, double TST::*valorST) {
  tributo.CST = cst;
  tributo.qBCProd = 0;
  tributo.vAliqProd = 0;
  if (SemValor(cst)) {
    tributo.vBC = 0;
    tributo.*percentual = 0;
    tributo.*valor = 0;
  } else {
    tributo.vBC = liquido;
    tributo.*percentual = aliquota;
    tributo.*valor = Moeda(liquido * aliquota / 100);
  }
  st = TST{};
  if (cst == nfe::TCSTPisCofins::pc05) {
    st.vBC = liquido;
    st.*percentualST = aliquota;
    st.*valorST = Moeda(liquido * aliquota / 100);
  }
}

}  // namespace

void BuscarAliquotasICMSInstaladas(int32_t idTributacao, const std::string& ufOrigem, const std::string& ufDestino,
                                   TIcmsInterestadual& resultado) {
  BuscarAliquotas(idTributacao, ufOrigem, ufDestino, resultado);
}

void SetBuscaAliquotasICMS(TBuscaAliquotasICMS busca) {
  std::lock_guard<std::mutex> guard(BuscaInstalada().lock);
  BuscaInstalada().busca = std::move(busca);
}

void TItemPedido::CalcularTributos() {
  IPedido* pedido = Pedido();
  if (!pedido) return;
  TTributacaoItem& tributacao = GetTributacao();
  const double liquido = GetTotalLiquido();
  tributacao.TotalLiquido = zyl::Currency::FromDouble(liquido);
  if (tributacao.TribInfManual) return;

  const bool importado = produto_->Importacao;
  tributacao.CalcularTributosAproximados(produto_->CodigoNCM(), importado);

  const IDestinatario& destinatario = pedido->GetDestinatario();
  const bool interestadual = pedido->EhInterestadual();
  TGrupoICMS& grupoICMS = produto_->GetGrupoICMS();
  const TDadosEmpresaAtual& empresa = DadosEmpresaAtual();
  TChaveTributacao chave;
  chave.ModeloDF = nfe::TModeloDF::moNFe;
  chave.TipoPessoa = destinatario.GetTipoPessoa();
  chave.RegimeTributario = destinatario.GetRegimeTributario();
  chave.LocalDestinatario = interestadual ? nfe::TDestinoOperacao::doInterestadual : nfe::TDestinoOperacao::doInterna;
  chave.TipoICMS = grupoICMS.Tipo;
  chave.IdGrupoTipo = GetTipoGrupo();
  const int32_t atividade = destinatario.GetAtividade();
  chave.Revendedor = empresa.Atividade == kAtividadeRevenda && (atividade == 5 || atividade == 6);
  TNaturezaOperacao& natureza = pedido->GetNaturezaOperacao();
  const TNaturezaTributacao* entrada = natureza.LocalizarTributacao(chave);
  // The grid holds every combination; one without a CST and a CFOP configured is no treatment at all.
  if (!entrada || !entrada->Configurada()) return;

  nfe::TImposto& imposto = tributacao.Imposto;
  nfe::TICMS& icms = imposto.ICMS;
  tributacao.CFOP = CFOPComQuatroDigitos(entrada->CFOP);
  icms.orig =
      importado ? nfe::TOrigemMercadoria::origEstrangeiraImportacaoDireta : nfe::TOrigemMercadoria::origNacional;
  icms.CST = nfe::TCSTIcms::cstVazio;
  icms.CSOSN = nfe::TCSOSNIcms::csosnVazio;
  if (!nfe::TryFromText(entrada->Icms.CST, icms.CST)) nfe::TryFromText(entrada->Icms.CST, icms.CSOSN);

  TIcmsInterestadual aliquotas;
  BuscarAliquotas(grupoICMS.IdTributacao, empresa.UF, destinatario.GetEnderecoPrincipal().GetUF(), aliquotas);
  if (importado && interestadual) aliquotas.AliqCompra = kAliquotaImportado;
  // Within the state the group's sale rate applies, between states the interstate one.
  icms.modBC = static_cast<nfe::TModBC>(3);
  icms.pRedBC = interestadual ? aliquotas.AliqCompraRed : aliquotas.AliqReducao;
  icms.pICMS = interestadual ? aliquotas.AliqCompra : aliquotas.AliqVenda;
  tributacao.CalcularICMS();
  icms.vICMSOp = icms.pDif = icms.vICMSDif = 0;
  icms.vBCSTRet = icms.vICMSSTRet = 0;

  if (produto_->GetCEST().AliqMVA > 0) {
    // The substitution follows the recipient's activity; a recipient without one (the consumer) has none.
    std::unique_ptr<TCNAE> cnae = zyl::NewRecord<TCNAE>();
    const std::string codigo = destinatario.GetCNAE();
    if (!codigo.empty()) cnae->CarregarPorCodigo(codigo, false);
    icms.pRedBCST = cnae->Reducao;
    icms.pMVAST = cnae->MVA;
    icms.pICMSST = cnae->Aliquota;
  } else {
    icms.pRedBCST = aliquotas.ReducaoICMSST;
    icms.pMVAST = aliquotas.AliqMVAST;
    icms.pICMSST = aliquotas.AliqICMSST;
  }
  icms.modBCST = static_cast<nfe::TModBCST>(4);
  tributacao.CalcularICMSST();
  icms.pCredSN = icms.vCredICMSSN = icms.vICMSDeson = 0;
  icms.motDesICMS = static_cast<nfe::TMotivoDesoneracaoICMS>(8);

  nfe::TICMSUFDest& difal = imposto.ICMSUFDest;
  if ((grupoICMS.Tipo == 0 || grupoICMS.Tipo == 3) && interestadual) {
    difal.vBCUFDest = liquido;
    difal.pFCPUFDest = aliquotas.AliqFCPDestino;
    difal.pICMSUFDest = aliquotas.AliqVenda;
    difal.pICMSInter = aliquotas.AliqCompra;
    difal.pICMSInterPart = TTributacaoItem::PercentualPartilhaDIFAL().ToDouble();
    difal.vFCPUFDest = Moeda(liquido * difal.pFCPUFDest / 100);
    // A destination rate below the interstate one owes nothing: the document refuses negative shares.
    const double diferenca = std::max(0.0, liquido * (difal.pICMSUFDest - difal.pICMSInter) / 100);
    difal.vICMSUFDest = Moeda(diferenca * difal.pICMSInterPart / 100);
    difal.vICMSUFRemet = Moeda(diferenca - difal.vICMSUFDest);
  } else {
    difal = nfe::TICMSUFDest{};
  }

  if (!natureza.NotaEntradaRef) {
    imposto.IPI = nfe::TIPI{};
    imposto.IPI.CST = static_cast<nfe::TCSTIpi>(11);
    imposto.IPI.clEnq = "999";
    imposto.IPI.cEnq = "999";
  }

  const TPisCofinsSaida& grupo = GetGrupoPisCofins().Saida;
  CalcularContribuicao(CSTPisCofins(grupo.PIS.CST), liquido, grupo.PIS.Aliquota.ToDouble(), imposto.PIS,
                       &nfe::TPIS::pPIS, &nfe::TPIS::vPIS, imposto.PISST, &nfe::TPISST::pPIS, &nfe::TPISST::vPIS);
  CalcularContribuicao(CSTPisCofins(grupo.COFINS.CST), liquido, grupo.COFINS.Aliquota.ToDouble(), imposto.COFINS,
                       &nfe::TCOFINS::pCOFINS, &nfe::TCOFINS::vCOFINS, imposto.COFINSST, &nfe::TCOFINSST::pCOFINS,
                       &nfe::TCOFINSST::vCOFINS);
}

}  // namespace vexa
