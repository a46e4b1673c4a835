/*
 * Computes a registered order's commissions per line and per salesperson, stores them, and
 * releases the part that matches payments already received. GerarComissoes(TPedido&) works on the
 * caller's order when its lines match the stored ones; otherwise it falls back to
 * GerarComissoes(int32_t), which reloads the order. Both paths start from
 * CarregarPedidoRegistrado, whose CalcularFormas splits the net total into at-sight and on-term
 * totals. A sale deletes its earlier results, writes line rows and per-salesperson sums, releases
 * what was paid at the sale, recomputes its returns, and releases settled instalments. A return
 * writes negative line rows taken from its origin sale and reverses what was released beyond what
 * is now due. Salespeople, classes, groups and grids are cached in the object's maps for its
 * lifetime.
 */
#include "orders/commissions/GerenciadorComissao.h"

#include "catalog/products/Produto.h"
#include "foundation/data/DatabaseErrors.h"
#include "foundation/data/Parametros.h"
#include "foundation/data/SessaoAtiva.h"
#include "foundation/data/ValoresSql.h"
#include "foundation/util/Numbers.h"
#include "foundation/util/Strings.h"
#include "orders/ServicosFinanceiros.h"
#include "orders/commissions/ComissaoLiberada.h"
#include "orders/items/ItemPedido.h"
#include "orders/kinds/PedidoVenda.h"

#include <algorithm>
#include <vector>

namespace vexa {

namespace {

using zyl::Currency;

// Only an order row with Status 3 is loaded. With any other status CarregarPedidoRegistrado
// returns false, and both GerarComissoes overloads then do nothing.
constexpr char kSelectRegistrado[] =
    "SELECT * FROM TVdaPedido WHERE Empresa = :Empresa AND IdPedido = :IdPedido AND Status = 3";
// Every line of the order with its stored figures and its salespeople, in one read.
constexpr char kSelectLinhasDoPedido[] =
    "SELECT Mvt.IdMovimento, Mvt.Qtde, Mvt.Valor, Mvt.Acrescimo, Mvt.Desconto, Com.IdComissionado, "
    "Com.BaseComissao, Com.Tipo FROM TEstProdutoMovimento Mvt LEFT JOIN TVdaProdutoComissionado Com ON "
    "Com.Empresa = :EmpresaComissao AND Com.Identificador = Mvt.IdMovimento WHERE Mvt.Empresa = :Empresa AND "
    "Mvt.IdPedido = :IdPedido";
// The grid rows of every product and class of the order's lines, and those classes: joined from the lines, read by
// their index (an "IN (subquery)" ran the subquery for every row of the grid or class table; DISTINCT would sort,
// and sorts queue on an engine-wide lock). A row repeated for two lines of one owner is read twice, to the same key.
constexpr char kSelectGradesProdutoDoPedido[] =
    "SELECT Grd.IdProdutoPrincipal AS Proprietario, Grd.IdComissionado, Grd.AVista, Grd.APrazo FROM "
    "TEstProdutoMovimento Mvt LEFT JOIN TEstProduto Pdt ON Pdt.IdProduto = Mvt.IdProduto JOIN "
    "TEstProdutoGradeComissao Grd ON Grd.Empresa = :EmpresaGrade AND Grd.IdProdutoPrincipal = Pdt.IdProdutoPrincipal "
    "WHERE Mvt.Empresa = :Empresa AND Mvt.IdPedido = :IdPedido";
// The owner column is aliased Proprietario in the product query and here, so LerGrade can fill
// either map with the same code.
constexpr char kSelectGradesClasseDoPedido[] =
    "SELECT Grd.IdClasse AS Proprietario, Grd.IdComissionado, Grd.AVista, Grd.APrazo FROM TEstProdutoMovimento Mvt "
    "LEFT JOIN TEstProduto Pdt ON Pdt.IdProduto = Mvt.IdProduto JOIN TEstClasseGradeComissao Grd ON Grd.Empresa = "
    ":EmpresaGrade AND Grd.IdClasse = Pdt.IdClasse WHERE Mvt.Empresa = :Empresa AND Mvt.IdPedido = :IdPedido";
// Used by Classe to read, in one query, every class the order's lines use.
constexpr char kSelectClassesDoPedido[] =
    "SELECT Cls.* FROM TEstProdutoMovimento Mvt LEFT JOIN TEstProduto Pdt ON Pdt.IdProduto = Mvt.IdProduto JOIN "
    "TEstClasse Cls ON Cls.IdClasse = Pdt.IdClasse WHERE Mvt.Empresa = :Empresa AND Mvt.IdPedido = :IdPedido";
// One owner's grid, for a line outside the order read.
constexpr char kSelectGradeProduto[] =
    "SELECT IdProdutoPrincipal AS Proprietario, IdComissionado, AVista, APrazo FROM TEstProdutoGradeComissao WHERE "
    "Empresa = :EmpresaGrade AND IdProdutoPrincipal = :Proprietario";
// Like kSelectGradeProduto, this is read by TaxasDaGrade only for an owner that LerGradesDoPedido
// did not already mark as read.
constexpr char kSelectGradeClasse[] =
    "SELECT IdClasse AS Proprietario, IdComissionado, AVista, APrazo FROM TEstClasseGradeComissao WHERE Empresa = "
    ":EmpresaGrade AND IdClasse = :Proprietario";
// MATCHING on company, line and salesperson makes a rerun overwrite a line's row instead of adding
// a second one.
constexpr char kUpsertItem[] =
    "UPDATE OR INSERT INTO TVdaProdutoComissionado (Empresa, Identificador, IdComissionado, IdPedido, Tipo, "
    "BaseComissao, AVistaBase, AVistaPercentual, AVistaComissao, APrazoBase, APrazoPercentual, APrazoComissao, "
    "TTComissao) VALUES (:Empresa, :Identificador, :IdComissionado, :IdPedido, :Tipo, :BaseComissao, :AVistaBase, "
    ":AVistaPercentual, :AVistaComissao, :APrazoBase, :APrazoPercentual, :APrazoComissao, :TTComissao) MATCHING "
    "(Empresa, Identificador, IdComissionado)";
// The same upsert, with IdPedidoOrigem added; it is used only for the lines of a return.
constexpr char kUpsertItemDevolvido[] =
    "UPDATE OR INSERT INTO TVdaProdutoComissionado (Empresa, Identificador, IdComissionado, IdPedido, "
    "IdPedidoOrigem, Tipo, BaseComissao, AVistaBase, AVistaPercentual, AVistaComissao, APrazoBase, "
    "APrazoPercentual, APrazoComissao, TTComissao) VALUES (:Empresa, :Identificador, :IdComissionado, :IdPedido, "
    ":IdPedidoOrigem, :Tipo, :BaseComissao, :AVistaBase, :AVistaPercentual, :AVistaComissao, :APrazoBase, "
    ":APrazoPercentual, :APrazoComissao, :TTComissao) MATCHING (Empresa, Identificador, IdComissionado)";
// A plain insert: it depends on ExcluirResultados having removed the order's rows before
// CalcularItens runs.
constexpr char kInserirPedido[] =
    "INSERT INTO TVdaPedidoComissao (Empresa, IdPedido, IdPedidoOrigem, IdComissionado, AVistaBase, "
    "AVistaComissao, APrazoBase, APrazoComissao, TotalBase, TotalComissao, TTComissaoLiberada) VALUES (:Empresa, "
    ":IdPedido, :IdPedidoOrigem, :IdComissionado, :AVistaBase, :AVistaComissao, :APrazoBase, :APrazoComissao, "
    ":TotalBase, :TotalComissao, :TTComissaoLiberada)";
// Tipo is the cheque mark, 'V' or 'P', that LiberarNaVenda passes in.
constexpr char kMarcarCheques[] =
    "UPDATE TRecCheque SET ComissaoLiberadaNaVenda = :Liberada WHERE Empresa = :Empresa AND IdRegistro = "
    ":IdRegistro AND Tipo = :Tipo";
// The entry's card documents, then each one's instalments by their document: one UPDATE ... WHERE IdDocumento IN
// (subquery), or a MERGE, walks every instalment of the company (the engine leads with the company alone), a cost
// growing with every card sale ever made.
constexpr char kSelectCartoesDoRegistro[] =
    "SELECT Doc.IdDocumento, Doc.DebitoCredito FROM TRecDocumento Doc WHERE Doc.Empresa = :Empresa AND "
    "Doc.IdRegistro = :IdRegistro AND Doc.IdTipo = 3";
// Run once for each card document of the right debit/credit mark, as read by
// kSelectCartoesDoRegistro.
constexpr char kMarcarCartoes[] =
    "UPDATE TRecParcela SET ComissaoLiberadaNaVenda = :Liberada WHERE Empresa = :Empresa AND IdDocumento = "
    ":IdDocumento";
// The returns whose origin is this order, with TipoVenda 6 and Status 3, taken in id order.
constexpr char kSelectDevolucoes[] =
    "SELECT IdPedido FROM TVdaPedido WHERE Empresa = :Empresa AND IdPedidoOrigem = :IdPedido AND TipoVenda = 6 AND "
    "Status = 3 ORDER BY IdPedido";
// Led by the order's documents: the engine would rather walk every settled instalment of the company.
constexpr char kSelectBaixasDoPedido[] =
    "SELECT Bx.IdBaixa, Bx.Data, Bx.IdRegistro, Bx.Origem, Par.ComissaoLiberadaNaVenda, Par.IdParcela, Doc.IdTipo, "
    "Doc.DebitoCredito, Bxp.ValorBaixado FROM TRecDocumento Doc JOIN TRecParcela Par ON Par.Empresa = Doc.Empresa "
    "AND Par.IdDocumento = Doc.IdDocumento JOIN TRecBaixaParcela Bxp ON Bxp.Empresa = Par.Empresa AND "
    "Bxp.IdParcela = Par.IdParcela JOIN TRecBaixa Bx ON Bx.Empresa = Bxp.Empresa AND Bx.IdBaixa = Bxp.IdBaixa "
    "WHERE Doc.Empresa = :Empresa AND Doc.IdPedido = :IdPedido AND Par.ComissaoLiberadaNaVenda = 'N' AND "
    "Bxp.Valido = 'S' PLAN SORT (JOIN (DOC INDEX (IDX_TRECDOCUMENTO_PEDIDO), PAR INDEX (IDX_TRECPARCELA_DOCUMENTO), "
    "BXP INDEX (IDX_TRECBAIXAPARCELA_PARCELA), BX INDEX (TRECBAIXA_PK))) ORDER BY Bx.IdBaixa, Par.IdParcela";
// Joins each returned line to its origin line, and that line to the origin's Tipo 1 rows, which
// CalcularItens writes for product lines. The result is one row per returned line and salesperson.
constexpr char kSelectItensDevolvidos[] =
    "SELECT Dev.IdMovimento, Dev.IdMovimentoOrigem, Com.IdComissionado, Com.Tipo, Com.BaseComissao, Com.AVistaBase, "
    "Com.AVistaPercentual, Com.APrazoBase, Com.APrazoPercentual, Mvt.IdPedido, Mvt.Qtde AS QtdeOrigem, Dev.Qtde AS "
    "QtdeDevolvida FROM TEstProdutoMovimento Dev JOIN TEstProdutoMovimento Mvt ON Mvt.Empresa = Dev.Empresa AND "
    "Mvt.IdMovimento = Dev.IdMovimentoOrigem JOIN TVdaProdutoComissionado Com ON Com.Empresa = Mvt.Empresa AND "
    "Com.Identificador = Mvt.IdMovimento AND Com.Tipo = 1 WHERE Dev.Empresa = :Empresa AND Dev.IdPedido = "
    ":IdPedido ORDER BY Dev.IdMovimento, Com.IdComissionado";
// The sums computed for the origin sale and for every return pointing at it. Return rows are
// negative, so the sums come out net of returns.
constexpr char kSomasCalculadas[] =
    "SELECT IdComissionado, SUM(AVistaBase) AS AVistaBase, SUM(AVistaComissao) AS AVistaComissao, SUM(APrazoBase) "
    "AS APrazoBase, SUM(APrazoComissao) AS APrazoComissao FROM TVdaPedidoComissao WHERE Empresa = :Empresa AND "
    "IdPedidoOrigem = :IdPedidoOrigem GROUP BY IdPedidoOrigem, IdComissionado";
// The sums released so far for the origin sale and its returns, including earlier reversals.
constexpr char kSomasLiberadas[] =
    "SELECT IdComissionado, SUM(AVistaBase) AS AVistaBase, SUM(AVistaComissao) AS AVistaComissao, SUM(APrazoBase) "
    "AS APrazoBase, SUM(APrazoComissao) AS APrazoComissao FROM TVdaComissaoLiberada WHERE Empresa = :Empresa AND "
    "IdPedidoOrigem = :IdPedidoOrigem GROUP BY IdComissionado";
// A reversal carries no settlement or instalment id.
constexpr char kInserirEstorno[] =
    "INSERT INTO TVdaComissaoLiberada (Empresa, IdLiberacao, Data, IdPedido, IdPedidoOrigem, IdRegistro, "
    "IdComissionado, Origem, Descricao, ValorLiberado, AVistaBase, AVistaComissao, APrazoBase, APrazoComissao) "
    "VALUES (:Empresa, :IdLiberacao, :Data, :IdPedido, :IdPedidoOrigem, :IdRegistro, :IdComissionado, :Origem, "
    ":Descricao, :ValorLiberado, :AVistaBase, :AVistaComissao, :APrazoBase, :APrazoComissao)";

// The kind label is appended to this prefix, as in "Liberada no momento da venda Ref: Cheque
// vista".
constexpr char kDescricaoVenda[] = "Liberada no momento da venda Ref: ";
constexpr char kDescricaoBaixa[] = "Baixa de documentos";
constexpr char kDescricaoEstorno[] = "Comissao negativa referente devolução ";

bool Ligado(zyl::TParametroEnum numero) {
  return zyl::Parametro(numero)->AsBoolean();
}

// Kinds that earn no commission of their own: purchase returns, shipments and their returns.
bool SemComissaoPropria(uint8_t tipoVenda) {
  // These kinds skip CalcularItens and RecalcularDevolucoes. They still pass through the release
  // steps, but with no TVdaPedidoComissao rows, TComissaoLiberada::Gravar writes nothing for them.
  return tipoVenda == tvDevolucaoCompra || tipoVenda == tvRemessa || tipoVenda == tvRetornoRemessa;
}

Currency Percentual(Currency base, Currency taxa) {
  // The rate is a percentage: a base of 150 at rate 5 gives 7.5.
  return Currency::FromDouble(base.ToDouble() * taxa.ToDouble() / 100);
}

}  // namespace

TGerenciadorComissao::TGerenciadorComissao(zyl::TCreateKey key) : TActiveRecord(key) {}

TGerenciadorComissao::~TGerenciadorComissao() = default;

void TGerenciadorComissao::Initialize() {
  // Every query of the manager is scoped to the company of the active session.
  Empresa = zyl::IdEmpresaSessao();
}

// ---- the order and its payments ------------------------------------------------------------------------

void TGerenciadorComissao::GerarComissoes(TPedido& pedido) {
  // Non-sale orders, and thermometer mode, always go through the reload path.
  auto* venda = dynamic_cast<TPedidoVenda*>(&pedido);
  // The thermometer's band follows the order's margin, which only a reload computes from the stored lines.
  if (!venda || Ligado(zyl::TParametroEnum::VdaComissaoPorTermometro)) return GerarComissoes(pedido.IdPedido);
  // An order that is not registered gets nothing, not even a deletion of earlier results.
  if (!CarregarPedidoRegistrado(pedido.IdPedido)) return;
  // Returns are computed only on the reload path, where GerarComissoesDevolucao runs.
  if (TipoVenda == tvDevolucaoVenda) return GerarComissoes(pedido.IdPedido);
  // pedido_ points at the caller's order and does not own it. emMemoria_ makes BaseDoItem price
  // lines from their stored figures.
  pedido_ = venda;
  emMemoria_ = true;
  LerLinhasGravadas();
  // The in-memory lines must match the stored lines one to one. Otherwise the cached lines are
  // dropped, so that RecarregarComissionados reads fresh ones on the reload path, and that path
  // runs instead.
  if (!LinhasConferem()) {
    pedido_ = nullptr;
    emMemoria_ = false;
    linhasGravadas_.reset();
    figurasGravadas_.clear();
    return GerarComissoes(pedido.IdPedido);
  }
  // Worked example: non-cancelled lines worth 99.995 and 50, plus freight 10, give 159.995, which
  // is rounded to two decimals as 160.00 or 159.99 depending on ABNT rounding.
  double liquido = 0;
  for (TItemPedido& item : pedido_->Itens())
    if (!item.EstaCancelado()) liquido += BaseDoItem(item);
  const Currency totalRegistrado = TotalLiquido;
  TotalLiquido = Currency::FromDouble(zyl::RoundToDecimals(2, zyl::RoundABNT(liquido + frete_.ToDouble(), 2)));
  // CarregarPedidoRegistrado already split the stored total, so a second split is needed only when
  // the recomputed total differs.
  if (TotalLiquido != totalRegistrado) CalcularFormas();

  // A net total of zero or less returns before ExcluirResultados, so results stored earlier stay
  // as they were.
  if (TotalLiquido <= Currency()) return;
  GerarComissoesVenda();
}

void TGerenciadorComissao::GerarComissoes(int32_t idPedido) {
  if (!CarregarPedidoRegistrado(idPedido)) return;

  // carregado_ owns the reloaded order and keeps it alive while pedido_ points at it.
  carregado_ = zyl::NewRecord<TPedidoVenda>();
  carregado_->Load(idPedido);
  pedido_ = carregado_.get();
  // The values read from the order row are kept, so they can be compared once the loaded order
  // overwrites them.
  const Currency totalRegistrado = TotalLiquido;
  const int32_t registroLido = IdRegistro;
  IdPedido = pedido_->IdPedido;
  // An order with no origin is its own origin, as in CarregarPedidoRegistrado.
  IdPedidoOrigem = pedido_->IdPedidoOrigem != 0 ? pedido_->IdPedidoOrigem : IdPedido;
  TotalLiquido = Currency::FromDouble(zyl::RoundToDecimals(2, pedido_->TotalLiquido()));
  IdRegistro = pedido_->IdRegistro;
  TipoVenda = pedido_->TipoVenda;
  IdComissionado = pedido_->IdComissionado;
  // The totals were computed for the row's values; only other values need them again.
  if (TotalLiquido != totalRegistrado || IdRegistro != registroLido) CalcularFormas();

  if (TotalLiquido <= Currency()) return;
  // This path is the only place where the return branch is taken.
  if (TipoVenda == tvDevolucaoVenda)
    GerarComissoesDevolucao();
  else
    GerarComissoesVenda();
}

// Fills the manager's order fields from the order row and always ends with CalcularFormas, so the
// at-sight and on-term totals match the row's TotalLiquido.
bool TGerenciadorComissao::CarregarPedidoRegistrado(int32_t idPedido) {
  zyl::IQuery& query = GetQuery();
  zyl::AbrirComValores(query, kSelectRegistrado, {{"Empresa", Empresa}, {"IdPedido", idPedido}});
  if (query.Eof()) {
    query.Close();
    return false;
  }
  IdPedido = query.FieldByName("IdPedido").AsInteger();
  IdPedidoOrigem = query.FieldByName("IdPedidoOrigem").AsInteger();
  // A sale's TVdaPedidoComissao rows thus carry its own id as IdPedidoOrigem, which is what
  // kSomasCalculadas groups on.
  if (IdPedidoOrigem == 0) IdPedidoOrigem = IdPedido;
  TotalLiquido = query.FieldByName("TotalLiquido").AsCurrency();
  IdRegistro = query.FieldByName("IdRegistro").AsInteger();
  RegistroData = query.FieldByName("RegistroData").AsDateTime();
  TipoVenda = static_cast<uint8_t>(query.FieldByName("TipoVenda").AsInteger());
  IdComissionado = query.FieldByName("IdComissionado").AsInteger();
  // Freight is used only on the in-memory path, where it is added to the recomputed net total.
  frete_ = query.FieldByName("Frete").AsCurrency();
  query.Close();
  CalcularFormas();
  return true;
}

void TGerenciadorComissao::CalcularFormas() {
  TTotaisFormasRegistro formas;
  // With no register entry the finance service is not called, and formas keeps its initial values.
  if (IdRegistro != 0)
    ServicoFinanceiro(ServicosFinanceiros().TotaisFormasRegistroPorTipo, "TotaisFormasRegistroPorTipo")(
        Empresa, IdRegistro, formas);
  ChequeVista = formas.ChequeVista;
  ChequePrazo = formas.ChequePrazo;
  Crediario = formas.Crediario;
  CartaoDebito = formas.CartaoDebito;
  CartaoCredito = formas.CartaoCredito;
  // Worked example: a net total of 1000 paid with on-term cheques 200, credit card 300 and debit
  // card 100 gives soma 600, ValorAVista 400, TotalAVista 500 and TotalAPrazo 500. With the
  // credit-card parameter on, the figures become soma 300, ValorAVista 700, TotalAVista 800 and
  // TotalAPrazo 200.
  Currency soma = ChequeVista + ChequePrazo + CartaoDebito + CartaoCredito + Crediario;
  if (Ligado(zyl::TParametroEnum::VdaCartaoCreditoLibComissao)) {
    // A credit-card payment then counts as cash.
    soma -= CartaoCredito;
    CartaoCredito = Currency();
  }
  // Cash, PIX and agreement payments are what the other kinds leave of the net total.
  ValorAVista = std::max(Currency(), TotalLiquido - soma);
  TotalAVista = ValorAVista + ChequeVista + CartaoDebito;
  TotalAPrazo = ChequePrazo + CartaoCredito + Crediario;
}

// ---- a sale --------------------------------------------------------------------------------------------

void TGerenciadorComissao::GerarComissoesVenda() {
  // The steps must run in this order. TComissaoLiberada::Gravar reads the TVdaPedidoComissao rows
  // that CalcularItens writes, so releases come after it. Each return reads the sale's fresh line
  // rows and its releases at the sale.
  RecarregarComissionados();
  // The rows of its returns and its own, together.
  ExcluirResultados("(IdPedidoOrigem = :IdPedido OR IdPedido = :IdPedido)");
  CalcularItens();
  LiberarNaVenda();
  if (!SemComissaoPropria(TipoVenda)) RecalcularDevolucoes();
  LiberarBaixas();
}

// The condition may refer only to :Empresa and :IdPedido, since those are the only values bound to
// both deletes.
void TGerenciadorComissao::ExcluirResultados(const char* condicaoPedido) {
  zyl::IQuery& query = GetQuery();
  const zyl::TValoresSql chave = {{"Empresa", Empresa}, {"IdPedido", IdPedido}};
  const std::string condicao = std::string(" WHERE Empresa = :Empresa AND ") + condicaoPedido;
  zyl::ExecutarComValores(query, "DELETE FROM TVdaComissaoLiberada" + condicao, chave);
  zyl::ExecutarComValores(query, "DELETE FROM TVdaPedidoComissao" + condicao, chave);
}

void TGerenciadorComissao::LerLinhasGravadas() {
  // emplace replaces any earlier list with an empty one.
  linhasGravadas_.emplace();
  figurasGravadas_.clear();
  zyl::IQuery& query = GetQuery();
  zyl::AbrirComValores(query, kSelectLinhasDoPedido,
                       {{"EmpresaComissao", Empresa}, {"Empresa", Empresa}, {"IdPedido", IdPedido}});
  for (; !query.Eof(); query.Next()) {
    TLinhaGravada linha;
    linha.IdMovimento = query.FieldByName("IdMovimento").AsInteger();
    linha.Qtde = query.FieldByName("Qtde").AsFloat();
    linha.Valor = query.FieldByName("Valor").AsFloat();
    linha.Acrescimo = query.FieldByName("Acrescimo").AsCurrency();
    linha.Desconto = query.FieldByName("Desconto").AsCurrency();
    linha.IdComissionado = query.FieldByName("IdComissionado").AsInteger();
    linha.BaseComissao = query.FieldByName("BaseComissao").AsCurrency();
    linha.Tipo = static_cast<uint8_t>(query.FieldByName("Tipo").AsInteger());
    linhasGravadas_->push_back(linha);
  }
  query.Close();
  // The map holds pointers into the vector, so it is filled only after the last push_back, because
  // a later push_back could move the elements. try_emplace keeps the first row of each line; a
  // line with several salespeople repeats the same stored figures on each of its rows.
  for (const TLinhaGravada& linha : *linhasGravadas_) figurasGravadas_.try_emplace(linha.IdMovimento, &linha);
}

// Every in-memory line needs a stored line with its IdMovimento, and the counts must be equal. An
// unsaved line with IdMovimento 0, or a deleted line, fails the check.
bool TGerenciadorComissao::LinhasConferem() {
  size_t linhas = 0;
  for (TItemPedido& item : pedido_->Itens()) {
    if (!figurasGravadas_.contains(item.IdMovimento)) return false;
    ++linhas;
  }
  return linhas == figurasGravadas_.size();
}

double TGerenciadorComissao::BaseDoItem(const TItemPedido& item) const {
  if (!emMemoria_) return item.GetTotalLiquido();
  // at() cannot miss here, because LinhasConferem has already checked every line id.
  const TLinhaGravada& gravada = *figurasGravadas_.at(item.IdMovimento);
  return item.TotalLiquidoGravado(gravada.Qtde, gravada.Valor, gravada.Acrescimo, gravada.Desconto);
}

void TGerenciadorComissao::RecarregarComissionados() {
  if (!linhasGravadas_) LerLinhasGravadas();
  // The lists are keyed by each line's address in pedido_ and are rebuilt on every call.
  listas_.clear();
  for (TItemPedido& item : pedido_->Itens()) {
    TComissionados& lista = listas_[&item];
    if (item.IdMovimento == 0) {
      // Never stored: the line's own list is all it has.
      for (TComissionado& comissionado : item.Comissoes()) lista.push_back(TComissionado::CreateCopia(comissionado));
      continue;
    }
    // Each stored row of the line adds its salesperson once. That salesperson's registered copy
    // then takes the stored share and type, in place of the registered values.
    for (const TLinhaGravada& linha : *linhasGravadas_) {
      if (linha.IdMovimento != item.IdMovimento || linha.IdComissionado == 0) continue;
      const TComissionado* comissionado = Comissionado(linha.IdComissionado);
      if (!comissionado) continue;  // no longer registered
      if (std::any_of(lista.begin(), lista.end(),
                      [&](const auto& outro) { return outro->IdComissionado == comissionado->IdComissionado; }))
        continue;
      std::unique_ptr<TComissionado> copia = TComissionado::CreateCopia(*comissionado);
      copia->BaseComissao = linha.BaseComissao;
      copia->Tipo = linha.Tipo;
      lista.push_back(std::move(copia));
    }
  }
}

void TGerenciadorComissao::CalcularItens() {
  if (!pedido_ || SemComissaoPropria(TipoVenda)) return;
  acumulados_.clear();
  // The grids are read up front only outside thermometer mode, since the thermometer takes its
  // rates from group bands.
  if (!Ligado(zyl::TParametroEnum::VdaComissaoPorTermometro)) LerGradesDoPedido();
  // In the stored order, as a reload lists them: the order's rows take their salespeople in that order.
  std::vector<TItemPedido*> itens;
  for (TItemPedido& item : pedido_->Itens()) itens.push_back(&item);
  if (emMemoria_)
    std::stable_sort(itens.begin(), itens.end(),
                     [](const TItemPedido* a, const TItemPedido* b) { return a->IdMovimento < b->IdMovimento; });
  for (TItemPedido* linha : itens) {
    TItemPedido& item = *linha;
    // A cancelled line is no part of the sale and earns nothing.
    if (item.EstaCancelado()) continue;
    TComissionados& lista = listas_[&item];
    // The order's own salesperson is added to each line that does not already list them, except on
    // service orders.
    if (IdComissionado > 0 && TipoVenda != tvOrdemServico)
      if (const TComissionado* doPedido = Comissionado(IdComissionado))
        if (std::none_of(lista.begin(), lista.end(),
                         [&](const auto& outro) { return outro->IdComissionado == doPedido->IdComissionado; }))
          lista.push_back(TComissionado::CreateCopia(*doPedido));
    // Tipo 2 marks a service line and 1 a product line; the return query reads only Tipo 1 rows.
    const uint8_t tipo = item.EhServico() ? 2 : 1;
    for (const std::unique_ptr<TComissionado>& daLista : lista) {
      const TComissionado& comissionado = *daLista;
      const TTaxasComissao taxas = CalcularPercentuais(item, comissionado);
      const TValores valores = CalcularValores(item, comissionado, taxas);
      GravarItem(item.IdMovimento, 0, tipo, comissionado, taxas, valores);
      AcumularPedido(comissionado.IdComissionado, valores);
    }
  }
  GravarAcumulados();
}

TTaxasComissao TGerenciadorComissao::CalcularPercentuais(TItemPedido& item, const TComissionado& comissionado) {
  const bool servico = item.EhServico();
  // In thermometer mode the rate comes from the band of the salesperson's group that holds the
  // order's margin percentage. No group, or no band, gives zero rates.
  if (Ligado(zyl::TParametroEnum::VdaComissaoPorTermometro)) {
    if (comissionado.IdGrupoComissao <= 0) return {};
    TGrupoComissao* grupo = Grupo(comissionado.IdGrupoComissao);
    const double lucro = pedido_ ? pedido_->MargemPercentual : 0;
    const TFaixaGrupoComissao* faixa = grupo ? grupo->FaixaDoValor(Currency::FromDouble(lucro)) : nullptr;
    if (!faixa) return {};
    return servico ? TTaxasComissao{faixa->ServicoAVista, faixa->ServicoAPrazo}
                   : TTaxasComissao{faixa->ProdutoAVista, faixa->ProdutoAPrazo};
  }

  // Outside thermometer mode the first match wins, in this order: product grid, product special
  // rate, class grid, class special rate, then the salesperson's own rates. A product that pays no
  // commission, or a salesperson who takes none for this kind of line, gets zero rates.
  const TProduto& produto = item.Produto();
  const TComissaoProduto& comissaoProduto = produto.Comissao();
  if (!comissaoProduto.PagaComissao) return {};
  if (servico ? !comissionado.RecebeComissaoPorServico : !comissionado.RecebeComissaoPorProduto) return {};
  if (auto taxas = TaxasDaGrade(gradeProduto_, produtosLidos_, kSelectGradeProduto, item.GetIdProdutoPrincipal(),
                                comissionado.IdComissionado))
    return *taxas;
  if (comissaoProduto.ComissaoEspecial)
    return {Currency::FromDouble(comissaoProduto.ComissaoVista), Currency::FromDouble(comissaoProduto.ComissaoPrazo)};
  if (produto.IdClasse > 0) {
    if (auto taxas = TaxasDaGrade(gradeClasse_, classesLidas_, kSelectGradeClasse, produto.IdClasse,
                                  comissionado.IdComissionado))
      return *taxas;
    const TClasseProduto* classe = Classe(produto.IdClasse);
    if (classe && classe->ComissaoEspecial)
      return {Currency::FromDouble(classe->ComissaoVista), Currency::FromDouble(classe->ComissaoPrazo)};
  }
  return servico
             ? TTaxasComissao{Currency::FromDouble(comissionado.Servico1), Currency::FromDouble(comissionado.Servico2)}
             : TTaxasComissao{Currency::FromDouble(comissionado.Produto1), Currency::FromDouble(comissionado.Produto2)};
}

TGerenciadorComissao::TValores TGerenciadorComissao::CalcularValores(TItemPedido& item,
                                                                     const TComissionado& comissionado,
                                                                     const TTaxasComissao& taxas) {
  // Worked example: a line net of 200 with a 100% share gives a base of 200. With TotalLiquido
  // 1000 and TotalAPrazo 500, the on-term part is 0.5, so each base is 100, and rates of 5 and 3
  // give commissions of 5 and 3.
  const double base = BaseDoItem(item) * comissionado.BaseComissao.ToDouble() / 100;
  // min caps the on-term part at 1 when the on-term total exceeds the net total, which happens
  // when payments exceed it.
  const double parteAPrazo = zyl::Divide(std::min(TotalLiquido, TotalAPrazo).ToDouble(), TotalLiquido.ToDouble());
  TValores valores;
  valores.APrazoBase = Currency::FromDouble(parteAPrazo * base);
  // The at-sight base is taken by subtraction, so the two bases always add up exactly to the
  // rounded line base.
  valores.AVistaBase = Currency::FromDouble(base) - valores.APrazoBase;
  valores.AVistaComissao = Percentual(valores.AVistaBase, taxas.AVista);
  valores.APrazoComissao = Percentual(valores.APrazoBase, taxas.APrazo);
  return valores;
}

void TGerenciadorComissao::GravarItem(int32_t identificador, int32_t idPedidoOrigemItem, uint8_t tipo,
                                      const TComissionado& comissionado, const TTaxasComissao& taxas,
                                      const TValores& valores) {
  zyl::TValoresSql colunas = {{"Empresa", Empresa},
                              {"Identificador", identificador},
                              {"IdComissionado", comissionado.IdComissionado},
                              {"IdPedido", IdPedido},
                              {"Tipo", static_cast<int>(tipo)},
                              {"BaseComissao", comissionado.BaseComissao},
                              {"AVistaBase", valores.AVistaBase},
                              {"AVistaPercentual", taxas.AVista},
                              {"AVistaComissao", valores.AVistaComissao},
                              {"APrazoBase", valores.APrazoBase},
                              {"APrazoPercentual", taxas.APrazo},
                              {"APrazoComissao", valores.APrazoComissao},
                              {"TTComissao", valores.AVistaComissao + valores.APrazoComissao}};
  // Only lines of a return carry an origin order, and only they take the statement that writes it.
  if (idPedidoOrigemItem != 0) colunas.emplace_back("IdPedidoOrigem", idPedidoOrigemItem);
  zyl::ExecutarComValores(GetQuery(), idPedidoOrigemItem != 0 ? kUpsertItemDevolvido : kUpsertItem, colunas);
}

void TGerenciadorComissao::AcumularPedido(int32_t idComissionado, const TValores& valores) {
  // Each salesperson keeps the position in which they were first seen. GravarAcumulados writes in
  // that order, not in id order.
  auto [posicao, novo] = acumulados_.try_emplace(idComissionado, static_cast<int>(acumulados_.size()), TValores());
  TValores& soma = posicao->second.second;
  soma.AVistaBase += valores.AVistaBase;
  soma.AVistaComissao += valores.AVistaComissao;
  soma.APrazoBase += valores.APrazoBase;
  soma.APrazoComissao += valores.APrazoComissao;
}

// The order's rows were deleted before its lines were computed: each salesperson's sums are one insert.
void TGerenciadorComissao::GravarAcumulados() {
  std::vector<std::pair<int, int32_t>> ordem;
  for (const auto& [id, acumulado] : acumulados_) ordem.emplace_back(acumulado.first, id);
  // The pairs sort by position first, which restores the first-seen order.
  std::sort(ordem.begin(), ordem.end());
  zyl::IQuery& query = GetQuery();
  for (const auto& [posicao, id] : ordem) {
    const TValores& soma = acumulados_.at(id).second;
    zyl::ExecutarComValores(query, kInserirPedido,
                            {{"Empresa", Empresa},
                             {"IdPedido", IdPedido},
                             {"IdPedidoOrigem", IdPedidoOrigem},
                             {"IdComissionado", id},
                             {"AVistaBase", soma.AVistaBase},
                             {"AVistaComissao", soma.AVistaComissao},
                             {"APrazoBase", soma.APrazoBase},
                             {"APrazoComissao", soma.APrazoComissao},
                             {"TotalBase", soma.AVistaBase + soma.APrazoBase},
                             {"TotalComissao", soma.AVistaComissao + soma.APrazoComissao},
                             {"TTComissaoLiberada", soma.AVistaComissao}});
  }
  acumulados_.clear();
}

// ---- releases ------------------------------------------------------------------------------------------

void TGerenciadorComissao::LiberarNaVenda() {
  using zyl::TParametroEnum;
  // Cash is always offered for release at the sale; Liberar skips it when it is zero or less.
  Liberar(TComissaoLiberada::kAVista, "Valor a vista", ValorAVista);

  // Each kind the parameters may release with the sale: its release, and the flag of its cheques ('V' or
  // 'P') or of its card instalments ('D' or 'C'). With parameter 88 on, CalcularFormas counted credit cards as
  // cash: nothing is left for them here.
  struct TFormaLiberada {
    TParametroEnum Parametro;
    const char* Tipo;
    const char* Descricao;
    Currency Total;
    bool Cheque;
    const char* Marca;
  };
  const TFormaLiberada formas[] = {
      {TParametroEnum::VdaChequeVistaLibComissao, TComissaoLiberada::kAVista, "Cheque vista", ChequeVista, true, "V"},
      {TParametroEnum::VdaChequePrazoLibComissao, TComissaoLiberada::kAPrazo, "Cheque prazo", ChequePrazo, true, "P"},
      {TParametroEnum::VdaCartaoDebitoLibComissao, TComissaoLiberada::kAVista, "Cartao debito", CartaoDebito, false,
       "D"},
      {TParametroEnum::VdaCartaoCreditoLibComissao, TComissaoLiberada::kAPrazo, "Cartao credito", CartaoCredito, false,
       "C"},
  };
  for (const TFormaLiberada& forma : formas) {
    const bool ligado = Ligado(forma.Parametro);
    // A kind that is turned on but holds nothing is skipped entirely: no release, and its flags
    // are not touched. A kind that is turned off has its flags set to 'N'.
    if (ligado && forma.Total <= Currency()) continue;
    if (ligado) Liberar(forma.Tipo, forma.Descricao, forma.Total);
    if (forma.Cheque)
      MarcarCheques(forma.Marca, ligado);
    else
      MarcarCartoes(forma.Marca, ligado);
  }
}

void TGerenciadorComissao::Liberar(const char* tipo, const std::string& descricao, Currency valor) {
  // Zero or negative amounts release nothing.
  if (valor <= Currency()) return;
  TComissaoLiberada liberacao(Empresa);
  // Releases at the sale are dated with the order's register date.
  liberacao.Data = RegistroData;
  liberacao.Valor = valor;
  liberacao.IdRegistro = IdRegistro;
  liberacao.Tipo = tipo;
  liberacao.Descricao = kDescricaoVenda + descricao;
  liberacao.Origem = kOrigemVenda;
  liberacao.IdPedido = IdPedido;
  liberacao.TotalAVista = TotalAVista;
  liberacao.TotalAPrazo = TotalAPrazo;
  liberacao.Gravar();
}

void TGerenciadorComissao::MarcarCheques(const char* tipo, bool liberada) {
  zyl::ExecutarComValores(
      GetQuery(), kMarcarCheques,
      {{"Liberada", liberada ? "S" : "N"}, {"Empresa", Empresa}, {"IdRegistro", IdRegistro}, {"Tipo", tipo}});
}

void TGerenciadorComissao::MarcarCartoes(const char* debitoCredito, bool liberada) {
  // The card documents are read once per register entry, so the debit and credit calls share one
  // read.
  if (!cartoesDoRegistro_ || registroDosCartoes_ != IdRegistro) {
    cartoesDoRegistro_.emplace();
    registroDosCartoes_ = IdRegistro;
    zyl::IQuery& query = GetQuery();
    zyl::AbrirComValores(query, kSelectCartoesDoRegistro, {{"Empresa", Empresa}, {"IdRegistro", IdRegistro}});
    for (; !query.Eof(); query.Next())
      cartoesDoRegistro_->emplace_back(query.Fields()[0].AsInteger(), zyl::Trim(query.Fields()[1].AsString()));
    query.Close();
  }
  for (const auto& [idDocumento, marca] : *cartoesDoRegistro_)
    if (marca == debitoCredito)
      zyl::ExecutarComValores(GetQuery(), kMarcarCartoes,
                              {{"Liberada", liberada ? "S" : "N"}, {"Empresa", Empresa}, {"IdDocumento", idDocumento}});
}

void TGerenciadorComissao::RecalcularDevolucoes() {
  std::vector<int32_t> devolucoes;
  zyl::IQuery& query = GetQuery();
  zyl::AbrirComValores(query, kSelectDevolucoes, {{"Empresa", Empresa}, {"IdPedido", IdPedido}});
  // Every id is gathered and the query closed before any return is recomputed.
  for (; !query.Eof(); query.Next()) devolucoes.push_back(query.FieldByName("IdPedido").AsInteger());
  query.Close();
  // Each return runs on a new manager, so this manager's totals, caches and accumulated sums stay
  // untouched.
  for (const int32_t idDevolucao : devolucoes) zyl::NewRecord<TGerenciadorComissao>()->GerarComissoes(idDevolucao);
}

void TGerenciadorComissao::LiberarBaixas() {
  std::vector<TComissaoLiberada> liberacoes;
  zyl::IQuery& query = GetQuery();
  // Only instalments not flagged as released at the sale, and only valid settlement links, are
  // read; each one yields one release.
  zyl::AbrirComValores(query, kSelectBaixasDoPedido, {{"Empresa", Empresa}, {"IdPedido", IdPedido}});
  for (; !query.Eof(); query.Next()) {
    TComissaoLiberada liberacao(Empresa);
    liberacao.Data = RegistroData;
    liberacao.Valor = query.FieldByName("ValorBaixado").AsCurrency();
    liberacao.IdBaixa = query.FieldByName("IdBaixa").AsInteger();
    liberacao.IdRegistro = query.FieldByName("IdRegistro").AsInteger();
    liberacao.IdParcela = query.FieldByName("IdParcela").AsInteger();
    liberacao.Origem = query.FieldByName("Origem").AsString();
    liberacao.Descricao = kDescricaoBaixa;
    // Only settlements of a debit card document, IdTipo 3 with 'D', count at sight; every other
    // settled instalment counts on term.
    const bool debito =
        query.FieldByName("IdTipo").AsInteger() == 3 && query.FieldByName("DebitoCredito").AsString() == "D";
    liberacao.Tipo = debito ? TComissaoLiberada::kAVista : TComissaoLiberada::kAPrazo;
    liberacao.IdPedido = IdPedido;
    liberacao.TotalAVista = TotalAVista;
    liberacao.TotalAPrazo = TotalAPrazo;
    liberacoes.push_back(liberacao);
  }
  query.Close();
  // Each settled instalment releases its paid amount in proportion to the order's at-sight or
  // on-term total.
  for (TComissaoLiberada& liberacao : liberacoes) liberacao.Gravar();
}

// ---- a sales return ------------------------------------------------------------------------------------

void TGerenciadorComissao::GerarComissoesDevolucao() {
  // Only the return's own rows are deleted; the origin sale's rows stay.
  ExcluirResultados("IdPedido = :IdPedido");

  struct TLinha {
    int32_t Identificador;
    TComissionado* Comissionado;
    TTaxasComissao Taxas;
    TValores Valores;
  };
  std::vector<TLinha> linhas;
  std::vector<std::unique_ptr<TComissionado>> comissionados;  // only id and share are written
  zyl::IQuery& query = GetQuery();
  zyl::AbrirComValores(query, kSelectItensDevolvidos, {{"Empresa", Empresa}, {"IdPedido", IdPedido}});
  for (; !query.Eof(); query.Next()) {
    auto campo = [&](const char* nome) { return query.FieldByName(nome).AsCurrency(); };
    // Worked example: an origin quantity of 4 with 1 returned gives 0.25. An origin at-sight base
    // of 200 becomes -50, and its rate of 5 gives -2.5. An origin quantity of 0 gives 0.
    const double parte =
        zyl::Divide(query.FieldByName("QtdeDevolvida").AsFloat(), query.FieldByName("QtdeOrigem").AsFloat());
    TLinha linha;
    linha.Identificador = query.FieldByName("IdMovimento").AsInteger();
    comissionados.push_back(zyl::NewRecord<TComissionado>());
    linha.Comissionado = comissionados.back().get();
    linha.Comissionado->IdComissionado = query.FieldByName("IdComissionado").AsInteger();
    linha.Comissionado->BaseComissao = campo("BaseComissao");
    linha.Taxas = {campo("AVistaPercentual"), campo("APrazoPercentual")};
    linha.Valores.AVistaBase = Currency::FromDouble(-campo("AVistaBase").ToDouble() * parte);
    linha.Valores.APrazoBase = Currency::FromDouble(-campo("APrazoBase").ToDouble() * parte);
    linha.Valores.AVistaComissao = Percentual(linha.Valores.AVistaBase, linha.Taxas.AVista);
    linha.Valores.APrazoComissao = Percentual(linha.Valores.APrazoBase, linha.Taxas.APrazo);
    linhas.push_back(linha);
  }
  query.Close();

  acumulados_.clear();
  for (const TLinha& linha : linhas) {
    // Passing the origin order selects the upsert that writes IdPedidoOrigem. The line key is the
    // return line's own movement id.
    GravarItem(linha.Identificador, IdPedidoOrigem, 1, *linha.Comissionado, linha.Taxas, linha.Valores);
    AcumularPedido(linha.Comissionado->IdComissionado, linha.Valores);
  }
  GravarAcumulados();
  // This runs after GravarAcumulados, so the return's new negative sums are already part of
  // kSomasCalculadas.
  EstornarLiberado();
}

void TGerenciadorComissao::EstornarLiberado() {
  using TSomas = std::map<int32_t, TValores>;
  auto ler = [this](const char* sql) {
    TSomas somas;
    zyl::IQuery& query = GetQuery();
    zyl::AbrirComValores(query, sql, {{"Empresa", Empresa}, {"IdPedidoOrigem", IdPedidoOrigem}});
    for (; !query.Eof(); query.Next()) {
      TValores& valores = somas[query.FieldByName("IdComissionado").AsInteger()];
      valores.AVistaBase = query.FieldByName("AVistaBase").AsCurrency();
      valores.AVistaComissao = query.FieldByName("AVistaComissao").AsCurrency();
      valores.APrazoBase = query.FieldByName("APrazoBase").AsCurrency();
      valores.APrazoComissao = query.FieldByName("APrazoComissao").AsCurrency();
    }
    query.Close();
    return somas;
  };
  // Only a salesperson who has both a computed sum and a released sum can get a reversal.
  const TSomas calculadas = ler(kSomasCalculadas);
  const TSomas liberadas = ler(kSomasLiberadas);

  zyl::IQuery& query = GetQuery();
  const std::string descricao =
      zyl::CortadoParaColuna(query.Connection(), "TVdaComissaoLiberada", "Descricao", kDescricaoEstorno);
  for (const auto& [idComissionado, calculado] : calculadas) {
    const auto liberado = liberadas.find(idComissionado);
    if (liberado == liberadas.end()) continue;
    // Only what was released beyond what is now due goes back; commission on term not yet received waits
    // for its settlement.
    TValores estorno;
    // Worked example: a computed at-sight base of 300 with commission 15, against 400 and 20
    // released, gives a reversal of -100 and -5. A computed on-term base of 200 against 0 released
    // gives no on-term reversal.
    if (calculado.AVistaBase < liberado->second.AVistaBase) {
      estorno.AVistaBase = calculado.AVistaBase - liberado->second.AVistaBase;
      estorno.AVistaComissao = calculado.AVistaComissao - liberado->second.AVistaComissao;
    }
    if (calculado.APrazoBase < liberado->second.APrazoBase) {
      estorno.APrazoBase = calculado.APrazoBase - liberado->second.APrazoBase;
      estorno.APrazoComissao = calculado.APrazoComissao - liberado->second.APrazoComissao;
    }
    if (estorno.AVistaBase == Currency() && estorno.APrazoBase == Currency()) continue;
    // Each reversal row takes a new id and records minus the return's net total as ValorLiberado.
    zyl::ExecutarComValores(query, kInserirEstorno,
                            {{"Empresa", Empresa},
                             {"IdLiberacao", TComissaoLiberada::ProximoId(Empresa)},
                             {"Data", zyl::DataOuNulo(RegistroData)},
                             {"IdPedido", IdPedido},
                             {"IdPedidoOrigem", IdPedidoOrigem},
                             {"IdRegistro", IdRegistro},
                             {"IdComissionado", idComissionado},
                             {"Origem", kOrigemDevolucao},
                             {"Descricao", descricao},
                             {"ValorLiberado", -TotalLiquido},
                             {"AVistaBase", estorno.AVistaBase},
                             {"AVistaComissao", estorno.AVistaComissao},
                             {"APrazoBase", estorno.APrazoBase},
                             {"APrazoComissao", estorno.APrazoComissao}});
  }
}

// ---- what the order needs, read once ---------------------------------------------------------------------

const TComissionado* TGerenciadorComissao::Comissionado(int32_t id) {
  // A missing salesperson is cached as null, so each id is looked up at most once per manager.
  auto [posicao, novo] = comissionados_.try_emplace(id);
  if (novo) posicao->second = TComissionado::BuscarPorId(id);
  return posicao->second.get();
}

TClasseProduto* TGerenciadorComissao::Classe(int32_t idClasse) {
  // The first class asked for brings every class of the order's lines.
  if (!classesDoPedidoLidas_ && IdPedido != 0) {
    classesDoPedidoLidas_ = true;
    zyl::IQuery& query = GetQuery();
    zyl::AbrirComValores(query, kSelectClassesDoPedido, {{"Empresa", Empresa}, {"IdPedido", IdPedido}});
    for (; !query.Eof(); query.Next()) {
      std::unique_ptr<TClasseProduto> classe = zyl::NewRecord<TClasseProduto>();
      classe->LoadFromDataSet(query);
      classe->State = TClasseProduto::StatePersisted;
      const int32_t id = classe->IdClasse;
      classes_.try_emplace(id, std::move(classe));
    }
    query.Close();
  }
  // A class that is not found stays cached as null, so it is not loaded again.
  auto [posicao, novo] = classes_.try_emplace(idClasse);
  if (novo) {
    posicao->second = zyl::NewRecord<TClasseProduto>();
    try {
      posicao->second->Load(idClasse);
    } catch (const zyl::ERecordNotFound&) {
      posicao->second.reset();  // a class no longer registered pays no special rate
    }
  }
  return posicao->second.get();
}

TGrupoComissao* TGerenciadorComissao::Grupo(int32_t idGrupo) {
  // Groups are cached the same way, including null for a group that is not found.
  auto [posicao, novo] = grupos_.try_emplace(idGrupo);
  if (novo) {
    posicao->second = zyl::NewRecord<TGrupoComissao>();
    try {
      posicao->second->Load(idGrupo);
    } catch (const zyl::ERecordNotFound&) {
      posicao->second.reset();  // a group no longer registered gives no band
    }
  }
  return posicao->second.get();
}

std::optional<TTaxasComissao> TGerenciadorComissao::TaxasDaGrade(std::map<TChave, TTaxasComissao>& grade,
                                                                 std::set<int32_t>& lidos, const char* sql,
                                                                 int32_t proprietario, int32_t idComissionado) {
  // An owner is read the first time it is asked for, unless LerGradesDoPedido already marked it. A
  // missing pair of owner and salesperson returns nullopt, so the next rule in CalcularPercentuais
  // applies.
  if (lidos.insert(proprietario).second)
    LerGrade(grade, sql, {{"EmpresaGrade", Empresa}, {"Proprietario", proprietario}});
  const auto taxas = grade.find({proprietario, idComissionado});
  if (taxas == grade.end()) return std::nullopt;
  return taxas->second;
}

void TGerenciadorComissao::LerGradesDoPedido() {
  const zyl::TValoresSql valores = {{"EmpresaGrade", Empresa}, {"Empresa", Empresa}, {"IdPedido", IdPedido}};
  LerGrade(gradeProduto_, kSelectGradesProdutoDoPedido, valores);
  LerGrade(gradeClasse_, kSelectGradesClasseDoPedido, valores);
  // Every product and class of the order's lines is marked as read, even when it has no grid rows,
  // so TaxasDaGrade never queries them one at a time.
  for (TItemPedido& item : pedido_->Itens()) {
    produtosLidos_.insert(item.GetIdProdutoPrincipal());
    if (item.Produto().IdClasse > 0) classesLidas_.insert(item.Produto().IdClasse);
  }
}

void TGerenciadorComissao::LerGrade(std::map<TChave, TTaxasComissao>& grade, const char* sql,
                                    const zyl::TValoresSql& valores) {
  zyl::IQuery& query = GetQuery();
  zyl::AbrirComValores(query, sql, valores);
  // Assignment overwrites the key, so a row read twice leaves one entry. Rates are read as floats
  // and converted to Currency.
  for (; !query.Eof(); query.Next())
    grade[{query.FieldByName("Proprietario").AsInteger(), query.FieldByName("IdComissionado").AsInteger()}] = {
        Currency::FromDouble(query.FieldByName("AVista").AsFloat()),
        Currency::FromDouble(query.FieldByName("APrazo").AsFloat())};
  query.Close();
}

}  // namespace vexa
