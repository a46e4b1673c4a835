/*
 * Specializes the base order for purchases. Initialize fixes nature 11, status 1 and purchase
 * lines, and CriarFinanceiro makes the financial record a TPagamentoCompra, which Pagamento casts
 * back to. Save and Cancelar each wrap the base step in one transaction with the purchase
 * requests. Saving attends each line's request and raises new requests for products whose
 * difference is not set aside; cancelling reopens the requests tied to the order.
 * ConcluirRecebimento and EstornarRecebimento move the order between status 5 and 1, writing the
 * movement rows' on-order quantity and the header status in one transaction. The PrepararPagamento
 * variants share PrepararPagamentoCom and differ only in the supplier name and the cash date.
 */
#include "orders/kinds/PedidoCompra.h"

#include "foundation/data/ThreadConnectionPool.h"
#include "foundation/util/Format.h"
#include "orders/kinds/ItemPedidoCompra.h"
#include "orders/kinds/SolicitacaoCompra.h"

#include <cmath>

namespace vexa {

namespace {

constexpr int32_t kNaturezaCompra = 11;
// By TPedido's status names, 1 is "Pendente", 3 is "Registrada" and 5 is "Baixada".
constexpr uint8_t kStatusPendente = 1;
constexpr uint8_t kStatusRegistrado = 3;
constexpr uint8_t kStatusBaixado = 5;
constexpr uint8_t kTipoCompraInsumo = 13;

}  // namespace

TPedidoCompra::~TPedidoCompra() = default;

void TPedidoCompra::Initialize() {
  TPedido::Initialize();
  produtosComDiferenca_ = std::make_unique<TProdutosComDiferenca>();
  Forma_Pagamento.clear();
  // Lines created from here on are TItemPedidoCompra, which GerarSolicitacoesRestantes expects
  // when it casts each line.
  Itens().ItemClass = &zyl::RecordClassOf<TItemPedidoCompra>();
  SetIdNatureza(kNaturezaCompra);
  // Status 1 is not 3, so SetStatus only stores it and registers nothing.
  SetStatus(kStatusPendente);
  TipoVenda = tvCompra;
}

std::unique_ptr<IFinanceiro> TPedidoCompra::CriarFinanceiro() {
  auto pagamento = std::make_unique<TPagamentoCompra>();
  pagamento->SetIdPedido(IdPedido);
  return pagamento;
}

TPagamentoCompra& TPedidoCompra::Pagamento() {
  // A reference dynamic_cast throws std::bad_cast when the financial record is not a
  // TPagamentoCompra.
  return dynamic_cast<TPagamentoCompra&>(GetFinanceiro());
}

bool TPedidoCompra::Save() {
  // Id and state are taken before the save, so a failure anywhere in the transaction, the requests
  // included, leaves them as they were before Save.
  const int32_t idAnterior = IdPedido;
  const uint8_t estadoAnterior = State;
  bool gravado = false;
  try {
    zyl::RunInTransaction([&] {
      gravado = TPedido::Save();
      GerarSolicitacoesRestantes();
    });
  } catch (...) {
    IdPedido = idAnterior;
    State = estadoAnterior;
    throw;
  }
  return gravado;
}

void TPedidoCompra::GerarSolicitacoesRestantes() {
  for (TItemPedido& item : Itens()) {
    auto* linha = dynamic_cast<TItemPedidoCompra*>(&item);
    if (!linha) continue;
    TSolicitacaoCompra& solicitacao = linha->Solicitacao();
    // The request is attended before the difference test, so every line's existing request is
    // attended whether or not a remainder follows.
    if (solicitacao.IdSolicitacao > 0) solicitacao.Atender(IdPedido);
    const TProdutoComDiferenca* diferenca = produtosComDiferenca_->Localizar(item.IdProduto);
    if (!diferenca || diferenca->Desconsiderar || diferenca->Diferenca() == 0) continue;
    std::unique_ptr<TSolicitacaoCompra> restante = zyl::NewRecord<TSolicitacaoCompra>();
    // A line that attends no request asks for its own product.
    const bool semSolicitacao = solicitacao.IdProduto == 0;
    restante->IdProduto = semSolicitacao ? item.IdProduto : solicitacao.IdProduto;
    restante->Descricao = semSolicitacao ? item.GetDescricao() : solicitacao.Descricao;
    restante->IdVendedor = solicitacao.IdVendedor;
    // The sign is dropped: a difference of -4 and one of 4 both ask for 4 units.
    restante->Quantidade = std::abs(diferenca->Diferenca());
    restante->Observacao = "Restante que faltou no Pedido de Compra " + std::to_string(IdPedido);
    restante->Save();
  }
}

void TPedidoCompra::AssignTo(zyl::TActiveRecord& target) const {
  TPedido::AssignTo(target);
  auto* outro = dynamic_cast<TPedidoCompra*>(&target);
  // Skipping self-assignment matters, because adding to its own list while looping on Count()
  // would grow the list under the loop. Entries are appended to the target's list and do not
  // replace it.
  if (!outro || outro == this) return;
  for (int i = 0; i < produtosComDiferenca_->Count(); ++i)
    outro->produtosComDiferenca_->Add(produtosComDiferenca_->GetItem(i));
  outro->Forma_Pagamento = Forma_Pagamento;
}

void TPedidoCompra::GravarCamposExtras(zyl::IQueryBuilder& builder) {
  builder.SetValue("Forma_Pagamento", Forma_Pagamento);
}

void TPedidoCompra::CarregarCamposExtras(zyl::IDataSet& dataSet) {
  Forma_Pagamento = dataSet.FieldByName("Forma_Pagamento").AsString();
}

void TPedidoCompra::CarregarFinanceiro() {
  // Only an order without finance gets this. For example, a net total of 150.00 becomes the
  // payment's amount without financial entry.
  if (!MovimentaFinanceiro()) PrepararPagamento().SetValorSemFinanceiro(zyl::Currency::FromDouble(TotalLiquido()));
}

void TPedidoCompra::Finalizar() {
  // Only operation type 13 depends on finance. With finance, the base decides, which for type 13
  // gives 2 unless the order is already 3. Without finance, 3 is assigned directly, not through
  // SetStatus, so no movement registration runs here. Any other type stays pending.
  if (GetNaturezaOperacao().TipoOperacao != kTipoCompraInsumo)
    Status = kStatusPendente;
  else if (MovimentaFinanceiro())
    TPedido::Finalizar();
  else
    Status = kStatusRegistrado;
}

void TPedidoCompra::Cancelar(const std::string& motivo) {
  const uint8_t statusAnterior = Status;
  const std::string observacaoAnterior = Observacao;
  try {
    zyl::RunInTransaction([&] {
      TPedido::Cancelar(motivo);
      zyl::TQueryBuilder& builder = GetQueryBuilder();
      // The requests tied to this order in this company go back to status 'A' and lose their order
      // link, so they can be attended again.
      builder.Init(zyl::TQueryBuilderKind::Update, "TEstSolicitacao");
      builder.SetValue("Status", "A");
      builder.SetValue("IdPedido", 0);
      builder.Where("Empresa", Empresa);
      builder.Where("IdPedido", IdPedido);
      builder.Execute();
    });
  } catch (...) {
    // The base restores these when it fails itself. This covers a failure of the request update
    // after the base cancellation had already changed them.
    Status = statusAnterior;
    Observacao = observacaoAnterior;
    throw;
  }
}

void TPedidoCompra::GravarStatusRecebimento(uint8_t status) {
  // Writes only the header's status column. Callers set the in-memory Status after their
  // transaction returns.
  zyl::TQueryBuilder& builder = GetQueryBuilder();
  builder.Init(zyl::TQueryBuilderKind::Update, TableName());
  builder.SetValue("Status", status);
  builder.Where("Empresa", Empresa);
  builder.Where("IdPedido", IdPedido);
  builder.Execute();
}

void TPedidoCompra::ConcluirRecebimento() {
  zyl::RunInTransaction([this] {
    zyl::TQueryBuilder& builder = GetQueryBuilder();
    builder.Init(zyl::TQueryBuilderKind::Update, "TEstProdutoMovimento");
    // Every movement row of the order loses its on-order quantity in one statement.
    builder.SetValue("EstPedido", 0);
    builder.Where("Empresa", Empresa);
    builder.Where("IdPedido", IdPedido);
    builder.Execute();
    GravarStatusRecebimento(kStatusBaixado);
  });
  // Set only after the transaction returned, so a failure leaves the in-memory status as it was.
  Status = kStatusBaixado;
}

void TPedidoCompra::EstornarRecebimento() {
  zyl::RunInTransaction([this] {
    zyl::TQueryBuilder& builder = GetQueryBuilder();
    for (const TItemPedido& item : Itens()) {
      builder.Init(zyl::TQueryBuilderKind::Update, "TEstProdutoMovimento");
      // Each line's movement row, matched by IdMovimento, gets the line quantity back as on order.
      builder.SetValue("EstPedido", item.Qtde);
      builder.Where("Empresa", Empresa);
      builder.Where("IdPedido", IdPedido);
      builder.Where("IdMovimento", item.IdMovimento);
      builder.Execute();
    }
    GravarStatusRecebimento(kStatusPendente);
  });
  Status = kStatusPendente;
}

void TPedidoCompra::PrepararPagamentoCom(const std::string& nomeFornecedor) {
  TPagamentoCompra& pagamento = Pagamento();
  IFornecedor& fornecedor = GetFornecedor();
  pagamento.SetValor(zyl::Currency::FromDouble(TotalLiquido()));
  pagamento.SetIdPedido(IdPedido);
  pagamento.SetIdPessoa(IdFornecedor);
  pagamento.SetNomePessoa(nomeFornecedor);
  pagamento.SetSaldoCredito(fornecedor.SaldoCredito());
  // %.6d pads the id. For example, order 42 gives "Compra de Mercadoria Pedido nr: 000042 [name]".
  pagamento.SetHistorico(zyl::Format("Compra de Mercadoria Pedido nr: %.6d [%s]", IdPedido, nomeFornecedor));
}

IPagamento& TPedidoCompra::PrepararPagamento() {
  // The trade name, or else the name, is used here; the cash variant uses the name together with
  // the trade name.
  PrepararPagamentoCom(GetFornecedor().FantasiaOuNome());
  return Pagamento();
}

IPagamento& TPedidoCompra::PrepararPagamentoCaixa(zyl::TDateTime data) {
  PrepararPagamentoCom(GetFornecedor().NomeComFantasia());
  Pagamento().SetDataMovimento(data);
  return Pagamento();
}

}  // namespace vexa
