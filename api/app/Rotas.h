#pragma once

// The API as the mobile app sees it: the route table, in the order the router tries it, and the handlers.
// Handlers are thin: authenticate, update the session, parse the body, call the module that does the work
// and write the answer.

#include "api/web/HTTPRouter.h"
#include "foundation/util/JsonText.h"

#include <functional>
#include <string>
#include <vector>

namespace mardo {

class THTTPApplication;

// An authenticated route's operation, with the attendant object of the request.
using TOperacaoAutenticada = std::function<void(TRequest&, TResponse&, const zyl::TJsonValue& atendente)>;
// A JSON-body route's operation, with the parsed body and the attendant object.
using TOperacaoJson =
    std::function<void(TRequest&, const zyl::TJsonValue& corpo, const zyl::TJsonValue& atendente, TResponse&)>;

// Authenticate or challenge (401), then the operation.
THandler Autenticada(TOperacaoAutenticada operacao);
// Authenticate or challenge, update the session with the attendant and the device, parse the body (400
// "Payload inválido" when it is no JSON object), then the operation.
THandler ComCorpoJson(TOperacaoJson operacao);

struct TRota {
  int Numero;          // its place in the table, 1 to 26
  std::string Padrao;  // the router's pattern
  THandler Handler;    // empty while the route is not served: its paths reach the fallback route
};

// The 26 routes in registration order; /stop stops `application`.
std::vector<TRota> TabelaRotas(THTTPApplication& application);

// Adds the served routes of the table to the router, in the table's order.
void RegistrarRotas(THTTPRouter& router, THTTPApplication& application);

}  // namespace mardo
