#include "platform/boleto/BankSlip.h"

#include <cctype>

namespace platform::boleto {

namespace {

std::string OnlyDigits(std::string_view text) {
  std::string digits;
  for (char c : text)
    if (std::isdigit(static_cast<unsigned char>(c))) digits += c;
  return digits;
}

// The code's digits right-aligned in a field of that width; a longer code does not fit the bank's field.
std::string Field(std::string_view code, size_t width, const char* what) {
  std::string digits = OnlyDigits(code);
  while (digits.size() > width && digits.front() == '0') digits.erase(0, 1);
  if (digits.size() > width)
    throw SlipError(std::string(what) + " com mais de " + std::to_string(width) + " dígitos: " + std::string(code));
  return std::string(width - digits.size(), '0') + digits;
}

// Sum of the digits times 2, 3, ... up to the highest weight, then 2 again, from the right; its remainder by 11.
int Remainder11(std::string_view digits, int highestWeight = 9) {
  int sum = 0;
  int weight = 2;
  for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
    sum += (*it - '0') * weight;
    weight = weight == highestWeight ? 2 : weight + 1;
  }
  return sum % 11;
}

// The usual modulo-11 digit: 11 minus the remainder, and 0 where that would be 10 or 11.
int DigitOfRemainder(int remainder) {
  return remainder <= 1 ? 0 : 11 - remainder;
}

// Days since 01.01.1970 of a civil date (proleptic Gregorian).
int64_t DaysFromCivil(int year, int month, int day) {
  year -= month <= 2 ? 1 : 0;
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const int64_t yearOfEra = year - era * 400;
  const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

bool ValidDate(int year, int month, int day) {
  static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12 || day < 1 || day > kDays[month - 1]) return false;
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month != 2 || day < 29 || leap;
}

std::string SantanderSlipNumber(const SlipData& slip) {
  const std::string number = Field(slip.SlipNumber, 12, "Nosso número");
  const int remainder = Remainder11(number);
  const int digit = remainder == 10 ? 1 : remainder <= 1 ? 0 : 11 - remainder;
  return number + std::to_string(digit);
}

std::string SicrediSlipNumber(const SlipData& slip) {
  // Year, byte 2 (a number the beneficiary generates), five of sequence.
  const std::string number =
      Field(std::to_string(slip.DocumentYear % 100), 2, "Ano") + "2" + Field(slip.SlipNumber, 5, "Nosso número");
  const std::string base = Field(slip.Agency, 4, "Cooperativa") + Field(slip.AgencyDigit, 2, "Posto") +
                           Field(slip.Beneficiary, 5, "Código do beneficiário") + number;
  return number + std::to_string(DigitOfRemainder(Remainder11(base)));
}

// Banco do Brasil lays a slip out by the length of the agreement it gave: 4, 6 or 7 digits, the 7-digit ones
// from 1000000. Zeros written before a 7-digit agreement are dropped; a 6-digit one may itself begin with 0, so
// a zero too many or too few changes the layout and the slip names an agreement the bank does not know.
std::string BancoDoBrasilAgreement(const SlipData& slip) {
  std::string agreement = OnlyDigits(slip.Agreement);
  while (agreement.size() > 7 && agreement.front() == '0') agreement.erase(0, 1);
  if (agreement.empty()) throw SlipError("Convênio do Banco do Brasil não informado");
  if (agreement.size() != 4 && agreement.size() != 6 && agreement.size() != 7)
    throw SlipError("Convênio do Banco do Brasil de " + std::to_string(agreement.size()) +
                    " dígitos sem leiaute de boleto: " + slip.Agreement +
                    "; informe o convênio como o banco o dá, com 4, 6 ou 7 dígitos, sem zero à esquerda a mais");
  if (agreement.size() == 7 && agreement.front() == '0')
    throw SlipError("Convênio do Banco do Brasil de 7 dígitos abaixo de 1000000: " + slip.Agreement +
                    "; informe o convênio de 6 dígitos sem o zero à esquerda");
  return agreement;
}

// A 6-digit agreement may carry a free 17-digit number without a digit instead, marked by modality 21 in the
// bar code; the bank allows it only in its unregistered wallets 16 and 18. Asked for elsewhere, it is refused
// rather than laid out as a slip number the beneficiary did not ask for.
bool BancoDoBrasilFreeNumber(const SlipData& slip, const std::string& agreement) {
  if (OnlyDigits(slip.Modality) != "21") return false;
  if (agreement.size() != 6)
    throw SlipError("Nosso número livre de 17 dígitos do Banco do Brasil só com convênio de 6 dígitos: " +
                    slip.Agreement);
  const std::string wallet = Field(slip.Wallet, 2, "Carteira");
  if (wallet != "16" && wallet != "18")
    throw SlipError("Nosso número livre de 17 dígitos do Banco do Brasil só nas carteiras 16 e 18: " + wallet);
  return true;
}

std::string BancoDoBrasilSlipNumber(const SlipData& slip) {
  const std::string agreement = BancoDoBrasilAgreement(slip);
  const bool freeNumber = BancoDoBrasilFreeNumber(slip, agreement);
  if (agreement.size() == 7) return agreement + Field(slip.SlipNumber, 10, "Nosso número");
  if (freeNumber) return Field(slip.SlipNumber, 17, "Nosso número");
  // Agreement and sequence in eleven digits; modulo 11 whose remainder 1 gives the letter X.
  const std::string number = agreement + Field(slip.SlipNumber, 11 - agreement.size(), "Nosso número");
  const int remainder = Remainder11(number);
  return number + (remainder == 1 ? std::string("X") : std::to_string(DigitOfRemainder(remainder)));
}

std::string BancoDoBrasilFreeField(const SlipData& slip, const std::string& slipNumber) {
  const std::string agreement = BancoDoBrasilAgreement(slip);
  const std::string wallet = Field(slip.Wallet, 2, "Carteira");
  // Six zeros, the 17-digit number of a 7-digit agreement, wallet.
  if (agreement.size() == 7) return "000000" + slipNumber + wallet;
  // Agreement, the free number, modality 21.
  if (BancoDoBrasilFreeNumber(slip, agreement)) return agreement + slipNumber + "21";
  // The eleven digits without their check digit, agency, account, wallet.
  return slipNumber.substr(0, 11) + Field(slip.Agency, 4, "Agência") + Field(slip.Account, 8, "Conta") + wallet;
}

std::string ItauSlipNumber(const SlipData& slip) {
  // The digit covers agency, account, wallet and number. Some wallets carry the beneficiary's own number
  // and client code in the free field, or leave agency and account out of the digit: not computed here.
  const std::string wallet = Field(slip.Wallet, 3, "Carteira");
  static constexpr std::string_view kOtherLayouts[] = {"106", "107", "122", "126", "131", "142", "143",
                                                       "146", "150", "168", "195", "196", "198"};
  for (std::string_view other : kOtherLayouts)
    if (wallet == other) throw SlipError("Carteira " + wallet + " do Itaú sem leiaute de boleto");
  const std::string number = Field(slip.SlipNumber, 8, "Nosso número");
  const std::string base = Field(slip.Agency, 4, "Agência") + Field(slip.Account, 5, "Conta") + wallet + number;
  return wallet + number + std::to_string(Modulo10(base));
}

std::string BradescoSlipNumber(const SlipData& slip) {
  // Weights 2 to 7 over wallet and number; a remainder of 1 gives the letter P.
  const std::string wallet = Field(slip.Wallet, 2, "Carteira");
  const std::string number = Field(slip.SlipNumber, 11, "Nosso número");
  const int remainder = Remainder11(wallet + number, 7);
  const std::string digit = remainder == 0 ? "0" : remainder == 1 ? "P" : std::to_string(11 - remainder);
  return wallet + number + digit;
}

std::string SicoobSlipNumber(const SlipData& slip) {
  // Cooperative, client code in ten digits and number, weighed 3, 1, 9, 7 from the left.
  static constexpr int kWeights[] = {3, 1, 9, 7};
  const std::string number = Field(slip.SlipNumber, 7, "Nosso número");
  const std::string base =
      Field(slip.Agency, 4, "Cooperativa") + "000" + Field(slip.Beneficiary, 7, "Código do beneficiário") + number;
  int sum = 0;
  for (size_t i = 0; i < base.size(); ++i) sum += (base[i] - '0') * kWeights[i % 4];
  return number + std::to_string(DigitOfRemainder(sum % 11));
}

std::string CaixaSlipNumber(const SlipData& slip) {
  // Registered collection (1) issued by the beneficiary (4), then fifteen digits of sequence.
  const std::string number = "14" + Field(slip.SlipNumber, 15, "Nosso número");
  return number + std::to_string(DigitOfRemainder(Remainder11(number)));
}

// Banrisul's double digit: modulo 10, then modulo 11 with weights 2 to 7 over the digits and the first digit.
// A remainder of 1 makes the first digit invalid: it grows by one (9 becomes 0) and the second is taken again.
std::string BanrisulDoubleDigit(const std::string& digits) {
  int first = Modulo10(digits);
  for (;;) {
    const int remainder = Remainder11(digits + std::to_string(first), 7);
    if (remainder != 1) return std::to_string(first) + std::to_string(remainder == 0 ? 0 : 11 - remainder);
    first = (first + 1) % 10;
  }
}

std::string BanrisulSlipNumber(const SlipData& slip) {
  const std::string number = Field(slip.SlipNumber, 8, "Nosso número");
  return number + BanrisulDoubleDigit(number);
}

std::string UnicredSlipNumber(const SlipData& slip) {
  const std::string number = Field(slip.SlipNumber, 10, "Nosso número");
  return number + std::to_string(DigitOfRemainder(Remainder11(number)));
}

void RequireBank(int bankNumber) {
  if (!BankSupported(bankNumber)) throw SlipError("Banco sem leiaute de boleto: " + std::to_string(bankNumber));
}

}  // namespace

bool BankSupported(int bankNumber) {
  switch (bankNumber) {
    case kBancoDoBrasil:
    case kSantander:
    case kBanrisul:
    case kCaixa:
    case kUnicred:
    case kBradesco:
    case kItau:
    case kSicredi:
    case kSicoob:
      return true;
    default:
      return false;
  }
}

int DueDateFactor(int year, int month, int day) {
  if (!ValidDate(year, month, day)) throw SlipError("Data de vencimento inválida");
  const int64_t days = DaysFromCivil(year, month, day) - DaysFromCivil(1997, 10, 7);
  if (days < 1000) throw SlipError("Data de vencimento anterior a 03.07.2000");
  return static_cast<int>((days - 1000) % 9000 + 1000);
}

int Modulo10(std::string_view digits) {
  int sum = 0;
  int weight = 2;
  for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
    const int product = (*it - '0') * weight;
    sum += product / 10 + product % 10;
    weight = weight == 2 ? 1 : 2;
  }
  return (10 - sum % 10) % 10;
}

int GeneralDigit(std::string_view digits43) {
  const int digit = 11 - Remainder11(digits43);
  return digit == 0 || digit > 9 ? 1 : digit;
}

std::string FormattedSlipNumber(const SlipData& slip) {
  RequireBank(slip.BankNumber);
  switch (slip.BankNumber) {
    case kSantander:
      return SantanderSlipNumber(slip);
    case kSicredi:
      return SicrediSlipNumber(slip);
    case kItau:
      return ItauSlipNumber(slip);
    case kBradesco:
      return BradescoSlipNumber(slip);
    case kSicoob:
      return SicoobSlipNumber(slip);
    case kCaixa:
      return CaixaSlipNumber(slip);
    case kBanrisul:
      return BanrisulSlipNumber(slip);
    case kUnicred:
      return UnicredSlipNumber(slip);
    default:
      return BancoDoBrasilSlipNumber(slip);
  }
}

std::string FreeField(const SlipData& slip) {
  RequireBank(slip.BankNumber);
  const std::string slipNumber = FormattedSlipNumber(slip);
  switch (slip.BankNumber) {
    case kSantander:
      // Fixed 9, beneficiary, slip number with its digit, IOF 0 (not an insurer), wallet.
      return "9" + Field(slip.Beneficiary, 7, "Código do beneficiário") + slipNumber + "0" +
             Field(slip.Wallet, 3, "Carteira");
    case kSicredi: {
      // Registered collection 1, simple wallet 1, slip number, cooperative, post, beneficiary, value flag,
      // filler 0, then the field's own digit.
      const std::string field =
          "11" + slipNumber + Field(slip.Agency, 4, "Cooperativa") + Field(slip.AgencyDigit, 2, "Posto") +
          Field(slip.Beneficiary, 5, "Código do beneficiário") + (slip.ValueCents > 0 ? "1" : "0") + "0";
      return field + std::to_string(DigitOfRemainder(Remainder11(field)));
    }
    case kItau: {
      // Wallet, number and its digit, agency, account and its digit, three zeros.
      const std::string account = Field(slip.Account, 5, "Conta");
      const std::string agency = Field(slip.Agency, 4, "Agência");
      return slipNumber + agency + account + std::to_string(Modulo10(agency + account)) + "000";
    }
    case kBradesco:
      // Agency, wallet, number without its digit, account, zero.
      return Field(slip.Agency, 4, "Agência") + slipNumber.substr(0, 13) + Field(slip.Account, 7, "Conta") + "0";
    case kSicoob:
      // Wallet, cooperative, modality, client code, number and its digit, instalment.
      if (OnlyDigits(slip.Wallet).empty() || OnlyDigits(slip.Modality).empty())
        throw SlipError("Carteira e modalidade do Sicoob não informadas");
      return Field(slip.Wallet, 1, "Carteira") + Field(slip.Agency, 4, "Cooperativa") +
             Field(slip.Modality, 2, "Modalidade") + Field(slip.Beneficiary, 7, "Código do beneficiário") + slipNumber +
             Field(std::to_string(slip.Instalment > 0 ? slip.Instalment : 1), 3, "Parcela");
    case kCaixa: {
      // Beneficiary code and its digit, the sequence in pieces of 3, 3 and 9 digits, the first followed by the
      // modality (1) and the second by the issuer (4), then the field's own digit. Codes of seven digits (from
      // 1100000) fill the code's and its digit's places, without a digit.
      const std::string code = Field(slip.Beneficiary, 7, "Código do beneficiário");
      const std::string beneficiary =
          code.front() != '0' ? code : code.substr(1) + std::to_string(DigitOfRemainder(Remainder11(code.substr(1))));
      const std::string field = beneficiary + slipNumber.substr(2, 3) + slipNumber[0] + slipNumber.substr(5, 3) +
                                slipNumber[1] + slipNumber.substr(8, 9);
      return field + std::to_string(DigitOfRemainder(Remainder11(field)));
    }
    case kBanrisul: {
      // Slip printed by the beneficiary (2), constant 1, agency, beneficiary code, number, constant 40 and
      // the double digit of all that.
      const std::string field = "21" + Field(slip.Agency, 4, "Agência") +
                                Field(slip.Beneficiary, 7, "Código do beneficiário") + slipNumber.substr(0, 8) + "40";
      return field + BanrisulDoubleDigit(field);
    }
    case kUnicred:
      // Agency, account with its digit in ten, slip number with its digit.
      return Field(slip.Agency, 4, "Agência") +
             Field(OnlyDigits(slip.Account) + OnlyDigits(slip.AccountDigit), 10, "Conta") + slipNumber;
    default:
      return BancoDoBrasilFreeField(slip, slipNumber);
  }
}

std::string BarCode(const SlipData& slip) {
  if (slip.ValueCents < 0) throw SlipError("Valor do boleto negativo");
  const std::string bank = Field(std::to_string(slip.BankNumber), 3, "Banco");
  const std::string factor = std::to_string(DueDateFactor(slip.DueYear, slip.DueMonth, slip.DueDay));
  const std::string value = Field(std::to_string(slip.ValueCents), 10, "Valor");
  const std::string withoutDigit = bank + "9" + factor + value + FreeField(slip);
  return withoutDigit.substr(0, 4) + std::to_string(GeneralDigit(withoutDigit)) + withoutDigit.substr(4);
}

std::string DigitableLine(std::string_view barCode) {
  const std::string code = OnlyDigits(barCode);
  if (code.size() != 44) throw SlipError("Código de barras sem 44 dígitos");
  const std::string free = code.substr(19, 25);
  const std::string field1 = code.substr(0, 4) + free.substr(0, 5);
  const std::string field2 = free.substr(5, 10);
  const std::string field3 = free.substr(15, 10);
  return field1 + std::to_string(Modulo10(field1)) + field2 + std::to_string(Modulo10(field2)) + field3 +
         std::to_string(Modulo10(field3)) + code.substr(4, 1) + code.substr(5, 14);
}

}  // namespace platform::boleto
