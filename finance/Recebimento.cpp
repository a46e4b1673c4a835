/*
 * Holds a receipt's means of payment in memory and totals them. TRecebimentoSobre accumulates
 * amounts per means, cheques, card transactions, store-credit installments and postings, and
 * subtracts the change kept in TTrocoRecebimento. Each adder and SetValorDinheiro set Modificado.
 * The template is compiled here for its two ports only.
 */
#include "finance/Recebimento.h"

#include "finance/FormasRegistro.h"
#include "foundation/util/DataDeTrabalho.h"
#include "foundation/util/Format.h"

namespace vexa {

namespace {

// Adds the Valor field of each item; an empty list gives the default Currency, the same value
// Clear uses as zero.
template <class T>
zyl::Currency Soma(const std::vector<T>& itens) {
  zyl::Currency total;
  for (const T& item : itens) total += item.Valor;
  return total;
}

}  // namespace

zyl::Currency TTrocoRecebimento::ValorTotal() const {
  return Lancamentos.Total() + DinheiroRegistradora + DinheiroCaixa + ValorCredito;
}

void TTrocoRecebimento::Clear() {
  DinheiroRegistradora = DinheiroCaixa = ValorCredito = zyl::Currency();
}

template <class Porta>
TRecebimentoSobre<Porta>::TRecebimentoSobre(uint8_t tipoOrigem)
    : TFinanceiroSobre<Porta>(tipoOrigem), DataLancamento(zyl::DataDeTrabalho()) {}

template <class Porta>
zyl::Currency TRecebimentoSobre<Porta>::ValorTotal() const {
  // Both cash fields are summed whatever UsaRegistradora says, although SetValorDinheiro writes
  // only one of them. Example: 100 cash into the box, 50 by card and 20 of change in cash give
  // 130.
  return ValorDinheiroCaixa + ValorDinheiroRegistradora + GetTotalCheques() + GetTotalCartao() + lancamentos_.Total() +
         GetTotalCrediario() + ValorConvenio + ValorCreditoUtilizado + ValorValeTroco + ValorTicket +
         this->ValorSemFinanceiro + this->ValorOutros - Troco.ValorTotal();
}

template <class Porta>
std::string TRecebimentoSobre<Porta>::Historico() const {
  return HistoricoCliente();
}

template <class Porta>
std::string TRecebimentoSobre<Porta>::HistoricoCliente() const {
  return zyl::Format("%s CLIENTE: %.5d-%s", this->DescricaoOrigem(), cliente_.IdCliente, cliente_.Nome);
}

template <class Porta>
void TRecebimentoSobre<Porta>::FillRegistro(TFormaRegistro& forma) {
  forma.IdPedido = IdPedido;
}

template <class Porta>
void TRecebimentoSobre<Porta>::Clear() {
  TFinanceiroSobre<Porta>::Clear();
  ValorDinheiroCaixa = ValorDinheiroRegistradora = zyl::Currency();
  ValorCreditoUtilizado = ValorValeTroco = ValorTicket = ValorConvenio = zyl::Currency();
  this->ValorSemFinanceiro = zyl::Currency();
  cheques_.clear();
  cartoes_.clear();
  crediario_.clear();
  lancamentos_ = TTransacoesFinanceiras();
  Troco.Clear();
}

template <class Porta>
zyl::Currency TRecebimentoSobre<Porta>::GetValorDinheiro() const {
  // Reads the field UsaRegistradora picks at the time of the call, so switching the flag after a
  // set exposes the other field's older value.
  return this->UsaRegistradora ? ValorDinheiroRegistradora : ValorDinheiroCaixa;
}

template <class Porta>
void TRecebimentoSobre<Porta>::SetValorDinheiro(zyl::Currency valor) {
  (this->UsaRegistradora ? ValorDinheiroRegistradora : ValorDinheiroCaixa) = valor;
  Modificado = true;
}

template <class Porta>
void TRecebimentoSobre<Porta>::AdicionarCheque(const TChequeRecebido& cheque) {
  cheques_.push_back(cheque);
  Modificado = true;
}

template <class Porta>
zyl::Currency TRecebimentoSobre<Porta>::GetTotalCheques() const {
  return Soma(cheques_);
}

template <class Porta>
void TRecebimentoSobre<Porta>::AdicionarTransacaoCartao(const TTransacaoCartao& transacao) {
  cartoes_.push_back(transacao);
  Modificado = true;
}

template <class Porta>
zyl::Currency TRecebimentoSobre<Porta>::GetTotalCartao() const {
  return Soma(cartoes_);
}

template <class Porta>
void TRecebimentoSobre<Porta>::AdicionarParcelaCrediario(zyl::Currency valor, zyl::TDateTime vencimento) {
  // Installments are numbered by order of addition: the first gets 1, and a third one added gets
  // 3.
  crediario_.push_back({static_cast<int>(crediario_.size()) + 1, valor, vencimento});
  Modificado = true;
}

template <class Porta>
zyl::Currency TRecebimentoSobre<Porta>::GetTotalCrediario() const {
  return Soma(crediario_);
}

template <class Porta>
void TRecebimentoSobre<Porta>::CarregarFormasDoRegistro(int32_t idRegistro) {
  Clear();
  (void)idRegistro;
}

// The member definitions live only in this file, so only these two instantiations can be used
// elsewhere; the header declares them extern.
template class TRecebimentoSobre<IRecebimento>;
template class TRecebimentoSobre<IRecebimentoPedido>;

}  // namespace vexa
