#pragma once

// Validators of Brazilian tax ids and e-mail addresses.

#include <string>
#include <string_view>

namespace zyl {

// CPF (11 digits) or CNPJ (any other digit count, which then must be 14), by the check digits.
// The usual mask characters ('.', '-', '/', blanks) are ignored; any other non-digit makes the text
// invalid, and so does a number made of one repeated digit (it passes the arithmetic but is no id).
bool IsValidCpfCnpj(std::string_view text);
bool IsValidCpf(std::string_view text);
bool IsValidCnpj(std::string_view text);

// The state registration (IE) checked by the published rule of the state with those letters: the
// complaint, or the empty text when it is valid. "ISENTO" is valid in every state; dots, dashes,
// slashes and blanks are ignored, and a São Paulo rural producer's leading "P" is part of the number.
std::string ValidarIE(const std::string& ie, const std::string& uf);

// The state registration written by the mask of its state and digit count ("110.042.490.114" for SP,
// "P-01100424.3/002" for a São Paulo rural producer). Separators in the text are dropped first;
// "ISENTO", an unknown state and a digit count the state does not use come back trimmed, as typed.
std::string FormatarIE(const std::string& ie, const std::string& uf);

// The address matches ^[\w.-]+@([\w-]+\.)+[\w-]{2,4}$ (ASCII word characters).
bool IsValidEmail(std::string_view text);

}  // namespace zyl
