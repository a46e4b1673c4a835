/*
 * Implements the sales order over the order base. It reads and writes its own columns, validates
 * the sale, and uses a receipt as the order's financial record, reached by casting GetFinanceiro.
 * After wholesale repricing it rebuilds that receipt from the instalment plan. The rental contract
 * and the class-discount collection are created lazily and kept in members. Save consumes the
 * conditional that was handed over, closing it inside the save's transaction. Finalizar closes the
 * source quotes and then publishes the finished-sale event.
 */
#include "orders/kinds/PedidoVenda.h"

#include "catalog/products/GrupoProduto.h"
#include "catalog/products/Produto.h"
#include "foundation/data/Parametros.h"
#include "foundation/data/ThreadConnectionPool.h"
#include "foundation/log/LogManager.h"
#include "foundation/util/Messages.h"
#include "foundation/util/Numbers.h"
#include "orders/items/ItemPedido.h"
#include "orders/kinds/Condicional.h"
#include "orders/kinds/Orcamento.h"

namespace vexa {

namespace {

// These codes are compared with the condition's main form, the plan's instalment Tipo and a card's
// capture mode, and the bit is tested against the condition's finalisers.
constexpr uint8_t kFormaCartao = 2;
constexpr uint8_t kParcelaCrediario = 1;
constexpr uint8_t kParcelaCheque = 3;
constexpr uint8_t kCapturaDigitada = 1;
constexpr int32_t kFinalizadoraDinheiro = 2;  // bit of the condition's finalisers
// Only shows an informational message to the user. Callers such as Validate decide for themselves
// whether the check fails.
void Informar(const std::string& texto) {
  zyl::ExibirMensagem(texto, zyl::TMessageKind::Informacao);
}

}  // namespace

TPedidoVenda::TPedidoVenda(zyl::TCreateKey key) : TPedido(key) {}

TPedidoVenda::~TPedidoVenda() = default;

// Runs the base first, then clears the sale's columns and quote ids. The rental, conditional and
// class-discount members are left as they are.
void TPedidoVenda::Initialize() {
  TPedido::Initialize();
  NumeroCaixa = NumeroCOO = Cupom = 0;
  IdVendedorExterno = Expedicao_IdForma = 0;
  Expedicao_Controla = false;
  Expedicao_Situacao.clear();
  idsOrcamentos_.clear();
}

// ---- the record -----------------------------------------------------------------------------------------

bool TPedidoVenda::Save() {
  // Bound before the save deletes the order's link rows, so a loaded sale keeps its own contract.
  if (TemItensLocacao()) GetLocacao();
  // Without a conditional, the base save is used directly. With one, the closing and the save run
  // in a single transaction, and gravado stays false unless the base save completed.
  if (!condicional_) return TPedido::Save();
  bool gravado = false;
  zyl::RunInTransaction([&] {
    condicional_->Encerrar();
    gravado = TPedido::Save();
  });
  return gravado;
}

void TPedidoVenda::LoadFromDataSet(zyl::IDataSet& dataSet) {
  TPedido::LoadFromDataSet(dataSet);
  auto inteiro = [&](const char* coluna) { return dataSet.FieldByName(coluna).AsInteger(); };
  Cupom = inteiro("Cupom");
  NumeroCaixa = inteiro("NumeroCaixa");
  NumeroCOO = inteiro("NumeroCOO");
  IdVendedorExterno = inteiro("IdVendedorExterno");
  Expedicao_IdForma = inteiro("Expedicao_IdForma");
  // Only "S" counts as true; any other stored value reads as false.
  Expedicao_Controla = dataSet.FieldByName("Expedicao_Controla").AsString() == "S";
  Expedicao_Situacao = dataSet.FieldByName("Expedicao_Situacao").AsString();
}

void TPedidoVenda::GravarCamposExtras(zyl::IQueryBuilder& builder) {
  builder.SetValue("IdVendedorExterno", IdVendedorExterno);
  builder.SetValue("Cupom", Cupom);
  // The flag is recomputed on every save, overwriting the loaded value. NumeroCaixa, NumeroCOO and
  // Expedicao_Situacao are not written.
  Expedicao_Controla = ControlaExpedicao();
  builder.SetValue("Expedicao_Controla", Expedicao_Controla ? "S" : "N");
  builder.SetValue("Expedicao_IdForma", Expedicao_IdForma);
}

bool TPedidoVenda::Validate() {
  // An excessive discount only triggers a notice under closing model 2; it never fails the
  // validation.
  if (Itens().TemExcessoDesconto && zyl::Parametro(zyl::TParametroEnum::VdaModeloFechamento)->AsInteger() == 2)
    Informar("Há produto com desconto superior ao máximo permitido !!!");
  TCondicaoPagto& condicao = GetCondicaoPagto();
  // For condition types 1 to 3 not paid mainly by card, the amount to receive must match the plan
  // total at 2 decimals: 100.00 against 99.99 fails.
  if (condicao.Tipo >= 1 && condicao.Tipo <= 3 && condicao.FormaPrincipal != kFormaCartao &&
      zyl::RoundToDecimals(2, ValorAReceber() - GetParcelamento().GetTotal().ToDouble()) != 0) {
    Informar("O Total das parcelas não confere com o total parcelado");
    return false;
  }
  // The customer checks on store credit and cheques apply only to orders that move the financials.
  if (!MovimentaFinanceiro()) return true;
  IRecebimentoPedido& recebimento = Recebimento();
  if (recebimento.GetTotalCrediario() > zyl::Currency() && !GetCliente().FormaCrediario) {
    Informar("Cliente não autorizado para compra no Crediário !!!");
    return false;
  }
  if (recebimento.GetTotalCheques() > zyl::Currency() && !GetCliente().FormaCheque) {
    Informar("Cliente não autorizado para compra no Cheque !!!");
    return false;
  }
  return true;
}

void TPedidoVenda::AssignTo(zyl::TActiveRecord& target) const {
  TPedido::AssignTo(target);
  // With a target that is not a sale, only the base fields are copied. The coupon, register and
  // COO are not copied here; CopiarDe copies them.
  auto* outro = dynamic_cast<TPedidoVenda*>(&target);
  if (!outro) return;
  outro->IdVendedorExterno = IdVendedorExterno;
  outro->Expedicao_IdForma = Expedicao_IdForma;
  outro->Expedicao_Controla = Expedicao_Controla;
  outro->Expedicao_Situacao = Expedicao_Situacao;
  outro->idsOrcamentos_ = idsOrcamentos_;
}

void TPedidoVenda::CopiarDe(const TPedido& outro) {
  TPedido::CopiarDe(outro);
  // From an order that is not a sale, only the base copy happens.
  if (const auto* venda = dynamic_cast<const TPedidoVenda*>(&outro)) {
    Cupom = venda->Cupom;
    NumeroCaixa = venda->NumeroCaixa;
    NumeroCOO = venda->NumeroCOO;
  }
}

// ---- the receipt ----------------------------------------------------------------------------------------

std::unique_ptr<IFinanceiro> TPedidoVenda::CriarFinanceiro() {
  // The receipt is created with the order id as it is at this point.
  return NovoRecebimentoPedido(IdPedido);
}

IRecebimentoPedido& TPedidoVenda::Recebimento() {
  // The cast is by reference, so it throws std::bad_cast if the financial record is not a receipt.
  return dynamic_cast<IRecebimentoPedido&>(GetFinanceiro());
}

IRecebimentoPedido& TPedidoVenda::PrepararRecebimento() {
  IRecebimentoPedido& recebimento = Recebimento();
  // The condition's finalisers are applied only when IdCondicao is not -1.
  if (IdCondicao != -1) recebimento.SetFinalizadoras(GetCondicaoPagto().Finalizadoras);
  recebimento.SetUsaRegistradora(true);
  recebimento.SetCliente(CriarClienteRec(IdCliente, ClienteNome, {}));
  recebimento.SetCreditoDisponivel(zyl::Currency::FromDouble(CreditoDisponivel()));
  return recebimento;
}

double TPedidoVenda::CreditoDisponivel() {
  // Returns 0 for the default customer when the beneficiary has a document or phone; otherwise
  // returns the customer's credit balance.
  if (ClienteEhPadrao() && (!Beneficiario.Documento.empty() || !Beneficiario.Telefone.empty())) return 0;
  return GetCliente().CreditoSaldo;
}

void TPedidoVenda::CarregarFinanceiro() {
  IRecebimentoPedido& recebimento = Recebimento();
  recebimento.SetIdPedido(IdPedido);
  // Status 3 reads the forms from the register record without clearing the receipt first. Any
  // other status clears it, then loads either the order's forms or the net total as an amount
  // without financials.
  if (Status == 3) {
    recebimento.CarregarFormasDoRegistro(IdRegistro);
    return;
  }
  recebimento.Clear();
  if (MovimentaFinanceiro())
    recebimento.CarregarFormasPedido(IdPedido);
  else
    recebimento.SetValorSemFinanceiro(zyl::Currency::FromDouble(TotalLiquido()));
}

void TPedidoVenda::GravarFinanceiro() {
  IRecebimentoPedido& recebimento = Recebimento();
  // The id is set again before writing, since the receipt may have been created before the order
  // had its id.
  recebimento.SetIdPedido(IdPedido);
  recebimento.GravarFormasPedido();
}

// The base reprices and recalculates first. The receipt is then rebuilt from scratch: the plan's
// store-credit and cheque instalments are added (other instalment types are ignored), a card
// transaction is added for card conditions, and any kept PIX charges are re-added.
void TPedidoVenda::AplicarPrecoAtacado() {
  TPedido::AplicarPrecoAtacado();
  IRecebimentoPedido& recebimento = PrepararRecebimento();
  ITransacoesFinanceiras& transacoes = recebimento.GetTransacoes();
  std::unique_ptr<ITransacoesFinanceiras> mantidas;
  if (transacoes.PossuiCobrancaPix()) {
    const zyl::Currency totalPix = transacoes.GetTotalPix();
    // Cancelling reaches the provider: only an explicit yes does it.
    if (zyl::ConfirmarDestrutivoFmt("Existe uma cobrança Pix no valor de R$ %.2f deseja cancelar?",
                                    totalPix.ToDouble())) {
      transacoes.CancelarCobrancasPix();
    } else {
      zyl::RootLogger()->InfoFmt("%s: cobrança Pix de %.2f mantida", ToString(), totalPix.ToDouble());
    }
    // What is left (kept, or refused by its provider) is carried over the rebuild.
    if (transacoes.GetCount() > 0) mantidas = transacoes.CreateCopia();
  }
  recebimento.Clear();
  recebimento.SetValor(zyl::Currency::FromDouble(ValorTotal()));
  IParcelamento& plano = GetParcelamento();
  for (int i = 0; i < plano.GetQtdeParcelas(); ++i) {
    const TParcela& parcela = plano.GetParcela(i);
    if (parcela.Tipo == kParcelaCrediario) {
      recebimento.AdicionarParcelaCrediario(parcela.Valor, parcela.Vencimento);
    } else if (parcela.Tipo == kParcelaCheque) {
      TChequeRecebido cheque;
      cheque.SetVencimento(parcela.Vencimento);
      cheque.Valor = parcela.Valor;
      // The cheque is marked as third-party when the customer is the default one.
      cheque.Terceiro = ClienteEhPadrao();
      cheque.LancadoNaVenda = true;
      cheque.DefinirTitularCliente(GetCliente());
      recebimento.AdicionarCheque(cheque);
    }
  }
  TCondicaoPagto& condicao = GetCondicaoPagto();
  if (condicao.FormaPrincipal == kFormaCartao) {
    TTransacaoCartao cartao =
        TTransacaoCartao::CreateComValor(kCapturaDigitada, zyl::Currency::FromDouble(TotalLiquido() - Entrada));
    cartao.SetQtdeParcela(condicao.QtdeParcela);
    cartao.PreInformado = true;
    recebimento.AdicionarTransacaoCartao(cartao);
  }
  if (mantidas) {
    // Only the PIX entries of the copy are re-added; any other kept transactions are not.
    for (int i = 0; i < mantidas->GetCount(); ++i)
      if (mantidas->EhPix(i)) transacoes.AdicionarCopia(*mantidas, i);
  }
  AtualizarValorReceber();
}

void TPedidoVenda::AtualizarValorReceber() {
  TPedido::AtualizarValorReceber();
  if (!(GetCondicaoPagto().Finalizadoras & kFinalizadoraDinheiro)) return;
  if (!zyl::Parametro(zyl::TParametroEnum::RegCentralizada)->AsBoolean()) return;
  IRecebimentoPedido& recebimento = Recebimento();
  // Cash takes whatever the other forms leave. For example, a net of 300 with 200 on card and 50
  // in cheques gives 50 in cash.
  recebimento.SetValorDinheiro(zyl::Currency::FromDouble(TotalLiquido()) - recebimento.GetValorConvenio() -
                               recebimento.GetValorSemFinanceiro() - recebimento.GetTotalCartao() -
                               recebimento.GetTotalCrediario() - recebimento.GetTotalCheques());
}

const std::vector<TParcelaCrediario>& TPedidoVenda::GetCrediario() {
  // Returns a reference into the receipt, valid only while that receipt lives.
  return Recebimento().GetParcelasCrediario();
}

void TPedidoVenda::GetNomeDocumentoCliente(std::string& nome, std::string& documento) {
  TCliente& cliente = GetCliente();
  nome = cliente.Nome;
  documento = cliente.CpfCnpj;
}

// ---- dispatch, rentals, quotes --------------------------------------------------------------------------

bool TPedidoVenda::ControlaExpedicao() {
  // Delivery kind 1 requires dispatch control whatever the nature.
  if (GetEntrega().Tipo == 1) return true;
  const uint8_t tipo = GetNaturezaOperacao().TipoOperacao;
  return tipo == 15 || tipo == 19;
}

bool TPedidoVenda::TemItensLocacao() const {
  for (TItemPedido& item : Itens())
    if (!item.EstaCancelado() && item.Produto().GetTipoGrupo() == TFinalidadeGrupo::Locacao) return true;
  return false;
}

TLocacao& TPedidoVenda::GetLocacao() {
  if (!locacao_) locacao_ = zyl::NewRecord<TLocacao>();
  // A contract held for another order id is replaced by the one loaded for this order.
  if (locacao_->IdPedido != IdPedido) locacao_->CarregarDoPedido(IdPedido);
  return *locacao_;
}

void TPedidoVenda::GravarLocacao() {
  if (!TemItensLocacao()) return;
  // Not GetLocacao: a new sale's contract, made before the order had its id, is the one to save.
  if (!locacao_) GetLocacao();
  locacao_->IdPedido = IdPedido;
  locacao_->Save();
}

void TPedidoVenda::GravarEntrega() {
  TPedido::GravarEntrega();
  GravarLocacao();
}

void TPedidoVenda::SetCondicionalFaturado(std::unique_ptr<TCondicional> condicional) {
  // Any conditional held before is destroyed.
  condicional_ = std::move(condicional);
}

void TPedidoVenda::Finalizar() {
  TPedido::Finalizar();
  // The quotes are closed after the base step and before the event, scoped to the order's company.
  TOrcamento::FecharOrcamentos(Empresa, idsOrcamentos_);
  zyl::GetEventBus().Publish(std::make_unique<TEventoVendaFinalizada>(*this));
}

// ---- class discounts ------------------------------------------------------------------------------------

TDescontosPorClasse& TPedidoVenda::GetDescontosPorClasse() {
  // The collection is bound to this order as a TPedido. ZerarTotaisClasse and SomarItemClasse
  // route here, so the base CalcularTotais fills the class totals.
  if (!descontosClasse_) descontosClasse_ = zyl::NewCollection<TDescontosPorClasse>(static_cast<TPedido&>(*this));
  return *descontosClasse_;
}

void TPedidoVenda::ZerarTotaisClasse() {
  GetDescontosPorClasse().Zerar();
}

void TPedidoVenda::SomarItemClasse(TItemPedido& item) {
  GetDescontosPorClasse().SomarItem(item);
}

}  // namespace vexa
