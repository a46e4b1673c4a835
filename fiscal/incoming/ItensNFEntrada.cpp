// Writing and loading the items of an incoming invoice, and their list.

#include "catalog/products/ComposicaoProduto.h"
#include "catalog/stock/MovimentoLote.h"
#include "catalog/stock/MovimentoProduto.h"
#include "catalog/taxes/CFOP.h"
#include "catalog/taxes/NCM.h"
#include "finance/payables/Fornecedor.h"
#include "finance/payables/ProdutoFornecedor.h"
#include "fiscal/incoming/ItemNFEntrada.h"
#include "fiscal/incoming/RetalhoItemNFEntrada.h"
#include "foundation/data/Parametros.h"
#include "foundation/data/SessaoAtiva.h"
#include "foundation/data/ValoresSql.h"
#include "foundation/log/Log.h"
#include "foundation/util/EventBus.h"
#include "foundation/util/Numbers.h"
#include "foundation/util/Strings.h"

#include <cmath>

namespace vexa {

namespace {

// Every movement of the invoice, in the order written; the item's row sits on its last movement, so the
// movements of a grid's variations come first without one.
const char* const kItensDaNota =
    "SELECT Mvt.*, Pdt.*, Gru.IdTipo AS IdGrupoTipo, Pdt.IdMovimento AS IdMovimentoItem "
    "FROM TEstProdutoMovimento Mvt "
    "LEFT JOIN TNFNProduto Pdt ON Pdt.Empresa = Mvt.Empresa AND Pdt.IdMovimento = Mvt.IdMovimento "
    "LEFT JOIN TEstProduto Pro ON Pro.IdProduto = Mvt.IdProduto "
    "LEFT JOIN TEstSubGrupo Sub ON Sub.IdSubGrupo = Pro.IdSubGrupo "
    "LEFT JOIN TEstGrupo Gru ON Gru.IdGrupo = Sub.IdGrupo "
    "WHERE Mvt.Empresa = :Empresa AND Mvt.IdNotaEntrada = :IdNota "
    "ORDER BY Mvt.Empresa, Mvt.IdMovimento";

// The packaging factor already stored on the supplier link for this product, supplier and supplier
// code. GravarProdutoFornecedor reads it only when the XML line has no commercial quantity.
const char* const kEmbalagemGravada =
    "SELECT QtdeEmbalagem FROM TEstProdutoFornecedor WHERE IdProduto = :IdProduto AND IdFornecedor = :IdFornecedor "
    "AND Codigo = :Codigo";

// Running sums over the variation movements of one grid. Carregar adds each variation row to them
// and hands them to the grid's item row, which comes last. IdProdutoPrincipal tells which grid the
// sums belong to; a different principal starts the sums again.
struct TParcelasGrade {
  int32_t IdProdutoPrincipal = 0;
  double Qtde = 0;
  double TotalBruto = 0;
  double Desconto = 0;
  double TotalLiquido = 0;
};

}  // namespace

// ---- writing an item -----------------------------------------------------------------------------------------

void TItemNFEntradaBase::Gravar(TTipoMovimentoProduto tipo) {
  // Movements are written first because they set IdMovimento (and IdProdutoPrincipal), which the
  // fiscal row and the taxes below are keyed by. The product's fiscal data is written only for a
  // linked item.
  GravarMovimentos(tipo);
  if (Vinculado) GravarDadosFiscaisProduto();
  GravarProdutoFornecedor();
  // The product-recipient rule is remembered by the import's own pass.
  GravarLinha();
  // The taxes take the id of the last movement written, the same one the fiscal row uses.
  TTributacaoItem& impostos = Impostos();
  impostos.IdMovimento = IdMovimento;
  impostos.Save();
  // The item counts as persisted only after every write above has returned.
  State = StatePersisted;
}

void TItemNFEntradaBase::GravarMovimentos(TTipoMovimentoProduto tipo) {
  // A grid item with a distribution writes one movement per variation, and only the first one
  // carries the lots. Example: distribution {A: 2, B: 3} gives two movements, and the lots go with
  // A's. Without a grid or without a distribution, one movement is written for the item's own
  // product and its whole quantity.
  if (PossuiGrade && !Distribuicao.empty()) {
    bool primeiro = true;
    for (const TDistribuicaoItemNF& parte : Distribuicao) {
      GravarMovimento(tipo, parte.IdProduto, parte.Quantidade, primeiro);
      primeiro = false;
    }
  } else {
    GravarMovimento(tipo, IdProduto, Quantidade(), true);
  }
}

void TItemNFEntradaBase::GravarMovimento(TTipoMovimentoProduto tipo, int32_t idProduto, double quantidade,
                                         bool comLotes) {
  // The variation's share of the item, used to split the gross, discount and net totals. Example:
  // item quantity 5, gross 100, variation quantity 2 gives a share of 0.4 and a gross of 40. An
  // item quantity of 0 gives a share of 0, so those totals are written as 0.
  const double parcela = Quantidade() != 0 ? quantidade / Quantidade() : 0;
  // An invoice going out (reversal direction) negates the movement's quantity here and the lot
  // quantities in GravarLotes.
  const bool saida = nota_ && nota_->GetEntradaSaida();
  const bool paiRetalho = PaiRetalho();
  auto movimento = zyl::NewRecord<TMovimentoProduto>(tipo);
  movimento->IdMovimentoOrigem = IdMovimentoOrigem;
  movimento->IdProduto = idProduto;
  // The principal comes from the loaded product when there is one, else from the item's own field.
  movimento->IdProdutoPrincipal = produto_ ? produto_->GetIdProdutoPrincipal() : IdProdutoPrincipal;
  if (nota_) {
    movimento->IdAlmox = nota_->GetIdAlmoxarifado();
    movimento->IdNotaEntrada = nota_->GetIdNota();
  }
  movimento->Descricao = produto_ ? produto_->Descricao : Descricao;
  movimento->Qtde = saida ? -quantidade : quantidade;
  // A purchase decides stock movement from the CFOP, the split-parent check and the invoice's
  // flags. Any other kind, such as a reversal, repeats the flags stored when the item was read.
  if (tipo == TTipoMovimentoProduto::tmCompra) {
    const bool cfopMovimenta = cfopRegistro_ && cfopRegistro_->MovimentaEstoque;
    // A split parent's stock arrives through its parts.
    const bool movimenta = cfopMovimenta && !paiRetalho;
    // Each flag needs a CFOP record that moves stock, an item that is not a split parent, and the
    // invoice's matching flag. A missing CFOP record or invoice gives false.
    movimento->MovimentaEstoque = movimenta && nota_ && nota_->MovimentaEstoque();
    movimento->MovimentaEstoqueContabil = movimenta && nota_ && nota_->MovimentaEstoqueContabil();
  } else {
    movimento->MovimentaEstoque = MovimentaEstoqueGravado;
    movimento->MovimentaEstoqueContabil = MovimentaEstoqueContabilGravado;
  }
  if (produto_) {
    // The product's packaging quantity and its current and average costs are recorded on the
    // movement as they stand at writing time.
    movimento->QtdeEmbalagem = produto_->UnidadeMedida.Quantidade;
    const TCustos& custos = produto_->Custos();
    movimento->Fabrica_Atual = custos.Fabrica.Atual;
    movimento->Fabrica_MedioAtual = custos.Fabrica.MedioAtual;
    movimento->Nota_Atual = custos.Nota.Atual;
    movimento->Nota_MedioAtual = custos.Nota.MedioAtual;
    movimento->Reposicao_Atual = custos.Reposicao.Atual;
    movimento->Reposicao_MedioAtual = custos.Reposicao.MedioAtual;
  }
  movimento->Valor = ValorUnitario;
  movimento->TotalBruto = TotalBruto() * parcela;
  movimento->Desconto = ValorDesconto() * parcela;
  movimento->DescontoEmValor = Desconto.EmValor;
  // The net unit value is the whole item's net per unit and is not scaled by the share, so every
  // variation's movement carries the same value.
  movimento->UnitarioLiquido = Quantidade() != 0 ? TotalLiquido() / Quantidade() : 0;
  movimento->TotalLiquido = TotalLiquido() * parcela;
  // A split parent's movement is written as not valid; its parts carry the valid movements.
  movimento->Valido = !paiRetalho;
  movimento->Save();

  // The lots belong to the principal product: written once per item, not once per variation.
  if (comLotes && RequerLote()) GravarLotes(movimento->GetIdMovimento(), idProduto, movimento->MovimentaEstoque, tipo);
  // Parts are written only on a purchase, under the parent's movement id. In the base class this
  // hook does nothing.
  if (paiRetalho && tipo == TTipoMovimentoProduto::tmCompra) GravarPartesRetalho(movimento->GetIdMovimento(), tipo);

  // After a grid's loop, IdMovimento holds the last variation's movement. The item's row sits
  // there, which is how kItensDaNota finds it on loading.
  IdMovimento = movimento->GetIdMovimento();
  IdProdutoPrincipal = movimento->IdProdutoPrincipal;
  // One product-updated event is published for each movement written, carrying the item's current
  // State.
  zyl::GetEventBus().Publish(std::make_unique<TProdutoAtualizado>(idProduto, State));
}

bool TItemNFEntradaBase::PaiRetalho() {
  // False when the item is itself a part or has no product. Otherwise it depends on the product's
  // composition kind.
  return !ItemRetalho && produto_ && GetComposicao(*produto_).TipoComposicao == kComposicaoRetalho;
}

void TItemNFEntradaBase::GravarLotes(int32_t idMovimento, int32_t idProduto, bool movimentaEstoque,
                                     TTipoMovimentoProduto tipo) {
  const bool saida = nota_ && nota_->GetEntradaSaida();
  for (const std::unique_ptr<TLoteProduto>& lote : lotes_) {
    // Lots with zero or negative quantity are neither saved nor moved.
    if (lote->Quantidade <= 0) continue;
    lote->IdProdutoPrincipal = IdProdutoPrincipal;
    lote->Save();
    TMovimentoLote& movimento = lote->Movimento();
    // Each written stock movement gets lot movements of its own, also for lots read from an earlier one.
    movimento.IdMovimentoLote = 0;
    movimento.Origem = TOrigemMovimentoLote::MVT;
    movimento.Status = TStatusMovimentoLote::V;
    movimento.IdProduto = idProduto;
    movimento.IdMovimento = idMovimento;
    movimento.IdNotaEntrada = nota_ ? nota_->GetIdNota() : 0;
    if (nota_) movimento.DataMovimento = nota_->GetDataChegada();
    // The lot movement's kind follows the stock movement: 0 when it moves stock, 2 when it does
    // not.
    movimento.Tipo = movimentaEstoque ? 0 : 2;
    movimento.TipoMovimento = tipo;
    // Preparation runs before the sign flip below, so the negation acts on the quantity as
    // prepared.
    lote->PrepararMovimento();
    // A reversal takes out of the lot what the invoice put in.
    if (saida) movimento.Qtde = -movimento.Qtde;
    movimento.Save();
  }
}

void TItemNFEntradaBase::GravarDadosFiscaisProduto() {
  // Without a product or an invoice, nothing is written.
  if (!produto_ || !nota_) return;
  // The parameter makes the invoice's supplier the product's supplier.
  if (zyl::Parametro(zyl::TParametroEnum::EstAtualizaFornecedor)->AsBoolean())
    produto_->IdFornecedor = nota_->GetIdFornecedor();
  // A blank NCM or CEST leaves the product's stored code as it is.
  if (!zyl::Trim(NCMCodigo).empty()) produto_->SetCodigoNCM(NCMCodigo);
  if (!zyl::Trim(CEST.Codigo).empty()) produto_->SetCodigoCEST(CEST.Codigo);
  // The PIS/COFINS group is reloaded after the NCM may have changed.
  produto_->RecarregarGrupoPisCofins();
  // The medicine hook runs only when the pharmacy module has filled it.
  if (MedicamentoDaEntrada()) MedicamentoDaEntrada()(*produto_, AbcFarmaPreco, MedcProdANVISA);
  // Variations are written last so they receive the codes set above.
  produto_->GravarVariacoes();
}

void TItemNFEntradaBase::GravarProdutoFornecedor() {
  // Without an invoice there is no supplier to link, so nothing is written.
  if (!nota_) return;
  auto link = zyl::NewRecord<TProdutoFornecedor>();
  link->IdProduto = IdProduto;
  link->IdFornecedor = nota_->GetIdFornecedor();
  link->Codigo = Codigo;
  // The factor is the item's quantity divided by the document's quantity, rounded to 4 decimals.
  // Example: 24 units received for a qCom of 2 gives 12.
  if (ProdutoXML.qCom != 0) {
    link->QtdeEmbalagem = zyl::RoundToDecimals(4, Quantidade() / ProdutoXML.qCom);
  } else {
    // Without the document's quantity there is no factor to learn: the one stored stays.
    zyl::IQuery& query = GetQuery();
    // When no stored link matches, QtdeEmbalagem keeps the new record's default.
    zyl::AbrirComValores(query, kEmbalagemGravada,
                         {{"IdProduto", zyl::Variant(IdProduto)},
                          {"IdFornecedor", zyl::Variant(link->IdFornecedor)},
                          {"Codigo", zyl::Variant(Codigo)}});
    if (!query.Eof()) link->QtdeEmbalagem = query.FieldByName("QtdeEmbalagem").AsFloat();
  }
  // The ICMS own-tax and extra-substitution settings are kept on the link so later entries of this
  // supplier can use them.
  const TTributacaoICMS& icms = TributacaoICMS;
  link->IcmsPropriopRedBC = icms.PropriopRedBC;
  link->IcmsPropriopICMS = icms.PropriopICMS;
  link->IcmsSubDevidoManual = icms.SubExtraManual;
  link->IcmsSubDevidopRedBC = icms.SubExtrapRedBC;
  link->IcmsSubDevidopMVA = icms.SubExtrapMVA;
  link->IcmsSubDevidopICMS = icms.SubExtraAliq;
  link->Med_vPMC = AbcFarmaPreco;
  link->Med_cProdANVISA = MedcProdANVISA;
  // A linked item records its group, NCM and CEST as they are.
  if (Vinculado) {
    link->IdGrupoIcms = IdGrupoIcms;
    link->CodNCM = NCMCodigo;
    link->CodCEST = CEST.Codigo;
  } else {
    // What the document already says is not worth remembering for this supplier.
    std::unique_ptr<TNCM> ncm = TNCM::BuscarPorCodigo(NCMCodigo, NCMExcecao);
    const int32_t grupoDoNCM = ncm ? ncm->IdGrupoICMS : 0;
    link->IdGrupoIcms = IdGrupoIcms == grupoDoNCM ? 0 : IdGrupoIcms;
    link->CodNCM = NCMCodigo == ProdutoXML.NCM ? std::string() : NCMCodigo;
    // The CEST is written only when the user typed it; otherwise the link keeps its default.
    if (CEST.Origem == kOrigemCESTUsuario) link->CodCEST = CEST.Codigo == ProdutoXML.CEST ? std::string() : CEST.Codigo;
  }
  link->Save();
}

// Always inserts one TNFNProduto row, keyed by the session's company and the item's last movement.
// The row holds the fiscal data and the copy of the XML line.
void TItemNFEntradaBase::GravarLinha() {
  const TTributacaoICMS& icms = TributacaoICMS;
  const nfe::TImposto& xml = ImpostoXML;
  zyl::TQueryBuilder& b = GetQueryBuilder();
  b.Init(zyl::TQueryBuilderKind::Insert, "TNFNProduto");
  b.SetValue("Empresa", zyl::IdEmpresaSessao());
  b.SetValue("IdMovimento", IdMovimento);
  b.SetValue("IdNota", nota_ ? nota_->GetIdNota() : 0);
  b.SetValue("CodTipoCredito", CodTipoCredito);
  b.SetValue("OrigMercadoria", OrigMercadoria);
  b.SetValue("ImpostoSuspenso", ImpostoSuspenso);
  b.SetValue("IdGrupoIcms", IdGrupoIcms);
  b.SetValue("GrupoIcms_Origem", static_cast<int32_t>(GrupoIcmsOrigem));
  b.SetValue("CFOP", cfop_);
  b.SetValue("NCM_Codigo", NCMCodigo);
  b.SetValue("NCM_Excecao", NCMExcecao);
  b.SetValue("NCM_Status", static_cast<int32_t>(NCMStatus));
  // The same CEST code fills both the CodCEST and the CEST_Codigo columns.
  b.SetValue("CodCEST", CEST.Codigo);
  b.SetValue("CEST_Codigo", CEST.Codigo);
  b.SetValue("CEST_NCM", CEST.NCM);
  b.SetValue("CEST_MVA", CEST.MVA);
  b.SetValue("CEST_MVA_NOCO", CEST.MVA_NOCO);
  b.SetValue("CEST_Origem", static_cast<int32_t>(CEST.Origem));
  b.SetValue("CEST_Status", static_cast<int32_t>(CEST.Status));
  b.SetValue("CEST_Mensagem", CEST.Mensagem);
  b.SetValue("NumeroSerie", NumeroSerie);
  b.SetValue("ItemRetalho", ItemRetalho);
  b.SetValue("CSTIcms", icms.CST);
  b.SetValue("IcmsBaseCalculo", icms.BaseCalculo);
  b.SetValue("IcmsReducao", icms.Reducao);
  b.SetValue("IcmsAliquota", icms.Aliquota);
  b.SetValue("IcmsValor", icms.Valor);
  b.SetValue("ICMSpCredSN", icms.pCredSN);
  b.SetValue("ICMSvCredICMSSN", icms.vCredICMSSN);
  b.SetValue("IcmsPropriopRedBC", icms.PropriopRedBC);
  b.SetValue("IcmsPropriopICMS", icms.PropriopICMS);
  b.SetValue("IcmsSubModBCST", static_cast<int32_t>(icms.ModBCST));
  b.SetValue("IcmsSubMargem", icms.Margem);
  b.SetValue("IcmsSubBaseCalculo", icms.SubBaseCalculo);
  b.SetValue("IcmsSubAliquota", icms.SubAliquota);
  b.SetValue("IcmsSubValor", icms.SubValor);
  b.SetValue("IcmsSubRecolhido", icms.SubRecolhido);
  b.SetValue("IcmsSubExtraManual", icms.SubExtraManual);
  b.SetValue("IcmsSubExtraBCBruta", icms.SubExtraBCBruta);
  b.SetValue("IcmsSubExtrapMVA", icms.SubExtrapMVA);
  b.SetValue("IcmsSubExtrapRedBC", icms.SubExtrapRedBC);
  b.SetValue("IcmsSubExtraBase", icms.SubExtraBase);
  b.SetValue("IcmsSubExtraAliq", icms.SubExtraAliq);
  b.SetValue("IcmsSubExtraValor", icms.SubExtraValor);
  b.SetValue("IcmsSubExtraDevido", icms.SubExtraDevido);
  // This value comes from the item's own field, not from the ICMS taxation group.
  b.SetValue("IcmsSubExtraRecolher", IcmsSubExtraRecolher);
  b.SetValue("IPICST", TributacaoIPI.CST);
  b.SetValue("IPIBaseCalculo", TributacaoIPI.BaseCalculo);
  b.SetValue("IPIPercentual", TributacaoIPI.Aliquota);
  b.SetValue("IPIValor", TributacaoIPI.Valor);
  b.SetValue("IPIEmValor", TributacaoIPI.IPIPorValor);
  b.SetValue("PisCST", TributacaoPIS.CST);
  b.SetValue("PisBaseCalculo", TributacaoPIS.BaseCalculo);
  b.SetValue("PisAliquota", TributacaoPIS.Aliquota);
  b.SetValue("PisValor", TributacaoPIS.Valor);
  b.SetValue("CofinsCST", TributacaoCOFINS.CST);
  b.SetValue("CofinsBaseCalculo", TributacaoCOFINS.BaseCalculo);
  b.SetValue("CofinsAliquota", TributacaoCOFINS.Aliquota);
  b.SetValue("CofinsValor", TributacaoCOFINS.Valor);
  b.SetValue("FCPSTRecolhidoBaseCalculo", FCPST.Recolhido.BaseCalculo);
  b.SetValue("FCPSTRecolhidoAliquota", FCPST.Recolhido.Aliquota);
  b.SetValue("FCPSTRecolhidoValor", FCPST.Recolhido.Valor);
  b.SetValue("FCPSTDevidoBaseCalculo", FCPST.Devido.BaseCalculo);
  b.SetValue("FCPSTDevidoAliquota", FCPST.Devido.Aliquota);
  b.SetValue("FCPSTDevidoValor", FCPST.Devido.Valor);
  b.SetValue("BaseIsentas", BaseIsentas);
  b.SetValue("Outros", Outros);
  b.SetValue("Seguro", Seguro);
  b.SetValue("Acrescimo", Acrescimo);
  b.SetValue("Despesas", Despesas);
  b.SetValue("FreteExtra", FreteExtra);
  b.SetValue("AbcFarmaCusto", AbcFarmaCusto);
  b.SetValue("AbcFarmaMargem", AbcFarmaMargem);
  b.SetValue("AbcFarmaPreco", AbcFarmaPreco);
  b.SetValue("AbcFarmaMsg", AbcFarmaMsg);
  b.SetValue("FreteNota", FreteNota);
  b.SetValue("FreteNotaAliquota", FreteNotaAliquota);
  b.SetValue("FreteNotaIcms", FreteNotaIcms);
  // Numbers copied from the XML are rounded to 4 decimals; text fields are written as read.
  const auto quatro = [](double valor) { return zyl::RoundToDecimals(4, valor); };
  b.SetValue("xml_cProd", ProdutoXML.cProd);
  // The item number written is the item's position in the list, not a number read from the XML.
  b.SetValue("xml_nItem", Numero);
  b.SetValue("xml_cEAN", ProdutoXML.cEAN);
  b.SetValue("xml_xProd", ProdutoXML.xProd);
  b.SetValue("xml_NCM", ProdutoXML.NCM);
  b.SetValue("xml_CFOP", ProdutoXML.CFOP);
  b.SetValue("xml_uCom", ProdutoXML.uCom);
  b.SetValue("xml_qCom", quatro(ProdutoXML.qCom));
  b.SetValue("xml_vUnCom", quatro(ProdutoXML.vUnCom));
  b.SetValue("xml_vProd", quatro(ProdutoXML.vProd));
  b.SetValue("xml_cEANTrib", ProdutoXML.cEANTrib);
  b.SetValue("xml_uTrib", ProdutoXML.uTrib);
  b.SetValue("xml_qTrib", quatro(ProdutoXML.qTrib));
  b.SetValue("xml_vUnTrib", quatro(ProdutoXML.vUnTrib));
  b.SetValue("xml_CEST", ProdutoXML.CEST);
  // The ANVISA code comes from the item's field, while vPMC comes from the XML copy.
  b.SetValue("xml_med_cProdANVISA", MedcProdANVISA);
  b.SetValue("xml_med_vPMC", quatro(ProdutoXML.med.vPMC));
  b.SetValue("xml_Pis_CST", nfe::ToText(xml.PIS.CST));
  b.SetValue("xml_Pis_vBC", quatro(xml.PIS.vBC));
  b.SetValue("xml_Pis_pPis", quatro(xml.PIS.pPIS));
  b.SetValue("xml_Pis_vPis", quatro(xml.PIS.vPIS));
  b.SetValue("xml_Pis_qBCProd", quatro(xml.PIS.qBCProd));
  b.SetValue("xml_Pis_vAliqProd", quatro(xml.PIS.vAliqProd));
  b.SetValue("xml_Cofins_CST", nfe::ToText(xml.COFINS.CST));
  b.SetValue("xml_Cofins_vBC", quatro(xml.COFINS.vBC));
  b.SetValue("xml_Cofins_pCofins", quatro(xml.COFINS.pCOFINS));
  b.SetValue("xml_Cofins_vCofins", quatro(xml.COFINS.vCOFINS));
  b.SetValue("xml_Cofins_qBCProd", quatro(xml.COFINS.qBCProd));
  b.SetValue("xml_Cofins_vAliqProd", quatro(xml.COFINS.vAliqProd));
  b.Execute();
}

// ---- the list -------------------------------------------------------------------------------------------------

TItemNFEntrada& TItensNFEntrada::Add(std::unique_ptr<TItemNFEntrada> item) {
  // Numbering uses the new count: appending to a list of 3 items numbers the new one 4. The
  // observer is told only after the item is bound to the invoice.
  itens_.push_back(std::move(item));
  TItemNFEntrada& novo = *itens_.back();
  novo.Numero = Count();
  novo.SetNota(nota_);
  if (OnItemAdicionado) OnItemAdicionado(novo);
  return novo;
}

void TItensNFEntrada::Delete(int indice) {
  // After removal, the remaining items are numbered 1..Count again. Example: deleting index 1 of 3
  // items leaves them numbered 1 and 2.
  itens_.erase(itens_.begin() + indice);
  for (int i = 0; i < Count(); ++i) itens_[static_cast<size_t>(i)]->Numero = i + 1;
}

void TItensNFEntrada::SetNota(INotaFiscalEntrada* nota) {
  // Every item already in the list is bound to the new invoice too.
  nota_ = nota;
  for (auto& item : itens_) item->SetNota(nota);
}

void TItensNFEntrada::Carregar(int32_t idNota, bool retalho,
                               const std::function<void(std::unique_ptr<TItemNFEntrada>)>& adicionar) {
  // Reads every movement of the invoice for the session's company, in writing order.
  zyl::IQueryPtr query = zyl::NewQuery();
  zyl::AbrirComValores(*query, kItensDaNota,
                       {{"Empresa", zyl::Variant(zyl::IdEmpresaSessao())}, {"IdNota", zyl::Variant(idNota)}});
  TParcelasGrade parcelas;
  for (; !query->Eof(); query->Next()) {
    const int32_t idProduto = static_cast<int32_t>(query->FieldByName("IdProduto").AsInteger());
    const int32_t principal = static_cast<int32_t>(query->FieldByName("IdProdutoPrincipal").AsInteger());
    // A row is a variation when its product differs from a positive principal that has a grid.
    const bool variacao = idProduto != principal && principal > 0 && TProduto::PossuiGrade(principal);
    if (variacao) {
      if (parcelas.IdProdutoPrincipal != principal) parcelas = TParcelasGrade{principal};
      // Quantities are summed as absolute values, so reversal movements add positively. The money
      // totals are summed with their signs.
      parcelas.Qtde += std::fabs(query->FieldByName("Qtde").AsFloat());
      parcelas.TotalBruto += query->FieldByName("TotalBruto").AsFloat();
      parcelas.Desconto += query->FieldByName("Desconto").AsFloat();
      parcelas.TotalLiquido += query->FieldByName("TotalLiquido").AsFloat();
    }
    // Rows without an item row, such as a grid's earlier variations, only add to the sums.
    if (query->FieldByName("IdMovimentoItem").IsNull()) continue;
    const bool ehRetalho = zyl::Trim(query->FieldByName("ItemRetalho").AsString()) == "S";
    // The retalho flag keeps either the stored split parts or every other item.
    if (ehRetalho == retalho) {
      if (variacao) {
        // The item stands for the whole grid: its product and the sums of its variations.
        query->SetFieldValue("IdProduto", zyl::Variant(principal));
        query->SetFieldValue("Qtde", zyl::Variant(parcelas.Qtde));
        query->SetFieldValue("TotalBruto", zyl::Variant(parcelas.TotalBruto));
        query->SetFieldValue("Desconto", zyl::Variant(parcelas.Desconto));
        query->SetFieldValue("TotalLiquido", zyl::Variant(parcelas.TotalLiquido));
      }
      auto item = zyl::NewRecord<TItemNFEntrada>();
      // The item is bound to the invoice before it reads the row.
      item->SetNota(nota_);
      item->LoadFromDataSet(*query);
      // A given callback takes ownership of the item; otherwise Add numbers it and tells
      // OnItemAdicionado.
      if (adicionar)
        adicionar(std::move(item));
      else
        Add(std::move(item));
    }
    // The sums are cleared after every item row, whether or not that item was kept.
    parcelas = TParcelasGrade{};
  }
}

void TItensNFEntrada::Recalcular() {
  // Each item recomputes before the sums are taken, so the totals reflect the new values.
  for (auto& item : itens_) item->Recalcular();
  Totalizar();
}

void TItensNFEntrada::Totalizar() {
  // All sums start at zero, so calling Totalizar again never double-counts.
  Quantidade = Desconto = TotalBruto = TotalLiquido = IPIValor = IcmsBaseCalculo = IcmsValor = PisValor = CofinsValor =
      BaseIsentas = Outros = Seguro = Acrescimo = Despesas = FreteExtra = FreteNota = FreteNotaIcms = FCPSTRecolhido =
          FCPSTDevido = FCPSTRecolhidoSubstituicao = DIFALDevido = DIFALRecolhido = DIFALRecolher = IcmsSubBaseCalculo =
              IcmsSubValor = IcmsSubRecolhido = IcmsSubExtraBase = IcmsSubExtraValor = IcmsSubExtraDevido =
                  IcmsSubExtraRecolher = 0;
  for (const auto& item : itens_) {
    Quantidade += item->Quantidade();
    Desconto += item->ValorDesconto();
    TotalBruto += item->TotalBruto();
    TotalLiquido += item->TotalLiquido();
    IPIValor += item->TributacaoIPI.Valor;
    IcmsBaseCalculo += item->TributacaoICMS.BaseCalculo;
    IcmsValor += item->TributacaoICMS.Valor;
    PisValor += item->TributacaoPIS.Valor;
    CofinsValor += item->TributacaoCOFINS.Valor;
    BaseIsentas += item->BaseIsentas;
    Outros += item->Outros;
    Seguro += item->Seguro;
    Acrescimo += item->Acrescimo;
    Despesas += item->Despesas;
    FreteExtra += item->FreteExtra;
    FreteNota += item->FreteNota;
    FreteNotaIcms += item->FreteNotaIcms;
    FCPSTRecolhido += item->FCPST.Recolhido.Valor;
    FCPSTDevido += item->FCPST.Devido.Valor;
    // DIFAL items add only to the DIFAL sums. The others add to the substitution sums and to
    // FCPSTRecolhidoSubstituicao. FCPSTRecolhido and FCPSTDevido above include every item.
    if (item->DIFALAplica) {
      const TDIFAL& difal = item->Impostos().DIFAL;
      DIFALDevido += difal.ValorDevido;
      DIFALRecolhido += difal.ValorRecolhido;
      DIFALRecolher += difal.ValorRecolher();
    } else {
      const TTributacaoICMS& icms = item->TributacaoICMS;
      IcmsSubBaseCalculo += icms.SubBaseCalculo;
      IcmsSubValor += icms.SubValor;
      IcmsSubRecolhido += icms.SubRecolhido;
      IcmsSubExtraBase += icms.SubExtraBase;
      IcmsSubExtraValor += icms.SubExtraValor;
      IcmsSubExtraDevido += icms.SubExtraDevido;
      IcmsSubExtraRecolher += item->IcmsSubExtraRecolher;
      FCPSTRecolhidoSubstituicao += item->FCPST.Recolhido.Valor;
    }
  }
}

void TItensNFEntrada::Gravar() {
  // Every item is written with the same movement kind. An invoice without a record is written as a
  // purchase.
  const TTipoMovimentoProduto tipo = nota_ && nota_->GetSituacao() == TSituacaoNotaEntrada::Estorno
                                         ? TTipoMovimentoProduto::tmCompraEstorno
                                         : TTipoMovimentoProduto::tmCompra;
  for (auto& item : itens_) {
    // One progress log line is written per item, with its list number.
    zyl::Log("Gravando, Aguarde...\r\nGravando Item: " + std::to_string(item->Numero));
    item->Gravar(tipo);
  }
}

void TItensNFEntrada::Assign(const TItensNFEntrada& outra) {
  // The old items are dropped and replaced by new copies. The copies are bound to this list's
  // invoice rather than the other list's, and OnItemAdicionado is not told.
  itens_.clear();
  for (const auto& item : outra.itens_) {
    auto copia = zyl::NewRecord<TItemNFEntrada>();
    copia->Assign(*item);
    copia->SetNota(nota_);
    itens_.push_back(std::move(copia));
  }
}

}  // namespace vexa
