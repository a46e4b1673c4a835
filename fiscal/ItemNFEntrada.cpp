#include "fiscal/ItemNFEntrada.h"

#include "catalog/CEST.h"
#include "catalog/CFOP.h"
#include "catalog/GrupoICMS.h"
#include "catalog/GrupoProduto.h"
#include "catalog/NCM.h"
#include "foundation/data/DatabaseErrors.h"
#include "foundation/data/Parametros.h"
#include "foundation/data/SessaoAtiva.h"
#include "foundation/data/ValoresSql.h"
#include "foundation/util/Format.h"
#include "foundation/util/Numbers.h"
#include "foundation/util/Strings.h"

#include <cmath>

namespace vexa {

namespace {

constexpr char kSemGTIN[] = "SEM GTIN";

const char* const kDistribuicao =
    "SELECT IdProduto, SUM(ABS(Qtde)) AS Qtde FROM TEstProdutoMovimento WHERE Empresa=:Empresa AND "
    "IdNotaEntrada=:IdNota AND IdProdutoPrincipal=:IdPrincipal AND IdProduto<>:IdPrincipal GROUP BY IdProduto "
    "ORDER BY IdProduto";

int64_t Escalado(double valor) {
  return std::llround(valor * 10000.0);
}

std::string Texto(zyl::IDataSet& dataSet, const char* campo) {
  return dataSet.FieldExists(campo) ? zyl::Trim(dataSet.FieldByName(campo).AsString()) : std::string();
}

double Real(zyl::IDataSet& dataSet, const char* campo) {
  return dataSet.FieldExists(campo) ? dataSet.FieldByName(campo).AsFloat() : 0;
}

int32_t Inteiro(zyl::IDataSet& dataSet, const char* campo) {
  return dataSet.FieldExists(campo) ? static_cast<int32_t>(dataSet.FieldByName(campo).AsInteger()) : 0;
}

bool Sim(zyl::IDataSet& dataSet, const char* campo) {
  return Texto(dataSet, campo) == "S";
}

// The component's code text of a CST; empty when it is not one of its codes.
template <typename E>
E CodigoOuPadrao(const std::string& texto, E padrao) {
  E valor{};
  return nfe::TryFromText(texto, valor) ? valor : padrao;
}

}  // namespace

// ---- the XML copy -------------------------------------------------------------------------------------------

void TProdutoXML::CopiarDe(const nfe::TProd& produto) {
  static_cast<nfe::TProd&>(*this) = produto;
  med = {};
  rastro.clear();
  comb = {};
}

// ---- the item ----------------------------------------------------------------------------------------------

TItemNFEntradaBase::~TItemNFEntradaBase() = default;

TTributacaoItem& TItemNFEntradaBase::Impostos() {
  if (!impostos_) impostos_ = zyl::NewRecord<TTributacaoItem>();
  return *impostos_;
}

double TItemNFEntradaBase::ValorDesconto() const {
  if (Desconto.EmValor) return Desconto.Valor;
  return zyl::RoundToDecimals(2, TotalBruto() * Desconto.Percentual / 100.0);
}

double TItemNFEntradaBase::TotalLiquido() const {
  return TotalBruto() - ValorDesconto();
}

void TItemNFEntradaBase::SetCFOP(const std::string& codigo) {
  const std::string novo = zyl::Trim(codigo);
  if (novo == cfop_ && (cfopRegistro_ || novo.empty())) return;
  cfop_ = novo;
  cfopRegistro_.reset();
  if (cfop_.empty()) return;
  auto registro = zyl::NewRecord<TCFOP>();
  try {
    registro->CarregarPorCodigo(cfop_);
  } catch (const zyl::ERecordNotFound&) {
    registro->Codigo = cfop_;
  }
  cfopRegistro_ = std::move(registro);
}

void TItemNFEntradaBase::SetImpostoSuspenso(bool valor) {
  if (valor == ImpostoSuspenso) return;
  ImpostoSuspenso = valor;
  Recalcular();
}

void TItemNFEntradaBase::SetDIFALAplica(bool valor) {
  if (valor == DIFALAplica) return;
  DIFALAplica = valor;
  Recalcular();
}

void TItemNFEntradaBase::Load(int64_t idProduto) {
  if (produto_ && idProduto == IdProduto) return;
  auto produto = zyl::NewRecord<TProduto>();
  produto->Load(idProduto);
  produto_ = std::move(produto);
  // The supplier's own code, read from its document, stays; a typed item takes the product's.
  if (Codigo.empty()) Codigo = produto_->CodFabricante;
  NCMCodigo = produto_->CodigoNCM();
  NCMExcecao = 0;
  NCMOrigem = TOrigemNCMItem::Cadastro;
  IdProduto = produto_->IdProduto;
  IdProdutoPrincipal = produto_->GetIdProdutoPrincipal();
  lotes_.DefinirIdProdutoPrincipal(IdProdutoPrincipal);
  Descricao = produto_->Descricao;
  MargemLucro = produto_->MargemLucro();
  IdGrupoTipo = static_cast<int32_t>(produto_->GetTipoGrupo());
  PossuiGrade = produto_->TemGrade() || TProduto::PossuiGrade(IdProduto);
  const int32_t generico = zyl::Parametro(zyl::TParametroEnum::VdaProdutoGenerico)->AsInteger();
  Vinculado = IdProduto != generico;
}

void TItemNFEntradaBase::RecarregarProduto() {
  if (!produto_) return;
  const int32_t id = IdProduto;
  produto_.reset();
  Load(id);
  if (produto_->IdTributacao > 0 || !NCMCodigo.empty()) TributacaoICMS.CST = produto_->GetGrupoICMS().GetCST();
}

void TItemNFEntradaBase::LoadFromDataSet(zyl::IDataSet& dataSet) {
  Load(Inteiro(dataSet, "IdProduto"));
  IdMovimento = Inteiro(dataSet, "IdMovimento");
  IdMovimentoOrigem = Inteiro(dataSet, "IdMovimentoOrigem");
  SetQuantidade(std::fabs(Real(dataSet, "Qtde")));
  MovimentaEstoqueGravado = Inteiro(dataSet, "MovimentaEstoque") == 1;
  MovimentaEstoqueContabilGravado = Inteiro(dataSet, "MovimentaEstoqueContabil") == 1;
  ValorUnitario = Real(dataSet, "Valor");
  SetTotalBruto(Real(dataSet, "TotalBruto"));
  Desconto.Valor = Real(dataSet, "Desconto");
  Desconto.EmValor = Sim(dataSet, "DescontoEmValor");
  Desconto.Percentual = TotalBruto() > 0 ? zyl::RoundToDecimals(4, Desconto.Valor / TotalBruto() * 100.0) : 0;
  // The movement keeps the discount as a value: the value rules on the way back.
  Desconto.EmValor = true;
  const int32_t generico = zyl::Parametro(zyl::TParametroEnum::VdaProdutoGenerico)->AsInteger();
  Vinculado = IdProduto != generico;
  if (Real(dataSet, "Fabrica_Atual") > 0) {
    CustosAtuais.FabricaAtual = Real(dataSet, "Fabrica_Atual");
    CustosAtuais.FabricaMedio = Real(dataSet, "Fabrica_MedioAtual");
    CustosAtuais.NotaAtual = Real(dataSet, "Nota_Atual");
    CustosAtuais.NotaMedio = Real(dataSet, "Nota_MedioAtual");
    CustosAtuais.ReposicaoAtual = Real(dataSet, "Reposicao_Atual");
    CustosAtuais.ReposicaoMedio = Real(dataSet, "Reposicao_MedioAtual");
  }

  if (Vinculado) {
    NCMCodigo = produto_->CodigoNCM();
    NCMOrigem = TOrigemNCMItem::Cadastro;
    CEST.Codigo = produto_->CodigoCEST();
    if (Inteiro(dataSet, "IdGrupoIcms") > 0) IdGrupoIcms = Inteiro(dataSet, "IdGrupoIcms");
  } else {
    Descricao = Texto(dataSet, "xml_xProd");
    Codigo = Texto(dataSet, "xml_cProd");
    IdGrupoIcms = Inteiro(dataSet, "IdGrupoIcms");
    if (!Texto(dataSet, "NCM_Codigo").empty()) {
      NCMCodigo = Texto(dataSet, "NCM_Codigo");
      NCMExcecao = Inteiro(dataSet, "NCM_Excecao");
      NCMOrigem = TOrigemNCMItem::Cadastro;
    } else {
      NCMCodigo = Texto(dataSet, "xml_NCM");
      NCMOrigem = TOrigemNCMItem::XML;
    }
    CEST.Codigo = Texto(dataSet, "CEST_Codigo");
  }
  NCMStatus = static_cast<uint8_t>(Inteiro(dataSet, "NCM_Status"));
  CEST.NCM = Texto(dataSet, "CEST_NCM");
  CEST.MVA = Real(dataSet, "CEST_MVA");
  CEST.MVA_NOCO = Real(dataSet, "CEST_MVA_NOCO");
  CEST.Origem = static_cast<uint8_t>(Inteiro(dataSet, "CEST_Origem"));
  CEST.Status = static_cast<uint8_t>(Inteiro(dataSet, "CEST_Status"));
  CEST.Mensagem = Texto(dataSet, "CEST_Mensagem");
  GrupoIcmsOrigem = static_cast<uint8_t>(Inteiro(dataSet, "GrupoIcms_Origem"));
  SetCFOP(Vinculado ? Texto(dataSet, "CFOP") : Texto(dataSet, "xml_CFOP"));
  if (cfop_.empty()) SetCFOP(Texto(dataSet, "CFOP"));
  CodTipoCredito = Texto(dataSet, "CodTipoCredito");
  OrigMercadoria = Inteiro(dataSet, "OrigMercadoria");
  ImpostoSuspenso = Sim(dataSet, "ImpostoSuspenso");
  NumeroSerie = Texto(dataSet, "NumeroSerie");
  ItemRetalho = Sim(dataSet, "ItemRetalho");
  IdGrupoTipo = dataSet.FieldExists("IdGrupoTipo") ? Inteiro(dataSet, "IdGrupoTipo") : IdGrupoTipo;

  TTributacaoICMS& icms = TributacaoICMS;
  icms.CST = Texto(dataSet, "CSTIcms");
  icms.BaseCalculo = Real(dataSet, "IcmsBaseCalculo");
  icms.Reducao = Real(dataSet, "IcmsReducao");
  icms.Aliquota = Real(dataSet, "IcmsAliquota");
  icms.Valor = Real(dataSet, "IcmsValor");
  icms.pCredSN = Real(dataSet, "ICMSpCredSN");
  icms.vCredICMSSN = Real(dataSet, "ICMSvCredICMSSN");
  icms.PropriopRedBC = Real(dataSet, "IcmsPropriopRedBC");
  icms.PropriopICMS = Real(dataSet, "IcmsPropriopICMS");
  icms.ModBCST = static_cast<nfe::TModBCST>(Inteiro(dataSet, "IcmsSubModBCST"));
  icms.Margem = Real(dataSet, "IcmsSubMargem");
  icms.SubBaseCalculo = Real(dataSet, "IcmsSubBaseCalculo");
  icms.SubAliquota = Real(dataSet, "IcmsSubAliquota");
  icms.SubValor = Real(dataSet, "IcmsSubValor");
  icms.SubRecolhido = Real(dataSet, "IcmsSubRecolhido");
  icms.SubExtraManual = Sim(dataSet, "IcmsSubExtraManual");
  icms.SubExtraBCBruta = Real(dataSet, "IcmsSubExtraBCBruta");
  icms.SubExtrapMVA = Real(dataSet, "IcmsSubExtrapMVA");
  icms.SubExtrapRedBC = Real(dataSet, "IcmsSubExtrapRedBC");
  icms.SubExtraBase = Real(dataSet, "IcmsSubExtraBase");
  icms.SubExtraAliq = Real(dataSet, "IcmsSubExtraAliq");
  icms.SubExtraValor = Real(dataSet, "IcmsSubExtraValor");
  icms.SubExtraDevido = Real(dataSet, "IcmsSubExtraDevido");
  IcmsSubExtraRecolher = Real(dataSet, "IcmsSubExtraRecolher");
  TributacaoIPI.CST = Texto(dataSet, "IPICST");
  TributacaoIPI.BaseCalculo = Real(dataSet, "IPIBaseCalculo");
  TributacaoIPI.Aliquota = Real(dataSet, "IPIPercentual");
  TributacaoIPI.Valor = Real(dataSet, "IPIValor");
  TributacaoIPI.IPIPorValor = Sim(dataSet, "IPIEmValor");
  TributacaoPIS.CST = Texto(dataSet, "PisCST");
  TributacaoPIS.BaseCalculo = Real(dataSet, "PisBaseCalculo");
  TributacaoPIS.Aliquota = Real(dataSet, "PisAliquota");
  TributacaoPIS.Valor = Real(dataSet, "PisValor");
  TributacaoCOFINS.CST = Texto(dataSet, "CofinsCST");
  TributacaoCOFINS.BaseCalculo = Real(dataSet, "CofinsBaseCalculo");
  TributacaoCOFINS.Aliquota = Real(dataSet, "CofinsAliquota");
  TributacaoCOFINS.Valor = Real(dataSet, "CofinsValor");
  FCPST.Recolhido = {Real(dataSet, "FCPSTRecolhidoAliquota"), Real(dataSet, "FCPSTRecolhidoBaseCalculo"),
                     Real(dataSet, "FCPSTRecolhidoValor")};
  FCPST.Devido = {Real(dataSet, "FCPSTDevidoAliquota"), Real(dataSet, "FCPSTDevidoBaseCalculo"),
                  Real(dataSet, "FCPSTDevidoValor")};
  BaseIsentas = Real(dataSet, "BaseIsentas");
  Outros = Real(dataSet, "Outros");
  Seguro = Real(dataSet, "Seguro");
  Acrescimo = Real(dataSet, "Acrescimo");
  Despesas = Real(dataSet, "Despesas");
  FreteExtra = Real(dataSet, "FreteExtra");
  FreteNota = Real(dataSet, "FreteNota");
  FreteNotaAliquota = Real(dataSet, "FreteNotaAliquota");
  FreteNotaIcms = Real(dataSet, "FreteNotaIcms");
  AbcFarmaCusto = Real(dataSet, "AbcFarmaCusto");
  AbcFarmaMargem = Real(dataSet, "AbcFarmaMargem");
  AbcFarmaPreco = Real(dataSet, "AbcFarmaPreco");
  AbcFarmaMsg = Texto(dataSet, "AbcFarmaMsg");

  ProdutoXML.cProd = Texto(dataSet, "xml_cProd");
  ProdutoXML.cEAN = Texto(dataSet, "xml_cEAN");
  ProdutoXML.xProd = Texto(dataSet, "xml_xProd");
  ProdutoXML.NCM = Texto(dataSet, "xml_NCM");
  ProdutoXML.CFOP = Texto(dataSet, "xml_CFOP");
  ProdutoXML.uCom = Texto(dataSet, "xml_uCom");
  ProdutoXML.qCom = Real(dataSet, "xml_qCom");
  ProdutoXML.vUnCom = Real(dataSet, "xml_vUnCom");
  ProdutoXML.vProd = Real(dataSet, "xml_vProd");
  ProdutoXML.cEANTrib = Texto(dataSet, "xml_cEANTrib");
  ProdutoXML.uTrib = Texto(dataSet, "xml_uTrib");
  ProdutoXML.qTrib = Real(dataSet, "xml_qTrib");
  ProdutoXML.vUnTrib = Real(dataSet, "xml_vUnTrib");
  ProdutoXML.CEST = Texto(dataSet, "xml_CEST");
  MedcProdANVISA = Texto(dataSet, "xml_med_cProdANVISA");
  ImpostoXML.PIS.CST = CodigoOuPadrao(Texto(dataSet, "xml_Pis_CST"), nfe::TCSTPisCofins::pc99);
  ImpostoXML.PIS.vBC = Real(dataSet, "xml_Pis_vBC");
  ImpostoXML.PIS.pPIS = Real(dataSet, "xml_Pis_pPis");
  ImpostoXML.PIS.vPIS = Real(dataSet, "xml_Pis_vPis");
  ImpostoXML.PIS.qBCProd = Real(dataSet, "xml_Pis_qBCProd");
  ImpostoXML.PIS.vAliqProd = Real(dataSet, "xml_Pis_vAliqProd");
  ImpostoXML.COFINS.CST = CodigoOuPadrao(Texto(dataSet, "xml_Cofins_CST"), nfe::TCSTPisCofins::pc99);
  ImpostoXML.COFINS.vBC = Real(dataSet, "xml_Cofins_vBC");
  ImpostoXML.COFINS.pCOFINS = Real(dataSet, "xml_Cofins_pCofins");
  ImpostoXML.COFINS.vCOFINS = Real(dataSet, "xml_Cofins_vCofins");
  ImpostoXML.COFINS.qBCProd = Real(dataSet, "xml_Cofins_qBCProd");
  ImpostoXML.COFINS.vAliqProd = Real(dataSet, "xml_Cofins_vAliqProd");

  Impostos().CarregarPorMovimento(IdMovimento);
  lotes_.CarregarPorMovimento(IdMovimento);
  lotes_.DefinirIdProdutoPrincipal(IdProdutoPrincipal);
  if (PossuiGrade && nota_) CarregarDistribuicao(nota_->GetIdNota());
  State = StatePersisted;
  Loaded = true;
}

void TItemNFEntradaBase::ImportarDoXML(const nfe::TItemNFe& item) {
  const nfe::TProd& prod = item.Prod;
  ProdutoXML.CopiarDe(prod);
  ProdutoXML.cProd = zyl::ReplaceChar(ProdutoXML.cProd, '\'', '"');
  if (ProdutoXML.cEAN == kSemGTIN) ProdutoXML.cEAN.clear();
  if (ProdutoXML.cEANTrib == kSemGTIN) ProdutoXML.cEANTrib.clear();
  ImpostoXML = item.Imposto;
  Impostos().CarregarDoItemNFe(item);

  const nfe::TICMS& icmsXML = item.Imposto.ICMS;
  Descricao = prod.xProd;
  Codigo = ProdutoXML.cProd;
  SetQuantidade(prod.qCom);
  ValorUnitario = prod.vUnCom;
  Desconto.EmValor = true;
  Desconto.Valor = prod.vDesc;
  SetTotalBruto(prod.vProd);
  OrigMercadoria = static_cast<int32_t>(icmsXML.orig);
  SetCFOP(prod.CFOP);
  TributacaoICMS.CST =
      icmsXML.CSOSN != nfe::TCSOSNIcms::csosnVazio ? nfe::ToText(icmsXML.CSOSN) : nfe::ToText(icmsXML.CST);
  NCMCodigo = prod.NCM;
  NCMOrigem = TOrigemNCMItem::XML;
  MedcProdANVISA = prod.med.cProdANVISA;

  TTributacaoICMS& icms = TributacaoICMS;
  if (icmsXML.vBC != 0 || icmsXML.vICMS != 0) {
    icms.BaseCalculo = icmsXML.vBC;
    icms.Aliquota = icmsXML.pICMS;
    icms.Reducao = icmsXML.pRedBC;
    icms.Valor = icmsXML.vICMS;
  }
  if (icmsXML.CSOSN != nfe::TCSOSNIcms::csosnVazio) {
    icms.pCredSN = icmsXML.pCredSN;
    icms.vCredICMSSN = icmsXML.vCredICMSSN;
  }
  icms.ModBCST = icmsXML.modBCST;
  icms.Margem = icmsXML.pMVAST;
  icms.SubBaseCalculo = icmsXML.vBCST;
  icms.SubAliquota = icmsXML.pICMSST;
  icms.SubValor = icmsXML.vICMSST;
  icms.SubRecolhido = icmsXML.vICMSST;
  FCPST.Recolhido = {icmsXML.pFCPST, icmsXML.vBCFCPST, icmsXML.vFCPST};

  TributacaoIPI.IPIPorValor = true;
  TributacaoIPI.CST = nfe::ToText(item.Imposto.IPI.CST);
  TributacaoIPI.BaseCalculo = item.Imposto.IPI.vBC;
  TributacaoIPI.Aliquota = item.Imposto.IPI.pIPI;
  TributacaoIPI.Valor = item.Imposto.IPI.vIPI;
  TributacaoPIS.CST = nfe::ToText(item.Imposto.PIS.CST);
  TributacaoPIS.BaseCalculo = item.Imposto.PIS.vBC;
  TributacaoPIS.Aliquota = item.Imposto.PIS.pPIS;
  TributacaoPIS.Valor = item.Imposto.PIS.vPIS;
  TributacaoCOFINS.CST = nfe::ToText(item.Imposto.COFINS.CST);
  TributacaoCOFINS.BaseCalculo = item.Imposto.COFINS.vBC;
  TributacaoCOFINS.Aliquota = item.Imposto.COFINS.pCOFINS;
  TributacaoCOFINS.Valor = item.Imposto.COFINS.vCOFINS;

  Outros = prod.vOutro;
  Seguro = prod.vSeg;
  FreteNota = prod.vFrete;
  Acrescimo = 0;
  Despesas = 0;
  FreteExtra = 0;
  FreteNotaAliquota = 0;
  FreteNotaIcms = 0;

  const size_t espaco = prod.uCom.find(' ');
  unidade_ = TUndMedidaRec{espaco == std::string::npos ? prod.uCom : prod.uCom.substr(0, espaco), prod.qCom};
}

void TItemNFEntradaBase::CarregarDistribuicao(int32_t idNota) {
  Distribuicao.clear();
  if (idNota <= 0 || IdProduto <= 0) return;
  int32_t principal = IdProduto;
  // A variation linked directly stands for its grid.
  if (!TProduto::PossuiGrade(IdProduto) && IdProdutoPrincipal != IdProduto && TProduto::PossuiGrade(IdProdutoPrincipal))
    principal = IdProdutoPrincipal;
  zyl::IQuery& query = GetQuery();
  zyl::AbrirComValores(query, kDistribuicao,
                       {{"Empresa", zyl::Variant(zyl::IdEmpresaSessao())},
                        {"IdNota", zyl::Variant(idNota)},
                        {"IdPrincipal", zyl::Variant(principal)}});
  double soma = 0;
  for (; !query.Eof(); query.Next()) {
    const double quantidade = query.FieldByName("Qtde").AsFloat();
    Distribuicao.push_back({static_cast<int32_t>(query.FieldByName("IdProduto").AsInteger()), quantidade});
    soma += quantidade;
  }
  if (!Distribuicao.empty()) SetQuantidade(soma);
}

bool TItemNFEntradaBase::RequerLote() const {
  return produto_ && (produto_->ControlaLote || NCMEhMedicamento(produto_->CodigoNCM()));
}

void TItemNFEntradaBase::AdicionarMensagem(TErroItemNFEntrada codigo, const std::string& texto) {
  GetErrors().AddWithCode(static_cast<int32_t>(codigo), texto);
}

bool TItemNFEntradaBase::Validate() {
  zyl::TErrorList& erros = GetErrors();
  erros.Clear();
  const std::string texto = ToString();
  const bool saida = nota_ && nota_->GetEntradaSaida();
  const char primeiro = cfop_.empty() ? '\0' : cfop_[0];
  if (saida && (primeiro == '1' || primeiro == '2'))
    AdicionarMensagem(TErroItemNFEntrada::CFOPIncorreto,
                      zyl::Format("Item \"%s\" está com CFOP incorreto! (%s é CFOP de Entrada)", texto, cfop_));
  if (!saida && (primeiro == '5' || primeiro == '6'))
    AdicionarMensagem(TErroItemNFEntrada::CFOPIncorreto,
                      zyl::Format("Item \"%s\" está com CFOP incorreto! (%s é CFOP de Saída)", texto, cfop_));

  const bool complementar = nota_ && nota_->GetFinalidade() == TFinalidadeNotaEntrada::fnComplementar;
  const int32_t generico = zyl::Parametro(zyl::TParametroEnum::VdaProdutoGenerico)->AsInteger();
  if (!complementar && (IdProduto <= 0 || IdProduto == generico))
    erros.Add(zyl::Format("Item \"%s\" não está sincronizado!", texto));

  if (!ExisteNCM(NCMCodigo))
    AdicionarMensagem(TErroItemNFEntrada::NCMIncorreto,
                      zyl::Format("Item \"%d\" está com NCM incorreto! (NCM: %s)", Numero, FormatarNCM(NCMCodigo)));

  const bool substituicao = IdGrupoIcms > 0 && [this] {
    auto grupo = zyl::NewRecord<TGrupoICMS>();
    try {
      grupo->CarregarPorId(IdGrupoIcms);
    } catch (const zyl::ERecordNotFound&) {
      return false;
    }
    return grupo->Tipo == 2 || grupo->Tipo == 3;
  }();
  if (substituicao && !TCEST::CompativelComNCM(CEST.Codigo, NCMCodigo))
    AdicionarMensagem(TErroItemNFEntrada::CESTInvalido,
                      zyl::Format("Item \"%d\" possui CEST %s que é inválido para o NCM %s", Numero,
                                  FormatarCEST(CEST.Codigo), FormatarNCM(NCMCodigo)));
  if (zyl::Trim(TributacaoICMS.CST).empty())
    AdicionarMensagem(TErroItemNFEntrada::CSTVazio, zyl::Format("O item \"%d\" está com o CST Vazio!", Numero));
  if (substituicao && zyl::Trim(CEST.Codigo).empty())
    AdicionarMensagem(TErroItemNFEntrada::SubstituicaoSemCEST,
                      zyl::Format("Item \"%d\" é Substituição mas não possui CEST informado!", Numero));
  return erros.Count() == 0;
}

void TItemNFEntradaBase::Assign(const zyl::TActiveRecord& source) {
  const auto* outro = dynamic_cast<const TItemNFEntradaBase*>(&source);
  if (!outro) {
    TActiveRecord::Assign(source);
    return;
  }
  if (outro->produto_) {
    produto_ = zyl::NewRecord<TProduto>();
    outro->produto_->AssignTo(*produto_);
  } else {
    produto_.reset();
  }
  Numero = outro->Numero;
  IdProduto = outro->IdProduto;
  IdProdutoPrincipal = outro->IdProdutoPrincipal;
  ProdutoXML = outro->ProdutoXML;
  IdGrupoTipo = outro->IdGrupoTipo;
  IdMovimento = outro->IdMovimento;
  IdMovimentoOrigem = outro->IdMovimentoOrigem;
  Descricao = outro->Descricao;
  quantidade_ = outro->quantidade_;
  totalBruto_ = outro->totalBruto_;
  ValorUnitario = outro->ValorUnitario;
  Desconto = outro->Desconto;
  Acrescimo = outro->Acrescimo;
  Despesas = outro->Despesas;
  Seguro = outro->Seguro;
  Outros = outro->Outros;
  FreteNota = outro->FreteNota;
  FreteExtra = outro->FreteExtra;
  FreteNotaAliquota = outro->FreteNotaAliquota;
  FreteNotaIcms = outro->FreteNotaIcms;
  BaseIsentas = outro->BaseIsentas;
  MargemLucro = outro->MargemLucro;
  PrecoVenda = outro->PrecoVenda;
  Codigo = outro->Codigo;
  OrigMercadoria = outro->OrigMercadoria;
  NumeroSerie = outro->NumeroSerie;
  Vinculado = outro->Vinculado;
  CodTipoCredito = outro->CodTipoCredito;
  ImpostoSuspenso = outro->ImpostoSuspenso;
  DIFALAplica = outro->DIFALAplica;
  ItemRetalho = outro->ItemRetalho;
  MovimentaEstoqueGravado = outro->MovimentaEstoqueGravado;
  MovimentaEstoqueContabilGravado = outro->MovimentaEstoqueContabilGravado;
  NCMCodigo = outro->NCMCodigo;
  NCMExcecao = outro->NCMExcecao;
  NCMOrigem = outro->NCMOrigem;
  NCMStatus = outro->NCMStatus;
  CEST = outro->CEST;
  IdGrupoIcms = outro->IdGrupoIcms;
  GrupoIcmsOrigem = outro->GrupoIcmsOrigem;
  TributacaoICMS.Assign(outro->TributacaoICMS);
  TributacaoIPI.Assign(outro->TributacaoIPI);
  TributacaoPIS.Assign(outro->TributacaoPIS);
  TributacaoCOFINS.Assign(outro->TributacaoCOFINS);
  FCPST = outro->FCPST;
  IcmsSubExtraRecolher = outro->IcmsSubExtraRecolher;
  ImpostoXML = outro->ImpostoXML;
  AbcFarmaCusto = outro->AbcFarmaCusto;
  AbcFarmaMargem = outro->AbcFarmaMargem;
  AbcFarmaPreco = outro->AbcFarmaPreco;
  AbcFarmaMsg = outro->AbcFarmaMsg;
  MedcProdANVISA = outro->MedcProdANVISA;
  CustosAtuais = outro->CustosAtuais;
  PossuiGrade = outro->PossuiGrade;
  Distribuicao = outro->Distribuicao;
  cfop_.clear();
  cfopRegistro_.reset();
  SetCFOP(outro->cfop_);
  if (outro->impostos_) Impostos().Assign(*outro->impostos_);
  lotes_.CopiarDe(outro->lotes_);
  unidade_ = outro->unidade_;
}

std::string TItemNFEntradaBase::ToString() const {
  std::string texto = std::to_string(Numero) + " - " + Descricao;
  if (!NumeroSerie.empty()) texto += " (" + NumeroSerie + ")";
  return texto;
}

zyl::TPrimaryKey TItemNFEntradaBase::GetPrimaryKey() const {
  return zyl::MakePrimaryKey({"Empresa", zyl::IdEmpresaSessao(), "IdMovimento", IdMovimento});
}

int32_t TItemNFEntradaBase::GetEmpresaPedido() const {
  return zyl::IdEmpresaSessao();
}

bool TItemNFEntradaBase::EhServico() {
  return produto_ && produto_->GetTipoProduto() == TTipoProduto::Servico;
}

int64_t TItemNFEntradaBase::GetValorUnitarioEscalado() const {
  return Escalado(ValorUnitario);
}

int64_t TItemNFEntradaBase::GetDescontoEscalado() const {
  return Escalado(ValorDesconto());
}

double TItemNFEntradaBase::GetTotalLiquido() const {
  return std::max(0.0, TotalBruto() + Acrescimo - ValorDesconto());
}

int64_t TItemNFEntradaBase::GetAcrescimoEscalado() const {
  return Escalado(Acrescimo);
}

}  // namespace vexa
