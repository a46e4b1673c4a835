/*
 * Collects one receipt's card transactions and keeps their credit, debit and overall totals. On
 * Gravar it writes, for each card, a payment-form line and a receivable against the card's
 * acquirer, with instalments from ParcelasDoCartao. The constructor registers two handlers with
 * the installed terminal client and the destructor removes them. Between the two, terminal notices
 * reach Notificacao, which sets the status of the newest matching card.
 */
#include "finance/cards/RecebimentosCartao.h"

#include "finance/cards/Adquirente.h"
#include "finance/cards/ClienteTEF.h"
#include "finance/cash/FormasRegistro.h"
#include "finance/receivables/ContaReceber.h"
#include "foundation/data/ActiveRecord.h"
#include "foundation/log/LogManager.h"
#include "foundation/util/Clock.h"
#include "foundation/util/Dates.h"
#include "foundation/util/ErrorList.h"
#include "foundation/util/Strings.h"

namespace vexa {

namespace {

// Scaled units in one cent, used to floor amounts to whole cents.
constexpr int64_t kCentavo = zyl::Currency::kScale / 100;

// Rounds down to a whole cent; the remainder is made non-negative so negative amounts also go
// down, never toward zero.
zyl::Currency FloorCentavos(zyl::Currency valor) {
  int64_t scaled = valor.Scaled();
  int64_t resto = scaled % kCentavo;
  if (resto < 0) resto += kCentavo;
  return zyl::Currency::FromScaled(scaled - resto);
}

}  // namespace

TRecebimentosCartao::TRecebimentosCartao() {
  // tratadores_ stays -1 when no client is installed, and the destructor then does nothing.
  if (IClienteTEF* cliente = ClienteTEF())
    tratadores_ = cliente->AdicionarTratadores([this](const TTransacaoTEF* t) { TransacaoConfirmada(t); },
                                               [this](const TTransacaoTEF* t) { TransacaoCancelada(t); });
}

TRecebimentosCartao::~TRecebimentosCartao() {
  if (tratadores_ < 0) return;
  // The removal goes to the client installed at destruction time, not to one remembered from
  // construction.
  if (IClienteTEF* cliente = ClienteTEF()) cliente->RemoverTratadores(tratadores_);
}

void TRecebimentosCartao::Adicionar(const TTransacaoCartao& transacao) {
  cartoes_.push_back(transacao);
}

void TRecebimentosCartao::AdicionarTransacao(const TTransacaoCartao& transacao) {
  cartoes_.push_back(transacao);
  RecalcularTotais();
}

void TRecebimentosCartao::Clear() {
  cartoes_.clear();
  RecalcularTotais();
}

// Appends the other's cards to those already held while overwriting the totals, so the totals
// match the cards only when this list started empty.
void TRecebimentosCartao::Assign(const TRecebimentosCartao& outro) {
  TotalCredito = outro.TotalCredito;
  TotalDebito = outro.TotalDebito;
  Total = outro.Total;
  IdRegistro = outro.IdRegistro;
  IdRegistroForma = outro.IdRegistroForma;
  IdPedido = outro.IdPedido;
  DocumentoOrigem = outro.DocumentoOrigem;
  Historico = outro.Historico;
  Origem = outro.Origem;
  cartoes_.insert(cartoes_.end(), outro.cartoes_.begin(), outro.cartoes_.end());
}

void TRecebimentosCartao::RecalcularTotais() {
  // Every card counts in Total whatever its type, so Total exceeds credit plus debit when cards of
  // other types are present.
  TotalCredito = TotalDebito = Total = zyl::Currency();
  for (const TTransacaoCartao& cartao : cartoes_) {
    if (cartao.Tipo == kCartaoDebito) TotalDebito += cartao.Valor;
    if (cartao.Tipo == kCartaoCredito) TotalCredito += cartao.Valor;
    Total += cartao.Valor;
  }
}

void TRecebimentosCartao::Validar() const {
  zyl::TErrorList erros;
  zyl::TErrorList todos;
  for (const TTransacaoCartao& cartao : cartoes_)
    if (!cartao.Validate(erros)) todos.AddAll(erros);
  if (todos.Count() > 0) throw zyl::EValidationError(todos.GetText());
}

void TRecebimentosCartao::Gravar() {
  Validar();
  for (const TTransacaoCartao& cartao : cartoes_) {
    RTransacaoCartao dados;
    cartao.ParaRegistro(dados);
    auto forma = zyl::NewRecord<TFormaRegistro>();
    forma->SetTransacaoCartao(dados);
    forma->Descricao = cartao.Descricao();
    forma->IdRegistro = IdRegistro;
    forma->IdPedido = IdPedido;
    forma->Save();
    // Set before GerarContaReceber so the receivable names the form line just written; after the
    // loop it holds the last card's line.
    IdRegistroForma = forma->IdRegistroForma;
    GerarContaReceber(dados);
  }
}

std::vector<std::pair<zyl::TDateTime, zyl::Currency>> TRecebimentosCartao::ParcelasDoCartao(
    const RTransacaoCartao& cartao, zyl::TDateTime hoje) {
  const zyl::Currency valor = zyl::Currency::FromDouble(cartao.Valor);
  if (cartao.Tipo == kCartaoDebito) return {{zyl::NextBusinessDay(hoje + 1), valor}};
  // A QtdeParcela of 0 or less is treated as a single instalment.
  const int quantidade = std::max(cartao.QtdeParcela, 1);
  std::vector<std::pair<zyl::TDateTime, zyl::Currency>> parcelas;
  zyl::Currency restante = valor;
  // E.g. 100.00 in 3: 100.00/3 floors to 33.33, then 66.67/2 floors to 33.33, and the last takes
  // 33.34; due dates are hoje plus 1, 2 and 3 months, each moved to a business day.
  for (int i = 1; i <= quantidade; ++i) {
    // What remains over the instalments left, so the cents a floor drops go to the later ones.
    const zyl::Currency atual = i == quantidade ? restante : FloorCentavos(restante / (quantidade - i + 1));
    parcelas.emplace_back(zyl::NextBusinessDay(zyl::IncMonth(hoje, i)), atual);
    restante -= atual;
  }
  return parcelas;
}

void TRecebimentosCartao::GerarContaReceber(const RTransacaoCartao& cartao) {
  // Only the acquirer's id is needed: its brands are not read.
  int32_t idAdquirente = TAdquirente::IdPorCNPJ(cartao.Adquirente.CNPJ, cartao.Adquirente.Nome);
  // When no acquirer matches the card's CNPJ and name, one is created and saved so the receivable
  // has a party.
  if (idAdquirente == 0) {
    std::unique_ptr<TAdquirente> adquirente = TAdquirente::Create(cartao.Adquirente.Nome, cartao.Adquirente.CNPJ);
    adquirente->Save();
    idAdquirente = adquirente->IdAdquirente;
  }
  auto conta = zyl::NewRecord<TContaReceber>();
  conta->Origem = Origem;
  conta->Documento = DocumentoOrigem;
  conta->SetIdTipo(kTipoDocumentoCartao);
  conta->IdCliente = idAdquirente;
  conta->IdPedido = IdPedido;
  conta->IdRegistro = IdRegistro;
  conta->IdRegistroForma = IdRegistroForma;
  conta->Complemento = Historico;
  // Converted the same way as in ParcelasDoCartao, so the instalments sum to this value.
  conta->Valor = zyl::Currency::FromDouble(cartao.Valor);
  conta->SetTransacaoCartao(cartao);
  conta->AdicionarParcelas(ParcelasDoCartao(cartao, zyl::Today()));
  conta->Save();
}

void TRecebimentosCartao::TransacaoConfirmada(const TTransacaoTEF* transacao) {
  Notificacao(transacao, "TrataConfirmacaoTransacaoTEF", "Transação confirmada: ");
}

void TRecebimentosCartao::TransacaoCancelada(const TTransacaoTEF* transacao) {
  Notificacao(transacao, "TrataCancelamentoTransacaoTEF", "Transação cancelada: ");
}

void TRecebimentosCartao::Notificacao(const TTransacaoTEF* transacao, const char* origem, const char* prefixo) {
  zyl::TLogger* log = zyl::RootLogger();
  if (!transacao) {
    // A null notice is only logged, with the blank line every notice ends with.
    log->Info(std::string(origem) + ": ATransacao nil");
    log->Info("");
    return;
  }
  log->Info(prefixo + transacao->Texto);
  // Searching from the end makes the newest card win when two share NSU and acquirer; only that
  // one changes, and a notice with no match changes nothing.
  for (auto cartao = cartoes_.rbegin(); cartao != cartoes_.rend(); ++cartao) {
    if (cartao->NSU == transacao->NSU && zyl::SameText(cartao->Adquirente.Nome, transacao->NomeAdquirente)) {
      cartao->Status = transacao->Status;
      break;
    }
  }
  log->Info("");
}

}  // namespace vexa
