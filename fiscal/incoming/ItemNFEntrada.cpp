/*
 * Implements the incoming-invoice item. It is filled either from a saved stock-movement row
 * (LoadFromDataSet) or from an electronic-invoice item (ImportarDoXML). The supplier's XML copy is
 * kept beside the figures used for the entry, and Validate checks them against the owning invoice
 * reached through nota_. Load fills the product-derived fields and returns early when the same
 * product is already loaded; RecarregarProduto forces a reload. SetCFOP caches a CFOP record that
 * is looked up again only when the code changes, and Assign copies another item field by field,
 * building its own product and CFOP records instead of sharing them.
 */
#include "fiscal/incoming/ItemNFEntrada.h"

#include "catalog/Campos.h"
#include "catalog/products/GrupoProduto.h"
#include "catalog/taxes/CEST.h"
#include "catalog/taxes/CFOP.h"
#include "catalog/taxes/GrupoICMS.h"
#include "catalog/taxes/NCM.h"
#include "fiscal/items/ItemNota.h"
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

// The literal a supplier's document carries in place of a barcode; ImportarDoXML turns it into an
// empty cEAN or cEANTrib.
constexpr char kSemGTIN[] = "SEM GTIN";

// Sums the absolute quantity moved for each variation of a principal product on one invoice,
// leaving out the principal itself. CarregarDistribuicao binds Empresa, IdNota and IdPrincipal.
const char* const kDistribuicao =
    "SELECT IdProduto, SUM(ABS(Qtde)) AS Qtde FROM TEstProdutoMovimento WHERE Empresa=:Empresa AND "
    "IdNotaEntrada=:IdNota AND IdProdutoPrincipal=:IdPrincipal AND IdProduto<>:IdPrincipal GROUP BY IdProduto "
    "ORDER BY IdProduto";

// Four-decimal fixed point: 12.34567 becomes 123456.7, which llround turns into 123457.
int64_t Escalado(double valor) {
  return std::llround(valor * 10000.0);
}

// The component's code text of a CST; empty when it is not one of its codes.
template <typename E>
E CodigoOuPadrao(const std::string& texto, E padrao) {
  // A text that TryFromText cannot read gives padrao; LoadFromDataSet passes pc99 for both PIS and
  // COFINS.
  E valor{};
  return nfe::TryFromText(texto, valor) ? valor : padrao;
}

}  // namespace

// ---- the XML copy -------------------------------------------------------------------------------------------

void TProdutoXML::CopiarDe(const nfe::TProd& produto) {
  // Copies only the TProd base part, then resets the medicine, traceability and fuel groups, so a
  // reused copy keeps none of them from an earlier import.
  static_cast<nfe::TProd&>(*this) = produto;
  med = {};
  rastro.clear();
  comb = {};
}

// ---- the item ----------------------------------------------------------------------------------------------

TItemNFEntradaBase::~TItemNFEntradaBase() = default;

TTributacaoItem& TItemNFEntradaBase::Impostos() {
  // Created on first use; LoadFromDataSet, ImportarDoXML and Assign reach it only through this
  // accessor.
  if (!impostos_) impostos_ = zyl::NewRecord<TTributacaoItem>();
  return *impostos_;
}

double TItemNFEntradaBase::ValorDesconto() const {
  // A percentage discount is computed on the gross total: TotalBruto 200 with Percentual 7.5 gives
  // 15.00, rounded to two decimals.
  if (Desconto.EmValor) return Desconto.Valor;
  return zyl::RoundToDecimals(2, TotalBruto() * Desconto.Percentual / 100.0);
}

// Unlike GetTotalLiquido, this ignores Acrescimo and is not floored at zero.
double TItemNFEntradaBase::TotalLiquido() const {
  return TotalBruto() - ValorDesconto();
}

void TItemNFEntradaBase::SetCFOP(const std::string& codigo) {
  const std::string novo = zyl::Trim(codigo);
  // Returns early only when the code is unchanged and either already has its record or is empty.
  // An unchanged code whose record was dropped, as Assign does, is looked up again.
  if (novo == cfop_ && (cfopRegistro_ || novo.empty())) return;
  cfop_ = novo;
  cfopRegistro_.reset();
  if (cfop_.empty()) return;
  auto registro = zyl::NewRecord<TCFOP>();
  try {
    registro->CarregarPorCodigo(cfop_);
  } catch (const zyl::ERecordNotFound&) {
    // An unknown CFOP still gets a record carrying just its code, so cfopRegistro_ is set for
    // every non-empty code.
    registro->Codigo = cfop_;
  }
  cfopRegistro_ = std::move(registro);
}

void TItemNFEntradaBase::SetImpostoSuspenso(bool valor) {
  // Recalcular runs only when the flag actually changes. LoadFromDataSet assigns ImpostoSuspenso
  // directly, so loading does not recalculate.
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
  // Loading the same product again does nothing; RecarregarProduto clears produto_ first to get
  // past this.
  if (produto_ && idProduto == IdProduto) return;
  auto produto = zyl::NewRecord<TProduto>();
  produto->Load(idProduto);
  produto_ = std::move(produto);
  // The supplier's own code, read from its document, stays; a typed item takes the product's.
  if (Codigo.empty()) Codigo = produto_->CodFabricante;
  NCMCodigo = produto_->CodigoNCM();
  NCMExcecao = 0;
  // The NCM now comes from the product record with no exception, whatever the item held before.
  NCMOrigem = TOrigemNCMItem::Cadastro;
  IdProduto = produto_->IdProduto;
  IdProdutoPrincipal = produto_->GetIdProdutoPrincipal();
  lotes_.DefinirIdProdutoPrincipal(IdProdutoPrincipal);
  Descricao = produto_->Descricao;
  MargemLucro = produto_->MargemLucro();
  IdGrupoTipo = static_cast<int32_t>(produto_->GetTipoGrupo());
  // Either the record's own grid flag or the static lookup by id marks the item as having a grid.
  PossuiGrade = produto_->TemGrade() || TProduto::PossuiGrade(IdProduto);
  // The configured generic product id marks an item that is not linked to a real product. Validate
  // rejects such an item unless the invoice is complementary.
  const int32_t generico = zyl::Parametro(zyl::TParametroEnum::VdaProdutoGenerico)->AsInteger();
  Vinculado = IdProduto != generico;
}

void TItemNFEntradaBase::RecarregarProduto() {
  if (!produto_) return;
  const int32_t id = IdProduto;
  // Clearing produto_ defeats Load's early return for the same id.
  produto_.reset();
  Load(id);
  // The CST is replaced from the product's ICMS group only when the product has a taxation id or
  // the item has an NCM.
  if (produto_->IdTributacao > 0 || !NCMCodigo.empty()) TributacaoICMS.CST = produto_->GetGrupoICMS().GetCST();
}

void TItemNFEntradaBase::LoadFromDataSet(zyl::IDataSet& dataSet) {
  // Load runs first, so wherever a saved column exists below, it overwrites the product-derived
  // field.
  Load(InteiroCampo(dataSet, "IdProduto"));
  IdMovimento = InteiroCampo(dataSet, "IdMovimento");
  IdMovimentoOrigem = InteiroCampo(dataSet, "IdMovimentoOrigem");
  // The movement stores quantity with a sign; the item keeps its magnitude.
  SetQuantidade(std::fabs(RealCampo(dataSet, "Qtde")));
  MovimentaEstoqueGravado = InteiroCampo(dataSet, "MovimentaEstoque") == 1;
  MovimentaEstoqueContabilGravado = InteiroCampo(dataSet, "MovimentaEstoqueContabil") == 1;
  ValorUnitario = RealCampo(dataSet, "Valor");
  SetTotalBruto(RealCampo(dataSet, "TotalBruto"));
  Desconto.Valor = RealCampo(dataSet, "Desconto");
  Desconto.EmValor = FlagCampo(dataSet, "DescontoEmValor", false);
  // The percentage is derived from the saved value: a discount of 15 on a TotalBruto of 200 gives
  // 7.5. A zero gross total gives 0 instead of dividing by zero.
  Desconto.Percentual = TotalBruto() > 0 ? zyl::RoundToDecimals(4, Desconto.Valor / TotalBruto() * 100.0) : 0;
  // The movement keeps the discount as a value: the value rules on the way back.
  Desconto.EmValor = true;
  const int32_t generico = zyl::Parametro(zyl::TParametroEnum::VdaProdutoGenerico)->AsInteger();
  Vinculado = IdProduto != generico;
  // Saved costs are taken only when Fabrica_Atual is positive; otherwise CustosAtuais keeps what
  // it already held.
  if (RealCampo(dataSet, "Fabrica_Atual") > 0) {
    CustosAtuais.FabricaAtual = RealCampo(dataSet, "Fabrica_Atual");
    CustosAtuais.FabricaMedio = RealCampo(dataSet, "Fabrica_MedioAtual");
    CustosAtuais.NotaAtual = RealCampo(dataSet, "Nota_Atual");
    CustosAtuais.NotaMedio = RealCampo(dataSet, "Nota_MedioAtual");
    CustosAtuais.ReposicaoAtual = RealCampo(dataSet, "Reposicao_Atual");
    CustosAtuais.ReposicaoMedio = RealCampo(dataSet, "Reposicao_MedioAtual");
  }

  // A linked item takes its NCM and CEST code from the product record and keeps the saved ICMS
  // group only when it is positive. An unlinked item takes them from the saved columns, falling
  // back to the document's NCM when no registered NCM was saved.
  if (Vinculado) {
    NCMCodigo = produto_->CodigoNCM();
    NCMOrigem = TOrigemNCMItem::Cadastro;
    CEST.Codigo = produto_->CodigoCEST();
    if (InteiroCampo(dataSet, "IdGrupoIcms") > 0) IdGrupoIcms = InteiroCampo(dataSet, "IdGrupoIcms");
  } else {
    Descricao = TextoCampo(dataSet, "xml_xProd");
    Codigo = TextoCampo(dataSet, "xml_cProd");
    IdGrupoIcms = InteiroCampo(dataSet, "IdGrupoIcms");
    if (!TextoCampo(dataSet, "NCM_Codigo").empty()) {
      NCMCodigo = TextoCampo(dataSet, "NCM_Codigo");
      NCMExcecao = InteiroCampo(dataSet, "NCM_Excecao");
      NCMOrigem = TOrigemNCMItem::Cadastro;
    } else {
      NCMCodigo = TextoCampo(dataSet, "xml_NCM");
      NCMOrigem = TOrigemNCMItem::XML;
    }
    CEST.Codigo = TextoCampo(dataSet, "CEST_Codigo");
  }
  NCMStatus = static_cast<uint8_t>(InteiroCampo(dataSet, "NCM_Status"));
  CEST.NCM = TextoCampo(dataSet, "CEST_NCM");
  CEST.MVA = RealCampo(dataSet, "CEST_MVA");
  CEST.MVA_NOCO = RealCampo(dataSet, "CEST_MVA_NOCO");
  CEST.Origem = static_cast<uint8_t>(InteiroCampo(dataSet, "CEST_Origem"));
  CEST.Status = static_cast<uint8_t>(InteiroCampo(dataSet, "CEST_Status"));
  CEST.Mensagem = TextoCampo(dataSet, "CEST_Mensagem");
  GrupoIcmsOrigem = static_cast<uint8_t>(InteiroCampo(dataSet, "GrupoIcms_Origem"));
  // The entry CFOP the item was saved with; the supplier's own only when there is none.
  SetCFOP(TextoCampo(dataSet, "CFOP"));
  if (cfop_.empty()) SetCFOP(TextoCampo(dataSet, "xml_CFOP"));
  // The supplier's code, which its link is kept under, rather than the product's.
  if (!TextoCampo(dataSet, "xml_cProd").empty()) Codigo = TextoCampo(dataSet, "xml_cProd");
  CodTipoCredito = TextoCampo(dataSet, "CodTipoCredito");
  OrigMercadoria = InteiroCampo(dataSet, "OrigMercadoria");
  ImpostoSuspenso = FlagCampo(dataSet, "ImpostoSuspenso", false);
  NumeroSerie = TextoCampo(dataSet, "NumeroSerie");
  ItemRetalho = FlagCampo(dataSet, "ItemRetalho", false);
  // When the column is absent, the value set by Load stays.
  IdGrupoTipo = dataSet.FieldExists("IdGrupoTipo") ? InteiroCampo(dataSet, "IdGrupoTipo") : IdGrupoTipo;

  // The tax figures are restored exactly as saved, not recomputed.
  TTributacaoICMS& icms = TributacaoICMS;
  icms.CST = TextoCampo(dataSet, "CSTIcms");
  icms.BaseCalculo = RealCampo(dataSet, "IcmsBaseCalculo");
  icms.Reducao = RealCampo(dataSet, "IcmsReducao");
  icms.Aliquota = RealCampo(dataSet, "IcmsAliquota");
  icms.Valor = RealCampo(dataSet, "IcmsValor");
  icms.pCredSN = RealCampo(dataSet, "ICMSpCredSN");
  icms.vCredICMSSN = RealCampo(dataSet, "ICMSvCredICMSSN");
  icms.PropriopRedBC = RealCampo(dataSet, "IcmsPropriopRedBC");
  icms.PropriopICMS = RealCampo(dataSet, "IcmsPropriopICMS");
  icms.ModBCST = static_cast<nfe::TModBCST>(InteiroCampo(dataSet, "IcmsSubModBCST"));
  icms.Margem = RealCampo(dataSet, "IcmsSubMargem");
  icms.SubBaseCalculo = RealCampo(dataSet, "IcmsSubBaseCalculo");
  icms.SubAliquota = RealCampo(dataSet, "IcmsSubAliquota");
  icms.SubValor = RealCampo(dataSet, "IcmsSubValor");
  icms.SubRecolhido = RealCampo(dataSet, "IcmsSubRecolhido");
  icms.SubExtraManual = FlagCampo(dataSet, "IcmsSubExtraManual", false);
  icms.SubExtraBCBruta = RealCampo(dataSet, "IcmsSubExtraBCBruta");
  icms.SubExtrapMVA = RealCampo(dataSet, "IcmsSubExtrapMVA");
  icms.SubExtrapRedBC = RealCampo(dataSet, "IcmsSubExtrapRedBC");
  icms.SubExtraBase = RealCampo(dataSet, "IcmsSubExtraBase");
  icms.SubExtraAliq = RealCampo(dataSet, "IcmsSubExtraAliq");
  icms.SubExtraValor = RealCampo(dataSet, "IcmsSubExtraValor");
  icms.SubExtraDevido = RealCampo(dataSet, "IcmsSubExtraDevido");
  IcmsSubExtraRecolher = RealCampo(dataSet, "IcmsSubExtraRecolher");
  TributacaoIPI.CST = TextoCampo(dataSet, "IPICST");
  TributacaoIPI.BaseCalculo = RealCampo(dataSet, "IPIBaseCalculo");
  TributacaoIPI.Aliquota = RealCampo(dataSet, "IPIPercentual");
  TributacaoIPI.Valor = RealCampo(dataSet, "IPIValor");
  TributacaoIPI.IPIPorValor = FlagCampo(dataSet, "IPIEmValor", false);
  TributacaoPIS.CST = TextoCampo(dataSet, "PisCST");
  TributacaoPIS.BaseCalculo = RealCampo(dataSet, "PisBaseCalculo");
  TributacaoPIS.Aliquota = RealCampo(dataSet, "PisAliquota");
  TributacaoPIS.Valor = RealCampo(dataSet, "PisValor");
  TributacaoCOFINS.CST = TextoCampo(dataSet, "CofinsCST");
  TributacaoCOFINS.BaseCalculo = RealCampo(dataSet, "CofinsBaseCalculo");
  TributacaoCOFINS.Aliquota = RealCampo(dataSet, "CofinsAliquota");
  TributacaoCOFINS.Valor = RealCampo(dataSet, "CofinsValor");
  FCPST.Recolhido = {RealCampo(dataSet, "FCPSTRecolhidoAliquota"), RealCampo(dataSet, "FCPSTRecolhidoBaseCalculo"),
                     RealCampo(dataSet, "FCPSTRecolhidoValor")};
  FCPST.Devido = {RealCampo(dataSet, "FCPSTDevidoAliquota"), RealCampo(dataSet, "FCPSTDevidoBaseCalculo"),
                  RealCampo(dataSet, "FCPSTDevidoValor")};
  BaseIsentas = RealCampo(dataSet, "BaseIsentas");
  Outros = RealCampo(dataSet, "Outros");
  Seguro = RealCampo(dataSet, "Seguro");
  Acrescimo = RealCampo(dataSet, "Acrescimo");
  Despesas = RealCampo(dataSet, "Despesas");
  FreteExtra = RealCampo(dataSet, "FreteExtra");
  FreteNota = RealCampo(dataSet, "FreteNota");
  FreteNotaAliquota = RealCampo(dataSet, "FreteNotaAliquota");
  FreteNotaIcms = RealCampo(dataSet, "FreteNotaIcms");
  AbcFarmaCusto = RealCampo(dataSet, "AbcFarmaCusto");
  AbcFarmaMargem = RealCampo(dataSet, "AbcFarmaMargem");
  AbcFarmaPreco = RealCampo(dataSet, "AbcFarmaPreco");
  AbcFarmaMsg = TextoCampo(dataSet, "AbcFarmaMsg");

  // Rebuilds the supplier's XML copy from the xml_ columns, since the movement row is all that
  // exists after saving.
  ProdutoXML.cProd = TextoCampo(dataSet, "xml_cProd");
  ProdutoXML.cEAN = TextoCampo(dataSet, "xml_cEAN");
  ProdutoXML.xProd = TextoCampo(dataSet, "xml_xProd");
  ProdutoXML.NCM = TextoCampo(dataSet, "xml_NCM");
  ProdutoXML.CFOP = TextoCampo(dataSet, "xml_CFOP");
  ProdutoXML.uCom = TextoCampo(dataSet, "xml_uCom");
  ProdutoXML.qCom = RealCampo(dataSet, "xml_qCom");
  ProdutoXML.vUnCom = RealCampo(dataSet, "xml_vUnCom");
  ProdutoXML.vProd = RealCampo(dataSet, "xml_vProd");
  ProdutoXML.cEANTrib = TextoCampo(dataSet, "xml_cEANTrib");
  ProdutoXML.uTrib = TextoCampo(dataSet, "xml_uTrib");
  ProdutoXML.qTrib = RealCampo(dataSet, "xml_qTrib");
  ProdutoXML.vUnTrib = RealCampo(dataSet, "xml_vUnTrib");
  ProdutoXML.CEST = TextoCampo(dataSet, "xml_CEST");
  MedcProdANVISA = TextoCampo(dataSet, "xml_med_cProdANVISA");
  MedvPMCXML = RealCampo(dataSet, "xml_med_vPMC");
  // A medicine's ANVISA code is the one its record keeps (the document's while the record has none).
  TMedicamentoItemNota medicamento;
  if (produto_ && MedicamentoItemNota() && MedicamentoItemNota()(*produto_, medicamento) &&
      !medicamento.CodMSaude.empty())
    MedcProdANVISA = medicamento.CodMSaude;
  // An unreadable CST reads as pc99.
  ImpostoXML.PIS.CST = CodigoOuPadrao(TextoCampo(dataSet, "xml_Pis_CST"), nfe::TCSTPisCofins::pc99);
  ImpostoXML.PIS.vBC = RealCampo(dataSet, "xml_Pis_vBC");
  ImpostoXML.PIS.pPIS = RealCampo(dataSet, "xml_Pis_pPis");
  ImpostoXML.PIS.vPIS = RealCampo(dataSet, "xml_Pis_vPis");
  ImpostoXML.PIS.qBCProd = RealCampo(dataSet, "xml_Pis_qBCProd");
  ImpostoXML.PIS.vAliqProd = RealCampo(dataSet, "xml_Pis_vAliqProd");
  ImpostoXML.COFINS.CST = CodigoOuPadrao(TextoCampo(dataSet, "xml_Cofins_CST"), nfe::TCSTPisCofins::pc99);
  ImpostoXML.COFINS.vBC = RealCampo(dataSet, "xml_Cofins_vBC");
  ImpostoXML.COFINS.pCOFINS = RealCampo(dataSet, "xml_Cofins_pCofins");
  ImpostoXML.COFINS.vCOFINS = RealCampo(dataSet, "xml_Cofins_vCofins");
  ImpostoXML.COFINS.qBCProd = RealCampo(dataSet, "xml_Cofins_qBCProd");
  ImpostoXML.COFINS.vAliqProd = RealCampo(dataSet, "xml_Cofins_vAliqProd");

  // Taxes and lots are keyed by the movement id, so IdMovimento must already be read at this
  // point.
  Impostos().CarregarPorMovimento(IdMovimento);
  lotes_.CarregarPorMovimento(IdMovimento);
  lotes_.DefinirIdProdutoPrincipal(IdProdutoPrincipal);
  // What each lot received, so that saving the item again writes it again.
  for (const std::unique_ptr<TLoteProduto>& lote : lotes_) lote->Quantidade = lote->Movimento().Qtde;
  // The grid distribution needs the owning invoice's id; without nota_, Distribuicao keeps its
  // previous contents.
  if (PossuiGrade && nota_) CarregarDistribuicao(nota_->GetIdNota());
  // Marks the item as matching its stored row, so a later save treats it as existing.
  State = StatePersisted;
  Loaded = true;
}

void TItemNFEntradaBase::ImportarDoXML(const nfe::TItemNFe& item) {
  const nfe::TProd& prod = item.Prod;
  ProdutoXML.CopiarDe(prod);
  // Single quotes in the supplier's code become double quotes.
  ProdutoXML.cProd = zyl::ReplaceChar(ProdutoXML.cProd, '\'', '"');
  if (ProdutoXML.cEAN == kSemGTIN) ProdutoXML.cEAN.clear();
  if (ProdutoXML.cEANTrib == kSemGTIN) ProdutoXML.cEANTrib.clear();
  // ImpostoXML keeps the document's taxes whole, while the editable tax fields below receive
  // copies.
  ImpostoXML = item.Imposto;
  Impostos().CarregarDoItemNFe(item);

  const nfe::TICMS& icmsXML = item.Imposto.ICMS;
  Descricao = prod.xProd;
  Codigo = ProdutoXML.cProd;
  SetQuantidade(prod.qCom);
  ValorUnitario = prod.vUnCom;
  // A document discount is always taken as a value, never as a percentage.
  Desconto.EmValor = true;
  Desconto.Valor = prod.vDesc;
  SetTotalBruto(prod.vProd);
  OrigMercadoria = static_cast<int32_t>(icmsXML.orig);
  SetCFOP(prod.CFOP);
  // A filled CSOSN takes precedence; otherwise the CST's text is used.
  TributacaoICMS.CST =
      icmsXML.CSOSN != nfe::TCSOSNIcms::csosnVazio ? nfe::ToText(icmsXML.CSOSN) : nfe::ToText(icmsXML.CST);
  NCMCodigo = prod.NCM;
  NCMOrigem = TOrigemNCMItem::XML;
  MedcProdANVISA = prod.med.cProdANVISA;
  MedvPMCXML = prod.med.vPMC;

  TTributacaoICMS& icms = TributacaoICMS;
  // Base, rate, reduction and value are copied only when the document has a base or a value;
  // otherwise the item keeps its own.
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
  // Both SubValor and SubRecolhido take the document's vICMSST.
  icms.SubRecolhido = icmsXML.vICMSST;
  FCPST.Recolhido = {icmsXML.pFCPST, icmsXML.vBCFCPST, icmsXML.vFCPST};

  // IPI is taken by value from the document, not recomputed from its rate.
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
  // Charges the document does not carry are reset to zero.
  Acrescimo = 0;
  Despesas = 0;
  FreteExtra = 0;
  FreteNotaAliquota = 0;
  FreteNotaIcms = 0;

  // The unit is the first word of uCom, paired with qCom: "CX 12" gives "CX".
  const size_t espaco = prod.uCom.find(' ');
  unidade_ = TUndMedidaRec{espaco == std::string::npos ? prod.uCom : prod.uCom.substr(0, espaco), prod.qCom};
}

void TItemNFEntradaBase::CarregarDistribuicao(int32_t idNota) {
  Distribuicao.clear();
  // A non-positive invoice or product id leaves Distribuicao empty and the quantity untouched.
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
  // The quantity becomes the sum over the variations, for example 3 + 2 gives 5. When no rows are
  // found, the quantity is left as it was.
  if (!Distribuicao.empty()) SetQuantidade(soma);
}

bool TItemNFEntradaBase::RequerLote() const {
  // Lots are required when the product controls lots or its registered NCM is a medicine's.
  return produto_ && (produto_->ControlaLote || NCMEhMedicamento(produto_->CodigoNCM()));
}

void TItemNFEntradaBase::AdicionarMensagem(TErroItemNFEntrada codigo, const std::string& texto) {
  GetErrors().AddWithCode(static_cast<int32_t>(codigo), texto);
}

bool TItemNFEntradaBase::Validate() {
  zyl::TErrorList& erros = GetErrors();
  // The list is cleared on each call, so the result reflects only this pass.
  erros.Clear();
  const std::string texto = ToString();
  const bool saida = nota_ && nota_->GetEntradaSaida();
  // The CFOP's first digit is compared with the invoice direction: 1 and 2 are entry codes, 5 and
  // 6 exit codes. For example, "5102" on an entry invoice is flagged. An empty CFOP gives '\0' and
  // passes both checks.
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

  // The lambda runs only for a positive group id. A group that fails to load counts as not
  // substitution; Tipo 2 or 3 counts as substitution.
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
  // The item is valid only when no message at all was added.
  return erros.Count() == 0;
}

void TItemNFEntradaBase::Assign(const zyl::TActiveRecord& source) {
  const auto* outro = dynamic_cast<const TItemNFEntradaBase*>(&source);
  // A source that is not an incoming item falls back to the base Assign.
  if (!outro) {
    TActiveRecord::Assign(source);
    return;
  }
  if (outro->produto_) {
    // The product is copied into a new record, not shared with the source.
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
  GrupoICMS = outro->GrupoICMS;
  NCMIdGrupoICMS = outro->NCMIdGrupoICMS;
  NCMCalculaFCPST = outro->NCMCalculaFCPST;
  NCMBeneficioFiscal = outro->NCMBeneficioFiscal;
  VinculoFornecedor = outro->VinculoFornecedor;
  MedvPMCXML = outro->MedvPMCXML;
  Custos = outro->Custos;
  AtualizarPreco = outro->AtualizarPreco;
  // Clearing both fields makes SetCFOP look the record up again instead of reusing the source's.
  cfop_.clear();
  cfopRegistro_.reset();
  SetCFOP(outro->cfop_);
  // Taxes are copied only when the source created them; otherwise this item's existing taxes stay.
  if (outro->impostos_) Impostos().Assign(*outro->impostos_);
  lotes_.CopiarDe(outro->lotes_);
  unidade_ = outro->unidade_;
}

std::string TItemNFEntradaBase::ToString() const {
  // Numero 3, Descricao "PARAFUSO" and NumeroSerie "A1" give "3 - PARAFUSO (A1)".
  std::string texto = std::to_string(Numero) + " - " + Descricao;
  if (!NumeroSerie.empty()) texto += " (" + NumeroSerie + ")";
  return texto;
}

zyl::TPrimaryKey TItemNFEntradaBase::GetPrimaryKey() const {
  // The key is the session's company plus IdMovimento, so an item not yet saved keys on whatever
  // IdMovimento holds.
  return zyl::MakePrimaryKey({"Empresa", zyl::IdEmpresaSessao(), "IdMovimento", IdMovimento});
}

int32_t TItemNFEntradaBase::GetEmpresaPedido() const {
  return zyl::IdEmpresaSessao();
}

bool TItemNFEntradaBase::EhServico() {
  // Returns false when no product is loaded.
  return produto_ && produto_->GetTipoProduto() == TTipoProduto::Servico;
}

int64_t TItemNFEntradaBase::GetValorUnitarioEscalado() const {
  return Escalado(ValorUnitario);
}

int64_t TItemNFEntradaBase::GetDescontoEscalado() const {
  return Escalado(ValorDesconto());
}

double TItemNFEntradaBase::GetTotalLiquido() const {
  // Floored at zero: a gross total of 100 with an increase of 5 and a discount of 120 gives 0.
  return std::max(0.0, TotalBruto() + Acrescimo - ValorDesconto());
}

int64_t TItemNFEntradaBase::GetAcrescimoEscalado() const {
  return Escalado(Acrescimo);
}

}  // namespace vexa
