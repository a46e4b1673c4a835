/*
 * Turns a terminal payment posted as JSON into a recorded receipt of a restaurant order, and
 * requests the order's NFC-e once it is paid. Pagar reads the body into RInfoRecebimento, refuses
 * a payment without kind or value, and hands it to Registrar. Registrar works under
 * TTravaPagamento and one transaction: it skips repeats (by NSU or PIX TxId), loads the order,
 * adds cash, a PIX posting or a card transaction to its receipt, invoices it at the session's
 * active register and decides on the NFC-e before committing. The NFC-e request runs only after
 * the commit, and its outcome lands in resultado_, which both public calls reset first. EmitirNFCe
 * requests the same emission for an order that is already paid.
 */
#include "api/app/PagamentoService.h"

#include "api/app/CodigoBandeira.h"
#include "api/app/EmissorNFCe.h"
#include "api/app/JsonUtils.h"
#include "api/app/MardoConfig.h"
#include "api/app/MardoDatabase.h"
#include "api/app/MardoTransaction.h"
#include "api/app/ResolverPeriodo.h"
#include "api/app/TextoLog.h"
#include "api/app/TravaPagamento.h"
#include "api/restaurant/PedidoMardo.h"
#include "catalog/LeiturasCadastro.h"
#include "finance/cards/Adquirente.h"
#include "finance/cash/RegistradoraAtiva.h"
#include "finance/pix/PSP.h"
#include "finance/pix/TransacaoPix.h"
#include "foundation/data/DatabaseErrors.h"
#include "foundation/data/Parametros.h"
#include "foundation/data/Query.h"
#include "foundation/log/LogManager.h"
#include "foundation/util/Format.h"
#include "foundation/util/Strings.h"
#include "orders/ServicosFinanceiros.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <string_view>
#include <vector>

namespace mardo {

namespace {

using zyl::TJsonValue;
using zyl::TParametroEnum;

constexpr std::size_t kLimiteCampoLog = 40;  // NSU, authorisation, brand
// The acquirer's name gets a wider cap than the other card fields in every log line.
constexpr std::size_t kLimiteRedeLog = 60;

// Order situations written by Registrar: the closing one when the order had no register entry yet,
// and the awaiting-check one when a paid order must be checked before it ends.
constexpr uint8_t kSituacaoFechando = 3;
constexpr uint8_t kSituacaoAguardandoConferencia = 7;
// Card kind that EhPix takes as a PIX paid on the terminal.
constexpr int32_t kTipoCartaoPix = 3;

// Finds a payment-form line of the company whose trimmed NSU matches, on the register entry of the
// given order. The join through the order ties the NSU to that order alone, so the same NSU on
// another order is not a repeat.
constexpr char kNsuRegistrado[] =
    "SELECT FIRST 1 Frm.NSU FROM TRegRegistroForma Frm JOIN TMrdMovimentacao Ped "
    "ON Ped.Empresa = Frm.Empresa AND Ped.IdRegistro = Frm.IdRegistro "
    "WHERE Frm.Empresa = ? AND TRIM(Frm.NSU) = ? AND Ped.IdMovimentacao = ?";
// PIX lines carry no NSU: a repeated PIX notification is known by its transaction's identifier.
constexpr char kPixRegistrado[] =
    "SELECT FIRST 1 1 FROM TRegRegistroForma Frm JOIN TMrdMovimentacao Ped "
    "ON Ped.Empresa = Frm.Empresa AND Ped.IdRegistro = Frm.IdRegistro "
    "JOIN TPixTransacao Pix ON Pix.Id = Frm.IdTransacaoPix "
    "WHERE Frm.Empresa = ? AND Ped.IdMovimentacao = ? AND Pix.TxId = ?";
// Only the first column is read; ModoFicha trims and upper-cases it.
constexpr char kTipoDoPedido[] = "SELECT Tipo FROM TMrdMovimentacao WHERE IdMovimentacao = ? AND Empresa = ?";
// The %s is filled with a comma list of form kinds built by RegistroTemFormaHabilitada; FIRST 1 1
// only answers whether any such line exists.
constexpr char kFormaHabilitada[] =
    "SELECT FIRST 1 1 FROM TRegRegistroForma WHERE Empresa = ? AND IdRegistro = ? AND TipoForma IN (%s)";

// The only text a refused acquirer sends back; AdquirenteDoCartao writes the details to the error
// log.
constexpr char kAdquirenteRecusada[] = "Adquirente do cartao nao pode ser registrada. Consulte o log.";

// The terminal's PIX transactions are saved with this prefix before their identifier, and
// PixJaRegistrado searches with the same prefix, so both must change together.
constexpr char kPrefixoTxIdTerminal[] = "stone-";
// Used as the key when the provider of the account has a blank key.
constexpr char kChavePixTerminal[] = "PIX MAQUININHA STONE";
constexpr char kQrCodePixTerminal[] = "PIX RECEBIDO NA MAQUININHA STONE";
constexpr char kComplementoPixTerminal[] = "Recebimento Pix - Stone";

// A missing root logger makes the call silent instead of failing the payment.
void Logar(const std::string& texto) {
  if (zyl::TLogger* log = zyl::RootLogger()) log->Info("PagamentoMardo: " + texto);
}

// A payment acknowledged without being recorded: the terminal has charged, so the answer is still success.
void Ignorar(const std::string& texto) {
  if (zyl::TLogger* log = zyl::RootLogger()) log->Warn("PagamentoMardo: " + texto);
}

const char* SN(bool valor) {
  return valor ? "S" : "N";
}

// NSU, authorisation and brand are cut to kLimiteCampoLog before they are logged.
std::string Campo(std::string_view texto) {
  return LimparTextoLog(texto, kLimiteCampoLog);
}

// The first key present of the list, as an id; 0 when none is or it does not fit.
int32_t Id(const TJsonValue& corpo, std::initializer_list<std::string_view> chaves) {
  // The first key present decides even when its value is out of range: {"id_pedido_vexa":
  // 5000000000, "id_pedido": 7} gives 0, not 7.
  for (std::string_view chave : chaves) {
    if (!HasField(corpo, chave)) continue;
    const int64_t valor = IntegerField(corpo, chave);
    return valor < std::numeric_limits<int32_t>::min() || valor > std::numeric_limits<int32_t>::max()
               ? 0
               : static_cast<int32_t>(valor);
  }
  return 0;
}

bool Ligado(TParametroEnum numero) {
  return zyl::Parametro(numero)->AsBoolean();
}

// ModoFicha of an order already loaded, without reading its row again: "B" and "F" both load as the ticket type.
bool EmFicha(const TPedidoMardo& pedido) {
  return LetraTipo(pedido.Tipo) == "B";
}

// A text longer than the column that keeps it is refused before anything of the payment is written.
void ConferirTamanhos(const RInfoRecebimento& p) {
  struct TTexto {
    const char* Campo;
    const std::string& Valor;
    const char* Tabela;
    const char* Coluna;
  };
  const TTexto textos[] = {
      {"nsu_host", p.Cartao.NSU, "TRegRegistroForma", "NSU"},
      {"cod_aut", p.Cartao.NumeroAutorizacao, "TRegRegistroForma", "numero_autorizacao"},
      // The acquirer is found, or created, by this name.
      {"rede_aut", p.Rede, "TGerPessoa", "Nome"},
      // The NFC-e's recipient.
      {"cpf_cnpj", p.CpfCnpj, "TNFEDestinatario", "CGCCPF"},
  };
  // Each text is checked against its column's declared width; the first one that does not fit ends
  // the payment with EPagamentoInvalido naming the body key, for example "nsu_host".
  for (const TTexto& texto : textos)
    if (!FitsColumnText(texto.Tabela, texto.Coluna, texto.Valor)) throw EPagamentoInvalido(TooLongMessage(texto.Campo));
}

// The acquirer a card payment names, found or created. It is a record of its own (a customer row): its refusal
// may quote another person's name, code or document, so the answer gets a short text and the log the whole.
// Database failures pass as they are.
vexa::RAdquirente AdquirenteDoCartao(const std::string& rede) {
  try {
    return vexa::TAdquirente::LocalizarOuCriar(rede)->ParaRegistro();
  } catch (const zyl::EDatabaseError&) {
    throw;
  } catch (const zyl::ZylException& e) {
    if (zyl::TLogger* log = zyl::RootLogger())
      log->Error(zyl::Format("PagamentoMardo: /pedidos/pagar adquirente recusada rede=\"%s\" mensagem=\"%s\"",
                             LimparTextoLog(rede, kLimiteRedeLog), LimparTextoLog(e.what(), std::string::npos)));
    throw zyl::ZylException(kAdquirenteRecusada);
  }
}

}  // namespace

// CodigoBandeira gives a negative code for an unknown brand. That code, and any code above
// vexa::kUltimaBandeira, is stored as vexa::kBandeiraOutros, so the byte holds either a code in
// range or the "other" code.
uint8_t BandeiraArmazenada(const std::string& bandeira) {
  const int codigo = CodigoBandeira(bandeira);
  return codigo < 0 || codigo > vexa::kUltimaBandeira ? vexa::kBandeiraOutros : static_cast<uint8_t>(codigo);
}

RInfoRecebimento RInfoRecebimento::Ler(const TJsonValue& corpo) {
  RInfoRecebimento p;
  p.IdPedidoVexa = Id(corpo, {"id_pedido_vexa", "id_pedido"});
  p.IdPedidoMardo = Id(corpo, {"id_pedido_mardo"});
  p.IdRegistro = Id(corpo, {"id_registro", "idregistro"});
  p.IdPeriodo = Id(corpo, {"id_periodo", "idperiodo", "idPeriodo"});
  p.IdRegistradora = Id(corpo, {"id_registradora", "idregistradora", "idRegistradora"});
  // NumberField's result may be NaN or infinite; valor 2e12 gives an empty Currency, which Pagar
  // then refuses as a value of zero or less.
  const double valor = NumberField(corpo, "valor");
  // Beyond what the amount columns hold the value is refused like any other invalid one.
  p.Valor = std::isfinite(valor) && std::fabs(valor) < 1e12 ? zyl::Currency::FromDouble(valor) : zyl::Currency();
  // Only a present tipo_forma changes the default of 0. A value outside 0..255, such as 300 or -1,
  // becomes kFormaCartao instead of being refused, while an explicit 0 stays 0 and is refused by
  // Pagar.
  if (HasField(corpo, "tipo_forma")) {
    const int64_t tipo = IntegerField(corpo, "tipo_forma", -1);
    p.TipoForma = tipo >= 0 && tipo <= 255 ? static_cast<uint8_t>(tipo) : kFormaCartao;
  }
  p.TipoCartao = Id(corpo, {"tipo_cartao"});
  p.Bandeira = zyl::Trim(TextField(corpo, "bandeira"));
  p.Rede = zyl::Trim(TextField(corpo, "rede_aut"));
  p.CpfCnpj = zyl::Trim(TextField(corpo, "cpf_cnpj"));
  p.Cartao.NSU = TextField(corpo, "nsu_host");
  p.Cartao.NumeroAutorizacao = TextField(corpo, "cod_aut");
  // A missing, zero or negative installment count is stored as one installment.
  p.Cartao.QtdeParcela = std::max(1, Id(corpo, {"parcelas"}));
  // The card's amount copies the Currency after its range check, so a refused value is 0 here as
  // well.
  p.Cartao.Valor = p.Valor.ToDouble();
  // A card kind outside 0..vexa::kCartaoIndefinido falls to vexa::kCartaoIndefinido; TipoCartao
  // itself keeps the raw number for EhPix.
  p.Cartao.Tipo = p.TipoCartao >= 0 && p.TipoCartao <= vexa::kCartaoIndefinido ? static_cast<uint8_t>(p.TipoCartao)
                                                                               : vexa::kCartaoIndefinido;
  p.Cartao.Bandeira = BandeiraArmazenada(p.Bandeira);
  p.Cartao.FormaCaptura = 0;
  return p;
}

// Checked in this order: kind kFormaPix is PIX; any kind other than card is not; a card is PIX
// when its brand reads PIX in any case or its card kind is kTipoCartaoPix. Otherwise a card of
// kind 0 with no brand, an acquirer name containing the searched text, NSU "123" and authorisation
// "A1" is PIX; with a blank authorisation it stays a card.
bool EhPix(const RInfoRecebimento& p) {
  if (p.TipoForma == kFormaPix) return true;
  if (p.TipoForma != kFormaCartao) return false;
  if (zyl::UpperCase(p.Bandeira) == "PIX" || p.TipoCartao == kTipoCartaoPix) return true;
  return p.TipoCartao == 0 && p.Bandeira.empty() && zyl::UpperCase(p.Rede).find("STONE") != std::string::npos &&
         !zyl::Trim(p.Cartao.NSU).empty() && !zyl::Trim(p.Cartao.NumeroAutorizacao).empty();
}

// ---- checks --------------------------------------------------------------------------------------------

bool TPagamentoService::NsuJaRegistrado(int32_t idPedidoMardo, const std::string& nsu) {
  // The NSU is trimmed once, and the trimmed text is what the query compares against the trimmed
  // column.
  const std::string aparado = zyl::Trim(nsu);
  // A longer NSU than the column's is on no line, and the engine refuses to compare it.
  if (idPedidoMardo < 1 || aparado.empty() || !FitsColumnText("TRegRegistroForma", "NSU", aparado)) return false;
  const zyl::Variant achado = zyl::QueryScalarParams(
      kNsuRegistrado, {zyl::Variant(Configuracao().idEmpresa()), zyl::Variant(aparado), zyl::Variant(idPedidoMardo)});
  // Any row found means a repeat.
  return !achado.IsEmptyOrNull();
}

bool TPagamentoService::ModoFicha(int32_t idPedidoMardo) {
  // An order of another company or an unknown id gives no row and counts as not a ticket.
  const zyl::Variant tipo =
      zyl::QueryScalarParams(kTipoDoPedido, {zyl::Variant(idPedidoMardo), zyl::Variant(Configuracao().idEmpresa())});
  if (tipo.IsEmptyOrNull()) return false;
  const std::string letra = zyl::UpperCase(zyl::Trim(tipo.AsString()));
  return letra == "B" || letra == "F";
}

// EhPix is asked first, so a card payment recognised as PIX reads the PIX parameter instead of the
// card one.
bool TPagamentoService::FinalizadoraHabilitada(const RInfoRecebimento& p) {
  if (EhPix(p)) return Ligado(TParametroEnum::MardoMobileEmiteNFCePix);
  switch (p.TipoForma) {
    case kFormaDinheiro:
      return Ligado(TParametroEnum::MardoMobileEmiteNFCeDinheiro);
    case kFormaCartao:
      return Ligado(TParametroEnum::MardoMobileEmiteNFCeCartao);
    case kFormaPix:
      return Ligado(TParametroEnum::MardoMobileEmiteNFCePix);
    default:
      return false;
  }
}

bool TPagamentoService::RegistroTemFormaHabilitada(int32_t idRegistro) {
  // Builds the IN list from the enabled kinds in a fixed order: with cash and PIX on and card off
  // it becomes "1,15".
  std::string tipos;
  const auto incluir = [&tipos](TParametroEnum parametro, int tipo) {
    if (!Ligado(parametro)) return;
    if (!tipos.empty()) tipos += ",";
    tipos += std::to_string(tipo);
  };
  incluir(TParametroEnum::MardoMobileEmiteNFCeDinheiro, kFormaDinheiro);
  incluir(TParametroEnum::MardoMobileEmiteNFCeCartao, kFormaCartao);
  incluir(TParametroEnum::MardoMobileEmiteNFCePix, kFormaPix);
  // With no kind enabled, or no register entry yet, no query runs and the answer is false.
  if (tipos.empty() || idRegistro <= 0) return false;
  // The kinds are this function's own numbers: only the company and the entry are bound.
  const zyl::Variant achado = zyl::QueryScalarParams(
      zyl::Format(kFormaHabilitada, tipos), {zyl::Variant(Configuracao().idEmpresa()), zyl::Variant(idRegistro)});
  return !achado.IsEmptyOrNull();
}

std::string IdentificadorPixTerminal(const RInfoRecebimento& p) {
  // A blank authorisation such as "  " falls back to the trimmed NSU; when both are blank the
  // identifier is empty, and the callers refuse it or treat it as no repeat.
  const std::string autorizacao = zyl::Trim(p.Cartao.NumeroAutorizacao);
  return autorizacao.empty() ? zyl::Trim(p.Cartao.NSU) : autorizacao;
}

bool TPagamentoService::PixJaRegistrado(int32_t idPedidoMardo, const RInfoRecebimento& pagamento) {
  const std::string identificador = IdentificadorPixTerminal(pagamento);
  // A payment that is not PIX, has no identifier, or whose prefixed TxId exceeds the column is
  // never a repeat; the length test keeps an over-long parameter away from the engine.
  if (idPedidoMardo < 1 || identificador.empty() || !EhPix(pagamento) ||
      !FitsColumnText("TPixTransacao", "TxId", kPrefixoTxIdTerminal + identificador))
    return false;
  const zyl::Variant achado =
      zyl::QueryScalarParams(kPixRegistrado, {zyl::Variant(Configuracao().idEmpresa()), zyl::Variant(idPedidoMardo),
                                              zyl::Variant(kPrefixoTxIdTerminal + identificador)});
  return !achado.IsEmptyOrNull();
}

vexa::TLancamentoPix TPagamentoService::TransacaoPixTerminal(const RInfoRecebimento& p) {
  // The parameter is checked before the provider is loaded, and the identifier before anything is
  // saved, so a refusal here writes no transaction row.
  const int32_t idConta = zyl::Parametro(TParametroEnum::MardoMobileIdContaPix)->AsInteger();
  if (idConta <= 0)
    throw zyl::ZylException("Parametro MardoMobileIdContaPix nao configurado para registrar recebimento PIX.");
  std::unique_ptr<vexa::TPSP> psp = zyl::NewRecord<vexa::TPSP>();
  psp->CarregarPorContaFinanceira(idConta);
  const std::string identificador = IdentificadorPixTerminal(p);
  if (identificador.empty()) throw zyl::ZylException("Recebimento PIX sem identificador da transacao Stone.");
  // Saved here, in the payment's transaction: the receipt links its line to a saved transaction only.
  std::unique_ptr<vexa::TTransacaoPix> transacao = zyl::NewRecord<vexa::TTransacaoPix>(psp->IdPSP, idConta);
  transacao->TxId = kPrefixoTxIdTerminal + identificador;
  transacao->ChavePix = zyl::Trim(psp->ChavePix).empty() ? std::string(kChavePixTerminal) : psp->ChavePix;
  transacao->Valor = p.Valor;
  transacao->QrCode = kQrCodePixTerminal;
  transacao->Save();
  // The posting repeats the saved transaction's values, including its new Id, so the receipt line
  // points at that row.
  vexa::TLancamentoPix lancamento;
  lancamento.IdOperacao = psp->IdOperacaoFinanceira;
  lancamento.Complemento = kComplementoPixTerminal;
  lancamento.IdTransacaoPix = transacao->Id;
  lancamento.IdPSP = transacao->IdPSP;
  lancamento.IdConta = idConta;
  lancamento.TxId = transacao->TxId;
  lancamento.ChavePix = transacao->ChavePix;
  lancamento.Valor = transacao->Valor;
  lancamento.TextoQrCode = transacao->QrCode;
  return lancamento;
}

// ---- the payment ---------------------------------------------------------------------------------------

void TPagamentoService::Pagar(const TJsonValue& corpo) {
  // Cleared first so that a refused or ignored payment answers with an empty NFC-e result instead
  // of the previous call's.
  resultado_ = TResultadoNFCe();
  const RInfoRecebimento p = RInfoRecebimento::Ler(corpo);
  // venda lets a ticket order still get its NFC-e; see DecidirNFCe.
  const bool venda = BooleanField(corpo, "venda", false);
  // Logged before any check so that a refused payment still leaves its received line; the CPF/CNPJ
  // appears only as present or not.
  Logar(zyl::Format(
      "/pedidos/pagar recebido id_pedido_mardo=%d id_pedido_vexa=%d id_registro=%d id_periodo=%d "
      "id_registradora=%d valor=%.4f tipo_forma=%d tipo_cartao=%d nsu=\"%s\" cod_aut=\"%s\" bandeira=\"%s\" "
      "rede=\"%s\" cpf_cnpj_informado=%s",
      p.IdPedidoMardo, p.IdPedidoVexa, p.IdRegistro, p.IdPeriodo, p.IdRegistradora, p.Valor.ToDouble(),
      static_cast<int>(p.TipoForma), p.TipoCartao, Campo(p.Cartao.NSU), Campo(p.Cartao.NumeroAutorizacao),
      Campo(p.Bandeira), LimparTextoLog(p.Rede, kLimiteRedeLog), SN(!p.CpfCnpj.empty())));
  // Without a kind the payment would be booked as a card; without a value there is nothing to book.
  if (p.TipoForma == 0) throw EPagamentoInvalido("tipo_forma nao informado.");
  if (p.Valor <= zyl::Currency()) throw EPagamentoInvalido("Valor do pagamento invalido.");
  // Every exception from Registrar, including refusals from ConferirTamanhos, is logged with the
  // order and NSU and then rethrown unchanged.
  try {
    Registrar(p, venda);
  } catch (const std::exception& e) {
    Logar(zyl::Format("/pedidos/pagar erro id_pedido_mardo=%d id_pedido_vexa=%d valor=%.4f nsu=\"%s\" mensagem=\"%s\"",
                      p.IdPedidoMardo, p.IdPedidoVexa, p.Valor.ToDouble(), Campo(p.Cartao.NSU),
                      LimparTextoLog(e.what(), kLimiteMensagemLog)));
    throw;
  }
}

void TPagamentoService::Registrar(const RInfoRecebimento& p, bool venda) {
  // The lock outlives the transaction: the next payment of the order sees this one committed.
  TTravaPagamento trava;
  // Every step below, including the PIX transaction and acquirer rows, belongs to this
  // transaction; only the Commit near the end makes them stay.
  IMardoTransactionPtr transacao = BeginTransaction();
  // The rebuild of the sale and its registration ask for the same tax rows: each is read once a payment.
  vexa::TLeiturasCadastro::TEscopo leituras;
  // Repeats are checked before the order is loaded, so a terminal that re-sends a payment gets
  // success with nothing written.
  if (NsuJaRegistrado(p.IdPedidoMardo, p.Cartao.NSU) || PixJaRegistrado(p.IdPedidoMardo, p)) {
    Ignorar(zyl::Format("/pedidos/pagar ignorado motivo=nsu_ja_registrado id_pedido_mardo=%d nsu=\"%s\"",
                        p.IdPedidoMardo, Campo(p.Cartao.NSU)));
    return;
  }
  std::unique_ptr<TPedidoMardo> pedido = TPedidoMardo::BuscarPorId(p.IdPedidoMardo);
  // BuscarPorId yields an order with IdMovimentacao 0 for an unknown id; such a payment is
  // acknowledged, not refused.
  if (pedido->IdMovimentacao == 0) {
    Ignorar(zyl::Format("/pedidos/pagar ignorado motivo=pedido_nao_encontrado id_pedido_mardo=%d id_pedido_vexa=%d",
                        p.IdPedidoMardo, p.IdPedidoVexa));
    return;
  }
  // Text widths are checked only once the order is known, so a payment to an unknown order is
  // ignored even with over-long fields.
  ConferirTamanhos(p);
  Logar(zyl::Format(
      "/pedidos/pagar pedido carregado id_pedido_mardo=%d id_retaguarda=%d numero=%d tipo=%s id_registro=%d "
      "itens=%d total_liquido=%.4f valor_recebido=%.4f",
      pedido->IdMovimentacao, pedido->IdRetaguarda(), pedido->Numero(), LetraTipo(pedido->Tipo), pedido->IdRegistro,
      pedido->Itens().Count(), pedido->Saldo().ToDouble(), p.Valor.ToDouble()));
  // An order with nothing left to pay takes no further payment; the payment is acknowledged and
  // not recorded.
  if (pedido->Saldo() == zyl::Currency()) {
    Ignorar(zyl::Format(
        "/pedidos/pagar ignorado motivo=saldo_zero id_pedido_mardo=%d id_retaguarda=%d itens=%d id_registro=%d",
        pedido->IdMovimentacao, pedido->IdRetaguarda(), pedido->Itens().Count(), pedido->IdRegistro));
    return;
  }

  // Without an active register in the session the payment ends with an exception before any
  // receipt is touched.
  const int32_t idPeriodo = ResolverPeriodo(p.IdPeriodo, p.IdRegistradora);
  vexa::TRegistradoraAtiva* registradora = vexa::RegistradoraAtivaSessao();
  if (!registradora) throw zyl::ZylException("Nenhuma registradora ativa localizada para registrar o pagamento Mardo.");
  Logar(zyl::Format("/pedidos/pagar registradora pronta id_pedido_mardo=%d id_registradora=%d id_periodo=%d",
                    pedido->IdMovimentacao, registradora->GetIdRegistradora(), idPeriodo));

  vexa::IRecebimentoPedido& recebimento = pedido->PrepararRecebimento();
  recebimento.SetIdPeriodo(idPeriodo);
  // Cash adds to whatever cash the receipt already holds; PIX and card each add a new transaction
  // to it, and TransacaoPixTerminal saves the PIX one at once.
  if (p.TipoForma == kFormaDinheiro) {
    Logar(zyl::Format("/pedidos/pagar adicionando forma=dinheiro id_pedido_mardo=%d valor=%.4f", pedido->IdMovimentacao,
                      p.Valor.ToDouble()));
    recebimento.SetValorDinheiro(recebimento.GetValorDinheiro() + p.Valor);
  } else if (EhPix(p)) {
    Logar(zyl::Format("/pedidos/pagar adicionando forma=pix id_pedido_mardo=%d valor=%.4f nsu=\"%s\" rede=\"%s\"",
                      pedido->IdMovimentacao, p.Valor.ToDouble(), Campo(p.Cartao.NSU),
                      LimparTextoLog(p.Rede, kLimiteRedeLog)));
    recebimento.GetTransacoes().AdicionarLancamentoPix(TransacaoPixTerminal(p));
  } else {
    Logar(
        zyl::Format("/pedidos/pagar adicionando forma=cartao id_pedido_mardo=%d valor=%.4f tipo_cartao=%d nsu=\"%s\" "
                    "bandeira=\"%s\" rede=\"%s\"",
                    pedido->IdMovimentacao, p.Valor.ToDouble(), p.TipoCartao, Campo(p.Cartao.NSU), Campo(p.Bandeira),
                    LimparTextoLog(p.Rede, kLimiteRedeLog)));
    vexa::RTransacaoCartao dados = p.Cartao;
    dados.Adquirente = AdquirenteDoCartao(p.Rede);
    recebimento.AdicionarTransacaoCartao(vexa::TTransacaoCartao::CreateComDados(dados));
  }

  // An order without a register entry is invoiced here for the first time, so it is marked closing
  // before the sale is rebuilt.
  if (pedido->IdRegistro == 0) {
    pedido->SetSituacao(kSituacaoFechando);
    Logar(zyl::Format("/pedidos/pagar status faturando id_pedido_mardo=%d", pedido->IdMovimentacao));
  }
  // The sale is rebuilt with the new receipt before Faturar registers it; Saldo() after that is
  // what remains to pay.
  pedido->AtualizarVenda();
  Logar(zyl::Format("/pedidos/pagar faturamento preparado id_pedido_mardo=%d total_liquido=%.4f",
                    pedido->IdMovimentacao, pedido->Saldo().ToDouble()));
  pedido->Faturar(*registradora);
  Logar(zyl::Format(
      "/pedidos/pagar faturamento gravado id_pedido_mardo=%d id_retaguarda=%d id_registro=%d total_liquido=%.4f "
      "status=%s",
      pedido->IdMovimentacao, pedido->IdRetaguarda(), pedido->IdRegistro, pedido->Saldo().ToDouble(),
      LetraSituacao(pedido->Situacao)));

  // Decided inside the transaction from the order as invoiced; the request itself waits until
  // after Commit.
  const bool emitir =
      DecidirNFCe(p, venda, EmFicha(*pedido), pedido->IdMovimentacao, pedido->IdRegistro, pedido->Saldo());

  // A payment that clears the balance, such as 30.00 on a balance of 30.00, moves the order to
  // awaiting checking when that parameter is on; a partial payment leaves the situation that
  // Faturar set.
  if (pedido->Saldo() == zyl::Currency()) {
    const bool conferencia = Ligado(TParametroEnum::MardoMobileAguardandoConferencia);
    Logar(zyl::Format("/pedidos/pagar pedido quitado id_pedido_mardo=%d aguardando_conferencia=%s",
                      pedido->IdMovimentacao, SN(conferencia)));
    if (conferencia) {
      // Both the row and the in-memory situation are set, so the log line below shows the new
      // state.
      pedido->GravarSituacao(kSituacaoAguardandoConferencia);
      pedido->Situacao = kSituacaoAguardandoConferencia;
      Logar(zyl::Format("/pedidos/pagar status atualizado id_pedido_mardo=%d status=%s", pedido->IdMovimentacao,
                        LetraSituacao(pedido->Situacao)));
    }
  }
  transacao->Commit();
  // The emission thread reads the order on its own connection: only once the payment is committed.
  if (!emitir) return;
  // The payment stands whatever becomes of its NFC-e.
  try {
    // Failures here are caught: the caller still gets success, with the error text in
    // resultado_.Mensagem.
    SolicitarNFCe(p, pedido->IdMovimentacao, registradora->GetIdRegistradora());
  } catch (const std::exception& e) {
    resultado_ = TResultadoNFCe();
    resultado_.Mensagem = e.what();
    Logar(zyl::Format("/pedidos/pagar nfce erro id_pedido_mardo=%d mensagem=\"%s\"", pedido->IdMovimentacao,
                      LimparTextoLog(e.what(), kLimiteMensagemLog)));
  }
}

void TPagamentoService::SolicitarNFCe(const RInfoRecebimento& p, int32_t idPedidoMardo, int32_t idRegistradora) {
  // Only the status' situation letter decides the result: 'A' copies the whole result, 'P' means
  // still emitting, and any other letter means not started.
  const TEmissaoNFCeStatus status = SolicitarEmissao(idPedidoMardo, p, idRegistradora);
  Logar(zyl::Format(
      "/pedidos/pagar nfce solicitada id_pedido_mardo=%d situacao=%s autorizada=%s emitindo=%s mensagem=\"%s\"",
      idPedidoMardo, std::string(1, status.Situacao), SN(status.Situacao == 'A'), SN(status.Situacao == 'P'),
      LimparTextoLog(status.Resultado.Mensagem, kLimiteMensagemLog)));
  // DecidirNFCe cleared resultado_, so an emitting answer carries only the Emitindo flag.
  if (status.Situacao == 'A') {
    resultado_ = status.Resultado;
  } else if (status.Situacao == 'P') {
    resultado_.Emitindo = true;
  } else {
    resultado_.Mensagem = status.Resultado.Mensagem;  // not started: the server is stopping
  }
}

bool TPagamentoService::DecidirNFCe(const RInfoRecebimento& p, bool venda, bool ficha, int32_t idPedidoMardo,
                                    int32_t idRegistro, zyl::Currency saldo) {
  resultado_ = TResultadoNFCe();
  // Enabled when the payment's own kind has automatic NFC-e, or when any line already on the
  // register entry does: a cash payment with cash off, on an entry that already has a card line
  // with card on, is enabled.
  const bool habilitada = FinalizadoraHabilitada(p) || RegistroTemFormaHabilitada(idRegistro);
  // A ticket order is allowed only when the body sent venda true.
  const bool permitido = habilitada && (venda || !ficha);
  const bool parametro = Ligado(TParametroEnum::MardoMobileEmiteNFCe);
  // A partial payment never emits, because the balance must be zero after invoicing.
  const bool emitir = parametro && permitido && saldo == zyl::Currency();
  Logar(
      zyl::Format("/pedidos/pagar nfce decisao id_pedido_mardo=%d emitir=%s parametro=%s finalizadora_habilitada=%s "
                  "ficha_mobile=%s venda=%s total_liquido=%.4f",
                  idPedidoMardo, SN(emitir), SN(parametro), SN(permitido), SN(ficha), SN(venda), saldo.ToDouble()));
  return emitir;
}

void TPagamentoService::EmitirNFCe(const TJsonValue& corpo) {
  // Unlike Pagar, refusals here go into the result's message and the call returns normally.
  resultado_ = TResultadoNFCe();
  const RInfoRecebimento p = RInfoRecebimento::Ler(corpo);
  const bool venda = BooleanField(corpo, "venda", false);
  // Before its first transaction, as a payment: a stop's cut-off turns it away while it waits, before it
  // reads or writes anything.
  TTravaPagamento trava;
  {
    // The checks read inside this first transaction, which ends at the closing brace without a
    // commit; nothing is written in it.
    IMardoTransactionPtr leitura = BeginTransaction();
    std::unique_ptr<TPedidoMardo> pedido = TPedidoMardo::BuscarPorId(p.IdPedidoMardo);
    if (pedido->IdMovimentacao == 0) {
      resultado_.Mensagem = zyl::Format("Pedido %d nao encontrado", p.IdPedidoMardo);
      return;
    }
    if (pedido->Saldo() != zyl::Currency()) {
      resultado_.Mensagem = "Pedido ainda possui saldo em aberto para emitir NFC-e.";
      return;
    }
    if (EmFicha(*pedido) && !venda) {
      resultado_.Mensagem = "NFC-e nao permitida para pedido no modo ficha.";
      return;
    }
  }
  // Stays 0 when the session has no active register; the emission is still requested.
  int32_t idRegistradora = 0;
  {
    // A period the resolver opens is committed with it.
    IMardoTransactionPtr transacao = BeginTransaction();
    ResolverPeriodo(p.IdPeriodo, p.IdRegistradora);
    if (vexa::TRegistradoraAtiva* registradora = vexa::RegistradoraAtivaSessao())
      idRegistradora = registradora->GetIdRegistradora();
    transacao->Commit();
  }
  // Requested after both transactions end, so the emission reads committed data.
  const TEmissaoNFCeStatus status = SolicitarEmissao(p.IdPedidoMardo, p, idRegistradora);
  if (status.Situacao == 'A') {
    resultado_ = status.Resultado;
  } else if (status.Situacao == 'P' || status.Resultado.Mensagem.empty()) {
    resultado_.Emitindo = true;
  } else {
    resultado_.Mensagem = status.Resultado.Mensagem;
  }
}

}  // namespace mardo
