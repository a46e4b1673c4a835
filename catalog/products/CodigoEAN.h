#pragma once

// A GTIN bar code classified by its length, normalised to the length of its kind, with its GS1 check
// digit. Products without a bar code get an internal EAN-13 made from their id.

#include <cstdint>
#include <string>

namespace vexa {

class TCodigoEAN {
public:
  // Kinds (Tipo).
  static constexpr uint8_t kEAN8 = 1;
  static constexpr uint8_t kUPCA = 2;
  static constexpr uint8_t kEAN13 = 3;
  static constexpr uint8_t kDUN14 = 4;

  explicit TCodigoEAN(const std::string& texto = "") { SetCodigo(texto); }

  // The kind follows the text's length: up to 8 EAN-8, 12 UPC-A, 14 DUN-14, any other EAN-13. The code
  // keeps the digits of the text's first 8, 12, 13 or 14 characters, zero-padded on the left.
  void SetCodigo(const std::string& texto);
  const std::string& Codigo() const { return codigo_; }
  uint8_t Tipo() const { return tipo_; }

  // The GS1 check digit of the code's data digits; empty for UPC-A, which is never computed here.
  std::string DigitoVerificador() const;
  // Replaces the last character by the check digit (UPC-A stays as it is).
  void Completar();
  // An EAN-8 whose last digit is its check digit.
  bool EAN8Valido() const;

private:
  std::string codigo_;
  uint8_t tipo_ = kEAN8;
};

// "110010", the id zero-padded to 6 digits and "0", completed with its check digit: an EAN-13 for ids
// up to 999999, a DUN-14 for 7-digit ids.
std::string CodigoEANInterno(const std::string& id);
// The code has that shape: "110010", a zero-padded id and its check digit (13 or 14 digits).
bool EhCodigoEANInterno(const std::string& codigo);

}  // namespace vexa
