/*
 * Fills in the sales-return refund's hooks and its abatement flow. The constructor makes the base
 * payment of origin 2 and a receivables settlement tagged with the return origin. The three
 * amounts add to the payment total through ValorAdicional and become negative form lines in
 * RegistrarCreditoFornecedor and AposGravar. The credit also writes a customer credit movement.
 * AbaterParcelas runs on its own at registration: it writes the settlement, then calls
 * RegerarBoleto for each instalment left partly settled with something still pending.
 */
#include "orders/kinds/PagamentoDevolucao.h"

#include "foundation/data/SessaoAtiva.h"
#include "foundation/log/Log.h"
#include "foundation/util/Numbers.h"

namespace vexa {

namespace {

// Codes of the payment-form lines (form, value kind).
constexpr uint8_t kFormaCredito = 5;
constexpr uint8_t kValorCredito = 11;
constexpr uint8_t kFormaAbatimento = 8;
constexpr uint8_t kValorAbatimento = 14;
constexpr uint8_t kFormaSemMovimento = 11;
constexpr uint8_t kValorSemMovimento = 17;
// A customer credit movement that grants credit.
constexpr uint8_t kCreditoConcedido = 1;

double EmCentavos(zyl::Currency valor) {
  return zyl::RoundABNT(valor.ToDouble(), 2);
}

bool BoletoSubstituivel(uint8_t situacao) {
  return situacao == 0 || situacao == 2 || situacao == 7;
}

}  // namespace

TPagamentoDevolucao::TPagamentoDevolucao()
    : TPagamentoPedido(kTipoOrigem),
      baixa_(ServicoFinanceiro(ServicosFinanceiros().CriarBaixaDeContaReceber, "CriarBaixaDeContaReceber")()) {
  baixa_->SetOrigem(kOrigemBaixa);
}

TPagamentoDevolucao::~TPagamentoDevolucao() = default;

void TPagamentoDevolucao::Clear() {
  TPagamentoPedido::Clear();
  ValorCredito = ValorAbatimento = ValorSemMovimento = zyl::Currency();
}

zyl::Currency TPagamentoDevolucao::ValorAdicional() const {
  // The credit granted takes the place of finance's supplier credit, which its total counts.
  return ValorCredito + ValorAbatimento + ValorSemMovimento;
}

bool TPagamentoDevolucao::RegistrarCreditoFornecedor(IPagamento& pagamento) {
  // A zero or negative credit writes no form line and no movement, and the call still returns
  // true.
  if (ValorCredito <= zyl::Currency()) return true;
  // The form line carries the credit negated, while the movement below records it as a positive
  // amount.
  pagamento.GravarFormaRegistro(kFormaCredito, kValorCredito, "Crédito concedido ao cliente", -ValorCredito);
  TMovimentoCreditoPessoa movimento;
  movimento.TipoMovimento = kCreditoConcedido;
  movimento.IdPessoa = pagamento.GetIdPessoa();
  movimento.Valor = ValorCredito;
  movimento.IdRegistro = pagamento.GetIdRegistro();
  movimento.IdPedido = pagamento.GetIdPedido();
  // The movement's description is a fixed prefix followed by the payment's history text.
  movimento.Descricao = "Crédito concedido, " + pagamento.GetHistorico();
  ServicoFinanceiro(ServicosFinanceiros().GravarCreditoPessoa, "GravarCreditoPessoa")(movimento);
  return true;
}

void TPagamentoDevolucao::AposGravar(IPagamento&) {
  // The amount with no movement goes first, then the abatement. Each is posted whenever it is
  // non-zero, so a negative amount is posted too, unlike the credit.
  GravarSemMovimento();
  GravarAbatimento();
}

void TPagamentoDevolucao::GravarSemMovimento() {
  if (ValorSemMovimento != zyl::Currency())
    GravarFormaRegistro(kFormaSemMovimento, kValorSemMovimento, "Sem Movimento financeiro", -ValorSemMovimento);
}

void TPagamentoDevolucao::GravarAbatimento() {
  if (ValorAbatimento != zyl::Currency())
    GravarFormaRegistro(kFormaAbatimento, kValorAbatimento, "Parcelas abatidas", -ValorAbatimento);
}

void TPagamentoDevolucao::AbaterParcelas() {
  zyl::Log("Devolução de Venda\r\nAbatendo parcelas...");
  // The settlement takes the payment's register entry before it is written.
  baixa_->SetIdRegistro(GetIdRegistro());
  baixa_->GravarBaixa();
  // Only instalments left partial with more than 0.00 pending after rounding get a new boleto.
  for (const TParcelaBaixada& parcela : baixa_->GetParcelasBaixadas())
    if (parcela.Parcial && EmCentavos(parcela.ValorPendente) > 0) RegerarBoleto(parcela.IdParcela);
}

void RegerarBoleto(int32_t idParcela) {
  const TServicosFinanceiros& servicos = ServicosFinanceiros();
  const std::optional<TDadosParcelaReceber> parcela =
      ServicoFinanceiro(servicos.LocalizarParcelaReceber, "LocalizarParcelaReceber")(idParcela);
  // The instalment is read again instead of using the settlement's figure. A missing instalment,
  // or one with 0.00 pending, stops here.
  if (!parcela || EmCentavos(parcela->ValorPendente) <= 0) return;
  const std::optional<TDadosBoleto> boleto =
      ServicoFinanceiro(servicos.LocalizarBoletoAtivoDaParcela, "LocalizarBoletoAtivoDaParcela")(
          zyl::IdEmpresaSessao(), idParcela, parcela->IdTipoDocumento);
  if (!boleto || !BoletoSubstituivel(boleto->Situacao)) return;
  // A match to the cent keeps the boleto: a boleto of 150.00 against 150.004 pending rounds alike
  // and stays. A boleto of 150.00 against 90.00 pending is cancelled and a new one is generated.
  if (EmCentavos(boleto->Valor) == EmCentavos(parcela->ValorPendente)) return;
  // The old boleto is cancelled before a new one is generated for the same instalment and document
  // type.
  ServicoFinanceiro(servicos.CancelarBoleto, "CancelarBoleto")(*boleto);
  ServicoFinanceiro(servicos.GerarBoletoParaParcela, "GerarBoletoParaParcela")(idParcela, parcela->IdTipoDocumento);
}

}  // namespace vexa
