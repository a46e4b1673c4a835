/*
 * Fills the ServicosFinanceiros() table and the EscritasLancamento() writers with the concrete
 * finance classes. Code that sees only the interfaces can then create receipts, payments,
 * payables, bank slips and credit movements. RegistrarServicosFinanceiros sets the receipt slots
 * itself and calls three helpers for the rest. Each slot is assigned exactly once across all four
 * functions, so the order of the helper calls does not matter, and a second call only assigns the
 * same functions again.
 */
#include "finance/RegistroServicosFinanceiros.h"

#include "finance/cash/Financeiro.h"
#include "finance/cash/FormasRegistro.h"
#include "finance/cash/RegistroFinanceiro.h"
#include "finance/ledger/GerAuditoria.h"
#include "finance/ledger/TransacaoFinanceira.h"
#include "finance/payables/ContaPagar.h"
#include "finance/payables/Fornecedor.h"
#include "finance/payables/LancamentoColaborador.h"
#include "finance/payables/Pagamento.h"
#include "finance/payables/RecebimentoDevolucao.h"
#include "finance/receivables/BaixaDeContaReceber.h"
#include "finance/receivables/Boleto.h"
#include "finance/receivables/CreditoPessoa.h"
#include "finance/receivables/ParcelaReceber.h"
#include "finance/receivables/Parcelamento.h"
#include "finance/receivables/RecebimentoPedido.h"

namespace vexa {

namespace {

// Payments, suppliers and credit movements, for orders and for the postings' side records.
void RegistrarPagamentosECreditos() {
  TServicosFinanceiros& servicos = ServicosFinanceiros();
  servicos.CriarPagamento = [](uint8_t tipo) -> std::unique_ptr<IPagamento> {
    return std::make_unique<TPagamento>(tipo);
  };
  servicos.CriarFornecedor = []() -> std::unique_ptr<IFornecedor> { return zyl::NewRecord<TFornecedor>(); };
  // The movement is turned into a credit record and saved at once; nothing is returned to the
  // caller.
  servicos.GravarCreditoPessoa = [](const TMovimentoCreditoPessoa& movimento) {
    TCreditoPessoa::CreateDoMovimento(movimento)->Save();
  };
  // The customer, register entry, posting and receipt ids come from the posting, which ties the
  // credit to it; the kind, amount and text come from the caller.
  EscritasLancamento().CreditoCliente = [](const TTransacaoFinanceira& lancamento, uint8_t tipo, zyl::Currency valor,
                                           const std::string& descricao) {
    std::unique_ptr<TCreditoPessoa> credito = zyl::NewRecord<TCreditoPessoa>(tipo);
    credito->IdCliente = lancamento.IdCliente();
    credito->Valor = valor;
    credito->IdRegistro = lancamento.IdRegistro;
    credito->IdCtaLancamento = lancamento.IdLancamento;
    credito->IdRecibo = lancamento.IdRecibo;
    credito->Descricao = descricao;
    credito->Save();
  };
}

// Settlements of receivables, bank slips and the audit trail.
TDadosBoleto DadosDoBoleto(const TBoleto& boleto) {
  // Copies the five fields the interface needs, so callers get a plain value instead of the
  // record.
  return TDadosBoleto{boleto.IdBoleto, boleto.IdParcela, boleto.IdTipoDocumento, boleto.Situacao, boleto.Valor};
}

void RegistrarBaixasBoletosEAuditoria() {
  TServicosFinanceiros& servicos = ServicosFinanceiros();
  servicos.CriarBaixaDeContaReceber = []() -> std::unique_ptr<IBaixaDeContaReceber> {
    return zyl::NewRecord<TBaixaDeContaReceber>();
  };
  servicos.LocalizarBoletoAtivoDaParcela = [](int32_t empresa, int32_t idParcela,
                                              int32_t idTipoDocumento) -> std::optional<TDadosBoleto> {
    const std::unique_ptr<TBoleto> boleto = TBoleto::LocalizarAtivoDaParcela(empresa, idParcela, idTipoDocumento);
    // An installment with no active slip gives an empty optional rather than an error.
    if (!boleto) return std::nullopt;
    return DadosDoBoleto(*boleto);
  };
  servicos.CancelarBoleto = [](const TDadosBoleto& dados) {
    auto boleto = zyl::NewRecord<TBoleto>();
    // Only the id is taken from the data; the record is reloaded before it is cancelled.
    boleto->Load(dados.IdBoleto);
    boleto->Cancelar();
  };
  servicos.GerarBoletoParaParcela = [](int32_t idParcela, int32_t idTipoDocumento) {
    return DadosDoBoleto(*TBoleto::GerarParaParcela(idParcela, idTipoDocumento));
  };
  servicos.RegistrarAuditoria = TGerAuditoria::RegistrarAuditoria;
}

// Payables, for the purchase kinds, and the postings' expense payables and employee postings.
void RegistrarContasPagar() {
  ServicosFinanceiros().CriarContaPagar = [](uint8_t tipo) -> std::unique_ptr<IContaPagar> {
    return zyl::NewRecord<TContaPagar>(static_cast<int8_t>(tipo));
  };
  EscritasLancamento().DespesaFornecedor = TContaPagar::GravarDespesaDoLancamento;
  EscritasLancamento().LancamentoColaborador = TLancamentoColaborador::GravarDoLancamentoConta;
}

}  // namespace

void RegistrarServicosFinanceiros() {
  TServicosFinanceiros& servicos = ServicosFinanceiros();
  servicos.CriarRecebimento = [](uint8_t origem) -> std::unique_ptr<IFinanceiro> {
    // Dispatch on origin: kOrigemRegistroPedido gives an order receipt, kOrigemDevolucaoCompra
    // gives a return receipt, and any other value, 0 included, gives a plain TRecebimento of that
    // origin.
    if (origem == kOrigemRegistroPedido) return std::make_unique<TRecebimentoPedido>();
    // The return receipt holds a financial base through each of its two ports; either one will do.
    if (origem == kOrigemDevolucaoCompra)
      return std::unique_ptr<IRecebimentoDevolucao>(std::make_unique<TRecebimentoDevolucao>());
    return std::make_unique<TRecebimento>(origem);
  };
  servicos.CriarRecebimentoPedido = []() -> std::unique_ptr<IRecebimentoPedido> {
    return std::make_unique<TRecebimentoPedido>();
  };
  servicos.CriarRecebimentoSimples = []() -> std::unique_ptr<IRecebimento> {
    // Origin 0 is used for the plain receipt that callers create without naming an origin.
    return std::make_unique<TRecebimento>(0);
  };
  servicos.CriarRecebimentoDevolucao = []() -> std::unique_ptr<IRecebimentoDevolucao> {
    return std::make_unique<TRecebimentoDevolucao>();
  };
  servicos.CriarFinanceiroSimples = []() -> std::unique_ptr<IFinanceiro> {
    return std::make_unique<TFinanceiroSimples>();
  };
  servicos.CriarParcelamento = [](const TCondicaoPagto& condicao) -> std::unique_ptr<IParcelamento> {
    return std::make_unique<TParcelamento>(condicao);
  };
  servicos.TotaisFormasRegistroPorTipo = TotaisFormasRegistroPorTipo;
  servicos.LocalizarParcelaReceber = [](int32_t idParcela) -> std::optional<TDadosParcelaReceber> {
    const std::unique_ptr<TParcelaReceber> parcela = TParcelaReceber::LocalizarPorId(idParcela);
    // An unknown installment id gives an empty optional; otherwise six fields are copied out of
    // the record.
    if (!parcela) return std::nullopt;
    return TDadosParcelaReceber{parcela->IdParcela, parcela->IdDocumento, parcela->IdTipoDocumento,
                                parcela->IdPedido,  parcela->Valor,       parcela->ValorPendente};
  };
  servicos.CriarRegistroFinanceiro = [](uint8_t tipo) -> std::unique_ptr<IRegistroFinanceiro> {
    return zyl::NewRecord<TRegistroFinanceiro>(tipo);
  };
  RegistrarPagamentosECreditos();
  RegistrarBaixasBoletosEAuditoria();
  RegistrarContasPagar();
}

}  // namespace vexa
