#pragma once

// Validators of Brazilian tax ids and e-mail addresses.

#include <string_view>

namespace zyl {

// CPF (11 digits) or CNPJ (any other digit count, which then must be 14), by the check digits.
// The usual mask characters ('.', '-', '/', blanks) are ignored; any other non-digit makes the text
// invalid, and so does a number made of one repeated digit (it passes the arithmetic but is no id).
bool IsValidCpfCnpj(std::string_view text);
bool IsValidCpf(std::string_view text);
bool IsValidCnpj(std::string_view text);

// The address matches ^[\w.-]+@([\w-]+\.)+[\w-]{2,4}$ (ASCII word characters).
bool IsValidEmail(std::string_view text);

}  // namespace zyl
