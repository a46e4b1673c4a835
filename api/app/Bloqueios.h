#pragma once

// Lock rows of TGerBloqueio, shared with the desktop programs: a station (one attendant) locks a table,
// card or order by inserting a row under its key; the table's primary key refuses a second row with the
// same key, and that refusal is the answer that someone else holds it. Rows go only when deleted.
// Keys and stations reach the statements as bound parameters.

#include "foundation/util/JsonText.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace mardo {

// The table every lock of the server names: the restaurant order table.
inline constexpr char kTabelaBloqueio[] = "TMRDMOVIMENTACAO";
// The user id written in every lock row.
inline constexpr int kIdUsuarioBloqueio = 1;

// "MOBILE:" + the attendant's name.
std::string EstacaoDoAtendente(const zyl::TJsonValue& atendente);

// The company id in at least two digits ("01").
std::string PrefixoEmpresa(int idEmpresa);

// Company prefix, kind letter ('M' table, 'C' card, or an order kind), number.
std::string ChaveBloqueio(int idEmpresa, std::string_view tipo, std::string_view numero);

// Deletes every lock of the station; returns the rows deleted.
std::int64_t LiberarEstacao(const std::string& estacao);

// Deletes the station's lock of one key; returns the rows deleted.
std::int64_t LiberarChave(const std::string& estacao, const std::string& chave);

// Inserts the lock row; false when the key is already locked (by any station, this one included).
// Other database failures propagate.
bool InserirBloqueio(const std::string& chave, const std::string& estacao);

// Releases the station's locks and locks the key in one transaction of its own, so a station holds one
// table or card at a time. False, with nothing changed, when the key is already locked (a duplicate key,
// or a conflict with another station's uncommitted lock of it); any other failure rolls back and passes on.
// A release that meets another device of the same station changing its locks is tried again.
// Not for use inside another transaction of the thread.
bool BloquearParaEstacao(const std::string& chave, const std::string& estacao);

}  // namespace mardo
