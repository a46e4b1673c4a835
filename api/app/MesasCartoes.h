#pragma once

// The answers of the tables and cards: each with its open restaurant order, the order's items (pizzas with
// their flavours and complements) and the payments already recorded, and the lock that tells the desktop
// programs and the other devices which station works on that table or card. Numbers, place texts and ids
// reach the statements bound.

#include "api/app/Bloqueios.h"
#include "api/web/Response.h"
#include "foundation/util/JsonText.h"

#include <cstdint>
#include <string>

namespace mardo {

// What one table or card answer locked and read.
struct TPedidoResponse {
  int IdUsuario = kIdUsuarioBloqueio;
  std::string Chave;           // the lock key; empty when nothing was locked
  std::string PrefixoEmpresa;  // the two-digit company id
  int64_t IdPedidoMardo = 0;   // the restaurant order of the answer
  int64_t IdRegistro = 0;      // its register entry
};

// The /mesas routes: every table (number text not above 0; only those of the place when `praca` is not
// blank), or one table with its order, items and payments, locked for the attendant's station. 423 "Mesa
// aberta em outro terminal" when another station holds it; a table number without a row is locked and
// answered with an empty order.
void ResponderMesas(TResponse& response, const std::string& numeroTexto, const std::string& praca,
                    const zyl::TJsonValue& atendente);

// The /cartoes route: the available card of the number text (trimmed; under parameter 533 the card its
// check digit decodes), with its order, items and payments and "numero_mesa" from its location, locked for
// the attendant's station. 404 "Cartao nao foi encontrado" for a text that is no number, a number outside
// the card range, and a card that is unknown, unavailable or blocked; 423 "Cartao em uso" when another
// station holds it.
void ResponderCartao(TResponse& response, const std::string& numeroTexto, const zyl::TJsonValue& atendente);

// The table a card's location names: the number after "Mesa " (0 when none, or when it is no number).
int32_t NumeroDaMesa(const std::string& localizacao);

// The items of the restaurant order in the company, top-level ones by id: a pizza with its flavours (the
// size prefix removed, the fraction and the value of each) and its complements, its unit value and total
// without them; any other item with the flavours of its text and its complements. Empty for id 0 or less.
// Failures pass on.
zyl::TJsonValue ItensDoPedido(int64_t idPedido, int idEmpresa);

// The payment lines of the register entry in the company. Empty for id 0 or less. Failures pass on.
zyl::TJsonValue PagamentosDoRegistro(int64_t idRegistro, int idEmpresa);

// As JSON: the whole array for a number below 1, {} for an empty array, else its first object.
void EscreverResposta(int numero, const zyl::TJsonValue& linhas, TResponse& response);

// The share of a flavour in a pizza as text: "1", "1/2", "2/3"... The shares are stored with four decimals,
// so n x 0.0001 of slack for denominator n lets the share that took the rounding remainder read as its
// fraction too. "1" when the pizza's quantity is 0 or no denominator up to 10 fits.
std::string FracaoDoSabor(double qtdePizza, double qtdeSabor);

}  // namespace mardo
