/*
 * Handles a card order: an order of type 2 whose number comes from a scanned card code. The code
 * is checked against the card range parameters and, when a parameter requires it, against an EAN-8
 * check digit, which is then dropped. Loading by number also reads the card's expiry. Saving
 * writes the order and the card's location in one transaction, and restores the order's ids and
 * state if it fails.
 */
#include "api/restaurant/PedidoCartaoMardo.h"

#include "catalog/products/CodigoEAN.h"
#include "foundation/data/Parametros.h"
#include "foundation/data/Query.h"
#include "foundation/data/ThreadConnectionPool.h"
#include "foundation/util/Clock.h"
#include "foundation/util/Format.h"
#include "foundation/util/Strings.h"

#include <limits>

namespace mardo {

namespace {

constexpr uint8_t kTipoCartao = 2;
// The largest number an eight-digit code can hold.
constexpr int64_t kMaiorCodigoEAN8 = 99999999;

constexpr char kValidade[] = "SELECT DataValidade FROM TMrdValidadeCartoes WHERE NumeroCartao = ?";
constexpr char kGravarLocalizacao[] =
    "UPDATE TMrdMesaCartao SET Localizacao = :Localizacao "
    "WHERE Tipo = 'C' AND Numero = :Numero AND IdPedidoMardo = :IdPedidoMardo";

}  // namespace

bool detail::TPedidoCartaoSlot::NumeroValido(int32_t numero) const {
  // The slot only widens the number and delegates to the static check.
  return TPedidoCartaoMardo::NumeroValido(int64_t{numero});
}

std::unique_ptr<TPedidoCartaoMardo> TPedidoCartaoMardo::Criar(int32_t numero, int32_t idAtendente) {
  std::unique_ptr<TPedidoCartaoMardo> pedido = zyl::NewRecord<TPedidoCartaoMardo>();
  pedido->SetNumero(numero);
  pedido->Atendente.Id = idAtendente;
  return pedido;
}

void TPedidoCartaoMardo::Initialize() {
  TPedidoMardo::Initialize();
  Tipo = kTipoCartao;
  expirado_ = false;
}

std::optional<int32_t> TPedidoCartaoMardo::CartaoDoNumero(int64_t numero) {
  // Without the check-digit parameter, any value in the 32-bit range is itself the card number.
  if (!zyl::Parametro(zyl::TParametroEnum::MardoValidarDigitoCartao)->AsBoolean()) {
    if (numero < std::numeric_limits<int32_t>::min() || numero > std::numeric_limits<int32_t>::max())
      return std::nullopt;
    return static_cast<int32_t>(numero);
  }
  if (numero < 0 || numero > kMaiorCodigoEAN8) return std::nullopt;
  // The number is zero-padded to eight digits. If its check digit holds, the card is the number
  // without its last digit, so 12345670 becomes 1234567.
  const std::string codigo = zyl::Format("%.8d", numero);
  // A failed check digit gives card 0, not nullopt; NumeroValido then tests 0 against the range
  // like any card.
  if (!vexa::TCodigoEAN(codigo).EAN8Valido()) return 0;
  return static_cast<int32_t>(numero / 10);
}

bool TPedidoCartaoMardo::NumeroValido(int64_t numero) {
  const std::optional<int32_t> cartao = CartaoDoNumero(numero);
  if (!cartao) return false;
  // Both ends of the parameter range are inclusive.
  return zyl::Parametro(zyl::TParametroEnum::MardoIntervaloCartoes1)->AsInteger() <= *cartao &&
         *cartao <= zyl::Parametro(zyl::TParametroEnum::MardoIntervaloCartoes2)->AsInteger();
}

std::string TPedidoCartaoMardo::Descricao() const {
  const std::string localizacao = zyl::Trim(Localizacao);
  std::string descricao = zyl::Format("Cartão %d", Numero());
  // The location is trimmed, so a blank one gives just "Cartão 15".
  if (!localizacao.empty()) descricao += ", " + localizacao;
  return descricao;
}

void TPedidoCartaoMardo::CarregarPorNumero(int32_t numero) {
  // The raw scanned number is validated; the card number without the check digit is what gets
  // loaded.
  if (!NumeroValido(int64_t{numero}))
    throw zyl::EValidationError(zyl::Format("%s %d não disponível", ToString(), numero));
  // NumeroValido has just produced a value for this number, so the optional is filled.
  const int32_t cartao = *CartaoDoNumero(numero);
  SetNumero(cartao);
  LerPorNumero(cartao);
  VerificarValidade();
}

void TPedidoCartaoMardo::VerificarValidade() {
  const zyl::Variant validade = zyl::QueryScalarParams(kValidade, {zyl::Variant(Numero())});
  // A missing or null expiry means not expired. The card expires only after its expiry day, so on
  // the day itself it is still valid.
  expirado_ = !validade.IsEmptyOrNull() && zyl::Today() > zyl::DateOf(validade.AsDateTime());
}

bool TPedidoCartaoMardo::Save() {
  // These values are captured before the transaction, because TPedidoMardo::Save may assign them
  // when it inserts.
  const int32_t idMovimentacao = IdMovimentacao;
  const int32_t idPedido = Retaguarda().IdPedido;
  const uint8_t estado = State;
  try {
    zyl::RunInTransaction([this] {
      TPedidoMardo::Save();
      zyl::IQuery& query = GetQuery();
      // This runs after the order's save, so a newly assigned IdMovimentacao is the one matched.
      query.SetSQL(kGravarLocalizacao);
      query.ParamByName("Localizacao").SetAsString(Localizacao);
      query.ParamByName("Numero").SetAsInteger(Numero());
      query.ParamByName("IdPedidoMardo").SetAsInteger(IdMovimentacao);
      query.ExecSQL();
    });
  } catch (...) {
    // Nothing of the save stayed: a later save must insert again.
    IdMovimentacao = idMovimentacao;
    Retaguarda().IdPedido = idPedido;
    State = estado;
    throw;
  }
  return true;
}

void TPedidoCartaoMardo::AssignTo(zyl::TActiveRecord& target) const {
  TPedidoMardo::AssignTo(target);
  // Only another card order receives the expiry flag; any other target gets just the base
  // assignment.
  if (auto* cartao = dynamic_cast<TPedidoCartaoMardo*>(&target)) cartao->expirado_ = expirado_;
}

}  // namespace mardo
