#include "api/app/EmissorNFCe.h"

#include "api/app/MardoDatabase.h"
#include "api/app/MardoTransaction.h"
#include "api/app/SessaoAtivaMardoAPI.h"
#include "api/restaurant/ItensPedidoMardo.h"
#include "api/restaurant/PedidoMardo.h"
#include "catalog/products/Produto.h"
#include "finance/cards/Adquirente.h"
#include "finance/cash/FormasRegistro.h"
#include "finance/cash/RegistradoraAtiva.h"
#include "finance/ledger/ContaFinanceira.h"
#include "fiscal/satellites/DFePagamento.h"
#include "fiscal/satellites/DFePedido.h"
#include "foundation/data/Parametros.h"
#include "foundation/data/Query.h"
#include "foundation/data/SessaoAtiva.h"
#include "foundation/data/ThreadConnectionPool.h"
#include "foundation/log/LogManager.h"
#include "foundation/util/Format.h"
#include "foundation/util/Numbers.h"
#include "foundation/util/Strings.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <list>
#include <mutex>
#include <thread>

namespace mardo {

namespace {

using zyl::TParametroEnum;

constexpr uint8_t kOrigemMRD = 6;
constexpr int32_t kModeloNFCe = 65;
constexpr uint8_t kSituacaoPendente = 0;
constexpr uint8_t kSituacaoTransmitida = 1;
constexpr uint8_t kSituacaoAutorizada = 2;
constexpr uint8_t kSituacaoRejeitada = 3;
constexpr char kUsuarioNota[] = "MARDO MOBILE";
constexpr int32_t kTipoCartaoDebito = 2;  // the terminal's tipo_cartao

// Denied, cancelled, voided, failed and not used: such a note is never reused.
constexpr char kUltimaNota[] =
    "SELECT FIRST 1 IdNota FROM TNFeNota WHERE Empresa = ? AND IdPedido = ? AND Modelo = ? AND Origem = ? "
    "AND Status NOT IN ('D', 'C', 'Z', 'E', 'N') ORDER BY IdNota DESC";

void Logar(const std::string& texto) {
  if (zyl::TLogger* log = zyl::RootLogger()) log->Info("NFC-e Mardo: " + texto);
}

void LogarErro(const std::string& texto) {
  if (zyl::TLogger* log = zyl::RootLogger()) log->Error("NFC-e Mardo [ERRO]: " + texto);
}

std::string Dinheiro(zyl::Currency valor) {
  return zyl::Format("%.2f", valor.ToDouble());
}

// The fields of a stored note a result carries.
void CopiarNota(vexa::TNotaFiscal& nota, TResultadoNFCe& r) {
  r.IdNota = nota.IdNota;
  r.Numero = nota.nNF;
  r.Serie = nota.Serie();
  r.Chave = nota.Chave;
  r.QrCode = nota.QrCodeTexto;
  r.Xml = nota.GetXML();
}

// ---- the emission threads ------------------------------------------------------------------------------

// Every thread started and not yet joined: shutdown joins them all, each request joins those ended.
struct TThreads {
  std::mutex Lock;
  struct TThread {
    std::thread Thread;
    std::shared_ptr<std::atomic<bool>> Fim;
  };
  std::list<TThread> Lista;
  bool Recusando = false;
};

TThreads& Threads() {
  static TThreads threads;
  return threads;
}

void ExecutarEmissao(int32_t idPedido, int32_t idRegistradora, const RInfoRecebimento& pagamento,
                     const std::string& terminal) {
  // Declared first, so that every record of the emission is gone before the connection goes back.
  zyl::TPooledConnection conexao;
  const TTerminalDaRequisicao terminalDaThread(terminal);
  Logar(zyl::Format("Thread iniciada: IdPedidoMardo=%d IdRegistradora=%d", idPedido, idRegistradora));
  TResultadoNFCe resultado;
  try {
    // Its own register: the session's is the payments' and changes under them.
    std::unique_ptr<vexa::TRegistradoraAtiva> registradora = zyl::NewRecord<vexa::TRegistradoraAtiva>();
    if (idRegistradora > 0) registradora->Load(idRegistradora);
    std::unique_ptr<TPedidoMardo> pedido = TPedidoMardo::BuscarPorId(idPedido);
    if (pedido->IdMovimentacao == 0) {
      resultado.Mensagem = zyl::Format("Pedido %d nao encontrado", idPedido);
      Registrar(idPedido, 'E', resultado);
      LogarErro(resultado.Mensagem);
      return;
    }
    Logar(zyl::Format("Chamando Emite para pedido %d", idPedido));
    TMardoEmissorNFCe emissor(*pedido, pagamento, *registradora);
    resultado = emissor.Emitir();
    Logar(
        zyl::Format("Emite retornou para pedido %d Autorizada=%s", idPedido, resultado.Autorizada ? "True" : "False"));
    const char letra = resultado.Autorizada ? 'A' : !resultado.SemResposta && !resultado.Mensagem.empty() ? 'R' : 'E';
    Registrar(idPedido, letra, resultado);
    Logar(zyl::Format("Emissao assincrona pedido %d: situacao=%s %s", idPedido, std::string(1, letra),
                      resultado.Mensagem));
  } catch (const std::exception& e) {
    resultado = TResultadoNFCe();
    resultado.Mensagem = e.what();
    Registrar(idPedido, 'E', resultado);
    LogarErro(zyl::Format("Erro na emissao assincrona pedido %d: %s", idPedido, resultado.Mensagem));
  }
}

// Joins the threads that ended; under the list's lock.
void ColherTerminadas(TThreads& threads) {
  for (auto it = threads.Lista.begin(); it != threads.Lista.end();) {
    if (!it->Fim->load()) {
      ++it;
      continue;
    }
    it->Thread.join();
    it = threads.Lista.erase(it);
  }
}

}  // namespace

// ---- the emitter ---------------------------------------------------------------------------------------

TMardoEmissorNFCe::TMardoEmissorNFCe(TPedidoMardo& pedido, const RInfoRecebimento& pagamento,
                                     vexa::TRegistradoraAtiva& registradora)
    : pedido_(pedido), pagamento_(pagamento), registradora_(registradora) {}

TMardoEmissorNFCe::~TMardoEmissorNFCe() = default;

int32_t TMardoEmissorNFCe::UltimaNotaDoPedido(int32_t idEmpresa, int32_t idPedido) {
  if (idPedido < 1) return 0;
  const zyl::Variant id =
      zyl::QueryScalarParams(kUltimaNota, {zyl::Variant(idEmpresa), zyl::Variant(idPedido), zyl::Variant(kModeloNFCe),
                                           zyl::Variant(std::string(vexa::OrigensNota[kOrigemMRD]))});
  return id.IsEmptyOrNull() ? 0 : id.AsInteger();
}

TResultadoNFCe TMardoEmissorNFCe::Emitir() {
  TResultadoNFCe r;
  if (!PrepararNota()) {
    r.IdNota = nota_->IdNota;
    r.Numero = nota_->nNF;
    r.Serie = nota_->Serie();
    r.Mensagem = nota_->Validacao.Text();
    LogarErro("Nota gravada com pendencias: " + r.Mensagem);
    return r;
  }
  vexa::TNotaFiscal& nota = *nota_;
  if (nota.Situacao == kSituacaoAutorizada) {
    r.Autorizada = true;
    CopiarNota(nota, r);
    Logar(zyl::Format("Pedido %d ja possui NFC-e autorizada (nNF=%d); reaproveitando.", pedido_.IdMovimentacao,
                      nota.nNF));
    return r;
  }
  Logar("[step] antes de StartTransaction para EmiteNota");
  IMardoTransactionPtr transacao = BeginTransaction();
  try {
    Logar("[step] antes de FNota.EmiteNota (transmissao SEFAZ)");
    // A note sent without an answer, or rejected, is sent again: a duplicate answer makes the fiscal layer
    // consult the authority for it.
    if (nota.Situacao == kSituacaoTransmitida || nota.Situacao == kSituacaoRejeitada) nota.Situacao = kSituacaoPendente;
    vexa::TProtocoloSEFAZ protocolo;
    nota.Enviar(protocolo);
    Logar(zyl::Format("%s: %s cStat=%d", nota.ToString(), protocolo.xMotivo, protocolo.cStat));
    transacao->Commit();
    Logar("[step] Commit pos-EmiteNota OK");
    r.Autorizada = nota.Situacao == kSituacaoAutorizada;
    CopiarNota(nota, r);
    if (!r.Autorizada) {
      if (protocolo.cStat > 0) {
        r.Mensagem = zyl::Format("cStat %d: %s", protocolo.cStat, protocolo.xMotivo);
      } else {
        // No answer from the authority (or the note did not pass validation): an error, not a rejection.
        r.SemResposta = true;
        const std::string erros = nota.Validacao.Text();
        r.Mensagem = !erros.empty() ? erros : protocolo.xMotivo;
      }
    }
  } catch (const std::exception& e) {
    transacao->Rollback();
    r = TResultadoNFCe();
    r.SemResposta = true;
    r.Mensagem = e.what();
    LogarErro(std::string("Erro ao transmitir: ") + e.what());
  }
  return r;
}

bool TMardoEmissorNFCe::PrepararNota() {
  const int32_t idNota = UltimaNotaDoPedido(zyl::SessaoAtiva()->IdEmpresa(), pedido_.IdRetaguarda());
  if (idNota > 0) {
    std::unique_ptr<vexa::TNotaFiscal> nota = vexa::TNotaFiscalFactory::CarregarNota(idNota);
    if (nota->Modelo == kModeloNFCe) {
      Logar(zyl::Format("Reaproveitando nota do pedido %d (IdNota=%d, nNF=%d, situacao=%s)", pedido_.IdMovimentacao,
                        nota->IdNota, nota->nNF, vexa::LetraSituacaoNota(nota->Situacao)));
      nota_ = std::move(nota);
      return true;
    }
  }
  return MontarEGravar();
}

bool TMardoEmissorNFCe::MontarEGravar() {
  std::unique_ptr<TNotaFiscalMardo> nota = zyl::NewRecord<TNotaFiscalMardo>();
  Montar(*nota);
  nota->ValidarEmissao();
  vexa::TNotaFiscal& n = *nota;
  nota_ = std::move(nota);

  Logar("Gravando " + n.ToString());
  IMardoTransactionPtr transacao = BeginTransaction();
  try {
    Logar("[step] antes de FNota.Grava");
    n.Save();
    Logar("[step] depois de FNota.Grava, antes de Prepara");
    n.Itens().AtualizarDadosProdutos();
    n.Itens().CalcularTributos();
    n.CalcularTotais();
    Logar("[step] depois de FNota.Prepara, antes de Commit");
    transacao->Commit();
    Logar("[step] Commit OK");
  } catch (const std::exception& e) {
    transacao->Rollback();
    n.Validacao.Add(e.what());
    LogarErro(std::string("Erro ao gravar nota: ") + e.what());
    return false;
  }
  if (!n.Validacao.Linhas().empty()) {
    LogarErro("Nota gravada com pendencias de validacao: " + n.Validacao.Text());
    return false;
  }
  return true;
}

void TMardoEmissorNFCe::Montar(vexa::TNotaFiscal& nota) {
  Logar("Montando Nota");
  nota.Origem = kOrigemMRD;
  nota.Usuario = kUsuarioNota;
  nota.IdPedido = pedido_.IdRetaguarda();
  nota.DataPedido = pedido_.Abertura.Value();
  // The series by register follows the emission's own register, not the session's.
  if (zyl::Parametro(TParametroEnum::NFCeUsaIdRegistradoraComoSerie)->AsBoolean() &&
      registradora_.GetIdRegistradora() > 0)
    nota.SerieNota = registradora_.GetIdRegistradora();
  if (!pagamento_.CpfCnpj.empty()) nota.Destinatario().SetCnpjCpf(pagamento_.CpfCnpj);

  MontarItens(nota);
  nota.CalcularTotais();
  if (zyl::Currency::FromDouble(nota.Totais.vNF) <= zyl::Currency())
    throw ENFCeNaoEmitida(
        zyl::Format("Pedido %d: o desconto zera o total da NFC-e; nota nao enviada.", pedido_.IdMovimentacao));
  MontarPagamentos(nota);

  auto referencia = std::make_unique<vexa::TDFePedido>();
  referencia->IdPedido = pedido_.IdRetaguarda();
  referencia->Data = pedido_.Abertura;
  referencia->Cliente = nota.Destinatario().Nome();
  referencia->Valor = pedido_.ValorProdutos();
  if (nota.Itens().GetCount() > 0) referencia->Produto = nota.Itens().GetItem(0).Descricao;
  // Its items and payments are already the note's.
  nota.BeginUpdate();
  try {
    nota.AdicionarPedido(std::move(referencia));
  } catch (...) {
    nota.EndUpdate();
    throw;
  }
  nota.EndUpdate();

  // Service, couvert and delivery are not items of the note: payments above its total stay as they are.
  // Payments below it are not raised to match.
  nota.CalcularTotais();
  const zyl::Currency total = zyl::Currency::FromDouble(nota.Totais.vNF);
  const zyl::Currency pago = nota.GetPagamentos().GetValorTotal();
  if (pago < total)
    throw ENFCeNaoEmitida(zyl::Format("Pedido %d: pagamentos de %s abaixo do total da NFC-e de %s; nota nao enviada.",
                                      pedido_.IdMovimentacao, Dinheiro(pago), Dinheiro(total)));
}

void TMardoEmissorNFCe::MontarItens(vexa::TNotaFiscal& nota) {
  TItensPedidoMardo& itens = pedido_.Itens();
  for (int i = 0; i < itens.Count(); ++i) {
    TItemPedidoMardo& item = itens.GetItem(i);
    if (item.Quantidade <= 0) continue;
    // A pizza is one item at its total; its flavours are not listed. Every item is priced at its total, so
    // that complements and half portions the customer paid for are on the note.
    std::unique_ptr<vexa::TItemNota> linha = vexa::TItemNota::CreateDeItem(&nota, item.Produto());
    linha->Descricao = item.Descricao;
    linha->Qtde = item.Quantidade;
    linha->Unitario = item.Total().ToDouble() / item.Quantidade;
    linha->Desconto = 0;
    nota.AdicionarItem(std::move(linha));
  }
  // The order's discounts, spread over the items by value, never above their total.
  double bruto = 0;
  for (size_t i = 0; i < nota.Itens().GetCount(); ++i) bruto += nota.Itens().GetItem(i).TotalBruto;
  const zyl::Currency desconto =
      std::min(pedido_.Desconto + pedido_.DescontoParceiro, zyl::Currency::FromDouble(zyl::RoundABNT(bruto, 2)));
  if (desconto > zyl::Currency() && nota.Itens().GetCount() > 0)
    nota.RatearValor(vexa::TTipoRateio::Desconto, desconto.ToDouble());
}

void TMardoEmissorNFCe::MontarPagamentos(vexa::TNotaFiscal& nota) {
  if (pedido_.IdRegistro > 0) {
    vexa::TFormasRegistro formas;
    formas.CarregarPorRegistro(pedido_.IdRegistro);
    if (formas.Count() > 0) {
      nota.GetPagamentos().AdicionarFormasRegistro(formas);
      return;
    }
  }
  PagamentosDaRequisicao(nota);
}

void TMardoEmissorNFCe::PagamentosDaRequisicao(vexa::TNotaFiscal& nota) {
  const RInfoRecebimento& p = pagamento_;
  vexa::TDFePagamentos& pagamentos = nota.GetPagamentos();
  const double valor = p.Valor.ToDouble();
  // A request that brings no payment adds none; the note's total then finds the payments short.
  if (p.Valor <= zyl::Currency()) return;
  if (p.TipoForma == kFormaDinheiro) {
    pagamentos.AdicionarForma(vexa::kPagDinheiro, "", valor);
    return;
  }
  if (EhPix(p)) {
    auto pix = zyl::NewRecord<vexa::TDFePagamento>(vexa::kPagPixDinamico, "", valor);
    pix->Integracao = 1;
    pix->Autorizacao = IdentificadorPixTerminal(p);
    const int32_t idConta = zyl::Parametro(TParametroEnum::MardoMobileIdContaPix)->AsInteger();
    if (std::unique_ptr<vexa::TContaFinanceira> conta =
            idConta > 0 ? vexa::TContaFinanceira::LocalizarPorId(idConta) : nullptr)
      pix->CNPJ = zyl::OnlyDigits(conta->GetBanco().CNPJ);
    pagamentos.Add(std::move(pix));
    return;
  }
  // Looked up only: an emission creates no acquirer.
  std::string cnpj;
  if (!p.Rede.empty())
    if (std::unique_ptr<vexa::TAdquirente> adquirente = vexa::TAdquirente::LocalizarPorNome(p.Rede))
      cnpj = adquirente->GetCNPJ();
  const std::string autorizacao = zyl::Trim(p.Cartao.NumeroAutorizacao);
  if (autorizacao.empty() || cnpj.empty()) {
    // A card without its integration data goes as the fiscal layer writes such lines.
    auto cartao = zyl::NewRecord<vexa::TDFePagamento>(vexa::kPagFalhaHardware, "", valor);
    cartao->Integracao = 2;
    pagamentos.Add(std::move(cartao));
    return;
  }
  auto cartao = zyl::NewRecord<vexa::TDFePagamento>(
      p.TipoCartao == kTipoCartaoDebito ? vexa::kPagCartaoDebito : vexa::kPagCartaoCredito, "", valor);
  cartao->Integracao = 1;
  cartao->Autorizacao = autorizacao;
  cartao->Bandeira = p.Cartao.Bandeira;
  cartao->CNPJ = zyl::OnlyDigits(cnpj);
  pagamentos.Add(std::move(cartao));
}

// ---- requests ------------------------------------------------------------------------------------------

TEmissaoNFCeStatus SolicitarEmissao(int32_t idPedidoMardo, const RInfoRecebimento& pagamento, int32_t idRegistradora) {
  TThreads& threads = Threads();
  std::lock_guard guard(threads.Lock);
  ColherTerminadas(threads);
  if (threads.Recusando) {
    TEmissaoNFCeStatus status = Consultar(idPedidoMardo).value_or(TEmissaoNFCeStatus{idPedidoMardo, 'E', {}});
    if (status.Situacao != 'A') {
      status.Situacao = 'E';
      status.Resultado = TResultadoNFCe();
      status.Resultado.Mensagem = "Servidor em encerramento: NFC-e nao solicitada.";
    }
    return status;
  }
  const TMarcacaoNFCe marcacao = MarcarPendente(idPedidoMardo);
  if (!marcacao.Permitido) return marcacao.Status;
  // The thread reports the requesting device's terminal, as the request would.
  const std::shared_ptr<zyl::ISessaoAtiva> sessao = zyl::SessaoAtiva();
  std::string terminal = sessao ? sessao->NomeTerminal() : std::string();
  auto fim = std::make_shared<std::atomic<bool>>(false);
  try {
    std::thread thread([idPedidoMardo, idRegistradora, pagamento, terminal = std::move(terminal), fim] {
      ExecutarEmissao(idPedidoMardo, idRegistradora, pagamento, terminal);
      fim->store(true);
    });
    threads.Lista.push_back({std::move(thread), fim});
  } catch (const std::exception& e) {
    TResultadoNFCe resultado;
    resultado.Mensagem = e.what();
    Registrar(idPedidoMardo, 'E', resultado);
    return Consultar(idPedidoMardo).value_or(TEmissaoNFCeStatus{});
  }
  return marcacao.Status;
}

void AguardarEmissoes() {
  TThreads& threads = Threads();
  std::list<TThreads::TThread> lista;
  {
    std::lock_guard guard(threads.Lock);
    lista.swap(threads.Lista);
  }
  for (auto& t : lista) t.Thread.join();
}

void RecusarEmissoes() {
  std::lock_guard guard(Threads().Lock);
  Threads().Recusando = true;
}

int EncerrarEmissoes(const std::function<bool()>& desistir) {
  RecusarEmissoes();
  if (!desistir) {
    AguardarEmissoes();
    return 0;
  }
  TThreads& threads = Threads();
  for (;;) {
    int emAndamento = 0;
    {
      std::lock_guard guard(threads.Lock);
      ColherTerminadas(threads);
      emAndamento = static_cast<int>(threads.Lista.size());
    }
    if (emAndamento == 0) return 0;
    if (desistir()) {
      // Left running: the process ends without them.
      std::lock_guard guard(threads.Lock);
      for (auto& t : threads.Lista) t.Thread.detach();
      threads.Lista.clear();
      return emAndamento;
    }
  }
}

void ReabrirEmissoes() {
  std::lock_guard guard(Threads().Lock);
  Threads().Recusando = false;
}

}  // namespace mardo
