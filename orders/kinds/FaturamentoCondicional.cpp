/*
 * Saves the invoicing of a conditional sale and splits each line's stock movement between the
 * conditional and the available stock. Each line reads how much its conditional line still holds
 * and takes that share, bounded by its quantity, from the conditional stock. Save and
 * ExcluirComplementos each bring the origin conditional up to date, with Save doing it in the same
 * transaction as the sale.
 */
#include "orders/kinds/FaturamentoCondicional.h"

#include "foundation/data/Query.h"
#include "foundation/data/SessaoAtiva.h"
#include "foundation/data/ThreadConnectionPool.h"

#include <algorithm>

namespace vexa {

namespace {

// Consigned less returned less invoiced, summed over the movement rows of one conditional line. It
// can come out negative.
constexpr char kSaldoAFaturar[] =
    "SELECT COALESCE(SUM(Mvt.Qtde), 0) - COALESCE(SUM(Mvt.QtdeDevolvida),0) - COALESCE(SUM(Mvt.QtdeFaturada),0) "
    "FROM TEstProdutoMovimento Mvt WHERE Mvt.Empresa = :Empresa AND Mvt.IdMovimento = :IdMovimento ";

}  // namespace

// ---- TItemFaturar ---------------------------------------------------------------------------------------

TTipoMovimentoProduto TItemFaturar::TipoMovimento(uint8_t) const {
  return TTipoMovimentoProduto::tmFaturamentoCondicional;
}

double TItemFaturar::SaldoAFaturar() const {
  zyl::IQueryPtr query = zyl::NewQuery();
  query->SetSQL(kSaldoAFaturar);
  query->ParamByName("Empresa").SetValue(zyl::Variant(zyl::IdEmpresaSessao()));
  query->ParamByName("IdMovimento").SetValue(zyl::Variant(IdMovimentoOrigem));
  query->Open();
  return query->Eof() ? 0 : query->Fields().at(0).AsFloat();
}

void TItemFaturar::GravarCamposExtras(zyl::IQueryBuilder& builder) {
  TItemPedido::GravarCamposExtras(builder);
  // A line returned or invoiced beyond its quantity elsewhere leaves nothing, not a negative share.
  const double faturado = std::clamp(SaldoAFaturar(), 0.0, std::max(Qtde, 0.0));
  builder.SetValue("EstDisponivel", -(Qtde - faturado));
  builder.SetValue("EstCondicional", -faturado);
}

// ---- TFaturamentoCondicional ----------------------------------------------------------------------------

TFaturamentoCondicional::~TFaturamentoCondicional() = default;

void TFaturamentoCondicional::Initialize() {
  TPedidoVenda::Initialize();
  TipoVenda = tvFaturamentoCondicional;
  // Lines created for this order from here on are TItemFaturar, so they use the split above.
  Itens().ItemClass = &zyl::RecordClassOf<TItemFaturar>();
  condicional_ = zyl::NewRecord<TCondicional>();
}

bool TFaturamentoCondicional::Save() {
  bool gravado = false;
  zyl::RunInTransaction([&] {
    gravado = TPedidoVenda::Save();
    // Runs in the same transaction as the sale's save, so both are kept or both are rolled back.
    AtualizarStatusCondicional(Empresa, IdPedidoOrigem);
  });
  return gravado;
}

void TFaturamentoCondicional::ExcluirComplementos() {
  TPedidoVenda::ExcluirComplementos();
  AtualizarStatusCondicional(Empresa, IdPedidoOrigem);
}

}  // namespace vexa
