#pragma once

// A payment received on a payment terminal (cash, card or PIX) recorded against a restaurant order: the
// payment enters the receipt of the order's back-office sale, the sale is registered at the active cash
// register and the order is closed once nothing is left to pay. Terminals repeat notifications, so a payment
// whose NSU is already recorded for the order is acknowledged and ignored.
//
// One payment is one transaction, under the payment lock: a failure anywhere leaves nothing of it behind
// (only a cash period the resolver opened, which it commits at once).

#include "api/app/EmissaoNFCeStatus.h"
#include "foundation/util/Currency.h"
#include "foundation/util/Exception.h"
#include "foundation/util/JsonText.h"
#include "orders/TransacaoCartao.h"

#include <cstdint>
#include <memory>
#include <string>

namespace vexa {
class TTransacaoFinanceira;
struct TLancamentoPix;
}  // namespace vexa

namespace mardo {

// A payment the service refuses before touching anything; the route answers it with 400.
ZYL_DECLARE_EXCEPTION(EPagamentoInvalido, zyl::ZylException);

inline constexpr uint8_t kFormaDinheiro = 1;
inline constexpr uint8_t kFormaCartao = 3;
inline constexpr uint8_t kFormaPix = 15;

// A payment as posted to the API.
struct RInfoRecebimento {
  int32_t IdPedidoVexa = 0;
  int32_t IdPedidoMardo = 0;
  int32_t IdRegistro = 0;  // logged only
  int32_t IdPeriodo = 0;
  int32_t IdRegistradora = 0;
  zyl::Currency Valor;
  uint8_t TipoForma = 0;   // 0: not sent
  int32_t TipoCartao = 0;  // 3: PIX on the terminal
  std::string Bandeira;
  std::string Rede;  // the acquirer's name
  std::string CpfCnpj;
  vexa::RTransacaoCartao Cartao;  // the acquirer is filled only when the payment goes in as a card

  // Reads the body's keys (missing ones give the defaults); the card's brand code by CodigoBandeira, 27 for
  // a brand it does not know.
  static RInfoRecebimento Ler(const zyl::TJsonValue& corpo);
};

// PIX when the kind is 15; or a card (3) named "PIX" or of card kind 3; or a card of no kind and no brand
// from a "STONE" acquirer that sent both an NSU and an authorisation.
bool EhPix(const RInfoRecebimento& pagamento);

// The terminal's identifier of a PIX: the authorisation, or the NSU when it has none (both trimmed).
std::string IdentificadorPixTerminal(const RInfoRecebimento& pagamento);

// The brand code a card stores: the table's code, or 27 ("other") for a brand outside it.
uint8_t BandeiraArmazenada(const std::string& bandeira);

class TPagamentoService {
public:
  // Records the payment and invoices the order (see above). EPagamentoInvalido for a payment without kind or
  // with a value of 0 or less, or, on an order that exists, with a text longer than the column that keeps it;
  // any other failure after the error log line, with nothing written.
  void Pagar(const zyl::TJsonValue& corpo);
  // Requests the NFC-e of a paid order. An unknown order, one with a balance or a ticket (without "venda")
  // are answered in the result's message; failures to resolve the register and period are raised.
  void EmitirNFCe(const zyl::TJsonValue& corpo);

  // The NFC-e result of the last operation.
  const TResultadoNFCe& Resultado() const { return resultado_; }

  // Whether a payment-form line of the configured company with that NSU (trimmed) is on the order's register
  // entry; false for an id below 1 or a blank NSU.
  static bool NsuJaRegistrado(int32_t idPedidoMardo, const std::string& nsu);
  // Whether the order's register entry already holds the PIX of that terminal transaction (its TxId).
  static bool PixJaRegistrado(int32_t idPedidoMardo, const RInfoRecebimento& pagamento);
  // Whether the company's order is a ticket ("B" or "F").
  static bool ModoFicha(int32_t idPedidoMardo);
  // Parameter 714 for PIX; else 712 for cash, 713 for card; false for any other kind.
  static bool FinalizadoraHabilitada(const RInfoRecebimento& pagamento);
  // Whether the register entry has a line of a kind whose automatic NFC-e is on (712 cash, 713 card, 714 PIX).
  static bool RegistroTemFormaHabilitada(int32_t idRegistro);
  // The PIX received on the terminal as a posting into parameter 514's account, through its provider.
  static vexa::TLancamentoPix TransacaoPixTerminal(const RInfoRecebimento& pagamento);

private:
  void Registrar(const RInfoRecebimento& pagamento, bool venda);
  // Whether the paid order's NFC-e is to be requested; `ficha` is ModoFicha of the order as the payment loaded it.
  bool DecidirNFCe(const RInfoRecebimento& pagamento, bool venda, bool ficha, int32_t idPedidoMardo, int32_t idRegistro,
                   zyl::Currency saldo);
  // Requests the emission and logs it; the result follows the entry.
  void SolicitarNFCe(const RInfoRecebimento& pagamento, int32_t idPedidoMardo, int32_t idRegistradora);

  TResultadoNFCe resultado_;
};

}  // namespace mardo
