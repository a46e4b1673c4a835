/*
 * Implements the receipt of a purchase return, built on the general receipt. Its total adds three
 * extra amounts to the receipt's own, and Validate rejects any total not above zero. Save
 * validates, writes the base receipt, then writes one form line for each extra amount that
 * applies. A granted credit also creates a supplier credit movement whose description is this
 * receipt's history text. Clear and Copiar keep the three amounts in step with the base receipt's
 * state.
 */
#include "finance/payables/RecebimentoDevolucao.h"

#include "finance/payables/CreditoFornecedorMovimento.h"
#include "foundation/data/ActiveRecord.h"
#include "foundation/util/Exception.h"
#include "foundation/util/Format.h"

namespace vexa {

TRecebimentoDevolucao::TRecebimentoDevolucao() : TRecebimento(kOrigemDevolucaoCompra) {}

void TRecebimentoDevolucao::Validate() const {
  // The check uses the combined total, so amounts that cancel out still fail. For example, a base
  // of 100 with -100 abated sums to 0 and throws.
  if (ValorTotal() <= zyl::Currency()) throw zyl::EValidationError("Nenhum valor foi informado!");
}

zyl::Currency TRecebimentoDevolucao::ValorTotal() const {
  return TRecebimento::ValorTotal() + ValorParcelasAbatidas + ValorSemMovimento + ValorCreditoConcedido;
}

std::string TRecebimentoDevolucao::Historico() const {
  return zyl::Format("Devolução de compra nr: %.6d da Nota de entrada nr: %.6d [%s]", IdPedido, Nota, NomeFornecedor);
}

std::string TRecebimentoDevolucao::HistoricoFornecedor() const {
  return zyl::Format("%s FORNECEDOR: %.5d-%s", DescricaoOrigem(), IdFornecedor, NomeFornecedor);
}

bool TRecebimentoDevolucao::Save() {
  // Validation runs first, so an invalid total throws before any row is written.
  Validate();
  TRecebimento::Save();
  // This line and the next test for non-zero, so negative amounts are written too; the credit
  // below is written only when above zero.
  if (ValorSemMovimento != zyl::Currency()) GravarFormaRegistro(11, 17, "Sem Movimento financeiro", ValorSemMovimento);
  if (ValorParcelasAbatidas != zyl::Currency()) GravarFormaRegistro(8, 14, "Parcelas abatidas", ValorParcelasAbatidas);
  if (ValorCreditoConcedido > zyl::Currency()) {
    GravarFormaRegistro(5, 11, "Crédito concedido", ValorCreditoConcedido);
    // IdBaixa and IdRegistro are read after the base Save, so the movement carries whatever values
    // that call left in them.
    std::unique_ptr<TCreditoFornecedorMovimento> movimento = zyl::NewRecord<TCreditoFornecedorMovimento>();
    movimento->TipoMovimento = kCreditoFornecedorDevolucaoCompra;
    movimento->IdFornecedor = IdFornecedor;
    movimento->Valor = ValorCreditoConcedido;
    movimento->IdBaixa = IdRecBaixa;
    movimento->IdRegistro = IdRegistro;
    movimento->Descricao = Historico();
    movimento->Save();
  }
  return true;
}

void TRecebimentoDevolucao::Clear() {
  TRecebimento::Clear();
  ValorSemMovimento = ValorParcelasAbatidas = ValorCreditoConcedido = zyl::Currency();
}

std::unique_ptr<IRecebimentoDevolucao> TRecebimentoDevolucao::Copiar() const {
  auto copia = std::make_unique<TRecebimentoDevolucao>();
  // AssignRecebimento copies only the base receipt's part; the lines below copy the fields this
  // class adds.
  copia->AssignRecebimento(*this);
  copia->ValorSemMovimento = ValorSemMovimento;
  copia->ValorParcelasAbatidas = ValorParcelasAbatidas;
  copia->ValorCreditoConcedido = ValorCreditoConcedido;
  copia->Nota = Nota;
  copia->NomeFornecedor = NomeFornecedor;
  return copia;
}

}  // namespace vexa
