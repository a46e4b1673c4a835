/*
 * Saves a purchase return and its financial part, and cancels it. Save writes the delivered
 * quantities, deletes the dependent rows, then writes the header, the finance and the lines in one
 * transaction. GravarFinanceiro saves the register entry before the receipt, because the receipt
 * needs that entry's id, period and date. The receipt is built once and cached until Initialize or
 * Limpar drops it. Cancelar sends the invoice through the fiscal services before any row changes,
 * then reverses the receipt and cancels the order in one transaction.
 */
#include "orders/kinds/DevolucaoCompra.h"

#include "foundation/data/ThreadConnectionPool.h"
#include "orders/ServicosFiscais.h"

namespace vexa {

namespace {

// Each call asks the financial services for a new, separate receipt: GetRecebimento caches one,
// while Cancelar uses a throwaway one only to reverse.
std::unique_ptr<IRecebimentoDevolucao> NovoRecebimentoDevolucao() {
  return ServicoFinanceiro(ServicosFinanceiros().CriarRecebimentoDevolucao, "CriarRecebimentoDevolucao")();
}

}  // namespace

TDevolucaoCompra::~TDevolucaoCompra() = default;

void TDevolucaoCompra::Initialize() {
  TPedidoVenda::Initialize();
  TipoVenda = tvDevolucaoCompra;
  contaPagar_ = ServicoFinanceiro(ServicosFinanceiros().CriarContaPagar, "CriarContaPagar")(kTipoContaPagar);
  registro_ =
      ServicoFinanceiro(ServicosFinanceiros().CriarRegistroFinanceiro, "CriarRegistroFinanceiro")(kTipoRegistro);
  // Dropped so that the next GetRecebimento builds a receipt from the payable made just above, not
  // from an earlier one.
  recebimento_.reset();
}

void TDevolucaoCompra::Limpar() {
  // The order's Limpar runs Initialize, which gives the new payable and register entry.
  TPedidoVenda::Limpar();
  recebimento_.reset();
}

bool TDevolucaoCompra::Save() {
  // GravarFinanceiro overwrites IdRegistro inside the transaction. If anything throws, the rows
  // are rolled back, so the old id is put back to match what is stored and the error is rethrown.
  const int32_t registroAnterior = IdRegistro;
  try {
    GravarEmTransacao([this] {
      Itens().AtualizarQtdeEntregue();
      ExcluirDependentes();
      GravarCabecalho();
      // Finance comes after the header because it updates the header row with the new entry's id.
      GravarFinanceiro();
      Itens().GravarComTributos();
    });
  } catch (...) {
    IdRegistro = registroAnterior;
    throw;
  }
  return true;
}

void TDevolucaoCompra::GravarFinanceiro() {
  // With a nature that does not move finance, no payable, register entry or receipt is written.
  if (!MovimentaFinanceiro()) return;
  TPedidoVenda::GravarFinanceiro();
  contaPagar_->GravarParcelasCanceladas();
  IRecebimentoDevolucao& recebimento = GetRecebimento();
  // The entry takes the receipt's total. On first use that total is the payable's amount, because
  // GetRecebimento seeds the receipt with it.
  registro_->SetValor(recebimento.ValorTotal());
  registro_->Save();
  // Read only after Save, because the entry's id comes from saving it.
  IdRegistro = registro_->GetIdRegistro();
  // The header was written before the entry existed; the cancellation reverses the entry it names.
  zyl::TQueryBuilder& builder = GetQueryBuilder();
  builder.Init(zyl::TQueryBuilderKind::Update, TableName());
  builder.SetValue("IdRegistro", IdRegistro);
  builder.Where("Empresa", Empresa);
  builder.Where("IdPedido", IdPedido);
  builder.Execute();
  // The receipt is filled last, because its register id, period and date come from the entry saved
  // just above.
  recebimento.SetIdPedido(IdPedido);
  recebimento.SetNota(Nota);
  recebimento.SetIdRegistro(IdRegistro);
  recebimento.SetIdPeriodo(registro_->GetIdPeriodo());
  recebimento.SetData(registro_->GetData());
  recebimento.SetIdFornecedor(IdFornecedor);
  recebimento.Save();
}

IRecebimentoDevolucao& TDevolucaoCompra::GetRecebimento() {
  // Built lazily. The values are copied at creation, so later changes to the payable's amount or
  // IdRegistro only reach the receipt through the setters in GravarFinanceiro.
  if (!recebimento_) {
    recebimento_ = NovoRecebimentoDevolucao();
    recebimento_->SetValor(contaPagar_->GetValor());
    recebimento_->SetIdRegistro(IdRegistro);
    recebimento_->SetNomeFornecedor(GetFornecedor().GetNome());
  }
  return *recebimento_;
}

void TDevolucaoCompra::Cancelar(const std::string& motivo) {
  // An order that may not be cancelled is refused before its invoice is touched.
  if (!PodeCancelar(Status, GetNaturezaOperacao().TipoOperacao, MovimentaFinanceiro())) {
    TPedidoVenda::Cancelar(motivo);
    return;
  }
  // Only an order with an electronic invoice id above 0 goes to the fiscal service. A false answer
  // ends the cancellation with nothing written.
  if (IdNotaEletronica > 0) {
    std::unique_ptr<IDocumentoFiscal> nota =
        ServicoFiscal(ServicosFiscais().CarregarNota, "CarregarNota")(IdNotaEletronica);
    if (!ServicoFiscal(ServicosFiscais().CancelarOuInutilizarNotaPedido, "CancelarOuInutilizarNotaPedido")(*nota))
      return;
  }
  // The reversal and the order's cancellation commit or fail together.
  zyl::RunInTransaction([&] {
    if (MovimentaFinanceiro()) {
      // A new receipt that carries only the register id is enough to reverse it. The cached
      // receipt is not used.
      std::unique_ptr<IRecebimentoDevolucao> recebimento = NovoRecebimentoDevolucao();
      recebimento->SetIdRegistro(IdRegistro);
      recebimento->Estornar();
    }
    TPedidoVenda::Cancelar(motivo);
  });
}

void TDevolucaoCompra::AssignTo(zyl::TActiveRecord& target) const {
  TPedidoVenda::AssignTo(target);
  auto* outra = dynamic_cast<TDevolucaoCompra*>(&target);
  // Nothing more is copied when the target is not a purchase return or is this object itself.
  if (!outra || outra == this) return;
  // Without a receipt here, the target keeps its own receipt. The register entry is never copied.
  if (recebimento_) outra->recebimento_ = recebimento_->Copiar();
  outra->contaPagar_ = contaPagar_->Copiar();
}

}  // namespace vexa
