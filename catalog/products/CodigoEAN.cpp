/*
 * Classifies a bar code by its length, cuts or left-pads it to the length of that kind, and
 * computes its GS1 mod-10 check digit. The internal-code helpers build an EAN from an id, and
 * recognise one by building it again.
 */
#include "catalog/products/CodigoEAN.h"

#include "foundation/util/Strings.h"

namespace vexa {

namespace {

size_t TamanhoDoTipo(uint8_t tipo) {
  switch (tipo) {
    case TCodigoEAN::kEAN8:
      return 8;
    case TCodigoEAN::kUPCA:
      return 12;
    case TCodigoEAN::kDUN14:
      return 14;
    default:
      // Any unknown kind is treated as EAN-13.
      return 13;
  }
}

}  // namespace

void TCodigoEAN::SetCodigo(const std::string& texto) {
  size_t tamanho = texto.size();
  // Example: "789123" (6 characters) becomes an EAN-8 padded to "00789123". A 15-character text
  // becomes an EAN-13 and keeps its first 13.
  if (tamanho <= 8)
    tipo_ = kEAN8;
  else if (tamanho == 12)
    tipo_ = kUPCA;
  else if (tamanho == 14)
    tipo_ = kDUN14;
  else
    tipo_ = kEAN13;
  size_t tamanhoTipo = TamanhoDoTipo(tipo_);
  codigo_ = zyl::ZeroPad(texto.substr(0, tamanhoTipo), static_cast<int>(tamanhoTipo));
}

std::string TCodigoEAN::DigitoVerificador() const {
  if (tipo_ == kUPCA) return {};
  size_t dados = codigo_.size() - 1;
  // Weights 3 and 1 alternate from the rightmost data digit.
  int soma = 0;
  // Example: for EAN-8 data 1234567, the sum is 7·3+6+5·3+4+3·3+2+1·3 = 60, which gives the digit
  // (10−0)%10 = 0.
  for (size_t i = 0; i < dados; ++i) soma += (codigo_[dados - 1 - i] - '0') * (i % 2 == 0 ? 3 : 1);
  return std::string(1, static_cast<char>('0' + (10 - soma % 10) % 10));
}

void TCodigoEAN::Completar() {
  if (tipo_ == kUPCA) return;
  // The last character is overwritten, so callers append a placeholder digit.
  codigo_ = codigo_.substr(0, codigo_.size() - 1) + DigitoVerificador();
}

bool TCodigoEAN::EAN8Valido() const {
  return tipo_ == kEAN8 && codigo_.substr(7, 1) == DigitoVerificador();
}

std::string CodigoEANInterno(const std::string& id) {
  // 6+6+1 characters give an EAN-13; an id of 7 digits gives 14 characters and so a DUN-14.
  TCodigoEAN ean("110010" + zyl::ZeroPad(id, 6) + "0");
  ean.Completar();
  return ean.Codigo();
}

bool EhCodigoEANInterno(const std::string& codigo) {
  if ((codigo.size() != 13 && codigo.size() != 14) || codigo.compare(0, 6, "110010") != 0) return false;
  if (codigo.find_first_not_of("0123456789") != std::string::npos) return false;
  // The id is the digits between the prefix and the check digit, 6 of them in a 13-digit code.
  // Rebuilding the code confirms the check digit.
  return CodigoEANInterno(codigo.substr(6, codigo.size() - 7)) == codigo;
}

}  // namespace vexa
