// A document item onto the electronic document's det and back.

#include "catalog/taxes/NaturezaOperacao.h"
#include "fiscal/items/Combustivel.h"
#include "fiscal/items/ItemNota.h"
#include "foundation/data/Parametros.h"
#include "foundation/util/Strings.h"
#include "foundation/util/Utf8.h"

#include <algorithm>
#include <cctype>

namespace vexa {

namespace {

constexpr int32_t kModeloNFe = 55;
constexpr uint8_t kOperacaoDevolucaoCompra = 8;
constexpr char kCodigoGLP[] = "210203001";

// The GS1 check digit of the data digits (every digit but the last).
char DigitoGS1(std::string_view codigo) {
  int soma = 0;
  int peso = 3;
  for (size_t i = codigo.size() - 1; i-- > 0;) {
    soma += (codigo[i] - '0') * peso;
    peso = peso == 3 ? 1 : 3;
  }
  return static_cast<char>('0' + (10 - soma % 10) % 10);
}

bool SoDigitos(std::string_view texto) {
  return !texto.empty() && std::all_of(texto.begin(), texto.end(), [](unsigned char c) { return std::isdigit(c); });
}

bool GtinValido(std::string_view codigo) {
  const size_t n = codigo.size();
  return SoDigitos(codigo) && (n == 8 || n == 12 || n == 13 || n == 14) && DigitoGS1(codigo) == codigo.back();
}

bool Monofasico(nfe::TCSTIcms cst) {
  using nfe::TCSTIcms;
  return cst == TCSTIcms::cst02 || cst == TCSTIcms::cst15 || cst == TCSTIcms::cst53 || cst == TCSTIcms::cst61;
}

template <class... T>
bool Um(nfe::TCSTIcms cst, T... codigos) {
  return ((cst == codigos) || ...);
}

// A fuel group counts only with an ANP code above 0.
bool TemCodigoANP(const nfe::TComb& comb) {
  const std::string codigo = zyl::OnlyDigits(comb.cProdANP);
  return !codigo.empty() && codigo.find_first_not_of('0') != std::string::npos;
}

// LPG travels as "GLP" with its gas shares and starting price.
void CopiarGLP(const nfe::TComb& origem, nfe::TComb& destino) {
  destino.descANP = "GLP";
  destino.pGLP = origem.pGLP;
  destino.pGNn = origem.pGNn;
  destino.pGNi = origem.pGNi;
  destino.vPart = origem.vPart;
}

std::string TextoXML(const std::string& texto, size_t limite) {
  std::string base = limite ? std::string(zyl::Utf8Left(texto, limite)) : texto;
  return zyl::Trim(zyl::RemoveAccents(base));
}

}  // namespace

std::string TextoGTIN(const std::string& codigo, double versaoLayout) {
  if (versaoLayout >= 4.0) return GtinValido(codigo) ? codigo : "SEM GTIN";
  std::string texto = zyl::Trim(codigo);
  if (texto.size() < 14) texto = std::string(14 - texto.size(), '0') + texto;
  if (!texto.empty() && texto[0] == '0') texto.erase(0, 1);
  return texto.size() == 13 && SoDigitos(texto) && DigitoGS1(texto) == texto.back() ? texto : std::string();
}

void TItemNota::MontarDet(nfe::TItemNFe& det) {
  const double versao = 4.0;
  const TTributacaoItem& t = *tributacao_;
  nfe::TProd& prod = det.Prod;
  det.nItem = Sequencia;
  prod.cProd = CodigoProdutoXML();
  prod.cEAN = TextoGTIN(EAN, versao);
  prod.xProd = TextoXML(Descricao, 120);
  prod.NCM = zyl::OnlyDigits(NCM);
  prod.CEST = CEST;
  prod.cBenef = cBenef;
  prod.EXTIPI.clear();
  prod.CFOP = GetCFOP();
  prod.uCom = TextoXML(Embalagem, 0);
  prod.qCom = Qtde;
  prod.vUnCom = Unitario;
  prod.vProd = TotalBruto;
  prod.cEANTrib = TextoGTIN(TribEAN, versao);
  prod.uTrib = TextoXML(TribEmbalagem, 0);
  prod.qTrib = TribQtde;
  prod.vUnTrib = TribUnitario;
  prod.vOutro = vOutro + Acrescimo;
  prod.vFrete = vFrete;
  prod.vSeg = vSeg;
  prod.vDesc = Desconto;
  prod.indTot = indTot;
  prod.xPed = PedidoCompra.xPed;
  prod.nItemPed = PedidoCompra.nItemPed ? std::to_string(PedidoCompra.nItemPed) : std::string();
  det.Imposto.vTotTrib = t.Imposto.vTotTrib;
  det.infAdProd = InfAdProd();
  MontarProdutoEspecifico(prod);
  MontarImpostos(det.Imposto);
  det.Imposto.IS = t.Imposto.IS;
  det.Imposto.IBSCBS = t.Imposto.IBSCBS;
  INaturezaOperacao* natureza = nota_ ? nota_->GetNatureza() : nullptr;
  if (natureza && natureza->GetTipoOperacao() == kOperacaoDevolucaoCompra && t.vIPIDevol > 0) {
    det.pDevol = t.pDevol;
    det.vIPIDevol = t.vIPIDevol;
  }
}

void TItemNota::MontarProdutoEspecifico(nfe::TProd& prod) {
  Lotes.MontarRastro(prod.rastro);
  if (ProdutoEspecifico == 4 && Combustivel && TemCodigoANP(Combustivel->Comb)) {
    const nfe::TComb& origem = Combustivel->Comb;
    nfe::TComb comb;
    comb.cProdANP = origem.cProdANP;
    comb.descANP = zyl::Trim(origem.descANP).empty() ? TextoXML(Descricao, 120) : origem.descANP;
    comb.pBio = origem.pBio;
    comb.UFCons = !origem.UFCons.empty() ? origem.UFCons : (nota_ ? nota_->GetUFEmitente() : std::string());
    if (origem.cProdANP == kCodigoGLP) CopiarGLP(origem, comb);
    CopiarOrigComb(origem.origComb, comb.origComb);
    prod.comb = comb;
  }
  if (ProdutoEspecifico == 1) prod.veicProd = VeiculoNovo().veicProd;
  if (nota_ && nota_->GetModelo() == kModeloNFe && !CodMSaude.empty() &&
      !(zyl::Parametro(zyl::TParametroEnum::NFeSemCodMS)->AsBoolean() && !ControlaLote)) {
    prod.med.cProdANVISA = CodMSaude;
    prod.med.vPMC = PMC > 0 ? PMC : Unitario;
  }
}

void TItemNota::MontarImpostos(nfe::TImposto& imposto) {
  const TTributacaoItem& t = *tributacao_;
  imposto.ICMS = nfe::TICMS{};
  if (t.RegTrib == nfe::TRegTrib::RTSimplesNacional && !Monofasico(t.Imposto.ICMS.CST))
    MontarICMSSN(imposto.ICMS);
  else
    MontarICMSNormal(imposto.ICMS);

  INaturezaOperacao* natureza = nota_ ? nota_->GetNatureza() : nullptr;
  imposto.IPI = nfe::TIPI{};
  if (nota_ && nota_->GetModelo() == kModeloNFe &&
      !(natureza && natureza->GetTipoOperacao() == kOperacaoDevolucaoCompra)) {
    const nfe::TIPI& ipi = t.Imposto.IPI;
    imposto.IPI.CST = ipi.CST;
    imposto.IPI.clEnq = ipi.cEnq;
    imposto.IPI.CNPJProd = ipi.CNPJProd;
    imposto.IPI.cSelo = ipi.cSelo;
    imposto.IPI.qSelo = ipi.qSelo;
    imposto.IPI.cEnq = ipi.cEnq;
    using nfe::TCSTIpi;
    if (ipi.CST == TCSTIpi::ipi00 || ipi.CST == TCSTIpi::ipi49 || ipi.CST == TCSTIpi::ipi50 ||
        ipi.CST == TCSTIpi::ipi99) {
      imposto.IPI.vBC = ipi.vBC;
      imposto.IPI.pIPI = ipi.pIPI;
      imposto.IPI.vIPI = ipi.vIPI;
      imposto.IPI.qUnid = ipi.qUnid;
      imposto.IPI.vUnid = ipi.vUnid;
    }
  }

  imposto.PIS = nfe::TPIS{};
  imposto.PIS.CST = t.Imposto.PIS.CST;
  if (t.Imposto.PIS.vPIS > 0) imposto.PIS = t.Imposto.PIS;
  imposto.COFINS = nfe::TCOFINS{};
  imposto.COFINS.CST = t.Imposto.COFINS.CST;
  if (t.Imposto.COFINS.pCOFINS > 0) imposto.COFINS = t.Imposto.COFINS;
  imposto.PISST = t.Imposto.PISST;
  imposto.COFINSST = t.Imposto.COFINSST;
  imposto.ICMSUFDest = TemDIFAL() ? t.Imposto.ICMSUFDest : nfe::TICMSUFDest{};
}

void TItemNota::MontarICMSNormal(nfe::TICMS& d) const {
  using nfe::TCSTIcms;
  const nfe::TICMS& o = tributacao_->Imposto.ICMS;
  const TCSTIcms cst = o.CST;
  d.CST = cst;
  d.orig = o.orig;
  if (Um(cst, TCSTIcms::cst00, TCSTIcms::cst10, TCSTIcms::cst20, TCSTIcms::cst51, TCSTIcms::cst70, TCSTIcms::cst90) &&
      o.pICMS > 0) {
    d.modBC = o.modBC;
    d.vBC = o.vBC;
    d.pICMS = o.pICMS;
    d.vICMS = o.vICMS;
    d.pRedBC = o.pRedBC;
    d.vFCP = o.vFCP;
    d.pFCP = o.pFCP;
    d.vBCFCP = o.vBCFCP;
  }
  if (Um(cst, TCSTIcms::cst10, TCSTIcms::cst30, TCSTIcms::cst70, TCSTIcms::cst90) && o.pICMSST > 0) {
    d.modBCST = o.modBCST;
    d.pMVAST = o.pMVAST;
    d.pRedBCST = o.pRedBCST;
    d.vBCST = o.vBCST;
    d.pICMSST = o.pICMSST;
    d.vICMSST = o.vICMSST;
    d.vFCPST = o.vFCPST;
    d.pFCPST = o.pFCPST;
    d.vBCFCPST = o.vBCFCPST;
  }
  if (cst == TCSTIcms::cst60 && o.vICMSSTRet > 0) {
    d.vICMSSTRet = o.vICMSSTRet;
    d.vBCSTRet = o.vBCSTRet;
  }
  if (Um(cst, TCSTIcms::cst02, TCSTIcms::cst15) && o.qBCMono > 0) {
    d.qBCMono = o.qBCMono;
    d.adRemICMS = o.adRemICMS;
    d.vICMSMono = o.vICMSMono;
    if (cst == TCSTIcms::cst15) {
      d.qBCMonoReten = o.qBCMonoReten;
      d.adRemICMSReten = o.adRemICMSReten;
      d.vICMSMonoReten = o.vICMSMonoReten;
    }
  }
  if (cst == TCSTIcms::cst61 && o.qBCMonoRet > 0) {
    d.qBCMonoRet = o.qBCMonoRet;
    d.adRemICMSRet = o.adRemICMSRet;
    d.vICMSMonoRet = o.vICMSMonoRet;
  }
  if (Um(cst, TCSTIcms::cst20, TCSTIcms::cst30, TCSTIcms::cst40, TCSTIcms::cst41, TCSTIcms::cst50, TCSTIcms::cst70,
         TCSTIcms::cst90) &&
      o.vICMSDeson > 0) {
    d.vICMSDeson = o.vICMSDeson;
    d.motDesICMS = o.motDesICMS;
  }
  if (cst == TCSTIcms::cst51 && o.vICMSOp > 0) {
    d.vICMSOp = o.vICMSOp;
    d.vICMSDif = o.vICMSDif;
    d.pDif = o.pDif;
  }
}

void TItemNota::MontarICMSSN(nfe::TICMS& d) {
  using nfe::TCSOSNIcms;
  const nfe::TICMS& o = tributacao_->Imposto.ICMS;
  d.CSOSN = o.CSOSN;
  d.orig = o.orig;
  const auto st = [&] {
    d.modBCST = o.modBCST;
    d.pMVAST = o.pMVAST;
    d.pRedBCST = o.pRedBCST;
    d.vBCST = o.vBCST;
    d.pICMSST = o.pICMSST;
    d.vICMSST = o.vICMSST;
  };
  const auto credito = [&] {
    d.pCredSN = o.pCredSN;
    d.vCredICMSSN = o.vCredICMSSN;
  };
  switch (o.CSOSN) {
    case TCSOSNIcms::csosn101:
      credito();
      break;
    case TCSOSNIcms::csosn201:
      st();
      credito();
      break;
    case TCSOSNIcms::csosn202:
    case TCSOSNIcms::csosn203:
      st();
      break;
    case TCSOSNIcms::csosn500:
      d.vBCSTRet = o.vBCSTRet;
      d.vICMSSTRet = o.vICMSSTRet;
      break;
    case TCSOSNIcms::csosn900:
      d.modBCST = o.modBCST;
      d.modBC = o.modBC;
      if (o.pICMS > 0) {
        d.vBC = o.vBC;
        d.pRedBC = o.pRedBC;
        d.pICMS = o.pICMS;
        d.vICMS = o.vICMS;
      }
      if (o.pICMSST > 0) {
        st();
        credito();
      }
      break;
    case TCSOSNIcms::csosn102:
    case TCSOSNIcms::csosn103:
    case TCSOSNIcms::csosn300:
    case TCSOSNIcms::csosn400:
      break;
    default:
      Erros.Add("CSOSN não implementado em TNFeW.GerarDetImpostoICMS\r\n\r\nProduto " +
                std::to_string(Produto.IdProduto) + " - " + TextoXML(Descricao, 120) + " (CSOSN '" +
                tributacao_->GetCST() + "')");
  }
}

void TItemNota::CarregarDoDet(const nfe::TItemNFe& det) {
  const nfe::TProd& prod = det.Prod;
  Sequencia = det.nItem;
  CodigoProduto = prod.cProd;
  Unitario = prod.vUnCom;
  Qtde = prod.qCom;
  Descricao = prod.xProd;
  EAN = prod.cEAN;
  TribEAN = prod.cEANTrib;
  NCM = prod.NCM;
  CEST = prod.CEST;
  InfoAdicionais = det.infAdProd;
  Embalagem = prod.uCom;
  TotalBruto = prod.vProd;
  TribEmbalagem = prod.uTrib;
  TribQtde = prod.qTrib;
  TribUnitario = prod.vUnTrib;
  vOutro = prod.vOutro;
  vFrete = prod.vFrete;
  vSeg = prod.vSeg;
  Desconto = prod.vDesc;
  indTot = prod.indTot;
  const std::string digitos = zyl::OnlyDigits(prod.cProd);
  Produto.IdProduto = digitos == prod.cProd && !digitos.empty() && digitos.size() < 10 ? std::stoi(digitos) : 0;
  Produto.Descricao = prod.xProd;
  Produto.NCM = prod.NCM;
  Produto.CEST = prod.CEST;
  Produto.Embalagem = {prod.uCom, 1};
  Pri_CodBarras = prod.cEAN;
  ProdutoPrincipal.UnidadeTributada = {TribEmbalagem, TribQtde};
  tributacao_->CarregarDoItemNFe(det);
  tributacao_->Tributos.vFederal = det.Imposto.vTotTrib;
  tributacao_->Tributos.vEstadual = tributacao_->Tributos.vMunicipal = 0;
  if (nota_ && nota_->GetModelo() == kModeloNFe) CarregarCombustivelDoDet(prod.comb);
}

void TItemNota::CarregarCombustivelDoDet(const nfe::TComb& comb) {
  if (!TemCodigoANP(comb)) return;
  if (!Combustivel) Combustivel = std::make_unique<TDadosCombustivel>();
  nfe::TComb& c = Combustivel->Comb;
  c.cProdANP = comb.cProdANP;
  c.UFCons = comb.UFCons;
  if (comb.cProdANP == kCodigoGLP) CopiarGLP(comb, c);
  ProdutoEspecifico = 4;
}

void TItensNota::CarregarDoComponente(const std::vector<nfe::TItemNFe>& dets) {
  itens_.clear();
  for (const nfe::TItemNFe& det : dets) {
    auto item = std::make_unique<TItemNota>(nota_);
    item->CarregarDoDet(det);
    // Items read from a document keep its values: no refresh from the catalogue.
    item->Sequencia = static_cast<int32_t>(itens_.size()) + 1;
    itens_.push_back(std::move(item));
  }
}

}  // namespace vexa
