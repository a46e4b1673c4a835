/*
 * Writes a withdrawal or supply and reverses one. Save first saves a TRegistroFinanceiro to get
 * the entry id. On that id it then hangs the payment-form lines, one cheque movement per cheque
 * (each tied to its line's id) and one ledger posting on IdConta. Cancelar finds the postings and
 * cheques again by the entry id. Initialize must run before ValorTotal, Validate, Save or Cheques,
 * since it creates the cheque collection they dereference.
 */
#include "finance/cash/SangriaSuprimento.h"

#include "finance/cash/FormasRegistro.h"
#include "finance/cash/RegistroFinanceiro.h"
#include "finance/ledger/TransacaoFinanceira.h"
#include "finance/ledger/TransacoesFinanceiras.h"
#include "foundation/data/Parametros.h"
#include "foundation/util/Clock.h"
#include "foundation/util/Exception.h"

namespace vexa {

namespace {

constexpr uint8_t kValorDinheiro = 1;
constexpr uint8_t kFormaCheque = 2;
constexpr uint8_t kValorChequeAVista = 3;
constexpr uint8_t kValorChequeAPrazo = 4;
constexpr uint8_t kMovSangriaAVista = 11;
constexpr uint8_t kMovSangriaAPrazo = 12;
constexpr uint8_t kMovCancelamentoSangria = 35;
constexpr uint8_t kUltimoLugarDisponivel = 2;

// Any kind other than kRegistroSuprimento reads the withdrawal operation parameter. Save and
// Cancelar both call this, so a cancelled posting keeps its operation and only its text and side
// change.
int32_t OperacaoDoTipo(uint8_t tipo) {
  return zyl::ValorParametro(tipo == kRegistroSuprimento ? zyl::TParametroEnum::RegOperacaoSuprimento
                                                         : zyl::TParametroEnum::RegOperacaoSangria)
      .AsInteger();
}

// A line of the entry; returns its id.
int32_t GravarLinha(int32_t idRegistro, uint8_t tipoForma, uint8_t tipoValor, const std::string& descricao,
                    zyl::Currency valor, int32_t idCheque = 0) {
  // The id is filled by Save, so it is read only after the write; cash lines pass idCheque 0.
  std::unique_ptr<TFormaRegistro> forma = zyl::NewRecord<TFormaRegistro>();
  forma->IdRegistro = idRegistro;
  forma->TipoForma = tipoForma;
  forma->TipoValor = tipoValor;
  forma->Descricao = descricao;
  forma->Valor = valor;
  forma->IdCheque = idCheque;
  forma->Save();
  return forma->IdRegistroForma;
}

}  // namespace

void TSangriaSuprimento::Initialize() {
  Data = zyl::Now();
  IdConta = zyl::ValorParametro(zyl::TParametroEnum::GerCaixaPadrao).AsInteger();
  cheques_ = zyl::NewCollection<TCheques>();
}

zyl::Currency TSangriaSuprimento::ValorTotal() const {
  if (Tipo == kRegistroSuprimento) return Valor;
  // Amounts carry four decimals; the entry is in cents.
  const zyl::Currency total = Valor + cheques_->Total;
  // Integer division truncates toward zero, so adding 50 with the amount's sign first rounds half
  // away from zero. For example, 12.3456 is 123456; plus 50 is 123506; /100*100 gives 123500, that
  // is 12.35. Likewise -12.3456 gives -12.35.
  return zyl::Currency::FromScaled((total.Scaled() + (total.Scaled() >= 0 ? 50 : -50)) / 100 * 100);
}

bool TSangriaSuprimento::Validate() {
  GetErrors().Clear();
  // Goes through ValorTotal, so a withdrawal of 0.0040 rounds to 0.00 and is refused.
  if (ValorTotal() <= zyl::Currency()) GetErrors().Add("Informe o valor da operação");
  return GetErrors().Count() == 0;
}

bool TSangriaSuprimento::Save() {
  CheckValid();
  const bool sangria = Tipo != kRegistroSuprimento;

  // The entry is saved before anything else because its new id is what the lines, movements and
  // posting point to.
  std::unique_ptr<TRegistroFinanceiro> registro = zyl::NewRecord<TRegistroFinanceiro>(Tipo);
  registro->IdPeriodo = IdPeriodo;
  registro->Valor = ValorTotal();
  registro->Descricao = Descricao;
  registro->Save();
  IdRegistro = registro->IdRegistro;

  // A withdrawal writes its amounts negative on the lines, a supply positive.
  if (Valor > zyl::Currency())
    GravarLinha(IdRegistro, kFormaDinheiro, kValorDinheiro, sangria ? "Sangria em dinheiro" : "Suprimento em dinheiro",
                sangria ? -Valor : Valor);

  for (TCheque& cheque : *cheques_) {
    const bool aVista = cheque.Tipo == "V";
    const int32_t idForma = GravarLinha(IdRegistro, kFormaCheque, aVista ? kValorChequeAVista : kValorChequeAPrazo,
                                        aVista ? "Sangria de cheque a vista" : "Sangria de cheque a prazo",
                                        sangria ? -cheque.Valor : cheque.Valor, cheque.IdCheque);
    std::unique_ptr<TMovimentoCheque> movimento =
        zyl::NewRecord<TMovimentoCheque>(aVista ? kMovSangriaAVista : kMovSangriaAPrazo, &cheque);
    movimento->IdConta = IdConta;
    movimento->IdPeriodo = IdPeriodo;
    movimento->IdRegistro = IdRegistro;
    movimento->IdRegistroForma = idForma;
    movimento->Historico = "Transf de cheque através de sangria";
    movimento->Save();
    // Only the in-memory cheque takes the movement's id and the place that movement kind leads to.
    cheque.IdUltimoMovimento = movimento->IdMovimento;
    cheque.Localizacao = movimento->Tipo().Localizacao;
  }

  std::unique_ptr<TTransacaoFinanceira> lancamento = zyl::NewRecord<TTransacaoFinanceira>();
  lancamento->SetIdConta(IdConta);
  lancamento->IdPeriodo = IdPeriodo;
  lancamento->IdRegistro = IdRegistro;
  lancamento->SetComplemento(Descricao);
  lancamento->Origem = kOrigemLancamentoRegistradora;
  lancamento->Data = Data;
  lancamento->SetIdOperacao(OperacaoDoTipo(Tipo));
  // A withdrawal posts as 'C' and a supply as 'D'; Cancelar writes the opposite side on the same
  // postings.
  lancamento->Tipo = sangria ? 'C' : 'D';
  lancamento->SetDinheiro(Valor);
  // Only a withdrawal carries the cheque total into the posting.
  if (sangria) lancamento->SetCheque(cheques_->Total);
  lancamento->Save();
  State = StatePersisted;
  return true;
}

void TSangriaSuprimento::Cancelar(int32_t idPeriodo, int32_t idRegistro, uint8_t tipo) {
  const bool suprimento = tipo == kRegistroSuprimento;
  std::unique_ptr<TTransacoesFinanceiras> lancamentos = TTransacoesFinanceiras::LocalizarPorRegistro(idRegistro);
  for (int i = 0; i < lancamentos->GetCount(); ++i) {
    TTransacaoFinanceira& lancamento = lancamentos->GetTransacao(i);
    lancamento.SetIdOperacao(OperacaoDoTipo(tipo));
    lancamento.SetComplemento(suprimento ? "CANCELAMENTO DE SUPRIMENTO DA REGISTRADORA"
                                         : "CANCELAMENTO DE SANGRIA DA REGISTRADORA");
    lancamento.Tipo = suprimento ? 'C' : 'D';
    lancamento.Save();
  }

  std::unique_ptr<TCheques> cheques = TCheques::DoRegistro(idRegistro);
  // All cheques are checked in a first pass so that none gets a cancelling movement when any one
  // has moved past place 2.
  for (const TCheque& cheque : *cheques)
    if (cheque.Localizacao > kUltimoLugarDisponivel)
      throw zyl::ZylException("Ação cancelada !!!\r\nOs cheques utilizados na transação não estão mais disponíveis");
  for (const TCheque& cheque : *cheques) {
    // Unlike Save, these movements set no IdConta; they carry only the period and the entry.
    std::unique_ptr<TMovimentoCheque> movimento = zyl::NewRecord<TMovimentoCheque>(kMovCancelamentoSangria, &cheque);
    movimento->IdPeriodo = idPeriodo;
    movimento->IdRegistro = idRegistro;
    movimento->Save();
  }
}

}  // namespace vexa
