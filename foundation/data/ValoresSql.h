#pragma once

// Statements whose values travel bound under their names: the program writes the text (its own column and
// parameter names), the values never enter it.

#include "foundation/data/Query.h"
#include "foundation/util/Variant.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace zyl {

// Names with their values, bound to the ":name" marks of a statement.
using TValoresSql = std::vector<std::pair<std::string, Variant>>;

// Sets the text, binds each value under its name and runs it; returns the rows affected.
int64_t ExecutarComValores(IQuery& query, const std::string& sql, const TValoresSql& valores);
// Sets the text, binds each value under its name and opens it.
void AbrirComValores(IQuery& query, const std::string& sql, const TValoresSql& valores);

// "INSERT INTO <tabela> (A, B) VALUES (:A, :B)" for the columns of the list.
std::string TextoInsertComValores(const std::string& tabela, const TValoresSql& colunas);
// "INSERT INTO <tabela> (<id>, A, B) VALUES (NEXT VALUE FOR <gerador>, :A, :B) RETURNING <retorno>": the new id
// (and what else the row takes by default) comes back from the insert itself, with no statement of its own.
std::string TextoInsertComGerador(const std::string& tabela, const std::string& colunaId, const std::string& gerador,
                                  const TValoresSql& colunas, const std::string& retorno);
// "UPDATE <tabela> SET A = :A, B = :B WHERE K = :K AND ..." for the columns and the key of the lists.
std::string TextoUpdateComValores(const std::string& tabela, const TValoresSql& colunas, const TValoresSql& chave);

// Ids a statement takes as a list in a fixed number of marks, so that one text (prepared once per connection)
// serves a list of any length: the list runs in chunks of kMarcasDaLista.
constexpr size_t kMarcasDaLista = 16;
// ":<nome>1, :<nome>2, ..., :<nome>16", to write inside IN (...).
std::string MarcasDaLista(const std::string& nome);
// For each chunk of the ids: binds it to the marks of `nome` (the marks past its end repeat its last id) and
// calls `executar`. Nothing for no ids.
void PorLoteDeIds(IQuery& query, const std::string& nome, std::span<const int32_t> ids,
                  const std::function<void()>& executar);

// An optional reference to another row: 0 (none) as NULL, as the statement builder writes it.
Variant ReferenciaOuNulo(int64_t id);
// An empty text as NULL, as the statement builder writes it into a nullable column.
Variant TextoOuNulo(const std::string& texto);
// A date of 0 or before (none) as NULL.
Variant DataOuNulo(TDateTime data);
// The text cut to the characters the table's text column declares, as the statement builder writes it: the
// engine refuses a longer bound value.
std::string CortadoParaColuna(TSQLConnection& connection, const std::string& tabela, const std::string& coluna,
                              const std::string& texto);

}  // namespace zyl
