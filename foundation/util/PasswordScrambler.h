#pragma once

// The reversible scramble of stored passwords (users, salespeople, service passwords).
//
// Stored form: "X" followed by the hexadecimal form of the scrambled UTF-8 bytes. Values without
// the "X" are the older raw form: the scrambled bytes themselves in a WIN1252 column, which reach
// memory as UTF-8 and are mapped back to their bytes before unscrambling.
//
// A value that does not decode to text (bad hexadecimal, a wrong key, bytes that are not UTF-8 or
// hold control characters) raises EPasswordScrambler. Messages never carry the value: neither the
// plain nor the scrambled form of a secret may reach a log.

#include "foundation/util/Exception.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace zyl {

ZYL_DECLARE_EXCEPTION(EPasswordScrambler, ZylException);

// The keys. Every program that shares a database must use the same ones, or stored rows do not
// read back; a deployment may change them before any password is stored.
struct TScramblerSettings {
  std::uint32_t BuiltInKey = 0x6D7A1C35u;  // attendant login and the salesperson record
  std::uint32_t StorageKey = 0x3B92E4A7u;  // EncodeStoredPassword / DecodeStoredPassword default
};

// The process-wide keys (defaults until SetScramblerSettings is called at start-up).
TScramblerSettings ScramblerSettings();
void SetScramblerSettings(const TScramblerSettings& settings);

// Byte-level scramble and its exact inverse for the same key. Unscramble raises EPasswordScrambler
// when the result is not printable UTF-8 text.
std::string Scramble(std::string_view plain, std::uint32_t key);
std::string Unscramble(std::string_view scrambled, std::uint32_t key);

// Two upper-case hexadecimal digits per byte, and back (either case; EPasswordScrambler on an odd
// length or a non-hexadecimal character).
std::string ToHex(std::string_view bytes);
std::string FromHex(std::string_view text);

// "X" + ToHex(Scramble(plain, key)).
std::string EncodeStoredPassword(std::string_view plain, std::uint32_t key);
std::string EncodeStoredPassword(std::string_view plain);  // with StorageKey
// The stored value (either form) unscrambled and upper-cased.
std::string DecodeStoredPassword(std::string_view stored, std::uint32_t key);
std::string DecodeStoredPassword(std::string_view stored);  // with StorageKey
// The stored value (either form) unscrambled under BuiltInKey, letter case kept: the attendant
// login compares it with the given password exactly.
std::string UnscrambleBuiltIn(std::string_view stored);

// Compares two secrets in time that depends on their lengths only, not on where they differ.
bool SecureEquals(std::string_view a, std::string_view b);

}  // namespace zyl
