/*
 * Keeps a conditional sale and its returns in step with the stock movements. Each line type writes
 * its own EstDisponivel and EstCondicional amounts. A return's save ends in
 * AtualizarStatusCondicional, which rewrites the returned and invoiced quantities on the
 * conditional's movement rows from the rows that name them as origin. It then sums those rows and
 * stores the resulting status on the order row. Encerrar writes the closed conditional and marks
 * its own movements invalid in a single transaction.
 */
#include "orders/kinds/Condicional.h"

#include "catalog/taxes/NaturezaOperacao.h"
#include "foundation/data/Parametros.h"
#include "foundation/data/Query.h"
#include "foundation/data/SessaoAtiva.h"
#include "foundation/data/ThreadConnectionPool.h"
#include "foundation/util/Numbers.h"

namespace vexa {

namespace {

// A return's rows point at the conditional's row they return (IdMovimentoOrigem); sums of no rows count 0.
constexpr char kAtualizarQuantidades[] =
    "UPDATE TEstProdutoMovimento Mvt SET "
    "QtdeDevolvida = (SELECT ABS(COALESCE(SUM(Dev.EstCondicional), 0)) FROM TEstProdutoMovimento Dev "
    "WHERE Dev.Empresa = Mvt.Empresa AND Dev.IdMovimentoOrigem = Mvt.IdMovimento AND Dev.Valido = 'S' "
    "AND Dev.IdTipoMovimento = 20), "
    "QtdeFaturada = (SELECT ABS(COALESCE(SUM(Fat.EstCondicional), 0)) FROM TEstProdutoMovimento Fat "
    "WHERE Fat.Empresa = Mvt.Empresa AND Fat.IdMovimentoOrigem = Mvt.IdMovimento AND Fat.Valido = 'S' "
    "AND Fat.IdTipoMovimento IN (1, 18)) "
    "WHERE Mvt.Empresa = :Empresa AND Mvt.IdPedido = :IdPedido";
// Totals over every movement row of the order; COALESCE makes an order without rows read 0 in all
// three sums.
constexpr char kTotais[] =
    "SELECT COALESCE(SUM(Qtde), 0) AS Consignado, COALESCE(SUM(QtdeDevolvida), 0) AS Devolvido, "
    "COALESCE(SUM(QtdeFaturada), 0) AS Faturado FROM TEstProdutoMovimento WHERE Empresa = :Empresa AND "
    "IdPedido = :IdPedido";
// Any row at all means the order is of sale kind 3; only the row's existence is read.
constexpr char kEhCondicional[] =
    "SELECT 1 FROM TVdaPedido WHERE Empresa = :Empresa AND IdPedido = :IdPedido AND TipoVenda = 3";
constexpr char kGravarStatus[] =
    "UPDATE TVdaPedido SET Status = :Status WHERE Empresa = :Empresa AND IdPedido = :IdPedido";

constexpr uint8_t kAberta = 1;
constexpr uint8_t kEncerrada = 5;
constexpr uint8_t kParcial = 6;

// Both key parameters are bound here; a caller that needs more, such as Status, binds them before
// Open or ExecSQL.
zyl::IQueryPtr ConsultaDoPedido(const char* sql, int32_t empresa, int32_t idPedido) {
  zyl::IQueryPtr query = zyl::NewQuery();
  query->SetSQL(sql);
  query->ParamByName("Empresa").SetValue(empresa);
  query->ParamByName("IdPedido").SetValue(idPedido);
  return query;
}

}  // namespace

// ---- items ------------------------------------------------------------------------------------------------

void TItemCondicional::GravarCamposExtras(zyl::IQueryBuilder& builder) {
  TItemPedido::GravarCamposExtras(builder);
  // Both amounts cover only what is still out: Qtde 5 with QtdeDevolvida 2 writes EstDisponivel -3
  // and EstCondicional 3.
  builder.SetValue("EstDisponivel", QtdeDevolvida - Qtde);
  builder.SetValue("EstCondicional", Qtde - QtdeDevolvida);
}

void TItemDevCondicional::GravarCamposExtras(zyl::IQueryBuilder& builder) {
  TItemPedido::GravarCamposExtras(builder);
  builder.SetValue("EstDisponivel", Qtde);
  // The return's conditional amount is negative, which is why the update query takes ABS of its
  // sum.
  builder.SetValue("EstCondicional", -Qtde);
}

// ---- the conditional --------------------------------------------------------------------------------------

void TCondicional::Initialize() {
  TPedido::Initialize();
  Status = kAberta;
  Itens().ItemClass = &zyl::RecordClassOf<TItemCondicional>();
}

bool TCondicional::Validate() {
  // Cleared first, so the final count holds only this run's messages; the result needs both the
  // base's verdict and an empty list.
  GetErrors().Clear();
  const bool valido = TPedido::Validate();
  if (!GetNaturezaOperacao().PermiteVdaConsumidor && ClienteEhPadrao()) GetErrors().Add(kErroClienteDestinatario);
  return valido && GetErrors().Count() == 0;
}

std::unique_ptr<IFinanceiro> TCondicional::CriarFinanceiro() {
  // ServicoFinanceiro yields a callable that is invoked at once, with no arguments.
  return ServicoFinanceiro(ServicosFinanceiros().CriarRecebimentoSimples, "CriarRecebimentoSimples")();
}

void TCondicional::Finalizar() {
  Status = kAberta;
}

void TCondicional::Encerrar() {
  // Status, header, lines and the invalidated movements are committed together or not at all.
  zyl::RunInTransaction([this] {
    Status = kEncerrada;
    GravarCabecalho();
    Itens().GravarComTributos();
    zyl::TQueryBuilder& builder = GetQueryBuilder();
    builder.Init(zyl::TQueryBuilderKind::Update, "TEstProdutoMovimento");
    builder.SetValue("Valido", "N");
    builder.Where("Empresa", zyl::IdEmpresaSessao());
    builder.Where("IdPedido", IdPedido);
    builder.Execute();
  });
}

// ---- its return -------------------------------------------------------------------------------------------

TDevolucaoCondicional::~TDevolucaoCondicional() = default;

void TDevolucaoCondicional::Initialize() {
  TPedido::Initialize();
  // Set before the early return, so every Initialize, including the one Limpar runs, resets the
  // line class.
  Itens().ItemClass = &zyl::RecordClassOf<TItemDevCondicional>();
  // Limpar runs Initialize again: only the creation takes the conditional and the return's nature.
  if (condicional_) return;
  condicional_ = zyl::NewRecord<TCondicional>();
  SetIdNatureza(zyl::Parametro(zyl::TParametroEnum::VdaCondicionalNatPadraoRetorno)->AsInteger());
}

bool TDevolucaoCondicional::Save() {
  const bool gravado = TPedido::Save();
  // This runs after the base save, whatever that returned; while the conditional's IdPedido is
  // still 0, the call does nothing.
  AtualizarStatusCondicional(zyl::IdEmpresaSessao(), condicional_->IdPedido);
  return gravado;
}

std::unique_ptr<IFinanceiro> TDevolucaoCondicional::CriarFinanceiro() {
  return ServicoFinanceiro(ServicosFinanceiros().CriarFinanceiroSimples, "CriarFinanceiroSimples")();
}

// ---- status -----------------------------------------------------------------------------------------------

void AtualizarStatusCondicional(int32_t empresa, int32_t idPedido) {
  if (idPedido <= 0) return;
  zyl::RunInTransaction([&] {
    // A cancelled sales return names the sale it returned as its origin: that sale's status and returned
    // quantities are not a conditional's and stay as they are.
    zyl::IQueryPtr tipo = ConsultaDoPedido(kEhCondicional, empresa, idPedido);
    tipo->Open();
    const bool condicional = !tipo->Eof();
    tipo->Close();
    if (!condicional) return;
    // Must run before the totals are read, or they would hold the previous returned and invoiced
    // quantities.
    ConsultaDoPedido(kAtualizarQuantidades, empresa, idPedido)->ExecSQL();
    zyl::IQueryPtr totais = ConsultaDoPedido(kTotais, empresa, idPedido);
    totais->Open();
    const double consignado = totais->FieldByName("Consignado").AsFloat();
    const double devolvido = totais->FieldByName("Devolvido").AsFloat();
    const double faturado = totais->FieldByName("Faturado").AsFloat();
    totais->Close();
    // With 10 consigned, 3 returned and 0 invoiced, 7 remain and something moved, so 6. With 10, 0
    // and 0 the status is 1. With 10, 4 and 6 nothing remains, so 5. Rounding to 4 decimals keeps
    // float residue from leaving the order open, and an order without rows also ends at 5.
    uint8_t status = kEncerrada;
    if (zyl::RoundToDecimals(4, consignado - (devolvido + faturado)) > 0)
      status = devolvido + faturado > 0 ? kParcial : kAberta;
    zyl::IQueryPtr gravar = ConsultaDoPedido(kGravarStatus, empresa, idPedido);
    gravar->ParamByName("Status").SetValue(static_cast<int32_t>(status));
    gravar->ExecSQL();
  });
}

}  // namespace vexa
