#pragma once

// Texts from outside (a request, a product, an exception) put into the log lines of the order, payment and
// NFC-e code: each line stays one line, its key="value" fields stay readable, and a long text is cut.

#include <cstddef>
#include <string>
#include <string_view>

namespace mardo {

inline constexpr std::size_t kLimiteMensagemLog = 120;  // error messages
inline constexpr std::size_t kLimiteDescricaoLog = 80;  // item descriptions

// CR and LF as blanks, double quotes as single ones; longer than `limite` characters: cut to the limit and
// "..." appended.
std::string LimparTextoLog(std::string_view texto, std::size_t limite);

}  // namespace mardo
