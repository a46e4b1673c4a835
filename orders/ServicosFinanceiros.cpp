/*
 * Holds the process-wide finance registry, a function-local static built on first use, and helpers
 * that read it: the cheque kind by due date, the holder data taken from a customer, and a new
 * order receipt bound to its order.
 */
#include "orders/ServicosFinanceiros.h"

#include "catalog/parties/Cliente.h"
#include "foundation/util/Clock.h"
#include "foundation/util/Exception.h"

#include <algorithm>

#include <string>

namespace vexa {

TServicosFinanceiros& ServicosFinanceiros() {
  static TServicosFinanceiros servicos;
  return servicos;
}

// The comparison is strict, so a due moment equal to Today() gives 'V' and any later one gives
// 'P'.
char TipoChequePorVencimento(zyl::TDateTime vencimento) {
  return vencimento > zyl::Today() ? 'P' : 'V';
}

void TChequeRecebido::SetVencimento(zyl::TDateTime vencimento) {
  Vencimento = vencimento;
  Situacao = TipoChequePorVencimento(vencimento);
}

void TChequeRecebido::DefinirTitularCliente(const TCliente& cliente) {
  Titular = CriarClienteRec(cliente.IdCliente, cliente.Nome, cliente.CpfCnpj);
  // A physical person gives its RG number, any other kind of person its IE.
  TitularRGIE = cliente.TipoPessoa == TTipoPessoa::tpFisica ? cliente.RG.Numero : cliente.IE;
  const TEndereco& endereco = cliente.GetEnderecoPrincipal();
  TitularTelefone = endereco.Telefone.empty() ? endereco.Celular : endereco.Telefone;
}

std::unique_ptr<IRecebimentoPedido> NovoRecebimentoPedido(int32_t idPedido) {
  // ServicoFinanceiro throws, naming the factory, when none is registered, so the call never runs
  // on an empty function.
  std::unique_ptr<IRecebimentoPedido> recebimento =
      ServicoFinanceiro(ServicosFinanceiros().CriarRecebimentoPedido, "CriarRecebimentoPedido")();
  recebimento->SetIdPedido(idPedido);
  return recebimento;
}

namespace detail {

// Every missing service reaches this, so the message always starts with the same text followed by
// the name.
[[noreturn]] void ServicoFinanceiroAusente(const char* nome) {
  throw zyl::ZylException(std::string("Serviço financeiro não registrado: ") + nome);
}

}  // namespace detail

}  // namespace vexa
