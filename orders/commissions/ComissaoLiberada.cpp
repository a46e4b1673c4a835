/*
 * Loads an order's per-salesperson commission totals from TVdaPedidoComissao and writes release
 * rows into TVdaComissaoLiberada in proportion to one amount received.
 * TComissoes::CarregarDoPedido runs one grouped query and keeps its rows in the order the query
 * returns them. TComissaoLiberada::Gravar loads those totals at each call, derives each
 * salesperson's released base and commission with two proportions, and inserts one row per
 * salesperson under a fresh generator id. Limpar resets only the per-payment fields, so the date,
 * the order and its totals survive between payments.
 */
#include "orders/commissions/ComissaoLiberada.h"

#include "foundation/data/DatabaseSchema.h"
#include "foundation/data/ValoresSql.h"
#include "foundation/util/ErrorList.h"
#include "foundation/util/Format.h"
#include "foundation/util/Numbers.h"

namespace vexa {

namespace {

constexpr char kTabela[] = "TVdaComissaoLiberada";
// The GROUP BY folds every row of one origin order and salesperson into one, so a single Gravar
// call writes at most one release row per pair.
constexpr char kSelectComissoes[] =
    "SELECT IdPedidoOrigem, IdComissionado, SUM(AVistaBase) AS AVistaBase, SUM(AVistaComissao) AS AVistaComissao, "
    "SUM(APrazoBase) AS APrazoBase, SUM(APrazoComissao) AS APrazoComissao FROM TVdaPedidoComissao "
    "WHERE Empresa = :Empresa AND IdPedido = :IdPedido GROUP BY IdPedidoOrigem, IdComissionado";
constexpr char kInsertLiberacao[] =
    "INSERT INTO TVdaComissaoLiberada (Empresa, IdLiberacao, Data, IdPedido, IdPedidoOrigem, IdComissionado, "
    "IdBaixa, IdParcela, IdRegistro, Origem, Descricao, ValorLiberado, AVistaBase, APrazoBase, APrazoComissao, "
    "AVistaComissao) VALUES (:Empresa, :IdLiberacao, :Data, :IdPedido, :IdPedidoOrigem, :IdComissionado, "
    ":IdBaixa, :IdParcela, :IdRegistro, :Origem, :Descricao, :ValorLiberado, :AVistaBase, :APrazoBase, "
    ":APrazoComissao, :AVistaComissao)";

// The part of `base` that `parte` of `total` releases; 0 when the total is not above 0.
double Proporcao(zyl::Currency parte, zyl::Currency total, zyl::Currency base) {
  // Worked example: a received amount of 300 out of an at-sight total of 1000, on a salesperson
  // base of 500, gives 0.3 * 500 = 150. A total of 0 or below gives 0, so nothing is released.
  return zyl::Divide(parte.ToDouble(), total.ToDouble()) * base.ToDouble();
}

}  // namespace

// ---- TComissoes -----------------------------------------------------------------------------------------

TComissoes TComissoes::CarregarDoPedido(int32_t empresa, int32_t idPedido) {
  // When the order has no rows the list stays empty and Count is 0.
  TComissoes comissoes;
  zyl::IQueryPtr query = zyl::NewQuery();
  zyl::AbrirComValores(*query, kSelectComissoes, {{"Empresa", empresa}, {"IdPedido", idPedido}});
  for (; !query->Eof(); query->Next()) {
    TComissaoDoPedido item;
    item.IdPedidoOrigem = query->FieldByName("IdPedidoOrigem").AsInteger();
    item.IdComissionado = query->FieldByName("IdComissionado").AsInteger();
    item.AVistaBase = query->FieldByName("AVistaBase").AsCurrency();
    item.AVistaComissao = query->FieldByName("AVistaComissao").AsCurrency();
    item.APrazoBase = query->FieldByName("APrazoBase").AsCurrency();
    item.APrazoComissao = query->FieldByName("APrazoComissao").AsCurrency();
    comissoes.itens_.push_back(item);
  }
  return comissoes;
}

const TComissaoDoPedido& TComissoes::GetItem(size_t indice) const {
  // With three items, index 3 raises "List index out of bounds (3)"; the index is unsigned, so no
  // lower check is needed.
  if (indice >= itens_.size())
    throw zyl::EListError(zyl::Format("List index out of bounds (%d)", static_cast<int64_t>(indice)));
  return itens_[indice];
}

// ---- TComissaoLiberada ----------------------------------------------------------------------------------

std::string TComissaoLiberada::NomeGerador(int32_t empresa) {
  // %.3d pads to at least three digits: company 7 gives TVDACOMISSAOLIBERADA_007_GEN, and company
  // 1234 gives TVDACOMISSAOLIBERADA_1234_GEN.
  return zyl::Format("TVDACOMISSAOLIBERADA_%.3d_GEN", empresa);
}

int32_t TComissaoLiberada::ProximoId(int32_t empresa) {
  // The generator's value is narrowed to int32_t to fit IdLiberacao.
  return static_cast<int32_t>(zyl::GenIdPositive(NomeGerador(empresa)));
}

void TComissaoLiberada::Limpar() {
  // Only the per-payment fields are reset, so one object can release several payments of the same
  // order in turn.
  Valor = zyl::Currency();
  Tipo.clear();
  Descricao.clear();
  Origem.clear();
  IdBaixa = 0;
  IdParcela = 0;
  IdRegistro = 0;
}

void TComissaoLiberada::Gravar() {
  // At most one of the two amounts is non-zero. A Tipo other than "V" or "P" leaves both at zero,
  // every row then gets base 0, and the skip below drops them all.
  const zyl::Currency aVista = Tipo == kAVista ? Valor : zyl::Currency();
  const zyl::Currency aPrazo = Tipo == kAPrazo ? Valor : zyl::Currency();
  // The totals are reloaded at each call, so a release follows the TVdaPedidoComissao rows as they
  // stand now; they must be written before Gravar runs.
  const TComissoes comissoes = TComissoes::CarregarDoPedido(Empresa, IdPedido);
  // With no commission rows, nothing is written and no generator id is taken.
  if (comissoes.Count() == 0) return;

  zyl::IQueryPtr query = zyl::NewQuery();
  // The engine refuses a bound text longer than its column, where the statement builder would cut it.
  const std::string origem = zyl::CortadoParaColuna(query->Connection(), kTabela, "Origem", Origem);
  const std::string descricao = zyl::CortadoParaColuna(query->Connection(), kTabela, "Descricao", Descricao);
  for (size_t i = 0; i < comissoes.Count(); ++i) {
    const TComissaoDoPedido& linha = comissoes.GetItem(i);
    // Worked example: 300 received at sight of an at-sight total of 1000. A salesperson with
    // AVistaBase 500 and AVistaComissao 25 gets aVistaBase 150 and aVistaComissao 150 / 500 * 25 =
    // 7.5, with both on-term values 0.
    const double aVistaBase = Proporcao(aVista, TotalAVista, linha.AVistaBase);
    const double aPrazoBase = Proporcao(aPrazo, TotalAPrazo, linha.APrazoBase);
    // A salesperson whose share is zero in both kinds gets no row.
    if (aVistaBase == 0 && aPrazoBase == 0) continue;
    // A base that is not above 0 (a returned item's) releases no commission.
    const double aVistaComissao =
        zyl::Divide(aVistaBase, linha.AVistaBase.ToDouble()) * linha.AVistaComissao.ToDouble();
    const double aPrazoComissao =
        zyl::Divide(aPrazoBase, linha.APrazoBase.ToDouble()) * linha.APrazoComissao.ToDouble();
    // Every inserted row draws its own id, and a Data value of 0 is bound as NULL. The values are
    // bound by name, so their order here need not follow the column list.
    zyl::ExecutarComValores(*query, kInsertLiberacao,
                            {{"Empresa", Empresa},
                             {"IdLiberacao", ProximoId(Empresa)},
                             {"Data", Data.Value() == 0 ? zyl::Variant::Null() : zyl::Variant(Data)},
                             {"IdPedido", IdPedido},
                             {"IdPedidoOrigem", linha.IdPedidoOrigem},
                             {"IdComissionado", linha.IdComissionado},
                             {"IdBaixa", IdBaixa},
                             {"IdParcela", IdParcela},
                             {"IdRegistro", IdRegistro},
                             {"Origem", origem},
                             {"Descricao", descricao},
                             {"ValorLiberado", Valor},
                             {"AVistaBase", zyl::Currency::FromDouble(aVistaBase)},
                             {"APrazoBase", zyl::Currency::FromDouble(aPrazoBase)},
                             {"APrazoComissao", zyl::Currency::FromDouble(aPrazoComissao)},
                             {"AVistaComissao", zyl::Currency::FromDouble(aVistaComissao)}});
  }
}

}  // namespace vexa
