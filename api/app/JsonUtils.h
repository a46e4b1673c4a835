#pragma once

// The JSON operations every handler of the API shares: request bodies in, typed fields with defaults,
// query rows out, and the fixed shape of the order of a table or card answer. Answers are written with
// the system's ASCII JSON text (zyl::JsonToText).

#include "api/web/Response.h"
#include "foundation/util/JsonText.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zyl {
class IDataSet;
class TField;
}  // namespace zyl

namespace mardo {

using zyl::TJsonValue;

// The body as a JSON object, or nothing when it is empty, not valid UTF-8, not JSON, nested deeper than
// kMaxBodyDepth or not an object. Characters outside Windows-1252 (the database's character set) become
// '?' before parsing. Never raises and logs nothing.
inline constexpr int kMaxBodyDepth = 64;
std::optional<TJsonValue> ParseBody(std::string_view text);

// Whether the text is valid UTF-8 and Windows-1252 (the database's character set) holds each of its
// characters: only such a text can equal a stored one.
bool FitsWindows1252(std::string_view text);

// Whether a text of the request fits the column that keeps it (trailing blanks aside): a longer one is
// refused with TooLongMessage before anything is bound or written.
bool FitsColumnText(const std::string& table, const std::string& column, std::string_view text);
// "<field> maior que o tamanho permitido."
std::string TooLongMessage(std::string_view field);

// The first pair whose name equals `name` ignoring case, or null (also when `object` is no object).
const TJsonValue* FindField(const TJsonValue& object, std::string_view name);
bool HasField(const TJsonValue& object, std::string_view name);

// A field converted to the kind asked for, or the default when the field is missing, null or does not
// convert (a text that is not a number, an object read as a number).
std::string TextField(const TJsonValue& object, std::string_view name, std::string_view defaultValue = {});
std::int64_t IntegerField(const TJsonValue& object, std::string_view name, std::int64_t defaultValue = 0);
double NumberField(const TJsonValue& object, std::string_view name, double defaultValue = 0);
// A text "true" in any case is true, another text false; a number is true when not 0.
bool BooleanField(const TJsonValue& object, std::string_view name, bool defaultValue = false);

// Replaces the field (moved to the end) by an integer: its text form, trimmed, as a number, or the
// default when that is empty or not a number. A missing field gets the default.
void NormalizeIntegerField(TJsonValue& object, std::string_view name, std::int64_t defaultValue);
// Deletes the first pair of that name (case ignored) and appends the value under it: the field moves to
// the end of the object, as the original's replace does.
void ReplaceField(TJsonValue& object, std::string_view name, TJsonValue value);
// Makes the field an array: a missing one empty, an array kept, null empty, a blank text empty, any
// other value the one element of a new array (a text trimmed, a number or boolean as its text).
void NormalizeArrayField(TJsonValue& object, std::string_view name);

// Appends {"id_sabor": 0, "descricao": part} for every comma-separated part of the text, trimmed.
void FlavoursFromText(std::string_view text, TJsonValue& array);
// The "sabores" of an item as one text: a text as it is, an array's descriptions joined with ", ".
std::string FlavoursAsText(const TJsonValue& object);

// A column's value as the answers write it (see RowsToArray).
TJsonValue FieldToJson(zyl::TField& field);
// Appends one object per remaining row, one pair per column named in lower case: NULL as "", integer
// columns as integers (64-bit for BIGINT), floating and exact numeric columns as numbers, dates and
// times in the display form (dd/mm/yyyy hh:nn:ss), everything else as its text. Leaves the data set
// after its last row.
void RowsToArray(zyl::IDataSet& dataSet, TJsonValue& array);

// "sabores" and "complementos" as arrays.
void NormalizeOrderItem(TJsonValue& item);
// "idregistro" as an integer (0 by default), "pagamentos" and "itens" as arrays, every item normalised.
void NormalizeOrderPayload(TJsonValue& order);

// The value as the answer: content type "application/json" and its ASCII JSON text as the body.
void WriteJson(TResponse& response, const TJsonValue& value);

}  // namespace mardo
