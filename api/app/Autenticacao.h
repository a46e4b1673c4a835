#pragma once

// HTTP Basic authentication of attendants: salespeople of the ERP that are active and enabled for the
// mobile app in the configured company. Checked on every request; nothing is remembered in between.

#include "api/web/Request.h"
#include "api/web/Response.h"
#include "foundation/util/JsonText.h"

#include <optional>
#include <string>
#include <string_view>

namespace mardo {

// User name and password of an Authorization value "Basic <base64 of name:password>" (the scheme in
// exactly this case). Only the first ':' separates them. False when the value is empty, of another
// scheme, holds no ':' after decoding, or both parts are empty.
bool ParseBasicHeader(std::string_view value, std::string& userName, std::string& password);

// The attendant object {"id_atendente", "nome", "percentual_comissao"} of the request's credentials,
// or nothing. The name is compared ignoring case, the password exactly (in constant time); an attendant
// whose stored password is empty is refused, and so is a name that several attendants share (in any letter
// case). Database failures propagate.
std::optional<zyl::TJsonValue> Autenticar(const TRequest& request);

// The server's worker start hook: takes the thread's pooled connection for the thread's life and runs an
// attendant lookup, so that the kept read-only transaction, the prepared lookup and the engine's Unicode
// support (loaded on its first use, about a second) are ready before the first login.
void PrepararThreadParaLogin();

// Autenticar; when it gives nothing the response becomes the challenge: status 401, the header
// "WWW-Authenticate: Basic realm=Authorization Required" and one empty body line.
std::optional<zyl::TJsonValue> AutenticarOuDesafiar(const TRequest& request, TResponse& response);

}  // namespace mardo
