#pragma once

// The restaurant order of a consumption card (type 2, "C"). A card number belongs to the range of parameters
// 500..501; with parameter 533 the number read is an eight-digit EAN-8 code whose first seven digits are the
// card. A card expires after the date of its row in TMrdValidadeCartoes (none: never). The card's location
// is kept on its row of TMrdMesaCartao.

#include "api/restaurant/PedidoMardo.h"

#include <cstdint>
#include <optional>
#include <string>

namespace mardo {

namespace detail {

// C++ cannot give a static and a virtual member one name: the card's number check is the class operation
// TPedidoCartaoMardo::NumeroValido, and the order's virtual slot forwards to it from here.
class TPedidoCartaoSlot : public TPedidoMardo {
public:
  using TPedidoMardo::TPedidoMardo;
  bool NumeroValido(int32_t numero) const override;
};

}  // namespace detail

class TPedidoCartaoMardo : public detail::TPedidoCartaoSlot {
public:
  using TPedidoCartaoSlot::TPedidoCartaoSlot;

  // A new card order of that card and attendant.
  static std::unique_ptr<TPedidoCartaoMardo> Criar(int32_t numero, int32_t idAtendente);

  // The card a number read stands for. Without parameter 533 the number itself. With it, the number as eight
  // digits: its first seven when the eighth is their EAN-8 check digit, else 0. None for a number that is
  // no card at all (negative or longer than eight digits under 533, outside 32 bits without it).
  static std::optional<int32_t> CartaoDoNumero(int64_t numero);
  // The card of the number read (CartaoDoNumero) lies in the range of parameters 500..501.
  static bool NumeroValido(int64_t numero);

  // ---- the order's slots ----
  // "Cartão <number>", then ", <location>" when there is one.
  std::string Descricao() const override;
  // The card's validity date lay before today at the last VerificarValidade.
  bool Expirado() const override { return expirado_; }
  // EValidationError "Cartão <number read> não disponível" for a number NumeroValido refuses; else the
  // order bound to the decoded card, then VerificarValidade. The order takes the decoded card's number.
  void CarregarPorNumero(int32_t numero) override;

  // ---- the record ----
  // The order's defaults, type 2.
  void Initialize() override;
  // The order's save, then the location on the card's own row (type 'C', its number, bound to this order),
  // in one transaction.
  bool Save() override;
  std::string ToString() const override { return "Cartão"; }
  // The order's copy and the expiry flag.
  void AssignTo(zyl::TActiveRecord& target) const override;

  // Expirado: today (the clock's date) is after the card's DataValidade; a card without a row never expires.
  void VerificarValidade();

private:
  bool expirado_ = false;
};

}  // namespace mardo
