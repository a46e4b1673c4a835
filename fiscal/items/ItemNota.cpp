/*
 * Builds NF-e items (TItemNota) from products, order items or stored rows, and keeps them as a
 * numbered list (TItensNota) that is loaded, validated, saved and merged as a whole. An item holds
 * flat fields that go to TNFEProdutos and a TDetalheProduto (Produto) describing its product.
 * AtualizarDadosProduto rebuilds the flat fields from that detail, from ProdutoPrincipal and from
 * Qtde and Unitario, so the detail is the source to change. Taxation, PIS/COFINS, lots,
 * new-vehicle data and fuel data hang off each item and are saved with it. TItensNota::Gravar
 * first deletes every stored row of the note and then inserts each item, so the list in memory
 * replaces what was stored.
 */
#include "fiscal/items/ItemNota.h"

#include "catalog/Campos.h"
#include "catalog/products/Produto.h"
#include "catalog/taxes/CEST.h"
#include "catalog/taxes/GrupoICMS.h"
#include "catalog/taxes/GrupoPisCofins.h"
#include "catalog/taxes/ModuloTributario.h"
#include "catalog/taxes/NCM.h"
#include "catalog/taxes/RegrasICMS.h"
#include "fiscal/items/Combustivel.h"
#include "foundation/data/DatabaseErrors.h"
#include "foundation/data/Parametros.h"
#include "foundation/data/Query.h"
#include "foundation/data/SessaoAtiva.h"
#include "foundation/data/ValoresSql.h"
#include "foundation/util/Exception.h"
#include "foundation/util/Format.h"
#include "foundation/util/Numbers.h"
#include "foundation/util/Strings.h"
#include "foundation/util/Utf8.h"
#include "orders/items/ItemPedido.h"

#include <algorithm>
#include <cmath>
#include <thread>

namespace vexa {

namespace {

// Compared with nota_->GetFinalidade() in Validar; for this finality the positive-quantity checks
// are skipped.
constexpr int32_t kFinalidadeComplementar = 1;
// Only for this model does Validar also check the CST against the CFOP.
constexpr int32_t kModeloNFCe = 65;
// Number of attempts AtualizarEstoqueContabil makes before it rethrows a deadlock.
constexpr int32_t kTentativasEstoque = 5;

// One row per item. The COMB_ columns are written for every item: an item without fuel data writes
// the fields of a default TDadosCombustivel. Parameter names must match the keys passed in Save.
constexpr char kInsertItem[] =
    "INSERT INTO TNFEProdutos (Empresa, IdNota, Sequencia, IdPedido, CodigoProduto, Descricao, EAN, NCM, CEST, CFOP, "
    "ICMS_CST, Embalagem, Qtde, Unitario, TotalBruto, Acrescimo, Desconto, vFrete, vSeg, vOutro, infAdProd, "
    "InfoAdicionais, indTot, NumeroPedidoCompra, NumeroItemPedidoCompra, Origem, TribEAN, TribEmbalagem, TribQtde, "
    "TribUnitario, PMC, ProdutoEspecifico, vII, COMB_CPRODANP, COMB_UFCONS, COMB_CODANP, COMB_DESCANP, COMB_PGLP, "
    "COMB_PGNN, COMB_PGNI, COMB_VPART, COMB_PBIO, COMB_ICMS_MONO, COMB_ORIG, COMB_ADREMICMSRETEN, COMB_ADREMICMSRET, "
    "COMB_ADREMICMS) VALUES (:Empresa, :IdNota, :Sequencia, :IdPedido, :CodigoProduto, :Descricao, :EAN, :NCM, :CEST, "
    ":CFOP, :ICMS_CST, :Embalagem, :Qtde, :Unitario, :TotalBruto, :Acrescimo, :Desconto, :vFrete, :vSeg, :vOutro, "
    ":infAdProd, :InfoAdicionais, :indTot, :NumeroPedidoCompra, :NumeroItemPedidoCompra, :Origem, :TribEAN, "
    ":TribEmbalagem, :TribQtde, :TribUnitario, :PMC, :ProdutoEspecifico, :vII, :COMB_CPRODANP, :COMB_UFCONS, "
    ":COMB_CODANP, :COMB_DESCANP, :COMB_PGLP, :COMB_PGNN, :COMB_PGNI, :COMB_VPART, :COMB_PBIO, :COMB_ICMS_MONO, "
    ":COMB_ORIG, :COMB_ADREMICMSRETEN, :COMB_ADREMICMSRET, :COMB_ADREMICMS)";

// Pd1 is the stored item, Pd2 the product found through CodigoProduto, Pri its main product and
// Gpc the company's PIS/COFINS group. Every join is LEFT, so an item whose product rows are gone
// still loads, with those columns empty. Column names and aliases must match what LoadFromDataSet
// reads.
constexpr char kSelectItens[] =
    "SELECT Pd1.Sequencia, Pd1.IdPedido, Pd1.Descricao, Pd1.Qtde, Pd1.Unitario, Pd1.Desconto, Pd1.Acrescimo, "
    "Pd1.vFrete, Pd1.vSeg, Pd1.vII, Pd1.vOutro, Pd1.vTotTrib, Pd1.InfoAdicionais, Pd1.ProdutoEspecifico, Pd1.Origem, "
    "Pd1.PMC, Pd1.NumeroPedidoCompra, Pd1.NumeroItemPedidoCompra, Pd1.CFOP, Pd1.CodigoProduto, "
    "Grp.IdTipo, Grp.Tipo AS TipoGrupo, Pd2.IdProduto, Pd2.CodBarras, Pd2.CodCEST, Pd2.CodNCM, Pd2.NFCom_cClass, "
    "Pd2.NFCom_uMed, Pd2.Matricula, Pd2.Embalagem, Pd2.QtdeEmbalagem, Pd2.UnidadeTributada, Pd2.UndTributadaQtde, "
    "Pd2.ControlaFabricacao, Pd2.Nacional, Pd2.Fracionado, Pd2.Decimais, Pd2.IdTributacao, Pd2.PesoBruto, "
    "Pd2.PesoLiquido, Pd2.cclasstrib_ibs_cbs, Mar.Descricao AS Marca, Pri.IdProduto AS Pri_IdProduto, "
    "Pri.CodBarras AS Pri_CodBarras, Pri.ControlaLote, Pri.Embalagem AS Pri_Embalagem, "
    "Pri.QtdeEmbalagem AS Pri_QtdeEmbalagem, Pri.UnidadeTributada AS Pri_UTributada, "
    "Pri.UndTributadaQtde AS Pri_UTributadaQtde, PriMed.CodMSaude AS CODMSAUDE, Gpc.saida_pis_cst AS PIS_CST, "
    "Gpc.saida_pis_aliq AS PIS_ALIQ, Gpc.saida_cofins_cst AS COFINS_CST, Gpc.saida_cofins_aliq AS COFINS_ALIQ "
    "FROM TNFEProdutos Pd1 "
    "LEFT JOIN TEstProdutoEmpresa Pd3 ON Pd3.Empresa = Pd1.Empresa AND Pd3.IdProduto = Pd1.CodigoProduto "
    "LEFT JOIN TEstProduto Pd2 ON Pd2.IdProduto = Pd1.CodigoProduto "
    "LEFT JOIN TEstSubGrupo Sub ON Sub.IdSubGrupo = Pd2.IdSubGrupo "
    "LEFT JOIN TEstGrupo Grp ON Grp.IdGrupo = Sub.IdGrupo "
    "LEFT JOIN TEstProduto Pri ON Pri.IdProduto = Pd2.IdProdutoPrincipal "
    "LEFT JOIN TEstProdutoMedicamento PriMed ON PriMed.IdProduto = Pri.IdProduto "
    "LEFT JOIN TEstGrupoPisCofins Gpc ON Gpc.Empresa = Pd1.Empresa AND Gpc.IdGrupoPisCofins = Pd3.IdGrupoPisCofins "
    "LEFT JOIN TEstMarca Mar ON Mar.IdMarca = Pd2.IdMarca "
    "WHERE Pd1.Empresa = :Empresa AND Pd1.IdNota = :IdNota ORDER BY Pd1.Sequencia";

// Fuel columns of one item; read by CarregarCombustivel only for items with ProdutoEspecifico 4.
constexpr char kSelectCombustivel[] =
    "SELECT COMB_CPRODANP, COMB_UFCONS, COMB_CODANP, COMB_DESCANP, COMB_PGLP, COMB_PGNN, COMB_PGNI, COMB_VPART, "
    "COMB_PBIO, COMB_ICMS_MONO, COMB_ORIG, COMB_ADREMICMSRETEN, COMB_ADREMICMSRET, COMB_ADREMICMS FROM TNFeProdutos "
    "WHERE Empresa = :Empresa AND IdNota = :IdNota AND Sequencia = :Sequencia";

// The item code derived from a product id; used for CodigoProduto and in the validation messages.
std::string Codigo6(int32_t id) {
  return zyl::ZeroPad(zyl::Variant(id), 6);
}

// Pads with blanks to the width and cuts what is longer.
std::string Alinhar(const std::string& texto, size_t largura) {
  // Utf8Left cuts by characters, so the width counts UTF-8 characters, not bytes. The loop counts
  // every byte that is not a continuation byte (10xxxxxx). Example: "Pão" with width 5 is 4 bytes
  // but 3 characters, so 2 blanks are added, giving 6 bytes.
  std::string cortado = std::string(zyl::Utf8Left(texto, largura));
  size_t caracteres = 0;
  for (unsigned char c : cortado)
    if ((c & 0xC0) != 0x80) ++caracteres;
  if (caracteres < largura) cortado.append(largura - caracteres, ' ');
  return cortado;
}

// Month and year of a lot date, with the display settings; used in the lot lines of
// MontarTextoItem.
std::string MesAno(zyl::TDateTime data) {
  return zyl::FormatDateTime("mm/yyyy", data, zyl::DisplayFormatSettings());
}

// An empty name and a zero quantity fall back to the default separately. Example: ("", 12) with
// default {"UN", 1} gives {"UN", 12}.
TUndMedidaRec UnidadeComPadrao(const std::string& unidade, double quantidade, const TUndMedidaRec& padrao) {
  return {unidade.empty() ? padrao.Unidade : unidade, quantidade == 0 ? padrao.Quantidade : quantidade};
}

// Reads the parameter on each call, so a change is seen by the next call.
bool ParametroLigado(zyl::TParametroEnum numero) {
  return zyl::Parametro(numero)->AsBoolean();
}

}  // namespace

// ---- product detail ------------------------------------------------------------------------------------------

TDetalheProduto& TDetalheProduto::operator=(const TDetalheProduto& outro) {
  if (this == &outro) return *this;
  IdProduto = outro.IdProduto;
  Matricula = outro.Matricula;
  Descricao = outro.Descricao;
  Embalagem = outro.Embalagem;
  UnidadeTributada = outro.UnidadeTributada;
  CodBarras = outro.CodBarras;
  CEST = outro.CEST;
  NCM = outro.NCM;
  cClassTrib = outro.cClassTrib;
  Marca = outro.Marca;
  Finalidade = outro.Finalidade;
  Origem = outro.Origem;
  PesoBruto = outro.PesoBruto;
  PesoLiquido = outro.PesoLiquido;
  Fracionado = outro.Fracionado;
  ControlaFabricacao = outro.ControlaFabricacao;
  Decimais = outro.Decimais;
  AliqMVA = outro.AliqMVA;
  // Deep copy: each detail owns its fuel data, so changing one never changes the other. A source
  // without fuel data clears it here.
  Combustivel = outro.Combustivel ? std::make_unique<TDadosCombustivel>(*outro.Combustivel) : nullptr;
  return *this;
}

// The MVA lookup uses NCM, so NCM must be set before this call; PreencherDoProduto and
// LoadFromDataSet both set it first. An empty code sets the rate to 0 without a lookup.
void TDetalheProduto::SetCEST(const std::string& codigo) {
  CEST = codigo;
  AliqMVA = codigo.empty() ? 0 : TModuloTributario::AliquotaMVAPorCEST(codigo, NCM, true);
}

// Creates empty fuel data on first use, so callers can write into it without checking.
TDadosCombustivel& TDetalheProduto::GetCombustivel() {
  if (!Combustivel) Combustivel = std::make_unique<TDadosCombustivel>();
  return *Combustivel;
}

// ---- item ----------------------------------------------------------------------------------------------------

TItemNota::TItemNota() : TItemNota(nullptr) {}

// Taxation and PIS/COFINS records exist from construction, so their getters never meet a null.
// nota_ may be null; the methods then use the session company, note id 0 and model 55.
TItemNota::TItemNota(IDocumentoItens* nota)
    : nota_(nota),
      tributacao_(zyl::NewRecord<TTributacaoItem>()),
      grupoPisCofins_(zyl::NewRecord<TGrupoPisCofins>()) {}

TItemNota::~TItemNota() = default;

// Process-wide hook, empty until set. CreateDeItem calls it only when it is set and takes
// CodMSaude and PMC only when it returns true.
std::function<bool(IProduto&, TMedicamentoItemNota&)>& MedicamentoItemNota() {
  static std::function<bool(IProduto&, TMedicamentoItemNota&)> medicamento;
  return medicamento;
}

// The dynamic type of produto decides which steps apply: a taxable product gives PIS/COFINS, an
// order item gives quantity and prices, a TItemPedido also gives its lots. Sequencia is left for
// TItensNota::Adicionar to set.
std::unique_ptr<TItemNota> TItemNota::CreateDeItem(IDocumentoItens* nota, IProduto& produto) {
  auto item = std::make_unique<TItemNota>(nota);
  item->PreencherDoProduto(produto);
  TMedicamentoItemNota medicamento;
  if (MedicamentoItemNota() && MedicamentoItemNota()(produto, medicamento)) {
    item->CodMSaude = medicamento.CodMSaude;
    item->PMC = medicamento.PMC;
  }
  if (item->ProdutoEspecifico == 4) {
    // ProdutoEspecifico 4 is set by PreencherDoProduto for RevendaCombustivel products. The
    // static_cast relies on ObterParticularidades returning a TCombustivel for that class key.
    TCombustivel& comb = static_cast<TCombustivel&>(produto.ObterParticularidades(ClasseParticularidades<TCombustivel>()));
    // Item and detail each get their own copy, so AtualizarDadosProduto can later copy the
    // detail's data back over the item's.
    TDadosCombustivel dados{comb.Comb, comb.adRemICMSReten, comb.adRemICMSRet, comb.adRemICMS};
    item->Combustivel = std::make_unique<TDadosCombustivel>(dados);
    item->Produto.Combustivel = std::make_unique<TDadosCombustivel>(dados);
  }
  if (auto* tributavel = dynamic_cast<ITributavel*>(&produto)) {
    const TPisCofinsSaida& saida = tributavel->GetGrupoPisCofins().Saida;
    item->PIS = saida.PIS;
    item->COFINS = saida.COFINS;
  }
  if (auto* pedido = dynamic_cast<IItemPedido*>(&produto)) {
    item->IdPedido = pedido->GetIdPedido();
    item->Qtde = pedido->GetQtde();
    // Order values arrive as integers scaled by 10000; for example 123450 becomes 12.345, and 2
    // units give TotalBruto 24.69. The order's surcharge is stored in vOutro, not in Acrescimo.
    item->Unitario = static_cast<double>(pedido->GetValorUnitarioEscalado()) / 10000.0;
    item->Desconto = static_cast<double>(pedido->GetDescontoEscalado()) / 10000.0;
    item->vOutro = static_cast<double>(pedido->GetAcrescimoEscalado()) / 10000.0;
    item->TotalBruto = zyl::RoundABNT(item->Qtde * item->Unitario, 2);
  }
  if (auto* itemPedido = dynamic_cast<TItemPedido*>(&produto)) {
    TMovimentosLote& lotes = itemPedido->LotesUtilizados();
    // Each lot movement used by the order item becomes a lot of the note item.
    for (int i = 0; i < lotes.Count(); ++i) item->Lotes.Adicionar(TDFeLote::CreateDeMovimento(lotes.GetMovimentoLote(i)));
  }
  return item;
}

// Fills both the flat fields and the Produto detail. AtualizarDadosProduto later rebuilds the flat
// fields from the detail, so the detail values are the ones that last.
void TItemNota::PreencherDoProduto(IProduto& produto) {
  const int32_t id = produto.GetIdProduto();
  CodigoProduto = Codigo6(id);
  Descricao = produto.GetDescricao();
  Unitario = produto.GetPreco();
  Finalidade = produto.GetTipoGrupo();
  NCM = zyl::OnlyDigits(produto.GetNCM().Codigo);
  CEST = produto.GetCEST().CEST;
  IdTributacao = produto.GetIdTributacao();
  // The same barcode also becomes Pri_CodBarras, which AtualizarDadosProduto copies into TribEAN.
  EAN = TribEAN = produto.GetCodBarras();
  ControlaLote = produto.GetControlaLote();
  // A product without a main product (id 0) is treated as its own main product.
  ProdutoPrincipal.IdProduto = produto.GetIdProdutoPrincipal() ? produto.GetIdProdutoPrincipal() : id;
  ProdutoPrincipal.Unidade = produto.GetUnidadeMedida();
  ProdutoPrincipal.UnidadeTributada = produto.GetUnidadeTributada();
  Pri_CodBarras = produto.GetCodBarras();

  Produto.IdProduto = id;
  Produto.Descricao = Descricao;
  Produto.CodBarras = EAN;
  Produto.NCM = NCM;
  // NCM is assigned above because SetCEST needs it for the MVA lookup.
  Produto.SetCEST(CEST);
  Produto.cClassTrib = produto.GetClasseTributariaIbsCbs();
  Produto.Embalagem = produto.GetUnidadeMedida();
  Produto.UnidadeTributada = produto.GetUnidadeTributada();
  Produto.Decimais = produto.GetDecimais();
  Produto.Fracionado = produto.GetFracionado();
  Produto.ControlaFabricacao = produto.GetControlaFabricacao();
  const TPesoRec peso = produto.GetPeso();
  Produto.PesoBruto = peso.PesoBruto;
  Produto.PesoLiquido = peso.PesoLiquido;
  Produto.Finalidade = Finalidade;
  Embalagem = TribEmbalagem = Produto.Embalagem.Unidade;
  // Matricula and Origem come only from a catalog TProduto; other product kinds leave them
  // unchanged. Origem is 0 when Nacional is set, 1 otherwise.
  if (const auto* cadastro = dynamic_cast<const TProduto*>(&produto)) {
    Produto.Matricula = cadastro->Matricula;
    Produto.Origem = cadastro->Nacional ? 0 : 1;
  }
  // Fuel-resale products get 4 and product type 9 gets 5; any other product keeps the value
  // ProdutoEspecifico already had.
  if (Finalidade == TFinalidadeGrupo::RevendaCombustivel) ProdutoEspecifico = 4;
  else if (static_cast<int>(produto.GetTipoProduto()) == 9) ProdutoEspecifico = 5;
}

std::string TItemNota::GetCFOP() const {
  return tributacao_->CFOP;
}

void TItemNota::SetCFOP(const std::string& cfop) {
  tributacao_->CFOP = cfop;
}

std::string TItemNota::GetCST() const {
  return tributacao_->GetCST();
}

void TItemNota::AtribuirTributacao(const TTributacaoItem& tributacao) {
  // Copies into the item's own record instead of replacing the pointer, so references taken from
  // it stay valid.
  tributacao_->Assign(tributacao);
  tributacao_->TotalLiquido = tributacao.TotalLiquido;
}

TGrupoPisCofins& TItemNota::GetGrupoPisCofins() {
  // The item's PIS and COFINS fields are the source: the group is refreshed from them on each
  // call, so writes to the returned Saida last only until the next call.
  grupoPisCofins_->Saida.PIS = PIS;
  grupoPisCofins_->Saida.COFINS = COFINS;
  return *grupoPisCofins_;
}

TDFeVeiculoNovo& TItemNota::VeiculoNovo() {
  // Created on first use. LoadFromDataSet and Save use it only for ProdutoEspecifico 1, and Assign
  // copies it only when the source has one.
  if (!veiculoNovo_) veiculoNovo_ = zyl::NewRecord<TDFeVeiculoNovo>();
  return *veiculoNovo_;
}

void TItemNota::SetEmbalagem(const TUndMedidaRec& und) {
  // Only unit names change. AtualizarDadosProduto later resets Embalagem from Produto.Embalagem,
  // but it takes TribEmbalagem from ProdutoPrincipal.UnidadeTributada, so the taxable unit set
  // here persists.
  Embalagem = TribEmbalagem = und.Unidade;
  ProdutoPrincipal.UnidadeTributada.Unidade = und.Unidade;
}

double TItemNota::GetTotalLiquido() const {
  // Clamped at zero: gross 10 with surcharge 0 and discount 12 gives 0, not -2.
  return std::max(0.0, zyl::RoundABNT(TotalBruto + Acrescimo - Desconto, 2));
}

// Call after Produto, ProdutoPrincipal, Qtde or Unitario change. Weights are the product weights
// times Qtde over 1000; e.g. 500 and Qtde 3 give 1.5.
void TItemNota::AtualizarDadosProduto() {
  CodigoProduto = Codigo6(Produto.IdProduto);
  Descricao = Produto.Descricao.empty() ? Descricao : Produto.Descricao;
  EAN = Produto.CodBarras;
  Embalagem = Produto.Embalagem.Unidade;
  TotalBruto = zyl::RoundABNT(Qtde * Unitario, 2);
  PesoBruto = Produto.PesoBruto * Qtde / 1000;
  PesoLiquido = Produto.PesoLiquido * Qtde / 1000;
  NCM = Produto.NCM;
  CEST = Produto.CEST;

  TribEAN = Pri_CodBarras;
  // The taxable unit is the main product's taxable unit when it has a name, otherwise the main
  // product's package.
  double fator;
  if (!ProdutoPrincipal.UnidadeTributada.Unidade.empty()) {
    TribEmbalagem = ProdutoPrincipal.UnidadeTributada.Unidade;
    fator = ProdutoPrincipal.UnidadeTributada.Quantidade;
  } else {
    TribEmbalagem = ProdutoPrincipal.Unidade.Unidade;
    fator = ProdutoPrincipal.Unidade.Quantidade;
  }
  // Example: package quantity 12, Qtde 2 and factor 1 give TribQtde 24; with TotalBruto 48.00,
  // TribUnitario is 2. When TribQtde equals Qtde the sale price is kept as it is, with no
  // rounding.
  TribQtde = Produto.Embalagem.Quantidade * Qtde * fator;
  if (TribQtde != Qtde)
    TribUnitario = TribQtde > 0 ? zyl::RoundABNT(TotalBruto / TribQtde, 8) : 0;
  else
    TribUnitario = Unitario;
  indTot = 1;

  // For fuel resale the item's fuel data is overwritten by the detail's each time, when the detail
  // has any. UFCons then becomes the issuer's state whenever a note is attached.
  if (Produto.Finalidade == TFinalidadeGrupo::RevendaCombustivel) {
    ProdutoEspecifico = 4;
    if (!Combustivel) Combustivel = std::make_unique<TDadosCombustivel>();
    if (Produto.Combustivel) *Combustivel = *Produto.Combustivel;
    if (nota_) Combustivel->Comb.UFCons = nota_->GetUFEmitente();
  }
  // The text depends on lots, brand and taxation, so it is rebuilt last.
  MontarTextoItem();
}

void TItemNota::MontarTextoItem() {
  // The first line is always InfoAdicionais, even when empty. Each lot gets one line with fixed
  // widths of 20, 15, 15 and 15 characters, so the columns line up.
  TextoItem.clear();
  TextoItem.push_back(InfoAdicionais);
  for (size_t i = 0; i < Lotes.GetCount(); ++i) {
    const TDFeLote& lote = Lotes.GetItem(i);
    const std::string fabricacao = Produto.ControlaFabricacao ? " Fab: " + MesAno(lote.dFab) : std::string();
    TextoItem.push_back("Lote: " + Alinhar(lote.nLote, 20) + Alinhar(fabricacao, 15) +
                        Alinhar("Val: " + MesAno(lote.dVal), 15) +
                        Alinhar("Qtde: " + zyl::CurrToStr(zyl::Currency::FromDouble(lote.qLote), zyl::DisplayFormatSettings()), 15));
  }
  if (!zyl::Trim(Produto.Marca).empty()) TextoItem.push_back("Marca: " + zyl::Trim(zyl::RemoveAccents(Produto.Marca)));
  // Uses whatever tributacao_->Tributos holds at this moment; this method does not recalculate
  // taxes.
  if (ParametroLigado(zyl::TParametroEnum::NFeImprimirVlrAproxDosTributos)) {
    const TTotaisTributos& t = tributacao_->Tributos;
    const auto valor = [](double v) { return zyl::FormatFloat(",0.00", v, zyl::DisplayFormatSettings()); };
    TextoItem.push_back(" Valor aproximado dos tributos Federal: " + valor(t.vFederal) +
                        " Estadual: " + valor(t.vEstadual) + " Municipal: " + valor(t.vMunicipal));
  }
}

std::string TItemNota::InfAdProd() const {
  std::string texto;
  for (size_t i = 0; i < TextoItem.size(); ++i) texto += (i ? "\r\n" : "") + TextoItem[i];
  // Lines are joined with CRLF, then the whole text is trimmed and cut to 500 characters.
  return std::string(zyl::Utf8Left(zyl::Trim(texto), 500));
}

// Folds another item with the same product and price into this one. IdPedido survives only when
// both items share it; quantity, discount and surcharge are added.
void TItemNota::Agrupar(const TItemNota& outro) {
  if (IdPedido != outro.IdPedido) IdPedido = 0;
  // The quantity follows the price: totals are rounded, so dividing them back would drift.
  Qtde += outro.Qtde;
  Unitario = outro.Unitario;
  Desconto += outro.Desconto;
  Acrescimo += outro.Acrescimo;
  AtualizarDadosProduto();
  // The result holds only this item's lots, each increased by the other item's lots that have the
  // same IdLote and nLote.
  TDFeLotes somados;
  somados.Empresa = Lotes.Empresa;
  for (size_t i = 0; i < Lotes.GetCount(); ++i) {
    TDFeLote lote = Lotes.GetItem(i);
    for (size_t j = 0; j < outro.Lotes.GetCount(); ++j)
      if (outro.Lotes.GetItem(j).IdLote == lote.IdLote && outro.Lotes.GetItem(j).nLote == lote.nLote)
        lote.qLote += outro.Lotes.GetItem(j).qLote;
    somados.Adicionar(lote);
  }
  Lotes = std::move(somados);
  // Rebuilt again because AtualizarDadosProduto built the text with the lot quantities from before
  // the merge.
  MontarTextoItem();
}

bool TItemNota::Validar(int32_t modelo) {
  // Erros is refilled on each call. Taxes are recalculated first so the CFOP and CST checks see
  // current values. Returns true only when no error was added.
  Erros.Clear();
  CalcularTributos();
  const std::string produto = "Produto " + Codigo6(Produto.IdProduto);
  if (Embalagem.empty()) Erros.Add(produto + " Embalagem inválida");
  if (Descricao.empty()) Erros.Add(produto + " Falta informar a descrição do produto");
  // Without a note the quantity checks always apply.
  if (!nota_ || nota_->GetFinalidade() != kFinalidadeComplementar) {
    if (!(Qtde > 0)) Erros.Add(produto + " Quantidade inválida");
    if (!(Produto.Embalagem.Quantidade > 0)) Erros.Add(produto + " Embalagem inválida no cadastro do produto");
  }
  // "0000" is the CFOP left when the operation nature has no CFOP set.
  if (GetCFOP() == "0000")
    Erros.Add(produto + "  CFOP não definido na Natureza de Operação\r\n"
                        "Solução: Menu->Atendimento->Natureza de Operação (Selecione a Natureza e informe os dados)");
  if (zyl::OnlyDigits(NCM).empty()) Erros.Add(produto + " Falta informar o NCM");
  if (modelo == kModeloNFCe) {
    std::string mensagem;
    if (!ValidarCSTPorCFOP(tributacao_->RegTrib, GetCFOP(), tributacao_->Imposto.ICMS, mensagem))
      Erros.Add(produto + " " + mensagem);
  }
  return Erros.Count() == 0;
}

void TItemNota::LoadFromDataSet(zyl::IDataSet& q) {
  // Reads one kSelectItens row. The product id comes from the product join; when the product is
  // gone it falls back to the digits of CodigoProduto, e.g. "000123" gives 123, and no digits give
  // 0.
  Sequencia = InteiroCampo(q, "Sequencia");
  Produto.IdProduto = InteiroCampo(q, "IdProduto", zyl::OnlyDigits(TextoCampo(q, "CodigoProduto")).empty()
                                                       ? 0
                                                       : std::stoi(zyl::OnlyDigits(TextoCampo(q, "CodigoProduto"))));
  CodigoProduto = Codigo6(Produto.IdProduto);
  IdPedido = InteiroCampo(q, "IdPedido");
  Descricao = Produto.Descricao = TextoCampo(q, "Descricao");
  Qtde = RealCampo(q, "Qtde");
  Unitario = RealCampo(q, "Unitario");
  EAN = Produto.CodBarras = TextoCampo(q, "CodBarras");
  NCM = Produto.NCM = zyl::OnlyDigits(TextoCampo(q, "CodNCM"));
  CEST = zyl::OnlyDigits(TextoCampo(q, "CodCEST"));
  Produto.SetCEST(CEST);
  Finalidade = Produto.Finalidade = static_cast<TFinalidadeGrupo>(InteiroCampo(q, "IdTipo"));
  IdTributacao = InteiroCampo(q, "IdTributacao");
  // A missing Nacional column counts as "S", giving "0".
  Nacional = TextoCampo(q, "Nacional", "S") == "S" ? "0" : "1";
  Produto.Origem = Nacional == "0" ? 0 : 1;
  Acrescimo = RealCampo(q, "Acrescimo");
  Desconto = RealCampo(q, "Desconto");
  vFrete = RealCampo(q, "vFrete");
  vSeg = RealCampo(q, "vSeg");
  vII = RealCampo(q, "vII");
  vOutro = RealCampo(q, "vOutro");
  TotalBruto = zyl::RoundABNT(Qtde * Unitario, 2);
  PedidoCompra = {TextoCampo(q, "NumeroPedidoCompra"), InteiroCampo(q, "NumeroItemPedidoCompra")};
  Produto.Matricula = TextoCampo(q, "Matricula");
  Produto.Embalagem = {TextoCampo(q, "Embalagem"), RealCampo(q, "QtdeEmbalagem")};
  // Taxable unit and quantity default to the package.
  Produto.UnidadeTributada =
      UnidadeComPadrao(TextoCampo(q, "UnidadeTributada"), RealCampo(q, "UndTributadaQtde"), Produto.Embalagem);
  Produto.ControlaFabricacao = TextoCampo(q, "ControlaFabricacao") == "S";
  Produto.Marca = TextoCampo(q, "Marca");
  Produto.Fracionado = TextoCampo(q, "Fracionado") == "S";
  Produto.Decimais = InteiroCampo(q, "Decimais", 2);
  Produto.PesoBruto = RealCampo(q, "PesoBruto");
  Produto.PesoLiquido = RealCampo(q, "PesoLiquido");
  Produto.cClassTrib = TextoCampo(q, "cclasstrib_ibs_cbs");
  ProdutoPrincipal.IdProduto = InteiroCampo(q, "Pri_IdProduto");
  Pri_CodBarras = TextoCampo(q, "Pri_CodBarras");
  // The main product's units fall back down a chain: its package to the product's package, its
  // taxable unit to the product's taxable unit, which already fell back to the package.
  ProdutoPrincipal.Unidade = UnidadeComPadrao(TextoCampo(q, "Pri_Embalagem"), RealCampo(q, "Pri_QtdeEmbalagem"),
                                              Produto.Embalagem);
  ProdutoPrincipal.UnidadeTributada = UnidadeComPadrao(
      TextoCampo(q, "Pri_UTributada"), RealCampo(q, "Pri_UTributadaQtde"), Produto.UnidadeTributada);
  InfoAdicionais = TextoCampo(q, "InfoAdicionais");
  ControlaLote = TextoCampo(q, "ControlaLote") == "S";
  PIS = CriarTributo(TextoCampo(q, "PIS_CST"), zyl::Currency::FromDouble(RealCampo(q, "PIS_ALIQ")));
  COFINS = CriarTributo(TextoCampo(q, "COFINS_CST"), zyl::Currency::FromDouble(RealCampo(q, "COFINS_ALIQ")));

  // Without a note: note id 0 and the session company.
  const int32_t idNota = nota_ ? nota_->GetIdNota() : 0;
  const int32_t empresa = nota_ ? nota_->GetEmpresa() : zyl::IdEmpresaSessao();
  // Uses the Sequencia stored in the row; TItensNota::Carregar renumbers only after this load has
  // run.
  tributacao_->CarregarPorNota(idNota, Sequencia);
  const std::string origem = TextoCampo(q, "Origem");
  int32_t valorOrigem = 0;
  // Origem is used only when it is all digits; anything else gives origin 0.
  if (!origem.empty() && zyl::OnlyDigits(origem) == origem) valorOrigem = std::stoi(origem);
  tributacao_->Imposto.ICMS.orig = static_cast<nfe::TOrigemMercadoria>(valorOrigem);
  Lotes.Empresa = empresa;
  Lotes.Carregar(Sequencia, idNota);
  ProdutoEspecifico = InteiroCampo(q, "ProdutoEspecifico");
  // 1 loads the vehicle rows and 4 the fuel columns. The detail gets its own copy so that
  // AtualizarDadosProduto keeps the loaded fuel data.
  if (ProdutoEspecifico == 1) {
    VeiculoNovo().Carregar(idNota, Sequencia);
  } else if (ProdutoEspecifico == 4) {
    CarregarCombustivel(empresa, idNota);
    Produto.Combustivel = std::make_unique<TDadosCombustivel>(*Combustivel);
  }
  CodMSaude = TextoCampo(q, "CODMSAUDE");
  PMC = RealCampo(q, "PMC");
  NFCom_cClass = TextoCampo(q, "NFCom_cClass");
  NFCom_uMed = TextoCampo(q, "NFCom_uMed");
}

// Combustivel exists after this call even when no row is found; its fields then keep their
// defaults.
void TItemNota::CarregarCombustivel(int32_t empresa, int32_t idNota) {
  zyl::IQueryPtr query = zyl::NewQuery();
  zyl::AbrirComValores(*query, kSelectCombustivel,
                       {{"Empresa", zyl::Variant(empresa)},
                        {"IdNota", zyl::Variant(idNota)},
                        {"Sequencia", zyl::Variant(Sequencia)}});
  if (!Combustivel) Combustivel = std::make_unique<TDadosCombustivel>();
  if (query->Eof()) return;
  nfe::TComb& c = Combustivel->Comb;
  // cProdANP is stored as an integer; 0 is read back as empty text. Save does the reverse, writing
  // the digits of the text, or 0 when there are none.
  c.cProdANP = InteiroCampo(*query, "COMB_CPRODANP") ? std::to_string(InteiroCampo(*query, "COMB_CPRODANP")) : "";
  c.UFCons = TextoCampo(*query, "COMB_UFCONS");
  c.CODIF = TextoCampo(*query, "COMB_CODANP");
  c.descANP = TextoCampo(*query, "COMB_DESCANP");
  c.pGLP = RealCampo(*query, "COMB_PGLP");
  c.pGNn = RealCampo(*query, "COMB_PGNN");
  c.pGNi = RealCampo(*query, "COMB_PGNI");
  c.vPart = RealCampo(*query, "COMB_VPART");
  c.pBio = RealCampo(*query, "COMB_PBIO");
  // The text uses the "indImport,cUFOrig,pOrig;" format of OrigCombParaTexto.
  TextoParaOrigComb(TextoCampo(*query, "COMB_ORIG"), c.origComb);
  Combustivel->adRemICMSReten = RealCampo(*query, "COMB_ADREMICMSRETEN");
  Combustivel->adRemICMSRet = RealCampo(*query, "COMB_ADREMICMSRET");
  Combustivel->adRemICMS = RealCampo(*query, "COMB_ADREMICMS");
}

std::string TItemNota::CodigoProdutoGravado() const {
  // With the parameter on and a matricula present, the matricula is stored as the product code
  // instead of the six-place id.
  if (ParametroLigado(zyl::TParametroEnum::DFeMatriculaNoCodigo) && !Produto.Matricula.empty()) return Produto.Matricula;
  return Codigo6(Produto.IdProduto);
}

// Inserts only: TItensNota::Gravar deletes the note's rows first, so repeated saves do not
// duplicate them. Afterwards the taxation, the lots and, for ProdutoEspecifico 1, the vehicle are
// saved under the same note and sequence.
void TItemNota::Save(int32_t empresa, int32_t idNota) {
  const TTributacaoItem& t = *tributacao_;
  const TDadosCombustivel semCombustivel;
  // Items without fuel data write the fields of a default-constructed TDadosCombustivel.
  const TDadosCombustivel& comb = Combustivel ? *Combustivel : semCombustivel;
  // Under Simples Nacional the ICMS_CST column gets the CSOSN instead of the CST.
  const bool simples = t.RegTrib == nfe::TRegTrib::RTSimplesNacional;
  zyl::IQueryPtr query = zyl::NewQuery();
  // The description is cut to 120 characters, stripped of accents and trimmed; COMB_ICMS_MONO is
  // written as 0 for every item.
  zyl::ExecutarComValores(
      *query, kInsertItem,
      {{"Empresa", zyl::Variant(empresa)},
       {"IdNota", zyl::Variant(idNota)},
       {"Sequencia", zyl::Variant(Sequencia)},
       {"IdPedido", zyl::Variant(IdPedido)},
       {"CodigoProduto", zyl::Variant(CodigoProdutoGravado())},
       {"Descricao", zyl::Variant(zyl::Trim(zyl::RemoveAccents(std::string(zyl::Utf8Left(Descricao, 120)))))},
       {"EAN", zyl::Variant(EAN)},
       {"NCM", zyl::Variant(zyl::OnlyDigits(NCM))},
       {"CEST", zyl::Variant(CEST)},
       {"CFOP", zyl::Variant(t.CFOP)},
       {"ICMS_CST", zyl::Variant(simples ? nfe::ToText(t.Imposto.ICMS.CSOSN) : nfe::ToText(t.Imposto.ICMS.CST))},
       {"Embalagem", zyl::Variant(Embalagem)},
       {"Qtde", zyl::Variant(Qtde)},
       {"Unitario", zyl::Variant(Unitario)},
       {"TotalBruto", zyl::Variant(TotalBruto)},
       {"Acrescimo", zyl::Variant(Acrescimo)},
       {"Desconto", zyl::Variant(Desconto)},
       {"vFrete", zyl::Variant(vFrete)},
       {"vSeg", zyl::Variant(vSeg)},
       {"vOutro", zyl::Variant(vOutro)},
       {"infAdProd", zyl::Variant(InfAdProd())},
       {"InfoAdicionais", zyl::Variant(InfoAdicionais)},
       {"indTot", zyl::Variant(indTot)},
       {"NumeroPedidoCompra", zyl::Variant(PedidoCompra.xPed)},
       {"NumeroItemPedidoCompra", zyl::Variant(PedidoCompra.nItemPed)},
       {"Origem", zyl::Variant(static_cast<int32_t>(t.Imposto.ICMS.orig))},
       {"TribEAN", zyl::Variant(TribEAN)},
       {"TribEmbalagem", zyl::Variant(TribEmbalagem)},
       {"TribQtde", zyl::Variant(TribQtde)},
       {"TribUnitario", zyl::Variant(TribUnitario)},
       {"PMC", zyl::Variant(PMC)},
       {"ProdutoEspecifico", zyl::Variant(ProdutoEspecifico)},
       {"vII", zyl::Variant(vII)},
       {"COMB_CPRODANP", zyl::Variant(zyl::OnlyDigits(comb.Comb.cProdANP).empty() ? 0 : std::stoll(zyl::OnlyDigits(comb.Comb.cProdANP)))},
       {"COMB_UFCONS", zyl::Variant(comb.Comb.UFCons)},
       {"COMB_CODANP", zyl::Variant(comb.Comb.CODIF)},
       {"COMB_DESCANP", zyl::Variant(comb.Comb.descANP)},
       {"COMB_PGLP", zyl::Variant(comb.Comb.pGLP)},
       {"COMB_PGNN", zyl::Variant(comb.Comb.pGNn)},
       {"COMB_PGNI", zyl::Variant(comb.Comb.pGNi)},
       {"COMB_VPART", zyl::Variant(comb.Comb.vPart)},
       {"COMB_PBIO", zyl::Variant(comb.Comb.pBio)},
       {"COMB_ICMS_MONO", zyl::Variant(0)},
       {"COMB_ORIG", zyl::Variant(OrigCombParaTexto(comb.Comb.origComb))},
       {"COMB_ADREMICMSRETEN", zyl::Variant(comb.adRemICMSReten)},
       {"COMB_ADREMICMSRET", zyl::Variant(comb.adRemICMSRet)},
       {"COMB_ADREMICMS", zyl::Variant(comb.adRemICMS)}});
  // Order and movement ids are cleared so the taxation record is keyed only by note and sequence.
  tributacao_->IdPedido = 0;
  tributacao_->IdMovimento = 0;
  tributacao_->IdDFe = idNota;
  tributacao_->IdSequencia = Sequencia;
  tributacao_->Save();
  Lotes.Empresa = empresa;
  Lotes.Gravar(Sequencia, idNota);
  if (ProdutoEspecifico == 1) {
    TDFeVeiculoNovo& veiculo = VeiculoNovo();
    veiculo.IdNota = idNota;
    veiculo.IdSequencia = Sequencia;
    veiculo.Save();
  }
}

// Copies field by field; nota_ and this item's own taxation and vehicle records are kept, and only
// their contents are replaced. A target's existing vehicle is left as it was when the source has
// none.
void TItemNota::Assign(const TItemNota& o) {
  Sequencia = o.Sequencia;
  CodigoProduto = o.CodigoProduto;
  IdPedido = o.IdPedido;
  Descricao = o.Descricao;
  Qtde = o.Qtde;
  Unitario = o.Unitario;
  Acrescimo = o.Acrescimo;
  Desconto = o.Desconto;
  NCM = o.NCM;
  CEST = o.CEST;
  cBenef = o.cBenef;
  Finalidade = o.Finalidade;
  EAN = o.EAN;
  TribEAN = o.TribEAN;
  TotalBruto = o.TotalBruto;
  TribUnitario = o.TribUnitario;
  TribQtde = o.TribQtde;
  indTot = o.indTot;
  Nacional = o.Nacional;
  TribEmbalagem = o.TribEmbalagem;
  Embalagem = o.Embalagem;
  vSeg = o.vSeg;
  vII = o.vII;
  vOutro = o.vOutro;
  vFrete = o.vFrete;
  PesoBruto = o.PesoBruto;
  PesoLiquido = o.PesoLiquido;
  MotivoRejeicao = o.MotivoRejeicao;
  CodMSaude = o.CodMSaude;
  PMC = o.PMC;
  NFCom_cClass = o.NFCom_cClass;
  NFCom_uMed = o.NFCom_uMed;
  ProdutoEspecifico = o.ProdutoEspecifico;
  ControlaLote = o.ControlaLote;
  InfoAdicionais = o.InfoAdicionais;
  TextoItem = o.TextoItem;
  IdTributacao = o.IdTributacao;
  vICMSSTRetUnitario = o.vICMSSTRetUnitario;
  vBCSTRetUnitario = o.vBCSTRetUnitario;
  PIS = o.PIS;
  COFINS = o.COFINS;
  Lotes = o.Lotes;
  Combustivel = o.Combustivel ? std::make_unique<TDadosCombustivel>(*o.Combustivel) : nullptr;
  PedidoCompra = o.PedidoCompra;
  ProdutoPrincipal = o.ProdutoPrincipal;
  Pri_CodBarras = o.Pri_CodBarras;
  Produto = o.Produto;
  AtribuirTributacao(*o.tributacao_);
  if (o.veiculoNovo_) o.veiculoNovo_->AssignTo(VeiculoNovo());
}

// ---- list ----------------------------------------------------------------------------------------------------

TItensNota::TItensNota(IDocumentoItens* nota)
    : Empresa(nota ? nota->GetEmpresa() : zyl::IdEmpresaSessao()),
      Esperar([](std::chrono::milliseconds ms) { std::this_thread::sleep_for(ms); }),
      nota_(nota) {}

// Replaces the whole list with the note's stored items, in Sequencia order.
void TItensNota::Carregar(int32_t idNota) {
  itens_.clear();
  zyl::IQueryPtr query = zyl::NewQuery();
  zyl::AbrirComValores(*query, kSelectItens, {{"Empresa", zyl::Variant(Empresa)}, {"IdNota", zyl::Variant(idNota)}});
  for (; !query->Eof(); query->Next()) {
    auto item = std::make_unique<TItemNota>(nota_);
    item->LoadFromDataSet(*query);
    // Stored items stay apart even when merging is on: they were saved apart.
    item->Sequencia = static_cast<int32_t>(itens_.size()) + 1;
    itens_.push_back(std::move(item));
  }
}

// Prices are compared exactly; the first match is returned.
TItemNota* TItensNota::LocalizarIgual(int32_t idProduto, double unitario) const {
  for (const auto& item : itens_)
    if (item->GetIdProduto() == idProduto && item->Unitario == unitario) return item.get();
  return nullptr;
}

int32_t TItensNota::Adicionar(std::unique_ptr<TItemNota> item) {
  // With merging on, a matching item absorbs the new one and the callback receives the merged
  // item; the new item is then destroyed with the unique_ptr.
  if (ParametroLigado(zyl::TParametroEnum::NFCeAgruparItens)) {
    if (TItemNota* igual = LocalizarIgual(item->GetIdProduto(), item->Unitario)) {
      igual->Agrupar(*item);
      if (OnItemAgrupado) OnItemAgrupado(*igual);
      return igual->Sequencia;
    }
  }
  // The item is attached to this list's note before the refresh, so fuel data can take the
  // issuer's state.
  item->SetNota(nota_);
  item->AtualizarDadosProduto();
  item->Sequencia = static_cast<int32_t>(itens_.size()) + 1;
  itens_.push_back(std::move(item));
  if (OnItemAdicionado) OnItemAdicionado(*itens_.back());
  return static_cast<int32_t>(itens_.size()) - 1;
}

void TItensNota::Remover(TItemNota& item) {
  // Items are found by address; an item not in the list is ignored.
  auto it = std::find_if(itens_.begin(), itens_.end(), [&](const auto& p) { return p.get() == &item; });
  if (it == itens_.end()) return;
  std::unique_ptr<TItemNota> removido = std::move(*it);
  itens_.erase(it);
  int32_t sequencia = 0;
  // Remaining items are renumbered 1..n so sequences stay contiguous; the callback still gets the
  // removed item, which is destroyed when this function returns.
  for (auto& restante : itens_) restante->Sequencia = ++sequencia;
  if (OnItemRemovido) OnItemRemovido(*removido);
}

bool TItensNota::Validar() {
  Erros.Clear();
  // Model 55 is used when there is no note.
  const int32_t modelo = nota_ ? nota_->GetModelo() : 55;
  // The item lines already carry their " - "; the list's Add puts the title first and the prefix back.
  constexpr size_t kPrefixo = 3;
  for (auto& item : itens_) {
    item->Validar(modelo);
    for (const std::string& linha : item->Erros.Linhas()) Erros.Add(linha.substr(kPrefixo));
  }
  return Erros.Count() == 0;
}

void TItensNota::CalcularTributos() {
  for (auto& item : itens_) item->CalcularTributos();
}

void TItensNota::AtualizarDadosProdutos() {
  for (auto& item : itens_) item->AtualizarDadosProduto();
}

// Dependent tables are emptied before TNFEProdutos; every row the items saved before is removed,
// including tax and vehicle rows, because Save inserts them again.
void TItensNota::Gravar() {
  const int32_t idNota = nota_ ? nota_->GetIdNota() : 0;
  zyl::IQueryPtr query = zyl::NewQuery();
  for (const char* tabela :
       {"TEstProdutoMovimentoTributos", "TEstProdutoMovimentoVeiculos", "TNFEProdutosMed", "TNFEProdutos"})
    zyl::ExecutarComValores(*query, std::string("DELETE FROM ") + tabela + " WHERE Empresa = :Empresa AND IdNota = :IdNota",
                            {{"Empresa", zyl::Variant(Empresa)}, {"IdNota", zyl::Variant(idNota)}});
  for (auto& item : itens_) item->Save(Empresa, idNota);
}

void TItensNota::AtualizarEstoqueContabil() {
  const int32_t idNota = nota_ ? nota_->GetIdNota() : 0;
  const int32_t movimenta = nota_ && nota_->PermiteMovimentarEstoque() ? 1 : 0;
  // Only deadlocks are retried; any other exception passes out at once.
  for (int32_t tentativa = 1;; ++tentativa) {
    try {
      zyl::IQueryPtr query = zyl::NewQuery();
      zyl::ExecutarComValores(*query,
                              "UPDATE TEstProdutoMovimento SET MovimentaEstoqueContabil = :Movimenta "
                              "WHERE Empresa = :Empresa AND IdNotaEletronica = :IdNota",
                              {{"Movimenta", zyl::Variant(movimenta)},
                               {"Empresa", zyl::Variant(Empresa)},
                               {"IdNota", zyl::Variant(idNota)}});
      return;
    } catch (const zyl::EFirebirdDeadlock& e) {
      if (tentativa >= kTentativasEstoque)
        throw zyl::EFirebirdDeadlock::WithMessage(std::string(e.what()) + "\r\n\r\nOperação falhou após " +
                                                  std::to_string(kTentativasEstoque) + " tentativas.");
      // Waits grow as squares of 300 ms: 0, 300, 1200 and 2700 ms after attempts 1 to 4. Esperar
      // can be replaced, e.g. to skip real sleeps.
      Esperar(std::chrono::milliseconds((tentativa - 1) * (tentativa - 1) * 300));
    }
  }
}

void TItensNota::Copiar(const TItensNota& outra) {
  // Each copy goes through Adicionar, so it is refreshed, renumbered and may be merged into an
  // item already in the list.
  for (const auto& item : outra.itens_) {
    auto copia = std::make_unique<TItemNota>(nota_);
    copia->Assign(*item);
    Adicionar(std::move(copia));
  }
}

void TItensNota::MarcarItem(int32_t sequencia, const std::string& texto) {
  // Marks the first item with that sequence; when none has it, nothing changes.
  for (auto& item : itens_)
    if (item->Sequencia == sequencia) {
      item->MotivoRejeicao = texto;
      return;
    }
}

int32_t TItensNota::MaiorDecimais() const {
  // The result is never below 2, even for an empty list.
  int32_t maior = 2;
  for (const auto& item : itens_) maior = std::max(maior, item->Decimais());
  return maior;
}

}  // namespace vexa
