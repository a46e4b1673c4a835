/*
 * Writes one product stock movement row and guards it. Save runs its checks in order: an origin
 * must be set, and a principal product with a grid may only move through a grid-distribution
 * inventory. On first save it takes an id from the generator, then Gravar builds an
 * update-or-insert with every field plus the balance amounts looked up by kind in kEfeitos, and
 * runs it through ExecutarComRetentativa. The negative-stock test comes last, after State is
 * already persisted. Esperar, set in Initialize, is the only wait the retry uses.
 */
#include "catalog/stock/MovimentoProduto.h"

#include "catalog/products/Produto.h"
#include "catalog/stock/Estoque.h"
#include "foundation/data/DatabaseSchema.h"
#include "foundation/data/Parametros.h"
#include "foundation/data/SessaoAtiva.h"
#include "foundation/data/ThreadConnectionPool.h"
#include "foundation/util/Format.h"
#include "foundation/util/Strings.h"
#include "foundation/util/SystemInfo.h"

#include <array>

namespace vexa {

namespace {

constexpr char kGerador[] = "TEstProdutoMovimento_Gen";
constexpr char kDistribuicaoGrade[] = "DISTRIBUICAO_GRADE";
// Finds the current company's inventory whose Obs marks it as a grid distribution; any row found
// is enough.
constexpr char kInventarioDeGrade[] =
    "SELECT 1 FROM TEstInventario WHERE Empresa = :Empresa AND IdInventario = :IdInventario AND Obs = :Obs";

// The balance besides the available one that a kind moves by its quantity.
enum class TOutroSaldo : uint8_t { Nenhum, Reservado, Condicional, Pedido };

// Each kind's sign for the available balance, plus which other balance it touches.
struct TEfeitoMovimento {
  int8_t Disponivel;  // -1 takes the quantity out, +1 puts it in, 0 leaves the column unwritten
  TOutroSaldo Outro;
};

// By kind, in the order of TTipoMovimentoProduto.
constexpr std::array<TEfeitoMovimento, 21> kEfeitos{{
    {0, TOutroSaldo::Nenhum},        // tmNaoIdentificado
    {-1, TOutroSaldo::Reservado},    // tmVenda
    {0, TOutroSaldo::Nenhum},        // tmOrcamento
    {-1, TOutroSaldo::Condicional},  // tmCondicional
    {0, TOutroSaldo::Nenhum},        // tmEntregaFutura
    {+1, TOutroSaldo::Nenhum},       // tmDevolucaoVenda
    {+1, TOutroSaldo::Nenhum},       // tmInventario
    {-1, TOutroSaldo::Nenhum},       // tmTransferencia
    {-1, TOutroSaldo::Reservado},    // tmOrdemServico
    {+1, TOutroSaldo::Nenhum},       // tmCompra
    {+1, TOutroSaldo::Nenhum},       // tmTransfAlmoxarifado
    {-1, TOutroSaldo::Nenhum},       // tmDevolucaoCompra
    {-1, TOutroSaldo::Nenhum},       // tmRemessa
    {+1, TOutroSaldo::Nenhum},       // tmCompraCancelamento
    {0, TOutroSaldo::Pedido},        // tmCompra2
    {+1, TOutroSaldo::Nenhum},       // tmCompraEstorno
    {-1, TOutroSaldo::Nenhum},       // tmEntregaFuturaExpedicao
    {+1, TOutroSaldo::Nenhum},       // tmComposicao
    {0, TOutroSaldo::Nenhum},        // tmFaturamentoCondicional
    {+1, TOutroSaldo::Nenhum},       // tmRetornoDeProdutoLocado
    {0, TOutroSaldo::Nenhum},        // tmDevolucaoCondicional
}};
// Rows are indexed by the enum's value, so adding a kind to TTipoMovimentoProduto without a row
// here stops the build.
static_assert(kEfeitos.size() == static_cast<size_t>(TTipoMovimentoProduto::tmDevolucaoCondicional) + 1);

TEfeitoMovimento EfeitoDe(TTipoMovimentoProduto tipo) {
  const auto indice = static_cast<size_t>(tipo);
  // A value beyond the table moves no balance.
  return indice < kEfeitos.size() ? kEfeitos[indice] : TEfeitoMovimento{0, TOutroSaldo::Nenhum};
}

constexpr int kUltimaTentativa = 5;

}  // namespace

void ExecutarComRetentativa(const std::function<void()>& executar, const TEsperaMovimento& esperar) {
  for (int tentativa = 0;; ++tentativa) {
    try {
      executar();
      return;
    } catch (const zyl::EFirebirdDeadlock& e) {
      if (tentativa == kUltimaTentativa) {
        // Gives the locks back before the caller hears of the failure.
        zyl::TSQLConnection* conexao = zyl::ThreadConnection();
        if (conexao && conexao->InTransaction()) zyl::Rollback();
        throw zyl::EFirebirdDeadlock::WithMessage(
            zyl::Format("%s\r\n\r\nOperação falhou após %d tentativas.", e.what(), kUltimaTentativa));
      }
      esperar(std::chrono::milliseconds((tentativa - 1) * (tentativa - 1) * 300));
    }
  }
}

TMovimentoProduto::TMovimentoProduto(zyl::TCreateKey key, TTipoMovimentoProduto tipo)
    : TActiveRecord(key), tipo_(tipo) {}

// IdAlmox is overwritten here with the parameter's value, so a caller wanting another warehouse
// sets it after initialization.
void TMovimentoProduto::Initialize() {
  IdAlmox = zyl::Parametro(zyl::TParametroEnum::EstAlmoxPadrao)->AsInteger();
  Esperar = [](std::chrono::milliseconds espera) { zyl::Sleep(static_cast<unsigned>(espera.count())); };
}

void TMovimentoProduto::VerificarOrigem() const {
  // These six ids are the origins; all of them at 0 means the movement has none.
  if (IdNotaEntrada == 0 && IdNotaEletronica == 0 && IdInventario == 0 && IdTransfAlmox == 0 && IdProducao == 0 &&
      IdRetorno == 0)
    throw EMovimentoEstoqueInvalido(zyl::Format("Nenhuma origem definida para o movimento do produto %d!", IdProduto));
}

void TMovimentoProduto::VerificarGrade() {
  // Only a stock-moving principal product is checked; a variant (IdProduto differing from
  // IdProdutoPrincipal), a non-positive id or a movement that moves no stock passes.
  if (!MovimentaEstoque || IdProduto <= 0 || IdProduto != IdProdutoPrincipal) return;
  if (!TProduto::PossuiGrade(IdProduto)) return;
  // With a grid, the only way through is an inventory found by kInventarioDeGrade; IdInventario 0,
  // or an inventory without that Obs, reaches the throw.
  if (IdInventario >= 1) {
    zyl::IQuery& query = GetQuery();
    query.SetSQL(kInventarioDeGrade);
    query.ParamByName("Empresa").SetValue(zyl::Variant(zyl::IdEmpresaSessao()));
    query.ParamByName("IdInventario").SetValue(zyl::Variant(IdInventario));
    query.ParamByName("Obs").SetValue(zyl::Variant(std::string(kDistribuicaoGrade)));
    query.Open();
    if (!query.Eof()) return;
  }
  throw EMovimentoEstoqueInvalido(
      zyl::Format("Produto %d possui grade. Movimente uma variação do produto.", IdProduto));
}

void TMovimentoProduto::Gravar() {
  zyl::TQueryBuilder& b = GetQueryBuilder();
  b.Init(zyl::TQueryBuilderKind::UpdateOrInsert, TableName());
  b.SetValue("Empresa", zyl::IdEmpresaSessao());
  b.SetValue("IdMovimento", idMovimento_);
  b.SetValue("IdAlmox", IdAlmox);
  b.SetValue("IdMovimentoOrigem", IdMovimentoOrigem);
  b.SetValue("IdTipoMovimento", static_cast<int>(tipo_));
  b.SetValue("IdProduto", IdProduto);
  b.SetValue("IdProdutoPrincipal", IdProdutoPrincipal);
  b.SetValue("Descricao", Descricao);
  b.SetValue("Qtde", Qtde);
  b.SetValue("QtdeEntregue", QtdeEntregue);
  b.SetValue("QtdeEmbalagem", QtdeEmbalagem);
  b.SetValue("PrVenda", PrVenda);
  b.SetValue("Valor", Valor);
  b.SetValue("TotalBruto", TotalBruto);
  b.SetValue("Desconto", Desconto);
  b.SetValue("DescontoEmValor", DescontoEmValor);
  b.SetValue("UnitarioLiquido", UnitarioLiquido);
  b.SetValue("TotalLiquido", TotalLiquido);
  // The generic sale product is read from the parameters on every write, and the flag is set only
  // when this row's product is that one.
  const int32_t generico = zyl::Parametro(zyl::TParametroEnum::VdaProdutoGenerico)->AsInteger();
  b.SetValue("ProdutoGenerico", zyl::BoolToSN(IdProduto == generico));
  b.SetValue("Valido", Valido);
  b.SetValue("Fabrica_Atual", Fabrica_Atual);
  b.SetValue("Fabrica_MedioAtual", Fabrica_MedioAtual);
  b.SetValue("Nota_Atual", Nota_Atual);
  b.SetValue("Nota_MedioAtual", Nota_MedioAtual);
  b.SetValue("Reposicao_Atual", Reposicao_Atual);
  b.SetValue("Reposicao_MedioAtual", Reposicao_MedioAtual);
  b.SetValue("MovimentaEstoque", MovimentaEstoque ? 1 : 0);
  b.SetValue("MovimentaEstoqueContabil", MovimentaEstoqueContabil ? 1 : 0);
  b.SetValue("MovimentaFinanceiro", MovimentaFinanceiro);
  b.SetValue("MovimentaEstatistica", MovimentaEstatistica);
  b.SetValue("IdNotaEntrada", IdNotaEntrada);
  b.SetValue("IdNotaEletronica", IdNotaEletronica);
  b.SetValue("IdInventario", IdInventario);
  b.SetValue("IdTransfAlmoxarifado", IdTransfAlmox);
  b.SetValue("IdComposicao", IdProducao);
  b.SetValue("IdRetorno", IdRetorno);
  const TEfeitoMovimento efeito = EfeitoDe(tipo_);
  // Example with Qtde 3: tmVenda writes EstDisponivel -3 and, outside warehouse 99, EstReservado
  // 3; tmCompra writes EstDisponivel 3 only; tmCompra2 leaves EstDisponivel out and writes
  // EstPedido 3. A negative Qtde flips the sign of the amounts written.
  if (efeito.Disponivel != 0) b.SetValue("EstDisponivel", efeito.Disponivel * Qtde);
  switch (efeito.Outro) {
    case TOutroSaldo::Reservado:
      // Warehouse 99 keeps the accounting stock, where nothing is reserved.
      if (IdAlmox != 99) b.SetValue("EstReservado", Qtde);
      break;
    case TOutroSaldo::Condicional:
      b.SetValue("EstCondicional", Qtde);
      break;
    case TOutroSaldo::Pedido:
      b.SetValue("EstPedido", Qtde);
      break;
    case TOutroSaldo::Nenhum:
      break;
  }
  // b is captured by reference, so each retry runs the same built statement again.
  ExecutarComRetentativa([&b] { b.Execute(); }, Esperar);
}

void TMovimentoProduto::VerificarEstoqueNegativo() {
  // Incoming kinds never reach the balance query.
  if (!EhMovimentoDeSaida(tipo_)) return;
  // An inventory that counted nothing skips the test.
  if (tipo_ == TTipoMovimentoProduto::tmInventario && Qtde == 0) return;
  double saldo = 0;
  // The helper fills saldo. A false answer lets the movement stand; a true one raises
  // ErroEstoqueNegativo carrying that balance.
  if (!vexa::VerificarEstoqueNegativo(IdProdutoPrincipal, IdProduto, IdAlmox, saldo, QtdeEmbalagem)) return;
  throw ErroEstoqueNegativo(IdProduto, Descricao, saldo);
}

bool TMovimentoProduto::Save() {
  VerificarOrigem();
  VerificarGrade();
  // Once taken, the id is kept, so a failed or repeated save writes under the same key.
  if (idMovimento_ == 0) {
    idMovimento_ = static_cast<int32_t>(zyl::GenIdAutoCreate(kGerador));
    // A generator created just now answers 0, which is no id.
    if (idMovimento_ == 0) idMovimento_ = static_cast<int32_t>(zyl::GenId(kGerador));
  }
  Gravar();
  // State is set before the negative-stock test, so if the test raises, the object already counts
  // as persisted and matches the row just written.
  State = StatePersisted;
  VerificarEstoqueNegativo();
  return true;
}

zyl::TPrimaryKey TMovimentoProduto::GetPrimaryKey() const {
  // The company is read from the session at each call, not stored in the object.
  return zyl::MakePrimaryKey({"Empresa", zyl::IdEmpresaSessao(), "IdMovimento", idMovimento_});
}

}  // namespace vexa
