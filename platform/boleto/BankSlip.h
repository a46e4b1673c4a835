#pragma once

// Our bank-slip computation, from the FEBRABAN bar-code standard and the banks' public slip layouts: the
// slip number as each bank formats it, the 25-digit free field, the 44-digit bar code and the 47-digit
// digitable line. Only banks with a layout here are computed; any other number is refused.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace platform::boleto {

// A slip the layer cannot compute (an unlisted bank, a number too long for the bank's field, a bad date).
class SlipError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

inline constexpr int kBancoDoBrasil = 1;
inline constexpr int kSantander = 33;
inline constexpr int kBanrisul = 41;
inline constexpr int kCaixa = 104;
inline constexpr int kUnicred = 136;
inline constexpr int kBradesco = 237;
inline constexpr int kItau = 341;
inline constexpr int kSicredi = 748;
inline constexpr int kSicoob = 756;

// True for the banks whose layouts this layer knows.
bool BankSupported(int bankNumber);

// What a bank needs of a slip. Codes are digits; blanks and separators are ignored.
struct SlipData {
  int BankNumber = 0;
  std::string Agency;        // Sicredi, Sicoob: the cooperative
  std::string AgencyDigit;   // Sicredi: the post ("posto")
  std::string Account;       // Itaú, Bradesco, Unicred, Banco do Brasil: the account, without its digit
  std::string AccountDigit;  // Unicred: the account's digit
  std::string Beneficiary;   // the beneficiary code at the bank (Sicoob: the client code)
  std::string Agreement;     // Banco do Brasil: the agreement of 4, 6 or 7 digits (7 from 1000000)
  std::string Wallet;        // "17", "101", ...
  std::string Modality;      // Sicoob: the wallet's modality, "01" simple with registration; Banco do Brasil:
                             // "21" for a 6-digit agreement's free 17-digit number
  std::string SlipNumber;    // the sequential slip number
  int Instalment = 0;        // Sicoob's free field carries it; 0 counts as the first
  int DocumentYear = 0;      // Sicredi's slip number carries the issue year
  int DueYear = 0, DueMonth = 0, DueDay = 0;
  int64_t ValueCents = 0;
};

// The due-date factor: days since 07.10.1997, restarting at 1000 after 9999 (22.02.2025 is 1000 again).
int DueDateFactor(int year, int month, int day);

// Modulo 10 with weights 2,1 from the right (digits of a product summed): the digitable line's field digit.
int Modulo10(std::string_view digits);
// The bar code's general digit: modulo 11, weights 2..9 from the right; 0, 10 and 11 become 1.
int GeneralDigit(std::string_view digits43);

// The slip number as the bank formats it, digits only (with its check digit where the bank has one).
std::string FormattedSlipNumber(const SlipData& slip);
// Positions 20 to 44 of the bar code.
std::string FreeField(const SlipData& slip);
// The 44 digits: bank, currency 9, general digit, factor, value in cents, free field.
std::string BarCode(const SlipData& slip);
// The 47 digits of the digitable line of a 44-digit bar code.
std::string DigitableLine(std::string_view barCode);

}  // namespace platform::boleto
