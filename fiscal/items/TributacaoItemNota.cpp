// The tax pass of a fiscal-document item: the nature's rule for the item's key gives its CFOP and ICMS
// situation, the ICMS group's rates its ICMS, substitution and DIFAL, its PIS/COFINS records their groups,
// the NCM its IPI, and the tax-reform classification its IBS/CBS.

#include "catalog/taxes/GrupoICMS.h"
#include "catalog/taxes/NCM.h"
#include "catalog/taxes/NaturezaOperacao.h"
#include "catalog/taxes/RegrasICMS.h"
#include "fiscal/items/CClassTrib.h"
#include "fiscal/items/ItemNota.h"
#include "foundation/data/Parametros.h"
#include "foundation/util/Currency.h"
#include "foundation/util/Exception.h"
#include "foundation/util/Numbers.h"
#include "foundation/util/Strings.h"
#include "foundation/util/Utf8.h"
#include "orders/items/CNAE.h"
#include "orders/items/TributacaoItemPedido.h"

namespace vexa {

namespace {

constexpr int32_t kModeloNFe = 55;
constexpr char kCfopCupom[] = "5929";
// The interstate rate of imported goods.
constexpr double kAliquotaImportado = 4;
// Fixed rates of the transition years (percent).
constexpr double kAliquotaIBSUF = 0.1;
constexpr double kAliquotaIBSMun = 0;
constexpr double kAliquotaCBS = 0.9;

double Moeda(double x) {
  return zyl::Currency::FromDouble(x).ToDouble();
}

bool ParametroLigado(zyl::TParametroEnum numero) {
  return zyl::Parametro(numero)->AsBoolean();
}

nfe::TCSTPisCofins CSTPisCofins(const std::string& texto) {
  nfe::TCSTPisCofins cst = nfe::TCSTPisCofins::pc01;
  if (!nfe::TryFromText(texto, cst)) cst = nfe::TCSTPisCofins::pc01;
  return cst;
}

bool SemValor(nfe::TCSTPisCofins cst) {
  using nfe::TCSTPisCofins;
  return cst == TCSTPisCofins::pc04 || cst == TCSTPisCofins::pc05 || cst == TCSTPisCofins::pc06 ||
         cst == TCSTPisCofins::pc07 || cst == TCSTPisCofins::pc08 || cst == TCSTPisCofins::pc09;
}

// PIS or COFINS on the base (without value for CSTs 04 to 09), and its substitution group on the net total
// for CST 05.
template <class T, class TST>
void CalcularContribuicao(const TTributo& tributo, double base, double liquido, T& grupo, double T::*percentual,
                          double T::*valor, TST& st, double TST::*percentualST, double TST::*valorST) {
  const double aliquota = tributo.Aliquota.ToDouble();
  grupo.CST = CSTPisCofins(tributo.CST);
  const bool semValor = SemValor(grupo.CST);
  grupo.vBC = semValor ? 0 : base;
  grupo.*percentual = semValor ? 0 : aliquota;
  grupo.*valor = semValor ? 0 : zyl::RoundABNT(aliquota * base / 100, 2);
  grupo.qBCProd = grupo.vAliqProd = 0;
  st = TST{};
  if (grupo.CST == nfe::TCSTPisCofins::pc05) {
    st.vBC = liquido;
    st.*percentualST = aliquota;
    st.*valorST = zyl::RoundABNT(aliquota * liquido / 100, 2);
  }
}

}  // namespace

TGrupoICMS& TItemNota::GrupoICMS() {
  if (!grupoICMS_) grupoICMS_ = zyl::NewRecord<TGrupoICMS>();
  if (IdTributacao != 0 && grupoICMS_->IdTributacao != IdTributacao) grupoICMS_->CarregarPorId(IdTributacao);
  return *grupoICMS_;
}

TIcmsInterestadual TItemNota::BuscarAliquotasICMS() {
  TIcmsInterestadual aliquotas;
  BuscarAliquotasICMSInstaladas(IdTributacao, nota_ ? nota_->GetUFEmitente() : std::string(),
                                nota_ ? nota_->GetUFDestinatario() : std::string(), aliquotas);
  if (Produto.Origem == 1) aliquotas.AliqCompra = kAliquotaImportado;
  return aliquotas;
}

double TItemNota::BasePisCofins() const {
  const double liquido = GetTotalLiquido();
  if (!ParametroLigado(zyl::TParametroEnum::DFeExcluiICMSdoPISeCOFINS)) return liquido;
  const int64_t escalado = zyl::Currency::FromDouble(liquido).Scaled() -
                           zyl::Currency::FromDouble(tributacao_->Imposto.ICMS.vICMS).Scaled();
  return zyl::RoundABNT(static_cast<double>(escalado) / 10000.0, 2);
}

bool TItemNota::TemDIFAL() {
  const uint8_t tipo = GrupoICMS().Tipo;
  return (tipo == 0 || tipo == 2 || tipo == 3) && nota_ && nota_->OperacaoComDifal();
}

void TItemNota::CalcularTributos() {
  TTributacaoItem& t = *tributacao_;
  const double liquido = GetTotalLiquido();
  t.TotalLiquido = zyl::Currency::FromDouble(liquido);
  if (t.TribInfManual) return;
  if (!nota_ || !nota_->GetNatureza()) throw zyl::ZylException("Natureza de Operação não definida");
  INaturezaOperacao& natureza = *nota_->GetNatureza();

  TChaveTributacao chave;
  nota_->IndicadoresTributacao(chave);
  chave.TipoICMS = GrupoICMS().Tipo;
  chave.IdGrupoTipo = Produto.Finalidade;
  const TNaturezaTributacao* regra = natureza.LocalizarTributacao(chave);
  if (!regra)
    throw zyl::ZylException(
        "Tributação não definida !!!\r\nProvavelmente devido a \"Finalidade\" do Grupo ao qual o produto percente "
        "nao estar definida.\r\nOu o \"Tipo Atividade\" no cadastro do destinatário, não está correta.\r\n\r\n" +
        FormatarChaveTributacao(chave));

  const TIcmsInterestadual aliquotas = BuscarAliquotasICMS();
  cBenef = aliquotas.CBenef;
  t.CFOP = nota_->GetReferenteCupom() ? std::string(kCfopCupom) : zyl::PadLeft(regra->CFOP, 4, '0');
  const bool importado = Produto.Origem == 1;
  // One read of the NCM gives the pass its burden rates and its IPI.
  const std::unique_ptr<TNCM> ncm = TNCM::BuscarPorCodigo(NCM, 0);
  t.CalcularTributosAproximados(ncm.get(), importado);
  t.RegTrib = nota_->EmitenteSimplesNacional() ? nfe::TRegTrib::RTSimplesNacional : nfe::TRegTrib::RTRegimeNormal;
  t.Imposto.vTotTrib = natureza.GetZerarValorAproximadoTributos() ? 0 : t.Tributos.vTotal();

  nfe::TICMS& icms = t.Imposto.ICMS;
  icms.orig = importado ? nfe::TOrigemMercadoria::origEstrangeiraImportacaoDireta : nfe::TOrigemMercadoria::origNacional;
  icms.CSOSN = IcmsRecToCSOSN(regra->Icms);
  icms.CST = IcmsRecToCSTIcms(regra->Icms);
  icms.modBC = static_cast<nfe::TModBC>(3);
  icms.pRedBC = aliquotas.AliqReducao;
  icms.pICMS = aliquotas.AliqVenda;
  t.CalcularICMS();
  icms.vICMSOp = icms.pDif = icms.vICMSDif = 0;
  icms.vBCSTRet = vBCSTRetUnitario * Qtde;
  icms.vICMSSTRet = vICMSSTRetUnitario * Qtde;

  const TDadosCombustivel semCombustivel;
  const TDadosCombustivel& comb = Produto.Combustivel ? *Produto.Combustivel : semCombustivel;
  if (icms.CST == nfe::TCSTIcms::cst02 || icms.CST == nfe::TCSTIcms::cst15) {
    icms.qBCMono = Qtde;
    icms.adRemICMS = comb.adRemICMS;
    if (icms.CST == nfe::TCSTIcms::cst15) {
      icms.qBCMonoReten = Qtde;
      icms.adRemICMSReten = comb.adRemICMSReten;
    }
  } else if (icms.CST == nfe::TCSTIcms::cst61) {
    icms.qBCMonoRet = Qtde;
    icms.adRemICMSRet = comb.adRemICMSRet;
  }

  icms.modBCST = static_cast<nfe::TModBCST>(4);
  if (Produto.AliqMVA > 0) {
    icms.pMVAST = Produto.AliqMVA;
    icms.pRedBCST = aliquotas.ReducaoICMSST;
    icms.pICMSST = aliquotas.AliqICMSST;
  } else {
    std::unique_ptr<TCNAE> cnae = zyl::NewRecord<TCNAE>();
    const std::string codigo = nota_->GetCNAEDestinatario();
    if (!codigo.empty()) cnae->CarregarPorCodigo(codigo, false);
    icms.pMVAST = cnae->MVA;
    icms.pRedBCST = cnae->Reducao;
    icms.pICMSST = cnae->Aliquota;
  }
  t.CalcularICMSST();
  t.CalcularICMSMonofasico();
  icms.pCredSN = icms.vCredICMSSN = icms.vICMSDeson = 0;
  icms.motDesICMS = nfe::TMotivoDesoneracaoICMS::mdiOutros;

  nfe::TICMSUFDest& difal = t.Imposto.ICMSUFDest;
  difal = nfe::TICMSUFDest{};
  if (TemDIFAL() && aliquotas.AliqInternaDestino > 0) {
    difal.vBCUFDest = difal.vBCFCPUFDest = liquido;
    difal.pFCPUFDest = aliquotas.AliqFCPDestino;
    difal.pICMSUFDest = aliquotas.AliqInternaDestino;
    difal.pICMSInter = aliquotas.AliqVenda;
    difal.pICMSInterPart = TTributacaoItem::PercentualPartilhaDIFAL().ToDouble();
    difal.vFCPUFDest = Moeda(liquido * difal.pFCPUFDest / 100);
    const double diferenca = Moeda(liquido * (difal.pICMSUFDest - difal.pICMSInter) / 100);
    difal.vICMSUFDest = Moeda(diferenca * difal.pICMSInterPart / 100);
    difal.vICMSUFRemet = Moeda(diferenca - difal.vICMSUFDest);
  }

  const double base = BasePisCofins();
  CalcularContribuicao(PIS, base, liquido, t.Imposto.PIS, &nfe::TPIS::pPIS, &nfe::TPIS::vPIS, t.Imposto.PISST,
                       &nfe::TPISST::pPIS, &nfe::TPISST::vPIS);
  CalcularContribuicao(COFINS, base, liquido, t.Imposto.COFINS, &nfe::TCOFINS::pCOFINS, &nfe::TCOFINS::vCOFINS,
                       t.Imposto.COFINSST, &nfe::TCOFINSST::pCOFINS, &nfe::TCOFINSST::vCOFINS);

  t.TributosRetidos.FUST = TTributoRetido{};
  t.TributosRetidos.FUNTTEL = TTributoRetido{};
  if (Produto.Finalidade == TFinalidadeGrupo::ServicoComunicacao) {
    TTributacaoItem::PreencherTributoRetido(t.TributosRetidos.FUST, AliqFUST > 0 ? TotalBruto : 0, AliqFUST, 0);
    TTributacaoItem::PreencherTributoRetido(t.TributosRetidos.FUNTTEL, AliqFUNTTEL > 0 ? TotalBruto : 0, AliqFUNTTEL,
                                            0);
  }

  CalcularIPI(ncm.get());
  if (ParametroLigado(zyl::TParametroEnum::DFeGeraTagsIBSCBS))
    CalcularIBSCBS();
  else
    LimparIBSCBS(t.Imposto.IBSCBS);
}

void TItemNota::CalcularIPI() {
  const std::unique_ptr<TNCM> ncm = TNCM::BuscarPorCodigo(NCM, 0);
  CalcularIPI(ncm.get());
}

void TItemNota::CalcularIPI(const TNCM* ncm) {
  TTributacaoItem& t = *tributacao_;
  const double liquido = GetTotalLiquido();
  t.TotalLiquido = zyl::Currency::FromDouble(liquido);
  nfe::TIPI& ipi = t.Imposto.IPI;
  ipi.CST = ncm && ncm->IPI ? ncm->IPI->CST : nfe::TCSTIpi::ipi00;
  ipi.pIPI = ncm && ncm->IPI ? ncm->IPI->Aliquota : 0;
  ipi.clEnq = ipi.cEnq = "999";
  ipi.CNPJProd.clear();
  ipi.cSelo.clear();
  ipi.qSelo = 0;
  ipi.qUnid = ipi.vUnid = 0;
  ipi.vBC = liquido;
  ipi.vIPI = Moeda(ipi.pIPI * liquido / 100);
}

void TItemNota::CalcularIBSCBS() {
  nfe::TIBSCBS& grupo = tributacao_->Imposto.IBSCBS;
  std::string codigo;
  for (const std::string& candidato : {nota_ && nota_->GetNatureza() ? nota_->GetNatureza()->GetCClassTribIBSCBS()
                                                                       : std::string(),
                                       Produto.cClassTrib, grupo.cClassTrib, std::string("000001")})
    if (!zyl::Trim(candidato).empty()) {
      codigo = zyl::Trim(candidato);
      break;
    }
  std::optional<TCClassTrib> classificacao = TCClassTrib::Localizar(codigo);
  if (!classificacao) throw zyl::ZylException("cClassTrib \"" + codigo + "\" não encontrado!");
  LimparIBSCBS(grupo);
  grupo.CST = classificacao->CST;
  grupo.cClassTrib = classificacao->CCLASSTRIB;
  grupo.indDoacao = false;
  const int32_t tipo = GrupoIBSCBSDoCST(grupo.CST, nota_ ? nota_->GetModelo() : kModeloNFe);
  if (tipo != 1 && tipo != 2) return;

  if (classificacao->MONOFASICA) {
    nfe::TMonoPadrao& mono = grupo.gIBSCBSMono.gMonoPadrao;
    mono.qBCMono = TotalBruto;
    mono.adRemIBS = kAliquotaIBSUF;
    mono.adRemCBS = kAliquotaCBS;
    mono.vIBSMono = mono.qBCMono * kAliquotaIBSUF;
    mono.vCBSMono = mono.qBCMono * kAliquotaCBS;
    grupo.gIBSCBSMono.vTotIBSMonoItem = mono.vIBSMono;
    grupo.gIBSCBSMono.vTotCBSMonoItem = mono.vCBSMono;
    return;
  }
  nfe::TGrupoIBSCBS& g = grupo.gIBSCBS;
  g.vBC = TotalBruto;
  g.gIBSUF.pIBSUF = kAliquotaIBSUF;
  g.gIBSMun.pIBSMun = kAliquotaIBSMun;
  g.gCBS.pCBS = kAliquotaCBS;
  if (classificacao->REDUCAO_ALIQUOTA) {
    const double redIBS = classificacao->PERCENTUAL_REDUCAO_IBS.ToDouble();
    const double redCBS = classificacao->PERCENTUAL_REDUCAO_CBS.ToDouble();
    g.gIBSUF.gRed = {redIBS, (1 - redIBS / 100) * kAliquotaIBSUF};
    g.gIBSMun.gRed = {redIBS, (1 - redIBS / 100) * kAliquotaIBSMun};
    g.gCBS.gRed = {redCBS, (1 - redCBS / 100) * kAliquotaCBS};
    g.gIBSUF.vIBSUF = zyl::RoundABNT(g.vBC * g.gIBSUF.gRed.pAliqEfet / 100, 2);
    g.gIBSMun.vIBSMun = zyl::RoundABNT(g.vBC * g.gIBSMun.gRed.pAliqEfet / 100, 2);
    g.gCBS.vCBS = zyl::RoundABNT(g.vBC * g.gCBS.gRed.pAliqEfet / 100, 2);
  } else {
    g.gIBSUF.vIBSUF = zyl::RoundABNT(kAliquotaIBSUF / 100 * g.vBC - g.gIBSUF.gDif.vDif - g.gIBSUF.gDevTrib.vDevTrib, 2);
    g.gCBS.vCBS = zyl::RoundABNT(kAliquotaCBS / 100 * g.vBC - g.gCBS.gDif.vDif - g.gCBS.gDevTrib.vDevTrib, 2);
  }
  g.vIBS = g.gIBSUF.vIBSUF + g.gIBSMun.vIBSMun;
}

}  // namespace vexa
